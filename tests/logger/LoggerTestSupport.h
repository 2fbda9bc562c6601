#pragma once
// Logger tests: the virtual instrument with the link open on it (as for the link tests), its frames
// as (kind, address, length, data), and the golden files of tests/fixtures/logger.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <cstdlib>

#include "../link/LinkTestSupport.h"
#include "link/Bytes.h"
#include "link/Crc8.h"
#include "logger/LoggerRecords.h"

namespace erm::test {

struct WireFrame {
  bool write = false;
  uint32_t addr = 0;
  uint32_t n = 0;
  QByteArray data;
  bool operator==(const WireFrame& o) const { return write == o.write && addr == o.addr && n == o.n; }
};
inline std::ostream& operator<<(std::ostream& os, const WireFrame& f) {
  return os << (f.write ? "W 0x" : "R 0x") << std::hex << f.addr << std::dec << " " << f.n;
}

inline std::vector<WireFrame> WireFrames(const vi::VirtualInstrument& vi) {
  std::vector<WireFrame> out;
  for (const QByteArray& f : vi.ReceivedFrames()) {
    WireFrame w;
    w.write = (uint8_t(f[0]) & 0xC0) == 0xC0;
    w.n = uint8_t(f[0]) & 0x3F;
    w.addr = uint8_t(f[1]) | (uint8_t(f[2]) << 8) | (uint32_t(uint8_t(f[3])) << 16);
    if (w.write) w.data = f.mid(4, qsizetype(w.n));
    out.push_back(w);
  }
  return out;
}

// The frames of one transfer joined (each continues a full frame of the same kind): (kind, first
// address, total length, data).
inline std::vector<WireFrame> WireTransfers(const vi::VirtualInstrument& vi) {
  std::vector<WireFrame> out;
  uint32_t last = 0;
  for (const WireFrame& f : WireFrames(vi)) {
    const bool continues = !out.empty() && out.back().write == f.write &&
                           out.back().addr + out.back().n == f.addr && last == kChunkSize;
    last = f.n;
    if (continues) {
      out.back().n += f.n;
      out.back().data += f.data;
    } else {
      out.push_back(f);
    }
  }
  return out;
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
