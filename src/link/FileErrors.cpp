/*
 * Turns a failed file call into one Russian sentence: the error number picks the reason, the
 * action picks the verb, and both join the file name in a fixed pattern. Neither function reads
 * errno itself, so the number has to be saved before another library call can change it.
 */
#include "link/FileErrors.h"

#include <cerrno>

namespace erm {

QString FileErrorReason(int errorNumber, const QString& platformText) {
  switch (errorNumber) {
    case ENOSPC: return QStringLiteral("на диске нет места");
#ifdef EDQUOT
    case EDQUOT: return QStringLiteral("превышена дисковая квота");
#endif
    case EACCES:
    case EPERM: return QStringLiteral("нет прав доступа");
    case ENOENT: return QStringLiteral("нет такого файла или папки");
    case ENOTDIR: return QStringLiteral("часть пути не является папкой");
    case EISDIR: return QStringLiteral("это папка, а не файл");
    case EROFS: return QStringLiteral("диск доступен только для чтения");
    case EIO: return QStringLiteral("ошибка ввода-вывода устройства");
    case EFBIG: return QStringLiteral("файл слишком велик");
    case ENAMETOOLONG: return QStringLiteral("слишком длинное имя файла");
    case EMFILE:
    case ENFILE: return QStringLiteral("открыто слишком много файлов");
    case EBUSY:
    case ETXTBSY: return QStringLiteral("файл занят другой программой");
    default: break;
  }
  // Number 0 lands here too, as when a call failed without setting errno; the generic text keeps
  // the reason from being empty.
  return platformText.isEmpty() ? QStringLiteral("неизвестная ошибка ввода-вывода") : platformText;
}

QString FileErrorMessage(FileAction action, const QString& fileName, const QString& reason) {
  QString verb;
  switch (action) {
    case FileAction::Create: verb = QStringLiteral("создать"); break;
    case FileAction::Open: verb = QStringLiteral("открыть"); break;
    case FileAction::Read: verb = QStringLiteral("прочитать"); break;
    case FileAction::Write: verb = QStringLiteral("записать"); break;
  }
  // The three-argument arg() substitutes in one pass, so a file name that itself contains "%1" or
  // "%3" stays intact.
  return QStringLiteral("Не удалось %1 файл «%2»: %3").arg(verb, fileName, reason);
}

}  // namespace erm
