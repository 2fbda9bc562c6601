// "Юстировка вылета и веса груза": opened from the menu for the editor's row, re-targeted by another
// row, closed by typing into the grid; the field writes on the wire, the permission bit in the live
// block write, and the force calibration in both modes for both force layouts with its refusals.
#include <QCheckBox>
#include <QGroupBox>
#include <QLineSeries>
#include <QPushButton>
#include <QScatterSeries>
#include <QTabBar>
#include <QTableWidget>

#include "../controls/ControlsTestSupport.h"
#include "CalibFormTest.h"
#include "calib/AdjustmentTable.h"
#include "calib/forms/JustVyletVes.h"
#include "charts/forms/LoadChartEditor.h"

using namespace erm;
using namespace erm::test;

namespace {

// Mode table record k of the instrument: its AdjustIndex byte.
uint32_t AdjustIndexAddr(int k) { return mem::ModeTable.addr + 2 + uint32_t(TModeRecord::Size) * uint32_t(k) + 1; }

QByteArray RecordBytes(const TAdjustmentRecord& r) {
  QByteArray b(TAdjustmentRecord::Size, 0);
  r.ToBytes(erm::Bytes(reinterpret_cast<uint8_t*>(b.data()), size_t(b.size())));
  return b;
}

QByteArray F32(float v) {
  QByteArray b(4, 0);
  PutF32(erm::Bytes(reinterpret_cast<uint8_t*>(b.data()), 4), 0, v);
  return b;
}

// The record the dialog works on in these tests (row 3 names it): sensor voltages 1..4 V, unloaded
// force readings 0.8, 0.9, 1.0, 1.1 V, a little deflection everywhere.
TAdjustmentRecord DialogRecord() {
  TAdjustmentRecord r;
  for (size_t n = 0; n < 4; ++n) {
    TAdjustmentPoint& p = r.Points[n];
    p.SensorVolts = 1.0f + float(n);
    p.Outreach = 12.0f - 3.0f * float(n);
    p.ForceZero = 0.8f + 0.1f * float(n);
    p.ForceSensitivity = 0.1f;
    p.Deflection = 0.01f;
  }
  return r;
}

// The adjustment the instrument applies (live index 2): 1.0 V unloaded at every boom angle.
TAdjustmentRecord LiveRecord(float zero = 1.0f) {
  TAdjustmentRecord r;
  for (size_t n = 0; n < 4; ++n) {
    r.Points[n].SensorVolts = 1.0f + float(n);
    r.Points[n].Outreach = 12.0f - 3.0f * float(n);
    r.Points[n].ForceZero = zero;
  }
  return r;
}

constexpr int kDialogIndex = 5;  // "Юстировка №6"
constexpr int kRow = 3;          // editor row of mode record 1

class JustVylet : public CalibFormTest {
 protected:
  // The telescopic crane with mode record 1 naming adjustment 5, the live record 0 applying
  // adjustment 2, mode 1 selected; connected, row 3 current, the dialog opened from the menu.
  bool Open(uint32_t signature = kDataVersionCurrent, uint16_t flags = CraneFlags::ForceInStay) {
    if (!StartProfile()) return false;
    vi->Poke(mem::DataVersion.addr, Le32(signature));
    vi->Poke(mem::CraneFlags.addr, Le16(flags));
    vi->Poke(AdjustIndexAddr(1), {uint8_t(kDialogIndex)});
    vi->Poke(mem::AdjustmentTable.addr + 80 * kDialogIndex, RecordBytes(DialogRecord()));
    vi->Poke(mem::AdjustmentTable.addr + 80 * 2, RecordBytes(LiveRecord()));
    vi->Poke(FieldAddress(mem::CraneConfig, FieldOf(&TCraneConfig::ForceSensorOffset)), F32(0.5f));
    PokeLive(0, 0xFF, 2, flags);
    vi->Poke(mem::LiveBlock.addr + live::ModeBits, {1});
    SetCompact(live::OutreachInput, 2.0f);
    SetCompact(live::LoadInput, 1.5f);
    SetCompact(live::BoomLength, 15.75f);
    if (!ConnectAccepted() || !WaitTicks(2)) return false;
    form->ChartEditor().SelectCell(kRow, 2);
    vi->ClearWireLog();
    if (!ChooseMenu(form->N6, form->N8)) return false;
    dialog = form->FindForm<TJustVylet_Form>();
    if (!dialog || !WaitUntil([&] { return dialog->isVisible(); })) {
      ADD_FAILURE() << "the outreach dialog did not open";
      return false;
    }
    return WaitTicks(2);
  }
  void PokeLive(uint8_t m, uint8_t prev, uint8_t adjust, uint16_t flags) {
    vi->Poke(mem::LiveBlock.addr + live::ModeRecordIndex, {m, prev, adjust});
    vi->Poke(mem::LiveBlock.addr + live::Flags, Le16(flags));
  }
  void SetCompact(size_t offset, float v) { vi->Poke(mem::LiveBlock.addr + uint32_t(offset), Le16(FloatToCompact(v))); }

  template <class T>
  T* W(const char* name) { return Find<T>(dialog, name); }
  void ClickTab(QTabBar* bar, int i) { QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(i).center()); }
  void Click(const char* name) { QTest::mouseClick(W<QPushButton>(name), Qt::LeftButton); }

  // The program's writes since the wire log was cleared, as (address, data) in hex.
  QStringList Writes() const {
    QStringList out;
    for (const Frame& f : ProgramTransfers())
      if (f.write) out << QString::number(f.addr, 16) + ":" + QString::fromLatin1(f.data.toHex(' '));
    return out;
  }
  static QString FieldWrite(int n, const TFieldDesc& field, float v) {
    return QString::number(AdjustmentFieldAddress(kDialogIndex, n, field), 16) + ":" +
           QString::fromLatin1(F32(v).toHex(' '));
  }

  TJustVylet_Form* dialog = nullptr;
};

}  // namespace

TEST_F(JustVylet, OpensFromTheMenuForTheCurrentRowAndFollowsTheRows) {
  ASSERT_TRUE(Open());
  // the table is read with the main progress bar before the dialog shows
  ASSERT_FALSE(ProgramTransfers().isEmpty());
  EXPECT_EQ(ProgramTransfers()[0], R(mem::AdjustmentTable.addr, mem::AdjustmentTable.len));
  EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Юстировка вылета и веса груза"));
  EXPECT_EQ(dialog->pos(), form->pos() + QPoint(1, 1));
  EXPECT_EQ(W<QLabel>("StaticText3")->text(), QStringLiteral("Режим №1"));
  EXPECT_EQ(W<QLabel>("StaticText4")->text(), QStringLiteral("Юстировка №6"));
  EXPECT_EQ(W<QLabel>("StaticText5")->text(), QStringLiteral("Для длины стрелы 15.8 м !"));
  EXPECT_TRUE(WaitUntil([&] { return W<QLabel>("StaticText6")->text() == QStringLiteral("Текущая длина стрелы 15.8 м"); }));
  EXPECT_TRUE(W<QLabel>("StaticText3")->styleSheet().contains("#0000ff"));
  EXPECT_TRUE(prompts.shown.isEmpty());
  EXPECT_EQ(W<TSpinExtEdit>("Vyl_Zero")->text(), QStringLiteral(" 12.00 м"));
  EXPECT_EQ(W<TSpinExtEdit>("Vyl_Sen")->text(), QStringLiteral(" 1.00 V"));
  EXPECT_EQ(W<TSpinExtEdit>("GruzMetric")->text(), QStringLiteral(" 1.00 Т"));
  EXPECT_EQ(W<TSpinExtEdit>("Vyl_Zero")->toolTip(), kEnterHint);
  EXPECT_TRUE(dialog->Timer1->isActive());
  EXPECT_EQ(dialog->Timer1->interval(), 240);
  EXPECT_GT(dialog->Series1->count(), 100);
  EXPECT_GT(dialog->Series3->count(), 100);  // the applied adjustment 2
  EXPECT_TRUE(dialog->Shape7->isVisible());
  EXPECT_EQ(dialog->Series5->points(), (QList<QPointF>{{1.0, 12.0}}));

  // another row: mode 2, adjustment 1 ("Юстировка №2"), not the selected mode
  QTableWidget* grid = form->StringGrid1;
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(5, 3)).center());
  EXPECT_EQ(W<QLabel>("StaticText3")->text(), QStringLiteral("Режим №2"));
  EXPECT_EQ(W<QLabel>("StaticText4")->text(), QStringLiteral("Юстировка №1"));
  EXPECT_TRUE(W<QLabel>("StaticText3")->styleSheet().contains("#ff0000"));
  EXPECT_EQ(prompts.Texts(), QStringList{kModeMismatch});
  // another cell of the same row is the same target: said once
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(5, 6)).center());
  EXPECT_EQ(prompts.Texts(), QStringList{kModeMismatch});

  // typing into the grid closes the dialog, which takes the permission back
  vi->ClearWireLog();
  Keys(grid->indexWidget(grid->currentIndex()) ? grid->indexWidget(grid->currentIndex()) : grid, "5");
  EXPECT_FALSE(dialog->isVisible());
  ASSERT_EQ(WritesTo(mem::LiveBlock.addr).size(), 1);
  EXPECT_FALSE(uint8_t(WritesTo(mem::LiveBlock.addr)[0].data[live::ModeBits]) & live::ModeWorkAlwaysPermitted);
}

// The red frame marks the chosen point tab where the tab is, after the tab bar has laid its tabs out.
TEST_F(JustVylet, TheRedFrameSitsOnTheChosenPointTab) {
  ASSERT_TRUE(Open());
  auto framed = [&] {
    QApplication::processEvents();
    const QRect tab = dialog->TabControl1->tabRect(dialog->TabControl1->currentIndex());
    return dialog->Shape1->geometry() == tab.translated(dialog->TabControl1->pos()).adjusted(-1, -1, 1, 1);
  };
  EXPECT_TRUE(framed()) << "as opened";
  ClickTab(dialog->TabControl1, 2);
  EXPECT_TRUE(framed()) << "another tab";
  dialog->resize(dialog->width() + 60, dialog->height());
  EXPECT_TRUE(framed()) << "a wider window";
}

TEST_F(JustVylet, WritesEachChangedFieldAsOneFourByteFrameAtItsPoint) {
  ASSERT_TRUE(Open());
  ClickTab(dialog->TabControl1, 2);  // "Угол 30°"
  EXPECT_EQ(W<TSpinExtEdit>("Press_Sen_Zero")->text(), QStringLiteral(" 1.00 V"));
  vi->ClearWireLog();
  TypeAndEnter(W<TSpinExtEdit>("GruzSensibility"), "0.2");
  // ForceSensitivity 0.2 of record 5, point 3
  EXPECT_EQ(ProgramFrames(), QList<QByteArray>{QByteArray::fromHex("C4C87100CDCC4C3EFB")});
  EXPECT_EQ(vi->Peek(0x71c8, 4), QByteArray::fromHex("CDCC4C3E"));

  ClickTab(dialog->TabControl1, 1);
  vi->ClearWireLog();
  TypeAndEnter(W<TSpinExtEdit>("Vyl_Zero"), "9.5");
  EXPECT_EQ(Writes(), QStringList{FieldWrite(2, kOutreachField, 9.5f)});
  EXPECT_EQ(vi->Peek(0x7004 + 80 * kDialogIndex + 20 + 4, 4), F32(9.5f));
}

TEST_F(JustVylet, WithoutTheSensorsInTheStayTheForceFieldsArePointOnesOnEveryTab) {
  ASSERT_TRUE(Open(kDataVersionCurrent, 0));
  for (int tab = 0; tab < 4; ++tab) {
    ClickTab(dialog->TabControl1, tab);
    EXPECT_EQ(W<TSpinExtEdit>("Press_Sen_Zero")->text(), QStringLiteral(" 0.80 V")) << tab;
  }
  vi->ClearWireLog();
  TypeAndEnter(W<TSpinExtEdit>("Press_Sen_Zero"), "0.75");
  TypeAndEnter(W<TSpinExtEdit>("Vyletsensibility"), "0.02");
  EXPECT_EQ(Writes(), (QStringList{FieldWrite(1, kForceZeroField, 0.75f), FieldWrite(4, kDeflectionField, 0.02f)}));
}

TEST_F(JustVylet, AWriteGoesWhereTheValueWasTypedEvenWhenTheRedrawRetargets) {
  ASSERT_TRUE(Open());
  vi->ClearWireLog();
  // a click on another row that the redraw's event processing lets in before the write is sent
  QTimer::singleShot(0, form.get(), [&] { form->ChartEditor().SelectCell(5, 3); });
  TypeAndEnter(W<TSpinExtEdit>("Vyl_Zero"), "11");
  ASSERT_EQ(W<QLabel>("StaticText4")->text(), QStringLiteral("Юстировка №1"));
  EXPECT_EQ(Writes(), QStringList{FieldWrite(1, kOutreachField, 11.0f)});
}

TEST_F(JustVylet, ThePermissionBoxWritesTheLiveBlockWithBitFourAndClosingClearsIt) {
  ASSERT_TRUE(Open());
  const QByteArray polled = vi->Peek(mem::LiveBlock.addr, mem::LiveBlock.len);
  QByteArray permitted = polled;
  permitted[live::ModeBits] = char(uint8_t(polled[live::ModeBits]) | live::ModeWorkAlwaysPermitted);
  auto* box = W<QCheckBox>("CheckBox1");

  prompts.answers = {false, true};
  vi->ClearWireLog();
  QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
  EXPECT_FALSE(box->isChecked());
  ASSERT_EQ(WritesTo(mem::LiveBlock.addr).size(), 1);
  EXPECT_EQ(WritesTo(mem::LiveBlock.addr)[0].data.toHex(' '), polled.toHex(' '));
  ASSERT_EQ(prompts.shown.size(), 1);
  EXPECT_EQ(prompts.shown[0].caption, kPermissionCaption);
  EXPECT_EQ(prompts.shown[0].text,
            QStringLiteral("ВНИМАНИЕ! В режиме \"юстировка\" разрешен подъем ЛЮБОГО груза. Продолжить?"));
  EXPECT_EQ(prompts.shown[0].icon, PromptIcon::Warning);

  vi->ClearWireLog();
  QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
  EXPECT_TRUE(box->isChecked());
  ASSERT_EQ(WritesTo(mem::LiveBlock.addr).size(), 1);
  EXPECT_EQ(WritesTo(mem::LiveBlock.addr)[0].data.toHex(' '), permitted.toHex(' '));
  EXPECT_EQ(vi->Peek(mem::LiveBlock.addr, mem::LiveBlock.len), permitted);

  ASSERT_TRUE(WaitTicks(1));
  vi->ClearWireLog();
  Click("SpeedButton1");
  EXPECT_FALSE(dialog->isVisible());
  ASSERT_EQ(WritesTo(mem::LiveBlock.addr).size(), 1);
  EXPECT_EQ(WritesTo(mem::LiveBlock.addr)[0].data.toHex(' '), polled.toHex(' '));
}

TEST_F(JustVylet, APermissionLeftByALostLinkIsTakenBackAfterTheNextConnection) {
  ASSERT_TRUE(Open());
  prompts.answers = {true};
  auto* box = W<QCheckBox>("CheckBox1");
  QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
  ASSERT_TRUE(vi->Peek(mem::LiveBlock.addr + live::ModeBits, 1)[0] & live::ModeWorkAlwaysPermitted);

  vi::FaultRule dead;
  dead.kind = vi::FaultKind::NoReply;
  vi->AddFault(dead);
  ASSERT_TRUE(WaitForStatus(kStatusLinkLost));
  EXPECT_FALSE(dialog->isVisible());
  // the closing write was lost with the link: the instrument still lets the crane lift anything
  ASSERT_TRUE(vi->Peek(mem::LiveBlock.addr + live::ModeBits, 1)[0] & live::ModeWorkAlwaysPermitted);

  vi->ClearFaults();
  vi->ClearWireLog();
  ASSERT_TRUE(ConnectAccepted());
  ASSERT_TRUE(WaitForStatus(kPermissionCleared));
  EXPECT_FALSE(vi->Peek(mem::LiveBlock.addr + live::ModeBits, 1)[0] & live::ModeWorkAlwaysPermitted);
  ASSERT_EQ(WritesTo(mem::LiveBlock.addr).size(), 1);
  // a connection that finds the bit clear writes nothing
  ASSERT_TRUE(WaitTicks(3));
  EXPECT_EQ(WritesTo(mem::LiveBlock.addr).size(), 1);
}

TEST_F(JustVylet, ARowWithoutAdjustmentShowsTheNoAdjustmentState) {
  ASSERT_TRUE(Open());
  // an empty row of the grid names no adjustment record
  form->ChartEditor().SelectCell(20, 0);
  EXPECT_FALSE(W<QGroupBox>("GroupBox1")->isVisible());
  EXPECT_FALSE(W<QGroupBox>("GroupBox2")->isVisible());
  EXPECT_TRUE(W<QLabel>("StaticText3")->text().isEmpty());
  EXPECT_TRUE(W<QLabel>("StaticText4")->text().isEmpty());
  EXPECT_EQ(dialog->Series1->count(), 0);
  EXPECT_EQ(dialog->Series5->count(), 0);
  EXPECT_FALSE(dialog->Shape7->isVisible());
  // and the same when the dialog is opened for it
  Click("SpeedButton1");
  vi->ClearWireLog();
  ASSERT_TRUE(ChooseMenu(form->N6, form->N8));
  ASSERT_TRUE(dialog->isVisible());
  EXPECT_FALSE(W<QGroupBox>("GroupBox1")->isVisible());
  ClickTab(dialog->TabControl3, 1);
  ClickTab(dialog->TabControl1, 3);
  EXPECT_EQ(dialog->Series5->count(), 0);
  EXPECT_TRUE(Writes().isEmpty());
}

TEST_F(JustVylet, TheForceViewAndTheTestLoad) {
  ASSERT_TRUE(Open());
  ClickTab(dialog->TabControl3, 1);
  EXPECT_EQ(dialog->Series5->points(), (QList<QPointF>{{1.0, 0.0}, {1.0, 5.0}}));
  EXPECT_EQ(dialog->Series2->pen().width(), 4);
  EXPECT_EQ(dialog->Shape3->ShapeKind(), TAdjustShape::Kind::Rectangle);
  ASSERT_TRUE(WaitUntil([&] { return dialog->Series4->count() > 100; }));
  auto* sens = W<TSpinExtEdit>("GruzSensibility");
  for (auto [typed, step] : {std::pair{"9.9", 0.005L}, {"10", 0.0005L}, {"100", 0.00005L}, {"1", 0.005L}}) {
    TypeAndEnter(W<TSpinExtEdit>("GruzMetric"), typed);
    EXPECT_DOUBLE_EQ(double(sens->valueStep()), double(step)) << typed;
  }
  // the applied curves follow the adjustment indices, not a few centimetres of boom
  const AppliedCurvesKey before = dialog->LastApplied();
  SetCompact(live::BoomLength, 15.80f);
  ASSERT_TRUE(WaitTicks(2));
  EXPECT_EQ(dialog->LastApplied().boomLength, before.boomLength);
  PokeLive(0, 0xFF, 1, CraneFlags::ForceInStay);
  ASSERT_TRUE(WaitTicks(2));
  ASSERT_TRUE(WaitUntil([&] { return dialog->LastApplied().adjust == 1; }));
}

TEST_F(JustVylet, TheCaptureWritesTheTwoSensorReadingsAfterItsQuestion) {
  ASSERT_TRUE(Open());
  SetCompact(live::OutreachInput, 2.5f);
  SetCompact(live::LoadInput, 1.25f);
  ASSERT_TRUE(WaitTicks(2));
  prompts.answers = {true};
  vi->ClearWireLog();
  Click("SpeedButton2");
  ASSERT_EQ(prompts.shown.size(), 1);
  EXPECT_EQ(prompts.shown[0].caption, QStringLiteral("Юстировка вылета"));
  EXPECT_EQ(prompts.shown[0].text, QStringLiteral("Вы уверены в правильном положении стрелы?"));
  EXPECT_EQ(Writes(), (QStringList{FieldWrite(1, kSensorVoltsField, 2.5f), FieldWrite(1, kForceZeroField, 1.25f)}));
}

// ---- force calibration ----------------------------------------------------------------------------------

struct LayoutCase {
  uint32_t signature;
  float k;          // the relative rise per tonne
  float offset;     // taken off the unloaded readings
};

class JustVyletCalibration : public JustVylet, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(JustVyletCalibration, PointModeCalibratesTheSelectedPointCurveModeAllFour) {
  const LayoutCase p = GetParam();
  struct {
    std::array<float, 4> sensitivity;
  } c;
  // the four points with their unloaded readings 0.8 .. 1.1 V, in single precision as stored
  for (size_t n = 0; n < 4; ++n)
    c.sensitivity[n] = float(double(float(double(DialogRecord().Points[n].ForceZero) - p.offset)) * p.k);
  ASSERT_TRUE(Open(p.signature));
  TypeAndEnter(W<TSpinExtEdit>("GruzMetric"), "2");
  ClickTab(dialog->TabControl1, 2);

  prompts.answers = {true};
  vi->ClearWireLog();
  Click("BitBtn2");
  ASSERT_TRUE(WaitUntil([&] { return dialog->BitBtn2->isEnabled(); }));
  ASSERT_EQ(prompts.shown.size(), 1);
  EXPECT_EQ(prompts.shown[0].caption, QStringLiteral("Юстировка веса"));
  EXPECT_EQ(prompts.shown[0].text, QStringLiteral("Вы уверены в правильном положении стрелы и нагружении крана?"));
  EXPECT_EQ(prompts.shown[0].icon, PromptIcon::Warning);
  EXPECT_EQ(Writes(), (QStringList{FieldWrite(3, kDeflectionField, 0.0f), FieldWrite(3, kForceSensitivityField, c.sensitivity[2])}));
  EXPECT_EQ(dialog->TabControl1->currentIndex(), 2);

  // declining the question writes nothing, and the next click calibrates the curve
  prompts.answers = {false, true};
  vi->ClearWireLog();
  Click("BitBtn2");
  EXPECT_TRUE(Writes().isEmpty());
  Click("BitBtn1");
  ASSERT_TRUE(WaitUntil([&] { return dialog->BitBtn1->isEnabled(); }));
  // point 3 holds its values already: its text does not change, nothing is written for it
  EXPECT_EQ(Writes(), (QStringList{FieldWrite(1, kDeflectionField, 0.0f), FieldWrite(1, kForceSensitivityField, c.sensitivity[0]),
                                   FieldWrite(2, kDeflectionField, 0.0f), FieldWrite(2, kForceSensitivityField, c.sensitivity[1]),
                                   FieldWrite(4, kDeflectionField, 0.0f), FieldWrite(4, kForceSensitivityField, c.sensitivity[3])}));
  EXPECT_EQ(dialog->TabControl1->currentIndex(), 0);
  EXPECT_EQ(W<TSpinExtEdit>("GruzSensibility")->value(), Extended(c.sensitivity[0]));
}

// M = 2 t, F = 1.5 V, z = 1.0 V: k = 0.25 as read; with the current layout and ForceSensorOffset 0.5 V,
// z = 0.5, F = 1.0, k = 0.5 and each point gets (ForceZero - 0.5) * 0.5.
INSTANTIATE_TEST_SUITE_P(Layouts, JustVyletCalibration,
                         ::testing::Values(LayoutCase{kDataVersionOld, 0.25f, 0.0f},
                                           LayoutCase{kDataVersionCurrent, 0.5f, 0.5f},
                                           LayoutCase{kDataVersionAlt, 0.5f, 0.5f}));

TEST_F(JustVylet, CalibrationRefusesWithoutWritingAnything) {
  ASSERT_TRUE(Open());
  // z = 0 and z < 0 after the offset of 0.5 V; z = 0.001 V gives 300 V/t for point 1
  for (float zero : {0.5f, 0.2f, 0.501f}) {
    vi->Poke(mem::AdjustmentTable.addr + 80 * 2, RecordBytes(LiveRecord(zero)));
    // the dialog reads the table when it opens
    Click("SpeedButton1");
    ASSERT_TRUE(ChooseMenu(form->N6, form->N8));
    ASSERT_TRUE(WaitTicks(1));
    prompts.shown.clear();
    prompts.answers = {true};
    vi->ClearWireLog();
    Click("BitBtn1");
    ASSERT_TRUE(WaitUntil([&] { return dialog->BitBtn1->isEnabled(); }));
    ASSERT_EQ(prompts.shown.size(), 2) << zero;
    EXPECT_EQ(prompts.shown[1].caption, kForceCalibrationCaption);
    EXPECT_EQ(prompts.shown[1].icon, PromptIcon::Error);
    if (zero <= 0.5f)
      EXPECT_EQ(prompts.shown[1].text, kForceCalibrationNoZero) << zero;
    else
      EXPECT_EQ(prompts.shown[1].text, kForceCalibrationOutOfRange.arg("299.704").arg(1));  // opened again: 1 t
    EXPECT_TRUE(Writes().isEmpty()) << zero;
  }
}

TEST(JustVyletShownValues, TheCalibrationSkipsAWriteExactlyWhereTheEditsTextStaysTheSame) {
  TSession session;
  ScriptedPrompts prompts;
  TJustVylet_Form dialog(session, prompts);
  const float nan = std::nanf("");
  // 1/64 is a half at five decimals, shown away from zero; a value that rounds to zero has no sign
  const std::pair<float, float> cases[] = {{1.0f / 64, 0.01562f}, {1.0f / 64, 0.01563f}, {0.250001f, 0.25f},
                                           {-4e-8f, 0.0f},        {-1e-7f, 4e-6f},       {0.0004f, 0.0f},
                                           {0.0005f, 0.0f},       {0.0015f, 0.001f},     {nan, nan},
                                           {nan, 0.0f}};
  for (auto [edit, decimals] : {std::pair{dialog.GruzSensibility, kSensitivityDecimals},
                                std::pair{dialog.Vyletsensibility, kDeflectionDecimals}})
    for (auto [a, b] : cases)
      EXPECT_EQ(ShowsAlike(a, b, decimals),
                FormatValue(edit->valueFormat(), a) == FormatValue(edit->valueFormat(), b))
          << edit->objectName().toStdString() << " " << a << " " << b;
}

TEST_F(JustVylet, AnotherRecordOrClosingEndsTheCalibrationWithTheValueInHandSent) {
  ASSERT_TRUE(Open());
  // a click on another row (adjustment 1) while the dialog redraws point 1's new deflection: the
  // sensitivity measured for adjustment 6 goes nowhere
  const QMetaObject::Connection click = QObject::connect(
      &dialog->ForceCalibration(), &TForceCalibration::FieldStored, dialog, [&] { form->ChartEditor().SelectCell(5, 3); });
  prompts.answers = {true};
  vi->ClearWireLog();
  Click("BitBtn1");
  ASSERT_TRUE(WaitUntil([&] { return dialog->BitBtn1->isEnabled(); }));
  EXPECT_EQ(W<QLabel>("StaticText4")->text(), QStringLiteral("Юстировка №1"));
  EXPECT_EQ(Writes(), QStringList{FieldWrite(1, kDeflectionField, 0.0f)});
  ASSERT_TRUE(WaitTicks(2));
  EXPECT_EQ(Writes(), QStringList{FieldWrite(1, kDeflectionField, 0.0f)});

  // closing during the settling wait: only the permission goes back, no calibration write
  QObject::disconnect(click);
  form->ChartEditor().SelectCell(kRow, 2);
  prompts.answers = {true};
  vi->ClearWireLog();
  Click("BitBtn2");
  EXPECT_FALSE(dialog->BitBtn2->isEnabled());
  Click("SpeedButton1");
  ASSERT_TRUE(WaitTicks(2));
  EXPECT_EQ(Writes().size(), WritesTo(mem::LiveBlock.addr).size());
  EXPECT_FALSE(dialog->ForceCalibration().Running());
  EXPECT_TRUE(dialog->BitBtn2->isEnabled());
}
