// Saving and restoring raw memory images against the virtual instrument: the pieces on the wire,
// short files, and a failed save that must not cost the engineer an older file.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <sys/stat.h>

#include "LinkTestSupport.h"
#include "SmallDisk.h"
#include "link/ImageFiles.h"
#include "link/MemoryMap.h"

namespace erm::test {
namespace {

using vi::FaultKind;
using vi::FaultRule;
using vi::FrameKind;

QByteArray Pattern(int n, int seed) {
  QByteArray b(n, 0);
  for (int i = 0; i < n; ++i) b[i] = char((i * 13 + seed) ^ (i >> 8));
  return b;
}

QByteArray ReadFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void WriteFile(const QString& path, const QByteArray& b) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(b);
}

class ImageFiles : public InstrumentTest {
 protected:
  void SetUp() override {
    InstrumentTest::SetUp();
    ASSERT_TRUE(tmp.isValid());
    path = tmp.filePath("crane.fjp");
  }
  // (address, data length) of every frame received.
  std::vector<std::pair<uint32_t, int>> Frames() const {
    std::vector<std::pair<uint32_t, int>> out;
    auto addrs = FrameAddresses();
    auto frames = vi.ReceivedFrames();
    for (int i = 0; i < frames.size(); ++i) out.push_back({addrs[size_t(i)], uint8_t(frames[i][0]) & 0x3F});
    return out;
  }
  QTemporaryDir tmp;
  QString path;
};

TEST_F(ImageFiles, SaveOfTheAdjustmentAreaReads63PiecesOf64AndOneOf63) {
  const QByteArray image = Pattern(4095, 1);
  vi.Poke(mem::AdjustmentImageSave.addr, image);
  RecordingProgress progress;
  ASSERT_TRUE(DumpMemoryToFile(mem::AdjustmentImageSave.addr, path, mem::AdjustmentImageSave.len, &progress));
  EXPECT_EQ(ReadFile(path), image);

  // Each piece of 64 goes as a 56-byte and an 8-byte frame; the last piece of 63 as 56 and 7.
  std::vector<std::pair<uint32_t, int>> want;
  for (uint32_t piece = 0; piece < 63; ++piece) {
    want.push_back({0x7000 + piece * 64, 56});
    want.push_back({0x7000 + piece * 64 + 56, 8});
  }
  want.push_back({0x7000 + 63 * 64, 56});
  want.push_back({0x7000 + 63 * 64 + 56, 7});
  EXPECT_EQ(Frames(), want);

  EXPECT_EQ(progress.visible, std::vector<bool>{true});
  EXPECT_EQ(progress.positions.front(), 1);
  EXPECT_EQ(progress.positions[progress.positions.size() - 2], 100);
  EXPECT_EQ(progress.positions.back(), 0);
  EXPECT_EQ(progress.events, 64);
}

// The first pieces of a long dump are less than 1 %: position 0 would tell the bar the transfer ended.
TEST_F(ImageFiles, LongDumpReportsNoZeroBeforeItsEnd) {
  vi.Poke(0x40000, Pattern(8000, 3));
  RecordingProgress progress;
  ASSERT_TRUE(DumpMemoryToFile(0x40000, path, 8000, &progress));
  ASSERT_GE(progress.positions.size(), 3u);
  EXPECT_EQ(progress.positions.front(), 1);
  EXPECT_EQ(progress.positions.back(), 0);
  for (size_t i = 1; i + 1 < progress.positions.size(); ++i) EXPECT_GT(progress.positions[i], 0) << i;
}

TEST_F(ImageFiles, RestoreWrites69PiecesOf56AndOneOf40AndLeavesTheRestOfTheAreaAlone) {
  const QByteArray file = Pattern(4095, 7);
  WriteFile(path, file);
  const QByteArray tail(0x7FFF - 0x7F40, char(0xEE));
  vi.Poke(0x7F40, tail);
  RecordingProgress progress;
  ASSERT_TRUE(RestoreMemoryFromFile(mem::AdjustmentImageRestore.addr, path, mem::AdjustmentImageRestore.len, &progress));

  std::vector<std::pair<uint32_t, int>> want;
  for (uint32_t piece = 0; piece < 69; ++piece) want.push_back({0x7000 + piece * 56, 56});
  want.push_back({0x7000 + 69 * 56, 40});
  EXPECT_EQ(Frames(), want);
  EXPECT_EQ(vi.Peek(0x7000, 3904), file.left(3904));
  EXPECT_EQ(vi.Peek(0x7F40, uint32_t(tail.size())), tail);
  EXPECT_EQ(progress.positions.front(), 1);
  EXPECT_EQ(progress.positions.back(), 0);
  EXPECT_EQ(progress.events, 70);
}

TEST_F(ImageFiles, NothingIsSentForZeroLengthMissingOrShortFiles) {
  WriteFile(path, Pattern(3903, 3));
  RecordingProgress progress;
  EXPECT_FALSE(RestoreMemoryFromFile(0x7000, path, 3904, &progress));
  EXPECT_FALSE(RestoreMemoryFromFile(0x7000, tmp.filePath("missing.fjp"), 3904, &progress));
  EXPECT_FALSE(RestoreMemoryFromFile(0x7000, path, 0, &progress));
  EXPECT_FALSE(DumpMemoryToFile(0x7000, tmp.filePath("empty.fjp"), 0, &progress));
  EXPECT_FALSE(QFile::exists(tmp.filePath("empty.fjp")));
  EXPECT_TRUE(vi.ReceivedFrames().isEmpty());
  EXPECT_TRUE(progress.positions.empty());
  EXPECT_FALSE(LinkLost());
}

TEST_F(ImageFiles, SaveFailingAtItsTenthPieceKeepsTheOlderFileAndLeavesNoTemporaryFile) {
  const QByteArray older = "the adjustment saved last week";
  WriteFile(path, older);
  vi.AddFault(FaultRule{FaultKind::NoReply, FrameKind::Read, 0x7000 + 9 * 64, 0x7000 + 9 * 64});
  RecordingProgress progress;
  EXPECT_FALSE(DumpMemoryToFile(0x7000, path, 4095, &progress));
  EXPECT_TRUE(LinkLost());
  EXPECT_EQ(ReadFile(path), older);
  EXPECT_EQ(QDir(tmp.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"crane.fjp"});
  EXPECT_EQ(progress.positions.front(), 1);
  EXPECT_EQ(progress.positions.back(), 0);
  // 9 pieces came through, the 10th was tried twice.
  EXPECT_EQ(vi.ReceivedFrames().size(), 9 * 2 + 2);

  // Without an older file, a failed save leaves none.
  SetLinkLost(false);
  const QString fresh = tmp.filePath("fresh.fjp");
  EXPECT_FALSE(DumpMemoryToFile(0x7000, fresh, 4095, nullptr));
  EXPECT_FALSE(QFile::exists(fresh));
}

// A full disk shows up in a write of the save (or in its flush); the older backup must survive it.
TEST_F(ImageFiles, SaveOntoAFullDiskFailsNamingTheFileAndKeepsTheOlderOne) {
  SmallDisk disk;
  if (!disk.Mount(64 * 1024)) GTEST_SKIP() << disk.Why().toStdString();
  const QString older = disk.FilePath("older.fjp");
  WriteFile(older, Pattern(4095, 5));
  disk.FillBlocks();
  vi.Poke(0x7000, Pattern(4095, 6));
  for (const QString& target : {older, disk.FilePath("new.fjp")}) {
    SCOPED_TRACE(target.toStdString());
    EXPECT_FALSE(DumpMemoryToFile(0x7000, target, 4095, nullptr));
    EXPECT_EQ(LastImageFileError(), QStringLiteral("Не удалось записать файл «%1»: на диске нет места").arg(target));
    EXPECT_FALSE(LinkLost());
  }
  EXPECT_EQ(ReadFile(older), Pattern(4095, 5));
  EXPECT_EQ(disk.Entries(), (QStringList{"filler", "older.fjp"}));  // no temporary file, no new.fjp
}

// A target that is not a regular file is refused before anything is read.
TEST_F(ImageFiles, SaveOntoAFifoOrAFolderIsRefusedAndLeavesItAsItWas) {
  const QString fifo = tmp.filePath("pipe");
  ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
  ASSERT_TRUE(QDir(tmp.path()).mkdir("folder.fjp"));
  for (const QString& target : {fifo, tmp.filePath("folder.fjp")}) {
    EXPECT_FALSE(DumpMemoryToFile(0x7000, target, 4095, nullptr));
    EXPECT_EQ(LastImageFileError(),
              QStringLiteral("Не удалось записать файл «%1»: это не обычный файл (устройство, канал или папка)")
                  .arg(target));
  }
  struct stat st {};
  ASSERT_EQ(::stat(fifo.toLocal8Bit().constData(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  EXPECT_TRUE(QFileInfo(tmp.filePath("folder.fjp")).isDir());
  const QString missing = tmp.filePath("no/such/folder/a.fjp");
  EXPECT_FALSE(DumpMemoryToFile(0x7000, missing, 4095, nullptr));
  EXPECT_EQ(LastImageFileError(),
            QStringLiteral("Не удалось создать файл «%1»: нет такого файла или папки").arg(missing));
  EXPECT_TRUE(vi.ReceivedFrames().isEmpty());
}

// Where no temporary file can be made beside the target (here: no free inode), the target is written
// in place; if that write fails too, its old content is put back.
TEST_F(ImageFiles, SaveWithoutRoomForATemporaryFileWritesInPlaceAndKeepsTheOldContentOnFailure) {
  SmallDisk disk;
  if (!disk.Mount(64 * 1024, 8)) GTEST_SKIP() << disk.Why().toStdString();
  const QString target = disk.FilePath("crane.fjp");
  WriteFile(target, "last week's adjustment");
  WriteFile(disk.FilePath("filler"), {});
  disk.FillInodes();
  vi.Poke(0x7000, Pattern(8192, 2));
  ASSERT_TRUE(DumpMemoryToFile(0x7000, target, 4095, nullptr)) << LastImageFileError().toStdString();
  EXPECT_EQ(ReadFile(target), Pattern(4095, 2));

  WriteFile(target, "last week's adjustment");
  disk.FillBlocks();  // the one block of the file stays; 8192 bytes need a second one
  EXPECT_FALSE(DumpMemoryToFile(0x7000, target, 8192, nullptr));
  EXPECT_EQ(LastImageFileError(), QStringLiteral("Не удалось записать файл «%1»: на диске нет места; "
                                                 "прежнее содержимое файла сохранено").arg(target));
  EXPECT_EQ(ReadFile(target), QByteArray("last week's adjustment"));
  EXPECT_FALSE(disk.Entries().join(' ').contains("crane.fjp."));  // no temporary file was ever made
}

TEST_F(ImageFiles, RestoreStopsAtTheFailedPieceWithTheNewBytesBeforeIt) {
  const QByteArray file = Pattern(3904, 9);
  WriteFile(path, file);
  const QByteArray old = vi.Peek(0x7000, 3904);
  vi.AddFault(FaultRule{FaultKind::BadStatus, FrameKind::Write, 0x7000 + 5 * 56, 0x7000 + 5 * 56});
  RecordingProgress progress;
  EXPECT_FALSE(RestoreMemoryFromFile(0x7000, path, 3904, &progress));
  EXPECT_TRUE(LinkLost());
  // The failing piece itself is stored before the instrument answers badly.
  EXPECT_EQ(vi.Peek(0x7000, 6 * 56), file.left(6 * 56));
  EXPECT_EQ(vi.Peek(0x7000 + 6 * 56, 3904 - 6 * 56), old.mid(6 * 56));
  EXPECT_EQ(progress.positions.front(), 1);
  EXPECT_EQ(progress.positions.back(), 0);
}

}  // namespace
}  // namespace erm::test
