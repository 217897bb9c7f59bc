// What a storekeeper types into the tool lists and demands is never lost: every way of posting takes
// the text of the focused field into the row (numbers, dates and texts), a screen that would roll
// its work back asks first, and the screens show all their pages and labels.

#include "db/dataset/dataset.h"
#include "toolsfixture.h"
#include "ui/data/databars.h"
#include "ui/data/datagrid.h"
#include "ui/data/dbcontrols.h"
#include "ui/tools/tfrmlista.h"
#include "ui/tools/tfrmzapo.h"

#include <QAction>
#include <QApplication>
#include <QDate>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

using namespace stelmar;
using State = db::Dataset::State;
using Answer = Messages::Answer;

namespace {

// Replaces what a field shows by `text`, typed key by key as the keyboard does.
void retype(QLineEdit* field, const QString& text)
{
    field->setFocus();
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, text);
}

} // namespace

class TestSafeEntry : public QObject
{
    Q_OBJECT

private:
    test::ToolsFixture f;

    // A tool list with one heading and one tool line (quantity 1) stored in trMain, the tools page
    // shown, the line browsing.
    ui::TfrmLista* listWithToolLine()
    {
        auto* screen = new ui::TfrmLista(*f.session);
        screen->setReportHandler([](auto) {});
        screen->show();
        QApplication::setActiveWindow(screen);
        screen->updateBar()->insert();
        screen->qrLista()->setValue("NR_ETZ", QStringLiteral("E-7"));
        screen->pages()->setCurrentWidget(screen->headingsPage());
        screen->updateBar()->insert();
        screen->qrListaP()->setValue("NAGLOWEK", QStringLiteral("TOCZENIE"));
        screen->pages()->setCurrentWidget(screen->toolsPage());
        test::answerPicker(screen->dictNarze4(), f.tools.drill);
        screen->updateBar()->insert();
        screen->updateBar()->post();
        return screen;
    }

    QAction* postButton(ui::UpdateBar* bar) { return bar->action(ui::UpdateBar::Post); }

private slots:
    void init() { f.setUp(); }
    void cleanup() { f.tearDown(); }

    // "Ilość" 1 -> 9, then the bar's ✓ (a tool button takes no focus): the row is stored with 9 and
    // stays stored when the field later loses the focus. The same by OK.
    void numberTakenOnPost_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("bar's post") << "bar";
        QTest::newRow("OK") << "ok";
    }
    void numberTakenOnPost()
    {
        QFETCH(QString, way);
        ui::TfrmLista* screen = listWithToolLine();
        QPointer<ui::TfrmLista> guard(screen);
        db::Dataset* lines = screen->qrListaPP();
        QCOMPARE(lines->state(), State::Browse);
        retype(screen->quantityEdit(), "9");
        if (way == "bar") {
            postButton(screen->updateBar())->trigger();
            QCOMPARE(lines->state(), State::Browse);
            QCOMPARE(lines->value("ILOSC").value<Decimal>(), Decimal::fromInt(9));
            screen->okButton()->setFocus(); // the field loses the focus: nothing more to write
            QCOMPARE(lines->state(), State::Browse);
            QCOMPARE(f.count("SELECT COUNT(*) FROM LISTAPP WHERE ILOSC = 9"), 1);
            screen->cancelButton()->click();
            QCOMPARE(f.messages.count(), 1); // the question before the rollback
            QCOMPARE(f.messages.last().text, ui::TfrmFormatkaKar::discardPrompt());
        } else {
            QTest::mouseClick(screen->okButton(), Qt::LeftButton);
            QVERIFY(!guard || !guard->isVisible());
            QCOMPARE(f.committedCount("SELECT COUNT(*) FROM LISTAPP WHERE ILOSC = 9"), 1);
        }
    }

    // Typing 0 and ✓ gives the warning "Wprowadź ilość sztuk" (the row is stored all the same).
    void zeroQuantityWarned()
    {
        ui::TfrmLista* screen = listWithToolLine();
        f.messages.clear();
        retype(screen->quantityEdit(), "0");
        postButton(screen->updateBar())->trigger();
        QCOMPARE(f.messages.count(), 1);
        QCOMPARE(f.messages.last().text, QString("Wprowadź ilość sztuk"));
        QCOMPARE(f.count("SELECT COUNT(*) FROM LISTAPP WHERE ILOSC = 0"), 1);
        f.messages.answer(Answer::Yes);
        screen->cancelButton()->click();
    }

    // A date and a text typed into a new list are taken by the bar's ✓ and by a change of page; a
    // date that is no date refuses the post with its message and the row stays as typed.
    void dateAndTextTaken_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("bar's post") << "bar";
        QTest::newRow("page change") << "page";
    }
    void dateAndTextTaken()
    {
        QFETCH(QString, way);
        auto* screen = new ui::TfrmLista(*f.session);
        screen->show();
        QApplication::setActiveWindow(screen);
        QVERIFY(screen->updateBar()->insert());
        auto* nr = screen->findChild<ui::DbLineEdit*>("ebNrEtz");
        QCOMPARE(QApplication::focusWidget(), nr); // the first field of the new row
        QTest::keyClicks(nr, "e-12");
        auto* date = screen->findChild<ui::DbDateEdit*>("ebData");
        retype(date, "2026.13.40");
        QVERIFY(!screen->updateBar()->post());
        QVERIFY(f.messages.last().text.startsWith("Nieprawidłowa data: 2026.13.40"));
        QCOMPARE(screen->qrLista()->state(), State::Insert);
        QCOMPARE(date->text(), QString("2026.13.40"));
        retype(date, "2026.03.04");
        if (way == "bar")
            postButton(screen->updateBar())->trigger();
        else
            screen->pages()->setCurrentWidget(screen->headingsPage());
        QCOMPARE(screen->qrLista()->state(), State::Browse);
        QCOMPARE(f.count("SELECT COUNT(*) FROM LISTA WHERE NR_ETZ = 'E-12' AND DATA = '2026-03-04'"), 1);
        f.messages.answer(Answer::Yes);
        screen->cancelButton()->click();
    }

    // A number typed into a browsing row belongs to that row: the row goes into edit with the first
    // key and stays current until the number is stored, never written into the next row.
    void navigationKeepsTypedNumberInItsRow()
    {
        ui::TfrmLista* screen = listWithToolLine();
        test::answerPicker(screen->dictNarze4(), f.tools.mill);
        QVERIFY(screen->updateBar()->insert());
        QVERIFY(screen->updateBar()->post());
        db::Dataset* lines = screen->qrListaPP();
        lines->first();
        const QVariant firstKey = lines->keyValue();
        retype(screen->quantityEdit(), "5");
        // The row went into edit with the first key: no other row can be chosen meanwhile.
        QCOMPARE(lines->state(), State::Edit);
        QVERIFY(!screen->navigationBar()->action(ui::NavigationBar::Next)->isEnabled());
        QVERIFY(!lines->moveTo(1));
        QCOMPARE(lines->keyValue(), firstKey);
        QVERIFY(screen->updateBar()->post());
        QCOMPARE(lines->value("ILOSC").value<Decimal>(), Decimal::fromInt(5));
        QCOMPARE(f.count("SELECT COUNT(*) FROM LISTAPP WHERE ILOSC = 5"), 1);
        f.messages.answer(Answer::Yes);
        screen->cancelButton()->click();
    }

    // The demand's "Zastosuj" stores the quantity typed last. (Its close box no longer stores
    // anything: closing the demand screen rolls back, as "Anuluj" does; see tst_tfrmzapo.)
    void applyTakesTypedNumber()
    {
        auto* screen = new ui::TfrmZapo(*f.session);
        screen->setReportHandler([](auto) {});
        screen->show();
        QApplication::setActiveWindow(screen);
        screen->qrZapo()->setValue("NR", QStringLiteral("Z-1"));
        test::answerPicker(screen->dictNarz(), f.tools.drill);
        QVERIFY(screen->addLine());
        retype(screen->quantityEdit(), "14");
        screen->applyButton()->click();
        QCOMPARE(f.committedCount("SELECT COUNT(*) FROM ZAPOP WHERE ILOSC = 14"), 1);
        screen->cancel();
    }

    // The tool list asks before Esc, Anuluj or the close box roll back its work in trMain; "Nie"
    // keeps the screen and the work, "Tak" rolls back. Without work it closes at once.
    void rollbackAsksFirst_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("Esc") << "esc";
        QTest::newRow("Anuluj") << "cancel";
        QTest::newRow("close box") << "close";
    }
    void rollbackAsksFirst()
    {
        QFETCH(QString, way);
        const auto leave = [&way](ui::TfrmLista* s) {
            if (way == "esc")
                QTest::keyClick(s, Qt::Key_Escape);
            else if (way == "cancel")
                s->cancelButton()->click();
            else
                s->close();
        };
        {
            QPointer<ui::TfrmLista> empty(new ui::TfrmLista(*f.session));
            empty->show();
            QApplication::setActiveWindow(empty);
            leave(empty);
            QCOMPARE(f.messages.count(), 0);
            QVERIFY(!empty || !empty->isVisible());
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        QPointer<ui::TfrmLista> screen(listWithToolLine());
        f.messages.clear();
        f.messages.answer(Answer::No);
        leave(screen);
        QCOMPARE(f.messages.count(), 1);
        QCOMPARE(f.messages.last().text, QString("Czy na pewno chcesz pominąć wprowadzone zmiany?"));
        QVERIFY(screen && screen->isVisible());
        QCOMPARE(f.count("SELECT COUNT(*) FROM LISTAPP"), 1);
        f.messages.answer(Answer::Yes);
        leave(screen);
        QVERIFY(!screen || !screen->isVisible());
        QCOMPARE(f.count("SELECT COUNT(*) FROM LISTA"), 0);
    }

    // The tool list shows all four page tabs (no scroll arrows); the demand's lines page labels the
    // unit; the demand grid's titles are not cut.
    void screensShowTheirParts()
    {
        auto* list = new ui::TfrmLista(*f.session);
        list->show();
        QTabBar* tabs = list->pages()->tabBar();
        QCOMPARE(tabs->count(), 4);
        QVERIFY2(tabs->tabRect(3).right() <= tabs->width(),
                 qPrintable(QString("%1 > %2").arg(tabs->tabRect(3).right()).arg(tabs->width())));
        list->close();

        auto* demand = new ui::TfrmZapo(*f.session);
        demand->show();
        auto* unit = demand->findChild<QLabel*>("lblJm");
        QVERIFY(unit);
        QCOMPARE(unit->text().trimmed(), QString("jm"));
        QCOMPARE(unit->buddy(), demand->findChild<QWidget*>("ebJm"));
        auto* grid = demand->findChild<ui::DataGrid*>("grZapo");
        QHeaderView* header = grid->horizontalHeader();
        for (int i = 0; i < header->count(); ++i)
            QVERIFY2(header->sectionSize(i) >= header->sectionSizeHint(i),
                     qPrintable(grid->datasetModel()->headerData(i, Qt::Horizontal).toString()));
        f.messages.answer(Answer::Yes);
        demand->cancelButton()->click();
    }
};

QTEST_MAIN(TestSafeEntry)
#include "tst_safeentry.moc"
