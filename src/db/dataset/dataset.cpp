#include "db/dataset/dataset.h"

#include "core/decimal.h"
#include "db/dataset/selectsql.h"
#include "db/firebird/attachment.h"
#include "db/firebird/statement.h"
#include "db/firebird/transaction.h"

#include <QDate>
#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QTimer>
#include <deque>
#include <map>

namespace stelmar::db {

namespace {

using Row = QList<QVariant>;

// Rows of a first page without a contains-filter. Locates read five pages at a time (1000 rows)
// and fetchAll ten (2000).
constexpr int kPage = 200;
constexpr int kKeyChunk = 50; // keys per statement when rows are read by key (a grid's screenful)
// The filter index is read in idle time in slices of about this many milliseconds, so a keystroke
// never waits longer than one slice for it.
constexpr int kIndexSliceMs = 8;

// The key and upper-cased filter expression of every row of a dataset, in its order.
struct FilterIndex
{
    // The expression, ordering, search conditions and parameter values the index was read with. An
    // index whose signature differs from the present one is not used.
    QString signature;
    // values[i] and keys[i] belong to the same row, so both lists are always filled and cleared
    // together; the positions in Impl::matches point into both.
    std::vector<QString> values;
    std::vector<QVariant> keys;
};

struct ColumnInfo
{
    QString name; // upper case unless quoted
    QMetaType type;
    // Longest text the column takes, checked by overlongColumnText; 0 means no limit is checked.
    int length = 0;
    bool calculated = false;
    // calculated / lookup
    std::function<QVariant(const DatasetRow&)> calc;
};

// What a lookup column needs: the dataset looked into, which is not owned, and a cache from key
// text to result value. loadLookup fills the cache at the first read; signals of the lookup
// dataset only clear `loaded`, and the next read fills it again.
struct LookupInfo
{
    Dataset* dataset = nullptr;
    QString keyColumn;
    QString lookupKey;
    QString result;
    QHash<QString, QVariant> cache;
    bool loaded = false;
};

// Drops a qualifier from one side of a link: "SRC.NAZWA" gives "NAZWA", and a name without a dot
// stays as it is apart from the spaces around it.
QString afterDot(const QString& s)
{
    const QString t = s.trimmed();
    const qsizetype dot = t.lastIndexOf(u'.');
    return (dot < 0 ? t : t.mid(dot + 1)).trimmed();
}

// Turns a key into text for use in a hash, so an int 5 and a qint64 5 find each other as "5". NULL
// gives an empty text, the same as an empty string. A Decimal is written out by its own method
// because QVariant has no built-in conversion for it.
QString keyText(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return {};
    if (v.metaType() == QMetaType::fromType<Decimal>())
        return v.value<Decimal>().toString();
    return v.toString();
}

// Compares values that may come from different sources: a column, a typed text, a key of another
// dataset. Two NULLs are equal, and NULL differs from every value, the empty string included.
bool sameValue(const QVariant& a, const QVariant& b)
{
    const bool an = !a.isValid() || a.isNull();
    const bool bn = !b.isValid() || b.isNull();
    if (an || bn)
        return an == bn;
    if (a.metaType() == QMetaType::fromType<Decimal>() || b.metaType() == QMetaType::fromType<Decimal>()) {
        const auto da = a.metaType() == QMetaType::fromType<Decimal>() ? std::optional(a.value<Decimal>())
                                                                       : Decimal::fromString(a.toString());
        const auto db = b.metaType() == QMetaType::fromType<Decimal>() ? std::optional(b.value<Decimal>())
                                                                       : Decimal::fromString(b.toString());
        // When one side is a Decimal the other is parsed as one, so the comparison is by number
        // and not by spelling. Text that does not parse is unequal.
        return da && db && *da == *db;
    }
    if (a.metaType() == b.metaType())
        return a == b;
    // Different types are compared as text: an int 7 equals the string "7".
    return a.toString() == b.toString();
}

// Text typed for a typed column, turned into that type; nullopt when it does not parse.
std::optional<QVariant> convertText(const QString& text, QMetaType type)
{
    const QString t = text.trimmed();
    if (type == QMetaType::fromType<int>()) {
        bool ok = false;
        const int v = t.toInt(&ok);
        return ok ? std::optional(QVariant(v)) : std::nullopt;
    }
    if (type == QMetaType::fromType<qint64>()) {
        bool ok = false;
        const qint64 v = t.toLongLong(&ok);
        return ok ? std::optional(QVariant(v)) : std::nullopt;
    }
    if (type == QMetaType::fromType<Decimal>()) {
        const auto v = Decimal::fromString(t);
        return v ? std::optional(QVariant::fromValue(*v)) : std::nullopt;
    }
    if (type == QMetaType::fromType<double>()) {
        bool ok = false;
        // A decimal comma is accepted here: "12,5" is read as 12.5.
        const double v = QString(t).replace(u',', u'.').toDouble(&ok);
        return ok ? std::optional(QVariant(v)) : std::nullopt;
    }
    if (type == QMetaType::fromType<QDate>() || type == QMetaType::fromType<QDateTime>()) {
        // A date alone is tried first, for timestamp columns too, where it stands for midnight:
        // "2024.05.01" becomes 2024-05-01 00:00. applySearch relies on that midnight to recognise
        // a criterion that means a whole day.
        for (const QString& format : {QStringLiteral("yyyy.MM.dd"), QStringLiteral("yyyy-MM-dd")}) {
            const QDate d = QDate::fromString(t, format);
            if (d.isValid())
                return type == QMetaType::fromType<QDate>() ? QVariant(d)
                                                            : QVariant(QDateTime(d, QTime(0, 0)));
        }
        if (type == QMetaType::fromType<QDateTime>()) {
            for (const QString& format :
                 {QStringLiteral("yyyy.MM.dd hh:mm:ss"), QStringLiteral("yyyy.MM.dd hh:mm"),
                  QStringLiteral("yyyy-MM-ddThh:mm:ss")}) {
                const QDateTime dt = QDateTime::fromString(t, format);
                if (dt.isValid())
                    return QVariant(dt);
            }
        }
        return std::nullopt;
    }
    // Text columns, and types not handled above, get the text as typed, with its outer spaces;
    // only the parsing above works on the trimmed copy.
    return QVariant(text);
}

bool isNullValue(const QVariant& v)
{
    return !v.isValid() || v.isNull();
}

// A search criterion typed with a leading comparison (">5", "<=2024.05.01", ">=W"): the operator,
// always one of this fixed list, and the value after it. Nothing when the text has no operator or
// nothing follows it (then the whole text is the value).
struct Comparison
{
    QString op;
    QString value;
};

std::optional<Comparison> splitComparison(const QString& text)
{
    // The two-character operators stand first: if ">" were tried before ">=", the text ">=5" would
    // be split into ">" and "=5".
    static const char* const operators[] = {">=", "<=", "<>", ">", "<"};
    const QString t = text.trimmed();
    for (const char* op : operators) {
        const QLatin1String o(op);
        if (t.startsWith(o)) {
            const QString value = t.mid(o.size()).trimmed();
            if (value.isEmpty())
                return std::nullopt;
            return Comparison{QString(o), value};
        }
    }
    return std::nullopt;
}

} // namespace

QString foundRowsText(int count)
{
    return QStringLiteral(" Znaleziono pozycji:  ") + QString::number(count);
}

struct Dataset::Impl
{
    Dataset* q = nullptr;
    // Either the caller's transaction, which has to outlive the dataset, or the one in `own`.
    // `own` is declared ahead of the statements, so on destruction they go before the transaction
    // they run in.
    Transaction* transaction = nullptr;
    std::unique_ptr<Transaction> own;

    // declaration
    QString selectText;
    SelectSql select;
    QVariantMap params; // upper-case names
    QString keyColumn;
    QString generator;
    QString tableName;
    QString insertSql, updateSql, deleteSql;
    std::function<void(Transaction&, const DatasetRow&)> deleteFunction;
    std::function<void(Transaction&, const DatasetRow&, bool)> writeFunction;
    bool preventInsert = false, preventEdit = false, preventDelete = false, readOnly = false;
    QSet<QString> upperColumns, readOnlyColumns, insertOnlyColumns;
    QVariantMap defaults; // upper-case names
    std::function<void(Dataset&)> newRowHandler;
    QList<ColumnInfo> extraColumns; // calculated and lookup, in order of declaration
    QHash<QString, std::shared_ptr<LookupInfo>> lookups;
    QStringList orderingItems;
    QStringList orderingLinks;
    int orderingItemNo = 0;
    QString deleteConfirmation = QStringLiteral("Czy na pewno chcesz usunąć te dane ???");
    QHash<QString, QString> requiredColumns;               // upper-case name -> field name
    QHash<QString, QPair<QString, int>> columnTitles;      // upper-case name -> title, width
    std::map<int, std::function<QString()>> inputHandlers; // pending input of the bound controls
    std::function<QString()> postCheck;                    // the owner's rule for a row to be posted
    int nextInputHandler = 1;
    bool takingInput = false;

    // metadata
    QList<ColumnInfo> columns; // select columns, then extra
    QHash<QString, int> columnIndex;
    // Columns below this number come from the select and have a place in a Row; those from it on
    // are computed at each read and cannot be written.
    int selectColumnCount = 0;
    bool described = false;

    // rows and cursors
    bool open = false;
    // A deque, because fetchBefore puts rows in front and fetchMore adds them at the end.
    std::deque<Row> rows;
    std::unique_ptr<Statement> forward;
    QString forwardSql;
    // Rows taken from the forward cursor so far, which is the number to skip when the cursor has
    // to be opened again.
    int forwardRead = 0;
    bool forwardDone = true;
    // a window that starts at a lower bound of the ordering expression (after a locate)
    bool bounded = false;
    // The forward cursor reads from this value on, the backward one strictly below it, so no row
    // comes from both.
    QVariant lowerBound;
    std::unique_ptr<Statement> backward;
    QString backwardSql;
    int backwardRead = 0;
    bool backwardDone = true;
    int current = -1;

    State state = State::Inactive;
    Row buffer;   // edit / insert buffer
    Row original; // the row before the edit
    // The position in `rows` that `buffer` stands for, -1 when no row is being edited or inserted.
    int bufferRow = -1;
    QVariantMap criteria;     // search criteria being typed
    QVariantMap lastCriteria; // applied
    // The last criteria applied that were not empty; recallSearch brings them back after a
    // clearSearch.
    QVariantMap savedCriteria;
    State stateBeforeSearch = State::Inactive;
    QStringList searchConditions;
    QVariantMap searchParams;

    // filter
    QString filterExpression;
    QString filterText;
    FilterMatch filterMatch = FilterMatch::Contains;
    // A contains-filter over a key list: the filtered expression of every row (upper case) with its
    // key, read in idle time in the dataset's order once a contains-filter is asked for; until it is
    // complete each keystroke runs the condition in SQL (a screenful first, the rest on demand),
    // afterwards it narrows the list in memory and the rows shown are read by key, a page at a time.
    bool filterInMemory = true;
    std::shared_ptr<const FilterIndex> filterIndex; // complete, for filterIndex->signature
    std::shared_ptr<const FilterIndex> viewIndex;   // the one the key-list view reads
    std::vector<int> matches;                       // positions in viewIndex
    // The upper-case text `matches` was computed for. Empty means that `matches` cannot be
    // narrowed and has to be computed from the whole index.
    QString matchesText;
    bool keyList = false;
    // Positions of `matches` already asked for. Rows deleted meanwhile count here although they
    // are not delivered, so this can exceed the number of rows held.
    int keyListRead = 0;
    // The index being read: its cursor, the rows read so far and the idle-time timer.
    std::unique_ptr<Statement> loader;
    QString loaderSql;
    QVariantMap loaderParams;
    std::shared_ptr<FilterIndex> loading;
    QTimer* loaderTimer = nullptr;
    // Rows of a key list are read by a prepared statement for kKeyChunk keys (unused ones NULL).
    std::unique_ptr<Statement> keyStatement;
    QString keyStatementSql;

    std::optional<DbError> error;

    // A select from a procedure that starts where it is told (setProcedureWindow): the columns of
    // its order, the parameters that place the window, the one that turns it backwards, and the
    // place of the window open (when bounded).
    QStringList windowColumns;
    QStringList windowParams;
    QString windowBackParam;
    QVariantList windowFrom;
    QHash<QString, QString> locateSqls; // upper-case column -> lookup over an index
    mutable qint64 rowsRead = 0;

    // links
    Dataset* master = nullptr;
    QList<QPair<QString, QString>> masterLinks; // master column, parameter
    QMetaObject::Connection masterConnections[3];
    Dataset* keySource = nullptr;
    QList<QPair<QString, QString>> keyLinks;  // this column, source column
    QList<QPair<QString, QString>> descLinks; // this column, source column

    // --- SQL -------------------------------------------------------------------------------------------

    QString orderingSql() const
    {
        if (orderingItemNo == 0)
            return {};
        // Item 1 is at index 0, and the sign only chooses the direction. With the item
        // "NAZWA=NAZWA;NAZWA DESC", 1 gives "NAZWA" and -1 gives "NAZWA DESC"; without the second
        // part the descending form is derived from the first.
        const int index = std::abs(orderingItemNo) - 1;
        if (index >= orderingItems.size())
            return {};
        const QString line = orderingItems[index];
        const qsizetype eq = line.indexOf(u'=');
        const QString body = eq < 0 ? line : line.mid(eq + 1);
        const QStringList parts = splitTopLevel(body, u';');
        const QString asc = parts.value(0).trimmed();
        if (orderingItemNo > 0)
            return asc;
        const QString desc = parts.value(1).trimmed();
        return desc.isEmpty() ? reverseOrdering(asc) : desc;
    }

    // The single ascending expression the rows are ordered by, empty when the order is anything else.
    QString singleAscendingOrder() const
    {
        // A window opened by a locate compares one expression with one bound, using >= forwards
        // and < backwards. That only works for a single ascending term, so several terms or a
        // descending one give an empty result and the callers page through the rows instead.
        const QString order = select.effectiveOrder(orderingSql()).trimmed();
        if (order.isEmpty())
            return {};
        const QStringList terms = splitTopLevel(order);
        if (terms.size() != 1)
            return {};
        QString term = terms.first().trimmed();
        static const QRegularExpression suffix(
            QStringLiteral("\\s+(ASC|ASCENDING|DESC|DESCENDING|NULLS\\s+\\w+)\\s*$"),
            QRegularExpression::CaseInsensitiveOption);
        static const QRegularExpression desc(QStringLiteral("\\bDESC(ENDING)?\\b"),
                                             QRegularExpression::CaseInsensitiveOption);
        if (desc.match(maskSql(term)).hasMatch())
            return {};
        // Takes off one suffix per round: "NAZWA ASC NULLS LAST" loses "NULLS LAST" first and
        // "ASC" in the next round, leaving "NAZWA".
        for (;;) {
            const QRegularExpressionMatch m = suffix.match(term);
            if (!m.hasMatch())
                break;
            term = term.left(m.capturedStart());
        }
        static const QRegularExpression position(QStringLiteral("^\\d+$"));
        if (position.match(term).hasMatch()) { // ORDER BY 2
            // The position counts from 1. A star in the list stands for an unknown number of
            // columns, so a position on it names no expression.
            const int i = term.toInt() - 1;
            if (i < 0 || i >= select.items.size() || select.items[i].star)
                return {};
            return select.items[i].expression;
        }
        // An alias of the list stands for its expression.
        if (const SelectItem* item = select.item(term))
            return item->expression;
        return term;
    }

    // Conditions are built on the expression behind a column, since a WHERE clause cannot refer to
    // an alias of the select list. A name that is not in the list is passed on unchanged.
    QString expressionOf(const QString& column) const
    {
        if (const SelectItem* item = select.item(column))
            return item->expression;
        return column;
    }

    // Whether a contains-filter on `expression` can be narrowed in memory (a key, no grouping).
    bool indexable() const
    {
        return filterInMemory && !keyColumn.isEmpty() && select.groupBy.isEmpty() && select.limit.isEmpty();
    }

    bool containsFilter() const
    {
        return !filterText.isEmpty() && !filterExpression.isEmpty() && filterMatch == FilterMatch::Contains;
    }

    bool indexReady(const QString& expression) const
    {
        return filterIndex && filterIndex->signature == filterIndexSignature(expression);
    }

    // startForward stores the answer in keyList, which tells how the rows now held were read.
    bool useKeyList() const { return containsFilter() && indexable() && indexReady(filterExpression); }

    // The conditions of the query as it stands (a filter held as a key list is not among them, nor
    // any filter when `withFilter` is false).
    QStringList conditions(QVariantMap& extraParams, bool withFilter = true) const
    {
        QStringList list = searchConditions;
        for (auto it = searchParams.begin(); it != searchParams.end(); ++it)
            extraParams.insert(it.key(), it.value());
        if (withFilter && !filterText.isEmpty() && !filterExpression.isEmpty() && !useKeyList()) {
            // Both sides are upper-cased, so STARTING WITH and = ignore case here just as
            // CONTAINING does by itself. The text travels as a parameter and is not written into
            // the SQL.
            const QString text = filterText.toUpper();
            switch (filterMatch) {
            case FilterMatch::Contains:
                list << QStringLiteral("UPPER(%1) CONTAINING :DS_FILTER").arg(filterExpression);
                break;
            case FilterMatch::StartsWith:
                list << QStringLiteral("UPPER(%1) STARTING WITH :DS_FILTER").arg(filterExpression);
                break;
            case FilterMatch::Equals:
                list << QStringLiteral("UPPER(%1) = :DS_FILTER").arg(filterExpression);
                break;
            }
            extraParams.insert(QStringLiteral("DS_FILTER"), text);
        }
        return list;
    }

    void bindAll(Statement& st, const QString& sql, const QVariantMap& extra) const
    {
        const QStringList names = Statement::parseParameters(sql).names;
        QSet<QString> done;
        for (const QString& name : names) {
            if (name.isEmpty())
                continue;
            // Names are compared in upper case, as the keys of both maps are, and each name is
            // bound once even when the SQL uses it several times.
            const QString key = name.toUpper();
            if (done.contains(key))
                continue;
            done.insert(key);
            // The extra values go first, so a parameter the caller has set cannot replace one of
            // the DS_ names used for bounds, keys and conditions.
            if (extra.contains(key))
                st.bind(name, extra.value(key));
            else
                st.bind(name, params.value(key)); // an unset parameter is NULL
        }
    }

    // --- metadata ------------------------------------------------------------------------------------

    void describe(Statement& st)
    {
        columns.clear();
        columnIndex.clear();
        for (int i = 0; i < st.columnCount(); ++i) {
            ColumnInfo c;
            c.name = st.columnName(i);
            c.type = st.columnType(i);
            c.length = st.columnLength(i);
            columns << c;
        }
        // Taken before the extra columns are appended: this number separates what a Row holds from
        // what is computed.
        selectColumnCount = int(columns.size());
        for (const ColumnInfo& c : extraColumns)
            columns << c;
        // When a select returns two columns of the same name, the name leads to the first one; the
        // second can be reached only by its number.
        for (int i = 0; i < columns.size(); ++i)
            if (!columnIndex.contains(columns[i].name.toUpper()))
                columnIndex.insert(columns[i].name.toUpper(), i);
        described = true;
    }

    void ensureDescribed()
    {
        if (described)
            return;
        if (!select.valid)
            throw DbError(QStringLiteral("Nieprawidłowe zapytanie zbioru danych:\n%1").arg(selectText));
        // The statement is built only to read its column data and is not executed. That is how a
        // search can be typed, and a key list described, before any row has been read.
        QVariantMap extra;
        const QString sql = select.build(conditions(extra));
        Statement st(*transaction, sql);
        describe(st);
    }

    int index(const QString& name) const { return columnIndex.value(name.trimmed().toUpper(), -1); }

    // --- rows ----------------------------------------------------------------------------------------

    Row readRow(Statement& st) const
    {
        ++rowsRead;
        Row r;
        r.reserve(selectColumnCount);
        for (int i = 0; i < selectColumnCount; ++i)
            r << st.value(i);
        return r;
    }

    std::unique_ptr<Statement> execute(const QString& sql, const QVariantMap& extra)
    {
        // The statement comes back executed but not advanced: the first next() delivers the first
        // row.
        auto st = std::make_unique<Statement>(*transaction, sql);
        bindAll(*st, sql, extra);
        st->execute();
        return st;
    }

    bool procedureWindow() const { return !windowColumns.isEmpty(); }

    // The parameters that place a procedure window: where the window starts (NULL when the
    // dataset is not bounded) and which way it reads.
    void addWindowParams(QVariantMap& extra, bool backwards) const
    {
        for (qsizetype i = 0; i < windowParams.size(); ++i)
            extra.insert(windowParams[i].toUpper(), bounded ? windowFrom.value(i) : QVariant());
        if (!windowBackParam.isEmpty())
            extra.insert(windowBackParam.toUpper(), backwards ? QStringLiteral("T") : QStringLiteral("N"));
    }

    QVariantMap boundParams() const
    {
        QVariantMap extra;
        conditions(extra);
        if (procedureWindow())
            addWindowParams(extra, false);
        else if (bounded)
            extra.insert(QStringLiteral("DS_LO"), lowerBound);
        return extra;
    }

    QString filterIndexSignature(const QString& expression) const
    {
        // The parameter values are part of the signature, so a detail dataset that follows another
        // master row does not reuse the index of the previous one. Control characters separate the
        // parts, so ordinary text in one part does not run into the next.
        QStringList parts{expression, orderingSql(), searchConditions.join(u'\x1f')};
        for (const QVariantMap* map : {&params, &searchParams})
            for (auto it = map->begin(); it != map->end(); ++it)
                parts << it.key() + u'=' + keyText(it.value());
        return parts.join(u'\x1e');
    }

    // Starts reading the index of `expression` in idle time unless it is read or being read.
    void startIndex(const QString& expression)
    {
        if (!indexable() || expression.isEmpty() || !select.valid)
            return;
        const QString signature = filterIndexSignature(expression);
        if ((filterIndex && filterIndex->signature == signature) ||
            (loading && loading->signature == signature))
            return;
        // At most one index is being read at a time; a half-read one for another signature is
        // thrown away.
        stopIndex();
        loading = std::make_shared<FilterIndex>();
        loading->signature = signature;
        QVariantMap extra;
        // Built without the filter condition: the index covers every row of the search, so it can
        // answer whatever text is typed later.
        const QStringList conds = conditions(extra, false);
        // Cutting the head off the built select leaves it from FROM on. The key and the filtered
        // expression then replace the original column list, so only two values per row are read.
        const QString body = select.build(conds, orderingSql(), false).mid(select.head.size()).trimmed();
        loaderSql = QStringLiteral("SELECT %1, %2 %3").arg(expressionOf(keyColumn), expression, body);
        loaderParams = extra;
        if (!loaderTimer) {
            loaderTimer = new QTimer(q);
            loaderTimer->setSingleShot(true);
            // A timer with interval 0 fires once the event loop has handled what is waiting, so
            // input is served between two slices. It is single-shot, and readIndex starts it again
            // while rows remain.
            loaderTimer->setInterval(0);
            QObject::connect(loaderTimer, &QTimer::timeout, q, [this] { readIndex(kIndexSliceMs); });
        }
        loaderTimer->start();
    }

    void stopIndex()
    {
        // Ends only the reading in progress; a complete filterIndex stays usable.
        loader.reset();
        loading.reset();
        if (loaderTimer)
            loaderTimer->stop();
    }

    // Forgets the complete index (a row was written, the dataset re-opened); the key-list view in
    // use keeps the one it reads from.
    void dropIndex()
    {
        filterIndex.reset();
        stopIndex();
    }

    // Reads rows of the index for about `budgetMs` milliseconds (all of it when negative). A cursor
    // lost to a commit of the shared transaction is opened again and the list read from the start:
    // skipping the rows already read could miss or repeat a row committed meanwhile.
    void readIndex(int budgetMs)
    {
        if (!loading)
            return;
        QElapsedTimer clock;
        clock.start();
        try {
            for (int attempt = 0;; ++attempt) {
                try {
                    // There is no cursor in the first slice or after an error. Both lists are then
                    // emptied together, so a restart leaves neither doubled rows nor lists of
                    // different length.
                    if (!loader) {
                        loading->keys.clear();
                        loading->values.clear();
                        loader = execute(loaderSql, loaderParams);
                    }
                    int n = 0;
                    while (loader->next()) {
                        loading->keys.push_back(loader->value(0));
                        loading->values.push_back(loader->value(1).toString().toUpper());
                        // The clock is looked at after every 64th row only. When the time is used
                        // up the cursor stays open and the next slice goes on from it; a negative
                        // budget reads to the end in one call.
                        if (budgetMs >= 0 && (++n & 63) == 0 && clock.elapsed() >= budgetMs) {
                            loaderTimer->start();
                            return;
                        }
                    }
                    break;
                } catch (const DbError&) {
                    loader.reset();
                    // The list is read from the start once per call; a second failure goes to the
                    // outer handler, which gives the index up.
                    if (attempt > 0)
                        throw;
                }
            }
        } catch (const DbError&) {
            stopIndex(); // the filter keeps working in SQL
            return;
        }
        loader.reset();
        // The rows shown do not change here. The finished index is first used when startForward
        // runs again, for instance at the next change of the filter text.
        filterIndex = std::move(loading);
        loading.reset();
    }

    // The column of the select whose expression is the filter's (the held rows can be narrowed by
    // it), -1 when none.
    int columnOfExpression(const QString& expression) const
    {
        for (int c = 0; c < selectColumnCount; ++c)
            if (expressionOf(columns[c].name).compare(expression, Qt::CaseInsensitive) == 0)
                return c;
        return -1;
    }

    void narrowFilter()
    {
        const QString text = filterText.toUpper();
        const std::vector<QString>& values = viewIndex->values;
        // A longer text that holds the previous one can only match fewer rows: narrow those.
        if (!matchesText.isEmpty() && text.contains(matchesText)) {
            std::vector<int> narrower;
            // After "KL" the text "KLU" tests only the positions already matched, while going back
            // to "K" takes the other branch and tests the whole index.
            for (int i : matches)
                if (values[size_t(i)].contains(text))
                    narrower.push_back(i);
            matches.swap(narrower);
        } else {
            // Positions are added in ascending order, and narrowing keeps that order, so the
            // matches stay in the order of the dataset.
            matches.clear();
            for (size_t i = 0; i < values.size(); ++i)
                if (values[i].contains(text))
                    matches.push_back(int(i));
        }
        matchesText = text;
    }

    int readKeyList(int count, std::vector<Row>& out)
    {
        const int k = index(keyColumn);
        int n = 0;
        // A chunk is always taken whole, so the result can hold up to kKeyChunk - 1 rows more than
        // `count`. When rows were deleted meanwhile, further chunks are read until `count` is
        // reached or the matches run out.
        while (n < count && keyListRead < int(matches.size())) {
            const int chunk = std::min(kKeyChunk, int(matches.size()) - keyListRead);
            QVariantMap extra;
            QStringList conds = conditions(extra);
            QStringList names;
            // There are always kKeyChunk markers, so the SQL text is the same for a full and a
            // partial chunk and the prepared statement can be used again. With 7 keys left, DS_K7
            // to DS_K49 are NULL, which IN does not match.
            for (int i = 0; i < kKeyChunk; ++i) {
                const QString name = QStringLiteral("DS_K%1").arg(i);
                names << u':' + name;
                extra.insert(name, i < chunk ? viewIndex->keys[size_t(matches[size_t(keyListRead + i)])]
                                             : QVariant());
            }
            conds << QStringLiteral("%1 IN (%2)")
                         .arg(expressionOf(keyColumn), names.join(QStringLiteral(", ")));
            const QString sql = select.build(conds, {}, false);
            // The text changes when the conditions do, for example after dropIndex, when
            // conditions() adds the filter as SQL again. Only then is a new statement prepared.
            if (!keyStatement || keyStatementSql != sql) {
                keyStatement = std::make_unique<Statement>(*transaction, sql);
                keyStatementSql = sql;
            }
            bindAll(*keyStatement, sql, extra);
            keyStatement->execute();
            // The database returns the rows of an IN list in no set order, so they are collected
            // by key and then delivered in the order of `matches`.
            QHash<QString, Row> byKey;
            while (keyStatement->next()) {
                Row r = readRow(*keyStatement);
                byKey.insert(keyText(r.value(k)), std::move(r));
            }
            for (int i = 0; i < chunk; ++i) {
                // A row deleted meanwhile is simply left out.
                auto it = byKey.find(keyText(viewIndex->keys[size_t(matches[size_t(keyListRead + i)])]));
                if (it != byKey.end()) {
                    out.push_back(std::move(it.value()));
                    ++n;
                }
            }
            keyListRead += chunk;
        }
        forwardRead += n;
        forwardDone = keyListRead >= int(matches.size());
        return n;
    }

    // (Re)opens the forward cursor: all rows, or from the lower bound on.
    void startForward()
    {
        keyList = useKeyList();
        if (keyList) {
            ensureDescribed();
            if (viewIndex != filterIndex) {
                viewIndex = filterIndex;
                matchesText.clear();
            }
            narrowFilter();
            forward.reset();
            backward.reset();
            bounded = false;
            forwardRead = keyListRead = 0;
            forwardDone = matches.empty();
            backwardRead = 0;
            backwardDone = true;
            return;
        }
        if (containsFilter())
            startIndex(filterExpression);
        QVariantMap extra;
        QStringList conds = conditions(extra);
        if (procedureWindow()) {
            addWindowParams(extra, false);
        } else if (bounded) {
            conds << QStringLiteral("%1 >= :DS_LO").arg(singleAscendingOrder());
            extra.insert(QStringLiteral("DS_LO"), lowerBound);
        }
        forwardSql = select.build(conds, orderingSql());
        forward = execute(forwardSql, extra);
        if (!described || selectColumnCount != forward->columnCount())
            describe(*forward);
        forwardRead = 0;
        forwardDone = false;
        backward.reset();
        backwardRead = 0;
        backwardDone = !bounded;
    }

    // Reads up to `count` rows; a cursor lost to a commit is re-opened and the rows already held skipped.
    int readForward(int count, std::vector<Row>& out)
    {
        if (keyList)
            return readKeyList(count, out);
        int n = 0;
        // A second attempt is made after one error. `n` and `out` keep the rows delivered before
        // it, so the caller gets them once; a second error is passed on.
        for (int attempt = 0; attempt < 2; ++attempt) {
            try {
                while (n < count && !forwardDone) {
                    if (!forward->next()) {
                        forwardDone = true;
                        break;
                    }
                    out.push_back(readRow(*forward));
                    ++forwardRead;
                    ++n;
                }
                return n;
            } catch (const DbError&) {
                if (attempt > 0)
                    throw;
                const int skip = forwardRead;
                forward = execute(forwardSql, boundParams());
                for (int i = 0; i < skip; ++i)
                    if (!forward->next()) {
                        forwardDone = true;
                        break;
                    }
            }
        }
        return n;
    }

    int readBackward(int count, std::vector<Row>& out)
    {
        if (backwardDone)
            return 0;
        int n = 0;
        for (int attempt = 0; attempt < 2; ++attempt) {
            try {
                if (!backward) {
                    QVariantMap extra;
                    QStringList conds = conditions(extra);
                    if (procedureWindow()) {
                        addWindowParams(extra, true);
                        backwardSql = select.build(conds, orderingSql());
                    } else {
                        const QString order = singleAscendingOrder();
                        conds << QStringLiteral("%1 < :DS_LO").arg(order);
                        extra.insert(QStringLiteral("DS_LO"), lowerBound);
                        backwardSql = select.build(conds, order + QStringLiteral(" DESC"));
                    }
                    backward = execute(backwardSql, extra);
                    for (int i = 0; i < backwardRead; ++i)
                        if (!backward->next()) {
                            backwardDone = true;
                            return n;
                        }
                }
                while (n < count) {
                    if (!backward->next()) {
                        backwardDone = true;
                        break;
                    }
                    out.push_back(readRow(*backward));
                    ++backwardRead;
                    ++n;
                }
                return n;
            } catch (const DbError&) {
                if (attempt > 0)
                    throw;
                backward.reset();
            }
        }
        return n;
    }

    // --- states --------------------------------------------------------------------------------------

    void setState(State s)
    {
        // Setting the same state again emits nothing, so listeners hear of real changes only.
        if (state == s)
            return;
        state = s;
        emit q->stateChanged(s);
    }

    void setCurrent(int row, bool force = false)
    {
        // `force` is for the cases where the position stays but the row behind it is another one,
        // such as row 0 after a re-open; without it, details and controls would keep showing the
        // old row.
        if (row == current && !force)
            return;
        current = row;
        emit q->currentRowChanged(row);
    }

    void setError(const DbError& e)
    {
        // Stored before the signal, so that a listener can already ask lastError().
        error = e;
        emit q->errorOccurred(e.message());
    }

    const Row* heldRow(int row) const
    {
        if (row < 0 || row >= int(rows.size()))
            return nullptr;
        return &rows[size_t(row)];
    }

    QVariant rawValue(int row, int column) const
    {
        if (column < 0 || column >= columns.size())
            return {};
        if (column >= selectColumnCount)
            return extraValue(row, column);
        // The row being edited is read from the buffer and all others from `rows`. Calculated
        // columns read through here as well, so they follow what is being typed.
        if ((state == State::Edit || state == State::Insert) && row == bufferRow)
            return buffer.value(column);
        const Row* r = heldRow(row);
        return r ? r->value(column) : QVariant();
    }

    QVariant extraValue(int row, int column) const
    {
        const ColumnInfo& c = columns[column];
        // Computed at every read and stored nowhere, so the result depends only on what the
        // function sees at that moment.
        if (c.calc)
            return c.calc(DatasetRow(*q, row));
        return {};
    }

    void loadLookup(LookupInfo& l)
    {
        if (l.loaded)
            return;
        l.cache.clear();
        // Opening and paging the lookup dataset emits rowsReset and rowsAppended, which the
        // invalidation listens to and which clear `loaded`. That is why `loaded` is set only at
        // the very end.
        if (!l.dataset->isOpen())
            l.dataset->open();
        l.dataset->fetchAll();
        const int key = l.dataset->columnIndex(l.lookupKey);
        const int res = l.dataset->columnIndex(l.result);
        // When a key occurs more than once in the lookup dataset, the result of its last row stays
        // in the cache.
        for (int r = 0; r < l.dataset->rowCount(); ++r)
            l.cache.insert(keyText(l.dataset->value(r, key)), l.dataset->value(r, res));
        l.loaded = true;
    }

    void resetRows()
    {
        rows.clear();
        forward.reset();
        backward.reset();
        // Both directions are marked as finished until startForward has opened a cursor, so
        // nothing tries to read without one.
        forwardDone = backwardDone = true;
        forwardRead = backwardRead = 0;
        bufferRow = -1;
    }

    void reopen(bool keepBound = false);
    bool locateHeld(int column, const std::function<bool(const QVariant&)>& match, bool acceptFirst,
                    int* found) const;
    bool locateKeyImpl(const QVariant& key);
    bool locateEqual(const QString& column, const QVariant& value, bool caseSensitive);
    int locateByLookup(const QString& column, const QVariant& value);
    bool openWindowAtKey(const QVariant& key, const QVariantList& from);
    bool anyRow(const QString& condition, const QVariant& value);
    bool scanForward(int column, const std::function<bool(const QVariant&)>& match);
    void refreshRow(int row, const QVariant& key);
    void writeRow();
    QString tableOf() const { return tableName.isEmpty() ? select.mainTable : tableName; }
    void masterChanged();
};

void Dataset::Impl::reopen(bool keepBound)
{
    // Without keepBound the reading starts at the first row again; only a caller that has just set
    // lowerBound asks to keep it.
    if (!keepBound)
        bounded = false;
    resetRows();
    startForward();
    std::vector<Row> got;
    // A filter shows a screenful now and reads more as the grid scrolls: a text that few rows match
    // would otherwise wait for the whole table to be scanned.
    readForward(containsFilter() ? kKeyChunk : kPage, got);
    for (Row& r : got)
        rows.push_back(std::move(r));
    open = true;
    // The rows are in place before the first signal. The current row is announced last and always,
    // because row 0 is a different row after a re-open.
    emit q->rowsReset();
    setState(State::Browse);
    setCurrent(rows.empty() ? -1 : 0, true);
}

bool Dataset::Impl::locateHeld(int column, const std::function<bool(const QVariant&)>& match,
                               bool acceptFirst, int* found) const
{
    for (int i = 0; i < int(rows.size()); ++i) {
        if (match(rawValue(i, column))) {
            // In a window, a match in its first row may have earlier matches in front of it that
            // are not read yet. A caller that wants the very first match passes acceptFirst as
            // false and searches further.
            if (i == 0 && !acceptFirst)
                return false;
            *found = i;
            return true;
        }
    }
    return false;
}

bool Dataset::Impl::locateKeyImpl(const QVariant& key)
{
    const int k = index(keyColumn);
    if (k < 0 || isNullValue(key))
        return false;
    const auto match = [&](const QVariant& v) { return sameValue(v, key); };
    int found = -1;
    if (locateHeld(k, match, true, &found)) {
        setCurrent(found);
        return true;
    }
    if (procedureWindow() && !keyList && locateSqls.contains(keyColumn.toUpper()))
        return locateByLookup(keyColumn, key) == 1;
    // Where is the row in the ordering? Read its ordering value and open the window there.
    const QString order = keyList ? QString() : singleAscendingOrder();
    if (!order.isEmpty()) {
        QVariantMap extra;
        QStringList conds = conditions(extra);
        conds << QStringLiteral("%1 = :DS_KEY").arg(expressionOf(keyColumn));
        extra.insert(QStringLiteral("DS_KEY"), key);
        const QString sql = QStringLiteral("SELECT %1 %2")
                                .arg(order, select.build(conds, {}, false).mid(select.head.size()).trimmed());
        auto st = execute(sql, extra);
        if (!st->next())
            return false;
        lowerBound = st->value(0);
        st.reset();
        bounded = true;
        reopen(true);
    }
    for (;;) {
        if (locateHeld(k, match, true, &found)) {
            setCurrent(found);
            return true;
        }
        if (!q->canFetchMore())
            return false;
        q->fetchMore(kPage * 5);
    }
}

bool Dataset::Impl::locateEqual(const QString& column, const QVariant& value, bool caseSensitive)
{
    const int c = index(column);
    if (c < 0)
        return false;
    const auto match = [&](const QVariant& v) {
        if (caseSensitive || v.metaType() != QMetaType::fromType<QString>())
            return sameValue(v, value);
        return v.toString().compare(value.toString(), Qt::CaseInsensitive) == 0;
    };
    int found = -1;
    if (locateHeld(c, match, true, &found)) {
        setCurrent(found);
        return true;
    }
    if (!q->canFetchMore() && !q->hasRowsBefore())
        return false;
    if (!keyList && caseSensitive) {
        if (const int r = locateByLookup(column, value); r >= 0)
            return r == 1;
    }
    if (keyColumn.isEmpty() || index(keyColumn) < 0 || procedureWindow()) {
        // Without a key the row can only be reached by reading up to it; the database says first
        // whether there is one (a procedure is not asked: it would be run to its end).
        if (!procedureWindow() && !keyList && select.groupBy.isEmpty() && select.limit.isEmpty() &&
            !anyRow((caseSensitive ? QStringLiteral("%1 = :DS_VALUE")
                                   : QStringLiteral("UPPER(%1) = UPPER(CAST(:DS_VALUE AS VARCHAR(8191)))"))
                        .arg(expressionOf(column)),
                    value))
            return false;
        return scanForward(c, match);
    }
    // Ask the database for the key of the first such row, then go there.
    QVariantMap extra;
    QStringList conds = conditions(extra);
    const QString expr = expressionOf(column);
    conds << (caseSensitive
                  ? QStringLiteral("%1 = :DS_VALUE").arg(expr)
                  : QStringLiteral("UPPER(%1) = UPPER(CAST(:DS_VALUE AS VARCHAR(8191)))").arg(expr));
    extra.insert(QStringLiteral("DS_VALUE"), value);
    const QString body = select.build(conds, orderingSql(), false).mid(select.head.size()).trimmed();
    const QString sql = QStringLiteral("SELECT FIRST 1 %1 %2").arg(expressionOf(keyColumn), body);
    auto st = execute(sql, extra);
    if (!st->next())
        return false;
    const QVariant key = st->value(0);
    st.reset();
    return locateKeyImpl(key);
}

// Reads on until a row matches; false at the end.
bool Dataset::Impl::scanForward(int column, const std::function<bool(const QVariant&)>& match)
{
    while (q->canFetchMore()) {
        const int from = int(rows.size());
        q->fetchMore(kPage * 5);
        for (int i = from; i < int(rows.size()); ++i)
            if (match(rawValue(i, column))) {
                setCurrent(i);
                return true;
            }
    }
    return false;
}

// Whether any row of the query as it stands meets `condition` (over the select's expressions,
// with :DS_VALUE); asked without the order, so that the engine may take any index.
bool Dataset::Impl::anyRow(const QString& condition, const QVariant& value)
{
    QVariantMap extra;
    QStringList conds = conditions(extra);
    conds << condition;
    extra.insert(QStringLiteral("DS_VALUE"), value);
    SelectSql unordered = select;
    unordered.orderBy.clear();
    const QString body = unordered.build(conds, {}, false).mid(unordered.head.size()).trimmed();
    auto st = execute(QStringLiteral("SELECT FIRST 1 1 %1").arg(body), extra);
    return st->next();
}

// -1: the column has no lookup; 0: the lookup found no row; 1: the row found is current.
int Dataset::Impl::locateByLookup(const QString& column, const QVariant& value)
{
    const auto it = locateSqls.constFind(column.trimmed().toUpper());
    if (it == locateSqls.constEnd() || keyColumn.isEmpty())
        return -1;
    QVariantMap extra;
    extra.insert(QStringLiteral("DS_VALUE"), value);
    auto st = execute(it.value(), extra);
    if (!st->next())
        return 0;
    const QVariant key = st->value(0);
    QVariantList from;
    for (int i = 1; i < st->columnCount(); ++i)
        from << st->value(i);
    st.reset();
    return openWindowAtKey(key, from) ? 1 : 0;
}

// Makes the row of `key` current: among the rows held, else in a window opened at `from` (a
// procedure window), else as locateKey does.
bool Dataset::Impl::openWindowAtKey(const QVariant& key, const QVariantList& from)
{
    const int k = index(keyColumn);
    if (k < 0 || isNullValue(key))
        return false;
    const auto match = [&](const QVariant& v) { return sameValue(v, key); };
    int found = -1;
    if (locateHeld(k, match, true, &found)) {
        setCurrent(found);
        return true;
    }
    if (!procedureWindow() || from.isEmpty()) {
        if (procedureWindow())
            return scanForward(k, match);
        return locateKeyImpl(key);
    }
    windowFrom = from;
    bounded = true;
    reopen(true);
    // The window starts at the row's place; the rows of that place (the lots of one tool record)
    // come first, so the search ends at the first row of another place (the row may have gone).
    QList<int> placeColumns;
    for (const QString& c : windowColumns)
        placeColumns << index(c);
    const auto samePlace = [&](int row) {
        for (qsizetype i = 0; i < placeColumns.size() && i < from.size(); ++i)
            if (placeColumns[i] >= 0 && !sameValue(rawValue(row, placeColumns[i]), from[i]))
                return false;
        return true;
    };
    for (int i = 0;; ++i) {
        if (i >= int(rows.size()) && (!q->canFetchMore() || q->fetchMore(kPage) == 0))
            return false;
        if (!samePlace(i))
            return false;
        if (match(rawValue(i, k))) {
            setCurrent(i);
            return true;
        }
    }
}

void Dataset::Impl::refreshRow(int row, const QVariant& key)
{
    // Without a key the row cannot be asked for, and it keeps the values taken from the buffer.
    if (keyColumn.isEmpty() || isNullValue(key) || row < 0 || row >= int(rows.size()))
        return;
    QVariantMap extra = boundParams();
    extra.remove(QStringLiteral("DS_LO"));
    QStringList conds;
    conds << QStringLiteral("%1 = :DS_KEY").arg(expressionOf(keyColumn));
    extra.insert(QStringLiteral("DS_KEY"), key);
    // Without the search and filter conditions: a row just written stays visible where it is.
    SelectSql s = select;
    const QString sql = s.build(conds, {}, false);
    try {
        // Reads the row back as the database now has it, including columns of joined tables that
        // the buffer could not know. When no row comes back, the values from the buffer stay.
        auto st = execute(sql, extra);
        if (st->next())
            rows[size_t(row)] = readRow(*st);
    } catch (const DbError&) {
        // the buffer already holds what was written
    }
}

void Dataset::Impl::writeRow()
{
    const bool inserting = state == State::Insert;
    if (writeFunction) {
        writeFunction(*transaction, DatasetRow(*q, bufferRow), inserting);
        return;
    }
    const QString given = inserting ? insertSql : updateSql;
    const auto bindGiven = [&](Statement& st, const QString& sql) {
        const QStringList names = Statement::parseParameters(sql).names;
        QSet<QString> done;
        for (const QString& name : names) {
            const QString key = name.toUpper();
            if (name.isEmpty() || done.contains(key))
                continue;
            done.insert(key);
            const int c = index(key);
            if (c >= 0 && c < selectColumnCount) {
                st.bind(name, buffer.value(c));
            } else if (key.startsWith(QStringLiteral("OLD_")) && index(key.mid(4)) >= 0) {
                const int o = index(key.mid(4));
                st.bind(name, inserting ? QVariant() : original.value(o));
            } else {
                st.bind(name, params.value(key));
            }
        }
    };
    if (!given.isEmpty()) {
        Statement st(*transaction, given);
        bindGiven(st, given);
        st.execute();
        return;
    }
    const QString table = tableOf();
    if (table.isEmpty())
        throw DbError(QStringLiteral("Zbiór danych nie ma tabeli do zapisu"));
    QStringList names;
    QList<QVariant> values;
    for (int c = 0; c < selectColumnCount; ++c) {
        const SelectItem* item = select.item(columns[c].name);
        QString column;
        if (item && select.belongsToMainTable(*item))
            column = item->column;
        else if (!item && select.singleTable && select.items.size() == 1 && select.items.first().star)
            column = columns[c].name.toUpper();
        if (column.isEmpty())
            continue;
        if (inserting) {
            if (isNullValue(buffer.value(c)))
                continue;
        } else if (sameValue(buffer.value(c), original.value(c)) &&
                   isNullValue(buffer.value(c)) == isNullValue(original.value(c))) {
            continue;
        }
        names << column;
        values << buffer.value(c);
    }
    if (inserting) {
        if (names.isEmpty())
            throw DbError(QStringLiteral("Brak danych do zapisania"));
        QStringList marks;
        for (qsizetype i = 0; i < names.size(); ++i)
            marks << QStringLiteral("?");
        Statement st(*transaction,
                     QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                         .arg(table, names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))));
        for (qsizetype i = 0; i < values.size(); ++i)
            st.bind(int(i), values[i]);
        st.execute();
        return;
    }
    if (names.isEmpty())
        return; // nothing changed
    const SelectItem* keyItem = select.item(keyColumn);
    const QString keyName = keyItem && !keyItem->column.isEmpty() ? keyItem->column : keyColumn.toUpper();
    const int k = index(keyColumn);
    if (keyColumn.isEmpty() || k < 0)
        throw DbError(QStringLiteral("Zbiór danych nie ma kolumny klucza"));
    QStringList sets;
    for (const QString& n : names)
        sets << QStringLiteral("%1 = ?").arg(n);
    Statement st(
        *transaction,
        QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?").arg(table, sets.join(QStringLiteral(", ")), keyName));
    for (qsizetype i = 0; i < values.size(); ++i)
        st.bind(int(i), values[i]);
    st.bind(int(values.size()), original.value(k));
    st.execute();
}

void Dataset::Impl::masterChanged()
{
    if (!master)
        return;
    // The parameters are updated even while this dataset is closed, so a later open() starts with
    // the master's present row. A closed master gives NULL, and a comparison with NULL matches no
    // row.
    for (const auto& [masterColumn, param] : masterLinks)
        params.insert(param.toUpper(), master->isOpen() || master->state() == State::Insert
                                           ? master->value(masterColumn)
                                           : QVariant());
    if (!open)
        return;
    if (state == State::Edit || state == State::Insert)
        return; // never drop a row being edited; the caller posts or cancels first
    try {
        reopen();
    } catch (const DbError& e) {
        setError(e);
    }
}

// ---------------------------------------------------------------------------------------------------------

QVariant DatasetRow::value(const QString& column) const
{
    return m_dataset.value(m_row, column);
}

Dataset::Dataset(Transaction& transaction, QObject* parent) : QObject(parent), d(std::make_unique<Impl>())
{
    d->q = this;
    // The transaction is borrowed: post and remove write into it and leave the commit to the
    // caller.
    d->transaction = &transaction;
}

Dataset::Dataset(Attachment& attachment, QObject* parent) : QObject(parent), d(std::make_unique<Impl>())
{
    d->q = this;
    // With a transaction of its own the dataset commits after each successful post and remove.
    d->own = std::make_unique<Transaction>(attachment);
    d->transaction = d->own.get();
}

Dataset::~Dataset()
{
    // The index reading and both cursors are ended before the rollback. An error of the rollback
    // is swallowed because a destructor must not throw.
    d->stopIndex();
    d->forward.reset();
    d->backward.reset();
    if (d->own && d->own->isActive()) {
        try {
            d->own->rollback();
        } catch (...) {
        }
    }
}

Transaction& Dataset::transaction() const
{
    return *d->transaction;
}

bool Dataset::ownsTransaction() const
{
    return d->own != nullptr;
}

void Dataset::setSelectSql(const QString& sql)
{
    d->selectText = sql;
    d->select = SelectSql::parse(sql);
    // The columns are read again at the next open or search. The rows held stay as they are until
    // then.
    d->described = false;
}

QString Dataset::selectSql() const
{
    return d->selectText;
}

void Dataset::setParam(const QString& name, const QVariant& value)
{
    // The name may be given as "FIRMY_ID" or ":FIRMY_ID". The rows are not read again here; the
    // value takes effect with the next query.
    QString key = name.toUpper();
    if (key.startsWith(u':'))
        key.remove(0, 1);
    d->params.insert(key, value);
}

QVariant Dataset::param(const QString& name) const
{
    return d->params.value(name.toUpper());
}

void Dataset::setKeyColumn(const QString& column)
{
    d->keyColumn = column.trimmed().toUpper();
}

QString Dataset::keyColumn() const
{
    return d->keyColumn;
}

void Dataset::setGenerator(const QString& generator)
{
    d->generator = generator.trimmed().toUpper();
}

QString Dataset::generator() const
{
    return d->generator;
}

void Dataset::setTableName(const QString& table)
{
    d->tableName = table.trimmed().toUpper();
}

QString Dataset::tableName() const
{
    return d->tableOf();
}

void Dataset::setInsertSql(const QString& sql)
{
    d->insertSql = sql;
}

void Dataset::setUpdateSql(const QString& sql)
{
    d->updateSql = sql;
}

void Dataset::setDeleteSql(const QString& sql)
{
    d->deleteSql = sql;
}

void Dataset::setDeleteFunction(std::function<void(Transaction&, const DatasetRow&)> remover)
{
    // Goes before deleteSql and the generated DELETE in remove(). It runs in the dataset's
    // transaction and reports failure by throwing DbError, the one exception remove() catches.
    d->deleteFunction = std::move(remover);
}

void Dataset::setWriteFunction(std::function<void(Transaction&, const DatasetRow&, bool)> writer)
{
    d->writeFunction = std::move(writer);
}

void Dataset::setPreventInsert(bool prevent)
{
    d->preventInsert = prevent;
}

void Dataset::setPreventEdit(bool prevent)
{
    d->preventEdit = prevent;
}

void Dataset::setPreventDelete(bool prevent)
{
    d->preventDelete = prevent;
}

bool Dataset::preventInsert() const
{
    return d->preventInsert;
}

bool Dataset::preventEdit() const
{
    return d->preventEdit;
}

bool Dataset::preventDelete() const
{
    return d->preventDelete;
}

void Dataset::setReadOnly(bool readOnly)
{
    // Outranks the three separate flags: canInsert, canEdit and canDelete all ask for it first.
    d->readOnly = readOnly;
}

bool Dataset::isReadOnly() const
{
    return d->readOnly;
}

void Dataset::setUpperCaseColumns(const QStringList& columns)
{
    // The new list replaces the earlier one. setValue applies it to search criteria as well as to
    // the row being edited.
    d->upperColumns.clear();
    for (const QString& c : columns)
        d->upperColumns.insert(c.trimmed().toUpper());
}

bool Dataset::isUpperCase(const QString& column) const
{
    return d->upperColumns.contains(column.trimmed().toUpper());
}

void Dataset::setReadOnlyColumns(const QStringList& columns)
{
    d->readOnlyColumns.clear();
    for (const QString& c : columns)
        d->readOnlyColumns.insert(c.trimmed().toUpper());
}

void Dataset::setInsertOnlyColumns(const QStringList& columns)
{
    d->insertOnlyColumns.clear();
    for (const QString& c : columns)
        d->insertOnlyColumns.insert(c.trimmed().toUpper());
}

bool Dataset::isColumnEditable(const QString& column) const
{
    const QString c = column.trimmed().toUpper();
    const int i = d->index(c);
    if (i < 0 || i >= d->selectColumnCount || d->readOnlyColumns.contains(c))
        return false;
    // Such a column can be typed in a new row or as a search criterion, but not changed in a
    // stored row. The read-only list is checked before it and wins.
    if (d->insertOnlyColumns.contains(c))
        return d->state == State::Insert || d->state == State::Search;
    return true;
}

void Dataset::setDefault(const QString& column, const QVariant& value)
{
    d->defaults.insert(column.trimmed().toUpper(), value);
}

void Dataset::setNewRowHandler(std::function<void(Dataset&)> handler)
{
    // Called at the end of insert(), when the row is in place and the state is Insert, so the
    // handler can use setValue.
    d->newRowHandler = std::move(handler);
}

void Dataset::addCalculatedColumn(const QString& name, std::function<QVariant(const DatasetRow&)> calc)
{
    ColumnInfo c;
    c.name = name.trimmed().toUpper();
    c.calculated = true;
    c.calc = std::move(calc);
    d->extraColumns << c;
    // Column numbers are given out in describe(), so the new column can be found only after the
    // next open or search. The function must not read its own column: each read calls it again.
    d->described = false;
}

void Dataset::addLookupColumn(const QString& name, const QString& keyColumn, Dataset* lookup,
                              const QString& lookupKeyColumn, const QString& resultColumn)
{
    auto info = std::make_shared<LookupInfo>();
    info->dataset = lookup;
    info->keyColumn = keyColumn;
    info->lookupKey = lookupKeyColumn;
    info->result = resultColumn;
    // Only the flag is cleared, so many changes in a row cost one reload at the next read. The
    // weak pointer keeps these connections from holding on to the cache.
    const auto invalidate = [weak = std::weak_ptr<LookupInfo>(info)] {
        if (auto l = weak.lock())
            l->loaded = false;
    };
    connect(lookup, &Dataset::rowsReset, this, invalidate);
    connect(lookup, &Dataset::rowChanged, this, invalidate);
    connect(lookup, &Dataset::rowRemoved, this, invalidate);
    connect(lookup, &Dataset::rowsAppended, this, invalidate);
    Impl* impl = d.get();
    addCalculatedColumn(name, [impl, info](const DatasetRow& row) -> QVariant {
        try {
            impl->loadLookup(*info);
        } catch (const DbError&) {
            // A lookup that cannot be read shows an empty value; `loaded` stays false, so the next
            // read tries again.
            return {};
        }
        return info->cache.value(keyText(row.value(info->keyColumn)));
    });
}

void Dataset::setOrderingItems(const QStringList& items)
{
    d->orderingItems = items;
}

QStringList Dataset::orderingItems() const
{
    return d->orderingItems;
}

void Dataset::setOrderingLinks(const QStringList& links)
{
    d->orderingLinks = links;
}

QStringList Dataset::orderingLinks() const
{
    return d->orderingLinks;
}

void Dataset::addOrdering(const QString& column, const QString& ascending, const QString& descending)
{
    const QString name = column.trimmed().toUpper();
    const QString asc = ascending.isEmpty() ? name : ascending;
    // For "nazwa" without explicit orders, added as the first one, the item is "NAZWA=NAZWA" and
    // its link "NAZWA=ITEM=1". The descending form is then derived in orderingSql().
    d->orderingItems << (descending.isEmpty() ? QStringLiteral("%1=%2").arg(name, asc)
                                              : QStringLiteral("%1=%2;%3").arg(name, asc, descending));
    // The item has already been appended, so the size of the list is its number counted from 1.
    d->orderingLinks << QStringLiteral("%1=ITEM=%2").arg(name).arg(d->orderingItems.size());
}

void Dataset::setOrderingItemNo(int itemNo)
{
    // A number beyond the list, in either direction, falls back to 0: with one item both 2 and -2
    // do.
    if (std::abs(itemNo) > d->orderingItems.size())
        itemNo = 0;
    if (itemNo == d->orderingItemNo)
        return;
    d->orderingItemNo = itemNo;
    if (d->open && d->state == State::Browse) {
        // The key is taken before the rows are dropped, so that the same record is current again
        // in the new order.
        const QVariant key = keyValue();
        d->reopen();
        if (!isNullValue(key))
            d->locateKeyImpl(key);
    }
}

int Dataset::orderingItemNo() const
{
    return d->orderingItemNo;
}

int Dataset::orderingItemForColumn(const QString& column) const
{
    const QString prefix = column.trimmed().toUpper() + u'=';
    static const QRegularExpression item(QStringLiteral("ITEM\\s*=\\s*(\\d+)"),
                                         QRegularExpression::CaseInsensitiveOption);
    for (const QString& line : d->orderingLinks) {
        if (!line.trimmed().toUpper().startsWith(prefix))
            continue;
        const QRegularExpressionMatch m = item.match(line);
        // The first link of the column decides: "NAZWA=ITEM=2" gives 2, and a link without an item
        // number gives 0, which means the column cannot be sorted by.
        return m.hasMatch() ? m.captured(1).toInt() : 0;
    }
    return 0;
}

bool Dataset::toggleOrderingByColumn(const QString& column)
{
    const int item = orderingItemForColumn(column);
    if (item <= 0)
        return false;
    // The first call sorts ascending by the column and the next one descending; a third returns to
    // ascending. Coming from another column it always starts ascending.
    setOrderingItemNo(d->orderingItemNo == item ? -item : item);
    return true;
}

void Dataset::setDeleteConfirmation(const QString& text)
{
    d->deleteConfirmation = text;
}

QString Dataset::deleteConfirmation() const
{
    return d->deleteConfirmation;
}

void Dataset::open()
{
    if (!d->select.valid)
        throw DbError(QStringLiteral("Nieprawidłowe zapytanie zbioru danych:\n%1").arg(d->selectText));
    // An edit or a search in progress is given up, because the row it belongs to is about to be
    // dropped.
    if (d->state == State::Edit || d->state == State::Insert || d->state == State::Search)
        cancel();
    d->error.reset();
    // Rows may have changed since the index was read, so it is read again when a filter asks for
    // it.
    d->dropIndex();
    d->reopen();
    // A selection list opens on the row its key source already refers to.
    if (d->keySource)
        seekKey();
}

void Dataset::close()
{
    if (!d->open && d->state == State::Inactive)
        return;
    // Only the rows, the cursors and the index go. The declaration, the search and the filter stay
    // and apply again at the next open().
    d->resetRows();
    d->dropIndex();
    d->open = false;
    d->bounded = false;
    emit rowsReset();
    d->setState(State::Inactive);
    d->setCurrent(-1);
}

void Dataset::refresh()
{
    if (!d->open) {
        open();
        return;
    }
    d->dropIndex();
    // The key and the position are noted before the rows are dropped. When the record no longer
    // exists, the row at the same position becomes current, or the last one held when the list has
    // become shorter.
    const QVariant key = keyValue();
    const int row = d->current;
    d->reopen();
    if (!isNullValue(key) && d->locateKeyImpl(key))
        return;
    if (row >= 0)
        moveTo(std::min(row, rowCount() - 1));
}

bool Dataset::isOpen() const
{
    return d->open;
}

int Dataset::columnCount() const
{
    return int(d->columns.size());
}

QString Dataset::columnName(int column) const
{
    return column >= 0 && column < d->columns.size() ? d->columns[column].name : QString();
}

int Dataset::columnIndex(const QString& name) const
{
    return d->index(name);
}

QString Dataset::columnExpression(const QString& name) const
{
    return d->expressionOf(name);
}

bool Dataset::isCalculated(int column) const
{
    return column >= d->selectColumnCount && column < d->columns.size();
}

int Dataset::rowCount() const
{
    return int(d->rows.size());
}

bool Dataset::canFetchMore() const
{
    // True until a read has met the end of the rows, so it can be true once more when nothing is
    // left; fetchMore then returns 0.
    return d->open && !d->forwardDone;
}

int Dataset::fetchMore(int count)
{
    if (!canFetchMore())
        return 0;
    std::vector<Row> got;
    try {
        d->readForward(count, got);
    } catch (const DbError& e) {
        // Marked as finished, so that loops waiting for canFetchMore() to turn false do not repeat
        // the error. Rows read before it are still added below.
        d->forwardDone = true;
        d->setError(e);
    }
    if (got.empty())
        return 0;
    const int first = int(d->rows.size());
    for (Row& r : got)
        d->rows.push_back(std::move(r));
    emit rowsAppended(first, int(d->rows.size()) - 1);
    // An empty dataset that receives its first rows gets a current row.
    if (d->current < 0)
        d->setCurrent(0);
    return int(got.size());
}

void Dataset::fetchAll()
{
    while (canFetchMore())
        if (fetchMore(kPage * 10) == 0)
            break;
}

bool Dataset::hasRowsBefore() const
{
    return d->open && d->bounded && !d->backwardDone;
}

int Dataset::fetchBefore(int count)
{
    if (!hasRowsBefore())
        return 0;
    std::vector<Row> got;
    try {
        d->readBackward(count, got);
    } catch (const DbError& e) {
        d->backwardDone = true;
        d->setError(e);
    }
    if (got.empty())
        return 0;
    for (Row& r : got)
        d->rows.push_front(std::move(r)); // read in descending order: the nearest first
    const int n = int(got.size());
    // Rows put in front renumber those behind them: with 200 new rows, row 3 becomes row 203. The
    // buffer and the current row move along and stay on their records, and the signal tells
    // listeners the new number.
    if (d->bufferRow >= 0)
        d->bufferRow += n;
    d->current = d->current < 0 ? 0 : d->current + n;
    emit rowsPrepended(n);
    emit currentRowChanged(d->current);
    return n;
}

int Dataset::recordCount()
{
    if (!d->select.valid)
        return 0;
    // The key list already knows all its matches, read or not, so no query is needed.
    if (d->open && d->keyList)
        return int(d->matches.size());
    QVariantMap extra;
    const QStringList conds = d->conditions(extra);
    QString sql;
    // In a plain select the column list can simply be replaced by COUNT(*). DISTINCT, GROUP BY and
    // a row limit change the number of rows, so such a select is counted from outside, as a
    // derived table.
    if (d->select.groupBy.isEmpty() &&
        !d->select.head.contains(QStringLiteral("DISTINCT"), Qt::CaseInsensitive) &&
        d->select.limit.isEmpty()) {
        sql = QStringLiteral("SELECT COUNT(*) ") +
              d->select.build(conds, {}, false).mid(d->select.head.size()).trimmed();
        // The own ORDER BY went with build({}, {}): an ordering is not needed to count.
        const qsizetype order =
            maskSql(sql).lastIndexOf(QStringLiteral(" ORDER BY "), -1, Qt::CaseInsensitive);
        if (order > 0)
            sql = sql.left(order);
    } else {
        sql = QStringLiteral("SELECT COUNT(*) FROM (%1)").arg(d->select.build(conds, {}, true));
    }
    try {
        auto st = d->execute(sql, extra);
        if (st->next())
            return st->value(0).toInt();
    } catch (const DbError& e) {
        d->setError(e);
    }
    return 0;
}

int Dataset::currentRow() const
{
    return d->current;
}

bool Dataset::isEmpty() const
{
    return d->rows.empty();
}

bool Dataset::bof() const
{
    // The first row of a window is not the beginning as long as rows before it can still be read.
    return d->current <= 0 && !hasRowsBefore();
}

bool Dataset::eof() const
{
    return d->current < 0 || (d->current >= rowCount() - 1 && !canFetchMore());
}

bool Dataset::first()
{
    if (!d->open || d->state != State::Browse)
        return false;
    // A window does not start at the first row, so the reading is started anew without a bound;
    // otherwise row 0 is already the first.
    if (d->bounded) {
        d->reopen();
        return !d->rows.empty();
    }
    return moveTo(0);
}

bool Dataset::last()
{
    if (!d->open || d->state != State::Browse)
        return false;
    // Reads every remaining row into memory, which lastPage() avoids where the ordering allows it.
    fetchAll();
    return moveTo(rowCount() - 1);
}

bool Dataset::lastPage()
{
    if (!d->open || d->state != State::Browse)
        return false;
    // The shortcut needs a single ascending expression to set a bound on, rows not read yet and no
    // row limit. In all other cases the rest is read as in last().
    const QString order = d->keyList ? QString() : d->singleAscendingOrder();
    if (order.isEmpty() || !canFetchMore() || !d->select.limit.isEmpty())
        return last();
    try {
        QVariantMap extra;
        const QStringList conds = d->conditions(extra);
        const auto body = [this](const QStringList& c, const QString& ordering) {
            return d->select.build(c, ordering, false).mid(d->select.head.size()).trimmed();
        };
        // Rows without a value to order by come first and are never read back before a window.
        QString nulls = QStringLiteral("SELECT FIRST 1 1 ") +
                        body(conds + QStringList{order + QStringLiteral(" IS NULL")}, {});
        const qsizetype own =
            maskSql(nulls).lastIndexOf(QStringLiteral(" ORDER BY "), -1, Qt::CaseInsensitive);
        if (own > 0)
            nulls = nulls.left(own);
        if (!d->execute(nulls, extra)->next()) {
            // The window starts at the ordering value a page before the end.
            auto st = d->execute(QStringLiteral("SELECT FIRST 1 SKIP %1 %2 %3")
                                     .arg(kPage - 1)
                                     .arg(order, body(conds, order + QStringLiteral(" DESC"))),
                                 extra);
            // With fewer than kPage rows there is no such value, and the rest is read by last()
            // below.
            if (st->next()) {
                d->lowerBound = st->value(0);
                st.reset();
                d->bounded = true;
                d->reopen(true);
                fetchAll();
                return moveTo(rowCount() - 1);
            }
        }
    } catch (const DbError& e) {
        d->setError(e);
    }
    return last();
}

bool Dataset::next()
{
    if (!d->open || d->state != State::Browse)
        return false;
    // On the last row held another page is read first; at the true end moveTo is given a row that
    // does not exist and returns false.
    if (d->current + 1 >= rowCount())
        fetchMore();
    return moveTo(d->current + 1);
}

bool Dataset::prior()
{
    if (!d->open || d->state != State::Browse)
        return false;
    // fetchBefore raises `current` by the number of rows it put in front. From row 0 with 200 new
    // rows, `current` is 200 and the step goes to 199, the nearest earlier row.
    if (d->current <= 0 && hasRowsBefore())
        fetchBefore();
    return moveTo(d->current - 1);
}

bool Dataset::moveTo(int row)
{
    // Text typed into a control of the row being left belongs to that row: taken (the row goes into
    // edit and stays) or, when it cannot be taken, the row is not left.
    if (d->open && d->state == State::Browse && row != d->current && !d->inputHandlers.empty() &&
        !takePendingInput().isEmpty())
        return false;
    if (!d->open || row < 0 || (d->state != State::Browse && row != d->current))
        return false;
    // Reads on page by page until the row exists or the rows end.
    while (row >= rowCount() && canFetchMore())
        fetchMore();
    if (row >= rowCount())
        return false;
    d->setCurrent(row);
    return true;
}

QVariant Dataset::value(const QString& column) const
{
    return value(d->index(column));
}

QVariant Dataset::value(int column) const
{
    // During a search this form gives the criterion typed for the column, so bound controls show
    // criteria and not the current row. The forms that take a row number keep reading the row.
    if (d->state == State::Search) {
        if (column < 0 || column >= d->columns.size())
            return {};
        return d->criteria.value(d->columns[column].name.toUpper());
    }
    return d->rawValue(d->current, column);
}

QVariant Dataset::value(int row, int column) const
{
    return d->rawValue(row, column);
}

QVariant Dataset::value(int row, const QString& column) const
{
    return d->rawValue(row, d->index(column));
}

QVariant Dataset::keyValue() const
{
    if (d->keyColumn.isEmpty())
        return {};
    // Read from the row directly and not through value(), so during a search it is the key of the
    // row and not a criterion.
    return d->rawValue(d->current, d->index(d->keyColumn));
}

bool Dataset::setValue(const QString& column, const QVariant& value)
{
    return setValue(d->index(column), value);
}

bool Dataset::setValue(int column, const QVariant& value)
{
    if (column < 0 || column >= d->columns.size())
        return false;
    const QString name = d->columns[column].name.toUpper();
    QVariant v = value;
    // Comes before the branches below, so that a criterion typed for an upper-case column is
    // treated like a value stored in it.
    if (v.metaType() == QMetaType::fromType<QString>() && d->upperColumns.contains(name))
        v = v.toString().toUpper();
    if (d->state == State::Search) {
        if (column >= d->selectColumnCount)
            return false;
        // A blank criterion is removed and not stored, so it adds no condition to the search.
        if (isNullValue(v) ||
            (v.metaType() == QMetaType::fromType<QString>() && v.toString().trimmed().isEmpty()))
            d->criteria.remove(name);
        else
            d->criteria.insert(name, v);
        emit valueChanged(column);
        return true;
    }
    if (d->state != State::Edit && d->state != State::Insert)
        return false;
    if (!isColumnEditable(name))
        return false;
    const QMetaType type = d->columns[column].type;
    if (v.metaType() == QMetaType::fromType<QString>() && type.isValid() &&
        type != QMetaType::fromType<QString>()) {
        // A blank text typed for a number or a date means NULL; in a text column it stays a text.
        if (v.toString().trimmed().isEmpty()) {
            v = QVariant();
        } else {
            const auto converted = convertText(v.toString(), type);
            if (!converted) {
                d->setError(
                    DbError(QStringLiteral("Nieprawidłowa wartość w polu %1: %2").arg(name, v.toString())));
                // The buffer keeps its previous value, and the caller learns from the result that
                // the text was not taken.
                return false;
            }
            v = *converted;
        }
    }
    // The same value of the same type counts as set but emits nothing, so a control that writes
    // back what it has just shown does not start a round of signals.
    if (sameValue(d->buffer.value(column), v) && isNullValue(d->buffer.value(column)) == isNullValue(v) &&
        d->buffer.value(column).metaType() == v.metaType())
        return true;
    d->buffer[column] = v;
    emit valueChanged(column);
    emit rowChanged(d->bufferRow);
    return true;
}

void Dataset::setRequired(const QString& column, const QString& fieldName)
{
    d->requiredColumns.insert(column.trimmed().toUpper(), fieldName.trimmed());
}

QString Dataset::requiredFieldName(const QString& column) const
{
    return d->requiredColumns.value(column.trimmed().toUpper());
}

int Dataset::missingRequiredColumn() const
{
    if (d->state != State::Edit && d->state != State::Insert)
        return -1;
    // Goes through the columns in the order of the select and reports the first one that is NULL
    // or holds only spaces. A required column that the select does not return is not reported.
    for (int c = 0; c < d->selectColumnCount; ++c) {
        if (!d->requiredColumns.contains(d->columns[c].name.toUpper()))
            continue;
        const QVariant v = d->buffer.value(c);
        if (isNullValue(v) ||
            (v.metaType() == QMetaType::fromType<QString>() && v.toString().trimmed().isEmpty()))
            return c;
    }
    return -1;
}

QString Dataset::requiredFieldText(const QString& fieldName)
{
    return QStringLiteral("Pole „%1” musi być wypełnione.").arg(fieldName);
}

void Dataset::setColumnTitle(const QString& column, const QString& title, int width)
{
    d->columnTitles.insert(column.trimmed().toUpper(), {title, width});
}

QString Dataset::columnTitle(const QString& column) const
{
    return d->columnTitles.value(column.trimmed().toUpper()).first;
}

int Dataset::columnWidth(const QString& column) const
{
    return d->columnTitles.value(column.trimmed().toUpper()).second;
}

int Dataset::addPendingInputHandler(std::function<QString()> takeInput)
{
    // The handler takes what is typed in its control into the row and returns an empty text, or
    // returns the message why it cannot. The number is needed to remove the handler before the
    // control it works on goes away.
    const int id = d->nextInputHandler++;
    d->inputHandlers.emplace(id, std::move(takeInput));
    return id;
}

void Dataset::setPostCheck(std::function<QString()> check)
{
    d->postCheck = std::move(check);
}

void Dataset::removePendingInputHandler(int id)
{
    d->inputHandlers.erase(id);
}

QString Dataset::takePendingInput()
{
    // A handler can lead back here, for example through moveTo; the inner call then reports
    // nothing to refuse and the outer one goes on.
    if (d->takingInput)
        return {};
    d->takingInput = true;
    QString refused;
    // A handler may put the row into edit, which may re-bind controls: iterate over a copy.
    const auto handlers = d->inputHandlers;
    // All handlers run even after a refusal, so input that can be taken is not held up by another
    // control. The first message is the one returned.
    for (const auto& [id, handler] : handlers) {
        const QString message = handler();
        if (refused.isEmpty())
            refused = message;
    }
    d->takingInput = false;
    return refused;
}

bool Dataset::isModified() const
{
    // A new row always counts as modified, even when it holds only its defaults.
    if (d->state == State::Insert)
        return true;
    if (d->state != State::Edit)
        return false;
    for (int c = 0; c < d->selectColumnCount; ++c)
        if (!sameValue(d->buffer.value(c), d->original.value(c)) ||
            isNullValue(d->buffer.value(c)) != isNullValue(d->original.value(c)))
            return true;
    return false;
}

Dataset::State Dataset::state() const
{
    return d->state;
}

bool Dataset::canInsert() const
{
    return !d->readOnly && !d->preventInsert;
}

bool Dataset::canEdit() const
{
    return !d->readOnly && !d->preventEdit;
}

bool Dataset::canDelete() const
{
    return !d->readOnly && !d->preventDelete;
}

bool Dataset::edit()
{
    if (d->state == State::Edit)
        return true;
    if (!canEdit() || d->state != State::Browse || d->current < 0 || d->current >= rowCount())
        return false;
    d->bufferRow = d->current;
    // `rows` keeps the old values until post() succeeds, so cancel() only has to drop the buffer.
    // `original` is the copy that isModified and writeRow compare with.
    d->original = d->rows[size_t(d->current)];
    d->buffer = d->original;
    d->error.reset();
    d->setState(State::Edit);
    return true;
}

bool Dataset::insert()
{
    if (d->state == State::Insert)
        return true;
    if (!canInsert() || !d->open || d->state != State::Browse)
        return false;
    d->buffer = Row(d->selectColumnCount);
    d->original = Row(d->selectColumnCount);
    // A declared default comes first; FIRMY_ID falls back to 1 when none was set for it.
    for (int c = 0; c < d->selectColumnCount; ++c) {
        const QString name = d->columns[c].name.toUpper();
        if (d->defaults.contains(name))
            d->buffer[c] = d->defaults.value(name);
        else if (name == u"FIRMY_ID")
            d->buffer[c] = 1;
    }
    // The master's value fills only columns that are still NULL, so a default declared for the
    // same column wins.
    if (d->master) {
        for (const auto& [masterColumn, param] : d->masterLinks) {
            // A detail column named like its parameter follows the master's key.
            const int c = d->index(param);
            if (c >= 0 && c < d->selectColumnCount && isNullValue(d->buffer[c]))
                d->buffer[c] = d->master->value(masterColumn);
        }
    }
    // The generated key comes last and replaces a default for the key column. A generator is not
    // rolled back, so a cancelled insert leaves a gap in the numbers.
    const int k = d->index(d->keyColumn);
    if (!d->generator.isEmpty() && k >= 0) {
        try {
            d->buffer[k] = nextGeneratorValue(*d->transaction, d->generator);
            // Turned into the column's own type, so the new key has the same type as the keys read
            // from the database.
            if (d->columns[k].type == QMetaType::fromType<int>())
                d->buffer[k] = d->buffer[k].toInt();
        } catch (const DbError& e) {
            d->setError(e);
            // Leaves before the row is placed in `rows`, so the dataset stays in Browse as it was.
            return false;
        }
    }
    // The new row goes in front of the current one, or to position 0 in an empty dataset.
    const int at = d->current < 0 ? 0 : d->current;
    d->rows.insert(d->rows.begin() + at, d->buffer);
    d->bufferRow = at;
    d->error.reset();
    d->state = State::Insert; // signals below, once the row is in place
    emit rowInserted(at);
    d->current = at;
    emit stateChanged(State::Insert);
    emit currentRowChanged(at);
    // Called after the signals, so the handler finds a row that controls and grids already know,
    // and the values it sets reach them as changes.
    if (d->newRowHandler)
        d->newRowHandler(*this);
    return true;
}

int Dataset::columnLength(const QString& name) const
{
    const int i = columnIndex(name);
    return i >= 0 && i < d->selectColumnCount ? d->columns[i].length : 0;
}

QString Dataset::overlongColumnText() const
{
    if (d->state != State::Edit && d->state != State::Insert)
        return {};
    for (int i = 0; i < d->selectColumnCount; ++i) {
        // The length is that of the column in the database. With a length of 10, a text of 11
        // characters is reported here, before a statement is sent.
        const int length = d->columns[i].length;
        if (length <= 0)
            continue;
        const QVariant v = value(i);
        if (v.metaType() != QMetaType::fromType<QString>() || v.toString().size() <= length)
            continue;
        QString title = columnTitle(d->columns[i].name);
        if (title.isEmpty())
            title = d->columns[i].name;
        return QStringLiteral("Tekst w polu „%1” jest za długi (najwyżej %2 znaków).").arg(title).arg(length);
    }
    return {};
}

bool Dataset::post()
{
    if (const QString refused = takePendingInput(); !refused.isEmpty()) {
        d->setError(DbError(refused));
        return false; // the row stays as it is, the text in its control
    }
    if (d->state == State::Search)
        return applySearch();
    if (d->state != State::Edit && d->state != State::Insert)
        return false;
    if (d->postCheck)
        if (const QString refused = d->postCheck(); !refused.isEmpty()) {
            d->setError(DbError(refused));
            return false;
        }
    if (const int missing = missingRequiredColumn(); missing >= 0) {
        d->setError(DbError(requiredFieldText(d->requiredColumns.value(d->columns[missing].name.toUpper()))));
        emit requiredColumnMissing(missing);
        return false;
    }
    if (const QString overlong = overlongColumnText(); !overlong.isEmpty()) {
        d->setError(DbError(overlong));
        return false; // the row stays in edit: nothing typed is cut away unseen
    }
    const bool inserting = d->state == State::Insert;
    if (!inserting && !isModified()) {
        d->bufferRow = -1;
        d->setState(State::Browse);
        return true;
    }
    try {
        d->writeRow();
        if (d->own)
            d->own->commit();
    } catch (const DbError& e) {
        d->setError(e);
        return false; // the row stays in edit with everything typed
    }
    const int row = d->bufferRow;
    d->rows[size_t(row)] = d->buffer;
    const QVariant key = d->index(d->keyColumn) >= 0 ? d->buffer.value(d->index(d->keyColumn)) : QVariant();
    d->bufferRow = -1;
    d->error.reset();
    d->setState(State::Browse);
    d->dropIndex(); // a changed row may no longer match an in-memory filter
    d->refreshRow(row, key);
    emit rowChanged(row);
    emit posted();
    if (inserting)
        emit currentRowChanged(d->current); // details follow the new master row
    return true;
}

void Dataset::cancel()
{
    switch (d->state) {
    case State::Edit: {
        // The number is kept for the signal because bufferRow is cleared first; the values before
        // the edit are still in `rows`.
        const int row = d->bufferRow;
        d->bufferRow = -1;
        d->setState(State::Browse);
        emit rowChanged(row);
        break;
    }
    case State::Insert: {
        const int row = d->bufferRow;
        d->bufferRow = -1;
        d->rows.erase(d->rows.begin() + row);
        // Set directly, so that rowRemoved reaches grids before stateChanged while the state
        // already reads Browse.
        d->state = State::Browse;
        emit rowRemoved(row);
        emit stateChanged(State::Browse);
        // The new row was placed in front of the current one, so after its removal the same number
        // is the old row again: insert at row 3, cancel, and row 3 is current as before. The
        // minimum only matters when the removed row was the last.
        d->setCurrent(d->rows.empty() ? -1 : std::min(row, int(d->rows.size()) - 1), true);
        break;
    }
    case State::Search:
        // What was typed is dropped, and the criteria of the search in force come back.
        d->criteria = d->lastCriteria;
        d->setState(d->open ? State::Browse : State::Inactive);
        emit currentRowChanged(d->current);
        break;
    default:
        break;
    }
    d->error.reset();
}

bool Dataset::remove()
{
    if (!canDelete() || d->state != State::Browse || d->current < 0 || d->current >= rowCount())
        return false;
    const int row = d->current;
    const Row values = d->rows[size_t(row)];
    try {
        // Three ways to delete, in this order: the function, the given statement, a DELETE by key.
        if (d->deleteFunction) {
            d->deleteFunction(*d->transaction, DatasetRow(*this, row));
        } else if (!d->deleteSql.isEmpty()) {
            Statement st(*d->transaction, d->deleteSql);
            const QStringList names = Statement::parseParameters(d->deleteSql).names;
            QSet<QString> done;
            for (const QString& name : names) {
                const QString key = name.toUpper();
                if (name.isEmpty() || done.contains(key))
                    continue;
                done.insert(key);
                // OLD_NAZWA and NAZWA both mean the stored value here, as a row being deleted has
                // no new one. The prefix stays when a column really has that name.
                QString column =
                    key.startsWith(QStringLiteral("OLD_")) && d->index(key) < 0 ? key.mid(4) : key;
                const int c = d->index(column);
                st.bind(name, c >= 0 && c < d->selectColumnCount ? values.value(c) : d->params.value(key));
            }
            st.execute();
        } else {
            const int k = d->index(d->keyColumn);
            if (k < 0 || d->tableOf().isEmpty())
                throw DbError(QStringLiteral("Zbiór danych nie ma kolumny klucza"));
            const SelectItem* keyItem = d->select.item(d->keyColumn);
            const QString keyName = keyItem && !keyItem->column.isEmpty() ? keyItem->column : d->keyColumn;
            Statement st(*d->transaction,
                         QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(d->tableOf(), keyName));
            st.bind(0, values.value(k));
            st.execute();
        }
        if (d->own)
            d->own->commit();
    } catch (const DbError& e) {
        d->setError(e);
        return false;
    }
    // The row leaves the list only after the database has accepted the delete; on an error the
    // list is unchanged.
    d->rows.erase(d->rows.begin() + row);
    emit rowRemoved(row);
    // When the rows held have run out but the cursor has more, the next page is read, so the list
    // does not look empty.
    if (d->rows.empty() && canFetchMore())
        fetchMore();
    // The following row has moved up to the same number and becomes current; after deleting the
    // last row it is the one before. The signal is forced because the number is often unchanged.
    d->setCurrent(d->rows.empty() ? -1 : std::min(row, int(d->rows.size()) - 1), true);
    d->dropIndex();
    emit deleted();
    return true;
}

void Dataset::enterSearch()
{
    if (d->state == State::Search)
        return;
    if (d->state == State::Edit || d->state == State::Insert)
        cancel();
    try {
        // The criteria are kept by column, so the columns have to be known even when the dataset
        // was never opened.
        d->ensureDescribed();
    } catch (const DbError& e) {
        d->setError(e);
        return;
    }
    d->stateBeforeSearch = d->state;
    // Starts from the criteria in force, so a search can be refined and need not be typed again.
    d->criteria = d->lastCriteria;
    d->setState(State::Search);
    // The row has not moved, but value() now answers with criteria, so bound controls are told to
    // read again.
    emit currentRowChanged(d->current);
}

bool Dataset::applySearch()
{
    // A criterion still being typed counts, whichever way the search is applied.
    if (d->state == State::Search) {
        if (const QString refused = takePendingInput(); !refused.isEmpty()) {
            d->setError(DbError(refused));
            return false;
        }
    }
    QStringList conds;
    QVariantMap values;
    int n = 0;
    for (auto it = d->criteria.begin(); it != d->criteria.end(); ++it) {
        const int c = d->index(it.key());
        if (c < 0 || c >= d->selectColumnCount)
            continue;
        const QString expr = d->expressionOf(it.key());
        const QMetaType type = d->columns[c].type;
        QVariant v = it.value();
        // Each criterion gets a parameter of its own, DS_S0, DS_S1 and so on, counting only those
        // that belong to a column of the select.
        const QString name = QStringLiteral("DS_S%1").arg(n++);
        std::optional<Comparison> comparison;
        if (v.metaType() == QMetaType::fromType<QString>())
            comparison = splitComparison(v.toString());
        const QString op = comparison ? comparison->op : QStringLiteral("=");
        if (comparison)
            v = comparison->value;
        // In a text column "kow" finds what starts with KOW and ">=w" compares with W; both ignore
        // case, as the column and the value are upper-cased.
        if (type == QMetaType::fromType<QString>() || !type.isValid()) {
            if (comparison)
                conds << QStringLiteral("UPPER(%1) %2 :%3").arg(expr, op, name);
            else
                conds << QStringLiteral("UPPER(%1) STARTING WITH :%2").arg(expr, name);
            values.insert(name, v.toString().toUpper());
            continue;
        }
        if (v.metaType() == QMetaType::fromType<QString>()) {
            const auto converted = convertText(v.toString(), type);
            if (!converted) {
                d->setError(DbError(QStringLiteral("Nieprawidłowa wartość w polu %1: %2")
                                        .arg(it.key(), it.value().toString())));
                return false;
            }
            v = *converted;
        }
        // A day typed for a timestamp column is compared with the date part only: "2024.05.01"
        // finds every time of that day, and "<=2024.05.01" includes the whole day. A criterion
        // with a time other than midnight is compared exactly.
        if (type == QMetaType::fromType<QDateTime>() &&
            (v.metaType() == QMetaType::fromType<QDate>() || v.toDateTime().time() == QTime(0, 0))) {
            conds << QStringLiteral("CAST(%1 AS DATE) %2 :%3").arg(expr, op, name);
            values.insert(name,
                          v.metaType() == QMetaType::fromType<QDate>() ? v.toDate() : v.toDateTime().date());
        } else {
            conds << QStringLiteral("%1 %2 :%3").arg(expr, op, name);
            values.insert(name, v);
        }
    }
    // The previous search is kept until the new one has run, so a query that fails does not leave
    // its conditions behind.
    const QStringList oldConds = d->searchConditions;
    const QVariantMap oldValues = d->searchParams;
    const QVariantMap oldCriteria = d->lastCriteria;
    d->searchConditions = conds;
    d->searchParams = values;
    d->lastCriteria = d->criteria; // before the state changes: bars read it then
    // Empty criteria do not replace the saved ones, so recallSearch still finds the last real
    // search.
    if (!d->criteria.isEmpty())
        d->savedCriteria = d->criteria;
    try {
        d->reopen();
    } catch (const DbError& e) {
        d->searchConditions = oldConds;
        d->searchParams = oldValues;
        d->lastCriteria = oldCriteria;
        d->setError(e);
        return false;
    }
    d->error.reset();
    return true;
}

void Dataset::clearSearch()
{
    const bool inSearch = d->state == State::Search;
    d->criteria.clear();
    // While criteria are being typed only the fields are emptied, and the search in force stays
    // until the next one is applied. Outside a search the conditions themselves are removed and
    // the rows read again.
    if (inSearch) {
        for (int c = 0; c < d->selectColumnCount; ++c)
            emit valueChanged(c);
    } else {
        if (!d->lastCriteria.isEmpty())
            d->savedCriteria = d->lastCriteria; // recall brings them back
        d->lastCriteria.clear();
        d->searchConditions.clear();
        d->searchParams.clear();
        if (d->open)
            d->reopen();
    }
}

void Dataset::recallSearch()
{
    if (d->state != State::Search)
        enterSearch();
    // Only fills the criteria in; the search runs when it is applied.
    d->criteria = d->savedCriteria;
    for (int c = 0; c < d->selectColumnCount; ++c)
        emit valueChanged(c);
}

QVariantMap Dataset::searchCriteria() const
{
    return d->state == State::Search ? d->criteria : d->lastCriteria;
}

std::optional<DbError> Dataset::lastError() const
{
    return d->error;
}

QString Dataset::lastErrorText() const
{
    return d->error ? d->error->message() : QString();
}

void Dataset::setFilter(const QString& expression, const QString& text, FilterMatch match)
{
    if (text.isEmpty()) {
        clearFilter();
        return;
    }
    // The same filter again causes no new reading, so a control may report its text more often
    // than it changes.
    if (expression == d->filterExpression && text == d->filterText && match == d->filterMatch)
        return;
    // The rows held are every row the previous text matched and the text only grew: narrow them
    // here instead of scanning the table again (until the in-memory index is ready).
    if (d->open && d->state == State::Browse && match == FilterMatch::Contains && d->containsFilter() &&
        expression == d->filterExpression && text.toUpper().contains(d->filterText.toUpper()) &&
        !d->keyList && !d->bounded && d->forwardDone && !(d->indexable() && d->indexReady(expression))) {
        const int c = d->columnOfExpression(expression);
        if (c >= 0) {
            // The comparison is the one the SQL filter makes, upper case against upper case, on
            // the same expression, so the rows kept are those a query would return from the rows
            // held.
            const QString upper = text.toUpper();
            std::deque<Row> kept;
            for (Row& r : d->rows)
                if (r.value(c).toString().toUpper().contains(upper))
                    kept.push_back(std::move(r));
            d->rows.swap(kept);
            // The count is brought in line with the rows kept.
            d->forwardRead = int(d->rows.size());
            d->filterText = text;
            emit rowsReset();
            d->setCurrent(d->rows.empty() ? -1 : 0, true);
            return;
        }
    }
    d->filterExpression = expression;
    d->filterText = text;
    d->filterMatch = match;
    // In the other states the filter is only noted and takes effect at the next re-open, so a row
    // being edited is not dropped.
    if (d->open && d->state == State::Browse) {
        try {
            d->reopen();
        } catch (const DbError& e) {
            d->setError(e);
        }
    }
}

void Dataset::clearFilter()
{
    if (d->filterText.isEmpty())
        return;
    // Only the text goes. The index of the expression stays and can serve the next text at once,
    // as long as its signature still fits.
    d->filterText.clear();
    if (d->open && d->state == State::Browse) {
        try {
            d->reopen();
        } catch (const DbError& e) {
            d->setError(e);
        }
    }
}

void Dataset::setFilterInMemory(bool inMemory)
{
    d->filterInMemory = inMemory;
    d->dropIndex();
}

void Dataset::prepareFilter(const QString& expression)
{
    if (!d->open)
        return;
    try {
        d->ensureDescribed();
    } catch (const DbError& e) {
        d->setError(e);
        return;
    }
    // Lets the index be read before the first character is typed; it does nothing when a fitting
    // index exists or is being read.
    d->startIndex(expression);
}

void Dataset::finishFilterPreparation()
{
    // Reads the rest of the index in one go and blocks until it is done; without a reading in
    // progress it returns at once.
    d->readIndex(-1);
}

bool Dataset::isFilterPrepared(const QString& expression) const
{
    return d->indexable() && d->indexReady(expression);
}

bool Dataset::isFiltered() const
{
    return !d->filterText.isEmpty();
}

QString Dataset::filterText() const
{
    return d->filterText;
}

bool Dataset::locate(const QString& column, const QString& text, LocateMode mode)
{
    if (!d->open || d->state != State::Browse)
        return false;
    const int c = d->index(column);
    if (c < 0)
        return false;
    try {
        if (mode == LocateMode::Exact)
            return d->locateEqual(column, text, true);
        if (text.isEmpty())
            return first();
        const QString prefix = text.toUpper();
        const auto match = [&](const QVariant& v) { return v.toString().toUpper().startsWith(prefix); };
        const QString order = d->singleAscendingOrder();
        const bool windowed = d->procedureWindow() && !d->keyList &&
                              column.trimmed().compare(d->windowColumns.first(), Qt::CaseInsensitive) == 0;
        const bool ordered = windowed || (!d->keyList && !order.isEmpty() && c < d->selectColumnCount &&
                                          order.trimmed().compare(d->expressionOf(column).trimmed(),
                                                                  Qt::CaseInsensitive) == 0);
        int found = -1;
        // Among the rows held, the first match is the first of all unless rows before them are unread.
        if (d->locateHeld(c, match, !hasRowsBefore(), &found)) {
            d->setCurrent(found);
            return true;
        }
        if (!ordered) {
            if (!canFetchMore() && !hasRowsBefore())
                return false;
            if (!d->keyList) {
                // The database answers where the first such row is (or that there is none) instead
                // of every row before it being read here.
                if (const int r = d->locateByLookup(column, prefix); r >= 0)
                    return r == 1;
                // Not on a grouped or limited select: a condition there would change its rows.
                if (!d->procedureWindow() && c < d->selectColumnCount && d->select.groupBy.isEmpty() &&
                    d->select.limit.isEmpty()) {
                    const QString condition = QStringLiteral("UPPER(%1) STARTING WITH :DS_VALUE");
                    if (!d->keyColumn.isEmpty() && d->index(d->keyColumn) >= 0) {
                        QVariantMap extra;
                        QStringList conds = d->conditions(extra);
                        conds << condition.arg(d->expressionOf(column));
                        extra.insert(QStringLiteral("DS_VALUE"), prefix);
                        const QString body = d->select.build(conds, d->orderingSql(), false)
                                                 .mid(d->select.head.size())
                                                 .trimmed();
                        auto st = d->execute(
                            QStringLiteral("SELECT FIRST 1 %1 %2").arg(d->expressionOf(d->keyColumn), body),
                            extra);
                        if (!st->next())
                            return false;
                        const QVariant key = st->value(0);
                        st.reset();
                        return d->locateKeyImpl(key);
                    }
                    if (!d->anyRow(condition.arg(d->expressionOf(column)), prefix))
                        return false;
                }
            }
            return d->scanForward(c, match);
        }
        // Ordered by this column: open the window at the text; its first row is the match or the
        // nearest one after it.
        d->lowerBound = prefix;
        d->windowFrom = QVariantList{prefix};
        d->bounded = true;
        d->reopen(true);
        if (d->rows.empty()) {
            // Nothing at or after the text: the nearest row is the last one.
            fetchBefore(1);
            if (!d->rows.empty())
                d->setCurrent(int(d->rows.size()) - 1, true);
            return false;
        }
        return match(d->rawValue(0, c));
    } catch (const DbError& e) {
        d->setError(e);
        return false;
    }
}

void Dataset::setProcedureWindow(const QStringList& columns, const QStringList& fromParams,
                                 const QString& backParam)
{
    d->windowColumns = columns;
    d->windowParams = fromParams;
    d->windowBackParam = backParam;
}

void Dataset::setLocateSql(const QString& column, const QString& sql)
{
    d->locateSqls.insert(column.trimmed().toUpper(), sql);
}

qint64 Dataset::rowsRead() const
{
    return d->rowsRead;
}

bool Dataset::locateKey(const QVariant& key)
{
    if (!d->open || d->state != State::Browse)
        return false;
    try {
        return d->locateKeyImpl(key);
    } catch (const DbError& e) {
        d->setError(e);
        return false;
    }
}

void Dataset::setMaster(Dataset* master, const QStringList& links)
{
    // Connections to an earlier master are cut first; otherwise its changes would go on re-opening
    // this dataset. A null master only unlinks.
    for (auto& c : d->masterConnections)
        disconnect(c);
    d->master = master;
    d->masterLinks.clear();
    if (!master)
        return;
    for (const QString& link : links) {
        const qsizetype eq = link.indexOf(u'=');
        if (eq < 0)
            continue;
        // The left side names a column of the master, the right side a parameter of this dataset's
        // select; qualifiers are dropped, so "M.ID=D.M_ID" links column ID to :M_ID.
        d->masterLinks.append({afterDot(link.left(eq)), afterDot(link.mid(eq + 1))});
    }
    Impl* impl = d.get();
    // Three events can change a linked value: another current row, rows read anew, and a posted
    // change to the row that stays current. The last one moves no row, so it needs a signal of its
    // own.
    d->masterConnections[0] =
        connect(master, &Dataset::currentRowChanged, this, [impl] { impl->masterChanged(); });
    d->masterConnections[1] = connect(master, &Dataset::rowsReset, this, [impl] { impl->masterChanged(); });
    d->masterConnections[2] = connect(master, &Dataset::posted, this, [impl] { impl->masterChanged(); });
    // The parameters take the master's values at once, but an open dataset is not read again
    // before the master's next signal.
    for (const auto& [masterColumn, param] : d->masterLinks)
        d->params.insert(param.toUpper(), master->value(masterColumn));
}

Dataset* Dataset::master() const
{
    return d->master;
}

void Dataset::setKeySource(Dataset* source, const QStringList& keyLinks, const QStringList& keyDescLinks)
{
    d->keySource = source;
    d->keyLinks.clear();
    d->descLinks.clear();
    const auto parse = [](const QStringList& lines, QList<QPair<QString, QString>>& out) {
        for (const QString& line : lines) {
            const qsizetype eq = line.indexOf(u'=');
            // The left side names a column of this dataset, the right side one of the source; a
            // line without a name before the sign is passed over.
            if (eq > 0)
                out.append({afterDot(line.left(eq)), afterDot(line.mid(eq + 1))});
        }
    };
    parse(keyLinks, d->keyLinks);
    parse(keyDescLinks, d->descLinks);
}

Dataset* Dataset::keySource() const
{
    return d->keySource;
}

bool Dataset::seekKey()
{
    if (!d->keySource || d->keyLinks.isEmpty() || !d->open || d->state != State::Browse)
        return false;
    // Only the first link is used to find the row; any further ones matter to pick() alone.
    const auto& [column, sourceColumn] = d->keyLinks.first();
    const QVariant key = d->keySource->value(sourceColumn);
    if (isNullValue(key))
        return false;
    try {
        // The key column is the direct way. Any other column first asks the database for the key
        // of the matching row.
        if (column.compare(d->keyColumn, Qt::CaseInsensitive) == 0)
            return d->locateKeyImpl(key);
        return d->locateEqual(column, key, true);
    } catch (const DbError& e) {
        d->setError(e);
        return false;
    }
}

bool Dataset::pick()
{
    Dataset* source = d->keySource;
    if (!source || d->current < 0 || d->state != State::Browse)
        return false;
    // A source that is only being looked at is put into edit first. Where that is not allowed
    // nothing is copied.
    if (source->state() == State::Browse && !source->edit())
        return false;
    if (source->state() != State::Edit && source->state() != State::Insert)
        return false;
    bool ok = true;
    // setValue stands before "&& ok", so every value is copied even after one was refused, and the
    // result is true only when all were taken. The source stays in edit; posting is left to its
    // own user.
    for (const auto& [column, sourceColumn] : d->keyLinks)
        ok = source->setValue(sourceColumn, value(column)) && ok;
    for (const auto& [column, sourceColumn] : d->descLinks)
        ok = source->setValue(sourceColumn, value(column)) && ok;
    return ok;
}

} // namespace stelmar::db
