#include "logger/forms/Registr_.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QSaveFile>
#include <QScrollBar>
#include <QTabBar>
#include <QVBoxLayout>

#include "link/Encodings.h"
#include "logger/forms/LoggerForms.h"
#include "logger/forms/ReportPrinter.h"
#include "session/Session.h"
#include "ui/FormPlacement.h"
#include "ui/Prompts.h"

namespace erm {

namespace {
const char* const kTabTexts[kLoggerReports] = {"  Гистограммы циклов     ", "  Гистограммы механизмов",
                                               "     Протокол циклов       ", "  Протокол состояния  "};
const QString kTextFilter = QStringLiteral("Текстовые файлы (*.txt);;Все файлы (*)");
const QString kCp1251Question =
    QStringLiteral("Сохранить текст в кодировке Windows-1251 (для программ, которые не читают UTF-8)?");
const QString kFileWriteError = QStringLiteral("Файл не записан: ");
}  // namespace

TRegistr_Form::TRegistr_Form(TSession& session, IPrompts& prompts, QWidget* parent)
    : QWidget(parent, Qt::Window), session_(session), prompts_(prompts) {
  setObjectName("Registr_Form");
  setWindowTitle(kRegistrCaption);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->setSpacing(0);

  TabControl1 = new QTabBar(this);
  TabControl1->setObjectName("TabControl1");
  TabControl1->setExpanding(false);
  TabControl1->setDrawBase(true);
  // The four captions with their own spaces fit side by side in the window's width, without scrolling.
  TabControl1->setUsesScrollButtons(false);
  TabControl1->setElideMode(Qt::ElideNone);
  QFont tabFont = TabControl1->font();
  tabFont.setPointSizeF(tabFont.pointSizeF() * 0.9);
  TabControl1->setFont(tabFont);
  for (const char* t : kTabTexts) TabControl1->addTab(QString::fromUtf8(t));
  TabControl1->setCurrentIndex(0);
  layout->addWidget(TabControl1);

  Memo1 = new QPlainTextEdit(this);
  Memo1->setObjectName("Memo1");
  Memo1->setFont(LoggerTextFont());
  Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
  Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  Memo1->setTabChangesFocus(true);  // a report to read: Tab goes on to the buttons
  layout->addWidget(Memo1, 1);

  auto* buttons = new QHBoxLayout;
  buttons->setContentsMargins(0, 4, 0, 0);
  SpeedButton2 = new QPushButton(QStringLiteral("Копировать в буфер обмена"), this);
  SpeedButton2->setObjectName("SpeedButton2");
  SaveButton = new QPushButton(QStringLiteral("Сохранить в файл…"), this);
  SaveButton->setObjectName("SaveButton");
  PrintButton = new QPushButton(QStringLiteral("Печать…"), this);
  PrintButton->setObjectName("PrintButton");
  SpeedButton1 = new QPushButton(QStringLiteral("ЗАКРЫТЬ"), this);
  SpeedButton1->setObjectName("SpeedButton1");
  buttons->addWidget(SpeedButton2);
  buttons->addWidget(SaveButton);
  buttons->addWidget(PrintButton);
  buttons->addStretch(1);
  buttons->addWidget(SpeedButton1);
  layout->addLayout(buttons);

  connect(TabControl1, &QTabBar::currentChanged, this, [this] { TabControl1Change(); });
  connect(SpeedButton2, &QPushButton::clicked, this, &TRegistr_Form::SpeedButton2Click);
  connect(SpeedButton1, &QPushButton::clicked, this, &TRegistr_Form::SpeedButton1Click);
  CloseOnEscape(this);
  connect(SaveButton, &QPushButton::clicked, this, &TRegistr_Form::SaveButtonClick);
  connect(PrintButton, &QPushButton::clicked, this, &TRegistr_Form::PrintButtonClick);

  // The width holds 80 report columns; only the height is the engineer's to choose.
  setFixedWidth(kRegistrFormWidth);
  resize(kRegistrFormWidth, 620);
}

void TRegistr_Form::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!event->spontaneous()) FormShow();
}

void TRegistr_Form::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (width() != kRegistrFormWidth) resize(kRegistrFormWidth, height());
}

namespace {
// Copying, saving and printing have nothing to work on while a report is read or when none came.
void EnableTextCommands(std::initializer_list<QPushButton*> buttons, bool enabled) {
  for (QPushButton* b : buttons) b->setEnabled(enabled);
}
}  // namespace

void TRegistr_Form::FormShow() {
  CenterForm(this);
  Memo1->clear();
  lines_.clear();
  EnableTextCommands({SpeedButton2, SaveButton, PrintButton}, false);
  {
    const QSignalBlocker quiet(TabControl1);  // choosing the first tab here is not a tab change
    TabControl1->setCurrentIndex(0);
  }
  ShowReport(LoggerReport::Cycles);
}

void TRegistr_Form::TabControl1Change() {
  Memo1->clear();
  lines_.clear();
  EnableTextCommands({SpeedButton2, SaveButton, PrintButton}, false);
  QCoreApplication::processEvents();  // the emptied text is on screen before the read
  TabControl1->setEnabled(false);
  ShowReport(LoggerReport(TabControl1->currentIndex()));
  TabControl1->setEnabled(true);
}

void TRegistr_Form::ShowReport(LoggerReport report) {
  // The cycle statistics are one frame and go without the bar; the protocols show their progress.
  IProgress* progress = report == LoggerReport::Cycles ? nullptr : session_.MainProgress();
  QStringList lines;
  if (!ReadLoggerReport(report, session_.Live(), progress, lines)) return;
  lines_ = lines;
  Memo1->setPlainText(lines.join(u'\n'));
  Memo1->moveCursor(QTextCursor::Start);
  EnableTextCommands({SpeedButton2, SaveButton, PrintButton}, !lines_.isEmpty());
}

void TRegistr_Form::SpeedButton2Click() {
  Memo1->selectAll();
  Memo1->copy();
}

void TRegistr_Form::SpeedButton1Click() { close(); }

QString TRegistr_Form::PageHeader() const {
  return session_.Image().CraneNameText() + QStringLiteral("    ") +
         FormatPackedDateTime(0, session_.Live().Clock());
}

void TRegistr_Form::SaveButtonClick() {
  if (lines_.isEmpty()) return;
  const QString name = prompts_.SaveFile(SaveButton->text(), kTextFilter);
  if (name.isEmpty()) return;
  // UTF-8 unless the engineer wants the code page of older programs for a ".txt" file.
  const bool cp1251 = name.endsWith(QStringLiteral(".txt"), Qt::CaseInsensitive) &&
                      prompts_.AskYesNo(kRegistrCaption, kCp1251Question, PromptIcon::Question);
  const QString text = lines_.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
  const QByteArray bytes = cp1251 ? ToCp1251(text) : text.toUtf8();
  // Written beside the target and renamed over it only when complete: an older file never half-lost.
  QSaveFile file(name);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
    prompts_.Message(kRegistrCaption, kFileWriteError + file.errorString(), PromptIcon::Error);
}

void TRegistr_Form::PrintButtonClick() {
  if (!lines_.isEmpty()) Print(lines_);
}

void TRegistr_Form::Print(const QStringList& lines) {
  PrintReportWithPreview(this, lines, PageHeader(), TabControl1->tabText(TabControl1->currentIndex()).trimmed());
}

// ---- screenshots: the window as opened, then each tab as the engineer chooses it -------------------
void TRegistr_Form::ShowForScreenshot() { show(); }

QList<IScreenshotSteps::Step> TRegistr_Form::MoreScreenshots() {
  QList<Step> steps;
  for (int t = 0; t < kLoggerReports; ++t)
    steps.append({QStringLiteral("TRegistr_Form-%1.png").arg(t), [this, t]() -> QWidget* {
                    if (TabControl1->currentIndex() == t) TabControl1Change(); else TabControl1->setCurrentIndex(t);
                    return this;
                  }});
  return steps;
}

}  // namespace erm
