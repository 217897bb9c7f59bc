/*
 * Checks how the expression to search by is derived for a picker column from the text of its
 * SELECT. The data rows pass a column name and a statement to db::pickerSearchExpression, which
 * gives back the select-list item that yields the column, or the column name itself when the list
 * has no match. db::searchExpression is tested apart, without that fallback.
 */
#include "db/dataset/searchexpression.h"

#include <QTest>

using namespace stelmar;

class TestSearchExpression : public QObject
{
    Q_OBJECT

private slots:
    void derivation_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("expression");
        const QString tools =
            "SELECT N.NARZ_PK, NAZWA, INDEKS,\n"
            "  (SELECT R.NAZWA FROM RODZAJ R WHERE R.RODZAJ_PK = N.RODZAJ_PK) AS RODZAJ_NAZWA, "
            "N.BARCODE FROM NARZ N WHERE N.MAG_PK = :MAG ORDER BY NAZWA_SKR";
        QTest::newRow("plain column after a comma") << "INDEKS" << tools << "INDEKS";
        // Column and statement are both lower case here, yet the expected result is upper case.
        QTest::newRow("plain column, lower case select") << "indeks" << tools.toLower() << "INDEKS";
        // The result is the text between the preceding comma and AS taken as it stands, so the
        // line break and two blanks before the bracket belong to the expected value.
        QTest::newRow("parenthesised subquery with alias")
            << "RODZAJ_NAZWA" << tools
            << "\n  (SELECT R.NAZWA FROM RODZAJ R WHERE R.RODZAJ_PK = N.RODZAJ_PK)";
        QTest::newRow("qualified column: the name after the dot's blank is not found")
            << "BARCODE" << tools << "BARCODE";
        QTest::newRow("first column of the list") << "NAZWA"
                                                  << "SELECT NAZWA, INDEKS FROM NARZ"
                                                  << "NAZWA";
        QTest::newRow("no match: the column itself") << "STAN" << tools << "STAN";
        QTest::newRow("a longer name is not the column") << "NAZWA_S"
                                                         << "SELECT NAZWA_SKR FROM X"
                                                         << "NAZWA_S";
        QTest::newRow("ORDER BY is not the select list") << "NAZWA_SKR" << tools << "NAZWA_SKR";
    }

    void derivation()
    {
        QFETCH(QString, column);
        QFETCH(QString, sql);
        QFETCH(QString, expression);
        QCOMPARE(db::pickerSearchExpression(column, sql), expression);
    }

    void noMatchIsEmpty()
    {
        // The list is passed without the word SELECT. A null and an empty string compare equal
        // here, so either passes.
        QCOMPARE(db::searchExpression("STAN", "NAZWA, INDEKS FROM NARZ"), QString());
        QCOMPARE(db::searchExpression("INDEKS", "NAZWA, INDEKS FROM NARZ"), QString("INDEKS"));
    }
};

QTEST_GUILESS_MAIN(TestSearchExpression)
#include "tst_searchexpression.moc"
