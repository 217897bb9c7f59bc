#pragma once

#include <QList>
#include <QString>
#include <functional>

namespace stelmar::db {

class Attachment;
class DbError;
class Transaction;

struct ScriptStatement
{
    QString text;
    int line = 0; // 1-based line of the script where the statement begins
};

// Runs isql-style SQL scripts: the schema of a new database and the upgrade blocks.
class ScriptRunner
{
public:
    // Splits at the current terminator (changed by SET TERM, any text). Comments and strings are
    // respected; comments inside a statement are kept, those between statements dropped. isql
    // settings (SET TERM, SET AUTODDL, SET SQL DIALECT, SET NAMES, ...) are dropped;
    // COMMIT [WORK] becomes "COMMIT" and ROLLBACK [WORK] becomes "ROLLBACK".
    static QList<ScriptStatement> split(const QString& script);

    struct Result
    {
        int executed = 0; // statements that succeeded (COMMIT and ROLLBACK not counted)
        int failed = 0;
        bool connectionLost = false; // the run stopped at the first statement that lost it
    };

    ScriptRunner(Attachment& attachment, Transaction& transaction);

    std::function<void(const ScriptStatement&)> onStatement;             // before each statement
    std::function<void(const ScriptStatement&, const DbError&)> onError; // after a failure
    // Stop at the first failure; the work not yet committed is then rolled back.
    bool stopOnError = false;
    // After each statement that succeeded (its DDL already committed).
    std::function<void(const ScriptStatement&)> onExecuted;
    // Just before each commit, in the transaction being committed: `through` is the index of the
    // last statement whose work the commit makes durable. Lets a caller record its progress
    // atomically with the work.
    std::function<void(qsizetype through)> beforeCommit;
    // Statements before this index are not run (they were done by an earlier, interrupted run).
    qsizetype startAt = 0;

    // Executes every statement in the transaction. DDL is committed at once (isql's AUTODDL ON),
    // after committing the data changes before it; "COMMIT" commits; the end commits. A failed
    // statement leaves no trace (Firebird undoes a failed statement; a failed DDL is rolled back)
    // and the script goes on unless stopOnError. A lost connection always ends the run (nothing
    // more can succeed). Throws DbError only when the final commit fails.
    Result run(const QString& script);
    // The same for statements already split (the upgrade runner reorders a block's statements).
    Result run(const QList<ScriptStatement>& statements);

private:
    Attachment& m_attachment;
    Transaction& m_transaction;
};

} // namespace stelmar::db
