#include "link/ImageFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <utility>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <unistd.h>
#endif

#include "link/FileErrors.h"
#include "link/Protocol.h"

namespace erm {
namespace {

QString g_lastError;

// Pushes what the system still holds of an open file to the disk: a full disk or a failing device
// may only show up here. A file system that cannot sync (EINVAL) is not an error.
int SyncToDisk(int handle) {
  if (handle < 0) return 0;
#ifdef _WIN32
  return _commit(handle) == 0 ? 0 : errno;
#else
  if (::fsync(handle) == 0 || errno == EINVAL || errno == ENOTSUP) return 0;
  return errno;
#endif
}

// A save that replaces its target only when it is complete. Normally the bytes go to a temporary
// file beside the target, which is renamed over it at the end; where no temporary file can be made
// beside it (a read-only folder, no free inode) but the target itself is writable, the bytes are
// kept and written over the target at the end, and the old content is written back if that fails.
// "-" is the standard output, written at the end, so that a failed read prints nothing.
class ImageFileWriter {
 public:
  bool Open(const QString& name) {
    name_ = name;
    if (name == kStandardOutputName) {
      mode_ = Mode::StandardOutput;
      return true;
    }
    const QFileInfo target(name);
    if (target.exists() && !target.isFile()) {
      // a device node or a FIFO would be replaced by a regular file, a folder cannot be
      error_ = FileErrorMessage(FileAction::Write, name,
                                QStringLiteral("это не обычный файл (устройство, канал или папка)"));
      return false;
    }
    save_ = std::make_unique<QSaveFile>(name);
    errno = 0;
    if (save_->open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
      mode_ = Mode::Temporary;
      return true;
    }
    const int err = errno;
    const QString platform = save_->errorString();
    save_.reset();
    if (target.exists() && target.isWritable()) {
      mode_ = Mode::InPlace;
      return true;
    }
    error_ = FileErrorMessage(FileAction::Create, name, FileErrorReason(err, platform));
    return false;
  }

  bool Write(const uint8_t* p, size_t n) {
    if (mode_ != Mode::Temporary) {
      pending_.append(reinterpret_cast<const char*>(p), qsizetype(n));
      return true;
    }
    errno = 0;
    if (save_->write(reinterpret_cast<const char*>(p), qint64(n)) == qint64(n)) return true;
    return Fail(errno, save_->errorString());
  }

  bool Commit() {
    switch (mode_) {
      case Mode::Temporary: {
        if (const int err = SyncToDisk(save_->handle())) return Fail(err, {});
        errno = 0;
        if (!save_->commit()) return Fail(errno, save_->errorString());
        return true;
      }
      case Mode::InPlace: return WriteInPlace();
      case Mode::StandardOutput: return WriteStandardOutput();
    }
    return false;
  }

  // Drops the temporary file; the target stays as it was.
  void Cancel() {
    if (save_) save_->cancelWriting();
    save_.reset();
  }

  const QString& Error() const { return error_; }

 private:
  enum class Mode { Temporary, InPlace, StandardOutput };

  bool Fail(int err, const QString& platform) {
    error_ = FileErrorMessage(FileAction::Write, name_, FileErrorReason(err, platform));
    return false;
  }

  bool WriteInPlace() {
    QFile f(name_);
    errno = 0;
    if (!f.open(QIODevice::ReadWrite | QIODevice::Unbuffered)) return Fail(errno, f.errorString());
    const QByteArray old = f.readAll();
    auto put = [&f](const QByteArray& bytes, int& err) {
      errno = 0;
      const bool ok = f.seek(0) && f.write(bytes) == bytes.size() && f.resize(bytes.size());
      err = ok ? SyncToDisk(f.handle()) : (errno ? errno : EIO);
      return err == 0;
    };
    int err = 0;
    if (put(pending_, err)) return true;
    const QString platform = f.errorString();
    int ignored = 0;
    const bool restored = put(old, ignored);
    Fail(err, platform);
    error_ += restored ? QStringLiteral("; прежнее содержимое файла сохранено")
                       : QStringLiteral("; прежнее содержимое файла восстановить не удалось");
    return false;
  }

  bool WriteStandardOutput() {
    std::fflush(stdout);
#ifdef _WIN32
    _setmode(_fileno(stdout), _O_BINARY);  // no CR before every 0x0A byte
#endif
    errno = 0;
    const size_t n = std::fwrite(pending_.constData(), 1, size_t(pending_.size()), stdout);
    if (n != size_t(pending_.size()) || std::fflush(stdout) != 0) {
      error_ = QStringLiteral("Не удалось вывести данные на стандартный вывод: %1")
                   .arg(FileErrorReason(errno, QStringLiteral("ошибка записи")));
      return false;
    }
    return true;
  }

  Mode mode_ = Mode::Temporary;
  QString name_;
  std::unique_ptr<QSaveFile> save_;
  QByteArray pending_;
  QString error_;
};

}  // namespace

QString LastImageFileError() { return g_lastError; }

bool SaveBytesToFile(const QString& fileName, const QByteArray& bytes) {
  g_lastError.clear();
  ImageFileWriter file;
  const bool ok = file.Open(fileName) &&
                  file.Write(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size())) &&
                  file.Commit();
  if (!ok) {
    g_lastError = file.Error();
    file.Cancel();
  }
  return ok;
}

bool DumpMemoryToFile(uint32_t addr, const QString& fileName, uint32_t len, IProgress* progress) {
  g_lastError.clear();
  if (len == 0) return false;
  ImageFileWriter file;
  if (!file.Open(fileName)) {
    g_lastError = file.Error();
    return false;
  }
  if (progress) {
    progress->SetVisible(true);
    progress->SetPosition(1);
  }
  std::array<uint8_t, kDumpPiece> piece{};
  uint32_t remaining = len;
  bool ok = true;
  while (remaining > 0) {
    const uint32_t n = std::min(remaining, kDumpPiece);
    ok = ReadMemory(addr, piece.data(), n, nullptr);
    if (!ok) break;
    ok = file.Write(piece.data(), n);
    if (!ok) break;
    addr += n;
    remaining -= n;
    ReportTransfer(progress, len - remaining, len);
  }
  if (ok) ok = file.Commit();
  if (!ok) {
    g_lastError = file.Error();
    file.Cancel();
  }
  if (progress) progress->SetPosition(0);
  return ok;
}

bool RestoreMemoryFromFile(uint32_t addr, const QString& fileName, uint32_t len, IProgress* progress,
                           HeldByte* held) {
  g_lastError.clear();
  if (len == 0 || !QFileInfo::exists(fileName)) return false;
  QFile file(fileName);
  errno = 0;
  if (!file.open(QIODevice::ReadOnly)) {
    g_lastError = FileErrorMessage(FileAction::Open, fileName, FileErrorReason(errno, file.errorString()));
    return false;
  }
  if (file.size() < qint64(len)) return false;  // nothing is written from a short file
  if (progress) {
    progress->SetVisible(true);
    progress->SetPosition(1);
  }
  std::array<uint8_t, kRestorePiece> piece{};
  uint32_t remaining = len;
  bool ok = true;
  while (remaining > 0) {
    errno = 0;
    const qint64 got = file.read(reinterpret_cast<char*>(piece.data()), std::min(remaining, kRestorePiece));
    if (got < 0) {
      g_lastError = FileErrorMessage(FileAction::Read, fileName, FileErrorReason(errno, file.errorString()));
      ok = false;
      break;
    }
    if (got == 0) break;  // the file ended early after all
    if (held && held->addr >= addr && held->addr < addr + uint32_t(got)) {
      held->fromFile = std::exchange(piece[held->addr - addr], held->during);
    }
    ok = WriteMemory(addr, piece.data(), uint32_t(got), nullptr);
    if (!ok) break;
    remaining -= uint32_t(got);
    ReportTransfer(progress, len - remaining, len);
    addr += uint32_t(got);
  }
  if (remaining > 0) ok = false;
  if (progress) progress->SetPosition(0);
  return ok;
}

}  // namespace erm
