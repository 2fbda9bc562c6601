#pragma once
// Logger tests: the virtual instrument with the link open on it (InstrumentTest), its frames as
// (kind, address, length, data), and the golden files of tests/fixtures/logger.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <cstdlib>

#include "InstrumentFixture.h"
#include "link/Bytes.h"
#include "link/Crc8.h"
#include "logger/LoggerRecords.h"

namespace erm::test {

// The logger tests' names for the frames of the common decoder, the live block's reads kept in.
using WireFrame = Frame;
inline std::vector<WireFrame> WireFrames(const vi::VirtualInstrument& vi) {
  const QList<Frame> frames = DecodeFrames(vi);
  return {frames.begin(), frames.end()};
}
inline std::vector<WireFrame> WireTransfers(const vi::VirtualInstrument& vi) {
  const QList<Frame> transfers = Transfers(DecodeFrames(vi), /*withPoll=*/true);
  return {transfers.begin(), transfers.end()};
}

inline QString FixturePath(const QString& name) { return QStringLiteral(ERM_FIXTURES_DIR "/logger/") + name; }

inline QByteArray ReadFixture(const QString& name) {
  QFile f(FixturePath(name));
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// ERM_UPDATE_GOLDEN=1 rewrites the golden files from what the program makes now (look at the diff!).
inline bool UpdatingGolden() { return std::getenv("ERM_UPDATE_GOLDEN") != nullptr; }

inline void WriteFixture(const QString& name, const QByteArray& bytes) {
  QFile f(FixturePath(name));
  if (f.open(QIODevice::WriteOnly)) f.write(bytes);
}

inline QString GoldenText(const QString& name) { return QString::fromUtf8(ReadFixture(name)); }
inline QString JoinLines(const QStringList& lines) { return lines.join(u'\n') + u'\n'; }

// Records with the right checksum, for tests that lay out a protocol by hand.
inline TCycleRecord Cycle(uint32_t time, uint8_t percent = 50, uint16_t outreach = 0x2348, uint16_t seconds = 65) {
  TCycleRecord r;
  r.SetTime(time);
  r.SetLoadPercent(percent);
  r.SetOutreach(outreach);
  r.SetDuration(seconds);
  r.SealCrc();
  return r;
}
inline TStateRecord State(uint32_t time, uint8_t event = 0, uint8_t percent = 50) {
  TStateRecord r;
  r.SetTime(time);
  r.SetLoadPercent(percent);
  r.SetBoomLength(0x2548);
  r.SetOutreach(0x2348);
  r.SetEvent(event);
  r.SealCrc();
  return r;
}

}  // namespace erm::test
