#pragma once
// The configuration dialogs against the virtual instrument: the main window connected through
// "Имитатором прибора", the instrument's configuration poked before connecting, the wire's writes.
#include <QAbstractButton>
#include <QTest>

#include "FormFixture.h"
#include "controls/ExtEdit.h"

namespace erm::test {

// A wired and calibrated TCraneConfig whose every byte differs from its neighbours.
inline TCraneConfig SampleCraneConfig() {
  TCraneConfig c;
  c.BoomLengthInputs = 0xF0;
  c.OutreachInputs = 0xF1;
  c.ForceInputs = 0xF2;
  c.RodPressureInputs = 0xF3;
  c.AzimuthInputs = 0xF4;
  c.TiltLongInputs = 0xF5;
  c.TiltCrossInputs = 0xF6;
  c.Reserved = 0xA5;
  c.ReferenceInputs = 0xFE;
  c.ReferenceVoltage = 5.0f;
  c.OutreachOnForceCoeff = 0.25f;
  c.ForceOnOutreachCoeff = -0.5f;
  c.ForceSensorOffset = 0.62f;
  c.RodCoefficient = 1.25f;
  return c;
}

class ConfigFormTest : public FormTest {
 protected:
  // Connected to an instrument holding these flags and this TCraneConfig.
  void ConnectWith(uint16_t flags, const TCraneConfig& config) {
    ASSERT_TRUE(StartInstrument(kDataVersionCurrent, flags));
    PokeConfig(config);
    ASSERT_TRUE(ConnectAccepted());
  }

  void PokeConfig(const TCraneConfig& config) { vi->Poke(mem::CraneConfig.addr, ConfigBytes(config)); }

  static QByteArray ConfigBytes(const TCraneConfig& config) {
    QByteArray b(TCraneConfig::Size, 0);
    config.ToBytes(Bytes(reinterpret_cast<uint8_t*>(b.data()), size_t(b.size())));
    return b;
  }

  // The main window active, as the engineer has it before choosing a menu entry.
  void ActivateMain() {
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  }

  // The write transfers since the last ClearWireLog, in order.
  QList<Frame> Writes() const {
    QList<Frame> out;
    for (const Frame& f : Transfers(Frames()))
      if (f.write) out << f;
    return out;
  }

  // A click on the button's box or circle, where a person clicks.
  static void Click(QAbstractButton* b) {
    ASSERT_TRUE(b->isVisible()) << b->objectName().toStdString();
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2));
  }

  // Types a number into a value control and commits it with Enter.
  static void TypeAndEnter(TExtEdit* edit, const QString& typed) {
    edit->setFocus(Qt::MouseFocusReason);
    edit->selectAll();
    QTest::keyClicks(edit, typed);
    QTest::keyClick(edit, Qt::Key_Return);
  }

  static QByteArray F32(float v) { return Le32(std::bit_cast<uint32_t>(v)); }
};

}  // namespace erm::test
