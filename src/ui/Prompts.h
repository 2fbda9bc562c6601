#pragma once
// The one place where the program talks to the engineer through message boxes, Yes/No questions and
// file choices. The forms never call QMessageBox or QFileDialog themselves, so tests can install a
// scripted service and assert the exact texts.
#include <QString>

class QWidget;

namespace erm {

enum class PromptIcon { None, Information, Warning, Error, Question };
// The one button of a message box: OK, or Yes where the box answers a check the engineer asked for.
enum class PromptButton { Ok, Yes };

class IPrompts {
 public:
  virtual ~IPrompts() = default;
  virtual void Message(const QString& caption, const QString& text, PromptIcon icon,
                       PromptButton button = PromptButton::Ok) = 0;
  // A Yes/No question; true for Yes.
  virtual bool AskYesNo(const QString& caption, const QString& text, PromptIcon icon) = 0;
  // filter in Qt form ("Файлы юстировки прибора (*.fjp)"); empty result: cancelled.
  // The save choice asks before an existing file is overwritten.
  virtual QString ChooseSaveFile(const QString& caption, const QString& filter, const QString& folder) = 0;
  virtual QString ChooseOpenFile(const QString& caption, const QString& filter, const QString& folder) = 0;
  virtual void Beep() = 0;

  // The file choices of the program's commands: they open in the folder used last (FileDialogFolder)
  // and keep the folder of what was chosen for the next one.
  QString SaveFile(const QString& caption, const QString& filter);
  QString OpenFile(const QString& caption, const QString& filter);
};

// The service in use: the message boxes and file dialogs of Qt unless a test installed another one.
IPrompts& Prompts();
void SetPrompts(IPrompts* prompts);  // nullptr: the Qt service again

// The application's title; every message box of the program carries it as its caption.
inline const QString kApplicationTitle = QStringLiteral("Юстировка");
inline QString AppCaption() { return kApplicationTitle; }

class QtPrompts : public IPrompts {
 public:
  void Message(const QString& caption, const QString& text, PromptIcon icon,
               PromptButton button = PromptButton::Ok) override;
  bool AskYesNo(const QString& caption, const QString& text, PromptIcon icon) override;
  QString ChooseSaveFile(const QString& caption, const QString& filter, const QString& folder) override;
  QString ChooseOpenFile(const QString& caption, const QString& filter, const QString& folder) override;
  void Beep() override;

 private:
  static QWidget* Owner();
};

}  // namespace erm
