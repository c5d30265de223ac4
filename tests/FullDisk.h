#pragma once
// A small tmpfs mounted over a folder of its own for as long as the object
// lives (root only: ok() is false where no file system may be mounted),
// filled up but for `room` bytes: a write takes what fits, then the disk
// refuses the rest with ENOSPC ("No space left on device").
#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace twtest {

class FullDisk {
public:
    FullDisk() {
        ok_ = dir_.isValid() && ::mount("tw-full", QFile::encodeName(dir_.path()).constData(), "tmpfs", 0,
                                        "size=64k,nr_inodes=64,mode=0700") == 0;
    }
    ~FullDisk() {
        if (ok_) ::umount2(QFile::encodeName(dir_.path()).constData(), MNT_DETACH);
    }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;
    bool ok() const { return ok_; }
    QString path() const { return dir_.path(); }
    QString filePath(const QString& name) const { return dir_.filePath(name); }
    // Fills the disk up with a file of its own ("filler"), all but `room`
    // bytes.
    bool fill(qint64 room = 0) {
        const int fd = ::open(QFile::encodeName(filePath(QStringLiteral("filler"))).constData(),
                              O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0) return false;
        const QByteArray block(4096, 'f');
        while (::write(fd, block.constData(), size_t(block.size())) > 0) {
        }
        const bool full = errno == ENOSPC;
        char one = 'f';
        while (::write(fd, &one, 1) > 0) {
        }
        struct stat st {};
        const bool freed = ::fstat(fd, &st) == 0 && ::ftruncate(fd, st.st_size - room) == 0;
        ::close(fd);
        return full && freed;
    }

private:
    QTemporaryDir dir_;
    bool ok_ = false;
};

}  // namespace twtest
