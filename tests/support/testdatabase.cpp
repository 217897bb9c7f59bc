#include "testdatabase.h"

#include "db/firebird/dberror.h"
#include "db/firebird/statement.h"
#include "db/schema/schema.h"
#include "db/schema/schemaextension.h"
#include "db/schema/scriptrunner.h"

#include <QFile>
#include <QFileInfo>
#include <QUuid>
#include <stdexcept>

namespace stelmar::test {

namespace {

QString templatePath()
{
    static QTemporaryDir dir;
    static QString path;
    if (path.isEmpty()) {
        if (!dir.isValid())
            throw std::runtime_error("no temporary folder for the template database");
        const QString p = dir.filePath(QStringLiteral("template.fdb"));
        db::ConnectionParams params;
        params.path = p;
        // Disconnected before the path is set: the file is copied only once closed, and a failed
        // creation leaves the path empty for another try.
        db::createDatabase(params).disconnect();
        path = p;
    }
    return path;
}

} // namespace

TestDatabase::TestDatabase()
{
    if (!m_dir.isValid())
        throw std::runtime_error("no temporary folder for a test database");
    m_path = m_dir.filePath(QStringLiteral("stelmar.fdb"));
    if (!QFile::copy(templatePath(), m_path))
        throw std::runtime_error("cannot copy the template database");
    QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner);
    m_att = db::Attachment::connect(params());
    m_tr = std::make_unique<db::Transaction>(m_att);
}

TestDatabase::~TestDatabase()
{
    close();
}

db::ConnectionParams TestDatabase::params() const
{
    db::ConnectionParams p;
    p.path = m_path;
    return p;
}

db::Attachment TestDatabase::connectAgain() const
{
    return db::Attachment::connect(params());
}

std::optional<QVariant> TestDatabase::committedValue(const QString& sql) const
{
    db::Attachment other = connectAgain();
    db::Transaction tr(other);
    db::Statement st(tr, sql);
    st.execute();
    if (!st.next())
        return std::nullopt;
    return st.value(0);
}

void TestDatabase::close()
{
    // The transaction has to go before the attachment it runs on. A second call, as from the
    // destructor, does nothing.
    m_tr.reset();
    if (m_att.isConnected())
        m_att.disconnect();
}

std::optional<db::ConnectionParams> testServerDatabase(const QString& prefix)
{
    const QString server = qEnvironmentVariable("STELMAR_TEST_SERVER");
    const QString dir = qEnvironmentVariable("STELMAR_TEST_SERVER_DIR");
    if (!testServerGiven())
        return std::nullopt;
    db::ConnectionParams p;
    p.server = server;
    p.path = dir + u'/' + prefix + QUuid::createUuid().toString(QUuid::Id128) + QStringLiteral(".fdb");
    p.password = qEnvironmentVariable("STELMAR_TEST_SERVER_PASSWORD");
    return p;
}

QVariant firstValue(const db::ConnectionParams& params, const QString& sql)
{
    db::Attachment att = db::Attachment::connect(params);
    db::Transaction tr(att, db::TransactionOptions{.readOnly = true});
    db::Statement st(tr, sql);
    st.execute();
    return st.next() ? st.value(0) : QVariant();
}

int extensionStepNumber(const QString& name)
{
    for (const QString& script : db::schemaExtensionScripts()) {
        const QString file = QFileInfo(script).completeBaseName();
        if (file.section(u'_', 1) == name)
            return file.section(u'_', 0, 0).toInt();
    }
    return 0;
}

void dropSchemaExtension(db::Transaction& tr)
{
    for (const char* sql :
         {"DROP PROCEDURE WYPOZYCZENIA_DO_ZWROTU", "DROP INDEX WYD_IDX_DATA_MALEJACO",
          "DROP TRIGGER STANY_PRZY_ZATWIERDZENIU",
          // the data model's own line triggers, as such a database has them
          "CREATE OR ALTER TRIGGER WYDP_AD0 FOR WYDP ACTIVE AFTER DELETE POSITION 0 AS BEGIN "
          "IF (RDB$GET_CONTEXT('USER_TRANSACTION', 'STELMAR_ZERUJ_DANE') IS NULL) THEN "
          "EXECUTE PROCEDURE PRZELICZ_STAN_NARZ(OLD.NARZ_PK); END",
          "CREATE OR ALTER TRIGGER WYD_AU0 FOR WYD ACTIVE AFTER UPDATE POSITION 0 AS BEGIN "
          "IF (OLD.ROZCHOD = 'N') THEN DELETE FROM WYDP WHERE WYD_PK = OLD.WYD_PK AND "
          "(PRZYCHOD IS NULL OR PRZYCHOD = 0); END",
          "DROP PROCEDURE NARZ_DO_PRZELICZENIA_DODAJ", "DROP TABLE NARZ_DO_PRZELICZENIA",
          "DROP PROCEDURE PARTIE_MAGAZYNU_OD", "DROP PROCEDURE PARTIE_NARZ_KODU", "DROP PROCEDURE STANY_NARZ",
          "DROP INDEX NARZ_PARTIE_STAN_IDX2", "DROP INDEX NARZ_IDX_MAG_NAZWA",
          "DROP INDEX NARZ_IDX_MAG_NAZWA_DESC", "DROP INDEX NARZ_IDX_MAG_SKLADANE",
          "DROP INDEX WYD_IDX_NR_DESC", "DROP INDEX WYD_IDX_DATA_DESC", "DROP TRIGGER WYDP_PARTIE_AI",
          "DROP TRIGGER WYDP_PARTIE_AU", "DROP TRIGGER WYDP_PARTIE_AD", "DROP PROCEDURE PARTIE_MAGAZYNU",
          "DROP PROCEDURE PARTIE_NARZ", "DROP PROCEDURE PRZELICZ_STANY_PARTII", "DROP TABLE NARZ_PARTIE_STAN",
          "DROP INDEX PRZE_BADANIA_IDX_NR_DESC", "DROP INDEX PRZE_BADANIA_IDX_NARZ_DATA",
          "DROP INDEX NARZ_IDX_TERMIN_KONTR", "DROP SEQUENCE GEN_PRZE_NR_BADANIA",
          "ALTER TABLE FIRMY DROP NIE_WYDAWAJ_PO_TERMINIE", "DROP TABLE KONT_PIN_PROBY",
          "DROP TABLE NARZ_INDEKS_ZAPIS", "DROP INDEX FA_FA_IDX_NR_DESC", "DROP INDEX FA_FA_IDX_KOREKTA",
          "DROP INDEX FA_FA_IDX_WYD", "DROP INDEX FA_PO_IDX_WYDP",
          "ALTER TABLE FA_PO DROP CONSTRAINT FK_FA_PO_KOREKTA",
          "ALTER TABLE FA_PO DROP VAT_STAWKA, DROP VAT_NAZWA, DROP VAT_KOD, DROP VAT_ZWOLNIONA, DROP "
          "KOREKTA_PO_PK",
          "DROP TABLE WERSJA_ROZSZERZENIA"}) {
        db::Statement(tr, QString::fromLatin1(sql)).execute();
        tr.commit();
    }
}

db::ConnectionParams createVersion2Database(const QString& path)
{
    db::ConnectionParams p;
    p.path = path;
    p.forcedWrites = false;
    db::Attachment att = db::Attachment::createDatabase(p);
    QFile file(qEnvironmentVariable("STELMAR_SOURCE_DIR") + QStringLiteral("/tests/db/upgrade/wersja2.sql"));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("wersja2.sql not found");
    db::Transaction tr(att);
    db::ScriptRunner runner(att, tr);
    runner.stopOnError = true;
    runner.onError = [](const db::ScriptStatement& st, const db::DbError& e) {
        qFatal("wersja2.sql line %d: %s", st.line, qPrintable(e.message()));
    };
    runner.run(QString::fromUtf8(file.readAll()));
    p.forcedWrites.reset();
    return p;
}

} // namespace stelmar::test
