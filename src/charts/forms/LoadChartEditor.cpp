#include "charts/forms/LoadChartEditor.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>
#include <QTableWidget>
#include <QThread>
#include <QTimer>
#include <QValidator>

#include "charts/ModeTable.h"
#include "charts/forms/LoadChartPlot.h"
#include "link/Encodings.h"
#include "link/MemoryMap.h"
#include "link/Protocol.h"
#include "session/Session.h"
#include "ui/Prompts.h"

namespace erm {

namespace {

// The editor's buttons in the archive's journal: the table of the load charts in the main window.
QString EditorOrigin(const QString& pressed) {
  return QStringLiteral("%1 (грузовые характеристики)").arg(QString(pressed).remove(QChar('&')).simplified());
}

constexpr const char* kRowProperty = "chartRow";
constexpr const char* kColProperty = "chartCol";

bool IsDataRow(int r) { return r >= kFirstDataRow && r <= kLastDataRow; }

}  // namespace

// ---- TChartCellDelegate -------------------------------------------------------------------------------

TChartCellDelegate::TChartCellDelegate(LoadChartEditor& editor, QObject* parent)
    : QStyledItemDelegate(parent), editor_(editor) {}

namespace {
// Cleans every change of a cell editor's text by the cell rule; typed keys arrive already clean.
class TCellTextValidator : public QValidator {
 public:
  TCellTextValidator(int column, QObject* parent) : QValidator(parent), column_(column) {}
  State validate(QString& input, int& pos) const override {
    const QString clean = SanitizeCellText(column_, input);
    if (clean != input) {
      pos = int(SanitizeCellText(column_, input.left(pos)).size());  // the cursor stays after what it followed
      input = clean;
    }
    return Acceptable;
  }

 private:
  int column_;
};
}  // namespace

QWidget* TChartCellDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                          const QModelIndex& index) const {
  auto* line = new QLineEdit(parent);
  line->setObjectName("InplaceEditor");
  line->setFrame(false);
  const int row = index.row();
  const int col = index.column();
  line->setProperty(kRowProperty, row);
  line->setProperty(kColProperty, col);
  // the key rule holds typed notes to 24 characters; this also holds pasted ones
  if (col == kColNotes) line->setMaxLength(kNotesLength);
  // Pasted or dropped text never passes the key rule: the cell keeps what typing would have let in.
  line->setValidator(new TCellTextValidator(col, line));
  LoadChartEditor* ed = &editor_;
  connect(line, &QLineEdit::textChanged, ed, [ed, line, row, col] { ed->EditorTextChanged(line, row, col); });
  line->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(line, &QLineEdit::customContextMenuRequested, ed,
          [ed, line](const QPoint& pos) { ed->ShowPopup(line->mapToGlobal(pos)); });
  return line;
}

// The cells show their numbers padded with blanks to a fixed width, and the editor shows them without
// the blanks: its text starts where the cell's number starts, so the current cell's number stands in
// its column as in the others instead of at the cell's left edge.
void TChartCellDelegate::PlaceEditorText(QLineEdit* line, const QModelIndex& index) const {
  const QWidget* view = line->parentWidget() ? line->parentWidget()->parentWidget() : nullptr;
  const QStyle* style = view ? view->style() : QApplication::style();
  // the item's own text inset, and the two pixels a line edit keeps inside its text margins
  const int inset = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
  constexpr int kLineEditInset = 2;
  const QString shown = index.data(Qt::DisplayRole).toString();
  qsizetype blanks = 0;
  while (blanks < shown.size() && shown[blanks] == u' ') ++blanks;
  if (blanks == shown.size()) blanks = 0;
  const int lead = QFontMetrics(line->font()).horizontalAdvance(shown.left(blanks));
  line->setTextMargins(std::max(0, inset - kLineEditInset + lead), 0, 0, 0);
}

void TChartCellDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
  auto* line = qobject_cast<QLineEdit*>(editor);
  if (!line) return;
  PlaceEditorText(line, index);
  const QString text = index.data(Qt::EditRole).toString();
  if (line->text() == text) return;
  ++editor_.quietEditor_;
  line->setText(text);
  --editor_.quietEditor_;
}

// The cell already holds every keystroke (EditorTextChanged), so closing the editor has nothing to
// write back; writing here would put an untidy text over a cell that was just normalized.
void TChartCellDelegate::setModelData(QWidget*, QAbstractItemModel*, const QModelIndex&) const {}

bool TChartCellDelegate::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress)
    if (auto* line = qobject_cast<QLineEdit*>(watched))
      if (editor_.FilterEditorKey(line, static_cast<QKeyEvent*>(event))) return true;
  return QStyledItemDelegate::eventFilter(watched, event);
}

// ---- LoadChartEditor: construction --------------------------------------------------------------------

LoadChartEditor::LoadChartEditor(TSession& session, IPrompts& prompts, LoadChartPlot& plot,
                                 const Controls& controls, QObject* parent)
    : QObject(parent), session_(session), prompts_(prompts), plot_(plot), w_(controls) {
  setObjectName("LoadChartEditor");
  SetUpGrid();
  BuildFixedRows();
  BuildCaptionsAndMarks();
  BuildPopupMenu();
  ConnectGridAndButtons();
  PlaceCaptions();
}

// The grid edits in place with the editor's own cell rules; its columns are as wide as the
// characters they show.
void LoadChartEditor::SetUpGrid() {
  QTableWidget* grid = w_.grid;
  grid->setEditTriggers(QAbstractItemView::AllEditTriggers);  // the cell editor is always shown
  grid->setSelectionMode(QAbstractItemView::ContiguousSelection);
  grid->setSelectionBehavior(QAbstractItemView::SelectItems);
  grid->setHorizontalScrollMode(QAbstractItemView::ScrollPerItem);
  grid->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
  grid->setWordWrap(false);
  delegate_ = new TChartCellDelegate(*this, this);
  grid->setItemDelegate(delegate_);

  // column widths by the characters they show
  const int ch = QFontMetrics(grid->font()).horizontalAdvance(QChar('0'));
  const int pad = 10;
  grid->setColumnWidth(kColMode, 4 * ch + pad);
  grid->setColumnWidth(kColAdjust, 4 * ch + pad);
  grid->setColumnWidth(kColBoom, 6 * ch + pad);
  for (int c = kColFirstPoint; c <= kColLastPoint; ++c) grid->setColumnWidth(c, 6 * ch + pad);
  grid->setColumnWidth(kColNotes, (kNotesLength + 1) * ch + pad);
}

void LoadChartEditor::BuildFixedRows() {
  QTableWidget* grid = w_.grid;
  // The heading rows as a second view of the same cells laid over the top of the grid, so that they
  // stay in place when the grid scrolls down; the grid's own rows 0 and 1 lie beneath them.
  FixedRows = new QTableView(grid);
  FixedRows->setObjectName("FixedRows");
  FixedRows->setModel(grid->model());
  FixedRows->setFont(grid->font());
  FixedRows->setFocusPolicy(Qt::NoFocus);
  FixedRows->setSelectionMode(QAbstractItemView::NoSelection);
  FixedRows->setEditTriggers(QAbstractItemView::NoEditTriggers);
  FixedRows->setHorizontalScrollMode(QAbstractItemView::ScrollPerItem);
  FixedRows->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  FixedRows->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  FixedRows->setFrameShape(QFrame::NoFrame);
  FixedRows->setWordWrap(false);
  FixedRows->horizontalHeader()->hide();
  FixedRows->verticalHeader()->hide();
  FixedRows->verticalHeader()->setMinimumSectionSize(grid->verticalHeader()->minimumSectionSize());
  for (int r = 0; r < kFirstDataRow; ++r) FixedRows->setRowHeight(r, grid->rowHeight(r));
  for (int r = kFirstDataRow; r < kGridRows; ++r) FixedRows->setRowHidden(r, true);
  for (int c = 0; c < kGridColumns; ++c) FixedRows->setColumnWidth(c, grid->columnWidth(c));
  connect(grid->horizontalHeader(), &QHeaderView::sectionResized, FixedRows,
          [this](int c, int, int size) { FixedRows->setColumnWidth(c, size); });
}

// The point captions over the heading rows and the red mark of a table the instrument could not give.
void LoadChartEditor::BuildCaptionsAndMarks() {
  QTableWidget* grid = w_.grid;
  for (int i = 0; i < 4; ++i) {
    auto* caption = new QLabel(QStringLiteral("Точка_%1").arg(i + 1), FixedRows->viewport());
    caption->setObjectName(QStringLiteral("PointCaption%1").arg(i + 1));
    caption->setAlignment(Qt::AlignCenter);
    caption->setFont(grid->font());
    caption->setAttribute(Qt::WA_TransparentForMouseEvents);
    caption->setStyleSheet(QStringLiteral("QLabel { background: transparent; color: #000080; }"));
    PointCaptions[size_t(i)] = caption;
  }
  UnreadableMark = new QLabel(kTableUnreadable, grid->viewport());
  UnreadableMark->setObjectName("UnreadableMark");
  UnreadableMark->setAlignment(Qt::AlignCenter);
  QFont markFont = grid->font();
  markFont.setPointSizeF(markFont.pointSizeF() + 2);
  UnreadableMark->setFont(markFont);
  UnreadableMark->setStyleSheet(QStringLiteral("QLabel { color: red; background: transparent; }"));
  UnreadableMark->setAttribute(Qt::WA_TransparentForMouseEvents);
  UnreadableMark->hide();
}

// The grid's context menu: move a row down, copy it, cut it, paste it.
void LoadChartEditor::BuildPopupMenu() {
  QTableWidget* grid = w_.grid;
  PopupMenu1 = new QMenu(grid);
  PopupMenu1->setObjectName("PopupMenu1");
  auto addItem = [this](const char* name, const QString& caption, void (LoadChartEditor::*handler)()) {
    QAction* a = PopupMenu1->addAction(caption);
    a->setObjectName(name);
    connect(a, &QAction::triggered, this, handler);
    return a;
  };
  N31 = addItem("N31", QStringLiteral("Сдвинуть вниз"), &LoadChartEditor::N31Click);
  N32 = addItem("N32", QStringLiteral("Копировать строку"), &LoadChartEditor::N32Click);
  N33 = addItem("N33", QStringLiteral("Копировать и удалить строку"), &LoadChartEditor::N33Click);
  N34 = addItem("N34", QStringLiteral("Вставить строку"), &LoadChartEditor::N34Click);
  N34->setEnabled(false);  // nothing copied yet
  grid->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(grid, &QWidget::customContextMenuRequested, this,
          [this, grid](const QPoint& pos) { ShowPopup(grid->viewport()->mapToGlobal(pos)); });
}

void LoadChartEditor::ConnectGridAndButtons() {
  QTableWidget* grid = w_.grid;
  connect(grid, &QTableWidget::currentCellChanged, this,
          [this](int row, int col, int, int) {
            CurrentCellChanged(row, col);
            KeepBelowFixedRows(row);
          });
  connect(qApp, &QApplication::focusChanged, this, &LoadChartEditor::FocusChanged);
  connect(grid->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { PlaceCaptions(); });
  connect(grid->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { PlaceCaptions(); });
  connect(grid->horizontalHeader(), &QHeaderView::sectionResized, this, [this] { PlaceCaptions(); });
  grid->installEventFilter(this);
  grid->viewport()->installEventFilter(this);

  connect(w_.clear, &QPushButton::clicked, this, &LoadChartEditor::Button1Click);
  connect(w_.load, &QPushButton::clicked, this, &LoadChartEditor::Button2Click);
  connect(w_.check, &QPushButton::clicked, this, &LoadChartEditor::Button3Click);
  connect(w_.apply, &QPushButton::clicked, this, &LoadChartEditor::Button4Click);
  connect(w_.craneName, &QLineEdit::textChanged, this, &LoadChartEditor::Edit1Change);
}

bool LoadChartEditor::eventFilter(QObject* watched, QEvent* event) {
  QTableWidget* grid = w_.grid;
  if (watched == grid || watched == grid->viewport()) {
    switch (event->type()) {
      case QEvent::Resize:
      case QEvent::Show:
      case QEvent::LayoutRequest:
        PlaceCaptions();
        PlaceUnreadableMark();
        break;
      case QEvent::FocusIn:
        if (watched == grid) QTimer::singleShot(0, this, [this] { EnsureEditorOpen(); });
        break;
      case QEvent::KeyPress:
        if (watched == grid && TabLeavesGrid(static_cast<QKeyEvent*>(event))) return true;
        break;
      default:
        break;
    }
  }
  return QObject::eventFilter(watched, event);
}

// ---- cells ----------------------------------------------------------------------------------------------

QString LoadChartEditor::Cell(int row, int col) const {
  const QTableWidgetItem* it = w_.grid->item(row, col);
  return it ? it->text() : QString();
}

void LoadChartEditor::SetCell(int row, int col, const QString& text) {
  QTableWidgetItem* it = w_.grid->item(row, col);
  if (!it) {
    it = new QTableWidgetItem;
    w_.grid->setItem(row, col, it);
  }
  if (it->text() != text) it->setText(text);
}

GridRows LoadChartEditor::ReadRows() const {
  GridRows rows;
  for (int k = 0; k < kDataRows; ++k)
    for (int c = 0; c < kGridColumns; ++c) rows[size_t(k)][size_t(c)] = Cell(k + kFirstDataRow, c);
  return rows;
}

void LoadChartEditor::WriteRows(const GridRows& rows) {
  for (int k = 0; k < kDataRows; ++k)
    for (int c = 0; c < kGridColumns; ++c) SetCell(k + kFirstDataRow, c, rows[size_t(k)][size_t(c)]);
}

TModeRecord LoadChartEditor::ParseRow(int r) {
  RowCells cells;
  for (int c = 0; c < kGridColumns; ++c) cells[size_t(c)] = Cell(r, c);
  WorkRecord = ParseRowCells(cells);
  return WorkRecord;
}

void LoadChartEditor::ShowRow(const TModeRecord& record, int r) {
  const RowCells cells = ShowRowCells(record);
  for (int c = 0; c < kGridColumns; ++c) SetCell(r, c, cells[size_t(c)]);
}

void LoadChartEditor::NormalizeCell() {
  if (!IsDataRow(CurrentRow) || CurrentCol < 0 || CurrentCol >= kGridColumns) return;
  SetCell(CurrentRow, CurrentCol, NormalizeCellText(CurrentCol, Cell(CurrentRow, CurrentCol)));
}

void LoadChartEditor::DrawRowCurve(int r, int width) {
  if (!IsDataRow(r)) return;
  const TModeRecord record = ParseRow(r);
  plot_.DrawCurve(record, plot_.RowSeries(r), kRowCurveColour, width);
}

void LoadChartEditor::SelectRowCells(int r) {
  QTableWidget* grid = w_.grid;
  const QItemSelection row(grid->model()->index(r, 0), grid->model()->index(r, kGridColumns - 1));
  grid->selectionModel()->select(row, QItemSelectionModel::ClearAndSelect);
  grid->viewport()->repaint();
  // the engineer sees the check walk down the rows
  if (SelectRowPauseMs > 0) QThread::msleep(ulong(SelectRowPauseMs));
}

void LoadChartEditor::ClearGrid(bool withDefaults) {
  for (int r = kFirstDataRow; r <= kLastDataRow; ++r)
    for (int c = 0; c < kGridColumns; ++c) SetCell(r, c, QString());
  plot_.ClearRowSeries();
  session_.CheckPassed = false;
  UnreadableMark->hide();
  if (withDefaults) {
    SetCell(2, kColMode, FormatInt(3, 1));
    SetCell(2, kColAdjust, FormatInt(3, 1));
    // a pipe-layer: one mode per counterweight position
    if (!(session_.Image().Live.Flags() & CraneFlags::BoomCrane)) {
      SetCell(3, kColMode, FormatInt(3, 2));
      SetCell(3, kColAdjust, FormatInt(3, 1));
      SetCell(4, kColMode, FormatInt(3, 3));
      SetCell(4, kColAdjust, FormatInt(3, 1));
      SetCell(2, kColNotes, kNoteCounterweightOff);
      SetCell(3, kColNotes, kNoteCounterweightPressed);
      SetCell(4, kColNotes, kNoteCounterweightSwung);
    }
  }
  plot_.UpdateAxes();
}

void LoadChartEditor::FillGrid() {
  ClearGrid(false);
  const TModeTable& table = session_.Image().ModeTable;
  // An erased or damaged count names no records; the rows stay empty and say why.
  const bool readable = ModeTableReadable(table);
  const int count = readable ? table.RecordCount : 0;
  for (int k = 0; k < count; ++k) ShowRow(table.Records[size_t(k)], k + kFirstDataRow);
  w_.craneName->setText(session_.Image().CraneNameText());
  session_.NameChanged = false;
  w_.apply->setEnabled(false);
  if (!readable) {
    PlaceUnreadableMark();
    UnreadableMark->show();
    UnreadableMark->raise();
  }
  if (count > 0) {
    DrawRowCurve(kFirstDataRow, 2);
    for (int r = kFirstDataRow + 1; r <= count + 1; ++r) DrawRowCurve(r, 1);
    ++quietSelect_;
    w_.grid->setCurrentCell(kFirstDataRow, 0);
    --quietSelect_;
    w_.grid->setFocus();
    CurrentRow = kFirstDataRow;
    CurrentCol = 0;
    ParseRow(kFirstDataRow);
    plot_.PlacePointMarker(CurrentCol, WorkRecord);
    EnsureEditorOpen();
  }
  plot_.UpdateAxes();
}

void LoadChartEditor::SortRows() {
  GridRows rows = ReadRows();
  if (!SortGridRows(rows)) return;
  WriteRows(rows);
  // the curves follow their rows
  for (int r = kFirstDataRow; r <= kLastDataRow; ++r) DrawRowCurve(r, 1);
}

const TModeRecord& LoadChartEditor::RecordForOutreachDialog() {
  ParseRow(CurrentRow);
  return WorkRecord;
}

// ---- moving about the grid ----------------------------------------------------------------------------

void LoadChartEditor::CurrentCellChanged(int row, int col) {
  if (quietSelect_ > 0) return;
  if (!IsDataRow(row) || col < 0) {
    // the heading rows are not cells of the table
    if (row >= 0 && col >= 0) {
      ++quietSelect_;
      w_.grid->setCurrentCell(CurrentRow, CurrentCol);
      --quietSelect_;
      EnsureEditorOpen();
    }
    return;
  }
  StringGrid1SelectCell(col, row);
  plot_.UpdateAxes();
}

void LoadChartEditor::SelectCell(int row, int col) {
  QTableWidget* grid = w_.grid;
  if (grid->currentRow() == row && grid->currentColumn() == col) {
    StringGrid1SelectCell(col, row);
    plot_.UpdateAxes();
  } else {
    grid->setCurrentCell(row, col);
  }
  EnsureEditorOpen();
}

void LoadChartEditor::StringGrid1SelectCell(int col, int row) {
  NormalizeCell();
  const int oldRow = CurrentRow;
  CurrentCol = col;
  CurrentRow = row;
  ParseRow(row);
  session_.SetCurrentRecord(WorkRecord, row);
  plot_.PlacePointMarker(col, WorkRecord);
  DrawRowCurve(oldRow, 1);
  DrawRowCurve(row, 2);
}

void LoadChartEditor::StringGrid1Exit() {
  plot_.HidePointMarker();
  NormalizeCell();
  DrawRowCurve(CurrentRow, 1);
  plot_.UpdateAxes();
}

bool LoadChartEditor::InGrid(const QWidget* w) const {
  return w && (w == w_.grid || w_.grid->isAncestorOf(w));
}

void LoadChartEditor::FocusChanged(QWidget* old, QWidget* now) {
  // Leaving means another control of the program took the focus; the grid's own popup menu and the
  // switch to another application do not count.
  if (!now || !InGrid(old) || InGrid(now)) return;
  if (now->window()->windowType() == Qt::Popup) return;
  StringGrid1Exit();
}

void LoadChartEditor::EnsureEditorOpen() {
  QTableWidget* grid = w_.grid;
  if (!grid->isVisible()) return;
  const QModelIndex current = grid->currentIndex();
  if (!current.isValid() || !IsDataRow(current.row()) || grid->indexWidget(current)) return;
  grid->edit(current);
}

// ---- typing -------------------------------------------------------------------------------------------------

// Tab moves between the cells as in the grid of the original; Ctrl+Tab, Tab from the last cell and
// Shift+Tab from the first one leave the grid for the controls beside it, as Qt's item views do,
// so the crane name, the buttons and ЗАКРЫТЬ are reached from the keyboard.
bool LoadChartEditor::TabLeavesGrid(const QKeyEvent* key) {
  const bool tab = key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab;
  if (!tab) return false;
  const bool back = key->key() == Qt::Key_Backtab || (key->modifiers() & Qt::ShiftModifier);
  const QModelIndex current = w_.grid->currentIndex();
  const bool atEnd = back ? current.row() <= kFirstDataRow && current.column() <= 0
                          : current.row() >= kLastDataRow && current.column() >= kGridColumns - 1;
  if (!(key->modifiers() & Qt::ControlModifier) && !atEnd) return false;
  QWidget* next = w_.grid;
  do {
    next = back ? next->previousInFocusChain() : next->nextInFocusChain();
  } while (next != w_.grid && (InGrid(next) || next->window() != w_.grid->window() ||
                               !(next->focusPolicy() & Qt::TabFocus) || !next->isVisible() || !next->isEnabled()));
  if (next == w_.grid) return false;
  next->setFocus(back ? Qt::BacktabFocusReason : Qt::TabFocusReason);
  return true;
}

bool LoadChartEditor::FilterEditorKey(QLineEdit* line, QKeyEvent* key) {
  if (TabLeavesGrid(key)) return true;
  // Keys that are no typed character (arrows, Delete, Tab) and shortcuts keep their usual meaning.
  // Delete comes with the text DEL on some desktops; it is an editing key like the arrows.
  if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab || key->key() == Qt::Key_Delete) return false;
  if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
  if (key->key() == Qt::Key_Escape) return true;  // the editor stays open
  QChar k;
  if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
    k = QChar('\r');
  else if (!key->text().isEmpty())
    k = key->text().at(0);
  else
    return false;
  const QChar typed = k;
  StringGrid1KeyPress(k);
  if (k.isNull()) return true;
  if (k == QChar('\r')) return true;  // handled here: the editor neither closes nor moves
  if (k != typed) {
    line->insert(QString(k));
    return true;
  }
  return false;
}

void LoadChartEditor::StringGrid1KeyPress(QChar& key) {
  if (key == QChar('\b')) return;
  if (CurrentCol == kColNotes) {
    if (Cell(CurrentRow, CurrentCol).size() > kNotesLength - 1) key = QChar();
    if (!key.isNull()) w_.apply->setEnabled(true);
    return;
  }
  if (key == QChar(',')) key = QChar('.');
  if (key == QChar('.') || (key >= QChar('0') && key <= QChar('9'))) {
    // passes into the cell
  } else if (key == QChar('\r')) {
    NormalizeCell();
    DrawRowCurve(CurrentRow, 3);
    plot_.PlacePointMarker(CurrentCol, WorkRecord);
    plot_.UpdateAxes();
  } else {
    key = QChar();  // no sign, no letters
    return;
  }
  emit session_.EditorTyping();
  MarkEdited();
}

void LoadChartEditor::EditorTextChanged(QLineEdit* line, int row, int col) {
  if (quietEditor_ > 0) return;
  SetCell(row, col, line->text());
  StringGrid1SetEditText();
}

void LoadChartEditor::MarkEdited() {
  session_.Modified = true;
  session_.CheckPassed = false;
  w_.check->setEnabled(true);
  w_.apply->setEnabled(true);
  UnreadableMark->hide();
}

void LoadChartEditor::StringGrid1SetEditText() { MarkEdited(); }

void LoadChartEditor::Edit1Change() {
  session_.NameChanged = true;
  w_.apply->setEnabled(true);
}

// ---- buttons ----------------------------------------------------------------------------------------------

bool LoadChartEditor::MayClose() {
  // With the link lost nothing could be written, and the next connection fills the grid from the
  // instrument anyway: only a connected editor asks.
  if (!session_.Modified || !session_.IsConnected()) return true;
  return prompts_.AskYesNo(kChartTableCaption, kUnwrittenTableQuestion, PromptIcon::Question);
}

void LoadChartEditor::Button1Click() {
  if (!prompts_.AskYesNo(kChartTableCaption, kClearQuestion, PromptIcon::Question)) return;
  ClearGrid(true);
  session_.Modified = true;
}

void LoadChartEditor::Button2Click() {
  if (!prompts_.AskYesNo(kChartTableCaption, kLoadQuestion, PromptIcon::Question)) return;
  ClearGrid(false);
  // the connection's repairs and clock that the reading writes
  const TSession::WriteOrigin origin(session_, EditorOrigin(w_.load->text()));
  // A read that loses the link is told when the pause ends; the poll then stays off.
  TSession::PollPause pause(session_);
  emit ReloadRequested();
}

void LoadChartEditor::Button3Click() {
  session_.CheckPassed = true;
  TableCheck check;
  {
    TSession::PollPause pause(session_);
    SortRows();
    check = CheckGridRows(ReadRows());
    for (int k = 0; k < check.scannedComplete; ++k) SelectRowCells(k + kFirstDataRow);
    // the rows looked at for validity, ending on an invalid one when the check fails there
    for (int k = 0; k < check.scannedValid; ++k) {
      ParseRow(k + kFirstDataRow);
      SelectRowCells(k + kFirstDataRow);
    }
    if (check.passed) {
      ValidCount = check.validCount;
      for (int k = 0; k < ValidCount; ++k) {
        ParseRow(k + kFirstDataRow);
        SelectRowCells(k + kFirstDataRow);
      }
      MaxMode = check.maxMode;
    }
  }
  if (!check.passed) {
    prompts_.Message(AppCaption(), CheckFailureText(check.reason), PromptIcon::Error, PromptButton::Yes);
    session_.CheckPassed = false;
    w_.apply->setEnabled(false);
    return;
  }
  SelectCell(kFirstDataRow, 0);
  w_.apply->setEnabled(true);
  w_.check->setEnabled(false);
  session_.TellDone(QStringLiteral("Таблица проверена: ошибок нет"));
}

// The whole apply runs with the poll paused: a write cut by a lost link ends the apply there, and the
// lost link is shown when it returns. Nothing of an unfinished write counts as written.
void LoadChartEditor::Button4Click() {
  const TSession::WriteOrigin origin(session_, EditorOrigin(w_.apply->text()));
  TDeviceImage& image = session_.Image();
  TSession::PollPause pause(session_);
  if (session_.NameChanged) {
    image.SetCraneNameText(w_.craneName->text());
    if (!WriteCraneName(image, session_.MainProgress())) return;
  }
  w_.apply->setEnabled(false);
  w_.check->setEnabled(false);
  if (!session_.Modified) {
    if (session_.NameChanged) session_.TellDone(QStringLiteral("Наименование крана записано в прибор"));
    return;
  }
  if (!session_.CheckPassed) Button3Click();
  if (!session_.CheckPassed) {
    w_.check->setEnabled(true);
    w_.apply->setEnabled(true);
    return;
  }
  w_.check->setEnabled(false);
  w_.apply->setEnabled(false);
  uint8_t lastMode = 0xFF;  // no record written: no mode to show
  TModeTable& table = image.ModeTable;
  table.RecordCount = uint8_t(ValidCount);
  table.MaxModeNo = MaxMode;
  for (int k = 0; k < ValidCount; ++k) {
    table.Records[size_t(k)] = ParseRow(k + kFirstDataRow);
    lastMode = table.Records[size_t(k)].ModeNo;
  }
  if (!WriteModeTable(image, session_.MainProgress())) return;
  prompts_.Beep();
  session_.TellDone(QStringLiteral("Таблица записана в прибор"));
  plot_.ForceLiveRedraw();  // the live curve is drawn from the new table at the next tick
  session_.Modified = false;
  session_.NameChanged = false;
  emit session_.ModeTableWritten(lastMode);
}

// ---- row commands ------------------------------------------------------------------------------------

void LoadChartEditor::ShowPopup(const QPoint& globalPos) { PopupMenu1->popup(globalPos); }

// The row commands change the table like typing does. A table checked before one of them must be
// checked again: writing it with the old count would send the instrument an emptied or moved row as
// a valid record.
void LoadChartEditor::N31Click() {
  NormalizeCell();
  if (!IsDataRow(CurrentRow)) return;
  for (int r = kLastDataRow - 1; r >= CurrentRow; --r)
    for (int c = 0; c < kGridColumns; ++c) SetCell(r + 1, c, Cell(r, c));
  for (int c = 0; c < kGridColumns; ++c) SetCell(CurrentRow, c, QString());
  MarkEdited();
  for (int r = kLastDataRow; r >= CurrentRow; --r) DrawRowCurve(r, r == CurrentRow ? 2 : 1);
  plot_.UpdateAxes();
}

void LoadChartEditor::N32Click() {
  NormalizeCell();
  if (!IsDataRow(CurrentRow)) return;
  // parsed now, so that what was typed since the row became current is copied too
  ClipRecord = ParseRow(CurrentRow);
  N34->setEnabled(true);
}

void LoadChartEditor::N33Click() {
  N32Click();
  if (!IsDataRow(CurrentRow)) return;
  for (int c = 0; c < kGridColumns; ++c) SetCell(CurrentRow, c, QString());
  NormalizeCell();
  N34->setEnabled(true);
  MarkEdited();
  DrawRowCurve(CurrentRow, 2);
  plot_.UpdateAxes();
}

void LoadChartEditor::N34Click() {
  NormalizeCell();
  if (!IsDataRow(CurrentRow)) return;
  WorkRecord = ClipRecord;
  ShowRow(WorkRecord, CurrentRow);
  MarkEdited();
  DrawRowCurve(CurrentRow, 2);
  plot_.UpdateAxes();
}

// ---- captions over the point columns --------------------------------------------------------------

void LoadChartEditor::KeepBelowFixedRows(int row) {
  QTableWidget* grid = w_.grid;
  if (!IsDataRow(row) || grid->rowViewportPosition(row) >= FixedRows->height()) return;
  // scrolled per row: the value is the top row, which lies under the first heading row
  grid->verticalScrollBar()->setValue(row - kFirstDataRow);
}

void LoadChartEditor::PlaceCaptions() {
  QTableWidget* grid = w_.grid;
  const QRect view = grid->viewport()->geometry();
  FixedRows->setGeometry(view.x(), view.y(), view.width(), grid->rowHeight(0) + grid->rowHeight(1));
  FixedRows->horizontalScrollBar()->setRange(grid->horizontalScrollBar()->minimum(),
                                             grid->horizontalScrollBar()->maximum());
  FixedRows->horizontalScrollBar()->setValue(grid->horizontalScrollBar()->value());
  FixedRows->raise();
  const int viewWidth = view.width();
  const int y = 0;
  const int h = grid->rowHeight(0);
  for (int i = 0; i < 4; ++i) {
    const int first = kColFirstPoint + 2 * i;
    const int x = grid->columnViewportPosition(first);
    const int span = grid->columnWidth(first) + grid->columnWidth(first + 1);
    QLabel* caption = PointCaptions[size_t(i)];
    // a pair scrolled out to the left (or not yet in view on the right) has no caption
    if (x < 0 || x >= viewWidth || y < 0) {
      caption->hide();
      continue;
    }
    caption->setGeometry(x + 7, y, span - 16, h);
    caption->show();
    caption->raise();
  }
}

void LoadChartEditor::PlaceUnreadableMark() {
  QTableWidget* grid = w_.grid;
  const int top = grid->rowViewportPosition(kFirstDataRow);
  const QRect area(0, std::max(0, top), grid->viewport()->width(),
                   std::max(grid->rowHeight(kFirstDataRow) * 3, grid->viewport()->height() - std::max(0, top)));
  UnreadableMark->setGeometry(area);
}

}  // namespace erm
