// The whole screenshot run of erm-service, as the pictures of every window are taken.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include "ServiceRun.h"

namespace erm::test {
namespace {

// Every window of the program is saved under its class name, as the menu entry opens it, and the run
// ends well.
TEST(Program, ScreenshotRunSavesEveryWindowUnderItsClassName) {
  QTemporaryDir dir;
  const ServiceRun r = RunService({"--virtual-instrument", "--screenshots", dir.path()}, 120000);
  ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
  for (const char* window :
       {"TMaxVes_Form", "TAboutBox", "TAzimutJust_Form", "TConfig_Form", "TDlinaJust1_Form", "TDlinaJust2_Form",
        "TJustVylet_Form", "TJustWind_Form", "TKranSimuljtor_Form", "TKrenJust_Form", "TLEP_Protect_Form",
        "TRegInfo_Form", "TRegistr_Form", "TSens_Config_Form", "TTarvik2_Form", "TTarvik_Form"}) {
    const QString path = QDir(dir.path()).filePath(QStringLiteral("%1.png").arg(window));
    EXPECT_TRUE(QImage(path).width() > 100) << path.toStdString();
    EXPECT_TRUE(r.out.contains(path + "\n")) << "the run lists what it saved: " << path.toStdString();
  }
}

}  // namespace
}  // namespace erm::test
