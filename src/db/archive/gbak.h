#pragma once

#include "db/firebird/attachment.h"

#include <QString>
#include <QStringList>

namespace stelmar::db {

// Runs Firebird's gbak as a child process. The child inherits this process's environment (the
// embedded runtime's FIREBIRD setting included, so gbak opens the file next to us); the user and
// the password reach it only through ISC_USER / ISC_PASSWORD in its own environment, never on its
// command line, which every user of the machine can read in /proc.
struct GbakResult
{
    bool ok = false;
    int exitCode = -1;
    QString output; // what gbak wrote (stdout and stderr), trimmed
    QString error;  // why it failed, in Polish; empty when ok
};

class Gbak
{
public:
    // `program`: the gbak tool (konfig.ini's ARCHIWIZER); empty = "gbak" from the PATH.
    explicit Gbak(QString program = {});

    // gbak -b: a backup of `database` into `target` (which must not exist yet). Waits for gbak to
    // end, at most `timeoutMs` (-1 = no limit); a gbak still running then is killed.
    GbakResult backup(const ConnectionParams& database, const QString& target, int timeoutMs = -1) const;

    // The arguments and the environment a run gets (tests look at them).
    QStringList backupArguments(const ConnectionParams& database, const QString& target) const;
    QStringList environmentFor(const ConnectionParams& database) const;
    QString program() const { return m_program; }

private:
    GbakResult run(const QStringList& arguments, const ConnectionParams& database, int timeoutMs) const;
    QString m_program;
};

} // namespace stelmar::db
