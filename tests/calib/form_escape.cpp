// Escape in the calibration and configuration dialogs: pressed on the keyboard where the focus is (an
// edit, as an engineer has it after typing, or an open list), it takes the way of the window's close
// box, with its writes and stops, and never that of a button that applies.
#include <QAbstractItemView>
#include <QComboBox>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>

#include "../controls/ControlsTestSupport.h"
#include "CalibFormTest.h"
#include "calib/forms/AzimutJust.h"
#include "calib/forms/DlinaJust1.h"
#include "calib/forms/DlinaJust2.h"
#include "calib/forms/JustVyletVes.h"
#include "calib/forms/JustWind.h"
#include "calib/forms/KrenJust.h"
#include "calib/forms/LEP_Protect_.h"
#include "charts/forms/LoadChartEditor.h"
#include "config/forms/Config__.h"
#include "config/forms/SensConfig.h"
#include "config/forms/Tarvik.h"
#include "config/forms/Tarvik2.h"

using namespace erm;
using namespace erm::test;

namespace {

class EscapeCloses : public CalibFormTest {
 protected:
  // The telescopic crane's instrument, with a power-line sensor too so that every entry is enabled.
  bool ConnectAllSensors() {
    if (!StartProfile(QStringLiteral("telescopic"))) return false;
    const uint16_t flags = uint16_t(TelescopicFlags() | CraneFlags::PowerLineSensor);
    vi->Poke(mem::CraneFlags.addr, {uint8_t(flags), uint8_t(flags >> 8)});
    return ConnectAccepted();
  }
  static uint16_t TelescopicFlags() {
    vi::Memory m;
    vi::BuildProfile(QStringLiteral("telescopic"), m);
    return uint16_t(m[mem::CraneFlags.addr] | (m[mem::CraneFlags.addr + 1] << 8));
  }
  bool Open(QMenu* menu, QAction* item, QWidget* dialog) {
    if (!ChooseMenu(menu, item)) return false;
    if (WaitUntil([&] { return dialog->isVisible(); })) return true;
    ADD_FAILURE() << dialog->objectName().toStdString() << " did not open";
    return false;
  }
  // Escape as the keyboard sends it to the widget that has the focus in the dialog.
  static void PressEscape(QWidget* dialog) {
    QApplication::setActiveWindow(dialog);
    QWidget* focus = dialog->focusWidget() ? dialog->focusWidget() : dialog;
    QTest::keyClick(focus, Qt::Key_Escape);
  }
  bool WaitClosed(QWidget* dialog) {
    if (WaitUntil([&] { return !dialog->isVisible(); }, 2000)) return true;
    ADD_FAILURE() << dialog->objectName().toStdString() << " stayed open after Escape";
    return false;
  }
};

}  // namespace

TEST_F(EscapeCloses, EveryCalibrationAndConfigurationDialogFromAnEdit) {
  ASSERT_TRUE(ConnectAllSensors());
  form->ChartEditor().SelectCell(2, 0);
  struct Case {
    QMenu* menu;
    QAction* item;
    QWidget* dialog;
    const char* closeButton;
    const char* edit;  // the edit the focus is put in before Escape; none: where the opening put it
  };
  const Case cases[] = {
      {form->N6, form->N8, form->FindForm<TJustVylet_Form>(), "SpeedButton1", "GruzMetric"},
      {form->N6, form->N7, form->FindForm<TDlinaJust2_Form>(), "Button1", "SpinExtEdit6"},
      {form->N6, form->N13, form->FindForm<TAzimutJust_Form>(), "Button1", "SpinExtEdit8"},
      {form->N6, form->N25, form->FindForm<TKrenJust_Form>(), "Button1", nullptr},
      {form->N6, form->N26, form->FindForm<TLEP_Protect_Form>(), "BitBtn3", nullptr},
      {form->N6, form->N21, form->FindForm<TJustWind_Form>(), "Button1", nullptr},
      {form->N18, form->N19, form->FindForm<TConfig_Form>(), "SpeedButton1", nullptr},
      {form->N18, form->N9, form->FindForm<TSens_Config_Form>(), "SpeedButton1", nullptr},
  };
  for (const Case& c : cases) {
    ASSERT_NE(c.dialog, nullptr);
    SCOPED_TRACE(c.dialog->objectName().toStdString());
    ASSERT_TRUE(Open(c.menu, c.item, c.dialog));
    prompts.shown.clear();
    if (c.edit) Find<QWidget>(c.dialog, c.edit)->setFocus();
    auto* timer = c.dialog->findChild<QTimer*>(QStringLiteral("Timer1"));
    PressEscape(c.dialog);
    ASSERT_TRUE(WaitClosed(c.dialog));
    if (timer) {
      EXPECT_FALSE(timer->isActive());
    }
    EXPECT_TRUE(prompts.shown.isEmpty()) << prompts.Texts().join(" | ").toStdString();
    EXPECT_TRUE(Find<QPushButton>(c.dialog, c.closeButton)->isVisibleTo(c.dialog));
  }
  // the load weight indication is modal: Escape while its menu entry waits for it
  auto* weight = form->FindForm<TTarvik2_Form>();
  bool escaped = false;
  QTimer::singleShot(300, weight, [&] {
    escaped = weight->isVisible();
    PressEscape(weight);
  });
  ASSERT_TRUE(ChooseMenu(form->N18, form->N29));
  EXPECT_TRUE(escaped);
  EXPECT_FALSE(weight->isVisible());
  // the railway settings, opened from the azimuth dialog's button
  auto* azimuth = form->FindForm<TAzimutJust_Form>();
  auto* railway = form->FindForm<TTarvik_Form>();
  ASSERT_TRUE(Open(form->N6, form->N13, azimuth));
  QTest::mouseClick(Find<QPushButton>(azimuth, "BitBtn1"), Qt::LeftButton);
  ASSERT_TRUE(WaitUntil([&] { return railway->isVisible(); }));
  vi->ClearWireLog();
  PressEscape(railway);
  ASSERT_TRUE(WaitClosed(railway));
  EXPECT_TRUE(WritesTo(mem::RailwaySettings.addr).isEmpty());  // "Закрыть" writes nothing
}

// The outreach and load dialog's ЗАКРЫТЬ takes back the permission to work that the dialog may have
// given: so does Escape.
TEST_F(EscapeCloses, TheOutreachDialogTakesBackThePermission) {
  ASSERT_TRUE(ConnectAllSensors());
  form->ChartEditor().SelectCell(2, 0);
  auto* dialog = form->FindForm<TJustVylet_Form>();
  ASSERT_TRUE(Open(form->N6, form->N8, dialog));
  prompts.answers = {true};
  QTest::mouseClick(Find<QWidget>(dialog, "CheckBox1"), Qt::LeftButton);
  ASSERT_TRUE(WaitUntil([&] { return form->Image().Live.WorkAlwaysPermitted(); }));
  vi->ClearWireLog();
  PressEscape(dialog);
  ASSERT_TRUE(WaitClosed(dialog));
  const QList<Frame> live = WritesTo(mem::LiveBlock.addr);
  ASSERT_EQ(live.size(), 1);
  EXPECT_EQ(uint8_t(live[0].data[int(live::ModeBits)]) & live::ModeWorkAlwaysPermitted, 0);
}

// Escape leaves the sensor dialog as its close box does, without applying: a reference voltage typed
// (and taken with Enter) is neither written nor kept, where ЗАКРЫТЬ would have applied it.
TEST_F(EscapeCloses, TheSensorDialogClosesWithoutApplying) {
  ASSERT_TRUE(ConnectAllSensors());
  auto* dialog = form->FindForm<TSens_Config_Form>();
  const QByteArray stored = vi->Peek(mem::CraneConfig.addr, TCraneConfig::Size);
  ASSERT_TRUE(Open(form->N18, form->N9, dialog));
  QApplication::setActiveWindow(dialog);
  auto* reference = Find<TSpinExtEdit>(dialog, "SpinExtEdit5");
  TypeAndEnter(reference, QStringLiteral("4.5"));
  ASSERT_TRUE(Find<QPushButton>(dialog, "SpeedButton2")->isEnabled());
  vi->ClearWireLog();
  PressEscape(dialog);
  ASSERT_TRUE(WaitClosed(dialog));
  EXPECT_TRUE(WritesTo(mem::CraneConfig.addr).isEmpty());
  EXPECT_EQ(vi->Peek(mem::CraneConfig.addr, TCraneConfig::Size), stored);
  EXPECT_FLOAT_EQ(form->Image().CraneConfig.ReferenceVoltage,
                  TCraneConfig::FromBytes(ConstBytes(reinterpret_cast<const uint8_t*>(stored.constData()),
                                                     size_t(stored.size())))
                      .ReferenceVoltage);
}

// Escape with a selector's list open closes the list only: the dialog stays and nothing is written. The
// next Escape closes the dialog, still without a write.
TEST_F(EscapeCloses, AnOpenListTakesItsOwnEscape) {
  ASSERT_TRUE(ConnectAllSensors());
  auto* dialog = form->FindForm<TSens_Config_Form>();
  ASSERT_TRUE(Open(form->N18, form->N9, dialog));
  QApplication::setActiveWindow(dialog);
  auto* selector = Find<QComboBox>(dialog, "ComboBox3");
  const int chosen = selector->currentIndex();
  QTest::mouseClick(selector, Qt::LeftButton);
  ASSERT_TRUE(WaitUntil([&] { return selector->view()->isVisible(); }));
  QTest::keyClick(selector->view(), Qt::Key_Down);  // a move in the list is no choice yet
  vi->ClearWireLog();
  QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : selector->view(), Qt::Key_Escape);
  ASSERT_TRUE(WaitUntil([&] { return !selector->view()->isVisible(); }));
  QTest::qWait(100);
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_EQ(selector->currentIndex(), chosen);
  EXPECT_FALSE(Find<QPushButton>(dialog, "SpeedButton2")->isEnabled());
  PressEscape(dialog);
  ASSERT_TRUE(WaitClosed(dialog));
  EXPECT_TRUE(WritesTo(mem::CraneConfig.addr).isEmpty());
}

// The two-point length dialog writes, as it closes, a change that no tick has written yet. Escape is
// the close box: a length taken with Enter reaches the instrument, a length still being typed is
// abandoned with the window.
TEST_F(EscapeCloses, TheTwoPointLengthDialogWritesATakenLengthOnly) {
  ASSERT_TRUE(StartProfile(QStringLiteral("telescopic")));
  vi->Poke(mem::LengthMethodSelector.addr, {1});
  ASSERT_TRUE(ConnectAccepted());
  auto* dialog = form->FindForm<TDlinaJust1_Form>();
  const QByteArray stored = vi->Peek(mem::LengthCalibration.addr, TSensorCalibration::Size);
  ASSERT_TRUE(Open(form->N6, form->N7, dialog));
  QApplication::setActiveWindow(dialog);
  TypeInto(Find<TSpinExtEdit>(dialog, "SpinExtEdit2"), QStringLiteral("20.5"));  // no Enter
  vi->ClearWireLog();
  PressEscape(dialog);
  ASSERT_TRUE(WaitClosed(dialog));
  EXPECT_TRUE(WritesTo(mem::LengthCalibration.addr).isEmpty());
  EXPECT_EQ(vi->Peek(mem::LengthCalibration.addr, TSensorCalibration::Size), stored);

  ASSERT_TRUE(Open(form->N6, form->N7, dialog));
  QApplication::setActiveWindow(dialog);
  TypeAndEnter(Find<TSpinExtEdit>(dialog, "SpinExtEdit2"), QStringLiteral("20.5"));
  vi->ClearWireLog();
  PressEscape(dialog);
  ASSERT_TRUE(WaitClosed(dialog));
  const QList<Frame> writes = WritesTo(mem::LengthCalibration.addr);
  ASSERT_EQ(writes.size(), 1);
  EXPECT_EQ(GetF32(ConstBytes(reinterpret_cast<const uint8_t*>(writes[0].data.constData()), 28), 12), 20.5f);
}
