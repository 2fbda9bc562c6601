#pragma once
// What the instrument's firmware does with its memory, as far as the service tool can see it:
// refreshing the live block from the sensor inputs and the calibrations, the command mailbox, the
// simulation switch, a slow built-in crane motion and the data logger's recording (LoggerRecorder).
// Called by the frame server with its memory locked; it owns no thread.
#include <QDateTime>
#include <cstdint>

#include "instrument/LoggerRecorder.h"
#include "instrument/Profiles.h"

namespace erm::vi {

class FirmwareModel {
 public:
  FirmwareModel();

  // One refresh of the live block; elapsedMs since the previous tick (about 100 ms).
  void Tick(Memory& mem, int elapsedMs);
  // Called after a write frame was stored at addr..addr+len-1: acts on mailbox commands
  // (set clock, power-line range) and on the simulation switch.
  void OnWrite(Memory& mem, uint32_t addr, uint32_t len);

  // The instrument's clock (set by the set-clock command).
  QDateTime InstrumentTime() const;
  bool SimulationOn(const Memory& mem) const;

  // Seconds of built-in crane motion so far; tests start the motion at a chosen moment.
  double MotionTime() const { return motionTime_; }
  void SetMotionTime(double seconds) { motionTime_ = seconds; }

 private:
  void WriteMotionInputs(Memory& mem) const;
  void Refresh(Memory& mem, int elapsedMs);

  qint64 clockOffsetMs_ = 0;  // instrument time - PC time
  double motionTime_ = 0;     // seconds of built-in motion
  float lastBoomLength_ = 0;  // for telling telescoping from a standing boom
  bool haveLastBoomLength_ = false;
  int powerLineRange_ = 0;    // 0..4, the range the power-line protection works in
  LoggerRecorder logger_;
};

}  // namespace erm::vi
