#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace stelmar {

// A command line split into words as a POSIX shell splits it, with nothing expanded: blanks separate
// words, '...' holds everything literally, "..." too except that \" and \\ stand for " and \, and
// a backslash elsewhere takes the next character literally. An unclosed quote gives nothing and
// `ok` false.
QStringList splitCommandLine(const QString& commandLine, bool* ok = nullptr);

// An installation's command (a setting of konfig.ini) made ready to be started without a shell:
// the program and its fixed arguments.
struct ResolvedCommand
{
    enum class Problem {
        None,
        Empty,         // no command given
        Unclosed,      // a quote is not closed
        NotFound,      // a bare program name that is not on the PATH
        NotExecutable, // a path that is no executable file
    };
    Problem problem = Problem::Empty;
    QString program; // an absolute path when resolved
    QStringList arguments;
    bool ok() const { return problem == Problem::None; }
};

// Splits `commandLine` (splitCommandLine) and finds its program: a bare name on the PATH, a path
// as it stands, a relative one relative to `workingDirectory`; it must be an executable file.
ResolvedCommand resolveCommand(const QString& commandLine, const QString& workingDirectory);

// Starts `program` in `workingDirectory` without a shell and without waiting for it: its input is
// empty, its output is kept (the last 500 characters are handed over), SIGINT and SIGTERM are
// unblocked in the child. `onEnd` (may be empty) is called in the event loop when it ends: its exit
// code, whether it crashed, its output. Returns an empty text when it started, else the system's
// reason.
QString startWithoutWaiting(const QString& program, const QStringList& arguments,
                            const QString& workingDirectory,
                            std::function<void(int exitCode, bool crashed, const QString& output)> onEnd);

} // namespace stelmar
