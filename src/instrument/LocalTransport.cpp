// The virtual instrument's line inside the program: the far end of a TLocalLine.
#include <atomic>

#include "instrument/Transport.h"
#include "link/LocalLine.h"

namespace erm::vi {
namespace {

// Pre-incremented for each new transport, so the first line is virtual-instrument-1 and numbers
// are not reused when a transport goes away; atomic, so transports built on different threads
// cannot draw the same number.
std::atomic<int> g_lineNumber{0};

class LocalTransport : public ITransport {
 public:
  LocalTransport()
      : line_(std::make_shared<TLocalLine>(QStringLiteral("virtual-instrument-%1").arg(++g_lineNumber))) {
    RegisterLocalLine(line_);
  }
  // Removal goes by name alone, which is why the names must differ between transports living at
  // once.
  ~LocalTransport() override { UnregisterLocalLine(line_->Name()); }

  QString PortName() const override { return line_->Name(); }
  int Read(uint8_t* buf, size_t max, int ms) override { return line_->ReadFromPort(buf, max, ms); }
  bool Write(const uint8_t* p, size_t n) override { return line_->WriteToPort(p, n); }
  void Unplug() override { line_->Cut(); }
  void Wake() override { line_->Wake(); }

 private:
  std::shared_ptr<TLocalLine> line_;
};

}  // namespace

std::unique_ptr<ITransport> MakeLocalTransport() { return std::make_unique<LocalTransport>(); }

}  // namespace erm::vi
