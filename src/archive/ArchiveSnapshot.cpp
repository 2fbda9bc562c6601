/*
 * Turns stored snapshot rows and their bytes into an adjustment area, readable text or a title.
 * SnapshotText tries the area first and falls back to a hex dump when SnapshotArea refuses.
 */
#include "archive/ArchiveSnapshot.h"

#include <algorithm>

#include "link/Encodings.h"
#include "link/MemoryMap.h"
#include "record/AreaText.h"

namespace erm {

bool IsAdjustmentSnapshot(const TSnapshotRow& snapshot) {
  return snapshot.address == mem::AdjustmentImageSave.addr && snapshot.length >= mem::AdjustmentImageRestore.len;
}

bool SnapshotArea(const TSnapshotRow& snapshot, const QByteArray& bytes, TAdjustmentArea& area) {
  // The row's recorded length and the bytes handed in are checked separately, and area is left
  // untouched on refusal.
  if (!IsAdjustmentSnapshot(snapshot) || bytes.size() < qsizetype(mem::AdjustmentImageRestore.len)) return false;
  area.bytes.fill(0xFF);
  // The copy stops at the shorter of the two, so a longer snapshot cannot run past the area.
  const qsizetype n = std::min<qsizetype>(bytes.size(), qsizetype(area.bytes.size()));
  std::copy(bytes.begin(), bytes.begin() + n, area.bytes.begin());
  return true;
}

QStringList HexDumpLines(uint32_t address, const QByteArray& bytes) {
  QStringList lines;
  // Twenty bytes from 0x030000 give two lines: 030000 with sixteen bytes and 030010 with four.
  for (qsizetype at = 0; at < bytes.size(); at += 16)
    lines << HexDigits(uint32_t(address + at), 6) + QStringLiteral("  ") +
                 QString::fromLatin1(bytes.mid(at, 16).toHex(' ').toUpper());
  return lines;
}

QString SnapshotText(const TSnapshotRow& snapshot, const QByteArray& bytes) {
  TAdjustmentArea area;
  if (SnapshotArea(snapshot, bytes, area)) return AreaToText(area);
  QStringList lines{QStringLiteral("# память прибора 0x%1, %2 байт").arg(HexDigits(snapshot.address, 6)).arg(bytes.size())};
  lines << HexDumpLines(snapshot.address, bytes);
  return lines.join(u'\n') + u'\n';
}

QString ArchiveLocalTime(const QDateTime& t) {
  return t.isValid() ? t.toLocalTime().toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")) : QStringLiteral("—");
}

QString SnapshotTitle(const TSnapshotRow& snapshot) {
  return QStringLiteral("снимок «%1» от %2").arg(snapshot.kind, ArchiveLocalTime(snapshot.taken));
}

}  // namespace erm
