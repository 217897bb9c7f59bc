#pragma once

#include "core/reportdata.h"
#include "db/reports/reportcommon.h"

#include <QDate>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

namespace stelmar::db {

class Transaction;

namespace reports {

// "Raport - zestawienie kart zwrotu" (TfrmExchangeCardReport): the worn-tool exchange cards (kind
// KZ) of the current warehouse dated in the period (both days), of the chosen kind of damage,
// person and tool kind. Card by card: one row per line, by date and then number (numbers restart
// each year); collectively: one row per person and tool, by the person's name. A row's amount is its
// quantity × purchase price rounded to grosze once; "Razem " adds the printed rows.
struct ExchangeCardSelection
{
    QDate from;
    QDate to;
    int damage = 0; // 0 "Wszystko", 1 "Zużycie naturalne" (N), 2 "... sprzętu" (S), 3 "... pracownika" (P)
    QVariant kontPk;
    QVariant rodzajPk;
    bool collective = false;
};

QStringList damageItems();
ReportData exchangeCardReportData(Transaction& tr, const ReportContext& context,
                                  const ExchangeCardSelection& selection);
ExchangeCardSelection exchangeCardSelection(const QVariantMap& parameters, const ReportContext& context);

} // namespace reports
} // namespace stelmar::db
