#pragma once
// The calibration dialog tests: the main window connected to a frozen virtual instrument, menu entries
// chosen with the mouse, live inputs set in the instrument's live block, and the block bytes the
// dialogs read and write.
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include "FormFixture.h"
#include "calib/SensorCalibration.h"
#include "link/Encodings.h"

namespace erm::test {

inline QByteArray BlockBytes(const TSensorCalibration& c) {
  QByteArray b(TSensorCalibration::Size, 0);
  c.ToBytes(erm::Bytes(reinterpret_cast<uint8_t*>(b.data()), size_t(b.size())));
  return b;
}

class CalibFormTest : public FormTest {
 protected:
  // The menu's title on the menu bar, then the item, each clicked with the mouse.
  bool ChooseMenu(QMenu* menu, QAction* item) {
    QMenuBar* bar = form->menuBar();
    const QRect title = bar->actionGeometry(menu->menuAction());
    if (!title.isValid() || !menu->menuAction()->isEnabled()) {
      ADD_FAILURE() << "menu " << menu->objectName().toStdString() << " cannot be opened";
      return false;
    }
    QTest::mouseClick(bar, Qt::LeftButton, {}, title.center());
    if (!WaitUntil([&] { return menu->isVisible(); }, 2000)) {
      ADD_FAILURE() << "menu " << menu->objectName().toStdString() << " did not open";
      return false;
    }
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
    return WaitUntil([&] { return !menu->isVisible(); }, 2000);
  }

  // A CompactFloat input of the live block, seen by the program after the next polls.
  bool SetLive(size_t offset, float value) {
    vi->Poke(mem::LiveBlock.addr + uint32_t(offset), Le16(FloatToCompact(value)));
    return WaitTicks(2);
  }
  void SetLiveBits(size_t offset, uint16_t bits) { vi->Poke(mem::LiveBlock.addr + uint32_t(offset), Le16(bits)); }

  // The program's transfers since the wire log was last cleared, the live poll left out.
  QList<Frame> ProgramTransfers() const { return Transfers(Frames()); }
  QList<Frame> WritesTo(uint32_t addr) const {
    QList<Frame> out;
    for (const Frame& f : ProgramTransfers())
      if (f.write && f.addr == addr) out << f;
    return out;
  }
};

}  // namespace erm::test
