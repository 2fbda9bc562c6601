#pragma once
// The instrument's own value encodings and the fixed-width text formatters of the program.
// None of these fails: what does not fit or is invalid becomes a marker text.
// Texts are QString; character fields in instrument memory are code page 1251.
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <cstdint>

#include "link/Bytes.h"

namespace erm {

// CompactFloat: 16-bit float of the live block (see the .cpp for the bit layout).
float CompactToFloat(uint16_t word);
uint16_t FloatToCompact(float x);

// PackedDateTime: year-2000:6 month:4 day:5 hour:5 minute:6 second:6, most significant first.
uint32_t PackDateTime(const QDateTime& t);  // fields keep only their low bits
uint32_t PackNow();                         // PackDateTime of LocalNow()
bool IsValidPackedDateTime(uint32_t v);
QString FormatPackedDateTime(uint8_t width, uint32_t v);
QString FormatDuration(uint8_t width, uint32_t seconds);

QString FormatFixed(const QString& picture, float x);
// FormatFixed without its switch to "##0.0" above 99.9: a number that fits the picture is printed in
// full, right-aligned to the picture's width (the logger reports, whose totals run into thousands).
QString FormatInPicture(const QString& picture, float x);
QString FormatCompact(const QString& picture, uint16_t word);
QString FormatInt(uint8_t width, int32_t n);
QString HexDigits(uint32_t v, int digits);  // upper case, zero-padded to digits: HexDigits(0x7E15, 6) "007E15"
QString TwoDigits(uint8_t number, uint8_t min, uint8_t max, QChar fill);
QString FormatBar(QChar ch, double value, double maximum);
QString CenterText(int width, QChar fill, const QString& text);
QString PadLeftText(int width, QChar fill, const QString& text);
QString TrimText(const QString& text);  // removes codes 0x00..0x20 at both ends

// Fixed-length character fields (code page 1251, ended by a zero byte or the field's end).
QString TextFromChars(ConstBytes field);
void TextToChars(const QString& text, Bytes field);
// How many more characters a field of n bytes takes after TextToChars' rule (the text trimmed at both
// ends, one byte a character); below 0 by as many characters as would be cut.
int TextCharsLeft(const QString& text, size_t n);
QByteArray ToCp1251(const QString& text);    // characters outside the code page become "?"
QString FromCp1251(const QByteArray& bytes);
namespace cp1251 {
char16_t BuiltInChar(uint8_t b);  // the program's own table, used when Qt has no code page 1251
bool CodecInUse();                // true when Qt's "windows-1251" converter supplied the table
}  // namespace cp1251

uint32_t Unpack24(ConstBytes three);
void Pack24(uint32_t v, Bytes three);
uint32_t ClampCount(uint32_t v);
float LimitFloat(float x);
void ZeroBytes(Bytes b);

}  // namespace erm
