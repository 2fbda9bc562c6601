// ports, read, dump: the link-level commands.
#include <QSerialPortInfo>
#include <vector>

#include "cli/Commands.h"
#include "link/Discovery.h"
#include "link/Encodings.h"
#include "link/ImageFiles.h"
#include "link/MemoryMap.h"
#include "link/Port.h"
#include "link/Protocol.h"

namespace erm::cli {
namespace {

// Matches either the full device path or the short name, so "/dev/ttyUSB0" and "ttyUSB0" both find
// the same entry. Each identifier is zero-padded to four hex digits and upper-cased: 0x1a and
// 0xbeef give "001A:BEEF".
QString VidPid(const QString& name) {
  for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
    if (info.systemLocation() != name && info.portName() != name) continue;
    // A matching port without both identifiers ends the search and falls through to the dashes.
    if (!info.hasVendorIdentifier() || !info.hasProductIdentifier()) break;
    return QString("%1:%2")
        .arg(info.vendorIdentifier(), 4, 16, QChar('0'))
        .arg(info.productIdentifier(), 4, 16, QChar('0'))
        .toUpper();
  }
  return "----:----";
}

// Works on the link directly, without the session's connection procedure, so no signature is
// checked here. The exit status stays 0 even when no port opens or answers: the listing is the
// result.
int RunPorts(Context& ctx) {
  if (!ctx.args.isEmpty()) return UsageError(ctx, "у команды ports нет аргументов");
  const QStringList candidates = CandidatePorts(ctx.namedPorts);
  for (const QString& name : candidates) {
    // The link is shared by the whole program, so the previous candidate's port is released before
    // the next one is opened; the call after the loop releases the last.
    CloseLink();
    QString state;
    if (OpenInstrumentPort(name).isEmpty()) {
      state = "не открывается: " + LastOpenErrorText();
    } else {
      uint8_t probe = 0;
      // Success of the read is the whole test and the value is dropped. The buffer holds one byte,
      // so mem::Probe.len must not exceed 1.
      state = ReadMemory(mem::Probe.addr, &probe, mem::Probe.len) ? "прибор отвечает" : "нет ответа";
    }
    ctx.out << name << "  " << VidPid(name) << "  " << state << "\n";
  }
  CloseLink();
  if (candidates.isEmpty()) ctx.out << "нет последовательных портов\n";
  return kExitOk;
}

// The result is judged by the problem text, so it must be empty on entry. The length is compared
// with the room left after addr instead of testing addr + len, which could wrap: 0x10 + 0xFFFFFFF8
// is 8 in 32 bits. The subtraction can't go below zero because addr has been checked first. A
// length of 0 passes here and is refused by the callers.
bool ParseRange(Context& ctx, uint32_t& addr, uint32_t& len, QString& problem) {
  if (!ParseNumber(ctx.args.value(0), addr)) problem = "неверный адрес: " + ctx.args.value(0);
  else if (!ParseNumber(ctx.args.value(1), len)) problem = "неверная длина: " + ctx.args.value(1);
  // the instrument would not answer a frame beyond its memory: that is the engineer's slip, not a lost link
  else if (addr >= mem::kMemorySize || len > mem::kMemorySize - addr)
    problem = QStringLiteral("диапазон выходит за память прибора (0x000000–0x%1)")
                  .arg(HexDigits(mem::kMemorySize - 1, 6));
  return problem.isEmpty();
}

int RunRead(Context& ctx) {
  if (ctx.args.size() != 2) return UsageError(ctx, "read: нужны ADDR и LEN");
  uint32_t addr = 0, len = 0;
  QString problem;
  if (!ParseRange(ctx, addr, len, problem)) return UsageError(ctx, problem);
  // An empty dump would look like a successful read of nothing.
  if (len == 0) return UsageError(ctx, kNothingToRead);
  // Connects after the arguments have been checked, so a mistyped range never touches the port.
  if (!ConnectForMemoryCommand(ctx)) return kExitFailed;
  std::vector<uint8_t> data(len);
  // The whole range is read before the first line is printed, so a lost link leaves no partial
  // dump on the output.
  if (!ReadMemory(addr, data.data(), len)) return LinkLostExit(ctx);
  // Rows count from addr and are not aligned to 16: addr 0x102 with len 20 prints "000102:" with
  // 16 bytes, then "000112:" with the remaining 4.
  for (uint32_t line = 0; line < len; line += 16) {
    QString text = QString("%1:").arg(addr + line, 6, 16, QChar('0')).toUpper();
    for (uint32_t i = line; i < len && i < line + 16; ++i)
      text += QString(" %1").arg(data[i], 2, 16, QChar('0')).toUpper();
    ctx.out << text << "\n";
  }
  return kExitOk;
}

int RunDump(Context& ctx) {
  if (ctx.args.size() != 3) return UsageError(ctx, "dump: нужны ADDR, LEN и FILE");
  uint32_t addr = 0, len = 0;
  QString problem;
  if (!ParseRange(ctx, addr, len, problem)) return UsageError(ctx, problem);
  if (len == 0) return UsageError(ctx, kNothingToRead);
  if (ctx.args[2].isEmpty()) return UsageError(ctx, kEmptyFileName);
  if (!ConnectForMemoryCommand(ctx)) return kExitFailed;
  bool ok = false;
  {
    // The inner scope destroys the progress object before the result is reported, which ends its
    // line so that an error message starts on a fresh one.
    TextProgress progress(ctx.err, "Чтение");
    ok = DumpMemoryToFile(addr, ctx.args[2], len, &progress);
  }
  if (ok) return kExitOk;
  return SaveErrorExit(ctx, LastImageFileError());
}

// These objects register their commands during static initialisation, before main looks one up;
// within this file the help lists them in this order.
const Registrar ports({"ports", "", "все порты-кандидаты, их VID:PID и отвечает ли на них прибор", PortUse::Required, RunPorts});
const Registrar read({"read", "ADDR LEN", "шестнадцатеричный дамп памяти прибора (ADDR, LEN десятичные или 0x…)", PortUse::Required, RunRead});
const Registrar dump({"dump", "ADDR LEN FILE|-", "участок памяти прибора в файл (\"-\": на стандартный вывод)", PortUse::Required, RunDump});

}  // namespace
}  // namespace erm::cli
