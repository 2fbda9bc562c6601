#pragma once
// The adjustment dialogs against the virtual instrument: opened through the main window's menu with
// the mouse, values typed into their edits, and the frames they sent since a mark.
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include "FormFixture.h"
#include "calib/SensorCalibration.h"
#include "controls/ExtEdit.h"

namespace erm::test {

// A calibration block as the instrument keeps it, and back.
inline QByteArray BytesOf(const TSensorCalibration& c) {
  QByteArray b(int(TSensorCalibration::Size), 0);
  c.ToBytes(Bytes(reinterpret_cast<uint8_t*>(b.data()), size_t(b.size())));
  return b;
}
inline TSensorCalibration CalibrationOf(const QByteArray& b) {
  return TSensorCalibration::FromBytes(ConstBytes(reinterpret_cast<const uint8_t*>(b.constData()), size_t(b.size())));
}

class CalibDialogTest : public FormTest {
 protected:
  // Connected, with the poll running and the wire log cleared.
  void ConnectWith(uint16_t flags) {
    ASSERT_TRUE(Connect(kDataVersionCurrent, flags));
    ASSERT_TRUE(WaitUntil([&] { return form->Timer2->isActive(); }));
    WaitTicks(1);
  }

  // "  Юстировать " and then the entry, clicked as a person clicks them.
  void OpenFromMenu(QAction* entry) {
    QMenuBar* bar = form->menuBar();
    QMenu* menu = form->N6;
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menu->menuAction()).center());
    ASSERT_TRUE(WaitUntil([&] { return menu->isVisible(); }));
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(entry).center());
    ASSERT_TRUE(WaitUntil([&] { return !menu->isVisible(); }));
  }

  // The offscreen platform gives the activation back to the main window when the menu closes, after
  // the dialog took it; a window system leaves it with the dialog.
  static bool Activate(QWidget* dialog) {
    QTest::qWait(20);
    dialog->activateWindow();
    return QTest::qWaitForWindowActive(dialog);
  }

  // Clicks into the edit, replaces its text and presses Enter.
  static void Type(TExtEdit* edit, const QString& text) {
    QTest::mouseClick(edit, Qt::LeftButton);
    edit->selectAll();
    Keys(edit, text);
    QTest::keyClick(edit, Qt::Key_Return);
  }

  // The transfers other than the poll, from the frame with index `from` of the wire log on.
  QList<Frame> TransfersFrom(qsizetype from) const { return Transfers(Frames().mid(from)); }
  qsizetype Mark() const { return Frames().size(); }
};

}  // namespace erm::test
