#pragma once
// Reads and writes of instrument memory in frames of at most 56 data bytes, with CRC-8, two attempts
// and the link-lost rule: after a transfer failed twice, every access fails at once until a new
// connection clears LinkLost.
#include <QByteArray>
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>

#include "link/Crc8.h"
#include "link/Progress.h"

namespace erm {

inline constexpr uint32_t kChunkSize = 56;
inline constexpr int kAttempts = 2;
inline constexpr int kRetryPauseMs = 50;
inline constexpr size_t kFrameBufferSize = 64;

// ---- frame codec (pure) ----
size_t BuildReadRequest(uint32_t addr, uint8_t n, uint8_t* out);                      // 5 bytes
size_t BuildWriteRequest(uint32_t addr, const uint8_t* data, uint8_t n, uint8_t* out); // n + 5 bytes
bool CheckReadReply(const uint8_t* reply, uint8_t n);   // n + 7 bytes: status and CRC
bool CheckWriteReply(const uint8_t* reply, uint8_t n);  // n + 7 bytes: last two bytes zero

// ---- memory operations ----
bool ReadMemory(uint32_t addr, uint8_t* dst, uint32_t len, IProgress* progress = nullptr);
bool WriteMemory(uint32_t addr, const uint8_t* src, uint32_t len, IProgress* progress = nullptr);
bool LinkLost();
void SetLinkLost(bool lost);  // discovery clears it when it opens a port
void CloseLink();             // closes the port and sets LinkLost
// Called once when a transfer has used up its attempts and so sets LinkLost (CloseLink and discovery
// set it without a call): the session that holds the connection turns it into its lost-link signal.
// Empty: nobody is told (the link tests, ermctl before it connects).
void SetLinkLostHandler(std::function<void()> handler);

// Why the last failed attempt failed, for diagnostics.
enum class LinkFailure { None, LinkLost, NotOpen, WriteFailed, Timeout, BadStatus, BadCrc, BadEcho, ReadFailed };
LinkFailure LastLinkFailure();
const char* LinkFailureText(LinkFailure f);

// ---- the observer of memory operations ----
// One listener may watch every memory operation: the service archive keeps its journal of writes
// here, so that no write reaches the instrument without its line, whichever window or command made
// it. BeforeWrite comes before the first frame of a write (the listener may read the instrument
// itself then; its own reads are told to it too, and so is a write made from the events a transfer
// processes); AfterWrite and AfterRead come with the outcome of the whole operation, after both
// attempts. Without a listener this costs one test of a
// pointer per operation.
struct TMemoryOperation {
  uint32_t addr = 0;
  const uint8_t* data = nullptr;  // the bytes written, or the bytes read (ok only)
  uint32_t len = 0;
  bool ok = false;
  LinkFailure failure = LinkFailure::None;  // why it failed (ok false)
};
class IMemoryObserver {
 public:
  virtual ~IMemoryObserver() = default;
  virtual void BeforeWrite(uint32_t addr, const uint8_t* data, uint32_t len) = 0;
  virtual void AfterWrite(const TMemoryOperation& op) = 0;
  virtual void AfterRead(const TMemoryOperation& op) = 0;
};
// Installs the listener (nullptr removes it); returns the one it replaced.
IMemoryObserver* SetMemoryObserver(IMemoryObserver* observer);
IMemoryObserver* MemoryObserver();

}  // namespace erm
