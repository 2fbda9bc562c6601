#include "link/Encodings.h"

#include <QHash>
#include <QStringDecoder>
#include <QStringEncoder>
#include <array>
#include <charconv>
#include <cmath>
#include <string>

#include "link/Clock.h"

namespace erm {

// ---- CompactFloat ---------------------------------------------------------------------------------------
// Word layout (low byte first in memory):
//   bits 0-6   IEEE fraction bits 22-16
//   bit  7     sign
//   bits 8-13  exponent e, IEEE biased exponent = e + 96
//   bits 14-15 IEEE fraction bits 15-14
// A word whose high byte is 0 is 0.0, whatever the low byte says.

float CompactToFloat(uint16_t word) {
  const uint32_t lo = word & 0xFFu;
  const uint32_t hi = word >> 8;
  if (hi == 0) return 0.0f;
  const uint32_t bits = ((lo & 0x80u) << 24) | (((hi & 0x3Fu) + 96u) << 23) | ((lo & 0x7Fu) << 16) |
                        (((hi >> 6) & 0x3u) << 14);
  return std::bit_cast<float>(bits);
}

uint16_t FloatToCompact(float x) {
  // NaN fails the comparison below as well as 0 and -0 do not: catch it explicitly.
  if (std::isnan(x) || x == 0.0f) return 0;
  const uint32_t bits = std::bit_cast<uint32_t>(x);
  const uint32_t sign = bits >> 31;
  const uint32_t biased = (bits >> 23) & 0xFFu;
  // The instrument's format has no range check: the exponent wraps modulo 64 and the low 14 fraction
  // bits are dropped without rounding. The instrument reads the same words, so we must match it.
  const uint32_t lo = ((bits >> 16) & 0x7Fu) | (sign << 7);
  const uint32_t hi = ((biased - 96u) & 0x3Fu) | (((bits >> 14) & 0x3u) << 6);
  return uint16_t(lo | (hi << 8));
}

// ---- PackedDateTime -------------------------------------------------------------------------------------
namespace {
struct DateFields {
  uint32_t year, month, day, hour, minute, second;  // year is year - 2000
};

DateFields Split(uint32_t v) {
  return {v >> 26, (v >> 22) & 0x0Fu, (v >> 17) & 0x1Fu, (v >> 12) & 0x1Fu, (v >> 6) & 0x3Fu, v & 0x3Fu};
}
}  // namespace

uint32_t PackDateTime(const QDateTime& t) {
  const QDate d = t.date();
  const QTime tm = t.time();
  const auto field = [](int value, unsigned bitsCount) { return uint32_t(value) & ((1u << bitsCount) - 1u); };
  return (field(d.year() - 2000, 6) << 26) | (field(d.month(), 4) << 22) | (field(d.day(), 5) << 17) |
         (field(tm.hour(), 5) << 12) | (field(tm.minute(), 6) << 6) | field(tm.second(), 6);
}

uint32_t PackNow() { return PackDateTime(LocalNow()); }

bool IsValidPackedDateTime(uint32_t v) {
  const DateFields f = Split(v);
  return f.year >= 5 && f.year <= 31 && f.month >= 1 && f.month <= 12 && f.day >= 1 && f.day <= 31 &&
         f.hour <= 23 && f.minute <= 59 && f.second <= 59;
}

QString TwoDigits(uint8_t number, uint8_t min, uint8_t max, QChar fill) {
  const QString stars = QStringLiteral("**");
  if (number > max || (min > 0 && number < min)) return stars;
  if (number < 10) return QString(fill) + QChar(u'0' + number);
  if (number < 100) return QString::number(number);
  return stars;
}

QString FormatPackedDateTime(uint8_t width, uint32_t v) {
  const DateFields f = Split(v);
  QString text = (f.day >= 1 && f.day <= 31) ? QString::number(f.day) : QStringLiteral("**");
  text += u'.';
  text += TwoDigits(uint8_t(f.month), 1, 12, u'0');
  text += u'.';
  text += TwoDigits(uint8_t(f.year), 5, 31, u'0');
  text += u' ';
  text += TwoDigits(uint8_t(f.hour), 0, 23, u' ');
  text += u':';
  text += TwoDigits(uint8_t(f.minute), 0, 59, u'0');
  text += u':';
  text += TwoDigits(uint8_t(f.second), 0, 59, u'0');
  if (width == 0) return text;
  if (text.size() > width || text.contains(QStringLiteral("**"))) text = QStringLiteral("??.??.?? ??:??:??");
  return text.rightJustified(width, u' ');
}

QString FormatDuration(uint8_t width, uint32_t seconds) {
  const uint32_t hours = seconds / 3600;
  const uint32_t minutes = (seconds % 3600) / 60;
  const uint32_t secs = seconds % 60;
  QString text;
  if (hours > 0) {
    text = QString::number(hours) + u'ч' + TwoDigits(uint8_t(minutes), 0, 59, u'0') + u'м';
  } else if (minutes > 0) {
    text = QString::number(minutes) + u'м';
  }
  // The seconds unit is a Latin "c", the marker's last letter a Cyrillic "с": both as the instrument's
  // reports have always printed them.
  if (!text.isEmpty())
    text += TwoDigits(uint8_t(secs), 0, 59, u'0') + u'c';
  else
    text = QString::number(secs) + u'c';
  if (width == 0) return text;
  const QString marker = QStringLiteral("**ч**м**с");
  if (width < 10) return marker;
  if (text.size() > width) text = marker;
  return text.rightJustified(width, u' ');
}

// ---- FormatFixed ----------------------------------------------------------------------------------------
namespace {
struct Picture {
  int minInt = 0;       // integer digits always shown ("0" placeholders and everything right of the first)
  int decimals = 0;     // digits after the point the value is rounded to
  int minDecimals = 0;  // decimals always shown (up to the last "0")
};

Picture ParsePicture(const QString& picture) {
  Picture p;
  const qsizetype dot = picture.indexOf(u'.');
  const QString intPart = dot < 0 ? picture : picture.left(dot);
  const QString decPart = dot < 0 ? QString() : picture.mid(dot + 1);
  bool zeroSeen = false;
  for (QChar c : intPart) {
    if (c == u'0') zeroSeen = true;
    if ((c == u'0' || c == u'#') && zeroSeen) ++p.minInt;
  }
  for (QChar c : decPart) {
    if (c == u'0' || c == u'#') {
      ++p.decimals;
      if (c == u'0') p.minDecimals = p.decimals;
    }
  }
  return p;
}

// Formats |x| with the picture, from the shortest decimal form that reads back as the same float: the
// value 99.95 the engineer typed is rounded as 99.95, not as its binary neighbour 99.9499969...
// Rounding is half away from zero. Locale-independent by construction.
QString PictureText(const Picture& p, float x) {
  char buf[80];
  const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(x), std::chars_format::fixed);
  std::string digits(buf, res.ptr);
  std::string intDigits = digits;
  std::string fracDigits;
  if (const auto dot = digits.find('.'); dot != std::string::npos) {
    intDigits = digits.substr(0, dot);
    fracDigits = digits.substr(dot + 1);
  }
  if (int(fracDigits.size()) > p.decimals) {
    const bool up = fracDigits[size_t(p.decimals)] >= '5';
    fracDigits.resize(size_t(p.decimals));
    if (up) {
      std::string all = intDigits + fracDigits;
      int i = int(all.size()) - 1;
      for (; i >= 0; --i) {
        if (all[size_t(i)] == '9') {
          all[size_t(i)] = '0';
        } else {
          ++all[size_t(i)];
          break;
        }
      }
      if (i < 0) all.insert(all.begin(), '1');
      intDigits = all.substr(0, all.size() - fracDigits.size());
      fracDigits = all.substr(all.size() - fracDigits.size());
    }
  }
  const size_t firstNonZero = intDigits.find_first_not_of('0');
  intDigits = firstNonZero == std::string::npos ? std::string() : intDigits.substr(firstNonZero);
  if (int(intDigits.size()) < p.minInt) intDigits.insert(0, size_t(p.minInt) - intDigits.size(), '0');
  while (int(fracDigits.size()) > p.minDecimals && fracDigits.back() == '0') fracDigits.pop_back();
  if (int(fracDigits.size()) < p.minDecimals) fracDigits.append(size_t(p.minDecimals) - fracDigits.size(), '0');
  // A value that rounds to zero shows no sign.
  const bool anyDigit = (intDigits + fracDigits).find_first_not_of('0') != std::string::npos;
  std::string text = (x < 0 && anyDigit) ? "-" : "";
  text += intDigits;
  if (!fracDigits.empty()) text += "." + fracDigits;
  return QString::fromLatin1(text);
}

// A picture is literal text around one number placeholder ("#0.0 м !"): the literals are copied as
// they stand, the minus sign goes in front of everything.
struct PictureParts {
  QString prefix, placeholder, suffix;
};

PictureParts SplitPicture(const QString& picture) {
  const auto isPlaceholder = [](QChar c) { return c == u'#' || c == u'0' || c == u'.' || c == u','; };
  qsizetype begin = 0;
  while (begin < picture.size() && !isPlaceholder(picture[begin])) ++begin;
  qsizetype end = begin;
  while (end < picture.size() && isPlaceholder(picture[end])) ++end;
  return {picture.left(begin), picture.mid(begin, end - begin), picture.mid(end)};
}

QString OverflowMarker(const QString& picture) {
  QString marker = picture;
  for (QChar& c : marker)
    if (c != u'.') c = u'*';
  return marker;
}
}  // namespace

QString FormatFixed(const QString& picture, float x) {
  // Compared in single precision: a stored 99.9 is the float nearest 99.9 and keeps the picture.
  return FormatInPicture((std::isnan(x) || x > 99.9f) ? QStringLiteral("##0.0") : picture, x);
}

QString FormatInPicture(const QString& pic, float x) {
  const qsizetype width = pic.size();
  if (!std::isfinite(x)) return OverflowMarker(pic);
  const PictureParts parts = SplitPicture(pic);
  QString number = PictureText(ParsePicture(parts.placeholder), x);
  QString sign;
  if (number.startsWith(u'-')) {
    sign = QStringLiteral("-");
    number.remove(0, 1);
  }
  QString text = TrimText(sign + parts.prefix + number + parts.suffix);
  // Our text never holds a locale's comma, but a picture may carry one through; the output uses ".".
  if (const qsizetype comma = text.indexOf(u','); comma >= 0) text[comma] = u'.';
  if (width < 5) return text;
  if (text.size() > width) return OverflowMarker(pic);
  return text.rightJustified(width, u' ');
}

QString FormatCompact(const QString& picture, uint16_t word) { return FormatFixed(picture, CompactToFloat(word)); }

QString HexDigits(uint32_t v, int digits) { return QStringLiteral("%1").arg(v, digits, 16, QChar('0')).toUpper(); }

QString FormatInt(uint8_t width, int32_t n) {
  const QString text = QString::number(n);
  if (width == 0) return text;
  if (text.size() > width) return QString(width, u'*');
  return text.rightJustified(width, u' ');
}

QString FormatBar(QChar ch, double value, double maximum) {
  QString text = QStringLiteral("|");
  if (maximum == 0) return text;
  const double k = value / maximum * 40.0;
  if (k > 40.0) return text;
  if (k >= 1.0) text += QString(int(k), ch);  // also keeps NaN and negative values out
  return text;
}

QString CenterText(int width, QChar fill, const QString& text) {
  if (text.size() >= width - 2) return text;
  QString out = u' ' + text + u' ';
  bool right = true;
  while (out.size() < width) {
    if (right)
      out.append(fill);
    else
      out.prepend(fill);
    right = !right;
  }
  return out;
}

QString PadLeftText(int width, QChar fill, const QString& text) {
  if (width <= 0 || text.size() >= width) return text;
  QString out = u' ' + text;
  if (out.size() < width) out.prepend(QString(width - out.size(), fill));
  return out;
}

QString TrimText(const QString& text) {
  qsizetype begin = 0;
  qsizetype end = text.size();
  while (begin < end && text[begin].unicode() <= 0x20) ++begin;
  while (end > begin && text[end - 1].unicode() <= 0x20) --end;
  return text.mid(begin, end - begin);
}

// ---- code page 1251 -------------------------------------------------------------------------------------
namespace cp1251 {
namespace {
// Upper half of code page 1251, for a Qt built without ICU (where QStringDecoder knows no code pages).
// 0x98 is unassigned; it maps to U+0098 like the ICU table does, so the byte survives a round trip.
constexpr std::array<char16_t, 64> kUpperHalf80 = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039, 0x040A,
    0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x0098, 0x2122,
    0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6,
    0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456,
    0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457};

struct Table {
  std::array<char16_t, 256> toUnicode{};
  QHash<char16_t, uint8_t> fromUnicode;
  bool fromCodec = false;
};

Table Build() {
  Table t;
  QStringDecoder decoder("windows-1251");
  t.fromCodec = decoder.isValid();
  for (int b = 0; b < 256; ++b) {
    char16_t u = BuiltInChar(uint8_t(b));
    if (t.fromCodec) {
      const char c = char(b);
      QStringDecoder one("windows-1251");
      const QString s = one.decode(QByteArrayView(&c, 1));
      if (s.size() == 1) u = s[0].unicode();
    }
    t.toUnicode[size_t(b)] = u;
    t.fromUnicode.insert(u, uint8_t(b));
  }
  return t;
}

const Table& TheTable() {
  static const Table table = Build();
  return table;
}
}  // namespace

char16_t BuiltInChar(uint8_t b) {
  if (b < 0x80) return char16_t(b);
  if (b < 0xC0) return kUpperHalf80[size_t(b - 0x80)];
  return char16_t(0x0410 + (b - 0xC0));  // А..я in alphabetical order
}

bool CodecInUse() { return TheTable().fromCodec; }
}  // namespace cp1251

QByteArray ToCp1251(const QString& text) {
  const auto& table = cp1251::TheTable();
  QByteArray out;
  out.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
      ++i;  // one character outside the code page, one byte for it
      out.append('?');
      continue;
    }
    const auto it = table.fromUnicode.constFind(c.unicode());
    out.append(it == table.fromUnicode.constEnd() ? '?' : char(*it));
  }
  return out;
}

QString FromCp1251(const QByteArray& bytes) {
  const auto& table = cp1251::TheTable();
  QString out;
  out.reserve(bytes.size());
  for (char b : bytes) out.append(QChar(table.toUnicode[uint8_t(b)]));
  return out;
}

QString TextFromChars(ConstBytes field) {
  size_t n = 0;
  while (n < field.size() && field[n] != 0) ++n;
  return TrimText(FromCp1251(QByteArray(reinterpret_cast<const char*>(field.data()), qsizetype(n))));
}

void TextToChars(const QString& text, Bytes field) {
  ZeroBytes(field);
  const QByteArray bytes = ToCp1251(TrimText(text));
  const size_t n = std::min(field.size(), size_t(bytes.size()));
  for (size_t i = 0; i < n; ++i) field[i] = uint8_t(bytes[qsizetype(i)]);
}

int TextCharsLeft(const QString& text, size_t n) { return int(n) - int(ToCp1251(TrimText(text)).size()); }

// ---- numbers --------------------------------------------------------------------------------------------
uint32_t Unpack24(ConstBytes three) { return GetU24(three, 0); }

void Pack24(uint32_t v, Bytes three) { PutU24(three, 0, v > 0xFFFFFFu ? 0xFFFFFFu : v); }

uint32_t ClampCount(uint32_t v) { return v <= 99999u ? v : 99999u; }

float LimitFloat(float x) {
  // A bit-level cap on the top byte (sign and upper exponent bits), as the instrument's reports apply it:
  // a damaged float never reaches 131072 in magnitude, though it is not clamped numerically.
  uint32_t bits = std::bit_cast<uint32_t>(x);
  const uint32_t top = bits >> 24;
  if (top >= 0x48u && top <= 0x7Fu)
    bits = (bits & 0x00FFFFFFu) | (0x47u << 24);
  else if (top > 0xC7u)
    bits = (bits & 0x00FFFFFFu) | (0xC7u << 24);
  return std::bit_cast<float>(bits);
}

void ZeroBytes(Bytes b) { std::fill(b.begin(), b.end(), uint8_t(0)); }

}  // namespace erm
