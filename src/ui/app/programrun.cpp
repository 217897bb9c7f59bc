/*
 * Builds the run's state from the data module or from a bare connection; both supply the stock
 * recalculation's connection parameters.
 */
#include "ui/app/programrun.h"

#include "db/app/tdmmain.h"

namespace stelmar::ui {

ProgramRun::ProgramRun(db::TdmMain& dm, Messages& messages)
    : session(dm, messages), recalculation(dm.mainParams())
{}

ProgramRun::ProgramRun(db::Attachment& cnMain, db::Transaction& trMain, Messages& messages)
    : session(cnMain, trMain, messages), recalculation(cnMain.params())
{}

} // namespace stelmar::ui
