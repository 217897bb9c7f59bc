/*
 * Follows a database from its connection string to a usable connection: the string is split into
 * server and path, the file is created or opened, a second database may join the same transaction,
 * and the schema version is checked or raised. The last tests add the first administrator to a
 * ready database. Tests that open a TestDatabase file through TdmMain close its own connection
 * first, and files built by hand are prepared in an inner scope so that their connection is gone
 * before the next one opens.
 */
#include "core/app/passworddigest.h"
#include "db/app/operators.h"
#include "db/app/tdmmain.h"
#include "db/firebird/dberror.h"
#include "db/firebird/statement.h"
#include "db/schema/schema.h"
#include "support/testdatabase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace stelmar;
using namespace stelmar::db;

namespace {

// The server stays empty, so the path is opened as a local file. An empty pathFk means that no
// second database is attached.
TdmMain::Settings localSettings(const QString& path, const QString& pathFk = {})
{
    TdmMain::Settings s;
    s.konfig.path = path;
    s.konfig.pathFk = pathFk;
    s.konfig.user = QStringLiteral("SYSDBA");
    return s;
}

// Gives the first column of the first row, or an invalid QVariant when there is no row; toInt()
// then turns that into 0.
QVariant scalar(Transaction& tr, const QString& sql)
{
    Statement st(tr, sql);
    st.execute();
    return st.next() ? st.value(0) : QVariant();
}

} // namespace

class TestTdmMain : public QObject
{
    Q_OBJECT

private slots:
    void connectionStrings_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("path");
        QTest::newRow("embedded absolute") << "/srv/crib/STELMAR.IB"
                                           << ""
                                           << "/srv/crib/STELMAR.IB";
        QTest::newRow("embedded relative") << "./dane/STELMAR.IB"
                                           << ""
                                           << "./dane/STELMAR.IB";
        // A colon alone does not make a server: here it belongs to a folder name, and the whole
        // text must stay a path.
        QTest::newRow("relative with a folder") << "dane/x:y/STELMAR.IB"
                                                << ""
                                                << "dane/x:y/STELMAR.IB";
        QTest::newRow("server") << "magazyn:/srv/crib/STELMAR.IB"
                                << "magazyn"
                                << "/srv/crib/STELMAR.IB";
        // This target also has a slash before its colon, but a port number stands between them, so
        // the part before the colon is the server.
        QTest::newRow("server with port") << "127.0.0.1/3051:/srv/a.fdb"
                                          << "127.0.0.1/3051"
                                          << "/srv/a.fdb";
        QTest::newRow("server with alias") << "magazyn:stelmar"
                                           << "magazyn"
                                           << "stelmar";
    }

    void connectionStrings()
    {
        QFETCH(QString, target);
        QFETCH(QString, server);
        QFETCH(QString, path);
        const ConnectionParams p = parseConnectionString(target);
        QCOMPARE(p.server, server);
        QCOMPARE(p.path, path);
        // The two parts must join back into the original text: server, colon and path, or just the
        // path when the server is empty.
        QCOMPARE(p.databaseString(), target);
    }

    // A file that exists here is the local file, whatever its name looks like; inet:// always
    // means a server.
    void localFileWinsInetForcesServer()
    {
        QTemporaryDir dir;
        const QString previous = QDir::currentPath();
        // The name is relative, so whether the file exists depends on the current folder; the test
        // moves into its own and goes back at the end.
        QVERIFY(QDir::setCurrent(dir.path()));
        // The file stays empty. Its existence alone decides, not whether it is a database.
        QFile local("magazyn:STELMAR.IB");
        QVERIFY(local.open(QIODevice::WriteOnly));
        local.close();
        ConnectionParams p = parseConnectionString("magazyn:STELMAR.IB");
        QCOMPARE(p.server, QString());
        QCOMPARE(p.path, QString("magazyn:STELMAR.IB"));
        p = parseConnectionString("magazyn:INNA.IB"); // no such local file
        QCOMPARE(p.server, QString("magazyn"));
        QCOMPARE(p.path, QString("INNA.IB"));
        // The slash after the host is kept as the start of the path, so the result is absolute.
        p = parseConnectionString("inet://magazyn/srv/stelmar/STELMAR.IB");
        QCOMPARE(p.server, QString("magazyn"));
        QCOMPARE(p.path, QString("/srv/stelmar/STELMAR.IB"));
        QCOMPARE(p.databaseString(), QString("magazyn:/srv/stelmar/STELMAR.IB"));
        // The scheme is recognised in capitals too, and the URL form host:port becomes Firebird's
        // host/port.
        p = parseConnectionString("INET://127.0.0.1:3051/srv/a.fdb");
        QCOMPARE(p.server, QString("127.0.0.1/3051"));
        QCOMPARE(p.path, QString("/srv/a.fdb"));
        QVERIFY(QDir::setCurrent(previous));
    }

    // A new database appears under its name only complete, with forced writes on; nothing else is
    // left in the folder; an existing file is refused; a creation broken off leaves nothing.
    void newDatabaseRenamedIntoPlace()
    {
        QTemporaryDir dir;
        ConnectionParams params;
        params.path = dir.filePath("NOWA.IB");
        {
            // The inner scope closes the connection before the folder is listed; the transaction,
            // declared later, is destroyed before its attachment.
            Attachment att = createDatabase(params);
            Transaction tr(att);
            QCOMPARE(schemaVersion(tr), kSchemaVersion);
            QCOMPARE(scalar(tr, "select mon$forced_writes from mon$database").toInt(), 1);
        }
        // Hidden files are listed as well, so a leftover whose name starts with a dot would also
        // be noticed.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"NOWA.IB"});
        // The parameters are unchanged, so the file just created is in the way and the call must
        // throw.
        QVERIFY_THROWS_EXCEPTION(DbError, createDatabase(params));

        params.path = dir.filePath("PRZERWANA.IB");
        std::stop_source stop;
        SchemaOptions options;
        options.stop = stop.get_token();
        // The stop is requested from inside the progress callback, which makes the moment exact.
        // It relies on the creation reporting a step 50; otherwise no stop would be requested and
        // the expected exception would not come.
        options.progress = [&](int done, int) {
            if (done == 50) {
                // Half-way: the real name does not exist yet, the temporary one does.
                QVERIFY(!QFileInfo::exists(params.path));
                QCOMPARE(QDir(dir.path()).entryList({"PRZERWANA.IB.tworzenie-*"}, QDir::Files).size(), 1);
                stop.request_stop();
            }
        };
        QVERIFY_THROWS_EXCEPTION(DbError, createDatabase(params, options));
        // The broken-off creation removed its temporary file and never reached the real name,
        // while the earlier database is still there.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"NOWA.IB"});
    }

    // A database without its version row (an interrupted creation) is damaged: the program says so
    // instead of working on it.
    void databaseWithoutVersionRowIsDamaged_data()
    {
        // Two forms of the same damage: the version table exists but has no row, or it does not
        // exist at all.
        QTest::addColumn<QString>("ddl");
        QTest::newRow("empty WERSJA") << "create table wersja (nr_wersji integer)";
        QTest::newRow("no WERSJA") << "create table firmy (firmy_pk integer)";
    }

    void databaseWithoutVersionRowIsDamaged()
    {
        QFETCH(QString, ddl);
        QTemporaryDir dir;
        ConnectionParams params;
        params.path = dir.filePath("POLOWA.IB");
        {
            // The static Attachment::createDatabase makes a bare database, unlike the free
            // createDatabase used above, which also builds the schema; the single table in ddl is
            // all it gets.
            Attachment att = Attachment::createDatabase(params);
            Transaction tr(att);
            Statement(tr, ddl).execute();
            tr.commit();
        }
        TdmMain dm(localSettings(params.path));
        // Connecting still succeeds, because the missing version is noticed only by the version
        // step.
        QCOMPARE(dm.connect(), TdmMain::ConnectResult::Connected);
        try {
            dm.runVersion4Step();
            QFAIL("a damaged database was used");
        } catch (const DbError& e) {
            QCOMPARE(e.message(), damagedDatabaseText());
        }
    }

    void connectsToTheMainDatabaseOnly()
    {
        test::TestDatabase db;
        db.close();
        TdmMain dm(localSettings(db.path()));
        QCOMPARE(dm.connect(), TdmMain::ConnectResult::Connected);
        QVERIFY(dm.isConnected());
        QVERIFY(!dm.hasFk());
        QCOMPARE(schemaVersion(dm.trMain()), kSchemaVersion);
    }

    void connectionFailures_data()
    {
        // The first two rows fail on the main database. In the last one the main database is good
        // and only the second is missing, yet the connection as a whole must count as failed.
        QTest::addColumn<QString>("mainPath"); // "%1" = an existing database
        QTest::addColumn<QString>("fkPath");
        QTest::addColumn<QString>("server");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("message");
        QTest::newRow("missing main file") << "/nonexistent/STELMAR.IB"
                                           << ""
                                           << "" << int(TdmMain::ConnectResult::MainFailed)
                                           << "Nie mogę połączyć się z serwerem baz danych.";
        // Counts on nothing listening on port 3999 of this machine.
        QTest::newRow("unreachable server") << "/srv/STELMAR.IB"
                                            << ""
                                            << "127.0.0.1/3999" << int(TdmMain::ConnectResult::MainFailed)
                                            << "Nie mogę połączyć się z serwerem baz danych.";
        QTest::newRow("missing FK file") << "%1"
                                         << "/nonexistent/fk.ib"
                                         << "" << int(TdmMain::ConnectResult::FkFailed)
                                         << "Nie mogę połączyć się z serwerem baz danych FK.";
    }

    void connectionFailures()
    {
        QFETCH(QString, mainPath);
        QFETCH(QString, fkPath);
        QFETCH(QString, server);
        QFETCH(int, result);
        QFETCH(QString, message);
        test::TestDatabase db;
        db.close();
        // arg() is called only when the placeholder is there, since Qt prints a warning for a
        // string without one.
        auto settings = localSettings(mainPath.contains("%1") ? mainPath.arg(db.path()) : mainPath, fkPath);
        settings.konfig.server = server;
        TdmMain dm(settings);
        QString detail;
        const auto r = dm.connect(&detail);
        QCOMPARE(int(r), result);
        // The result chooses the message for the user, while detail carries the cause and must not
        // be empty.
        QCOMPARE(TdmMain::messageFor(r), message);
        QVERIFY(!detail.isEmpty());
        QVERIFY(!dm.isConnected());
    }

    void fkDatabaseJoinsTheMainTransaction()
    {
        test::TestDatabase main;
        test::TestDatabase fk;
        main.close();
        fk.close();
        TdmMain dm(localSettings(main.path(), fk.path()));
        QCOMPARE(dm.connect(), TdmMain::ConnectResult::Connected);
        // Also guards writeBoth, which dereferences cnFK().
        QVERIFY(dm.hasFk());
        // One transaction: a rollback undoes the work in both databases, a commit stores it in both.
        auto writeBoth = [&](const QString& name) {
            Statement(dm.trMain(), QString("update firmy set nazwa = '%1'").arg(name)).execute();
            // Same transaction, other attachment: the second argument directs the statement to the
            // FK database, so one commit or rollback decides for both.
            Statement(dm.trMain(), *dm.cnFK(), QString("update firmy set nazwa = '%1'").arg(name)).execute();
        };
        // Reads through a fresh connection, which sees only committed data; asking trMain itself
        // would also show its own pending changes.
        auto nameIn = [](const QString& path) {
            ConnectionParams p;
            p.path = path;
            Attachment att = Attachment::connect(p);
            Transaction tr(att);
            return scalar(tr, "select nazwa from firmy").toString();
        };
        writeBoth("WYCOFANA");
        dm.trMain().rollback();
        QVERIFY(nameIn(main.path()) != "WYCOFANA");
        QVERIFY(nameIn(fk.path()) != "WYCOFANA");
        // The transaction can be used again after the rollback, so the second round runs on the
        // same TdmMain.
        writeBoth("FIRMA TESTOWA");
        dm.trMain().commit();
        QCOMPARE(nameIn(main.path()), QString("FIRMA TESTOWA"));
        QCOMPARE(nameIn(fk.path()), QString("FIRMA TESTOWA"));
    }

    // A version-3 database gets the column and version 4 from the data module; older ones are left
    // untouched for the upgrade runner, which must first create the tables the step alters.
    void version4Step_data()
    {
        // Only version 3 is raised to 4, whether or not the column is already there; version 2
        // must come back as 2 and without the column.
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("after");
        QTest::addColumn<bool>("columnAdded");
        QTest::addColumn<bool>("columnThere"); // left by a start interrupted after the column was added
        QTest::newRow("version 3") << 3 << 4 << true << false;
        QTest::newRow("version 3, column already there") << 3 << 4 << true << true;
        QTest::newRow("version 2 is left to the upgrade") << 2 << 2 << false << false;
    }

    void version4Step()
    {
        QFETCH(int, before);
        QFETCH(int, after);
        QFETCH(bool, columnAdded);
        QFETCH(bool, columnThere);
        // An old database as the oldest customers have it: the company table without the flag.
        QTemporaryDir dir;
        ConnectionParams p;
        p.path = dir.filePath("stara.fdb");
        {
            Attachment att = Attachment::createDatabase(p);
            Transaction tr(att);
            Statement(tr, "create table wersja (nr_wersji integer)").execute();
            Statement(tr, "create table firmy (firmy_id integer, nazwa varchar(50))").execute();
            // Firebird needs the new tables committed before rows can be inserted into them.
            tr.commit();
            // Added before any company exists, and the inserts below do not name it, so the flag
            // is null in both rows. The step must therefore fill it with 'N' even when it has no
            // column to add.
            if (columnThere) {
                Statement(tr, "alter table firmy add wydaj_ponizej_stanow char(1)").execute();
                tr.commit();
            }
            Statement(tr, QString("insert into wersja values (%1)").arg(before)).execute();
            Statement(tr, "insert into firmy (firmy_id, nazwa) values (1, 'PIERWSZA')").execute();
            Statement(tr, "insert into firmy (firmy_id, nazwa) values (2, 'DRUGA')").execute();
            tr.commit();
        }
        TdmMain dm(localSettings(p.path));
        QCOMPARE(dm.connect(), TdmMain::ConnectResult::Connected);
        QCOMPARE(dm.runVersion4Step(), after);
        // Asks the system tables, because naming a missing column in a query would be an error.
        // Unquoted names are stored there in capitals.
        const int columns =
            scalar(dm.trMain(), "select count(*) from rdb$relation_fields where rdb$relation_name = "
                                "'FIRMY' and rdb$field_name = 'WYDAJ_PONIZEJ_STANOW'")
                .toInt();
        QCOMPARE(columns, columnAdded ? 1 : 0);
        // Version 2 has no such column, so the count below would fail for it. For version 3 both
        // companies must carry 'N', hence 2.
        if (columnAdded) {
            QCOMPARE(
                scalar(dm.trMain(), "select count(*) from firmy where wydaj_ponizej_stanow = 'N'").toInt(),
                2);
            // Running it again at version 4 changes nothing.
            QCOMPARE(dm.runVersion4Step(), 4);
        }
    }

    void currentVersionIsLeftAlone()
    {
        test::TestDatabase db;
        db.close();
        TdmMain dm(localSettings(db.path()));
        QCOMPARE(dm.connect(), TdmMain::ConnectResult::Connected);
        // The step returns the version it finds afterwards, so an up-to-date database must give
        // back the current number.
        QCOMPARE(dm.runVersion4Step(), kSchemaVersion);
    }

    void defaultDatabaseIsCreatedOnce()
    {
        QTemporaryDir home;
        // Has to be set before the settings are read, because the default path is derived from it.
        qputenv("XDG_DATA_HOME", home.path().toLocal8Bit());
        // An empty IniFile stands for a start without konfig.ini.
        const Konfig k = Konfig::fromIni(IniFile(), KonfigReader::MainProgram);
        QCOMPARE(k.path, home.path() + "/stelmar/STELMAR.IB");
        // With a konfig.ini nothing is created even when its file is missing.
        QVERIFY(!ensureDefaultDatabase(true, k, ProtocolEnvironment{}));
        // Confirms that the refused call left no file, so the next call really starts from
        // nothing.
        QVERIFY(!QFileInfo::exists(k.path));
        int last = 0, total = 0;
        // The reported count must grow with every call and end at the total.
        QVERIFY(ensureDefaultDatabase(false, k, ProtocolEnvironment{}, [&](int done, int all) {
            QVERIFY(done > last);
            last = done;
            total = all;
        }));
        QVERIFY(QFileInfo::exists(k.path));
        QCOMPARE(last, total);
        // Now the file exists, so the same call creates nothing and returns false.
        QVERIFY(!ensureDefaultDatabase(false, k, ProtocolEnvironment{}));

        TdmMain dm(localSettings(k.path));
        QCOMPARE(dm.connect(), TdmMain::ConnectResult::Connected);
        QCOMPARE(dm.runVersion4Step(), kSchemaVersion);
        // The schema is built without forced writes for speed; the file handed out has them on.
        QCOMPARE(scalar(dm.trMain(), "select mon$forced_writes from mon$database").toInt(), 1);
        // The variable belongs to the whole process and would otherwise point later tests at a
        // folder that is removed with home.
        qunsetenv("XDG_DATA_HOME");
    }

    void firstAdministrator()
    {
        test::TestDatabase db;
        Transaction& tr = db.transaction();
        QVERIFY(!hasActiveAdministrator(tr));
        // The login is given in small letters and must be stored as ADMIN; the password must be
        // stored as a digest that still matches the original text.
        const int pk = createAdministrator(tr, NewOperator{"admin", "Tajne-Hasło1", "Kowalski", "Jan"});
        tr.commit();
        QVERIFY(hasActiveAdministrator(tr));
        Statement st(tr, "select login, haslo, poziom, aktywny from oper where oper_pk = :pk");
        st.bind("pk", pk);
        st.execute();
        QVERIFY(st.next());
        QCOMPARE(st.value("LOGIN").toString(), QString("ADMIN"));
        QVERIFY(isPasswordDigest(st.value("HASLO").toString()));
        QVERIFY(passwordMatches(st.value("HASLO").toString(), "Tajne-Hasło1"));
        QCOMPARE(st.value("POZIOM").toInt(), 0);
        // Every right but 18, which would make the tool card read-only for the administrator.
        QCOMPARE(scalar(tr, QString("select count(*) from operdostep where oper_pk = %1").arg(pk)).toInt(),
                 23);
        // Together with the total of 23 this shows which right is left out, not only how many are
        // granted.
        QCOMPARE(scalar(tr, QString("select count(*) from operdostep where oper_pk = %1 and "
                                    "operdefdostep_pk = 18")
                                .arg(pk))
                     .toInt(),
                 0);
        // The administrator also gets warehouse 1, marked as the default with 'T'.
        QCOMPARE(
            scalar(tr,
                   QString("select mag_pk from opermagazyny where oper_pk = %1 and domyslny = 'T'").arg(pk))
                .toInt(),
            1);
    }

    void administratorRefusals_data()
    {
        // Each row breaks one rule and keeps the other value acceptable, so the refusal has a
        // single cause. Two blanks count as an empty login, 11 characters are too many, and abc12
        // is one character short of 6.
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("password");
        QTest::newRow("empty login") << "  "
                                     << "haslo123";
        QTest::newRow("login too long") << "ABCDEFGHIJK"
                                        << "haslo123";
        QTest::newRow("empty password") << "ADMIN"
                                        << "";
        QTest::newRow("password shorter than 6") << "ADMIN"
                                                 << "abc12";
    }

    void administratorRefusals()
    {
        QFETCH(QString, login);
        QFETCH(QString, password);
        test::TestDatabase db;
        QVERIFY_THROWS_EXCEPTION(
            std::invalid_argument,
            createAdministrator(db.transaction(), NewOperator{login, password, "X", "Y"}));
        // Looks in the same transaction, so even an uncommitted operator left by the refused call
        // would be found.
        QVERIFY(!hasActiveAdministrator(db.transaction()));
    }
};

QTEST_GUILESS_MAIN(TestTdmMain)
#include "tst_tdmmain.moc"
