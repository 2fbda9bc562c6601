#include "ui/Prompts.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>

namespace erm {

namespace {
QtPrompts& DefaultPrompts() {
  static QtPrompts prompts;
  return prompts;
}
IPrompts* g_prompts = nullptr;

QMessageBox::Icon ToQt(PromptIcon icon) {
  switch (icon) {
    case PromptIcon::Information: return QMessageBox::Information;
    case PromptIcon::Warning: return QMessageBox::Warning;
    case PromptIcon::Error: return QMessageBox::Critical;
    case PromptIcon::Question: return QMessageBox::Question;
    case PromptIcon::None: break;
  }
  return QMessageBox::NoIcon;
}
}  // namespace

IPrompts& Prompts() { return g_prompts ? *g_prompts : DefaultPrompts(); }
void SetPrompts(IPrompts* prompts) { g_prompts = prompts; }

QWidget* QtPrompts::Owner() {
  if (QWidget* w = QApplication::activeWindow()) return w;
  return QApplication::activeModalWidget();
}

void QtPrompts::Message(const QString& caption, const QString& text, PromptIcon icon, PromptButton button) {
  if (button == PromptButton::Ok) {
    QMessageBox box(ToQt(icon), caption, text, QMessageBox::Ok, Owner());
    box.exec();
    return;
  }
  QMessageBox box(ToQt(icon), caption, text, QMessageBox::NoButton, Owner());
  QPushButton* yes = box.addButton(QStringLiteral("Да"), QMessageBox::YesRole);
  box.setDefaultButton(yes);
  box.setEscapeButton(yes);
  box.exec();
}

bool QtPrompts::AskYesNo(const QString& caption, const QString& text, PromptIcon icon) {
  QMessageBox box(ToQt(icon), caption, text, QMessageBox::NoButton, Owner());
  QPushButton* yes = box.addButton(QStringLiteral("Да"), QMessageBox::YesRole);
  QPushButton* no = box.addButton(QStringLiteral("Нет"), QMessageBox::NoRole);
  box.setDefaultButton(no);
  box.setEscapeButton(no);
  box.exec();
  return box.clickedButton() == yes;
}

QString QtPrompts::ChooseSaveFile(const QString& caption, const QString& filter, const QString& folder) {
  // QFileDialog asks before it lets an existing file be chosen for saving. With the filter's
  // extension as its default suffix, a name typed without one is asked about as the file really
  // written ("backup" -> "backup.fjp"), not as typed.
  QFileDialog dialog(Owner(), caption, folder, filter);
  dialog.setObjectName(QStringLiteral("SaveDialog1"));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  static const QRegularExpression pattern(QStringLiteral("\\*\\.(\\w+)"));
  if (const QRegularExpressionMatch m = pattern.match(filter); m.hasMatch()) dialog.setDefaultSuffix(m.captured(1));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().first();
}

QString QtPrompts::ChooseOpenFile(const QString& caption, const QString& filter, const QString& folder) {
  return QFileDialog::getOpenFileName(Owner(), caption, folder, filter);
}

void QtPrompts::Beep() { QApplication::beep(); }

}  // namespace erm
