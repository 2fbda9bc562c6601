#pragma once
// The window "Архив обслуживания": the cranes of the service archive with a search field, the visits
// of the chosen crane, the write journal and the snapshots of the chosen visits. A snapshot is shown
// as text, saved as text or as a ".fjp" backup, printed as the adjustment protocol, compared with
// another snapshot or with the connected instrument, and loaded into the instrument by the restore of
// the main window. The window reads the archive through a store of its own; it works with and without
// a connection, and a failure of the archive or of the link is told without losing what is shown.
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>

#include "archive/ArchiveStore.h"
#include "ui/ScreenshotSteps.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSplitter;
class QTableWidget;
class QTabWidget;

namespace erm {

class IPrompts;
class TSession;
struct TAdjustmentArea;

inline const QString kArchiveCaption = QStringLiteral("Архив обслуживания");
inline const QString kArchiveMenuCaption = QStringLiteral("Архив обслуживания…");
inline const QString kArchiveNotIdentified = QStringLiteral("не идентифицирован");
inline const QString kArchiveNotSent = QStringLiteral("не отправлено");
inline const QString kArchiveNoDifference = QStringLiteral("Различий нет.");

// Where the window reads: the archive the program records into and the local file that keeps the
// visits while that one is out of reach (the same file for the embedded archive).
struct TArchivePlaces {
  QString primary;
  QString local;
};

class TArchive_Form : public QWidget, public IScreenshotSteps {
  Q_OBJECT
 public:
  TArchive_Form(TSession& session, IPrompts& prompts, QWidget* parent = nullptr);
  ~TArchive_Form() override;

  // The places are asked for each time the archive is opened (the settings may have changed).
  // Default: the configured archive and the embedded file.
  void SetPlaces(std::function<TArchivePlaces()> places) { places_ = std::move(places); }
  // The main window's restore of an adjustment file (its checks and question): file is a ".fjp" of
  // the snapshot, shownName what the engineer reads in its messages.
  using RestoreHandler = std::function<void(const QString& file, const QString& shownName)>;
  void SetRestoreHandler(RestoreHandler handler) { restore_ = std::move(handler); }
  // What the screenshot run does before the window's picture (a snapshot of the demo's adjustment,
  // so that the picture shows one).
  void SetScreenshotPreparation(std::function<void()> prepare) { screenshotPreparation_ = std::move(prepare); }

  // Opens the archive again and shows its cranes, keeping the chosen crane, visits and snapshot.
  void Reload();
  void FillCranes();       // the cranes the search field finds
  void FillVisits();       // the visits of the chosen crane
  void FillVisitDetails(); // the journal and the snapshots of the chosen visits
  void ShowChosenSnapshot();
  void UpdateButtons();

  // the buttons
  void CompareButtonClick();
  void SaveTextButtonClick();
  void SaveFileButtonClick();
  void PrintButtonClick();
  void RestoreButtonClick();
  void JoinButtonClick();  // "Присоединить": the crane known by name only joins the other chosen one

  // The snapshots chosen in their list, in its order.
  QList<TSnapshotRow> ChosenSnapshots() const;
  bool ArchiveOpen() const { return store_->IsOpen(); }

  void ShowForScreenshot() override;

  QLabel* StatusLabel = nullptr;       // what failed (the archive, the link); hidden when nothing did
  QLineEdit* SearchEdit = nullptr;
  QTableWidget* CraneList = nullptr;
  QTableWidget* VisitList = nullptr;
  QTabWidget* DetailTabs = nullptr;    // the snapshots, the journal
  QTableWidget* SnapshotList = nullptr;
  QTableWidget* JournalList = nullptr;
  QLabel* ViewCaption = nullptr;       // what the text below shows
  QPlainTextEdit* SnapshotView = nullptr;
  QPushButton* CompareButton = nullptr;   // "Сравнить"
  QPushButton* SaveTextButton = nullptr;  // "Сохранить как текст…"
  QPushButton* SaveFileButton = nullptr;  // "Сохранить как…"
  QPushButton* PrintButton = nullptr;     // "Печать протокола"
  QPushButton* RestoreButton = nullptr;   // "Загрузить в прибор"
  QPushButton* ReloadButton = nullptr;    // "Обновить"
  QPushButton* JoinButton = nullptr;      // "Присоединить"
  QPushButton* CloseButton = nullptr;     // "ЗАКРЫТЬ"

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  bool OpenArchive();
  // After a query: a failure of the database is told in the window; false when there was one.
  bool QueryOk();
  void ShowFailure(const QString& text);
  void ShowView(const QString& caption, const QString& text);
  // The one chosen snapshot of the adjustment area with its bytes and the engineer of its visit.
  bool ChosenArea(TSnapshotRow& snapshot, QByteArray& bytes, TAdjustmentArea& area);
  QString ChosenCraneId() const;
  bool ChosenJoin(TCraneRow& from, TCraneRow& into) const;
  QStringList ChosenVisitIds() const;

  TSession& session_;
  IPrompts& prompts_;
  std::function<TArchivePlaces()> places_;
  RestoreHandler restore_;
  std::function<void()> screenshotPreparation_;
  std::unique_ptr<TArchiveStore> store_;
  QString openFailure_;                 // why the archive is not open
  QList<TCraneRow> cranes_;             // as CraneList shows them
  QList<TVisitRow> visits_;             // as VisitList shows them
  QString visitsCrane_;                 // whose they are
  QList<TSnapshotRow> snapshots_;       // as SnapshotList shows them
  QSplitter* mainSplitter_ = nullptr;
  QSplitter* rightSplitter_ = nullptr;
  QSplitter* snapshotSplitter_ = nullptr;
};

}  // namespace erm
