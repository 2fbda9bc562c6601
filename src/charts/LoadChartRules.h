#pragma once
// The rules of the load chart editor and of the load chart plot that need no widget: how a grid row
// becomes a record and back, how a cell is tidied when the engineer leaves it, the sort and the check
// of the rows, the points of a drawn curve, when the live curve is redrawn, the tilt derating and the
// geometry of the load bars. The editor and the plot in the main window call these, so every rule is
// written once and tested without a window.
#include <QList>
#include <QPointF>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>

#include "link/DeviceImage.h"

namespace erm {

// ---- the editor grid ---------------------------------------------------------------------------------
inline constexpr int kGridColumns = 12;
inline constexpr int kGridRows = 26;
inline constexpr int kFirstDataRow = 2;  // rows 0 and 1 are the headings
inline constexpr int kLastDataRow = 25;
inline constexpr int kDataRows = 24;
inline constexpr int kColMode = 0;
inline constexpr int kColAdjust = 1;
inline constexpr int kColBoom = 2;
inline constexpr int kColFirstPoint = 3;  // outreach of point 1; loads in the even columns 4..10
inline constexpr int kColLastPoint = 10;
inline constexpr int kColNotes = 11;
inline constexpr int kNotesLength = 24;
// What a row without a boom length parses to: such rows sort to the end of their mode.
inline constexpr float kNoBoomLength = 999999.0f;

using RowCells = std::array<QString, kGridColumns>;
using GridRows = std::array<RowCells, kDataRows>;  // data rows 2..25 as indices 0..23

// A cell parses when, after optional leading blanks, it holds an optional sign and digits; a number
// may also have a point with digits after it and an exponent. Nothing may follow. Empty cells, a bare
// point on either side ("5.", ".5"), and numbers beyond the float range do not parse.
std::optional<int> ParseIntegerCell(const QString& text);
std::optional<float> ParseNumberCell(const QString& text);

// The record of a row: ModeNo 0xFF without a valid mode, AdjustIndex 0xFF without a number (or with
// one that does not fit a byte), BoomLength kNoBoomLength without a length, 0 for a missing outreach
// or load, the notes cut to 24 characters. Whether it is usable is TModeRecord::IsValid.
TModeRecord ParseRowCells(const RowCells& cells);
// The cells of a record in their tidy form; values outside what the grid shows stay empty.
RowCells ShowRowCells(const TModeRecord& r);
// What a cell of the given column holds once the engineer has left it: its tidy form, or empty.
QString NormalizeCellText(int column, const QString& text);

// Bubble sort by ModeNo, then BoomLength; swapped rows are rewritten in their tidy form. Rows
// without a mode sink to the end. True when any row moved.
bool SortGridRows(GridRows& rows);

// Non-empty cells among the eleven number columns (the notes do not count).
int FilledNumberCells(const RowCells& cells);

// The characters a number cell keeps of a text that reached it other than by typed keys (pasted,
// dropped): what the key rule lets through, "," as "."; the notes keep everything.
QString SanitizeCellText(int column, const QString& text);

// Why a complete row is no valid record, for the check's message; empty for a valid record.
QString InvalidRecordReason(const TModeRecord& r);

// "ПРОВЕРИТЬ" after the sort.
struct TableCheck {
  bool passed = false;
  int failedRow = -1;      // data index of the incomplete or invalid row when !passed
  QString reason;          // the message's reason when !passed
  int scannedComplete = 0; // rows looked at for completeness (the editor selects each in turn)
  int scannedValid = 0;    // rows looked at for validity
  int validCount = 0;      // leading valid rows: the table that will be written
  uint8_t maxMode = 0;     // their largest ModeNo
};
TableCheck CheckGridRows(const GridRows& rows);
inline const QString kCheckIncomplete = QStringLiteral("введены не все данные");
QString CheckFailureText(const QString& reason);  // "В выделенной строке " + reason + "!"

// ---- curves ------------------------------------------------------------------------------------------
// The plot's axis captions (the main window's chart and the printed protocol).
inline const QString kLoadAxisCaption = QStringLiteral("Грузоподъёмность [Т]");
inline const QString kOutreachAxisCaption = QStringLiteral("Вылет [М]");
inline constexpr int kCurveSteps = 100;
inline constexpr float kMinCurveStep = 0.01f;

struct CurveDrawing {
  bool valid = false;                // the record passed the validity check
  std::optional<QPointF> base;       // (Outreach1, 0): keeps the load axis down to 0
  QList<QPointF> points;             // (outreach, CapacityAt) from Outreach1 to past Outreach4
};
// The points DrawCurve puts into a series: 101 or so steps of (Outreach4 - Outreach1) / 100; none
// when that step is below 0.01 m. The capacities carry the live telescoping and fast-lift caps.
CurveDrawing CurvePoints(const TDeviceImage& image, const TModeRecord& r);

// Capacity fraction kept at a platform tilt: 1 - |tilt * coefficient|, for each direction.
struct TiltFactors {
  float longitudinal = 1;
  float cross = 1;
};
TiltFactors TiltDerating(int tiltLong, int tiltCross, const TTiltCapacityReduction& reduction);

// What the live curve was last drawn for. The curve is drawn again only when the record, the tilt
// factors (by more than 0.005), the boom length (by more than 0.1 m) or the two status bits change.
struct LiveCurveKey {
  int recordIndex = -1;
  float boomLength = -1;  // -1 forces the next redraw
  float kLong = 1;
  float kCross = 1;
  bool telescoping = false;
  bool fastLift = false;
};
inline constexpr float kLiveBoomLengthTolerance = 0.1f;
inline constexpr float kLiveTiltTolerance = 0.005f;
bool LiveCurveNeedsRedraw(const LiveCurveKey& last, const LiveCurveKey& now);
// The key of the present live block; the status bits are passed in as the poll noted them.
LiveCurveKey LiveCurveKeyOf(const TDeviceImage& image, bool telescoping, bool fastLift);
// The record the live curve shows: the mode record blended for the boom length, every load times
// kLong (kept as a float) and then times kCross. None for a record index above 23.
std::optional<TModeRecord> LiveCurveRecord(const TDeviceImage& image, const LiveCurveKey& key);

// ---- shapes on the chart -------------------------------------------------------------------------------
inline constexpr int kLoadBarWidth = 8;
inline constexpr int kLoadBarMinHeight = 7;
inline constexpr int kPointMarkerWidth = 7;

struct BarRect {
  int left = 0, top = 0, width = 0, height = 0;
  bool operator==(const BarRect&) const = default;
};
struct LoadBarsGeometry {
  BarRect yellow;  // Shape1: the load up to the capacity
  BarRect red;     // Shape2: the load above the capacity (height 0 when none)
};
using PixelMap = std::function<double(double)>;
// load W and capacity P in tonnes, the outreach in metres; xPix / yPix map values to pixels of the
// chart, whose width is chartWidth. None when the arithmetic gives no number (the bars stay put).
std::optional<LoadBarsGeometry> PlaceLoadBarsGeometry(float load, float capacity, float outreach,
                                                      const PixelMap& xPix, const PixelMap& yPix,
                                                      int chartWidth);
// With either blink bit of the live limit word, the bars show on odd poll ticks only.
bool LoadBarsVisible(bool blink, int tick);
// Left edge of the point marker for an editor column, or none when it is hidden: columns 3..10
// whose point has an outreach above 0.
std::optional<int> PointMarkerLeft(int column, const TModeRecord& work, const PixelMap& xPix);

}  // namespace erm
