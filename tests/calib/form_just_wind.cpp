// "Юстировка силы ветра" against the virtual instrument: the read at opening with the clamping of
// the edits, what makes ПРИМЕНИТЬ usable, the block it writes, and the live wind after a new
// calibration.
#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <cmath>

#include "CalibDialogTest.h"
#include "calib/forms/JustWind.h"

namespace erm::test {
namespace {

constexpr uint16_t kFlags = CraneFlags::TelescopicBoom | CraneFlags::WindSensor;

TSensorCalibration StoredWind() {
  TSensorCalibration c;
  c.Reading1 = 0.5f, c.Value1 = 0.7f, c.Reading2 = 8, c.Value2 = 12;
  c.Offset = 3, c.Limit1 = 30, c.Limit2 = 14;
  return c;
}

class JustWindTest : public CalibDialogTest {
 protected:
  void SetUp() override {
    CalibDialogTest::SetUp();
    ConnectWith(kFlags);
    vi->Poke(mem::WindCalibration.addr, BytesOf(StoredWind()));
    dlg = form->FindForm<TJustWind_Form>();
    ASSERT_NE(dlg, nullptr);
  }

  void Open() {
    mark = Mark();
    OpenFromMenu(form->N21);
    ASSERT_TRUE(dlg->isVisible());
    ASSERT_TRUE(Activate(dlg));
  }

  TJustWind_Form* dlg = nullptr;
  qsizetype mark = 0;
};

TEST_F(JustWindTest, OpeningReadsTheBlockAndClampsItIntoTheEdits) {
  vi->Poke(mem::LiveBlock.addr + live::AuxReading, {123, 0});
  vi->Poke(mem::LiveBlock.addr + live::WindSpeed10, {255});
  Open();
  EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Юстировка силы ветра"));
  EXPECT_EQ(TransfersFrom(mark), (QList<Frame>{R(mem::WindCalibration.addr, 28)}));
  EXPECT_EQ(dlg->SpinExtEdit6->text(), QStringLiteral("  8.0 об/сек"));
  EXPECT_EQ(dlg->SpinExtEdit8->text(), QStringLiteral("  12.0  м/сек"));
  EXPECT_EQ(dlg->SpinExtEdit1->text(), QStringLiteral("  25.5  м/сек"));  // 30 is beyond the edit
  EXPECT_EQ(dlg->SpinExtEdit2->text(), QStringLiteral("  14.0  м/сек"));
  EXPECT_FALSE(dlg->SpeedButton2->isEnabled());
  EXPECT_TRUE(dlg->Button1->hasFocus());
  EXPECT_EQ(dlg->SpinExtEdit6->toolTip(), kEnterHint);
  EXPECT_EQ(dlg->Timer1->interval(), 240);
  ASSERT_TRUE(WaitUntil([&] { return dlg->ExtText1->text() == QStringLiteral("  12.3 об/сек "); }));
  EXPECT_EQ(dlg->ExtText2->text(), QStringLiteral("  25.5 м/сек "));

  // ЗАКРЫТЬ writes nothing
  mark = Mark();
  QTest::mouseClick(dlg->Button1, Qt::LeftButton);
  EXPECT_FALSE(dlg->isVisible());
  EXPECT_FALSE(dlg->Timer1->isActive());
  EXPECT_TRUE(TransfersFrom(mark).isEmpty());
}

TEST_F(JustWindTest, ATypedLimitEnablesApplyWhichWritesPointTwoAndTheLimits) {
  Open();
  Type(dlg->SpinExtEdit2, "15");
  EXPECT_TRUE(dlg->SpeedButton2->isEnabled());
  mark = Mark();
  QTest::mouseClick(dlg->SpeedButton2, Qt::LeftButton);
  EXPECT_FALSE(dlg->SpeedButton2->isEnabled());
  EXPECT_EQ(TransfersFrom(mark), (QList<Frame>{W(mem::WindCalibration.addr, 28)}));
  TSensorCalibration expected = StoredWind();  // point 1 as it was read
  expected.Offset = 0, expected.Limit1 = 25.5f, expected.Limit2 = 15;
  EXPECT_EQ(vi->Peek(mem::WindCalibration.addr, 28), BytesOf(expected));
}

// The whole adjustment by keyboard alone: Tab to the prohibiting speed, type it, Enter, Tab on to
// ПРИМЕНИТЬ (now usable), Space writes, Escape closes.
TEST_F(JustWindTest, TheKeyboardAloneTypesAppliesAndCloses) {
  Open();
  auto focus = [] { return QApplication::focusWidget(); };
  ASSERT_EQ(focus(), dlg->Button1) << "ЗАКРЫТЬ has the focus at opening";
  for (int i = 0; i < 4; ++i) QTest::keyClick(focus(), Qt::Key_Tab);
  ASSERT_EQ(focus(), dlg->SpinExtEdit2) << "the edits in reading order, then the prohibiting speed";
  QTest::keyClick(focus(), Qt::Key_A, Qt::ControlModifier);
  Keys(focus(), "15");
  QTest::keyClick(focus(), Qt::Key_Return);
  EXPECT_TRUE(dlg->SpeedButton2->isEnabled());
  QTest::keyClick(focus(), Qt::Key_Tab);
  ASSERT_EQ(focus(), dlg->SpeedButton2);
  mark = Mark();
  QTest::keyClick(focus(), Qt::Key_Space);
  EXPECT_EQ(TransfersFrom(mark), (QList<Frame>{W(mem::WindCalibration.addr, 28)}));
  TSensorCalibration expected = StoredWind();
  expected.Offset = 0, expected.Limit1 = 25.5f, expected.Limit2 = 15;
  EXPECT_EQ(vi->Peek(mem::WindCalibration.addr, 28), BytesOf(expected));
  QTest::keyClick(focus(), Qt::Key_Escape);
  EXPECT_FALSE(dlg->isVisible());
}

TEST_F(JustWindTest, OnlyAChangeMadeInTheFocusedEditEnablesApply) {
  Open();
  // a value set by the program while the focus is elsewhere does not count
  dlg->SpinExtEdit8->setValue(3);
  EXPECT_FALSE(dlg->SpeedButton2->isEnabled());
  // the arrows hand the focus to their edit: the step counts
  QTest::mouseClick(dlg->SpinExtEdit8->upButton(), Qt::LeftButton);
  EXPECT_TRUE(dlg->SpinExtEdit8->hasFocus());
  EXPECT_EQ(dlg->SpinExtEdit8->text(), QStringLiteral("  3.1  м/сек"));
  EXPECT_TRUE(dlg->SpeedButton2->isEnabled());
}

// The virtual instrument works out the wind from the new calibration: twice the m/s per revolution.
TEST_F(JustWindTest, TheLiveWindFollowsTheAppliedCalibration) {
  TSensorCalibration c = StoredWind();
  c.Reading1 = 0, c.Value1 = 0;
  vi->Poke(mem::WindCalibration.addr, BytesOf(c));
  vi->SetModelRunning(true);
  Open();
  Type(dlg->SpinExtEdit6, "5");
  Type(dlg->SpinExtEdit8, "10");
  QTest::mouseClick(dlg->SpeedButton2, Qt::LeftButton);
  ASSERT_TRUE(WaitUntil([&] {
    const double revs = double(dlg->ExtText1->value()), wind = double(dlg->ExtText2->value());
    return revs > 1 && std::fabs(wind - 2 * revs) < 0.11;
  }));
}

}  // namespace
}  // namespace erm::test
