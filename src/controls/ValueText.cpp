#include "controls/ValueText.h"

#include <charconv>
#include <cmath>
#include <string>

namespace erm {
namespace {

struct NumberPattern {
  QString prefix;   // literal text before the placeholder
  QString suffix;   // literal text after it
  int minInt = 0;   // '0' characters before the point
  int decimals = 0; // '0' characters after the point
  bool hasPlaceholder = false;
};

NumberPattern SplitPattern(const QString& pattern) {
  NumberPattern p;
  const qsizetype n = pattern.size();
  qsizetype start = 0;
  while (start < n && pattern[start] != u'#' && pattern[start] != u'0') ++start;
  if (start == n) {
    p.prefix = pattern;
    return p;
  }
  p.hasPlaceholder = true;
  qsizetype i = start;
  for (; i < n && (pattern[i] == u'#' || pattern[i] == u'0'); ++i)
    if (pattern[i] == u'0') ++p.minInt;
  // A point belongs to the placeholder only when decimals follow it; otherwise it is literal text.
  if (i + 1 < n && pattern[i] == u'.' && pattern[i + 1] == u'0') {
    ++i;
    for (; i < n && pattern[i] == u'0'; ++i) ++p.decimals;
  }
  p.prefix = pattern.left(start);
  p.suffix = pattern.mid(i);
  return p;
}

// Decimal digits of |value| to 18 significant places (what extended precision holds) and the
// position of the decimal point relative to the first digit.
struct Decimal {
  std::string digits;
  int pointAt = 0;
};

Decimal ToDecimal(Extended magnitude) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, magnitude, std::chars_format::scientific, 17);
  const std::string s(buf, r.ptr);
  Decimal d;
  const auto e = s.find('e');
  for (size_t i = 0; i < e; ++i)
    if (s[i] >= '0' && s[i] <= '9') d.digits += s[i];
  d.pointAt = std::stoi(s.substr(e + 1)) + 1;
  return d;
}

}  // namespace

QString FormatValue(const QString& pattern, Extended value) {
  if (std::isnan(value)) return QStringLiteral("NAN");
  if (std::isinf(value)) return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");

  const NumberPattern p = SplitPattern(pattern);
  if (!p.hasPlaceholder) return p.prefix + QString::number(double(value), 'g', 15);

  Decimal d = ToDecimal(std::fabs(value));
  // Round to the pattern's decimals on the decimal digits, halves away from zero.
  const int keep = d.pointAt + p.decimals;
  if (keep < 0) {
    d.digits.clear();
  } else if (keep < int(d.digits.size())) {
    const bool up = d.digits[size_t(keep)] >= '5';
    d.digits.resize(size_t(keep));
    if (up) {
      int i = keep - 1;
      for (; i >= 0 && d.digits[size_t(i)] == '9'; --i) d.digits[size_t(i)] = '0';
      if (i >= 0) {
        ++d.digits[size_t(i)];
      } else {
        d.digits.insert(d.digits.begin(), '1');
        ++d.pointAt;
      }
    }
  }
  auto digitAt = [&](int pos) {  // digit at a position counted from the first digit; '0' outside
    return pos >= 0 && pos < int(d.digits.size()) ? d.digits[size_t(pos)] : '0';
  };

  std::string intPart;
  for (int pos = 0; pos < d.pointAt; ++pos) intPart += digitAt(pos);
  const auto firstNonZero = intPart.find_first_not_of('0');
  intPart.erase(0, firstNonZero == std::string::npos ? intPart.size() : firstNonZero);
  if (int(intPart.size()) < p.minInt) intPart.insert(0, size_t(p.minInt) - intPart.size(), '0');

  std::string fracPart;
  for (int k = 0; k < p.decimals; ++k) fracPart += digitAt(d.pointAt + k);

  const bool allZero = d.digits.find_first_not_of('0') == std::string::npos;
  QString number = QString::fromLatin1(intPart);
  if (p.decimals > 0) number += u'.' + QString::fromLatin1(fracPart);
  const QString sign = (value < 0 && !allZero) ? QStringLiteral("-") : QString();
  return sign + p.prefix + number + p.suffix;
}

std::optional<Extended> ScanValueText(const QString& text) {
  std::string s;
  qsizetype i = 0;
  const qsizetype n = text.size();
  auto isDigit = [](QChar c) { return c >= u'0' && c <= u'9'; };
  while (i < n && !(isDigit(text[i]) || text[i] == u'+' || text[i] == u'-' || text[i] == u'.')) ++i;
  if (i < n) s += char(text[i++].unicode());
  for (; i < n; ++i) {
    const QChar c = text[i];
    if (c == u' ') break;
    if (isDigit(c) || c == u'.' || c == u'e' || c == u'E') s += char(c.unicode());
  }

  // [sign] digits [. digits] [e [sign] digits], with at least a digit or the point in the mantissa.
  size_t k = 0;
  bool negative = false;
  if (k < s.size() && (s[k] == '+' || s[k] == '-')) negative = s[k++] == '-';
  auto digitsFrom = [&](size_t& at) {
    const size_t from = at;
    while (at < s.size() && s[at] >= '0' && s[at] <= '9') ++at;
    return s.substr(from, at - from);
  };
  const std::string intDigits = digitsFrom(k);
  bool point = false;
  std::string fracDigits;
  if (k < s.size() && s[k] == '.') {
    point = true;
    ++k;
    fracDigits = digitsFrom(k);
  }
  if (intDigits.empty() && fracDigits.empty() && !point) return std::nullopt;
  std::string exponent;
  if (k < s.size() && (s[k] == 'e' || s[k] == 'E')) {
    ++k;
    if (k < s.size() && (s[k] == '+' || s[k] == '-')) exponent += s[k++];
    const std::string expDigits = digitsFrom(k);
    if (expDigits.empty()) return std::nullopt;
    exponent += expDigits;
  }
  if (k != s.size()) return std::nullopt;

  std::string normal = (intDigits.empty() ? "0" : intDigits) + "." + (fracDigits.empty() ? "0" : fracDigits);
  if (!exponent.empty()) normal += "e" + exponent;
  Extended v = 0;
  const auto r = std::from_chars(normal.data(), normal.data() + normal.size(), v);
  if (r.ec != std::errc() || r.ptr != normal.data() + normal.size()) return std::nullopt;
  return negative ? -v : v;
}

}  // namespace erm
