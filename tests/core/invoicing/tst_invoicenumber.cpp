#include "core/invoicing/invoicenumber.h"

#include <QTest>

using namespace stelmar::invoicing;

class TestInvoiceNumber : public QObject
{
    Q_OBJECT

private slots:
    void text_data()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<int>("form");
        QTest::addColumn<int>("warehouseNr");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("expected");
        const int S = int(InvoiceType::Sales);
        const int K = int(InvoiceType::Correction);
        QTest::newRow("first of 2005") << 1 << "FV" << QDate(2005, 3, 14) << 0 << 1 << S << "1/FV/2005";
        QTest::newRow("month form") << 1 << "FV" << QDate(2005, 11, 5) << 1 << 1 << S << "1/11/2005";
        QTest::newRow("7 March 2005") << 7 << "FV" << QDate(2005, 3, 14) << 1 << 1 << S << "7/03/2005";
        QTest::newRow("warehouse 2") << 7 << "FV" << QDate(2005, 3, 14) << 0 << 2 << S << "7/FV/2005/2";
        QTest::newRow("warehouse 3, month form")
            << 7 << "FV" << QDate(2005, 3, 14) << 1 << 3 << S << "7/03/2005/3";
        QTest::newRow("warehouse number empty")
            << 4 << "FV" << QDate(2005, 3, 14) << 0 << 0 << S << "4/FV/2005";
        QTest::newRow("no FV row") << 1 << "" << QDate(2005, 3, 14) << 0 << 1 << S << "1/FA/2005";
        QTest::newRow("no FVK row") << 1 << "  " << QDate(2005, 3, 14) << 0 << 1 << K << "1/FAK/2005";
        QTest::newRow("correction") << 12 << "FVK" << QDate(2024, 1, 2) << 0 << 1 << K << "12/FVK/2024";
        QTest::newRow("upper case") << 3 << "fv " << QDate(2024, 1, 2) << 0 << 1 << S << "3/FV/2024";
    }
    void text()
    {
        QFETCH(int, number);
        QFETCH(QString, prefix);
        QFETCH(QDate, date);
        QFETCH(int, form);
        QFETCH(int, warehouseNr);
        QFETCH(int, type);
        QFETCH(QString, expected);
        InvoiceNumberParts p;
        p.number = number;
        p.prefix = prefix;
        p.date = date;
        p.form = NumberForm(form);
        p.warehouseNr = warehouseNr;
        p.type = InvoiceType(type);
        QCOMPARE(invoiceNumberText(p), expected);
        QVERIFY(numberLengthRefusal(expected).isEmpty());
    }

    void lengthLimit()
    {
        InvoiceNumberParts p;
        p.number = 123;
        p.date = QDate(2024, 1, 2);
        p.prefix = QStringLiteral("FAKTURA-VA"); // "123/FAKTURA-VA/2024" has 19 characters
        QCOMPARE(invoiceNumberText(p).size(), 19);
        QVERIFY(numberLengthRefusal(invoiceNumberText(p)).isEmpty());
        p.number = 1234; // 20: still fits
        QVERIFY(numberLengthRefusal(invoiceNumberText(p)).isEmpty());
        p.warehouseNr = 2; // 22
        QVERIFY(!numberLengthRefusal(invoiceNumberText(p)).isEmpty());
        p.warehouseNr = 1;
        p.number = 12345; // 21 characters
        const QString text = invoiceNumberText(p);
        QCOMPARE(text.size(), 21);
        QVERIFY(numberLengthRefusal(text).contains(text));
    }

    void numberForms()
    {
        QCOMPARE(numberFormOf(0), NumberForm::PrefixYear);
        QCOMPARE(numberFormOf(1), NumberForm::MonthYear);
        QCOMPARE(numberFormOf(7), NumberForm::PrefixYear);
    }

    void dateChanges_data()
    {
        QTest::addColumn<QString>("faktura");
        QTest::addColumn<QDate>("oldDate"); // the date it was numbered with
        QTest::addColumn<QDate>("newDate");
        QTest::addColumn<bool>("refused");
        QTest::newRow("another day of the year")
            << "7/FV/2005" << QDate(2005, 3, 14) << QDate(2005, 12, 31) << false;
        QTest::newRow("another year") << "7/FV/2005" << QDate(2005, 3, 14) << QDate(2006, 1, 1) << true;
        QTest::newRow("month form, same month")
            << "7/03/2005" << QDate(2005, 3, 14) << QDate(2005, 3, 31) << false;
        QTest::newRow("month form, next month")
            << "7/03/2005" << QDate(2005, 3, 14) << QDate(2005, 4, 1) << true;
        QTest::newRow("month form, warehouse 2")
            << "7/03/2005/2" << QDate(2005, 3, 14) << QDate(2005, 2, 1) << true;
        QTest::newRow("no date") << "7/FV/2005" << QDate(2005, 3, 14) << QDate() << true;
        QTest::newRow("prefix form, another month")
            << "7/FV/2005" << QDate(2005, 3, 14) << QDate(2005, 4, 1) << false;
    }
    void dateChanges()
    {
        QFETCH(QString, faktura);
        QFETCH(QDate, oldDate);
        QFETCH(QDate, newDate);
        QFETCH(bool, refused);
        QCOMPARE(!dateChangeRefusal(faktura, oldDate.year(), newDate).isEmpty(), refused);
    }
};

QTEST_APPLESS_MAIN(TestInvoiceNumber)
#include "tst_invoicenumber.moc"
