#pragma once

#include <QDate>
#include <QString>
#include <optional>

namespace stelmar::invoicing {

// Invoice types (FA_TYPDOK keys): sales and rental invoices are type 1, corrections type 2.
enum class InvoiceType { Sales = 1, Correction = 2 };

// The series an invoice takes its number from: sales and corrections each their own per warehouse,
// year and type; a rental invoice the largest number of both types of its warehouse and year
// plus one, so it steps over the highest correction number too.
enum class NumberSeries { Sales, Correction, Rental };

inline constexpr int kMaxInvoiceNumberLength = 20; // FA_FA.FAKTURA

// The numbering form of the own company (FIRMY.FA_NUMERACJA_TYP): 0 or empty "NR/FA/ROK", 1
// "NR/MIESIĄC/ROK".
enum class NumberForm { PrefixYear = 0, MonthYear = 1 };
NumberForm numberFormOf(int faNumeracjaTyp);

struct InvoiceNumberParts
{
    int number = 0;
    QString prefix; // RODZAJ_DOK.CO of 'FV' / 'FVK' without trailing blanks; empty: the default
    QDate date;     // the invoice date: its year (and month in the month form)
    NumberForm form = NumberForm::PrefixYear;
    int warehouseNr = 1; // MAG.NR; 0 or empty counts as 1
    InvoiceType type = InvoiceType::Sales;
};

// "FA" for sales and rental invoices, "FAK" for corrections: the prefix when RODZAJ_DOK has none.
QString defaultPrefix(InvoiceType type);

// "7/FV/2005", "7/03/2005", "7/FV/2005/2": the number, "/", the prefix (or the month as two
// digits), "/", the year, and "/" with the warehouse number above 1; in upper case.
QString invoiceNumberText(const InvoiceNumberParts& parts);

// The refusal of a number text longer than FAKTURA holds (empty when it fits).
QString numberLengthRefusal(const QString& text);

// The refusal of a date for an invoice that has its number: the date may not leave the year of the
// number (ROK), nor its month when the number carries the month ("7/03/2005"). Empty: allowed.
QString dateChangeRefusal(const QString& faktura, int rok, const QDate& newDate);

} // namespace stelmar::invoicing
