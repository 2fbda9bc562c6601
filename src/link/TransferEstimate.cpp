#include "link/TransferEstimate.h"

namespace erm {

QString RemainingTimeText(int64_t seconds) {
  if (seconds < 0) seconds = 0;
  const int64_t h = seconds / 3600, m = seconds / 60 % 60, s = seconds % 60;
  const QString ss = QStringLiteral("%1").arg(s, 2, 10, QChar('0'));
  if (h == 0) return QStringLiteral("осталось %1:%2").arg(m).arg(ss);
  return QStringLiteral("осталось %1:%2:%3").arg(h).arg(m, 2, 10, QChar('0')).arg(ss);
}

void TransferEstimate::Begin(int64_t nowMs) {
  End();
  active_ = true;
  startMs_ = nowMs;
}

void TransferEstimate::Restart(uint32_t done, uint32_t total, int64_t nowMs) {
  active_ = true;
  bytesKnown_ = true;
  startMs_ = nowMs;
  startDone_ = done;
  lastDone_ = done;
  total_ = total;
}

void TransferEstimate::Update(uint32_t done, uint32_t total, int64_t nowMs) {
  if (!active_) {
    Restart(done, total, nowMs);
    return;
  }
  if (!bytesKnown_) {  // the first piece since Begin: measured from Begin, from no bytes moved
    bytesKnown_ = true;
    total_ = total;
  } else if (total != total_) {  // another transfer, one that began within this one's pauses
    End();
    Restart(done, total, nowMs);
    return;
  } else if (done < lastDone_) {  // a second attempt from the first chunk: its text stays meanwhile
    Restart(done, total, nowMs);
    return;
  }
  lastDone_ = done;
  if (done >= total) {  // everything has moved: nothing left to wait for
    text_.clear();
    return;
  }
  const int64_t elapsedMs = nowMs - startMs_;
  const uint32_t moved = done - startDone_;
  if (elapsedMs < kEstimateSettleMs || moved == 0) return;
  const int64_t remainingMs = int64_t(total - done) * elapsedMs / moved;
  if (!shown_ && remainingMs <= kEstimateShownAboveMs) return;
  shown_ = true;
  text_ = RemainingTimeText((remainingMs + 999) / 1000);
}

void TransferEstimate::End() {
  active_ = false;
  bytesKnown_ = false;
  shown_ = false;
  startMs_ = 0;
  startDone_ = lastDone_ = total_ = 0;
  text_.clear();
}

}  // namespace erm
