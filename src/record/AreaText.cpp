/*
 * Writes an adjustment area as editable text and reads such text back, accounting for every byte
 * of the area both ways. Layout turns the fields of AreaLayout into line names and byte positions,
 * and AreaToText and AreaFromText both work from it, so a change there affects writing and reading
 * together. ValueText and ParseValue handle one field each and share a "bytes" form for values
 * that plain notation cannot carry. Reading fills a private copy and hands it over only when no
 * error was collected.
 */
#include "record/AreaText.h"

#include <QFile>
#include <cerrno>

#include <QHash>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "link/Encodings.h"
#include "link/FileErrors.h"
#include "link/ImageFiles.h"
#include "record/AreaDiff.h"

namespace erm {

namespace {

// The reader compares this line as a whole, so a change to its wording or to the format number
// makes it refuse texts written before.
const QString kFirstLine = QStringLiteral("#! ЭРМ-3/ЭРН-3 юстировка в тексте, формат %1").arg(kAreaTextFormat);
// This limits the written lines only; the reader takes any number of bytes after an address.
constexpr int kBytesPerLine = 16;

// One described value of the area: its line name and its place.
struct TTextField {
  QString name;
  uint32_t start = 0;  // index into the area's bytes
  TFieldDesc desc;
};

struct TTextLayout {
  struct Group {
    QString title;
    std::vector<TTextField> fields;
  };
  std::vector<Group> groups;
  // One flag per byte of the area, true where a field lies. Bytes left false are written and
  // required as address lines.
  std::vector<bool> covered;
};

const TTextLayout& Layout() {
  // Built once and then left alone. AreaFromText keeps pointers to these fields in its name table,
  // which works because the vectors no longer move.
  static const TTextLayout layout = [] {
    TTextLayout l;
    l.covered.assign(mem::AdjustmentImageSave.len, false);
    for (const TAreaBlock& b : AreaLayout()) {
      TTextLayout::Group g{b.title, {}};
      const QString& key = b.key;
      for (const auto& [path, desc] : b.leaves) {
        const QString leaf = QString::fromStdString(path);
        // The path decides the joint: an empty one gives "DataVersion", an array element
        // "LengthPointReadings[1]", and a record field is joined with a dot. The names must be
        // unique, because the reader looks fields up by them.
        const QString name = leaf.isEmpty() ? key : leaf.startsWith('[') ? key + leaf : key + '.' + leaf;
        const uint32_t start = b.range.addr - mem::AdjustmentImageSave.addr + desc.offset;
        g.fields.push_back({name, start, desc});
        for (uint32_t i = 0; i < desc.size; ++i) l.covered[start + i] = true;
      }
      l.groups.push_back(std::move(g));
    }
    return l;
  }();
  return layout;
}

QString HexBytes(ConstBytes b) {
  QStringList parts;
  for (uint8_t v : b) parts << HexDigits(v, 2);
  return parts.join(' ');
}

bool IsSigned(FieldType t) { return t == FieldType::I8 || t == FieldType::I16; }

// The integer a field holds (signed fields sign-extended).
int64_t IntegerOf(ConstBytes b, const TFieldDesc& d) {
  switch (d.type) {
    case FieldType::U8: return b[0];
    case FieldType::I8: return int8_t(b[0]);
    case FieldType::U16: return GetU16(b, 0);
    case FieldType::I16: return int16_t(GetU16(b, 0));
    case FieldType::U24: return GetU24(b, 0);
    case FieldType::U32: return GetU32(b, 0);
    default: return 0;
  }
}

// What the field's rule accepts of a stored integer (no rule: all).
bool RuleAccepts(const TFieldDesc& d, double stored) { return !d.rule.HasRange() || d.rule.Accepts(stored / d.rule.scale); }

QString CharsText(ConstBytes b) {
  size_t end = b.size();
  while (end > 0 && b[end - 1] == 0) --end;  // trailing zeros are implied
  QString s = QStringLiteral("\"");
  for (size_t i = 0; i < end; ++i) {
    const uint8_t c = b[i];
    const QString ch = FromCp1251(QByteArray(1, char(c)));
    // A character is written as itself only when it is printable, needs no escape and comes back
    // from code page 1251 as the same byte; the rest become \xHH. Zeros inside the text are kept
    // this way: the bytes 41 00 42 00 00 are written as "A\x00B".
    const bool plain = c >= 0x20 && c != 0x7F && c != '"' && c != '\\' && ch.size() == 1 &&
                       ToCp1251(ch) == QByteArray(1, char(c));
    s += plain ? ch : QStringLiteral("\\x") + HexDigits(c, 2);
  }
  return s + '"';
}

QString FloatText(float f) {
  char buf[64];
  // Without a precision to_chars gives the shortest text that reads back as the same float, so
  // 0.1f is written as 0.1 and no bits are lost. It adds no terminating zero, hence the length
  // taken from the returned pointer.
  const auto r = std::to_chars(buf, buf + sizeof buf, f);
  return QString::fromLatin1(buf, int(r.ptr - buf));
}

QString ValueText(ConstBytes b, const TFieldDesc& d) {
  switch (d.type) {
    case FieldType::F32: {
      const float f = GetF32(b, 0);
      // NaN and infinity go out as bytes, which also keeps the exact bit pattern of a NaN.
      return std::isfinite(f) ? FloatText(f) : QStringLiteral("bytes ") + HexBytes(b);
    }
    case FieldType::Chars: return CharsText(b);
    case FieldType::U32: return QStringLiteral("0x") + HexDigits(GetU32(b, 0), 8);
    default: {
      const int64_t v = IntegerOf(b, d);
      // The number form of such a value would be refused on reading, while the bytes form is taken
      // without asking the rule, so a stored value outside its range still survives the round
      // trip.
      if (!RuleAccepts(d, double(v))) return QStringLiteral("bytes ") + HexBytes(b);
      return QString::number(v);
    }
  }
}

// ---- reading --------------------------------------------------------------------------------------

std::optional<std::vector<uint8_t>> ParseBytes(const QString& text) {
  std::vector<uint8_t> out;
  for (const QString& part : text.split(' ', Qt::SkipEmptyParts)) {
    bool ok = false;
    const uint v = part.toUInt(&ok, 16);
    // Exactly two digits are needed: "0A" passes, "A" and "0x0A" do not. Empty text gives an empty
    // list and no failure, so callers check the length themselves.
    if (!ok || part.size() != 2 || v > 0xFF) return std::nullopt;
    out.push_back(uint8_t(v));
  }
  return out;
}

// The field's bytes from its value text, or the reason it cannot be taken.
QString ParseValue(const QString& text, const TFieldDesc& d, Bytes out) {
  // Tested before the type, so every field accepts this form, and the field's rule is not applied
  // to it. Only the length has to match. Quoted text cannot be mistaken for it because it starts
  // with a quote.
  if (text.startsWith(QStringLiteral("bytes "))) {
    const auto b = ParseBytes(text.mid(6));
    if (!b) return QStringLiteral("байты пишутся двумя шестнадцатеричными цифрами через пробел");
    if (b->size() != out.size()) return QStringLiteral("поле занимает %1 байт, а дано %2").arg(out.size()).arg(b->size());
    std::copy(b->begin(), b->end(), out.begin());
    return {};
  }
  switch (d.type) {
    case FieldType::F32: {
      const QByteArray latin = text.toLatin1();
      float f = 0;
      const auto r = std::from_chars(latin.data(), latin.data() + latin.size(), f);
      // The number must use up the whole text, otherwise "1,5" would be read as 1. The finite test
      // is needed because from_chars also accepts words such as "inf" and "nan".
      if (r.ec != std::errc() || r.ptr != latin.data() + latin.size() || !std::isfinite(f))
        return QStringLiteral("нужно число (NaN и бесконечность пишутся байтами)");
      if (d.rule.HasRange() && !d.rule.Accepts(f)) return QStringLiteral("число вне допустимого диапазона");
      PutF32(out, 0, f);
      return {};
    }
    case FieldType::Chars: {
      if (text.size() < 2 || !text.startsWith('"') || !text.endsWith('"')) return QStringLiteral("текст пишется в кавычках");
      QByteArray bytes;
      const QString body = text.mid(1, text.size() - 2);
      for (int i = 0; i < body.size(); ++i) {
        const QChar c = body[i];
        if (c == '\\') {
          const QString esc = body.mid(i + 1, 1);
          if (esc == QStringLiteral("\"") || esc == QStringLiteral("\\")) {
            bytes += esc.toLatin1();
            ++i;
            continue;
          }
          bool ok = false;
          const QString hex = body.mid(i + 2, 2);
          const uint v = hex.toUInt(&ok, 16);
          // Near the end of the text mid returns fewer characters, so the size test also catches
          // an escape that is cut short, such as \x4.
          if (esc != QStringLiteral("x") || hex.size() != 2 || !ok)
            return QStringLiteral("после \\ нужно xHH, \\\" или \\\\");
          bytes += char(v);
          // The escape is four characters long: three are skipped here and the loop's own step
          // takes the fourth.
          i += 3;
          continue;
        }
        if (c == '"') return QStringLiteral("кавычка внутри текста пишется как \\\"");
        const QByteArray enc = ToCp1251(QString(c));
        // A lone "?" is how a character outside the code page shows up after encoding, so a real
        // question mark has to be let through separately.
        if (enc == "?" && c != '?') return QStringLiteral("символ «%1» не входит в кодовую страницу 1251").arg(c);
        bytes += enc;
      }
      // The limit counts encoded bytes. A text may fill the field completely; no room for a
      // closing zero is required.
      if (size_t(bytes.size()) > out.size())
        return QStringLiteral("текст длиннее поля (%1 байт из %2)").arg(bytes.size()).arg(out.size());
      // Clearing the field first puts back the trailing zeros that the written text leaves out:
      // "AB" in an 8-byte field becomes 41 42 and six zeros.
      std::fill(out.begin(), out.end(), uint8_t(0));
      std::copy(bytes.begin(), bytes.end(), out.begin());
      return {};
    }
    default: {
      bool ok = false;
      int64_t v = 0;
      // Hex is read as a magnitude, not as a bit pattern: 0xFF for a one-byte signed field means
      // 255 and is refused, and -1 has to be written in decimal.
      if (text.startsWith(QStringLiteral("0x"))) {
        v = int64_t(text.mid(2).toULongLong(&ok, 16));
      } else {
        v = text.toLongLong(&ok, 10);
      }
      if (!ok) return QStringLiteral("нужно целое число");
      const int bits = int(d.size * 8);
      // The limits follow from the field's width: I8 gives -128 to 127 and U24 gives 0 to
      // 16777215. Fields here are at most four bytes, so the shifts fit into 64 bits.
      const int64_t lo = IsSigned(d.type) ? -(int64_t(1) << (bits - 1)) : 0;
      const int64_t hi = IsSigned(d.type) ? (int64_t(1) << (bits - 1)) - 1 : (int64_t(1) << bits) - 1;
      if (v < lo || v > hi) return QStringLiteral("число вне диапазона поля (%1 .. %2)").arg(lo).arg(hi);
      if (!RuleAccepts(d, double(v))) return QStringLiteral("число вне допустимого диапазона");
      // The lowest byte goes first. The unsigned cast gives the two's complement form, so -2 in a
      // two-byte field is stored as FE FF.
      for (uint32_t i = 0; i < d.size; ++i) out[i] = uint8_t(uint64_t(v) >> (8 * i));
      return {};
    }
  }
}

}  // namespace

QString AreaToText(const TAdjustmentArea& area) {
  QStringList lines;
  lines << kFirstLine;
  // The lines with # are for the human reader and are skipped on loading. Editing the version or
  // the crane name there changes nothing; the values that count are in the DataVersion and
  // CraneName lines.
  const uint32_t version = area.Version();
  lines << QStringLiteral("# Версия данных: %1%2")
               .arg(HexDigits(version, 8),
                    version == kDataVersionCurrent ? QString() : QStringLiteral(" — старая раскладка, байты как хранятся"));
  lines << QStringLiteral("# Кран: ") + CharsText(area.Block(mem::CraneName));
  for (const TTextLayout::Group& g : Layout().groups) {
    lines << QString() << QStringLiteral("# ") + g.title;
    for (const TTextField& f : g.fields)
      lines << f.name + QStringLiteral(" = ") + ValueText(ConstBytes(area.bytes).subspan(f.start, f.desc.size), f.desc);
  }
  // the bytes no description covers, in runs
  const std::vector<bool>& covered = Layout().covered;
  bool heading = false;
  // The loop has no step of its own; each branch moves i on. A run ends at a described byte or
  // after 16 bytes, so 20 undescribed bytes in a row give one line of 16 and one of 4.
  for (size_t i = 0; i < covered.size();) {
    if (covered[i]) {
      ++i;
      continue;
    }
    size_t end = i;
    while (end < covered.size() && !covered[end] && end - i < kBytesPerLine) ++end;
    if (!heading) {
      lines << QString() << QStringLiteral("# Байты без описания");
      heading = true;
    }
    lines << QStringLiteral("@0x") + HexDigits(uint32_t(mem::AdjustmentImageSave.addr + i), 4) + QStringLiteral(" = ") +
                 HexBytes(ConstBytes(area.bytes).subspan(i, end - i));
    i = end;
  }
  return lines.join('\n') + '\n';
}

// Goes on after a bad line so that one call reports all the errors it can find. Only a wrong first
// line ends it at once, since the rest may follow other rules. The caller's area is written only
// on success.
bool AreaFromText(const QString& text, TAdjustmentArea& area, QList<TAreaTextError>& errors) {
  errors.clear();
  const QStringList lines = text.split('\n');
  QHash<QString, const TTextField*> byName;
  for (const TTextLayout::Group& g : Layout().groups)
    for (const TTextField& f : g.fields) byName.insert(f.name, &f);
  const std::vector<bool>& covered = Layout().covered;

  TAdjustmentArea out{};
  std::vector<bool> given(covered.size(), false);
  QHash<QString, int> seen;
  bool first = true;
  for (int n = 0; n < lines.size(); ++n) {
    QString line = lines[n];
    // Removed before the first-line comparison, which is exact, so a text saved with Windows line
    // ends is accepted too.
    if (line.endsWith('\r')) line.chop(1);
    const int lineNo = n + 1;
    if (first) {
      if (line != kFirstLine) {
        errors.append({lineNo, QStringLiteral("первая строка должна быть «%1»").arg(kFirstLine)});
        return false;
      }
      first = false;
      continue;
    }
    const QString trimmed = line.trimmed();
    if (trimmed.isEmpty() || trimmed.startsWith('#')) continue;
    // The split is at the first " = ", spaces included, so the same sequence inside a quoted value
    // stays part of the value.
    const int eq = line.indexOf(QStringLiteral(" = "));
    if (eq < 0) {
      errors.append({lineNo, QStringLiteral("нужна строка «имя = значение»")});
      continue;
    }
    const QString name = line.left(eq).trimmed();
    const QString value = line.mid(eq + 3).trimmed();
    if (seen.contains(name)) {
      errors.append({lineNo, QStringLiteral("%1 уже задано в строке %2").arg(name).arg(seen[name])});
      continue;
    }
    // Recorded before the value is checked. A line with a bad value is then reported once and not
    // a second time as missing at the end.
    seen.insert(name, lineNo);
    if (name.startsWith('@')) {
      bool ok = false;
      const uint addr = name.mid(1).toUInt(&ok, 0);
      const auto b = ParseBytes(value);
      if (!ok || !b || b->empty()) {
        errors.append({lineNo, QStringLiteral("нужна строка «@0xАДРЕС = HH HH …»")});
        continue;
      }
      // The lower bound is tested first because the unsigned subtraction would wrap for an address
      // below the area. A run may end exactly on the area's last byte.
      bool fits = addr >= mem::AdjustmentImageSave.addr && addr - mem::AdjustmentImageSave.addr + b->size() <= covered.size();
      const size_t start = fits ? addr - mem::AdjustmentImageSave.addr : 0;
      // All bytes are checked before any is stored, so a refused line leaves no part of itself
      // behind. Runs may be divided differently from the written ones as long as they do not
      // overlap.
      for (size_t i = 0; fits && i < b->size(); ++i) fits = !covered[start + i] && !given[start + i];
      if (!fits) {
        errors.append({lineNo, QStringLiteral("%1: байты вне области, в описанном поле или уже заданы").arg(name)});
        continue;
      }
      for (size_t i = 0; i < b->size(); ++i) {
        out.bytes[start + i] = (*b)[i];
        given[start + i] = true;
      }
      continue;
    }
    const TTextField* f = byName.value(name, nullptr);
    if (!f) {
      errors.append({lineNo, QStringLiteral("неизвестное имя %1").arg(name)});
      continue;
    }
    // The value is decoded straight into its place in the private copy. A failed field needs no
    // undoing, because any error keeps that copy from reaching the caller.
    const QString reason = ParseValue(value, f->desc, Bytes(out.bytes).subspan(f->start, f->desc.size));
    if (!reason.isEmpty()) {
      errors.append({lineNo, name + QStringLiteral(": ") + reason});
      continue;
    }
    for (uint32_t i = 0; i < f->desc.size; ++i) given[f->start + i] = true;
  }
  if (first) errors.append({1, QStringLiteral("текст пуст")});
  // nothing implicit: every field and every undescribed byte must be given
  for (const TTextLayout::Group& g : Layout().groups)
    for (const TTextField& f : g.fields)
      if (!seen.contains(f.name)) errors.append({0, QStringLiteral("нет строки %1").arg(f.name)});
  // Neighbouring missing bytes are reported as one range with both ends included. Line number 0
  // marks an error that belongs to no line, and LoadAreaTextFile prints it without a line prefix.
  for (size_t i = 0; i < covered.size(); ++i) {
    if (covered[i] || given[i]) continue;
    size_t end = i;
    while (end < covered.size() && !covered[end] && !given[end]) ++end;
    errors.append({0, QStringLiteral("нет байтов @0x%1 .. @0x%2")
                          .arg(HexDigits(uint32_t(mem::AdjustmentImageSave.addr + i), 4),
                               HexDigits(uint32_t(mem::AdjustmentImageSave.addr + end - 1), 4))});
    i = end;
  }
  if (!errors.isEmpty()) return false;
  area = out;
  return true;
}

// message is set only on failure, and the saved error is asked for right after the failed save.
bool SaveAreaTextFile(const QString& file, const TAdjustmentArea& area, QString& message) {
  if (SaveBytesToFile(file, AreaToText(area).toUtf8())) return true;
  message = LastImageFileError();
  return false;
}

bool LoadAreaTextFile(const QString& file, TAdjustmentArea& area, QString& message) {
  QFile f(file);
  // Cleared first so that a code left by some earlier call is not reported as the reason this file
  // did not open.
  errno = 0;
  if (!f.open(QIODevice::ReadOnly)) {
    message = FileErrorMessage(FileAction::Open, file, FileErrorReason(errno, f.errorString()));
    return false;
  }
  QList<TAreaTextError> errors;
  // The file is read as UTF-8, the encoding SaveAreaTextFile writes. When the text is refused,
  // area keeps its old content and message lists every collected error on its own line.
  if (AreaFromText(QString::fromUtf8(f.readAll()), area, errors)) return true;
  QStringList lines{QStringLiteral("Текст юстировки %1 не принят:").arg(file)};
  for (const TAreaTextError& e : errors)
    lines << (e.line > 0 ? QStringLiteral("строка %1: %2").arg(e.line).arg(e.reason) : e.reason);
  message = lines.join(u'\n');
  return false;
}

}  // namespace erm
