/*
 * Lays a protocol out on pages and paints it on a printer, a preview or a PDF. The same layout
 * code runs twice: first without a painter, only to count the pages, then with one, so that each
 * footer can give the total. A vertical position and a page number are carried through all the
 * drawing steps, and each step asks for room before it draws. The page layout has to be set on the
 * device before either pass, because the sizes are taken from it.
 */
#include "record/print/ProtocolPainter.h"

#include <QFile>
#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <algorithm>
#include <cmath>

#include "charts/LoadChartRules.h"

namespace erm {

namespace {

constexpr double kMarginMm = 15;
// Covers the plotting area with its axis numbers and captions; the heading above and the legend
// below are added to it.
constexpr double kPlotHeightMm = 105;
const QString kFontFamily = QStringLiteral("DejaVu Sans");

QFont Font(double points, bool bold = false) {
  QFont f(kFontFamily);
  f.setPointSizeF(points);
  f.setBold(bold);
  return f;
}

// Round axis bounds and a step of 1, 2 or 5 times a power of ten, about five steps in all.
struct Axis {
  double min = 0, max = 1, step = 1;
};
// Example: 3.2 to 18.7 gives a raw step of 3.1, which is rounded up to 5, and bounds of 0 and 20.
// A raw step above 5 times the power of ten, such as 7, keeps the initial 10.
Axis NiceAxis(double lo, double hi) {
  // Equal or reversed bounds would give a zero or negative range and no usable logarithm, so the
  // range becomes 1 wide: 0 to 0 turns into 0 to 1 with a step of 0.2.
  if (!(hi - lo > 1e-9)) hi = lo + 1;
  const double raw = (hi - lo) / 5;
  const double mag = std::pow(10.0, std::floor(std::log10(raw)));
  double step = 10 * mag;
  for (double m : {1.0, 2.0, 5.0})
    if (raw <= m * mag) {
      step = m * mag;
      break;
    }
  Axis a;
  a.step = step;
  // The small term keeps a bound that already lies on a step where it is: 0.6 / 0.2 comes out just
  // under 3 in floating point, and a bare floor would move the axis down a whole step.
  a.min = std::floor(lo / step + 1e-9) * step;
  a.max = std::ceil(hi / step - 1e-9) * step;
  if (a.max <= a.min) a.max = a.min + step;
  return a;
}

// Distinct colours that stay apart on paper; the table number beside each curve tells them apart
// on a grey print.
QColor CurveColour(int k) {
  static const QColor colours[] = {QColor(0, 0, 255),   QColor(200, 0, 0),   QColor(0, 140, 0),
                                   QColor(160, 0, 160), QColor(230, 120, 0), QColor(0, 150, 160),
                                   QColor(120, 80, 0),  QColor(90, 90, 90)};
  // The eight colours repeat, so the ninth curve is drawn like the first and only its number
  // differs.
  return colours[k % int(std::size(colours))];
}

// Writes one document once. With a null painter it only measures, so every change of y_ and page_
// has to happen whether or not there is a painter; otherwise the counted total and the painted
// pages would differ.
class PageWriter {
 public:
  PageWriter(const TProtocolDocument& doc, QPagedPaintDevice& device, QPainter* painter, int totalPages)
      : doc_(doc), device_(device), p_(painter), total_(totalPages) {
    // Device units per millimetre: at 300 dpi, 300 / 25.4 is about 11.8. Width and height are read
    // once here, so the layout must not change during the writing.
    mm_ = device.logicalDpiY() / 25.4;
    width_ = device.width();
    height_ = device.height();
    footerHeight_ = Line(Font(7)) + Mm(4);
  }

  // Need draws the footer of each page it leaves, so only the last page's footer is left to draw
  // here. The number of that page is the page count.
  int Write() {
    Title();
    for (const TProtocolSection& s : doc_.sections) Section(s);
    Signatures();
    Footer();
    return page_;
  }

 private:
  double Mm(double v) const { return v * mm_; }
  // Measured for the device, not the screen, so the heights fit the resolution that is painted on.
  double Line(const QFont& f) const { return QFontMetricsF(f, &device_).height(); }
  double Bottom() const { return height_ - footerHeight_; }
  // Starts a new page when the next h does not fit on this one (unless the page is still empty).
  void Need(double h) {
    // The test for an empty page lets a block taller than a page be drawn where it is, instead of
    // leaving a blank page before it.
    if (y_ + h <= Bottom() || y_ <= 0) return;
    // The footer comes first, while page_ and the device are still on the page being left. The
    // measuring pass counts the page but must not add one to the device.
    Footer();
    if (p_) device_.newPage();
    ++page_;
    y_ = 0;
  }
  double TextHeight(const QFont& f, double w, const QString& text) const {
    // The rectangle is practically unlimited in height, so the result is the full height of the
    // text wrapped to width w.
    return QFontMetricsF(f, &device_).boundingRect(QRectF(0, 0, w, 1e6), Qt::TextWordWrap, text).height();
  }
  // Does not move y_; the callers advance it by the height they measured, which keeps the
  // measuring pass in step.
  void Text(const QFont& f, const QRectF& r, int flags, const QString& text) {
    if (!p_) return;
    p_->setFont(f);
    p_->setPen(Qt::black);
    p_->drawText(r, flags | Qt::TextWordWrap, text);
  }

  void Footer() {
    if (!p_) return;
    const QFont f = Font(7);
    const double top = height_ - Line(f);
    p_->setPen(QPen(Qt::gray, 0));
    p_->drawLine(QPointF(0, top - Mm(1.5)), QPointF(width_, top - Mm(1.5)));
    const QString left = QStringLiteral("%1 · %2 · %3").arg(doc_.title, doc_.craneName, doc_.printedAt);
    Text(f, QRectF(0, top, width_ * 0.8, Line(f)), Qt::AlignLeft, left);
    Text(f, QRectF(0, top, width_, Line(f)), Qt::AlignRight,
         QStringLiteral("Страница %1 из %2").arg(page_).arg(total_));
  }

  void Title() {
    const QFont f = Font(14, true);
    const double h = TextHeight(f, width_, doc_.title);
    Text(f, QRectF(0, y_, width_, h), Qt::AlignHCenter, doc_.title);
    y_ += h + Mm(5);
  }

  void Fields(const QList<std::pair<QString, QString>>& fields) {
    const QFont name = Font(9), value = Font(9, true);
    const double nameWidth = width_ * 0.5, valueWidth = width_ - nameWidth;
    for (const auto& [n, v] : fields) {
      const QString label = n + ":";
      // The taller of the two texts sets the height, and room is asked for before either is drawn,
      // so a name and its value stay on one page.
      const double h = std::max(TextHeight(name, nameWidth - Mm(2), label), TextHeight(value, valueWidth, v));
      Need(h);
      Text(name, QRectF(0, y_, nameWidth - Mm(2), h), Qt::AlignLeft, label);
      Text(value, QRectF(nameWidth, y_, valueWidth, h), Qt::AlignLeft, v);
      y_ += h + Mm(0.8);
    }
  }

  void Row(const TProtocolTable& t, const QStringList& cells, const QList<double>& widths, double h,
           const QFont& f, bool header) {
    const double pad = Mm(1);
    double x = 0;
    if (p_ && header) p_->fillRect(QRectF(0, y_, width_, h), QColor(225, 225, 225));
    // The header decides the columns: a row with fewer cells gets empty framed ones, and extra
    // cells are not drawn.
    for (int c = 0; c < t.header.size(); ++c) {
      const QRectF cell(x, y_, widths[c], h);
      if (p_) {
        p_->setPen(QPen(QColor(110, 110, 110), 0));
        p_->drawRect(cell);
      }
      // numbers right-aligned in their columns, words left; headings centred
      const QString text = c < cells.size() ? cells[c] : QString();
      bool number = false;
      // Only the first word is tested, so "12.50 т" counts as a number. The conversion uses the C
      // locale, so "12,50" does not and is set left.
      text.section(' ', 0, 0).toDouble(&number);
      const int align = header ? Qt::AlignHCenter : (number ? Qt::AlignRight : Qt::AlignLeft);
      Text(f, cell.adjusted(pad, pad * 0.6, -pad, -pad * 0.6), align | Qt::AlignVCenter, text);
      x += widths[c];
    }
    y_ += h;
  }

  // Must match the padding in Row: 1 mm on each side makes the 2 mm taken from the width, and 0.6
  // mm above and below makes the 1.2 mm added.
  double RowHeight(const QStringList& cells, const QList<double>& widths, const QFont& f) const {
    double h = Line(f);
    for (int c = 0; c < cells.size() && c < widths.size(); ++c)
      h = std::max(h, TextHeight(f, widths[c] - Mm(2), cells[c]));
    return h + Mm(1.2);
  }

  void Table(const TProtocolTable& t) {
    const QFont head = Font(7.5, true), body = Font(8);
    int sum = 0;
    for (int w : t.weights) sum += w;
    QList<double> widths;
    // Weights are shares of the page width: 1, 2, 1 give a quarter, a half and a quarter. A column
    // without a weight counts as 1.
    for (int c = 0; c < t.header.size(); ++c)
      widths << width_ * (c < t.weights.size() && sum > 0 ? t.weights[c] : 1) / std::max(sum, 1);
    const double headHeight = RowHeight(t.header, widths, head);
    const QFont titleFont = Font(9, true);
    const double titleHeight = t.title.isEmpty() ? 0 : TextHeight(titleFont, width_, t.title) + Mm(1);
    const double first = t.rows.isEmpty() ? 0 : RowHeight(t.rows.first(), widths, body);
    // Keeps the title, the heading and the first row together, so a heading is not left alone at
    // the foot of a page.
    Need(titleHeight + headHeight + first);
    if (!t.title.isEmpty()) {
      Text(titleFont, QRectF(0, y_, width_, titleHeight), Qt::AlignLeft, t.title);
      y_ += titleHeight;
    }
    Row(t, t.header, widths, headHeight, head, true);
    for (const QStringList& r : t.rows) {
      const double h = RowHeight(r, widths, body);
      if (y_ + h > Bottom()) {
        // The row alone is already too tall for the rest of the page, so this larger request
        // breaks the page too. Rows are never split between pages.
        Need(h + headHeight + Mm(10));
        Row(t, t.header, widths, headHeight, head, true);  // the heading again on the next page
      }
      Row(t, r, widths, h, body, false);
    }
    y_ += Mm(3);
  }

  void Plot() {
    if (doc_.curves.isEmpty()) return;
    const QFont tick = Font(7), legend = Font(7.5), caption = Font(8);
    const int columns = 3;
    // Division rounded up: 7 curves in 3 columns take 3 rows.
    const int legendRows = (int(doc_.curves.size()) + columns - 1) / columns;
    const double legendHeight = legendRows * (Line(legend) + Mm(0.8)) + Mm(2);
    const double titleHeight = Line(Font(9, true)) + Mm(1);
    // The heading, the chart and its legend are asked for as one block, so they are not parted by
    // a page break.
    Need(titleHeight + Mm(kPlotHeightMm) + legendHeight);
    Text(Font(9, true), QRectF(0, y_, width_, titleHeight), Qt::AlignLeft,
         QStringLiteral("График грузовых характеристик"));
    y_ += titleHeight;

    // The outreach bounds start beyond any real value, so the first point replaces both. The load
    // starts at 0 because its axis is drawn from zero.
    double minX = 1e300, maxX = -1e300, maxY = 0;
    for (const TProtocolCurve& c : doc_.curves)
      for (const QPointF& pt : c.points) {
        minX = std::min(minX, pt.x());
        maxX = std::max(maxX, pt.x());
        maxY = std::max(maxY, pt.y());
      }
    const Axis ax = NiceAxis(minX, maxX), ay = NiceAxis(0, maxY);
    const QFontMetricsF tm(tick, &device_);
    const auto yLabel = [](double v) { return QString::number(v, 'f', 2); };
    // Room on the left for the number at the top of the load axis and for the rotated caption,
    // with 3 mm between and around them.
    const double left = tm.horizontalAdvance(yLabel(ay.max)) + Line(caption) + Mm(3);
    const QRectF area(left, y_ + Mm(2), width_ - left - Mm(3), Mm(kPlotHeightMm) - Mm(2) - 2 * Line(tick) - Mm(3));
    const auto X = [&](double v) { return area.left() + (v - ax.min) / (ax.max - ax.min) * area.width(); };
    // Measured from the bottom edge, as device coordinates grow downwards while the load grows
    // upwards.
    const auto Y = [&](double v) { return area.bottom() - (v - ay.min) / (ay.max - ay.min) * area.height(); };
    if (p_) {
      p_->save();
      p_->setRenderHint(QPainter::Antialiasing);
      p_->fillRect(area, QColor(246, 247, 250));
      p_->setPen(QPen(QColor(200, 200, 200), 0, Qt::DotLine));
      // The half step added to the limit keeps the last line when repeated additions of the step
      // end slightly above the maximum.
      for (double v = ax.min; v <= ax.max + ax.step / 2; v += ax.step) p_->drawLine(QPointF(X(v), area.top()), QPointF(X(v), area.bottom()));
      for (double v = ay.min; v <= ay.max + ay.step / 2; v += ay.step) p_->drawLine(QPointF(area.left(), Y(v)), QPointF(area.right(), Y(v)));
      p_->setPen(QPen(Qt::black, 0));
      p_->drawRect(area);
      p_->setFont(tick);
      for (double v = ax.min; v <= ax.max + ax.step / 2; v += ax.step)
        p_->drawText(QRectF(X(v) - Mm(10), area.bottom() + Mm(0.8), Mm(20), Line(tick)), Qt::AlignHCenter,
                     QString::number(v, 'f', 0));
      for (double v = ay.min; v <= ay.max + ay.step / 2; v += ay.step)
        p_->drawText(QRectF(area.left() - Mm(21), Y(v) - Line(tick) / 2, Mm(20), Line(tick)),
                     Qt::AlignRight | Qt::AlignVCenter, yLabel(v));
      p_->setFont(caption);
      p_->drawText(QRectF(area.left(), area.bottom() + Line(tick) + Mm(1.2), area.width(), Line(caption)),
                   Qt::AlignHCenter, kOutreachAxisCaption);
      // After the turn, x runs up the page and y runs to the right, so a rectangle centred on x =
      // 0 puts the caption at the middle of the chart's height, at the left edge of the page.
      p_->translate(0, area.center().y());
      p_->rotate(-90);
      p_->drawText(QRectF(-area.height() / 2, 0, area.height(), Line(caption)), Qt::AlignHCenter,
                   kLoadAxisCaption);
      p_->restore();

      p_->save();
      p_->setRenderHint(QPainter::Antialiasing);
      // The half millimetre of slack keeps a curve that runs along the border from losing half its
      // thickness.
      p_->setClipRect(area.adjusted(-Mm(0.5), -Mm(0.5), Mm(0.5), Mm(0.5)));
      for (int k = 0; k < doc_.curves.size(); ++k) {
        const TProtocolCurve& c = doc_.curves[k];
        QPolygonF line;
        for (const QPointF& pt : c.points) line << QPointF(X(pt.x()), Y(pt.y()));
        p_->setPen(QPen(CurveColour(k), Mm(0.35)));
        p_->drawPolyline(line);
      }
      p_->restore();
      // the curve's number beside its first point, where the curves start apart
      p_->setFont(tick);
      for (int k = 0; k < doc_.curves.size(); ++k) {
        // Each curve must have at least one point here.
        const QPointF start = doc_.curves[k].points.first();
        p_->setPen(CurveColour(k));
        p_->drawText(QRectF(X(start.x()) + Mm(0.8), Y(start.y()) - Line(tick) * 0.8, Mm(6), Line(tick)),
                     Qt::AlignLeft, QString::number(k + 1));
      }
    }
    // Outside the painter test, so the measuring pass moves down by the same amount.
    y_ += Mm(kPlotHeightMm);
    const double cellWidth = width_ / columns;
    for (int k = 0; k < doc_.curves.size(); ++k) {
      // The legend fills row by row: k = 4 goes to the second column of the second row.
      const double x = (k % columns) * cellWidth, top = y_ + (k / columns) * (Line(legend) + Mm(0.8));
      if (p_) {
        p_->setPen(QPen(CurveColour(k), Mm(0.6)));
        p_->drawLine(QPointF(x, top + Line(legend) / 2), QPointF(x + Mm(7), top + Line(legend) / 2));
      }
      Text(legend, QRectF(x + Mm(9), top, cellWidth - Mm(9), Line(legend)), Qt::AlignLeft,
           QStringLiteral("%1: %2").arg(k + 1).arg(doc_.curves[k].label));
    }
    y_ += legendHeight + Mm(2);
  }

  void Section(const TProtocolSection& s) {
    if (!s.title.isEmpty()) {
      const QFont f = Font(11, true);
      const double h = TextHeight(f, width_, s.title);
      Need(h + Mm(14));  // never a heading alone at the foot of a page
      y_ += Mm(2);
      Text(f, QRectF(0, y_, width_, h), Qt::AlignLeft, s.title);
      y_ += h + Mm(1.5);
    }
    Fields(s.fields);
    if (!s.fields.isEmpty()) y_ += Mm(2);
    for (const TProtocolTable& t : s.tables) Table(t);
    if (s.plot) Plot();
    const QFont f = Font(9);
    for (const QString& n : s.notes) {
      const double h = TextHeight(f, width_, n);
      Need(h);
      Text(f, QRectF(0, y_, width_, h), Qt::AlignLeft, n);
      y_ += h + Mm(1);
    }
  }

  void Signatures() {
    const QFont f = Font(9), small = Font(6.5);
    const double block = Mm(16);
    // Asks for all the signature blocks at once, so they stay on one page.
    Need(block * doc_.signatures.size());
    y_ += Mm(4);
    for (const QString& who : doc_.signatures) {
      // The line to sign on; the names stand above it and the small captions below.
      const double base = y_ + Mm(8);
      Text(f, QRectF(0, base - Line(f), Mm(40), Line(f)), Qt::AlignLeft, who + ":");
      const struct {
        double from, to;
        const char* caption;
      } lines[] = {{Mm(40), Mm(85), "подпись"}, {Mm(90), Mm(140), "фамилия, инициалы"}, {Mm(145), width_, "дата"}};
      for (const auto& l : lines) {
        if (p_) {
          p_->setPen(QPen(Qt::black, 0));
          p_->drawLine(QPointF(l.from, base), QPointF(l.to, base));
        }
        Text(small, QRectF(l.from, base + Mm(0.5), l.to - l.from, Line(small)), Qt::AlignHCenter,
             QString::fromUtf8(l.caption));
      }
      // the engineer's name printed on the name's place; the signature and the date stay for the pen
      if (who == kProtocolEngineer && !doc_.engineer.isEmpty()) {
        // a long name is set smaller rather than run over the caption below the line
        const double slot = lines[1].to - lines[1].from;
        QFont name = f;
        // Goes down from 9 points by halves and stops at 6, even if the name is still wider than
        // its place.
        while (name.pointSizeF() > 6 && QFontMetricsF(name, &device_).horizontalAdvance(doc_.engineer) > slot)
          name.setPointSizeF(name.pointSizeF() - 0.5);
        Text(name, QRectF(lines[1].from, base - Line(name), slot, Line(name)), Qt::AlignHCenter | Qt::AlignBottom,
             doc_.engineer);
      }
      y_ += block;
    }
  }

  const TProtocolDocument& doc_;
  QPagedPaintDevice& device_;
  QPainter* p_;
  int total_;
  // Lengths are in device units; y_ is the top of the free space on the current page, and 0 means
  // that nothing is on it yet.
  double mm_ = 1, width_ = 0, height_ = 0, footerHeight_ = 0, y_ = 0;
  int page_ = 1;
};

}  // namespace

// The left margin is 5 mm wider than the rest: of the 210 mm of A4, 20 and 15 go to the margins
// and 175 are left for the text.
void SetProtocolPageLayout(QPagedPaintDevice& device) {
  device.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                   QMarginsF(kMarginMm + 5, kMarginMm, kMarginMm, kMarginMm), QPageLayout::Millimeter));
}

// The total of 0 is never shown, since no footer is drawn without a painter.
int ProtocolPageCount(const TProtocolDocument& doc, QPagedPaintDevice& device) {
  return PageWriter(doc, device, nullptr, 0).Write();
}

// Returns the number of pages painted, or 0 if painting could not start. The pages are counted on
// the same device, as its metrics decide where they break.
int PaintProtocol(const TProtocolDocument& doc, QPagedPaintDevice& device) {
  const int total = ProtocolPageCount(doc, device);
  QPainter painter;
  if (!painter.begin(&device)) return 0;
  const int pages = PageWriter(doc, device, &painter, total).Write();
  painter.end();
  return pages;
}

bool WriteProtocolPdf(const TProtocolDocument& doc, const QString& fileName, QString* error) {
  QFile file(fileName);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    if (error) *error = QStringLiteral("Не удалось записать файл %1: %2").arg(fileName, file.errorString());
    return false;
  }
  {
    // Lives in its own block so that it is destroyed, and has written its last bytes, before the
    // file is closed.
    QPdfWriter pdf(&file);
    pdf.setResolution(300);
    pdf.setTitle(doc.title + " - " + doc.craneName);
    pdf.setCreator(QStringLiteral("ermctl"));
    SetProtocolPageLayout(pdf);
    if (PaintProtocol(doc, pdf) == 0) {
      if (error) *error = QStringLiteral("Не удалось записать файл %1").arg(fileName);
      return false;
    }
  }
  file.close();
  // Closing writes out what is still buffered, so a failure of that last write can be seen only
  // now.
  if (file.error() != QFileDevice::NoError) {
    if (error) *error = QStringLiteral("Не удалось записать файл %1: %2").arg(fileName, file.errorString());
    return false;
  }
  return true;
}

}  // namespace erm
