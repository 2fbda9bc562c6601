// The calibration dialogs' shared steps on real edits: the sensitivity check with its both-zero rule,
// the capture question and the edits' settings and colours.
#include <gtest/gtest.h>

#include <QTest>
#include <QWidget>
#include <cmath>
#include <limits>

#include "../controls/ControlsTestSupport.h"
#include "ScriptedPrompts.h"
#include "calib/forms/CalibrationForms.h"

// Runs the calibration dialogs' shared helpers against four real spin edits on a shown widget,
// without a dialog or an instrument. The fixture builds two points, each a reading and a value,
// and every test first brings the edits to a known state, then calls a helper. The outcome is read
// from the edits themselves, from the log of change events and from the scripted prompts, which
// stand in for the user. The preparing steps empty the log, so they must come before the call
// under test. PrintTo is in the global namespace like QString, where googletest finds it by
// argument-dependent lookup and prints readable text on a failure.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

using namespace erm;
using namespace erm::test;

namespace {

// The check takes its text from the caller, so the tests pass this constant in and expect the same
// one back in the prompt.
const QString kMessage = QStringLiteral("Чуствительность датчика азимута слишком мала!");

// A dialog's two points: reading edits 1e-7..100, value edits -0.00001..359 as in the azimuth dialog.
struct PointsForm : ::testing::Test {
  void SetUp() override {
    edits.reading1 = MakeSpinEdit(&form, "SpinExtEdit6", QStringLiteral("  #####0.00"), 1e-7L, 100, 0.01L);
    edits.reading2 = MakeSpinEdit(&form, "SpinExtEdit1", QStringLiteral("  #####0.00"), 1e-7L, 100, 0.01L);
    edits.value1 = MakeSpinEdit(&form, "SpinExtEdit8", QStringLiteral("##0°"), -0.00001L, 359, 1);
    edits.value2 = MakeSpinEdit(&form, "SpinExtEdit2", QStringLiteral("##0°"), 0.000001L, 359, 1);
    int y = 0;
    for (TExtEdit* e : {edits.reading1, edits.reading2, edits.value1, edits.value2}) {
      e->move(0, y += 30);
      e->setOnChangeValue(log.handler());
    }
    form.resize(200, 160);
    ShowActive(&form);
  }
  // Point 2's minimum keeps a typed 0 above 0; a block loaded with both values 0 has them exactly.
  void LoadZeroValues() {
    // Loading is the only way here to an exact 0 in value2, since 0 lies below its minimum of
    // 0.000001.
    for (TExtEdit* e : {edits.value1, edits.value2}) {
      e->setOnInit([](QObject*, int32_t, int32_t, Extended& v) { v = 0; });
      e->InitValue();
    }
    log.clear();
  }
  // Clearing the log afterwards leaves only the changes made by the helper under test to be
  // counted.
  void Set(TExtEdit* e, Extended v) {
    e->setValue(v);
    log.clear();
  }
  QWidget form;
  TPointEdits edits;
  ChangeLog log;
  ScriptedPrompts prompts;
};

}  // namespace

TEST_F(PointsForm, BothValuesZeroSetTheReadingsThroughTheEditsAndPass) {
  Set(edits.reading1, 2.0L);
  Set(edits.reading2, 2.0L);  // would be refused as it stands
  LoadZeroValues();
  EXPECT_TRUE(CheckSensitivity(edits, kSensitivityThreshold, kMessage, prompts));
  EXPECT_EQ(edits.reading1->value(), 1e-7L);  // the edit's minimum
  EXPECT_EQ(edits.reading2->value(), 1.0L);
  // ASSERT, because the lines below index both events; their order also fixes that reading 1 is
  // set before reading 2.
  ASSERT_EQ(log.events.size(), 2u);  // both texts changed, so both change handlers ran
  EXPECT_EQ(log.events[0].sender, edits.reading1);
  EXPECT_EQ(log.events[1].sender, edits.reading2);
  EXPECT_TRUE(prompts.shown.isEmpty());
}

TEST_F(PointsForm, ACaptureKeepsItsReadingWhenBothValuesAreZero) {
  Set(edits.reading1, 2.0L);
  Set(edits.reading2, 1.6L);
  LoadZeroValues();
  // With Keep the readings are judged as they stand, and 2.0 with 1.6 is refused; otherwise the
  // both-zero rule would overwrite a reading just captured.
  EXPECT_FALSE(CheckSensitivity(edits, kSensitivityThreshold, kMessage, prompts, ZeroValues::Keep));
  EXPECT_EQ(edits.reading1->value(), 2.0L);
  EXPECT_EQ(edits.reading2->value(), 1.6L);
  EXPECT_TRUE(log.events.empty());
  ASSERT_EQ(prompts.shown.size(), 1);
  EXPECT_EQ(prompts.shown[0].kind, ScriptedPrompts::Kind::Message);
  EXPECT_EQ(prompts.shown[0].caption, AppCaption());
  EXPECT_EQ(prompts.shown[0].text, kMessage);
}

TEST_F(PointsForm, RefusedReadingsAndErasedMemoryShowTheMessage) {
  // Values other than 0 keep the both-zero rule out of these cases, so the readings alone decide.
  Set(edits.value1, 30);
  Set(edits.value2, 300);
  struct Case {
    Extended r1, r2;
    bool accepted;
  } cases[] = {{2.0L, 1.2L, false}, {1.0L, 0.5L, true}, {2.0L, 1.6L, false}};
  // The gap alone does not decide: 0.8 is refused in the first case and 0.5 accepted in the
  // second. Relative to the larger reading the gaps are 0.4, 0.5 and 0.2, and only 0.5 passes.
  for (const Case& c : cases) {
    prompts.shown.clear();
    Set(edits.reading1, c.r1);
    Set(edits.reading2, c.r2);
    EXPECT_EQ(CheckSensitivity(edits, kSensitivityThreshold, kMessage, prompts), c.accepted) << double(c.r1);
    EXPECT_EQ(prompts.Texts(), c.accepted ? QStringList{} : QStringList{kMessage});
  }
  // loaded values bypass the clamping: 1 and -1, and NaN from FF FF FF FF
  for (Extended r2 : {Extended(-1), Extended(std::numeric_limits<float>::quiet_NaN())}) {
    prompts.shown.clear();
    edits.reading1->setOnInit([](QObject*, int32_t, int32_t, Extended& v) { v = 1; });
    // r2 is captured by value because the handler stays installed on the edit after this pass of
    // the loop.
    edits.reading2->setOnInit([r2](QObject*, int32_t, int32_t, Extended& v) { v = r2; });
    edits.reading1->InitValue();
    edits.reading2->InitValue();
    EXPECT_FALSE(CheckSensitivity(edits, kSensitivityThreshold, kMessage, prompts)) << double(r2);
    EXPECT_EQ(prompts.Texts(), QStringList{kMessage});
  }
}

TEST_F(PointsForm, CaptureAsksUnderTheDialogsCaptionWithTheWarningIcon) {
  // The answers are used up in order, so the same question returns true the first time and false
  // the second.
  prompts.answers = {true, false};
  const QString caption = QStringLiteral("Юстировка азимута");
  const QString literal = QStringLiteral("Показания датчика азимута в точке 2 : ");
  EXPECT_TRUE(CaptureReading(prompts, caption, literal, 3.25f));
  EXPECT_FALSE(CaptureReading(prompts, caption, literal, 3.25f));
  ASSERT_EQ(prompts.shown.size(), 2);
  EXPECT_EQ(prompts.shown[0].kind, ScriptedPrompts::Kind::Question);
  EXPECT_EQ(prompts.shown[0].caption, caption);
  EXPECT_EQ(prompts.shown[0].icon, PromptIcon::Warning);
  // The literal ends in one space and the number fills seven characters with three decimals, "
  // 3.250", which gives three spaces after the colon.
  EXPECT_EQ(prompts.shown[0].text, QStringLiteral("Показания датчика азимута в точке 2 :   3.250. Записать?"));
}

TEST_F(PointsForm, EditsKeepTheirSettingsAndOpenYellowAndWindowColoured) {
  auto* r1 = Find<TSpinExtEdit>(&form, "SpinExtEdit6");
  // The L suffix matters for exact equality: where long double is wider than double, 1e-7 and
  // 1e-7L are different numbers.
  EXPECT_EQ(r1->valueMin(), 1e-7L);
  EXPECT_EQ(r1->valueMax(), 100.0L);
  EXPECT_EQ(r1->valueStep(), 0.01L);
  EXPECT_EQ(r1->toolTip(), QStringLiteral("После ввода числа нажать ENTER."));
  TypeAndEnter(r1, QStringLiteral("0"));
  EXPECT_EQ(r1->value(), 1e-7L);
  TypeAndEnter(edits.value1, QStringLiteral("-5"));
  EXPECT_EQ(edits.value1->value(), -0.00001L);

  // Both edits are marked first so that ColourPointEdits has something to undo: it must replace
  // the marks, not just colour fresh edits.
  MarkChanged(edits.reading1, kChangedReadingColor);
  MarkChanged(edits.value1, kChangedValueColor);
  EXPECT_EQ(edits.reading1->color(), QColor(0, 255, 0));
  EXPECT_EQ(edits.value1->color(), QColor(0, 128, 0));
  ColourPointEdits(edits);
  EXPECT_EQ(edits.reading1->color(), QColor(255, 255, 0));
  EXPECT_EQ(edits.reading2->color(), QColor(255, 255, 0));
  EXPECT_EQ(edits.value1->color(), WindowColor());
  EXPECT_EQ(edits.value2->color(), WindowColor());
}
