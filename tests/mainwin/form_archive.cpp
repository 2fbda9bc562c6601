// The service archive in the window program: a connection is a visit, the first ПРИМЕНИТЬ reads the
// adjustment as found on the main progress bar and nothing else reads more, "Снимок юстировки в
// архив" from the menu, a damaged archive told in one line while the work goes on, the settings
// dialog driven by keys, and the visits a company database missed sent at the start.
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QUuid>
#include <functional>
#include <map>

#include "../charts/ChartFormFixture.h"
#include "PrivatePostgres.h"
#include "archive/ArchiveRecorder.h"
#include "archive/ArchiveSettings.h"
#include "archive/ArchiveStore.h"
#include "link/Encodings.h"
#include "mainwin/ArchiveSettingsDialog.h"

namespace erm::test {
namespace {

const QStringList kRow = {"2", "1", "20", "4", "10", "6", "8", "10", "4", "14", "2", "Б"};
const QString kPasswordRefused =
    QStringLiteral("Пароль в адресе архива не принимается: его берут из файла ~/.pgpass или из файла служб PostgreSQL");

class ArchiveWindow : public ChartFormTest {
 protected:
  void SetUp() override {
    ChartFormTest::SetUp();
    SetConfiguredArchive({});
    SetConfiguredEngineer({});
  }
  void TearDown() override {
    ChartFormTest::TearDown();
    SetConfiguredArchive({});
    SetConfiguredEngineer({});
  }

  // The instrument and the window recording into file, connected with the wire log cleared.
  bool ConnectRecording(const QString& place, const QString& local = {}) {
    if (!vi && !StartProfile()) return false;
    MakeForm(vi->PortName());
    form->SetArchive(place, local.isEmpty() ? place : local);
    return ConnectEditor();
  }

  // The menu's title on the menu bar, then the item, each clicked with the mouse.
  bool ChooseMenu(QMenu* menu, QAction* item) {
    QMenuBar* bar = form->menuBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menu->menuAction()).center());
    if (!WaitUntil([&] { return menu->isVisible(); }, 2000)) {
      ADD_FAILURE() << "menu " << menu->objectName().toStdString() << " did not open";
      return false;
    }
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
    return WaitUntil([&] { return !menu->isVisible(); }, 2000);
  }

  // One row typed and ПРИМЕНИТЬ clicked.
  void Apply() {
    TypeRow(2, kRow);
    QTest::mouseClick(form->Button4, Qt::LeftButton);
    EXPECT_EQ(form->DoneLabel->text(), QStringLiteral("Таблица записана в прибор"));
  }

  static std::unique_ptr<TArchiveStore> Open(const QString& place) {
    auto store = std::make_unique<TArchiveStore>();
    TArchiveLocation l;
    QString error;
    EXPECT_TRUE(ParseArchiveLocation(place, l, error)) << error.toStdString();
    EXPECT_TRUE(store->Open(l)) << store->LastError().toStdString();
    return store;
  }
  // The visits of the one crane the archive holds.
  static QList<TVisitRow> OnlyCraneVisits(TArchiveStore& store) {
    const QList<TCraneRow> cranes = store.Cranes();
    EXPECT_EQ(cranes.size(), 1);
    return cranes.isEmpty() ? QList<TVisitRow>{} : store.Visits(cranes[0].id);
  }

  QByteArray Area() const { return vi->Peek(mem::AdjustmentImageSave.addr, mem::AdjustmentImageSave.len); }

  QTemporaryDir dir;
};

// The transfers of one ПРИМЕНИТЬ and what the remaining time beside the bar showed meanwhile.
struct ApplyRun {
  QList<Frame> transfers;
  QStringList remaining;
};

// The same instrument and the same edit with and without an archive: with it, the visit's first write
// into the adjustment area is preceded by the area read whole (and the three identification items of
// the logger), on the main progress bar with its remaining time; nothing else is read or written more,
// the connection itself reads nothing more. The archive then holds one visit, its "как найдено"
// snapshot with the area's bytes before the apply and the journal of the apply's writes.
TEST_F(ArchiveWindow, FirstApplyReadsTheAreaAsFoundOnTheMainBarAndIsJournalled) {
  const QString file = dir.filePath("archive.sqlite");
  SetConfiguredEngineer(QStringLiteral("Иванов И. И."));
  QByteArray before, after;
  auto run = [&](bool archive) {
    ApplyRun r;
    StartProfile();
    MakeForm(vi->PortName());
    if (archive) form->SetArchive(file, file);
    vi->ClearWireLog();
    EXPECT_TRUE(ConnectAccepted());
    r.transfers = Transfers(Frames());
    r.transfers << Frame(false, 0xFFFFFF, 0);  // where the connection ends
    Editor().SelectRowPauseMs = 2;
    vi->ClearWireLog();
    before = Area();
    int64_t now = 0;
    form->MainProgress()->SetClock([&] {
      if (form->RemainingLabel->isVisible()) r.remaining << form->RemainingLabel->text();
      return now += 150;  // the area's 74 pieces take 11 s, the apply's writes 4 s
    });
    Apply();
    after = Area();
    r.transfers << Transfers(Frames());
    return r;
  };
  const ApplyRun plain = run(false);
  form.reset();
  const ApplyRun recorded = run(true);

  // the as-found read comes in front of the first write into the area, all else as without it
  QList<Frame> expected = plain.transfers;
  const qsizetype end = expected.indexOf(Frame(false, 0xFFFFFF, 0));
  qsizetype firstAreaWrite = -1;
  for (qsizetype i = end; i < expected.size() && firstAreaWrite < 0; ++i)
    if (expected[i].write && expected[i].addr >= mem::AdjustmentImageSave.addr &&
        expected[i].addr < mem::AdjustmentImageSave.end())
      firstAreaWrite = i;
  ASSERT_GT(firstAreaWrite, end);
  const uint32_t item = mem::LoggerIdentity.addr;
  const Frame asFound[] = {R(mem::AdjustmentImageSave.addr, mem::AdjustmentImageSave.len), R(item + 2 * 64, 64),
                           R(item + 5 * 64, 64), R(item + 12 * 64, 64)};
  for (qsizetype i = 0; i < qsizetype(std::size(asFound)); ++i) expected.insert(firstAreaWrite + i, asFound[i]);
  EXPECT_EQ(recorded.transfers, expected);
  EXPECT_TRUE(plain.remaining.isEmpty()) << plain.remaining.join(", ").toStdString();
  ASSERT_FALSE(recorded.remaining.isEmpty());
  for (const QString& text : recorded.remaining) EXPECT_TRUE(text.startsWith(QStringLiteral("осталось 0:"))) << text.toStdString();
  EXPECT_FALSE(form->RemainingLabel->isVisible());
  EXPECT_EQ(form->ArchiveText(), QString());  // nothing to say: the bottom bar as without the archive

  form->ArchiveRecorder()->Flush();
  const auto store = Open(file);
  const QList<TVisitRow> visits = OnlyCraneVisits(*store);
  ASSERT_EQ(visits.size(), 1);
  EXPECT_EQ(visits[0].engineer, QStringLiteral("Иванов И. И."));
  EXPECT_EQ(visits[0].port, vi->PortName());
  // the connection's own writes come before the image is read: the crane is still found by the name
  // the image gives, and the clock is the one of the visit's first live block, not the image's last
  const QList<TCraneRow> cranes = store->Cranes();
  ASSERT_EQ(cranes.size(), 1);
  EXPECT_EQ(cranes[0].identity.name, form->Image().CraneNameText());
  EXPECT_FALSE(cranes[0].identity.name.isEmpty());
  const QList<TSnapshotRow> snapshots = store->Snapshots(visits[0].id);
  ASSERT_EQ(snapshots.size(), 1);
  EXPECT_EQ(snapshots[0].kind, QStringLiteral("как найдено"));
  EXPECT_EQ(store->SnapshotBytes(snapshots[0].id), before);
  // each write a line: played over the area as found, one after the other, the lines' "before" is
  // what the area held then and their end is the instrument's area now
  QStringList fields;
  QByteArray area = before;
  for (const TJournalRow& line : store->Journal(visits[0].id)) {
    EXPECT_TRUE(line.ok) << line.fields.toStdString();
    fields << line.fields;
    if (line.address < mem::AdjustmentImageSave.addr || line.address >= mem::AdjustmentImageSave.end()) continue;
    const qsizetype offset = line.address - mem::AdjustmentImageSave.addr;
    if (line.address != mem::DataVersion.addr)  // the connection's signature, before the area was read
      EXPECT_EQ(line.before, area.mid(offset, line.length)) << line.fields.toStdString();
    area.replace(offset, line.after.size(), line.after);
  }
  EXPECT_EQ(area, after);
  EXPECT_NE(after, before);
  EXPECT_TRUE(fields.contains(QStringLiteral("TModeTable"))) << fields.join(" | ").toStdString();
  EXPECT_TRUE(fields.contains(QStringLiteral("TModeTable.RecordCount"))) << fields.join(" | ").toStdString();

  // the visit's row was written before the poll read the instrument's clock: it gets it then
  const int ticks = form->Timer2Tag();
  for (int i = 0; i < 40 && form->Timer2Tag() <= ticks; ++i) QTest::qWait(50);
  ASSERT_GT(form->Timer2Tag(), ticks);
  form->ArchiveRecorder()->Flush();
  const std::optional<TVisitRow> going = Open(file)->Visit(visits[0].id);
  ASSERT_TRUE(going && going->instrumentClock);
  EXPECT_FALSE(going->ended.isValid());
  EXPECT_FALSE(FormatPackedDateTime(19, *going->instrumentClock).contains(QChar('?')))
      << FormatPackedDateTime(19, *going->instrumentClock).toStdString();
}

// "Снимок юстировки в архив", clicked in the menu "Сервис": the area read once, nothing written, the
// snapshot "по запросу" holding the instrument's bytes; the entries stand after "Имитатор крана" and
// the snapshot waits for a connection.
TEST_F(ArchiveWindow, SnapshotOnRequestFromTheMenuHoldsTheInstrumentsArea) {
  const QString file = dir.filePath("archive.sqlite");
  StartProfile();
  MakeForm(vi->PortName());
  form->SetArchive(file, file);
  const QList<QAction*> entries = form->N10->actions();
  EXPECT_LT(entries.indexOf(form->N11), entries.indexOf(form->NArchiveSnapshot));
  EXPECT_EQ(entries.indexOf(form->NArchiveSnapshot) + 1, entries.indexOf(form->NArchiveSettings));
  EXPECT_FALSE(form->NArchiveSnapshot->isEnabled());
  ASSERT_TRUE(ConnectEditor());
  EXPECT_TRUE(form->NArchiveSnapshot->isEnabled());

  ASSERT_TRUE(ChooseMenu(form->N10, form->NArchiveSnapshot));
  EXPECT_EQ(Transfers(Frames()), (QList<Frame>{R(mem::AdjustmentImageSave.addr, mem::AdjustmentImageSave.len)}));
  EXPECT_EQ(form->DoneLabel->text(), QStringLiteral("Снимок юстировки передан в архив"));
  EXPECT_TRUE(WaitTicks(2));  // the poll runs again
  form->ArchiveRecorder()->Flush();
  const auto store = Open(file);
  const QList<TVisitRow> visits = OnlyCraneVisits(*store);
  ASSERT_EQ(visits.size(), 1);
  const QList<TSnapshotRow> snapshots = store->Snapshots(visits[0].id);
  ASSERT_EQ(snapshots.size(), 1);
  EXPECT_EQ(snapshots[0].kind, QStringLiteral("по запросу"));
  EXPECT_EQ(snapshots[0].address, mem::AdjustmentImageSave.addr);
  EXPECT_EQ(store->SnapshotBytes(snapshots[0].id), Area());

  // the link gone: nothing to take a snapshot of
  vi::FaultRule unplug;
  unplug.kind = vi::FaultKind::Unplug;
  vi->AddFault(unplug);
  ASSERT_TRUE(WaitForStatus(kStatusLinkLost));
  EXPECT_FALSE(form->NArchiveSnapshot->isEnabled());
}

// An archive file that is no database: the first write's visit cannot go there, which the bottom bar
// says in one line; the apply reaches the instrument all the same, the poll goes on and the file is
// left as it was.
TEST_F(ArchiveWindow, DamagedArchiveIsOneLineAndTheApplyStillReachesTheInstrument) {
  const QString file = dir.filePath("damaged.sqlite");
  const QByteArray junk = QByteArray("это не база данных; ").repeated(200);
  {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(junk);
  }
  TArchiveStore probe;
  TArchiveLocation l;
  QString error;
  ASSERT_TRUE(ParseArchiveLocation(file, l, error));
  ASSERT_FALSE(probe.Open(l));
  const QString reason = probe.LastError();

  ASSERT_TRUE(ConnectRecording(file));
  EXPECT_FALSE(form->ArchiveLabel->isVisible());
  Apply();
  ASSERT_TRUE(WaitUntil([&] { return form->ArchiveLabel->isVisible(); }, 5000));
  EXPECT_EQ(form->ArchiveText(), QStringLiteral("Архив: ") + reason);
  EXPECT_EQ(form->ArchiveLabel->parentWidget(), form->Panel3);  // in the bottom bar
  // every write the apply made is in the instrument's memory, the later over the earlier
  std::map<uint32_t, char> written;
  for (const Frame& w : Transfers(Frames()))
    if (w.write)
      for (uint32_t i = 0; i < w.n; ++i) written[w.addr + i] = w.data[qsizetype(i)];
  EXPECT_GT(written.size(), 1000u);
  int differ = 0;
  for (const auto& [addr, byte] : written) differ += vi->Peek(addr, 1) != QByteArray(1, byte);
  EXPECT_EQ(differ, 0);
  EXPECT_TRUE(WaitTicks(2));
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), junk);
}

// "Настройки архива…" from the menu, by keys: a URL with a password is refused with its message and
// nothing is saved; the engineer and a file saved by Enter; Escape closes without saving. The visit
// before stays where it went, the next connection's goes to the new place with the engineer's name.
TEST_F(ArchiveWindow, SettingsDialogByKeysAndTheNewPlaceTakenAtTheNextConnection) {
  const QString first = dir.filePath("first.sqlite");
  const QString second = dir.filePath("second.sqlite");
  SetConfiguredArchive(first);
  StartProfile();
  MakeForm(vi->PortName());
  form->SetArchive({}, dir.filePath("local.sqlite"));
  auto* dialog = form->FindForm<TArchiveSettingsDialog>();
  ASSERT_NE(dialog, nullptr);
  // a visit to the first place, ended by the cable pulled
  ASSERT_TRUE(ConnectEditor());
  ASSERT_TRUE(ChooseMenu(form->N10, form->NArchiveSnapshot));
  vi::FaultRule unplug;
  unplug.kind = vi::FaultKind::Unplug;
  vi->AddFault(unplug);
  ASSERT_TRUE(WaitForStatus(kStatusLinkLost));
  ASSERT_TRUE(StartProfile());  // the instrument plugged in again, on a port of its own

  // the dialog is modal: its keys come while it runs, from a timer that waits for it to show
  bool scripted = false;
  auto open = [&](const std::function<void()>& keys) {
    scripted = false;
    QTimer watch;
    watch.setInterval(20);
    QObject::connect(&watch, &QTimer::timeout, [&] {
      if (!dialog->isVisible()) return;
      watch.stop();
      keys();
      scripted = true;
      if (dialog->isVisible()) dialog->reject();  // never left open on a failure
    });
    watch.start();
    EXPECT_TRUE(ChooseMenu(form->N10, form->NArchiveSettings));
    EXPECT_TRUE(WaitUntil([&] { return scripted; }, 3000));
  };
  open([&] {
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Настройки архива"));
    EXPECT_EQ(dialog->PlaceEdit->text(), first);
    EXPECT_EQ(dialog->EngineerEdit->text(), QString());  // the system user, as its grey text says
    EXPECT_TRUE(dialog->EngineerEdit->hasFocus());
    Keys(dialog->EngineerEdit, QStringLiteral("Петров П. П."));
    QTest::keyClick(dialog->EngineerEdit, Qt::Key_Tab);
    ASSERT_TRUE(dialog->PlaceEdit->hasFocus());
    QTest::keyClick(dialog->PlaceEdit, Qt::Key_A, Qt::ControlModifier);
    Keys(dialog->PlaceEdit, QStringLiteral("postgresql://ivan:secret@db.example/archive"));
    QTest::keyClick(dialog->PlaceEdit, Qt::Key_Return);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(dialog->ErrorLabel->isVisible());
    EXPECT_EQ(dialog->ErrorLabel->text(), kPasswordRefused);
    EXPECT_EQ(ConfiguredArchive(), first);
    EXPECT_EQ(ConfiguredEngineer(), TArchiveRecorder::SystemUser());
    QTest::keyClick(dialog->PlaceEdit, Qt::Key_A, Qt::ControlModifier);
    Keys(dialog->PlaceEdit, second);
    EXPECT_FALSE(dialog->ErrorLabel->isVisible());
    QTest::keyClick(dialog->PlaceEdit, Qt::Key_Return);
    EXPECT_FALSE(dialog->isVisible());
  });
  EXPECT_EQ(ConfiguredArchive(), second);
  EXPECT_EQ(ConfiguredEngineer(), QStringLiteral("Петров П. П."));

  open([&] {
    EXPECT_EQ(dialog->PlaceEdit->text(), second);
    EXPECT_EQ(dialog->EngineerEdit->text(), QStringLiteral("Петров П. П."));
    Keys(dialog->EngineerEdit, QStringLiteral("ов"));
    QTest::keyClick(dialog->EngineerEdit, Qt::Key_Escape);
    EXPECT_FALSE(dialog->isVisible());
  });
  EXPECT_EQ(ConfiguredEngineer(), QStringLiteral("Петров П. П."));

  ASSERT_TRUE(ConnectEditor());
  ASSERT_TRUE(ChooseMenu(form->N10, form->NArchiveSnapshot));
  form->ArchiveRecorder()->Flush();
  const auto before = Open(first);
  const QList<TVisitRow> earlier = OnlyCraneVisits(*before);
  ASSERT_EQ(earlier.size(), 1);
  EXPECT_EQ(earlier[0].engineer, TArchiveRecorder::SystemUser());
  EXPECT_TRUE(earlier[0].ended.isValid());
  EXPECT_EQ(before->Snapshots(earlier[0].id).size(), 1);
  const auto store = Open(second);
  const QList<TVisitRow> visits = OnlyCraneVisits(*store);
  ASSERT_EQ(visits.size(), 1);
  EXPECT_EQ(visits[0].engineer, QStringLiteral("Петров П. П."));
  EXPECT_EQ(store->Snapshots(visits[0].id).size(), 1);
}

// At the start the visits the local file kept for the company database are sent when it is in reach,
// one line saying how many; out of reach, one line saying why, and they wait.
TEST_F(ArchiveWindow, VisitsWaitingLocallyAreSentAtTheStartOrTheLineSaysWhyNot) {
  PrivatePostgres& pg = PrivatePostgres::Instance();
  ASSERT_TRUE(pg.Running()) << pg.Error().toStdString();
  const QString company = pg.NewDatabaseUrl();
  ASSERT_FALSE(company.isEmpty()) << pg.Error().toStdString();
  const QString local = dir.filePath("local.sqlite");
  QString waitingId;
  {
    const auto store = Open(local);
    TVisitRow v;
    v.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    v.craneId = store->EnsureCrane({QStringLiteral("А-123"), {}, {}, QStringLiteral("КС-45717"), kDataVersionCurrent});
    v.started = QDateTime::currentDateTimeUtc();
    v.engineer = QStringLiteral("Сидоров");
    v.sent = false;
    ASSERT_TRUE(store->AddVisit(v));
    ASSERT_TRUE(store->EndVisit(v.id, v.started.addSecs(60)));
    waitingId = v.id;
  }
  const QString unreachable =
      QStringLiteral("postgresql://erm@%1/none").arg(QString::fromLatin1(QUrl::toPercentEncoding(dir.filePath("no-server"))));
  MakeForm({});
  form->SetArchive(unreachable, local);
  ASSERT_TRUE(WaitUntil([&] { return form->ArchiveLabel->isVisible(); }, 10000));
  EXPECT_TRUE(form->ArchiveText().startsWith(QStringLiteral("Архив: посещения не отправлены: "))) << form->ArchiveText().toStdString();
  EXPECT_EQ(Open(local)->UnsentVisits().size(), 1);

  form.reset();
  MakeForm({});
  form->SetArchive(company, local);
  ASSERT_TRUE(WaitUntil([&] { return form->ArchiveLabel->isVisible(); }, 10000));
  EXPECT_EQ(form->ArchiveText(), QStringLiteral("Архив: отправлено посещений: 1"));
  EXPECT_TRUE(Open(local)->UnsentVisits().isEmpty());
  const std::optional<TVisitRow> sent = Open(company)->Visit(waitingId);
  ASSERT_TRUE(sent.has_value());
  EXPECT_EQ(sent->engineer, QStringLiteral("Сидоров"));
}

}  // namespace
}  // namespace erm::test
