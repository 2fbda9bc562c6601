/*
 * Compares two adjustment areas and puts the differences into words. AreaLayout is the one table
 * of described records; DiffAreas walks it, compares each field as raw bytes and formats only
 * those that differ, then makes a second pass for the bytes no field covers. DiffText lays out the
 * finished result and compares nothing itself. The layout's keys also name the lines of the text
 * form of an area, so renaming a key makes texts already saved fail to load.
 */
#include "record/AreaDiff.h"

#include <cmath>
#include <cstring>

#include "link/Encodings.h"

namespace erm {

namespace {

// R must be the type stored at the range. Nested records and arrays are unfolded into single
// values with offsets from the start of the range, and these offsets must stay inside it because
// DiffAreas adds them to its pointers as they are.
template <class R>
TAreaBlock BlockOf(const QString& title, const MemRange& range, const char* key) {
  TAreaBlock b{title, range, QString::fromLatin1(key), {}};
  ForEachLeafField<R>([&](const std::string& path, const TFieldDesc& d) { b.leaves.emplace_back(path, d); });
  return b;
}

// A range that holds one value, or an array of equal values.
TAreaBlock ValueBlock(const QString& title, const MemRange& range, FieldType type, const char* key) {
  TAreaBlock b{title, range, QString::fromLatin1(key), {}};
  // Text is one value as long as the whole range; other types have a fixed size, and a longer
  // range is then treated as an array.
  const uint32_t size = type == FieldType::Chars ? range.len : FieldTypeSize(type);
  if (size == range.len) {
    // An empty path means that the block itself is the value. The report then prints a general
    // word for the field, and the text form uses the key alone.
    b.leaves.emplace_back("", TFieldDesc{range.name, 0, type, size});
    return b;
  }
  // Paths count from 1 and offsets from 0: a 12-byte range of F32 gives [1] at 0, [2] at 4 and [3]
  // at 8. The range must be a multiple of the element size, or the last element would reach past
  // its end.
  for (uint32_t i = 0; i * size < range.len; ++i)
    b.leaves.emplace_back("[" + std::to_string(i + 1) + "]", TFieldDesc{range.name, i * size, type, size});
  return b;
}

}  // namespace

const std::vector<TAreaBlock>& AreaLayout() {
  // Built on the first call and not changed afterwards, so the returned reference stays valid for
  // as long as the program runs.
  static const std::vector<TAreaBlock> layout = [] {
    std::vector<TAreaBlock> l;
    l.push_back(ValueBlock(QStringLiteral("Версия данных"), mem::DataVersion, FieldType::U32, "DataVersion"));
    l.push_back(BlockOf<TAdjustmentTable>(QStringLiteral("TAdjustmentTable"), mem::AdjustmentTable, "AdjustmentTable"));
    l.push_back(ValueBlock(QStringLiteral("CraneFlags"), mem::CraneFlags, FieldType::U16, "CraneFlags"));
    l.push_back(BlockOf<TCraneConfig>(QStringLiteral("TCraneConfig"), mem::CraneConfig, "CraneConfig"));
    l.push_back(BlockOf<TModeTable>(QStringLiteral("TModeTable"), mem::ModeTable, "ModeTable"));
    // The calibrations share one record type, so the sensor's name goes into the title. With equal
    // titles DiffText would run neighbouring blocks together into one group.
    for (const TNamedCalibration& c : Calibrations())
      l.push_back(BlockOf<TSensorCalibration>(QStringLiteral("TSensorCalibration (%1)").arg(c.title), *c.range, c.key));
    l.push_back(BlockOf<TPowerLineCodes>(QStringLiteral("PowerLineCodes"), mem::PowerLineCodes, "PowerLineCodes"));
    l.push_back(ValueBlock(QStringLiteral("Наименование крана"), mem::CraneName, FieldType::Chars, "CraneName"));
    l.push_back(BlockOf<TCutOffDelays>(QStringLiteral("CutOffDelays"), mem::CutOffDelays, "CutOffDelays"));
    l.push_back(BlockOf<TTiltCapacityReduction>(QStringLiteral("TiltCapacityReduction"), mem::TiltCapacityReduction, "TiltCapacityReduction"));
    l.push_back(BlockOf<TRailwaySettings>(QStringLiteral("TRailwaySettings"), mem::RailwaySettings, "RailwaySettings"));
    l.push_back(ValueBlock(QStringLiteral("TelescopingCapacity"), mem::TelescopingCapacity, FieldType::F32, "TelescopingCapacity"));
    l.push_back(ValueBlock(QStringLiteral("FastLiftCapacity"), mem::FastLiftCapacity, FieldType::F32, "FastLiftCapacity"));
    l.push_back(ValueBlock(QStringLiteral("WeightIndication"), mem::WeightIndication, FieldType::U8, "WeightIndication"));
    l.push_back(ValueBlock(QStringLiteral("LengthMethodSelector"), mem::LengthMethodSelector, FieldType::U8, "LengthMethodSelector"));
    l.push_back(ValueBlock(QStringLiteral("LengthPointReadings"), mem::LengthPointReadings, FieldType::F32, "LengthPointReadings"));
    l.push_back(ValueBlock(QStringLiteral("PowerLineStartRange"), mem::PowerLineStartRange, FieldType::U8, "PowerLineStartRange"));
    l.push_back(ValueBlock(QStringLiteral("TiltCutOff"), mem::TiltCutOff, FieldType::U8, "TiltCutOff"));
    return l;
  }();
  return layout;
}

QString FieldValueText(ConstBytes record, const TFieldDesc& f) {
  const size_t o = f.offset;
  switch (f.type) {
    case FieldType::U8: return QStringLiteral("%1 (%2)").arg(GetU8(record, o)).arg(HexDigits(GetU8(record, o), 2));
    case FieldType::I8: return QString::number(int8_t(GetU8(record, o)));
    case FieldType::U16: return QStringLiteral("%1 (%2)").arg(GetU16(record, o)).arg(HexDigits(GetU16(record, o), 4));
    case FieldType::I16: return QString::number(int16_t(GetU16(record, o)));
    case FieldType::U24: return QStringLiteral("%1 (%2)").arg(GetU24(record, o)).arg(HexDigits(GetU24(record, o), 6));
    case FieldType::U32: return QStringLiteral("%1").arg(HexDigits(GetU32(record, o), 8));
    case FieldType::F32: {
      const float v = GetF32(record, o);
      // The bits are shown beside the number because seven digits do not tell all floats apart:
      // two neighbouring values can print the same and still differ in the last bit.
      const QString bits = HexDigits(GetU32(record, o), 8);
      if (!std::isfinite(v)) return QStringLiteral("не число (%1)").arg(bits);
      return QStringLiteral("%1 (%2)").arg(QString::number(double(v), 'g', 7), bits);
    }
    case FieldType::Compact: {
      const uint16_t word = GetU16(record, o);
      return QStringLiteral("%1 (%2)").arg(QString::number(double(CompactToFloat(word)), 'g', 7), HexDigits(word, 4));
    }
    case FieldType::Chars: {
      return QStringLiteral("\"%1\"").arg(TextFromChars(record.subspan(o, f.size)));
    }
    case FieldType::Records:
    case FieldType::Array: break;  // unfolded into their elements before listing
  }
  return {};
}

TAreaDiff DiffAreas(const TAdjustmentArea& a, const TAdjustmentArea& b) {
  TAreaDiff diff;
  std::vector<bool> covered(a.bytes.size(), false);
  for (const TAreaBlock& block : AreaLayout()) {
    const ConstBytes ra = a.Block(block.range);
    const ConstBytes rb = b.Block(block.range);
    // Turns an instrument address into an index into the area: a block at 0x7010 starts at index
    // 0x10.
    const uint32_t base = block.range.addr - mem::AdjustmentImageSave.addr;
    for (const auto& [path, d] : block.leaves) {
      // The marking comes before the comparison. A differing field left unmarked would be reported
      // a second time by the pass over undescribed bytes.
      for (uint32_t i = 0; i < d.size; ++i) covered[base + d.offset + i] = true;
      // Bytes are compared, not values: 0.0 and -0.0 count as a difference, while two NaNs with
      // the same bits do not.
      if (std::memcmp(ra.data() + d.offset, rb.data() + d.offset, d.size) == 0) continue;
      TFieldDifference f;
      f.block = block.title;
      f.field = path.empty() ? QString() : QString::fromStdString(path);
      f.address = block.range.addr + d.offset;
      f.before = FieldValueText(ra, d);
      f.after = FieldValueText(rb, d);
      if (f.before == f.after) {
        // bytes after a text's terminating zero: the same text, so show what differs
        f.before += QStringLiteral(" [%1]").arg(QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(ra.data() + d.offset), d.size).toHex(' ')));
        f.after += QStringLiteral(" [%1]").arg(QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(rb.data() + d.offset), d.size).toHex(' ')));
      }
      diff.fields << f;
    }
  }
  for (uint32_t i = 0; i < a.bytes.size(); ++i) {
    if (covered[i] || a.bytes[i] == b.bytes[i]) continue;
    const uint32_t addr = mem::AdjustmentImageSave.addr + i;
    // A run grows only when the next address follows directly. Differences at 0x7100, 0x7101 and
    // 0x7103 give the runs 0x7100-0x7101 and 0x7103, since the equal byte between them breaks the
    // run.
    if (!diff.undescribed.isEmpty() && diff.undescribed.back().last + 1 == addr)
      diff.undescribed.back().last = addr;
    else
      diff.undescribed << TByteRange{addr, addr};
  }
  return diff;
}

QStringList DiffText(const TAreaDiff& diff, const QString& nameA, const QString& nameB) {
  QStringList o;
  if (diff.Equal()) return o;
  o << QStringLiteral("--- ") + nameA;
  o << QStringLiteral("+++ ") + nameB;
  QString group;
  for (const TFieldDifference& f : diff.fields) {
    // DiffAreas delivers the fields block by block, so a change of title is enough to start a
    // group. Fields in another order would repeat headings.
    if (f.block != group) {
      group = f.block;
      o << QStringLiteral("[%1]").arg(group);
    }
    // All four texts go into one arg call. With chained calls a "%1" inside a crane name would be
    // taken for a place marker and replaced.
    o << QStringLiteral("  %1 @0x%2: %3 -> %4")
             .arg(f.field.isEmpty() ? QStringLiteral("значение") : f.field, HexDigits(f.address, 4), f.before, f.after);
  }
  if (!diff.undescribed.isEmpty()) {
    o << QStringLiteral("[байты без описания]");
    for (const TByteRange& r : diff.undescribed)
      o << (r.first == r.last ? QStringLiteral("  0x%1").arg(HexDigits(r.first, 4))
                              : QStringLiteral("  0x%1-0x%2").arg(HexDigits(r.first, 4), HexDigits(r.last, 4)));
  }
  return o;
}

}  // namespace erm
