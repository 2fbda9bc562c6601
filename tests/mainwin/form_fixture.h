#pragma once
// The main window against a virtual instrument on a pty, with the scripted prompt service.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QTimer>
#include <memory>

#include "WaitUntil.h"
#include "WireFrames.h"
#include "instrument/VirtualInstrument.h"
#include "link/MemoryMap.h"
#include "link/Protocol.h"
#include "mainwin/Forms.h"
#include "mainwin/Max_Ves.h"
#include "mainwin/Prompts.h"

// readable texts in failure messages
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace erm::test {

// One request frame as the instrument received it.
struct Frame {
  bool write = false;
  uint32_t addr = 0;
  uint32_t n = 0;
  QByteArray data;  // write frames only
  qint64 timeUs = 0;
};

inline bool operator==(const Frame& a, const Frame& b) {
  return a.write == b.write && a.addr == b.addr && a.n == b.n;
}
inline std::ostream& operator<<(std::ostream& os, const Frame& f) {
  return os << (f.write ? "W " : "R ") << std::hex << "0x" << f.addr << std::dec << " " << f.n;
}
inline Frame R(uint32_t addr, uint32_t n) { return {false, addr, n, {}, 0}; }
inline Frame W(uint32_t addr, uint32_t n) { return {true, addr, n, {}, 0}; }

inline bool IsPoll(const Frame& f) {
  return !f.write && f.addr >= mem::LiveBlock.addr && f.addr < mem::LiveBlock.end();
}

// Consecutive frames of one transfer (same kind, each starting where the last ended) as one entry;
// the live poll's frames are left out, so a transfer that let ticks run between its chunks stays one.
inline QList<Frame> Transfers(const QList<Frame>& frames) {
  QList<Frame> out;
  uint32_t lastFrame = 0;
  for (const Frame& f : frames) {
    if (IsPoll(f)) continue;
    const bool continues = !out.isEmpty() && out.back().write == f.write &&
                           out.back().addr + out.back().n == f.addr && lastFrame == kChunkSize;
    lastFrame = f.n;
    if (continues) {
      out.back().n += f.n;
      out.back().data += f.data;
      continue;
    }
    out.append(f);
  }
  return out;
}

class FormTest : public ::testing::Test {
 protected:
  void SetUp() override { SetPrompts(&prompts); }

  void TearDown() override {
    form.reset();
    if (vi) vi->Stop();
    SetPrompts(nullptr);
  }

  // A configured instrument with the given signature and CraneFlags; its model is stopped so that
  // memory changes only by the program's writes and the test's pokes.
  void StartInstrument(uint32_t signature = kDataVersionCurrent, uint16_t flags = CraneFlags::TelescopicBoom) {
    if (vi) vi->Stop();
    vi = std::make_unique<erm::vi::VirtualInstrument>(QStringLiteral("telescopic"));
    vi->SetModelRunning(false);
    vi->Poke(mem::DataVersion.addr, Le32(signature));
    vi->Poke(mem::CraneFlags.addr, {uint8_t(flags), uint8_t(flags >> 8)});
    vi->Poke(mem::TelescopingCapacity.addr, {0x00, 0x00, 0xC0, 0x3F});  // 1.5
    vi->Poke(mem::FastLiftCapacity.addr, {0x00, 0x00, 0xC0, 0x3F});
    vi->Poke(mem::CutOffDelays.addr, {5, 5});
    vi->Poke(mem::CraneName.addr, QByteArray("KC-1") + QByteArray(28, '\0'));
    vi->Poke(mem::ModeRecordCount.addr, {0});
    vi->Poke(mem::LiveBlock.addr + live::ModeRecordIndex, {0xFF});
    ASSERT_TRUE(vi->Start());
  }

  void MakeForm(const QString& virtualPort) {
    form = std::make_unique<TMaxVes_Form>();
    CreateApplicationForms(*form);
    form->SetVirtualPort(virtualPort);
    form->show();
    QApplication::processEvents();
  }

  // Instrument and window, connected through "Имитатором прибора".
  void Connect(uint32_t signature = kDataVersionCurrent, uint16_t flags = CraneFlags::TelescopicBoom) {
    StartInstrument(signature, flags);
    if (!form) MakeForm(vi->PortName());
    form->SetVirtualPort(vi->PortName());
    form->N12->trigger();
  }

  void WaitTicks(int n) {
    const int start = form->Timer2Tag();
    ASSERT_TRUE(WaitUntil([&] { return form->Timer2Tag() >= start + n; }));
  }

  bool WaitForStatus(const QString& text, int maxMs = 5000) {
    return WaitUntil([&] { return form->Label1->isVisible() && form->Label1->text() == text; }, maxMs);
  }

  QList<Frame> Frames() const {
    QList<Frame> out;
    for (const erm::vi::WireEvent& e : vi->WireLog()) {
      if (e.kind != erm::vi::WireEvent::Received) continue;
      erm::vi::Request req;
      const auto* p = reinterpret_cast<const uint8_t*>(e.bytes.constData());
      if (erm::vi::ScanRequest(p, size_t(e.bytes.size()), req) != erm::vi::Scan::Frame) continue;
      Frame f{req.write, req.addr, req.n, {}, e.timeUs};
      if (req.write) f.data = QByteArray(reinterpret_cast<const char*>(req.data), req.n);
      out.append(f);
    }
    return out;
  }

  ScriptedPrompts prompts;
  std::unique_ptr<erm::vi::VirtualInstrument> vi;
  std::unique_ptr<TMaxVes_Form> form;
};

}  // namespace erm::test
