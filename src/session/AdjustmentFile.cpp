#include "session/AdjustmentFile.h"

#include <QFile>
#include <QStringList>
#include <cerrno>
#include <vector>

#include "calib/AdjustmentTable.h"
#include "link/Encodings.h"
#include "link/FileErrors.h"
#include "link/ImageFiles.h"
#include "link/MemoryMap.h"
#include "link/Protocol.h"
#include "link/Waits.h"
#include "session/Connection.h"

namespace erm {

namespace {
// The instrument must hold no valid mode while its area is being rewritten; the record count goes to
// 0 first and the firmware gets this long to notice before the area changes under it.
constexpr int kRestoreSettleMs = 300;

bool WriteSignature(uint32_t v) {
  std::array<uint8_t, 4> b{};
  PutU32(b, 0, v);
  return WriteMemory(mem::DataVersion.addr, b.data(), mem::DataVersion.len);
}
}  // namespace

QString AdjustmentFileName(const QString& chosen) {
  if (chosen == kStandardOutputName) return chosen;
  if (chosen.contains(kAdjustmentFileExtension, Qt::CaseSensitive)) return chosen;
  return chosen + kAdjustmentFileExtension;
}

SaveAdjustmentResult SaveAdjustmentFile(const QString& chosen, IProgress* progress) {
  SaveAdjustmentResult r;
  r.fileName = AdjustmentFileName(chosen);
  r.ok = DumpMemoryToFile(mem::AdjustmentImageSave.addr, r.fileName, mem::AdjustmentImageSave.len, progress);
  if (!r.ok) {
    const QString io = LastImageFileError();
    r.message = io.isEmpty() ? kTextSaveError : kTextSaveError + "\n" + io;
  }
  return r;
}

bool IsAcceptedFileVersion(uint32_t version) {
  return version == kDataVersionOld || version == kDataVersionCurrent;
}

QString FileSignatureText(uint32_t version) {
  const auto hex = [](uint32_t v) { return HexDigits(v, 8); };
  const QString digits = hex(version);
  QStringList bytes;
  for (int i = 0; i < 8; i += 2) bytes << digits.mid(i, 2);
  return QStringLiteral("подпись %1, а не %2 или %3").arg(bytes.join(' '), hex(kDataVersionCurrent), hex(kDataVersionOld));
}

AdjustmentFileCheck CheckAdjustmentFile(const QString& fileName) {
  AdjustmentFileCheck c;
  QFile f(fileName);
  errno = 0;
  if (!f.open(QIODevice::ReadOnly)) {
    c.status = AdjustmentFileStatus::Unreadable;
    c.message = FileErrorMessage(FileAction::Open, fileName, FileErrorReason(errno, f.errorString()));
    return c;
  }
  c.size = f.size();
  errno = 0;
  const QByteArray head = f.read(4);
  if (head.size() == 4) {
    c.version = GetU32(ConstBytes(reinterpret_cast<const uint8_t*>(head.constData()), 4), 0);
  } else if (f.error() != QFileDevice::NoError) {
    c.status = AdjustmentFileStatus::Unreadable;
    c.message = FileErrorMessage(FileAction::Read, fileName, FileErrorReason(errno, f.errorString()));
    return c;
  }
  // A file too short to hold a signature is reported as short, the clearer of the two problems.
  if (head.size() == 4 && !IsAcceptedFileVersion(c.version)) {
    c.status = AdjustmentFileStatus::WrongVersion;
    // the restore's own words, and what the file holds, so that a file which is no backup at all is
    // told apart from a backup of another version
    c.message = kTextWrongFileVersion + QStringLiteral("\nВ файле ") + FileSignatureText(c.version) + ".";
    return c;
  }
  if (c.size < qint64(mem::AdjustmentImageRestore.len)) {
    c.status = AdjustmentFileStatus::TooShort;
    c.message = QStringLiteral("Файл юстировки слишком короткий: %1 байт, нужно не менее %2!")
                    .arg(c.size)
                    .arg(mem::AdjustmentImageRestore.len);
    return c;
  }
  c.status = AdjustmentFileStatus::Accepted;
  return c;
}

bool NeedsForceConversion(uint32_t restoredVersion, uint32_t dataVersion) {
  return restoredVersion == kDataVersionOld && IsCurrentLayout(dataVersion);
}

void ConvertOldLayoutForces(TAdjustmentTable& table, float forceSensorOffset) {
  for (TAdjustmentRecord& rec : table.Records)
    for (TAdjustmentPoint& p : rec.Points) p.ForceZero = p.ForceZero + forceSensorOffset;
}

RestoreAdjustmentResult RestoreAdjustmentFile(const QString& fileName, TDeviceImage& image,
                                              IProgress* progress) {
  RestoreAdjustmentResult r;
  // The file may have changed since the engineer was asked; a file that no longer passes writes nothing.
  const AdjustmentFileCheck check = CheckAdjustmentFile(fileName);
  if (check.status != AdjustmentFileStatus::Accepted) {
    r.message = check.message;
    return r;
  }
  const QString failed = QStringLiteral("Ошибка загрузки юстировки в прибор!");
  // Once the record count is 0 the instrument has no valid mode until the restore is complete.
  auto fail = [&](const QString& detail, bool incomplete) {
    r.message = failed + " " + (detail.isEmpty() ? kStatusLinkLost : detail);
    if (incomplete) r.message += "\n" + kTextRestoreIncomplete;
    return r;
  };

  const uint8_t zero = 0;
  if (!WriteMemory(mem::ModeRecordCount.addr, &zero, mem::ModeRecordCount.len)) return fail({}, true);
  BusyWaitMs(kRestoreSettleMs);
  // The pieces carry 0 in the count byte: the file's count is written alone when every record it
  // counts is in place, so a cut link never leaves a valid count over half-old, half-new records.
  HeldByte count{mem::ModeRecordCount.addr, 0};
  if (!RestoreMemoryFromFile(mem::AdjustmentImageRestore.addr, fileName, mem::AdjustmentImageRestore.len,
                             progress, &count))
    return fail(LinkLost() ? QString() : LastImageFileError(), true);

  std::array<uint8_t, 4> sig{};
  if (!ReadMemory(mem::DataVersion.addr, sig.data(), mem::DataVersion.len)) return fail({}, true);
  r.versionAfter = GetU32(sig, 0);

  if (NeedsForceConversion(r.versionAfter, image.DataVersion)) {
    std::vector<uint8_t> table(TAdjustmentTable::Size);
    if (!ReadMemory(mem::AdjustmentTable.addr, table.data(), mem::AdjustmentTable.len, progress))
      return fail({}, true);
    image.AdjustmentTable = TAdjustmentTable::FromBytes(table);
    ConvertOldLayoutForces(image.AdjustmentTable, image.CraneConfig.ForceSensorOffset);
    image.AdjustmentTable.ToBytes(table);
    if (!WriteSignature(kDataVersionCurrent) ||
        !WriteMemory(mem::AdjustmentTable.addr, table.data(), mem::AdjustmentTable.len, progress) ||
        !WriteSignature(kDataVersionCurrent))
      return fail({}, true);
    r.converted = true;
  }
  // last of all, after the converted forces too: the modes become valid over a finished area
  if (!WriteMemory(mem::ModeRecordCount.addr, &count.fromFile, mem::ModeRecordCount.len)) return fail({}, true);
  r.ok = true;
  return r;
}

}  // namespace erm
