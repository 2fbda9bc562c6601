/*
 * Builds a small modal box with the program's title, its version text and an OK button that
 * accepts the dialog, and centres it when it is shown.
 */
#include "mainwin/About.h"

#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "session/StartUp.h"
#include "ui/FormPlacement.h"

namespace erm {

TAboutBox::TAboutBox(QWidget* parent) : QDialog(parent) {
  setObjectName("AboutBox");
  setWindowTitle(QStringLiteral("О программе"));
  // a dialog border: fixed size, no minimise or maximise
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint);
  setModal(true);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(24, 20, 24, 16);
  layout->setSpacing(16);

  Label1 = new QLabel(QStringLiteral("Программа юстировки приборов безопасности ЭРМ-3 и ЭРН-3"), this);
  Label1->setObjectName("Label1");
  Label1->setAlignment(Qt::AlignCenter);
  Label1->setWordWrap(true);
  QFont f = Label1->font();
  f.setPointSizeF(f.pointSizeF() * 1.2);
  f.setBold(true);
  Label1->setFont(f);
  // A fixed width gives the word-wrapped title a definite height, from which the layout can size
  // the window.
  Label1->setFixedWidth(280);
  layout->addWidget(Label1, 0, Qt::AlignHCenter);

  // which program the engineer runs, for a call to the service desk
  Label2 = new QLabel(ProgramVersionText(), this);
  Label2->setObjectName("Label2");
  Label2->setAlignment(Qt::AlignCenter);
  layout->addWidget(Label2, 0, Qt::AlignHCenter);

  OKButton = new QPushButton(QStringLiteral("OK"), this);
  OKButton->setObjectName("OKButton");
  // Enter presses the default button, so the box can be dismissed from the keyboard.
  OKButton->setDefault(true);
  OKButton->setAutoDefault(true);
  OKButton->setMinimumWidth(90);
  connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
  layout->addWidget(OKButton, 0, Qt::AlignHCenter);

  layout->setSizeConstraint(QLayout::SetFixedSize);
}

// Centring is done here rather than in the constructor, because by now the layout has settled the
// window's size.
void TAboutBox::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  CenterForm(this);
}

}  // namespace erm
