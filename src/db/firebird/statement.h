#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

namespace stelmar::db {

class Attachment;
class Transaction;

// A prepared SQL statement (dialect 3) in a transaction, which it starts when not active.
//
// Parameters: named `:name` (a name used twice binds every occurrence) and positional `?`.
// Bound values: null QVariant (NULL), bool, the integer types, double, QString, QByteArray, QDate,
// QTime, QDateTime, stelmar::Decimal. Values read: SMALLINT/INTEGER as int, BIGINT as qint64,
// NUMERIC/DECIMAL as stelmar::Decimal, FLOAT/DOUBLE PRECISION as double, CHAR (trailing blanks
// trimmed)/VARCHAR/text BLOB as QString, binary BLOB and OCTETS text as QByteArray, DATE as QDate,
// TIME as QTime, TIMESTAMP as QDateTime, BOOLEAN as bool; NULL as a null QVariant of no type.
//
// Must not outlive its transaction; movable, not copyable.
class Statement
{
public:
    // Prepares at once; throws DbError with the SQL text in the message.
    Statement(Transaction& transaction, const QString& sql);
    // For the second database of a two-database transaction.
    Statement(Transaction& transaction, Attachment& attachment, const QString& sql);
    ~Statement();
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Throws DbError for a name or index the statement does not have.
    Statement& bind(const QString& name, const QVariant& value);
    Statement& bind(int index, const QVariant& value); // 0-based position among all parameters
    int parameterCount() const;

    // Executes; a statement with a cursor (SELECT, selectable procedure) opens it. The output of
    // RETURNING and EXECUTE PROCEDURE can be read through value() at once; next() then returns
    // true once for it, so `if (st.next())` works for every kind. Every parameter must be bound.
    void execute();
    // Fetches the next row; false at the end (the cursor is then closed).
    bool next();

    // The current row. Throws std::out_of_range for an unknown column.
    QVariant value(int column) const;
    QVariant value(const QString& columnAlias) const; // case-insensitive
    bool isNull(int column) const;
    bool isNull(const QString& columnAlias) const;
    int columnCount() const;
    QString columnName(int column) const; // the alias (or the field name)
    // The type value() gives for the column when it is not NULL (QMetaType::QString for text, ...).
    QMetaType columnType(int column) const;
    // Characters of a CHAR/VARCHAR column, 0 for other types.
    int columnLength(int column) const;
    int columnIndex(const QString& columnAlias) const; // -1 when absent

    // Rows inserted, updated or deleted by the last execute().
    qint64 rowsAffected() const;
    void close(); // closes an open cursor
    bool hasCursor() const;
    // CREATE, ALTER, DROP, ...: takes effect for other statements only after a commit.
    bool isDdl() const;
    QString sql() const;

    // The SQL as sent to Firebird and, for each '?' in it, the parameter name (empty for a
    // positional '?'). PSQL bodies (EXECUTE BLOCK, CREATE PROCEDURE/TRIGGER/...) are left alone.
    struct ParsedSql
    {
        QString sql;
        QStringList names;
    };
    static ParsedSql parseParameters(const QString& sql);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// The next value of a generator (sequence). The name must be a plain identifier: it becomes part of
// the SQL text. Throws DbError.
qint64 nextGeneratorValue(Transaction& transaction, const QString& generatorName, qint64 step = 1);

} // namespace stelmar::db
