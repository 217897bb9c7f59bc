#pragma once

#include "db/firebird/attachment.h"

#include <QString>
#include <QTextStream>

// stelmar-admin backup BAZA KATALOG / restore PLIK.gbk BAZA: the work of the Archiwizacja program
// from the command line (cron, scripts), with the same checks. Exit code 0 on success, 1 otherwise.
struct ArchiveCommandOptions
{
    stelmar::db::ConnectionParams database; // user and password filled
    QString gbak;                           // --gbak, else ARCHIWIZER of ./konfig.ini, else "gbak"
    bool overwrite = false;                 // backup: replace today's file
};

int runBackupCommand(const ArchiveCommandOptions& options, const QString& directory, QTextStream& out,
                     QTextStream& err);
int runRestoreCommand(const ArchiveCommandOptions& options, const QString& backupFile, QTextStream& out,
                      QTextStream& err);
