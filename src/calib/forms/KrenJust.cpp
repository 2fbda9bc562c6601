/*
 * Calibrates the longitudinal and the cross tilt sensor with one set of edits that serves
 * whichever axis is selected. The edits fetch their values through init handlers and pass changes
 * on through change handlers, both of which look up axis_ when they run; the points and the
 * greatest tilt go to adj_, the capacity reduction to the session's image. Apply is the common way
 * out to the instrument: it checks the points, then stores both axes. The apply button, the two
 * sensor buttons and the levelling all end in it. Levelling applies twice, with a wait between,
 * during which the dialog can be closed.
 */
#include "calib/forms/KrenJust.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include "controls/ExtEdit.h"
#include "link/Waits.h"
#include "session/Session.h"
#include "ui/FormPlacement.h"
#include "ui/WriteOrigins.h"

namespace erm {

namespace {
constexpr int kLiveIntervalMs = 240;
const QString kDegrees = QStringLiteral("      #0°");
const QString kLongLabel = QStringLiteral("Продольный крен:");
const QString kCrossLabel = QStringLiteral("Поперечный крен:");

QPushButton* Button(QWidget* parent, const char* name, const QString& text) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setAutoDefault(false);
  return b;
}

QLabel* Label(QWidget* parent, const char* name, const QString& text) {
  auto* l = new QLabel(text, parent);
  if (name) l->setObjectName(QString::fromLatin1(name));
  return l;
}
}  // namespace

// The order matters: the second builder lays out the tabs made by the first, and ConnectEvents
// needs the widgets of both. The window flags are set before FormCreate, which creates the native
// window.
TKrenJust_Form::TKrenJust_Form(TSession& session, IPrompts& prompts, QWidget* parent)
    : TAdjustmentDialog(session, "KrenJust_Form", kKrenJustCaption, kLiveIntervalMs, CraneFlags::TiltSensor,
                        parent),
      prompts_(prompts) {
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint);
  BuildSensorPage();
  BuildNoticeAndButtons();
  ConnectEvents();
  FormCreate();
}

// The two tabs and the one page of edits that moves onto the selected tab: live values, the two
// calibration points and the limits.
void TKrenJust_Form::BuildSensorPage() {
  TabControl1 = new QTabWidget(this);
  TabControl1->setObjectName(QStringLiteral("TabControl1"));
  // The order of the tabs must match kTiltLong and kTiltCross, which are used as tab indexes. Each
  // tab gets a layout of its own because TabControl1Change adds page_ to the layout of the
  // selected one.
  for (const char* title : {"  Продольный крен  ", "  Поперечный крен  "}) {
    auto* tab = new QWidget;
    new QVBoxLayout(tab);
    TabControl1->addTab(tab, QString::fromUtf8(title));
  }

  // One set of edits for both sensors, moved onto the page of the selected tab.
  page_ = new QWidget(TabControl1->widget(0));
  auto* pageLayout = new QVBoxLayout(page_);
  pageLayout->setContentsMargins(0, 0, 0, 0);

  auto* live = new QGroupBox(QStringLiteral("Текущие значения"), page_);
  auto* liveRows = new QFormLayout(live);
  ExtText1 = MakeExtText(live, "ExtText1", QStringLiteral("#####0.000 V"));
  ExtText2 = MakeExtText(live, "ExtText2", kDegrees);
  StaticText4 = Label(live, "StaticText4", kLongLabel);
  liveRows->addRow(QStringLiteral("Показания датчика:"), ExtText1);
  liveRows->addRow(StaticText4, ExtText2);
  pageLayout->addWidget(live);

  auto* points = new QGroupBox(QStringLiteral("Юстировка"), page_);
  points->setObjectName(QStringLiteral("GroupBox1"));
  auto* grid = new QGridLayout(points);
  SpinExtEdit6 = MakeSpinEdit(points, "SpinExtEdit6", QStringLiteral("  #####0.00 V"), 1e-7L, 100, 0.01L);
  SpinExtEdit1 = MakeSpinEdit(points, "SpinExtEdit1", QStringLiteral("  #####0.00 V"), 1e-7L, 100, 0.01L);
  SpinExtEdit8 = MakeSpinEdit(points, "SpinExtEdit8", kDegrees, -45, 45, 1);
  SpinExtEdit2 = MakeSpinEdit(points, "SpinExtEdit2", kDegrees, -45, 45, 1);
  SpeedButton1 = Button(points, "SpeedButton1", QStringLiteral("Датчик"));
  SpeedButton2 = Button(points, "SpeedButton2", QStringLiteral("Датчик"));
  StaticText9 = Label(points, "StaticText9", kLongLabel);
  grid->addWidget(Label(points, nullptr, QStringLiteral("Точка 1")), 0, 1, 1, 2, Qt::AlignHCenter);
  grid->addWidget(Label(points, nullptr, QStringLiteral("Точка 2")), 0, 3, 1, 2, Qt::AlignHCenter);
  grid->addWidget(Label(points, nullptr, QStringLiteral("Показания датчика:")), 1, 0);
  grid->addWidget(SpinExtEdit6, 1, 1);
  grid->addWidget(SpeedButton1, 1, 2);
  grid->addWidget(SpinExtEdit1, 1, 3);
  grid->addWidget(SpeedButton2, 1, 4);
  grid->addWidget(StaticText9, 2, 0);
  grid->addWidget(SpinExtEdit8, 2, 1);
  grid->addWidget(SpinExtEdit2, 2, 3);
  pageLayout->addWidget(points);

  auto* limits = new QFormLayout;
  limits->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
  SpinExtEdit3 = MakeSpinEdit(page_, "SpinExtEdit3", kDegrees, 1e-7L, 45, 1);
  SpinExtEdit4 = MakeSpinEdit(page_, "SpinExtEdit4", QStringLiteral(" 0.00  % / °"), 1e-7L, 100, 0.01L);
  limits->addRow(QStringLiteral("Предельный допустимый крен:"), SpinExtEdit3);
  limits->addRow(QStringLiteral("Снижение грузоподъемности при крене:"), SpinExtEdit4);
  pageLayout->addLayout(limits);
  TabControl1->widget(0)->layout()->addWidget(page_);
}

// The levelling notice over the tabs, the cut-off box and the buttons.
void TKrenJust_Form::BuildNoticeAndButtons() {
  Label1 = Label(this, "Label1", QStringLiteral("ЖДИТЕ ЗАВЕРШЕНИЯ"));
  QFont big = Label1->font();
  big.setPointSizeF(big.pointSizeF() * 2);
  big.setBold(true);
  Label1->setFont(big);
  QPalette red = Label1->palette();
  red.setColor(QPalette::WindowText, Qt::red);
  Label1->setPalette(red);
  Label1->setAlignment(Qt::AlignCenter);
  Label1->hide();

  CheckBox1 = new QCheckBox(QStringLiteral("    Отключать при опасном крене"), this);
  CheckBox1->setObjectName(QStringLiteral("CheckBox1"));

  Panel1 = new QWidget(this);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  auto* buttons = new QHBoxLayout(Panel1);
  buttons->setContentsMargins(0, 0, 0, 0);
  Button2 = Button(Panel1, "Button2", QStringLiteral("Привести к горизонту"));
  Button3 = Button(Panel1, "Button3", QStringLiteral("ПРИМЕНИТЬ"));
  Button1 = Button(Panel1, "Button1", QStringLiteral("ЗАКРЫТЬ"));
  buttons->addWidget(Button2);
  buttons->addStretch();
  buttons->addWidget(Button3);
  buttons->addWidget(Button1);

  // While levelling, the notice stands where the tabs were and the window keeps its size.
  auto* layout = new QGridLayout(this);
  layout->setContentsMargins(10, 10, 10, 10);
  layout->addWidget(TabControl1, 0, 0);
  layout->addWidget(Label1, 0, 0);
  layout->addWidget(CheckBox1, 1, 0, Qt::AlignLeft);
  layout->addWidget(Panel1, 2, 0);
  for (QWidget* w : {static_cast<QWidget*>(TabControl1), Panel1}) {
    QSizePolicy p = w->sizePolicy();
    // A hidden widget normally gives up its space, and with the fixed size constraint below the
    // window would shrink as soon as the levelling notice replaced the tabs.
    p.setRetainSizeWhenHidden(true);
    w->setSizePolicy(p);
  }
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TKrenJust_Form::ConnectEvents() {
  points_ = {SpinExtEdit6, SpinExtEdit1, SpinExtEdit8, SpinExtEdit2};
  const struct {
    TSpinExtEdit* edit;
    float TSensorCalibration::*field;
  } pointFields[] = {{SpinExtEdit6, &TSensorCalibration::Reading1},
                     {SpinExtEdit1, &TSensorCalibration::Reading2},
                     {SpinExtEdit8, &TSensorCalibration::Value1},
                     {SpinExtEdit2, &TSensorCalibration::Value2}};
  for (const auto& p : pointFields) {
    // Copied out of the table because the handlers outlive it: pointFields is gone when
    // ConnectEvents returns. axis_, in contrast, is read through this at each call, so the same
    // handler works for both tabs.
    const auto field = p.field;
    p.edit->setOnInit([this, field](QObject*, int32_t, int32_t, Extended& v) { v = FieldValue(adj_.Block(axis_).*field); });
    p.edit->setOnChangeValue([this, field](QObject*, Extended, Extended v) {
      adj_.SetPoint(axis_, field, v);
      Changed();
    });
  }
  SpinExtEdit3->setOnInit([this](QObject*, int32_t, int32_t, Extended& v) { v = FieldValue(adj_.Block(axis_).Limit2); });
  SpinExtEdit3->setOnChangeValue([this](QObject*, Extended, Extended v) {
    adj_.SetGreatestTilt(axis_, v);
    Changed();
  });
  SpinExtEdit4->setOnInit([this](QObject*, int32_t, int32_t, Extended& v) {
    // The image holds a fraction and the edit shows percent per degree: 0.025 appears as 2.50, and
    // typing 2.5 stores 2.5 / 100 = 0.025. The change handler below must keep the inverse factor.
    v = FieldValue(TiltReductionOf(session_.Image().TiltCapacityReduction, axis_)) * 100;
  });
  SpinExtEdit4->setOnChangeValue([this](QObject*, Extended, Extended v) {
    // Goes straight into the session's image and not into adj_; Apply hands the same image field
    // to adj_.Store.
    TiltReductionOf(session_.Image().TiltCapacityReduction, axis_) = StoredValue(v / 100);
    Changed();
  });

  // Tab in reading order: the axis tabs above, then row by row, each reading with its button
  QWidget* order[] = {TabControl1, SpinExtEdit6, SpeedButton1, SpinExtEdit1, SpeedButton2, SpinExtEdit8,
                      SpinExtEdit2, SpinExtEdit3, SpinExtEdit4, CheckBox1, Button2, Button1};
  for (size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);
  connect(TabControl1, &QTabWidget::currentChanged, this, &TKrenJust_Form::TabControl1Change);
  // clicked and not toggled: setChecked in FormShow does not emit clicked, so loading the box does
  // not count as a change.
  connect(CheckBox1, &QCheckBox::clicked, this, &TKrenJust_Form::CheckBox1Click);
  connect(SpeedButton1, &QPushButton::clicked, this, &TKrenJust_Form::SpeedButton1Click);
  connect(SpeedButton2, &QPushButton::clicked, this, &TKrenJust_Form::SpeedButton2Click);
  connect(Button3, &QPushButton::clicked, this, &TKrenJust_Form::Button3Click);
  connect(Button2, &QPushButton::clicked, this, &TKrenJust_Form::Button2Click);
  connect(Button1, &QPushButton::clicked, this, &TKrenJust_Form::Button1Click);
  CloseOnEscape(this);
  connect(Timer1, &QTimer::timeout, this, &TKrenJust_Form::Timer1Timer);
}

// A task bar button of its own: without a transient parent the window is not grouped under the
// main window.
void TKrenJust_Form::FormCreate() {
  // Asking for the id forces the native window into being; before that windowHandle() would return
  // null and there would be nothing to detach.
  winId();
  if (QWindow* w = windowHandle()) w->setTransientParent(nullptr);
}

void TKrenJust_Form::FormShow() {
  if (QWindow* w = windowHandle()) w->setTransientParent(nullptr);  // showing sets it again
  // Numbers this opening. Button2Click compares the number after its wait to notice that the
  // dialog was closed and opened again meanwhile.
  ++openings_;
  ShowLevelling(false);  // a levelling cut short by closing left its notice up
  CenterForm(this);
  // Has to come before TabControl1Change, whose InitAll fills the edits from adj_.
  adj_.Load();
  CheckBox1->setChecked(adj_.CutOff);
  {
    // setCurrentIndex signals just when the index really changes. With the signal blocked and the
    // handler called directly below, the page is set up exactly once, whichever tab was left
    // selected.
    const QSignalBlocker quiet(TabControl1);
    TabControl1->setCurrentIndex(kTiltLong);
  }
  TabControl1Change();
  ColourPointEdits(points_);
  Button1->setFocus();
  Timer1->start();
  // last, so that nothing done above leaves it enabled
  Button3->setEnabled(false);
}

void TKrenJust_Form::TabControl1Change() {
  // Set before anything else here, because the init handlers run by InitAll read the block of
  // axis_. An index other than kTiltCross, such as -1 for no tab, counts as longitudinal.
  axis_ = TabControl1->currentIndex() == kTiltCross ? kTiltCross : kTiltLong;
  QWidget* tab = TabControl1->currentWidget();
  if (page_->parentWidget() != tab) {
    // Adding the page to another tab's layout changes its parent, and Qt hides a widget when its
    // parent changes, hence the show() that follows.
    tab->layout()->addWidget(page_);
    page_->show();
  }
  ShowAxisLabels();
  TSpinExtEdit::InitAll(this);
}

void TKrenJust_Form::ShowAxisLabels() {
  StaticText4->setText(axis_ == kTiltCross ? kCrossLabel : kLongLabel);
  StaticText9->setText(StaticText4->text());
}

// Marks that there is something to apply; a successful Apply and FormShow take the mark back.
void TKrenJust_Form::Changed() { Button3->setEnabled(true); }

void TKrenJust_Form::CheckBox1Click() { Changed(); }

void TKrenJust_Form::Capture(TSpinExtEdit* edit, float TSensorCalibration::*field, const QString& literal) {
  // Taken once, before the question, so the value asked about is the one stored even if the timer
  // updates ExtText1 in the meantime. Declining leaves the edit and the record as they were. The
  // field passed in must be the one that belongs to the edit.
  const float reading = float(ExtText1->value());
  if (!CaptureReading(prompts_, kTiltQuestionCaption, literal, reading)) return;
  // The edit shows the reading before the check, and the record stores what the edit holds, so the
  // check sees what is written.
  edit->setValue(reading);
  adj_.SetPoint(axis_, field, edit->value());
  // The capture applies at once: the both-zero rule would overwrite the reading just taken.
  Apply(ZeroValues::Keep);
}

void TKrenJust_Form::SpeedButton1Click() {
  // Both sensor buttons carry the same caption, so the origin names the point instead of the
  // button. It covers the write that Capture makes through Apply.
  const TSession::WriteOrigin origin(session_, OriginIn(this, QStringLiteral("Датчик, точка 1")));
  Capture(SpinExtEdit6, &TSensorCalibration::Reading1, QStringLiteral("Показания датчика крена в точке 1 : "));
}

void TKrenJust_Form::SpeedButton2Click() {
  const TSession::WriteOrigin origin(session_, OriginIn(this, QStringLiteral("Датчик, точка 2")));
  Capture(SpinExtEdit1, &TSensorCalibration::Reading2, QStringLiteral("Показания датчика крена в точке 2 : "));
}

// Returns false when the check refuses the points; then nothing is stored and the apply button
// keeps its state. The zeros argument decides whether the check may replace points that are both
// zero.
bool TKrenJust_Form::Apply(ZeroValues zeros) {
  // Only the selected tab's points are checked; both blocks are written.
  if (!CheckSensitivity(points_, kSensitivityThreshold, kTiltSensitivityMessage, prompts_, zeros)) return false;
  // The box is read here and not when it is clicked, so adj_.CutOff follows it from one Apply to
  // the next.
  adj_.CutOff = CheckBox1->isChecked();
  adj_.Store(session_.Image().TiltCapacityReduction);
  Button3->setEnabled(false);
  return true;
}

void TKrenJust_Form::Button3Click() {
  const TSession::WriteOrigin origin(session_, OriginIn(this, Button3));
  Apply();
}

// Hiding the panel takes away the buttons, so a second levelling cannot be started during the
// first. The cut-off box stays in view, and the Apply after the wait reads it as it stands then.
void TKrenJust_Form::ShowLevelling(bool waiting) {
  TabControl1->setVisible(!waiting);
  Panel1->setVisible(!waiting);
  Label1->setVisible(waiting);
}

// Levels in two writes. The first clears the offsets so that the instrument reports the bare
// tilts; after the wait these tilts are taken from the live block as the new offsets and written
// by the second. Swapping the steps would measure the tilt with the old offsets still applied.
void TKrenJust_Form::Button2Click() {
  const TSession::WriteOrigin origin(session_, OriginIn(this, Button2));
  if (!prompts_.AskYesNo(kTiltQuestionCaption, kLevelQuestion, PromptIcon::Warning)) return;
  adj_.ClearOffsets();
  // A refused check wrote nothing: the instrument would not report tilts without offsets.
  if (!Apply()) return;
  // Remembered because isVisible() alone cannot tell a reopened dialog from this one: started in
  // opening 3, closed and shown again, openings_ is 4 and the rest is skipped.
  const int opening = openings_;
  ShowLevelling(true);
  // Events go on being handled here, so Timer1 keeps ticking and the engineer can close the
  // window. Timer1Timer may also close it, when the tilt sensor flag disappears.
  WaitProcessingEvents(kLevellingWaitMs);
  // Closed (or closed and opened again) during the wait, or the link gone: nothing more is written.
  if (!isVisible() || opening != openings_ || !session_.IsConnected()) return;
  adj_.SetOffsetsFromLive(session_.Live());
  Apply();
  ShowLevelling(false);
}

void TKrenJust_Form::Timer1Timer() {
  const TLiveBlock& live = session_.Live();
  if (!(live.Flags() & CraneFlags::TiltSensor)) {
    // The sensor is no longer flagged as present, so the dialog closes itself. The timer is
    // stopped first so that no further tick arrives for a closed dialog.
    Timer1->stop();
    close();
    return;
  }
  const bool cross = axis_ == kTiltCross;
  // Both values follow the selected tab and are shown unscaled. Capture takes its reading from
  // ExtText1, so this line also decides which sensor's voltage is stored.
  ExtText1->setValue(cross ? live.TiltCrossInput() : live.TiltLongInput());
  ExtText2->setValue(cross ? live.TiltCross() : live.TiltLong());
}

void TKrenJust_Form::Button1Click() { close(); }

QList<IScreenshotSteps::Step> TKrenJust_Form::MoreScreenshots() {
  return {{QStringLiteral("TKrenJust_Form-levelling.png"), [this]() -> QWidget* {
             // Puts up the notice alone, without the question, the writes or the wait of a real
             // levelling; the next FormShow takes it down.
             ShowLevelling(true);
             return this;
           }}};
}

}  // namespace erm
