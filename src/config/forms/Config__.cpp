/*
 * Shows the crane configuration held in the session's device image, keeps dependent controls
 * consistent while the engineer edits, and writes the configuration blocks on request. FormShow
 * fills the controls with filling_ set, which keeps the click rules and Edited quiet; after that,
 * each change passes through a handler that enables the apply button. Capacities and delays reach
 * the image at every change, while the flags, sensor offset and rod coefficient are collected only
 * in SpeedButton2Click. HoldLimits therefore keeps a copy of the capacities and delays, and
 * hideEvent puts it back when the dialog closes. The copy must be taken before the filling and
 * renewed after an apply, or closing would restore the wrong values.
 */
#include "config/forms/Config__.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include "config/ConfigBlocks.h"
#include "config/forms/DialogParts.h"
#include "session/Session.h"
#include "ui/FormPlacement.h"
#include "ui/WriteOrigins.h"

namespace erm {

using namespace config_detail;

namespace {
const QString kCapacityFormat = QStringLiteral("#####0.00 T");
const QString kDelayFormat = QStringLiteral("#####0.0  c");
// The dialog's own limits; the delays stop where the instrument's range ends (kCutOffDelayRule).
constexpr TValueRange kOffsetRange{1e-9L, 5};
constexpr TValueRange kRodRange{-5, 5};
constexpr TValueRange kCapacityRange{0.1L, 9999};
// In tenths this is 2 to 255, so the upper limit is also the largest count a uint8_t delay can
// hold.
constexpr TValueRange kDelayRange{0.2L, 25.5L};

// Takes the field as a member pointer, so a spin control's address and its field rule can both be
// derived from the same member and cannot drift apart.
uint32_t ConfigAddress(float TCraneConfig::*field) { return FieldAddress(mem::CraneConfig, FieldOf(field)); }
uint32_t DelayAddress(uint8_t TCutOffDelays::*field) { return FieldAddress(mem::CutOffDelays, FieldOf(field)); }

// A label and its value control side by side in a group's grid.
void AddRow(QGridLayout* grid, QLabel* label, QWidget* edit) {
  // Taken once, before anything is added: the label may grow the grid, and a second rowCount()
  // would put the edit one row lower. With radio buttons in rows 0 and 1 the pair lands in row 2.
  // Qt reports one row even for an empty grid, so there the first pair lands in row 1 and row 0
  // stays empty.
  const int row = grid->rowCount();
  grid->addWidget(label, row, 0);
  grid->addWidget(edit, row, 1);
}

// Hidden controls keep their room, so switching the crane type does not resize the dialog.
void KeepRoomWhenHidden(QWidget* w) {
  // sizePolicy() returns a copy, so the changed policy has to be set back on the widget to take
  // effect.
  QSizePolicy p = w->sizePolicy();
  p.setRetainSizeWhenHidden(true);
  w->setSizePolicy(p);
}
}  // namespace

// Keeps a reference to the session, which must outlive the dialog. No device values are loaded
// here; that waits for FormShow at each showing.
TConfig_Form::TConfig_Form(TSession& session, IPrompts& prompts, QWidget* parent)
    : QDialog(parent), session_(session) {
  Q_UNUSED(prompts);  // the dialog reports nothing: a failed write shows as the lost link
  setObjectName("Config_Form");
  setWindowTitle(QStringLiteral("Конфигурация крана"));

  auto* columns = new QHBoxLayout(ScrollingBody(this));
  columns->setContentsMargins(10, 10, 10, 10);
  columns->setSpacing(10);
  auto* left = new QVBoxLayout;
  auto* right = new QVBoxLayout;
  columns->addLayout(left);
  columns->addLayout(right);
  BuildCraneColumn(left);
  BuildLimitsColumn(right);
  SetDialogBorder(this);
  // Comes last because it dereferences controls that the two column builders create; until then
  // those pointers hold no valid value.
  ConnectEvents();
}

// The crane's kind, its force sensors, which sensors it has and the auxiliary force sensor.
void TConfig_Form::BuildCraneColumn(QVBoxLayout* left) {
  GroupBox1 = Named(new QGroupBox(QStringLiteral("Тип крана "), this), "GroupBox1");
  {
    auto* v = new QVBoxLayout(GroupBox1);
    // Qt makes radio buttons exclusive among siblings of one parent. Having the group box as
    // parent lets these three exclude each other without touching the choices in the other groups.
    RadioButton1 = Named(new QRadioButton(QStringLiteral("Стреловой кран с телескопической стрелой"), GroupBox1), "RadioButton1");
    RadioButton2 = Named(new QRadioButton(QStringLiteral("Стреловой кран со стрелой фиксированной длины"), GroupBox1), "RadioButton2");
    RadioButton3 = Named(new QRadioButton(QStringLiteral("Кран - трубоукладчик"), GroupBox1), "RadioButton3");
    v->addWidget(RadioButton1);
    v->addWidget(RadioButton2);
    v->addWidget(RadioButton3);
  }
  left->addWidget(GroupBox1);

  GroupBox2 = Named(new QGroupBox(QStringLiteral("Датчики усилия (давления) "), this), "GroupBox2");
  {
    auto* g = new QGridLayout(GroupBox2);
    RadioButton4 = Named(new QRadioButton(QStringLiteral("Расположены в грузовом канате"), GroupBox2), "RadioButton4");
    RadioButton5 = Named(new QRadioButton(QStringLiteral("Расположены в растяжке или г/цилиндре"), GroupBox2), "RadioButton5");
    g->addWidget(RadioButton4, 0, 0, 1, 2);
    g->addWidget(RadioButton5, 1, 0, 1, 2);
    Label1 = Named(new QLabel(QStringLiteral("Показания разгруж. датчиков:"), GroupBox2), "Label1");
    SpinExtEdit1 = MakeSpin(GroupBox2, "SpinExtEdit1", QStringLiteral("#####0.00 V"),
                            FieldOf(&TCraneConfig::ForceSensorOffset), ConfigAddress(&TCraneConfig::ForceSensorOffset),
                            kOffsetRange, 0.01L);
    AddRow(g, Label1, SpinExtEdit1);
  }
  left->addWidget(GroupBox2);

  GroupBox3 = Named(new QGroupBox(QStringLiteral("Наличие датчиков: "), this), "GroupBox3");
  {
    auto* v = new QVBoxLayout(GroupBox3);
    CheckBox3 = Named(new QCheckBox(QStringLiteral("датчик азимута"), GroupBox3), "CheckBox3");
    CheckBox2 = Named(new QCheckBox(QStringLiteral("датчик кренов платформы"), GroupBox3), "CheckBox2");
    CheckBox4 = Named(new QCheckBox(QStringLiteral("датчик опасного приближения к ЛЭП"), GroupBox3), "CheckBox4");
    CheckBox1 = Named(new QCheckBox(QStringLiteral("датчик силы ветра"), GroupBox3), "CheckBox1");
    // Only a starting caption: FormShow replaces it according to the stored power-line flag, and
    // later the click rules keep it matching.
    CheckBox5 = Named(new QCheckBox(kHookLimiterViaPowerLineCaption, GroupBox3), "CheckBox5");
    for (QCheckBox* c : {CheckBox3, CheckBox2, CheckBox4, CheckBox1, CheckBox5}) v->addWidget(c);
  }
  left->addWidget(GroupBox3);

  GroupBox5 = Named(new QGroupBox(QStringLiteral("Вспом. датчик усилия:"), this), "GroupBox5");
  {
    auto* g = new QGridLayout(GroupBox5);
    RadioButton6 = Named(new QRadioButton(QStringLiteral("не используется"), GroupBox5), "RadioButton6");
    RadioButton7 = Named(new QRadioButton(QStringLiteral("датчик усилия вспомогательного подъема"), GroupBox5), "RadioButton7");
    RadioButton8 = Named(new QRadioButton(QStringLiteral("датчик давления в штоке гидроцилиндра"), GroupBox5), "RadioButton8");
    g->addWidget(RadioButton6, 0, 0, 1, 2);
    g->addWidget(RadioButton7, 1, 0, 1, 2);
    g->addWidget(RadioButton8, 2, 0, 1, 2);
    Label2 = Named(new QLabel(QStringLiteral("Коэффициент штока:"), GroupBox5), "Label2");
    SpinExtEdit2 = MakeSpin(GroupBox5, "SpinExtEdit2", QStringLiteral("#0.000"), FieldOf(&TCraneConfig::RodCoefficient),
                            ConfigAddress(&TCraneConfig::RodCoefficient), kRodRange, 0.01L);
    AddRow(g, Label2, SpinExtEdit2);
    // The coefficient belongs to the rod pressure choice alone, so the pair starts disabled and
    // AuxSensorControls enables it when RadioButton8 is chosen.
    Label2->setEnabled(false);
    SpinExtEdit2->setEnabled(false);
  }
  left->addWidget(GroupBox5);
  left->addStretch();
}

// What cuts the crane off, the capacities of the special motions, the cut-off delays and the buttons.
void TConfig_Form::BuildLimitsColumn(QVBoxLayout* right) {
  GroupBox4 = Named(new QGroupBox(QStringLiteral("Отключать, если: "), this), "GroupBox4");
  {
    auto* v = new QVBoxLayout(GroupBox4);
    CheckBox6 = Named(new QCheckBox(QStringLiteral("Стрела над кабиной"), GroupBox4), "CheckBox6");
    CheckBox7 = Named(new QCheckBox(QStringLiteral("Min вылет"), GroupBox4), "CheckBox7");
    CheckBox8 = Named(new QCheckBox(QStringLiteral("Max вылет"), GroupBox4), "CheckBox8");
    CheckBox9_ = Named(new QCheckBox(QStringLiteral("Неисправность датчиков"), GroupBox4), "CheckBox9_");
    for (QCheckBox* c : {CheckBox6, CheckBox7, CheckBox8, CheckBox9_}) v->addWidget(c);
  }
  right->addWidget(GroupBox4);

  GroupBox6 = Named(new QGroupBox(QStringLiteral("Грузоподъемность при:"), this), "GroupBox6");
  {
    auto* g = new QGridLayout(GroupBox6);
    // Label and edit numbers cross in this group: Label4 goes with SpinExtEdit3 (fast lift),
    // Label3 with SpinExtEdit4 (telescoping). ApplyVisibility relies on the second pair.
    Label4 = Named(new QLabel(QStringLiteral("ускоренном подъеме"), GroupBox6), "Label4");
    SpinExtEdit3 = MakeSpin(GroupBox6, "SpinExtEdit3", kCapacityFormat, kFastLiftCapacityField,
                            mem::FastLiftCapacity.addr, kCapacityRange, 0.05L);
    AddRow(g, Label4, SpinExtEdit3);
    Label3 = Named(new QLabel(QStringLiteral("телескопировании"), GroupBox6), "Label3");
    SpinExtEdit4 = MakeSpin(GroupBox6, "SpinExtEdit4", kCapacityFormat, kTelescopingCapacityField,
                            mem::TelescopingCapacity.addr, kCapacityRange, 0.05L);
    AddRow(g, Label3, SpinExtEdit4);
  }
  right->addWidget(GroupBox6);

  GroupBox7 = Named(new QGroupBox(QStringLiteral("Задержка отключения при:"), this), "GroupBox7");
  {
    auto* g = new QGridLayout(GroupBox7);
    Label5 = Named(new QLabel(QStringLiteral("перегрузке"), GroupBox7), "Label5");
    SpinExtEdit5 = MakeSpin(GroupBox7, "SpinExtEdit5", kDelayFormat, FieldOf(&TCutOffDelays::OverloadDelay),
                            DelayAddress(&TCutOffDelays::OverloadDelay), kDelayRange, 0.1L);
    AddRow(g, Label5, SpinExtEdit5);
    Label6 = Named(new QLabel(QStringLiteral("координатной защите"), GroupBox7), "Label6");
    SpinExtEdit6 = MakeSpin(GroupBox7, "SpinExtEdit6", kDelayFormat, FieldOf(&TCutOffDelays::CoordinateDelay),
                            DelayAddress(&TCutOffDelays::CoordinateDelay), kDelayRange, 0.1L);
    AddRow(g, Label6, SpinExtEdit6);
  }
  right->addWidget(GroupBox7);
  // These are the two pairs that ApplyVisibility hides and shows with the crane type.
  for (QWidget* w : {static_cast<QWidget*>(Label3), static_cast<QWidget*>(SpinExtEdit4),
                     static_cast<QWidget*>(Label6), static_cast<QWidget*>(SpinExtEdit6)})
    KeepRoomWhenHidden(w);
  right->addStretch();

  SpeedButton2 = MakeButton(this, "SpeedButton2", QStringLiteral("ПРИМЕНИТЬ"));
  SpeedButton2->setEnabled(false);
  SpeedButton1 = MakeButton(this, "SpeedButton1", QStringLiteral("ЗАКРЫТЬ"));
  right->addWidget(SpeedButton2);
  right->addWidget(SpeedButton1);
}

// The wiring uses toggled rather than clicked, so handlers also run when code changes a button.
// That lets one rule trigger another, and it is why the handlers have to respect filling_.
void TConfig_Form::ConnectEvents() {
  // Radio buttons run their rule once per switch: on the button that became checked.
  auto onChecked = [this](QRadioButton* b, void (TConfig_Form::*handler)()) {
    // A switch from RadioButton1 to RadioButton2 emits toggled(false) from the first and
    // toggled(true) from the second; the test on "on" lets only the second through.
    connect(b, &QRadioButton::toggled, this, [this, handler](bool on) {
      if (on) (this->*handler)();
    });
  };
  for (QRadioButton* b : {RadioButton1, RadioButton2, RadioButton3, RadioButton4, RadioButton5})
    onChecked(b, &TConfig_Form::RadioButton1Click);
  for (QRadioButton* b : {RadioButton6, RadioButton7, RadioButton8}) onChecked(b, &TConfig_Form::RadioButton8Click);
  // A check box's rule runs whenever its state changes, also when another rule changed it.
  auto onToggled = [this](QCheckBox* c, void (TConfig_Form::*handler)()) {
    connect(c, &QCheckBox::toggled, this, [this, handler] { (this->*handler)(); });
  };
  // The tilt sensor has no dependent controls. It shares this handler for its call of Edited; the
  // visibility it recomputes depends only on the crane type and stays the same.
  onToggled(CheckBox2, &TConfig_Form::RadioButton1Click);
  onToggled(CheckBox3, &TConfig_Form::CheckBox3Click);
  onToggled(CheckBox4, &TConfig_Form::CheckBox4Click);
  onToggled(CheckBox5, &TConfig_Form::CheckBox5Click);
  onToggled(CheckBox1, &TConfig_Form::CheckBox1Click);
  for (QCheckBox* c : {CheckBox6, CheckBox7, CheckBox8, CheckBox9_}) onToggled(c, &TConfig_Form::CheckBox6Click);

  // These two values stay in their controls until SpeedButton2Click stores them, so closing
  // without applying has nothing to put back for them.
  for (TSpinExtEdit* e : {SpinExtEdit1, SpinExtEdit2})
    e->setOnChangeValue([this](QObject*, Extended, Extended) { Edited(); });
  // Capacities and delays go into the image at once: the load capacity on the PC follows them. What
  // the filling clamped for showing stays in the image as read.
  SpinExtEdit3->setOnChangeValue([this](QObject*, Extended, Extended) {
    SpinExtEdit3->StoreInto(session_.Image().FastLiftCapacity);
    Edited();
  });
  SpinExtEdit4->setOnChangeValue([this](QObject*, Extended, Extended) {
    SpinExtEdit4->StoreInto(session_.Image().TelescopingCapacity);
    Edited();
  });
  SpinExtEdit5->setOnChangeValue([this](QObject*, Extended, Extended) {
    // DelayTenths converts the seconds shown to the stored count, so 2.5 s goes into the image as
    // 25.
    SpinExtEdit5->StoreInto(session_.Image().CutOffDelays.OverloadDelay, DelayTenths);
    Edited();
  });
  SpinExtEdit6->setOnChangeValue([this](QObject*, Extended, Extended) {
    SpinExtEdit6->StoreInto(session_.Image().CutOffDelays.CoordinateDelay, DelayTenths);
    Edited();
  });

  connect(SpeedButton2, &QPushButton::clicked, this, &TConfig_Form::SpeedButton2Click);
  connect(SpeedButton1, &QPushButton::clicked, this, &TConfig_Form::SpeedButton1Click);
  CloseOnEscape(this);
  // a read of the image while the dialog is open is what the instrument holds from then on
  connect(&session_, &TSession::ImageRead, this, [this] { HoldLimits(); });
}

// A spontaneous show comes from the window system, for instance when a minimised window is
// restored. Filling again then would throw away edits not yet applied.
void TConfig_Form::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!event->spontaneous()) FormShow();
}

// Closed without ПРИМЕНИТЬ (ЗАКРЫТЬ, Escape, the close box, the lost link): the capacities and delays
// typed go back out of the image, so that the next showing and the load capacity show what the
// instrument holds.
void TConfig_Form::hideEvent(QHideEvent* event) {
  QDialog::hideEvent(event);
  // Minimising also hides the window, but the dialog is still in use, so the edits must stay in
  // the image.
  if (event->spontaneous()) return;
  TDeviceImage& image = session_.Image();
  // After an apply held_ already equals what was applied, so this changes nothing then. Flags and
  // CraneConfig need no restoring because this dialog changes them only in SpeedButton2Click.
  image.FastLiftCapacity = held_.fastLift;
  image.TelescopingCapacity = held_.telescoping;
  image.CutOffDelays = held_.delays;
}

// Runs at three moments: before the filling, after the session has read the image, and after an
// apply.
void TConfig_Form::HoldLimits() {
  const TDeviceImage& image = session_.Image();
  // The order must follow the members of Limits. Both capacities are floats, so swapping them
  // would still compile and would exchange them on closing.
  held_ = {image.FastLiftCapacity, image.TelescopingCapacity, image.CutOffDelays};
}

// Holds the filling_ test for callers that make none themselves: the spin control handlers and
// CheckBox6Click.
void TConfig_Form::Edited() {
  if (!filling_) SpeedButton2->setEnabled(true);
}

// The telescoping capacity shows only for RadioButton1, the coordinate protection delay for
// RadioButton1 and RadioButton2. Hiding does not take a value out of the apply: SpeedButton2Click
// stores all the edits, visible or not.
void TConfig_Form::ApplyVisibility() {
  Label3->setVisible(RadioButton1->isChecked());
  SpinExtEdit4->setVisible(RadioButton1->isChecked());
  Label6->setVisible(!RadioButton3->isChecked());
  SpinExtEdit6->setVisible(!RadioButton3->isChecked());
}

void TConfig_Form::AuxSensorControls(bool enabled) {
  Label2->setEnabled(enabled);
  SpinExtEdit2->setEnabled(enabled);
}

// The click rules stay out of the filling: run there, the wind sensor (set last) would clear a stored
// power-line sensor and hook limiter, and the next apply would write them cleared.
void TConfig_Form::FormShow() {
  CenterForm(this);
  // The spin handlers for capacities and delays store into the image without testing filling_, so
  // the copy has to be taken while the image is still untouched by them.
  HoldLimits();  // before the filling
  const TDeviceImage& image = session_.Image();
  const TCraneSetup s = CraneSetupOf(image.Flags);
  // With the click rules off, whatever they would derive has to be set by hand below: the hook
  // limiter caption, the state of CheckBox6, the rod coefficient controls and the visibility.
  filling_ = true;
  SpinExtEdit1->LoadValue(image.CraneConfig.ForceSensorOffset);
  SpinExtEdit2->LoadValue(image.CraneConfig.RodCoefficient);
  switch (s.type) {
    case CraneType::TelescopicJib: RadioButton1->setChecked(true); break;
    case CraneType::FixedJib: RadioButton2->setChecked(true); break;
    case CraneType::PipeLayer: RadioButton3->setChecked(true); break;
  }
  (s.forceInStay ? RadioButton5 : RadioButton4)->setChecked(true);
  CheckBox3->setChecked(s.azimuthSensor);
  CheckBox2->setChecked(s.tiltSensor);
  CheckBox4->setChecked(s.powerLineSensor);
  CheckBox9_->setChecked(s.cutOffSensorFault);
  CheckBox5->setChecked(s.hookLimiter);
  CheckBox5->setText(s.powerLineSensor ? kHookLimiterViaPowerLineCaption : kHookLimiterCaption);
  CheckBox1->setChecked(s.windSensor);
  CheckBox6->setChecked(s.cutOffBoomOverCab);
  CheckBox7->setChecked(s.cutOffMinOutreach);
  CheckBox8->setChecked(s.cutOffMaxOutreach);
  CheckBox6->setEnabled(CheckBox3->isChecked());
  // A stored boom-over-cab cut-off without an azimuth sensor is therefore shown off. The flag word
  // in the image keeps the bit until the next apply.
  if (!CheckBox3->isChecked()) CheckBox6->setChecked(false);
  switch (s.aux) {
    case AuxForceSensor::None: RadioButton6->setChecked(true); break;
    case AuxForceSensor::HoistForce: RadioButton7->setChecked(true); break;
    case AuxForceSensor::RodPressure: RadioButton8->setChecked(true); break;
  }
  AuxSensorControls(s.aux == AuxForceSensor::RodPressure);
  // The LoadValue calls below cannot enable it again, because Edited does nothing until filling_
  // is cleared.
  SpeedButton2->setEnabled(false);
  SpinExtEdit3->LoadValue(image.FastLiftCapacity);
  SpinExtEdit4->LoadValue(image.TelescopingCapacity);
  // The reverse of DelayTenths: a stored 25 loads as 2.5 s. A stored 1 is 0.1 s, below the
  // dialog's 0.2 s, so it is shown clamped while the image keeps 1.
  SpinExtEdit5->LoadValue(Extended(image.CutOffDelays.OverloadDelay) / kCutOffDelayRule.scale);
  SpinExtEdit6->LoadValue(Extended(image.CutOffDelays.CoordinateDelay) / kCutOffDelayRule.scale);
  ApplyVisibility();
  filling_ = false;
}

// Also serves RadioButton4, RadioButton5 and CheckBox2, for which ApplyVisibility sets what is
// already set and only Edited matters.
void TConfig_Form::RadioButton1Click() {
  if (filling_) return;
  ApplyVisibility();
  Edited();
}

void TConfig_Form::CheckBox3Click() {
  if (filling_) return;
  CheckBox6->setEnabled(CheckBox3->isChecked());
  // Boom-over-cab cut-off is offered only with an azimuth sensor. Ticking the sensor again enables
  // the box but does not bring back its earlier tick.
  if (!CheckBox3->isChecked()) CheckBox6->setChecked(false);
  Edited();
}

void TConfig_Form::CheckBox4Click() {
  if (filling_) return;
  if (CheckBox4->isChecked()) {
    CheckBox5->setText(kHookLimiterViaPowerLineCaption);
    // Power-line and wind sensors exclude each other. If the wind box was ticked, this runs
    // CheckBox1Click inside this handler; it finds the box cleared and only calls Edited, so the
    // two rules cannot chase each other.
    CheckBox1->setChecked(false);
  } else {
    CheckBox5->setText(kHookLimiterCaption);
  }
  Edited();
}

void TConfig_Form::CheckBox5Click() {
  if (filling_) return;
  Edited();
  // The hook limiter excludes the wind sensor but may stand together with the power-line sensor,
  // so CheckBox4 is left alone.
  if (CheckBox5->isChecked()) CheckBox1->setChecked(false);
}

void TConfig_Form::CheckBox1Click() {
  if (filling_) return;
  if (CheckBox1->isChecked()) {
    CheckBox5->setText(kHookLimiterCaption);
    // The wind sensor excludes both others. Clearing a ticked box runs its own handler, which
    // takes its unticked path and ticks nothing, so the chain ends there.
    CheckBox4->setChecked(false);
    CheckBox5->setChecked(false);
  }
  Edited();
}

void TConfig_Form::CheckBox6Click() { Edited(); }

void TConfig_Form::RadioButton8Click() {
  if (filling_) return;
  Edited();
  // Any of the three radio buttons may have led here, so the state is read from RadioButton8
  // itself: choosing RadioButton6 or RadioButton7 disables the coefficient.
  AuxSensorControls(RadioButton8->isChecked());
}

void TConfig_Form::SpeedButton2Click() {
  // A named object, so that it lives to the end of the method and covers the writes below; a
  // temporary would be gone after this statement.
  const TSession::WriteOrigin origin(session_, OriginIn(this, SpeedButton2));
  TDeviceImage& image = session_.Image();
  TCraneSetup s;
  // The last branch needs no test of its own, since FormShow checks one of the three buttons and
  // Qt keeps exactly one of them checked.
  s.type = RadioButton1->isChecked()   ? CraneType::TelescopicJib
           : RadioButton2->isChecked() ? CraneType::FixedJib
                                       : CraneType::PipeLayer;
  s.forceInStay = RadioButton5->isChecked();
  s.hookLimiter = CheckBox5->isChecked();
  s.azimuthSensor = CheckBox3->isChecked();
  s.tiltSensor = CheckBox2->isChecked();
  s.windSensor = CheckBox1->isChecked();
  s.powerLineSensor = CheckBox4->isChecked();
  s.aux = RadioButton6->isChecked()   ? AuxForceSensor::None
          : RadioButton8->isChecked() ? AuxForceSensor::RodPressure
                                      : AuxForceSensor::HoistForce;
  s.cutOffBoomOverCab = CheckBox6->isChecked();
  s.cutOffMinOutreach = CheckBox7->isChecked();
  s.cutOffMaxOutreach = CheckBox8->isChecked();
  s.cutOffSensorFault = CheckBox9_->isChecked();
  // The old flag word goes in along with the setup, so that bits with no control in this dialog
  // are carried over.
  image.Flags = WithCraneSetup(image.Flags, s);
  // the offset and the rod coefficient are also the sensor configuration's, with wider ranges: what
  // this dialog did not change goes back as read, not as its range clamped it
  SpinExtEdit1->StoreInto(image.CraneConfig.ForceSensorOffset);
  SpinExtEdit2->StoreInto(image.CraneConfig.RodCoefficient);
  // the capacities and delays are in the image already, but for a typed number that clamped to the
  // value shown, which changes no text and so raises no event
  SpinExtEdit3->StoreInto(image.FastLiftCapacity);
  SpinExtEdit4->StoreInto(image.TelescopingCapacity);
  // Say the image holds 0, shown clamped as 0.2 s, and 0.1 is typed: it clamps to the same 0.2, no
  // event follows, and only this line stores the 2.
  SpinExtEdit5->StoreInto(image.CutOffDelays.OverloadDelay, DelayTenths);
  SpinExtEdit6->StoreInto(image.CutOffDelays.CoordinateDelay, DelayTenths);
  WriteCraneConfiguration(image);  // a failed write shows as the lost link at the next poll
  // Makes the applied capacities and delays the ones hideEvent puts back. Without this, closing
  // after an apply would return the image to the values from before it.
  HoldLimits();
  SpeedButton2->setEnabled(false);
}

// Closing hides the dialog, and hideEvent then puts back capacities and delays that were not
// applied, so nothing needs undoing here.
void TConfig_Form::SpeedButton1Click() { close(); }

}  // namespace erm
