#include "charts/LoadChartRules.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "charts/Curves.h"
#include "link/Encodings.h"

namespace erm {

namespace {

bool IsDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// Scans the number grammar of the cells; returns the text without its leading blanks when it is a
// complete number of the kind asked for.
std::optional<QString> NumberText(const QString& text, bool integer) {
  qsizetype i = 0;
  const qsizetype n = text.size();
  while (i < n && text[i] == u' ') ++i;
  const qsizetype start = i;
  if (i < n && (text[i] == u'+' || text[i] == u'-')) ++i;
  qsizetype digits = 0;
  while (i < n && IsDigit(text[i])) ++i, ++digits;
  if (digits == 0) return std::nullopt;
  if (!integer) {
    if (i < n && text[i] == u'.') {
      ++i;
      qsizetype fraction = 0;
      while (i < n && IsDigit(text[i])) ++i, ++fraction;
      if (fraction == 0) return std::nullopt;
    }
    if (i < n && (text[i] == u'e' || text[i] == u'E')) {
      ++i;
      if (i < n && (text[i] == u'+' || text[i] == u'-')) ++i;
      qsizetype expDigits = 0;
      while (i < n && IsDigit(text[i])) ++i, ++expDigits;
      if (expDigits == 0) return std::nullopt;
    }
  }
  if (i != n) return std::nullopt;
  return text.mid(start);
}

// A cell value that fits the record's float field.
bool FitsFloat(double v) { return std::isfinite(v) && std::fabs(v) <= double(std::numeric_limits<float>::max()); }

int PointOfColumn(int column) { return (column - kColFirstPoint) / 2; }

const QString kBoomPicture = QStringLiteral("##0.00");
const QString kPointPicture = QStringLiteral("#0.00");

// The shortest text that reads back as the same float, in the cells' number grammar.
QString ShortestText(float v) {
  char buf[64];
  const auto res = std::to_chars(buf, buf + sizeof buf, v);
  return QString::fromLatin1(buf, int(res.ptr - buf));
}

// A number as the column's picture shows it, or, where the picture has no room for it (its stars)
// or would round it to nothing, with the places it needs: a cell never turns a number into a text
// that no longer parses, so it cannot vanish when the row is read back or the cell is left.
QString CellNumberText(const QString& picture, float v) {
  const QString text = FormatFixed(picture, v);
  if (!text.contains(u'*') && (v == 0 || ParseNumberCell(text).value_or(0) > 0)) return text;
  return ShortestText(v);
}

// The grid shows a value in its picture within the range it was made for. A positive value from the
// instrument outside that range (a boom of 100 m or more, a load of 1000 t, a few millimetres) is
// still shown, with the places it needs, rather than emptied without a word; zero stays the empty
// cell of a point not entered.
QString ShowValue(const QString& picture, float v, bool inRange) {
  if (inRange) return CellNumberText(picture, v);
  return (std::isfinite(v) && v > 0) ? CellNumberText(picture, v) : QString();
}

QString ShowPointValue(float v) { return ShowValue(kPointPicture, v, v > 0.009f && v < 999.99f); }

}  // namespace

std::optional<int> ParseIntegerCell(const QString& text) {
  const std::optional<QString> t = NumberText(text, true);
  if (!t) return std::nullopt;
  bool ok = false;
  const int v = t->toInt(&ok);
  if (!ok) return std::nullopt;
  return v;
}

std::optional<float> ParseNumberCell(const QString& text) {
  const std::optional<QString> t = NumberText(text, false);
  if (!t) return std::nullopt;
  bool ok = false;
  const double v = t->toDouble(&ok);  // QString::toDouble uses the C locale: "." whatever the desktop says
  if (!ok || !FitsFloat(v)) return std::nullopt;
  return float(v);
}

TModeRecord ParseRowCells(const RowCells& cells) {
  TModeRecord r;
  const std::optional<int> mode = ParseIntegerCell(cells[kColMode]);
  r.ModeNo = (mode && IsValidModeNo(*mode)) ? uint8_t(*mode) : 0xFF;
  // The shown number is AdjustIndex + 1. A number that would not fit the byte counts as none rather
  // than wrapping round into a valid index.
  const std::optional<int> adjust = ParseIntegerCell(cells[kColAdjust]);
  r.AdjustIndex = (adjust && *adjust >= 1 && *adjust <= 256) ? uint8_t(*adjust - 1) : 0xFF;
  r.BoomLength = ParseNumberCell(cells[kColBoom]).value_or(kNoBoomLength);
  for (int i = 0; i < 4; ++i) {
    r.Points[size_t(i)].Outreach = ParseNumberCell(cells[size_t(kColFirstPoint + 2 * i)]).value_or(0.0f);
    r.Points[size_t(i)].Load = ParseNumberCell(cells[size_t(kColFirstPoint + 2 * i + 1)]).value_or(0.0f);
  }
  r.SetNotesText(cells[kColNotes]);
  return r;
}

RowCells ShowRowCells(const TModeRecord& r) {
  RowCells cells;
  if (IsValidModeNo(r.ModeNo)) cells[kColMode] = FormatInt(3, r.ModeNo);
  if (r.AdjustIndex < 25) cells[kColAdjust] = FormatInt(3, r.AdjustIndex + 1);
  // a row without a length (as the sort moves it) keeps its empty cell
  if (r.BoomLength != kNoBoomLength) cells[kColBoom] = ShowValue(kBoomPicture, r.BoomLength, r.BoomLength < 99.99f);
  for (int i = 0; i < 4; ++i) {
    cells[size_t(kColFirstPoint + 2 * i)] = ShowPointValue(r.Points[size_t(i)].Outreach);
    cells[size_t(kColFirstPoint + 2 * i + 1)] = ShowPointValue(r.Points[size_t(i)].Load);
  }
  cells[kColNotes] = r.NotesText();
  return cells;
}

QString NormalizeCellText(int column, const QString& text) {
  const QString t = text.trimmed();
  if (column == kColNotes) return t;
  if (column == kColMode) {
    const std::optional<int> n = ParseIntegerCell(t);
    return (n && IsValidModeNo(*n)) ? FormatInt(3, *n) : QString();
  }
  if (column == kColAdjust) {
    const std::optional<int> n = ParseIntegerCell(t);
    return (n && *n >= 1 && *n <= 24) ? FormatInt(3, *n) : QString();
  }
  if (column >= kColBoom && column <= kColLastPoint) {
    const std::optional<float> x = ParseNumberCell(t);
    if (!x || !(*x >= 0)) return QString();
    return CellNumberText(column == kColBoom ? kBoomPicture : kPointPicture, *x);
  }
  return QString();
}

bool SortGridRows(GridRows& rows) {
  bool anySwap = false;
  for (bool swapped = true; swapped;) {
    swapped = false;
    for (int r = 0; r + 1 < kDataRows; ++r) {
      const TModeRecord a = ParseRowCells(rows[size_t(r)]);
      const TModeRecord b = ParseRowCells(rows[size_t(r + 1)]);
      if (a.ModeNo > b.ModeNo || (a.ModeNo == b.ModeNo && a.BoomLength > b.BoomLength)) {
        rows[size_t(r)] = ShowRowCells(b);
        rows[size_t(r + 1)] = ShowRowCells(a);
        swapped = anySwap = true;
      }
    }
  }
  return anySwap;
}

int FilledNumberCells(const RowCells& cells) {
  int n = 0;
  for (int c = 0; c <= kColLastPoint; ++c)
    if (!cells[size_t(c)].trimmed().isEmpty()) ++n;
  return n;
}

TableCheck CheckGridRows(const GridRows& rows) {
  TableCheck check;
  // completeness: the first row that is not full ends the table; a partly filled one is an error
  int r = 0;
  for (; r < kDataRows; ++r) {
    check.scannedComplete = r + 1;
    if (FilledNumberCells(rows[size_t(r)]) < kColLastPoint + 1) break;
  }
  const int complete = r;
  if (r < kDataRows && FilledNumberCells(rows[size_t(r)]) > 0) {
    check.failedRow = r;
    check.reason = kCheckIncomplete;
    return check;
  }
  // The table that will be written: the leading valid records, up to the first empty row. A complete
  // row that is no valid record fails the check like an incomplete one: ending the table there
  // silently would erase it and every row below it from the instrument at the next apply.
  for (r = 0; r < complete; ++r) {
    check.scannedValid = r + 1;
    const QString why = InvalidRecordReason(ParseRowCells(rows[size_t(r)]));
    if (!why.isEmpty()) {
      check.failedRow = r;
      check.reason = why;
      check.validCount = 0;
      return check;
    }
    ++check.validCount;
  }
  for (r = 0; r < check.validCount; ++r)
    check.maxMode = std::max(check.maxMode, ParseRowCells(rows[size_t(r)]).ModeNo);
  check.passed = true;
  return check;
}

QString SanitizeCellText(int column, const QString& text) {
  if (column == kColNotes) return text;
  QString out;
  for (QChar c : text) {
    if (c == QChar(',')) c = QChar('.');
    if (c == QChar('.') || (c >= QChar('0') && c <= QChar('9'))) out += c;
  }
  return out;
}

QString InvalidRecordReason(const TModeRecord& r) {
  if (!IsValidModeNo(r.ModeNo)) return QStringLiteral("номер режима не 1..7 и не 11..17");
  if (r.AdjustIndex > 23) return QStringLiteral("номер юстировки не 1..24");  // the grid shows AdjustIndex + 1
  if (!(r.BoomLength >= 1.0f)) return QStringLiteral("длина стрелы меньше 1 м");
  for (size_t i = 1; i < r.Points.size(); ++i)
    if (!(r.Points[i - 1].Outreach < r.Points[i].Outreach))
      return QStringLiteral("вылеты точек не возрастают");
  for (const auto& p : r.Points)
    if (!(p.Load > 0.0f)) return QStringLiteral("груз точки равен 0");
  for (size_t i = 2; i < r.Points.size(); ++i)
    if (!(r.Points[i - 1].Load > r.Points[i].Load))
      return QStringLiteral("грузы точек 2..4 не убывают");
  return r.IsValid() ? QString() : QStringLiteral("запись недействительна");
}

QString CheckFailureText(const QString& reason) {
  return QStringLiteral("В выделенной строке ") + reason + QStringLiteral("!");
}

CurveDrawing CurvePoints(const TDeviceImage& image, const TModeRecord& r) {
  CurveDrawing d;
  if (!r.IsValid()) return d;
  d.valid = true;
  const float first = r.Points[0].Outreach;
  const float last = r.Points[3].Outreach;
  d.base = QPointF(first, 0);
  const float step = (last - first) / float(kCurveSteps);
  const float end = last + step;
  if (step < kMinCurveStep) return d;
  d.points.reserve(kCurveSteps + 3);
  float x = first;
  do {
    d.points.append(QPointF(x, CapacityAt(image, r, x)));
    const float next = x + step;
    // Outreaches so large that the step no longer moves a float would never reach the end.
    if (!(next > x) || d.points.size() > kCurveSteps + 2) break;
    x = next;
  } while (!(x > end));
  return d;
}

TiltFactors TiltDerating(int tiltLong, int tiltCross, const TTiltCapacityReduction& reduction) {
  TiltFactors k;
  k.longitudinal = 1.0f - std::fabs(float(tiltLong) * reduction.PerDegreeLong);
  k.cross = 1.0f - std::fabs(float(tiltCross) * reduction.PerDegreeCross);
  return k;
}

bool LiveCurveNeedsRedraw(const LiveCurveKey& last, const LiveCurveKey& now) {
  // The tolerances are meant as read: 20.1 m after 20.0 m is a change of 0.1 m although the two floats
  // lie a hair further apart, so each gets a margin far below anything the sensors resolve. Written so
  // that a factor or length that holds no number (erased coefficients) always redraws rather than
  // freezing an old curve.
  constexpr float kLengthMargin = 1e-4f;
  constexpr float kFactorMargin = 1e-6f;
  const bool same = now.recordIndex == last.recordIndex &&
                    std::fabs(last.boomLength - now.boomLength) <= kLiveBoomLengthTolerance + kLengthMargin &&
                    std::fabs(now.kLong - last.kLong) <= kLiveTiltTolerance + kFactorMargin &&
                    std::fabs(now.kCross - last.kCross) <= kLiveTiltTolerance + kFactorMargin &&
                    now.telescoping == last.telescoping && now.fastLift == last.fastLift;
  return !same;
}

LiveCurveKey LiveCurveKeyOf(const TDeviceImage& image, bool telescoping, bool fastLift) {
  const TiltFactors k = TiltDerating(image.Live.TiltLong(), image.Live.TiltCross(), image.TiltCapacityReduction);
  LiveCurveKey key;
  key.recordIndex = image.Live.ModeRecordIndex();
  key.boomLength = image.Live.BoomLength();
  key.kLong = k.longitudinal;
  key.kCross = k.cross;
  key.telescoping = telescoping;
  key.fastLift = fastLift;
  return key;
}

std::optional<TModeRecord> LiveCurveRecord(const TDeviceImage& image, const LiveCurveKey& key) {
  if (key.recordIndex < 0 || key.recordIndex >= TModeTable::kMaxRecords) return std::nullopt;
  TModeRecord r = BlendModeRecord(image, key.recordIndex, key.boomLength);
  for (TChartPoint& p : r.Points) {
    const float derated = p.Load * key.kLong;
    p.Load = derated * key.kCross;
  }
  return r;
}

std::optional<LoadBarsGeometry> PlaceLoadBarsGeometry(float load, float capacity, float outreach,
                                                      const PixelMap& xPix, const PixelMap& yPix,
                                                      int chartWidth) {
  const float w = load;
  const float p = capacity;
  float v = p > w ? w : p;
  if (v < 0) v = 0;
  const double values[] = {yPix(v), yPix(0), xPix(outreach), yPix(w), yPix(p)};
  for (double d : values)
    if (!std::isfinite(d) || std::fabs(d) > 1e6) return std::nullopt;
  const int zero = int(std::lround(values[1]));
  int top = int(std::lround(values[0]));
  if (top > zero - kLoadBarMinHeight) top = zero - kLoadBarMinHeight;
  int x = int(std::lround(values[2]));
  if (x < 5) x = 5;
  if (x > chartWidth - 10) x = chartWidth - 10;
  const int left = x - 3;
  LoadBarsGeometry g;
  g.yellow = {left, top, kLoadBarWidth, zero - top};
  const int h = p > w ? 0 : int(std::lround(values[3])) - int(std::lround(values[4]));
  g.red = {left, top + h, kLoadBarWidth, -h};
  return g;
}

bool LoadBarsVisible(bool blink, int tick) { return !blink || (tick & 1) != 0; }

std::optional<int> PointMarkerLeft(int column, const TModeRecord& work, const PixelMap& xPix) {
  if (column < kColFirstPoint || column > kColLastPoint) return std::nullopt;
  const float outreach = work.Points[size_t(PointOfColumn(column))].Outreach;
  if (!(outreach > 0)) return std::nullopt;
  const double x = xPix(outreach);
  if (!std::isfinite(x) || std::fabs(x) > 1e6) return std::nullopt;
  return int(std::lround(x)) - 3;
}

}  // namespace erm
