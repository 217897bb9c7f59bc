// The rental screens through their widgets: the price lists ("Kartoteka cen"), the units dictionary,
// the loan period report with its export and printout, the fiscal receipt of "Paragon" against a
// printer simulator, and the charge rule of rental lines on the document screen.

#include "core/rental/fiscalreceipt.h"
#include "db/app/session.h"
#include "db/dataset/dataset.h"
#include "db/documents/editordatasets.h"
#include "db/firebird/statement.h"
#include "db/rental/fiscalreceipts.h"
#include "print/reportrenderer.h"
#include "support/fakemessages.h"
#include "support/fiscalprinterfixture.h"
#include "support/keyboard.h"
#include "support/pdftext.h"
#include "support/rentalfixture.h"
#include "support/testdatabase.h"
#include "support/testoperators.h"
#include "ui/base/tdictionary.h"
#include "ui/catalogue/dictionaries.h"
#include "ui/data/databars.h"
#include "ui/data/datagrid.h"
#include "ui/data/datasetmodel.h"
#include "ui/data/dbcontrols.h"
#include "ui/data/gridexport.h"
#include "ui/documents/tfrmwyd.h"
#include "ui/rental/fiscalreceiptprinting.h"
#include "ui/rental/tfrmcennikwynajmu.h"
#include "ui/rental/tfrmokreswypozyczenia.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace stelmar;
using Answer = Messages::Answer;
using State = db::Dataset::State;
using test::DocumentFixture;
using test::RentalFixture;
using test::screenshot;
using test::typeText;
namespace text = stelmar::rental::receipttext;

namespace {

void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

Decimal dec(const db::Dataset* ds, const char* column)
{
    return ds->value(QString::fromLatin1(column)).value<Decimal>();
}

} // namespace

class TestRentalScreens : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<test::TestDatabase> m_db;
    std::unique_ptr<db::Session> m_session;
    std::unique_ptr<QTemporaryDir> m_dir;
    test::FakeMessages m_messages;
    int m_day = 0;
    int m_rate23 = 0;
    int m_rate8 = 0;
    int m_party = 0;
    int m_drill = 0;

    db::Transaction& tr() { return m_db->transaction(); }

    QString committedText(const QString& sql)
    {
        const auto v = m_db->committedValue(sql);
        return v ? v->toString() : QStringLiteral("<none>");
    }

    template <typename Screen> Screen* show(Screen* screen)
    {
        screen->show();
        screen->activateWindow();
        [[maybe_unused]] const bool active = QTest::qWaitForWindowActive(screen);
        return screen;
    }

    void typeInto(QWidget* w, const QString& text)
    {
        w->setFocus();
        QTest::keyClicks(w, text);
    }

private slots:
    void init()
    {
        m_db = std::make_unique<test::TestDatabase>();
        RentalFixture r(tr());
        m_day = r.unit(QStringLiteral("DZIEŃ"));
        r.unit(QStringLiteral("TYDZIEŃ"));
        m_rate23 = r.rate("23", QStringLiteral("A"));
        m_rate8 = r.rate("8", QStringLiteral("C"));
        m_party = r.f.person(QStringLiteral("BUDEX SP. Z O.O."));
        m_drill = r.tool(QStringLiteral("WIERTARKA UDAROWA"));
        test::TestOperator op;
        op.login = QStringLiteral("ADAM");
        op.password = QStringLiteral("x");
        const int key = test::addOperator(tr(), op);
        test::grantRights(tr(), key, {10, 11, 12, 16, 19});
        tr().commit();
        m_messages.clear();
        m_session = std::make_unique<db::Session>(m_db->attachment(), tr(), m_messages);
        m_dir = std::make_unique<QTemporaryDir>();
        m_session->workingDirectory = m_dir->path();
        m_session->warehouseKey = 1;
        m_session->oper.key = key;
        m_session->oper.login = op.login;
        m_session->oper.fullName = QStringLiteral("Nowak  Adam");
        m_session->parameters.insert(QStringLiteral("EWIDENCAJA_WARTOSCIOWA"), QStringLiteral("N"));
        m_session->parameters.insert(QStringLiteral("WYDAJ_PONIZEJ_STANOW"), QStringLiteral("N"));
        m_session->parameters.insert(QStringLiteral("AUTORYZACJA"), QStringLiteral("N"));
    }

    void cleanup()
    {
        flushDeletes();
        QCOMPARE(m_messages.unexpected(), 0);
        m_session.reset();
        m_db.reset();
    }

    // A price list typed in: the rate's percent and letter copied, the data page with the focus on
    // "Nazwa" after every update bar action, OK committing.
    void priceListTypedIn()
    {
        QPointer<ui::TfrmCennikWynajmu> screen = show(new ui::TfrmCennikWynajmu(*m_session));
        QCOMPARE(screen->windowTitle(), QStringLiteral("Kartoteka cen"));
        QCOMPARE(screen->pages()->tabText(0), QStringLiteral("Cennik - przeglądanie"));
        QCOMPARE(screen->pages()->tabText(1), QStringLiteral("Cennik - dane"));
        QCOMPARE(screen->pages()->currentWidget(), screen->dataPage());
        QCOMPARE(QApplication::focusWidget(), screen->nameEdit());

        QVERIFY(screen->updateBar()->insert());
        QCOMPARE(QApplication::focusWidget(), screen->nameEdit());
        QTest::keyClicks(screen->nameEdit(), QStringLiteral("Dobowy"));
        QTest::keyClick(screen->nameEdit(), Qt::Key_Return); // Enter moves on
        QCOMPARE(QApplication::focusWidget(), screen->unitCombo());
        QTest::keyClicks(screen->unitCombo(), QStringLiteral("D"));
        QCOMPARE(screen->unitCombo()->currentText(), QStringLiteral("DZIEŃ"));
        QTest::keyClick(screen->unitCombo(), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), screen->rateCombo());
        QTest::keyClicks(screen->rateCombo(), QStringLiteral("8"));
        QTest::keyClick(screen->rateCombo(), Qt::Key_Tab);
        db::Dataset* lists = screen->datasets().qrCennik;
        QCOMPARE(dec(lists, "STAWKA_VAT"), Decimal::fromInt(8));
        QCOMPARE(lists->value(QStringLiteral("KOD_STAWKI")).toString(), QStringLiteral("C"));
        screenshot(screen, QStringLiteral("cennik-dane.png"));
        screen->pages()->setCurrentWidget(screen->browsePage());
        QVERIFY2(screen->updateBar()->post(), qPrintable(m_messages.texts().join(u'|')));
        QCOMPARE(screen->pages()->currentWidget(), screen->dataPage());
        QCOMPARE(QApplication::focusWidget(), screen->nameEdit());
        screen->pages()->setCurrentWidget(screen->browsePage());
        screenshot(screen, QStringLiteral("cennik-przegladanie.png"));
        QCOMPARE(screen->grid()->datasetModel()->headerData(1, Qt::Horizontal).toString(),
                 QStringLiteral("Stawka vat"));
        QCOMPARE(screen->grid()->datasetModel()->index(0, 1).data().toString(), QStringLiteral("8,00"));

        screen->ok();
        QVERIFY(!screen || !screen->isVisible());
        QCOMPARE(
            committedText(QStringLiteral("SELECT NAZWA || '|' || NAJEM_JEDN_PK || '|' || STAWKA_VAT_PK || "
                                         "'|' || STAWKA_VAT || '|' || KOD_STAWKI FROM NAJEM_CENY")),
            QStringLiteral("Dobowy|%1|%2|8.0000|C").arg(m_day).arg(m_rate8));
    }

    // A list still used is refused before any question; an unused one is deleted after "OK".
    void priceListDeletion()
    {
        int used = 0;
        int unused = 0;
        {
            RentalFixture r(tr());
            used = r.priceList(QStringLiteral("A DOBOWY"), m_day, m_rate23);
            unused = r.priceList(QStringLiteral("B TYGODNIOWY"), m_day, m_rate23);
            r.rental(m_party, {{m_drill, "1", "2", "10", used}});
            tr().commit();
        }
        QPointer<ui::TfrmCennikWynajmu> screen = show(new ui::TfrmCennikWynajmu(*m_session));
        db::Dataset* lists = screen->datasets().qrCennik;
        QVERIFY(lists->locateKey(used));
        QVERIFY(!screen->updateBar()->remove());
        QCOMPARE(m_messages.texts(), QStringList{QString::fromUtf8(db::rental::kPriceListInUse)});
        QCOMPARE(lists->rowCount(), 2);
        m_messages.clear();
        QVERIFY(lists->locateKey(unused));
        m_messages.answer(Answer::Ok);
        QVERIFY(screen->updateBar()->remove());
        QCOMPARE(m_messages.texts(), QStringList{QStringLiteral("Czy na pewno chcesz usunąć te dane ???")});
        QCOMPARE(screen->pages()->currentWidget(), screen->dataPage());
        screen->ok();
        QCOMPARE(committedText(QStringLiteral("SELECT LIST(NAJEM_CENY_PK) FROM NAJEM_CENY")),
                 QString::number(used));
    }

    // The units dictionary: one more catalogue dictionary, upper case, search mode by the parameter.
    void unitsDictionary()
    {
        QCOMPARE(ui::dictionaryMenuEntry(QStringLiteral("TfrmSlownikJednostekWynajmu")),
                 QStringLiteral("Słownik jednostek wynajmu"));
        m_session->parameters.insert(QStringLiteral("TRYB_WYSZUKIWANIA"), QStringLiteral("T"));
        QPointer<ui::BaseScreen> searching =
            show(ui::createDictionary(*m_session, QStringLiteral("TfrmSlownikJednostekWynajmu")));
        auto* registry = qobject_cast<ui::DictionaryRegistry*>(searching.data());
        QVERIFY(registry);
        QCOMPARE(registry->dataset()->state(), State::Search);
        registry->cancel();
        flushDeletes();

        m_session->parameters.insert(QStringLiteral("TRYB_WYSZUKIWANIA"), QStringLiteral("N"));
        QPointer<ui::BaseScreen> window =
            show(ui::createDictionary(*m_session, QStringLiteral("TfrmSlownikJednostekWynajmu")));
        registry = qobject_cast<ui::DictionaryRegistry*>(window.data());
        QCOMPARE(registry->windowTitle(), QStringLiteral("Słownik jednostek wynajmu"));
        QCOMPARE(registry->dataset()->state(), State::Browse);
        QCOMPARE(registry->dataset()->rowCount(), 2);
        QVERIFY(registry->updateBar()->insert());
        typeText(registry->fieldControl(QStringLiteral("NAZWA")), QStringLiteral("miesiąc"));
        QVERIFY(registry->updateBar()->post());
        screenshot(registry, QStringLiteral("jednostki-wynajmu.png"));
        registry->ok();
        QCOMPARE(committedText(QStringLiteral(
                     "SELECT LIST(NAZWA, ',') FROM (SELECT NAZWA FROM NAJEM_JEDN ORDER BY NAZWA)")),
                 QStringLiteral("DZIEŃ,MIESIĄC,TYDZIEŃ"));
    }

    // The loan period report: the filters typed, the rows with the hidden columns, the export and the
    // printout with its own texts.
    void loanPeriodReport()
    {
        int second = 0;
        {
            RentalFixture r(tr());
            const int gauge = r.tool(QStringLiteral("MIKROMETR"), "1", true);
            second = r.tool(QStringLiteral("SUWMIARKA"), "1", true);
            db::Statement(tr(),
                          QStringLiteral("UPDATE NARZ SET INDEKS = 'POM-1', OPIS = '0-25' WHERE NARZ_PK = %1")
                              .arg(gauge))
                .execute();
            db::Statement(tr(),
                          QStringLiteral("UPDATE NARZ SET INDEKS = 'POM-2' WHERE NARZ_PK = %1").arg(second))
                .execute();
            r.f.line(r.f.document("WYDANIE", 1, m_party, QDate(2026, 3, 1)), gauge, "0", "1");
            r.f.line(r.f.document("ZWROT", 1, m_party, QDate(2026, 3, 11)), gauge, "1", "0");
            r.f.line(r.f.document("WYNAJEM", 1, m_party, QDate(2026, 3, 20)), second, "0", "1");
            r.f.person(QStringLiteral("ADAMSKI PIOTR"));
            tr().commit();
        }
        QString saved;
        ui::setSavePathChooser([&](QWidget*, const QString& proposed) {
            saved = proposed;
            return m_dir->filePath(QStringLiteral("okres.xlsx"));
        });
        std::shared_ptr<const print::RenderedReport> report;
        QPointer<ui::TfrmOkresWypozyczenia> screen = show(new ui::TfrmOkresWypozyczenia(*m_session));
        screen->setReportHandler([&](std::shared_ptr<const print::RenderedReport> r) { report = r; });
        QCOMPARE(screen->windowTitle(), QStringLiteral("Okres wypożyczenia narzędzi unikatowych"));
        QCOMPARE(screen->kindCombo()->currentText(), QStringLiteral("Wszystko"));
        QCOMPARE(screen->groupCombo()->currentText(), QStringLiteral("Wszystko"));
        QCOMPARE(screen->fromEdit()->date(), QDate::currentDate());

        // No contractor chosen yet.
        screen->ok();
        QCOMPARE(m_messages.texts(), QStringList{QStringLiteral("Wybierz kontrahenta.")});
        QVERIFY(!report);
        m_messages.clear();

        QCOMPARE(QApplication::focusWidget(), screen->contractorCombo());
        QTest::keyClicks(screen->contractorCombo(), QStringLiteral("BU"));
        QCOMPARE(screen->contractorCombo()->currentText(), QStringLiteral("BUDEX SP. Z O.O."));
        screen->fromEdit()->setFocus();
        screen->fromEdit()->setSelectedSection(QDateTimeEdit::YearSection);
        QTest::keyClicks(screen->fromEdit(), QStringLiteral("20260301")); // sections move on when full
        QCOMPARE(screen->fromEdit()->date(), QDate(2026, 3, 1));
        screen->toEdit()->setFocus();
        screen->toEdit()->setSelectedSection(QDateTimeEdit::YearSection);
        QTest::keyClicks(screen->toEdit(), QStringLiteral("20260331"));
        QCOMPARE(screen->toEdit()->date(), QDate(2026, 3, 31));
        typeInto(screen->indexEdit(), QStringLiteral("POM"));
        screen->exportBox()->setFocus();
        QTest::keyClick(screen->exportBox(), Qt::Key_Space);
        QVERIFY(screen->exportBox()->isChecked());
        screen->ok();
        QCOMPARE(m_messages.texts(), QStringList());

        db::Dataset* rows = screen->dataset();
        QCOMPARE(rows->rowCount(), 2);
        QCOMPARE(rows->value(0, QStringLiteral("ILEDNI")).toInt(), 10);
        QCOMPARE(rows->value(1, QStringLiteral("ILEDNI")).toInt(), 11);
        ui::DatasetModel* model = screen->grid()->datasetModel();
        for (const char* hidden : {"MAG_PK", "GRUPA_PK", "RODZAJ_PK"}) {
            const int column = model->columnOf(QString::fromLatin1(hidden));
            QVERIFY(column < 0 || screen->grid()->isColumnHidden(column));
        }
        QVERIFY(!screen->grid()->isColumnHidden(model->columnOf(QStringLiteral("ILEDNI"))));
        screenshot(screen, QStringLiteral("okres-wypozyczenia.png"));

        QCOMPARE(saved, m_dir->filePath(QStringLiteral("OkresWypozyczenia.xlsx")));
        QVERIFY(QFile::exists(m_dir->filePath(QStringLiteral("okres.xlsx"))));
        const QStringList exported = ui::gridTable(screen->grid()).titles;
        QVERIFY(!exported.contains(QStringLiteral("MAG_PK")));
        QVERIFY(exported.contains(QStringLiteral("Liczba dni")));

        QVERIFY(report);
        const QString pdf = m_dir->filePath(QStringLiteral("okres.pdf"));
        report->writePdf(pdf);
        const QString pdfText = test::pdfText(pdf).simplified();
        for (const char* s :
             {"Zestawienie okresu wypożyczenia narzędzi od dnia 2026.03.01 do dnia 2026.03.31",
              "Rodzaj dokumentu Wszystko", "Grupa narzędzi Wszystko", "Magazyn MAGAZYN GLÓWNY",
              "Kontrahent BUDEX SP. Z O.O.", "Lp.", "Indeks", "Nazwa", "Data wydania", "Data końcowa",
              "Liczba dni", "POM-1 MIKROMETR 0-25 2026.03.01 2026.03.11 10",
              "POM-2 SUWMIARKA 2026.03.20 2026.03.31 11", "Koniec tabulogramu.", "Wydrukował: Nowak Adam",
              "Strona 1"})
            QVERIFY2(pdfText.contains(QString::fromUtf8(s)),
                     qPrintable(QString::fromUtf8(s) + u'\n' + pdfText));

        // Every warehouse; a prefix no index begins with.
        QTest::keyClick(screen->allWarehousesBox(), Qt::Key_Space);
        screen->exportBox()->setChecked(false);
        report.reset();
        screen->ok();
        QVERIFY(report);
        report->writePdf(pdf);
        QVERIFY(test::pdfText(pdf).simplified().contains(QStringLiteral("Magazyn Wszystkie magazyny")));
        screen->indexEdit()->setText(QStringLiteral("POM'%"));
        screen->ok();
        QCOMPARE(rows->rowCount(), 0);
        QCOMPARE(m_messages.texts(), QStringList());
        ui::setSavePathChooser({});
        screen->reject();
    }

    // "Paragon": the receipt of the saved rental sent to the simulator while the window stays
    // painted; a second press meanwhile sends nothing; the refusals with their messages in order.
    void fiscalReceipt()
    {
        int wyd = 0;
        int draft = 0;
        {
            RentalFixture r(tr());
            const int list = r.priceList(QStringLiteral("DOBOWY"), m_day, m_rate23);
            wyd = r.rental(m_party, {{m_drill, "2", "3", "10", list}, {m_drill, "1", "5", "4", list}});
            draft = r.rental(m_party, {{m_drill, "1", "1", "10", list}}, false);
            tr().commit();
        }
        test::FiscalPrinterSimulator printer;
        QVERIFY(printer.start({"delay:300", "delay:300", "delay:300"}));
        qputenv("STELMAR_STANOWISKO_INI", printer.workstationFile().toLocal8Bit());
        QWidget owner;
        owner.show();

        int ticks = 0;
        int refusedWhileSending = 0;
        QTimer timer;
        timer.setInterval(20);
        connect(&timer, &QTimer::timeout, this, [&] {
            ++ticks;
            if (ui::rental::fiscalReceiptInProgress() && refusedWhileSending == 0) {
                QVERIFY(!ui::rental::printFiscalReceipt(&owner, *m_session, wyd));
                ++refusedWhileSending;
                if (QWidget* sending = QApplication::activeModalWidget())
                    screenshot(sending, QStringLiteral("paragon-wysylanie.png"));
            }
        });
        timer.start();
        QVERIFY(!ui::rental::fiscalReceiptInProgress());
        QVERIFY(ui::rental::printFiscalReceipt(&owner, *m_session, wyd));
        timer.stop();
        QVERIFY(!ui::rental::fiscalReceiptInProgress());
        QVERIFY(ticks > 0); // the event loop ran while the printer worked
        QCOMPARE(refusedWhileSending, 1);
        QCOMPARE(m_messages.texts(), QStringList());
        QCOMPARE(printer.sequences(), (QList<int>{32, 6, 6, 7, 36}));
        QCOMPARE(printer.frames().first(), test::expectedFiscalFrame(32, 1, QByteArray::fromHex("70260000")));
        QCOMPARE(printer.faults(), QStringList());

        // Not saved: refused before anything is sent.
        QVERIFY(!ui::rental::printFiscalReceipt(&owner, *m_session, draft));
        QCOMPARE(m_messages.texts(),
                 QStringList{QStringLiteral(
                     "Paragon wystawia się tylko do zapisanej umowy wynajmu. Zapisz najpierw dokument.")});
        m_messages.clear();

        // A line changed on the screen and not saved: refused, nothing sent (the unsaved quantity
        // went into the fiscal memory).
        QVERIFY(printer.start({"ack", "ack", "ack", "ack", "ack"}));
        db::Statement(tr(), QStringLiteral("UPDATE WYDP SET ROZCHOD = 4 WHERE WYD_PK = %1").arg(wyd))
            .execute();
        QVERIFY(!ui::rental::printFiscalReceipt(&owner, *m_session, wyd));
        QCOMPARE(m_messages.texts(), QStringList{QString::fromUtf8(db::rental::kReceiptOfUnsavedChanges)});
        QCOMPARE(printer.sequences(), QList<int>{});
        tr().rollbackRetaining();
        m_messages.clear();

        // The second position refused: the message, then the note that the receipt is open.
        QVERIFY(printer.start({"ack", "ack", "nak:2"}));
        QVERIFY(!ui::rental::printFiscalReceipt(&owner, *m_session, wyd));
        QCOMPARE(m_messages.texts(), (QStringList{QString::fromUtf8(text::kPositionRefused),
                                                  QString::fromUtf8(text::kLeftOpen)}));
        QCOMPARE(m_messages.shown().first().kind, Messages::Kind::Information);
        QCOMPARE(printer.sequences(), (QList<int>{32, 6, 6}));
        m_messages.clear();

        // No printer at the port.
        printer.stop();
        QVERIFY(!ui::rental::printFiscalReceipt(&owner, *m_session, wyd));
        QCOMPARE(m_messages.count(), 1);
        QVERIFY(m_messages.last().text.startsWith(QString::fromUtf8(text::kPortNotOpened) + u'\n'));
        m_messages.clear();
        qunsetenv("STELMAR_STANOWISKO_INI");
    }

    // The charge rule of rental lines as the document screen applies it today: the party's list
    // first; choosing a list prices the line with the list's price and gives it the list; a list
    // without the tool's price leaves 0.00.
    void chargeRuleOnTheDocumentScreen()
    {
        int listA = 0;
        int listB = 0;
        int listC = 0;
        {
            RentalFixture r(tr());
            listA = r.priceList(QStringLiteral("CENNIK A"), m_day, m_rate23);
            listB = r.priceList(QStringLiteral("CENNIK B"), m_day, m_rate23);
            listC = r.priceList(QStringLiteral("CENNIK C"), m_day, m_rate8);
            r.f.rentalPrice(listA, m_drill, "12.5");
            r.f.rentalPrice(listB, m_drill, "60");
            r.f.setPartyPriceList(m_party, listA);
            tr().commit();
        }
        QPointer<ui::TfrmWyd> screen = show(
            new ui::TfrmWyd(*m_session, QStringLiteral("WYNAJEM"), DocumentAccess{true, true, false, {}}));
        screen->partyEdit()->setFocus();
        QTest::keyClicks(screen->partyEdit(), QStringLiteral("BUDEX"));
        QTest::keyClick(screen->partyEdit(), Qt::Key_Return);
        QCOMPARE(screen->priceList().toInt(), listA); // step 6: the party's list
        QVERIFY(screen->goToPage(3));
        db::Dataset* lines = screen->datasets().qrWydP;
        screen->toolPicker()->aboutToShow = [this](ui::TfrmMoja* picker) {
            QTimer::singleShot(0, picker, [this, picker] {
                auto* filter = picker->findChild<QLineEdit*>(QStringLiteral("ebFiltr"));
                QTest::keyClicks(filter, QStringLiteral("B%1").arg(m_drill));
                QTest::keyClick(filter, Qt::Key_Return);
            });
        };
        QVERIFY(screen->addLine());
        // Steps 1-3 and 5 with the party's list: its price, the list, stored.
        QCOMPARE(lines->state(), State::Browse);
        QCOMPARE(dec(lines, "NAJEM_CENA"), DocumentFixture::d("12.5"));
        QCOMPARE(lines->value(QStringLiteral("NAJEM_CENY_PK")).toInt(), listA);
        QCOMPARE(screen->focusWidget(), screen->control(QStringLiteral("NAJEM_ILOSC")));
        QTest::keyClicks(screen->focusWidget(), QStringLiteral("4")); // "Ilość  ": 4 days
        QTest::keyClick(screen->focusWidget(), Qt::Key_Return);
        QCOMPARE(dec(lines, "NAJEM_ILOSC"), Decimal::fromInt(4));

        QComboBox* box = screen->priceListBox();
        box->setFocus();
        QTest::keyClick(box, Qt::Key_Down); // CENNIK B, which prices the tool
        QCOMPARE(screen->priceList().toInt(), listB);
        QCOMPARE(dec(lines, "NAJEM_CENA"), Decimal::fromInt(60));
        QCOMPARE(lines->value(QStringLiteral("NAJEM_CENY_PK")).toInt(), listB);
        QCOMPARE(lines->state(), State::Browse);

        QTest::keyClick(box, Qt::Key_Down); // CENNIK C, without the tool's price
        QCOMPARE(screen->priceList().toInt(), listC);
        QCOMPARE(dec(lines, "NAJEM_CENA"), Decimal::fromInt(0)); // step 1: 0.00, no price to take
        // Step 3 leaves the line's list as it was when the list has no price for the tool.
        QCOMPARE(lines->value(QStringLiteral("NAJEM_CENY_PK")).toInt(), listB);
        screenshot(screen, QStringLiteral("wynajem-cennik.png"));
        if (screen->hasUnsavedWork())
            m_messages.answer(Answer::Yes);
        screen->cancel();
    }
};

QTEST_MAIN(TestRentalScreens)
#include "tst_rentalscreens.moc"
