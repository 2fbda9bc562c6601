#pragma once
// File errors as the engineer reads them: the file's name and the reason, in Russian. The reason
// comes from the C library's error number taken right after the failing call; a number not listed
// here falls back to the platform's own text (on Windows the system's, which is localised).
#include <QString>

namespace erm {

enum class FileAction { Create, Open, Read, Write };

QString FileErrorReason(int errorNumber, const QString& platformText);
// "Не удалось записать файл «/x/crane.fjp»: на диске нет места"
QString FileErrorMessage(FileAction action, const QString& fileName, const QString& reason);

}  // namespace erm
