// "Юстировка длины стрелы" with two points: opening from the menu, the automatic write by the timer,
// the capture buttons, closing with a change not yet written, and the menu's choice of the method.
#include <QElapsedTimer>
#include <QPushButton>
#include <QToolButton>

#include "../controls/ControlsTestSupport.h"
#include "CalibFormTest.h"
#include "calib/forms/DlinaJust1.h"

using namespace erm;
using namespace erm::test;

namespace {

// Reading1, Value1, Reading2, Value2, Offset, Limit1, Limit2
const TSensorCalibration kBlock{1.0f, 9.75f, 4.0f, 21.75f, 0.0f, 9.75f, 21.75f};

class DlinaJust1 : public CalibFormTest {
 protected:
  // An instrument set up for two-point length adjustment, connected, the dialog opened from the menu.
  bool Open(uint8_t selector = 1) {
    if (!StartInstrument()) return false;
    vi->Poke(mem::LengthCalibration.addr, BlockBytes(kBlock));
    vi->Poke(mem::LengthMethodSelector.addr, {selector});
    vi->Poke(mem::LengthPointReadings.addr, QByteArray(96, char(0xFF)));
    if (!ConnectAccepted()) return false;
    vi->ClearWireLog();
    if (!ChooseMenu(form->N6, form->N7)) return false;
    dialog = form->FindForm<TDlinaJust1_Form>();
    if (!dialog || !WaitUntil([&] { return dialog->isVisible(); })) {
      ADD_FAILURE() << "the two-point length dialog did not open";
      return false;
    }
    QApplication::setActiveWindow(dialog);
    return true;
  }
  // Waits for the n-th write of the length block and returns its 28 bytes.
  QByteArray WaitForWrite(int n = 1, int maxMs = 2000) {
    if (!WaitUntil([&] { return WritesTo(mem::LengthCalibration.addr).size() >= n; }, maxMs)) return {};
    return WritesTo(mem::LengthCalibration.addr)[n - 1].data;
  }
  TDlinaJust1_Form* dialog = nullptr;
};

}  // namespace

TEST_F(DlinaJust1, OpensFromTheMenuWithTheBlockAndWritesATypedLengthAtTheNextTick) {
  ASSERT_TRUE(Open());
  // the menu entry reads the first length point, the dialog its block
  EXPECT_EQ(ProgramTransfers(), (QList<Frame>{R(mem::LengthPointReadings.addr, 1), R(mem::LengthCalibration.addr, 28)}));
  EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Юстировка длины стрелы"));
  auto* r1 = Find<TSpinExtEdit>(dialog, "SpinExtEdit6");
  auto* v1 = Find<TSpinExtEdit>(dialog, "SpinExtEdit8");
  EXPECT_EQ(r1->text(), QStringLiteral("   1.00 V"));
  EXPECT_EQ(Find<TSpinExtEdit>(dialog, "SpinExtEdit2")->text(), QStringLiteral(" 21.75 м"));
  EXPECT_EQ(r1->color(), QColor(255, 255, 0));
  EXPECT_EQ(v1->color(), QApplication::palette().color(QPalette::Base));
  EXPECT_EQ(QApplication::focusWidget(), Find<QPushButton>(dialog, "Button1"));
  EXPECT_EQ(r1->toolTip(), QStringLiteral("После ввода числа нажать ENTER."));

  // the live display shows the poll's values
  ASSERT_TRUE(SetLive(live::BoomLengthInput, 2.5f));
  ASSERT_TRUE(SetLive(live::BoomLength, 15.75f));
  ASSERT_TRUE(WaitUntil([&] { return Find<TExtText>(dialog, "ExtText2")->value() == 15.75L; }));
  EXPECT_EQ(Find<TExtText>(dialog, "ExtText1")->text(), QStringLiteral("  2.500 V "));

  vi->ClearWireLog();
  QElapsedTimer t;
  t.start();
  TypeAndEnter(v1, QStringLiteral("12.5"));
  const QByteArray written = WaitForWrite();
  EXPECT_LT(t.elapsed(), 800);
  TSensorCalibration expected = kBlock;
  expected.Value1 = 12.5f;
  EXPECT_EQ(written.toHex(' '), BlockBytes(expected).toHex(' '));
  EXPECT_EQ(vi->Peek(mem::LengthCalibration.addr, 28), BlockBytes(expected));
  EXPECT_FALSE(dialog->PendingWrite());
  EXPECT_EQ(v1->color(), QApplication::palette().color(QPalette::Base));  // lengths are not marked

  // a reading is marked lime; 0 is stored as the minimum and a length of -5 as -0.00001
  TypeAndEnter(r1, QStringLiteral("0"));
  TypeAndEnter(v1, QStringLiteral("-5"));
  EXPECT_EQ(r1->color(), QColor(0, 255, 0));
  const QByteArray second = WaitForWrite(2);
  expected.Reading1 = 1e-7f;
  expected.Value1 = -0.00001f;
  EXPECT_EQ(second.toHex(' '), BlockBytes(expected).toHex(' '));  // both changes in one write
  QTest::qWait(700);
  EXPECT_EQ(WritesTo(mem::LengthCalibration.addr).size(), 2);  // nothing more without a change
}

TEST_F(DlinaJust1, QuickStepsWriteAtMostEveryTwoTicksAndTheLastValueLast) {
  ASSERT_TRUE(Open());
  auto* v2 = Find<TSpinExtEdit>(dialog, "SpinExtEdit2");
  vi->ClearWireLog();
  for (int i = 0; i < 5; ++i) {
    QTest::mouseClick(v2->upButton(), Qt::LeftButton);
    QTest::qWait(60);
  }
  ASSERT_TRUE(WaitUntil([&] { return !dialog->PendingWrite(); }, 3000));
  const QList<Frame> writes = WritesTo(mem::LengthCalibration.addr);
  ASSERT_GE(writes.size(), 1);
  ASSERT_LE(writes.size(), 2);
  for (int i = 1; i < writes.size(); ++i)
    EXPECT_GE(writes[i].timeUs - writes[i - 1].timeUs, 400000) << "writes closer than two ticks";
  TSensorCalibration expected = kBlock;
  expected.Value2 = 21.80f;
  EXPECT_EQ(writes.back().data.toHex(' '), BlockBytes(expected).toHex(' '));
}

TEST_F(DlinaJust1, CaptureTakesThePolledReadingOnYesAndNothingOnNo) {
  ASSERT_TRUE(Open());
  ASSERT_TRUE(SetLive(live::BoomLengthInput, 3.25f));
  vi->ClearWireLog();
  prompts.answers = {false};
  QTest::mouseClick(Find<QPushButton>(dialog, "SpeedButton2"), Qt::LeftButton);
  ASSERT_EQ(prompts.shown.size(), 1);
  EXPECT_EQ(prompts.shown[0].caption, QStringLiteral("Юстировка длины стрелы"));
  EXPECT_EQ(prompts.shown[0].text, QStringLiteral("Показания датчика длины в точке 2 :   3.250. Записать?"));
  EXPECT_EQ(prompts.shown[0].icon, PromptIcon::Warning);
  QTest::qWait(600);
  EXPECT_TRUE(WritesTo(mem::LengthCalibration.addr).isEmpty());
  EXPECT_FALSE(dialog->PendingWrite());

  prompts.answers = {true};
  QTest::mouseClick(Find<QPushButton>(dialog, "SpeedButton2"), Qt::LeftButton);
  EXPECT_EQ(Find<TSpinExtEdit>(dialog, "SpinExtEdit1")->value(), 3.25L);
  EXPECT_EQ(Find<TSpinExtEdit>(dialog, "SpinExtEdit1")->color(), QColor(0, 255, 0));
  TSensorCalibration expected = kBlock;
  expected.Reading2 = 3.25f;
  EXPECT_EQ(WaitForWrite().toHex(' '), BlockBytes(expected).toHex(' '));
}

// A negative input is a sensor the instrument does not have: shown as absent, never taken as a point.
TEST_F(DlinaJust1, AnAbsentLengthSensorIsShownAsAbsentAndNotCaptured) {
  ASSERT_TRUE(Open());
  QPushButton* capture = Find<QPushButton>(dialog, "SpeedButton1");
  ASSERT_TRUE(SetLive(live::BoomLengthInput, -1.0f));
  ASSERT_TRUE(WaitUntil([&] { return !capture->isEnabled(); }));
  EXPECT_FALSE(Find<QPushButton>(dialog, "SpeedButton2")->isEnabled());
  EXPECT_EQ(Find<TExtText>(dialog, "ExtText1")->text(), QStringLiteral(" ----- "));
  vi->ClearWireLog();
  prompts.answers = {true};
  QTest::mouseClick(capture, Qt::LeftButton);
  QTest::qWait(600);
  EXPECT_TRUE(prompts.shown.isEmpty());
  EXPECT_TRUE(WritesTo(mem::LengthCalibration.addr).isEmpty());

  ASSERT_TRUE(SetLive(live::BoomLengthInput, 3.25f));
  ASSERT_TRUE(WaitUntil([&] { return capture->isEnabled(); }));
  EXPECT_EQ(Find<TExtText>(dialog, "ExtText1")->text(), QStringLiteral("  3.250 V "));
}

// A change followed by ЗАКРЫТЬ before the next tick used to stay unwritten, and the next opening
// loaded the old block again.
TEST_F(DlinaJust1, AChangeNotYetWrittenIsWrittenWhenTheDialogCloses) {
  ASSERT_TRUE(Open());
  QTest::qWait(600);  // right after a tick
  vi->ClearWireLog();
  TypeAndEnter(Find<TSpinExtEdit>(dialog, "SpinExtEdit8"), QStringLiteral("10"));
  QTest::mouseClick(Find<QPushButton>(dialog, "Button1"), Qt::LeftButton);
  EXPECT_FALSE(dialog->isVisible());
  const QList<Frame> writes = WritesTo(mem::LengthCalibration.addr);
  ASSERT_EQ(writes.size(), 1);
  TSensorCalibration expected = kBlock;
  expected.Value1 = 10.0f;
  EXPECT_EQ(writes[0].data.toHex(' '), BlockBytes(expected).toHex(' '));
  EXPECT_FALSE(dialog->PendingWrite());
  QTest::qWait(600);
  EXPECT_EQ(WritesTo(mem::LengthCalibration.addr).size(), 1);  // the timer stopped
}

// The menu entry chooses the dialog by the selector; only an instrument that never chose a method
// (selector and first length point both erased) is switched to the telescoping method.
TEST_F(DlinaJust1, TheMenuKeepsAChosenTwoPointMethod) {
  ASSERT_TRUE(Open(1));
  EXPECT_TRUE(WritesTo(mem::LengthMethodSelector.addr).isEmpty());
  EXPECT_EQ(vi->Peek(mem::LengthMethodSelector.addr, 1), QByteArray(1, 1));
  EXPECT_EQ(form->Image().LengthMethodSelector, 1);

  // chosen again while open: brought to the front, the block is not read again
  vi->ClearWireLog();
  ASSERT_TRUE(ChooseMenu(form->N6, form->N7));
  EXPECT_EQ(ProgramTransfers(), QList<Frame>{R(mem::LengthPointReadings.addr, 1)});
  EXPECT_TRUE(dialog->isVisible());
}

TEST_F(DlinaJust1, AnErasedSelectorWithErasedPointsBecomesTheTelescopingMethod) {
  ASSERT_TRUE(StartInstrument());
  vi->Poke(mem::LengthMethodSelector.addr, {0xFF});
  vi->Poke(mem::LengthPointReadings.addr, QByteArray(96, char(0xFF)));
  ASSERT_TRUE(ConnectAccepted());
  vi->ClearWireLog();
  ASSERT_TRUE(ChooseMenu(form->N6, form->N7));
  EXPECT_EQ(ProgramTransfers().mid(0, 3),
            (QList<Frame>{R(mem::LengthPointReadings.addr, 1), R(mem::TelescopingSupport.addr, 1),
                          W(mem::LengthMethodSelector.addr, 1)}));
  EXPECT_EQ(vi->Peek(mem::LengthMethodSelector.addr, 1), QByteArray(1, 0));
  EXPECT_EQ(form->Image().LengthMethodSelector, 0);
  EXPECT_FALSE(form->FindForm<TDlinaJust1_Form>()->isVisible());
}

// Firmware without telescoping: choosing the telescoping method would lock the two-point dialog away.
TEST_F(DlinaJust1, OldFirmwareWithErasedSelectorOpensTheTwoPointDialogAndWritesNothing) {
  ASSERT_TRUE(StartInstrument());
  vi->Poke(mem::LengthMethodSelector.addr, {0xFF});
  vi->Poke(mem::LengthPointReadings.addr, QByteArray(96, char(0xFF)));
  vi->Poke(mem::TelescopingSupport.addr, {0});
  ASSERT_TRUE(ConnectAccepted());
  vi->ClearWireLog();
  ASSERT_TRUE(ChooseMenu(form->N6, form->N7));
  EXPECT_EQ(ProgramTransfers().mid(0, 2),
            (QList<Frame>{R(mem::LengthPointReadings.addr, 1), R(mem::TelescopingSupport.addr, 1)}));
  EXPECT_TRUE(WritesTo(mem::LengthMethodSelector.addr).isEmpty());
  EXPECT_EQ(vi->Peek(mem::LengthMethodSelector.addr, 1), QByteArray(1, char(0xFF)));
  EXPECT_TRUE(form->FindForm<TDlinaJust1_Form>()->isVisible());
}

// The demo instrument converts with what the dialog wrote: the same sensor reading, a new length.
TEST_F(DlinaJust1, TheInstrumentShowsTheLengthOfTheWrittenPoints) {
  ASSERT_TRUE(Open());
  vi->Poke(mem::SimulatorSwitch.addr, {1});  // the inputs stand where the test puts them
  vi->Poke(mem::LiveBlock.addr + live::BoomLengthInput, Le16(FloatToCompact(2.5f)));
  vi->SetModelRunning(true);
  auto* length = Find<TExtText>(dialog, "ExtText2");
  ASSERT_TRUE(WaitUntil([&] { return length->text() == QStringLiteral("  15.75 м "); })) << length->text().toStdString();
  TypeAndEnter(Find<TSpinExtEdit>(dialog, "SpinExtEdit2"), QStringLiteral("24.75"));
  ASSERT_TRUE(WaitUntil([&] { return length->text() == QStringLiteral("  17.25 м "); })) << length->text().toStdString();
}
