// erm-service: the service tool's window program.
//
//   erm-service [--port PATH] [--archive FILE|URL] [--virtual-instrument[=PROFILE|FILE.fjp]] [--screenshots DIR]
//
// --port PATH puts PATH first among the ports "Прибором" tries. --virtual-instrument starts the
// built-in virtual instrument on a pseudo-terminal and offers it as "Имитатором прибора"; given an
// adjustment file, the virtual instrument's adjustment area holds that file, so a customer's saved
// adjustment can be looked at without the crane. --screenshots DIR connects to the virtual instrument,
// saves pictures of the window and exits. Every connection is a visit of the service archive: the one
// --archive names, else the configured one; the demo records into the local file only, so that a
// demonstration never fills a company's archive, and a screenshot run into a file of its own.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <memory>
#include <vector>

#include "archive/ArchiveSettings.h"
#include "archive/ArchiveStore.h"
#include "charts/forms/LoadChartEditor.h"
#include "instrument/VirtualInstrument.h"
#include "link/MemoryMap.h"
#include "link/Waits.h"
#include "mainwin/Forms.h"
#include "mainwin/Max_Ves.h"
#include "session/AdjustmentFile.h"
#include "session/Connection.h"
#include "session/StartUp.h"
#include "ui/FormPlacement.h"
#include "ui/Prompts.h"
#include "ui/ScreenshotSteps.h"

namespace {

struct Options {
  QString port;
  bool virtualInstrument = false;
  QString virtualSource;  // profile name or .fjp file
  QString screenshots;
  QString archive;  // --archive: a file or a postgresql:// URL
};

void PrintUsage(QTextStream& s) {
  s << "Использование: erm-service [--port PATH] [--archive FILE|URL] [--virtual-instrument[=PROFILE|FILE.fjp]]\n"
    << "                   [--screenshots DIR]\n"
    << "профили: " << erm::vi::ProfileNames().join(", ") << "\n";
}

int Usage(const QString& error) {
  QTextStream err(stderr);
  if (!error.isEmpty()) err << "erm-service: " << error << "\n";
  PrintUsage(err);
  return 2;
}

int Help() {
  QTextStream out(stdout);
  PrintUsage(out);
  out << "\n"
      << "  --port PATH            этот порт опрашивается первым (\"Соединить с\" → \"Прибором\")\n"
      << "  --archive FILE|URL     архив обслуживания этого запуска: файл SQLite или адрес postgresql://\n"
      << "                         (без пароля); без него — архив из \"Настройки архива…\", а с имитатором\n"
      << "                         прибора — только локальный файл архива\n"
      << "  --virtual-instrument   имитатор прибора (\"Соединить с\" → \"Имитатором прибора\"); PROFILE — кран\n"
      << "                         имитатора, FILE.fjp — файл юстировки, загружаемый в имитатор\n"
      << "  --screenshots DIR      снимки всех окон с имитатором прибора в папку DIR, затем выход\n"
      << "  --help, -h             эта справка\n"
      << "  --version              версия программы\n";
  return 0;
}

bool ParseOptions(const QStringList& args, Options& o, QString& error) {
  for (int i = 1; i < args.size(); ++i) {
    const QString& a = args[i];
    if (a == "--port" || a == "--screenshots") {
      if (i + 1 >= args.size()) {
        error = a + ": нужно значение";
        return false;
      }
      (a == "--port" ? o.port : o.screenshots) = args[++i];
    } else if (a.startsWith("--port=")) {
      o.port = a.mid(7);
    } else if (a.startsWith("--screenshots=")) {
      o.screenshots = a.mid(14);
    } else if (a == "--archive" || a.startsWith("--archive=")) {
      if (a == "--archive" && i + 1 < args.size()) o.archive = args[++i];
      else if (a != "--archive") o.archive = a.mid(10);
      erm::TArchiveLocation location;
      if (o.archive.isEmpty()) {
        error = "--archive: не указан файл или адрес архива";
        return false;
      }
      if (!erm::ParseArchiveLocation(o.archive, location, error)) {
        error = "--archive: " + error;
        return false;
      }
    } else if (a == "--virtual-instrument") {
      o.virtualInstrument = true;
    } else if (a.startsWith("--virtual-instrument=")) {
      o.virtualInstrument = true;
      o.virtualSource = a.mid(21);
    } else {
      error = "неизвестный параметр: " + a;
      return false;
    }
  }
  if (!o.screenshots.isEmpty()) o.virtualInstrument = true;  // the pictures are taken of the demo
  return true;
}

// Builds the virtual instrument from a profile, or from the telescopic profile with an adjustment
// file in its adjustment area.
std::unique_ptr<erm::vi::VirtualInstrument> MakeVirtualInstrument(const QString& source, QString& error) {
  const bool isFile = source.endsWith(".fjp", Qt::CaseInsensitive);
  const QString profile = source.isEmpty() || isFile ? QStringLiteral("telescopic") : source;
  auto vi = std::make_unique<erm::vi::VirtualInstrument>(profile);
  if (!vi->ProfileLoaded()) {
    error = "неизвестный профиль: " + profile;
    return nullptr;
  }
  if (isFile) {
    // the file passes the restore's own check, or the demo crane would be shown as the customer's
    const erm::AdjustmentFileCheck check = erm::CheckAdjustmentFile(source);
    QFile f(source);
    if (check.status != erm::AdjustmentFileStatus::Accepted || !f.open(QIODevice::ReadOnly)) {
      error = source + ": " + (check.message.isEmpty() ? f.errorString() : check.message);
      return nullptr;
    }
    vi->Poke(erm::mem::AdjustmentImageSave.addr, f.read(erm::mem::AdjustmentImageSave.len));
  }
  if (!vi->Start()) {
    error = "не удалось создать псевдотерминал для виртуального прибора";
    return nullptr;
  }
  return vi;
}

// A screenshot run has nobody at the screen: what the program says goes to standard error, and every
// question gets the answer that changes nothing (No, no file), so the run never waits on a box.
class UnattendedPrompts : public erm::IPrompts {
 public:
  void Message(const QString&, const QString& text, erm::PromptIcon, erm::PromptButton) override {
    Note(text);
  }
  bool AskYesNo(const QString&, const QString& text, erm::PromptIcon) override {
    Note(text + " — Нет");
    return false;
  }
  QString ChooseSaveFile(const QString&, const QString&, const QString&) override { return {}; }
  QString ChooseOpenFile(const QString&, const QString&, const QString&) override { return {}; }
  void Beep() override {}

 private:
  static void Note(const QString& text) {
    QTextStream(stderr) << "erm-service: сообщение: " << QString(text).replace('\n', ' ') << "\n";
  }
};

using erm::WaitUntil;
void WaitProcessing(int ms) { erm::WaitProcessingEvents(ms); }

// A window of the run must lie inside the screen's work area with every control reachable; what
// does not is said, and the run fails.
bool Reachable(const QWidget* w, const QString& name) {
  const QStringList parts = erm::UnreachableParts(w);
  if (parts.isEmpty()) return true;
  QTextStream(stderr) << "erm-service: " << name << ": off the screen's work area: " << parts.join(", ") << "\n";
  return false;
}

bool Save(QWidget* w, const QString& dir, const QString& name, QStringList& saved) {
  if (!Reachable(w, name)) return false;
  const QString path = QDir(dir).absoluteFilePath(name);
  if (!w->grab().save(path, "PNG")) return false;
  saved << path;
  return true;
}

// The window's class name without its namespace: the name of its picture.
QString PictureName(const QWidget* w) {
  const QString name = QString::fromLatin1(w->metaObject()->className());
  return name.mid(name.lastIndexOf(':') + 1) + ".png";
}

// A registered window as its menu entry would open it, and the further pictures it asks for.
bool TakeWindowPictures(QWidget* w, const QString& dir, QStringList& saved) {
  auto* steps = dynamic_cast<erm::IScreenshotSteps*>(w);
  if (steps) steps->ShowForScreenshot(); else w->show();
  WaitProcessing(600);
  bool ok = Save(w->window(), dir, PictureName(w), saved);
  if (steps) {
    for (const erm::IScreenshotSteps::Step& step : steps->MoreScreenshots()) {
      QWidget* target = step.prepare ? step.prepare() : nullptr;
      WaitProcessing(400);
      if (target) ok = Save(target->window(), dir, step.file, saved) && ok;
    }
  }
  w->close();
  WaitProcessing(100);
  return ok;
}

// The first profile whose crane has all these sensors; empty when none has.
QString ProfileWithSensors(uint16_t sensors) {
  for (const QString& name : erm::vi::ProfileNames()) {
    erm::vi::Memory mem;
    if (!erm::vi::BuildProfile(name, mem)) continue;
    const uint16_t flags = erm::GetU16(erm::ConstBytes(mem.data() + erm::mem::CraneFlags.addr, 2), 0);
    if ((flags & sensors) == sensors) return name;
  }
  return {};
}

// "Имитатором прибора" again, after the instrument changed; true once the poll runs.
bool Reconnect(erm::TMaxVes_Form& main) {
  main.N12->trigger();
  const int ticks = main.Timer2Tag();
  WaitUntil([&] { return main.Timer2Tag() >= ticks + 3; }, 8000);
  return main.Timer2Tag() >= ticks + 3;
}

// The window before connecting, connected with the poll running, and after the instrument was
// unplugged.
int TakeScreenshots(erm::TMaxVes_Form& main, erm::vi::VirtualInstrument& vi, const QString& dir) {
  QTextStream out(stdout), err(stderr);
  if (!QDir().mkpath(dir)) {
    err << "erm-service: cannot create " << dir << "\n";
    return 1;
  }
  QStringList saved;
  main.show();
  WaitProcessing(400);
  bool ok = Save(&main, dir, "main-1-before-connect.png", saved);

  main.N12Click();  // "Имитатором прибора"
  const int ticks = main.Timer2Tag();
  // a failed connection shows its status at once: no need to wait out the time
  auto status = [&] { return main.StatusText(); };
  WaitUntil([&] { return main.Timer2Tag() >= ticks + 6 || !status().isEmpty(); }, 8000);
  if (main.Timer2Tag() < ticks + 6) {
    err << "erm-service: state not reached: connected to the virtual instrument with the poll running"
        << (status().isEmpty() ? QString() : " (the window shows \"" + status() + "\")") << "\n";
    main.close();
    return 1;
  }
  WaitProcessing(100);
  ok = Save(&main, dir, "main-2-connected.png", saved) && ok;
  // the main window under its class name too, as every other window is saved
  ok = Save(&main, dir, PictureName(&main), saved) && ok;

  // the load charts with a point being edited: its outreach marked on the chart
  main.ChartEditor().SelectCell(3, 5);
  WaitProcessing(500);
  ok = Save(&main, dir, "main-2b-load-chart.png", saved) && ok;

  // every other window of the program, as its menu entry would open it
  QList<QWidget*> needOtherSensors;
  for (QWidget* w : main.Forms()) {
    if (!w || w == &main) continue;
    auto* steps = dynamic_cast<erm::IScreenshotSteps*>(w);
    const uint16_t sensors = steps ? steps->ScreenshotSensors() : 0;
    if ((main.Image().Flags & sensors) != sensors) {
      needOtherSensors << w;
      continue;
    }
    ok = TakeWindowPictures(w, dir, saved) && ok;
  }
  // the windows for sensors this crane has not, against a profile of a crane that has them
  for (QWidget* w : needOtherSensors) {
    const uint16_t sensors = dynamic_cast<erm::IScreenshotSteps*>(w)->ScreenshotSensors();
    if ((main.Image().Flags & sensors) != sensors) {
      const QString profile = ProfileWithSensors(sensors);
      if (profile.isEmpty() || !vi.LoadProfile(profile) || !Reconnect(main)) {
        err << "erm-service: state not reached: connected to a virtual instrument with the sensors of "
            << w->metaObject()->className() << "\n";
        ok = false;
        continue;
      }
    }
    ok = TakeWindowPictures(w, dir, saved) && ok;
  }

  erm::vi::FaultRule unplug;
  unplug.kind = erm::vi::FaultKind::Unplug;
  vi.AddFault(unplug);
  const bool lostShown = WaitUntil([&] { return status() == erm::kStatusLinkLost; }, 8000);
  if (!lostShown) err << "erm-service: state not reached: the lost link shown after the unplug\n";
  WaitProcessing(200);
  ok = Save(&main, dir, "main-3-link-lost.png", saved) && ok;

  for (const QString& p : saved) out << p << "\n";
  if (!ok) err << "erm-service: a picture could not be saved\n";
  main.close();
  return ok && lostShown ? 0 : 1;
}

}  // namespace

// The screens a screenshot run pictures the windows on besides the normal one: a common service
// laptop, and a full-HD screen at 200 %. The offscreen platform takes its screen size as a
// parameter; a run on a real screen pictures that one screen only.
struct ExtraScreen {
  const char* folder;
  int width, height;
  const char* scale;
};
constexpr ExtraScreen kNormalScreen = {"", 1920, 1080, "1"};
constexpr ExtraScreen kExtraScreens[] = {{"1366x768", 1366, 768, "1"}, {"1920x1080-200", 1920, 1080, "2"}};

bool PlainOffscreenScreenshotRun(int argc, char** argv) {
  if (qgetenv("QT_QPA_PLATFORM") != "offscreen") return false;
  for (int i = 1; i < argc; ++i)
    if (QByteArray(argv[i]).startsWith("--screenshots")) return true;
  return false;
}

// The offscreen platform's setting for one screen of the given size.
QString OffscreenPlatform(const QTemporaryDir& dir, const ExtraScreen& screen) {
  const QString path = dir.filePath(QStringLiteral("screen-%1x%2.json").arg(screen.width).arg(screen.height));
  QFile f(path);
  if (f.open(QIODevice::WriteOnly))
    f.write(QStringLiteral("{\"screens\": [{\"name\": \"Screen\", \"x\": 0, \"y\": 0, \"width\": %1, \"height\": %2, "
                           "\"logicalDpi\": 96, \"logicalBaseDpi\": 96, \"dpr\": 1}]}")
                .arg(screen.width)
                .arg(screen.height)
                .toUtf8());
  return QStringLiteral("offscreen:configfile=") + path;
}

// Starts this program once per extra screen, its pictures in DIR/<screen>.
std::vector<std::unique_ptr<QProcess>> StartExtraScreens(const QTemporaryDir& tmp, const QStringList& args,
                                                         const QString& dir) {
  std::vector<std::unique_ptr<QProcess>> runs;
  for (const ExtraScreen& screen : kExtraScreens) {
    auto p = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", OffscreenPlatform(tmp, screen));
    env.insert("QT_SCALE_FACTOR", QString::fromLatin1(screen.scale));
    p->setProcessEnvironment(env);
    QStringList childArgs;
    for (int i = 1; i < args.size(); ++i) {
      if (args[i] == "--screenshots") {
        ++i;
        continue;
      }
      if (args[i].startsWith("--screenshots=")) continue;
      childArgs << args[i];
    }
    childArgs << "--screenshots" << QDir(dir).filePath(QString::fromLatin1(screen.folder));
    p->start(QCoreApplication::applicationFilePath(), childArgs);
    runs.push_back(std::move(p));
  }
  return runs;
}

// Waits for the extra screens' runs, passes on what they printed; true when all ended well.
bool FinishExtraScreens(std::vector<std::unique_ptr<QProcess>>& runs) {
  bool ok = true;
  for (auto& p : runs) {
    p->waitForFinished(300000);
    QTextStream(stdout) << QString::fromUtf8(p->readAllStandardOutput());
    QTextStream(stderr) << QString::fromUtf8(p->readAllStandardError());
    ok = ok && p->exitStatus() == QProcess::NormalExit && p->exitCode() == 0;
  }
  return ok;
}

int main(int argc, char** argv) {
  // Help and version are answered before Qt looks for a display, so they work on a bare terminal.
  for (int i = 1; i < argc; ++i) {
    const QByteArray a(argv[i]);
    if (a == "--help" || a == "-h") return Help();
    if (a == "--version") {
      QTextStream(stdout) << "erm-service: " << erm::ProgramVersionText() << "\n";
      return 0;
    }
  }
  // the normal pictures on a full-HD screen at 100 %: the windows as they are where they fit
  const bool extraScreens = PlainOffscreenScreenshotRun(argc, argv);
  QTemporaryDir screens;
  if (extraScreens) qputenv("QT_QPA_PLATFORM", OffscreenPlatform(screens, kNormalScreen).toLocal8Bit());
  QApplication app(argc, argv);
  erm::LoadQtTranslation(app);
  // The title of the program (taskbar, message boxes). Set as the application name rather than the
  // display name, which Linux window managers would append to every window caption.
  QApplication::setApplicationName(erm::kApplicationTitle);

  Options o;
  QString error;
  if (!ParseOptions(QApplication::arguments(), o, error)) return Usage(error);

  std::unique_ptr<erm::vi::VirtualInstrument> vi;
  if (o.virtualInstrument) {
    vi = MakeVirtualInstrument(o.virtualSource, error);
    if (!vi) return Usage(error);
  }

  int rc = 0;
  {
    UnattendedPrompts unattended;
    if (!o.screenshots.isEmpty()) erm::SetPrompts(&unattended);  // every window asks through it
    erm::TMaxVes_Form main;
    erm::CreateApplicationForms(main);
    main.SetCommandLinePort(o.port);
    if (vi) main.SetVirtualPort(vi->PortName());
    // where the visits go (the local file also keeps them while a company database is out of reach)
    QTemporaryDir screenshotArchive;
    const QString demoNote = QStringLiteral(
        "С имитатором прибора посещения записываются только в локальный файл архива, не в базу данных компании.");
    // the pictures' visits are nobody's: what would go into the embedded file goes into one that goes
    // with the run
    const QString local = o.screenshots.isEmpty() ? erm::DefaultArchiveFile() : screenshotArchive.filePath("archive.sqlite");
    if (!o.archive.isEmpty())
      main.SetArchive(o.archive, local,
                      QStringLiteral("В этом запуске посещения записываются в архив, заданный параметром --archive."));
    else if (!o.screenshots.isEmpty())
      main.SetArchive(local, local, demoNote);
    else if (vi)
      main.SetArchive(erm::DefaultArchiveFile(), erm::DefaultArchiveFile(), demoNote);
    else
      main.SetArchive({}, erm::DefaultArchiveFile());

    if (!o.screenshots.isEmpty()) {
      auto others = extraScreens ? StartExtraScreens(screens, QApplication::arguments(), o.screenshots)
                                 : std::vector<std::unique_ptr<QProcess>>{};
      rc = TakeScreenshots(main, *vi, o.screenshots);
      if (!FinishExtraScreens(others) && rc == 0) rc = 1;
    } else {
      main.show();
      rc = app.exec();
    }
  }
  erm::SetPrompts(nullptr);
  if (vi) vi->Stop();
  return rc;
}
