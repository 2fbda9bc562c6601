/*
 * Builds a fixed-size modal form with two text fields, fills them from the stored configuration
 * each time it opens, and writes them back on saving. The constructor lays out the widgets and
 * wires the buttons, while showEvent supplies the values, so one instance can be opened repeatedly
 * without keeping text from a cancelled visit. Save either stays open with an error or stores both
 * values and accepts; cancelling stores nothing.
 */
#include "mainwin/ArchiveSettingsDialog.h"

#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include "archive/ArchiveRecorder.h"
#include "archive/ArchiveSettings.h"
#include "archive/ArchiveStore.h"
#include "ui/FormPlacement.h"

namespace erm {

TArchiveSettingsDialog::TArchiveSettingsDialog(QWidget* parent) : QDialog(parent) {
  setObjectName("ArchiveSettingsDialog");
  setWindowTitle(QStringLiteral("Настройки архива"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setModal(true);

  auto* top = new QVBoxLayout(this);
  top->setContentsMargins(12, 12, 12, 12);
  auto* grid = new QGridLayout;
  EngineerLabel = new QLabel(QStringLiteral("Инженер:"), this);
  EngineerLabel->setObjectName("EngineerLabel");
  EngineerEdit = new QLineEdit(this);
  EngineerEdit->setObjectName("EngineerEdit");
  EngineerEdit->setMaxLength(100);
  EngineerLabel->setBuddy(EngineerEdit);
  PlaceLabel = new QLabel(QStringLiteral("Архив (файл или адрес postgresql://):"), this);
  PlaceLabel->setObjectName("PlaceLabel");
  PlaceEdit = new QLineEdit(this);
  PlaceEdit->setObjectName("PlaceEdit");
  // wide enough for the embedded file's path, which it shows when nothing is set
  const QFontMetrics fm = PlaceEdit->fontMetrics();
  // The width is held between 48 and 90 letters: were x 7 pixels wide, the limits would be 336 and
  // 630, so a 400 pixel path gives 424 and a 700 pixel one stops at 630.
  PlaceEdit->setMinimumWidth(qBound(fm.horizontalAdvance(QString(48, QChar('x'))),
                                    fm.horizontalAdvance(QDir::toNativeSeparators(DefaultArchiveFile())) + 24,
                                    fm.horizontalAdvance(QString(90, QChar('x')))));
  PlaceLabel->setBuddy(PlaceEdit);
  grid->addWidget(EngineerLabel, 0, 0);
  grid->addWidget(EngineerEdit, 1, 0);
  grid->addWidget(PlaceLabel, 2, 0);
  grid->addWidget(PlaceEdit, 3, 0);
  top->addLayout(grid);

  RunNote = new QLabel(this);
  RunNote->setObjectName("RunNote");
  RunNote->setWordWrap(true);
  RunNote->hide();
  top->addWidget(RunNote);
  ErrorLabel = new QLabel(this);
  ErrorLabel->setObjectName("ErrorLabel");
  ErrorLabel->setStyleSheet(QStringLiteral("QLabel { color: #a00000; }"));
  ErrorLabel->setWordWrap(true);
  ErrorLabel->hide();
  top->addWidget(ErrorLabel);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  SaveButton = new QPushButton(QStringLiteral("Сохранить"), this);
  SaveButton->setObjectName("SaveButton");
  SaveButton->setDefault(true);
  CancelButton = new QPushButton(QStringLiteral("Отмена"), this);
  CancelButton->setObjectName("CancelButton");
  // An auto-default button takes over Enter when focused; without this, Save would lose it to
  // Cancel.
  CancelButton->setAutoDefault(false);
  buttons->addWidget(SaveButton);
  buttons->addWidget(CancelButton);
  top->addLayout(buttons);
  // The window follows its layout's size hint, so it grows and shrinks as RunNote and ErrorLabel
  // appear or hide.
  top->setSizeConstraint(QLayout::SetFixedSize);

  connect(SaveButton, &QPushButton::clicked, this, &TArchiveSettingsDialog::Save);
  connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
  // an error shown for the old text goes once the text changes
  connect(PlaceEdit, &QLineEdit::textEdited, ErrorLabel, &QLabel::hide);
  CloseOnEscape(this);
}

void TArchiveSettingsDialog::SetRunNote(const QString& text) {
  RunNote->setText(text);
  RunNote->setVisible(!text.isEmpty());
}

void TArchiveSettingsDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Spontaneous events come from the window system, for example on restoring a minimised window;
  // refilling then would discard what was typed.
  if (event->spontaneous()) return;
  // the settings as they are now; an unset one is shown as what it stands for, in grey
  const QString user = TArchiveRecorder::SystemUser();
  const QString engineer = ConfiguredEngineer();
  EngineerEdit->setPlaceholderText(user);
  // A name equal to the system user leaves the field empty, so saving passes on an empty name and
  // not the current account's.
  EngineerEdit->setText(engineer == user ? QString() : engineer);
  const QString embedded = QDir::toNativeSeparators(DefaultArchiveFile());
  const QString place = ConfiguredArchive();
  PlaceEdit->setPlaceholderText(embedded);
  // Compared with the path as DefaultArchiveFile returns it, not with the native-separator text of
  // the placeholder.
  PlaceEdit->setText(place == DefaultArchiveFile() ? QString() : place);
  ErrorLabel->hide();
  EngineerEdit->setFocus();
  if (QWidget* owner = parentWidget()) PlaceForm(this, owner->frameGeometry().center() - rect().center());
}

// Nothing is stored until the place has parsed, so a refusal leaves both settings as they were. A
// blank place skips the parsing and is stored empty.
void TArchiveSettingsDialog::Save() {
  QString place = PlaceEdit->text().trimmed();
  if (!place.isEmpty()) {
    TArchiveLocation location;
    QString error;
    if (!ParseArchiveLocation(place, location, error)) {
      ErrorLabel->setText(error);
      ErrorLabel->show();
      PlaceEdit->setFocus();
      return;
    }
    // a file is kept by its whole path: the program is started from other folders
    if (location.kind == TArchiveLocation::Kind::SQLite) place = QFileInfo(location.file).absoluteFilePath();
  }
  SetConfiguredEngineer(EngineerEdit->text());
  SetConfiguredArchive(place);
  accept();
}

}  // namespace erm
