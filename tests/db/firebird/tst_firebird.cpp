/*
 * Runs the Firebird layer against a real engine: connecting, preparing and executing SQL,
 * converting values both ways, and ending transactions. The tests work on a new empty database
 * held in m_db, where they create what tables they need. Since a transaction sees its own
 * uncommitted rows, checks of what was really stored or discarded go through another transaction
 * or attachment, often by way of count(). Functions ending in _data supply rows for the test of
 * the same name. The last test needs a server named by environment variables and is otherwise
 * skipped or failed.
 */
#include "core/decimal.h"
#include "db/firebird/attachment.h"
#include "db/firebird/dberror.h"
#include "db/firebird/statement.h"
#include "db/firebird/transaction.h"
#include "db/firebird/win1250.h"
#include "support/emptydatabase.h"

#include <QDateTime>
#include <QFileInfo>
#include <QTest>
#include <ibase.h>
#include <memory>

using namespace stelmar;
using namespace stelmar::db;
using stelmar::test::EmptyDatabase;

namespace {

// Runs a query with parameters bound by name and returns the first column of its first row;
// further rows are ignored. No row at all throws, so it cannot be mistaken for a NULL, which comes
// back as an invalid QVariant. The statement is local, so its cursor does not outlive the call.
QVariant scalar(Transaction& tr, const QString& sql, const QVariantMap& params = {})
{
    Statement st(tr, sql);
    for (auto it = params.begin(); it != params.end(); ++it)
        st.bind(it.key(), it.value());
    st.execute();
    if (!st.next())
        throw std::runtime_error("no row");
    return st.value(0);
}

// Counts in a transaction of its own, so uncommitted rows of other transactions are not included.
// That makes it the check for whether a commit or rollback took effect. The table name becomes
// part of the SQL text, as a parameter cannot stand for it.
qint64 count(Attachment& att, const QString& table)
{
    Transaction tr(att);
    return scalar(tr, QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toLongLong();
}

} // namespace

// QTest finds the private slots by name: init() and cleanup() run around each test and each data
// row, and a function ending in _data runs before its test to fill the table that QFETCH reads.
class TestFirebird : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void createConnectDrop();
    void createRefusesExistingFile();
    void connectFailures_data();
    void connectFailures();
    void decimalRoundTrip_data();
    void decimalRoundTrip();
    void typesRoundTrip_data();
    void typesRoundTrip();
    void columnsByAlias();
    void polishText();
    void refusesTextOutsideWin1250_data();
    void refusesTextOutsideWin1250();
    void win1250Table();
    void parseParameters_data();
    void parseParameters();
    void namedParameters();
    void typedTextStaysData();
    void parameterErrors();
    void prepareErrorNamesTheSql();
    void returningWithKeyFromTrigger();
    void procedures();
    void generators();
    void badGeneratorNames_data();
    void badGeneratorNames();
    void uniqueViolation();
    void commitRetainingKeepsTransaction();
    void rollbackDiscards();
    void destructorNeverCommits();
    void scopeRollsBackOnException();
    void lockConflict_data();
    void lockConflict();
    void twoDatabaseTransaction_data();
    void twoDatabaseTransaction();
    void serverRoundTrip();

private:
    // Null outside the span from init() to cleanup(). The _data functions run before init(), so
    // they must not use it.
    std::unique_ptr<EmptyDatabase> m_db;
};

// A new database for each data row as well, which is why so many tests can create a table called T
// without dropping it.
void TestFirebird::init()
{
    m_db = std::make_unique<EmptyDatabase>();
}

void TestFirebird::cleanup()
{
    m_db.reset();
}

// Follows one database through its whole life: created by init(), disconnected, connected again,
// moved between Attachment objects and finally dropped, with the file checked at both ends.
void TestFirebird::createConnectDrop()
{
    const ConnectionParams params = m_db->params();
    QVERIFY(params.isEmbedded());
    // Without a server the connection string is the bare path; serverRoundTrip() checks the form
    // with a server in front.
    QCOMPARE(params.databaseString(), params.path);
    QVERIFY(m_db->attachment().isConnected());
    QCOMPARE(m_db->attachment().defaultCharacterSet(), QStringLiteral("WIN1250"));
    QVERIFY(QFileInfo::exists(params.path));
    // Firebird refuses to drop a database while others are attached, so the fixture's own
    // attachment has to go before dropDatabase() below.
    m_db->attachment().disconnect();
    QVERIFY(!m_db->attachment().isConnected());

    Attachment att = Attachment::connect(params);
    QVERIFY(att.isConnected());
    QCOMPARE(att.defaultCharacterSet(), QStringLiteral("WIN1250"));
    QCOMPARE(att.params().path, params.path);
    {
        Transaction tr(att);
        QCOMPARE(scalar(tr, QStringLiteral("SELECT RDB$CHARACTER_SET_NAME FROM RDB$DATABASE")).toString(),
                 QStringLiteral("WIN1250"));
        QCOMPARE(scalar(tr, QStringLiteral("SELECT MON$SQL_DIALECT FROM MON$DATABASE")).toInt(), 3);
        QCOMPARE(scalar(tr, QStringLiteral("SELECT MON$PAGE_SIZE FROM MON$DATABASE")).toInt(), 8192);
        // The database stores WIN1250 but the connection uses UTF8, so the server converts text in
        // both directions.
        QCOMPARE(scalar(tr, QStringLiteral(
                                "SELECT C.RDB$CHARACTER_SET_NAME FROM MON$ATTACHMENTS A JOIN "
                                "RDB$CHARACTER_SETS C ON C.RDB$CHARACTER_SET_ID = A.MON$CHARACTER_SET_ID "
                                "WHERE A.MON$ATTACHMENT_ID = CURRENT_CONNECTION"))
                     .toString(),
                 QStringLiteral("UTF8"));
        Transaction moved(att); // moving the attachment keeps its transactions working
        Attachment other = std::move(att);
        QVERIFY(!att.isConnected());
        // The transaction must follow the handle to its new owner; still pointing at att would
        // leave it with the emptied object.
        QCOMPARE(&moved.attachment(), &other);
        QCOMPARE(scalar(moved, QStringLiteral("SELECT 1 FROM RDB$DATABASE")).toInt(), 1);
        // Moved back because other is destroyed at the end of this block, while att is still
        // needed to drop the database.
        att = std::move(other);
    }
    // Both transactions ended with the block above, so nothing is open on the attachment when the
    // database is dropped.
    att.dropDatabase();
    QVERIFY(!att.isConnected());
    QVERIFY(!QFileInfo::exists(params.path));
}

// The parameters are those of the database init() has just created, so its file is there. The
// refusal must name the path, and the old database must still work afterwards.
void TestFirebird::createRefusesExistingFile()
{
    try {
        Attachment::createDatabase(m_db->params());
        QFAIL("a database was created over an existing file");
    } catch (const DbError& e) {
        QVERIFY2(e.message().contains(m_db->params().path), qPrintable(e.message()));
    }
    // The existing database is untouched.
    m_db->exec(QStringLiteral("CREATE TABLE T (A INTEGER)"));
    QCOMPARE(count(m_db->attachment(), QStringLiteral("T")), 0);
}

// Paths are relative to the test's own directory. The three rows fail at different points: no
// file, no folder, and a file that exists but has the wrong content.
void TestFirebird::connectFailures_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("missing file") << QStringLiteral("missing.fdb");
    QTest::newRow("missing folder") << QStringLiteral("no/such/folder/x.fdb");
    QTest::newRow("not a database") << QStringLiteral("plain.txt");
}

void TestFirebird::connectFailures()
{
    QFETCH(QString, path);
    // Written for every row, though just the "not a database" row opens it.
    QFile plain(m_db->directory() + QStringLiteral("/plain.txt"));
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.write("not a database\n");
    plain.close();
    ConnectionParams params;
    params.path = m_db->directory() + u'/' + path;
    try {
        Attachment::connect(params);
        QFAIL("connected to a database that is not there");
    } catch (const DbError& e) {
        QVERIFY2(
            e.message().startsWith(QStringLiteral("Nie można połączyć się z bazą danych ") + params.path),
            qPrintable(e.message()));
        // The error must carry a Firebird code even when the cause is simply a missing file.
        QVERIFY(e.gdsCode() != 0);
        // what() holds the message as UTF-8, so its Polish letters survive the trip through
        // std::exception.
        QCOMPARE(QString::fromUtf8(e.what()), e.message());
    }
}

// The column "read" gives the text expected back, which always shows the column's full number of
// decimals.
void TestFirebird::decimalRoundTrip_data()
{
    QTest::addColumn<QString>("columnType");
    QTest::addColumn<QString>("written");
    QTest::addColumn<QString>("read");
    // Eighteen significant digits are more than a double can hold, so a conversion through double
    // anywhere on the way would change the last ones.
    QTest::newRow("18,4 large") << "NUMERIC(18,4)"
                                << "12345678901234.5678"
                                << "12345678901234.5678";
    QTest::newRow("18,4 large negative") << "NUMERIC(18,4)"
                                         << "-12345678901234.5678"
                                         << "-12345678901234.5678";
    QTest::newRow("18,4 tiny negative") << "NUMERIC(18,4)"
                                        << "-0.0001"
                                        << "-0.0001";
    QTest::newRow("12,3") << "NUMERIC(12,3)"
                          << "-123456789.123"
                          << "-123456789.123";
    // Firebird keeps NUMERIC as a whole number with a scale. For 2.5 in a column with three
    // decimals that is 2500, which reads back as 2.500.
    QTest::newRow("12,3 from fewer decimals") << "NUMERIC(12,3)"
                                              << "2.5"
                                              << "2.500";
    QTest::newRow("12,3 from a whole number") << "NUMERIC(12,3)"
                                              << "2"
                                              << "2.000";
    QTest::newRow("18,4 from a negative whole number") << "NUMERIC(18,4)"
                                                       << "-7"
                                                       << "-7.0000";
    // 1.0005 is 1000.5 thousandths, exactly half way, and must become 1001. Cutting off would give
    // 1.000, and so would rounding half to even.
    QTest::newRow("12,3 rounds") << "NUMERIC(12,3)"
                                 << "1.0005"
                                 << "1.001";
    // Up to nine digits fit a 32-bit integer: the stored number here is -123456789. The next row
    // does the same for 16 bits with -999.
    QTest::newRow("decimal 9,2 (integer storage)") << "DECIMAL(9,2)"
                                                   << "-1234567.89"
                                                   << "-1234567.89";
    QTest::newRow("numeric 4,1 (smallint storage)") << "NUMERIC(4,1)"
                                                    << "-99.9"
                                                    << "-99.9";
}

void TestFirebird::decimalRoundTrip()
{
    QFETCH(QString, columnType);
    QFETCH(QString, written);
    QFETCH(QString, read);
    m_db->exec(QStringLiteral("CREATE TABLE T (V %1)").arg(columnType));
    Transaction tr(m_db->attachment());
    Statement ins(tr, QStringLiteral("INSERT INTO T (V) VALUES (:v)"));
    // The result of fromString() is dereferenced without a check, so each text in the data rows
    // has to be a valid decimal.
    ins.bind(QStringLiteral("v"), QVariant::fromValue(*Decimal::fromString(written))).execute();
    QCOMPARE(ins.rowsAffected(), 1);
    tr.commit();
    // The commit ended the transaction, and this statement starts it again, so the same object can
    // be used for reading.
    const QVariant v = scalar(tr, QStringLiteral("SELECT V FROM T"));
    // Equal text is not enough; the value must arrive as a Decimal and not as a double or a
    // string.
    QCOMPARE(v.metaType(), QMetaType::fromType<Decimal>());
    QCOMPARE(v.value<Decimal>().toString(), read);
    // The value also finds its row when used as a filter.
    QCOMPARE(scalar(tr, QStringLiteral("SELECT COUNT(*) FROM T WHERE V = :v"),
                    {{QStringLiteral("v"), QVariant::fromValue(*Decimal::fromString(read))}})
                 .toInt(),
             1);
}

// "written" is what is bound and "read" is what must come back, with the same type. They differ
// where the column decides the type: a date gains midnight, true in an INTEGER becomes 1, and the
// text 42 becomes a number.
void TestFirebird::typesRoundTrip_data()
{
    QTest::addColumn<QString>("columnType");
    QTest::addColumn<QVariant>("written");
    QTest::addColumn<QVariant>("read");
    const QString polish = QStringLiteral("Zażółć gęślą jaźń – ŻÓŁW €");
    // 9000 pieces of six characters, nine bytes each in UTF-8, make 81000 bytes. A blob segment
    // holds at most 65535, so the text needs several, and a segment border may fall inside a
    // two-byte letter.
    QString longText;
    for (int i = 0; i < 9000; ++i)
        longText += QStringLiteral("łódź%1 ").arg(i % 10);
    // Every byte value, zero included, and 70000 bytes in total, again more than one segment can
    // hold.
    QByteArray binary;
    for (int i = 0; i < 70000; ++i)
        binary += char(i % 256);

    QTest::newRow("date") << "DATE" << QVariant(QDate(2024, 2, 29)) << QVariant(QDate(2024, 2, 29));
    QTest::newRow("old date") << "DATE" << QVariant(QDate(1899, 12, 30)) << QVariant(QDate(1899, 12, 30));
    const QDateTime ts(QDate(2023, 12, 31), QTime(23, 59, 58, 123));
    QTest::newRow("timestamp") << "TIMESTAMP" << QVariant(ts) << QVariant(ts);
    QTest::newRow("time") << "TIME" << QVariant(QTime(7, 5, 3, 250)) << QVariant(QTime(7, 5, 3, 250));
    QTest::newRow("date into timestamp")
        << "TIMESTAMP" << QVariant(QDate(2020, 1, 2)) << QVariant(QDateTime(QDate(2020, 1, 2), QTime(0, 0)));
    QTest::newRow("text blob polish") << "BLOB SUB_TYPE TEXT" << QVariant(polish) << QVariant(polish);
    QTest::newRow("text blob long") << "BLOB SUB_TYPE TEXT" << QVariant(longText) << QVariant(longText);
    QTest::newRow("binary blob") << "BLOB SUB_TYPE BINARY" << QVariant(binary) << QVariant(binary);
    QTest::newRow("varchar polish") << "VARCHAR(40)" << QVariant(polish) << QVariant(polish);
    // The server pads CHAR(6) with blanks, four of them here, and they must be gone after reading.
    QTest::newRow("char trimmed") << "CHAR(6)" << QVariant(QStringLiteral("Łą"))
                                  << QVariant(QStringLiteral("Łą"));
    QTest::newRow("char T/N flag") << "CHAR(1)" << QVariant(QStringLiteral("T"))
                                   << QVariant(QStringLiteral("T"));
    QTest::newRow("empty string is not null")
        << "VARCHAR(5)" << QVariant(QStringLiteral("")) << QVariant(QStringLiteral(""));
    QTest::newRow("integer") << "INTEGER" << QVariant(-2147483647) << QVariant(-2147483647);
    QTest::newRow("smallint") << "SMALLINT" << QVariant(-32768) << QVariant(-32768);
    // This is 2^53 + 1, the first positive whole number a double cannot represent, so a detour
    // through double would show.
    QTest::newRow("bigint") << "BIGINT" << QVariant(qint64(9007199254740993))
                            << QVariant(qint64(9007199254740993));
    QTest::newRow("bool into integer") << "INTEGER" << QVariant(true) << QVariant(1);
    QTest::newRow("boolean") << "BOOLEAN" << QVariant(true) << QVariant(true);
    QTest::newRow("double") << "DOUBLE PRECISION" << QVariant(0.1) << QVariant(0.1);
    QTest::newRow("number from text") << "INTEGER" << QVariant(QStringLiteral("42")) << QVariant(42);
    QTest::newRow("null integer") << "INTEGER" << QVariant() << QVariant();
    QTest::newRow("explicit nullptr") << "VARCHAR(5)" << QVariant::fromValue(nullptr) << QVariant();
    QTest::newRow("null blob") << "BLOB SUB_TYPE TEXT" << QVariant() << QVariant();
    // The length 3 is given because QByteArray would otherwise stop at the leading zero byte.
    QTest::newRow("octets") << "VARCHAR(4) CHARACTER SET OCTETS" << QVariant(QByteArray("\x00\xff\x10", 3))
                            << QVariant(QByteArray("\x00\xff\x10", 3));
}

void TestFirebird::typesRoundTrip()
{
    QFETCH(QString, columnType);
    QFETCH(QVariant, written);
    QFETCH(QVariant, read);
    m_db->exec(QStringLiteral("CREATE TABLE T (V %1)").arg(columnType));
    Transaction tr(m_db->attachment());
    Statement(tr, QStringLiteral("INSERT INTO T (V) VALUES (:v)"))
        .bind(QStringLiteral("v"), written)
        .execute();
    tr.commit();

    Attachment other = m_db->connectAgain(); // read through another attachment: really stored
    Transaction tr2(other);
    Statement sel(tr2, QStringLiteral("SELECT V FROM T"));
    sel.execute();
    QVERIFY(sel.next());
    const QVariant v = sel.value(0);
    QCOMPARE(sel.isNull(0), !read.isValid());
    // Compared separately because QVariant's equality converts between number types, so an int and
    // a 64-bit integer of the same value would pass as equal.
    QCOMPARE(v.metaType(), read.metaType());
    QCOMPARE(v, read);
    QVERIFY(!sel.next());
}

// Columns are described as soon as the statement is prepared, but values need a fetched row.
// Firebird turns unquoted aliases into upper case, so Jeden is reported as JEDEN, and lookups by
// name must ignore case.
void TestFirebird::columnsByAlias()
{
    Transaction tr(m_db->attachment());
    Statement st(
        tr, QStringLiteral("SELECT 1 AS Jeden, CAST(NULL AS VARCHAR(3)) AS pusty, 'x' FROM RDB$DATABASE"));
    QCOMPARE(st.columnCount(), 3);
    QCOMPARE(st.columnName(0), QStringLiteral("JEDEN"));
    QVERIFY(st.hasCursor());
    st.execute();
    QVERIFY_THROWS_EXCEPTION(DbError, st.value(0)); // no row fetched yet
    QVERIFY(st.next());
    QCOMPARE(st.value(QStringLiteral("jeden")).toInt(), 1);
    QVERIFY(st.isNull(QStringLiteral("Pusty")));
    QVERIFY(!st.value(QStringLiteral("PUSTY")).isValid());
    QCOMPARE(st.columnIndex(QStringLiteral("nic")), -1);
    // A wrong column is a mistake in the calling code and throws std::out_of_range, unlike the
    // missing row above, which throws DbError. Only columnIndex() answers an unknown name with -1.
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, st.value(QStringLiteral("nic")));
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, st.value(3));
    QVERIFY(!st.next());
    // Executing again gives the rows again.
    st.execute();
    QVERIFY(st.next());
    QCOMPARE(st.value(2).toString(), QStringLiteral("x"));
}

// Checks that the server knows Polish letters, in changing case and in sorting, and not merely
// that it returns the same bytes.
void TestFirebird::polishText()
{
    m_db->exec(QStringLiteral("CREATE TABLE T (S VARCHAR(30))"));
    Transaction tr(m_db->attachment());
    const QString phrase = QStringLiteral("zażółć gęślą jaźń");
    // The CAST gives the parameter a type and a character set; on its own, :s inside UPPER would
    // have neither.
    QCOMPARE(scalar(tr,
                    QStringLiteral(
                        "SELECT UPPER(CAST(:s AS VARCHAR(30) CHARACTER SET WIN1250)) FROM RDB$DATABASE"),
                    {{QStringLiteral("s"), phrase}})
                 .toString(),
             QStringLiteral("ZAŻÓŁĆ GĘŚLĄ JAŹŃ"));

    Statement ins(tr, QStringLiteral("INSERT INTO T (S) VALUES (:s)"));
    // Inserted out of order, so the sorted results below cannot come from insertion order.
    for (const char* s : {"M", "Ł", "B", "Ą", "L", "A", "ć", "c", "d", "ż", "ź", "z"})
        ins.bind(QStringLiteral("s"), QString::fromUtf8(s)).execute();
    ins.bind(QStringLiteral("s"), phrase).execute();
    tr.commit();

    QCOMPARE(
        scalar(tr, QStringLiteral("SELECT UPPER(S) FROM T WHERE S = :s"), {{QStringLiteral("s"), phrase}})
            .toString(),
        QStringLiteral("ZAŻÓŁĆ GĘŚLĄ JAŹŃ"));
    QStringList upper;
    // CHAR_LENGTH leaves out the 17-character phrase, and comparing S with UPPER(S) splits the
    // letters into capitals here and small ones in the next query.
    Statement sel(tr, QStringLiteral("SELECT S FROM T WHERE CHAR_LENGTH(S) = 1 AND S = UPPER(S) ORDER BY S"));
    sel.execute();
    while (sel.next())
        upper << sel.value(0).toString();
    // Plain WIN1250 byte order would put Ł and Ą after M; Polish order places each right after its
    // base letter.
    QCOMPARE(upper, QStringList({"A", "Ą", "B", "L", "Ł", "M"}));
    QStringList lower;
    Statement sel2(tr,
                   QStringLiteral("SELECT S FROM T WHERE CHAR_LENGTH(S) = 1 AND S <> UPPER(S) ORDER BY S"));
    sel2.execute();
    while (sel2.next())
        lower << sel2.value(0).toString();
    QCOMPARE(lower, QStringList({"c", "ć", "d", "z", "ź", "ż"}));
}

// "refused" is the list the message must end with, joined by a comma and a blank. In łøł the
// Polish letters are fine and just ø is named. The emoji takes two UTF-16 units but has to be
// reported as one character.
void TestFirebird::refusesTextOutsideWin1250_data()
{
    QTest::addColumn<QString>("columnType");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("refused");
    QTest::newRow("varchar") << "VARCHAR(20)" << QStringLiteral("Søren ½") << QStringLiteral("ø, ½");
    QTest::newRow("char") << "CHAR(10)" << QStringLiteral("łøł") << QStringLiteral("ø");
    QTest::newRow("text blob") << "BLOB SUB_TYPE TEXT" << QStringLiteral("ok ø") << QStringLiteral("ø");
    QTest::newRow("emoji") << "VARCHAR(20)" << QStringLiteral("klucz 🔑") << QStringLiteral("🔑");
}

void TestFirebird::refusesTextOutsideWin1250()
{
    QFETCH(QString, columnType);
    QFETCH(QString, text);
    QFETCH(QString, refused);
    m_db->exec(QStringLiteral("CREATE TABLE T (ID INTEGER, S %1)").arg(columnType));
    Transaction tr(m_db->attachment());
    Statement ins(tr, QStringLiteral("INSERT INTO T (ID, S) VALUES (:id, :s)"));
    ins.bind(QStringLiteral("id"), 1).bind(QStringLiteral("s"), QStringLiteral("dobry"));
    ins.execute();
    try {
        // The same statement has already stored a good row, so the refusal has to come from the
        // new text alone.
        ins.bind(QStringLiteral("id"), 2).bind(QStringLiteral("s"), text).execute();
        QFAIL("text outside WIN1250 was accepted");
    } catch (const DbError& e) {
        QVERIFY(e.isTransliteration());
        QCOMPARE(e.message(),
                 QStringLiteral("Tekst zawiera znaki, których baza danych nie może zapisać: ") + refused);
    }
    // The refusal must not end the transaction: the good row is still committed, and it is the one
    // row counted below.
    tr.commit();
    QCOMPARE(count(m_db->attachment(), QStringLiteral("T")), 1);
}

void TestFirebird::win1250Table()
{
    // Every character our table accepts is accepted by the server, and the server's refusals match.
    QString all;
    // The upper bound lies well above the typographic signs and the euro, 0x20AC, which WIN1250
    // keeps in its upper half. The control character 0x7F is left out of the round trip.
    for (char32_t c = 0x20; c < 0x3000; ++c)
        if (isWin1250Encodable(c) && c != 0x7F)
            all += QString::fromUcs4(&c, 1);
    // 95 printable ASCII characters from 0x20 to 0x7E, plus 123 from the upper half, where five of
    // the 128 positions are unassigned.
    QCOMPARE(all.size(), 95 + 123);
    m_db->exec(QStringLiteral("CREATE TABLE T (S VARCHAR(300))"));
    Transaction tr(m_db->attachment());
    Statement(tr, QStringLiteral("INSERT INTO T (S) VALUES (:s)")).bind(QStringLiteral("s"), all).execute();
    QCOMPARE(scalar(tr, QStringLiteral("SELECT S FROM T")).toString(), all);
    // ø occurs twice in the input but is listed once, in order of first appearance.
    QCOMPARE(charactersOutsideWin1250(u"aøbøc½"), QStringLiteral("ø½"));
    // Refused before it reaches the server, even where the server would take it.
    Statement utf8(tr, QStringLiteral("SELECT CAST(:s AS VARCHAR(5) CHARACTER SET UTF8) FROM RDB$DATABASE"));
    QVERIFY_THROWS_EXCEPTION(DbError, utf8.bind(QStringLiteral("s"), QStringLiteral("ø")).execute());
    // The statement stays usable after a refused value; binding another one and executing is
    // enough.
    utf8.bind(QStringLiteral("s"), QStringLiteral("ż")).execute();
    QVERIFY(utf8.next());
    QCOMPARE(utf8.value(0).toString(), QStringLiteral("ż"));
    QVERIFY(!isWin1250Encodable(0x0081));
    QVERIFY(isWin1250Encodable(0x20AC));
}

// "sent" is the SQL with each parameter turned into a question mark. "names" has one entry per
// question mark in the same order, with an empty string for one that was positional from the
// start.
void TestFirebird::parseParameters_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("sent");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("plain") << "SELECT * FROM T WHERE A = :a AND B = :Bee_1"
                           << "SELECT * FROM T WHERE A = ? AND B = ?" << QStringList{"a", "Bee_1"};
    // One name used twice takes two places; binding by name later has to fill both.
    QTest::newRow("same name twice") << "UPDATE T SET A = :x WHERE B = :x"
                                     << "UPDATE T SET A = ? WHERE B = ?" << QStringList{"x", "x"};
    QTest::newRow("positional mixed") << "VALUES (?, :n, ?)"
                                      << "VALUES (?, ?, ?)" << QStringList{"", "n", ""};
    QTest::newRow("string literal") << "SELECT ':x', 'it''s :y' FROM T WHERE A=:z"
                                    << "SELECT ':x', 'it''s :y' FROM T WHERE A=?" << QStringList{"z"};
    QTest::newRow("quoted identifier") << "SELECT \":x\" FROM T"
                                       << "SELECT \":x\" FROM T" << QStringList{};
    // The comment ends at the line break, so :x and ? inside it stay as text while :a on the next
    // line is a parameter.
    QTest::newRow("line comment") << "SELECT 1 -- :x ?\nFROM T WHERE A = :a"
                                  << "SELECT 1 -- :x ?\nFROM T WHERE A = ?" << QStringList{"a"};
    QTest::newRow("block comment") << "SELECT /* :x ? */ :a FROM T"
                                   << "SELECT /* :x ? */ ? FROM T" << QStringList{"a"};
    QTest::newRow("double colon") << "SELECT a::b FROM T"
                                  << "SELECT a::b FROM T" << QStringList{};
    QTest::newRow("colon then digit") << "SELECT :1 FROM T"
                                      << "SELECT :1 FROM T" << QStringList{};
    // Inside a block the colon marks the block's own variables, so :p must reach the server
    // unchanged. The question mark in the header is still a real parameter.
    QTest::newRow("execute block") << "EXECUTE BLOCK (p INTEGER = ?) AS DECLARE v INTEGER; BEGIN v = :p; END"
                                   << "EXECUTE BLOCK (p INTEGER = ?) AS DECLARE v INTEGER; BEGIN v = :p; END"
                                   << QStringList{""};
    // The statement's kind has to be recognised behind a leading comment and in lower case;
    // otherwise :y in the body would be replaced.
    QTest::newRow("procedure after comment")
        << "/* x */ create or alter procedure P as begin x = :y; end"
        << "/* x */ create or alter procedure P as begin x = :y; end" << QStringList{};
    QTest::newRow("recreate trigger")
        << "RECREATE TRIGGER X FOR T BEFORE INSERT AS BEGIN NEW.A = :b; END"
        << "RECREATE TRIGGER X FOR T BEFORE INSERT AS BEGIN NEW.A = :b; END" << QStringList{};
    QTest::newRow("alter table is rewritten") << "ALTER TABLE T ADD C INTEGER DEFAULT 0"
                                              << "ALTER TABLE T ADD C INTEGER DEFAULT 0" << QStringList{};
    // A string that never closes runs to the end of the text, so :a belongs to it and the SQL is
    // passed on unchanged.
    QTest::newRow("unterminated string") << "SELECT ':a"
                                         << "SELECT ':a" << QStringList{};
}

// The function is static and needs no transaction, so the rewriting of the text is checked apart
// from the server.
void TestFirebird::parseParameters()
{
    QFETCH(QString, sql);
    QFETCH(QString, sent);
    QFETCH(QStringList, names);
    const Statement::ParsedSql parsed = Statement::parseParameters(sql);
    QCOMPARE(parsed.sql, sent);
    QCOMPARE(parsed.names, names);
}

void TestFirebird::namedParameters()
{
    m_db->exec(QStringLiteral("CREATE TABLE T (A INTEGER, B INTEGER, S VARCHAR(30))"));
    Transaction tr(m_db->attachment());
    Statement ins(tr,
                  QStringLiteral("INSERT INTO T (A, B, S) VALUES (:v, :v, ':v -- not a parameter') -- :w"));
    // Two places for the two uses of :v; the one inside the string literal and :w in the trailing
    // comment do not count.
    QCOMPARE(ins.parameterCount(), 2);
    // A single bind has to fill both A and B with 7, which the query below confirms.
    ins.bind(QStringLiteral(":V"), 7).execute(); // a leading colon and any case are accepted
    Statement pos(tr, QStringLiteral("INSERT INTO T (A, B, S) VALUES (?, ?, /* :c */ 'x')"));
    // Positions are counted from 0, and an invalid QVariant is stored as NULL.
    pos.bind(0, 1).bind(1, QVariant()).execute();
    QCOMPARE(scalar(tr,
                    QStringLiteral(
                        "SELECT COUNT(*) FROM T WHERE A = :a AND B = :a AND S = ':v -- not a parameter'"),
                    {{QStringLiteral("a"), 7}})
                 .toInt(),
             1);
    QCOMPARE(scalar(tr, QStringLiteral("SELECT COUNT(*) FROM T WHERE A = 1 AND B IS NULL")).toInt(), 1);
}

void TestFirebird::typedTextStaysData()
{
    m_db->exec(QStringLiteral("CREATE TABLE X (S VARCHAR(60))"));
    // The text contains a quote, a DROP of this very table, both kinds of comment start and
    // something shaped like a parameter. It must come back unchanged.
    const QString typed = QStringLiteral("'; drop table x; -- :s /*");
    Transaction tr(m_db->attachment());
    Statement(tr, QStringLiteral("INSERT INTO X (S) VALUES (:s)")).bind(QStringLiteral("s"), typed).execute();
    tr.commit();
    QCOMPARE(
        scalar(tr, QStringLiteral("SELECT S FROM X WHERE S = :s"), {{QStringLiteral("s"), typed}}).toString(),
        typed);
    // A new transaction still finds the table with its one row, so nothing in the text was
    // executed.
    QCOMPARE(count(m_db->attachment(), QStringLiteral("X")), 1);
}

void TestFirebird::parameterErrors()
{
    m_db->exec(QStringLiteral("CREATE TABLE T (A INTEGER, B INTEGER)"));
    Transaction tr(m_db->attachment());
    Statement st(tr, QStringLiteral("INSERT INTO T (A, B) VALUES (:a, :b)"));
    QVERIFY_THROWS_EXCEPTION(DbError, st.bind(QStringLiteral("c"), 1));
    // With two parameters the valid positions are 0 and 1, so 2 is the first one out of range.
    QVERIFY_THROWS_EXCEPTION(DbError, st.bind(2, 1));
    st.bind(QStringLiteral("a"), 1);
    try {
        st.execute();
        QFAIL("executed with a parameter without a value");
    } catch (const DbError& e) {
        // :a has a value and :b has none; the message must name the one that is missing. The count
        // below shows that no half-filled row was inserted.
        QVERIFY2(e.message().contains(QStringLiteral(":b")), qPrintable(e.message()));
    }
    QCOMPARE(scalar(tr, QStringLiteral("SELECT COUNT(*) FROM T")).toInt(), 0);
}

void TestFirebird::prepareErrorNamesTheSql()
{
    Transaction tr(m_db->attachment());
    const QString sql = QStringLiteral("SELECT NO_SUCH_COLUMN FROM RDB$DATABASE");
    try {
        // The constructor prepares the SQL, so the error appears here without any execute().
        Statement st(tr, sql);
        QFAIL("bad SQL was prepared");
    } catch (const DbError& e) {
        QVERIFY2(e.message().contains(sql), qPrintable(e.message()));
        QVERIFY2(e.message().contains(QStringLiteral("NO_SUCH_COLUMN")), qPrintable(e.message()));
        QCOMPARE(e.sqlCode(), -206);
        // The first code reported is the general one for dynamic SQL errors; the precise cause, an
        // unknown column, shows in the SQL code -206.
        QCOMPARE(e.gdsCode(), int(isc_dsql_error));
    }
}

// The key is left NULL so that the trigger takes it from the generator, and RETURNING brings it
// back, as 1 and then 2. Such an insert has no cursor: its single row can be read right after
// execute(), and next() delivers it once.
void TestFirebird::returningWithKeyFromTrigger()
{
    m_db->exec(QStringLiteral("CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(20))"));
    m_db->exec(QStringLiteral("CREATE GENERATOR G_T"));
    m_db->exec(QStringLiteral("CREATE TRIGGER T_BI FOR T BEFORE INSERT AS BEGIN "
                              "IF (NEW.ID IS NULL) THEN NEW.ID = GEN_ID(G_T, 1); END"));
    Transaction tr(m_db->attachment());
    Statement ins(tr, QStringLiteral("INSERT INTO T (ID, NAME) VALUES (:id, :name) RETURNING ID, NAME"));
    QVERIFY(!ins.hasCursor());
    for (int expected : {1, 2}) {
        ins.bind(QStringLiteral("id"), QVariant())
            .bind(QStringLiteral("name"), QStringLiteral("młot"))
            .execute();
        QCOMPARE(ins.value(QStringLiteral("ID")).toInt(), expected); // readable at once
        QVERIFY(ins.next());                                         // and once through next()
        QCOMPARE(ins.value(1).toString(), QStringLiteral("młot"));
        QVERIFY(!ins.next());
    }
    Statement upd(tr, QStringLiteral("UPDATE T SET NAME = :n"));
    upd.bind(QStringLiteral("n"), QStringLiteral("x")).execute();
    QCOMPARE(upd.rowsAffected(), 2);
}

void TestFirebird::procedures()
{
    m_db->exec(
        QStringLiteral("CREATE PROCEDURE ADD_MUL (A INTEGER, B NUMERIC(12,3)) RETURNS (S NUMERIC(12,3), P "
                       "NUMERIC(18,4)) AS BEGIN S = :A + :B; P = :A * :B; END"));
    m_db->exec(
        QStringLiteral("CREATE PROCEDURE UPTO (N INTEGER) RETURNS (I INTEGER, NAZWA VARCHAR(10)) AS BEGIN "
                       "I = 1; WHILE (I <= N) DO BEGIN NAZWA = 'ząb' || I; SUSPEND; I = I + 1; END END"));
    Transaction tr(m_db->attachment());
    // With EXECUTE PROCEDURE the output values form a single row without a cursor, read directly
    // after execute().
    Statement exec(tr, QStringLiteral("EXECUTE PROCEDURE ADD_MUL :a, :b"));
    QVERIFY(!exec.hasCursor());
    exec.bind(QStringLiteral("a"), 3)
        .bind(QStringLiteral("b"), QVariant::fromValue(Decimal(-15, 1)))
        .execute();
    // Decimal(-15, 1) is -1.5, so S is 3 - 1.5 = 1.5. It comes from a column with three decimals
    // and still equals Decimal(15, 1), so equality goes by value and not by scale.
    QCOMPARE(exec.value(QStringLiteral("s")).value<Decimal>(), Decimal(15, 1));
    // 3 * -1.5 = -4.5, shown with the four decimals of P.
    QCOMPARE(exec.value(QStringLiteral("P")).value<Decimal>().toString(), QStringLiteral("-4.5000"));

    // A procedure that uses SUSPEND is read like a table, with one row per SUSPEND and therefore a
    // cursor.
    Statement sel(tr, QStringLiteral("SELECT I, NAZWA FROM UPTO(:n)"));
    QVERIFY(sel.hasCursor());
    sel.bind(QStringLiteral("n"), 3).execute();
    QStringList rows;
    while (sel.next())
        rows << QStringLiteral("%1 %2").arg(sel.value(0).toInt()).arg(sel.value(1).toString());
    QCOMPARE(rows, QStringList({"1 ząb1", "2 ząb2", "3 ząb3"}));
    // With N = 0 the loop never reaches SUSPEND, so the same statement, executed again, must
    // report no row and none left from before.
    sel.bind(QStringLiteral("n"), 0).execute();
    QVERIFY(!sel.next());
}

void TestFirebird::generators()
{
    m_db->exec(QStringLiteral("CREATE GENERATOR G_DOK"));
    Transaction tr(m_db->attachment());
    QCOMPARE(nextGeneratorValue(tr, QStringLiteral("G_DOK")), 1);
    QCOMPARE(nextGeneratorValue(tr, QStringLiteral("g_dok")), 2);
    // A step of 10 from 2 gives 12.
    QCOMPARE(nextGeneratorValue(tr, QStringLiteral("G_DOK"), 10), 12);
    tr.rollback(); // generators are outside transactions
    // A step of 0 reads the generator without moving it, and the 12 has survived the rollback.
    QCOMPARE(nextGeneratorValue(tr, QStringLiteral("G_DOK"), 0), 12);
}

// A generator's name is an identifier, which a parameter cannot stand for, so its form has to be
// checked. The last row is well formed and fails because no such generator exists.
void TestFirebird::badGeneratorNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("injection") << "G_DOK, 1) FROM RDB$DATABASE; --";
    QTest::newRow("empty") << "";
    QTest::newRow("digit first") << "1G";
    QTest::newRow("blank inside") << "G DOK";
    QTest::newRow("quoted") << "\"G_DOK\"";
    QTest::newRow("missing generator") << "G_NIE_MA";
}

void TestFirebird::badGeneratorNames()
{
    QFETCH(QString, name);
    m_db->exec(QStringLiteral("CREATE GENERATOR G_DOK"));
    Transaction tr(m_db->attachment());
    QVERIFY_THROWS_EXCEPTION(DbError, nextGeneratorValue(tr, name));
    // The value 1 shows that the failed call took nothing from G_DOK and left the transaction
    // usable.
    QCOMPARE(nextGeneratorValue(tr, QStringLiteral("G_DOK")), 1);
}

void TestFirebird::uniqueViolation()
{
    m_db->exec(QStringLiteral("CREATE TABLE T (K VARCHAR(5) NOT NULL PRIMARY KEY)"));
    Transaction tr(m_db->attachment());
    Statement ins(tr, QStringLiteral("INSERT INTO T (K) VALUES (:k)"));
    ins.bind(QStringLiteral("k"), QStringLiteral("A")).execute();
    try {
        // Values stay bound between executions, so repeating execute() inserts "A" a second time.
        ins.execute();
        QFAIL("a duplicate key was accepted");
    } catch (const DbError& e) {
        QVERIFY(e.isUniqueViolation());
        QVERIFY(!e.isLockConflict());
        QVERIFY(!e.isTransliteration());
        QVERIFY2(e.message().contains(QStringLiteral("INSERT INTO T")), qPrintable(e.message()));
    }
    QVERIFY(tr.isActive()); // a failed statement leaves the transaction usable
    QCOMPARE(scalar(tr, QStringLiteral("SELECT COUNT(*) FROM T")).toInt(), 1);
}

// A commit that retains makes the work visible to others but keeps the transaction and its open
// cursors alive, so the rows of sel can still be fetched afterwards.
void TestFirebird::commitRetainingKeepsTransaction()
{
    m_db->exec(QStringLiteral("CREATE TABLE T (A INTEGER)"));
    Transaction tr(m_db->attachment(), {TransactionOptions::Isolation::Snapshot});
    QVERIFY(!tr.isActive());
    Statement ins(tr, QStringLiteral("INSERT INTO T (A) VALUES (1)"));
    QVERIFY(tr.isActive()); // statements start the transaction
    ins.execute();
    Statement sel(tr, QStringLiteral("SELECT A FROM T"));
    sel.execute();
    tr.commitRetaining();
    QVERIFY(tr.isActive());
    QVERIFY(sel.next()); // the cursor survives commit retaining
    // Counted from another transaction, so the row must really be committed. The second insert is
    // rolled back below, and the count stays at 1.
    QCOMPARE(count(m_db->attachment(), QStringLiteral("T")), 1);
    ins.execute();
    tr.rollback();
    QVERIFY(!tr.isActive());
    QCOMPARE(count(m_db->attachment(), QStringLiteral("T")), 1);
}

void TestFirebird::rollbackDiscards()
{
    m_db->exec(QStringLiteral("CREATE TABLE T (A INTEGER)"));
    Transaction tr(m_db->attachment());
    Statement(tr, QStringLiteral("INSERT INTO T (A) VALUES (1)")).execute();
    // The transaction sees its own uncommitted row; count() below runs in a different one, after
    // the rollback.
    QCOMPARE(scalar(tr, QStringLiteral("SELECT COUNT(*) FROM T")).toInt(), 1);
    tr.rollback();
    QCOMPARE(count(m_db->attachment(), QStringLiteral("T")), 0);
    tr.start();
    Statement(tr, QStringLiteral("INSERT INTO T (A) VALUES (2)")).execute();
    // Undoes the insert like a normal rollback but leaves the transaction open, which is why
    // start() is refused at the end.
    tr.rollbackRetaining();
    QVERIFY(tr.isActive());
    QCOMPARE(scalar(tr, QStringLiteral("SELECT COUNT(*) FROM T")).toInt(), 0);
    QVERIFY_THROWS_EXCEPTION(DbError, tr.start()); // already active
}

void TestFirebird::destructorNeverCommits()
{
    m_db->exec(QStringLiteral("CREATE TABLE T (A INTEGER)"));
    {
        // Leaves the block with an uncommitted row, so the destructor has to end the transaction
        // by rolling back.
        Transaction tr(m_db->attachment());
        Statement(tr, QStringLiteral("INSERT INTO T (A) VALUES (1)")).execute();
    }
    QCOMPARE(count(m_db->attachment(), QStringLiteral("T")), 0);
    {
        // Disconnecting rolls back what is still open instead of failing.
        Attachment other = m_db->connectAgain();
        Transaction tr(other);
        Statement(tr, QStringLiteral("INSERT INTO T (A) VALUES (1)")).execute();
        // The attachment goes while tr is still active, so the transaction object must learn that
        // it has ended; its destructor runs later.
        other.disconnect();
        QVERIFY(!tr.isActive());
    }
    QCOMPARE(count(m_db->attachment(), QStringLiteral("T")), 0);
}

void TestFirebird::scopeRollsBackOnException()
{
    m_db->exec(QStringLiteral("CREATE TABLE T (A INTEGER)"));
    Transaction tr(m_db->attachment());
    try {
        TransactionScope scope(tr);
        QVERIFY(tr.isActive());
        Statement(tr, QStringLiteral("INSERT INTO T (A) VALUES (1)")).execute();
        // The scope is destroyed while the exception unwinds, before the handler is entered, so
        // the rollback is already done when tr is checked below.
        throw std::runtime_error("przerwane");
    } catch (const std::runtime_error&) {
    }
    QVERIFY(!tr.isActive());
    QCOMPARE(count(m_db->attachment(), QStringLiteral("T")), 0);
    {
        // The same transaction object serves a second scope, this time ended by commit(), so the
        // row with 2 is the one that remains.
        TransactionScope scope(tr);
        Statement(tr, QStringLiteral("INSERT INTO T (A) VALUES (2)")).execute();
        scope.commit();
    }
    QCOMPARE(count(m_db->attachment(), QStringLiteral("T")), 1);
}

// Zero means the conflict is reported at once, one that the server waits up to a second for the
// lock.
void TestFirebird::lockConflict_data()
{
    QTest::addColumn<int>("timeout");
    QTest::newRow("no wait") << 0;
    QTest::newRow("one second") << 1;
}

void TestFirebird::lockConflict()
{
    QFETCH(int, timeout);
    m_db->exec(QStringLiteral("CREATE TABLE T (ID INTEGER, A INTEGER)"));
    m_db->exec(QStringLiteral("INSERT INTO T (ID, A) VALUES (1, 0)"));
    Transaction first(m_db->attachment());
    // Left uncommitted on purpose: the row stays locked until first.commit() further down.
    Statement(first, QStringLiteral("UPDATE T SET A = 1 WHERE ID = 1")).execute();

    Attachment other = m_db->connectAgain();
    TransactionOptions options;
    options.lockTimeoutSeconds = timeout;
    // Everything here runs on one thread, so first cannot commit while second is waiting. Without
    // a limit on the wait the test would hang.
    Transaction second(other, options);
    try {
        Statement(second, QStringLiteral("UPDATE T SET A = 2 WHERE ID = 1")).execute();
        QFAIL("the locked row was updated");
    } catch (const DbError& e) {
        QVERIFY2(e.isLockConflict(), qPrintable(e.message()));
        QVERIFY(!e.isUniqueViolation());
    }
    first.commit();
    second.rollback();
    Transaction check(other);
    // The value 1 is from the first transaction; the refused update must leave no trace.
    QCOMPARE(scalar(check, QStringLiteral("SELECT A FROM T WHERE ID = 1")).toInt(), 1);
}

void TestFirebird::twoDatabaseTransaction_data()
{
    QTest::addColumn<bool>("commit");
    QTest::newRow("commit") << true;
    QTest::newRow("rollback") << false;
}

// One transaction spans two databases, so its end has to apply to both. Each data row checks that
// both tables have their row or neither has.
void TestFirebird::twoDatabaseTransaction()
{
    QFETCH(bool, commit);
    EmptyDatabase archive(QStringLiteral("archive.fdb"));
    m_db->exec(QStringLiteral("CREATE TABLE T (A INTEGER)"));
    archive.exec(QStringLiteral("CREATE TABLE ARCH (A INTEGER, S VARCHAR(10))"));
    {
        Transaction tr(m_db->attachment(), archive.attachment());
        QCOMPARE(tr.attachmentCount(), 2);
        // Without an attachment argument the statement goes to the first database of the
        // transaction; the one for ARCH names its attachment.
        Statement(tr, QStringLiteral("INSERT INTO T (A) VALUES (1)")).execute();
        Statement(tr, archive.attachment(), QStringLiteral("INSERT INTO ARCH (A, S) VALUES (:a, :s)"))
            .bind(QStringLiteral("a"), 1)
            .bind(QStringLiteral("s"), QStringLiteral("żółw"))
            .execute();
        // ARCH exists just in the archive, so preparing this against the main database must fail,
        // which proves that the attachment argument is obeyed. The transaction has to stay usable
        // for the commit or rollback that follows.
        QVERIFY_THROWS_EXCEPTION(DbError,
                                 Statement(tr, m_db->attachment(), QStringLiteral("SELECT * FROM ARCH")));
        if (commit)
            tr.commit();
        else
            tr.rollback();
    }
    QCOMPARE(count(m_db->attachment(), QStringLiteral("T")), commit ? 1 : 0);
    QCOMPARE(count(archive.attachment(), QStringLiteral("ARCH")), commit ? 1 : 0);
}

void TestFirebird::serverRoundTrip()
{
    const QString server = qEnvironmentVariable("STELMAR_TEST_SERVER");
    const QString dir = qEnvironmentVariable("STELMAR_TEST_SERVER_DIR");
    if (server.isEmpty() || dir.isEmpty()) {
        // A run that was meant to have a server must not pass by skipping this test, so the
        // variable turns the skip into a failure.
        if (qEnvironmentVariableIsSet("STELMAR_REQUIRE_SERVER"))
            QFAIL("the test script started a Firebird server but did not say where");
        QSKIP("No Firebird server for tests: set STELMAR_TEST_SERVER (e.g. 127.0.0.1), "
              "STELMAR_TEST_SERVER_PASSWORD and STELMAR_TEST_SERVER_DIR (writable by the server)");
    }
    ConnectionParams params;
    params.server = server;
    // The process id keeps runs that go on at the same time from using the same file on the
    // server.
    params.path = dir + QStringLiteral("/tst_firebird_%1.fdb").arg(QCoreApplication::applicationPid());
    params.password = qEnvironmentVariable("STELMAR_TEST_SERVER_PASSWORD");
    QVERIFY(!params.isEmbedded());
    QCOMPARE(params.databaseString(), server + u':' + params.path);
    Attachment att = Attachment::createDatabase(params);
    {
        Transaction tr(att);
        Statement(tr, QStringLiteral("CREATE TABLE T (S VARCHAR(20), V NUMERIC(18,4))")).execute();
        // Firebird makes a new table usable for other statements once its transaction is
        // committed, so the insert has to wait for this.
        tr.commit();
        Statement(tr, QStringLiteral("INSERT INTO T (S, V) VALUES (:s, :v)"))
            .bind(QStringLiteral("s"), QStringLiteral("gęślą"))
            .bind(QStringLiteral("v"), QVariant::fromValue(*Decimal::fromString(u"-12345678901234.5678")))
            .execute();
        tr.commit();
        Statement sel(tr, QStringLiteral("SELECT UPPER(S), V FROM T ORDER BY S"));
        sel.execute();
        QVERIFY(sel.next());
        QCOMPARE(sel.value(0).toString(), QStringLiteral("GĘŚLĄ"));
        QCOMPARE(sel.value(1).value<Decimal>().toString(), QStringLiteral("-12345678901234.5678"));
        sel.close();
        tr.commit();
        // The server reports how the client is connected. TCPv4 proves that the data above went
        // over the network and not through the embedded engine; a connection over IPv6 would not
        // pass.
        QCOMPARE(scalar(tr, QStringLiteral("SELECT RDB$GET_CONTEXT('SYSTEM', 'NETWORK_PROTOCOL') FROM "
                                           "RDB$DATABASE"))
                     .toString(),
                 QStringLiteral("TCPv4"));
    }
    att.dropDatabase();
    // The file lies on the server's side, so a refused connection stands in for a look at the
    // disk.
    QVERIFY_THROWS_EXCEPTION(DbError, Attachment::connect(params));
}

QTEST_GUILESS_MAIN(TestFirebird)
#include "tst_firebird.moc"
