// The cable pulled in the middle of every command that stops the poll for its transfer, each command
// driven as the engineer drives it: the command's own message comes first, with the window still
// connected; when the command returns the window shows the lost link (panels hidden, "Нет связи с
// прибором!", the menus of a window before a connection, the bar empty), nothing more goes over the
// line, the port is closed and "Соединить с" connects again.
#include <sys/resource.h>

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <functional>

#include "../calib/CalibFormTest.h"
#include "charts/forms/LoadChartEditor.h"
#include "record/AdjustmentArea.h"
#include "record/AreaText.h"
#include "link/Port.h"
#include "session/AdjustmentFile.h"

namespace erm::test {
namespace {

const QString kLinkLost = QStringLiteral("Нет связи с прибором!");

// The scripted prompts, also noting whether the main window still had its connected look when each
// message or question was shown.
class WatchingPrompts : public ScriptedPrompts {
 public:
  std::function<bool()> connectedLook;
  QList<bool> lookWhenShown;
  void Message(const QString& caption, const QString& text, PromptIcon icon, PromptButton button) override {
    lookWhenShown << connectedLook();
    ScriptedPrompts::Message(caption, text, icon, button);
  }
  bool AskYesNo(const QString& caption, const QString& text, PromptIcon icon) override {
    lookWhenShown << connectedLook();
    return ScriptedPrompts::AskYesNo(caption, text, icon);
  }
};

class LinkLoss : public CalibFormTest {
 public:
  // what the table's commands drive
  using CalibFormTest::ChooseMenu;
  using FormTest::form;
  using FormTest::Keys;
  using FormTest::vi;

 protected:
  void SetUp() override {
    CalibFormTest::SetUp();
    SetPrompts(&watching);
    watching.connectedLook = [this] { return form->Panel1->isVisible() && form->Panel2->isVisible(); };
    ASSERT_TRUE(dir.isValid());
  }

  // The frame that holds addr, of the given kind, and every later one of it goes unanswered, as on
  // a line cut there: the link's two attempts both fail at it.
  void CutAt(bool write, uint32_t addr) {
    vi::FaultRule cut;
    cut.kind = vi::FaultKind::Lost;
    cut.frames = write ? vi::FrameKind::Write : vi::FrameKind::Read;
    cut.addrLo = cut.addrHi = addr;
    vi->AddFault(cut);
  }

  // Types into a cell of the load chart editor through its cell editor, as the keyboard does.
 public:
  void TypeCell(int r, int c, const QString& keys) {
    form->ChartEditor().SelectCell(r, c);
    auto* line = qobject_cast<QLineEdit*>(form->StringGrid1->indexWidget(form->StringGrid1->currentIndex()));
    ASSERT_NE(line, nullptr) << "no cell editor at " << r << "," << c;
    Keys(line, keys);
  }

  QString File(const QString& name, const QByteArray& bytes) {
    QFile f(dir.filePath(name));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return f.fileName();
  }

  // The window as before a connection, with the lost link said in its middle.
  void ExpectLostLinkLook() {
    EXPECT_TRUE(form->Label1->isVisible());
    EXPECT_EQ(form->Label1->text(), kLinkLost);
    EXPECT_FALSE(form->Panel1->isVisible());
    EXPECT_FALSE(form->Panel2->isVisible());
    EXPECT_FALSE(form->Panel4->isVisible());
    EXPECT_FALSE(form->StringGrid1->isVisible());
    EXPECT_TRUE(form->N1->menuAction()->isEnabled());
    EXPECT_EQ(form->N1->title(), QStringLiteral("    Соединить с     "));
    EXPECT_FALSE(form->N3->menuAction()->isEnabled());
    EXPECT_FALSE(form->N6->menuAction()->isEnabled());
    EXPECT_FALSE(form->N14->menuAction()->isEnabled());
    EXPECT_FALSE(form->N18->menuAction()->isEnabled());
    EXPECT_TRUE(form->N10->menuAction()->isEnabled());
    EXPECT_FALSE(form->N11->isEnabled());
    EXPECT_FALSE(form->Timer2->isActive());
    EXPECT_EQ(form->ProgressBar1->value(), 0);
    EXPECT_FALSE(form->RemainingLabel->isVisible());
    EXPECT_FALSE(PortIsOpen());
  }

  WatchingPrompts watching;
  QTemporaryDir dir;
};

struct Command {
  const char* name;
  bool cutWrite;
  uint32_t cutAddr;
  // readies the instrument and the answers, then runs the command as the engineer does
  std::function<void(LinkLoss&)> run;
  QStringList texts;  // the command's messages and questions, in order
  int beeps;          // the file commands beep as they end; ПРИМЕНИТЬ only for a table written
};

void PrintTo(const Command& c, std::ostream* os) { *os << c.name; }

void Click(QPushButton* button) { QTest::mouseClick(button, Qt::LeftButton); }

class EveryPausingCommand : public LinkLoss, public ::testing::WithParamInterface<Command> {};

TEST_P(EveryPausingCommand, EndsInTheLostLinkAfterItsOwnMessage) {
  const Command& c = GetParam();
  ASSERT_TRUE(Connect());
  vi->ClearWireLog();
  CutAt(c.cutWrite, c.cutAddr);

  c.run(*this);

  // at once, before any event is processed: the command ends in the lost link
  EXPECT_EQ(watching.Texts(), c.texts);
  EXPECT_EQ(watching.lookWhenShown, QList<bool>(c.texts.size(), true)) << "a message came after the lost link";
  EXPECT_EQ(watching.beeps, c.beeps);
  ExpectLostLinkLook();

  // the cut frame, on both attempts, is the last the line carried; nothing follows it
  const QList<Frame> frames = Frames();
  ASSERT_FALSE(frames.isEmpty());
  const Frame last = frames.last();
  EXPECT_EQ(last.write, c.cutWrite);
  EXPECT_TRUE(last.addr <= c.cutAddr && c.cutAddr < last.addr + last.n) << last;
  int cutSeen = 0;
  for (const Frame& f : frames) cutSeen += f.bytes == last.bytes;
  EXPECT_EQ(cutSeen, kAttempts);
  WaitProcessingEvents(kPollIntervalMs * 3 / 2);  // a poll that ran on would have sent its frames
  EXPECT_EQ(Frames().size(), frames.size()) << "frames sent after the loss";
  ExpectLostLinkLook();

  // and the way back: the line mended, "Соединить с" connects again
  vi->ClearFaults();
  ASSERT_TRUE(ChooseMenu(form->N1, form->N12));
  EXPECT_TRUE(form->Panel1->isVisible());
  EXPECT_TRUE(form->Timer2->isActive());
  EXPECT_FALSE(form->Label1->isVisible());
}

const Command kCommands[] = {
    {"AdjustmentSave", false, 0x7400,
     [](LinkLoss& t) {
       t.watching.paths << t.dir.filePath("crane");
       ASSERT_TRUE(t.ChooseMenu(t.form->N3, t.form->N4));
     },
     {"Save Error !!!"}, 1},
    {"AdjustmentRestore", true, 0x7400,
     [](LinkLoss& t) {
       // a backup of this instrument as it is
       t.watching.paths << t.File("crane.fjp", t.vi->Peek(mem::AdjustmentImageSave.addr, mem::AdjustmentImageSave.len));
       t.watching.answers << true;
       ASSERT_TRUE(t.ChooseMenu(t.form->N3, t.form->N5));
     },
     {QStringLiteral("Существующая юстировка будет заменена! Продолжить?"),
      QStringLiteral("Ошибка загрузки юстировки в прибор! Нет связи с прибором!\n"
                     "Юстировка в приборе загружена не полностью: у прибора нет действующего режима, пока "
                     "загрузка юстировки не будет выполнена успешно.")}, 1},
    {"ProtocolPrint", false, 0x7400,
     [](LinkLoss& t) { ASSERT_TRUE(t.ChooseMenu(t.form->N3, t.form->NProtocolPrint)); },
     {"Нет связи с прибором!"}, 0},
    {"TextExport", false, 0x7400,
     [](LinkLoss& t) {
       t.watching.paths << t.dir.filePath("crane.txt");
       ASSERT_TRUE(t.ChooseMenu(t.form->N3, t.form->NExportText));
     },
     {"Нет связи с прибором!"}, 0},
    {"TextImport", true, 0x7400,
     [](LinkLoss& t) {
       // the text of this instrument's adjustment as it is
       TAdjustmentArea area;
       const QByteArray now = t.vi->Peek(mem::AdjustmentImageSave.addr, mem::AdjustmentImageSave.len);
       std::copy(now.begin(), now.end(), area.bytes.begin());
       t.watching.paths << t.File("crane.txt", AreaToText(area).toUtf8());
       t.watching.answers << true;
       ASSERT_TRUE(t.ChooseMenu(t.form->N3, t.form->NImportText));
     },
     {QStringLiteral("Существующая юстировка будет заменена! Продолжить?"),
      QStringLiteral("Ошибка загрузки юстировки в прибор! Нет связи с прибором!\n"
                     "Юстировка в приборе загружена не полностью: у прибора нет действующего режима, пока "
                     "загрузка юстировки не будет выполнена успешно.")}, 1},
    {"LoggerSave", false, mem::LoggerImage.addr + 0x4000,
     [](LinkLoss& t) {
       t.watching.paths << t.dir.filePath("logger");
       ASSERT_TRUE(t.ChooseMenu(t.form->N14, t.form->N27));
     },
     {"Save Error !!!"}, 1},
    {"LoggerLoad", true, mem::LoggerImage.addr + 0x4000,
     [](LinkLoss& t) {
       t.watching.paths << t.File("logger.nkp", t.vi->Peek(mem::LoggerImage.addr, mem::LoggerImage.len));
       t.form->N30Click();  // the entry is hidden, and so disabled: no click or key reaches it
     },
     {"Read Error !!!"}, 1},
    {"ChartLoad", false, mem::ModeTable.addr + 560,
     [](LinkLoss& t) {
       t.watching.answers << true;
       Click(t.form->Button2);
     },
     {"Данные будут загружены из прибора! Продолжить?"}, 0},
    {"ChartApplyName", true, mem::CraneName.addr,
     [](LinkLoss& t) {
       t.Keys(t.form->Edit1, QStringLiteral("7"));
       Click(t.form->Button4);
     },
     {}, 0},
    {"ChartApplyTable", true, mem::ModeTable.addr + 560,
     [](LinkLoss& t) {
       const QStringList row = {"1", "2", "30", "5", "12", "7", "9", "11", "5", "16", "2.5"};
       for (int c = 0; c < row.size(); ++c) t.TypeCell(2, c, row[c]);
       Click(t.form->Button4);
     },
     {}, 0},
};

INSTANTIATE_TEST_SUITE_P(Commands, EveryPausingCommand, ::testing::ValuesIn(kCommands),
                         [](const ::testing::TestParamInfo<Command>& info) { return std::string(info.param.name); });

// The cable pulled out (the line hangs up) during the logger save: once "Save Error !!!" has been
// said the program closes the port and stops, using next to no processor time while it waits for
// the engineer.
TEST_F(LinkLoss, APulledCableLeavesNoPortOpenAndNoBusyLoop) {
  ASSERT_TRUE(Connect());
  ASSERT_TRUE(WaitTicks(1));
  vi::FaultRule pull;
  pull.kind = vi::FaultKind::Unplug;
  pull.frames = vi::FrameKind::Read;
  pull.addrLo = pull.addrHi = mem::LoggerImage.addr + 0x4000;
  vi->AddFault(pull);
  watching.paths << dir.filePath("logger");
  ASSERT_TRUE(ChooseMenu(form->N14, form->N27));
  EXPECT_EQ(watching.Texts(), QStringList{"Save Error !!!"});
  ExpectLostLinkLook();

  rusage before{}, after{};
  getrusage(RUSAGE_THREAD, &before);
  WaitProcessingEvents(1000);
  getrusage(RUSAGE_THREAD, &after);
  const auto us = [](const rusage& r) {
    return (r.ru_utime.tv_sec + r.ru_stime.tv_sec) * 1000000LL + r.ru_utime.tv_usec + r.ru_stime.tv_usec;
  };
  EXPECT_LT(us(after) - us(before), 200000) << "the window's thread kept busy for a second after the loss";
  ExpectLostLinkLook();
}

}  // namespace
}  // namespace erm::test
