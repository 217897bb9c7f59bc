#include "db/invoicing/invoicenumbering.h"

#include "core/invoicing/invoicerules.h"
#include "db/documents/documentnumbering.h"
#include "db/firebird/dberror.h"
#include "db/firebird/statement.h"
#include "db/firebird/transaction.h"

#include <algorithm>

namespace stelmar::db::invoicing {

namespace {

// More conflicts than this in one save mean something else is wrong: give up with the error.
constexpr int kMaxNumberConflicts = 1000;

// A number another workstation took: the unique number indexes of invoices and documents, or a
// lock held on that index entry past the lock timeout.
bool isNumberConflict(const DbError& e)
{
    if (e.isLockConflict())
        return true;
    if (!e.isUniqueViolation())
        return false;
    const QString text = e.message().toUpper();
    return text.contains(QLatin1String("UNQ1_FA_FA")) || text.contains(QLatin1String("WYD_IDX_NR_UNQ"));
}

int maxNumber(Transaction& tr, int magPk, InvoiceType type, int year)
{
    // One entry of the descending index (MAG_PK, FA_TYPDOK_PK, ROK, NR).
    Statement st(tr,
                 QStringLiteral("SELECT MAX(NR) FROM FA_FA WHERE MAG_PK = :MAG_PK AND FA_TYPDOK_PK = :TYP "
                                "AND ROK = :ROK"));
    st.bind(QStringLiteral("MAG_PK"), magPk)
        .bind(QStringLiteral("TYP"), int(type))
        .bind(QStringLiteral("ROK"), year);
    st.execute();
    return st.next() && !st.isNull(0) ? std::max(0, st.value(0).toInt()) : 0;
}

} // namespace

InvoiceType seriesType(NumberSeries series)
{
    return series == NumberSeries::Correction ? InvoiceType::Correction : InvoiceType::Sales;
}

QString invoicePrefix(Transaction& tr, InvoiceType type)
{
    const auto row = documents::findRodzajDok(tr, type == InvoiceType::Correction ? QStringLiteral("FVK")
                                                                                  : QStringLiteral("FV"));
    return row && !row->co.isEmpty() ? row->co : stelmar::invoicing::defaultPrefix(type);
}

int nextInvoiceNumber(Transaction& tr, int magPk, NumberSeries series, int year)
{
    switch (series) {
    case NumberSeries::Sales:
        return maxNumber(tr, magPk, InvoiceType::Sales, year) + 1;
    case NumberSeries::Correction:
        return maxNumber(tr, magPk, InvoiceType::Correction, year) + 1;
    case NumberSeries::Rental:
        return std::max(maxNumber(tr, magPk, InvoiceType::Sales, year),
                        maxNumber(tr, magPk, InvoiceType::Correction, year)) +
               1;
    }
    return 1;
}

InvoiceNumbering numberInvoice(Transaction& tr, int faPk, NumberSeries series, NumberForm form,
                               std::optional<int> wydPk)
{
    Statement header(tr, QStringLiteral("SELECT F.MAG_PK, F.DATA_FAKTURY, COALESCE(M.NR, 1) FROM FA_FA F "
                                        "LEFT JOIN MAG M ON M.MAG_PK = F.MAG_PK WHERE F.FA_PK = :ID"));
    header.bind(QStringLiteral("ID"), faPk);
    header.execute();
    if (!header.next())
        throw DbError(QStringLiteral("Faktura %1 nie istnieje.").arg(faPk));
    const int magPk = header.value(0).toInt();
    const QDate date = header.value(1).toDate();
    if (!date.isValid())
        throw InvoiceRefused(QString::fromUtf8(stelmar::invoicing::kNoDateRefusal));
    stelmar::invoicing::InvoiceNumberParts parts;
    parts.type = seriesType(series);
    parts.prefix = invoicePrefix(tr, parts.type);
    parts.date = date;
    parts.form = form;
    parts.warehouseNr = std::max(1, header.value(2).toInt());

    InvoiceNumbering result;
    result.year = date.year();
    Statement setInvoice(tr, QStringLiteral("UPDATE FA_FA SET NR = :NR, ROK = :ROK, FAKTURA = :FAKTURA "
                                            "WHERE FA_PK = :ID"));
    Statement setDocument(tr, QStringLiteral("UPDATE WYD SET DOKUMENT = :NR, ROK = :ROK WHERE WYD_PK = :ID"));
    int candidate = 0;
    for (;;) {
        // A snapshot transaction does not see the other save's number: never try one twice.
        candidate = std::max(candidate + 1, nextInvoiceNumber(tr, magPk, series, result.year));
        parts.number = candidate;
        const QString text = stelmar::invoicing::invoiceNumberText(parts);
        if (const QString refusal = stelmar::invoicing::numberLengthRefusal(text); !refusal.isEmpty())
            throw InvoiceRefused(refusal);
        try {
            // Both or neither: a failed statement is undone on its own, and the next try writes the
            // invoice's number again.
            setInvoice.bind(QStringLiteral("NR"), candidate)
                .bind(QStringLiteral("ROK"), result.year)
                .bind(QStringLiteral("FAKTURA"), text)
                .bind(QStringLiteral("ID"), faPk);
            setInvoice.execute();
            if (wydPk) {
                setDocument.bind(QStringLiteral("NR"), candidate)
                    .bind(QStringLiteral("ROK"), result.year)
                    .bind(QStringLiteral("ID"), *wydPk);
                setDocument.execute();
            }
            result.text = text;
            break;
        } catch (const DbError& e) {
            if (!isNumberConflict(e) || ++result.conflicts > kMaxNumberConflicts)
                throw;
        }
    }
    result.number = candidate;
    return result;
}

} // namespace stelmar::db::invoicing
