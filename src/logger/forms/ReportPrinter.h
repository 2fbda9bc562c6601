#pragma once
// Printing a logger report: monospaced pages with the rulers as shown, each page headed by the crane's
// name, the instrument's time, the report's title and the page number.
#include <QString>
#include <QStringList>

class QPrinter;
class QWidget;

namespace erm {

// Paints the lines page by page; the font is sized so that 80 columns fit the page width. Returns the
// number of pages.
int PrintReport(QPrinter& printer, const QStringList& lines, const QString& header, const QString& title);
// Qt's print preview, from which the engineer prints or, choosing a PDF printer or file, makes a PDF.
void PrintReportWithPreview(QWidget* parent, const QStringList& lines, const QString& header, const QString& title);

}  // namespace erm
