#pragma once
// What the archive's windows and commands make of a stored snapshot: the adjustment area it holds,
// its text, and the lines that name it. Qt Core only.
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include "archive/ArchiveStore.h"
#include "record/AdjustmentArea.h"

namespace erm {

// A snapshot of the adjustment area: taken at its start and holding at least what a restore writes.
bool IsAdjustmentSnapshot(const TSnapshotRow& snapshot);
// The snapshot's bytes as an area, as a ".fjp" of them would be read (bytes the snapshot does not
// reach are erased, 0xFF). False for a snapshot of another area.
bool SnapshotArea(const TSnapshotRow& snapshot, const QByteArray& bytes, TAdjustmentArea& area);
// Bytes as hex lines, 16 a line, each after its instrument address ("030000  55 AA …").
QStringList HexDumpLines(uint32_t address, const QByteArray& bytes);
// What the window shows of a snapshot: the adjustment's text for the adjustment area, otherwise a
// line naming the range and its bytes in hex.
QString SnapshotText(const TSnapshotRow& snapshot, const QByteArray& bytes);

// A moment of the archive as the engineer reads it: local time, "dd.MM.yyyy HH:mm:ss"; "—" for none.
QString ArchiveLocalTime(const QDateTime& t);
// The snapshot in a heading or message: "снимок «как найдено» от 01.01.2027 20:35:24".
QString SnapshotTitle(const TSnapshotRow& snapshot);

}  // namespace erm
