#include "core/exchange/codepages.h"
#include "core/exchange/collectorexport.h"
#include "core/exchange/collectorreadings.h"
#include "core/exchange/collectorreview.h"

#include <QFile>
#include <QTest>

using namespace stelmar;
using namespace stelmar::exchange;

Q_DECLARE_METATYPE(stelmar::exchange::ReviewRow)

namespace {

Decimal d(const char* text)
{
    return *Decimal::fromString(QString::fromLatin1(text));
}

// "BARCODE=readings:quantity" or "BARCODE=readings:bad" per group.
QStringList describe(const QList<ReadingGroup>& groups)
{
    QStringList out;
    for (const ReadingGroup& g : groups)
        out << QStringLiteral("%1=%2:%3")
                   .arg(g.barcode)
                   .arg(g.readings)
                   .arg(g.badQuantity ? QStringLiteral("bad") : g.quantity.toString());
    return out;
}

ReviewRow row(int narz, const char* quantity, const char* stock)
{
    ReviewRow r;
    r.barcode = QStringLiteral("K%1").arg(narz);
    r.readings = 1;
    r.narzPk = narz;
    r.quantity = d(quantity);
    r.stock = d(stock);
    return r;
}

} // namespace

class TestCollectorReadings : public QObject
{
    Q_OBJECT

private slots:
    void readingsFile_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("separator");
        QTest::addColumn<QStringList>("groups");
        QTest::newRow("two readings of one code, cases differ")
            << QByteArray("abc\r\nABC,2\r\n") << "," << QStringList{"ABC=2:3.000"};
        QTest::newRow("a date after the quantity")
            << QByteArray("X;1.5;2024-01-01\r\n") << ";" << QStringList{"X=1:1.500"};
        QTest::newRow("comma model, field after the quantity")
            << QByteArray("X,2,2024-01-01\r\n") << "," << QStringList{"X=1:2.000"};
        QTest::newRow("not a number") << QByteArray("A,x\r\n") << "," << QStringList{"A=1:bad"};
        QTest::newRow("negative") << QByteArray("A,-1\r\n") << "," << QStringList{"A=1:bad"};
        QTest::newRow("four decimals") << QByteArray("A,0.0001\r\n") << "," << QStringList{"A=1:bad"};
        QTest::newRow("zero") << QByteArray("A,0\r\n") << "," << QStringList{"A=1:bad"};
        QTest::newRow("decimal comma is no quantity")
            << QByteArray("A;1,5\r\n") << ";" << QStringList{"A=1:bad"};
        QTest::newRow("empty quantity") << QByteArray("A,\r\n") << "," << QStringList{"A=1:bad"};
        QTest::newRow("trailing zeros") << QByteArray("A,1.2500\r\n") << "," << QStringList{"A=1:1.250"};
        QTest::newRow("thirteen digits")
            << QByteArray("A,1000000000000\r\n") << "," << QStringList{"A=1:bad"};
        QTest::newRow("sum beyond a line")
            << QByteArray("A,999999999999\r\nA,1\r\n") << "," << QStringList{"A=2:bad"};
        QTest::newRow("one bad reading marks the code, the others still count")
            << QByteArray("A,2\r\nA,?\r\nB\r\n") << "," << QStringList{"A=2:bad", "B=1:1.000"};
        QTest::newRow("LF only, no end on the last line")
            << QByteArray("A\nB,2\nA") << "," << QStringList{"A=2:2.000", "B=1:2.000"};
        QTest::newRow("end-of-file character")
            << QByteArray("A,1\r\nB,1\r\n\x1a") << "," << QStringList{"A=1:1.000", "B=1:1.000"};
        QTest::newRow("end-of-file character after the last line")
            << QByteArray("A,1\x1a") << "," << QStringList{"A=1:1.000"};
        QTest::newRow("empty lines and blanks")
            << QByteArray("\r\n  a , 2 \r\n\r\n\t\r\n") << "," << QStringList{"A=1:2.000"};
        QTest::newRow("Windows-1250 letters in upper case")
            << QByteArray("\xb3\xf3\xbf\xea,1\r\n") << "," << QStringList{"ŁÓŻĘ=1:1.000"};
        QTest::newRow("shell text is only a barcode")
            << QByteArray("$(touch f);1\r\n") << ";" << QStringList{"$(TOUCH F)=1:1.000"};
        QTest::newRow("no code before the separator")
            << QByteArray(",5\r\n") << "," << QStringList{"=1:5.000"};
        QTest::newRow("empty file") << QByteArray() << "," << QStringList{};
    }
    void readingsFile()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, separator);
        QFETCH(QStringList, groups);
        QCOMPARE(describe(groupReadings(parseReadings(file, separator[0]))), groups);
    }

    void readingLines()
    {
        const QList<Reading> r = parseReadings("A\r\n\r\nB;7;x\r\n", u';');
        QCOMPARE(r.size(), 2);
        QCOMPARE(r[0].line, 1);
        QCOMPARE(r[0].quantityText, QStringLiteral("1"));
        QCOMPARE(r[1].line, 3);
        QCOMPARE(r[1].quantityText, QStringLiteral("7"));
    }

    // A person may type the quantity with a decimal comma; a file never gives one.
    void typedQuantity()
    {
        QCOMPARE(readingQuantity(u"2,5", true), std::optional<Decimal>(d("2.5")));
        QVERIFY(!readingQuantity(u"2,5"));
        QVERIFY(!readingQuantity(u"1,2,3", true));
        QCOMPARE(readingQuantity(u".5"), std::optional<Decimal>(d("0.5")));
        QCOMPARE(readingQuantity(u"007"), std::optional<Decimal>(d("7")));
    }

    void remarks_data()
    {
        QTest::addColumn<QList<ReviewRow>>("rows");
        QTest::addColumn<bool>("isReturn");
        QTest::addColumn<QStringList>("remarks");   // per row
        QTest::addColumn<QStringList>("available"); // per row
        QTest::addColumn<QString>("ticked");        // per row, "x" or "-"

        ReviewRow unknown;
        unknown.barcode = QStringLiteral("NIE-MA");
        unknown.quantity = d("1");
        ReviewRow liquidated = unknown;
        liquidated.liquidated = true;
        ReviewRow badQuantity = row(1, "0", "5");
        badQuantity.quantityValid = false;
        QTest::newRow("issue: each remark")
            << QList<ReviewRow>{row(1, "5", "4"), row(2, "4", "4"), unknown, liquidated, badQuantity} << false
            << QStringList{"Za mało na stanie", "Do zapisu", "Nieznany kod", "Narzędzie zlikwidowane",
                           "Błędna ilość"}
            << QStringList{"4", "4", "0", "0", "5"} << "-x---";
        QTest::newRow("rows above take their part of one tool")
            << QList<ReviewRow>{row(1, "3", "5"), row(1, "3", "5"), row(1, "2", "5")} << false
            << QStringList{"Do zapisu", "Za mało na stanie", "Do zapisu"} << QStringList{"5", "2", "2"}
            << "x-x";
        ReviewRow notLent = row(3, "1", "0");
        notLent.lent = false;
        QTest::newRow("return") << QList<ReviewRow>{row(1, "5", "3"), row(2, "3", "3"), notLent} << true
                                << QStringList{"Zwrot przekracza wypożyczoną ilość", "Do zapisu",
                                               "Nie wypożyczono temu pracownikowi"}
                                << QStringList{"3", "3", "0"} << "-x-";
        ReviewRow offByHand = row(1, "3", "5");
        offByHand.operatorUnticked = true;
        QTest::newRow("a row the operator unticked takes nothing")
            << QList<ReviewRow>{offByHand, row(1, "5", "5")} << false << QStringList{"Do zapisu", "Do zapisu"}
            << QStringList{"5", "5"} << "-x";
    }
    void remarks()
    {
        QFETCH(QList<ReviewRow>, rows);
        QFETCH(bool, isReturn);
        QFETCH(QStringList, remarks);
        QFETCH(QStringList, available);
        QFETCH(QString, ticked);
        reviewRows(rows, isReturn);
        QStringList gotRemarks;
        QStringList gotAvailable;
        QString gotTicked;
        for (const ReviewRow& r : rows) {
            gotRemarks << reviewRemarkText(r.remark);
            gotAvailable << plainNumber(r.available);
            gotTicked += r.save ? u'x' : u'-';
        }
        QCOMPARE(gotRemarks, remarks);
        QCOMPARE(gotAvailable, available);
        QCOMPARE(gotTicked, ticked);
        QCOMPARE(hasProblems(rows), remarks.count(QStringLiteral("Do zapisu")) != remarks.size());
        QCOMPARE(rowsToSave(rows).size(), ticked.count(u'x'));
    }

    // Lowering a quantity fixes the row: it is ticked again.
    void fixingARowTicksIt()
    {
        QList<ReviewRow> rows{row(1, "5", "4")};
        reviewRows(rows, false);
        QVERIFY(!rows[0].save);
        rows[0].quantity = d("4");
        reviewRows(rows, false);
        QCOMPARE(rows[0].remark, ReviewRemark::Ready);
        QVERIFY(rows[0].save);
    }

    // Debian's konwert-filters knows the DOS code pages: every byte of ours must agree with it.
    void codePagesAgreeWithKonwert_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("codePage");
        QTest::newRow("Mazovia") << "/usr/share/konwert/aux/charsets/mazovia" << int(CodePage::Mazovia);
        QTest::newRow("CP852") << "/usr/share/konwert/aux/charsets/cp852" << int(CodePage::Cp852);
        QTest::newRow("Windows-1250")
            << "/usr/share/konwert/aux/charsets/cp1250" << int(CodePage::Windows1250);
    }
    void codePagesAgreeWithKonwert()
    {
        QFETCH(QString, file);
        QFETCH(int, codePage);
        QFile f(file);
        QVERIFY2(f.open(QIODevice::ReadOnly), "konwert-filters is not installed (scripts/install-deps.sh)");
        int compared = 0;
        for (const QByteArray& line : f.readAll().split('\n')) {
            const QList<QByteArray> parts = line.split('\t'); // "", byte, character
            if (parts.size() < 3 || parts[1].size() != 1)
                continue;
            const QString expected = QString::fromUtf8(parts[2]);
            int unassigned = -1;
            const QString decoded = decodeText(parts[1], CodePage(codePage), &unassigned);
            if (unassigned >=
                0) { // konwert fills the five bytes Windows-1250 leaves free; so does no one else
                QVERIFY(QList<int>({0x81, 0x83, 0x88, 0x90, 0x98}).contains(unassigned));
                continue;
            }
            QCOMPARE(decoded, expected);
            ++compared;
        }
        QVERIFY(compared >= 120);
        for (int b = 0; b < 0x80; ++b)
            QCOMPARE(decodeText(QByteArray(1, char(b)), CodePage(codePage)), QString(QChar(b)));
    }

    void polishLettersInEachCodePage()
    {
        QCOMPARE(decodeText("\xA4\x86\xA8\x88\xE4\xA2\x97\xAB\xBE", CodePage::Cp852),
                 QStringLiteral("ĄćĘłńóŚźż"));
        QCOMPARE(decodeText("\x8F\x8D\x90\x92\xA4\xA2\x98\xA6\xA7", CodePage::Mazovia),
                 QStringLiteral("ĄćĘłńóŚźż"));
        int unassigned = 0;
        QCOMPARE(decodeText("A\x81"
                            "B",
                            CodePage::Windows1250, &unassigned),
                 QStringLiteral("A\uFFFDB"));
        QCOMPARE(unassigned, 0x81);
        decodeText("\xA5", CodePage::Windows1250, &unassigned);
        QCOMPARE(unassigned, -1);
    }

    void codePageNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("codePage"); // -1: none
        QTest::newRow("CP1250") << "CP1250" << int(CodePage::Windows1250);
        QTest::newRow("windows-1250") << " windows-1250 " << int(CodePage::Windows1250);
        QTest::newRow("cp852") << "cp852" << int(CodePage::Cp852);
        QTest::newRow("LATIN2") << "LATIN2" << int(CodePage::Cp852);
        QTest::newRow("Mazovia") << "Mazovia" << int(CodePage::Mazovia);
        QTest::newRow("UTF-8") << "UTF-8" << -1;
        QTest::newRow("empty") << "" << -1;
    }
    void codePageNames()
    {
        QFETCH(QString, name);
        QFETCH(int, codePage);
        const auto page = codePageFromName(name);
        QCOMPARE(page ? int(*page) : -1, codePage);
    }
};

QTEST_GUILESS_MAIN(TestCollectorReadings)
#include "tst_collectorreadings.moc"
