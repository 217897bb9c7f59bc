// The tool picker of the document screen (qrNarz) on a generated crib: it lists exactly what the
// warehouse's lot balances give, and a scanned code, a typed name or index and its own key find
// their row without reading the list up to it.

#include "core/documents/documentkinds.h"
#include "db/app/cribgenerator.h"
#include "db/dataset/dataset.h"
#include "db/documents/editordatasets.h"
#include "db/documents/exchangecards.h"
#include "db/firebird/statement.h"
#include "support/testdatabase.h"

#include <QTest>

using namespace stelmar;
using namespace stelmar::db;
using stelmar::documents::findDocumentKind;

namespace {

struct PickerRow
{
    QString name;
    int narzPk = 0;
    QVariant lot;
    QString text; // every column, to compare rows
};

// The picker rows PARTIE_MAGAZYNU gives, in the order (name, tool record, lot).
QList<PickerRow> wholeList(Transaction& tr, int magPk, const char* w, const char* z)
{
    // Ordered by the card's name column, whose collation the picker's order follows.
    Statement st(
        tr, QStringLiteral("SELECT P.NAZWA, P.NARZ_PK, P.WYDP_PK_ZAKUP, P.BARCODE, P.INDEKS, P.OPIS, "
                           "P.STAN, P.CENA, P.JM, P.SKLADANE, P.UNIKATOWE "
                           "FROM PARTIE_MAGAZYNU(:M, :W, :Z, NULL) P JOIN NARZ N ON N.NARZ_PK = P.NARZ_PK "
                           "ORDER BY N.NAZWA, P.NARZ_PK, P.WYDP_PK_ZAKUP"));
    st.bind(QStringLiteral("M"), magPk)
        .bind(QStringLiteral("W"), QString::fromLatin1(w))
        .bind(QStringLiteral("Z"), QString::fromLatin1(z));
    st.execute();
    QList<PickerRow> rows;
    while (st.next()) {
        PickerRow r{st.value(0).toString(), st.value(1).toInt(), st.value(2), {}};
        QStringList parts;
        for (int c = 0; c < st.columnCount(); ++c)
            parts << st.value(c).toString();
        r.text = parts.join(u'|');
        rows << r;
    }
    return rows;
}

QString rowText(const Dataset& ds, int row)
{
    QStringList parts;
    for (const char* c : {"NAZWA", "NARZ_PK", "WYDP_PK_ZAKUP", "BARCODE", "INDEKS", "OPIS", "STAN", "CENA",
                          "JM", "SKLADANE", "UNIKATOWE"})
        parts << ds.value(row, QString::fromLatin1(c)).toString();
    return parts.join(u'|');
}

} // namespace

class TestDocumentToolPicker : public QObject
{
    Q_OBJECT

    test::TestDatabase m_db;
    int m_mag = 0;

private slots:
    void initTestCase()
    {
        generateCrib(m_db.attachment(), CribSize{3000, 9000, 11});
        Statement st(m_db.transaction(), QStringLiteral("SELECT MIN(MAG_PK) FROM MAG"));
        st.execute();
        QVERIFY(st.next());
        m_mag = st.value(0).toInt();
    }

    // Read to its end, the picker holds what PARTIE_MAGAZYNU gives, in the order (name, record);
    // with value records, without them, and with issuing below stock.
    void listsTheBalances_data()
    {
        QTest::addColumn<QString>("w");
        QTest::addColumn<QString>("z");
        QTest::newRow("value records") << "T"
                                       << "N";
        QTest::newRow("without value records") << "N"
                                               << "N";
        QTest::newRow("below stock allowed") << "T"
                                             << "T";
    }

    void listsTheBalances()
    {
        QFETCH(QString, w);
        QFETCH(QString, z);
        Transaction& tr = m_db.transaction();
        const auto ds = db::documents::createDocumentEditorDatasets(
            tr, *findDocumentKind(QStringLiteral("WYDANIE")), nullptr);
        Dataset* picker = ds.qrNarz;
        picker->setParam(QStringLiteral("MAG_PK"), m_mag);
        picker->setParam(QStringLiteral("W"), w);
        picker->setParam(QStringLiteral("Z"), z);
        picker->open();
        picker->fetchAll();
        const QList<PickerRow> whole = wholeList(tr, m_mag, qPrintable(w), qPrintable(z));
        QVERIFY(whole.size() > 1000);
        QCOMPARE(picker->rowCount(), whole.size());
        QStringList got, expected;
        for (int r = 0; r < picker->rowCount(); ++r)
            got << rowText(*picker, r);
        for (const PickerRow& r : whole)
            expected << r.text;
        // The records in (name, record) order; the lots of one record in any order.
        for (int r = 0; r < picker->rowCount(); ++r)
            QCOMPARE(picker->value(r, QStringLiteral("NARZ_PK")).toInt(), whole[r].narzPk);
        got.sort();
        expected.sort();
        QCOMPARE(got, expected);
        for (Dataset* d : ds.all())
            delete d;
    }

    // Each keystroke of a scanned code, a code nobody has, a typed name and index, and the key
    // (refresh): the row found is the right one and at most a window of rows is read for it; the
    // document screen's picker and the exchange card's lot picker alike.
    void findsWithoutReadingTheList_data()
    {
        QTest::addColumn<bool>("exchangeCard");
        QTest::newRow("document screen") << false;
        QTest::newRow("exchange card") << true;
    }

    void findsWithoutReadingTheList()
    {
        QFETCH(bool, exchangeCard);
        Transaction& tr = m_db.transaction();
        QObject owner;
        Dataset* picker = nullptr;
        if (exchangeCard) {
            picker = db::documents::createExchangeCardDatasets(tr, &owner, m_mag, 2026).qrNarz;
        } else {
            picker = db::documents::createDocumentEditorDatasets(
                         tr, *findDocumentKind(QStringLiteral("WYDANIE")), &owner)
                         .qrNarz;
            picker->setParam(QStringLiteral("MAG_PK"), m_mag);
        }
        picker->open();
        const QList<PickerRow> whole = wholeList(tr, m_mag, "T", "N");
        // A record far down the list, with its barcode and index.
        const PickerRow target = whole[whole.size() - 5];
        Statement st(tr, QStringLiteral("SELECT BARCODE, INDEKS FROM NARZ WHERE NARZ_PK = :N"));
        st.bind(QStringLiteral("N"), target.narzPk);
        st.execute();
        QVERIFY(st.next());
        const QString barcode = st.value(0).toString();
        const QString index = st.value(1).toString();
        st.close();

        // The scanner types the code one character at a time.
        qint64 read = picker->rowsRead();
        for (int n = 1; n < barcode.size(); ++n) {
            QVERIFY(!picker->locate(QStringLiteral("BARCODE"), barcode.left(n), Dataset::LocateMode::Exact));
            QVERIFY2(!picker->lastError(), qPrintable(picker->lastErrorText()));
        }
        QCOMPARE(picker->rowsRead(), read); // no keystroke read a row
        QVERIFY(picker->locate(QStringLiteral("BARCODE"), barcode, Dataset::LocateMode::Exact));
        QCOMPARE(picker->value(QStringLiteral("NARZ_PK")).toInt(), target.narzPk);
        QVERIFY(picker->rowsRead() - read <= 200);
        QVERIFY(picker->rowCount() <= 200);
        // The rows before the window come back in the list's order.
        QVERIFY(picker->hasRowsBefore());
        QVERIFY(picker->fetchBefore() > 0);
        const int first =
            int(std::find_if(whole.begin(), whole.end(),
                             [&](const PickerRow& r) {
                                 return r.narzPk == picker->value(0, QStringLiteral("NARZ_PK")).toInt();
                             }) -
                whole.begin());
        for (int r = 0; r < picker->rowCount(); ++r)
            QCOMPARE(picker->value(r, QStringLiteral("NARZ_PK")).toInt(), whole[first + r].narzPk);

        // The key: a refresh keeps the row, reading a window, not the list.
        picker->first();
        QVERIFY(picker->locate(QStringLiteral("BARCODE"), barcode, Dataset::LocateMode::Exact));
        read = picker->rowsRead();
        picker->refresh();
        QCOMPARE(picker->value(QStringLiteral("NARZ_PK")).toInt(), target.narzPk);
        QVERIFY(picker->rowsRead() - read <= 400);

        // A name typed by hand: the window opens at the first name beginning with it.
        picker->first();
        read = picker->rowsRead();
        QVERIFY(picker->locate(QStringLiteral("NAZWA"), target.name.left(6).toLower()));
        QCOMPARE(picker->value(QStringLiteral("NAZWA")).toString(),
                 std::find_if(whole.begin(), whole.end(), [&](const PickerRow& r) {
                     return r.name.startsWith(target.name.left(6));
                 })->name);
        QVERIFY(picker->rowsRead() - read <= 200);

        // The index typed by hand; one nobody has reads nothing.
        read = picker->rowsRead();
        QVERIFY(!picker->locate(QStringLiteral("INDEKS"), QStringLiteral("BRAK-TAKIEGO")));
        QCOMPARE(picker->rowsRead(), read);
        QVERIFY(picker->locate(QStringLiteral("INDEKS"), index));
        QCOMPARE(picker->value(QStringLiteral("INDEKS")).toString(), index);
        QVERIFY(picker->rowsRead() - read <= 200);
    }
};

QTEST_GUILESS_MAIN(TestDocumentToolPicker)
#include "tst_documenttoolpicker.moc"
