// The four logger reports: the virtual instrument's logger read over the link and printed, against the
// golden texts; and the rules of the lines (bars, totals, numbers beyond their pictures, codes, notes).
#include <QDateTime>

#include "LoggerTestSupport.h"
#include "link/Encodings.h"
#include "link/MemoryMap.h"
#include "logger/LoggerReports.h"
#include "logger/Registr_Fun.h"

namespace erm::test {
namespace {

uint32_t At(int y, int mo, int d, int h, int mi, int s = 0) {
  return PackDateTime(QDateTime(QDate(y, mo, d), QTime(h, mi, s)));
}

// The instrument's present time as the last poll saw it: the mechanism report's end of period.
const uint32_t kPresentTime = At(2024, 5, 17, 11, 20, 5);

// The logger memory of the virtual instrument's "telescopic" profile as files: the 64 KiB area (a
// ".nkp" image) and the low-memory blocks from the increments to the end of the working index.
constexpr uint32_t kLowFrom = 0x200;
// The end is one past the last byte, so the difference is the count that Peek needs to include the
// whole index.
const uint32_t kLowLen = mem::ProtocolIndexWorking.end() - kLowFrom;

// Gives each test the virtual instrument and a live block holding the same present time. The
// reports receive live_ as their poll result, so its clock has to match the one in the
// instrument's memory.
class LoggerGolden : public InstrumentTest {
 protected:
  void SetUp() override {
    InstrumentTest::SetUp();
    // In update mode the fixtures are taken before the clock is poked below, so they hold the
    // memory as the base set-up left it.
    if (UpdatingGolden()) {
      WriteFixture("telescopic.nkp", vi.Peek(mem::LoggerImage.addr, mem::LoggerImage.len));
      WriteFixture("telescopic-low.bin", vi.Peek(kLowFrom, kLowLen));
    }
    TLiveBlock live;
    PutU32(live.raw, live::Clock, kPresentTime);
    // Pokes just the four clock bytes, at the same offset they have in the local block. The rest
    // of the instrument's live block stays as it was.
    vi.Poke(mem::LiveBlock.addr + live::Clock, QByteArray(reinterpret_cast<const char*>(live.raw.data() + live::Clock), 4));
    live_ = live;
  }

  void ExpectGolden(const QString& file, const QStringList& lines) {
    // Update mode writes the text first and then compares it like a normal run, so the new golden
    // file is also read back once.
    if (UpdatingGolden()) WriteFixture(file, JoinLines(lines).toUtf8());
    const QStringList golden = GoldenText(file).split(u'\n');
    // The golden text ends with a line feed, so split yields one empty element at the end: 48
    // lines give 49 elements. Stopping on a mismatch keeps golden[i] in range below.
    ASSERT_EQ(lines.size() + 1, golden.size()) << file.toStdString();
    for (qsizetype i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i], golden[i]) << file.toStdString() << " line " << i + 1;
  }

  TLiveBlock live_;
};

// Ties the fixture files to the virtual profile: when the profile's memory changes, this test
// points at the cause, while the golden texts would only show the effect.
TEST_F(LoggerGolden, TheProfilesLoggerMemoryIsTheFixture) {
  EXPECT_EQ(vi.Peek(mem::LoggerImage.addr, mem::LoggerImage.len), ReadFixture("telescopic.nkp"));
  EXPECT_EQ(vi.Peek(kLowFrom, kLowLen), ReadFixture("telescopic-low.bin"));
}

TEST_F(LoggerGolden, FourReportsOfTheVirtualInstrument) {
  // Indexed by the number of the LoggerReport value, so the names have to follow the order of that
  // enumeration.
  const char* const files[kLoggerReports] = {"report-cycles.txt", "report-mechanisms.txt",
                                             "report-cycle-protocol.txt", "report-state-protocol.txt"};
  for (int r = 0; r < kLoggerReports; ++r) {
    QStringList lines;
    RecordingProgress progress;
    ASSERT_TRUE(ReadLoggerReport(LoggerReport(r), live_, &progress, lines)) << files[r];
    ExpectGolden(files[r], lines);
    // the protocols are read with the progress bar, the statistics without
    const bool protocol = r >= int(LoggerReport::CycleProtocol);
    // Exactly one 100 is wanted for a protocol, so a bar that finishes twice fails as well as one
    // that never gets there.
    EXPECT_EQ(std::count(progress.positions.begin(), progress.positions.end(), 100), protocol ? 1 : 0) << files[r];
  }
}

// ---- the rules of the lines -----------------------------------------------------------------------------

TCycleStatistics SomeCycles() {
  // Sets the period and nothing else, so each test adds just the values it is about and the other
  // bands stay without bars.
  TCycleStatistics s;
  s.StartTime = At(2024, 3, 1, 7, 30);
  s.EndTime = At(2024, 5, 14, 16, 2, 9);
  return s;
}

TEST(CycleHistogramReport, LayoutHeadingsAndRulers) {
  const QStringList l = CycleHistogramReport(SomeCycles());
  // The tests below index lines directly; a wrong line count stops here instead of reading past
  // the list.
  ASSERT_EQ(l.size(), 48);
  EXPECT_EQ(l[0], QString(80, u'='));
  // the cycle heading begins with a Latin C, the mechanism heading with a Cyrillic С
  EXPECT_EQ(l[1], QStringLiteral(" Cтатистика работы за период  с:  1.03.24  7:30:00      по: 14.05.24 16:02:09"));
  EXPECT_EQ(l[1][1], QChar(u'C'));
  EXPECT_EQ(l[6], QStringLiteral("--------------------+------------------+---------------------------------------"));
  EXPECT_EQ(l[6].size(), 79);
  EXPECT_EQ(l[15].size(), 80);
  EXPECT_EQ(l[21], QStringLiteral("-------------------+-------------------+----------------------------------------"));
  EXPECT_EQ(l[3], QString(30, u' ') + QStringLiteral("Распределение циклов") + QString(30, u' '));
  const QStringList m = MechanismHistogramReport(TMechanismStatistics{}, {"a", "b", "c", "d", ""});
  EXPECT_EQ(m[1][1], QChar(u'С'));
  EXPECT_EQ(m[3].trimmed(), QStringLiteral("*** a ***"));
  // A mechanism takes 32 lines after the three heading lines, so the fifth one starts at 3 + 128 =
  // 131 and the whole report has 163. An empty name leaves the asterisks in place and does not
  // drop the table.
  EXPECT_EQ(m[3 + 4 * 32].trimmed(), QStringLiteral("***  ***"));  // the fifth's name could not be read
  EXPECT_EQ(m.size(), 3 + 5 * 32);
}

TEST(CycleHistogramReport, BarsScaleToTheLargestValue) {
  TCycleStatistics s = SomeCycles();
  QStringList l = CycleHistogramReport(s);
  // With no counts the largest value is 0 and cannot serve as a scale. The eight band rows, 7 to
  // 14, then have to end at the column border.
  for (int row = 7; row < 15; ++row) EXPECT_TRUE(l[row].endsWith(u"    |")) << l[row].toStdString();
  // The only count is also the largest, so it gets the full bar of 40 characters. Index 2 is
  // printed on row 7 + 2 = 9, and row 8 keeps a count of zero and no bar.
  s.CycleCounts[2] = 37;
  l = CycleHistogramReport(s);
  EXPECT_EQ(l[9], QStringLiteral("         51-75%     |            37    |") + QString(40, u'X'));
  EXPECT_TRUE(l[8].endsWith(u"|")) << l[8].toStdString();
  EXPECT_TRUE(l[16].startsWith(QStringLiteral("      Всего циклов: |            37    | Характер")));
}

TEST(CycleHistogramReport, NumbersBeyondTheirPicturesAreShownInFull) {
  TCycleStatistics s = SomeCycles();
  s.LiftedLoads[0] = 150.0f;
  s.LiftedLoads[1] = 1084.5f;
  s.LiftedLoads[2] = 1000000.0f;  // damaged: LimitFloat makes it 62500.0
  s.CharacteristicNumber = 123.25f;
  const QStringList l = CycleHistogramReport(s);
  // Measured against the largest load, 62500.0, this one would fill 0.1 of a character in a
  // 40-character bar, so none is drawn.
  EXPECT_EQ(l[22], QStringLiteral("        10-25%     |          150.0 T  |"));
  // The first 40 characters end at the column border, which leaves the length of the bar open.
  EXPECT_EQ(l[23].left(40), QStringLiteral("        26-50%     |         1084.5 T  |"));
  EXPECT_EQ(l[24].left(40), QStringLiteral("        51-75%     |        62500.0 T  |"));
  EXPECT_TRUE(l[24].endsWith(QString(40, u'X')));
  // The total uses the limited value, not the stored one: 150.0 + 1084.5 + 62500.0 = 63734.5.
  EXPECT_EQ(l[31], QStringLiteral("    Всего поднято: |        63734.5 T  |"));
  // 123.25 is exact in binary and so a true tie; it is rounded up to 123.3.
  EXPECT_TRUE(l[16].endsWith(u" Характеристическое число:       123.3")) << l[16].toStdString();
}

TEST(CycleHistogramReport, BandTimesAreTheTrueTimes) {
  TCycleStatistics s = SomeCycles();
  s.LoadTimes[0] = 123456;  // 34 h 17 min 36 s
  // The largest 24-bit time: 16777215 s = 4660 h 20 min 15 s.
  s.LoadTimes[1] = 0xFFFFFF;
  const QStringList l = CycleHistogramReport(s);
  EXPECT_EQ(l[37], QStringLiteral("        10-25%     |        34ч17м36c  |"));
  EXPECT_EQ(l[38], QStringLiteral("        26-50%     |      4660ч20м15c  |") + QString(40, u'X'));
  // The sum, 16777215 + 123456 = 16900671 s, no longer fits in 24 bits, so the total has to be
  // added up in a wider type.
  EXPECT_EQ(l[46], QStringLiteral("  Всего под нагр.: |      4694ч37м51c  |"));
}

TEST(ReportNumber, PicturesKeepTheirWidthAboveTheSwitchOfFormatFixed) {
  // A result is as wide as its picture. "##0.0" still holds 999.9, but 1000.0 needs one more digit
  // place, so the places are filled with asterisks, as they are for a value that is not a number.
  // A tie is rounded away from zero: -3.25 gives -3.3.
  struct Case {
    const char* picture;
    float x;
    const char* text;
  } cases[] = {
      {"#####0.0", 87, "    87.0"},  {"#####0.0", 120, "   120.0"},   {"##0.0", 99.9f, " 99.9"},
      {"##0.0", 999.9f, "999.9"},     {"##0.0", 1000.0f, "***.*"},     {"############0.0", 1234.5f, "         1234.5"},
      {"######0.0", -3.25f, "     -3.3"}, {"##0.0", std::numeric_limits<float>::quiet_NaN(), "***.*"},
  };
  for (const Case& c : cases) EXPECT_EQ(ReportNumber(c.picture, c.x), QString::fromUtf8(c.text)) << c.picture << " " << c.x;
  // FormatFixed itself keeps its switch
  EXPECT_EQ(FormatFixed("#####0.0", 120), QStringLiteral("120.0"));
}

TEST(CycleProtocolReport, RowsInTimeOrderWithCodesFromZero) {
  TCycleProtocol p;
  for (TCycleRecord& r : p) r = Cycle(0xDEADBEEF);  // not a valid date: empty
  TProtocolIndex index;
  index.FirstTime = At(2024, 1, 1, 0, 0);
  // The later cycle sits in the lower slot, so the rows come out right only when they are sorted
  // by time. The code in the first column counts printed rows from 0 and is not the slot number.
  // The duration is in seconds: 3725 is 1 h 2 min 5 s.
  p[5] = Cycle(At(2024, 5, 13, 9, 0), 120, FloatToCompact(12.5f), 3725);
  p[9] = Cycle(At(2024, 5, 13, 8, 5), 42, FloatToCompact(7.0f), 65);
  CheckCycleProtocol(p, index);
  const QStringList l = CycleProtocolReport(p);
  // Five heading lines, one row for each of the two valid records and the closing rule.
  ASSERT_EQ(l.size(), 8);
  EXPECT_EQ(l[1], QStringLiteral(" Протокол циклов крана за период  с: 13.05.24  8:05:00 по: 13.05.24  9:00:00"));
  EXPECT_EQ(l[5], QStringLiteral("  0000 | 13.05.24  8:05:00 |    42.0% |       1м05c |  7.0м |"));
  EXPECT_EQ(l[6], QStringLiteral("  0001 | 13.05.24  9:00:00 |   120.0% |    1ч02м05c | 12.5м |"));
  EXPECT_EQ(l[7], QString(80, u'='));

  for (TCycleRecord& r : p) r.SetTime(kEmptySlotTime);
  EXPECT_EQ(CycleProtocolReport(p), (QStringList{QString(80, u'='), " Протокол циклов крана пустой!", QString(80, u'=')}));
}

TEST(StateProtocolReport, NotesOfTheEvents) {
  TStateProtocol p(TStateRecord::kSlots);
  // Marks the slots as empty first, so only the four records set below give rows: five heading
  // lines, four rows and the closing rule make 10.
  for (TStateRecord& r : p) r.SetTime(kEmptySlotTime);
  p[0] = State(At(2024, 5, 13, 8, 5), TStateRecord::kEventCycleStart, 101);
  p[1] = State(At(2024, 5, 13, 8, 6), 0);
  p[2] = State(At(2024, 5, 13, 8, 7), TStateRecord::kEventCycleEnd);
  // Event 9 has no note of its own. It has to print an empty note, as event 0 does, and still keep
  // its row.
  p[3] = State(At(2024, 5, 13, 8, 8), 9);
  const QStringList l = StateProtocolReport(p);
  ASSERT_EQ(l.size(), 10);
  EXPECT_EQ(l[3], QStringLiteral("  Код  |    Дата - время   | Загрузка |   Вылет   | Дл. стрелы | Примечания"));
  EXPECT_EQ(l[5], QStringLiteral("  0000 | 13.05.24  8:05:00 |   101.0% |    25.0 м |    100.0 м | начало цикла"));
  EXPECT_EQ(l[6], QStringLiteral("  0001 | 13.05.24  8:06:00 |    50.0% |    25.0 м |    100.0 м | "));
  EXPECT_EQ(l[7], QStringLiteral("  0002 | 13.05.24  8:07:00 |    50.0% |    25.0 м |    100.0 м | конец цикла"));
  EXPECT_TRUE(l[8].endsWith(u" м | "));
  for (TStateRecord& r : p) r.SetTime(kEmptySlotTime);
  EXPECT_EQ(StateProtocolReport(p)[1], QStringLiteral(" Протокол состояния крана пустой!"));
}

}  // namespace
}  // namespace erm::test
