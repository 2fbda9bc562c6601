// The session's visit recorded against the virtual instrument on a pty: the area as found read once
// before the first write (and never for a visit that writes nothing), every write a journal line with
// its field names, its bytes before and after and its outcome, the simulator's inputs folded into its
// switch's lines, and the company database lost in the middle of a visit.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>

#include "ArchiveTestSupport.h"
#include "InstrumentFixture.h"
#include "archive/ArchiveRecorder.h"
#include "calib/AdjustmentTable.h"
#include "charts/ModeTable.h"
#include "config/ConfigBlocks.h"
#include "session/AdjustmentFile.h"
#include "session/Session.h"
#include "simulator/CraneModel.h"

namespace erm::test {
namespace {

// Google Test takes ownership of the environment and runs its set-up before the first test. The
// registration happens in the initialiser of this constant, before main, so nothing has to read
// the pointer afterwards.
[[maybe_unused]] auto* const kPostgres = ::testing::AddGlobalTestEnvironment(new PostgresEnvironment);

// Only the file is filled in. The kind keeps its default, so this works as long as a default-made
// location means SQLite.
TArchiveLocation SqliteAt(const QString& file) {
  TArchiveLocation l;
  l.file = file;
  return l;
}

// A test calls Record, then Connect, makes its writes, then calls Finish and reads the archive
// back through store_. Record comes first because the recorder opens its visit when the session
// connects; JournalOfTheVisit needs the store that Finish opened.
class ArchiveRecorderTest : public VirtualInstrumentTest {
 protected:
  void SetUp() override {
    VirtualInstrumentTest::SetUp();
    // A failed ASSERT in the base class only returns from the base's SetUp, so the failure has to
    // be asked for here before going on.
    if (HasFatalFailure()) return;
    session_.SetMainProgress(&progress_);
  }
  void TearDown() override {
    // The recorder was built on session_, so it goes first, while the session is still open and
    // the instrument still there.
    recorder_.reset();
    session_.Close();
    VirtualInstrumentTest::TearDown();
  }
  void Record(const TArchiveLocation& primary, const TArchiveLocation& local) {
    recorder_ = std::make_unique<TArchiveRecorder>(session_, primary, local);
    // The lambda writes into the fixture, which outlives the recorder because TearDown destroys
    // the recorder first.
    QObject::connect(recorder_.get(), &TArchiveRecorder::Failed, [this](const QString& t) { failures_ << t; });
  }
  void Connect() {
    ASSERT_EQ(session_.Open(OnlyPortOf(vi)).status, ConnectStatus::Connected);
    ASSERT_TRUE(session_.ReadImage(ImageRepairs::ImageOnly).linkUp);
    // Drops the frames of opening and of reading the image, so that a test's transfers begin with
    // what it did itself.
    vi.ClearWireLog();
  }
  // ends the visit and opens what it left
  TArchiveStore& Finish() {
    // The order matters: EndVisit adds the visit's end to the writer's queue, Flush waits until
    // the queue is dealt with, and processEvents delivers what was posted to this thread, so
    // failures_ is complete when the test looks at it.
    recorder_->EndVisit();
    recorder_->Flush();
    QCoreApplication::processEvents();
    // EXPECT and not ASSERT, since a fatal assertion returns without a value and this method
    // returns a reference.
    EXPECT_TRUE(store_.Open(SqliteAt(file_))) << store_.LastError().toStdString();
    return store_;
  }
  QList<TJournalRow> JournalOfTheVisit() {
    // The recorder still gives the visit's id after the visit has ended, so this works after
    // Finish.
    return store_.Journal(recorder_->VisitId());
  }

  // Members are built in this order and destroyed in reverse: file_ takes its path from dir_, the
  // session is given a pointer to progress_, and the recorder uses session_. The directory is
  // removed last, after the store has let go of its file.
  QTemporaryDir dir_;
  QString file_ = dir_.filePath(QStringLiteral("archive.sqlite"));
  RecordingProgress progress_;
  TSession session_;
  std::unique_ptr<TArchiveRecorder> recorder_;
  TArchiveStore store_;
  QStringList failures_;
};

TEST_F(ArchiveRecorderTest, VisitThatWritesNothingCostsNoReadAndKeepsTheCraneByName) {
  Record(SqliteAt(file_), SqliteAt(file_));
  Connect();
  EXPECT_TRUE(recorder_->InVisit());
  ASSERT_TRUE(session_.PollOnce());
  // The whole list is compared, so one poll has to be the only traffic: a read of the area or of
  // the identification would show up as an extra frame.
  EXPECT_EQ(Transfers(DecodeFrames(vi), true), (QList<Frame>{R(mem::LiveBlock.addr, mem::LiveBlock.len)}));
  TArchiveStore& store = Finish();
  const QList<TCraneRow> cranes = store.Cranes();
  ASSERT_EQ(cranes.size(), 1);
  // The identification is read only ahead of a first write, so here the crane is known by the name
  // in the image that Connect had read.
  EXPECT_FALSE(cranes[0].identified);
  EXPECT_EQ(cranes[0].identity.name, session_.Image().CraneNameText());
  const QList<TVisitRow> visits = store.Visits(cranes[0].id);
  ASSERT_EQ(visits.size(), 1);
  EXPECT_EQ(visits[0].port, vi.PortName());
  EXPECT_EQ(visits[0].engineer, TArchiveRecorder::SystemUser());
  EXPECT_EQ(visits[0].dataVersion, session_.Image().DataVersion);
  EXPECT_TRUE(visits[0].ended.isValid());
  // Ending such a visit takes no snapshot either; the "after" one belongs to visits that wrote
  // something.
  EXPECT_EQ(store.CountRows(QStringLiteral("snapshots")), 0);
  EXPECT_EQ(store.CountRows(QStringLiteral("journal")), 0);
  EXPECT_TRUE(failures_.isEmpty());
}

TEST_F(ArchiveRecorderTest, FirstWriteReadsTheAreaAsFoundOnceAndEveryWriteIsAJournalLine) {
  // The identification is kept in items of 64 bytes, and offset 2 * 64 = 128 is the third of them,
  // the registration number. "A-4711" has 6 characters, and 58 zeros fill the item up to 64.
  vi.Poke(mem::LoggerIdentity.addr + 2 * 64, QByteArray("A-4711").append(58, '\0'));
  Record(SqliteAt(file_), SqliteAt(file_));
  Connect();
  // Taken before the first write, to be compared with the snapshot and with the "before" bytes of
  // the journal.
  const QByteArray asFound = vi.Peek(mem::AdjustmentImageSave.addr, mem::AdjustmentImageSave.len);
  // Reading the image in Connect may have moved the bar already; emptied here, any position found
  // later comes from the recorder's read or the writes.
  progress_.positions.clear();
  TDeviceImage& image = session_.Image();
  image.SetCraneNameText(QStringLiteral("КС-TEST"));
  {
    // The origin holds for the writes made while this object lives. Each block ends its own, so
    // the second write does not carry the first one's text.
    const TSession::WriteOrigin origin(session_, QStringLiteral("ПРИМЕНИТЬ (редактор грузовых характеристик)"));
    ASSERT_TRUE(WriteCraneName(image, nullptr));
  }
  {
    const TSession::WriteOrigin origin(session_, QStringLiteral("калибровка"));
    // Record 3 of the call comes back in the journal as Records[4], since field names count
    // records from 1; point 1 stays Points[1].
    ASSERT_TRUE(WriteAdjustmentField(image, 3, 1, FieldOf<TAdjustmentPoint>(&TAdjustmentPoint::ForceZero), 1.5f));
  }

  // the area and the identification were read once, before the first write, on the main progress bar
  const QList<Frame> transfers = Transfers(DecodeFrames(vi));
  // Index 5 is used below, so fewer than six transfers must stop the test here.
  ASSERT_GE(transfers.size(), 6);
  EXPECT_EQ(transfers[0], R(mem::AdjustmentImageSave.addr, mem::AdjustmentImageSave.len));
  EXPECT_EQ(transfers[1], R(mem::LoggerIdentity.addr + 2 * 64, 64));
  // The name's write comes only after the reads at 0 and 1, so the snapshot cannot contain the new
  // name. What follows it at 5 must not be a second read of the area.
  EXPECT_EQ(transfers[4], W(mem::CraneName.addr, mem::CraneName.len));
  EXPECT_FALSE(transfers[5] == R(mem::AdjustmentImageSave.addr, mem::AdjustmentImageSave.len));
  EXPECT_FALSE(progress_.positions.empty());
  // Peeked after both writes and before the visit ends, as this is what the closing snapshot has
  // to hold.
  const QByteArray after = vi.Peek(mem::AdjustmentImageSave.addr, mem::AdjustmentImageSave.len);

  TArchiveStore& store = Finish();
  const QList<TCraneRow> cranes = store.Cranes();
  ASSERT_EQ(cranes.size(), 1);
  // The registration number read ahead of the first write turns a crane known by name into an
  // identified one.
  EXPECT_TRUE(cranes[0].identified);
  EXPECT_EQ(cranes[0].identity.registration, QStringLiteral("A-4711"));
  const QList<TSnapshotRow> snaps = store.Snapshots(recorder_->VisitId());
  ASSERT_EQ(snaps.size(), 2);
  EXPECT_EQ(snaps[0].kind, QStringLiteral("как найдено"));
  EXPECT_EQ(*store.SnapshotBytes(snaps[0].id), asFound);
  EXPECT_EQ(snaps[1].kind, QStringLiteral("после посещения"));
  EXPECT_EQ(*store.SnapshotBytes(snaps[1].id), after);

  const QList<TJournalRow> j = JournalOfTheVisit();
  ASSERT_EQ(j.size(), 2);
  EXPECT_EQ(j[0].address, mem::CraneName.addr);
  EXPECT_EQ(j[0].fields, QStringLiteral("Наименование крана"));
  EXPECT_EQ(j[0].origin, QStringLiteral("ПРИМЕНИТЬ (редактор грузовых характеристик)"));
  // The recorder needs no read of its own for these bytes: they are the part of the as-found area
  // that starts at the name's distance from the area's start.
  EXPECT_EQ(j[0].before, asFound.mid(mem::CraneName.addr - mem::AdjustmentImageSave.addr, mem::CraneName.len));
  EXPECT_EQ(j[0].after, vi.Peek(mem::CraneName.addr, mem::CraneName.len));
  EXPECT_TRUE(j[0].ok);
  EXPECT_EQ(j[1].fields, QStringLiteral("TAdjustmentTable.Records[4].Points[1].ForceZero"));
  EXPECT_EQ(j[1].address, mem::AdjustmentTable.addr + LeafField<TAdjustmentTable>("Records[4].Points[1].ForceZero").offset);
  EXPECT_EQ(j[1].origin, QStringLiteral("калибровка"));
  // One float was written, so 4 bytes are kept and not the whole record.
  EXPECT_EQ(j[1].before.size(), 4);
}

// The area a restore loads is a snapshot once its record count is written last: its bytes are the
// instrument's after the restore (the count as the file has it, not the 0 the pieces carry).
TEST_F(ArchiveRecorderTest, RestoredAreaIsASnapshotWithTheFilesRecordCount) {
  Record(SqliteAt(file_), SqliteAt(file_));
  Connect();
  const QString backup = dir_.filePath(QStringLiteral("b.fjp"));
  // Saving reads the whole area, and the recorder keeps that read as a snapshot. It then serves as
  // the state before the first write, which is why no "как найдено" appears among the kinds below.
  ASSERT_TRUE(SaveAdjustmentFile(backup, nullptr).ok);
  // the instrument changed since the backup: the restore brings the name back
  const QByteArray name = vi.Peek(mem::CraneName.addr, mem::CraneName.len);
  // Changed directly in the instrument's memory, past the session, so the restore has a difference
  // to undo.
  vi.Poke(mem::CraneName.addr, QByteArray(int(mem::CraneName.len), 'X'));
  const RestoreAdjustmentResult r = RestoreAdjustmentFile(backup, session_.Image(), nullptr);
  ASSERT_TRUE(r.ok) << r.message.toStdString();
  TArchiveStore& store = Finish();
  QStringList kinds;
  QString loaded;
  for (const TSnapshotRow& s : store.Snapshots(recorder_->VisitId())) {
    kinds << s.kind;
    if (s.kind == QStringLiteral("загрузка в прибор")) loaded = s.id;
  }
  // The complete list is compared, so an additional as-found read or a snapshot per written piece
  // would fail here.
  EXPECT_EQ(kinds, (QStringList{"копия юстировки", "загрузка в прибор", "после посещения"})) << kinds.join(", ").toStdString();
  ASSERT_FALSE(loaded.isEmpty());
  const std::optional<QByteArray> bytes = store.SnapshotBytes(loaded);
  ASSERT_TRUE(bytes);
  EXPECT_EQ(*bytes, vi.Peek(mem::AdjustmentImageSave.addr, mem::AdjustmentImageSave.len));
  EXPECT_EQ(bytes->mid(int(mem::CraneName.addr - mem::AdjustmentImageSave.addr), int(mem::CraneName.len)), name);
  // Put together from the pieces alone, the snapshot would have 0 in this byte; it has to wait for
  // the final write of the count.
  EXPECT_NE(bytes->at(int(mem::ModeRecordCount.addr - mem::AdjustmentImageSave.addr)), 0);
}

TEST_F(ArchiveRecorderTest, RestoreIsJournalledByFieldAndAWriteCutByALostLinkAsFailed) {
  Record(SqliteAt(file_), SqliteAt(file_));
  Connect();
  const QString backup = dir_.filePath(QStringLiteral("b.fjp"));
  ASSERT_TRUE(SaveAdjustmentFile(backup, nullptr).ok);
  // Lives until the end of the test, so all writes of the restore carry this origin.
  const TSession::WriteOrigin origin(session_, QStringLiteral("ermctl restore"));
  // the table's write is cut: its frames get no reply
  vi.AddFault({vi::FaultKind::NoReply, vi::FrameKind::Write, mem::AdjustmentTable.addr, mem::AdjustmentTable.end() - 1});
  const RestoreAdjustmentResult r = RestoreAdjustmentFile(backup, session_.Image(), nullptr);
  EXPECT_FALSE(r.ok);
  TArchiveStore& store = Finish();
  const QList<TSnapshotRow> snaps = store.Snapshots(recorder_->VisitId());
  ASSERT_GE(snaps.size(), 1);
  EXPECT_EQ(snaps[0].kind, QStringLiteral("копия юстировки"));  // the backup's read is the "before"
  const QList<TJournalRow> j = JournalOfTheVisit();
  ASSERT_GE(j.size(), 2);
  // The record count is written ahead of the table and lies outside the faulted range, so its line
  // succeeds and the table's write is the one that fails.
  EXPECT_EQ(j[0].fields, QStringLiteral("TModeTable.RecordCount"));
  EXPECT_TRUE(j[0].ok);
  // A write with no reply is journalled all the same, with its reason, as the instrument may or
  // may not have taken it.
  EXPECT_EQ(j.back().ok, false);
  EXPECT_EQ(j.back().failure, QStringLiteral("reply incomplete within the time-out"));
  EXPECT_EQ(j.back().origin, QStringLiteral("ermctl restore"));
  EXPECT_TRUE(j.back().fields.contains(QStringLiteral("TAdjustmentTable"))) << j.back().fields.toStdString();
}

TEST_F(ArchiveRecorderTest, SimulatorInputsAreOneLineOnAndOneOff) {
  Record(SqliteAt(file_), SqliteAt(file_));
  Connect();
  TCraneModel model;
  ASSERT_TRUE(WriteSimulationSwitch(true));
  for (int i = 0; i < 5; ++i) {
    // Set again on each turn so that each of the five calls has something to send.
    model.Changed = true;  // as a drag of the boom tip leaves it
    ASSERT_TRUE(SendSimulatedInputs(model, session_.Image()));
  }
  ASSERT_TRUE(WriteSimulationSwitch(false));
  Finish();
  const QList<TJournalRow> j = JournalOfTheVisit();
  // Seven writes were made, two of the switch and five of the inputs, and two lines remain. The
  // inputs are counted in the line that switches the simulator off, as "5 раз".
  ASSERT_EQ(j.size(), 2);
  EXPECT_EQ(j[0].fields, QStringLiteral("simulator switch"));
  EXPECT_EQ(j[0].after, QByteArray("\x01", 1));
  EXPECT_EQ(j[1].fields, QStringLiteral("simulator switch (входы имитатора записаны 5 раз)"));
}

TEST_F(ArchiveRecorderTest, CompanyDatabaseLostInTheVisitKeepsItLocallyAndSyncSendsItOnce) {
  PrivatePostgres& pg = PrivatePostgres::Instance();
  ASSERT_TRUE(pg.Running()) << pg.Error().toStdString();
  TArchiveLocation company;
  QString error;
  ASSERT_TRUE(ParseArchiveLocation(pg.NewDatabaseUrl(), company, error));
  Record(company, SqliteAt(file_));
  Connect();
  ASSERT_TRUE(WriteWeightIndication(true));
  // Makes sure the visit and its first line have reached the company database before it is
  // stopped.
  recorder_->Flush();
  ASSERT_TRUE(pg.Stop());
  // Written with the database gone: the instrument's write must succeed whatever happens to the
  // archive.
  ASSERT_TRUE(WriteWeightIndication(false));
  recorder_->EndVisit();
  recorder_->Flush();
  QCoreApplication::processEvents();
  // Two things could not be stored, this write and the visit's end, but the loss is reported once.
  ASSERT_EQ(failures_.size(), 1);
  // Only the end of the message is checked, because what stands before it is not fixed by this
  // test.
  EXPECT_TRUE(failures_[0].endsWith(QStringLiteral("посещение сохранено в %1 и будет отправлено позже").arg(file_)))
      << failures_[0].toStdString();
  ASSERT_TRUE(pg.Start());

  TArchiveStore local, remote;
  ASSERT_TRUE(local.Open(SqliteAt(file_)));
  ASSERT_EQ(local.UnsentVisits().size(), 1);
  // The local file holds the whole visit, including the line that had already reached the company.
  EXPECT_EQ(local.Journal(recorder_->VisitId()).size(), 2);
  ASSERT_TRUE(remote.Open(company)) << remote.LastError().toStdString();
  // The result is the number of visits sent. The first line now exists on both sides, and the
  // counts below stay at 2 and not 3 because sending does not double it.
  EXPECT_EQ(SyncArchive(local, remote, error), 1) << error.toStdString();
  EXPECT_EQ(remote.CountRows(QStringLiteral("visits")), 1);
  EXPECT_EQ(remote.CountRows(QStringLiteral("journal")), 2);
  EXPECT_EQ(remote.CountRows(QStringLiteral("snapshots")), 2);  // as found, after the visit
  // The visit ended while the company database was down, so its end can only have come with the
  // sync.
  EXPECT_EQ(remote.Visit(recorder_->VisitId())->ended.isValid(), true);
}

// The writer writes what is queued in one transaction: one the database refused is kept whole in
// memory and written with the next, the crane and the visit it began with included.
TEST_F(ArchiveRecorderTest, WritesTheDatabaseRefusedAreWrittenWholeOnceItTakesThemAgain) {
  {
    TArchiveStore schema;
    ASSERT_TRUE(schema.Open(SqliteAt(file_))) << schema.LastError().toStdString();
  }
  auto sql = [this](const QString& statement) {
    bool ok = false;
    {
      // The connection object has to be gone before removeDatabase, or Qt warns that the
      // connection is still in use; the inner block sees to that.
      QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("refuse"));
      db.setDatabaseName(file_);
      ok = db.open() && QSqlQuery(db).exec(statement);
      db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("refuse"));
    return ok;
  };
  // Refuses snapshots only. The rows for the crane and the visit would be accepted by themselves,
  // so this shows that they are withdrawn and repeated together with the snapshot.
  ASSERT_TRUE(sql(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON snapshots BEGIN SELECT RAISE(ABORT, 'refused'); END")));
  Record(SqliteAt(file_), SqliteAt(file_));
  Connect();
  TDeviceImage& image = session_.Image();
  image.SetCraneNameText(QStringLiteral("КС-TEST"));
  ASSERT_TRUE(WriteCraneName(image, nullptr));
  // Flush returns although the transaction was refused; the rows stay in memory.
  recorder_->Flush();
  QCoreApplication::processEvents();
  ASSERT_EQ(failures_.size(), 1);
  EXPECT_TRUE(failures_[0].contains(QStringLiteral("refused"))) << failures_[0].toStdString();

  ASSERT_TRUE(sql(QStringLiteral("DROP TRIGGER refuse")));
  // A further write gives the writer a reason to try again, now with the trigger gone.
  ASSERT_TRUE(WriteAdjustmentField(image, 3, 1, FieldOf<TAdjustmentPoint>(&TAdjustmentPoint::ForceZero), 1.5f));
  TArchiveStore& store = Finish();
  const QList<TCraneRow> cranes = store.Cranes();
  ASSERT_EQ(cranes.size(), 1);
  const QList<TVisitRow> visits = store.Visits(cranes[0].id);
  ASSERT_EQ(visits.size(), 1);
  EXPECT_EQ(visits[0].id, recorder_->VisitId());
  QStringList kinds;
  for (const TSnapshotRow& s : store.Snapshots(visits[0].id)) kinds << s.kind;
  // The as-found snapshot is the one refused earlier, not a new read, which would already show the
  // changed name.
  EXPECT_EQ(kinds, (QStringList{QStringLiteral("как найдено"), QStringLiteral("после посещения")}));
  QList<int> seqs;
  for (const TJournalRow& r : JournalOfTheVisit()) seqs << r.seq;
  // The refused line keeps its number 1 and the later one gets 2, with no gap and no repeat.
  EXPECT_EQ(seqs, (QList<int>{1, 2}));
  EXPECT_EQ(failures_.size(), 1);
}

// Flush in the middle of a visit waits for every line queued before it, also for those the writer
// gathers into one transaction.
TEST_F(ArchiveRecorderTest, FlushWaitsForABurstOfLinesWhileTheVisitGoesOn) {
  Record(SqliteAt(file_), SqliteAt(file_));
  Connect();
  IMemoryObserver* link = MemoryObserver();  // told as the link tells a write that reached the instrument
  constexpr int kLines = 200;
  for (int i = 0; i < kLines; ++i) {
    const uint8_t value[1] = {uint8_t(i)};
    // Called directly, without a link transfer, so the lines come faster than real writes could.
    // The members are the address, the bytes, their length and whether the write succeeded.
    link->AfterWrite({mem::CraneName.addr, value, 1, true});
  }
  recorder_->Flush();
  // A second store on the same file sees only committed rows, so it shows that Flush waited for
  // the commit.
  TArchiveStore reader;
  ASSERT_TRUE(reader.Open(SqliteAt(file_))) << reader.LastError().toStdString();
  const QList<TJournalRow> lines = reader.Journal(recorder_->VisitId());
  ASSERT_EQ(lines.size(), kLines);
  // Numbers start at 1, so 200 lines end at 200.
  EXPECT_EQ(lines.last().seq, kLines);
  EXPECT_FALSE(reader.Visit(recorder_->VisitId())->ended.isValid());
}

TEST(WrittenFieldNames, NameTheFieldsOrTheRecordOrTheRange) {
  // A region written whole gets its own name, a part gets the names of the fields it touches: 128
  // bytes from offset 64 cover two items of 64, Items[2] and Items[3]. An address in no known
  // region gives the range with its last byte included, so 4 bytes from 0x100000 end at 0x100003.
  struct Case {
    uint32_t addr, len;
    const char* names;
  } cases[] = {
      {mem::CraneName.addr, mem::CraneName.len, "Наименование крана"},
      {mem::ModeRecordCount.addr, 1, "TModeTable.RecordCount"},
      {mem::AdjustmentImageRestore.addr, 8, "Версия данных, TAdjustmentTable.Records[1].Points[1].SensorVolts"},
      {mem::LoggerIdentity.addr + 64, 128, "TLoggerIdentity.Items[2], TLoggerIdentity.Items[3]"},
      {mem::LoggerIdentity.addr, mem::LoggerIdentity.len, "TLoggerIdentity"},
      {mem::SimulatorSwitch.addr, 1, "simulator switch"},
      // the live block written whole is the live block, its first bytes the simulator's inputs
      {mem::LiveBlock.addr, mem::LiveBlock.len, "TLiveBlock"},
      {mem::SimulatedInputs.addr, mem::SimulatedInputs.len, "simulated sensor inputs"},
      {mem::SimulatorSwitch.addr, 1 + mem::SimulatedInputs.len, "simulator switch, simulated sensor inputs"},
      {mem::CommandMailbox.addr, 6, "command mailbox"},
      {0x100000, 4, "0x100000..0x100003"},
  };
  // The names hold Cyrillic as UTF-8 and are decoded as such before comparing.
  for (const Case& c : cases) EXPECT_EQ(WrittenFieldNames(c.addr, c.len), QString::fromUtf8(c.names)) << c.names;
}

}  // namespace
}  // namespace erm::test
