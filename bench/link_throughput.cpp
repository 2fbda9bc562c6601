// Link throughput against the virtual instrument pacing its line at 19200 baud 8N2: the time of an
// 8192-byte ReadMemory with a progress sink against the wire time of the same frames, and the CPU
// time the link itself spends per frame.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <ctime>
#include <vector>

#include "LineTime.h"
#include "ThreadCpu.h"
#include "instrument/VirtualInstrument.h"
#include "link/Discovery.h"
#include "link/Protocol.h"

namespace {
class CountingProgress : public erm::IProgress {
 public:
  void SetPosition(int) override { ++positions; }
  void ProcessEvents() override { QCoreApplication::processEvents(); }
  int positions = 0;
};

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  constexpr uint32_t kLen = 8192;
  erm::vi::VirtualInstrument vi("telescopic");
  vi.SetModelRunning(false);
  vi.SetPacing(true);
  if (!vi.Start() || erm::OpenInstrumentPort(vi.PortName()).isEmpty()) {
    std::fprintf(stderr, "cannot start the virtual instrument\n");
    return 1;
  }
  std::vector<uint8_t> buf(kLen);
  CountingProgress progress;
  vi.ClearWireLog();
  QElapsedTimer wall;
  const double cpu0 = ThreadCpuSeconds();
  wall.start();
  const bool ok = erm::ReadMemory(0x30000, buf.data(), kLen, &progress);
  const double seconds = double(wall.nsecsElapsed()) * 1e-9;
  const double cpu = ThreadCpuSeconds() - cpu0;
  if (!ok) {
    std::fprintf(stderr, "read failed: %s\n", erm::LinkFailureText(erm::LastLinkFailure()));
    return 1;
  }
  const LineUse line = LineUseOf(vi);
  const size_t lineBytes = line.bytes, frames = line.frames;
  const double wire = line.Seconds();
  std::printf("ReadMemory %u bytes: %zu frames, %zu bytes on the line\n", kLen, frames, lineBytes);
  std::printf("measured %.4f s, wire time %.4f s, ratio %.4f\n", seconds, wire, seconds / wire);
  std::printf("link CPU %.1f us per frame (%.4f s in all, %d progress updates)\n",
              cpu / double(frames) * 1e6, cpu, progress.positions);
  // The same read with the line unpaced (bytes arrive in bursts, as from a USB device): the link's
  // own cost per frame without one wake-up per paced byte.
  vi.SetPacing(false);
  const double cpu1 = ThreadCpuSeconds();
  wall.restart();
  const bool ok2 = erm::ReadMemory(0x30000, buf.data(), kLen, &progress);
  const double seconds2 = double(wall.nsecsElapsed()) * 1e-9;
  const double cpu2 = ThreadCpuSeconds() - cpu1;
  if (ok2)
    std::printf("unpaced: %.4f s, link CPU %.1f us per frame\n", seconds2, cpu2 / double(frames) * 1e6);
  erm::CloseLink();
  vi.Stop();
  return 0;
}
