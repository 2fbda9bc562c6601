/*
 * Turns one live block into a fixed table of display strings, using nothing but its arguments and
 * keeping no state between calls. BuildStateGrid walks down the grid with a GridWriter whose row
 * counter moves on after each finished row, so an optional row that is left out leaves no gap and
 * the rows after it have no fixed number. StateRow takes numbers in their two-byte compact coding
 * and decodes them only when formatting; a column with nothing to show gets dashes instead.
 */
#include "session/StateGrid.h"

#include <optional>

#include "link/Encodings.h"

namespace erm {

namespace {

const QString kNoSensor = QStringLiteral(" ----- ");
const QString kNoValue = QStringLiteral(" ------ ");
const QString kWarning = QStringLiteral("  !!!");

// The kind is the number of decimals for 0 to 2; any other value gives three.
QString PictureOfKind(int kind) {
  switch (kind) {
    case 0: return QStringLiteral("#0");
    case 1: return QStringLiteral("#0.0");
    case 2: return QStringLiteral("##0.00");
    default: return QStringLiteral("#0.000");
  }
}

// Writes rows from 1 on; rows outside 1..29 are dropped, as the grid has no room for them.
class GridWriter {
 public:
  explicit GridWriter(StateGridCells& cells) : cells_(cells) {}

  // Public because rows that fit neither StateRow nor PercentRow are filled with Set and then
  // advanced by the caller; without that step the next row would be mixed into this one.
  int row = 1;

  void Set(int column, const QString& text) {
    if (row >= 1 && row < kStateGridRows) cells_[row][column] = text;
  }
  bool Empty(int column) const {
    return row < 1 || row >= kStateGridRows || cells_[row][column].isEmpty();
  }

  // StateRow: label right-aligned in 15, the sensor input as "#0.000" (absent when negative), the
  // physical value with its unit right-aligned in 8.
  void StateRow(const QString& label, std::optional<uint16_t> sensor, int kind, const QString& unit,
                std::optional<uint16_t> value) {
    if (Empty(0)) Set(0, PadLeftText(15, ' ', label));
    Set(1, SensorText(sensor));
    // Without a value the unit is dropped as well, which is why the force rows can pass an empty
    // one.
    Set(2, value ? PadLeftText(8, ' ', FormatCompact(PictureOfKind(kind), *value) + " " + unit) : kNoValue);
    ++row;
  }

  void PercentRow(const QString& label, const QString& unit, uint8_t value) {
    if (Empty(0)) Set(0, PadLeftText(15, ' ', label));
    Set(1, kNoSensor);
    Set(2, FormatInt(6, value) + " " + unit);
    ++row;
  }

 private:
  static QString SensorText(std::optional<uint16_t> sensor) {
    // The test for a missing input has to come first, since an empty optional must not be
    // dereferenced.
    if (!sensor || CompactToFloat(*sensor) < 0) return kNoSensor;
    return FormatCompact(QStringLiteral("#0.000"), *sensor);
  }

  StateGridCells& cells_;
};

}  // namespace

StateGridRow StateGridHeader() {
  return {QStringLiteral("    Параметр"), QStringLiteral("датчик"), QStringLiteral("значение")};
}

// With every optional row present the last one is row 17, so none is dropped at the grid's limit
// of 29.
StateGridCells BuildStateGrid(const TLiveBlock& live, uint16_t imageFlags) {
  namespace F = CraneFlags;
  StateGridCells cells;
  cells[0] = StateGridHeader();
  GridWriter g(cells);
  const uint16_t liveFlags = live.Flags();
  auto image = [&](uint16_t bit) { return (imageFlags & bit) != 0; };
  auto liveSet = [&](uint16_t bit) { return (liveFlags & bit) != 0; };
  auto word = [&](size_t off) { return std::optional<uint16_t>(live.U16(off)); };
  const std::optional<uint16_t> none;

  g.StateRow(QStringLiteral("Длина стрелы"), word(live::BoomLengthInput), 2, QStringLiteral("м"),
             word(live::BoomLength));
  g.StateRow(QStringLiteral("Вылет"), word(live::OutreachInput), 2, QStringLiteral("м"), word(live::Outreach));
  g.StateRow(QStringLiteral("Грузоподъемн."), none, 2, QStringLiteral("Т"), word(live::Capacity));
  g.StateRow(QStringLiteral("Вес груза"), word(live::LoadInput), 2, QStringLiteral("Т"), word(live::LoadWeight));
  g.PercentRow(QStringLiteral("Загрузка"), QStringLiteral("%"), live.LoadPercent());
  if (image(F::AzimuthSensor))  // the first letter is a Latin A, as the instrument's own tables have it
    g.StateRow(QStringLiteral("Aзимут"), word(live::AzimuthInput), 2, QStringLiteral("°"), word(live::Azimuth));
  g.StateRow(QStringLiteral("Усилие (давл.)"), word(live::ForceInput), 2, QString(), none);
  if (image(F::AuxForceUsed))
    g.StateRow(image(F::AuxIsHoistForce) ? QStringLiteral("Усил. всп. под.") : QStringLiteral("Давл. в штоке"),
               word(live::Force2Input), 2, QString(), none);
  if (image(F::TiltSensor)) {
    // TiltLong and TiltCross give plain numbers, so they are coded with FloatToCompact first:
    // StateRow decodes whatever it is given.
    g.StateRow(QStringLiteral("Прод. крен"), word(live::TiltLongInput), 0, QStringLiteral("°"),
               FloatToCompact(float(live.TiltLong())));
    g.StateRow(QStringLiteral("Попер. крен"), word(live::TiltCrossInput), 0, QStringLiteral("°"),
               FloatToCompact(float(live.TiltCross())));
  }
  if (image(F::PowerLineSensor)) {
    const uint8_t pl = live.PowerLineBits();
    // The later assignment wins: a cleared PowerLineOn hides both STOP and the number, and STOP
    // hides the number. The number is one more than the masked bits, so bits of 0 show as 1.
    QString range = FormatInt(6, (pl & live::PowerLineRangeMask) + 1);
    if (pl & live::PowerLineStop) range = QStringLiteral("  STOP");
    if (!(pl & live::PowerLineOn)) range = QStringLiteral("   OFF");
    g.Set(0, QStringLiteral(" Наводка от ЛЭП"));
    g.Set(1, range);
    g.Set(2, FormatInt(8, live.AuxReading()));
    ++g.row;
  }
  if (image(F::WindSensor)) {
    g.Set(0, QStringLiteral(" Ветер"));
    // The reading that the power-line row prints as it stands counts in tenths here: 57 shows as
    // 5.7. WindSpeed10 is scaled the same way.
    g.Set(1, FormatFixed(QStringLiteral("###0.0"), float(live.AuxReading()) / 10.0f));
    g.Set(2, FormatFixed(QStringLiteral("#0.0"), float(live.WindSpeed10()) / 10.0f) + QStringLiteral(" м/с"));
    ++g.row;
  }

  const bool hook = liveSet(F::HookLimiter);
  g.Set(0, QStringLiteral(" Контроль крюка"));
  g.Set(1, !hook ? QStringLiteral("  выкл.")
                 : (image(F::PowerLineSensor) ? QStringLiteral("   ЛЭП") : QStringLiteral("  К.В.")));
  ++g.row;
  // The hook state stands in the value column of the next row, beside the hoist label or a warning.
  if (hook) g.Set(2, live.Stop() ? QStringLiteral("   УПОР!") : QStringLiteral("  работа"));

  // The rows from here on write columns 0 and 1 only. The first of them shares its row with the
  // hook state, which a text in column 2 would wipe out. When none of them applies, the hook state
  // stands in a row without a label.
  if (liveSet(F::HighModeNumbers)) {
    g.Set(0, live.AuxHoistInUse() ? QStringLiteral(" Впомог. подъем") : QStringLiteral(" Основ.  подъем"));
    ++g.row;
  }
  if (liveSet(F::TelescopicBoom) && live.Telescoping()) {
    g.Set(0, QStringLiteral("телескопирование"));
    g.Set(1, kWarning);
    ++g.row;
  }
  if (live.BoomRaising()) {
    g.Set(0, QStringLiteral("   стрела \"вира\""));
    g.Set(1, kWarning);
    ++g.row;
  }
  if (live.FastLift()) {
    g.Set(0, QStringLiteral("   ускор. подъем"));
    g.Set(1, kWarning);
    ++g.row;
  }
  return cells;
}

QString ModeLabelText(const TLiveBlock& live) {
  // The record index decides, not the mode number: SelectedMode still yields a number when the
  // index is 0xFF, and showing it would name a mode for which no record was found.
  if (live.ModeRecordIndex() == 0xFF) return QStringLiteral("Режим не найден!");
  return QStringLiteral("Текуший режим № ") + QString::number(live.SelectedMode());
}

}  // namespace erm
