#include "archive/ArchiveRecorder.h"

#include <QDir>
#include <QFileInfo>
#include <QMetaObject>
#include <QUuid>
#include <QStringList>
#include <algorithm>
#include <memory>

#include "link/Encodings.h"
#include "record/AreaDiff.h"
#include "session/Session.h"

namespace erm {

// ---- field names ---------------------------------------------------------------------------------

namespace {

// The logger identification's items the crane is known by (the rows of the identity dialog).
constexpr int kRegistrationItem = 2;
constexpr int kCraneFactoryItem = 5;
constexpr int kLimiterFactoryItem = 12;
constexpr uint32_t kIdentityItemSize = 64;

// The named ranges outside the adjustment area, most specific first.
const MemRange* const kOtherRanges[] = {
    &mem::SimulatorSwitch, &mem::SimulatedInputs, &mem::LiveBlock, &mem::MechanismIncrements,
    &mem::ProtocolIndexWorking, &mem::TelescopingSupport, &mem::LoggerAreaMarker, &mem::LoggerLayoutMarker,
    &mem::MechanismName, &mem::LoggerTag, &mem::LoggerTag2, &mem::CycleStatistics, &mem::CycleStatistics2,
    &mem::MechanismStatistics, &mem::MechanismStatistics2, &mem::ProtocolIndexStored, &mem::CycleProtocol,
    &mem::StateProtocol, &mem::LoggerEndMarker, &mem::CommandMailbox,
};

bool Overlaps(uint32_t a, uint32_t alen, uint32_t b, uint32_t blen) { return a < b + blen && b < a + alen; }

QString Hex(uint32_t v) { return QStringLiteral("0x%1").arg(v, 6, 16, QChar('0')).toUpper().replace(QStringLiteral("0X"), QStringLiteral("0x")); }

QString IdentityText(const uint8_t* item) {
  // an area never initialised holds 0xFF or zeros, which name nothing
  const bool blank = std::all_of(item, item + kIdentityItemSize, [](uint8_t b) { return b == 0 || b == 0xFF; });
  return blank ? QString() : TextFromChars(ConstBytes(item, kIdentityItemSize)).trimmed();
}

// The crane as the adjustment area names it: its name and data version.
TCraneIdentity CraneByName(const std::array<uint8_t, mem::AdjustmentImageSave.len>& area) {
  return {{}, {}, {}, TextFromChars(ConstBytes(area).subspan(mem::CraneName.addr - mem::AdjustmentImageSave.addr, mem::CraneName.len)),
          GetU32(area, 0)};
}
TCraneIdentity CraneByName(const TDeviceImage& image) { return {{}, {}, {}, image.CraneNameText(), image.DataVersion}; }

}  // namespace

QString WrittenFieldNames(uint32_t addr, uint32_t len) {
  QStringList names;
  uint32_t covered = 0;
  for (const TAreaBlock& block : AreaLayout()) {
    if (!Overlaps(addr, len, block.range.addr, block.range.len)) continue;
    if (addr <= block.range.addr && block.range.end() <= addr + len) {
      names << block.title;  // written whole
      covered += block.range.len;
      continue;
    }
    for (const auto& [path, d] : block.leaves) {
      if (!Overlaps(addr, len, block.range.addr + d.offset, d.size)) continue;
      names << (path.empty() ? block.title : block.title + QChar('.') + QString::fromStdString(path));
      covered += std::min(addr + len, block.range.addr + d.offset + d.size) - std::max(addr, block.range.addr + d.offset);
    }
  }
  if (Overlaps(addr, len, mem::LoggerIdentity.addr, mem::LoggerIdentity.len)) {
    const uint32_t first = (std::max(addr, mem::LoggerIdentity.addr) - mem::LoggerIdentity.addr) / kIdentityItemSize;
    const uint32_t last = (std::min(addr + len, mem::LoggerIdentity.end()) - 1 - mem::LoggerIdentity.addr) / kIdentityItemSize;
    if (first == 0 && last == uint32_t(mem::LoggerIdentity.len / kIdentityItemSize) - 1 && addr <= mem::LoggerIdentity.addr)
      names << QStringLiteral("TLoggerIdentity");
    else
      for (uint32_t r = first; r <= last; ++r) names << QStringLiteral("TLoggerIdentity.Items[%1]").arg(r + 1);
    covered += std::min(addr + len, mem::LoggerIdentity.end()) - std::max(addr, mem::LoggerIdentity.addr);
  }
  // a write within one named range is that range's alone: the live block written whole to set one of
  // its flags is no write of the simulator's inputs that share its first bytes
  const auto within = std::find_if(std::begin(kOtherRanges), std::end(kOtherRanges), [&](const MemRange* r) {
    return r->addr <= addr && addr + len <= r->end();
  });
  if (covered == 0 && within != std::end(kOtherRanges)) {
    names << QString::fromLatin1((*within)->name);
    covered = len;
  }
  if (covered < len) {
    for (const MemRange* r : kOtherRanges) {
      if (!Overlaps(addr, len, r->addr, r->len)) continue;
      names << QString::fromLatin1(r->name);
      covered += std::min(addr + len, r->end()) - std::max(addr, r->addr);
      if (covered >= len) break;
    }
  }
  if (names.isEmpty()) names << QStringLiteral("%1..%2").arg(Hex(addr), Hex(addr + len - 1));
  return names.join(QStringLiteral(", "));
}

// ---- the writer, on its own thread ---------------------------------------------------------------

struct TPendingSnapshot {
  QString id;
  QString kind;
  uint32_t address = 0;
  QByteArray bytes;
  QDateTime taken;
};

class TArchiveWriter : public QObject {
 public:
  TArchiveWriter(const TArchiveLocation& primary, const TArchiveLocation& local, TArchiveRecorder* recorder)
      : recorder_(recorder) {
    Relocate(primary, local);
  }

  // The places of the visits from the next one on; what is queued before goes where it was going.
  void Relocate(const TArchiveLocation& primary, const TArchiveLocation& local) {
    PersistPending();
    primary_.reset();
    local_.reset();
    primaryLocation_ = primary;
    localLocation_ = local;
    primaryIsLocal_ = primary.kind == TArchiveLocation::Kind::SQLite && local.kind == TArchiveLocation::Kind::SQLite &&
                      QFileInfo(primary.file).absoluteFilePath() == QFileInfo(local.file).absoluteFilePath();
    synced_ = false;
    // a visit going on is written there whole
    onLocal_ = false;
    onPrimary_ = Progress{};
    onLocalProgress_ = Progress{};
  }

  void Begin(const TVisitRow& row, const TCraneIdentity& byName) {
    visit_ = Visit{};
    visit_.row = row;
    visit_.identity = byName;
    visit_.active = true;
    told_ = false;
    target_ = nullptr;
  }
  // the crane's name and data version as read, for a visit whose crane has no identification
  void SetByName(const TCraneIdentity& byName) {
    if (!visit_.identified && !byName.name.trimmed().isEmpty()) {
      visit_.identity = byName;
      Settle();
    }
  }
  void SetIdentity(const TCraneIdentity& identity) {
    visit_.identity = identity;
    visit_.identified = true;
    Settle();
  }
  // The crane is known as well as it will be (the image is read): what waited for it is written.
  void Settle() {
    if (visit_.settled) return;
    visit_.settled = true;
    if (!visit_.snapshots.isEmpty() || !visit_.journal.isEmpty()) PersistSoon();
  }
  // The instrument's clock, from the visit's first read of the live block.
  void SetClock(uint32_t clock) {
    if (visit_.row.instrumentClock) return;
    visit_.row.instrumentClock = clock;
    if (visit_.settled && (onPrimary_.visit || onLocalProgress_.visit)) PersistSoon();
  }
  void AddSnapshot(const TPendingSnapshot& s) {
    visit_.snapshots << s;
    PersistSoon();
  }
  void AddJournal(const TJournalRow& r) {
    visit_.journal << r;
    PersistSoon();
  }
  void End(const QDateTime& ended) {
    if (!visit_.active) return;
    visit_.row.ended = ended;
    visit_.ended = true;
    persistQueued_ = false;
    Persist();
    visit_.active = false;
  }
  // What was queued so far is written now (Flush).
  void PersistPending() {
    if (!persistQueued_) return;
    persistQueued_ = false;
    Persist();
  }
  void Shutdown() {
    PersistPending();
    primary_.reset();
    local_.reset();
  }

 private:
  struct Visit {
    TVisitRow row;
    TCraneIdentity identity;
    bool identified = false;
    QList<TPendingSnapshot> snapshots;
    QList<TJournalRow> journal;
    bool ended = false;
    bool active = false;
    // The crane's entry is chosen by the first write into the store, so nothing is written before
    // the crane's name or identification is read (the connection's own writes come first).
    bool settled = false;
  };
  struct Progress {  // what of the visit one store holds
    QString craneId;
    bool visit = false;
    bool clock = false;  // the visit's row holds the instrument's clock
    int snapshots = 0;
    int journal = 0;
    bool end = false;
  };

  void Tell(const QString& text) {
    if (told_) return;
    told_ = true;
    QMetaObject::invokeMethod(recorder_, [r = recorder_, text] { emit r->Failed(text); }, Qt::QueuedConnection);
  }

  TArchiveStore* Open(std::unique_ptr<TArchiveStore>& store, const TArchiveLocation& location) {
    if (store && store->IsOpen()) return store.get();
    store = std::make_unique<TArchiveStore>();
    if (!store->Open(location)) {
      lastError_ = store->LastError();
      store.reset();
      return nullptr;
    }
    return store.get();
  }

  // Lines come in bursts (a table written field by field): the ones queued behind this one are
  // written with it, in one transaction, rather than each in its own.
  void PersistSoon() {
    if (persistQueued_) return;
    persistQueued_ = true;
    QMetaObject::invokeMethod(this, [this] { PersistPending(); }, Qt::QueuedConnection);
  }

  // Writes what the store does not hold yet of the visit, in one transaction. False with lastError_
  // on a failure; the store then holds nothing of this call and p is as it was.
  bool WriteTo(TArchiveStore& store, Progress& p, bool sent) {
    const Progress before = p;
    if (store.BeginBatch() && WriteEach(store, p, sent) && store.CommitBatch()) return true;
    lastError_ = store.LastError();
    store.RollbackBatch();
    p = before;
    return false;
  }
  bool WriteEach(TArchiveStore& store, Progress& p, bool sent) {
    auto failed = [&] {
      lastError_ = store.LastError();
      return false;
    };
    if (p.craneId.isEmpty()) {
      const TCraneIdentity& c = visit_.identity;
      if (!visit_.identified) p.craneId = store.IdentifiedCraneByName(c.name, c.dataVersion);
      if (p.craneId.isEmpty()) p.craneId = store.EnsureCrane(c);
      if (p.craneId.isEmpty()) return failed();
    }
    if (!p.visit) {
      TVisitRow row = visit_.row;
      row.craneId = p.craneId;
      row.sent = sent;
      row.ended = {};
      if (!store.AddVisit(row)) return failed();
      p.visit = true;
      p.clock = row.instrumentClock.has_value();
    }
    if (!p.clock && visit_.row.instrumentClock) {
      if (!store.SetVisitClock(visit_.row.id, *visit_.row.instrumentClock)) return failed();
      p.clock = true;
    }
    for (; p.snapshots < visit_.snapshots.size(); ++p.snapshots) {
      const TPendingSnapshot& s = visit_.snapshots[p.snapshots];
      if (store.AddSnapshot(visit_.row.id, s.kind, s.address, s.bytes, s.taken, s.id).isEmpty()) return failed();
    }
    for (; p.journal < visit_.journal.size(); ++p.journal) {
      TJournalRow r = visit_.journal[p.journal];
      if (!store.AddJournal(r)) return failed();
    }
    if (visit_.ended && !p.end) {
      if (!store.EndVisit(visit_.row.id, visit_.row.ended)) return failed();
      p.end = true;
    }
    return true;
  }

  void Persist() {
    // a visit that wrote nothing and read no snapshot is kept at its end only: the crane's
    // identification may still come
    if (!visit_.ended && visit_.snapshots.isEmpty() && visit_.journal.isEmpty()) return;
    if (!visit_.ended && !visit_.settled) return;
    if (!onLocal_) {
      if (TArchiveStore* s = Open(primary_, primaryLocation_)) {
        SyncWaiting(*s);
        if (WriteTo(*s, onPrimary_, true)) return;
      }
      if (primaryIsLocal_) {
        Tell(QStringLiteral("Архив: %1").arg(lastError_));
        primary_.reset();
        return;
      }
      // the company database is out of reach: the whole visit goes into the local file
      const QString why = lastError_;
      primary_.reset();
      onLocal_ = true;
      onLocalProgress_ = Progress{};
      if (TArchiveStore* l = Open(local_, localLocation_); l && WriteTo(*l, onLocalProgress_, false)) {
        Tell(QStringLiteral("Архив: %1; посещение сохранено в %2 и будет отправлено позже").arg(why, localLocation_.file));
        return;
      }
      Tell(QStringLiteral("Архив: %1; %2").arg(why, lastError_));
      return;
    }
    if (TArchiveStore* l = Open(local_, localLocation_); !l || !WriteTo(*l, onLocalProgress_, false))
      Tell(QStringLiteral("Архив: %1").arg(lastError_));
  }

  // Visits kept locally while the company database was out of reach go there first, once per run.
  void SyncWaiting(TArchiveStore& primary) {
    if (primaryIsLocal_ || synced_ || !QFileInfo::exists(localLocation_.file)) return;
    synced_ = true;
    TArchiveStore* l = Open(local_, localLocation_);
    if (!l) return;
    QString error;
    if (SyncArchive(*l, primary, error) < 0) Tell(QStringLiteral("Архив: посещения не отправлены: %1").arg(error));
  }

 public:
  void SyncAtStart() {
    if (primaryIsLocal_ || synced_ || !QFileInfo::exists(localLocation_.file)) return;
    auto tell = [this](int sent, const QString& error) {
      QMetaObject::invokeMethod(recorder_, [r = recorder_, sent, error] { emit r->Synced(sent, error); }, Qt::QueuedConnection);
    };
    TArchiveStore* l = Open(local_, localLocation_);
    if (!l) return tell(-1, lastError_);
    if (l->UnsentVisits().isEmpty()) {
      if (!l->LastError().isEmpty()) tell(-1, l->LastError());
      else synced_ = true;
      return;
    }
    // out of reach now: the first visit written tries again
    TArchiveStore* p = Open(primary_, primaryLocation_);
    if (!p) return tell(-1, lastError_);
    synced_ = true;
    QString error;
    const int sent = SyncArchive(*l, *p, error);
    tell(sent, error);
  }

  // a new visit begins on the primary again
  void ResetTarget() {
    onLocal_ = false;
    onPrimary_ = Progress{};
    onLocalProgress_ = Progress{};
  }

 private:
  TArchiveLocation primaryLocation_;
  TArchiveLocation localLocation_;
  TArchiveRecorder* recorder_;
  bool primaryIsLocal_ = false;
  std::unique_ptr<TArchiveStore> primary_;
  std::unique_ptr<TArchiveStore> local_;
  Visit visit_;
  Progress onPrimary_;
  Progress onLocalProgress_;
  bool onLocal_ = false;
  bool synced_ = false;
  bool told_ = false;
  bool persistQueued_ = false;
  TArchiveStore* target_ = nullptr;
  QString lastError_;
};

// ---- the recorder ------------------------------------------------------------------------------------

TArchiveRecorder::TArchiveRecorder(TSession& session, const TArchiveLocation& primary, const TArchiveLocation& local,
                                   QObject* parent)
    : QObject(parent), session_(session), engineer_(SystemUser()) {
  setObjectName(QStringLiteral("ArchiveRecorder"));
  writer_ = new TArchiveWriter(primary, local, this);
  writer_->moveToThread(&thread_);
  thread_.setObjectName(QStringLiteral("archive writer"));
  thread_.start();
  replaced_ = SetMemoryObserver(this);
  connect(&session_, &TSession::Connected, this, [this](const QString& port) { BeginVisit(port); });
  connect(&session_, &TSession::LinkWasLost, this, [this] { EndVisit(); });
  // the crane's name is known once the image is read, even when it is empty
  connect(&session_, &TSession::ImageRead, this, [this] {
    if (!inVisit_) return;
    const TCraneIdentity byName = CraneByName(session_.Image());
    QMetaObject::invokeMethod(writer_, [w = writer_, byName] {
      w->SetByName(byName);
      w->Settle();
    }, Qt::QueuedConnection);
  });
}

TArchiveRecorder::~TArchiveRecorder() {
  EndVisit();
  if (MemoryObserver() == this) SetMemoryObserver(replaced_);
  QMetaObject::invokeMethod(writer_, [w = writer_] { w->Shutdown(); }, Qt::BlockingQueuedConnection);
  thread_.quit();
  thread_.wait();
  delete writer_;
}

QString TArchiveRecorder::SystemUser() {
  QString user = qEnvironmentVariable("USER");
  if (user.isEmpty()) user = qEnvironmentVariable("USERNAME");
  // a service, a container or a scheduled job may set neither: the home folder is named after the user
  if (user.isEmpty()) user = QDir::home().dirName();
  return user;
}

void TArchiveRecorder::BeginVisit(const QString& port) {
  EndVisit();
  const TDeviceImage& image = session_.Image();
  TVisitRow row;
  row.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
  row.started = QDateTime::currentDateTimeUtc();
  row.engineer = engineer_;
  row.port = port;
  row.dataVersion = image.DataVersion;
  // the clock comes with the visit's first read of the live block: the image's is the last visit's
  const TCraneIdentity byName = CraneByName(image);
  visitId_ = row.id;
  inVisit_ = true;
  seq_ = 0;
  areaKnown_ = areaTried_ = areaChanged_ = false;
  identity_.reset();
  simulatorFrames_ = 0;
  simulating_ = false;
  clockRead_ = false;
  restoreRun_ = 0;
  restoreWritten_ = false;
  run_.clear();
  QMetaObject::invokeMethod(writer_, [w = writer_, row, byName] {
    w->ResetTarget();
    w->Begin(row, byName);
  }, Qt::QueuedConnection);
}

void TArchiveRecorder::EndVisit() {
  if (!inVisit_) return;
  inVisit_ = false;
  // the adjustment as the visit left it, beside the one it found
  if (areaChanged_ && areaKnown_) Snapshot(QStringLiteral("после посещения"), mem::AdjustmentImageSave.addr, area_.data(), uint32_t(area_.size()));
  // the crane's name may have been read (or written) since the connection
  const TCraneIdentity byName = CraneByName(session_.Image());
  const std::optional<TCraneIdentity> identity = identity_;
  const QDateTime ended = QDateTime::currentDateTimeUtc();
  QMetaObject::invokeMethod(writer_, [w = writer_, identity, byName, ended] {
    w->SetByName(byName);
    if (identity) w->SetIdentity(*identity);
    w->End(ended);
  }, Qt::QueuedConnection);
}

void TArchiveRecorder::Flush() {
  QMetaObject::invokeMethod(writer_, [w = writer_] { w->PersistPending(); }, Qt::BlockingQueuedConnection);
}

void TArchiveRecorder::SetPlace(const TArchiveLocation& primary, const TArchiveLocation& local) {
  QMetaObject::invokeMethod(writer_, [w = writer_, primary, local] { w->Relocate(primary, local); }, Qt::QueuedConnection);
}

void TArchiveRecorder::SyncWaiting() {
  QMetaObject::invokeMethod(writer_, [w = writer_] { w->SyncAtStart(); }, Qt::QueuedConnection);
}

bool TArchiveRecorder::TakeSnapshot() {
  if (!inVisit_) return false;
  std::array<uint8_t, mem::AdjustmentImageSave.len> area{};
  TSession::PollPause pause(session_);
  ownRead_ = true;
  const bool ok = ReadMemory(mem::AdjustmentImageSave.addr, area.data(), mem::AdjustmentImageSave.len, progress_ ? progress_ : session_.MainProgress());
  ownRead_ = false;
  if (!ok) return false;
  area_ = area;
  areaKnown_ = true;
  Snapshot(QStringLiteral("по запросу"), mem::AdjustmentImageSave.addr, area.data(), uint32_t(area.size()));
  return true;
}

void TArchiveRecorder::ReadAsFound() {
  areaTried_ = true;
  // A backup of this visit read the area whole and nothing has written into it since: its snapshot is
  // the "before", and reading the area again would cost the engineer as long once more.
  const bool readByBackup = areaKnown_;
  if (readByBackup && identity_) return;
  TSession::PollPause pause(session_);
  ownRead_ = true;
  std::array<uint8_t, mem::AdjustmentImageSave.len> area = area_;
  bool ok = readByBackup ||
            ReadMemory(mem::AdjustmentImageSave.addr, area.data(), mem::AdjustmentImageSave.len, progress_ ? progress_ : session_.MainProgress());
  // the crane's identification, three items of the logger's, read with it once
  if (ok && !identity_) {
    std::array<uint8_t, kIdentityItemSize> items[3]{};
    const int rows[3] = {kRegistrationItem, kCraneFactoryItem, kLimiterFactoryItem};
    for (int i = 0; ok && i < 3; ++i)
      ok = ReadMemory(mem::LoggerIdentity.addr + uint32_t(rows[i]) * kIdentityItemSize, items[i].data(), kIdentityItemSize);
    if (ok) {
      TCraneIdentity c = CraneByName(area);
      c.registration = IdentityText(items[0].data());
      c.craneFactory = IdentityText(items[1].data());
      c.limiterFactory = IdentityText(items[2].data());
      if (c.Identified()) identity_ = c;
    }
  }
  ownRead_ = false;
  if (!ok) return;
  if (readByBackup) {
    if (const std::optional<TCraneIdentity> identity = identity_)
      QMetaObject::invokeMethod(writer_, [w = writer_, identity] { w->SetIdentity(*identity); }, Qt::QueuedConnection);
    return;
  }
  area_ = area;
  areaKnown_ = true;
  // the crane is known before the snapshot makes its entry
  const TCraneIdentity byName = CraneByName(area);
  const std::optional<TCraneIdentity> identity = identity_;
  QMetaObject::invokeMethod(writer_, [w = writer_, identity, byName] {
    w->SetByName(byName);
    if (identity) w->SetIdentity(*identity);
  }, Qt::QueuedConnection);
  Snapshot(QStringLiteral("как найдено"), mem::AdjustmentImageSave.addr, area.data(), uint32_t(area.size()));
}

void TArchiveRecorder::BeforeWrite(uint32_t addr, const uint8_t* data, uint32_t len) {
  if (!inVisit_ || areaTried_ || ownRead_) return;
  if (!Overlaps(addr, len, mem::AdjustmentImageSave.addr, mem::AdjustmentImageSave.len)) return;
  // Every connection writes the data-version signature; where the instrument holds it already the
  // write changes nothing and needs no "before", so a visit that only looks costs no extra read.
  if (addr == mem::DataVersion.addr && len == mem::DataVersion.len &&
      GetU32(ConstBytes(data, len), 0) == session_.Image().DataVersion)
    return;
  ReadAsFound();
}

void TArchiveRecorder::AfterWrite(const TMemoryOperation& op) {
  if (!inVisit_) return;
  // the simulator's inputs, every 300 ms while it runs: its switch's lines stand for them. With the
  // simulation off a write into the live block is the engineer's (the load limitation switch, the
  // logger's initialisation) and a line of its own.
  if (simulating_ && op.ok && op.addr >= mem::LiveBlock.addr && op.addr + op.len <= mem::LiveBlock.end()) {
    ++simulatorFrames_;
    return;
  }
  if (op.ok && op.addr == mem::SimulatorSwitch.addr && op.len == mem::SimulatorSwitch.len) simulating_ = op.data[0] != 0;
  QString fields = WrittenFieldNames(op.addr, op.len);
  if (op.addr == mem::SimulatorSwitch.addr && op.len == mem::SimulatorSwitch.len && op.data[0] == 0 && simulatorFrames_ > 0) {
    fields += QStringLiteral(" (входы имитатора записаны %1 раз)").arg(simulatorFrames_);
    simulatorFrames_ = 0;
  }
  Journal(op, fields);
  TrackRestore(op);
}

// A restore writes the area whole in pieces, one after the other, with the record count held at 0,
// and the count alone at the end: the area it loaded is a snapshot once that count is written, so that
// the snapshot's modes are valid as the instrument's are.
void TArchiveRecorder::TrackRestore(const TMemoryOperation& op) {
  const MemRange& area = mem::AdjustmentImageRestore;
  if (!op.ok) {
    restoreRun_ = 0;
    restoreWritten_ = false;
  } else if (restoreWritten_) {
    if (op.addr == mem::ModeRecordCount.addr && op.len == mem::ModeRecordCount.len) {
      restoreWritten_ = false;
      if (areaKnown_) Snapshot(QStringLiteral("загрузка в прибор"), mem::AdjustmentImageSave.addr, area_.data(), uint32_t(area_.size()));
    }
  } else {
    if (restoreRun_ > 0 && op.addr == area.addr + restoreRun_) restoreRun_ += op.len;
    else restoreRun_ = op.addr == area.addr ? op.len : 0;
    if (restoreRun_ >= area.len) {
      restoreRun_ = 0;
      restoreWritten_ = true;
    }
  }
}

void TArchiveRecorder::AfterRead(const TMemoryOperation& op) {
  if (!inVisit_ || ownRead_) return;
  if (!clockRead_ && op.ok && op.addr <= mem::LiveBlock.addr && mem::LiveBlock.end() <= op.addr + op.len) {
    clockRead_ = true;
    const uint32_t clock = TLiveBlock::FromBytes(ConstBytes(op.data + (mem::LiveBlock.addr - op.addr), mem::LiveBlock.len)).Clock();
    QMetaObject::invokeMethod(writer_, [w = writer_, clock] { w->SetClock(clock); }, Qt::QueuedConnection);
  }
  // The areas the tool reads whole are snapshots: a backup's, the logger's. They are read in pieces,
  // one after the other, so a run of reads that continue each other is gathered.
  const bool starts = op.addr == mem::AdjustmentImageSave.addr || op.addr == mem::LoggerImage.addr;
  if (!op.ok) {
    run_.clear();
    return;
  }
  if (!run_.isEmpty() && op.addr == runStart_ + uint32_t(run_.size())) {
    run_.append(reinterpret_cast<const char*>(op.data), qsizetype(op.len));
  } else if (starts) {
    runStart_ = op.addr;
    run_ = QByteArray(reinterpret_cast<const char*>(op.data), qsizetype(op.len));
  } else {
    run_.clear();
  }
  if (op.addr == mem::LoggerIdentity.addr && op.len == mem::LoggerIdentity.len) Identify(op.data);
  if (runStart_ == mem::AdjustmentImageSave.addr && uint32_t(run_.size()) == mem::AdjustmentImageSave.len) {
    std::copy(run_.begin(), run_.end(), area_.begin());
    areaKnown_ = true;
    // a backup reads the area without the session's image: the crane is named by what it read,
    // or every unidentified crane so visited would be one entry without a name
    const TCraneIdentity byName = CraneByName(area_);
    QMetaObject::invokeMethod(writer_, [w = writer_, byName] { w->SetByName(byName); }, Qt::QueuedConnection);
    Snapshot(QStringLiteral("копия юстировки"), runStart_, reinterpret_cast<const uint8_t*>(run_.constData()), uint32_t(run_.size()));
    run_.clear();
  } else if (runStart_ == mem::LoggerImage.addr && uint32_t(run_.size()) == mem::LoggerImage.len) {
    Identify(reinterpret_cast<const uint8_t*>(run_.constData()) + (mem::LoggerIdentity.addr - mem::LoggerImage.addr));
    Snapshot(QStringLiteral("регистратор"), runStart_, reinterpret_cast<const uint8_t*>(run_.constData()), uint32_t(run_.size()));
    run_.clear();
  } else if (uint32_t(run_.size()) >= mem::LoggerImage.len) {
    run_.clear();
  }
}

void TArchiveRecorder::Identify(const uint8_t* identity) {
  const TDeviceImage& image = session_.Image();
  TCraneIdentity c{IdentityText(identity + kRegistrationItem * kIdentityItemSize),
                   IdentityText(identity + kCraneFactoryItem * kIdentityItemSize),
                   IdentityText(identity + kLimiterFactoryItem * kIdentityItemSize), image.CraneNameText(), image.DataVersion};
  if (!c.Identified()) return;
  identity_ = c;
  QMetaObject::invokeMethod(writer_, [w = writer_, c] { w->SetIdentity(c); }, Qt::QueuedConnection);
}

void TArchiveRecorder::Snapshot(const QString& kind, uint32_t addr, const uint8_t* data, uint32_t len) {
  // the snapshots of a visit are listed by their time: two within one millisecond keep their order
  QDateTime taken = QDateTime::currentDateTimeUtc();
  if (lastTaken_.isValid() && taken <= lastTaken_) taken = lastTaken_.addMSecs(1);
  lastTaken_ = taken;
  TPendingSnapshot s{QUuid::createUuid().toString(QUuid::WithoutBraces), kind, addr,
                     QByteArray(reinterpret_cast<const char*>(data), qsizetype(len)), taken};
  QMetaObject::invokeMethod(writer_, [w = writer_, s] { w->AddSnapshot(s); }, Qt::QueuedConnection);
}

void TArchiveRecorder::Journal(const TMemoryOperation& op, const QString& fields) {
  TJournalRow r;
  r.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
  r.visitId = visitId_;
  r.seq = ++seq_;
  r.at = QDateTime::currentDateTimeUtc();
  r.address = op.addr;
  r.length = op.len;
  r.after = QByteArray(reinterpret_cast<const char*>(op.data), qsizetype(op.len));
  r.fields = fields;
  r.origin = session_.CurrentWriteOrigin();
  r.ok = op.ok;
  if (!op.ok) r.failure = QString::fromLatin1(LinkFailureText(op.failure));
  const uint32_t base = mem::AdjustmentImageSave.addr;
  const bool inArea = op.addr >= base && op.addr + op.len <= base + area_.size();
  if (inArea && areaKnown_) {
    r.before = QByteArray(reinterpret_cast<const char*>(area_.data() + (op.addr - base)), qsizetype(op.len));
    if (op.ok) {
      std::copy(op.data, op.data + op.len, area_.begin() + (op.addr - base));
      areaChanged_ = true;
    } else {
      areaKnown_ = false;  // a cut write leaves the instrument's bytes unknown
    }
  }
  QMetaObject::invokeMethod(writer_, [w = writer_, r] { w->AddJournal(r); }, Qt::QueuedConnection);
}

}  // namespace erm
