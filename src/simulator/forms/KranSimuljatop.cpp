#include "simulator/forms/KranSimuljatop.h"

#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

#include "link/Encodings.h"
#include "session/Session.h"
#include "ui/FormPlacement.h"
#include "ui/WriteOrigins.h"

namespace erm {

using namespace sim;

namespace {

constexpr QSize kFormSize{620, 450};
constexpr int kColumnLeft = 400;         // the groups stand right of the drawing
// The model's pixel coordinates put the crane's axis and carrier at x = 0..1; the drawing stands this
// far into the window so that it keeps off the window's edge.
constexpr int kDrawingLeft = 10;
constexpr int kShortLinePx = 35;         // the dimension lines' ends at right angles to the boom
constexpr int kParallelPx = 30;          // the boom length line, parallel to the boom
constexpr double kLowerSectionPx = 170;  // the thicker base section of a telescopic boom
constexpr double kBarrelPx = 65;         // the luffing cylinder's barrel
constexpr int kHookRadius = 4;
constexpr int kLoadWidth = 22;
constexpr int kLoadGripPx = 5;  // the bottom of the load mark that resizes it
constexpr int kTimer1Ms = 300;

const QColor kMarkColour(220, 0, 0);
const QColor kBoomColour(225, 165, 0);
const QColor kDimensionColour(0, 0, 160);

QString Volts(float v) { return FormatFixed(QStringLiteral("#0.00"), v) + QStringLiteral(" V"); }

QPoint Along(QPoint a, QPoint b, double t) {
  return {a.x() + int(std::lround((b.x() - a.x()) * t)), a.y() + int(std::lround((b.y() - a.y()) * t))};
}

// A row of "Датчики крана": the name and the value.
QWidget* SensorRow(const QString& name, QLabel*& nameLabel, QLabel*& value, const char* valueName, QWidget* parent) {
  auto* row = new QWidget(parent);
  auto* h = new QHBoxLayout(row);
  h->setContentsMargins(0, 0, 0, 0);
  nameLabel = new QLabel(name, row);
  value = new QLabel(row);
  value->setObjectName(valueName);
  value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  value->setMinimumWidth(60);
  h->addWidget(nameLabel, 1);
  h->addWidget(value);
  return row;
}

// The points of the drawing that the marks and labels are placed on too.
struct DrawingPoints {
  QPoint head;             // end of the cylinder's rod or of the stay
  QPoint footEnd, tipEnd;  // outer ends of the short lines at right angles to the boom
  QPoint par0, par1;       // the boom length line
  int dimY = 0;            // the outreach line
  double across = 0;       // at right angles to the boom, above it
};

DrawingPoints PointsOf(const TCraneModel& m) {
  DrawingPoints d;
  const double theta = m.Theta();
  d.across = theta - kPi / 2;
  d.head = m.Telescopic() ? Polar(kBoomFoot, theta + 0.07, kCylinderAttachPx)
                          : Polar(kBoomFoot, theta - 0.02, kStayAttachPx);
  d.footEnd = Polar(kBoomFoot, d.across, kShortLinePx);
  d.tipEnd = Polar(m.Tip(), d.across, kShortLinePx);
  d.par0 = Polar(kBoomFoot, d.across, kParallelPx);
  d.par1 = Polar(m.Tip(), d.across, kParallelPx);
  d.dimY = d.tipEnd.y() - 3;
  return d;
}

QLabel* DrawingLabel(const char* name, QWidget* parent) {
  auto* l = new QLabel(parent);
  l->setObjectName(name);
  l->setAttribute(Qt::WA_TransparentForMouseEvents);
  return l;
}

}  // namespace

// ---- TSimMark ----------------------------------------------------------------------------------------

TSimMark::TSimMark(Look look, const QColor& colour, QSize size, QWidget* parent)
    : QWidget(parent), look_(look), colour_(colour) {
  resize(size);
}

void TSimMark::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(Qt::black, 1));
  p.setBrush(colour_);
  if (look_ == Look::Circle) p.drawEllipse(QRectF(0.5, 0.5, width() - 1.0, height() - 1.0));
  else p.drawRect(QRectF(0.5, 0.5, width() - 1.0, height() - 1.0));
}

// ---- TKranSimuljtor_Form: construction -------------------------------------------------------------------

TKranSimuljtor_Form::TKranSimuljtor_Form(TSession& session, IPrompts&, QWidget* parent)
    : QWidget(parent, Qt::Window), session_(session) {
  setObjectName(QStringLiteral("KranSimuljtor_Form"));
  setWindowTitle(QStringLiteral("Имитатор крана"));
  setFixedSize(kFormSize);
  BuildControls();

  Timer1 = new QTimer(this);
  Timer1->setObjectName(QStringLiteral("Timer1"));
  Timer1->setInterval(kTimer1Ms);
  connect(Timer1, &QTimer::timeout, this, &TKranSimuljtor_Form::Timer1Timer);
  connect(&session_, &TSession::ImageRead, this, &TKranSimuljtor_Form::SessionImageRead);
  CloseOnEscape(this);  // its close procedure, the switch-off of the simulation included
  values_ = model_.Compute();
}

void TKranSimuljtor_Form::BuildControls() {
  // The marks and labels stand on a transparent canvas in the model's own pixel coordinates; the
  // window paints the drawing under it at the same place.
  Canvas = new QWidget(this);
  Canvas->setObjectName(QStringLiteral("Canvas"));
  Canvas->setGeometry(kDrawingLeft, 0, kColumnLeft - kDrawingLeft, kFormSize.height());
  QWidget* const canvas = Canvas;
  ShapeFoot = new TSimMark(TSimMark::Look::Circle, Qt::darkGray, {11, 11}, canvas);
  ShapeFoot->setObjectName(QStringLiteral("ShapeFoot"));
  ShapeAnchor = new TSimMark(TSimMark::Look::Circle, Qt::darkGray, {11, 11}, canvas);
  ShapeAnchor->setObjectName(QStringLiteral("ShapeAnchor"));
  ShapeHead = new TSimMark(TSimMark::Look::Circle, Qt::darkGray, {9, 9}, canvas);
  ShapeHead->setObjectName(QStringLiteral("ShapeHead"));
  ShapeTip = new TSimMark(TSimMark::Look::Circle, kMarkColour, {13, 13}, canvas);
  ShapeTip->setObjectName(QStringLiteral("ShapeTip"));
  ShapeTip->setCursor(Qt::PointingHandCursor);
  ShapeHook = new TSimMark(TSimMark::Look::Circle, kMarkColour, {2 * kHookRadius + 1, 2 * kHookRadius + 1}, canvas);
  ShapeHook->setObjectName(QStringLiteral("ShapeHook"));
  ShapeHook->setCursor(Qt::SizeVerCursor);
  ShapeLoad = new TSimMark(TSimMark::Look::Bar, kMarkColour, {kLoadWidth, model_.LoadHeight()}, canvas);
  ShapeLoad->setObjectName(QStringLiteral("ShapeLoad"));
  ShapeLoad->setMouseTracking(true);  // the resize cursor over its bottom edge
  for (TSimMark* m : {ShapeTip, ShapeHook, ShapeLoad}) m->installEventFilter(this);
  ShapeAnchor->CentreOn(kStayAnchor);
  ShapeFoot->CentreOn(kBoomFoot);

  LabelOutreach = DrawingLabel("LabelOutreach", canvas);
  LabelBoomLength = DrawingLabel("LabelBoomLength", canvas);
  LabelLoad = DrawingLabel("LabelLoad", canvas);

  auto* column = new QWidget(this);
  column->setObjectName(QStringLiteral("Panel1"));
  column->setGeometry(kColumnLeft, 4, kFormSize.width() - kColumnLeft - 6, kFormSize.height() - 8);
  auto* v = new QVBoxLayout(column);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(4);

  GroupBox1 = new QGroupBox(QStringLiteral("Установить угол стрелы"), column);
  GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
  auto* buttons = new QHBoxLayout(GroupBox1);
  buttons->setContentsMargins(6, 4, 6, 6);
  buttons->setSpacing(3);
  const char* const captions[4] = {"Max °", "45 °", "30 °", "Min °"};
  for (int i = 0; i < 4; ++i) {
    auto* b = new QPushButton(QString::fromUtf8(captions[i]), GroupBox1);
    b->setObjectName(QStringLiteral("Button%1").arg(i + 1));
    b->setFocusPolicy(Qt::NoFocus);
    b->setMinimumWidth(44);
    buttons->addWidget(b);
    connect(b, &QPushButton::clicked, this, [this, i] { AngleButtonClick(i); });
    AngleButtons[size_t(i)] = b;
  }
  v->addWidget(GroupBox1);

  GroupBox2 = new QGroupBox(QStringLiteral("Датчики крана"), column);
  GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
  auto* rows = new QVBoxLayout(GroupBox2);
  rows->setContentsMargins(8, 4, 8, 6);
  rows->setSpacing(2);
  QLabel* name = nullptr;
  rows->addWidget(SensorRow(QStringLiteral("Длина стрелы"), name, ValueLength, "ValueLength", GroupBox2));
  rows->addWidget(SensorRow(QStringLiteral("Угол стрелы"), name, ValueAngle, "ValueAngle", GroupBox2));
  rows->addWidget(SensorRow(QStringLiteral("Давление"), name, ValuePressure, "ValuePressure", GroupBox2));
  RowAzimuth = SensorRow(QStringLiteral("Азимут"), name, ValueAzimuth, "ValueAzimuth", GroupBox2);
  RowAzimuth->setObjectName(QStringLiteral("RowAzimuth"));
  rows->addWidget(RowAzimuth);
  RowAux = SensorRow(QString(), LabelAux, ValueAux, "ValueAux", GroupBox2);
  RowAux->setObjectName(QStringLiteral("RowAux"));
  LabelAux->setObjectName(QStringLiteral("LabelAux"));
  rows->addWidget(RowAux);
  v->addWidget(GroupBox2);

  // The power-line or wind signal; it stands above the azimuth group.
  GroupBox3 = new QGroupBox(column);
  GroupBox3->setObjectName(QStringLiteral("GroupBox3"));
  auto* g3 = new QVBoxLayout(GroupBox3);
  g3->setContentsMargins(6, 4, 6, 4);
  g3->setSpacing(0);
  TrackBar2 = new QSlider(Qt::Horizontal, GroupBox3);
  TrackBar2->setObjectName(QStringLiteral("TrackBar2"));
  TrackBar2->setRange(kAuxTrackMin, kAuxTrackMax);
  TrackBar2->setTickInterval(kAuxTrackTicks);
  TrackBar2->setTickPosition(QSlider::TicksBelow);
  TrackBar2->setValue(kAuxTrackStart);
  g3->addWidget(TrackBar2);
  auto* ticks = new QWidget(GroupBox3);
  ticks->setObjectName(QStringLiteral("TickRow"));
  ticks->setFixedHeight(16);
  for (size_t i = 0; i < TickLabels.size(); ++i) {
    TickLabels[i] = new QLabel(ticks);
    TickLabels[i]->setObjectName(QStringLiteral("TickLabel%1").arg(i + 1));
  }
  g3->addWidget(ticks);
  v->addWidget(GroupBox3);
  connect(TrackBar2, &QSlider::valueChanged, this, &TKranSimuljtor_Form::TrackBar2Change);

  GroupBox4 = new QGroupBox(QStringLiteral("Азимут"), column);
  GroupBox4->setObjectName(QStringLiteral("GroupBox4"));
  auto* g4 = new QVBoxLayout(GroupBox4);
  g4->setContentsMargins(6, 4, 6, 6);
  TrackBar1 = new QSlider(Qt::Horizontal, GroupBox4);
  TrackBar1->setObjectName(QStringLiteral("TrackBar1"));
  TrackBar1->setRange(kAzimuthTrackMin, kAzimuthTrackMax);
  TrackBar1->setTickInterval(kAzimuthTrackTicks);
  TrackBar1->setTickPosition(QSlider::TicksBelow);
  TrackBar1->setValue(kAzimuthTrackStart);
  g4->addWidget(TrackBar1);
  v->addWidget(GroupBox4);
  v->addStretch(1);
  connect(TrackBar1, &QSlider::valueChanged, this, &TKranSimuljtor_Form::TrackBar1Change);
}

// ---- showing and closing -----------------------------------------------------------------------------------

void TKranSimuljtor_Form::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!event->spontaneous()) FormShow();  // not when it comes back from the taskbar
}

void TKranSimuljtor_Form::closeEvent(QCloseEvent* event) {
  FormClose();
  event->accept();
}

void TKranSimuljtor_Form::FormShow() {
  const uint16_t flags = session_.Image().Flags;
  // 1. the anchor of the cylinder or of the stay
  model_.SetTelescopic(flags & CraneFlags::TelescopicBoom);
  ShapeAnchor->CentreOn(model_.Anchor());
  // 2. the drawing's bitmap, as large as the drawing beside the control column
  const qreal dpr = devicePixelRatioF();
  bitmap_ = QPixmap(Canvas->size() * dpr);
  bitmap_.setDevicePixelRatio(dpr);
  bitmap_.fill(palette().color(QPalette::Window));
  // 3. the boom at 45 degrees and 10 m; 4. the load from its mark; the azimuth and aux start values
  model_.ResetForShowing(flags);
  SetBoldButton(1);
  model_.SetLoadHeight(ShapeLoad->height());
  // 5. the instrument into simulation mode
  {
    const TSession::WriteOrigin origin(session_, OriginIn(this, QStringLiteral("открытие, имитация включена")));
    WriteSimulationSwitch(true);
  }
  // 6. drawn, and sent at the first tick
  Redraw();
  model_.Changed = true;
  // 7. the rows and groups of this crane's sensors
  GroupBox4->hide();
  GroupBox3->hide();
  RowAzimuth->hide();
  RowAux->hide();
  if (flags & CraneFlags::AzimuthSensor) {
    RowAzimuth->show();
    GroupBox4->show();
  }
  aux_ = AuxSignalOf(flags);
  if (aux_ != AuxSignal::None) {
    GroupBox3->setTitle(AuxCaption(aux_));
    LabelAux->setText(AuxCaption(aux_));
    const QStringList labels = AuxTickLabels(aux_);
    for (size_t i = 0; i < TickLabels.size(); ++i) TickLabels[i]->setText(labels.value(int(i)));
    ValueAux->setText(aux_ == AuxSignal::PowerLine ? QStringLiteral("150") : QStringLiteral("0.0"));
    GroupBox3->show();
    RowAux->show();
    PlaceTickLabels();
  }
  // 8. sending
  Timer1->start();
}

void TKranSimuljtor_Form::FormClose() {
  Timer1->stop();
  bitmap_ = QPixmap();
  drag_ = Drag::None;
  // An instrument left in simulation mode ignores its real sensors: when this write does not reach
  // it (the link is lost), the next connection switches simulation off.
  const TSession::WriteOrigin origin(session_, OriginIn(this, QStringLiteral("закрытие, имитация выключена")));
  if (!WriteSimulationSwitch(false)) switchOffPending_ = true;
}

void TKranSimuljtor_Form::SessionImageRead() {
  if (!switchOffPending_ || isVisible()) return;
  const TSession::WriteOrigin origin(session_, OriginIn(this, QStringLiteral("соединение, имитация выключена")));
  if (!WriteSimulationSwitch(false)) return;
  switchOffPending_ = false;
  session_.ShowStatus(kStatusSimulationEnded);
}

// ---- sending -------------------------------------------------------------------------------------------------

void TKranSimuljtor_Form::Timer1Timer() {
  if (!model_.Changed) return;
  Timer1->stop();
  SendSimulatedInputs(model_, session_.Image());
  if (isVisible()) Timer1->start();
}

// ---- the engineer's controls ----------------------------------------------------------------------------------

void TKranSimuljtor_Form::AngleButtonClick(int index) {
  model_.SetElevation(kPresetElevations[size_t(index)]);
  SetBoldButton(index);
  Redraw();
}

void TKranSimuljtor_Form::SetBoldButton(int index) {
  for (int i = 0; i < int(AngleButtons.size()); ++i) {
    QFont f = AngleButtons[size_t(i)]->font();
    f.setBold(i == index);
    AngleButtons[size_t(i)]->setFont(f);
  }
}

void TKranSimuljtor_Form::TrackBar1Change() {
  model_.SetAzimuthVolts(AzimuthVoltsAt(TrackBar1->value()));
  Redraw();
}

void TKranSimuljtor_Form::TrackBar2Change() {
  const int pos = TrackBar2->value();
  switch (aux_) {
    case AuxSignal::PowerLine: model_.SetAuxValue(PowerLineValueAt(pos)); break;
    case AuxSignal::Wind: model_.SetAuxValue(uint16_t(std::lround(WindValueAt(pos)))); break;
    case AuxSignal::None: return;
  }
  ValueAux->setText(AuxValueText(aux_, pos));
  Redraw();
}

bool TKranSimuljtor_Form::eventFilter(QObject* watched, QEvent* event) {
  if (watched == ShapeTip) return TipMouse(event) || QWidget::eventFilter(watched, event);
  if (watched == ShapeHook) return HookMouse(event) || QWidget::eventFilter(watched, event);
  if (watched == ShapeLoad) return LoadMouse(event) || QWidget::eventFilter(watched, event);
  return QWidget::eventFilter(watched, event);
}

bool TKranSimuljtor_Form::TipMouse(QEvent* event) {
  auto* me = dynamic_cast<QMouseEvent*>(event);
  if (!me) return false;
  const QPoint pos = me->position().toPoint();
  switch (event->type()) {
    case QEvent::MouseButtonPress:
      if (me->button() != Qt::LeftButton) return false;
      drag_ = Drag::Tip;
      pressPos_ = pos;
      return true;
    case QEvent::MouseMove:
      if (drag_ != Drag::Tip || !(me->buttons() & Qt::LeftButton)) return false;
      SetBoldButton(-1);
      model_.DragTipTo(ShapeTip->Centre() + (pos - pressPos_));
      Redraw();
      return true;
    case QEvent::MouseButtonRelease:
      if (me->button() == Qt::LeftButton) drag_ = Drag::None;
      return true;
    default:
      return false;
  }
}

bool TKranSimuljtor_Form::HookMouse(QEvent* event) {
  auto* me = dynamic_cast<QMouseEvent*>(event);
  if (!me) return false;
  const QPoint pos = me->position().toPoint();
  switch (event->type()) {
    case QEvent::MouseButtonPress:
      if (me->button() != Qt::LeftButton) return false;
      drag_ = Drag::Hook;
      pressPos_ = pos;
      return true;
    case QEvent::MouseMove:
      if (drag_ != Drag::Hook || !(me->buttons() & Qt::LeftButton)) return false;
      if (pos.y() != pressPos_.y()) {
        model_.MoveHook(pos.y() - pressPos_.y());
        Redraw();
      }
      return true;
    case QEvent::MouseButtonRelease:
      if (me->button() == Qt::LeftButton) drag_ = Drag::None;
      return true;
    default:
      return false;
  }
}

bool TKranSimuljtor_Form::LoadMouse(QEvent* event) {
  auto* me = dynamic_cast<QMouseEvent*>(event);
  if (!me) return false;
  const QPoint pos = me->position().toPoint();
  const bool onGrip = pos.y() >= ShapeLoad->height() - kLoadGripPx;
  switch (event->type()) {
    case QEvent::MouseButtonPress:
      if (me->button() != Qt::LeftButton || !onGrip) return false;
      drag_ = Drag::Load;
      return true;
    case QEvent::MouseMove:
      if (drag_ == Drag::Load && (me->buttons() & Qt::LeftButton)) {
        model_.SetLoadHeight(pos.y());
        Redraw();
        return true;
      }
      if (onGrip) ShapeLoad->setCursor(Qt::SizeVerCursor);
      else ShapeLoad->unsetCursor();
      return false;
    case QEvent::MouseButtonRelease:
      if (me->button() == Qt::LeftButton) drag_ = Drag::None;
      return false;
    default:
      return false;
  }
}

// ---- the drawing ----------------------------------------------------------------------------------------------

void TKranSimuljtor_Form::Redraw() {
  values_ = model_.Compute();
  if (!bitmap_.isNull()) {
    QPainter p(&bitmap_);
    p.fillRect(Canvas->rect(), palette().color(QPalette::Window));
    DrawCrane(p);
  }
  PlaceMarks();
  ShowVoltages();
  update();
}

void TKranSimuljtor_Form::DrawCrane(QPainter& p) {
  p.setRenderHint(QPainter::Antialiasing);
  const QPoint f = kBoomFoot, t = model_.Tip(), n = model_.Anchor(), h = values_.Hook;
  const DrawingPoints d = PointsOf(model_);

  // the carrier under the boom foot, and the post that holds the stay
  p.setPen(QPen(QColor(70, 70, 70), 1));
  p.setBrush(QColor(160, 160, 160));
  p.drawRect(QRect(0, 348, 120, 22));
  p.setBrush(QColor(60, 60, 60));
  for (int x : {18, 56, 94}) p.drawEllipse(QPoint(x, 377), 8, 8);
  if (!model_.Telescopic()) {
    p.setPen(QPen(QColor(90, 90, 90), 6, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(QPoint(n.x(), 348), n);
    p.drawLine(QPoint(40, 348), n);
  }

  // the cylinder or the stay, under the boom
  if (model_.Telescopic()) {
    p.setPen(QPen(QColor(190, 190, 200), 6, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(n, d.head);
    const double dir = std::atan2(double(d.head.y() - n.y()), double(d.head.x() - n.x()));
    p.setPen(QPen(QColor(80, 80, 90), 12, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(n, Polar(n, dir, kBarrelPx));
  } else {
    p.setPen(QPen(QColor(40, 40, 40), 5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(n, d.head);
  }

  // the boom, on a telescopic crane with its thicker base section
  if (model_.Telescopic()) {
    p.setPen(QPen(kBoomColour.darker(120), 12, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(f, Polar(f, model_.Theta(), kLowerSectionPx));
  }
  p.setPen(QPen(kBoomColour, 7, Qt::SolidLine, Qt::FlatCap));
  p.drawLine(f, t);

  // the rope
  p.setPen(QPen(Qt::black, 1));
  p.drawLine(t, h);

  // the boom length: two short lines at right angles joined by a parallel; the outreach: up from the
  // tip, and across from the crane axis
  p.setPen(QPen(kDimensionColour, 1));
  p.drawLine(f, d.footEnd);
  p.drawLine(t, d.tipEnd);
  p.drawLine(d.par0, d.par1);
  const int axisX = int(model_.CrossingX());
  p.drawLine(t, QPoint(t.x(), d.tipEnd.y() - 8));
  p.drawLine(QPoint(axisX, d.dimY), QPoint(t.x(), d.dimY));
  p.drawLine(QPoint(axisX, d.dimY - 4), QPoint(axisX, d.dimY + 4));
}

void TKranSimuljtor_Form::PlaceMarks() {
  const QPoint h = values_.Hook, t = model_.Tip();
  const DrawingPoints d = PointsOf(model_);
  ShapeHead->CentreOn(d.head);
  ShapeTip->CentreOn(t);
  ShapeHook->CentreOn(h);
  ShapeLoad->setGeometry(h.x() - kLoadWidth / 2, h.y() + kHookRadius, kLoadWidth, model_.LoadHeight());

  const int axisX = int(model_.CrossingX());
  LabelOutreach->setText(FormatFixed(QStringLiteral("#0.0"), values_.Outreach) + QStringLiteral("м"));
  LabelOutreach->adjustSize();
  int top = d.dimY - LabelOutreach->height();
  if (top < 0) top = d.dimY + 2;  // no room above the line near the top edge
  LabelOutreach->move((axisX + t.x()) / 2 - LabelOutreach->width() / 2, top);
  LabelBoomLength->setText(FormatFixed(QStringLiteral("#0.0"), values_.BoomLength) + QStringLiteral("м"));
  LabelBoomLength->adjustSize();
  const QPoint at = Polar(Along(d.par0, d.par1, model_.Telescopic() ? 0.5 : 0.76), d.across, 9);
  LabelBoomLength->move(at - QPoint(LabelBoomLength->width() / 2, LabelBoomLength->height() / 2));
  LabelLoad->setText(FormatFixed(QStringLiteral("#0.0"), model_.Load()) + QStringLiteral("Т"));
  LabelLoad->adjustSize();
  LabelLoad->move(h.x() - LabelLoad->width() / 2, ShapeLoad->geometry().bottom() + 2);

  // every mark in front, the load last
  for (QWidget* m : {static_cast<QWidget*>(ShapeFoot), static_cast<QWidget*>(ShapeAnchor),
                     static_cast<QWidget*>(ShapeHead), static_cast<QWidget*>(ShapeTip),
                     static_cast<QWidget*>(ShapeHook), static_cast<QWidget*>(ShapeLoad)})
    m->raise();
}

void TKranSimuljtor_Form::ShowVoltages() {
  ValueLength->setText(Volts(values_.LengthVolts));
  ValueAngle->setText(Volts(values_.AngleVolts));
  ValuePressure->setText(Volts(values_.PressureVolts));
  ValueAzimuth->setText(Volts(model_.AzimuthVolts()));
}

void TKranSimuljtor_Form::PlaceTickLabels() {
  // under the ticks at 91, 119, 147, 175 and at the end
  QWidget* row = TickLabels[0]->parentWidget();
  row->parentWidget()->layout()->activate();
  const int handle = TrackBar2->style()->pixelMetric(QStyle::PM_SliderLength, nullptr, TrackBar2);
  const int span = std::max(1, TrackBar2->width() - handle);
  const int values[5] = {91, 119, 147, 175, 200};
  for (size_t i = 0; i < TickLabels.size(); ++i) {
    QLabel* l = TickLabels[i];
    l->adjustSize();
    const int x = TrackBar2->x() - row->x() + handle / 2 +
                  QStyle::sliderPositionFromValue(kAuxTrackMin, kAuxTrackMax, values[i], span);
    l->move(std::clamp(x - l->width() / 2, 0, std::max(0, row->width() - l->width())), 0);
  }
  // The last ticks lie close together: a number that would run into the next one moves left of it.
  constexpr int kGap = 4;
  for (size_t i = TickLabels.size() - 1; i-- > 0;) {
    QLabel* l = TickLabels[i];
    const int limit = TickLabels[i + 1]->x() - kGap - l->width();
    if (l->x() > limit) l->move(std::max(0, limit), 0);
  }
}

void TKranSimuljtor_Form::paintEvent(QPaintEvent*) {
  const QCursor* busy = QGuiApplication::overrideCursor();
  if (busy && (busy->shape() == Qt::WaitCursor || busy->shape() == Qt::BusyCursor)) return;
  if (bitmap_.isNull()) return;
  QPainter p(this);
  p.drawPixmap(Canvas->pos(), bitmap_);
}

// ---- screenshots ----------------------------------------------------------------------------------------------

void TKranSimuljtor_Form::ShowForScreenshot() { show(); }

QList<IScreenshotSteps::Step> TKranSimuljtor_Form::MoreScreenshots() {
  // The main window while the simulator holds the crane at 30 degrees with 4 t on a short rope.
  Step mainWindow{QStringLiteral("main-simulated.png"), [this]() -> QWidget* {
                    AngleButtonClick(2);
                    model_.SetLoadHeight(23);
                    Redraw();
                    QElapsedTimer t;
                    t.start();
                    while (model_.Changed && t.elapsed() < 2000) QApplication::processEvents(QEventLoop::AllEvents, 20);
                    const int ticks = session_.PollTicks();
                    while (session_.PollTicks() < ticks + 3 && t.elapsed() < 4000)
                      QApplication::processEvents(QEventLoop::AllEvents, 20);
                    for (QWidget* w : QApplication::topLevelWidgets())
                      if (qobject_cast<QMainWindow*>(w)) return w;
                    return nullptr;
                  }};
  return {mainWindow};
}

}  // namespace erm
