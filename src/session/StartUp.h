#pragma once
// What both programs (the window program and ermctl) do first: Qt's own texts (context menus, file
// dialogs, standard buttons, its error texts) in Russian, like the rest of the program.
#include <QString>

class QCoreApplication;

namespace erm {

inline const QString kQtTranslationName = QStringLiteral("qtbase_ru");

// Loads qtbase_ru.qm from Qt's translations folder, or from the program's own folder where Qt has
// none (a Windows installation ships the file beside the program). False when neither has it; the
// program then runs with Qt's English texts.
bool LoadQtTranslation(QCoreApplication& app);

// The program's version and the date it was built, as both programs show them:
// "Версия 0.1, сборка от 01.01.2027".
QString ProgramVersion();    // "0.1"
QString ProgramBuildDate();  // "01.01.2027"
QString ProgramVersionText();

}  // namespace erm
