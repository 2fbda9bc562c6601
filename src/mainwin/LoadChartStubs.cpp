// The main window's entry points into the load chart editor and plot (src/charts), which the
// connection procedure and the live poll call.
#include "charts/LoadChartEditor.h"
#include "charts/LoadChartPlot.h"
#include "mainwin/Max_Ves.h"

namespace erm {

LoadChartPlot& TMaxVes_Form::ChartPlot() {
  if (!chartPlot_) chartPlot_ = new LoadChartPlot(*this);
  return *chartPlot_;
}

LoadChartEditor& TMaxVes_Form::ChartEditor() {
  if (!chartEditor_) chartEditor_ = new LoadChartEditor(*this, ChartPlot());
  return *chartEditor_;
}

void TMaxVes_Form::ClearGrid(bool withDefaults) { ChartEditor().ClearGrid(withDefaults); }
void TMaxVes_Form::FillGrid() { ChartEditor().FillGrid(); }
void TMaxVes_Form::PlaceLoadBars() { ChartPlot().PlaceLoadBars(); }
void TMaxVes_Form::DrawLiveCurve(bool telescoping, bool fastLift) { ChartPlot().DrawLiveCurve(telescoping, fastLift); }

}  // namespace erm
