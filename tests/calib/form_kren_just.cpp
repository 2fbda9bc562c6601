// "Юстировка кренов платформы" against the virtual instrument: the reads at opening, the tabs over the
// two block copies, the four writes of an apply in their order, a refused check, captures, and
// levelling's two rounds with the ways it stops.
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QWindow>

#include "CalibDialogTest.h"
#include "calib/forms/KrenJust.h"
#include "link/Encodings.h"
#include "link/Protocol.h"

namespace erm::test {
namespace {

// Drives the dialog with clicks and typed text, and judges it by the frames the virtual instrument
// received and the bytes left in its memory. SetUp plants both calibration blocks and the cut-off
// byte in the instrument, but the capacity reduction only in the session's image, because opening
// does not read it. Open sets mark before the menu choice, and a test moves mark again just before
// the action it checks, so Sent() holds that action's transfers alone. Prompts are answered from
// prompts.answers in order, so the answers must be queued before the click that raises them.
constexpr uint16_t kFlags = CraneFlags::TelescopicBoom | CraneFlags::TiltSensor;
const QString kRefused = QStringLiteral("Чуствительность датчика крена слишком мала!");

// The one limit gives a symmetric pair: 3 becomes Limit1 = -3 and Limit2 = 3. The dialog's single
// edit for the greatest tilt has to produce the same pair.
TSensorCalibration Block(float r1, float v1, float r2, float v2, float offset, float limit) {
  TSensorCalibration c;
  c.Reading1 = r1, c.Value1 = v1, c.Reading2 = r2, c.Value2 = v2, c.Offset = offset;
  c.Limit1 = -limit, c.Limit2 = limit;
  return c;
}
// The two blocks differ in every value, so a tab that shows or writes the other axis's record
// cannot pass by chance.
const TSensorCalibration kLong = Block(1.5f, -5, 3.5f, 5, 1, 3);
const TSensorCalibration kCross = Block(1.0f, -4, 4.0f, 4, -1, 4);

class KrenJustTest : public CalibDialogTest {
 protected:
  void SetUp() override {
    CalibDialogTest::SetUp();
    ConnectWith(kFlags);
    // The live flags must carry TiltSensor as well as the connection's flags: the dialog closes
    // itself once the polled flags lack it.
    vi->Poke(mem::LiveBlock.addr + live::Flags, Le16(kFlags));
    vi->Poke(mem::TiltLongCalibration.addr, BytesOf(kLong));
    vi->Poke(mem::TiltCrossCalibration.addr, BytesOf(kCross));
    vi->Poke(mem::TiltCutOff.addr, {0xFF});
    // Fractions per degree, shown as percent: 0.06 appears as 6.00 on the longitudinal tab and
    // 0.08 as 8.00 on the transverse one.
    form->Image().TiltCapacityReduction = {0.06f, 0.08f};
    dlg = form->FindForm<TKrenJust_Form>();
    ASSERT_NE(dlg, nullptr);
  }

  // The mark comes before the menu choice so that the opening reads count as sent. The window is
  // activated because the focus check and the typing need an active window.
  void Open() {
    mark = Mark();
    OpenFromMenu(form->N25);
    ASSERT_TRUE(dlg->isVisible());
    ASSERT_TRUE(Activate(dlg));
  }

  // Clicks the tab itself instead of setting the index, so the change takes the same path as an
  // operator's.
  void SelectTab(int index) {
    QTabBar* bar = dlg->TabControl1->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
    ASSERT_EQ(dlg->TabControl1->currentIndex(), index);
  }

  // Voltages go in as 16-bit compact floats. The two tilts are signed bytes side by side, starting
  // at TiltLong, so one poke sets both; -1 is stored as 0xFF. The dialog shows them only after a
  // later poll, hence the WaitUntil in the tests.
  void SetLive(float longVolts, int8_t longTilt, float crossVolts, int8_t crossTilt) {
    vi->Poke(mem::LiveBlock.addr + live::TiltLongInput, Le16(FloatToCompact(longVolts)));
    vi->Poke(mem::LiveBlock.addr + live::TiltCrossInput, Le16(FloatToCompact(crossVolts)));
    vi->Poke(mem::LiveBlock.addr + live::TiltLong, {uint8_t(longTilt), uint8_t(crossTilt)});
  }

  // The writes of one apply step, in their order.
  static QList<Frame> Apply() {
    // These frames match on direction, address and length, not on content: the same list matches
    // both rounds of levelling, whose offsets differ. Tests that care about the values look at the
    // data or at the instrument's memory.
    return {W(mem::TiltLongCalibration.addr, 28), W(mem::TiltCrossCalibration.addr, 28),
            W(mem::TiltCapacityReduction.addr, 8), W(mem::TiltCutOff.addr, 1)};
  }

  QList<Frame> Sent() const { return TransfersFrom(mark); }
  // Decodes what the instrument holds now, so it proves that a value arrived and not merely that
  // the dialog or the image has it.
  TSensorCalibration Stored(const MemRange& r) const { return CalibrationOf(vi->Peek(r.addr, r.len)); }

  TKrenJust_Form* dlg = nullptr;
  qsizetype mark = 0;
};

TEST_F(KrenJustTest, OpeningReadsBothBlocksAndTheCutOffAndTheTabsSwitchTheRecord) {
  SetLive(2.75f, 2, 2.25f, -1);
  Open();
  EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Юстировка кренов платформы"));
  ASSERT_NE(dlg->windowHandle(), nullptr);
  EXPECT_EQ(dlg->windowHandle()->transientParent(), nullptr);  // its own task bar button
  // The capacity reduction is missing from the reads, so the 6.00 % checked below can only come
  // from the image.
  EXPECT_EQ(Sent(), (QList<Frame>{R(mem::TiltLongCalibration.addr, 28), R(mem::TiltCrossCalibration.addr, 28),
                                  R(mem::TiltCutOff.addr, 1)}));
  EXPECT_EQ(dlg->TabControl1->currentIndex(), 0);
  EXPECT_EQ(dlg->TabControl1->tabText(1), QStringLiteral("  Поперечный крен  "));
  EXPECT_EQ(dlg->SpinExtEdit6->text(), QStringLiteral("   1.50 V"));
  EXPECT_EQ(dlg->SpinExtEdit1->text(), QStringLiteral("   3.50 V"));
  EXPECT_EQ(dlg->SpinExtEdit8->text(), QStringLiteral(" -      5°"));
  EXPECT_EQ(dlg->SpinExtEdit3->text(), QStringLiteral("       3°"));
  EXPECT_EQ(dlg->SpinExtEdit4->text(), QStringLiteral("  6.00  % / °"));
  EXPECT_EQ(dlg->SpinExtEdit6->color(), kReadingEditColor);
  EXPECT_EQ(dlg->SpinExtEdit4->toolTip(), kEnterHint);
  // A cut-off byte of 0xFF shows as checked; clearing the box and applying stores 0x00.
  EXPECT_TRUE(dlg->CheckBox1->isChecked());
  EXPECT_FALSE(dlg->Button3->isEnabled());  // also after the check box was set
  EXPECT_TRUE(dlg->Button1->hasFocus());
  EXPECT_EQ(dlg->StaticText4->text(), QStringLiteral("Продольный крен:"));
  EXPECT_FALSE(dlg->Label1->isVisible());
  ASSERT_TRUE(WaitUntil([&] { return dlg->ExtText1->text() == QStringLiteral("  2.750 V "); }));
  EXPECT_EQ(dlg->ExtText2->text(), QStringLiteral("        2° "));

  SelectTab(1);
  EXPECT_EQ(dlg->SpinExtEdit6->text(), QStringLiteral("   1.00 V"));
  EXPECT_EQ(dlg->SpinExtEdit2->text(), QStringLiteral("       4°"));
  EXPECT_EQ(dlg->SpinExtEdit4->text(), QStringLiteral("  8.00  % / °"));
  EXPECT_EQ(dlg->StaticText4->text(), QStringLiteral("Поперечный крен:"));
  EXPECT_EQ(dlg->StaticText9->text(), QStringLiteral("Поперечный крен:"));
  EXPECT_FALSE(dlg->Button3->isEnabled());  // reloading raises no change
  ASSERT_TRUE(WaitUntil([&] { return dlg->ExtText1->text() == QStringLiteral("  2.250 V "); }));
  EXPECT_EQ(dlg->ExtText2->text(), QStringLiteral("  -      1° "));
  EXPECT_TRUE(Sent().size() == 3);  // the tabs read nothing
}

TEST_F(KrenJustTest, ApplyWritesBothBlocksTheReductionAndTheCutOffInThisOrder) {
  Open();
  Type(dlg->SpinExtEdit3, "5");   // greatest tilt, longitudinal only
  Type(dlg->SpinExtEdit8, "-6");  // a point: the longitudinal offset goes
  SelectTab(1);
  Type(dlg->SpinExtEdit4, "12");  // 12 % per degree, transverse
  // The typed percentage reaches the image at once as 12 / 100 = 0.12, before anything is applied.
  // The longitudinal 0.06 must stay, as the return to tab 0 shows.
  EXPECT_FLOAT_EQ(form->Image().TiltCapacityReduction.PerDegreeCross, 0.12f);
  SelectTab(0);
  EXPECT_EQ(dlg->SpinExtEdit4->text(), QStringLiteral("  6.00  % / °"));
  EXPECT_EQ(dlg->SpinExtEdit3->text(), QStringLiteral("       5°"));
  ASSERT_TRUE(dlg->Button3->isEnabled());
  mark = Mark();
  QTest::mouseClick(dlg->Button3, Qt::LeftButton);
  EXPECT_FALSE(dlg->Button3->isEnabled());
  EXPECT_EQ(Sent(), Apply());

  // Value1 is the typed -6, the limits are -5 and 5 from the one edit, and the offset falls from 1
  // to 0 because a calibration point changed. Changing the limit or the reduction alone does not
  // clear an offset, as the transverse block shows.
  TSensorCalibration longExpected = Block(1.5f, -6, 3.5f, 5, 0, 5);
  EXPECT_EQ(vi->Peek(mem::TiltLongCalibration.addr, 28), BytesOf(longExpected));
  EXPECT_EQ(vi->Peek(mem::TiltCrossCalibration.addr, 28), BytesOf(kCross));  // offset -1 kept
  const QByteArray reduction = vi->Peek(mem::TiltCapacityReduction.addr, 8);
  EXPECT_EQ(reduction.mid(0, 4), Le32(std::bit_cast<uint32_t>(0.06f)));
  EXPECT_EQ(reduction.mid(4, 4), Le32(std::bit_cast<uint32_t>(0.12f)));
  EXPECT_EQ(vi->Peek(mem::TiltCutOff.addr, 1), QByteArray::fromHex("ff"));

  QTest::mouseClick(dlg->CheckBox1, Qt::LeftButton);
  ASSERT_TRUE(dlg->Button3->isEnabled());
  QTest::mouseClick(dlg->Button3, Qt::LeftButton);
  EXPECT_EQ(vi->Peek(mem::TiltCutOff.addr, 1), QByteArray::fromHex("00"));

  // closing writes nothing; the next opening reads the blocks again
  Type(dlg->SpinExtEdit6, "2");
  mark = Mark();
  QTest::mouseClick(dlg->Button1, Qt::LeftButton);
  EXPECT_FALSE(dlg->isVisible());
  EXPECT_FALSE(dlg->Timer1->isActive());
  EXPECT_TRUE(Sent().isEmpty());
}

TEST_F(KrenJustTest, ARefusedCheckOfTheSelectedTabWritesNothing) {
  Open();
  Type(dlg->SpinExtEdit3, "4");  // a change on tab 0
  SelectTab(1);
  Type(dlg->SpinExtEdit6, "2");
  // The readings 2 and 1.2 V differ by 0.8 and add up to 3.2. Only the transverse record is bad
  // here, yet the valid change on tab 0 is held back too, and the apply button stays enabled for
  // another try.
  Type(dlg->SpinExtEdit1, "1.2");  // s = 0.8 / 3.2 = 0.25
  mark = Mark();
  QTest::mouseClick(dlg->Button3, Qt::LeftButton);
  EXPECT_EQ(prompts.Texts(), QStringList{kRefused});
  EXPECT_TRUE(Sent().isEmpty());
  EXPECT_TRUE(dlg->Button3->isEnabled());

  // erased memory loads as NaN, which is no sensitivity either
  dlg->close();
  // Four bytes of 0xFF make a NaN float, and ordered comparisons with NaN are false, so a check
  // written only as "too small" would let it through. The transverse block in the instrument is
  // still good, so the refusal comes from this one.
  vi->Poke(mem::TiltLongCalibration.addr, QByteArray(28, char(0xFF)));
  Open();
  mark = Mark();
  // Toggling the box enables the apply button without touching the NaN readings in the edits.
  QTest::mouseClick(dlg->CheckBox1, Qt::LeftButton);
  QTest::mouseClick(dlg->Button3, Qt::LeftButton);
  EXPECT_EQ(prompts.Texts(), (QStringList{kRefused, kRefused}));
  EXPECT_TRUE(Sent().isEmpty());
}

TEST_F(KrenJustTest, ACaptureTakesTheShownReadingIntoItsEditAndApplies) {
  SetLive(2.875f, 0, 2.5f, 0);
  Open();
  ASSERT_TRUE(WaitUntil([&] { return dlg->ExtText1->text() == QStringLiteral("  2.875 V "); }));
  // The first click is declined and the second accepted; both raise a prompt, which is why two are
  // counted below.
  prompts.answers = {false, true};
  mark = Mark();
  QTest::mouseClick(dlg->SpeedButton2, Qt::LeftButton);  // No: nothing
  EXPECT_TRUE(Sent().isEmpty());
  QTest::mouseClick(dlg->SpeedButton2, Qt::LeftButton);
  ASSERT_EQ(prompts.shown.size(), 2);
  EXPECT_EQ(prompts.shown[1].caption, QStringLiteral("Юстировка крена платформы"));
  EXPECT_EQ(prompts.shown[1].text, QStringLiteral("Показания датчика крена в точке 2 :   2.875. Записать?"));
  EXPECT_EQ(prompts.shown[1].icon, PromptIcon::Warning);
  // The edit rounds to two decimals, while the stored reading must be exactly 2.875. The capture
  // therefore cannot take its value back from the edit's text.
  EXPECT_EQ(dlg->SpinExtEdit1->text(), QStringLiteral("   2.88 V"));
  EXPECT_EQ(Sent(), Apply());
  const TSensorCalibration stored = Stored(mem::TiltLongCalibration);
  EXPECT_EQ(stored.Reading2, 2.875f);
  EXPECT_EQ(stored.Offset, 0);
  EXPECT_FALSE(dlg->Button3->isEnabled());
}

// Both tilts 0 would make the check set the readings to 1e-7 and 1; a capture keeps what it took.
TEST_F(KrenJustTest, ACaptureWithBothTiltsZeroKeepsTheCapturedReading) {
  // With both tilts 0 the two points span no angle, which is the case the substitution deals with.
  vi->Poke(mem::TiltLongCalibration.addr, BytesOf(Block(1.5f, 0, 3.5f, 0, 0, 3)));
  SetLive(1.0f, 0, 2.5f, 0);
  Open();
  ASSERT_TRUE(WaitUntil([&] { return dlg->ExtText1->text() == QStringLiteral("  1.000 V "); }));
  prompts.answers = {true};
  QTest::mouseClick(dlg->SpeedButton1, Qt::LeftButton);
  const TSensorCalibration stored = Stored(mem::TiltLongCalibration);
  EXPECT_EQ(stored.Reading1, 1.0f);
  EXPECT_EQ(stored.Reading2, 3.5f);
  // ПРИМЕНИТЬ itself still substitutes
  Type(dlg->SpinExtEdit3, "4");
  // The edit before this only enables the button. Applying then replaces the captured 1.0 and the
  // old 3.5 V with 1e-7 and 1.
  QTest::mouseClick(dlg->Button3, Qt::LeftButton);
  EXPECT_FLOAT_EQ(Stored(mem::TiltLongCalibration).Reading1, 1e-7f);
  EXPECT_EQ(Stored(mem::TiltLongCalibration).Reading2, 1.0f);
}

TEST_F(KrenJustTest, LevellingWritesWithZeroOffsetsThenWithTheReportedTilts) {
  SetLive(2.5f, -2, 2.5f, 3);
  Open();
  prompts.answers = {true};
  bool waitLooked = false;
  // The click on Button2 returns only when levelling is over, so the state in between can be seen
  // only from a timer that fires during its wait. At 1500 ms the first round has been sent and the
  // second has not.
  QTimer::singleShot(1500, dlg, [&] {
    waitLooked = true;
    EXPECT_FALSE(dlg->TabControl1->isVisible());
    EXPECT_FALSE(dlg->Panel1->isVisible());
    EXPECT_TRUE(dlg->Label1->isVisible());
    EXPECT_TRUE(dlg->CheckBox1->isVisible());
    EXPECT_TRUE(dlg->Timer1->isActive());
    EXPECT_EQ(Sent(), Apply());  // the first round is out
  });
  mark = Mark();
  QTest::mouseClick(dlg->Button2, Qt::LeftButton);
  EXPECT_TRUE(waitLooked);
  ASSERT_EQ(prompts.shown.size(), 1);
  EXPECT_EQ(prompts.shown[0].text, QStringLiteral("Вы уверены, что платформа горизонтальна?"));
  EXPECT_EQ(prompts.shown[0].caption, QStringLiteral("Юстировка крена платформы"));
  const QList<Frame> sent = Sent();
  EXPECT_EQ(sent, Apply() + Apply());
  ASSERT_EQ(sent.size(), 8);
  // Frames 0 and 1 are the blocks of the first round, 4 and 5 those of the second. The old offsets
  // 1 and -1 are cleared first; the reported tilts -2 and 3 then become the offsets with their
  // signs unchanged.
  EXPECT_EQ(CalibrationOf(sent[0].data).Offset, 0);
  EXPECT_EQ(CalibrationOf(sent[1].data).Offset, 0);
  EXPECT_EQ(CalibrationOf(sent[4].data).Offset, -2);
  EXPECT_EQ(CalibrationOf(sent[5].data).Offset, 3);
  EXPECT_TRUE(dlg->TabControl1->isVisible());
  EXPECT_TRUE(dlg->Panel1->isVisible());
  EXPECT_FALSE(dlg->Label1->isVisible());
}

TEST_F(KrenJustTest, LevellingStopsAtARefusalAndWhenClosedDuringTheWait) {
  vi->Poke(mem::TiltLongCalibration.addr, BytesOf(Block(2.0f, -5, 1.2f, 5, 1, 3)));
  Open();
  prompts.answers = {false, true};
  mark = Mark();
  QTest::mouseClick(dlg->Button2, Qt::LeftButton);  // No
  QTest::mouseClick(dlg->Button2, Qt::LeftButton);  // Yes, then refused
  // The first two texts are the question, asked once per click; what remains is the refusal,
  // raised before the first round sends anything.
  EXPECT_EQ(prompts.Texts().mid(2), QStringList{kRefused});
  EXPECT_TRUE(Sent().isEmpty());
  EXPECT_TRUE(dlg->TabControl1->isVisible());

  dlg->close();
  vi->Poke(mem::TiltLongCalibration.addr, BytesOf(kLong));
  Open();
  prompts.answers = {true};
  // Closes the dialog from inside the wait, after the first round. The second must not follow, so
  // the instrument is left with zero offsets.
  QTimer::singleShot(1000, dlg, [&] { dlg->close(); });
  mark = Mark();
  QTest::mouseClick(dlg->Button2, Qt::LeftButton);
  EXPECT_FALSE(dlg->isVisible());
  EXPECT_EQ(Sent(), Apply());  // the first round only
  // The wait had hidden the tabs and the panel; a dialog closed at that moment must still show
  // them when it opens again.
  Open();
  EXPECT_TRUE(dlg->TabControl1->isVisible());
  EXPECT_TRUE(dlg->Panel1->isVisible());
}

TEST_F(KrenJustTest, TheDialogClosesWhenTheInstrumentStopsTiltSensing) {
  Open();
  // Only the live block changes, so the dialog has to notice the missing TiltSensor flag through
  // the poll.
  vi->Poke(mem::LiveBlock.addr + live::Flags, Le16(CraneFlags::TelescopicBoom));
  ASSERT_TRUE(WaitUntil([&] { return !dlg->isVisible(); }));
  EXPECT_FALSE(dlg->Timer1->isActive());
}

// In the demo the tilt sensors sit off level; levelling makes the instrument report a level platform.
TEST_F(KrenJustTest, LevellingTheDemoInstrumentBringsItsTiltsToZero) {
  vi->Poke(mem::TiltLongCalibration.addr, BytesOf(Block(1.5f, -5, 3.5f, 5, 0, 3)));
  vi->Poke(mem::TiltCrossCalibration.addr, BytesOf(Block(1.5f, -5, 3.5f, 5, 0, 3)));
  vi->SetModelRunning(true);
  // Waits for a tilt other than zero, otherwise the zero expected at the end could be the initial
  // value.
  ASSERT_TRUE(WaitUntil([&] { return form->Session().Live().TiltLong() != 0; }));
  Open();
  prompts.answers = {true};
  QTest::mouseClick(dlg->Button2, Qt::LeftButton);
  EXPECT_NE(Stored(mem::TiltLongCalibration).Offset, 0);
  ASSERT_TRUE(WaitUntil([&] { return dlg->ExtText2->text() == QStringLiteral("        0° "); }));
  // The dialog shows the longitudinal tilt only, so the transverse one is taken from the session's
  // live data.
  EXPECT_EQ(form->Session().Live().TiltCross(), 0);
}

}  // namespace
}  // namespace erm::test
