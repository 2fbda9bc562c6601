// The load chart editor and plot in the connected main window: the CPU time of a full FillGrid with 24
// rows and their curves, of one DrawLiveCurve that has to redraw, and of a whole poll tick with the
// chart (read, bars, live curve, state grid, mode label) and the repaint it causes.
#include <QApplication>
#include <QChartView>
#include <QLineSeries>
#include <QTableWidget>
#include <QTimer>
#include <cstdio>
#include <ctime>

#include "ThreadCpu.h"
#include "charts/forms/LoadChartEditor.h"
#include "charts/forms/LoadChartPlot.h"
#include "instrument/VirtualInstrument.h"
#include "link/Protocol.h"
#include "mainwin/Max_Ves.h"

namespace {

// 24 valid records: every mode at up to two boom lengths, charts of different sizes.
void FullTable(erm::TModeTable& t) {
  const int modes[] = {1, 2, 3, 4, 5, 6, 7, 11, 12, 13, 14, 15};
  int k = 0;
  for (int m : modes)
    for (int l = 0; l < 2; ++l, ++k) {
      erm::TModeRecord& r = t.Records[size_t(k)];
      r.ModeNo = uint8_t(m);
      r.AdjustIndex = uint8_t(l);
      r.BoomLength = 10.0f + 8.0f * float(l);
      const float s = 1.0f + 0.05f * float(k);
      r.Points = {{{3.0f * s, 25.0f / s}, {4.5f * s, 20.0f / s}, {8.0f * s, 10.0f / s}, {14.0f * s, 4.0f / s}}};
      r.SetNotesText(QStringLiteral("Режим %1").arg(m));
    }
  t.RecordCount = 24;
  t.MaxModeNo = 15;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  erm::vi::VirtualInstrument vi("telescopic");
  if (!vi.Start()) return 1;

  erm::TMaxVes_Form form;
  form.SetVirtualPort(vi.PortName());
  form.show();
  QApplication::processEvents();
  form.N12->trigger();
  if (!form.Timer2->isActive()) {
    std::fprintf(stderr, "connection failed\n");
    return 1;
  }
  form.Timer2->stop();
  FullTable(form.Image().ModeTable);
  QApplication::processEvents();

  constexpr int kRuns = 50;
  double fill = 0, fillPaint = 0;
  for (int i = 0; i < kRuns; ++i) {
    const double t0 = ThreadCpuSeconds();
    form.ChartEditor().FillGrid();
    const double t1 = ThreadCpuSeconds();
    QApplication::processEvents();  // the repaint of the grid and the chart it caused
    const double t2 = ThreadCpuSeconds();
    fill += t1 - t0;
    fillPaint += t2 - t0;
  }
  int rowPoints = 0;
  for (const QLineSeries* s : form.ChartPlot().RowSeriesList) rowPoints += s->count();

  double live = 0, livePaint = 0;
  for (int i = 0; i < kRuns; ++i) {
    form.ChartPlot().ForceLiveRedraw();  // as after a table write: the curve must be drawn again
    const double t0 = ThreadCpuSeconds();
    form.ChartPlot().DrawLiveCurve(false, false);
    const double t1 = ThreadCpuSeconds();
    QApplication::processEvents();
    const double t2 = ThreadCpuSeconds();
    live += t1 - t0;
    livePaint += t2 - t0;
  }

  // whole ticks, each with a live curve that has to be redrawn and the repaint after it
  double tick = 0, tickSteady = 0;
  for (int i = 0; i < kRuns; ++i) {
    form.ChartPlot().ForceLiveRedraw();
    const double t0 = ThreadCpuSeconds();
    form.PollLiveState();
    form.Timer2->stop();
    QApplication::processEvents();
    tick += ThreadCpuSeconds() - t0;
  }
  for (int i = 0; i < kRuns; ++i) {  // and ticks in which nothing asks for a redraw
    const double t0 = ThreadCpuSeconds();
    form.PollLiveState();
    form.Timer2->stop();
    QApplication::processEvents();
    tickSteady += ThreadCpuSeconds() - t0;
  }

  std::printf("FillGrid, 24 rows with their curves (%d points): %.3f ms CPU, with the repaint %.3f ms\n",
              rowPoints, fill / kRuns * 1e3, fillPaint / kRuns * 1e3);
  std::printf("DrawLiveCurve, redrawn (%lld points): %.3f ms CPU, with the repaint %.3f ms\n",
              (long long)form.ChartPlot().Series1->count(), live / kRuns * 1e3, livePaint / kRuns * 1e3);
  std::printf("poll tick with the chart, live curve redrawn, read and repaint included: %.3f ms CPU\n",
              tick / kRuns * 1e3);
  std::printf("poll tick with the chart, live curve unchanged, read and repaint included: %.3f ms CPU\n",
              tickSteady / kRuns * 1e3);
  erm::CloseLink();
  vi.Stop();
  return 0;
}
