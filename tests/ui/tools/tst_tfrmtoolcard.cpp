#include "db/app/rights.h"
#include "db/dataset/dataset.h"
#include "print/reportrenderer.h"
#include "print/tools/toolcardprints.h"
#include "support/testoperators.h"
#include "toolsfixture.h"
#include "ui/base/tfastsearch.h"
#include "ui/data/databars.h"
#include "ui/data/datagrid.h"
#include "ui/data/dbcontrols.h"
#include "ui/data/gridexport.h"
#include "ui/tools/tfrmnarzmaski.h"
#include "ui/tools/tfrmtoolcard.h"

#include <QApplication>
#include <QCheckBox>
#include <QDate>
#include <QFile>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

using namespace stelmar;
using State = db::Dataset::State;

class TestTfrmToolCard : public QObject
{
    Q_OBJECT

private:
    test::ToolsFixture f;

    // Adds an operator holding just the given rights and makes the session act as that operator.
    // It has to run before openScreen(), because the tests expect the screen to obey the rights
    // from the moment it opens. A right left out of the list counts as refused, which is what
    // rights() relies on.
    void grant(const QList<int>& rights)
    {
        db::Transaction& tr = f.db->transaction();
        test::TestOperator op;
        op.login = QStringLiteral("ADAM");
        op.password = QStringLiteral("x");
        const int key = test::addOperator(tr, op);
        test::grantRights(tr, key, rights);
        // Committed at once, so that the operator and the rights are visible to other transactions
        // too and not only to this one.
        tr.commit();
        f.session->oper.key = key;
    }

    // Runs one seeding statement and commits it, so each call stands alone and nothing is left
    // pending when the screen opens. Rows that refer to others are therefore seeded after them, as
    // with WYD before WYDP.
    void exec(const QString& sql)
    {
        db::Statement(f.db->transaction(), sql).execute();
        f.db->transaction().commit();
    }

    QString committedText(const QString& sql)
    {
        // A new attachment with its own transaction cannot see uncommitted work of the first one.
        // Reading through the fixture's own transaction would not prove that OK had committed.
        db::Attachment other = f.db->connectAgain();
        db::Transaction tr(other);
        db::Statement st(tr, sql);
        st.execute();
        return st.next() ? st.value(0).toString() : QStringLiteral("<none>");
    }

    // Shows the screen without blocking, so the test goes on driving it after the call returns.
    ui::TfrmToolCard* openScreen(bool newCard = false)
    {
        auto* screen = new ui::TfrmToolCard(*f.session);
        // Set before show(), because newCardOnShow() expects the dataset to be inserting as soon
        // as this helper returns.
        screen->NewCardOnShow = newCard;
        screen->show();
        return screen;
    }

    // Moves to the card of that key (browsing).
    static void goTo(ui::TfrmToolCard* screen, int key) { QVERIFY(screen->qrNarz()->locateKey(key)); }

    // Finds the edit bound to a database column and casts it to the wanted widget type, QLineEdit
    // unless told otherwise. The cast gives null when the control is of another type, so name the
    // right one: DbDateEdit for TERMIN_KONTR, QCheckBox for ZLIKWIDOWANE, plain QWidget where only
    // the enabled state matters.
    template <class T = QLineEdit> static T* field(ui::TfrmToolCard* screen, const char* column)
    {
        return qobject_cast<T*>(screen->control(QString::fromLatin1(column)));
    }

    // Types the text key by key; letters outside ASCII (Polish ones) as the keyboard sends them.
    static void typeKeys(QWidget* edit, const QString& text)
    {
        for (QChar c : text) {
            if (c.unicode() < 128) {
                QTest::keyClick(edit, char(c.unicode()));
            } else {
                // The char form of keyClick() covers ASCII only, so a letter such as "ł" travels
                // as the text of an event with an unknown key. Press and release are sent as a
                // pair, as a real key stroke would be.
                QTest::sendKeyEvent(QTest::Press, edit, Qt::Key_unknown, QString(c), Qt::NoModifier);
                QTest::sendKeyEvent(QTest::Release, edit, Qt::Key_unknown, QString(c), Qt::NoModifier);
            }
        }
    }

    // Focuses the edit and types at its cursor without clearing it first. To replace a value,
    // clear or select the old text beforehand, as overlongAndQuotes() does with clear().
    static void typeInto(QWidget* edit, const QString& text)
    {
        edit->setFocus();
        typeKeys(edit, text);
    }

    // Answers the next modal dialog (a pattern dialog) by typing `text` and OK, or by cancelling.
    static void answerDialog(const QString& text, bool ok)
    {
        // The zero timer fires when an event loop next runs, which is the dialog's own loop once
        // it is open. So answerDialog() must be called before the click that opens the dialog;
        // called after it, the click would wait for an answer nobody gives.
        QTimer::singleShot(0, [text, ok] {
            auto* dialog = qobject_cast<ui::TfrmNarzMaski*>(QApplication::activeModalWidget());
            // The check leaves only this lambda, and does so before the pointer is used, so
            // another modal window or none at all is reported as a failure and not dereferenced.
            QVERIFY(dialog);
            if (!ok) {
                dialog->reject();
                return;
            }
            QTest::keyClicks(dialog->patternEdit(), text);
            dialog->okButton()->click();
        });
    }

private slots:
    // Runs before every test and every data row. It gives the operator the rights to add, edit and
    // delete cards and to change the inspection fields, in warehouse 1, so a test that needs less
    // must rebuild the fixture as rights() does.
    void init()
    {
        f.setUp();
        f.session->warehouseKey = 1;
        grant({db::Right::DopisywanieNarzedzi, db::Right::PoprawianieNarzedzi, db::Right::UsuwanieNarzedzi,
               db::Right::PrzegladyTechniczne});
    }
    void cleanup() { f.tearDown(); }

    // The screen shows the current warehouse's cards on "&Dane"; the other warehouse's are not listed.
    void opening()
    {
        auto* screen = openScreen();
        QCOMPARE(screen->windowTitle(), QString("Kartoteka magazynowa"));
        QCOMPARE(screen->pages()->currentWidget()->objectName(), QString("tsDane"));
        db::Dataset* cards = screen->qrNarz();
        // Fetched to the end first, so that the count covers the whole list and not just the rows
        // read so far.
        cards->fetchAll();
        QCOMPARE(cards->rowCount(), 3); // drill, mill, the assembled set; the gauge is in warehouse 2
        QVERIFY(!cards->locateKey(f.tools.gauge));
        // The assembled set shows its components' page and cannot be unmarked.
        goTo(screen, f.tools.assembled);
        QVERIFY(screen->isPageShown("tsSkladane"));
        // The two cards are checked one after the other because both the page and the box must
        // follow the current card: hidden page and free box on the drill, shown page and locked
        // box on the set.
        QVERIFY(!field<QWidget>(screen, "SKLADANE")->isEnabled());
        goTo(screen, f.tools.drill);
        QVERIFY(!screen->isPageShown("tsSkladane"));
        QVERIFY(field<QWidget>(screen, "SKLADANE")->isEnabled());
        QCOMPARE(field(screen, "NAZWA")->text(), QString("WIERTŁO FI 5"));
        screen->cancel();
    }

    // A card marked "Zlikwidowane" disappears once the list is re-opened without "Pokaż zlikwidowane",
    // also at the next opening; with it, it is listed.
    void liquidatedHidden()
    {
        auto* screen = openScreen();
        goTo(screen, f.tools.mill);
        auto* box = field<QCheckBox>(screen, "ZLIKWIDOWANE");
        QVERIFY(box);
        box->click();
        // Clicking the bound box is enough to put the dataset into edit; there is no separate edit
        // call before it.
        QCOMPARE(screen->qrNarz()->state(), State::Edit);
        // Posting stores the change but does not run the query again, so the mill stays in the
        // list here. Each click on the box below re-opens the list: the first with liquidated
        // cards, the second without them.
        QVERIFY(screen->updateBar()->post());
        QVERIFY(screen->qrNarz()->locateKey(f.tools.mill)); // still listed until re-opened
        screen->showLiquidatedBox()->click();               // on: re-opened with them
        QVERIFY(screen->qrNarz()->locateKey(f.tools.mill));
        screen->showLiquidatedBox()->click(); // off: re-opened without them
        QVERIFY(!screen->qrNarz()->locateKey(f.tools.mill));
        screen->okButton()->click();
        // Counted after OK, which shows that the flag was committed and that the mill vanished by
        // filtering, not by deletion.
        QCOMPARE(f.committedCount(QStringLiteral("SELECT COUNT(*) FROM NARZ WHERE ZLIKWIDOWANE = 'T'")), 1);
        auto* again = openScreen();
        QVERIFY(!again->qrNarz()->locateKey(f.tools.mill));
        QVERIFY(again->qrNarz()->locateKey(f.tools.drill));
        again->cancel();
    }

    // The control date is red when it is not later than today, normal otherwise and when empty.
    void controlDateColour_data()
    {
        QTest::addColumn<int>("days");
        QTest::addColumn<bool>("empty");
        QTest::addColumn<bool>("red");
        // The boundary case: a control due today (offset 0) is already red, and only a date from
        // tomorrow on (offset 1) is normal.
        QTest::newRow("today") << 0 << false << true;
        QTest::newRow("yesterday") << -1 << false << true;
        QTest::newRow("tomorrow") << 1 << false << false;
        // The day offset is ignored in this row, since the test types no date when "empty" is set.
        QTest::newRow("empty") << 0 << true << false;
    }
    void controlDateColour()
    {
        QFETCH(int, days);
        QFETCH(bool, empty);
        QFETCH(bool, red);
        auto* screen = openScreen();
        goTo(screen, f.tools.drill);
        auto* date = field<ui::DbDateEdit>(screen, "TERMIN_KONTR");
        date->setFocus();
        // Select all and Backspace empty the edit first, so the typed date replaces any stored one
        // and the "empty" row ends with no date at all.
        date->selectAll();
        QTest::keyClick(date, Qt::Key_Backspace);
        if (!empty)
            QTest::keyClicks(date, QDate::currentDate().addDays(days).toString("yyyy.MM.dd"));
        // Hands the typed text over to the dataset; the colour is checked right after it, before
        // anything is posted.
        QVERIFY(date->commitText());
        QCOMPARE(screen->controlDateRed(), red);
        QCOMPARE(date->styleSheet().contains("red"), red);
        // Committing a text that changes nothing need not start an edit, as when an empty date is
        // left empty, so there is something to post only if the dataset has left browsing.
        if (screen->qrNarz()->state() != State::Browse)
            QVERIFY(screen->updateBar()->post());
        // Moving away and back sets the colour from the stored date.
        goTo(screen, f.tools.mill);
        // The mill is expected not to be red, so the colour seen after coming back to the drill
        // must have been worked out again from the stored date and cannot be left over from
        // typing.
        QVERIFY(!screen->controlDateRed());
        goTo(screen, f.tools.drill);
        QCOMPARE(screen->controlDateRed(), red);
        screen->cancel();
    }

    // Deviations: a positive one with a plus sign and four decimals, others with four decimals.
    void deviations_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        // The rows use both a comma and a point as the decimal mark; either is accepted and a
        // comma is shown. 0,015 becomes "+0,0150", -0.01 becomes "-0,0100", and zero gets four
        // decimals but no sign.
        QTest::newRow("upper 0.015") << "0,015" << QString("+0,0150");
        QTest::newRow("lower -0.01") << "-0.01" << QString("-0,0100");
        QTest::newRow("zero") << "0" << QString("0,0000");
    }
    void deviations()
    {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        auto* screen = openScreen();
        goTo(screen, f.tools.drill);
        // The same value goes into both columns, which shows that the sign comes from the value
        // and not from the column being the upper or the lower deviation.
        for (const char* column : {"ODCHYLKA_GORNA", "ODCHYLKA_DOLNA"}) {
            auto* edit = field<ui::DbNumberEdit>(screen, column);
            edit->setFocus();
            edit->selectAll();
            QTest::keyClicks(edit, typed);
            QVERIFY(edit->commitText());
        }
        screen->incrementalSearch()->setFocus();
        QVERIFY(screen->updateBar()->post());
        // Leaving the card and returning makes the edits show the stored value, so the checks
        // below do not just read back the typed text.
        goTo(screen, f.tools.mill);
        goTo(screen, f.tools.drill);
        QCOMPARE(field(screen, "ODCHYLKA_GORNA")->text(), shown);
        QCOMPARE(field(screen, "ODCHYLKA_DOLNA")->text(), shown);
        screen->cancel();
    }

    // "Dopisz do indeksu kolejny numer" and "Wygeneruj nowy kod kreskowy" from their generators.
    void generatedNumbers()
    {
        // A generator hands out its value plus one: 41 gives 42, padded to six digits behind the
        // typed index and a hyphen, and 12344 gives 12345, padded to ten digits for the barcode.
        exec("SET GENERATOR GEN_KOLEJNY_INDEKS TO 41");
        exec("SET GENERATOR GEN_BARCODE TO 12344");
        auto* screen = openScreen();
        QVERIFY(!screen->button("btnKolejnyIndeks")->isEnabled()); // only while a card is typed
        QVERIFY(screen->updateBar()->insert());
        QVERIFY(screen->button("btnKolejnyIndeks")->isEnabled());
        typeInto(screen->nameEdit(), QStringLiteral("wiertło krótkie"));
        // The index needs its text before the button is clicked, because the number is added to
        // what stands there: "WIERTŁO" becomes "WIERTŁO-000042". The lower case typed here also
        // shows that the edit turns letters into capitals.
        typeInto(screen->indexEdit(), QStringLiteral("wiertło"));
        screen->button("btnKolejnyIndeks")->click();
        QCOMPARE(screen->indexEdit()->text(), QString("WIERTŁO-000042"));
        screen->button("btnNowyBarcode")->click();
        QCOMPARE(field(screen, "BARCODE")->text(), QString("0000012345"));
        screen->okButton()->click();
        QCOMPARE(committedText("SELECT INDEKS || '|' || BARCODE || '|' || NAZWA FROM NARZ WHERE "
                               "INDEKS STARTING WITH 'WIERTŁO-'"),
                 QString("WIERTŁO-000042|0000012345|WIERTŁO KRÓTKIE"));
    }

    // "Powiel": a new card with the source's deviations and last price exactly, stock 0, no barcode,
    // its own key as the first card; status and VAT rate not copied. An unstored card cannot be copied.
    void copyCard()
    {
        exec("INSERT INTO STATUS (STATUS_PK, NAZWA) VALUES (1, 'SPRAWNE')");
        exec(QStringLiteral("UPDATE NARZ SET BARCODE = '0000000777', ODCHYLKA_GORNA = 0.015, "
                            "ODCHYLKA_DOLNA = -0.01, STATUS_PK = 1, NR_DKJ = 'DKJ-1', CENA = 12.5 "
                            "WHERE NARZ_PK = %1")
                 .arg(f.tools.drill));
        auto* screen = openScreen();
        goTo(screen, f.tools.drill);
        QVERIFY(screen->button("btnPowiel")->isVisible());
        screen->button("btnPowiel")->click();
        db::Dataset* ds = screen->qrNarz();
        QCOMPARE(ds->state(), State::Insert);
        const QVariant key = ds->keyValue();
        QVERIFY(key.toInt() != f.tools.drill);
        QCOMPARE(ds->value("NARZPRZ_PK"), key);
        // The barcode is not copied (two cards with one code break every scan); the price is.
        QCOMPARE(ds->value("BARCODE").toString(), QString());
        QCOMPARE(ds->value("CENA").value<Decimal>(), *Decimal::fromString(u"12.5"));
        QCOMPARE(ds->value("ODCHYLKA_GORNA").value<Decimal>(), *Decimal::fromString(u"0.015"));
        QCOMPARE(ds->value("ODCHYLKA_DOLNA").value<Decimal>(), *Decimal::fromString(u"-0.01"));
        QCOMPARE(ds->value("STAN_AKT").value<Decimal>(), Decimal::fromInt(0));
        QCOMPARE(ds->value("NAZWA").toString(), QString("WIERTŁO FI 5"));
        QCOMPARE(ds->value("NR_DKJ").toString(), QString("DKJ-1"));
        QCOMPARE(ds->value("MAG_PK").toInt(), 1);
        QVERIFY(ds->value("STATUS_PK").isNull());
        QVERIFY(!screen->button("btnPowiel")->isVisible()); // not while a new card is typed
        QVERIFY(screen->updateBar()->post());
        QCOMPARE(f.messages.count(), 0);
        // A copy of the copy before it is committed reads it in the screen's transaction.
        screen->updateBar()->insert();
        screen->updateBar()->cancel();
        QVERIFY(ds->locateKey(key));
        QVERIFY(screen->updateBar()->insert());
        QVERIFY(screen->button("btnPowiel")->isHidden());
        screen->updateBar()->cancel();
        screen->okButton()->click();
        QCOMPARE(committedText(
                     QStringLiteral("SELECT COALESCE(BARCODE, '') || '|' || ODCHYLKA_GORNA || '|' || "
                                    "ODCHYLKA_DOLNA || '|' || STAN_AKT || '|' || NARZPRZ_PK || '|' || CENA "
                                    "FROM NARZ WHERE NARZ_PK = %1")
                         .arg(key.toInt())),
                 QString("|0.0150|-0.0100|0.000|%1|12.5000").arg(key.toInt()));
    }

    void copyUnstored()
    {
        auto* screen = openScreen();
        QVERIFY(screen->updateBar()->insert());
        // Called directly because the button is hidden while a new card is typed. The call must
        // refuse by itself, returning false with a message and leaving the insert to be cancelled
        // below.
        QVERIFY(!screen->copyCard());
        QCOMPARE(f.messages.last().text, QString("Rekord jeszcze nie został zapisany do bazy!"));
        screen->updateBar()->cancel();
        screen->cancel();
    }

    // "Dodaj nowe": an empty new card of the current warehouse at once; OK hands its key back.
    void newCardOnShow()
    {
        const int second = 2;
        // Warehouse 2 differs from the one set in init(), so a match in MAG_PK shows that the new
        // card takes the session's warehouse and not a fixed number.
        f.session->warehouseKey = second;
        QPointer<ui::TfrmToolCard> screen = openScreen(true);
        db::Dataset* ds = screen->qrNarz();
        QCOMPARE(ds->state(), State::Insert);
        QCOMPARE(ds->value("MAG_PK").toInt(), second);
        QVERIFY(screen->nameEdit()->text().isEmpty());
        QVERIFY(screen->indexEdit()->text().isEmpty());
        // The card is empty in name and index only: the unit is already filled in when it opens.
        QCOMPARE(field(screen, "JM")->text(), QString("szt."));
        typeInto(screen->nameEdit(), QStringLiteral("klucz płaski 13"));
        // Taken before OK, while the dataset still stands on the new card, and then compared with
        // the key the screen hands back in LastToolKey.
        const QVariant key = ds->keyValue();
        screen->okButton()->click();
        QCOMPARE(screen->result(), int(QDialog::Accepted));
        QCOMPARE(screen->LastToolKey, key);
        QCOMPARE(committedText(QStringLiteral("SELECT NAZWA || '|' || MAG_PK || '|' || NARZPRZ_PK FROM NARZ "
                                              "WHERE NARZ_PK = %1")
                                   .arg(key.toInt())),
                 QString("KLUCZ PŁASKI 13|2|%1").arg(key.toInt()));
    }

    // A tool on a document line is not deleted; another one is, with its rental prices.
    void deleteCard()
    {
        // Puts the drill on a document line, the link that must block its deletion. The rental
        // rows after it give the mill a price but no document, so the mill can be deleted and its
        // price has to go with it.
        exec("INSERT INTO WYD (WYD_PK, ROZCHOD, RODZAJ, DOKUMENT, DATA, MAG_PK, ROK) "
             "VALUES (1, 'T', 'W', 1, CURRENT_DATE, 1, 2024)");
        exec(QStringLiteral(
                 "INSERT INTO WYDP (WYDP_PK, WYD_PK, NARZ_PK, ROZCHOD, PRZYCHOD) VALUES (1, 1, %1, 1, 0)")
                 .arg(f.tools.drill));
        exec("INSERT INTO NAJEM_JEDN (NAJEM_JADN_PK, NAZWA) VALUES (1, 'DOBA')");
        exec("INSERT INTO STAWKI_VAT (STAWKI_VAT_PK, STAWKA, ZWOLNIONA, NAZWA) VALUES (99, 23, 'N', 'T23')");
        exec("INSERT INTO NAJEM_CENY (NAJEM_CENY_PK, NAJEM_JEDN_PK, NAZWA, STAWKA_VAT, STAWKA_VAT_PK) "
             "VALUES (1, 1, 'DOBOWY', 23, 99)");
        exec(QStringLiteral("INSERT INTO NAJEM_CENNIK (NARZ_PK, NAJEM_CENY_PK, CENA) VALUES (%1, 1, 5)")
                 .arg(f.tools.mill));
        auto* screen = openScreen();
        QAction* del = screen->updateBar()->action(ui::UpdateBar::Delete);
        goTo(screen, f.tools.drill);
        del->trigger();
        // Exactly one message: the refusal comes at once, without asking for confirmation first.
        QCOMPARE(f.messages.count(), 1);
        QCOMPARE(f.messages.last().text,
                 QString("Nie można usunąć narzędzia, ponieważ istnieje powiązanie do "
                         "narzędzia w innych dokumentach!"));
        QVERIFY(screen->qrNarz()->locateKey(f.tools.drill));
        goTo(screen, f.tools.mill);
        // The answer must be waiting before the delete is triggered, because the question is asked
        // and answered inside trigger().
        f.messages.answer(Messages::Answer::Ok);
        del->trigger();
        QCOMPARE(f.messages.last().text, QString("Czy na pewno chcesz usunąć dane o tym narzędziu ??"
                                                 "?!!!"));
        QVERIFY(!screen->qrNarz()->locateKey(f.tools.mill));
        screen->okButton()->click();
        QCOMPARE(f.committedCount(
                     QStringLiteral("SELECT COUNT(*) FROM NARZ WHERE NARZ_PK = %1").arg(f.tools.mill)),
                 0);
        // The mill owned the only row of the price list, so zero rows means its prices were
        // removed along with the card.
        QCOMPARE(f.committedCount("SELECT COUNT(*) FROM NAJEM_CENNIK"), 0);
        QCOMPARE(f.committedCount(
                     QStringLiteral("SELECT COUNT(*) FROM NARZ WHERE NARZ_PK = %1").arg(f.tools.drill)),
                 1);
    }

    // Under UNIKALNY_INDEKS a new card with an index another card has (any warehouse, any case)
    // locks OK and the bars until the index is unique again; also with index patterns on.
    void uniqueIndex_data()
    {
        QTest::addColumn<bool>("patterns");
        QTest::newRow("plain edit") << false;
        QTest::newRow("index patterns on") << true;
    }
    void uniqueIndex()
    {
        QFETCH(bool, patterns);
        // Parameters are put in before the screen opens, as in the other tests that use them. Both
        // data rows must pass the same steps, so the check for duplicates may not depend on
        // whether the pattern list is attached to the edit.
        f.session->parameters.insert("UNIKALNY_INDEKS", "T");
        if (patterns)
            f.session->parameters.insert("PYT_NARZ_INDEKS", "T");
        auto* screen = openScreen();
        QVERIFY(screen->updateBar()->insert());
        typeInto(screen->indexEdit(), QStringLiteral("i-30"));
        // I-30 is no card's index although it is the beginning of I-300, so only a full match may
        // lock, not a common start.
        QVERIFY(!screen->indexLocked());
        QTest::keyClicks(screen->indexEdit(), "0"); // I-300 is the gauge's, in warehouse 2
        QVERIFY(screen->indexLocked());
        QVERIFY(!screen->okButton()->isEnabled());
        QVERIFY(!screen->updateBar()->isEnabled());
        QVERIFY(!screen->navigationBar()->isEnabled());
        QVERIFY(!screen->searchBar()->isEnabled());
        // The focus has to stay in the index edit: with OK and the bars disabled, correcting the
        // index is how the user gets on.
        QCOMPARE(screen->focusWidget(), screen->indexEdit());
        screen->okButton()->click(); // disabled: nothing happens
        QVERIFY(screen->isVisible());
        // Removing the last character brings back I-30, which is free. The lock must go by itself
        // after that one key, without posting or leaving the edit.
        QTest::keyClick(screen->indexEdit(), Qt::Key_Backspace);
        QVERIFY(!screen->indexLocked());
        QVERIFY(screen->okButton()->isEnabled());
        QVERIFY(screen->updateBar()->isEnabled());
        QCOMPARE(f.messages.count(), 0); // no message either way
        screen->updateBar()->cancel();
        screen->cancel();
    }

    // Rental prices are held until OK: Cancel forgets them, OK writes them; the price edit takes
    // numbers only.
    void priceCache()
    {
        exec("INSERT INTO NAJEM_JEDN (NAJEM_JADN_PK, NAZWA) VALUES (1, 'DOBA')");
        exec("INSERT INTO STAWKI_VAT (STAWKI_VAT_PK, STAWKA, ZWOLNIONA, NAZWA) VALUES (99, 23, 'N', 'T23')");
        exec("INSERT INTO NAJEM_CENY (NAJEM_CENY_PK, NAJEM_JEDN_PK, NAZWA, STAWKA_VAT, STAWKA_VAT_PK) "
             "VALUES (1, 1, 'DOBOWY', 23, 99)");
        exec("INSERT INTO NAJEM_CENY (NAJEM_CENY_PK, NAJEM_JEDN_PK, NAZWA, STAWKA_VAT, STAWKA_VAT_PK) "
             "VALUES (2, 1, 'TYGODNIOWY', 23, 99)");
        const auto typePrice = [this](ui::TfrmToolCard* screen, int row, const QString& text) {
            screen->pages()->setCurrentWidget(screen->page("tsCennik"));
            QTableWidget* table = screen->priceTable();
            QCOMPARE(table->rowCount(), 2);
            const QRect cell = table->visualRect(table->model()->index(row, 3));
            QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
            QVERIFY(screen->priceEdit()->isVisible());
            screen->priceEdit()->selectAll();
            QTest::keyClicks(screen->priceEdit(), text);
            QTest::keyClick(screen->priceEdit(), Qt::Key_Return);
            QVERIFY(!screen->priceEdit()->isVisible());
        };
        auto* screen = openScreen();
        goTo(screen, f.tools.drill);
        QCOMPARE(screen->priceTable()->item(0, 3)->text(), QString("0,00"));
        QCOMPARE(screen->priceTable()->item(0, 2)->text(), QString("23 %"));
        typePrice(screen, 0, QStringLiteral("12x,5")); // the letter is refused as it is typed
        QCOMPARE(screen->priceTable()->item(0, 3)->text(), QString("12,50"));
        goTo(screen, f.tools.mill); // leaving the card caches its prices
        QVERIFY(screen->priceCache().contains(f.tools.drill));
        goTo(screen, f.tools.drill);
        QCOMPARE(screen->priceTable()->item(0, 3)->text(), QString("12,50")); // from the cache
        screen->cancel();
        QCOMPARE(f.committedCount("SELECT COUNT(*) FROM NAJEM_CENNIK"), 0);

        auto* again = openScreen();
        goTo(again, f.tools.drill);
        QCOMPARE(again->priceTable()->item(0, 3)->text(), QString("0,00"));
        typePrice(again, 1, QStringLiteral("7"));
        QCOMPARE(f.committedCount("SELECT COUNT(*) FROM NAJEM_CENNIK"), 0); // not before OK
        // Prices typed for a new card whose insert is dropped are not written.
        QVERIFY(again->updateBar()->insert());
        const int dropped = again->qrNarz()->keyValue().toInt();
        typePrice(again, 0, QStringLiteral("3"));
        again->updateBar()->cancel();
        QVERIFY(again->priceCache().contains(dropped));
        goTo(again, f.tools.drill);
        again->okButton()->click();
        QCOMPARE(committedText(QStringLiteral("SELECT LIST(NAJEM_CENY_PK || '=' || CENA) FROM "
                                              "(SELECT * FROM NAJEM_CENNIK WHERE NARZ_PK = %1 ORDER BY 1)")
                                   .arg(f.tools.drill)),
                 QString("1=0.0000,2=7.0000"));
        QCOMPARE(f.committedCount("SELECT COUNT(*) FROM NAJEM_CENNIK"), 2);
    }

    // Name patterns: picking, protection, Esc (Part of the card's name edit).
    void namePatterns()
    {
        exec("INSERT INTO NARZ_NAZWA (NAZWA) VALUES ('WIERTŁO FI ')");
        exec("INSERT INTO NARZ_NAZWA (NAZWA) VALUES ('FREZ ')");
        f.session->parameters.insert("PYT_NARZ_NAZWA", "T");
        auto* screen = openScreen();
        ui::TFastSearch* list = screen->nameList();
        QCOMPARE(list->edit(), screen->nameEdit());
        QCOMPARE(list->entries().size(), 2);
        QVERIFY(list->Suspended); // browsing
        QVERIFY(screen->updateBar()->insert());
        QVERIFY(!list->Suspended);
        ui::DbLineEdit* name = screen->nameEdit();
        typeInto(name, QStringLiteral("wie"));
        QVERIFY(list->isListShown());
        QCOMPARE(list->count(), 1);
        QTest::keyClick(name, Qt::Key_Down);
        QTest::keyClick(list, Qt::Key_Return);
        QCOMPARE(list->SelectedText, QString("WIERTŁO FI "));
        QCOMPARE(screen->qrNarz()->value("NAZWA").toString(), QString("WIERTŁO FI "));
        QTest::keyClicks(name, "8");
        QCOMPARE(name->text(), QString("WIERTŁO FI 8"));
        // A letter typed at the start is dropped.
        name->setCursorPosition(0);
        QTest::keyClicks(name, "x");
        QCOMPARE(name->text(), QString("WIERTŁO FI 8"));
        // Delete inside the pattern: restored.
        name->setCursorPosition(3);
        QTest::keyClick(name, Qt::Key_Delete);
        QCOMPARE(name->text(), QString("WIERTŁO FI 8"));
        // Backspace inside the pattern: restored, the text after it kept.
        name->setCursorPosition(3);
        QTest::keyClick(name, Qt::Key_Backspace);
        QCOMPARE(name->text(), QString("WIERTŁO FI 8"));
        QCOMPARE(screen->qrNarz()->value("NAZWA").toString(), QString("WIERTŁO FI 8"));
        // Backspace after the pattern deletes the character before the cursor.
        name->end(false);
        QTest::keyClick(name, Qt::Key_Backspace);
        QCOMPARE(name->text(), QString("WIERTŁO FI "));
        QTest::keyClicks(name, "8");
        // Esc: the name and the pattern are gone; no protection after it.
        QTest::keyClick(name, Qt::Key_Escape);
        QVERIFY(screen->isVisible());
        QVERIFY(name->text().isEmpty());
        QVERIFY(screen->qrNarz()->value("NAZWA").toString().isEmpty());
        QVERIFY(list->SelectedText.isEmpty());
        typeKeys(name, QStringLiteral("wiertło fi 6"));
        name->setCursorPosition(0);
        QTest::keyClicks(name, "x");
        QCOMPARE(name->text(), QString("XWIERTŁO FI 6"));
        // A cancelled new card forgets its pattern.
        screen->updateBar()->cancel();
        QVERIFY(list->Suspended);
        QVERIFY(!list->isListShown());
        screen->cancel();
    }

    // Switched off: no list under the name or index edit, its buttons never reachable.
    void patternsOff()
    {
        // A fitting pattern is stored, so the list stays closed because it is switched off and not
        // because it has nothing to offer.
        exec("INSERT INTO NARZ_NAZWA (NAZWA) VALUES ('WIERTŁO FI ')");
        f.session->parameters.insert("PYT_NARZ_NAZWA", "N");
        auto* screen = openScreen();
        // With the parameter off the list is not attached to any edit, so typing and the Down key
        // cannot bring it up.
        QVERIFY(screen->nameList()->edit() == nullptr);
        QVERIFY(screen->indexList()->edit() == nullptr);
        QVERIFY(screen->updateBar()->insert());
        typeInto(screen->nameEdit(), QStringLiteral("wie"));
        QTest::keyClick(screen->nameEdit(), Qt::Key_Down);
        QVERIFY(!screen->nameList()->isListShown());
        QVERIFY(!screen->nameList()->button(1)->isVisible());
        QCOMPARE(screen->nameEdit()->text(), QString("WIE"));
        screen->updateBar()->cancel();
        screen->cancel();
    }

    // The add button: OK stores the pattern and the card takes it; a cancelled dialog leaves the name
    // (or index) as it was.
    void addPattern_data()
    {
        QTest::addColumn<bool>("index");
        QTest::addColumn<bool>("ok");
        QTest::newRow("name, OK") << false << true;
        QTest::newRow("name, cancelled") << false << false;
        QTest::newRow("index, OK") << true << true;
        QTest::newRow("index, cancelled") << true << false;
    }
    void addPattern()
    {
        QFETCH(bool, index);
        QFETCH(bool, ok);
        f.session->parameters.insert("PYT_NARZ_NAZWA", "T");
        f.session->parameters.insert("PYT_NARZ_INDEKS", "T");
        auto* screen = openScreen();
        QVERIFY(screen->updateBar()->insert());
        ui::DbLineEdit* edit = index ? screen->indexEdit() : screen->nameEdit();
        ui::TFastSearch* list = index ? screen->indexList() : screen->nameList();
        typeInto(edit, QStringLiteral("abc"));
        QVERIFY(list->isListShown());
        answerDialog(QStringLiteral("frez "), ok);
        list->button(1)->click();
        const QString column = index ? "INDEKS" : "NAZWA";
        QCOMPARE(screen->qrNarz()->value(column).toString(), ok ? QString("FREZ ") : QString("ABC"));
        QCOMPARE(edit->text(), ok ? QString("FREZ ") : QString("ABC"));
        QCOMPARE(list->SelectedText, ok ? QString("FREZ ") : QString());
        QVERIFY(!list->isListShown());
        QCOMPARE(list->entries().size(), ok ? 1 : 0);
        const QString table = index ? "NARZ_INDEKS" : "NARZ_NAZWA";
        QCOMPARE(f.committedCount("SELECT COUNT(*) FROM " + table), ok ? 1 : 0);
        screen->updateBar()->cancel();
        screen->cancel();
    }

    // Edit and delete act on the selected pattern; delete asks "Usunć wybrany rekord?".
    void editAndDeletePattern()
    {
        exec("INSERT INTO NARZ_NAZWA (NAZWA) VALUES ('FREZ ')");
        f.session->parameters.insert("PYT_NARZ_NAZWA", "T");
        auto* screen = openScreen();
        QVERIFY(screen->updateBar()->insert());
        typeInto(screen->nameEdit(), QStringLiteral("f"));
        screen->nameList()->setCurrentRow(0);
        // answerDialog() would not do here, since the dialog must first be seen to hold the
        // selected pattern. As there, the timer is set before the click that opens the dialog.
        QTimer::singleShot(0, [] {
            auto* dialog = qobject_cast<ui::TfrmNarzMaski*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            QCOMPARE(dialog->patternEdit()->text(), QString("FREZ "));
            // Moves the cursor to the end and drops any selection, so "palcowy" is added to "FREZ
            // " and does not overwrite it.
            dialog->patternEdit()->end(false);
            QTest::keyClicks(dialog->patternEdit(), "palcowy");
            dialog->okButton()->click();
        });
        screen->nameList()->button(2)->click();
        QCOMPARE(screen->nameList()->entries().first().text, QString("FREZ PALCOWY"));
        QCOMPARE(screen->nameEdit()->text(), QString("F")); // the card's text stays
        // Delete acts on the selected entry, so the row is selected again after the edit, and the
        // answer is set before the question comes up.
        screen->nameList()->setCurrentRow(0);
        f.messages.answer(Messages::Answer::Ok);
        screen->nameList()->button(3)->click();
        QCOMPARE(f.messages.last().text, QString("Usunć wybrany rekord?"));
        QCOMPARE(f.messages.last().caption, QString("Usuwanie rekordu"));
        QVERIFY(screen->nameList()->entries().isEmpty());
        QCOMPARE(f.committedCount("SELECT COUNT(*) FROM NARZ_NAZWA"), 0);
        screen->updateBar()->cancel();
        screen->cancel();
    }

    // A photo path that is no file or no picture shows an empty picture, without a message.
    void photo_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("shown");
        QTest::newRow("missing") << "missing" << false;
        QTest::newRow("not a picture") << "text" << false;
        QTest::newRow("picture") << "png" << true;
    }
    void photo()
    {
        QFETCH(QString, kind);
        QFETCH(bool, shown);
        // Rows "missing" and "text" share the name foto.jpg. In the first the file is never
        // created; in the second it holds plain text, so its ending promises a picture that cannot
        // be loaded.
        const QString path = f.dir->filePath(kind == "png" ? "foto.png" : "foto.jpg");
        if (kind == "text") {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("to nie jest obraz");
        } else if (kind == "png") {
            QImage image(40, 30, QImage::Format_RGB32);
            image.fill(Qt::blue);
            QVERIFY(image.save(path));
        }
        // The path is bound as a parameter, so separators or quotes in a temporary directory's
        // name need no escaping.
        db::Statement st(f.db->transaction(), "UPDATE NARZ SET ZDJECIE = :z WHERE NARZ_PK = :k");
        st.bind("z", path).bind("k", f.tools.drill);
        st.execute();
        f.db->transaction().commit();
        auto* screen = openScreen();
        goTo(screen, f.tools.drill);
        screen->pages()->setCurrentWidget(screen->page("tsZdjecie"));
        QCOMPARE(!screen->photo()->pixmap().isNull(), shown);
        // Moving on to a card without a photo must clear the picture; otherwise the drill's image
        // would seem to belong to the mill.
        goTo(screen, f.tools.mill); // no photo: empty
        QVERIFY(screen->photo()->pixmap().isNull());
        QCOMPARE(f.messages.count(), 0);
        screen->cancel();
    }

    // The name's width limits typing; a longer value set otherwise is refused at posting with a
    // clear message and the card stays in edit. Quotes reach the database as typed (bound values).
    void overlongAndQuotes()
    {
        auto* screen = openScreen();
        QVERIFY(screen->updateBar()->insert());
        // 60 letters are typed and 50 arrive: the edit stops at the width of the column and raises
        // no error.
        typeInto(screen->nameEdit(), QString(60, u'a'));
        QCOMPARE(screen->nameEdit()->text().size(), 50);
        // Set straight into the dataset, past the edit and its width limit: 21 characters against
        // the 20 allowed. Posting is then the step that has to refuse it, with the limit named in
        // the message.
        QVERIFY(screen->qrNarz()->setValue("INDEKS", QString(21, u'X')));
        QVERIFY(!screen->updateBar()->post());
        QVERIFY(f.messages.last().text.contains("za długi"));
        QVERIFY(f.messages.last().text.contains("20"));
        // The refused post leaves the insert open, so the same card can be corrected and posted
        // below without starting again.
        QCOMPARE(screen->qrNarz()->state(), State::Insert);
        screen->indexEdit()->clear();
        typeInto(screen->indexEdit(), QStringLiteral("o'ra; drop"));
        QVERIFY(screen->updateBar()->post());
        screen->okButton()->click();
        // Doubled quotes stand for one quote inside an SQL literal, so the pattern finds an index
        // starting with O'. The text stored is the typed one in capitals, quote and semicolon
        // included.
        QCOMPARE(committedText("SELECT INDEKS FROM NARZ WHERE INDEKS LIKE 'O''%'"), QString("O'RA; DROP"));
    }

    // Without right 17 the inspection fields are read-only; with right 18 only the stock limits can
    // be changed; without 4/5/6 no insert, edit, delete.
    void rights()
    {
        // init() has already granted the wider set of rights, so the fixture is rebuilt and a new
        // operator added with fewer. The warehouse is set again as init() does it.
        f.tearDown();
        f.setUp();
        f.session->warehouseKey = 1;
        grant({db::Right::DopisywanieNarzedzi, db::Right::PoprawianieNarzedzi, db::Right::TylkoStanyMinMax});
        auto* screen = openScreen();
        goTo(screen, f.tools.drill);
        QVERIFY(!screen->qrNarz()->canDelete());
        QVERIFY(screen->qrNarz()->canEdit());
        for (const char* column :
             {"TERMIN_KONTR", "WYMAGANIA", "NR_SWIADECTWA", "NAZWA", "INDEKS", "UWAGI"}) {
            ui::DataLink* link = ui::DataLink::of(screen->control(column));
            // Asks the data link whether a column may be written. The dataset as a whole still
            // allows editing, so the limit lies on the single fields; the column name is printed
            // on failure, as the loop would otherwise not tell which one it was.
            QVERIFY2(link && !link->canWrite(), column);
        }
        for (const char* column : {"STAN_MINIM", "STAN_MAX"})
            QVERIFY2(ui::DataLink::of(screen->control(column))->canWrite(), column);
        // The keys are sent as well, to show that a field reported as read-only really ignores
        // typing.
        typeInto(screen->nameEdit(), "Q");
        QCOMPARE(screen->nameEdit()->text(), QString("WIERTŁO FI 5"));
        screen->cancel();

        f.tearDown();
        f.setUp();
        f.session->warehouseKey = 1;
        // With the edit right alone, the name can be changed but the inspection date cannot, and
        // no card can be added. This separates the missing inspection right from the stock-limits
        // right tested above.
        grant({db::Right::PoprawianieNarzedzi});
        auto* other = openScreen();
        goTo(other, f.tools.drill);
        QVERIFY(!other->qrNarz()->canInsert());
        QVERIFY(!ui::DataLink::of(other->control("TERMIN_KONTR"))->canWrite());
        QVERIFY(ui::DataLink::of(other->control("NAZWA"))->canWrite());
        other->cancel();
    }

    // With tryb_wyszukiwania "T" the cards open in search mode.
    void searchModeAtOpening()
    {
        f.session->parameters.insert("TRYB_WYSZUKIWANIA", "T");
        auto* screen = openScreen();
        QCOMPARE(screen->qrNarz()->state(), State::Search);
        // In search mode the text typed in a field is a condition and not a change to a card.
        // apply() runs the search, and the mill becomes the current card.
        typeInto(screen->nameEdit(), "frez");
        QVERIFY(screen->searchBar()->apply());
        QCOMPARE(screen->qrNarz()->value("NARZ_PK").toInt(), f.tools.mill);
        screen->cancel();
    }

    // Turnover on "&Obrót" follows the card while shown; components of an assembled tool.
    void turnoverAndComponents()
    {
        exec("INSERT INTO WYD (WYD_PK, ROZCHOD, RODZAJ, DOKUMENT, DATA, MAG_PK, ROK) "
             "VALUES (1, 'T', 'W', 7, CURRENT_DATE, 1, 2024)");
        exec(QStringLiteral(
                 "INSERT INTO WYDP (WYDP_PK, WYD_PK, NARZ_PK, ROZCHOD, PRZYCHOD) VALUES (1, 1, %1, 2, 0)")
                 .arg(f.tools.drill));
        auto* screen = openScreen();
        // The turnover page is opened before moving, because its dataset follows the card while
        // the page is shown. One row for the drill and none for the mill show that it is read
        // again on each move.
        screen->pages()->setCurrentWidget(screen->page("tsObrot"));
        goTo(screen, f.tools.drill);
        QCOMPARE(screen->datasets().qrObrot->rowCount(), 1);
        QCOMPARE(screen->datasets().qrObrot->value("DOKUMENT").toInt(), 7);
        goTo(screen, f.tools.mill);
        QCOMPARE(screen->datasets().qrObrot->rowCount(), 0);

        goTo(screen, f.tools.assembled);
        screen->pages()->setCurrentWidget(screen->page("tsSkladane"));
        // The bar serves whichever page is open: on the components page insert and delete act on
        // components, no longer on cards.
        QCOMPARE(screen->updateBar()->dataset(), screen->datasets().qrSkl);
        // The picker's answer is arranged first, as addComponent() opens it. The gauge belongs to
        // warehouse 2, so a component may come from another warehouse than the set.
        test::answerPicker(screen->toolPicker(), f.tools.gauge);
        QVERIFY(screen->addComponent());
        QCOMPARE(screen->datasets().qrSkl->value("INDEKS").toString(), QString("I-300"));
        screen->okButton()->click();
        QCOMPARE(f.committedCount(QStringLiteral("SELECT COUNT(*) FROM NARZ_SKL WHERE NARZ_PK = %1 AND "
                                                 "SKLADOWE_PK = %2")
                                      .arg(f.tools.assembled)
                                      .arg(f.tools.gauge)),
                 1);
    }

    // "Słownik KL" writes the picked SIM into "Indeks GMM  ".
    void materialsIndex()
    {
        exec("INSERT INTO KI (KI_PK, SIM, NAZWA) VALUES (1, '12345678901234567', 'PRĘT')");
        auto* screen = openScreen();
        goTo(screen, f.tools.drill);
        QCOMPARE(screen->materialsPicker()->Distription, QString("Słownik KL"));
        // The hook runs before the dictionary is shown and queues its OK for the moment the
        // dialog's loop starts. The dialog is passed as the timer's context, so the call is
        // dropped should the dialog be destroyed first.
        screen->materialsPicker()->aboutToShow = [](ui::TfrmMoja* dialog) {
            QTimer::singleShot(0, dialog, [dialog] { static_cast<ui::TfrmDictonary*>(dialog)->ok(); });
        };
        screen->button("btnGMM")->click();
        QCOMPARE(field(screen, "INDEKS_GMM")->text(), QString("12345678901234567"));
        screen->cancel();
        f.messages.answer(Messages::Answer::Yes);
    }

    // "Eksport" proposes kartoteka_magazynowa.xlsx and writes the listed cards.
    void exportCards()
    {
        QString proposed;
        // Takes the place of the save dialog, noting the proposed path and accepting it unchanged.
        ui::setSavePathChooser([&proposed](QWidget*, const QString& path) {
            proposed = path;
            return path;
        });
        auto* screen = openScreen();
        const QString file = screen->exportCards();
        QVERIFY(proposed.endsWith("kartoteka_magazynowa.xlsx"));
        QCOMPARE(file, proposed);
        QVERIFY(QFile::exists(file));
        // The chooser refers to the local "proposed", so it is taken out again before that
        // variable goes out of scope.
        ui::setSavePathChooser({});
        screen->cancel();
    }

    // The prints with the company block; the list prints deviations as "(+0,015/-0,01)".
    void prints()
    {
        exec("INSERT INTO WYD (WYD_PK, ROZCHOD, RODZAJ, DOKUMENT, DATA, MAG_PK, ROK, KONT_PK) "
             "VALUES (1, 'T', 'W', 7, CURRENT_DATE, 1, 2024, -2)");
        exec(QStringLiteral(
                 "INSERT INTO WYDP (WYDP_PK, WYD_PK, NARZ_PK, ROZCHOD, PRZYCHOD) VALUES (1, 1, %1, 2, 0)")
                 .arg(f.tools.drill));
        exec(QStringLiteral("UPDATE NARZ SET BARCODE = '0000000777', ODCHYLKA_GORNA = 0.015, "
                            "ODCHYLKA_DOLNA = -0.01 WHERE NARZ_PK = %1")
                 .arg(f.tools.drill));
        auto* screen = openScreen();
        goTo(screen, f.tools.drill);
        QStringList texts;
        // Receives each finished report, writes it to a PDF and keeps the text read back from it.
        // The file number is the count of texts so far, giving r0.pdf to r3.pdf.
        screen->setReportHandler([&](std::shared_ptr<const print::RenderedReport> report) {
            const QString pdf = f.dir->filePath(QStringLiteral("r%1.pdf").arg(texts.size()));
            report->writePdf(pdf);
            // Runs of spaces and line breaks are folded into single spaces, so a phrase wrapped on
            // the page is still found.
            texts << test::pdfText(pdf).simplified();
        });
        // The order of these four calls fixes the places in "texts" used below: 0 card, 1 list, 2
        // whereabouts, 3 inspection card.
        QVERIFY(screen->printCard());
        QVERIFY(screen->printList());
        QVERIFY(screen->printWhereabouts());
        QVERIFY(screen->printInspectionCard());
        QCOMPARE(texts.size(), 4);
        for (const QString& t : texts)
            QVERIFY2(t.contains("Zakłady Mechaniczne Łódź") && t.contains("Nowak Adam"), qPrintable(t));
        QVERIFY(texts[0].contains("Karta narzędzia"));
        QVERIFY(texts[0].contains("Koniec tabulogramu."));
        QVERIFY(texts[0].contains("indeks magazynowy : I-100"));
        QVERIFY(texts[0].contains("Sumy obrotów"));
        QVERIFY(texts[0].contains("Stan aktualny"));
        QVERIFY2(texts[1].contains("(+0,015/-0,01)"), qPrintable(texts[1]));
        QVERIFY(texts[1].contains("Lista narzędzi"));
        // The list covers many cards, but printing it must leave the screen on the card the user
        // was on.
        QCOMPARE(screen->qrNarz()->keyValue().toInt(), f.tools.drill); // back on the card
        QVERIFY(texts[2].contains("Położenie narzędzi"));
        QVERIFY2(texts[2].contains("WYDANIE DO ZUŻYCIA"), qPrintable(texts[2]));
        QVERIFY(texts[3].contains("Karta przeglądów"));
        screen->cancel();
    }

    // The card's label buttons print the current card through the labels module.
    void labelButtons()
    {
        exec(QStringLiteral("UPDATE NARZ SET BARCODE = '0000000777' WHERE NARZ_PK = %1").arg(f.tools.drill));
        auto* screen = openScreen();
        goTo(screen, f.tools.drill);
        QStringList texts;
        screen->setReportHandler([&](std::shared_ptr<const print::RenderedReport> report) {
            const QString pdf = f.dir->filePath(QStringLiteral("l%1.pdf").arg(texts.size()));
            report->writePdf(pdf);
            texts << test::pdfText(pdf).simplified();
        });
        for (const char* name : {"btnEtykieta50x30", "btnEtykieta45x18"}) {
            auto* button = screen->findChild<QPushButton*>(QString::fromLatin1(name));
            QVERIFY2(button && button->isEnabled(), name);
            QTest::mouseClick(button, Qt::LeftButton);
        }
        QCOMPARE(texts.size(), 2);
        for (const QString& t : texts)
            QVERIFY2(t.contains("I-100"), qPrintable(t));
        screen->cancel();
    }

    // A label is of the card on the screen: after "Wygeneruj nowy kod kreskowy" (not yet posted) the
    // labels carry that barcode and the DataMatrix file is written with it.
    void labelsOfTheCardOnTheScreen()
    {
        exec("ALTER SEQUENCE GEN_BARCODE RESTART WITH 4441");
        auto* screen = openScreen();
        goTo(screen, f.tools.drill);
        QTest::mouseClick(screen->button("btnNowyBarcode"), Qt::LeftButton);
        QCOMPARE(screen->qrNarz()->state(), State::Edit);
        QCOMPARE(field(screen, "BARCODE")->text(), QString("0000004442"));
        std::shared_ptr<const print::RenderedReport> label;
        screen->setReportHandler(
            [&](std::shared_ptr<const print::RenderedReport> r) { label = std::move(r); });
        QTest::mouseClick(screen->button("btnEtykieta50x30"), Qt::LeftButton);
        QVERIFY(label);
        QCOMPARE(test::barcodesOnFirstPage(*label, f.dir->path()), QString("CODE-128:0000004442"));
        QCOMPARE(screen->qrNarz()->state(), State::Browse); // posted first
        QTest::mouseClick(screen->button("btnDataMatrix"), Qt::LeftButton);
        QFile prn(f.dir->filePath("dmkod.prn"));
        QVERIFY(prn.open(QIODevice::ReadOnly));
        QVERIFY(prn.readAll().contains("1W1c660000000002020000000000000004442"));
        for (const auto& shown : f.messages.shown())
            QVERIFY2(!shown.text.contains("nie ma kodu kreskowego"), qPrintable(shown.text));
        screen->cancel();
    }

    // The duplicate index is refused by the card's save, whatever posts the card: the prints,
    // "Eksport", "Pokaż zlikwidowane", the components page, the close box's "Tak"; an existing card's
    // index changed to a taken one too.
    void duplicateIndexOnEveryPath_data()
    {
        QTest::addColumn<QString>("path");
        for (const char* p : {"print", "label", "export", "liquidated", "components", "close", "edit"})
            QTest::newRow(p) << QString::fromLatin1(p);
    }
    void duplicateIndexOnEveryPath()
    {
        QFETCH(QString, path);
        f.session->parameters.insert("UNIKALNY_INDEKS", "T");
        QPointer<ui::TfrmToolCard> screen = openScreen();
        screen->setReportHandler([](std::shared_ptr<const print::RenderedReport>) {});
        ui::setSavePathChooser([](QWidget*, const QString& p) { return p; });
        const auto guard = qScopeGuard([] { ui::setSavePathChooser({}); });
        if (path == "edit") {
            goTo(screen, f.tools.mill);
            QVERIFY(screen->qrNarz()->edit());
            field(screen, "INDEKS")->selectAll();
            typeInto(screen->indexEdit(), QStringLiteral("i-100")); // the drill's
        } else {
            QVERIFY(screen->updateBar()->insert());
            typeInto(screen->nameEdit(), QStringLiteral("drugi sprawdzian"));
            typeInto(screen->indexEdit(), QStringLiteral("i-300")); // the gauge's, warehouse 2
        }
        QVERIFY(screen->indexLocked());
        if (path == "print") {
            QTest::mouseClick(screen->button("btnKarta"), Qt::LeftButton);
        } else if (path == "label") {
            QTest::mouseClick(screen->button("btnEtykieta45x18"), Qt::LeftButton);
        } else if (path == "export") {
            QTest::mouseClick(screen->button("btnEksport"), Qt::LeftButton);
        } else if (path == "liquidated") {
            QTest::mouseClick(screen->showLiquidatedBox(), Qt::LeftButton);
        } else if (path == "components") {
            screen->qrNarz()->setValue("SKLADANE", "T");
            screen->pages()->setCurrentWidget(screen->page("tsSkladane"));
        } else if (path == "close" || path == "edit") {
            f.messages.answer(Messages::Answer::Yes);
            screen->close();
        }
        QVERIFY(screen && screen->isVisible());
        const QString index = path == "edit" ? "I-100" : "I-300";
        QCOMPARE(f.messages.last().text,
                 QString("Indeks „%1” ma już inna kartoteka. Zmień indeks.").arg(index));
        QVERIFY(screen->qrNarz()->state() != State::Browse); // nothing lost, still being typed
        QCOMPARE(f.committedCount(QString("SELECT COUNT(*) FROM NARZ WHERE INDEKS = '%1'").arg(index)), 1);
        if (path == "edit")
            QCOMPARE(committedText(QString("SELECT INDEKS FROM NARZ WHERE NARZ_PK = %1").arg(f.tools.mill)),
                     QString("I-200"));
        screen->updateBar()->cancel();
        screen->cancel();
    }

    // "Indeks GMM" takes up to 17 digits and nothing else.
    void materialsIndexDigits()
    {
        auto* screen = openScreen();
        QVERIFY(screen->updateBar()->insert());
        auto* gmm = field(screen, "INDEKS_GMM");
        typeInto(gmm, QStringLiteral("12a34567890123456789"));
        QCOMPARE(gmm->text(), QString("12345678901234567"));
        QVERIFY(screen->updateBar()->post());
        QCOMPARE(screen->qrNarz()->value("INDEKS_GMM").toString(), QString("12345678901234567"));
        screen->cancel();
    }

    // "Karta przeglądów" prints the barcode as the card's labels do (Code 128): EAN-13 made the
    // ten-digit 0000000777 into 0000000007779, another number.
    void inspectionCardBarcode()
    {
        exec(QStringLiteral("UPDATE NARZ SET BARCODE = '0000000777' WHERE NARZ_PK = %1").arg(f.tools.drill));
        auto* screen = openScreen();
        goTo(screen, f.tools.drill);
        std::shared_ptr<const print::RenderedReport> card;
        screen->setReportHandler(
            [&](std::shared_ptr<const print::RenderedReport> r) { card = std::move(r); });
        QVERIFY(screen->printInspectionCard());
        QCOMPARE(test::barcodesOnFirstPage(*card, f.dir->path()), QString("CODE-128:0000000777"));
        screen->cancel();
    }

    // ---- The card by keyboard, as a storekeeper uses it on a crib of 2 000 cards ----------------

    // 2 000 cards of ten kinds, with indexes in the order of their numbers.
    void addManyCards()
    {
        exec("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 2000) DO BEGIN "
             "INSERT INTO NARZ (NAZWA, INDEKS, JM, MAG_PK) VALUES ("
             "DECODE(MOD(:I, 10), 0, 'FREZ', 1, 'GWINTOWNIK', 2, 'KLUCZ', 3, 'PILNIK', 4, 'POGŁĘBIACZ', "
             "5, 'ROZWIERTAK', 6, 'SPRAWDZIAN', 7, 'SUWMIARKA', 8, 'WIERTŁO', 'WYTACZAK') || ' ' || :I, "
             "'K-' || LPAD(:I, 5, '0'), 'szt.', 1); I = I + 1; END END");
    }

    // "Szukaj:" searches the column the list is ordered by: by name at first (the first column
    // shown is the index), by index after its title was clicked.
    void searchByTheListsOrder_data()
    {
        QTest::addColumn<bool>("byIndex");
        QTest::addColumn<QStringList>("typed");
        QTest::addColumn<QStringList>("found");
        QTest::newRow("by name") << false << QStringList{"W", "PI", "SUWM"}
                                 << QStringList{"WIERTŁO 1008", "PILNIK 1003", "SUWMIARKA 1007"};
        QTest::newRow("by index") << true << QStringList{"K-0", "K-019", "K-01995"}
                                  << QStringList{"K-00000", "K-01900", "K-01995"};
    }
    void searchByTheListsOrder()
    {
        QFETCH(bool, byIndex);
        QFETCH(QStringList, typed);
        QFETCH(QStringList, found);
        addManyCards();
        auto* screen = openScreen();
        screen->pages()->setCurrentWidget(screen->page("tsPrzegladanie"));
        if (byIndex) {
            auto* header = screen->grid()->horizontalHeader();
            const int column = screen->grid()->datasetModel()->columnOf("INDEKS");
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                              QPoint(header->sectionViewportPosition(column) + 5, 5));
        }
        QCOMPARE(screen->focusWidget(), screen->incrementalSearch());
        for (int i = 0; i < typed.size(); ++i) {
            screen->incrementalSearch()->clear();
            typeKeys(screen->incrementalSearch(), typed[i]);
            QCOMPARE(screen->qrNarz()->value(byIndex ? "INDEKS" : "NAZWA").toString(), found[i]);
        }
        screen->cancel();
    }

    // A search by index opens the list at the card found: the rows above it are read back by the
    // keys that go up (Ctrl+Home, PgUp, Up) and "Odśwież dane" keeps them reachable; a text after
    // every index (SUWM) leaves the last card current, with the whole list above it.
    void rowsAboveTheCardFound()
    {
        addManyCards();
        auto* screen = openScreen();
        screen->pages()->setCurrentWidget(screen->page("tsPrzegladanie"));
        db::Dataset* ds = screen->qrNarz();
        QVERIFY(ds->toggleOrderingByColumn("INDEKS"));
        typeKeys(screen->incrementalSearch(), "K-0150");
        QCOMPARE(ds->value("INDEKS").toString(), QString("K-01500"));
        ui::DataGrid* grid = screen->grid();
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_Up);
        QCOMPARE(ds->value("INDEKS").toString(), QString("K-01499"));
        QTest::keyClick(grid, Qt::Key_PageUp);
        QVERIFY(ds->value("INDEKS").toString() < QString("K-01499"));
        screen->updateBar()->refresh();
        const QString before = ds->value("INDEKS").toString();
        QTest::keyClick(grid, Qt::Key_PageUp);
        QVERIFY(ds->value("INDEKS").toString() < before);
        QTest::keyClick(grid, Qt::Key_Home, Qt::ControlModifier);
        QCOMPARE(ds->value("INDEKS").toString(), QString("I-100"));
        // Past every index: the nearest card, the last one, and the list above it.
        screen->incrementalSearch()->setFocus();
        screen->incrementalSearch()->clear();
        typeKeys(screen->incrementalSearch(), "SUWM");
        QCOMPARE(ds->value("INDEKS").toString(), QString("K-01999"));
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_Up);
        QCOMPARE(ds->value("INDEKS").toString(), QString("K-01998"));
        QTest::keyClick(grid, Qt::Key_Home, Qt::ControlModifier);
        QCOMPARE(ds->value("INDEKS").toString(), QString("I-100"));
        QCOMPARE(ds->recordCount(), 2003);
        screen->cancel();
    }

    // A new card with the keyboard alone: Ins starts it, Enter goes from field to field (from
    // "Indeks GMM" to "Nr DKJ", not onto its button), Space presses a field's button, a letter typed
    // on one goes into its field (not into "Nazwa"), Ctrl+S (or F9) stores the card, F2 corrects
    // it, F8 cancels the correction.
    void newCardByKeyboard()
    {
        exec("ALTER SEQUENCE GEN_KOLEJNY_INDEKS RESTART WITH 41");
        exec("ALTER SEQUENCE GEN_BARCODE RESTART WITH 99");
        auto* screen = openScreen();
        QApplication::setActiveWindow(screen);
        QVERIFY(QTest::qWaitForWindowActive(screen));
        db::Dataset* ds = screen->qrNarz();
        screen->nameEdit()->setFocus();
        QTest::keyClick(screen->focusWidget(), Qt::Key_Insert);
        QCOMPARE(ds->state(), State::Insert);
        QCOMPARE(screen->focusWidget(), screen->nameEdit());
        typeKeys(screen->focusWidget(), QStringLiteral("klucz nasadowy"));
        QTest::keyClick(screen->focusWidget(), Qt::Key_Tab);
        QCOMPARE(screen->focusWidget(), screen->indexEdit());
        typeKeys(screen->focusWidget(), QStringLiteral("kn"));
        QTest::keyClick(screen->focusWidget(), Qt::Key_Tab);
        QCOMPARE(screen->focusWidget(), screen->button("btnKolejnyIndeks"));
        QTest::keyClick(screen->focusWidget(), Qt::Key_Space);
        QCOMPARE(ds->value("INDEKS").toString(), QString("KN-000042"));
        QTest::keyClicks(screen->focusWidget(), "a"); // typed on the button: into its field
        QCOMPARE(ds->value("INDEKS").toString(), QString("KN-000042A"));
        QCOMPARE(ds->value("NAZWA").toString(), QString("KLUCZ NASADOWY"));
        auto* gmm = field(screen, "INDEKS_GMM");
        gmm->setFocus();
        typeKeys(gmm, QStringLiteral("123"));
        QTest::keyClick(gmm, Qt::Key_Return);
        QCOMPARE(screen->focusWidget(), field(screen, "NR_DKJ"));
        typeKeys(screen->focusWidget(), QStringLiteral("dkj"));
        QCOMPARE(ds->value("NR_DKJ").toString(), QString("DKJ"));
        screen->button("btnNowyBarcode")->setFocus();
        QTest::keyClick(screen->focusWidget(), Qt::Key_Space);
        QCOMPARE(ds->value("BARCODE").toString(), QString("0000000100"));
        QTest::keyClicks(screen->focusWidget(), "7");
        QCOMPARE(ds->value("BARCODE").toString(), QString("00000001007"));
        QCOMPARE(ds->value("NAZWA").toString(), QString("KLUCZ NASADOWY"));
        QTest::keyClick(screen->focusWidget(), Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(ds->state(), State::Browse);
        QCOMPARE(f.messages.count(), 0);
        QTest::keyClick(screen->focusWidget(), Qt::Key_F2);
        QCOMPARE(ds->state(), State::Edit);
        QTest::keyClick(screen->focusWidget(), Qt::Key_F8);
        QCOMPARE(ds->state(), State::Browse);
        // The bar's buttons can be reached with Tab as well.
        auto* barButton =
            screen->updateBar()->widgetForAction(screen->updateBar()->action(ui::UpdateBar::Insert));
        QVERIFY(barButton->focusPolicy() & Qt::TabFocus);
        screen->okButton()->click();
        QCOMPARE(f.committedCount("SELECT COUNT(*) FROM NARZ WHERE INDEKS = 'KN-000042A' AND "
                                  "INDEKS_GMM = '123' AND BARCODE = '00000001007'"),
                 1);
    }

    // The grids speak Polish: no column of the card's list, turnover, components or inspections
    // shows its raw name (SKLADANE, STAN_MINIM, NR_BADANIA, KTO).
    void gridTitlesInPolish()
    {
        auto* screen = openScreen();
        for (ui::DataGrid* grid : screen->findChildren<ui::DataGrid*>()) {
            QAbstractItemModel* model = grid->model();
            for (int c = 0; c < model->columnCount(); ++c) {
                if (grid->isColumnHidden(c))
                    continue;
                const QString title = model->headerData(c, Qt::Horizontal).toString();
                QVERIFY2(title != grid->fieldName(c) || title.contains(QRegularExpression("[a-ząćęłńóśźż ]")),
                         qPrintable(grid->objectName() + ": " + title));
            }
        }
        screen->cancel();
    }

    // The deviations of the list as pictures per sign.
    void listedDeviations_data()
    {
        QTest::addColumn<QString>("upper");
        QTest::addColumn<QString>("lower");
        QTest::addColumn<QString>("text");
        QTest::newRow("both") << "0.015"
                              << "-0.01"
                              << "(+0,015/-0,01)";
        // Two zero deviations print nothing at all, not even the brackets.
        QTest::newRow("zero") << "0"
                              << "0"
                              << "";
        // One deviation other than zero is enough to print both. At least two decimals are shown,
        // so 0.1 gives +0,10 and zero gives +0,00 with a plus, while 0.015 keeps its third
        // decimal.
        QTest::newRow("upper only") << "0.1"
                                    << "0"
                                    << "(+0,10/+0,00)";
        QTest::newRow("negative upper") << "-0.02"
                                        << "0.005"
                                        << "(-0,02+0,005)";
    }
    void listedDeviations()
    {
        QFETCH(QString, upper);
        QFETCH(QString, lower);
        QFETCH(QString, text);
        // The formatting function is called on its own, without a screen, since it depends on
        // nothing but the two values.
        QCOMPARE(print::listedDeviations(*Decimal::fromString(upper), *Decimal::fromString(lower)), text);
    }
};

// Supplies main() with an application object that can show widgets. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestTfrmToolCard)
#include "tst_tfrmtoolcard.moc"
