#include "db/app/tdmmain.h"
#include "db/firebird/dberror.h"
#include "db/firebird/statement.h"
#include "db/schema/schema.h"
#include "db/schema/schemadescription.h"
#include "db/schema/scriptrunner.h"
#include "db/schema/upgrade.h"
#include "support/testdatabase.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace stelmar;
using namespace stelmar::db;

namespace {

QString sourceFile(const QString& relative)
{
    return qEnvironmentVariable("STELMAR_SOURCE_DIR") + u'/' + relative;
}

// A database at version 2, as the oldest sites have it.
ConnectionParams createVersion2(const QString& path)
{
    ConnectionParams p;
    p.path = path;
    p.forcedWrites = false;
    Attachment att = Attachment::createDatabase(p);
    QFile file(sourceFile(QStringLiteral("tests/db/upgrade/wersja2.sql")));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("wersja2.sql not found");
    Transaction tr(att);
    ScriptRunner runner(att, tr);
    runner.stopOnError = true;
    runner.onError = [](const ScriptStatement& st, const DbError& e) {
        qFatal("wersja2.sql line %d: %s", st.line, qPrintable(e.message()));
    };
    runner.run(QString::fromUtf8(file.readAll()));
    p.forcedWrites.reset();
    return p;
}

// The built-in script cut after the block of `lastVersion`.
UpgradeScript scriptUpTo(int lastVersion)
{
    QStringList lines;
    const UpgradeScript full = builtInUpgradeScript();
    for (const QString& line : full.lines()) {
        if (UpgradeScript::isMarker(line) && UpgradeScript::markerNumber(line).toInt() > lastVersion)
            break;
        lines << line;
    }
    return UpgradeScript(lines);
}

QVariant scalar(Transaction& tr, const QString& sql)
{
    Statement st(tr, sql);
    st.execute();
    return st.next() ? st.value(0) : QVariant();
}

QStringList rows(Transaction& tr, const QString& sql)
{
    Statement st(tr, sql);
    st.execute();
    QStringList out;
    while (st.next()) {
        QStringList values;
        for (int i = 0; i < st.columnCount(); ++i)
            values << st.value(i).toString();
        out << values.join(u'|');
    }
    return out;
}

// Rows every database must hold after the upgrade as a new one does.
const QStringList kSeedQueries = {
    QStringLiteral("select nr_wersji from wersja"),
    QStringLiteral(
        "select firmy_pk, firmy_id, nazwa, grp_kont_fk, wydaj_ponizej_stanow, tryb_wyszukiwania, styl_xp, "
        "autoryzacja, pyt_narz_nazwa, pyt_narz_indeks, drukowacot, ewidencaja_wartosciowa, "
        "wielokrotne_wydawanie, ukryj_stopke, unikalny_indeks, fa_numeracja_typ from firmy"),
    QStringLiteral(
        "select archiwum_dni, archiwum_dysk, archiwizacja, kontrola_dni, kontrola_data, zeruj_dane_kod "
        "from konfig"),
    QStringLiteral("select mag_pk, nazwa, aktywny, nr from mag"),
    QStringLiteral("select miejsce_pk, nazwa, aktywne from miejsce"),
    QStringLiteral("select wydzial_pk, kod, nazwa from wydzial"),
    QStringLiteral("select stanowiskorob_pk, kod, nazwa from stanowiskorob"),
    QStringLiteral("select prze_oceny_pk, nazwa from prze_oceny"),
    QStringLiteral("select operdefdostep_pk, nazwa from operdefdostep order by 1"),
    QStringLiteral("select grp_kont_pk, nazwa from grp_kont order by 1"),
    QStringLiteral("select kont_pk, id, nazwa, grp_kont_fk, aktywny from kont order by 1"),
    QStringLiteral("select rodzaj_dok_pk, rodzaj, co, opis from rodzaj_dok order by 1"),
    QStringLiteral("select stawki_vat_pk, stawka, zwolniona, nazwa, kod_stawki from stawki_vat order by 1"),
    QStringLiteral("select sposob_zap_pk, nazwa from fa_sposob_zap order by 1"),
    QStringLiteral("select typdok_pk, co, nazwa, korekta, rodzaj from fa_typdok order by 1"),
};

int count(const QList<SchemaUpgrade::LogEntry>& log, const QString& text)
{
    return int(std::count_if(log.begin(), log.end(),
                             [&](const SchemaUpgrade::LogEntry& e) { return e.text == text; }));
}

} // namespace

class TestUpgrade : public QObject
{
    Q_OBJECT

private slots:
    void markers_data();
    void markers();
    void blocks();
    void fromVersion2MatchesNewDatabase();
    void fromVersion70();
    void failingBlockStillMovesTheVersion();
    void interruptedBlockIsTakenUpAgain();
    void entry_data();
    void entry();
    void startUpFromVersion2();
    void adminCommand();
};

void TestUpgrade::markers_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("marker");
    QTest::addColumn<QString>("number");
    QTest::newRow("usual") << "/* [wersja=3] ********** */" << true << "3";
    QTest::newRow("upper case, blanks") << "/* [ WERSJA =  45 ] */" << true << "45";
    QTest::newRow("leading zero kept as text") << "/* [wersja=07] */" << true << "07";
    QTest::newRow("no bracket") << "update wersja set nr_wersji=3;" << false << "";
    QTest::newRow("no word") << "/* [versja=3] */" << false << "";
    QTest::newRow("number up to the first bracket") << "/* [wersja=12] [x] */" << true << "12";
}

void TestUpgrade::markers()
{
    QFETCH(QString, line);
    QFETCH(bool, marker);
    QFETCH(QString, number);
    QCOMPARE(UpgradeScript::isMarker(line), marker);
    if (marker)
        QCOMPARE(UpgradeScript::markerNumber(line), number);
}

void TestUpgrade::blocks()
{
    const UpgradeScript script = UpgradeScript::fromText(QStringLiteral("description of version 2\r\n"
                                                                        "/* [wersja=3] */\r\n"
                                                                        "three;\r\n"
                                                                        "/* [wersja=04] */\r\n"
                                                                        "four with a zero;\r\n"
                                                                        "/* [wersja=5] */\r\n"
                                                                        "five;\r\n"
                                                                        "/* [wersja=5] */\r\n"
                                                                        "second five;\r\n"
                                                                        "/* [wersja=7] */\r\n"
                                                                        "seven a;\r\n"
                                                                        "seven b;\r\n"
                                                                        "/* [wersja=x] */\r\n"
                                                                        "not a number;\r\n"));
    QCOMPARE(script.targetVersion(), 7);
    QCOMPARE(script.block(3), QStringList({"three;", "COMMIT WORK"}));
    QVERIFY(!script.block(4)); // "04" is not "4"
    QVERIFY(!script.block(2));
    QVERIFY(!script.block(6));
    QCOMPARE(script.block(5), QStringList({"five;", "COMMIT WORK"})); // the first of two
    QCOMPARE(script.block(7), QStringList({"seven a;", "seven b;", "COMMIT WORK"}));
    QCOMPARE(UpgradeScript::fromText("no markers at all").targetVersion(), 0);

    // The script carried by the program: every version from 3 to 96 but 71, markers in order.
    const UpgradeScript builtIn = builtInUpgradeScript();
    QCOMPARE(builtIn.targetVersion(), kSchemaVersion);
    for (int v = 3; v <= kSchemaVersion; ++v) {
        const auto block = builtIn.block(v);
        QVERIFY2(bool(block) == (v != 71), qPrintable(QString::number(v)));
        if (block)
            QVERIFY2(ScriptRunner::split(block->join(u'\n')).value(0).text ==
                         QStringLiteral("update wersja set nr_wersji=%1").arg(v),
                     qPrintable(QString::number(v)));
    }
}

void TestUpgrade::fromVersion2MatchesNewDatabase()
{
    test::TestDatabase fresh;
    const QMap<QString, QString> expected = describeSchema(fresh.transaction());
    QStringList expectedRows;
    for (const QString& q : kSeedQueries)
        expectedRows << q << rows(fresh.transaction(), q);
    fresh.transaction().commit();

    QTemporaryDir dir;
    ConnectionParams p = createVersion2(dir.filePath("stara.fdb"));
    Attachment att = Attachment::connect(p);
    Transaction tr(att);
    QCOMPARE(schemaVersion(tr), 2);
    SchemaUpgrade upgrade(att, tr, builtInUpgradeScript(), schemaVersion(tr));
    QStringList errors;
    QString lastStatement;
    upgrade.onLog = [&](const QString& text, bool error) {
        if (error)
            errors << lastStatement + QStringLiteral("\n  -> ") + text;
        else if (!text.isEmpty() && !text.startsWith(u'-'))
            lastStatement = text;
    };
    upgrade.run();
    QVERIFY2(errors.isEmpty(), qPrintable(errors.join(u'\n')));
    QCOMPARE(upgrade.errorCount(), 0);
    QCOMPARE(schemaVersion(tr), kSchemaVersion);

    const QStringList differences = schemaDifferences(expected, describeSchema(tr));
    QVERIFY2(differences.isEmpty(), qPrintable(differences.join(u'\n')));

    QStringList actualRows;
    for (const QString& q : kSeedQueries)
        actualRows << q << rows(tr, q);
    QCOMPARE(actualRows, expectedRows);
}

void TestUpgrade::fromVersion70()
{
    QTemporaryDir dir;
    ConnectionParams p = createVersion2(dir.filePath("stara.fdb"));
    Attachment att = Attachment::connect(p);
    Transaction tr(att);
    {
        SchemaUpgrade to70(att, tr, scriptUpTo(70), 2);
        QCOMPARE(to70.targetVersion(), 70);
        to70.run();
        QCOMPARE(to70.errorCount(), 0);
    }
    QCOMPARE(schemaVersion(tr), 70);

    SchemaUpgrade upgrade(att, tr, builtInUpgradeScript(), schemaVersion(tr));
    QVERIFY(upgrade.isNeeded());
    QList<int> blocks;
    QStringList statuses;
    upgrade.onBlock = [&](int version, int first, int target) {
        QCOMPARE(first, 71);
        QCOMPARE(target, 96);
        blocks << version;
    };
    upgrade.onStatus = [&](const QString& s) { statuses << s; };
    upgrade.run();

    QList<int> expectedBlocks;
    for (int v = 72; v <= 96; ++v)
        expectedBlocks << v;
    QCOMPARE(blocks, expectedBlocks);
    QCOMPARE(upgrade.errorCount(), 0);
    QCOMPARE(schemaVersion(tr), 96);

    const auto& log = upgrade.log();
    QCOMPARE(log.value(0).text, SchemaUpgrade::kStartLine);
    QCOMPARE(log.value(1).text, QString());
    QCOMPARE(log.value(2).text, QString());
    QCOMPARE(log.value(3).text, QStringLiteral("AKTUALIZYJE DO WERSJI = 72"));
    QCOMPARE(count(log, QStringLiteral("AKTUALIZYJE DO WERSJI = 71")), 0);
    for (int v = 72; v <= 96; ++v)
        QCOMPARE(count(log, QStringLiteral("AKTUALIZYJE DO WERSJI = %1").arg(v)), 1);
    QCOMPARE(count(log, SchemaUpgrade::kSeparator), 3 * 25);
    // every statement: an empty line, the head, its text, the foot; one status line before it
    const int statements = upgrade.nextStatementNumber() - 1;
    QVERIFY(statements > 25);
    QCOMPARE(count(log, SchemaUpgrade::kStatementHead), statements);
    QCOMPARE(count(log, SchemaUpgrade::kStatementFoot), statements);
    QCOMPARE(statuses.size(), statements + 1);
    QCOMPARE(statuses.first(), QStringLiteral("Liczba błędów: 0   Wykonuje operacje nr 1"));
    QCOMPARE(statuses.value(statements - 1),
             QStringLiteral("Liczba błędów: 0   Wykonuje operacje nr %1").arg(statements));
    QCOMPARE(statuses.last(), QStringLiteral("Liczba błędów: 0"));
    QCOMPARE(upgrade.statusText(), QStringLiteral("Liczba błędów: 0"));
    for (qsizetype i = 0; i < log.size(); ++i) {
        if (log[i].text != SchemaUpgrade::kStatementHead)
            continue;
        QCOMPARE(log.value(i - 1).text, QString());
        QCOMPARE(log.value(i + 2).text, SchemaUpgrade::kStatementFoot);
    }
    // the block ends with its version update, then the block's closing commit
    const qsizetype last = log.size() - 1;
    QCOMPARE(log[last].text, SchemaUpgrade::kSeparator);
    QCOMPARE(log[last - 3].text, QString());
    QCOMPARE(log[last - 4].text, QString());
    QVERIFY(upgrade.hasFinished());
}

void TestUpgrade::failingBlockStillMovesTheVersion()
{
    test::TestDatabase db;
    const UpgradeScript script =
        UpgradeScript::fromText(QStringLiteral("/* [wersja=97] */\n"
                                               "update wersja set nr_wersji=97;\n"
                                               "commit work;\n"
                                               "ALTER TABLE NIE_MA_TAKIEJ ADD X INTEGER;\n"
                                               "INSERT INTO NIE_MA_TAKIEJ (X) VALUES (1);\n"
                                               "/* [wersja=098] */\n"
                                               "CREATE TABLE Z_ZERA (X INTEGER);\n"
                                               "/* [wersja=99] */\n"
                                               "update wersja set nr_wersji=99;\n"
                                               "commit work;\n"
                                               "CREATE TABLE DOBRA (X INTEGER);\n"));
    SchemaUpgrade upgrade(db.attachment(), db.transaction(), script, kSchemaVersion);
    QCOMPARE(upgrade.targetVersion(), 99);
    QStringList errorTexts;
    upgrade.onLog = [&](const QString& text, bool error) {
        if (error)
            errorTexts << text;
    };
    upgrade.run();
    QCOMPARE(upgrade.errorCount(), 2);
    QCOMPARE(errorTexts.size(), 2);
    QVERIFY2(errorTexts[0].contains("NIE_MA_TAKIEJ"), qPrintable(errorTexts[0]));
    QCOMPARE(upgrade.statusText(), QStringLiteral("Liczba błędów: 2"));
    QCOMPARE(schemaVersion(db.transaction()), 99);
    QCOMPARE(count(upgrade.log(), "AKTUALIZYJE DO WERSJI = 97"), 1);
    QCOMPARE(count(upgrade.log(), "AKTUALIZYJE DO WERSJI = 98"), 0); // "098" is not 98
    QCOMPARE(scalar(db.transaction(), "select count(*) from rdb$relations where rdb$relation_name = 'Z_ZERA'")
                 .toInt(),
             0);
    QCOMPARE(scalar(db.transaction(), "select count(*) from rdb$relations where rdb$relation_name = 'DOBRA'")
                 .toInt(),
             1);
    // statements of block 97: update moved last, the failures, the commit after the update and the closing
    // commit
    QCOMPARE(upgrade.nextStatementNumber() - 1, 5 + 4);
}

void TestUpgrade::interruptedBlockIsTakenUpAgain()
{
    test::TestDatabase db;
    const UpgradeScript script = UpgradeScript::fromText(QStringLiteral("/* [wersja=97] */\n"
                                                                        "update wersja set nr_wersji=97;\n"
                                                                        "commit work;\n"
                                                                        "CREATE TABLE PIERWSZA (X INTEGER);\n"
                                                                        "CREATE TABLE DRUGA (X INTEGER);\n"));
    {
        SchemaUpgrade upgrade(db.attachment(), db.transaction(), script, kSchemaVersion);
        upgrade.onLog = [](const QString& text, bool) {
            if (text.startsWith(QLatin1String("CREATE TABLE DRUGA")))
                throw std::runtime_error("the program is killed here");
        };
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, upgrade.run());
    }
    if (db.transaction().isActive())
        db.transaction().rollback();
    QCOMPARE(schemaVersion(db.transaction()), kSchemaVersion); // the block is not recorded as done
    SchemaUpgrade again(db.attachment(), db.transaction(), script, schemaVersion(db.transaction()));
    again.run();
    QCOMPARE(again.errorCount(), 1); // PIERWSZA exists already
    QCOMPARE(schemaVersion(db.transaction()), 97);
    QCOMPARE(scalar(db.transaction(), "select count(*) from rdb$relations where rdb$relation_name = 'DRUGA'")
                 .toInt(),
             1);
}

void TestUpgrade::entry_data()
{
    QTest::addColumn<QString>("script"); // empty: no resource at all
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("window");
    QTest::newRow("no resource") << QString() << int(UpgradeEntry::Outcome::NoResource)
                                 << UpgradeEntry::kNoResourceText << false;
    QTest::newRow("no version") << "select 1 from rdb$database;\n"
                                << int(UpgradeEntry::Outcome::NoVersion) << UpgradeEntry::kNoVersionText
                                << false;
    QTest::newRow("up to date") << "/* [wersja=96] */\nupdate wersja set nr_wersji=96;\n"
                                << int(UpgradeEntry::Outcome::UpToDate) << QString() << false;
    QTest::newRow("older database") << "/* [wersja=97] */\nupdate wersja set nr_wersji=97;\ncommit work;\n"
                                    << int(UpgradeEntry::Outcome::WindowClosed) << QString() << true;
}

void TestUpgrade::entry()
{
    QFETCH(QString, script);
    QFETCH(int, outcome);
    QFETCH(QString, message);
    QFETCH(bool, window);
    test::TestDatabase db;
    QTemporaryDir resources;
    QTemporaryDir temp;
    UpgradeEntry entry;
    entry.resource = resources.filePath("aktualizacja.sql");
    entry.tempDirectory = temp.path();
    if (!script.isNull()) {
        QFile f(entry.resource);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(script.toUtf8());
    }
    QStringList messages;
    int windows = 0;
    int reconnects = 0;
    QStringList leftDuringWindow;
    entry.showMessage = [&](const QString& m) { messages << m; };
    entry.showWindow = [&](SchemaUpgrade& upgrade) {
        ++windows;
        leftDuringWindow = QDir(temp.path()).entryList(QDir::Files);
        upgrade.run();
    };
    entry.reconnect = [&] { ++reconnects; };
    const QString before = QDir::currentPath();
    QCOMPARE(int(entry.run(db.attachment(), db.transaction())), outcome);
    QCOMPARE(messages, message.isEmpty() ? QStringList() : QStringList{message});
    QCOMPARE(windows, window ? 1 : 0);
    QCOMPARE(reconnects, window ? 1 : 0);
    QCOMPARE(leftDuringWindow, QStringList()); // the copy is unlinked as soon as it is open
    QCOMPARE(QDir(temp.path()).entryList(QDir::Files), QStringList());
    QCOMPARE(QDir::currentPath(), before);
    QCOMPARE(schemaVersion(db.transaction()), window ? 97 : kSchemaVersion);
}

void TestUpgrade::startUpFromVersion2()
{
    // The program's own start: the data module connects and runs its version-4 step (which leaves
    // a version-2 database alone), then the upgrade runs and the connection is opened again.
    QTemporaryDir dir;
    const ConnectionParams p = createVersion2(dir.filePath("STELMAR.IB"));
    TdmMain::Settings settings;
    settings.konfig.path = p.path;
    settings.konfig.user = QStringLiteral("SYSDBA");
    TdmMain dm(settings);
    QCOMPARE(dm.connect(), TdmMain::ConnectResult::Connected);
    QCOMPARE(dm.runVersion4Step(), 2);
    UpgradeEntry entry;
    int errors = -1;
    entry.showWindow = [&](SchemaUpgrade& upgrade) {
        QCOMPARE(upgrade.currentVersion(), 2);
        upgrade.run();
        errors = upgrade.errorCount();
    };
    entry.reconnect = [&] { QCOMPARE(dm.connect(), TdmMain::ConnectResult::Connected); };
    QCOMPARE(entry.run(dm.cnMain(), dm.trMain()), UpgradeEntry::Outcome::WindowClosed);
    QCOMPARE(errors, 0);
    QCOMPARE(schemaVersion(dm.trMain()), kSchemaVersion);
    QCOMPARE(scalar(dm.trMain(), "select nazwa from firmy").toString(), QStringLiteral("NAZWA FIRMY"));
    QCOMPARE(scalar(dm.trMain(), "select wydaj_ponizej_stanow from firmy").toString(), QStringLiteral("N"));
    // at the next start nothing is left to do
    QCOMPARE(dm.runVersion4Step(), kSchemaVersion);
    UpgradeEntry second;
    QCOMPARE(second.run(dm.cnMain(), dm.trMain()), UpgradeEntry::Outcome::UpToDate);
}

void TestUpgrade::adminCommand()
{
    QTemporaryDir dir;
    const ConnectionParams good = createVersion2(dir.filePath("dobra.fdb"));
    // a database where one block of the upgrade cannot do its work: MPK exists already
    const ConnectionParams bad = createVersion2(dir.filePath("zla.fdb"));
    {
        Attachment att = Attachment::connect(bad);
        Transaction tr(att);
        Statement(tr, "create table mpk (inna integer)").execute();
        tr.commit();
    }
    const QString admin = qEnvironmentVariable("STELMAR_BIN_DIR") + QStringLiteral("/stelmar-admin");
    for (const auto& [params, failures] : {std::pair{good, false}, std::pair{bad, true}}) {
        QProcess proc;
        proc.start(admin, {QStringLiteral("upgrade"), params.path});
        QVERIFY(proc.waitForFinished(600'000));
        const QStringList out =
            QString::fromUtf8(proc.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        QVERIFY(!out.isEmpty());
        QCOMPARE(out.first(), SchemaUpgrade::kStartLine);
        QVERIFY(out.contains(QStringLiteral("AKTUALIZYJE DO WERSJI = 3")));
        QVERIFY(out.last().startsWith(QStringLiteral("Liczba błędów: ")));
        const int errors = out.last().mid(15).toInt();
        QCOMPARE(errors > 0, failures);
        QCOMPARE(proc.exitCode() != 0, failures);
        Attachment att = Attachment::connect(params);
        Transaction tr(att);
        QCOMPARE(schemaVersion(tr), kSchemaVersion);
    }
}

QTEST_GUILESS_MAIN(TestUpgrade)
#include "tst_upgrade.moc"
