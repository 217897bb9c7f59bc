#pragma once

#include "db/firebird/dberror.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>

namespace stelmar::db {

class Attachment;
class Transaction;
struct TransactionOptions;
class Dataset;

// Read access to one row of a dataset, handed to calculated columns.
class DatasetRow
{
public:
    DatasetRow(const Dataset& dataset, int row) : m_dataset(dataset), m_row(row) {}
    QVariant value(const QString& column) const;
    int row() const { return m_row; }

private:
    const Dataset& m_dataset;
    int m_row;
};

// A query the screens browse and edit: the select statement with named parameters, its key and
// generator, the states browse / edit / insert / search, the current row, ordering, a filter, locate,
// master-detail links and key seeking for pickers. No widgets: ui/data binds it to grids and edits.
//
// Rows are fetched on demand in pages from an open cursor (fetchMore); a locate on the column the
// dataset is ordered by re-opens the cursor at the row found instead of reading every row before it,
// and rows before the window are read back (in pages) only when the program moves there.
// rowCount() is the number of rows held so far; recordCount() asks the database for the total.
//
// Column names are the select's result names (aliases), compared case-insensitively. Columns are the
// select's own, then the calculated and looked-up ones (read-only).
//
// Text typed by a person (search criteria, filter text, locate text) always reaches the database as a
// parameter; the SQL around it is built only from expressions the program wrote.
class Dataset : public QObject
{
    Q_OBJECT

public:
    enum class State { Inactive, Browse, Edit, Insert, Search };
    Q_ENUM(State)

    // How a filter compares the expression with the typed text (always ignoring case).
    enum class FilterMatch { Contains, StartsWith, Equals };

    // How locate compares: Prefix ignores case and accepts the nearest row when none begins with the
    // text; Exact wants the whole value, case-sensitive (barcodes).
    enum class LocateMode { Prefix, Exact };

    // Shares `transaction` (the program's trMain): nothing is committed by the dataset.
    explicit Dataset(Transaction& transaction, QObject* parent = nullptr);
    // Owns a read-committed transaction on `attachment` and commits every posted change and every
    // delete at once.
    explicit Dataset(Attachment& attachment, QObject* parent = nullptr);
    ~Dataset() override;

    Transaction& transaction() const;
    bool ownsTransaction() const;

    // ---- Declaration (while inactive) -------------------------------------------------------------

    // The select; may end with "order by ..." (the default order) and "for update" (editable; the
    // clause itself is not sent). Named parameters are set with setParam().
    void setSelectSql(const QString& sql);
    QString selectSql() const;
    void setParam(const QString& name, const QVariant& value);
    QVariant param(const QString& name) const;

    // The key column (a result name) and the generator that fills it on insert.
    void setKeyColumn(const QString& column);
    QString keyColumn() const;
    void setGenerator(const QString& generator);
    QString generator() const;

    // The table written by the derived insert/update/delete; by default the first table of FROM.
    void setTableName(const QString& table);
    QString tableName() const;
    // Statements written by the program. Parameters: `:COLUMN` is the column's value in the edited
    // row, `:OLD_COLUMN` its value before the edit. Empty: derived from the table, the key and the
    // columns that belong to the table (plain column items of the select list; the update writes
    // only the changed ones).
    void setInsertSql(const QString& sql);
    void setUpdateSql(const QString& sql);
    void setDeleteSql(const QString& sql);
    // A delete that is more than one statement (dependent rows first), written by the program: it
    // runs on the dataset's transaction with the row to delete and throws DbError when it fails. It
    // takes the place of the delete statement.
    void setDeleteFunction(std::function<void(Transaction&, const DatasetRow&)> remover);
    // A write that is more than one statement (a number given at the first save, another table
    // kept in step with the row), written by the program: it runs on the dataset's transaction with
    // the row being posted (its edit buffer) and whether it is new, and throws DbError when it
    // fails. It takes the place of the insert and update statements; the row is read back by key.
    void setWriteFunction(std::function<void(Transaction&, const DatasetRow&, bool inserting)> writer);

    void setPreventInsert(bool prevent);
    void setPreventEdit(bool prevent);
    void setPreventDelete(bool prevent);
    bool preventInsert() const;
    bool preventEdit() const;
    bool preventDelete() const;
    // Columns edited in the dataset as a whole read-only (no insert, edit or delete).
    void setReadOnly(bool readOnly);
    bool isReadOnly() const;

    // Text written into these columns is turned to upper case.
    void setUpperCaseColumns(const QStringList& columns);
    bool isUpperCase(const QString& column) const;
    // Columns that may not be changed once the row is stored (e.g. OPER.LOGIN).
    void setReadOnlyColumns(const QStringList& columns);
    void setInsertOnlyColumns(const QStringList& columns);
    bool isColumnEditable(const QString& column) const;

    // Values of a new row. Every column named FIRMY_ID gets 1 unless told otherwise.
    void setDefault(const QString& column, const QVariant& value);
    // Called after the defaults of a new row are set (a proposed number, the current warehouse, ...).
    void setNewRowHandler(std::function<void(Dataset&)> handler);

    // A read-only column computed from the row.
    void addCalculatedColumn(const QString& name, std::function<QVariant(const DatasetRow&)> calc);
    // A read-only column showing `resultColumn` of the row of `lookup` whose `lookupKeyColumn`
    // equals this row's `keyColumn` (a dictionary name for a key). `lookup` is read whole once.
    void addLookupColumn(const QString& name, const QString& keyColumn, Dataset* lookup,
                         const QString& lookupKeyColumn, const QString& resultColumn);

    // Ordering items, one per line, "NAME=ascending expression;descending expression" (the part
    // after ';' may be left out: the ascending one with DESC after each term is used). Ordering
    // links, one per line, "COLUMN=ITEM=n" (1-based item). Ordering item number: 0 is the select's
    // own order, n the item's ascending order, -n its descending order.
    void setOrderingItems(const QStringList& items);
    QStringList orderingItems() const;
    void setOrderingLinks(const QStringList& links);
    QStringList orderingLinks() const;
    void addOrdering(const QString& column, const QString& ascending = {}, const QString& descending = {});
    void setOrderingItemNo(int itemNo); // re-opens an open dataset on the same key
    int orderingItemNo() const;
    // The item linked to `column` (0 when none).
    int orderingItemForColumn(const QString& column) const;
    // A title click: the column's item ascending, or descending when it is already ascending.
    // False when the column has no ordering link.
    bool toggleOrderingByColumn(const QString& column);

    // Columns a row may not be stored without, with the field's name as the operator knows it
    // ("Nazwa grupy"). A post of a row whose required column is empty (NULL or blank text) is refused
    // with requiredFieldText(name) and requiredColumnMissing(column).
    void setRequired(const QString& column, const QString& fieldName);
    QString requiredFieldName(const QString& column) const; // empty: not required
    // The index of the first required column that is empty in the row being edited; -1 when none.
    int missingRequiredColumn() const;
    static QString requiredFieldText(const QString& fieldName);

    // Titles and widths (pixels, 0: the grid's default, -1: not shown) the grids show for a column
    // unless the screen gives its own: a picker over this dataset then speaks the screens' language.
    void setColumnTitle(const QString& column, const QString& title, int width = 0);
    QString columnTitle(const QString& column) const; // empty when none was given
    int columnWidth(const QString& column) const;

    // Text typed into a control that the row has not taken yet (a number or a date is taken when it
    // is complete). Every control bound to a column registers a handler that takes its text into the
    // row and answers with a Polish message when the text cannot be taken (not a number). post()
    // and a move to another row ask every handler first, so no way of posting forgets what is typed.
    int addPendingInputHandler(std::function<QString()> takeInput);
    void removePendingInputHandler(int id);
    // Asks every handler; the first refusal's message (the others are still asked), empty when all
    // took their text.
    QString takePendingInput();

    // A rule the row must meet to be posted, asked by post() after the pending input was taken (so
    // every way of posting meets it: the update bar, a page change, a move to another row, OK):
    // a Polish refusal keeps the row as it is, empty lets it be written.
    void setPostCheck(std::function<QString()> check);

    // The message the update bar asks before a delete.
    void setDeleteConfirmation(const QString& text);
    QString deleteConfirmation() const; // default "Czy na pewno chcesz usunąć te dane ???"

    // ---- Opening and rows ----------------------------------------------------------------------------

    void open(); // throws DbError
    void close();
    void refresh(); // re-opens and keeps the current key when the row is still there
    bool isOpen() const;

    int columnCount() const;
    QString columnName(int column) const;
    int columnIndex(const QString& name) const; // -1 when absent
    bool hasColumn(const QString& name) const { return columnIndex(name) >= 0; }
    // The SQL expression of a select column (what produces it before the alias); the name itself
    // when the select list does not say.
    QString columnExpression(const QString& name) const;
    bool isCalculated(int column) const;
    // Characters a text column of the select holds (0: not a text column or not known yet).
    int columnLength(const QString& name) const;
    // The text of the first text column of the row being edited that is longer than its column
    // holds: "Tekst w polu „Nazwa” jest za długi (najwyżej 50 znaków)."; empty when none is.
    QString overlongColumnText() const;

    int rowCount() const;      // rows held so far (fetched)
    bool canFetchMore() const; // more rows after the last one held
    int fetchMore(int count = 200);
    void fetchAll();
    bool hasRowsBefore() const;       // rows before the first one held (after a locate)
    int fetchBefore(int count = 200); // prepends; rows shift down by the number returned
    // The number of rows of the query as it stands (filter and search included), from the database.
    int recordCount();

    int currentRow() const; // -1 when empty
    bool isEmpty() const;
    bool bof() const;
    bool eof() const;
    bool first();
    bool last(); // fetches every row
    // The last row as well, but a dataset ordered by one ascending expression reads only its last
    // page (about 200 rows; those before it are read back as the program moves there, as after a
    // locate); otherwise, or when a row has no value to order by, every row as last().
    bool lastPage();
    bool next();
    bool prior();
    bool moveTo(int row);

    // Values of the current row (in edit, insert and search: the edit buffer / criteria).
    QVariant value(const QString& column) const;
    QVariant value(int column) const;
    // Values of any row held (the row being edited shows its buffer).
    QVariant value(int row, int column) const;
    QVariant value(int row, const QString& column) const;
    QVariant keyValue() const;

    // In edit or insert: changes the buffer (upper-casing when declared); in search: the criterion.
    // False (nothing changed) in browse or for a read-only column.
    bool setValue(const QString& column, const QVariant& value);
    bool setValue(int column, const QVariant& value);
    bool isModified() const; // the edit buffer differs from the row

    // ---- States ----------------------------------------------------------------------------------------

    State state() const;
    bool canInsert() const;
    bool canEdit() const;
    bool canDelete() const;

    bool edit();   // false when prevented, empty or not browsing
    bool insert(); // a new row at the current position: key from the generator, defaults
    // Writes the edited or inserted row (and commits when the dataset owns its transaction). A
    // database error keeps the row in edit/insert with the error in lastError(); returns false.
    // In search state the criteria are applied (as applySearch()).
    bool post();
    void cancel(); // drops the edit or insert; leaves search with the previous criteria
    bool remove(); // deletes the current row (no question asked: see deleteConfirmation())

    // Search: criteria typed into the columns; text columns match as a case-insensitive prefix,
    // numbers and dates as equal values. A criterion typed with a leading ">", "<", ">=", "<=" or
    // "<>" compares instead (text ignoring case, a date with a timestamp column by its day); the
    // value after the operator is bound as a parameter like any criterion.
    void enterSearch();
    // Re-opens with the criteria (the text still being typed into a control taken first); false and
    // lastError() on a bad criterion.
    bool applySearch();
    // In search state: empties the criteria typed. In browse: drops the search applied (all rows).
    void clearSearch();
    // The criteria last applied (also after a clear), back into search state.
    void recallSearch();
    QVariantMap searchCriteria() const;

    std::optional<DbError> lastError() const;
    QString lastErrorText() const;

    // ---- Filter and locate -----------------------------------------------------------------------------

    // Only rows whose `expression` (written by the program, e.g. a column or a subquery) matches
    // `text` are listed; the text is bound as a parameter. Empty text removes the filter.
    void setFilter(const QString& expression, const QString& text, FilterMatch match = FilterMatch::Contains);
    void clearFilter();
    // A Contains filter on a dataset with a key starts reading the key and upper-cased expression of
    // every row (in the dataset's order) in idle time, a few milliseconds at a time. Until that list
    // is complete each keystroke runs the condition in SQL and reads a screenful (more as the grid
    // scrolls; a text that grew from one whose every match is held narrows the rows held); then
    // each keystroke narrows the list in memory and reads only the rows shown, by key. Off, every
    // keystroke runs the condition in SQL. On by default. The list is read again after an open, a
    // refresh, a post or a delete, or when the ordering, the parameters or the search change.
    void setFilterInMemory(bool inMemory);
    // Starts reading that list for `expression` on an open dataset before any text is typed (a
    // picker switched to filter mode).
    void prepareFilter(const QString& expression);
    // Reads the rest of the list now instead of in idle time (tests, benchmarks).
    void finishFilterPreparation();
    bool isFilterPrepared(const QString& expression) const;
    bool isFiltered() const;
    QString filterText() const;

    // Moves to the first row whose column matches. Prefix: begins with the text ignoring case, else
    // the nearest row after it when the dataset is ordered by the column (false then, but the
    // current row moved). Exact: equal, case-sensitive; the current row stays when none is found.
    bool locate(const QString& column, const QString& text, LocateMode mode = LocateMode::Prefix);
    // The row whose key equals `key`; fetches as far as needed.
    bool locateKey(const QVariant& key);

    // A select from a selectable procedure that hands its rows out in ascending order of `columns`
    // (e.g. name, then key) from a place on: `fromParams` (one per column) give the place (NULL:
    // from the start; the first alone: from the first row at or after it) and `backParam` 'T' makes
    // it hand out the rows before the place in descending order instead. A locate on the first
    // column then opens a window at the text, as on a select ordered by an index, instead of reading
    // every row before it; the rows before the window are read back through `backParam`.
    void setProcedureWindow(const QStringList& columns, const QStringList& fromParams,
                            const QString& backParam);
    // How a locate on `column` finds a row the dataset does not hold without reading the rows
    // before it: `sql` (the dataset's parameters and :DS_VALUE, the value or prefix searched,
    // bound) answers over an index with the key of the first row found and, for a procedure
    // window, its values of the window's columns. No row: nothing is found and nothing is read.
    // A lookup for the key column serves locateKey(), refresh() and key seeking.
    void setLocateSql(const QString& column, const QString& sql);
    // Rows of the select read from the database so far (every cursor, window and key list; not
    // the list a filter narrows in memory):
    // what a locate or a refresh cost.
    qint64 rowsRead() const;

    // ---- Links between datasets -----------------------------------------------------------------------

    // Master-detail: lines "MASTER_COLUMN=PARAM"; whenever the master's current row changes (or it
    // re-opens) this dataset takes the master's values into the parameters and re-opens.
    void setMaster(Dataset* master, const QStringList& links);
    Dataset* master() const;

    // Key seeking for pickers. KeyLinks: "THIS.COLUMN=SOURCE.COLUMN" (table prefixes optional);
    // KeyDescLinks: "THIS.COLUMN=SOURCE_COLUMN" described columns copied on a pick.
    void setKeySource(Dataset* source, const QStringList& keyLinks, const QStringList& keyDescLinks = {});
    Dataset* keySource() const;
    // Moves to the row whose key the source's current row holds; false when there is none.
    bool seekKey();
    // Writes the current row's key and described columns into the source's row (which is put into
    // edit when it browses). False when prevented.
    bool pick();

signals:
    void stateChanged(stelmar::db::Dataset::State state);
    void currentRowChanged(int row);
    // The rows were replaced (opened, closed, re-ordered, filtered, searched).
    void rowsReset();
    void rowsAppended(int first, int last);
    void rowsPrepended(int count);
    void rowInserted(int row); // insert() placed a new row
    void rowRemoved(int row);  // a delete, or cancel of an insert
    void rowChanged(int row);  // values of a held row changed (posted, refreshed)
    // A value of the current row's buffer or criteria changed (column index).
    void valueChanged(int column);
    void errorOccurred(const QString& message);
    // A post was refused because this required column is empty (a form focuses its control).
    void requiredColumnMissing(int column);
    void posted();
    void deleted();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
    friend class DatasetRow;
};

// The system's status-bar text for a count of rows: " Znaleziono pozycji:  " followed by the count.
QString foundRowsText(int count);

} // namespace stelmar::db
