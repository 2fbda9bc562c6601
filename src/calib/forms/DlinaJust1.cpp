/*
 * Edits the two points of the boom length calibration without an apply button: a change only sets
 * pending_, and the block goes to the instrument later, from the timer or on closing. Opening
 * loads the block into copy_, fills the edits and starts the timer. Typed changes and agreed
 * captures take the same way, through the edits' change handlers, to AutomaticWrite. That method
 * gathers all four edits into copy_ and resets pending_ and the tick count, which together decide
 * when the timer may write again.
 */
#include "calib/forms/DlinaJust1.h"

#include <QGroupBox>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "calib/forms/CalibrationForms.h"
#include "ui/FormPlacement.h"
#include "ui/WriteOrigins.h"

namespace erm {

QString LengthQuestion(int point) {
  return QStringLiteral("Показания датчика длины в точке %1 : ").arg(point);
}

TDlinaJust1_Form::TDlinaJust1_Form(TSession& session, IPrompts& prompts, QWidget* parent)
    : TCalibrationWindow(parent, "DlinaJust1_Form", kLengthCaption), session_(session), prompts_(prompts) {

  ExtText1 = MakeExtText(this, "ExtText1", QStringLiteral("#####0.000 V"));
  ExtText2 = MakeExtText(this, "ExtText2", QStringLiteral("##0.00 м"));
  ExtText2->setValueMin(0.000001L);
  ExtText2->setValueMax(200);
  QGroupBox* current = MakeCurrentGroup(
      this, {{QStringLiteral("Показания датчика:"), ExtText1}, {QStringLiteral("Длина стрелы:"), ExtText2}});

  const QString readingPattern = QStringLiteral("  #####0.00 V");
  SpinExtEdit6 = MakeSpinEdit(this, "SpinExtEdit6", readingPattern, 1e-7L, 100, 0.01L);
  SpinExtEdit1 = MakeSpinEdit(this, "SpinExtEdit1", readingPattern, 1e-7L, 100, 0.01L);
  SpinExtEdit8 = MakeSpinEdit(this, "SpinExtEdit8", QStringLiteral("##0.00 м"), -0.00001L, 200, 0.01L);
  SpinExtEdit2 = MakeSpinEdit(this, "SpinExtEdit2", QStringLiteral("##0.00 м"), 0.000001L, 200, 0.01L);
  // Set before the change handlers are attached below, so these starting values do not raise
  // pending_ and cause a write.
  SpinExtEdit6->setValue(99);
  SpinExtEdit1->setValue(99);
  SpinExtEdit8->setValue(200);
  SpinExtEdit2->setValue(200);
  SpeedButton1 = MakeSpeedButton(this, "SpeedButton1", QStringLiteral("Датчик"));
  SpeedButton2 = MakeSpeedButton(this, "SpeedButton2", QStringLiteral("Датчик"));
  QGroupBox* points = MakePointsGroup(this, {SpinExtEdit6, SpinExtEdit1, SpinExtEdit8, SpinExtEdit2}, SpeedButton1,
                                      SpeedButton2, QStringLiteral("Длина стрелы:"));
  Button1 = MakeButton(this, "Button1", QStringLiteral("ЗАКРЫТЬ"));

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(current);
  layout->addWidget(points);
  layout->addWidget(Button1, 0, Qt::AlignRight);
  layout->setSizeConstraint(QLayout::SetFixedSize);

  Timer1 = new QTimer(this);
  Timer1->setObjectName(QStringLiteral("Timer1"));
  Timer1->setInterval(kLengthTimerMs);

  SpinExtEdit6->setOnInit([this](QObject*, int32_t, int32_t, Extended& v) { v = FieldValue(copy_.Reading1); });
  SpinExtEdit1->setOnInit([this](QObject*, int32_t, int32_t, Extended& v) { v = FieldValue(copy_.Reading2); });
  SpinExtEdit8->setOnInit([this](QObject*, int32_t, int32_t, Extended& v) { v = FieldValue(copy_.Value1); });
  SpinExtEdit2->setOnInit([this](QObject*, int32_t, int32_t, Extended& v) { v = FieldValue(copy_.Value2); });
  // One handler serves both readings and another both lengths; neither keeps the new value,
  // because AutomaticWrite reads all four edits itself.
  const auto readingChanged = [this](QObject* s, Extended o, Extended n) { SpinExtEdit6ChangeValue(s, o, n); };
  const auto lengthChanged = [this](QObject* s, Extended o, Extended n) { SpinExtEdit8ChangeValue(s, o, n); };
  SpinExtEdit6->setOnChangeValue(readingChanged);
  SpinExtEdit1->setOnChangeValue(readingChanged);
  SpinExtEdit8->setOnChangeValue(lengthChanged);
  SpinExtEdit2->setOnChangeValue(lengthChanged);
  connect(SpeedButton1, &QPushButton::clicked, this, &TDlinaJust1_Form::SpeedButton1Click);
  connect(SpeedButton2, &QPushButton::clicked, this, &TDlinaJust1_Form::SpeedButton2Click);
  connect(Button1, &QPushButton::clicked, this, &TDlinaJust1_Form::Button1Click);
  CloseOnEscape(this);
  connect(Timer1, &QTimer::timeout, this, &TDlinaJust1_Form::Timer1Timer);
}

void TDlinaJust1_Form::FormShow() {
  CenterForm(this);
  // copy_ is loaded before InitAll, whose handlers read it, and the colours follow to cover any
  // change mark the filling made.
  LoadCalibration(mem::LengthCalibration, copy_);
  TSpinExtEdit::InitAll(this);
  ColourPointEdits({SpinExtEdit6, SpinExtEdit1, SpinExtEdit8, SpinExtEdit2});
  Button1->setFocus();
  Timer1->start();
}

void TDlinaJust1_Form::FormClose() {
  Timer1->stop();
  // A change typed just before closing has had no tick yet; it would otherwise be lost, because the
  // next opening loads the edits from the instrument again.
  if (pending_) AutomaticWrite();
}

void TDlinaJust1_Form::Timer1Timer() {
  ++ticks_;
  const TLiveBlock& live = session_.Live();
  ShowSensorInput(ExtText1, live.BoomLengthInput());
  ExtText2->setValue(live.BoomLength());
  // A negative input gives nothing to capture, so both buttons stay disabled until a later tick
  // finds the channel present.
  for (QPushButton* b : {SpeedButton1, SpeedButton2}) b->setEnabled(InputPresent(live.BoomLengthInput()));
  // This second step makes the count rise by 2 per timeout: after a write has reset it to 0, it
  // stands at 2 on the first timeout and at 4 on the second, the first to pass the test below.
  // After a longer quiet spell it is already above 3, and a change goes out at the next timeout.
  ++ticks_;
  // two writes stay at least two ticks apart
  if (pending_ && ticks_ > 3) AutomaticWrite();
}

void TDlinaJust1_Form::AutomaticWrite() {
  // written a few ticks after the engineer's entry (or at closing), by no button of its own
  const TSession::WriteOrigin origin(session_, OriginIn(this, QStringLiteral("ввод значения")));
  copy_.Reading1 = StoredValue(SpinExtEdit6->value());
  copy_.Reading2 = StoredValue(SpinExtEdit1->value());
  copy_.Value1 = StoredValue(SpinExtEdit8->value());
  copy_.Value2 = StoredValue(SpinExtEdit2->value());
  // The limits in copy_ are not set here and go back as they were loaded.
  copy_.Offset = 0;
  StoreCalibration(mem::LengthCalibration, copy_);
  pending_ = false;
  ticks_ = 0;
}

void TDlinaJust1_Form::SpinExtEdit6ChangeValue(QObject* Sender, Extended, Extended) {
  pending_ = true;
  MarkChanged(Sender, kChangedReadingColor);
}

void TDlinaJust1_Form::SpinExtEdit8ChangeValue(QObject*, Extended, Extended) { pending_ = true; }

void TDlinaJust1_Form::Capture(int point, TSpinExtEdit* edit) {
  // Taken once, so the reading in the question is the one that is set. The presence test is
  // repeated here because the buttons only reflect the last tick.
  const float reading = session_.Live().BoomLengthInput();
  if (!InputPresent(reading)) return;
  // A changed value raises pending_ through the edit's handler, so the capture is written by the
  // timer or on closing, not here.
  if (CaptureReading(prompts_, kLengthCaption, LengthQuestion(point), reading)) edit->setValue(reading);
}

void TDlinaJust1_Form::SpeedButton1Click() { Capture(1, SpinExtEdit6); }
void TDlinaJust1_Form::SpeedButton2Click() { Capture(2, SpinExtEdit1); }
void TDlinaJust1_Form::Button1Click() { close(); }

}  // namespace erm
