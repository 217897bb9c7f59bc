// The tool card's save enforces the unique index (UNIKALNY_INDEKS) itself: whatever posts a card,
// and when two workstations save the same new index at once.

#include "db/dataset/dataset.h"
#include "db/tools/toolcard.h"
#include "support/testdatabase.h"

#include <QTest>

using namespace stelmar;
using namespace stelmar::db;

namespace {

bool insertCard(Dataset* cards, const QString& name, const QString& index)
{
    return cards->insert() && cards->setValue(QStringLiteral("NAZWA"), name) &&
           cards->setValue(QStringLiteral("INDEKS"), index) && cards->setValue(QStringLiteral("MAG_PK"), 1);
}

} // namespace

class TestToolCard : public QObject
{
    Q_OBJECT

private slots:
    void saveRefusesADuplicateIndex()
    {
        test::TestDatabase db;
        QObject owner;
        tools::ToolCardDatasets ds = tools::createToolCardDatasets(db.transaction(), &owner);
        tools::requireUniqueIndex(ds.qrNarz);
        ds.qrNarz->setParam(QStringLiteral("MAG_PK"), 1);
        ds.qrNarz->open();
        QVERIFY(insertCard(ds.qrNarz, "WIERTŁO", "W-1"));
        QVERIFY(ds.qrNarz->post());
        const QVariant first = ds.qrNarz->keyValue();
        QVERIFY(insertCard(ds.qrNarz, "WIERTŁO KRÓTKIE", "w-1"));
        QVERIFY(!ds.qrNarz->post());
        QCOMPARE(ds.qrNarz->lastErrorText(), QString("Indeks „W-1” ma już inna kartoteka. Zmień indeks."));
        QVERIFY(ds.qrNarz->setValue(QStringLiteral("INDEKS"), "W-2"));
        QVERIFY(ds.qrNarz->post());
        // Changing a card's index to a taken one is refused; keeping its own is not.
        QVERIFY(ds.qrNarz->edit());
        QVERIFY(ds.qrNarz->setValue(QStringLiteral("INDEKS"), "W-1"));
        QVERIFY(!ds.qrNarz->post());
        QVERIFY(ds.qrNarz->setValue(QStringLiteral("INDEKS"), "W-2"));
        QVERIFY(ds.qrNarz->setValue(QStringLiteral("OPIS"), "chwyt walcowy"));
        QVERIFY(ds.qrNarz->post());
        QVERIFY(ds.qrNarz->locateKey(first));
        QVERIFY(ds.qrNarz->edit());
        QVERIFY(ds.qrNarz->setValue(QStringLiteral("OPIS"), "HSS"));
        QVERIFY(ds.qrNarz->post());
    }

    // Two workstations type the same new index: the second save waits for the first one's lock and
    // is refused while the first is not committed, and as a duplicate once it is. Neither finds the
    // index free.
    void twoWorkstationsSaveOneNewIndex()
    {
        test::TestDatabase db;
        db.close();
        Attachment a = Attachment::connect(db.params());
        Attachment b = Attachment::connect(db.params());
        Transaction ta(a);
        Transaction tb(b, TransactionOptions{.lockTimeoutSeconds = 1});
        QObject owner;
        tools::ToolCardDatasets first = tools::createToolCardDatasets(ta, &owner);
        tools::ToolCardDatasets second = tools::createToolCardDatasets(tb, &owner);
        for (Dataset* cards : {first.qrNarz, second.qrNarz}) {
            tools::requireUniqueIndex(cards);
            cards->setParam(QStringLiteral("MAG_PK"), 1);
            cards->open();
        }
        QVERIFY(insertCard(first.qrNarz, "FREZ", "NOWY-1"));
        QVERIFY(first.qrNarz->post());
        QVERIFY(insertCard(second.qrNarz, "FREZ", "nowy-1"));
        QVERIFY(!second.qrNarz->post());
        QCOMPARE(
            second.qrNarz->lastErrorText(),
            QString("Kartotekę z indeksem „NOWY-1” zapisuje właśnie inne stanowisko. Spróbuj ponownie za "
                    "chwilę."));
        ta.commit();
        QVERIFY(!second.qrNarz->post());
        QCOMPARE(second.qrNarz->lastErrorText(),
                 QString("Indeks „NOWY-1” ma już inna kartoteka. Zmień indeks."));
        second.qrNarz->cancel();
        tb.rollback();
    }
};

QTEST_GUILESS_MAIN(TestToolCard)
#include "tst_toolcard.moc"
