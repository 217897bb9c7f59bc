#pragma once

#include "db/firebird/attachment.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace stelmar::db {

class Attachment;
class Transaction;
struct GbakResult;

// What an upgrade must not change: the number of documents and lines and, per tool, the sums of
// the quantities received and issued. Taken before the blocks run and compared after.
struct MovementTotals
{
    qint64 documents = 0;
    qint64 lines = 0;
    QHash<qint64, QString> perTool; // NARZ_PK -> "received|issued"
    bool operator==(const MovementTotals&) const = default;

    static MovementTotals read(Transaction& tr);
    // One Polish line per difference; empty when the totals agree.
    static QStringList differences(const MovementTotals& before, const MovementTotals& after);
};

// The copy of the database taken before an upgrade of a database that holds data.
struct UpgradeBackup
{
    ConnectionParams database;
    // konfig.ini's ARCH_PATH; empty: next to the database file (a server database: the
    // program's data folder, since the file cannot be put next to one on another machine).
    QString archiveDirectory;
    QString gbak; // empty: gbak from the PATH

    // "<name>_przed_aktualizacja_<from>_<yyyyMMdd_HHmmss>.gbk" in the folder above.
    QString targetFile(int fromVersion, const QDateTime& now) const;
};

// The upgrade script: version blocks, each opened by a marker line such as
// "/* [wersja=3] ****** */". Lines before the first marker describe the oldest state and are
// never executed.
class UpgradeScript
{
public:
    UpgradeScript() = default;
    explicit UpgradeScript(QStringList lines);
    static UpgradeScript fromText(const QString& text);

    // A line holding "WERSJA" (any letter case), "=", "[" and "]".
    static bool isMarker(const QString& line);
    // The marker's number as text: between the first "=" and the first "]", trimmed.
    static QString markerNumber(const QString& line);

    // The number of the last marker whose number is an integer; 0 when there is none.
    int targetVersion() const;
    // The lines of the first block whose marker number reads exactly as `version` does (so "07"
    // is not block 7), followed by "COMMIT WORK"; nothing when there is no such block.
    std::optional<QStringList> block(int version) const;

    const QStringList& lines() const { return m_lines; }

private:
    QStringList m_lines;
};

// Brings a database from its version to the script's target, block by block, logging every
// statement. Statement failures are counted and logged and do not stop the run. No widgets: a
// window (or the command line) follows the run through the callbacks.
class SchemaUpgrade
{
public:
    static const QString kStartLine;     // "Rozpoczecie automatycznej aktualizacji wersji bazy!"
    static const QString kFinishedText;  // "Zakończono automatyczną aktualizację bazy!"
    static const QString kStatementHead; // "---------------- WYKONUJE OPERACJE ---------------------"
    static const QString kStatementFoot; // 56 "-"
    static const QString kSeparator;     // 209 "-"

    static const QString kConnectionLostText; // the run stopped: the database cannot be reached
    static const QString kDataCheckFailedText;

    SchemaUpgrade(Attachment& attachment, Transaction& transaction, UpgradeScript script, int currentVersion);

    // A backup is taken before the first block when the database holds tools or documents; the
    // run does not start without it. Unset: no backup (tests, or the administrator said so).
    std::optional<UpgradeBackup> backup;

    int currentVersion() const { return m_current; }
    int targetVersion() const { return m_target; }
    bool isNeeded() const { return m_current < m_target; }

    // One paragraph of the log; `error` paragraphs are the server's texts (shown in red).
    std::function<void(const QString& text, bool error)> onLog;
    std::function<void()> onLogCleared;
    // The status line ("Liczba błędów: 0   Wykonuje operacje nr 1").
    std::function<void(const QString& text)> onStatus;
    // Before each version block that exists: (version, first version of the run, target).
    std::function<void(int version, int first, int target)> onBlock;

    // Runs every missing block in order. Within a block the leading "update wersja set
    // nr_wersji=N" and its commit are executed last, so the stored version moves only once the
    // block has been worked through: an interrupted run leaves the previous version and the block
    // is taken up again at the next start. A block whose statements all fail still moves it.
    //
    // While the blocks run, the program's own triggers (all but the key-filling BEFORE INSERT
    // ones) are switched off, so the blocks' data statements change only what they say; they are
    // switched on again at the end. Every commit inside a block also records, in the table
    // AKTUALIZACJA_POSTEP, how far the block has got: a run after a killed one goes on after the
    // last committed statement instead of repeating the block. Before the last block's version is
    // stored the run checks what it promised (documents, lines, quantities per tool unchanged),
    // digests plain passwords and makes the stock recalculation due.
    //
    // The first lost connection ends the run with kConnectionLostText.
    // Throws only what the callbacks throw or a DbError of the final commit.
    void run();

    int errorCount() const { return m_errors; }
    bool connectionLost() const { return m_connectionLost; }
    // Statements of an interrupted block that an earlier run had done and committed (not run again).
    int resumedStatements() const { return m_skipped; }
    // Where the backup of this run went; empty when none was taken.
    QString backupFile() const { return m_backupFile; }
    // The totals before and after (set when the run got that far).
    std::optional<MovementTotals> totalsBefore() const { return m_before; }
    std::optional<MovementTotals> totalsAfter() const { return m_after; }
    int nextStatementNumber() const { return m_statementNumber; }
    bool hasFinished() const { return m_finished; }
    QString statusText() const { return m_status; }

    struct LogEntry
    {
        QString text;
        bool error = false;
    };
    const QList<LogEntry>& log() const { return m_log; }
    // The log as plain text, one paragraph a line (what the mailed report carries).
    QString logText() const;

private:
    void write(const QString& text, bool error = false);
    void setStatus(const QString& text);
    // False when the block could not be worked through (the connection is gone).
    bool runBlock(int version, const QStringList& lines, bool last);
    bool prepare();
    void finish();
    void lostConnection(const QString& detail);
    void switchOffTriggers(const QStringList& names);
    void writeProgress(int version, qsizetype through);
    bool takeBackup();

    Attachment& m_attachment;
    Transaction& m_transaction;
    UpgradeScript m_script;
    int m_current;
    int m_target;
    int m_statementNumber = 1;
    int m_errors = 0;
    bool m_finished = false;
    bool m_connectionLost = false;
    int m_skipped = 0;
    int m_resumeVersion = 0;
    qsizetype m_resumeAfter = -1; // index of the last statement the interrupted run committed
    QString m_backupFile;
    QSet<QString> m_ownTriggers;    // triggers of the program (the schema and the script)
    QSet<QString> m_schemaTriggers; // those of them a new database has (all active)
    std::optional<MovementTotals> m_before;
    qint64 m_beforeMs = 0;
    std::optional<MovementTotals> m_after;
    QString m_status;
    QList<LogEntry> m_log;
};

// The upgrade at start-up: writes the script out of the program's resources into a private
// temporary file, reads the versions, and hands a prepared SchemaUpgrade to `showWindow` when the
// database is older (the window runs it when the operator asks). Afterwards the connection is
// committed and re-opened through `reconnect`. The temporary file is gone before this returns
// (it is unlinked as soon as it is open, so not even a killed process leaves it behind).
struct UpgradeEntry
{
    QString resource = QStringLiteral(":/sql/upgrade/aktualizacja.sql");
    std::function<void(const QString& message)> showMessage;
    std::function<void(SchemaUpgrade& upgrade)> showWindow;
    std::function<void()> reconnect; // step 7; may be empty

    enum class Outcome {
        NoResource,     // "Brak resource aktualizacyjnego, ..."
        FileError,      // "Error IQ"
        NoVersion,      // "Brak wersji wpisanej w resource, lub brak resource!"
        UpToDate,       // the database is at the script's last version
        WindowClosed,   // the window was shown (and the upgrade run or not)
        Newer,          // the database is newer than the program: refused, nothing done
        ConnectionLost, // the run lost the database; nothing was committed or re-opened after it
    };

    static const QString kNoResourceText;
    static const QString kFileErrorText;
    static const QString kNoVersionText;

    // Handed to the SchemaUpgrade (see SchemaUpgrade::backup).
    std::optional<UpgradeBackup> backup;

    Outcome run(Attachment& attachment, Transaction& transaction) const;
    // Where the temporary copy of the script is written (a folder of the user's own).
    QString tempDirectory;
};

// The script compiled into the program.
UpgradeScript builtInUpgradeScript();

// Names of the triggers created by `sql` (CREATE [OR ALTER] TRIGGER, RECREATE TRIGGER), upper case.
QSet<QString> createdTriggers(const QString& sql);

} // namespace stelmar::db
