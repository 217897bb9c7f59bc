#pragma once

#include "core/decimal.h"
#include "db/firebird/transaction.h"
#include "db/invoicing/invoices.h"
#include "support/documentfixture.h"

#include <QDate>
#include <QString>
#include <QVariant>
#include <optional>

namespace stelmar::test {

// Invoices written the way the invoice screens write them: a header with its provisional number,
// lines with the rate of their tool, then the save of the invoice services.
class InvoiceFixture
{
public:
    explicit InvoiceFixture(db::Transaction& tr) : m_tr(tr), m_docs(tr) {}

    db::Transaction& transaction() { return m_tr; }
    DocumentFixture& documents() { return m_docs; }
    static Decimal d(const char* text) { return DocumentFixture::d(text); }

    // A tool of a warehouse with a VAT rate (STAWKI_VAT_PK: 2 is 22 % "A", 1 is 7 % "B").
    int tool(int magPk, const QString& name, int stawkiVatPk = 2);
    // A buyer with an address.
    int buyer(const QString& name);
    // A receipt of `qty` at `price`: the lot.
    int stock(int magPk, int narzPk, const char* qty, const char* price = "4",
              const QDate& date = QDate(2026, 1, 2));

    // A sales invoice being made: header and lines (tool, quantity, price, discount, lot).
    struct Line
    {
        int narzPk;
        const char* quantity;
        const char* price;
        const char* discount = "0";
        std::optional<int> lot = std::nullopt;
    };
    int salesDraft(int magPk, int kontPk, const QDate& date, const QList<Line>& lines,
                   std::optional<int> sposobZapPk = 1);
    // The save of a sales invoice as OK makes it (issuing below stock forbidden, value records).
    db::invoicing::InvoiceSaveOutcome saveSales(int faPk, int magPk = 1, int form = 0);
    // A sales invoice made and saved.
    db::invoicing::InvoiceSaveOutcome sales(int magPk, int kontPk, const QDate& date,
                                            const QList<Line>& lines);

    // A correction of a sales invoice: kind "I"/"C", the new value of each line as it stands
    // (nullptr: unchanged); `correct` without a date dates it as the invoice.
    int correctionDraft(int salesFaPk, const char* kind, const QDate& date);
    db::invoicing::InvoiceSaveOutcome saveCorrection(int faPk, int salesFaPk, const char* kind,
                                                     const QList<const char*>& newValues, int magPk = 1);
    db::invoicing::InvoiceSaveOutcome correct(int salesFaPk, const char* kind,
                                              const QList<const char*>& newValues,
                                              const QDate& date = QDate());

    // A rental invoice of a rental document (its contract), with lines on a price list.
    int rentalDraft(int magPk, int kontPk, const QDate& date, int wydPk, int contractPk);

    QVariant value(const QString& sql) { return m_docs.value(sql); }
    Decimal decimal(const QString& sql) { return m_docs.decimal(sql); }
    int count(const QString& sql) { return m_docs.count(sql); }

private:
    db::Transaction& m_tr;
    DocumentFixture m_docs;
};

} // namespace stelmar::test
