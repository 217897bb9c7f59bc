/*
 * Holds the session's links to connection and transaction, renews them after a reconnect, and
 * looks up parameters and file paths.
 */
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
    // Set only by this constructor; a session built from a bare connection keeps a null m_dm,
    // which makes reconnected() do nothing.
    m_dm = &dm;
}

QVariant Session::parameter(const QString& name) const
{
    const auto exact = parameters.constFind(name.toUpper());
    if (exact != parameters.cend())
        return exact.value();
    // Reached only when the upper-case name is not a key, so it finds keys stored in another case,
    // at the cost of a walk through the map.
    for (auto it = parameters.cbegin(); it != parameters.cend(); ++it) {
        if (it.key().compare(name, Qt::CaseInsensitive) == 0)
            return it.value();
    }
    return {};
}

bool Session::parameterOn(const QString& name) const
{
    return parameter(name).toString() == QLatin1String("T");
}

void Session::reconnected()
{
    if (!m_dm)
        return;
    m_cnMain = &m_dm->cnMain();
    m_trMain = TransactionLink(m_dm->trMain(), TransactionLink::trMainCancelPrompt(),
                               TransactionLink::trMainClosePrompt());
}

QString Session::workingPath(const QString& fileName) const
{
    const QDir dir(workingDirectory.isEmpty() ? QDir::currentPath() : workingDirectory);
    // filePath returns an absolute `fileName` unchanged; only relative names are placed in the
    // directory.
    return dir.filePath(fileName);
}

} // namespace stelmar::db
