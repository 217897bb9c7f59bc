#include "db/app/session.h"

#include "db/app/tdmmain.h"

#include <QDir>

namespace stelmar::db {

Session::Session(Attachment& cnMain, Transaction& trMain, Messages& messages)
    : m_cnMain(&cnMain),
      m_trMain(trMain, TransactionLink::trMainCancelPrompt(), TransactionLink::trMainClosePrompt()),
      m_messages(&messages)
{}

Session::Session(TdmMain& dm, Messages& messages) : Session(dm.cnMain(), dm.trMain(), messages)
{
    m_dm = &dm;
}

QString Session::workingPath(const QString& fileName) const
{
    const QDir dir(workingDirectory.isEmpty() ? QDir::currentPath() : workingDirectory);
    return dir.filePath(fileName);
}

} // namespace stelmar::db
