#pragma once
// The session's visit in the archive. A connection is a visit; before its first write into the
// adjustment area the area is read as found (the poll paused, on the main progress bar, as a backup
// reads it), so that every change has its "before"; every write the link makes from then on, from any
// window or command, is a line of the journal with its field names, its origin and its outcome. The
// areas read whole (a backup, the logger area) are snapshots too. The simulator's inputs, written
// every 300 ms while it runs, are not a line each: the switch's line on and off stands for them.
//
// The database is written on a thread of its own, so a slow or lost database costs the poll and
// the windows nothing; when the company database cannot be reached the visit goes whole into the
// local file, marked as not sent, and `ermctl archive sync` (or the next start) sends it. A failure
// is told once per visit by Failed() and the work goes on. Qt Core only.
#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QThread>
#include <array>
#include <optional>

#include "archive/ArchiveStore.h"
#include "link/MemoryMap.h"
#include "link/Progress.h"
#include "link/Protocol.h"

namespace erm {

class TSession;
class TArchiveWriter;

// The field names a write of len bytes at addr touches: the fields of the adjustment area's records
// (a record written whole by its name alone), the logger identification's items, the named ranges of
// the memory map; a range nothing describes as its addresses.
QString WrittenFieldNames(uint32_t addr, uint32_t len);

class TArchiveRecorder : public QObject, public IMemoryObserver {
  Q_OBJECT
 public:
  // primary: where the visits go; local: the SQLite file that keeps them while primary cannot be
  // reached (the same location when primary is that file).
  TArchiveRecorder(TSession& session, const TArchiveLocation& primary, const TArchiveLocation& local,
                   QObject* parent = nullptr);
  ~TArchiveRecorder() override;  // ends the visit and waits for the writer

  // The engineer of the visits from now on (the system user by default).
  void SetEngineer(const QString& engineer) { engineer_ = engineer; }
  // Where the area's reads of its own (as found, on request) show their progress: the session's
  // main progress bar unless given (ermctl has a line of its own for it).
  void SetProgress(IProgress* progress) { progress_ = progress; }
  // A visit begun by hand (ermctl connects without the session's signals) and ended.
  void BeginVisit(const QString& port);
  void EndVisit();
  bool InVisit() const { return inVisit_; }
  const QString& VisitId() const { return visitId_; }

  // "Снимок юстировки в архив": the adjustment area read now into the archive. False when the read
  // failed or no visit runs.
  bool TakeSnapshot();

  // Waits until everything queued is written (tests, the end of a command).
  void Flush();

  // Where the visits go from now on (a visit going on is written there whole); the writer takes it in
  // its turn, after what was queued before, so the caller never waits on a database.
  void SetPlace(const TArchiveLocation& primary, const TArchiveLocation& local);

  // Sends the visits the local file keeps for the company database now, on the writer's thread (the
  // first visit written would send them otherwise). Synced tells how many went, or why none did;
  // nothing is told when none waits or the archive is the local file itself.
  void SyncWaiting();

  // The system user's name, the engineer by default.
  static QString SystemUser();

 signals:
  void Failed(const QString& text);
  void Synced(int sent, const QString& error);  // sent -1: error tells why

 private:
  void BeforeWrite(uint32_t addr, const uint8_t* data, uint32_t len) override;
  void AfterWrite(const TMemoryOperation& op) override;
  void AfterRead(const TMemoryOperation& op) override;
  void ReadAsFound();
  void Identify(const uint8_t* identity);  // the logger identification's 1280 bytes
  void Snapshot(const QString& kind, uint32_t addr, const uint8_t* data, uint32_t len);
  void Journal(const TMemoryOperation& op, const QString& fields);
  void TrackRestore(const TMemoryOperation& op);

  TSession& session_;
  QThread thread_;
  TArchiveWriter* writer_ = nullptr;
  IMemoryObserver* replaced_ = nullptr;
  QString engineer_;
  IProgress* progress_ = nullptr;
  QString visitId_;
  bool inVisit_ = false;
  bool ownRead_ = false;  // the recorder's own reads are no snapshot of the tool's
  int seq_ = 0;
  // the adjustment area as the session knows it now (as found, then every write applied)
  std::array<uint8_t, mem::AdjustmentImageSave.len> area_{};
  bool areaKnown_ = false;
  bool areaTried_ = false;  // the as-found read was made (once per visit, even when it failed)
  bool areaChanged_ = false;
  std::optional<TCraneIdentity> identity_;
  int simulatorFrames_ = 0;
  bool simulating_ = false;  // the simulator switch was last written on
  bool clockRead_ = false;
  uint32_t restoreRun_ = 0;      // bytes of the area written one piece after the other from its start
  bool restoreWritten_ = false;  // the area written whole: its record count comes next   // the visit's first read of the live block gave the instrument's clock
  QByteArray run_;  // reads that continue each other, from the start of an area read whole
  uint32_t runStart_ = 0;
  QDateTime lastTaken_;
};

}  // namespace erm
