#pragma once

#include "core/decimal.h"
#include "db/firebird/transaction.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QVariant>
#include <optional>
#include <utility>

namespace stelmar::test {

// A small crib for the inspection tests: an inspector (KONTROLER, added once), test groups with items, tools
// with or without a group and inspections saved through the inspection service, written into a database at
// the current schema. Nothing is committed.
class InspectionFixture
{
public:
    explicit InspectionFixture(db::Transaction& tr);

    db::Transaction& transaction() { return m_tr; }
    int inspector() const { return m_inspector; }

    // A test group with its items (what is checked, the allowed errors), returns the group's key;
    // the items' keys in `items` when given.
    int group(const QString& name, const QList<std::pair<QString, QString>>& items,
              QList<int>* itemKeys = nullptr);
    // A tool card of warehouse `magPk` with an index and name, a test group (none: not inspected), an
    // interval in months and a control date.
    int tool(int magPk, const QString& indeks, const QString& nazwa, std::optional<int> group = std::nullopt,
             QVariant months = {}, const QDate& controlDate = {}, const QString& opis = {});
    // An inspection saved as the screen saves a new one (number, empty results, the tool's date);
    // returns its key.
    int inspect(int narzPk, const QDate& date, const QDate& next, const char* cost = "0", int magPk = 1);
    // Edits a stored inspection's date and next date through the service.
    void edit(int key, const QDate& date, const QDate& next);

    void setOverdueCheck(bool on);
    QDate controlDate(int narzPk);

    QVariant value(const QString& sql, const QVariantList& values = {});
    int count(const QString& sql, const QVariantList& values = {});
    void exec(const QString& sql, const QVariantList& values = {});

private:
    db::Transaction& m_tr;
    int m_inspector = 0;
};

} // namespace stelmar::test
