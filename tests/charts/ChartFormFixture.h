#pragma once
// The form fixture with the load chart editor and plot at hand: the grid, its cells, typing into a
// cell through the cell editor.
#include <QLineEdit>
#include <QTableWidget>

#include "FormFixture.h"
#include "charts/forms/LoadChartEditor.h"
#include "charts/forms/LoadChartPlot.h"
#include "link/Encodings.h"

namespace erm::test {

class ChartFormTest : public FormTest {
 protected:
  // The instrument the test started (the telescopic profile when none), connected; the checked rows'
  // highlight kept short and the wire log cleared.
  bool ConnectEditor() {
    if (!vi && !StartProfile()) return false;
    if (!ConnectAccepted()) return false;
    Editor().SelectRowPauseMs = 2;
    vi->ClearWireLog();
    return true;
  }

  // An instrument whose table holds no record, connected.
  bool ConnectEmpty(const QString& profile = QStringLiteral("telescopic")) {
    if (!StartProfile(profile)) return false;
    vi->Poke(mem::ModeRecordCount.addr, {0});
    return ConnectEditor();
  }

  LoadChartEditor& Editor() { return form->ChartEditor(); }
  LoadChartPlot& Plot() { return form->ChartPlot(); }
  QTableWidget* Grid() { return form->StringGrid1; }
  QString Cell(int r, int c) { return Editor().Cell(r, c); }

  QLineEdit* CellEditor() {
    return qobject_cast<QLineEdit*>(Grid()->indexWidget(Grid()->currentIndex()));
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

  void PokeCompact(size_t liveOffset, float v) {
    vi->Poke(mem::LiveBlock.addr + uint32_t(liveOffset), Le16(FloatToCompact(v)));
  }
};

}  // namespace erm::test
