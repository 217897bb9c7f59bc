#pragma once

#include <QString>
#include <memory>
#include <optional>

namespace Firebird {
class IAttachment;
}

namespace stelmar::db {

class Transaction;

struct ConnectionParams
{
    QString server; // empty: the embedded engine opens the file in this process
    QString path;
    QString user = QStringLiteral("SYSDBA");
    QString password;
    QString role;
    // Changes the database's forced-writes setting on connecting (owner or SYSDBA only): off
    // speeds up bulk work such as building the schema, which then turns it back on.
    std::optional<bool> forcedWrites;

    // "path" for embedded, "server:path" for a server.
    QString databaseString() const;
    bool isEmbedded() const { return server.isEmpty(); }
};

// One connection to a database. The connection character set is always UTF8, the dialect 3.
// Move-only; do not move an attachment while statements prepared on it are alive.
class Attachment
{
public:
    // Throws DbError.
    static Attachment connect(const ConnectionParams& params);
    // Creates a new database (refused when the file exists) with the WIN1250 default character set
    // and PXW_PLK as its default collation, and returns the attachment to it.
    static Attachment createDatabase(const ConnectionParams& params, int pageSize = 8192,
                                     const QString& defaultCharset = QStringLiteral("WIN1250"),
                                     const QString& collation = QStringLiteral("PXW_PLK"));

    Attachment();
    Attachment(Attachment&& other) noexcept;
    Attachment& operator=(Attachment&& other) noexcept;
    Attachment(const Attachment&) = delete;
    Attachment& operator=(const Attachment&) = delete;
    // Rolls back the transactions still active on it, then detaches; never throws.
    ~Attachment();

    bool isConnected() const;
    // Rolls back the transactions still active on it, then detaches. Throws DbError.
    void disconnect();
    const ConnectionParams& params() const;
    // The database's default character set (e.g. "WIN1250"), read when connecting.
    QString defaultCharacterSet() const;
    // Drops the database file (the attachment ends). Throws DbError.
    void dropDatabase();
    // Asks the engine to cancel the statement running on this attachment; meant to be called from
    // another thread than the one that runs it, which then gets a DbError ("operation was
    // cancelled"). False when nothing could be cancelled. Never throws.
    bool cancelOperation() noexcept;

    Firebird::IAttachment* handle() const;

private:
    friend class Transaction;
    struct Impl;
    void registerTransaction(Transaction* t);
    void unregisterTransaction(Transaction* t);
    void endTransactions() noexcept;
    std::unique_ptr<Impl> d;
};

} // namespace stelmar::db
