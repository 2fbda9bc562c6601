// "Имитатор крана" against the virtual instrument: opened from the service menu, driven with the mouse,
// the frames it sends and what the main window shows while the instrument follows it.
#include <QGroupBox>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QSlider>
#include <QTableWidget>
#include <cmath>

#include "FormFixture.h"
#include "charts/forms/LoadChartPlot.h"
#include "link/Encodings.h"
#include "simulator/forms/KranSimuljatop.h"
#include "ui/FormPlacement.h"

namespace erm::test {
namespace {

using namespace sim;

const QByteArray kSwitchOn = QByteArray::fromHex("c181000001e7");
const QByteArray kSwitchOff = QByteArray::fromHex("c181000000b9");

class SimulatorForm : public FormTest {
 protected:
  TKranSimuljtor_Form* Sim() { return form->FindForm<TKranSimuljtor_Form>(); }

  bool ConnectCrane(uint16_t flags) {
    if (!Connect(kDataVersionCurrent, flags) || !ConnectAccepted()) return false;
    vi->ClearWireLog();
    return true;
  }

  // "Сервис" -> "Имитатор крана" with the mouse.
  bool ClickSimulatorMenu() {
    QMenuBar* bar = form->menuBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(form->N10->menuAction()).center());
    if (!WaitUntil([&] { return form->N10->isVisible(); }, 2000)) {
      ADD_FAILURE() << "the service menu did not open";
      return false;
    }
    QTest::mouseClick(form->N10, Qt::LeftButton, {}, form->N10->actionGeometry(form->N11).center());
    return true;
  }

  bool OpenSimulator() {
    if (!ClickSimulatorMenu()) return false;
    if (!WaitUntil([&] { return Sim()->isVisible(); }, 2000)) {
      ADD_FAILURE() << "the simulator did not open";
      return false;
    }
    return true;
  }

  // A drag as the mouse makes it: the button goes down in the middle of the mark, the pointer moves
  // in steps over the screen, and each position arrives relative to where the mark is by then.
  static void Drag(QWidget* mark, QPoint by, int steps = 4) {
    const QPoint press = mark->rect().center();
    const QPoint start = mark->mapToGlobal(press);
    QTest::mousePress(mark, Qt::LeftButton, {}, press);
    QPoint local = press;
    for (int i = 1; i <= steps; ++i) {
      local = mark->mapFromGlobal(start + by * i / steps);
      QTest::mouseMove(mark, local);
    }
    QTest::mouseRelease(mark, Qt::LeftButton, {}, local);
  }

  // The writes the program made besides the poll, as transfers.
  QList<Frame> Writes() {
    QList<Frame> out;
    for (const Frame& f : Transfers(Frames()))
      if (f.write) out << f;
    return out;
  }
  int CountWrites(uint32_t addr, uint32_t n) {
    int count = 0;
    for (const Frame& f : Writes()) count += f.addr == addr && f.n == n;
    return count;
  }

  // Waits for the next frame of the sending timer and returns the 20 bytes it sent.
  QByteArray NextSent() {
    const int before = CountWrites(mem::SimulatedInputs.addr, mem::SimulatedInputs.len);
    if (!WaitUntil([&] { return CountWrites(mem::SimulatedInputs.addr, mem::SimulatedInputs.len) > before; }, 2000)) {
      ADD_FAILURE() << "no 20-byte frame was sent";
      return {};
    }
    return vi->Peek(mem::SimulatedInputs.addr, mem::SimulatedInputs.len);
  }

  static float SentCompact(const QByteArray& sent, size_t off) {
    return CompactToFloat(uint16_t(uint8_t(sent[qsizetype(off)]) | (uint8_t(sent[qsizetype(off + 1)]) << 8)));
  }
  static uint16_t SentU16(const QByteArray& sent, size_t off) {
    return uint16_t(uint8_t(sent[qsizetype(off)]) | (uint8_t(sent[qsizetype(off + 1)]) << 8));
  }
  uint8_t Switch() { return uint8_t(vi->Peek(mem::SimulatorSwitch.addr, 1)[0]); }

  // The state grid's row whose first column reads label; -1 when there is none.
  int GridRow(const QString& label) {
    for (int r = 1; r < form->StringGrid2->rowCount(); ++r)
      if (form->StringGrid2->item(r, 0)->text() == label) return r;
    return -1;
  }
};

TEST_F(SimulatorForm, MenuOpensItSwitchOnThenOneFrameAndClosingSwitchesOff) {
  using namespace CraneFlags;
  ASSERT_TRUE(ConnectCrane(TelescopicBoom | AzimuthSensor | WindSensor));
  EXPECT_TRUE(form->N11->isEnabled());
  ASSERT_TRUE(OpenSimulator());
  TKranSimuljtor_Form* sim = Sim();
  EXPECT_EQ(sim->windowTitle(), "Имитатор крана");
  // the test screen (800 x 800) has no room beside the main window: over it, 1 pixel right of its
  // frame's left edge and 40 below its top, as a window's position is its frame's
  EXPECT_EQ(sim->pos(), FrameOnScreen(form.get()).topLeft() + QPoint(1, 40));
  EXPECT_EQ(Switch(), 1);

  // the switch, and at the first tick of the 300 ms timer the 20 bytes, then nothing while nothing changes
  ASSERT_FALSE(NextSent().isEmpty());
  QTest::qWait(700);
  QList<Frame> writes = Writes();
  ASSERT_EQ(writes.size(), 2) << ::testing::PrintToString(writes);
  EXPECT_EQ(writes[0].bytes, kSwitchOn);
  EXPECT_EQ(writes[1], W(mem::SimulatedInputs.addr, 20));
  const qint64 gapMs = (writes[1].timeUs - writes[0].timeUs) / 1000;
  // one period of the timer, and the moments it takes to start it and to put the frame on the line
  EXPECT_GE(gapMs, 250);
  EXPECT_LT(gapMs, 300 + 60);
  const QByteArray sent = vi->Peek(mem::SimulatedInputs.addr, 20);
  EXPECT_EQ(sent, writes[1].data);
  EXPECT_EQ(SentU16(sent, 6), FloatToCompact(0.8f));
  EXPECT_EQ(SentU16(sent, 8), FloatToCompact(2.5f));
  EXPECT_EQ(SentU16(sent, 18), 0);  // the wind value starts at 0

  // a second click shows the open window: no second showing, no second switch
  ASSERT_TRUE(ClickSimulatorMenu());
  QTest::qWait(400);
  EXPECT_TRUE(sim->isVisible());
  EXPECT_EQ(CountWrites(mem::SimulatorSwitch.addr, 1), 1);

  // Escape is the close box: the close procedure switches the simulation off
  vi->ClearWireLog();
  QApplication::setActiveWindow(sim);
  QTest::keyClick(sim->focusWidget() ? sim->focusWidget() : static_cast<QWidget*>(sim), Qt::Key_Escape);
  EXPECT_FALSE(sim->isVisible());
  EXPECT_EQ(ProgramFrames(), QList<QByteArray>({kSwitchOff}));
  EXPECT_EQ(Switch(), 0);
  EXPECT_FALSE(sim->SwitchOffPending());
  QTest::qWait(400);
  EXPECT_TRUE(ProgramFrames().size() == 1) << "the timer stopped with the window";
}

// The model puts the crane's axis and carrier at x = 0: the drawing keeps off the window's left edge,
// and the marks still sit on what is drawn (the boom just below the tip mark is the boom's colour).
TEST_F(SimulatorForm, TheDrawingKeepsOffTheLeftEdgeWithTheMarksOnIt) {
  using namespace CraneFlags;
  for (uint16_t flags : {uint16_t(TelescopicBoom | WindSensor), uint16_t(BoomCrane | PowerLineSensor)}) {
    SCOPED_TRACE(flags);
    form.reset();
    ASSERT_TRUE(ConnectCrane(flags));
    ASSERT_TRUE(OpenSimulator());
    TKranSimuljtor_Form* sim = Sim();
    QApplication::processEvents();
    const QImage picture = sim->grab().toImage();
    const QColor window = sim->palette().color(QPalette::Window);
    for (int x = 0; x < 6; ++x)
      for (int y = 0; y < picture.height(); ++y)
        ASSERT_EQ(picture.pixelColor(x, y), window) << "drawn at x " << x << ", y " << y;
    const QPoint tip = sim->ShapeTip->mapTo(sim, sim->ShapeTip->rect().center());
    EXPECT_EQ(sim->ShapeTip->Centre(), sim->Model().Tip());  // the model's coordinates
    const QPoint onBoom = tip + QPoint(-12, 12);  // 45 degrees: down and left along the boom
    EXPECT_EQ(picture.pixelColor(onBoom), QColor(225, 165, 0)) << onBoom.x() << "," << onBoom.y();
    sim->close();
  }
}

TEST_F(SimulatorForm, FixedBoomKeepsItsLengthWhileTheTipIsDraggedToTheAngleLimits) {
  using namespace CraneFlags;
  ASSERT_TRUE(ConnectCrane(BoomCrane | PowerLineSensor));
  ASSERT_TRUE(OpenSimulator());
  TKranSimuljtor_Form* sim = Sim();
  ASSERT_FALSE(NextSent().isEmpty());
  EXPECT_EQ(sim->findChild<QLabel*>("LabelBoomLength")->text(), "10.0м");
  EXPECT_EQ(sim->ShapeAnchor->Centre(), kStayAnchor);
  EXPECT_TRUE(sim->AngleButtons[1]->font().bold());

  // down and to the right, below the horizontal: 0.15 rad, the length fixed
  Drag(sim->ShapeTip, {150, 300});
  EXPECT_DOUBLE_EQ(sim->Model().Theta(), kMaxTheta);
  EXPECT_DOUBLE_EQ(sim->Model().BoomPx(), kFixedBoomPx);
  EXPECT_EQ(sim->ShapeTip->Centre(), Polar(kBoomFoot, kMaxTheta, kFixedBoomPx));
  for (QPushButton* b : sim->AngleButtons) EXPECT_FALSE(b->font().bold()) << b->text().toStdString();
  QByteArray sent = NextSent();
  EXPECT_NEAR(SentCompact(sent, 2), 4.0, 0.02);
  EXPECT_EQ(SentU16(sent, 0), FloatToCompact(0.0f));
  EXPECT_EQ(sim->findChild<QLabel*>("LabelBoomLength")->text(), "10.0м");
  EXPECT_EQ(sim->findChild<QLabel*>("LabelOutreach")->text(),
            FormatFixed("#0.0", float((sim->Model().Tip().x() - 20) * kMetresPerPixel)) + "м");

  // up and far left of the foot: 1.22 rad, x no less than the foot's
  Drag(sim->ShapeTip, {-400, -300});
  EXPECT_DOUBLE_EQ(sim->Model().Theta(), kMinTheta);
  EXPECT_DOUBLE_EQ(sim->Model().BoomPx(), kFixedBoomPx);
  EXPECT_GE(sim->ShapeTip->Centre().x(), kBoomFoot.x());
  sent = NextSent();
  EXPECT_NEAR(SentCompact(sent, 2), 1.0, 0.02);
  EXPECT_EQ(SentU16(sent, 0), FloatToCompact(0.0f));
  EXPECT_EQ(sim->ValueAngle->text(), FormatFixed("#0.00", sim->Values().AngleVolts) + " V");
  EXPECT_EQ(sim->ValueLength->text(), " 0.00 V");
}

TEST_F(SimulatorForm, TelescopicBoomLengthVoltageAtItsLimitsAndTheAngleButtons) {
  ASSERT_TRUE(ConnectCrane(CraneFlags::TelescopicBoom));
  ASSERT_TRUE(OpenSimulator());
  TKranSimuljtor_Form* sim = Sim();
  ASSERT_FALSE(NextSent().isEmpty());
  EXPECT_EQ(sim->ShapeAnchor->Centre(), kCylinderAnchor);

  Drag(sim->ShapeTip, {300, -300});  // out along the boom
  EXPECT_DOUBLE_EQ(sim->Model().BoomPx(), kMaxBoomPx);
  EXPECT_NEAR(SentCompact(NextSent(), 0), 4.0, 0.02);  // a CompactFloat keeps about 0.01 V there
  EXPECT_EQ(sim->findChild<QLabel*>("LabelBoomLength")->text(), "14.0м");

  Drag(sim->ShapeTip, {-300, 300});  // back in
  EXPECT_DOUBLE_EQ(sim->Model().BoomPx(), kMinBoomPx);
  EXPECT_NEAR(SentCompact(NextSent(), 0), 1.0, 0.02);

  // an angle button keeps the length and is the one bold
  QTest::mouseClick(sim->AngleButtons[0], Qt::LeftButton);
  EXPECT_NEAR(sim->Model().Theta(), -69.9 * kPi / 180, 1e-12);
  EXPECT_DOUBLE_EQ(sim->Model().BoomPx(), kMinBoomPx);
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(sim->AngleButtons[i]->font().bold(), i == 0);
  EXPECT_NEAR(SentCompact(NextSent(), 2), 1.0, 0.02);
  QTest::mouseClick(sim->AngleButtons[3], Qt::LeftButton);
  EXPECT_NEAR(SentCompact(NextSent(), 2), 4.0, 0.02);
  EXPECT_TRUE(sim->AngleButtons[3]->font().bold());

  // the next showing starts at 45 degrees and 10 m again
  sim->close();
  ASSERT_TRUE(OpenSimulator());
  EXPECT_DOUBLE_EQ(sim->Model().Theta(), kStartTheta);
  EXPECT_DOUBLE_EQ(sim->Model().BoomPx(), kFixedBoomPx);
  EXPECT_TRUE(sim->AngleButtons[1]->font().bold());
}

TEST_F(SimulatorForm, ShortRopeSetsTheStopBitOnceAndLoweringClearsItOnce) {
  const uint16_t flags = CraneFlags::TelescopicBoom | CraneFlags::HookLimiter;
  ASSERT_TRUE(StartInstrument(kDataVersionCurrent, flags));
  vi->Poke(mem::LiveBlock.addr + live::Flags, {uint8_t(flags), uint8_t(flags >> 8)});  // as the instrument works
  ASSERT_TRUE(ConnectRunning() && ConnectAccepted());
  vi->ClearWireLog();
  ASSERT_TRUE(OpenSimulator());
  TKranSimuljtor_Form* sim = Sim();
  ASSERT_FALSE(NextSent().isEmpty());
  vi->ClearWireLog();

  Drag(sim->ShapeHook, {0, -19});  // 50 -> 31 pixels: 1.28 m
  EXPECT_EQ(sim->Model().RopePx(), 31);
  ASSERT_TRUE(WaitUntil([&] { return CountWrites(mem::LiveBlock.addr, live::Size) == 1; }, 2000));
  QList<Frame> writes = Writes();
  ASSERT_EQ(writes.size(), 2);
  EXPECT_EQ(writes[0], W(mem::SimulatedInputs.addr, 20));
  EXPECT_EQ(writes[1], W(mem::LiveBlock.addr, live::Size));
  EXPECT_EQ(uint8_t(writes[1].data[live::LimitBits]) & 0x80, 0x80);
  EXPECT_EQ(writes[1].data.left(20), writes[0].data);  // the block carries the inputs just sent
  // the main window shows the stop once the poll read it back
  ASSERT_TRUE(WaitTicks(2));
  const int hookRow = GridRow(" Контроль крюка");
  ASSERT_GT(hookRow, 0);
  EXPECT_EQ(form->StringGrid2->item(hookRow + 1, 2)->text(), "   УПОР!");

  Drag(sim->ShapeHook, {0, -20});  // up to the 25-pixel minimum: still at the stop
  EXPECT_EQ(sim->Model().RopePx(), kMinRopePx);
  NextSent();
  QTest::qWait(100);
  EXPECT_EQ(CountWrites(mem::LiveBlock.addr, live::Size), 1);

  Drag(sim->ShapeHook, {0, 15});  // 40 pixels: 1.65 m
  ASSERT_TRUE(WaitUntil([&] { return CountWrites(mem::LiveBlock.addr, live::Size) == 2; }, 2000));
  writes = Writes();
  EXPECT_EQ(uint8_t(writes.back().data[live::LimitBits]) & 0x80, 0);
  EXPECT_EQ(writes[writes.size() - 2], W(mem::SimulatedInputs.addr, 20));
  QTest::qWait(400);
  EXPECT_EQ(CountWrites(mem::LiveBlock.addr, live::Size), 2);
}

// The simulator closed with the hook at its stop: the instrument works on its own sensors again, and
// the main window no longer shows the stop the simulator set.
TEST_F(SimulatorForm, ClosedAtTheHookStopTheMainWindowShowsTheHookWorkingAgain) {
  ASSERT_TRUE(StartProfile("telescopic"));  // a crane with the hook limiter
  vi->SetModelRunning(true);
  ASSERT_TRUE(ConnectRunning() && ConnectAccepted());
  ASSERT_TRUE(OpenSimulator());
  TKranSimuljtor_Form* sim = Sim();
  ASSERT_FALSE(NextSent().isEmpty());
  const auto hookState = [&] {
    const int row = GridRow(" Контроль крюка");
    return row < 0 ? QString() : form->StringGrid2->item(row + 1, 2)->text();
  };
  Drag(sim->ShapeHook, {0, -30});  // the rope at its 25-pixel minimum: 1.03 m
  ASSERT_TRUE(WaitUntil([&] { return hookState() == "   УПОР!"; }, 3000)) << hookState().toStdString();

  QTest::keyClick(sim, Qt::Key_Escape);
  EXPECT_FALSE(sim->isVisible());
  EXPECT_EQ(Switch(), 0);
  EXPECT_TRUE(WaitUntil([&] { return hookState() == "  работа"; }, 3000)) << hookState().toStdString();
  // and the sensors are the instrument's own again: its built-in motion moves the boom
  const QString angle = form->StringGrid2->item(2, 1)->text();
  EXPECT_TRUE(WaitUntil([&] { return form->StringGrid2->item(2, 1)->text() != angle; }, 3000));
}

// The off-screen picture is the drawing's: it ends where the control column begins.
TEST_F(SimulatorForm, TheOffScreenPictureIsTheSizeOfTheDrawing) {
  ASSERT_TRUE(ConnectCrane(CraneFlags::TelescopicBoom));
  ASSERT_TRUE(OpenSimulator());
  TKranSimuljtor_Form* sim = Sim();
  const QWidget* column = sim->findChild<QWidget*>("Panel1");
  EXPECT_EQ(sim->Bitmap().deviceIndependentSize().toSize(), sim->Canvas->size());
  EXPECT_EQ(sim->Canvas->geometry().right() + 1, column->x());
}

TEST_F(SimulatorForm, LoadIsResizedByItsBottomEdgeWithTheResizeCursor) {
  ASSERT_TRUE(ConnectCrane(CraneFlags::TelescopicBoom));
  ASSERT_TRUE(OpenSimulator());
  TKranSimuljtor_Form* sim = Sim();
  TSimMark* load = sim->ShapeLoad;
  const QLabel* label = sim->findChild<QLabel*>("LabelLoad");
  EXPECT_EQ(label->text(), FormatFixed("#0.0", sim->Model().Load()) + "Т");

  // hovering: the resize cursor over the bottom 5 pixels only
  QMouseEvent above(QEvent::MouseMove, QPointF(5, 2), load->mapToGlobal(QPointF(5, 2)), Qt::NoButton, Qt::NoButton,
                    Qt::NoModifier);
  QApplication::sendEvent(load, &above);
  EXPECT_NE(load->cursor().shape(), Qt::SizeVerCursor);
  const QPointF edge(5, load->height() - 2);
  QMouseEvent over(QEvent::MouseMove, edge, load->mapToGlobal(edge), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(load, &over);
  EXPECT_EQ(load->cursor().shape(), Qt::SizeVerCursor);

  // pressing higher up does not resize
  const int before = load->height();
  QTest::mousePress(load, Qt::LeftButton, {}, QPoint(5, 2));
  QTest::mouseMove(load, QPoint(5, 30));
  QTest::mouseRelease(load, Qt::LeftButton, {}, QPoint(5, 30));
  EXPECT_EQ(load->height(), before);

  // at the edge: the height follows the pointer, 53 at most, 3 at least
  QTest::mousePress(load, Qt::LeftButton, {}, edge.toPoint());
  QTest::mouseMove(load, QPoint(5, 40));
  EXPECT_EQ(load->height(), 40);
  EXPECT_FLOAT_EQ(sim->Model().Load(), 7.4f);
  EXPECT_EQ(label->text(), "7.4Т");
  QTest::mouseMove(load, QPoint(5, 90));
  EXPECT_EQ(load->height(), kMaxLoadHeight);
  EXPECT_EQ(label->text(), "10.0Т");
  QTest::mouseMove(load, QPoint(5, -20));
  QTest::mouseRelease(load, Qt::LeftButton, {}, QPoint(5, -20));
  EXPECT_EQ(load->height(), kMinLoadHeight);
  EXPECT_EQ(label->text(), "0.0Т");
  // the pressure follows the load
  const float emptyVolts = sim->Values().PressureVolts;
  EXPECT_NEAR(SentCompact(NextSent(), 4), emptyVolts, 0.01);
  EXPECT_NEAR(SentCompact(vi->Peek(mem::SimulatedInputs.addr, 20), 16), emptyVolts, 0.01);
}

struct PanelCase {
  const char* what;
  uint16_t flags;
  bool azimuth;
  QString auxCaption;  // empty: no track bar group
  QString auxValue;
  uint16_t sentAux;
};

class SimulatorPanels : public SimulatorForm, public ::testing::WithParamInterface<PanelCase> {};

TEST_P(SimulatorPanels, StackTheRowsAndGroupsOfTheCranesSensors) {
  const PanelCase& c = GetParam();
  ASSERT_TRUE(ConnectCrane(c.flags));
  ASSERT_TRUE(OpenSimulator());
  TKranSimuljtor_Form* sim = Sim();
  const QByteArray sent = NextSent();
  EXPECT_EQ(sim->RowAzimuth->isVisible(), c.azimuth) << c.what;
  EXPECT_EQ(sim->GroupBox4->isVisible(), c.azimuth) << c.what;
  EXPECT_EQ(sim->GroupBox3->isVisible(), !c.auxCaption.isEmpty()) << c.what;
  EXPECT_EQ(sim->RowAux->isVisible(), !c.auxCaption.isEmpty()) << c.what;
  EXPECT_EQ(SentU16(sent, 18), c.sentAux) << c.what;
  EXPECT_EQ(sim->ValueAzimuth->text(), " 2.50 V");
  if (!c.auxCaption.isEmpty()) {
    EXPECT_EQ(sim->GroupBox3->title(), c.auxCaption);
    EXPECT_EQ(sim->LabelAux->text(), c.auxCaption);
    EXPECT_EQ(sim->ValueAux->text(), c.auxValue);
    // rows without gaps: the value row right under the row above it
    const QWidget* above = c.azimuth ? sim->RowAzimuth : sim->ValuePressure->parentWidget();
    EXPECT_LE(sim->RowAux->y() - above->geometry().bottom(), 8) << c.what;
  }
  if (c.azimuth && !c.auxCaption.isEmpty()) {
    EXPECT_LT(sim->GroupBox3->y(), sim->GroupBox4->y()) << "the track bar group above the azimuth group";
    EXPECT_LE(sim->GroupBox4->y() - sim->GroupBox3->geometry().bottom(), 8);
  }
}

INSTANTIATE_TEST_SUITE_P(
    ByFlags, SimulatorPanels,
    ::testing::Values(
        PanelCase{"neither signal", CraneFlags::TelescopicBoom, false, {}, {}, 0},
        PanelCase{"power line", CraneFlags::PowerLineSensor, false, "Наводка от ЛЭП", "150", 150},
        PanelCase{"azimuth and wind", CraneFlags::AzimuthSensor | CraneFlags::WindSensor, true, "Анемометр [об/с]",
                  "0.0", 0},
        PanelCase{"both signals: the wind wins", CraneFlags::AzimuthSensor | CraneFlags::PowerLineSensor |
                                                     CraneFlags::WindSensor,
                  true, "Анемометр [об/с]", "0.0", 0}));

TEST_F(SimulatorForm, TrackBarsSetTheAzimuthAndThePowerLineValueOnTheWire) {
  using namespace CraneFlags;
  ASSERT_TRUE(ConnectCrane(AzimuthSensor | PowerLineSensor));
  ASSERT_TRUE(OpenSimulator());
  TKranSimuljtor_Form* sim = Sim();
  ASSERT_FALSE(NextSent().isEmpty());
  const QStringList ticks = {"150", "700", "3250", "15000", "60000"};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(sim->TickLabels[size_t(i)]->text(), ticks[i]);
  // the last two ticks lie close: their numbers stay apart and readable, from left to right
  for (int i = 0; i + 1 < 5; ++i)
    EXPECT_LT(sim->TickLabels[size_t(i)]->geometry().right(), sim->TickLabels[size_t(i) + 1]->geometry().left())
        << ticks[i].toStdString() << " runs into " << ticks[i + 1].toStdString();

  sim->TrackBar2->setFocus();
  QTest::keyClick(sim->TrackBar2, Qt::Key_End);
  EXPECT_EQ(sim->TrackBar2->value(), kAuxTrackMax);
  EXPECT_EQ(sim->ValueAux->text(), "59940");
  sim->TrackBar1->setFocus();
  QTest::keyClick(sim->TrackBar1, Qt::Key_Home);
  EXPECT_EQ(sim->ValueAzimuth->text(), " 0.00 V");
  const QByteArray sent = NextSent();
  EXPECT_EQ(SentU16(sent, 18), 59940);
  EXPECT_EQ(SentU16(sent, 8), FloatToCompact(0.0f));
  // the window, drawn with its sensors' groups
  EXPECT_FALSE(sim->grab().isNull());
}

TEST_F(SimulatorForm, AFailedSwitchOffIsMadeGoodByTheNextConnection) {
  ASSERT_TRUE(ConnectCrane(CraneFlags::TelescopicBoom));
  ASSERT_TRUE(OpenSimulator());
  ASSERT_FALSE(NextSent().isEmpty());
  // the instrument stops answering the switch-off: the link is lost, the instrument stays simulating
  vi::FaultRule deaf;
  deaf.kind = vi::FaultKind::Lost;
  deaf.frames = vi::FrameKind::Write;
  deaf.addrLo = deaf.addrHi = mem::SimulatorSwitch.addr;
  deaf.count = 2;
  vi->AddFault(deaf);
  Sim()->close();
  EXPECT_TRUE(Sim()->SwitchOffPending());
  ASSERT_TRUE(WaitForStatus(kStatusLinkLost));
  EXPECT_EQ(Switch(), 1);

  vi->ClearFaults();
  vi->ClearWireLog();
  ASSERT_TRUE(ConnectAccepted());
  EXPECT_EQ(Switch(), 0);
  EXPECT_EQ(ProgramFrames().count(kSwitchOff), 1);
  EXPECT_FALSE(Sim()->SwitchOffPending());
  EXPECT_TRUE(WaitForStatus(kStatusSimulationEnded, 1000));

  // made good once: the next loss of the link and connection send no switch
  vi::FaultRule silent;
  silent.kind = vi::FaultKind::Lost;
  silent.frames = vi::FrameKind::Read;
  silent.addrLo = silent.addrHi = mem::LiveBlock.addr;
  silent.count = 2;
  vi->AddFault(silent);
  ASSERT_TRUE(WaitForStatus(kStatusLinkLost));
  vi->ClearFaults();
  vi->ClearWireLog();
  ASSERT_TRUE(ConnectAccepted());
  EXPECT_EQ(ProgramFrames().count(kSwitchOff), 0);
}

// ---- the instrument follows the simulator ------------------------------------------------------------------

TEST_F(SimulatorForm, MainWindowStateLiveCurveAndBarsFollowTheSimulatedCrane) {
  ASSERT_TRUE(StartProfile("telescopic"));
  vi->SetModelRunning(true);
  ASSERT_TRUE(ConnectRunning());
  ASSERT_TRUE(ConnectAccepted());
  ASSERT_TRUE(OpenSimulator());
  TKranSimuljtor_Form* sim = Sim();
  LoadChartPlot& plot = form->ChartPlot();

  // waits until the main window shows the outreach sensor the simulator sends
  auto follows = [&] {
    const QByteArray sent = NextSent();
    const QString shown = FormatCompact("#0.000", SentU16(sent, 2));
    return WaitUntil([&] { return form->StringGrid2->item(2, 1)->text() == shown; }, 3000) &&
           WaitTicks(2);
  };
  QTest::mouseClick(sim->AngleButtons[2], Qt::LeftButton);  // 30 degrees
  ASSERT_TRUE(follows());
  const QString outreachAt30 = form->StringGrid2->item(2, 2)->text();
  const int barAt30 = plot.Shape1->x();
  EXPECT_EQ(form->StringGrid2->item(1, 1)->text(),
            FormatCompact("#0.000", SentU16(vi->Peek(mem::SimulatedInputs.addr, 20), 0)));

  QTest::mouseClick(sim->AngleButtons[0], Qt::LeftButton);  // steep: a shorter outreach
  ASSERT_TRUE(follows());
  EXPECT_NE(form->StringGrid2->item(2, 2)->text(), outreachAt30);
  EXPECT_LT(plot.Shape1->x(), barAt30) << "the load bars moved in to the shorter outreach";
  const float outreach = CompactToFloat(GetU16(
      ConstBytes(reinterpret_cast<const uint8_t*>(vi->Peek(mem::LiveBlock.addr, live::Size).constData()), live::Size),
      live::Outreach));
  EXPECT_NEAR(form->Image().Live.Outreach(), outreach, 0.05);

  // a longer boom: the live curve is drawn for the new length
  const float lengthBefore = plot.LastLiveCurve().boomLength;
  Drag(sim->ShapeTip, {-20, -200});
  ASSERT_TRUE(follows());
  EXPECT_GT(plot.LastLiveCurve().boomLength, lengthBefore + 1);
  EXPECT_NEAR(plot.LastLiveCurve().boomLength, form->Image().Live.BoomLength(), 0.1);
}

// The demo cranes are calibrated on the simulator: the boom, the outreach and the load the drawing
// shows are what the main window's state grid shows, where the window starts and after the engineer
// changed the angle, the length and the load.
TEST_F(SimulatorForm, TheMainWindowShowsTheBoomOutreachAndLoadOfTheDrawing) {
  for (const char* profile : {"telescopic", "fixed"}) {
    SCOPED_TRACE(profile);
    form.reset();
    ASSERT_TRUE(StartProfile(profile));
    vi->SetModelRunning(true);
    ASSERT_TRUE(ConnectRunning() && ConnectAccepted());
    ASSERT_TRUE(OpenSimulator());
    TKranSimuljtor_Form* sim = Sim();
    const auto drawn = [&](const char* label) {
      QString t = sim->findChild<QLabel*>(label)->text();
      t.chop(1);  // "м", "Т"
      return t.toFloat();
    };
    const auto shown = [&](const QString& row) {
      const int r = GridRow(row);
      return r < 0 ? -1.0f : form->StringGrid2->item(r, 2)->text().section(' ', 0, -2, QString::SectionSkipEmpty).toFloat();
    };
    // the drawing's one decimal against the grid's two, once the grid shows the angle just sent
    const auto agree = [&](const char* step) {
      SCOPED_TRACE(step);
      const QByteArray sent = NextSent();
      const QString angle = FormatCompact("#0.000", SentU16(sent, 2));
      ASSERT_TRUE(WaitUntil([&] { return form->StringGrid2->item(2, 1)->text() == angle; }, 3000));
      ASSERT_TRUE(WaitTicks(2));
      EXPECT_NEAR(shown("   Длина стрелы"), drawn("LabelBoomLength"), 0.06f);
      EXPECT_NEAR(shown("          Вылет"), drawn("LabelOutreach"), 0.07f);
      // between the calibration points the four-point calibration reads a few per cent off
      EXPECT_NEAR(shown("      Вес груза"), drawn("LabelLoad"), 0.06f + 0.03f * drawn("LabelLoad"));
    };
    agree("the start: 45 degrees, 10 m, 2 t");
    EXPECT_NEAR(shown("      Вес груза"), 2.0f, 0.02f);  // a calibration point
    EXPECT_EQ(sim->findChild<QLabel*>("LabelBoomLength")->text(), "10.0м");
    EXPECT_EQ(sim->findChild<QLabel*>("LabelLoad")->text(), "2.0Т");

    QTest::mouseClick(sim->AngleButtons[2], Qt::LeftButton);  // 30 degrees
    const QPoint edge(5, sim->ShapeLoad->height() - 2);
    QTest::mousePress(sim->ShapeLoad, Qt::LeftButton, {}, edge);
    QTest::mouseMove(sim->ShapeLoad, QPoint(5, 23));  // 4 t
    QTest::mouseRelease(sim->ShapeLoad, Qt::LeftButton, {}, QPoint(5, 23));
    EXPECT_EQ(sim->findChild<QLabel*>("LabelLoad")->text(), "4.0Т");
    if (std::string(profile) == "telescopic") {
      agree("30 degrees, 4 t");
      Drag(sim->ShapeTip, {60, -40});  // out along the boom: longer
      EXPECT_GT(sim->Model().BoomPx(), kFixedBoomPx + 20);
      agree("a longer boom, lower");
    } else {
      // the rope sensor of the fixed crane fits the simulator at its start only: its boom and outreach
      NextSent();
      ASSERT_TRUE(WaitTicks(3));
      EXPECT_NEAR(shown("   Длина стрелы"), drawn("LabelBoomLength"), 0.06f);
      EXPECT_NEAR(shown("          Вылет"), drawn("LabelOutreach"), 0.07f);
    }
    sim->close();
  }
}

}  // namespace
}  // namespace erm::test
