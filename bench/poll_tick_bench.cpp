// The main window against the virtual instrument: the wall time of a full connection over the paced
// line (19200 baud 8N2), and the CPU time of one live poll tick without its read (grid rebuild, load
// bars, live curve, mode label).
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <cstdio>
#include <ctime>

#include "ThreadCpu.h"
#include "instrument/VirtualInstrument.h"
#include "link/MemoryMap.h"
#include "link/Protocol.h"
#include "mainwin/Forms.h"
#include "mainwin/Max_Ves.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  erm::vi::VirtualInstrument vi("telescopic");
  vi.SetPacing(true);
  if (!vi.Start()) return 1;

  erm::TMaxVes_Form form;
  erm::CreateApplicationForms(form);
  form.SetVirtualPort(vi.PortName());
  form.show();
  QApplication::processEvents();

  QElapsedTimer wall;
  wall.start();
  form.N12->trigger();  // connects with the virtual port as the only candidate
  while (!form.Timer2->isActive() && wall.elapsed() < 30000) QApplication::processEvents();
  const double connectMs = double(wall.nsecsElapsed()) * 1e-6;
  if (!form.Timer2->isActive()) {
    std::fprintf(stderr, "connection failed\n");
    return 1;
  }
  std::printf("connection over the paced line: %.0f ms wall\n", connectMs);

  // Ticks by hand, on an unpaced line, with the instrument's model moving the crane.
  form.Timer2->stop();
  vi.SetPacing(false);
  constexpr int kTicks = 500;
  uint8_t live[erm::live::Size];
  double readCpu = ThreadCpuSeconds();
  for (int i = 0; i < kTicks; ++i) erm::ReadMemory(erm::mem::LiveBlock.addr, live, erm::mem::LiveBlock.len);
  readCpu = ThreadCpuSeconds() - readCpu;
  double tickCpu = ThreadCpuSeconds();
  for (int i = 0; i < kTicks; ++i) {
    form.PollLiveState();
    form.Timer2->stop();
    if (i % 25 == 0) QApplication::processEvents();  // let the window repaint now and then
  }
  tickCpu = ThreadCpuSeconds() - tickCpu;
  std::printf("poll tick without its read: %.3f ms CPU (tick %.3f ms, read %.3f ms; %d ticks)\n",
              (tickCpu - readCpu) / kTicks * 1e3, tickCpu / kTicks * 1e3, readCpu / kTicks * 1e3, kTicks);
  erm::CloseLink();
  vi.Stop();
  return 0;
}
