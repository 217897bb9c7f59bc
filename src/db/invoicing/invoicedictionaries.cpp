#include "db/invoicing/invoicedictionaries.h"

#include "core/invoicing/invoicerules.h"
#include "db/dataset/dataset.h"
#include "db/firebird/dberror.h"
#include "db/firebird/statement.h"
#include "db/firebird/transaction.h"

namespace stelmar::db::invoicing {

namespace {

bool used(Transaction& tr, const QString& sql, const QVariant& key)
{
    Statement st(tr, sql);
    st.bind(QStringLiteral("ID"), key);
    st.execute();
    return st.next();
}

void deleteOne(Transaction& tr, const QString& sql, const QVariant& key)
{
    Statement st(tr, sql);
    st.bind(QStringLiteral("ID"), key);
    st.execute();
}

} // namespace

Dataset* createRatesDataset(Transaction& tr, int firmyId, QObject* parent)
{
    auto* ds = new Dataset(tr, parent);
    ds->setObjectName(QStringLiteral("qrStawki"));
    ds->setSelectSql(
        QStringLiteral("SELECT STAWKI_VAT_PK, STAWKA, NAZWA, ZWOLNIONA, AKTYWNA, KOD_STAWKI FROM STAWKI_VAT "
                       "WHERE FIRMY_ID = :FIRMY_ID ORDER BY KOD_STAWKI FOR UPDATE"));
    ds->setKeyColumn(QStringLiteral("STAWKI_VAT_PK"));
    ds->setGenerator(QStringLiteral("GEN_STAWKI_VAT_PK"));
    ds->setParam(QStringLiteral("FIRMY_ID"), firmyId);
    ds->setPreventInsert(true);
    ds->setPreventDelete(true);
    ds->setReadOnlyColumns({QStringLiteral("ZWOLNIONA"), QStringLiteral("KOD_STAWKI")});
    ds->setRequired(QStringLiteral("NAZWA"), QStringLiteral("Nazwa"));
    ds->setRequired(QStringLiteral("STAWKA"), QStringLiteral("Stawka"));
    ds->setPostCheck([ds] {
        const QVariant percent = ds->value(QStringLiteral("STAWKA"));
        return percent.isNull() ? QString()
                                : stelmar::invoicing::ratePercentRefusal(percent.value<Decimal>());
    });
    ds->setColumnTitle(QStringLiteral("STAWKI_VAT_PK"), {}, -1);
    ds->setColumnTitle(QStringLiteral("STAWKA"), QStringLiteral("Stawka"), 70);
    ds->setColumnTitle(QStringLiteral("NAZWA"), QStringLiteral("Nazwa"), 90);
    ds->setColumnTitle(QStringLiteral("ZWOLNIONA"), QStringLiteral("Zwolniona"), 70);
    ds->setColumnTitle(QStringLiteral("AKTYWNA"), QStringLiteral("Aktywna"), 60);
    ds->setColumnTitle(QStringLiteral("KOD_STAWKI"), QStringLiteral("Kod stawki VAT"), 90);
    return ds;
}

Dataset* createPaymentMethodsDataset(Transaction& tr, QObject* parent)
{
    auto* ds = new Dataset(tr, parent);
    ds->setObjectName(QStringLiteral("IB_Query1"));
    ds->setSelectSql(
        QStringLiteral("SELECT SPOSOB_ZAP_PK, NAZWA FROM FA_SPOSOB_ZAP ORDER BY NAZWA FOR UPDATE"));
    ds->setKeyColumn(QStringLiteral("SPOSOB_ZAP_PK"));
    ds->setGenerator(QStringLiteral("GEN_FA_SPOSOB_ZAP_PK"));
    ds->setRequired(QStringLiteral("NAZWA"), QStringLiteral("Nazwa"));
    ds->setDeleteConfirmation(QStringLiteral("Czy na pewno chcesz wykasować te dane ???"));
    ds->setDeleteFunction([](Transaction& t, const DatasetRow& row) {
        const QVariant key = row.value(QStringLiteral("SPOSOB_ZAP_PK"));
        if (used(t, QStringLiteral("SELECT FIRST 1 1 FROM FA_FA WHERE SPOSOB_ZAP_PK = :ID"), key) ||
            used(t, QStringLiteral("SELECT FIRST 1 1 FROM NAJEM_UMOWY WHERE SPOSOB_ZAP_PK = :ID"), key))
            throw DbError(QString::fromUtf8(kPaymentMethodInUse));
        deleteOne(t, QStringLiteral("DELETE FROM FA_SPOSOB_ZAP WHERE SPOSOB_ZAP_PK = :ID"), key);
    });
    ds->setColumnTitle(QStringLiteral("SPOSOB_ZAP_PK"), {}, -1);
    ds->setColumnTitle(QStringLiteral("NAZWA"), QStringLiteral("Nazwa"), 200);
    return ds;
}

CompanyDatasets createCompanyDatasets(Transaction& tr, QObject* parent)
{
    CompanyDatasets r;
    r.qrFirmy = new Dataset(tr, parent);
    r.qrFirmy->setObjectName(QStringLiteral("qrFirmy"));
    r.qrFirmy->setSelectSql(QStringLiteral(
        "SELECT ID, NAZWA, NAZWA2, MIASTO, KOD_POCZT, ULICA, NIP, REGON, AKTYWNY, FIRMY_ID, AUT490, "
        "KONTO_490_PK, FIRMY_PK, GRP_KONT_FK FROM FIRMY ORDER BY NAZWA FOR UPDATE"));
    r.qrFirmy->setKeyColumn(QStringLiteral("FIRMY_PK"));
    r.qrFirmy->setGenerator(QStringLiteral("GEN_FIRMY_PK"));
    r.qrFirmy->setOrderingItems({QStringLiteral("ID=ID;ID DESC"), QStringLiteral("NAZWA=NAZWA;NAZWA DESC"),
                                 QStringLiteral("MIASTO=MIASTO;MIASTO DESC")});
    r.qrFirmy->setOrderingLinks(
        {QStringLiteral("ID=ITEM=1"), QStringLiteral("NAZWA=ITEM=2"), QStringLiteral("MIASTO=ITEM=3")});
    r.qrFirmy->setDefault(QStringLiteral("GRP_KONT_FK"), 1);
    // FIRMY_ID is unique: a new company takes the next number.
    r.qrFirmy->setNewRowHandler([](Dataset& ds) {
        Statement st(ds.transaction(), QStringLiteral("SELECT COALESCE(MAX(FIRMY_ID), 0) + 1 FROM FIRMY"));
        st.execute();
        if (st.next())
            ds.setValue(QStringLiteral("FIRMY_ID"), st.value(0));
    });
    r.qrFirmy->setDefault(QStringLiteral("AKTYWNY"), QStringLiteral("T"));
    r.qrFirmy->setDefault(QStringLiteral("MIASTO"), QStringLiteral(" "));
    r.qrFirmy->setRequired(QStringLiteral("NAZWA"), QStringLiteral("Nazwa"));
    r.qrFirmy->setDeleteFunction([](Transaction& t, const DatasetRow& row) {
        const QVariant key = row.value(QStringLiteral("FIRMY_PK"));
        if (used(t, QStringLiteral("SELECT FIRST 1 1 FROM FIRMY_BANKI WHERE FIRMY_PK = :ID"), key))
            throw DbError(QString::fromUtf8(kCompanyInUse));
        deleteOne(t, QStringLiteral("DELETE FROM FIRMY WHERE FIRMY_PK = :ID"), key);
    });
    const QList<std::tuple<const char*, const char*, int>> titles = {
        {"ID", "ID", 80},          {"NAZWA", "Nazwa", 220},  {"NAZWA2", "Nazwa cd.", 160},
        {"MIASTO", "Miasto", 120}, {"KOD_POCZT", "Kod", 60}, {"ULICA", "Ulica", 150},
        {"NIP", "NIP", 110},       {"REGON", "REGON", 90},   {"AKTYWNY", "Aktywny", 60}};
    for (const auto& [column, title, width] : titles)
        r.qrFirmy->setColumnTitle(QString::fromLatin1(column), QString::fromUtf8(title), width);
    for (const char* hidden : {"FIRMY_ID", "AUT490", "KONTO_490_PK", "FIRMY_PK", "GRP_KONT_FK"})
        r.qrFirmy->setColumnTitle(QString::fromLatin1(hidden), {}, -1);

    r.qrBanki = new Dataset(tr, parent);
    r.qrBanki->setObjectName(QStringLiteral("qrBanki"));
    r.qrBanki->setSelectSql(
        QStringLiteral("SELECT BANK, KONTO, DOMYSLNE, FIRMY_BANKI_PK, FIRMY_PK FROM FIRMY_BANKI "
                       "WHERE FIRMY_PK = :FIRMY_PK ORDER BY FIRMY_BANKI_PK FOR UPDATE"));
    r.qrBanki->setKeyColumn(QStringLiteral("FIRMY_BANKI_PK"));
    r.qrBanki->setGenerator(QStringLiteral("GEN_FIRMY_BANKI_PK"));
    r.qrBanki->setParam(QStringLiteral("FIRMY_PK"), 0);
    r.qrBanki->setMaster(r.qrFirmy, {QStringLiteral("FIRMY_PK=FIRMY_PK")});
    r.qrBanki->setDefault(QStringLiteral("DOMYSLNE"), QStringLiteral("T"));
    Dataset* firmy = r.qrFirmy;
    r.qrBanki->setNewRowHandler([firmy](Dataset& ds) {
        ds.setValue(QStringLiteral("FIRMY_PK"), firmy->value(QStringLiteral("FIRMY_PK")));
    });
    r.qrBanki->setRequired(QStringLiteral("BANK"), QStringLiteral("Nazwa banku"));
    r.qrBanki->setDeleteFunction([](Transaction& t, const DatasetRow& row) {
        const QVariant key = row.value(QStringLiteral("FIRMY_BANKI_PK"));
        if (used(t, QStringLiteral("SELECT FIRST 1 1 FROM FA_FA WHERE FIRMY_BANKI_PK = :ID"), key))
            throw DbError(QString::fromUtf8(kBankAccountInUse));
        deleteOne(t, QStringLiteral("DELETE FROM FIRMY_BANKI WHERE FIRMY_BANKI_PK = :ID"), key);
    });
    r.qrBanki->setColumnTitle(QStringLiteral("BANK"), QStringLiteral("Nazwa banku"), 200);
    r.qrBanki->setColumnTitle(QStringLiteral("KONTO"), QStringLiteral("Numer konta"), 240);
    r.qrBanki->setColumnTitle(QStringLiteral("DOMYSLNE"), QStringLiteral("Domyślne"), 60);
    for (const char* hidden : {"FIRMY_BANKI_PK", "FIRMY_PK"})
        r.qrBanki->setColumnTitle(QString::fromLatin1(hidden), {}, -1);
    return r;
}

} // namespace stelmar::db::invoicing
