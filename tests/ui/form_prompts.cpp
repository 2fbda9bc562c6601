// The real save dialog of the prompt service, driven by key presses as an engineer would use it, and
// Qt's own texts in Russian after the start-up's translation.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>

#include "session/StartUp.h"
#include "ui/Prompts.h"

namespace erm::test {
namespace {

class QtTexts : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { loaded = LoadQtTranslation(*qApp); }
  static inline bool loaded = false;
};

QStringList ActionTexts(QMenu& menu) {
  QStringList texts;
  for (QAction* a : menu.actions())
    if (!a->isSeparator()) texts << a->text().section('\t', 0, 0);
  return texts;
}

TEST_F(QtTexts, LineEditContextMenuIsRussian) {
  ASSERT_TRUE(loaded) << "qtbase_ru.qm not found in Qt's translations folder";
  QLineEdit edit;
  std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
  EXPECT_EQ(ActionTexts(*menu), (QStringList{"&Отменить действие", "&Повторить действие", "&Вырезать",
                                             "&Копировать", "В&ставить", "Удалить", "Выделить всё"}));
}

// The dialog is modal: a timer plays the engineer, typing a name without the extension and pressing
// Enter, then answering the overwrite question.
TEST_F(QtTexts, SaveDialogAsksAboutTheFileReallyWrittenAndSpeaksRussian) {
  QTemporaryDir dir;
  {
    QFile f(dir.filePath("backup.fjp"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  QString acceptText, labelText, question;
  bool typed = false;
  QTimer engineer;
  QObject::connect(&engineer, &QTimer::timeout, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
      question = box->text();
      box->button(QMessageBox::Yes)->click();
    } else if (auto* dialog = qobject_cast<QFileDialog*>(modal); dialog && !typed) {
      auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
      auto* buttons = dialog->findChild<QDialogButtonBox*>("buttonBox");
      if (!name || !buttons) return;
      acceptText = buttons->buttons().first()->text();
      if (auto* label = dialog->findChild<QWidget*>("fileNameLabel")) labelText = label->property("text").toString();
      typed = true;
      // typed after this tick returns: Enter opens the question in a nested loop, and a timer does
      // not fire again while its own tick is still running
      QTimer::singleShot(0, name, [name] {
        QTest::keyClicks(name, "backup");
        QTest::keyClick(name, Qt::Key_Return);
      });
    }
  });
  engineer.start(20);
  QtPrompts prompts;
  const QString chosen = prompts.ChooseSaveFile(QStringLiteral("Сохранить юстировку прибора в файле"),
                                                QStringLiteral("Файлы юстировки прибора (*.fjp)"), dir.path());
  engineer.stop();
  EXPECT_EQ(chosen, dir.filePath("backup.fjp"));
  EXPECT_TRUE(question.contains("backup.fjp")) << question.toStdString();
  EXPECT_EQ(acceptText, QStringLiteral("&Сохранить"));
  EXPECT_EQ(labelText, QStringLiteral("&Имя файла:"));
}

}  // namespace
}  // namespace erm::test
