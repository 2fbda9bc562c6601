/*
 * Turns data logger records into lists of text lines laid out for an 80-column page.
 * ReadLoggerReport is the entry that touches the instrument: it reads the chosen record or
 * protocol into a local object and hands it to the matching report builder. The builders keep no
 * state and go over their records twice. The first pass finds maxima, totals or the period
 * covered, and the second prints the rows, since bars are scaled to the largest value and the
 * period stands above the table.
 */
#include "logger/LoggerReports.h"

#include <algorithm>

#include "link/Encodings.h"
#include "logger/Registr_Fun.h"

namespace erm {

namespace {

// Only the full-width lines and the centred titles follow this value. The table rulers and cells
// have their own widths, so a change here has to be carried into them by hand.
constexpr int kReportWidth = 80;
const QChar kBarChar = u'X';

QString Line(QChar c) { return QString(kReportWidth, c); }
// a, b and c are the widths of the three columns without the dividers; the two plus signs add 2,
// so Ruler(20, 18, 40) is 80 characters long.
QString Ruler(int a, int b, int c) { return QString(a, u'-') + u'+' + QString(b, u'-') + u'+' + QString(c, u'-'); }
QString Centred(const QString& text) { return CenterText(kReportWidth, u' ', text); }

// The rulers of the tables, as wide as the reports have always drawn them (the cycle count table's
// upper ruler is one character short of the others).
QString CycleCountRulerTop() { return Ruler(20, 18, 39); }
// Fits tables whose first heading begins with two blanks, which puts the first divider after 20
// characters; LoadRuler is for headings with one blank, where it stands after 19.
QString CountRuler() { return Ruler(20, 18, 40); }
QString LoadRuler() { return Ruler(19, 19, 40); }

QString Period(const QString& heading, uint32_t start, uint32_t end, const QString& to) {
  return heading + FormatPackedDateTime(17, start) + to + FormatPackedDateTime(17, end);
}

// Position in the ordered protocol, at least four digits.
QString Code(size_t k) { return QString::number(k).rightJustified(4, u'0'); }

// Finds the smallest and largest time among the used slots, comparing the packed words as plain
// numbers. With times 50, kEmptySlotTime and 30 it gives 30 and 50. When no slot is used it
// returns false and leaves both outputs as the caller set them.
template <class Record>
bool TimeRange(std::span<const Record> records, uint32_t& minTime, uint32_t& maxTime) {
  bool any = false;
  for (const Record& r : records) {
    // The marker is the largest uint32_t, so a single empty slot let through would become the end
    // of the period.
    if (r.Time() == kEmptySlotTime) continue;
    // The first used record seeds both limits, so the values passed in by the caller never take
    // part in the comparison.
    minTime = any ? std::min(minTime, r.Time()) : r.Time();
    maxTime = any ? std::max(maxTime, r.Time()) : r.Time();
    any = true;
  }
  return any;
}

}  // namespace

QString ReportNumber(const QString& picture, float x) { return FormatInPicture(picture, x); }

// One pass over the bands gathers the maxima and totals for all three tables (cycles, lifted
// loads, time under load), which are then printed one after another from the same variables.
QStringList CycleHistogramReport(const TCycleStatistics& s) {
  std::array<float, kLoadBands> loads{};
  uint32_t maxCount = 0, totalCycles = 0, maxTime = 0, totalTime = 0;
  float maxLoad = 0, totalLoad = 0;
  for (size_t i = 0; i < kLoadBands; ++i) {
    maxCount = std::max<uint32_t>(maxCount, s.CycleCounts[i]);
    totalCycles += s.CycleCounts[i];
    // The value LimitFloat returns is kept, so the printed row, the bar, the maximum and the total
    // all rest on the same number.
    loads[i] = LimitFloat(s.LiftedLoads[i]);
    maxLoad = std::max(maxLoad, loads[i]);
    totalLoad += loads[i];  // in single precision, as the instrument's own sums
    // The true time under load: a logger is evidence of how the crane was used, so no band is
    // capped at 99999 s (the mechanism report never capped its times either).
    maxTime = std::max(maxTime, s.LoadTimes[i]);
    // Eight times of at most 24 bits add up to no more than 134217720, well within 32 bits.
    totalTime += s.LoadTimes[i];
  }

  QStringList l;
  l << Line(u'=') << Period(QStringLiteral(" Cтатистика работы за период  с: "), s.StartTime, s.EndTime,
                           QStringLiteral("      по: "))
    << Line(u'=');
  l << Centred(QStringLiteral("Распределение циклов")) << Line(u'-')
    << QStringLiteral("  Диапазон загрузки |    Кол. циклов   | Распределение") << CycleCountRulerTop();
  // The middle cell is 2 + 12 + 4 = 18 characters, as wide as in the ruler, and the bar text
  // follows it. If no band has a cycle, FormatBar is called with a value and a maximum of 0.
  for (size_t i = 0; i < kLoadBands; ++i)
    l << QStringLiteral("   ") + LoadBandLabel(int(i)) + QStringLiteral("    |  ") + FormatInt(12, s.CycleCounts[i]) +
             QStringLiteral("    ") + FormatBar(kBarChar, s.CycleCounts[i], maxCount);
  // The cast cannot turn negative: eight 16-bit counts add up to at most 524280.
  l << CountRuler()
    << QStringLiteral("      Всего циклов: |") + FormatInt(14, int32_t(totalCycles)) + QStringLiteral("    |") +
           QStringLiteral(" Характеристическое число: ") + ReportNumber(QStringLiteral("########0.0"), s.CharacteristicNumber)
    << Line(u'=');

  l << Centred(QStringLiteral("Распределение поднятого грузов")) << Line(u'-')
    << QStringLiteral(" Диапазон загрузки |   Поднятый груз   | Распределение") << LoadRuler();
  // The picture's 15 places, the unit and two blanks make up the 19 characters of LoadRuler's
  // middle column; a longer picture would push the bars out of line. maxLoad starts at 0, so a
  // negative load cannot become the scale.
  for (size_t i = 0; i < kLoadBands; ++i)
    l << QStringLiteral("  ") + LoadBandLabel(int(i)) + QStringLiteral("    |") +
             ReportNumber(QStringLiteral("############0.0"), loads[i]) + QStringLiteral(" T") + QStringLiteral("  ") +
             FormatBar(kBarChar, loads[i], maxLoad);
  l << LoadRuler()
    << QStringLiteral("    Всего поднято: |") + ReportNumber(QStringLiteral("############0.0"), totalLoad) +
           QStringLiteral(" T  |")
    << Line(u'=');

  l << Centred(QStringLiteral("Распределение времени")) << Line(u'-')
    << QStringLiteral(" Диапазон загрузки |  Время под нагр.  | Распределение") << LoadRuler();
  // Here the 19 characters are 2 + 15 + 2, while the total below uses a duration 17 wide plus 2
  // blanks to end at the same divider.
  for (size_t i = 0; i < kLoadBands; ++i)
    l << QStringLiteral("  ") + LoadBandLabel(int(i)) + QStringLiteral("    |  ") + FormatDuration(15, s.LoadTimes[i]) +
             QStringLiteral("  ") + FormatBar(kBarChar, s.LoadTimes[i], maxTime);
  l << LoadRuler() << QStringLiteral("  Всего под нагр.: |") + FormatDuration(17, totalTime) + QStringLiteral("  |")
    << Line(u'=');
  return l;
}

// The record is stored by band and then by mechanism, but the report is printed by mechanism, so
// the mechanism is the outer loop and each band is indexed with m. The same m picks the title, so
// titles must be in the order of the record's arrays.
QStringList MechanismHistogramReport(const TMechanismStatistics& s, const std::array<QString, kMechanisms>& titles) {
  QStringList l;
  l << Line(u'=') << Period(QStringLiteral(" Статистика работы за период  с: "), s.StartTime, s.EndTime,
                           QStringLiteral("      по: "))
    << Line(u'=');
  for (size_t m = 0; m < kMechanisms; ++m) {
    // Starting afresh for each mechanism scales its bars against its own busiest band. Bar lengths
    // can be compared within one mechanism, not between two.
    uint32_t maxCount = 0, totalCount = 0, maxRun = 0, totalRun = 0;
    for (const TMechanismBand& band : s.Bands) {
      maxCount = std::max<uint32_t>(maxCount, band.SwitchCounts[m]);
      totalCount += band.SwitchCounts[m];
      maxRun = std::max(maxRun, band.RunTimes[m]);
      totalRun += band.RunTimes[m];
    }
    l << Centred(QStringLiteral("*** ") + TrimText(titles[m]) + QStringLiteral(" ***")) << Line(u'-')
      << Centred(QStringLiteral("Распределение включений")) << Line(u'-')
      << QStringLiteral("  Диапазон загрузки |    Кол. включ.   | Распределение") << CountRuler();
    // The count cell is 2 + 14 + 2 = 18 characters, and the total line reaches the same width with
    // 16 + 2.
    for (size_t b = 0; b < kLoadBands; ++b) {
      const uint16_t count = s.Bands[b].SwitchCounts[m];
      l << QStringLiteral("   ") + LoadBandLabel(int(b)) + QStringLiteral("    |  ") + FormatInt(14, count) +
               QStringLiteral("  ") + FormatBar(kBarChar, count, maxCount);
    }
    l << CountRuler() << QStringLiteral("   Всего включений: |") + FormatInt(16, int32_t(totalCount)) + QStringLiteral("  |")
      << Line(u'-') << Centred(QStringLiteral("Распределение времени работы")) << Line(u'-')
      << QStringLiteral("  Диапазон загрузки |     Наработка.   | Распределение") << CountRuler();
    for (size_t b = 0; b < kLoadBands; ++b) {
      const uint32_t run = s.Bands[b].RunTimes[m];
      l << QStringLiteral("   ") + LoadBandLabel(int(b)) + QStringLiteral("    |  ") + FormatDuration(14, run) +
               QStringLiteral("  ") + FormatBar(kBarChar, run, maxRun);
    }
    l << CountRuler() << QStringLiteral("         Наработка: |") + FormatDuration(16, totalRun) + QStringLiteral("  |")
      << Line(u'=');
  }
  return l;
}

// Prints one row for each used slot in the order given; nothing is sorted here. With no used slot,
// an empty span included, the report is a single message between two double lines.
QStringList CycleProtocolReport(std::span<const TCycleRecord> records) {
  QStringList l{Line(u'=')};
  uint32_t minTime = 0, maxTime = 0;
  if (!TimeRange(records, minTime, maxTime)) return l << QStringLiteral(" Протокол циклов крана пустой!") << Line(u'=');
  l << Period(QStringLiteral(" Протокол циклов крана за период  с: "), minTime, maxTime, QStringLiteral(" по: "))
    << Line(u'=') << QStringLiteral("  Код  |    Дата - время   | Загрузка |  Продолжит. | Вылет | Примечания")
    << QStringLiteral("-------+-------------------+----------+-------------+-------+-------------------");
  // k counts empty slots too, so the printed code is the record's position in the span: with slot
  // 1 empty, the rows are coded 0000 and 0002.
  for (size_t k = 0; k < records.size(); ++k) {
    const TCycleRecord& r = records[k];
    if (r.Time() == kEmptySlotTime) continue;
    // The outreach is stored in compact form and must pass through CompactToFloat before it is
    // printed; the load is a whole percentage, so its decimal is zero.
    l << QStringLiteral("  ") + Code(k) + QStringLiteral(" |") + FormatPackedDateTime(18, r.Time()) +
             QStringLiteral(" |") + ReportNumber(QStringLiteral("#####0.0"), r.LoadPercent()) + QStringLiteral("% |") +
             FormatDuration(12, r.Duration()) + QStringLiteral(" |") +
             ReportNumber(QStringLiteral("##0.0"), CompactToFloat(r.Outreach())) + QStringLiteral("м |");
  }
  return l << Line(u'=');
}

// Works as CycleProtocolReport does, with the boom length in place of the duration and a note
// taken from the event code.
QStringList StateProtocolReport(std::span<const TStateRecord> records) {
  QStringList l{Line(u'=')};
  uint32_t minTime = 0, maxTime = 0;
  if (!TimeRange(records, minTime, maxTime)) return l << QStringLiteral(" Протокол состояния крана пустой!") << Line(u'=');
  l << Period(QStringLiteral(" Протокол состояния крана за период  с: "), minTime, maxTime, QStringLiteral(" по: "))
    << Line(u'=') << QStringLiteral("  Код  |    Дата - время   | Загрузка |   Вылет   | Дл. стрелы | Примечания")
    << QStringLiteral("-------+-------------------+----------+-----------+------------+----------------");
  for (size_t k = 0; k < records.size(); ++k) {
    const TStateRecord& r = records[k];
    if (r.Time() == kEmptySlotTime) continue;
    QString note;
    // Only the codes for the start and end of a cycle get a note; a record with another event is
    // still printed, with the note left blank.
    if (r.Event() == TStateRecord::kEventCycleStart) note = QStringLiteral("начало цикла");
    if (r.Event() == TStateRecord::kEventCycleEnd) note = QStringLiteral("конец цикла");
    l << QStringLiteral("  ") + Code(k) + QStringLiteral(" |") + FormatPackedDateTime(18, r.Time()) +
             QStringLiteral(" |") + ReportNumber(QStringLiteral("#####0.0"), r.LoadPercent()) + QStringLiteral("% |") +
             ReportNumber(QStringLiteral("#####0.0"), CompactToFloat(r.Outreach())) + QStringLiteral(" м |") +
             ReportNumber(QStringLiteral("######0.0"), CompactToFloat(r.BoomLength())) + QStringLiteral(" м | ") + note;
  }
  return l << Line(u'=');
}

// Only the mechanism statistics need the live block, and only the two protocols report progress.
bool ReadLoggerReport(LoggerReport report, const TLiveBlock& live, IProgress* progress, QStringList& lines) {
  // Cleared before the read, so that a failure cannot leave the lines of an earlier report in the
  // caller's list.
  lines.clear();
  switch (report) {
    case LoggerReport::Cycles: {
      TCycleStatistics s;
      if (!ReadCycleStatistics(s)) return false;
      lines = CycleHistogramReport(s);
      return true;
    }
    case LoggerReport::Mechanisms: {
      TMechanismStatistics s;
      if (!ReadMechanismStatistics(s, live)) return false;
      lines = MechanismHistogramReport(s, MechanismTitles());
      return true;
    }
    case LoggerReport::CycleProtocol: {
      TCycleProtocol p;
      if (!ReadCycleProtocol(p, progress)) return false;
      lines = CycleProtocolReport(p);
      return true;
    }
    case LoggerReport::StateProtocol: {
      TStateProtocol p;
      // Asks for 100 of the 1900 slots a state protocol has.
      if (!ReadStateProtocol(p, kStateSlotsReported, progress)) return false;
      lines = StateProtocolReport(p);
      return true;
    }
  }
  // Reached only with a value outside the four enumerators, such as one cast from an integer.
  return false;
}

}  // namespace erm
