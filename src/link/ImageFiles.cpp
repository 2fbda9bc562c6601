#include "link/ImageFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>
#include <array>

#include "link/Protocol.h"

namespace erm {
namespace {

QString g_lastError;

void Report(IProgress* progress, uint32_t len, uint32_t remaining) {
  if (!progress) return;
  progress->SetPosition(int(uint64_t(len - remaining) * 100 / len));
  progress->ProcessEvents();
}

}  // namespace

QString LastImageFileError() { return g_lastError; }

bool DumpMemoryToFile(uint32_t addr, const QString& fileName, uint32_t len, IProgress* progress) {
  g_lastError.clear();
  if (len == 0) return false;
  // The bytes go to a temporary file beside the target, which replaces the target only once every
  // byte was read: a save that fails half-way leaves an older file of that name as it was.
  QSaveFile file(fileName);
  if (!file.open(QIODevice::WriteOnly)) {
    g_lastError = file.errorString();
    return false;
  }
  if (progress) {
    progress->SetVisible(true);
    progress->SetPosition(1);
  }
  std::array<uint8_t, kDumpPiece> piece{};
  uint32_t remaining = len;
  bool ok = true;
  while (remaining > 0) {
    const uint32_t n = std::min(remaining, kDumpPiece);
    ok = ReadMemory(addr, piece.data(), n, nullptr);
    if (!ok) break;
    if (file.write(reinterpret_cast<const char*>(piece.data()), n) != qint64(n)) {
      g_lastError = file.errorString();
      ok = false;
      break;
    }
    addr += n;
    remaining -= n;
    Report(progress, len, remaining);
  }
  if (ok && !file.commit()) {
    g_lastError = file.errorString();
    ok = false;
  }
  if (!ok) file.cancelWriting();  // the temporary file goes, the target stays untouched
  if (progress) progress->SetPosition(0);
  return ok;
}

bool RestoreMemoryFromFile(uint32_t addr, const QString& fileName, uint32_t len, IProgress* progress) {
  g_lastError.clear();
  if (len == 0 || !QFileInfo::exists(fileName)) return false;
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly)) {
    g_lastError = file.errorString();
    return false;
  }
  if (file.size() < qint64(len)) return false;  // nothing is written from a short file
  if (progress) {
    progress->SetVisible(true);
    progress->SetPosition(1);
  }
  std::array<uint8_t, kRestorePiece> piece{};
  uint32_t remaining = len;
  bool ok = true;
  while (remaining > 0) {
    const qint64 got = file.read(reinterpret_cast<char*>(piece.data()), std::min(remaining, kRestorePiece));
    if (got < 0) {
      g_lastError = file.errorString();
      ok = false;
      break;
    }
    if (got == 0) break;  // the file ended early after all
    ok = WriteMemory(addr, piece.data(), uint32_t(got), nullptr);
    if (!ok) break;
    remaining -= uint32_t(got);
    Report(progress, len, remaining);
    addr += uint32_t(got);
  }
  if (remaining > 0) ok = false;
  if (progress) progress->SetPosition(0);
  return ok;
}

}  // namespace erm
