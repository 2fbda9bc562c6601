// TExtEdit and TSpinExtEdit driven as the engineer drives them: typed keys, Enter, focus moves and
// clicks on the arrow buttons, on an offscreen dialog holding several controls.
#include <QClipboard>
#include <QDialog>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <bit>
#include <functional>
#include <optional>

#include "ControlsTestSupport.h"

namespace erm::test {
namespace {

// A dialog laid out like the boom length dialog: a few edits, a display and a default button.
class EditForm : public QDialog {
 public:
  // The object names set here are the keys the fixture looks the controls up by, so the two must
  // stay in step. Each control gets different bounds because the tests depend on them.
  EditForm() {
    auto* grid = new QGridLayout(this);
    auto add = [&](auto* w, const char* name, const char* caption) {
      w->setObjectName(QString::fromLatin1(name));
      const int row = grid->rowCount();
      grid->addWidget(new QLabel(QString::fromUtf8(caption), this), row, 0);
      grid->addWidget(w, row, 1);
      return w;
    };
    auto* e1 = add(new TExtEdit(this), "ExtEdit1", "Число:");
    // Bounds this wide let each number of the parsing cases through unclamped; the largest of them
    // is 1000.
    e1->setValueMin(-1e6L);
    e1->setValueMax(1e6L);
    add(new TExtEdit(this), "ExtEdit2", "Границы:");
    auto* s6 = add(new TSpinExtEdit(this), "SpinExtEdit6", "Показания датчика:");
    // The two spaces that open this format add to the one the edit itself puts before the number,
    // so 7.01 is shown with three spaces in front.
    s6->setValueFormat(QStringLiteral("  #####0.00 V"));
    s6->setValueMin(1e-7L);
    s6->setValueMax(100);
    s6->setValue(99);
    s6->setValueStep(0.01L);
    s6->setToolTip(kEnterHint);
    auto* s8 = add(new TSpinExtEdit(this), "SpinExtEdit8", "Длина стрелы:");
    s8->setValueFormat(QStringLiteral("##0.00 м"));
    // A minimum just below zero lets 0 itself be entered, while the two shown decimals still read
    // 0.00 at the bound.
    s8->setValueMin(-0.00001L);
    s8->setValueMax(200);
    s8->setValue(200);
    s8->setValueStep(0.01L);
    s8->setToolTip(kEnterHint);
    add(new TExtText(this), "ExtText1", "Датчик:")->setValueFormat(QStringLiteral("#####0.000 V"));
    auto* close = new QPushButton(QStringLiteral("ЗАКРЫТЬ"), this);
    close->setObjectName(QStringLiteral("Button1"));
    // Having a default button gives Enter something to press by mistake, which the Enter test
    // counts on.
    close->setDefault(true);
    grid->addWidget(close, grid->rowCount(), 1);
  }
};

// Builds a fresh form for every test and attaches one shared log to all four edits, so the order
// of events across controls is kept and the sender tells them apart. The form owns the controls;
// the pointers are only borrowed from it.
class ExtEditTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The window has to be shown and active before anything else: change events are raised only by
    // visible controls, and commits on leaving a field need real focus moves.
    ShowActive(&form);
    e1 = Find<TExtEdit>(&form, "ExtEdit1");
    e2 = Find<TExtEdit>(&form, "ExtEdit2");
    s6 = Find<TSpinExtEdit>(&form, "SpinExtEdit6");
    s8 = Find<TSpinExtEdit>(&form, "SpinExtEdit8");
    button = Find<QPushButton>(&form, "Button1");
    for (TExtEdit* e : {e1, e2, static_cast<TExtEdit*>(s6), static_cast<TExtEdit*>(s8)})
      e->setOnChangeValue(log.handler());
  }
  EditForm form;
  ChangeLog log;
  TExtEdit* e1 = nullptr;
  TExtEdit* e2 = nullptr;
  TSpinExtEdit* s6 = nullptr;
  TSpinExtEdit* s8 = nullptr;
  QPushButton* button = nullptr;
};

// The cases pin down the scan: a minus counts only before the first digit, a space after digits
// ends the number, and an e is an exponent only once a digit has come. So "1-2" gives 12, and
// "1e-3" loses its minus and gives 1000.
TEST_F(ExtEditTest, TypedTextCommitsTheNumberTheScanRulesCollect) {
  struct Case {
    const char* typed;
    std::optional<Extended> parsed;  // none: the old value stays
  };
  const Case cases[] = {
      {"-3", -3},      {"abc-3", -3},  {" -3 V", -3},   {"-3x", -3},     {"1-2", 12},
      {"12 34", 12},   {"1e3", 1000},  {"1e-3", 1000},  {"1e+2", 100},   {"+7", 7},
      {".", 0},        {"5.", 5},      {".5", 0.5},     {"x=2.5v", 2.5}, {"e5", 5},
      {"-", {}},       {"", {}},       {"1.2.3", {}},   {"2.5e", {}},    {"abc", {}},
      {"1e9999", {}},  // beyond extended range: not a number
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    // No case parses to 42, so finding 42 afterwards means the text was rejected. Setting it can
    // raise an event of its own, hence the clearing before the typing.
    e1->setValue(42);
    log.clear();
    TypeAndEnter(e1, QString::fromUtf8(c.typed));
    const Extended expected = c.parsed ? *c.parsed : 42;
    EXPECT_EQ(e1->value(), expected);
    // A rejected text is also replaced by the formatted old value, so the field reads " 42.00"
    // again and no longer counts as modified.
    EXPECT_EQ(e1->text(), u' ' + FormatValue(QStringLiteral("#####0.00"), expected));
    EXPECT_FALSE(e1->isModified());
    EXPECT_EQ(log.events.size(), expected == 42 ? 0u : 1u);
  }
}

TEST_F(ExtEditTest, TypedCommaBecomesAPointButAPastedCommaIsSkipped) {
  TypeInto(e1, QStringLiteral("1,5"));
  EXPECT_EQ(e1->text(), QStringLiteral("1.5"));
  QTest::keyClick(e1, Qt::Key_Return);
  EXPECT_EQ(e1->value(), 1.5L);

  // The paste goes through the clipboard because key presses would have the comma replaced. The
  // scan then skips the comma and joins the digits around it, which makes 15 and not 1.5.
  QGuiApplication::clipboard()->setText(QStringLiteral("1,5"));
  e1->selectAll();
  QTest::keyClick(e1, Qt::Key_V, Qt::ControlModifier);
  ASSERT_EQ(e1->text(), QStringLiteral("1,5"));
  QTest::keyClick(e1, Qt::Key_Return);
  EXPECT_EQ(e1->value(), 15);
}

TEST_F(ExtEditTest, ValueIsClampedWithTheMinimumAppliedLast) {
  struct Case {
    Extended min, max;
    const char* typed;
    Extended value;
    const char* text;
  };
  // The maximum is applied first and the minimum to its result: with bounds 5 and 3, a typed 4 is
  // cut to 3 and then raised to 5.
  const Case cases[] = {
      {1e-7L, 100, "0", 1e-7L, " 0.00"},
      {0, 10, "11", 10, " 10.00"},
      {0, 10, "-1", 0, " 0.00"},
      {5, 3, "4", 5, " 5.00"},  // crossed bounds: the minimum wins
      {5, 3, "100", 5, " 5.00"},
      {5, 3, "-100", 5, " 5.00"},
      {-0.00001L, 200, "-5", -0.00001L, " 0.00"},  // rounds to zero: no minus sign
      {-1, 1, "0.00000000001", 0, " 0.00"},         // below 1e-10 becomes exactly 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    // Opening the range first makes the 1 hold whatever bounds the previous case left. The case's
    // own bounds may then move it before anything is typed: a minimum of 5 already turns it into
    // 5.
    e2->setValueMin(-1e9L);
    e2->setValueMax(1e9L);
    e2->setValue(1);
    e2->setValueMin(c.min);
    e2->setValueMax(c.max);
    TypeAndEnter(e2, QString::fromLatin1(c.typed));
    EXPECT_EQ(e2->value(), c.value);
    EXPECT_EQ(e2->text(), QString::fromLatin1(c.text));
  }
}

TEST_F(ExtEditTest, ChangeEventFollowsTheShownText) {
  struct Case {
    Extended from;
    const char* typed;
    bool event;
  };
  // Old and new value are compared as shown with two decimals. 1.001 and 1.004 both read 1.00, so
  // there is no event, while 1.005 reads 1.01 and differs from 1.004.
  const Case cases[] = {
      {1.001L, "1.004", false}, {1.001L, "1.01", true},  {5, "5.004", false},
      {5, "4.996", false},      {1.004L, "1.005", true}, {2, "2", false},
      {2, "abc", false},  // unparsable: the old text comes back
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    s8->setValue(c.from);
    log.clear();
    TypeAndEnter(s8, QString::fromLatin1(c.typed));
    ASSERT_EQ(log.events.size(), c.event ? 1u : 0u);
    if (c.event) {
      EXPECT_EQ(log.events[0].sender, s8);
      // The event carries the old value in full precision, not the rounded number that was on
      // display.
      EXPECT_EQ(log.events[0].oldValue, c.from);
      EXPECT_EQ(log.events[0].newValue, s8->value());
    }
  }
}

TEST_F(ExtEditTest, NoChangeEventWhileHiddenOrDisabled) {
  s8->setEnabled(false);
  s8->setValue(10);
  EXPECT_TRUE(log.events.empty());
  s8->setEnabled(true);
  form.hide();
  s8->setValue(20);
  EXPECT_TRUE(log.events.empty());
  EXPECT_EQ(s8->text(), QStringLiteral(" 20.00 м"));
  form.show();
  s8->setValue(30);
  ASSERT_EQ(log.events.size(), 1u);
  // The old value is 20, not 200: changes made while disabled or hidden raise no event but are
  // still kept.
  EXPECT_EQ(log.events[0].oldValue, 20);
  EXPECT_EQ(log.events[0].newValue, 30);
}

TEST_F(ExtEditTest, MovingABoundPastTheValueMovesTheValue) {
  e2->setValueMin(0);
  e2->setValueMax(100);
  e2->setValue(50);
  log.clear();
  e2->setValueMin(60);
  EXPECT_EQ(e2->value(), 60);
  // Lowering the minimum is also needed for the next step: with it still at 60, a maximum of 40
  // would cross it, the minimum would win and the value would stay 60.
  e2->setValueMin(10);  // below the value: nothing moves
  e2->setValueMax(40);
  EXPECT_EQ(e2->value(), 40);
  ASSERT_EQ(log.events.size(), 2u);
  EXPECT_EQ(log.events[0].oldValue, 50);
  EXPECT_EQ(log.events[0].newValue, 60);
  EXPECT_EQ(log.events[1].oldValue, 60);
  EXPECT_EQ(log.events[1].newValue, 40);
}

TEST_F(ExtEditTest, EnterCommitsWithoutPressingTheDefaultButton) {
  int clicks = 0;
  QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
  TypeAndEnter(s8, QStringLiteral("12.5"));
  EXPECT_EQ(s8->value(), 12.5L);
  EXPECT_EQ(clicks, 0);
  EXPECT_TRUE(form.isVisible());
  EXPECT_TRUE(s8->hasFocus());
}

TEST_F(ExtEditTest, LeavingTheFieldCommitsButLeavingTheWindowDoesNot) {
  TypeInto(s8, QStringLiteral("8"));
  QTest::keyClick(s8, Qt::Key_Tab);
  EXPECT_FALSE(s8->hasFocus());
  EXPECT_EQ(s8->value(), 8);

  TypeInto(e2, QStringLiteral("0.5"));
  QTest::mouseClick(e1, Qt::LeftButton);
  EXPECT_TRUE(e1->hasFocus());
  EXPECT_EQ(e2->value(), 0.5L);

  TypeInto(e1, QStringLiteral("9"));
  // Sent by hand, this focus event imitates a switch to another window. The raw "9" and the
  // modified flag show that nothing was committed; a commit would have reformatted the text.
  QFocusEvent away(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
  QApplication::sendEvent(e1, &away);
  EXPECT_EQ(e1->text(), QStringLiteral("9"));
  EXPECT_TRUE(e1->isModified());
}

TEST_F(ExtEditTest, TabbingThroughAnUneditedFieldKeepsALoadedValueOutsideItsRange) {
  // values loaded from the instrument as onInit loads them: unclamped, with more digits than shown
  struct Case {
    TSpinExtEdit* edit;
    Extended loaded;
    QString shown;
  };
  // Committing the shown text would damage both values: 250 would be clamped to the maximum of
  // 200, and 1.234 would shrink to the displayed 1.23.
  for (const Case& c : {Case{s8, 250.0L, QStringLiteral(" 250.00 м")},
                        Case{s6, 1.234L, QStringLiteral("   1.23 V")}}) {
    c.edit->setOnInit([&](QObject*, int32_t, int32_t, Extended& v) { v = c.loaded; });
    c.edit->InitValue();
    log.clear();
    c.edit->setFocus();
    QTest::keyClick(c.edit, Qt::Key_Tab);
    EXPECT_FALSE(c.edit->hasFocus());
    EXPECT_EQ(c.edit->value(), c.loaded);
    EXPECT_EQ(c.edit->text(), c.shown);
    EXPECT_TRUE(log.events.empty());
    // The handler refers to the loop's case, so it is removed before that case goes away.
    c.edit->setOnInit({});
  }
  // once typed in, leaving commits (and clamps) as before
  TypeInto(s8, QStringLiteral("300"));
  QTest::keyClick(s8, Qt::Key_Tab);
  EXPECT_EQ(s8->value(), 200);
}

TEST_F(ExtEditTest, ArrowButtonsStepAfterCommittingTheTypedNumber) {
  TypeInto(s6, QStringLiteral("7"));
  QTest::mouseClick(s6->upButton(), Qt::LeftButton);
  // The expected sum is formed in extended precision, as a decimal literal 7.01 need not equal it
  // bit for bit.
  EXPECT_EQ(s6->value(), 7 + 0.01L);
  EXPECT_EQ(s6->text(), QStringLiteral("   7.01 V"));
  ASSERT_EQ(log.events.size(), 2u);  // the commit, then the step
  EXPECT_EQ(log.events[0].newValue, 7);
  EXPECT_EQ(log.events[1].oldValue, 7);
  EXPECT_TRUE(s6->hasFocus());  // the buttons never take the focus

  QTest::mouseClick(s6->downButton(), Qt::LeftButton);
  QTest::mouseClick(s6->downButton(), Qt::LeftButton);
  EXPECT_EQ(s6->text(), QStringLiteral("   6.99 V"));

  // One step of 0.01 reaches the maximum of 100 exactly, so the second click has nowhere to go.
  s6->setValue(99.99L);
  log.clear();
  QTest::mouseClick(s6->upButton(), Qt::LeftButton);
  QTest::mouseClick(s6->upButton(), Qt::LeftButton);
  EXPECT_EQ(s6->value(), 100);
  EXPECT_EQ(log.events.size(), 1u);  // the second click is clamped to the same text
}

TEST_F(ExtEditTest, ArrowKeysAndEscapeDoNotChangeTheValue) {
  s6->setFocus();
  for (Qt::Key k : {Qt::Key_Up, Qt::Key_Down, Qt::Key_PageUp, Qt::Key_Escape}) QTest::keyClick(s6, k);
  EXPECT_EQ(s6->value(), 99);
  EXPECT_TRUE(log.events.empty());
}

TEST_F(ExtEditTest, InitLoadsTheOwnersValueWithoutClampingOrEvent) {
  s8->setValue(3);
  s8->setQueryCod(7);
  s8->setValueAdr(0x7d75);
  s8->setEnabled(false);
  log.clear();
  Extended seen = -1;
  int32_t cod = 0, adr = 0;
  // The handler receives the current value by reference along with the control's query code and
  // address, and what it leaves there becomes the new value. Unlike LoadValue, which shows an
  // excessive 250 clamped as 200.00, this path shows it as it is.
  s8->setOnInit([&](QObject*, int32_t c, int32_t a, Extended& v) {
    seen = v;
    cod = c;
    adr = a;
    v = 250;
  });
  s8->InitValue();
  EXPECT_EQ(seen, 3);
  EXPECT_EQ(cod, 7);
  EXPECT_EQ(adr, 0x7d75);
  EXPECT_TRUE(s8->isEnabled());
  EXPECT_EQ(s8->value(), 250);
  EXPECT_EQ(s8->text(), QStringLiteral(" 250.00 м"));
  EXPECT_TRUE(log.events.empty());

  s8->setOnInit({});
  s8->setEnabled(false);
  s8->InitValue();  // no handler: only enabled
  EXPECT_TRUE(s8->isEnabled());
  EXPECT_EQ(s8->value(), 250);
}

// A value read from the instrument beyond the range is shown clamped and stored back as read until
// the engineer edits it (a typed number, also one that clamps to the shown value, or a spin step) or
// the program sets another value; then the control's clamped value is stored.
TEST_F(ExtEditTest, AValueLoadedBeyondTheRangeIsStoredAsReadUntilItIsEdited) {
  struct Case {
    const char* action;
    std::function<void()> act;
    float stored;
  };
  // A spin step starts from the clamped 200, not from the 250 that was read: down gives 199.99,
  // and up is stopped at 200 yet still counts as an edit, so the read value is dropped.
  const Case cases[] = {
      {"nothing", [] {}, 250},
      {"Enter without typing", [&] { s8->setFocus(); QTest::keyClick(s8, Qt::Key_Return); }, 250},
      {"tabbing through", [&] { s8->setFocus(); QTest::keyClick(s8, Qt::Key_Tab); }, 250},
      {"typed 150", [&] { TypeAndEnter(s8, QStringLiteral("150")); }, 150},
      {"typed 300, clamped to the shown 200", [&] { TypeAndEnter(s8, QStringLiteral("300")); }, 200},
      {"the up button, stopped by the range", [&] { QTest::mouseClick(s8->upButton(), Qt::LeftButton); }, 200},
      {"the down button", [&] { QTest::mouseClick(s8->downButton(), Qt::LeftButton); }, 199.99f},
      {"set by the program", [&] { s8->setValue(10); }, 10},
  };
  for (const Case& c : cases) {
    s8->setValue(0);
    s8->LoadValue(250);
    EXPECT_EQ(s8->text(), QStringLiteral(" 200.00 м")) << c.action;
    EXPECT_TRUE(s8->HoldsReadValue()) << c.action;
    c.act();
    // The field starts with the value as read, so it ends at 250 only if the control still holds
    // that value; after an edit the control overwrites it.
    float field = 250;  // the image, as read
    s8->StoreInto(field);
    EXPECT_EQ(field, c.stored) << c.action;
    EXPECT_EQ(s8->HoldsReadValue(), c.stored == 250) << c.action;
  }

  // a NaN read keeps its bytes; an event raised by the load already sees the value as read
  const float nan = std::bit_cast<float>(0x7FA00001u);
  float field = nan;
  s6->setOnChangeValue([&](QObject*, Extended, Extended) { s6->StoreInto(field); });
  s6->LoadValue(nan);
  s6->setFocus();
  QTest::keyClick(s6, Qt::Key_Return);
  s6->StoreInto(field);
  // The bits are compared because a NaN never equals itself, and because its exact pattern has to
  // survive.
  EXPECT_EQ(std::bit_cast<uint32_t>(field), 0x7FA00001u);
  // Passing drops the held NaN, so the next store writes the control's own value: 0 raised to the
  // minimum of 1e-7.
  s6->PassValue();
  s6->StoreInto(field);
  EXPECT_EQ(field, 1e-7f);
}

// The shown number drops from 99.00 to 0.00, a change that would raise an event in an enabled,
// visible control.
TEST_F(ExtEditTest, PassDisablesAndSetsZeroWithoutEvent) {
  s6->PassValue();
  EXPECT_FALSE(s6->isEnabled());
  EXPECT_EQ(s6->value(), 1e-7L);  // 0, clamped to the minimum
  EXPECT_EQ(s6->text(), QStringLiteral("   0.00 V"));
  EXPECT_TRUE(log.events.empty());
}

}  // namespace
}  // namespace erm::test
