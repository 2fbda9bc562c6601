// "Юстировка длины стрелы" for telescoping modes: the menu entry with the editor's mode, the columns
// of a mode, the 4-byte reads and writes of LengthPointReadings, captures, the support check and the
// editor's row signal.
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <cstdlib>

#include "../controls/ControlsTestSupport.h"
#include "CalibFormTest.h"
#include "calib/forms/DlinaJust2.h"
#include "charts/forms/LoadChartEditor.h"

using namespace erm;
using namespace erm::test;

namespace {

TModeRecord Chart(uint8_t mode, uint8_t adjust, float length) {
  TModeRecord r;
  r.ModeNo = mode;
  r.AdjustIndex = adjust;
  r.BoomLength = length;
  return r;
}

class DlinaJust2 : public CalibFormTest {
 protected:
  // The telescopic crane's own instrument (its charts, selector 0 and length points), connected.
  bool ConnectTelescopic(uint8_t support = 1) {
    if (!StartProfile(QStringLiteral("telescopic"))) return false;
    vi->Poke(mem::TelescopingSupport.addr, {support});
    if (!ConnectAccepted()) return false;
    dialog = form->FindForm<TDlinaJust2_Form>();
    return dialog != nullptr;
  }
  // The menu entry with the editor on the first row of mode 2 (grid row 5).
  bool OpenOnMode2() {
    form->ChartEditor().SelectCell(5, 2);
    vi->ClearWireLog();
    return ChooseMenu(form->N6, form->N7) && WaitUntil([&] { return dialog->isVisible(); });
  }
  void SetTable(const QList<TModeRecord>& records) {
    TModeTable& t = form->Image().ModeTable;
    t.RecordCount = uint8_t(records.size());
    for (int i = 0; i < records.size(); ++i) t.Records[size_t(i)] = records[i];
  }
  QString Text(const char* name) { return Find<QLabel>(dialog, name)->text(); }
  TSpinExtEdit* Edit(int column) { return dialog->Readings[size_t(column)]; }
  QList<bool> ShownColumns() {
    QList<bool> out;
    for (TSpinExtEdit* e : dialog->Readings) out << e->isVisible();
    return out;
  }
  float PointAt(int k) { return GetF32(ConstBytes(reinterpret_cast<const uint8_t*>(vi->Peek(LengthPointAddress(k), 4).constData()), 4), 0); }
  TDlinaJust2_Form* dialog = nullptr;
};

}  // namespace

TEST_F(DlinaJust2, TheMenuOpensItOnTheEditorsModeAndReadsEachShownPoint) {
  ASSERT_TRUE(ConnectTelescopic());
  ASSERT_TRUE(OpenOnMode2());
  EXPECT_EQ(ProgramTransfers(), (QList<Frame>{R(mem::LengthPointReadings.addr, 1), R(mem::TelescopingSupport.addr, 1),
                                              R(0x7EC0, 4), R(0x7EC4, 4)}));
  EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Юстировка длины стрелы"));
  EXPECT_EQ(dialog->ShownMode(), 2);
  EXPECT_EQ(Text("StaticText5"), QStringLiteral("Режим № 2"));
  EXPECT_EQ(Text("StaticText7"), QStringLiteral("Точка 1"));
  EXPECT_EQ(Text("StaticText1"), QStringLiteral("Юст. № 1"));
  EXPECT_EQ(Text("StaticText2"), QStringLiteral("Юст. № 2"));
  EXPECT_EQ(Find<TExtText>(dialog, "ExtText4")->text(), QStringLiteral("  15.75 м "));
  EXPECT_EQ(ShownColumns(), (QList<bool>{true, true, false, false}));
  EXPECT_EQ(Find<TSpinExtEdit>(dialog, "SpinExtEdit6")->value(), 1.876f);  // the profile's points
  EXPECT_EQ(Find<TSpinExtEdit>(dialog, "SpinExtEdit1")->value(), 4.876f);
  EXPECT_EQ(Edit(0)->color(), QColor(255, 255, 0));
  EXPECT_TRUE(Find<QGroupBox>(dialog, "GroupBox1")->isVisible());

  ASSERT_TRUE(SetLive(live::BoomLengthInput, 2.25f));
  ASSERT_TRUE(SetLive(live::BoomLength, 14.75f));
  ASSERT_TRUE(WaitUntil([&] { return Find<TExtText>(dialog, "ExtText2")->value() == 14.75L; }));
  EXPECT_EQ(Find<TExtText>(dialog, "ExtText1")->text(), QStringLiteral("  2.25 V "));
}

// The mode's columns size the window after the opening has shown it: it is centred for that size,
// not for the empty window it was a moment before.
TEST_F(DlinaJust2, TheOpeningCentresItWithTheModesColumns) {
  ASSERT_TRUE(ConnectTelescopic());
  ASSERT_TRUE(OpenOnMode2());
  const QRect work = dialog->screen()->availableGeometry();
  const QRect frame = dialog->frameGeometry();
  EXPECT_GT(frame.width(), 300);
  EXPECT_LE(std::abs(frame.center().x() - work.center().x()), 1);
  EXPECT_LE(std::abs(frame.center().y() - work.center().y()), 1);
}

TEST_F(DlinaJust2, ATypedOrCapturedReadingIsWrittenAtOnceToItsEntry) {
  ASSERT_TRUE(ConnectTelescopic());
  ASSERT_TRUE(OpenOnMode2());
  QApplication::setActiveWindow(dialog);
  vi->ClearWireLog();
  TypeAndEnter(Find<TSpinExtEdit>(dialog, "SpinExtEdit1"), QStringLiteral("2.6"));
  ASSERT_EQ(ProgramTransfers(), QList<Frame>{W(0x7EC4, 4)});
  EXPECT_EQ(ProgramTransfers()[0].data.toHex(' '), QByteArray("66 66 26 40"));  // 2.6f
  TypeAndEnter(Find<TSpinExtEdit>(dialog, "SpinExtEdit1"), QStringLiteral("2.600"));
  EXPECT_EQ(ProgramTransfers().size(), 1);  // the same text again writes nothing

  ASSERT_TRUE(SetLive(live::BoomLengthInput, 1.125f));
  vi->ClearWireLog();
  prompts.answers = {false, true};
  QTest::mouseClick(Find<QPushButton>(dialog, "SpeedButton1"), Qt::LeftButton);
  EXPECT_TRUE(ProgramTransfers().isEmpty());
  QTest::mouseClick(Find<QPushButton>(dialog, "SpeedButton1"), Qt::LeftButton);
  EXPECT_EQ(prompts.Texts(), QStringList(2, QStringLiteral("Показания датчика длины в точке 1 :   1.125. Записать?")));
  EXPECT_EQ(prompts.shown[0].caption, QStringLiteral("Юстировка длины стрелы"));
  EXPECT_EQ(ProgramTransfers(), QList<Frame>{W(0x7EC0, 4)});
  EXPECT_EQ(PointAt(0), 1.125f);
}

TEST_F(DlinaJust2, TheModesChartsDecideTheColumns) {
  ASSERT_TRUE(ConnectTelescopic());
  ASSERT_TRUE(OpenOnMode2());
  struct Case {
    const char* what;
    QList<TModeRecord> table;
    uint8_t mode;
    QList<bool> shown;        // the point group's columns; empty: the group is hidden
    QString caption;
    QStringList numbers;
    QList<Frame> reads;
  } cases[] = {
      {"one chart", {Chart(3, 0, 9.75f), Chart(2, 1, 12)}, 3, {}, QString(), {}, {}},
      {"five charts: the first four in table order",
       {Chart(4, 5, 10), Chart(4, 6, 12), Chart(1, 0, 9), Chart(4, 7, 14), Chart(4, 8, 16), Chart(4, 9, 18)},
       4,
       {true, true, true, true},
       QStringLiteral("Режим № 4"),
       {QStringLiteral("Юст. № 6"), QStringLiteral("Юст. № 7"), QStringLiteral("Юст. № 8"), QStringLiteral("Юст. № 9")},
       {R(0x7ED4, 4), R(0x7ED8, 4), R(0x7EDC, 4), R(0x7EE0, 4)}},
      {"mode 8 keeps the caption", {Chart(4, 5, 10), Chart(8, 6, 12), Chart(8, 7, 14)}, 8, {}, QStringLiteral("Режим № 4"), {}, {}},
      {"indices 0 and 3", {Chart(5, 0, 10), Chart(5, 3, 14)}, 5, {true, true, false, false}, QStringLiteral("Режим № 5"),
       {QStringLiteral("Юст. № 1"), QStringLiteral("Юст. № 4")}, {R(0x7EC0, 4), R(0x7ECC, 4)}},
      {"mode 0", {Chart(5, 0, 10), Chart(5, 3, 14)}, 0, {}, QStringLiteral("Режим № 5"), {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetTable(c.table);
    vi->ClearWireLog();
    dialog->ShowMode(c.mode);
    EXPECT_EQ(Find<QGroupBox>(dialog, "GroupBox1")->isVisible(), !c.shown.isEmpty());
    if (!c.shown.isEmpty()) {
      EXPECT_EQ(ShownColumns(), c.shown);
    }
    EXPECT_EQ(Text("StaticText5"), c.caption);
    for (int i = 0; i < c.numbers.size(); ++i) EXPECT_EQ(dialog->PointNumbers[size_t(i)]->text(), c.numbers[i]);
    // only the shown columns read, each its own entry (columns beyond keep an older mode's index)
    EXPECT_EQ(ProgramTransfers(), c.reads);
  }
}

// An index of 0xFF used to address 0x82BC, far outside the 24 entries.
TEST_F(DlinaJust2, ARecordIndexBeyondTheEntriesIsNeitherReadNorWritten) {
  ASSERT_TRUE(ConnectTelescopic());
  ASSERT_TRUE(OpenOnMode2());
  QApplication::setActiveWindow(dialog);
  SetTable({Chart(6, 2, 10), Chart(6, 0xFF, 14), Chart(6, 24, 18)});
  vi->ClearWireLog();
  dialog->ShowMode(6);
  EXPECT_EQ(ProgramTransfers(), QList<Frame>{R(0x7EC8, 4)});
  EXPECT_EQ(ShownColumns(), (QList<bool>{true, true, true, false}));
  EXPECT_EQ(dialog->PointNumbers[1]->text(), QStringLiteral("Юст. № 256"));
  EXPECT_FALSE(Edit(1)->isEnabled());
  EXPECT_FALSE(dialog->Captures[2]->isEnabled());
  prompts.answers = {true};
  Edit(1)->setValue(3.0L);  // even set from code, a disabled column writes nothing
  dialog->SpeedButtonClick(2);
  EXPECT_EQ(ProgramTransfers(), QList<Frame>{R(0x7EC8, 4)});
}

TEST_F(DlinaJust2, WithoutSupportEveryOpeningSaysSoAndShowsNothing) {
  ASSERT_TRUE(ConnectTelescopic(0));
  for (int opening = 0; opening < 2; ++opening) {
    prompts.shown.clear();
    vi->ClearWireLog();
    ASSERT_TRUE(ChooseMenu(form->N6, form->N7));
    ASSERT_TRUE(WaitUntil([&] { return dialog->isVisible(); }));
    EXPECT_EQ(prompts.Texts(), QStringList{kTelescopingNotSupported});
    EXPECT_EQ(dialog->ShownMode(), kShownModeNotSupported);
    EXPECT_FALSE(Find<QGroupBox>(dialog, "GroupBox1")->isVisible());
    EXPECT_EQ(Text("StaticText5"), QString());
    EXPECT_EQ(ProgramTransfers(), (QList<Frame>{R(mem::LengthPointReadings.addr, 1), R(mem::TelescopingSupport.addr, 1)}));
    dialog->close();
  }
  EXPECT_EQ(prompts.Texts().first(), QStringLiteral("Эта версия прибора не поддерживает такой режим телескопирования. Обратитесь к производителю для обновления прошивки."));
}

TEST_F(DlinaJust2, TheEditorsRowRetargetsAnOpenDialogAndAWrittenTableAnyDialog) {
  ASSERT_TRUE(ConnectTelescopic());
  TSession& session = form->Session();
  const TModeRecord mode3 = form->Image().ModeTable.Records[5];
  ASSERT_EQ(mode3.ModeNo, 3);
  vi->ClearWireLog();
  session.SetCurrentRecord(mode3, 7);  // hidden: nothing happens
  EXPECT_TRUE(ProgramTransfers().isEmpty());
  emit session.ModeTableWritten(3);  // a written table is taken even while hidden
  EXPECT_EQ(dialog->ShownMode(), 3);
  EXPECT_EQ(ProgramTransfers(), (QList<Frame>{R(0x7EC0, 4), R(0x7EC4, 4)}));
  ASSERT_TRUE(OpenOnMode2());
  vi->ClearWireLog();
  session.SetCurrentRecord(mode3, 7);
  EXPECT_EQ(dialog->ShownMode(), 3);
  EXPECT_EQ(Text("StaticText5"), QStringLiteral("Режим № 3"));
  EXPECT_EQ(ProgramTransfers(), (QList<Frame>{R(0x7EC0, 4), R(0x7EC4, 4)}));

  // chosen again while open: brought to the front and told the editor's mode, without a new check
  vi->ClearWireLog();
  ASSERT_TRUE(ChooseMenu(form->N6, form->N7));
  EXPECT_EQ(dialog->ShownMode(), 2);
  EXPECT_EQ(ProgramTransfers(), (QList<Frame>{R(mem::LengthPointReadings.addr, 1), R(0x7EC0, 4), R(0x7EC4, 4)}));
}

// A length sensor that is not there (not wired, or the channel reported absent) comes as a negative
// input: the dialog shows it as absent and captures nothing, and shows the voltage again once the
// sensor reports.
TEST_F(DlinaJust2, AnAbsentLengthSensorIsShownAsAbsentAndNotCaptured) {
  ASSERT_TRUE(ConnectTelescopic());
  ASSERT_TRUE(OpenOnMode2());
  QPushButton* capture = Find<QPushButton>(dialog, "SpeedButton1");
  ASSERT_TRUE(SetLive(live::BoomLengthInput, -1.0f));
  ASSERT_TRUE(WaitUntil([&] { return !capture->isEnabled(); }));
  EXPECT_EQ(Find<TExtText>(dialog, "ExtText1")->text(), QStringLiteral(" ----- "));
  vi->ClearWireLog();
  prompts.answers = {true};
  QTest::mouseClick(capture, Qt::LeftButton);
  EXPECT_TRUE(prompts.shown.isEmpty());
  EXPECT_TRUE(ProgramTransfers().isEmpty());
  EXPECT_EQ(Edit(0)->value(), 1.876f);

  ASSERT_TRUE(SetLive(live::BoomLengthInput, 2.5f));
  ASSERT_TRUE(WaitUntil([&] { return capture->isEnabled(); }));
  EXPECT_EQ(Find<TExtText>(dialog, "ExtText1")->text(), QStringLiteral("  2.50 V "));
  EXPECT_TRUE(Find<QPushButton>(dialog, "SpeedButton2")->isEnabled());
}
