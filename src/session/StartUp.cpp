#include "session/StartUp.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

// The build defines both (src/session/CMakeLists.txt); a compile outside it, such as the syntax check
// of the Windows sources, gets these.
#ifndef ERM_VERSION
#define ERM_VERSION "0.0"
#endif
#ifndef ERM_BUILD_DATE
#define ERM_BUILD_DATE "00.00.0000"
#endif

namespace erm {

bool LoadQtTranslation(QCoreApplication& app) {
  auto* translator = new QTranslator(&app);
  for (const QString& folder : {QLibraryInfo::path(QLibraryInfo::TranslationsPath),
                                QCoreApplication::applicationDirPath(),
                                QCoreApplication::applicationDirPath() + QStringLiteral("/translations")}) {
    if (translator->load(kQtTranslationName, folder)) return QCoreApplication::installTranslator(translator);
  }
  delete translator;
  return false;
}

QString ProgramVersion() { return QStringLiteral(ERM_VERSION); }

QString ProgramBuildDate() { return QStringLiteral(ERM_BUILD_DATE); }

QString ProgramVersionText() {
  return QStringLiteral("Версия %1, сборка от %2").arg(ProgramVersion(), ProgramBuildDate());
}

}  // namespace erm
