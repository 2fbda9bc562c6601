#include "mainwin/Max_Ves.h"

#include <cerrno>

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QItemSelectionModel>
#include <QMenu>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QPushButton>
#include <QTableWidget>
#include <QUrl>

#include "archive/ArchiveRecorder.h"
#include "archive/ArchiveSettings.h"
#include "archive/ArchiveStore.h"
#include "archive/forms/Archive_.h"
#include "archive/ArchiveSettings.h"
#include "calib/LengthMethod.h"
#include "calib/forms/AzimutJust.h"
#include "calib/forms/DlinaJust1.h"
#include "calib/forms/DlinaJust2.h"
#include "calib/forms/JustVyletVes.h"
#include "calib/forms/JustWind.h"
#include "calib/forms/KrenJust.h"
#include "calib/forms/LEP_Protect_.h"
#include "charts/forms/LoadChartEditor.h"
#include "charts/forms/LoadChartPlot.h"
#include "config/forms/Config__.h"
#include "config/forms/SensConfig.h"
#include "config/forms/Tarvik2.h"
#include "link/FileErrors.h"
#include "link/ImageFiles.h"
#include "link/MemoryMap.h"
#include "link/Protocol.h"
#include "mainwin/About.h"
#include "mainwin/ArchiveSettingsDialog.h"
#include "record/AdjustmentArea.h"
#include "record/AreaText.h"
#include "record/forms/ProtocolPreview.h"
#include "session/AdjustmentFile.h"
#include "session/StateGrid.h"
#include "simulator/forms/KranSimuljatop.h"

namespace erm {

namespace {

QString ProgramFolder() { return QCoreApplication::applicationDirPath(); }

// The help page lies beside the program; an installed package keeps it with its documentation.
QString HelpFile() {
  const QString beside = ProgramFolder() + QStringLiteral("/readme.htm");
  const QString installed = ProgramFolder() + QStringLiteral("/../share/doc/erm-service/readme.htm");
  return QFileInfo::exists(beside) || !QFileInfo::exists(installed) ? beside : QFileInfo(installed).canonicalFilePath();
}

QString AdjustmentFileFilter() {
  return kAdjustmentFileFilterName + QStringLiteral(" (") + kAdjustmentFilePattern + QStringLiteral(")");
}

void SetCellText(QTableWidget* grid, int row, int col, const QString& text) {
  QTableWidgetItem* it = grid->item(row, col);
  if (it->text() != text) it->setText(text);
}

}  // namespace

// ---- TMaxVes_Form: construction ---------------------------------------------------------------------

TMaxVes_Form::TMaxVes_Form(IPrompts& prompts, QWidget* parent) : QMainWindow(parent), prompts_(prompts) {
  setObjectName("MaxVes_Form");
  setWindowTitle(kMainCaptionDesign);
  // system menu and minimise only: the width is fixed, so there is nothing to maximise
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
  setFixedWidth(kMainWindowWidth);
  resize(kMainWindowWidth, 720);

  BuildMenus();
  BuildClientArea();
  BuildChartEditor();

  Timer2 = session_.PollTimer();
  connect(&session_, &TSession::LivePolled, this, &TMaxVes_Form::ShowLiveState);
  connect(&session_, &TSession::LinkWasLost, this, &TMaxVes_Form::HandleLinkLost);
  connect(&session_, &TSession::StatusRequested, this, [this](const QString& text) {
    if (text.isEmpty()) ShowStatus(); else ShowStatus(text);
  });
  connect(&session_, &TSession::DoneTold, this, [this](const QString& text) {
    DoneLabel->setText(text);
    DoneLabel->show();
    DoneTimer->start();
  });

  // A write no handler named is told by the window the engineer works in.
  session_.SetOriginFallback([this] {
    const QWidget* w = QApplication::activeModalWidget();
    if (!w) w = QApplication::activeWindow();
    return w && w != this ? w->windowTitle() : MainWindowOrigin(QString());
  });

  progress_.SetBar(ProgressBar1);
  progress_.SetRemainingLabel(RemainingLabel);
  session_.SetMainProgress(&progress_);
  LoadPicture();
}

TMaxVes_Form::~TMaxVes_Form() {
  if (!closing_) session_.Close();
}


void TMaxVes_Form::LoadPicture() { Image1->SetPicture(QImage(QStringLiteral(":/mainwin/Kran.jpg"))); }

void TMaxVes_Form::RegisterForm(QWidget* form) {
  if (form && form != this && !forms_.contains(form)) forms_.append(form);
}

void TMaxVes_Form::KeepOpenWithoutInstrument(QWidget* form) {
  if (form && !keptOpen_.contains(form)) keptOpen_.append(form);
}

void TMaxVes_Form::SetVirtualPort(const QString& port) {
  virtualPort_ = port;
  N12->setVisible(!port.isEmpty());
  N12->setEnabled(!port.isEmpty());
}

// ---- first show and closing ---------------------------------------------------------------------------

void TMaxVes_Form::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (!firstShowDone_) {
    firstShowDone_ = true;
    FormShow();
  }
}

void TMaxVes_Form::FormShow() {
  setWindowTitle(kMainCaptionShown);
  ShowStatus();
  if (!pictureRemoved_) Image1->show();
  Panel2->hide();
  Panel1->hide();
  N3->menuAction()->setEnabled(false);
  N6->menuAction()->setEnabled(false);
  N14->menuAction()->setEnabled(false);
  N18->menuAction()->setEnabled(false);
  ProgressBar1->show();
  CenterForm(this);

  // headings of the load chart editor and of the crane state grid
  const char* const heading0[12] = {" №", " №", " Длина", "", "", "", "", "", "", "", "", ""};
  const char* const heading1[12] = {"Реж.",  "Юст.",  "стрелы", "Вылет", "Груз.", "Вылет",
                                    "Груз.", "Вылет", "Груз.",  "Вылет", "Груз.", "       Примечания"};
  for (int c = 0; c < 12; ++c) {
    StringGrid1->item(0, c)->setText(QString::fromUtf8(heading0[c]));
    StringGrid1->item(1, c)->setText(QString::fromUtf8(heading1[c]));
  }
  const StateGridRow header = StateGridHeader();
  for (int c = 0; c < kStateGridColumns; ++c) StringGrid2->item(0, c)->setText(header[c]);

  // a picture beside the program replaces the built-in one
  const QString own = ProgramFolder() + QStringLiteral("/Kran.jpg");
  if (QFileInfo::exists(own)) {
    QImageReader reader(own);
    const QImage img = reader.read();
    if (!img.isNull() && !pictureRemoved_) Image1->SetPicture(img);
  }
}

void TMaxVes_Form::closeEvent(QCloseEvent* event) {
  if (!closing_) {
    // "Выход", ЗАКРЫТЬ and the close box all come here: unwritten load chart edits are asked about
    // before anything of the closing runs, so that No leaves the program as it was.
    if (!chartEditor_->MayClose()) {
      event->ignore();
      return;
    }
    FormClose();
  }
  event->accept();
}

void TMaxVes_Form::FormClose() {
  const TSession::WriteOrigin origin(session_, MainWindowOrigin(QStringLiteral("закрытие программы")));
  closing_ = true;
  session_.StopPoll();
  CloseOtherForms();
  OfferLoggerInitialisation();
  session_.Close();
}

void TMaxVes_Form::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  PlaceStatus();
}

bool TMaxVes_Form::eventFilter(QObject* watched, QEvent* event) {
  // no row of the state grid stays highlighted once the grid has lost the focus
  if (watched == StringGrid2 && event->type() == QEvent::FocusOut) {
    const int last = StringGrid2->rowCount() - 1;
    StringGrid2->selectionModel()->select(
        QItemSelection(StringGrid2->model()->index(last, 0), StringGrid2->model()->index(last, 2)),
        QItemSelectionModel::ClearAndSelect);
  }
  return QMainWindow::eventFilter(watched, event);
}

// ---- helpers --------------------------------------------------------------------------------------------

void TMaxVes_Form::PlaceStatus() {
  QWidget* area = centralWidget();
  if (!area) return;
  if (Label1->isVisible()) {
    Label1->adjustSize();
    Label1->move(area->width() / 2 - Label1->width() / 2, area->height() / 2 - Label1->height());
    Label1->raise();
  }
  if (StatusDetail->isVisible()) {
    const int w = qMin(area->width() - 40, 600);
    StatusDetail->setFixedWidth(w);
    StatusDetail->adjustSize();
    StatusDetail->move(area->width() / 2 - w / 2, Label1->geometry().bottom() + 8);
    StatusDetail->raise();
  }
}

void TMaxVes_Form::ShowStatus(const QString& text) {
  StatusDetail->hide();
  Label1->setText(text);
  Label1->show();
  PlaceStatus();
  // the text is on screen before a long operation starts
  QCoreApplication::processEvents();
}

void TMaxVes_Form::ShowStatus() {
  Label1->hide();
  StatusDetail->hide();
  QCoreApplication::processEvents();
}

QString TMaxVes_Form::StatusText() const { return Label1->isVisible() ? Label1->text() : QString(); }

void TMaxVes_Form::ShowStatusDetail(const QString& text) {
  StatusDetail->setText(text);
  StatusDetail->setVisible(!text.isEmpty());
  PlaceStatus();
}

void TMaxVes_Form::RefreshMenus() {
  NArchiveSnapshot->setEnabled(session_.IsConnected() && recorder_);
  if (!session_.IsConnected()) {
    N1->menuAction()->setEnabled(true);
    N1->setTitle(kConnectMenuCaption);
    N3->menuAction()->setEnabled(false);
    N18->menuAction()->setEnabled(false);
    N6->menuAction()->setEnabled(false);
    N14->menuAction()->setEnabled(false);
    loggerKnown_ = false;  // the next connection may meet another instrument
    return;
  }
  N1->menuAction()->setEnabled(false);
  N3->menuAction()->setEnabled(true);
  N6->menuAction()->setEnabled(true);
  N14->menuAction()->setEnabled(true);
  N10->menuAction()->setEnabled(true);
  N18->menuAction()->setEnabled(true);
  const uint16_t f = session_.Image().Flags;
  N7->setEnabled(f & CraneFlags::TelescopicBoom);
  N13->setEnabled(f & CraneFlags::AzimuthSensor);
  N25->setEnabled(f & CraneFlags::TiltSensor);
  N26->setEnabled(f & CraneFlags::PowerLineSensor);
  N21->setEnabled(f & CraneFlags::WindSensor);
  RefreshLoggerMenus();
}

void TMaxVes_Form::CloseOtherForms() {
  for (const QPointer<QWidget>& w : forms_)
    if (w && w->isVisible() && (closing_ || !keptOpen_.contains(w))) w->close();
}

void TMaxVes_Form::RemovePicture() {
  pictureRemoved_ = true;
  Image1->SetPicture(QImage());
  Image1->hide();
}

void TMaxVes_Form::ClearStateGridColumns(int lastColumn) {
  for (int r = 1; r < StringGrid2->rowCount(); ++r)
    for (int c = 0; c <= lastColumn; ++c) SetCellText(StringGrid2, r, c, QString());
}

// ---- connection -------------------------------------------------------------------------------------------

void TMaxVes_Form::ConnectInstrument(const ConnectOptions& options) {
  ShowStatus();
  PrepareArchive();
  const ConnectResult r = session_.Open(options);
  switch (r.status) {
    case ConnectStatus::NotFound:
      RefreshMenus();
      RemovePicture();
      ShowStatus(kStatusNotFound);
      ShowStatusDetail(NotFoundDetailText(r));
      return;
    case ConnectStatus::VersionMismatch:
      RefreshMenus();
      ShowStatus(kStatusVersionMismatch);
      return;
    case ConnectStatus::Connected:
      break;
  }
  N1->setTitle(PortMenuCaption(r.portName));
  N11->setEnabled(true);
  N22->setEnabled(true);
  N29->setEnabled(true);
  N3->menuAction()->setEnabled(true);
  setWindowTitle(ConnectedWindowCaption(r.version));
  QCoreApplication::processEvents();  // the caption is drawn before the reads start
  ReadDeviceImage();
  RemovePicture();
}

void TMaxVes_Form::ReadDeviceImage() {
  chartEditor_->ClearGrid(false);
  ClearStateGridColumns(1);
  session_.CheckPassed = false;
  // The instrument stopping half-way is told by the session's LinkWasLost before ReadImage returns,
  // or at the end of the caller's pause (the restore, ЗАГРУЗИТЬ).
  if (!session_.ReadImage(ImageRepairs::Write).linkUp) return;
  Panel2->show();
  Panel1->show();
  StringGrid1->show();
  Panel4->show();
  Button4->setEnabled(false);
  Button3->setEnabled(false);
  chartPlot_->ForceLiveRedraw();
  chartEditor_->FillGrid();
  N1->menuAction()->setEnabled(false);
  session_.CheckPassed = true;
  session_.NameChanged = false;
  session_.Modified = false;
  session_.StartPoll();
  RefreshMenus();
  WriteClockAndSignature();
}

// ---- the service archive ---------------------------------------------------------------------------------

void TMaxVes_Form::SetArchive(const QString& fixedPlace, const QString& localFile, const QString& runNote) {
  archiveSet_ = true;
  archiveFixed_ = fixedPlace;
  archiveLocal_ = localFile;
  if (auto* settings = FindForm<TArchiveSettingsDialog>()) settings->SetRunNote(runNote);
  PrepareArchive();
  // the visits a company database missed go there now, on the writer's thread
  if (recorder_ && recorderPlace_.startsWith(QStringLiteral("postgres"))) recorder_->SyncWaiting();
}

// The recorder for the place this connection goes to: the settings may have changed it since the last.
void TMaxVes_Form::PrepareArchive() {
  if (!archiveSet_) return;
  if (archiveFailed_) ShowArchiveLine({});  // a new visit: the last one's failure is no longer news
  const QString place = archiveFixed_.isEmpty() ? ConfiguredArchive() : archiveFixed_;
  if (recorder_ && place == recorderPlace_) {
    recorder_->SetEngineer(ConfiguredEngineer());
    return;
  }
  TArchiveLocation primary, local;
  QString error;
  if (!ParseArchiveLocation(place, primary, error) || !ParseArchiveLocation(archiveLocal_, local, error)) {
    recorder_.reset();
    recorderPlace_.clear();
    ShowArchiveLine(QStringLiteral("Архив: ") + error, true);
    return;
  }
  recorderPlace_ = place;
  if (recorder_) {
    // the writer moves on once the last visit is written: the window does not wait for it
    recorder_->SetPlace(primary, local);
    recorder_->SetEngineer(ConfiguredEngineer());
    return;
  }
  recorder_ = std::make_unique<TArchiveRecorder>(session_, primary, local);
  recorder_->SetEngineer(ConfiguredEngineer());
  connect(recorder_.get(), &TArchiveRecorder::Failed, this, [this](const QString& text) { ShowArchiveLine(text, true); });
  connect(recorder_.get(), &TArchiveRecorder::Synced, this, [this](int sent, const QString& error) {
    if (sent < 0) ShowArchiveLine(QStringLiteral("Архив: посещения не отправлены: ") + error, true);
    else ShowArchiveLine(QStringLiteral("Архив: отправлено посещений: %1").arg(sent), false);
  });
}

void TMaxVes_Form::ShowArchiveLine(const QString& text, bool failure) {
  archiveFailed_ = failure && !text.isEmpty();
  ArchiveLabel->setText(text);
  ArchiveLabel->setToolTip(text);  // a long line is cut in the bar
  ArchiveLabel->setStyleSheet(failure ? QStringLiteral("QLabel { color: #a00000; }") : QString());
  ArchiveLabel->setVisible(!text.isEmpty());
}

QString TMaxVes_Form::ArchiveText() const { return ArchiveLabel->isVisible() ? ArchiveLabel->text() : QString(); }

QString TMaxVes_Form::ArchivePlace() const {
  if (!archiveSet_) return {};
  return archiveFixed_.isEmpty() ? ConfiguredArchive() : archiveFixed_;
}

void TMaxVes_Form::NArchiveSnapshotClick() {
  if (!recorder_ || !session_.IsConnected()) return;
  // the read holds the poll and shows on the main progress bar; a lost link is told by the session
  if (recorder_->TakeSnapshot()) session_.TellDone(QStringLiteral("Снимок юстировки передан в архив"));
}

void TMaxVes_Form::NArchiveSettingsClick() {
  if (auto* settings = FindForm<TArchiveSettingsDialog>()) settings->exec();
}

// ---- live poll -----------------------------------------------------------------------------------------------

void TMaxVes_Form::PollLiveState() { session_.PollOnce(); }

void TMaxVes_Form::ShowLiveState() {
  // the plot shows its part of the tick itself
  const TLiveBlock& live = session_.Live();
  if (live.Flags() != prevFlags_) {
    ClearStateGridColumns(2);
    RefreshMenus();
    prevFlags_ = live.Flags();
  }
  FillStateGrid();
}

void TMaxVes_Form::FillStateGrid() {
  const StateGridCells cells = BuildStateGrid(session_.Live(), session_.Image().Flags);
  for (int r = 1; r < kStateGridRows; ++r)
    for (int c = 0; c < kStateGridColumns; ++c) SetCellText(StringGrid2, r, c, cells[r][c]);
}

// The session's LinkWasLost: it has closed the link and stopped the poll.
void TMaxVes_Form::HandleLinkLost() {
  progress_.LinkLost();
  DoneLabel->hide();  // nothing stays "done" beside a lost link
  CloseOtherForms();
  Panel2->hide();
  Panel1->hide();
  Panel4->hide();
  StringGrid1->hide();
  RefreshMenus();
  ShowStatus(kStatusLinkLost);
  N11->setEnabled(false);
  N22->setEnabled(false);
}

// ---- menu handlers ------------------------------------------------------------------------------------------

void TMaxVes_Form::N2Click() {
  ConnectOptions options;
  if (!commandLinePort_.isEmpty()) options.namedPorts << commandLinePort_;
  ConnectInstrument(options);
}

void TMaxVes_Form::N12Click() {
  if (virtualPort_.isEmpty()) return;
  ConnectOptions options;
  options.restartUsb = false;
  options.namedPorts << virtualPort_;
  options.onlyNamed = true;
  ConnectInstrument(options);
}

void TMaxVes_Form::NProtocolPrintClick() {
  OpenProtocolPrintPreview(session_, prompts_, &progress_, ConfiguredEngineer(), this);
}

void TMaxVes_Form::N20Click() { close(); }
void TMaxVes_Form::SpeedButton1Click() { close(); }

void TMaxVes_Form::N4Click() {
  const QString chosen =
      prompts_.SaveFile(N4->text(), AdjustmentFileFilter());
  // The dialog asked about the name it returned; a name the ".fjp" rule still changes ("backup.old")
  // is asked about here, so no existing file is replaced unasked.
  const QString written = AdjustmentFileName(chosen);
  if (!chosen.isEmpty() && written != chosen && QFileInfo::exists(written) &&
      !prompts_.AskYesNo(AppCaption(), QStringLiteral("Файл «%1» уже существует. Заменить его?").arg(written),
                          PromptIcon::Warning)) {
    prompts_.Beep();
    return;
  }
  if (!chosen.isEmpty()) {
    // the pause holds over the message, so a lost link is shown after it
    TSession::PollPause pause(session_);
    const SaveAdjustmentResult r = SaveAdjustmentFile(chosen, &progress_);
    if (!r.ok) prompts_.Message(AppCaption(), r.message, PromptIcon::Error);
    else session_.TellDone(QStringLiteral("Юстировка сохранена в файле ") + r.fileName);
  }
  prompts_.Beep();
}

void TMaxVes_Form::N5Click() {
  CloseOtherForms();
  const QString file = prompts_.OpenFile(N5->text(), AdjustmentFileFilter());
  if (file.isEmpty()) return;
  RestoreFromFile(file, file);
}

// The restore of an adjustment file, with its checks and its question; shownName is what the engineer
// chose (the text an imported file was made from).
void TMaxVes_Form::RestoreFromFile(const QString& file, const QString& shownName) {
  // A file that would be refused is refused before the question: a short file would restore nothing.
  const AdjustmentFileCheck check = CheckAdjustmentFile(file);
  if (check.status != AdjustmentFileStatus::Accepted) {
    prompts_.Message(AppCaption(), check.message, PromptIcon::Error);
    return;
  }
  if (!prompts_.AskYesNo(AppCaption(), kTextReplaceQuestion, PromptIcon::Warning)) return;
  {
    // the pause holds over the message, so a lost link is shown after it
    TSession::PollPause pause(session_);
    const RestoreAdjustmentResult r = RestoreAdjustmentFile(file, session_.Image(), &progress_);
    ReadDeviceImage();
    if (!r.ok) prompts_.Message(AppCaption(), r.message, PromptIcon::Error);
    else if (!session_.IsConnected()) prompts_.Message(AppCaption(), kTextRestoreLoadedLinkLost, PromptIcon::Error);
    else session_.TellDone(QStringLiteral("Юстировка загружена в прибор из файла ") + shownName);
  }
  prompts_.Beep();
}

namespace {
const QString kAreaTextFilter = QStringLiteral("Текст юстировки (*.txt)");
}

// The connected instrument's adjustment, read with the poll paused as a backup is, into a text file.
void TMaxVes_Form::NExportTextClick() {
  const QString chosen = prompts_.SaveFile(NExportText->text(), kAreaTextFilter);
  if (chosen.isEmpty()) return;
  TSession::PollPause pause(session_);  // held over the message, so a lost link is shown after it
  TAdjustmentArea area;
  QString message;
  if (!ReadAreaFromInstrument(area, &progress_)) {
    prompts_.Message(AppCaption(), kStatusLinkLost, PromptIcon::Error);
  } else if (!SaveAreaTextFile(chosen, area, message)) {
    prompts_.Message(AppCaption(), message, PromptIcon::Error);
  } else {
    session_.TellDone(QStringLiteral("Юстировка выведена в текст ") + chosen);
  }
}

// A text of the adjustment goes into the instrument as the restore of the file it makes: the text is
// checked line by line first, then the file passes the restore's own checks and question.
void TMaxVes_Form::NImportTextClick() {
  CloseOtherForms();
  const QString text = prompts_.OpenFile(NImportText->text(), kAreaTextFilter);
  if (text.isEmpty()) return;
  TAdjustmentArea area;
  QString message;
  if (!LoadAreaTextFile(text, area, message)) {
    prompts_.Message(AppCaption(), message, PromptIcon::Error);
    return;
  }
  QTemporaryDir dir;
  const QString file = dir.filePath(QFileInfo(text).completeBaseName() + QStringLiteral(".fjp"));
  const QByteArray bytes(reinterpret_cast<const char*>(area.bytes.data()), qsizetype(area.bytes.size()));
  if (!SaveBytesToFile(file, bytes)) {
    prompts_.Message(AppCaption(), LastImageFileError(), PromptIcon::Error);
    return;
  }
  RestoreFromFile(file, text);
}

void TMaxVes_Form::N23Click() {
  if (auto* about = FindForm<TAboutBox>()) about->exec();
}

void TMaxVes_Form::N24Click() {
  // opened by the desktop's viewer for the file; no command line and no shell are involved. A missing
  // page or a desktop without a viewer is said, or the entry would seem to do nothing.
  const QString help = HelpFile();
  if (!QFileInfo::exists(help)) {
    prompts_.Message(AppCaption(), FileErrorMessage(FileAction::Open, help, FileErrorReason(ENOENT, {})),
                     PromptIcon::Error);
  } else if (!QDesktopServices::openUrl(QUrl::fromLocalFile(help))) {
    prompts_.Message(AppCaption(),
                     FileErrorMessage(FileAction::Open, help, QStringLiteral("не найдена программа для просмотра")),
                     PromptIcon::Error);
  }
}

// "длину стрелы": the length method rule (calib/LengthMethod.h) picks the dialog.
void TMaxVes_Form::N7Click() {
  if (ChooseLengthMethod(Image()) == LengthDialog::TwoPoint) {
    ShowOrRaise(FindForm<TDlinaJust1_Form>());
  } else if (auto* telescoping = FindForm<TDlinaJust2_Form>()) {
    ShowOrRaise(telescoping);
    telescoping->ShowMode(ChartEditor().ModeForLengthDialog());
  }
}
void TMaxVes_Form::N8Click() {
  auto* dialog = FindForm<TJustVylet_Form>();
  if (!dialog) return;
  if (dialog->isVisible()) {
    dialog->raise();
    dialog->activateWindow();
  } else {
    dialog->move(pos() + QPoint(1, 1));
  }
  dialog->ShowForRecord(ChartEditor().RecordForOutreachDialog());
}
void TMaxVes_Form::N13Click() { ShowOrRaise(FindForm<TAzimutJust_Form>()); }
void TMaxVes_Form::NArchiveClick() { ShowOrRaise(FindForm<TArchive_Form>()); }
void TMaxVes_Form::N11Click() {
  auto* simulator = FindForm<TKranSimuljtor_Form>();
  // beside the window, whose chart and state grid follow the simulated crane
  if (simulator && !simulator->isVisible()) PlaceBeside(simulator, this, QPoint(1, 40));
  ShowOrRaise(simulator);
}

// ---- adjustment dialogs -------------------------------------------------------------------------------------

void TMaxVes_Form::N26Click() { ShowOrRaise(FindForm<TLEP_Protect_Form>()); }

void TMaxVes_Form::N25Click() { ShowOrRaise(FindForm<TKrenJust_Form>()); }

void TMaxVes_Form::N19Click() {
  CloseOtherForms();
  ShowOrRaise(FindForm<TConfig_Form>());
}

void TMaxVes_Form::N9Click() {
  CloseOtherForms();
  ShowOrRaise(FindForm<TSens_Config_Form>());
}

void TMaxVes_Form::N21Click() {
  CloseOtherForms();
  ShowOrRaise(FindForm<TJustWind_Form>());
}

void TMaxVes_Form::N29Click() {
  if (auto* f = FindForm<TTarvik2_Form>()) f->exec();
}

}  // namespace erm
