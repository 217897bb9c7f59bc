/*
 * Drives the demand screen through its own bars, buttons and datasets, then checks the outcome in
 * the database. In these tests qrZapo() holds the demand and qrZapoP() its lines, and a demand has
 * to be stored before lines can hang on it. f.count() also sees rows that are posted but not yet
 * committed, while f.committedCount() sees committed ones alone, so comparing the two tells
 * pending work from stored work. Answers for pickers and questions are set up before the call that
 * asks for them. Tests that leave work pending end with a confirmed cancel.
 */
#include "db/dataset/dataset.h"
#include "print/reportrenderer.h"
#include "toolsfixture.h"
#include "ui/data/databars.h"
#include "ui/data/datagrid.h"
#include "ui/tools/tfrmzapo.h"

#include <QDate>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

using namespace stelmar;
using State = db::Dataset::State;

// Qt Test runs the private slots, once per row where a slot has a _data partner, with init() and
// cleanup() around each row. Members in the plain private section are not slots, so they are not
// run as tests.
class TestTfrmZapo : public QObject
{
    Q_OBJECT

private:
    // One object serves the whole run, and the tests compare absolute counts (one message, two
    // demands), so they rely on setUp() for a fresh start.
    test::ToolsFixture f;

    // The caller must not delete the screen. Once closed it goes away by a deferred delete, so the
    // pointer may be used only until events are processed after closing; tests that look later
    // hold a QPointer.
    ui::TfrmZapo* openScreen()
    {
        auto* screen = new ui::TfrmZapo(*f.session);
        screen->show();
        return screen;
    }

    // "+ Dodaj" with that tool picked.
    void addLine(ui::TfrmZapo* screen, int tool)
    {
        // The pick must be ready first, because addLine() consults the picker before it returns.
        test::answerPicker(screen->dictNarz(), tool);
        QVERIFY(screen->addLine());
    }

private slots:
    void init() { f.setUp(); }
    void cleanup() { f.tearDown(); }

    // Every opening starts a new demand dated today with today's deadline, on "&Dokument", with
    // "Drukuj" off until the insert is cancelled or a search is made.
    void newDemand()
    {
        auto* screen = openScreen();
        QCOMPARE(screen->windowTitle(), QString("Zapotrzebowanie na narzędzia"));
        db::Dataset* demand = screen->qrZapo();
        QCOMPARE(demand->state(), State::Insert);
        QCOMPARE(screen->pages()->currentWidget(), screen->documentPage());
        QCOMPARE(demand->value("DATA").toDate(), QDate::currentDate());
        QCOMPARE(demand->value("TERMIN").toDate(), QDate::currentDate());
        // The key is assigned while the record is still in Insert, before any post, and it is
        // cleared again when that insert is cancelled.
        QVERIFY(!screen->newDemandKey().isNull());
        QCOMPARE(screen->newDemandKey(), demand->keyValue());
        QVERIFY(!screen->printButton()->isEnabled());
        screen->updateBar()->cancel();
        QVERIFY(screen->printButton()->isEnabled());
        QVERIFY(screen->newDemandKey().isNull());
        QVERIFY(screen->updateBar()->insert());
        QVERIFY(!screen->printButton()->isEnabled());
        // Posting alone does not bring "Drukuj" back; it stays off until the search below.
        demand->setValue("NR", QStringLiteral("Z/1"));
        QVERIFY(screen->updateBar()->post());
        QVERIFY(!screen->printButton()->isEnabled());
        // Starts from the browse page, so that the return to the document page can only come from
        // the search.
        screen->pages()->setCurrentWidget(screen->browsePage());
        screen->searchBar()->search();
        QCOMPARE(screen->pages()->currentWidget(), screen->documentPage());
        QVERIFY(screen->printButton()->isEnabled());
        screen->searchBar()->apply();
        // The count covers the whole test: from opening the screen to this cancel just one message
        // may appear.
        f.messages.answer(Messages::Answer::Yes);
        screen->cancel();
        QCOMPARE(f.messages.count(), 1);
    }

    // "+ Dodaj" starts a line with quantity 1 and the picked tool with its stock; a cancelled picker
    // leaves no new line; the picker button writes another tool into the current line. Two demands
    // may carry the same number.
    void lines()
    {
        auto* screen = openScreen();
        screen->qrZapo()->setValue("NR", QStringLiteral("7/2024"));
        // Changing the page posts the demand without an explicit post(): its state goes from
        // Insert to Browse. The update bar moves to the lines at the same time, and searching is
        // switched off.
        screen->pages()->setCurrentWidget(screen->linesPage());
        QCOMPARE(screen->qrZapo()->state(), State::Browse);
        QCOMPARE(screen->updateBar()->dataset(), screen->qrZapoP());
        QVERIFY(!screen->searchBar()->isEnabled());
        db::Dataset* lines = screen->qrZapoP();
        addLine(screen, f.tools.gauge);
        QCOMPARE(lines->state(), State::Insert);
        QCOMPARE(lines->value("NARZ_PK").toInt(), f.tools.gauge);
        QCOMPARE(lines->value("INDEKS").toString(), QString("I-300"));
        // The name holds markup characters on purpose: they must arrive in the line as plain text.
        QCOMPARE(lines->value("NAZWA").toString(), QString("SPRAWDZIAN <b>&"));
        QCOMPARE(lines->value("OPIS").toString(), QString("tłoczek"));
        QCOMPARE(lines->value("STAN_AKT").value<Decimal>(), Decimal::fromInt(1234));
        QCOMPARE(lines->value("ILOSC").value<Decimal>(), Decimal::fromInt(1));

        // Key 0 makes the picker answer as cancelled. The gauge line was still in Insert before
        // this call; it ends up posted, so one row remains, and only the abandoned new line is
        // gone.
        test::answerPicker(screen->dictNarz(), 0);
        QVERIFY(!screen->addLine());
        QCOMPARE(lines->state(), State::Browse);
        QCOMPARE(lines->rowCount(), 1);
        QCOMPARE(f.count("SELECT COUNT(*) FROM ZAPOP"), 1);

        test::answerPicker(screen->dictNarz(), f.tools.mill);
        // pickTool() leaves the line in Edit, so the caller has to post it. The count then finds
        // the mill on the one existing line instead of on a second one.
        QVERIFY(screen->pickTool());
        QCOMPARE(lines->state(), State::Edit);
        QVERIFY(lines->post());
        QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM ZAPOP WHERE NARZ_PK = %1").arg(f.tools.mill)),
                 1);

        // Another demand with the same number.
        screen->pages()->setCurrentWidget(screen->documentPage());
        // The update bar follows the page, so without the switch back to the document this insert
        // would start a line and not a demand.
        QVERIFY(screen->updateBar()->insert());
        screen->qrZapo()->setValue("NR", QStringLiteral("7/2024"));
        QVERIFY(screen->updateBar()->post());
        QCOMPARE(f.count("SELECT COUNT(*) FROM ZAPO WHERE NR = '7/2024'"), 2);
        QCOMPARE(f.messages.count(), 0);
        // "Zastosuj" commits both demands and keeps the screen open, which is why the cancel below
        // has nothing to ask about.
        screen->applyButton()->click();
        QCOMPARE(f.committedCount("SELECT COUNT(*) FROM ZAPO WHERE NR = '7/2024'"), 2);
        QVERIFY(screen->isVisible());
        screen->cancel();
        QCOMPARE(f.messages.count(), 0); // nothing pending after "Zastosuj"
    }

    // A line posted with quantity 0 (or none) is stored with the warning "Wprowadź ilość sztuk".
    void quantityWarning_data()
    {
        // The column is a QVariant so that one row can hold no quantity at all beside rows with a
        // Decimal.
        QTest::addColumn<QVariant>("quantity");
        QTest::addColumn<bool>("warned");
        QTest::newRow("zero") << QVariant::fromValue(Decimal::fromInt(0)) << true;
        QTest::newRow("empty") << QVariant() << true;
        QTest::newRow("three") << QVariant::fromValue(Decimal::fromInt(3)) << false;
    }
    void quantityWarning()
    {
        QFETCH(QVariant, quantity);
        QFETCH(bool, warned);
        auto* screen = openScreen();
        addLine(screen, f.tools.drill);
        // addLine() has preset the quantity to 1, so it must be overwritten to reach the case. In
        // row "empty" 1 becomes null, the post gives one message, and the line is stored all the
        // same.
        QVERIFY(screen->qrZapoP()->setValue("ILOSC", quantity));
        QVERIFY(screen->updateBar()->post());
        QCOMPARE(f.messages.count(), warned ? 1 : 0);
        if (warned) {
            QCOMPARE(f.messages.last().text, QString("Wprowadź ilość sztuk"));
            QCOMPARE(f.messages.last().caption, QString("Uwaga !!!"));
        }
        QCOMPARE(f.count("SELECT COUNT(*) FROM ZAPOP"), 1);
        // The posted line is still uncommitted, so cancel() needs an answer. It is set only after
        // the message count has been checked, so that this question does not mix with the warning.
        f.messages.answer(Messages::Answer::Yes);
        screen->cancel();
    }

    // OK prints the current demand (with the stock as it is when printing) before it commits and
    // closes.
    void okPrintsThenCommits()
    {
        auto* screen = openScreen();
        QPointer<ui::TfrmZapo> guard(screen);
        screen->qrZapo()->setValue("NR", QStringLiteral("ZAP-3/2024"));
        screen->qrZapo()->setValue("OPIS", QStringLiteral("pilne <dla> R&D"));
        addLine(screen, f.tools.drill);
        screen->qrZapoP()->setValue("ILOSC", QVariant::fromValue(Decimal::fromInt(2500)));
        screen->qrZapoP()->setValue("POTRZEBY", QVariant::fromValue(Decimal::fromInt(40)));
        screen->qrZapoP()->setValue("UWAGI", QStringLiteral("do wydziału W2"));
        // Posted before the stock is changed below. That update runs in the fixture's transaction
        // and is not committed, yet the printout has to show it.
        QVERIFY(screen->qrZapoP()->post());
        // The stock changes after the line was written: the printout shows it as it is now.
        db::Statement(f.db->transaction(),
                      QStringLiteral("UPDATE NARZ SET STAN_AKT = 7321 WHERE NARZ_PK = %1").arg(f.tools.drill))
            .execute();
        // -1 is neither Accepted nor Rejected, so it would show that finished() was never emitted.
        int result = -1;
        connect(screen, &QDialog::finished, this, [&result](int r) { result = r; });
        const QString pdf = f.dir->filePath("zapotrzebowanie.pdf");
        bool openWhenPrinted = false;
        int committedWhenPrinted = -1;
        // Runs inside the click on OK and records what is true at that moment: the screen still
        // visible and no demand committed. It captures locals by reference, so it must not be
        // called after this test returns.
        screen->setReportHandler([&](std::shared_ptr<const print::RenderedReport> report) {
            openWhenPrinted = guard && guard->isVisible();
            committedWhenPrinted = f.committedCount("SELECT COUNT(*) FROM ZAPO");
            report->writePdf(pdf);
        });
        screen->okButton()->click();
        QVERIFY(openWhenPrinted);
        QCOMPARE(committedWhenPrinted, 0);
        QCOMPARE(result, int(QDialog::Accepted));
        QCOMPARE(f.messages.count(), 0);
        // The join needs both rows, so it proves that the demand and its line were committed
        // together.
        QCOMPARE(f.committedCount("SELECT COUNT(*) FROM ZAPOP P JOIN ZAPO Z ON Z.ZAPO_PK = P.ZAPO_PK "
                                  "WHERE Z.NR = 'ZAP-3/2024' AND P.ILOSC = 2500"),
                 1);

        const QString text = test::pdfText(pdf).simplified(); // columns and blanks as single blanks
        // The expected texts are simplified like the page text, so the two blanks in "WIERTŁO FI 5
        // I-100" match one. Quantity 2500 prints as "2 500", and "7 321" is the changed stock, not
        // the one the line took over when the tool was picked.
        for (const char* expected :
             {"Zapotrzebowanie na narzędzia", "ZAP-3/2024", "pilne <dla> R&D", "WIERTŁO FI 5  I-100", "szt",
              "2 500", "40", "7 321", "do wydziału W2", "imię i nazwisko sporządzającego", "Nowak  Adam",
              "zaopatrzenie", "magazynier", "kierownik działu", "Zakłady Mechaniczne Łódź", "Strona 1 / 1",
              QDate::currentDate().toString("yyyy.MM.dd").toUtf8().constData()})
            QVERIFY2(text.contains(QString::fromUtf8(expected).simplified()), expected);
    }

    // "Anuluj" with pending work asks first: "Nie" keeps the screen and what was typed, "Tak" rolls
    // everything back.
    void cancelWithPendingWork_data()
    {
        QTest::addColumn<bool>("confirm");
        QTest::newRow("Nie") << false;
        QTest::newRow("Tak") << true;
    }
    void cancelWithPendingWork()
    {
        QFETCH(bool, confirm);
        auto* screen = openScreen();
        QPointer<ui::TfrmZapo> guard(screen);
        screen->qrZapo()->setValue("NR", QStringLiteral("Z-9"));
        addLine(screen, f.tools.drill);
        QVERIFY(screen->qrZapoP()->post());
        // The answer must be set before the click, because the question is asked and answered
        // within it.
        f.messages.answer(confirm ? Messages::Answer::Yes : Messages::Answer::No);
        screen->cancelButton()->click();
        QCOMPARE(f.messages.count(), 1);
        QCOMPARE(f.messages.last().kind, Messages::Kind::Question);
        QCOMPARE(f.messages.unexpected(), 0);
        // A deferred delete normally waits for the event loop, which does not run here. Sending it
        // by hand destroys a closed screen now, so the guard can tell closed from kept.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (confirm) {
            QVERIFY(!guard);
            // This count includes uncommitted rows, so zero means the demand was really rolled
            // back and not merely left uncommitted.
            QCOMPARE(f.count("SELECT COUNT(*) FROM ZAPO"), 0);
            QCOMPARE(f.count("SELECT COUNT(*) FROM ZAPOP"), 0);
        } else {
            QVERIFY(guard && guard->isVisible());
            QCOMPARE(f.count("SELECT COUNT(*) FROM ZAPOP"), 1);
            QCOMPARE(screen->qrZapo()->value("NR").toString(), QString("Z-9"));
            // Closes the screen that "Nie" kept open, so that cleanup() does not tear down the
            // fixture beneath it.
            f.messages.answer(Messages::Answer::Yes);
            screen->cancel();
        }
    }

    // The close box is a cancel: "Tak" rolls back (it used to store the demand, empty and unprinted,
    // through the base's "Zapisać zmiany?"), "Nie" keeps the screen and what was typed.
    void closeBoxRollsBack_data()
    {
        QTest::addColumn<bool>("confirm");
        QTest::newRow("Tak") << true;
        QTest::newRow("Nie") << false;
    }
    void closeBoxRollsBack()
    {
        QFETCH(bool, confirm);
        auto* screen = openScreen();
        QPointer<ui::TfrmZapo> guard(screen);
        // The number is typed but never posted: an unposted insert already counts as pending work.
        screen->qrZapo()->setValue("NR", QStringLiteral("Z-10"));
        f.messages.answer(confirm ? Messages::Answer::Yes : Messages::Answer::No);
        // QWidget::close() returns whether the widget was closed, so it must be true for "Tak" and
        // false for "Nie".
        QVERIFY(screen->close() == confirm);
        QCOMPARE(f.messages.count(), 1);
        QCOMPARE(f.messages.last().text, QString("Czy na pewno chcesz anulować wprowadzone zmiany ???"));
        QCOMPARE(f.messages.unexpected(), 0);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Holds for both rows: refusing to cancel must not commit anything either.
        QCOMPARE(f.committedCount("SELECT COUNT(*) FROM ZAPO"), 0);
        if (confirm) {
            QVERIFY(!guard);
            QCOMPARE(f.count("SELECT COUNT(*) FROM ZAPO"), 0);
        } else {
            QVERIFY(guard && guard->isVisible());
            QCOMPARE(screen->qrZapo()->value("NR").toString(), QString("Z-10"));
            f.messages.answer(Messages::Answer::Yes);
            screen->cancel();
        }
    }
};

// The class is declared in this .cpp, so its moc output has to be included below; Qt Test finds
// the slots through it.
QTEST_MAIN(TestTfrmZapo)
#include "tst_tfrmzapo.moc"
