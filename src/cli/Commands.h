#pragma once
// The commands of ermctl. Each command lives in its own file and registers itself with a static
// Registrar; ermctl.cpp parses the common options and dispatches.
#include <QString>
#include <QStringList>
#include <QTextStream>
#include <cstdint>

#include "link/Progress.h"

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
};

struct Command {
  const char* name;
  const char* usage;  // the argument part of the usage line
  int (*run)(Context&);
};

void RegisterCommand(const Command& c);
const QList<Command>& AllCommands();

struct Registrar {
  explicit Registrar(const Command& c) { RegisterCommand(c); }
};

// Prints the message and the usage on stderr; returns kExitUsage.
int UsageError(Context& ctx, const QString& message);

// Decimal or 0x-hex digits, nothing else (no sign, no blanks); false when the text is not such a
// number or exceeds 32 bits.
bool ParseNumber(const QString& text, uint32_t& value);

// Finds the instrument: only the named ports when --port was given, otherwise the USB restart and
// then every candidate. On failure prints "Прибор не найден!" (and why a port could not be opened)
// on stderr and returns false.
bool ConnectForCommand(Context& ctx, QString* port = nullptr);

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

inline const QString kTextNotFound = QStringLiteral("Прибор не найден!");
inline const QString kTextLinkLost = QStringLiteral("Нет связи с прибором!");

}  // namespace erm::cli
