// The main window's menus, connection procedure, live poll and lost link, against the virtual
// instrument, found by the controls' object names.
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSerialPort>
#include <QTableWidget>

#include <QTest>

#include "FormFixture.h"
#include "mainwin/About.h"
#include "session/StartUp.h"

namespace erm::test {
namespace {

// Title expected whenever no instrument is connected. A connection appends "  Версия: " and the
// signature in upper-case hex, so the tests compare the whole title and a leftover version would
// show up.
const QString kShown = QStringLiteral("Юстировка приборов безопасности крана ЭРМ-3 и ЭРН-3.");

// Searches the form's children by object name and yields null when there is no QAction of that
// name, so the result has to be checked before it is used. Menus such as N1 and N3 are found this
// way too, through an action carrying the menu's name.
QAction* Action(TMaxVes_Form& f, const char* name) { return f.findChild<QAction*>(QString::fromLatin1(name)); }

// What the engineer sees of one menu entry.
struct Entry {
  const char* name;
  // UTF-8 text compared exactly: the leading and trailing spaces of the menu captions are part of
  // the expectation.
  const char* caption;
  // An empty sequence demands that the entry has no shortcut; it does not skip the check.
  QKeySequence shortcut;
  // The state of the entry's own action, not of the menu above it: N4 is expected enabled although
  // its menu N3 is disabled.
  bool enabled;
  bool visible;
};

TEST_F(FormTest, StartShowsEveryMenuEntryWithCaptionShortcutAndState) {
  ASSERT_TRUE(MakeForm(QString()));
  const Entry entries[] = {
      {"N1", "    Соединить с     ", {}, true, true},
      {"N2", "Прибором", QKeySequence(Qt::CTRL | Qt::Key_P), true, true},
      {"N12", "Имитатором прибора", {}, false, false},
      {"N20", "Выход", QKeySequence(Qt::CTRL | Qt::Key_Q), true, true},
      {"N3", "     Файл      ", {}, false, true},
      {"N4", "Сохранить юстировку прибора в файле", QKeySequence(Qt::CTRL | Qt::Key_S), true, true},
      {"N5", "Загрузить юстировку из файла в прибор", QKeySequence(Qt::CTRL | Qt::Key_L), true, true},
      {"N18", " Конфигурация ", {}, false, true},
      {"N19", "крана", QKeySequence(Qt::CTRL | Qt::Key_K), true, true},
      {"N9", "датчиков", {}, true, true},
      {"N29", "индикации", {}, true, true},
      {"N6", "  Юстировать ", {}, false, true},
      {"N7", "длину стрелы", {}, true, true},
      {"N8", "вылет и вес груза", {}, true, true},
      {"N13", "азимут", {}, true, true},
      {"N25", "крен платформы", {}, true, true},
      {"N26", "защиту от ЛЭП", {}, true, true},
      {"N21", "силу ветра", {}, true, true},
      {"N14", "  Регистратор параметров ", {}, false, true},
      {"N15", "Идентификационная информация", {}, true, true},
      {"N16", "Инициализировать регистратор", QKeySequence(Qt::CTRL | Qt::Key_Delete), true, true},
      {"N17", "Проверить регистрацию", {}, true, true},
      {"N27", "Сохранить данные регистратора в файле", {}, true, true},
      // Qt reports a hidden entry as disabled whatever was set
      {"N30", "Загрузить данные регистратора из файла", {}, false, false},
      {"N10", "  Сервис", {}, true, true},
      {"N11", "Имитатор крана", {}, false, true},
      {"N22", "Юст. точки в метрах", {}, false, false},
      {"N23", "О программе", {}, true, true},
      {"N24", "Помощь", {}, true, true},
  };
  for (const Entry& e : entries) {
    SCOPED_TRACE(e.name);
    QAction* a = Action(*form, e.name);
    // Stops the test here because the lines below dereference the pointer; a wrong caption or
    // state merely records a failure and lets the remaining entries be checked.
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->text(), QString::fromUtf8(e.caption));
    EXPECT_EQ(a->shortcut(), e.shortcut);
    EXPECT_EQ(a->isEnabled(), e.enabled);
    EXPECT_EQ(a->isVisible(), e.visible);
  }
  EXPECT_TRUE(form->N22->isCheckable());
  // N28 has no caption to compare, so it stays out of the table and is checked as a separator.
  EXPECT_TRUE(form->N28->isSeparator());

  EXPECT_EQ(form->windowTitle(), kShown);
  form->resize(900, 500);
  // The resize above asks for a width of 900, yet the width must remain the constant: the window
  // does not follow a request to change it.
  EXPECT_EQ(form->width(), kMainWindowWidth);
  EXPECT_TRUE(form->Image1->isVisible());
  EXPECT_FALSE(form->Image1->Picture().isNull());
  EXPECT_FALSE(form->Panel2->isVisible());
  EXPECT_FALSE(form->Panel1->isVisible());
  EXPECT_FALSE(form->Label1->isVisible());
  EXPECT_TRUE(form->ProgressBar1->isVisible());
  EXPECT_EQ(form->SpeedButton1->text(), QStringLiteral("ЗАКРЫТЬ"));
  // The poll timer already has its 240 ms interval but must not run before a connection, as there
  // is nothing to read from.
  EXPECT_FALSE(form->Timer2->isActive());
  EXPECT_EQ(form->Timer2->interval(), 240);
  const QStringList header{"    Параметр", "датчик", "значение"};
  // The header is ordinary row 0 of the table, so of the 30 rows checked below, 29 are left for
  // data, starting at row 1.
  for (int c = 0; c < 3; ++c) EXPECT_EQ(form->StringGrid2->item(0, c)->text(), header[c]);
  EXPECT_EQ(form->StringGrid2->rowCount(), 30);
  EXPECT_EQ(form->StringGrid2->selectionBehavior(), QAbstractItemView::SelectRows);

  // An entry of a disabled menu cannot be reached by its shortcut either.
  form->N4->trigger();
  form->N5->trigger();
  // N4 and N5 are enabled themselves, so trigger() does reach their handlers. Empty prompts and no
  // beep show that without a connection the commands end silently, before asking anything.
  EXPECT_TRUE(prompts.shown.isEmpty());
  EXPECT_EQ(prompts.beeps, 0);
}

TEST_F(FormTest, NoInstrumentRemovesThePictureAndSaysNotFoundEachTime) {
  ASSERT_TRUE(MakeForm(QStringLiteral("/nonexistent/ttyERM")));
  for (int attempt = 0; attempt < 2; ++attempt) {
    SCOPED_TRACE(attempt);
    // N12 is hidden from the menu, so the tests start this connection attempt with trigger(). The
    // second pass shows that a failed attempt leaves the form ready for another one with the same
    // outcome.
    form->N12->trigger();
    EXPECT_TRUE(form->Label1->isVisible());
    EXPECT_EQ(form->Label1->text(), QStringLiteral("Прибор не найден!"));
    // the line under it names what was tried and what to check
    ASSERT_TRUE(form->StatusDetail->isVisible());
    EXPECT_TRUE(form->StatusDetail->text().startsWith(QStringLiteral("Опрошены порты: /nonexistent/ttyERM")))
        << form->StatusDetail->text().toStdString();
    EXPECT_TRUE(form->StatusDetail->text().contains(QStringLiteral("Проверьте кабель USB")));
    EXPECT_FALSE(form->Image1->isVisible());
    EXPECT_TRUE(form->PictureRemoved());
    EXPECT_TRUE(form->N1->menuAction()->isEnabled());
    EXPECT_EQ(form->N1->title(), QStringLiteral("    Соединить с     "));
    EXPECT_FALSE(form->N3->menuAction()->isEnabled());
    EXPECT_FALSE(form->Panel2->isVisible());
    EXPECT_EQ(form->windowTitle(), kShown);
    // A search that found nothing counts as a lost link, although no link existed before it.
    EXPECT_TRUE(LinkLost());
  }
}

TEST_F(FormTest, PortHeldByAnotherProgramIsNamedUnderNotFound) {
  ASSERT_TRUE(StartInstrument());
  QSerialPort holder(vi->PortName());
  // QSerialPort opens a port exclusively, so while the holder has it the form's own attempt to
  // open the same port must fail.
  ASSERT_TRUE(holder.open(QIODevice::ReadWrite));
  ASSERT_TRUE(MakeForm(vi->PortName()));
  form->N12->trigger();
  EXPECT_EQ(form->Label1->text(), QStringLiteral("Прибор не найден!"));
  ASSERT_TRUE(form->StatusDetail->isVisible());
  EXPECT_TRUE(form->StatusDetail->text().startsWith(QStringLiteral("Опрошены порты: ") + vi->PortName()))
      << form->StatusDetail->text().toStdString();
  EXPECT_TRUE(form->StatusDetail->text().contains(u'\n' + vi->PortName() + QStringLiteral(": порт занят другой программой")))
      << form->StatusDetail->text().toStdString();
  EXPECT_GT(form->StatusDetail->geometry().top(), form->Label1->geometry().bottom());
  EXPECT_LT(form->StatusDetail->font().pointSizeF(), form->Label1->font().pointSizeF());
  // the next attempt starts without the old line
  holder.close();
  // With the holder closed the port can be opened again, and the explanation left by the first
  // attempt must be gone.
  form->N12->trigger();
  EXPECT_FALSE(form->StatusDetail->isVisible());
}

TEST_F(FormTest, AcceptedSignaturesConnectAndOthersAreAVersionMismatch) {
  struct Case {
    uint32_t signature;
    bool accepted;
  };
  for (const Case c : {Case{0x55AA0504, true}, Case{0x55AA0405, true}, Case{0x55AA0406, true},
                       Case{0x55AA0407, false}, Case{0xFFFFFFFF, false}}) {
    SCOPED_TRACE(QString::number(c.signature, 16).toStdString());
    // Destroys the previous case's form first, so that its title, labels and menu states cannot
    // satisfy the checks of the next signature.
    form.reset();
    ASSERT_TRUE(Connect(c.signature));
    if (c.accepted) {
      // For 0x55AA0405 the title ends in "Версия: 55AA0405": the number is the signature that was
      // read, not the current version.
      EXPECT_EQ(form->windowTitle(),
                kShown + "  Версия: " + QString::number(c.signature, 16).toUpper());
      EXPECT_FALSE(form->Label1->isVisible());
      EXPECT_TRUE(form->Panel2->isVisible());
      EXPECT_TRUE(form->Panel1->isVisible());
      EXPECT_FALSE(form->Image1->isVisible());
      EXPECT_TRUE(form->Timer2->isActive());
      EXPECT_EQ(form->N1->title(), "Открыт порт " + vi->PortName());
      EXPECT_FALSE(form->N1->menuAction()->isEnabled());
      EXPECT_EQ(form->Edit1->text(), QStringLiteral("KC-1"));
      EXPECT_EQ(form->Image().DataVersion, c.signature);
      // Accepting a signature also writes the current version to the instrument, while the form's
      // image keeps the one it read. After connecting with 0x55AA0405 the image still holds that
      // value, but the instrument's memory holds kDataVersionCurrent.
      EXPECT_EQ(vi->Peek(mem::DataVersion.addr, 4), Le32(kDataVersionCurrent));
    } else {
      EXPECT_EQ(form->Label1->text(), QStringLiteral("Несовпадение версий!"));
      EXPECT_EQ(form->windowTitle(), kShown);
      EXPECT_TRUE(form->Image1->isVisible());  // the picture stays
      EXPECT_FALSE(form->Panel2->isVisible());
      EXPECT_FALSE(form->Timer2->isActive());
      EXPECT_TRUE(form->N1->menuAction()->isEnabled());
      EXPECT_FALSE(form->N3->menuAction()->isEnabled());
      EXPECT_EQ(vi->Peek(mem::DataVersion.addr, 4), Le32(c.signature));  // nothing written
    }
  }
}

TEST_F(FormTest, PriboromTriesTheCommandLinePortFirst) {
  ASSERT_TRUE(StartInstrument());
  ASSERT_TRUE(MakeForm(QString()));
  // The port name has to be set before N2 is triggered, because the trigger starts the search. The
  // form itself was made with an empty name.
  form->SetCommandLinePort(vi->PortName());
  form->N2->trigger();
  EXPECT_EQ(form->N1->title(), "Открыт порт " + vi->PortName());
  EXPECT_TRUE(form->Panel2->isVisible());
  EXPECT_TRUE(form->Timer2->isActive());
}

TEST_F(FormTest, SignatureThatCannotBeReadIsAMismatchEvenAfterAGoodConnection) {
  ASSERT_TRUE(Connect(kDataVersionCurrent));
  ASSERT_TRUE(form->Timer2->isActive());
  // the link goes: the poll's read gets no answer
  erm::vi::FaultRule silent;
  silent.kind = erm::vi::FaultKind::NoReply;
  silent.addrLo = mem::LiveBlock.addr;
  // addrHi belongs to the range while end() lies one past the last byte, hence the minus one.
  silent.addrHi = mem::LiveBlock.end() - 1;
  vi->AddFault(silent);
  // The faults may be cleared only after the loss has been shown; cleared earlier, the next poll
  // would get its answer and the connection would stay up.
  ASSERT_TRUE(WaitForStatus(QStringLiteral("Нет связи с прибором!")));
  vi->ClearFaults();
  // the probe answers, the signature read does not
  erm::vi::FaultRule noSignature = silent;
  // The copied rule keeps its NoReply kind; moving the address range to the signature leaves the
  // other reads answered.
  noSignature.addrLo = mem::DataVersion.addr;
  noSignature.addrHi = mem::DataVersion.end() - 1;
  vi->AddFault(noSignature);
  form->N12->trigger();
  EXPECT_EQ(form->Label1->text(), QStringLiteral("Несовпадение версий!"));
  EXPECT_FALSE(form->Panel2->isVisible());
  // The first connection had filled in a valid signature. It must be back to zero, since a stale
  // value would make the failed read look like an accepted instrument.
  EXPECT_EQ(form->Image().DataVersion, 0u);
}

TEST_F(FormTest, MenusAfterConnectionFollowTheCraneFlags) {
  struct Case {
    uint16_t flags;
    // Expected enabled state of N7, N13, N25, N26 and N21, in that order.
    bool boomLength, azimuth, tilt, powerLine, wind;
  };
  using namespace CraneFlags;
  // The last case shows that BoomCrane and HookLimiter enable none of the five entries: boom
  // length needs TelescopicBoom, and only the power line entry opens there.
  const Case cases[] = {
      {WindSensor, false, false, false, false, true},
      {TelescopicBoom | AzimuthSensor | TiltSensor, true, true, true, false, false},
      {BoomCrane | PowerLineSensor | HookLimiter, false, false, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    form.reset();
    ASSERT_TRUE(Connect(kDataVersionCurrent, c.flags));
    EXPECT_EQ(form->N7->isEnabled(), c.boomLength);
    EXPECT_EQ(form->N13->isEnabled(), c.azimuth);
    EXPECT_EQ(form->N25->isEnabled(), c.tilt);
    EXPECT_EQ(form->N26->isEnabled(), c.powerLine);
    EXPECT_EQ(form->N21->isEnabled(), c.wind);
    // N8 depends on none of the flags tried here, so it is expected enabled in every case.
    EXPECT_TRUE(form->N8->isEnabled());
    // N3, N18, N6 and N14 are disabled at start and must be opened by the connection; N10 was
    // enabled already and has to stay so.
    for (QMenu* m : {form->N3, form->N18, form->N6, form->N14, form->N10})
      EXPECT_TRUE(m->menuAction()->isEnabled()) << m->objectName().toStdString();
    EXPECT_TRUE(form->N11->isEnabled());
    EXPECT_TRUE(form->N29->isEnabled());
  }
}

TEST_F(FormTest, PollFillsTheStateGridAndTheModeLabel) {
  ASSERT_TRUE(Connect(kDataVersionCurrent, CraneFlags::TelescopicBoom | CraneFlags::WindSensor));
  // Two bytes, low one first: 123 + 0 * 256 = 123, which the grid shows in tenths as 12.3.
  vi->Poke(mem::LiveBlock.addr + live::AuxReading, {123, 0});
  // Also in tenths: 57 appears as 5.7 м/с.
  vi->Poke(mem::LiveBlock.addr + live::WindSpeed10, {57});
  // The grid changes when the poll runs, so ticks must pass between changing the instrument's
  // memory and reading the cells.
  ASSERT_TRUE(WaitTicks(2));
  EXPECT_EQ(form->Label4->text(), QStringLiteral("Режим не найден!"));
  EXPECT_EQ(form->StringGrid2->item(1, 0)->text(), QStringLiteral("   Длина стрелы"));
  bool windRow = false;
  // The wind row is looked up by its caption, so the test does not depend on its position. The
  // search starts at 1 to skip the header.
  for (int r = 1; r < 30; ++r)
    if (form->StringGrid2->item(r, 0)->text() == QStringLiteral(" Ветер")) {
      windRow = true;
      EXPECT_EQ(form->StringGrid2->item(r, 1)->text(), QStringLiteral("  12.3"));
      EXPECT_EQ(form->StringGrid2->item(r, 2)->text(), QStringLiteral("5.7 м/с"));
    }
  // Without this check a missing wind row would pass unnoticed, because the comparisons in the
  // loop would never run.
  EXPECT_TRUE(windRow);

  vi->Poke(mem::LiveBlock.addr + live::ModeRecordIndex, {3});
  // 0x45 is shown as mode 5: the 0x40 bit is not part of the number. The record index 3 differs on
  // purpose from 5, so the label must take its number from these bits.
  vi->Poke(mem::LiveBlock.addr + live::ModeBits, {0x45});
  ASSERT_TRUE(WaitTicks(2));
  EXPECT_EQ(form->Label4->text(), QStringLiteral("Текуший режим № 5"));
}

TEST_F(FormTest, UnpluggedInstrumentClosesEveryWindowAndSaysLinkLost) {
  ASSERT_TRUE(Connect());
  ASSERT_TRUE(WaitTicks(1));
  auto* about = form->FindForm<TAboutBox>();
  ASSERT_NE(about, nullptr);
  about->setModal(false);
  // show() returns at once, which leaves the box open while the test pulls the plug; exec() would
  // hold the test here until the box closed.
  about->show();
  ASSERT_TRUE(about->isVisible());

  erm::vi::FaultRule unplug;
  unplug.kind = erm::vi::FaultKind::Unplug;
  vi->AddFault(unplug);
  ASSERT_TRUE(WaitForStatus(QStringLiteral("Нет связи с прибором!")));

  EXPECT_FALSE(about->isVisible());
  EXPECT_FALSE(form->Panel2->isVisible());
  EXPECT_FALSE(form->Panel1->isVisible());
  EXPECT_FALSE(form->Timer2->isActive());
  EXPECT_TRUE(form->N1->menuAction()->isEnabled());
  EXPECT_EQ(form->N1->title(), QStringLiteral("    Соединить с     "));
  for (QMenu* m : {form->N3, form->N18, form->N6, form->N14})
    EXPECT_FALSE(m->menuAction()->isEnabled()) << m->objectName().toStdString();
  // N10 stays open as it was before the connection, but its entries N11 and N22 go back to
  // disabled.
  EXPECT_TRUE(form->N10->menuAction()->isEnabled());
  EXPECT_FALSE(form->N11->isEnabled());
  EXPECT_FALSE(form->N22->isEnabled());
  EXPECT_TRUE(LinkLost());
  // the message sits in the middle of the window
  const QRect area = form->centralWidget()->rect();
  EXPECT_NEAR(form->Label1->geometry().center().x(), area.center().x(), 2);
  // The label's lower edge lies on the middle line: in an area 400 high, a label 40 high starts at
  // 400 / 2 - 40 = 160.
  EXPECT_EQ(form->Label1->geometry().top(), area.height() / 2 - form->Label1->height());
}

// The instrument goes away while the image is read: during the connection's reads (the mode table),
// or during ЗАГРУЗИТЬ. Either way the engineer is told at once and the file commands go.
TEST_F(FormTest, LinkLostDuringTheImageReadsIsShownAndTheFileMenuGoes) {
  for (const bool load : {false, true}) {
    SCOPED_TRACE(load ? "ЗАГРУЗИТЬ" : "connecting");
    ASSERT_TRUE(StartInstrument());
    erm::vi::FaultRule unplug;
    unplug.kind = erm::vi::FaultKind::Unplug;
    unplug.frames = erm::vi::FrameKind::Read;
    // A single address as the range: reads that do not touch it are still answered, and the read
    // that covers it unplugs the instrument partway through the image.
    unplug.addrLo = unplug.addrHi = mem::ModeRecordCount.addr + 100;  // inside the mode table
    // When connecting, the fault must be in place beforehand. For the load it is added after the
    // connection is accepted, since the connection's own reads pass over the same address and
    // would trip it too early.
    if (!load) vi->AddFault(unplug);
    if (!load) {
      ASSERT_TRUE(ConnectRunning());
    } else {
      ASSERT_TRUE(ConnectAccepted());
      ASSERT_TRUE(form->N3->menuAction()->isEnabled());
      vi->AddFault(unplug);
      // The answer is queued before the click, because mouseClick runs the button's handler before
      // it returns.
      prompts.answers = {true};
      QTest::mouseClick(form->Button2, Qt::LeftButton);
    }
    EXPECT_TRUE(WaitForStatus(QStringLiteral("Нет связи с прибором!"), 2000));
    EXPECT_FALSE(form->N3->menuAction()->isEnabled());
    EXPECT_FALSE(form->Panel1->isVisible());
    EXPECT_FALSE(form->Timer2->isActive());
    EXPECT_TRUE(form->N1->menuAction()->isEnabled());
    // The form goes before the next pass starts a new instrument, so both passes begin from a
    // fresh pair.
    form.reset();
  }
}

TEST_F(FormTest, AboutBoxShowsItsTextAndClosesWithOk) {
  ASSERT_TRUE(MakeForm(QString()));
  auto* about = form->FindForm<TAboutBox>();
  ASSERT_NE(about, nullptr);
  bool seen = false;
  // Scheduled before the box opens, because the trigger below does not return while the modal box
  // is up. The box's own event loop runs this code, and the references it captures stay valid for
  // that time.
  QTimer::singleShot(0, about, [&] {
    seen = about->isVisible() && about->isModal();
    EXPECT_EQ(about->windowTitle(), QStringLiteral("О программе"));
    auto* label = about->findChild<QLabel*>("Label1");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), QStringLiteral("Программа юстировки приборов безопасности ЭРМ-3 и ЭРН-3"));
    // the version below the title, above the button
    auto* version = about->findChild<QLabel*>("Label2");
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(version->text(), ProgramVersionText());
    EXPECT_GT(version->geometry().top(), label->geometry().bottom());
    auto* ok = about->findChild<QPushButton*>("OKButton");
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->text(), QStringLiteral("OK"));
    EXPECT_TRUE(ok->isDefault());
    // Ends the modal loop, which lets the trigger that opened the box return.
    ok->click();
  });
  form->N23->trigger();
  // Proves that the checks inside the timer callback ran while the box was open and modal;
  // otherwise the test could pass without making them.
  EXPECT_TRUE(seen);
  EXPECT_FALSE(about->isVisible());
}

TEST_F(FormTest, ClosingWithoutAConnectionAsksNothing) {
  ASSERT_TRUE(MakeForm(QString()));
  form->SpeedButton1->click();
  EXPECT_FALSE(form->isVisible());
  // With nothing connected there is nothing to confirm, so the window closes without a single
  // prompt.
  EXPECT_TRUE(prompts.shown.isEmpty());
}

TEST_F(FormTest, CtrlQClosesTheWindowAlsoWhileConnected) {
  ASSERT_TRUE(Connect());
  ASSERT_TRUE(form->Timer2->isActive());
  ASSERT_FALSE(form->N1->menuAction()->isEnabled());  // "Соединить с" is off while connected
  // the key itself, through the window's shortcut map, as the engineer presses it
  form->activateWindow();
  // A shortcut is matched in the active window, so the form is made active before the key is sent.
  QApplication::setActiveWindow(form.get());
  QTest::keyClick(form.get(), Qt::Key_Q, Qt::ControlModifier);
  QApplication::processEvents();
  EXPECT_FALSE(form->isVisible());
  // The fixture still owns the closed form, so the poll must be stopped by the closing itself, not
  // by the form's destruction.
  EXPECT_FALSE(form->Timer2->isActive());
}

TEST_F(FormTest, CtrlQBeforeAConnectionClosesTheWindowToo) {
  MakeForm(QString());
  QApplication::setActiveWindow(form.get());
  // Here the connection menu N1 is still enabled, so together with the test above the key is
  // covered in both states of that menu.
  QTest::keyClick(form.get(), Qt::Key_Q, Qt::ControlModifier);
  QApplication::processEvents();
  EXPECT_FALSE(form->isVisible());
}

}  // namespace
}  // namespace erm::test
