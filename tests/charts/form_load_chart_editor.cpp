// The load chart editor in the connected main window: typing with its key rules, tidying cells,
// sorting and checking, the table write with its exact frames, the buttons and the row commands.
#include <QAction>
#include <QLabel>
#include <QLineSeries>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>

#include <QClipboard>

#include "ChartFormFixture.h"
#include "charts/ModeTable.h"

namespace erm::test {
namespace {

// A row reads mode, adjust number, boom length, then outreach and load for each of four points,
// then optional notes. kRowMode2 is thus mode 2 on a 20 m boom with points (4, 10), (6, 8), (10,
// 4) and (14, 2). In the three rows the outreach rises from point to point, which the table check
// demands.
const QStringList kRowMode2 = {"2", "1", "20", "4", "10", "6", "8", "10", "4", "14", "2", "Б"};
const QStringList kRowMode1 = {"1", "2", "30", "5", "12", "7", "9", "11", "5", "16", "2.5"};
const QStringList kRowMode11 = {"11", "1", "10", "3", "6", "5", "5", "8", "3", "12", "1"};

// Builds the record a typed row should become, straight from the cell texts and without the
// editor's own parser, so that the comparison with the written bytes is independent of it.
TModeRecord RecordOf(const QStringList& cells) {
  TModeRecord r;
  r.ModeNo = uint8_t(cells[0].toInt());
  // The grid counts adjust numbers from 1 and the record from 0: cell "2" is stored as 1.
  r.AdjustIndex = uint8_t(cells[1].toInt() - 1);
  r.BoomLength = cells[2].toFloat();
  // Point i takes cells 3 + 2i and 4 + 2i, so the last point (i = 3) reads cells 9 and 10, and
  // cell 11 is left for the notes.
  for (int i = 0; i < 4; ++i) {
    r.Points[size_t(i)].Outreach = cells[3 + 2 * i].toFloat();
    r.Points[size_t(i)].Load = cells[4 + 2 * i].toFloat();
  }
  // Rows without notes have eleven cells; reading cell 11 of those would run past the end of the
  // list.
  if (cells.size() > 11) r.SetNotesText(cells[11]);
  return r;
}

// Serialises a table into exactly TModeTable::Size bytes, the form in which it is compared with,
// or poked into, the instrument's memory.
QByteArray Bytes(const TModeTable& t) {
  QByteArray b(TModeTable::Size, 0);
  t.ToBytes(std::span(reinterpret_cast<uint8_t*>(b.data()), size_t(b.size())));
  return b;
}

class ChartEditor : public ChartFormTest {};

// Closing the program while the table holds edits the instrument has not got asks first: No keeps the
// window, its edits and its poll; Yes closes without a write. After ПРИМЕНИТЬ nothing is asked.
TEST_F(ChartEditor, ClosingWithUnwrittenEditsAsksAndNoKeepsTheWindow) {
  ASSERT_TRUE(ConnectEditor());
  Type(2, 2, QStringLiteral("5"));
  prompts.shown.clear();
  prompts.answers = {false};
  QTest::mouseClick(form->SpeedButton1, Qt::LeftButton);  // ЗАКРЫТЬ
  ASSERT_EQ(prompts.shown.size(), 1);
  EXPECT_EQ(prompts.shown[0].caption, QStringLiteral("Таблица грузоподъёмности"));
  EXPECT_EQ(prompts.shown[0].text,
            QStringLiteral("Таблица грузоподъёмности изменена и не записана в прибор! Закрыть без записи?"));
  EXPECT_EQ(prompts.shown[0].icon, PromptIcon::Question);
  EXPECT_TRUE(form->isVisible());
  EXPECT_TRUE(form->Button4->isEnabled());
  EXPECT_TRUE(WaitTicks(2));  // the poll runs on

  // the same from the menu's "Выход", answered Yes: closed, nothing written
  prompts.shown.clear();
  prompts.answers = {true};
  vi->ClearWireLog();
  form->N20->trigger();
  EXPECT_EQ(prompts.Texts(), QStringList{kUnwrittenTableQuestion});
  EXPECT_FALSE(form->isVisible());
  for (const Frame& f : Transfers(Frames())) EXPECT_FALSE(f.write) << f.addr;
}

TEST_F(ChartEditor, ClosingAfterTheTableWasWrittenAsksNothing) {
  ASSERT_TRUE(ConnectEditor());
  Type(2, 2, QStringLiteral("5"));
  QTest::mouseClick(form->Button4, Qt::LeftButton);  // ПРИМЕНИТЬ
  ASSERT_FALSE(form->Button4->isEnabled());
  prompts.shown.clear();
  form->close();
  EXPECT_FALSE(form->isVisible());
  EXPECT_TRUE(prompts.shown.isEmpty()) << prompts.Texts().join(" | ").toStdString();
}

// Each case types into row 2 and then moves to row 3 of the same column, because the tidying and
// the range rule act only when the cell is left. "9" is therefore still in the cell while typing
// and gone afterwards.
TEST_F(ChartEditor, TypedCellsAreFilteredWhileTypingAndTidiedWhenLeft) {
  ASSERT_TRUE(ConnectEmpty());
  struct Case {
    int col;
    const char* typed;
    const char* whileTyping;
    const char* left;
  } cases[] = {
      {2, "12,5", "12.5", " 12.50"},  // comma to point, then the tidy form
      {0, "-a1", "1", "  1"},         // no sign, no letters
      {0, "9", "9", ""},              {0, "18", "18", ""},    {0, "11", "11", " 11"},
      {1, "25", "25", ""},            {1, "0", "0", ""},      {1, "24", "24", " 24"},
      {3, "3,25", "3.25", " 3.25"},   {4, "1e5", "15", "15.00"},
      {2, "12.", "12.", ""},          {3, ",5", ".5", ""},  // a point needs digits on both sides
  };
  // The cases share one row and are not reset between. Typing into a filled cell replaces its
  // text: the second case in column 0 finds "  1" from the one before and must still show "9"
  // alone.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    Type(2, c.col, QString::fromUtf8(c.typed));
    EXPECT_EQ(CellEditor()->text(), QString::fromUtf8(c.whileTyping));
    EXPECT_EQ(Cell(2, c.col), QString::fromUtf8(c.whileTyping));  // the cell follows every key
    Editor().SelectCell(3, c.col);
    EXPECT_EQ(Cell(2, c.col), QString::fromUtf8(c.left));
  }
  // Backspace passes
  Type(2, 2, "123");
  // A filter that looks at typed characters must let editing keys through, so 123 loses its last
  // digit and the cell follows the editor at once.
  QTest::keyClick(CellEditor(), Qt::Key_Backspace);
  EXPECT_EQ(Cell(2, 2), QStringLiteral("12"));
}

// Delete is an editing key, not a typed character, also where the desktop gives it the text DEL and
// in a notes cell that is full.
TEST_F(ChartEditor, DeleteKeyEditsNumberAndFullNotesCells) {
  ASSERT_TRUE(ConnectEmpty());
  // Sends the key with the DEL character as its text, which a plain keyClick would not do. A
  // filter judging by text alone would take it for a character to refuse.
  auto pressDelete = [&] {
    QTest::sendKeyEvent(QTest::Press, CellEditor(), Qt::Key_Delete, QString(QChar(0x7f)), Qt::NoModifier);
    QTest::sendKeyEvent(QTest::Release, CellEditor(), Qt::Key_Delete, QString(QChar(0x7f)), Qt::NoModifier);
  };
  Type(2, 2, "123");
  // Delete removes the character after the cursor, and typing has left the cursor at the end,
  // where the key would have nothing to remove.
  CellEditor()->setCursorPosition(0);
  pressDelete();
  EXPECT_EQ(Cell(2, 2), QStringLiteral("23"));
  // Filled to the limit, the cell refuses further characters; the delete must still pass and leave
  // one fewer than kNotesLength.
  Type(2, kColNotes, QString(kNotesLength, QChar('N')));
  ASSERT_EQ(Cell(2, kColNotes).size(), kNotesLength);
  CellEditor()->setCursorPosition(0);
  pressDelete();
  EXPECT_EQ(Cell(2, kColNotes), QString(kNotesLength - 1, QChar('N')));
}

// A freshly read table counts as checked and unmodified, with both buttons off. The first key that
// really changes a cell turns all four of these states around; a key that the filter drops must
// not.
TEST_F(ChartEditor, EditsSetModifiedAndEnableCheckAndApply) {
  ASSERT_TRUE(ConnectEmpty());
  EXPECT_FALSE(form->Session().Modified);
  EXPECT_TRUE(form->Session().CheckPassed);
  EXPECT_FALSE(form->Button3->isEnabled());
  EXPECT_FALSE(form->Button4->isEnabled());
  Type(2, 0, "x");  // a dropped key changes nothing
  EXPECT_FALSE(form->Session().Modified);
  EXPECT_FALSE(form->Button3->isEnabled());
  Type(2, 0, "1");
  EXPECT_TRUE(form->Session().Modified);
  EXPECT_FALSE(form->Session().CheckPassed);
  EXPECT_TRUE(form->Button3->isEnabled());
  EXPECT_TRUE(form->Button4->isEnabled());
}

// The typed text has 28 characters. The first 24 end with the space after the last whole word, so
// the cell holds 24 while being edited and 23 once it is left and trimmed.
TEST_F(ChartEditor, NotesTakeTwentyFourCharacters) {
  ASSERT_TRUE(ConnectEmpty());
  Type(2, kColNotes, QStringLiteral("Контр-груз снят, стрела 10 м"));
  EXPECT_EQ(Cell(2, kColNotes), QStringLiteral("Контр-груз снят, стрела "));
  EXPECT_EQ(Cell(2, kColNotes).size(), 24);
  EXPECT_TRUE(form->Button4->isEnabled());
  Editor().SelectCell(2, 0);
  EXPECT_EQ(Cell(2, kColNotes), QStringLiteral("Контр-груз снят, стрела"));  // trimmed when left
}

// Pasting goes through the same filter as typing: "-12,5 м" loses the sign, the space and the
// letter, its comma becomes a point, and 12.5 remains. The notes column takes the text as it is.
TEST_F(ChartEditor, PastedTextFollowsTheCellRule) {
  ASSERT_TRUE(ConnectEmpty());
  struct Case {
    int col;
    QKeyCombination paste;
    QString clipboard;
    QString cell;
  };
  const Case cases[] = {
      {kColBoom, Qt::CTRL | Qt::Key_V, QStringLiteral("-12,5 м"), QStringLiteral("12.5")},
      {kColFirstPoint, Qt::SHIFT | Qt::Key_Insert, QStringLiteral("abc"), QString()},
      {kColFirstPoint + 1, Qt::CTRL | Qt::Key_V, QStringLiteral("7.25"), QStringLiteral("7.25")},
      {kColNotes, Qt::CTRL | Qt::Key_V, QStringLiteral("Контр-груз, 5 т"), QStringLiteral("Контр-груз, 5 т")},
  };
  // Each case has a column of its own in row 2, so what an earlier paste left behind cannot pass
  // for the result of a later one.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.col);
    QApplication::clipboard()->setText(c.clipboard);
    Editor().SelectCell(2, c.col);
    QLineEdit* line = CellEditor();
    ASSERT_NE(line, nullptr);
    // The shortcut is sent to the cell editor itself, so the paste takes the path of a real key
    // press and not that of a direct text assignment.
    QTest::keyClick(line, c.paste.key(), c.paste.keyboardModifiers());
    EXPECT_EQ(Cell(2, c.col), c.cell);
  }
}

// Follows the curve of one row through its three pen widths: 3 after Enter, 1 when another row is
// current, 2 when the row becomes current again by mere selection.
TEST_F(ChartEditor, EnterTidiesTheCellAndDrawsTheRowWideInPlace) {
  ASSERT_TRUE(ConnectEmpty());
  TypeRow(2, kRowMode2);
  Type(2, 2, "20,5");
  PressEnter();
  EXPECT_EQ(Cell(2, 2), QStringLiteral(" 20.50"));
  EXPECT_EQ(Grid()->currentRow(), 2);
  EXPECT_EQ(Grid()->currentColumn(), 2);
  ASSERT_NE(CellEditor(), nullptr);  // the editor stays on the cell
  QLineSeries* s = Plot().RowSeries(2);
  // Only four points were typed, so a count above 100 shows that the series holds a sampled curve
  // and not the bare points.
  EXPECT_GT(s->count(), 100);
  EXPECT_EQ(s->pen().width(), 3);
  EXPECT_EQ(s->pen().color(), kRowCurveColour);
  // leaving the row draws it thin, the new current row wide
  TypeRow(3, kRowMode1);
  EXPECT_EQ(Plot().RowSeries(2)->pen().width(), 1);
  Editor().SelectCell(2, 0);
  EXPECT_EQ(Plot().RowSeries(3)->pen().width(), 1);
  EXPECT_EQ(Plot().RowSeries(2)->pen().width(), 2);
}

// The three rows differ only in mode and boom length. Typed as (2, 20), (1, 30), (1, 10), they
// must come out as (1, 10), (1, 30), (2, 20): mode first, then length within the same mode.
TEST_F(ChartEditor, CheckSortsByModeAndBoomLength) {
  ASSERT_TRUE(ConnectEmpty());
  const QStringList a = {"2", "1", "20", "4", "10", "6", "8", "10", "4", "14", "2"};
  QStringList b = a, c = a;
  b[0] = "1", b[2] = "30";
  c[0] = "1", c[2] = "10";
  TypeRow(2, a);
  TypeRow(3, b);
  TypeRow(4, c);
  form->Button3->click();
  EXPECT_TRUE(prompts.shown.isEmpty());
  // Mode and boom length are joined and compared as one string, with the padding that tidying
  // gives them: "  1" and " 10.00" make "  1 10.00".
  EXPECT_EQ(Cell(2, 0) + Cell(2, 2), QStringLiteral("  1 10.00"));
  EXPECT_EQ(Cell(3, 0) + Cell(3, 2), QStringLiteral("  1 30.00"));
  EXPECT_EQ(Cell(4, 0) + Cell(4, 2), QStringLiteral("  2 20.00"));
  EXPECT_TRUE(form->Session().CheckPassed);
  // These two are left by the check for the table write, which takes its record count and highest
  // mode from them.
  EXPECT_EQ(Editor().ValidCount, 3);
  EXPECT_EQ(Editor().MaxMode, 2);
  // A passed check has nothing more to check but still something to write, so Button3 goes off
  // while Button4 stays on.
  EXPECT_FALSE(form->Button3->isEnabled());
  EXPECT_TRUE(form->Button4->isEnabled());
  EXPECT_EQ(Grid()->currentRow(), 2);
  EXPECT_EQ(Grid()->currentColumn(), 0);
  EXPECT_TRUE(form->Timer2->isActive());
}

// A check that passes and an apply that wrote say so in the main window's bottom line for a few
// seconds, instead of a beep alone; a failed check says nothing there.
TEST_F(ChartEditor, CheckAndApplySayWhatTheyAchievedForAFewSeconds) {
  ASSERT_TRUE(ConnectEmpty());
  TypeRow(2, kRowMode2);
  EXPECT_FALSE(form->DoneLabel->isVisible());
  QTest::mouseClick(form->Button3, Qt::LeftButton);
  EXPECT_TRUE(form->DoneLabel->isVisible());
  EXPECT_EQ(form->DoneLabel->text(), QStringLiteral("Таблица проверена: ошибок нет"));
  QTest::mouseClick(form->Button4, Qt::LeftButton);
  EXPECT_EQ(form->DoneLabel->text(), QStringLiteral("Таблица записана в прибор"));
  EXPECT_TRUE(form->DoneTimer->isActive());
  EXPECT_EQ(form->DoneTimer->interval(), 5000);
  form->DoneTimer->setInterval(50);
  form->DoneTimer->start();
  EXPECT_TRUE(WaitUntil([&] { return !form->DoneLabel->isVisible(); }));

  Type(3, 0, "3");
  QTest::mouseClick(form->Button3, Qt::LeftButton);
  EXPECT_FALSE(form->DoneLabel->isVisible());
}

// Row 3 has only its mode number. One filled cell is enough to make it a row that must be
// complete, whereas wholly empty rows are passed over.
TEST_F(ChartEditor, IncompleteRowFailsTheCheckAndStaysSelected) {
  ASSERT_TRUE(ConnectEmpty());
  TypeRow(2, kRowMode2);
  Type(3, 0, "3");
  form->Button3->click();
  ASSERT_EQ(prompts.shown.size(), 1);
  EXPECT_EQ(prompts.shown[0].kind, ScriptedPrompts::Kind::Message);
  EXPECT_EQ(prompts.shown[0].text, QStringLiteral("В выделенной строке введены не все данные!"));
  EXPECT_EQ(prompts.shown[0].icon, PromptIcon::Error);
  EXPECT_EQ(prompts.shown[0].button, PromptButton::Yes);  // its single button is Yes
  EXPECT_FALSE(form->Session().CheckPassed);
  // After a failed check by Button3 the write stays barred. A failed check started by Button4 ends
  // differently and leaves both buttons on.
  EXPECT_FALSE(form->Button4->isEnabled());
  // The failing row is shown by selecting its full width, so the selection must have one cell for
  // each column and none from another row.
  const QModelIndexList selected = Grid()->selectionModel()->selectedIndexes();
  ASSERT_EQ(selected.size(), kGridColumns);
  for (const QModelIndex& i : selected) EXPECT_EQ(i.row(), 3);
  EXPECT_TRUE(form->Timer2->isActive());
}

// The rows are typed in the order 2, 11, 1, so the commit has to check and sort before it writes.
// The test then compares the frames sent, their closeness on the wire, the memory they leave and
// the state of the form.
TEST_F(ChartEditor, ApplyChecksSortsAndCommitsTheTableFrameByFrame) {
  ASSERT_TRUE(ConnectEmpty());
  TypeRow(2, kRowMode2);
  TypeRow(3, kRowMode11);
  TypeRow(4, kRowMode1);
  form->Edit1->setText(QStringLiteral("КС-45717"));
  // Both are copied before the click, since the expected bytes start from what the image held
  // before the write.
  const TModeTable before = form->Image().ModeTable;
  const uint16_t flagsBefore = form->Image().Flags;
  vi->ClearWireLog();

  form->Button4->click();

  // the expected table: the three rows sorted, the bytes behind them as the image held them
  TModeTable expectedTable = before;
  // Three records are counted and 11 is the highest mode among them; the records follow the sorted
  // order, not the typed one.
  expectedTable.RecordCount = 3;
  expectedTable.MaxModeNo = 11;
  expectedTable.Records[0] = RecordOf(kRowMode1);
  expectedTable.Records[1] = RecordOf(kRowMode2);
  expectedTable.Records[2] = RecordOf(kRowMode11);
  QByteArray tableBytes = Bytes(expectedTable);
  // The table first goes out with a count of zero, and the real count follows in a write of its
  // own once the records are there. A transfer that breaks off halfway therefore leaves an empty
  // table and not a count pointing at half-written records.
  tableBytes[0] = 0;
  // The name field is 32 bytes, filled up with zeros behind the eight single-byte characters of
  // the name.
  QByteArray name(32, 0);
  name.replace(0, 8, ToCp1251(QStringLiteral("КС-45717")));
  QList<QByteArray> expected;
  ExpectWrite(expected, mem::CraneName.addr, name);
  // The bit is added to the flag word the image held, so that the other flags survive the write.
  // The table contains mode 11, which calls for it.
  ExpectWrite(expected, mem::CraneFlags.addr, Le16(flagsBefore | CraneFlags::HighModeNumbers));
  ExpectWrite(expected, mem::ModeTable.addr, tableBytes);
  ExpectWrite(expected, mem::ModeRecordCount.addr, QByteArray(1, char(3)));
  // The data version closes the commit, after the table and its count.
  ExpectWrite(expected, mem::DataVersion.addr, Le32(kDataVersionCurrent));
  // All received frames are taken here, not just the writes, because a poll that slipped in
  // between would be visible only in this list.
  const QList<QByteArray> frames = vi->ReceivedFrames();
  EXPECT_EQ(FramesText(ProgramFrames()), FramesText(expected));
  // no poll between the first and the last frame of the commit
  const qsizetype first = frames.indexOf(expected[1]);
  const qsizetype last = frames.indexOf(expected.back());
  ASSERT_GE(first, 0);
  // The commit runs from expected[1] to the last frame, which is size - 2 steps. A single foreign
  // frame in between would make the distance larger.
  EXPECT_EQ(last - first, expected.size() - 2);

  // The count is the first byte of the table, so the separate count write has changed that byte
  // from 0 to 3 in the instrument's memory.
  tableBytes[0] = 3;
  EXPECT_EQ(vi->Peek(mem::ModeTable.addr, mem::ModeTable.len), tableBytes);
  EXPECT_EQ(prompts.beeps, 1);
  EXPECT_FALSE(form->Session().Modified);
  // A name written together with the table clears its mark; a name written alone keeps it.
  EXPECT_FALSE(form->Session().NameChanged);
  EXPECT_FALSE(form->Button3->isEnabled());
  EXPECT_FALSE(form->Button4->isEnabled());
  EXPECT_TRUE(form->Timer2->isActive());
  EXPECT_EQ(Cell(2, 0), QStringLiteral("  1"));
}

// Checks the rule that a failed check comes before any traffic: the name, the flags and the table
// must all stay as they were.
TEST_F(ChartEditor, AnInvalidCompleteRowFailsTheCheckAndNothingIsWritten) {
  ASSERT_TRUE(ConnectEmpty());
  const QByteArray table = vi->Peek(mem::ModeTable.addr, mem::ModeTable.len);
  QStringList falling = kRowMode2;
  // Outreach 1 becomes 9 while outreach 2 stays 6. The row is complete, so it fails on the rising
  // order and not on a gap.
  falling[3] = "9";  // outreach 1 beyond outreach 2
  // The modes 1, 2 and 11 are already in order, so sorting cannot move the faulty row and it is
  // still row 3 when the selection is looked at.
  TypeRow(2, kRowMode1);
  TypeRow(3, falling);
  TypeRow(4, kRowMode11);
  vi->ClearWireLog();
  form->Button4->click();
  ASSERT_EQ(prompts.shown.size(), 1);
  EXPECT_EQ(prompts.shown[0].text, QStringLiteral("В выделенной строке вылеты точек не возрастают!"));
  EXPECT_EQ(prompts.shown[0].button, PromptButton::Yes);
  EXPECT_EQ(form->StringGrid1->selectedRanges().value(0).topRow(), 3) << "the invalid row stays selected";
  EXPECT_TRUE(ProgramFrames().isEmpty()) << "not a byte written";
  EXPECT_EQ(vi->Peek(mem::ModeTable.addr, mem::ModeTable.len), table);
  EXPECT_FALSE(form->Session().CheckPassed);
  EXPECT_TRUE(form->Button3->isEnabled());  // the apply gives both buttons back for the mend
  EXPECT_TRUE(form->Button4->isEnabled());
}

// An empty grid is a valid table. Its write must set the count and the highest mode to 0 and not
// leave those of the seven old records.
TEST_F(ChartEditor, GridWithoutRowsPassesAndWritesCountZero) {
  ASSERT_TRUE(StartProfile());  // the profile's seven records
  ASSERT_TRUE(ConnectEditor());
  ASSERT_EQ(uint8_t(vi->Peek(mem::ModeRecordCount.addr, 1)[0]), 7);
  // The command empties a row without pulling up the rows below, so the loop has to visit rows 2
  // to 8 one by one.
  for (int r = 2; r <= 8; ++r) {
    Editor().SelectCell(r, 0);
    Editor().N33Click();  // copy and delete the row
  }
  form->Button4->click();
  EXPECT_TRUE(prompts.shown.isEmpty());
  EXPECT_EQ(uint8_t(vi->Peek(mem::ModeRecordCount.addr, 1)[0]), 0);
  EXPECT_EQ(uint8_t(vi->Peek(FieldAddress(mem::ModeTable, FieldOf(&TModeTable::MaxModeNo)), 1)[0]), 0);
}

// With the table unmodified, the write consists of the name field alone: no flags, no table, no
// count and no data version.
TEST_F(ChartEditor, NameAloneIsWrittenAndStaysMarkedChanged) {
  ASSERT_TRUE(ConnectEmpty());
  form->Edit1->setText(QStringLiteral("Кран 2"));
  EXPECT_TRUE(form->Session().NameChanged);
  EXPECT_TRUE(form->Button4->isEnabled());
  EXPECT_FALSE(form->Button3->isEnabled());
  form->Button4->click();
  QByteArray name(32, 0);
  name.replace(0, 6, ToCp1251(QStringLiteral("Кран 2")));
  QList<QByteArray> expected;
  ExpectWrite(expected, mem::CraneName.addr, name);
  EXPECT_EQ(FramesText(ProgramFrames()), FramesText(expected));
  // The mark stays although the write is done, so the disabled button is the sign of completion
  // here, not NameChanged.
  EXPECT_TRUE(form->Session().NameChanged);
  EXPECT_FALSE(form->Button4->isEnabled());
}

// Runs the same steps on two cranes, since the default rows depend on the kind: three rows with
// notes on the position of the counterweight for the pipelayer, one bare row for the telescopic
// crane.
TEST_F(ChartEditor, ClearAsksAndPutsInTheDefaultRowsOfTheCrane) {
  struct Case {
    const char* profile;
    int rows;
  } cases[] = {{"pipelayer", 3}, {"telescopic", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.profile);
    prompts.shown.clear();
    // The form goes before its instrument is stopped, so no connected form is left polling one
    // that no longer answers. In the first pass there may be no instrument yet.
    form.reset();
    if (vi) vi->Stop();
    ASSERT_TRUE(StartProfile(QString::fromLatin1(c.profile)));
    ASSERT_TRUE(ConnectEditor());
    ASSERT_TRUE(WaitTicks(1));  // the live flag word decides what kind of crane it is
    const QString before = Cell(2, 2);
    ASSERT_FALSE(before.isEmpty());

    // The scripted answer No comes first, with the old boom length kept for comparison; only the
    // second click, answered Yes, may touch the grid.
    prompts.answers = {false};
    form->Button1->click();
    ASSERT_EQ(prompts.shown.size(), 1);
    EXPECT_EQ(prompts.shown[0].kind, ScriptedPrompts::Kind::Question);
    EXPECT_EQ(prompts.shown[0].caption, QStringLiteral("Таблица грузоподъёмности"));
    EXPECT_EQ(prompts.shown[0].text, QStringLiteral("Все данные будут удалены! Вы уверены?"));
    EXPECT_EQ(prompts.shown[0].icon, PromptIcon::Question);
    EXPECT_EQ(Cell(2, 2), before);  // No: nothing happens
    EXPECT_FALSE(form->Session().Modified);

    prompts.answers = {true};
    form->Button1->click();
    EXPECT_TRUE(form->Session().Modified);
    EXPECT_FALSE(form->Session().CheckPassed);
    EXPECT_EQ(Cell(2, 0), QStringLiteral("  1"));
    EXPECT_EQ(Cell(2, 1), QStringLiteral("  1"));
    EXPECT_EQ(Cell(2, 2), QString());
    // The old curves belong to rows that no longer exist. The default rows have no points yet, so
    // each series must be empty.
    for (QLineSeries* s : Plot().RowSeriesList) EXPECT_EQ(s->count(), 0);
    if (c.rows == 3) {
      EXPECT_EQ(Cell(3, 0) + Cell(3, 1), QStringLiteral("  2  1"));
      EXPECT_EQ(Cell(4, 0) + Cell(4, 1), QStringLiteral("  3  1"));
      EXPECT_EQ(Cell(2, kColNotes), QStringLiteral("Контр-груз снят"));
      EXPECT_EQ(Cell(3, kColNotes), QStringLiteral("Контр-груз прижат"));
      EXPECT_EQ(Cell(4, kColNotes), QStringLiteral("Контр-груз откинут"));
    } else {
      EXPECT_EQ(Cell(2, kColNotes), QString());
      EXPECT_EQ(Cell(3, 0), QString());
    }
    // The data starts at row 2, so the first row behind the defaults is rows + 2: row 5 after
    // three default rows, row 3 after one.
    EXPECT_EQ(Cell(c.rows + 2, 0), QString());
  }
}

// An edit is made in the grid and the record count is changed in the instrument. Reloading must
// drop the first and pick up the second, which a refill from the image in memory would not do.
TEST_F(ChartEditor, LoadAsksThenReadsTheTableAgain) {
  ASSERT_TRUE(StartProfile());
  ASSERT_TRUE(ConnectEditor());
  Type(2, 2, "5");
  vi->Poke(mem::ModeRecordCount.addr, {2});
  prompts.answers = {true};
  form->Button2->click();
  ASSERT_EQ(prompts.shown.size(), 1);
  EXPECT_EQ(prompts.shown[0].caption, QStringLiteral("Таблица грузоподъёмности"));
  EXPECT_EQ(prompts.shown[0].text, QStringLiteral("Данные будут загружены из прибора! Продолжить?"));
  EXPECT_EQ(prompts.shown[0].icon, PromptIcon::Question);
  // The typed 5 is gone and the instrument's 9.75 is back. With a count of 2, rows 2 and 3 are
  // filled and row 4 is empty.
  EXPECT_EQ(Cell(2, 2), QStringLiteral("  9.75"));
  EXPECT_FALSE(Cell(3, 2).isEmpty());
  EXPECT_EQ(Cell(4, 2), QString());
  EXPECT_FALSE(form->Session().Modified);
  EXPECT_FALSE(form->Button4->isEnabled());
  EXPECT_TRUE(form->Timer2->isActive());
}

// A count of 0xFF is what erased memory reads as, not a number of records. Taking it literally
// would fill the grid with meaningless rows, so the grid stays empty and the mark tells why.
TEST_F(ChartEditor, TableWithAnErasedCountShowsNoRowsAndSaysSo) {
  ASSERT_TRUE(StartProfile());
  vi->Poke(mem::ModeRecordCount.addr, {0xFF});
  ASSERT_TRUE(ConnectEditor());
  for (int r = kFirstDataRow; r <= kLastDataRow; ++r) EXPECT_EQ(Cell(r, 0), QString());
  EXPECT_TRUE(Editor().UnreadableMark->isVisible());
  EXPECT_EQ(Editor().UnreadableMark->text(), QStringLiteral("Таблица прибора не заполнена"));
  Type(2, 0, "1");  // the engineer starts a new table
  EXPECT_FALSE(Editor().UnreadableMark->isVisible());
}

// The commands act on the current row whatever its column, and they share one row buffer: copy and
// cut fill it, paste reads it and leaves it filled.
TEST_F(ChartEditor, RowCommandsMoveCopyAndPasteRows) {
  ASSERT_TRUE(StartProfile());
  ASSERT_TRUE(ConnectEditor());
  const QString row2 = Cell(2, 2), row3 = Cell(3, 2), row8 = Cell(8, 2);
  ASSERT_EQ(Editor().PopupMenu1->actions().size(), 4);
  const QStringList captions = {"Сдвинуть вниз", "Копировать строку", "Копировать и удалить строку", "Вставить строку"};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(Editor().PopupMenu1->actions()[i]->text(), captions[i]);
  // Nothing has been copied yet, so there is nothing to paste.
  EXPECT_FALSE(Editor().N34->isEnabled());

  Editor().SelectCell(3, 4);
  Editor().N31->trigger();  // shift down from row 3
  EXPECT_EQ(Cell(2, 2), row2);
  for (int c = 0; c < kGridColumns; ++c) EXPECT_EQ(Cell(3, c), QString());
  EXPECT_EQ(Cell(4, 2), row3);
  // Seven records occupy rows 2 to 8; shifting from row 3 carries the last of them to row 9, while
  // row 2 above stays put.
  EXPECT_EQ(Cell(9, 2), row8);

  Editor().SelectCell(2, 0);
  Editor().N32->trigger();  // copy row 2
  EXPECT_TRUE(Editor().N34->isEnabled());
  Editor().SelectCell(3, 5);
  Editor().N34->trigger();  // paste into the emptied row
  for (int c = 0; c < kGridColumns; ++c) EXPECT_EQ(Cell(3, c), Cell(2, c));

  // Row 3 is still current after the paste. It holds a copy of row 2, which is why the later paste
  // into row 25 brings row 2's boom length.
  Editor().N33->trigger();  // copy and delete row 3
  for (int c = 0; c < kGridColumns; ++c) EXPECT_EQ(Cell(3, c), QString());
  Editor().SelectCell(25, 0);
  Editor().N34->trigger();
  EXPECT_EQ(Cell(25, 2), row2);
  Editor().N31->trigger();  // shifting the last row only empties it
  for (int c = 0; c < kGridColumns; ++c) EXPECT_EQ(Cell(25, c), QString());
  // The row pushed out at the bottom is lost; it must not turn up in the row above.
  EXPECT_EQ(Cell(24, 2), QString());
}

// Covers a count that has gone stale: the check found two rows, then a command removed one. The
// command has to revoke the passed check, or the write would rely on the old ValidCount of 2.
TEST_F(ChartEditor, RowCommandAfterACheckForcesAnotherCheckBeforeTheWrite) {
  ASSERT_TRUE(ConnectEmpty());
  TypeRow(2, kRowMode1);
  TypeRow(3, kRowMode2);
  form->Button3->click();
  ASSERT_TRUE(form->Session().CheckPassed);
  ASSERT_EQ(Editor().ValidCount, 2);
  Editor().SelectCell(2, 0);
  Editor().N33->trigger();  // the first row is gone: the old count would write an empty record
  EXPECT_FALSE(form->Session().CheckPassed);
  form->Button4->click();
  // The check runs again: the emptied row sinks to the end, and the one row left is the table. The
  // old count would have written the empty row as the first valid record.
  EXPECT_EQ(uint8_t(vi->Peek(mem::ModeRecordCount.addr, 1)[0]), 1);
  // LeafField paths count array elements from 1, so Records[1] is the first record. It must be the
  // mode 2 row that moved up from row 3.
  EXPECT_EQ(uint8_t(vi->Peek(FieldAddress(mem::ModeTable, LeafField<TModeTable>("Records[1].ModeNo")), 1)[0]), 2);
}

TEST_F(ChartEditor, GridShowsTheHeadingsAndFollowsTheScrollingWithThePointCaptions) {
  ASSERT_TRUE(StartProfile());
  ASSERT_TRUE(ConnectEditor());
  EXPECT_EQ(Grid()->rowCount(), kGridRows);
  EXPECT_EQ(Grid()->columnCount(), kGridColumns);
  EXPECT_EQ(Cell(1, 0), QStringLiteral("Реж."));
  EXPECT_EQ(Cell(1, kColNotes), QStringLiteral("       Примечания"));
  EXPECT_TRUE(Grid()->font().bold());
  const QFontMetrics fm(Grid()->font());
  // The narrowest and the widest letter have the same advance only in a fixed-pitch font, which
  // the space-padded cells need in order to line up.
  EXPECT_EQ(fm.horizontalAdvance(QChar('i')), fm.horizontalAdvance(QChar('W')));  // a fixed-pitch face
  for (int i = 0; i < 4; ++i) {
    QLabel* caption = Editor().PointCaptions[size_t(i)];
    EXPECT_EQ(caption->text(), QStringLiteral("Точка_%1").arg(i + 1));
  }
  // Compares each caption with the pair of columns it spans, outreach and load. A caption whose
  // first column starts left of the view must be hidden; one that starts beyond the right edge is
  // not judged.
  auto check = [&] {
    for (int i = 0; i < 4; ++i) {
      QLabel* caption = Editor().PointCaptions[size_t(i)];
      const int col = kColFirstPoint + 2 * i;
      const int x = Grid()->columnViewportPosition(col);
      if (x < 0) {
        EXPECT_FALSE(caption->isVisible()) << i;
        continue;
      }
      if (x >= Grid()->viewport()->width()) continue;
      EXPECT_TRUE(caption->isVisible()) << i;
      EXPECT_EQ(caption->x(), x + 7);
      // The caption begins 7 pixels inside the pair and is 16 narrower than it, which leaves 9
      // pixels free on the right.
      EXPECT_EQ(caption->width(), Grid()->columnWidth(col) + Grid()->columnWidth(col + 1) - 16);
    }
  };
  check();
  Grid()->horizontalScrollBar()->setValue(Grid()->horizontalScrollBar()->maximum());
  QApplication::processEvents();
  check();
  // wide notes leave room to scroll the first point out of view
  Grid()->setColumnWidth(kColNotes, 800);
  QApplication::processEvents();
  // The bar counts columns, not pixels: at 4 the view starts with column 4, so column 3, the
  // outreach of the first point, lies to its left.
  Grid()->horizontalScrollBar()->setValue(4);
  QApplication::processEvents();
  ASSERT_LT(Grid()->columnViewportPosition(kColFirstPoint), 0);
  EXPECT_FALSE(Editor().PointCaptions[0]->isVisible());
  check();
}

// The two heading rows are fixed: they stay on top while the data rows scroll under them, and a
// current cell is never hidden beneath them.
TEST_F(ChartEditor, HeadingRowsStayOnTopWhileTheDataRowsScroll) {
  ASSERT_TRUE(StartProfile());
  ASSERT_TRUE(ConnectEditor());
  form->resize(form->width(), 560);  // fewer rows in view than the grid has
  QApplication::processEvents();
  QScrollBar* bar = Grid()->verticalScrollBar();
  // Without anything to scroll the rest of the test would pass trivially, so the small window must
  // really have made the grid overflow.
  ASSERT_GT(bar->maximum(), 0);
  // The headings are a second table view laid over the grid. It has to sit on the viewport's
  // corner, show the real heading text there and be exactly two rows high, as a taller one would
  // hide data.
  auto headingShown = [&] {
    QTableView* fixed = Editor().FixedRows;
    if (!fixed || !fixed->isVisible()) return false;
    const QPoint top = fixed->mapTo(Grid(), QPoint(0, 0));
    const QPoint viewportTop = Grid()->viewport()->mapTo(Grid(), QPoint(0, 0));
    // Asks for the cell 2 pixels inside row 1, column 0 of the overlay, so that a view scrolled
    // away from its headings is noticed and not just one that is hidden.
    const QModelIndex mode = fixed->indexAt(QPoint(fixed->columnViewportPosition(0) + 2, fixed->rowViewportPosition(1) + 2));
    return top == viewportTop && mode.row() == 1 && mode.column() == 0 &&
           fixed->model()->data(mode).toString() == QStringLiteral("Реж.") &&
           fixed->height() == Grid()->rowHeight(0) + Grid()->rowHeight(1);
  };
  EXPECT_TRUE(headingShown());
  bar->setValue(bar->maximum());
  QApplication::processEvents();
  EXPECT_TRUE(headingShown());
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(Editor().PointCaptions[size_t(i)]->isVisible()) << i;
  // the sideways scroll moves the headings with their columns
  Grid()->horizontalScrollBar()->setValue(Grid()->horizontalScrollBar()->maximum());
  QApplication::processEvents();
  for (int c = 0; c < kGridColumns; ++c)
    EXPECT_EQ(Editor().FixedRows->columnViewportPosition(c), Grid()->columnViewportPosition(c)) << c;
  // a row that becomes current while scrolled under the headings comes out below them
  const int row = bar->value() + 1;
  // The bar's value is the topmost row in the viewport, so the row after it is the second one.
  // Both lie beneath the two-row overlay, which makes it a current row that needs scrolling into
  // sight.
  ASSERT_GE(row, kFirstDataRow);
  Editor().SelectCell(row, 0);
  QApplication::processEvents();
  EXPECT_GE(Grid()->rowViewportPosition(row), Editor().FixedRows->height());
  EXPECT_EQ(Grid()->currentRow(), row);
}

// What the outreach and boom length dialogs follow: the session tells every move of the current cell
// with the row's record, typing in the grid, and the last mode a write put into the table.
TEST_F(ChartEditor, SessionTellsTheCurrentRecordTypingAndTheWrittenMode) {
  ASSERT_TRUE(StartProfile());
  ASSERT_TRUE(ConnectEditor());
  QList<int> rows;
  QList<uint8_t> modes, written;
  int typing = 0;
  TSession& session = form->Session();
  // Connected after the form has settled, so the lists hold only what the moves below cause and
  // not the first selection.
  QObject::connect(&session, &TSession::CurrentRecordChanged, [&](const TModeRecord& r, int row) {
    rows << row;
    modes << r.ModeNo;
  });
  QObject::connect(&session, &TSession::EditorTyping, [&] { ++typing; });
  QObject::connect(&session, &TSession::ModeTableWritten, [&](uint8_t m) { written << m; });

  Editor().SelectCell(5, 0);
  Editor().SelectCell(7, 0);  // another row
  Editor().SelectCell(7, 3);  // the same row, another cell: told again
  EXPECT_EQ(rows, (QList<int>{5, 7, 7}));
  // Row 5 holds a record of mode 2 and row 7 one of mode 3; the move within row 7 repeats its
  // mode.
  EXPECT_EQ(modes, (QList<uint8_t>{2, 3, 3}));
  EXPECT_EQ(session.CurrentRow(), 7);
  EXPECT_EQ(session.CurrentRecord().ModeNo, 3);
  EXPECT_EQ(Editor().RecordForOutreachDialog().ModeNo, 3);
  EXPECT_EQ(Editor().ModeForLengthDialog(), 3);
  // Moving the current cell is not typing, and the dialogs must be able to tell the two apart.
  EXPECT_EQ(typing, 0);
  // One key gives one signal. The new outreach of 3 also has to leave the row valid, since the
  // write below checks it.
  Type(7, 3, "3");
  EXPECT_EQ(typing, 1);

  form->Button4->click();  // the last record of the written table is mode 3
  EXPECT_EQ(written, QList<uint8_t>{3});
}

TEST_F(ChartEditor, HeadingRowsCannotBecomeTheCurrentCell) {
  ASSERT_TRUE(StartProfile());
  ASSERT_TRUE(ConnectEditor());
  Editor().SelectCell(3, 2);
  // Goes to the grid directly, past SelectCell, as other code or the keyboard might. The current
  // cell must still end at (3, 2), and the editor's own CurrentRow with it.
  Grid()->setCurrentCell(0, 4);
  EXPECT_EQ(Grid()->currentRow(), 3);
  EXPECT_EQ(Grid()->currentColumn(), 2);
  EXPECT_EQ(Editor().CurrentRow, 3);
}

// A record from the instrument with values beyond the grid's pictures (a 120 m boom, 1500 t at the
// first point): the grid shows them and keeps them when the engineer clicks through the cells, where
// they used to be emptied without a word and the row lost them.
TEST_F(ChartEditor, ValuesBeyondThePicturesAreShownAndKeptWhenTheCellsAreLeft) {
  ASSERT_TRUE(StartProfile());
  const QByteArray raw = vi->Peek(mem::ModeTable.addr, mem::ModeTable.len);
  // The table is taken from the profile and only two values are changed, so the other cells keep
  // their usual pictures and serve as the comparison.
  TModeTable table = TModeTable::FromBytes(std::span(reinterpret_cast<const uint8_t*>(raw.constData()), size_t(raw.size())));
  table.Records[0].BoomLength = 120.0f;
  table.Records[0].Points[0].Load = 1500.0f;
  // Poked before the connection, because connecting is what reads the table into the grid.
  vi->Poke(mem::ModeTable.addr, Bytes(table));
  ASSERT_TRUE(ConnectEditor());
  EXPECT_EQ(Cell(2, kColBoom), QStringLiteral("120.0"));
  EXPECT_EQ(Cell(2, 4), QStringLiteral("1500"));
  EXPECT_EQ(Cell(2, 3), QStringLiteral(" 3.20"));
  QWidget* viewport = Grid()->viewport();
  // Real clicks on columns 2, 4 and 5 of row 2. Column 5 comes last so that both oversized cells
  // have been entered and left, which is when tidying could empty them.
  for (int col : {kColBoom, 4, 5}) {
    const QRect cell = Grid()->visualRect(Grid()->model()->index(2, col));
    QTest::mouseClick(viewport, Qt::LeftButton, {}, cell.center());
  }
  EXPECT_EQ(Editor().CurrentCol, 5);
  EXPECT_EQ(Cell(2, kColBoom), QStringLiteral("120.0"));
  EXPECT_EQ(Cell(2, 4), QStringLiteral("1500"));
  // The shown text alone is not enough: the record parsed back from the row, which a write would
  // use, must still hold 1500.
  EXPECT_EQ(Editor().ParseRow(2).Points[0].Load, 1500.0f);
}

}  // namespace
}  // namespace erm::test

namespace erm::test {
namespace {

// The keyboard alone reaches everything around the grid: Tab walks the cells, Ctrl+Tab, Tab from the
// last cell and Shift+Tab from the first leave it for the controls in reading order, and Tab brings
// the engineer back into it.
TEST_F(ChartEditor, TabWalksTheCellsAndCtrlTabOrTheLastCellLeavesTheGrid) {
  ASSERT_TRUE(ConnectEditor());
  form->activateWindow();
  Editor().SelectCell(2, 0);
  QApplication::processEvents();
  auto press = [](int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    QTest::keyClick(focus, Qt::Key(key), mods);
    QApplication::processEvents();
  };
  auto focused = [] { return QApplication::focusWidget(); };
  auto inGrid = [&] { return focused() && (focused() == Grid() || Grid()->isAncestorOf(focused())); };

  press(Qt::Key_Tab);
  EXPECT_TRUE(inGrid());
  EXPECT_EQ(Grid()->currentIndex(), Grid()->model()->index(2, 1)) << "Tab: the next cell";
  press(Qt::Key_Tab, Qt::ControlModifier);
  EXPECT_EQ(focused(), form->Button1) << "Ctrl+Tab: out of the grid to ОЧИСТИТЬ";
  press(Qt::Key_Tab);
  EXPECT_EQ(focused(), form->Button2);
  press(Qt::Key_Tab);  // ПРОВЕРИТЬ and ПРИМЕНИТЬ are disabled after the connection
  EXPECT_EQ(focused(), form->SpeedButton1) << "ЗАКРЫТЬ";
  press(Qt::Key_Backtab, Qt::ShiftModifier);
  press(Qt::Key_Backtab, Qt::ShiftModifier);
  press(Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_TRUE(inGrid()) << "Shift+Tab from ОЧИСТИТЬ: back into the grid";

  // the first cell: Shift+Tab leaves backwards, to the crane state and the crane name
  Editor().SelectCell(2, 0);
  QApplication::processEvents();
  press(Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_EQ(focused(), form->StringGrid2);
  press(Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_EQ(focused(), form->Edit1);
  press(Qt::Key_Tab);
  press(Qt::Key_Tab);
  EXPECT_TRUE(inGrid()) << "the crane name, the crane state, then the grid";

  // the last cell: Tab leaves forwards
  Editor().SelectCell(kLastDataRow, kGridColumns - 1);
  QApplication::processEvents();
  press(Qt::Key_Tab);
  EXPECT_EQ(focused(), form->Button1);
}

}  // namespace
}  // namespace erm::test
