/*
 * Checks the rules for warehouse documents that need no database: the table of document kinds, the
 * texts of document numbers and the check of an issued quantity. Most tests are driven by tables:
 * a slot ending in _data fills named rows, and Qt Test then runs the slot of the same name once
 * for each row. Quantities travel as text and become Decimal only in the test body, so the rows
 * show exact decimal values.
 */
#include "core/documents/documentkinds.h"
#include "core/documents/documentnumber.h"
#include "core/documents/issuequantity.h"

#include <QSet>
#include <QTest>

using namespace stelmar;
using namespace stelmar::documents;

class TestDocumentRules : public QObject
{
    Q_OBJECT

private slots:
    void kinds_data()
    {
        // Column names must match the QFETCH names in kinds(), and the order here is the order in
        // which each row streams its values.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("rozchod");
        QTest::addColumn<bool>("linesRozchod");
        QTest::addColumn<bool>("copiesToNrRozchodu");
        QTest::addColumn<int>("editInsideRight");
        QTest::addColumn<unsigned>("fields");
        // Each row joins these flags with | and the test compares the whole mask, so a field too
        // many fails just as a missing one does.
        const unsigned t = FieldTermin, nr = FieldNrPrzychodu, koszt = FieldKosztUboczny, m = FieldMiejsce,
                       mpk = FieldMpk, domag = FieldDoMag, umowa = FieldUmowa;
        // In this table an issue-side kind has rozchod "T" with both booleans true, and the return
        // and the receipt have "N" with both false. A kind that mixes the two would put its
        // quantities in the wrong line column.
        QTest::newRow("issue") << "WYDANIE"
                               << "W"
                               << "T" << true << true << 19 << (t | m | mpk);
        QTest::newRow("return") << "ZWROT"
                                << "Z"
                                << "N" << false << false << 20 << m;
        QTest::newRow("receipt") << "PRZYJECIE"
                                 << "P"
                                 << "N" << false << false << 23 << (nr | koszt | mpk);
        QTest::newRow("liquidation") << "LIKWIDACJA"
                                     << "L"
                                     << "T" << true << true << 21 << (nr | mpk);
        QTest::newRow("consumption") << "ZUZYCIE"
                                     << "V"
                                     << "T" << true << true << 22 << (m | mpk);
        QTest::newRow("purchase correction") << "KOREKTA_ZAKUPU"
                                             << "PZK"
                                             << "T" << true << true << 0 << (t | m | mpk);
        QTest::newRow("reservation") << "REZERWACJA"
                                     << "R"
                                     << "T" << true << true << 0 << (t | m | mpk);
        // Same expectations as the issue row apart from the name, the code and the additional
        // FieldUmowa.
        QTest::newRow("rental") << "WYNAJEM"
                                << "Y"
                                << "T" << true << true << 19 << (t | m | mpk | umowa);
        // The name is in mixed case, unlike the other rows; kindNamesCompareExactly() relies on
        // this spelling.
        QTest::newRow("transfer") << "Przeniesienie"
                                  << "MM-"
                                  << "T" << true << true << 24 << (t | m | domag);
    }
    void kinds()
    {
        QFETCH(QString, name);
        QFETCH(QString, code);
        QFETCH(QString, rozchod);
        QFETCH(bool, linesRozchod);
        QFETCH(bool, copiesToNrRozchodu);
        QFETCH(int, editInsideRight);
        QFETCH(unsigned, fields);
        const DocumentKind* k = findDocumentKind(name);
        // Stops the row here when the name is unknown, because the lines below dereference k.
        QVERIFY(k);
        QVERIFY(k->editorKind);
        QCOMPARE(k->code, code);
        QCOMPARE(k->rodzajDok, code);
        QCOMPARE(k->rozchodFlag(), rozchod);
        QCOMPARE(k->lineColumn == LineColumn::Rozchod, linesRozchod);
        QCOMPARE(k->copiesToNrRozchodu, copiesToNrRozchodu);
        QCOMPARE(k->editInsideRight, editInsideRight);
        QCOMPARE(k->fields, fields);
        QVERIFY(!k->caption.isEmpty());
        QVERIFY(!k->bigLabel.isEmpty());
        // Compares pointers: the lookup by code must return the very entry that the lookup by name
        // returned, not an equal copy.
        QCOMPARE(findDocumentKindByCode(code), k);
    }

    void kindTableIsConsistent()
    {
        // Names and codes are both lookup keys, so a duplicate would make one of the entries
        // unreachable through that key.
        QSet<QString> names, codes;
        int editorKinds = 0;
        for (const DocumentKind& k : documentKinds()) {
            QVERIFY2(!names.contains(k.name), qPrintable(k.name));
            QVERIFY2(!codes.contains(k.code), qPrintable(k.code));
            names << k.name;
            codes << k.code;
            QVERIFY(k.code.size() <= 3); // WYD.RODZAJ
            // The bool adds 0 or 1, which makes this a count of the kinds that have an editor.
            editorKinds += k.editorKind;
            // One direction only: a main entry must have an editor, while a kind with an editor
            // need not be a main entry.
            if (k.mainEntry)
                QVERIFY(k.editorKind);
        }
        // Equals the number of rows in kinds_data(), so a new editor kind needs a row there and a
        // higher count here.
        QCOMPARE(editorKinds, 9);
        // These codes must be found as well, but as kinds without an editor.
        for (const char* other : {"FV", "FVK", "KZ", "MM+"}) {
            const DocumentKind* k = findDocumentKindByCode(QString::fromLatin1(other));
            QVERIFY2(k && !k->editorKind, other);
        }
        QCOMPARE(findDocumentKind("ZUZYCIE")->bigLabel, QString("WYDANIE\nDO ZUŻYCIA"));
        QCOMPARE(findDocumentKind("KOREKTA_ZAKUPU")->lineLabel, QString("Korekta (wycofanie)"));
        QCOMPARE(findDocumentKind("PRZYJECIE")->partyCaption, QString("Nazwa kontrahenta  "));
        QCOMPARE(findDocumentKind("LIKWIDACJA")->partyCaption, QString("Rodzaj likwidacji lub nazwisko  "));
    }

    void kindNamesCompareExactly()
    {
        // The plain lookup is case-sensitive: only "Przeniesienie" finds the transfer.
        QVERIFY(!findDocumentKind("PRZENIESIENIE"));
        QVERIFY(!findDocumentKind("wydanie"));
        // The lenient lookup also takes the upper-case spelling of the transfer, yet still refuses
        // "Wydanie" for "WYDANIE", so it is not a general case-insensitive search.
        QCOMPARE(findDocumentKindLenient("PRZENIESIENIE"), findDocumentKind("Przeniesienie"));
        QVERIFY(!findDocumentKindLenient("Wydanie"));
    }

    void displayNumber_data()
    {
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<int>("number"); // 0: none
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("warehouseNr");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("printed");
        // The prefix may come padded with blanks, which must not reach the text. The shown form
        // has one space after the prefix and the printed form has two.
        QTest::newRow("warehouse 2") << "Rw        " << 15 << 2010 << 2 << "Rw 15/2010/2"
                                     << "Rw  15/2010/2";
        // Warehouse 1 gets no suffix; the others end in their number, as in 15/2010/2.
        QTest::newRow("warehouse 1: no /1") << "Rw" << 15 << 2010 << 1 << "Rw 15/2010"
                                            << "Rw  15/2010";
        QTest::newRow("warehouse 3") << "MM-       " << 1 << 2026 << 3 << "MM- 1/2026/3"
                                     << "MM-  1/2026/3";
        QTest::newRow("warehouse 11") << "PZ" << 7 << 2024 << 11 << "PZ 7/2024/11"
                                      << "PZ  7/2024/11";
        // Without a number the whole text is empty, with no prefix or year left standing.
        QTest::newRow("no number") << "Rw" << 0 << 2010 << 2 << ""
                                   << "";
    }
    void displayNumber()
    {
        QFETCH(QString, prefix);
        QFETCH(int, number);
        QFETCH(int, year);
        QFETCH(int, warehouseNr);
        QFETCH(QString, shown);
        QFETCH(QString, printed);
        // The 0 of the table becomes an empty optional here, since the table column is a plain
        // int.
        DocumentNumberParts parts{prefix, number ? std::optional<int>(number) : std::nullopt, year,
                                  warehouseNr};
        QCOMPARE(documentDisplayNumber(parts), shown);
        QCOMPARE(printedDocumentNumber(parts), printed);
    }

    void rentalContractTitleReadsLikeThePrint()
    {
        // Two spaces follow "nr", as in the printed form of document numbers.
        QCOMPARE(rentalContractTitle(7, 2010), QString("Umowa wynajmu nr  7/UW/2010"));
    }

    void issueQuantity_data()
    {
        // stock / stored: null = none (a line without lot or tool; a line not stored yet)
        QTest::addColumn<QString>("stock");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("justPicked");
        QTest::addColumn<QString>("entered");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<QString>("quantity");
        // A null QString, not merely an empty one; toOpt in the test turns it into "no value".
        const QString none;
        // A refused quantity is replaced by 1 when the stock covers 1, otherwise by 0: with 2 in
        // stock 3 becomes 1, with 0.5 it becomes 0.
        QTest::newRow("3 of 2: reset to 1") << "2" << none << true << "3" << true << "1";
        QTest::newRow("3 of 0.5: reset to 0") << "0.5" << none << true << "3" << true << "0";
        QTest::newRow("exactly 1 left: reset to 1") << "1" << none << true << "1.5" << true << "1";
        QTest::newRow("0.999 left: reset to 0") << "0.999" << none << true << "1" << true << "0";
        QTest::newRow("negative stock: reset to 0") << "-2" << none << true << "1" << true << "0";
        QTest::newRow("2 of 2") << "2" << none << true << "2" << false << "2";
        // The quantity already stored on the line counts as available again: 2 in stock + 2 stored
        // = 4, so 4 passes and 5 in the next row is refused.
        QTest::newRow("stored 2 to 4 with 2 left") << "2"
                                                   << "2" << false << "4" << false << "4";
        QTest::newRow("stored 2 to 5 with 2 left") << "2"
                                                   << "2" << false << "5" << true << "1";
        // A freshly picked lot has nothing of this line taken from it, so only the stock of 2
        // counts and 4 is refused.
        QTest::newRow("stored but just picked: stored not counted") << "2"
                                                                    << "2" << true << "4" << true << "1";
        // Both sides are rounded to three places before they are compared: 1.0004 becomes 1.000
        // and fits, 1.0005 becomes 1.001 and does not, and a stock of 0.9996 becomes 1.000 and
        // covers 1.
        QTest::newRow("rounded: 1.0004 of 1") << "1" << none << true << "1.0004" << false << "1";
        QTest::newRow("rounded: 1.0005 of 1") << "1" << none << true << "1.0005" << true << "1";
        QTest::newRow("rounded stock: 0.9996 covers 1") << "0.9996" << none << true << "1" << false << "1";
        // With no stock value there is nothing to compare with, so the quantity passes unchanged.
        QTest::newRow("no lot: not checked") << none << none << true << "100" << false << "100";
    }
    void issueQuantity()
    {
        QFETCH(QString, stock);
        QFETCH(QString, stored);
        QFETCH(bool, justPicked);
        QFETCH(QString, entered);
        QFETCH(bool, refused);
        QFETCH(QString, quantity);
        const auto toOpt = [](const QString& s) {
            // The result of fromString is dereferenced unchecked, so each number in the table must
            // be parsable.
            return s.isNull() ? std::nullopt : std::optional<Decimal>(*Decimal::fromString(s));
        };
        const IssueQuantityCheck c =
            checkIssueQuantity(toOpt(stock), toOpt(stored), justPicked, *Decimal::fromString(entered));
        QCOMPARE(c.refused, refused);
        QCOMPARE(c.quantity, *Decimal::fromString(quantity));
        // The result has three decimal places in each case, including a quantity reset to 1 or 0.
        QCOMPARE(c.quantity.scale(), 3);
    }

    void issueQuantityMessage()
    {
        QCOMPARE(QString::fromUtf8(kIssueQuantityRefusal),
                 QString("Za niskie stany magazynowe, aby wydać narzędzie,"));
    }
};

QTEST_GUILESS_MAIN(TestDocumentRules)
#include "tst_documentrules.moc"
