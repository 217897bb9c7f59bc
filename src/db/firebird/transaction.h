#pragma once

#include <array>

namespace Firebird {
class ITransaction;
}

namespace stelmar::db {

class Attachment;

struct TransactionOptions
{
    enum class Isolation { ReadCommitted, Snapshot, SnapshotTableStability };
    Isolation isolation = Isolation::ReadCommitted;
    bool recordVersion = true; // read committed only: read the last committed version of a locked row
    bool readOnly = false;
    int lockTimeoutSeconds = 10; // 0: fail at once on a lock conflict, < 0: wait forever
    // Off for bulk loads in one transaction: the engine keeps no undo log of its own changes; a
    // rollback (or a killed process) still leaves nothing of them visible.
    bool autoUndo = true;
};

// A transaction over one attachment, or over two (two-phase commit). It starts on the first
// statement (or start()); the destructor rolls back an active transaction and never commits.
// Neither copyable nor movable: statements keep a pointer to it. Must not outlive its attachments.
class Transaction
{
public:
    explicit Transaction(Attachment& attachment, TransactionOptions options = {});
    Transaction(Attachment& first, Attachment& second, TransactionOptions options = {});
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    void start(); // throws DbError; refused when already active
    bool isActive() const { return m_handle != nullptr; }
    void commit();
    void commitRetaining(); // commits and keeps the same transaction (and its snapshot, cursors) open
    void rollback();
    void rollbackRetaining();

    const TransactionOptions& options() const { return m_options; }
    // Starts the transaction when not active and returns its handle.
    Firebird::ITransaction* handle();
    // The (first) attachment; attachment(1) is the second one of a two-database transaction.
    Attachment& attachment(int index = 0);
    int attachmentCount() const { return m_attachments[1] ? 2 : 1; }

private:
    friend class Attachment;
    void attachmentMoved(Attachment* from, Attachment* to) noexcept;
    void abandon() noexcept; // rollback without throwing, used when the attachment ends
    std::array<Attachment*, 2> m_attachments{};
    TransactionOptions m_options;
    Firebird::ITransaction* m_handle = nullptr;
};

// Starts the transaction if it is not active; rolls it back when leaving the scope unless
// commit() was called. Meant for a unit of work that must be all or nothing.
class TransactionScope
{
public:
    explicit TransactionScope(Transaction& transaction);
    ~TransactionScope();
    TransactionScope(const TransactionScope&) = delete;
    TransactionScope& operator=(const TransactionScope&) = delete;
    void commit();

private:
    Transaction& m_transaction;
    bool m_committed = false;
};

} // namespace stelmar::db
