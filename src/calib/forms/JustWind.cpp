/*
 * Lets the engineer edit the second calibration point of the anemometer and the two wind limits
 * while the present readings run above them. FormShow copies the calibration block into block_ and
 * from there into the four edits, then starts the timer that refreshes the live values. An edit
 * changes nothing in block_ by itself: it just enables ПРИМЕНИТЬ, and SpeedButton2Click then
 * gathers all four edits into block_ and stores it. Closing without that click drops what was
 * typed, because the next FormShow loads the block again.
 */
#include "calib/forms/JustWind.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "calib/WindAdjustment.h"
#include "calib/forms/CalibrationForms.h"
#include "controls/ExtEdit.h"
#include "session/Session.h"
#include "ui/ButtonLooks.h"
#include "ui/FormPlacement.h"
#include "ui/WriteOrigins.h"

namespace erm {

namespace {
constexpr int kLiveIntervalMs = 240;
const QString kWindPattern = QStringLiteral(" #0.0  м/сек");

// Besides the box it returns the new box's row layout through rows. The constructor reuses one
// variable for its three groups, so AddRow fills the group created last and must be called before
// the next Group.
QGroupBox* Group(QWidget* parent, const char* name, const QString& title, QFormLayout*& rows) {
  auto* g = new QGroupBox(title, parent);
  g->setObjectName(QString::fromLatin1(name));
  rows = new QFormLayout(g);
  return g;
}

// The three groups' rows line up: every label as wide as the widest.
void AddRow(QFormLayout* rows, const QString& label, QWidget* field) {
  auto* l = new QLabel(label);
  // Each group has its own form layout, and separate layouts do not share a column width. The text
  // measured here has to stay the longest label in the dialog; a longer one would push its own
  // group's fields out of line.
  l->setMinimumWidth(l->fontMetrics().horizontalAdvance(QStringLiteral("Предупреждение:")));
  l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  rows->addRow(l, field);
}

QPushButton* BoldButton(QWidget* parent, const char* name, const QString& text, const QColor& colour) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setAutoDefault(false);
  b->setMinimumWidth(120);
  QFont f = b->font();
  f.setBold(true);
  b->setFont(f);
  SetCaptionColour(b, colour);
  return b;
}
}  // namespace

TJustWind_Form::TJustWind_Form(TSession& session, IPrompts& /*prompts*/, QWidget* parent)
    : TAdjustmentDialog(session, "JustWind_Form", kJustWindCaption, kLiveIntervalMs, CraneFlags::WindSensor,
                        parent) {

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(10, 10, 10, 10);

  QFormLayout* rows = nullptr;
  layout->addWidget(Group(this, "GroupBox1", QStringLiteral("Текущие значения"), rows));
  ExtText1 = MakeExtText(this, "ExtText1", QStringLiteral("#####0.0 об/сек"));
  ExtText2 = MakeExtText(this, "ExtText2", QStringLiteral("#####0.0 м/сек"));
  AddRow(rows, QStringLiteral("Анемометр:"), ExtText1);
  AddRow(rows, QStringLiteral("Сила ветра:"), ExtText2);

  layout->addWidget(Group(this, "GroupBox2", QStringLiteral("Юстировка"), rows));
  // The lower bound of 1e-7 keeps this reading above zero, while the bounds of -0.00001 on the
  // wind edits let 0 itself through.
  SpinExtEdit6 = MakeSpinEdit(this, "SpinExtEdit6", QStringLiteral(" #0.0 об/сек"), 1e-7L, 20, 0.1L);
  SpinExtEdit6->setColor(kReadingEditColor);
  SpinExtEdit8 = MakeSpinEdit(this, "SpinExtEdit8", kWindPattern, -0.00001L, 25.5L, 0.1L);
  AddRow(rows, QStringLiteral("Анемометр:"), SpinExtEdit6);
  AddRow(rows, QStringLiteral("Сила ветра:"), SpinExtEdit8);

  layout->addWidget(Group(this, "GroupBox3", QStringLiteral("Ограничения"), rows));
  SpinExtEdit1 = MakeSpinEdit(this, "SpinExtEdit1", kWindPattern, -0.00001L, 25.5L, 0.1L);
  SpinExtEdit2 = MakeSpinEdit(this, "SpinExtEdit2", kWindPattern, -0.00001L, 25.5L, 0.1L);
  AddRow(rows, QStringLiteral("Предупреждение:"), SpinExtEdit1);
  AddRow(rows, QStringLiteral("Запрет:"), SpinExtEdit2);

  auto* buttons = new QHBoxLayout;
  SpeedButton2 = BoldButton(this, "SpeedButton2", QStringLiteral("ПРИМЕНИТЬ"), Qt::red);
  Button1 = BoldButton(this, "Button1", QStringLiteral("ЗАКРЫТЬ"), Qt::blue);
  buttons->addWidget(SpeedButton2);
  buttons->addWidget(Button1);
  layout->addLayout(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);

  for (TSpinExtEdit* e : {SpinExtEdit6, SpinExtEdit8, SpinExtEdit1, SpinExtEdit2}) {
    // One handler serves all four edits, since it needs to know just which edit changed and
    // whether that edit has the focus.
    e->setOnChangeValue([this](QObject* sender, Extended, Extended) { SpinExtEdit6ChangeValue(sender); });
    // A click on the arrows is a change made in that edit: the focus goes there first, so the change
    // counts as the engineer's.
    for (QToolButton* arrow : {e->upButton(), e->downButton()})
      connect(arrow, &QToolButton::pressed, e, [e] { e->setFocus(Qt::MouseFocusReason); });
  }
  connect(SpeedButton2, &QPushButton::clicked, this, &TJustWind_Form::SpeedButton2Click);
  connect(Button1, &QPushButton::clicked, this, &TJustWind_Form::Button1Click);
  CloseOnEscape(this);
  connect(Timer1, &QTimer::timeout, this, &TJustWind_Form::Timer1Timer);
}

void TJustWind_Form::FormShow() {
  CenterForm(this);
  SpeedButton2->setEnabled(false);
  Button1->setFocus();
  // Loaded anew at each opening, so the edits start from the stored block and not from what was
  // typed before the last close.
  LoadCalibration(mem::WindCalibration, block_);
  // Through Value, so what the instrument holds is clamped into the edits' ranges; the focus is on
  // ЗАКРЫТЬ, so these changes do not count as the engineer's.
  const TWindSettings s = WindSettingsOf(block_);
  SpinExtEdit6->setValue(s.Anemometer);
  SpinExtEdit8->setValue(s.WindSpeed);
  SpinExtEdit1->setValue(s.Warning);
  SpinExtEdit2->setValue(s.Prohibiting);
  Timer1->start();
}

// The focus tells typing from loading: setValue in FormShow also arrives here, but with the focus
// elsewhere it leaves ПРИМЕНИТЬ disabled. A sender that is not a widget is ignored.
void TJustWind_Form::SpinExtEdit6ChangeValue(QObject* Sender) {
  auto* edit = qobject_cast<QWidget*>(Sender);
  if (edit && edit->hasFocus()) SpeedButton2->setEnabled(true);
}

void TJustWind_Form::SpeedButton2Click() {
  // Must stay in scope until StoreCalibration has run, so that the write is made under this
  // button's name.
  const TSession::WriteOrigin origin(session_, OriginIn(this, SpeedButton2));
  SpeedButton2->setEnabled(false);
  // The values are matched by position and have one type, so two swapped by mistake would still
  // compile: anemometer, wind speed, warning, prohibiting. All four are taken, including those the
  // engineer left alone, so a value clamped on loading is stored as clamped.
  SetWindSettings(block_, {SpinExtEdit6->value(), SpinExtEdit8->value(), SpinExtEdit1->value(), SpinExtEdit2->value()});
  StoreCalibration(mem::WindCalibration, block_);
}

void TJustWind_Form::Timer1Timer() {
  const TLiveBlock& live = session_.Live();
  // Both live values come in tenths: a reading of 123 is shown as 12.3 об/сек.
  ExtText1->setValue(live.AuxReading() / 10.0L);
  ExtText2->setValue(live.WindSpeed10() / 10.0L);
}

void TJustWind_Form::Button1Click() { close(); }

}  // namespace erm
