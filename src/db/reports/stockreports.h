#pragma once

#include "core/reportdata.h"
#include "db/reports/reportcommon.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <optional>

namespace stelmar::db {

class Transaction;

namespace reports {

// The six reports of "Wydruk stanów magazynowych" (TfrmStanyWydruk), by the variant the main
// window opens the dialog with.
enum class StockVariant { Stany, Minimalne, Iso, WgCelow, Harmonogram, Info };
// "Wydruk obejmuje".
enum class StockScope { Magazyn = 0, MagazynIWypozyczone = 1, TylkoWypozyczone = 2 };

struct StockSelection
{
    StockVariant variant = StockVariant::Stany;
    StockScope scope = StockScope::Magazyn;
    QVariant rodzajPk; // null: "Wszystko"
    QVariant grupaPk;
    QVariant miejscePk; // "Tylko wypożyczone" only
    QString indexPrefix;
    QDate day;     // "Stan magazynu na dzień:" (stany, minimalne, wg_celów)
    QDate fromDay; // "Termin kontroli  ISO od dnia:" (iso; harmonogram takes its year)
    QDate toDay;   // "do dnia" (iso)
    int sort = 0;  // "Sortować według": index of the variant's items
    bool allWarehouses = false;
    bool prices = false;        // "Drukuj ceny" (stany with value records only)
    bool fillToMaximum = false; // "Uzupełniaj stany do maksymalnych" (minimalne)
    bool allowBalances = true;  // false: always sum the lines (tests and benchmarks compare the two)
};

QString stockVariantName(StockVariant variant); // "stany", "minimalne", "iso", "wg_celów", ...
std::optional<StockVariant> stockVariantFromName(const QString& name);
QStringList stockScopeItems(); // "Magazyn", "Magazyn + wypożyczone", "Tylko wypożyczone"
QStringList stockSortItems(StockVariant variant);
// Whether "Drukuj ceny" is offered: stock kept by value, and a report that prints prices.
bool stockPricesOffered(StockVariant variant, bool valueRecords);

// The printout of a stock report: its rows with the captions ("rodzaj", "grupa", "miejsce",
// "magazyn", "obejmuje", "na_dzien" or "rok"), the template it prints with ("@szablon") and, for
// "stany", the chart of stock value by tool group (the 15 largest and "Pozostałe"; lot stock × lot
// price with value records, else stock × NARZ.CENA), whose sum is the report's value total.
//
// The rules the report follows beyond the dialog's literal statement (see docs/architecture.md):
// a card whose SKLADANE or ZLIKWIDOWANE is NULL counts as "N"; kinds PZK, FV and FVK are stock
// documents, never loans; "minimalne" compares and prints the stock on the chosen day, 0 for a card
// without lines; "Miejsce pobytu" is "MAGAZYN" when nothing of the card is out on W/Z/Y up to the
// day, else the holder whose issue or rental is the latest among those still holding it with
// " (KOD NAZWA)" of his department; prices are those of the rows' lots, never an average of lot
// keys. With the stock on a day no document is dated after (and "Magazyn"), the stock is read
// from the kept lot balances instead of summing the lines: the same rows.
ReportData stockReportData(Transaction& tr, const ReportContext& context, const StockSelection& selection);

// The report's selection from its named parameters (the registry's, the command line's): "wariant",
// "obejmuje", "rodzaj", "grupa", "miejsce", "indeks", "na_dzien", "od_dnia", "do_dnia",
// "sortowanie", "wszystkie_mag", "ceny", "do_maksymalnych".
StockSelection stockSelection(const QVariantMap& parameters, const ReportContext& context);

// The dialog's own export ("Eksportuj do Excela"): stany and minimalne its printed columns, the
// other variants every column of their rows (never the average of lot keys the inspection list
// of old computed as a "price").
ExportTable stockExportTable(const ReportData& data, const StockSelection& selection);
// The file name the export proposes: "Stany.xlsx" for stany and minimalne, else
// "stany_do_przeglądu.xlsx".
QString stockExportName(StockVariant variant);

} // namespace reports
} // namespace stelmar::db
