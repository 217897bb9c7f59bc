#pragma once

#include "core/decimal.h"
#include "core/reportdata.h"

#include <QDate>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <optional>
#include <stdexcept>

namespace stelmar::db {

class Statement;
class Transaction;

namespace reports {

// A report that cannot run with what was chosen (a period whose start is after its end, a work
// order without consumption): the Polish text is shown and no report is made.
class ReportRefused : public std::runtime_error
{
public:
    explicit ReportRefused(const QString& text) : std::runtime_error(text.toStdString()), m_text(text) {}
    QString text() const { return m_text; }

private:
    QString m_text;
};

// What a report reads from the program around it: the warehouse chosen in the main window (its
// key, 0 for none, and its name as the window shows it), whether stock is kept by value (per
// purchase lot), and today.
struct ReportContext
{
    int warehouseKey = 0;
    QString warehouseName;
    bool valueRecords = false;
    bool hideFooter = false; // UKRYJ_STOPKE: the footer line of printed documents is left out
    QDate today = QDate::currentDate();
};

// The conditions of a report's statement: each one is text the program wrote, with its values
// bound by name; only the conditions chosen are added (no "(:p IS NULL OR ...)", which made the
// engine walk every card against every document).
class SqlConditions
{
public:
    SqlConditions& add(const QString& condition);
    SqlConditions& add(const QString& condition, const QString& name, const QVariant& value);
    // One more value of the condition added last (a condition that names two parameters).
    SqlConditions& value(const QString& name, const QVariant& value);
    // " AND a AND b", empty when none.
    QString andAll() const;
    // " WHERE a AND b", empty when none.
    QString where() const;
    bool isEmpty() const { return m_conditions.isEmpty(); }
    void bindTo(Statement& statement) const;
    SqlConditions& operator+=(const SqlConditions& other);
    const QList<QPair<QString, QVariant>>& values() const { return m_values; }

private:
    QStringList m_conditions;
    QList<QPair<QString, QVariant>> m_values;
};

// Prepares a report's statement, binds the conditions' values and executes it. While a
// ReportSqlLog is active on the thread, the statement is also recorded with its values written in
// (a benchmark runs the very same SQL in isql-fb).
Statement runReportQuery(Transaction& tr, const QString& sql, const SqlConditions& conditions = {});

class ReportSqlLog
{
public:
    ReportSqlLog();
    ~ReportSqlLog();
    ReportSqlLog(const ReportSqlLog&) = delete;
    ReportSqlLog& operator=(const ReportSqlLog&) = delete;
    QStringList statements() const { return m_statements; }
    static void record(const QString& sql, const QList<QPair<QString, QVariant>>& values);

private:
    QStringList m_statements;
    ReportSqlLog* m_previous;
};

// "Początkowe znaki indeksu": the tools whose N.INDEKS begins with the typed text, bound and
// matched literally (an apostrophe, % and _ are characters); a text longer than the column simply
// matches nothing (a parameter typed by the column would be refused as too long).
void addIndexPrefix(SqlConditions& conditions, const QString& prefix);

// An item of a pick list: the key of its row and the text shown. The first item of every list
// ("Wszystko", "Wszyscy", "Wszystkie") has no key and means no restriction.
struct PickItem
{
    QVariant key;
    QString text;
};

inline const QString kAllThings = QStringLiteral("Wszystko");
inline const QString kAllPeople = QStringLiteral("Wszyscy");
inline const QString kAllKinds = QStringLiteral("Wszystkie");
inline const QString kAllWarehouses = QStringLiteral("Wszystkie magazyny");

// The pick lists of the report dialogs, the first item included.
QList<PickItem> toolKindItems(Transaction& tr);  // RODZAJ by name, "Wszystko"
QList<PickItem> toolGroupItems(Transaction& tr); // GRUPA by name, "Wszystko"
QList<PickItem> placeItems(Transaction& tr);     // MIEJSCE by name, "Wszystko"
// Parties that have at least one document, by name ("Wszyscy").
QList<PickItem> documentPartyItems(Transaction& tr);
// Active persons in the order the table gives them ("Wszyscy").
QList<PickItem> activePersonItems(Transaction& tr);
// Every KONT row by name ("Wszyscy").
QList<PickItem> personItems(Transaction& tr);
// Document kinds: one item per code (upgraded databases repeat the rows of 'L' and 'R'), "OPIS  CO"
// of the code's first row, by OPIS; the key is the code (WYD.RODZAJ) ("Wszystkie").
QList<PickItem> documentKindItems(Transaction& tr);
// Tools that have lines, one per master card (NARZPRZ_PK) by name ("Wszystkie").
QList<PickItem> documentToolItems(Transaction& tr);
// Cost centres by MPK, shown by name ("Wszystko").
QList<PickItem> costCentreItems(Transaction& tr);
// Warehouses (MAG) by number, the key MAG_PK, shown by name; no first item.
QList<PickItem> warehouseItems(Transaction& tr);

// The text of the item of `items` whose key is `key` (the first item for a null key).
QString pickText(const QList<PickItem>& items, const QVariant& key);

// Parameters of a report by name, as the dialog's fields and the command line give them.
QDate dateParameter(const QVariantMap& p, const QString& name, const QDate& fallback);
QString textParameter(const QVariantMap& p, const QString& name);
bool flagParameter(const QVariantMap& p, const QString& name);
int intParameter(const QVariantMap& p, const QString& name, int fallback = 0);
// A key of a pick list: null for "no restriction".
QVariant keyParameter(const QVariantMap& p, const QString& name);

// Money as printed: the exact amount rounded to grosze once (Round2).
Decimal money(const Decimal& exact);
// A quantity as the reports print it: three decimals at most; none for 0 (printed empty).
QVariant quantityOrEmpty(const Decimal& quantity);
// A NUMERIC value of a row (0 for NULL).
Decimal decimalOf(const QVariant& value);

// The refusal of a period whose start lies after its end ("od" after "do"); empty when right.
QString periodRefusal(const QDate& from, const QDate& to);

// A dialog's own export ("Eksportuj do Excela"): the columns of one list of the report's data.
struct ExportTable
{
    QStringList titles;
    QList<QVariantList> rows;
};
struct ExportColumn
{
    QString title;
    QString column;
};
ExportTable exportTable(const ReportData& data, const QString& list, const QList<ExportColumn>& columns);

// The company block and page texts every report shares are added by the print layer; these are the
// filter captions' values a report puts into its data.
void setWarehouseCaption(ReportData& data, const ReportContext& context, bool allWarehouses);

} // namespace reports
} // namespace stelmar::db
