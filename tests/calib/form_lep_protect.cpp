// "Юстировка защиты от ЛЭП" against the virtual instrument: what it reads when it opens, the frames
// of an apply with and without a change of the automatic range search, also twice in one opening, and
// a failed opening read.
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include "CalibDialogTest.h"
#include "calib/forms/LEP_Protect_.h"

namespace erm::test {
namespace {

constexpr uint16_t kFlags = CraneFlags::BoomCrane | CraneFlags::PowerLineSensor;

class LepProtectTest : public CalibDialogTest {
 protected:
  void SetUp() override {
    CalibDialogTest::SetUp();
    StartWith(kFlags, 0x00);
  }

  void StartWith(uint16_t flags, uint8_t startRange) {
    ConnectWith(flags);
    // codes 100, 200, ... as warning/prohibiting pairs
    QByteArray codes;
    for (int i = 0; i < 10; ++i) codes += Le16(uint16_t(100 * (i + 1)));
    vi->Poke(mem::PowerLineCodes.addr, codes);
    vi->Poke(mem::PowerLineStartRange.addr, {startRange});
    dlg = form->FindForm<TLEP_Protect_Form>();
    ASSERT_NE(dlg, nullptr);
  }

  void Open() {
    mark = Mark();
    OpenFromMenu(form->N26);
    ASSERT_TRUE(dlg->isVisible());
  }

  QList<Frame> Sent() const { return TransfersFrom(mark); }
  QByteArray Mailbox(int i) const {
    const QList<Frame> t = Sent();
    int seen = 0;
    for (const Frame& f : t)
      if (f.write && f.addr == mem::CommandMailbox.addr && seen++ == i) return f.data;
    return {};
  }

  TLEP_Protect_Form* dlg = nullptr;
  qsizetype mark = 0;
};

TEST_F(LepProtectTest, OpeningReadsCodesAndStartRangeAndFillsTheControls) {
  vi->Poke(mem::PowerLineStartRange.addr, {0x01});
  Open();
  EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Юстировка защиты от ЛЭП"));
  EXPECT_EQ(Sent(), (QList<Frame>{R(mem::PowerLineCodes.addr, 20), R(mem::PowerLineStartRange.addr, 1)}));
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(dlg->LEP_WRN[size_t(i)]->text(), QString(" %1").arg(100 * (2 * i + 1)));
    EXPECT_EQ(dlg->LEP_PRT[size_t(i)]->text(), QString(" %1").arg(100 * (2 * i + 2)));
    EXPECT_EQ(dlg->LEP_WRN[size_t(i)]->objectName(), QString("LEP_WRN_%1").arg(i + 1));
    EXPECT_EQ(dlg->LEP_WRN[size_t(i)]->toolTip(), kEnterHint);
  }
  EXPECT_TRUE(dlg->CheckBox1->isChecked());  // PowerLineAutoRangeOff clear
  EXPECT_TRUE(dlg->RadioButton2->isChecked());
  EXPECT_FALSE(dlg->BitBtn2->isEnabled());
  EXPECT_TRUE(dlg->Timer1->isActive());
  EXPECT_EQ(dlg->Timer1->interval(), 300);

  // the present code, from the live block the main window polls
  vi->Poke(mem::LiveBlock.addr + live::AuxReading, {0x34, 0x12});
  ASSERT_TRUE(WaitUntil([&] { return dlg->StaticText1->text() == QStringLiteral("Текущий код: 4660"); }));

  // a second choice of the entry only brings it to the front
  const qsizetype before = Mark();
  form->N26->trigger();
  EXPECT_TRUE(Transfers(Frames().mid(before)).isEmpty());
}

TEST_F(LepProtectTest, ApplyingACodeWritesTheBlockTheStartRangeAndFiveRangeCommands) {
  vi->Poke(mem::PowerLineStartRange.addr, {0x01});
  Open();
  Type(dlg->LEP_WRN[1], "1200");
  Type(dlg->LEP_PRT[1], "900.5");  // halves to even: 900
  EXPECT_TRUE(dlg->BitBtn2->isEnabled());
  mark = Mark();
  QTest::mouseClick(dlg->BitBtn2, Qt::LeftButton);
  EXPECT_FALSE(dlg->BitBtn2->isEnabled());

  const uint32_t box = mem::CommandMailbox.addr;
  EXPECT_EQ(Sent(), (QList<Frame>{W(mem::PowerLineCodes.addr, 20), W(mem::PowerLineStartRange.addr, 1), W(box, 6),
                                  W(box, 6), W(box, 6), W(box, 6), W(box, 6)}));
  const QByteArray codes = vi->Peek(mem::PowerLineCodes.addr, 20);
  EXPECT_EQ(codes.mid(4, 4), QByteArray::fromHex("b0048403"));
  EXPECT_EQ(codes.mid(0, 4), QByteArray::fromHex("6400c800"));  // the others as they were
  EXPECT_EQ(vi->Peek(mem::PowerLineStartRange.addr, 1), QByteArray::fromHex("ff"));
  EXPECT_EQ(Mailbox(0), QByteArray::fromHex("0fc80064" "0000"));
  EXPECT_EQ(Mailbox(4), QByteArray::fromHex("0fe803840304"));
  // range 2 exactly as it goes down the line
  QList<QByteArray> rangeFrame;
  for (const QByteArray& f : vi->ReceivedFrames())
    if (f.startsWith(QByteArray::fromHex("c6a0001f0f")) && f.at(9) == 1) rangeFrame << f;
  ASSERT_EQ(rangeFrame.size(), 1);
  EXPECT_EQ(rangeFrame[0], QByteArray::fromHex("c6a0001f0f8403b0040135"));
  EXPECT_EQ(vi->Peek(mem::CraneFlags.addr, 2), Le16(kFlags));  // not written

  // OK with nothing changed closes without writing
  mark = Mark();
  QTest::mouseClick(dlg->BitBtn1, Qt::LeftButton);
  EXPECT_FALSE(dlg->isVisible());
  EXPECT_TRUE(Sent().isEmpty());
  EXPECT_FALSE(dlg->Timer1->isActive());
}

TEST_F(LepProtectTest, ChangedRangeSearchWritesTheFlagWordInsteadOfTheCommands) {
  Open();
  QTest::mouseClick(dlg->CheckBox1, Qt::LeftButton);  // switched off
  EXPECT_FALSE(dlg->CheckBox1->isChecked());
  EXPECT_TRUE(dlg->BitBtn2->isEnabled());
  mark = Mark();
  QTest::mouseClick(dlg->BitBtn1, Qt::LeftButton);  // OK applies, then closes
  EXPECT_FALSE(dlg->isVisible());
  EXPECT_EQ(Sent(), (QList<Frame>{W(mem::PowerLineCodes.addr, 20), W(mem::PowerLineStartRange.addr, 1),
                                  W(mem::CraneFlags.addr, 2)}));
  EXPECT_EQ(vi->Peek(mem::CraneFlags.addr, 2), Le16(kFlags | CraneFlags::PowerLineAutoRangeOff));
  EXPECT_EQ(form->Image().Flags, kFlags | CraneFlags::PowerLineAutoRangeOff);
  EXPECT_EQ(vi->Peek(mem::PowerLineStartRange.addr, 1), QByteArray::fromHex("00"));

  // opened again: unchecked from the image; the next apply of a code sends the commands again
  Open();
  EXPECT_FALSE(dlg->CheckBox1->isChecked());
  QTest::mouseClick(dlg->RadioButton2, Qt::LeftButton);
  ASSERT_TRUE(dlg->BitBtn2->isEnabled());
  mark = Mark();
  QTest::mouseClick(dlg->BitBtn2, Qt::LeftButton);
  const uint32_t box = mem::CommandMailbox.addr;
  EXPECT_EQ(Sent(), (QList<Frame>{W(mem::PowerLineCodes.addr, 20), W(mem::PowerLineStartRange.addr, 1), W(box, 6),
                                  W(box, 6), W(box, 6), W(box, 6), W(box, 6)}));
  EXPECT_EQ(vi->Peek(mem::PowerLineStartRange.addr, 1), QByteArray::fromHex("ff"));

  // toggled twice: back at the remembered state, so the commands go and the flags do not
  QTest::mouseClick(dlg->CheckBox1, Qt::LeftButton);
  QTest::mouseClick(dlg->CheckBox1, Qt::LeftButton);
  mark = Mark();
  QTest::mouseClick(dlg->BitBtn2, Qt::LeftButton);
  EXPECT_EQ(Sent().size(), 7);
  EXPECT_FALSE(Sent().contains(W(mem::CraneFlags.addr, 2)));
}

// The first apply took the new search mode: a second apply in the same opening has nothing new for
// the flag word and sends the range commands.
TEST_F(LepProtectTest, ASecondApplyAfterAChangedRangeSearchSendsTheCommands) {
  Open();
  QTest::mouseClick(dlg->CheckBox1, Qt::LeftButton);  // switched off
  mark = Mark();
  QTest::mouseClick(dlg->BitBtn2, Qt::LeftButton);
  EXPECT_EQ(Sent(), (QList<Frame>{W(mem::PowerLineCodes.addr, 20), W(mem::PowerLineStartRange.addr, 1),
                                  W(mem::CraneFlags.addr, 2)}));
  Type(dlg->LEP_WRN[0], "150");
  ASSERT_TRUE(dlg->BitBtn2->isEnabled());
  mark = Mark();
  QTest::mouseClick(dlg->BitBtn2, Qt::LeftButton);
  const uint32_t box = mem::CommandMailbox.addr;
  EXPECT_EQ(Sent(), (QList<Frame>{W(mem::PowerLineCodes.addr, 20), W(mem::PowerLineStartRange.addr, 1), W(box, 6),
                                  W(box, 6), W(box, 6), W(box, 6), W(box, 6)}));
  EXPECT_EQ(Mailbox(0), QByteArray::fromHex("0fc80096" "0000"));
  EXPECT_EQ(vi->Peek(mem::CraneFlags.addr, 2), Le16(kFlags | CraneFlags::PowerLineAutoRangeOff));
  EXPECT_TRUE(dlg->isVisible());
}

TEST_F(LepProtectTest, CancelDiscardsTheEdits) {
  Open();
  Type(dlg->LEP_WRN[0], "5000");
  mark = Mark();
  QTest::mouseClick(dlg->BitBtn3, Qt::LeftButton);
  EXPECT_FALSE(dlg->isVisible());
  EXPECT_TRUE(Sent().isEmpty());
  EXPECT_EQ(dlg->Settings().Codes.Ranges[0].Warning, 100);
  Open();
  EXPECT_EQ(dlg->LEP_WRN[0]->text(), " 100");
}

TEST_F(LepProtectTest, AFailedReadOfTheCodesStopsTheOpening) {
  Open();
  dlg->close();
  vi->Poke(mem::PowerLineCodes.addr, Le16(4321));
  vi->Poke(mem::PowerLineStartRange.addr, {0x01});
  erm::vi::FaultRule silent;
  silent.kind = erm::vi::FaultKind::NoReply;
  silent.frames = erm::vi::FrameKind::Read;
  silent.addrLo = silent.addrHi = mem::PowerLineCodes.addr;
  vi->AddFault(silent);
  form->Session().StopPoll();  // so that the lost link does not close the dialog before we look
  mark = Mark();
  form->N26->trigger();
  EXPECT_TRUE(dlg->isVisible());
  EXPECT_FALSE(dlg->Timer1->isActive());
  EXPECT_EQ(dlg->LEP_WRN[0]->text(), " 100");  // what the controls held
  EXPECT_TRUE(dlg->RadioButton1->isChecked());
  for (const Frame& f : Sent()) EXPECT_EQ(f.addr, mem::PowerLineCodes.addr) << f;  // no start range read

  // the link is lost: an apply reaches nothing
  QTest::mouseClick(dlg->RadioButton2, Qt::LeftButton);
  mark = Mark();
  QTest::mouseClick(dlg->BitBtn2, Qt::LeftButton);
  EXPECT_TRUE(Sent().isEmpty());
}

}  // namespace
}  // namespace erm::test
