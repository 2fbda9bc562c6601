#pragma once
// The main window: menus, connection, live crane state, adjustment file commands, help and about.
// It owns the program's session (device image, poll, editor flags), the load chart editor and plot
// it shows in its panels, and its own widgets; no other window reads them.
#include <QImage>
#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <memory>

#include "link/DeviceImage.h"
#include "session/Connection.h"
#include "session/Session.h"
#include "ui/FormPlacement.h"
#include "ui/ProgressBarSink.h"
#include "ui/Prompts.h"

class QAction;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QTableWidget;
class QTimer;
class QWidget;

namespace erm {

inline constexpr int kDoneShownMs = 5000;  // how long the bottom line tells a finished command

class LoadChartEditor;
class LoadChartPlot;
class TArchiveRecorder;

inline constexpr int kMainWindowWidth = 666;

inline const QString kMainCaptionDesign = QStringLiteral("Юстировка приборов безопасности крана ЭРМ-3 и ЭРН-3");
inline const QString kMainCaptionShown = QStringLiteral("Юстировка приборов безопасности крана ЭРМ-3 и ЭРН-3.");
inline const QString kConnectMenuCaption = QStringLiteral("    Соединить с     ");
// The main window's name in the archive's journal, after what was pressed there: its title carries
// the instrument's version, which says nothing of what made a write.
inline QString MainWindowOrigin(const QString& pressed) {
  const QString window = QStringLiteral("главное окно");
  return pressed.isEmpty() ? window : QStringLiteral("%1 (%2)").arg(pressed.simplified(), window);
}

// The crane picture: scaled to the area, centred, keeping its proportions.
class TCranePicture : public QWidget {
  Q_OBJECT
 public:
  explicit TCranePicture(QWidget* parent = nullptr);
  void SetPicture(const QImage& image);
  const QImage& Picture() const { return picture_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage picture_;
};

class TMaxVes_Form : public QMainWindow {
  Q_OBJECT
 public:
  // prompts: the service the main window and the windows it creates talk through.
  explicit TMaxVes_Form(IPrompts& prompts = Prompts(), QWidget* parent = nullptr);
  ~TMaxVes_Form() override;

  // ---- set by the start-up ----
  // Windows of the program in the order they were created; CloseOtherForms closes them in this order.
  void RegisterForm(QWidget* form);
  // A registered window that shows no instrument values (the archive): a lost link or a restore
  // leaves it open; only the program's end closes it.
  void KeepOpenWithoutInstrument(QWidget* form);
  // The registered windows in their order of creation.
  QList<QWidget*> Forms() const {
    QList<QWidget*> out;
    for (const QPointer<QWidget>& w : forms_)
      if (w) out << w.data();
    return out;
  }
  template <class T>
  T* FindForm() const {
    for (const QPointer<QWidget>& w : forms_)
      if (auto* t = qobject_cast<T*>(w.data())) return t;
    return nullptr;
  }
  // --port: tried first by "Прибором".
  void SetCommandLinePort(const QString& port) { commandLinePort_ = port; }
  // The demo instrument's port: shows and enables "Имитатором прибора".
  void SetVirtualPort(const QString& port);

  TSession& Session() { return session_; }
  IPrompts& PromptService() { return prompts_; }
  TDeviceImage& Image() { return session_.Image(); }
  // The main progress bar's sink (tests set its clock).
  ProgressBarSink* MainProgress() { return &progress_; }

  // ---- the service archive: every connection a visit ----
  // fixedPlace: the archive (file or postgresql:// URL) whatever the settings say (--archive, the
  // demo's local file); empty: the configured place, taken again at each connection. localFile keeps
  // the visits while a company database is out of reach; runNote, shown in the settings dialog, says
  // why a fixed place ignores the settings. Without this call nothing is recorded.
  void SetArchive(const QString& fixedPlace, const QString& localFile, const QString& runNote = {});
  // The recorder of the current place; null while no archive is set or its place is unusable.
  TArchiveRecorder* ArchiveRecorder() const { return recorder_.get(); }
  // The archive's line in the bottom bar, empty while hidden.
  QString ArchiveText() const;
  // Where the next connection's visit goes and the local file beside it; empty while none is set.
  QString ArchivePlace() const;
  const QString& ArchiveLocalFile() const { return archiveLocal_; }

  // ---- helpers every window uses ----
  void ShowStatus(const QString& text);
  void ShowStatus();  // none: hides the message
  // The smaller line under the status message (why no instrument was found).
  void ShowStatusDetail(const QString& text);
  // The status message on show; empty while it is hidden.
  QString StatusText() const;
  void RefreshMenus();
  void CloseOtherForms();

  // ---- connection and poll ----
  void ConnectInstrument(const ConnectOptions& options);
  void ReadDeviceImage();
  void PollLiveState();  // one tick of the session's poll
  void ShowLiveState();   // what a tick shows
  void FillStateGrid();

  // The load chart editor and plot (src/charts) in the middle and upper panels.
  LoadChartEditor& ChartEditor() { return *chartEditor_; }
  LoadChartPlot& ChartPlot() { return *chartPlot_; }

  // ---- menu handlers, each beside its entry's caption (Max_VesWidgets.cpp builds the menus) ----
  // "Соединить с"
  void N2Click();              // "Прибором"
  void N12Click();             // "Имитатором прибора"
  void N20Click();             // "Выход"
  // "Файл"
  void N4Click();              // "Сохранить юстировку прибора в файле"
  void N5Click();              // "Загрузить юстировку из файла в прибор"
  void NProtocolPrintClick();  // "Печать протокола юстировки…"
  void NExportTextClick();     // "Экспорт юстировки в текст…"
  void NImportTextClick();     // "Импорт юстировки из текста…"
  void RestoreFromFile(const QString& file, const QString& shownName);
  // "Конфигурация"
  void N19Click();             // "крана"
  void N9Click();              // "датчиков"
  void N29Click();             // "индикации"
  // "Юстировать"
  void N7Click();              // "длину стрелы"
  void N8Click();              // "вылет и вес груза"
  void N13Click();             // "азимут"
  void N25Click();             // "крен платформы"
  void N26Click();             // "защиту от ЛЭП"
  void N21Click();             // "силу ветра"
  // "Регистратор параметров"
  void N15Click();             // "Идентификационная информация"
  void N16Click();             // "Инициализировать регистратор"
  void N17Click();             // "Проверить регистрацию"
  void N27Click();             // "Сохранить данные регистратора в файле"
  void N30Click();             // "Загрузить данные регистратора из файла" (hidden)
  // "Сервис"
  void N11Click();             // "Имитатор крана"
  void NArchiveClick();        // "Архив обслуживания…"
  void N23Click();             // "О программе"
  void N24Click();             // "Помощь"
  void NArchiveSnapshotClick();  // "Снимок юстировки в архив"
  void NArchiveSettingsClick();  // "Настройки архива…"
  void SpeedButton1Click();    // the "ЗАКРЫТЬ" button: closes the program
  // The logger menu's entries that need a valid logger (Max_VesLogger.cpp), and the closing question.
  // The tags are read once per connection and again after the logger commands changed them, not in
  // every poll tick that refreshes the menus.
  void RefreshLoggerMenus(bool reread = false);
  void OfferLoggerInitialisation();
  bool loggerKnown_ = false;
  bool loggerValid_ = false;

  int Timer2Tag() const { return session_.PollTicks(); }
  bool PictureRemoved() const { return pictureRemoved_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildMenus();
  void BuildClientArea();
  QWidget* BuildUpperPanel(QWidget* work);
  QWidget* BuildStateGroup(QWidget* parent);
  QWidget* BuildEditorPanel(QWidget* work);
  QWidget* BuildBottomBar(QWidget* central);
  void BuildStatusLabels(QWidget* central);
  void BuildChartEditor();
  void FormShow();
  void FormClose();
  void LoadPicture();
  void RemovePicture();
  void HandleLinkLost();
  void ClearStateGridColumns(int lastColumn);
  void PlaceStatus();
  void ShowArchiveLine(const QString& text, bool failure = false);
  void PrepareArchive();
  QAction* AddItem(QMenu* menu, const char* name, const QString& caption, void (TMaxVes_Form::*handler)(),
                   const QKeySequence& shortcut = {});
  QMenu* AddMenu(const char* name, const QString& caption);
  bool Reachable(QAction* action) const;

 public:
  // Menus (object names N1..N30) and the window's controls, named as in the form.
  QMenu* N1 = nullptr;
  QAction* N2 = nullptr;
  QAction* N12 = nullptr;
  QAction* N28 = nullptr;
  QAction* N20 = nullptr;
  QMenu* N3 = nullptr;
  QAction* N4 = nullptr;
  QAction* N5 = nullptr;
  QMenu* N18 = nullptr;
  QAction* N19 = nullptr;
  QAction* N9 = nullptr;
  QAction* N29 = nullptr;
  QMenu* N6 = nullptr;
  QAction* N7 = nullptr;
  QAction* N8 = nullptr;
  QAction* N13 = nullptr;
  QAction* N25 = nullptr;
  QAction* N26 = nullptr;
  QAction* N21 = nullptr;
  QMenu* N14 = nullptr;
  QAction* N15 = nullptr;
  QAction* N16 = nullptr;
  QAction* N17 = nullptr;
  QAction* N27 = nullptr;
  QAction* N30 = nullptr;
  QMenu* N10 = nullptr;
  QAction* N11 = nullptr;
  QAction* NArchive = nullptr;  // "Сервис": the service archive's window
  QAction* N22 = nullptr;
  QAction* N23 = nullptr;
  QAction* N24 = nullptr;
  QAction* NProtocolPrint = nullptr;  // "Файл": the print of the adjustment protocol
  QAction* NExportText = nullptr;     // "Файл": the instrument's adjustment as a text
  QAction* NImportText = nullptr;     // "Файл": a text of the adjustment into the instrument
  QAction* NArchiveSnapshot = nullptr;  // "Сервис": the instrument's adjustment into the archive now
  QAction* NArchiveSettings = nullptr;  // "Сервис": the engineer and the archive's place

  QWidget* Panel2 = nullptr;      // upper: chart area, crane name, crane state
  QFrame* ChartArea = nullptr;    // where the load chart plot goes
  QLabel* Label4 = nullptr;       // mode label, on the plot
  QLabel* Label2 = nullptr;       // "Наименование крана "
  QLineEdit* Edit1 = nullptr;     // crane name
  QGroupBox* GroupBox1 = nullptr; // "Состояние крана"
  QTableWidget* StringGrid2 = nullptr;
  QWidget* Panel1 = nullptr;      // middle: load chart editor
  QTableWidget* StringGrid1 = nullptr;
  QWidget* Panel4 = nullptr;      // the editor's button bar
  QPushButton* Button1 = nullptr; // "ОЧИСТИТЬ"
  QPushButton* Button2 = nullptr; // "ЗАГРУЗИТЬ"
  QPushButton* Button3 = nullptr; // "ПРОВЕРИТЬ"
  QPushButton* Button4 = nullptr; // "ПРИМЕНИТЬ"
  TCranePicture* Image1 = nullptr;
  QWidget* Panel3 = nullptr;      // bottom bar
  QProgressBar* ProgressBar1 = nullptr;
  QLabel* RemainingLabel = nullptr;  // a long transfer's remaining time, beside the bar
  QLabel* DoneLabel = nullptr;       // what the last command achieved, for kDoneShownMs
  QLabel* ArchiveLabel = nullptr;    // what the archive has to say (a failure, the visits sent)
  QTimer* DoneTimer = nullptr;
  QPushButton* SpeedButton1 = nullptr;  // "ЗАКРЫТЬ"
  QLabel* Label1 = nullptr;       // status message
  QLabel* StatusDetail = nullptr; // the smaller line under it
  QTimer* Timer2 = nullptr;

 private:
  IPrompts& prompts_;
  TSession session_;
  ProgressBarSink progress_;
  QList<QPointer<QWidget>> forms_;
  QList<QPointer<QWidget>> keptOpen_;
  QString commandLinePort_;
  QString virtualPort_;
  bool firstShowDone_ = false;
  bool closing_ = false;
  bool pictureRemoved_ = false;
  uint16_t prevFlags_ = 0;
  LoadChartEditor* chartEditor_ = nullptr;
  LoadChartPlot* chartPlot_ = nullptr;
  // the archive: after session_, so that the visit ends before the session goes
  QString archiveFixed_;
  QString archiveLocal_;
  QString recorderPlace_;  // the place the recorder writes to
  bool archiveSet_ = false;
  bool archiveFailed_ = false;  // the archive's line tells a failure
  std::unique_ptr<TArchiveRecorder> recorder_;
};

}  // namespace erm
