#pragma once
// Lays the adjustment protocol out on A4 pages and paints it: into a PDF file for ermctl, or onto the
// QPrinter of the window's print dialog and its preview. The load chart plot is drawn here from the
// curve points the main window's chart uses. Qt Gui only.
#include <QString>

#include "record/AdjustmentProtocol.h"

class QPagedPaintDevice;

namespace erm {

// A4 portrait with the protocol's margins.
void SetProtocolPageLayout(QPagedPaintDevice& device);
// Paints every page on a device whose page layout is set (a painter must not be active on it);
// returns the number of pages.
int PaintProtocol(const TProtocolDocument& doc, QPagedPaintDevice& device);
// The page count without painting.
int ProtocolPageCount(const TProtocolDocument& doc, QPagedPaintDevice& device);
// Writes the protocol as a PDF; on failure false with the reason naming the file.
bool WriteProtocolPdf(const TProtocolDocument& doc, const QString& fileName, QString* error);

}  // namespace erm
