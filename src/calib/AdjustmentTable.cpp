/*
 * Moves calibration values between the image and the instrument. The table is read whole, but an
 * edit travels as one 4-byte field: the field description is resolved to an index, the value goes
 * into the image, and the returned write carries its own address and bytes until Send.
 */
#include "calib/AdjustmentTable.h"

#include "link/Protocol.h"

namespace erm {

bool ReadAdjustmentTable(TDeviceImage& image, IProgress* progress) {
  // A local buffer takes the transfer, which can fail after some pieces have arrived.
  std::array<uint8_t, TAdjustmentTable::Size> bytes{};
  if (!ReadMemory(mem::AdjustmentTable.addr, bytes.data(), mem::AdjustmentTable.len, progress)) return false;
  image.AdjustmentTable = TAdjustmentTable::FromBytes(bytes);
  return true;
}

int PointFieldIndex(const TFieldDesc& field) {
  static constexpr auto descs = FieldDescs<TAdjustmentPoint>();
  for (size_t i = 0; i < descs.size(); ++i)
    if (descs[i].offset == field.offset && descs[i].size == field.size) return int(i);
  return -1;
}

float* PointField(TAdjustmentPoint& p, const TFieldDesc& field) {
  const int i = PointFieldIndex(field);
  return i < 0 ? nullptr : &p.Field(i);
}

const float* PointField(const TAdjustmentPoint& p, const TFieldDesc& field) {
  // The cast is harmless because the other overload only forms an address and the result is const
  // again.
  return PointField(const_cast<TAdjustmentPoint&>(p), field);
}

uint32_t AdjustmentFieldAddress(int k, int n, const TFieldDesc& field) {
  return TAdjustmentTable::FieldAddress(k, n, PointFieldIndex(field));
}

int FieldPoint(uint16_t craneFlags, const TFieldDesc& field, int point) {
  const bool forceField =
      field.offset == kForceZeroField.offset || field.offset == kForceSensitivityField.offset;
  // Without ForceInStay, a force zero edited on tab 3 lands in point 1, while an outreach edited
  // there stays in point 3.
  if (forceField && !(craneFlags & CraneFlags::ForceInStay)) return 1;
  return point;
}

bool TAdjustmentFieldWrite::Send() const {
  return valid && WriteMemory(addr, bytes.data(), uint32_t(bytes.size()));
}

TAdjustmentFieldWrite StoreAdjustmentField(TDeviceImage& image, int k, int n, const TFieldDesc& field,
                                           float value) {
  TAdjustmentFieldWrite w;
  if (!IsAdjustmentIndex(k) || n < 1 || n > kAdjustmentPoints) return w;
  float* v = PointField(image.AdjustmentTable.Records[size_t(k)].Points[size_t(n - 1)], field);
  if (!v) return w;  // no field of a point
  *v = value;
  // Record 2, point 3 and a field at offset 8 give 0x7004 + 160 + 40 + 8 = 0x70D4.
  w.addr = AdjustmentFieldAddress(k, n, field);
  PutF32(w.bytes, 0, value);
  w.valid = true;
  return w;
}

bool WriteAdjustmentField(TDeviceImage& image, int k, int n, const TFieldDesc& field, float value) {
  return StoreAdjustmentField(image, k, n, field, value).Send();
}

bool WriteWorkAlwaysPermitted(TDeviceImage& image, bool on) {
  image.Live.SetWorkAlwaysPermitted(on);
  return WriteMemory(mem::LiveBlock.addr, image.Live.raw.data(), mem::LiveBlock.len);
}

}  // namespace erm
