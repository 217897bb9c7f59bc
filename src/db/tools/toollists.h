#pragma once

#include "core/reportdata.h"

#include <QObject>
#include <QVariant>

namespace stelmar::db {

class Dataset;
class Transaction;

namespace tools {

// The tool picker's list shared by tool lists and demands (qrNarz): every tool record that is not
// assembled, of every warehouse, with the parameter ZEROWE ("T": only tools in stock, "N": all),
// ordered by name or index (ascending or descending).
Dataset* createToolPickerDataset(Transaction& transaction, QObject* parent);

// Tool lists: the lists (qrLista), the headings of the current list (qrListaP) and the tools of the
// current heading (qrListaPP, with the tool's name, description, unit and index read from NARZ).
// The three work on `transaction` (trMain) and commit nothing.
struct ToolListDatasets
{
    Dataset* qrLista = nullptr;
    Dataset* qrListaP = nullptr;
    Dataset* qrListaPP = nullptr;
};
ToolListDatasets createToolListDatasets(Transaction& transaction, QObject* parent);

// The printout of one list: its fields (NR_ETZ, NAZWA, NR_RYSUNKU, ZLECENIE, NR_KARTY, OBRABIARKA,
// NR_PROGRAMU, DATA, UWAGI) and the list "naglowki" (NAGLOWEK) whose records hold the list "narzedzia"
// (NAZWA, OPIS, ILOSC, ZAPAS, UWAGI). Read in `transaction`, so work not yet committed prints too.
ReportData toolListReportData(Transaction& transaction, const QVariant& listaPk);

// Tool demands: the demands (qrZapo) and the lines of the current demand (qrZapoP, with the tool's
// name, index, description, unit and current stock read from NARZ).
struct DemandDatasets
{
    Dataset* qrZapo = nullptr;
    Dataset* qrZapoP = nullptr;
};
DemandDatasets createDemandDatasets(Transaction& transaction, QObject* parent);

// The printout of one demand: NR, DATA, TERMIN, OPIS and the list "pozycje" (NAZWA, INDEKS, JM,
// ILOSC, POTRZEBY, STAN_AKT as the tool record holds it now, UWAGI).
ReportData demandReportData(Transaction& transaction, const QVariant& zapoPk);

} // namespace tools
} // namespace stelmar::db
