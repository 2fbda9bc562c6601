#include "config/forms/Tarvik2.h"

#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include "config/ConfigBlocks.h"
#include "config/forms/DialogParts.h"
#include "session/Session.h"
#include "ui/FormPlacement.h"

namespace erm {

using namespace config_detail;

TTarvik2_Form::TTarvik2_Form(TSession& session, IPrompts& prompts, QWidget* parent) : QDialog(parent) {
  Q_UNUSED(session);  // the byte is not part of the device image
  Q_UNUSED(prompts);  // reads and writes report nothing
  setObjectName("Tarvik2_Form");
  setWindowTitle(QStringLiteral("Индикация веса груза"));
  setModal(true);
  auto* top = new QVBoxLayout(this);
  top->setContentsMargins(10, 10, 10, 10);
  // The blanks of the captions set the two options under "отпущена" and "нажата".
  GroupBox1 = Named(new QGroupBox(QStringLiteral("Кнопка  \"ГП/ДС\" :    отпущена       /        нажата"), this),
                    "GroupBox1");
  auto* v = new QVBoxLayout(GroupBox1);
  RadioButton1 = Named(new QRadioButton(QStringLiteral("Показывать:              вес груза          /  грузоподъемность"),
                                        GroupBox1), "RadioButton1");
  RadioButton2 = Named(new QRadioButton(QStringLiteral("Показывать:     грузоподъемность  /         вес груза"),
                                        GroupBox1), "RadioButton2");
  v->addWidget(RadioButton1);
  v->addWidget(RadioButton2);
  top->addWidget(GroupBox1);
  SpeedButton1 = MakeButton(this, "SpeedButton1", QStringLiteral("ЗАКРЫТЬ"));
  top->addWidget(SpeedButton1, 0, Qt::AlignHCenter);
  SetDialogBorder(this);

  // Both buttons toggle on a switch; the one that became checked writes.
  for (QRadioButton* b : {RadioButton1, RadioButton2})
    connect(b, &QRadioButton::toggled, this, [this](bool on) {
      if (on) RadioButton2Click();
    });
  connect(SpeedButton1, &QPushButton::clicked, this, &TTarvik2_Form::SpeedButton1Click);
  CloseOnEscape(this, SpeedButton1);
}

void TTarvik2_Form::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (event->spontaneous()) return;
  // centred on the main window
  if (QWidget* owner = parentWidget()) move(owner->frameGeometry().center() - rect().center());
  FormShow();
}

// Checking a button here runs its rule when the selection changes, so the first opening, or a stored
// value other than 0 and 0xFF, writes the byte back as 0 or 0xFF.
void TTarvik2_Form::FormShow() {
  const uint8_t value = ReadWeightIndication();
  (value != kCapacityWhileReleased ? RadioButton1 : RadioButton2)->setChecked(true);
}

void TTarvik2_Form::RadioButton2Click() {
  WriteWeightIndication(RadioButton1->isChecked());  // not checked: a failure shows as the lost link
}

void TTarvik2_Form::SpeedButton1Click() { close(); }

}  // namespace erm
