#pragma once

#include "db/firebird/attachment.h"

#include <QTemporaryDir>

namespace stelmar::test {

// A new, empty embedded database (WIN1250, PXW_PLK) in its own temporary folder, for tests of the
// client layer that create their own small tables. Removed with the object.
class EmptyDatabase
{
public:
    explicit EmptyDatabase(const QString& fileName = QStringLiteral("test.fdb"));

    db::Attachment& attachment() { return m_attachment; }
    const db::ConnectionParams& params() const { return m_params; }
    QString directory() const { return m_dir.path(); }
    // Another, independent attachment to the same file.
    db::Attachment connectAgain() const { return db::Attachment::connect(m_params); }
    // Executes DDL (or any statement without parameters) and commits it.
    void exec(const QString& sql);

private:
    QTemporaryDir m_dir;
    db::ConnectionParams m_params;
    db::Attachment m_attachment;
};

} // namespace stelmar::test
