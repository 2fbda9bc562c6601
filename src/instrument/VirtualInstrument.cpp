/*
 * Plays the instrument's end of the line: a thread reads bytes from a transport, cuts them into
 * requests, applies them to a memory image and answers with an echo followed by status or data.
 * Start picks the line and launches Serve, which takes bytes through ScanRequest, HandleFrame,
 * BuildReply and SendReply and advances the firmware model between reads. Fault rules can spoil,
 * delay or suppress an answer on the way. memMutex_ guards memory and model, ctlMutex_ guards
 * fault rules and wire log.
 */
#include "instrument/VirtualInstrument.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>
#include <utility>

#include "link/Crc8.h"
#include "link/MemoryMap.h"

namespace erm::vi {
namespace {

// The top two bits of the command byte give the kind, the low six the data length: 0x82 reads two
// bytes, 0xC2 writes two.
constexpr uint8_t kReadCmd = 0x80;
constexpr uint8_t kWriteCmd = 0xC0;

int64_t MonotonicNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void SleepUntilNs(int64_t ns) {
  std::this_thread::sleep_until(std::chrono::steady_clock::time_point(std::chrono::nanoseconds(ns)));
}

// Both ranges are inclusive: a read of 4 bytes at 0x100 ends at 0x103 and still meets a rule
// starting there. Needs n of at least 1, which ScanRequest ensures.
bool Overlaps(const FaultRule& r, const Request& q) {
  uint32_t last = q.addr + q.n - 1;
  return q.addr <= r.addrHi && last >= r.addrLo;
}

bool KindMatches(FrameKind k, const Request& q) {
  return k == FrameKind::Any || (k == FrameKind::Write) == q.write;
}

}  // namespace

// Looks for a frame at buf[0] only. Discard means no frame starts at this byte, so the caller
// drops one byte and tries again at the next; out is filled only for Frame.
Scan ScanRequest(const uint8_t* buf, size_t size, Request& out) {
  if (size == 0) return Scan::NeedMore;
  const uint8_t cmd = buf[0];
  const uint8_t kind = cmd & 0xC0;
  const uint8_t n = cmd & 0x3F;
  if ((kind != kReadCmd && kind != kWriteCmd) || n == 0 || n > kMaxFrameData) return Scan::Discard;
  const bool write = kind == kWriteCmd;
  // Command, three address bytes and CRC make 5; a write carries its data before the CRC, so 0xC2
  // needs 7 bytes.
  const size_t total = write ? size_t(n) + 5 : 5;
  if (size < total) return Scan::NeedMore;
  if (Crc8(buf, total - 1) != buf[total - 1]) return Scan::Discard;
  out.write = write;
  out.n = n;
  out.addr = uint32_t(buf[1]) | (uint32_t(buf[2]) << 8) | (uint32_t(buf[3]) << 16);
  out.size = total;
  // Points into buf, so the request must be used before that buffer changes.
  out.data = write ? buf + 4 : nullptr;
  return Scan::Frame;
}

// A write is answered by its echo and two zero bytes. A read gets echo, status, data and CRC: for
// command 0x82 that is 5 bytes, then 0x42, two data bytes and the CRC, 9 in all. The write itself
// must already have been applied to mem.
QByteArray BuildReply(const Request& req, const uint8_t* frame, const Memory& mem) {
  // A range outside the memory is not answered, like any other frame the instrument cannot take.
  if (size_t(req.addr) + req.n > mem.size()) return {};
  QByteArray reply(reinterpret_cast<const char*>(frame), qsizetype(req.size));  // the echo
  if (req.write) {
    reply.append('\0');
    reply.append('\0');
    return reply;
  }
  const qsizetype statusAt = reply.size();
  reply.append(char(frame[0] ^ 0xC0));
  reply.append(reinterpret_cast<const char*>(mem.data() + req.addr), req.n);
  // This CRC covers status and data but not the echo.
  reply.append(char(Crc8(reinterpret_cast<const uint8_t*>(reply.constData()) + statusAt, size_t(req.n) + 1)));
  return reply;
}

VirtualInstrument::VirtualInstrument(const QString& profile) {
  profileOk_ = BuildProfile(profile, mem_);
  if (mem_.size() != mem::kMemorySize) mem_.resize(mem::kMemorySize, 0xFF);
}

VirtualInstrument::~VirtualInstrument() { Stop(); }

// Builds into a local image first, so an unknown name leaves the current memory and model as they
// were, and the lock is held only for the swap.
bool VirtualInstrument::LoadProfile(const QString& profile) {
  Memory mem;
  if (!BuildProfile(profile, mem)) return false;
  mem.resize(mem::kMemorySize, 0xFF);
  const std::lock_guard<std::mutex> lock(memMutex_);
  mem_ = std::move(mem);
  model_ = FirmwareModel();
  profileOk_ = true;
  return true;
}

bool VirtualInstrument::Start() {
  if (thread_.joinable()) return true;
  std::unique_ptr<ITransport> line = MakePtyTransport();
  if (!line) line = MakeLocalTransport();  // where the system has no pseudo-terminals
  return StartOn(std::move(line));
}

bool VirtualInstrument::StartInProcess() {
  if (thread_.joinable()) return true;
  return StartOn(MakeLocalTransport());
}

// Everything Serve reads, including the time origin startNs_, is set before the thread starts.
bool VirtualInstrument::StartOn(std::unique_ptr<ITransport> line) {
  if (!line) return false;
  line_ = std::move(line);
  slavePath_ = line_->PortName();
  stop_ = false;
  unplugged_ = false;
  startNs_ = MonotonicNs();
  thread_ = std::thread([this] { Serve(); });
  return true;
}

// The order matters: Wake ends a pending Read so that Serve sees stop_, and the line may go only
// after the join, since the thread uses it to the end.
void VirtualInstrument::Stop() {
  if (!thread_.joinable()) return;
  stop_ = true;
  line_->Wake();
  thread_.join();
  line_.reset();
}

qint64 VirtualInstrument::NowUs() const { return (MonotonicNs() - startNs_) / 1000; }

QByteArray VirtualInstrument::Peek(uint32_t addr, uint32_t len) const {
  std::lock_guard lock(memMutex_);
  if (addr >= mem_.size()) return {};
  len = uint32_t(std::min<size_t>(len, mem_.size() - addr));
  return QByteArray(reinterpret_cast<const char*>(mem_.data() + addr), qsizetype(len));
}

// Bytes past the end of memory are dropped. Unlike a write from the line, this does not call the
// model's OnWrite.
void VirtualInstrument::Poke(uint32_t addr, const QByteArray& bytes) {
  std::lock_guard lock(memMutex_);
  for (qsizetype i = 0; i < bytes.size() && addr + size_t(i) < mem_.size(); ++i) mem_[addr + i] = uint8_t(bytes[i]);
}

void VirtualInstrument::Poke(uint32_t addr, std::initializer_list<uint8_t> bytes) {
  Poke(addr, QByteArray(reinterpret_cast<const char*>(bytes.begin()), qsizetype(bytes.size())));
}

// fn runs with memMutex_ held, so it must not call Peek, Poke or LoadProfile, which take the same
// lock.
void VirtualInstrument::WithModel(const std::function<void(FirmwareModel&, Memory&)>& fn) {
  std::lock_guard lock(memMutex_);
  fn(model_, mem_);
}

// Counters restart at zero, so a rule object can be added again. Order counts: when several rules
// are due for one request, the earliest added wins.
void VirtualInstrument::AddFault(const FaultRule& rule) {
  std::lock_guard lock(ctlMutex_);
  faults_.push_back(rule);
  faults_.back().seen = faults_.back().applied = 0;
}

void VirtualInstrument::ClearFaults() {
  std::lock_guard lock(ctlMutex_);
  faults_.clear();
}

QList<WireEvent> VirtualInstrument::WireLog() const {
  std::lock_guard lock(ctlMutex_);
  return log_;
}

QList<QByteArray> VirtualInstrument::ReceivedFrames() const {
  std::lock_guard lock(ctlMutex_);
  QList<QByteArray> frames;
  for (const WireEvent& e : log_)
    if (e.kind == WireEvent::Received) frames.append(e.bytes);
  return frames;
}

void VirtualInstrument::ClearWireLog() {
  std::lock_guard lock(ctlMutex_);
  log_.clear();
}

// Takes ctlMutex_ itself, so callers must have released it.
void VirtualInstrument::Log(WireEvent::Kind kind, qint64 t, QByteArray bytes) {
  std::lock_guard lock(ctlMutex_);
  log_.append(WireEvent{kind, t, std::move(bytes)});
}

void VirtualInstrument::Unplug() {
  unplugged_ = true;
  line_->Unplug();
}

bool VirtualInstrument::WriteAll(const uint8_t* p, size_t n) { return line_->Write(p, n); }

// Without pacing the reply goes out in one piece. With it, byte i is due (i + 1) byte times after
// the start, which is the later of now and the moment the request left the line.
void VirtualInstrument::SendReply(const QByteArray& bytes, qint64 lineFreeUs) {
  const auto* p = reinterpret_cast<const uint8_t*>(bytes.constData());
  if (!pacing_) {
    Log(WireEvent::Sent, NowUs(), bytes);
    WriteAll(p, size_t(bytes.size()));
    return;
  }
  // Absolute deadlines: a late byte (scheduler jitter) does not shift the ones after it, so the
  // total time of a reply holds even when single gaps do not.
  const int64_t startNs = startNs_ + std::max<int64_t>(lineFreeUs * 1000, MonotonicNs() - startNs_);
  Log(WireEvent::Sent, (startNs - startNs_) / 1000, bytes);
  for (qsizetype i = 0; i < bytes.size() && !stop_; ++i) {
    SleepUntilNs(startNs + int64_t((i + 1) * kByteTimeUs * 1000.0));
    if (!WriteAll(p + i, 1)) return;
  }
}

void VirtualInstrument::HandleFrame(const Request& req, const uint8_t* frame, qint64 frameStartUs) {
  const QByteArray received(reinterpret_cast<const char*>(frame), qsizetype(req.size));
  FaultRule fault;
  bool faulty = false;
  {
    std::lock_guard lock(ctlMutex_);
    for (FaultRule& r : faults_) {
      if (!KindMatches(r.frames, req) || !Overlaps(r, req)) continue;
      // Matching rules count the request even when an earlier one has already claimed it. With
      // skip 1 and count 2, a lone rule passes the first match, spoils the second and third, then
      // rests; a negative count never runs out.
      const int index = r.seen++;
      if (faulty || index < r.skip || (r.count >= 0 && r.applied >= r.count)) continue;
      ++r.applied;
      fault = r;
      faulty = true;
    }
  }
  // With pacing, the request itself took its time on the line before the reply can start.
  const qint64 requestDoneUs = frameStartUs + (pacing_ ? qint64(double(req.size) * kByteTimeUs) : 0);
  Log(WireEvent::Received, requestDoneUs, received);
  if (faulty && fault.kind == FaultKind::Unplug) {
    Unplug();
    return;
  }
  if (faulty && fault.kind == FaultKind::Lost) return;

  QByteArray reply;
  {
    // Memory changes before the reply is spoiled, so a NoReply write still takes effect, while a
    // Lost one returned above without touching memory.
    std::lock_guard lock(memMutex_);
    if (req.write && size_t(req.addr) + req.n <= mem_.size()) {
      std::memcpy(mem_.data() + req.addr, req.data, req.n);
      model_.OnWrite(mem_, req.addr, req.n);
    }
    reply = BuildReply(req, frame, mem_);
  }
  if (reply.isEmpty()) return;

  if (faulty) {
    const qsizetype last = reply.size() - 1;
    switch (fault.kind) {
      case FaultKind::NoReply: return;
      case FaultKind::ShortReply: reply.chop(std::clamp<qsizetype>(fault.param, 1, reply.size())); break;
      case FaultKind::BadStatus:
        if (req.write) reply[last] = 0x01;
        else reply[qsizetype(req.size)] = char(reply[qsizetype(req.size)] ^ 0x01);
        break;
      case FaultKind::BadCrc:
        if (req.write) reply[last - 1] = 0x01;
        else reply[last] = char(reply[last] ^ 0x5A);
        break;
      case FaultKind::Garbage: {
        QByteArray noise;
        // A fixed pattern keeps tests repeatable: 0x13, 0x38, 0x5D and so on, with at least one
        // byte.
        for (int i = 0; i < std::max(1, fault.param); ++i) noise.append(char((i * 37 + 0x13) & 0xFF));
        reply.prepend(noise);
        break;
      }
      case FaultKind::Delay: {
        // Sleeps in slices of at most 10 ms so that Stop need not wait out a long delay.
        const int64_t until = MonotonicNs() + int64_t(fault.param) * 1000000;
        while (!stop_ && MonotonicNs() < until) SleepUntilNs(std::min(until, MonotonicNs() + 10000000));
        break;
      }
      case FaultKind::Unplug:
      case FaultKind::Lost: break;  // handled above
    }
  }
  if (!reply.isEmpty()) SendReply(reply, requestDoneUs);
}

void VirtualInstrument::Serve() {
  std::vector<uint8_t> buf;
  qint64 bufStartUs = 0;   // when the first byte now in buf arrived
  qint64 lastByteUs = 0;
  int64_t lastTickNs = MonotonicNs();
  uint8_t chunk[4096];
  QByteArray discarded;

  while (!stop_) {
    const int64_t nowNs = MonotonicNs();
    int64_t waitNs = lastTickNs + int64_t(kModelTickMs) * 1000000 - nowNs;
    // A partial frame may need attention before the next model tick, so the wait ends at whichever
    // comes first. lastByteUs counts from startNs_, which is added back to compare with nowNs.
    if (!buf.empty()) waitNs = std::min<int64_t>(waitNs, (lastByteUs + kStallMs * 1000) * 1000 + startNs_ - nowNs);
    // Rounds up, 1.2 ms to 2 ms, so that the wait does not end just short of the deadline and
    // spin.
    const int waitMs = int(std::max<int64_t>(0, (waitNs + 999999) / 1000000));

    const int got = line_->Read(chunk, sizeof chunk, waitMs);
    if (stop_) break;
    if (got > 0) {
      if (buf.empty()) bufStartUs = NowUs();
      buf.insert(buf.end(), chunk, chunk + got);
      lastByteUs = NowUs();
    } else if (got < 0) {
      // The line is gone (unplugged): the model goes on, at its own pace.
      std::this_thread::sleep_for(std::chrono::milliseconds(std::max(1, waitMs)));
    }

    // Take every complete frame; drop what cannot start one; give up a frame that stalled.
    size_t pos = 0;
    while (pos < buf.size() && !unplugged_) {
      Request req;
      Scan s = ScanRequest(buf.data() + pos, buf.size() - pos, req);
      if (s == Scan::NeedMore) {
        // Once the line has been silent for kStallMs, the incomplete frame loses its first byte
        // and the rest is scanned again, so a whole frame hidden behind it is still found.
        if (NowUs() - lastByteUs < qint64(kStallMs) * 1000) break;
        s = Scan::Discard;
      }
      if (s == Scan::Discard) {
        discarded.append(char(buf[pos]));
        ++pos;
        continue;
      }
      // Neighbouring dropped bytes are gathered into one event, logged ahead of the frame that
      // follows them.
      if (!discarded.isEmpty()) Log(WireEvent::Discarded, NowUs(), std::exchange(discarded, {}));
      HandleFrame(req, buf.data() + pos, bufStartUs);
      pos += req.size;
      // A further frame already in buf is timed from here, as the line was busy with the previous
      // exchange.
      bufStartUs = NowUs();
    }
    if (!discarded.isEmpty()) Log(WireEvent::Discarded, NowUs(), std::exchange(discarded, {}));
    // HandleFrame may have unplugged the line midway; what is left then is thrown away. Otherwise
    // an unfinished tail stays for the next read.
    if (unplugged_) buf.clear();
    else buf.erase(buf.begin(), buf.begin() + qsizetype(pos));

    const int64_t tickNs = MonotonicNs();
    if (tickNs - lastTickNs >= int64_t(kModelTickMs) * 1000000) {
      // The model gets the time really elapsed, so a tick held up by a long reply covers a longer
      // step.
      const int elapsedMs = int((tickNs - lastTickNs) / 1000000);
      lastTickNs = tickNs;
      if (modelRunning_) {
        std::lock_guard lock(memMutex_);
        model_.Tick(mem_, elapsedMs);
      }
    }
  }
}

}  // namespace erm::vi
