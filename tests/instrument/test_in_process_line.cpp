// The virtual instrument on an in-process line instead of a pty, as the demo mode runs where there
// are no pseudo-terminals: the real link reads and writes through it byte for byte, retries over a
// fault, fails fast when the line is cut, and the connection procedure finds the instrument on it.
#include <gtest/gtest.h>

#include <QElapsedTimer>

#include "InstrumentFixture.h"
#include "link/MemoryMap.h"
#include "session/Connection.h"

namespace erm::test {
namespace {

class InProcessLine : public InstrumentTest {
 protected:
  bool StartInstrument() override {
    return vi.StartInProcess() && !vi.PortName().startsWith('/');
  }
};

TEST_F(InProcessLine, ReadsAndWritesTheSameFramesAsOverAPty) {
  QByteArray data(200, 0);
  ASSERT_TRUE(ReadMemory(mem::ModeTable.addr, reinterpret_cast<uint8_t*>(data.data()), 200));
  EXPECT_EQ(data, vi.Peek(mem::ModeTable.addr, 200));
  ASSERT_EQ(vi.ReceivedFrames().size(), 4);  // 56 + 56 + 56 + 32
  EXPECT_EQ(vi.ReceivedFrames()[0].left(4), QByteArray::fromHex("b8a37700"));

  const QByteArray name("IN-PROCESS");
  ASSERT_TRUE(WriteMemory(mem::CraneName.addr, reinterpret_cast<const uint8_t*>(name.constData()), 10));
  EXPECT_EQ(vi.Peek(mem::CraneName.addr, 10), name);
  EXPECT_EQ(vi.ReceivedFrames().last().left(4), QByteArray::fromHex("ca157e00"));
}

TEST_F(InProcessLine, AFaultyReplyIsRetriedAndAPulledCableFailsFast) {
  vi::FaultRule crc;
  crc.kind = vi::FaultKind::BadCrc;
  crc.count = 1;
  vi.AddFault(crc);
  uint8_t b[4] = {};
  EXPECT_TRUE(ReadMemory(mem::DataVersion.addr, b, 4));
  EXPECT_EQ(vi.ReceivedFrames().size(), 2);

  vi::FaultRule unplug;
  unplug.kind = vi::FaultKind::Unplug;
  vi.AddFault(unplug);
  QElapsedTimer t;
  t.start();
  EXPECT_FALSE(ReadMemory(mem::DataVersion.addr, b, 4));
  EXPECT_TRUE(LinkLost());
  EXPECT_LT(t.elapsed(), 300) << "a cut line does not wait out the time-outs";
}

TEST_F(InProcessLine, TheConnectionFindsTheInstrumentOnIt) {
  CloseLink();
  TDeviceImage image;
  const ConnectResult r = OpenInstrumentLink(image, OnlyPortOf(vi));
  EXPECT_EQ(r.status, ConnectStatus::Connected);
  EXPECT_EQ(r.portName, vi.PortName());
  EXPECT_TRUE(ReadImageBlocks(image, nullptr, ImageRepairs::ImageOnly).linkUp);
  EXPECT_EQ(image.CraneConfig.BoomLengthInputs, uint8_t(vi.Peek(mem::CraneConfig.addr, 1)[0]));
}

}  // namespace
}  // namespace erm::test
