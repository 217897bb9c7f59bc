#include "db/schema/upgrade.h"

#include "core/app/konfig.h"
#include "core/app/passworddigest.h"
#include "db/archive/backupfiles.h"
#include "db/archive/gbakrunner.h"
#include "db/firebird/attachment.h"
#include "db/firebird/dberror.h"
#include "db/firebird/statement.h"
#include "db/firebird/transaction.h"
#include "db/schema/indexstatistics.h"
#include "db/schema/schema.h"
#include "db/schema/schemaextension.h"
#include "db/schema/scriptrunner.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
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
// The promise to resume rests on the progress table: the position is written in the same
// transaction as the work it describes, and prepare() reads it back at the next start.
const QString SchemaUpgrade::kConnectionLostText =
    QStringLiteral("Utracono połączenie z bazą danych: aktualizacja została przerwana. Następne "
                   "uruchomienie programu wznowi ją od miejsca przerwania.");
const QString SchemaUpgrade::kDataCheckFailedText =
    QStringLiteral("Kontrola po aktualizacji: dane dokumentów różnią się od stanu sprzed aktualizacji!");

const QString UpgradeEntry::kNoResourceText =
    QStringLiteral("Brak resource aktualizacyjnego, aplikacja zostanie uruchomiona w bieżącej wersji!");
const QString UpgradeEntry::kFileErrorText = QStringLiteral("Error IQ");
const QString UpgradeEntry::kNoVersionText =
    QStringLiteral("Brak wersji wpisanej w resource, lub brak resource!");

// ------------------------------------------------------------------------------------------------

UpgradeScript::UpgradeScript(QStringList lines) : m_lines(std::move(lines)) {}

// Accepts both line ending styles: "a\r\nb\r\n" splits into "a\r", "b\r" and "", and ends as the
// two lines "a" and "b".
UpgradeScript UpgradeScript::fromText(const QString& text)
{
    QStringList lines = text.split(u'\n');
    for (QString& line : lines)
        if (line.endsWith(u'\r'))
            line.chop(1);
    // A final line break leaves one empty element after the split. Just that one is dropped, so
    // blank lines the script itself ends with are kept.
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    return UpgradeScript(std::move(lines));
}

// The test looks for the four pieces anywhere in the line and in any order, so an ordinary
// statement or comment that happens to hold them all would end the current block. Keep that in
// mind when adding script text.
bool UpgradeScript::isMarker(const QString& line)
{
    return line.contains(QLatin1String("WERSJA"), Qt::CaseInsensitive) && line.contains(u'=') &&
           line.contains(u'[') && line.contains(u']');
}

QString UpgradeScript::markerNumber(const QString& line)
{
    const qsizetype eq = line.indexOf(u'=');
    const qsizetype close = line.indexOf(u']');
    // A "]" before the "=" would give a negative length, which mid() takes as "up to the end of
    // the line"; such a marker has no number instead.
    if (eq < 0 || close < 0 || close < eq)
        return {};
    return line.mid(eq + 1, close - eq - 1).trimmed();
}

// The last marker in file order decides, not the highest number: markers 3, 5, 4 give 4. New
// blocks therefore belong at the end of the script.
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

// Compares the marker's text with the decimal form of the version. Since a block ends at any next
// marker, a marker without a usable number also closes it, and the lines after that one belong to
// no block.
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
    // Closes the block's work with a commit of its own, so that statements after the script's last
    // COMMIT do not stay open into the next block.
    lines << QStringLiteral("COMMIT WORK");
    return lines;
}

// ------------------------------------------------------------------------------------------------

SchemaUpgrade::SchemaUpgrade(Attachment& attachment, Transaction& transaction, UpgradeScript script,
                             int currentVersion)
    : m_attachment(attachment), m_transaction(transaction), m_script(std::move(script)),
      m_current(currentVersion), m_target(m_script.targetVersion())
{}

// The paragraph is stored before the callback is told, so a listener that reads log() or logText()
// from inside onLog already finds it there. The run works the same with no listener set.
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

namespace {

// Progress of the block being worked on, committed with the block's own work (see run()).
const QString kProgressTable = QStringLiteral("AKTUALIZACJA_POSTEP");

// Runs a query and gives the first column of its first row. With no row the result is an invalid
// QVariant, which toInt() turns into 0; the callers rely on this to read "nothing found" as zero.
// Parameters are bound by position from 0.
QVariant scalar(Transaction& tr, const QString& sql, const QVariantList& params = {})
{
    Statement st(tr, sql);
    for (int i = 0; i < params.size(); ++i)
        st.bind(i, params[i]);
    st.execute();
    return st.next() ? st.value(0) : QVariant();
}

// The name is compared with the system catalogue as data, so it must be given as stored there:
// upper case for a table created without quotes.
bool hasTable(Transaction& tr, const QString& table)
{
    return scalar(tr, QStringLiteral("select count(*) from rdb$relations where rdb$relation_name = ?"),
                  {table})
               .toInt() > 0;
}

bool hasColumn(Transaction& tr, const QString& table, const QString& column)
{
    return scalar(tr,
                  QStringLiteral("select count(*) from rdb$relation_fields where rdb$relation_name = ? "
                                 "and rdb$field_name = ?"),
                  {table, column})
               .toInt() > 0;
}

// Turns a catalogue name into a delimited identifier, doubling inner quotes: A"B becomes "A""B".
// Within quotes the letter case counts, so the name must be exactly the one read from the
// catalogue.
QString quotedName(const QString& name)
{
    return u'"' + QString(name).replace(u'"', QStringLiteral("\"\"")) + u'"';
}

} // namespace

// Sums are cast to text by the server and kept as "received|issued", so the later comparison is an
// exact string match with no floating point rounding. Missing quantities count as 0.
MovementTotals MovementTotals::read(Transaction& tr)
{
    MovementTotals t;
    t.documents = scalar(tr, QStringLiteral("select count(*) from wyd")).toLongLong();
    t.lines = scalar(tr, QStringLiteral("select count(*) from wydp")).toLongLong();
    // "+ 0" keeps the optimizer from walking the NARZ_PK index in order: one read of the table
    // and a sort take 2 s on 2 000 000 lines where the walk, page by page at random, takes 14 s.
    Statement st(tr, QStringLiteral("select narz_pk + 0, cast(sum(coalesce(przychod, 0)) as varchar(40)), "
                                    "cast(sum(coalesce(rozchod, 0)) as varchar(40)) from wydp group by 1"));
    st.execute();
    while (st.next())
        t.perTool.insert(st.value(0).toLongLong(), st.value(1).toString() + u'|' + st.value(2).toString());
    return t;
}

// Looks at the tools of both sides, so one that vanished and one that appeared are both noticed.
// The keys are sorted because a QHash has no fixed order and the report should read the same each
// time.
QStringList MovementTotals::differences(const MovementTotals& before, const MovementTotals& after)
{
    QStringList out;
    if (before.documents != after.documents)
        out << QStringLiteral("Liczba dokumentów: przed aktualizacją %1, po aktualizacji %2.")
                   .arg(before.documents)
                   .arg(after.documents);
    if (before.lines != after.lines)
        out << QStringLiteral("Liczba pozycji dokumentów: przed aktualizacją %1, po aktualizacji %2.")
                   .arg(before.lines)
                   .arg(after.lines);
    QList<qint64> tools = before.perTool.keys();
    for (auto it = after.perTool.begin(); it != after.perTool.end(); ++it)
        if (!before.perTool.contains(it.key()))
            tools << it.key();
    std::sort(tools.begin(), tools.end());
    int shown = 0;
    int different = 0;
    for (const qint64 tool : tools) {
        // A tool without lines on one side is taken as "0|0" there.
        const QString a = before.perTool.value(tool, QStringLiteral("0|0"));
        const QString b = after.perTool.value(tool, QStringLiteral("0|0"));
        if (a == b)
            continue;
        ++different;
        if (shown++ < 20)
            out << QStringLiteral("Narzędzie %1: przychód|rozchód przed aktualizacją %2, po aktualizacji %3.")
                       .arg(tool)
                       .arg(a, b);
    }
    if (different > shown)
        out << QStringLiteral("... i %1 innych narzędzi o zmienionych ilościach.").arg(different - shown);
    return out;
}

// For an embedded database "magazyn.fdb" at version 80 with no archive folder set, the copy lands
// beside the database as "magazyn_przed_aktualizacja_80_" plus the time stamp and ".gbk". The time
// down to the second keeps a second attempt from reusing the name of the first.
QString UpgradeBackup::targetFile(int fromVersion, const QDateTime& now) const
{
    QString dir = archiveDirectory;
    if (dir.isEmpty())
        dir = database.isEmbedded() ? QFileInfo(database.path).absolutePath() : defaultDataDirectory();
    // Drops just the last suffix, so "a.b.fdb" gives "a.b". A database path with no file name in
    // it falls back to "baza".
    const QString base = QFileInfo(database.path).completeBaseName();
    return QDir(dir).filePath(QStringLiteral("%1_przed_aktualizacja_%2_%3.gbk")
                                  .arg(base.isEmpty() ? QStringLiteral("baza") : base)
                                  .arg(fromVersion)
                                  .arg(now.toString(QStringLiteral("yyyyMMdd_HHmmss"))));
}

// Works on the text alone, without the server. RECREATE needs its own branch because the word
// boundary before CREATE does not match inside it. A plain ALTER TRIGGER is not counted as
// creating one. Names are put in upper case to compare with those the catalogue holds.
QSet<QString> createdTriggers(const QString& sql)
{
    static const QRegularExpression re(
        QStringLiteral("\\b(?:CREATE\\s+(?:OR\\s+ALTER\\s+)?|RECREATE\\s+)TRIGGER\\s+\"?([A-Za-z0-9_$]+)"),
        QRegularExpression::CaseInsensitiveOption);
    QSet<QString> names;
    for (auto it = re.globalMatch(sql); it.hasNext();)
        names.insert(it.next().captured(1).toUpper());
    return names;
}

// Several places can notice the same dead connection: the runner's error callback, a closing step,
// the final commit. The flag lets the first of them count and log it and turns later calls into
// no-ops.
void SchemaUpgrade::lostConnection(const QString& detail)
{
    if (m_connectionLost)
        return;
    m_connectionLost = true;
    ++m_errors;
    write({});
    write(kConnectionLostText + u'\n' + detail, true);
}

namespace {

// gbak -b (without garbage collection: the copy is the same and comes sooner) into a file that
// must not exist yet, with the database file's permissions; empty when it succeeded.
QString backupBeforeUpgrade(const UpgradeBackup& backup, const QString& target)
{
    if (QFileInfo::exists(target))
        return QStringLiteral("Plik kopii %1 już istnieje.").arg(target);
    GbakRunner gbak(backup.gbak.isEmpty() ? QStringLiteral("gbak") : backup.gbak,
                    GbakCredentials{backup.database.user, backup.database.password});
    gbak.setCreatedFileMode(backupFileMode(backup.database.path));
    const GbakResult r =
        gbak.runToEnd(GbakRunner::backupArguments(backup.database.databaseString(), target, true));
    return r.ok ? QString() : r.error;
}

} // namespace

bool SchemaUpgrade::takeBackup()
{
    if (!backup)
        return true;
    const bool holdsData =
        scalar(m_transaction,
               QStringLiteral("select count(*) from rdb$database where exists (select 1 from narz) "
                              "or exists (select 1 from wyd)"))
            .toInt() > 0;
    if (m_transaction.isActive())
        m_transaction.commit();
    if (!holdsData)
        return true;
    const QString target = backup->targetFile(m_current, QDateTime::currentDateTime());
    write(QStringLiteral("Wykonuję kopię bazy przed aktualizacją: %1").arg(target));
    QString error;
    if (!QDir().mkpath(QFileInfo(target).absolutePath())) {
        error = QStringLiteral("Nie można utworzyć folderu %1.").arg(QFileInfo(target).absolutePath());
    } else {
        error = backupBeforeUpgrade(*backup, target);
    }
    if (!error.isEmpty()) {
        ++m_errors;
        write(QStringLiteral("Nie udało się wykonać kopii bazy przed aktualizacją, aktualizacja nie została "
                             "rozpoczęta: %1")
                  .arg(error),
              true);
        return false;
    }
    m_backupFile = target;
    write(QStringLiteral("Kopia bazy przed aktualizacją: %1").arg(target));
    write({});
    return true;
}

// An empty list means all of the program's triggers; otherwise just the named ones. Names outside
// m_ownTriggers are left alone even when given, so triggers added to the database by others keep
// firing.
void SchemaUpgrade::switchOffTriggers(const QStringList& names)
{
    // Only the program's own triggers, and never the BEFORE INSERT ones (type 1), which fill
    // keys that some of the blocks' inserts leave to them.
    QStringList off;
    {
        // The names are collected first and the triggers altered after this scope has closed the
        // cursor, so the catalogue is not read and changed at the same time. Asking for a relation
        // name leaves out database-level triggers.
        Statement st(
            m_transaction,
            QStringLiteral("select trim(rdb$trigger_name) from rdb$triggers where "
                           "coalesce(rdb$system_flag, 0) = 0 and coalesce(rdb$trigger_inactive, 0) = 0 "
                           "and rdb$relation_name is not null and rdb$trigger_type <> 1"));
        st.execute();
        while (st.next()) {
            const QString name = st.value(0).toString();
            if (m_ownTriggers.contains(name) && (names.isEmpty() || names.contains(name)))
                off << name;
        }
    }
    for (const QString& name : off)
        Statement(m_transaction, QStringLiteral("alter trigger %1 inactive").arg(quotedName(name))).execute();
    // Firebird carries out DDL at commit, so the triggers still fire until this point.
    if (m_transaction.isActive())
        m_transaction.commit();
}

// Keeps a single row with id 1: the first call inserts it, later ones overwrite it. It must run in
// the same transaction as the block's statements and before their commit; otherwise the recorded
// position and the work done could disagree after a break.
void SchemaUpgrade::writeProgress(int version, qsizetype through)
{
    Statement st(m_transaction, QStringLiteral("update or insert into %1 (id, wersja, wykonano) "
                                               "values (1, :wersja, :wykonano) matching (id)")
                                    .arg(kProgressTable));
    st.bind(QStringLiteral("wersja"), version);
    st.bind(QStringLiteral("wykonano"), qint64(through));
    st.execute();
}

// The order matters: the backup comes before any write, the totals are read before the blocks
// change data, and the triggers go off last, once both name sets are filled. False means that no
// block will be run.
bool SchemaUpgrade::prepare()
{
    try {
        if (!takeBackup())
            return false;
        QElapsedTimer timer;
        timer.start();
        m_before = MovementTotals::read(m_transaction);
        m_beforeMs = timer.elapsed(); // logged with the closing steps, the log's head stays as it was

        // Two sets are built because they serve different ends: whatever the program has ever
        // created by schema or script is switched off, but finish() switches on just what the
        // schema scripts define.
        for (const QString& path : schemaScripts()) {
            QFile f(path);
            if (f.open(QIODevice::ReadOnly))
                m_schemaTriggers.unite(createdTriggers(QString::fromUtf8(f.readAll())));
        }
        m_ownTriggers = m_schemaTriggers;
        m_ownTriggers.unite(createdTriggers(m_script.lines().join(u'\n')));

        // An existing table is the trace of a run that did not reach its end, and its row says
        // where to go on. The position is used by runBlock() if that version comes up again.
        if (hasTable(m_transaction, kProgressTable)) {
            Statement st(m_transaction,
                         QStringLiteral("select wersja, wykonano from %1 where id = 1").arg(kProgressTable));
            st.execute();
            if (st.next()) {
                m_resumeVersion = st.value(0).toInt();
                m_resumeAfter = st.value(1).toLongLong();
            }
        } else {
            Statement(m_transaction,
                      QStringLiteral("create table %1 (id integer not null, wersja integer not null, "
                                     "wykonano integer not null, constraint pk_%1 primary key (id))")
                          .arg(kProgressTable))
                .execute();
        }
        // The new table must be committed before writeProgress() can use it in a block.
        m_transaction.commit();
        switchOffTriggers({});
        return true;
    } catch (const DbError& e) {
        // On a broken connection the rollback may fail as well. That second error is swallowed so
        // that the first one, which tells the cause, is the one reported.
        try {
            m_transaction.rollback();
        } catch (const DbError&) {
        }
        if (e.isConnectionLost()) {
            lostConnection(e.message());
        } else {
            ++m_errors;
            write({});
            write(e.message(), true);
        }
        return false;
    }
}

// Called from runBlock() after the last block's statements and before its version is stored. If
// the program is killed in here, the old version still stands, so the next start returns to this
// block and goes through these steps again.
void SchemaUpgrade::finish()
{
    write({});
    write(QStringLiteral("Kontrola i porządki po aktualizacji"));
    if (m_before)
        write(QStringLiteral("Stan przed aktualizacją: dokumenty %1, pozycje %2 (%3 ms)")
                  .arg(m_before->documents)
                  .arg(m_before->lines)
                  .arg(m_beforeMs));
    // Each step has its own commit and error handling: a failed step is rolled back, logged and
    // counted, and the next ones still run. Once the connection is lost the remaining steps do
    // nothing.
    auto step = [this](const QString& what, const std::function<void()>& work) {
        if (m_connectionLost)
            return;
        try {
            QElapsedTimer timer;
            timer.start();
            work();
            if (m_transaction.isActive())
                m_transaction.commit();
            write(QStringLiteral("%1 (%2 ms)").arg(what).arg(timer.elapsed()));
        } catch (const DbError& e) {
            try {
                m_transaction.rollback();
            } catch (const DbError&) {
            }
            if (e.isConnectionLost()) {
                lostConnection(e.message());
                return;
            }
            ++m_errors;
            write(what);
            write(e.message(), true);
        }
    };

    // A trigger that the script created but the schema scripts do not define stays switched off,
    // so an upgraded database ends up with the same active program triggers as a new one.
    step(QStringLiteral("Włączenie wyzwalaczy"), [this] {
        QStringList on;
        Statement st(m_transaction,
                     QStringLiteral("select trim(rdb$trigger_name) from rdb$triggers where "
                                    "coalesce(rdb$system_flag, 0) = 0 and rdb$trigger_inactive = 1"));
        st.execute();
        while (st.next())
            if (m_schemaTriggers.contains(st.value(0).toString()))
                on << st.value(0).toString();
        // The cursor is closed before the triggers it listed are altered.
        st.close();
        for (const QString& name : on)
            Statement(m_transaction, QStringLiteral("alter trigger %1 active").arg(quotedName(name)))
                .execute();
    });

    // Plain passwords kept by an older database become digests now, not at each operator's next
    // login. An empty password stays empty: the login then makes its operator choose one.
    step(QStringLiteral("Zabezpieczenie haseł operatorów"), [this] {
        // The declared length of the column comes from the catalogue. A missing table or column
        // yields 0 and is handled like a column that is too short.
        const int length =
            scalar(m_transaction,
                   QStringLiteral("select f.rdb$character_length from rdb$relation_fields rf "
                                  "join rdb$fields f on f.rdb$field_name = rf.rdb$field_source "
                                  "where rf.rdb$relation_name = 'OPER' and rf.rdb$field_name = 'HASLO'"))
                .toInt();
        if (length < 128)
            return; // an older schema cannot hold a digest yet
        QList<QPair<qint64, QString>> plain;
        Statement st(
            m_transaction,
            QStringLiteral("select oper_pk, haslo from oper where haslo is not null and haslo <> ''"));
        st.execute();
        // Values that are digests already are passed over. Without this test a repeated run would
        // digest a digest, and the operator's password would stop matching.
        while (st.next())
            if (!isPasswordDigest(st.value(1).toString()))
                plain.append({st.value(0).toLongLong(), st.value(1).toString()});
        st.close();
        Statement update(m_transaction,
                         QStringLiteral("update oper set haslo = :haslo where oper_pk = :oper_pk"));
        for (const auto& [key, password] : plain) {
            update.bind(QStringLiteral("haslo"), passwordDigest(password));
            update.bind(QStringLiteral("oper_pk"), key);
            update.execute();
        }
    });

    // Right 18 restricts the tool card; earlier versions of block 81 gave it to every
    // administrator together with rights 19 to 24. Taken back only where it is plainly that
    // grant: an administrator's right 18 written within a minute of his right 24 and neither
    // changed since. A right 18 given on purpose (another time, another level) stays.
    step(QStringLiteral("Uprawnienia administratorów"), [this] {
        // The rule below compares write times, so without this column the step leaves the rights
        // as they are.
        if (!hasColumn(m_transaction, QStringLiteral("OPERDOSTEP"), QStringLiteral("DATA_WPR")))
            return;
        // Example: right 24 written at 10:00:05 and right 18 at 10:00:03 are 2 seconds apart, so
        // right 18 is deleted. At a distance of 60 seconds or more it stays.
        Statement(
            m_transaction,
            QStringLiteral("delete from operdostep d where d.operdefdostep_pk = 18 and d.data_pop is null "
                           "and exists (select 1 from oper o where o.oper_pk = d.oper_pk and o.poziom = 0) "
                           "and exists (select 1 from operdostep x where x.oper_pk = d.oper_pk "
                           "and x.operdefdostep_pk = 24 and x.data_pop is null "
                           "and abs(datediff(second from x.data_wpr to d.data_wpr)) < 60)"))
            .execute();
    });

    // Cached stock of an older database is not to be trusted: recalculated at the first
    // activation of the main window.
    step(QStringLiteral("Przeliczenie stanów przy pierwszym uruchomieniu"), [this] {
        if (hasColumn(m_transaction, QStringLiteral("KONFIG"), QStringLiteral("KONTROLA_DATA")))
            Statement(m_transaction, QStringLiteral("update konfig set kontrola_data = null")).execute();
    });

    // Must come after the other steps to cover what they did. A difference counts as an error,
    // which keeps run() from applying the schema extension, but it does not stop the version from
    // being stored. A "before" value of -1 in the log means that no totals were taken.
    step(QStringLiteral("Kontrola dokumentów i pozycji"), [this] {
        m_after = MovementTotals::read(m_transaction);
        write(QStringLiteral("Dokumenty: przed %1, po %2. Pozycje: przed %3, po %4.")
                  .arg(m_before ? m_before->documents : -1)
                  .arg(m_after->documents)
                  .arg(m_before ? m_before->lines : -1)
                  .arg(m_after->lines));
        if (!m_before)
            return;
        const QStringList differences = MovementTotals::differences(*m_before, *m_after);
        if (differences.isEmpty())
            return;
        ++m_errors;
        write(kDataCheckFailedText + u'\n' + differences.join(u'\n'), true);
    });

    // Further maintenance of a finished upgrade (fresh index statistics) belongs here, as the
    // last step before the final version is stored.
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
    // Version numbers may have gaps. From version 80 with blocks 81 and 83 and target 83, last
    // becomes 83 and 82 is skipped below. With no block to run it stays 0, and neither backup nor
    // preparation takes place.
    int last = 0;
    for (int version = first; version <= m_target; ++version)
        if (m_script.block(version))
            last = version;
    if (last > 0 && prepare()) {
        for (int version = first; version <= m_target; ++version) {
            const std::optional<QStringList> lines = m_script.block(version);
            if (!lines)
                continue;
            if (onBlock)
                onBlock(version, first, m_target);
            write(QStringLiteral("AKTUALIZYJE DO WERSJI = %1").arg(version));
            write({});
            write({});
            if (!runBlock(version, *lines, version == last))
                break;
            // Moves on just after runBlock() has returned true, so after a lost connection
            // currentVersion() still names the last block that was worked through.
            m_current = version;
            write({});
            write({});
            for (int k = 0; k < 3; ++k)
                write(kSeparator);
        }
    }
    setStatus(QStringLiteral("Liczba błędów: %1").arg(m_errors));
    // The extension builds on the complete data model, so it needs a run without errors, a script
    // that reaches at least the version this program expects, and a database that has arrived
    // there.
    if (m_errors == 0 && !m_connectionLost && m_target >= kSchemaVersion && m_current >= m_target) {
        // Our own objects beyond the data model come after its last version (only a failure is
        // logged: the log is the data model's).
        try {
            applySchemaExtension(m_attachment);
        } catch (const DbError& e) {
            if (e.isConnectionLost())
                lostConnection(e.message());
            else
                ++m_errors;
            write(e.message(), true);
            setStatus(QStringLiteral("Liczba błędów: %1").arg(m_errors));
        }
    }
    if (m_errors == 0)
        refreshIndexStatistics(m_attachment); // blocks rebuild indexes and move many rows
    // Set on each normal return, also after errors or a lost connection: it says the run is over,
    // not that it succeeded. errorCount() and connectionLost() tell the result.
    m_finished = true;
}

// Reorders the block so that its version update comes last, skips what an earlier run committed,
// and lets the runner execute the rest. For the last block it then runs finish() and stores the
// version itself. False is returned just for a lost connection; failed statements are counted and
// the result is still true.
bool SchemaUpgrade::runBlock(int version, const QStringList& lines, bool last)
{
    QList<ScriptStatement> statements = ScriptRunner::split(lines.join(u'\n'));

    // The block's own version update (and the commit after it) goes last: the version is then
    // stored only after the block's work, in the same way whether its statements succeed or not.
    static const QRegularExpression versionUpdate(
        QStringLiteral("^UPDATE\\s+WERSJA\\s+SET\\s+NR_WERSJI\\s*=\\s*(\\d+)$"),
        QRegularExpression::CaseInsensitiveOption);
    // In block 81 the list [update to 81, COMMIT, A, COMMIT] becomes [A, COMMIT] with the first
    // two held in moved. The pattern is anchored and the number must equal the block's, so an
    // update to another version stays in place.
    QList<ScriptStatement> moved;
    for (qsizetype i = 0; i < statements.size(); ++i) {
        const QRegularExpressionMatch m = versionUpdate.match(statements[i].text);
        if (!m.hasMatch() || m.captured(1).toInt() != version)
            continue;
        moved << statements.takeAt(i);
        // After the first takeAt() the following statement has moved to index i. If it is not a
        // COMMIT, one is made up with the update's line number, so that moved ends with a commit.
        if (i < statements.size() && statements[i].text == u"COMMIT")
            moved << statements.takeAt(i);
        else
            moved << ScriptStatement{QStringLiteral("COMMIT"), moved.front().line};
        break;
    }
    // The last block stores its version by hand, after the closing checks (below).
    if (!last)
        statements.append(moved);

    // Used by the runner and for the hand-run statements of the last block, so both appear in the
    // log in one form and under one running number.
    auto logStatement = [this](const ScriptStatement& st) {
        setStatus(QStringLiteral("Liczba błędów: %1   Wykonuje operacje nr %2")
                      .arg(m_errors)
                      .arg(m_statementNumber));
        ++m_statementNumber;
        write({});
        write(kStatementHead);
        write(st.text);
        write(kStatementFoot);
    };

    ScriptRunner runner(m_attachment, m_transaction);
    if (version == m_resumeVersion && m_resumeAfter >= 0) {
        // Positions count from 0 in the reordered list. A recorded 4 means statements 0 to 4 are
        // done: the runner starts at 5 and five are reported as skipped. The upper limit covers a
        // list that is now shorter than the recorded position.
        runner.startAt = std::min<qsizetype>(m_resumeAfter + 1, statements.size());
        m_skipped += int(runner.startAt);
        write(QStringLiteral(
                  "Wznowienie przerwanej aktualizacji: pominięto %1 instrukcji tej wersji, wykonanych i "
                  "zatwierdzonych przed przerwaniem.")
                  .arg(runner.startAt));
    }
    runner.onStatement = logStatement;
    runner.onError = [this](const ScriptStatement&, const DbError& error) {
        if (error.isConnectionLost()) {
            lostConnection(error.message());
            return;
        }
        ++m_errors;
        write({});
        write(error.message(), true);
    };
    // Ties the position to the work: the row is written just before the commit and becomes
    // permanent together with the statements it covers.
    runner.beforeCommit = [this, version](qsizetype through) { writeProgress(version, through); };
    // A new trigger is active unless it says otherwise, so one created by this block would fire on
    // the block's later data statements. It is switched off as soon as it exists.
    runner.onExecuted = [this](const ScriptStatement& st) {
        const QSet<QString> created = createdTriggers(st.text);
        if (!created.isEmpty())
            switchOffTriggers(created.values());
    };
    if (runner.run(statements).connectionLost || m_connectionLost)
        return false;
    if (!last)
        return true;

    finish();
    // Without the closing steps the version must not move. Returning here leaves both the old
    // version and the progress table for the next start.
    if (m_connectionLost)
        return false;
    // The version and the end of the progress record are committed together.
    for (const ScriptStatement& st : std::as_const(moved))
        logStatement(st);
    try {
        // The COMMIT entries are logged but not executed here. Running them would separate the
        // version update from the removal of the progress table, and a break between the two would
        // leave a finished database with a leftover record.
        for (const ScriptStatement& st : std::as_const(moved))
            if (st.text != u"COMMIT")
                Statement(m_transaction, st.text).execute();
        Statement(m_transaction, QStringLiteral("drop table %1").arg(kProgressTable)).execute();
        m_transaction.commit();
    } catch (const DbError& e) {
        try {
            // Undoes both changes together, so the old version and the progress record remain as a
            // matching pair.
            m_transaction.rollback();
        } catch (const DbError&) {
        }
        if (e.isConnectionLost()) {
            lostConnection(e.message());
            return false;
        }
        ++m_errors;
        write({});
        write(e.message(), true);
    }
    return true;
}

// ------------------------------------------------------------------------------------------------

UpgradeScript builtInUpgradeScript()
{
    // When the resource cannot be opened the script is empty and its targetVersion() is 0.
    QFile file(QStringLiteral(":/sql/upgrade/aktualizacja.sql"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return UpgradeScript::fromText(QString::fromUtf8(file.readAll()));
}

// The checks run from cheap to costly, and each early return happens before any upgrade work. The
// versions then decide: a newer database is refused, an equal one just gets the extension, an
// older one goes to the window.
UpgradeEntry::Outcome UpgradeEntry::run(Attachment& attachment, Transaction& transaction) const
{
    auto message = [this](const QString& text) {
        if (showMessage)
            showMessage(text);
    };
    const QString workingDirectory = QDir::currentPath();
    // The destructor puts the working directory back on each way out, exceptions included, in case
    // one of the callbacks changes it.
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
    // A missing or empty resource, a temporary file that cannot be created and a short write all
    // end in the same outcome. The flush is needed because the file is read back through a second
    // handle, which would not see data still buffered in this one.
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

    // 0 stands for "no marker with a number". It has to be caught before the comparison below,
    // where a database at version 0 would pass for up to date.
    if (script.targetVersion() == 0) {
        message(kNoVersionText);
        return Outcome::NoVersion;
    }
    const int current = schemaVersion(transaction);
    if (current > script.targetVersion()) {
        message(newerSchemaMessage(current, script.targetVersion()));
        return Outcome::Newer;
    }
    if (current == script.targetVersion()) {
        // A database at the data model's version may still lack our own objects (or newer ones).
        if (transaction.isActive())
            transaction.commit();
        applySchemaExtension(attachment);
        return Outcome::UpToDate;
    }

    // The upgrade lives in this function's frame, so showWindow must not return while the window
    // can still use it.
    SchemaUpgrade upgrade(attachment, transaction, script, current);
    upgrade.backup = backup;
    if (showWindow)
        showWindow(upgrade);
    if (upgrade.connectionLost())
        return Outcome::ConnectionLost;
    // Runs whether or not the operator started the upgrade: closing the window without a run also
    // commits and reconnects.
    if (attachment.isConnected()) {
        if (transaction.isActive())
            transaction.commit();
        if (reconnect)
            reconnect();
    }
    return Outcome::WindowClosed;
}

} // namespace stelmar::db
