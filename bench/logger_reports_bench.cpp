// The logger report builders on a full logger: every cycle and state slot filled with a valid record
// (1900 states, so the state protocol prints all of them), the four texts built from the records;
// the thread's CPU time per build of all four. The reports must not keep the window waiting.
#include <QDateTime>
#include <cstdio>

#include "ThreadCpu.h"
#include "link/Encodings.h"
#include "logger/LoggerReports.h"
#include "logger/Registr_Fun.h"

int main() {
  using namespace erm;
  const QDateTime start(QDate(2024, 3, 1), QTime(7, 30));
  TCycleStatistics cycles;
  TMechanismStatistics mechanisms;
  for (size_t b = 0; b < kLoadBands; ++b) {
    cycles.CycleCounts[b] = uint16_t(1000 * (b + 1));
    cycles.LoadTimes[b] = uint32_t(100000 * (b + 1));
    cycles.LiftedLoads[b] = float(1234.5 * double(b + 1));
    for (size_t m = 0; m < kMechanisms; ++m) {
      mechanisms.Bands[b].SwitchCounts[m] = uint16_t(100 * (b + m + 1));
      mechanisms.Bands[b].RunTimes[m] = uint32_t(5000 * (b + m + 1));
    }
  }
  TCycleProtocol cycleProtocol;
  for (size_t k = 0; k < cycleProtocol.size(); ++k)
    cycleProtocol[k].SetTime(PackDateTime(start.addSecs(qint64(600 * k))));
  TStateProtocol states(TStateRecord::kSlots);
  for (size_t k = 0; k < states.size(); ++k) {
    states[k].SetTime(PackDateTime(start.addSecs(qint64(60 * k))));
    states[k].SetEvent(uint8_t(k % 3 == 0 ? 4 : k % 3 == 2 ? 5 : 0));
  }
  const std::array<QString, kMechanisms> titles{"a", "b", "c", "d", "e"};

  constexpr int kRounds = 20;
  qsizetype lines = 0;
  const double t0 = ThreadCpuSeconds();
  for (int i = 0; i < kRounds; ++i) {
    lines = CycleHistogramReport(cycles).size() + MechanismHistogramReport(mechanisms, titles).size() +
            CycleProtocolReport(cycleProtocol).size() + StateProtocolReport(states).size();
  }
  const double perBuild = (ThreadCpuSeconds() - t0) / kRounds;
  std::printf("four logger reports, %lld lines: %.2f ms CPU per build (limit 50 ms)\n", static_cast<long long>(lines),
              perBuild * 1e3);
  return perBuild < 0.050 ? 0 : 1;
}
