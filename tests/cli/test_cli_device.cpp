// ermctl info, backup, restore and live against the virtual instrument on a pty: what they print, their
// exit status and what crossed the wire.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

#include "CliRun.h"
#include "InstrumentFixture.h"
#include "SmallDisk.h"
#include "instrument/VirtualInstrument.h"
#include "link/DeviceImage.h"
#include "link/MemoryMap.h"

namespace {

using erm::vi::FaultKind;
using erm::vi::FaultRule;
using erm::vi::VirtualInstrument;
namespace mem = erm::mem;
namespace F = erm::CraneFlags;

// Builds the four bytes in the instrument's order, lowest byte first, whatever the host's own
// order: 0x55AA0405 becomes 05 04 AA 55.
QByteArray Le32(uint32_t v) {
  QByteArray b(4, 0);
  for (int i = 0; i < 4; ++i) b[i] = char(v >> (8 * i));
  return b;
}

// The record serializes itself into a zero-filled buffer, so size must be the full wire size of
// that record type, as TModeTable::Size is for the mode table.
template <class Record>
QByteArray BytesOf(const Record& r, size_t size) {
  QByteArray b(qsizetype(size), 0);
  r.ToBytes(erm::Bytes(reinterpret_cast<uint8_t*>(b.data()), size));
  return b;
}

// The first byte of a request carries its kind and length: 0x80 + n reads n bytes and 0xC0 + n
// writes n. A 56-byte read starts with 0xB8 and stays below the limit. Frames must not be empty,
// since the first byte is read unchecked.
bool AnyWrite(const QList<QByteArray>& frames) {
  for (const QByteArray& f : frames)
    if (uint8_t(f[0]) >= 0xC0) return true;
  return false;
}

// Runs ermctl with a terminal as its standard input, with `typed` already waiting on it.
CliResult RunErmctlOnTerminal(const QStringList& args, const QByteArray& typed) {
  int master = -1, slave = -1;
  char name[128] = {};
  CliResult r;
  // Without a pty the child is not started; the reason travels in err, which the calling tests
  // print when an expectation fails.
  if (openpty(&master, &slave, name, nullptr, nullptr) != 0) {
    r.err = "no pty";
    return r;
  }
  // The answer is queued before the child exists, so nothing has to wait for the prompt. It must
  // end in a newline, because a terminal in its default line mode hands over input by whole lines.
  if (::write(master, typed.constData(), size_t(typed.size())) != typed.size()) r.err = "write failed";
  const CliHome home;
  QProcess p;
  p.setProgram(ERMCTL_PATH);
  p.setArguments(args);
  p.setProcessEnvironment(home.env);
  // The child opens the slave side by name, so its standard input is a real terminal while its
  // output and errors still go through pipes that can be read below. Both descriptors stay open
  // here until it has finished, as closing the master would hang up that terminal.
  p.setStandardInputFile(QString::fromLocal8Bit(name));
  p.start();
  // A child that still waits for input after 20 seconds is killed, so a wrong prompt fails the
  // test instead of hanging it. The second wait collects the killed process before its status is
  // read.
  if (!p.waitForFinished(20000)) p.kill();
  p.waitForFinished();
  ::close(slave);
  ::close(master);
  // A killed or crashed child gives -1, which cannot be mistaken for the statuses 0, 1 and 2 that
  // the tests expect.
  r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  r.out = QString::fromUtf8(p.readAllStandardOutput());
  r.err = QString::fromUtf8(p.readAllStandardError());
  return r;
}

// Gives each test a temporary directory and a running virtual instrument that already holds the
// current signature. Tests prepare memory with Poke, run ermctl as a separate process through
// Args, then check its output, the memory through Peek and the frames received.
class CliDevice : public erm::test::VirtualInstrumentTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    VirtualInstrumentTest::SetUp();
    // A fatal assertion in the base SetUp only returns from that function, so it has to be checked
    // here before the port and memory are used.
    if (HasFatalFailure()) return;
    port = vi.PortName();
    vi.Poke(mem::DataVersion.addr, Le32(erm::kDataVersionCurrent));
  }
  QStringList Args(const QStringList& command) const { return QStringList{"--port", port} + command; }
  // The file is closed when f goes out of scope, which flushes it before ermctl is started on the
  // returned path. Opening for writing truncates, so a name can be reused for shorter contents.
  QString WriteFile(const QString& name, const QByteArray& bytes) const {
    QFile f(dir.filePath(name));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return f.fileName();
  }
  // A whole adjustment area of 4095 bytes with signature sig that differs from the instrument's.
  QByteArray AreaFile(uint32_t sig) const {
    // The file starts as a copy of what the instrument holds at the time of the call, so pokes
    // meant to be in it must come first.
    QByteArray b = vi.Peek(0x7000, 4095);
    b.replace(0, 4, Le32(sig));
    // Offsets 0x100 to 0x1FF get the values 00 to FF in turn, a pattern that shows whether the
    // area really arrived in the instrument.
    for (int i = 0x100; i < 0x200; ++i) b[i] = char(i);  // inside the adjustment table
    return b;
  }

  QTemporaryDir dir;
  QString port;
};

TEST_F(CliDevice, InfoPrintsTheConfigurationAndWritesNothing) {
  // The length 9 is given explicitly so that the terminating zero after the eight characters is
  // written too.
  vi.Poke(mem::CraneName.addr, QByteArray("KS-45717\0", 9));
  // Low byte first: 0x25 and then 0x01 make the flags 0125 in the expected text, where the 0x0100
  // bit shows up as the wind sensor.
  vi.Poke(mem::CraneFlags.addr, {uint8_t(F::TelescopicBoom | F::BoomCrane | F::AzimuthSensor), 0x01});
  erm::TModeTable t;
  t.RecordCount = 1;
  t.MaxModeNo = 2;
  t.Records[0].ModeNo = 2;
  // The index counts from zero and the printout from one, so 0 here appears as adjustment 1 below.
  t.Records[0].AdjustIndex = 0;
  t.Records[0].BoomLength = 10.5f;
  t.Records[0].Points = {{{3.0f, 25.0f}, {5.0f, 16.0f}, {8.0f, 9.5f}, {12.0f, 5.25f}}};
  vi.Poke(mem::ModeTable.addr, BytesOf(t, erm::TModeTable::Size));
  // All bits set stands for a capacity that was not set: info prints the default of 0.50 t with a
  // note that connecting would store it.
  vi.Poke(mem::TelescopingCapacity.addr, {0xFF, 0xFF, 0xFF, 0xFF});
  vi.Poke(mem::FastLiftCapacity.addr, Le32(std::bit_cast<uint32_t>(4.5f)));
  // The delays are in tenths of a second: 0x05 prints as 0.5 and 0x0C, which is 12, as 1.2.
  vi.Poke(mem::CutOffDelays.addr, {0x05, 0x0C});

  const CliResult r = RunErmctl(Args({"info"}));
  ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
  // The whole text is compared, so a changed label, space or row order fails here. The adjustment
  // and sensor rows come from the instrument's initial memory, which this test does not poke.
  EXPECT_EQ(r.out.toStdString(),
            ("Порт: " + port + "\n"
             "Версия: 55AA0405 (текущая раскладка)\n"
             "Наименование крана: KS-45717\n"
             "Тип крана: Стреловой кран с телескопической стрелой\n"
             "Флаги конфигурации: 0125 (телескопическая стрела, стреловой кран, датчик азимута, датчик силы ветра)\n"
             "Датчики усилия (давления): Расположены в грузовом канате\n"
             "Наличие датчиков: датчик азимута, датчик силы ветра\n"
             "Показания разгруж. датчиков: 0.800 V, коэффициент штока: 0.620\n"
             "Записей режимов: 1\n"
             "   1. режим  2, стрела 10.50 м, юстировка 1, 3.00 м 25.00 т; 5.00 м 16.00 т; 8.00 м 9.50 т;"
             " 12.00 м 5.25 т\n"
             "Юстировка вылета и веса груза:\n"
             "  юстировка  1, точка 1: датчик 0.750 V, вылет 4.09 м, ноль усилия 1.189 V, чувствительность 0.1908 V/т, прогиб 0.000\n"
             "  юстировка  1, точка 2: датчик 2.221 V, вылет 8.46 м, ноль усилия 1.664 V, чувствительность 0.4237 V/т, прогиб 0.000\n"
             "  юстировка  1, точка 3: датчик 2.957 V, вылет 10.01 м, ноль усилия 1.978 V, чувствительность 0.5777 V/т, прогиб 0.000\n"
             "  юстировка  1, точка 4: датчик 3.938 V, вылет 11.17 м, ноль усилия 2.755 V, чувствительность 0.9589 V/т, прогиб 0.000\n"
             "Грузоподъемность при телескопировании: 0.50 т (в приборе не задано, при соединении будет "
             "записано по умолчанию)\n"
             "Грузоподъемность при ускоренном подъеме: 4.50 т\n"
             "Задержка отключения при перегрузке: 0.5 c\n"
             "Задержка отключения при координатной защите: 1.2 c\n"
             "Юстировка датчиков:\n"
             "  Длина стрелы: точка 1: 1.876 V = 9.75 м; точка 2: 7.876 V = 21.75 м; смещение 0.000; пределы 9.75, 21.75\n"
             "  Азимут: точка 1: 0.625 V = 45.00 °; точка 2: 4.375 V = 315.00 °; смещение 0.000; пределы 45.00, 315.00\n"
             "  Продольный крен платформы: точка 1: 1.500 V = -5.00 °; точка 2: 3.500 V = 5.00 °; смещение 0.000; пределы -3.00, 3.00\n"
             "  Поперечный крен платформы: точка 1: 1.500 V = -5.00 °; точка 2: 3.500 V = 5.00 °; смещение 0.000; пределы -3.00, 3.00\n"
             "  Сила ветра: точка 1: 0.000 об/с = 0.00 м/с; точка 2: 10.000 об/с = 15.00 м/с; смещение 0.000; пределы 12.00, 14.00\n"
             "  Снижение грузоподъемности на градус крена: продольного 0.0600, поперечного 0.0800\n"
             "  Защита от ЛЭП, коды предупреждения/запрета по диапазонам: 1: 2000/4000, 2: 3000/6000, 3: 5000/10000, "
             "4: 8000/16000, 5: 12000/24000\n")
                .toStdString());
  EXPECT_FALSE(AnyWrite(vi.ReceivedFrames()));
  // The unset capacity must still be unset: info shows the default but leaves storing it to a real
  // connection.
  EXPECT_EQ(vi.Peek(mem::TelescopingCapacity.addr, 4), QByteArray::fromHex("ffffffff"));
}

TEST_F(CliDevice, RefusedOrUnreadableSignatureAndNoInstrument) {
  vi.Poke(mem::DataVersion.addr, Le32(0x12345678));
  CliResult r = RunErmctl(Args({"info"}));
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err.toStdString(), "Несовпадение версий!\nВерсия: 12345678\n");
  EXPECT_TRUE(r.out.isEmpty());

  FaultRule rule;
  rule.kind = FaultKind::BadCrc;
  rule.addrLo = rule.addrHi = mem::DataVersion.addr;
  vi.AddFault(rule);
  // The signature in memory is valid again, so the second refusal can only come from the damaged
  // reply, and the message says the version was not read instead of showing a number.
  vi.Poke(mem::DataVersion.addr, Le32(erm::kDataVersionCurrent));
  r = RunErmctl(Args({"live"}));
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err.toStdString(), "Несовпадение версий!\nВерсия не прочитана\n");

  // Args is bypassed here because it would put the working port on the command line.
  r = RunErmctl({"--port", "/dev/erm-no-such-port", "backup", dir.filePath("x")});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_TRUE(r.err.startsWith("Прибор не найден!\n")) << r.err.toStdString();
  EXPECT_FALSE(QFile::exists(dir.filePath("x.fjp")));
}

TEST_F(CliDevice, BackupSavesTheAreaUnderTheNameRule) {
  const CliResult r = RunErmctl(Args({"backup", dir.filePath("crane")}));
  ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
  EXPECT_EQ(r.out.toStdString(), ("Юстировка сохранена в файле " + dir.filePath("crane.fjp") + "\n").toStdString());
  QFile f(dir.filePath("crane.fjp"));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  // The saved file is the raw area, 4095 bytes from 0x7000 to 0x7FFE, with no header of its own.
  EXPECT_EQ(f.readAll(), vi.Peek(0x7000, 4095));
  EXPECT_FALSE(AnyWrite(vi.ReceivedFrames()));
}

TEST_F(CliDevice, BackupThatLosesTheLinkLeavesNoFile) {
  FaultRule rule;
  rule.kind = FaultKind::NoReply;
  // This address lies 1024 bytes into the area, so the link is lost inside the range that backup
  // has to read.
  rule.addrLo = rule.addrHi = 0x7400;
  vi.AddFault(rule);
  const CliResult r = RunErmctl(Args({"backup", dir.filePath("crane.fjp")}));
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_TRUE(r.err.endsWith("Save Error !!!\nНет связи с прибором!\n")) << r.err.toStdString();
  EXPECT_FALSE(QFile::exists(dir.filePath("crane.fjp")));
}

TEST_F(CliDevice, BackupOntoAFullDiskFailsKeepsTheOlderFileAndExitsOne) {
  SmallDisk disk;
  // Where the small disk cannot be mounted the test is skipped, since the full-disk case cannot be
  // produced.
  if (!disk.Mount(64 * 1024)) GTEST_SKIP() << disk.Why().toStdString();
  const QString older = disk.FilePath("crane.fjp");
  {
    // The inner scope closes the file, so its 4095 bytes are on the disk before FillBlocks uses up
    // the remaining space.
    QFile f(older);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(4095, char(0x5A)));
  }
  disk.FillBlocks();
  const CliResult r = RunErmctl(Args({"backup", older}));
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
  EXPECT_TRUE(r.err.endsWith("Save Error !!!\nНе удалось записать файл «" + older + "»: на диске нет места\n"))
      << r.err.toStdString();
  QFile f(older);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), QByteArray(4095, char(0x5A)));
  // Only the older file and the filler may remain; a partly written temporary file would show up
  // as a third entry.
  EXPECT_EQ(disk.Entries(), (QStringList{"crane.fjp", "filler"}));
}

TEST_F(CliDevice, BackupToADashWritesTheAreaToStandardOutput) {
  const CliResult r = RunErmctl(Args({"backup", "-"}));
  ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
  // The raw bytes are compared, because out is decoded text and would not preserve binary data.
  // The confirmation goes to standard error so that it does not mix with the area.
  EXPECT_EQ(r.outBytes, vi.Peek(0x7000, 4095));
  EXPECT_TRUE(r.err.endsWith("Юстировка выведена на стандартный вывод\n")) << r.err.toStdString();
  EXPECT_FALSE(QFile::exists("-.fjp"));
}

TEST_F(CliDevice, RestoreWithYesLoadsTheFileAndEndsWithTheCurrentSignature) {
  // an old-layout file into an instrument that is itself old: no conversion, signature 0405 after
  vi.Poke(mem::DataVersion.addr, Le32(erm::kDataVersionOld));
  const QByteArray file = AreaFile(erm::kDataVersionOld);
  const CliResult r = RunErmctl(Args({"restore", WriteFile("a.fjp", file), "--yes"}));
  ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
  EXPECT_TRUE(r.out.startsWith("Юстировка загружена в прибор из файла")) << r.out.toStdString();
  // The signature is left out of the comparison because it ends as the current one, not the
  // file's. The 3900 bytes after it, together with its own 4, make the 3904-byte minimum that
  // restore demands of a file.
  EXPECT_EQ(vi.Peek(0x7004, 3900), file.mid(4, 3900));
  EXPECT_EQ(vi.Peek(mem::DataVersion.addr, 4), Le32(erm::kDataVersionCurrent));

  // the writes in their order: record count 0, the area, the file's record count, then the clock and
  // the signature
  QStringList writes;
  for (const QByteArray& f : vi.ReceivedFrames()) {
    if (uint8_t(f[0]) < 0xC0) continue;
    // Bytes 1 to 3 hold the address, lowest byte first, and the first byte less 0xC0 is the data
    // length: C4 00 70 00 is a write of 4 bytes at 0x7000.
    const uint32_t a = uint8_t(f[1]) | (uint8_t(f[2]) << 8) | (uint8_t(f[3]) << 16);
    const int n = uint8_t(f[0]) - 0xC0;
    // Length matters as well as address: a longer frame that merely starts at the count or the
    // signature belongs to the area.
    const QString w = (a == mem::ModeRecordCount.addr && n == 1) ? "count"
                      : a == mem::CommandMailbox.addr             ? "clock"
                      : (a == mem::DataVersion.addr && n == 4)    ? "signature"
                                                                  : "area";
    // A run of area frames is folded into one entry. The other kinds are listed each time, so a
    // repeated count or signature write would break the expected order.
    if (writes.isEmpty() || writes.last() != w || w != "area") writes << w;
  }
  EXPECT_EQ(writes, (QStringList{"count", "area", "count", "clock", "signature"}));
}

// Cut during the writes the instrument holds no valid mode; cut while the image is read again the
// adjustment is in: the two say so differently.
TEST_F(CliDevice, RestoreCutByALostLinkSaysWhatTheInstrumentHolds) {
  const QByteArray file = AreaFile(erm::kDataVersionCurrent);
  const QString path = WriteFile("a.fjp", file);
  struct Stage {
    erm::vi::FrameKind frames;
    uint32_t addr;
    int skip;
    QString says;
    char countAfter;
  };
  // The file begins with the signature, so the distance between the two addresses is the record
  // count's offset within the file.
  const qsizetype countAt = mem::ModeRecordCount.addr - mem::DataVersion.addr;
  const Stage stages[] = {
      {erm::vi::FrameKind::Write, 0x7000 + 40 * 56, 0,
       "Ошибка загрузки юстировки в прибор! Нет связи с прибором!\nЮстировка в приборе загружена не полностью: у "
       "прибора нет действующего режима, пока загрузка юстировки не будет выполнена успешно.\n",
       0},
      // TCraneConfig is read by the connection, by the archive's read of the area as found before
      // the first write, and by the re-reading after the restore: the third read is cut
      {erm::vi::FrameKind::Read, mem::CraneConfig.addr, 2,
       "Юстировка загружена в прибор полностью, но связь с прибором прервана при повторном чтении его "
       "данных.\nНет связи с прибором!\n",
       file[countAt]},
  };
  for (const Stage& st : stages) {
    // The previous stage unplugged the instrument, so it is restarted and its old fault cleared.
    // The port name is then asked for again, because the one stored in SetUp may no longer apply.
    vi.Stop();
    ASSERT_TRUE(vi.Start());
    vi.ClearFaults();
    vi.AddFault(FaultRule{FaultKind::Unplug, st.frames, st.addr, st.addr, st.skip, 1});
    const CliResult r = RunErmctl({"--port", vi.PortName(), "restore", path, "--yes"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.endsWith(st.says)) << r.err.toStdString();
    // Peek looks straight into the instrument's memory, so it works even though the link is gone.
    EXPECT_EQ(vi.Peek(mem::ModeRecordCount.addr, 1), QByteArray(1, st.countAfter));
  }
}

TEST_F(CliDevice, RestoreConvertsAnOldFileForACurrentInstrument) {
  const QByteArray file = AreaFile(erm::kDataVersionOld);
  const CliResult r = RunErmctl(Args({"restore", WriteFile("old.fjp", file), "--yes"}));
  ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
  EXPECT_TRUE(r.out.contains("пересчитаны")) << r.out.toStdString();
  // An old file for a current instrument is recalculated, so these bytes must differ from the
  // file, whereas the old-to-old restore above keeps them equal. Only the fact of a change is
  // checked here, not the new values.
  EXPECT_NE(vi.Peek(0x7004, 1920), file.mid(4, 1920));
}

TEST_F(CliDevice, RestoreAsksOnTheTerminalAndRefusesWithoutOne) {
  const QString file = WriteFile("a.fjp", AreaFile(erm::kDataVersionCurrent));
  // Here standard input is no terminal, so nobody can be asked: the command ends with status 2,
  // names --yes and sends nothing.
  CliResult r = RunErmctl(Args({"restore", file}));
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_TRUE(r.err.contains("--yes")) << r.err.toStdString();
  EXPECT_TRUE(vi.ReceivedFrames().isEmpty());

  r = RunErmctlOnTerminal(Args({"restore", file}), "нет\n");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_TRUE(r.err.contains("Существующая юстировка будет заменена! Продолжить?")) << r.err.toStdString();
  // Reading before the question is allowed, but a refusal must leave no write behind.
  EXPECT_FALSE(AnyWrite(vi.ReceivedFrames()));

  r = RunErmctlOnTerminal(Args({"restore", file}), "да\n");
  EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
  // This range is the 00 to FF pattern from AreaFile, so calling that function again after the
  // restore still gives the expected bytes.
  EXPECT_EQ(vi.Peek(0x7100, 0x100), QByteArray(AreaFile(erm::kDataVersionCurrent)).mid(0x100, 0x100));
}

TEST_F(CliDevice, RestoreRefusesBadFilesBeforeTouchingTheInstrument) {
  struct {
    QByteArray bytes;
    std::string message;
  } cases[] = {
      {AreaFile(erm::kDataVersionAlt),
       "Версия юстировки не совпадает с версией прибора!\nВ файле подпись 55 AA 04 06, а не 55AA0405 или 55AA0504.\n"},
      {AreaFile(erm::kDataVersionCurrent).left(3903),
       "Файл юстировки слишком короткий: 3903 байт, нужно не менее 3904!\n"},
  };
  for (const auto& c : cases) {
    const CliResult r = RunErmctl(Args({"restore", WriteFile("bad.fjp", c.bytes), "--yes"}));
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err.toStdString(), c.message);
  }
  // Checked once after both cases: neither bad file may cause a single frame, not even a read.
  EXPECT_TRUE(vi.ReceivedFrames().isEmpty());
}

TEST_F(CliDevice, LivePrintsTheFilledRowsAndTheModeLabelPerPoll) {
  // With no configuration flags set, the rows of optional sensors such as wind are absent from the
  // expected block.
  vi.Poke(mem::CraneFlags.addr, {0x00, 0x00});
  erm::TLiveBlock b;
  b.SetCompact(erm::live::BoomLengthInput, 2.5f);
  b.SetCompact(erm::live::BoomLength, 10.5f);
  b.SetCompact(erm::live::LoadInput, -1.0f);
  b.SetU8(erm::live::LoadPercent, 45);
  b.SetU8(erm::live::ModeRecordIndex, 3);
  // The label below shows mode 5, which the low bits of 0x45 give, and not the record index 3 set
  // above.
  b.SetU8(erm::live::ModeBits, 0x45);
  b.SetU16(erm::live::Flags, F::HookLimiter);
  vi.Poke(mem::LiveBlock.addr, QByteArray(reinterpret_cast<const char*>(b.raw.data()), qsizetype(b.raw.size())));

  const CliResult r = RunErmctl(Args({"live", "--count", "2"}));
  ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
  const std::string block =
      "   Длина стрелы| 2.500| 10.50 м\n"
      "          Вылет| 0.000|  0.00 м\n"
      "  Грузоподъемн.| ----- |  0.00 Т\n"
      "      Вес груза| ----- |  0.00 Т\n"
      "       Загрузка| ----- |    45 %\n"
      " Усилие (давл.)| 0.000| ------ \n"
      " Контроль крюка|  К.В.|\n"
      "||  работа\n"
      "Текуший режим № 5\n"
      "\n";
  // Two polls print two complete blocks with nothing before, between or after them.
  EXPECT_EQ(r.out.toStdString(), block + block);

  // Picks out 56-byte read requests whose low address byte is 0x82, which gives one entry per
  // poll, so the time between entries is the polling interval.
  QList<qint64> liveReads;
  for (const erm::vi::WireEvent& e : vi.WireLog())
    if (e.kind == erm::vi::WireEvent::Received && uint8_t(e.bytes[0]) == 0x80 + 56 && uint8_t(e.bytes[1]) == 0x82)
      liveReads << e.timeUs;
  ASSERT_EQ(liveReads.size(), 2);
  // Times are in microseconds, so the second poll must start at least 235 ms after the first.
  EXPECT_GE(liveReads[1] - liveReads[0], 235000);
  EXPECT_FALSE(AnyWrite(vi.ReceivedFrames()));

  // the wind row lines up with the others
  vi.Poke(mem::CraneFlags.addr, {0x00, 0x01});
  // Both wind values are in tenths: 32 prints as 3.2 and 48 as 4.8.
  b.SetU16(erm::live::AuxReading, 32);
  b.SetU8(erm::live::WindSpeed10, 48);
  vi.Poke(mem::LiveBlock.addr, QByteArray(reinterpret_cast<const char*>(b.raw.data()), qsizetype(b.raw.size())));
  const CliResult wind = RunErmctl(Args({"live"}));
  ASSERT_EQ(wind.exitCode, 0) << wind.err.toStdString();
  EXPECT_TRUE(wind.out.contains(QStringLiteral("\n          Ветер|   3.2| 4.8 м/с\n")))
      << wind.out.toStdString();
}

TEST_F(CliDevice, LiveUsageErrors) {
  // A missing or zero count, stray arguments and a backup without a file name all count as usage
  // errors: status 2 with the usage text, as opposed to status 1 for a command that was understood
  // but failed.
  for (const QStringList& a : {QStringList{"live", "--count"}, QStringList{"live", "--count", "0"},
                               QStringList{"live", "3"}, QStringList{"info", "x"}, QStringList{"backup"}}) {
    const CliResult r = RunErmctl(Args(a));
    EXPECT_EQ(r.exitCode, 2) << a.join(' ').toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("Использование:")));
  }
  EXPECT_TRUE(vi.ReceivedFrames().isEmpty());
}

}  // namespace
