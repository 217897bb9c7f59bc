// The upgrade window at start-up: a version-70 database upgraded through it, the log, the status
// line and the report mailed to a real mail server on loopback; closing without a run; a failed mail.

#include "db/app/tdmmain.h"
#include "db/firebird/dberror.h"
#include "db/firebird/statement.h"
#include "db/mail/upgradereport.h"
#include "db/schema/schema.h"
#include "db/schema/scriptrunner.h"
#include "db/schema/upgrade.h"
#include "support/fakemessages.h"
#include "support/mailserver.h"
#include "support/testdatabase.h"
#include "ui/app/schemaupgrade.h"
#include "ui/app/tfrmautomat.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <functional>

using namespace stelmar;
using namespace stelmar::db;
using stelmar::ui::TfrmAutomat;

namespace {

// A database at version 2 (the oldest sites) brought to `version` by the start of the built-in script.
ConnectionParams createAtVersion(const QString& path, int version)
{
    // Forced writes are off only while the database is built; the setting is cleared again before
    // returning, so the caller's own connection starts without this override.
    ConnectionParams p;
    p.path = path;
    p.forcedWrites = false;
    Attachment att = Attachment::createDatabase(p);
    // STELMAR_SOURCE_DIR must point at the source tree. If it is unset the path begins at /tests,
    // the open fails and the process aborts.
    QFile file(qEnvironmentVariable("STELMAR_SOURCE_DIR") + QStringLiteral("/tests/db/upgrade/wersja2.sql"));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("wersja2.sql not found");
    // The base script, the upgrade and the version check share this transaction, and the commit
    // below comes after the check.
    Transaction tr(att);
    ScriptRunner runner(att, tr);
    runner.stopOnError = true;
    runner.run(QString::fromUtf8(file.readAll()));
    QStringList lines;
    const UpgradeScript full = builtInUpgradeScript();
    // Copies the script up to the first marker above `version`. For 70, the block marked 70 is
    // kept whole and copying stops at the first marker numbered 71 or more. Lines ahead of the
    // first marker are kept too.
    for (const QString& line : full.lines()) {
        if (UpgradeScript::isMarker(line) && UpgradeScript::markerNumber(line).toInt() > version)
            break;
        lines << line;
    }
    SchemaUpgrade upgrade(att, tr, UpgradeScript(lines), 2);
    upgrade.run();
    // qFatal ends the whole process, because a test started from a half-upgraded database would
    // report misleading failures.
    if (upgrade.errorCount() != 0 || schemaVersion(tr) != version)
        qFatal("the database did not reach version %d", version);
    tr.commit();
    p.forcedWrites.reset();
    return p;
}

// Counts list entries equal to the whole text, not entries containing it, so a heading for version
// 7 would not match one for 72.
int count(const QStringList& lines, const QString& text)
{
    return int(lines.count(text));
}

// Drives the modal window from the event loop: `steps` gets the window once it is shown.
void whenWindowShown(const std::function<void(TfrmAutomat*)>& steps)
{
    // Must be armed before the call that opens the window, since that call does not return until
    // the window closes. The timer has no parent and deletes itself once it fires. `steps` is
    // copied, but the locals it captures by reference have to outlive it.
    auto* poll = new QTimer;
    poll->setInterval(20);
    QObject::connect(poll, &QTimer::timeout, [poll, steps] {
        // The list also holds hidden windows and windows of other types, hence both the cast and
        // the visibility test.
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* window = qobject_cast<TfrmAutomat*>(w);
            if (window && window->isVisible()) {
                // Stopped before the steps run, so they run once even if they let the event loop
                // turn again. deleteLater is needed because the timer is still inside its own
                // signal here.
                poll->stop();
                poll->deleteLater();
                steps(window);
                return;
            }
        }
    });
    poll->start();
}

// Calls `then` from the event loop once the window's run has ended.
void whenRunEnds(TfrmAutomat* window, const std::function<void()>& then, QStringList* statusesSeen)
{
    // Owned by the window, so it cannot tick after the window is gone. The run must already have
    // started: a first tick that finds the window idle counts as the end of the run.
    auto* poll = new QTimer(window);
    poll->setInterval(50);
    QObject::connect(poll, &QTimer::timeout, [=] {
        // Samples the status every 50 ms and drops repeats, so short-lived texts may be missed. It
        // comes before the running test, so the final status is recorded as well.
        if (statusesSeen && (statusesSeen->isEmpty() || statusesSeen->last() != window->statusText()))
            *statusesSeen << window->statusText();
        if (window->isRunning())
            return;
        poll->stop();
        then();
    });
    poll->start();
}

// The texts of the log written in red; a server text of several lines is one entry.
QStringList redParagraphs(TfrmAutomat* window)
{
    // Adjacent red blocks are joined and any other block ends the entry: red, red, black, red
    // gives two entries. An empty block has no fragments, so it counts as not red and also splits.
    QStringList result;
    bool previousRed = false;
    const QTextDocument* doc = window->findChild<QTextEdit*>(QStringLiteral("memMain"))->document();
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        bool red = false;
        for (auto it = block.begin(); !it.atEnd() && !red; ++it)
            red = it.fragment().charFormat().foreground().color() == QColor(Qt::red);
        // previousRed can be true only after an entry was appended, so last() never meets an empty
        // list.
        if (red && previousRed)
            result.last() += u'\n' + block.text();
        else if (red)
            result << block.text();
        previousRed = red;
    }
    return result;
}

// Gives null for an unknown object name. Callers use the result unchecked, so renaming a button in
// the window crashes these tests.
QPushButton* button(TfrmAutomat* window, const char* name)
{
    return window->findChild<QPushButton*>(QString::fromLatin1(name));
}

} // namespace

// Qt Test runs the private slots in the order declared. Each one creates its own database and fake
// messages, so none depends on what another left behind.
class TestTfrmAutomat : public QObject
{
    Q_OBJECT

private slots:
    void upgradeFromVersion70ThroughWindow();
    void upToDateShowsNoWindow();
    void closedWithoutStarting();
    void failedStatementsAndFailedMail();
};

void TestTfrmAutomat::upgradeFromVersion70ThroughWindow()
{
    QTemporaryDir dir;
    const ConnectionParams p = createAtVersion(dir.filePath(QStringLiteral("stara.fdb")), 70);
    test::MailServer server;
    // The working directory holds konfig.ini with the mail settings, as at a site.
    QDir(dir.path()).mkdir(QStringLiteral("praca"));
    const QString work = dir.filePath(QStringLiteral("praca"));
    {
        // The inner scope closes the file, which flushes it to disk before anything reads the
        // settings.
        QFile ini(work + QStringLiteral("/konfig.ini"));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write(QStringLiteral("[POCZTA]\r\nSERWER=127.0.0.1\r\nPORT=%1\r\nADRES=pomoc@stelmar.example\r\n")
                      .arg(server.port())
                      .toLatin1());
    }
    const QString previous = QDir::currentPath();
    // The working directory belongs to the whole process, so it is put back by a destructor, which
    // also runs when a failed check returns early. As `restore` is declared after `dir`, the
    // directory is left before the temporary tree is removed.
    QDir::setCurrent(work);
    struct Restore
    {
        QString path;
        ~Restore() { QDir::setCurrent(path); }
    } restore{previous};

    TdmMain::Settings settings;
    settings.konfig.path = p.path;
    settings.konfig.user = QStringLiteral("SYSDBA");
    TdmMain dm(settings);
    QCOMPARE(dm.connect(), TdmMain::ConnectResult::Connected);
    const Transaction* before = &dm.trMain();
    test::FakeMessages messages;

    // The callbacks only record values and the checks follow once the window has closed. A failing
    // QCOMPARE returns from the function it stands in, so inside a lambda it would skip the
    // remaining steps and leave the modal window open.
    QString page1Text;
    // Starts at the value the check rejects, as do okEnabledWhileRunning and the two progress
    // numbers, so a callback that never ran cannot pass for success.
    bool mailVisibleOnPage1 = true;
    bool closedWhileRunning = false;
    bool okEnabledWhileRunning = true;
    QString logAfterRun, statusAfterRun, logAfterMail;
    int progressValue = -1, progressMaximum = -1;
    QStringList shownAfterRun;
    QStringList statuses;
    whenWindowShown([&](TfrmAutomat* w) {
        page1Text = w->findChild<QLabel*>(QStringLiteral("lbUwaga"))->text();
        mailVisibleOnPage1 = button(w, "btnMail")->isVisible();
        button(w, "btnRozpocznij")->click();
        // Read straight after the click, which has to return while the run is still going for this
        // to mean anything.
        okEnabledWhileRunning = button(w, "btOK")->isEnabled();
        w->reject(); // refused while the blocks run
        closedWhileRunning = !w->isVisible();
        whenRunEnds(
            w,
            [&, w] {
                // Log, status and messages are saved before the mail button is clicked, because
                // sending replaces the log with the mail dialogue and adds a message.
                logAfterRun = w->logText();
                statusAfterRun = w->statusText();
                auto* bar = w->findChild<QProgressBar*>(QStringLiteral("pbPostep"));
                progressValue = bar->value();
                progressMaximum = bar->maximum();
                shownAfterRun = messages.texts();
                button(w, "btnMail")->click(); // the mail dialogue runs to its end here
                logAfterMail = w->logText();
                // Closes the window, which lets runSchemaUpgrade return.
                button(w, "btOK")->click();
            },
            &statuses);
    });
    QVERIFY(ui::runSchemaUpgrade(dm, messages));

    QCOMPARE(page1Text, TfrmAutomat::kWarningText);
    QVERIFY(!mailVisibleOnPage1);
    QVERIFY(!closedWhileRunning);
    QVERIFY(!okEnabledWhileRunning);
    QCOMPARE(schemaVersion(dm.trMain()), 96);
    // Only the addresses are compared; `before` is not dereferenced, as the old transaction may no
    // longer exist.
    QVERIFY(&dm.trMain() != before); // connected again afterwards
    QCOMPARE(messages.unexpected(), 0);
    QCOMPARE(shownAfterRun, QStringList{SchemaUpgrade::kFinishedText});
    QCOMPARE(messages.texts(), (QStringList{SchemaUpgrade::kFinishedText, TfrmAutomat::kMailSentText}));

    // The log as the window showed it after the run.
    const QStringList log = logAfterRun.split(u'\n');
    // value() yields an empty string past the end, so a short log fails the comparison instead of
    // crashing.
    QCOMPARE(log.value(0), SchemaUpgrade::kStartLine);
    QCOMPARE(log.value(3), QStringLiteral("AKTUALIZYJE DO WERSJI = 72"));
    QCOMPARE(count(log, QStringLiteral("AKTUALIZYJE DO WERSJI = 71")), 0);
    for (int v = 72; v <= 96; ++v)
        QCOMPARE(count(log, QStringLiteral("AKTUALIZYJE DO WERSJI = %1").arg(v)), 1);
    // Three separator lines for each of the 25 blocks from 72 to 96, 75 in all.
    QCOMPARE(count(log, SchemaUpgrade::kSeparator), 3 * 25);
    const int statements = count(log, SchemaUpgrade::kStatementHead);
    QVERIFY(statements > 25);
    // Equal counts show that no statement was opened in the log without being closed.
    QCOMPARE(count(log, SchemaUpgrade::kStatementFoot), statements);
    QCOMPARE(statusAfterRun, QStringLiteral("Liczba błędów: 0"));
    // Progress counts versions, 96 - 70 = 26, while the log has 25 headings because 71 writes
    // none.
    QCOMPARE(progressMaximum, 26); // versions 71 to 96
    QCOMPARE(progressValue, 26);
    static const QRegularExpression running(
        QStringLiteral("^Liczba błędów: 0   Wykonuje operacje nr (\\d+)$"));
    for (const QString& s : statuses) {
        // What is left are the texts seen during the run. They must report no errors and an
        // operation number from 1 up to the statements logged, such as "Liczba błędów: 0
        // Wykonuje operacje nr 12".
        if (s.isEmpty() || s == statusAfterRun)
            continue;
        const QRegularExpressionMatch m = running.match(s);
        QVERIFY2(m.hasMatch(), qPrintable(s));
        QVERIFY(m.captured(1).toInt() >= 1 && m.captured(1).toInt() <= statements);
    }

    // The report: the company block, then the log; afterwards the window shows the dialogue.
    const QJsonObject mail = server.mail(1);
    QVERIFY(!mail.isEmpty());
    const ReportCompany company = readReportCompany(dm.trMain());
    QVERIFY(!company.name.isEmpty());
    const QString data = mail.value(u"data").toString();
    QVERIFY(data.startsWith(QStringLiteral("From: pomoc@stelmar.example\r\nTo: pomoc@stelmar.example\r\n"
                                           "Subject: Raport z aktualizacji bazy.\r\n\r\n")));
    const QString body =
        QStringLiteral("Dane firmy nadawcy:\r\n\r\nNAZWA FIRMY:\r\n%1\r\n%2\r\n\r\nNIP:\r\n%3\r\n\r\n\r\n")
            .arg(company.name, company.city, company.nip) +
        QString(logAfterRun).replace(u'\n', QStringLiteral("\r\n")) + QStringLiteral("\r\n");
    // The first blank line ends the headers; adding 4 skips its two CRLF pairs.
    QCOMPARE(data.mid(data.indexOf(QStringLiteral("\r\n\r\n")) + 4), body);
    const QStringList dialogue = logAfterMail.split(u'\n');
    QVERIFY2(dialogue.value(0).startsWith(u"220"), qPrintable(dialogue.value(0)));
    QCOMPARE(dialogue.value(1), QStringLiteral("HELO 127.0.0.1"));
    QVERIFY(dialogue.contains(QStringLiteral("QUIT")));
    QVERIFY(!logAfterMail.contains(QStringLiteral("Cc:")));
}

void TestTfrmAutomat::upToDateShowsNoWindow()
{
    // No window callback is armed here, so a window opened by mistake would block the test rather
    // than pass unnoticed.
    test::TestDatabase db;
    test::FakeMessages messages;
    int reconnects = 0;
    QVERIFY(ui::runSchemaUpgrade(db.attachment(), db.transaction(), messages, {}, [&] {
        ++reconnects;
        return true;
    }));
    QCOMPARE(messages.count(), 0);
    QCOMPARE(reconnects, 0);
    QCOMPARE(schemaVersion(db.transaction()), 96);
}

void TestTfrmAutomat::closedWithoutStarting()
{
    test::TestDatabase db;
    // Only the version number is lowered; the tables stay as they are. That is enough to make the
    // window open, and the commit keeps the number from being lost with the transaction.
    Statement(db.transaction(), QStringLiteral("UPDATE WERSJA SET NR_WERSJI = 95")).execute();
    db.transaction().commit();
    test::FakeMessages messages;
    int reconnects = 0;
    bool mailEnabled = true;
    whenWindowShown([&](TfrmAutomat* w) {
        mailEnabled = button(w, "btnMail")->isEnabled();
        w->close(); // the close box: a cancel, nothing asked
    });
    QVERIFY(ui::runSchemaUpgrade(db.attachment(), db.transaction(), messages, {}, [&] {
        ++reconnects;
        return true;
    }));
    QVERIFY(!mailEnabled);
    QCOMPARE(messages.count(), 0);
    // The reconnect callback runs once the window has been shown, even though no block was
    // executed; with an up-to-date database it is not called.
    QCOMPARE(reconnects, 1);
    QCOMPARE(schemaVersion(db.transaction()), 95);
}

void TestTfrmAutomat::failedStatementsAndFailedMail()
{
    // Block 96 again on a database that has it: its statements fail, are counted and shown in red,
    // the version still moves; then the report cannot reach a mail server.
    test::TestDatabase db;
    Statement(db.transaction(), QStringLiteral("UPDATE WERSJA SET NR_WERSJI = 95")).execute();
    db.transaction().commit();
    test::FakeMessages messages;
    MailReportSettings mail;
    mail.host = QStringLiteral("127.0.0.1");
    mail.port = test::freeLocalPort(); // nothing listens there
    mail.supportAddress = QStringLiteral("pomoc@stelmar.example");
    QString status;
    QString logAfterMail;
    QString logAfterRun;
    QStringList red;
    // Listening from the start, but its port is given to the window only after the first attempt
    // has failed.
    test::MailServer server;
    whenWindowShown([&](TfrmAutomat* w) {
        w->start();
        whenRunEnds(
            w,
            [&, w] {
                status = w->statusText();
                // Taken before the first sendReport, which overwrites the log and its red entries.
                red = redParagraphs(w);
                logAfterRun = w->logText();
                w->sendReport();
                logAfterMail = w->logText();
                // sent again once the mail server is reachable
                w->mailSettings.port = server.port();
                w->sendReport();
                w->reject();
            },
            nullptr);
    });
    // The empty reconnect callback is accepted, and the result is still true although statements
    // failed.
    QVERIFY(ui::runSchemaUpgrade(db.attachment(), db.transaction(), messages, mail, {}));

    static const QRegularExpression errors(QStringLiteral("^Liczba błędów: (\\d+)$"));
    // The pattern allows nothing after the number, so a status still naming a running operation
    // would not match.
    const QRegularExpressionMatch m = errors.match(status);
    QVERIFY2(m.hasMatch(), qPrintable(status));
    QVERIFY(m.captured(1).toInt() > 0);
    // one red paragraph per failed statement: the server's text
    QCOMPARE(red.size(), m.captured(1).toInt());
    // An entry holding the statement heading would mean that ordinary log lines were coloured red
    // or joined to an error.
    for (const QString& text : red)
        QVERIFY2(!text.trimmed().isEmpty() && !text.contains(SchemaUpgrade::kStatementHead),
                 qPrintable(text));
    QCOMPARE(schemaVersion(db.transaction()), 96);
    // In order: the end of the upgrade, the warning about the failed mail, then the confirmation
    // of the second attempt.
    QCOMPARE(messages.count(), 3);
    QCOMPARE(messages.shown().value(2).text, TfrmAutomat::kMailSentText);
    QCOMPARE(messages.shown().value(0).text, SchemaUpgrade::kFinishedText);
    QCOMPARE(messages.shown().value(1).kind, Messages::Kind::Warning);
    QVERIFY2(messages.shown().value(1).text.startsWith(QStringLiteral("Nie udało się wysłać raportu:")),
             qPrintable(messages.shown().value(1).text));
    // nothing was sent: the log holds only the reason
    QVERIFY2(logAfterMail.startsWith(QStringLiteral("Nie można połączyć się z serwerem poczty 127.0.0.1")),
             qPrintable(logAfterMail));
    QVERIFY(!logAfterMail.contains(QStringLiteral("HELO")));
    // the report sent the second time carries the upgrade's log, not the first attempt's dialogue
    const QString data = server.mail(1).value(u"data").toString();
    // A containment test is enough, since the company block stands before the log. On failure just
    // the first 2000 characters are printed.
    QVERIFY2(data.contains(QString(logAfterRun).replace(u'\n', QStringLiteral("\r\n"))),
             qPrintable(data.left(2000)));
    QVERIFY(!data.contains(QStringLiteral("Nie można połączyć się z serwerem poczty")));
}

// Supplies main() with a QApplication, which widgets require. The moc include below is needed
// because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestTfrmAutomat)
#include "tst_tfrmautomat.moc"
