#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace stelmar::db {

class Dataset;
class Session;

// The catalogue dictionaries as data: each small table the catalogue is described by (kinds and groups
// of tools, places of use, statuses, inspection periods, cost centres, departments, workstations,
// name and index patterns, groups of employees and contractors, warehouses) with its registry screen,
// select, key, generator, fields, orders and rules. The screens (ui/catalogue) are built from these
// descriptions; only the warehouse dictionary adds rules of its own.

// One column shown on the data page and in the grid.
struct DictionaryField
{
    enum class Kind { Text, Check };
    QString column;
    QString label; // on the data page, as the system writes it ("Rodzaj :  ")
    QString title; // grid title
    int width = 0; // grid width in pixels, 0: the grid's default
    Kind kind = Kind::Text;
    bool upperCase = false;
};

struct DictionaryDescription
{
    // The registry base the screen is built on: the generic registry on trMain, or the small registry
    // card whose dataset commits every posted change at once.
    enum class Base { Registry, Card };

    QString className; // "TfrmKarRodzaj"
    QString menuEntry; // the entry of the menu "&Kartoteki"
    QString caption;
    Base base = Base::Registry;
    QString table;
    QString keyColumn;
    QString generator;
    QString selectSql; // with its default order and "FOR UPDATE"
    QList<DictionaryField> fields;
    QStringList orderColumns; // ordering items in this order; the first is the default
    // Rights 10/11/12 (insert, edit, delete); off for the employee groups and the warehouses.
    bool checksRights = true;
    // A right needed to open the screen at all (shown with its message when missing), 0: none.
    int openRight = 0;
    // Asked before a delete; empty: deleted without a question.
    QString deletePrompt;
    // Defaults of a new row (column, value); FIRMY_ID always gets the company key.
    QList<QPair<QString, QVariant>> defaults;
    // The main window refills its warehouse selector after the screen has closed.
    bool refillsWarehouseSelector = false;

    QStringList upperCaseColumns() const;
    const DictionaryField* field(const QString& column) const;
};

// Every catalogue dictionary, in the order of the menu "&Kartoteki" (the rental units, whose entry
// stands under "&Obrót", last).
const QList<DictionaryDescription>& catalogueDictionaries();
// The description of the screen of that class name (case-sensitive, "TfrmkarStatus"); null when none.
const DictionaryDescription* findDictionary(const QString& className);

// Declares the dictionary's select, key, generator, orders (the first one chosen), upper-case
// columns, defaults, delete prompt, grid titles and required columns on `dataset` (inactive); the
// select's parameter FIRMY_ID is set to the company key.
void describeDataset(Dataset& dataset, const DictionaryDescription& description);

// The columns that name a dictionary's entry (NAZWA, INDEKS): a row is not stored without them.
QStringList requiredColumns();

// The prompt every dictionary asks before a delete unless it names its own.
QString defaultDeletePrompt();

} // namespace stelmar::db
