#pragma once
// Saving the instrument's adjustment area to a ".fjp" file and restoring it, with the check of the
// file's version and the conversion of old-layout force readings. Core code shared by the main window
// (N4Click, N5Click) and ermctl backup/restore. The caller asks kTextReplaceQuestion between
// CheckAdjustmentFile and RestoreAdjustmentFile, and re-reads the image afterwards (ReadDeviceImage).
#include <QString>
#include <cstdint>

#include "link/DeviceImage.h"
#include "link/Progress.h"

namespace erm {

inline const QString kAdjustmentFileFilterName = QStringLiteral("Файлы юстировки прибора");
inline const QString kAdjustmentFilePattern = QStringLiteral("*.fjp");
inline const QString kAdjustmentFileExtension = QStringLiteral(".fjp");

inline const QString kTextSaveError = QStringLiteral("Save Error !!!");
inline const QString kTextWrongFileVersion =
    QStringLiteral("Версия юстировки не совпадает с версией прибора!");
// A restore cut by a lost link: during its writes the instrument is left with record count 0, after
// them (while the image is read again) the adjustment is in the instrument.
inline const QString kTextRestoreIncomplete = QStringLiteral(
    "Юстировка в приборе загружена не полностью: у прибора нет действующего режима, пока загрузка "
    "юстировки не будет выполнена успешно.");
inline const QString kTextRestoreLoadedLinkLost = QStringLiteral(
    "Юстировка загружена в прибор полностью, но связь с прибором прервана при повторном чтении его данных.");
inline const QString kTextReplaceQuestion =
    QStringLiteral("Существующая юстировка будет заменена! Продолжить?");

// The chosen name with ".fjp" appended unless it already contains ".fjp" somewhere (case-sensitive):
// "backup" -> "backup.fjp", "backup.fjp.old" unchanged, "BACKUP.FJP" -> "BACKUP.FJP.fjp"; "-" (the
// standard output) unchanged.
QString AdjustmentFileName(const QString& chosen);

struct SaveAdjustmentResult {
  bool ok = false;
  QString fileName;  // the name after the name rule
  QString message;   // on failure: "Save Error !!!", followed on a line of its own by the file error if any
};

// DumpMemoryToFile of 4095 bytes from 0x7000 into AdjustmentFileName(chosen). A failed save leaves
// any older file of that name as it was. The caller stops and restarts the live poll around it.
SaveAdjustmentResult SaveAdjustmentFile(const QString& chosen, IProgress* progress);

// 0x55AA0504 (old layout) and 0x55AA0405 are accepted; 0x55AA0406 is not.
bool IsAcceptedFileVersion(uint32_t version);
// What a refused file holds where a backup's signature stands, after "в файле ":
// "подпись 12 34 56 78, а не 55AA0405 или 55AA0504", the four bytes as the number they make (most
// significant first), as versions are written everywhere else.
QString FileSignatureText(uint32_t version);

enum class AdjustmentFileStatus {
  Accepted,
  Unreadable,    // cannot be opened or read
  TooShort,      // fewer than 3904 bytes (also fewer than 4): nothing would be restored
  WrongVersion,  // the first 4 bytes are not an accepted signature (the message says what they are)
};

struct AdjustmentFileCheck {
  AdjustmentFileStatus status = AdjustmentFileStatus::Unreadable;
  uint32_t version = 0;  // the first 4 bytes, little-endian (0 when fewer than 4)
  qint64 size = 0;
  QString message;       // what to tell the engineer; empty when accepted
};

// Reads the file's signature and size; touches no instrument.
AdjustmentFileCheck CheckAdjustmentFile(const QString& fileName);

struct RestoreAdjustmentResult {
  bool ok = false;
  bool converted = false;     // the old-layout force readings were converted
  uint32_t versionAfter = 0;  // the signature read back from 0x7000 after the restore
  QString message;            // on failure, what to tell the engineer
};

// The restore after the engineer agreed: checks the file again (a file that no longer passes writes
// nothing), writes RecordCount 0 at 0x77A3, waits 300 ms, restores 3904 bytes from the file to 0x7000
// with progress (the count byte held at 0 in its piece), reads the signature back and, for an
// old-layout file in an instrument of the current layout (image.DataVersion as read when connecting),
// converts every ForceZero of TAdjustmentTable by image.CraneConfig.ForceSensorOffset (the value read
// before the restore) with the signature written before and after the table; then writes the file's
// RecordCount alone. Stops at the first failed transfer (LinkLost is then set; the message then says
// the instrument holds an incomplete adjustment). The caller re-reads the image afterwards
// (ReadDeviceImage), which also writes the signature 0x55AA0405; a link lost there is
// kTextRestoreLoadedLinkLost.
RestoreAdjustmentResult RestoreAdjustmentFile(const QString& fileName, TDeviceImage& image,
                                              IProgress* progress);

// The conversion rule, on its own: an old-layout area restored into an instrument connected with a
// current-layout signature (0x55AA0405 or 0x55AA0406).
bool NeedsForceConversion(uint32_t restoredVersion, uint32_t dataVersion);
// Adds offset to the ForceZero of all 4 points of all 24 records, in single precision.
void ConvertOldLayoutForces(TAdjustmentTable& table, float forceSensorOffset);

}  // namespace erm
