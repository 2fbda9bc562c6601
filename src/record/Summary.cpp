/*
 * Renders an adjustment area as Russian text lines, ready to be printed one after another.
 * AreaSummary drives the work: it decodes the area into a device image, fills in defaults where
 * the instrument holds no usable value, and then appends lines in a fixed order. The other
 * functions turn single values into words or numbers and keep no state between calls.
 * UsedAdjustments links the load charts to the adjustment table, so only records that a chart
 * refers to are printed.
 */
#include "record/Summary.h"

#include <algorithm>
#include <cmath>

#include "link/Encodings.h"
#include "session/Connection.h"

namespace erm {

// A NaN or an infinity gives "не задано" instead of a number; a float whose bytes are all FF is a
// NaN, so it reads as not set. A finite value is rounded to the given decimals: 0.2 with 4
// decimals gives "0.2000".
QString SummaryNumber(float v, int decimals) {
  if (!std::isfinite(v)) return QStringLiteral("не задано");
  return QString::number(double(v), 'f', decimals);
}

// Expects a single bit, since the switch compares the whole value. Whatever matches no case comes
// back as four hexadecimal digits, so 0 gives "бит 0000".
QString CraneFlagName(uint16_t bit) {
  namespace F = CraneFlags;
  switch (bit) {
    case F::TelescopicBoom: return QStringLiteral("телескопическая стрела");
    case F::ForceInStay: return QStringLiteral("датчики усилия в растяжке или г/цилиндре");
    case F::BoomCrane: return QStringLiteral("стреловой кран");
    case F::PowerLineSensor: return QStringLiteral("датчик опасного приближения к ЛЭП");
    case F::HookLimiter: return QStringLiteral("ограничитель подъема крюка");
    case F::AzimuthSensor: return QStringLiteral("датчик азимута");
    case F::TiltSensor: return QStringLiteral("датчик кренов платформы");
    case F::AuxForceUsed: return QStringLiteral("вспомогательный датчик усилия");
    case F::WindSensor: return QStringLiteral("датчик силы ветра");
    case F::CutOffBoomOverCab: return QStringLiteral("отключать: стрела над кабиной");
    case F::CutOffMinOutreach: return QStringLiteral("отключать: min вылет");
    case F::CutOffMaxOutreach: return QStringLiteral("отключать: max вылет");
    case F::CutOffSensorFault: return QStringLiteral("отключать: неисправность датчиков");
    case F::HighModeNumbers: return QStringLiteral("номера режимов от 11");
    case F::PowerLineAutoRangeOff: return QStringLiteral("автоматический поиск диапазона ЛЭП выключен");
    case F::AuxIsHoistForce: return QStringLiteral("вспом. датчик - усилие вспомогательного подъема");
  }
  return QStringLiteral("бит %1").arg(bit, 4, 16, QChar('0'));
}

QString CraneTypeText(uint16_t flags) {
  switch (CraneTypeOf(flags)) {
    case CraneType::TelescopicJib: return QStringLiteral("Стреловой кран с телескопической стрелой");
    case CraneType::FixedJib: return QStringLiteral("Стреловой кран со стрелой фиксированной длины");
    case CraneType::PipeLayer: return QStringLiteral("Кран - трубоукладчик");
  }
  // Reached only when the decoded type is none of the three above; the caller then gets an empty
  // text.
  return {};
}

namespace {


}  // namespace

QString AreaVersionText(const TAdjustmentArea& area, const TAreaSource& source) {
  const uint32_t v = area.Version();
  QString layout;
  // Tested before the version word, so a converted file is reported as old whatever version the
  // area itself carries. The number printed in front is still the one read from the area.
  if (source.converted)
    layout = QStringLiteral("файл старой раскладки 55AA0504, показан после пересчёта усилий, как при загрузке в прибор");
  else if (v == kDataVersionCurrent || v == kDataVersionAlt)
    layout = QStringLiteral("текущая раскладка");
  else if (v == kDataVersionOld)
    layout = QStringLiteral("старая раскладка");
  else
    layout = QStringLiteral("неизвестная раскладка");
  return QStringLiteral("%1 (%2)").arg(HexDigits(v, 8), layout);
}

namespace {

// One chart as one line. k counts from 0 and is printed from 1, and so is the adjustment index: 6
// is shown as 7, the same number AreaSummary prints for that record. An index above 23 refers to
// no record and is shown as "-".
QString ModeLine(int k, const TModeRecord& m) {
  QString line = QStringLiteral("  %1. режим %2, стрела %3 м, юстировка %4,")
                     .arg(k + 1, 2)
                     .arg(m.ModeNo, 2)
                     .arg(SummaryNumber(m.BoomLength))
                     .arg(m.AdjustIndex <= 23 ? QString::number(m.AdjustIndex + 1) : QStringLiteral("-"));
  for (const TChartPoint& p : m.Points)
    line += QStringLiteral(" %1 м %2 т;").arg(SummaryNumber(p.Outreach), SummaryNumber(p.Load));
  // Drops the semicolon after the last point, which the loop adds after every one.
  line.chop(1);
  if (!m.NotesText().isEmpty()) line += QStringLiteral("  ") + m.NotesText();
  return line;
}

}  // namespace

// Two flags only change the wording of another: PowerLineSensor also alters the hook limiter's
// text, and AuxIsHoistForce chooses between the two auxiliary sensor texts. AuxIsHoistForce
// without AuxForceUsed adds nothing. The order of the tests is the order in the result.
QStringList SensorTexts(uint16_t flags) {
  namespace F = CraneFlags;
  QStringList s;
  if (flags & F::AzimuthSensor) s << QStringLiteral("датчик азимута");
  if (flags & F::TiltSensor) s << QStringLiteral("датчик кренов платформы");
  if (flags & F::PowerLineSensor) s << QStringLiteral("датчик опасного приближения к ЛЭП");
  if (flags & F::WindSensor) s << QStringLiteral("датчик силы ветра");
  if (flags & F::HookLimiter)
    s << ((flags & F::PowerLineSensor) ? QStringLiteral("ограничитель подъема крюка (через датчик ЛЭП)")
                                       : QStringLiteral("ограничитель подъема крюка"));
  if (flags & F::AuxForceUsed)
    s << ((flags & F::AuxIsHoistForce) ? QStringLiteral("датчик усилия вспомогательного подъема")
                                       : QStringLiteral("датчик давления в штоке гидроцилиндра"));
  return s;
}

QList<int> UsedAdjustments(const TModeTable& t) {
  QList<int> used;
  // A count beyond the table's capacity means the table is not filled in. Returning here also
  // keeps the loop below from indexing past Records.
  if (t.RecordCount > TModeTable::kMaxRecords) return used;
  for (int k = 0; k < t.RecordCount; ++k) {
    const int a = t.Records[size_t(k)].AdjustIndex;
    // Indexes above 23 are dropped and repeats skipped: records with 6, 2, 6 and 30 give 2, 6
    // after the sort.
    if (a <= 23 && !used.contains(a)) used << a;
  }
  std::sort(used.begin(), used.end());
  return used;
}

QStringList AreaSummary(const TAdjustmentArea& area, const TAreaSource& source) {
  // The defaults below go into this image only; area stays as it was read, and the calibrations
  // and power line codes further down are taken from area directly.
  TDeviceImage image = ImageFromArea(area);
  // Values the instrument does not hold are shown as the connection fills them in, and said so.
  const QString unset = QStringLiteral(" (в приборе не задано, при соединении будет записано по умолчанию)");
  const bool telescopingUnset = !IsValidSpecialCapacity(area.Block(mem::TelescopingCapacity));
  const bool fastLiftUnset = !IsValidSpecialCapacity(area.Block(mem::FastLiftCapacity));
  // Judged on the image itself, so it has to come before the defaults overwrite CutOffDelays. The
  // flags are kept because the lines built later must mark which values were substituted.
  const bool delaysUnset = !IsValidCutOffDelays(image.CutOffDelays);
  if (telescopingUnset) image.TelescopingCapacity = kDefaultSpecialCapacity;
  if (fastLiftUnset) image.FastLiftCapacity = kDefaultSpecialCapacity;
  if (delaysUnset) image.CutOffDelays = {kDefaultCutOffDelay, kDefaultCutOffDelay};
  const uint16_t f = image.Flags;
  QStringList o;
  o << (source.fromFile ? QStringLiteral("Файл: ") : QStringLiteral("Порт: ")) + source.origin;
  o << QStringLiteral("Версия: ") + AreaVersionText(area, source);
  if (source.hasClock) o << QStringLiteral("Часы прибора: ") + FormatPackedDateTime(19, source.clock).trimmed();
  o << QStringLiteral("Наименование крана: ") + image.CraneNameText();
  o << QStringLiteral("Тип крана: ") + CraneTypeText(f);
  QStringList names;
  // Walks the bits from the lowest up, so flags 0x0005 name bit 0 and then bit 2. With no bit set
  // the brackets are left out as well.
  for (int b = 0; b < 16; ++b)
    if (f & (1u << b)) names << CraneFlagName(uint16_t(1u << b));
  o << QStringLiteral("Флаги конфигурации: %1%2").arg(HexDigits(f, 4), names.isEmpty() ? QString() : " (" + names.join(", ") + ")");
  o << QStringLiteral("Датчики усилия (давления): ") +
           ((f & CraneFlags::ForceInStay) ? QStringLiteral("Расположены в растяжке или г/цилиндре")
                                          : QStringLiteral("Расположены в грузовом канате"));
  const QStringList sensors = SensorTexts(f);
  o << QStringLiteral("Наличие датчиков: ") + (sensors.isEmpty() ? QStringLiteral("нет") : sensors.join(", "));
  // Built here but appended only after the load charts. The delays are held in tenths of a second,
  // so 25 is printed as "2.5 c". Each line carries the note about defaults only if its own value
  // was substituted; the two delays share one flag.
  const QStringList capacities = {
      QStringLiteral("Грузоподъемность при телескопировании: ") + SummaryNumber(image.TelescopingCapacity) + " т" +
          (telescopingUnset ? unset : QString()),
      QStringLiteral("Грузоподъемность при ускоренном подъеме: ") + SummaryNumber(image.FastLiftCapacity) + " т" +
          (fastLiftUnset ? unset : QString()),
      QStringLiteral("Задержка отключения при перегрузке: ") +
          SummaryNumber(image.CutOffDelays.OverloadDelay / 10.0f, 1) + " c" + (delaysUnset ? unset : QString()),
      QStringLiteral("Задержка отключения при координатной защите: ") +
          SummaryNumber(image.CutOffDelays.CoordinateDelay / 10.0f, 1) + " c" + (delaysUnset ? unset : QString())};
  const TCraneConfig& c = image.CraneConfig;
  o << QStringLiteral("Показания разгруж. датчиков: %1 V, коэффициент штока: %2")
           .arg(SummaryNumber(c.ForceSensorOffset, 3), SummaryNumber(c.RodCoefficient, 3));

  const TModeTable& t = image.ModeTable;
  // With an impossible count only the number is printed: no record is read, and the adjustment
  // points are left out too, as there are no charts to refer to them.
  if (t.RecordCount > TModeTable::kMaxRecords) {
    o << QStringLiteral("Записей режимов: %1 (таблица не заполнена)").arg(t.RecordCount);
  } else {
    o << QStringLiteral("Записей режимов: %1").arg(t.RecordCount);
    for (int k = 0; k < t.RecordCount; ++k) o << ModeLine(k, t.Records[size_t(k)]);
    // the outreach and load adjustment records these charts use, each once
    const QList<int> used = UsedAdjustments(t);
    if (!used.isEmpty()) o << QStringLiteral("Юстировка вылета и веса груза:");
    // The indexes are already limited to 0 to 23 by UsedAdjustments. Printing a + 1 matches the
    // number shown in the chart lines above.
    for (int a : used) {
      const TAdjustmentRecord& r = image.AdjustmentTable.Records[size_t(a)];
      for (int n = 0; n < 4; ++n) {
        const TAdjustmentPoint& p = r.Points[size_t(n)];
        o << QStringLiteral("  юстировка %1, точка %2: датчик %3 V, вылет %4 м, ноль усилия %5 V, "
                            "чувствительность %6 V/т, прогиб %7")
                 .arg(a + 1, 2)
                 .arg(n + 1)
                 .arg(SummaryNumber(p.SensorVolts, 3), SummaryNumber(p.Outreach), SummaryNumber(p.ForceZero, 3),
                      SummaryNumber(p.ForceSensitivity, 4), SummaryNumber(p.Deflection, 3));
      }
    }
  }

  o << capacities;
  o << QStringLiteral("Юстировка датчиков:");
  for (const TNamedCalibration& n : Calibrations()) {
    const TSensorCalibration k = CalibrationOf(area, *n.range);
    // The units %3 and %5 stand twice in the text, and one argument fills both places. The first
    // call fills %1 to %9; the second fills the lowest marker left, which is %10.
    o << QStringLiteral("  %1: точка 1: %2 %3 = %4 %5; точка 2: %6 %3 = %7 %5; смещение %8; пределы %9, %10")
             .arg(n.title, SummaryNumber(k.Reading1, 3), n.readingUnit, SummaryNumber(k.Value1), n.valueUnit,
                  SummaryNumber(k.Reading2, 3), SummaryNumber(k.Value2), SummaryNumber(k.Offset, 3),
                  SummaryNumber(k.Limit1))
             .arg(SummaryNumber(k.Limit2));
  }
  const TTiltCapacityReduction& tilt = image.TiltCapacityReduction;
  o << QStringLiteral("  Снижение грузоподъемности на градус крена: продольного %1, поперечного %2")
           .arg(SummaryNumber(tilt.PerDegreeLong, 4), SummaryNumber(tilt.PerDegreeCross, 4));
  const TPowerLineCodes codes = PowerLineCodesOf(area);
  QStringList ranges;
  for (int r = 0; r < kPowerLineRanges; ++r)
    ranges << QStringLiteral("%1: %2/%3").arg(r + 1).arg(codes.Ranges[size_t(r)].Warning).arg(codes.Ranges[size_t(r)].Prohibiting);
  o << QStringLiteral("  Защита от ЛЭП, коды предупреждения/запрета по диапазонам: ") + ranges.join(", ");
  return o;
}

}  // namespace erm
