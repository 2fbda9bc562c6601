// The window "Архив обслуживания", opened from the main window's "Сервис" menu and driven with the
// mouse and the keyboard, over an archive in a temporary folder: the search, the visits, the journal
// and the snapshots, a snapshot's text and its file, the comparison of two snapshots and of one with
// the connected instrument, the .fjp file, the protocol, the restore into the virtual instrument (the
// exact bytes in its memory), and the failures: no archive file, a damaged one, a lost link.
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QProcess>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>

#include "FormFixture.h"
#include "PrivatePostgres.h"
#include "archive/ArchiveRecorder.h"
#include "archive/ArchiveSnapshot.h"
#include "archive/ArchiveSettings.h"
#include "archive/ArchiveStore.h"
#include "archive/forms/Archive_.h"
#include "record/AdjustmentProtocol.h"
#include "record/AreaText.h"
#include "session/AdjustmentFile.h"
#include "session/Connection.h"

namespace erm::test {
namespace {

// the private server, when a test started it, stops with the test program
class StopPostgres : public ::testing::Environment {
 public:
  void TearDown() override { PrivatePostgres::Instance().Shutdown(); }
};
// GoogleTest takes ownership of the registered environment and deletes it itself, so this pointer
// must not be deleted. Registering from a static initialiser puts it in place before the tests
// run, and its TearDown runs once after the last of them.
[[maybe_unused]] auto* const kPostgres = ::testing::AddGlobalTestEnvironment(new StopPostgres);

// Fixed day and fixed seconds let the tests spell out the displayed times as literals: At(9, 0) is
// shown as "03.11.2026 09:00:05". Changing the day or the 5 here breaks those expected strings
// across the tests below.
QDateTime At(int hour, int minute) { return QDateTime(QDate(2026, 11, 3), QTime(hour, minute, 5)); }

// Fixture that keeps one temporary folder per test and fills an archive with known rows. The byte
// images it holds come from the virtual instrument's memory, so the instrument must be running
// before FillArchive is called. A test that checks an archive not yet created simply never calls
// FillArchive.
class ArchiveFormTest : public FormTest {
 protected:
  void SetUp() override {
    FormTest::SetUp();
    // Only the path is composed here and no file is made. The test of a missing archive relies on
    // that when it checks that opening the window leaves the path empty.
    file_ = dir_.filePath(QStringLiteral("archive.sqlite"));
  }

  // The archive of two cranes: an identified one with two visits (the area as found and after a
  // changed crane name and capacity, a journal with a failed line) and one known by its name only,
  // whose visit was kept locally and read the logger area.
  void FillArchive() {
    TArchiveLocation l;
    l.file = file_;
    FillArchive(l);
  }
  // The ASSERT macros return from this function only, not from the test that called it. A caller
  // that goes on to use the archive has to look at HasFatalFailure, as OpenOverFilledArchive does.
  void FillArchive(const TArchiveLocation& l) {
    TArchiveStore store;
    ASSERT_TRUE(store.Open(l)) << store.LastError().toStdString();
    TCraneIdentity known;
    known.registration = QStringLiteral("Рег. № 12345-К");
    known.craneFactory = QStringLiteral("Зав. № 2381");
    known.limiterFactory = QStringLiteral("Зав. № 30571");
    known.name = QStringLiteral("Автокран 25т");
    TCraneIdentity byName;
    byName.name = QStringLiteral("Кран \"Ивановец\"; 'КС-35'");
    byName.dataVersion = kDataVersionCurrent;
    // EnsureCrane gives back the crane's id, with an empty string standing for failure here. The
    // second crane carries neither registration nor factory numbers, which is what makes the
    // window list it as "не идентифицирован" and lets it be joined to another.
    const QString craneA = store.EnsureCrane(known), craneB = store.EnsureCrane(byName);
    ASSERT_FALSE(craneA.isEmpty());
    ASSERT_FALSE(craneB.isEmpty());

    // The id is left empty and is filled in by AddVisit. The packed clock value is the
    // instrument's own time and is shown as "3.11.26  9:00:05"; the final true marks the visit as
    // sent, which leaves the last column of the list blank.
    TVisitRow first{{}, craneA, At(9, 0), At(9, 40), QStringLiteral("Петров"), QStringLiteral("/dev/ttyACM0"),
                    kDataVersionCurrent, PackDateTime(At(9, 0)), true};
    // No end time and no instrument clock, so both cells are expected to show a dash. It starts
    // later than the first visit, so it takes row 0 of the list and pushes that visit to row 1.
    TVisitRow second{{}, craneA, At(14, 0), {}, QStringLiteral("Сидоров"), QStringLiteral("COM3"), kDataVersionCurrent,
                     std::nullopt, true};
    TVisitRow local{{}, craneB, At(11, 0), At(11, 5), QStringLiteral("Петров"), QStringLiteral("/dev/ttyUSB0"),
                    kDataVersionCurrent, std::nullopt, false};
    // The ids written into the rows by AddVisit are needed by the snapshots and journal lines
    // below, so the visits have to be stored first.
    ASSERT_TRUE(store.AddVisit(first) && store.AddVisit(second) && store.AddVisit(local));
    visitFirst_ = first.id;

    // Reads the image straight from the instrument's memory, without a connection, so it leaves no
    // trace on the wire.
    asFound_ = vi->Peek(mem::AdjustmentImageSave.addr, mem::AdjustmentImageSave.len);
    changed_ = asFound_;
    // Six bytes replace six, so the image keeps its length and the later fields keep their
    // offsets. The explicit length is needed because QByteArray would otherwise stop at the first
    // zero. The tail of the longer old name stays behind the zeros, and the name still has to read
    // as "KC-2".
    changed_.replace(int(mem::CraneName.addr - mem::AdjustmentImageSave.addr), 6, QByteArray("KC-2\0\0", 6));
    changed_.replace(int(mem::TelescopingCapacity.addr - mem::AdjustmentImageSave.addr), 4, Le32(0x40000000));  // 2.0 for 3.0
    // The second and third snapshots hold the same bytes, changed_, under different visits. The
    // comparison that must find no differences depends on this pair, and the first two differ in
    // exactly the two fields replaced above.
    ASSERT_FALSE(store.AddSnapshot(first.id, QStringLiteral("как найдено"), mem::AdjustmentImageSave.addr, asFound_, At(9, 1)).isEmpty());
    ASSERT_FALSE(store.AddSnapshot(first.id, QStringLiteral("после посещения"), mem::AdjustmentImageSave.addr, changed_, At(9, 39)).isEmpty());
    ASSERT_FALSE(store.AddSnapshot(second.id, QStringLiteral("как найдено"), mem::AdjustmentImageSave.addr, changed_, At(14, 1)).isEmpty());
    // Eighteen bytes from an address outside the adjustment image: one full hex line of sixteen
    // and a second line of two. The buttons that need an adjustment area must stay disabled for
    // it.
    ASSERT_FALSE(store.AddSnapshot(local.id, QStringLiteral("регистратор"), mem::LoggerAreaMarker.addr,
                                   QByteArray::fromHex("55aa01020304050607080910111213141516"), At(11, 2)).isEmpty());

    // The old bytes are cut from the as-found image by the offset from 0x7000: the name at 0x7E15
    // lies at 0xE15. The journal test cuts the same six bytes again to work out the text of the
    // cell.
    TJournalRow ok{{}, first.id, 1, At(9, 10), mem::CraneName.addr, 6, asFound_.mid(int(mem::CraneName.addr - 0x7000), 6),
                   QByteArray("KC-2\0\0", 6), QStringLiteral("crane name"), QStringLiteral("ПРИМЕНИТЬ (грузовые характеристики)"),
                   true, {}};
    // A failed write has no old bytes, a false result and a reason. The window must show the empty
    // cell as empty and put the reason after "НЕ ЗАПИСАНО: ".
    TJournalRow cut{{}, first.id, 2, At(9, 20), mem::TelescopingCapacity.addr, 4, {}, Le32(0x40000000),
                    QStringLiteral("TelescopingCapacity"), QStringLiteral("индикации"), false, QStringLiteral("нет ответа")};
    ASSERT_TRUE(store.AddJournal(ok) && store.AddJournal(cut));
  }

  // "Сервис" opened with a click on its title, the archive's entry reached with the arrow keys.
  // primary: the archive the window reads instead of the main window's ("-": the main window's own)
  TArchive_Form* OpenWindow(const QString& primary = {}) {
    // The main window must exist before this is called. Since the function returns a pointer it
    // cannot use ASSERT, so each failure is recorded with ADD_FAILURE and null is returned; the
    // calling test has to check for null before touching the window.
    auto* archive = form->FindForm<TArchive_Form>();
    if (!archive) {
      ADD_FAILURE() << "no archive window";
      return nullptr;
    }
    // With an empty primary both places are file_, so the archive read and the local one are the
    // same file. The function handed over copies primary but reads file_ through the fixture,
    // which outlives the test body.
    if (primary != QStringLiteral("-"))
      archive->SetPlaces([this, primary] { return TArchivePlaces{primary.isEmpty() ? file_ : primary, file_}; });
    QMenuBar* bar = form->menuBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(form->N10->menuAction()).center());
    if (!WaitUntil([&] { return form->N10->isVisible(); }, 2000)) {
      ADD_FAILURE() << "the Сервис menu did not open";
      return nullptr;
    }
    // The entry is looked for by what is active, not by its position, so items may be added above
    // it. Eight presses are the limit, which ends the loop with a clear failure instead of running
    // forever when the entry cannot be reached.
    for (int i = 0; i < 8 && form->N10->activeAction() != form->NArchive; ++i) QTest::keyClick(form->N10, Qt::Key_Down);
    if (form->N10->activeAction() != form->NArchive) {
      ADD_FAILURE() << "the arrow keys do not reach the archive entry";
      return nullptr;
    }
    QTest::keyClick(form->N10, Qt::Key_Return);
    if (!WaitUntil([&] { return archive->isVisible(); }, 2000)) {
      ADD_FAILURE() << "the archive window did not open";
      return nullptr;
    }
    return archive;
  }

  // The main window on the virtual instrument, the archive filled, the archive window opened from the menu.
  TArchive_Form* OpenOverFilledArchive() {
    // The order matters: the profile starts the instrument, and only then is there a port name to
    // build the main window on. No connection is made here, so tests that start this way see the
    // window as it is without an instrument.
    if (!StartProfile() || !MakeForm(vi->PortName())) {
      ADD_FAILURE() << "no main window on the virtual instrument";
      return nullptr;
    }
    FillArchive();
    // A failed ASSERT inside FillArchive ends only that function, so the failure is looked up here
    // before the window is opened over a half-filled archive.
    return ::testing::Test::HasFatalFailure() ? nullptr : OpenWindow();
  }

  // QTableWidget returns null for a cell that was never set, so such a cell is read as an empty
  // string. An expected list therefore cannot tell an unset cell from an empty one.
  static QStringList Column(const QTableWidget* t, int column) {
    QStringList out;
    for (int r = 0; r < t->rowCount(); ++r) out << (t->item(r, column) ? t->item(r, column)->text() : QString());
    return out;
  }
  static QStringList Row(const QTableWidget* t, int row) {
    QStringList out;
    for (int c = 0; c < t->columnCount(); ++c) out << (t->item(row, c) ? t->item(row, c)->text() : QString());
    return out;
  }
  // visualItemRect is given in the viewport's coordinates, so the click goes to the viewport and
  // not to the table. The row must have an item in column 0, as it is used without a check.
  static void Click(QTableWidget* t, int row, Qt::KeyboardModifiers mods = {}) {
    QTest::mouseClick(t->viewport(), Qt::LeftButton, mods, t->visualItemRect(t->item(row, 0)).center());
  }
  // The first crane, its older visit and the snapshots of the given rows.
  void ChooseFirstVisit(TArchive_Form* w, QList<int> snapshotRows) {
    // Visits are listed newest first, so row 1 is the 09:00 visit. Each click refills the lists to
    // the right of it, which is why crane, visit and snapshots are clicked in this order.
    Click(w->CraneList, 0);
    Click(w->VisitList, 1);
    // The first snapshot is clicked plainly and replaces whatever was chosen; the following ones
    // are added with Ctrl. For {0, 1} that is a plain click on row 0 and a Ctrl click on row 1.
    for (int i = 0; i < snapshotRows.size(); ++i) Click(w->SnapshotList, snapshotRows[i], i ? Qt::ControlModifier : Qt::KeyboardModifiers{});
  }

  QTemporaryDir dir_;
  QString file_;
  QString visitFirst_;
  // Both stay empty until FillArchive has run: the instrument's image as read, and the copy with
  // another crane name and capacity.
  QByteArray asFound_, changed_;
};

// Walks the window from left to right without connecting: search, visits, snapshots, text and
// journal. Clicks made in one step decide what the next step sees, so the blocks cannot be
// reordered freely.
TEST_F(ArchiveFormTest, CranesAreFoundAsTypedAndShowTheirVisitsJournalAndSnapshots) {
  ASSERT_TRUE(StartProfile());
  ASSERT_TRUE(MakeForm(vi->PortName()));
  FillArchive();
  EXPECT_EQ(form->NArchive->text(), QStringLiteral("Архив обслуживания…"));
  TArchive_Form* w = OpenWindow();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->windowTitle(), QStringLiteral("Архив обслуживания"));
  EXPECT_FALSE(w->StatusLabel->isVisible());

  EXPECT_EQ(Column(w->CraneList, 0), (QStringList{QStringLiteral("Автокран 25т"), QStringLiteral("Кран \"Ивановец\"; 'КС-35'")}));
  EXPECT_EQ(Row(w->CraneList, 1), (QStringList{QStringLiteral("Кран \"Ивановец\"; 'КС-35'"), QStringLiteral("не идентифицирован"), {}, {}}));
  // the search filters as the engineer types: name, registration and factory numbers, quotes taken as text
  const struct {
    const char* typed;
    QStringList found;
  } searches[] = {
      {"12345", {QStringLiteral("Автокран 25т")}},
      {"30571", {QStringLiteral("Автокран 25т")}},
      {"\"Ивановец\"; '", {QStringLiteral("Кран \"Ивановец\"; 'КС-35'")}},
      {"ран", {QStringLiteral("Автокран 25т"), QStringLiteral("Кран \"Ивановец\"; 'КС-35'")}},
      {"нет такого", {}},
  };
  // The box is cleared before typing so that each search starts from the full list. "ран" finds
  // both cranes because it matches inside a word, while the typed quotes and semicolon must be
  // matched literally and not end the query.
  for (const auto& s : searches) {
    w->SearchEdit->clear();
    Keys(w->SearchEdit, QString::fromUtf8(s.typed));
    EXPECT_EQ(Column(w->CraneList, 0), s.found) << s.typed;
  }
  // Brings the full list back, so that the row numbers clicked below mean the same cranes as
  // before the searches.
  w->SearchEdit->clear();

  // the latest visit first and chosen; the one kept locally says it is not sent
  Click(w->CraneList, 0);
  ASSERT_EQ(w->VisitList->rowCount(), 2);
  EXPECT_EQ(Row(w->VisitList, 0), (QStringList{QStringLiteral("03.11.2026 14:00:05"), QStringLiteral("—"), QStringLiteral("Сидоров"),
                                               QStringLiteral("COM3"), QStringLiteral("55AA0405"), QStringLiteral("—"), {}}));
  EXPECT_EQ(Row(w->VisitList, 1), (QStringList{QStringLiteral("03.11.2026 09:00:05"), QStringLiteral("03.11.2026 09:40:05"),
                                               QStringLiteral("Петров"), QStringLiteral("/dev/ttyACM0"), QStringLiteral("55AA0405"),
                                               QStringLiteral("3.11.26  9:00:05"), {}}));
  // The other crane's visit was stored with the sent flag off, so the last column carries the note
  // that is blank for the first crane.
  Click(w->CraneList, 1);
  EXPECT_EQ(Column(w->VisitList, 6), QStringList{QStringLiteral("не отправлено")});
  // a snapshot of another area than the adjustment: its bytes in hex
  EXPECT_EQ(Row(w->SnapshotList, 0).mid(0, 4), (QStringList{QStringLiteral("03.11.2026 11:02:05"), QStringLiteral("регистратор"),
                                                           QStringLiteral("0x030000"), QStringLiteral("18")}));
  EXPECT_EQ(w->SnapshotView->toPlainText(), QStringLiteral("# память прибора 0x030000, 18 байт\n"
                                                           "030000  55 AA 01 02 03 04 05 06 07 08 09 10 11 12 13 14\n"
                                                           "030010  15 16\n"));
  // The chosen snapshot is not of the adjustment area, and it is the only one chosen, so none of
  // the five actions applies to it.
  for (QPushButton* b : {w->CompareButton, w->SaveTextButton, w->SaveFileButton, w->PrintButton, w->RestoreButton})
    EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();

  ChooseFirstVisit(w, {0});
  EXPECT_EQ(Column(w->SnapshotList, 1), (QStringList{QStringLiteral("как найдено"), QStringLiteral("после посещения")}));
  // The list shows the first sixteen characters of the content hash. Working it out from asFound_
  // proves that the stored bytes are those read from the instrument.
  EXPECT_EQ(w->SnapshotList->item(0, 4)->text(), ContentHash(asFound_).left(16));
  EXPECT_EQ(w->ViewCaption->text(), QStringLiteral("снимок «как найдено» от 03.11.2026 09:01:05"));
  TAdjustmentArea area;
  // std::copy does not check the room at the target, so the area must be at least as long as the
  // saved image. The same text function then gives the expected view, which ties the window to
  // AreaToText.
  std::copy(asFound_.begin(), asFound_.end(), area.bytes.begin());
  EXPECT_EQ(w->SnapshotView->toPlainText(), AreaToText(area));
  // without an instrument: the file, the text and the protocol, no restore and no comparison with it
  EXPECT_TRUE(w->SaveFileButton->isEnabled());
  EXPECT_TRUE(w->SaveTextButton->isEnabled());
  EXPECT_TRUE(w->PrintButton->isEnabled());
  EXPECT_FALSE(w->RestoreButton->isEnabled());
  // A comparison needs either a second chosen snapshot or a connected instrument, and here there
  // is neither.
  EXPECT_FALSE(w->CompareButton->isEnabled());

  ASSERT_EQ(w->JournalList->rowCount(), 2);
  // The new bytes are the name as stored: 4B 43 2D 32 is "KC-2", followed by its two zeros. The
  // old bytes come from offset 0xE15 of the as-found image.
  EXPECT_EQ(Row(w->JournalList, 0),
            (QStringList{QStringLiteral("03.11.2026 09:10:05"), QStringLiteral("0x007E15"), QStringLiteral("6"),
                         QStringLiteral("crane name"), QStringLiteral("ПРИМЕНИТЬ (грузовые характеристики)"),
                         QString::fromLatin1(asFound_.mid(0xE15, 6).toHex(' ').toUpper()), QStringLiteral("4B 43 2D 32 00 00"),
                         QStringLiteral("записано")}));
  // The value 0x40000000 is kept in little-endian order, so it reads "00 00 00 40". The old value
  // is blank because this line was stored without one.
  EXPECT_EQ(Row(w->JournalList, 1),
            (QStringList{QStringLiteral("03.11.2026 09:20:05"), QStringLiteral("0x007EB6"), QStringLiteral("4"),
                         QStringLiteral("TelescopingCapacity"), QStringLiteral("индикации"), {}, QStringLiteral("00 00 00 40"),
                         QStringLiteral("НЕ ЗАПИСАНО: нет ответа")}));
  // Only a difference between the two colours is required, so the palette can change without
  // breaking the test.
  EXPECT_NE(w->JournalList->item(1, 0)->foreground().color(), w->JournalList->item(0, 0)->foreground().color());

  // Escape closes it as its close box does
  QTest::keyClick(w->SnapshotList, Qt::Key_Escape);
  EXPECT_FALSE(w->isVisible());
}

TEST_F(ArchiveFormTest, TheWindowShowsTheVisitTheWindowProgramRecords) {
  ASSERT_TRUE(StartProfile());
  ASSERT_TRUE(MakeForm(vi->PortName()));
  // The archive is set before connecting, so that the visit opened by the connection is recorded
  // in this file.
  form->SetArchive(file_, file_);
  ASSERT_TRUE(ConnectAccepted());
  ASSERT_TRUE(form->NArchiveSnapshot->isEnabled());
  form->NArchiveSnapshot->trigger();
  // The window reads the file through its own store, so the recorder's pending rows must be
  // written out before the window opens.
  form->ArchiveRecorder()->Flush();
  TArchive_Form* w = OpenWindow(QStringLiteral("-"));
  ASSERT_NE(w, nullptr);
  EXPECT_FALSE(w->StatusLabel->isVisible()) << w->StatusLabel->text().toStdString();
  // Nothing is clicked in this test before these checks: the window itself has to choose the
  // crane, its visit and its snapshot when it opens.
  ASSERT_EQ(w->VisitList->rowCount(), 1);
  EXPECT_EQ(w->VisitList->item(0, 3)->text(), vi->PortName());
  ASSERT_EQ(Column(w->SnapshotList, 1), QStringList{QStringLiteral("по запросу")});
  const QByteArray stored = vi->Peek(mem::AdjustmentImageSave.addr, mem::AdjustmentImageSave.len);
  EXPECT_EQ(w->SnapshotList->item(0, 4)->text(), ContentHash(stored).left(16));
  TAdjustmentArea area;
  std::copy(stored.begin(), stored.end(), area.bytes.begin());
  EXPECT_EQ(w->SnapshotView->toPlainText(), AreaToText(area));
  // the connected instrument and its snapshot agree
  ASSERT_TRUE(w->CompareButton->isEnabled());
  // With one snapshot chosen the other side of the comparison is the connected instrument. Nothing
  // has changed its adjustment area since the snapshot, so the answer must be that there is no
  // difference.
  QTest::mouseClick(w->CompareButton, Qt::LeftButton);
  EXPECT_EQ(w->SnapshotView->toPlainText(), kArchiveNoDifference);
}

// The crane known by its name only, chosen with Ctrl beside the crane it is, joined by "Присоединить"
// after the question: its visit moves there and its entry goes; No changes nothing, and two
// identified cranes are no pair to join.
TEST_F(ArchiveFormTest, CraneKnownByNameIsJoinedToTheCraneItIsAfterTheQuestion) {
  // The join is tried twice with the same selection, first refused and then accepted, so the
  // refusal must leave both the selection and the button as they were.
  TArchive_Form* w = OpenOverFilledArchive();
  ASSERT_NE(w, nullptr);
  Click(w->CraneList, 0);
  EXPECT_FALSE(w->JoinButton->isEnabled());
  Click(w->CraneList, 1, Qt::ControlModifier);
  ASSERT_TRUE(w->JoinButton->isEnabled());
  EXPECT_EQ(Column(w->VisitList, 6), QStringList{kArchiveNotSent});  // the visits of the crane clicked last

  const QString question = QStringLiteral(
      "Посещения крана «Кран \"Ивановец\"; 'КС-35'» (не идентифицирован, посещений: 1) перенести к крану "
      "«Автокран 25т», рег. № Рег. № 12345-К?\nЗапись неидентифицированного крана будет удалена.");
  // The queued answers are taken by the questions as they come up, and false stands for No. An
  // answer has to be queued before the click, because the question is answered while the click is
  // being handled.
  prompts.answers << false;
  QTest::mouseClick(w->JoinButton, Qt::LeftButton);
  EXPECT_EQ(prompts.Texts(), QStringList{question});
  EXPECT_EQ(w->CraneList->rowCount(), 2);

  // The shown texts pile up from one question to the next, so they are cleared to let the second
  // check see only its own question.
  prompts.shown.clear();
  prompts.answers << true;
  QTest::mouseClick(w->JoinButton, Qt::LeftButton);
  EXPECT_EQ(prompts.Texts(), QStringList{question});
  EXPECT_EQ(Column(w->CraneList, 0), QStringList{QStringLiteral("Автокран 25т")});
  // The joined crane now has visits from 14:00, 11:00 and 09:00 in that order, so the moved visit
  // has taken its place by time and not at the end.
  EXPECT_EQ(Column(w->VisitList, 2), (QStringList{QStringLiteral("Сидоров"), QStringLiteral("Петров"), QStringLiteral("Петров")}));
  EXPECT_FALSE(w->JoinButton->isEnabled());
  // A separate store reads the file again to prove that the join was saved and not just displayed:
  // two cranes became one, and the three visits are still there.
  TArchiveStore store;
  TArchiveLocation l;
  l.file = file_;
  ASSERT_TRUE(store.Open(l));
  EXPECT_EQ(store.CountRows(QStringLiteral("cranes")), 1);
  EXPECT_EQ(store.CountRows(QStringLiteral("visits")), 3);
}

TEST_F(ArchiveFormTest, TwoSnapshotsCompareByFieldName) {
  TArchive_Form* w = OpenOverFilledArchive();
  ASSERT_NE(w, nullptr);
  ChooseFirstVisit(w, {0, 1});
  EXPECT_EQ(w->ChosenSnapshots().size(), 2);
  ASSERT_TRUE(w->CompareButton->isEnabled());
  QTest::mouseClick(w->CompareButton, Qt::LeftButton);
  EXPECT_EQ(w->ViewCaption->text(), QStringLiteral("Сравнение: снимок «как найдено» от 03.11.2026 09:01:05 и снимок «после посещения» от "
                                                   "03.11.2026 09:39:05"));
  // The first chosen snapshot is the old side and the second the new one. The figures in brackets
  // are the bits of the single-precision value: 3 is 40400000 and 2 is 40000000. Only the two
  // fields altered by FillArchive may appear.
  EXPECT_EQ(w->SnapshotView->toPlainText().split(u'\n'),
            (QStringList{QStringLiteral("--- снимок «как найдено» от 03.11.2026 09:01:05"),
                         QStringLiteral("+++ снимок «после посещения» от 03.11.2026 09:39:05"), QStringLiteral("[Наименование крана]"),
                         QStringLiteral("  значение @0x7E15: \"Автокран 25т телескоп 21.75м\" -> \"KC-2\""),
                         QStringLiteral("[TelescopingCapacity]"), QStringLiteral("  значение @0x7EB6: 3 (40400000) -> 2 (40000000)")}));
  // the same snapshot twice says so
  Click(w->VisitList, 0);
  // Both visits chosen together show their snapshots in one list, two from the first visit and one
  // from the second. Rows 1 and 2 are the pair with equal bytes, taken at 09:39 and 14:01.
  Click(w->VisitList, 1, Qt::ControlModifier);
  ASSERT_EQ(w->SnapshotList->rowCount(), 3);
  Click(w->SnapshotList, 1);
  Click(w->SnapshotList, 2, Qt::ControlModifier);
  QTest::mouseClick(w->CompareButton, Qt::LeftButton);
  EXPECT_EQ(w->SnapshotView->toPlainText(), QStringLiteral("Различий нет."));
  EXPECT_TRUE(prompts.shown.isEmpty());
}

TEST_F(ArchiveFormTest, SnapshotComparedWithTheConnectedInstrumentReadsItsAreaWithThePollPaused) {
  ASSERT_TRUE(StartProfile());
  ASSERT_TRUE(ConnectAccepted());
  FillArchive();
  TArchive_Form* w = OpenWindow();
  ASSERT_NE(w, nullptr);
  ChooseFirstVisit(w, {1});
  ASSERT_TRUE(w->CompareButton->isEnabled());
  // Lets a poll tick go by before the log is cleared, so the log starts with the poll known to be
  // running.
  ASSERT_TRUE(WaitTicks(1));
  vi->ClearWireLog();
  QTest::mouseClick(w->CompareButton, Qt::LeftButton);
  const QString port = InstrumentOrigin(vi->PortName());
  // The instrument still holds the as-found image, so the differences run the other way from the
  // comparison of two snapshots: 2 becomes 3. The snapshot is the old side and the instrument the
  // new one.
  EXPECT_EQ(w->SnapshotView->toPlainText().split(u'\n'),
            (QStringList{QStringLiteral("--- снимок «после посещения» от 03.11.2026 09:39:05"), QStringLiteral("+++ ") + port,
                         QStringLiteral("[Наименование крана]"),
                         QStringLiteral("  значение @0x7E15: \"KC-2\" -> \"Автокран 25т телескоп 21.75м\""),
                         QStringLiteral("[TelescopingCapacity]"), QStringLiteral("  значение @0x7EB6: 2 (40000000) -> 3 (40400000)")}));
  // One read of the whole image must be the only transfer. A poll request slipping in between
  // would show up here as a second entry, and the timer is checked afterwards to be running again.
  EXPECT_EQ(Transfers(Frames()), QList<Frame>{R(mem::AdjustmentImageSave.addr, mem::AdjustmentImageSave.len)});
  for (const Frame& f : Frames()) EXPECT_FALSE(f.write) << f;
  EXPECT_TRUE(form->Timer2->isActive());

  // the cable pulled as the area is read: the lost link is said, the window stays with what it shows
  vi::FaultRule unplug;
  unplug.kind = vi::FaultKind::Unplug;
  unplug.addrLo = mem::AdjustmentImageSave.addr;
  // The range includes its last address, hence the minus one. It covers the image exactly, so the
  // link is lost by the read of the comparison.
  unplug.addrHi = mem::AdjustmentImageSave.addr + mem::AdjustmentImageSave.len - 1;
  vi->AddFault(unplug);
  QTest::mouseClick(w->CompareButton, Qt::LeftButton);
  EXPECT_EQ(prompts.Texts(), QStringList{kStatusLinkLost});
  EXPECT_TRUE(WaitForStatus(kStatusLinkLost));
  EXPECT_TRUE(w->isVisible());
  EXPECT_EQ(w->SnapshotList->rowCount(), 2);
  // With the link gone one chosen snapshot has nothing to be compared with and nowhere to be
  // restored to. Saving it to a file needs only the archive and stays possible.
  EXPECT_FALSE(w->CompareButton->isEnabled());
  EXPECT_FALSE(w->RestoreButton->isEnabled());
  EXPECT_TRUE(w->SaveFileButton->isEnabled());
}

TEST_F(ArchiveFormTest, SnapshotSavedAsTextAndAsBackupFile) {
  TArchive_Form* w = OpenOverFilledArchive();
  ASSERT_NE(w, nullptr);
  ChooseFirstVisit(w, {1});
  const QString text = dir_.filePath(QStringLiteral("after.txt"));
  // The paths are handed out in the order they were queued, so they must follow the order of the
  // two clicks: the text first, then the backup. The second is given without an extension on
  // purpose.
  prompts.paths << text << dir_.filePath(QStringLiteral("after"));
  QTest::mouseClick(w->SaveTextButton, Qt::LeftButton);
  QTest::mouseClick(w->SaveFileButton, Qt::LeftButton);
  EXPECT_TRUE(prompts.Texts().isEmpty()) << prompts.Texts().join(u'\n').toStdString();

  QFile t(text);
  ASSERT_TRUE(t.open(QIODevice::ReadOnly));
  TAdjustmentArea read;
  QString message;
  ASSERT_TRUE(LoadAreaTextFile(text, read, message)) << message.toStdString();
  // Reads the saved text back into an area and compares the bytes, which proves that the text
  // carries the whole image and not only the fields a reader would notice.
  EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(read.bytes.data()), qsizetype(read.bytes.size())), changed_);
  EXPECT_EQ(QString::fromUtf8(t.readAll()), w->SnapshotView->toPlainText());
  // the backup's name rule: ".fjp" appended; the bytes are the snapshot's
  QFile f(dir_.filePath(QStringLiteral("after.fjp")));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), changed_);

  // a file that cannot be written is said, in the program's words
  prompts.paths << dir_.filePath(QStringLiteral("no such folder/after.fjp"));
  QTest::mouseClick(w->SaveFileButton, Qt::LeftButton);
  ASSERT_EQ(prompts.Texts().size(), 1);
  // Only the beginning is compared, up to the line break, as the rest may differ from one system
  // to another.
  EXPECT_TRUE(prompts.Texts().first().startsWith(kTextSaveError + u'\n')) << prompts.Texts().first().toStdString();
}

TEST_F(ArchiveFormTest, RestoreFromASnapshotAsksAndWritesItsBytesIntoTheInstrument) {
  ASSERT_TRUE(StartProfile());
  ASSERT_TRUE(MakeForm(vi->PortName()));
  // the visit of this connection journalled apart from the archive the window reads
  TArchiveLocation visits;
  visits.file = dir_.filePath(QStringLiteral("visits.sqlite"));
  // The recorder is created before the connection so that it sees the visit from its start. Its
  // own file keeps these journal lines out of the archive the window shows, whose rows are chosen
  // by number.
  auto recorder = std::make_unique<TArchiveRecorder>(form->Session(), visits, visits);
  ASSERT_TRUE(ConnectAccepted());
  FillArchive();
  TArchive_Form* w = OpenWindow();
  ASSERT_NE(w, nullptr);
  ChooseFirstVisit(w, {1});
  ASSERT_TRUE(w->RestoreButton->isEnabled());

  // No: nothing is written
  vi->ClearWireLog();
  prompts.answers << false;
  QTest::mouseClick(w->RestoreButton, Qt::LeftButton);
  EXPECT_EQ(prompts.Texts(), QStringList{kTextReplaceQuestion});
  for (const Frame& f : Frames()) EXPECT_FALSE(f.write) << f;
  EXPECT_EQ(vi->Peek(mem::AdjustmentImageSave.addr, mem::AdjustmentImageSave.len), asFound_);

  // Yes: the restore of the file commands, its bytes in the instrument, the window still open
  prompts.shown.clear();
  prompts.answers << true;
  QTest::mouseClick(w->RestoreButton, Qt::LeftButton);
  EXPECT_EQ(prompts.Texts(), QStringList{kTextReplaceQuestion});
  // The comparison covers the length of the restore area, taken from the start of the snapshot.
  // Reading the memory directly checks what was written and not what the window believes it wrote.
  EXPECT_EQ(vi->Peek(mem::AdjustmentImageRestore.addr, mem::AdjustmentImageRestore.len),
            changed_.left(int(mem::AdjustmentImageRestore.len)));
  EXPECT_EQ(form->Edit1->text(), QStringLiteral("KC-2"));
  EXPECT_TRUE(w->isVisible());
  EXPECT_TRUE(form->Timer2->isActive());

  // every write of the restore, the re-read's included, is journalled as the window's button
  const QString visit = recorder->VisitId();
  recorder->EndVisit();
  recorder->Flush();
  recorder.reset();
  TArchiveStore store;
  ASSERT_TRUE(store.Open(visits));
  QStringList restoreOrigins;
  bool restoring = false;
  for (const TJournalRow& j : store.Journal(visit)) {
    // Connecting may have put its own lines in the journal. The restore is recognised by its first
    // write, to the record count of the mode table, and from there on each line is collected.
    restoring = restoring || j.address == mem::ModeRecordCount.addr;
    if (restoring) restoreOrigins << j.origin;
  }
  // Without a lower limit an empty list would equal the empty expected list below, and the test
  // would pass with nothing journalled.
  ASSERT_GE(restoreOrigins.size(), 3);
  EXPECT_EQ(restoreOrigins, QStringList(restoreOrigins.size(), QStringLiteral("Загрузить в прибор (Архив обслуживания)")));
}

TEST_F(ArchiveFormTest, ProtocolOfASnapshotOpensThePrintPreview) {
  TArchive_Form* w = OpenOverFilledArchive();
  ASSERT_NE(w, nullptr);
  ChooseFirstVisit(w, {1});
  QTest::mouseClick(w->PrintButton, Qt::LeftButton);
  // The dialog is looked up after the click has returned, so the preview must not block the caller
  // while it is open.
  QPrintPreviewDialog* dialog = w->findChild<QPrintPreviewDialog*>(QStringLiteral("ProtocolPreview"));
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Протокол юстировки: KC-2"));
  auto* pages = dialog->findChild<QPrintPreviewWidget*>();
  ASSERT_NE(pages, nullptr);
  // The pages are laid out after the dialog is shown, so their number is waited for instead of
  // being read at once.
  EXPECT_TRUE(WaitUntil([&] { return pages->pageCount() > 0; }, 5000));
  EXPECT_TRUE(prompts.shown.isEmpty());
  // the visit's engineer signs its snapshot's protocol, whoever prints it now
  SetConfiguredEngineer(QStringLiteral("Иванов"));
  const QString pdf = dir_.filePath(QStringLiteral("snapshot.pdf"));
  // Naming an output file turns the print into a PDF file, so no real printer is needed.
  dialog->printer()->setOutputFileName(pdf);
  pages->print();
  QProcess text;
  // Needs the pdftotext program on the machine that runs the test; the lone dash sends the text to
  // standard output. If the program cannot be started the wait returns false and the test fails
  // there.
  text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
  ASSERT_TRUE(text.waitForFinished(20000));
  const QString body = QString::fromUtf8(text.readAllStandardOutput());
  // The name of the visit's engineer must appear although another one has just been configured.
  // The space after the label may be of any width, since the layout option pads the columns.
  EXPECT_TRUE(body.contains(QRegularExpression(QStringLiteral("Инженер:\\s+Петров\n")))) << body.right(400).toStdString();
  SetConfiguredEngineer(QString());
  dialog->close();
}

TEST_F(ArchiveFormTest, AnArchiveThatCannotBeReadIsSaidInTheWindow) {
  ASSERT_TRUE(StartProfile());
  ASSERT_TRUE(MakeForm(vi->PortName()));
  // none yet: nothing is created by looking
  TArchive_Form* w = OpenWindow();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->StatusLabel->text(), QStringLiteral("В архиве нет записей: файл %1 ещё не создан.").arg(file_));
  EXPECT_TRUE(w->StatusLabel->isVisible());
  EXPECT_FALSE(QFile::exists(file_));
  EXPECT_EQ(w->CraneList->rowCount(), 0);

  // a damaged file is refused and left as it is
  QFile damaged(file_);
  ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
  // The file begins with the sixteen bytes that open a real SQLite file, so it cannot be refused
  // by its first bytes alone. With the 4000 bytes of filler it is 4016 long, the size checked
  // again after the refusal.
  damaged.write(QByteArray("SQLite format 3\0", 16) + QByteArray(4000, '\x5A'));
  damaged.close();
  QTest::mouseClick(w->ReloadButton, Qt::LeftButton);
  EXPECT_TRUE(w->StatusLabel->text().startsWith(QStringLiteral("Архив %1 повреждён или не является базой данных").arg(file_)))
      << w->StatusLabel->text().toStdString();
  EXPECT_EQ(QFileInfo(file_).size(), 4016);
  EXPECT_TRUE(prompts.shown.isEmpty());
}

TEST_F(ArchiveFormTest, ALostCompanyDatabaseIsSaidAndTheLocalArchiveShownInItsPlace) {
  PrivatePostgres& pg = PrivatePostgres::Instance();
  ASSERT_TRUE(pg.Running()) << pg.Error().toStdString();
  ASSERT_TRUE(StartProfile());
  ASSERT_TRUE(MakeForm(vi->PortName()));
  // A fresh database holds only what FillArchive puts there, so the counts do not depend on other
  // tests that use the same server.
  const QString url = pg.NewDatabaseUrl();
  TArchiveLocation company;
  QString error;
  ASSERT_TRUE(ParseArchiveLocation(url, company, error)) << error.toStdString();
  FillArchive(company);
  {
    // what the laptop kept while the company database was out of reach
    TArchiveStore local;
    TArchiveLocation l;
    l.file = file_;
    ASSERT_TRUE(local.Open(l));
    TCraneIdentity field;
    field.name = QStringLiteral("КС-45717");
    TVisitRow v{{}, local.EnsureCrane(field), At(16, 0), At(16, 30), QStringLiteral("Петров"), QStringLiteral("COM4"),
                kDataVersionCurrent, std::nullopt, false};
    // The block closes this store before the window opens the same file. The visit is marked as
    // not sent, which is what the fallback view shows later.
    ASSERT_TRUE(local.AddVisit(v));
  }
  TArchive_Form* w = OpenWindow(url);
  ASSERT_NE(w, nullptr);
  // Two cranes show that the company database was read, as the local file holds only one.
  ASSERT_EQ(w->CraneList->rowCount(), 2);
  EXPECT_FALSE(w->StatusLabel->isVisible());
  ChooseFirstVisit(w, {0});
  const QString shown = w->SnapshotView->toPlainText();

  ASSERT_TRUE(pg.Stop());
  Click(w->CraneList, 1);
  EXPECT_TRUE(w->StatusLabel->isVisible());
  EXPECT_TRUE(w->StatusLabel->text().startsWith(QStringLiteral("Посещения не прочитаны"))) << w->StatusLabel->text().toStdString();
  // what was read stays on show, beside its own crane
  EXPECT_EQ(w->VisitList->rowCount(), 2);
  // The click moved the row before the read failed, so the window has to put the choice back to
  // the crane whose visits are still listed. Otherwise the visits would stand beside the wrong
  // crane.
  EXPECT_EQ(w->CraneList->currentRow(), 0);
  EXPECT_EQ(w->SnapshotView->toPlainText(), shown);

  QTest::mouseClick(w->ReloadButton, Qt::LeftButton);
  EXPECT_TRUE(w->StatusLabel->text().startsWith(QStringLiteral("Архив %1 недоступен").arg(company.Display())))
      << w->StatusLabel->text().toStdString();
  // Start and end of the message are checked apart, which leaves the database's own error text in
  // the middle free to vary.
  EXPECT_TRUE(w->StatusLabel->text().endsWith(QStringLiteral("Показан местный архив %1: посещения, ещё не отправленные в него.").arg(file_)))
      << w->StatusLabel->text().toStdString();
  EXPECT_EQ(Column(w->CraneList, 0), QStringList{QStringLiteral("КС-45717")});
  EXPECT_EQ(Column(w->VisitList, 6), QStringList{QStringLiteral("не отправлено")});
  EXPECT_TRUE(prompts.shown.isEmpty());
  // The server is shared by the whole test program, so it is started again for whichever test uses
  // it next.
  ASSERT_TRUE(pg.Start());
}

}  // namespace
}  // namespace erm::test
