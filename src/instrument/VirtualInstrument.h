#pragma once
// The virtual instrument: a frame server on the master side of a pseudo-terminal, so that the real
// port code of the link talks to it through the slave side exactly as it talks to an instrument (or,
// where there are no pseudo-terminals, on an in-process line that the port code opens by name).
// It answers read and write frames from its 2 MiB memory, lets the firmware model refresh that
// memory every 100 ms, and can be told to misbehave (fault rules), to pace the line at 19200 baud,
// and to log every frame it received and every reply it sent.
#include <QByteArray>
#include <QList>
#include <QString>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "instrument/FirmwareModel.h"
#include "instrument/Profiles.h"
#include "instrument/Transport.h"

namespace erm::vi {

inline constexpr uint32_t kMaxFrameData = 56;
inline constexpr int kModelTickMs = 100;
// One byte on the line at 19200 baud, 8N2: a start bit, 8 data bits and 2 stop bits.
inline constexpr double kByteTimeUs = 11.0 * 1e6 / 19200.0;
// A frame that started but stopped arriving for this long is given up as noise.
inline constexpr int kStallMs = 30;

// ---- request parsing (pure, so the fuzz target can feed it anything) ----
struct Request {
  bool write = false;
  uint8_t n = 0;        // data bytes, 1..56
  uint32_t addr = 0;    // 24 bits
  size_t size = 0;      // bytes of the frame: 5 for a read, n + 5 for a write
  const uint8_t* data = nullptr;  // write data inside the scanned buffer
};
enum class Scan {
  Frame,     // a valid request of out.size bytes starts the buffer
  NeedMore,  // the buffer starts like a request but is not complete
  Discard,   // the first byte cannot start a valid request: drop it and scan again
};
Scan ScanRequest(const uint8_t* buf, size_t size, Request& out);
// The reply the instrument sends to a valid request, given its memory; empty (no reply) when the
// addressed range lies outside the memory.
QByteArray BuildReply(const Request& req, const uint8_t* frame, const Memory& mem);

// ---- faults ----
enum class FaultKind {
  NoReply,     // the frame is taken (a write is stored) but nothing is sent back
  ShortReply,  // the reply without its last `param` bytes (at least 1)
  BadStatus,   // read: status byte changed; write: last status byte 01
  BadCrc,      // read: checksum changed; write: first status byte 01
  Garbage,     // `param` noise bytes are sent before the reply
  Delay,       // the reply is sent `param` ms late
  Unplug,      // the master side is closed: the slave reads fail as on a pulled USB cable
  Lost,        // the frame never arrives: a write is not stored, nothing is sent back
};
enum class FrameKind { Any, Read, Write };

// A rule matches a received valid frame whose range overlaps [addrLo, addrHi] and whose kind matches.
// The first `skip` matching frames pass untouched, the next `count` ones (-1: all) get the fault.
struct FaultRule {
  FaultKind kind = FaultKind::NoReply;
  FrameKind frames = FrameKind::Any;
  uint32_t addrLo = 0;
  uint32_t addrHi = 0xFFFFFF;
  int skip = 0;
  int count = -1;
  int param = 0;
  // bookkeeping
  int seen = 0;
  int applied = 0;
};

// ---- wire log ----
struct WireEvent {
  enum Kind { Received, Sent, Discarded } kind;
  qint64 timeUs;  // since Start(): a received frame when it was complete; a reply when its first byte left
  QByteArray bytes;
};

class VirtualInstrument {
 public:
  explicit VirtualInstrument(const QString& profile = QStringLiteral("telescopic"));
  ~VirtualInstrument();
  VirtualInstrument(const VirtualInstrument&) = delete;
  VirtualInstrument& operator=(const VirtualInstrument&) = delete;

  bool ProfileLoaded() const { return profileOk_; }
  // Starts serving on a pseudo-terminal, or on an in-process line where the system has none;
  // false when no line can be made. PortName() is what OpenPort opens.
  bool Start();
  // Starts serving on an in-process line (no pty): the demo mode on Windows, and its tests.
  bool StartInProcess();
  void Stop();
  bool Running() const { return thread_.joinable(); }
  QString PortName() const { return slavePath_; }  // the slave side, for OpenPort

  // Replaces the whole memory with another profile and starts its firmware afresh, while serving;
  // false (memory unchanged) for an unknown name.
  bool LoadProfile(const QString& profile);

  QByteArray Peek(uint32_t addr, uint32_t len) const;
  void Poke(uint32_t addr, const QByteArray& bytes);
  void Poke(uint32_t addr, std::initializer_list<uint8_t> bytes);

  // Tests stop the model's 100 ms refresh so that memory changes only by their own writes. Writes
  // still reach the model (mailbox commands, the simulation switch).
  void SetModelRunning(bool running) { modelRunning_ = running; }
  // Runs fn with the memory locked, between frames: tests tick the model themselves (no waiting for
  // the 100 ms refresh) or place its built-in motion.
  void WithModel(const std::function<void(FirmwareModel&, Memory&)>& fn);
  void SetPacing(bool on) { pacing_ = on; }

  void AddFault(const FaultRule& rule);
  void ClearFaults();

  QList<WireEvent> WireLog() const;
  QList<QByteArray> ReceivedFrames() const;  // the valid request frames, in order
  void ClearWireLog();
  bool Unplugged() const { return unplugged_; }

 private:
  void Serve();
  void HandleFrame(const Request& req, const uint8_t* frame, qint64 frameStartUs);
  void SendReply(const QByteArray& bytes, qint64 lineFreeUs);
  bool WriteAll(const uint8_t* p, size_t n);
  void Unplug();
  bool StartOn(std::unique_ptr<ITransport> line);
  qint64 NowUs() const;
  void Log(WireEvent::Kind kind, qint64 t, QByteArray bytes);

  mutable std::mutex memMutex_;  // memory and the model
  Memory mem_;
  FirmwareModel model_;
  bool profileOk_ = false;

  mutable std::mutex ctlMutex_;  // fault rules and the wire log
  std::vector<FaultRule> faults_;
  QList<WireEvent> log_;

  std::atomic<bool> modelRunning_{true};
  std::atomic<bool> pacing_{false};
  std::atomic<bool> stop_{false};
  std::atomic<bool> unplugged_{false};
  std::unique_ptr<ITransport> line_;
  QString slavePath_;
  std::thread thread_;
  int64_t startNs_ = 0;
};

}  // namespace erm::vi
