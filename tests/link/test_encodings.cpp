/*
 * Pins down, to the exact bit or character, how values turn into stored words and bytes and into
 * display text, and how the stored forms read back. Encoders are checked against fixed words as
 * well as by round trip, so a matching mistake in both directions would still show. Larger sets of
 * examples sit in local tables run through one function, where EXPECT lets the remaining rows run
 * after a failure. The tests share no data, but the program clock and the locales are
 * process-wide, so the tests that change them also put them back.
 */
#include <gtest/gtest.h>

#include <QLocale>
#include <QStringDecoder>
#include <clocale>
#include <cmath>
#include <vector>

#include "link/Clock.h"
#include "link/Encodings.h"

// Readable failure messages for texts.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

using namespace erm;

namespace {
QString U(const char* utf8) { return QString::fromUtf8(utf8); }
}  // namespace

// ---- CompactFloat ---------------------------------------------------------------------------------------

TEST(CompactFloat, WorkedValuesEncodeAndReadBack) {
  struct Case {
    float x;
    uint16_t word;
    float back;
  };
  // The high byte holds the exponent plus 31 in its low six bits and the two lowest fraction bits
  // on top; the low byte holds the sign in bit 7 and the seven upper fraction bits. For example
  // 12.34 is 1.5425 * 8, so the exponent field is 34 (0x22) and the fraction is 277 of 512, which
  // splits into 69 (0x45) and 1 (0x40). The word is 0x6245, and it reads back as (1 + 277/512) * 8
  // = 12.328125.
  const Case cases[] = {
      {1.0f, 0x1F00, 1.0f},          {0.5f, 0x1E00, 0.5f},      {-2.5f, 0x20A0, -2.5f},
      {25.0f, 0x2348, 25.0f},        {100.0f, 0x2548, 100.0f},  {12.34f, 0x6245, 12.328125f},
      {45.6f, 0x6436, 45.5625f},     {1.00390625f, 0x9F00, 1.00390625f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.x);
    EXPECT_EQ(FloatToCompact(c.x), c.word);
    EXPECT_EQ(CompactToFloat(c.word), c.back);
  }
}

// Zero is recognised by the whole high byte, not by the exponent field alone. 0x4000 also has
// exponent field 0, but its fraction bit makes the high byte nonzero, so it decodes as a real
// number near 2^-31.
TEST(CompactFloat, HighByteZeroIsZeroWhateverTheLowByte) {
  EXPECT_EQ(CompactToFloat(0x0000), 0.0f);
  EXPECT_EQ(CompactToFloat(0x00FF), 0.0f);
  EXPECT_EQ(CompactToFloat(0x0100), std::ldexp(1.0f, -30));
  EXPECT_EQ(CompactToFloat(0x4000), (1.0f + 1.0f / 512) * std::ldexp(1.0f, -31));
}

TEST(CompactFloat, ZeroNegativeZeroAndNanEncodeAsZero) {
  EXPECT_EQ(FloatToCompact(0.0f), 0);
  EXPECT_EQ(FloatToCompact(-0.0f), 0);
  EXPECT_EQ(FloatToCompact(std::nanf("")), 0);
}

// The exponent field is six bits wide and is not clamped. 3e-10 has exponent -32, giving field -1,
// which wraps to 63 and reads back as about 5.5e9. 8.6e9 has exponent 33, giving field 64, which
// wraps to 0 and, with an empty fraction, becomes the word for zero.
TEST(CompactFloat, ExponentWrapsAroundOutsideTheRange) {
  EXPECT_EQ(FloatToCompact(3e-10f), 0xFF24);
  EXPECT_NEAR(CompactToFloat(0xFF24), 5.5e9, 0.1e9);
  EXPECT_EQ(FloatToCompact(8.6e9f), 0x0000);
}

TEST(CompactFloat, DropsLowFractionBitsWithoutRounding) {
  // 1 + 511/512 + almost another 1/512: truncation keeps 511/512, rounding would carry into 2.0
  const float x = 1.0f + 1023.0f / 1024.0f;
  EXPECT_EQ(CompactToFloat(FloatToCompact(x)), 1.0f + 511.0f / 512.0f);
  EXPECT_EQ(CompactToFloat(FloatToCompact(-x)), -(1.0f + 511.0f / 512.0f));
}

TEST(CompactFloat, EveryWordWithNonZeroHighByteSurvivesARoundTrip) {
  // The counter is wider than the word on purpose: a uint16_t could never exceed 0xFFFF and the
  // loop would not end. Words below 0x100 are left out because they all decode to zero and so
  // encode back as 0.
  for (uint32_t w = 0x100; w <= 0xFFFF; ++w) ASSERT_EQ(FloatToCompact(CompactToFloat(uint16_t(w))), w) << w;
}

TEST(FormatCompact, FormatsTheDecodedValue) { EXPECT_EQ(FormatCompact("#0.00", 0x6245), "12.33"); }

// ---- PackedDateTime -------------------------------------------------------------------------------------

TEST(PackedDateTime, PacksFieldsMostSignificantFirst) {
  // Year 9 goes to bit 26, month 3 to bit 22, day 7 to bit 17, hour 14 to bit 12, minute 5 to bit
  // 6 and second 9 to bit 0. The 999 ms are dropped, not rounded up into the next second.
  EXPECT_EQ(PackDateTime(QDateTime(QDate(2009, 3, 7), QTime(14, 5, 9, 999))), 0x24CEE149u);
  EXPECT_EQ(PackDateTime(QDateTime(QDate(2012, 11, 25), QTime(8, 30, 0))), 0x32F28780u);
}

TEST(PackedDateTime, YearKeepsOnlyItsLowSixBits) {
  // 2064 - 2000 = 64 does not fit six bits and wraps to 0
  EXPECT_EQ(PackDateTime(QDateTime(QDate(2064, 1, 1), QTime(0, 0, 0))) >> 26, 0u);
}

TEST(PackedDateTime, PackNowReadsTheProgramClock) {
  SetFixedClock(QDateTime(QDate(2009, 3, 7), QTime(14, 5, 9)));
  EXPECT_EQ(PackNow(), 0x24CEE149u);
  // Takes the fixed time away again so that it does not leak into later tests. The check above is
  // an EXPECT, so this line is reached even when it fails.
  SetFixedClock(std::nullopt);
}

namespace {
// Builds words that PackDateTime cannot make from a real date, such as month 13 or hour 24.
// Nothing is masked, so each argument must fit its field: month below 16, day and hour below 32,
// minute and second below 64; a larger one would spill into its neighbour.
uint32_t Packed(uint32_t y, uint32_t mo, uint32_t d, uint32_t h, uint32_t mi, uint32_t s) {
  return (y << 26) | (mo << 22) | (d << 17) | (h << 12) | (mi << 6) | s;
}
}  // namespace

TEST(PackedDateTime, ValidityChecksEveryFieldButNotDayAgainstMonth) {
  struct Case {
    uint32_t v;
    bool valid;
  };
  // The year has a lower bound as well: 5 (2005) is accepted and 4 is not, which also rules out an
  // all-zero word.
  const Case cases[] = {
      {Packed(9, 3, 7, 14, 5, 9), true},    {Packed(5, 1, 1, 0, 0, 0), true},
      {Packed(31, 12, 31, 23, 59, 59), true}, {Packed(9, 2, 31, 0, 0, 0), true},  // 31st of February
      {Packed(4, 1, 1, 0, 0, 0), false},    {Packed(9, 0, 1, 0, 0, 0), false},
      {Packed(9, 13, 1, 0, 0, 0), false},   {Packed(9, 1, 0, 0, 0, 0), false},
      {Packed(9, 1, 1, 24, 0, 0), false},   {Packed(9, 1, 1, 0, 60, 0), false},
      {Packed(9, 1, 1, 0, 0, 60), false},   {0xFFFFFFFFu, false},
      {0, false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsValidPackedDateTime(c.v), c.valid) << std::hex << c.v;
}

TEST(FormatPackedDateTime, Examples) {
  struct Case {
    uint8_t width;
    uint32_t v;
    const char* text;
  };
  // Width 0 means no padding, so a one-digit day loses its leading blank while the hour keeps its
  // own. A nonzero width pads on the left. The marker is 17 characters long and is not cut to a
  // smaller width, as the row with width 10 shows.
  const Case cases[] = {
      {0, 0x24CEE149u, "7.03.09 14:05:09"},
      {17, 0x24CEE149u, " 7.03.09 14:05:09"},
      {0, 0x32F28780u, "25.11.12  8:30:00"},
      {17, Packed(9, 0, 7, 14, 5, 9), "??.??.?? ??:??:??"},
      {20, Packed(9, 0, 7, 14, 5, 9), "   ??.??.?? ??:??:??"},
      {10, 0x24CEE149u, "??.??.?? ??:??:??"},  // too long for the width
  };
  for (const auto& c : cases) EXPECT_EQ(FormatPackedDateTime(c.width, c.v), c.text) << c.text;
}

// Day 0 makes this word invalid, yet at width 0 the text is still put together field by field, and
// only the field out of range turns into stars.
TEST(FormatPackedDateTime, WidthZeroSkipsTheMarkerCheck) {
  const QString text = FormatPackedDateTime(0, Packed(9, 3, 0, 14, 5, 9));
  EXPECT_EQ(text, "**.03.09 14:05:09");
}

// ---- fixed-width formatters -----------------------------------------------------------------------------

TEST(FormatFixed, Examples) {
  struct Case {
    const char* picture;
    float x;
    const char* text;
  };
  // Above 99.9 a positive value is shown with one decimal. The limit has to be tested with care:
  // 99.9f is slightly more than the double 99.9, so comparing it with a double constant would
  // switch too early and lose the second decimal of "99.90". Likewise 99.95f is really about
  // 99.949997, and rounding that binary value would give 99.9 instead of 100.0. On overflow the
  // stars follow the picture, with the point left in place.
  const Case cases[] = {
      {"#0.00", 3.14159f, " 3.14"},
      {"#0.00", 123.4f, "123.4"},   // the picture became "##0.0"
      {"#0.00", 1234.5f, "***.*"},  // overflow of the replaced picture
      {"#0.00", -5.25f, "-5.25"},
      {"#0.0", 7.0f, "7.0"},        // shorter than 5: no padding
      {"##0.0", 99.9f, " 99.9"},
      {"#0.00", 99.9f, "99.90"},    // 99.9 itself keeps the picture
      {"#0.00", 99.95f, "100.0"},   // rounds up over the switch
      {"0.0", 0.04f, "0.0"},
      {"0.0", 0.05f, "0.1"},        // half away from zero, from the decimal the float stands for
      {"0.0", -0.05f, "-0.1"},
      {"#0.00", -0.001f, " 0.00"},  // rounds to zero: no sign
      {"#0", 7.6f, "8"},
      {"#0", -0.4f, "0"},
      {"##0.000", 1.5f, "  1.500"},
      {"#0.000", 9.9996f, "10.000"},
      {"########0.0", -12345.67f, "   -12345.7"},
      {"#0.00", -99.999f, "**.**"},  // negative values never switch the picture
      {"#0.0", -123.0f, "-123.0"},  // short pictures do not overflow either
      {"#0.0 м !", 12.5f, "12.5 м !"},  // literal text of the picture is kept
      {"#0.0 м !", 7.0f, " 7.0 м !"},
      {"#0.0 м", 21.75f, "21.8 м"},
      {"#0.0 м", -2.0f, "-2.0 м"},
      {"#0.0 м !", -99.9f, "**.*****"},  // too long for the picture's width
      {"#0.0 м", 123.4f, "123.4"},       // the 99.9 rule replaces the whole picture
  };
  for (const auto& c : cases) EXPECT_EQ(FormatFixed(c.picture, c.x), c.text) << c.picture << " " << c.x;
}

TEST(FormatFixed, UsesAPointWhateverTheLocale) {
  // A default-constructed QLocale copies the current default, so this must come before setDefault
  // for the restore at the end to work.
  const QLocale saved;
  QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
  std::setlocale(LC_ALL, "ru_RU.UTF-8");
  EXPECT_EQ(FormatFixed("#0.00", 3.14159f), " 3.14");
  std::setlocale(LC_ALL, "C");
  QLocale::setDefault(saved);
}

// The marker shows which picture was in force: NaN and plus infinity end up with the replaced one,
// minus infinity with the original.
TEST(FormatFixed, NotANumberAndInfinitiesGiveTheMarker) {
  EXPECT_EQ(FormatFixed("#0.00", std::nanf("")), "***.*");
  EXPECT_EQ(FormatFixed("#0.00", INFINITY), "***.*");
  EXPECT_EQ(FormatFixed("#0.00", -INFINITY), "**.**");
}

TEST(FormatInt, Examples) {
  EXPECT_EQ(FormatInt(3, 1234), "***");
  EXPECT_EQ(FormatInt(6, -12), "   -12");
  EXPECT_EQ(FormatInt(0, 5), "5");
  // The most negative value has no positive counterpart in 32 bits, so code that negates it before
  // printing would overflow.
  EXPECT_EQ(FormatInt(0, INT32_MIN), "-2147483648");
  EXPECT_EQ(FormatInt(3, -12), "-12");
}

TEST(FormatDuration, Examples) {
  struct Case {
    uint8_t width;
    uint32_t s;
    const char* text;
  };
  // Leading units that are zero are left out, but every unit after the first one shown has two
  // digits. Widths 5 and 9 give the nine-character marker regardless of the value: even 0 at width
  // 9 does, though "0c" would fit.
  const Case cases[] = {
      {0, 3725, "1ч02м05c"},
      {0, 65, "1м05c"},
      {0, 5, "5c"},
      {0, 0, "0c"},
      {0, 3600, "1ч00м00c"},
      {10, 3725, "  1ч02м05c"},
      {14, 0, "            0c"},
      {5, 3725, "**ч**м**с"},
      {9, 0, "**ч**м**с"},
      {10, 4000000000u, " **ч**м**с"},  // 1111111ч06м40c does not fit 10
      {0, 4000000000u, "1111111ч06м40c"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatDuration(c.width, c.s), U(c.text)) << c.text;
}

// The two letters look the same on screen, so a mix-up in the table above would be hard to see;
// the code points settle it.
TEST(FormatDuration, SecondsUnitIsLatinAndMarkerEndsInCyrillic) {
  EXPECT_EQ(FormatDuration(0, 5).back().unicode(), 0x63);
  EXPECT_EQ(FormatDuration(5, 5).back().unicode(), 0x0441);
}

TEST(TwoDigits, Examples) {
  struct Case {
    uint8_t n, min, max;
    char16_t fill;
    const char* text;
  };
  // Both limits are inclusive, and the fill only stands in for a missing tens digit. 100 lies
  // within 0..255 but needs three digits, so it gives stars too.
  const Case cases[] = {
      {7, 0, 59, u'0', "07"}, {60, 0, 59, u'0', "**"}, {4, 5, 31, u'0', "**"}, {0, 0, 23, u' ', " 0"},
      {59, 0, 59, u'0', "59"}, {5, 5, 31, u'0', "05"}, {100, 0, 255, u'0', "**"}, {0, 1, 12, u'0', "**"},
  };
  for (const auto& c : cases) EXPECT_EQ(TwoDigits(c.n, c.min, c.max, QChar(c.fill)), c.text) << int(c.n);
}

TEST(FormatBar, ScalesToFortyCharacters) {
  EXPECT_EQ(FormatBar(u'X', 5, 10), "|" + QString(20, u'X'));
  EXPECT_EQ(FormatBar(u'X', 10, 10), "|" + QString(40, u'X'));
  EXPECT_EQ(FormatBar(u'X', 11, 10), "|");
  // 0.02 of 1 is 0.8 of a character, which is cut down to none. Values above the maximum are not
  // clamped to a full bar either: they leave it empty.
  EXPECT_EQ(FormatBar(u'X', 0.02, 1), "|");
  EXPECT_EQ(FormatBar(u'X', 5, 0), "|");
  EXPECT_EQ(FormatBar(u'X', -5, 10), "|");
  EXPECT_EQ(FormatBar(u'X', std::nan(""), 10), "|");
}

TEST(CenterText, PutsTheOddFillOnTheRight) {
  EXPECT_EQ(CenterText(11, u'-', "ABC"), "--- ABC ---");
  // Text and its two spaces take 5 of the 10 places; the other 5 split into 2 on the left and 3 on
  // the right.
  EXPECT_EQ(CenterText(10, u'-', "ABC"), "-- ABC ---");
  EXPECT_EQ(CenterText(5, u'-', "ABC"), "ABC");   // at least width - 2: unchanged
  EXPECT_EQ(CenterText(6, u'-', "ABC"), " ABC -");
}

TEST(PadLeftText, PutsASpaceThenTheFill) {
  EXPECT_EQ(PadLeftText(8, u'.', "AB"), "..... AB");
  EXPECT_EQ(PadLeftText(3, u'.', "AB"), " AB");
  EXPECT_EQ(PadLeftText(2, u'.', "AB"), "AB");
  EXPECT_EQ(PadLeftText(0, u'.', "AB"), "AB");
}

TEST(TrimText, RemovesControlCodesAndSpacesAtBothEnds) {
  EXPECT_EQ(TrimText(QString::fromLatin1("\x01\t AB C\r\n ")), "AB C");
  // 0x7F stays because trimming stops at the first character above the space.
  EXPECT_EQ(TrimText(" \x7f "), "\x7f");
  EXPECT_EQ(TrimText("   "), "");
}

// ---- character fields -----------------------------------------------------------------------------------

TEST(CharFields, TextToCharsTrimsAndZeroFills) {
  // Starts out nonzero so that the zeros expected after the text can only come from TextToChars.
  std::array<uint8_t, 4> f{0xEE, 0xEE, 0xEE, 0xEE};
  TextToChars("  AB  ", f);
  EXPECT_EQ(f, (std::array<uint8_t, 4>{0x41, 0x42, 0x00, 0x00}));
}

TEST(CharFields, CyrillicIsCodePage1251BothWays) {
  std::array<uint8_t, 8> f{};
  TextToChars(U("Кран №1"), f);
  EXPECT_EQ(f, (std::array<uint8_t, 8>{0xCA, 0xF0, 0xE0, 0xED, 0x20, 0xB9, 0x31, 0x00}));
  EXPECT_EQ(TextFromChars(f), U("Кран №1"));
  // Ё and ё lie outside the unbroken run of letters from 0xC0 to 0xFF, so a decoder that merely
  // adds an offset would get them wrong.
  const std::array<uint8_t, 4> yo{0xA8, 0xB8, 0xC0, 0xFF};
  EXPECT_EQ(TextFromChars(yo), U("ЁёАя"));
}

// Text longer than the field is cut to fit with no terminator, so reading must stop at the end of
// the buffer as well as at a zero byte.
TEST(CharFields, FullFieldHasNoZeroByteAndReadsBackWhole) {
  for (size_t n : {size_t(24), size_t(32)}) {
    std::vector<uint8_t> f(n, 0xEE);
    const QString text = U("Ж").repeated(qsizetype(n) + 5);
    TextToChars(text, f);
    EXPECT_EQ(std::count(f.begin(), f.end(), uint8_t(0xC6)), qsizetype(n));
    EXPECT_EQ(TextFromChars(f), U("Ж").repeated(qsizetype(n)));
  }
}

TEST(CharFields, TextEndsAtTheFirstZeroByteAndIsTrimmed) {
  const std::array<uint8_t, 8> f{0x20, 0x41, 0x42, 0x20, 0x00, 0x43, 0x44, 0x45};
  EXPECT_EQ(TextFromChars(f), "AB");
  EXPECT_EQ(TextFromChars(ConstBytes{}), "");
}

TEST(CharFields, CharactersOutsideTheCodePageBecomeQuestionMarks) {
  // The emoji is two UTF-16 units in a QString but must give one question mark, so replacement
  // cannot go unit by unit.
  EXPECT_EQ(ToCp1251(U("a中😀b")), QByteArray("a??b"));
}

TEST(CharFields, EveryByteSurvivesARoundTrip) {
  QByteArray all;
  for (int b = 0; b < 256; ++b) all.append(char(b));
  EXPECT_EQ(ToCp1251(FromCp1251(all)), all);
}

TEST(CharFields, BuiltInTableAgreesWithQtsCodePage) {
  ASSERT_TRUE(cp1251::CodecInUse()) << "this Qt build lacks windows-1251; the built-in table is used";
  for (int b = 0; b < 256; ++b) {
    const char c = char(b);
    QStringDecoder d("windows-1251");
    const QString s = d.decode(QByteArrayView(&c, 1));
    ASSERT_EQ(s.size(), 1) << b;
    EXPECT_EQ(s[0].unicode(), cp1251::BuiltInChar(uint8_t(b))) << b;
  }
}

// ---- numbers --------------------------------------------------------------------------------------------

TEST(Numbers24, PackSaturatesAndUnpackIsLittleEndian) {
  struct Case {
    uint32_t v;
    std::array<uint8_t, 3> bytes;
  };
  // Values over 24 bits stick at the maximum; plain truncation would turn 0x1000000 into 0.
  const Case cases[] = {
      {0x000000, {0x00, 0x00, 0x00}}, {0x123456, {0x56, 0x34, 0x12}}, {0xFFFFFF, {0xFF, 0xFF, 0xFF}},
      {0x1000000, {0xFF, 0xFF, 0xFF}}, {0xFFFFFFFF, {0xFF, 0xFF, 0xFF}},
  };
  for (const auto& c : cases) {
    std::array<uint8_t, 3> b{};
    Pack24(c.v, b);
    EXPECT_EQ(b, c.bytes) << std::hex << c.v;
  }
  const std::array<uint8_t, 3> b{0x56, 0x34, 0x12};
  EXPECT_EQ(Unpack24(b), 0x123456u);
}

TEST(Numbers, ClampCountStopsAt99999) {
  EXPECT_EQ(ClampCount(99999), 99999u);
  EXPECT_EQ(ClampCount(100000), 99999u);
  EXPECT_EQ(ClampCount(0), 0u);
}

TEST(Numbers, LimitFloatCapsTheTopByte) {
  struct Case {
    uint32_t in, out;
  };
  // When the top byte without its sign exceeds 0x47, it is set to 0x47 and the lower 24 bits stay.
  // This is not a clamp to a maximum: for 1 000 000 the byte drops by 2, the exponent by 4, and
  // the result is a sixteenth, 62 500. Infinity and NaN become ordinary finite numbers.
  const Case cases[] = {
      {0x49742400, 0x47742400},  // 1 000 000.0 -> 62 500.0
      {0x47FFFFFF, 0x47FFFFFF},  // just below 131072: unchanged
      {0x48000000, 0x47000000},  // 131072
      {0x7F800000, 0x47800000},  // +infinity
      {0x7FC00000, 0x47C00000},  // NaN
      {0xC7FFFFFF, 0xC7FFFFFF},
      {0xC8000000, 0xC7000000},  // -131072
      {0xFF800000, 0xC7800000},  // -infinity
      {0x3F800000, 0x3F800000},  // 1.0
      {0x80000000, 0x80000000},  // -0.0
  };
  // Compared as bits because NaN is unequal to itself and -0.0 equals 0.0, so a float comparison
  // could not check those rows.
  for (const auto& c : cases)
    EXPECT_EQ(std::bit_cast<uint32_t>(LimitFloat(std::bit_cast<float>(c.in))), c.out) << std::hex << c.in;
  EXPECT_EQ(LimitFloat(1000000.0f), 62500.0f);
}

TEST(Numbers, ZeroBytesClearsTheWholeBuffer) {
  std::array<uint8_t, 5> b{1, 2, 3, 4, 5};
  ZeroBytes(b);
  EXPECT_EQ(b, (std::array<uint8_t, 5>{}));
}
