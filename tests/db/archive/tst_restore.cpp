// Restores that lose nothing: the swap is exclusive (Firebird's full shutdown, refused while anyone is
// attached, and the file locked), a session that attached while gbak ran keeps its database, a file
// held by a server is never set aside under it, two restores of one database never run together,
// only a database (or nothing) is replaced, and a backup of a newer program is refused. Real gbak,
// real isql and stelmar-admin processes, and the Firebird test server.

#include "db/archive/backupjob.h"
#include "db/firebird/dberror.h"
#include "db/firebird/shutdown.h"
#include "db/firebird/statement.h"
#include "db/schema/schema.h"
#include "db/schema/schemaextension.h"
#include "support/testdatabase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

using namespace stelmar;
using namespace stelmar::db;

namespace {

QString gbakPath()
{
    return GbakRunner::resolve(QStringLiteral("gbak"));
}

qint64 inode(const QString& path)
{
    struct stat st
    {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? qint64(st.st_ino) : qint64(-1);
}

void execute(const ConnectionParams& params, const QString& sql)
{
    Attachment att = Attachment::connect(params);
    Transaction tr(att);
    Statement(tr, sql).execute();
    tr.commit();
}

// gbak that first says it started (file "gbak-ruszyl") and then waits for the file "dalej": the
// test decides when the restore goes on, without timing anything.
QString writeGatedGbak(const QString& dir)
{
    const QString path = dir + "/gbak-bramka";
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(
        QStringLiteral("#!/bin/sh\ntouch '%1/gbak-ruszyl'\nwhile [ ! -e '%1/dalej' ]; do sleep 0.05; done\n"
                       "exec '%2' \"$@\"\n")
            .arg(dir, gbakPath())
            .toUtf8());
    f.close();
    f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
    return path;
}

void openGate(const QString& dir)
{
    QFile f(dir + "/dalej");
    f.open(QIODevice::WriteOnly);
}

bool backUp(const QString& database, const QString& directory, const QString& name,
            const GbakCredentials& credentials = {})
{
    BackupJob backup({gbakPath(), credentials, database, directory, name, false});
    return runToEnd(backup).ok;
}

// isql attached to the database: it inserts a row, commits, says "zapisane" and stays attached
// until its input is closed.
struct Session
{
    QProcess isql;
    bool start(const QString& database, const QString& password = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("ISC_USER", "SYSDBA");
        if (!password.isEmpty())
            env.insert("ISC_PASSWORD", password);
        isql.setProcessEnvironment(env);
        isql.setProcessChannelMode(QProcess::MergedChannels);
        isql.start("isql-fb", {"-q", database});
        if (!isql.waitForStarted())
            return false;
        isql.write("INSERT INTO MAG (MAG_PK, NAZWA, NR) VALUES (987654, 'W TRAKCIE', 98);\n"
                   "COMMIT;\nSELECT 'zapi' || 'sane' FROM RDB$DATABASE;\n");
        QByteArray out;
        while (!out.contains("zapisane") && isql.waitForReadyRead(20000))
            out += isql.readAll();
        return out.contains("zapisane");
    }
    void end()
    {
        isql.closeWriteChannel();
        isql.waitForFinished(20000);
    }
};

const QString kRowDuringRestore = QStringLiteral("SELECT COUNT(*) FROM MAG WHERE MAG_PK = 987654");

} // namespace

class TestRestore : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (gbakPath().isEmpty())
            QFAIL("gbak is missing (package firebird3.0-utils)");
    }

    // A session that attached while gbak was restoring keeps its database and what it committed;
    // the restore says so and changes nothing. Without it, the same restore goes through.
    void attachmentDuringRestoreKeepsTheDatabase()
    {
        test::TestDatabase db;
        db.close();
        QTemporaryDir arch;
        QVERIFY(backUp(db.path(), arch.path(), "kopia.gbk"));
        const qint64 before = inode(db.path());

        RestoreJob restore({writeGatedGbak(arch.path()), {}, arch.filePath("kopia.gbk"), db.params()});
        Session session;
        connect(&restore, &RestoreJob::gbakStarted, this, [&] {
            QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(arch.filePath("gbak-ruszyl")), 20000);
            QVERIFY(session.start(db.path()));
            openGate(arch.path());
        });
        const ArchiveResult r = runToEnd(restore);
        QVERIFY2(!r.ok, qPrintable(r.message));
        QVERIFY2(
            r.message.startsWith(
                "Wykryto zalogowanych innych użytkowników. Operacja odtwarzania danych zostaje przerwana!"),
            qPrintable(r.message));
        QVERIFY(r.message.contains("baza danych pozostała bez zmian"));
        // The session works on in the database it attached to, which is still the one in place.
        session.isql.write("INSERT INTO MAG (MAG_PK, NAZWA, NR) VALUES (987655, 'PO', 99);\n"
                           "COMMIT;\n");
        session.end();
        QCOMPARE(inode(db.path()), before);
        QCOMPARE(test::firstValue(db.params(), kRowDuringRestore).toInt(), 1);
        QCOMPARE(test::firstValue(db.params(), "SELECT COUNT(*) FROM MAG WHERE MAG_PK = 987655").toInt(), 1);
        QCOMPARE(QDir(db.directory()).entryList({"*.20*", "*.odtwarzan*"}), QStringList());

        // Nobody attached now: the backup replaces the database; the rows made after it are gone.
        RestoreJob again({gbakPath(), {}, arch.filePath("kopia.gbk"), db.params()});
        const ArchiveResult ok = runToEnd(again);
        QVERIFY2(ok.ok, qPrintable(ok.message + ok.gbakOutput));
        QCOMPARE(test::firstValue(db.params(), kRowDuringRestore).toInt(), 0);
        QCOMPARE(QDir(db.directory()).entryList({"*.odtwarzan*"}), QStringList());
    }

    // A database file that a Firebird server holds is never set aside under it: given by its path
    // it is refused; given through the server, an attachment made during gbak stops the swap, and
    // without one the restore goes through and the server serves the restored database.
    void serverHeldDatabase()
    {
        STELMAR_TEST_SERVER_DATABASE(p, "odtwarzanie-");
        const QString dir = QFileInfo(p.path).path();
        createDatabase(p).disconnect();
        const GbakCredentials credentials{"SYSDBA", p.password};
        QTemporaryDir arch;
        QVERIFY(backUp(p.databaseString(), arch.path(), "serwer.gbk", credentials));
        const qint64 before = inode(p.path);

        // 1. The local path while a workstation works through the server.
        {
            Attachment workstation = Attachment::connect(p);
            ConnectionParams local = p;
            local.server.clear();
            RestoreJob restore({gbakPath(), credentials, arch.filePath("serwer.gbk"), local});
            const ArchiveResult r = runToEnd(restore);
            QVERIFY(!r.ok);
            QVERIFY2(r.message.contains("jest otwarta przez serwer Firebird"), qPrintable(r.message));
            QCOMPARE(inode(p.path), before);
            Transaction tr(workstation);
            Statement(tr, "INSERT INTO MAG (MAG_PK, NAZWA, NR) VALUES (987654, 'W TRAKCIE', 98)").execute();
            tr.commit();
        }
        // 2. Through the server, with a workstation attaching while gbak runs.
        {
            execute(p, "DELETE FROM MAG WHERE MAG_PK = 987654");
            RestoreJob restore({writeGatedGbak(arch.path()), credentials, arch.filePath("serwer.gbk"), p});
            Session session;
            connect(&restore, &RestoreJob::gbakStarted, this, [&] {
                QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(arch.filePath("gbak-ruszyl")), 20000);
                QVERIFY(session.start(p.databaseString(), p.password));
                openGate(arch.path());
            });
            const ArchiveResult r = runToEnd(restore);
            QVERIFY2(!r.ok, qPrintable(r.message));
            QVERIFY(r.message.startsWith("Wykryto zalogowanych innych użytkowników."));
            session.end();
            QCOMPARE(inode(p.path), before);
            QCOMPARE(test::firstValue(p, kRowDuringRestore).toInt(), 1); // kept, in the database in service
            QCOMPARE(QDir(dir).entryList({QFileInfo(p.path).fileName() + ".*"}), QStringList());
        }
        // 3. Through the server, nobody attached: the server serves the restored file afterwards and
        // the one set aside can no longer be opened (shut down).
        {
            RestoreJob restore({gbakPath(), credentials, arch.filePath("serwer.gbk"), p});
            const ArchiveResult r = runToEnd(restore);
            QVERIFY2(r.ok, qPrintable(r.message + "\n" + r.gbakOutput));
            QVERIFY(inode(p.path) != before);
            QCOMPARE(test::firstValue(p, kRowDuringRestore).toInt(), 0);
            const QStringList copies = QDir(dir).entryList({QFileInfo(p.path).fileName() + ".20*"});
            QCOMPARE(copies.size(), 1);
            ConnectionParams old = p;
            old.path = dir + "/" + copies[0];
            QCOMPARE(inode(old.path), before);
            try {
                Attachment::connect(old);
                QFAIL("the database set aside could be opened");
            } catch (const DbError& e) {
                QVERIFY2(e.message().contains("shutdown"), qPrintable(e.message()));
            }
            bringDatabaseOnline(old);
            QCOMPARE(test::firstValue(old, kRowDuringRestore).toInt(), 1);
            Attachment::connect(old).dropDatabase();
        }
        Attachment::connect(p).dropDatabase();
    }

    // Two restores of one database at once (two stelmar-admin processes): the second is refused at
    // once and says so; the first one's report is the truth.
    void twoRestoresAtOnce()
    {
        const QString admin = qEnvironmentVariable("STELMAR_BIN_DIR") + "/stelmar-admin";
        if (!QFileInfo(admin).isExecutable())
            QSKIP("stelmar-admin is not built (STELMAR_BIN_DIR)");
        test::TestDatabase db;
        execute(db.params(), "UPDATE FIRMY SET NAZWA = 'Z KOPII'");
        db.close();
        QTemporaryDir arch;
        QVERIFY(backUp(db.path(), arch.path(), "kopia.gbk"));
        execute(db.params(), "UPDATE FIRMY SET NAZWA = 'PO KOPII'");

        QProcess first;
        first.start(
            admin, {"restore", arch.filePath("kopia.gbk"), db.path(), "--gbak", writeGatedGbak(arch.path())});
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(arch.filePath("gbak-ruszyl")), 30000);
        QProcess second;
        second.start(admin, {"restore", arch.filePath("kopia.gbk"), db.path()});
        QVERIFY(second.waitForFinished(60000));
        QCOMPARE(second.exitCode(), 1);
        const QString refused = QString::fromUtf8(second.readAllStandardError());
        QVERIFY2(refused.contains("Trwa już odtwarzanie bazy danych"), qPrintable(refused));
        QVERIFY(second.readAllStandardOutput().isEmpty());

        openGate(arch.path());
        QVERIFY(first.waitForFinished(120000));
        const QString done = QString::fromUtf8(first.readAllStandardOutput());
        QVERIFY2(first.exitCode() == 0, qPrintable(QString::fromUtf8(first.readAllStandardError())));
        QVERIFY(done.contains("Dane odtworzone z kopii."));
        QCOMPARE(test::firstValue(db.params(), "SELECT NAZWA FROM FIRMY").toString(), QString("Z KOPII"));
        QCOMPARE(QDir(db.directory()).entryList({"*.20*"}).size(), 1);
        QCOMPARE(QDir(db.directory()).entryList({"*.odtwarzan*"}), QStringList());
    }

    // Only a database (or nothing) is replaced: a folder, a text file, a symbolic link stay as they
    // are and the restore says why.
    void onlyADatabaseIsReplaced_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("expected");
        QTest::newRow("folder") << "folder"
                                << "jest katalogiem, a nie plikiem bazy danych.";
        QTest::newRow("text file") << "text"
                                   << "Nie można otworzyć bazy danych";
        QTest::newRow("symbolic link to a database") << "link"
                                                     << "jest dowiązaniem symbolicznym";
    }

    void onlyADatabaseIsReplaced()
    {
        QFETCH(QString, kind);
        QFETCH(QString, expected);
        test::TestDatabase db;
        db.close();
        QTemporaryDir arch;
        QVERIFY(backUp(db.path(), arch.path(), "kopia.gbk"));
        const QString target = arch.filePath("cel");
        if (kind == "folder") {
            QVERIFY(QDir().mkpath(target + "/dokumenty"));
        } else if (kind == "text") {
            QFile f(target);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("notatki magazyniera\n");
        } else {
            QVERIFY(QFile::link(db.path(), target));
        }
        const qint64 before = inode(target);
        ConnectionParams p;
        p.path = target;
        RestoreJob restore({gbakPath(), {}, arch.filePath("kopia.gbk"), p});
        const ArchiveResult r = runToEnd(restore);
        QVERIFY(!r.ok);
        QVERIFY2(r.message.contains(expected), qPrintable(r.message));
        QVERIFY(r.message.contains("pozostała bez zmian"));
        QCOMPARE(inode(target), before);
        QCOMPARE(QDir(arch.path()).entryList({"cel.*"}), QStringList());
        if (kind == "folder")
            QVERIFY(QFileInfo(target + "/dokumenty").isDir());
        else if (kind == "text") {
            QFile f(target);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), QByteArray("notatki magazyniera\n"));
        } else {
            QCOMPARE(QFileInfo(target).symLinkTarget(), db.path());
        }
    }

    // A backup of a newer program (schema or extension) is refused before the database is touched.
    void backupOfANewerProgramIsRefused_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("expected");
        QTest::newRow("schema") << QString("UPDATE WERSJA SET NR_WERSJI = %1").arg(kSchemaVersion + 1)
                                << QString("Baza danych jest w wersji %1").arg(kSchemaVersion + 1);
        QTest::newRow("extension")
            << QString("UPDATE WERSJA_ROZSZERZENIA SET NR_WERSJI = %1").arg(kSchemaExtensionVersion + 1)
            << QString("Rozszerzenie schematu w kopii jest w wersji %1").arg(kSchemaExtensionVersion + 1);
    }

    void backupOfANewerProgramIsRefused()
    {
        QFETCH(QString, change);
        QFETCH(QString, expected);
        test::TestDatabase newer;
        execute(newer.params(), change);
        newer.close();
        QTemporaryDir arch;
        QVERIFY(backUp(newer.path(), arch.path(), "nowsza.gbk"));
        test::TestDatabase db;
        execute(db.params(), "UPDATE FIRMY SET NAZWA = 'ZOSTAJE'");
        db.close();
        const qint64 before = inode(db.path());
        RestoreJob restore({gbakPath(), {}, arch.filePath("nowsza.gbk"), db.params()});
        const ArchiveResult r = runToEnd(restore);
        QVERIFY(!r.ok);
        QVERIFY2(r.message.contains(expected), qPrintable(r.message));
        QVERIFY(r.message.startsWith("Kopia nie zostanie odtworzona; baza danych pozostała bez zmian."));
        QCOMPARE(inode(db.path()), before);
        QCOMPARE(test::firstValue(db.params(), "SELECT NAZWA FROM FIRMY").toString(), QString("ZOSTAJE"));
        QCOMPARE(QDir(db.directory()).entryList({"*.20*", "*.odtwarzan*"}), QStringList());
    }
};

QTEST_GUILESS_MAIN(TestRestore)
#include "tst_restore.moc"
