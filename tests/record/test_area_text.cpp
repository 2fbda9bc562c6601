// The adjustment as text: an unedited export reads back to the same bytes (the demo profiles and
// random areas with every float bit pattern), an edited value changes exactly its field, and every
// refusal says its line and its reason.
#include <gtest/gtest.h>

#include "RandomBytes.h"
#include "link/Encodings.h"
#include "instrument/Profiles.h"
#include "record/AreaDiff.h"
#include "record/AreaText.h"

// GoogleTest finds this by argument-dependent lookup, so it has to stand in the global namespace,
// where QString is declared; failed comparisons of QString then print readable text.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace erm::test {
namespace {

// Builds the whole memory image of the profile and cuts the adjustment area out of it, from the
// area's address for as many bytes as the area holds. An unknown profile is a non-fatal failure
// here, so the caller still gets an area back.
TAdjustmentArea ProfileArea(const QString& profile) {
  vi::Memory mem;
  EXPECT_TRUE(vi::BuildProfile(profile, mem));
  TAdjustmentArea area;
  std::copy_n(mem.begin() + mem::AdjustmentImageSave.addr, area.bytes.size(), area.bytes.begin());
  return area;
}

TAdjustmentArea ReadBack(const QString& text) {
  TAdjustmentArea back;
  // A pattern rather than zeros, so that a byte the reader forgets to set shows up as a difference
  // when the result is compared.
  back.bytes.fill(0xA5);
  QList<TAreaTextError> errors;
  EXPECT_TRUE(AreaFromText(text, back, errors)) << (errors.isEmpty() ? "" : errors[0].reason.toStdString());
  return back;
}

// The text with the line that begins with prefix replaced (or dropped when replacement is empty).
QString WithLine(const QString& text, const QString& prefix, const QString& replacement) {
  // Splitting and joining on the same character keeps every other line as it was, the empty piece
  // after a final newline included. A prefix that no line begins with gives the text back
  // unchanged.
  QStringList lines = text.split('\n');
  for (int i = 0; i < lines.size(); ++i) {
    if (!lines[i].startsWith(prefix)) continue;
    // Removing the line moves the later ones up by one, so line numbers after it no longer match
    // the unedited text.
    if (replacement.isEmpty()) lines.removeAt(i);
    else lines[i] = replacement;
    break;
  }
  return lines.join('\n');
}

TEST(AreaText, TheDemoProfilesReadBackToTheSameBytes) {
  for (const QString& profile : vi::ProfileNames()) {
    const TAdjustmentArea area = ProfileArea(profile);
    const QString text = AreaToText(area);
    // Comparing all bytes also covers those that no described field owns, which the text carries
    // as "@address" lines.
    EXPECT_EQ(ReadBack(text).bytes, area.bytes) << profile.toStdString();
  }
  const QString text = AreaToText(ProfileArea(QStringLiteral("telescopic")));
  EXPECT_TRUE(text.startsWith(QStringLiteral("#! ЭРМ-3/ЭРН-3 юстировка в тексте, формат 1\n# Версия данных: 55AA0405\n")));
  // The newline in front pins the name to the start of a line; without it the tail of a longer
  // name would match too.
  EXPECT_TRUE(text.contains(QStringLiteral("\nDataVersion = 0x55AA0405\n")));
  EXPECT_TRUE(text.contains(QStringLiteral("\n# TAdjustmentTable\nAdjustmentTable.Records[1].Points[1].SensorVolts = ")));
  EXPECT_TRUE(text.contains(QStringLiteral("\nCutOffDelays.OverloadDelay = ")));
  EXPECT_TRUE(text.contains(QStringLiteral("\n@0x7F24 = ")));  // past the last described value
}

// Random bytes can put values into fields that their range rules exclude, as 255 is for
// OverloadDelay in the refusals below. Unedited exports must still read back, so the writer has to
// give such values a form that the reader accepts.
TEST(AreaText, RandomAreasReadBackToTheSameBytes) {
  for (unsigned seed = 1; seed <= 2000; ++seed) {
    const std::vector<uint8_t> bytes = RandomBytes(mem::AdjustmentImageSave.len, seed);
    TAdjustmentArea area;
    std::copy(bytes.begin(), bytes.end(), area.bytes.begin());
    TAdjustmentArea back;
    QList<TAreaTextError> errors;
    ASSERT_TRUE(AreaFromText(AreaToText(area), back, errors)) << "seed " << seed << ": " << errors[0].reason.toStdString();
    ASSERT_EQ(back.bytes, area.bytes) << "seed " << seed;
  }
}

TEST(AreaText, FloatsOfEveryKindKeepTheirBits) {
  TAdjustmentArea area = ProfileArea(QStringLiteral("fixed"));
  // In order: plus and minus zero, the smallest subnormal, the negative subnormal of largest
  // magnitude, the largest finite float, 0.2, both infinities, three NaNs of different bits (the
  // infinities and the first two NaNs end the run before the last NaN), and the float just above
  // 1.
  const uint32_t patterns[] = {0x00000000, 0x80000000, 0x00000001, 0x807FFFFF, 0x7F7FFFFF, 0x3E4CCCCD,
                               0x7F800000, 0xFF800000, 0x7FC00000, 0xFFFFFFFF, 0x7F800001, 0x3F800001};
  for (uint32_t bits : patterns) {
    PutU32(area.Block(mem::FastLiftCapacity), 0, bits);
    const QString text = AreaToText(area);
    // Compared as integers, because as floats a NaN never equals itself and minus zero equals plus
    // zero, so a lost sign or NaN payload would go wrong unseen.
    EXPECT_EQ(GetU32(ReadBack(text).Block(mem::FastLiftCapacity), 0), bits) << std::hex << bits;
  }
  PutU32(area.Block(mem::FastLiftCapacity), 0, 0xFFFFFFFF);
  // A decimal number cannot carry the bits of a NaN, so the text falls back to the raw bytes.
  EXPECT_TRUE(AreaToText(area).contains(QStringLiteral("\nFastLiftCapacity = bytes FF FF FF FF\n")));
  PutF32(area.Block(mem::FastLiftCapacity), 0, 0.2f);
  // The short decimal is enough, since 0.2 parses back to the same float; its longer expansion
  // would only make hand editing harder.
  EXPECT_TRUE(AreaToText(area).contains(QStringLiteral("\nFastLiftCapacity = 0.2\n")));
}

TEST(AreaText, OneEditedValueChangesExactlyThatField) {
  const TAdjustmentArea area = ProfileArea(QStringLiteral("telescopic"));
  const QString name = QStringLiteral("AdjustmentTable.Records[6].Points[3].ForceSensitivity");
  // The " = " in the prefix makes the whole name match, not just its beginning.
  const TAdjustmentArea edited = ReadBack(WithLine(AreaToText(area), name + " = ", name + " = 0.2"));
  const TAreaDiff diff = DiffAreas(area, edited);
  ASSERT_EQ(diff.fields.size(), 1);
  EXPECT_EQ(diff.fields[0].field, QStringLiteral("Records[6].Points[3].ForceSensitivity"));
  EXPECT_TRUE(diff.undescribed.isEmpty());
  // The text counts from one and the bytes from zero: record 6 is index 5 of 80-byte records,
  // point 3 is index 2 of 20-byte points, and the value lies 12 bytes into the point, so the
  // offset is 400 + 40 + 12 = 452.
  EXPECT_EQ(GetF32(edited.Block(mem::AdjustmentTable), 5 * 80 + 2 * 20 + 12), 0.2f);

  // a text with quotes, escapes and letters of the code page
  const TAdjustmentArea named = ReadBack(WithLine(AreaToText(area), "CraneName = ", "CraneName = \"Кран \\\"КС\\\"\\x01\""));
  QByteArray want = ToCp1251(QStringLiteral("Кран \"КС\"")) + '\x01';
  // The name takes one byte a letter in the code page: 9 characters and the \x01 make 10 bytes,
  // and 22 zeros fill the field of 32. Comparing the full field shows leftovers of the longer old
  // name.
  want.append(QByteArray(32 - want.size(), '\0'));
  const ConstBytes crane = named.Block(mem::CraneName);
  EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(crane.data()), qsizetype(crane.size())), want);
  EXPECT_EQ(ReadBack(AreaToText(named)).bytes, named.bytes);
}

TEST(AreaText, RefusalsSayTheLineAndTheReasonAndLeaveTheAreaAlone) {
  const QString text = AreaToText(ProfileArea(QStringLiteral("telescopic")));
  const int delayLine = int(text.left(text.indexOf(QStringLiteral("\nCutOffDelays.OverloadDelay"))).count('\n')) + 2;
  // Each case spoils one line of a valid text. 255 fits the one-byte field but breaks its rule,
  // while 300 does not fit the field at all, and the two have different reasons.
  const struct {
    const char* what;
    QString text;
    // Counted from one; 0 where something is missing, as there is no line to point at.
    int line;
    std::string reason;
  } cases[] = {
      {"out of the rule's range", WithLine(text, "CutOffDelays.OverloadDelay", "CutOffDelays.OverloadDelay = 255"), delayLine,
       "CutOffDelays.OverloadDelay: число вне допустимого диапазона"},
      {"beyond the type", WithLine(text, "CutOffDelays.OverloadDelay", "CutOffDelays.OverloadDelay = 300"), delayLine,
       "CutOffDelays.OverloadDelay: число вне диапазона поля (0 .. 255)"},
      {"wrong kind", WithLine(text, "CutOffDelays.OverloadDelay", "CutOffDelays.OverloadDelay = 0.5"), delayLine,
       "CutOffDelays.OverloadDelay: нужно целое число"},
      {"unknown name", WithLine(text, "CutOffDelays.OverloadDelay", "CutOffDelays.Overload = 5"), delayLine,
       "неизвестное имя CutOffDelays.Overload"},
      {"duplicate", WithLine(text, "CutOffDelays.CoordinateDelay", "CutOffDelays.OverloadDelay = 5"), delayLine + 1,
       "CutOffDelays.OverloadDelay уже задано в строке " + std::to_string(delayLine)},
      {"missing", WithLine(text, "CutOffDelays.OverloadDelay", ""), 0, "нет строки CutOffDelays.OverloadDelay"},
      {"missing bytes", WithLine(text, "@0x7F24", ""), 0, "нет байтов @0x7F24 .. @0x7F33"},
  };
  for (const auto& c : cases) {
    TAdjustmentArea area;
    // A known fill, so that a refused text that was partly applied would show in the comparison.
    area.bytes.fill(0x5A);
    const auto before = area.bytes;
    QList<TAreaTextError> errors;
    EXPECT_FALSE(AreaFromText(c.text, area, errors)) << c.what;
    EXPECT_EQ(area.bytes, before) << c.what;
    ASSERT_FALSE(errors.isEmpty()) << c.what;
    bool found = false;
    // Any of the errors may match, not just the first: one edit can break two things, as a renamed
    // line brings in an unknown name and also leaves the real one missing.
    for (const TAreaTextError& e : errors) found = found || (e.line == c.line && e.reason == QString::fromStdString(c.reason));
    EXPECT_TRUE(found) << c.what << ": first " << errors[0].line << " " << errors[0].reason.toStdString();
  }
}

}  // namespace
}  // namespace erm::test
