// The document screen through its widgets: rights, the header's checks, the lines with the picker
// over the lot balances, OK through the save and the close box discarding, one save per kind
// checked in the database, and an issue of three tools made with the keyboard and a scanner.

#include "core/documents/issuequantity.h"
#include "core/documents/stockrules.h"
#include "core/employees/pin.h"
#include "db/app/session.h"
#include "db/dataset/dataset.h"
#include "db/firebird/statement.h"
#include "support/documentfixture.h"
#include "support/fakemessages.h"
#include "support/pdftext.h"
#include "support/testdatabase.h"
#include "support/testoperators.h"
#include "ui/base/tdictionary.h"
#include "ui/data/databars.h"
#include "ui/data/datagrid.h"
#include "ui/data/dbcontrols.h"
#include "ui/documents/documentscreenlinks.h"
#include "ui/documents/tfrmwyd.h"
#include "ui/employees/tfrmautoryzacjapin.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace stelmar;
using State = db::Dataset::State;
using Answer = Messages::Answer;

namespace {

const DocumentAccess kFull{true, true, false, {}};

} // namespace

class TestTfrmWyd : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<test::TestDatabase> m_db;
    std::unique_ptr<db::Session> m_session;
    std::unique_ptr<QTemporaryDir> m_dir;
    test::FakeMessages m_messages;
    int m_person = 0;
    int m_drill = 0;            // stock 10 at 5,00
    int m_mill = 0;             // stock 2 at 8,00
    int m_gauge = 0;            // stock 4, unique
    QPointer<QWidget> m_screen; // where the operator keys go
    int m_keys = 0;             // keystrokes of the operator
    int m_scanned = 0;          // characters typed by the scanner

    db::Transaction& tr() { return m_db->transaction(); }

    void grant(const QList<int>& rights)
    {
        test::TestOperator op;
        op.login = QStringLiteral("ADAM");
        op.password = QStringLiteral("x");
        const int key = test::addOperator(tr(), op);
        test::grantRights(tr(), key, rights);
        tr().commit();
        m_session->oper.key = key;
        m_session->oper.login = op.login;
    }

    int committed(const QString& sql)
    {
        db::Attachment other = m_db->connectAgain();
        db::Transaction t(other);
        db::Statement st(t, sql);
        st.execute();
        return st.next() ? st.value(0).toInt() : -1;
    }

    QString committedText(const QString& sql)
    {
        db::Attachment other = m_db->connectAgain();
        db::Transaction t(other);
        db::Statement st(t, sql);
        st.execute();
        return st.next() ? st.value(0).toString() : QStringLiteral("<none>");
    }

    ui::TfrmWyd* open(const char* kind, const DocumentAccess& access = kFull)
    {
        auto* screen = new ui::TfrmWyd(*m_session, QString::fromLatin1(kind), access);
        screen->show();
        screen->activateWindow();
        [[maybe_unused]] const bool active = QTest::qWaitForWindowActive(screen);
        m_screen = screen;
        return screen;
    }

    // The operator's key, sent where the focus is.
    void key(Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        ++m_keys;
        QWidget* target = m_screen->focusWidget();
        QVERIFY(target);
        QTest::keyClick(target, k, mods);
    }
    void type(const QString& text)
    {
        m_keys += int(text.size());
        QTest::keyClicks(m_screen->focusWidget(), text);
    }

    // The list of a tool picker: the only one, or the first (ordinary tools) of the two-list one.
    static ui::DictionaryList* toolList(ui::TfrmMoja* dialog, int number = 1)
    {
        if (auto* two = qobject_cast<ui::TfrmDictonaryExt*>(dialog)) {
            two->tabs()->setCurrentIndex(number - 1);
            return two->list(number);
        }
        return static_cast<ui::TfrmDictonary*>(dialog)->list();
    }

    // The tool picker answered as a scanner does: the code typed into the filter and Enter; a key
    // of 0 cancels the picker.
    void scanWhenPicked(ui::TfrmWyd* screen, const QString& code)
    {
        screen->toolPicker()->aboutToShow = [this, code](ui::TfrmMoja* picker) {
            QTimer::singleShot(0, picker, [this, picker, code] {
                if (code.isEmpty()) {
                    picker->cancel();
                    return;
                }
                ui::DictionaryList* list = toolList(picker);
                QLineEdit* filter = list->filterEdit();
                QTest::keyClicks(filter, code);
                m_scanned += int(code.size()) + 1;
                QTest::keyClick(filter, Qt::Key_Return);
                if (picker->isVisible()) {
                    qWarning("picker: code %s not picked (%s), rows %d", qPrintable(code),
                             qPrintable(list->statusLabel()->text()), list->dataset()->rowCount());
                    picker->cancel(); // the code was not found
                }
            });
        };
    }

    // Chooses a party the way the test needs it, through the name field.
    void typeParty(ui::TfrmWyd* screen, const QString& name)
    {
        screen->partyEdit()->setFocus();
        QTest::keyClicks(screen->partyEdit(), name);
        QTest::keyClick(screen->partyEdit(), Qt::Key_Return);
    }

    // Adds a line of `quantity` of the tool whose barcode is `code`.
    bool addLine(ui::TfrmWyd* screen, int narzPk, const char* quantity)
    {
        scanWhenPicked(screen, QStringLiteral("B%1").arg(narzPk));
        if (!screen->addLine())
            return false;
        auto* q = qobject_cast<QLineEdit*>(screen->focusWidget());
        if (!q)
            return false;
        q->selectAll();
        QTest::keyClicks(q, QString::fromLatin1(quantity));
        QTest::keyClick(q, Qt::Key_Return);
        return true;
    }

    QString code(int narzPk) { return QStringLiteral("B%1").arg(narzPk); }

private slots:
    void init()
    {
        m_db = std::make_unique<test::TestDatabase>();
        test::DocumentFixture f(tr());
        m_drill = f.tool(1, QStringLiteral("WIERTŁO FI 5"), false, "5");
        m_mill = f.tool(1, QStringLiteral("FREZ PALCOWY"), false, "8");
        m_gauge = f.tool(1, QStringLiteral("SPRAWDZIAN"), true, "100");
        const QDate past = QDate::currentDate().addDays(-30);
        f.receipt(1, m_drill, "10", "5", past);
        f.receipt(1, m_mill, "2", "8", past);
        f.receipt(1, m_gauge, "4", "100", past);
        m_person = f.person(QStringLiteral("KOWALSKI JAN"));
        db::Statement(
            tr(), QStringLiteral("UPDATE KONT SET KARTA_MAGN = 'CARD01' WHERE KONT_PK = %1").arg(m_person))
            .execute();
        tr().commit();
        m_messages.clear();
        m_session = std::make_unique<db::Session>(m_db->attachment(), tr(), m_messages);
        m_dir = std::make_unique<QTemporaryDir>();
        m_session->workingDirectory = m_dir->path();
        m_session->warehouseKey = 1;
        m_session->year = QDate::currentDate().year();
        m_session->parameters.insert(QStringLiteral("EWIDENCAJA_WARTOSCIOWA"), QStringLiteral("T"));
        m_session->parameters.insert(QStringLiteral("WYDAJ_PONIZEJ_STANOW"), QStringLiteral("N"));
        m_session->parameters.insert(QStringLiteral("AUTORYZACJA"), QStringLiteral("N"));
        grant({7, 8, 9, 14, 15, 16, 19, 20, 21, 22, 23, 24});
        m_keys = 0;
        m_scanned = 0;
    }

    void cleanup()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_session.reset();
        m_db.reset();
    }

    // Without the issuing right the list is shown and no document is started.
    void noIssuingRightListOnly()
    {
        QPointer<ui::TfrmWyd> screen = open("WYDANIE", DocumentAccess{true, false, true, {}});
        QVERIFY(!screen->newDocumentKey().isValid());
        QCOMPARE(screen->pages()->currentWidget(), screen->page(QStringLiteral("tsPrzegladanie")));
        QVERIFY(screen->datasets().qrWyd->state() != State::Insert);
        screen->cancel();
        QCOMPARE(committed("SELECT COUNT(*) FROM WYD WHERE RODZAJ = 'W'"), 0);
    }

    // Without the edit right a saved document is only read: its editing controls are hidden.
    void noEditRightControlsHidden()
    {
        {
            test::DocumentFixture f(tr());
            const int saved = f.document("WYDANIE", 1, m_person, QDate::currentDate());
            f.line(saved, m_drill, "0", "1", "5");
            tr().commit();
        }
        test::TestOperator op;
        op.login = QStringLiteral("EWA");
        op.password = QStringLiteral("x");
        const int key = test::addOperator(tr(), op);
        test::grantRights(tr(), key, {9});
        tr().commit();
        m_session->oper.key = key;
        QPointer<ui::TfrmWyd> screen = open("WYDANIE", DocumentAccess{true, false, true, {}});
        QVERIFY(!screen->mayEdit());
        QVERIFY(!screen->datasets().qrWyd->isEmpty());
        QVERIFY(!screen->button(QStringLiteral("btnSlKont"))->isVisibleTo(screen));
        QVERIFY(!screen->button(QStringLiteral("btnPozycje"))->isVisibleTo(screen));
        QVERIFY(!screen->datasets().qrWyd->canEdit());
        screen->pages()->setCurrentIndex(3);
        QVERIFY(!screen->button(QStringLiteral("btnDodaj"))->isVisibleTo(screen));
        QVERIFY(!screen->datasets().qrWydP->canEdit());
        QVERIFY(!screen->datasets().qrWydP->canDelete());
        screen->cancel();
    }

    // Leaving the header without a party is refused and the header page stays.
    void leavingHeaderWithoutParty()
    {
        QPointer<ui::TfrmWyd> screen = open("WYDANIE");
        QVERIFY(screen->newDocumentKey().isValid());
        screen->button(QStringLiteral("btnPozycje"))->click();
        QCOMPARE(m_messages.last().text, QStringLiteral("Wybierz kontrahenta lub pracownika"));
        QCOMPARE(m_messages.last().caption, QStringLiteral("Uwaga !!!"));
        QCOMPARE(screen->pages()->currentWidget(), screen->page(QStringLiteral("tsDane")));
        screen->cancel();
    }

    // A new issue takes the only place; a return whose employee holds tools at one place gets it
    // preselected, at two places none, and the header cannot be left until one is chosen.
    void returnPlaces_data()
    {
        QTest::addColumn<int>("places");
        QTest::newRow("one place") << 1;
        QTest::newRow("two places") << 2;
    }
    void returnPlaces()
    {
        QFETCH(int, places);
        {
            test::DocumentFixture f(tr());
            const int hall = f.place(QStringLiteral("HALA 2"));
            const int a = f.document("WYDANIE", 1, m_person, QDate::currentDate().addDays(-3), 1);
            f.line(a, m_drill, "0", "2", "5");
            if (places == 2) {
                const int b = f.document("WYDANIE", 1, m_person, QDate::currentDate().addDays(-2), hall);
                f.line(b, m_mill, "0", "1", "8");
            }
            tr().commit();
        }
        QPointer<ui::TfrmWyd> screen = open("ZWROT");
        auto* placeCombo = screen->control(QStringLiteral("MIEJSCE_PK"));
        QVERIFY(!placeCombo->isVisibleTo(screen));
        screen->partyPicker()->aboutToShow = [this](ui::TfrmMoja* dialog) {
            QTimer::singleShot(0, dialog, [this, dialog] {
                auto* picker = static_cast<ui::TfrmDictonary*>(dialog);
                QVERIFY(picker->list()->dataset()->locateKey(m_person));
                picker->ok();
            });
        };
        QVERIFY(screen->pickParty());
        QVERIFY(placeCombo->isVisibleTo(screen));
        const QVariant place = screen->datasets().qrWyd->value(QStringLiteral("MIEJSCE_PK"));
        if (places == 1) {
            QCOMPARE(place.toInt(), 1);
            screen->button(QStringLiteral("btnPozycje"))->click();
            QCOMPARE(screen->pages()->currentWidget(), screen->page(QStringLiteral("tsPozycje")));
            QCOMPARE(screen->datasets().qrWydP_zwrot->rowCount(), 1);
        } else {
            QCOMPARE(place.toInt(), 0);
            screen->button(QStringLiteral("btnPozycje"))->click();
            QCOMPARE(m_messages.last().text, QStringLiteral("Wybierz miejsce użytkowania"));
            QCOMPARE(screen->pages()->currentWidget(), screen->page(QStringLiteral("tsDane")));
        }
        screen->cancel();
    }

    // A date earlier than the latest document of the kind asks; No puts the latest date back.
    void earlierDateNo()
    {
        const QDate latest = QDate::currentDate().addDays(3);
        {
            test::DocumentFixture f(tr());
            f.document("WYDANIE", 1, m_person, latest);
            tr().commit();
        }
        QPointer<ui::TfrmWyd> screen = open("WYDANIE");
        QCOMPARE(screen->latestDate(), latest);
        db::Dataset* h = screen->datasets().qrWyd;
        QCOMPARE(h->value(QStringLiteral("DATA")).toDate(), latest); // today is earlier: the latest date
        auto* date = qobject_cast<ui::DbDateEdit*>(screen->control(QStringLiteral("DATA")));
        date->setFocus();
        date->selectAll();
        m_messages.answer(Answer::No);
        QTest::keyClicks(date, QDate::currentDate().toString(QStringLiteral("yyyy.MM.dd")));
        QVERIFY(date->commitText());
        QCOMPARE(m_messages.last().caption, QStringLiteral("Walidacja daty"));
        QVERIFY(m_messages.last().text.startsWith(QStringLiteral("Uwaga data wczesniejsza")));
        QCOMPARE(h->value(QStringLiteral("DATA")).toDate(), latest);
        screen->cancel();
    }

    // OK without lines is refused with the screen left open; after a line is added it saves.
    void okWithoutLinesThenWorking()
    {
        QPointer<ui::TfrmWyd> screen = open("WYDANIE");
        typeParty(screen, QStringLiteral("KOWALSKI"));
        QCOMPARE(screen->datasets().qrWyd->value(QStringLiteral("KONT_PK")).toInt(), m_person);
        QVERIFY(screen->goToPage(3));
        screen->ok();
        QVERIFY(screen);
        QVERIFY(screen->isVisible());
        QCOMPARE(m_messages.last().text, QString::fromUtf8(documents::kNoLinesRefusal));
        QVERIFY(screen->okButton()->isEnabled());
        QVERIFY(addLine(screen, m_drill, "3"));
        screen->ok();
        QVERIFY(!screen || !screen->isVisible());
        QCOMPARE(committed("SELECT DOKUMENT FROM WYD WHERE RODZAJ = 'W'"), 1);
        QCOMPARE(
            committed(QStringLiteral("SELECT CAST(SUM(ROZCHOD) AS INTEGER) FROM WYDP WHERE NARZ_PK = %1 AND "
                                     "ROZCHOD > 0")
                          .arg(m_drill)),
            3);
        QCOMPARE(
            committed(
                QStringLiteral("SELECT CAST(STAN_AKT AS INTEGER) FROM NARZ WHERE NARZ_PK = %1").arg(m_drill)),
            7);
    }

    // A typed quantity above the stock is refused and reset to 1; negative ones are refused too.
    void quantityCheck()
    {
        QPointer<ui::TfrmWyd> screen = open("WYDANIE");
        typeParty(screen, QStringLiteral("KOWALSKI"));
        QVERIFY(addLine(screen, m_mill, "3"));
        QCOMPARE(m_messages.last().text, QString::fromUtf8(documents::kIssueQuantityRefusal));
        QCOMPARE(screen->datasets().qrWydP->state(), State::Insert);
        QCOMPARE(screen->datasets().qrWydP->value(QStringLiteral("ROZCHOD")).value<Decimal>(),
                 Decimal::fromInt(1));
        auto* q = qobject_cast<QLineEdit*>(screen->control(QStringLiteral("ROZCHOD")));
        q->setFocus();
        q->selectAll();
        QTest::keyClicks(q, QStringLiteral("-1"));
        QTest::keyClick(q, Qt::Key_Return);
        QCOMPARE(m_messages.last().text, QStringLiteral("Ilość nie może być ujemna!"));
        q->selectAll();
        QTest::keyClicks(q, QStringLiteral("2"));
        QTest::keyClick(q, Qt::Key_Return);
        QCOMPARE(screen->datasets().qrWydP->state(), State::Browse);
        QCOMPARE(screen->datasets().qrWydP->rowCount(), 1);
        screen->cancel();
    }

    // Deleting a line asks its question; Yes removes it.
    void deleteLine()
    {
        QPointer<ui::TfrmWyd> screen = open("WYDANIE");
        typeParty(screen, QStringLiteral("KOWALSKI"));
        QVERIFY(addLine(screen, m_drill, "1"));
        QVERIFY(addLine(screen, m_mill, "1"));
        QCOMPARE(screen->datasets().qrWydP->rowCount(), 2);
        m_messages.answer(Answer::Yes);
        QVERIFY(screen->deleteLine());
        QCOMPARE(m_messages.last().text, QStringLiteral("Na pewno  WYKASOWAĆ  tą pozycję ?"
                                                        "?"
                                                        "?!!!"));
        QCOMPARE(screen->datasets().qrWydP->rowCount(), 1);
        screen->cancel();
    }

    // The close box throws an unsaved document away, as Cancel does.
    void closeBoxDiscards()
    {
        QPointer<ui::TfrmWyd> screen = open("WYDANIE");
        typeParty(screen, QStringLiteral("KOWALSKI"));
        QVERIFY(addLine(screen, m_drill, "2"));
        QCOMPARE(screen->datasets().qrWydP->rowCount(), 1);
        screen->close();
        QVERIFY(!screen || !screen->isVisible());
        QCOMPARE(m_messages.unexpected(), 0);
        QCOMPARE(committed("SELECT COUNT(*) FROM WYD WHERE RODZAJ = 'W'"), 0);
        QCOMPARE(committed(QStringLiteral("SELECT COUNT(*) FROM WYDP WHERE NARZ_PK = %1").arg(m_drill)), 1);
    }

    // A badge read on the header finds the employee by KARTA_MAGN; an unknown one is reported.
    void badge()
    {
        QPointer<ui::TfrmWyd> screen = open("WYDANIE");
        screen->badgeRead(QStringLiteral("NOPE"));
        QCOMPARE(m_messages.last().text,
                 QStringLiteral("Taki identyfikator nie został zdefiniowany w systemie!"));
        QVERIFY(screen->datasets().qrWyd->value(QStringLiteral("KONT_PK")).isNull());
        screen->badgeRead(QStringLiteral("CARD01"));
        QCOMPARE(screen->datasets().qrWyd->value(QStringLiteral("KONT_PK")).toInt(), m_person);
        QCOMPARE(screen->partyEdit()->text(), QStringLiteral("KOWALSKI JAN"));
        QCOMPARE(screen->rememberedBadge(), QStringLiteral("CARD01"));
        screen->cancel();
    }

    // "Dodaj" on an issue offers the assembled tools as a second list: picking one adds the lines
    // of its components, never the assembled tool; a receipt has the one list only.
    void assembledToolFromTheSecondList()
    {
        test::DocumentFixture f(tr());
        const int set = f.tool(1, QStringLiteral("ZESTAW WIERTEŁ"));
        db::Statement(tr(), QStringLiteral("UPDATE NARZ SET SKLADANE = 'T' WHERE NARZ_PK = %1").arg(set))
            .execute();
        f.component(set, m_drill, "2");
        f.component(set, m_mill, "1");
        tr().commit();
        QPointer<ui::TfrmWyd> screen = open("WYDANIE");
        typeParty(screen, QStringLiteral("KOWALSKI"));
        QVERIFY(screen->goToPage(3));
        QStringList captions;
        screen->toolPicker()->aboutToShow = [&captions, set](ui::TfrmMoja* picker) {
            QTimer::singleShot(0, picker, [&captions, picker, set] {
                auto* two = qobject_cast<ui::TfrmDictonaryExt*>(picker);
                QVERIFY(two);
                captions = {two->tabs()->tabText(0), two->tabs()->tabText(1)};
                ui::DictionaryList* list = toolList(picker, 2);
                QVERIFY(list->dataset()->locateKey(set));
                QTest::keyClick(list->grid(), Qt::Key_Return);
            });
        };
        QVERIFY(screen->addLine());
        QCOMPARE(captions, (QStringList{QStringLiteral("Narzędzia"), QStringLiteral("Narzędzia składane")}));
        db::Dataset* lines = screen->datasets().qrWydP;
        QCOMPARE(lines->state(), State::Browse);
        QCOMPARE(lines->rowCount(), 2);
        QMap<int, Decimal> taken;
        for (int row = 0; row < lines->rowCount(); ++row)
            taken.insert(lines->value(row, QStringLiteral("NARZ_PK")).toInt(),
                         lines->value(row, QStringLiteral("ROZCHOD")).value<Decimal>());
        QCOMPARE(taken, (QMap<int, Decimal>{{m_drill, Decimal::fromInt(2)}, {m_mill, Decimal::fromInt(1)}}));
        screen->cancel();

        QPointer<ui::TfrmWyd> receipt = open("PRZYJECIE");
        QVERIFY(!receipt->toolPicker()->DataSourceExt);
        receipt->cancel();
    }

    // "Narzędzie" on the line of a transfer: the line takes another tool with its lot and price.
    void transferLineTakesAnotherTool()
    {
        QPointer<ui::TfrmWyd> screen = open("Przeniesienie");
        typeParty(screen, QStringLiteral("KOWALSKI"));
        screen->datasets().qrWyd->setValue(QStringLiteral("DOMAG_PK"), 2);
        QVERIFY(screen->goToPage(3));
        QVERIFY(addLine(screen, m_drill, "1"));
        QPushButton* other = screen->button(QStringLiteral("btnNarz"));
        QVERIFY(other->isVisible());
        scanWhenPicked(screen, code(m_mill));
        QTest::mouseClick(other, Qt::LeftButton);
        db::Dataset* lines = screen->datasets().qrWydP;
        QCOMPARE(lines->value(QStringLiteral("NARZ_PK")).toInt(), m_mill);
        QCOMPARE(lines->value(QStringLiteral("WYDP_PK_ZAKUP")).toInt(),
                 committed(QStringLiteral("SELECT MIN(WYDP_PK) FROM WYDP WHERE NARZ_PK = %1").arg(m_mill)));
        QCOMPARE(screen->focusWidget(), screen->control(QStringLiteral("ROZCHOD")));
        screen->cancel();

        QPointer<ui::TfrmWyd> issue = open("WYDANIE");
        QVERIFY(!issue->button(QStringLiteral("btnNarz"))->isVisibleTo(issue));
        issue->cancel();
    }

    // The program's links: a new issue prints its form and the OT form of a fixed asset when saved,
    // without prices when "Drukować ceny" is cleared; "Drukuj" on the saved issue later prints both
    // again with the same OT number and numbers nothing anew.
    void printedAtSaveAndOnDrukuj()
    {
        test::DocumentFixture f(tr());
        const int lathe = f.tool(1, QStringLiteral("TOKARKA"), false, "1000", f.group(true));
        f.receipt(1, lathe, "1", "1000", QDate::currentDate().addDays(-10));
        tr().commit();
        m_session->parameters.insert(QStringLiteral("DRUKOWACOT"), QStringLiteral("T"));
        QTemporaryDir out;
        QPointer<ui::TfrmWyd> screen = open("WYDANIE");
        ui::attachDocumentScreen(*screen, print::DocumentPrintOutput::pdf(out.path()));
        typeParty(screen, QStringLiteral("KOWALSKI"));
        QVERIFY(screen->goToPage(3));
        QVERIFY(addLine(screen, lathe, "1"));
        auto* prices = screen->findChild<QCheckBox*>(QStringLiteral("chkDrukowacCeny"));
        QVERIFY(prices->isChecked());
        QTest::mouseClick(prices, Qt::LeftButton, {}, QPoint(4, prices->height() / 2));
        QVERIFY(!screen->printPrices());
        const int key = screen->newDocumentKey().toInt();
        screen->ok();
        QVERIFY2(!screen || !screen->isVisible(), qPrintable(m_messages.texts().join(u'|')));
        const int year = QDate::currentDate().year();
        const QString ot = QStringLiteral("OT nr 1/OT/%1").arg(year);
        QCOMPARE(QDir(out.path()).entryList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Name),
                 (QStringList{QStringLiteral("01-dokument.pdf"), QStringLiteral("02-ot.pdf")}));
        const QString form = test::pdfText(out.filePath(QStringLiteral("01-dokument.pdf")));
        QVERIFY2(form.contains(QStringLiteral("TOKARKA")) && form.contains(QStringLiteral("KOWALSKI JAN")),
                 qPrintable(form));
        QVERIFY(!form.contains(QStringLiteral("Cena netto")));
        QVERIFY(test::pdfText(out.filePath(QStringLiteral("02-ot.pdf"))).contains(ot));

        // Later, from the list of a screen that starts no document: "Drukuj".
        QPointer<ui::TfrmWyd> again = open("WYDANIE", DocumentAccess{true, true, true, {}});
        ui::attachDocumentScreen(*again, print::DocumentPrintOutput::pdf(out.path()));
        QVERIFY(again->datasets().qrWyd->locateKey(key));
        QPushButton* print = again->button(QStringLiteral("btnDrukuj"));
        QVERIFY(print->isEnabled());
        QTest::mouseClick(print, Qt::LeftButton);
        QCOMPARE(QDir(out.path()).entryList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Name).size(), 4);
        QVERIFY(test::pdfText(out.filePath(QStringLiteral("03-dokument.pdf")))
                    .contains(QStringLiteral("Cena netto")));
        QVERIFY(test::pdfText(out.filePath(QStringLiteral("04-ot.pdf"))).contains(ot));
        QCOMPARE(committed(QStringLiteral("SELECT MAX(NR_OT) FROM WYDP WHERE WYD_PK = %1").arg(key)), 1);
        QCOMPARE(m_messages.count(), 0);
        again->cancel();
    }

    // "Autoryzacja" with PINs: OK alone does not save a new issue; a wrong PIN is refused and the
    // document stays unsaved; the employee's PIN saves it, and no PIN goes into the document.
    void authorizationWithPin()
    {
        db::Statement(tr(), QStringLiteral("UPDATE KONT SET KARTA_MAGN = '%1' WHERE KONT_PK = %2")
                                .arg(pinDigest(QStringLiteral("4321")))
                                .arg(m_person))
            .execute();
        tr().commit();
        m_session->parameters.insert(QStringLiteral("AUTORYZACJA"), QStringLiteral("P"));
        QPointer<ui::TfrmWyd> screen = open("WYDANIE");
        ui::attachDocumentScreen(*screen, print::DocumentPrintOutput::pdf(m_dir->path()));
        typeParty(screen, QStringLiteral("KOWALSKI"));
        QVERIFY(screen->goToPage(3));
        QVERIFY(addLine(screen, m_drill, "1"));
        QPushButton* authorize = screen->button(QStringLiteral("btnAutoryzacja"));
        QVERIFY(authorize->isVisible() && authorize->isEnabled());
        QVERIFY(!screen->okButton()->isEnabled());
        const int key = screen->newDocumentKey().toInt();
        const auto confirmWith = [&](const char* pin) {
            QTimer::singleShot(0, screen, [pin] {
                auto* dialog = qobject_cast<ui::TfrmAutoryzacjaPin*>(QApplication::activeModalWidget());
                QVERIFY(dialog);
                QVERIFY(!dialog->edPin2()->isVisible());
                QTest::keyClicks(dialog->edPin(), QString::fromLatin1(pin));
                QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
            });
            QTest::mouseClick(authorize, Qt::LeftButton);
        };
        confirmWith("1111");
        QVERIFY(screen && screen->isVisible());
        QCOMPARE(m_messages.last().text, QStringLiteral("Nieprawidłowy numer PIN"));
        QCOMPARE(committed(QStringLiteral("SELECT COUNT(*) FROM WYD WHERE WYD_PK = %1").arg(key)), 0);
        confirmWith("4321");
        QVERIFY2(!screen || !screen->isVisible(), qPrintable(m_messages.texts().join(u'|')));
        QCOMPARE(committed(QStringLiteral("SELECT DOKUMENT FROM WYD WHERE WYD_PK = %1").arg(key)), 1);
        QCOMPARE(committedText(
                     QStringLiteral("SELECT COALESCE(KARTA_MAGN, '-') FROM WYD WHERE WYD_PK = %1").arg(key)),
                 QStringLiteral("-"));
    }

    // One document of each kind made on the screen and saved with OK, as stored.
    void savePerKind_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("stockAfter"); // of the drill (10 before)
        QTest::newRow("issue") << "WYDANIE"
                               << "W" << 8;
        QTest::newRow("receipt") << "PRZYJECIE"
                                 << "P" << 12;
        QTest::newRow("liquidation") << "LIKWIDACJA"
                                     << "L" << 8;
        QTest::newRow("consumption") << "ZUZYCIE"
                                     << "V" << 8;
        QTest::newRow("purchase correction") << "KOREKTA_ZAKUPU"
                                             << "PZK" << 8;
        QTest::newRow("transfer") << "Przeniesienie"
                                  << "MM-" << 8;
        QTest::newRow("rental") << "WYNAJEM"
                                << "Y" << 8;
        QTest::newRow("return") << "ZWROT"
                                << "Z" << 10;
    }
    void savePerKind()
    {
        QFETCH(QString, kind);
        QFETCH(QString, code);
        QFETCH(int, stockAfter);
        if (kind == u"Przeniesienie") {
            test::DocumentFixture f(tr());
            f.warehouse(2, 2);
            tr().commit();
        }
        if (kind == u"ZWROT") {
            test::DocumentFixture f(tr());
            const int issue = f.document("WYDANIE", 1, m_person, QDate::currentDate().addDays(-2), 1);
            f.line(issue, m_drill, "0", "2", "5");
            tr().commit();
        }
        const int number =
            committed(QStringLiteral("SELECT COALESCE(MAX(DOKUMENT), 0) FROM WYD WHERE RODZAJ = '%1' "
                                     "AND MAG_PK = 1 AND ROK = %2")
                          .arg(code)
                          .arg(QDate::currentDate().year())) +
            1;
        QPointer<ui::TfrmWyd> screen = open(kind.toLatin1().constData());
        db::Dataset* h = screen->datasets().qrWyd;
        if (kind == u"PRZYJECIE" || kind == u"ZWROT") {
            screen->partyPicker()->aboutToShow = [this](ui::TfrmMoja* dialog) {
                QTimer::singleShot(0, dialog, [this, dialog] {
                    auto* picker = static_cast<ui::TfrmDictonary*>(dialog);
                    QVERIFY(picker->list()->dataset()->locateKey(m_person));
                    picker->ok();
                });
            };
            QVERIFY(screen->pickParty());
        } else if (kind != u"LIKWIDACJA" && kind != u"Przeniesienie") {
            typeParty(screen, QStringLiteral("KOWALSKI"));
        }
        if (kind == u"LIKWIDACJA")
            QCOMPARE(h->value(QStringLiteral("KONT_PK")).toInt(), 4); // the liquidation pseudo-contractor
        if (kind == u"Przeniesienie") {
            auto* target = qobject_cast<QComboBox*>(screen->control(QStringLiteral("DOMAG_PK")));
            QVERIFY(target->isVisibleTo(screen));
            screen->button(QStringLiteral("btnPozycje"))->click();
            QCOMPARE(m_messages.last().text, QStringLiteral("Wybierz magazyn"));
            h->setValue(QStringLiteral("DOMAG_PK"), 2);
            QCOMPARE(h->value(QStringLiteral("DOMAG_PK")).toInt(), 2);
        }
        if (kind == u"WYNAJEM")
            QVERIFY(screen->pages()->isTabVisible(2));
        QVERIFY(screen->goToPage(3));
        if (kind == u"ZWROT") {
            QCOMPARE(screen->datasets().qrWydP_zwrot->rowCount(), 1);
            screen->returnEverything();
        } else {
            QVERIFY(addLine(screen, m_drill, "2"));
            if (kind == u"PRZYJECIE") {
                auto* price = qobject_cast<QLineEdit*>(screen->focusWidget());
                QCOMPARE(price, qobject_cast<QLineEdit*>(screen->control(QStringLiteral("CENA_ZAKUPU"))));
                price->selectAll();
                QTest::keyClicks(price, QStringLiteral("6,5"));
                QTest::keyClick(price, Qt::Key_Return);
            }
            QCOMPARE(screen->datasets().qrWydP->state(), State::Browse);
        }
        const int key = screen->newDocumentKey().toInt();
        screen->ok();
        QVERIFY2(!screen || !screen->isVisible(), qPrintable(m_messages.texts().join(u'|')));
        QCOMPARE(committedText(QStringLiteral("SELECT RODZAJ FROM WYD WHERE WYD_PK = %1").arg(key)), code);
        QCOMPARE(committed(QStringLiteral("SELECT DOKUMENT FROM WYD WHERE WYD_PK = %1").arg(key)), number);
        QCOMPARE(committed(QStringLiteral("SELECT COUNT(*) FROM WYDP WHERE WYD_PK = %1").arg(key)), 1);
        QCOMPARE(
            committed(
                QStringLiteral("SELECT CAST(STAN_AKT AS INTEGER) FROM NARZ WHERE NARZ_PK = %1").arg(m_drill)),
            stockAfter);
        if (kind == u"Przeniesienie") {
            QCOMPARE(committedText(QStringLiteral("SELECT RODZAJ FROM WYD WHERE WYD_LINK_PK = %1").arg(key)),
                     QStringLiteral("MM+"));
            QCOMPARE(committed("SELECT CAST(SUM(STAN_AKT) AS INTEGER) FROM NARZ WHERE MAG_PK = 2"), 2);
        }
        if (kind == u"WYNAJEM")
            QCOMPARE(
                committed(QStringLiteral("SELECT NUMER_UMOWY FROM NAJEM_UMOWY WHERE WYD_PK = %1").arg(key)),
                number);
        if (kind == u"ZWROT")
            QCOMPARE(
                committed(QStringLiteral("SELECT COUNT(*) FROM WYDP_ZWROT WHERE ZWROT_WYD_PK = %1").arg(key)),
                0);
        if (kind == u"PRZYJECIE")
            QCOMPARE(committed(QStringLiteral(
                                   "SELECT CAST(CENA_ZAKUPU * 100 AS INTEGER) FROM WYDP WHERE WYD_PK = %1")
                                   .arg(key)),
                     650);
    }

    // A counter issue of three tools made with the keyboard and a barcode scanner alone: the
    // employee's name, then per tool Enter on "Dodaj", the scanned code with its Enter, the
    // quantity and Enter; F10 saves.
    void keyboardAndScanner()
    {
        QPointer<ui::TfrmWyd> screen = open("WYDANIE");
        QCOMPARE(screen->focusWidget(), screen->partyEdit());
        type(QStringLiteral("KOW"));
        key(Qt::Key_Return);
        QCOMPARE(screen->datasets().qrWyd->value(QStringLiteral("KONT_PK")).toInt(), m_person);
        const QList<std::pair<int, QString>> tools = {{m_drill, "2"}, {m_mill, "1"}, {m_gauge, "1"}};
        bool first = true;
        for (const auto& [tool, quantity] : tools) {
            scanWhenPicked(screen, code(tool));
            if (first)
                key(Qt::Key_F2); // from the header: to the lines and "Dodaj"
            else
                key(Qt::Key_Return); // on "Dodaj"
            first = false;
            QCOMPARE(screen->datasets().qrWydP->state(), State::Insert);
            QCOMPARE(screen->datasets().qrWydP->value(QStringLiteral("NARZ_PK")).toInt(), tool);
            QCOMPARE(screen->focusWidget(), screen->control(QStringLiteral("ROZCHOD")));
            type(quantity);
            key(Qt::Key_Return);
            QCOMPARE(screen->datasets().qrWydP->state(), State::Browse);
            QCOMPARE(screen->focusWidget(), screen->button(QStringLiteral("btnDodaj")));
        }
        const int docKey = screen->newDocumentKey().toInt();
        key(Qt::Key_F10);
        QVERIFY2(!screen || !screen->isVisible(), qPrintable(m_messages.texts().join(u'|')));
        QCOMPARE(committed(QStringLiteral("SELECT COUNT(*) FROM WYDP WHERE WYD_PK = %1").arg(docKey)), 3);
        QCOMPARE(committed(QStringLiteral("SELECT DOKUMENT FROM WYD WHERE WYD_PK = %1").arg(docKey)), 1);
        QCOMPARE(m_messages.count(), 0);
        qInfo("keyboard issue of 3 tools: %d operator keystrokes, %d scanner characters", m_keys, m_scanned);
        QCOMPARE(m_keys, 4 + 3 * 3 + 1);
    }
};

QTEST_MAIN(TestTfrmWyd)
#include "tst_tfrmwyd.moc"
