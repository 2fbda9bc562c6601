#pragma once
// The prompt service of the tests: records every message, question and file choice and answers from
// queues, so a test asserts the exact texts and scripts the engineer's answers.
#include <QList>
#include <QString>
#include <QStringList>

#include "ui/Prompts.h"

namespace erm {

// Records everything shown and answers from queues; an empty queue answers No / cancel.
class ScriptedPrompts : public IPrompts {
 public:
  enum class Kind { Message, Question, SaveFile, OpenFile };
  struct Shown {
    Kind kind;
    QString caption;
    QString text;  // the message or question; the filter for file choices
    PromptIcon icon = PromptIcon::None;
    QString folder;  // file choices only
    PromptButton button = PromptButton::Ok;  // messages only
  };

  QList<Shown> shown;
  QList<bool> answers;   // for AskYesNo, in order
  QStringList paths;     // for the file choices, in order
  int beeps = 0;

  void Message(const QString& caption, const QString& text, PromptIcon icon,
               PromptButton button = PromptButton::Ok) override {
    shown.append({Kind::Message, caption, text, icon, {}, button});
  }
  bool AskYesNo(const QString& caption, const QString& text, PromptIcon icon) override {
    shown.append({Kind::Question, caption, text, icon, {}});
    return answers.isEmpty() ? false : answers.takeFirst();
  }
  QString ChooseSaveFile(const QString& caption, const QString& filter, const QString& folder) override {
    shown.append({Kind::SaveFile, caption, filter, PromptIcon::None, folder});
    return paths.isEmpty() ? QString() : paths.takeFirst();
  }
  QString ChooseOpenFile(const QString& caption, const QString& filter, const QString& folder) override {
    shown.append({Kind::OpenFile, caption, filter, PromptIcon::None, folder});
    return paths.isEmpty() ? QString() : paths.takeFirst();
  }
  void Beep() override { ++beeps; }

  // The texts of the messages and questions, in order.
  QStringList Texts() const {
    QStringList out;
    for (const Shown& s : shown)
      if (s.kind == Kind::Message || s.kind == Kind::Question) out << s.text;
    return out;
  }
};

// Installs a prompt service as the program's for the lifetime of the object.
class ScopedPrompts {
 public:
  explicit ScopedPrompts(IPrompts* p) { SetPrompts(p); }
  ~ScopedPrompts() { SetPrompts(nullptr); }
  ScopedPrompts(const ScopedPrompts&) = delete;
  ScopedPrompts& operator=(const ScopedPrompts&) = delete;
};

}  // namespace erm
