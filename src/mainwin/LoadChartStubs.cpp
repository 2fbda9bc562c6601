// Entry points of the load chart editor and plot that the connection and the live poll call. The load
// chart code replaces this file with the real editor and plot; until then the editor stays empty and
// the chart area shows nothing.
#include <QLineEdit>
#include <QTableWidget>

#include "mainwin/Max_Ves.h"

namespace erm {

void TMaxVes_Form::ClearGrid(bool /*withDefaults*/) {
  for (int r = 2; r < StringGrid1->rowCount(); ++r)
    for (int c = 0; c < StringGrid1->columnCount(); ++c) StringGrid1->item(r, c)->setText(QString());
  CheckPassed = false;
}

void TMaxVes_Form::FillGrid() { Edit1->setText(Image().CraneNameText()); }

void TMaxVes_Form::PlaceLoadBars() {}

void TMaxVes_Form::DrawLiveCurve(bool /*telescoping*/, bool /*fastLift*/) {}

}  // namespace erm
