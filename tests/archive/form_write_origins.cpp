// What made each write of the window program, as the archive's journal keeps it: every window's write,
// made by the click or key an engineer makes, against the virtual instrument with a recorder on an
// SQLite archive in a temporary folder. Each write is a line with the button or menu command and its
// window, and the fields it wrote; a write cut by a pulled cable is a failed line with its origin.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <functional>

#include "FormFixture.h"
#include "archive/ArchiveRecorder.h"
#include "archive/ArchiveStore.h"
#include "calib/forms/AzimutJust.h"
#include "calib/forms/DlinaJust2.h"
#include "calib/forms/JustVyletVes.h"
#include "calib/forms/JustWind.h"
#include "calib/forms/KrenJust.h"
#include "calib/forms/LEP_Protect_.h"
#include "charts/forms/LoadChartEditor.h"
#include "config/ConfigBlocks.h"
#include "config/forms/Config__.h"
#include "config/forms/SensConfig.h"
#include "config/forms/Tarvik2.h"
#include "controls/ExtEdit.h"
#include "logger/forms/RegistrInfo_.h"
#include "record/AdjustmentArea.h"
#include "record/AreaText.h"
#include "session/AdjustmentFile.h"
#include "simulator/forms/KranSimuljatop.h"

namespace erm::test {
namespace {

// every sensor, so that every adjustment dialog can be opened
constexpr uint16_t kAllSensors = CraneFlags::TelescopicBoom | CraneFlags::AzimuthSensor | CraneFlags::TiltSensor |
                                 CraneFlags::PowerLineSensor | CraneFlags::WindSensor;

// Fixture with a recorder writing to an archive and a second store reading the same file. A test
// performs an action, then asks NewLines for what that action added to the journal.
class WriteOrigins : public FormTest {
 protected:
  void SetUp() override {
    FormTest::SetUp();
    ASSERT_TRUE(StartProfile());
    vi->Poke(mem::CraneFlags.addr, Le16(kAllSensors));
    // The flags are set both in the stored configuration and in the live block, and before the
    // main window is built, so that the two places agree on which sensors exist.
    vi->Poke(mem::LiveBlock.addr + live::Flags, Le16(kAllSensors));
    ASSERT_TRUE(MakeForm(vi->PortName()));
    TArchiveLocation archive;
    archive.file = dir.filePath(QStringLiteral("archive.sqlite"));
    recorder = std::make_unique<TArchiveRecorder>(form->Session(), archive, archive);
    // Collects the recorder's own failures, so the test can tell at its end that no line was lost
    // without notice. The function refers to the fixture, and TearDown destroys the recorder while
    // the fixture still exists.
    QObject::connect(recorder.get(), &TArchiveRecorder::Failed, [this](const QString& t) { failures << t; });
    store.Open(archive);
  }
  void TearDown() override {
    // The recorder was built on the main window's session, so it has to go before the base class
    // takes its own objects down.
    recorder.reset();
    FormTest::TearDown();
  }

  // The menu's title on the menu bar, then the item, each clicked with the mouse.
  void ChooseMenu(QMenu* menu, QAction* item) {
    QMenuBar* bar = form->menuBar();
    ASSERT_TRUE(menu->menuAction()->isEnabled()) << menu->objectName().toStdString();
    // The menu must really be visible before its item is clicked, and gone again before the
    // function returns; each wait is limited to two seconds. A failed ASSERT here returns from
    // this helper only.
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menu->menuAction()).center());
    ASSERT_TRUE(WaitUntil([&] { return menu->isVisible(); }, 2000));
    ASSERT_TRUE(item->isEnabled()) << item->objectName().toStdString();
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
    ASSERT_TRUE(WaitUntil([&] { return !menu->isVisible(); }, 2000));
  }
  template <class T>
  T* Open(QMenu* menu, QAction* item) {
    ChooseMenu(menu, item);
    T* w = form->FindForm<T>();
    EXPECT_TRUE(w && WaitUntil([&] { return w->isVisible(); }, 3000)) << item->objectName().toStdString();
    if (w) {
      // The window is made active because the keys that follow go to it, and because a write
      // without a named origin is attributed to the active window.
      w->activateWindow();
      QTest::qWaitForWindowActive(w);
    }
    return w;
  }
  // Aims 8 pixels from the left edge at half the height, where the mark of a check box or radio
  // button is. The centre of a wide one can lie beyond its text, where a click may not count.
  static void Click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(8, w->height() / 2)); }
  // Clicks into the edit, replaces its text and presses Enter.
  static void Type(QLineEdit* edit, const QString& text) {
    QTest::mouseClick(edit, Qt::LeftButton);
    edit->selectAll();
    Keys(edit, text);
    QTest::keyClick(edit, Qt::Key_Return);
  }

  // The journal lines written since the last call.
  QList<TJournalRow> NewLines() {
    // The journal is read through another store, so the recorder must first write out what it
    // still holds.
    recorder->Flush();
    const QList<TJournalRow> all = store.Journal(recorder->VisitId());
    // Skips the lines already handed out. With seen at 3 and five lines in the journal it returns
    // the last two and moves seen to 5, so each line is given to one caller only.
    const QList<TJournalRow> fresh = all.mid(seen);
    seen = int(all.size());
    return fresh;
  }

  QTemporaryDir dir;
  std::unique_ptr<TArchiveRecorder> recorder;
  TArchiveStore store;
  QStringList failures;
  int seen = 0;
};

// One row of the table: an action and what the journal must hold after it. The rows run in order
// and share one main window and one instrument, so a row can rely on what an earlier one left.
struct GuiWrite {
  const char* what;            // the window and the click or key
  std::function<void()> act;
  QString origin;              // of every line the act wrote
  QString fields;              // of its first line
};

TEST_F(WriteOrigins, EveryWindowsWriteIsJournalledWithWhatWasPressedAndWhereAndItsFields) {
  // a backup and its text, for the restore and the import
  const QString backup = dir.filePath(QStringLiteral("b.fjp")), text = dir.filePath(QStringLiteral("b.txt"));

  const QList<GuiWrite> table = {
      {"main window: Соединить с → Имитатором прибора",
       [&] {
         // This row has to be the first, as the others need the connection it makes. It also
         // prepares the backup and the text file, and neither may add a line of a different
         // origin, since the loop checks the origin of each new line.
         ChooseMenu(form->N1, form->N12);
         ASSERT_TRUE(form->Panel1->isVisible());
         ASSERT_TRUE(WaitTicks(2));
         ASSERT_TRUE(SaveAdjustmentFile(backup, nullptr).ok);
         TAdjustmentArea area;
         ASSERT_TRUE(ReadAreaFromInstrument(area, nullptr));
         QString message;
         ASSERT_TRUE(SaveAreaTextFile(text, area, message)) << message.toStdString();
       },
       QStringLiteral("Соединить с → Имитатором прибора (главное окно)"), QStringLiteral("command mailbox")},
      {"load charts: the crane name typed, ПРИМЕНИТЬ clicked",
       [&] {
         form->Edit1->setFocus();
         form->Edit1->selectAll();
         Keys(form->Edit1, QStringLiteral("KC-2"));
         QTest::mouseClick(form->Button4, Qt::LeftButton);
       },
       QStringLiteral("ПРИМЕНИТЬ (грузовые характеристики)"), QStringLiteral("Наименование крана")},
      {"outreach and load: a value typed with Enter",
       [&] {
         // The chosen cell decides which record the typed value belongs to: the expected field is
         // Records[2].Points[1]. The dialog is left open, because the next two rows go on working
         // in it.
         form->ChartEditor().SelectCell(3, 2);
         auto* d = Open<TJustVylet_Form>(form->N6, form->N8);
         ASSERT_TRUE(d);
         Type(d->findChild<TSpinExtEdit*>(QStringLiteral("Vyl_Zero")), QStringLiteral("11"));
       },
       QStringLiteral("ввод значения (Юстировка вылета и веса груза)"),
       QStringLiteral("TAdjustmentTable.Records[2].Points[1].Outreach")},
      {"outreach and load: the load limitation switched off",
       [&] {
         // Switching the limitation off asks for confirmation, and the queued Yes lets the write
         // go ahead. The following row closes the dialog and expects the permission to be
         // withdrawn by a write of its own.
         prompts.answers = {true};
         Click(form->FindForm<TJustVylet_Form>()->CheckBox1);
       },
       QStringLiteral("ВСЕГДА разрешать работу! (Юстировка вылета и веса груза)"),
       QStringLiteral("TLiveBlock")},
      {"outreach and load: closed by Escape, the permission taken back",
       [&] { QTest::keyClick(form->FindForm<TJustVylet_Form>(), Qt::Key_Escape); },
       QStringLiteral("закрытие (Юстировка вылета и веса груза)"),
       QStringLiteral("TLiveBlock")},
      {"length: a reading typed with Enter",
       [&] {
         auto* d = Open<TDlinaJust2_Form>(form->N6, form->N7);
         ASSERT_TRUE(d);
         // The first edit, index 0 in the array, appears in the journal as [1]. Enter commits the
         // value before Escape closes the dialog.
         Type(d->Readings[0], QStringLiteral("1.5"));
         QTest::keyClick(d, Qt::Key_Escape);
       },
       QStringLiteral("ввод значения (Юстировка длины стрелы)"),
       QStringLiteral("LengthPointReadings.[1]")},
      {"azimuth: Применить",
       [&] {
         auto* d = Open<TAzimutJust_Form>(form->N6, form->N13);
         ASSERT_TRUE(d);
         // Nothing is changed beforehand, so the button has to write even when the values are the
         // same.
         QTest::mouseClick(d->Button3, Qt::LeftButton);
         QTest::keyClick(d, Qt::Key_Escape);
       },
       QStringLiteral("Применить (Юстировка азимута)"),
       QStringLiteral("TSensorCalibration (Азимут)")},
      {"tilt: the cut-off ticked, ПРИМЕНИТЬ",
       [&] {
         auto* d = Open<TKrenJust_Form>(form->N6, form->N25);
         ASSERT_TRUE(d);
         Click(d->CheckBox1);
         QTest::mouseClick(d->Button3, Qt::LeftButton);
         QTest::keyClick(d, Qt::Key_Escape);
       },
       QStringLiteral("ПРИМЕНИТЬ (Юстировка кренов платформы)"),
       QStringLiteral("TSensorCalibration (Продольный крен платформы)")},
      {"power line: the search mode ticked, OK",
       [&] {
         auto* d = Open<TLEP_Protect_Form>(form->N6, form->N26);
         ASSERT_TRUE(d);
         Click(d->RadioButton2);
         QTest::mouseClick(d->BitBtn1, Qt::LeftButton);
       },
       QStringLiteral("OK (Юстировка защиты от ЛЭП)"),
       QStringLiteral("PowerLineCodes")},
      {"wind: a value stepped up, ПРИМЕНИТЬ",
       [&] {
         auto* d = Open<TJustWind_Form>(form->N6, form->N21);
         ASSERT_TRUE(d);
         QTest::mouseClick(d->SpinExtEdit8->upButton(), Qt::LeftButton);
         QTest::mouseClick(d->SpeedButton2, Qt::LeftButton);
         QTest::keyClick(d, Qt::Key_Escape);
       },
       QStringLiteral("ПРИМЕНИТЬ (Юстировка силы ветра)"), QStringLiteral("TSensorCalibration (Сила ветра)")},
      {"crane configuration: a cut-off ticked, ПРИМЕНИТЬ",
       [&] {
         auto* d = Open<TConfig_Form>(form->N18, form->N19);
         ASSERT_TRUE(d);
         Click(d->CheckBox6);
         QTest::mouseClick(d->SpeedButton2, Qt::LeftButton);
         QTest::keyClick(d, Qt::Key_Escape);
       },
       QStringLiteral("ПРИМЕНИТЬ (Конфигурация крана)"), QStringLiteral("TCraneConfig")},
      {"sensor configuration: a selector stepped with the keyboard, ПРИМЕНИТЬ",
       [&] {
         auto* d = Open<TSens_Config_Form>(form->N18, form->N9);
         ASSERT_TRUE(d);
         // The selector gets the focus first so that the Down key changes its choice instead of
         // going elsewhere.
         d->ComboBox7->setFocus();
         QTest::keyClick(d->ComboBox7, Qt::Key_Down);
         QTest::mouseClick(d->SpeedButton2, Qt::LeftButton);
         QTest::keyClick(d, Qt::Key_Escape);
       },
       QStringLiteral("ПРИМЕНИТЬ (Конфигуация датчиков)"), QStringLiteral("TCraneConfig")},
      {"indication: the other choice clicked",
       [&] {
         auto* d = form->FindForm<TTarvik2_Form>();
         ASSERT_TRUE(d);
         vi->Poke(mem::WeightIndication.addr, {0x00});  // the load capacity while released
         // The timer is set before the menu click so that its body runs while the dialog opened by
         // that click is up. The clicks inside could not wait until ChooseMenu returns if the
         // dialog holds the caller.
         QTimer::singleShot(0, d, [&, d] {
           // the first opening writes the stored byte back as its choice, a line of its own
           const QList<TJournalRow> opening = NewLines();
           // Taking the opening's line here removes it from the batch, so the loop sees only the
           // lines made by the click. The byte was poked straight into memory and leaves no line
           // itself.
           ASSERT_EQ(opening.size(), 1);
           EXPECT_EQ(opening[0].origin, QStringLiteral("открытие (Индикация веса груза)"));
           Click(d->RadioButton1);
           QTest::mouseClick(d->SpeedButton1, Qt::LeftButton);
         });
         ChooseMenu(form->N18, form->N29);
       },
       QStringLiteral("Показывать: вес груза / грузоподъемность (Индикация веса груза)"), QStringLiteral("WeightIndication")},
      {"logger identification: a row typed, ПРИМЕНИТЬ",
       [&] {
         auto* d = Open<TRegInfo_Form>(form->N14, form->N15);
         ASSERT_TRUE(d);
         // The identification panel has to be waited for before anything is typed into its edits.
         ASSERT_TRUE(WaitUntil([&] { return d->Panel1->isVisible(); }, 3000));
         d->Edit1->setFocus();
         Keys(d->Edit1, QStringLiteral("7"));
         QTest::mouseClick(d->SpeedButton3, Qt::LeftButton);
         QTest::keyClick(d, Qt::Key_Escape);
       },
       QStringLiteral("ПРИМЕНИТЬ (Идентификационная информация)"), QStringLiteral("TLoggerIdentity")},
      {"logger initialisation: Ctrl+Delete",
       [&] {
         prompts.answers = {false, true, false};  // no save, erase, keep the identification
         form->activateWindow();
         // A shortcut is handled only by the active window, and the dialogs of the earlier rows
         // have taken the activation from the main one.
         ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
         QTest::keyClick(form.get(), Qt::Key_Delete, Qt::ControlModifier);
         ASSERT_EQ(prompts.Texts().size(), 3) << prompts.Texts().join('\n').toStdString();
       },
       QStringLiteral("Регистратор параметров → Инициализировать регистратор (главное окно)"),
       QStringLiteral("TLiveBlock")},
      {"restore from a file: Ctrl+L",
       [&] {
         prompts.paths = {backup};
         // One queued Yes answers the question about replacing the adjustment. The file is the
         // backup written by the first row, so the restore puts back the values from before the
         // edits made in between.
         prompts.answers = {true};
         form->activateWindow();
         ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
         QTest::keyClick(form.get(), Qt::Key_L, Qt::ControlModifier);
         ASSERT_TRUE(WaitTicks(1));
       },
       QStringLiteral("Файл → Загрузить юстировку из файла в прибор (главное окно)"),
       QStringLiteral("TModeTable.RecordCount")},
      {"import from a text: its menu command",
       [&] {
         prompts.paths = {text};
         prompts.answers = {true};
         ChooseMenu(form->N3, form->NImportText);
         ASSERT_TRUE(WaitTicks(1));
       },
       QStringLiteral("Файл → Импорт юстировки из текста… (главное окно)"),
       QStringLiteral("TModeTable.RecordCount")},
      {"crane simulator: opened from its menu",
       [&] { ASSERT_TRUE(Open<TKranSimuljtor_Form>(form->N10, form->N11)); },
       QStringLiteral("открытие, имитация включена (Имитатор крана)"),
       QStringLiteral("simulator switch")},
      {"crane simulator: closed by Escape",
       [&] { QTest::keyClick(form->FindForm<TKranSimuljtor_Form>(), Qt::Key_Escape); },
       QStringLiteral("закрытие, имитация выключена (Имитатор крана)"),
       QStringLiteral("simulator switch")},
  };
  for (const GuiWrite& row : table) {
    SCOPED_TRACE(row.what);
    prompts.shown.clear();
    row.act();
    // An ASSERT inside an action leaves only that function, so the failure is looked up here.
    // Going on would blame the later rows for the state a broken one left behind.
    if (HasFatalFailure()) return;
    const QList<TJournalRow> lines = NewLines();
    ASSERT_FALSE(lines.isEmpty()) << "nothing journalled";
    for (const TJournalRow& l : lines) {
      // The origin and the result are required of each line of the action, while the fields are
      // compared for the first line alone, since one action may write several blocks.
      EXPECT_EQ(l.origin, row.origin) << l.fields.toStdString();
      EXPECT_TRUE(l.ok) << l.fields.toStdString();
    }
    EXPECT_EQ(lines[0].fields, row.fields);
  }
  EXPECT_TRUE(failures.isEmpty()) << failures.join('\n').toStdString();

  // a write that no handler names (a window's code that forgot to) is named by the active window
  auto* wind = Open<TJustWind_Form>(form->N6, form->N21);
  ASSERT_TRUE(wind);
  // Calls the write directly, past the handlers that would name it. While the wind dialog is
  // active its title alone is the origin; once it is closed the main window's name takes over.
  ASSERT_TRUE(WriteWeightIndication(true));
  QList<TJournalRow> unnamed = NewLines();
  ASSERT_EQ(unnamed.size(), 1);
  EXPECT_EQ(unnamed[0].origin, QStringLiteral("Юстировка силы ветра"));
  QTest::keyClick(wind, Qt::Key_Escape);
  form->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  ASSERT_TRUE(WriteWeightIndication(false));
  unnamed = NewLines();
  ASSERT_EQ(unnamed.size(), 1);
  EXPECT_EQ(unnamed[0].origin, QStringLiteral("главное окно"));

  // the cable pulled while "Применить" of the azimuth writes: the cut write is a failed line of its own
  auto* d = Open<TAzimutJust_Form>(form->N6, form->N13);
  ASSERT_TRUE(d);
  // The fault applies to write frames only, so opening the dialog can still read its values. The
  // range is inclusive, hence the minus one after end().
  vi->AddFault({vi::FaultKind::Unplug, vi::FrameKind::Write, mem::AzimuthCalibration.addr, mem::AzimuthCalibration.end() - 1});
  QTest::mouseClick(d->Button3, Qt::LeftButton);
  ASSERT_TRUE(WaitForStatus(QStringLiteral("Нет связи с прибором!")));
  const QList<TJournalRow> cut = NewLines();
  // Exactly one line is expected: after the cut write the button must neither try again nor go on
  // to another block. The line still names the button and the field, along with the reason for the
  // failure.
  ASSERT_EQ(cut.size(), 1);
  EXPECT_FALSE(cut[0].ok);
  EXPECT_FALSE(cut[0].failure.isEmpty());
  EXPECT_EQ(cut[0].origin, QStringLiteral("Применить (Юстировка азимута)"));
  EXPECT_EQ(cut[0].fields, QStringLiteral("TSensorCalibration (Азимут)"));
}

}  // namespace
}  // namespace erm::test
