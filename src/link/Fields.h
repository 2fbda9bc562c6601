#pragma once
// One description per field of a record that mirrors instrument memory: its name, its offset in the
// record, its type and so its size. Reading a record from bytes, writing it back, the instrument
// address of one field and a value control's ValueAdr all come from the same description, so no
// offset or address is written by hand twice.
//
//   struct TThing {
//     float Gain = 0; uint8_t Mode = 0;
//     static constexpr size_t Size = 5;
//     static constexpr auto Fields() {
//       return std::tuple{Field("Gain", 0, &TThing::Gain), Field("Mode", 4, &TThing::Mode)};
//     }
//   };
//   TThing t = ReadRecord<TThing>(bytes);   WriteRecord(t, bytes);
//   FieldAddress(mem::Thing, FieldOf<TThing>(&TThing::Mode))  -> the address of Mode
//
// Records("Points", 6, &R::Points) describes an array of nested records, Array("Counts", 4,
// &R::Counts, FieldType::U16) an array of numbers; LeafField<R>("Points[2].Load") finds a leaf by
// the name listings give it.
//
// Where the instrument fixes them, a field also carries its rule: the unit it is kept in, its
// decimals and the range the instrument accepts (Field(...).With({.unit = "с", .min = 1, ...})). A
// value control is made from the field and the window's own range, so a range is written once,
// beside what it limits.
//
// The byte handling stays explicit little-endian (Bytes.h); nothing is cast from packed structs.
#include <array>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <tuple>
#include <type_traits>

#include "link/Bytes.h"
#include "link/Encodings.h"
#include "link/MemoryMap.h"

namespace erm {

// Compact is the live block's 16-bit float (CompactToFloat), read into and written from a float.
enum class FieldType : uint8_t { U8, I8, U16, I16, U24, U32, F32, Compact, Chars, Records, Array };

constexpr uint32_t FieldTypeSize(FieldType t) {
  switch (t) {
    case FieldType::U8:
    case FieldType::I8: return 1;
    case FieldType::U16:
    case FieldType::I16:
    case FieldType::Compact: return 2;
    case FieldType::U24: return 3;
    case FieldType::U32:
    case FieldType::F32: return 4;
    case FieldType::Chars:
    case FieldType::Records:
    case FieldType::Array: return 0;  // the size of the array member
  }
  return 0;
}

// What the instrument fixes about a number, where it fixes it. The range is in the engineer's unit:
// the stored number divided by scale (a delay kept in tenths of a second has scale 10 and is shown
// in seconds with one decimal). A field without a rule accepts whatever its type holds.
struct TFieldRule {
  const char* unit = "";  // UTF-8, as the engineer reads it; empty: a plain number
  int decimals = -1;      // -1: the instrument fixes none
  double min = -std::numeric_limits<double>::infinity();
  double max = std::numeric_limits<double>::infinity();
  double scale = 1;
  constexpr bool HasRange() const {
    return min != -std::numeric_limits<double>::infinity() || max != std::numeric_limits<double>::infinity();
  }
  // Within the range, both ends included; NaN never is.
  constexpr bool Accepts(double shown) const { return shown >= min && shown <= max; }
};

// The description alone, without the member: what an address or a listing needs.
struct TFieldDesc {
  const char* name = "";
  uint32_t offset = 0;
  FieldType type = FieldType::U8;
  uint32_t size = 0;
  TFieldRule rule{};
  constexpr uint32_t end() const { return offset + size; }
};

namespace detail {
template <class T> struct IsByteArray : std::false_type {};
template <size_t N> struct IsByteArray<std::array<uint8_t, N>> : std::true_type {};

template <class T>
constexpr FieldType DefaultFieldType() {
  if constexpr (std::is_same_v<T, float>) return FieldType::F32;
  else if constexpr (std::is_same_v<T, uint8_t>) return FieldType::U8;
  else if constexpr (std::is_same_v<T, int8_t>) return FieldType::I8;
  else if constexpr (std::is_same_v<T, uint16_t>) return FieldType::U16;
  else if constexpr (std::is_same_v<T, int16_t>) return FieldType::I16;
  else if constexpr (std::is_same_v<T, uint32_t>) return FieldType::U32;
  else if constexpr (IsByteArray<T>::value) return FieldType::Chars;
  else static_assert(sizeof(T) == 0, "no default field type for this member");
}
}  // namespace detail

namespace detail {
// One scalar of type t at offset o. A 24-bit count past its range stays at the largest value the
// instrument can hold, as a running total that saturates (the logger's times).
template <class T>
void ReadScalar(T& v, FieldType t, ConstBytes b, size_t o) {
  if constexpr (std::is_same_v<T, float>) {
    v = t == FieldType::Compact ? CompactToFloat(GetU16(b, o)) : GetF32(b, o);
  } else {
    switch (t) {
      case FieldType::U8:
      case FieldType::I8: v = T(GetU8(b, o)); break;
      case FieldType::U16:
      case FieldType::I16: v = T(GetU16(b, o)); break;
      case FieldType::U24: v = T(GetU24(b, o)); break;
      case FieldType::U32: v = T(GetU32(b, o)); break;
      default: break;
    }
  }
}
template <class T>
void WriteScalar(const T& v, FieldType t, Bytes b, size_t o) {
  if constexpr (std::is_same_v<T, float>) {
    if (t == FieldType::Compact) PutU16(b, o, FloatToCompact(v));
    else PutF32(b, o, v);
  } else {
    switch (t) {
      case FieldType::U8:
      case FieldType::I8: PutU8(b, o, uint8_t(v)); break;
      case FieldType::U16:
      case FieldType::I16: PutU16(b, o, uint16_t(v)); break;
      case FieldType::U24: PutU24(b, o, uint32_t(v) > 0xFFFFFFu ? 0xFFFFFFu : uint32_t(v)); break;
      case FieldType::U32: PutU32(b, o, uint32_t(v)); break;
      default: break;
    }
  }
}
}  // namespace detail

// A record kept as the instrument's bytes, whole: its described fields are read from and written to
// them where they lie (the live block, the logger's protocol records).
template <size_t N>
struct TRawBytes {
  std::array<uint8_t, N> raw{};
  static constexpr size_t Size = N;
  template <class T>
  T Get(const TFieldDesc& f) const {
    T v{};
    detail::ReadScalar(v, f.type, raw, f.offset);
    return v;
  }
  template <class T>
  void Put(const TFieldDesc& f, T v) {
    detail::WriteScalar(v, f.type, raw, f.offset);
  }
};

// A field bound to its member of record R.
template <class R, class T>
struct TField {
  TFieldDesc desc;
  T R::*member;

  void Read(R& r, ConstBytes b) const {
    if constexpr (detail::IsByteArray<T>::value) {
      std::memcpy((r.*member).data(), b.data() + desc.offset, (r.*member).size());
    } else {
      detail::ReadScalar(r.*member, desc.type, b, desc.offset);
    }
  }
  void Write(const R& r, Bytes b) const {
    if constexpr (detail::IsByteArray<T>::value) {
      std::memcpy(b.data() + desc.offset, (r.*member).data(), (r.*member).size());
    } else {
      detail::WriteScalar(r.*member, desc.type, b, desc.offset);
    }
  }
  // The same field with the instrument's rule.
  constexpr TField With(const TFieldRule& rule) const {
    TField f = *this;
    f.desc.rule = rule;
    return f;
  }
};

template <class R, class T>
constexpr TField<R, T> Field(const char* name, uint32_t offset, T R::*member,
                             FieldType type = detail::DefaultFieldType<T>()) {
  uint32_t size = FieldTypeSize(type);
  if constexpr (detail::IsByteArray<T>::value) size = uint32_t(std::tuple_size_v<T>);
  return {{name, offset, type, size}, member};
}

// A field of a record that keeps its bytes raw (the live block): described for its readers and
// listings, read and written with the record's bytes.
struct TRawField {
  TFieldDesc desc;
  template <class R> void Read(R&, ConstBytes) const {}
  template <class R> void Write(const R&, Bytes) const {}
};

// An array of N records of type Sub inside R (the points of a load chart, the records of a table),
// each Sub::Size bytes, the first at offset. Sub describes its own fields.
template <class R, class Sub, size_t N>
struct TRecordsField {
  TFieldDesc desc;
  std::array<Sub, N> R::*member;
  static constexpr bool kNested = true;
  using Element = Sub;
  static constexpr size_t kCount = N;

  void Read(R& r, ConstBytes b) const;
  void Write(const R& r, Bytes b) const;
};

template <class R, class Sub, size_t N>
constexpr TRecordsField<R, Sub, N> Records(const char* name, uint32_t offset, std::array<Sub, N> R::*member) {
  return {{name, offset, FieldType::Records, uint32_t(N * Sub::Size)}, member};
}

// An array of N numbers of one type inside R (a count per load band), element i at
// offset + i × the type's size. Listings unfold it into "Name[1]", "Name[2]", ….
template <class R, class T, size_t N>
struct TArrayField {
  TFieldDesc desc;  // type Array, size N × element size
  std::array<T, N> R::*member;
  FieldType element;
  static constexpr bool kScalarArray = true;
  static constexpr size_t kCount = N;

  void Read(R& r, ConstBytes b) const {
    for (size_t i = 0; i < N; ++i) detail::ReadScalar((r.*member)[i], element, b, desc.offset + i * ElementSize());
  }
  void Write(const R& r, Bytes b) const {
    for (size_t i = 0; i < N; ++i) detail::WriteScalar((r.*member)[i], element, b, desc.offset + i * ElementSize());
  }
  constexpr uint32_t ElementSize() const { return FieldTypeSize(element); }
  constexpr TFieldDesc ElementDesc(size_t i) const {
    return {desc.name, uint32_t(desc.offset + i * ElementSize()), element, ElementSize()};
  }
};

template <class R, class T, size_t N>
constexpr TArrayField<R, T, N> Array(const char* name, uint32_t offset, std::array<T, N> R::*member,
                                     FieldType element = detail::DefaultFieldType<T>()) {
  return {{name, offset, FieldType::Array, uint32_t(N * FieldTypeSize(element))}, member, element};
}

// Reads every described field of R from b (b must hold R::Size bytes); bytes that no field covers
// are not looked at, so a record that keeps them does so in a raw member of its own.
template <class R>
void ReadFields(R& r, ConstBytes b) {
  std::apply([&](const auto&... f) { (f.Read(r, b), ...); }, R::Fields());
}
template <class R>
R ReadRecord(ConstBytes b) {
  R r{};
  ReadFields(r, b);
  return r;
}
template <class R>
void WriteRecord(const R& r, Bytes b) {
  std::apply([&](const auto&... f) { (f.Write(r, b), ...); }, R::Fields());
}

template <class R, class Sub, size_t N>
void TRecordsField<R, Sub, N>::Read(R& r, ConstBytes b) const {
  for (size_t i = 0; i < N; ++i) ReadFields((r.*member)[i], b.subspan(desc.offset + i * Sub::Size, Sub::Size));
}
template <class R, class Sub, size_t N>
void TRecordsField<R, Sub, N>::Write(const R& r, Bytes b) const {
  for (size_t i = 0; i < N; ++i) WriteRecord((r.*member)[i], b.subspan(desc.offset + i * Sub::Size, Sub::Size));
}

// Calls f(path, desc) for every leaf field of R, nested records unfolded: the path names the field
// as "Points[2].Load" (elements counted from 1, as the engineer counts points and records) and the
// desc's offset counts from the start of R, plus base.
template <class R, class F>
void ForEachLeafField(F&& f, const std::string& prefix = {}, uint32_t base = 0) {
  std::apply(
      [&](const auto&... field) {
        (
            [&] {
              using Field = std::remove_cvref_t<decltype(field)>;
              if constexpr (requires { Field::kNested; }) {
                for (size_t i = 0; i < Field::kCount; ++i)
                  ForEachLeafField<typename Field::Element>(
                      f, prefix + field.desc.name + "[" + std::to_string(i + 1) + "].",
                      base + field.desc.offset + uint32_t(i * Field::Element::Size));
              } else if constexpr (requires { Field::kScalarArray; }) {
                for (size_t i = 0; i < Field::kCount; ++i) {
                  TFieldDesc d = field.ElementDesc(i);
                  d.offset += base;
                  f(prefix + d.name + "[" + std::to_string(i + 1) + "]", d);
                }
              } else {
                TFieldDesc d = field.desc;
                d.offset += base;
                f(prefix + d.name, d);
              }
            }(),
            ...);
      },
      R::Fields());
}

// The leaf field of R at path as ForEachLeafField names it ("Records[1].Points[2].Load"), its
// offset counted from the start of R; a field of size 0 when R has no such field.
template <class R>
TFieldDesc LeafField(const std::string& path) {
  TFieldDesc found{};
  ForEachLeafField<R>([&](const std::string& p, const TFieldDesc& d) {
    if (p == path) found = d;
  });
  return found;
}

// The description of the field of R bound to member m.
template <class R, class T>
constexpr TFieldDesc FieldOf(T R::*m) {
  TFieldDesc found{};
  std::apply([&](const auto&... f) {
    (
        [&] {
          if constexpr (std::is_same_v<std::remove_cvref_t<decltype(f.member)>, T R::*>)
            if (f.member == m) found = f.desc;
        }(),
        ...);
  }, R::Fields());
  return found;
}

// Every description of R in offset order, e.g. for listings and comparisons.
template <class R>
constexpr auto FieldDescs() {
  return std::apply([](const auto&... f) { return std::array<TFieldDesc, sizeof...(f)>{f.desc...}; },
                    R::Fields());
}

// The description of R's field at offset, or nullptr (a value control's ValueAdr back to its field).
template <class R>
const TFieldDesc* FieldAt(uint32_t offset) {
  static constexpr auto descs = FieldDescs<R>();
  for (const TFieldDesc& d : descs)
    if (d.offset == offset) return &d;
  return nullptr;
}

// Instrument address of a field of the record at block (the record index-th of its kind when the
// block holds an array of records of recordSize bytes).
constexpr uint32_t FieldAddress(const MemRange& block, const TFieldDesc& field, uint32_t index = 0,
                                uint32_t recordSize = 0) {
  return block.addr + index * recordSize + field.offset;
}

}  // namespace erm
