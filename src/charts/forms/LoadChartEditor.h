#pragma once
// The load chart editor: the grid StringGrid1 with one mode record per data row, the buttons
// "ОЧИСТИТЬ", "ЗАГРУЗИТЬ", "ПРОВЕРИТЬ", "ПРИМЕНИТЬ", the row commands of the grid's popup menu and the
// crane name field, all handed to it by the window that shows them. Its flags (Modified, NameChanged,
// CheckPassed) and the current row's record live in the session; it draws through the plot.
#include <QObject>
#include <QStyledItemDelegate>
#include <array>

#include "charts/LoadChartRules.h"
#include "link/DeviceImage.h"

class QAction;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTableView;
class QTableWidget;

namespace erm {

class IPrompts;
class TSession;
class LoadChartPlot;
class LoadChartEditor;

inline const QString kChartTableCaption = QStringLiteral("Таблица грузоподъёмности");
inline const QString kClearQuestion = QStringLiteral("Все данные будут удалены! Вы уверены?");
inline const QString kLoadQuestion = QStringLiteral("Данные будут загружены из прибора! Продолжить?");
inline const QString kUnwrittenTableQuestion =
    QStringLiteral("Таблица грузоподъёмности изменена и не записана в прибор! Закрыть без записи?");
inline const QString kTableUnreadable = QStringLiteral("Таблица прибора не заполнена");
inline const QString kNoteCounterweightOff = QStringLiteral("Контр-груз снят");
inline const QString kNoteCounterweightPressed = QStringLiteral("Контр-груз прижат");
inline const QString kNoteCounterweightSwung = QStringLiteral("Контр-груз откинут");

// The grid's cell editor: its text is the cell's text at every keystroke, and its keys go through
// the editor's key rules first.
class TChartCellDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  TChartCellDelegate(LoadChartEditor& editor, QObject* parent);
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  void setEditorData(QWidget* editor, const QModelIndex& index) const override;
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void PlaceEditorText(QLineEdit* line, const QModelIndex& index) const;

  LoadChartEditor& editor_;
};

class LoadChartEditor : public QObject {
  Q_OBJECT
 public:
  // The controls the editor works on.
  struct Controls {
    QTableWidget* grid = nullptr;      // StringGrid1
    QLineEdit* craneName = nullptr;    // Edit1
    QPushButton* clear = nullptr;      // Button1 "ОЧИСТИТЬ"
    QPushButton* load = nullptr;       // Button2 "ЗАГРУЗИТЬ"
    QPushButton* check = nullptr;      // Button3 "ПРОВЕРИТЬ"
    QPushButton* apply = nullptr;      // Button4 "ПРИМЕНИТЬ"
  };
  LoadChartEditor(TSession& session, IPrompts& prompts, LoadChartPlot& plot, const Controls& controls,
                  QObject* parent);

  // "вылет и вес груза": the current row's record, parsed now.
  const TModeRecord& RecordForOutreachDialog();
  // "длину стрелы": the mode number of the current record.
  uint8_t ModeForLengthDialog() const { return WorkRecord.ModeNo; }
  // Before the window closes: true when it may. Edits of the table that the instrument has not got
  // are asked about first; No keeps them and the window.
  bool MayClose();

  // ---- row operations ----
  TModeRecord ParseRow(int r);  // also fills WorkRecord
  void ShowRow(const TModeRecord& record, int r);
  void NormalizeCell();
  void DrawRowCurve(int r, int width);
  void SelectRowCells(int r);
  void ClearGrid(bool withDefaults);
  void FillGrid();
  void SortRows();

  // ---- handlers ----
  void StringGrid1SelectCell(int col, int row);
  void StringGrid1Exit();
  // The key rules; key becomes 0 when the key is dropped ('\r' is Enter, '\b' Backspace).
  void StringGrid1KeyPress(QChar& key);
  void StringGrid1SetEditText();
  void Edit1Change();
  void Button1Click();  // "ОЧИСТИТЬ"
  void Button2Click();  // "ЗАГРУЗИТЬ"
  void Button3Click();  // "ПРОВЕРИТЬ"
  void Button4Click();  // "ПРИМЕНИТЬ"
  void N31Click();      // "Сдвинуть вниз"
  void N32Click();      // "Копировать строку"
  void N33Click();      // "Копировать и удалить строку"
  void N34Click();      // "Вставить строку"

 signals:
  // "ЗАГРУЗИТЬ" was answered Yes: the device image is to be read again, as after a connection (the
  // poll is paused meanwhile).
  void ReloadRequested();

 public:

  // Moves the grid's current cell as a click would (the cell-change handler runs).
  void SelectCell(int row, int col);
  QString Cell(int row, int col) const;
  void SetCell(int row, int col, const QString& text);

  // ---- editor state ----
  int CurrentRow = kFirstDataRow;
  int CurrentCol = 0;
  TModeRecord WorkRecord;
  TModeRecord ClipRecord;
  int ValidCount = 0;
  uint8_t MaxMode = 0;
  int SelectRowPauseMs = 50;  // how long a checked row stays highlighted

  QMenu* PopupMenu1 = nullptr;
  QAction* N31 = nullptr;
  QAction* N32 = nullptr;
  QAction* N33 = nullptr;
  QAction* N34 = nullptr;
  // The two heading rows held on top of the grid: the data rows scroll under them.
  QTableView* FixedRows = nullptr;
  std::array<QLabel*, 4> PointCaptions{};  // "Точка_1".."Точка_4", over the fixed rows
  QLabel* UnreadableMark = nullptr;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  friend class TChartCellDelegate;
  // construction, in this order
  void SetUpGrid();
  void BuildFixedRows();
  void BuildCaptionsAndMarks();
  void BuildPopupMenu();
  void ConnectGridAndButtons();
  bool FilterEditorKey(QLineEdit* line, QKeyEvent* key);
  bool TabLeavesGrid(const QKeyEvent* key);
  void EditorTextChanged(QLineEdit* line, int row, int col);
  void CurrentCellChanged(int row, int col);
  void FocusChanged(QWidget* old, QWidget* now);
  void ShowPopup(const QPoint& globalPos);
  void EnsureEditorOpen();
  void PlaceCaptions();
  void KeepBelowFixedRows(int row);
  void PlaceUnreadableMark();
  void MarkEdited();
  GridRows ReadRows() const;
  void WriteRows(const GridRows& rows);
  bool InGrid(const QWidget* w) const;

  TSession& session_;
  IPrompts& prompts_;
  LoadChartPlot& plot_;
  Controls w_;
  TChartCellDelegate* delegate_ = nullptr;
  int quietSelect_ = 0;        // programmatic moves of the current cell run no handler
  mutable int quietEditor_ = 0;  // programmatic editor texts are no edit of the engineer
};

}  // namespace erm
