// The two long logger transfers against the virtual instrument pacing its line at 19200 baud 8N2:
// the whole 64 KiB logger area read with a progress sink, and the ".nkp" save as the menu command
// makes it (SaveLoggerFile: 1024 pieces of 64 bytes). Each takes its measured time against the line
// time of the frames it sent and received; more than 1.03 times that fails (exit status 1), as the
// link's own time between frames then costs the engineer more than the line does.
//   build/bench/logger_transfer_bench [--read-only|--save-only]
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>
#include <cstring>
#include <vector>

#include "LineTime.h"
#include "ThreadCpu.h"
#include "instrument/VirtualInstrument.h"
#include "link/Discovery.h"
#include "link/MemoryMap.h"
#include "link/Protocol.h"
#include "link/TransferEstimate.h"
#include "logger/LoggerInit.h"

namespace {

constexpr double kMaxRatio = 1.03;

// What the main window's sink does between pieces, without widgets: the estimate of the time left
// and the pending events.
class WindowLikeProgress : public erm::IProgress {
 public:
  WindowLikeProgress() { clock_.start(); }
  void SetPosition(int position) override {
    if (position == 0) estimate_.End();
    else if (!estimate_.Active()) estimate_.Begin(clock_.elapsed());
  }
  void SetBytes(uint32_t done, uint32_t total) override {
    estimate_.Update(done, total, clock_.elapsed());
    if (!estimate_.Text().isEmpty()) ++estimates;
  }
  void ProcessEvents() override {
    QCoreApplication::processEvents();
    ++events;
  }
  int events = 0;
  int estimates = 0;  // pieces after which a remaining time was shown

 private:
  QElapsedTimer clock_;
  erm::TransferEstimate estimate_;
};

// One transfer timed against its frames' line time; false when it failed or was too slow.
template <class Run>
bool Measure(const char* name, erm::vi::VirtualInstrument& vi, Run run) {
  WindowLikeProgress progress;
  vi.ClearWireLog();
  QElapsedTimer wall;
  const double cpu0 = ThreadCpuSeconds();
  wall.start();
  const bool ok = run(&progress);
  const double seconds = double(wall.nsecsElapsed()) * 1e-9;
  const double cpu = ThreadCpuSeconds() - cpu0;
  if (!ok) {
    std::fprintf(stderr, "%s failed: %s\n", name, erm::LinkFailureText(erm::LastLinkFailure()));
    return false;
  }
  const LineUse line = LineUseOf(vi);
  const double ratio = seconds / line.Seconds();
  std::printf("%s: %zu frames, %zu bytes on the line\n", name, line.frames, line.bytes);
  std::printf("  measured %.3f s, line time %.3f s, ratio %.4f (limit %.2f)%s\n", seconds, line.Seconds(), ratio,
              kMaxRatio, ratio > kMaxRatio ? "  TOO SLOW" : "");
  std::printf("  program thread CPU %.3f s (%.1f us per frame), %d event passes, remaining time shown after %d pieces\n",
              cpu, cpu / double(line.frames) * 1e6, progress.events, progress.estimates);
  std::fflush(stdout);
  return ratio <= kMaxRatio;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const bool read = argc < 2 || std::strcmp(argv[1], "--save-only") != 0;
  const bool save = argc < 2 || std::strcmp(argv[1], "--read-only") != 0;
  erm::vi::VirtualInstrument vi("telescopic");
  vi.SetModelRunning(false);  // the instrument's own refresh is not the link's time
  vi.SetPacing(true);
  if (!vi.Start() || erm::OpenInstrumentPort(vi.PortName()).isEmpty()) {
    std::fprintf(stderr, "cannot start the virtual instrument\n");
    return 1;
  }
  const erm::MemRange area = erm::mem::LoggerImage;
  bool fast = true;
  if (read) {
    std::vector<uint8_t> buf(area.len);
    fast = Measure("logger area read (ReadMemory, 65536 bytes)", vi, [&](erm::IProgress* p) {
             return erm::ReadMemory(area.addr, buf.data(), area.len, p);
           }) && fast;
  }
  if (save) {
    QTemporaryDir dir;
    const QString file = dir.filePath("logger.nkp");
    fast = Measure("logger save (SaveLoggerFile, .nkp)", vi, [&](erm::IProgress* p) {
             return erm::SaveLoggerFile(file, p);
           }) && fast;
  }
  erm::CloseLink();
  vi.Stop();
  return fast ? 0 : 1;
}
