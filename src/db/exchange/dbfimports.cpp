#include "db/exchange/dbfimports.h"

#include "db/firebird/attachment.h"
#include "db/firebird/dberror.h"
#include "db/firebird/statement.h"
#include "db/firebird/transaction.h"
#include "db/schema/indexstatistics.h"

#include <QDir>
#include <QVariant>

namespace stelmar::db::exchange {

namespace {

using namespace stelmar::exchange;

// A column the import writes and how a field of the file fills it.
struct Column
{
    const char* field;  // in the DBF file
    const char* column; // the procedure's parameter or the table's column
    DbfValueKind kind;
    int width = 0;      // characters of a text column
    bool upper = false; // national letters included
};

// Quantities go into NUMERIC(15,3).
constexpr int kQuantityDecimals = 3;
constexpr qint64 kQuantityLimit = 1'000'000'000'000; // 10^12

struct Target
{
    QString fileName;
    QString table; // whose indexes get fresh statistics
    QString sql;
    QList<Column> columns;
};

Target gmmTarget()
{
    return {QStringLiteral("ki_i.dbf"),
            QStringLiteral("KI"),
            QStringLiteral("EXECUTE PROCEDURE IMPORT_KI(:SIM, :NAZWA, :JM)"),
            {{"SIM", "SIM", DbfValueKind::Text, 20},
             {"NAZWA_PEL", "NAZWA", DbfValueKind::Text, 100},
             {"JM", "JM", DbfValueKind::Text, 10}}};
}

Target stagingTarget(StagingTable table)
{
    if (table == StagingTable::Kartot)
        return {QStringLiteral("kartot.dbf"),
                QStringLiteral("KARTOT"),
                QStringLiteral("INSERT INTO KARTOT (INDEKS, NAZWA, WYMIAR, JM, ILOSC) "
                               "VALUES (:INDEKS, :NAZWA, :WYMIAR, :JM, :ILOSC)"),
                {{"INDEKS", "INDEKS", DbfValueKind::Text, 30},
                 {"NAZWA", "NAZWA", DbfValueKind::Text, 100, true},
                 {"WYMIAR", "WYMIAR", DbfValueKind::Text, 50, true},
                 {"JM", "JM", DbfValueKind::Text, 10},
                 {"ILOSC_N", "ILOSC", DbfValueKind::Number}}};
    return {QStringLiteral("stanyk.dbf"),
            QStringLiteral("STANYK"),
            QStringLiteral("INSERT INTO STANYK (NAZWISKO, LP, NAZWA, DATA, ILOSC, WYMIAR, INDEKS, JM) "
                           "VALUES (:NAZWISKO, :LP, :NAZWA, :DATA, :ILOSC, :WYMIAR, :INDEKS, :JM)"),
            {{"NAZWISKO", "NAZWISKO", DbfValueKind::Text, 50, true},
             {"LP", "LP", DbfValueKind::Text, 20, true},
             {"NAZWA", "NAZWA", DbfValueKind::Text, 100, true},
             {"DATA", "DATA", DbfValueKind::Date},
             {"ILOSC", "ILOSC", DbfValueKind::Number},
             {"WYMIAR", "WYMIAR", DbfValueKind::Text, 50},
             {"INDEKS", "INDEKS", DbfValueKind::Text, 30},
             {"JM", "JM", DbfValueKind::Text, 10}}};
}

// A value as it is bound, or the reason it cannot be stored.
QString convert(const Column& c, const DbfValue& v, QVariant* bound)
{
    if (v.isNull) {
        *bound = QVariant();
        return {};
    }
    switch (c.kind) {
    case DbfValueKind::Text: {
        const QString text = c.upper ? v.text.toUpper() : v.text;
        if (text.size() > c.width)
            return QStringLiteral("pole %1: tekst ma %2 znaków, a zmieści się %3")
                .arg(QString::fromLatin1(c.field))
                .arg(text.size())
                .arg(c.width);
        *bound = text;
        return {};
    }
    case DbfValueKind::Number: {
        const Decimal exact = v.number.rescaled(kQuantityDecimals);
        if (exact != v.number)
            return QStringLiteral("pole %1: %2 ma więcej niż %3 miejsca po przecinku")
                .arg(QString::fromLatin1(c.field), v.number.toString())
                .arg(kQuantityDecimals);
        const Decimal limit(kQuantityLimit, 0);
        if (exact >= limit || -exact >= limit)
            return QStringLiteral("pole %1: liczba %2 jest za duża")
                .arg(QString::fromLatin1(c.field), v.number.toString());
        *bound = QVariant::fromValue(exact);
        return {};
    }
    case DbfValueKind::Date:
        *bound = v.date;
        return {};
    }
    return {};
}

using Row = QList<QVariant>;

// Per record: the values to bind, or a reason; `skip` for a record that is passed over.
using RowRule = std::function<QString(Row& row, bool* skip)>;

QString badRecordsMessage(const DbfImportOutcome& o)
{
    QStringList lines = o.badRecords;
    if (o.badRecordCount > o.badRecords.size())
        lines << QStringLiteral("… i %1 dalszych błędnych rekordów.")
                     .arg(o.badRecordCount - o.badRecords.size());
    lines << QStringLiteral("Nic nie zaimportowano.");
    return lines.join(u'\n');
}

QStringList indexesOf(Attachment& att, const QString& table)
{
    Transaction tr(att, TransactionOptions{.readOnly = true});
    Statement st(tr,
                 QStringLiteral("SELECT TRIM(RDB$INDEX_NAME) FROM RDB$INDICES WHERE RDB$RELATION_NAME = :T "
                                "AND COALESCE(RDB$INDEX_INACTIVE, 0) = 0"));
    st.bind(QStringLiteral("T"), table);
    st.execute();
    QStringList names;
    while (st.next())
        names << st.value(0).toString();
    return names;
}

DbfImportOutcome runImport(Attachment& att, const QString& path, const Target& target,
                           const DbfCodePageRule& codePage, const RowRule& rule,
                           const DbfImportProgress& progress)
{
    DbfImportOutcome o;
    QList<DbfNeededField> needed;
    for (const Column& c : target.columns)
        needed.append({QString::fromLatin1(c.field), c.kind});
    QString error;
    const auto file = DbfTable::open(path, needed, codePage, &error);
    if (!file) {
        o.message = error + QStringLiteral("\nNic nie zaimportowano.");
        return o;
    }
    const int records = file->recordCount();
    QList<Row> rows;
    QList<int> recordOfRow; // 1-based, for a message of the database
    rows.reserve(records);
    QList<DbfValue> values;
    for (int r = 0; r < records; ++r) {
        if (progress && r % 1000 == 0)
            progress(r, 2 * records);
        auto bad = [&](const QString& why) {
            if (o.badRecords.size() < kListedBadRecords)
                o.badRecords << QStringLiteral("Rekord %1: %2").arg(r + 1).arg(why);
            ++o.badRecordCount;
        };
        if (!file->read(r, &values, &error)) {
            ++o.deleted;
            continue;
        }
        if (!error.isEmpty()) {
            bad(error);
            continue;
        }
        Row row(values.size());
        QString why;
        for (qsizetype i = 0; i < values.size() && why.isEmpty(); ++i)
            why = convert(target.columns[i], values[i], &row[i]);
        bool skip = false;
        if (why.isEmpty() && rule)
            why = rule(row, &skip);
        if (!why.isEmpty())
            bad(why);
        else if (!skip) {
            rows.append(row);
            recordOfRow.append(r + 1);
        }
    }
    if (o.badRecordCount > 0) {
        o.message = badRecordsMessage(o);
        return o;
    }
    qsizetype written = 0;
    try {
        Transaction tr(att); // rolled back by its destructor when a statement fails
        Statement st(tr, target.sql);
        for (; written < rows.size(); ++written) {
            if (progress && written % 1000 == 0)
                progress(int(records + written), 2 * records);
            for (qsizetype i = 0; i < rows[written].size(); ++i)
                st.bind(QString::fromLatin1(target.columns[i].column), rows[written][i]);
            st.execute();
        }
        tr.commit();
    } catch (const DbError& e) {
        o.message = QStringLiteral("Rekord %1: baza danych odmówiła zapisu: %2\nNic nie zaimportowano.")
                        .arg(recordOfRow.value(written))
                        .arg(e.message());
        return o;
    }
    refreshIndexStatistics(att, indexesOf(att, target.table));
    if (progress)
        progress(2 * records, 2 * records);
    o.ok = true;
    o.imported = int(rows.size());
    o.message = QStringLiteral("Zaimportowano %1 rekordów (pominięto: %2 usuniętych).")
                    .arg(o.imported)
                    .arg(o.deleted);
    return o;
}

} // namespace

QString regroupSim(const QString& sim)
{
    return sim.mid(0, 3) + u'-' + sim.mid(3, 3) + u'-' + sim.mid(6, 4);
}

DbfImportOutcome importGmm(Attachment& att, const QString& path, const DbfCodePageRule& codePage,
                           const DbfImportProgress& progress)
{
    int withoutSim = 0;
    const auto rule = [&withoutSim](Row& row, bool* skip) -> QString {
        const QString sim = row[0].toString().trimmed();
        if (sim.isEmpty()) {
            ++withoutSim;
            *skip = true;
            return {};
        }
        if (sim.size() > 10)
            return QStringLiteral("SIM „%1” ma więcej niż 10 znaków").arg(sim);
        row[0] = regroupSim(sim);
        return {};
    };
    DbfImportOutcome o = runImport(att, path, gmmTarget(), codePage, rule, progress);
    o.withoutSim = withoutSim;
    if (o.ok)
        o.message = QStringLiteral("Zaimportowano %1 rekordów (pominięto: %2 usuniętych, %3 bez SIM).")
                        .arg(o.imported)
                        .arg(o.deleted)
                        .arg(o.withoutSim);
    return o;
}

DbfImportOutcome importStaging(Attachment& att, const QString& folder, StagingTable table,
                               const DbfCodePageRule& codePage, const DbfImportProgress& progress)
{
    const Target target = stagingTarget(table);
    QString error;
    const QString path = findFileIgnoringCase(folder, target.fileName, &error);
    if (path.isEmpty()) {
        DbfImportOutcome o;
        o.message = (error.isEmpty()
                         ? QStringLiteral("W folderze %1 nie ma pliku %2.")
                               .arg(QDir::toNativeSeparators(QDir(folder).absolutePath()), target.fileName)
                         : error) +
                    QStringLiteral("\nNic nie zaimportowano.");
        return o;
    }
    return runImport(att, path, target, codePage, {}, progress);
}

QString stagingFileName(StagingTable table)
{
    return stagingTarget(table).fileName;
}

QString stagingTableName(StagingTable table)
{
    return stagingTarget(table).table;
}

int stagingRowCount(Transaction& tr, StagingTable table)
{
    Statement st(tr, QStringLiteral("SELECT COUNT(*) FROM %1").arg(stagingTableName(table)));
    st.execute();
    return st.next() ? st.value(0).toInt() : 0;
}

QString stagingAppendQuestion(StagingTable table, int rows)
{
    return QStringLiteral("Tabela %1 zawiera już %2 wierszy. Dopisać mimo to?")
        .arg(stagingTableName(table))
        .arg(rows);
}

} // namespace stelmar::db::exchange
