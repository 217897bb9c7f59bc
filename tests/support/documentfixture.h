#pragma once

#include "core/decimal.h"
#include "db/firebird/transaction.h"

#include <QDate>
#include <QString>
#include <optional>

namespace stelmar::test {

// Small building blocks of a tool crib for the document tests: warehouses, tool records, people,
// places and documents with lines, written straight into a database at the current schema.
class DocumentFixture
{
public:
    explicit DocumentFixture(db::Transaction& tr) : m_tr(tr) {}

    db::Transaction& transaction() { return m_tr; }
    static Decimal d(const char* text) { return *Decimal::fromString(QString::fromLatin1(text)); }

    // A warehouse; `follow` is its MAG_PRZENIESIENIE_PK.
    void warehouse(int magPk, int nr, std::optional<int> follow = std::nullopt);
    void setFollowOn(int magPk, std::optional<int> follow);
    int tool(int magPk, const QString& name, bool unique = false, const char* price = "0",
             std::optional<int> grupaPk = std::nullopt);
    int group(bool fixedAsset);
    int person(const QString& name);
    int place(const QString& name);
    void valueRecords(bool on);
    // A component of an assembled tool.
    void component(int assembledPk, int componentPk, const char* quantity);

    // A numbered document of a kind (by kind name) and its lines.
    int document(const char* kindName, int magPk, int kontPk, const QDate& date,
                 std::optional<int> miejscePk = std::nullopt);
    // A header of a kind, posted but not numbered (a document being made on the screen).
    int draft(const char* kindName, int magPk, int kontPk, const QDate& date,
              std::optional<int> miejscePk = std::nullopt);
    int line(int wydPk, int narzPk, const char* przychod, const char* rozchod, const char* price = "0",
             std::optional<int> lot = std::nullopt);
    // A receipt of `qty` at `price` dated `date`: returns the lot (its line's own key).
    int receipt(int magPk, int narzPk, const char* qty, const char* price, const QDate& date);

    // Rentals: a unit of rental time, a price list in that unit, a tool's price on a list, a
    // party's own list, the contract of a rental document and an invoice of it with one line.
    int rentalUnit(const QString& name);
    int priceList(const QString& name, int unitPk);
    void rentalPrice(int listPk, int narzPk, const char* price);
    void setPartyPriceList(int kontPk, int listPk);
    int contract(int wydPk, std::optional<const char*> deposit = "0");
    // An invoice of the rental with one line of the tool; numbered (NR = its key) or a draft
    // (NR = -key, as an invoice being made).
    int rentalInvoice(int wydPk, int kontPk, int narzPk, bool numbered = true);

    QVariant value(const QString& sql); // the first column of the first row
    Decimal decimal(const QString& sql);
    int count(const QString& sql);

private:
    db::Transaction& m_tr;
};

} // namespace stelmar::test
