#include "db/schema/schemaextension.h"

#include "db/archive/archivedb.h"
#include "db/employees/authorization.h"
#include "db/firebird/attachment.h"
#include "db/firebird/dberror.h"
#include "db/firebird/statement.h"
#include "db/firebird/transaction.h"
#include "db/schema/scriptrunner.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <ibase.h>
#include <optional>

namespace stelmar::db {

QStringList schemaExtensionScripts()
{
    QStringList names;
    QDirIterator it(QStringLiteral(":/sql/extension"), {QStringLiteral("*.sql")}, QDir::Files);
    while (it.hasNext())
        names << it.next();
    // The directory iterator promises no order. Sorting is by text, so the numbers need leading
    // zeros: "002_" comes before "010_", but "10_" would come before "2_".
    std::sort(names.begin(), names.end());
    return names;
}

int schemaExtensionVersion(Transaction& tr)
{
    // The table is looked up first because preparing a SELECT on a table that does not exist
    // fails. MAX over an empty table still returns one row, holding NULL, which counts as 0.
    Statement exists(tr, QStringLiteral("SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = "
                                        "'WERSJA_ROZSZERZENIA'"));
    exists.execute();
    if (!exists.next())
        return 0;
    Statement st(tr, QStringLiteral("SELECT MAX(NR_WERSJI) FROM WERSJA_ROZSZERZENIA"));
    st.execute();
    return st.next() && !st.isNull(0) ? st.value(0).toInt() : 0;
}

namespace {

int stepNumber(const QString& resource)
{
    // ":/sql/extension/001_x.sql" gives "001" and so 1. A name without a leading number gives 0,
    // which the caller skips as already done.
    return QFileInfo(resource).fileName().section(u'_', 0, 0).toInt();
}

// The name of a step without its number ("005_pin_proby_historia.sql" -> "pin_proby_historia"),
// which stays when steps are renumbered.
QString stepName(const QString& resource)
{
    return QFileInfo(resource).completeBaseName().section(u'_', 1);
}

// The work of a step that SQL cannot do (digests, a rule that depends on where the database comes
// from), run after the step's script in the transaction that stores its version, so exactly once.
// `fromVersion` is the extension version the database had before this run (0: it had none, it
// comes from the older program or is new).
void finishStep(const QString& name, Transaction& tr, int fromVersion)
{
    if (name == QLatin1String("pin_proby_historia")) {
        replacePlainPinsInHistory(tr);
        convertBackupThresholdToMegabytes(tr, fromVersion == 0);
    }
}

} // namespace

int applySchemaExtension(Attachment& att)
{
    int version = 0;
    {
        Transaction tr(att);
        version = schemaExtensionVersion(tr);
        tr.commit();
    }
    if (version > kSchemaExtensionVersion)
        throw DbError(
            QStringLiteral("Rozszerzenie schematu bazy jest w wersji %1, a ten program zna najwyżej "
                           "wersję %2. Baza pochodzi z nowszej wersji programu.")
                .arg(version)
                .arg(kSchemaExtensionVersion));
    const int fromVersion = version;
    if (version == 0) {
        Transaction tr(att);
        Statement(tr, QStringLiteral("CREATE TABLE WERSJA_ROZSZERZENIA (NR_WERSJI INTEGER NOT NULL)"))
            .execute();
        tr.commit();
        Transaction fill(att);
        Statement(fill, QStringLiteral("INSERT INTO WERSJA_ROZSZERZENIA (NR_WERSJI) VALUES (0)")).execute();
        fill.commit();
    }
    for (const QString& resource : schemaExtensionScripts()) {
        const int step = stepNumber(resource);
        if (step <= version || step > kSchemaExtensionVersion)
            continue;
        QFile file(resource);
        if (!file.open(QIODevice::ReadOnly))
            throw DbError(QStringLiteral("Brak skryptu rozszerzenia schematu %1.").arg(resource));
        // The step's version is stored with its last data change, in one commit: a step is done
        // exactly when its version says so.
        const QList<ScriptStatement> statements = ScriptRunner::split(QString::fromUtf8(file.readAll()));
        Transaction tr(att);
        ScriptRunner runner(att, tr);
        runner.stopOnError = true;
        std::optional<DbError> failure;
        runner.onError = [&](const ScriptStatement& st, const DbError& e) {
            failure = e;
            qWarning("schema extension %d, statement at line %d failed: %s", step, st.line,
                     qPrintable(e.message()));
        };
        bool stored = false;
        runner.beforeCommit = [&](qsizetype through) {
            if (stored || through < statements.size() - 1)
                return;
            stored = true;
            finishStep(stepName(resource), tr, fromVersion);
            Statement store(tr, QStringLiteral("UPDATE WERSJA_ROZSZERZENIA SET NR_WERSJI = :NR"));
            store.bind(QStringLiteral("NR"), step);
            store.execute();
        };
        runner.run(statements);
        if (failure)
            throw *failure;
        if (!stored)
            throw DbError(
                QStringLiteral("Krok %1 rozszerzenia schematu nie zapisał swojej wersji.").arg(step));
        version = step;
    }
    return version;
}

} // namespace stelmar::db
