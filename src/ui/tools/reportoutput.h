#pragma once

#include <functional>
#include <memory>

class QWidget;

namespace stelmar::print {
class RenderedReport;
}

namespace stelmar::ui {

// Where a screen sends a printout: by default the print preview, shown modally over the screen
// (print, save as PDF, find). Tests put a handler of their own in its place.
using ReportHandler = std::function<void(std::shared_ptr<const print::RenderedReport>)>;

// Shows the print preview of the report modally over `parent`.
void showReportPreview(std::shared_ptr<const print::RenderedReport> report, QWidget* parent);

} // namespace stelmar::ui
