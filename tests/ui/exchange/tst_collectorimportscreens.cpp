// The collector screens as a storekeeper uses them: "Kolektor" of a document (the wait, the review
// "Odczyty z kolektora" typed into with the keyboard), "Eksport kartoteki do kolektora danych" and
// the DBF imports.

#include "core/exchange/collectormodel.h"
#include "db/app/session.h"
#include "db/dataset/dataset.h"
#include "db/documents/stock.h"
#include "db/firebird/statement.h"
#include "support/dbffixtures.h"
#include "support/documentfixture.h"
#include "support/fakemessages.h"
#include "support/keyboard.h"
#include "support/testdatabase.h"
#include "ui/base/tdictionary.h"
#include "ui/base/tfrmmoja.h"
#include "ui/exchange/collectorimport.h"
#include "ui/exchange/collectorwaitdialog.h"
#include "ui/exchange/tfrmimportdbf.h"
#include "ui/exchange/tfrmimportgmm.h"
#include "ui/exchange/tfrmkolektordanych_eksportbazy.h"
#include "ui/exchange/tfrmodczytykolektora.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <csignal>
#include <functional>
#include <memory>

using namespace stelmar;
using Answer = Messages::Answer;

namespace {

const QDate kMarch(2010, 3, 1);

QString fakeCollector()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/fake_collector");
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(path));
    f.write(bytes);
}

// Runs `act` on the first modal window of type T that comes up (polled from the event loop).
template <typename T> void whenShown(std::function<void(T*)> act)
{
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, act] {
        if (auto* w = qobject_cast<T*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            QPointer<T> alive(w);
            QApplication::setActiveWindow(w); // as the window manager does for a new window
            if (!QTest::qWaitForWindowActive(w))
                qWarning("the window did not become active");
            act(w);
            if (alive && alive->isVisible()) // a failed check left it open: the test must not hang
                alive->reject();
        }
    });
    timer->start(10);
}

// "Kod:Uwagi:Zapisać" of every row shown in the review's grid, read from the grid's model.
QStringList shownRows(ui::TfrmOdczytyKolektora* review)
{
    QStringList out;
    auto* model = review->grid()->model();
    for (int r = 0; r < model->rowCount(); ++r)
        out << QStringLiteral("%1:%2:%3:%4")
                   .arg(model->index(r, ui::CollectorReviewModel::Kod).data().toString(),
                        model->index(r, ui::CollectorReviewModel::Ilosc).data().toString(),
                        model->index(r, ui::CollectorReviewModel::Uwagi).data().toString(),
                        model->index(r, ui::CollectorReviewModel::Zapisac).data(Qt::CheckStateRole).toInt() ==
                                Qt::Checked
                            ? QStringLiteral("x")
                            : QStringLiteral("-"));
    return out;
}

void answerPicker(ui::TDictionary* dictionary, const QVariant& key)
{
    dictionary->aboutToShow = [key](ui::TfrmMoja* dialog) {
        QTimer::singleShot(0, dialog, [dialog, key] {
            auto* picker = static_cast<ui::TfrmDictonary*>(dialog);
            if (key.isValid() && picker->list()->dataset()->locateKey(key))
                picker->ok();
            else
                picker->cancel();
        });
    };
}

} // namespace

class TestCollectorImportScreens : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<test::TestDatabase> m_db;
    std::unique_ptr<db::Session> m_session;
    test::FakeMessages m_messages;
    QTemporaryDir m_work;
    QTemporaryDir m_dbf; // the DBF fixtures
    int m_person = 0;
    int m_drill = 0;  // W1, 4 in stock
    int m_hammer = 0; // M1, 2 in stock

    db::Transaction& tr() { return m_db->transaction(); }
    QString work(const char* name) const { return QDir(m_work.path()).filePath(QString::fromLatin1(name)); }
    void setKonfig(const QString& text) { writeFile(work("konfig.ini"), text.toUtf8()); }
    // A collector whose command brings `readings`.
    void collectorBrings(const QByteArray& readings, const char* model = "Cipherlab8000")
    {
        writeFile(work("dane.txt"), readings);
        setKonfig(QStringLiteral("[KOLEKTOR]\nIMPORT=%1 odczyty dane.txt\n").arg(fakeCollector()));
        m_session->parameters.insert(QStringLiteral("KOLEKTOR_DANYCH"), QString::fromLatin1(model));
    }
    int newIssue()
    {
        test::DocumentFixture fx(tr());
        return fx.draft("WYDANIE", 1, m_person, kMarch);
    }
    int committedLines()
    {
        return m_db->committedValue("SELECT COUNT(*) FROM WYDP WHERE ROZCHOD > 0")->toInt();
    }
    Decimal issued(int wydPk)
    {
        test::DocumentFixture fx(tr());
        return fx.decimal(QString("SELECT SUM(ROZCHOD) FROM WYDP WHERE WYD_PK = %1").arg(wydPk));
    }

private slots:
    void initTestCase()
    {
        const QString problem = test::makeDbfFixtures(m_dbf.path());
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }

    void init()
    {
        QVERIFY(m_work.isValid());
        for (const QString& f : QDir(m_work.path()).entryList(QDir::Files))
            QFile::remove(QDir(m_work.path()).filePath(f));
        m_db = std::make_unique<test::TestDatabase>();
        test::DocumentFixture fx(tr());
        m_person = fx.person(QStringLiteral("KOWALSKI JAN"));
        m_drill = fx.tool(1, QStringLiteral("WIERTŁO"));
        m_hammer = fx.tool(1, QStringLiteral("MŁOTEK"));
        db::Statement(tr(), QString("UPDATE NARZ SET BARCODE = 'W1' WHERE NARZ_PK = %1").arg(m_drill))
            .execute();
        db::Statement(tr(), QString("UPDATE NARZ SET BARCODE = 'M1' WHERE NARZ_PK = %1").arg(m_hammer))
            .execute();
        fx.receipt(1, m_drill, "4", "10", kMarch.addDays(-10));
        fx.receipt(1, m_hammer, "2", "10", kMarch.addDays(-10));
        db::documents::recountToolStock(tr(), {m_drill, m_hammer});
        tr().commit();
        m_messages.clear();
        m_session = std::make_unique<db::Session>(m_db->attachment(), m_db->transaction(), m_messages);
        m_session->warehouseKey = 1;
        m_session->workingDirectory = m_work.path();
    }
    void cleanup()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_session.reset();
        m_db.reset();
    }

    void kolektorOffered()
    {
        m_session->parameters.insert(QStringLiteral("KOLEKTOR_DANYCH"), QStringLiteral("Bitatek7000"));
        QVERIFY(!ui::collectorImportEnabled(*m_session, "WYDANIE")); // no command
        setKonfig(QStringLiteral("[KOLEKTOR]\nIMPORT=%1 odczyty x\n").arg(fakeCollector()));
        QVERIFY(ui::collectorImportEnabled(*m_session, "WYDANIE"));
        QVERIFY(ui::collectorImportEnabled(*m_session, "ZWROT"));
        QVERIFY(!ui::collectorImportEnabled(*m_session, "PRZYJECIE"));
        setKonfig(QStringLiteral("[KOLEKTOR]\nIMPORT=./nie-ma.sh\n"));
        QVERIFY(!ui::collectorImportEnabled(*m_session, "WYDANIE"));
        m_session->parameters.insert(QStringLiteral("KOLEKTOR_DANYCH"), QStringLiteral("mobilny magazynier"));
        QVERIFY(ui::collectorImportEnabled(*m_session, "LIKWIDACJA"));
    }

    // The whole way with the keyboard: the readings come, the review shows 5 of a tool with 4; the
    // storekeeper types 4 into "Ilość", Enter; then Enter on a table without problems is "Zapisz".
    void importTypedWithTheKeyboard()
    {
        collectorBrings("w1,3\r\nW1,2\r\nM1\r\n");
        const int issue = newIssue();
        QStringList before;
        QStringList after;
        whenShown<ui::TfrmOdczytyKolektora>([&](ui::TfrmOdczytyKolektora* review) {
            before = shownRows(review);
            test::screenshot(review, QStringLiteral("odczyty-z-kolektora.png"));
            QTableView* grid = review->grid();
            QCOMPARE(QApplication::focusWidget(), grid);
            QCOMPARE(grid->currentIndex().row(), 0);
            QTest::keyClicks(grid, "4"); // typing starts editing "Ilość"
            QVERIFY(QApplication::focusWidget() != grid);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            after = shownRows(review);
            test::screenshot(review, QStringLiteral("odczyty-z-kolektora-poprawione.png"));
            QTest::keyClick(grid, Qt::Key_Return);
        });
        const ui::CollectorImportResult r =
            ui::runCollectorImport(nullptr, *m_session, tr(), issue, "WYDANIE");
        QCOMPARE(before, (QStringList{"W1:5:Za mało na stanie:-", "M1:1:Do zapisu:x"}));
        QCOMPARE(after, (QStringList{"W1:4:Do zapisu:x", "M1:1:Do zapisu:x"}));
        QVERIFY(r.saved);
        QCOMPARE(r.rows, 2);
        QCOMPARE(issued(issue), test::DocumentFixture::d("5"));
        QCOMPARE(m_messages.count(), 0);
        QCOMPARE(committedLines(), 0); // the document's OK commits, not the import
    }

    // Space takes a tick off, Delete drops a row, "Narzędzie" (F3) gives an unknown code its tool.
    void fixingRows()
    {
        collectorBrings("NIEZNANY,2\r\nW1\r\nM1\r\n");
        const int issue = newIssue();
        QStringList shown;
        whenShown<ui::TfrmOdczytyKolektora>([&](ui::TfrmOdczytyKolektora* review) {
            QTableView* grid = review->grid();
            answerPicker(review->toolPicker(), m_hammer);
            QTest::keyClick(grid, Qt::Key_F3);
            QTest::keyClick(grid, Qt::Key_Down);
            QTest::keyClick(grid, Qt::Key_Space); // W1 not wanted
            QTest::keyClick(grid, Qt::Key_Down);
            QTest::keyClick(grid, Qt::Key_Delete); // M1 read twice by mistake
            shown = shownRows(review);
            QTest::keyClick(grid, Qt::Key_Return);
        });
        const ui::CollectorImportResult r =
            ui::runCollectorImport(nullptr, *m_session, tr(), issue, "WYDANIE");
        QCOMPARE(shown, (QStringList{"NIEZNANY:2:Do zapisu:x", "W1:1:Do zapisu:-"}));
        QVERIFY(r.saved);
        QCOMPARE(r.rows, 1);
        test::DocumentFixture fx(tr());
        QCOMPARE(fx.decimal(QString("SELECT SUM(ROZCHOD) FROM WYDP WHERE WYD_PK = %1 AND NARZ_PK = %2")
                                .arg(issue)
                                .arg(m_hammer)),
                 test::DocumentFixture::d("2"));
        QCOMPARE(issued(issue), test::DocumentFixture::d("2"));
    }

    // "Anuluj" (Esc) saves nothing; text from the file is never a command: "$(touch f)" is an unknown code.
    void cancelSavesNothing()
    {
        collectorBrings("$(touch f);1\r\nW1;1\r\n", "Bitatek7000");
        const int issue = newIssue();
        QStringList shown;
        whenShown<ui::TfrmOdczytyKolektora>([&](ui::TfrmOdczytyKolektora* review) {
            shown = shownRows(review);
            QTest::keyClick(review->grid(), Qt::Key_Escape);
        });
        const ui::CollectorImportResult r =
            ui::runCollectorImport(nullptr, *m_session, tr(), issue, "WYDANIE");
        QCOMPARE(shown, (QStringList{"$(TOUCH F):1:Nieznany kod:-", "W1:1:Do zapisu:x"}));
        QVERIFY(!r.saved);
        QCOMPARE(issued(issue), Decimal());
        QVERIFY(!QFile::exists(work("f")));
        test::DocumentFixture fx(tr());
        QCOMPARE(fx.count("SELECT COUNT(*) FROM IMPORT_KOLEKTOR"), 0);
    }

    // Another workstation takes the stock while the table is open: "Zapisz" says so, nothing is
    // saved, the table stays open re-checked; Enter then does not save (the row has a problem).
    void zapiszFailsWhenTheStockWentMeanwhile()
    {
        collectorBrings("W1,3\r\n");
        const int issue = newIssue();
        QStringList after;
        bool stillOpen = false;
        whenShown<ui::TfrmOdczytyKolektora>([&](ui::TfrmOdczytyKolektora* review) {
            {
                db::Attachment other = m_db->connectAgain();
                db::Transaction otr(other);
                test::DocumentFixture ofx(otr);
                const int elsewhere = ofx.document("WYDANIE", 1, m_person, kMarch);
                ofx.line(elsewhere, m_drill, "0", "2");
                otr.commit();
            }
            // Tab from the table over "Narzędzie" and "Usuń" to "Zapisz", then Space.
            for (int i = 0; i < 3; ++i)
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), review->saveButton());
            QTest::keyClick(review->saveButton(), Qt::Key_Space);
            after = shownRows(review);
            stillOpen = review->isVisible();
            QTest::keyClick(review->grid(), Qt::Key_Escape);
        });
        const ui::CollectorImportResult r =
            ui::runCollectorImport(nullptr, *m_session, tr(), issue, "WYDANIE");
        QVERIFY(stillOpen);
        QCOMPARE(after, QStringList{"W1:3:Za mało na stanie:-"});
        QVERIFY(!r.saved);
        QCOMPARE(m_messages.count(), 1);
        QVERIFY2(m_messages.last().text.contains(QStringLiteral("zmienił się w międzyczasie")),
                 qPrintable(m_messages.last().text));
        QCOMPARE(issued(issue), Decimal());
    }

    // A command that ends with an error: its reason at once, no table.
    void commandFails()
    {
        setKonfig(QStringLiteral("[KOLEKTOR]\nIMPORT=%1 blad 3\n").arg(fakeCollector()));
        m_session->parameters.insert(QStringLiteral("KOLEKTOR_DANYCH"), QStringLiteral("Cipherlab8000"));
        const int issue = newIssue();
        const ui::CollectorImportResult r =
            ui::runCollectorImport(nullptr, *m_session, tr(), issue, "WYDANIE");
        QVERIFY(!r.saved);
        QCOMPARE(m_messages.count(), 1);
        QVERIFY2(m_messages.last().text.contains(QStringLiteral("kod wyjścia 3")),
                 qPrintable(m_messages.last().text));
        QVERIFY(m_messages.last().text.endsWith(QStringLiteral("Dane nie zostały zaimportowane!")));
    }

    // "Przerwij" ends the command at once; nothing more is said.
    void przerwij()
    {
        setKonfig(QStringLiteral("[KOLEKTOR]\nIMPORT=%1 czekaj\n").arg(fakeCollector()));
        m_session->parameters.insert(QStringLiteral("KOLEKTOR_DANYCH"), QStringLiteral("Cipherlab8000"));
        const int issue = newIssue();
        qint64 pid = 0;
        whenShown<ui::CollectorWaitDialog>([&](ui::CollectorWaitDialog* wait) {
            QTRY_VERIFY((pid = wait->transfer()->commandProcessId()) > 0);
            test::screenshot(wait, QStringLiteral("kolektor-oczekiwanie.png"));
            QCOMPARE(QApplication::focusWidget(), wait->stopButton());
            QTest::keyClick(wait->stopButton(), Qt::Key_Space);
        });
        const ui::CollectorImportResult r =
            ui::runCollectorImport(nullptr, *m_session, tr(), issue, "WYDANIE");
        QVERIFY(!r.saved);
        QCOMPARE(m_messages.count(), 0);
        QVERIFY(pid > 0);
        QVERIFY(::kill(pid_t(pid), 0) != 0);
    }

    // A readings file over 10 MB is refused.
    void hugeReadingsFile()
    {
        collectorBrings(QByteArray(10 * 1024 * 1024 + 1, 'A'));
        const int issue = newIssue();
        const ui::CollectorImportResult r =
            ui::runCollectorImport(nullptr, *m_session, tr(), issue, "WYDANIE");
        QVERIFY(!r.saved);
        QCOMPARE(m_messages.count(), 1);
        QVERIFY2(m_messages.last().text.contains(QStringLiteral("za duży")),
                 qPrintable(m_messages.last().text));
    }

    void exportDialog()
    {
        m_session->parameters.insert(QStringLiteral("KOLEKTOR_DANYCH"), QString());
        auto* screen = new ui::TfrmKolektorDanych_EksportBazy(*m_session);
        QPointer<ui::TfrmKolektorDanych_EksportBazy> guard(screen);
        screen->show();
        QCOMPARE(screen->okButton()->text(), QStringLiteral("Wyślij"));
        QTest::keyClick(screen->okButton(), Qt::Key_Space);
        QCOMPARE(m_messages.count(), 1);
        QVERIFY(m_messages.last().text.contains(QStringLiteral("Nie wybrano modelu kolektora")));
        QVERIFY(guard && guard->isVisible());
        screen->reject();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        m_session->parameters.insert(QStringLiteral("KOLEKTOR_DANYCH"),
                                     QStringLiteral("Cipherlab 8000,8300"));
        auto* second = new ui::TfrmKolektorDanych_EksportBazy(*m_session);
        QPointer<ui::TfrmKolektorDanych_EksportBazy> secondGuard(second);
        second->show();
        QVERIFY(
            second->findChild<QLabel*>("lblOpis")->text().contains(QStringLiteral("Cipherlab 8000,8300")));
        test::screenshot(second, QStringLiteral("eksport-do-kolektora.png"));
        QTest::keyClick(second->okButton(), Qt::Key_Space);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!secondGuard);
        QFile f(work("kolektor_eksport.txt"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("M\xA3OTEK ,M1,2,0,0,0\r\nWIERT\xA3O ,W1,4,0,0,0\r\n"));
    }

    // "Import danych z GMM": OK imports "ki_i.dbf" of the working folder (any case), says what it did
    // and closes; a bad file lists its records and the dialog stays.
    void gmmDialog()
    {
        QVERIFY(QFile::copy(QDir(m_dbf.path()).filePath("ki_i_bledy.dbf"), work("KI_I.DBF")));
        auto* screen = new ui::TfrmImportGMM(*m_session);
        QPointer<ui::TfrmImportGMM> guard(screen);
        screen->show();
        QTest::keyClick(screen->okButton(), Qt::Key_Space);
        QCOMPARE(m_messages.count(), 1);
        QVERIFY2(m_messages.last().text.contains(QStringLiteral("Rekord 2: SIM")),
                 qPrintable(m_messages.last().text));
        QVERIFY(guard && guard->isVisible());
        QFile::remove(work("KI_I.DBF"));
        QVERIFY(QFile::copy(QDir(m_dbf.path()).filePath("ki_i.dbf"), work("KI_I.DBF")));
        QTest::keyClick(screen->okButton(), Qt::Key_Space);
        QCOMPARE(m_messages.count(), 2);
        QCOMPARE(m_messages.last().text,
                 QStringLiteral("Zaimportowano 3 rekordów (pominięto: 1 usuniętych, 1 bez SIM)."));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!guard);
        QCOMPARE(m_db->committedValue("SELECT COUNT(*) FROM KI")->toInt(), 2);
    }

    // "Import danych": the folder of the setting, a table with rows asks first ("Nie" by default).
    void stagingScreen()
    {
        QTemporaryDir fox;
        QVERIFY(
            QFile::copy(QDir(m_dbf.path()).filePath("kartot.dbf"), QDir(fox.path()).filePath("Kartot.DBF")));
        setKonfig(QStringLiteral("[IMPORT]\nKATALOG_DBF=%1\n").arg(fox.path()));
        auto* screen = new ui::TfrmImportDBF(*m_session);
        screen->show();
        QCOMPARE(screen->folderEdit()->text(), fox.path());
        QVERIFY(!screen->findChild<QPushButton*>("btnKi")->isEnabled());
        QVERIFY(!screen->findChild<QPushButton*>("btnNazwiska")->isEnabled());
        test::screenshot(screen, QStringLiteral("import-danych.png"));
        auto* kartot = screen->findChild<QPushButton*>("btnKartot");
        QTest::keyClick(kartot, Qt::Key_Space);
        QCOMPARE(m_messages.last().text,
                 QStringLiteral("Zaimportowano 3 rekordów (pominięto: 1 usuniętych)."));
        m_messages.answer(Answer::No);
        QTest::keyClick(kartot, Qt::Key_Space);
        QCOMPARE(m_messages.last().text,
                 QStringLiteral("Tabela KARTOT zawiera już 3 wierszy. Dopisać mimo to?"));
        QCOMPARE(m_db->committedValue("SELECT COUNT(*) FROM KARTOT")->toInt(), 3);
        m_messages.answer(Answer::Yes);
        QTest::keyClick(kartot, Qt::Key_Space);
        QCOMPARE(m_db->committedValue("SELECT COUNT(*) FROM KARTOT")->toInt(), 6);
        QCOMPARE(m_messages.unexpected(), 0);
        screen->close();
    }
};

QTEST_MAIN(TestCollectorImportScreens)
#include "tst_collectorimportscreens.moc"
