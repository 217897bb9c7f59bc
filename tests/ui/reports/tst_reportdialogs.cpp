// The report dialogs used through their widgets as the tool-room manager uses them: keys into the
// fields, OK, the printout handed to the test; the gathering on its own attachment, Esc stopping it.
#include "db/app/session.h"
#include "db/firebird/statement.h"
#include "db/reports/reportrunner.h"
#include "print/reportpreview.h"
#include "print/reportrenderer.h"
#include "support/fakemessages.h"
#include "support/reportfixture.h"
#include "support/screenshot.h"
#include "support/testdatabase.h"
#include "support/xlsxreadback.h"
#include "ui/base/tdictionary.h"
#include "ui/data/databars.h"
#include "ui/data/gridexport.h"
#include "ui/reports/reportdialogs.h"
#include "ui/reports/tfrmkarzlecen.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace stelmar;

namespace {

QList<ReportRecord> rows(const std::shared_ptr<const print::RenderedReport>& report,
                         const char* list = "wiersze")
{
    return report->data().lists.value(QString::fromLatin1(list));
}

} // namespace

class TestReportDialogs : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<test::TestDatabase> m_db;
    test::FakeMessages m_messages;
    std::unique_ptr<db::Session> m_session;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::shared_ptr<const print::RenderedReport> m_report;
    int m_reports = 0;
    int m_tool = 0;
    int m_person = 0;
    int m_order = 0;

    ui::ReportHandler handler()
    {
        return [this](std::shared_ptr<const print::RenderedReport> report) {
            m_report = std::move(report);
            ++m_reports;
        };
    }

    static void type(QWidget* edit, const QString& text)
    {
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, text);
    }

    // A date typed as the operator types it: Tab into the field (its year selected), then the
    // digits; the field moves on to the month and the day by itself once a part is full.
    static void typeDate(QDateEdit* edit, const QString& text)
    {
        edit->clearFocus();
        edit->setFocus(Qt::TabFocusReason);
        QString digits = text;
        digits.remove(QLatin1Char('.'));
        QTest::keyClicks(edit, digits);
        QCOMPARE(edit->date(), QDate::fromString(text, QStringLiteral("yyyy.MM.dd")));
    }

    // The keyboard way to a drop-down item: Home, then Down until it shows.
    static void choose(QComboBox* combo, const QString& text)
    {
        combo->setFocus();
        QTest::keyClick(combo, Qt::Key_Home);
        for (int i = 0; i < combo->count() && combo->currentText() != text; ++i)
            QTest::keyClick(combo, Qt::Key_Down);
        QCOMPARE(combo->currentText(), text);
    }

    // Shown and active, as a dialog the operator opened (keys go to the focused field).
    static void open(QWidget* screen)
    {
        screen->show();
        QVERIFY(QTest::qWaitForWindowExposed(screen));
        screen->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(screen));
    }

    // A button reached by focus and pressed with Space.
    static void press(QWidget* screen, const char* name)
    {
        auto* button = screen->findChild<QPushButton*>(QLatin1String(name));
        QVERIFY(button && button->isVisible() && button->isEnabled());
        button->setFocus();
        QTest::keyClick(button, Qt::Key_Space);
    }

    static void pressOk(QWidget* screen)
    {
        auto* ok = screen->findChild<QPushButton*>(QStringLiteral("btOK"));
        if (!ok)
            ok = screen->findChild<QPushButton*>(QStringLiteral("btnOK"));
        QVERIFY(ok);
        ok->setFocus();
        QTest::keyClick(ok, Qt::Key_Return);
    }

private slots:
    void init()
    {
        m_db = std::make_unique<test::TestDatabase>();
        test::ReportFixture f(m_db->transaction());
        const int kind = f.kind(QStringLiteral("WIERTŁA"));
        m_tool = f.card(QStringLiteral("WIERTŁO O'BRIEN"), QStringLiteral("W-1"), kind);
        const int other = f.card(QStringLiteral("FREZ"), QStringLiteral("F-1"));
        m_person = f.person(QStringLiteral("KOWALSKI JAN"));
        const int hala = f.place(QStringLiteral("HALA 1"));
        f.receive(m_tool, "10", "12.5", QDate(2024, 3, 1));
        f.receive(other, "5", "4", QDate(2024, 3, 1));
        const int lot = f.lastLot;
        f.issue("WYDANIE", m_person, hala, m_tool, "2", QDate(2024, 3, 5), QDate(2024, 3, 20));
        f.issue("LIKWIDACJA", m_person, std::nullopt, other, "1", QDate(2024, 3, 6));
        f.exchangeCard(m_person, other, lot, "1", QDate(2024, 3, 7), "N");
        f.exchangeCard(f.person(QStringLiteral("NOWAK")), other, lot, "1", QDate(2024, 3, 8), "P");
        m_order = int(db::nextGeneratorValue(m_db->transaction(), "GEN_ZLECENIE_PK"));
        db::Statement order(m_db->transaction(),
                            "INSERT INTO ZLECENIE (ZLECENIE_PK, ZLECENIE, NAZWA, STATUS, FIRMY_ID) "
                            "VALUES (:K, 'Z/1', 'REMONT', 'A', 1)");
        order.bind("K", m_order);
        order.execute();
        m_db->transaction().commit();
        m_messages.clear();
        m_session = std::make_unique<db::Session>(m_db->attachment(), m_db->transaction(), m_messages);
        m_dir = std::make_unique<QTemporaryDir>();
        m_session->workingDirectory = m_dir->path();
        m_session->warehouseKey = 1;
        m_session->oper.fullName = QStringLiteral("Nowak  Adam");
        m_session->parameters.insert(QStringLiteral("EWIDENCAJA_WARTOSCIOWA"), QStringLiteral("T"));
        m_report.reset();
        m_reports = 0;
    }

    void cleanup()
    {
        ui::setSavePathChooser({});
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_session.reset();
        m_db.reset();
    }

    // "Stany": the scope by keys ("Magazyn + wypożyczone"), an index prefix, OK: the printout of the
    // stock owned and lent; the place of use only for "Tylko wypożyczone"; the dialog closes.
    void stockDialogByKeyboard()
    {
        QPointer<ui::TfrmStanyWydruk> screen = new ui::TfrmStanyWydruk(*m_session);
        screen->setVariant(QStringLiteral("stany"));
        screen->setReportHandler(handler());
        open(screen);
        QCOMPARE(screen->windowTitle(), QStringLiteral("Wydruk stanów magazynowych"));
        auto* scope = screen->findChild<QComboBox*>(QStringLiteral("cbWydruk"));
        auto* place = screen->findChild<QComboBox*>(QStringLiteral("cbMiejsce"));
        QVERIFY(scope && place);
        QVERIFY(!place->isEnabled());
        scope->setFocus();
        QTest::keyClick(scope, Qt::Key_Down);
        QTest::keyClick(scope, Qt::Key_Down);
        QVERIFY(place->isEnabled()); // "Tylko wypożyczone"
        QTest::keyClick(scope, Qt::Key_Up);
        QCOMPARE(scope->currentText(), QStringLiteral("Magazyn + wypożyczone"));
        QVERIFY(!place->isEnabled());
        QVERIFY(screen->findChild<QCheckBox*>(QStringLiteral("chbCeny"))->isVisible());
        test::screenshot(screen, QStringLiteral("stany"));
        type(screen->findChild<QLineEdit*>(QStringLiteral("ebIndeks")), QStringLiteral("W-"));
        screen->findChild<QCheckBox*>(QStringLiteral("chbCeny"))->setFocus();
        QTest::keyClick(screen->findChild<QCheckBox*>(QStringLiteral("chbCeny")), Qt::Key_Space);
        pressOk(screen);
        QTRY_COMPARE_WITH_TIMEOUT(m_reports, 1, 20000);
        const QList<ReportRecord> r = rows(m_report);
        QCOMPARE(r.size(), 1);
        QCOMPARE(r[0].values.value(QStringLiteral("WYPOZ")).value<Decimal>(), Decimal::fromInt(2));
        QCOMPARE(r[0].values.value(QStringLiteral("STAN")).value<Decimal>(), Decimal::fromInt(10));
        QVERIFY(m_report->chart());
        QTRY_VERIFY(!screen || !screen->isVisible());

        // The preview of a report with a chart: the pages and the chart on its own tab.
        print::ReportPreview preview(m_report);
        preview.resize(1100, 720);
        open(&preview);
        QCOMPARE(preview.tabs()->count(), 2);
        test::screenshot(&preview, QStringLiteral("stany-podglad"));
        preview.tabs()->setCurrentIndex(1);
        test::screenshot(&preview, QStringLiteral("stany-wykres"));
    }

    // "info": "Wydruk obejmuje" is not offered (always "Tylko wypożyczone"), the place of use is;
    // "Drukuj ceny" never.
    void infoVariant()
    {
        QPointer<ui::TfrmStanyWydruk> screen = new ui::TfrmStanyWydruk(*m_session);
        screen->setVariant(QStringLiteral("info"));
        screen->setReportHandler(handler());
        open(screen);
        QVERIFY(!screen->findChild<QComboBox*>(QStringLiteral("cbWydruk")));
        QVERIFY(!screen->findChild<QCheckBox*>(QStringLiteral("chbCeny")));
        QVERIFY(screen->findChild<QComboBox*>(QStringLiteral("cbMiejsce"))->isEnabled());
        pressOk(screen);
        QTRY_COMPARE_WITH_TIMEOUT(m_reports, 1, 20000);
        QCOMPARE(rows(m_report).size(), 1);
        QCOMPARE(rows(m_report)[0].values.value(QStringLiteral("MIEJSCE_POBYTU")).toString(),
                 QStringLiteral("KOWALSKI JAN"));
        delete screen.data(); // freed already when it closed
    }

    // The register: "Szczegółowo" hides the export; the summary exports its rows when asked; with
    // "Szczegółowo" ticked no export happens even when the box was ticked before.
    void registerExport()
    {
        QString written;
        ui::setSavePathChooser([&](QWidget*, const QString& proposed) {
            written = proposed;
            return proposed;
        });
        QPointer<ui::TfrmRejestrDokumentow> screen = new ui::TfrmRejestrDokumentow(*m_session);
        screen->setReportHandler(handler());
        open(screen);
        typeDate(screen->findChild<QDateEdit*>(QStringLiteral("ebOdDnia")), QStringLiteral("2024.03.01"));
        QCheckBox* exportBox = screen->exportBox();
        QCheckBox* detailed = screen->alternativeBox();
        exportBox->setFocus();
        QTest::keyClick(exportBox, Qt::Key_Space);
        detailed->setFocus();
        QTest::keyClick(detailed, Qt::Key_Space);
        QVERIFY(exportBox->isHidden());
        test::screenshot(screen, QStringLiteral("rejestr"));
        pressOk(screen);
        QTRY_COMPARE_WITH_TIMEOUT(m_reports, 1, 20000);
        QVERIFY(written.isEmpty());
        QCOMPARE(m_report->title(), QStringLiteral("rejestr_dokumentow_szczegolowy.html"));

        QPointer<ui::TfrmRejestrDokumentow> second = new ui::TfrmRejestrDokumentow(*m_session);
        second->setReportHandler(handler());
        open(second);
        typeDate(second->findChild<QDateEdit*>(QStringLiteral("ebOdDnia")), QStringLiteral("2024.03.01"));
        second->exportBox()->setFocus();
        QTest::keyClick(second->exportBox(), Qt::Key_Space);
        pressOk(second);
        QTRY_COMPARE_WITH_TIMEOUT(m_reports, 2, 20000);
        QCOMPARE(QFileInfo(written).fileName(), QStringLiteral("Rejestr.xlsx"));
        const test::ReadSheet sheet = test::readXlsx(written, m_dir->path()).value(QStringLiteral("Arkusz1"));
        QCOMPARE(sheet.size(), 1 + rows(m_report, "dokumenty").size());
        QCOMPARE(test::cellTexts(sheet[0]).first(), QStringLiteral("Data"));
    }

    // "od" after "do": a message, no report, the dialog stays.
    void periodRefused()
    {
        QPointer<ui::TfrmToolTurnover> screen = new ui::TfrmToolTurnover(*m_session);
        screen->setReportHandler(handler());
        open(screen);
        typeDate(screen->findChild<QDateEdit*>(QStringLiteral("ebOdDnia")), QStringLiteral("2024.05.01"));
        typeDate(screen->findChild<QDateEdit*>(QStringLiteral("ebDoDnia")), QStringLiteral("2024.04.01"));
        pressOk(screen);
        QTRY_COMPARE_WITH_TIMEOUT(m_messages.count(), 1, 20000);
        QVERIFY(m_messages.last().text.contains(QStringLiteral("jest późniejsza niż")));
        QCOMPARE(m_reports, 0);
        QVERIFY(screen->isVisible());
        delete screen.data(); // freed already when it closed
    }

    // The worn-tool card report stays open; each OK starts from the plain statement, so a second
    // report with other filters applies only its own.
    void exchangeCardReportTwice()
    {
        QPointer<ui::TfrmExchangeCardReport> screen = new ui::TfrmExchangeCardReport(*m_session);
        screen->setReportHandler(handler());
        open(screen);
        typeDate(screen->findChild<QDateEdit*>(QStringLiteral("edDataOd")), QStringLiteral("2024.03.01"));
        choose(screen->findChild<QComboBox*>(QStringLiteral("cbRodzajZwrotu")),
               QStringLiteral("Uszkodzenie z winy pracownika"));
        pressOk(screen);
        QTRY_COMPARE_WITH_TIMEOUT(m_reports, 1, 20000);
        QCOMPARE(rows(m_report).size(), 1);
        QVERIFY(screen->isVisible());
        test::screenshot(screen, QStringLiteral("karty-zwrotu"));
        choose(screen->findChild<QComboBox*>(QStringLiteral("cbRodzajZwrotu")), QStringLiteral("Wszystko"));
        choose(screen->findChild<QComboBox*>(QStringLiteral("cbPracownik")), QStringLiteral("KOWALSKI JAN"));
        pressOk(screen);
        QTRY_COMPARE_WITH_TIMEOUT(m_reports, 2, 20000);
        QCOMPARE(rows(m_report).size(), 1);
        QCOMPARE(rows(m_report)[0].values.value(QStringLiteral("NAZWISKO")).toString(),
                 QStringLiteral("KOWALSKI JAN"));
        QCOMPARE(m_report->data().values.value(QStringLiteral("rodzaj")).toString(),
                 QStringLiteral("Wszystko"));
        delete screen.data(); // freed already when it closed
    }

    // Esc while the data is gathered stops it: no report, a word on the status line, the dialog
    // open and usable for the next OK.
    void escStopsTheGathering()
    {
        QPointer<ui::TfrmOverdueTools> screen = new ui::TfrmOverdueTools(*m_session);
        screen->setReportHandler(handler());
        open(screen);
        pressOk(screen);
        QVERIFY(screen->reportRun().isRunning());
        test::screenshot(screen, QStringLiteral("przeterminowane-zbieranie"));
        QTest::keyClick(screen, Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!screen->reportRun().isRunning(), 20000);
        QCOMPARE(m_reports, 0);
        QVERIFY(screen->isVisible());
        QVERIFY(screen->reportRun().statusLabel()->text().startsWith(QStringLiteral("Przerwano")));
        test::screenshot(screen, QStringLiteral("przeterminowane-przerwane"));
        pressOk(screen);
        QTRY_COMPARE_WITH_TIMEOUT(m_reports, 1, 20000);
        QTRY_VERIFY(!screen || !screen->isVisible());
    }

    // The runner cancels a statement that is running on its attachment (fb_cancel_operation).
    void runnerCancelsARunningStatement()
    {
        db::reports::ReportRunner runner(m_db->params());
        QSignalSpy finished(&runner, &db::reports::ReportRunner::finished);
        QVERIFY(runner.start([](db::Transaction& tr) {
            db::Statement slow(tr,
                               "SELECT COUNT(*) FROM RDB$FIELDS A, RDB$FIELDS B, RDB$FIELDS C, RDB$FIELDS D");
            slow.execute();
            slow.next();
            return ReportData();
        }));
        QTest::qWait(300);
        QVERIFY(runner.isRunning());
        runner.cancel();
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 20000);
        QCOMPARE(runner.outcome(), db::reports::ReportRunner::Outcome::Cancelled);
    }

    // The work orders: "+ Dodaj" with a tool from the picker adds a plan row (none when the picker is
    // given up); "Zużycia" without consumption says so; "Powiel" makes an active copy with its plan;
    // deleting an order documents name is refused with a reason.
    void workOrderRegistry()
    {
        QPointer<ui::TfrmKarZlecen> screen = new ui::TfrmKarZlecen(*m_session);
        screen->setReportHandler(handler());
        open(screen);
        QVERIFY(screen->orders()->locateKey(m_order));
        screen->pages()->setCurrentWidget(screen->planPage());
        const auto answer = [&](int key) {
            screen->toolPicker()->aboutToShow = [key](ui::TfrmMoja* dialog) {
                QTimer::singleShot(0, dialog, [dialog, key] {
                    auto* picker = static_cast<ui::TfrmDictonary*>(dialog);
                    if (key && picker->list()->dataset()->locateKey(key))
                        picker->ok();
                    else
                        picker->cancel();
                });
            };
        };
        auto* add = screen->findChild<QPushButton*>(QStringLiteral("btnDodaj"));
        answer(0);
        add->setFocus();
        QTest::keyClick(add, Qt::Key_Return);
        QCOMPARE(screen->plan()->rowCount(), 0);
        answer(m_tool);
        QTest::keyClick(add, Qt::Key_Return);
        QCOMPARE(screen->plan()->rowCount(), 1);
        QCOMPARE(screen->plan()->value(QStringLiteral("INDEKS")).toString(), QStringLiteral("W-1"));
        test::screenshot(screen, QStringLiteral("zlecenia-plan"));
        // A planned quantity of 0 is refused with the row kept; 2 is taken.
        QVERIFY(screen->plan()->edit());
        screen->plan()->setValue(QStringLiteral("ILOSC"), QVariant::fromValue(Decimal::fromInt(0)));
        QVERIFY(!screen->plan()->post());
        QCOMPARE(screen->plan()->lastErrorText(),
                 QStringLiteral("Ilość planowana musi być większa od zera."));
        screen->plan()->setValue(QStringLiteral("ILOSC"), QVariant::fromValue(Decimal::fromInt(2)));
        QVERIFY(screen->plan()->post());

        m_messages.clear();
        press(screen, "btnZuzycia");
        QCOMPARE(m_messages.count(), 1);
        QCOMPARE(m_messages.last().text,
                 QStringLiteral(
                     "Zlecenie nie zostało przyporządkowane żadnemu dokumentowi zużycia lub likwidacji!"));
        QCOMPARE(m_reports, 0);

        screen->pages()->setCurrentWidget(screen->dataPage());
        press(screen, "btnPowiel");
        QVERIFY(screen->orders()->keyValue().toInt() != m_order);
        QCOMPARE(screen->orders()->value(QStringLiteral("STATUS")).toString(), QStringLiteral("A"));
        QVERIFY(screen->orders()->post());
        db::Statement copies(
            m_session->trMain().transaction(),
            "SELECT COUNT(*) FROM ZLECENIE_PLAN P JOIN ZLECENIE Z ON Z.ZLECENIE_PK = P.ZLECENIE_PK "
            "WHERE Z.ZLECENIE = 'Z/1'");
        copies.execute();
        copies.next();
        QCOMPARE(copies.value(0).toInt(), 2);

        // A consumption names the first order: it cannot be deleted.
        db::Statement use(m_session->trMain().transaction(),
                          "UPDATE WYD SET ZLECENIE_PK = :Z WHERE RODZAJ = 'L'");
        use.bind("Z", m_order);
        use.execute();
        QVERIFY(screen->orders()->locateKey(m_order));
        m_messages.clear();
        m_messages.answer(Messages::Answer::Ok);
        screen->updateBar()->remove();
        QVERIFY(m_messages.last().text.startsWith(QStringLiteral("Nie można usunąć zlecenia")));
        QVERIFY(screen->orders()->locateKey(m_order));
        press(screen, "btnZuzycia");
        QCOMPARE(m_reports, 1);
        QCOMPARE(rows(m_report).size(), 2); // planned W-1, consumed F-1
        delete screen.data();               // freed already when it closed
    }
};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TestReportDialogs test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_reportdialogs.moc"
