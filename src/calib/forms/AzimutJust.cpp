/*
 * Lets the engineer set two calibration points of the slewing angle and writes them to the
 * instrument as one block. Each opening loads the block into copy_, fills the edits from it and
 * starts the timer that refreshes the live displays. From then on the edits' change handlers keep
 * copy_ in step, and Apply is the one place that writes it. The apply and OK buttons and an agreed
 * capture all end there, each having named itself first through a WriteOrigin.
 */
#include "calib/forms/AzimutJust.h"

#include <QApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include "config/ConfigBlocks.h"
#include "controls/ValueText.h"
#include "ui/ButtonLooks.h"
#include "ui/FormPlacement.h"
#include "ui/WriteOrigins.h"

namespace erm {

namespace {
const QString kAzimuthPattern = QStringLiteral("##0°");
const QColor kRed(0xFF, 0x00, 0x00);

QString AzimuthQuestion(int point) { return QStringLiteral("Показания датчика азимута в точке %1 : ").arg(point); }

// On a child widget the Window role is painted only while autoFillBackground is on. An invalid
// text colour, the default, leaves the present one.
void SetColours(QWidget* w, const QColor& background, const QColor& text = {}) {
  QPalette p = w->palette();
  p.setColor(QPalette::Window, background);
  if (text.isValid()) p.setColor(QPalette::WindowText, text);
  w->setPalette(p);
}
}  // namespace

TAzimutJust_Form::TAzimutJust_Form(TSession& session, IPrompts& prompts, QWidget* parent)
    : TCalibrationWindow(parent, "AzimutJust_Form", kAzimuthCaption), session_(session), prompts_(prompts) {

  ExtText1 = MakeExtText(this, "ExtText1", QStringLiteral("#####0.000 "));
  ExtText2 = MakeExtText(this, "ExtText2", kAzimuthPattern);
  ExtText2->setAutoFillBackground(true);
  QGroupBox* current =
      MakeCurrentGroup(this, {{QStringLiteral("Показания датчика:"), ExtText1}, {QStringLiteral("Азимут:"), ExtText2}});

  const QString readingPattern = QStringLiteral("  #####0.00");
  // The lower bound keeps a reading above zero: the 0 that CheckSensitivity may put into the point
  // 1 edit comes out as 1e-7.
  SpinExtEdit6 = MakeSpinEdit(this, "SpinExtEdit6", readingPattern, 1e-7L, 100, 0.01L);
  SpinExtEdit1 = MakeSpinEdit(this, "SpinExtEdit1", readingPattern, 1e-7L, 100, 0.01L);
  SpinExtEdit8 = MakeSpinEdit(this, "SpinExtEdit8", kAzimuthPattern, -0.00001L, 359, 1);
  SpinExtEdit2 = MakeSpinEdit(this, "SpinExtEdit2", kAzimuthPattern, 0.000001L, 359, 1);
  SpeedButton1 = MakeSpeedButton(this, "SpeedButton1", QStringLiteral("Датчик"));
  SpeedButton2 = MakeSpeedButton(this, "SpeedButton2", QStringLiteral("Датчик"));
  // The braces fill TPointEdits by position: reading 1, reading 2, value 1, value 2. All four have
  // the same type, so a swap would still compile.
  QGroupBox* points = MakePointsGroup(this, {SpinExtEdit6, SpinExtEdit1, SpinExtEdit8, SpinExtEdit2}, SpeedButton1,
                                      SpeedButton2, QStringLiteral("Азимут:"));

  StaticText5 = new QLabel(this);
  StaticText5->setObjectName(QStringLiteral("StaticText5"));
  StaticText5->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  StaticText5->setAutoFillBackground(true);
  StaticText5->setMinimumWidth(110);
  StaticText5->setAlignment(Qt::AlignCenter);
  QFont zoneFont = StaticText5->font();
  zoneFont.setBold(true);
  StaticText5->setFont(zoneFont);
  auto* zone = new QHBoxLayout;
  zone->addWidget(new QLabel(QStringLiteral("Запретная зона:"), this));
  zone->addWidget(StaticText5);
  zone->addStretch();

  Button3 = MakeButton(this, "Button3", QStringLiteral("Применить"));
  Button22 = MakeButton(this, "Button22", QStringLiteral("OK"));
  Button1 = MakeButton(this, "Button1", QStringLiteral("ОТМЕНА"));
  BitBtn1 = MakeButton(this, "BitBtn1", QStringLiteral("Дополнительно"));
  QFont bold = BitBtn1->font();
  bold.setBold(true);
  BitBtn1->setFont(bold);
  SetCaptionColour(BitBtn1, Qt::red);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(BitBtn1);
  buttons->addStretch();
  buttons->addWidget(Button3);
  buttons->addWidget(Button22);
  buttons->addWidget(Button1);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(current);
  layout->addWidget(points);
  layout->addLayout(zone);
  layout->addLayout(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);

  Timer1 = new QTimer(this);
  Timer1->setObjectName(QStringLiteral("Timer1"));
  Timer1->setInterval(kAzimuthTimerMs);

  SpinExtEdit6->setOnInit([this](QObject*, int32_t, int32_t, Extended& v) { v = FieldValue(copy_.Reading1); });
  SpinExtEdit1->setOnInit([this](QObject*, int32_t, int32_t, Extended& v) { v = FieldValue(copy_.Reading2); });
  SpinExtEdit8->setOnInit([this](QObject*, int32_t, int32_t, Extended& v) { v = FieldValue(copy_.Value1); });
  SpinExtEdit2->setOnInit([this](QObject*, int32_t, int32_t, Extended& v) { v = FieldValue(copy_.Value2); });
  SpinExtEdit6->setOnChangeValue([this](QObject* s, Extended o, Extended n) { SpinExtEdit6ChangeValue(s, o, n); });
  SpinExtEdit1->setOnChangeValue([this](QObject* s, Extended o, Extended n) { SpinExtEdit1ChangeValue(s, o, n); });
  SpinExtEdit8->setOnChangeValue([this](QObject* s, Extended o, Extended n) { SpinExtEdit8ChangeValue(s, o, n); });
  SpinExtEdit2->setOnChangeValue([this](QObject* s, Extended o, Extended n) { SpinExtEdit2ChangeValue(s, o, n); });
  connect(SpeedButton1, &QPushButton::clicked, this, &TAzimutJust_Form::SpeedButton1Click);
  connect(SpeedButton2, &QPushButton::clicked, this, &TAzimutJust_Form::SpeedButton2Click);
  connect(Button3, &QPushButton::clicked, this, &TAzimutJust_Form::Button3Click);
  connect(Button22, &QPushButton::clicked, this, &TAzimutJust_Form::Button22Click);
  connect(Button1, &QPushButton::clicked, this, &TAzimutJust_Form::Button1Click);
  CloseOnEscape(this);
  // Tab in reading order: "Дополнительно" stands first in the button row
  setTabOrder(SpinExtEdit2, BitBtn1);
  setTabOrder(BitBtn1, Button3);
  connect(BitBtn1, &QPushButton::clicked, this, &TAzimutJust_Form::BitBtn1Click);
  connect(Timer1, &QTimer::timeout, this, &TAzimutJust_Form::Timer1Timer);
  SetZoneLook(false);
  FormCreate();
}

// The dialog has a task bar button of its own: as a window without a transient parent it is not
// grouped under the main window.
void TAzimutJust_Form::FormCreate() {
  // Asking for the id makes Qt create the native window, without which windowHandle() would still
  // be null here.
  winId();
  if (QWindow* w = windowHandle()) w->setTransientParent(nullptr);
}

void TAzimutJust_Form::FormShow() {
  if (QWindow* w = windowHandle()) w->setTransientParent(nullptr);  // showing sets it again
  CenterForm(this);
  // The order matters: copy_ must be loaded before InitAll fills the edits from it, the colours
  // come afterwards to cover any change marks the filling made, and ShowZone reads the filled
  // edits.
  LoadCalibration(mem::AzimuthCalibration, copy_);
  ReadRailwaySettings(session_.Image());
  // Tested after the read above, so the button follows the ModeChoice the image holds at this
  // opening; it stays hidden for 0xFF.
  BitBtn1->setVisible(session_.Image().RailwaySettings.ModeChoice != 0xFF);
  TSpinExtEdit::InitAll(this);
  ColourPointEdits({SpinExtEdit6, SpinExtEdit1, SpinExtEdit8, SpinExtEdit2});
  Button1->setFocus();
  ShowZone();
  Timer1->start();
}

void TAzimutJust_Form::FormClose() { Timer1->stop(); }

// Point 2 comes first in the text: with 120 in the point 1 edit and 30 in the point 2 edit it
// reads 30° - 120°.
void TAzimutJust_Form::ShowZone() {
  StaticText5->setText(FormatValue(kAzimuthPattern, SpinExtEdit2->value()) + QStringLiteral(" - ") +
                       FormatValue(kAzimuthPattern, SpinExtEdit8->value()));
}

// In the alarm look both backgrounds are red and the zone text turns black, since its usual red
// would vanish on them.
void TAzimutJust_Form::SetZoneLook(bool alarm) {
  const QColor face = QApplication::palette().color(QPalette::Button);
  ExtText2->setColor(alarm ? kRed : face);
  SetColours(StaticText5, alarm ? kRed : face, alarm ? QColor(Qt::black) : kRed);
}

void TAzimutJust_Form::Timer1Timer() {
  ++ticks_;
  const TLiveBlock& live = session_.Live();
  ExtText1->setValue(live.AzimuthInput());
  ExtText2->setValue(live.Azimuth());
  // While the limit is reported, odd ticks show the alarm look and even ones the plain look, so at
  // 240 ms per tick a full blink takes 480 ms. Once the limit clears, the next tick restores the
  // plain look.
  SetZoneLook(live.AzimuthLimit() && (ticks_ & 1));
}

void TAzimutJust_Form::SpinExtEdit6ChangeValue(QObject* Sender, Extended, Extended NewValue) {
  // The edit works in Extended but the block holds single precision, so the value is narrowed
  // here. copy_ changes at once, the instrument only at the next Apply.
  copy_.Reading1 = StoredValue(NewValue);
  MarkChanged(Sender, kChangedReadingColor);
}

void TAzimutJust_Form::SpinExtEdit1ChangeValue(QObject* Sender, Extended, Extended NewValue) {
  copy_.Reading2 = StoredValue(NewValue);
  MarkChanged(Sender, kChangedReadingColor);
}

void TAzimutJust_Form::SpinExtEdit8ChangeValue(QObject* Sender, Extended, Extended NewValue) {
  copy_.Value1 = StoredValue(NewValue);
  MarkChanged(Sender, kChangedValueColor);
  ShowZone();
}

void TAzimutJust_Form::SpinExtEdit2ChangeValue(QObject* Sender, Extended, Extended NewValue) {
  copy_.Value2 = StoredValue(NewValue);
  MarkChanged(Sender, kChangedValueColor);
  ShowZone();
}

// One reading for the question, the edit and the stored field: the poll may bring a new live block
// while the question is open, and what the engineer agreed to is what is checked and written.
void TAzimutJust_Form::Capture(int point, TSpinExtEdit* edit, float& field) {
  const float reading = session_.Live().AzimuthInput();
  if (!CaptureReading(prompts_, kAzimuthCaption, AzimuthQuestion(point), reading)) return;
  edit->setValue(reading);
  // The field takes the edit's value, not the raw reading, so it holds what the edit's range let
  // through: a reading of 0 is stored as 1e-7, one of 120 as 100.
  field = StoredValue(edit->value());
  // The capture has just set its reading: the both-zero rule would overwrite it with 1e-7 or 1.
  Apply(ZeroValues::Keep);
}

void TAzimutJust_Form::SpeedButton1Click() {
  // The origin has to exist before Capture, which writes at once when the engineer agrees. That
  // write carries the whole of copy_, other changed edits included.
  const TSession::WriteOrigin origin(session_, OriginIn(this, QStringLiteral("Датчик, точка 1")));
  Capture(1, SpinExtEdit6, copy_.Reading1);
}

void TAzimutJust_Form::SpeedButton2Click() {
  const TSession::WriteOrigin origin(session_, OriginIn(this, QStringLiteral("Датчик, точка 2")));
  Capture(2, SpinExtEdit1, copy_.Reading2);
}

bool TAzimutJust_Form::Apply(ZeroValues zeros) {
  // The check comes first because it may put new readings into the edits, whose change handlers
  // pass them on to copy_. When it fails, nothing is written.
  if (!CheckSensitivity({SpinExtEdit6, SpinExtEdit1, SpinExtEdit8, SpinExtEdit2}, kSensitivityThreshold,
                        kAzimuthSensitivityMessage, prompts_, zeros))
    return false;
  copy_.Offset = 0;
  // The change handlers update only Value1 and Value2, so the limits are brought level here: with
  // azimuths 120 and 30, Limit1 goes out as 120 and Limit2 as 30.
  copy_.Limit1 = StoredValue(SpinExtEdit8->value());
  copy_.Limit2 = StoredValue(SpinExtEdit2->value());
  if (StoreCalibration(mem::AzimuthCalibration, copy_)) return true;
  prompts_.Message(AppCaption(), kCalibrationWriteError, PromptIcon::None);
  return false;
}

void TAzimutJust_Form::Button3Click() {
  const TSession::WriteOrigin origin(session_, OriginIn(this, Button3));
  Apply(ZeroValues::Substitute);
}

void TAzimutJust_Form::Button22Click() {
  const TSession::WriteOrigin origin(session_, OriginIn(this, Button22));
  Apply(ZeroValues::Substitute);
  close();
}

// A capture that was already written stays in the instrument; closing only drops changes not yet
// applied.
void TAzimutJust_Form::Button1Click() { close(); }
void TAzimutJust_Form::BitBtn1Click() { emit RailwaySettingsRequested(); }

}  // namespace erm
