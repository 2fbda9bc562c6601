#pragma once
// The virtual instrument as every test that talks to it starts it, and the one decoder of the frames
// it received. The core tests (link, session, subsystems, ermctl) use it directly, the window tests
// through FormFixture.h.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QList>
#include <functional>
#include <ostream>
#include <utility>
#include <vector>

#include "instrument/VirtualInstrument.h"
#include "link/MemoryMap.h"
#include "link/Port.h"
#include "link/Progress.h"
#include "link/Protocol.h"
#include "session/Connection.h"

namespace erm::test {

inline QByteArray Hex(const char* text) { return QByteArray::fromHex(text); }

// One request frame as the instrument received it.
struct Frame {
  // Tests name frames by their first fields only ({true, 0x200, 161, data}); the rest keep their
  // defaults without a word from the compiler.
  Frame(bool w = false, uint32_t a = 0, uint32_t count = 0, QByteArray d = {}, qint64 t = 0, QByteArray b = {})
      : write(w), addr(a), n(count), data(std::move(d)), timeUs(t), bytes(std::move(b)) {}
  bool write = false;
  uint32_t addr = 0;
  uint32_t n = 0;
  QByteArray data;   // write frames only
  qint64 timeUs = 0;
  QByteArray bytes;  // the whole frame as it came over the line
};

inline bool operator==(const Frame& a, const Frame& b) {
  return a.write == b.write && a.addr == b.addr && a.n == b.n;
}
inline std::ostream& operator<<(std::ostream& os, const Frame& f) {
  return os << (f.write ? "W " : "R ") << std::hex << "0x" << f.addr << std::dec << " " << f.n;
}
inline Frame R(uint32_t addr, uint32_t n) { return {false, addr, n, {}, 0, {}}; }
inline Frame W(uint32_t addr, uint32_t n) { return {true, addr, n, {}, 0, {}}; }

// A read of the live block: the poll's, in whichever chunk.
inline bool IsPoll(const Frame& f) {
  return !f.write && f.addr >= mem::LiveBlock.addr && f.addr < mem::LiveBlock.end();
}

// The request frames the instrument received, in order (the one decoder of the wire log).
inline QList<Frame> DecodeFrames(const vi::VirtualInstrument& instrument) {
  QList<Frame> out;
  for (const vi::WireEvent& e : instrument.WireLog()) {
    if (e.kind != vi::WireEvent::Received) continue;
    vi::Request req;
    const auto* p = reinterpret_cast<const uint8_t*>(e.bytes.constData());
    if (vi::ScanRequest(p, size_t(e.bytes.size()), req) != vi::Scan::Frame) continue;
    Frame f{req.write, req.addr, req.n, {}, e.timeUs, e.bytes};
    if (req.write) f.data = QByteArray(reinterpret_cast<const char*>(req.data), req.n);
    out.append(f);
  }
  return out;
}

// Consecutive frames of one transfer (same kind, each continuing a full frame) as one entry. The live
// poll's frames are left out unless asked for, so a transfer that let ticks run between its chunks
// stays one.
inline QList<Frame> Transfers(const QList<Frame>& frames, bool withPoll = false) {
  QList<Frame> out;
  uint32_t lastFrame = 0;
  for (const Frame& f : frames) {
    if (!withPoll && IsPoll(f)) continue;
    const bool continues = !out.isEmpty() && out.back().write == f.write &&
                           out.back().addr + out.back().n == f.addr && lastFrame == kChunkSize;
    lastFrame = f.n;
    if (continues) {
      out.back().n += f.n;
      out.back().data += f.data;
      out.back().bytes += f.bytes;
      continue;
    }
    out.append(f);
  }
  return out;
}

// The instrument frozen on its pty: its memory changes only by the program's writes and the test's
// pokes. The model is stopped before the line opens, so not even the first frame sees it move.
inline bool StartFrozen(vi::VirtualInstrument& instrument) {
  instrument.SetModelRunning(false);
  return instrument.Start();
}

// The connection to that instrument and to nothing else, as the demo mode and ermctl --port make it:
// its port alone, the USB device not restarted.
inline ConnectOptions OnlyPortOf(const vi::VirtualInstrument& instrument) {
  ConnectOptions o;
  o.restartUsb = false;
  o.namedPorts = {instrument.PortName()};
  o.onlyNamed = true;
  return o;
}

// A progress sink that keeps everything a transfer told it.
class RecordingProgress : public IProgress {
 public:
  void SetPosition(int p) override { positions.push_back(p); }
  void ProcessEvents() override {
    ++events;
    if (onEvents) onEvents();
  }
  void SetVisible(bool v) override { visible.push_back(v); }
  void SetBytes(uint32_t done, uint32_t total) override { bytes.push_back({done, total}); }
  std::vector<int> positions;
  std::vector<std::pair<uint32_t, uint32_t>> bytes;  // done, total
  std::vector<bool> visible;
  int events = 0;
  std::function<void()> onEvents;
};

// A frozen instrument of the telescopic crane on its pty, nothing connected to it: for the tests that
// connect as the program does (the session, ermctl).
class VirtualInstrumentTest : public ::testing::Test {
 protected:
  // The line the instrument serves on: a pty here, an in-process line in the tests of that path.
  virtual bool StartInstrument() { return vi.Start(); }
  void SetUp() override {
    vi.SetModelRunning(false);
    ASSERT_TRUE(StartInstrument());
  }
  void TearDown() override { vi.Stop(); }
  vi::VirtualInstrument vi;
};

// The same instrument with the link's port open on it and LinkLost clear, its wire log empty: for the
// tests of the link and of the core procedures that use it.
class InstrumentTest : public VirtualInstrumentTest {
 protected:
  void SetUp() override {
    VirtualInstrumentTest::SetUp();
    if (HasFatalFailure()) return;
    CloseLink();
    ASSERT_TRUE(OpenPort(vi.PortName(), 19200)) << LastOpenErrorText().toStdString();
    SetLinkLost(false);
    vi.ClearWireLog();
  }
  void TearDown() override {
    CloseLink();
    VirtualInstrumentTest::TearDown();
  }
  // Addresses of the request frames the instrument received, in order.
  std::vector<uint32_t> FrameAddresses() const {
    std::vector<uint32_t> out;
    for (const QByteArray& f : vi.ReceivedFrames())
      out.push_back(uint8_t(f[1]) | (uint8_t(f[2]) << 8) | (uint32_t(uint8_t(f[3])) << 16));
    return out;
  }
};

}  // namespace erm::test
