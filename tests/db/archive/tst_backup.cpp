// Backups and restores with the real gbak: the schedule of the automatic backup, a backup verified by
// a test restore, a restore into a new file that replaces the database only when it succeeded, the
// date stored only after a good backup, the password kept out of gbak's command line, and the count
// of other users.

#include "core/app/filelock.h"
#include "db/app/cribgenerator.h"
#include "db/archive/archivedb.h"
#include "db/archive/automaticbackup.h"
#include "db/archive/backupfiles.h"
#include "db/archive/backupjob.h"
#include "db/firebird/dberror.h"
#include "db/firebird/shutdown.h"
#include "db/firebird/statement.h"
#include "db/schema/schema.h"
#include "db/schema/schemadescription.h"
#include "db/schema/schemaextension.h"
#include "support/testdatabase.h"

#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QUuid>
#include <sys/stat.h>

using namespace stelmar;
using namespace stelmar::db;

namespace {

// Gives an empty string when no gbak is found; initTestCase relies on that to stop the run.
QString gbakPath()
{
    return GbakRunner::resolve(QStringLiteral("gbak"));
}

// Counts the rows of each user table, keyed by table name, so that two databases can be compared
// with one QCOMPARE. It opens an attachment of its own and closes it on return, which touches the
// database file: take a digest after this call, not before it.
QMap<QString, qint64> rowCounts(const ConnectionParams& params)
{
    Attachment att = Attachment::connect(params);
    Transaction tr(att, TransactionOptions{.readOnly = true});
    QStringList tables;
    {
        // TRIM takes off the blanks that pad names in the system tables, so that map keys and
        // quoted names are bare. The flag leaves out system tables and the BLR test leaves out
        // views, whose rows belong to other tables. The inner scope ends this statement before the
        // counting starts.
        Statement st(tr, "SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS "
                         "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND RDB$VIEW_BLR IS NULL");
        st.execute();
        while (st.next())
            tables << st.value(0).toString();
    }
    QMap<QString, qint64> counts;
    for (const QString& t : tables) {
        Statement st(tr, QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(t));
        st.execute();
        st.next();
        counts.insert(t, st.value(0).toLongLong());
        st.close();
    }
    return counts;
}

// Describes the structure in the form schemaDifferences() compares, again through a short
// read-only attachment of its own.
QMap<QString, QString> schemaOf(const ConnectionParams& params)
{
    Attachment att = Attachment::connect(params);
    Transaction tr(att, TransactionOptions{.readOnly = true});
    return describeSchema(tr);
}

// The file's identity: a rename keeps it, a new file has another.
qint64 inode(const QString& path)
{
    struct stat st
    {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? qint64(st.st_ino) : qint64(-1);
}

// A stand-in for gbak that writes part of the target file, says why it fails and exits 1.
QString writeFailingGbak(const QString& dir)
{
    const QString path = dir + "/gbak-failing";
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    // The empty loop over the arguments leaves the last one in $last, which is the file gbak is to
    // write. The 4096 bytes put there are the half-written file that the job has to clear away.
    f.write("#!/bin/sh\nfor last; do :; done\nhead -c 4096 /dev/zero > \"$last\"\n"
            "echo 'gbak: ERROR:I/O error during \"write\" operation' >&2\nexit 1\n");
    f.close();
    f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
    return path;
}

// A gbak stand-in that creates its last argument the way gbak does (open with O_CREAT, so the
// mode is whatever the umask leaves).
QString writeCreatingGbak(const QString& dir)
{
    const QString path = dir + "/gbak-tworzy";
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write("#!/bin/sh\nfor last; do :; done\necho kopia > \"$last\"\n");
    f.close();
    f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
    return path;
}

// gbak started half a second late, so that the test reads the child's command line while it runs.
QString writeSlowGbak(const QString& dir)
{
    const QString path = dir + "/gbak-wolny";
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    // exec replaces the shell without changing the process id, so the pid reported at the start
    // stays valid for gbak itself. "$@" hands the arguments on unchanged, also those with spaces.
    f.write(QStringLiteral("#!/bin/sh\nsleep 0.5\nexec '%1' \"$@\"\n").arg(gbakPath()).toUtf8());
    f.close();
    f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
    return path;
}

// Reads one entry of a process under Linux's /proc; empty when the process is gone or the entry is
// still blank. In cmdline and environ the items are separated by NUL bytes, not spaces.
QByteArray procFile(qint64 pid, const char* name)
{
    QFile f(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(name)));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestBackup : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this first, and a failure here skips all the tests, so a missing gbak shows up
    // as one clear message.
    void initTestCase()
    {
        if (gbakPath().isEmpty())
            QFAIL("gbak is missing (package firebird3.0-utils)");
    }

    // Each row gives the stored schedule, the clock, the answers of the outside world and the step
    // expected from them. The clock is passed in, so the results do not depend on the day the test
    // runs.
    void schedule_data()
    {
        QTest::addColumn<QDate>("lastDate");
        QTest::addColumn<int>("days");
        QTest::addColumn<qint64>("thresholdMb");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<bool>("databaseExists");
        QTest::addColumn<bool>("todaysFileExists");
        QTest::addColumn<int>("others");
        QTest::addColumn<qint64>("freeBytes");
        QTest::addColumn<int>("expected");

        const QDate today(2026, 12, 16);
        // 100 GiB. The cast comes before the shift because the result does not fit in 32 bits.
        const qint64 plenty = qint64(100) << 30;
        // A full hour on a day counted from the fixed date: at(1, 0) is midnight at the start of
        // 17 December.
        const auto at = [&](int dayOffset, int hour) {
            return QDateTime(today.addDays(dayOffset), QTime(hour, 0));
        };
        using S = AutoBackupStep;
        // An invalid QDate stands for a database that has no backup date stored yet.
        QTest::newRow("empty date: due at once")
            << QDate() << 5 << qint64(0) << at(0, 9) << true << false << 0 << plenty << int(S::Start);
        // Backed up yesterday afternoon (the date keeps no time), interval 2.
        QTest::newRow("interval 2, yesterday: not today, morning")
            << today.addDays(-1) << 2 << qint64(0) << at(0, 0) << true << false << 0 << plenty
            << int(S::NotDue);
        // Whole calendar days are counted, not hours. From 15 December to the 16th is one day,
        // less than the interval of 2, even one second before midnight; the next row is due a
        // second later, since the 17th is two days on.
        QTest::newRow("interval 2, yesterday: not today, late evening")
            << today.addDays(-1) << 2 << qint64(0) << QDateTime(today, QTime(23, 59, 59)) << true << false
            << 0 << plenty << int(S::NotDue);
        QTest::newRow("interval 2, yesterday: due from midnight tomorrow")
            << today.addDays(-1) << 2 << qint64(0) << at(1, 0) << true << false << 0 << plenty
            << int(S::Start);
        // One free byte is enough here: a threshold of 0 turns the space check off in effect.
        QTest::newRow("threshold 0 passes with little space")
            << QDate() << 5 << qint64(0) << at(0, 9) << true << false << 0 << qint64(1) << int(S::Start);
        // The threshold is in units of 1024 * 1024 bytes: 10 needs 10485760 bytes and only 9437184
        // are free. The row after it has 11534336, which is enough.
        QTest::newRow("threshold in MB: 10 MB needed, 9 MB free")
            << QDate() << 5 << qint64(10) << at(0, 9) << true << false << 0 << qint64(9) * 1024 * 1024
            << int(S::NoSpace);
        QTest::newRow("threshold in MB: 10 MB needed, 11 MB free")
            << QDate() << 5 << qint64(10) << at(0, 9) << true << false << 0 << qint64(11) * 1024 * 1024
            << int(S::Start);
        QTest::newRow("PATH not a local file: nothing")
            << QDate() << 5 << qint64(0) << at(0, 9) << false << false << 0 << plenty << int(S::NoDatabase);
        // With an interval of 0 the date no longer holds the backup back, so it is the existing
        // file of the day that stops it.
        QTest::newRow("second start the same day: nothing")
            << today << 0 << qint64(0) << at(0, 15) << true << true << 0 << plenty << int(S::AlreadyDone);
        QTest::newRow("another user attached")
            << QDate() << 5 << qint64(0) << at(0, 9) << true << false << 1 << plenty << int(S::OtherUsers);
    }

    void schedule()
    {
        QFETCH(QDate, lastDate);
        QFETCH(int, days);
        QFETCH(qint64, thresholdMb);
        QFETCH(QDateTime, now);
        QFETCH(bool, databaseExists);
        QFETCH(bool, todaysFileExists);
        QFETCH(int, others);
        QFETCH(qint64, freeBytes);
        QFETCH(int, expected);
        BackupSchedule s;
        s.lastDate = lastDate;
        s.days = days;
        s.thresholdMb = thresholdMb;
        // Records which facts were asked for, so that the test sees the order of the checks and
        // not only the final step.
        QStringList asked;
        AutoBackupFacts facts;
        facts.databaseExists = [&] {
            asked << "database";
            return databaseExists;
        };
        facts.gbakExists = [&] {
            asked << "gbak";
            return true;
        };
        facts.makeArchiveDirectory = [&] { asked << "mkdir"; };
        facts.todaysFileExists = [&] {
            asked << "file";
            return todaysFileExists;
        };
        facts.otherAttachments = [&] {
            asked << "users";
            return others;
        };
        facts.freeBytes = [&] {
            asked << "space";
            return freeBytes;
        };
        QCOMPARE(int(planAutomaticBackup(s, now, facts)), expected);
        // Silent steps have no message; nothing past a step that stopped is asked.
        if (expected == int(AutoBackupStep::NotDue))
            QVERIFY(asked.isEmpty());
        // Both are ordinary situations at program start, so the user must not be shown anything.
        if (expected == int(AutoBackupStep::NoDatabase) || expected == int(AutoBackupStep::AlreadyDone))
            QVERIFY(automaticBackupMessage(AutoBackupStep(expected)).isEmpty());
        // The look for the day's file has to come before the count of users.
        if (expected == int(AutoBackupStep::AlreadyDone))
            QVERIFY(!asked.contains("users"));
    }

    // An empty schedule is due at once, so planning gets as far as the look for gbak. That look
    // must come before the archive directory is made: the directory lambda fails the test if it is
    // called at all.
    void missingGbakIsReported()
    {
        AutoBackupFacts facts;
        facts.databaseExists = [] { return true; };
        facts.gbakExists = [] { return false; };
        facts.makeArchiveDirectory = [] { QFAIL("directory made without gbak"); };
        facts.todaysFileExists = [] { return false; };
        facts.otherAttachments = [] { return 0; };
        facts.freeBytes = [] { return qint64(1) << 40; };
        QCOMPARE(planAutomaticBackup({}, QDateTime::currentDateTime(), facts), AutoBackupStep::NoGbak);
        QCOMPARE(automaticBackupMessage(AutoBackupStep::NoGbak), QString("Brak pliku archiwizera gbak.exe!"));
    }

    // Takes one database through the full round: backup with a test restore, restore under a new
    // name, then a comparison of row counts and structure between source and result.
    void backupVerifiedAndRestoredIntoNewFileCompares()
    {
        test::TestDatabase db;
        generateCrib(db.attachment(), CribSize{60, 900, 7});
        db.close();
        QTemporaryDir arch;
        const QString name = backupFileName(QDate(2026, 12, 16));
        QCOMPARE(name, QString("2026-12-16.gbk"));
        // The arguments are the gbak program, the credentials (none for a local file), the
        // database, the archive directory, the file name and whether to check the backup by a test
        // restore.
        BackupJob backup({gbakPath(), {}, db.path(), arch.path(), name, true});
        const ArchiveResult b = runToEnd(backup);
        QVERIFY2(b.ok, qPrintable(b.message + "\n" + b.gbakOutput));
        QVERIFY(b.verified);
        QCOMPARE(b.message, QString("Kopia sprawdzona"));
        QVERIFY(QFileInfo(arch.filePath(name)).size() > 0);
        // The name with .part must be gone after success, so that no unfinished file lies next to
        // the good one.
        QVERIFY(!QFileInfo::exists(arch.filePath(name + ".part")));
        const QList<BackupFileInfo> list = listBackups(arch.path());
        QCOMPARE(list.size(), 1); // the test restore left nothing behind
        QCOMPARE(list[0].name, name);
        QVERIFY(list[0].verified);
        // Hidden entries are included so that leftovers of the test restore would show. Two are
        // expected: the backup, and one more that listBackups() did not report as a backup.
        QCOMPARE(QDir(arch.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(),
                 2);

        // Nothing exists at this path, so this is the case of a new database, with its own
        // message, and not of a replacement.
        ConnectionParams restored;
        restored.path = db.directory() + "/odtworzona.fdb";
        RestoreJob restore({gbakPath(), {}, arch.filePath(name), restored});
        const ArchiveResult r = runToEnd(restore);
        QVERIFY2(r.ok, qPrintable(r.message + "\n" + r.gbakOutput));
        QCOMPARE(r.message, QString("Utworzono nową bazę danych z kopii."));
        QVERIFY(!QFileInfo::exists(RestoreJob::newFilePath(restored.path)));

        const auto counts = rowCounts(db.params());
        // Checks that the source really holds the 900 rows asked of the generator; otherwise two
        // empty databases would also compare equal.
        QCOMPARE(counts.value("WYDP"), qint64(900));
        QCOMPARE(rowCounts(restored), counts);
        QCOMPARE(schemaDifferences(schemaOf(db.params()), schemaOf(restored)), QStringList());
    }

    void restoreReplacesKeepingDatedCopy()
    {
        test::TestDatabase db;
        db.close();
        QTemporaryDir arch;
        BackupJob backup({gbakPath(), {}, db.path(), arch.path(), "kopia.gbk", true});
        QVERIFY(runToEnd(backup).ok);
        {
            Attachment att = Attachment::connect(db.params());
            Transaction tr(att);
            Statement(tr, "UPDATE FIRMY SET NAZWA = 'PO KOPII'").execute();
            tr.commit();
        }
        const qint64 before = inode(db.path());
        RestoreJob restore({gbakPath(), {}, arch.filePath("kopia.gbk"), db.params()});
        const ArchiveResult r = runToEnd(restore);
        QVERIFY2(r.ok, qPrintable(r.message + r.gbakOutput));
        const QStringList copies = QDir(db.directory()).entryList({QFileInfo(db.path()).fileName() + ".20*"});
        QCOMPARE(copies.size(), 1);
        // The previous file itself, set aside shut down: nobody can write into it by mistake.
        ConnectionParams copy = db.params();
        copy.path = db.directory() + "/" + copies[0];
        QCOMPARE(inode(copy.path), before);
        QVERIFY(r.message.contains(copies[0]));
        QVERIFY_THROWS_EXCEPTION(DbError, Attachment::connect(copy));
        bringDatabaseOnline(copy);
        QCOMPARE(test::firstValue(copy, "SELECT NAZWA FROM FIRMY").toString(), QString("PO KOPII"));
        Attachment att = Attachment::connect(db.params());
        Transaction tr(att);
        Statement st(tr, "SELECT NAZWA FROM FIRMY");
        st.execute();
        QVERIFY(st.next());
        QVERIFY(st.value(0).toString() != "PO KOPII");
    }

    void truncatedBackupLeavesDatabaseUntouched()
    {
        test::TestDatabase db;
        generateCrib(db.attachment(), CribSize{30, 300, 2});
        db.close();
        QTemporaryDir arch;
        BackupJob backup({gbakPath(), {}, db.path(), arch.path(), "cala.gbk", false});
        QVERIFY(runToEnd(backup).ok);
        QFile whole(arch.filePath("cala.gbk"));
        QVERIFY(whole.open(QIODevice::ReadOnly));
        QFile half(arch.filePath("polowa.gbk"));
        QVERIFY(half.open(QIODevice::WriteOnly));
        half.write(whole.read(whole.size() / 2));
        half.close();

        const auto countsBefore = rowCounts(db.params());
        const qint64 before = inode(db.path());
        RestoreJob restore({gbakPath(), {}, arch.filePath("polowa.gbk"), db.params()});
        const ArchiveResult r = runToEnd(restore);
        QVERIFY(!r.ok);
        QVERIFY(r.message.startsWith(
            "Odtworzenie danych z kopii nie powiodło się; baza danych pozostała bez zmian."));
        QVERIFY(!r.gbakOutput.isEmpty());
        QCOMPARE(inode(db.path()), before); // the same file (the restore only opened it)
        QVERIFY(!QFileInfo::exists(RestoreJob::newFilePath(db.path())));
        QCOMPARE(QDir(db.directory()).entryList({"*.20*"}), QStringList());
        QCOMPARE(rowCounts(db.params()), countsBefore); // and usable
    }

    // Starts the automatic backup twice with the same clock, first with a gbak that fails and then
    // with the real one, and follows the stored date. run() returns the planned step at once; the
    // outcome arrives later through finished(), which carries the result and whether the date was
    // stored.
    void failedBackupStoresNoDateAndRemovesItsFile()
    {
        test::TestDatabase db;
        QTemporaryDir dir;
        Konfig konfig;
        konfig.path = db.path();
        konfig.server.clear();
        konfig.archPath = dir.path() + "/Archiwum/";
        konfig.archiwizer = writeFailingGbak(dir.path());
        konfig.user = "SYSDBA";
        AutomaticBackup automatic;
        // Connected before the first run so that no signal is missed. It collects both runs, so
        // done[0] is the failed one and done[1] the good one.
        QSignalSpy done(&automatic, &AutomaticBackup::finished);
        const QDateTime now = QDateTime::currentDateTime();
        QCOMPARE(automatic.run(db.attachment(), db.transaction(), konfig, {}, now), AutoBackupStep::Start);
        QVERIFY(QFileInfo(konfig.archPath).isDir()); // made on the way
        QVERIFY(done.wait(20000));
        const auto result = done[0][0].value<ArchiveResult>();
        QVERIFY(!result.ok);
        QVERIFY(!done[0][1].toBool());
        QVERIFY(result.message.startsWith("Archiwizacja danych nie powiodła się."));
        QVERIFY(result.gbakOutput.contains("I/O error"));
        QCOMPARE(QDir(konfig.archPath).entryList(QDir::Files), QStringList()); // no half-written file
        // Ends the test's transaction, so that the schedule is read in a new one that can see what
        // was committed in the meantime.
        db.transaction().commit();
        QVERIFY(!readBackupSchedule(db.transaction()).lastDate.isValid());

        // With the real gbak the same start makes the day's verified file and stores the date.
        konfig.archiwizer = "gbak";
        // The failed run stored no date and left no file, so the same moment is due once more.
        QCOMPARE(automatic.run(db.attachment(), db.transaction(), konfig, {}, now), AutoBackupStep::Start);
        QVERIFY(done.wait(60000));
        QVERIFY(done[1][0].value<ArchiveResult>().ok);
        QVERIFY(done[1][1].toBool());
        QVERIFY(QFileInfo::exists(konfig.archPath + backupFileName(now.date())));
        db.transaction().commit();
        QCOMPARE(readBackupSchedule(db.transaction()).lastDate, now.date());
        // A second start on that day: nothing (not due once the date is stored; the file exists too).
        QCOMPARE(automatic.run(db.attachment(), db.transaction(), konfig, {}, now), AutoBackupStep::NotDue);
        // With the date cleared the backup is due again by the schedule, which leaves the day's
        // file as the only thing to stop it. This tests the second guard apart from the first.
        Statement(db.transaction(), "UPDATE KONFIG SET ARCHIWUM_DATA = NULL").execute();
        db.transaction().commit();
        QCOMPARE(automatic.run(db.attachment(), db.transaction(), konfig, {}, now),
                 AutoBackupStep::AlreadyDone);
    }

    // Looks at the running gbak processes from outside, through /proc, for the backup, its test
    // restore and the later restore. The password has to reach them by the environment, because a
    // command line can be read by other users of the machine.
    void passwordNeverOnGbakCommandLine()
    {
        test::TestDatabase db;
        db.close();
        QTemporaryDir arch;
        const QString gbak = writeSlowGbak(arch.path());
        // A random value, so that finding it in a command line can't be a coincidence.
        const QString secret = "Sekret-" + QUuid::createUuid().toString(QUuid::Id128);
        QList<QByteArray> cmdlines, environs;
        // Called with the pid when a child has started. It tries at most 40 times with 10 ms
        // between, 400 ms in all, which fits within the half second the script sleeps before gbak
        // begins its work. The results are kept in starting order for the checks below.
        const auto watch = [&](qint64 pid) {
            // The kernel fills a new program's command line a moment after exec began.
            QByteArray cmdline;
            for (int i = 0; i < 40 && cmdline.isEmpty(); ++i) {
                cmdline = procFile(pid, "cmdline");
                if (cmdline.isEmpty())
                    QThread::msleep(10);
            }
            cmdlines << cmdline;
            environs << procFile(pid, "environ");
        };
        BackupJob backup({gbak, {"SYSDBA", secret}, db.path(), arch.path(), "h.gbk", true});
        connect(&backup, &BackupJob::gbakStarted, this, watch);
        QVERIFY(runToEnd(backup).ok);
        RestoreJob restore({gbak, {"SYSDBA", secret}, arch.filePath("h.gbk"), db.params()});
        connect(&restore, &RestoreJob::gbakStarted, this, watch);
        QVERIFY(runToEnd(restore).ok);
        QCOMPARE(cmdlines.size(), 3); // backup, its test restore, the restore
        for (int i = 0; i < cmdlines.size(); ++i) {
            // The length 4 must be given: the text begins with a NUL byte, so without it the array
            // would be empty. With NULs on both sides, -b matches only as a whole argument. The
            // first child makes the backup (-b), the other two restore (-c).
            QVERIFY2(cmdlines[i].contains(QByteArray(i == 0 ? "\0-b\0" : "\0-c\0", 4)),
                     cmdlines[i].toHex().constData()); // read while it ran
            QVERIFY(!cmdlines[i].contains(secret.toUtf8()));
            // gbak takes its password switch shortened and in either case, so the start of it is
            // searched for in upper case.
            QVERIFY(!cmdlines[i].toUpper().contains("-PAS"));
            // The Firebird client takes the user and password from these two variables when none
            // are given as switches.
            QVERIFY(environs[i].contains("ISC_PASSWORD=" + secret.toUtf8()));
            QVERIFY(environs[i].contains("ISC_USER=SYSDBA"));
        }
    }

    // Counts attachments held by other programs. A second one from this process leaves the count
    // at 0, while isql, a process of its own, raises it to 1 and brings it back to 0 when it ends.
    void otherAttachmentsCounted()
    {
        test::TestDatabase db;
        QCOMPARE(countOtherAttachments(db.attachment()), 0);
        Attachment second = db.connectAgain(); // this program's own: not another user
        QCOMPARE(countOtherAttachments(db.attachment()), 0);
        QProcess isql;
        isql.start("isql-fb", {"-q", "-user", "SYSDBA", db.path()});
        QVERIFY(isql.waitForStarted());
        isql.write("SELECT 'gotowe' FROM RDB$DATABASE;\n");
        // isql attaches some time after it starts, so the test waits for either sign of it: the
        // answer to the query or the raised count. The comma expression waits up to 100 ms for
        // output and then reads it, on each round.
        QTRY_VERIFY_WITH_TIMEOUT(
            (isql.waitForReadyRead(100), isql.readAllStandardOutput().contains("gotowe")) ||
                countOtherAttachments(db.attachment()) == 1,
            10000);
        QCOMPARE(countOtherAttachments(db.attachment()), 1);
        // The end of its input makes isql quit, which ends its attachment.
        isql.closeWriteChannel();
        QVERIFY(isql.waitForFinished(10000));
        QCOMPARE(countOtherAttachments(db.attachment()), 0);
    }

    // The same work from the command line, with its exit codes.
    void adminBackupAndRestoreCommands()
    {
        const QString admin = qEnvironmentVariable("STELMAR_BIN_DIR") + "/stelmar-admin";
        if (!QFileInfo(admin).isExecutable())
            QSKIP("stelmar-admin is not built (STELMAR_BIN_DIR)");
        test::TestDatabase db;
        generateCrib(db.attachment(), CribSize{20, 200, 9});
        QTemporaryDir arch;
        // Runs the tool to its end and gives its exit code, or -1 if it crashed, so that a crash
        // is not mistaken for a refusal with code 1. Error output is handed over only when asked
        // for.
        const auto run = [&](const QStringList& args, QString* err = nullptr) {
            QProcess p;
            p.start(admin, args);
            p.waitForFinished(120000);
            if (err)
                *err = QString::fromUtf8(p.readAllStandardError());
            return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        };
        QString err;
        // Another program attached: refused.
        QProcess isql;
        isql.start("isql-fb", {"-q", "-user", "SYSDBA", db.path()});
        QVERIFY(isql.waitForStarted());
        // isql gets no input here and just stays attached. The command is tried only once the
        // attachment can be seen, otherwise it could run too early and succeed.
        QTRY_COMPARE_WITH_TIMEOUT(countOtherAttachments(db.attachment()), 1, 10000);
        QCOMPARE(run({"backup", db.path(), arch.path()}, &err), 1);
        QVERIFY(err.contains(
            "Wykryto zalogowanych innych użytkowników. Operacja archiwizacji zostaje przerwana!"));
        isql.closeWriteChannel();
        QVERIFY(isql.waitForFinished(10000));
        // The attachment was needed for counting until now. For the tool, which is another
        // process, it would be a foreign one during the backup and the restores that follow.
        db.close();

        QCOMPARE(run({"backup", db.path(), arch.path()}, &err), 0);
        const QString file = arch.filePath(backupFileName(QDate::currentDate()));
        QVERIFY(QFileInfo(file).size() > 0);
        // The day's file is not replaced silently: the same command is refused the second time and
        // passes only with --overwrite.
        QCOMPARE(run({"backup", db.path(), arch.path()}, &err), 1); // today's file exists
        QCOMPARE(run({"backup", db.path(), arch.path(), "--overwrite"}, &err), 0);

        QFile whole(file);
        QVERIFY(whole.open(QIODevice::ReadOnly));
        QFile half(arch.filePath("polowa.gbk"));
        QVERIFY(half.open(QIODevice::WriteOnly));
        half.write(whole.read(whole.size() / 3));
        half.close();
        // The cut file comes first, while the database is still the original; the good restore
        // over the same path then shows that the failure did no harm to it.
        QCOMPARE(run({"restore", half.fileName(), db.path()}, &err), 1);
        QVERIFY(err.contains("baza danych pozostała bez zmian"));
        QCOMPARE(run({"restore", file, db.path()}, &err), 0);
        // The target does not exist yet, so this creates a database instead of replacing one. Both
        // must hold the generator's 200 rows.
        QCOMPARE(run({"restore", file, db.directory() + "/nowa.fdb"}, &err), 0);
        QCOMPARE(rowCounts(db.params()).value("WYDP"), qint64(200));
        QCOMPARE(rowCounts(ConnectionParams{.path = db.directory() + "/nowa.fdb"}).value("WYDP"),
                 qint64(200));
        QCOMPARE(run({"backup", db.directory() + "/brak.fdb", arch.path()}, &err), 1);
        QVERIFY(err.contains("Brak bazy danych"));
    }

    // The files of a backup: the database file's permissions (a 0660 database gives a 0660 backup
    // and log whatever the umask), the log written as a new file (a link planted under its name is
    // replaced, its target untouched), the check folders of killed runs removed (a folder still
    // in use by a run is left alone).
    void filesOfABackup()
    {
        test::TestDatabase db;
        db.close();
        QVERIFY(QFile::setPermissions(db.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                                     QFile::WriteGroup));
        QTemporaryDir arch;
        QTemporaryDir elsewhere;
        const QString name = "2026-12-16.gbk";
        const QString victim = elsewhere.filePath("cudzy.txt");
        {
            QFile f(victim);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("nie ruszać\n");
        }
        QVERIFY(QFile::link(victim, arch.filePath(name + ".log")));
        QVERIFY(QDir(arch.path()).mkpath(".sprawdzanie-AbCdEf"));
        {
            QFile left(arch.filePath(".sprawdzanie-AbCdEf/sprawdzana.fdb"));
            QVERIFY(left.open(QIODevice::WriteOnly));
            left.write(QByteArray(1 << 20, 'x'));
        }
        QVERIFY(QDir(arch.path()).mkpath(".sprawdzanie-wTrakc"));
        const auto inUse = HeldFileLock::tryLockFolder(arch.filePath(".sprawdzanie-wTrakc"));
        QVERIFY(inUse);
        const mode_t umaskBefore = ::umask(022);
        BackupJob backup({gbakPath(), {}, db.path(), arch.path(), name, true});
        const ArchiveResult r = runToEnd(backup);
        ::umask(umaskBefore);
        QVERIFY2(r.ok, qPrintable(r.message + "\n" + r.gbakOutput));
        const auto mode = [](const QString& path) {
            struct stat st
            {};
            return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
        };
        QCOMPARE(mode(arch.filePath(name)), 0660);
        QCOMPARE(mode(arch.filePath(name + ".log")), 0660);
        QVERIFY(!QFileInfo(arch.filePath(name + ".log")).isSymLink());
        QFile log(arch.filePath(name + ".log"));
        QVERIFY(log.open(QIODevice::ReadOnly));
        QVERIFY(log.readLine().startsWith("Kopia sprawdzona"));
        QFile untouched(victim);
        QVERIFY(untouched.open(QIODevice::ReadOnly));
        QCOMPARE(untouched.readAll(), QByteArray("nie ruszać\n"));
        QVERIFY(!QFileInfo::exists(arch.filePath(".sprawdzanie-AbCdEf")));
        QVERIFY(QFileInfo(arch.filePath(".sprawdzanie-wTrakc")).isDir());
        // gbak creates what it writes with the mode asked for, not with the umask's 0644.
        GbakRunner creator(writeCreatingGbak(arch.path()), {});
        creator.setCreatedFileMode(0640);
        QVERIFY(creator.runToEnd({"-b", "-v", "baza", arch.filePath("nowy.gbk")}).ok);
        QCOMPARE(mode(arch.filePath("nowy.gbk")), 0640);
    }

    // A path that begins with "-" reaches gbak as a path, never as a switch; a server name that
    // begins with "-" is refused.
    void pathsBeginningWithADash()
    {
        test::TestDatabase db;
        db.close();
        QTemporaryDir work;
        QVERIFY(QFile::copy(db.path(), work.filePath("-baza.fdb")));
        QVERIFY(QDir(work.path()).mkdir("-archiwum"));
        const QString before = QDir::currentPath();
        QVERIFY(QDir::setCurrent(work.path()));
        const auto back = qScopeGuard([&] { QDir::setCurrent(before); });
        BackupJob backup({gbakPath(), {}, "-baza.fdb", "-archiwum", "kopia.gbk", true});
        const ArchiveResult b = runToEnd(backup);
        QVERIFY2(b.ok, qPrintable(b.message + "\n" + b.gbakOutput));
        QVERIFY(QFileInfo(work.filePath("-archiwum/kopia.gbk")).size() > 0);
        RestoreJob restore({gbakPath(), {}, "-archiwum/kopia.gbk", ConnectionParams{.path = "-nowa.fdb"}});
        const ArchiveResult r = runToEnd(restore);
        QVERIFY2(r.ok, qPrintable(r.message + "\n" + r.gbakOutput));
        QVERIFY(QFileInfo(work.filePath("-nowa.fdb")).isFile());
        QCOMPARE(GbakRunner::backupArguments("-v:/srv/baza.fdb", "/tmp/kopia.gbk"), QStringList());
        BackupJob refused({gbakPath(), {}, "-v:/srv/baza.fdb", "-archiwum", "zla.gbk", false});
        const ArchiveResult no = runToEnd(refused);
        QVERIFY(!no.ok);
        QVERIFY2(no.message.contains("Nazwa serwera bazy danych nie może zaczynać się od znaku „-”."),
                 qPrintable(no.message));
    }

    // Without a SERVER key the automatic backup works on the database the program itself opened
    // (here an embedded one, while a server answers on 127.0.0.1 that cannot open that file).
    void automaticBackupWithoutServerKey()
    {
        test::TestDatabase db;
        QTemporaryDir dir;
        Konfig konfig = Konfig::fromIni(IniFile(), KonfigReader::AutomaticBackup);
        QVERIFY(!konfig.serverSet);
        konfig.archPath = dir.path() + "/Archiwum/";
        AutomaticBackup automatic;
        QSignalSpy done(&automatic, &AutomaticBackup::finished);
        QCOMPARE(automatic.run(db.attachment(), db.transaction(), konfig, {}), AutoBackupStep::Start);
        QVERIFY(done.wait(60000));
        const auto result = done[0][0].value<ArchiveResult>();
        QVERIFY2(result.ok, qPrintable(result.message + "\n" + result.gbakOutput));
        QVERIFY(done[0][1].toBool());
        // With the key, its value counts: an empty one is the embedded database of PATH.
        konfig = Konfig::fromIni(IniFile::fromText("[IBSERWER]\nSERVER=\nPATH=" + db.path() + "\n"),
                                 KonfigReader::AutomaticBackup);
        QVERIFY(konfig.serverSet);
        QVERIFY(konfig.server.isEmpty());
    }

    // The older program compared ARCHIWUM_DYSK in bytes: the extension converts byte figures to
    // megabytes once. From a database of the older program (no extension yet) every value is bytes;
    // from one of this program only a value no one means as megabytes (a terabyte or more).
    void byteThresholdConvertedOnce_data()
    {
        QTest::addColumn<int>("fromStep");
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("expected");
        QTest::newRow("older program, its default") << 0 << 50000000 << 48;
        QTest::newRow("older program, Archiwizacja's default") << 0 << 500000 << 1;
        QTest::newRow("older program, zero") << 0 << 0 << 0;
        // A database of this program: the step runs again from the version before it.
        const int before = test::extensionStepNumber("pin_proby_historia") - 1;
        QTest::newRow("this program, 48 MB") << before << 48 << 48;
        QTest::newRow("this program, a byte figure left over") << before << 50000000 << 48;
        QTest::newRow("this program, 1 048 576: bytes") << before << 1048576 << 1;
        QTest::newRow("this program, 1 048 575 MB") << before << 1048575 << 1048575;
    }

    void byteThresholdConvertedOnce()
    {
        QFETCH(int, fromStep);
        QFETCH(int, stored);
        QFETCH(int, expected);
        test::TestDatabase db;
        Transaction& tr = db.transaction();
        Statement(tr, QStringLiteral("UPDATE KONFIG SET ARCHIWUM_DYSK = %1").arg(stored)).execute();
        if (fromStep > 0)
            Statement(tr, QStringLiteral("UPDATE WERSJA_ROZSZERZENIA SET NR_WERSJI = %1").arg(fromStep))
                .execute();
        tr.commit();
        if (fromStep == 0) // a database of the older program: none of the extension's objects
            test::dropSchemaExtension(tr);
        QCOMPARE(readBackupSchedule(tr).thresholdMb, qint64(stored));
        tr.commit();
        QCOMPARE(applySchemaExtension(db.attachment()), kSchemaExtensionVersion);
        QCOMPARE(readBackupSchedule(tr).thresholdMb, qint64(expected));
        tr.commit();
        // Once: another start changes nothing.
        QCOMPARE(applySchemaExtension(db.attachment()), kSchemaExtensionVersion);
        QCOMPARE(readBackupSchedule(tr).thresholdMb, qint64(expected));
    }

    void backupAndRestoreOnServer()
    {
        STELMAR_TEST_SERVER_DATABASE(p, "kopia-");
        const QString dir = QFileInfo(p.path).path();
        {
            Attachment att = createDatabase(p);
            generateCrib(att, CribSize{40, 600, 5});
        }
        QTemporaryDir arch;
        const GbakCredentials credentials{"SYSDBA", p.password};
        BackupJob backup({gbakPath(), credentials, p.databaseString(), arch.path(), "serwer.gbk", true});
        const ArchiveResult b = runToEnd(backup);
        QVERIFY2(b.ok, qPrintable(b.message + "\n" + b.gbakOutput));
        QVERIFY(b.verified);
        const auto counts = rowCounts(p);
        {
            Attachment att = Attachment::connect(p);
            Transaction tr(att);
            Statement(tr, "DELETE FROM WYDP").execute();
            tr.commit();
        }
        RestoreJob restore({gbakPath(), credentials, arch.filePath("serwer.gbk"), p});
        const ArchiveResult r = runToEnd(restore);
        QVERIFY2(r.ok, qPrintable(r.message + "\n" + r.gbakOutput));
        QCOMPARE(rowCounts(p), counts);
        const QStringList copies = QDir(dir).entryList({QFileInfo(p.path).fileName() + ".20*"});
        QCOMPARE(copies.size(), 1);
        ConnectionParams copy = p;
        copy.path = dir + "/" + copies[0];
        bringDatabaseOnline(copy);
        Attachment::connect(copy).dropDatabase();
        Attachment::connect(p).dropDatabase();
    }
};

// No window is needed, but an application object is: signals and child processes depend on its
// event loop.
QTEST_GUILESS_MAIN(TestBackup)
#include "tst_backup.moc"
