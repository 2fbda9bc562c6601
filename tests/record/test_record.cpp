// The service record's core without ermctl: the summary that show and info print, the protocol's
// content, the differences of two areas and the protocol's read from the instrument, for what the
// golden backups do not vary: the last adjustment record (index 23, shown as 24) and the signatures.
#include <gtest/gtest.h>

#include <QDateTime>

#include "InstrumentFixture.h"
#include "WireFrames.h"
#include "instrument/Profiles.h"
#include "link/MemoryMap.h"
#include "record/AdjustmentArea.h"
#include "record/AdjustmentProtocol.h"
#include "record/AreaDiff.h"
#include "record/Summary.h"

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace erm::test {
namespace {

// The telescopic crane's adjustment area as a backup of it holds it.
TAdjustmentArea ProfileArea(const QString& profile = QStringLiteral("telescopic")) {
  vi::Memory mem;
  EXPECT_TRUE(vi::BuildProfile(profile, mem));
  TAdjustmentArea area;
  std::copy_n(mem.begin() + mem::AdjustmentImageSave.addr, area.bytes.size(), area.bytes.begin());
  return area;
}

// The area with its first charts using these adjustment records, and record 23 told apart from the
// others by its first point's sensor reading.
TAdjustmentArea WithAdjustments(TAdjustmentArea area, const QList<uint8_t>& indexes) {
  TDeviceImage image = ImageFromArea(area);
  EXPECT_LE(indexes.size(), image.ModeTable.RecordCount);
  for (int k = 0; k < indexes.size(); ++k) image.ModeTable.Records[size_t(k)].AdjustIndex = indexes[k];
  image.ModeTable.ToBytes(area.Block(mem::ModeTable));
  image.AdjustmentTable.Records[23].Points[0].SensorVolts = 4.321f;
  image.AdjustmentTable.ToBytes(area.Block(mem::AdjustmentTable));
  return area;
}

const TAreaSource kFile{QStringLiteral("a.fjp"), true, false, false, 0};

const TProtocolSection* Section(const TProtocolDocument& d, const QString& title) {
  for (const TProtocolSection& s : d.sections)
    if (s.title == title) return &s;
  ADD_FAILURE() << "no section " << title.toStdString();
  return nullptr;
}

QString Field(const TProtocolSection& s, const QString& name) {
  for (const auto& [n, v] : s.fields)
    if (n == name) return v;
  return QStringLiteral("(no field %1)").arg(name);
}

TEST(RecordSummary, TheLastAdjustmentRecordIsShownAs24AndAnIndexBeyondItAsADash) {
  const TAdjustmentArea area = WithAdjustments(ProfileArea(), {23, 24});
  const QStringList lines = AreaSummary(area, kFile);
  ASSERT_GE(lines.filter(QStringLiteral(". режим")).size(), 2);
  EXPECT_TRUE(lines.filter(QStringLiteral(". режим")).at(0).contains(QStringLiteral(", юстировка 24,"))) << lines.join('\n').toStdString();
  EXPECT_TRUE(lines.filter(QStringLiteral(". режим")).at(1).contains(QStringLiteral(", юстировка -,")));
  EXPECT_TRUE(UsedAdjustments(ImageFromArea(area).ModeTable).contains(23));
  EXPECT_FALSE(UsedAdjustments(ImageFromArea(area).ModeTable).contains(24));
  EXPECT_EQ(lines.filter(QStringLiteral("  юстировка 24, точка ")).size(), 4);
  EXPECT_TRUE(lines.filter(QStringLiteral("  юстировка 24, точка 1: датчик 4.321 V,")).size() == 1);

  const TProtocolDocument d = AdjustmentProtocolOf(area, kFile, QDateTime(QDate(2026, 1, 2), QTime(10, 0)));
  const TProtocolSection* charts = Section(d, QStringLiteral("2. Грузовые характеристики"));
  ASSERT_TRUE(charts && !charts->tables.isEmpty());
  const QList<QStringList>& rows = charts->tables[0].rows;
  ASSERT_GE(rows.size(), 2);
  EXPECT_EQ(charts->tables[0].header[3], QStringLiteral("Юстир."));
  EXPECT_EQ(rows[0][3], QStringLiteral("24"));
  EXPECT_EQ(rows[1][3], QStringLiteral("-"));
  const TProtocolSection* points = Section(d, QStringLiteral("3. Юстировка вылета и веса груза"));
  ASSERT_TRUE(points && !points->tables.isEmpty());
  QList<QStringList> of24;
  for (const QStringList& r : points->tables[0].rows)
    if (r[0] == QStringLiteral("24")) of24 << r;
  ASSERT_EQ(of24.size(), 4);
  EXPECT_EQ(of24[0][2], QStringLiteral("4.321"));
}

TEST(RecordSummary, EverySignatureIsNamedWithItsLayoutInShowAndInTheProtocol) {
  const struct {
    uint32_t version;
    QString text;
  } cases[] = {
      {kDataVersionCurrent, QStringLiteral("55AA0405 (текущая раскладка)")},
      {kDataVersionAlt, QStringLiteral("55AA0406 (текущая раскладка)")},
      {kDataVersionOld, QStringLiteral("55AA0504 (старая раскладка)")},
      {0x12345678, QStringLiteral("12345678 (неизвестная раскладка)")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    TAdjustmentArea area = ProfileArea();
    PutU32(area.bytes, 0, c.version);
    EXPECT_EQ(AreaSummary(area, kFile).filter(QStringLiteral("Версия: ")), QStringList{"Версия: " + c.text});
    const TProtocolDocument d = AdjustmentProtocolOf(area, kFile, QDateTime(QDate(2026, 1, 2), QTime(10, 0)));
    ASSERT_FALSE(d.sections.isEmpty());
    EXPECT_EQ(Field(d.sections[0], QStringLiteral("Версия данных прибора")), c.text);
  }
}

TEST(RecordDiff, NamesTheChangedFieldWithItsAddressAndBothValues) {
  const TAdjustmentArea a = ProfileArea();
  EXPECT_TRUE(DiffAreas(a, a).Equal());
  EXPECT_TRUE(DiffText(DiffAreas(a, a), "a", "b").isEmpty());
  const TAdjustmentArea b = WithAdjustments(a, {23});
  const TAreaDiff diff = DiffAreas(a, b);
  EXPECT_TRUE(diff.undescribed.isEmpty());
  // the one point of record 23, then the first chart's index: in address order, named as the report
  // names them (records and points counted from 1)
  ASSERT_EQ(diff.fields.size(), 2) << DiffText(diff, "a", "b").join('\n').toStdString();
  EXPECT_EQ(diff.fields[0].field, QStringLiteral("Records[24].Points[1].SensorVolts"));
  EXPECT_EQ(diff.fields[0].address, mem::AdjustmentTable.addr + 23 * 80);
  EXPECT_EQ(diff.fields[0].after, QStringLiteral("4.321 (408A45A2)"));
  EXPECT_EQ(diff.fields[1].field, QStringLiteral("Records[1].AdjustIndex"));
  EXPECT_EQ(diff.fields[1].address, mem::ModeTable.addr + 2 + 1);  // after the table's two counts
  EXPECT_EQ(diff.fields[1].before, QStringLiteral("0 (00)"));
  EXPECT_EQ(diff.fields[1].after, QStringLiteral("23 (17)"));
}

// The protocol of the connected instrument takes the signatures the connection accepts for the
// current layout, the other one too, and refuses the rest before reading the live block.
class RecordFromInstrument : public InstrumentTest {};

TEST_F(RecordFromInstrument, TheProtocolReadTakesBothCurrentSignaturesAndRefusesTheOthers) {
  const struct {
    uint32_t version;
    ProtocolReadStatus status;
  } cases[] = {
      {kDataVersionCurrent, ProtocolReadStatus::Ok},
      {kDataVersionAlt, ProtocolReadStatus::Ok},
      {kDataVersionOld, ProtocolReadStatus::VersionMismatch},
      {0x55AA0407, ProtocolReadStatus::VersionMismatch},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version);
    vi.Poke(mem::DataVersion.addr, Le32(c.version));
    vi.ClearWireLog();
    TAdjustmentArea area;
    TAreaSource source;
    EXPECT_EQ(ReadProtocolFromInstrument(area, source, nullptr), c.status);
    EXPECT_EQ(area.Version(), c.version);
    QList<QByteArray> expected;
    ExpectRead(expected, mem::AdjustmentImageSave.addr, mem::AdjustmentImageSave.len);
    if (c.status == ProtocolReadStatus::Ok) ExpectRead(expected, mem::LiveBlock.addr, mem::LiveBlock.len);
    EXPECT_EQ(FramesText(vi.ReceivedFrames()), FramesText(expected));
    if (c.status != ProtocolReadStatus::Ok) continue;
    EXPECT_TRUE(source.hasClock);
    EXPECT_EQ(AreaSummary(area, source).filter(QStringLiteral("Версия: ")),
              QStringList{QStringLiteral("Версия: %1 (текущая раскладка)").arg(QString::number(c.version, 16).toUpper())});
  }
}

}  // namespace
}  // namespace erm::test
