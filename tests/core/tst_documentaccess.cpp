/*
 * Checks which rights open a document and what the user may do in it. Each row holds a document
 * kind and the user's rights; table() hands them to documentAccess through a callback and compares
 * the outcome. Ordinary kinds have a right for issuing, which opens the document, and one for
 * correcting, which opens it, gives the edit buttons and, without the first, prevents inserting.
 * Transfers and rentals follow rules of their own. When opening is refused, a message names the
 * operation.
 */
#include "core/app/documentaccess.h"

#include <QSet>
#include <QTest>

using namespace stelmar;

class TestDocumentAccess : public QObject
{
    Q_OBJECT

private slots:
    void table_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QList<int>>("rights");
        QTest::addColumn<bool>("open");
        QTest::addColumn<bool>("editButtons");
        QTest::addColumn<bool>("preventInsert");
        QTest::addColumn<QString>("message");
        // Transfers share this text: they are refused with the message of the issue.
        const QString wydania = "Użytkownik nie ma prawa do operacji na dokumencie wydania!";
        const QString zwrotu = "Użytkownik nie ma prawa do operacji na dokumencie zwrotu!";
        const QString przyjecia = "Użytkownik nie ma prawa do operacji na dokumencie przyjęcia!";
        const QString likwidacji = "Użytkownik nie ma prawa do operacji na dokumencie likwidacji!";
        const QString zuzycia = "Użytkownik nie ma prawa do operacji na dokumencie zużycia!";
        using L = QList<int>;

        QTest::newRow("issue: issuing right only") << "WYDANIE" << L{9} << true << false << false << "";
        // 19 opens the issue and gives the buttons, but 9 is missing, so inserting is prevented.
        // Right 16 alone does the same in the next row.
        QTest::newRow("issue: correcting right, inserting prevented")
            << "WYDANIE" << L{19} << true << true << true << "";
        QTest::newRow("issue: right 16, inserting prevented")
            << "WYDANIE" << L{16} << true << true << true << "";
        QTest::newRow("issue: no right") << "WYDANIE" << L{14, 20, 24} << false << false << false << wydania;
        QTest::newRow("return: issuing and correcting")
            << "ZWROT" << L{14, 20} << true << true << false << "";
        QTest::newRow("return: another kind's rights")
            << "ZWROT" << L{9, 19} << false << false << false << zwrotu;
        QTest::newRow("receipt: correcting right 23") << "PRZYJECIE" << L{23} << true << true << true << "";
        QTest::newRow("receipt: issuing right 7") << "PRZYJECIE" << L{7} << true << false << false << "";
        // Purchase corrections have no rights of their own: 7 and 23 are those of the receipt, and
        // the refusal below shows the receipt's message.
        QTest::newRow("purchase correction: the receipt's rights")
            << "KOREKTA_ZAKUPU" << L{7, 23} << true << true << false << "";
        QTest::newRow("purchase correction: no right")
            << "KOREKTA_ZAKUPU" << L{} << false << false << false << przyjecia;
        QTest::newRow("liquidation: right 21") << "LIKWIDACJA" << L{21} << true << true << true << "";
        QTest::newRow("liquidation: no right")
            << "LIKWIDACJA" << L{7} << false << false << false << likwidacji;
        QTest::newRow("consumption: right 15") << "ZUZYCIE" << L{15} << true << false << false << "";
        QTest::newRow("consumption: right 22 only") << "ZUZYCIE" << L{22} << true << true << true << "";
        QTest::newRow("consumption: no right") << "ZUZYCIE" << L{8, 21} << false << false << false << zuzycia;
        // Transfers: never refuse inserting; 16 gives the edit buttons as on every kind.
        QTest::newRow("transfer: 16 without 24") << "Przeniesienie" << L{16} << true << true << false << "";
        QTest::newRow("transfer: 9 and 24") << "Przeniesienie" << L{9, 24} << true << true << false << "";
        QTest::newRow("transfer: 9 alone") << "Przeniesienie" << L{9} << true << false << false << "";
        // 24 gives edit buttons on transfers only, but opening still needs 9 or 16.
        QTest::newRow("transfer: 24 alone") << "Przeniesienie" << L{24} << false << false << false << wydania;
        QTest::newRow("issue: 24 gives nothing") << "WYDANIE" << L{9, 24} << true << false << false << "";
        // Rentals open without any right, so preventInsert stays false although no issuing right
        // is held.
        QTest::newRow("rental: opens for everyone") << "WYNAJEM" << L{} << true << false << false << "";
        QTest::newRow("rental: 19 gives edit buttons") << "WYNAJEM" << L{19} << true << true << false << "";
        // Right 16 gives the buttons on issues and transfers, but not on rentals.
        QTest::newRow("rental: 16 does not") << "WYNAJEM" << L{16} << true << false << false << "";
    }

    void table()
    {
        QFETCH(QString, kind);
        QFETCH(QList<int>, rights);
        QFETCH(bool, open);
        QFETCH(bool, editButtons);
        QFETCH(bool, preventInsert);
        QFETCH(QString, message);
        const QSet<int> held(rights.begin(), rights.end());
        // Records every right the function asks for. The set made from it at the end drops
        // duplicates, so asking 9, 16, 9 would give 2 against 3 and fail.
        QList<int> asked;
        const DocumentAccess a = documentAccess(kind, [&](int right) {
            asked << right;
            return held.contains(right);
        });
        QCOMPARE(a.open, open);
        QCOMPARE(a.message, message);
        // With the document refused the two flags have no use, so their columns are not compared
        // in those rows.
        if (open) {
            QCOMPARE(a.editButtons, editButtons);
            QCOMPARE(a.preventInsert, preventInsert);
        }
        // Each right costs a database read: none is asked twice.
        QCOMPARE(QSet<int>(asked.begin(), asked.end()).size(), asked.size());
    }

    void everyEntryKindIsKnown()
    {
        const QStringList kinds = documentEntryKinds();
        QCOMPARE(kinds.size(), 8);
        // documentAccess throws on a kind it does not know, so a listed kind it lacks would end
        // the test with an exception.
        for (const QString& k : kinds)
            documentAccess(k, [](int) { return true; });
        // Kinds are matched by exact case: WYDANIE is known, wydanie is not.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, documentAccess("wydanie", [](int) { return true; }));
    }
};

QTEST_GUILESS_MAIN(TestDocumentAccess)
#include "tst_documentaccess.moc"
