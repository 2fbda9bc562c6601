// Saving and restoring the adjustment area: the name rule, the file check, the exact frames of a save
// and of a restore, the old-layout conversion, refused and failed restores.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <cstring>

#include "InstrumentFixture.h"
#include "WireFrames.h"
#include "instrument/VirtualInstrument.h"
#include "link/MemoryMap.h"
#include "session/AdjustmentFile.h"
#include "session/Connection.h"

namespace erm {
namespace {

using namespace erm::test;
using vi::FaultKind;
using vi::FaultRule;
using vi::FrameKind;

// Runs the save, the check and the restore of an adjustment file against a virtual instrument, and
// compares the returned result, the instrument's memory and the frames it received. SetUp
// connects, reads the image and clears the wire log, so a test's expected frames start with its
// own operation. A restore first sets the mode record count to 0 and writes the file's count last,
// so a restore cut in between leaves the instrument without a valid mode. The expected frames are
// built in two parts, because the conversion of an old file comes between the signature read back
// and that last count.
constexpr uint32_t kRestoreLen = 3904;
// A save holds 4095 - 3904 = 191 bytes more than a restore writes back; that tail of the
// instrument's memory must stay as it was.
constexpr uint32_t kSaveLen = 4095;

// The rule is a search for ".fjp" anywhere in the name, not a test of its ending: "x.fjpeg" and
// "backup.fjp.old" contain it and stay unchanged, while the upper-case "BACKUP.FJP" does not and
// gets it appended.
TEST(AdjustmentFileName, AppendsTheExtensionUnlessContainedCaseSensitive) {
  EXPECT_EQ(AdjustmentFileName("backup"), "backup.fjp");
  EXPECT_EQ(AdjustmentFileName("backup.fjp"), "backup.fjp");
  EXPECT_EQ(AdjustmentFileName("backup.fjp.old"), "backup.fjp.old");
  EXPECT_EQ(AdjustmentFileName("BACKUP.FJP"), "BACKUP.FJP.fjp");
  EXPECT_EQ(AdjustmentFileName("/tmp/x.fjpeg"), "/tmp/x.fjpeg");
}

class AdjustmentFile : public VirtualInstrumentTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    VirtualInstrumentTest::SetUp();
    // A fatal failure in the base SetUp only returns from that function, so it has to be asked for
    // here before the instrument is used.
    if (HasFatalFailure()) return;
    vi.Poke(mem::DataVersion.addr, Le32(kDataVersionCurrent));
    ASSERT_EQ(OpenInstrumentLink(image, OnlyPortOf(vi)).status, ConnectStatus::Connected);
    ASSERT_TRUE(ReadImageBlocks(image, nullptr, ImageRepairs::ImageOnly).linkUp);
    // Connecting and reading the image have already sent frames; without this they would stand at
    // the head of every frame comparison.
    vi.ClearWireLog();
  }
  // gtest calls this even after a failed SetUp. The link is closed before the base class takes
  // down its part.
  void TearDown() override {
    CloseLink();
    VirtualInstrumentTest::TearDown();
  }

  QString Path(const QString& name) const { return dir.filePath(name); }
  QString WriteFile(const QString& name, const QByteArray& bytes) const {
    QFile f(Path(name));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return Path(name);
  }
  // An adjustment image with signature sig, a recognisable byte pattern, a ForceSensorOffset and
  // ForceZero values of its own.
  QByteArray MakeImage(uint32_t sig, qsizetype size = kSaveLen) const {
    QByteArray b(size, 0);
    // Consecutive bytes differ by 7 modulo 256, so a piece written 56 bytes off its place differs
    // in every byte: offset 0 holds 3, offset 56 holds 139.
    for (qsizetype i = 0; i < size; ++i) b[i] = char((i * 7 + 3) & 0xFF);
    // This and the two replacements below put in as many bytes as they take out, so the image
    // keeps the requested size.
    b.replace(0, 4, Le32(sig));
    TAdjustmentTable t;
    for (int k = 0; k < 24; ++k)
      for (int n = 0; n < 4; ++n) t.Records[k].Points[n].ForceZero = 0.1f * float(k) + 0.01f * float(n);
    QByteArray tb(TAdjustmentTable::Size, 0);
    t.ToBytes(Bytes(reinterpret_cast<uint8_t*>(tb.data()), size_t(tb.size())));
    b.replace(mem::AdjustmentTable.addr - mem::DataVersion.addr, tb.size(), tb);
    // the file's own ForceSensorOffset differs from the instrument's: the conversion must not use it
    TCraneConfig c;
    c.ForceSensorOffset = 9.0f;
    QByteArray cb(TCraneConfig::Size, 0);
    c.ToBytes(Bytes(reinterpret_cast<uint8_t*>(cb.data()), size_t(cb.size())));
    b.replace(mem::CraneConfig.addr - mem::DataVersion.addr, cb.size(), cb);
    return b;
  }
  // Reads the table from the instrument's memory with Peek, which leaves no frame in the wire log,
  // so it can be called before the frames are compared.
  TAdjustmentTable InstrumentTable() const {
    const QByteArray b = vi.Peek(mem::AdjustmentTable.addr, mem::AdjustmentTable.len);
    return TAdjustmentTable::FromBytes(ConstBytes(reinterpret_cast<const uint8_t*>(b.constData()), size_t(b.size())));
  }
  // Byte 0 of a file corresponds to the address of DataVersion, so an address minus that one is
  // the offset in the file.
  static constexpr qsizetype kCountAt = mem::ModeRecordCount.addr - mem::DataVersion.addr;
  // The area as its pieces carry it: the record count held at 0.
  static QByteArray AreaWithoutCount(const QByteArray& file) {
    QByteArray area = file.left(kRestoreLen);
    area[kCountAt] = 0;
    return area;
  }
  // The frames of a restore up to the signature read back.
  static QList<QByteArray> RestoreFrames(const QByteArray& file) {
    QList<QByteArray> w;
    ExpectWrite(w, mem::ModeRecordCount.addr, QByteArray(1, 0));
    ExpectWrite(w, mem::DataVersion.addr, AreaWithoutCount(file));
    ExpectRead(w, mem::DataVersion.addr, 4);
    return w;
  }
  // The file's record count, written alone as the last frame of a restore.
  static void ExpectCount(QList<QByteArray>& w, const QByteArray& file) {
    ExpectWrite(w, mem::ModeRecordCount.addr, file.mid(kCountAt, 1));
  }

  QTemporaryDir dir;
  // Filled by SetUp and handed to the restore, which takes the instrument's signature and
  // ForceSensorOffset from it and stores the converted table in it.
  TDeviceImage image;
};

TEST_F(AdjustmentFile, SaveWritesTheWholeAreaInPiecesOf64Bytes) {
  const SaveAdjustmentResult r = SaveAdjustmentFile(Path("backup"), nullptr);
  ASSERT_TRUE(r.ok) << r.message.toStdString();
  EXPECT_EQ(r.fileName, Path("backup.fjp"));
  QFile f(r.fileName);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), vi.Peek(mem::DataVersion.addr, kSaveLen));
  QList<QByteArray> want;
  // Gives 64 reads: 63 full ones up to offset 4032, then the remaining 4095 - 4032 = 63 bytes.
  for (uint32_t off = 0; off < kSaveLen; off += 64) ExpectRead(want, 0x7000 + off, std::min(64u, kSaveLen - off));
  EXPECT_EQ(FramesText(vi.ReceivedFrames()), FramesText(want));
}

TEST_F(AdjustmentFile, FailedSaveSaysSoAndKeepsTheOlderFile) {
  const QString older = WriteFile("backup.fjp", "older");
  FaultRule rule;
  rule.kind = FaultKind::NoReply;
  // The tenth read, at 0x7240, gets no reply, so the save fails after nine pieces, or 576 bytes,
  // have arrived. The older file must survive even then.
  rule.addrLo = rule.addrHi = 0x7000 + 9 * 64;
  vi.AddFault(rule);
  const SaveAdjustmentResult r = SaveAdjustmentFile(Path("backup"), nullptr);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.message, "Save Error !!!");
  QFile f(older);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), "older");
}

TEST_F(AdjustmentFile, CheckAcceptsTwoVersionsAndRefusesTheRest) {
  struct Case {
    const char* what;
    QByteArray bytes;
    AdjustmentFileStatus status;
    QString message;
  };
  const QString shortText = QStringLiteral("Файл юстировки слишком короткий");
  // Length and signature are tried separately: the foreign file is long enough and fails on its
  // signature, while the file of 3903 bytes has a good signature and fails on its length. The
  // message shows the signature with its high byte first, so the stored bytes 06 04 AA 55 appear
  // as 55 AA 04 06.
  const Case cases[] = {
      {"current", MakeImage(kDataVersionCurrent), AdjustmentFileStatus::Accepted, ""},
      {"old layout", MakeImage(kDataVersionOld), AdjustmentFileStatus::Accepted, ""},
      {"exactly the restored length", MakeImage(kDataVersionCurrent, kRestoreLen), AdjustmentFileStatus::Accepted,
       ""},
      {"0x55AA0406 is for connections only", MakeImage(kDataVersionAlt), AdjustmentFileStatus::WrongVersion,
       kTextWrongFileVersion + "\nВ файле подпись 55 AA 04 06, а не 55AA0405 или 55AA0504."},
      {"foreign file", QByteArray(5000, 'x'), AdjustmentFileStatus::WrongVersion,
       kTextWrongFileVersion + "\nВ файле подпись 78 78 78 78, а не 55AA0405 или 55AA0504."},
      {"one byte short", MakeImage(kDataVersionCurrent, kRestoreLen - 1), AdjustmentFileStatus::TooShort,
       shortText},
      {"no whole signature", QByteArray::fromHex("0504aa"), AdjustmentFileStatus::TooShort, shortText},
      {"empty", QByteArray(), AdjustmentFileStatus::TooShort, shortText},
  };
  int i = 0;
  for (const Case& c : cases) {
    const AdjustmentFileCheck r = CheckAdjustmentFile(WriteFile(QString("f%1.fjp").arg(i++), c.bytes));
    EXPECT_EQ(r.status, c.status) << c.what;
    // An expected text only has to begin the message, but an accepted file must give no message at
    // all.
    EXPECT_TRUE(c.message.isEmpty() ? r.message.isEmpty() : r.message.startsWith(c.message))
        << c.what << ": " << r.message.toStdString();
  }
  const AdjustmentFileCheck missing = CheckAdjustmentFile(Path("missing.fjp"));
  EXPECT_EQ(missing.status, AdjustmentFileStatus::Unreadable);
  EXPECT_TRUE(missing.message.contains("missing.fjp"));
  EXPECT_TRUE(vi.ReceivedFrames().isEmpty());
}

TEST_F(AdjustmentFile, RestoreOfACurrentFileWritesInTheFixedOrderAfterAPause) {
  const QByteArray file = MakeImage(kDataVersionCurrent);
  const QByteArray tailBefore = vi.Peek(0x7000 + kRestoreLen, kSaveLen - kRestoreLen);
  const RestoreAdjustmentResult r = RestoreAdjustmentFile(WriteFile("a.fjp", file), image, nullptr);
  ASSERT_TRUE(r.ok) << r.message.toStdString();
  EXPECT_FALSE(r.converted);
  EXPECT_EQ(r.versionAfter, kDataVersionCurrent);
  QList<QByteArray> want = RestoreFrames(file);
  ExpectCount(want, file);
  EXPECT_EQ(FramesText(vi.ReceivedFrames()), FramesText(want));
  EXPECT_EQ(vi.Peek(0x7000, kRestoreLen), file.left(kRestoreLen));
  EXPECT_EQ(vi.Peek(0x7000 + kRestoreLen, kSaveLen - kRestoreLen), tailBefore);

  // the record count goes to 0 at least 300 ms before the area is rewritten
  qint64 countWritten = -1, nextFrame = -1;
  // Takes the times of the first two received frames. The frame comparison above has already shown
  // that the first of them is the count set to 0.
  for (const vi::WireEvent& e : vi.WireLog()) {
    if (e.kind != vi::WireEvent::Received) continue;
    if (countWritten < 0) countWritten = e.timeUs;
    else if (nextFrame < 0) nextFrame = e.timeUs;
  }
  // Times are in microseconds, so this allows 5 ms less than the 300 ms pause. Had no second frame
  // arrived, nextFrame would still be -1 and the check would fail.
  EXPECT_GE(nextFrame - countWritten, 295000);
}

TEST_F(AdjustmentFile, OldFileIntoACurrentInstrumentConvertsEveryForceZeroWithTheOffsetReadBefore) {
  // By the time of the conversion the instrument's own configuration has been overwritten with the
  // file's offset of 9.0, so the value must come from the image. Record 2, point 1 becomes 0.21 +
  // 0.75 = 0.96, not 9.21.
  image.CraneConfig.ForceSensorOffset = 0.75f;  // as read when connecting
  image.DataVersion = kDataVersionCurrent;
  const QByteArray file = MakeImage(kDataVersionOld);
  const RestoreAdjustmentResult r = RestoreAdjustmentFile(WriteFile("old.fjp", file), image, nullptr);
  ASSERT_TRUE(r.ok) << r.message.toStdString();
  EXPECT_TRUE(r.converted);
  // The signature is read back before the conversion, so the result reports the old one, although
  // the instrument ends up with the current one, as the last check shows.
  EXPECT_EQ(r.versionAfter, kDataVersionOld);

  const TAdjustmentTable t = InstrumentTable();
  for (int k = 0; k < 24; ++k)
    for (int n = 0; n < 4; ++n) {
      const float fileValue = 0.1f * float(k) + 0.01f * float(n);
      // Exact equality works because fileValue repeats the float expression of MakeImage and the
      // offset is added once.
      EXPECT_EQ(t.Records[k].Points[n].ForceZero, fileValue + 0.75f) << k << "/" << n;
      EXPECT_EQ(image.AdjustmentTable.Records[k].Points[n].ForceZero, fileValue + 0.75f);
    }
  QByteArray converted(TAdjustmentTable::Size, 0);
  t.ToBytes(Bytes(reinterpret_cast<uint8_t*>(converted.data()), size_t(converted.size())));
  QList<QByteArray> want = RestoreFrames(file);
  ExpectRead(want, mem::AdjustmentTable.addr, mem::AdjustmentTable.len);
  ExpectWrite(want, mem::DataVersion.addr, Le32(kDataVersionCurrent));
  ExpectWrite(want, mem::AdjustmentTable.addr, converted);
  ExpectWrite(want, mem::DataVersion.addr, Le32(kDataVersionCurrent));
  ExpectCount(want, file);  // the modes become valid only over the converted table
  EXPECT_EQ(FramesText(vi.ReceivedFrames()), FramesText(want));
  EXPECT_EQ(vi.Peek(mem::DataVersion.addr, 4), Le32(kDataVersionCurrent));
}

// The file's signature is the first argument and the instrument's the second. Both current
// signatures count as the current layout on the instrument's side.
TEST(ForceConversionRule, OnlyOldFilesIntoCurrentLayoutInstruments) {
  EXPECT_TRUE(NeedsForceConversion(kDataVersionOld, kDataVersionCurrent));
  EXPECT_TRUE(NeedsForceConversion(kDataVersionOld, kDataVersionAlt));
  EXPECT_FALSE(NeedsForceConversion(kDataVersionOld, kDataVersionOld));
  EXPECT_FALSE(NeedsForceConversion(kDataVersionCurrent, kDataVersionCurrent));
}

TEST_F(AdjustmentFile, OldFileIntoAnOldInstrumentStaysUnconverted) {
  // The decision rests on the signature in the image: the virtual instrument's memory still holds
  // the current one from SetUp.
  image.DataVersion = kDataVersionOld;
  const QByteArray file = MakeImage(kDataVersionOld);
  const RestoreAdjustmentResult r = RestoreAdjustmentFile(WriteFile("old.fjp", file), image, nullptr);
  ASSERT_TRUE(r.ok);
  EXPECT_FALSE(r.converted);
  QList<QByteArray> want = RestoreFrames(file);
  ExpectCount(want, file);
  EXPECT_EQ(FramesText(vi.ReceivedFrames()), FramesText(want));
  EXPECT_EQ(vi.Peek(mem::AdjustmentTable.addr, mem::AdjustmentTable.len),
            file.mid(4, mem::AdjustmentTable.len));
}

TEST_F(AdjustmentFile, RefusedFilesWriteNothing) {
  for (const QByteArray& bytes : {MakeImage(kDataVersionAlt), MakeImage(kDataVersionCurrent, kRestoreLen - 1)}) {
    const RestoreAdjustmentResult r = RestoreAdjustmentFile(WriteFile("bad.fjp", bytes), image, nullptr);
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.message.isEmpty());
  }
  EXPECT_FALSE(RestoreAdjustmentFile(Path("missing.fjp"), image, nullptr).ok);
  // Not even the count may have been set to 0, since that alone would leave the instrument without
  // a valid mode.
  EXPECT_TRUE(vi.ReceivedFrames().isEmpty());
}

// The link is cut (the cable pulled) at each stage of the writes: the instrument never holds a valid
// record count over records that are not all from the file, and the engineer is told so.
TEST_F(AdjustmentFile, RestoreCutAtAnyStageLeavesCountZeroAndSaysTheAdjustmentIsIncomplete) {
  struct Stage {
    const char* name;
    uint32_t addr;  // the write frame overlapping it that is cut
    int skip;       // earlier write frames over addr that pass
    int newPieces;  // pieces of the file in the instrument afterwards
  };
  // The first write, count 0, does not touch 0x7000, so the first stage cuts piece 0 with nothing
  // of the file written. In the second, pieces 0 to 49 pass, which is 2800 bytes. In the third,
  // two writes over the count pass and the closing one is cut.
  const Stage stages[] = {
      {"first piece", 0x7000, 0, 0},
      {"piece 50 of 70", 0x7000 + 50 * 56, 0, 50},
      {"the count alone", mem::ModeRecordCount.addr, 2, 70},  // after the count 0 and piece 34
  };
  const QByteArray file = MakeImage(kDataVersionCurrent);
  const QString path = WriteFile("a.fjp", file);
  for (const Stage& st : stages) {
    SCOPED_TRACE(st.name);
    // The previous stage ended with the link cut, so the instrument is restarted and the
    // connection opened anew.
    vi.Stop();
    ASSERT_TRUE(vi.Start());
    CloseLink();
    ASSERT_EQ(OpenInstrumentLink(image, OnlyPortOf(vi)).status, ConnectStatus::Connected);
    // A count other than 0 beforehand, so that the 0 found afterwards can only come from the
    // restore.
    vi.Poke(mem::ModeRecordCount.addr, {3});
    // Taken anew in each stage, since an earlier one may have left part of the file in memory.
    const QByteArray before = vi.Peek(0x7000, kRestoreLen);
    vi.ClearFaults();
    vi.AddFault(FaultRule{FaultKind::Unplug, FrameKind::Write, st.addr, st.addr, st.skip, 1});
    const RestoreAdjustmentResult r = RestoreAdjustmentFile(path, image, nullptr);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(LinkLost());
    EXPECT_EQ(r.message, QStringLiteral("Ошибка загрузки юстировки в прибор! Нет связи с прибором!\n"
                                        "Юстировка в приборе загружена не полностью: у прибора нет действующего "
                                        "режима, пока загрузка юстировки не будет выполнена успешно."));
    const QByteArray after = vi.Peek(0x7000, kRestoreLen);
    EXPECT_EQ(after[kCountAt], 0);
    // 70 pieces of 56 bytes would be 3920; the last piece is shorter, so the length is capped at
    // 3904.
    const qsizetype newBytes = std::min<qsizetype>(st.newPieces * 56, kRestoreLen);
    EXPECT_EQ(after.left(newBytes), AreaWithoutCount(file).left(newBytes));
    QByteArray oldPart = before.mid(newBytes);
    // When the cut comes before the piece with the count, the rest of the memory is the old one
    // except for that byte, which the first write has set to 0. After 50 pieces the byte lies in
    // the new part, where AreaWithoutCount already holds it at 0.
    if (newBytes <= kCountAt) oldPart[kCountAt - newBytes] = 0;
    EXPECT_EQ(after.mid(newBytes), oldPart);
  }
}

}  // namespace
}  // namespace erm
