/*
 * Picks the boom length dialog from the selector in the image, after first setting that selector
 * to 0 on an instrument that was never set up but supports telescoping.
 */
#include "calib/LengthMethod.h"

#include "link/MemoryMap.h"
#include "link/Protocol.h"

namespace erm {

namespace {
constexpr uint8_t kErased = 0xFF;
}

bool NeedsTelescopingSupport(const LengthMethodFacts& facts) {
  // An empty firstPointByte compares unequal to FF, so a failed read counts as not erased and the
  // support byte is not read either.
  return facts.selector == kErased && facts.firstPointByte == kErased;
}

bool ShouldChooseTelescoping(const LengthMethodFacts& facts) {
  return NeedsTelescopingSupport(facts) && facts.telescopingSupport.has_value() && *facts.telescopingSupport != 0;
}

LengthDialog DialogForSelector(uint8_t selector) {
  return selector != 0 ? LengthDialog::TwoPoint : LengthDialog::Telescoping;
}

std::optional<uint8_t> ReadTelescopingSupport() {
  uint8_t support = 0;
  if (!ReadMemory(mem::TelescopingSupport.addr, &support, mem::TelescopingSupport.len)) return std::nullopt;
  return support;
}

LengthDialog ChooseLengthMethod(TDeviceImage& image) {
  LengthMethodFacts facts;
  facts.selector = image.LengthMethodSelector;
  uint8_t firstPoint = 0;
  if (ReadMemory(mem::LengthPointReadings.addr, &firstPoint, 1)) facts.firstPointByte = firstPoint;
  if (NeedsTelescopingSupport(facts)) facts.telescopingSupport = ReadTelescopingSupport();
  if (ShouldChooseTelescoping(facts)) {
    // The image changes first: the write sends its byte from there, and the dialog below is chosen
    // from it.
    image.LengthMethodSelector = 0;
    WriteMemory(mem::LengthMethodSelector.addr, &image.LengthMethodSelector, mem::LengthMethodSelector.len);
  }
  return DialogForSelector(image.LengthMethodSelector);
}

}  // namespace erm
