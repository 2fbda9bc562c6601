#include "session/Session.h"

#include <QThread>

#include "link/MemoryMap.h"
#include "link/Protocol.h"

namespace erm {

namespace {
// The session whose connection the link tells its losses to: the one that opened the port last.
TSession* g_linkOwner = nullptr;
// How often a loss told from the event loop looks again whether a message box has been closed.
constexpr int kQueuedLossRetryMs = 50;
}  // namespace

TSession::TSession(QObject* parent) : QObject(parent) {
  setObjectName(QStringLiteral("Session"));
  timer_ = new QTimer(this);
  timer_->setObjectName(QStringLiteral("Timer2"));
  timer_->setInterval(kPollIntervalMs);
  connect(timer_, &QTimer::timeout, this, [this] { PollOnce(); });
}

TSession::~TSession() {
  timer_->stop();
  ReleaseLink();
}

ConnectResult TSession::Open(const ConnectOptions& options) {
  StopPoll();
  // the port search probes ports that may not answer: those failures are no loss of a connection
  ReleaseLink();
  connected_ = false;
  lossPending_ = false;
  const ConnectResult r = OpenInstrumentLink(image_, options);
  if (r.status == ConnectStatus::Connected) {
    connected_ = true;
    g_linkOwner = this;
    SetLinkLostHandler([this] { TransferFailed(); });
    emit Connected(r.portName);
  }
  return r;
}

ImageReadReport TSession::ReadImage(ImageRepairs repairs) {
  ImageReadReport report;
  {
    PollPause pause(*this);
    report = ReadImageBlocks(image_, progress_, repairs);
    if (report.linkUp) emit ImageRead();
  }
  return report;
}

bool TSession::IsConnected() const { return !LinkLost(); }

void TSession::Close() {
  StopPoll();
  connected_ = false;
  lossPending_ = false;
  ReleaseLink();
  CloseLink();
}

void TSession::ReleaseLink() {
  if (g_linkOwner != this) return;
  SetLinkLostHandler({});
  g_linkOwner = nullptr;
}

void TSession::TransferFailed() {
  if (!connected_ || lossPending_) return;
  lossPending_ = true;
  // nothing more goes to the dead port: the poll stays off until the next connection
  StopPoll();
  lossLoopLevel_ = thread()->loopLevel();
  if (pauses_ == 0) QMetaObject::invokeMethod(this, [this] { TellQueuedLoss(); }, Qt::QueuedConnection);
}

void TSession::TellQueuedLoss() {
  if (!lossPending_) return;
  // A message box the command opened runs an event loop of its own: the loss waits until it is
  // closed and the command has returned to the loop it was called from.
  if (thread()->loopLevel() > lossLoopLevel_) {
    QTimer::singleShot(kQueuedLossRetryMs, this, [this] { TellQueuedLoss(); });
    return;
  }
  TellLoss();
}

void TSession::TellLoss() {
  if (!lossPending_ || pauses_ > 0) return;
  lossPending_ = false;
  connected_ = false;
  StopPoll();
  CloseLink();
  emit LinkWasLost();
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
  timer_->stop();
  ++pollTicks_;
  ReadMemory(mem::LiveBlock.addr, image_.Live.raw.data(), mem::LiveBlock.len);
  if (LinkLost()) {
    pollWanted_ = false;  // off until the next connection
    // also a loss that an earlier transfer left queued: the tick is the first to tell it
    if (connected_) lossPending_ = true;
    TellLoss();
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

TSession::PollPause::~PollPause() {
  --session_.pauses_;
  session_.ResumePoll();
  session_.TellLoss();
}

void TSession::SetCurrentRecord(const TModeRecord& record, int row) {
  currentRecord_ = record;
  currentRow_ = row;
  emit CurrentRecordChanged(record, row);
}

TSession::WriteOrigin::WriteOrigin(TSession& session, const QString& origin, OriginNesting nesting)
    : session_(session), outer_(session.origin_) {
  if (nesting == OriginNesting::Inner || outer_.isEmpty()) session_.origin_ = origin;
}

TSession::WriteOrigin::~WriteOrigin() { session_.origin_ = outer_; }

QString TSession::CurrentWriteOrigin() const {
  if (!origin_.isEmpty() || !originFallback_) return origin_;
  return originFallback_();
}

}  // namespace erm
