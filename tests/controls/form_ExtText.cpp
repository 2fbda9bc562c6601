// The texts the controls show for a value, and TExtText with its change event and query timer.
#include <QHBoxLayout>
#include <QTimer>
#include <cmath>
#include <limits>

#include "ControlsTestSupport.h"

namespace erm::test {
namespace {

// Puts an edit and two displays on one shown form and checks the text they build and when a
// display reports or asks for a value. Pattern tests push the same value through an edit and a
// display, which must differ only in the surrounding blanks. In the query tests a timer tick or a
// direct call passes the display's value to the owner's handler by reference, and the result goes
// through the same change logic as setValue. That logic raises events only while the display is
// shown and enabled, so the form is made visible first and tests clear the log after their own
// preparation.
class TextForm : public QWidget {
 public:
  TextForm() {
    auto* row = new QHBoxLayout(this);
    auto* edit = new TExtEdit(this);
    edit->setObjectName(QStringLiteral("ExtEdit1"));
    // Wide enough that clamping cannot alter a row of the pattern table, whose largest value is
    // 1e20.
    edit->setValueMin(-1e30L);
    edit->setValueMax(1e30L);
    row->addWidget(edit);
    for (const char* name : {"ExtText1", "ExtText2"}) {
      auto* t = new TExtText(this);
      t->setObjectName(QString::fromLatin1(name));
      row->addWidget(t);
    }
  }
};

// Only the first display is connected to the log; a test that wants events from the second has to
// connect it itself.
class ExtTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ShowActive(&form);
    edit = Find<TExtEdit>(&form, "ExtEdit1");
    t1 = Find<TExtText>(&form, "ExtText1");
    t2 = Find<TExtText>(&form, "ExtText2");
    t1->setOnChangeValue(log.handler());
  }
  TextForm form;
  ChangeLog log;
  TExtEdit* edit = nullptr;
  TExtText* t1 = nullptr;
  TExtText* t2 = nullptr;
};

// The controls have no parent and are not shown, so these are the plain constructor defaults. The
// range of -1 to 1 explains why other tests widen an edit's bounds before setting a value.
TEST(ValueControlDefaults, NewControlsShowZeroWithTheirBlanks) {
  TExtEdit e;
  TSpinExtEdit s;
  TExtText t;
  EXPECT_EQ(e.text(), QStringLiteral(" 0.00"));
  EXPECT_EQ(s.text(), QStringLiteral(" 0.00"));
  EXPECT_EQ(t.text(), QStringLiteral("  0.00  "));
  EXPECT_EQ(e.valueMin(), -1);
  EXPECT_EQ(e.valueMax(), 1);
  EXPECT_EQ(s.valueStep(), 0.1L);
  EXPECT_EQ(t.queryInterval(), 1000);
  EXPECT_FALSE(t.queryTimer()->isActive());
}

// A '0' place forces a digit and an unused '#' place disappears. Other characters are copied as
// they stand, and '%' does not scale: 0.5 shows as 0.50, not 50.
TEST_F(ExtTextTest, TextForAValueFollowsThePattern) {
  struct Case {
    const char* pattern;
    Extended value;
    const char* shown;  // FormatValue; the edit shows " " + it, the display "  " + it + " "
  };
  const Case cases[] = {
      {"  #####0.00 V", -1.5L, "-  1.50 V"},  // the sign goes in front of the literal text
      {"##0.00 м", -0.001L, "0.00 м"},        // rounds to zero: no sign
      {"##0.00 м", -0.005L, "-0.01 м"},       // halves away from zero
      {"#####0", 2.5L, "3"},
      {"#####0", -2.5L, "-3"},
      {"#####0.00", 1.005L, "1.01"},          // decided on 18 decimal digits, not on the binary value
      {"#####0.00", double(1.005f), "1.00"},  // a single-precision 1.005 lies below the half
      {"##0°", 359.6L, "360°"},
      {" 0.00  % / °", 0.5L, " 0.50  % / °"},
      {" #0.0  м/сек", 3.25L, " 3.3  м/сек"},
      {"#####0", 1234567, "1234567"},          // more digits than the pattern has places
      {"000.0", 5, "005.0"},
      {"#.00", 0.5L, ".50"},                  // no '0' before the point: no integer digit
      {"#####0.00", 9.999L, "10.00"},
      {"#####0.000 V", 1e-7L, "0.000 V"},
      {"#####0", 1e20L, "100000000000000000000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    const QString pattern = QString::fromUtf8(c.pattern);
    const QString shown = QString::fromUtf8(c.shown);
    edit->setValueFormat(pattern);
    edit->setValue(c.value);
    t1->setValueFormat(pattern);
    t1->setValue(c.value);
    EXPECT_EQ(edit->text(), u' ' + shown);
    EXPECT_EQ(t1->text(), QStringLiteral("  ") + shown + u' ');
  }
}

// The marker replaces the whole pattern, so the unit text is dropped as well.
TEST(FormatValue, NotANumberAndInfinitiesHaveMarkers) {
  EXPECT_EQ(FormatValue(QStringLiteral("##0.00 м"), std::numeric_limits<Extended>::quiet_NaN()),
            QStringLiteral("NAN"));
  EXPECT_EQ(FormatValue(QStringLiteral("##0.00 м"), std::numeric_limits<Extended>::infinity()),
            QStringLiteral("INF"));
  EXPECT_EQ(FormatValue(QStringLiteral("##0.00 м"), -std::numeric_limits<Extended>::infinity()),
            QStringLiteral("-INF"));
}

// A caption changes the leading part from two blanks to a blank, the caption and a blank; the
// single closing blank stays.
TEST_F(ExtTextTest, CaptionStandsBetweenBlanksAndTheValueIsNotClamped) {
  t1->setValueFormat(QStringLiteral("##0.00 м"));
  t1->setValueCaption(QStringLiteral("Длина:"));
  EXPECT_EQ(t1->text(), QStringLiteral(" Длина: 0.00 м "));
  log.clear();
  t1->setValue(500);  // ValueMax is 1, and it does not limit a display
  EXPECT_EQ(t1->value(), 500);
  EXPECT_EQ(t1->text(), QStringLiteral(" Длина: 500.00 м "));
  ASSERT_EQ(log.events.size(), 1u);
  EXPECT_EQ(log.events[0].oldValue, 0);
  EXPECT_EQ(log.events[0].newValue, 500);
}

// Each silent step isolates one cause: an equal text, a caption change, a disabled control, a
// hidden form. Values set silently are still stored, so the final event reports 3 as the old
// value.
TEST_F(ExtTextTest, ChangeEventOnlyForAChangedTextWhileShownAndEnabled) {
  t1->setValue(1.001L);
  log.clear();
  t1->setValue(1.004L);  // same text
  t1->setValueCaption(QStringLiteral("U"));  // caption and pattern changes raise nothing
  t1->setEnabled(false);
  t1->setValue(2);
  t1->setEnabled(true);
  form.hide();
  t1->setValue(3);
  EXPECT_TRUE(log.events.empty());
  form.show();
  t1->setValue(4);
  ASSERT_EQ(log.events.size(), 1u);
  EXPECT_EQ(log.events[0].oldValue, 3);
}

// The timer is stopped while the handler runs, so a slow owner cannot be asked again before it has
// answered.
TEST_F(ExtTextTest, QueryTimerAsksTheOwnerAndStandsStillDuringTheHandler) {
  int calls = 0;
  bool timerRanDuringHandler = false;
  t1->setQueryCod(3);
  t1->setValueAdr(0x82);
  t1->setOnQuery([&](QObject* sender, int32_t cod, int32_t adr, Extended& v) {
    EXPECT_EQ(sender, t1);
    EXPECT_EQ(cod, 3);
    EXPECT_EQ(adr, 0x82);
    timerRanDuringHandler |= t1->queryTimer()->isActive();
    // The argument arrives holding the current value, so adding 1 makes the value equal the number
    // of calls. Each step also changes the text, which gives one event per call.
    v += 1;
    ++calls;
  });
  t1->setQueryInterval(10);
  t1->setAutoQuery(true);
  ASSERT_TRUE(QTest::qWaitFor([&] { return calls >= 3; }, 2000));
  t1->setAutoQuery(false);
  EXPECT_FALSE(timerRanDuringHandler);
  EXPECT_EQ(t1->value(), calls);
  EXPECT_EQ(log.events.size(), size_t(calls));
}

// The timer is started again after a handler returns, but only if auto query is still on. The
// value set by the handler that turned it off is still taken.
TEST_F(ExtTextTest, QueryHandlerThatTurnsAutoQueryOffStopsTheTimer) {
  int calls = 0;
  t1->setOnQuery([&](QObject*, int32_t, int32_t, Extended& v) {
    v = 7;
    ++calls;
    t1->setAutoQuery(false);
  });
  t1->setQueryInterval(5);
  t1->setAutoQuery(true);
  ASSERT_TRUE(QTest::qWaitFor([&] { return calls >= 1; }, 2000));
  // Ten intervals long, enough for a timer that had been restarted by mistake to call again.
  QTest::qWait(50);
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(t1->queryTimer()->isActive());
  EXPECT_EQ(t1->value(), 7);
}

// Calls the tick directly instead of waiting for the timer. The display is enabled again before
// the form is hidden, so each condition is tested alone.
TEST_F(ExtTextTest, QueryTicksAskNothingWhileHiddenOrDisabled) {
  int calls = 0;
  t1->setOnQuery([&](QObject*, int32_t, int32_t, Extended&) { ++calls; });
  t1->setEnabled(false);
  t1->QueryTick();
  t1->setEnabled(true);
  form.hide();
  t1->QueryTick();
  EXPECT_EQ(calls, 0);
  form.show();
  t1->QueryTick();
  EXPECT_EQ(calls, 1);
}

// A QTimer with interval 0 would fire on every pass of the event loop, so 0 has to mean stopped.
// Auto query stays on meanwhile, and a later non-zero interval starts the timer without another
// call.
TEST_F(ExtTextTest, ZeroIntervalKeepsTheTimerStill) {
  t1->setQueryInterval(0);
  t1->setAutoQuery(true);
  EXPECT_FALSE(t1->queryTimer()->isActive());
  t1->setQueryInterval(20);
  EXPECT_TRUE(t1->queryTimer()->isActive());
  t1->setAutoQuery(false);
  EXPECT_FALSE(t1->queryTimer()->isActive());
}

TEST_F(ExtTextTest, InitAsksOnQueryAndPassStoresZeroSilently) {
  t2->setOnChangeValue(log.handler());
  t2->setOnQuery([](QObject*, int32_t, int32_t, Extended& v) { v = 12.5L; });
  t2->setEnabled(false);
  t2->InitValue();
  EXPECT_TRUE(t2->isEnabled());
  EXPECT_EQ(t2->value(), 12.5L);
  // A disabled display raises no event, so this one also shows that InitValue enables the control
  // before storing the value.
  ASSERT_EQ(log.events.size(), 1u);  // the display's init goes through the change logic
  log.clear();
  // Silent although the text falls from 12.50 to 0.00.
  t2->PassValue();
  EXPECT_FALSE(t2->isEnabled());
  EXPECT_EQ(t2->value(), 0);
  EXPECT_EQ(t2->text(), QStringLiteral("  0.00  "));
  EXPECT_TRUE(log.events.empty());
}

}  // namespace
}  // namespace erm::test
