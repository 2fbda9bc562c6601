/*
 * Keeps two text values in the program's settings and falls back to a default when one is unset.
 * Each call opens the settings anew, so no value is held here between calls, and trimming both
 * ways makes a blank text count as unset.
 */
#include "archive/ArchiveSettings.h"

#include <QSettings>

#include "archive/ArchiveRecorder.h"
#include "archive/ArchiveStore.h"
#include "session/Settings.h"

namespace erm {

namespace {

QString Setting(const QString& key) {
  return QSettings(kSettingsOrganisation, kSettingsApplication).value(key).toString().trimmed();
}

void SetSetting(const QString& key, const QString& value) {
  QSettings settings(kSettingsOrganisation, kSettingsApplication);
  // Removing the key, instead of storing an empty text, is what brings the default back.
  if (value.trimmed().isEmpty()) settings.remove(key);
  else settings.setValue(key, value.trimmed());
}

}  // namespace

QString ConfiguredArchive() {
  const QString set = Setting(kArchiveLocationKey);
  return set.isEmpty() ? DefaultArchiveFile() : set;
}

void SetConfiguredArchive(const QString& location) { SetSetting(kArchiveLocationKey, location); }

QString ConfiguredEngineer() {
  const QString set = Setting(kArchiveEngineerKey);
  return set.isEmpty() ? TArchiveRecorder::SystemUser() : set;
}

void SetConfiguredEngineer(const QString& engineer) { SetSetting(kArchiveEngineerKey, engineer); }

}  // namespace erm
