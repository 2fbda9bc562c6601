// "Печать протокола юстировки…" in the main window's "Файл" menu, chosen with the mouse and the
// keyboard: the print preview with the protocol of the connected instrument (its pages, its text
// once printed to a PDF, the instrument's clock), the reads on the wire, and a link lost on the way.
#include <QMenuBar>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "FormFixture.h"
#include "link/Encodings.h"
#include "archive/ArchiveSettings.h"
#include "record/forms/ProtocolPreview.h"

namespace erm::test {
namespace {

class ProtocolPrintTest : public FormTest {
 protected:
  // "Файл" opened with a click on its title, then the entry reached with the arrow keys and Enter.
  bool ChoosePrint() {
    QMenuBar* bar = form->menuBar();
    QMenu* menu = form->N3;
    if (!menu->menuAction()->isEnabled()) {
      ADD_FAILURE() << "the Файл menu is disabled";
      return false;
    }
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menu->menuAction()).center());
    if (!WaitUntil([&] { return menu->isVisible(); }, 2000)) {
      ADD_FAILURE() << "the Файл menu did not open";
      return false;
    }
    for (int i = 0; i < 8 && menu->activeAction() != form->NProtocolPrint; ++i) QTest::keyClick(menu, Qt::Key_Down);
    if (menu->activeAction() != form->NProtocolPrint) {
      ADD_FAILURE() << "the arrow keys do not reach the print entry";
      return false;
    }
    QTest::keyClick(menu, Qt::Key_Return);
    return WaitUntil([&] { return !menu->isVisible(); }, 2000);
  }

  static QPrintPreviewDialog* Preview() {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<QPrintPreviewDialog*>(w); d && d->isVisible()) return d;
    return nullptr;
  }
};

TEST_F(ProtocolPrintTest, TheEntryShowsThePreviewOfTheConnectedInstrumentsProtocol) {
  SetConfiguredEngineer(QStringLiteral("Петров П. П."));
  ASSERT_TRUE(StartProfile());
  ASSERT_TRUE(ConnectAccepted());
  // after the connection, which sets the instrument's clock to the computer's
  const uint32_t clock = PackDateTime(QDateTime(QDate(2026, 3, 7), QTime(9, 5, 41)));
  vi->Poke(mem::LiveBlock.addr + live::Clock, Le32(clock));
  EXPECT_EQ(form->NProtocolPrint->text(), QStringLiteral("Печать протокола юстировки…"));
  ASSERT_TRUE(WaitTicks(1));
  vi->ClearWireLog();

  ASSERT_TRUE(ChoosePrint());
  QPrintPreviewDialog* dialog = nullptr;
  ASSERT_TRUE(WaitUntil([&] { return (dialog = Preview()) != nullptr; }, 5000));
  EXPECT_EQ(dialog->objectName(), QStringLiteral("ProtocolPreview"));
  EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Протокол юстировки: Автокран 25т телескоп 21.75м"));
  auto* pages = dialog->findChild<QPrintPreviewWidget*>();
  ASSERT_NE(pages, nullptr);
  // the same three pages as the PDF of ermctl protocol for this profile
  ASSERT_TRUE(WaitUntil([&] { return pages->pageCount() > 0; }, 5000));
  EXPECT_EQ(pages->pageCount(), 3);
  EXPECT_TRUE(prompts.shown.isEmpty());

  // the area as a backup reads it and the live block, between the poll's reads; nothing written
  const QList<Frame> seen = Transfers(Frames());
  EXPECT_EQ(seen, QList<Frame>{R(mem::AdjustmentImageSave.addr, mem::AdjustmentImageSave.len)});
  for (const Frame& f : Frames()) EXPECT_FALSE(f.write) << f;
  EXPECT_TRUE(form->Timer2->isActive());

  // what the printer gets: printed to a PDF, its text holds the crane, the port and the clock
  QTemporaryDir dir;
  const QString pdf = dir.filePath("print.pdf");
  dialog->printer()->setOutputFileName(pdf);
  pages->print();
  QProcess text;
  text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
  ASSERT_TRUE(text.waitForFinished(20000));
  const QString body = QString::fromUtf8(text.readAllStandardOutput());
  EXPECT_TRUE(body.contains(QRegularExpression(QStringLiteral("Наименование крана:\\s+Автокран 25т телескоп 21.75м"))))
      << body.left(800).toStdString();
  EXPECT_TRUE(body.contains(QRegularExpression(QStringLiteral("Часы прибора:\\s+7.03.26\\s+9:05:41\n"))));
  EXPECT_TRUE(body.contains(QRegularExpression(QStringLiteral("Прибор:\\s+прибор на порту ") +
                                               QRegularExpression::escape(vi->PortName()))));
  EXPECT_TRUE(body.contains(QStringLiteral("Страница 3 из 3")));
  // the engineer of the settings signs on the name's place of the engineer's line
  EXPECT_TRUE(body.contains(QRegularExpression(QStringLiteral("Инженер:\\s+Петров П. П.\n"))))
      << body.right(600).toStdString();
  SetConfiguredEngineer(QString());

  QPointer<QPrintPreviewDialog> closed(dialog);
  dialog->close();
  EXPECT_TRUE(WaitUntil([&] { return closed.isNull(); }, 2000));
}

TEST_F(ProtocolPrintTest, ALinkLostWhileReadingIsToldAndNoPreviewOpens) {
  ASSERT_TRUE(StartProfile());
  ASSERT_TRUE(ConnectAccepted());
  vi::FaultRule unplug;
  unplug.kind = vi::FaultKind::Unplug;
  unplug.addrLo = unplug.addrHi = 0x7400;  // inside the adjustment area, not the poll
  vi->AddFault(unplug);
  ASSERT_TRUE(ChoosePrint());
  ASSERT_TRUE(WaitUntil([&] { return !prompts.shown.isEmpty(); }, 10000));
  EXPECT_EQ(prompts.Texts(), QStringList{QStringLiteral("Нет связи с прибором!")});
  EXPECT_EQ(Preview(), nullptr);
  EXPECT_TRUE(WaitForStatus(QStringLiteral("Нет связи с прибором!")));
  EXPECT_FALSE(form->N3->menuAction()->isEnabled());
}

}  // namespace
}  // namespace erm::test
