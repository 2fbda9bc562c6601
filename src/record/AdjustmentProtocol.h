#pragma once
// The adjustment protocol as structured content: the heading (crane, where the adjustment came from,
// version, clock, date), the configuration, the load charts as a table and as curves, the outreach and
// load adjustment points, the sensor calibrations, the power line codes, the tilt capacity reduction,
// and the signature lines. The printing code lays these out on pages; everything it shows is decided
// here. Qt Core only.
#include <QDateTime>
#include <QList>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <utility>

#include "link/Progress.h"
#include "record/AdjustmentArea.h"

namespace erm {

struct TProtocolTable {
  QString title;           // a heading above the table; may be empty
  QStringList header;
  QList<int> weights;      // relative column widths, one per column
  QList<QStringList> rows; // each as many cells as the header
};

// One load chart as the main window's plot draws it.
struct TProtocolCurve {
  QString label;          // "режим 1, стрела 10.00 м"
  QList<QPointF> points;  // (outreach m, capacity t)
};

struct TProtocolSection {
  QString title;
  QList<std::pair<QString, QString>> fields;  // "name: value" lines before the tables
  QList<TProtocolTable> tables;
  bool plot = false;                          // the plot of every curve follows the tables
  QStringList notes;                          // lines after everything else
};

struct TProtocolDocument {
  QString title;
  QString craneName;
  QString printedAt;                // the protocol's date, "dd.MM.yyyy HH:mm"
  QList<TProtocolSection> sections;
  QList<TProtocolCurve> curves;
  QStringList signatures;           // who signs, one line each
  // The engineer's name on the engineer's line, on its "фамилия, инициалы" place: the one set in the
  // settings for the connected instrument or a file, the visit's for an archive snapshot. Empty: the
  // place is left to be written by hand.
  QString engineer;
};

inline const QString kProtocolTitle = QStringLiteral("Протокол юстировки прибора безопасности крана");
inline const QString kProtocolEngineer = QStringLiteral("Инженер");  // the signature line the engineer's name is on
inline const QString kProtocolNoClock = QStringLiteral("не записаны в файле юстировки");

// The connected instrument's area as a backup reads it and its clock from the live block. An area of
// another layout is refused (the connection refuses it too): it would be misread.
enum class ProtocolReadStatus { Ok, LinkLost, VersionMismatch };
ProtocolReadStatus ReadProtocolFromInstrument(TAdjustmentArea& area, TAreaSource& source, IProgress* progress);
inline QString InstrumentOrigin(const QString& port) { return QStringLiteral("прибор на порту %1").arg(port); }

TProtocolDocument AdjustmentProtocolOf(const TAdjustmentArea& area, const TAreaSource& source,
                                       const QDateTime& printedAt);

}  // namespace erm
