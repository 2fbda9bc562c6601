// ermctl: the command-line companion of the service tool. It speaks to the instrument through the
// same link and core procedures as the window program.
#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <QTextStream>
#include <cstdio>
#include <cstring>
#include <memory>
#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif
#ifdef _WIN32
#include <io.h>
#define isatty _isatty
#define STDIN_FILENO 0
#else
#include <unistd.h>
#endif
#ifdef ERM_CLI_GUI
#include <QGuiApplication>
#endif

#include "archive/ArchiveRecorder.h"
#include "archive/ArchiveSettings.h"
#include "cli/Commands.h"
#include "link/Discovery.h"
#include "link/Encodings.h"
#include "link/Protocol.h"
#include "session/AdjustmentFile.h"
#include "session/StartUp.h"

namespace erm::cli {
namespace {
QList<Command>& Registry() {
  static QList<Command> commands;
  return commands;
}
}  // namespace

void RegisterCommand(const Command& c) { Registry().append(c); }
const QList<Command>& AllCommands() { return Registry(); }

// Every command with its arguments and, on the line below, what it does. Only the commands that talk
// to an instrument show --port.
static void PrintUsage(QTextStream& s) {
  s << "Использование:\n";
  for (const Command& c : AllCommands()) {
    s << "  ermctl " << (c.port == PortUse::None ? "" : "[--port PATH] ") << c.name << (*c.usage ? " " : "")
      << c.usage << "\n      " << c.summary << "\n";
  }
  s << "  ermctl [--port PATH] [--archive FILE|URL] КОМАНДА ...\n"
    << "      каждая команда, связавшаяся с прибором, записывается в архив обслуживания как посещение: в архив\n"
    << "      --archive, без него в архив из настроек (" << erm::kArchiveLocationKey << ") или во встроенный файл\n"
    << "      " << erm::DefaultArchiveFile() << "\n"
    << "  ermctl --help | -h\n      эта справка\n"
    << "  ermctl --version\n      версия программы\n\n"
    << "С --port опрашивается только этот порт; без него прибор ищется на всех последовательных портах.\n"
    << "Код выхода: 0 успех, 1 прибор не найден, нет связи или ошибка файла, 2 ошибка в командной строке.\n";
  s.flush();
}

int UsageError(Context& ctx, const QString& message) {
  if (!message.isEmpty()) ctx.err << "ermctl: " << message << "\n";
  PrintUsage(ctx.err);
  return kExitUsage;
}

bool ParseNumber(const QString& text, uint32_t& value) {
  // Digits only: Qt's own conversion would also take a sign after "0x" and blanks at one end only.
  static const QRegularExpression decimal(QStringLiteral("^[0-9]+$"));
  static const QRegularExpression hex(QStringLiteral("^0[xX]([0-9A-Fa-f]+)$"));
  bool ok = false;
  qulonglong v = 0;
  if (const QRegularExpressionMatch m = hex.match(text); m.hasMatch())
    v = m.captured(1).toULongLong(&ok, 16);
  else if (decimal.match(text).hasMatch())
    v = text.toULongLong(&ok, 10);
  if (!ok || v > 0xFFFFFFFFull) return false;
  value = uint32_t(v);
  return true;
}

// A named port that is a file or a folder would only end in "Прибор не найден!"; say what it is.
// Names that are not paths (Windows' "COM7") are left to the search.
static QString NotASerialPort(const QString& name) {
#ifdef Q_OS_UNIX
  struct stat st {};
  if (::stat(QFile::encodeName(name).constData(), &st) == 0 && !S_ISCHR(st.st_mode))
    return name + QStringLiteral(": это не последовательный порт");
#else
  Q_UNUSED(name);
#endif
  return {};
}

QString Hex8(uint32_t v) { return HexDigits(v, 8); }

namespace {
bool Connect(Context& ctx, ConnectResult* result, bool anyVersion) {
  ConnectOptions o;
  o.namedPorts = ctx.namedPorts;
  o.onlyNamed = !ctx.namedPorts.isEmpty();
  o.restartUsb = ctx.namedPorts.isEmpty();
  o.anyVersion = anyVersion;
  const ConnectResult r = ctx.session.Open(o);
  if (result) *result = r;
  switch (r.status) {
    case ConnectStatus::Connected:
      if (anyVersion) {
        ctx.err << "Версия: " << Hex8(r.version) << "\n";
        ctx.err.flush();
      }
      return true;
    case ConnectStatus::NotFound:
      ctx.err << kStatusNotFound << "\n";
      ctx.err << NotFoundDetailText(r) << "\n";
      break;
    case ConnectStatus::VersionMismatch:
      ctx.err << kStatusVersionMismatch << "\n";
      ctx.err << (r.versionRead ? "Версия: " + Hex8(r.version)
                                : QStringLiteral("Версия не прочитана"))
              << "\n";
      break;
  }
  ctx.err.flush();
  return false;
}
}  // namespace

bool ConnectForCommand(Context& ctx, ConnectResult* result) { return Connect(ctx, result, false); }
bool ConnectForMemoryCommand(Context& ctx) { return Connect(ctx, nullptr, true); }

bool StdinIsTerminal() { return isatty(STDIN_FILENO); }

bool AskYes(Context& ctx, const QString& question) {
  ctx.err << question << " [да/нет] ";
  ctx.err.flush();
  QTextStream in(stdin);
  const QString answer = in.readLine().trimmed().toLower();
  return answer == "да" || answer == "д" || answer == "yes" || answer == "y";
}

int LinkLostExit(Context& ctx) {
  ctx.err << kStatusLinkLost << "\n";
  ctx.err.flush();
  return kExitFailed;
}

int SaveErrorExit(Context& ctx, const QString& fileError) {
  ctx.err << kTextSaveError << "\n";
  if (!fileError.isEmpty()) ctx.err << fileError << "\n";
  if (LinkLost()) ctx.err << kStatusLinkLost << "\n";
  ctx.err.flush();
  return kExitFailed;
}

TextProgress::~TextProgress() {
  if (shown_) {
    err_ << "\n";
    err_.flush();
  }
}

void TextProgress::SetPosition(int position) {
  // Position 1 marks the start, 0 the end; only real percentages are printed.
  if (position <= 1 || position == last_) return;
  last_ = position;
  shown_ = true;
  err_ << "\r" << label_ << ": " << position << "%";
  err_.flush();
}

// Whether the command named on the command line paints (the protocol): only such a command gets a
// QGuiApplication, on the offscreen platform unless QT_QPA_PLATFORM says otherwise, so that every
// other command keeps working without a display or the Gui libraries' plugins.
#ifdef ERM_CLI_GUI
static bool CommandNeedsGui(int argc, char** argv) {
  int i = 1;
  while (i < argc && (std::strncmp(argv[i], "--port", 6) == 0 || std::strncmp(argv[i], "--archive", 9) == 0))
    i += (std::strcmp(argv[i], "--port") == 0 || std::strcmp(argv[i], "--archive") == 0) ? 2 : 1;
  if (i >= argc) return false;
  for (const Command& c : AllCommands())
    if (c.needsGui && std::strcmp(argv[i], c.name) == 0) return true;
  return false;
}
#endif

static std::unique_ptr<QCoreApplication> MakeApplication(int& argc, char** argv) {
#ifdef ERM_CLI_GUI
  if (CommandNeedsGui(argc, argv)) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    return std::make_unique<QGuiApplication>(argc, argv);
  }
#endif
  return std::make_unique<QCoreApplication>(argc, argv);
}

}  // namespace erm::cli

namespace erm::cli {
namespace {
// The archive's read of the area as found before a command's first write takes seconds on the
// line: its progress is a line of its own, ended when the read ends (done or cut: position 0), so
// that the command's own progress or message begins on the next.
class AsFoundProgress : public IProgress {
 public:
  explicit AsFoundProgress(QTextStream& err) : err_(err) {}
  void SetPosition(int position) override {
    if (position == 0 && last_ > 0) {
      err_ << "\n";
      err_.flush();
      last_ = -1;
    }
    if (position <= 1 || position == last_) return;
    last_ = position;
    err_ << "\rЧтение юстировки до записи: " << position << "%";
    err_.flush();
  }
  void ProcessEvents() override {}

 private:
  QTextStream& err_;
  int last_ = -1;
};
}  // namespace
}  // namespace erm::cli

int main(int argc, char** argv) {
  using namespace erm::cli;
  const std::unique_ptr<QCoreApplication> application = MakeApplication(argc, argv);
  QCoreApplication& app = *application;
  erm::LoadQtTranslation(app);
  QTextStream out(stdout);
  QTextStream err(stderr);
  erm::TSession session;
  Context ctx{{}, {}, out, err, session};

  QStringList args = app.arguments().mid(1);
  while (!args.isEmpty() && (args.first().startsWith("--port") || args.first().startsWith("--archive"))) {
    const QString a = args.takeFirst();
    if (a.startsWith("--archive=") && a.size() > 10) {
      ctx.archive = a.mid(10);
    } else if (a == "--archive" && !args.isEmpty()) {
      ctx.archive = args.takeFirst();
    } else if (a.startsWith("--archive")) {
      return UsageError(ctx, "--archive: не указан файл или адрес архива");
    } else if (a.startsWith("--port=")) {
      ctx.namedPorts << a.mid(7);
    } else if (a == "--port" && !args.isEmpty()) {
      ctx.namedPorts << args.takeFirst();
    } else {
      return UsageError(ctx, "--port: не указан путь к порту");
    }
  }
  if (args.isEmpty()) return UsageError(ctx, "не указана команда");
  for (const QString& port : ctx.namedPorts) {
    if (const QString problem = NotASerialPort(port); !problem.isEmpty()) {
      err << "ermctl: " << problem << "\n";
      return kExitFailed;
    }
  }
  if (args.first() == "--help" || args.first() == "-h" || args.first() == "help") {
    PrintUsage(out);
    return kExitOk;
  }
  if (args.first() == "--version") {
    out << "ermctl: " << erm::ProgramVersionText() << "\n";
    return kExitOk;
  }
  const QString name = args.takeFirst();
  for (const Command& c : AllCommands()) {
    if (name == c.name) {
      ctx.args = args;
      // a command that talks to an instrument is a visit: of the archive --archive names, else of
      // the one the settings name (the embedded file by default)
      AsFoundProgress asFoundProgress(err);
      std::unique_ptr<erm::TArchiveRecorder> recorder;
      if (c.port != PortUse::None) {
        erm::TArchiveLocation primary, local;
        QString error;
        if (!ctx.archive.isEmpty() && !erm::ParseArchiveLocation(ctx.archive, primary, error))
          return UsageError(ctx, "--archive: " + error);
        if (ctx.archive.isEmpty() && !erm::ParseArchiveLocation(erm::ConfiguredArchive(), primary, error)) {
          // a bad setting costs the visit, never the command; said once there is a visit to lose
          // (a diff of two files says nothing of the archive)
          QObject::connect(&session, &erm::TSession::Connected, [&err, error] {
            err << "Архив: " << error << "\n";
            err.flush();
          });
        } else {
          erm::ParseArchiveLocation(erm::DefaultArchiveFile(), local, error);
          recorder = std::make_unique<erm::TArchiveRecorder>(session, primary, local);
          recorder->SetEngineer(erm::ConfiguredEngineer());
          recorder->SetProgress(&asFoundProgress);
          QObject::connect(recorder.get(), &erm::TArchiveRecorder::Failed, [&err](const QString& text) {
            // one line, whatever the database said
            err << text.simplified() << "\n";
            err.flush();
          });
        }
      }
      int rc = 0;
      {
        // the journal names the command as what made its writes
        const erm::TSession::WriteOrigin origin(session, "ermctl " + name);
        rc = c.run(ctx);
      }
      if (recorder) {
        recorder->EndVisit();
        recorder->Flush();
        QCoreApplication::processEvents();  // a failure the writer told
        recorder.reset();
      }
      out.flush();
      err.flush();
      erm::CloseLink();
      return rc;
    }
  }
  return UsageError(ctx, "неизвестная команда: " + name);
}
