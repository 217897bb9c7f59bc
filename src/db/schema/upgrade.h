#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace stelmar::db {

class Attachment;
class Transaction;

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

    SchemaUpgrade(Attachment& attachment, Transaction& transaction, UpgradeScript script, int currentVersion);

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
    // Throws only what the callbacks throw or a DbError of the final commit.
    void run();

    int errorCount() const { return m_errors; }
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
    void runBlock(int version, const QStringList& lines);

    Attachment& m_attachment;
    Transaction& m_transaction;
    UpgradeScript m_script;
    int m_current;
    int m_target;
    int m_statementNumber = 1;
    int m_errors = 0;
    bool m_finished = false;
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
        NoResource,   // "Brak resource aktualizacyjnego, ..."
        FileError,    // "Error IQ"
        NoVersion,    // "Brak wersji wpisanej w resource, lub brak resource!"
        UpToDate,     // the database is at the script's last version (or newer)
        WindowClosed, // the window was shown (and the upgrade run or not)
    };

    static const QString kNoResourceText;
    static const QString kFileErrorText;
    static const QString kNoVersionText;

    Outcome run(Attachment& attachment, Transaction& transaction) const;
    // Where the temporary copy of the script is written (a folder of the user's own).
    QString tempDirectory;
};

// The script compiled into the program.
UpgradeScript builtInUpgradeScript();

} // namespace stelmar::db
