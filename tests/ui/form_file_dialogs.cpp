// Qt's own file dialog as the program shows it: every text the engineer reads in it is Russian,
// whatever the system's language (its type column and dates included).
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>

#include "WaitUntil.h"
#include "session/StartUp.h"
#include "ui/Prompts.h"

namespace erm::test {
namespace {

// Every text of the dialog the engineer can read: labels, buttons, the filter, the column headers and
// the cells of the detail view.
QStringList ReadableTexts(QFileDialog* dialog) {
  QStringList texts;
  for (auto* l : dialog->findChildren<QLabel*>())
    if (l->isVisible() && !l->text().isEmpty()) texts << l->text();
  for (auto* b : dialog->findChildren<QAbstractButton*>())
    if (b->isVisible() && !b->text().isEmpty()) texts << b->text();
  for (auto* c : dialog->findChildren<QComboBox*>())
    for (int i = 0; i < c->count(); ++i) texts << c->itemText(i);
  for (auto* view : dialog->findChildren<QTreeView*>()) {
    if (!view->isVisible()) continue;
    QAbstractItemModel* m = view->model();
    for (int col = 0; col < m->columnCount(view->rootIndex()); ++col) {
      texts << m->headerData(col, Qt::Horizontal).toString();
      for (int row = 0; row < m->rowCount(view->rootIndex()); ++row)
        if (col > 0) texts << m->index(row, col, view->rootIndex()).data().toString();
    }
  }
  return texts;
}

TEST(FileDialogs, EveryTextIsRussianWhateverTheSystemsLanguage) {
  ASSERT_TRUE(LoadQtTranslation(*qApp));  // as both programs do first
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  ASSERT_TRUE(QDir(dir.path()).mkdir("backups"));
  QFile f(dir.filePath("crane.fjp"));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("x");
  f.close();

  for (bool save : {true, false}) {
    SCOPED_TRACE(save ? "save" : "open");
    QStringList texts;
    bool seen = false;
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (!dialog) return;  // fails below: nothing was seen
      // the folder is read in the background: wait until both entries are listed with their columns
      dialog->setViewMode(QFileDialog::Detail);
      WaitUntil([&] {
        const QStringList t = ReadableTexts(dialog);
        return t.contains(QStringLiteral("Папка")) && t.contains(QStringLiteral("Файл fjp"));
      });
      texts = ReadableTexts(dialog);
      seen = true;
      dialog->reject();  // whatever was found: a dialog left open would hold the test for good
    });
    QtPrompts prompts;
    const QString chosen = save ? prompts.ChooseSaveFile(QStringLiteral("Сохранить юстировку прибора в файле"),
                                                         QStringLiteral("Файлы юстировки прибора (*.fjp)"), dir.path())
                                : prompts.ChooseOpenFile(QStringLiteral("Загрузить юстировку из файла в прибор"),
                                                         QStringLiteral("Файлы юстировки прибора (*.fjp)"), dir.path());
    EXPECT_TRUE(chosen.isEmpty());
    ASSERT_TRUE(seen);
    EXPECT_TRUE(texts.contains(QStringLiteral("Папка"))) << texts.join(" | ").toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("Файл fjp"))) << texts.join(" | ").toStdString();
    // a text is Russian when whatever Latin it has is a file name, a pattern or a path
    static const QRegularExpression notWords(QStringLiteral("\\([^)]*\\)|[\\w./-]*\\.fjp|/[\\w./-]*|\\bbackups\\b|\\bfjp\\b"));
    static const QRegularExpression latinWord(QStringLiteral("[A-Za-z]{2,}"));
    for (QString t : texts) {
      const QString original = t;
      t.remove(notWords);
      EXPECT_FALSE(latinWord.match(t).hasMatch()) << original.toStdString();
    }
    // the date column in Russian form: 01.01.2027 20:50
    const QString today = QLocale(QLocale::Russian).toString(QDate::currentDate(), QLocale::ShortFormat);
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [&](const QString& t) { return t.startsWith(today); }))
        << texts.join(" | ").toStdString();
  }
  QLocale::setDefault(QLocale::system());
}

}  // namespace
}  // namespace erm::test
