#include "db/rental/pricelists.h"

#include "core/decimal.h"
#include "db/dataset/dataset.h"
#include "db/firebird/statement.h"

namespace stelmar::db::rental {

namespace {

Dataset* make(Transaction& tr, QObject* parent, const char* name, const QString& sql, const char* key)
{
    auto* d = new Dataset(tr, parent);
    d->setObjectName(QString::fromLatin1(name));
    d->setSelectSql(sql);
    d->setKeyColumn(QString::fromLatin1(key));
    return d;
}

// The rate chosen into the list's copies of its percent and letter.
void copyRate(Transaction& tr, Dataset& list)
{
    const QVariant rate = list.value(QStringLiteral("STAWKA_VAT_PK"));
    QVariant percent;
    QVariant letter;
    if (!rate.isNull()) {
        Statement st(tr,
                     QStringLiteral("SELECT STAWKA, KOD_STAWKI FROM STAWKI_VAT WHERE STAWKI_VAT_PK = :K"));
        st.bind(QStringLiteral("K"), rate);
        st.execute();
        if (st.next()) {
            percent = st.value(0);
            letter = st.value(1);
            st.close();
        }
    }
    list.setValue(QStringLiteral("STAWKA_VAT"), percent);
    list.setValue(QStringLiteral("KOD_STAWKI"), letter);
}

} // namespace

PriceListDatasets createPriceListDatasets(Transaction& tr, QObject* parent)
{
    PriceListDatasets r;
    r.qrCennik = make(tr, parent, "qrCennik",
                      QStringLiteral("SELECT NAJEM_CENY_PK, NAJEM_JEDN_PK, NAZWA, STAWKA_VAT, KOD_STAWKI, "
                                     "STAWKA_VAT_PK FROM NAJEM_CENY ORDER BY NAZWA FOR UPDATE"),
                      "NAJEM_CENY_PK");
    Dataset* lists = r.qrCennik;
    lists->setGenerator(QStringLiteral("GEN_NAJEM_CENY_PK"));
    lists->addOrdering(QStringLiteral("NAZWA"));
    lists->setOrderingItemNo(1);
    lists->setColumnTitle(QStringLiteral("NAZWA"), QStringLiteral("Nazwa"), 320);
    lists->setColumnTitle(QStringLiteral("STAWKA_VAT"), QStringLiteral("Stawka vat"), 90);
    for (const char* hidden : {"NAJEM_CENY_PK", "NAJEM_JEDN_PK", "KOD_STAWKI", "STAWKA_VAT_PK"})
        lists->setColumnTitle(QString::fromLatin1(hidden), QString(), -1);
    lists->setRequired(QStringLiteral("NAZWA"), QStringLiteral("Nazwa"));
    lists->setRequired(QStringLiteral("STAWKA_VAT_PK"), QStringLiteral("Stawka vat"));
    lists->setDefault(QStringLiteral("STAWKA_VAT"), QVariant::fromValue(Decimal()));
    QObject::connect(lists, &Dataset::valueChanged, lists, [lists](int column) {
        const auto state = lists->state();
        if ((state == Dataset::State::Edit || state == Dataset::State::Insert) &&
            column == lists->columnIndex(QStringLiteral("STAWKA_VAT_PK"))) {
            try {
                copyRate(lists->transaction(), *lists);
            } catch (const DbError& e) {
                emit lists->errorOccurred(e.message());
            }
        }
    });
    lists->setDeleteFunction([](Transaction& t, const DatasetRow& row) {
        deletePriceList(t, row.value(QStringLiteral("NAJEM_CENY_PK")));
    });

    r.qrJednostki =
        make(tr, parent, "qrJednostki",
             QStringLiteral("SELECT NAJEM_JADN_PK, NAZWA FROM NAJEM_JEDN ORDER BY NAZWA"), "NAJEM_JADN_PK");
    r.qrJednostki->setReadOnly(true);
    r.qrStawki = make(tr, parent, "qrStawki",
                      QStringLiteral("SELECT NAZWA, STAWKI_VAT_PK, STAWKA, KOD_STAWKI FROM STAWKI_VAT "
                                     "ORDER BY KOD_STAWKI"),
                      "STAWKI_VAT_PK");
    r.qrStawki->setReadOnly(true);
    return r;
}

bool priceListInUse(Transaction& tr, const QVariant& najemCenyPk)
{
    Statement st(tr, QStringLiteral("SELECT 1 FROM RDB$DATABASE WHERE "
                                    "EXISTS (SELECT 1 FROM WYDP WHERE NAJEM_CENY_PK = :K) OR "
                                    "EXISTS (SELECT 1 FROM FA_PO WHERE NAJEM_CENY_PK = :K) OR "
                                    "EXISTS (SELECT 1 FROM KONT WHERE NAJEM_CENY_PK = :K)"));
    st.bind(QStringLiteral("K"), najemCenyPk);
    st.execute();
    const bool used = st.next();
    if (used)
        st.close();
    return used;
}

void deletePriceList(Transaction& tr, const QVariant& najemCenyPk)
{
    if (priceListInUse(tr, najemCenyPk))
        throw DbError(QString::fromUtf8(kPriceListInUse));
    // The list's own prices go with it, together or not at all.
    Statement(tr, QStringLiteral("SAVEPOINT DELETE_NAJEM_CENY")).execute();
    try {
        for (const char* sql : {"DELETE FROM NAJEM_CENNIK WHERE NAJEM_CENY_PK = :K",
                                "DELETE FROM NAJEM_CENY WHERE NAJEM_CENY_PK = :K"}) {
            Statement st(tr, QString::fromLatin1(sql));
            st.bind(QStringLiteral("K"), najemCenyPk);
            st.execute();
        }
    } catch (const DbError&) {
        Statement(tr, QStringLiteral("ROLLBACK TO SAVEPOINT DELETE_NAJEM_CENY")).execute();
        Statement(tr, QStringLiteral("RELEASE SAVEPOINT DELETE_NAJEM_CENY ONLY")).execute();
        throw;
    }
    Statement(tr, QStringLiteral("RELEASE SAVEPOINT DELETE_NAJEM_CENY ONLY")).execute();
}

} // namespace stelmar::db::rental
