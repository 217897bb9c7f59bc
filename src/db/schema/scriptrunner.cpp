/*
 * Cuts an isql-style script into statements and executes them with isql's habit of committing DDL
 * at once. split() is a single pass over the characters that drops client settings and reduces
 * COMMIT and ROLLBACK to bare words, which run() then recognises by exact text. run() works in the
 * caller's transaction, commits and rolls it back several times, and tells the caller about
 * progress through the callbacks, which must be set beforehand. Failures inside the loop are
 * counted and reported instead of thrown.
 */
#include "db/schema/scriptrunner.h"

#include "db/firebird/attachment.h"
#include "db/firebird/dberror.h"
#include "db/firebird/statement.h"
#include "db/firebird/transaction.h"

#include <QStringList>

namespace stelmar::db {

namespace {

bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'$';
}

QStringList leadingWords(const QString& text, int count)
{
    QStringList words;
    qsizetype i = 0;
    while (words.size() < count) {
        while (i < text.size() && text[i].isSpace())
            ++i;
        const qsizetype start = i;
        while (i < text.size() && isWordChar(text[i]))
            ++i;
        // Anything but a word character ends the scan, so "SET TERM ^" gives just SET and TERM,
        // and the result may be shorter than `count`.
        if (i == start)
            break;
        words << text.mid(start, i - start).toUpper();
    }
    return words;
}

// isql's own SET commands; SET GENERATOR, SET STATISTICS and SET TRANSACTION are SQL and stay.
bool isIsqlSetting(const QStringList& words)
{
    static const QStringList settings = {
        QStringLiteral("AUTODDL"),     QStringLiteral("AUTO"),     QStringLiteral("SQL"),
        QStringLiteral("NAMES"),       QStringLiteral("ECHO"),     QStringLiteral("BAIL"),
        QStringLiteral("LIST"),        QStringLiteral("STATS"),    QStringLiteral("PLAN"),
        QStringLiteral("PLANONLY"),    QStringLiteral("COUNT"),    QStringLiteral("HEADING"),
        QStringLiteral("WARNINGS"),    QStringLiteral("WNG"),      QStringLiteral("TIME"),
        QStringLiteral("BLOBDISPLAY"), QStringLiteral("ROWCOUNT"), QStringLiteral("TERM")};
    return words.size() >= 2 && words[0] == u"SET" && settings.contains(words[1]);
}

} // namespace

QList<ScriptStatement> ScriptRunner::split(const QString& script)
{
    QList<ScriptStatement> result;
    QString terminator = QStringLiteral(";");
    QString current;
    bool inStatement = false;
    int line = 1;
    int startLine = 1;
    const qsizetype n = script.size();

    // Copies script[from, to) into `into` (when given), counting lines.
    auto take = [&](qsizetype from, qsizetype to, QString* into) {
        for (qsizetype k = from; k < to; ++k)
            if (script[k] == u'\n')
                ++line;
        if (into)
            into->append(QStringView(script).mid(from, to - from));
    };
    auto commentEnd = [&](qsizetype i) {
        if (script[i + 1] == u'-') {
            const qsizetype e = script.indexOf(u'\n', i);
            return e < 0 ? n : e;
        }
        const qsizetype e = script.indexOf(QStringLiteral("*/"), i + 2);
        return e < 0 ? n : e + 2;
    };
    auto finish = [&] {
        const QString text = current.trimmed();
        current.clear();
        inStatement = false;
        if (text.isEmpty())
            return;
        const QStringList words = leadingWords(text, 3);
        if (words.size() >= 2 && words[0] == u"SET" && words[1] == u"TERM") {
            // "SET TERM ^ ;" arrives here as "SET TERM ^", its old terminator already cut off; the
            // text after TERM, "^", becomes the new one. "SET TERM ; ^" later switches back the
            // same way.
            const qsizetype at = text.indexOf(QStringLiteral("TERM"), 0, Qt::CaseInsensitive) + 4;
            const QString next = text.mid(at).trimmed();
            if (!next.isEmpty())
                terminator = next;
            return;
        }
        if (isIsqlSetting(words))
            return;
        // The length checks admit only the bare forms: "commit  work" folds to 11 characters, 6 +
        // 5, and becomes COMMIT. ROLLBACK TO a savepoint or COMMIT RETAIN stays an ordinary
        // statement.
        for (const char* verb : {"COMMIT", "ROLLBACK"}) {
            const QString v = QString::fromLatin1(verb);
            if (!words.isEmpty() && words[0] == v &&
                (words.size() == 1 ? text.size() == v.size()
                                   : (words.size() == 2 && words[1] == u"WORK" &&
                                      text.simplified().size() == v.size() + 5))) {
                result.append({v, startLine});
                return;
            }
        }
        result.append({text, startLine});
    };

    qsizetype i = 0;
    while (i < n) {
        const QChar c = script[i];
        const bool comment =
            i + 1 < n && ((c == u'-' && script[i + 1] == u'-') || (c == u'/' && script[i + 1] == u'*'));
        if (!inStatement) {
            if (c.isSpace()) {
                // Dropped text still passes through take() so that its newlines count and
                // startLine stays right.
                take(i, i + 1, nullptr);
                ++i;
                continue;
            }
            if (comment) {
                const qsizetype e = commentEnd(i);
                take(i, e, nullptr);
                i = e;
                continue;
            }
            inStatement = true;
            startLine = line;
        }
        if (QStringView(script).mid(i).startsWith(terminator)) {
            i += terminator.size();
            finish();
        } else if (c == u'\'' || c == u'"') {
            // The literal is taken whole, so a terminator or "--" inside it has no effect. An
            // unclosed one runs to the end of the script.
            qsizetype e = script.indexOf(c, i + 1);
            e = e < 0 ? n : e + 1; // a doubled quote simply starts the next literal part
            take(i, e, &current);
            i = e;
        } else if (comment) {
            const qsizetype e = commentEnd(i);
            take(i, e, &current);
            i = e;
        } else {
            take(i, i + 1, &current);
            ++i;
        }
    }
    // The last statement may lack a terminator; if nothing is left, finish() adds nothing.
    finish();
    return result;
}

ScriptRunner::ScriptRunner(Attachment& attachment, Transaction& transaction)
    : m_attachment(attachment), m_transaction(transaction)
{}

ScriptRunner::Result ScriptRunner::run(const QString& script)
{
    return run(split(script));
}

ScriptRunner::Result ScriptRunner::run(const QList<ScriptStatement>& statements)
{
    Result result;
    bool dirty = false; // data changes not yet committed
    // isActive() is asked only after the callback, so that work the callback does in the
    // transaction is committed too.
    auto commit = [&](qsizetype through) {
        if (beforeCommit)
            beforeCommit(through);
        if (m_transaction.isActive())
            m_transaction.commit();
    };
    // A failing rollback, likely once the connection is lost, must not hide the error being
    // handled.
    auto rollbackQuietly = [&] {
        try {
            m_transaction.rollback();
        } catch (const DbError&) {
        }
    };
    for (qsizetype i = startAt; i < statements.size(); ++i) {
        const ScriptStatement& statement = statements[i];
        // This call is outside the try, so an exception thrown by the callback ends the run
        // instead of counting as a failed statement.
        if (onStatement)
            onStatement(statement);
        // Stays false when the Statement constructor throws; the handler then does not roll back
        // for DDL, and earlier data changes stay pending.
        bool ddl = false;
        try {
            if (statement.text == u"COMMIT") {
                commit(i);
                dirty = false;
                continue;
            }
            if (statement.text == u"ROLLBACK") {
                m_transaction.rollback();
                dirty = false;
                continue;
            }
            Statement st(m_transaction, statement.text);
            ddl = st.isDdl();
            if (ddl && dirty) {
                // A failing DDL commit must not take the data changes before it along.
                commit(i - 1);
                dirty = false;
            }
            st.execute();
            // Firebird does much of the DDL work only at commit, so the commit belongs inside the
            // try: its failure counts against this statement. For an INSERT at 0 and a CREATE
            // TABLE at 1, commit(0) runs first, then commit(1).
            if (ddl)
                commit(i);
            else
                dirty = true;
            ++result.executed;
            if (onExecuted)
                onExecuted(statement);
        } catch (const DbError& error) {
            ++result.failed;
            if (ddl)
                rollbackQuietly();
            if (onError)
                onError(statement, error);
            if (error.isConnectionLost()) {
                result.connectionLost = true;
                rollbackQuietly();
                return result;
            }
            // Only work since the last commit is undone here; DDL that succeeded earlier in the
            // run stays.
            if (stopOnError) {
                rollbackQuietly();
                return result;
            }
        }
    }
    // With a beforeCommit callback the end is reported even when no transaction is open, so the
    // caller learns that the last index was reached.
    if (m_transaction.isActive() || (beforeCommit && !statements.isEmpty()))
        commit(statements.size() - 1);
    return result;
}

} // namespace stelmar::db
