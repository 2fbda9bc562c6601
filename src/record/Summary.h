#pragma once
// What an adjustment area holds, as the lines "ermctl show" prints for a backup: version and
// layout, crane name, type and sensors, configuration flags by name, cut-off delays and capacities,
// the load charts, the outreach and load adjustment points they use, and every sensor calibration.
#include <QString>
#include <QStringList>

#include "record/AdjustmentArea.h"

namespace erm {

// The name of each CraneFlags bit, lowest bit first (the configuration dialog's wording).
QString CraneFlagName(uint16_t bit);
QString CraneTypeText(uint16_t flags);
// The fitted sensors as the configuration dialog names them.
QStringList SensorTexts(uint16_t flags);
// Numbers of the summary: fixed decimals with "." whatever the locale.
QString SummaryNumber(float v, int decimals = 2);

// The area's data version and its layout: "55AA0405 (текущая раскладка)".
QString AreaVersionText(const TAdjustmentArea& area, const TAreaSource& source);

// The outreach and load adjustment records the load charts use, each once, in ascending order.
QList<int> UsedAdjustments(const TModeTable& table);

// ermctl info prints the same for the connected instrument (its first line names the port instead
// of the file). Capacities and delays the area does not hold are shown with the defaults the
// connection would write, and said so.
QStringList AreaSummary(const TAdjustmentArea& area, const TAreaSource& source);

}  // namespace erm
