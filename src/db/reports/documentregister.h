#pragma once

#include "core/reportdata.h"
#include "db/reports/reportcommon.h"

#include <QDate>
#include <QVariant>
#include <QVariantMap>

namespace stelmar::db {

class Transaction;

namespace reports {

// "Rejestr dokumentów" (TfrmRejestrDokumentow): the documents with a party and a kind row dated in
// the period (both days), narrowed by the chosen party, tool (any warehouse), tool kind, tool group,
// cost centre, document kind (WYD.RODZAJ: one item per code) and the current warehouse. Each row's
// value is the sum of its lines' (received + issued) × purchase price rounded to grosze once (empty
// without lines), its incidental cost empty at 0; "Razem:" and "Razem koszt uboczny:" add the
// printed rows (the latter empty at 0). In the detailed form every document is followed by its lines,
// only those of the chosen tool kind and group when one is chosen. The liquidation commission block
// prints only when the liquidation kind (code "L") is chosen.
struct RegisterSelection
{
    QDate from;
    QDate to;
    QVariant kontPk;
    QVariant narzPk; // a master card (NARZPRZ_PK): the tool in every warehouse
    QVariant rodzajPk;
    QVariant grupaPk;
    QVariant mpkPk;
    QVariant documentKind; // WYD.RODZAJ
    bool allWarehouses = false;
    bool detailed = false;
};

ReportData documentRegisterData(Transaction& tr, const ReportContext& context,
                                const RegisterSelection& selection);
RegisterSelection registerSelection(const QVariantMap& parameters, const ReportContext& context);

} // namespace reports
} // namespace stelmar::db
