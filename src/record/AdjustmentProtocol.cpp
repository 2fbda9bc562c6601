/*
 * Turns an adjustment area into the content of a printable protocol: fields, tables, curves and
 * notes, with the values already formatted as text. AdjustmentProtocolOf decodes the area once
 * into a device image and passes it to one builder per section; Heading and Sensors also take the
 * area itself, for the version text, the calibrations and the power line codes. LoadCharts has a
 * second output, the curve list, which belongs to the document and not to its section.
 * ReadProtocolFromInstrument is a separate earlier step that fills the area and the source from a
 * connected instrument.
 */
#include "record/AdjustmentProtocol.h"

#include "charts/LoadChartRules.h"
#include "link/Encodings.h"
#include "link/Port.h"
#include "link/Protocol.h"
#include "record/Summary.h"

namespace erm {

namespace {

// Two decimals is the default, used for metres and tonnes. Voltages ask for 3 and the sensitivity
// and per-degree shares for 4, because small steps would vanish in the rounding: 0.0125 would lose
// half its digits.
QString N(float v, int decimals = 2) { return SummaryNumber(v, decimals); }
QString YesNo(bool b) { return b ? QStringLiteral("да") : QStringLiteral("нет"); }

// The title stays empty; numbering starts with the configuration section.
TProtocolSection Heading(const TAdjustmentArea& area, const TAreaSource& source, const TDeviceImage& image,
                         const QString& printedAt) {
  TProtocolSection s;
  s.fields << std::pair{QStringLiteral("Наименование крана"), image.CraneNameText()};
  s.fields << std::pair{source.fromFile ? QStringLiteral("Файл юстировки") : QStringLiteral("Прибор"), source.origin};
  s.fields << std::pair{QStringLiteral("Версия данных прибора"), AreaVersionText(area, source)};
  // source.clock defaults to 0, so hasClock decides first: without the test a file that carries no
  // clock would have that zero formatted as if it were a date.
  s.fields << std::pair{QStringLiteral("Часы прибора"),
                        source.hasClock ? FormatPackedDateTime(19, source.clock).trimmed() : kProtocolNoClock};
  s.fields << std::pair{QStringLiteral("Дата протокола"), printedAt};
  return s;
}

TProtocolSection Configuration(const TDeviceImage& image) {
  const uint16_t f = image.Flags;
  TProtocolSection s;
  s.title = QStringLiteral("1. Конфигурация крана");
  s.fields << std::pair{QStringLiteral("Тип крана"), CraneTypeText(f)};
  s.fields << std::pair{QStringLiteral("Датчики усилия (давления)"),
                        (f & CraneFlags::ForceInStay) ? QStringLiteral("Расположены в растяжке или г/цилиндре")
                                                      : QStringLiteral("Расположены в грузовом канате")};
  s.fields << std::pair{QStringLiteral("Грузоподъемность при телескопировании"), N(image.TelescopingCapacity) + " т"};
  s.fields << std::pair{QStringLiteral("Грузоподъемность при ускоренном подъеме"), N(image.FastLiftCapacity) + " т"};
  // Delays are stored in tenths of a second, so a stored 25 prints as "2.5 c". Dividing by a float
  // keeps the fraction even when the field is an integer.
  s.fields << std::pair{QStringLiteral("Задержка отключения при перегрузке"),
                        N(image.CutOffDelays.OverloadDelay / 10.0f, 1) + " c"};
  s.fields << std::pair{QStringLiteral("Задержка отключения при координатной защите"),
                        N(image.CutOffDelays.CoordinateDelay / 10.0f, 1) + " c"};
  s.fields << std::pair{QStringLiteral("Показания разгруженных датчиков"), N(image.CraneConfig.ForceSensorOffset, 3) + " V"};
  s.fields << std::pair{QStringLiteral("Коэффициент штока"), N(image.CraneConfig.RodCoefficient, 3)};
  TProtocolTable t;
  t.title = QStringLiteral("Флаги конфигурации: %1").arg(HexDigits(f, 4));
  t.header = QStringList{QStringLiteral("Бит"), QStringLiteral("Признак"), QStringLiteral("Установлен")};
  t.weights = {1, 10, 2};
  // Every bit gets a row whether it is set or not. The mask is 1 shifted by the row number, so row
  // 3 tests 0x0008 of the word shown in the table's title.
  for (int b = 0; b < 16; ++b)
    t.rows << QStringList{QString::number(b), CraneFlagName(uint16_t(1u << b)), YesNo(f & (1u << b))};
  s.tables << t;
  return s;
}

// Names a curve by its mode number and boom length, not by its row, so two records with the same
// pair get the same label.
QString ModeLabel(const TModeRecord& r) {
  return QStringLiteral("режим %1, стрела %2 м").arg(r.ModeNo).arg(N(r.BoomLength));
}

// Appends to curves and expects the list to be empty on entry, since the count of records without
// a curve is worked out from its final size.
TProtocolSection LoadCharts(const TDeviceImage& image, QList<TProtocolCurve>& curves) {
  TProtocolSection s;
  s.title = QStringLiteral("2. Грузовые характеристики");
  const TModeTable& t = image.ModeTable;
  // This has to come before the loop below, which indexes Records with the stored count. Such a
  // table is reported by its count alone, with no table and no plot.
  if (t.RecordCount > TModeTable::kMaxRecords) {
    s.fields << std::pair{QStringLiteral("Записей режимов"),
                          QStringLiteral("%1 (таблица не заполнена)").arg(t.RecordCount)};
    return s;
  }
  s.fields << std::pair{QStringLiteral("Записей режимов"), QString::number(t.RecordCount)};
  if (t.RecordCount == 0) return s;
  TProtocolTable table;
  table.header = QStringList{QStringLiteral("№"), QStringLiteral("Режим"), QStringLiteral("Стрела, м"),
                             QStringLiteral("Юстир.")};
  // Four leading columns, four pairs and the remark make 4 + 8 + 1 = 13, the number of weights
  // below. A change to the columns has to be made in the header, the weights and the row together.
  for (int n = 1; n <= 4; ++n)
    table.header << QStringLiteral("Вылет %1, м").arg(n) << QStringLiteral("Груз %1, т").arg(n);
  table.header << QStringLiteral("Примечание");
  table.weights = {3, 6, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 19};
  for (int k = 0; k < t.RecordCount; ++k) {
    const TModeRecord& r = t.Records[size_t(k)];
    // The index is stored from 0 and shown from 1: 0 prints as 1 and 23 as 24. Anything above 23
    // refers to no adjustment and prints as a dash.
    QStringList row{QString::number(k + 1), QString::number(r.ModeNo), N(r.BoomLength),
                    r.AdjustIndex <= 23 ? QString::number(r.AdjustIndex + 1) : QStringLiteral("-")};
    for (const TChartPoint& p : r.Points) row << N(p.Outreach) << N(p.Load);
    row << r.NotesText();
    table.rows << row;
    const CurveDrawing d = CurvePoints(image, r);
    // The row was added before this test, so a record that gives no curve is still listed in the
    // table and is left out of the plot only.
    if (d.points.isEmpty()) continue;
    // (the chart's Series2 point at zero load only keeps the load axis down to 0: the plot always starts there)
    TProtocolCurve c;
    c.label = ModeLabel(r);
    c.points = d.points;
    curves << c;
  }
  s.tables << table;
  s.plot = true;
  // Each record adds at most one curve, so the difference is the number skipped above: 12 records
  // with 10 curves give 2.
  const int invalid = t.RecordCount - int(curves.size());
  if (invalid > 0)
    s.notes << QStringLiteral("Не показаны на графике (запись не годна или вылеты совпадают): %1").arg(invalid);
  return s;
}

// Lists only the adjustments that the load charts refer to, with four rows for each, one per
// point.
TProtocolSection OutreachAndLoad(const TDeviceImage& image) {
  TProtocolSection s;
  s.title = QStringLiteral("3. Юстировка вылета и веса груза");
  const QList<int> used = UsedAdjustments(image.ModeTable);
  if (used.isEmpty()) {
    s.notes << QStringLiteral("Грузовые характеристики не ссылаются ни на одну юстировку.");
    return s;
  }
  TProtocolTable t;
  t.header = QStringList{QStringLiteral("Юстировка"), QStringLiteral("Точка"), QStringLiteral("Датчик, V"),
                         QStringLiteral("Вылет, м"), QStringLiteral("Ноль усилия, V"),
                         QStringLiteral("Чувствительность, V/т"), QStringLiteral("Прогиб")};
  t.weights = {4, 3, 5, 5, 6, 8, 5};
  for (int a : used) {
    // The indices count from 0 and are used on Records as they are, so UsedAdjustments must return
    // only valid ones. The row shows a + 1, which matches the adjustment column of the load chart
    // table.
    const TAdjustmentRecord& r = image.AdjustmentTable.Records[size_t(a)];
    for (int n = 0; n < 4; ++n) {
      const TAdjustmentPoint& p = r.Points[size_t(n)];
      t.rows << QStringList{QString::number(a + 1), QString::number(n + 1), N(p.SensorVolts, 3), N(p.Outreach),
                            N(p.ForceZero, 3), N(p.ForceSensitivity, 4), N(p.Deflection, 3)};
    }
  }
  s.tables << t;
  return s;
}

TProtocolSection Sensors(const TAdjustmentArea& area, const TDeviceImage& image) {
  TProtocolSection s;
  s.title = QStringLiteral("4. Юстировка датчиков");
  TProtocolTable t;
  t.header = QStringList{QStringLiteral("Датчик"), QStringLiteral("Показание 1"), QStringLiteral("Значение 1"),
                         QStringLiteral("Показание 2"), QStringLiteral("Значение 2"), QStringLiteral("Смещение"),
                         QStringLiteral("Предел 1"), QStringLiteral("Предел 2")};
  t.weights = {15, 6, 6, 6, 6, 5, 5, 5};
  // One row per calibration, in the order of the adjustment menu. Readings and values carry their
  // own units from the list, while the offset and the limits are printed as bare numbers.
  for (const TNamedCalibration& n : Calibrations()) {
    const TSensorCalibration k = CalibrationOf(area, *n.range);
    t.rows << QStringList{n.title,
                          N(k.Reading1, 3) + " " + n.readingUnit,
                          N(k.Value1) + " " + n.valueUnit,
                          N(k.Reading2, 3) + " " + n.readingUnit,
                          N(k.Value2) + " " + n.valueUnit,
                          N(k.Offset, 3),
                          N(k.Limit1),
                          N(k.Limit2)};
  }
  s.tables << t;

  const TTiltCapacityReduction& tilt = image.TiltCapacityReduction;
  TProtocolTable r;
  r.title = QStringLiteral("Снижение грузоподъемности на градус крена платформы");
  r.header = QStringList{QStringLiteral("Крен"), QStringLiteral("Доля грузоподъемности на градус")};
  r.weights = {1, 1};
  r.rows << QStringList{QStringLiteral("продольный"), N(tilt.PerDegreeLong, 4)};
  r.rows << QStringList{QStringLiteral("поперечный"), N(tilt.PerDegreeCross, 4)};
  s.tables << r;

  const TPowerLineCodes codes = PowerLineCodesOf(area);
  TProtocolTable p;
  p.title = QStringLiteral("Защита от опасного приближения к ЛЭП");
  p.header = QStringList{QStringLiteral("Диапазон"), QStringLiteral("Код предупреждения"),
                         QStringLiteral("Код запрета")};
  p.weights = {1, 1, 1};
  for (int k = 0; k < kPowerLineRanges; ++k)
    p.rows << QStringList{QString::number(k + 1), QString::number(codes.Ranges[size_t(k)].Warning),
                          QString::number(codes.Ranges[size_t(k)].Prohibiting)};
  s.tables << p;
  return s;
}

}  // namespace

// On failure source is left as the caller passed it, because it is filled only after the last
// read. The area may already be overwritten by then: after VersionMismatch it holds the bytes that
// were read.
ProtocolReadStatus ReadProtocolFromInstrument(TAdjustmentArea& area, TAreaSource& source, IProgress* progress) {
  if (!ReadAreaFromInstrument(area, progress)) return ProtocolReadStatus::LinkLost;
  if (area.Version() != kDataVersionCurrent && area.Version() != kDataVersionAlt)
    return ProtocolReadStatus::VersionMismatch;
  TLiveBlock live;
  if (!ReadMemory(mem::LiveBlock.addr, live.raw.data(), mem::LiveBlock.len)) return ProtocolReadStatus::LinkLost;
  // Starting from a fresh value drops fromFile and converted back to false if the caller reuses a
  // source that described a file.
  source = TAreaSource{};
  source.origin = InstrumentOrigin(OpenPortName());
  source.hasClock = true;
  source.clock = live.Clock();
  return ProtocolReadStatus::Ok;
}

TProtocolDocument AdjustmentProtocolOf(const TAdjustmentArea& area, const TAreaSource& source,
                                       const QDateTime& printedAt) {
  // The charts as stored: the image carries no live block, so no crane state caps the curves.
  const TDeviceImage image = ImageFromArea(area);
  TProtocolDocument d;
  d.title = kProtocolTitle;
  d.craneName = image.CraneNameText();
  // The date is formatted once and must be set before Heading is called, so that the heading and
  // the document show the same string.
  d.printedAt = printedAt.toString(QStringLiteral("dd.MM.yyyy HH:mm"));
  d.sections << Heading(area, source, image, d.printedAt);
  d.sections << Configuration(image);
  d.sections << LoadCharts(image, d.curves);
  d.sections << OutreachAndLoad(image);
  d.sections << Sensors(area, image);
  TProtocolSection sign;
  sign.title = QStringLiteral("5. Подписи");
  sign.notes << QStringLiteral("Юстировку выполнил и проверил работу прибора на кране:");
  d.sections << sign;
  // The engineer's line uses the shared constant so that it can be recognised later. The engineer
  // field stays empty here; a caller that wants the name printed sets it on the returned document.
  d.signatures << kProtocolEngineer << QStringLiteral("Владелец крана");
  return d;
}

}  // namespace erm
