// The length method rule of the menu entry "длину стрелы": which dialog opens and when the selector
// is set to the telescoping method, as a table and on the wire.
#include <gtest/gtest.h>

#include <optional>

#include "InstrumentFixture.h"
#include "WireFrames.h"
#include "calib/LengthMethod.h"
#include "link/MemoryMap.h"

using namespace erm;
using namespace erm::test;

namespace {

struct LengthCase {
  const char* what;
  uint8_t selector;
  std::optional<uint8_t> firstPoint;
  std::optional<uint8_t> support;
  bool readsSupport;
  bool writes;
  LengthDialog dialog;
};

constexpr auto kTwo = LengthDialog::TwoPoint;
constexpr auto kTele = LengthDialog::Telescoping;

const LengthCase kCases[] = {
    {"never set up, telescoping supported", 0xFF, 0xFF, 1, true, true, kTele},
    {"never set up, old firmware", 0xFF, 0xFF, 0, true, false, kTwo},
    {"never set up, support unreadable", 0xFF, 0xFF, std::nullopt, true, false, kTwo},
    {"two-point method chosen", 1, 0xFF, std::nullopt, false, false, kTwo},
    {"selector erased, points written", 0xFF, 0x3F, std::nullopt, false, false, kTwo},
    {"selector erased, first point unreadable", 0xFF, std::nullopt, std::nullopt, false, false, kTwo},
    {"telescoping method chosen", 0, 0xFF, std::nullopt, false, false, kTele},
    {"telescoping method, points written", 0, 0x12, std::nullopt, false, false, kTele},
};

}  // namespace

TEST(LengthMethodRule, ChoosesTheTelescopingMethodOnlyForAnUnsetInstrumentThatSupportsIt) {
  for (const LengthCase& c : kCases) {
    SCOPED_TRACE(c.what);
    LengthMethodFacts facts{c.selector, c.firstPoint, std::nullopt};
    EXPECT_EQ(NeedsTelescopingSupport(facts), c.readsSupport);
    facts.telescopingSupport = c.support;
    EXPECT_EQ(ShouldChooseTelescoping(facts), c.writes);
    const uint8_t after = c.writes ? 0 : c.selector;
    EXPECT_EQ(DialogForSelector(after), c.dialog);
  }
}

using LengthMethodLink = InstrumentTest;

// On the wire: the first point's byte, the support byte only where it decides, and the selector's
// write only where the rule says so; the image follows the instrument.
TEST_F(LengthMethodLink, ReadsTheSupportBeforeChoosingAndWritesOnlyWhereSupported) {
  struct WireCase {
    const char* what;
    uint8_t selector, firstPoint, support;
    bool readsSupport, writes;
  };
  const WireCase cases[] = {
      {"supported", 0xFF, 0xFF, 1, true, true},
      {"old firmware", 0xFF, 0xFF, 0, true, false},
      {"chosen two-point", 1, 0xFF, 1, false, false},
  };
  for (const WireCase& c : cases) {
    SCOPED_TRACE(c.what);
    vi.Poke(mem::LengthMethodSelector.addr, {c.selector});
    vi.Poke(mem::LengthPointReadings.addr, {c.firstPoint});
    vi.Poke(mem::TelescopingSupport.addr, {c.support});
    vi.ClearWireLog();
    TDeviceImage image;
    image.LengthMethodSelector = c.selector;
    const LengthDialog dialog = ChooseLengthMethod(image);

    QList<QByteArray> expected;
    ExpectRead(expected, mem::LengthPointReadings.addr, 1);
    if (c.readsSupport) ExpectRead(expected, mem::TelescopingSupport.addr, 1);
    if (c.writes) ExpectWrite(expected, mem::LengthMethodSelector.addr, QByteArray(1, 0));
    EXPECT_EQ(FramesText(vi.ReceivedFrames()), FramesText(expected));
    EXPECT_EQ(vi.Peek(mem::LengthMethodSelector.addr, 1), QByteArray(1, char(c.writes ? 0 : c.selector)));
    EXPECT_EQ(image.LengthMethodSelector, c.writes ? 0 : c.selector);
    EXPECT_EQ(dialog, c.writes ? kTele : kTwo);
  }
}

// A cut cable writes nothing and leaves the chosen method as it was.
TEST_F(LengthMethodLink, AFailedReadWritesNothing) {
  vi.Poke(mem::LengthMethodSelector.addr, {0xFF});
  vi.Poke(mem::LengthPointReadings.addr, {0xFF});
  vi::FaultRule rule;
  rule.kind = vi::FaultKind::NoReply;
  rule.addrLo = rule.addrHi = mem::LengthPointReadings.addr;
  vi.AddFault(rule);
  TDeviceImage image;
  image.LengthMethodSelector = 0xFF;
  EXPECT_EQ(ChooseLengthMethod(image), kTwo);
  EXPECT_EQ(image.LengthMethodSelector, 0xFF);
  EXPECT_EQ(vi.Peek(mem::LengthMethodSelector.addr, 1), QByteArray(1, char(0xFF)));
}
