// The schema of a new database at version 96, read back from the system tables, its initial rows,
// its constraints and the Polish text rules.

#include "core/decimal.h"
#include "db/firebird/dberror.h"
#include "db/firebird/statement.h"
#include "db/firebird/transaction.h"
#include "db/schema/schemaextension.h"
#include "support/testdatabase.h"

#include <QFileInfo>
#include <QSet>
#include <QTest>
#include <optional>
#include <tuple>

using namespace stelmar;
using namespace stelmar::db;

namespace {

using Binds = QList<QPair<QString, QVariant>>;

// Prepares, binds and executes in one step and hands the open statement back, so a caller can
// fetch from it. Bind names are given without the colon: {"t", table} fills :t in the SQL. A
// DbError from the server passes straight through to the caller; failure() is the wrapper for
// statements that are expected to be refused.
Statement run(Transaction& tr, const QString& sql, const Binds& binds = {})
{
    Statement st(tr, sql);
    for (const auto& [name, value] : binds)
        st.bind(name, value);
    st.execute();
    return st;
}

// A query without rows gives an invalid QVariant instead of an error. Converted with toInt() that
// becomes 0, so a comparison with an expected non-zero number still fails cleanly when the row is
// absent.
QVariant scalar(Transaction& tr, const QString& sql, const Binds& binds = {})
{
    Statement st = run(tr, sql, binds);
    return st.next() ? st.value(0) : QVariant();
}

// Every row of the first column, as text (CHAR values come back without their padding).
QStringList column(Transaction& tr, const QString& sql, const Binds& binds = {})
{
    // NULL is written as "<null>" so that it cannot be mistaken for empty text. trimmed() also
    // removes leading blanks, so a query whose blanks matter has to wrap the value in brackets, as
    // rights() does with '[' || nazwa || ']'.
    Statement st = run(tr, sql, binds);
    QStringList values;
    while (st.next())
        values << (st.isNull(0) ? QStringLiteral("<null>") : st.value(0).toString().trimmed());
    return values;
}

// Rows as "a|b|c" texts, for comparing small result sets at once.
QStringList rows(Transaction& tr, const QString& sql, const Binds& binds = {})
{
    // Built for whole-result comparisons: the number of rows, their order and each cell are
    // checked by one QCOMPARE. When more than one row can come back, the SQL needs an order by,
    // because a list comparison depends on the order.
    Statement st = run(tr, sql, binds);
    QStringList result;
    while (st.next()) {
        QStringList cells;
        for (int i = 0; i < st.columnCount(); ++i) {
            const QVariant v = st.value(i);
            // The null test comes first, so a NULL of whatever type becomes "<null>" before a
            // conversion is tried.
            if (st.isNull(i))
                cells << QStringLiteral("<null>");
            else if (v.userType() == qMetaTypeId<Decimal>())
                cells << v.value<Decimal>().toString();
            else
                cells << v.toString().trimmed();
        }
        // The cells are not escaped, so a value that itself contained '|' would look like two
        // cells.
        result << cells.join(u'|');
    }
    return result;
}

// Turns an expected refusal into a value the test can inspect, for example with
// isForeignKeyViolation(). Only DbError is caught; other exceptions still end the test. When the
// statement succeeds, its effect stays in the transaction, which invoiceNumberUnique relies on
// when it counts the rows afterwards. Firebird undoes just the failed statement, so the same
// transaction can be used after a refusal.
std::optional<DbError> failure(Transaction& tr, const QString& sql, const Binds& binds = {})
{
    try {
        run(tr, sql, binds);
    } catch (const DbError& e) {
        return e;
    }
    return std::nullopt;
}

// The declared type of a column as it would be written in DDL ("VARCHAR(20)", "NUMERIC(15,3)").
QString columnType(Transaction& tr, const QString& table, const QString& field)
{
    // The column row in rdb$relation_fields names its field definition through rdb$field_source,
    // and type, length and scale are kept there. The names are bound as written, so they have to
    // be in upper case, the way the system tables hold unquoted identifiers.
    Statement st =
        run(tr,
            "select f.rdb$field_type, f.rdb$character_length, f.rdb$field_precision, "
            "f.rdb$field_scale, f.rdb$field_sub_type "
            "from rdb$relation_fields rf join rdb$fields f on f.rdb$field_name = rf.rdb$field_source "
            "where rf.rdb$relation_name = :t and rf.rdb$field_name = :f",
            {{"t", table}, {"f", field}});
    // A missing column is reported as a word and not as an error, which lets rentalUnitKeySpelling
    // assert that a column does not exist.
    if (!st.next())
        return QStringLiteral("missing");
    const int type = st.value(0).toInt();
    // This is the length in characters, not in bytes, so it matches the number written in the DDL
    // whatever the character set. It is NULL for types without a length and then reads as 0, which
    // those branches do not use.
    const int length = st.value(1).toInt();
    const int precision = st.value(2).toInt();
    // Firebird stores the scale as a negative exponent: three decimals are -3 in the system table
    // and 3 in the DDL.
    const int scale = -st.value(3).toInt();
    const int subType = st.value(4).toInt();
    // Fixed-point columns are stored as integers, so this test has to come before the switch: type
    // 16 with sub-type 1, precision 15 and scale -3 must read "NUMERIC(15,3)" and not "BIGINT".
    // Sub-type 2 is DECIMAL in Firebird and is reported as NUMERIC too, so the two spellings are
    // not told apart here.
    if ((type == 7 || type == 8 || type == 16) && (subType == 1 || subType == 2))
        return QStringLiteral("NUMERIC(%1,%2)").arg(precision).arg(scale);
    switch (type) {
    case 7:
        return QStringLiteral("SMALLINT");
    case 8:
        return QStringLiteral("INTEGER");
    case 16:
        return QStringLiteral("BIGINT");
    case 12:
        return QStringLiteral("DATE");
    case 35:
        return QStringLiteral("TIMESTAMP");
    case 27:
        return QStringLiteral("DOUBLE PRECISION");
    case 14:
        return QStringLiteral("CHAR(%1)").arg(length);
    case 37:
        return QStringLiteral("VARCHAR(%1)").arg(length);
    default:
        // An unlisted type is returned with its code, so a failed comparison shows which case
        // would have to be added.
        return QStringLiteral("type %1").arg(type);
    }
}

// Our own tables beyond the data model (the schema extension, its own version).
const QStringList kExtensionTables = {"WERSJA_ROZSZERZENIA", "NARZ_PARTIE_STAN", "KONT_PIN_PROBY",
                                      "NARZ_INDEKS_ZAPIS", "NARZ_DO_PRZELICZENIA"};

// The list serves two tests in opposite directions: objectsExist asks for each name, and
// noUnexpectedTables requires that nothing exists beyond these and kExtensionTables. A table added
// to the schema therefore has to be added to one of the two lists. The order here is free, because
// the comparison sorts, but a name may appear only once.
const QStringList kTables = {"WERSJA",
                             "FIRMY",
                             "KONFIG",
                             "MAG",
                             "RODZAJ",
                             "GRUPA",
                             "MIEJSCE",
                             "WYDZIAL",
                             "STANOWISKOROB",
                             "NARZ_NAZWA",
                             "NARZ_INDEKS",
                             "STATUS",
                             "CZASOOKRES_KONTROLI",
                             "MPK",
                             "STAWKI_VAT",
                             "NAJEM_JEDN",
                             "NAJEM_CENY",
                             "NAJEM_CENNIK",
                             "NAJEM_UMOWY",
                             "PRZE_GRUPY",
                             "PRZE_GRUPYP",
                             "PRZE_OCENY",
                             "PRZE_BADANIA",
                             "PRZE_BADANIAP",
                             "NARZ",
                             "NARZ_SKL",
                             "KI",
                             "KARTOT",
                             "STANYK",
                             "GRP_KONT",
                             "KONT",
                             "KONT_K",
                             "KONT_HIST",
                             "OPER",
                             "OPERDEFDOSTEP",
                             "OPERDOSTEP",
                             "OPERMAGAZYNY",
                             "ZLECENIE",
                             "ZLECENIE_PLAN",
                             "RODZAJ_DOK",
                             "WYD",
                             "WYDP",
                             "WYDP_ZWROT",
                             "IMPORT_KOLEKTOR",
                             "FA_TYPDOK",
                             "FA_SPOSOB_ZAP",
                             "FIRMY_BANKI",
                             "FA_FA",
                             "FA_PO",
                             "LISTA",
                             "LISTAP",
                             "LISTAPP",
                             "ZAPO",
                             "ZAPOP",
                             "UMOWY",
                             "TEST"};

} // namespace

class TestSchema : public QObject
{
    Q_OBJECT

private slots:
    void objectsExist_data();
    void objectsExist();
    void noUnexpectedTables();
    void keysAndGenerators_data();
    void keysAndGenerators();
    void statusAndIntervalNeedTheirSequence_data();
    void statusAndIntervalNeedTheirSequence();
    void columnsTheProgramUses_data();
    void columnsTheProgramUses();
    void columnTypes_data();
    void columnTypes();
    void everyTextColumnSortsPolish();
    void defaultsOfNewRows();
    void newCardIsItsOwnFirstCard();

    void version();
    void extensionObjects_data();
    void extensionObjects();
    void extensionAppliesOnce();
    void reportStepRunsAgain();
    void rights_data();
    void rights();
    void builtInCounterparties_data();
    void builtInCounterparties();
    void groups();
    void documentKinds();
    void vatRatesAndInvoiceDictionaries();
    void singleRowsOfANewDatabase();
    void generatorsContinueAfterSeededKeys_data();
    void generatorsContinueAfterSeededKeys();

    void invoiceNumberUnique_data();
    void invoiceNumberUnique();
    void documentNumberUniqueInItsSeries_data();
    void documentNumberUniqueInItsSeries();
    void rentalUnitKeySpelling();
    void auditStamp_data();
    void auditStamp();
    void documentView();
    void polishSorting_data();
    void polishSorting();
    void polishUpperCase_data();
    void polishUpperCase();
};

// Each row carries the query as well as the name, so one test body serves tables, views,
// generators, procedures and triggers. Every query counts by :n and has to give 1.
void TestSchema::objectsExist_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("name");
    // Tables and views share rdb$relations; only a view has a compiled definition in rdb$view_blr.
    // Without that condition a view that took the place of a table would pass as the table.
    const QString table = "select count(*) from rdb$relations where rdb$relation_name = :n "
                          "and rdb$view_blr is null and coalesce(rdb$system_flag, 0) = 0";
    const QString view =
        "select count(*) from rdb$relations where rdb$relation_name = :n and rdb$view_blr is not null";
    const QString generator = "select count(*) from rdb$generators where rdb$generator_name = :n";
    const QString procedure = "select count(*) from rdb$procedures where rdb$procedure_name = :n";
    // A trigger that exists but has been switched off is counted as missing. A NULL in the
    // inactive flag is read as active.
    const QString trigger = "select count(*) from rdb$triggers where rdb$trigger_name = :n "
                            "and coalesce(rdb$trigger_inactive, 0) = 0";
    for (const QString& t : kTables)
        QTest::newRow(qPrintable("table " + t)) << table << t;
    QTest::newRow("view WIDOK_DOKUMENTY") << view << "WIDOK_DOKUMENTY";
    // These generators are not tied to a table's primary key; the ones that are get checked,
    // together with their table, by keysAndGenerators.
    for (const char* g : {"GEN_NR_KONT", "GEN_NR_PRZYCH", "GEN_NR_ROZCH", "GEN_WYD_PRZYCHOD_NR",
                          "GEN_WYD_ROZCHOD_NR", "GEN_BARCODE", "GEN_BARCODE_KONT", "GEN_KOLEJNY_INDEKS"})
        QTest::newRow(qPrintable(QString("generator ") + g)) << generator << g;
    for (const char* p : {"ZWROT", "PRZELICZ_STANY", "ILE_DNI_WYPOZYCZONE", "WYD_SKL", "IMPORT_KI",
                          "PODMIEN_NARZ", "KONTROLA_STANOW", "NAPRAW_WYDP_PK_ZAKUP",
                          "USUN_PODWOJNE_KARTOTEKI", "IMPORT_Z_CENAMI", "USTAW_PRAWA", "ZERUJ_DANE"})
        QTest::newRow(qPrintable(QString("procedure ") + p)) << procedure << p;
    // MPK_BI and FIRMY_BI are looked at again by keysAndGenerators, which reads their source. For
    // the other triggers only their presence and active state are checked here.
    for (const char* t : {"WYD_AU0", "WYDP_AD0", "KONT_AU0", "OPERDEFDOSTEP_BU0", "OPERDOSTEP_BU0",
                          "ZLECENIE_BU0", "MPK_BI", "FIRMY_BI"})
        QTest::newRow(qPrintable(QString("trigger ") + t)) << trigger << t;
}

void TestSchema::objectsExist()
{
    // The row names a query and an object; an absent object gives a count of 0 and fails against
    // 1.
    QFETCH(QString, sql);
    QFETCH(QString, name);
    test::TestDatabase db;
    QCOMPARE(scalar(db.transaction(), sql, {{"n", name}}).toInt(), 1);
}

// The counterpart of objectsExist: that test finds a table that has gone missing, this one also
// finds a table that nobody listed.
void TestSchema::noUnexpectedTables()
{
    test::TestDatabase db;
    QStringList actual =
        column(db.transaction(), "select rdb$relation_name from rdb$relations where rdb$view_blr is null "
                                 "and coalesce(rdb$system_flag, 0) = 0 order by 1");
    // The lists are compared position by position, so both have to be in the same order: the
    // server sorts one and sort() the other. sort() goes by code unit, where '_' follows the
    // capital letters, so NARZ comes before NARZ_SKL and MAG before both.
    QStringList expected = kTables;
    expected << kExtensionTables;
    expected.sort();
    QCOMPARE(actual, expected);
}

void TestSchema::keysAndGenerators_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("generator");
    QTest::addColumn<bool>("filledByTrigger");
    // The names are the ones in the database, including those that break the usual pattern: the
    // key of NAJEM_JEDN is NAJEM_JADN_PK, the key of ZLECENIE_PLAN is called like the table, and
    // GRP_KONT, OPERMAGAZYNY and WYDP_ZWROT have generators with other endings. Making them
    // uniform here would make the test fail. WERSJA, KONFIG and IMPORT_KOLEKTOR are left out of
    // this check.
    const QList<std::tuple<const char*, const char*, const char*>> regular = {
        {"FIRMY", "FIRMY_PK", "GEN_FIRMY_PK"},
        {"MAG", "MAG_PK", "GEN_MAG_PK"},
        {"RODZAJ", "RODZAJ_PK", "GEN_RODZAJ_PK"},
        {"GRUPA", "GRUPA_PK", "GEN_GRUPA_PK"},
        {"MIEJSCE", "MIEJSCE_PK", "GEN_MIEJSCE_PK"},
        {"WYDZIAL", "WYDZIAL_PK", "GEN_WYDZIAL_PK"},
        {"STANOWISKOROB", "STANOWISKOROB_PK", "GEN_STANOWISKOROB_PK"},
        {"NARZ_NAZWA", "NARZ_NAZWA_PK", "GEN_NARZ_NAZWA_PK"},
        {"NARZ_INDEKS", "NARZ_INDEKS_PK", "GEN_NARZ_INDEKS_PK"},
        {"MPK", "MPK_PK", "GEN_MPK_PK"},
        {"STAWKI_VAT", "STAWKI_VAT_PK", "GEN_STAWKI_VAT_PK"},
        {"NAJEM_JEDN", "NAJEM_JADN_PK", "GEN_NAJEM_JEDN_PK"},
        {"NAJEM_CENY", "NAJEM_CENY_PK", "GEN_NAJEM_CENY_PK"},
        {"NAJEM_CENNIK", "NAJEM_CENNIK_PK", "GEN_NAJEM_CENNIK_PK"},
        {"NAJEM_UMOWY", "NAJEM_UMOWY_PK", "GEN_NAJEM_UMOWY_PK"},
        {"PRZE_GRUPY", "PRZE_GRUPY_PK", "GEN_PRZE_GRUPY_PK"},
        {"PRZE_GRUPYP", "PRZE_GRUPYP_PK", "GEN_PRZE_GRUPYP_PK"},
        {"PRZE_OCENY", "PRZE_OCENY_PK", "GEN_PRZE_OCENY_PK"},
        {"PRZE_BADANIA", "PRZE_BADANIA_PK", "GEN_PRZE_BADANIA_PK"},
        {"PRZE_BADANIAP", "PRZE_BADANIAP_PK", "GEN_PRZE_BADANIAP_PK"},
        {"NARZ", "NARZ_PK", "GEN_NARZ_PK"},
        {"NARZ_SKL", "NARZ_SKL_PK", "GEN_NARZ_SKL_PK"},
        {"KI", "KI_PK", "GEN_KI_PK"},
        {"KARTOT", "KARTOT_PK", "GEN_KARTOT_PK"},
        {"STANYK", "STANYK_PK", "GEN_STANYK_PK"},
        {"GRP_KONT", "GRP_KONT_PK", "GEN_GRP_KONT"},
        {"KONT", "KONT_PK", "GEN_KONT_PK"},
        {"KONT_K", "KONT_K_PK", "GEN_KONT_K_PK"},
        {"KONT_HIST", "KONT_HIST_PK", "GEN_KONT_HIST_PK"},
        {"OPER", "OPER_PK", "GEN_OPER_PK"},
        {"OPERDEFDOSTEP", "OPERDEFDOSTEP_PK", "GEN_OPERDEFDOSTEP_PK"},
        {"OPERDOSTEP", "OPERDOSTEP_PK", "GEN_OPERDOSTEP_PK"},
        {"OPERMAGAZYNY", "OPERMAGAZYNY_PK", "GEN_OPERMAGAZYNY_ID"},
        {"ZLECENIE", "ZLECENIE_PK", "GEN_ZLECENIE_PK"},
        {"ZLECENIE_PLAN", "ZLECENIE_PLAN", "GEN_ZLECENIE_PLAN_PK"},
        {"RODZAJ_DOK", "RODZAJ_DOK_PK", "GEN_RODZAJ_DOK_PK"},
        {"WYD", "WYD_PK", "GEN_WYD_PK"},
        {"WYDP", "WYDP_PK", "GEN_WYDP_PK"},
        {"WYDP_ZWROT", "WYDP_ZWROT_PK", "GEN_WYDP_ZWROT"},
        {"FA_TYPDOK", "TYPDOK_PK", "GEN_FA_TYPDOK_PK"},
        {"FA_SPOSOB_ZAP", "SPOSOB_ZAP_PK", "GEN_FA_SPOSOB_ZAP_PK"},
        {"FIRMY_BANKI", "FIRMY_BANKI_PK", "GEN_FIRMY_BANKI_PK"},
        {"FA_FA", "FA_PK", "GEN_FA_FA_PK"},
        {"FA_PO", "PO_PK", "GEN_FA_PO_PK"},
        {"LISTA", "LISTA_PK", "GEN_LISTA_PK"},
        {"LISTAP", "LISTAP_PK", "GEN_LISTAP_PK"},
        {"LISTAPP", "LISTAPP_PK", "GEN_LISTAPP_PK"},
        {"ZAPO", "ZAPO_PK", "GEN_ZAPO_PK"},
        {"ZAPOP", "ZAPOP_PK", "GEN_ZAPOP_PK"},
        {"UMOWY", "UMOWY_PK", "GEN_UMOWY_PK"},
        {"TEST", "TEST_PK", "GEN_TEST_PK"},
    };
    // The table name doubles as the row name, so a table may be listed only once to keep the rows
    // distinguishable in the test output.
    for (const auto& [t, k, g] : regular)
        QTest::newRow(t) << t << k << g << true;
    // STATUS and CZASOOKRES_KONTROLI have a key and a generator but no before-insert trigger
    // joining them, so whoever inserts a row has to fetch the key first. The flag sends the test
    // into the branch that requires the trigger to be absent.
    QTest::newRow("STATUS") << "STATUS"
                            << "STATUS_PK"
                            << "GEN_STATUS_PK" << false;
    QTest::newRow("CZASOOKRES_KONTROLI") << "CZASOOKRES_KONTROLI"
                                         << "CZASOOKRES_KONTROLI_PK"
                                         << "GEN_CZASOOKRES_KONTROLI_PK" << false;
}

void TestSchema::keysAndGenerators()
{
    QFETCH(QString, table);
    QFETCH(QString, key);
    QFETCH(QString, generator);
    QFETCH(bool, filledByTrigger);
    test::TestDatabase db;
    Transaction& tr = db.transaction();

    // The path goes from the constraint to its index and from there to the index segments, one row
    // for each key column. A key made of two columns would give two names and fail against the
    // one-element list.
    const QStringList keyColumns =
        column(tr,
               "select s.rdb$field_name from rdb$relation_constraints c "
               "join rdb$index_segments s on s.rdb$index_name = c.rdb$index_name "
               "where c.rdb$relation_name = :t and c.rdb$constraint_type = 'PRIMARY KEY'",
               {{"t", table}});
    QCOMPARE(keyColumns, QStringList{key});
    QCOMPARE(
        scalar(tr, "select count(*) from rdb$generators where rdb$generator_name = :g", {{"g", generator}})
            .toInt(),
        1);

    // The before-insert trigger must take the key from this table's own generator.
    Statement st =
        run(tr,
            "select rdb$trigger_source from rdb$triggers where rdb$relation_name = :t "
            "and rdb$trigger_name = :n and rdb$trigger_type = 1 and coalesce(rdb$trigger_inactive, 0) = 0",
            {{"t", table}, {"n", table + "_BI"}});
    // For these tables the first check refuses an active trigger called <table>_BI. The second
    // drops the condition on the name and on the inactive flag, so a before-insert trigger under
    // another name, or one that is switched off, is refused as well.
    if (!filledByTrigger) {
        QVERIFY(!st.next());
        QCOMPARE(
            scalar(tr,
                   "select count(*) from rdb$triggers where rdb$relation_name = :t and rdb$trigger_type = 1",
                   {{"t", table}})
                .toInt(),
            0);
        return;
    }
    // next() does the fetching, so it has to run before value(0) below; a table without its
    // trigger stops here with a readable message.
    QVERIFY2(st.next(), qPrintable(table + "_BI is missing"));
    // Line breaks, runs of blanks and letter case are evened out, so the layout of the trigger's
    // source does not matter. The texts searched for are accordingly written in capitals with
    // single blanks.
    const QString source = st.value(0).toString().simplified().toUpper();
    // The NULL test in the trigger is what lets an insert bring its own key. documentView depends
    // on it when it inserts card 10, person 20 and order 30, and invoiceNumberUnique when it
    // creates warehouse 2.
    QVERIFY2(source.contains(QStringLiteral("IF (NEW.%1 IS NULL)").arg(key)), qPrintable(source));
    // For MAG the text looked for is "NEW.MAG_PK = GEN_ID(GEN_MAG_PK, 1)". It is a comparison of
    // text, so an equivalent spelling such as NEXT VALUE FOR would not match.
    QVERIFY2(source.contains(QStringLiteral("NEW.%1 = GEN_ID(%2, 1)").arg(key, generator)),
             qPrintable(source));
}

// The same two tables that keysAndGenerators_data marks as not filled by a trigger; here the
// consequence for an insert is tried out.
void TestSchema::statusAndIntervalNeedTheirSequence_data()
{
    QTest::addColumn<QString>("table");
    QTest::newRow("STATUS") << "STATUS";
    QTest::newRow("CZASOOKRES_KONTROLI") << "CZASOOKRES_KONTROLI";
}

void TestSchema::statusAndIntervalNeedTheirSequence()
{
    QFETCH(QString, table);
    test::TestDatabase db;
    Transaction& tr = db.transaction();
    // The insert names NAZWA only. With no trigger to supply the key it stays NULL, which a
    // primary key does not accept.
    const auto refused = failure(tr, QStringLiteral("insert into %1 (nazwa) values ('SPRAWNE')").arg(table));
    QVERIFY2(refused.has_value(), "a row without key was accepted");
    // The way a row gets into these tables: draw the number first, then insert it explicitly. The
    // generator's name is composed from the table's, for example GEN_STATUS_PK.
    const qint64 key = nextGeneratorValue(tr, "GEN_" + table + "_PK");
    // arg() replaces each %1, so the table name also forms the key column: "insert into STATUS
    // (STATUS_PK, nazwa) ...".
    run(tr, QStringLiteral("insert into %1 (%1_PK, nazwa) values (:k, 'SPRAWNE')").arg(table), {{"k", key}});
    // Exactly one key is expected, which also shows that the table was empty before and that the
    // refused insert left nothing behind.
    QCOMPARE(column(tr, QStringLiteral("select %1_PK from %1").arg(table)),
             QStringList{QString::number(key)});
}

// Each row holds a table and its column names as one blank-separated text, which the test splits
// again. It is a list of required columns, not a full description of the table.
void TestSchema::columnsTheProgramUses_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("columns");
    // Neighbouring literals are joined without a separator, so a line that continues needs its
    // trailing blank. Without it "STAN_AKT" and "STAN_MINIM" would merge into one name, which
    // would then be reported as missing.
    QTest::newRow("NARZ")
        << "NARZ"
        << "NARZ_PK INDEKS NAZWA NR_KATALOG OPIS JM INDEKS_GMM NR_DKJ RODZAJ_PK GRUPA_PK STAN_AKT "
           "STAN_MINIM STAN_MAX TERMIN_KONTR SKLADANE UNIKATOWE ZLIKWIDOWANE CENA UWAGI BARCODE "
           "BARCODE_STARE POLOZENIE KOMENTARZ ZDJECIE ODCHYLKA_DOLNA ODCHYLKA_GORNA MAG_PK NARZPRZ_PK "
           "PRZE_GRUPY_PK CZASOOKRES_KONTROLI CZASOOKRES_KONTROLI_PK STATUS_PK WYMAGANIA "
           "METODA_SPRAWDZENIA MIEJSCE_KALIBRACJI_PK WLASNOSC_PK NR_SWIADECTWA NAJEM_CENY_PK "
           "STAWKI_VAT_PK";
    QTest::newRow("WYD")
        << "WYD"
        << "WYD_PK ROZCHOD RODZAJ DOKUMENT KONT_PK DATA TERMIN CEL NR_ROZCHODU NR_PRZYCHODU EZT "
           "TYP_OBRABIARKI NAZWA_WYROBU MIEJSCE_PK RODZAJ_DOK_PK MAG_PK DOMAG_PK WYD_LINK_PK ROK "
           "KOSZT_UBOCZNY KARTA_MAGN ZLECENIE_PK RODZAJ_ZNISZCZENIA MPK_PK OPER_WPR_PK";
    QTest::newRow("WYDP") << "WYDP"
                          << "WYDP_PK WYD_PK NARZ_PK PRZYCHOD ROZCHOD CENA_ZAKUPU WYDP_PK_ZAKUP WYDP_LINK_PK "
                             "NAJEM_ILOSC NAJEM_CENA NAJEM_CENY_PK NR_OT NR_ON LICZBA_DNI";
    QTest::newRow("WYDP_ZWROT")
        << "WYDP_ZWROT"
        << "WYDP_ZWROT_PK ZWROT_WYD_PK NARZ_PK WYDANO ZWROCONO ZWRACA EZT CEL CENA_ZAKUPU "
           "WYDP_PK_ZAKUP LICZBA_DNI ZLECENIE_PK MIEJSCE_PK NR_DKJ POLOZENIE";
    QTest::newRow("KONT")
        << "KONT"
        << "KONT_PK KONT ID NAZWA NAZWA2 ULICA MIASTO KOD_POCZT NIP REGON GRP_KONT_FK BANK1 KONTO1 "
           "FAODEBRAL LIMIT RODZ_CEN SPOSOBZAP RODZDOK TERMINZAP NAZWAOD MIASTOOD KODPOCZTOD "
           "ULICAOD AKTYWNY KOMENTARZ FIRMY_ID BARCODE KARTA_MAGN ZDJECIE WYDZIAL_PK "
           "STANOWISKOROB_PK NAJEM_CENY_PK MPK_PK CHGDATE TMP";
    QTest::newRow("KONT_HIST") << "KONT_HIST"
                               << "KONT_PK NAZWA MIASTO KOD_POCZT ULICA NIP KARTA_MAGN CHGDATE";
    QTest::newRow("KONT_K") << "KONT_K"
                            << "KONT_PK RODZAJ KONTAKT IMIE NAZWISKO KOMENTARZ";
    QTest::newRow("OPER") << "OPER"
                          << "OPER_PK LOGIN HASLO NAZWISKO IMIE AKTYWNY POZIOM KARTA_MAGN NR_UPRAWNIEN";
    // Column names are matched letter by letter, so unusual spellings such as
    // EWIDENCAJA_WARTOSCIOWA have to stay as they are in the table.
    QTest::newRow("FIRMY")
        << "FIRMY"
        << "FIRMY_PK FIRMY_ID KONT ID NAZWA NAZWA2 ULICA MIASTO KOD_POCZT NIP REGON GRP_KONT_FK "
           "BANK1 KONTO1 FAODEBRAL LIMIT RODZ_CEN SPOSOBZAP RODZDOK TERMINZAP NAZWAOD MIASTOOD "
           "KODPOCZTOD ULICAOD ADDDATE CHGDATE AKTYWNY KOMENTARZ DATA_WPR OPER_WPR_PK DATA_POP "
           "OPER_POP_PK UWAGI1 WYDAJ_PONIZEJ_STANOW TRYB_WYSZUKIWANIA STYL_XP AUTORYZACJA COM12 "
           "PYT_NARZ_NAZWA PYT_NARZ_INDEKS DRUKOWACOT EWIDENCAJA_WARTOSCIOWA WIELOKROTNE_WYDAWANIE "
           "UKRYJ_STOPKE UNIKALNY_INDEKS CZYTNIK_RODZAJ AUTORYZACJA_RODZAJ FA_NUMERACJA_TYP "
           "KOLEKTOR_DANYCH AUT490 KONTO_490_PK";
    QTest::newRow("KONFIG")
        << "KONFIG"
        << "ARCHIWUM_DNI ARCHIWUM_DYSK ARCHIWUM_DATA ARCHIWIZACJA KONTROLA_DNI KONTROLA_DATA "
           "ZERUJ_DANE_KOD";
    QTest::newRow("FA_FA")
        << "FA_FA"
        << "FA_PK FA_TYPDOK_PK NR FAKTURA FAKTURA2 KOREKTA KOREKTA_RODZAJ KOREKTA_PK DATA_FAKTURY "
           "DATA_SPRZEDAZY DATA_ZAKUPU TERMIN KONT_PK NR_ZAMOWIENIA WYDANE_WG SPOSOB_ZAP_PK "
           "ZLECENIE_PK BRUTTO NETTO VAT NETTOA NETTOB NETTOC NETTOD NETTOE NETTOF VATA VATB VATC "
           "VATD VATE VATF STATUS FIRMY_ID ZAKSIEGOWANE MAG_PK AKCYZA_PROC KWOTA_AKCYZY ROK "
           "ODBIORCA_NAZWA ODBIORCA_MIASTO ODBIORCA_KODPOCZT ODBIORCA_ULICA FIRMY_BANKI_PK "
           "NAJEM_UMOWY_PK WYD_PK OTWARTA OSOBA_ODBIERAJACA OSOBA_ZAMAWIAJACA DATA_WPR OPER_WPR_PK "
           "DATA_POP OPER_POP_PK TYPE_MODIFY LAST_EXPORT";
    QTest::newRow("FA_PO")
        << "FA_PO"
        << "PO_PK FA_PK NARZ_PK ILOSC PRZYCHOD ROZCHOD CENA_EWID CENA_ZBYTU BONIFIKATA OPIS_TOWARU "
           "STAWKI_VAT_PK WYDP_PK_ZAKUP NAJEM_ILOSC NAJEM_CENY_PK WYDP_PK";
    QTest::newRow("NAJEM_UMOWY")
        << "NAJEM_UMOWY"
        << "NAJEM_UMOWY_PK WYD_PK NUMER_UMOWY ZAMOWIENIE TRANSPORT ODEBRAL NR_DOKUMENTU "
           "UPOWAZNIENIE MIEJSCE_UZYTKOWANIA NR_POLISY_UBEZP KAUCJA SPOSOB_ZAP_PK TERMIN_ZAP "
           "UWAGI FA_FA";
    QTest::newRow("NAJEM_CENY") << "NAJEM_CENY"
                                << "NAJEM_CENY_PK NAJEM_JEDN_PK NAZWA STAWKA_VAT KOD_STAWKI STAWKA_VAT_PK";
    QTest::newRow("PRZE_BADANIA") << "PRZE_BADANIA"
                                  << "PRZE_BADANIA_PK DATA NR_BADANIA NARZ_PK KTO_PRZEPROWADZAL_PK "
                                     "DATA_NASTEPNEGO_BADANIA UWAGI OCENA_OGOLNA_PK KOSZT NR_UPRAWNIEN";
    QTest::newRow("ZLECENIE")
        << "ZLECENIE"
        << "ZLECENIE_PK ZLECENIE NAZWA KONTO_KOSZTOW KONTO_SPRZED KONTO_KOSZT_SP STATUS "
           "DATA_ROZP TERMIN_WYK DATA_ZAK DATA_ZAMOWIENIA RYSUNEK FIRMY_ID ZAMAWIAL_PK "
           "NR_ZAMOWIENIA ILOSC_SZTUK DATA_WPR OPER_WPR_PK DATA_POP OPER_POP_PK TYPE_MODIFY "
           "LAST_EXPORT";
    QTest::newRow("LISTA")
        << "LISTA"
        << "LISTA_PK NAZWA NR_ETZ DATA NR_KARTY NR_PROGRAMU NR_RYSUNKU OBRABIARKA ZLECENIE UWAGI "
           "OPRACOWAL_PK ZATWIERDZIL_PK";
    QTest::newRow("IMPORT_KOLEKTOR") << "IMPORT_KOLEKTOR"
                                     << "WYD_PK BARCODE ILOSC NAZWA CENA KONTRAHENT DOKUMENT";
    QTest::newRow("KI") << "KI"
                        << "SIM NAZWA JM";
    QTest::newRow("KARTOT") << "KARTOT"
                            << "INDEKS NAZWA WYMIAR JM ILOSC";
    QTest::newRow("STANYK") << "STANYK"
                            << "NAZWISKO LP NAZWA DATA ILOSC WYMIAR INDEKS JM";
    QTest::newRow("UMOWY") << "UMOWY"
                           << "UMOWY_PK KOMENTARZ TMP";
    QTest::newRow("MIEJSCE") << "MIEJSCE"
                             << "MIEJSCE_PK NAZWA KARTA_MAGN AKTYWNE";
    QTest::newRow("MAG") << "MAG"
                         << "MAG_PK NAZWA AKTYWNY NR MAG_PRZENIESIENIE_PK";
    QTest::newRow("RODZAJ_DOK") << "RODZAJ_DOK"
                                << "RODZAJ_DOK_PK RODZAJ CO OPIS NAPIS_POD";
}

void TestSchema::columnsTheProgramUses()
{
    QFETCH(QString, table);
    QFETCH(QString, columns);
    test::TestDatabase db;
    const QStringList present =
        column(db.transaction(),
               "select rdb$field_name from rdb$relation_fields where rdb$relation_name = :t", {{"t", table}});
    // Missing names are collected first and compared with an empty list at the end, so one failure
    // shows the whole set. Columns that exist in the table but are not listed do not matter.
    QStringList missing;
    for (const QString& c : columns.split(u' ', Qt::SkipEmptyParts))
        if (!present.contains(c))
            missing << c;
    QCOMPARE(missing, QStringList());
}

// The types are compared as DDL text built by columnType(), so length, precision and scale count
// as much as the base type.
void TestSchema::columnTypes_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("type");
    // Digests of passwords and PINs are Argon2id strings of up to 128 characters.
    QTest::newRow("password digest") << "OPER"
                                     << "HASLO"
                                     << "VARCHAR(128)";
    QTest::newRow("PIN digest or badge") << "KONT"
                                         << "KARTA_MAGN"
                                         << "VARCHAR(128)";
    // A value that fills the 128 characters in KONT could not be stored in a narrower history
    // column, so the two widths have to change together.
    QTest::newRow("history keeps the same") << "KONT_HIST"
                                            << "KARTA_MAGN"
                                            << "VARCHAR(128)";
    // The column name KARTA_MAGN does not imply one width: it is 128 characters in KONT and
    // KONT_HIST but 20 in OPER and WYD. A change of width has to be decided table by table.
    QTest::newRow("operator badge") << "OPER"
                                    << "KARTA_MAGN"
                                    << "VARCHAR(20)";
    QTest::newRow("document badge") << "WYD"
                                    << "KARTA_MAGN"
                                    << "VARCHAR(20)";
    QTest::newRow("tool index") << "NARZ"
                                << "INDEKS"
                                << "VARCHAR(20)";
    QTest::newRow("tool name") << "NARZ"
                               << "NAZWA"
                               << "VARCHAR(50)";
    QTest::newRow("tool description") << "NARZ"
                                      << "OPIS"
                                      << "VARCHAR(100)";
    // The precision is compared too: STAN_AKT with 15 digits and STAN_MAX with 12 have the same
    // three decimals but are different types for this test.
    QTest::newRow("stock") << "NARZ"
                           << "STAN_AKT"
                           << "NUMERIC(15,3)";
    QTest::newRow("maximum stock") << "NARZ"
                                   << "STAN_MAX"
                                   << "NUMERIC(12,3)";
    QTest::newRow("tool price") << "NARZ"
                                << "CENA"
                                << "NUMERIC(18,4)";
    QTest::newRow("barcode") << "NARZ"
                             << "BARCODE"
                             << "VARCHAR(20)";
    QTest::newRow("old numeric barcode") << "NARZ"
                                         << "BARCODE_STARE"
                                         << "DOUBLE PRECISION";
    QTest::newRow("interval key") << "NARZ"
                                  << "CZASOOKRES_KONTROLI_PK"
                                  << "SMALLINT";
    QTest::newRow("received") << "WYDP"
                              << "PRZYCHOD"
                              << "NUMERIC(15,3)";
    QTest::newRow("issued") << "WYDP"
                            << "ROZCHOD"
                            << "NUMERIC(15,3)";
    QTest::newRow("purchase price") << "WYDP"
                                    << "CENA_ZAKUPU"
                                    << "NUMERIC(18,4)";
    QTest::newRow("kind code") << "WYD"
                               << "RODZAJ"
                               << "VARCHAR(3)";
    QTest::newRow("document year") << "WYD"
                                   << "ROK"
                                   << "INTEGER";
    QTest::newRow("entering operator") << "WYD"
                                       << "OPER_WPR_PK"
                                       << "SMALLINT";
    QTest::newRow("purpose") << "WYD"
                             << "CEL"
                             << "VARCHAR(2048)";
    // A CHAR column is padded with blanks to its full length, so a stored "Rw" comes back as ten
    // characters; documentKinds checks exactly that.
    QTest::newRow("printed symbol") << "RODZAJ_DOK"
                                    << "CO"
                                    << "CHAR(10)";
    QTest::newRow("kind of kinds") << "RODZAJ_DOK"
                                   << "RODZAJ"
                                   << "VARCHAR(3)";
    QTest::newRow("short name of a person") << "KONT"
                                            << "ID"
                                            << "VARCHAR(20)";
    QTest::newRow("name of a person") << "KONT"
                                      << "NAZWA"
                                      << "VARCHAR(50)";
    QTest::newRow("invoice line quantity") << "FA_PO"
                                           << "ILOSC"
                                           << "NUMERIC(10,3)";
    QTest::newRow("invoice number text") << "FA_FA"
                                         << "FAKTURA"
                                         << "CHAR(20)";
    QTest::newRow("receiving person") << "FA_FA"
                                      << "OSOBA_ODBIERAJACA"
                                      << "CHAR(50)";
    QTest::newRow("reset guard") << "KONFIG"
                                 << "ZERUJ_DANE_KOD"
                                 << "INTEGER";
    QTest::newRow("recalculation date") << "KONFIG"
                                        << "KONTROLA_DATA"
                                        << "DATE";
    QTest::newRow("export stamp") << "ZLECENIE"
                                  << "LAST_EXPORT"
                                  << "TIMESTAMP";
    QTest::newRow("proposal quality number") << "WYDP_ZWROT"
                                             << "NR_DKJ"
                                             << "VARCHAR(20)";
    QTest::newRow("proposal place in store") << "WYDP_ZWROT"
                                             << "POLOZENIE"
                                             << "VARCHAR(50)";
    // ID is padded CHAR(10) in FIRMY but VARCHAR(20) in KONT, so a short name that fits a person
    // need not fit a company.
    QTest::newRow("company short name") << "FIRMY"
                                        << "ID"
                                        << "CHAR(10)";
    QTest::newRow("company tax number") << "FIRMY"
                                        << "NIP"
                                        << "CHAR(13)";
    QTest::newRow("remarks") << "FIRMY"
                             << "UWAGI1"
                             << "VARCHAR(1024)";
    QTest::newRow("group comment") << "GRP_KONT"
                                   << "KOMENTARZ"
                                   << "VARCHAR(500)";
}

// If the column does not exist, the actual value is "missing", so the failure message tells a lost
// column from a changed type.
void TestSchema::columnTypes()
{
    QFETCH(QString, table);
    QFETCH(QString, field);
    QFETCH(QString, type);
    test::TestDatabase db;
    QCOMPARE(columnType(db.transaction(), table, field), type);
}

void TestSchema::everyTextColumnSortsPolish()
{
    test::TestDatabase db;
    // The query returns the offenders only, as "TABLE.FIELD COLLATION". A collation given on the
    // column wins over the one of its field definition, and 0 stands in when neither is set. Types
    // 14 and 37 are CHAR and VARCHAR, as in columnType(); views are left out.
    const QStringList other = column(
        db.transaction(), "select trim(rf.rdb$relation_name) || '.' || trim(rf.rdb$field_name) || ' ' || "
                          "trim(c.rdb$collation_name) "
                          "from rdb$relation_fields rf "
                          "join rdb$relations r on r.rdb$relation_name = rf.rdb$relation_name "
                          "join rdb$fields f on f.rdb$field_name = rf.rdb$field_source "
                          "join rdb$collations c on c.rdb$character_set_id = f.rdb$character_set_id "
                          " and c.rdb$collation_id = coalesce(rf.rdb$collation_id, f.rdb$collation_id, 0) "
                          "where coalesce(r.rdb$system_flag, 0) = 0 and r.rdb$view_blr is null "
                          "and f.rdb$field_type in (14, 37) "
                          "and (f.rdb$character_set_id <> 51 or c.rdb$collation_name <> 'PXW_PLK')");
    // An empty list is the good result, but a query that matched nothing by mistake would give it
    // as well. That is why the count of more than 10 text columns in NARZ follows.
    QCOMPARE(other, QStringList());
    // and the query above does see the text columns
    QVERIFY(scalar(db.transaction(),
                   "select count(*) from rdb$relation_fields rf join rdb$fields f "
                   "on f.rdb$field_name = rf.rdb$field_source where rf.rdb$relation_name = 'NARZ' "
                   "and f.rdb$field_type in (14, 37) and f.rdb$character_set_id = 51")
                .toInt() > 10);
}

void TestSchema::defaultsOfNewRows()
{
    test::TestDatabase db;
    Transaction& tr = db.transaction();
    // Only the name and the warehouse are given, so the other values read back are those the
    // database filled in itself.
    run(tr, "insert into narz (nazwa, mag_pk) values ('WIERTŁO', 1)");
    QCOMPARE(
        rows(tr, "select unikatowe, skladane, zlikwidowane, stan_akt, stan_minim, stan_max, cena from narz"),
        QStringList{"N|N|N|0.000|0.000|0.000|0.0000"});
    // DOKUMENT is not given and has to stay NULL: a document can exist before it has its number, a
    // state that documentNumberUniqueInItsSeries builds on.
    run(tr, "insert into wyd (rozchod, rodzaj, mag_pk, rok) values ('T', 'W', 1, 2026)");
    // RODZAJ_ZNISZCZENIA defaults to a single blank, not to NULL or empty text. The brackets keep
    // that blank from being trimmed away by rows().
    QCOMPARE(rows(tr, "select ezt, '[' || rodzaj_zniszczenia || ']', koszt_uboczny, dokument from wyd"),
             QStringList{"N|[ ]|0.0000|<null>"});
    // Both dates are compared with current_date inside the query, so the test needs no clock or
    // date format of its own.
    run(tr, "insert into zapo (nr) values ('1')");
    QCOMPARE(rows(tr, "select count(*) from zapo where data = current_date and termin = current_date"),
             QStringList{"1"});
    // A new invoice starts with TYPE_MODIFY 'I'; auditStamp shows on other tables that a change
    // turns this mark into 'U'. LAST_EXPORT starts with a fixed early timestamp and not with NULL,
    // so the column can be compared with other times from the beginning.
    run(tr, "insert into fa_fa (fa_typdok_pk, nr, faktura, rok) values (1, 1, '1/FV/2026', 2026)");
    QCOMPARE(
        rows(tr,
             "select mag_pk, firmy_id, status, otwarta, zaksiegowane, type_modify, last_export from fa_fa"),
        QStringList{"1|1|N|N|N|I|1899-12-30T00:00:00.000"});
    // flags hold T or N only
    QVERIFY(failure(tr, "update narz set skladane = 'X'").has_value());
    // The rule distinguishes case: 't' is refused although 'T' is a permitted value.
    QVERIFY(failure(tr, "update narz set unikatowe = 't'").has_value());
}

void TestSchema::newCardIsItsOwnFirstCard()
{
    test::TestDatabase db;
    Transaction& tr = db.transaction();
    // NARZPRZ_PK is left out here, and the database has to set it to the card's own new key.
    run(tr, "insert into narz (nazwa, mag_pk) values ('FREZ', 1)");
    QCOMPARE(rows(tr, "select count(*) from narz where narzprz_pk = narz_pk"), QStringList{"1"});
    // a card copied into another warehouse points at the first one, which must exist
    const QVariant first = scalar(tr, "select narz_pk from narz");
    // The key of this warehouse is not given. The generator continues after the seeded warehouse
    // 1, so it becomes 2, the number the next insert uses.
    run(tr, "insert into mag (nazwa, nr) values ('MAGAZYN 2', 2)");
    run(tr, "insert into narz (nazwa, mag_pk, narzprz_pk) values ('FREZ', 2, :p)", {{"p", first}});
    // Both cards are found through the first card's key: the first because it points at itself,
    // the copy because it was given that key.
    QCOMPARE(scalar(tr, "select count(*) from narz where narzprz_pk = :p", {{"p", first}}).toInt(), 2);
    // The warehouse is valid and only the card 999999 does not exist, so the refusal can be put
    // down to that reference. The kind of error is checked as well, and testing the optional first
    // keeps an accepted insert from being dereferenced.
    const auto dangling = failure(tr, "insert into narz (nazwa, mag_pk, narzprz_pk) values ('X', 1, 999999)");
    QVERIFY(dangling && dangling->isForeignKeyViolation());
}

void TestSchema::version()
{
    test::TestDatabase db;
    QCOMPARE(column(db.transaction(), "select nr_wersji from wersja"), QStringList{"96"});
    // Our own objects carry their own version; the data model's stays 96.
    QCOMPARE(db::schemaExtensionVersion(db.transaction()), db::kSchemaExtensionVersion);
    QCOMPARE(column(db.transaction(), "select nr_wersji from wersja_rozszerzenia"),
             QStringList{QString::number(db::kSchemaExtensionVersion)});
    // Steps are numbered by the branch that adds them and renumbered when they meet: every step
    // number once, increasing, the last one the version.
    const QStringList scripts = db::schemaExtensionScripts();
    QVERIFY(!scripts.isEmpty());
    int previous = 0;
    for (const QString& script : scripts) {
        const int step = QFileInfo(script).fileName().section(u'_', 0, 0).toInt();
        QVERIFY2(step > previous, qPrintable(script));
        previous = step;
    }
    QCOMPARE(previous, db::kSchemaExtensionVersion);
}

void TestSchema::extensionObjects_data()
{
    QTest::addColumn<QString>("sql");
    QTest::newRow("balances table")
        << "select count(*) from rdb$relations where rdb$relation_name = 'NARZ_PARTIE_STAN'";
    QTest::newRow("balances index")
        << "select count(*) from rdb$indices where rdb$index_name = 'NARZ_PARTIE_STAN_IDX1' "
           "and rdb$relation_name = 'NARZ_PARTIE_STAN'";
    for (const char* t : {"WYDP_PARTIE_AI", "WYDP_PARTIE_AU", "WYDP_PARTIE_AD"})
        QTest::newRow(t) << QString("select count(*) from rdb$triggers where rdb$trigger_name = '%1' "
                                    "and rdb$relation_name = 'WYDP' and rdb$trigger_inactive = 0")
                                .arg(t);
    QTest::newRow("cards recounted at the commit")
        << "select count(*) from rdb$relations where rdb$relation_name = 'NARZ_DO_PRZELICZENIA' "
           "and rdb$relation_type = 5";
    QTest::newRow("commit trigger")
        << "select count(*) from rdb$triggers where rdb$trigger_name = 'STANY_PRZY_ZATWIERDZENIU' "
           "and rdb$relation_name is null and rdb$trigger_inactive = 0";
    // Invoice lines keep their rate and name the line they correct.
    for (const char* c : {"VAT_STAWKA", "VAT_NAZWA", "VAT_KOD", "VAT_ZWOLNIONA", "KOREKTA_PO_PK"})
        QTest::newRow(c) << QString(
                                "select count(*) from rdb$relation_fields where rdb$relation_name = 'FA_PO' "
                                "and rdb$field_name = '%1'")
                                .arg(c);
    for (const char* p :
         {"PRZELICZ_STANY_PARTII", "PARTIE_MAGAZYNU", "PARTIE_NARZ", "STANY_NARZ", "PARTIE_MAGAZYNU_OD",
          "PARTIE_NARZ_KODU", "NARZ_DO_PRZELICZENIA_DODAJ", "WYPOZYCZENIA_DO_ZWROTU"})
        QTest::newRow(p)
            << QString("select count(*) from rdb$procedures where rdb$procedure_name = '%1'").arg(p);
    QTest::newRow("inspection numbers")
        << "select count(*) from rdb$generators where rdb$generator_name = 'GEN_PRZE_NR_BADANIA'";
    QTest::newRow("overdue parameter")
        << "select count(*) from rdb$relation_fields where rdb$relation_name = 'FIRMY' "
           "and rdb$field_name = 'NIE_WYDAWAJ_PO_TERMINIE'";
    // The pickers' and the numbering's indexes, with their direction (1: descending).
    for (const auto& [index, table, descending] :
         {std::tuple{"NARZ_PARTIE_STAN_IDX2", "NARZ_PARTIE_STAN", 0},
          std::tuple{"NARZ_IDX_MAG_NAZWA", "NARZ", 0}, std::tuple{"NARZ_IDX_MAG_NAZWA_DESC", "NARZ", 1},
          std::tuple{"NARZ_IDX_MAG_SKLADANE", "NARZ", 0}, std::tuple{"WYD_IDX_NR_DESC", "WYD", 1},
          std::tuple{"WYD_IDX_DATA_DESC", "WYD", 1},
          std::tuple{"PRZE_BADANIA_IDX_NR_DESC", "PRZE_BADANIA", 1},
          std::tuple{"PRZE_BADANIA_IDX_NARZ_DATA", "PRZE_BADANIA", 1},
          std::tuple{"NARZ_IDX_TERMIN_KONTR", "NARZ", 0}, std::tuple{"FA_FA_IDX_NR_DESC", "FA_FA", 1},
          std::tuple{"FA_FA_IDX_KOREKTA", "FA_FA", 0}, std::tuple{"FA_FA_IDX_WYD", "FA_FA", 0},
          std::tuple{"FA_PO_IDX_WYDP", "FA_PO", 0}, std::tuple{"WYD_IDX_DATA_MALEJACO", "WYD", 1}})
        QTest::newRow(index) << QString("select count(*) from rdb$indices where rdb$index_name = '%1' "
                                        "and rdb$relation_name = '%2' and coalesce(rdb$index_type, 0) = %3")
                                    .arg(index, table)
                                    .arg(descending);
}

// Each query is a count that has to come back as exactly one row reading "1".
void TestSchema::extensionObjects()
{
    QFETCH(QString, sql);
    test::TestDatabase db;
    QCOMPARE(column(db.transaction(), sql.toUtf8().constData()), QStringList{"1"});
}

void TestSchema::extensionAppliesOnce()
{
    // A second application (every start, every upgrade) finds nothing to do and changes nothing.
    test::TestDatabase db;
    // The test's own transaction is ended first, because the extension is applied through the
    // attachment and not through this transaction.
    db.transaction().commit();
    // The call returns the version reached, which for a database that is already up to date is the
    // current one.
    QCOMPARE(db::applySchemaExtension(db.attachment()), db::kSchemaExtensionVersion);
    // Still one row: a repeated application must not append a second version record.
    QCOMPARE(column(db.transaction(), "select count(*) from wersja_rozszerzenia"), QStringList{"1"});
}

void TestSchema::reportStepRunsAgain()
{
    // The reports' step taken up from its beginning on a database that already has its objects
    // (a run interrupted after the index): it ends again with the index and the procedure.
    test::TestDatabase db;
    db::Statement(db.transaction(), QString("UPDATE WERSJA_ROZSZERZENIA SET NR_WERSJI = %1")
                                        .arg(test::extensionStepNumber("raporty") - 1))
        .execute();
    db.transaction().commit();
    QCOMPARE(db::applySchemaExtension(db.attachment()), db::kSchemaExtensionVersion);
    QCOMPARE(column(db.transaction(), "select count(*) from rdb$indices "
                                      "where rdb$index_name = 'WYD_IDX_DATA_MALEJACO'"),
             QStringList{"1"});
    QCOMPARE(column(db.transaction(), "select count(*) from rdb$procedures "
                                      "where rdb$procedure_name = 'WYPOZYCZENIA_DO_ZWROTU'"),
             QStringList{"1"});
}

void TestSchema::rights_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("name");
    // The position in the list gives the key, so an entry must not be moved or inserted in the
    // middle. The texts are kept as they are stored, with double blanks and with Polish letters in
    // some entries and not in others.
    const QStringList names = {
        "Dopisywanie  pracownikow",
        "Poprawianie  pracownikow",
        "Usuwanie  pracownikow",
        "Dopisywanie narzędzi",
        "Poprawianie narzędzi",
        "Usuwanie narzędzi",
        "Wystawianie dokumentu przyjecia",
        "Wystawianie dokumentu likiwidacji",
        "Wystawianie dokumentu wypozyczenia",
        "Dopisywanie do slownikow",
        "Poprawianie slownikow",
        "Usuwanie z slownikow",
        "Nadawanie praw dostepu",
        "Wystawianie dokumentu zwrotu",
        "Wystawianie dokumentu do zuzycia",
        "Poprawianie i usuwanie dokumentów",
        "Dostęp do przeglądów technicznych",
        "Kartoteka magazynowa - tylko stany min. i max.",
        "Poprawianie dokumentu wydania",
        "Poprawianie dokumentu zwrotu",
        "Poprawianie dokumentu likwidacji",
        "Poprawianie dokumentu wydania do zużycia",
        "Poprawianie dokumentu przyjecia",
        "Poprawianie dokumentu MM",
    };
    // Keys start at 1 and indexes at 0: "Dopisywanie narzędzi" has index 3 and is therefore
    // expected under key 4. The number also serves as the row's name.
    for (int i = 0; i < names.size(); ++i)
        QTest::newRow(qPrintable(QString::number(i + 1))) << i + 1 << names[i];
}

void TestSchema::rights()
{
    QFETCH(int, number);
    QFETCH(QString, name);
    test::TestDatabase db;
    Transaction& tr = db.transaction();
    // The data rows only show that the listed rights exist; the count makes sure there are no
    // others. It has to be changed together with the list.
    QCOMPARE(scalar(tr, "select count(*) from operdefdostep").toInt(), 24);
    // compared untrimmed: the double blanks and every letter count
    QCOMPARE(scalar(tr, "select '[' || nazwa || ']' from operdefdostep where operdefdostep_pk = :n",
                    {{"n", number}})
                 .toString(),
             "[" + name + "]");
}

// The same text is expected in ID and in NAZWA, so each row gives it once. Several counterparties
// may share a group: liquidation and consumption are both in 11, the virtual warehouse and the
// transfers both in 2.
void TestSchema::builtInCounterparties_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("id");
    QTest::addColumn<int>("group");
    QTest::newRow("purchases") << 1 << "ZAKUPY" << 3;
    QTest::newRow("inspection") << 2 << "PRZEGLĄD" << 14;
    QTest::newRow("repair") << 3 << "NAPRAWA" << 12;
    QTest::newRow("liquidation") << 4 << "LIKWIDACJA" << 11;
    // This text is exactly 20 characters long, the full width of KONT.ID, so there is no room for
    // a further letter.
    QTest::newRow("external contractor") << 5 << "KONTRAHENT ZEWNĘTRZN" << 15;
    QTest::newRow("virtual warehouse") << 6 << "MAGAZYN WIRTUALNY" << 2;
    QTest::newRow("opening balance") << 7 << "BO" << 16;
    // The two negative keys lie outside the run 1 to 7, and the generator counts on upwards from
    // 7. They have to be used with their sign.
    QTest::newRow("consumption") << -2 << "WYDANIE DO ZUŻYCIA" << 11;
    QTest::newRow("transfers") << -1 << "PRZERZUT MM" << 2;
}

void TestSchema::builtInCounterparties()
{
    QFETCH(int, key);
    QFETCH(QString, id);
    QFETCH(int, group);
    test::TestDatabase db;
    Transaction& tr = db.transaction();
    // Seven positive and two negative keys make nine; a tenth built-in row would fail in each data
    // row of this test.
    QCOMPARE(scalar(tr, "select count(*) from kont").toInt(), 9);
    // %1 occurs twice and is filled in both places, so key 1 is expected as
    // "ZAKUPY|ZAKUPY|3|0|T|1".
    QCOMPARE(rows(tr, "select id, nazwa, grp_kont_fk, kont, aktywny, firmy_id from kont where kont_pk = :k",
                  {{"k", key}}),
             QStringList{QStringLiteral("%1|%1|%2|0|T|1").arg(id).arg(group)});
    // the group it names exists
    QCOMPARE(scalar(tr, "select count(*) from grp_kont where grp_kont_pk = :g", {{"g", group}}).toInt(), 1);
}

void TestSchema::groups()
{
    test::TestDatabase db;
    // The keys have gaps: there is no group 1 and none from 4 to 10. builtInCounterparties_data
    // refers to groups by these numbers, so they cannot be renumbered on their own.
    QCOMPARE(rows(db.transaction(), "select grp_kont_pk, nazwa, firmy_id from grp_kont order by grp_kont_pk"),
             (QStringList{"2|MAGAZYN WIRTUALNY|1", "3|KONTRAHENCI - ZAKUPY|1", "11|LIKWIDACJA, ZUŻYCIE|1",
                          "12|NAPRAWA|1", "13|REMONT|1", "14|PRZEGLĄD TECHNICZNY|1",
                          "15|KONTRAHENCI - WYPOŻYCZENIA|1", "16|BILANS OTWARCIA|1"}));
}

void TestSchema::documentKinds()
{
    test::TestDatabase db;
    Transaction& tr = db.transaction();
    // Sorted by key, so the position also matters: 'W' comes first, and documentView uses key 1
    // for its "Rw" documents. The blanks that pad CO are trimmed by rows(), hence the separate
    // check below.
    QCOMPARE(rows(tr, "select rodzaj, co, opis from rodzaj_dok order by rodzaj_dok_pk"),
             (QStringList{"W|Rw|Wydanie z magazynu", "L|LT|Likwidacja", "P|PZ|Przyjęcie na magazyn",
                          "Z|Pw|Zwrot na magazyn", "V|RwZ|Wydanie do zużycia", "R|Re|Rezerwacja/zamówienie",
                          "Y|UW|Umowa wynajmu", "MM+|MM+|Przesunięcie międzymagazynowe",
                          "MM-|MM-|Przesunięcie międzymagazynowe", "FV|FV|Faktura VAT",
                          "FVK|FVK|Faktura korygujaca VAT", "KZ|Kz|Karta zwrotu zużytego narzędzia",
                          "PZK|PZK|Korekta zakupów"}));
    // CO is a fixed ten-character field
    QCOMPARE(scalar(tr, "select '[' || co || ']' from rodzaj_dok where rodzaj = 'W'").toString(),
             "[Rw        ]");
    // The inner query lists codes that occur more than once. With none, a lookup by RODZAJ, like
    // the one for 'W' above, finds a single row.
    QCOMPARE(
        scalar(tr, "select count(*) from (select rodzaj from rodzaj_dok group by rodzaj having count(*) > 1)")
            .toInt(),
        0);
}

void TestSchema::vatRatesAndInvoiceDictionaries()
{
    test::TestDatabase db;
    Transaction& tr = db.transaction();
    // The order is that of the keys, not of the rates: 7 percent has key 1 and 22 percent key 2,
    // the one rentalUnitKeySpelling uses. The rate 0 occurs twice and is told apart by ZWOLNIONA,
    // 'T' for ZW and 'N' for the plain zero rate.
    QCOMPARE(rows(tr, "select stawka, zwolniona, nazwa, kod_stawki, aktywna, firmy_id from stawki_vat "
                      "order by stawki_vat_pk"),
             (QStringList{"7.0000|N|7|B|T|1", "22.0000|N|22|A|T|1", "0.0000|T|ZW|E|T|1", "0.0000|N|0|D|T|1",
                          "3.0000|N|3|C|T|1"}));
    QCOMPARE(rows(tr, "select sposob_zap_pk, nazwa from fa_sposob_zap order by 1"),
             (QStringList{"1|Przelew", "2|Gotówka"}));
    // The texts are compared letter by letter: "korygująca" is written with its Polish letter
    // here, but without it in the document kinds.
    QCOMPARE(rows(tr, "select typdok_pk, co, nazwa, korekta, rodzaj from fa_typdok order by 1"),
             (QStringList{"1|FV|Faktura VAT|N|SP", "2|FVK|Faktura korygująca VAT|T|SP"}));
}

void TestSchema::singleRowsOfANewDatabase()
{
    test::TestDatabase db;
    Transaction& tr = db.transaction();
    // The name is expected with a plain L, as it is stored; documentView repeats the same spelling
    // in its expected row.
    QCOMPARE(rows(tr, "select mag_pk, nazwa, aktywny, nr from mag"), QStringList{"1|MAGAZYN GLÓWNY|T|1"});
    QCOMPARE(rows(tr, "select miejsce_pk, nazwa, aktywne from miejsce"), QStringList{"1|MAGAZYN|T"});
    // The only department, like the only work station, is named with a single blank, which the
    // brackets make visible.
    QCOMPARE(rows(tr, "select wydzial_pk, '[' || nazwa || ']' from wydzial"), QStringList{"1|[ ]"});
    QCOMPARE(rows(tr, "select stanowiskorob_pk, '[' || nazwa || ']' from stanowiskorob"),
             QStringList{"1|[ ]"});
    QCOMPARE(rows(tr, "select prze_oceny_pk, nazwa from prze_oceny"), QStringList{"1|bardzo dobra"});
    // The date itself is not a fixed value, so only its presence is compared; the condition comes
    // back as a boolean and reads "true".
    QCOMPARE(rows(tr, "select archiwum_dni, archiwum_dysk, archiwum_data, archiwizacja, kontrola_dni, "
                      "kontrola_data is not null, zeruj_dane_kod from konfig"),
             QStringList{"1|0|<null>|N|1|true|<null>"});
    QCOMPARE(rows(tr, "select firmy_pk, firmy_id, grp_kont_fk, wydaj_ponizej_stanow, styl_xp, autoryzacja, "
                      "ewidencaja_wartosciowa, fa_numeracja_typ from firmy"),
             QStringList{"1|1|1|N|T|N|N|0"});
    // The company's name is not pinned down, it only must not be blank.
    QVERIFY(!scalar(tr, "select nazwa from firmy").toString().trimmed().isEmpty());
    // A new database has no operator at all, which is why auditStamp inserts one before it adds an
    // OPERDOSTEP row.
    QCOMPARE(scalar(tr, "select count(*) from oper").toInt(), 0);
}

// The expected key is the highest seeded one plus 1, for example 16 + 1 = 17 for groups and 7 + 1
// = 8 for persons. A change to the seeded rows has to be followed here.
void TestSchema::generatorsContinueAfterSeededKeys_data()
{
    QTest::addColumn<QString>("insert");
    QTest::addColumn<QString>("keyQuery");
    QTest::addColumn<int>("expectedKey");
    // Group 1 is free, so a generator left at 0 would let this insert succeed with key 1. The test
    // would still notice, because the maximum would remain 16 instead of becoming 17.
    QTest::newRow("group") << "insert into grp_kont (nazwa) values ('PRACOWNICY')"
                           << "select max(grp_kont_pk) from grp_kont" << 17;
    QTest::newRow("person") << "insert into kont (nazwa) values ('NOWAK')"
                            << "select max(kont_pk) from kont" << 8;
    QTest::newRow("right") << "insert into operdefdostep (nazwa) values ('x')"
                           << "select max(operdefdostep_pk) from operdefdostep" << 25;
    QTest::newRow("kind") << "insert into rodzaj_dok (rodzaj, co) values ('X', 'X')"
                          << "select max(rodzaj_dok_pk) from rodzaj_dok" << 14;
    QTest::newRow("vat") << "insert into stawki_vat (stawka, zwolniona) values (8, 'N')"
                         << "select max(stawki_vat_pk) from stawki_vat" << 6;
    QTest::newRow("payment") << "insert into fa_sposob_zap (nazwa) values ('Karta')"
                             << "select max(sposob_zap_pk) from fa_sposob_zap" << 3;
    QTest::newRow("invoice type") << "insert into fa_typdok (co, rodzaj) values ('X', 'SP')"
                                  << "select max(typdok_pk) from fa_typdok" << 3;
    QTest::newRow("warehouse") << "insert into mag (nazwa, nr) values ('M2', 2)"
                               << "select max(mag_pk) from mag" << 2;
    QTest::newRow("place") << "insert into miejsce (nazwa) values ('HALA')"
                           << "select max(miejsce_pk) from miejsce" << 2;
    QTest::newRow("department") << "insert into wydzial (nazwa) values ('W2')"
                                << "select max(wydzial_pk) from wydzial" << 2;
    QTest::newRow("work station") << "insert into stanowiskorob (nazwa) values ('S2')"
                                  << "select max(stanowiskorob_pk) from stanowiskorob" << 2;
    QTest::newRow("mark") << "insert into prze_oceny (nazwa) values ('dobra')"
                          << "select max(prze_oceny_pk) from prze_oceny" << 2;
    QTest::newRow("company") << "insert into firmy (firmy_id, nazwa, grp_kont_fk) values (2, 'X', 1)"
                             << "select max(firmy_pk) from firmy" << 2;
}

void TestSchema::generatorsContinueAfterSeededKeys()
{
    QFETCH(QString, insert);
    QFETCH(QString, keyQuery);
    QFETCH(int, expectedKey);
    test::TestDatabase db;
    Transaction& tr = db.transaction();
    // Where the low keys are taken, a generator that was not moved on would hand out an existing
    // key, and this insert would already fail with a DbError.
    run(tr, insert);
    QCOMPARE(scalar(tr, keyQuery).toInt(), expectedKey);
}

// The values describe a second invoice compared with a first one of 2026, warehouse 1, type 1.
// Each accepted row changes just one of the three, which shows that every one of them belongs to
// the unique key.
void TestSchema::invoiceNumberUnique_data()
{
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("warehouse");
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("same number, year, warehouse and type") << 2026 << 1 << 1 << false;
    QTest::newRow("another year") << 2025 << 1 << 1 << true;
    QTest::newRow("another warehouse") << 2026 << 2 << 1 << true;
    QTest::newRow("another invoice type") << 2026 << 1 << 2 << true;
}

void TestSchema::invoiceNumberUnique()
{
    QFETCH(int, year);
    QFETCH(int, warehouse);
    QFETCH(int, type);
    QFETCH(bool, accepted);
    test::TestDatabase db;
    Transaction& tr = db.transaction();
    // Warehouse 2 is created with an explicit key, so the row for another warehouse refers to one
    // that exists.
    run(tr, "insert into mag (mag_pk, nazwa, nr) values (2, 'M2', 2)");
    // The number 7 and the text '7/FV' are the same for both invoices, so the accepted rows also
    // show that neither has to be unique by itself.
    const QString insert = "insert into fa_fa (fa_typdok_pk, nr, faktura, rok, mag_pk, firmy_id) "
                           "values (:t, 7, '7/FV', :r, :m, 1)";
    run(tr, insert, {{"t", 1}, {"r", 2026}, {"m", 1}});
    const auto refused = failure(tr, insert, {{"t", type}, {"r", year}, {"m", warehouse}});
    // The message is read only when there is an error, because an accepted insert leaves the
    // optional empty. On the refusing side a different error, such as a foreign key violation,
    // would not satisfy the test.
    if (accepted)
        QVERIFY2(!refused, refused ? qPrintable(refused->message()) : "");
    else
        QVERIFY(refused && refused->isUniqueViolation());
    // The count confirms the outcome in the table itself: the second invoice is there if it was
    // accepted, and otherwise only the first remains.
    QCOMPARE(scalar(tr, "select count(*) from fa_fa").toInt(), accepted ? 2 : 1);
}

void TestSchema::documentNumberUniqueInItsSeries_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("year");
    // The column is a QVariant and not an int so that a row can carry NULL, which stands for a
    // document without a number.
    QTest::addColumn<QVariant>("number");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("same series, same number") << "W" << 2026 << QVariant(5) << false;
    QTest::newRow("same series, next number") << "W" << 2026 << QVariant(6) << true;
    QTest::newRow("another kind") << "Z" << 2026 << QVariant(5) << true;
    QTest::newRow("another year") << "W" << 2025 << QVariant(5) << true;
    // Together with the unnumbered document the test inserts beforehand, this puts two NULL
    // numbers into one series. The uniqueness rule must not treat them as duplicates.
    QTest::newRow("not numbered yet") << "W" << 2026 << QVariant() << true;
}

void TestSchema::documentNumberUniqueInItsSeries()
{
    QFETCH(QString, kind);
    QFETCH(int, year);
    QFETCH(QVariant, number);
    QFETCH(bool, accepted);
    test::TestDatabase db;
    Transaction& tr = db.transaction();
    const QString insert =
        "insert into wyd (rozchod, rodzaj, dokument, mag_pk, rok) values ('T', :k, :n, 1, :r)";
    // The reference document: kind 'W', year 2026, number 5. The data rows are accepted or refused
    // against this one.
    run(tr, insert, {{"k", "W"}, {"n", 5}, {"r", 2026}});
    run(tr, insert, {{"k", "W"}, {"n", QVariant()}, {"r", 2026}}); // a document being written
    const auto refused = failure(tr, insert, {{"k", kind}, {"n", number}, {"r", year}});
    if (accepted)
        QVERIFY2(!refused, refused ? qPrintable(refused->message()) : "");
    else
        QVERIFY(refused && refused->isUniqueViolation());
}

// The key is spelled differently on the two sides: NAJEM_JADN_PK in NAJEM_JEDN itself,
// NAJEM_JEDN_PK in the price table that refers to it. SQL joining the two has to use both
// spellings.
void TestSchema::rentalUnitKeySpelling()
{
    test::TestDatabase db;
    Transaction& tr = db.transaction();
    run(tr, "insert into najem_jedn (nazwa) values ('DOBA')");
    const QVariant unit = scalar(tr, "select najem_jadn_pk from najem_jedn");
    QVERIFY(!unit.isNull());
    // The unit's generated key goes into the differently spelled column; VAT rate 2 is one of the
    // seeded rows.
    run(tr, "insert into najem_ceny (najem_jedn_pk, nazwa, stawka_vat_pk) values (:u, 'DOBOWY', 2)",
        {{"u", unit}});
    // The regular spelling must not exist in the unit table, not even as an additional column.
    QCOMPARE(columnType(tr, "NAJEM_JEDN", "NAJEM_JEDN_PK"), QStringLiteral("missing"));
    // VAT rate 2 exists and unit 999 does not, so the violation comes from the reference to the
    // unit.
    const auto refused =
        failure(tr, "insert into najem_ceny (najem_jedn_pk, nazwa, stawka_vat_pk) values (999, 'X', 2)");
    QVERIFY(refused && refused->isForeignKeyViolation());
}

// INSERT prepares a row where the new database has none and may hold several statements separated
// by semicolons. It is empty for tables that already have seeded rows. CHANGE has to modify
// exactly one row, because the test expects a count of 1.
void TestSchema::auditStamp_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("insert");
    QTest::addColumn<QString>("change");
    // The appended empty text leaves the name as it was; the update is expected to be recorded all
    // the same.
    QTest::newRow("OPERDEFDOSTEP")
        << "OPERDEFDOSTEP"
        << ""
        << "update operdefdostep set nazwa = nazwa || '' where operdefdostep_pk = 1";
    // The operator comes first because the access row refers to it by its key.
    QTest::newRow("OPERDOSTEP") << "OPERDOSTEP"
                                << "insert into oper (oper_pk, login) values (1, 'ADMIN'); "
                                   "insert into operdostep (oper_pk, operdefdostep_pk) values (1, 1)"
                                << "update operdostep set operdefdostep_pk = 2";
    QTest::newRow("ZLECENIE") << "ZLECENIE"
                              << "insert into zlecenie (zlecenie, nazwa) values ('Z1', 'WAŁ')"
                              << "update zlecenie set nazwa = 'OŚ'";
    QTest::newRow("STAWKI_VAT") << "STAWKI_VAT"
                                << ""
                                << "update stawki_vat set aktywna = 'N' where stawki_vat_pk = 1";
    QTest::newRow("FIRMY_BANKI") << "FIRMY_BANKI"
                                 << "insert into firmy_banki (firmy_pk, bank) values (1, 'PKO')"
                                 << "update firmy_banki set bank = 'BPH'";
}

void TestSchema::auditStamp()
{
    QFETCH(QString, table);
    QFETCH(QString, insert);
    QFETCH(QString, change);
    test::TestDatabase db;
    Transaction& tr = db.transaction();
    // The text is cut at every semicolon, so none may stand inside a literal. An empty text gives
    // no parts and nothing is run.
    for (const QString& sql : insert.split(u';', Qt::SkipEmptyParts))
        run(tr, sql.trimmed());
    // The count is in column 0 and the earliest modification date in column 2. With no row marked
    // 'U' the count is 0 and the minimum is NULL.
    const QString state = QStringLiteral("select count(*), min(type_modify), min(data_pop) from %1 "
                                         "where type_modify = 'U'")
                              .arg(table);

    // an export touches LAST_EXPORT only: no modification is recorded
    run(tr, QStringLiteral("update %1 set last_export = current_timestamp").arg(table));
    // This half has to run before the real change: once a row carries the mark and the date, an
    // export that wrongly set them could no longer be noticed.
    QCOMPARE(scalar(tr, state).toInt(), 0);
    QVERIFY(
        scalar(tr, QStringLiteral("select count(*) from %1 where data_pop is not null").arg(table)).toInt() ==
        0);

    run(tr, change);
    // The statement itself is kept, and not just a scalar, because two columns of the same row are
    // examined.
    Statement st = run(tr, state);
    QVERIFY(st.next());
    QCOMPARE(st.value(0).toInt(), 1);
    QVERIFY(!st.isNull(2));
}

void TestSchema::documentView()
{
    test::TestDatabase db;
    Transaction& tr = db.transaction();
    // The position of the columns is checked along with their names, and the names are taken as
    // they stand, DOKUMNET_OPIS included.
    QCOMPARE(
        column(tr,
               "select rdb$field_name from rdb$relation_fields where rdb$relation_name = 'WIDOK_DOKUMENTY' "
               "order by rdb$field_position"),
        (QStringList{"RODZAJ",
                     "DOKUMENT_RODZAJ",
                     "DOKUMNET_OPIS",
                     "DOKUMENT_NR",
                     "DATA",
                     "TERMIN",
                     "CEL",
                     "NR_PRZYCHODU",
                     "KONTRAHENT_NR",
                     "KONTRAHENT_ID",
                     "KONTRAHENT_NAZWA",
                     "KONTRAHENT_ULICA",
                     "KONTRAHENT_MIASTO",
                     "MIEJSCE_UZYTKOWANIA",
                     "ZLECENIE_NR",
                     "ZLECENIE_NAZWA",
                     "MAGAZYN_NR",
                     "MAGAZYN_NAZWA",
                     "DOKUMENT_ROK",
                     "KOSZT_UBOCZNY",
                     "KARTA_MAGN",
                     "KARTOTEKA_INDEKS",
                     "KARTOTEKA_NAZWA",
                     "KARTOTEKA_OPIS",
                     "ROZCHOD",
                     "PRZYCHOD",
                     "CENA_ZAKUPU"}));

    // Card, person and order get fixed keys 10, 20 and 30, so the document statements can name
    // them without reading generated keys back.
    run(tr,
        "insert into narz (narz_pk, indeks, nazwa, opis, mag_pk) values (10, 'I-1', 'WIERTŁO', 'FI 6', 1)");
    // Surname and first name are stored in separate columns; the view is expected to join them as
    // "KOWALSKI JAN".
    run(tr, "insert into kont (kont_pk, kont, id, nazwa, nazwa2, ulica, miasto) "
            "values (20, 4, 'JK', 'KOWALSKI', 'JAN', 'DŁUGA 1', 'ŁÓDŹ')");
    run(tr, "insert into zlecenie (zlecenie_pk, zlecenie, nazwa) values (30, 'Z/1', 'WAŁ')");
    // :w appears twice and is bound once by name, so the document's number equals its key. Place
    // and order are parameters because they are the two references left empty in turn.
    const QString doc =
        "insert into wyd (wyd_pk, rozchod, rodzaj, dokument, rodzaj_dok_pk, kont_pk, data, mag_pk, "
        "rok, miejsce_pk, zlecenie_pk) values (:w, 'T', 'W', :w, 1, 20, '2026-03-02', 1, 2026, :m, :z)";
    run(tr, doc, {{"w", 1}, {"m", 1}, {"z", 30}});
    run(tr, doc, {{"w", 2}, {"m", QVariant()}, {"z", 30}}); // no place of use
    run(tr, doc, {{"w", 3}, {"m", 1}, {"z", QVariant()}});  // no work order
    // Every document gets a line of its own, so a document missing from the view is missing
    // because of its empty reference and not for want of a line.
    for (int w : {1, 2, 3})
        run(tr, "insert into wydp (wyd_pk, narz_pk, rozchod, cena_zakupu) values (:w, 10, 2.5, 3.1)",
            {{"w", w}});
    // Three documents were entered and one row is expected: the view leaves out a document without
    // a place of use or without a work order. The receipt quantity was not given and reads 0.000,
    // and the price 3.1 shows the four decimals of its column.
    QCOMPARE(
        rows(
            tr,
            "select rodzaj, dokument_rodzaj, dokumnet_opis, dokument_nr, kontrahent_nr, kontrahent_nazwa, "
            "kontrahent_miasto, miejsce_uzytkowania, zlecenie_nr, zlecenie_nazwa, magazyn_nr, magazyn_nazwa, "
            "dokument_rok, kartoteka_indeks, kartoteka_nazwa, kartoteka_opis, rozchod, przychod, cena_zakupu "
            "from widok_dokumenty"),
        QStringList{"W|Rw|Wydanie z magazynu|1|4|KOWALSKI JAN|ŁÓDŹ|MAGAZYN|Z/1|WAŁ|1|MAGAZYN GLÓWNY|2026|I-1|"
                    "WIERTŁO|FI 6|2.500|0.000|3.1000"});
}

void TestSchema::polishSorting_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("sorted");
    // The order by code unit would put Ą behind Z; the Polish order wants it directly after A.
    QTest::newRow("A, Ą, B") << QStringList{"B", "Ą", "A"} << QStringList{"A", "Ą", "B"};
    QTest::newRow("L, Ł, M") << QStringList{"M", "Ł", "L"} << QStringList{"L", "Ł", "M"};
    // Covers the letters with two neighbours: Z comes before Ź and Ź before Ż, so ŹRÓDŁO precedes
    // ŻABA although its second letter is later in the alphabet.
    QTest::newRow("words") << QStringList{"ŻABA", "ZEGAR", "ŹRÓDŁO", "SOWA", "ŚRUBA", "CZOP", "ĆWIEK"}
                           << QStringList{"CZOP", "ĆWIEK", "SOWA", "ŚRUBA", "ZEGAR", "ŹRÓDŁO", "ŻABA"};
}

void TestSchema::polishSorting()
{
    QFETCH(QStringList, names);
    QFETCH(QStringList, sorted);
    test::TestDatabase db;
    Transaction& tr = db.transaction();
    // The names are given out of order in every data row, so returning them in the order of
    // insertion would not pass.
    for (const QString& name : names)
        run(tr, "insert into narz (nazwa, mag_pk) values (:n, 1)", {{"n", name}});
    // The server does the sorting, by the collation of the column; the test does not sort anything
    // itself.
    QCOMPARE(column(tr, "select nazwa from narz order by nazwa"), sorted);
}

// Each of the nine Polish letters has to be converted; a conversion limited to ASCII would leave
// them small.
void TestSchema::polishUpperCase_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("upper");
    QTest::newRow("all nine letters") << "ąćęłńóśźż"
                                      << "ĄĆĘŁŃÓŚŹŻ";
    QTest::newRow("sentence") << "zażółć gęślą jaźń"
                              << "ZAŻÓŁĆ GĘŚLĄ JAŹŃ";
}

void TestSchema::polishUpperCase()
{
    QFETCH(QString, text);
    QFETCH(QString, upper);
    test::TestDatabase db;
    Transaction& tr = db.transaction();
    run(tr, "insert into kont (nazwa) values (:n)", {{"n", text}});
    // KONT already has its built-in rows, so the new one is picked out by its text. The condition
    // also requires that the letters come through storage unchanged.
    QCOMPARE(scalar(tr, "select upper(nazwa) from kont where nazwa = :n", {{"n", text}}).toString(), upper);
}

// A main function with a QCoreApplication and no GUI. The moc file is included below because a
// class with Q_OBJECT declared in a .cpp file needs its generated code in the same translation
// unit.
QTEST_GUILESS_MAIN(TestSchema)
#include "tst_schema.moc"
