#include "link/Protocol.h"

#include <QLoggingCategory>
#include <algorithm>
#include <cstring>
#include <utility>

#include "link/Port.h"
#include "link/Waits.h"

// Frame hex dumps for diagnosing a line: QT_LOGGING_RULES="erm.link.debug=true".
Q_LOGGING_CATEGORY(lcLink, "erm.link", QtWarningMsg)

namespace erm {
namespace {

constexpr uint8_t kReadCommand = 0x80;
constexpr uint8_t kWriteCommand = 0xC0;
constexpr uint8_t kReadStatusXor = 0xC0;

// One buffer for every frame: the request is built in it and the reply read over it. A nested
// transfer (run from ProcessEvents between two chunks) reuses it; each chunk builds its request anew,
// so nothing of it needs to survive the nesting.
uint8_t g_frame[kFrameBufferSize];
bool g_linkLost = true;
LinkFailure g_lastFailure = LinkFailure::None;
std::function<void()> g_linkLostHandler;
IMemoryObserver* g_observer = nullptr;

void Dump(const char* dir, const uint8_t* bytes, size_t n) {
  if (lcLink().isDebugEnabled())
    qCDebug(lcLink).noquote() << dir << QByteArray(reinterpret_cast<const char*>(bytes), qsizetype(n)).toHex(' ');
}

LinkFailure ClassifyReadReply(const uint8_t* reply, uint8_t n) {
  if (reply[5] != uint8_t(reply[0] ^ kReadStatusXor)) return LinkFailure::BadStatus;
  if (Crc8(reply + 5, size_t(n) + 1) != reply[n + 6]) return LinkFailure::BadCrc;
  return LinkFailure::None;
}

LinkFailure ClassifyWriteReply(const uint8_t* reply, uint8_t n) {
  return (reply[n + 5] == 0 && reply[n + 6] == 0) ? LinkFailure::None : LinkFailure::BadStatus;
}

// One frame: send the request already in g_frame, read the reply of n + 7 bytes over it. The reply
// begins with the request it answers (5 bytes of a read, the whole request of a write); a reply that
// echoes another request is a late reply to an earlier frame (one that had timed out, say) and must
// not be taken for this one's, so it fails the attempt like a bad checksum.
LinkFailure Exchange(size_t requestLen, uint8_t n, LinkFailure (*classify)(const uint8_t*, uint8_t)) {
  if (!PortIsOpen()) return LinkFailure::NotOpen;
  Dump("->", g_frame, requestLen);
  std::array<uint8_t, kFrameBufferSize> sent;
  std::memcpy(sent.data(), g_frame, requestLen);
  if (!WriteBytes(g_frame, requestLen)) return LinkFailure::WriteFailed;
  const size_t replyLen = size_t(n) + 7;
  if (!ReadBytes(g_frame, replyLen)) {
    if (!PortIsOpen()) return LinkFailure::NotOpen;
    return PortHasError() ? LinkFailure::ReadFailed : LinkFailure::Timeout;
  }
  Dump("<-", g_frame, replyLen);
  if (LinkFailure f = classify(g_frame, n); f != LinkFailure::None) return f;
  if (std::memcmp(sent.data(), g_frame, requestLen) != 0) {
    qCDebug(lcLink).noquote() << "reply echoes another request: sent"
                              << QByteArray(reinterpret_cast<const char*>(sent.data()), qsizetype(requestLen)).toHex(' ')
                              << "echo" << QByteArray(reinterpret_cast<const char*>(g_frame), qsizetype(requestLen)).toHex(' ');
    return LinkFailure::BadEcho;
  }
  return LinkFailure::None;
}

LinkFailure ReadAttempt(uint32_t addr, uint8_t* dst, uint32_t len, IProgress* progress) {
  uint32_t remaining = len;
  while (remaining > 0) {
    const uint8_t n = uint8_t(std::min(remaining, kChunkSize));
    remaining -= n;
    BuildReadRequest(addr, n, g_frame);
    if (LinkFailure f = Exchange(5, n, ClassifyReadReply); f != LinkFailure::None) return f;
    std::memcpy(dst, g_frame + 6, n);
    dst += n;
    addr += n;
    ReportTransfer(progress, len - remaining, len);
  }
  return LinkFailure::None;
}

LinkFailure WriteAttempt(uint32_t addr, const uint8_t* src, uint32_t len, IProgress* progress) {
  uint32_t remaining = len;
  while (remaining > 0) {
    const uint8_t n = uint8_t(std::min(remaining, kChunkSize));
    remaining -= n;
    const size_t requestLen = BuildWriteRequest(addr, src, n, g_frame);
    if (LinkFailure f = Exchange(requestLen, n, ClassifyWriteReply); f != LinkFailure::None) return f;
    src += n;
    addr += n;
    ReportTransfer(progress, len - remaining, len);
  }
  return LinkFailure::None;
}

// The two attempts around one transfer. The second attempt starts again at the first chunk; after
// it fails the link counts as lost and every later access fails at once.
template <typename Attempt>
bool Transfer(uint32_t len, IProgress* progress, Attempt attempt) {
  if (len == 0) return true;
  int attemptsLeft = kAttempts;
  bool first = true;
  for (;;) {
    if (g_linkLost) {
      g_lastFailure = first ? LinkFailure::LinkLost : g_lastFailure;
      return false;
    }
    if (progress) progress->SetPosition(1);
    if (attemptsLeft == 0) {
      if (progress) progress->SetPosition(0);
      g_linkLost = true;
      if (g_linkLostHandler) g_linkLostHandler();
      return false;
    }
    if (!first) BusyWaitMs(kRetryPauseMs);
    first = false;
    --attemptsLeft;
    PurgePort();
    LinkFailure f = attempt();
    if (f == LinkFailure::None) {
      if (progress) progress->SetPosition(0);
      return true;
    }
    g_lastFailure = f;
    qCDebug(lcLink) << "attempt failed:" << LinkFailureText(f);
  }
}

}  // namespace

size_t BuildReadRequest(uint32_t addr, uint8_t n, uint8_t* out) {
  out[0] = uint8_t(kReadCommand + n);
  out[1] = uint8_t(addr);
  out[2] = uint8_t(addr >> 8);
  out[3] = uint8_t(addr >> 16);
  out[4] = Crc8(out, 4);
  return 5;
}

size_t BuildWriteRequest(uint32_t addr, const uint8_t* data, uint8_t n, uint8_t* out) {
  out[0] = uint8_t(kWriteCommand + n);
  out[1] = uint8_t(addr);
  out[2] = uint8_t(addr >> 8);
  out[3] = uint8_t(addr >> 16);
  std::memmove(out + 4, data, n);
  out[n + 4] = Crc8(out, size_t(n) + 4);
  return size_t(n) + 5;
}

bool CheckReadReply(const uint8_t* reply, uint8_t n) { return ClassifyReadReply(reply, n) == LinkFailure::None; }
bool CheckWriteReply(const uint8_t* reply, uint8_t n) { return ClassifyWriteReply(reply, n) == LinkFailure::None; }

bool ReadMemory(uint32_t addr, uint8_t* dst, uint32_t len, IProgress* progress) {
  const bool ok = Transfer(len, progress, [&] { return ReadAttempt(addr, dst, len, progress); });
  if (g_observer && len > 0) g_observer->AfterRead({addr, dst, len, ok, ok ? LinkFailure::None : g_lastFailure});
  return ok;
}

bool WriteMemory(uint32_t addr, const uint8_t* src, uint32_t len, IProgress* progress) {
  if (len == 0) return true;
  if (g_observer) g_observer->BeforeWrite(addr, src, len);
  const bool ok = Transfer(len, progress, [&] { return WriteAttempt(addr, src, len, progress); });
  if (g_observer) g_observer->AfterWrite({addr, src, len, ok, ok ? LinkFailure::None : g_lastFailure});
  return ok;
}

IMemoryObserver* SetMemoryObserver(IMemoryObserver* observer) { return std::exchange(g_observer, observer); }
IMemoryObserver* MemoryObserver() { return g_observer; }

bool LinkLost() { return g_linkLost; }
void SetLinkLost(bool lost) { g_linkLost = lost; }
void SetLinkLostHandler(std::function<void()> handler) { g_linkLostHandler = std::move(handler); }

void CloseLink() {
  ClosePort();
  g_linkLost = true;
}

LinkFailure LastLinkFailure() { return g_lastFailure; }

const char* LinkFailureText(LinkFailure f) {
  switch (f) {
    case LinkFailure::None: return "no failure";
    case LinkFailure::LinkLost: return "link lost";
    case LinkFailure::NotOpen: return "port not open";
    case LinkFailure::WriteFailed: return "write to the port failed";
    case LinkFailure::Timeout: return "reply incomplete within the time-out";
    case LinkFailure::BadStatus: return "bad status byte";
    case LinkFailure::BadCrc: return "bad checksum";
    case LinkFailure::BadEcho: return "reply to another request";
    case LinkFailure::ReadFailed: return "read from the port failed";
  }
  return "unknown";
}

}  // namespace erm
