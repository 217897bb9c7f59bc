#pragma once

#include "ui/tools/reportoutput.h"

#include <QStringList>
#include <functional>
#include <memory>

class QWidget;

namespace stelmar {
class Messages;
}
namespace stelmar::db {
class Dataset;
}

namespace stelmar::ui {

class TDictionary;

// What the screens that collect tools with quantities (tool lists, demands) do alike.
namespace toollines {

// True while the row is being edited or inserted.
bool isEditing(const db::Dataset* dataset);

// Stores the row being typed, if any. A refusal is reported and the row stays in edit (false).
bool postIfEditing(db::Dataset* dataset, Messages& messages);

// Opens `dataset`, or reads it again when it is open (rows another workstation wrote meanwhile); a
// failure is reported and gives false.
bool reopen(db::Dataset* dataset, Messages& messages);

// Opens the tool picker over `tools` (every tool that is not an assembled tool, re-read each
// time) and, when a tool is chosen, writes `columns` from it into the current row of `lines`, which
// is put into edit when needed. Returns whether a tool was written.
bool pickToolInto(db::Dataset* tools, TDictionary& picker, db::Dataset* lines, const QStringList& columns,
                  Messages& messages);

// After a line was stored: an empty or zero "ILOSC" gives "Wprowadź ilość sztuk" and the focus goes
// to the quantity edit. The line stays stored.
void warnWhenNoQuantity(const db::Dataset* lines, Messages& messages, QWidget* quantityEdit);

// Renders a printout and sends it to `handler` (the print preview over `parent` when empty). A
// failing read or template is reported; returns whether the printout went out.
bool printReport(const std::function<std::shared_ptr<const print::RenderedReport>()>& render,
                 const ReportHandler& handler, Messages& messages, QWidget* parent);

} // namespace toollines
} // namespace stelmar::ui
