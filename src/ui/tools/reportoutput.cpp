/*
 * Runs the print preview in its own event loop, so the call returns only once the user closes it.
 */
#include "ui/tools/reportoutput.h"

#include "print/reportpreview.h"
#include "print/reportrenderer.h"

namespace stelmar::ui {

void showReportPreview(std::shared_ptr<const print::RenderedReport> report, QWidget* parent)
{
    print::ReportPreview preview(std::move(report), parent);
    preview.setWindowTitle(QStringLiteral("Podgląd wydruku"));
    preview.exec();
}

} // namespace stelmar::ui
