#include "db/app/databasecheck.h"
#include "db/firebird/statement.h"
#include "db/invoicing/invoices.h"
#include "support/invoicefixture.h"
#include "support/testdatabase.h"

#include <QRandomGenerator>
#include <QTest>

// Random sales invoices and chains of corrections saved through the invoice services, checked
// against sums computed here on plain integers (not with the services' arithmetic): what the
// invoices store, that an invoice plus its corrections is the invoice as it stands, and that the
// database check finds nothing.

using namespace stelmar;
namespace inv = stelmar::db::invoicing;

namespace {

__extension__ typedef __int128 Wide;

// An amount in units of 10^-19 zł.
struct Exact
{
    Wide netto = 0;
    Wide vat = 0;
    Wide brutto = 0;
};

Wide pow10(int n)
{
    Wide p = 1;
    while (n-- > 0)
        p *= 10;
    return p;
}

// Half away from zero to four decimals, in units of 10^-4.
qint64 toStored(Wide units19)
{
    const Wide divisor = pow10(15);
    Wide q = units19 / divisor;
    const Wide r = units19 % divisor;
    if ((r < 0 ? -r : r) * 2 >= divisor)
        q += units19 < 0 ? -1 : 1;
    return qint64(q);
}

struct ModelLine
{
    int poPk = 0;
    qint64 price = 0;    // 10^-4
    qint64 discount = 0; // 10^-4 percent
    qint64 quantity = 0; // 10^-3
    qint64 rate = 0;     // 10^-4 percent
};

// (price − price × discount / 100) × quantity at 10^-19, and its VAT.
Exact exactOf(const QList<ModelLine>& lines)
{
    Exact e;
    for (const ModelLine& l : lines) {
        const Wide value13 = Wide(l.price) * (1000000 - l.discount) * l.quantity; // 10^-13
        const Wide value19 = value13 * pow10(6);
        const Wide vat19 = value13 * l.rate; // 10^-13 x 10^-4 / 100 = 10^-19
        e.netto += value19;
        e.vat += vat19;
        e.brutto += value19 + vat19;
    }
    return e;
}

Decimal stored(Wide units19)
{
    return Decimal(toStored(units19), 4);
}

const int kRates[][2] = {{2, 220000}, {1, 70000}, {5, 30000}, {4, 0}, {3, 0}}; // STAWKI_VAT_PK, percent

} // namespace

class TestInvoiceProperties : public QObject
{
    Q_OBJECT

private slots:
    void randomInvoicesAndCorrectionChains()
    {
        test::TestDatabase db;
        db::Transaction& tr = db.transaction();
        test::InvoiceFixture fx(tr);
        // A second rate of code A, as after a change of 22 % to 23 % on some tools.
        db::Statement(tr,
                      "INSERT INTO STAWKI_VAT (STAWKI_VAT_PK, STAWKA, ZWOLNIONA, NAZWA, AKTYWNA, KOD_STAWKI, "
                      "FIRMY_ID) VALUES (6, 23, 'N', '23', 'T', 'A', 1)")
            .execute();
        QRandomGenerator rng(20260314);
        struct Tool
        {
            int narzPk;
            int lot;
            qint64 rate;
        };
        QList<Tool> tools;
        for (int i = 0; i < 12; ++i) {
            const int r = int(rng.bounded(6));
            const int stawki = r == 5 ? 6 : kRates[r][0];
            const qint64 percent = r == 5 ? 230000 : kRates[r][1];
            const int narz = fx.tool(1, QStringLiteral("NARZĘDZIE %1").arg(i), stawki);
            tools << Tool{narz, fx.stock(1, narz, "100000"), percent};
        }
        const int buyer = fx.buyer("NABYWCA");

        int invoices = 0;
        int corrections = 0;
        for (int n = 0; n < 40; ++n) {
            QList<test::InvoiceFixture::Line> lines;
            QList<ModelLine> model;
            QList<QByteArray> texts; // the literals the fixture reads
            const int count = 1 + int(rng.bounded(6));
            for (int i = 0; i < count; ++i) {
                const Tool& t = tools[int(rng.bounded(qsizetype(tools.size())))];
                ModelLine m;
                m.price = qint64(rng.bounded(100000000));                            // up to 9 999.9999
                m.discount = rng.bounded(4) == 0 ? 0 : qint64(rng.bounded(1000001)); // 0 .. 100 %
                m.quantity = 1 + qint64(rng.bounded(50000));                         // up to 50
                m.rate = t.rate;
                model << m;
                texts << Decimal(m.quantity, 3).toString().toLatin1()
                      << Decimal(m.price, 4).toString().toLatin1()
                      << Decimal(m.discount, 4).toString().toLatin1();
                lines << test::InvoiceFixture::Line{t.narzPk, nullptr, nullptr, nullptr, t.lot};
            }
            for (int i = 0; i < count; ++i) {
                lines[i].quantity = texts[3 * i].constData();
                lines[i].price = texts[3 * i + 1].constData();
                lines[i].discount = texts[3 * i + 2].constData();
            }
            const auto fv = fx.sales(1, buyer, QDate(2026, 1, 2).addDays(n), lines);
            ++invoices;
            const auto saved = inv::invoiceLines(tr, fv.faPk);
            QCOMPARE(saved.size(), model.size());
            for (int i = 0; i < count; ++i)
                model[i].poPk = saved[i].poPk;
            Exact exact = exactOf(model);
            QCOMPARE(fx.decimal(QString("SELECT NETTO FROM FA_FA WHERE FA_PK = %1").arg(fv.faPk)),
                     stored(exact.netto));
            QCOMPARE(fx.decimal(QString("SELECT VAT FROM FA_FA WHERE FA_PK = %1").arg(fv.faPk)),
                     stored(exact.vat));
            QCOMPARE(fx.decimal(QString("SELECT BRUTTO FROM FA_FA WHERE FA_PK = %1").arg(fv.faPk)),
                     stored(exact.brutto));

            // A chain of up to three corrections, each reducing some lines as they stand.
            const int chain = int(rng.bounded(4));
            for (int c = 0; c < chain; ++c) {
                const bool quantity = rng.bounded(2) == 0;
                QList<ModelLine> after = model;
                QList<QByteArray> values;
                bool changed = false;
                for (ModelLine& m : after) {
                    qint64& v = quantity ? m.quantity : m.price;
                    if (v > 0 && rng.bounded(2) == 0) {
                        v = qint64(rng.bounded(quint64(v)));
                        changed = true;
                    }
                    values << (quantity ? Decimal(v, 3) : Decimal(v, 4)).toString().toLatin1();
                }
                if (!changed)
                    continue;
                QList<const char*> typed;
                for (const QByteArray& v : values)
                    typed << v.constData();
                const auto k = fx.correct(fv.faPk, quantity ? "I" : "C", typed, QDate(2026, 6, 1).addDays(c));
                ++corrections;
                // Its totals: the invoice after minus before, each side rounded once.
                const Exact now = exactOf(after);
                QCOMPARE(fx.decimal(QString("SELECT NETTO FROM FA_FA WHERE FA_PK = %1").arg(k.faPk)),
                         Decimal(toStored(now.netto) - toStored(exact.netto), 4));
                QCOMPARE(fx.decimal(QString("SELECT BRUTTO FROM FA_FA WHERE FA_PK = %1").arg(k.faPk)),
                         Decimal(toStored(now.brutto) - toStored(exact.brutto), 4));
                QVERIFY(!(fx.decimal(QString("SELECT BRUTTO FROM FA_FA WHERE FA_PK = %1").arg(k.faPk)) >
                          Decimal()));
                model = after;
                exact = now;
            }
            // The invoice plus its corrections is the invoice as it stands.
            const QString all = QString(" FROM FA_FA WHERE FA_PK = %1 OR KOREKTA_PK = %1").arg(fv.faPk);
            QCOMPARE(fx.decimal("SELECT SUM(NETTO)" + all), stored(exact.netto));
            QCOMPARE(fx.decimal("SELECT SUM(VAT)" + all), stored(exact.vat));
            QCOMPARE(fx.decimal("SELECT SUM(BRUTTO)" + all), stored(exact.brutto));
            // ... and the services read it so.
            const auto stands = inv::linesAsTheyStand(tr, fv.faPk);
            for (int i = 0; i < count; ++i) {
                QCOMPARE(stands[i].values.quantity, Decimal(model[i].quantity, 3));
                QCOMPARE(stands[i].values.price, Decimal(model[i].price, 4));
            }
        }
        qInfo("%d invoices, %d corrections", invoices, corrections);
        QVERIFY(corrections > 10);
        const QStringList faults = db::checkDatabase(tr);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
    }
};

QTEST_GUILESS_MAIN(TestInvoiceProperties)
#include "tst_invoiceproperties.moc"
