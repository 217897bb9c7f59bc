#include "ui/tools/toollines.h"

#include "core/app/messages.h"
#include "core/decimal.h"
#include "db/dataset/dataset.h"
#include "db/firebird/dberror.h"
#include "print/printerror.h"
#include "ui/base/printoutprogress.h"
#include "ui/base/tdictionary.h"

#include <QWidget>

namespace stelmar::ui::toollines {

bool isEditing(const db::Dataset* dataset)
{
    return dataset->state() == db::Dataset::State::Edit || dataset->state() == db::Dataset::State::Insert;
}

bool postIfEditing(db::Dataset* dataset, Messages& messages)
{
    // The short circuit posts only a row in edit or insert; with nothing being typed the result is
    // true and the dataset is left alone.
    if (!isEditing(dataset) || dataset->post())
        return true;
    messages.error(dataset->lastErrorText());
    return false;
}

bool reopen(db::Dataset* dataset, Messages& messages)
{
    try {
        if (dataset->isOpen())
            dataset->refresh();
        else
            dataset->open();
    } catch (const db::DbError& e) {
        messages.error(e.message());
        return false;
    }
    return true;
}

bool pickToolInto(db::Dataset* tools, TDictionary& picker, db::Dataset* lines, const QStringList& columns,
                  Messages& messages)
{
    tools->setParam(QStringLiteral("ZEROWE"), QStringLiteral("N"));
    if (!reopen(tools, messages))
        return false;
    if (!picker.Execute() || tools->isEmpty())
        return false;
    if (!isEditing(lines) && !lines->edit())
        return false; // no line to take the choice
    for (const QString& column : columns)
        lines->setValue(column, tools->value(column));
    return true;
}

void warnWhenNoQuantity(const db::Dataset* lines, Messages& messages, QWidget* quantityEdit)
{
    const QVariant quantity = lines->value(QStringLiteral("ILOSC"));
    // The missing value is ruled out before the conversion, so an empty quantity and 0 take the
    // same path.
    if (!quantity.isValid() || quantity.isNull() || quantity.value<Decimal>().isZero()) {
        messages.warning(QStringLiteral("Wprowadź ilość sztuk"), QStringLiteral("Uwaga !!!"));
        quantityEdit->setFocus();
    }
}

bool printReport(const std::function<std::shared_ptr<const print::RenderedReport>()>& render,
                 const ReportHandler& handler, Messages& messages, QWidget* parent)
{
    try {
        std::shared_ptr<const print::RenderedReport> report;
        {
            const PrintoutProgress progress(parent);
            report = render();
        }
        if (handler)
            handler(report);
        else
            showReportPreview(report, parent);
    } catch (const print::PrintError& e) {
        messages.error(e.message());
        return false;
    } catch (const db::DbError& e) {
        messages.error(e.message());
        return false;
    }
    return true;
}

} // namespace stelmar::ui::toollines
