#pragma once
// Initialising the data logger and copying its area to and from ".nkp" files: the procedures the
// main window's logger menu and ermctl both run.
#include <QString>
#include <functional>

#include "link/DeviceImage.h"
#include "link/Progress.h"

namespace erm {

inline const QString kLoggerCaption = QStringLiteral("Регистратор параметров");
inline const QString kTextInitialiseQuestion = QStringLiteral("Инициализировать Регистратор параметров?");
inline const QString kTextSaveBeforeInit = QStringLiteral("Сохранить накопленную информацию в файле?");
inline const QString kTextInitContinue = QStringLiteral("Вся накопленная информация будет удалена! Продолжить?");
inline const QString kTextClearIdentity = QStringLiteral("Удалить идентификационную информацию?");
inline const QString kTextLoggerWriteError = QStringLiteral("Ошибка записи в регистратор!");
inline const QString kTextLoggerSaveError = QStringLiteral("Save Error !!!");
inline const QString kTextLoggerReadError = QStringLiteral("Read Error !!!");
inline const QString kLoggerFileExtension = QStringLiteral(".nkp");
inline const QString kLoggerFileFilterName = QStringLiteral("Файлы данных регистратора");
inline const QString kLoggerFilePattern = QStringLiteral("*.nkp");

// Rewrites the logger area with fresh statistics periods, an empty protocol index and valid tags.
// The live block image's logger bit is cleared (and written) first and set again, with the logger
// counter 0, only when every write succeeded and the logger then reads as valid. The image's tag at
// 0x30562 follows what was written there. True when every write succeeded.
bool InitialiseLogger(TDeviceImage& image, IProgress* progress);

// What the initialisation command asks and shows; the window answers with message boxes, ermctl on
// its terminal or from --yes.
struct LoggerInitDialogue {
  std::function<bool(const QString& question)> ask;  // Yes/No; No is the default answer
  std::function<void()> saveFirst;                   // the save command, before the area is erased
  std::function<void()> beforeWrites;                // the window closes its report window
  std::function<void()> initialised;                 // the logger reads as valid now
  std::function<void(const QString& text)> message;
};
enum class LoggerInitOutcome { Declined, Initialised, IdentityKept, Failed };
// The command: on a valid logger offers the save and asks before erasing; initialises; clears the
// identification texts (asking first when the logger was valid). Failed only when a write of the
// initialisation failed, the logger does not read as valid afterwards, or the save before it lost
// the link (then without a further question or message).
LoggerInitOutcome RunLoggerInitialisation(TDeviceImage& image, IProgress* progress, const LoggerInitDialogue& d);

// The chosen name with ".nkp" appended unless it holds ".nkp" anywhere (a backup copy "a.nkp.bak"
// keeps its name).
QString LoggerFileName(const QString& chosen);
// The whole logger area into the file (replaced only once every byte was read), or back from it.
bool SaveLoggerFile(const QString& fileName, IProgress* progress);
bool LoadLoggerFile(const QString& fileName, IProgress* progress);

}  // namespace erm
