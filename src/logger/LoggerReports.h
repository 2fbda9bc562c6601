#pragma once
// The four reports of the data logger as lines of fixed-width text: histograms of the crane's cycles,
// histograms of the five mechanisms, the protocol of cycles and the protocol of states. Pure
// functions of the records as the Read* operations of Registr_Fun leave them (checked and ordered);
// the window, the printout and ermctl show the same lines.
#include <QString>
#include <QStringList>
#include <array>
#include <span>

#include "link/DeviceImage.h"
#include "link/Progress.h"
#include "logger/LoggerRecords.h"

namespace erm {

enum class LoggerReport { Cycles = 0, Mechanisms = 1, CycleProtocol = 2, StateProtocol = 3 };
inline constexpr int kLoggerReports = 4;

QStringList CycleHistogramReport(const TCycleStatistics& stats);
// titles: MechanismTitle of the five mechanisms, the fifth as the logger names it.
QStringList MechanismHistogramReport(const TMechanismStatistics& stats,
                                     const std::array<QString, kMechanisms>& titles);
QStringList CycleProtocolReport(std::span<const TCycleRecord> records);
QStringList StateProtocolReport(std::span<const TStateRecord> records);

// The state protocol's slots a report reads: the slots the instrument fills first.
inline constexpr int kStateSlotsReported = 100;

// Reads what the report needs from the instrument and builds it, as its tab in the report window
// does (live: the live block as last polled, for the mechanism report's end of period); false and no
// lines when a read failed or a statistics record is damaged.
bool ReadLoggerReport(LoggerReport report, const TLiveBlock& live, IProgress* progress, QStringList& lines);

// A report's number: the picture's own rules, also above 99.9 (see FormatInPicture).
QString ReportNumber(const QString& picture, float x);

}  // namespace erm
