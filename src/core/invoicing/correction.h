#pragma once

#include "core/decimal.h"
#include "core/invoicing/invoicetotals.h"

#include <QList>
#include <QString>
#include <optional>

namespace stelmar::invoicing {

// A correction invoice reduces either the quantities ('I') or the prices ('C') of the lines of one
// sales invoice; one kind for all its lines.
enum class CorrectionKind { Quantity, Price };

// 'I' / 'C' (KOREKTA_RODZAJ).
QString correctionKindCode(CorrectionKind kind);
std::optional<CorrectionKind> correctionKindOf(const QString& code);
// "korekta ilościowa" / "korekta cenowa" (printed as the title of the correction).
QString correctionKindText(CorrectionKind kind);

// One line of the corrected invoice in the correction being made, as the line stands after the
// earlier corrections of that invoice (the screen keeps one per line of the corrected invoice):
// `bylo` is its quantity (kind I) or unit price (kind C) as it stands, `jest` the value it should
// have, never above `bylo`.
struct TWartosc
{
    int poPk = 0;       // the line of the corrected sales invoice (FA_PO.PO_PK)
    Decimal jest;       // the new value
    Decimal bylo;       // the value as it stands
    Decimal cena;       // CENA_ZBYTU as it stands
    Decimal ilosc;      // ROZCHOD as it stands
    Decimal bonifikata; // the line's discount: it enters both values
    VatRate rate;       // the rate the line was issued with (its stawka and kod)
};

// A record of a line as it stands: `bylo` and `jest` both the quantity (I) or the price (C).
TWartosc wartoscOf(CorrectionKind kind, int poPk, const InvoiceLine& asItStands);

// The line before the correction and after it (`jest` in place of the quantity or the price).
InvoiceLine lineBefore(const TWartosc& w);
InvoiceLine lineAfter(CorrectionKind kind, const TWartosc& w);

// The refusal of a typed "Powinno być" (empty: accepted): 0 <= value <= "Było", at most three
// decimals for a quantity and four for a price.
QString newValueRefusal(CorrectionKind kind, const Decimal& bylo, const Decimal& jest);

// What a correction line stores: kind I: ILOSC = ROZCHOD = jest, PRZYCHOD = bylo − jest (the
// quantity taken back), the price as it stood; kind C: ILOSC = ROZCHOD = the quantity as it stood,
// PRZYCHOD 0, CENA_ZBYTU = jest.
struct CorrectionLineValues
{
    Decimal ilosc;
    Decimal rozchod;
    Decimal przychod;
    Decimal cenaZbytu;
};
CorrectionLineValues correctionLineValues(CorrectionKind kind, const TWartosc& w);

// The records that become lines: only those reduced (`jest` strictly below `bylo`), in order.
QList<TWartosc> reducedRecords(const QList<TWartosc>& records);

// The correction's totals (see correctionTotals of the lines): the whole invoice after minus the
// whole invoice before, each rounded once as stored. Zero or negative.
StoredTotals correctionTotals(CorrectionKind kind, const QList<TWartosc>& records);

} // namespace stelmar::invoicing
