#pragma once
// The fixture of every window test: the main window with all of the program's windows
// (CreateApplicationForms), connected through "Имитатором прибора" to a frozen virtual instrument on
// a pty, the scripted prompt service, the frames the instrument received and key presses as a
// keyboard sends them.
//
// Helpers that can fail return false after failing the test, so a test stops where its set-up broke
// instead of running on against a window that is not there: ASSERT_TRUE(Connect()).
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QTest>
#include <QTimer>
#include <memory>

#include "ScriptedPrompts.h"
#include "WaitUntil.h"
#include "InstrumentFixture.h"
#include "WireFrames.h"
#include "instrument/VirtualInstrument.h"
#include "link/MemoryMap.h"
#include "link/Protocol.h"
#include "mainwin/Forms.h"
#include "mainwin/Max_Ves.h"

// readable texts in failure messages
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace erm::test {

class FormTest : public ::testing::Test {
 protected:
  void SetUp() override { SetPrompts(&prompts); }

  void TearDown() override {
    form.reset();
    if (vi) vi->Stop();
    SetPrompts(nullptr);
  }

  // The profile's instrument, frozen: memory changes only by the program's writes and the test's
  // pokes. The live block reports no mode until a test says otherwise.
  bool StartProfile(const QString& profile = QStringLiteral("telescopic")) {
    if (vi) vi->Stop();
    vi = std::make_unique<vi::VirtualInstrument>(profile);
    if (!vi->ProfileLoaded()) {
      ADD_FAILURE() << "no instrument profile " << profile.toStdString();
      return false;
    }
    vi->Poke(mem::LiveBlock.addr + live::ModeRecordIndex, {0xFF});
    if (!StartFrozen(*vi)) {
      ADD_FAILURE() << "the virtual instrument did not start";
      return false;
    }
    return true;
  }

  // A configured instrument with the given signature and CraneFlags, an empty load chart table and
  // fixed capacities, delays and crane name ("KC-1"), frozen as StartProfile makes it.
  bool StartInstrument(uint32_t signature = kDataVersionCurrent, uint16_t flags = CraneFlags::TelescopicBoom) {
    if (!StartProfile()) return false;
    vi->Poke(mem::DataVersion.addr, Le32(signature));
    vi->Poke(mem::CraneFlags.addr, {uint8_t(flags), uint8_t(flags >> 8)});
    vi->Poke(mem::TelescopingCapacity.addr, {0x00, 0x00, 0xC0, 0x3F});  // 1.5
    vi->Poke(mem::FastLiftCapacity.addr, {0x00, 0x00, 0xC0, 0x3F});
    vi->Poke(mem::CutOffDelays.addr, {5, 5});
    vi->Poke(mem::CraneName.addr, QByteArray("KC-1") + QByteArray(28, '\0'));
    vi->Poke(mem::ModeRecordCount.addr, {0});
    return true;
  }

  // The main window with every window of the program, shown, the demo instrument's port set.
  bool MakeForm(const QString& virtualPort) {
    form = std::make_unique<TMaxVes_Form>();
    CreateApplicationForms(*form);
    form->SetVirtualPort(virtualPort);
    form->show();
    QApplication::processEvents();
    return true;
  }

  // "Имитатором прибора" against the instrument the test started (and poked); the window is made when
  // there is none. Whether the program accepted the instrument is the test's to check.
  bool ConnectRunning() {
    if (!vi) {
      ADD_FAILURE() << "no instrument started";
      return false;
    }
    if (!form && !MakeForm(vi->PortName())) return false;
    form->SetVirtualPort(vi->PortName());
    form->N12->trigger();
    return true;
  }

  // A fresh configured instrument (StartInstrument) and the window, connected through "Имитатором прибора".
  bool Connect(uint32_t signature = kDataVersionCurrent, uint16_t flags = CraneFlags::TelescopicBoom) {
    return StartInstrument(signature, flags) && ConnectRunning();
  }

  // As ConnectRunning, failing the test unless the program took the instrument: the editor is shown
  // and the poll runs.
  bool ConnectAccepted() {
    if (!ConnectRunning()) return false;
    if (!form->Panel1->isVisible() || !form->Timer2->isActive()) {
      ADD_FAILURE() << "the program did not connect; status: " << form->Label1->text().toStdString();
      return false;
    }
    return true;
  }

  bool WaitTicks(int n) {
    const int start = form->Timer2Tag();
    if (WaitUntil([&] { return form->Timer2Tag() >= start + n; })) return true;
    ADD_FAILURE() << "the poll did not tick " << n << " times";
    return false;
  }

  bool WaitForStatus(const QString& text, int maxMs = 5000) {
    return WaitUntil([&] { return form->Label1->isVisible() && form->Label1->text() == text; }, maxMs);
  }

  QList<Frame> Frames() const { return DecodeFrames(*vi); }

  // The request frames of the program besides the live poll, in order, as they came over the line.
  QList<QByteArray> ProgramFrames() const {
    QList<QByteArray> out;
    for (const Frame& f : Frames())
      if (!IsPoll(f)) out << f.bytes;
    return out;
  }

  // Key presses with their characters, as a keyboard of any layout sends them.
  static void Keys(QWidget* w, const QString& text) {
    for (QChar ch : text) {
      const Qt::Key key = ch.unicode() < 0x80 ? Qt::Key(ch.toUpper().unicode()) : Qt::Key_unknown;
      QTest::sendKeyEvent(QTest::Press, w, key, QString(ch), Qt::NoModifier);
      QTest::sendKeyEvent(QTest::Release, w, key, QString(ch), Qt::NoModifier);
    }
  }

  ScriptedPrompts prompts;
  std::unique_ptr<vi::VirtualInstrument> vi;
  std::unique_ptr<TMaxVes_Form> form;
};

}  // namespace erm::test
