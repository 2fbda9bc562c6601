#include "mainwin/Forms.h"

#include <QPointer>

#include "archive/ArchiveRecorder.h"
#include "archive/ArchiveSettings.h"
#include "archive/ArchiveStore.h"
#include "archive/forms/Archive_.h"
#include "calib/forms/AzimutJust.h"
#include "calib/forms/DlinaJust1.h"
#include "calib/forms/DlinaJust2.h"
#include "calib/forms/JustVyletVes.h"
#include "calib/forms/JustWind.h"
#include "calib/forms/KrenJust.h"
#include "calib/forms/LEP_Protect_.h"
#include "config/forms/Config__.h"
#include "config/forms/SensConfig.h"
#include "config/forms/Tarvik.h"
#include "config/forms/Tarvik2.h"
#include "logger/forms/RegistrInfo_.h"
#include "logger/forms/Registr_.h"
#include "mainwin/About.h"
#include "mainwin/ArchiveSettingsDialog.h"
#include "mainwin/Max_Ves.h"
#include "simulator/forms/KranSimuljatop.h"
#include "ui/FormPlacement.h"
#include "ui/Prompts.h"

namespace erm {

// Order of creation (the windows of the other parts join here in theirs): simulator, logger
// identification, logger report, power-line protection, crane configuration, azimuth, platform tilt,
// outreach and load, sensor configuration, about box, railway crane, load weight indication, the two
// boom length dialogs, wind, the service archive and its settings.
void CreateApplicationForms(TMaxVes_Form& main) {
  TSession& session = main.Session();
  // The simulator has its own taskbar button, so no parent; it goes when the main window goes.
  auto* simulator = new TKranSimuljtor_Form(session, Prompts());
  QObject::connect(&main, &QObject::destroyed, [simulator = QPointer<QWidget>(simulator)] { delete simulator.data(); });
  main.RegisterForm(simulator);
  main.RegisterForm(new TRegInfo_Form(session, Prompts(), &main));
  main.RegisterForm(new TRegistr_Form(session, Prompts(), &main));
  main.RegisterForm(new TLEP_Protect_Form(session, Prompts(), &main));
  main.RegisterForm(new TConfig_Form(session, Prompts(), &main));
  auto* azimuth = new TAzimutJust_Form(session, Prompts(), &main);
  main.RegisterForm(azimuth);
  main.RegisterForm(new TKrenJust_Form(session, Prompts(), &main));
  main.RegisterForm(new TJustVylet_Form(session, Prompts(), &main));
  main.RegisterForm(new TSens_Config_Form(session, Prompts(), &main));
  main.RegisterForm(new TAboutBox(&main));
  auto* railway = new TTarvik_Form(session, Prompts(), &main);
  main.RegisterForm(railway);
  // "Дополнительно" of the azimuth dialog: the railway settings over it
  QObject::connect(azimuth, &TAzimutJust_Form::RailwaySettingsRequested, railway, [railway] { ShowOrRaise(railway); });
  main.RegisterForm(new TTarvik2_Form(session, Prompts(), &main));
  main.RegisterForm(new TDlinaJust1_Form(session, Prompts(), &main));
  main.RegisterForm(new TDlinaJust2_Form(session, Prompts(), &main));
  main.RegisterForm(new TJustWind_Form(session, Prompts(), &main));
  // The archive's window loads a snapshot into the instrument as "Загрузить юстировку из файла в
  // прибор" loads a file, with the same checks and question.
  auto* archive = new TArchive_Form(session, Prompts(), &main);
  archive->SetRestoreHandler([&main](const QString& file, const QString& shownName) {
    main.CloseOtherForms();
    main.RestoreFromFile(file, shownName);
  });
  // it reads the archive the window program records into
  archive->SetPlaces([&main] {
    if (main.ArchivePlace().isEmpty()) return TArchivePlaces{ConfiguredArchive(), DefaultArchiveFile()};
    return TArchivePlaces{main.ArchivePlace(), main.ArchiveLocalFile()};
  });
  archive->SetScreenshotPreparation([&main] {
    if (!main.NArchiveSnapshot->isEnabled()) return;
    main.NArchiveSnapshot->trigger();
    if (TArchiveRecorder* recorder = main.ArchiveRecorder()) recorder->Flush();
  });
  main.RegisterForm(archive);
  main.KeepOpenWithoutInstrument(archive);
  main.RegisterForm(new TArchiveSettingsDialog(&main));
}

}  // namespace erm
