#pragma once
// Number patterns and typed-number scanning of the value controls. Pure text functions, so that the
// controls and their tests share one rule.
#include <QString>
#include <optional>

namespace erm {

// The controls keep their values in extended precision (80-bit on x86).
using Extended = long double;

// Text of a value for a pattern such as "  #####0.00 V" or "##0°": literal text around one number
// placeholder (a run of '#' and '0', optionally '.' and a run of '0'). Halves round away from zero,
// the minus sign goes in front of the whole text, a value that rounds to zero has no sign, and the
// decimal separator is always '.'. NaN and infinities show as "NAN", "INF" and "-INF".
QString FormatValue(const QString& pattern, Extended value);

// The number in a typed text, collected as the edits do on commit: skip up to the first digit, '+',
// '-' or '.', then keep digits, '.', 'e' and 'E', skip any other character, stop at a blank. The
// collected text must be a plain decimal number ("." alone is 0); nothing is returned otherwise.
std::optional<Extended> ScanValueText(const QString& text);

}  // namespace erm
