#pragma once

#include "core/decimal.h"

#include <QString>
#include <stdexcept>

namespace stelmar::invoicing {

// What the invoice services refuse, with the Polish text the screen shows: nothing was written.
class InvoiceRefused : public std::runtime_error
{
public:
    explicit InvoiceRefused(const QString& text) : std::runtime_error(text.toStdString()), m_text(text) {}
    QString text() const { return m_text; }

private:
    QString m_text;
};

// The system's own texts.
inline constexpr char kNoLinesRefusal[] =
    "Nie można zapisać faktury ponieważ nie istnieją dla dokumentu wybrane pozycje. Proszę wybrać pozycje "
    "dokumentu!";
inline constexpr char kNoBuyerRefusal[] = "Musisz wybrać kontrahenta!";
inline constexpr char kNoCorrectedInvoiceRefusal[] = "Musisz wybrać fakture do korekty!";
inline constexpr char kNoCorrectionKindRefusal[] = "Musisz wybrać rodzaj korekty!";
inline constexpr char kNoPaymentRefusal[] = "Musisz wybrać sposób zapłaty!";
inline constexpr char kNoRateRefusal[] = "Dla wybranego narzędzia nie jest zdefiniowana stawka Vat!";
inline constexpr char kDeleteInvoiceQuestion[] =
    "Czy na pewno chcesz wykasować tą fakture? Uwaga - usunięcie tej faktury spowoduje automatyczne "
    "usunięcie pozycji faktury!";
inline constexpr char kDeleteInvoiceCaption[] = "Usuwanie faktury";
inline constexpr char kDeleteLineQuestion[] = "Czy na pewno chcesz wykasować tą pozycję faktury? ";
inline constexpr char kDeleteLineCaption[] = "Usuwanie pozycji faktury";
inline constexpr char kNothingToBrowse[] = "Brak faktur do podglądu!";

// Ours, where the screen had none.
inline constexpr char kNoToolRefusal[] = "Wybierz narzędzie pozycji faktury.";
// A rental line's "Ilość dni" (NAJEM_ILOSC) must be above 0.
inline constexpr char kRentalUnitsRefusal[] = "Okres najmu musi być większy od zera.";
inline constexpr char kNoDateRefusal[] = "Podaj datę faktury.";
// Followed by the corrected invoice's number and date.
inline constexpr char kCorrectionBeforeInvoiceRefusal[] =
    "Data korekty nie może być wcześniejsza niż data faktury korygowanej";
inline constexpr char kEmptyCorrectionRefusal[] = "Korekta nie zmienia żadnej pozycji faktury: wpisz w "
                                                  "„Powinno być” nową wartość co najmniej jednej pozycji.";
inline constexpr char kCorrectedInvoiceChanged[] =
    "Faktura korygowana została w międzyczasie zmieniona (zapisano inną jej korektę): wybierz ją ponownie.";
inline constexpr char kInvoiceSaveFailed[] = "Nie udało się zapisać faktury!";
inline constexpr char kInvoiceDeleteFailed[] = "Nie udało się usunąć faktury!";

// The refusal of a line's typed values (empty: accepted): the price at least 0 with at most four
// decimals, the discount 0 to 100 with at most four, the quantity above 0 with at most three.
QString lineValuesRefusal(const Decimal& price, const Decimal& discount, const Decimal& quantity);

// The refusal of a VAT percentage typed in the rates screen: 0 to 100, at most four decimals.
QString ratePercentRefusal(const Decimal& percent);

// Decimals a value really has (trailing zeros do not count).
int decimalsUsed(const Decimal& value);

} // namespace stelmar::invoicing
