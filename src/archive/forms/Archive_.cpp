/*
 * Shows the service archive in a window as a chain of lists: cranes, the visits of the chosen
 * crane, and the snapshots and write journal of the chosen visits, with the text of one snapshot
 * or a comparison below. Reload opens the store and runs the chain from the top; a click enters it
 * where the choice changed. Row numbers index straight into cranes_, visits_ and snapshots_, so a
 * table and its list must be replaced together. Refills and ChooseRows silence the selection
 * signals, so their callers run the next step themselves. The commands take the current choice,
 * read the bytes from the store and hand them to a comparison, file, protocol or restore.
 */
#include "archive/forms/Archive_.h"

#include <QDateTime>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include "archive/ArchiveSettings.h"
#include "archive/ArchiveSnapshot.h"
#include "link/Encodings.h"
#include "link/ImageFiles.h"
#include "link/MemoryMap.h"
#include "link/Port.h"
#include "logger/forms/LoggerForms.h"
#include "record/AdjustmentArea.h"
#include "record/AdjustmentProtocol.h"
#include "record/AreaDiff.h"
#include "record/AreaText.h"
#include "record/forms/ProtocolPreview.h"
#include "session/AdjustmentFile.h"
#include "session/Connection.h"
#include "session/Session.h"
#include "ui/FormPlacement.h"
#include "ui/Prompts.h"
#include "ui/WriteOrigins.h"

namespace erm {

namespace {

const QString kAreaTextFilter = QStringLiteral("Текст юстировки (*.txt)");

// Builds the "name (pattern)" form that Qt file dialogs parse: the pattern in the brackets does
// the filtering.
QString AdjustmentFileFilter() {
  return kAdjustmentFileFilterName + QStringLiteral(" (") + kAdjustmentFilePattern + QStringLiteral(")");
}

QString Address(uint32_t a) { return QStringLiteral("0x") + HexDigits(a, 6); }

// Bytes 0A FF come out as "0A FF": two digits for each byte with a space between, so n bytes take
// 3n - 1 characters.
QString Hex(const QByteArray& bytes) { return QString::fromLatin1(bytes.toHex(' ').toUpper()); }

// Makes an empty read-only table whose choice goes by whole rows, which ChosenRows relies on:
// selectedRows() reports a row only when it is selected across its columns. With a null parent the
// caller must hand the table to an owner.
QTableWidget* MakeTable(QWidget* parent, const char* name, const QStringList& header,
                        QAbstractItemView::SelectionMode selection) {
  auto* t = new QTableWidget(0, int(header.size()), parent);
  t->setObjectName(name);
  t->setHorizontalHeaderLabels(header);
  t->setSelectionBehavior(QAbstractItemView::SelectRows);
  t->setSelectionMode(selection);
  t->setEditTriggers(QAbstractItemView::NoEditTriggers);
  t->setWordWrap(false);
  t->setAlternatingRowColors(true);
  t->verticalHeader()->hide();
  t->verticalHeader()->setDefaultSectionSize(t->fontMetrics().height() + 6);
  t->horizontalHeader()->setHighlightSections(false);
  t->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  t->horizontalHeader()->setStretchLastSection(true);
  t->setTabKeyNavigation(false);  // Tab goes on to the next list, as in a dialog
  return t;
}

// Fills one row that must exist already, with the cells in the order of the table's header. An
// item is made even for an empty text, so callers may colour or style a cell afterwards without
// testing for null.
void SetRow(QTableWidget* t, int row, const QStringList& cells) {
  for (int c = 0; c < cells.size(); ++c) {
    auto* item = new QTableWidgetItem(cells[c]);
    // Only texts over 40 characters get a tooltip. In the journal's byte columns 13 bytes make 38
    // characters and get none, 14 bytes make 41 and do.
    item->setToolTip(cells[c].size() > 40 ? cells[c] : QString());
    t->setItem(row, c, item);
  }
}

QList<int> ChosenRows(const QTableWidget* t) {
  QList<int> rows;
  for (const QModelIndex& i : t->selectionModel()->selectedRows()) rows << i.row();
  // The selection model gives rows in no promised order. Sorted, they let callers take the first
  // as the topmost and the last as the largest index.
  std::sort(rows.begin(), rows.end());
  return rows;
}

// Chooses the rows whose key is among keys; the current row goes to the first of them. When none is
// there any more, the choice stays as it is.
void ChooseRows(QTableWidget* t, const QStringList& keys, const std::function<QString(int)>& keyOf) {
  // A first pass only looks for a match, so that the old choice is not cleared before it is known
  // that something can replace it.
  bool any = false;
  for (int r = 0; r < t->rowCount() && !any; ++r) any = keys.contains(keyOf(r));
  if (!any) return;
  // The clearing and the row by row selection would otherwise start the fill handlers on half-made
  // choices. The price is that the caller must refresh what depends on the list.
  const QSignalBlocker quiet(t->selectionModel());
  t->clearSelection();
  bool first = true;
  for (int r = 0; r < t->rowCount(); ++r) {
    if (!keys.contains(keyOf(r))) continue;
    // The first match clears and selects, and becomes the current row. Later matches only add to
    // the selection, because another ClearAndSelect would drop the rows found before.
    if (first) t->setCurrentCell(r, 0, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    else t->selectionModel()->select(t->model()->index(r, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    first = false;
  }
}

}  // namespace

// Builds the widgets and their connections only. The archive is not opened here but when the form
// is shown, so making the form costs no database access.
TArchive_Form::TArchive_Form(TSession& session, IPrompts& prompts, QWidget* parent)
    : QWidget(parent, Qt::Window), session_(session), prompts_(prompts), store_(std::make_unique<TArchiveStore>()) {
  setObjectName("Archive_Form");
  setWindowTitle(kArchiveCaption);
  // Kept as a function and called at each OpenArchive, so the places are looked up again on every
  // reload instead of being fixed when the form is made.
  places_ = [] { return TArchivePlaces{ConfiguredArchive(), DefaultArchiveFile()}; };

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(6, 6, 6, 6);
  layout->setSpacing(4);

  StatusLabel = new QLabel(this);
  StatusLabel->setObjectName("StatusLabel");
  StatusLabel->setWordWrap(true);
  StatusLabel->setStyleSheet(QStringLiteral("color: #b00000;"));
  StatusLabel->hide();
  layout->addWidget(StatusLabel);

  mainSplitter_ = new QSplitter(Qt::Horizontal, this);
  mainSplitter_->setObjectName("MainSplitter");
  mainSplitter_->setChildrenCollapsible(false);
  layout->addWidget(mainSplitter_, 1);

  // left: the search field over the cranes
  auto* cranes = new QWidget(mainSplitter_);
  auto* cranesLayout = new QVBoxLayout(cranes);
  cranesLayout->setContentsMargins(0, 0, 0, 0);
  cranesLayout->setSpacing(4);
  auto* cranesTitle = new QLabel(QStringLiteral("Краны"), cranes);
  cranesLayout->addWidget(cranesTitle);
  SearchEdit = new QLineEdit(cranes);
  SearchEdit->setObjectName("SearchEdit");
  SearchEdit->setPlaceholderText(QStringLiteral("Поиск: наименование, рег. номер, заводской номер"));
  SearchEdit->setClearButtonEnabled(true);
  cranesLayout->addWidget(SearchEdit);
  // The column order is relied on elsewhere: FillCranes passes its cells in this order and styles
  // column 1, the registration number, for a crane that is not identified.
  CraneList = MakeTable(cranes, "CraneList",
                        {QStringLiteral("Наименование"), QStringLiteral("Рег. номер"), QStringLiteral("Зав. № крана"),
                         QStringLiteral("Зав. № прибора")},
                        QAbstractItemView::ExtendedSelection);
  cranesLayout->addWidget(CraneList, 1);
  // a crane known by its name only and the crane it is, chosen together, become one
  JoinButton = new QPushButton(QStringLiteral("Присоединить"), cranes);
  JoinButton->setObjectName("JoinButton");
  JoinButton->setToolTip(QStringLiteral("Выберите неидентифицированный кран и кран, которым он является (Ctrl+щелчок)"));
  cranesLayout->addWidget(JoinButton);
  cranesTitle->setBuddy(SearchEdit);

  // right: the visits over their snapshots and journal
  rightSplitter_ = new QSplitter(Qt::Vertical, mainSplitter_);
  rightSplitter_->setObjectName("RightSplitter");
  rightSplitter_->setChildrenCollapsible(false);
  auto* visits = new QWidget(rightSplitter_);
  auto* visitsLayout = new QVBoxLayout(visits);
  visitsLayout->setContentsMargins(0, 0, 0, 0);
  visitsLayout->setSpacing(4);
  visitsLayout->addWidget(new QLabel(QStringLiteral("Посещения"), visits));
  // FillVisits addresses the sending state as column 6, the last here; a column put in before it
  // must move that index too.
  VisitList = MakeTable(visits, "VisitList",
                        {QStringLiteral("Начало"), QStringLiteral("Конец"), QStringLiteral("Инженер"), QStringLiteral("Порт"),
                         QStringLiteral("Версия данных"), QStringLiteral("Часы прибора"), QStringLiteral("Отправка")},
                        QAbstractItemView::ExtendedSelection);
  visitsLayout->addWidget(VisitList, 1);

  DetailTabs = new QTabWidget(rightSplitter_);
  DetailTabs->setObjectName("DetailTabs");

  // the snapshots: their list with its buttons over the text of the chosen one, which gets the
  // whole width for the adjustment's long field names
  snapshotSplitter_ = new QSplitter(Qt::Vertical);
  snapshotSplitter_->setObjectName("SnapshotSplitter");
  snapshotSplitter_->setChildrenCollapsible(false);
  auto* snapshots = new QWidget(snapshotSplitter_);
  auto* snapshotsLayout = new QHBoxLayout(snapshots);
  snapshotsLayout->setContentsMargins(4, 4, 4, 0);
  snapshotsLayout->setSpacing(6);
  SnapshotList = MakeTable(snapshots, "SnapshotList",
                           {QStringLiteral("Время"), QStringLiteral("Вид"), QStringLiteral("Адрес"), QStringLiteral("Длина"),
                            QStringLiteral("Хэш")},
                           QAbstractItemView::ExtendedSelection);
  snapshotsLayout->addWidget(SnapshotList, 1);
  auto* column = new QVBoxLayout;
  column->setSpacing(4);
  CompareButton = new QPushButton(QStringLiteral("Сравнить"), snapshots);
  CompareButton->setObjectName("CompareButton");
  CompareButton->setToolTip(QStringLiteral("Два выбранных снимка или снимок и подключённый прибор"));
  SaveTextButton = new QPushButton(QStringLiteral("Сохранить как текст…"), snapshots);
  SaveTextButton->setObjectName("SaveTextButton");
  SaveFileButton = new QPushButton(QStringLiteral("Сохранить как…"), snapshots);
  SaveFileButton->setObjectName("SaveFileButton");
  PrintButton = new QPushButton(QStringLiteral("Печать протокола"), snapshots);
  PrintButton->setObjectName("PrintButton");
  RestoreButton = new QPushButton(QStringLiteral("Загрузить в прибор"), snapshots);
  RestoreButton->setObjectName("RestoreButton");
  for (QPushButton* b : {CompareButton, SaveTextButton, SaveFileButton, PrintButton, RestoreButton}) column->addWidget(b);
  column->addStretch(1);
  snapshotsLayout->addLayout(column);

  auto* view = new QWidget(snapshotSplitter_);
  auto* viewLayout = new QVBoxLayout(view);
  viewLayout->setContentsMargins(4, 4, 4, 4);
  viewLayout->setSpacing(4);
  ViewCaption = new QLabel(view);
  ViewCaption->setObjectName("ViewCaption");
  ViewCaption->setTextInteractionFlags(Qt::TextSelectableByMouse);
  viewLayout->addWidget(ViewCaption);
  SnapshotView = new QPlainTextEdit(view);
  SnapshotView->setObjectName("SnapshotView");
  SnapshotView->setReadOnly(true);
  SnapshotView->setFont(LoggerTextFont());
  SnapshotView->setLineWrapMode(QPlainTextEdit::NoWrap);
  SnapshotView->setTabChangesFocus(true);
  viewLayout->addWidget(SnapshotView, 1);
  // The list keeps its height and the text below takes the room gained when the window grows.
  snapshotSplitter_->setStretchFactor(0, 0);
  snapshotSplitter_->setStretchFactor(1, 1);
  // The splitter was made without a parent; addTab takes it over, and from then on the tabs delete
  // it.
  DetailTabs->addTab(snapshotSplitter_, QStringLiteral("Снимки"));

  // Columns 3, 5 and 6 (fields, before and after) are the ones FillVisitDetails narrows by number.
  // The table has no parent until it is added as a tab.
  JournalList = MakeTable(nullptr, "JournalList",
                          {QStringLiteral("Время"), QStringLiteral("Адрес"), QStringLiteral("Длина"), QStringLiteral("Поля"),
                           QStringLiteral("Источник"), QStringLiteral("До"), QStringLiteral("После"), QStringLiteral("Итог")},
                          QAbstractItemView::ExtendedSelection);
  DetailTabs->addTab(JournalList, QStringLiteral("Журнал записей"));

  rightSplitter_->setStretchFactor(0, 0);
  rightSplitter_->setStretchFactor(1, 1);
  mainSplitter_->setStretchFactor(0, 0);
  mainSplitter_->setStretchFactor(1, 1);

  auto* buttons = new QHBoxLayout;
  buttons->setContentsMargins(0, 2, 0, 0);
  ReloadButton = new QPushButton(QStringLiteral("Обновить"), this);
  ReloadButton->setObjectName("ReloadButton");
  ReloadButton->setShortcut(QKeySequence(Qt::Key_F5));
  CloseButton = new QPushButton(QStringLiteral("ЗАКРЫТЬ"), this);
  CloseButton->setObjectName("CloseButton");
  buttons->addWidget(ReloadButton);
  buttons->addStretch(1);
  buttons->addWidget(CloseButton);
  layout->addLayout(buttons);

  // Each handler refreshes its own level and leads on to the levels below: cranes to visits,
  // visits to details, details to the snapshot text. A change in the search therefore reaches the
  // bottom only when it changes the chosen crane.
  connect(SearchEdit, &QLineEdit::textChanged, this, [this] { FillCranes(); });
  connect(CraneList->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { FillVisits(); });
  connect(VisitList->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { FillVisitDetails(); });
  connect(SnapshotList->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
    ShowChosenSnapshot();
    UpdateButtons();
  });
  connect(CompareButton, &QPushButton::clicked, this, &TArchive_Form::CompareButtonClick);
  connect(SaveTextButton, &QPushButton::clicked, this, &TArchive_Form::SaveTextButtonClick);
  connect(SaveFileButton, &QPushButton::clicked, this, &TArchive_Form::SaveFileButtonClick);
  connect(PrintButton, &QPushButton::clicked, this, &TArchive_Form::PrintButtonClick);
  connect(RestoreButton, &QPushButton::clicked, this, &TArchive_Form::RestoreButtonClick);
  connect(JoinButton, &QPushButton::clicked, this, &TArchive_Form::JoinButtonClick);
  connect(ReloadButton, &QPushButton::clicked, this, &TArchive_Form::Reload);
  connect(CloseButton, &QPushButton::clicked, this, &QWidget::close);
  // what needs the instrument follows the connection
  connect(&session_, &TSession::ImageRead, this, &TArchive_Form::UpdateButtons);
  connect(&session_, &TSession::LinkWasLost, this, &TArchive_Form::UpdateButtons);
  connect(&session_, &TSession::Connected, this, &TArchive_Form::UpdateButtons);
  CloseOnEscape(this);

  resize(1200, 760);
  mainSplitter_->setSizes({340, 860});
  rightSplitter_->setSizes({170, 540});
  snapshotSplitter_->setSizes({170, 370});
  // Nothing is chosen yet, so this turns every command button off until the first Reload has
  // something to offer.
  UpdateButtons();
}

// Defined where TArchiveStore is a complete type, since the unique_ptr needs that to delete the
// store.
TArchive_Form::~TArchive_Form() = default;

// A spontaneous show comes from the window system, for instance when a minimised window is
// restored. Only a show made by the program centres the form and reads the archive again, so
// restoring the window moves nothing and keeps the choice.
void TArchive_Form::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!event->spontaneous()) {
    CenterForm(this);
    Reload();
  }
}

// ---- the archive ------------------------------------------------------------------------------------

bool TArchive_Form::OpenArchive() {
  // Tries the configured place first and the local file only when that place cannot be parsed or
  // opened. A configured SQLite file that does not exist yet ends the attempt at once, without
  // turning to the local one.
  const TArchivePlaces places = places_();
  TArchiveLocation location;
  QString error;
  openFailure_.clear();
  // From here until an Open succeeds the store is closed, even if it was open before. That is why
  // the fills and UpdateButtons ask IsOpen() while old rows may still be on show.
  store_->Close();
  // Reading creates nothing: an archive file that is not there yet has no visits to show.
  const auto missing = [](const TArchiveLocation& l) {
    // Asked before Open, because Open would create the file and its schema. It applies to SQLite
    // only; a PostgreSQL database can only be tried.
    return l.kind == TArchiveLocation::Kind::SQLite && !QFileInfo::exists(l.file);
  };
  const bool parsed = ParseArchiveLocation(places.primary, location, error);
  if (parsed && missing(location)) {
    openFailure_ = QStringLiteral("В архиве нет записей: файл %1 ещё не создан.").arg(location.file);
    ShowFailure(openFailure_);
    return false;
  }
  if (parsed && store_->Open(location)) return true;
  // Taken before the local attempt, which reuses error and the store's last failure. The message
  // must name why the configured archive failed, not what happened to the second one.
  const QString why = error.isEmpty() ? store_->LastError() : error;
  // In the field the company database is out of reach: the local file keeps the visits meanwhile.
  TArchiveLocation local;
  if (!places.local.isEmpty() && places.local != places.primary && ParseArchiveLocation(places.local, local, error) &&
      !missing(local) && store_->Open(local)) {
    // The form counts as open here, yet the message stays visible, so the engineer sees that this
    // is not the configured archive.
    ShowFailure(QStringLiteral("%1. Показан местный архив %2: посещения, ещё не отправленные в него.").arg(why, local.Display()));
    return true;
  }
  openFailure_ = why;
  ShowFailure(why);
  return false;
}

// Turns the store's last failure into the status line and then forgets it; left in place, it would
// make the next check report a failure that was already shown.
bool TArchive_Form::QueryOk() {
  if (store_->LastError().isEmpty()) return true;
  ShowFailure(store_->LastError());
  store_->ClearError();
  return false;
}

void TArchive_Form::ShowFailure(const QString& text) {
  // An empty text hides the label, so ShowFailure({}) is how an old message is withdrawn.
  StatusLabel->setText(text);
  StatusLabel->setVisible(!text.isEmpty());
}

void TArchive_Form::Reload() {
  // The choice is remembered by ids before anything is refilled: row numbers mean nothing in the
  // new lists, and the lists themselves are about to be replaced.
  const QString crane = ChosenCraneId();
  const QStringList visits = ChosenVisitIds();
  QStringList snapshots;
  for (const TSnapshotRow& s : ChosenSnapshots()) snapshots << s.id;
  // Cleared before OpenArchive and not after it, since a successful opening may leave the notice
  // about the local archive on show.
  ShowFailure({});
  if (!OpenArchive()) {
    // what was shown stays: the engineer may still read it
    UpdateButtons();
    return;
  }
  FillCranes();
  QString wanted = crane;
  if (wanted.isEmpty() && session_.IsConnected()) {
    // opened beside a connected instrument: its crane first, an identified entry before one by name
    const QString name = session_.Image().CraneNameText().trimmed();
    // An entry known by name only is taken if nothing better was found, and an identified one
    // replaces it. For rows "by name, identified" the second wins; for "identified, by name" the
    // first stays; of two identified ones the later row wins.
    for (const TCraneRow& c : cranes_)
      if (c.identity.name.trimmed() == name && (wanted.isEmpty() || c.identified)) wanted = c.id;
  }
  if (!wanted.isEmpty()) ChooseRows(CraneList, {wanted}, [this](int r) { return cranes_[r].id; });
  // Needed even when the crane stayed the same: FillCranes skips the visits then, although new
  // ones may have been added since, and ChooseRows sends no signal.
  FillVisits();
  // The order is fixed: the visits must be chosen and their details read before the snapshots of
  // that choice are in the list and can be chosen again.
  if (!visits.isEmpty()) {
    ChooseRows(VisitList, visits, [this](int r) { return visits_[r].id; });
    FillVisitDetails();
  }
  if (!snapshots.isEmpty()) {
    ChooseRows(SnapshotList, snapshots, [this](int r) { return snapshots_[r].id; });
    ShowChosenSnapshot();
  }
  UpdateButtons();
}

void TArchive_Form::FillCranes() {
  if (!store_->IsOpen()) return;
  // Must be read before cranes_ is replaced, because the id is looked up through the row number in
  // the old list.
  const QString chosen = ChosenCraneId();
  const QList<TCraneRow> found = store_->Cranes(SearchEdit->text().trimmed());
  if (!QueryOk()) return;
  // Replaced only after the query succeeded; on a failure the table and cranes_ still belong
  // together and the old list stays usable.
  cranes_ = found;
  {
    // Changing the row count can drop selected rows and signal it, and FillVisits would then run
    // while the table is half filled. The inner scope ends the silence as soon as the rows are in.
    const QSignalBlocker quiet(CraneList->selectionModel());
    CraneList->clearContents();
    CraneList->setRowCount(int(cranes_.size()));
    for (int r = 0; r < cranes_.size(); ++r) {
      const TCraneIdentity& c = cranes_[r].identity;
      SetRow(CraneList, r,
             {c.name, cranes_[r].identified ? c.registration : kArchiveNotIdentified, c.craneFactory, c.limiterFactory});
      if (!cranes_[r].identified) {
        QFont italic = CraneList->font();
        italic.setItalic(true);
        CraneList->item(r, 1)->setFont(italic);
        CraneList->item(r, 1)->setForeground(QColor(0x70, 0x70, 0x70));
      }
    }
    CraneList->resizeColumnsToContents();
  }
  // the chosen crane stays chosen while the search still finds it; else the first one found
  if (!cranes_.isEmpty()) {
    // Row 0 is the fallback when the former crane is not found. ClearAndSelect below leaves one
    // crane chosen, so a pair marked for joining shrinks to one when the list is refilled.
    int row = 0;
    for (int r = 0; r < cranes_.size(); ++r)
      if (cranes_[r].id == chosen) row = r;
    const QSignalBlocker quiet(CraneList->selectionModel());
    CraneList->setCurrentCell(row, 0, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  }
  // While the same crane stays chosen, typing in the search field leaves its visits and the choice
  // among them alone. When the search finds nothing the chosen id becomes empty, and FillVisits
  // empties the lists on the right.
  if (ChosenCraneId() != chosen) FillVisits();
  UpdateButtons();
}

void TArchive_Form::FillVisits() {
  const QString crane = ChosenCraneId();
  QList<TVisitRow> found;
  if (!crane.isEmpty() && store_->IsOpen()) {
    found = store_->Visits(crane);
    if (!QueryOk()) {
      // the visits on show stay beside their own crane, not beside one whose visits were not read
      ChooseRows(CraneList, {visitsCrane_}, [this](int r) { return cranes_[r].id; });
      return;
    }
  }
  // Remembered only once the visits are read, so that a later failed read can put the choice back
  // on the crane whose visits are really on show.
  visitsCrane_ = crane;
  visits_ = found;
  {
    // Setting the first row current below would signal too; with the signals held back the details
    // are read once, by the call at the end.
    const QSignalBlocker quiet(VisitList->selectionModel());
    VisitList->clearContents();
    VisitList->setRowCount(int(visits_.size()));
    // the latest visit first: it is the one the engineer looks for
    std::reverse(visits_.begin(), visits_.end());
    for (int r = 0; r < visits_.size(); ++r) {
      const TVisitRow& v = visits_[r];
      // A data version of 0 and a clock that was never read both appear as a dash, so that neither
      // looks like a value from an instrument.
      SetRow(VisitList, r,
             {ArchiveLocalTime(v.started), ArchiveLocalTime(v.ended), v.engineer, v.port,
              v.dataVersion ? HexDigits(v.dataVersion, 8) : QStringLiteral("—"),
              v.instrumentClock ? FormatPackedDateTime(19, *v.instrumentClock).trimmed() : QStringLiteral("—"),
              v.sent ? QString() : kArchiveNotSent});
      // The cell exists although its text may be empty for other rows, since SetRow makes an item
      // for each cell.
      if (!v.sent) VisitList->item(r, 6)->setForeground(QColor(0xB0, 0x00, 0x00));
    }
    VisitList->resizeColumnsToContents();
    if (!visits_.isEmpty()) VisitList->setCurrentCell(0, 0, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  }
  FillVisitDetails();
}

void TArchive_Form::FillVisitDetails() {
  // Gathers into local lists first, so that a failed query leaves the tables and snapshots_ as
  // they were.
  QList<TSnapshotRow> snapshots;
  QList<TJournalRow> journal;
  const QStringList visits = ChosenVisitIds();
  // visits chosen together read as one time line, the oldest first, as a visit's own lines do
  for (auto it = visits.rbegin(); it != visits.rend(); ++it) {
    if (!store_->IsOpen()) break;
    snapshots += store_->Snapshots(*it);
    journal += store_->Journal(*it);
  }
  if (!QueryOk()) return;
  snapshots_ = snapshots;
  {
    const QSignalBlocker quiet(SnapshotList->selectionModel());
    SnapshotList->clearContents();
    SnapshotList->setRowCount(int(snapshots_.size()));
    for (int r = 0; r < snapshots_.size(); ++r) {
      const TSnapshotRow& s = snapshots_[r];
      SetRow(SnapshotList, r,
             {ArchiveLocalTime(s.taken), s.kind, Address(s.address), QString::number(s.length), s.hash.left(16)});
      // The cell holds the first 16 of the 64 hex digits, too short for SetRow to add a tooltip,
      // so the full hash is set here.
      SnapshotList->item(r, 4)->setToolTip(s.hash);
    }
    SnapshotList->resizeColumnsToContents();
    if (!snapshots_.isEmpty())
      SnapshotList->setCurrentCell(0, 0, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  }
  // No signals are held back here: nothing in the form listens to the journal's selection.
  JournalList->clearContents();
  JournalList->setRowCount(int(journal.size()));
  for (int r = 0; r < journal.size(); ++r) {
    const TJournalRow& j = journal[r];
    // The failure text is appended to the last column only for a write that failed, and such a row
    // is coloured across its whole width so that it shows even when the outcome is scrolled away.
    SetRow(JournalList, r,
           {ArchiveLocalTime(j.at), Address(j.address), QString::number(j.length), j.fields, j.origin, Hex(j.before),
            Hex(j.after), j.ok ? QStringLiteral("записано") : QStringLiteral("НЕ ЗАПИСАНО: ") + j.failure});
    if (!j.ok)
      for (int c = 0; c < JournalList->columnCount(); ++c) JournalList->item(r, c)->setForeground(QColor(0xB0, 0x00, 0x00));
  }
  JournalList->resizeColumnsToContents();
  // long byte runs would push the outcome out of sight
  for (int c : {3, 5, 6}) JournalList->setColumnWidth(c, std::min(JournalList->columnWidth(c), 260));
  // The first snapshot was selected in silence, so its text has to be brought up here; otherwise
  // the view would keep the snapshot of the previous visit.
  ShowChosenSnapshot();
  UpdateButtons();
}

// One view serves snapshots and comparisons alike, so a comparison lasts only until the next
// change of choice replaces it. The cursor goes to the start so that the text opens at its first
// line.
void TArchive_Form::ShowView(const QString& caption, const QString& text) {
  ViewCaption->setText(caption);
  SnapshotView->setPlainText(text);
  SnapshotView->moveCursor(QTextCursor::Start);
}

void TArchive_Form::ShowChosenSnapshot() {
  const QList<TSnapshotRow> chosen = ChosenSnapshots();
  // Only a single snapshot has a text of its own. Any other number empties the view, and exactly
  // two leave the hint about comparing in the caption.
  if (chosen.size() != 1) {
    ShowView(chosen.size() == 2 ? QStringLiteral("Выбраны два снимка: «Сравнить» покажет их различия.") : QString(), {});
    return;
  }
  if (!store_->IsOpen()) return;  // the text shown stays until the archive is back
  const std::optional<QByteArray> bytes = store_->SnapshotBytes(chosen.first().id);
  if (!bytes) {
    // The result is not needed: the bytes may be absent without a database failure, and the
    // caption tells of both cases. The call puts a failure, if there is one, on the status line
    // and clears it.
    QueryOk();
    ShowView(QStringLiteral("Байты снимка не прочитаны из архива."), {});
    return;
  }
  ShowView(SnapshotTitle(chosen.first()), SnapshotText(chosen.first(), *bytes));
}

// ---- what is chosen -----------------------------------------------------------------------------------

QString TArchive_Form::ChosenCraneId() const {
  // of two cranes chosen to be joined, the visits shown are those of the one clicked last
  const QList<int> rows = ChosenRows(CraneList);
  const int current = CraneList->currentRow();
  // The current row may be outside the selection, for instance after Ctrl+click took it out again;
  // then the topmost chosen row counts. With nothing chosen, -1 leads to an empty id.
  const int row = rows.contains(current) ? current : rows.isEmpty() ? -1 : rows.first();
  return row < 0 || row >= cranes_.size() ? QString() : cranes_[row].id;
}

// The two chosen cranes as the join takes them: the one known by its name only, and the other.
bool TArchive_Form::ChosenJoin(TCraneRow& from, TCraneRow& into) const {
  const QList<int> rows = ChosenRows(CraneList);
  // The rows are sorted, so checking the larger index against cranes_ covers both.
  if (rows.size() != 2 || rows[1] >= cranes_.size()) return false;
  const TCraneRow& a = cranes_[rows[0]];
  const TCraneRow& b = cranes_[rows[1]];
  // Checked here so that the button is off for such a pair; JoinCrane refuses an identified crane
  // as the one to be joined.
  if (a.identified && b.identified) return false;
  // two cranes known by name alone: the one clicked last is the one kept
  const bool aFrom = !a.identified && (b.identified || rows[1] == CraneList->currentRow());
  // With rows 2 and 5 both known by name, a click on 5 last moves row 2 into row 5, and a click on
  // 2 last moves row 5 into row 2. If exactly one is identified, the clicks do not matter: it is
  // the one kept.
  from = aFrom ? a : b;
  into = aFrom ? b : a;
  return true;
}

// The ids come in row order, so the latest visit is first; FillVisitDetails walks them backwards
// to get the oldest first.
QStringList TArchive_Form::ChosenVisitIds() const {
  QStringList ids;
  for (int r : ChosenRows(VisitList))
    if (r < visits_.size()) ids << visits_[r].id;
  return ids;
}

QList<TSnapshotRow> TArchive_Form::ChosenSnapshots() const {
  QList<TSnapshotRow> out;
  for (int r : ChosenRows(SnapshotList))
    if (r < snapshots_.size()) out << snapshots_[r];
  return out;
}

// The common start of the commands on one adjustment snapshot. A wrong choice returns false
// silently, while a snapshot that cannot be read or decoded is reported first, so callers just
// return on false. On success the raw bytes and the decoded area come from the same read.
bool TArchive_Form::ChosenArea(TSnapshotRow& snapshot, QByteArray& bytes, TAdjustmentArea& area) {
  const QList<TSnapshotRow> chosen = ChosenSnapshots();
  if (chosen.size() != 1 || !IsAdjustmentSnapshot(chosen.first())) return false;
  snapshot = chosen.first();
  const std::optional<QByteArray> read = store_->SnapshotBytes(snapshot.id);
  if (!read || !SnapshotArea(snapshot, *read, area)) {
    QueryOk();
    prompts_.Message(kArchiveCaption, QStringLiteral("Снимок не прочитан из архива: %1").arg(SnapshotTitle(snapshot)),
                     PromptIcon::Error);
    return false;
  }
  bytes = *read;
  return true;
}

// Each command is offered only where it can work: one snapshot of the adjustment area for the file,
// the text and the protocol; the connected instrument for the restore; two such snapshots, or one and
// the instrument, for the comparison.
void TArchive_Form::UpdateButtons() {
  const QList<TSnapshotRow> chosen = ChosenSnapshots();
  // Starts false for an empty choice, because the loop alone would call no snapshots at all "all
  // adjustment".
  bool allAdjustment = !chosen.isEmpty();
  for (const TSnapshotRow& s : chosen) allAdjustment = allAdjustment && IsAdjustmentSnapshot(s);
  const bool open = store_->IsOpen();
  const bool one = open && chosen.size() == 1 && allAdjustment;
  const bool connected = session_.IsConnected();
  CompareButton->setEnabled(open && allAdjustment && (chosen.size() == 2 || (chosen.size() == 1 && connected)));
  SaveTextButton->setEnabled(one);
  SaveFileButton->setEnabled(one);
  PrintButton->setEnabled(one);
  // restore_ is a callback that may be unset; without it the form can show and save snapshots but
  // not load them into an instrument.
  RestoreButton->setEnabled(one && connected && bool(restore_));
  // Only the answer matters here; the two rows are filled in and dropped, and JoinButtonClick
  // works them out again when it is pressed.
  TCraneRow from, into;
  JoinButton->setEnabled(open && ChosenJoin(from, into));
}

// ---- the commands -------------------------------------------------------------------------------------

void TArchive_Form::JoinButtonClick() {
  TCraneRow from, into;
  if (!store_->IsOpen() || !ChosenJoin(from, into)) return;
  auto named = [](const TCraneRow& c) {
    QString text = QStringLiteral("«%1»").arg(c.identity.name.trimmed());
    if (!c.identity.registration.isEmpty()) text += QStringLiteral(", рег. № ") + c.identity.registration;
    return text;
  };
  // Counted before the question so that the engineer sees how many visits will move; the join also
  // removes the entry they come from.
  const qsizetype visits = store_->Visits(from.id).size();
  if (!prompts_.AskYesNo(kArchiveCaption,
                         QStringLiteral("Посещения крана %1 (%2, посещений: %3) перенести к крану %4?\n"
                                        "Запись неидентифицированного крана будет удалена.")
                             .arg(named(from), kArchiveNotIdentified)
                             .arg(visits)
                             .arg(named(into)),
                         PromptIcon::Question))
    return;
  if (!store_->JoinCrane(from.id, into.id)) {
    // Copied first, because QueryOk clears the store's failure and the message box would have no
    // reason to show.
    const QString why = store_->LastError();
    QueryOk();
    prompts_.Message(kArchiveCaption, QStringLiteral("Кран не присоединён: %1").arg(why), PromptIcon::Error);
    return;
  }
  {
    // The two rows still chosen refer to the list before the join, in which one entry is now gone.
    // Cleared quietly, they cannot steer the refill, and the kept crane is chosen by its id
    // afterwards.
    const QSignalBlocker quiet(CraneList->selectionModel());
    CraneList->clearSelection();
  }
  FillCranes();
  ChooseRows(CraneList, {into.id}, [this](int r) { return cranes_[r].id; });
  FillVisits();
}

void TArchive_Form::CompareButtonClick() {
  const QList<TSnapshotRow> chosen = ChosenSnapshots();
  if (chosen.size() == 2) {
    TAdjustmentArea a, b;
    // Both snapshots are read before either is decoded, so one message serves for any of the four
    // ways this can fail.
    const std::optional<QByteArray> ba = store_->SnapshotBytes(chosen[0].id);
    const std::optional<QByteArray> bb = store_->SnapshotBytes(chosen[1].id);
    if (!ba || !bb || !SnapshotArea(chosen[0], *ba, a) || !SnapshotArea(chosen[1], *bb, b)) {
      QueryOk();
      prompts_.Message(kArchiveCaption, QStringLiteral("Снимки не прочитаны из архива."), PromptIcon::Error);
      return;
    }
    const QString nameA = SnapshotTitle(chosen[0]), nameB = SnapshotTitle(chosen[1]);
    // The upper row of the list is the first side of the comparison. Within the time line that is
    // normally the older snapshot, so the differences read from earlier to later.
    const QStringList lines = DiffText(DiffAreas(a, b), nameA, nameB);
    ShowView(QStringLiteral("Сравнение: %1 и %2").arg(nameA, nameB), lines.isEmpty() ? kArchiveNoDifference : lines.join(u'\n'));
    return;
  }
  TSnapshotRow snapshot;
  QByteArray bytes;
  TAdjustmentArea area, instrument;
  // The connection is asked again at the click, and before ChosenArea, so that no snapshot is read
  // when there is nothing to compare it with.
  if (!session_.IsConnected() || !ChosenArea(snapshot, bytes, area)) return;
  bool read = false;
  {
    // the pause holds over the message, so the main window shows a lost link after it
    TSession::PollPause pause(session_);
    read = ReadAreaFromInstrument(instrument, session_.MainProgress());
    if (!read) prompts_.Message(kArchiveCaption, kStatusLinkLost, PromptIcon::Error);
  }
  // Left only after the block, so the pause has ended by the time the click returns.
  if (!read) return;
  const QString nameA = SnapshotTitle(snapshot), nameB = InstrumentOrigin(OpenPortName());
  // The snapshot is the first side and the instrument the second, so the differences read from the
  // archived state to the present one.
  const QStringList lines = DiffText(DiffAreas(area, instrument), nameA, nameB);
  ShowView(QStringLiteral("Сравнение: %1 и %2").arg(nameA, nameB), lines.isEmpty() ? kArchiveNoDifference : lines.join(u'\n'));
}

void TArchive_Form::SaveTextButtonClick() {
  TSnapshotRow snapshot;
  QByteArray bytes;
  TAdjustmentArea area;
  // The area is read before the file name is asked for, so the engineer does not pick a name for a
  // snapshot that cannot be written.
  if (!ChosenArea(snapshot, bytes, area)) return;
  const QString file = prompts_.SaveFile(SaveTextButton->text(), kAreaTextFilter);
  if (file.isEmpty()) return;
  QString message;
  if (!SaveAreaTextFile(file, area, message)) prompts_.Message(kArchiveCaption, message, PromptIcon::Error);
  else session_.TellDone(QStringLiteral("Снимок выведен в текст ") + file);
}

void TArchive_Form::SaveFileButtonClick() {
  TSnapshotRow snapshot;
  QByteArray bytes;
  TAdjustmentArea area;
  if (!ChosenArea(snapshot, bytes, area)) return;
  const QString chosen = prompts_.SaveFile(SaveFileButton->text(), AdjustmentFileFilter());
  if (chosen.isEmpty()) return;
  // The dialog asked about the name it returned; a name the ".fjp" rule still changes is asked
  // about here, so that no existing file is replaced unasked.
  const QString written = AdjustmentFileName(chosen);
  // When the rule leaves the name alone, the dialog's own question has covered it and a second one
  // is skipped. Only a changed name that meets an existing file is asked about.
  if (written != chosen && QFileInfo::exists(written) &&
      !prompts_.AskYesNo(kArchiveCaption, QStringLiteral("Файл «%1» уже существует. Заменить его?").arg(written),
                         PromptIcon::Warning))
    return;
  // the snapshot's bytes as they were read, as a backup of that moment would hold them
  if (!SaveBytesToFile(written, bytes))
    prompts_.Message(kArchiveCaption, kTextSaveError + u'\n' + LastImageFileError(), PromptIcon::Error);
  else session_.TellDone(QStringLiteral("Снимок сохранён в файле ") + written);
}

void TArchive_Form::PrintButtonClick() {
  TSnapshotRow snapshot;
  QByteArray bytes;
  TAdjustmentArea area;
  if (!ChosenArea(snapshot, bytes, area)) return;
  // The visit supplies the port, clock and engineer, but the protocol does not depend on it:
  // without the visit the origin is made from an empty port and the other two are left out.
  const std::optional<TVisitRow> visit = store_->Visit(snapshot.visitId);
  TAreaSource source;
  source.origin = QStringLiteral("%1, %2").arg(InstrumentOrigin(visit ? visit->port : QString()), SnapshotTitle(snapshot));
  // The clock is set only when the visit recorded one; hasClock tells the protocol whether the
  // value means anything.
  if (visit && visit->instrumentClock) {
    source.hasClock = true;
    source.clock = *visit->instrumentClock;
  }
  TProtocolDocument doc = AdjustmentProtocolOf(area, source, QDateTime::currentDateTime());
  if (visit) doc.engineer = visit->engineer;  // who made the visit signs for what it found or left
  OpenProtocolDocumentPreview(doc, this);
}

void TArchive_Form::RestoreButtonClick() {
  TSnapshotRow snapshot;
  QByteArray bytes;
  TAdjustmentArea area;
  if (!restore_ || !session_.IsConnected() || !ChosenArea(snapshot, bytes, area)) return;
  // The snapshot goes in as the restore of its backup file: the same checks, question and writes.
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("archive-snapshot.fjp"));
  // Both are tested, as the folder itself may not have been made. QTemporaryDir removes the folder
  // with the file at the end of this function, so restore_ must have finished reading the file
  // when it returns.
  if (!dir.isValid() || !SaveBytesToFile(file, bytes)) {
    prompts_.Message(kArchiveCaption, kTextSaveError + u'\n' + LastImageFileError(), PromptIcon::Error);
    return;
  }
  // the journal names the archive's button as the origin of the restore's writes
  const TSession::WriteOrigin origin(session_, OriginIn(this, RestoreButton));
  restore_(file, QStringLiteral("архива (%1)").arg(SnapshotTitle(snapshot)));
  UpdateButtons();
}

// ---- screenshots: the latest visit of the first crane with its first snapshot -------------------------

void TArchive_Form::ShowForScreenshot() {
  // Runs before show(), because showing the form triggers Reload at once and whatever the
  // preparation sets up has to be in place by then.
  if (screenshotPreparation_) screenshotPreparation_();
  show();
}

}  // namespace erm
