/*
 * Reads rows of the tool table NARZ into report records for label printing and fills the lists of
 * kinds and groups that narrow the choice. labelReportData turns one selection into a query and
 * adds a record per row, while toolCardLabelData puts the row of one tool into the report's own
 * fields. Both name the fields after the result columns. Everything runs on the caller's
 * transaction, which is not committed here.
 */
#include "db/tools/toollabels.h"

#include "db/firebird/statement.h"

#include <QStringList>

namespace stelmar::db::tools {

namespace {

void copyRow(const Statement& st, ReportRecord& record)
{
    for (int c = 0; c < st.columnCount(); ++c)
        record.set(st.columnName(c).toUpper(), st.value(c));
}

// Columns are taken by position, so the SELECT must name the key first and the shown name second.
QList<KeyedName> keyedNames(Transaction& transaction, const QString& sql)
{
    Statement st(transaction, sql);
    st.execute();
    QList<KeyedName> names;
    while (st.next())
        names.append({st.value(0), st.value(1).toString()});
    return names;
}

} // namespace

// A selection with nothing set leaves "1=1" alone, which keeps the WHERE valid and takes every
// row. With a prefix and a group it becomes "1=1 AND INDEKS STARTING WITH :INDEKS AND GRUPA_PK =
// :GRUPA_PK".
ReportData labelReportData(Transaction& transaction, const LabelSelection& selection)
{
    // The conditions are fixed texts of the program; what the operator typed or chose is bound.
    // STARTING WITH compares the index's beginning literally: no LIKE wildcards, no escaping.
    QStringList where{QStringLiteral("1=1")};
    const QString prefix = selection.indexPrefix.trimmed();
    if (!prefix.isEmpty())
        where << QStringLiteral("INDEKS STARTING WITH :INDEKS");
    if (!selection.rodzajPk.isNull())
        where << QStringLiteral("RODZAJ_PK = :RODZAJ_PK");
    if (!selection.grupaPk.isNull())
        where << QStringLiteral("GRUPA_PK = :GRUPA_PK");
    // A barcode of blanks (or none) is no barcode: blanks compare equal to the empty text.
    if (selection.barcodes)
        where << QStringLiteral("BARCODE <> ''");
    Statement st(transaction,
                 QStringLiteral("SELECT NAZWA, INDEKS, OPIS, NARZ_PK, RODZAJ_PK, GRUPA_PK, BARCODE FROM NARZ "
                                "WHERE %1 ORDER BY %2")
                     .arg(where.join(QStringLiteral(" AND ")),
                          selection.barcodes ? QStringLiteral("BARCODE, INDEKS, NARZ_PK")
                                             : QStringLiteral("INDEKS, NARZ_PK")));
    // These tests repeat the ones that added the conditions, so a parameter is bound exactly when
    // its name is in the text; change both places together.
    if (!prefix.isEmpty())
        st.bind(QStringLiteral("INDEKS"), prefix);
    if (!selection.rodzajPk.isNull())
        st.bind(QStringLiteral("RODZAJ_PK"), selection.rodzajPk);
    if (!selection.grupaPk.isNull())
        st.bind(QStringLiteral("GRUPA_PK"), selection.grupaPk);
    st.execute();
    ReportData data;
    QList<ReportRecord>& labels = data.list(QStringLiteral("etykiety"));
    while (st.next()) {
        ReportRecord label;
        copyRow(st, label);
        labels.append(label);
    }
    return data;
}

QList<KeyedName> toolKinds(Transaction& transaction)
{
    return keyedNames(transaction, QStringLiteral("SELECT RODZAJ_PK, NAZWA FROM RODZAJ ORDER BY RODZAJ_PK"));
}

QList<KeyedName> toolGroups(Transaction& transaction)
{
    return keyedNames(transaction, QStringLiteral("SELECT GRUPA_PK, NAZWA FROM GRUPA ORDER BY GRUPA_PK"));
}

// A null key and a key without a row give the same empty result, the null one before any query is
// run.
std::optional<ReportData> toolCardLabelData(Transaction& transaction, const QVariant& narzPk)
{
    if (narzPk.isNull())
        return std::nullopt;
    Statement st(transaction, QStringLiteral("SELECT NAZWA, OPIS, INDEKS, BARCODE, INDEKS_GMM, NR_KATALOG, "
                                             "NR_DKJ, POLOZENIE, UWAGI, STAN_MINIM, STAN_MAX "
                                             "FROM NARZ WHERE NARZ_PK = :NARZ_PK"));
    st.bind(QStringLiteral("NARZ_PK"), narzPk);
    st.execute();
    if (!st.next())
        return std::nullopt;
    ReportData data;
    copyRow(st, data);
    return data;
}

} // namespace stelmar::db::tools
