// The crane configuration dialog on the wire: filling from the image, the click rules, the five writes
// of "ПРИМЕНИТЬ" with their bytes, the delays' maximum and rounding, the fields shared with the sensor
// configuration, and closing without a write.
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <bit>
#include <functional>

#include "ConfigFormFixture.h"
#include "config/forms/Config__.h"

namespace erm::test {
namespace {

using namespace CraneFlags;

class CraneConfig : public ConfigFormTest {
 protected:
  // pokes: memory beside the configuration the instrument holds when the window connects
  void Open(uint16_t flags, const TCraneConfig& config = SampleCraneConfig(),
            const QList<std::pair<uint32_t, QByteArray>>& pokes = {}) {
    ASSERT_TRUE(StartInstrument(kDataVersionCurrent, flags));
    PokeConfig(config);
    for (const auto& [addr, bytes] : pokes) vi->Poke(addr, bytes);
    ASSERT_TRUE(ConnectAccepted());
    ActivateMain();
    QTest::keyClick(form.get(), Qt::Key_K, Qt::ControlModifier);  // " Конфигурация " → "крана"
    d = form->FindForm<TConfig_Form>();
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(d->isVisible());
    vi->ClearWireLog();
  }

  // ПРИМЕНИТЬ, then the five writes in their order; their data in order.
  QList<QByteArray> Apply() {
    vi->ClearWireLog();
    QTest::mouseClick(d->SpeedButton2, Qt::LeftButton);
    const QList<Frame> w = Writes();
    const QList<Frame> order{W(0x7786, 29), W(0x7784, 2), W(0x7E3D, 2), W(0x7EB6, 4), W(0x7EBA, 4)};
    EXPECT_EQ(w, order);
    QList<QByteArray> data;
    for (const Frame& f : w) data << f.data;
    return data;
  }

  TConfig_Form* d = nullptr;
};

TEST_F(CraneConfig, FillsFromTheImageAndWritesTheFiveBlocksInOrderOnApply) {
  const uint16_t flags = TelescopicBoom | BoomCrane | ForceInStay | AzimuthSensor | TiltSensor | CutOffBoomOverCab |
                         CutOffSensorFault | HighModeNumbers | PowerLineAutoRangeOff;
  Open(flags);
  EXPECT_EQ(d->windowTitle(), QStringLiteral("Конфигурация крана"));
  EXPECT_EQ(d->objectName(), QStringLiteral("Config_Form"));
  EXPECT_TRUE(d->RadioButton1->isChecked());
  EXPECT_TRUE(d->RadioButton5->isChecked());
  EXPECT_TRUE(d->CheckBox3->isChecked());
  EXPECT_TRUE(d->CheckBox6->isEnabled());
  EXPECT_TRUE(d->RadioButton6->isChecked());
  EXPECT_FALSE(d->SpinExtEdit2->isEnabled());
  EXPECT_EQ(d->SpinExtEdit1->text(), QStringLiteral(" 0.62 V"));
  EXPECT_EQ(d->SpinExtEdit3->text(), QStringLiteral(" 1.50 T"));
  EXPECT_EQ(d->SpinExtEdit5->text(), QStringLiteral(" 0.5  c"));  // OverloadDelay 5
  EXPECT_EQ(d->CheckBox5->text(), kHookLimiterCaption);
  EXPECT_FALSE(d->SpeedButton2->isEnabled());
  EXPECT_TRUE(Writes().isEmpty());  // the dialog works on the image: nothing read, nothing written

  // the tilt sensor off, min outreach on: ПРИМЕНИТЬ comes on with the first click
  Click(d->CheckBox2);
  EXPECT_TRUE(d->SpeedButton2->isEnabled());
  Click(d->CheckBox7);
  const QList<QByteArray> data = Apply();
  ASSERT_EQ(data.size(), 5);
  EXPECT_EQ(data[0], ConfigBytes(SampleCraneConfig()));  // reserved byte 7 as read
  const uint16_t want = uint16_t((flags & ~TiltSensor) | CutOffMinOutreach | AuxIsHoistForce);
  EXPECT_EQ(data[1], Le16(want));
  EXPECT_EQ(data[2], QByteArray::fromHex("0505"));
  EXPECT_EQ(data[3], F32(1.5f));
  EXPECT_EQ(data[4], F32(1.5f));
  EXPECT_EQ(vi->Peek(mem::CraneFlags.addr, 2), Le16(want));
  EXPECT_FALSE(d->SpeedButton2->isEnabled());
}

TEST_F(CraneConfig, TelescopicBitAloneShowsTheTelescopicCraneAndIsWrittenWithBoomCrane) {
  Open(TelescopicBoom);
  EXPECT_TRUE(d->RadioButton1->isChecked());
  Click(d->CheckBox8);
  Click(d->CheckBox8);
  const QList<QByteArray> data = Apply();
  ASSERT_EQ(data.size(), 5);
  EXPECT_EQ(data[1], Le16(TelescopicBoom | BoomCrane | AuxIsHoistForce));
}

// Filling sets every box without its rule: the wind sensor, set last, keeps the power-line sensor
// and the hook limiter that the instrument holds.
TEST_F(CraneConfig, StoredSensorsSurviveFillingAndAnApplyWithoutChanges) {
  const uint16_t flags = BoomCrane | WindSensor | PowerLineSensor | HookLimiter | AuxIsHoistForce;
  Open(flags);
  EXPECT_TRUE(d->CheckBox1->isChecked());
  EXPECT_TRUE(d->CheckBox4->isChecked());
  EXPECT_TRUE(d->CheckBox5->isChecked());
  EXPECT_EQ(d->CheckBox5->text(), kHookLimiterViaPowerLineCaption);
  EXPECT_FALSE(d->SpeedButton2->isEnabled());
  Click(d->CheckBox9_);
  Click(d->CheckBox9_);
  const QList<QByteArray> data = Apply();
  ASSERT_EQ(data.size(), 5);
  EXPECT_EQ(data[1], Le16(flags));
}

TEST_F(CraneConfig, ClickRulesOfTheSensorBoxes) {
  Open(BoomCrane | AzimuthSensor | CutOffBoomOverCab);
  // wind clears the power-line sensor and the hook limiter
  Click(d->CheckBox4);
  EXPECT_EQ(d->CheckBox5->text(), kHookLimiterViaPowerLineCaption);
  Click(d->CheckBox5);
  Click(d->CheckBox1);
  EXPECT_TRUE(d->CheckBox1->isChecked());
  EXPECT_FALSE(d->CheckBox4->isChecked());
  EXPECT_FALSE(d->CheckBox5->isChecked());
  EXPECT_EQ(d->CheckBox5->text(), kHookLimiterCaption);
  // either of those clears the wind sensor
  Click(d->CheckBox5);
  EXPECT_FALSE(d->CheckBox1->isChecked());
  Click(d->CheckBox1);
  Click(d->CheckBox4);
  EXPECT_FALSE(d->CheckBox1->isChecked());
  EXPECT_EQ(d->CheckBox5->text(), kHookLimiterViaPowerLineCaption);
  Click(d->CheckBox4);
  EXPECT_EQ(d->CheckBox5->text(), kHookLimiterCaption);

  // no azimuth sensor: "Стрела над кабиной" is cleared and cannot be set
  Click(d->CheckBox3);
  EXPECT_FALSE(d->CheckBox6->isChecked());
  EXPECT_FALSE(d->CheckBox6->isEnabled());
  Click(d->CheckBox3);
  EXPECT_TRUE(d->CheckBox6->isEnabled());
  EXPECT_FALSE(d->CheckBox6->isChecked());
  Click(d->CheckBox3);

  // the rod coefficient only with the rod pressure sensor
  Click(d->RadioButton8);
  EXPECT_TRUE(d->Label2->isEnabled());
  EXPECT_TRUE(d->SpinExtEdit2->isEnabled());
  Click(d->RadioButton7);
  EXPECT_FALSE(d->SpinExtEdit2->isEnabled());
  const QList<QByteArray> data = Apply();
  ASSERT_EQ(data.size(), 5);
  EXPECT_EQ(data[1], Le16(BoomCrane | AuxForceUsed | AuxIsHoistForce));
}

TEST_F(CraneConfig, HiddenCapacityAndDelayFollowTheCraneTypeAndAreWrittenUnchanged) {
  Open(BoomCrane);  // fixed-length boom: no telescoping capacity
  EXPECT_FALSE(d->SpinExtEdit4->isVisible());
  EXPECT_FALSE(d->Label3->isVisible());
  EXPECT_TRUE(d->SpinExtEdit6->isVisible());
  const QSize size = d->size();
  Click(d->RadioButton3);
  EXPECT_FALSE(d->SpinExtEdit6->isVisible());
  EXPECT_FALSE(d->Label6->isVisible());
  EXPECT_EQ(d->size(), size);
  Click(d->RadioButton1);
  EXPECT_TRUE(d->SpinExtEdit4->isVisible());
  Click(d->RadioButton3);
  const QList<QByteArray> data = Apply();
  ASSERT_EQ(data.size(), 5);
  EXPECT_EQ(data[1], Le16(AuxIsHoistForce));  // a pipe-layer
  EXPECT_EQ(data[2], QByteArray::fromHex("0505"));
  EXPECT_EQ(data[3], F32(1.5f));
}

TEST_F(CraneConfig, DelaysStopAt25Point4AndStoreTheTenthsTheyShow) {
  Open(BoomCrane);
  TypeAndEnter(d->SpinExtEdit5, "25.5");
  EXPECT_EQ(d->SpinExtEdit5->text(), QStringLiteral(" 25.4  c"));
  EXPECT_EQ(form->Image().CutOffDelays.OverloadDelay, 254);  // in the image at once
  TypeAndEnter(d->SpinExtEdit6, "0.25");
  EXPECT_EQ(d->SpinExtEdit6->text(), QStringLiteral(" 0.3  c"));
  EXPECT_EQ(form->Image().CutOffDelays.CoordinateDelay, 3);
  QTest::mouseClick(d->SpinExtEdit6->upButton(), Qt::LeftButton);
  EXPECT_EQ(d->SpinExtEdit6->text(), QStringLiteral(" 0.4  c"));
  TypeAndEnter(d->SpinExtEdit3, "12,5");
  EXPECT_EQ(form->Image().FastLiftCapacity, 12.5f);
  EXPECT_TRUE(d->SpeedButton2->isEnabled());
  const QList<QByteArray> data = Apply();
  ASSERT_EQ(data.size(), 5);
  EXPECT_EQ(data[2], QByteArray::fromHex("fe04"));
  EXPECT_EQ(data[4], F32(12.5f));
  EXPECT_EQ(vi->Peek(mem::CutOffDelays.addr, 2), QByteArray::fromHex("fe04"));

  // the next connection keeps 25.4 s: it is no erased byte
  vi->ClearWireLog();
  form->ReadDeviceImage();
  EXPECT_EQ(form->Image().CutOffDelays.OverloadDelay, 254);
}

// Each value control takes its range from the window and, where the instrument fixes one, from its
// field; its ValueAdr is the field's address.
TEST_F(CraneConfig, ValueControlsAreMadeFromTheirFields) {
  Open(BoomCrane);
  const struct {
    TSpinExtEdit* edit;
    int32_t address;
    Extended min, max;
  } cases[] = {{d->SpinExtEdit1, 0x779B, 1e-9L, 5},     {d->SpinExtEdit2, 0x779F, -5, 5},
               {d->SpinExtEdit3, 0x7EBA, 0.1L, 9999},   {d->SpinExtEdit4, 0x7EB6, 0.1L, 9999},
               {d->SpinExtEdit5, 0x7E3D, 0.2L, 25.4},   {d->SpinExtEdit6, 0x7E3E, 0.2L, 25.4}};
  for (const auto& c : cases) {
    const std::string name = c.edit->objectName().toStdString();
    EXPECT_EQ(c.edit->valueAdr(), c.address) << name;
    EXPECT_EQ(c.edit->valueMin(), c.min) << name;
    EXPECT_EQ(c.edit->valueMax(), c.max) << name;
  }
}

// What the instrument holds beyond the dialog's ranges is shown clamped and written back byte for byte
// unless edited here (the offset and the rod coefficient are also the sensor configuration's, with
// ranges of ±1000); an edited value is clamped as it always was.
TEST_F(CraneConfig, ValuesReadBeyondTheRangesAreWrittenAsReadUnlessEditedHere) {
  TCraneConfig config = SampleCraneConfig();
  config.ForceSensorOffset = 7.5f;
  config.RodCoefficient = -20.0f;
  const QByteArray telescoping = F32(12000.0f), fastLift = F32(0.05f), delays = QByteArray::fromHex("01fe");
  Open(BoomCrane | AuxForceUsed, config,
       {{mem::TelescopingCapacity.addr, telescoping},
        {mem::FastLiftCapacity.addr, fastLift},
        {mem::CutOffDelays.addr, delays}});
  EXPECT_EQ(d->SpinExtEdit1->text(), QStringLiteral(" 5.00 V"));
  EXPECT_EQ(d->SpinExtEdit2->text(), QStringLiteral(" -5.000"));
  EXPECT_EQ(d->SpinExtEdit3->text(), QStringLiteral(" 0.10 T"));
  EXPECT_EQ(d->SpinExtEdit5->text(), QStringLiteral(" 0.2  c"));
  EXPECT_EQ(form->Image().FastLiftCapacity, 0.05f);  // the PC's load capacity follows what the crane has
  Click(d->CheckBox7);
  QList<QByteArray> data = Apply();
  ASSERT_EQ(data.size(), 5);
  EXPECT_EQ(data[0], ConfigBytes(config));
  EXPECT_EQ(data[2], delays);
  EXPECT_EQ(data[3], telescoping);
  EXPECT_EQ(data[4], fastLift);

  TypeAndEnter(d->SpinExtEdit1, "9");    // clamps to the 5 shown: typed, so written
  TypeAndEnter(d->SpinExtEdit2, "-1.5");
  QTest::mouseClick(d->SpinExtEdit5->upButton(), Qt::LeftButton);
  TypeAndEnter(d->SpinExtEdit3, "0.01");
  EXPECT_EQ(d->SpinExtEdit3->text(), QStringLiteral(" 0.10 T"));
  data = Apply();
  ASSERT_EQ(data.size(), 5);
  config.ForceSensorOffset = 5.0f;
  config.RodCoefficient = -1.5f;
  EXPECT_EQ(data[0], ConfigBytes(config));
  EXPECT_EQ(data[2], QByteArray::fromHex("03fe"));
  EXPECT_EQ(data[3], telescoping);
  EXPECT_EQ(data[4], F32(0.1f));
  EXPECT_EQ(vi->Peek(mem::CraneConfig.addr, 29), ConfigBytes(config));
}

// Closed without ПРИМЕНИТЬ, by any of its ways, the dialog writes nothing and leaves the image as the
// instrument holds it: the unapplied boxes are refilled, and the capacities and delays typed (they
// went into the image at once) are put back, so that reopened it shows the instrument's values.
TEST_F(CraneConfig, ClosingWithoutApplyWritesNothingAndPutsBackWhatTheInstrumentHolds) {
  Open(BoomCrane | TiltSensor);
  const std::pair<const char*, std::function<void()>> ways[] = {
      {"ЗАКРЫТЬ", [&] { QTest::mouseClick(d->SpeedButton1, Qt::LeftButton); }},
      {"Escape", [&] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape); }},
      {"close box", [&] { d->close(); }},
  };
  for (const auto& [way, close] : ways) {
    SCOPED_TRACE(way);
    if (!d->isVisible()) {
      ActivateMain();
      QTest::keyClick(form.get(), Qt::Key_K, Qt::ControlModifier);
      ASSERT_TRUE(d->isVisible());
    }
    QApplication::setActiveWindow(d);
    Click(d->CheckBox2);
    Click(d->RadioButton3);
    TypeAndEnter(d->SpinExtEdit3, "123456");
    EXPECT_EQ(d->SpinExtEdit3->text(), QStringLiteral(" 9999.00 T"));
    EXPECT_EQ(form->Image().FastLiftCapacity, 9999.0f);  // the load capacity follows it while open
    TypeAndEnter(d->SpinExtEdit5, "2");
    vi->ClearWireLog();
    close();
    ASSERT_FALSE(d->isVisible());
    EXPECT_TRUE(Writes().isEmpty());
    EXPECT_EQ(form->Image().Flags, BoomCrane | TiltSensor);
    EXPECT_EQ(form->Image().FastLiftCapacity, 1.5f);
    EXPECT_EQ(form->Image().CutOffDelays.OverloadDelay, 5);

    ActivateMain();
    QTest::keyClick(form.get(), Qt::Key_K, Qt::ControlModifier);
    ASSERT_TRUE(d->isVisible());
    EXPECT_TRUE(d->CheckBox2->isChecked());
    EXPECT_TRUE(d->RadioButton2->isChecked());
    EXPECT_EQ(d->SpinExtEdit3->text(), QStringLiteral(" 1.50 T"));
    EXPECT_EQ(d->SpinExtEdit5->text(), QStringLiteral(" 0.5  c"));
    EXPECT_FALSE(d->SpeedButton2->isEnabled());
  }

  // after an apply, what was applied is what closing keeps
  TypeAndEnter(d->SpinExtEdit3, "12,5");
  ASSERT_EQ(Apply().size(), 5);
  TypeAndEnter(d->SpinExtEdit3, "3");
  vi->ClearWireLog();
  QTest::mouseClick(d->SpeedButton1, Qt::LeftButton);
  EXPECT_TRUE(Writes().isEmpty());
  EXPECT_EQ(form->Image().FastLiftCapacity, 12.5f);
  EXPECT_EQ(vi->Peek(mem::FastLiftCapacity.addr, 4), F32(12.5f));
}

}  // namespace
}  // namespace erm::test
