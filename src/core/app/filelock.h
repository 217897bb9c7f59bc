#pragma once

#include <QString>
#include <memory>

namespace stelmar {

// Advisory locks (flock(2)) on files of this computer.

// Who holds a database file open, as the Firebird engines on this computer say by their locks:
// a Super server (or an embedded engine in Super mode) holds an exclusive lock on the file for as
// long as any attachment is open, a Classic engine a shared one per process.
enum class FileHolders {
    Nobody,
    SharedEngines,   // one or more Classic engines (embedded programs, Classic servers)
    ExclusiveEngine, // a Super server
    Unknown,         // the file could not be opened to ask (see `error`)
};
FileHolders probeFileHolders(const QString& path, QString* error = nullptr);

// An exclusive lock on an existing regular file, held until the object is destroyed. While it is
// held no Firebird engine of this computer can open the file (each of them locks it first).
class HeldFileLock
{
public:
    // Null when the file is not a regular file, cannot be opened, or someone else holds a lock on
    // it; `error` says which in Polish.
    static std::unique_ptr<HeldFileLock> tryLock(const QString& path, QString* error = nullptr);
    // The same on a folder (a folder of work in progress that others must leave alone).
    static std::unique_ptr<HeldFileLock> tryLockFolder(const QString& path, QString* error = nullptr);
    ~HeldFileLock();
    HeldFileLock(const HeldFileLock&) = delete;
    HeldFileLock& operator=(const HeldFileLock&) = delete;

private:
    static std::unique_ptr<HeldFileLock> tryLock(const QString& path, bool folder, QString* error);
    explicit HeldFileLock(int fd) : m_fd(fd) {}
    int m_fd;
};

// A lock file that marks work in progress on something beside it ("STELMAR.IB.odtwarzanie"): it is
// created when missing (never through a symbolic link), locked exclusively, and removed when the
// object is destroyed. A process that dies leaves the file, but never the lock, so the next one
// takes it over.
class LockFile
{
public:
    enum class Outcome { Locked, Busy, Failed };
    // `outcome` tells why null is returned: Busy when another process holds the lock.
    static std::unique_ptr<LockFile> tryCreate(const QString& path, Outcome* outcome,
                                               QString* error = nullptr);
    ~LockFile();
    LockFile(const LockFile&) = delete;
    LockFile& operator=(const LockFile&) = delete;

private:
    LockFile(QString path, int fd) : m_path(std::move(path)), m_fd(fd) {}
    QString m_path;
    int m_fd;
};

} // namespace stelmar
