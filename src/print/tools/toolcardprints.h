#pragma once

#include "core/decimal.h"
#include "core/reportdata.h"

#include <QList>
#include <QVariant>
#include <QVariantMap>
#include <memory>

namespace stelmar::db {
class Transaction;
}

namespace stelmar::print {

class RenderedReport;

// The deviations of a listed tool as the list prints them after its name: the upper one with
// "(+0.00##/;(-0.00##" and the lower one with "+0.00##);-0.00##)" (a picture per sign), or nothing
// when both are zero: 0.015 and -0.01 give "(+0,015/-0,01)".
QString listedDeviations(const Decimal& upper, const Decimal& lower);

// "Karta" (karta_narzedzia.html): the card with its barcode (Code 128 B) and every turnover line.
std::shared_ptr<RenderedReport> renderToolCard(db::Transaction& transaction, const QVariant& narzPk,
                                               const CompanyBlock& company);
// "Lista" (lista_narzedzi.html): the listed cards (rows with INDEKS, NR_KATALOG, NAZWA, OPIS,
// ODCHYLKA_GORNA, ODCHYLKA_DOLNA, STAN_AKT as the screen lists them) and their total stock.
std::shared_ptr<RenderedReport> renderToolList(const QList<QVariantMap>& cards, const CompanyBlock& company);
// "Położenie" (polozenie_narzedzi.html): who holds the tool of that warehouse and where.
std::shared_ptr<RenderedReport> renderToolWhereabouts(db::Transaction& transaction, const QVariant& magPk,
                                                      const QVariant& narzPk, const CompanyBlock& company);
// "Karta przeglądów" (karta_przegladow.html): the card (barcode as EAN-13 when it is up to 13
// digits; another barcode prints no picture) and its inspections.
std::shared_ptr<RenderedReport> renderInspectionCard(db::Transaction& transaction, const QVariant& narzPk,
                                                     const CompanyBlock& company);

} // namespace stelmar::print
