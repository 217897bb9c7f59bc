#include "db/reports/reportcommon.h"

#include "core/invoicing/round2.h"
#include "db/firebird/statement.h"

namespace stelmar::db::reports {

SqlConditions& SqlConditions::add(const QString& condition)
{
    m_conditions << condition;
    return *this;
}

SqlConditions& SqlConditions::add(const QString& condition, const QString& name, const QVariant& value)
{
    m_conditions << condition;
    m_values.append({name, value});
    return *this;
}

SqlConditions& SqlConditions::value(const QString& name, const QVariant& value)
{
    m_values.append({name, value});
    return *this;
}

QString SqlConditions::andAll() const
{
    QString sql;
    for (const QString& c : m_conditions)
        sql += QStringLiteral(" AND ") + c;
    return sql;
}

QString SqlConditions::where() const
{
    return m_conditions.isEmpty() ? QString()
                                  : QStringLiteral(" WHERE ") + m_conditions.join(QStringLiteral(" AND "));
}

void SqlConditions::bindTo(Statement& statement) const
{
    for (const auto& [name, value] : m_values)
        statement.bind(name, value);
}

SqlConditions& SqlConditions::operator+=(const SqlConditions& other)
{
    m_conditions += other.m_conditions;
    m_values += other.m_values;
    return *this;
}

namespace {

thread_local ReportSqlLog* g_log = nullptr;

QString literal(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return QStringLiteral("NULL");
    const QMetaType type = value.metaType();
    if (type == QMetaType::fromType<QDate>())
        return QStringLiteral("DATE '%1'").arg(value.toDate().toString(Qt::ISODate));
    if (type == QMetaType::fromType<Decimal>())
        return value.value<Decimal>().toString();
    if (type == QMetaType::fromType<int>() || type == QMetaType::fromType<qint64>() ||
        type == QMetaType::fromType<double>())
        return value.toString();
    if (type == QMetaType::fromType<bool>())
        return value.toBool() ? QStringLiteral("'T'") : QStringLiteral("'N'");
    QString text = value.toString();
    text.replace(u'\'', QStringLiteral("''"));
    return u'\'' + text + u'\'';
}

} // namespace

ReportSqlLog::ReportSqlLog() : m_previous(g_log)
{
    g_log = this;
}

ReportSqlLog::~ReportSqlLog()
{
    g_log = m_previous;
}

void ReportSqlLog::record(const QString& sql, const QList<QPair<QString, QVariant>>& values)
{
    if (!g_log)
        return;
    const Statement::ParsedSql parsed = Statement::parseParameters(sql);
    QString text;
    int parameter = 0;
    for (const QChar c : parsed.sql) {
        if (c == u'?' && parameter < parsed.names.size()) {
            const QString& name = parsed.names[parameter++];
            QVariant value;
            for (const auto& [n, v] : values)
                if (n.compare(name, Qt::CaseInsensitive) == 0)
                    value = v;
            text += literal(value);
        } else {
            text += c;
        }
    }
    g_log->m_statements << text;
}

Statement runReportQuery(Transaction& tr, const QString& sql, const SqlConditions& conditions)
{
    Statement st(tr, sql);
    conditions.bindTo(st);
    ReportSqlLog::record(sql, conditions.values());
    st.execute();
    return st;
}

void addIndexPrefix(SqlConditions& conditions, const QString& prefix)
{
    if (!prefix.isEmpty())
        conditions.add(QStringLiteral("N.INDEKS STARTING WITH CAST(:INDEKS AS VARCHAR(200))"),
                       QStringLiteral("INDEKS"), prefix);
}

namespace {

QList<PickItem> items(Transaction& tr, const QString& first, const QString& sql)
{
    QList<PickItem> list{PickItem{QVariant(), first}};
    Statement st(tr, sql);
    st.execute();
    while (st.next())
        list.append(PickItem{st.value(0), st.value(1).toString()});
    return list;
}

} // namespace

QList<PickItem> toolKindItems(Transaction& tr)
{
    return items(tr, kAllThings,
                 QStringLiteral("SELECT RODZAJ_PK, NAZWA FROM RODZAJ ORDER BY NAZWA, RODZAJ_PK"));
}

QList<PickItem> toolGroupItems(Transaction& tr)
{
    return items(tr, kAllThings,
                 QStringLiteral("SELECT GRUPA_PK, NAZWA FROM GRUPA ORDER BY NAZWA, GRUPA_PK"));
}

QList<PickItem> placeItems(Transaction& tr)
{
    return items(tr, kAllThings,
                 QStringLiteral("SELECT MIEJSCE_PK, NAZWA FROM MIEJSCE ORDER BY NAZWA, MIEJSCE_PK"));
}

QList<PickItem> documentPartyItems(Transaction& tr)
{
    // The parties of WYD through its index on KONT_PK, not a DISTINCT over every document.
    return items(tr, kAllPeople,
                 QStringLiteral("SELECT K.KONT_PK, K.NAZWA FROM KONT K WHERE EXISTS (SELECT 1 FROM WYD W "
                                "WHERE W.KONT_PK = K.KONT_PK) ORDER BY K.NAZWA, K.KONT_PK"));
}

QList<PickItem> activePersonItems(Transaction& tr)
{
    return items(tr, kAllPeople, QStringLiteral("SELECT KONT_PK, NAZWA FROM KONT WHERE AKTYWNY = 'T'"));
}

QList<PickItem> personItems(Transaction& tr)
{
    return items(tr, kAllPeople, QStringLiteral("SELECT KONT_PK, NAZWA FROM KONT ORDER BY NAZWA, KONT_PK"));
}

QList<PickItem> documentKindItems(Transaction& tr)
{
    QList<PickItem> list{PickItem{QVariant(), kAllKinds}};
    Statement st(
        tr, QStringLiteral("SELECT R.RODZAJ, R.OPIS, R.CO FROM RODZAJ_DOK R WHERE R.RODZAJ_DOK_PK = "
                           "(SELECT MIN(R2.RODZAJ_DOK_PK) FROM RODZAJ_DOK R2 WHERE R2.RODZAJ = R.RODZAJ) "
                           "ORDER BY R.OPIS, R.RODZAJ"));
    st.execute();
    while (st.next())
        list.append(PickItem{st.value(0).toString().trimmed(), st.value(1).toString() + QStringLiteral("  ") +
                                                                   st.value(2).toString().trimmed()});
    return list;
}

QList<PickItem> documentToolItems(Transaction& tr)
{
    return items(
        tr, kAllKinds,
        QStringLiteral("SELECT N.NARZ_PK, N.NAZWA FROM NARZ N WHERE N.NARZ_PK = N.NARZPRZ_PK AND EXISTS "
                       "(SELECT 1 FROM NARZ C JOIN WYDP P ON P.NARZ_PK = C.NARZ_PK WHERE C.NARZPRZ_PK = "
                       "N.NARZ_PK) ORDER BY N.NAZWA, N.NARZ_PK"));
}

QList<PickItem> costCentreItems(Transaction& tr)
{
    return items(tr, kAllThings, QStringLiteral("SELECT MPK_PK, NAZWA FROM MPK ORDER BY MPK, MPK_PK"));
}

QList<PickItem> warehouseItems(Transaction& tr)
{
    QList<PickItem> list;
    Statement st(tr, QStringLiteral("SELECT MAG_PK, NAZWA, NR FROM MAG ORDER BY NR, MAG_PK"));
    st.execute();
    while (st.next())
        list.append(PickItem{st.value(0), st.value(1).toString()});
    return list;
}

QString pickText(const QList<PickItem>& items, const QVariant& key)
{
    for (const PickItem& item : items)
        if ((key.isNull() && item.key.isNull()) || (!key.isNull() && !item.key.isNull() && item.key == key))
            return item.text;
    return items.isEmpty() ? QString() : items.first().text;
}

QDate dateParameter(const QVariantMap& p, const QString& name, const QDate& fallback)
{
    const QVariant v = p.value(name);
    return v.metaType() == QMetaType::fromType<QDate>() && v.toDate().isValid() ? v.toDate() : fallback;
}

QString textParameter(const QVariantMap& p, const QString& name)
{
    return p.value(name).toString();
}

bool flagParameter(const QVariantMap& p, const QString& name)
{
    return p.value(name).toBool();
}

int intParameter(const QVariantMap& p, const QString& name, int fallback)
{
    bool ok = false;
    const int v = p.value(name).toInt(&ok);
    return ok ? v : fallback;
}

QVariant keyParameter(const QVariantMap& p, const QString& name)
{
    const QVariant v = p.value(name);
    return v.isValid() && !v.isNull() && !v.toString().isEmpty() ? v : QVariant();
}

Decimal money(const Decimal& exact)
{
    return Round2(exact);
}

QVariant quantityOrEmpty(const Decimal& quantity)
{
    if (quantity.isZero())
        return {};
    return QVariant::fromValue(quantity.rescaled(3));
}

Decimal decimalOf(const QVariant& value)
{
    if (value.metaType() == QMetaType::fromType<Decimal>())
        return value.value<Decimal>();
    if (!value.isValid() || value.isNull())
        return Decimal();
    return Decimal::fromInt(value.toLongLong());
}

QString periodRefusal(const QDate& from, const QDate& to)
{
    if (from.isValid() && to.isValid() && from > to)
        return QStringLiteral(
                   "Data początkowa %1 jest późniejsza niż data końcowa %2: popraw okres, raport nie "
                   "został sporządzony.")
            .arg(from.toString(QStringLiteral("yyyy.MM.dd")), to.toString(QStringLiteral("yyyy.MM.dd")));
    return {};
}

ExportTable exportTable(const ReportData& data, const QString& list, const QList<ExportColumn>& columns)
{
    ExportTable table;
    for (const ExportColumn& c : columns)
        table.titles << c.title;
    for (const ReportRecord& record : data.lists.value(list)) {
        QVariantList row;
        for (const ExportColumn& c : columns)
            row << record.values.value(c.column);
        table.rows << row;
    }
    return table;
}

void setWarehouseCaption(ReportData& data, const ReportContext& context, bool allWarehouses)
{
    data.set(QStringLiteral("magazyn"), allWarehouses ? kAllWarehouses : context.warehouseName);
}

} // namespace stelmar::db::reports
