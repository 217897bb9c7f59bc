#include "core/fastsearchlist.h"

#include <QTest>

using namespace stelmar;

class TestFastSearchList : public QObject
{
    Q_OBJECT

private slots:
    void narrowing_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QList<int>>("keys");
        QTest::newRow("empty lists all") << QString() << QList<int>{5, 6, 7};
        QTest::newRow("lower case a-z folded") << "wie" << QList<int>{5, 6};
        QTest::newRow("upper case typed") << "WIE" << QList<int>{5, 6};
        // wiertł folds to WIERTł, which begins WIERTłO (key 6) but not WIERTŁO (key 5).
        QTest::newRow("Polish letter as typed, lower") << QString::fromUtf8("wiertł") << QList<int>{6};
        QTest::newRow("Polish letter as typed, upper") << QString::fromUtf8("WIERTŁ") << QList<int>{5};
        QTest::newRow("other beginning") << "fr" << QList<int>{7};
        QTest::newRow("inside the text does not match") << "rez" << QList<int>{};
        QTest::newRow("longer than the entry") << "frezy" << QList<int>{};
    }

    void narrowing()
    {
        QFETCH(QString, typed);
        QFETCH(QList<int>, keys);
        const QList<FastSearchEntry> entries{
            {QString::fromUtf8("WIERTŁO"), 5}, {QString::fromUtf8("wiertło"), 6}, {"FREZ", 7}};
        QList<int> got;
        for (const FastSearchEntry& e : narrowFastSearch(entries, typed))
            got << e.key;
        // The order counts too: matches keep the order of the entries.
        QCOMPARE(got, keys);
    }

    void asciiUpperFoldsOnlyLatinLetters()
    {
        QCOMPARE(asciiUpper(QString::fromUtf8("ząb-1 x")), QString::fromUtf8("ZąB-1 X"));
    }

    // A picked pattern stays at the start: a key typed inside it is dropped, a character deleted
    // inside it (Delete or Backspace) comes back and the text after it stays.
    void protectPattern_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("deleteKey");
        QTest::addColumn<QString>("result");
        const QString p = QStringLiteral("WIERTŁO FI ");
        QTest::newRow("typed after the pattern") << p + "8" << false << p + "8";
        QTest::newRow("letter at the start") << "X" + p + "8" << false << p + "8";
        QTest::newRow("letter inside") << QStringLiteral("WIEXRTŁO FI 8") << false << p + "8";
        QTest::newRow("Delete inside") << QStringLiteral("WIERŁO FI 8") << true << p + "8";
        QTest::newRow("Backspace inside") << QStringLiteral("WIERŁO FI 8") << true << p + "8";
        QTest::newRow("Backspace inside, more after") << QStringLiteral("WIERŁO FI 812") << true << p + "812";
    }
    void protectPattern()
    {
        QFETCH(QString, text);
        QFETCH(bool, deleteKey);
        QFETCH(QString, result);
        QCOMPARE(stelmar::protectPattern(text, QStringLiteral("WIERTŁO FI "), deleteKey), result);
        QCOMPARE(stelmar::protectPattern(text, QString(), deleteKey), text); // no pattern picked
    }
};

QTEST_GUILESS_MAIN(TestFastSearchList)
#include "tst_fastsearchlist.moc"
