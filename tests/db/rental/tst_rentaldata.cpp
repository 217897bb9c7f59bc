// The rental services on a real database: the receipt built from a saved rental document, the
// price lists (the rate's copies, the refused deletion), the charge rule of a rental line and the
// loan period report's select with its bound conditions.

#include "db/dataset/dataset.h"
#include "db/documents/documentprintdata.h"
#include "db/firebird/statement.h"
#include "db/rental/fiscalreceipts.h"
#include "db/rental/loanperiods.h"
#include "db/rental/pricelists.h"
#include "db/rental/rentalcharge.h"
#include "support/rentalfixture.h"
#include "support/testdatabase.h"

#include <QTest>

using namespace stelmar;
using test::DocumentFixture;
using test::RentalFixture;
namespace text = stelmar::rental::receipttext;

namespace {

WideDecimal wide(const char* t)
{
    return WideDecimal(DocumentFixture::d(t));
}

void exec(db::Transaction& tr, const QString& sql)
{
    db::Statement(tr, sql).execute();
}

QVariant scalar(db::Transaction& tr, const QString& sql)
{
    db::Statement st(tr, sql);
    st.execute();
    return st.next() ? st.value(0) : QVariant();
}

} // namespace

class TestRentalData : public QObject
{
    Q_OBJECT

private slots:
    void receiptOfASavedRental();
    void receiptLineWithoutRentalTime();
    void receiptRefusedDocuments();
    void receiptWritesNothing();

    void priceListCopiesItsRate();
    void priceListInUseIsNotDeleted_data();
    void priceListInUseIsNotDeleted();

    void chargeRule();
    void lineChargeOnTheContract();

    void loanPeriods_data();
    void loanPeriods();
    void loanPeriodFilters();
};

void TestRentalData::receiptOfASavedRental()
{
    test::TestDatabase db;
    RentalFixture r(db.transaction());
    const int day = r.unit(QStringLiteral("DZIEŃ"));
    const int rate23 = r.rate("23", QStringLiteral("A"));
    const int rate8 = r.rate("8", QStringLiteral("C"));
    const int list = r.priceList(QStringLiteral("DOBOWY"), day, rate23);
    const int reduced = r.priceList(QStringLiteral("ULGOWY"), std::nullopt, rate8);
    const int drill = r.tool(QStringLiteral("WIERTARKA UDAROWA Z UCHWYTEM SDS PLUS"));
    const int saw = r.tool(QStringLiteral("PIŁA"));
    const int grinder = r.tool(QStringLiteral("SZLIFIERKA"));
    const int wyd = r.rental(r.f.person(QStringLiteral("BUDEX")), {{drill, "2", "3", "10", list},
                                                                   {saw, "1", "5", "4", list},
                                                                   {grinder, "1", "2.5", "3.33", reduced},
                                                                   {grinder, "1", "1", "7.5", std::nullopt}});

    const rental::Receipt receipt = db::rental::receiptOfRentalDocument(db.transaction(), wyd);
    QCOMPARE(receipt.positions.size(), 4);
    const rental::ReceiptPosition& a = receipt.positions[0];
    QCOMPARE(a.name, QStringLiteral("WIERTARKA UDAROWA Z UCHWYTEM SDS PLUS"));
    QCOMPARE(a.quantity, wide("6")); // 2 pieces × 3 days
    QCOMPARE(a.price, wide("12.30"));
    QCOMPARE(a.unit, QStringLiteral("DZIEŃ"));
    QCOMPARE(a.vatCode, '1');
    QCOMPARE(receipt.positions[1].quantity, wide("5"));
    QCOMPARE(receipt.positions[1].price, wide("4.92"));
    const rental::ReceiptPosition& c = receipt.positions[2];
    QCOMPARE(c.price, wide("3.5964")); // 3.33 + 8 % exactly, rounded only on the wire
    QCOMPARE(c.unit, QString());
    QCOMPARE(c.vatCode, '3');
    const rental::ReceiptPosition& bare = receipt.positions[3];
    QCOMPARE(bare.price, wide("7.5")); // no price row: the net price, rate 0
    QCOMPARE(bare.vatCode, char(0));
    QCOMPARE(bare.unit, QString());
    // 73.80 + 24.60 + 2.5 × 3.5964 + 7.50, unrounded.
    QCOMPARE(receipt.total, wide("114.891"));
    QCOMPARE(rental::receiptRefusal(&receipt), QString());
}

void TestRentalData::receiptLineWithoutRentalTime()
{
    test::TestDatabase db;
    RentalFixture r(db.transaction());
    const int list = r.priceList(QStringLiteral("DOBOWY"), r.unit(QStringLiteral("DOBA")), r.rate("23", "A"));
    const int drill = r.tool(QStringLiteral("WIERTARKA"));
    const int wyd = r.rental(r.f.person(QStringLiteral("BUDEX")),
                             {{drill, "1", "2", "10", list}, {drill, "1", "0", "10", list}});
    const rental::Receipt receipt = db::rental::receiptOfRentalDocument(db.transaction(), wyd);
    QCOMPARE(receipt.positions.size(), 2);
    QCOMPARE(rental::receiptRefusal(&receipt), QString::fromUtf8(text::kQuantityNotPositive));
}

void TestRentalData::receiptRefusedDocuments()
{
    test::TestDatabase db;
    db::Transaction& tr = db.transaction();
    RentalFixture r(tr);
    const int party = r.f.person(QStringLiteral("BUDEX"));
    const int drill = r.tool(QStringLiteral("WIERTARKA"));
    const int draft = r.rental(party, {{drill, "1", "1", "10"}}, false);
    const int issue = r.f.document("WYDANIE", 1, party, QDate(2026, 3, 2));
    const auto refusal = [&](int wydPk) {
        try {
            db::rental::receiptOfRentalDocument(tr, wydPk);
        } catch (const db::rental::ReceiptDocumentRefused& e) {
            return e.text();
        }
        return QString();
    };
    QCOMPARE(
        refusal(draft),
        QStringLiteral("Paragon wystawia się tylko do zapisanej umowy wynajmu. Zapisz najpierw dokument."));
    QCOMPARE(refusal(issue), QStringLiteral("Paragon wystawia się tylko do umowy wynajmu."));
    QCOMPARE(refusal(987654), QStringLiteral("Nie ma dokumentu o kluczu 987654."));
}

// The receipt only reads: it is built in a read-only transaction, as stelmar-admin builds it.
void TestRentalData::receiptWritesNothing()
{
    test::TestDatabase db;
    int wyd = 0;
    {
        RentalFixture r(db.transaction());
        const int list =
            r.priceList(QStringLiteral("DOBOWY"), r.unit(QStringLiteral("DOBA")), r.rate("23", "A"));
        wyd = r.rental(r.f.person(QStringLiteral("BUDEX")),
                       {{r.tool(QStringLiteral("W")), "1", "1", "10", list}});
        db.transaction().commit();
    }
    db::Attachment other = db.connectAgain();
    db::Transaction readOnly(other, db::TransactionOptions{.readOnly = true});
    QCOMPARE(db::rental::receiptOfRentalDocument(readOnly, wyd).positions.size(), 1);
}

void TestRentalData::priceListCopiesItsRate()
{
    test::TestDatabase db;
    db::Transaction& tr = db.transaction();
    RentalFixture r(tr);
    const int day = r.unit(QStringLiteral("DOBA"));
    const int rate23 = r.rate("23", QStringLiteral("A"));
    const int rate8 = r.rate("8", QStringLiteral("C"));
    QObject owner;
    const db::rental::PriceListDatasets ds = db::rental::createPriceListDatasets(tr, &owner);
    ds.qrCennik->open();
    QVERIFY(ds.qrCennik->insert());
    ds.qrCennik->setValue(QStringLiteral("NAZWA"), QStringLiteral("DOBOWY"));
    ds.qrCennik->setValue(QStringLiteral("NAJEM_JEDN_PK"), day);
    ds.qrCennik->setValue(QStringLiteral("STAWKA_VAT_PK"), rate23);
    QCOMPARE(ds.qrCennik->value(QStringLiteral("STAWKA_VAT")).value<Decimal>(), Decimal::fromInt(23));
    QCOMPARE(ds.qrCennik->value(QStringLiteral("KOD_STAWKI")).toString(), QStringLiteral("A"));
    ds.qrCennik->setValue(QStringLiteral("STAWKA_VAT_PK"), rate8);
    QVERIFY2(ds.qrCennik->post(), qPrintable(ds.qrCennik->lastErrorText()));
    const int key = ds.qrCennik->keyValue().toInt();
    QCOMPARE(
        scalar(tr, QStringLiteral("SELECT STAWKA_VAT || KOD_STAWKI FROM NAJEM_CENY WHERE NAJEM_CENY_PK = %1")
                       .arg(key))
            .toString(),
        QStringLiteral("8.0000C"));
    // The copies stay when the rate itself changes later.
    exec(tr, QStringLiteral("UPDATE STAWKI_VAT SET STAWKA = 5, KOD_STAWKI = 'E' WHERE STAWKI_VAT_PK = %1")
                 .arg(rate8));
    QCOMPARE(
        scalar(tr, QStringLiteral("SELECT STAWKA_VAT || KOD_STAWKI FROM NAJEM_CENY WHERE NAJEM_CENY_PK = %1")
                       .arg(key))
            .toString(),
        QStringLiteral("8.0000C"));
    // Searching by a rate copies nothing into the criteria.
    ds.qrCennik->enterSearch();
    ds.qrCennik->setValue(QStringLiteral("STAWKA_VAT_PK"), rate23);
    QVERIFY(ds.qrCennik->searchCriteria().value(QStringLiteral("STAWKA_VAT")).isNull());
    ds.qrCennik->cancel();
    // A list without a name or a rate is not stored.
    QVERIFY(ds.qrCennik->insert());
    ds.qrCennik->setValue(QStringLiteral("NAZWA"), QStringLiteral("BEZ STAWKI"));
    QVERIFY(!ds.qrCennik->post());
    QCOMPARE(ds.qrCennik->lastErrorText(), db::Dataset::requiredFieldText(QStringLiteral("Stawka vat")));
    ds.qrCennik->cancel();
}

void TestRentalData::priceListInUseIsNotDeleted_data()
{
    QTest::addColumn<QString>("use");
    QTest::newRow("a rental line") << "WYDP";
    QTest::newRow("an invoice line") << "FA_PO";
    QTest::newRow("a party's own list") << "KONT";
    QTest::newRow("only its tools' prices") << "";
}

void TestRentalData::priceListInUseIsNotDeleted()
{
    QFETCH(QString, use);
    test::TestDatabase db;
    db::Transaction& tr = db.transaction();
    RentalFixture r(tr);
    const int list = r.priceList(QStringLiteral("DOBOWY"), r.unit(QStringLiteral("DOBA")), r.rate("23", "A"));
    const int tool = r.tool(QStringLiteral("WIERTARKA"));
    r.f.rentalPrice(list, tool, "12.5");
    const int party = r.f.person(QStringLiteral("BUDEX"));
    if (use == u"WYDP") {
        r.rental(party, {{tool, "1", "1", "12.5", list}});
    } else if (use == u"FA_PO") {
        const int wyd = r.rental(party, {{tool, "1", "1", "12.5"}});
        r.f.rentalInvoice(wyd, party, tool);
        exec(tr, QStringLiteral("UPDATE FA_PO SET NAJEM_CENY_PK = %1").arg(list));
    } else if (use == u"KONT") {
        r.f.setPartyPriceList(party, list);
    }
    const bool used = !use.isEmpty();
    QCOMPARE(db::rental::priceListInUse(tr, list), used);

    // Through the screen's dataset, as the update bar deletes.
    QObject owner;
    const db::rental::PriceListDatasets ds = db::rental::createPriceListDatasets(tr, &owner);
    ds.qrCennik->open();
    QVERIFY(ds.qrCennik->locateKey(list));
    QCOMPARE(ds.qrCennik->remove(), !used);
    const int lists =
        scalar(tr, QStringLiteral("SELECT COUNT(*) FROM NAJEM_CENY WHERE NAJEM_CENY_PK = %1").arg(list))
            .toInt();
    const int prices =
        scalar(tr, QStringLiteral("SELECT COUNT(*) FROM NAJEM_CENNIK WHERE NAJEM_CENY_PK = %1").arg(list))
            .toInt();
    if (used) {
        QCOMPARE(ds.qrCennik->lastErrorText(), QString::fromUtf8(db::rental::kPriceListInUse));
        QCOMPARE(lists, 1);
        QCOMPARE(prices, 1); // nothing of it deleted
    } else {
        QCOMPARE(lists, 0);
        QCOMPARE(prices, 0); // its prices went with it
    }
}

// Choosing a list (or the party's list): the price 0.00 first, then the list's price and the list
// only when the list prices the tool.
void TestRentalData::chargeRule()
{
    test::TestDatabase db;
    db::Transaction& tr = db.transaction();
    RentalFixture r(tr);
    const int day = r.unit(QStringLiteral("DOBA"));
    const int rate = r.rate("23", "A");
    const int listA = r.priceList(QStringLiteral("A"), day, rate);
    const int listB = r.priceList(QStringLiteral("B"), day, rate);
    const int drill = r.tool(QStringLiteral("WIERTARKA"));
    const int saw = r.tool(QStringLiteral("PIŁA"));
    r.f.rentalPrice(listA, drill, "12.5");
    r.f.rentalPrice(listB, saw, "3");

    auto charge = db::rental::chargeRentalLine(tr, listA, drill, QVariant());
    QCOMPARE(charge.price, DocumentFixture::d("12.5"));
    QCOMPARE(charge.priceList.toInt(), listA);
    // A list without the tool's price: 0.00, the line keeps the list it had.
    charge = db::rental::chargeRentalLine(tr, listB, drill, listA);
    QCOMPARE(charge.price, DocumentFixture::d("0.00"));
    QCOMPARE(charge.priceList.toInt(), listA);
    charge = db::rental::chargeRentalLine(tr, listB, drill, QVariant());
    QVERIFY(charge.priceList.isNull());
    // No list chosen (a party without one): 0.00, the line's list stays.
    charge = db::rental::chargeRentalLine(tr, QVariant(), saw, listB);
    QCOMPARE(charge.price, DocumentFixture::d("0"));
    QCOMPARE(charge.priceList.toInt(), listB);
    charge = db::rental::chargeRentalLine(tr, listB, saw, listA);
    QCOMPARE(charge.price, DocumentFixture::d("3"));
    QCOMPARE(charge.priceList.toInt(), listB);
}

// 12.50 a day, 4 days, 2 pieces, 23 %: charge 100.00, VAT 23.00 (the rental contract's totals).
void TestRentalData::lineChargeOnTheContract()
{
    test::TestDatabase db;
    db::Transaction& tr = db.transaction();
    RentalFixture r(tr);
    const int list = r.priceList(QStringLiteral("DOBOWY"), r.unit(QStringLiteral("DOBA")), r.rate("23", "A"));
    const int wyd = r.rental(r.f.person(QStringLiteral("BUDEX")),
                             {{r.tool(QStringLiteral("W")), "2", "4", "12.5", list}});
    const ReportData data = db::documents::rentalContractData(tr, wyd, {});
    QCOMPARE(data.values.value(QStringLiteral("netto")).value<Decimal>(), DocumentFixture::d("100"));
    QCOMPARE(data.values.value(QStringLiteral("vat")).value<Decimal>(), DocumentFixture::d("23"));
    QCOMPARE(data.values.value(QStringLiteral("brutto")).value<Decimal>(), DocumentFixture::d("123"));
}

void TestRentalData::loanPeriods_data()
{
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<QStringList>("events"); // "W 2026-03-01" / "Z ..." in order
    QTest::addColumn<QStringList>("rows");   // start|end|days
    const QDate m1(2026, 3, 1), m5(2026, 3, 5), m31(2026, 3, 31);
    QTest::newRow("1-11 March in 1-31 March") << m1 << m31 << QStringList{"W 2026-03-01", "Z 2026-03-11"}
                                              << QStringList{"2026.03.01|2026.03.11|10"};
    QTest::newRow("the same loan in 5-31 March")
        << m5 << m31 << QStringList{"W 2026-03-01", "Z 2026-03-11"} << QStringList{"2026.03.05|2026.03.11|6"};
    QTest::newRow("out since 20 March")
        << m1 << m31 << QStringList{"Y 2026-03-20"} << QStringList{"2026.03.20|2026.03.31|11"};
    QTest::newRow("ended before the start")
        << m5 << m31 << QStringList{"W 2026-02-01", "Z 2026-03-03"} << QStringList{};
}

void TestRentalData::loanPeriods()
{
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(QStringList, events);
    QFETCH(QStringList, rows);
    test::TestDatabase db;
    db::Transaction& tr = db.transaction();
    RentalFixture r(tr);
    const int tool = r.tool(QStringLiteral("MIKROMETR"), "1", true);
    const int party = r.f.person(QStringLiteral("BUDEX"));
    for (const QString& event : events) {
        const QStringList p = event.split(u' ');
        const char* kind = p[0] == u"W" ? "WYDANIE" : p[0] == u"Y" ? "WYNAJEM" : "ZWROT";
        const int id = r.f.document(kind, 1, party, QDate::fromString(p[1], Qt::ISODate));
        r.f.line(id, tool, p[0] == u"Z" ? "1" : "0", p[0] == u"Z" ? "0" : "1");
    }
    db::rental::LoanPeriodFilter filter;
    filter.from = from;
    filter.to = to;
    filter.kontPk = party;
    filter.magPk = 1;
    db::Dataset ds(tr);
    db::rental::describeLoanPeriods(ds, filter);
    ds.open();
    const ReportData data =
        db::rental::loanPeriodReportData(ds, {from, to, "Wszystko", "Wszystko", "BUDEX", "M1"});
    QStringList got;
    for (const ReportRecord& row : data.lists.value(QStringLiteral("wiersze")))
        got << row.values.value(QStringLiteral("DATA_POCZATKOWA"))
                       .toDate()
                       .toString(QStringLiteral("yyyy.MM.dd")) +
                   u'|' +
                   row.values.value(QStringLiteral("DATA_KONCOWA"))
                       .toDate()
                       .toString(QStringLiteral("yyyy.MM.dd")) +
                   u'|' + row.values.value(QStringLiteral("ILEDNI")).toString();
    QCOMPARE(got, rows);
    QCOMPARE(data.values.value(QStringLiteral("startdata")).toString(),
             from.toString(QStringLiteral("yyyy.MM.dd")));
    QCOMPARE(data.values.value(QStringLiteral("KONTRAHENT")).toString(), QStringLiteral("BUDEX"));
}

// Every restriction is a bound condition: the warehouse, kind, group and the index prefix (taken
// literally, quotes and wildcards included); another party's loans never show.
void TestRentalData::loanPeriodFilters()
{
    test::TestDatabase db;
    db::Transaction& tr = db.transaction();
    RentalFixture r(tr);
    r.f.warehouse(2, 2);
    exec(tr, "INSERT INTO RODZAJ (RODZAJ_PK, NAZWA) VALUES (501, 'POMIAROWE')");
    exec(tr, "INSERT INTO GRUPA (GRUPA_PK, NAZWA, SRODEK_TRWALY) VALUES (601, 'SUWMIARKI', 'N')");
    const int party = r.f.person(QStringLiteral("BUDEX"));
    const int other = r.f.person(QStringLiteral("INNY"));
    struct Tool
    {
        const char* index;
        int mag;
        bool kind;
        bool group;
    };
    const QList<Tool> tools = {{"AB-1", 1, true, true},
                               {"AB-2", 1, false, true},
                               {"AC-1", 1, true, false},
                               {"AB-3", 2, true, true},
                               {"A'B%", 1, true, true}};
    for (const Tool& t : tools) {
        const int key = r.f.tool(t.mag, QString::fromLatin1(t.index), true);
        exec(tr,
             QStringLiteral("UPDATE NARZ SET INDEKS = '%1', RODZAJ_PK = %2, GRUPA_PK = %3 WHERE NARZ_PK = %4")
                 .arg(QString::fromLatin1(t.index).replace(u'\'', QStringLiteral("''")))
                 .arg(t.kind ? QStringLiteral("501") : QStringLiteral("NULL"))
                 .arg(t.group ? QStringLiteral("601") : QStringLiteral("NULL"))
                 .arg(key));
        r.f.line(r.f.document("WYDANIE", t.mag, party, QDate(2026, 3, 10)), key, "0", "1");
        r.f.line(r.f.document("WYDANIE", t.mag, other, QDate(2026, 3, 1)), key, "0", "1");
    }
    const auto indexes = [&](const db::rental::LoanPeriodFilter& filter) {
        db::Dataset ds(tr);
        db::rental::describeLoanPeriods(ds, filter);
        ds.open();
        ds.fetchAll();
        QStringList list;
        for (int i = 0; i < ds.rowCount(); ++i)
            list << ds.value(i, QStringLiteral("INDEKS")).toString().trimmed() + u'/' +
                        ds.value(i, QStringLiteral("ILEDNI")).toString();
        return list;
    };
    db::rental::LoanPeriodFilter f;
    f.from = QDate(2026, 3, 1);
    f.to = QDate(2026, 3, 31);
    f.kontPk = party;
    QCOMPARE(indexes(f), (QStringList{"A'B%/21", "AB-1/21", "AB-2/21", "AB-3/21", "AC-1/21"}));
    f.magPk = 1;
    QCOMPARE(indexes(f), (QStringList{"A'B%/21", "AB-1/21", "AB-2/21", "AC-1/21"}));
    f.rodzajPk = 501;
    QCOMPARE(indexes(f), (QStringList{"A'B%/21", "AB-1/21", "AC-1/21"}));
    f.grupaPk = 601;
    QCOMPARE(indexes(f), (QStringList{"A'B%/21", "AB-1/21"}));
    f.indexPrefix = QStringLiteral("AB");
    QCOMPARE(indexes(f), (QStringList{"AB-1/21"}));
    f.indexPrefix = QStringLiteral("A'B%");
    QCOMPARE(indexes(f), (QStringList{"A'B%/21"}));
    f.indexPrefix = QStringLiteral("A%");
    QCOMPARE(indexes(f), QStringList());
    QVERIFY(!db::rental::loanPeriodSql(f).contains(u'%'));
    QVERIFY(db::rental::loanPeriodSql(f).contains(QStringLiteral("INDEKS STARTING WITH :INDEKS")));
}

QTEST_GUILESS_MAIN(TestRentalData)
#include "tst_rentaldata.moc"
