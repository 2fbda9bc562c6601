#include "session/Connection.h"

#include "link/Encodings.h"
#include "link/MemoryMap.h"
#include "link/Protocol.h"

#include <algorithm>
#include <vector>

namespace erm {

bool IsAcceptedInstrumentVersion(uint32_t version) {
  return version == kDataVersionOld || version == kDataVersionCurrent || version == kDataVersionAlt;
}

ConnectResult OpenInstrumentLink(TDeviceImage& image, const ConnectOptions& options) {
  ConnectResult r;
  if (options.restartUsb) RestartUsbPort();

  const PortSearch search = FindInstrumentPort(CandidatePorts(options.namedPorts, options.onlyNamed));
  r.portName = search.port;
  if (r.portName.isEmpty()) {
    r.deniedPorts = search.denied;
    r.triedPorts = search.tried;
    CloseLink();
    r.status = ConnectStatus::NotFound;
    return r;
  }

  // A signature that could not be read is no signature: comparing whatever an earlier connection left
  // in the image would let a dead or foreign device through as a known instrument.
  std::array<uint8_t, 4> sig{};
  r.versionRead = ReadMemory(mem::DataVersion.addr, sig.data(), mem::DataVersion.len);
  r.version = r.versionRead ? GetU32(sig, 0) : 0;
  image.DataVersion = r.version;
  if (!r.versionRead || (!options.anyVersion && !IsAcceptedInstrumentVersion(r.version))) {
    CloseLink();
    r.status = ConnectStatus::VersionMismatch;
    return r;
  }
  r.status = ConnectStatus::Connected;
  return r;
}

QString PortMenuCaption(const QString& portName) { return QStringLiteral("Открыт порт ") + portName; }

QString ConnectedWindowCaption(uint32_t version) {
  return QStringLiteral("Юстировка приборов безопасности крана ЭРМ-3 и ЭРН-3.  Версия: ") +
         HexDigits(version, 8);
}

QString DeniedPortsText(const QList<DeniedPort>& denied) {
  QStringList lines;
  for (const DeniedPort& d : denied) lines << d.name + ": " + d.reason;
  return lines.join('\n');
}

QString NotFoundDetailText(const ConnectResult& r, bool onLinux) {
  QStringList lines;
  if (r.triedPorts.isEmpty())
    lines << QStringLiteral("Не найдено ни одного последовательного порта. Проверьте, что кабель USB "
                            "подключён к прибору и к компьютеру и что прибор включён.");
  else
    lines << QStringLiteral("Опрошены порты: %1. Проверьте кабель USB и что прибор включён.")
                 .arg(r.triedPorts.join(QStringLiteral(", ")));
  if (!r.deniedPorts.isEmpty()) lines << DeniedPortsText(r.deniedPorts);
  const bool noRights =
      std::any_of(r.deniedPorts.begin(), r.deniedPorts.end(), [](const DeniedPort& d) { return d.noRights; });
  if (onLinux && noRights)
    lines << QStringLiteral("Права на порт прибора даёт правило udev пакета erm-service (после установки "
                            "переподключите прибор) или группа dialout (sudo usermod -aG dialout $USER, "
                            "затем войдите в систему заново).");
  return lines.join(u'\n');
}

QString NotFoundDetailText(const ConnectResult& r) {
#ifdef Q_OS_LINUX
  return NotFoundDetailText(r, true);
#else
  return NotFoundDetailText(r, false);
#endif
}

bool IsValidSpecialCapacity(ConstBytes fourBytes) {
  const uint8_t top = fourBytes[3];
  return top != 0x00 && top != 0xFF;
}

bool IsValidCutOffDelays(const TCutOffDelays& d) {
  auto ok = [](uint8_t tenths) { return kCutOffDelayRule.Accepts(tenths / kCutOffDelayRule.scale); };
  return ok(d.OverloadDelay) && ok(d.CoordinateDelay);
}

namespace {

// Reads a block into buf; true when it arrived. The callers ignore the result as the procedure does,
// except that a block that did not arrive does not overwrite its record in the image.
bool ReadRange(const MemRange& r, uint8_t* buf, IProgress* progress = nullptr) {
  return ReadMemory(r.addr, buf, r.len, progress);
}

// TelescopingCapacity and FastLiftCapacity: read, replace an unset value by 0.5 (written back at once
// when repairs are written), store in the image.
void ReadSpecialCapacity(const MemRange& r, float& target, std::array<uint8_t, 4>& stored, bool& repaired,
                         ImageRepairs repairs) {
  std::array<uint8_t, 4> b{};
  if (!ReadRange(r, b.data())) return;
  stored = b;
  if (IsValidSpecialCapacity(b)) {
    target = GetF32(b, 0);
    return;
  }
  repaired = true;
  PutF32(b, 0, kDefaultSpecialCapacity);
  if (repairs == ImageRepairs::Write) WriteMemory(r.addr, b.data(), r.len);
  target = kDefaultSpecialCapacity;
}

}  // namespace

ImageReadReport ReadImageBlocks(TDeviceImage& image, IProgress* modeTableProgress, ImageRepairs repairs) {
  ImageReadReport rep;
  {
    std::array<uint8_t, TCraneConfig::Size> b{};
    if (ReadRange(mem::CraneConfig, b.data())) image.CraneConfig = TCraneConfig::FromBytes(b);
  }
  {
    std::array<uint8_t, 2> b{};
    if (ReadRange(mem::CraneFlags, b.data())) image.Flags = GetU16(b, 0);
  }
  {
    std::vector<uint8_t> b(TModeTable::Size);
    if (ReadRange(mem::ModeTable, b.data(), modeTableProgress)) image.ModeTable = TModeTable::FromBytes(b);
  }
  {
    std::array<uint8_t, 32> b{};
    if (ReadRange(mem::CraneName, b.data())) image.CraneName = b;
  }
  {
    std::array<uint8_t, TLoggerTag::Size> b{};
    if (ReadRange(mem::LoggerTag, b.data())) image.LoggerTag = TLoggerTag::FromBytes(b);
  }
  {
    std::array<uint8_t, TTiltCapacityReduction::Size> b{};
    if (ReadRange(mem::TiltCapacityReduction, b.data()))
      image.TiltCapacityReduction = TTiltCapacityReduction::FromBytes(b);
  }
  {
    uint8_t b = 0;
    if (ReadRange(mem::LengthMethodSelector, &b)) image.LengthMethodSelector = b;
  }
  ReadSpecialCapacity(mem::TelescopingCapacity, image.TelescopingCapacity, rep.telescopingCapacityStored,
                      rep.telescopingCapacityRepaired, repairs);
  ReadSpecialCapacity(mem::FastLiftCapacity, image.FastLiftCapacity, rep.fastLiftCapacityStored,
                      rep.fastLiftCapacityRepaired, repairs);
  {
    std::array<uint8_t, TCutOffDelays::Size> b{};
    if (ReadRange(mem::CutOffDelays, b.data())) {
      TCutOffDelays d = TCutOffDelays::FromBytes(b);
      rep.cutOffDelaysStored = d;
      if (!IsValidCutOffDelays(d)) {
        rep.cutOffDelaysRepaired = true;
        d.OverloadDelay = d.CoordinateDelay = kDefaultCutOffDelay;
        if (repairs == ImageRepairs::Write) {
          d.ToBytes(b);
          WriteMemory(mem::CutOffDelays.addr, b.data(), mem::CutOffDelays.len);
        }
      }
      image.CutOffDelays = d;
    }
  }
  // A tag whose CRC does not match holds no value; only the image is corrected.
  if (!image.LoggerTag.CrcOk()) {
    image.LoggerTag.Value = 0;
    rep.loggerTagReset = true;
  }
  rep.linkUp = !LinkLost();
  return rep;
}

void WriteClockAndSignature() {
  SetInstrumentClock();
  std::array<uint8_t, 4> sig{};
  PutU32(sig, 0, kDataVersionCurrent);
  WriteMemory(mem::DataVersion.addr, sig.data(), mem::DataVersion.len);
}

}  // namespace erm
