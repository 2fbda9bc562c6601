// The fuzz targets' bodies over a few thousand pseudo-random inputs and some shaped ones, so every
// ctest run (and the sanitizer run) exercises the reply checks and the frame scanner on bad input.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "FuzzTargets.h"
#include "link/Protocol.h"

TEST(FuzzSmoke, RandomAndFrameShapedInputNeverBreaksTheCheckersOrTheScanner) {
  std::mt19937 rng(12345);
  std::vector<uint8_t> buf;
  for (int i = 0; i < 4000; ++i) {
    buf.resize(rng() % 300);
    for (auto& b : buf) b = uint8_t(rng());
    // every few inputs: valid-looking command bytes with a right CRC, so the scanner goes deep
    if (i % 3 == 0 && buf.size() >= 5) {
      buf[0] = uint8_t((rng() & 1 ? 0x80 : 0xC0) + 1 + rng() % 56);
      buf[4] = erm::Crc8(buf.data(), 4);
    }
    erm::fuzz::FuzzReplyCheck(buf.data(), buf.size());
    erm::fuzz::FuzzFrameParser(buf.data(), buf.size());
  }
  SUCCEED();
}
