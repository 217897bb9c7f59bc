// What the database answers when a badge or a PIN identifies somebody: the employee holding a
// badge, an administrator's own badge, PIN checks and PIN storage.

#include "core/employees/pin.h"
#include "db/employees/authorization.h"
#include "db/firebird/statement.h"
#include "support/testdatabase.h"
#include "support/testoperators.h"

#include <QTest>

using namespace stelmar;

namespace {

int addEmployee(db::Transaction& tr, const QString& name, const QVariant& karta, bool active = true)
{
    db::Statement st(tr, "INSERT INTO KONT (KONT_PK, NAZWA, AKTYWNY, KARTA_MAGN) "
                         "VALUES (GEN_ID(GEN_KONT_PK, 1), :nazwa, :aktywny, :karta) RETURNING KONT_PK");
    st.bind("nazwa", name).bind("aktywny", active ? "T" : "N").bind("karta", karta);
    st.execute();
    return st.value(0).toInt();
}

void setOperatorBadge(db::Transaction& tr, int oper, const QString& badge)
{
    db::Statement st(tr, "UPDATE OPER SET KARTA_MAGN = :k WHERE OPER_PK = :o");
    st.bind("k", badge).bind("o", oper);
    st.execute();
}

QVariant stored(db::Transaction& tr, int kont, const char* column = "KARTA_MAGN")
{
    db::Statement st(tr, QString("SELECT %1 FROM KONT WHERE KONT_PK = :k").arg(column));
    st.bind("k", kont);
    st.execute();
    const QVariant v = st.next() ? st.value(0) : QVariant();
    st.close();
    return v;
}

int historyRows(db::Transaction& tr)
{
    db::Statement st(tr, "SELECT COUNT(*) FROM KONT_HIST");
    st.execute();
    st.next();
    return st.value(0).toInt();
}

} // namespace

class TestAuthorization : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<test::TestDatabase> m_db;

    db::Transaction& tr() { return m_db->transaction(); }

private slots:
    void init() { m_db = std::make_unique<test::TestDatabase>(); }
    void cleanup() { m_db.reset(); }

    void employeeByBadge()
    {
        const int jan = addEmployee(tr(), "JAN NOWAK", "EFCDAB8967452301");
        addEmployee(tr(), "EWA LIS (ZWOLNIONA)", "12345678", false);
        const int ola = addEmployee(tr(), "OLA KOS", "12345678");
        addEmployee(tr(), "BEZ KARTY", QVariant());
        addEmployee(tr(), "PUSTA KARTA", "");
        auto found = db::findEmployeeByBadge(tr(), "EFCDAB8967452301");
        QVERIFY(found);
        QCOMPARE(found->kontPk, jan);
        QCOMPARE(found->nazwa, QString("JAN NOWAK"));
        // Only active people are found.
        found = db::findEmployeeByBadge(tr(), "12345678");
        QVERIFY(found);
        QCOMPARE(found->kontPk, ola);
        // Equality, not a prefix or a case-insensitive match.
        QVERIFY(!db::findEmployeeByBadge(tr(), "1234567"));
        QVERIFY(!db::findEmployeeByBadge(tr(), "efcdab8967452301"));
        // An empty read finds nobody, not even the person with an empty code.
        QVERIFY(!db::findEmployeeByBadge(tr(), ""));
    }

    void employeeBadgeCodes()
    {
        const int jan = addEmployee(tr(), "JAN", "EFCDAB8967452301");
        const int pin = addEmployee(tr(), "PIN", pinDigest("1234"));
        const int none = addEmployee(tr(), "NONE", QVariant());
        QCOMPARE(db::employeeBadgeCode(tr(), jan), QString("EFCDAB8967452301"));
        QCOMPARE(db::employeeBadgeCode(tr(), pin), QString()); // a digest is never handed out
        QCOMPARE(db::employeeBadgeCode(tr(), none), QString());
        QCOMPARE(db::employeeBadgeCode(tr(), 999999), QString());
    }

    void administratorsOwnBadge_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("atProgram");
        QTest::addColumn<bool>("own");
        QTest::newRow("own badge") << "AB123456"
                                   << "ADMIN" << true;
        QTest::newRow("own badge, login in lower case") << "AB123456"
                                                        << "admin" << true;
        QTest::newRow("first eight characters") << "AB123456XY"
                                                << "ADMIN" << true;
        QTest::newRow("touch-memory code whole") << "EFCDAB8967452301"
                                                 << "ADMIN16" << true;
        QTest::newRow("another administrator's") << "CD654321"
                                                 << "ADMIN" << false;
        QTest::newRow("inactive administrator") << "EE000001"
                                                << "STARY" << false;
        QTest::newRow("level 1, himself at the program") << "FF000001"
                                                         << "MAGAZYNIER" << false;
        QTest::newRow("nobody's") << "00000000"
                                  << "ADMIN" << false;
        QTest::newRow("shorter than the badge") << "AB12345"
                                                << "ADMIN" << false;
        QTest::newRow("empty code") << ""
                                    << "NOBADGE" << false;
    }

    void administratorsOwnBadge()
    {
        QFETCH(QString, code);
        QFETCH(QString, atProgram);
        QFETCH(bool, own);
        setOperatorBadge(tr(), test::addOperator(tr(), {"ADMIN", "Admin-1", 0}), "AB123456");
        setOperatorBadge(tr(), test::addOperator(tr(), {"ADMIN2", "Admin-2", 0}), "CD654321");
        setOperatorBadge(tr(), test::addOperator(tr(), {"ADMIN16", "Admin-3", 0}), "EFCDAB8967452301");
        setOperatorBadge(tr(), test::addOperator(tr(), {"STARY", "Stary-1", 0, false}), "EE000001");
        setOperatorBadge(tr(), test::addOperator(tr(), {"MAGAZYNIER", "Mag-123", 1}), "FF000001");
        setOperatorBadge(tr(), test::addOperator(tr(), {"NOBADGE", "Nob-123", 0}), "");
        QCOMPARE(db::isOwnAdministratorBadge(tr(), code, atProgram), own);
    }

    void pinChecks()
    {
        const int digest = addEmployee(tr(), "DIGEST", pinDigest("4711"));
        const int none = addEmployee(tr(), "NONE", QVariant());
        const int longPin = addEmployee(tr(), "LONG", pinDigest("ABCDEFGHIJ0123456789"));
        QVERIFY(db::checkEmployeePin(tr(), digest, "4711").accepted());
        QVERIFY(!db::checkEmployeePin(tr(), digest, "4712").accepted());
        QVERIFY(!db::checkEmployeePin(tr(), digest, "").accepted());
        QVERIFY(!db::checkEmployeePin(tr(), none, "").accepted());
        QVERIFY(!db::checkEmployeePin(tr(), none, "4711").accepted());
        QVERIFY(db::checkEmployeePin(tr(), longPin, "abcdefghij0123456789").accepted());
        QVERIFY(!db::checkEmployeePin(tr(), longPin, "ABCDEFGHIJ012345678").accepted());
        QVERIFY(!db::checkEmployeePin(tr(), 999999, "4711").accepted());
    }

    // A PIN kept in plain text by an older database is accepted and replaced by its digest at its
    // first successful use; a wrong entry leaves it alone. No history row takes the old value along.
    void legacyPlainPinReplaced()
    {
        const int kont = addEmployee(tr(), "STARY PIN", "AB7");
        const int history = historyRows(tr());
        QVERIFY(!db::checkEmployeePin(tr(), kont, "AB8").accepted());
        QCOMPARE(stored(tr(), kont).toString(), QString("AB7"));
        QVERIFY(db::checkEmployeePin(tr(), kont, "ab7").accepted());
        const QString now = stored(tr(), kont).toString();
        QVERIFY(isPinDigest(now));
        QVERIFY(!now.contains("AB7"));
        QVERIFY(db::checkEmployeePin(tr(), kont, "AB7").accepted());
        QVERIFY(!db::checkEmployeePin(tr(), kont, "AB8").accepted());
        QCOMPARE(stored(tr(), kont).toString(), now); // a digest is not rewritten
        QCOMPARE(historyRows(tr()), history);
    }

    void storingPins()
    {
        const int kont = addEmployee(tr(), "NOWY", "EFCDAB8967452301");
        db::storeEmployeePin(tr(), kont, "");
        QCOMPARE(stored(tr(), kont).toString(), QString("EFCDAB8967452301")); // empty stores nothing
        db::storeEmployeePin(tr(), kont, "zaq1");
        const QString digest = stored(tr(), kont).toString();
        QVERIFY(isPinDigest(digest));
        QVERIFY(!digest.contains("ZAQ1"));
        QVERIFY(db::checkEmployeePin(tr(), kont, "ZAQ1").accepted());
        // A digest is never found as a badge.
        QVERIFY(!db::findEmployeeByBadge(tr(), "ZAQ1"));
        QVERIFY(!db::findEmployeeByBadge(tr(), digest.left(20)));
    }
};

QTEST_GUILESS_MAIN(TestAuthorization)
#include "tst_authorization.moc"
