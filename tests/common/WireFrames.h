#pragma once
// Expected request frames, built with the link's own frame codec and cut into chunks as the link cuts
// them, and a readable form of a frame list for comparisons.
#include <QByteArray>
#include <QList>
#include <QString>
#include <algorithm>
#include <cstdint>
#include <string>

#include "link/Protocol.h"

namespace erm::test {

inline void ExpectRead(QList<QByteArray>& frames, uint32_t addr, uint32_t len) {
  for (uint32_t done = 0; done < len;) {
    const uint8_t n = uint8_t(std::min<uint32_t>(len - done, kChunkSize));
    uint8_t buf[kFrameBufferSize];
    const size_t size = BuildReadRequest(addr + done, n, buf);
    frames << QByteArray(reinterpret_cast<const char*>(buf), qsizetype(size));
    done += n;
  }
}

inline void ExpectWrite(QList<QByteArray>& frames, uint32_t addr, const QByteArray& data) {
  for (qsizetype done = 0; done < data.size();) {
    const uint8_t n = uint8_t(std::min<qsizetype>(data.size() - done, kChunkSize));
    uint8_t buf[kFrameBufferSize];
    const size_t size = BuildWriteRequest(uint32_t(addr + done),
                                          reinterpret_cast<const uint8_t*>(data.constData() + done), n, buf);
    frames << QByteArray(reinterpret_cast<const char*>(buf), qsizetype(size));
    done += n;
  }
}

// One frame per line, in hex, so that a failing comparison shows where the order differs.
inline std::string FramesText(const QList<QByteArray>& frames) {
  QString s;
  for (const QByteArray& f : frames) s += QString::fromLatin1(f.toHex(' ')) + "\n";
  return s.toStdString();
}

inline QByteArray Le16(uint16_t v) {
  QByteArray b(2, 0);
  b[0] = char(v & 0xFF);
  b[1] = char(v >> 8);
  return b;
}

inline QByteArray Le32(uint32_t v) {
  QByteArray b(4, 0);
  for (int i = 0; i < 4; ++i) b[i] = char((v >> (8 * i)) & 0xFF);
  return b;
}

}  // namespace erm::test
