/*
 * Brings the instrument's logger memory to a freshly started state and copies the whole area to
 * and from a file. RunLoggerInitialisation holds the conversation through callbacks, calls
 * InitialiseLogger and then reads the markers back. InitialiseLogger sends its records through a
 * WriteChain, which skips whatever follows a failed write, with the markers after the index and
 * statistics.
 */
#include "logger/LoggerInit.h"

#include <array>
#include <vector>

#include "link/Encodings.h"
#include "link/ImageFiles.h"
#include "link/MemoryMap.h"
#include "link/Protocol.h"
#include "link/Waits.h"
#include "logger/LoggerRecords.h"
#include "logger/Registr_Fun.h"

namespace erm {

namespace {

constexpr int kShowFullBarMs = 300;

void SetBar(IProgress* progress, int position) {
  if (progress) progress->SetPosition(position);
}

// The whole block goes out, not just the logger fields, so the image has to be current or stale
// bytes reach the instrument.
bool WriteLive(const TDeviceImage& image) {
  return WriteMemory(mem::LiveBlock.addr, image.Live.raw.data(), mem::LiveBlock.len);
}

bool WriteZeros(const MemRange& r, IProgress* progress = nullptr) {
  const std::vector<uint8_t> zeros(r.len, 0);
  return WriteMemory(r.addr, zeros.data(), r.len, progress);
}

// The chain of writes: each is made only while every earlier one succeeded.
class WriteChain {
 public:
  // The buffer holds R::Size bytes while at.len are sent, so the range must not be longer than the
  // record. A record with a checksum is sealed before it comes here.
  template <class R>
  void Put(const MemRange& at, const R& r) {
    std::array<uint8_t, R::Size> b{};
    r.ToBytes(b);
    if (ok_) ok_ = WriteMemory(at.addr, b.data(), at.len);
  }
  void PutZeros(const MemRange& at) {
    if (ok_) ok_ = WriteZeros(at);
  }
  bool Ok() const { return ok_; }

 private:
  bool ok_ = true;
};

}  // namespace

bool InitialiseLogger(TDeviceImage& image, IProgress* progress) {
  SetBar(progress, 20);
  // The instrument stops recording while its area is rewritten.
  image.Live.SetLoggerEnabled(false);
  WriteLive(image);

  WriteChain w;
  TProtocolIndex index;
  // The protocol slots are not erased: CycleRecordKept and StateRecordKept drop records older than
  // FirstTime, so moving it to now hides the old ones.
  index.FirstTime = PackNow();
  index.Word1 = 0;
  index.LastTime = PackNow();
  index.Word3 = PackNow();
  index.Word4 = PackNow();
  index.SealCrc();
  w.Put(mem::ProtocolIndexStored, index);
  w.Put(mem::ProtocolIndexWorking, index);

  for (const MemRange& slot : {mem::MechanismStatistics, mem::MechanismStatistics2}) {
    TMechanismStatistics s;
    s.StartTime = s.EndTime = PackNow();
    s.SealCrc();
    w.Put(slot, s);
    // ReadMechanismStatistics adds these pending counts to the statistics, so leftovers would turn
    // up in the new period.
    w.PutZeros(mem::MechanismIncrements);
  }
  SetBar(progress, 50);

  for (const MemRange& slot : {mem::CycleStatistics, mem::CycleStatistics2}) {
    TCycleStatistics s;
    s.StartTime = s.EndTime = PackNow();
    s.SealCrc();
    w.Put(slot, s);
  }
  SetBar(progress, 80);

  w.Put(mem::LoggerTag, TLoggerTag::Make(0));
  if (w.Ok()) image.LoggerTag = TLoggerTag::Make(0);
  w.Put(mem::LoggerTag2, TLoggerTag::Make(0));
  w.Put(mem::LoggerAreaMarker, TLoggerTag::Make(kLoggerAreaMarker));
  w.Put(mem::LoggerEndMarker, TLoggerTag::Make(kLoggerAreaMarker));
  w.Put(mem::LoggerLayoutMarker, TLoggerTag::Make(kLoggerLayoutMarker));

  // Markers from an earlier initialisation can still read as good after a broken chain, so both
  // tests are needed before recording resumes.
  if (w.Ok() && IsLoggerValid()) {
    image.Live.SetLoggerEnabled(true);
    image.Live.SetLoggerCounter(0);
    WriteLive(image);
    WriteZeros(mem::MechanismIncrements);
  }

  SetBar(progress, 100);
  // With a bar on show, events must run for the full position to be drawn before it drops to 0.
  if (progress) WaitProcessingEvents(kShowFullBarMs); else BusyWaitMs(kShowFullBarMs);
  SetBar(progress, 0);
  return w.Ok();
}

// ask and message are called untested and must be set; the other callbacks may be empty.
LoggerInitOutcome RunLoggerInitialisation(TDeviceImage& image, IProgress* progress, const LoggerInitDialogue& d) {
  const bool wasValid = IsLoggerValid();
  if (wasValid) {
    if (d.ask(kTextSaveBeforeInit) && d.saveFirst) d.saveFirst();
    // a save cut by a lost link has said so; nothing is left to initialise, so nothing more is asked
    if (LinkLost()) return LoggerInitOutcome::Failed;
    if (!d.ask(kTextInitContinue)) return LoggerInitOutcome::Declined;
  }
  if (d.beforeWrites) d.beforeWrites();
  // Every step has to have succeeded, not only the tags read back: a logger whose statistics were
  // not rewritten must not be reported as initialised.
  const bool ok = InitialiseLogger(image, progress) && IsLoggerValid();
  if (!ok) {
    d.message(kTextLoggerWriteError);
    return LoggerInitOutcome::Failed;
  }
  if (d.initialised) d.initialised();
  if (wasValid && !d.ask(kTextClearIdentity)) return LoggerInitOutcome::IdentityKept;
  WriteZeros(mem::LoggerIdentity, progress);  // the mechanism's name stays
  return LoggerInitOutcome::Initialised;
}

// The search is case-sensitive: "a" becomes "a.nkp", but "a.NKP" becomes "a.NKP.nkp".
QString LoggerFileName(const QString& chosen) {
  return chosen.contains(kLoggerFileExtension) ? chosen : chosen + kLoggerFileExtension;
}

bool SaveLoggerFile(const QString& fileName, IProgress* progress) {
  return DumpMemoryToFile(mem::LoggerImage.addr, fileName, mem::LoggerImage.len, progress);
}

bool LoadLoggerFile(const QString& fileName, IProgress* progress) {
  return RestoreMemoryFromFile(mem::LoggerImage.addr, fileName, mem::LoggerImage.len, progress);
}

}  // namespace erm
