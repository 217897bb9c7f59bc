#include "db/rental/loanperiods.h"

#include "db/dataset/dataset.h"
#include "db/firebird/statement.h"

namespace stelmar::db::rental {

namespace {

QList<KeyedName> names(Transaction& tr, const QString& sql)
{
    Statement st(tr, sql);
    st.execute();
    QList<KeyedName> list;
    while (st.next())
        list.append({st.value(1), st.value(0).toString().trimmed()});
    return list;
}

QString trimmed(const QVariant& v)
{
    return v.toString().trimmed();
}

} // namespace

QString loanPeriodSql(const LoanPeriodFilter& filter)
{
    QString sql =
        QStringLiteral("SELECT * FROM ILE_DNI_WYPOZYCZONE(:STARTDATA, :STOPDATA, :KONT_PK) WHERE 1=1");
    if (filter.magPk)
        sql += QStringLiteral(" AND MAG_PK = :MAG_PK");
    if (filter.rodzajPk)
        sql += QStringLiteral(" AND RODZAJ_PK = :RODZAJ_PK");
    if (filter.grupaPk)
        sql += QStringLiteral(" AND GRUPA_PK = :GRUPA_PK");
    if (!filter.indexPrefix.isEmpty())
        sql += QStringLiteral(" AND INDEKS STARTING WITH :INDEKS");
    return sql + QStringLiteral(" ORDER BY INDEKS, DATA_POCZATKOWA");
}

void describeLoanPeriods(Dataset& dataset, const LoanPeriodFilter& filter)
{
    dataset.setSelectSql(loanPeriodSql(filter));
    dataset.setReadOnly(true);
    dataset.setParam(QStringLiteral("STARTDATA"), filter.from);
    dataset.setParam(QStringLiteral("STOPDATA"), filter.to);
    dataset.setParam(QStringLiteral("KONT_PK"), filter.kontPk);
    if (filter.magPk)
        dataset.setParam(QStringLiteral("MAG_PK"), *filter.magPk);
    if (filter.rodzajPk)
        dataset.setParam(QStringLiteral("RODZAJ_PK"), *filter.rodzajPk);
    if (filter.grupaPk)
        dataset.setParam(QStringLiteral("GRUPA_PK"), *filter.grupaPk);
    if (!filter.indexPrefix.isEmpty())
        dataset.setParam(QStringLiteral("INDEKS"), filter.indexPrefix);
    const QList<std::pair<const char*, const char*>> titles = {{"KONTRAHENT", "Kontrahent"},
                                                               {"INDEKS", "Indeks"},
                                                               {"NAZWA", "Nazwa"},
                                                               {"OPIS", "Opis"},
                                                               {"DATA_POCZATKOWA", "Data wydania"},
                                                               {"DATA_KONCOWA", "Data końcowa"},
                                                               {"ILEDNI", "Liczba dni"}};
    for (const auto& [column, title] : titles)
        dataset.setColumnTitle(QString::fromLatin1(column), QString::fromUtf8(title));
    for (const char* hidden : {"MAG_PK", "GRUPA_PK", "RODZAJ_PK"})
        dataset.setColumnTitle(QString::fromLatin1(hidden), QString(), -1);
}

QList<KeyedName> activeParties(Transaction& tr)
{
    return names(tr, QStringLiteral("SELECT NAZWA, KONT_PK FROM KONT WHERE AKTYWNY = 'T' ORDER BY NAZWA"));
}

QList<KeyedName> toolKindsByName(Transaction& tr)
{
    return names(tr, QStringLiteral("SELECT NAZWA, RODZAJ_PK FROM RODZAJ ORDER BY NAZWA"));
}

QList<KeyedName> toolGroupsByName(Transaction& tr)
{
    return names(tr, QStringLiteral("SELECT NAZWA, GRUPA_PK FROM GRUPA ORDER BY NAZWA"));
}

ReportData loanPeriodReportData(Dataset& rows, const LoanPeriodHeading& heading)
{
    ReportData data;
    data.set(QStringLiteral("startdata"), heading.from.toString(QStringLiteral("yyyy.MM.dd")));
    data.set(QStringLiteral("stopdata"), heading.to.toString(QStringLiteral("yyyy.MM.dd")));
    data.set(QStringLiteral("rodzaj"), heading.kind);
    data.set(QStringLiteral("grupa"), heading.group);
    data.set(QStringLiteral("KONTRAHENT"), heading.contractor);
    data.set(QStringLiteral("magazyn"), heading.warehouse);
    data.set(QStringLiteral("data_wydruku"), QDate::currentDate());
    QList<ReportRecord>& list = data.list(QStringLiteral("wiersze"));
    rows.fetchAll();
    const int name = rows.columnIndex(QStringLiteral("NAZWA"));
    const int description = rows.columnIndex(QStringLiteral("OPIS"));
    const int index = rows.columnIndex(QStringLiteral("INDEKS"));
    const int start = rows.columnIndex(QStringLiteral("DATA_POCZATKOWA"));
    const int end = rows.columnIndex(QStringLiteral("DATA_KONCOWA"));
    const int days = rows.columnIndex(QStringLiteral("ILEDNI"));
    list.reserve(rows.rowCount());
    for (int r = 0; r < rows.rowCount(); ++r) {
        QString text = trimmed(rows.value(r, name));
        const QString opis = trimmed(rows.value(r, description));
        if (!opis.isEmpty())
            text += u' ' + opis;
        ReportRecord record;
        record.set(QStringLiteral("INDEKS"), trimmed(rows.value(r, index)));
        record.set(QStringLiteral("NAZWA"), text);
        record.set(QStringLiteral("DATA_POCZATKOWA"), rows.value(r, start).toDate());
        record.set(QStringLiteral("DATA_KONCOWA"), rows.value(r, end).toDate());
        record.set(QStringLiteral("ILEDNI"), rows.value(r, days).toLongLong());
        list.append(std::move(record));
    }
    return data;
}

} // namespace stelmar::db::rental
