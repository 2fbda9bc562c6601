#pragma once
// The program's settings, one store for the window program and ermctl (an INI file in the user's
// configuration folder: ~/.config/erm-service/erm-service.conf, or the registry's counterpart on
// Windows). Named here rather than by the application's name, which is the Russian window title:
//   QSettings settings(kSettingsOrganisation, kSettingsApplication);
#include <QString>

namespace erm {

inline const QString kSettingsOrganisation = QStringLiteral("erm-service");
inline const QString kSettingsApplication = QStringLiteral("erm-service");

}  // namespace erm
