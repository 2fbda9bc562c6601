#pragma once
// Where the archive is and who the engineer is, as the program's settings keep them: one store for
// the window program and ermctl (session/Settings.h). A company points every engineer at its
// PostgreSQL by the location key; the URL holds no password (libpq's .pgpass or service file does).
#include <QString>

namespace erm {

inline const QString kArchiveLocationKey = QStringLiteral("archive/location");
inline const QString kArchiveEngineerKey = QStringLiteral("archive/engineer");

// The archive's location as set (an SQLite file or a postgresql:// URL), the embedded file when unset.
QString ConfiguredArchive();
void SetConfiguredArchive(const QString& location);  // empty: back to the embedded file
// The engineer of the visits as set, the system user when unset.
QString ConfiguredEngineer();
void SetConfiguredEngineer(const QString& engineer);  // empty: back to the system user

}  // namespace erm
