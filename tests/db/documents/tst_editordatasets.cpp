// The reads of the document screen that are not datasets: the latest document date of a kind.

#include "core/documents/documentkinds.h"
#include "db/documents/documentnumbering.h"
#include "db/documents/editordatasets.h"
#include "db/firebird/statement.h"
#include "support/testdatabase.h"

#include <QTest>

using namespace stelmar;
using namespace stelmar::db::documents;
using stelmar::documents::findDocumentKind;

Q_DECLARE_METATYPE(QList<int>)

namespace {

const QDate kToday(2026, 12, 16);

// A header of `kindName` dated `daysFromToday` (negative: in the past) in warehouse `magPk`;
// `code` replaces the stored code (an MM+ of a transfer).
void header(db::Transaction& tr, const char* kindName, int magPk, int daysFromToday,
            const char* code = nullptr)
{
    HeaderDraft d = createHeader(tr, *findDocumentKind(QString::fromLatin1(kindName)), QVariant(),
                                 kToday.addDays(daysFromToday));
    if (d.kontPk.isNull() || d.kontPk.toInt() == 0)
        d.kontPk = 1;
    insertHeader(tr, d, magPk);
    if (code)
        db::Statement(tr, QStringLiteral("UPDATE WYD SET RODZAJ = '%1' WHERE WYD_PK = %2")
                              .arg(QString::fromLatin1(code))
                              .arg(d.wydPk))
            .execute();
}

} // namespace

class TestEditorDatasets : public QObject
{
    Q_OBJECT

private slots:
    // The latest date of the kind in the warehouse: with documents only older than a month, only
    // recent ones, both, dated ahead, of other kinds or warehouses, and for transfers both codes.
    void latestDocumentDate_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("expectedDays");  // from today; 999: none
        QTest::addColumn<QList<int>>("issues"); // days from today of issues in warehouse 1
        QTest::addColumn<QList<int>>("others"); // returns in warehouse 1 and issues in warehouse 2

        QTest::newRow("none") << "WYDANIE" << 999 << QList<int>{} << QList<int>{-1, 0};
        QTest::newRow("only older than a month")
            << "WYDANIE" << -40 << QList<int>{-400, -40, -90} << QList<int>{-1, 5};
        QTest::newRow("recent and old") << "WYDANIE" << -3 << QList<int>{-400, -3, -20} << QList<int>{0};
        QTest::newRow("dated ahead") << "WYDANIE" << 12 << QList<int>{-2, 12, -60} << QList<int>{30};
        QTest::newRow("a month ago to the day") << "WYDANIE" << -31 << QList<int>{-31, -32} << QList<int>{};
        QTest::newRow("returns, not issues") << "ZWROT" << -1 << QList<int>{-2} << QList<int>{-1};
        QTest::newRow("transfer: MM+ counts") << "Przeniesienie" << -5 << QList<int>{} << QList<int>{};
    }

    void latestDocumentDate()
    {
        QFETCH(QString, kind);
        QFETCH(int, expectedDays);
        QFETCH(QList<int>, issues);
        QFETCH(QList<int>, others);
        test::TestDatabase db;
        db::Transaction& tr = db.transaction();
        db::Statement(tr, "INSERT INTO MAG (MAG_PK, NAZWA, AKTYWNY, NR) VALUES (2, 'DRUGI', 'T', 2)")
            .execute();
        for (int d : issues)
            header(tr, "WYDANIE", 1, d);
        for (int d : others) {
            header(tr, "ZWROT", 1, d);
            header(tr, "WYDANIE", 2, d);
        }
        if (kind == u"Przeniesienie") {
            header(tr, "Przeniesienie", 1, -50);
            header(tr, "Przeniesienie", 1, -5, "MM+");
            header(tr, "Przeniesienie", 2, 3);
        }
        const std::optional<QDate> latest = db::documents::latestDocumentDate(tr, 1, *findDocumentKind(kind));
        if (expectedDays == 999) {
            QVERIFY(!latest);
        } else {
            QVERIFY(latest);
            QCOMPARE(*latest, kToday.addDays(expectedDays));
        }
    }
};

QTEST_MAIN(TestEditorDatasets)
#include "tst_editordatasets.moc"
