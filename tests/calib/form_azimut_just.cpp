// "Юстировка азимута": opening from the menu, the zone text, applying with the sensitivity check and
// its both-zero rule, captures that apply at once, a failed write, the blinking zone and the railway
// settings button.
#include <QPushButton>
#include <QSignalSpy>
#include <QWindow>

#include "../controls/ControlsTestSupport.h"
#include "CalibFormTest.h"
#include "calib/forms/AzimutJust.h"
#include "config/forms/Tarvik.h"

using namespace erm;
using namespace erm::test;

namespace {

// Reading1, Value1, Reading2, Value2, Offset, Limit1, Limit2
const TSensorCalibration kBlock{0.625f, 45.0f, 4.375f, 315.0f, 0.0f, 45.0f, 315.0f};
// Serves both phases of the blink: the background on odd ticks, and the zone's lettering on even
// ticks and at rest.
const QColor kRed(255, 0, 0);

// Fixture that opens the dialog through the menu and then drives it by widget name. Tests read its
// results from the edits, the scripted prompts, the wire log and the instrument's memory.
class AzimutJust : public CalibFormTest {
 protected:
  // The block and the railway byte go into the instrument before connecting, and the wire log is
  // cleared afterwards, so what a test finds there comes from opening the dialog or later. Callers
  // wrap it in ASSERT_TRUE because dialog stays null if an early step fails.
  bool Open(const TSensorCalibration& block = kBlock, uint8_t railway = 0xFF) {
    if (!StartInstrument(kDataVersionCurrent, CraneFlags::AzimuthSensor)) return false;
    vi->Poke(mem::AzimuthCalibration.addr, BlockBytes(block));
    vi->Poke(mem::RailwaySettings.addr, {railway});
    if (!ConnectAccepted()) return false;
    vi->ClearWireLog();
    if (!ChooseMenu(form->N6, form->N13)) return false;
    dialog = form->FindForm<TAzimutJust_Form>();
    if (!dialog || !WaitUntil([&] { return dialog->isVisible(); })) {
      ADD_FAILURE() << "the azimuth dialog did not open";
      return false;
    }
    // Qt reports a focus widget only inside the active window, so the focus check and the typed
    // keys depend on this.
    QApplication::setActiveWindow(dialog);
    return true;
  }
  TSpinExtEdit* Edit(const char* name) { return Find<TSpinExtEdit>(dialog, name); }
  void Click(const char* button) { QTest::mouseClick(Find<QPushButton>(dialog, button), Qt::LeftButton); }
  QString Zone() { return Find<QLabel>(dialog, "StaticText5")->text(); }
  // Matches only frames that start exactly at the block's address, so a write beginning part-way
  // into it would not be counted.
  QList<Frame> BlockWrites() const { return WritesTo(mem::AzimuthCalibration.addr); }
  TAzimutJust_Form* dialog = nullptr;
};

// A prompt service that lets the poll bring a new live block while its question is open.
class PollWhileAsking : public ScriptedPrompts {
 public:
  // Runs before the scripted answer is returned, while the caller is still inside its click
  // handler. Left empty, the class behaves like plain ScriptedPrompts.
  std::function<void()> whileAsking;
  bool AskYesNo(const QString& caption, const QString& text, PromptIcon icon) override {
    if (whileAsking) whileAsking();
    return ScriptedPrompts::AskYesNo(caption, text, icon);
  }
};

}  // namespace

TEST_F(AzimutJust, OpensWithTheBlockTheZoneAndItsOwnTaskbarButton) {
  ASSERT_TRUE(Open());
  // 28 bytes are the seven floats of the block at 4 bytes each. List equality also fixes the
  // order, calibration before railway settings, and rules out any write on opening.
  EXPECT_EQ(ProgramTransfers(), (QList<Frame>{R(mem::AzimuthCalibration.addr, 28), R(mem::RailwaySettings.addr, 9)}));
  EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Юстировка азимута"));
  EXPECT_EQ(Edit("SpinExtEdit6")->text(), QStringLiteral("   0.63"));
  EXPECT_EQ(Edit("SpinExtEdit2")->text(), QStringLiteral(" 315°"));
  // The zone runs from the second border to the first, so 315 and 45 describe the 90° sector
  // through north, not the 270° between them.
  EXPECT_EQ(Zone(), QStringLiteral("315° - 45°"));
  EXPECT_EQ(Edit("SpinExtEdit1")->color(), QColor(255, 255, 0));
  EXPECT_EQ(Edit("SpinExtEdit8")->color(), QApplication::palette().color(QPalette::Base));
  EXPECT_EQ(QApplication::focusWidget(), Find<QPushButton>(dialog, "Button1"));
  EXPECT_FALSE(Find<QPushButton>(dialog, "BitBtn1")->isVisible());  // no railway block
  ASSERT_NE(dialog->windowHandle(), nullptr);
  // A transient parent would tie the window to the main one, and window systems then usually give
  // it no taskbar entry.
  EXPECT_EQ(dialog->windowHandle()->transientParent(), nullptr);
}

TEST_F(AzimutJust, AChangedBorderShowsInTheZoneAtOnceAndIsWrittenByApplyWithTheLimits) {
  ASSERT_TRUE(Open());
  TypeAndEnter(Edit("SpinExtEdit2"), QStringLiteral("300"));
  // The fraction shows that the zone text rounds to whole degrees: 45.4 still reads 45°.
  TypeAndEnter(Edit("SpinExtEdit8"), QStringLiteral("45.4"));
  EXPECT_EQ(Zone(), QStringLiteral("300° - 45°"));
  TypeAndEnter(Edit("SpinExtEdit8"), QStringLiteral("30"));
  EXPECT_EQ(Zone(), QStringLiteral("300° - 30°"));
  EXPECT_EQ(Edit("SpinExtEdit8")->color(), QColor(0, 128, 0));
  TypeAndEnter(Edit("SpinExtEdit6"), QStringLiteral("0.5"));
  EXPECT_EQ(Edit("SpinExtEdit6")->color(), QColor(0, 255, 0));
  // Keeps the event loop turning so that a write delayed by a timer would reach the log before the
  // check.
  QTest::qWait(300);
  EXPECT_TRUE(BlockWrites().isEmpty());  // nothing before Применить

  Click("Button3");
  EXPECT_TRUE(prompts.shown.isEmpty());
  ASSERT_EQ(BlockWrites().size(), 1);
  // The borders 30 and 300 appear twice because applying copies them into Limit1 and Limit2; the
  // untouched second reading stays 4.375.
  const TSensorCalibration expected{0.5f, 30.0f, 4.375f, 300.0f, 0.0f, 30.0f, 300.0f};
  EXPECT_EQ(BlockWrites()[0].data.toHex(' '), BlockBytes(expected).toHex(' '));
  // The log shows what was sent, this shows what the instrument stored.
  EXPECT_EQ(vi->Peek(mem::AzimuthCalibration.addr, 28), BlockBytes(expected));
  EXPECT_TRUE(dialog->isVisible());
}

TEST_F(AzimutJust, ARefusedCheckWritesNothingAndOkClosesAnyway) {
  ASSERT_TRUE(Open());
  // Leaves the readings 2 and 1.6, only 0.4 apart, which the sensitivity check refuses.
  TypeAndEnter(Edit("SpinExtEdit6"), QStringLiteral("2"));
  TypeAndEnter(Edit("SpinExtEdit1"), QStringLiteral("1.6"));
  Click("Button3");
  EXPECT_EQ(prompts.Texts(), QStringList{QStringLiteral("Чуствительность датчика азимута слишком мала!")});
  EXPECT_TRUE(dialog->isVisible());
  Click("Button22");
  // OK runs the same check again, hence a second message, but closes the dialog whatever the
  // result.
  EXPECT_EQ(prompts.Texts().size(), 2);
  EXPECT_FALSE(dialog->isVisible());
  EXPECT_TRUE(BlockWrites().isEmpty());
  EXPECT_EQ(vi->Peek(mem::AzimuthCalibration.addr, 28), BlockBytes(kBlock));
}

TEST_F(AzimutJust, BothBordersAtZeroApplyWithReadingsOneTenMillionthAndOne) {
  // Both readings are 2.0, a difference of zero, yet no sensitivity message may appear. The limits
  // start at 5 to show that they follow the borders down to 0.
  ASSERT_TRUE(Open({2.0f, 0.0f, 2.0f, 0.0f, 0.0f, 5.0f, 5.0f}));
  Click("Button22");  // OK: apply, then close
  EXPECT_TRUE(prompts.shown.isEmpty());
  EXPECT_EQ(Edit("SpinExtEdit6")->value(), 1e-7L);
  EXPECT_EQ(Edit("SpinExtEdit1")->value(), 1.0L);
  EXPECT_EQ(Edit("SpinExtEdit6")->color(), QColor(0, 255, 0));
  ASSERT_EQ(BlockWrites().size(), 1);
  EXPECT_EQ(BlockWrites()[0].data.toHex(' '), BlockBytes({1e-7f, 0, 1.0f, 0, 0, 0, 0}).toHex(' '));
  EXPECT_FALSE(dialog->isVisible());
}

TEST_F(AzimutJust, ACaptureAnsweredYesWritesAtOnceAndNoChangesNothing) {
  ASSERT_TRUE(Open());
  ASSERT_TRUE(SetLive(live::AzimuthInput, 1.25f));
  // Answers are used in order: the first click is declined, the second accepted.
  prompts.answers = {false, true};
  Click("SpeedButton1");
  EXPECT_EQ(prompts.shown[0].text, QStringLiteral("Показания датчика азимута в точке 1 :   1.250. Записать?"));
  EXPECT_EQ(prompts.shown[0].caption, QStringLiteral("Юстировка азимута"));
  EXPECT_EQ(prompts.shown[0].icon, PromptIcon::Warning);
  EXPECT_TRUE(BlockWrites().isEmpty());
  EXPECT_EQ(Edit("SpinExtEdit6")->value(), Extended(0.625f));

  Click("SpeedButton1");
  ASSERT_EQ(BlockWrites().size(), 1);
  // Only Reading1 changes, from 0.625 to 1.25, and no Apply click is needed for the write.
  EXPECT_EQ(BlockWrites()[0].data.toHex(' '), BlockBytes({1.25f, 45, 4.375f, 315, 0, 45, 315}).toHex(' '));
  EXPECT_EQ(Edit("SpinExtEdit6")->color(), QColor(0, 255, 0));
}

// The both-zero rule used to overwrite the reading a capture had just taken with 1e-7.
TEST_F(AzimutJust, ACaptureKeepsItsReadingWhenBothBordersAreZero) {
  // Same zero borders as in the apply test, but here the captured 0.5 and the stored 2.0 must
  // survive instead of becoming 1e-7 and 1.
  ASSERT_TRUE(Open({0.2f, 0.0f, 2.0f, 0.0f, 0.0f, 0.0f, 0.0f}));
  ASSERT_TRUE(SetLive(live::AzimuthInput, 0.5f));
  prompts.answers = {true};
  Click("SpeedButton1");
  ASSERT_EQ(BlockWrites().size(), 1);
  EXPECT_EQ(BlockWrites()[0].data.toHex(' '), BlockBytes({0.5f, 0, 2.0f, 0, 0, 0, 0}).toHex(' '));
  EXPECT_TRUE(prompts.Texts().size() == 1);  // the question only
}

// The poll used to bring a new reading between the question and the edit, and another for the field.
TEST_F(AzimutJust, TheReadingAskedAboutIsTheOneCheckedAndWritten) {
  ASSERT_TRUE(StartInstrument(kDataVersionCurrent, CraneFlags::AzimuthSensor));
  vi->Poke(mem::AzimuthCalibration.addr, BlockBytes(kBlock));
  ASSERT_TRUE(ConnectAccepted());
  ASSERT_TRUE(SetLive(live::AzimuthInput, 1.5f));
  PollWhileAsking asking;
  asking.answers = {true};
  asking.whileAsking = [&] {
    // Moves the input from 1.5 to 3.0 and waits for the poll while the question is open. A dialog
    // that read the input again after the answer would write 3.0.
    vi->Poke(mem::LiveBlock.addr + live::AzimuthInput, Le16(FloatToCompact(3.0f)));
    WaitTicks(2);
  };
  // A separate dialog is built because this one needs the special prompt service. That service is
  // declared first, so it outlives the dialog that refers to it.
  TAzimutJust_Form own(form->Session(), asking, form.get());
  own.show();
  ASSERT_TRUE(WaitUntil([&] { return own.Timer1Tag() > 0; }));
  vi->ClearWireLog();
  QTest::mouseClick(own.SpeedButton2, Qt::LeftButton);
  ASSERT_EQ(asking.Texts().size(), 1);
  EXPECT_EQ(asking.Texts()[0], QStringLiteral("Показания датчика азимута в точке 2 :   1.500. Записать?"));
  EXPECT_EQ(own.SpinExtEdit1->value(), 1.5L);
  ASSERT_EQ(BlockWrites().size(), 1);
  EXPECT_EQ(BlockWrites()[0].data.toHex(' '), BlockBytes({0.625f, 45, 1.5f, 315, 0, 45, 315}).toHex(' '));
}

TEST_F(AzimutJust, AFailedWriteIsReported) {
  ASSERT_TRUE(Open());
  // The fault covers the whole block but only write frames, so reads still succeed. Applying
  // without any edit is enough to provoke it, since Apply writes an unchanged block too.
  vi->AddFault({vi::FaultKind::BadStatus, vi::FrameKind::Write, mem::AzimuthCalibration.addr,
                mem::AzimuthCalibration.end() - 1});
  Click("Button3");
  EXPECT_EQ(prompts.Texts(), QStringList{QStringLiteral("Ошибка записи юстировки!")});
  EXPECT_EQ(prompts.shown[0].caption, AppCaption());
}

TEST_F(AzimutJust, TheZoneBlinksOnTheTicksWhileTheLimitIsReported) {
  ASSERT_TRUE(Open());
  auto* azimuth = Find<TExtText>(dialog, "ExtText2");
  auto* zone = Find<QLabel>(dialog, "StaticText5");
  const QColor face = QApplication::palette().color(QPalette::Button);
  // Unlike SetLive, this does not wait, so the ticks below are needed for the poll to deliver the
  // bit.
  SetLiveBits(live::LimitBits, live::LimitAzimuth);
  ASSERT_TRUE(WaitTicks(2));
  int red = 0, plain = 0;
  for (int i = 0; i < 4; ++i) {
    const int tick = dialog->Timer1Tag();
    ASSERT_TRUE(WaitUntil([&] { return dialog->Timer1Tag() > tick; }));
    // The parity is read afresh because more than one tick may pass during the wait, so tick + 1
    // could name the wrong phase.
    const bool odd = dialog->Timer1Tag() & 1;
    EXPECT_EQ(azimuth->color(), odd ? kRed : face);
    EXPECT_EQ(zone->palette().color(QPalette::Window), odd ? kRed : face);
    EXPECT_EQ(zone->palette().color(QPalette::WindowText), odd ? QColor(Qt::black) : kRed);
    (odd ? red : plain) += 1;
  }
  // Without these two counts the loop could pass having seen a single phase, which a steady colour
  // would satisfy.
  EXPECT_GT(red, 0);
  EXPECT_GT(plain, 0);
  SetLiveBits(live::LimitBits, 0);
  ASSERT_TRUE(WaitTicks(2));
  for (int i = 0; i < 2; ++i) {
    const int tick = dialog->Timer1Tag();
    ASSERT_TRUE(WaitUntil([&] { return dialog->Timer1Tag() > tick; }));
    EXPECT_EQ(azimuth->color(), face);
    // Red lettering is the zone's resting state; only the alternating background marks the alarm.
    EXPECT_EQ(zone->palette().color(QPalette::WindowText), kRed);
  }
}

TEST_F(AzimutJust, TheRailwayButtonShowsForARailwayBlockAndAsksForItsSettings) {
  ASSERT_TRUE(Open(kBlock, 0x01));
  auto* button = Find<QPushButton>(dialog, "BitBtn1");
  ASSERT_TRUE(button->isVisible());
  EXPECT_EQ(button->text(), QStringLiteral("Дополнительно"));
  EXPECT_TRUE(button->font().bold());
  // The spy proves the dialog emits the request once; the lookup below proves the main window
  // answers it by showing the settings form.
  QSignalSpy asked(dialog, &TAzimutJust_Form::RailwaySettingsRequested);
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_EQ(asked.count(), 1);
  auto* railway = form->FindForm<TTarvik_Form>();
  ASSERT_NE(railway, nullptr);
  EXPECT_TRUE(WaitUntil([&] { return railway->isVisible(); }));
  railway->close();
  EXPECT_EQ(form->Image().RailwaySettings.ModeChoice, 0x01);

  // Cancel closes without writing; the next opening reads both blocks again
  Click("Button1");
  EXPECT_FALSE(dialog->isVisible());
  vi->Poke(mem::RailwaySettings.addr, {0xFF});
  vi->ClearWireLog();
  ASSERT_TRUE(ChooseMenu(form->N6, form->N13));
  // Reopening shows the same dialog object, so the dialog and button pointers taken earlier remain
  // usable.
  ASSERT_TRUE(WaitUntil([&] { return dialog->isVisible(); }));
  EXPECT_FALSE(button->isVisible());
  EXPECT_EQ(ProgramTransfers(), (QList<Frame>{R(mem::AzimuthCalibration.addr, 28), R(mem::RailwaySettings.addr, 9)}));
}

// The demo instrument takes the applied borders as its prohibited zone, and the dialog blinks.
TEST_F(AzimutJust, AppliedBordersPutTheDemoCraneIntoTheZone) {
  ASSERT_TRUE(Open());
  vi->Poke(mem::SimulatorSwitch.addr, {1});
  vi->Poke(mem::LiveBlock.addr + live::AzimuthInput, Le16(FloatToCompact(2.5f)));
  vi->SetModelRunning(true);
  auto* azimuth = Find<TExtText>(dialog, "ExtText2");
  // The points give 270° over 3.75 V, or 72° per volt, so 2.5 V reads 45 + 1.875 × 72 = 180°. That
  // lies outside the zone 315° - 45°, hence no limit yet.
  ASSERT_TRUE(WaitUntil([&] { return azimuth->text() == QStringLiteral("  180° "); })) << azimuth->text().toStdString();
  EXPECT_FALSE(form->Session().Live().AzimuthLimit());
  TypeAndEnter(Edit("SpinExtEdit8"), QStringLiteral("200"));
  TypeAndEnter(Edit("SpinExtEdit2"), QStringLiteral("160"));
  Click("Button3");
  // The new zone 160° - 200° contains 180°, but the limit bit comes from the instrument, so it
  // arrives only with a later poll.
  ASSERT_TRUE(WaitUntil([&] { return form->Session().Live().AzimuthLimit(); }));
  EXPECT_EQ(Zone(), QStringLiteral("160° - 200°"));
  // Waits instead of checking once, because the background is red only on odd ticks.
  ASSERT_TRUE(WaitUntil([&] { return azimuth->color() == kRed; }));
  // The slope is now negative, -40° over 3.75 V, and 200 - 20 gives 180° again.
  EXPECT_EQ(azimuth->text(), QStringLiteral("  180° "));  // 2.5 V is still half way between the points
}
