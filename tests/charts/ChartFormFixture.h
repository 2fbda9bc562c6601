#pragma once
// The main window connected to a frozen virtual instrument, for the tests of the load chart editor and
// plot: the editor, the grid, typing into a cell, the frames the instrument received and live values.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <memory>

#include "WireFrames.h"
#include "charts/LoadChartEditor.h"
#include "charts/LoadChartPlot.h"
#include "WaitUntil.h"
#include "instrument/VirtualInstrument.h"
#include "link/Encodings.h"
#include "link/MemoryMap.h"
#include "link/Protocol.h"
#include "mainwin/Max_Ves.h"
#include "mainwin/Prompts.h"

namespace erm::test {

class ChartFormTest : public ::testing::Test {
 protected:
  void SetUp() override { SetPrompts(&prompts); }
  void TearDown() override {
    form.reset();
    if (vi) vi->Stop();
    SetPrompts(nullptr);
  }

  // The profile's instrument, frozen: memory changes only by the program's writes and the test's pokes.
  // The live block reports no mode until a test says otherwise.
  void StartInstrument(const QString& profile = QStringLiteral("telescopic")) {
    vi = std::make_unique<vi::VirtualInstrument>(profile);
    ASSERT_TRUE(vi->ProfileLoaded());
    vi->SetModelRunning(false);
    vi->Poke(mem::LiveBlock.addr + live::ModeRecordIndex, {0xFF});
    ASSERT_TRUE(vi->Start());
  }

  void Connect() {
    if (!vi) StartInstrument();
    form = std::make_unique<TMaxVes_Form>();
    form->SetVirtualPort(vi->PortName());
    form->show();
    QApplication::processEvents();
    form->N12->trigger();
    ASSERT_TRUE(form->Panel1->isVisible());
    Editor().SelectRowPauseMs = 2;
    vi->ClearWireLog();
  }

  // An instrument whose table holds no record, connected.
  void ConnectEmpty(const QString& profile = QStringLiteral("telescopic")) {
    StartInstrument(profile);
    vi->Poke(mem::ModeRecordCount.addr, {0});
    Connect();
  }

  LoadChartEditor& Editor() { return form->ChartEditor(); }
  LoadChartPlot& Plot() { return form->ChartPlot(); }
  QTableWidget* Grid() { return form->StringGrid1; }
  QString Cell(int r, int c) { return Editor().Cell(r, c); }

  QLineEdit* CellEditor() {
    return qobject_cast<QLineEdit*>(Grid()->indexWidget(Grid()->currentIndex()));
  }

  // Key presses with their characters, as a keyboard of any layout sends them.
  static void Keys(QWidget* w, const QString& text) {
    for (QChar ch : text) {
      const Qt::Key key = ch.unicode() < 0x80 ? Qt::Key(ch.toUpper().unicode()) : Qt::Key_unknown;
      QTest::sendKeyEvent(QTest::Press, w, key, QString(ch), Qt::NoModifier);
      QTest::sendKeyEvent(QTest::Release, w, key, QString(ch), Qt::NoModifier);
    }
  }

  // Moves to the cell as a click would and types there, key by key, through the cell editor.
  void Type(int r, int c, const QString& keys) {
    Editor().SelectCell(r, c);
    QLineEdit* line = CellEditor();
    ASSERT_NE(line, nullptr) << "no cell editor at " << r << "," << c;
    Keys(line, keys);
  }
  void PressEnter() {
    QLineEdit* line = CellEditor();
    ASSERT_NE(line, nullptr);
    QTest::keyClick(line, Qt::Key_Return);
  }
  // Types a whole row: eleven cells, then the notes.
  void TypeRow(int r, const QStringList& cells) {
    for (int c = 0; c < cells.size(); ++c)
      if (!cells[c].isEmpty()) Type(r, c, cells[c]);
  }

  void WaitTicks(int n) {
    const int start = form->Timer2Tag();
    ASSERT_TRUE(WaitUntil([&] { return form->Timer2Tag() >= start + n; }));
  }

  void PokeCompact(size_t liveOffset, float v) { vi->Poke(mem::LiveBlock.addr + uint32_t(liveOffset), Le16(FloatToCompact(v))); }

  // The request frames of the program besides the live poll, in order.
  QList<QByteArray> ProgramFrames() const {
    QList<QByteArray> out;
    for (const QByteArray& f : vi->ReceivedFrames()) {
      vi::Request req;
      if (vi::ScanRequest(reinterpret_cast<const uint8_t*>(f.constData()), size_t(f.size()), req) != vi::Scan::Frame)
        continue;
      if (!req.write && req.addr == mem::LiveBlock.addr) continue;
      out << f;
    }
    return out;
  }

  ScriptedPrompts prompts;
  std::unique_ptr<vi::VirtualInstrument> vi;
  std::unique_ptr<TMaxVes_Form> form;
};

}  // namespace erm::test
