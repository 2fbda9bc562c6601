#include "config/forms/Tarvik2.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>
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

// A column text of a choice, a click on which chooses it as a click on its button would.
class TChoiceLabel : public QLabel {
 public:
  TChoiceLabel(const QString& text, QRadioButton* button, QWidget* parent) : QLabel(text, parent), button_(button) {}

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override {
    QLabel::mouseReleaseEvent(event);
    if (button_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
        !button_->isChecked())
      button_->click();
  }

 private:
  QRadioButton* button_;
};

QLabel* ColumnLabel(QWidget* parent, const QString& name, const QString& text, QRadioButton* button) {
  auto* l = new TChoiceLabel(text, button, parent);
  l->setObjectName(name);
  return l;
}

}  // namespace

TTarvik2_Form::TTarvik2_Form(TSession& session, IPrompts& prompts, QWidget* parent)
    : QDialog(parent), session_(session) {
  Q_UNUSED(prompts);  // reads and writes report nothing
  setObjectName("Tarvik2_Form");
  setWindowTitle(QStringLiteral("Индикация веса груза"));
  setModal(true);
  auto* top = new QVBoxLayout(this);
  top->setContentsMargins(10, 10, 10, 10);
  // The two choices in columns under "отпущена" and "нажата". The blanks of the original captions
  // lined them up only in the one font they were typed for; a grid lines them up in any font and at
  // any scale. Each caption stays whole as the accessible name of its control.
  GroupBox1 = Named(new QGroupBox(this), "GroupBox1");
  GroupBox1->setAccessibleName(QStringLiteral("Кнопка  \"ГП/ДС\" :    отпущена       /        нажата"));
  auto* grid = new QGridLayout(GroupBox1);
  grid->setHorizontalSpacing(12);
  const QStringList heading = {QStringLiteral("Кнопка  \"ГП/ДС\" :"), QStringLiteral("отпущена"),
                               QStringLiteral("/"), QStringLiteral("нажата")};
  for (int c = 0; c < heading.size(); ++c)
    grid->addWidget(ColumnLabel(GroupBox1, QStringLiteral("Heading%1").arg(c), heading[c], nullptr), 0, c,
                    c == 0 ? Qt::AlignLeft : Qt::AlignHCenter);
  RadioButton1 = Named(new QRadioButton(QStringLiteral("Показывать:"), GroupBox1), "RadioButton1");
  RadioButton1->setAccessibleName(QStringLiteral("Показывать:              вес груза          /  грузоподъемность"));
  RadioButton2 = Named(new QRadioButton(QStringLiteral("Показывать:"), GroupBox1), "RadioButton2");
  RadioButton2->setAccessibleName(QStringLiteral("Показывать:     грузоподъемность  /         вес груза"));
  const QStringList choices[2] = {{QStringLiteral("вес груза"), QStringLiteral("/"), QStringLiteral("грузоподъемность")},
                                  {QStringLiteral("грузоподъемность"), QStringLiteral("/"), QStringLiteral("вес груза")}};
  QRadioButton* buttons[2] = {RadioButton1, RadioButton2};
  for (int r = 0; r < 2; ++r) {
    grid->addWidget(buttons[r], r + 1, 0);
    for (int c = 0; c < 3; ++c)
      grid->addWidget(ColumnLabel(GroupBox1, QStringLiteral("Choice%1Column%2").arg(r + 1).arg(c + 1),
                                  choices[r][c], buttons[r]),
                      r + 1, c + 1, Qt::AlignHCenter);
  }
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
  CloseOnEscape(this);
}

void TTarvik2_Form::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (event->spontaneous()) return;
  // centred on the main window
  if (QWidget* owner = parentWidget()) PlaceForm(this, owner->frameGeometry().center() - rect().center());
  FormShow();
}

// Checking a button here runs its rule when the selection changes, so the first opening, or a stored
// value other than 0 and 0xFF, writes the byte back as 0 or 0xFF.
void TTarvik2_Form::FormShow() {
  const uint8_t value = ReadWeightIndication();
  opening_ = true;
  (value != kCapacityWhileReleased ? RadioButton1 : RadioButton2)->setChecked(true);
  opening_ = false;
}

void TTarvik2_Form::RadioButton2Click() {
  const QRadioButton* chosen = RadioButton1->isChecked() ? RadioButton1 : RadioButton2;
  const TSession::WriteOrigin origin(session_, OriginIn(this, opening_ ? QStringLiteral("открытие") : chosen->accessibleName()));
  WriteWeightIndication(RadioButton1->isChecked());  // not checked: a failure shows as the lost link
}

void TTarvik2_Form::SpeedButton1Click() { close(); }

}  // namespace erm
