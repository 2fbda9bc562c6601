#pragma once
// Connecting to the instrument and reading the device image: the link steps that the main window and
// ermctl share. Nothing here shows a window; the main window puts its own steps (status text, menus,
// panels, editor grid, poll timer) between these calls:
//
//   ConnectInstrument
//     ShowStatus(none)
//     r = OpenInstrumentLink(image, options)          USB restart, port search, signature check
//     NotFound:        RefreshMenus, picture off, ShowStatus(kStatusNotFound),
//                      second line DeniedPortsText(r.deniedPorts) when not empty
//     VersionMismatch: RefreshMenus, ShowStatus(kStatusVersionMismatch)
//     Connected:       N1 caption PortMenuCaption(r.portName), menus, ConnectedWindowCaption(r.version),
//                      process events, ReadDeviceImage, picture off
//   ReadDeviceImage
//     ClearGrid, clear the state grid
//     if (!ReadImageBlocks(image, progressBar, ImageRepairs::Write).linkUp) return;
//     panels, live curve reset, FillGrid, N1 off, editor state, poll timer on, RefreshMenus
//     WriteClockAndSignature()
#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>

#include "link/DeviceImage.h"
#include "link/Discovery.h"
#include "link/Progress.h"

namespace erm {

inline const QString kStatusNotFound = QStringLiteral("Прибор не найден!");
inline const QString kStatusVersionMismatch = QStringLiteral("Несовпадение версий!");
inline const QString kStatusLinkLost = QStringLiteral("Нет связи с прибором!");

// 0x55AA0504, 0x55AA0405 and 0x55AA0406 are accepted when connecting.
bool IsAcceptedInstrumentVersion(uint32_t version);

enum class ConnectStatus { Connected, NotFound, VersionMismatch };

struct ConnectOptions {
  bool restartUsb = true;   // the demo mode and ermctl --port skip it
  QStringList namedPorts;   // tried before the ports the system lists
  bool onlyNamed = false;   // leave the system's ports out (the demo port, ermctl --port)
  bool anyVersion = false;  // the raw memory commands: any signature that was read connects
};

struct ConnectResult {
  ConnectStatus status = ConnectStatus::NotFound;
  QString portName;               // the port that answered; empty when none did
  bool versionRead = false;       // the signature read itself succeeded
  uint32_t version = 0;           // the signature as read; 0 when its read failed
  QList<DeniedPort> deniedPorts;  // NotFound: candidates that exist but could not be opened
  QStringList triedPorts;         // NotFound: every candidate the search tried, in its order
};

// Steps 2 to 6 of the connection: optional USB restart, FindInstrumentPort over the candidates, the
// read of the data-version signature at 0x7000 into image.DataVersion. A failed signature read counts
// as a version mismatch and leaves 0 in image.DataVersion, never a value of an earlier connection.
// NotFound and VersionMismatch close the link (LinkLost set); Connected leaves the port open.
ConnectResult OpenInstrumentLink(TDeviceImage& image, const ConnectOptions& options);

// "Открыт порт COM7" (the caption of N1 while connected).
QString PortMenuCaption(const QString& portName);
// "Юстировка приборов безопасности крана ЭРМ-3 и ЭРН-3.  Версия: 55AA0405"
QString ConnectedWindowCaption(uint32_t version);
// One line "PORT: reason" per port that could not be opened; empty when there is none.
QString DeniedPortsText(const QList<DeniedPort>& denied);
// What the engineer reads under "Прибор не найден!": the ports tried (or that there were none), what
// to check, the ports that could not be opened and why, and where the user lacks the rights on a
// Linux system, how to get them.
QString NotFoundDetailText(const ConnectResult& r, bool onLinux);
QString NotFoundDetailText(const ConnectResult& r);  // for this system

// ---- the reads of ReadDeviceImage --------------------------------------------------------------------

inline constexpr float kDefaultSpecialCapacity = 0.5f;  // t, for TelescopingCapacity and FastLiftCapacity
inline constexpr uint8_t kDefaultCutOffDelay = 5;       // tenths of a second, both delays

// A capacity float holds no value when its most significant byte (the 4th, little-endian) is 00 or FF.
bool IsValidSpecialCapacity(ConstBytes fourBytes);
// Delays hold no value when either byte is 00 or FF, outside the range the instrument keeps.
bool IsValidCutOffDelays(const TCutOffDelays& delays);

enum class ImageRepairs {
  Write,     // the window program: defaults go into the image and back to the instrument
  ImageOnly  // ermctl info/live: defaults go into the image only; nothing at all is written
};

struct ImageReadReport {
  bool linkUp = false;  // LinkLost is clear after the reads (and the repair writes)
  bool telescopingCapacityRepaired = false;
  bool fastLiftCapacityRepaired = false;
  bool cutOffDelaysRepaired = false;
  bool loggerTagReset = false;  // its Crc8 did not match: value 0 in the image
  // what the instrument held before any repair
  std::array<uint8_t, 4> telescopingCapacityStored{};
  std::array<uint8_t, 4> fastLiftCapacityStored{};
  TCutOffDelays cutOffDelaysStored;
};

// Steps 2 and 3 of ReadDeviceImage, in their fixed order: TCraneConfig, CraneFlags, TModeTable (with
// progress), crane name, TLoggerTag at 0x30562, TiltCapacityReduction, LengthMethodSelector,
// TelescopingCapacity, FastLiftCapacity, CutOffDelays (each repair written right after its read),
// then the logger tag's CRC rule. A read that fails leaves its record in the image as it was; the
// later reads then fail at once (LinkLost). linkUp tells the caller whether to go on (step 5).
ImageReadReport ReadImageBlocks(TDeviceImage& image, IProgress* modeTableProgress, ImageRepairs repairs);

// Steps 13 and 14: SetInstrumentClock, then the signature 0x55AA0405 at 0x7000. Results not looked at
// (a failure sets LinkLost, which the session tells as a lost link). image.DataVersion keeps the value read.
void WriteClockAndSignature();

}  // namespace erm
