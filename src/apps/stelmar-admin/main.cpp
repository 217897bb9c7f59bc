// stelmar-admin: database chores for administrators and scripts, without a window.

#include "archivecommands.h"
#include "core/app/konfig.h"
#include "core/app/terminationsignals.h"
#include "db/app/cribgenerator.h"
#include "db/app/databasecheck.h"
#include "db/app/stockrecalculation.h"
#include "db/firebird/dberror.h"
#include "db/firebird/embeddedruntime.h"
#include "db/firebird/statement.h"
#include "db/schema/indexstatistics.h"
#include "db/schema/schema.h"
#include "db/schema/upgrade.h"
#include "exchangecommands.h"
#include "paragoncommand.h"
#include "reportcommand.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>
#include <cstdio>
#include <limits>
#include <mutex>
#include <stop_token>
#include <unistd.h>

using namespace stelmar;
using namespace stelmar::db;

namespace {

// Created at the first call and shared by all commands; the archive commands get the same stream
// passed in, so lines come out in the order they were written.
QTextStream& out()
{
    static QTextStream s(stdout);
    return s;
}

QTextStream& err()
{
    static QTextStream s(stderr);
    return s;
}

// Returns 1, so that a caller can report and leave in one statement: return fail(...). Where
// another exit code is wanted, the result is dropped.
int fail(const QString& message)
{
    err() << "stelmar-admin: " << message << Qt::endl;
    return 1;
}

// What a SIGINT or SIGTERM does while a job runs that can be broken off cleanly: the job is asked
// to stop and the statement running on its attachment is cancelled; the job then undoes its work
// (a half-built file removed, a transaction rolled back) and the program ends with 128 + signal.
// Outside such a job the program ends at once, as a killed process: Firebird keeps nothing
// uncommitted.
class Interruption
{
public:
    // Takes over the watcher's handler for as long as this object lives. The handler captures
    // this, which is why the destructor has to replace it.
    explicit Interruption(TerminationWatcher& watcher) : m_watcher(watcher)
    {
        m_watcher.setOnSignal([this](int signo) {
            // Held through the whole handler, the cancel included. setTarget(nullptr) therefore
            // waits until a cancel under way has finished, and the attachment cannot be cleared
            // from under it.
            std::lock_guard lock(m_mutex);
            // quitAtOnce does not return, so the lines below run only for an armed job.
            if (!m_armed)
                quitAtOnce(signo);
            // Both are needed: the token is seen by code that looks at it between statements,
            // while the cancel breaks off a statement that is already running in the engine.
            m_stop.request_stop();
            if (m_target)
                m_target->cancelOperation();
        });
    }
    // The watcher outlives this object, so it gets back a handler that captures nothing.
    ~Interruption()
    {
        m_watcher.setOnSignal([](int signo) { quitAtOnce(signo); });
    }

    // While armed, a signal stops the job instead of ending the process.
    void arm()
    {
        // There is no way back: once armed, a signal no longer ends the process by itself for the
        // rest of the run.
        std::lock_guard lock(m_mutex);
        m_armed = true;
    }
    // The attachment whose running statement a signal cancels (nullptr: none).
    void setTarget(Attachment* att)
    {
        // The attachment is borrowed, not owned. Clearing it leaves the job armed: a signal then
        // still requests a stop but has no statement to cancel.
        std::lock_guard lock(m_mutex);
        m_target = att;
    }
    // Each token shares the state of m_stop, so one handed out before the signal sees the request
    // as well.
    std::stop_token token() const { return m_stop.get_token(); }
    // Zero, read as false, means that no signal has come; the error handlers in main use this to
    // tell an interruption from a real failure.
    int signal() const { return m_watcher.received(); }
    int exitCode() const { return terminationsignals::exitCodeFor(signal()); }

    // Static, because the watcher needs it before an Interruption exists and after it is gone. It
    // uses write and _exit, so no destructors or exit handlers run and buffered stream text is not
    // flushed.
    static void quitAtOnce(int signo)
    {
        const QByteArray text = QStringLiteral("\nstelmar-admin: przerwano (%1).\n")
                                    .arg(terminationsignals::nameOf(signo))
                                    .toUtf8();
        // The result is of no use, as the process ends on the next line; the variable only keeps
        // the compiler from warning about an ignored return value.
        [[maybe_unused]] const auto written = ::write(STDERR_FILENO, text.constData(), size_t(text.size()));
        ::_exit(terminationsignals::exitCodeFor(signo));
    }

private:
    // A reference: the watcher has to be created before this object and destroyed after it, as the
    // order of declarations in main ensures.
    TerminationWatcher& m_watcher;
    // Guards m_target and m_armed, which are set by the job and read by the signal handler.
    std::mutex m_mutex;
    // A stop request cannot be withdrawn, so one object serves one job.
    std::stop_source m_stop;
    Attachment* m_target = nullptr;
    bool m_armed = false;
};

const char* const kUsage =
    "Użycie: stelmar-admin POLECENIE BAZA [opcje]\n"
    "Polecenia:\n"
    "  create-db BAZA [--reset-guard N]   nowa baza w aktualnej wersji schematu\n"
    "  version BAZA                       wersja schematu bazy\n"
    "  recalc BAZA                        przeliczenie stanów magazynowych\n"
    "  upgrade BAZA [--no-backup] [--archive-dir F]   aktualizacja schematu do bieżącej\n"
    "                                     wersji (przed nią kopia gbak obok bazy)\n"
    "  statistics BAZA                    odświeżenie statystyk (selektywności) indeksów\n"
    "  check BAZA                         zgodność stanów, partii, przesunięć i numerów\n"
    "  generate BAZA --tools N --lines M --seed S [--append] [--inspections]\n"
    "                                     [--invoices F [--invoice-year R]]\n"
    "                                     przykładowa narzędziownia (z przeglądami przyrządów,\n"
    "                                     z fakturami i korektami)\n"
    "  backup BAZA KATALOG [--overwrite] [--gbak PROGRAM]   kopia dnia, sprawdzona\n"
    "  restore PLIK.gbk BAZA [--gbak PROGRAM]   odtworzenie (poprzednia baza zachowana)\n"
    "  report BAZA NAZWA [--param KLUCZ=WARTOŚĆ]... --out PLIK.xlsx|.pdf|.csv   raport\n"
    "  report --list                      raporty i ich parametry\n"
    "  paragon BAZA WYD_PK                paragon fiskalny zapisanej umowy wynajmu na drukarce\n"
    "                                     fiskalnej stanowiska ([DRUKARKA_FISKALNA] PORT)\n"
    "%1"
    "BAZA: ścieżka pliku (baza wbudowana) albo serwer:ścieżka; istniejący plik\n"
    "o takiej nazwie jest zawsze plikiem lokalnym, inet://serwer/ścieżka zawsze serwerem.\n"
    "Hasło bazy: --password-file PLIK albo zmienna STELMAR_DB_PASSWORD.\n";

// backup BAZA KATALOG, restore PLIK.gbk BAZA (archivecommands.cpp).
int archiveCommand(const QStringList& args, const QString& user, const QString& passwordFile,
                   const QString& gbak, bool overwrite)
{
    // The caller has checked that there are three arguments and that the first is backup or
    // restore. The database is the second argument of backup but the third of restore; the
    // remaining one is the directory or the backup file.
    const bool backup = args[0] == QLatin1String("backup");
    QString passwordError;
    QString passwordWarning;
    ArchiveCommandOptions options;
    options.database = parseConnectionString(backup ? args[1] : args[2]);
    options.database.user = user;
    // An explicit --password-file wins over the environment.
    options.database.password = commandLinePassword(passwordFile, &passwordError, &passwordWarning);
    // An error with the password ends the command before anything is opened; a warning is only
    // printed and the work goes on.
    if (!passwordError.isEmpty())
        return fail(passwordError);
    if (!passwordWarning.isEmpty())
        err() << "stelmar-admin: " << passwordWarning << Qt::endl;
    options.gbak = gbak;
    options.overwrite = overwrite;
    return backup ? runBackupCommand(options, args[2], out(), err())
                  : runRestoreCommand(options, args[1], out(), err());
}

// Exit code 1 when an index failed (each failure is on stderr).
int printStatisticsRefresh(const IndexStatisticsRefresh& refresh)
{
    // One index that failed does not hide the others: each failure gets its own line, and the
    // count of refreshed indexes is printed in any case.
    for (const QString& failure : refresh.failures)
        err() << "stelmar-admin: " << failure << Qt::endl;
    out() << "Odświeżono statystyki indeksów: " << refresh.refreshed << " (" << refresh.milliseconds << " ms)"
          << Qt::endl;
    return refresh.failures.isEmpty() ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    // Before any thread exists (the engine's threads inherit the mask): SIGINT and SIGTERM come to
    // our watcher instead of the embedded engine's handlers.
    terminationsignals::block();
    TerminationWatcher watcher([](int signo) { Interruption::quitAtOnce(signo); });
    QString runtimeError;
    if (ensureFirebirdEnvironment(&runtimeError).isEmpty())
        return fail(runtimeError);
    // Reports draw their printouts and charts: they need an application with a display of its own.
    if (argc > 1 && qstrcmp(argv[1], "report") == 0)
        return runReportCommand(argc, argv);
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("stelmar-admin"));

    QCommandLineParser parser;
    const QString usageText = QString::fromUtf8(kUsage).arg(QString::fromUtf8(kExchangeUsage));
    parser.setApplicationDescription(usageText);
    parser.addHelpOption();
    parser.addPositionalArgument(
        QStringLiteral("polecenie"),
        QStringLiteral("create-db, version, recalc, upgrade, statistics, check, generate, paragon"));
    parser.addPositionalArgument(QStringLiteral("baza"), QStringLiteral("ścieżka albo serwer:ścieżka"));
    const QCommandLineOption user(QStringLiteral("user"), QStringLiteral("Użytkownik bazy (SYSDBA)."),
                                  QStringLiteral("nazwa"), QStringLiteral("SYSDBA"));
    const QCommandLineOption passwordFile(QStringLiteral("password-file"),
                                          QStringLiteral("Plik z hasłem bazy."), QStringLiteral("plik"));
    const QCommandLineOption resetGuard(QStringLiteral("reset-guard"),
                                        QStringLiteral("Liczba, której wymaga procedura czyszczenia danych."),
                                        QStringLiteral("N"));
    const QCommandLineOption tools(QStringLiteral("tools"), QStringLiteral("Liczba kartotek narzędzi."),
                                   QStringLiteral("N"), QStringLiteral("1000"));
    const QCommandLineOption lines(QStringLiteral("lines"), QStringLiteral("Liczba pozycji dokumentów."),
                                   QStringLiteral("M"), QStringLiteral("20000"));
    const QCommandLineOption seed(QStringLiteral("seed"), QStringLiteral("Ziarno generatora."),
                                  QStringLiteral("S"), QStringLiteral("1"));
    const QCommandLineOption gbak(QStringLiteral("gbak"),
                                  QStringLiteral("Program gbak (domyślnie ARCHIWIZER)."),
                                  QStringLiteral("program"));
    const QCommandLineOption overwrite(QStringLiteral("overwrite"),
                                       QStringLiteral("Zastąp dzisiejszą kopię, gdy już istnieje."));
    const QCommandLineOption inspections(
        QStringLiteral("inspections"),
        QStringLiteral("generate: przyrządy z grupami badań, terminami kontroli "
                       "i przeglądami"));
    const QCommandLineOption invoices(
        QStringLiteral("invoices"), QStringLiteral("generate: liczba faktur sprzedaży (i około 5 % korekt)."),
        QStringLiteral("F"), QStringLiteral("0"));
    const QCommandLineOption invoiceYear(
        QStringLiteral("invoice-year"),
        QStringLiteral("generate: rok wszystkich faktur (domyślnie lata dokumentów)."), QStringLiteral("R"),
        QStringLiteral("0"));
    const QCommandLineOption append(QStringLiteral("append"),
                                    QStringLiteral("Dopisz narzędziownię do bazy, która ma już kartoteki."));
    const QCommandLineOption noBackup(QStringLiteral("no-backup"),
                                      QStringLiteral("upgrade: bez kopii bazy (gbak) przed aktualizacją."));
    const QCommandLineOption archiveDir(
        QStringLiteral("archive-dir"),
        QStringLiteral("upgrade: folder kopii przed aktualizacją (domyślnie obok bazy)."),
        QStringLiteral("folder"));
    const QCommandLineOption model(
        QStringLiteral("model"),
        QStringLiteral("kolektor-*: model kolektora (domyślnie z parametrów programu)."),
        QStringLiteral("M"));
    const QCommandLineOption appendRows(
        QStringLiteral("dopisz"), QStringLiteral("import-dbf: dopisz do tabeli, która ma już wiersze."));
    parser.addOptions({user, passwordFile, resetGuard, tools, lines, seed, gbak, overwrite, append,
                       inspections, noBackup, archiveDir, model, appendRows, invoices, invoiceYear});
    parser.process(app);

    const QStringList args = parser.positionalArguments();
    if (args.size() == 3 && (args[0] == QLatin1String("backup") || args[0] == QLatin1String("restore")))
        return archiveCommand(args, parser.value(user), parser.value(passwordFile), parser.value(gbak),
                              parser.isSet(overwrite));
    const bool paragon = args.size() == 3 && args[0] == QLatin1String("paragon");
    const bool exchangeCommand = isExchangeCommand(args.value(0));
    if (args.size() != 2 && !paragon && !(exchangeCommand && args.size() >= 2)) {
        err() << usageText;
        return 2;
    }
    const QString command = args[0];

    ConnectionParams params = parseConnectionString(args[1]);
    params.user = parser.value(user);
    // An explicit --password-file wins over the environment.
    QString passwordError;
    QString passwordWarning;
    params.password = commandLinePassword(parser.value(passwordFile), &passwordError, &passwordWarning);
    if (!passwordError.isEmpty())
        return fail(passwordError);
    if (!passwordWarning.isEmpty())
        err() << "stelmar-admin: " << passwordWarning << Qt::endl;
    Interruption interruption(watcher);

    auto number = [&](const QCommandLineOption& opt, qint64 min) -> std::optional<qint64> {
        bool ok = false;
        const qint64 v = parser.value(opt).toLongLong(&ok);
        if (!ok || v < min)
            return std::nullopt;
        return v;
    };

    try {
        QElapsedTimer timer;
        timer.start();
        if (command == QLatin1String("create-db")) {
            if (params.isEmbedded() && QFileInfo::exists(params.path))
                return fail(QStringLiteral("Plik %1 już istnieje.").arg(params.path));
            SchemaOptions options;
            if (parser.isSet(resetGuard)) {
                const auto guard = number(resetGuard, 1);
                if (!guard || *guard > std::numeric_limits<qint32>::max()) // KONFIG.ZERUJ_DANE_KOD is INTEGER
                    return fail(QStringLiteral("--reset-guard wymaga liczby dodatniej."));
                options.resetGuard = *guard;
            }
            options.stop = interruption.token();
            interruption.arm();
            Attachment att = createDatabase(params, options);
            out() << "Utworzono bazę " << params.databaseString() << " w wersji " << kSchemaVersion << " ("
                  << timer.elapsed() << " ms)" << Qt::endl;
        } else if (command == QLatin1String("version")) {
            Attachment att = Attachment::connect(params);
            Transaction tr(att, TransactionOptions{.readOnly = true});
            const int version = schemaVersion(tr);
            out() << version << Qt::endl;
            if (version > kSchemaVersion)
                return fail(newerSchemaMessage(version));
        } else if (command == QLatin1String("recalc")) {
            Attachment att = Attachment::connect(params);
            {
                Transaction check(att, TransactionOptions{.readOnly = true});
                requireSupportedSchema(check); // a damaged or newer database is refused, not recalculated
            }
            interruption.setTarget(&att);
            interruption.arm();
            // Another workstation posting a document meanwhile makes a try fail with an update
            // conflict (nothing stored): tried again a few times, as the window's runner does.
            RecalculationRetry retry;
            retry.beforeRetry = [&](int attempt, const DbError& e) {
                if (interruption.signal())
                    throw DbError(QStringLiteral("Przerwano przeliczanie stanów."));
                err() << "stelmar-admin: baza zajęta (" << e.message().section(QLatin1Char('\n'), 0, 0)
                      << "), ponawiam przeliczenie (próba " << attempt + 1 << " z " << retry.attempts << ")"
                      << Qt::endl;
            };
            try {
                recalculateStockRetrying(att, QDate::currentDate(), retry);
            } catch (const RecalculationBusy& e) {
                interruption.setTarget(nullptr);
                return fail(QString::fromUtf8(e.what()));
            }
            interruption.setTarget(nullptr);
            out() << "Przeliczono stany magazynowe (" << timer.elapsed() << " ms)" << Qt::endl;
            // The stock is stored: an index that could not be refreshed is reported, not a failure.
            printStatisticsRefresh(refreshIndexStatistics(att));
        } else if (command == QLatin1String("check")) {
            // One snapshot: the sums, balances and links are of one moment, whatever is saved
            // meanwhile. Each discrepancy on a line, then their count; exit code 1 when any.
            Attachment att = Attachment::connect(params);
            TransactionOptions options;
            options.isolation = TransactionOptions::Isolation::Snapshot;
            options.readOnly = true;
            Transaction tr(att, options);
            requireSupportedSchema(tr);
            const QStringList discrepancies = checkDatabase(tr);
            for (const QString& line : discrepancies)
                out() << line << Qt::endl;
            out() << "Niezgodności: " << discrepancies.size() << Qt::endl;
            return discrepancies.isEmpty() ? 0 : 1;
        } else if (command == QLatin1String("statistics")) {
            Attachment att = Attachment::connect(params);
            return printStatisticsRefresh(refreshIndexStatistics(att));
        } else if (command == QLatin1String("upgrade")) {
            // The same runner as at the program's start, without the window: the log goes to
            // stdout, the count of failed statements ends it and decides the exit code.
            Attachment att = Attachment::connect(params);
            Transaction tr(att);
            int errors = 0;
            UpgradeEntry entry;
            if (!parser.isSet(noBackup))
                entry.backup = UpgradeBackup{params, parser.value(archiveDir), parser.value(gbak)};
            entry.showMessage = [](const QString& message) { out() << message << Qt::endl; };
            entry.showWindow = [&](SchemaUpgrade& upgrade) {
                upgrade.onLog = [](const QString& text, bool) { out() << text << Qt::endl; };
                upgrade.run();
                errors = upgrade.errorCount();
                if (!upgrade.connectionLost())
                    out() << SchemaUpgrade::kFinishedText << Qt::endl;
            };
            const UpgradeEntry::Outcome outcome = entry.run(att, tr);
            if (outcome == UpgradeEntry::Outcome::UpToDate)
                out() << "Baza jest w aktualnej wersji " << schemaVersion(tr) << "." << Qt::endl;
            if (outcome == UpgradeEntry::Outcome::ConnectionLost)
                errors = std::max(errors, 1);
            else if (outcome != UpgradeEntry::Outcome::WindowClosed &&
                     outcome != UpgradeEntry::Outcome::UpToDate)
                return 1;
            out() << "Liczba błędów: " << errors << Qt::endl;
            return errors == 0 ? 0 : 1;
        } else if (paragon) {
            return runParagonCommand(params, args[2], out(), err());
        } else if (command == QLatin1String("generate")) {
            const auto t = number(tools, 1);
            const auto l = number(lines, 1);
            const auto s = number(seed, 0);
            if (!t || !l || *t > 10'000'000 || *l < *t)
                return fail(
                    QStringLiteral("--tools i --lines wymagają liczb dodatnich, pozycji co najmniej tyle co "
                                   "narzędzi."));
            if (!s)
                return fail(QStringLiteral("--seed wymaga liczby całkowitej nieujemnej."));
            const auto f = number(invoices, 0);
            const auto r = number(invoiceYear, 0);
            if (!f || *f > 10'000'000 || !r || (*r != 0 && (*r < 1900 || *r > 9999)))
                return fail(QStringLiteral("--invoices wymaga liczby nieujemnej, --invoice-year roku."));
            const CribSize size{int(*t), *l,     quint64(*s), parser.isSet(append), parser.isSet(inspections),
                                int(*f), int(*r)};
            int lastPercent = -1;
            auto progress = [&](qint64 done, qint64 all) {
                const int percent = int(done * 100 / std::max<qint64>(1, all));
                if (percent != lastPercent)
                    err() << "\r" << percent << "%" << Qt::flush;
                lastPercent = percent;
            };
            // All or nothing. A new embedded file is built under a temporary name (schema, crib,
            // forced writes back on) and renamed into place at the end; an existing database gets
            // the whole crib in one transaction, its forced writes untouched. A signal, an error or
            // a killed process leaves the database as it was.
            const bool newFile =
                params.isEmbedded() && !QFileInfo::exists(params.path) && !QFileInfo(params.path).isSymLink();
            ConnectionParams target = params;
            if (newFile)
                target.path = temporaryDatabasePath(params.path);
            CribSummary sum;
            interruption.arm();
            try {
                SchemaOptions schema;
                schema.stop = interruption.token();
                Attachment att = newFile ? buildDatabaseFile(target, schema) : Attachment::connect(target);
                if (!newFile) {
                    Transaction check(att, TransactionOptions{.readOnly = true});
                    requireSupportedSchema(check); // a damaged or newer database is refused
                }
                interruption.setTarget(&att);
                sum = generateCrib(att, size, progress, interruption.token());
                interruption.setTarget(nullptr);
                att.disconnect();
                if (newFile) {
                    finishDatabaseFile(target);
                    renameIntoPlace(target.path, params.path);
                }
            } catch (...) {
                interruption.setTarget(nullptr);
                if (newFile)
                    QFile::remove(target.path);
                err() << "\r";
                if (interruption.signal()) {
                    fail(QStringLiteral("przerwano (%1); baza pozostała bez zmian.")
                             .arg(terminationsignals::nameOf(interruption.signal())));
                    return interruption.exitCode();
                }
                throw;
            }
            err() << "\r";
            out() << "Magazyny: " << sum.warehouses << ", narzędzia: " << sum.tools
                  << ", narzędzia składane: " << sum.assembledTools << ", pracownicy: " << sum.employees
                  << ", dokumenty: " << sum.documents << ", pozycje: " << sum.lines;
            if (size.inspections)
                out() << ", przyrządy: " << sum.instruments << ", przeglądy: " << sum.inspections;
            if (size.invoices)
                out() << ", faktury: " << sum.invoices << ", korekty: " << sum.corrections;
            out() << " (" << timer.elapsed() << " ms)" << Qt::endl;
        } else if (exchangeCommand) {
            return runExchangeCommand(
                args, ExchangeCommandOptions{params, parser.value(model), parser.isSet(appendRows)}, out(),
                err());
        } else {
            err() << usageText;
            return 2;
        }
    } catch (const CribRefused& e) {
        return fail(QString::fromUtf8(e.what()) +
                    QStringLiteral(" Aby dopisać drugą narzędziownię, podaj --append."));
    } catch (const DbError& e) {
        if (interruption.signal()) {
            fail(QStringLiteral("przerwano (%1).").arg(terminationsignals::nameOf(interruption.signal())));
            return interruption.exitCode();
        }
        return fail(e.message());
    } catch (const std::exception& e) {
        if (interruption.signal()) {
            fail(QStringLiteral("przerwano (%1).").arg(terminationsignals::nameOf(interruption.signal())));
            return interruption.exitCode();
        }
        return fail(QString::fromUtf8(e.what()));
    }
    return 0;
}
