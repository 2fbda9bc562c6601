/*
 * Moves the sensor wiring and coefficients between the session's device image and the dialog's
 * controls, and shows live input voltages beside them. Opening reads the block, keeps a copy in
 * written_ and fills the controls. Coefficient edits go into the image at once, while the
 * selectors are collected only when the engineer applies. Applying writes the block and renewes
 * written_, and hiding the dialog puts written_ back into the image. The enabled state of
 * SpeedButton2 serves as the flag for changes not yet applied.
 */
#include "config/forms/SensConfig.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

#include "config/ConfigBlocks.h"
#include "config/forms/DialogParts.h"
#include "session/Session.h"
#include "ui/FormPlacement.h"
#include "ui/WriteOrigins.h"

namespace erm {

using namespace config_detail;

namespace {
const QString kCoefficientFormat = QStringLiteral("#####0.000");
// The dialog's own limits of the coefficients.
constexpr TValueRange kReferenceRange{-1e-7L, 30};
constexpr TValueRange kCoefficientRange{-1000, 1000};

// A coefficient's spin edit, bound to its field of TCraneConfig.
TSpinExtEdit* CoefficientSpin(QWidget* parent, const char* name, float TCraneConfig::*field, TValueRange range) {
  // The member pointer yields both the field's descriptor and its address in the crane block, so
  // one argument fixes where the value belongs; the arrow step is 0.01.
  return MakeSpin(parent, name, kCoefficientFormat, FieldOf(field), FieldAddress(mem::CraneConfig, FieldOf(field)),
                  range, 0.01L);
}

QComboBox* MakeSelector(QWidget* parent, const char* name) {
  auto* c = Named(new QComboBox(parent), name);
  // The item index is the value the rest of the dialog works with: 0 to 7 are the analog inputs, 8
  // is Vref and 9 is GND. FormShow and SpeedButton2Click exchange bare indexes with PlusItemOf,
  // MinusItemOf and InputPairByte, so reordering the items would change the meaning of a
  // selection.
  for (int i = 0; i < 8; ++i) c->addItem(QStringLiteral("An %1").arg(i));
  c->addItem(QStringLiteral("Vref"));
  c->addItem(QStringLiteral("GND"));
  c->setMaxVisibleItems(kInputItemCount);
  return c;
}
}  // namespace

TSens_Config_Form::TSens_Config_Form(TSession& session, IPrompts& prompts, QWidget* parent)
    : QDialog(parent), session_(session) {
  Q_UNUSED(prompts);  // the read and the write report nothing: a failure shows as the lost link
  setObjectName("Sens_Config_Form");
  setWindowTitle(QStringLiteral("Конфигуация датчиков"));
  auto* top = new QVBoxLayout(ScrollingBody(this));
  top->setContentsMargins(10, 10, 10, 10);
  top->addWidget(BuildConnections());
  top->addWidget(BuildCoefficients());
  auto* buttons = new QHBoxLayout;
  SpeedButton2 = MakeButton(this, "SpeedButton2", QStringLiteral("ПРИМЕНИТЬ"));
  SpeedButton2->setEnabled(false);
  SpeedButton1 = MakeButton(this, "SpeedButton1", QStringLiteral("ЗАКРЫТЬ"));
  buttons->addWidget(SpeedButton2);
  buttons->addWidget(SpeedButton1);
  top->addLayout(buttons);
  SetDialogBorder(this);

  Timer1 = Named(new QTimer(this), "Timer1");
  Timer1->setInterval(300);
  // The handlers are attached to controls the two builders created, so this has to follow them.
  ConnectEvents();
}

// A row per sensor: the inputs of its [+] and [-] wires and the voltage the instrument measures.
QWidget* TSens_Config_Form::BuildConnections() {
  GroupBox1 = Named(new QGroupBox(QStringLiteral("Подключения"), this), "GroupBox1");
  auto* rows = new QGridLayout(GroupBox1);
  rows->setHorizontalSpacing(8);
  auto* plusHeading = Named(new QLabel(QStringLiteral("[+]"), GroupBox1), "Label9");
  auto* minusHeading = Named(new QLabel(QStringLiteral("[-]"), GroupBox1), "Label10");
  plusHeading->setAlignment(Qt::AlignCenter);
  minusHeading->setAlignment(Qt::AlignCenter);
  rows->addWidget(plusHeading, 0, 1);
  rows->addWidget(minusHeading, 0, 2);
  struct Row {
    const char* label;
    const char* labelName;
    const char* plus;
    const char* minus;
    const char* voltage;  // nullptr: no display
  };
  const Row table[8] = {
      {" Датчик длины стрелы", "Label1", "ComboBox1", "ComboBox9", "ExtText1"},
      {" Датчик вылета (угла)", "Label2", "ComboBox2", "ComboBox10", "ExtText2"},
      {" Датчик давления (усилия)", "Label3", "ComboBox3", "ComboBox11", "ExtText3"},
      {" Датчик давления в штоке", "Label4", "ComboBox4", "ComboBox12", "ExtText4"},
      {" Датчик азимута", "Label5", "ComboBox5", "ComboBox13", "ExtText5"},
      {" Датчик прод.  накл. платформы", "Label6", "ComboBox6", "ComboBox14", "ExtText6"},
      {" Датчик попер. накл. платформы", "Label7", "ComboBox7", "ComboBox15", "ExtText7"},
      {" Опорноe напряжениe", "Label8", "ComboBox18", "ComboBox17", nullptr},
  };
  // Both selector arrays are indexed by table row; volts is one shorter because the reference
  // voltage row has no display.
  std::array<QComboBox*, 8> plus{}, minus{};
  std::array<TExtText*, 7> volts{};
  for (int r = 0; r < 8; ++r) {
    const Row& row = table[r];
    // Grid row 0 holds the headings, so table row r lands in grid row r + 1.
    rows->addWidget(Named(new QLabel(QString::fromUtf8(row.label), GroupBox1), row.labelName), r + 1, 0);
    plus[size_t(r)] = MakeSelector(GroupBox1, row.plus);
    minus[size_t(r)] = MakeSelector(GroupBox1, row.minus);
    rows->addWidget(plus[size_t(r)], r + 1, 1);
    rows->addWidget(minus[size_t(r)], r + 1, 2);
    // This also keeps row 7 from indexing past the seven elements of volts.
    if (!row.voltage) continue;
    TExtText* t = MakeText(GroupBox1, row.voltage, QStringLiteral("#0.000 V"));
    t->setAlignment(Qt::AlignCenter);
    QFont bold = t->font();
    bold.setBold(true);
    t->setFont(bold);
    t->setMinimumWidth(90);
    // a hidden display keeps its room, so the rows do not move while voltages come and go
    QSizePolicy p = t->sizePolicy();
    p.setRetainSizeWhenHidden(true);
    t->setSizePolicy(p);
    volts[size_t(r)] = t;
    rows->addWidget(t, r + 1, 3);
  }
  // Here the rows get their member names, and the numbering is not continuous: row 3 is ComboBox4,
  // ComboBox12 and ExtText4, but row 7 is ComboBox18 and ComboBox17. PlusSelectors and
  // MinusSelectors must list the members in this same row order.
  ComboBox1 = plus[0], ComboBox2 = plus[1], ComboBox3 = plus[2], ComboBox4 = plus[3];
  ComboBox5 = plus[4], ComboBox6 = plus[5], ComboBox7 = plus[6], ComboBox18 = plus[7];
  ComboBox9 = minus[0], ComboBox10 = minus[1], ComboBox11 = minus[2], ComboBox12 = minus[3];
  ComboBox13 = minus[4], ComboBox14 = minus[5], ComboBox15 = minus[6], ComboBox17 = minus[7];
  ExtText1 = volts[0], ExtText2 = volts[1], ExtText3 = volts[2], ExtText4 = volts[3];
  ExtText5 = volts[4], ExtText6 = volts[5], ExtText7 = volts[6];
  return GroupBox1;
}

// The reference voltage and the coefficients of the force and outreach sensors.
QWidget* TSens_Config_Form::BuildCoefficients() {
  GroupBox2 = Named(new QGroupBox(QStringLiteral("Коэффициенты"), this), "GroupBox2");
  auto* coeffs = new QGridLayout(GroupBox2);
  auto addCoefficient = [&](const QString& caption, const char* labelName, TSpinExtEdit* edit) {
    auto* label = Named(new QLabel(caption, GroupBox2), labelName);
    // Taken once before anything is added: placing the label raises rowCount, and a second call
    // would put the edit one row below its caption.
    const int r = coeffs->rowCount();
    coeffs->addWidget(label, r, 0);
    coeffs->addWidget(edit, r, 1);
    return label;
  };
  SpinExtEdit5 = CoefficientSpin(GroupBox2, "SpinExtEdit5", &TCraneConfig::ReferenceVoltage, kReferenceRange);
  SpinExtEdit4 = CoefficientSpin(GroupBox2, "SpinExtEdit4", &TCraneConfig::OutreachOnForceCoeff, kCoefficientRange);
  SpinExtEdit3 = CoefficientSpin(GroupBox2, "SpinExtEdit3", &TCraneConfig::ForceOnOutreachCoeff, kCoefficientRange);
  SpinExtEdit2 = CoefficientSpin(GroupBox2, "SpinExtEdit2", &TCraneConfig::ForceSensorOffset, kCoefficientRange);
  SpinExtEdit1 = CoefficientSpin(GroupBox2, "SpinExtEdit1", &TCraneConfig::RodCoefficient, kCoefficientRange);
  addCoefficient(QStringLiteral(" Опорное напряжение [V]"), "Label11", SpinExtEdit5);
  Label12 = addCoefficient(QStringLiteral(" Коэфф. влияния ДВ на ДУ"), "Label12", SpinExtEdit4);
  Label13 = addCoefficient(QStringLiteral(" Коэфф. влияния ДУ на ДВ"), "Label13", SpinExtEdit3);
  addCoefficient(QStringLiteral("\"Смещение\" датчика усилия"), "Label14", SpinExtEdit2);
  addCoefficient(QStringLiteral(" Коэфф. штока "), "Label15", SpinExtEdit1);
  for (QWidget* w : {static_cast<QWidget*>(Label12), static_cast<QWidget*>(SpinExtEdit4),
                     static_cast<QWidget*>(Label13), static_cast<QWidget*>(SpinExtEdit3)})
    w->setEnabled(false);
  return GroupBox2;
}

void TSens_Config_Form::ConnectEvents() {
  connect(Timer1, &QTimer::timeout, this, &TSens_Config_Form::Timer1Timer);

  // the engineer's choice only: filling sets the lists without this
  for (QComboBox* c : PlusSelectors()) connect(c, &QComboBox::activated, this, &TSens_Config_Form::ComboBox1Change);
  for (QComboBox* c : MinusSelectors()) connect(c, &QComboBox::activated, this, &TSens_Config_Form::ComboBox1Change);

  // Every coefficient goes into the image at once, also when the filling set it: then as read, not
  // as the edit's range clamped it for showing.
  auto storing = [this](TSpinExtEdit* edit, float TCraneConfig::*field) {
    // The handler outlives the call that installs it, so edit and field are captured by value. It
    // fires for the filling too, which is why FormShow disables the button again at its end.
    edit->setOnChangeValue([this, edit, field](QObject*, Extended, Extended) {
      edit->StoreInto(session_.Image().CraneConfig.*field);
      SpeedButton2->setEnabled(true);
    });
  };
  storing(SpinExtEdit5, &TCraneConfig::ReferenceVoltage);
  storing(SpinExtEdit4, &TCraneConfig::OutreachOnForceCoeff);
  storing(SpinExtEdit3, &TCraneConfig::ForceOnOutreachCoeff);
  storing(SpinExtEdit2, &TCraneConfig::ForceSensorOffset);
  storing(SpinExtEdit1, &TCraneConfig::RodCoefficient);

  connect(SpeedButton2, &QPushButton::clicked, this, &TSens_Config_Form::SpeedButton2Click);
  connect(SpeedButton1, &QPushButton::clicked, this, &TSens_Config_Form::SpeedButton1Click);
  CloseOnEscape(this);
}

// Index r here and in MinusSelectors is the two wires of one row, and also the position of that
// row's byte in the input pairs of TCraneConfig.
std::array<QComboBox*, 8> TSens_Config_Form::PlusSelectors() const {
  return {ComboBox1, ComboBox2, ComboBox3, ComboBox4, ComboBox5, ComboBox6, ComboBox7, ComboBox18};
}

std::array<QComboBox*, 8> TSens_Config_Form::MinusSelectors() const {
  return {ComboBox9, ComboBox10, ComboBox11, ComboBox12, ComboBox13, ComboBox14, ComboBox15, ComboBox17};
}

void TSens_Config_Form::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Spontaneous events come from the window system, such as restoring a minimised window.
  // Refilling then would read the block again and discard edits in progress.
  if (!event->spontaneous()) FormShow();
}

void TSens_Config_Form::hideEvent(QHideEvent* event) {
  QDialog::hideEvent(event);
  // Minimising must not count as closing, or the pending coefficients would be taken out of the
  // image while the dialog is still in use.
  if (!event->spontaneous()) FormClose();
}

void TSens_Config_Form::FormShow() {
  CenterForm(this);
  TDeviceImage& image = session_.Image();
  ReadCraneConfig(image);  // a failed read leaves the image as it was; the poll reports the link
  // Copied before the controls are filled, because their handlers write into the image.
  written_ = image.CraneConfig;
  const TCraneConfig c = image.CraneConfig;  // the change handlers store into the image as they go
  SpinExtEdit5->LoadValue(c.ReferenceVoltage);
  SpinExtEdit4->LoadValue(c.OutreachOnForceCoeff);
  SpinExtEdit3->LoadValue(c.ForceOnOutreachCoeff);
  SpinExtEdit2->LoadValue(c.ForceSensorOffset);
  SpinExtEdit1->LoadValue(c.RodCoefficient);
  const std::array<uint8_t, kInputPairCount> pairs = InputPairsOf(c);
  const std::array<QComboBox*, 8> plus = PlusSelectors(), minus = MinusSelectors();
  // The loop runs over the pairs, so kInputPairCount must not exceed the eight selectors of each
  // array.
  for (size_t r = 0; r < pairs.size(); ++r) {
    plus[r]->setCurrentIndex(PlusItemOf(pairs[r]));
    minus[r]->setCurrentIndex(MinusItemOf(pairs[r]));
  }
  // Has to come after the loading: any change handler that ran meanwhile has enabled the button,
  // though the engineer has changed nothing.
  SpeedButton2->setEnabled(false);
  // The first timeout comes one interval later, so the displays are first refreshed about 300 ms
  // after opening.
  Timer1->start();
}

void TSens_Config_Form::ComboBox1Change() { SpeedButton2->setEnabled(true); }

void TSens_Config_Form::SpeedButton2Click() {
  // A named object, so that it lives to the end of the function and still exists when the block is
  // written below.
  const TSession::WriteOrigin origin(session_, OriginIn(this, SpeedButton2));
  TCraneConfig& c = session_.Image().CraneConfig;
  std::array<uint8_t, kInputPairCount> pairs{};
  const std::array<QComboBox*, 8> plus = PlusSelectors(), minus = MinusSelectors();
  // The selectors are not stored as they change, so this is the place where their choice enters
  // the image, one byte for the [+] and [-] items of a row.
  for (size_t r = 0; r < pairs.size(); ++r) pairs[r] = InputPairByte(plus[r]->currentIndex(), minus[r]->currentIndex());
  SetInputPairs(c, pairs);
  // what the engineer did not change goes back as read (the influence coefficients cannot be edited)
  for (auto [edit, field] : {std::pair{SpinExtEdit5, &TCraneConfig::ReferenceVoltage},
                             std::pair{SpinExtEdit4, &TCraneConfig::OutreachOnForceCoeff},
                             std::pair{SpinExtEdit3, &TCraneConfig::ForceOnOutreachCoeff},
                             std::pair{SpinExtEdit2, &TCraneConfig::ForceSensorOffset},
                             std::pair{SpinExtEdit1, &TCraneConfig::RodCoefficient}})
    edit->StoreInto(c.*field);
  WriteCraneConfig(session_.Image());
  // Without this, FormClose would put the values from before the apply back into the image.
  written_ = c;
  SpeedButton2->setEnabled(false);
}

void TSens_Config_Form::SpeedButton1Click() {
  // Only this button applies on the way out. The title bar's close box does not come through here,
  // so changes still pending are then dropped by FormClose.
  if (SpeedButton2->isEnabled()) SpeedButton2Click();
  // Closing hides the dialog, and hideEvent calls FormClose; the apply must therefore be finished
  // first, with written_ already renewed.
  close();
}

void TSens_Config_Form::FormClose() {
  // No voltages are refreshed while the dialog is hidden; the next FormShow starts the timer
  // again.
  Timer1->stop();
  session_.Image().CraneConfig = written_;
}

void TSens_Config_Form::Timer1Timer() {
  const TLiveBlock& live = session_.Live();
  const std::array<TExtText*, 7> volts{ExtText1, ExtText2, ExtText3, ExtText4, ExtText5, ExtText6, ExtText7};
  // Paired with volts by index, in the row order of the table: k = 3 puts Force2Input into
  // ExtText4, the rod pressure row.
  const std::array<live::TLiveField, 7> inputs{live::BoomLengthInput, live::OutreachInput, live::ForceInput,
                                      live::Force2Input,     live::AzimuthInput,  live::TiltLongInput,
                                      live::TiltCrossInput};
  for (size_t k = 0; k < volts.size(); ++k) {
    const float v = live.Compact(inputs[k]);
    volts[k]->setValue(v);
    // Zero volts is a valid reading and stays visible, while a negative one hides the display. The
    // test is written as v >= 0 because every such comparison with NaN is false.
    volts[k]->setVisible(v >= 0);  // NaN stays hidden too
  }
}

}  // namespace erm
