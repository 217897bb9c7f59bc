#include "db/dataset/dataset.h"
#include "print/reportrenderer.h"
#include "toolsfixture.h"
#include "ui/data/databars.h"
#include "ui/data/datagrid.h"
#include "ui/data/dbcontrols.h"
#include "ui/tools/tfrmlista.h"

#include <QDate>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

using namespace stelmar;
using State = db::Dataset::State;

class TestTfrmLista : public QObject
{
    Q_OBJECT

private:
    test::ToolsFixture f;

    // A screen shown, with a new list typed in (NR_ETZ given) and posted.
    ui::TfrmLista* openWithList(const QString& nrEtz)
    {
        auto* screen = new ui::TfrmLista(*f.session);
        screen->show();
        screen->updateBar()->insert();
        screen->qrLista()->setValue("NR_ETZ", nrEtz);
        return screen;
    }

    // Adds a heading on the headings page and a tool row with that tool through the update bar.
    void addHeadingAndTool(ui::TfrmLista* screen, const QString& heading, int tool)
    {
        screen->pages()->setCurrentWidget(screen->headingsPage());
        QVERIFY(screen->updateBar()->insert());
        screen->qrListaP()->setValue("NAGLOWEK", heading);
        screen->pages()->setCurrentWidget(screen->toolsPage());
        test::answerPicker(screen->dictNarze4(), tool);
        QVERIFY(screen->updateBar()->insert());
    }

private slots:
    void init() { f.setUp(); }
    void cleanup() { f.tearDown(); }

    // A new list starts today on the "&Lista" page with "Drukuj" off; cancelling the insert turns
    // "Drukuj" on again; a search shows the list page with "Drukuj" on.
    void newListAndPrintButton()
    {
        auto* screen = new ui::TfrmLista(*f.session);
        QPointer<ui::TfrmLista> guard(screen);
        screen->show();
        QCOMPARE(screen->windowTitle(), QString("Lista narzędziowa"));
        QCOMPARE(screen->pages()->currentWidget(), screen->listPage());
        QCOMPARE(screen->pages()->count(), 4);
        screen->pages()->setCurrentWidget(screen->browsePage());
        QVERIFY(screen->updateBar()->insert());
        QCOMPARE(screen->pages()->currentWidget(), screen->listPage());
        QCOMPARE(screen->qrLista()->state(), State::Insert);
        QCOMPARE(screen->qrLista()->value("DATA").toDate(), QDate::currentDate());
        QVERIFY(!screen->printButton()->isEnabled());
        screen->updateBar()->cancel();
        QVERIFY(screen->printButton()->isEnabled());
        QVERIFY(screen->updateBar()->insert());
        QVERIFY(!screen->printButton()->isEnabled());
        screen->updateBar()->cancel();
        screen->searchBar()->search();
        QCOMPARE(screen->qrLista()->state(), State::Search);
        QCOMPARE(screen->pages()->currentWidget(), screen->listPage());
        QVERIFY(screen->printButton()->isEnabled());
        screen->cancel();
        QVERIFY(f.messages.count() == 0);
    }

    // Text typed in lower case into the list's text fields is stored in upper case.
    void upperCase_data()
    {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("column");
        QTest::newRow("Nr ETZ") << "ebNrEtz"
                                << "NR_ETZ";
        QTest::newRow("Nazwa") << "ebNazwa"
                               << "NAZWA";
        QTest::newRow("Nr rysunku") << "ebNrRysunku"
                                    << "NR_RYSUNKU";
        QTest::newRow("Nr zlecenia") << "ebZlecenie"
                                     << "ZLECENIE";
        QTest::newRow("Nr karty") << "ebNrKarty"
                                  << "NR_KARTY";
        QTest::newRow("Obrabiarka") << "ebObrabiarka"
                                    << "OBRABIARKA";
        QTest::newRow("Nr programu") << "ebNrProgramu"
                                     << "NR_PROGRAMU";
    }
    void upperCase()
    {
        QFETCH(QString, edit);
        QFETCH(QString, column);
        auto* screen = new ui::TfrmLista(*f.session);
        screen->show();
        QVERIFY(screen->updateBar()->insert());
        auto* field = screen->findChild<ui::DbLineEdit*>(edit);
        QVERIFY(field);
        // Typed key by key (Polish letters too).
        for (const QChar c : QStringLiteral("wał źćż-12"))
            QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(c), Qt::NoModifier);
        QVERIFY(screen->updateBar()->post());
        QCOMPARE(field->text(), QStringLiteral("WAŁ ŹĆŻ-12"));
        QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM LISTA WHERE %1 = 'WAŁ ŹĆŻ-12'").arg(column)),
                 1);
        screen->cancel();
    }

    // Switching to the headings stores the list; switching to the tools stores the heading, so the
    // tool attaches to it. A new tool row opens the picker at once and starts with quantity 1; the
    // picker offers tools without stock and of other warehouses, never assembled ones.
    void headingsAndTools()
    {
        auto* screen = openWithList(QStringLiteral("E-1"));
        screen->pages()->setCurrentWidget(screen->headingsPage());
        QCOMPARE(screen->qrLista()->state(), State::Browse);
        QCOMPARE(screen->updateBar()->dataset(), screen->qrListaP());
        QVERIFY(!screen->searchBar()->isEnabled());
        QVERIFY(screen->updateBar()->insert());
        screen->qrListaP()->setValue("NAGLOWEK", QStringLiteral("TOCZENIE"));
        screen->pages()->setCurrentWidget(screen->toolsPage());
        QCOMPARE(screen->qrListaP()->state(), State::Browse);
        QCOMPARE(f.count("SELECT COUNT(*) FROM LISTAP P JOIN LISTA L ON L.LISTA_PK = P.LISTA_PK "
                         "WHERE L.NR_ETZ = 'E-1' AND P.NAGLOWEK = 'TOCZENIE'"),
                 1);

        QStringList offered;
        test::answerPicker(screen->dictNarze4(), f.tools.mill, &offered);
        QVERIFY(screen->updateBar()->insert());
        offered.sort();
        QCOMPARE(offered, (QStringList{"FREZ PALCOWY", "SPRAWDZIAN <b>&", "WIERTŁO FI 5"}));
        db::Dataset* tools = screen->qrListaPP();
        QCOMPARE(tools->state(), State::Insert);
        QCOMPARE(tools->value("NARZ_PK").toInt(), f.tools.mill);
        QCOMPARE(tools->value("NAZWA").toString(), QString("FREZ PALCOWY"));
        QCOMPARE(tools->value("OPIS").toString(), QString("fi 10"));
        QCOMPARE(tools->value("INDEKS").toString(), QString("I-200"));
        QCOMPARE(tools->value("ILOSC").value<Decimal>(), Decimal::fromInt(1));
        QVERIFY(screen->updateBar()->post());
        QCOMPARE(f.count(QStringLiteral(
                             "SELECT COUNT(*) FROM LISTAPP PP JOIN LISTAP P ON P.LISTAP_PK = PP.LISTAP_PK "
                             "WHERE P.NAGLOWEK = 'TOCZENIE' AND PP.NARZ_PK = %1 AND PP.ILOSC = 1")
                             .arg(f.tools.mill)),
                 1);

        // A cancelled picker leaves a row without a tool; the picker button completes it later.
        test::answerPicker(screen->dictNarze4(), 0);
        QVERIFY(screen->updateBar()->insert());
        QCOMPARE(tools->state(), State::Insert);
        QVERIFY(tools->value("NARZ_PK").isNull());
        test::answerPicker(screen->dictNarze4(), f.tools.gauge);
        QVERIFY(screen->pickTool());
        QCOMPARE(tools->value("NARZ_PK").toInt(), f.tools.gauge);
        QCOMPARE(tools->value("NAZWA").toString(), QString("SPRAWDZIAN <b>&"));
        QVERIFY(screen->updateBar()->post());
        // On a stored row the picker button puts it into edit and replaces the tool.
        test::answerPicker(screen->dictNarze4(), f.tools.drill);
        QVERIFY(screen->pickTool());
        QCOMPARE(tools->state(), State::Edit);
        QVERIFY(tools->post());
        QCOMPARE(
            f.count(QStringLiteral("SELECT COUNT(*) FROM LISTAPP WHERE NARZ_PK = %1").arg(f.tools.drill)), 1);
        QCOMPARE(f.messages.count(), 0);

        // A double click on a heading with tools opens them.
        screen->pages()->setCurrentWidget(screen->headingsPage());
        emit screen->headingsGrid()->doubleClicked(screen->headingsGrid()->model()->index(0, 0));
        QCOMPARE(screen->pages()->currentWidget(), screen->toolsPage());
        screen->cancel();
    }

    // A tool row posted with quantity 0 (or none) is stored with the warning "Wprowadź ilość sztuk".
    void quantityWarning_data()
    {
        QTest::addColumn<QVariant>("quantity");
        QTest::addColumn<bool>("warned");
        QTest::newRow("zero") << QVariant::fromValue(Decimal::fromInt(0)) << true;
        QTest::newRow("empty") << QVariant() << true;
        QTest::newRow("two") << QVariant::fromValue(Decimal::fromInt(2)) << false;
        QTest::newRow("fraction") << QVariant::fromValue(Decimal(5, 1)) << false;
    }
    void quantityWarning()
    {
        QFETCH(QVariant, quantity);
        QFETCH(bool, warned);
        auto* screen = openWithList(QStringLiteral("E-2"));
        addHeadingAndTool(screen, QStringLiteral("FREZOWANIE"), f.tools.drill);
        QVERIFY(screen->qrListaPP()->setValue("ILOSC", quantity));
        QVERIFY(screen->updateBar()->post());
        QCOMPARE(f.messages.count(), warned ? 1 : 0);
        if (warned) {
            QCOMPARE(f.messages.last().text, QString("Wprowadź ilość sztuk"));
            QCOMPARE(f.messages.last().caption, QString("Uwaga !!!"));
            QCOMPARE(f.messages.last().kind, Messages::Kind::Warning);
        }
        QCOMPARE(screen->qrListaPP()->state(), State::Browse);
        QCOMPARE(f.count("SELECT COUNT(*) FROM LISTAPP"), 1);
        screen->cancel();
    }

    // OK stores and commits everything, shows the printout of the current list while the screen is
    // still open, and closes.
    void okCommitsThenPrints()
    {
        auto* screen = openWithList(QStringLiteral("ETZ-77/2024"));
        QPointer<ui::TfrmLista> guard(screen);
        screen->qrLista()->setValue("NAZWA", QStringLiteral("wałek zębaty"));
        screen->qrLista()->setValue("ZLECENIE", QStringLiteral("z-15"));
        addHeadingAndTool(screen, QStringLiteral("Toczenie <zgrubne> & wykańczające"), f.tools.gauge);
        screen->qrListaPP()->setValue("ILOSC", QVariant::fromValue(Decimal::fromInt(1500)));
        screen->qrListaPP()->setValue("ZAPAS", QVariant::fromValue(Decimal::fromInt(2)));
        int result = -1;
        connect(screen, &QDialog::finished, this, [&result](int r) { result = r; });
        const QString pdf = f.dir->filePath("lista.pdf");
        bool openWhenPrinted = false;
        int committedWhenPrinted = -1;
        screen->setReportHandler([&](std::shared_ptr<const print::RenderedReport> report) {
            openWhenPrinted = guard && guard->isVisible();
            committedWhenPrinted = f.committedCount("SELECT COUNT(*) FROM LISTAPP");
            report->writePdf(pdf);
        });
        screen->okButton()->click();
        QVERIFY(openWhenPrinted);
        QCOMPARE(committedWhenPrinted, 1);
        QCOMPARE(result, int(QDialog::Accepted));
        QCOMPARE(f.messages.count(), 0);
        QCOMPARE(f.committedCount("SELECT COUNT(*) FROM LISTA WHERE NAZWA = 'WAŁEK ZĘBATY'"), 1);

        const QString text = test::pdfText(pdf).simplified(); // columns and blanks as single blanks
        for (const char* expected :
             {"Wykaz narzędzi EZT ETZ-77/2024", "WAŁEK ZĘBATY", "Z-15", "Toczenie <zgrubne> & wykańczające",
              "SPRAWDZIAN <b>&", "tłoczek", "1 500", "Opracował", "Nowak  Adam", "Zatwierdził",
              "Potwierdzenie kierownika gospodarki narzędziowej", "Zakłady Mechaniczne Łódź", "Strona 1 / 1"})
            QVERIFY2(text.contains(QString::fromUtf8(expected).simplified()), expected);
    }

    // "Anuluj" rolls back everything typed since the screen opened, after asking (the screen has
    // work in trMain); deleting asks first.
    void cancelRollsBack()
    {
        auto* screen = openWithList(QStringLiteral("E-3"));
        addHeadingAndTool(screen, QStringLiteral("WIERCENIE"), f.tools.drill);
        QVERIFY(screen->updateBar()->post());
        f.messages.answer(Messages::Answer::Cancel);
        QVERIFY(!screen->updateBar()->remove());
        QCOMPARE(f.messages.last().text, QString("Czy na pewno chcesz wykasować te dane ?!!!!???"));
        QCOMPARE(f.count("SELECT COUNT(*) FROM LISTAPP"), 1);
        int result = -1;
        connect(screen, &QDialog::finished, this, [&result](int r) { result = r; });
        f.messages.answer(Messages::Answer::Yes);
        screen->cancelButton()->click();
        QCOMPARE(result, int(QDialog::Rejected));
        QCOMPARE(f.messages.count(), 2);
        QCOMPARE(f.messages.last().text, ui::TfrmFormatkaKar::discardPrompt());
        QCOMPARE(f.count("SELECT COUNT(*) FROM LISTA"), 0);
        QCOMPARE(f.count("SELECT COUNT(*) FROM LISTAP"), 0);
        QCOMPARE(f.count("SELECT COUNT(*) FROM LISTAPP"), 0);
    }
};

QTEST_MAIN(TestTfrmLista)
#include "tst_tfrmlista.moc"
