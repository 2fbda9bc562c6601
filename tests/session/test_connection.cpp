// The connection's link steps and the image reads with their repairs, against the virtual instrument
// on a pty: results, the image, and the exact frames on the wire.
#include <gtest/gtest.h>

#include <QDateTime>

#include "InstrumentFixture.h"
#include "WireFrames.h"
#include "instrument/VirtualInstrument.h"
#include "link/Clock.h"
#include "link/Crc8.h"
#include "link/MemoryMap.h"
#include "session/Connection.h"

namespace erm {
namespace {

using namespace erm::test;
using vi::FaultKind;
using vi::FaultRule;
using vi::FrameKind;

class Connection : public VirtualInstrumentTest {
 protected:
  void SetUp() override {
    VirtualInstrumentTest::SetUp();
    options = OnlyPortOf(vi);
    SetFixedClock(QDateTime(QDate(2009, 3, 7), QTime(14, 5, 9)));
  }
  void TearDown() override {
    CloseLink();
    SetFixedClock(std::nullopt);
    VirtualInstrumentTest::TearDown();
  }
  void SetSignature(uint32_t v) { vi.Poke(mem::DataVersion.addr, Le32(v)); }
  ConnectResult Connect() { return OpenInstrumentLink(image, options); }

  ConnectOptions options;
  TDeviceImage image;
};

TEST_F(Connection, AcceptedSignaturesConnectAndEndWithTheCurrentSignature) {
  for (uint32_t v : {kDataVersionOld, kDataVersionCurrent, kDataVersionAlt}) {
    SCOPED_TRACE(v);
    CloseLink();
    SetSignature(v);
    const ConnectResult r = Connect();
    ASSERT_EQ(r.status, ConnectStatus::Connected);
    EXPECT_EQ(r.portName, vi.PortName());
    EXPECT_TRUE(r.versionRead);
    EXPECT_EQ(r.version, v);
    EXPECT_EQ(image.DataVersion, v);
    EXPECT_FALSE(LinkLost());
    ASSERT_TRUE(ReadImageBlocks(image, nullptr, ImageRepairs::Write).linkUp);
    WriteClockAndSignature();
    EXPECT_EQ(vi.Peek(mem::DataVersion.addr, 4), Le32(kDataVersionCurrent));
    EXPECT_EQ(image.DataVersion, v) << "the image keeps the version read when connecting";
  }
  EXPECT_TRUE(ConnectedWindowCaption(kDataVersionAlt)
                  .endsWith(QStringLiteral("ЭРН-3.  Версия: 55AA0406")));
  EXPECT_EQ(PortMenuCaption("COM7"), QStringLiteral("Открыт порт COM7"));
}

TEST_F(Connection, RefusedSignatureClosesTheLinkAfterTheSignatureRead) {
  SetSignature(0x55AA0407);
  vi.ClearWireLog();
  const ConnectResult r = Connect();
  EXPECT_EQ(r.status, ConnectStatus::VersionMismatch);
  EXPECT_TRUE(r.versionRead);
  EXPECT_EQ(r.version, 0x55AA0407u);
  EXPECT_TRUE(LinkLost());
  QList<QByteArray> want;
  ExpectRead(want, mem::Probe.addr, 1);
  ExpectRead(want, mem::DataVersion.addr, 4);
  EXPECT_EQ(FramesText(vi.ReceivedFrames()), FramesText(want));
}

TEST_F(Connection, FailedSignatureReadIsAMismatchNotTheOldImageValue) {
  SetSignature(kDataVersionCurrent);
  image.DataVersion = kDataVersionCurrent;  // left by an earlier connection
  FaultRule rule;
  rule.kind = FaultKind::BadCrc;
  rule.frames = FrameKind::Read;
  rule.addrLo = rule.addrHi = mem::DataVersion.addr;
  vi.AddFault(rule);
  const ConnectResult r = Connect();
  EXPECT_EQ(r.status, ConnectStatus::VersionMismatch);
  EXPECT_FALSE(r.versionRead);
  EXPECT_EQ(image.DataVersion, 0u);
  EXPECT_TRUE(LinkLost());
}

TEST_F(Connection, NoAnsweringPortIsNotFound) {
  options.namedPorts = {"/dev/erm-no-such-port"};
  const ConnectResult r = Connect();
  EXPECT_EQ(r.status, ConnectStatus::NotFound);
  EXPECT_TRUE(r.portName.isEmpty());
  EXPECT_TRUE(LinkLost());
  EXPECT_TRUE(vi.ReceivedFrames().isEmpty());
  EXPECT_EQ(DeniedPortsText({{"/dev/ttyACM0", "нет прав"}, {"/dev/ttyACM1", "занят"}}),
            QStringLiteral("/dev/ttyACM0: нет прав\n/dev/ttyACM1: занят"));
  EXPECT_EQ(r.triedPorts, QStringList{"/dev/erm-no-such-port"});
}

// Under "Прибор не найден!": what was tried, what to check, and how to get the rights on a port.
TEST(NotFoundDetail, SaysWhatWasTriedAndWhatToCheck) {
  const QString cable = QStringLiteral("Проверьте кабель USB и что прибор включён.");
  const QString rights = QStringLiteral(
      "Права на порт прибора даёт правило udev пакета erm-service (после установки переподключите "
      "прибор) или группа dialout (sudo usermod -aG dialout $USER, затем войдите в систему заново).");
  const DeniedPort busy{"/dev/ttyACM0", "порт занят другой программой", false};
  const DeniedPort noRights{"/dev/ttyACM1", "нет прав: пользователь не входит в группу dialout, владеющую устройством",
                            true};
  struct Case {
    const char* what;
    QStringList tried;
    QList<DeniedPort> denied;
    bool onLinux;
    QString text;
  };
  const Case cases[] = {
      {"no ports at all", {}, {}, true,
       "Не найдено ни одного последовательного порта. Проверьте, что кабель USB подключён к прибору и к "
       "компьютеру и что прибор включён."},
      {"ports that did not answer", {"/dev/ttyS0", "/dev/ttyACM0"}, {}, true,
       "Опрошены порты: /dev/ttyS0, /dev/ttyACM0. " + cable},
      {"a busy port needs no rights", {"/dev/ttyACM0"}, {busy}, true,
       "Опрошены порты: /dev/ttyACM0. " + cable + "\n/dev/ttyACM0: порт занят другой программой"},
      {"no rights on Linux", {"/dev/ttyACM0", "/dev/ttyACM1"}, {busy, noRights}, true,
       "Опрошены порты: /dev/ttyACM0, /dev/ttyACM1. " + cable + "\n/dev/ttyACM0: порт занят другой программой\n" +
           noRights.name + ": " + noRights.reason + "\n" + rights},
      {"no rights elsewhere", {"COM7"}, {{"COM7", "нет доступа", true}}, false,
       "Опрошены порты: COM7. " + cable + "\nCOM7: нет доступа"},
  };
  for (const Case& c : cases) {
    ConnectResult r;
    r.triedPorts = c.tried;
    r.deniedPorts = c.denied;
    EXPECT_EQ(NotFoundDetailText(r, c.onLinux), c.text) << c.what;
  }
}

// Unset capacities and delays: TelescopingCapacity erased (FF FF FF FF), FastLiftCapacity 0.0,
// CutOffDelays 0A 00.
class ImageRepairsTest : public Connection {
 protected:
  void SetUp() override {
    Connection::SetUp();
    SetSignature(kDataVersionCurrent);
    vi.Poke(mem::TelescopingCapacity.addr, {0xFF, 0xFF, 0xFF, 0xFF});
    vi.Poke(mem::FastLiftCapacity.addr, {0x00, 0x00, 0x00, 0x00});
    vi.Poke(mem::CutOffDelays.addr, {0x0A, 0x00});
    ASSERT_EQ(Connect().status, ConnectStatus::Connected);
    vi.ClearWireLog();
  }
  // The reads of the image in their order, up to and including TelescopingCapacity.
  static QList<QByteArray> ReadsUpToTelescoping() {
    QList<QByteArray> w;
    ExpectRead(w, mem::CraneConfig.addr, mem::CraneConfig.len);
    ExpectRead(w, mem::CraneFlags.addr, mem::CraneFlags.len);
    ExpectRead(w, mem::ModeTable.addr, mem::ModeTable.len);
    ExpectRead(w, mem::CraneName.addr, mem::CraneName.len);
    ExpectRead(w, mem::LoggerTag.addr, mem::LoggerTag.len);
    ExpectRead(w, mem::TiltCapacityReduction.addr, mem::TiltCapacityReduction.len);
    ExpectRead(w, mem::LengthMethodSelector.addr, mem::LengthMethodSelector.len);
    ExpectRead(w, mem::TelescopingCapacity.addr, 4);
    return w;
  }
};

TEST_F(ImageRepairsTest, DefaultsAreWrittenRightAfterTheirReadsAndStoredInTheImage) {
  const ImageReadReport rep = ReadImageBlocks(image, nullptr, ImageRepairs::Write);
  WriteClockAndSignature();
  EXPECT_TRUE(rep.linkUp);

  QList<QByteArray> want = ReadsUpToTelescoping();
  ExpectWrite(want, mem::TelescopingCapacity.addr, QByteArray::fromHex("0000003f"));
  ExpectRead(want, mem::FastLiftCapacity.addr, 4);
  ExpectWrite(want, mem::FastLiftCapacity.addr, QByteArray::fromHex("0000003f"));
  ExpectRead(want, mem::CutOffDelays.addr, 2);
  ExpectWrite(want, mem::CutOffDelays.addr, QByteArray::fromHex("0505"));
  ExpectWrite(want, mem::CommandMailbox.addr, QByteArray::fromHex("0a49e1ce24"));
  ExpectWrite(want, mem::DataVersion.addr, Le32(kDataVersionCurrent));
  EXPECT_EQ(FramesText(vi.ReceivedFrames()), FramesText(want));

  EXPECT_EQ(vi.Peek(mem::TelescopingCapacity.addr, 8), QByteArray::fromHex("0000003f0000003f"));
  EXPECT_EQ(vi.Peek(mem::CutOffDelays.addr, 2), QByteArray::fromHex("0505"));
  EXPECT_EQ(image.TelescopingCapacity, 0.5f);
  EXPECT_EQ(image.FastLiftCapacity, 0.5f);
  EXPECT_EQ(image.CutOffDelays.OverloadDelay, 5);
  EXPECT_EQ(image.CutOffDelays.CoordinateDelay, 5);
  EXPECT_TRUE(rep.telescopingCapacityRepaired && rep.fastLiftCapacityRepaired && rep.cutOffDelaysRepaired);
  EXPECT_EQ(rep.cutOffDelaysStored.OverloadDelay, 0x0A);
}

TEST_F(ImageRepairsTest, ReadOnlyVariantRepairsTheImageAndWritesNothing) {
  const ImageReadReport rep = ReadImageBlocks(image, nullptr, ImageRepairs::ImageOnly);
  EXPECT_TRUE(rep.linkUp);
  QList<QByteArray> want = ReadsUpToTelescoping();
  ExpectRead(want, mem::FastLiftCapacity.addr, 4);
  ExpectRead(want, mem::CutOffDelays.addr, 2);
  EXPECT_EQ(FramesText(vi.ReceivedFrames()), FramesText(want));
  EXPECT_EQ(image.TelescopingCapacity, 0.5f);
  EXPECT_EQ(image.CutOffDelays.CoordinateDelay, 5);
  EXPECT_EQ(vi.Peek(mem::TelescopingCapacity.addr, 4), QByteArray::fromHex("ffffffff"));
  EXPECT_EQ(rep.telescopingCapacityStored, (std::array<uint8_t, 4>{0xFF, 0xFF, 0xFF, 0xFF}));
}

TEST_F(ImageRepairsTest, ValidValuesStayAndTheRecordsFillTheImage) {
  vi.Poke(mem::TelescopingCapacity.addr, Le32(std::bit_cast<uint32_t>(1.5f)));
  vi.Poke(mem::FastLiftCapacity.addr, Le32(std::bit_cast<uint32_t>(7.25f)));
  vi.Poke(mem::CutOffDelays.addr, {0x03, 0xFE});
  vi.Poke(mem::CraneFlags.addr, {0x65, 0x81});
  vi.Poke(mem::CraneName.addr, QByteArray("KS-1\0", 5));
  vi.Poke(mem::LengthMethodSelector.addr, {0x07});
  const ImageReadReport rep = ReadImageBlocks(image, nullptr, ImageRepairs::Write);
  for (const QByteArray& f : vi.ReceivedFrames()) EXPECT_LT(uint8_t(f[0]), 0xC0) << "no writes";
  EXPECT_FALSE(rep.telescopingCapacityRepaired || rep.fastLiftCapacityRepaired || rep.cutOffDelaysRepaired);
  EXPECT_EQ(image.TelescopingCapacity, 1.5f);
  EXPECT_EQ(image.FastLiftCapacity, 7.25f);
  EXPECT_EQ(image.CutOffDelays.OverloadDelay, 3);
  EXPECT_EQ(image.CutOffDelays.CoordinateDelay, 0xFE);
  EXPECT_EQ(image.Flags, 0x8165);
  EXPECT_EQ(image.CraneNameText(), "KS-1");
  EXPECT_EQ(image.LengthMethodSelector, 7);
  const QByteArray table = vi.Peek(mem::ModeTable.addr, mem::ModeTable.len);
  EXPECT_EQ(image.ModeTable.RecordCount, uint8_t(table[0]));
}

TEST(ImageRepairRules, CapacityTopByteAndDelayBytes) {
  struct {
    std::array<uint8_t, 4> bytes;
    bool valid;
  } caps[] = {{{0xFF, 0xFF, 0xFF, 0xFF}, false}, {{0, 0, 0, 0}, false}, {{0, 0, 0xC0, 0x3F}, true},
              {{0x12, 0x34, 0x56, 0xFF}, false}, {{0xFF, 0xFF, 0xFF, 0x00}, false}, {{0, 0, 0, 0x80}, true}};
  for (const auto& c : caps) EXPECT_EQ(IsValidSpecialCapacity(c.bytes), c.valid);
  struct {
    uint8_t a, b;
    bool valid;
  } delays[] = {{5, 5, true}, {0x0A, 0, false}, {0, 0x0A, false}, {0xFF, 1, false}, {1, 0xFE, true}};
  for (const auto& d : delays) EXPECT_EQ(IsValidCutOffDelays({d.a, d.b}), d.valid);
}

TEST_F(Connection, LoggerTagWithABadCrcIsZeroInTheImageOnly) {
  SetSignature(kDataVersionCurrent);
  ASSERT_EQ(Connect().status, ConnectStatus::Connected);
  const uint8_t value[4] = {0x78, 0x56, 0x34, 0x12};
  const uint8_t good = Crc8(value, 4);
  const QByteArray tag = QByteArray(reinterpret_cast<const char*>(value), 4) + char(good);

  vi.Poke(mem::LoggerTag.addr, tag);
  EXPECT_FALSE(ReadImageBlocks(image, nullptr, ImageRepairs::Write).loggerTagReset);
  EXPECT_EQ(image.LoggerTag.Value, 0x12345678u);

  QByteArray bad = tag;
  bad[4] = char(good ^ 0x01);
  vi.Poke(mem::LoggerTag.addr, bad);
  vi.ClearWireLog();
  EXPECT_TRUE(ReadImageBlocks(image, nullptr, ImageRepairs::Write).loggerTagReset);
  EXPECT_EQ(image.LoggerTag.Value, 0u);
  EXPECT_EQ(vi.Peek(mem::LoggerTag.addr, 5), bad);
  for (const QByteArray& f : vi.ReceivedFrames())
    EXPECT_FALSE(uint8_t(f[0]) >= 0xC0 && f.mid(1, 3) == QByteArray::fromHex("620503")) << "tag written";
}

TEST_F(Connection, AFailedReadStopsTheLinkAndLeavesTheLaterRecordsAsTheyWere) {
  SetSignature(kDataVersionCurrent);
  vi.Poke(mem::TelescopingCapacity.addr, {0xFF, 0xFF, 0xFF, 0xFF});
  ASSERT_EQ(Connect().status, ConnectStatus::Connected);
  image.TelescopingCapacity = 3.0f;
  FaultRule rule;
  rule.kind = FaultKind::NoReply;
  rule.addrLo = mem::ModeTable.addr + 100;
  rule.addrHi = rule.addrLo;
  vi.AddFault(rule);
  vi.ClearWireLog();
  const ImageReadReport rep = ReadImageBlocks(image, nullptr, ImageRepairs::Write);
  EXPECT_FALSE(rep.linkUp);
  EXPECT_TRUE(LinkLost());
  EXPECT_EQ(image.TelescopingCapacity, 3.0f) << "no default from a value that was never read";
  const QList<QByteArray> frames = vi.ReceivedFrames();
  ASSERT_FALSE(frames.isEmpty());
  // the last frame on the wire is the failing mode table chunk: nothing after it
  EXPECT_EQ(frames.last()[0], char(0x80 + 56));
}

}  // namespace
}  // namespace erm
