// The rights check, the identity before a login (test mode), logins and password changes against
// OPER.HASLO digests, and the program parameters read into the session.

#include "core/app/passworddigest.h"
#include "db/app/login.h"
#include "db/app/parameters.h"
#include "db/app/rights.h"
#include "db/app/session.h"
#include "db/firebird/statement.h"
#include "support/fakemessages.h"
#include "support/testdatabase.h"
#include "support/testoperators.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace stelmar;

namespace {

// Runs one statement without parameters. The change stays uncommitted until the caller ends the
// transaction.
void exec(db::Transaction& tr, const QString& sql)
{
    db::Statement st(tr, sql);
    st.execute();
}

} // namespace

class TestOperatorsRights : public QObject
{
    Q_OBJECT

private:
    // Declared before m_session, so the session is destroyed first even when cleanup has not run.
    std::unique_ptr<test::TestDatabase> m_db;
    // Collects the message boxes instead of showing them. It outlives the single test, so init has
    // to clear it.
    test::FakeMessages m_messages;
    std::unique_ptr<db::Session> m_session;

private slots:
    void init()
    {
        // The database comes first, because the session is built on its attachment and
        // transaction.
        m_db = std::make_unique<test::TestDatabase>();
        m_messages.clear();
        m_session = std::make_unique<db::Session>(m_db->attachment(), m_db->transaction(), m_messages);
    }

    void cleanup()
    {
        // Reverse order of init: the session still refers to the attachment and transaction that
        // m_db owns.
        m_session.reset();
        m_db.reset();
    }

    // Every call reads OPERDOSTEP: a right granted or revoked by another workstation counts at the
    // next call, and so does trMain's own uncommitted work.
    void rightsAreReadAtEveryCall_data()
    {
        QTest::addColumn<bool>("otherWorkstation");
        QTest::newRow("another workstation commits") << true;
        QTest::newRow("trMain's own work") << false;
    }

    void rightsAreReadAtEveryCall()
    {
        QFETCH(bool, otherWorkstation);
        db::Transaction& tr = m_db->transaction();
        const int op = test::addOperator(tr, {"ADAM", "haslo1"});
        // Without this commit the second connection could not see the operator it is about to
        // grant a right to.
        tr.commit();
        // Setting the key is enough to act as this operator; the rights check needs no login.
        m_session->oper.key = op;
        QVERIFY(!db::jestDostep(*m_session, db::Right::NadawaniePrawDostepu));

        db::Attachment other = m_db->connectAgain();
        db::Transaction otherTr(other);
        // In the row "trMain's own work" the writer is the session's own transaction and otherTr
        // stays unused. The grant is then visible to the check only because both go through the
        // same transaction.
        db::Transaction& writer = otherWorkstation ? otherTr : tr;
        test::grantRights(writer, op, {db::Right::NadawaniePrawDostepu});
        // commitRetaining publishes the grant but keeps the transaction usable for the delete
        // below. The session's own work is deliberately left uncommitted.
        if (otherWorkstation)
            writer.commitRetaining();
        QVERIFY(db::jestDostep(*m_session, db::Right::NadawaniePrawDostepu));
        // One granted right must not open another one.
        QVERIFY(!db::jestDostep(*m_session, db::Right::PrzegladyTechniczne));
        exec(writer, QString("delete from operdostep where oper_pk = %1").arg(op));
        if (otherWorkstation)
            writer.commitRetaining();
        // The same session answered true a moment ago, so an answer remembered from that call
        // would fail here.
        QVERIFY(!db::jestDostep(*m_session, db::Right::NadawaniePrawDostepu));
        QCOMPARE(m_messages.count(), 0); // silent without the flag
        // Ends the second transaction while its attachment still exists.
        otherTr.commit();
    }

    // With the flag, a missing right shows "Operator nie ma prawa dostępu !" padded with eight
    // blanks each side under "Uwaga !!!"; a held right shows nothing.
    void noAccessMessage_data()
    {
        QTest::addColumn<bool>("granted");
        QTest::addColumn<bool>("showMessage");
        QTest::addColumn<int>("boxes");
        QTest::newRow("missing, asked") << false << true << 1;
        QTest::newRow("missing, silent") << false << false << 0;
        QTest::newRow("held, asked") << true << true << 0;
    }

    void noAccessMessage()
    {
        QFETCH(bool, granted);
        QFETCH(bool, showMessage);
        QFETCH(int, boxes);
        db::Transaction& tr = m_db->transaction();
        const int op = test::addOperator(tr, {"ADAM", "haslo1"});
        if (granted)
            test::grantRights(tr, op, {13});
        tr.commit();
        m_session->oper.key = op;
        // The answer depends on the right alone; showMessage only decides whether a box appears.
        QCOMPARE(db::jestDostep(*m_session, 13, showMessage), granted);
        QCOMPARE(m_messages.count(), boxes);
        // With no box expected there is no last message to look at.
        if (boxes) {
            QCOMPARE(m_messages.last().text, QString("        Operator nie ma prawa dostępu !        "));
            QCOMPARE(m_messages.last().caption, QString("Uwaga !!!"));
        }
    }

    // Test mode needs a developer build and the marker file; otherwise the operator before a login
    // is nobody and holds no right, even when an operator with key 2 has every right.
    void identityBeforeLogin_data()
    {
        // The testMode column is the answer expected from testModeRequested for the two values
        // passed in, not the mode the running test program ends up in.
        QTest::addColumn<bool>("marker");
        QTest::addColumn<bool>("developerBuild");
        QTest::addColumn<bool>("testMode");
        QTest::newRow("marker, release build") << true << false << false;
        QTest::newRow("marker, developer build") << true << true << true;
        QTest::newRow("no marker, developer build") << false << true << false;
        QTest::newRow("no marker, release build") << false << false << false;
    }

    void identityBeforeLogin()
    {
        QFETCH(bool, marker);
        QFETCH(bool, developerBuild);
        QFETCH(bool, testMode);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // The marker is an empty file named "testy"; its presence counts, not its content. The
        // file is closed at the end of this block, before anything looks for it.
        if (marker) {
            QFile f(dir.filePath("testy"));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        // The kind of build is an argument here, so all four combinations can be checked in either
        // build.
        QCOMPARE(db::testModeRequested(dir.path(), developerBuild), testMode);

        // An operator with key 2 and every right, as an older database may hold.
        db::Transaction& tr = m_db->transaction();
        // Key 2 is also the key of the test mode identity. Giving it level 0 and every defined
        // right makes the refusal below meaningful: a session that wrongly kept key 2 would hold
        // right 13.
        exec(tr,
             "insert into oper (oper_pk, login, haslo, poziom, aktywny) values (2, 'KOWAL', 'x', 0, 'T')");
        exec(tr, "insert into operdostep (oper_pk, operdefdostep_pk) select 2, operdefdostep_pk from "
                 "operdefdostep");
        tr.commit();
        m_session->workingDirectory = dir.path();
        // Both outcomes must overwrite this key: test mode with 2, everything else with 0.
        m_session->oper.key = 77; // whatever was there before
        db::setIdentityBeforeLogin(*m_session);
        // setIdentityBeforeLogin asks for the real build, so the developerBuild column does not
        // count from here on. In a developer build, the row "marker, release build" therefore
        // expects false from testModeRequested above but true here.
        const bool expected = marker && db::isDeveloperBuild();
        QCOMPARE(m_session->testMode, expected);
        QCOMPARE(db::isTestMode(*m_session), expected);
        if (expected) {
            QCOMPARE(m_session->oper.key, 2);
            // The row with key 2 has the login KOWAL, so this identity does not come from OPER.
            QCOMPARE(m_session->oper.login, QString("KWIRO"));
            QCOMPARE(m_session->oper.level, 0);
            QCOMPARE(m_session->oper.qualification, QString("347/6487"));
        } else {
            QCOMPARE(m_session->oper.key, 0);
            QVERIFY(m_session->oper.login.isEmpty());
            // Level 0 is the level of the test mode identity, so an operator who is nobody must
            // carry some other value.
            QVERIFY(m_session->oper.level != 0);
            QVERIFY(!m_session->oper.isSet());
            QVERIFY(!db::jestDostep(*m_session, 13));
        }
    }

    // The login is looked up in upper case, the password compared case-sensitively, inactive
    // operators refused; a plain password of an older database is accepted once and replaced by
    // its digest, and the digest keeps working.
    void authenticate_data()
    {
        // The typed columns describe the attempt; active and plain describe the stored operator,
        // whose password is Tajne-1 in every row.
        QTest::addColumn<QString>("typedLogin");
        QTest::addColumn<QString>("typedPassword");
        QTest::addColumn<bool>("active");
        QTest::addColumn<bool>("plain");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("exact") << "ADAM"
                               << "Tajne-1" << true << false << true;
        QTest::newRow("login in lower case") << "adam"
                                             << "Tajne-1" << true << false << true;
        QTest::newRow("login in mixed case") << "AdAm"
                                             << "Tajne-1" << true << false << true;
        QTest::newRow("password in other case") << "ADAM"
                                                << "tajne-1" << true << false << false;
        QTest::newRow("wrong password") << "ADAM"
                                        << "Tajne-2" << true << false << false;
        QTest::newRow("empty password") << "ADAM"
                                        << "" << true << false << false;
        QTest::newRow("unknown login") << "EWA"
                                       << "Tajne-1" << true << false << false;
        QTest::newRow("inactive") << "ADAM"
                                  << "Tajne-1" << false << false << false;
        QTest::newRow("plain legacy password") << "adam"
                                               << "Tajne-1" << true << true << true;
        QTest::newRow("plain legacy, other case") << "ADAM"
                                                  << "TAJNE-1" << true << true << false;
        // The password is right, but the operator is inactive. The stored text must also stay
        // plain, since only an accepted login converts it.
        QTest::newRow("plain legacy, inactive") << "ADAM"
                                                << "Tajne-1" << false << true << false;
    }

    // The operator is written and committed through tr, the login runs on a second connection, and
    // the stored password is read back through tr. That way the test sees only what authenticate
    // itself has committed.
    void authenticate()
    {
        QFETCH(QString, typedLogin);
        QFETCH(QString, typedPassword);
        QFETCH(bool, active);
        QFETCH(bool, plain);
        QFETCH(bool, accepted);
        db::Transaction& tr = m_db->transaction();
        // The values after the password are level 3, the two flags, the surname and the first
        // name. The full name expected below puts the first name in front: "ADAM NOWAK".
        test::TestOperator adam{"ADAM", "Tajne-1", 3, active, plain, "NOWAK", "ADAM"};
        const int op = test::addOperator(tr, adam);
        // This value must come back as the qualification of the accepted operator.
        exec(tr, QString("update oper set nr_uprawnien = '12/2024' where oper_pk = %1").arg(op));
        tr.commit();

        db::Attachment att = m_db->connectAgain();
        // The test never commits loginTr itself, so a digest that tr can read must have been
        // committed inside authenticate.
        db::Transaction loginTr(att);
        const auto result = db::authenticate(loginTr, typedLogin, typedPassword);
        QCOMPARE(result.has_value(), accepted);
        // tr was committed before the login, so this read starts a new transaction and is not tied
        // to an older state of the row.
        const QString stored = test::storedPassword(tr, op);
        tr.commit();
        if (!accepted) {
            // For a plain row the stored text must still be Tajne-1, so true equals true. For a
            // digest row it never was that text, so false equals false.
            QCOMPARE(stored == "Tajne-1", plain); // a refused login changes nothing
            return;
        }
        QCOMPARE(result->key, op);
        QCOMPARE(result->login, QString("ADAM"));
        QCOMPARE(result->fullName, QString("ADAM NOWAK"));
        QCOMPARE(result->level, 3);
        QCOMPARE(result->qualification, QString("12/2024"));
        // Seen by another transaction: the digest was committed.
        QVERIFY(isPasswordDigest(stored));
        QVERIFY(passwordMatches(stored, "Tajne-1"));
        // Logs in again on the same transaction, now against the digest, which matters most after
        // a plain password was replaced.
        QVERIFY(db::authenticate(loginTr, "ADAM", "Tajne-1").has_value());
        // Typing the stored text itself must fail. A comparison as plain text would accept it.
        QVERIFY(!db::authenticate(loginTr, "ADAM", stored).has_value()); // the digest is no password
    }

    // The three paths of a password change; only the last one changes the stored digest.
    void changePassword_data()
    {
        // The outcome travels as int, so the enum needs no metatype registration for the data
        // table.
        QTest::addColumn<bool>("plain");
        QTest::addColumn<QString>("oldPassword");
        QTest::addColumn<QString>("new1");
        QTest::addColumn<QString>("new2");
        QTest::addColumn<int>("outcome");
        const int changed = int(db::PasswordChange::Changed);
        const int notIdentical = int(db::PasswordChange::NotIdentical);
        const int wrongOld = int(db::PasswordChange::WrongOld);
        QTest::newRow("new ones differ") << false << "Stare-1"
                                         << "Nowe-1"
                                         << "Nowe-2" << notIdentical;
        // Two errors at once: the new passwords are compared before the old one is checked, so
        // NotIdentical wins over WrongOld. "Nowe-1" and "nowe-1" also show that this comparison is
        // case-sensitive.
        QTest::newRow("new ones differ, old wrong too") << false << "zle"
                                                        << "Nowe-1"
                                                        << "nowe-1" << notIdentical;
        QTest::newRow("old wrong") << false << "stare-1"
                                   << "Nowe-1"
                                   << "Nowe-1" << wrongOld;
        QTest::newRow("changed") << false << "Stare-1"
                                 << "Nowe-1"
                                 << "Nowe-1" << changed;
        QTest::newRow("changed from a plain password") << true << "Stare-1"
                                                       << "Nowe-1"
                                                       << "Nowe-1" << changed;
        // A plain stored password is compared case-sensitively too, so STARE-1 does not pass for
        // Stare-1.
        QTest::newRow("plain, old wrong") << true << "STARE-1"
                                          << "Nowe-1"
                                          << "Nowe-1" << wrongOld;
    }

    // The change runs on a second connection, while the stored password is read through tr before
    // and after it. A change that was not committed would therefore look like no change at all.
    void changePassword()
    {
        QFETCH(bool, plain);
        QFETCH(QString, oldPassword);
        QFETCH(QString, new1);
        QFETCH(QString, new2);
        QFETCH(int, outcome);
        db::Transaction& tr = m_db->transaction();
        const int op = test::addOperator(tr, {"ADAM", "Stare-1", 1, true, plain});
        tr.commit();
        const QString before = test::storedPassword(tr, op);
        // Ends the transaction of the first read, so the read after the change starts a new one
        // and can see the committed digest.
        tr.commit();

        db::Attachment att = m_db->connectAgain();
        db::Transaction changeTr(att);
        // The operator is given by key, not by login.
        QCOMPARE(int(db::changePassword(changeTr, op, oldPassword, new1, new2)), outcome);
        const QString after = test::storedPassword(tr, op);
        tr.commit();
        if (outcome != int(db::PasswordChange::Changed)) {
            // The stored text must be exactly the same. For the plain row this also means that a
            // refused change does not turn the password into a digest.
            QCOMPARE(after, before);
            return;
        }
        QVERIFY(isPasswordDigest(after));
        QVERIFY(passwordMatches(after, new1));
        // The old password must stop working, whether it was stored as plain text or as a digest.
        QVERIFY(!passwordMatches(after, oldPassword));
    }

    // Parameters: flags "T"/"N" (a missing value is "N"), FA_NUMERACJA_TYP 1 only for 1, texts as
    // stored, ARCHIWIZACJA from KONFIG; the company data for printouts.
    void parametersAreRead_data()
    {
        QTest::addColumn<QString>("update");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QVariant>("value");
        QTest::newRow("numbering null") << "update firmy set fa_numeracja_typ = null"
                                        << "FA_NUMERACJA_TYP" << QVariant(0);
        QTest::newRow("numbering 1") << "update firmy set fa_numeracja_typ = 1"
                                     << "FA_NUMERACJA_TYP" << QVariant(1);
        QTest::newRow("numbering 2") << "update firmy set fa_numeracja_typ = 2"
                                     << "FA_NUMERACJA_TYP" << QVariant(0);
        QTest::newRow("flag null") << "update firmy set drukowacot = null"
                                   << "DRUKOWACOT" << QVariant("N");
        QTest::newRow("flag T") << "update firmy set ewidencaja_wartosciowa = 'T'"
                                << "EWIDENCAJA_WARTOSCIOWA" << QVariant("T");
        QTest::newRow("style null") << "update firmy set styl_xp = null"
                                    << "STYL_XP" << QVariant("N");
        QTest::newRow("authorization PIN") << "update firmy set autoryzacja = 'P'"
                                           << "AUTORYZACJA" << QVariant("P");
        QTest::newRow("authorization null") << "update firmy set autoryzacja = null"
                                            << "AUTORYZACJA" << QVariant("N");
        QTest::newRow("reader") << "update firmy set czytnik_rodzaj = 'dallas'"
                                << "CZYTNIK_RODZAJ" << QVariant("dallas");
        QTest::newRow("overdue instruments held") << "update firmy set nie_wydawaj_po_terminie = 'T'"
                                                  << "NIE_WYDAWAJ_PO_TERMINIE" << QVariant("T");
        QTest::newRow("overdue instruments default") << "update firmy set nazwa = nazwa"
                                                     << "NIE_WYDAWAJ_PO_TERMINIE" << QVariant("N");
        QTest::newRow("backup on") << "update konfig set archiwizacja = 'T'"
                                   << "ARCHIWIZACJA" << QVariant("T");
        QTest::newRow("backup off") << "update konfig set archiwizacja = 'N'"
                                    << "ARCHIWIZACJA" << QVariant("N");
        // The first row by FIRMY_ID is the company row.
        QTest::newRow("first row by FIRMY_ID")
            << "insert into firmy (firmy_pk, firmy_id, nazwa, miasto, grp_kont_fk, wydaj_ponizej_stanow) "
               "values (5, 0, 'INNA', '', 1, 'T')"
            << "WYDAJ_PONIZEJ_STANOW" << QVariant("T");
    }

    // Reads the parameters before the change, applies it, loads the session and compares. The
    // reference map and the update use the same transaction as the session, so no commit is
    // needed.
    void parametersAreRead()
    {
        QFETCH(QString, update);
        QFETCH(QString, name);
        QFETCH(QVariant, value);
        db::Transaction& tr = m_db->transaction();
        // Has to be read before the update, because the loop below compares every other parameter
        // with it.
        const QVariantMap defaults = db::readParameters(tr);
        exec(tr, update);
        db::loadCompanyAndParameters(*m_session);
        QCOMPARE(m_session->parameters.value(name), value);
        // The map is keyed in upper case, while parameter() must also find a name given in lower
        // case.
        QCOMPARE(m_session->parameter(name.toLower()), value);
        // Only "T" counts as on: "N", "P", "dallas" and the number 1 are all off.
        QCOMPARE(m_session->parameterOn(name), value == QVariant("T"));
        // Nothing else moved.
        for (auto it = defaults.cbegin(); it != defaults.cend(); ++it) {
            // Catches a change that also shows up under another parameter name.
            if (it.key() != name)
                QCOMPARE(m_session->parameters.value(it.key()), it.value());
        }
        tr.rollback();
    }

    // The company row is changed without a commit and read through the same transaction. The
    // Polish letters go out in the SQL text and must come back unchanged, so the test also covers
    // the character set in both directions.
    void companyData()
    {
        db::Transaction& tr = m_db->transaction();
        exec(tr, "update firmy set nazwa = 'ZAKŁAD', nazwa2 = 'NARZĘDZIOWNIA', miasto = 'ŁÓDŹ', "
                 "ulica = 'POLNA 1', nip = '123-456-78-90', kod_poczt = '90-001'");
        db::loadCompanyAndParameters(*m_session);
        QCOMPARE(m_session->company.value("NAZWA"), QVariant("ZAKŁAD"));
        QCOMPARE(m_session->company.value("NAZWA2"), QVariant("NARZĘDZIOWNIA"));
        QCOMPARE(m_session->company.value("MIASTO"), QVariant("ŁÓDŹ"));
        QCOMPARE(m_session->company.value("ULICA"), QVariant("POLNA 1"));
        QCOMPARE(m_session->company.value("NIP"), QVariant("123-456-78-90"));
        QCOMPARE(m_session->company.value("KOD_POCZT"), QVariant("90-001"));
        // The number may arrive in a different integer type, so it is converted before the
        // comparison.
        QCOMPARE(m_session->company.value("FIRMY_ID").toInt(), 1);
    }

    // After the parameter screen's OK: the parameters that act at once are copied, the reader and
    // the style wait for the next start.
    void immediateParameters()
    {
        db::Transaction& tr = m_db->transaction();
        // Loads the values in force at program start; what must wait for the next start is
        // compared with these.
        db::loadCompanyAndParameters(*m_session);
        exec(tr, "update firmy set autoryzacja = 'P', styl_xp = 'N', com12 = '/dev/ttyS1', "
                 "czytnik_rodzaj = 'dallas', tryb_wyszukiwania = 'T', fa_numeracja_typ = 1");
        // The map passed in holds all the new values, including those that must not act yet.
        // Choosing which to copy is up to applyImmediateParameters.
        db::applyImmediateParameters(*m_session, db::readParameters(tr));
        QCOMPARE(m_session->parameter("AUTORYZACJA"), QVariant("P"));
        QVERIFY(m_session->parameterOn("TRYB_WYSZUKIWANIA"));
        QCOMPARE(m_session->parameter("FA_NUMERACJA_TYP"), QVariant(1));
        // The row now holds 'N', but the session keeps the "T" it loaded before the update. COM12
        // and CZYTNIK_RODZAJ keep their loaded values in the same way.
        QCOMPARE(m_session->parameter("STYL_XP"), QVariant("T"));
        QCOMPARE(m_session->parameter("COM12"), QVariant(""));
        QCOMPARE(m_session->parameter("CZYTNIK_RODZAJ"), QVariant(""));
    }
};

QTEST_GUILESS_MAIN(TestOperatorsRights)
#include "tst_operatorsrights.moc"
