// What the database answers when a badge or a PIN identifies somebody: the employee holding a
// badge, an administrator's own badge, PIN checks and PIN storage.

#include "core/employees/pin.h"
#include "db/employees/authorization.h"
#include "db/firebird/statement.h"
#include "db/schema/schemaextension.h"
#include "support/testdatabase.h"
#include "support/testoperators.h"

#include <QTest>

using namespace stelmar;

namespace {

// Inserts an employee and returns the key taken from GEN_KONT_PK, read from the RETURNING row. The
// badge comes as a QVariant so that NULL, QVariant(), and an empty code, "", can be stored as
// different cases. It goes in as given: a test that wants a PIN digest in the column passes
// pinDigest() itself.
int addEmployee(db::Transaction& tr, const QString& name, const QVariant& karta, bool active = true)
{
    db::Statement st(tr, "INSERT INTO KONT (KONT_PK, NAZWA, AKTYWNY, KARTA_MAGN) "
                         "VALUES (GEN_ID(GEN_KONT_PK, 1), :nazwa, :aktywny, :karta) RETURNING KONT_PK");
    st.bind("nazwa", name).bind("aktywny", active ? "T" : "N").bind("karta", karta);
    st.execute();
    return st.value(0).toInt();
}

// Sets the badge of an operator that already exists; callers pass the key that addOperator() has
// just returned.
void setOperatorBadge(db::Transaction& tr, int oper, const QString& badge)
{
    db::Statement st(tr, "UPDATE OPER SET KARTA_MAGN = :k WHERE OPER_PK = :o");
    st.bind("k", badge).bind("o", oper);
    st.execute();
}

// Reads one column of an employee straight from the table, past the functions under test. The
// column name is put into the SQL text because a parameter can stand only for a value. A missing
// row gives an invalid QVariant.
QVariant stored(db::Transaction& tr, int kont, const char* column = "KARTA_MAGN")
{
    db::Statement st(tr, QString("SELECT %1 FROM KONT WHERE KONT_PK = :k").arg(column));
    st.bind("k", kont);
    st.execute();
    const QVariant v = st.next() ? st.value(0) : QVariant();
    st.close();
    return v;
}

// Counts the whole history table, so a caller has to compare two counts, one from before and one
// from after the step it checks.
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

    // Hides QObject::tr() inside this class: here tr() is the test database's transaction. The
    // helpers and the functions under test share it, so they see each other's rows without a
    // commit.
    db::Transaction& tr() { return m_db->transaction(); }

private slots:
    // QTest calls this before every test function and again for every data row, so badges and keys
    // from one run cannot affect the next.
    void init() { m_db = std::make_unique<test::TestDatabase>(); }
    void cleanup() { m_db.reset(); }

    void employeeByBadge()
    {
        const int jan = addEmployee(tr(), "JAN NOWAK", "EFCDAB8967452301");
        // She holds the same code as OLA KOS and is inserted first, so a lookup that ignored
        // AKTYWNY could return her.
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

    // A badge code and a PIN digest share the column KARTA_MAGN, so the function has to tell them
    // apart. QString() compares equal to an empty string, so these checks do not separate a null
    // result from an empty one.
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

    // The rows differ in the code read and in the login at the program; the operators are the same
    // six for all of them, set up in the test below.
    void administratorsOwnBadge_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("atProgram");
        QTest::addColumn<bool>("own");
        QTest::newRow("own badge") << "AB123456"
                                   << "ADMIN" << true;
        QTest::newRow("own badge, login in lower case") << "AB123456"
                                                        << "admin" << true;
        // AB123456XY has ten characters, and its first eight equal the stored AB123456, which is
        // enough for a match.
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
        // NOBADGE has an empty badge stored, so comparing the two strings alone would accept an
        // empty read. It must be refused.
        QTest::newRow("empty code") << ""
                                    << "NOBADGE" << false;
    }

    void administratorsOwnBadge()
    {
        QFETCH(QString, code);
        QFETCH(QString, atProgram);
        QFETCH(bool, own);
        // The third value is the level, 0 for the administrators, and a fourth value of false
        // makes the operator inactive.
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

    // The history of a person keeps no PIN: KONT_AU0 writes a digest as it is, a plain value only
    // where badges are in use, and nothing otherwise (seen: the plain 4711 of an older database).
    void historyKeepsNoPlainPin_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("expected"); // "digest": the previous digest itself
        QTest::newRow("PIN mode, plain PIN") << "P"
                                             << "4711"
                                             << "";
        QTest::newRow("PIN mode, digest") << "P"
                                          << "digest"
                                          << "digest";
        QTest::newRow("no identification, plain PIN") << "N"
                                                      << "4711"
                                                      << "";
        QTest::newRow("badges, badge code") << "T"
                                            << "EFCDAB8967452301"
                                            << "EFCDAB8967452301";
    }

    void historyKeepsNoPlainPin()
    {
        QFETCH(QString, mode);
        QFETCH(QString, before);
        QFETCH(QString, expected);
        db::Statement(tr(), QString("UPDATE FIRMY SET AUTORYZACJA = '%1' WHERE FIRMY_PK = 1").arg(mode))
            .execute();
        const QString old = before == "digest" ? pinDigest("4711") : before;
        const int kont = addEmployee(tr(), "NOWAK", old);
        // What the register's post does: a changed row gets CHGDATE now, here with a new PIN.
        db::Statement st(tr(),
                         "UPDATE KONT SET KARTA_MAGN = :k, CHGDATE = DATEADD(1 SECOND TO CURRENT_TIMESTAMP) "
                         "WHERE KONT_PK = :p");
        st.bind("k", pinDigest("1234")).bind("p", kont);
        st.execute();
        db::Statement hist(tr(), "SELECT COUNT(*), MAX(KARTA_MAGN) FROM KONT_HIST WHERE KONT_PK = :p");
        hist.bind("p", kont);
        hist.execute();
        QVERIFY(hist.next());
        QCOMPARE(hist.value(0).toInt(), 1);
        QCOMPARE(hist.value(1).toString(), expected == "digest" ? old : expected);
    }

    // The extension replaces the plain PINs an older database's history holds by their digests
    // (not the badge codes of a site that identifies by badge).
    void upgradeDigestsPlainPinsInHistory_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("digested");
        QTest::newRow("PIN mode") << "P" << true;
        QTest::newRow("badges") << "T" << false;
    }

    void upgradeDigestsPlainPinsInHistory()
    {
        QFETCH(QString, mode);
        QFETCH(bool, digested);
        db::Statement(tr(), QString("UPDATE FIRMY SET AUTORYZACJA = '%1' WHERE FIRMY_PK = 1").arg(mode))
            .execute();
        const int kont = addEmployee(tr(), "NOWAK", pinDigest("9999"));
        const QString kept = pinDigest("5555");
        for (const QString& value : {QString("4711"), QString("4711"), QString("A1B2"), kept}) {
            db::Statement st(tr(), "INSERT INTO KONT_HIST (KONT_HIST_PK, KONT_PK, NAZWA, KARTA_MAGN) "
                                   "VALUES (GEN_ID(GEN_KONT_HIST_PK, 1), :p, 'NOWAK', :k)");
            st.bind("p", kont).bind("k", value);
            st.execute();
        }
        db::Statement(tr(), QString("UPDATE WERSJA_ROZSZERZENIA SET NR_WERSJI = %1")
                                .arg(test::extensionStepNumber("pin_proby_historia") - 1))
            .execute();
        tr().commit();
        QCOMPARE(db::applySchemaExtension(m_db->attachment()), db::kSchemaExtensionVersion);
        db::Statement st(tr(), "SELECT KARTA_MAGN FROM KONT_HIST WHERE KONT_PK = :p ORDER BY KONT_HIST_PK");
        st.bind("p", kont);
        st.execute();
        QStringList values;
        while (st.next())
            values << st.value(0).toString();
        QCOMPARE(values.size(), 4);
        QCOMPARE(values[3], kept); // a digest stays as it was
        if (!digested) {
            QCOMPARE(values.mid(0, 3), (QStringList{"4711", "4711", "A1B2"}));
            return;
        }
        for (const QString& v : values.mid(0, 3)) {
            QVERIFY(isPinDigest(v));
            QVERIFY(!v.contains("4711") && !v.contains("A1B2"));
        }
        QVERIFY(pinMatches(values[0], "4711"));
        QVERIFY(pinMatches(values[2], "A1B2"));
        QCOMPARE(m_db->committedValue("SELECT COUNT(*) FROM KONT_HIST WHERE KARTA_MAGN IN ('4711', 'A1B2')")
                     ->toInt(),
                 0);
    }

    // An older program stored badge codes with their leading blanks; the reader now gives them
    // without, so the extension takes the blanks away (operators always, employees where the
    // identification is by badge: a plain PIN may begin with a blank).
    void upgradeTrimsStoredBadgeCodes_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("employee");
        QTest::newRow("badges") << "T"
                                << "00777";
        QTest::newRow("PINs") << "P"
                              << " 0777";
    }

    void upgradeTrimsStoredBadgeCodes()
    {
        QFETCH(QString, mode);
        QFETCH(QString, employee);
        db::Statement(tr(), QString("UPDATE FIRMY SET AUTORYZACJA = '%1' WHERE FIRMY_PK = 1").arg(mode))
            .execute();
        const int kont = addEmployee(tr(), "NOWAK", mode == "T" ? "  00777" : " 0777");
        const int oper = test::addOperator(tr(), {"ADMIN", "Admin-1", 0});
        setOperatorBadge(tr(), oper, "  AD000001");
        db::Statement(tr(), QString("UPDATE WERSJA_ROZSZERZENIA SET NR_WERSJI = %1")
                                .arg(test::extensionStepNumber("pin_proby_historia") - 1))
            .execute();
        tr().commit();
        QCOMPARE(db::applySchemaExtension(m_db->attachment()), db::kSchemaExtensionVersion);
        QCOMPARE(stored(tr(), kont).toString(), employee);
        QCOMPARE(historyRows(tr()), 0);
        QVERIFY(db::isOwnAdministratorBadge(tr(), "AD000001", "ADMIN"));
        if (mode == "T")
            QCOMPARE(db::findEmployeeByBadge(tr(), "00777")->kontPk, kont);
    }

    void pinLockDelays_data()
    {
        QTest::addColumn<int>("failures");
        QTest::addColumn<int>("seconds");
        QTest::newRow("4") << 4 << 0;
        QTest::newRow("5") << 5 << 30;
        QTest::newRow("6") << 6 << 60;
        QTest::newRow("8") << 8 << 240;
        QTest::newRow("11") << 11 << 1920;
        QTest::newRow("12") << 12 << 3600;
        QTest::newRow("1000") << 1000 << 3600;
    }

    void pinLockDelays()
    {
        QFETCH(int, failures);
        QFETCH(int, seconds);
        QCOMPARE(db::pinLockSeconds(failures), seconds);
    }

    // After five wrong PINs for one person no PIN of that person is compared for a growing delay;
    // the count lives in the database (a new attachment, another workstation, a rollback of the
    // caller's work change nothing); a right PIN after the delay or the administrator clears it.
    void pinGuessingLimited()
    {
        const int kont = addEmployee(tr(), "NOWAK", pinDigest("4711"));
        const int other = addEmployee(tr(), "KOWAL", pinDigest("4711"));
        tr().commit();
        for (int i = 1; i <= 4; ++i) {
            const db::PinCheck c = db::checkEmployeePin(tr(), kont, QString::number(1000 + i));
            QCOMPARE(c.outcome, db::PinCheck::Wrong);
            QCOMPARE(c.waitSeconds, 0);
        }
        tr().rollback(); // the caller's work undone: the tries stay counted
        db::PinCheck c = db::checkEmployeePin(tr(), kont, "1005");
        QCOMPARE(c.outcome, db::PinCheck::Wrong);
        QCOMPARE(c.waitSeconds, 30);
        // Locked: even the right PIN is refused, here and at another workstation after a restart.
        c = db::checkEmployeePin(tr(), kont, "4711");
        QCOMPARE(c.outcome, db::PinCheck::Locked);
        QVERIFY(c.waitSeconds > 0 && c.waitSeconds <= 30);
        QVERIFY(
            db::pinLockedText(c.waitSeconds)
                .startsWith(
                    "Zbyt wiele błędnych numerów PIN tego pracownika. Następna próba będzie możliwa za "));
        {
            db::Attachment workstation = m_db->connectAgain();
            db::Transaction wtr(workstation);
            QCOMPARE(db::checkEmployeePin(wtr, kont, "4711").outcome, db::PinCheck::Locked);
            QCOMPARE(db::pinLockState(wtr, kont).failures, 5);
            QVERIFY(db::pinLockState(wtr, kont).locked());
        }
        // Another person is not affected.
        QVERIFY(db::checkEmployeePin(tr(), other, "4711").accepted());
        // The delay over (moved into the past here): one more wrong PIN doubles it.
        const auto delayOver = [&] {
            db::Attachment admin = m_db->connectAgain();
            db::Transaction atr(admin);
            db::Statement(
                atr, "UPDATE KONT_PIN_PROBY SET ZABLOKOWANY_DO = DATEADD(-1 SECOND TO CURRENT_TIMESTAMP)")
                .execute();
            atr.commit();
        };
        delayOver();
        c = db::checkEmployeePin(tr(), kont, "0000");
        QCOMPARE(c.outcome, db::PinCheck::Wrong);
        QCOMPARE(c.waitSeconds, 60);
        delayOver();
        QVERIFY(db::checkEmployeePin(tr(), kont, "4711").accepted());
        QCOMPARE(db::pinLockState(tr(), kont).failures, 0);
        // Five more wrong ones lock again; the administrator clears the lock.
        for (int i = 0; i < 5; ++i)
            db::checkEmployeePin(tr(), kont, "0000");
        QCOMPARE(db::checkEmployeePin(tr(), kont, "4711").outcome, db::PinCheck::Locked);
        db::clearPinLock(m_db->attachment(), kont);
        QVERIFY(!db::pinLockState(tr(), kont).locked());
        QVERIFY(db::checkEmployeePin(tr(), kont, "4711").accepted());
        // An empty entry is no try; nobody of that number is no row.
        db::checkEmployeePin(tr(), kont, "");
        db::checkEmployeePin(tr(), 999999, "1234");
        QCOMPARE(m_db->committedValue("SELECT COUNT(*) FROM KONT_PIN_PROBY WHERE NIEUDANE > 0")->toInt(), 0);
    }
};

// A class with Q_OBJECT defined in a .cpp file needs its moc output included in that file, hence
// the line below.
QTEST_GUILESS_MAIN(TestAuthorization)
#include "tst_authorization.moc"
