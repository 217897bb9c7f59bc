/*
 * Creates a database file in a temporary folder and runs single statements on it, each in its own
 * committed transaction.
 */
#include "emptydatabase.h"

#include "db/firebird/statement.h"
#include "db/firebird/transaction.h"

namespace stelmar::test {

EmptyDatabase::EmptyDatabase(const QString& fileName)
{
    // Checked first because the database path lies inside this folder.
    if (!m_dir.isValid())
        throw std::runtime_error("no temporary folder");
    m_params.path = m_dir.filePath(fileName);
    m_attachment = db::Attachment::createDatabase(m_params);
}

void EmptyDatabase::exec(const QString& sql)
{
    db::Transaction tr(m_attachment);
    db::Statement(tr, sql).execute();
    tr.commit();
}

} // namespace stelmar::test
