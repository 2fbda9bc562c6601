// The logger's windows and menu as the engineer uses them: the report window's tabs, copy and width;
// the identification dialog's loading, editing, applying and closing question; the initialisation,
// the ".nkp" save and the main window's closing question, each with its frames on the wire.
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QTabBar>
#include <QTableWidget>
#include <QTemporaryDir>

#include "../calib/CalibFormTest.h"
#include "LoggerTestSupport.h"
#include "logger/LoggerInit.h"
#include "logger/forms/RegistrInfo_.h"
#include "logger/forms/Registr_.h"
#include "logger/forms/ReportPrinter.h"

namespace erm::test {
namespace {

// The golden reports' present time (their mechanism report ends there), as the poll reads it.
const QByteArray kPresentTime = Le32(PackDateTime(QDateTime(QDate(2024, 5, 17), QTime(11, 20, 5))));
// Indexed by the tab's number, so the order here must follow the order of the window's tabs.
const char* const kGolden[kLoggerReports] = {"report-cycles.txt", "report-mechanisms.txt",
                                             "report-cycle-protocol.txt", "report-state-protocol.txt"};
// The golden file must exist and hold text: a file that cannot be opened reads as an empty string,
// and chopped(1) needs at least one character.
QString Golden(int tab) { return GoldenText(kGolden[tab]).chopped(1); }  // the window has no last newline

// Runs the main form against the virtual instrument and drives it by menu, mouse and keyboard.
// Tests begin with Open, then look at the widgets, at the scripted prompts and at the instrument's
// memory or its log of frames.
class LoggerForms : public CalibFormTest {
 protected:
  bool Open(const QString& profile = QStringLiteral("telescopic")) {
    if (!StartProfile(profile)) return false;
    if (!ConnectAccepted()) return false;
    // after the connection set the clock: the time as the instrument reports it next
    vi->Poke(mem::LiveBlock.addr + live::Clock, kPresentTime);
    // The form learns the poked time from its poll, so the test has to let the poll run before
    // anything shows or prints that time.
    if (!WaitTicks(2)) return false;
    form->activateWindow();
    // Drops the frames of connecting and polling so far, so the frame counts in the tests start
    // from a known point.
    vi->ClearWireLog();
    return true;
  }
  TRegistr_Form* Report() { return form->FindForm<TRegistr_Form>(); }
  TRegInfo_Form* Info() { return form->FindForm<TRegInfo_Form>(); }
  // Returns once Panel1 is visible, because the dialog shows it after the texts have been read.
  // Typing or clicking earlier would meet a dialog that is still loading.
  bool OpenInfo() {
    if (!ChooseMenu(form->N14, form->N15)) return false;
    return WaitUntil([&] { return Info()->Panel1->isVisible(); }, 3000);
  }
};

TEST_F(LoggerForms, ReportWindowShowsEachTabsReportAsTheGoldenText) {
  ASSERT_TRUE(Open());
  EXPECT_TRUE(form->N17->isEnabled());
  EXPECT_TRUE(form->N27->isEnabled());
  ASSERT_TRUE(ChooseMenu(form->N14, form->N17));
  TRegistr_Form* r = Report();
  ASSERT_TRUE(r->isVisible());
  EXPECT_EQ(r->windowTitle(), QStringLiteral("Накопленная информация"));
  EXPECT_EQ(r->width(), 690);
  EXPECT_EQ(r->TabControl1->currentIndex(), 0);
  EXPECT_EQ(r->TabControl1->tabText(2), QStringLiteral("     Протокол циклов       "));
  EXPECT_EQ(r->Memo1->toPlainText(), Golden(0));
  EXPECT_EQ(ProgramFrames().size(), 2);  // the 85 bytes of the cycle statistics in two frames

  // while a protocol is read (its progress on the main bar) the text commands wait for the text
  int steps = 0, enabledDuringRead = 0;
  const auto watch = QObject::connect(form->ProgressBar1, &QProgressBar::valueChanged, r, [&] {
    ++steps;
    for (QPushButton* b : {r->SpeedButton2, r->SaveButton, r->PrintButton}) enabledDuringRead += b->isEnabled();
  });
  for (int tab : {1, 2, 3, 0}) {
    QTest::mouseClick(r->TabControl1, Qt::LeftButton, {}, r->TabControl1->tabRect(tab).center());
    EXPECT_EQ(r->TabControl1->currentIndex(), tab);
    EXPECT_EQ(r->Memo1->toPlainText(), Golden(tab)) << kGolden[tab];
    EXPECT_TRUE(r->TabControl1->isEnabled());
    for (QPushButton* b : {r->SpeedButton2, r->SaveButton, r->PrintButton}) EXPECT_TRUE(b->isEnabled());
  }
  QObject::disconnect(watch);
  EXPECT_GT(steps, 0);
  EXPECT_EQ(enabledDuringRead, 0);

  // the whole text, rulers included, goes to the clipboard
  QApplication::clipboard()->clear();
  QTest::mouseClick(r->SpeedButton2, Qt::LeftButton);
  EXPECT_EQ(QApplication::clipboard()->text(), Golden(0));

  // only the height is free
  r->resize(500, 300);
  QApplication::processEvents();
  EXPECT_EQ(r->width(), 690);
  r->resize(900, 500);
  QApplication::processEvents();
  EXPECT_EQ(r->width(), 690);
  EXPECT_EQ(r->height(), 500);

  QTest::mouseClick(r->SpeedButton1, Qt::LeftButton);
  EXPECT_FALSE(r->isVisible());
}

TEST_F(LoggerForms, PrintedReportIsAPdfHeadedByTheCraneAndTheInstrumentsTime) {
  ASSERT_TRUE(Open());
  ASSERT_TRUE(ChooseMenu(form->N14, form->N17));
  TRegistr_Form* r = Report();
  QTest::mouseClick(r->TabControl1, Qt::LeftButton, {}, r->TabControl1->tabRect(3).center());
  ASSERT_FALSE(r->ReportLines().isEmpty());
  // The header is the crane's name, four spaces and the time from the polled live block. That time
  // is the kPresentTime poked by Open, so the expected text does not depend on the day the test
  // runs.
  EXPECT_EQ(r->PageHeader(), form->Image().CraneNameText() + QStringLiteral("    17.05.24 11:20:05"));
  QTemporaryDir dir;
  // ERM_KEEP_PDF=path keeps the printout to look at its pages
  const QString path = qEnvironmentVariableIsSet("ERM_KEEP_PDF") ? qEnvironmentVariable("ERM_KEEP_PDF")
                                                                 : dir.filePath("state.pdf");
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(path);
  const int pages = PrintReport(printer, r->ReportLines(), r->PageHeader(), QStringLiteral("Протокол состояния"));
  // PrintReport returns the number of pages it made, so this also pins how many lines go on a
  // page: 86 lines need a second one but not a third.
  EXPECT_EQ(pages, 2);  // 86 lines of the state protocol
  QFile pdf(path);
  ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
  // Five bytes are enough to tell that the printer really wrote a PDF; the content of the pages is
  // not compared.
  EXPECT_TRUE(pdf.read(5) == "%PDF-");
}

TEST_F(LoggerForms, ReportOfADamagedRecordStaysEmpty) {
  ASSERT_TRUE(Open());
  ASSERT_TRUE(ChooseMenu(form->N14, form->N17));
  TRegistr_Form* r = Report();
  // the checksum broken, and a band's count beside it
  vi->Poke(FieldAddress(mem::MechanismStatistics, FieldOf(&TMechanismStatistics::Crc)), {0x00});
  vi->Poke(FieldAddress(mem::MechanismStatistics, LeafField<TMechanismStatistics>("Bands[4].SwitchCounts[1]")), {0x55});
  QTest::mouseClick(r->TabControl1, Qt::LeftButton, {}, r->TabControl1->tabRect(1).center());
  EXPECT_EQ(r->Memo1->toPlainText(), QString());
  EXPECT_TRUE(r->ReportLines().isEmpty());
  // nothing to copy, save or print
  for (QPushButton* b : {r->SpeedButton2, r->SaveButton, r->PrintButton}) EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
  EXPECT_TRUE(prompts.shown.isEmpty());
  // showing the window again starts at the first tab with fresh cycle statistics
  r->close();
  ASSERT_TRUE(ChooseMenu(form->N14, form->N17));
  EXPECT_EQ(r->TabControl1->currentIndex(), 0);
  EXPECT_EQ(r->Memo1->toPlainText(), Golden(0));
}

TEST_F(LoggerForms, ALoggerThatIsNotValidHasNoReportOrSaveEntry) {
  ASSERT_TRUE(Open(QStringLiteral("telescopic-bad-logger-tag")));
  // Without a valid logger tag the entries that read its data, N17 for the reports and N27 for the
  // save, are off. N15 stays on, so the identification dialog can still be opened.
  EXPECT_FALSE(form->N17->isEnabled());
  EXPECT_FALSE(form->N27->isEnabled());
  EXPECT_TRUE(form->N15->isEnabled());
  EXPECT_TRUE(form->N16->isEnabled());
  EXPECT_FALSE(form->N30->isVisible());
}

TEST_F(LoggerForms, IdentityDialogLoadsAfterItsTimerAndWritesBothFieldsOnApply) {
  ASSERT_TRUE(Open());
  // Opens the report window first so that the next menu choice has something to close.
  ASSERT_TRUE(ChooseMenu(form->N14, form->N17));
  ASSERT_TRUE(ChooseMenu(form->N14, form->N15));
  TRegInfo_Form* d = Info();
  EXPECT_FALSE(Report()->isVisible());  // the report window closes first
  EXPECT_FALSE(d->Panel1->isVisible());  // nothing but the caption until the texts are read
  EXPECT_FALSE(d->StringGrid1->isVisible());
  ASSERT_TRUE(WaitUntil([&] { return d->Panel1->isVisible(); }, 3000));
  EXPECT_EQ(d->windowTitle(), QStringLiteral("Идентификационная информация"));
  EXPECT_EQ(d->StringGrid1->item(1, 0)->text(), QString(37, u' ') + QStringLiteral("Тип и индекс крана"));
  EXPECT_EQ(d->StringGrid1->item(13, 0)->text(), QStringLiteral("Параметры настройки ограничителя грузоподъемности крана"));
  const QByteArray stored = vi->Peek(mem::LoggerIdentity.addr, mem::LoggerIdentity.len);
  // Row n of the grid shows the 64-byte field at 64 * n. Row 1 therefore starts at byte 64, and
  // row 19, the last of the 1280 bytes, at 1216.
  EXPECT_EQ(d->StringGrid1->item(1, 1)->text(), TextFromChars(ConstBytes(reinterpret_cast<const uint8_t*>(stored.constData()) + 64, 64)));
  EXPECT_FALSE(d->StringGrid1->item(1, 1)->text().isEmpty());
  EXPECT_EQ(d->Edit1->text(), QStringLiteral("Механизм выдвижения опор"));
  EXPECT_FALSE(d->SpeedButton3->isEnabled());
  EXPECT_FALSE(d->Modified);

  // a value typed into a cell, with leading spaces that ПРИМЕНИТЬ removes
  d->StringGrid1->setFocus();
  d->StringGrid1->setCurrentCell(19, 1);
  // F2 opens the cell's editor, a separate widget that takes the focus. The keys must go to that
  // widget, and the assertion below stops the test if no editor appeared.
  QTest::keyClick(d->StringGrid1, Qt::Key_F2);
  QWidget* editor = QApplication::focusWidget();
  ASSERT_NE(editor, d->StringGrid1);
  // Selects the old value so that the typed text replaces it and is not added to it.
  QTest::keySequence(editor, QKeySequence::SelectAll);
  Keys(editor, QStringLiteral("   Тест"));
  EXPECT_TRUE(d->Modified);
  EXPECT_TRUE(d->SpeedButton3->isEnabled());
  vi->ClearWireLog();
  QTest::mouseClick(d->SpeedButton3, Qt::LeftButton);
  EXPECT_EQ(d->StringGrid1->item(19, 1)->text(), QStringLiteral("Тест"));
  const QList<Frame> w = Transfers(Frames());
  // One edited cell still sends everything: the whole identification block and then the
  // mechanism's name, each as one run of frames joined by Transfers.
  ASSERT_EQ(w, (QList<Frame>{W(0x3000A, 1280), W(0x30542, 32)}));
  QByteArray expected = stored;
  // The new text takes 4 bytes and 60 zeros fill its field, so nothing of the longer old value can
  // remain. The other rows must go back exactly as they were read.
  expected.replace(19 * 64, 64, ToCp1251(QStringLiteral("Тест")) + QByteArray(60, 0));
  EXPECT_EQ(w[0].data, expected);
  // The name was not edited but is written all the same, 24 characters and 8 zeros for its 32
  // bytes.
  EXPECT_EQ(w[1].data, ToCp1251(QStringLiteral("Механизм выдвижения опор")) + QByteArray(8, 0));
  EXPECT_FALSE(d->Modified);
  EXPECT_FALSE(d->SpeedButton3->isEnabled());
  EXPECT_TRUE(prompts.shown.isEmpty());
}

// The identification texts go into their fields without their leading blanks, so those take no room;
// a text longer than its field is shown so (its colour, the line under the grid) before ПРИМЕНИТЬ
// cuts it, and the bytes are those the fields take.
TEST_F(LoggerForms, IdentityTextsCountWithoutLeadingBlanksAndShowWhatDoesNotFit) {
  ASSERT_TRUE(Open());
  ASSERT_TRUE(OpenInfo());
  TRegInfo_Form* d = Info();
  QApplication::setActiveWindow(d);
  auto editCell = [&](int row) -> QWidget* {
    const QRect cell = d->StringGrid1->visualItemRect(d->StringGrid1->item(row, 1));
    QTest::mouseClick(d->StringGrid1->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::keyClick(d->StringGrid1, Qt::Key_F2);
    QWidget* editor = QApplication::focusWidget();
    QTest::keySequence(editor, QKeySequence::SelectAll);
    return editor;
  };
  const QString full = QStringLiteral("Кран КС-45717").leftJustified(64, u'ж');
  const QString note = QStringLiteral("Замечание").leftJustified(83, u'z');
  const QString name = QStringLiteral("Механизм").leftJustified(34, u'м');
  const QColor normal = d->StringGrid1->item(0, 1)->background().color();

  // three blanks and 64 letters, typed: all 64 letters fit
  QWidget* editor = editCell(0);
  ASSERT_NE(editor, d->StringGrid1);
  Keys(editor, QStringLiteral("   ") + full);
  EXPECT_EQ(d->StaticText2->text(), QStringLiteral("Осталось символов: 0"));
  EXPECT_NE(d->StringGrid1->item(0, 1)->background().color(), kTextTooLongColor);
  // an 83-character note pasted: kept whole in the cell, marked, and the line says what does not fit
  QApplication::clipboard()->setText(note);
  editor = editCell(19);
  QTest::keySequence(editor, QKeySequence::Paste);
  EXPECT_EQ(d->StringGrid1->item(19, 1)->text(), note);
  EXPECT_EQ(d->StringGrid1->item(19, 1)->background().color(), kTextTooLongColor);
  EXPECT_EQ(d->StaticText2->text(), QStringLiteral("Текст длиннее поля на 19 симв.: они не будут записаны"));
  // the mechanism's name, two characters over its 32
  QTest::mouseClick(d->Edit1, Qt::LeftButton);
  d->Edit1->selectAll();
  Keys(d->Edit1, name);
  EXPECT_EQ(d->StaticText2->text(), QStringLiteral("Текст длиннее поля на 2 симв.: они не будут записаны"));
  EXPECT_EQ(d->Edit1->palette().color(QPalette::Base), kTextTooLongColor);
  // back in the first cell the line follows it
  editCell(0);
  EXPECT_EQ(d->StaticText2->text(), QStringLiteral("Осталось символов: 0"));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);

  QTest::mouseClick(d->SpeedButton3, Qt::LeftButton);
  const QByteArray items = vi->Peek(mem::LoggerIdentity.addr, mem::LoggerIdentity.len);
  EXPECT_EQ(items.mid(0, 64), ToCp1251(full));
  EXPECT_EQ(items.mid(19 * 64, 64), ToCp1251(note.left(64)));
  EXPECT_EQ(vi->Peek(mem::MechanismName.addr, 32), ToCp1251(name.left(32)));
  EXPECT_EQ(d->StringGrid1->item(0, 1)->text(), full);  // the blanks leave the grid too
  // a text cut back to its field loses its mark
  editor = editCell(19);
  Keys(editor, QStringLiteral("коротко"));
  EXPECT_EQ(d->StringGrid1->item(19, 1)->background().color(), normal);
  EXPECT_EQ(d->StaticText2->text(), QStringLiteral("Осталось символов: 57"));
}

TEST_F(LoggerForms, ClearThenApplyZeroesEveryField) {
  ASSERT_TRUE(Open());
  ASSERT_TRUE(OpenInfo());
  TRegInfo_Form* d = Info();
  QTest::mouseClick(d->SpeedButton2, Qt::LeftButton);
  // Clearing counts as an edit, so the apply button comes on although nothing was typed.
  EXPECT_TRUE(d->SpeedButton3->isEnabled());
  EXPECT_TRUE(WritesTo(mem::LoggerIdentity.addr).isEmpty());  // nothing is written before ПРИМЕНИТЬ
  QTest::mouseClick(d->SpeedButton3, Qt::LeftButton);
  EXPECT_EQ(vi->Peek(mem::LoggerIdentity.addr, mem::LoggerIdentity.len), QByteArray(1280, 0));
  EXPECT_EQ(vi->Peek(mem::MechanismName.addr, 32), QByteArray(32, 0));
}

TEST_F(LoggerForms, ClosingAfterAnEditAsksAndWritesOnlyOnYes) {
  ASSERT_TRUE(Open());
  const QByteArray stored = vi->Peek(mem::MechanismName.addr, 32);
  // The refusal has to come first: it leaves the stored name in place, which the comparison relies
  // on. After a yes the instrument would already hold "Kran", and a later no could not be checked
  // against the old name.
  for (bool yes : {false, true}) {
    ASSERT_TRUE(OpenInfo());
    TRegInfo_Form* d = Info();
    d->Edit1->setFocus();
    d->Edit1->selectAll();
    Keys(d->Edit1, QStringLiteral("Kran"));
    prompts.shown.clear();
    prompts.answers = {yes};
    vi->ClearWireLog();
    QTest::mouseClick(d->SpeedButton1, Qt::LeftButton);
    // The dialog closes with either answer; the answer decides just whether the edit is written
    // first.
    EXPECT_FALSE(d->isVisible());
    ASSERT_EQ(prompts.shown.size(), 1);
    EXPECT_EQ(prompts.shown[0].caption, QStringLiteral("Идентификационная информация."));
    EXPECT_EQ(prompts.shown[0].text, QStringLiteral("Идентификационная инфрмация изменена! Применить?"));
    EXPECT_EQ(vi->Peek(mem::MechanismName.addr, 32), yes ? QByteArray("Kran") + QByteArray(28, 0) : stored);
  }
}

// Escape takes the way of the windows' close box: the report closes, and the identification dialog
// asks its question about an edit first. A cell editor open in its grid takes the first Escape itself
// and the dialog stays.
TEST_F(LoggerForms, EscapeTakesTheWayOfTheCloseBox) {
  ASSERT_TRUE(Open());
  ASSERT_TRUE(ChooseMenu(form->N14, form->N17));
  TRegistr_Form* r = Report();
  QApplication::setActiveWindow(r);  // the engineer works in the report window
  r->Memo1->setFocus();
  QTest::keyClick(r->Memo1, Qt::Key_Escape);
  EXPECT_FALSE(r->isVisible());

  ASSERT_TRUE(OpenInfo());
  TRegInfo_Form* d = Info();
  QApplication::setActiveWindow(d);
  d->Edit1->setFocus();
  d->Edit1->selectAll();
  Keys(d->Edit1, QStringLiteral("Kran"));
  prompts.shown.clear();
  prompts.answers = {false};
  QTest::keyClick(d->Edit1, Qt::Key_Escape);
  EXPECT_FALSE(d->isVisible());
  EXPECT_EQ(prompts.Texts(), QStringList{QStringLiteral("Идентификационная инфрмация изменена! Применить?")});

  ASSERT_TRUE(OpenInfo());
  QApplication::setActiveWindow(d);
  d->StringGrid1->setFocus();
  d->StringGrid1->setCurrentCell(2, 1);
  QTest::keyClick(d->StringGrid1, Qt::Key_F2);
  QWidget* editor = QApplication::focusWidget();
  ASSERT_NE(editor, d->StringGrid1);
  Keys(editor, QStringLiteral("7"));
  prompts.shown.clear();
  prompts.answers = {false};
  vi->ClearWireLog();
  QTest::keyClick(editor, Qt::Key_Escape);
  EXPECT_TRUE(d->isVisible());
  EXPECT_EQ(QApplication::focusWidget(), d->StringGrid1);  // the editor is gone
  EXPECT_TRUE(prompts.shown.isEmpty());
  QTest::keyClick(d->StringGrid1, Qt::Key_Escape);
  EXPECT_FALSE(d->isVisible());
  EXPECT_EQ(prompts.Texts(), QStringList{QStringLiteral("Идентификационная инфрмация изменена! Применить?")});
  EXPECT_TRUE(WritesTo(mem::LoggerIdentity.addr).isEmpty());
}

TEST_F(LoggerForms, ReloadDropsUnappliedEdits) {
  ASSERT_TRUE(Open());
  ASSERT_TRUE(OpenInfo());
  TRegInfo_Form* d = Info();
  const QString before = d->Edit1->text();
  d->Edit1->setFocus();
  Keys(d->Edit1, QStringLiteral("x"));
  ASSERT_TRUE(d->Modified);
  QTest::mouseClick(d->SpeedButton4, Qt::LeftButton);
  // Waits for Modified to fall, since the texts may still be on their way when the click returns.
  // Comparing at once could still see the edited text.
  ASSERT_TRUE(WaitUntil([&] { return !d->Modified; }, 3000));
  EXPECT_EQ(d->Edit1->text(), before);
  EXPECT_FALSE(d->SpeedButton3->isEnabled());
}

TEST_F(LoggerForms, AFailedApplySaysSoAndKeepsTheEdits) {
  ASSERT_TRUE(Open());
  ASSERT_TRUE(OpenInfo());
  TRegInfo_Form* d = Info();
  d->Edit1->setFocus();
  Keys(d->Edit1, QStringLiteral("x"));
  vi::FaultRule silent;
  silent.frames = vi::FrameKind::Write;
  // Limits the fault to write frames within the identification block, with addrHi naming its last
  // byte and hence end() - 1. Reads are not affected, so the dialog could load normally and the
  // failure falls on the apply.
  silent.addrLo = mem::LoggerIdentity.addr;
  silent.addrHi = mem::LoggerIdentity.end() - 1;
  vi->AddFault(silent);
  QTest::mouseClick(d->SpeedButton3, Qt::LeftButton);
  EXPECT_EQ(prompts.Texts(), QStringList{QStringLiteral("Ошибка записи в регистратор!")});
  // The edit is not in the instrument, so it must still count as unapplied after the failed write.
  EXPECT_TRUE(d->Modified);
  // the link is gone: closing asks nothing, the main window reports the loss
  d->close();
  // Still the one prompt from the failed write. Although Modified is set, the closing question is
  // left out, because a yes could not be carried out without a link.
  EXPECT_EQ(prompts.shown.size(), 1);
  EXPECT_TRUE(WaitForStatus(QStringLiteral("Нет связи с прибором!")));
}

TEST_F(LoggerForms, InitialisationFromItsShortcutWithTheQuestionsOfAValidLogger) {
  ASSERT_TRUE(Open());
  ASSERT_TRUE(ChooseMenu(form->N14, form->N17));
  // The answers are used up in the order of the questions, which the list of texts below fixes.
  // Another question put between them would shift every answer after it.
  prompts.answers = {false, true, false};  // no save, erase, keep the identification
  const QByteArray identity = vi->Peek(mem::LoggerIdentity.addr, mem::LoggerIdentity.len);
  vi->ClearWireLog();
  // Sends Ctrl+Delete to the main form, so the shortcut itself is tested and not the menu entry.
  QTest::keyClick(form.get(), Qt::Key_Delete, Qt::ControlModifier);
  EXPECT_EQ(prompts.Texts(), (QStringList{kTextSaveBeforeInit, kTextInitContinue, kTextClearIdentity}));
  for (const auto& s : prompts.shown) {
    EXPECT_EQ(s.caption, QStringLiteral("Регистратор параметров"));
    EXPECT_EQ(s.icon, PromptIcon::Question);
  }
  EXPECT_FALSE(Report()->isVisible());
  const QList<Frame> w = WritesTo(mem::LoggerAreaMarker.addr);
  EXPECT_EQ(w.size(), 1);
  // The last answer was no, so the identification must come through the erasing byte for byte.
  EXPECT_EQ(vi->Peek(mem::LoggerIdentity.addr, mem::LoggerIdentity.len), identity);
  EXPECT_EQ(form->ProgressBar1->value(), 0);
  // the logger bit of the live block is set again in the instrument
  EXPECT_TRUE(uint8_t(vi->Peek(mem::LiveBlock.addr + live::StatusBits, 1)[0]) & live::StatusLoggerEnabled);
  // The report entry stays available because the initialised logger is valid again.
  EXPECT_TRUE(form->N17->isEnabled());
}

TEST_F(LoggerForms, SaveToNkpWithThePollStoppedThenBeep) {
  ASSERT_TRUE(Open());
  QTemporaryDir dir;
  // The path is given without an extension, while the file is looked for as logger.nkp below, so
  // the save has to add ".nkp" itself.
  prompts.paths << dir.filePath("logger");
  ASSERT_TRUE(ChooseMenu(form->N14, form->N27));
  ASSERT_EQ(prompts.shown.size(), 1);
  EXPECT_EQ(prompts.shown[0].kind, ScriptedPrompts::Kind::SaveFile);
  EXPECT_EQ(prompts.shown[0].caption, QStringLiteral("Сохранить данные регистратора в файле"));
  EXPECT_EQ(prompts.shown[0].text, QStringLiteral("Файлы данных регистратора (*.nkp)"));
  EXPECT_EQ(prompts.beeps, 1);
  QFile f(dir.filePath("logger.nkp"));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  // The file is a plain copy of the logger's memory, 65536 bytes with no header or conversion.
  EXPECT_EQ(f.readAll(), vi->Peek(mem::LoggerImage.addr, mem::LoggerImage.len));
  const QList<Frame> frames = Frames();
  for (const Frame& fr : frames) EXPECT_FALSE(IsPoll(fr)) << "a poll tick during the save";
  EXPECT_EQ(frames.size(), 2 * 1024);  // 1024 pieces of 64 bytes, each a 56- and an 8-byte frame
  // The poll was held back during the save and has to be running again afterwards, or the form
  // would stop following the instrument.
  EXPECT_TRUE(form->Timer2->isActive());
  // cancelled: only the beep
  ASSERT_TRUE(ChooseMenu(form->N14, form->N27));
  // The single scripted path was used by the first save, so this time the file dialog returns
  // without one.
  EXPECT_EQ(prompts.beeps, 2);
}

TEST_F(LoggerForms, ClosingWithALoggerThatIsNotValidOffersTheInitialisation) {
  ASSERT_TRUE(Open(QStringLiteral("telescopic-bad-logger-tag")));
  prompts.answers = {true};
  form->close();
  // Stops here if nothing was asked, since the next lines read the first prompt.
  ASSERT_GE(prompts.shown.size(), 1);
  EXPECT_EQ(prompts.shown[0].caption, QStringLiteral("Регистратор параметров"));
  EXPECT_EQ(prompts.shown[0].text, QStringLiteral("Инициализировать Регистратор параметров?"));
  EXPECT_EQ(prompts.shown[0].icon, PromptIcon::Warning);
  EXPECT_EQ(prompts.shown.size(), 1);  // a logger that was not valid: no further question
  // The same five bytes as the logger tag in the record tests, so the area now carries a marker
  // that decodes as valid.
  EXPECT_EQ(vi->Peek(mem::LoggerAreaMarker.addr, 5), QByteArray::fromHex("0205aa55df"));
  // With no valid logger there was no identification worth asking about, so it is zeroed without
  // the question that a valid logger gets.
  EXPECT_EQ(vi->Peek(mem::LoggerIdentity.addr, mem::LoggerIdentity.len), QByteArray(1280, 0));
}

TEST_F(LoggerForms, ClosingWithAValidLoggerAsksNothing) {
  ASSERT_TRUE(Open());
  // No answers are scripted: a valid logger must let the main window close without a single
  // prompt.
  form->close();
  EXPECT_TRUE(prompts.shown.isEmpty());
}

}  // namespace
}  // namespace erm::test
