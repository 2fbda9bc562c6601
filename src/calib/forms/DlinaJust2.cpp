/*
 * Turns the mode table's records of one mode into columns of the dialog and ties each column to a
 * length adjustment entry. ShowMode fills k_, L_ and count_; the edits' handlers then find their
 * entry through the column number kept in the edit's Tag. An edit loads its reading from that
 * entry and writes a change straight back; a capture goes the same way by setting the edit's
 * value. On an opening FormShow has to run before ShowMode, because it clears the state that
 * ShowMode fills. Timer1 refreshes the live values and the capture buttons.
 */
#include "calib/forms/DlinaJust2.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "calib/LengthMethod.h"
#include "calib/SensorCalibration.h"
#include "calib/forms/CalibrationForms.h"
#include "calib/forms/DlinaJust1.h"
#include "ui/FormPlacement.h"
#include "ui/WriteOrigins.h"

namespace erm {

namespace {
const QString kPointNumber = QStringLiteral("Юст. № ");
const QString kModeNumber = QStringLiteral("Режим № ");
constexpr int kHighestMode = 7;

QLabel* MakeText(QWidget* parent, const QString& name, const QString& text) {
  auto* l = new QLabel(text, parent);
  l->setObjectName(name);
  l->setAlignment(Qt::AlignCenter);
  return l;
}
}  // namespace

TDlinaJust2_Form::TDlinaJust2_Form(TSession& session, IPrompts& prompts, QWidget* parent)
    : TCalibrationWindow(parent, "DlinaJust2_Form", kLengthCaption), session_(session), prompts_(prompts) {

  StaticText5 = MakeText(this, QStringLiteral("StaticText5"), QString());
  StaticText5->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  QFont bold = StaticText5->font();
  bold.setBold(true);
  StaticText5->setFont(bold);

  ExtText1 = MakeExtText(this, "ExtText1", QStringLiteral("#####0.00 V"));
  ExtText2 = MakeExtText(this, "ExtText2", QStringLiteral("##0.0 м"));
  QGroupBox* current =
      MakeCurrentGroup(this, {{QStringLiteral("Датчик:"), ExtText1}, {QStringLiteral("Длина:"), ExtText2}});

  GroupBox1 = new QGroupBox(QStringLiteral("Юстировка"), this);
  GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
  auto* grid = new QGridLayout(GroupBox1);
  // The form's names do not run in column order, so these arrays give the name for each column:
  // column 0 has SpinExtEdit6, column 1 SpinExtEdit1.
  const char* headingNames[kLengthColumns] = {"StaticText7", "StaticText8", "StaticText10", "StaticText12"};
  const char* numberNames[kLengthColumns] = {"StaticText1", "StaticText2", "StaticText11", "StaticText13"};
  const char* editNames[kLengthColumns] = {"SpinExtEdit6", "SpinExtEdit1", "SpinExtEdit2", "SpinExtEdit3"};
  grid->addWidget(new QLabel(QStringLiteral("Датчик:"), GroupBox1), 2, 0);
  grid->addWidget(new QLabel(QStringLiteral("Длина:"), GroupBox1), 3, 0);
  for (int i = 0; i < kLengthColumns; ++i) {
    Headings[i] = MakeText(GroupBox1, QString::fromLatin1(headingNames[i]), QStringLiteral("Точка %1").arg(i + 1));
    PointNumbers[i] = MakeText(GroupBox1, QString::fromLatin1(numberNames[i]), kPointNumber);
    Readings[i] = MakeSpinEdit(GroupBox1, editNames[i], QStringLiteral("  #####0.00 V"), 1e-7L, 100, 0.01L);
    // The four edits share their handlers, and ColumnOf reads this property to get from the sender
    // back to its index in k_.
    Readings[i]->setProperty("Tag", i);
    Readings[i]->setColor(kReadingEditColor);
    // ExtText1 and ExtText2 are the live values above, so the columns start at 3: column 0 is
    // ExtText3, column 3 is ExtText6.
    Lengths[i] = MakeExtText(GroupBox1, QStringLiteral("ExtText%1").arg(i + 3).toLatin1().constData(),
                             QStringLiteral("#####0.00 м"));
    Captures[i] = MakeSpeedButton(GroupBox1, QStringLiteral("SpeedButton%1").arg(i + 1).toLatin1().constData(),
                                  QStringLiteral("Записать"));
    grid->addWidget(Headings[i], 0, i + 1);
    grid->addWidget(PointNumbers[i], 1, i + 1);
    grid->addWidget(Readings[i], 2, i + 1);
    grid->addWidget(Lengths[i], 3, i + 1, Qt::AlignCenter);
    grid->addWidget(Captures[i], 4, i + 1);
    Readings[i]->setOnInit([this](QObject* s, int32_t, int32_t, Extended& v) { SpinExtEdit6Init(s, v); });
    Readings[i]->setOnChangeValue([this](QObject* s, Extended o, Extended n) { SpinExtEdit6ChangeValue(s, o, n); });
    connect(Captures[i], &QPushButton::clicked, this, [this, i] { SpeedButtonClick(i); });
  }

  Button1 = MakeButton(this, "Button1", QStringLiteral("ЗАКРЫТЬ"));

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(StaticText5);
  layout->addWidget(current);
  layout->addWidget(GroupBox1);
  layout->addWidget(Button1, 0, Qt::AlignRight);
  // The window follows the layout's size hint, which is what lets it shrink when ShowColumns hides
  // columns.
  layout->setSizeConstraint(QLayout::SetFixedSize);
  GroupBox1->hide();

  Timer1 = new QTimer(this);
  Timer1->setObjectName(QStringLiteral("Timer1"));
  Timer1->setInterval(kLengthTimerMs);
  connect(Timer1, &QTimer::timeout, this, &TDlinaJust2_Form::Timer1Timer);
  connect(Button1, &QPushButton::clicked, this, &TDlinaJust2_Form::Button1Click);
  CloseOnEscape(this);
  // The load chart editor's current row: an open dialog follows its mode.
  connect(&session_, &TSession::CurrentRecordChanged, this, [this](const TModeRecord& record, int) {
    if (isVisible()) ShowMode(record.ModeNo);
  });
  // A written table may have changed the mode's charts: shown or not, the dialog takes them.
  connect(&session_, &TSession::ModeTableWritten, this, &TDlinaJust2_Form::ShowMode);
}

void TDlinaJust2_Form::FormShow() {
  // A failed read (the link is lost, and the poll is about to say so) counts as supported, so that
  // no wrong advice to update the firmware is shown.
  const uint8_t support = ReadTelescopingSupport().value_or(1);
  // Cleared at each opening: a kShownModeNotSupported left from an earlier one would keep ShowMode
  // from doing anything.
  state_ = 0;
  count_ = 0;
  if (support != 0) {
    CenterForm(this);
    centrePending_ = true;
    Timer1->start();
    return;
  }
  prompts_.Message(AppCaption(), kTelescopingNotSupported, PromptIcon::None);
  GroupBox1->hide();
  StaticText5->clear();
  state_ = kShownModeNotSupported;
}

void TDlinaJust2_Form::FormClose() { Timer1->stop(); }

void TDlinaJust2_Form::ShowMode(uint8_t n) {
  if (state_ == kShownModeNotSupported) return;
  const TModeTable& table = session_.Image().ModeTable;
  // The record count is checked here because the loop below indexes Records with it.
  if (n == 0 || n > kHighestMode || table.RecordCount == 0 || table.RecordCount > TModeTable::kMaxRecords) {
    GroupBox1->hide();
    state_ = 0;
    return;
  }
  count_ = 0;
  for (int r = 0; r < table.RecordCount; ++r) {
    const TModeRecord& record = table.Records[size_t(r)];
    if (record.ModeNo != n) continue;
    // k_ and L_ hold kLengthColumns entries, so the search ends when they are full; the records
    // are taken in table order.
    if (count_ == kLengthColumns) break;
    k_[size_t(count_)] = record.AdjustIndex;
    L_[size_t(count_)] = record.BoomLength;
    ++count_;
  }
  // One chart alone gives no pair of points, so the group stays hidden for it as for none.
  if (count_ < 2) {
    GroupBox1->hide();
    StaticText5->clear();
    return;
  }
  state_ = n;
  StaticText5->setText(kModeNumber + QString::number(n));
  for (int i = 0; i < count_; ++i) {
    // Indexes count from 0 and the shown numbers from 1: index 4 reads "Юст. № 5".
    PointNumbers[size_t(i)]->setText(kPointNumber + QString::number(int(k_[size_t(i)]) + 1));
    Lengths[size_t(i)]->setValue(L_[size_t(i)]);
  }
  ShowColumns();
  GroupBox1->show();
  // The mode's columns give the window its size only now: the opening centres it for that size.
  // A later mode, while the engineer may have moved the window, leaves it where it is.
  if (centrePending_) {
    centrePending_ = false;
    // Applies the size of the columns just shown at once; otherwise CenterForm would work with the
    // size from before.
    adjustSize();
    CenterForm(this);
  }
  // The edits load after k_ and count_ are set, because SpinExtEdit6Init finds the entry through
  // them.
  TSpinExtEdit::InitAll(this);
  // A record whose index names no entry of the 24 can be neither read nor written.
  for (int i = 0; i < count_; ++i) Readings[size_t(i)]->setEnabled(NamesEntry(i));
  EnableCaptures();
}

// A capture needs an entry to write to and a length sensor that is there.
void TDlinaJust2_Form::EnableCaptures() {
  const bool present = InputPresent(session_.Live().BoomLengthInput());
  for (int i = 0; i < count_; ++i) Captures[size_t(i)]->setEnabled(present && NamesEntry(i));
}

// Only the found columns, from the left; the dialog shrinks to them.
void TDlinaJust2_Form::ShowColumns() {
  for (int i = 0; i < kLengthColumns; ++i) {
    const bool shown = i < count_;
    for (QWidget* w : std::initializer_list<QWidget*>{Headings[size_t(i)], PointNumbers[size_t(i)], Readings[size_t(i)],
                                                      Lengths[size_t(i)], Captures[size_t(i)]})
      w->setVisible(shown);
  }
}

// A missing edit gives -1, which NamesEntry refuses. An object without a Tag would give 0, the
// first column, so an edit bound to these handlers needs its Tag set.
int TDlinaJust2_Form::ColumnOf(QObject* edit) const { return edit ? edit->property("Tag").toInt() : -1; }

// The column is checked before it indexes k_. With two charts shown, column 2 is refused even if
// k_[2] still holds a valid index from a mode with three.
bool TDlinaJust2_Form::NamesEntry(int column) const {
  return column >= 0 && column < count_ && IsLengthPointIndex(k_[size_t(column)]);
}

// The columns beyond the count keep the index of an earlier mode: they load nothing.
void TDlinaJust2_Form::SpinExtEdit6Init(QObject* Sender, Extended& Value) {
  const int column = ColumnOf(Sender);
  if (!NamesEntry(column)) return;
  ReadLengthPoint(k_[size_t(column)], buffer_);
  Value = FieldValue(buffer_);
}

void TDlinaJust2_Form::SpinExtEdit6ChangeValue(QObject* Sender, Extended, Extended NewValue) {
  buffer_ = StoredValue(NewValue);
  const int column = ColumnOf(Sender);
  // UnlessNamed lets an origin set further out stand: a value set by SpeedButtonClick keeps that
  // method's "Датчик, точка N", and a typed one gets this name.
  const TSession::WriteOrigin origin(session_, OriginIn(this, QStringLiteral("ввод значения")),
                                     TSession::OriginNesting::UnlessNamed);
  if (NamesEntry(column)) WriteLengthPoint(k_[size_t(column)], buffer_);
}

void TDlinaJust2_Form::Timer1Timer() {
  const TLiveBlock& live = session_.Live();
  ShowSensorInput(ExtText1, live.BoomLengthInput());
  ExtText2->setValue(live.BoomLength());
  // Repeated at each tick, so a sensor that appears or drops out while the dialog is open switches
  // the buttons within about 250 ms.
  EnableCaptures();
}

void TDlinaJust2_Form::SpeedButtonClick(int column) {
  // Taken once, before the question, so that the reading asked about is the one stored even if a
  // poll changes the live value meanwhile.
  const float reading = session_.Live().BoomLengthInput();
  // Checked again here, since the button's enabled state may be as old as the last tick.
  if (!InputPresent(reading) || !NamesEntry(column)) return;
  // Has to live until setValue below has run the change handler, which does the writing.
  const TSession::WriteOrigin origin(session_, OriginIn(this, QStringLiteral("Датчик, точка %1").arg(column + 1)));
  if (CaptureReading(prompts_, kLengthCaption, LengthQuestion(column + 1), reading))
    Readings[size_t(column)]->setValue(reading);
}

void TDlinaJust2_Form::Button1Click() { close(); }

void TDlinaJust2_Form::ShowForScreenshot() {
  // Comes before ShowMode, because the opening resets state_ and count_ and would undo a mode
  // already shown.
  show();
  const TModeTable& table = session_.Image().ModeTable;
  uint8_t mode = session_.CurrentRecord().ModeNo;
  if (session_.CurrentRow() < 0 && table.RecordCount > 0 && table.RecordCount <= TModeTable::kMaxRecords)
    mode = table.Records[0].ModeNo;  // no row chosen yet: the first chart's mode
  ShowMode(mode);
}

}  // namespace erm
