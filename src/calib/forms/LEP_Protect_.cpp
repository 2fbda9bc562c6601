/*
 * Builds the power-line adjustment dialog, fills it from the instrument's settings when it is
 * shown and writes them back on request. FormShow reads into settings_ and copies that to the
 * controls; BitBtn2Click goes the other way, from the controls to settings_ and on to the
 * instrument. The enabled state of BitBtn2 doubles as the mark of pending edits: the change
 * handlers set it, FormShow and BitBtn2Click clear it, and BitBtn1Click reads it. Timer1 works
 * apart from this, refreshing the present code once FormShow has started it.
 */
#include "calib/forms/LEP_Protect_.h"

#include <QCheckBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

#include "controls/ExtEdit.h"
#include "session/Session.h"
#include "ui/FormPlacement.h"
#include "ui/WriteOrigins.h"

namespace erm {

namespace {
constexpr int kPresentCodeIntervalMs = 300;
const QString kPresentCode = QStringLiteral("Текущий код: ");
// Held as UTF-8, since the last text has Cyrillic letters; the blanks inside the texts align the
// columns and must survive an edit.
const char* const kRangeTexts[kPowerLineRanges] = {" 1: 0.22 - 1.0", " 2:    6 -  10", " 3:   20 -  35",
                                                   " 4:  110 - 450", " 5:  500 и выше"};

// The limits run from just above 0 to 65535, the greatest 16-bit value, and the format shows whole
// numbers. The parent widget owns the edit.
TSpinExtEdit* CodeEdit(QWidget* parent, const QString& name) {
  auto* e = new TSpinExtEdit(parent);
  e->setObjectName(name);
  e->setValueFormat(QStringLiteral("#####0"));
  e->setValueMin(0.000001L);
  e->setValueMax(65535);
  e->setValueStep(1);
  QFont f = e->font();
  f.setBold(true);
  e->setFont(f);
  QPalette p = e->palette();
  p.setColor(QPalette::Text, Qt::red);
  e->setPalette(p);
  e->setToolTip(kEnterHint);
  e->setMinimumWidth(110);
  return e;
}

QPushButton* Button(QWidget* parent, const char* name, const QString& text) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(QString::fromLatin1(name));
  // In a QDialog an auto-default button can be pressed by Enter typed in another widget; switching
  // this off keeps Enter in a code edit from applying or closing.
  b->setAutoDefault(false);
  b->setMinimumWidth(100);
  return b;
}
}  // namespace

TLEP_Protect_Form::TLEP_Protect_Form(TSession& session, IPrompts& /*prompts*/, QWidget* parent)
    : TAdjustmentDialog(session, "LEP_Protect_Form", kLepProtectCaption, kPresentCodeIntervalMs,
                        CraneFlags::PowerLineSensor, parent) {

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(10, 10, 10, 10);
  layout->setSpacing(8);

  StaticText1 = new QLabel(kPresentCode + QStringLiteral("0"), this);
  StaticText1->setObjectName(QStringLiteral("StaticText1"));
  StaticText1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  StaticText1->setAutoFillBackground(true);
  StaticText1->setMargin(3);
  QPalette yellow = StaticText1->palette();
  yellow.setColor(QPalette::Window, Qt::yellow);
  StaticText1->setPalette(yellow);
  QFont bold = StaticText1->font();
  bold.setBold(true);
  StaticText1->setFont(bold);
  layout->addWidget(StaticText1);

  auto* codes = new QGroupBox(QStringLiteral("Коды предупреждения и защиты"), this);
  codes->setObjectName(QStringLiteral("GroupBox1"));
  auto* grid = new QGridLayout(codes);
  grid->setHorizontalSpacing(10);
  grid->addWidget(new QLabel(QStringLiteral("Диапазон [кВ]"), codes), 0, 0);
  grid->addWidget(new QLabel(QStringLiteral("Код предупреждения"), codes), 0, 1, Qt::AlignHCenter);
  grid->addWidget(new QLabel(QStringLiteral("Код запрета"), codes), 0, 2, Qt::AlignHCenter);
  // Row 0 holds the headings, so range i sits in row i + 1, and the object names count from 1 too:
  // i = 0 gives LEP_WRN_1 and LEP_PRT_1 in row 1.
  for (int i = 0; i < kPowerLineRanges; ++i) {
    // the range texts line up by their blanks
    auto* range = new QLabel(QString::fromUtf8(kRangeTexts[i]), codes);
    range->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    grid->addWidget(range, i + 1, 0);
    LEP_WRN[size_t(i)] = CodeEdit(codes, QStringLiteral("LEP_WRN_%1").arg(i + 1));
    LEP_PRT[size_t(i)] = CodeEdit(codes, QStringLiteral("LEP_PRT_%1").arg(i + 1));
    grid->addWidget(LEP_WRN[size_t(i)], i + 1, 1);
    grid->addWidget(LEP_PRT[size_t(i)], i + 1, 2);
  }
  layout->addWidget(codes);

  CheckBox1 = new QCheckBox(QStringLiteral("Автоматический поиск диапазона ЛЭП"), this);
  CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
  layout->addWidget(CheckBox1);

  auto* start = new QGroupBox(QStringLiteral("При включении прибора"), this);
  start->setObjectName(QStringLiteral("GroupBox2"));
  auto* startLayout = new QVBoxLayout(start);
  RadioButton1 = new QRadioButton(QStringLiteral("начинать с 1-го (минимального) диапазона ЛЭП"), start);
  RadioButton1->setObjectName(QStringLiteral("RadioButton1"));
  RadioButton2 = new QRadioButton(QStringLiteral("начинать с диапазона, соотв. текущему коду"), start);
  RadioButton2->setObjectName(QStringLiteral("RadioButton2"));
  // Gives the pair a selection before the first read; sharing the parent "start" makes the two
  // buttons exclude each other.
  RadioButton1->setChecked(true);
  startLayout->addWidget(RadioButton1);
  startLayout->addWidget(RadioButton2);
  layout->addWidget(start);

  auto* buttons = new QHBoxLayout;
  BitBtn1 = Button(this, "BitBtn1", QStringLiteral("OK"));
  BitBtn2 = Button(this, "BitBtn2", QStringLiteral("Применить"));
  BitBtn3 = Button(this, "BitBtn3", QStringLiteral("ОТМЕНА"));
  buttons->addStretch();
  for (QPushButton* b : {BitBtn1, BitBtn2, BitBtn3}) buttons->addWidget(b);
  buttons->addStretch();
  layout->addLayout(buttons);
  // Ties the dialog to its layout's size hint, so the user can't resize it.
  layout->setSizeConstraint(QLayout::SetFixedSize);

  for (size_t i = 0; i < size_t(kPowerLineRanges); ++i)
    for (TSpinExtEdit* e : {LEP_WRN[i], LEP_PRT[i]})
      e->setOnChangeValue([this](QObject*, Extended, Extended) { LEP_WRN_2ChangeValue(); });
  // These use clicked, not toggled: clicked comes from the user, while the setChecked calls in
  // FormShow don't emit it and so don't mark the settings as edited.
  connect(CheckBox1, &QCheckBox::clicked, this, &TLEP_Protect_Form::CheckBox1Click);
  connect(RadioButton1, &QRadioButton::clicked, this, &TLEP_Protect_Form::RadioButton1Click);
  connect(RadioButton2, &QRadioButton::clicked, this, &TLEP_Protect_Form::RadioButton1Click);
  connect(BitBtn1, &QPushButton::clicked, this, &TLEP_Protect_Form::BitBtn1Click);
  connect(BitBtn2, &QPushButton::clicked, this, &TLEP_Protect_Form::BitBtn2Click);
  connect(BitBtn3, &QPushButton::clicked, this, &TLEP_Protect_Form::BitBtn3Click);
  CloseOnEscape(this);
  connect(Timer1, &QTimer::timeout, this, &TLEP_Protect_Form::Timer1Timer);
}

void TLEP_Protect_Form::FormShow() {
  CenterForm(this);
  // A failed read leaves the dialog as it stands, without the present code: the link is gone and
  // the poll is about to close every dialog.
  if (!ReadPowerLineSettings(settings_)) return;
  // The flag is stored inverted: a set PowerLineAutoRangeOff bit means an unticked box.
  CheckBox1->setChecked(!(session_.Image().Flags & CraneFlags::PowerLineAutoRangeOff));
  (settings_.StartRange != kStartWithLowestRange ? RadioButton2 : RadioButton1)->setChecked(true);
  // The state as read, which BitBtn2Click passes on beside the box's present state.
  rememberedAutoSearch_ = CheckBox1->isChecked();
  for (size_t i = 0; i < size_t(kPowerLineRanges); ++i) {
    LEP_WRN[i]->setValue(settings_.Codes.Ranges[i].Warning);
    LEP_PRT[i]->setValue(settings_.Codes.Ranges[i].Prohibiting);
  }
  // Must follow the setValue calls above, as a change they report would enable the button again.
  BitBtn2->setEnabled(false);
  Timer1->start();
}

void TLEP_Protect_Form::LEP_WRN_2ChangeValue() { BitBtn2->setEnabled(true); }
void TLEP_Protect_Form::CheckBox1Click() { BitBtn2->setEnabled(true); }
void TLEP_Protect_Form::RadioButton1Click() { BitBtn2->setEnabled(true); }

void TLEP_Protect_Form::BitBtn2Click() {
  // BitBtn1Click calls this method while its own origin is still alive, hence the UnlessNamed
  // nesting.
  const TSession::WriteOrigin origin(session_, OriginIn(this, BitBtn2), TSession::OriginNesting::UnlessNamed);
  for (size_t i = 0; i < size_t(kPowerLineRanges); ++i) {
    settings_.Codes.Ranges[i].Warning = PowerLineCode(LEP_WRN[i]->value());
    settings_.Codes.Ranges[i].Prohibiting = PowerLineCode(LEP_PRT[i]->value());
  }
  // Testing one button is enough, because the two are exclusive.
  settings_.StartRange = RadioButton1->isChecked() ? kStartWithLowestRange : kStartWithPresentRange;
  // The flag word is taken from the image at this moment, not kept from FormShow, so changes to it
  // since the opening are included.
  ApplyPowerLineSettings(settings_, CheckBox1->isChecked(), rememberedAutoSearch_, session_.Image().Flags);
  BitBtn2->setEnabled(false);
}

void TLEP_Protect_Form::BitBtn1Click() {
  // Lives to the end of the method and so spans the nested BitBtn2Click.
  const TSession::WriteOrigin origin(session_, OriginIn(this, BitBtn1));
  // After a successful read, a disabled BitBtn2 means nothing is pending, and OK just closes
  // without writing.
  if (BitBtn2->isEnabled()) BitBtn2Click();
  close();
}

// Drops edits not yet applied; codes already sent with BitBtn2 are not taken back.
void TLEP_Protect_Form::BitBtn3Click() { close(); }

void TLEP_Protect_Form::Timer1Timer() { StaticText1->setText(kPresentCode + QString::number(session_.Live().AuxReading())); }

}  // namespace erm
