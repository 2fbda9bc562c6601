// The sensor configuration dialog on the wire: one read at opening, the code conversions of the input
// lists, one 29-byte write on apply with the untouched fields as read, the close box undoing what went
// into the image, and the live voltages.
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QTimer>
#include <bit>

#include "ConfigFormFixture.h"
#include "config/forms/Config__.h"
#include "config/forms/SensConfig.h"
#include "link/Encodings.h"

namespace erm::test {
namespace {

TCraneConfig WiredConfig() {
  TCraneConfig c = SampleCraneConfig();
  c.BoomLengthInputs = 0xE1;  // An 1 against Vref
  c.OutreachInputs = 0xFA;    // codes 10 and 15: both shown as GND
  c.ForceInputs = 0x81;       // a stored 8 shows Vref
  c.RodPressureInputs = 0x00;
  c.OutreachOnForceCoeff = -2000.0f;  // beyond the edits' ±1000
  c.ForceSensorOffset = 0.8f;
  return c;
}

class SensConfig : public ConfigFormTest {
 protected:
  void Open(const TCraneConfig& config = WiredConfig()) {
    ConnectWith(CraneFlags::BoomCrane, config);
    vi->ClearWireLog();
    ActivateMain();
    form->N9->trigger();  // " Конфигурация " → "датчиков"
    d = form->FindForm<TSens_Config_Form>();
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(d->isVisible());
  }

  TSens_Config_Form* d = nullptr;
};

TEST_F(SensConfig, OneReadAtOpeningShowsTheCodesAndOneWriteOnCloseAppliesThemConverted) {
  Open();
  EXPECT_EQ(d->windowTitle(), QStringLiteral("Конфигуация датчиков"));
  EXPECT_EQ(Transfers(Frames()), QList<Frame>{R(0x7786, 29)});
  EXPECT_EQ(d->ComboBox1->currentText(), QStringLiteral("An 1"));
  EXPECT_EQ(d->ComboBox9->currentText(), QStringLiteral("Vref"));
  EXPECT_EQ(d->ComboBox2->currentText(), QStringLiteral("GND"));
  EXPECT_EQ(d->ComboBox10->currentText(), QStringLiteral("GND"));
  EXPECT_EQ(d->ComboBox3->currentText(), QStringLiteral("An 1"));
  EXPECT_EQ(d->ComboBox11->currentText(), QStringLiteral("Vref"));
  EXPECT_EQ(d->ComboBox18->currentText(), QStringLiteral("Vref"));
  EXPECT_EQ(d->ComboBox1->count(), 10);
  EXPECT_EQ(d->ComboBox1->maxVisibleItems(), 10);
  EXPECT_EQ(d->SpinExtEdit4->text(), QStringLiteral(" -1000.000"));
  EXPECT_FALSE(d->SpinExtEdit4->isEnabled());
  EXPECT_FALSE(d->SpeedButton2->isEnabled());

  // the transverse tilt [+] selector, one step down with the keyboard: An 6 → An 7
  d->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(d));
  d->ComboBox7->setFocus();
  QTest::keyClick(d->ComboBox7, Qt::Key_Down);
  EXPECT_EQ(d->ComboBox7->currentText(), QStringLiteral("An 7"));
  EXPECT_TRUE(d->SpeedButton2->isEnabled());

  vi->ClearWireLog();
  QTest::mouseClick(d->SpeedButton1, Qt::LeftButton);  // ЗАКРЫТЬ applies first
  EXPECT_FALSE(d->isVisible());
  const QList<Frame> w = Writes();
  ASSERT_EQ(w, QList<Frame>{W(0x7786, 29)});
  TCraneConfig want = WiredConfig();
  want.OutreachInputs = 0xFF;
  want.ForceInputs = 0xE1;
  want.TiltCrossInputs = 0xF7;
  EXPECT_EQ(w[0].data, ConfigBytes(want));  // reserved byte and the -2000 as read
  EXPECT_EQ(vi->Peek(mem::CraneConfig.addr, 29), ConfigBytes(want));
}

TEST_F(SensConfig, CoefficientsGoIntoTheImageAtOnceAndTheCloseBoxTakesThemBack) {
  Open();
  TypeAndEnter(d->SpinExtEdit2, "3.5");
  EXPECT_EQ(form->Image().CraneConfig.ForceSensorOffset, 3.5f);
  EXPECT_TRUE(d->SpeedButton2->isEnabled());
  vi->ClearWireLog();
  d->close();  // the window's close box: nothing applied
  EXPECT_TRUE(Writes().isEmpty());
  EXPECT_FALSE(d->Timer1->isActive());
  EXPECT_EQ(form->Image().CraneConfig.ForceSensorOffset, 0.8f);

  // so the crane configuration applied afterwards writes the block as the instrument holds it
  ActivateMain();
  QTest::keyClick(form.get(), Qt::Key_K, Qt::ControlModifier);
  auto* crane = form->FindForm<TConfig_Form>();
  ASSERT_TRUE(crane->isVisible());
  QTest::mouseClick(crane->CheckBox7, Qt::LeftButton, {}, QPoint(6, crane->CheckBox7->height() / 2));
  crane->SpeedButton2->click();
  ASSERT_FALSE(Writes().isEmpty());
  EXPECT_EQ(Writes().front().data, ConfigBytes(WiredConfig()));
}

TEST_F(SensConfig, ApplyWritesTheEditedCoefficientAndStaysOpen) {
  Open();
  TypeAndEnter(d->SpinExtEdit1, "-12.25");
  vi->ClearWireLog();
  QTest::mouseClick(d->SpeedButton2, Qt::LeftButton);
  EXPECT_TRUE(d->isVisible());
  EXPECT_FALSE(d->SpeedButton2->isEnabled());
  TCraneConfig want = WiredConfig();
  want.OutreachInputs = 0xFF;
  want.ForceInputs = 0xE1;
  want.RodCoefficient = -12.25f;
  ASSERT_EQ(Writes(), QList<Frame>{W(0x7786, 29)});
  EXPECT_EQ(Writes()[0].data, ConfigBytes(want));
  d->close();  // what was applied stays in the image
  EXPECT_EQ(form->Image().CraneConfig.RodCoefficient, -12.25f);
}

// Coefficients beyond the edits' ranges (and an erased float) are shown clamped but stay in the image
// and go back byte for byte; an edited one is clamped as it always was.
TEST_F(SensConfig, CoefficientsReadBeyondTheRangesAreWrittenAsReadUnlessEdited) {
  TCraneConfig config = WiredConfig();
  config.ReferenceVoltage = 35.0f;
  config.ForceSensorOffset = 1500.0f;
  config.RodCoefficient = std::bit_cast<float>(0xFFFFFFFFu);
  Open(config);
  EXPECT_EQ(d->SpinExtEdit5->text(), QStringLiteral(" 30.000"));
  EXPECT_EQ(d->SpinExtEdit2->text(), QStringLiteral(" 1000.000"));
  EXPECT_EQ(form->Image().CraneConfig.ForceSensorOffset, 1500.0f);
  EXPECT_EQ(d->SpinExtEdit2->valueAdr(), 0x779B);
  d->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(d));
  d->ComboBox7->setFocus();
  QTest::keyClick(d->ComboBox7, Qt::Key_Down);  // An 6 → An 7
  vi->ClearWireLog();
  QTest::mouseClick(d->SpeedButton2, Qt::LeftButton);
  TCraneConfig want = config;
  want.OutreachInputs = 0xFF;
  want.ForceInputs = 0xE1;
  want.TiltCrossInputs = 0xF7;
  ASSERT_EQ(Writes(), QList<Frame>{W(0x7786, 29)});
  EXPECT_EQ(Writes()[0].data, ConfigBytes(want));

  TypeAndEnter(d->SpinExtEdit2, "-2000");
  EXPECT_EQ(form->Image().CraneConfig.ForceSensorOffset, -1000.0f);
  vi->ClearWireLog();
  QTest::mouseClick(d->SpeedButton2, Qt::LeftButton);
  want.ForceSensorOffset = -1000.0f;
  ASSERT_EQ(Writes(), QList<Frame>{W(0x7786, 29)});
  EXPECT_EQ(Writes()[0].data, ConfigBytes(want));
  EXPECT_EQ(vi->Peek(mem::CraneConfig.addr, 29), ConfigBytes(want));
}

TEST_F(SensConfig, LiveVoltagesShowWhileZeroOrMoreAndHideBelow) {
  Open();
  ASSERT_TRUE(d->Timer1->isActive());
  EXPECT_EQ(d->Timer1->interval(), 300);
  vi->Poke(mem::LiveBlock.addr + live::BoomLengthInput, Le16(FloatToCompact(1.25f)));
  vi->Poke(mem::LiveBlock.addr + live::ForceInput, Le16(FloatToCompact(-0.5f)));
  vi->Poke(mem::LiveBlock.addr + live::TiltCrossInput, Le16(FloatToCompact(0.0f)));
  ASSERT_TRUE(WaitUntil([&] { return d->ExtText1->text() == QStringLiteral("  1.250 V "); }));
  EXPECT_TRUE(d->ExtText1->isVisible());
  EXPECT_FALSE(d->ExtText3->isVisible());
  EXPECT_TRUE(d->ExtText7->isVisible());
  vi->Poke(mem::LiveBlock.addr + live::ForceInput, Le16(FloatToCompact(2.0f)));
  EXPECT_TRUE(WaitUntil([&] { return d->ExtText3->isVisible(); }));
  EXPECT_EQ(d->ExtText3->text(), QStringLiteral("  2.000 V "));
}

}  // namespace
}  // namespace erm::test
