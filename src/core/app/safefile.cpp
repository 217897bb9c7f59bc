#include "core/app/safefile.h"

#include "core/app/systemerror.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace stelmar {

namespace {

// Owns one descriptor and closes it at the end of the scope; a negative number means nothing is
// owned. Copying is deleted because two owners would close the same number twice, perhaps after it
// was reused.
class Fd
{
public:
    explicit Fd(int fd) : m_fd(fd) {}
    ~Fd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return m_fd; }
    int release()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }

private:
    int m_fd;
};

} // namespace

FileRead readSmallFile(const QString& path, QByteArray* content, QString* error, const ReadOptions& options)
{
    const QByteArray native = QFile::encodeName(path);
    // O_NONBLOCK: opening a FIFO must not wait for a writer; the type is checked right after.
    int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
    if (!options.followLinks)
        flags |= O_NOFOLLOW;
    Fd fd(::open(native.constData(), flags));
    if (fd.get() < 0) {
        const int code = errno;
        if (code == ENOENT)
            return FileRead::Missing;
        if (code == ELOOP && !options.followLinks) {
            setErrorText(error,
                         QStringLiteral("Plik %1 jest dowiązaniem symbolicznym; pominięto go.").arg(path));
            return FileRead::Refused;
        }
        setErrorText(error,
                     QStringLiteral("Nie mogę otworzyć pliku %1: %2").arg(path, systemErrorText(code)));
        return FileRead::Failed;
    }
    struct stat st
    {};
    if (::fstat(fd.get(), &st) != 0) {
        setErrorText(error,
                     QStringLiteral("Nie mogę odczytać pliku %1: %2").arg(path, systemErrorText(errno)));
        return FileRead::Failed;
    }
    if (!S_ISREG(st.st_mode)) {
        setErrorText(error, QStringLiteral("%1 nie jest zwykłym plikiem.").arg(path));
        return FileRead::Refused;
    }
    if (st.st_size > options.maxBytes) {
        setErrorText(error, QStringLiteral("Plik %1 jest za duży (%2 bajtów, najwyżej %3).")
                                .arg(path)
                                .arg(qint64(st.st_size))
                                .arg(options.maxBytes));
        return FileRead::Refused;
    }
    // Read with a bound of our own as well: the file may grow while it is read.
    QByteArray bytes;
    bytes.resize(qsizetype(options.maxBytes + 1));
    qint64 total = 0;
    while (total <= options.maxBytes) {
        const ssize_t n = ::read(fd.get(), bytes.data() + total, size_t(options.maxBytes + 1 - total));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            setErrorText(error,
                         QStringLiteral("Nie mogę odczytać pliku %1: %2").arg(path, systemErrorText(errno)));
            return FileRead::Failed;
        }
        if (n == 0)
            break;
        total += n;
    }
    if (total > options.maxBytes) {
        setErrorText(
            error,
            QStringLiteral("Plik %1 jest za duży (najwyżej %2 bajtów).").arg(path).arg(options.maxBytes));
        return FileRead::Refused;
    }
    bytes.truncate(qsizetype(total));
    if (content)
        *content = bytes;
    return FileRead::Ok;
}

bool writeFileReplacing(const QString& path, const QByteArray& content, QString* error,
                        std::optional<uint> exactMode)
{
    const QFileInfo info(path);
    const QByteArray dir = QFile::encodeName(info.absolutePath());
    const QByteArray target = QFile::encodeName(info.absoluteFilePath());

    mode_t mode = 0666;
    struct stat old
    {};
    bool keepMode = ::lstat(target.constData(), &old) == 0 && S_ISREG(old.st_mode);
    if (keepMode)
        mode = old.st_mode & 07777;
    if (exactMode) {
        mode = mode_t(*exactMode & 07777);
        keepMode = true;
    }

    // A fresh name in the same folder, created exclusively and never through a link.
    QByteArray temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        temporary = target + ".tmp-" + QByteArray::number(QRandomGenerator::system()->generate64(), 36);
        // Created without group and other bits: the wanted mode is set before any byte is written.
        fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                    exactMode ? (mode & 0700) : mode);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        setErrorText(error,
                     QStringLiteral("Nie mogę zapisać pliku %1: %2").arg(path, systemErrorText(errno)));
        return false;
    }
    Fd guard(fd);
    auto fail = [&](int code) {
        ::unlink(temporary.constData());
        setErrorText(error, QStringLiteral("Nie mogę zapisać pliku %1: %2").arg(path, systemErrorText(code)));
        return false;
    };
    if (keepMode && ::fchmod(fd, mode) != 0) // the umask must not narrow an existing file's mode
        return fail(errno);
    qsizetype written = 0;
    while (written < content.size()) {
        const ssize_t n = ::write(fd, content.constData() + written, size_t(content.size() - written));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return fail(errno);
        }
        written += n;
    }
    if (::fsync(fd) != 0)
        return fail(errno);
    if (::close(guard.release()) != 0)
        return fail(errno);
    // rename() replaces the directory entry itself: a link at `target` is replaced, not followed.
    if (::rename(temporary.constData(), target.constData()) != 0)
        return fail(errno);
    if (const int dirFd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

} // namespace stelmar
