/*
 * Checks password comparison for both kinds of stored value: a salted digest made by
 * passwordDigest(), and plain text. Both go through passwordMatches(), which takes the stored
 * value first and the typed one second.
 */
#include "core/app/passworddigest.h"

#include <QTest>

using namespace stelmar;

class TestPasswordDigest : public QObject
{
    Q_OBJECT

private slots:
    void digestVerifies()
    {
        const QString digest = passwordDigest("Zażółć1");
        QVERIFY(isPasswordDigest(digest));
        QVERIFY(!digest.contains("Zażółć1"));
        QVERIFY(passwordMatches(digest, "Zażółć1"));
        QVERIFY(!passwordMatches(digest, "zażółć1")); // case-sensitive
        QVERIFY(!passwordMatches(digest, ""));
    }

    // With a new salt per call, a password cannot be checked by digesting it again and comparing
    // the strings; it has to go through passwordMatches().
    void digestsAreSalted() { QVERIFY(passwordDigest("same") != passwordDigest("same")); }

    void plainStoredPasswords_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("matches");
        QTest::newRow("equal") << "Haslo"
                               << "Haslo" << true;
        QTest::newRow("case differs") << "Haslo"
                                      << "haslo" << false;
        QTest::newRow("trailing blank differs") << "Haslo"
                                                << "Haslo " << false;
        // Qt's == treats a null and an empty QString as equal, so this row and the next hold only
        // if null is tested for separately.
        QTest::newRow("null stored never matches") << QString() << "" << false;
        QTest::newRow("empty stored, empty typed") << QString("") << "" << true;
        // Both texts are identical and still must not match: a malformed digest is not compared as
        // plain text.
        QTest::newRow("looks like a digest but is not") << "$argon2id$garbage"
                                                        << "$argon2id$garbage" << false;
    }

    void plainStoredPasswords()
    {
        QFETCH(QString, stored);
        QFETCH(QString, typed);
        QFETCH(bool, matches);
        QCOMPARE(passwordMatches(stored, typed), matches);
    }
};

QTEST_GUILESS_MAIN(TestPasswordDigest)
#include "tst_passworddigest.moc"
