// The Archiwizacja window and "Konfiguracja archiwizacji", driven through their widgets with the
// Messages double, on a real embedded database and the real gbak.

#include "core/app/inifile.h"
#include "core/app/konfig.h"
#include "db/app/session.h"
#include "db/archive/archivedb.h"
#include "db/archive/backupfiles.h"
#include "db/firebird/attachment.h"
#include "db/firebird/statement.h"
#include "db/firebird/transaction.h"
#include "support/fakemessages.h"
#include "support/testdatabase.h"
#include "ui/app/programrun.h"
#include "ui/app/tfrmmain.h"
#include "ui/archive/automaticbackuphost.h"
#include "ui/archive/tfrmarchiwizacja.h"
#include "ui/archive/tfrmarchkonfig.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

using namespace stelmar;
using Answer = Messages::Answer;

namespace {

// Compared whole with the recorded texts, so they must match the window's own strings letter for
// letter. kRestore1 and then kRestore2 are asked when an existing database would be replaced,
// kRestoreNew when the database file does not exist, and kOverwrite when a copy with today's name
// is already there.
const QString kRestore1 =
    "UWAGA! Odtworzenie bazy danych z kopii bezpieczeństwa. Wszystkie aktualne dane zostaną "
    "usunięte i zastąpione danymi z kopii. Czy kontynuować?";
const QString kRestore2 = "Uwaga! Odtworzenie danych z kopii może usunać wszystkie dane! Czy jesteś pewien?";
const QString kRestoreNew =
    "UWAGA! Odtworzenie bazy danych z kopii bezpieczeństwa. Zostanie utworzona nowa baza. Czy kontynuować?";
const QString kOverwrite =
    "Uwaga! Kopia z dzisiejszego dnia została już wykonana. Czy nadpisać istniejącą kopie?";

// Has to run before the window is created, because the window is given only the directory and
// takes its paths from the konfig.ini there. The file is closed, and so flushed, when f goes out
// of scope. A failed QVERIFY returns from this helper only; the calling test goes on.
void writeKonfig(const QString& dir, const QString& path, const QString& archPath,
                 const QString& gbak = "gbak")
{
    QFile f(dir + "/konfig.ini");
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(QStringLiteral("[IBSERWER]\nPATH=%1\nARCH_PATH=%2\nARCHIWIZER=%3\n")
                .arg(path, archPath, gbak)
                .toUtf8());
}

// Never returns null: a wrong name or a wrong widget type ends the whole run through qFatal, so
// callers use the result unchecked. The search goes through all nested children of w.
template <typename T> T* child(QWidget* w, const char* name)
{
    T* c = w->findChild<T*>(QString::fromLatin1(name));
    if (!c)
        qFatal("no widget %s", name);
    return c;
}

// The name must match exactly one row by its first column. As in writeKonfig, a failed check
// leaves the helper but not the test, so a later step would then work on whatever was selected
// before.
void select(QTreeWidget* list, const QString& name)
{
    const auto items = list->findItems(name, Qt::MatchExactly, 0);
    QCOMPARE(items.size(), 1);
    list->setCurrentItem(items[0]);
    items[0]->setSelected(true);
}

// Lists the files beside the database that have its full name plus a suffix beginning with .20,
// for example baza.fdb.2026-01-02. That is how a database kept by a restore is recognised. Only
// names are returned, without the path.
QStringList datedCopies(const QString& dbPath)
{
    return QDir(QFileInfo(dbPath).path()).entryList({QFileInfo(dbPath).fileName() + ".20*"});
}

// The main program's run on the test database, its working directory `dir`, the automatic backup
// through `host`, no login.
std::unique_ptr<ui::ProgramRun> programRunWithBackup(test::TestDatabase& db, const QString& dir,
                                                     test::FakeMessages& messages,
                                                     ui::AutomaticBackupHost& host)
{
    auto run = std::make_unique<ui::ProgramRun>(db.attachment(), db.transaction(), messages);
    run->session.workingDirectory = dir;
    run->splashEnabled = false;
    run->login = [](db::Session&, QWidget*) { return false; };
    run->automaticBackup = [&host](db::Session& s, QWidget* parent) { host.runAtStart(s, parent); };
    return run;
}

} // namespace

class TestArchiwizacja : public QObject
{
    Q_OBJECT

private slots:
    void missingGbakEndsTheProgram()
    {
        QTemporaryDir dir;
        // The database file is missing here as well, yet a single message is expected: without the
        // archiver start() returns false and reports nothing about the database.
        writeKonfig(dir.path(), dir.path() + "/baza.fdb", dir.path() + "/Archiwum/", "/nie/ma/gbak");
        test::FakeMessages messages;
        ui::TfrmArchiwizacja window(messages, dir.path());
        QVERIFY(!window.start());
        QCOMPARE(messages.texts(), QStringList{"Brak pliku archiwizera gbak.exe!"});
    }

    void missingDatabaseOffersOnlyANewOne()
    {
        QTemporaryDir dir;
        const QString db = dir.path() + "/brak.fdb";
        writeKonfig(dir.path(), db, dir.path() + "/Archiwum/");
        // The directory and one copy have to exist before start(), so that the list has a row to
        // select. One byte is enough as content, because the restore is refused before the file
        // would be read.
        QDir(dir.path()).mkdir("Archiwum");
        QFile gbk(dir.path() + "/Archiwum/2026-01-02.gbk");
        QVERIFY(gbk.open(QIODevice::WriteOnly));
        gbk.write("x");
        gbk.close();
        test::FakeMessages messages;
        ui::TfrmArchiwizacja window(messages, dir.path());
        QVERIFY(window.start());
        // Both messages come from start(), which still returns true: a missing database leaves the
        // window open but not connected, so that another one can be chosen.
        QCOMPARE(messages.texts(),
                 (QStringList{"Brak bazy danych",
                              "Brak bazy danych : " + db + " !. Proszę wybrać, lub wpisać inną baze."}));
        QVERIFY(!window.isConnected());
        messages.clear();
        select(child<QTreeWidget>(&window, "lvArchiwum"), "2026-01-02.gbk");
        // Answers are queued before the click, because the question is asked, and must be
        // answered, while mouseClick is still running.
        messages.answer(Answer::No);
        QTest::mouseClick(child<QPushButton>(&window, "btnOdtworzenie"), Qt::LeftButton);
        // With no database to lose there is one question, not the pair asked for an existing one.
        // After No, neither a job nor a database file may appear.
        QCOMPARE(messages.texts(), QStringList{kRestoreNew});
        QVERIFY(!window.isBusy());
        QVERIFY(!QFileInfo::exists(db));
    }

    void backupOverwriteRestoreAndDelete()
    {
        test::TestDatabase db;
        db.close();
        QTemporaryDir dir;
        const QString arch = dir.path() + "/Archiwum/";
        writeKonfig(dir.path(), db.path(), arch);
        test::FakeMessages messages;
        ui::TfrmArchiwizacja window(messages, dir.path());
        QVERIFY(window.start());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(messages.count(), 0);
        QVERIFY(QFileInfo(arch).isDir()); // made when missing
        auto* list = child<QTreeWidget>(&window, "lvArchiwum");
        QCOMPARE(list->topLevelItemCount(), 0);
        QSignalSpy done(&window, &ui::TfrmArchiwizacja::workFinished);

        // Backup: the window stays usable while gbak runs, then lists the checked file.
        QTest::mouseClick(child<QPushButton>(&window, "btnArchiwizacja"), Qt::LeftButton);
        QVERIFY(window.isBusy());
        QVERIFY(!child<QPushButton>(&window, "btnOdtworzenie")->isEnabled());
        const int width = window.width();
        QVERIFY(done.wait(60000));
        QVERIFY(done.last()[0].toBool());
        QCoreApplication::processEvents();
        QCOMPARE(window.width(), width); // the long outcome does not widen the window
        QVERIFY(window.minimumSizeHint().width() <= width);
        const QString name = db::backupFileName(QDate::currentDate());
        QCOMPARE(list->topLevelItemCount(), 1);
        QCOMPARE(list->topLevelItem(0)->text(0), name);
        QCOMPARE(list->topLevelItem(0)->text(3), QString("Kopia sprawdzona"));
        QCOMPARE(messages.count(), 0);
        const QDateTime first = QFileInfo(arch + name).lastModified();

        // Twice on one day: the overwrite question; No leaves the file and the list.
        messages.answer(Answer::No);
        QTest::mouseClick(child<QPushButton>(&window, "btnArchiwizacja"), Qt::LeftButton);
        QCOMPARE(messages.texts(), QStringList{kOverwrite});
        QVERIFY(!window.isBusy());
        QCOMPARE(QFileInfo(arch + name).lastModified(), first);
        QCOMPARE(list->topLevelItemCount(), 1);

        // Restore: the first question answered No, then the second answered No: nothing happens.
        {
            db::Attachment att = db::Attachment::connect(db.params());
            db::Transaction tr(att);
            db::Statement(tr, "UPDATE FIRMY SET NAZWA = 'PO KOPII'").execute();
            tr.commit();
        }
        messages.clear();
        select(list, name);
        messages.answer(Answer::No);
        QTest::mouseClick(child<QPushButton>(&window, "btnOdtworzenie"), Qt::LeftButton);
        QCOMPARE(messages.texts(), QStringList{kRestore1});
        messages.clear();
        messages.answer(Answer::Yes);
        messages.answer(Answer::No);
        QTest::mouseClick(child<QPushButton>(&window, "btnOdtworzenie"), Qt::LeftButton);
        QCOMPARE(messages.texts(), (QStringList{kRestore1, kRestore2}));
        QVERIFY(!window.isBusy());
        QCOMPARE(datedCopies(db.path()), QStringList());

        // Both Yes: restored beside the database, then renamed into place; the old file kept.
        messages.clear();
        messages.answer(Answer::Yes);
        messages.answer(Answer::Yes);
        QTest::mouseClick(child<QPushButton>(&window, "btnOdtworzenie"), Qt::LeftButton);
        QVERIFY(window.isBusy());
        QVERIFY(done.wait(60000));
        QVERIFY(done.last()[0].toBool());
        QCOMPARE(messages.count(), 3);
        QVERIFY(messages.last().text.startsWith("Dane odtworzone z kopii. Poprzednia baza zachowana jako"));
        QCoreApplication::processEvents();
        QCOMPARE(window.width(), width);
        QCOMPARE(datedCopies(db.path()).size(), 1);
        {
            db::Attachment att = db::Attachment::connect(db.params());
            db::Transaction tr(att);
            db::Statement st(tr, "SELECT NAZWA FROM FIRMY");
            st.execute();
            QVERIFY(st.next());
            QVERIFY(st.value(0).toString() != "PO KOPII");
        }

        // Overwrite answered Yes: a new checked file in its place.
        messages.clear();
        messages.answer(Answer::Yes);
        QTest::mouseClick(child<QPushButton>(&window, "btnArchiwizacja"), Qt::LeftButton);
        QCOMPARE(messages.texts(), QStringList{kOverwrite});
        QVERIFY(done.wait(60000));
        QVERIFY(done.last()[0].toBool());
        QCOMPARE(list->topLevelItemCount(), 1);

        // Delete: No keeps it, Yes removes the file and its row.
        messages.clear();
        select(list, name);
        messages.answer(Answer::No);
        QTest::mouseClick(child<QPushButton>(&window, "btnUsun"), Qt::LeftButton);
        QCOMPARE(messages.last().caption, QString("Usuwanie"));
        QCOMPARE(messages.last().text, QString("Usunąć tą kopię bezpieczeństwa danych"));
        QVERIFY(QFileInfo::exists(arch + name));
        messages.answer(Answer::Yes);
        QTest::mouseClick(child<QPushButton>(&window, "btnUsun"), Qt::LeftButton);
        QVERIFY(!QFileInfo::exists(arch + name));
        QCOMPARE(list->topLevelItemCount(), 0);
        QCOMPARE(messages.unexpected(), 0);
    }

    void directoryChangeWrittenToKonfig()
    {
        QTemporaryDir dir;
        writeKonfig(dir.path(), dir.path() + "/brak.fdb", dir.path() + "/Archiwum/");
        test::FakeMessages messages;
        ui::TfrmArchiwizacja window(messages, dir.path());
        QVERIFY(window.start());
        auto* ed = child<QLineEdit>(&window, "edSciezka");
        // Selected first so that the typed path replaces the old one; otherwise the keys would be
        // inserted into it.
        ed->selectAll();
        QTest::keyClicks(ed, dir.path() + "/Kopie/");
        // Return is what makes the window take over the typed directory; the checks follow without
        // any other button.
        QTest::keyClick(ed, Qt::Key_Return);
        QCOMPARE(window.archiveDirectory(), dir.path() + "/Kopie/");
        // Read back from disk, so the check covers what was saved and not just what the window
        // holds.
        const IniFile ini = IniFile::load(dir.path() + "/konfig.ini");
        QCOMPARE(ini.value("IBSERWER", "ARCH_PATH"), dir.path() + "/Kopie/");
        QCOMPARE(ini.value("IBSERWER", "PATH"), dir.path() + "/brak.fdb"); // the rest as it was
    }

    // The main window's creation starts the backup and returns while gbak runs; the status bar shows
    // it; the date is stored when it has finished.
    void automaticBackupAtMainWindowCreation()
    {
        test::TestDatabase db;
        db::Statement(db.transaction(), "UPDATE KONFIG SET ARCHIWIZACJA = 'T', ARCHIWUM_DATA = NULL")
            .execute();
        db.transaction().commit();
        QTemporaryDir dir;
        QFile f(dir.path() + "/konfig.ini");
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("[IBSERWER]\nPATH=%1\nSERVER=\nARCH_PATH=%2/Archiwum/\nARCHIWIZER=gbak\n")
                    .arg(db.path(), dir.path())
                    .toUtf8());
        f.close();
        test::FakeMessages messages;
        ui::AutomaticBackupHost host;
        const auto runPtr = programRunWithBackup(db, dir.path(), messages, host);
        ui::ProgramRun& run = *runPtr;
        QSignalSpy finished(&host, &ui::AutomaticBackupHost::backupFinished);
        ui::TfrmMain w(run);
        QVERIFY(host.backup().isRunning()); // the window exists while gbak works
        QVERIFY(w.statusBar()->findChild<QWidget*>("archiwizacjaZnak"));
        QVERIFY(w.action("actArchKonfig")->isEnabled());
        QVERIFY(finished.wait(60000));
        QVERIFY(finished[0][0].toBool());
        // The outcome stays in the backup's own sign; the year, warehouse and operator stay visible.
        QVERIFY(!w.statusBar()->findChild<QWidget*>("pbArchiwizacja"));
        QVERIFY(host.signText().contains("Kopia sprawdzona"));
        QVERIFY(w.statusBar()->currentMessage().isEmpty());
        QVERIFY(w.statusBar()->findChild<QWidget*>("cbMagazyn")->isVisibleTo(&w));
        QCOMPARE(messages.count(), 0);
        db.transaction().commit();
        QCOMPARE(db::readBackupSchedule(db.transaction()).lastDate, QDate::currentDate());
        QVERIFY(QFileInfo::exists(dir.path() + "/Archiwum/" + db::backupFileName(QDate::currentDate())));
    }

    // Closing the program while the automatic backup runs asks; "Tak" (the default) waits with the
    // progress shown until the backup is checked and its date stored, "Nie" breaks it off and the
    // next start knows there is no backup of the day.
    void closingDuringTheAutomaticBackup_data()
    {
        QTest::addColumn<bool>("wait");
        QTest::newRow("waits") << true;
        QTest::newRow("breaks off") << false;
    }

    void closingDuringTheAutomaticBackup()
    {
        QFETCH(bool, wait);
        test::TestDatabase db;
        db::Statement(db.transaction(), "UPDATE KONFIG SET ARCHIWIZACJA = 'T', ARCHIWUM_DATA = NULL")
            .execute();
        db.transaction().commit();
        QTemporaryDir dir;
        const QString gbak = dir.path() + "/gbak-bramka";
        {
            QFile script(gbak);
            QVERIFY(script.open(QIODevice::WriteOnly));
            script.write(QStringLiteral(
                             "#!/bin/sh\nwhile [ ! -e '%1/dalej' ]; do sleep 0.05; done\nexec gbak \"$@\"\n")
                             .arg(dir.path())
                             .toUtf8());
            script.close();
            script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
        }
        writeKonfig(dir.path(), db.path(), dir.path() + "/Archiwum/", gbak);
        test::FakeMessages messages;
        ui::AutomaticBackupHost host;
        const auto runPtr = programRunWithBackup(db, dir.path(), messages, host);
        ui::ProgramRun& run = *runPtr;
        {
            ui::TfrmMain w(run);
            QVERIFY(host.backup().isRunning());
        } // the main window closed
        messages.answer(wait ? Answer::Yes : Answer::No);
        bool progressShown = false;
        QTimer::singleShot(0, [&] {
            auto* shown = qobject_cast<QWidget*>(QApplication::activeModalWidget());
            progressShown = shown && shown->objectName() == "dlgArchiwizacjaKoniec";
            QFile(dir.path() + "/dalej").open(QIODevice::WriteOnly);
        });
        host.finishBeforeExit();
        QCOMPARE(messages.count(), 1);
        QVERIFY(messages.last().text.startsWith("Trwa archiwizacja danych. Zaczekać na jej zakończenie?"));
        QVERIFY(!host.backup().isRunning());
        const QString day = dir.path() + "/Archiwum/" + db::backupFileName(QDate::currentDate());
        db.transaction().commit();
        if (wait) {
            QVERIFY(progressShown);
            QVERIFY(QFileInfo::exists(day));
            QCOMPARE(db::readBackupSchedule(db.transaction()).lastDate, QDate::currentDate());
        } else {
            QVERIFY(!QFileInfo::exists(day));
            QCOMPARE(QDir(dir.path() + "/Archiwum").entryList(QDir::Files | QDir::Hidden), QStringList());
            QVERIFY(!db::readBackupSchedule(db.transaction()).lastDate.isValid());
        }
    }

    void archKonfigEditsTheSchedule()
    {
        test::TestDatabase db;
        test::FakeMessages messages;
        db::Session session(db.attachment(), db.transaction(), messages);
        {
            // The block destroys the screen before its result is read through another connection.
            ui::TfrmArchKonfig screen(session);
            QVERIFY(screen.prepare());
            QCOMPARE(screen.windowTitle(), QString(" Konfiguracja archiwzacji"));
            QVERIFY(child<QLineEdit>(&screen, "edArchiwumData")->isReadOnly());
            auto* dni = child<QLineEdit>(&screen, "edArchiwumDni");
            auto* dysk = child<QLineEdit>(&screen, "edArchiwumDysk");
            dni->setFocus();
            // The old value is selected so that the typed digits replace it: 3 must not be added
            // to the number already shown.
            dni->selectAll();
            QTest::keyClicks(dni, "3");
            dysk->setFocus();
            dysk->selectAll();
            QTest::keyClicks(dysk, "750");
            QTest::mouseClick(screen.okButton(), Qt::LeftButton);
            QCOMPARE(screen.result(), int(QDialog::Accepted));
        }
        QCOMPARE(messages.count(), 0);
        db::Attachment other = db.connectAgain(); // committed: another attachment sees it
        db::Transaction tr(other);
        const db::BackupSchedule s = db::readBackupSchedule(tr);
        QCOMPARE(s.days, 3);
        QCOMPARE(s.thresholdMb, qint64(750));

        // An empty table gets its row.
        db::Statement(db.transaction(), "DELETE FROM KONFIG").execute();
        db.transaction().commit();
        ui::TfrmArchKonfig screen(session);
        QVERIFY(screen.prepare());
        QTest::mouseClick(screen.okButton(), Qt::LeftButton);
        db::Statement st(db.transaction(), "SELECT COUNT(*), MIN(ARCHIWUM_DNI) FROM KONFIG");
        st.execute();
        QVERIFY(st.next());
        QCOMPARE(st.value(0).toInt(), 1);
        // Nothing was typed this time, so 5 is the default for the days. A surviving old row would
        // have given 3.
        QCOMPARE(st.value(1).toInt(), 5);
    }
};

QTEST_MAIN(TestArchiwizacja)
#include "tst_archiwizacja.moc"
