/*
 * Lays a report out on pages and paints it, either straight to a given printer or through the
 * preview dialog. The preview calls PrintReport whenever it needs the pages and hands over the
 * printer to paint on, so the font size and page count are worked out anew for that printer's
 * page.
 */
#include "logger/forms/ReportPrinter.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <algorithm>

#include "logger/forms/LoggerForms.h"

namespace erm {

namespace {
constexpr int kColumns = 80;
}

int PrintReport(QPrinter& printer, const QStringList& lines, const QString& header, const QString& title) {
  QPainter p;
  if (!p.begin(&printer)) return 0;
  const QRectF page = printer.pageLayout().paintRectPixels(printer.resolution());
  const QRectF area(0, 0, page.width(), page.height());

  // The report's font, scaled so that its 80 columns and a little air fill the width.
  QFont text = LoggerTextFont();
  text.setPointSizeF(10);
  p.setFont(text);
  // Measures 82 zeros at 10 points, and the size is only ever reduced: were they twice as wide as
  // the page, it would become 5 points.
  const qreal columns = QFontMetricsF(text, &printer).horizontalAdvance(QString(kColumns + 2, u'0'));
  if (columns > area.width()) text.setPointSizeF(10 * area.width() / columns);
  QFont head = text;
  head.setBold(true);
  const QFontMetricsF tm(text, &printer), hm(head, &printer);
  const qreal headHeight = hm.lineSpacing() * 1.8;
  const int perPage = std::max(1, int((area.height() - headHeight) / tm.lineSpacing()));
  // Rounds up: 130 lines at 60 a page give (130 + 59) / 60 = 3 pages. An empty report still gets
  // one page with its heading.
  const int pages = std::max(1, int((lines.size() + perPage - 1) / perPage));

  for (int pg = 0; pg < pages; ++pg) {
    if (pg > 0) printer.newPage();
    p.setFont(head);
    const QRectF headLine(area.left(), area.top(), area.width(), hm.lineSpacing());
    // the crane and the time on the left, the report and the page on the right: a long crane name
    // never runs into the title
    p.drawText(headLine, Qt::AlignLeft | Qt::AlignVCenter, header);
    p.drawText(headLine, Qt::AlignRight | Qt::AlignVCenter,
               title + QStringLiteral(",  стр. %1 из %2").arg(pg + 1).arg(pages));
    const qreal rule = area.top() + hm.lineSpacing() * 1.3;
    p.drawLine(QPointF(area.left(), rule), QPointF(area.right(), rule));
    p.setFont(text);
    // drawText at a point takes the baseline, so the ascent is added to keep the first line clear
    // of the heading.
    qreal y = area.top() + headHeight + tm.ascent();
    for (int i = pg * perPage; i < std::min(int(lines.size()), (pg + 1) * perPage); ++i) {
      p.drawText(QPointF(area.left(), y), lines[i]);
      y += tm.lineSpacing();
    }
  }
  p.end();
  return pages;
}

void PrintReportWithPreview(QWidget* parent, const QStringList& lines, const QString& header, const QString& title) {
  QPrinter printer(QPrinter::HighResolution);
  printer.setDocName(title);
  QPrintPreviewDialog preview(&printer, parent);
  preview.setWindowTitle(title);
  // The references captured here stay valid because exec() returns only after the dialog is
  // closed.
  QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview,
                   [&](QPrinter* target) { PrintReport(*target, lines, header, title); });
  preview.exec();
}

}  // namespace erm
