#pragma once
// The write frames a transfer puts on the wire, cut into chunks as the link cuts them, and a readable
// form of a frame list, so that a failing comparison shows where the order or a byte differs.
#include <QByteArray>
#include <QList>
#include <QString>
#include <algorithm>
#include <cstdint>
#include <string>

#include "link/Protocol.h"

namespace erm::test {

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

inline std::string FramesText(const QList<QByteArray>& frames) {
  std::string s;
  for (const QByteArray& f : frames) s += f.toHex(' ').toStdString() + "\n";
  return s;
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
