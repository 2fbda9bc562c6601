#pragma once
// The commands of ermctl. Each command lives in its own file and registers itself with a static
// Registrar; ermctl.cpp parses the common options and dispatches.
#include <QString>
#include <QStringList>
#include <QTextStream>
#include <cstdint>

#include "link/Progress.h"
#include "session/Connection.h"
#include "session/Session.h"

namespace erm::cli {

// Exit statuses of every command.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;  // no instrument, lost link, file error
inline constexpr int kExitUsage = 2;

struct Context {
  QStringList namedPorts;  // --port PATH, in the order given
  QStringList args;        // the command's own arguments (the command name removed)
  QTextStream& out;
  QTextStream& err;
  TSession& session;  // the window program's session, without windows: image, link, poll
  QString archive = {};  // --archive FILE|URL: the service archive (empty: the embedded file)
};

// Which of the common options a command takes, for its usage line.
enum class PortUse { None, Required, Optional };

struct Command {
  const char* name;
  const char* usage;    // the argument part of the usage line
  const char* summary;  // what it does, one line for --help
  PortUse port;         // whether it talks to an instrument (--port) or works on files alone
  int (*run)(Context&);
  bool needsGui = false;  // runs under a QGuiApplication (offscreen unless a platform is chosen)
};

void RegisterCommand(const Command& c);
const QList<Command>& AllCommands();

struct Registrar {
  explicit Registrar(const Command& c) { RegisterCommand(c); }
};

// Usage errors that several commands share.
inline const QString kEmptyFileName = QStringLiteral("FILE: пустое имя файла");
inline const QString kNothingToRead = QStringLiteral("LEN равна 0: читать нечего");

// Prints the message and the usage on stderr; returns kExitUsage.
int UsageError(Context& ctx, const QString& message);

// "55AA0405": eight upper-case hex digits.
QString Hex8(uint32_t v);

// Decimal or 0x-hex digits, nothing else (no sign, no blanks); false when the text is not such a
// number or exceeds 32 bits.
bool ParseNumber(const QString& text, uint32_t& value);

// The window program's connection procedure (TSession::Open: the USB restart unless --port names the
// ports, the port search over the named ports only when given, the signature check). On failure
// prints the system's message ("Прибор не найден!" with why a port could not be opened, or
// "Несовпадение версий!" with the version) on stderr and returns false.
bool ConnectForCommand(Context& ctx, ConnectResult* result = nullptr);
// As ConnectForCommand, for the raw memory commands (read, dump), which look into an instrument of
// any data version: the signature read is said on stderr ("Версия: 12345678") and only a failed read
// of it refuses.
bool ConnectForMemoryCommand(Context& ctx);

// Standard input is a terminal, so a question can be asked there.
bool StdinIsTerminal();

// Asks on the terminal; false for anything but yes.
bool AskYes(Context& ctx, const QString& question);

// Prints "Нет связи с прибором!" on stderr and returns kExitFailed.
int LinkLostExit(Context& ctx);

// A failed save: prints "Save Error !!!", then the file error (naming the file) or "Нет связи с
// прибором!" on lines of their own, and returns kExitFailed.
int SaveErrorExit(Context& ctx, const QString& fileError);

// A progress sink that keeps one line on stderr up to date.
class TextProgress : public IProgress {
 public:
  TextProgress(QTextStream& err, QString label) : err_(err), label_(std::move(label)) {}
  ~TextProgress() override;
  void SetPosition(int position) override;
  void ProcessEvents() override {}

 private:
  QTextStream& err_;
  QString label_;
  int last_ = -1;
  bool shown_ = false;
};


}  // namespace erm::cli
