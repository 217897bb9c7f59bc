#pragma once

#include "core/reportdata.h"

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

namespace stelmar::db {
class Transaction;
namespace tools {
struct LabelSelection;
}
} // namespace stelmar::db

namespace stelmar::print {

class RenderedReport;

// Labels of the label dialog on A4 sheets, three to a row: name and description, the index in larger
// type and, for barcode labels, the tool's barcode (Code 128A). The top margin (millimetres) aligns
// the printout with the sheet. Throws PrintError (a margin that does not fit, a barcode Code 128A
// cannot hold) and DbError.
std::shared_ptr<RenderedReport> renderToolLabels(db::Transaction& transaction,
                                                 const db::tools::LabelSelection& selection, int topMarginMm,
                                                 const CompanyBlock& company);

// The layouts of the tool card's 50 × 30 label button, chosen by the own company's first name line.
enum class CardLabelLayout {
    Clp621,      // 50 × 30: barcode; name and description; index
    Brother,     // 62 × 40, "Velbrix": barcode; "Velbrix SHOWROOM "; name and description; index
    HobrinTrade, // A4 pallet sheet, "Hobrin Trade": barcode and the pallet grid
    Dxr,         // 60 × 40, "Olkam": barcode; name and description; index; minimum and maximum stock
};
// The words are tested in this order, case-sensitively, the first found wins: "Velbrix",
// "Hobrin Trade", "Olkam"; any other name gets the standard 50 × 30 label.
CardLabelLayout cardLabelLayout(const QString& companyName);

// The 50 × 30 button's label of one card in the company's layout; the 45 × 18 label. Nothing when
// the card is not stored (a new card not yet posted). Throw PrintError and DbError.
std::shared_ptr<RenderedReport> renderCardLabel(db::Transaction& transaction, const QVariant& narzPk,
                                                CardLabelLayout layout, const CompanyBlock& company);
std::shared_ptr<RenderedReport> renderCardLabel45x18(db::Transaction& transaction, const QVariant& narzPk,
                                                     const CompanyBlock& company);

} // namespace stelmar::print
