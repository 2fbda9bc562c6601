// The virtual instrument's frame server seen from the real port: what it answers, what it ignores,
// how it recovers from noise, its fault rules, pacing and unplugging.
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QThread>

#include "InstrumentFixture.h"
#include "link/Bytes.h"
#include "link/Crc8.h"
#include "link/MemoryMap.h"

namespace erm::test {
namespace {

using vi::FaultKind;
using vi::FaultRule;
using vi::FrameKind;
using vi::WireEvent;

QByteArray WithCrc(QByteArray frame) {
  frame.append(char(Crc8(reinterpret_cast<const uint8_t*>(frame.constData()), size_t(frame.size()))));
  return frame;
}

class Server : public InstrumentTest {
 protected:
  void SetUp() override {
    InstrumentTest::SetUp();
    vi.Poke(0x7000, {0x05, 0x04, 0xAA, 0x55});
  }
  void Send(const QByteArray& b) {
    ASSERT_TRUE(WriteBytes(reinterpret_cast<const uint8_t*>(b.constData()), size_t(b.size())));
  }
  QByteArray Read(size_t n) {
    QByteArray b(qsizetype(n), 0);
    if (!ReadBytes(reinterpret_cast<uint8_t*>(b.data()), n)) return {};
    return b;
  }
  int SentCount() const {
    int n = 0;
    for (const WireEvent& e : vi.WireLog()) n += e.kind == WireEvent::Sent;
    return n;
  }
  const QByteArray request = Hex("84 00 70 00 61");
  const QByteArray reply = Hex("84 00 70 00 61 44 05 04 AA 55 04");
};

TEST_F(Server, InvalidFramesGetNoReplyAndTheNextValidOneIsAnswered) {
  struct Case {
    const char* what;
    QByteArray bytes;
  };
  const Case cases[] = {
      {"read with a wrong checksum", Hex("84 00 70 00 62")},
      {"read of 0 bytes", WithCrc(Hex("80 00 70 00"))},
      {"read of 57 bytes", WithCrc(Hex("B9 00 70 00"))},
      {"write with a wrong checksum", Hex("C1 81 00 00 01 E8")},
      {"bytes that are no command", Hex("00 40 7F 13")},
      {"read beyond the memory", WithCrc(Hex("81 00 00 20"))},
      {"write header that never completes", Hex("F8 81 00")},
  };
  vi.Poke(0x81, {0x00});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    vi.ClearWireLog();
    Send(c.bytes + request);
    EXPECT_EQ(Read(size_t(reply.size())), reply);
    EXPECT_EQ(SentCount(), 1);
    PurgePort();
  }
  EXPECT_EQ(vi.Peek(0x81, 1), Hex("00"));
}

TEST_F(Server, RecoversFromALongBurstOfNoise) {
  QRandomGenerator rng(1234);
  QByteArray noise(20000, 0);
  for (auto& c : noise) c = char(rng.bounded(256));
  Send(noise);
  QThread::msleep(150);  // answers to frames that happen to hide in the noise are dropped here
  PurgePort();
  vi.ClearWireLog();
  Send(request);
  EXPECT_EQ(Read(size_t(reply.size())), reply);
  EXPECT_EQ(vi.ReceivedFrames(), QList<QByteArray>{request});
}

TEST_F(Server, FaultRuleCountsMatchingFramesByAddressAndKind) {
  // Only the second read touching 0x100..0x1FF gets a bad checksum.
  vi.AddFault(FaultRule{FaultKind::BadCrc, FrameKind::Read, 0x100, 0x1FF, 1, 1, 0});
  uint8_t b[4] = {};
  struct Step {
    uint32_t addr;
    int frames;
  };
  const Step steps[] = {{0x300, 1}, {0x1FE, 1}, {0x100, 2}, {0x100, 1}};
  for (const Step& s : steps) {
    vi.ClearWireLog();
    ASSERT_TRUE(ReadMemory(s.addr, b, 4));
    EXPECT_EQ(vi.ReceivedFrames().size(), s.frames) << std::hex << s.addr;
  }
  // A write to the range is not a read: it passes.
  vi.ClearWireLog();
  ASSERT_TRUE(WriteMemory(0x100, b, 4));
  EXPECT_EQ(vi.ReceivedFrames().size(), 1);
}

TEST_F(Server, LostWriteIsNeitherStoredNorAnswered) {
  vi.AddFault(FaultRule{FaultKind::Lost, FrameKind::Write, 0x81, 0x81, 0, 2, 0});
  vi.Poke(0x81, {0x01});
  const uint8_t off = 0;
  EXPECT_FALSE(WriteMemory(0x81, &off, 1));  // both attempts lost
  EXPECT_EQ(vi.ReceivedFrames().size(), 2);
  EXPECT_EQ(vi.Peek(0x81, 1), Hex("01"));
}

TEST_F(Server, UnplugClosesTheLineForGood) {
  vi.AddFault(FaultRule{FaultKind::Unplug});
  Send(request);
  QElapsedTimer t;
  t.start();
  EXPECT_TRUE(Read(1).isEmpty());
  EXPECT_LT(t.elapsed(), 300);
  EXPECT_TRUE(vi.Unplugged());
  EXPECT_TRUE(PortHasError());
  // The line stays dead for the next request too. (Opening the old name again would prove nothing:
  // the system hands the freed pty number to the next pty made, often another test program's, and
  // opening that one would disturb it.)
  PurgePort();
  const bool sent = WriteBytes(reinterpret_cast<const uint8_t*>(request.constData()), size_t(request.size()));
  EXPECT_TRUE(!sent || Read(1).isEmpty());
  EXPECT_TRUE(PortHasError());
}

TEST_F(Server, PacedLineTakesElevenBitTimesPerByte) {
  vi.SetPacing(true);
  std::vector<uint8_t> buf(56 * 4);
  QElapsedTimer t;
  t.start();
  ASSERT_TRUE(ReadMemory(0x1000, buf.data(), uint32_t(buf.size())));
  const double ms = double(t.nsecsElapsed()) / 1e6;
  const double wireMs = 4 * (5 + 63) * vi::kByteTimeUs / 1000.0;  // 155.8 ms
  EXPECT_GE(ms, wireMs * 0.99);
  EXPECT_LE(ms, wireMs * 1.5);
}

TEST_F(Server, DelayedReplyArrivesWhole) {
  vi.AddFault(FaultRule{FaultKind::Delay, FrameKind::Any, 0, 0xFFFFFF, 0, 1, 200});
  QElapsedTimer t;
  t.start();
  Send(request);
  EXPECT_EQ(Read(size_t(reply.size())), reply);
  EXPECT_GE(t.elapsed(), 195);
}

// The demo's screenshot run shows a dialog against another crane without a new line.
TEST_F(Server, AnotherProfileReplacesTheMemoryWhileServing) {
  vi::Memory fixed;
  ASSERT_TRUE(vi::BuildProfile("fixed", fixed));
  EXPECT_FALSE(vi.LoadProfile("crawler"));
  uint8_t flags[2] = {};
  ASSERT_TRUE(ReadMemory(mem::CraneFlags.addr, flags, 2));
  EXPECT_NE(flags[0] | (flags[1] << 8), GetU16(ConstBytes(fixed.data() + mem::CraneFlags.addr, 2), 0));
  ASSERT_TRUE(vi.LoadProfile("fixed"));
  ASSERT_TRUE(ReadMemory(mem::CraneFlags.addr, flags, 2));
  EXPECT_EQ(flags[0] | (flags[1] << 8), GetU16(ConstBytes(fixed.data() + mem::CraneFlags.addr, 2), 0));
  EXPECT_EQ(vi.Peek(mem::PowerLineCodes.addr, 20),
            QByteArray(reinterpret_cast<const char*>(fixed.data() + mem::PowerLineCodes.addr), 20));
}

TEST(ServerLifecycle, StopsWhileAPeerIsStillConnectedAndRestarts) {
  vi::VirtualInstrument vi;
  ASSERT_TRUE(vi.Start());
  const QString first = vi.PortName();
  ASSERT_TRUE(OpenPort(first, 19200));
  vi.Stop();
  uint8_t b = 0;
  EXPECT_FALSE(ReadBytes(&b, 1));
  ClosePort();
  ASSERT_TRUE(vi.Start());
  ASSERT_TRUE(OpenPort(vi.PortName(), 19200));
  SetLinkLost(false);
  vi.Poke(0, {0x42});
  ASSERT_TRUE(ReadMemory(0, &b, 1));
  EXPECT_EQ(b, 0x42);
  CloseLink();
}

}  // namespace
}  // namespace erm::test
