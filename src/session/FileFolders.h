#pragma once
// Where the file dialogs open: in the folder the engineer used last (kept in the settings), so the
// backups of one crane stay together; the first time in the program's folder where it may be written
// (a copy run from a memory stick), otherwise in the user's documents folder (the installed program
// lies in /usr/bin or Program Files, where no backup can be written). Qt Core only.
#include <QString>

namespace erm {

// The settings key of the last folder.
inline const QString kLastFolderKey = QStringLiteral("files/lastFolder");

// The first-time rule, without the file system: the program's folder when it is writable.
QString FirstFileFolder(const QString& programFolder, bool programFolderWritable, const QString& documents);

// The folder for the next file dialog: the last one used while it still exists, else the first-time
// folder.
QString FileDialogFolder();
// Keeps the folder of a chosen file as the last one used; an empty choice (cancelled) keeps nothing.
void RememberFileFolder(const QString& chosenFile);

}  // namespace erm
