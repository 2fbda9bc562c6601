#include "session/FileFolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include "session/Settings.h"

namespace erm {

QString FirstFileFolder(const QString& programFolder, bool programFolderWritable, const QString& documents) {
  return programFolderWritable ? programFolder : documents;
}

QString FileDialogFolder() {
  const QString last = QSettings(kSettingsOrganisation, kSettingsApplication).value(kLastFolderKey).toString();
  if (!last.isEmpty() && QFileInfo(last).isDir()) return last;
  const QString program = QCoreApplication::applicationDirPath();
  QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (documents.isEmpty()) documents = QDir::homePath();
  return FirstFileFolder(program, QFileInfo(program).isWritable(), documents);
}

void RememberFileFolder(const QString& chosenFile) {
  if (chosenFile.isEmpty()) return;
  QSettings(kSettingsOrganisation, kSettingsApplication).setValue(kLastFolderKey, QFileInfo(chosenFile).absolutePath());
}

}  // namespace erm
