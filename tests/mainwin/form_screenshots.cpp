// The whole screenshot run of erm-service, as the pictures of every window are taken.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include "ServiceRun.h"

namespace erm::test {
namespace {

// Every window of the program is saved under its class name, as the menu entry opens it, on the
// normal screen and on each small one (a 1366 x 768 laptop, a full-HD screen at 200 %), and the run
// ends well: a window whose frame leaves the screen's work area, or with a control outside it, fails it.
// Its visits of the demo instrument go into nobody's archive.
TEST(Program, ScreenshotRunSavesEveryWindowOnEveryScreenInsideTheWorkArea) {
  QTemporaryDir dir;
  // the user's data folder, where the demo's visits would go: a run for pictures leaves nothing there
  QTemporaryDir data;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "offscreen");
  env.insert("XDG_DATA_HOME", data.path());
  const ServiceRun r = RunService({"--virtual-instrument", "--screenshots", dir.path()}, 120000, &env);
  ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
  EXPECT_TRUE(QDir(data.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
      << QDir(data.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).join(' ').toStdString();
  EXPECT_FALSE(r.err.contains("off the screen's work area")) << r.err.toStdString();
  for (const QString& screen : {QString(), QStringLiteral("1366x768"), QStringLiteral("1920x1080-200")}) {
    const QDir pictures(QDir(dir.path()).filePath(screen));
    for (const char* window :
         {"TMaxVes_Form", "TAboutBox", "TAzimutJust_Form", "TConfig_Form", "TDlinaJust1_Form", "TDlinaJust2_Form",
          "TJustVylet_Form", "TJustWind_Form", "TKranSimuljtor_Form", "TKrenJust_Form", "TLEP_Protect_Form",
          "TRegInfo_Form", "TRegistr_Form", "TSens_Config_Form", "TTarvik2_Form", "TTarvik_Form",
          "TArchiveSettingsDialog"}) {
      const QString path = pictures.filePath(QStringLiteral("%1.png").arg(window));
      EXPECT_TRUE(QImage(path).width() > 100) << path.toStdString();
      EXPECT_TRUE(r.out.contains(path + "\n")) << "the run lists what it saved: " << path.toStdString();
    }
  }
  // at 200 % a picture has twice the pixels of the window's size
  EXPECT_EQ(QImage(QDir(dir.path()).filePath("1920x1080-200/TAboutBox.png")).width(),
            2 * QImage(QDir(dir.path()).filePath("TAboutBox.png")).width());
}

}  // namespace
}  // namespace erm::test
