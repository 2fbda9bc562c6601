// Saving and restoring raw memory images against the virtual instrument: the pieces on the wire,
// short files, and a failed save that must not cost the engineer an older file.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "LinkTestSupport.h"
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
  EXPECT_FALSE(DumpMemoryToFile(0x7000, tmp.filePath("no/such/folder/a.fjp"), 4095, &progress));
  EXPECT_FALSE(LastImageFileError().isEmpty());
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
