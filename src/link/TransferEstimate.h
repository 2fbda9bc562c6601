#pragma once
// The time a long transfer still needs, at the rate it has moved its bytes since it began: the logger
// area and its save take most of a minute at line rate, and an engineer waiting at the crane wants to
// know for how long. Pure: the caller tells the time, so tests drive it exactly.
#include <QString>
#include <cstdint>

namespace erm {

// The rate is not trusted before this much of the transfer has been measured.
inline constexpr int64_t kEstimateSettleMs = 1000;
// A transfer that will be done within this time shows no estimate: it is not a long one.
inline constexpr int64_t kEstimateShownAboveMs = 5000;

// "осталось 0:42" (m:ss), past an hour "осталось 1:02:03" (h:mm:ss).
QString RemainingTimeText(int64_t seconds);

class TransferEstimate {
 public:
  // The transfer began at nowMs (its first position on the bar): the rate is measured from here.
  void Begin(int64_t nowMs);
  // done of total bytes have moved at nowMs. A transfer reported without Begin begins here; one that
  // starts over (a second attempt) or changes its total is measured afresh from this moment.
  void Update(uint32_t done, uint32_t total, int64_t nowMs);
  // The transfer ended or the link was lost: nothing more to show until the next one begins.
  void End();

  bool Active() const { return active_; }
  // The text for the label beside the bar; empty while none is to be shown. Once shown it stays,
  // counting down, until the transfer ends, so the label does not flicker as the rate wobbles.
  const QString& Text() const { return text_; }

 private:
  void Restart(uint32_t done, uint32_t total, int64_t nowMs);

  bool active_ = false;
  bool bytesKnown_ = false;  // a piece was reported since the transfer began
  bool shown_ = false;
  int64_t startMs_ = 0;
  uint32_t startDone_ = 0;  // bytes already moved when the measurement began
  uint32_t lastDone_ = 0;
  uint32_t total_ = 0;
  QString text_;
};

}  // namespace erm
