#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace stelmar {

// Reading and writing the small files of a workstation (settings, layouts, passwords) so that odd
// files cannot hurt: no endless read from a device or a pipe, no memory blown by a huge file, no
// write through a symbolic link someone planted in a shared folder.

enum class FileRead {
    Ok,
    Missing, // no such file
    Refused, // there, but not a regular file, a link that must not be followed, or too large
    Failed,  // could not be opened or read
};

struct ReadOptions
{
    qint64 maxBytes = 1024 * 1024;
    // A symbolic link in the last component is not followed: the file then reads as Refused.
    bool followLinks = true;
};

// Reads a whole regular file of at most `maxBytes` bytes. Devices, pipes and folders are refused
// without blocking; `error` receives a Polish explanation for Refused and Failed.
FileRead readSmallFile(const QString& path, QByteArray* content, QString* error = nullptr,
                       const ReadOptions& options = {});

// Writes `content` as the new file at `path`: written to a fresh file in the same folder, flushed
// to the disk, then renamed over `path`. A symbolic link at `path` is replaced by the new file, its
// target is never touched; a reader sees the old file or the new one, never half of one. A regular
// file keeps its mode; a new one gets the usual 0666 less the umask. With `mode` the file gets
// exactly those permission bits, from the moment it exists.
bool writeFileReplacing(const QString& path, const QByteArray& content, QString* error = nullptr,
                        std::optional<uint> mode = std::nullopt);

} // namespace stelmar
