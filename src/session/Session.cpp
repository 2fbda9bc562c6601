/*
 * Drives the link to the instrument, the reading of its memory image and the timed live poll, and
 * tells listeners by signals. The poll resumes when it is wanted, no pause is held and the link is
 * up; pauses are counted, so they may nest. A lost link stops the poll and is closed before
 * LinkWasLost goes out.
 */
#include "session/Session.h"

#include "link/MemoryMap.h"
#include "link/Protocol.h"

namespace erm {

TSession::TSession(QObject* parent) : QObject(parent) {
  setObjectName(QStringLiteral("Session"));
  timer_ = new QTimer(this);
  timer_->setObjectName(QStringLiteral("Timer2"));
  timer_->setInterval(kPollIntervalMs);
  connect(timer_, &QTimer::timeout, this, [this] { PollOnce(); });
}

TSession::~TSession() { timer_->stop(); }

// Leaves the poll off, also after success, until StartPoll is called.
ConnectResult TSession::Open(const ConnectOptions& options) {
  StopPoll();
  const ConnectResult r = OpenInstrumentLink(image_, options);
  if (r.status == ConnectStatus::Connected) emit Connected(r.portName);
  return r;
}

ImageReadReport TSession::ReadImage(ImageRepairs repairs) {
  const ImageReadReport report = ReadImageBlocks(image_, progress_, repairs);
  if (report.linkUp) {
    emit ImageRead();
  } else {
    StopPoll();
    CloseLink();
    emit LinkWasLost();
  }
  return report;
}

bool TSession::IsConnected() const { return !LinkLost(); }

void TSession::Close() {
  StopPoll();
  CloseLink();
}

// During a pause this just records the wish, and the end of the last pause starts the timer.
void TSession::StartPoll() {
  pollWanted_ = true;
  if (pauses_ == 0) timer_->start();
}

void TSession::StopPoll() {
  pollWanted_ = false;
  timer_->stop();
}

bool TSession::PollRunning() const { return timer_->isActive(); }

bool TSession::PollOnce() {
  // Stopped while the block is read and listeners run, so that ticks cannot pile up; the interval
  // starts again afterwards.
  timer_->stop();
  ++pollTicks_;
  ReadMemory(mem::LiveBlock.addr, image_.Live.raw.data(), mem::LiveBlock.len);
  if (LinkLost()) {
    pollWanted_ = false;  // off until the next connection
    CloseLink();
    emit LinkWasLost();
    return false;
  }
  emit LivePolled(image_.Live);
  // a listener may have stopped the poll or lost the link meanwhile
  if (pollWanted_ && pauses_ == 0 && !LinkLost()) timer_->start();
  return true;
}

void TSession::ResumePoll() {
  if (pauses_ == 0 && pollWanted_ && !LinkLost()) timer_->start();
}

TSession::PollPause::PollPause(TSession& session) : session_(session) {
  ++session_.pauses_;
  session_.timer_->stop();
}

// With two pauses held, the first to end leaves one, so the poll stays off.
TSession::PollPause::~PollPause() {
  --session_.pauses_;
  session_.ResumePoll();
}

void TSession::SetCurrentRecord(const TModeRecord& record, int row) {
  currentRecord_ = record;
  currentRow_ = row;
  emit CurrentRecordChanged(record, row);
}

}  // namespace erm
