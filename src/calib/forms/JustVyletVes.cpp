/*
 * Edits one adjustment record at four points and charts it against what the instrument applies
 * now. ShowForRecord is the way in: it reads the table on opening, sets record_ and then loads the
 * edits, curves and marks from the session's image. A changed edit is stored in the image, drawn
 * and then sent. Timer1 moves the live marker and redraws the applied curves when their key
 * changes. TForceCalibration works on the same record and reports back through signals. Hiding the
 * dialog stops a calibration, and closing it also withdraws the permission to work always.
 */
#include "calib/forms/JustVyletVes.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QLineSeries>
#include <QLocale>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScatterSeries>
#include <QShowEvent>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QValueAxis>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <cmath>
#include <limits>

#include "calib/AdjustmentTable.h"
#include "calib/forms/CalibrationForms.h"
#include "charts/forms/LoadChartPlot.h"
#include "controls/ExtEdit.h"
#include "link/Encodings.h"
#include "session/Session.h"
#include "ui/ButtonLooks.h"
#include "ui/FormPlacement.h"
#include "ui/Prompts.h"
#include "ui/WriteOrigins.h"

namespace erm {

namespace {

const QColor kRecordColour(0, 0, 255);
const QColor kAppliedColour(255, 255, 0);
constexpr int kShape7Width = 7;
const QString kLabel3Text = QStringLiteral("Датчик вылета (угла)");
const char* const kPointTabs[4] = {"     Min вылет     ", "     Угол 45°     ", "     Угол 30°     ",
                                   "     Max вылет     "};

// The order matters to Qt Charts: a series can be attached to an axis once it is in the chart, and
// the caller must have added the axes before.
QLineSeries* NewSeries(QChart* chart, QValueAxis* x, QValueAxis* y, const char* name) {
  auto* s = new QLineSeries(chart);
  s->setObjectName(QString::fromLatin1(name));
  s->setPointsVisible(false);
  chart->addSeries(s);
  s->attachAxis(x);
  s->attachAxis(y);
  return s;
}

// Sets the pen and the points just where they differ, so that drawing the same curve again causes
// no chart update.
void SetSeries(QLineSeries* s, const QList<QPointF>& points, const QColor& colour, int width) {
  if (s->pen().width() != width || s->pen().color() != colour) s->setPen(QPen(colour, width));
  if (s->points() != points) s->replace(points);
}

void Colour(QLabel* label, const QColor& c) {
  label->setStyleSheet(QStringLiteral("QLabel { color: %1; }").arg(c.name()));
}

QLabel* Caption(const QString& text, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  return l;
}

QPushButton* Button(QWidget* parent, const char* name, const QString& text) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setAutoDefault(false);
  return b;
}

// Decides whether UpdateStatus may repeat its warning. A difference in other fields of the record
// does not make a new target.
bool SameTarget(const TModeRecord& a, const TModeRecord& b) {
  return a.ModeNo == b.ModeNo && a.AdjustIndex == b.AdjustIndex && a.BoomLength == b.BoomLength;
}

// A drawn pixel position, or nothing for values that hold no number.
bool Placeable(double v) { return std::isfinite(v) && std::fabs(v) < 1e6; }

// A red frame around the selected point tab.
class TabFrame : public QWidget {
 public:
  // Lies over the tab, so mouse clicks have to pass through it to the tab bar.
  explicit TabFrame(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setPen(QPen(Qt::red, 2));
    // The pen is 2 wide and centred on the line, so the rectangle is drawn one pixel inside. In a
    // widget 10 wide the edges lie at 1 and 9 and the stroke fills 0 to 2 and 8 to 10.
    p.drawRect(rect().adjusted(1, 1, -1, -1));
  }
};

}  // namespace

// ---- TAdjustShape -------------------------------------------------------------------------------------

TAdjustShape::TAdjustShape(const QColor& colour, Qt::BrushStyle style, QWidget* parent)
    : QWidget(parent), colour_(colour), style_(style) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_TranslucentBackground);
}

void TAdjustShape::SetKind(Kind k) {
  kind_ = k;
  update();
}

void TAdjustShape::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // Smoothing is for the circle; a rectangle keeps sharp edges without it.
  p.setRenderHint(QPainter::Antialiasing, kind_ == Kind::Circle);
  // A one-pixel outline reaches one pixel past the rectangle's size: a widget 10 wide needs a
  // rectangle of 9 to have its right edge drawn at pixel 9.
  const QRect r = rect().adjusted(0, 0, -1, -1);
  p.setPen(QPen(style_ == Qt::SolidPattern ? colour_.darker(170) : colour_, 1));
  p.setBrush(QBrush(colour_, style_));
  if (kind_ == Kind::Circle)
    p.drawEllipse(r);
  else
    p.drawRect(r);
}

// ---- TJustVylet_Form: construction -------------------------------------------------------------------

TJustVylet_Form::TJustVylet_Form(TSession& session, IPrompts& prompts, QWidget* parent)
    : QWidget(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint),
      session_(session),
      prompts_(prompts) {
  // A button of its own on the task bar: a window owned by the main window gets none, so the dialog is
  // a window of its own that goes with the main window.
  if (parent) {
    // The window has no Qt parent that would delete it, so the destroyed signal below does that.
    // owner_ also gives ShowForScreenshot its position.
    owner_ = parent;
    connect(parent, &QObject::destroyed, this, [this] { delete this; });
  }
  setObjectName(QStringLiteral("JustVylet_Form"));
  setWindowTitle(kJustVyletCaption);

  auto* layout = new QVBoxLayout(ScrollingBody(this));
  layout->setContentsMargins(6, 6, 6, 6);
  layout->setSpacing(4);
  layout->addLayout(BuildStatusLine());
  BuildChart(layout);
  layout->addWidget(BuildPointPanel());
  auto* bottom = new QHBoxLayout;
  bottom->addStretch(1);
  SpeedButton1 = Button(this, "SpeedButton1", QStringLiteral("ЗАКРЫТЬ"));
  SpeedButton1->setMinimumWidth(110);
  bottom->addWidget(SpeedButton1);
  layout->addLayout(bottom);

  Timer1 = new QTimer(this);
  Timer1->setObjectName("Timer1");
  Timer1->setInterval(kJustVyletTimerMs);
  // Comes after the building steps, because the handlers reach across chart, tabs and edits, and
  // the first values set while building must not run them.
  ConnectEvents();
  // Both groups stay hidden until UpdateStatus finds a record with a valid adjustment index.
  GroupBox1->hide();
  GroupBox2->hide();
}

// Mode and adjustment, the permission box, the boom length message and the present boom length.
QGridLayout* TJustVylet_Form::BuildStatusLine() {
  auto* status = new QGridLayout;
  status->setHorizontalSpacing(12);
  StaticText3 = new QLabel(this);
  StaticText3->setObjectName("StaticText3");
  StaticText4 = new QLabel(this);
  StaticText4->setObjectName("StaticText4");
  CheckBox1 = new QCheckBox(QStringLiteral("ВСЕГДА разрешать работу!"), this);
  CheckBox1->setObjectName("CheckBox1");
  QFont bold = CheckBox1->font();
  bold.setBold(true);
  CheckBox1->setFont(bold);
  SetCaptionColour(CheckBox1, Qt::red);
  StaticText5 = new QLabel(this);
  StaticText5->setObjectName("StaticText5");
  Colour(StaticText5, Qt::red);
  StaticText6 = new QLabel(this);
  StaticText6->setObjectName("StaticText6");
  for (QLabel* l : {StaticText3, StaticText4}) {
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
  }
  status->addWidget(StaticText3, 0, 0);
  status->addWidget(StaticText4, 0, 1);
  status->addWidget(CheckBox1, 0, 2, Qt::AlignRight);
  status->addWidget(StaticText5, 1, 0, 1, 2);
  status->addWidget(StaticText6, 1, 2, Qt::AlignRight);
  return status;
}

// The view tabs and the chart of the record's curves, with the live point and the marks over it.
void TJustVylet_Form::BuildChart(QVBoxLayout* layout) {
  TabControl3 = new QTabBar(this);
  TabControl3->setObjectName("TabControl3");
  TabControl3->addTab(QStringLiteral(" Показать вылет       "));
  TabControl3->addTab(QStringLiteral("  Показать усилие     "));
  TabControl3->setDrawBase(true);
  layout->addWidget(TabControl3);

  Chart = MakeLoadChart();
  Chart1 = new QChartView(Chart, this);
  Chart1->setObjectName("Chart1");
  Chart1->setRenderHint(QPainter::Antialiasing);
  Chart1->setRubberBand(QChartView::NoRubberBand);  // no zoom
  Chart1->setInteractive(false);
  Chart1->setMinimumSize(560, 300);
  AxisX = new QValueAxis(Chart);
  AxisX->setObjectName("AxisX");
  AxisX->setLabelFormat(QStringLiteral("%.2f"));
  AxisY = new QValueAxis(Chart);
  AxisY->setObjectName("AxisY");
  AxisY->setLabelFormat(QStringLiteral("%'.2f"));  // "#,##0.00"
  Chart->addAxis(AxisX, Qt::AlignBottom);
  Chart->addAxis(AxisY, Qt::AlignLeft);
  // the applied curves lie under the record's
  Series3 = NewSeries(Chart, AxisX, AxisY, "Series3");
  Series4 = NewSeries(Chart, AxisX, AxisY, "Series4");
  Series1 = NewSeries(Chart, AxisX, AxisY, "Series1");
  Series2 = NewSeries(Chart, AxisX, AxisY, "Series2");
  Series5 = new QScatterSeries(Chart);
  Series5->setObjectName("Series5");
  Series5->setMarkerSize(3);
  Series5->setColor(palette().button().color());
  Series5->setBorderColor(palette().button().color());
  Chart->addSeries(Series5);
  Series5->attachAxis(AxisX);
  Series5->attachAxis(AxisY);
  AxisX->setRange(0, 5);
  AxisY->setRange(0, 10);
  // The labels and marks are children of the viewport and not items of the chart, so they are
  // placed in the viewport pixels that XPix and YPix return.
  QWidget* surface = Chart1->viewport();
  Label3 = new QLabel(kLabel3Text, surface);
  Label3->setObjectName("Label3");
  Label4 = new QLabel(surface);
  Label4->setObjectName("Label4");
  for (QLabel* l : {Label3, Label4}) {
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    l->setAttribute(Qt::WA_TransparentForMouseEvents);
    l->setStyleSheet(QStringLiteral("QLabel { background: transparent; color: black; }"));
  }
  Shape3 = new TAdjustShape(QColor(255, 255, 0), Qt::SolidPattern, surface);
  Shape3->setObjectName("Shape3");
  Shape3->resize(10, 10);
  Shape7 = new TAdjustShape(QColor(0, 0, 0), Qt::BDiagPattern, surface);
  Shape7->setObjectName("Shape7");
  Shape7->SetKind(TAdjustShape::Kind::Rectangle);
  Shape7->hide();
  layout->addWidget(Chart1, 1);
}

// The point tabs and, under them, the groups of the unloaded and the loaded crane.
QWidget* TJustVylet_Form::BuildPointPanel() {
  auto* points = new QWidget(this);
  points->setObjectName("PointPanel");
  auto* pointLayout = new QVBoxLayout(points);
  pointLayout->setContentsMargins(0, 0, 0, 0);
  pointLayout->setSpacing(2);
  TabControl1 = new QTabBar(points);
  TabControl1->setObjectName("TabControl1");
  for (const char* caption : kPointTabs) TabControl1->addTab(QString::fromUtf8(caption));
  TabControl1->setDrawBase(true);
  pointLayout->addWidget(TabControl1);
  Shape1 = new TabFrame(points);
  Shape1->setObjectName("Shape1");

  auto* groups = new QHBoxLayout;
  GroupBox1 = new QGroupBox(QStringLiteral("Кран НЕ нагружен"), points);
  GroupBox1->setObjectName("GroupBox1");
  auto* g1 = new QGridLayout(GroupBox1);
  // The lower limit of -1e-7 lies just under zero, so that 0 itself is accepted; the same goes for
  // the other edits with this limit.
  Vyl_Zero = MakeSpinEdit(GroupBox1, "Vyl_Zero", QStringLiteral("#####0.00 м"), -1e-7L, 300, 0.01L);
  Vyl_Sen = MakeSpinEdit(GroupBox1, "Vyl_Sen", QStringLiteral("#0.00 V"), -1e-7L, 100, 0.01L);
  Press_Sen_Zero = MakeSpinEdit(GroupBox1, "Press_Sen_Zero", QStringLiteral("#0.00 V"), -1e-7L, 100, 0.01L);
  Vyl_Sen->setColor(Qt::yellow);
  Press_Sen_Zero->setColor(Qt::yellow);
  SpeedButton2 = Button(GroupBox1, "SpeedButton2", QStringLiteral("Записать показания датчиков"));
  g1->addWidget(Caption(QStringLiteral("Вылет"), GroupBox1), 0, 0);
  g1->addWidget(Vyl_Zero, 0, 1);
  g1->addWidget(Caption(QStringLiteral("Датчик вылета"), GroupBox1), 1, 0);
  g1->addWidget(Vyl_Sen, 1, 1);
  g1->addWidget(Caption(QStringLiteral("Датчик усилия"), GroupBox1), 2, 0);
  g1->addWidget(Press_Sen_Zero, 2, 1);
  g1->addWidget(SpeedButton2, 3, 0, 1, 2);
  groups->addWidget(GroupBox1);

  GroupBox2 = new QGroupBox(QStringLiteral("Кран НАГРУЖЕН"), points);
  GroupBox2->setObjectName("GroupBox2");
  auto* g2 = new QGridLayout(GroupBox2);
  GruzSensibility = MakeSpinEdit(GroupBox2, "GruzSensibility", QStringLiteral("#####0.00000 V/Т"),
                                 Extended(kSensitivityMin), Extended(kSensitivityMax), 0.001L);
  Vyletsensibility = MakeSpinEdit(GroupBox2, "Vyletsensibility", QStringLiteral("#####0.000 М/Т"), -1e-7L, 2, 0.001L);
  ExtText1 = MakeExtText(GroupBox2, "ExtText1", QStringLiteral("#####0.00 Т"));
  ExtText1->setMinimumWidth(110);
  GruzMetric = MakeSpinEdit(GroupBox2, "GruzMetric", QStringLiteral("#####0.00 Т"), 0.1L, 255, 0.1L);
  GruzMetric->setValue(1.0L);
  BitBtn1 = Button(GroupBox2, "BitBtn1", QStringLiteral("Калибровать кривую"));
  BitBtn2 = Button(GroupBox2, "BitBtn2", QStringLiteral("Калибровать точку"));
  g2->addWidget(Caption(QStringLiteral("Чуствит. дат. усилия"), GroupBox2), 0, 0);
  g2->addWidget(GruzSensibility, 0, 1);
  g2->addWidget(Caption(QStringLiteral("Прогиб стрелы"), GroupBox2), 1, 0);
  g2->addWidget(Vyletsensibility, 1, 1);
  g2->addWidget(Caption(QStringLiteral("Вес груза"), GroupBox2), 0, 2);
  g2->addWidget(ExtText1, 0, 3);
  g2->addWidget(Caption(QStringLiteral("Мерный груз"), GroupBox2), 1, 2);
  g2->addWidget(GruzMetric, 1, 3);
  g2->addWidget(BitBtn1, 2, 0, 1, 2);
  g2->addWidget(BitBtn2, 2, 2, 1, 2);
  groups->addWidget(GroupBox2, 1);
  pointLayout->addLayout(groups);
  return points;
}

void TJustVylet_Form::ConnectEvents() {
  // ValueAdr of each point edit is its field's offset in the point, so the handlers find the field.
  const std::pair<TSpinExtEdit*, TFieldDesc> fieldEdits[] = {
      {Vyl_Zero, kOutreachField},         {Vyl_Sen, kSensorVoltsField},    {Press_Sen_Zero, kForceZeroField},
      {GruzSensibility, kForceSensitivityField}, {Vyletsensibility, kDeflectionField}};
  for (const auto& [edit, field] : fieldEdits) {
    edit->setValueAdr(int32_t(field.offset));
    edit->setOnInit([this](QObject* s, int32_t, int32_t adr, Extended& v) { InitEdit(s, adr, v); });
    edit->setOnChangeValue([this](QObject* s, Extended, Extended v) { FieldChangeValue(s, v); });
  }
  GruzMetric->setOnChangeValue([this](QObject*, Extended, Extended) { GruzMetricChangeValue(); });
  connect(TabControl1, &QTabBar::currentChanged, this, [this] { TabControl1Change(); });
  connect(TabControl3, &QTabBar::currentChanged, this, [this] { TabControl3Change(); });
  connect(SpeedButton2, &QPushButton::clicked, this, &TJustVylet_Form::SpeedButton2Click);
  connect(CheckBox1, &QCheckBox::clicked, this, &TJustVylet_Form::CheckBox1Click);
  connect(BitBtn1, &QPushButton::clicked, this, &TJustVylet_Form::BitBtn1Click);
  connect(BitBtn2, &QPushButton::clicked, this, &TJustVylet_Form::BitBtn2Click);
  connect(SpeedButton1, &QPushButton::clicked, this, &TJustVylet_Form::SpeedButton1Click);
  CloseOnEscape(this);
  connect(Timer1, &QTimer::timeout, this, &TJustVylet_Form::Timer1Timer);
  // Shape7 is placed in pixels, so it has to be moved when the plot area changes, for instance on
  // a resize or when wider axis labels take room.
  connect(Chart, &QChart::plotAreaChanged, this, [this] { PlaceShape7(); });
  TabControl1->installEventFilter(this);
  Chart1->installEventFilter(this);

  connect(&session_, &TSession::CurrentRecordChanged, this, &TJustVylet_Form::CurrentRecordChanged);
  connect(&session_, &TSession::EditorTyping, this, [this] {
    if (isVisible()) close();
  });
  // At this moment the live values may still be those from before the connection, so the check
  // itself waits for LivePolled.
  connect(&session_, &TSession::Connected, this, [this] { checkPermission_ = true; });
  connect(&session_, &TSession::LivePolled, this, &TJustVylet_Form::LivePolled);

  calibration_ = new TForceCalibration(session_.Image(), this);
  // The calibration sends its writes through this function, so the origin lives exactly as long as
  // the send and the write carries the name of the button that started it.
  calibration_->SetSendScope([this](const std::function<bool()>& send) {
    const TSession::WriteOrigin origin(session_, calibrationOrigin_);
    return send();
  });
  connect(&session_, &TSession::LinkWasLost, calibration_, &TForceCalibration::Stop);
  connect(calibration_, &TForceCalibration::PointShown, this, &TJustVylet_Form::CalibrationPointShown);
  connect(calibration_, &TForceCalibration::FieldStored, this, &TJustVylet_Form::CalibrationFieldStored);
  connect(calibration_, &TForceCalibration::Finished, this, &TJustVylet_Form::CalibrationFinished);
}

TJustVylet_Form::~TJustVylet_Form() = default;

bool TJustVylet_Form::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type t = event->type();
  // The tab bar lays its tabs out in its own handling of these events, after this filter: the frame
  // follows once it has, or it would frame where the tab was before.
  if (watched == TabControl1 && (t == QEvent::Resize || t == QEvent::Move || t == QEvent::Show))
    QMetaObject::invokeMethod(this, [this] { PlaceShape1(); }, Qt::QueuedConnection);
  // Label4 stays at the top left and Label3 at the bottom right, 8 pixels from the edge: in a
  // chart 560 wide, a label 150 wide starts at 560 - 150 - 8 = 402.
  if (watched == Chart1 && (t == QEvent::Resize || t == QEvent::Show)) {
    Label4->adjustSize();
    Label4->move(6, 4);
    Label3->adjustSize();
    Label3->move(Chart1->width() - Label3->width() - 8, Chart1->height() - Label3->height() - 4);
  }
  return QWidget::eventFilter(watched, event);
}

// A tab bar without a selection reports -1; the floor of 0 keeps the result usable as an index.
int TJustVylet_Form::Point() const { return std::max(0, TabControl1->currentIndex()); }
int TJustVylet_Form::View() const { return std::max(0, TabControl3->currentIndex()); }
bool TJustVylet_Form::HasRecord() const { return IsAdjustmentIndex(record_.AdjustIndex); }

// Points into the session's image and not to a copy, so a value stored there shows in the next
// drawing. It is null while record_ names no valid entry, and callers have to test for that.
TAdjustmentRecord* TJustVylet_Form::AdjustmentRecord() {
  if (!HasRecord()) return nullptr;
  return &session_.Image().AdjustmentTable.Records[record_.AdjustIndex];
}

// ---- opening and re-targeting ------------------------------------------------------------------------

void TJustVylet_Form::ShowForRecord(const TModeRecord& record) {
  // The table is read on opening; moving to another record in an open dialog works on the image
  // already read.
  if (!isVisible()) {
    // A failed read leaves the dialog closed: the link is gone and the poll is about to say so.
    if (!ReadAdjustmentTable(session_.Image(), session_.MainProgress())) return;
    // Runs FormShow through showEvent before it returns, so the tabs and charts are reset before
    // the new record is put in.
    show();
  }
  // Compares with the old record_, so it has to come before the assignment. Without a valid index
  // DrawRecordCurves sets no points, and the former record's curves would stay on the chart.
  if (!IsAdjustmentIndex(record.AdjustIndex) && record.AdjustIndex != record_.AdjustIndex) ResetCharts();
  // The adjustment index is compared and not the row: a move between two rows that share an
  // adjustment lets the calibration go on.
  if (record.AdjustIndex != calibration_->AdjustIndex()) calibration_->Stop();
  // Set before the edits load, because InitEdit finds its values through record_. row_ then lets
  // CurrentRecordChanged pass over further signals for the same row.
  record_ = record;
  row_ = session_.CurrentRow();
  if (HasRecord()) TSpinExtEdit::InitAll(this);
  // the axis points belong to the record now worked on
  PutAxisPoints();
  UpdateStatus();
  DrawRecordCurves();
  // Needs the edits loaded and the axes set, since the mark's place is the value of Vyl_Sen mapped
  // through the axes.
  PlaceShape7();
  StaticText5->setText(QStringLiteral("Для длины стрелы ") + FormatFixed(QStringLiteral("#0.0 м !"), record.BoomLength));
}

void TJustVylet_Form::CurrentRecordChanged(const TModeRecord& record, int row) {
  if (isVisible() && row != row_) ShowForRecord(record);
}

void TJustVylet_Form::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // A spontaneous event comes from the window system, for instance when a minimized window is
  // restored. That is no opening and must not reset the tabs and charts.
  if (!event->spontaneous()) FormShow();
}

void TJustVylet_Form::FormShow() {
  PlaceForm(this, pos());  // opened beside the main window, and kept on the screen there
  // Forgets the last target, so the mode warning can appear again at each opening.
  haveStatusTarget_ = false;
  {
    // The tabs go back to the first without running their change handlers, which would load and
    // draw for the record of the previous opening. PlaceShape1 and ResetCharts below do the part
    // that is needed.
    const QSignalBlocker b1(TabControl1), b3(TabControl3);
    TabControl1->setCurrentIndex(0);
    TabControl3->setCurrentIndex(0);
  }
  PlaceShape1();
  Shape1->show();
  GruzMetric->setValue(1.0L);
  // setChecked emits no clicked signal, so CheckBox1Click does not run: no question is asked and
  // nothing is written.
  CheckBox1->setChecked(false);
  Timer1->start();
  ResetCharts();
}

void TJustVylet_Form::closeEvent(QCloseEvent* event) {
  FormClose();
  QWidget::closeEvent(event);
}

// A calibration ends with the dialog: hidden (closed, or all forms closed on a lost link) or, below,
// turned to another adjustment record, since its values were measured for this one.
void TJustVylet_Form::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  // A minimized window also gets a hide event but still counts as visible in Qt, so minimizing
  // does not end a calibration.
  if (!isVisible()) calibration_->Stop();
}

void TJustVylet_Form::FormClose() {
  const TSession::WriteOrigin origin(session_, OriginIn(this, QStringLiteral("закрытие")));
  Timer1->stop();
  CheckBox1->setChecked(false);
  // Closing always takes the permission back; a write lost with the link is repeated after the next
  // connection (LivePolled).
  WriteWorkAlwaysPermitted(session_.Image(), false);
}

void TJustVylet_Form::LivePolled() {
  if (!checkPermission_) return;
  // Cleared before the test, so the check is made once for a connection whatever it finds.
  checkPermission_ = false;
  // The first poll of a connection: the instrument must not stay permitted to lift any load because
  // the dialog was closed while the link was down.
  if (!isVisible() && session_.Live().WorkAlwaysPermitted()) {
    const TSession::WriteOrigin origin(session_, OriginIn(this, QStringLiteral("соединение, разрешение снято")));
    WriteWorkAlwaysPermitted(session_.Image(), false);
    session_.ShowStatus(kPermissionCleared);
  }
}

// ---- status and drawing --------------------------------------------------------------------------------

void TJustVylet_Form::UpdateStatus() {
  if (!HasRecord()) {
    GroupBox1->hide();
    GroupBox2->hide();
    StaticText3->clear();
    StaticText4->clear();
    Shape7->hide();
    // With the target forgotten, coming back to the same record from a row without an adjustment
    // can warn again.
    haveStatusTarget_ = false;
    return;
  }
  GroupBox1->show();
  GroupBox2->show();
  // Blue captions mean that the instrument is in the record's mode, red ones that it is in
  // another.
  const bool matches = session_.Live().SelectedMode() == record_.ModeNo;
  Colour(StaticText3, matches ? Qt::blue : Qt::red);
  Colour(StaticText4, matches ? Qt::blue : Qt::red);
  StaticText3->setText(QStringLiteral("Режим №") + QString::number(record_.ModeNo));
  StaticText4->setText(QStringLiteral("Юстировка №") + QString::number(record_.AdjustIndex + 1));
  // Said once for each record worked on, not again at every click into its row.
  const bool newTarget = !haveStatusTarget_ || !SameTarget(statusTarget_, record_);
  // Noted before the message appears, so that a further call for the same record while it is open
  // does not bring up a second one.
  haveStatusTarget_ = true;
  statusTarget_ = record_;
  if (!matches && newTarget) prompts_.Message(AppCaption(), kModeMismatch, PromptIcon::Warning);
}

void TJustVylet_Form::ResetCharts() {
  for (QXYSeries* s : std::initializer_list<QXYSeries*>{Series1, Series2, Series3, Series4, Series5})
    if (s->count() > 0) s->clear();
  // With the key forgotten, the next timer tick takes the applied curves for changed and draws
  // them again into the series just emptied.
  last_ = AppliedCurvesKey{};
  PutAxisPoints();
}

void TJustVylet_Form::PutAxisPoints() {
  const TAdjustmentRecord* r = AdjustmentRecord();
  // Without a record the list is empty, which also removes the axis points of the former one.
  const QList<QPointF> points = r ? AxisPoints(*r, View() == 1) : QList<QPointF>{};
  if (Series5->points() != points) Series5->replace(points);
  UpdateAxes();
}

void TJustVylet_Form::DrawRecordCurves() {
  const TAdjustmentRecord* r = AdjustmentRecord();
  if (View() == 0) {
    Shape3->SetKind(TAdjustShape::Kind::Circle);
    Shape3->resize(10, 10);
    if (r) SetSeries(Series1, OutreachCurvePoints(*r), kRecordColour, 2);
  } else {
    Shape3->SetKind(TAdjustShape::Kind::Rectangle);
    Shape3->resize(7, 8);
    if (r) {
      // The curves are computed for the measuring weight in GruzMetric, which is why
      // GruzMetricChangeValue has to redraw them.
      const ForceCurves c = ForceCurvePoints(session_.Live().Flags(), *r, float(GruzMetric->value()));
      SetSeries(Series1, c.unloaded, kRecordColour, 1);
      SetSeries(Series2, c.loaded, kRecordColour, 4);
    }
  }
  UpdateAxes();
  // Lets pending events run inside this call, so other handlers may change record_ before it
  // returns. A caller that needs the present record afterwards has to settle what it uses
  // beforehand, as FieldChangeValue does.
  QCoreApplication::processEvents();
}

// The applied curves get wider pens than the record's, 5 against 2 in the outreach view and 3
// against 1 and 6 against 4 in the force view. Lying underneath, they show as a yellow border
// where both coincide.
void TJustVylet_Form::DrawAppliedCurves() {
  const std::optional<TAdjustmentRecord> q = AppliedAdjustment(session_.Image());
  if (!q) {
    if (Series3->count() > 0) Series3->clear();
    if (Series4->count() > 0) Series4->clear();
  } else if (View() == 0) {
    SetSeries(Series3, OutreachCurvePoints(*q), kAppliedColour, 5);
    // The outreach view has one applied curve, so the second series must be empty there.
    if (Series4->count() > 0) Series4->clear();
  } else {
    const ForceCurves c = ForceCurvePoints(session_.Live().Flags(), *q, float(GruzMetric->value()));
    SetSeries(Series3, c.unloaded, kAppliedColour, 3);
    SetSeries(Series4, c.loaded, kAppliedColour, 6);
  }
  UpdateAxes();
}

void TJustVylet_Form::UpdateAxes() {
  // Starts with the limits the wrong way round, so the first finite point sets all four. Points
  // (1, 2) and (3, 2) give x from 1 to 3 and y from 2 to 2, which is then widened to 2 to 3.
  double minX = std::numeric_limits<double>::infinity(), maxX = -minX, minY = minX, maxY = -minX;
  for (const QXYSeries* s : std::initializer_list<const QXYSeries*>{Series1, Series2, Series3, Series4, Series5})
    for (const QPointF& p : s->points()) {
      // An infinite coordinate would stretch the axis without end, so such a point takes no part
      // in the range.
      if (!std::isfinite(p.x()) || !std::isfinite(p.y())) continue;
      minX = std::min(minX, p.x());
      maxX = std::max(maxX, p.x());
      minY = std::min(minY, p.y());
      maxY = std::max(maxY, p.y());
    }
  if (!(minX <= maxX)) minX = 0, maxX = 5, minY = 0, maxY = 10;  // nothing drawn: a plain frame
  // A range without width cannot be mapped to pixels, so it is widened to 1.
  if (maxX - minX < 1e-6) maxX = minX + 1;
  if (maxY - minY < 1e-6) maxY = minY + 1;
  // Leaves the axes alone when nothing changed, which spares the chart a new layout at each
  // redraw.
  if (AxisX->min() == minX && AxisX->max() == maxX && AxisY->min() == minY && AxisY->max() == maxY) return;
  AxisX->setRange(minX, maxX);
  AxisY->setRange(minY, maxY);
}

// Goes from value to chart, to scene, to viewport pixel. Series1 stands in for the others, as they
// share its axes, and the 0 given for y has no effect on the x that is returned.
double TJustVylet_Form::XPix(double x) const {
  const QPointF c = Chart->mapToPosition(QPointF(x, 0), Series1);
  return Chart1->viewportTransform().map(Chart->mapToScene(c)).x();
}

double TJustVylet_Form::YPix(double y) const {
  const QPointF c = Chart->mapToPosition(QPointF(0, y), Series1);
  return Chart1->viewportTransform().map(Chart->mapToScene(c)).y();
}

void TJustVylet_Form::PlaceShape7() {
  const TAdjustmentRecord* r = AdjustmentRecord();
  // Taken from the edit, so the mark follows the value shown for the selected point.
  const double px = XPix(double(Vyl_Sen->value()));
  if (!r || !r->IsUsable() || !Placeable(px)) {
    Shape7->hide();
    return;
  }
  const QRectF area = Chart1->viewportTransform().mapRect(Chart->mapRectToScene(Chart->plotArea()));
  // The mark is 7 wide and starts 3 to the left, which puts its middle pixel on the value: at 200
  // it covers 197 to 203.
  Shape7->setGeometry(int(std::lround(px)) - 3, int(std::lround(area.top())), kShape7Width,
                      int(std::lround(area.height())));
  Shape7->show();
  Shape7->raise();
}

void TJustVylet_Form::PlaceShape1() {
  const int i = TabControl1->currentIndex();
  if (i < 0) return;
  // tabRect counts from the tab bar's corner; the shift by its position turns that into
  // coordinates of the panel, which is the parent of Shape1.
  const QRect tab = TabControl1->tabRect(i).translated(TabControl1->pos());
  Shape1->setGeometry(tab.adjusted(-1, -1, 1, 1));
  Shape1->raise();
}

void TJustVylet_Form::Timer1Timer() {
  // Stopped while the handler works and started again at its end, so ticks cannot nest or pile up
  // when drawing takes long. A hidden dialog does not restart it; FormShow does at the next
  // opening.
  Timer1->stop();
  const TLiveBlock& live = session_.Live();
  QLocale system = QLocale::system();
  system.setNumberOptions(QLocale::OmitGroupSeparator);
  Label3->setText(kLabel3Text + QStringLiteral(" ") + system.toString(double(live.OutreachInput()), 'f', 2));
  // The new text may have another width, so the label is moved again to keep its right edge in
  // place.
  Label3->adjustSize();
  Label3->move(Chart1->width() - Label3->width() - 8, Chart1->height() - Label3->height() - 4);
  ExtText1->setValue(live.LoadWeight());
  StaticText6->setText(QStringLiteral("Текущая длина стрелы ") + FormatFixed(QStringLiteral("#0.0 м"), live.BoomLength()));
  // The curves are redrawn when the key taken from the live values calls for it, and last_ is
  // replaced after that drawing.
  const AppliedCurvesKey now = AppliedCurvesKeyOf(live);
  if (AppliedCurvesNeedRedraw(last_, now)) {
    DrawAppliedCurves();
    last_ = now;
  }
  // Comes after the applied curves, because they may change the axes through which the marker is
  // placed.
  DrawLiveMarker();
  if (isVisible()) Timer1->start();
}

void TJustVylet_Form::DrawLiveMarker() {
  const TLiveBlock& live = session_.Live();
  const bool force = View() == 1;
  const double y = force ? live.LoadInput() : live.Outreach();
  Label4->setText(force ? QStringLiteral("Усилие приведенное ") + FormatFixed(QStringLiteral("#0.00"), float(y)) +
                              QStringLiteral(" V")
                        : QStringLiteral("Вылет ") + FormatFixed(QStringLiteral("#0.00"), float(y)) +
                              QStringLiteral(" м"));
  Label4->adjustSize();
  // A reading beyond the right end holds the marker 6 pixels inside the chart: at a width of 560
  // it stops at 554.
  const double px = std::min(XPix(live.OutreachInput()), double(Chart1->width() - 6));
  const double py = YPix(y);
  // For a value that cannot be placed the marker stays where it was; the label above already shows
  // the new text.
  if (!Placeable(px) || !Placeable(py)) return;
  const int x = int(std::lround(px)), top = int(std::lround(py));
  if (!force) {
    Shape3->setGeometry(x - 5, top - 5, 10, 10);
  } else {
    // a bar from the zero line up to the present force
    const int zero = int(std::lround(YPix(0)));
    // Keeps the bar at least 7 pixels high. With the zero line at 250, a force at 248 gives a top
    // of 243 and a height of 7, and one at 200 gives a height of 50.
    const int barTop = std::min(top, zero - 7);
    Shape3->setGeometry(x - 3, barTop, 7, zero - barTop);
  }
  Shape3->show();
  Shape3->raise();
}

// ---- point and view tabs, field edits -------------------------------------------------------------------

void TJustVylet_Form::RefreshPoint() {
  PlaceShape1();
  // Loads the edits for the newly selected tab before PlaceShape7 reads Vyl_Sen.
  if (HasRecord()) TSpinExtEdit::InitAll(this);
  PlaceShape7();
}

void TJustVylet_Form::TabControl1Change() { RefreshPoint(); }

void TJustVylet_Form::TabControl3Change() {
  // The two views plot different quantities, so no curve or axis point may carry over. The applied
  // curves come back with the next timer tick.
  ResetCharts();
  DrawRecordCurves();
  PlaceShape7();
}

void TJustVylet_Form::InitEdit(QObject*, int32_t valueAdr, Extended& value) {
  const TAdjustmentRecord* r = AdjustmentRecord();
  const TFieldDesc* field = FieldAt<TAdjustmentPoint>(uint32_t(valueAdr));
  // Without a record or a matching field the value is left as it was passed in.
  if (!r || !field) return;
  // The tabs count from 0 and FieldPoint from 1, so the tab goes in plus one and the answer is
  // used minus one: an answer of 1 reads Points[0].
  const int n = FieldPoint(session_.Image().Flags, *field, Point() + 1);
  if (const float* v = PointField(r->Points[size_t(n - 1)], *field)) value = Extended(*v);
}

void TJustVylet_Form::FieldChangeValue(QObject* sender, Extended newValue) {
  auto* edit = qobject_cast<TSpinExtEdit*>(sender);
  const TFieldDesc* field = edit ? FieldAt<TAdjustmentPoint>(uint32_t(edit->valueAdr())) : nullptr;
  if (!field || !HasRecord()) return;
  const int n = FieldPoint(session_.Image().Flags, *field, Point() + 1);
  // Where the value goes is settled before the redraw lets other handlers run.
  const TAdjustmentFieldWrite write =
      StoreAdjustmentField(session_.Image(), record_.AdjustIndex, n, *field, float(newValue));
  // The image already holds the new value, so the curves show it before the write goes out.
  DrawRecordCurves();
  DrawAppliedCurves();
  // A value set by SpeedButton2Click keeps the button's name as its origin; a typed one gets this
  // name.
  const TSession::WriteOrigin origin(session_, OriginIn(this, QStringLiteral("ввод значения")),
                                     TSession::OriginNesting::UnlessNamed);
  write.Send();
  if (edit == Vyl_Sen) PlaceShape7();
  // The axis points are rebuilt after a change of the first point's outreach; edits of the other
  // tabs leave them alone.
  if (edit == Vyl_Zero && Point() == 0) PutAxisPoints();
}

void TJustVylet_Form::GruzMetricChangeValue() {
  // The step of the sensitivity edit depends on the weight, so it is renewed together with the
  // curves.
  GruzSensibility->setValueStep(SensitivityStepFor(double(GruzMetric->value())));
  DrawRecordCurves();
  DrawAppliedCurves();
}

void TJustVylet_Form::SpeedButton2Click() {
  // Stays in force for both setValue calls below, so the two writes they cause carry the button's
  // name.
  const TSession::WriteOrigin origin(session_, OriginIn(this, SpeedButton2));
  if (!prompts_.AskYesNo(kCaptureCaption, kCaptureQuestion, PromptIcon::Warning)) return;
  // The live values are read after the answer, so what is stored is the state at the confirmation
  // and not at the click.
  Vyl_Sen->setValue(session_.Live().OutreachInput());
  Press_Sen_Zero->setValue(session_.Live().LoadInput());
}

void TJustVylet_Form::CheckBox1Click() {
  // The question is asked when the box is ticked, not when it is cleared. A refusal clears the
  // box, and the write below then sends false.
  if (CheckBox1->isChecked() && !prompts_.AskYesNo(kPermissionCaption, kPermissionQuestion, PromptIcon::Warning))
    CheckBox1->setChecked(false);
  const TSession::WriteOrigin origin(session_, OriginIn(this, CheckBox1));
  WriteWorkAlwaysPermitted(session_.Image(), CheckBox1->isChecked());
}

// ---- force calibration ----------------------------------------------------------------------------------

void TJustVylet_Form::BitBtn1Click() { Calibrate(ForceCalibrationMode::Curve); }
void TJustVylet_Form::BitBtn2Click() { Calibrate(ForceCalibrationMode::Point); }

void TJustVylet_Form::Calibrate(ForceCalibrationMode mode) {
  if (calibration_->Running()) return;
  if (!prompts_.AskYesNo(kForceCalibrationCaption, kForceCalibrationQuestion, PromptIcon::Warning)) return;
  // Disabled before Start: if the calibration ends while still inside Start, CalibrationFinished
  // enables them, and disabling afterwards would leave them dead.
  BitBtn1->setEnabled(false);
  BitBtn2->setEnabled(false);
  // Kept in a member because the send function set up in ConnectEvents reads it at each write,
  // also after this method has returned.
  calibrationOrigin_ = OriginIn(this, mode == ForceCalibrationMode::Curve ? BitBtn1 : BitBtn2);
  calibration_->Start(record_.AdjustIndex, float(GruzMetric->value()), mode, Point());
}

void TJustVylet_Form::CalibrationPointShown(int tab) {
  if (tab != Point()) {
    // The signal is blocked because RefreshPoint is called below in any case; otherwise a change
    // of tab would refresh the point twice.
    const QSignalBlocker block(TabControl1);
    TabControl1->setCurrentIndex(tab);
  }
  RefreshPoint();
}

// The two edits show the values just stored, and the curves are drawn with them before they are sent.
void TJustVylet_Form::CalibrationFieldStored() {
  // Loads the edits again from the image, where the calibration has put its results.
  TSpinExtEdit::InitAll(this);
  DrawRecordCurves();
  DrawAppliedCurves();
}

void TJustVylet_Form::CalibrationFinished(ForceCalibrationEnd end, const QString& message) {
  // A message box appears for a refusal that has a text, and a finished calibration is reported
  // through the session. The buttons come back whatever the end.
  if (end == ForceCalibrationEnd::Refused && !message.isEmpty())
    prompts_.Message(kForceCalibrationCaption, message, PromptIcon::Error);
  if (end == ForceCalibrationEnd::Done) session_.TellDone(QStringLiteral("Калибровка датчика усилия записана в прибор"));
  BitBtn1->setEnabled(true);
  BitBtn2->setEnabled(true);
}

// ---- screenshots ----------------------------------------------------------------------------------------

void TJustVylet_Form::ShowForScreenshot() {
  // Moved before it is shown, because FormShow places the window from its present position.
  if (owner_) move(owner_->pos() + QPoint(1, 1));
  ShowForRecord(session_.CurrentRecord());
}

QList<IScreenshotSteps::Step> TJustVylet_Form::MoreScreenshots() {
  return {{QStringLiteral("TJustVylet_Form-force.png"), [this]() -> QWidget* {
             // Changing the tab runs TabControl3Change, which draws the force view before the
             // window is handed back for the picture.
             TabControl3->setCurrentIndex(1);
             return this;
           }}};
}

}  // namespace erm
