/*
 * Shows the logger's identification texts and a mechanism name for editing and writes them back on
 * request. Each opening empties and hides the controls and starts a short timer; when it fires,
 * both records are read and the fields are filled and shown. Typing in a cell goes through the
 * delegate into the grid's model, and the grid's change signal then updates the length warning and
 * marks the dialog as changed. filling_ is set around the dialog's own writes into the fields, so
 * that they are not taken for edits. Modified gates both the write and the question asked at
 * closing.
 */
#include "logger/forms/RegistrInfo_.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "link/Encodings.h"
#include "link/MemoryMap.h"
#include "link/Protocol.h"
#include "logger/LoggerInit.h"
#include "logger/Registr_Fun.h"
#include "logger/forms/LoggerForms.h"
#include "session/Session.h"
#include "ui/FormPlacement.h"
#include "ui/Prompts.h"
#include "ui/WriteOrigins.h"

namespace erm {

namespace {

// The position in this table is the item number: row r of the grid shows label r beside the text
// that ItemText(r) gives and SetItemText(r) takes. Moving an entry would put its caption beside
// another item's text.
const char* const kLabels[kIdentityItems] = {
    "Наименование организации, собственника крана",
    "Тип и индекс крана",
    "Регистрационный номер крана",
    "Инвентаризационный  номер крана (при наличии)",
    "Наименование предприятия - изготовителя крана",
    "Заводской номер  и год изготовления крана",
    "Исполнение крана по виду грузозахватного органа",
    "Грузоподъемности крана по паспорту",
    "Группа классификации (режима) по паспорту",
    "Дата ввода крана в эксплуатацию",
    "Нормативный срок службы крана в годах",
    "Тип ограничителя ГП",
    "Заводской номер и год изготовления ограничителя ГП",
    "Параметры настройки ограничителя грузоподъемности крана",
    "Тип и модификация РП",
    "Заводской номер и год изготовления РП",
    "Дата и время установки РП на кран",
    "Наименование организации, установившей РП на кран",
    "Сведения о специалисте, установившем РП на кран",
    "Для заметок",
};

// The wait lets the event loop draw the window before the reads begin; reloading by button goes
// through the same wait.
constexpr int kLoadDelayMs = 100;

// The value cells' editor tells the dialog of every keystroke, as the grid's edit text changes.
class ValueDelegate : public QStyledItemDelegate {
 public:
  ValueDelegate(TRegInfo_Form& form, QObject* parent) : QStyledItemDelegate(parent), form_(form) {}
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    if (auto* line = qobject_cast<QLineEdit*>(editor)) {
      // No cut while typing: leading blanks do not go into the field, and a longer text is shown as
      // such (its colour, the line under the grid) rather than cut without a word.
      QObject::connect(line, &QLineEdit::textEdited, &form_, [this, line, index](const QString& text) {
        // the cell holds what is typed at once, so ПРИМЕНИТЬ writes it even while the editor is open
        const QSignalBlocker quiet(line);
        // Writing to the model raises the grid's itemChanged, which recolours the cell and
        // recounts its characters. The captured index is not a persistent one, so rows must not be
        // inserted, removed or sorted while an editor is open.
        const_cast<QAbstractItemModel*>(index.model())->setData(index, text);
        form_.StringGrid1SetEditText();
      });
      // The editor is a widget of its own, so its key presses reach the form's eventFilter only if
      // the filter is installed here.
      line->installEventFilter(&form_);
    }
    return editor;
  }
  // The cell follows the editor at every keystroke; putting the same text back would move the cursor.
  void setEditorData(QWidget* editor, const QModelIndex& index) const override {
    auto* line = qobject_cast<QLineEdit*>(editor);
    if (line && line->text() == index.data().toString()) return;
    QStyledItemDelegate::setEditorData(editor, index);
  }

 private:
  TRegInfo_Form& form_;
};

}  // namespace

// A negative count from TextCharsLeft is the excess: -3 gives the message for 3 characters too
// many, while 0 still fits and reads as 0 left.
QString CharsLeftLine(const QString& text, size_t n) {
  const int left = TextCharsLeft(text, n);
  if (left >= 0) return QStringLiteral("Осталось символов: %1").arg(left);
  return QStringLiteral("Текст длиннее поля на %1 симв.: они не будут записаны").arg(-left);
}

// A row outside the table yields an empty string instead of indexing past its ends.
QString IdentityItemLabel(int r) {
  return r >= 0 && r < kIdentityItems ? QString::fromUtf8(kLabels[r]) : QString();
}

// Creates an item for every cell, because later code uses item(r, 0) and item(r, 1) without a null
// check. The signals are connected after the grid is built, so building it runs none of the
// handlers.
TRegInfo_Form::TRegInfo_Form(TSession& session, IPrompts& prompts, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint),
      session_(session),
      prompts_(prompts) {
  setObjectName("RegInfo_Form");
  setWindowTitle(kRegInfoCaption);
  const QFont font = LoggerTextFont();
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(6, 6, 6, 6);
  layout->setSpacing(6);

  StringGrid1 = new QTableWidget(kIdentityItems, 2, this);
  StringGrid1->setObjectName("StringGrid1");
  StringGrid1->setFont(font);
  StringGrid1->horizontalHeader()->hide();
  StringGrid1->verticalHeader()->hide();
  StringGrid1->setColumnWidth(0, 450);
  StringGrid1->setColumnWidth(1, 300);
  StringGrid1->verticalHeader()->setMinimumSectionSize(20);
  StringGrid1->verticalHeader()->setDefaultSectionSize(20);
  StringGrid1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  StringGrid1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  StringGrid1->setWordWrap(false);
  StringGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
  StringGrid1->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                               QAbstractItemView::AnyKeyPressed);
  // A view does not take ownership of its delegate; the grid is made its parent so that it is
  // deleted with the grid.
  StringGrid1->setItemDelegateForColumn(1, new ValueDelegate(*this, StringGrid1));
  const QBrush fixedFace = StringGrid1->palette().button();
  for (int r = 0; r < kIdentityItems; ++r) {
    auto* label = new QTableWidgetItem;
    label->setFlags(Qt::ItemIsEnabled);  // the first column is fixed: shown, never edited
    label->setBackground(fixedFace);
    StringGrid1->setItem(r, 0, label);
    auto* value = new QTableWidgetItem;
    value->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
    StringGrid1->setItem(r, 1, value);
  }
  // Both columns (750 pixels), the frame and the vertical scroll bar are added up, because the
  // horizontal bar is off and anything wider could not be scrolled to.
  StringGrid1->setFixedWidth(450 + 300 + 2 * StringGrid1->frameWidth() +
                             StringGrid1->verticalScrollBar()->sizeHint().width());
  // Twenty rows of 20 pixels make 400, plus the frame, so all rows show without scrolling.
  StringGrid1->setFixedHeight(kIdentityItems * 20 + 2 * StringGrid1->frameWidth());
  StringGrid1->installEventFilter(this);
  layout->addWidget(StringGrid1);
  StaticText2 = new QLabel(this);
  StaticText2->setObjectName("StaticText2");
  StaticText2->setMinimumHeight(StaticText2->fontMetrics().height());  // the window keeps its size
  layout->addWidget(StaticText2);

  auto* nameRow = new QHBoxLayout;
  StaticText1 = new QLabel(QStringLiteral("Наименование контролируемого механизма "), this);
  StaticText1->setObjectName("StaticText1");
  StaticText1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  Edit1 = new QLineEdit(this);
  Edit1->setObjectName("Edit1");
  Edit1->setFont(font);
  nameRow->addWidget(StaticText1, 1);
  nameRow->addWidget(Edit1, 1);
  layout->addLayout(nameRow);

  Panel1 = new QWidget(this);
  Panel1->setObjectName("Panel1");
  auto* buttons = new QHBoxLayout(Panel1);
  buttons->setContentsMargins(0, 0, 0, 0);
  const std::pair<QPushButton**, const char*> made[] = {{&SpeedButton2, "ОЧИСТИТЬ"}, {&SpeedButton4, "ЗАГРУЗИТЬ"},
                                                        {&SpeedButton3, "ПРИМЕНИТЬ"}, {&SpeedButton1, "ЗАКРЫТЬ"}};
  // Runs parallel to the table above: the same index must mean the same button in both.
  const char* const names[] = {"SpeedButton2", "SpeedButton4", "SpeedButton3", "SpeedButton1"};
  for (size_t i = 0; i < 4; ++i) {
    *made[i].first = new QPushButton(QString::fromUtf8(made[i].second), Panel1);
    (*made[i].first)->setObjectName(names[i]);
    buttons->addWidget(*made[i].first, 1);
  }
  SpeedButton3->setEnabled(false);
  layout->addWidget(Panel1);
  // The window follows the layout's size hint, so it shrinks when SetLoadedVisible hides the
  // controls and grows when they return.
  layout->setSizeConstraint(QLayout::SetFixedSize);

  Timer1 = new QTimer(this);
  Timer1->setObjectName("Timer1");
  Timer1->setInterval(kLoadDelayMs);
  connect(Timer1, &QTimer::timeout, this, &TRegInfo_Form::Timer1Timer);
  // textChanged also fires for setText and clear, so the length is rechecked after the dialog's
  // own changes too, while filling_ keeps those from counting as edits.
  connect(Edit1, &QLineEdit::textChanged, this, [this](const QString& text) {
    ShowLength(-1, text, Edit1->hasFocus());
    if (!filling_) Edit1Change();
  });
  connect(SpeedButton2, &QPushButton::clicked, this, &TRegInfo_Form::SpeedButton2Click);
  connect(SpeedButton4, &QPushButton::clicked, this, &TRegInfo_Form::SpeedButton4Click);
  connect(SpeedButton3, &QPushButton::clicked, this, &TRegInfo_Form::Button1Click);
  connect(SpeedButton1, &QPushButton::clicked, this, &TRegInfo_Form::Button2Click);
  CloseOnEscape(this);
  connect(StringGrid1, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
    if (item->column() != 1) return;
    ShowLength(item->row(), item->text(), item->row() == StringGrid1->currentRow());
    if (!filling_) StringGrid1SetEditText();
  });
  // Moving to another row changes no text, so the line under the grid has to be refreshed here.
  // The row is -1 when no cell is current.
  connect(StringGrid1, &QTableWidget::currentCellChanged, this, [this](int row, int column) {
    if (column == 1 && row >= 0) ShowLength(row, ValueText(row), true);
  });
  Edit1->installEventFilter(this);
}

// Spontaneous show events come from the window system, as when a minimised window is restored;
// running FormShow for them would wipe the edits in progress.
void TRegInfo_Form::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!event->spontaneous()) FormShow();
}

void TRegInfo_Form::closeEvent(QCloseEvent* event) {
  FormClose();
  QWidget::closeEvent(event);
}

// Watches the grid, Edit1 and the open cell editor without consuming their events. A key counts as
// a change only if it carries text, so arrows or Shift alone do not. Focus entering Edit1 switches
// the line under the grid to its text.
bool TRegInfo_Form::eventFilter(QObject* watched, QEvent* event) {
  if (watched == Edit1 && event->type() == QEvent::FocusIn) ShowLength(-1, Edit1->text(), true);
  if (event->type() == QEvent::KeyPress && !static_cast<QKeyEvent*>(event)->text().isEmpty() &&
      (watched == StringGrid1 || qobject_cast<QLineEdit*>(watched)))
    StringGrid1KeyPress();
  return QWidget::eventFilter(watched, event);
}

void TRegInfo_Form::SetLoadedVisible(bool visible) {
  StringGrid1->setVisible(visible);
  Panel1->setVisible(visible);
  StaticText1->setVisible(visible);
  Edit1->setVisible(visible);
}

QString TRegInfo_Form::ValueText(int r) const { return StringGrid1->item(r, 1)->text(); }

void TRegInfo_Form::ShowLength(int r, const QString& text, bool current) {
  const size_t n = r < 0 ? TMechanismName::Size : size_t(kIdentityFieldSize);
  const bool tooLong = TextCharsLeft(text, n) < 0;
  if (r < 0) {
    QPalette p = Edit1->palette();
    p.setColor(QPalette::Base, tooLong ? kTextTooLongColor : palette().color(QPalette::Base));
    Edit1->setPalette(p);
  } else {
    QTableWidgetItem* item = StringGrid1->item(r, 1);
    // An empty QVariant removes the cell's own background, which returns it to the grid's normal
    // colour.
    const QVariant colour = tooLong ? QVariant(QBrush(kTextTooLongColor)) : QVariant();
    // Setting the colour would raise itemChanged as well, and its handler would call this method
    // again and could mark the dialog as changed; hence the comparison and the blocked signals.
    if (item->data(Qt::BackgroundRole) != colour) {
      const QSignalBlocker quiet(StringGrid1);  // a colour is no edit
      item->setData(Qt::BackgroundRole, colour);
      StringGrid1->viewport()->update();
    }
  }
  if (current) StaticText2->setText(CharsLeftLine(text, n));
}

void TRegInfo_Form::FormShow() {
  CenterForm(this);
  SetLoadedVisible(false);
  filling_ = true;
  for (int r = 0; r < kIdentityItems; ++r) {
    StringGrid1->item(r, 0)->setText(PadLeftText(kIdentityLabelWidth, u' ', IdentityItemLabel(r)));
    StringGrid1->item(r, 1)->setText(QString());
  }
  Edit1->clear();
  StaticText2->clear();
  filling_ = false;
  Timer1->start();
  SpeedButton3->setEnabled(false);
}

void TRegInfo_Form::Timer1Timer() {
  // The timer repeats, so it is stopped before the reads: if events are handled during a long
  // read, another timeout would start a second load inside the first.
  Timer1->stop();
  // The reads' results decide nothing here: what could not be read shows as empty fields.
  TLoggerIdentity identity;
  // Whatever a failed read left in identity is dropped as a whole, so no part of it reaches the
  // grid.
  if (!ReadLoggerIdentity(identity, session_.MainProgress())) identity = TLoggerIdentity{};
  TMechanismName name;
  if (!ReadMechanismName(name)) name = TMechanismName{};
  // Nothing is filled in then; the next opening starts its own load.
  if (!isVisible()) return;  // closed while the texts were being read
  SetLoadedVisible(true);
  filling_ = true;
  for (int r = 0; r < kIdentityItems; ++r) StringGrid1->item(r, 1)->setText(identity.ItemText(r));
  Edit1->setText(name.Text());
  filling_ = false;
  Modified = false;
  SpeedButton3->setEnabled(false);
}

void TRegInfo_Form::StringGrid1KeyPress() { Modified = true; }

void TRegInfo_Form::StringGrid1SetEditText() {
  Modified = true;
  SpeedButton3->setEnabled(true);
}

void TRegInfo_Form::Edit1Change() {
  Modified = true;
  SpeedButton3->setEnabled(true);
}

// Clears the screen only; the instrument keeps its texts until Button1Click writes the blanks. As
// filling_ mutes the change handlers, Modified and the button are set by hand at the end.
void TRegInfo_Form::SpeedButton2Click() {
  filling_ = true;
  for (int r = 0; r < kIdentityItems; ++r) {
    StringGrid1->item(r, 1)->setText(QString());
    // repaint draws at once, without waiting for the event loop, so the rows are seen to empty one
    // after another.
    StringGrid1->viewport()->repaint();
  }
  Edit1->clear();
  filling_ = false;
  Modified = true;
  SpeedButton3->setEnabled(true);
}

// The reading replaces edits not yet applied. Pressing again within the interval restarts the
// timer rather than queueing a second load.
void TRegInfo_Form::SpeedButton4Click() { Timer1->start(); }

// Writes all the items and the name together, not just those that were changed.
void TRegInfo_Form::Button1Click() {
  if (!Modified) return;
  TLoggerIdentity identity;
  filling_ = true;
  for (int r = 0; r < kIdentityItems; ++r) {
    QString text = ValueText(r);
    // Only leading spaces are cut: "  ABC" gives n = 2 and becomes "ABC", and a text of spaces
    // alone becomes empty. The result also goes back into the cell, under filling_ so that it is
    // no new edit.
    if (text.startsWith(u' ')) {
      qsizetype n = 0;
      while (n < text.size() && text[n] == u' ') ++n;
      text.remove(0, n);
      StringGrid1->item(r, 1)->setText(text);
    }
    identity.SetItemText(r, text);
  }
  filling_ = false;
  TMechanismName name;
  name.SetText(Edit1->text());
  // also the answer to the question at closing, which names itself
  const TSession::WriteOrigin origin(session_, OriginIn(this, SpeedButton3), TSession::OriginNesting::UnlessNamed);
  // The name is written only after the identity has succeeded. If either fails, Modified stays
  // set, so the next attempt sends both again.
  const bool written = WriteLoggerIdentity(identity, session_.MainProgress()) && WriteMechanismName(name);
  // A write that failed is said so, and the edits stay to be applied again.
  if (!written) {
    prompts_.Message(AppCaption(), kTextLoggerWriteError, PromptIcon::Error);
    return;
  }
  Modified = false;
  SpeedButton3->setEnabled(false);
}

// close() leads through closeEvent to FormClose, so this button brings up the same question as the
// window's own close button.
void TRegInfo_Form::Button2Click() { close(); }

void TRegInfo_Form::FormClose() {
  // A load still waiting for its timeout must not start once the window is closing.
  Timer1->stop();
  // With the link lost there is nothing to apply to; the main window says the link is gone.
  if (Modified && session_.IsConnected() &&
      prompts_.AskYesNo(kRegInfoCloseCaption, kRegInfoCloseQuestion, PromptIcon::Question)) {
    // Has to be in place before Button1Click, whose own origin gives way to one already named.
    const TSession::WriteOrigin origin(session_, OriginIn(this, QStringLiteral("закрытие, ответ «Да»")));
    Button1Click();
  }
}

}  // namespace erm
