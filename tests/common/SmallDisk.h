#pragma once
// A small tmpfs of the test's own, to see what a save does when the disk is full or has no free
// inode. Mounting needs root; elsewhere the test is skipped with the reason:
//   SmallDisk disk;
//   if (!disk.Mount(64 * 1024)) GTEST_SKIP() << disk.Why();
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <sys/mount.h>
#include <unistd.h>

class SmallDisk {
 public:
  ~SmallDisk() {
    if (mounted_) ::umount2(dir_.path().toLocal8Bit().constData(), MNT_DETACH);
  }
  // inodes 0: tmpfs's default for that size
  bool Mount(qint64 bytes, int inodes = 0) {
    if (::geteuid() != 0) {
      why_ = "the full-disk test mounts a small tmpfs and needs root";
      return false;
    }
    QByteArray options = "size=" + QByteArray::number(bytes);
    if (inodes > 0) options += ",nr_inodes=" + QByteArray::number(inodes);
    if (::mount("tmpfs", dir_.path().toLocal8Bit().constData(), "tmpfs", 0, options.constData()) != 0) {
      why_ = QString("cannot mount a tmpfs: %1").arg(std::strerror(errno));
      return false;
    }
    mounted_ = true;
    return true;
  }
  QString Why() const { return why_; }
  QString Path() const { return dir_.path(); }
  QString FilePath(const QString& name) const { return dir_.filePath(name); }
  // Takes every free block: the file "filler" grows until the disk refuses (made first if missing, so
  // create it beforehand when the inodes are to be used up).
  void FillBlocks() {
    QFile f(FilePath("filler"));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) return;
    const QByteArray block(1024, 'f');
    while (f.write(block) == block.size()) {
    }
  }
  // Takes every free inode: empty files until none can be made.
  void FillInodes() {
    for (int i = 0;; ++i) {
      QFile f(FilePath(QString("inode%1").arg(i)));
      if (!f.open(QIODevice::WriteOnly)) return;
    }
  }
  QStringList Entries() const {
    return QDir(Path()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
  }

 private:
  QTemporaryDir dir_;
  bool mounted_ = false;
  QString why_;
};
