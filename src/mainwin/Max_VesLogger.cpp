// The main window's "  Регистратор параметров " menu: the identification dialog, the report window,
// the initialisation, saving and the hidden restore of the logger area; and the logger question when
// the window closes.
#include <QCoreApplication>

#include "link/ImageFiles.h"
#include "link/Protocol.h"
#include "logger/LoggerInit.h"
#include "logger/Registr_Fun.h"
#include "logger/forms/RegistrInfo_.h"
#include "logger/forms/Registr_.h"
#include "mainwin/Max_Ves.h"
#include "ui/FormPlacement.h"
#include "ui/Prompts.h"

namespace erm {

namespace {
QString LoggerFileFilter() { return kLoggerFileFilterName + QStringLiteral(" (") + kLoggerFilePattern + u')'; }

// What a failed file transfer tells the engineer: the input/output error when there was one.
QString FileFailure(const QString& linkMessage) {
  const QString io = LastImageFileError();
  return io.isEmpty() ? linkMessage : linkMessage + u'\n' + io;
}
}  // namespace

void TMaxVes_Form::N15Click() {
  if (auto* report = FindForm<TRegistr_Form>(); report && report->isVisible()) report->close();
  ShowOrRaise(FindForm<TRegInfo_Form>());
}

void TMaxVes_Form::N17Click() { ShowOrRaise(FindForm<TRegistr_Form>()); }

void TMaxVes_Form::N16Click() {
  LoggerInitDialogue d;
  d.ask = [](const QString& q) { return Prompts().AskYesNo(kLoggerCaption, q, PromptIcon::Question); };
  d.saveFirst = [this] { N27Click(); };
  d.beforeWrites = [this] {
    QCoreApplication::processEvents();
    if (auto* report = FindForm<TRegistr_Form>(); report && report->isVisible()) report->close();
  };
  d.initialised = [this] { N17->setEnabled(true); };
  d.message = [](const QString& text) { Prompts().Message(AppCaption(), text, PromptIcon::Error); };
  RunLoggerInitialisation(session_.Image(), &progress_, d);
  loggerKnown_ = false;  // "Сохранить данные регистратора в файле" follows at the next menu refresh
}

void TMaxVes_Form::N27Click() {
  const QString chosen = Prompts().SaveFile(N27->text(), LoggerFileFilter());
  if (!chosen.isEmpty()) {
    // the pause holds over the message, so a lost link is shown after it
    TSession::PollPause pause(session_);
    if (!SaveLoggerFile(LoggerFileName(chosen), &progress_))
      Prompts().Message(AppCaption(), FileFailure(kTextLoggerSaveError), PromptIcon::None);
    else
      session_.TellDone(QStringLiteral("Данные регистратора сохранены в файле ") + LoggerFileName(chosen));
  }
  Prompts().Beep();
}

void TMaxVes_Form::N30Click() {
  const QString chosen = Prompts().OpenFile(N30->text(), LoggerFileFilter());
  if (!chosen.isEmpty()) {
    // the pause holds over the message, so a lost link is shown after it
    TSession::PollPause pause(session_);
    const bool ok = LoadLoggerFile(LoggerFileName(chosen), &progress_);
    if (!ok) Prompts().Message(AppCaption(), FileFailure(kTextLoggerReadError), PromptIcon::None);
    RefreshLoggerMenus(true);
  }
  Prompts().Beep();
}

void TMaxVes_Form::RefreshLoggerMenus(bool reread) {
  if (reread || !loggerKnown_) {
    loggerValid_ = IsLoggerValid();
    loggerKnown_ = session_.IsConnected();
  }
  N17->setEnabled(loggerValid_);
  N27->setEnabled(loggerValid_);
}

void TMaxVes_Form::OfferLoggerInitialisation() {
  // Only after a connection (its panels are shown): a logger that is not valid records nothing.
  if (Panel2->isVisible() && session_.IsConnected() && !IsLoggerValid() &&
      Prompts().AskYesNo(kLoggerCaption, kTextInitialiseQuestion, PromptIcon::Warning))
    N16Click();
}

}  // namespace erm
