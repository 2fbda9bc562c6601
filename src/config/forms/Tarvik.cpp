/*
 * Draws a schematic plan of a railway crane's slewing sectors and lets the engineer set the two
 * angles that bound them. The picture uses fixed angles of its own and tells the dialog where each
 * boundary's value belongs, so the controls keep their places whatever the values are. FormShow
 * fills the dialog from the session's image under the filling_ flag. After that each angle change
 * refreshes three mirrored displays, moves the other angle's limit and goes into the image at
 * once. The mode choice is stored only by Button1Click, which then writes the block.
 */
#include "config/forms/Tarvik.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>
#include <cmath>

#include "config/ConfigBlocks.h"
#include "config/forms/DialogParts.h"
#include "session/Session.h"
#include "ui/FormPlacement.h"
#include "ui/WriteOrigins.h"

namespace erm {

using namespace config_detail;

namespace {
const QString kDegreeFormat = QStringLiteral("##0°");
constexpr Extended kAngleMin = 0.000001L;
constexpr Extended kAngleMax = 90;

const QColor kMode1Colour(126, 200, 120);
const QColor kMode2Colour(246, 214, 92);
const QColor kMode3Colour(238, 146, 122);

constexpr double kPi = 3.14159265358979323846;
}  // namespace

// ---- the plan view --------------------------------------------------------------------------------------

TRailwayPlan::TRailwayPlan(bool crossed, QWidget* parent) : QWidget(parent), crossed_(crossed) {
  // Qt then does not clear the background before painting, so paintEvent has to cover the whole
  // widget; the white fill in DrawPlan sees to that.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

// The centre lies 8 pixels below the middle. At the hinted size of 480 by 470 it is (240, 243),
// and the radius is 0.30 * 470 = 141.
QPointF TRailwayPlan::Centre() const { return {width() / 2.0, height() / 2.0 + 8}; }
double TRailwayPlan::Radius() const { return std::min(width(), height()) * 0.30; }

QPoint TRailwayPlan::BoundaryLabelPoint(double degrees) const {
  // Azimuth 0 points up and grows clockwise while y grows downwards, hence the sine for x and the
  // subtracted cosine for y. At the hinted size r is 141 + 44 = 185, so 90 degrees gives the point
  // (425, 243).
  const double a = degrees * kPi / 180, r = Radius() + 44;
  const QPointF c = Centre();
  return QPointF(c.x() + r * std::sin(a), c.y() - r * std::cos(a)).toPoint();
}

// Painted from back to front: each later shape covers what lies under it, so the track crosses the
// sectors and the crane stands on the track.
void TRailwayPlan::DrawPlan(QPainter& p) const {
  p.setRenderHint(QPainter::Antialiasing);
  p.fillRect(rect(), Qt::white);
  const QPointF c = Centre();
  const double r = Radius();
  const QRectF circle(c.x() - r, c.y() - r, 2 * r, 2 * r);

  // Sectors clockwise from the azimuth `from` to `to`; the painter counts anticlockwise from 3 o'clock.
  auto sector = [&](double from, double to, const QColor& colour) {
    p.setBrush(colour);
    p.setPen(Qt::NoPen);
    // drawPie counts in sixteenths of a degree and a positive span runs anticlockwise, so the pie
    // starts at its clockwise end. For 20 to 55 the start is (90 - 55) * 16 = 560 and the span 35
    // * 16 = 560.
    p.drawPie(circle, int(std::lround((90 - to) * 16)), int(std::lround((to - from) * 16)));
  };
  const double a = kDrawnMode1Angle, b = kDrawnMode2Angle;
  sector(-a, a, kMode1Colour);
  sector(180 - a, 180 + a, kMode1Colour);
  // Mode 2 lies on both sides of each track direction. With 20 and 55 this draws 20 to 55, -55 to
  // -20, 200 to 235 and 125 to 160.
  for (double base : {0.0, 180.0}) {
    sector(base + a, base + b, kMode2Colour);
    sector(base - b, base - a, kMode2Colour);
  }
  // What remains is 55 to 125 and 235 to 305, so the sectors of the three modes close the circle
  // without overlap.
  sector(b, 180 - b, kMode3Colour);
  sector(180 + b, 360 - b, kMode3Colour);

  // the boundaries, out to the values that name them
  p.setPen(QPen(QColor(70, 70, 70), 1, Qt::DashLine));
  for (double base : {0.0, 180.0})
    for (double d : {a, -a, b, -b}) {
      const double t = (base + d) * kPi / 180;
      // The dashes end 18 pixels outside the circle, short of the label centres at 44.
      p.drawLine(c, QPointF(c.x() + (r + 18) * std::sin(t), c.y() - (r + 18) * std::cos(t)));
    }
  p.setPen(QPen(QColor(60, 60, 60), 1.5));
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(circle);

  // the track: sleepers and two rails through the whole picture
  p.setPen(QPen(QColor(150, 110, 70), 3));
  for (double y = 6; y < height(); y += 14) p.drawLine(QPointF(c.x() - 20, y), QPointF(c.x() + 20, y));
  p.setPen(QPen(QColor(90, 90, 100), 2.5));
  p.drawLine(QPointF(c.x() - 12, 0), QPointF(c.x() - 12, height()));
  p.drawLine(QPointF(c.x() + 12, 0), QPointF(c.x() + 12, height()));

  // the crane on the track, its boom slewed into a mode 2 sector
  p.setPen(QPen(QColor(40, 40, 40), 1.5));
  p.setBrush(QColor(255, 196, 40));
  p.drawRoundedRect(QRectF(c.x() - 22, c.y() - 30, 44, 60), 5, 5);
  // Halfway between the two boundaries, (20 + 55) / 2 = 37.5 degrees.
  const double boom = (a + b) / 2 * kPi / 180;
  const QPointF tip(c.x() + r * 0.82 * std::sin(boom), c.y() - r * 0.82 * std::cos(boom));
  p.setPen(QPen(QColor(40, 40, 40), 6, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(c, tip);
  p.setPen(QPen(QColor(40, 40, 40), 1.5));
  p.setBrush(Qt::white);
  p.drawEllipse(c, 7, 7);
  p.drawEllipse(tip, 4, 4);

  // the direction the azimuth counts from, and the legend
  QFont f = font();
  f.setBold(true);
  p.setFont(f);
  p.setPen(Qt::black);
  p.drawText(QPointF(c.x() + 20, 16), QStringLiteral("0°"));
  f.setBold(false);
  p.setFont(f);
  const QColor colours[3] = {kMode1Colour, kMode2Colour, kMode3Colour};
  for (int m = 0; m < 3; ++m) {
    const QRectF swatch(10, 10 + 22 * m, 22, 14);
    p.setPen(QPen(QColor(60, 60, 60), 1));
    p.setBrush(colours[m]);
    p.drawRect(swatch);
    p.setPen(Qt::black);
    p.drawText(QPointF(swatch.right() + 8, swatch.bottom() - 2), QStringLiteral("Режим %1").arg(m + 1));
  }
}

void TRailwayPlan::paintEvent(QPaintEvent*) {
  QImage plan(size(), QImage::Format_ARGB32_Premultiplied);
  {
    // The inner block ends this painter before the image is drawn or converted below. The plan
    // goes into an image first because the crossed variant needs the finished picture to turn it
    // grey.
    QPainter ip(&plan);
    ip.setFont(font());
    DrawPlan(ip);
  }
  QPainter p(this);
  if (!crossed_) {
    p.drawImage(0, 0, plan);
    return;
  }
  p.drawImage(0, 0, plan.convertToFormat(QImage::Format_Grayscale8));
  // White at 120 of 255 lightens the grey picture by almost half. The red cross is drawn after it
  // and so keeps its full colour.
  p.fillRect(rect(), QColor(255, 255, 255, 120));
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(200, 30, 30), 5, Qt::SolidLine, Qt::RoundCap));
  const QRectF inner = QRectF(rect()).adjusted(20, 20, -20, -20);
  p.drawLine(inner.topLeft(), inner.bottomRight());
  p.drawLine(inner.topRight(), inner.bottomLeft());
}

// ---- the dialog -----------------------------------------------------------------------------------------

TTarvik_Form::TTarvik_Form(TSession& session, IPrompts& prompts, QWidget* parent)
    : QDialog(parent), session_(session) {
  Q_UNUSED(prompts);  // the write reports nothing: a failure shows as the lost link
  setObjectName("Tarvik_Form");
  setWindowTitle(QStringLiteral("Для железнодорожного крана"));
  auto* top = new QVBoxLayout(ScrollingBody(this));
  top->setContentsMargins(8, 8, 8, 8);

  Canvas = Named(new QWidget(this), "Canvas");
  Image1 = Named(new TRailwayPlan(false, Canvas), "Image1");
  Image2 = Named(new TRailwayPlan(true, Canvas), "Image2");
  // Canvas has no layout: both pictures cover it completely, and ApplyVisibility shows one of them
  // at a time.
  Canvas->setFixedSize(Image1->sizeHint());
  Image1->setGeometry(Canvas->rect());
  Image2->setGeometry(Canvas->rect());
  top->addWidget(Canvas);

  SpinExtEdit1 = MakeSpin(Canvas, "SpinExtEdit1", kDegreeFormat, kAngleMin, kAngleMax, 1);
  SpinExtEdit2 = MakeSpin(Canvas, "SpinExtEdit2", kDegreeFormat, kAngleMin, kAngleMax, 1);
  ExtText1 = MakeText(Canvas, "ExtText1", kDegreeFormat);
  ExtText2 = MakeText(Canvas, "ExtText2", kDegreeFormat);
  ExtText3 = MakeText(Canvas, "ExtText3", kDegreeFormat);
  ExtText4 = MakeText(Canvas, "ExtText4", kDegreeFormat);
  ExtText5 = MakeText(Canvas, "ExtText5", kDegreeFormat);
  ExtText6 = MakeText(Canvas, "ExtText6", kDegreeFormat);

  auto* bottom = new QHBoxLayout;
  CheckBox1 = Named(new QCheckBox(QStringLiteral("Разрешить выбор режима"), this), "CheckBox1");
  CheckBox1->setChecked(true);
  Button1 = MakeButton(this, "Button1", QStringLiteral("Применить"));
  Button2 = MakeButton(this, "Button2", QStringLiteral("Закрыть"));
  bottom->addWidget(CheckBox1);
  bottom->addStretch();
  bottom->addWidget(Button1);
  bottom->addWidget(Button2);
  top->addLayout(bottom);
  SetDialogBorder(this);

  // Attached only now, because each handler writes to displays and to the other edit, which must
  // all exist by then.
  SpinExtEdit1->setOnChangeValue([this](QObject*, Extended, Extended x) { SpinExtEdit1ChangeValue(x); });
  SpinExtEdit2->setOnChangeValue([this](QObject*, Extended, Extended y) { SpinExtEdit2ChangeValue(y); });
  connect(CheckBox1, &QCheckBox::toggled, this, &TTarvik_Form::CheckBox1Click);
  connect(Button1, &QPushButton::clicked, this, &TTarvik_Form::Button1Click);
  connect(Button2, &QPushButton::clicked, this, &TTarvik_Form::Button2Click);
  CloseOnEscape(this);
}

void TTarvik_Form::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Restoring a minimised window does not refill the controls; only a real showing does.
  if (!event->spontaneous()) FormShow();
}

void TTarvik_Form::FormShow() {
  CenterForm(this);
  const TRailwaySettings& r = session_.Image().RailwaySettings;
  // r refers into the image itself. Without the flag, an angle adjusted to a limit during the
  // filling would replace the stored one just by opening the dialog.
  filling_ = true;
  // Each value sits centred on its boundary of the picture.
  struct Place {
    QWidget* control;
    double degrees;
  };
  // With 20 and 55 the mirrored displays sit at 340, 200 and 160 degrees for the first angle and
  // at 305, 235 and 125 for the second.
  const double a = TRailwayPlan::kDrawnMode1Angle, b = TRailwayPlan::kDrawnMode2Angle;
  const Place places[8] = {{SpinExtEdit1, a},       {ExtText2, 360 - a}, {ExtText4, 180 + a}, {ExtText6, 180 - a},
                           {SpinExtEdit2, b},       {ExtText1, 360 - b}, {ExtText3, 180 + b}, {ExtText5, 180 - b}};
  for (const Place& p : places) {
    if (auto* t = qobject_cast<TExtText*>(p.control)) t->setValueFormat(kDegreeFormat);
    if (auto* e = qobject_cast<TExtEdit*>(p.control)) e->setValueFormat(kDegreeFormat);
    p.control->resize(p.control->sizeHint());
    // The point is in Image1's coordinates, which are also those of Canvas because the picture
    // starts at its corner. The resize comes first, since the centre depends on the size.
    p.control->move(Image1->BoundaryLabelPoint(p.degrees) - p.control->rect().center());
    p.control->raise();
  }
  // Both limits from the stored pair, so that A < B holds however the engineer goes on.
  SpinExtEdit1->setValueMax(kAngleMax);
  // Limits left from the last showing are opened before the new pair is set; a previous 40 in the
  // second edit would otherwise still hold the first to 39.
  SpinExtEdit2->setValueMin(kAngleMin);
  SpinExtEdit1->setValue(r.Mode1Angle);
  SpinExtEdit2->setValue(r.Mode2Angle);
  // Stored angles of 30 and 60 give a maximum of 59 here and a minimum of 31 below. For a crossed
  // pair such as 60 and 40 the maximum becomes 39, and the next line takes its minimum from the
  // first edit as it stands after that.
  SpinExtEdit1->setValueMax(SpinExtEdit2->value() - 1);
  SpinExtEdit2->setValueMin(SpinExtEdit1->value() + 1);
  // the displays also while the values are hidden, when the controls raise no change events
  SpinExtEdit1ChangeValue(SpinExtEdit1->value());
  SpinExtEdit2ChangeValue(SpinExtEdit2->value());
  // Any stored value other than kModeChoiceOn shows as switched off.
  CheckBox1->setChecked(r.ModeChoice == kModeChoiceOn);
  // Needed besides the toggled signal, which Qt does not emit when the box already has the state
  // being set.
  ApplyVisibility();
  filling_ = false;
}

// The other value's limit follows every change that is not the filling's, typed, stepped or moved by
// a limit, and the angle goes into the image at once.
void TTarvik_Form::SpinExtEdit1ChangeValue(Extended x) {
  // The displays are refreshed ahead of the filling_ test, so FormShow can call this handler just
  // to bring them up to date.
  const TSectorBoundaries s = SectorBoundaries(double(x));
  ExtText2->setValue(s.upperLeft);
  ExtText4->setValue(s.lowerLeft);
  ExtText6->setValue(s.lowerRight);
  if (filling_) return;
  // The first angle is itself limited to the second minus 1, so this minimum does not pass the
  // second value: with 60 there, x reaches at most 59 and the minimum 60.
  SpinExtEdit2->setValueMin(x + 1);
  session_.Image().RailwaySettings.Mode1Angle = float(x);
}

void TTarvik_Form::SpinExtEdit2ChangeValue(Extended y) {
  const TSectorBoundaries s = SectorBoundaries(double(y));
  ExtText1->setValue(s.upperLeft);
  ExtText3->setValue(s.lowerLeft);
  ExtText5->setValue(s.lowerRight);
  if (filling_) return;
  // The counterpart of the limit above; together they keep the angles at least one degree apart.
  SpinExtEdit1->setValueMax(y - 1);
  session_.Image().RailwaySettings.Mode2Angle = float(y);
}

void TTarvik_Form::ApplyVisibility() {
  const bool on = CheckBox1->isChecked();
  for (QWidget* w : std::initializer_list<QWidget*>{Image1, SpinExtEdit1, SpinExtEdit2, ExtText1, ExtText2, ExtText3,
                                                    ExtText4, ExtText5, ExtText6})
    w->setVisible(on);
  Image2->setVisible(!on);
}

// Only the view changes here; the choice enters the image in Button1Click.
void TTarvik_Form::CheckBox1Click() { ApplyVisibility(); }

void TTarvik_Form::Button1Click() {
  // Held by name until the function returns, so it is still alive during the write.
  const TSession::WriteOrigin origin(session_, OriginIn(this, Button1));
  TRailwaySettings& r = session_.Image().RailwaySettings;
  r.ModeChoice = CheckBox1->isChecked() ? kModeChoiceOn : kModeChoiceOff;
  // What the dialog shows is what it writes: a stored pair that broke A < B was drawn apart at the
  // showing, and that is the pair the engineer saw. An unreadable angle stays as stored.
  for (auto [edit, angle] : {std::pair{SpinExtEdit1, &r.Mode1Angle}, std::pair{SpinExtEdit2, &r.Mode2Angle}}) {
    const Extended v = edit->value();
    // The NaN test is needed in its own right, because NaN compares unequal to everything and
    // would otherwise be stored. The comparison is made in float, the type the block holds.
    if (!std::isnan(double(v)) && float(v) != *angle) *angle = float(v);
  }
  WriteRailwaySettings(session_.Image());  // not checked: a failure shows as the lost link
  close();
}

void TTarvik_Form::Button2Click() { close(); }

void TTarvik_Form::ShowForScreenshot() {
  // The read has to come before show(), whose showEvent runs FormShow and fills the controls from
  // the image.
  ReadRailwaySettings(session_.Image());
  show();
}

QList<IScreenshotSteps::Step> TTarvik_Form::MoreScreenshots() {
  // Unchecking raises toggled, so the pictures are already swapped when the step returns the
  // dialog.
  return {{QStringLiteral("TTarvik_Form-off.png"), [this]() -> QWidget* {
             CheckBox1->setChecked(false);
             return this;
           }}};
}

}  // namespace erm
