#include "ui/Prompts.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>

#include "session/FileFolders.h"

namespace erm {

namespace {
QtPrompts& DefaultPrompts() {
  static QtPrompts prompts;
  return prompts;
}
IPrompts* g_prompts = nullptr;

// Qt's own file dialog names a folder's type "Folder" and writes its dates in the system's language,
// which on a service laptop is often English: the program speaks Russian throughout. Its buttons,
// labels and headers come from Qt's Russian translation; the size, type and date columns from this view
// of its file system model.
class RussianFileColumns : public QIdentityProxyModel {
 public:
  using QIdentityProxyModel::QIdentityProxyModel;
  enum Column { Name, Size, Type, Date };

  QVariant data(const QModelIndex& index, int role) const override {
    const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
    if (!files || role != Qt::DisplayRole || index.column() == Name) return QIdentityProxyModel::data(index, role);
    const QModelIndex source = mapToSource(index);
    if (index.column() == Date) return kRussian.toString(files->lastModified(source), QLocale::ShortFormat);
    const QFileInfo info = files->fileInfo(source);
    if (index.column() == Size) return info.isDir() ? QString() : kRussian.formattedDataSize(info.size());
    if (info.isRoot()) return QStringLiteral("Диск");
    if (info.isDir()) return QStringLiteral("Папка");
    const QString suffix = info.suffix();
    return suffix.isEmpty() ? QStringLiteral("Файл") : QStringLiteral("Файл %1").arg(suffix);
  }

  static inline const QLocale kRussian{QLocale::Russian, QLocale::Russia};
};

void MakeRussian(QFileDialog& dialog) {
  dialog.setLocale(RussianFileColumns::kRussian);
  dialog.setProxyModel(new RussianFileColumns(&dialog));
}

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

QString IPrompts::SaveFile(const QString& caption, const QString& filter) {
  const QString chosen = ChooseSaveFile(caption, filter, FileDialogFolder());
  RememberFileFolder(chosen);
  return chosen;
}

QString IPrompts::OpenFile(const QString& caption, const QString& filter) {
  const QString chosen = ChooseOpenFile(caption, filter, FileDialogFolder());
  RememberFileFolder(chosen);
  return chosen;
}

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
  MakeRussian(dialog);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  static const QRegularExpression pattern(QStringLiteral("\\*\\.(\\w+)"));
  if (const QRegularExpressionMatch m = pattern.match(filter); m.hasMatch()) dialog.setDefaultSuffix(m.captured(1));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().first();
}

QString QtPrompts::ChooseOpenFile(const QString& caption, const QString& filter, const QString& folder) {
  QFileDialog dialog(Owner(), caption, folder, filter);
  dialog.setObjectName(QStringLiteral("OpenDialog1"));
  MakeRussian(dialog);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().first();
}

void QtPrompts::Beep() { QApplication::beep(); }

}  // namespace erm
