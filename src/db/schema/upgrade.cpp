#include "db/schema/upgrade.h"

#include "db/firebird/attachment.h"
#include "db/firebird/dberror.h"
#include "db/firebird/transaction.h"
#include "db/schema/indexstatistics.h"
#include "db/schema/schema.h"
#include "db/schema/scriptrunner.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryFile>

namespace stelmar::db {

const QString SchemaUpgrade::kStartLine =
    QStringLiteral("Rozpoczecie automatycznej aktualizacji wersji bazy!");
const QString SchemaUpgrade::kFinishedText = QStringLiteral("Zakończono automatyczną aktualizację bazy!");
const QString SchemaUpgrade::kStatementHead =
    QStringLiteral("---------------- WYKONUJE OPERACJE ---------------------");
const QString SchemaUpgrade::kStatementFoot = QString(56, u'-');
const QString SchemaUpgrade::kSeparator = QString(209, u'-');

const QString UpgradeEntry::kNoResourceText =
    QStringLiteral("Brak resource aktualizacyjnego, aplikacja zostanie uruchomiona w bieżącej wersji!");
const QString UpgradeEntry::kFileErrorText = QStringLiteral("Error IQ");
const QString UpgradeEntry::kNoVersionText =
    QStringLiteral("Brak wersji wpisanej w resource, lub brak resource!");

// ------------------------------------------------------------------------------------------------

UpgradeScript::UpgradeScript(QStringList lines) : m_lines(std::move(lines)) {}

UpgradeScript UpgradeScript::fromText(const QString& text)
{
    QStringList lines = text.split(u'\n');
    for (QString& line : lines)
        if (line.endsWith(u'\r'))
            line.chop(1);
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    return UpgradeScript(std::move(lines));
}

bool UpgradeScript::isMarker(const QString& line)
{
    return line.contains(QLatin1String("WERSJA"), Qt::CaseInsensitive) && line.contains(u'=') &&
           line.contains(u'[') && line.contains(u']');
}

QString UpgradeScript::markerNumber(const QString& line)
{
    const qsizetype eq = line.indexOf(u'=');
    const qsizetype close = line.indexOf(u']');
    if (eq < 0 || close < 0 || close < eq)
        return {};
    return line.mid(eq + 1, close - eq - 1).trimmed();
}

int UpgradeScript::targetVersion() const
{
    int target = 0;
    for (const QString& line : m_lines) {
        if (!isMarker(line))
            continue;
        bool ok = false;
        const int n = markerNumber(line).toInt(&ok);
        if (ok)
            target = n;
    }
    return target;
}

std::optional<QStringList> UpgradeScript::block(int version) const
{
    const QString wanted = QString::number(version);
    qsizetype i = 0;
    while (i < m_lines.size() && !(isMarker(m_lines[i]) && markerNumber(m_lines[i]) == wanted))
        ++i;
    if (i == m_lines.size())
        return std::nullopt;
    QStringList lines;
    for (++i; i < m_lines.size() && !isMarker(m_lines[i]); ++i)
        lines << m_lines[i];
    lines << QStringLiteral("COMMIT WORK");
    return lines;
}

// ------------------------------------------------------------------------------------------------

SchemaUpgrade::SchemaUpgrade(Attachment& attachment, Transaction& transaction, UpgradeScript script,
                             int currentVersion)
    : m_attachment(attachment), m_transaction(transaction), m_script(std::move(script)),
      m_current(currentVersion), m_target(m_script.targetVersion())
{}

void SchemaUpgrade::write(const QString& text, bool error)
{
    m_log.append({text, error});
    if (onLog)
        onLog(text, error);
}

void SchemaUpgrade::setStatus(const QString& text)
{
    m_status = text;
    if (onStatus)
        onStatus(text);
}

QString SchemaUpgrade::logText() const
{
    QStringList lines;
    lines.reserve(m_log.size());
    for (const LogEntry& entry : m_log)
        lines << entry.text;
    return lines.join(u'\n');
}

void SchemaUpgrade::run()
{
    m_log.clear();
    if (onLogCleared)
        onLogCleared();
    write(kStartLine);
    write({});
    write({});
    const int first = m_current + 1;
    for (int version = first; version <= m_target; ++version) {
        const std::optional<QStringList> lines = m_script.block(version);
        if (!lines)
            continue;
        if (onBlock)
            onBlock(version, first, m_target);
        write(QStringLiteral("AKTUALIZYJE DO WERSJI = %1").arg(version));
        write({});
        write({});
        runBlock(version, *lines);
        m_current = version;
        write({});
        write({});
        for (int k = 0; k < 3; ++k)
            write(kSeparator);
    }
    setStatus(QStringLiteral("Liczba błędów: %1").arg(m_errors));
    if (m_errors == 0)
        refreshIndexStatistics(m_attachment); // blocks rebuild indexes and move many rows
    m_finished = true;
}

void SchemaUpgrade::runBlock(int version, const QStringList& lines)
{
    QList<ScriptStatement> statements = ScriptRunner::split(lines.join(u'\n'));

    // The block's own version update (and the commit after it) goes last: the version is then
    // stored only after the block's work, in the same way whether its statements succeed or not.
    static const QRegularExpression versionUpdate(
        QStringLiteral("^UPDATE\\s+WERSJA\\s+SET\\s+NR_WERSJI\\s*=\\s*(\\d+)$"),
        QRegularExpression::CaseInsensitiveOption);
    for (qsizetype i = 0; i < statements.size(); ++i) {
        const QRegularExpressionMatch m = versionUpdate.match(statements[i].text);
        if (!m.hasMatch() || m.captured(1).toInt() != version)
            continue;
        QList<ScriptStatement> moved{statements.takeAt(i)};
        if (i < statements.size() && statements[i].text == u"COMMIT")
            moved << statements.takeAt(i);
        else
            moved << ScriptStatement{QStringLiteral("COMMIT"), moved.front().line};
        statements.append(moved);
        break;
    }

    ScriptRunner runner(m_attachment, m_transaction);
    runner.onStatement = [this](const ScriptStatement& st) {
        setStatus(QStringLiteral("Liczba błędów: %1   Wykonuje operacje nr %2")
                      .arg(m_errors)
                      .arg(m_statementNumber));
        ++m_statementNumber;
        write({});
        write(kStatementHead);
        write(st.text);
        write(kStatementFoot);
    };
    runner.onError = [this](const ScriptStatement&, const DbError& error) {
        ++m_errors;
        write({});
        write(error.message(), true);
    };
    runner.run(statements);
}

// ------------------------------------------------------------------------------------------------

UpgradeScript builtInUpgradeScript()
{
    QFile file(QStringLiteral(":/sql/upgrade/aktualizacja.sql"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return UpgradeScript::fromText(QString::fromUtf8(file.readAll()));
}

UpgradeEntry::Outcome UpgradeEntry::run(Attachment& attachment, Transaction& transaction) const
{
    auto message = [this](const QString& text) {
        if (showMessage)
            showMessage(text);
    };
    const QString workingDirectory = QDir::currentPath();
    struct RestoreDirectory
    {
        QString path;
        ~RestoreDirectory() { QDir::setCurrent(path); }
    } restore{workingDirectory};

    // The copy of the script goes to the user's temporary folder, not the working directory: that
    // may be read-only or shared by several workstations.
    QByteArray content;
    {
        QFile resourceFile(resource);
        if (resourceFile.open(QIODevice::ReadOnly))
            content = resourceFile.readAll();
    }
    const QString dir = tempDirectory.isEmpty() ? QDir::tempPath() : tempDirectory;
    QTemporaryFile out(dir + QStringLiteral("/stelmar-sql-XXXXXX.txt"));
    out.setAutoRemove(true);
    if (content.isEmpty() || !out.open() || out.write(content) != content.size() || !out.flush()) {
        message(kNoResourceText);
        return Outcome::NoResource;
    }
    QFile in(out.fileName());
    const bool opened = in.open(QIODevice::ReadOnly);
    out.close();
    out.remove(); // the open handle still reads it; nothing is left on disk
    if (!opened) {
        message(kFileErrorText);
        return Outcome::FileError;
    }
    const UpgradeScript script = UpgradeScript::fromText(QString::fromUtf8(in.readAll()));
    in.close();

    if (script.targetVersion() == 0) {
        message(kNoVersionText);
        return Outcome::NoVersion;
    }
    const int current = schemaVersion(transaction);
    if (current >= script.targetVersion())
        return Outcome::UpToDate;

    SchemaUpgrade upgrade(attachment, transaction, script, current);
    if (showWindow)
        showWindow(upgrade);
    if (attachment.isConnected()) {
        if (transaction.isActive())
            transaction.commit();
        if (reconnect)
            reconnect();
    }
    return Outcome::WindowClosed;
}

} // namespace stelmar::db
