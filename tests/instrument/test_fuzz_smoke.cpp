// The fuzz targets' bodies over a few thousand pseudo-random inputs and some shaped ones, so every
// ctest run (and the sanitizer run) exercises the reply checks and the frame scanner on bad input.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "FuzzTargets.h"
#include "instrument/VirtualInstrument.h"
#include "link/MemoryMap.h"
#include "link/Protocol.h"

// A crash check: the bodies trap on a broken invariant of their own, the sanitizer run on bad memory use.
TEST(FuzzSmoke, CrashCheckOfTheCheckersAndTheScannerOnRandomAndFrameShapedInput) {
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
}

// The same random sweep with answers to check: every frame the link builds is scanned by the
// instrument as that frame, its reply passes the link's check, and any one byte changed after the
// echo (status, data or checksum) fails it.
TEST(FuzzSmoke, FramesTheLinkBuildsAreScannedAndAnsweredAsTheLinkChecksThem) {
  std::mt19937 rng(54321);
  erm::vi::Memory mem(erm::mem::kMemorySize);
  for (auto& b : mem) b = uint8_t(rng());
  for (int i = 0; i < 2000; ++i) {
    const bool write = rng() & 1;
    const uint8_t n = uint8_t(1 + rng() % erm::kChunkSize);
    const uint32_t addr = rng() % uint32_t(mem.size() - n);
    uint8_t data[erm::kChunkSize];
    for (auto& b : data) b = uint8_t(rng());
    uint8_t frame[erm::kFrameBufferSize];
    const size_t size = write ? erm::BuildWriteRequest(addr, data, n, frame) : erm::BuildReadRequest(addr, n, frame);
    erm::vi::Request req;
    ASSERT_EQ(erm::vi::ScanRequest(frame, size, req), erm::vi::Scan::Frame) << i;
    ASSERT_EQ(req.write, write);
    ASSERT_EQ(req.n, n);
    ASSERT_EQ(req.addr, addr);
    ASSERT_EQ(req.size, size);
    QByteArray reply = erm::vi::BuildReply(req, frame, mem);
    ASSERT_EQ(reply.size(), n + 7);
    ASSERT_EQ(reply.left(qsizetype(size)), QByteArray(reinterpret_cast<const char*>(frame), qsizetype(size)));
    auto* r = reinterpret_cast<uint8_t*>(reply.data());
    auto check = [&] { return write ? erm::CheckWriteReply(r, n) : erm::CheckReadReply(r, n); };
    ASSERT_TRUE(check()) << i;
    if (!write) {
      ASSERT_EQ(std::memcmp(r + 6, mem.data() + addr, n), 0);
    }
    const size_t at = size_t(write ? n + 5 : 5) + rng() % (write ? 2 : n + 2);
    r[at] ^= uint8_t(1 + rng() % 255);
    EXPECT_FALSE(check()) << i << " byte " << at;
  }
}
