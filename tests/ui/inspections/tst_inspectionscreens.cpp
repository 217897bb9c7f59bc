#include "core/app/documentaccess.h"
#include "db/app/rights.h"
#include "db/app/session.h"
#include "db/dataset/dataset.h"
#include "db/firebird/statement.h"
#include "db/inspections/controldate.h"
#include "print/reportrenderer.h"
#include "support/documentfixture.h"
#include "support/fakemessages.h"
#include "support/inspectionfixture.h"
#include "support/keyboard.h"
#include "support/pdftext.h"
#include "support/testdatabase.h"
#include "support/testoperators.h"
#include "ui/base/tdictionary.h"
#include "ui/data/databars.h"
#include "ui/data/datagrid.h"
#include "ui/data/dbcontrols.h"
#include "ui/data/gridexport.h"
#include "ui/documents/tfrmwyd.h"
#include "ui/employees/tfrmkarkont.h"
#include "ui/inspections/tfrmprzeglad.h"
#include "ui/inspections/tfrmprzegladkoszty.h"
#include "ui/inspections/tfrmslownikbadan.h"
#include "ui/inspections/tfrmwezwanianakontrole.h"
#include "ui/inspections/tfrmzmienprzyrzad.h"
#include "ui/tools/labelsfixture.h"
#include "ui/tools/tfrmtoolcard.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace stelmar;
using State = db::Dataset::State;
using Answer = Messages::Answer;

namespace {

const QList<std::pair<QString, QString>> kItems = {
    {QStringLiteral("Stan powierzchni"), QStringLiteral("bez uszkodzeń")},
    {QStringLiteral("Błąd wskazania"), QStringLiteral("0,02 mm")},
    {QStringLiteral("Płaskość"), QStringLiteral("0,005 mm")}};

// Answers the tool picker once it is shown by typing into its filter and pressing Enter, or by
// cancelling it (empty text); records the indexes offered.
void answerPickerByTyping(ui::TDictionary* dictionary, const QString& text, QStringList* offered = nullptr)
{
    dictionary->aboutToShow = [text, offered](ui::TfrmMoja* dialog) {
        QTimer::singleShot(0, dialog, [dialog, text, offered] {
            auto* picker = static_cast<ui::TfrmDictonary*>(dialog);
            db::Dataset* ds = picker->list()->dataset();
            if (offered) {
                ds->fetchAll();
                for (int row = 0; row < ds->rowCount(); ++row)
                    *offered << ds->value(row, QStringLiteral("INDEKS")).toString();
            }
            if (text.isEmpty()) {
                QTest::keyClick(picker->list()->filterEdit(), Qt::Key_Escape);
                return;
            }
            QTest::keyClicks(picker->list()->filterEdit(), text);
            QTest::keyClick(picker->list()->filterEdit(), Qt::Key_Return);
        });
    };
}

} // namespace

class TestInspectionScreens : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<test::TestDatabase> m_db;
    std::unique_ptr<test::InspectionFixture> m_f;
    std::unique_ptr<db::Session> m_session;
    std::unique_ptr<QTemporaryDir> m_dir;
    test::FakeMessages m_messages;
    QWidget* m_screen = nullptr;
    int m_group = 0;
    int m_calliper = 0; // S-1, one month, warehouse 1
    int m_gauge = 0;    // S-2 of warehouse 2
    int m_plain = 0;    // a tool without a test group

    db::Transaction& tr() { return m_db->transaction(); }

    template <class Screen> Screen* show(Screen* screen)
    {
        screen->show();
        screen->activateWindow();
        [[maybe_unused]] const bool active = QTest::qWaitForWindowActive(screen);
        m_screen = screen;
        return screen;
    }

    // The operator's key, sent where the focus is (the screen active again after a dialog over it).
    void key(Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        if (!m_screen->isActiveWindow()) {
            m_screen->activateWindow();
            [[maybe_unused]] const bool active = QTest::qWaitForWindowActive(m_screen);
        }
        if (mods & Qt::AltModifier) {
            // A mnemonic is a shortcut: it goes through the window system, as a real key does.
            QTest::keyClick(m_screen->windowHandle(), k, mods);
            return;
        }
        QWidget* target = m_screen->focusWidget();
        QVERIFY(target);
        QTest::keyClick(target, k, mods);
    }

    // Types where the focus is, Polish letters too.
    void type(const QString& text)
    {
        QWidget* target = m_screen->focusWidget();
        QVERIFY(target);
        test::typeText(target, text);
    }

    // Replaces what the focused field holds.
    void retype(const QString& text)
    {
        key(Qt::Key_A, Qt::ControlModifier);
        type(text);
    }

    QVariant committed(const QString& sql)
    {
        return m_db->committedValue(sql).value_or(QVariant(QStringLiteral("<none>")));
    }

    // The control that has (or, while a dialog over the screen is closing, gets) the focus.
    QString focusName() const
    {
        QWidget* w = m_screen->focusWidget();
        return w ? w->objectName() : QString();
    }

    std::shared_ptr<const print::RenderedReport> m_report;
    void catchReports(ui::TfrmPrzeglad* s)
    {
        s->setReportHandler(
            [this](std::shared_ptr<const print::RenderedReport> r) { m_report = std::move(r); });
    }

private slots:
    void init()
    {
        m_db = std::make_unique<test::TestDatabase>();
        m_f = std::make_unique<test::InspectionFixture>(tr());
        m_f->exec("INSERT INTO MAG (MAG_PK, NAZWA, AKTYWNY, NR) VALUES (2, 'DRUGI', 'T', 2)");
        m_group = m_f->group(QStringLiteral("SUWMIARKI"), kItems);
        m_calliper = m_f->tool(1, QStringLiteral("S-1"), QStringLiteral("SUWMIARKA"), m_group, 1,
                               QDate(2023, 12, 1), QStringLiteral("0-150 mm"));
        m_f->exec("UPDATE NARZ SET BARCODE = 'SUW00001' WHERE NARZ_PK = ?", {m_calliper});
        m_gauge = m_f->tool(2, QStringLiteral("S-2"), QStringLiteral("SPRAWDZIAN"), m_group, 6);
        m_plain = m_f->tool(1, QStringLiteral("S-3"), QStringLiteral("WIERTŁO"));
        test::grantRights(tr(), m_f->inspector(), {db::Right::PrzegladyTechniczne});
        tr().commit();
        m_messages.clear();
        m_session = std::make_unique<db::Session>(m_db->attachment(), m_db->transaction(), m_messages);
        m_dir = std::make_unique<QTemporaryDir>();
        m_session->workingDirectory = m_dir->path();
        m_session->oper.key = m_f->inspector();
        m_session->oper.login = QStringLiteral("KONTROLER");
        m_session->oper.fullName = QStringLiteral("Wiśniewska  Anna");
        m_session->oper.qualification = QStringLiteral("UPR/7/2024");
        m_session->warehouseKey = 1;
    }

    void cleanup()
    {
        if (m_screen)
            m_screen->close();
        m_screen = nullptr;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_session.reset();
        m_f.reset();
        m_db.reset();
        ui::setSavePathChooser({});
    }

    // F2, the date typed, F3 and the tool typed into the picker: the inspection is saved at once
    // with its number, the next date one calendar month on (end of February in a leap year), the
    // tool's control date and one empty result per test item; the results are typed on "P&ozycje"
    // with Enter; OK commits.
    void newInspectionByKeyboard()
    {
        auto* s = show(new ui::TfrmPrzeglad(*m_session));
        QCOMPARE(s->windowTitle(), QString("Przegląd techniczny/legalizacja"));
        QVERIFY(!s->toolButton()->isVisible());
        key(Qt::Key_F2);
        QCOMPARE(s->pages()->currentWidget(), s->documentPage());
        QCOMPARE(s->inspections()->state(), State::Insert);
        QCOMPARE(focusName(), QString("ebData"));
        QVERIFY(s->toolButton()->isVisible());
        test::screenshot(s, "przeglad-nowy.png");
        QCOMPARE(qobject_cast<QLineEdit*>(s->control("NR_UPRAWNIEN"))->text(), QString("UPR/7/2024"));
        QCOMPARE(qobject_cast<QLineEdit*>(s->control("OPERATOR"))->text(), QString("Wiśniewska  Anna"));
        QCOMPARE(qobject_cast<QComboBox*>(s->control("OCENA_OGOLNA_PK"))->currentText(),
                 QString("bardzo dobra"));
        retype("2024.01.31");
        QStringList offered;
        answerPickerByTyping(s->toolPicker(), "S-1", &offered);
        key(Qt::Key_F3);
        QCOMPARE(offered, QStringList{"S-1"}); // not the other warehouse's, not the one without a group
        QCOMPARE(s->inspections()->state(), State::Browse);
        QCOMPARE(s->inspections()->value("NR_BADANIA").toInt(), 2);
        QCOMPARE(qobject_cast<QLineEdit*>(s->control("DATA_NASTEPNEGO_BADANIA"))->text(),
                 QString("2024.02.29"));
        QCOMPARE(qobject_cast<QLineEdit*>(s->control("NAZWA"))->text(), QString("SUWMIARKA"));
        QCOMPARE(focusName(), QString("ebDataNastepnego"));
        QVERIFY(!s->toolButton()->isVisible());
        test::screenshot(s, "przeglad-dokument.png");
        QVERIFY2(s->statusBar()->currentMessage().contains("termin kontroli narzędzia: 2024.02.29"),
                 qPrintable(s->statusBar()->currentMessage()));
        QCOMPARE(m_f->controlDate(m_calliper), QDate(2024, 2, 29));
        QCOMPARE(s->results()->rowCount(), 3);
        // The cost, typed with a comma, then the results.
        key(Qt::Key_Tab);
        key(Qt::Key_Tab);
        QCOMPARE(focusName(), QString("ebKoszt"));
        type("12,5");
        key(Qt::Key_O, Qt::AltModifier);
        QCOMPARE(s->pages()->currentWidget(), s->resultsPage());
        QCOMPARE(s->inspections()->state(), State::Browse); // stored when the page was left
        QCOMPARE(focusName(), QString("ebWynik"));
        // The bar offers edit, post and cancel for the results.
        QVERIFY(!s->updateBar()->action(ui::UpdateBar::Insert)->isVisible());
        QVERIFY(!s->updateBar()->action(ui::UpdateBar::Delete)->isVisible());
        QVERIFY(s->updateBar()->action(ui::UpdateBar::Edit)->isVisible());
        for (const char* result : {"bez uszkodzeń", "0,01 mm", "0,004 mm"}) {
            type(QString::fromUtf8(result));
            key(Qt::Key_Return);
        }
        QCOMPARE(m_f->count("SELECT COUNT(*) FROM PRZE_BADANIAP WHERE WYNIK IS NOT NULL"), 3);
        test::screenshot(s, "przeglad-pozycje.png");
        QVERIFY2(s->statusBar()->currentMessage().endsWith("termin kontroli narzędzia: 2024.02.29."),
                 qPrintable(s->statusBar()->currentMessage()));
        s->pages()->setCurrentWidget(s->browsePage());
        test::screenshot(s, "przeglad-lista.png");
        QCOMPARE(
            m_f->value("SELECT WYNIK FROM PRZE_BADANIAP ORDER BY PRZE_BADANIAP_PK ROWS 2 TO 2").toString(),
            QString("0,01 mm"));
        QCOMPARE(committed("SELECT COUNT(*) FROM PRZE_BADANIA").toInt(), 0);
        s->okButton()->click();
        QCOMPARE(committed("SELECT KOSZT FROM PRZE_BADANIA").value<Decimal>(), Decimal(1250, 2));
        QCOMPARE(
            committed(QString("SELECT TERMIN_KONTR FROM NARZ WHERE NARZ_PK = %1").arg(m_calliper)).toDate(),
            QDate(2024, 2, 29));
        QCOMPARE(committed("SELECT COUNT(*) FROM PRZE_BADANIAP WHERE WYNIK = '0,004 mm'").toInt(), 1);
        QCOMPARE(m_messages.unexpected(), 0);
    }

    // Closing the picker without a choice cancels the new inspection; nothing is stored.
    void noToolCancels()
    {
        auto* s = show(new ui::TfrmPrzeglad(*m_session));
        key(Qt::Key_F2);
        answerPickerByTyping(s->toolPicker(), {});
        key(Qt::Key_F3);
        QCOMPARE(s->inspections()->state(), State::Browse);
        QVERIFY(s->inspections()->isEmpty());
        QCOMPARE(m_f->count("SELECT COUNT(*) FROM PRZE_BADANIA"), 0);
        QVERIFY(s->statusBar()->currentMessage().contains("anulowano"));
        // Post without a tool is refused with the way to choose one.
        key(Qt::Key_F2);
        s->updateBar()->post();
        QVERIFY(m_messages.last().text.contains("Narzędzie"));
        QCOMPARE(s->inspections()->state(), State::Insert);
    }

    // Cancel after saves leaves neither the inspections nor the tools' dates: everything since the
    // screen opened is rolled back.
    void cancelAfterSaves()
    {
        auto* s = show(new ui::TfrmPrzeglad(*m_session));
        for (const char* date : {"2024.03.01", "2024.04.01"}) {
            key(Qt::Key_F2);
            retype(QString::fromLatin1(date));
            answerPickerByTyping(s->toolPicker(), "S-1");
            key(Qt::Key_F3);
            QCOMPARE(s->inspections()->state(), State::Browse);
        }
        QCOMPARE(m_f->count("SELECT COUNT(*) FROM PRZE_BADANIA"), 2);
        QCOMPARE(m_f->controlDate(m_calliper), QDate(2024, 5, 1));
        m_messages.answer(Answer::Yes);
        s->cancelButton()->click();
        QCOMPARE(m_messages.last().text, QString("Czy na pewno chcesz anulować wprowadzone zmiany ???"));
        QCOMPARE(committed("SELECT COUNT(*) FROM PRZE_BADANIA").toInt(), 0);
        QCOMPARE(committed("SELECT COUNT(*) FROM PRZE_BADANIAP").toInt(), 0);
        QCOMPARE(
            committed(QString("SELECT TERMIN_KONTR FROM NARZ WHERE NARZ_PK = %1").arg(m_calliper)).toDate(),
            QDate(2023, 12, 1));
        m_screen = nullptr;
    }

    // Editing an older inspection keeps the newer date (said in the status bar); deleting the only
    // inspection of a tool asks, keeps the tool's date and says so; a database error keeps the row.
    void editAndDelete()
    {
        const int older = m_f->inspect(m_calliper, QDate(2023, 1, 10), QDate(2023, 2, 10));
        m_f->inspect(m_calliper, QDate(2024, 1, 10), QDate(2024, 2, 10));
        tr().commit();
        auto* s = show(new ui::TfrmPrzeglad(*m_session));
        db::Dataset* ds = s->inspections();
        QCOMPARE(ds->value("NR_BADANIA").toInt(), 3); // newest first
        QVERIFY(ds->locateKey(older));
        s->pages()->setCurrentWidget(s->documentPage());
        s->control("DATA_NASTEPNEGO_BADANIA")->setFocus();
        retype("2023.03.10");
        QVERIFY(s->updateBar()->post());
        QCOMPARE(
            m_f->value("SELECT DATA_NASTEPNEGO_BADANIA FROM PRZE_BADANIA WHERE PRZE_BADANIA_PK = ?", {older})
                .toDate(),
            QDate(2023, 3, 10));
        QCOMPARE(m_f->controlDate(m_calliper), QDate(2024, 2, 10));
        QVERIFY2(s->statusBar()->currentMessage().contains(
                     "termin kontroli narzędzia pozostaje 2024.02.10 według nowszego przeglądu nr 3"),
                 qPrintable(s->statusBar()->currentMessage()));
        // A next date before the inspection's: the message, the row stays in edit as typed.
        s->control("DATA_NASTEPNEGO_BADANIA")->setFocus();
        retype("2022.12.31");
        QVERIFY(!s->updateBar()->post());
        QVERIFY(m_messages.last().text.contains("nie może być wcześniejsza"));
        QCOMPARE(ds->state(), State::Edit);
        QCOMPARE(qobject_cast<QLineEdit*>(s->control("DATA_NASTEPNEGO_BADANIA"))->text(),
                 QString("2022.12.31"));
        s->updateBar()->cancel();
        // Deleting the newer one: the tool falls back to the older one's date.
        QVERIFY(ds->first());
        m_messages.answer(Answer::Ok);
        QVERIFY(s->updateBar()->remove());
        QCOMPARE(m_messages.shown().at(m_messages.count() - 2).text,
                 QString("Czy na pewno chcesz wykasować ten dokument ?\?!!?\?"));
        QVERIFY(m_messages.last().text.contains("2023.03.10"));
        QCOMPARE(m_f->controlDate(m_calliper), QDate(2023, 3, 10));
        // The only one left: the date stays, the message says so.
        m_messages.answer(Answer::Ok);
        QVERIFY(s->updateBar()->remove());
        QVERIFY2(m_messages.last().text.contains("nie ma już żadnego przeglądu"),
                 qPrintable(m_messages.last().text));
        QCOMPARE(m_f->controlDate(m_calliper), QDate(2023, 3, 10));
        QVERIFY(ds->isEmpty());
        s->okButton()->click();
        QCOMPARE(committed("SELECT COUNT(*) FROM PRZE_BADANIA").toInt(), 0);
    }

    // "Protokół": every text of the form, the tool read by key in another warehouse, the results,
    // unsaved work, text as typed, the barcode in Code 128 B.
    void protocol()
    {
        const int key = m_f->inspect(m_gauge, QDate(2024, 6, 1), QDate(2024, 12, 1), "99.9", 2);
        m_f->exec("UPDATE PRZE_BADANIAP SET WYNIK = '<b>zgodny & \"ok\"' WHERE PRZE_BADANIA_PK = ?", {key});
        const int mine = m_f->inspect(m_calliper, QDate(2024, 6, 2), QDate(2024, 7, 2), "10");
        tr().commit();
        auto* s = show(new ui::TfrmPrzeglad(*m_session));
        catchReports(s);
        QVERIFY(s->inspections()->locateKey(key));
        QVERIFY(s->printProtocol());
        QVERIFY(m_report);
        QTemporaryDir dir;
        m_report->writePdf(dir.filePath("p.pdf"));
        if (const QString shots = qEnvironmentVariable("STELMAR_SCREENSHOT_DIR"); !shots.isEmpty())
            m_report->writePdf(shots + "/protokol.pdf");
        const QString pdf = test::pdfText(dir.filePath("p.pdf"));
        for (const char* text : {"Protokół przeglądu",
                                 "indeks magazynowy :",
                                 "S-2",
                                 "SPRAWDZIAN",
                                 "Rodzaj:",
                                 "Grupa:",
                                 "Nr katalogowy:",
                                 "j.m.:",
                                 "Przewidziany termin kontroli:",
                                 "2024.12.01",
                                 "Cena:",
                                 "Położenie:",
                                 "Uwagi:",
                                 "Czasookres kontroli:",
                                 "Nr przeglądu:",
                                 "Data:",
                                 "2024.06.01",
                                 "Data następnego badania:",
                                 "Ocena przedmiotu przeglądu:",
                                 "bardzo dobra",
                                 "Koszt:",
                                 "99,90 zł",
                                 "Przeprowadził:",
                                 "ANNA WIŚNIEWSKA",
                                 "nr uprawnień: UPR/7/2024",
                                 "Wykonane czynności/wyniki badań:",
                                 "Badany parametr",
                                 "Wymagany wynik",
                                 "Wynik przeglądu/pomiaru",
                                 "Stan powierzchni",
                                 "0,005 mm",
                                 "<b>zgodny & \"ok\"",
                                 "Data wydruku",
                                 "drukował Wiśniewska",
                                 "Strona 1"})
            QVERIFY2(pdf.contains(QString::fromUtf8(text)), text);
        QCOMPARE(pdf.count("............................................."), 4);
        // Unsaved work prints: the remarks typed, not committed.
        QVERIFY(s->inspections()->locateKey(mine));
        s->pages()->setCurrentWidget(s->documentPage());
        s->control("NR_UPRAWNIEN")->setFocus();
        retype("UPR/9/2025");
        QVERIFY(s->printProtocol());
        QCOMPARE(s->inspections()->state(), State::Browse);
        QStringList codes = test::decodedBarcodes(*m_report, dir.path());
        QCOMPARE(codes, QStringList{"CODE-128:SUW00001"});
        m_report->writePdf(dir.filePath("q.pdf"));
        QVERIFY(test::pdfText(dir.filePath("q.pdf")).contains("nr uprawnień: UPR/9/2025"));
        QCOMPARE(committed("SELECT COUNT(*) FROM PRZE_BADANIA WHERE NR_UPRAWNIEN = 'UPR/9/2025'").toInt(), 0);
    }

    // The test dictionary: group and item entered by keyboard on their pages, refusals with the
    // reason, a plain delete, OK commits.
    void testDictionary()
    {
        const int t = m_f->tool(1, QStringLiteral("S-9"), QStringLiteral("SUWMIARKA"), m_group, 12);
        m_f->inspect(t, QDate(2024, 1, 1), QDate(2025, 1, 1));
        tr().commit();
        auto* s = show(new ui::TfrmSlownikBadan(*m_session));
        QCOMPARE(s->windowTitle(), QString("Słownik rodzajów badań"));
        QVERIFY(!s->pages()->isTabVisible(s->pages()->indexOf(s->page("Komentarz"))));
        QVERIFY(!s->pages()->isTabVisible(s->pages()->indexOf(s->page("Historia"))));
        QCOMPARE(s->pages()->currentWidget(), s->browsePage());
        // A new group: the data page with the focus on "Nazwa".
        s->updateBar()->insert();
        QCOMPARE(s->pages()->currentWidget(), s->dataPage());
        QCOMPARE(focusName(), QString("ebNazwa"));
        type("MIKROMETRY");
        // Its items: "Pozycje" stores the group; an insert goes to "Edycja pozycji".
        s->pages()->setCurrentWidget(s->itemsPage());
        QCOMPARE(s->groups()->state(), State::Browse);
        QVERIFY(s->updateBar()->insert());
        QCOMPARE(s->pages()->currentWidget(), s->itemEditPage());
        QCOMPARE(focusName(), QString("ebCoRobione"));
        type("Równoległość");
        key(Qt::Key_Return);
        QCOMPARE(focusName(), QString("ebBledyWskazan"));
        type("do 0,001 mm");
        test::screenshot(s, "slownik-edycja-pozycji.png");
        QVERIFY(s->updateBar()->post());
        QCOMPARE(
            m_f->count("SELECT COUNT(*) FROM PRZE_GRUPYP G JOIN PRZE_GRUPY P ON P.PRZE_GRUPY_PK = "
                       "G.PRZE_GRUPY_PK WHERE P.NAZWA = 'MIKROMETRY' AND G.BLEDY_WSKAZAN = 'do 0,001 mm'"),
            1);
        // An item with results is kept, with the reason.
        s->pages()->setCurrentWidget(s->browsePage());
        QVERIFY(s->groups()->locateKey(m_group));
        s->pages()->setCurrentWidget(s->itemsPage());
        m_messages.answer(Answer::Ok);
        QVERIFY(!s->updateBar()->remove());
        QVERIFY2(m_messages.last().text.startsWith("Pozycji „Stan powierzchni” nie można usunąć"),
                 qPrintable(m_messages.last().text));
        QCOMPARE(s->pages()->currentWidget(), s->itemsPage()); // the page stays
        // The group named by tools.
        s->pages()->setCurrentWidget(s->browsePage());
        m_messages.answer(Answer::Ok);
        QVERIFY(!s->updateBar()->remove());
        QVERIFY(m_messages.last().text.contains("jest wybrana w kartotece narzędzi"));
        // The new group goes with its item.
        QVERIFY(s->groups()->locate("NAZWA", "MIKROMETRY"));
        m_messages.answer(Answer::Ok);
        QVERIFY(s->updateBar()->remove());
        s->okButton()->click();
        QCOMPARE(committed("SELECT COUNT(*) FROM PRZE_GRUPY").toInt(), 1);
        QCOMPARE(committed("SELECT COUNT(*) FROM PRZE_GRUPYP").toInt(), 3);
    }

    // The instrument change from the registry's turnover: opening saves the registry's pending
    // work even when it is then cancelled; OK sets the date, which the tool card shows red once it
    // is not later than today.
    void instrumentChange()
    {
        const int person = m_f->value("SELECT GEN_ID(GEN_KONT_PK, 1) FROM RDB$DATABASE").toInt();
        m_f->exec("INSERT INTO KONT (KONT_PK, KONT, NAZWA, AKTYWNY, FIRMY_ID) VALUES (?, ?, 'KOWALSKI JAN', "
                  "'T', 1)",
                  {person, person});
        const int w = m_f->value("SELECT GEN_ID(GEN_WYD_PK, 1) FROM RDB$DATABASE").toInt();
        m_f->exec("INSERT INTO WYD (WYD_PK, ROZCHOD, RODZAJ, DOKUMENT, KONT_PK, DATA, MAG_PK, ROK) VALUES "
                  "(?, 'T', 'W', 1, ?, '2024-01-10', 1, 2024)",
                  {w, person});
        m_f->exec("INSERT INTO WYDP (WYD_PK, NARZ_PK, ROZCHOD, PRZYCHOD) VALUES (?, ?, 1, 0)",
                  {w, m_calliper});
        test::grantRights(tr(), m_f->inspector(),
                          {db::Right::DopisywaniePracownikow, db::Right::PoprawianiePracownikow});
        tr().commit();
        auto* registry = show(new ui::TfrmKarKont1(*m_session));
        QVERIFY(registry->qrKar->locateKey(person));
        registry->pages()->setCurrentWidget(registry->turnoverPage());
        auto* button = registry->findChild<QPushButton*>("btnTerminKontroli");
        QVERIFY(button->isEnabled());
        // A change typed into the register, not saved.
        QVERIFY(registry->qrKar->edit());
        registry->qrKar->setValue("ULICA", "POLNA 1");
        QString shownName;
        QTimer::singleShot(0, registry, [&shownName] {
            auto* dialog = qobject_cast<ui::TfrmZmienPrzyrzad*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            shownName = dialog->field("ebNazwa")->text();
            test::screenshot(dialog, "zmiana-przyrzadu.png");
            QCOMPARE(dialog->dateEdit()->date(), QDate::currentDate());
            dialog->dateEdit()->setDate(QDate(2030, 1, 1));
            QTest::keyClick(dialog, Qt::Key_Escape); // "Anuluj"
        });
        button->click();
        QCOMPARE(shownName, QString("SUWMIARKA"));
        QCOMPARE(committed(QString("SELECT ULICA FROM KONT WHERE KONT_PK = %1").arg(person)).toString(),
                 QString("POLNA 1"));
        QCOMPARE(
            committed(QString("SELECT TERMIN_KONTR FROM NARZ WHERE NARZ_PK = %1").arg(m_calliper)).toDate(),
            QDate(2023, 12, 1));
        // OK: the date is stored (committed on the register's transaction) and the list shows it.
        const QDate today = QDate::currentDate();
        QTimer::singleShot(0, registry, [today] {
            auto* dialog = qobject_cast<ui::TfrmZmienPrzyrzad*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            dialog->dateEdit()->setDate(today);
            dialog->okButton()->click();
        });
        button->click();
        QCOMPARE(
            committed(QString("SELECT TERMIN_KONTR FROM NARZ WHERE NARZ_PK = %1").arg(m_calliper)).toDate(),
            today);
        QCOMPARE(registry->turnoverDataset()->value("TERMIN_KONTROLI").toDate(), today);
        registry->cancel();
        m_screen = nullptr;
        // The tool card shows it red.
        auto* card = show(new ui::TfrmToolCard(*m_session));
        QVERIFY(card->qrNarz()->locateKey(m_calliper));
        QVERIFY(card->controlDateRed());
        card->cancel();
        m_screen = nullptr;
    }

    // The cost report: "od" after "do" refused without a report; a report of the period printed;
    // the same rows as a spreadsheet.
    void costReport()
    {
        m_f->inspect(m_calliper, QDate(2024, 3, 1), QDate(2024, 4, 1), "0.10");
        m_f->inspect(m_calliper, QDate(2024, 3, 31), QDate(2024, 4, 30), "0.20");
        m_f->inspect(m_calliper, QDate(2024, 4, 1), QDate(2024, 5, 1), "5");
        tr().commit();
        auto* s = show(new ui::TfrmPrzegladKoszty(*m_session));
        std::shared_ptr<const print::RenderedReport> report;
        s->setReportHandler([&report](auto r) { report = std::move(r); });
        QCOMPARE(s->kindCombo()->itemText(0), QString("Wszystko"));
        test::screenshot(s, "koszty.png");
        s->fromEdit()->setDate(QDate(2024, 3, 31));
        s->toEdit()->setDate(QDate(2024, 3, 1));
        s->okButton()->click();
        QVERIFY(!report);
        QVERIFY(m_messages.last().text.contains("jest późniejsza niż data"));
        QVERIFY(s->isVisible());
        s->fromEdit()->setDate(QDate(2024, 3, 1));
        s->toEdit()->setDate(QDate(2024, 3, 31));
        s->indexPrefixEdit()->setFocus();
        type("S-");
        QString written;
        ui::setSavePathChooser([&written, this](QWidget*, const QString& proposed) {
            written = m_dir->filePath("koszty.xlsx");
            return proposed.endsWith("koszty_przegladow.xlsx") ? written : QString();
        });
        QCOMPARE(s->exportToXlsx(), written);
        QVERIFY(QFile::exists(written));
        s->okButton()->click();
        QVERIFY(report);
        QTemporaryDir dir;
        report->writePdf(dir.filePath("k.pdf"));
        const QString pdf = test::pdfText(dir.filePath("k.pdf"));
        QVERIFY2(pdf.contains("Razem: 0,30 zł"), qPrintable(pdf));
        QVERIFY(!pdf.contains("5,00 zł"));
        m_screen = nullptr;
    }

    // With "Nie wydawaj przyrządów po terminie kontroli" on, the document screen's OK of an issue
    // of an overdue instrument shows the refusal and keeps the document as typed, unsaved.
    void documentScreenRefusesAnOverdueInstrument()
    {
        test::DocumentFixture d(tr());
        const int tool = d.tool(1, QStringLiteral("MIKROMETR"));
        d.receipt(1, tool, "3", "80", QDate::currentDate().addDays(-30));
        d.person(QStringLiteral("KOWALSKI JAN"));
        m_f->exec("UPDATE NARZ SET TERMIN_KONTR = CURRENT_DATE - 1 WHERE NARZ_PK = ?", {tool});
        m_f->setOverdueCheck(true);
        test::grantRights(tr(), m_f->inspector(), {9, 16, 19});
        tr().commit();
        m_session->parameters.insert(QStringLiteral("EWIDENCAJA_WARTOSCIOWA"), QStringLiteral("T"));
        auto* s = show(
            new ui::TfrmWyd(*m_session, QStringLiteral("WYDANIE"), DocumentAccess{true, true, false, {}}));
        s->partyEdit()->setFocus();
        type("KOWALSKI");
        key(Qt::Key_Return);
        QVERIFY(s->goToPage(3));
        s->toolPicker()->aboutToShow = [tool](ui::TfrmMoja* dialog) {
            QTimer::singleShot(0, dialog, [dialog, tool] {
                // The picker has two lists; the scanner types into the first.
                auto* two = qobject_cast<ui::TfrmDictonaryExt*>(dialog);
                QLineEdit* filter = two ? two->list(1)->filterEdit()
                                        : static_cast<ui::TfrmDictonary*>(dialog)->list()->filterEdit();
                QTest::keyClicks(filter, QStringLiteral("B%1").arg(tool));
                QTest::keyClick(filter, Qt::Key_Return);
                if (dialog->isVisible())
                    dialog->cancel(); // not found: the test fails below instead of waiting
            });
        };
        key(Qt::Key_F2);
        key(Qt::Key_Return); // one piece
        const int document = s->newDocumentKey().toInt();
        key(Qt::Key_F10);
        QCOMPARE(
            m_messages.last().text,
            QString("Przyrząd IDX-%1 MIKROMETR: termin kontroli minął %2. Wydanie zablokowane (Parametry "
                    "programu).")
                .arg(tool)
                .arg(QDate::currentDate().addDays(-1).toString("yyyy.MM.dd")));
        QVERIFY(s->isVisible());
        QCOMPARE(committed(QString("SELECT COUNT(*) FROM WYD WHERE WYD_PK = %1").arg(document)).toInt(), 0);
        QCOMPARE(m_f->count("SELECT COUNT(*) FROM WYDP WHERE WYD_PK = ?", {document}), 1); // as typed
        m_messages.answer(Answer::Yes);
        s->cancel();
        m_screen = nullptr;
    }

    // The recall list dialog: the current warehouse or all, the days.
    void recallListDialog()
    {
        const int person = m_f->value("SELECT GEN_ID(GEN_KONT_PK, 1) FROM RDB$DATABASE").toInt();
        m_f->exec(
            "INSERT INTO KONT (KONT_PK, KONT, NAZWA, AKTYWNY, FIRMY_ID) VALUES (?, ?, 'NOWAK ANNA', 'T', 1)",
            {person, person});
        for (int tool : {m_calliper, m_gauge}) {
            const int w = m_f->value("SELECT GEN_ID(GEN_WYD_PK, 1) FROM RDB$DATABASE").toInt();
            m_f->exec(
                "INSERT INTO WYD (WYD_PK, ROZCHOD, RODZAJ, DOKUMENT, KONT_PK, DATA, MAG_PK, ROK) VALUES "
                "(?, 'T', 'W', ?, ?, CURRENT_DATE - 3, (SELECT MAG_PK FROM NARZ WHERE NARZ_PK = ?), 2024)",
                {w, w, person, tool});
            m_f->exec("INSERT INTO WYDP (WYD_PK, NARZ_PK, ROZCHOD, PRZYCHOD) VALUES (?, ?, 1, 0)", {w, tool});
            m_f->exec("UPDATE NARZ SET TERMIN_KONTR = CURRENT_DATE + 10 WHERE NARZ_PK = ?", {tool});
        }
        tr().commit();
        const auto rows = [this](bool all, int days) {
            auto* s = show(new ui::TfrmWezwaniaNaKontrole(*m_session));
            std::shared_ptr<const print::RenderedReport> report;
            s->setReportHandler([&report](auto r) { report = std::move(r); });
            QSpinBox* d = s->daysEdit();
            if (d->value() != 14)
                qWarning("days default %d", d->value());
            d->setValue(days);
            s->allWarehousesBox()->setChecked(all);
            test::screenshot(s, "wezwania.png");
            s->okButton()->click();
            m_screen = nullptr;
            if (!report)
                return QString("<none>");
            QTemporaryDir dir;
            report->writePdf(dir.filePath("w.pdf"));
            const QString pdf = test::pdfText(dir.filePath("w.pdf"));
            return QString("%1 %2").arg(pdf.contains("S-1")).arg(pdf.contains("S-2"));
        };
        QCOMPARE(rows(false, 14), QString("1 0"));
        QCOMPARE(rows(true, 14), QString("1 1"));
        QCOMPARE(rows(true, 5), QString("0 0"));
    }
};

QTEST_MAIN(TestInspectionScreens)
#include "tst_inspectionscreens.moc"
