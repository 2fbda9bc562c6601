// The load weight indication dialog: modal from its menu entry, the byte read at opening and written
// at once on each switch of the choice, 0x01 written back as 0xFF, nothing written without a switch.
#include <QApplication>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <functional>

#include "ConfigFormFixture.h"
#include "config/forms/Tarvik2.h"

namespace erm::test {
namespace {

class WeightIndication : public ConfigFormTest {
 protected:
  // Opens the dialog from its menu entry; its modal loop runs `inside`, which must close it.
  void OpenModal(const std::function<void()>& inside) {
    d = form->FindForm<TTarvik2_Form>();
    ASSERT_NE(d, nullptr);
    bool ran = false;
    QTimer::singleShot(0, d, [&] {
      ran = true;
      EXPECT_TRUE(d->isModal());
      EXPECT_TRUE(d->isVisible());
      inside();
      if (d->isVisible()) QTest::mouseClick(d->SpeedButton1, Qt::LeftButton);  // ЗАКРЫТЬ
    });
    form->N29->trigger();
    EXPECT_TRUE(ran);
    EXPECT_FALSE(d->isVisible());
  }

  void ClickRadio(QRadioButton* b) { QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2)); }

  TTarvik2_Form* d = nullptr;
};

TEST_F(WeightIndication, AStoredOneShowsTheWeightAndIsWrittenBackAsFFWhenTheChoiceChanges) {
  ConnectWith(CraneFlags::BoomCrane, SampleCraneConfig());
  vi->Poke(mem::WeightIndication.addr, {0x01});
  vi->ClearWireLog();
  OpenModal([&] {
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Индикация веса груза"));
    EXPECT_TRUE(d->RadioButton1->isChecked());
    EXPECT_EQ(Transfers(Frames()), (QList<Frame>{R(0x7EBE, 1), W(0x7EBE, 1)}));
  });
  EXPECT_EQ(vi->Peek(mem::WeightIndication.addr, 1), QByteArray::fromHex("ff"));
}

TEST_F(WeightIndication, EverySwitchWritesOnceAndAnUnchangedChoiceWritesNothing) {
  ConnectWith(CraneFlags::BoomCrane, SampleCraneConfig());
  vi->Poke(mem::WeightIndication.addr, {0x00});
  OpenModal([&] { EXPECT_TRUE(d->RadioButton2->isChecked()); });
  vi->ClearWireLog();
  OpenModal([&] {
    EXPECT_EQ(Transfers(Frames()), QList<Frame>{R(0x7EBE, 1)});  // the same choice: no write
    vi->ClearWireLog();
    ClickRadio(d->RadioButton1);
    ClickRadio(d->RadioButton1);  // already chosen
    ClickRadio(d->RadioButton2);
    ClickRadio(d->RadioButton1);
  });
  const QList<Frame> w = Writes();
  ASSERT_EQ(w, (QList<Frame>{W(0x7EBE, 1), W(0x7EBE, 1), W(0x7EBE, 1)}));
  EXPECT_EQ(w[0].data, QByteArray::fromHex("ff"));
  EXPECT_EQ(w[1].data, QByteArray::fromHex("00"));
  EXPECT_EQ(w[2].data, QByteArray::fromHex("ff"));
  EXPECT_EQ(vi->Peek(mem::WeightIndication.addr, 1), QByteArray::fromHex("ff"));
}

// By keyboard alone: Tab to the other option, Space chooses it (and writes), Tab to ЗАКРЫТЬ, Space
// closes the dialog.
TEST_F(WeightIndication, TheKeyboardAloneSwitchesTheChoiceAndCloses) {
  ConnectWith(CraneFlags::BoomCrane, SampleCraneConfig());
  vi->Poke(mem::WeightIndication.addr, {0xFF});
  OpenModal([&] {
    d->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(d));
    d->RadioButton1->setFocus(Qt::TabFocusReason);
    vi->ClearWireLog();
    QTest::keyClick(d->focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(d->focusWidget(), d->RadioButton2);
    QTest::keyClick(d->focusWidget(), Qt::Key_Space);
    EXPECT_TRUE(d->RadioButton2->isChecked());
    QTest::keyClick(d->focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(d->focusWidget(), d->SpeedButton1);
    QTest::keyClick(d->focusWidget(), Qt::Key_Space);
    EXPECT_FALSE(d->isVisible());
  });
  EXPECT_EQ(Writes(), QList<Frame>{W(0x7EBE, 1)});
  EXPECT_EQ(vi->Peek(mem::WeightIndication.addr, 1), QByteArray::fromHex("00"));
}

// A read that fails counts as 0xFF: the weight option, whatever the instrument holds.
TEST_F(WeightIndication, AFailedReadShowsTheWeightOption) {
  ConnectWith(CraneFlags::BoomCrane, SampleCraneConfig());
  vi->Poke(mem::WeightIndication.addr, {0x00});
  erm::vi::FaultRule silent;
  silent.kind = erm::vi::FaultKind::NoReply;
  silent.frames = erm::vi::FrameKind::Read;
  silent.addrLo = silent.addrHi = mem::WeightIndication.addr;
  vi->AddFault(silent);
  OpenModal([&] {
    EXPECT_TRUE(d->RadioButton1->isChecked());
    EXPECT_TRUE(LinkLost());
  });
  EXPECT_EQ(vi->Peek(mem::WeightIndication.addr, 1), QByteArray::fromHex("00"));
}

}  // namespace
}  // namespace erm::test
