#include "core/documents/issuequantity.h"
#include "db/app/session.h"
#include "db/dataset/dataset.h"
#include "db/documents/documentlines.h"
#include "db/documents/exchangecards.h"
#include "db/firebird/statement.h"
#include "print/reportrenderer.h"
#include "support/documentfixture.h"
#include "support/fakemessages.h"
#include "support/pdftext.h"
#include "support/testdatabase.h"
#include "ui/base/tdictionary.h"
#include "ui/data/databars.h"
#include "ui/data/datalink.h"
#include "ui/data/dbcontrols.h"
#include "ui/documents/tfrmexchangecard.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace stelmar;
using State = db::Dataset::State;

namespace {

// A fixed day for the receipts and the issue. The cheap drill lot is dated this day and the dear
// one the day after, so the two lots also differ in date.
const QDate kMarch(2010, 3, 1);

// Blanks are compared collapsed: the PDF's text keeps the layout's columns, not typed blanks.
QString pdfText(const QString& pdf)
{
    return test::pdfText(pdf).simplified();
}

// Answers the picker once it is shown: the row of that key (a tool's "record/lot", a person's key)
// or Cancel for an empty key; records the names offered.
void answerPicker(ui::TDictionary* dictionary, const QVariant& key, QStringList* offered = nullptr)
{
    // The key and the pointer are captured by value because the callback runs after this function
    // has returned. The list behind `offered` must therefore live until the picker has been
    // answered.
    dictionary->aboutToShow = [key, offered](ui::TfrmMoja* dialog) {
        // The callback runs before the dialog is on screen, so the answer is put off with a zero
        // timer until events are processed again. With the dialog as context the timer is dropped
        // if the dialog is destroyed first.
        QTimer::singleShot(0, dialog, [dialog, key, offered] {
            auto* picker = static_cast<ui::TfrmDictonary*>(dialog);
            db::Dataset* ds = picker->list()->dataset();
            if (offered) {
                // Loads the whole result first, so that rowCount() covers every row and the
                // recorded names are complete.
                ds->fetchAll();
                for (int row = 0; row < ds->rowCount(); ++row)
                    *offered << ds->value(row, QStringLiteral("NAZWA")).toString();
            }
            // A default QVariant is not valid and cancels at once. A key that is not in the list
            // cancels as well, so the picker closes in either case and the caller's next check
            // reports the failure.
            if (key.isValid() && ds->locateKey(key))
                picker->ok();
            else
                picker->cancel();
        });
    };
}

// Answers the tool picker as a scanner does: the code and Enter typed into its filter; a code
// not found must say "Nie odnaleziono", and the picker is then closed without a choice.
void scanWhenPicked(ui::TDictionary* dictionary, const QString& code)
{
    dictionary->aboutToShow = [code](ui::TfrmMoja* dialog) {
        QTimer::singleShot(0, dialog, [dialog, code] {
            auto* picker = static_cast<ui::TfrmDictonary*>(dialog);
            QTest::keyClicks(picker->list()->filterEdit(), code);
            QTest::keyClick(picker->list()->filterEdit(), Qt::Key_Return);
            if (picker->isVisible()) {
                QCOMPARE(picker->list()->statusLabel()->text(), ui::DictionaryList::notFoundText);
                picker->cancel();
            }
        });
    };
}

QColor baseColor(QWidget* w)
{
    // The screen shows the state of its dataset in the background of the editors; the tests
    // compare this colour with ui::dataColor().
    return w->palette().color(QPalette::Base);
}

} // namespace

class TestTfrmExchangeCard : public QObject
{
    Q_OBJECT

private:
    // The session is built on this database's attachment and transaction, so the database is
    // declared first and released last.
    std::unique_ptr<test::TestDatabase> m_db;
    std::unique_ptr<db::Session> m_session;
    // Not rebuilt between tests, unlike the database and the session, which is why init() clears
    // it.
    test::FakeMessages m_messages;
    int m_person = 0;
    int m_drill = 0;     // two receipts at two prices
    int m_lotCheap = 0;  // 4 at 10
    int m_lotDear = 0;   // 3 at 12.5
    int m_empty = 0;     // received and issued whole
    int m_assembled = 0; // in stock, assembled
    int m_elsewhere = 0; // in stock in warehouse 2
    // The shared pointers keep the reports alive after the print call, so a test can write one to
    // PDF once the screen is closed.
    QList<std::shared_ptr<const print::RenderedReport>> m_printed;
    // -1 means that nothing has been printed yet. It differs from 0, the value newCard() expects
    // when the printout comes before the commit.
    int m_committedWhenPrinted = -1;

    // Sees committed data, not what the screen has pending. A missing or null value becomes 0, the
    // same as an empty count.
    int committed(const QString& sql) { return m_db->committedValue(sql).value_or(QVariant()).toInt(); }

    ui::TfrmExchangeCard* openScreen()
    {
        auto* screen = new ui::TfrmExchangeCard(*m_session);
        // The count is taken inside the handler, at the moment of printing; read after OK it would
        // already include the saved card.
        screen->setReportHandler([this](std::shared_ptr<const print::RenderedReport> report) {
            m_printed << report;
            m_committedWhenPrinted = committed("SELECT COUNT(*) FROM WYD WHERE RODZAJ = 'KZ'");
        });
        screen->show();
        QCoreApplication::processEvents();
        return screen;
    }

    // A new card filled through the widgets: person, tool lot, quantity, kind of damage.
    void fillCard(ui::TfrmExchangeCard* screen, const QVariant& lot, const QString& quantity)
    {
        QTest::keyClicks(screen->cardNumberEdit(), "K/17");
        answerPicker(screen->dictKont(), m_person);
        screen->employeeButton()->click();
        answerPicker(screen->dictNarz(), lot);
        screen->toolButton()->click();
        screen->quantityEdit()->selectAll();
        QTest::keyClicks(screen->quantityEdit(), quantity);
        chooseDamage(screen, 3);
    }

    // The kind of damage chosen with the keyboard: Down `times` from none ("P" is the third).
    void chooseDamage(ui::TfrmExchangeCard* screen, int times)
    {
        screen->damageCombo()->setFocus();
        for (int i = 0; i < times; ++i)
            QTest::keyClick(screen->damageCombo(), Qt::Key_Down);
    }

    // A picker row's key: the tool record and the lot (KLUCZ).
    QVariant lotKey(int narz, int lot) { return QVariant(qlonglong(narz) * 4294967296LL + lot); }

private slots:
    void init()
    {
        m_db = std::make_unique<test::TestDatabase>();
        auto& tr = m_db->transaction();
        test::DocumentFixture f(tr);
        // Needed before the tool and the receipt of warehouse 2 below, which the picker of
        // warehouse 1 must not offer.
        f.warehouse(2, 2);
        f.valueRecords(true);
        m_person = f.person(QStringLiteral("KOWALSKI JAN"));
        db::Statement(tr, QStringLiteral("UPDATE KONT SET ID = 'E-77' WHERE KONT_PK = %1").arg(m_person))
            .execute();
        m_drill = f.tool(1, QStringLiteral("WIERTŁO"), false, "10");
        // Two receipts at two prices form two lots of one tool, 4 pieces at 10 and 3 at 12.5. The
        // picker has to show the tool twice, and a card has to keep the lot that was chosen.
        m_lotCheap = f.receipt(1, m_drill, "4", "10", kMarch);
        m_lotDear = f.receipt(1, m_drill, "3", "12.5", kMarch.addDays(1));
        m_empty = f.tool(1, QStringLiteral("FREZ"), false, "5");
        f.receipt(1, m_empty, "2", "5", kMarch);
        const int issue = f.document("WYDANIE", 1, m_person, kMarch);
        // Issues both pieces just received, so the tool exists with a stock of 0. If the
        // allocation fails, Qt Test does not run the test function on a half-built fixture.
        QVERIFY(db::documents::allocateIssueLines(tr, issue, m_empty, 1, true, Decimal::fromInt(2)).ok);
        m_assembled = f.tool(1, QStringLiteral("ZESTAW"), false, "1");
        f.receipt(1, m_assembled, "2", "1", kMarch);
        // SKLADANE 'T' is what makes the tool an assembled one. It has 2 in stock, so its absence
        // from the picker cannot be put down to an empty stock.
        db::Statement(tr,
                      QStringLiteral("UPDATE NARZ SET SKLADANE = 'T' WHERE NARZ_PK = %1").arg(m_assembled))
            .execute();
        m_elsewhere = f.tool(2, QStringLiteral("KLUCZ"), false, "1");
        f.receipt(2, m_elsewhere, "2", "1", kMarch);
        // Committed before a screen opens: cancelling a card may undo the shared transaction, and
        // the fixture must survive that.
        tr.commit();
        m_messages.clear();
        m_session = std::make_unique<db::Session>(m_db->attachment(), m_db->transaction(), m_messages);
        m_session->warehouseKey = 1;
        m_session->year = QDate::currentDate().year();
        m_session->oper.fullName = QStringLiteral("Nowak  Adam");
        m_session->company =
            QVariantMap{{QStringLiteral("NAZWA"), QStringLiteral("Zakłady Mechaniczne Łódź")}};
        m_printed.clear();
        m_committedWhenPrinted = -1;
    }
    void cleanup()
    {
        // Deletes the screens waiting for deferred deletion while the session and the database
        // they refer to still exist. The two resets below must come after it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_session.reset();
        m_db.reset();
    }

    // The picker lists the stock of the warehouse per lot: a tool with two prices twice, no tool
    // without stock, no assembled tool, nothing of another warehouse.
    void pickerOverLots()
    {
        auto* screen = openScreen();
        QStringList offered;
        // The invalid key makes the helper cancel after it has noted the names, so pickTool() must
        // report that nothing was chosen.
        answerPicker(screen->dictNarz(), QVariant(), &offered);
        QVERIFY(!screen->pickTool());
        // The exact list is compared: a FREZ with stock 0, the assembled ZESTAW or the KLUCZ of
        // warehouse 2 would show as an extra name.
        QVERIFY2(offered == (QStringList{"WIERTŁO", "WIERTŁO"}), qPrintable(offered.join("|")));

        // Leaving an unsaved card asks a question, and the answer has to be waiting before
        // cancel() is called.
        m_messages.answer(Messages::Answer::Yes);
        screen->cancel();
    }

    // A new card: numbered 1, lime quantity; the three refusals in their order; then saved with the
    // chosen lot and price, printed before the commit.
    void newCard()
    {
        auto* screen = openScreen();
        db::Dataset* cards = screen->qrExchangeCards();
        QCOMPARE(screen->windowTitle(), QString("Karta narzędzia"));
        QCOMPARE(cards->state(), State::Insert);
        QCOMPARE(cards->value("DOKUMENT").toInt(), 1);
        QCOMPARE(screen->pages()->currentWidget(), screen->cardPage());
        QCOMPARE(QApplication::focusWidget(), screen->cardNumberEdit());
        QCOMPARE(baseColor(screen->quantityEdit()), ui::dataColor(ui::DataColor::Insert));
        QCOMPARE(screen->quantityEdit()->text(), QString("1"));
        QVERIFY(!screen->updateBar()->action(ui::UpdateBar::Insert)->isVisible());

        QTest::keyClicks(screen->cardNumberEdit(), "K/17");
        // Each refused OK leaves the card as it was, so the test adds one missing part at a time
        // and meets the next refusal: person, then tool, then kind of damage.
        screen->okButton()->click();
        QCOMPARE(m_messages.last().text, QString("Musisz wybrać kontrahenta!"));
        answerPicker(screen->dictKont(), m_person);
        screen->employeeButton()->click();
        QCOMPARE(cards->value("NAZWISKO").toString(), QString("KOWALSKI JAN"));
        screen->okButton()->click();
        QCOMPARE(m_messages.last().text, QString("Musisz wybrać narzędzie!"));
        answerPicker(screen->dictNarz(), lotKey(m_drill, m_lotDear));
        screen->toolButton()->click();
        screen->quantityEdit()->selectAll();
        QTest::keyClicks(screen->quantityEdit(), "2");
        screen->okButton()->click();
        QCOMPARE(m_messages.last().text, QString("Musisz wybrać rodzaj zniszczenia!"));
        // Three refusals gave three messages. The same count is checked again after the successful
        // OK, which proves that saving says nothing.
        QCOMPARE(m_messages.count(), 3);
        QVERIFY(screen->isVisible());
        QCOMPARE(committed("SELECT COUNT(*) FROM WYD WHERE RODZAJ = 'KZ'"), 0);

        chooseDamage(screen, 3);
        QCOMPARE(cards->value("RODZAJ_ZNISZCZENIA").toString(), QString("P"));
        screen->okButton()->click();
        QVERIFY2(m_messages.count() == 3, qPrintable(m_messages.texts().join("|")));
        QCOMPARE(m_printed.size(), 1);
        QCOMPARE(m_committedWhenPrinted, 0); // printed before the commit
        // Two numbers are stored: the card's running number in DOKUMENT and the number typed by
        // the operator, K/17, in NR_PRZYCHODU.
        QCOMPARE(committed("SELECT COUNT(*) FROM WYD WHERE RODZAJ = 'KZ' AND DOKUMENT = 1 AND MAG_PK = 1 "
                           "AND NR_PRZYCHODU = 'K/17' AND RODZAJ_ZNISZCZENIA = 'P'"),
                 1);
        // The dear lot was picked, so the line must carry its key and its price 12.5. A line that
        // went to the older lot would have the price 10 and not be counted.
        QCOMPARE(committed(QStringLiteral("SELECT COUNT(*) FROM WYDP P JOIN WYD W ON W.WYD_PK = P.WYD_PK "
                                          "WHERE W.RODZAJ = 'KZ' AND P.NARZ_PK = %1 AND P.ROZCHOD = 2 "
                                          "AND P.WYDP_PK_ZAKUP = %2 AND P.CENA_ZAKUPU = 12.5")
                               .arg(m_drill)
                               .arg(m_lotDear)),
                 1);
        // The printed value is quantity times lot price, 2 x 12.5 = 25,00 zł. E-77 is the person's
        // ID set in init().
        QTemporaryDir dir;
        m_printed[0]->writePdf(dir.filePath("k.pdf"));
        const QString text = pdfText(dir.filePath("k.pdf"));
        for (const char* s : {"Karta wymiany zużytego narzędzia nr 1/", "Nr karty: K/17", "KOWALSKI JAN",
                              "E-77", "WIERTŁO", "Uszkodzenie z winy pracownika", "25,00 zł", "Stan.kosztów",
                              "Orzeczenie DTK", "Decyzja kierownika wydziału", "data, pieczęć, podpis"})
            QVERIFY2(text.contains(QString::fromUtf8(s)), qPrintable(QString::fromUtf8(s) + "\n" + text));
    }

    // An old card changed: no printout, the lot and price it was written with stay; a yellow
    // quantity while edited. The next new card takes number 2.
    void editedCardKeepsLot()
    {
        auto* first = openScreen();
        fillCard(first, lotKey(m_drill, m_lotCheap), "3");
        first->okButton()->click();
        QCOMPARE(m_printed.size(), 1);

        auto* screen = openScreen();
        db::Dataset* cards = screen->qrExchangeCards();
        QCOMPARE(cards->value("DOKUMENT").toInt(), 2);
        // The second screen starts with new card 2. Cancel drops it and leaves the saved card as
        // the one row, which is then edited.
        screen->updateBar()->cancel();
        QCOMPARE(cards->rowCount(), 1);
        QCOMPARE(screen->quantityEdit()->text(), QString("3"));
        screen->quantityEdit()->setFocus();
        screen->quantityEdit()->selectAll();
        // No edit command is given: typing into the field is what takes the dataset from Browse to
        // Edit.
        QTest::keyClicks(screen->quantityEdit(), "1");
        QCOMPARE(cards->state(), State::Edit);
        QCOMPARE(baseColor(screen->quantityEdit()), ui::dataColor(ui::DataColor::Edit));
        screen->okButton()->click();
        QCOMPARE(m_messages.count(), 0);
        QCOMPARE(m_printed.size(), 1); // no printout for a changed card
        // The quantity went from 3 to 1, while the lot key and the price 10 are those of the first
        // save; no picker was opened in between.
        QCOMPARE(committed(QStringLiteral("SELECT COUNT(*) FROM WYDP WHERE NARZ_PK = %1 AND ROZCHOD = 1 "
                                          "AND WYDP_PK_ZAKUP = %2 AND CENA_ZAKUPU = 10")
                               .arg(m_drill)
                               .arg(m_lotCheap)),
                 1);
        // One line in total: the change rewrote the existing line, and the cancelled card 2 left
        // none behind.
        QCOMPARE(
            committed("SELECT COUNT(*) FROM WYDP P JOIN WYD W ON W.WYD_PK = P.WYD_PK WHERE W.RODZAJ = 'KZ'"),
            1);
    }

    // Delete from the bar: red while asked, the line and the header go, committed by OK.
    void deleteCard()
    {
        auto* first = openScreen();
        fillCard(first, lotKey(m_drill, m_lotCheap), "1");
        first->okButton()->click();
        QCOMPARE(committed("SELECT COUNT(*) FROM WYD WHERE RODZAJ = 'KZ'"), 1);

        auto* screen = openScreen();
        screen->updateBar()->cancel();
        QColor asked;
        QString question;
        // Runs while the question is open, which is the moment the delete colour can be seen;
        // returning true confirms. It captures locals by reference, so it must not be called after
        // this test function ends.
        screen->updateBar()->setConfirmHandler([&](const QString& text) {
            asked = baseColor(screen->quantityEdit());
            question = text;
            return true;
        });
        QVERIFY(screen->updateBar()->remove());
        QCOMPARE(question, QString("Czy na pewno chcesz wykasować ten dokument ?\?!!?\?"));
        QCOMPARE(asked, ui::dataColor(ui::DataColor::Delete));
        // Still 1: the removal is pending in the transaction, and the OK below makes it permanent.
        QCOMPARE(committed("SELECT COUNT(*) FROM WYD WHERE RODZAJ = 'KZ'"), 1);
        screen->okButton()->click();
        QCOMPARE(committed("SELECT COUNT(*) FROM WYD WHERE RODZAJ = 'KZ'"), 0);
        // ROZCHOD > 0 leaves out the drill's two receipts, which stay when the card goes.
        QCOMPARE(
            committed(
                QStringLiteral("SELECT COUNT(*) FROM WYDP WHERE NARZ_PK = %1 AND ROZCHOD > 0").arg(m_drill)),
            0);
    }

    // "Anuluj" throws the new card away.
    // Only OK and "Anuluj" store or throw away a card: no "Zastosuj"; the close box's "Tak" saves
    // through OK with its checks. The quantity is above 0 and at most what the lot holds.
    void quantityAndClosing_data()
    {
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<bool>("closeBox");
        QTest::addColumn<QString>("refusal"); // empty: saved
        QTest::newRow("4 of 4") << "4" << false << "";
        QTest::newRow("4 of 4, close box Tak") << "4" << true << "";
        QTest::newRow("9 of 4") << "9" << false << QString::fromUtf8(documents::kIssueQuantityRefusal);
        QTest::newRow("9 of 4, close box Tak")
            << "9" << true << QString::fromUtf8(documents::kIssueQuantityRefusal);
        QTest::newRow("0") << "0" << false << QString::fromUtf8(db::documents::kExchangeCardQuantityRefusal);
        QTest::newRow("-3") << "-3" << false
                            << QString::fromUtf8(db::documents::kExchangeCardQuantityRefusal);
    }

    void quantityAndClosing()
    {
        QFETCH(QString, quantity);
        QFETCH(bool, closeBox);
        QFETCH(QString, refusal);
        QPointer<ui::TfrmExchangeCard> screen = openScreen();
        QVERIFY(!screen->applyButton()->isVisible());
        fillCard(screen, lotKey(m_drill, m_lotCheap), quantity);
        if (closeBox) {
            m_messages.answer(Messages::Answer::Yes);
            screen->close();
        } else {
            screen->okButton()->click();
        }
        if (refusal.isEmpty()) {
            QVERIFY(!screen || !screen->isVisible());
            QCOMPARE(
                committed(QStringLiteral("SELECT CAST(SUM(P.ROZCHOD) AS INTEGER) FROM WYDP P JOIN WYD W "
                                         "ON W.WYD_PK = P.WYD_PK WHERE W.RODZAJ = 'KZ' AND W.DOKUMENT = 1 "
                                         "AND P.WYDP_PK_ZAKUP = %1")
                              .arg(m_lotCheap)),
                quantity.toInt());
            QCOMPARE(m_printed.size(), 1);
            return;
        }
        QVERIFY(screen && screen->isVisible());
        QVERIFY2(m_messages.last().text.startsWith(refusal), qPrintable(m_messages.texts().join("|")));
        QCOMPARE(committed("SELECT COUNT(*) FROM WYD WHERE RODZAJ = 'KZ'"), 0);
        QCOMPARE(committed(QStringLiteral("SELECT CAST(SUM(PRZYCHOD - ROZCHOD) AS INTEGER) FROM WYDP WHERE "
                                          "WYDP_PK_ZAKUP = %1")
                               .arg(m_lotCheap)),
                 4); // the lot holds what it held
        QVERIFY(m_printed.isEmpty());
        // What was typed stays on the screen.
        QCOMPARE(screen->qrExchangeCards()->value("NAZWISKO").toString(), QString("KOWALSKI JAN"));
        QCOMPARE(screen->quantityEdit()->text(), quantity);
        m_messages.answer(Messages::Answer::Yes);
        screen->cancel();
    }

    // The tool picker searches the barcode first: a scanned code takes its tool, an unknown code
    // says "Nie odnaleziono" and takes nothing.
    void scannedBarcode()
    {
        QPointer<ui::TfrmExchangeCard> screen = openScreen();
        const auto scan = [&](const QString& code) {
            scanWhenPicked(screen->dictNarz(), code);
            return screen->pickTool();
        };
        QVERIFY(!scan(QStringLiteral("200000000011")));
        QVERIFY(screen->qrExchangeCards()->value("WYDP_NARZ_PK").isNull());
        QVERIFY(scan(QStringLiteral("B%1").arg(m_drill)));
        QCOMPARE(screen->qrExchangeCards()->value("WYDP_NARZ_PK").toInt(), m_drill);
        m_messages.answer(Messages::Answer::Yes);
        screen->cancel();
    }

    // The card used with the keyboard in several orders: each row is a key sequence typed into
    // the real widgets and what it must leave in the database. Steps: "number:X" (the paper card's
    // number typed where the screen starts), "enter", "tab", "person" ("Pracownik", the person
    // chosen), "scan:CODE" ("Narzędzie", the code and Enter typed into the picker as a scanner
    // does; a code not found must say "Nie odnaleziono" and take nothing), "qty:N", "damage",
    // "ok", "esc", "close" (the close box), "yes" / "no" (the next question's answer).
    void keyPaths_data()
    {
        QTest::addColumn<QString>("steps");
        QTest::addColumn<int>("cards");       // cards committed afterwards
        QTest::addColumn<int>("pieces");      // pieces of the drill on them
        QTest::addColumn<QString>("message"); // a message that must have been shown
        QTest::newRow("Tab goes from field to field") << "number:K/8 tab tab tab tab yes esc" << 0 << 0 << "";
        QTest::newRow("two Enters in the header choose no one")
            << "number:K/1 enter enter enter yes esc" << 0 << 0 << "";
        QTest::newRow("scanned code takes its lot")
            << "number:K/2 person scan:DRILL qty:2 damage ok" << 1 << 2 << "";
        QTest::newRow("a code not found takes nothing")
            << "number:K/3 person scan:200000000011 qty:1 damage ok yes esc" << 0 << 0
            << "Musisz wybrać narzędzie!";
        QTest::newRow("-3 typed") << "number:K/4 person scan:DRILL qty:-3 damage ok yes esc" << 0 << 0
                                  << QString::fromUtf8(db::documents::kExchangeCardQuantityRefusal);
        QTest::newRow("9 of the lot, close box Tak")
            << "number:K/5 person scan:DRILL qty:9 damage yes close yes esc" << 0 << 0
            << QString::fromUtf8(documents::kIssueQuantityRefusal);
        QTest::newRow("Esc asks, Nie keeps the card")
            << "number:K/6 person scan:DRILL qty:1 damage no esc ok" << 1 << 1
            << "Czy na pewno chcesz anulować wprowadzone zmiany";
        QTest::newRow("without a kind of damage") << "number:K/7 person scan:DRILL qty:1 ok yes esc" << 0 << 0
                                                  << "Musisz wybrać rodzaj zniszczenia!";
    }

    void keyPaths()
    {
        QFETCH(QString, steps);
        QFETCH(int, cards);
        QFETCH(int, pieces);
        QFETCH(QString, message);
        QPointer<ui::TfrmExchangeCard> screen = openScreen();
        screen->activateWindow();
        [[maybe_unused]] const bool active = QTest::qWaitForWindowActive(screen);
        int pickersShown = 0;
        for (ui::TDictionary* d : {screen->dictKont(), screen->dictNarz()}) {
            d->aboutToShow = [&pickersShown](ui::TfrmMoja* dialog) {
                ++pickersShown;
                QTimer::singleShot(0, dialog, [dialog] { dialog->cancel(); }); // nobody asked for it
            };
        }
        const auto key = [&](Qt::Key k) {
            QWidget* target = screen->focusWidget();
            QVERIFY(target);
            QTest::keyClick(target, k);
        };
        for (const QString& step : steps.split(u' ')) {
            if (!screen || !screen->isVisible())
                QFAIL(qPrintable("the screen closed before " + step));
            const QString arg = step.section(u':', 1);
            if (step.startsWith(u"number:")) {
                QCOMPARE(screen->focusWidget(), screen->cardNumberEdit());
                QTest::keyClicks(screen->cardNumberEdit(), arg);
            } else if (step == u"enter") {
                key(Qt::Key_Return);
                QVERIFY2(!qobject_cast<QAbstractButton*>(screen->focusWidget()),
                         qPrintable(screen->focusWidget()->objectName()));
            } else if (step == u"tab") {
                key(Qt::Key_Tab);
                QVERIFY2(!qobject_cast<QAbstractButton*>(screen->focusWidget()),
                         qPrintable(screen->focusWidget()->objectName()));
            } else if (step == u"person") {
                answerPicker(screen->dictKont(), m_person);
                screen->employeeButton()->click();
            } else if (step.startsWith(u"scan:")) {
                scanWhenPicked(screen->dictNarz(),
                               arg == u"DRILL" ? QStringLiteral("B%1").arg(m_drill) : arg);
                screen->toolButton()->click();
            } else if (step.startsWith(u"qty:")) {
                screen->quantityEdit()->setFocus();
                screen->quantityEdit()->selectAll();
                QTest::keyClicks(screen->quantityEdit(), arg);
            } else if (step == u"damage") {
                chooseDamage(screen, 3);
            } else if (step == u"ok") {
                QTest::mouseClick(screen->okButton(), Qt::LeftButton);
            } else if (step == u"esc") {
                key(Qt::Key_Escape);
            } else if (step == u"close") {
                screen->close();
            } else if (step == u"yes" || step == u"no") {
                m_messages.answer(step == u"yes" ? Messages::Answer::Yes : Messages::Answer::No);
            } else {
                QFAIL(qPrintable("unknown step " + step));
            }
        }
        QCOMPARE(pickersShown, 0);
        const QStringList shown = m_messages.texts();
        QCOMPARE(m_messages.unexpected(), 0);
        if (screen && screen->isVisible()) {
            m_messages.answer(Messages::Answer::Yes);
            screen->cancel();
        }
        if (!message.isEmpty())
            QVERIFY2(std::any_of(shown.begin(), shown.end(),
                                 [&](const QString& m) { return m.startsWith(message); }),
                     qPrintable(shown.join(u'|')));
        QCOMPARE(committed("SELECT COUNT(*) FROM WYD WHERE RODZAJ = 'KZ'"), cards);
        QCOMPARE(committed(QStringLiteral("SELECT CAST(COALESCE(SUM(P.ROZCHOD), 0) AS INTEGER) FROM WYDP P "
                                          "JOIN WYD W ON W.WYD_PK = P.WYD_PK WHERE W.RODZAJ = 'KZ' AND "
                                          "P.NARZ_PK = %1")
                               .arg(m_drill)),
                 pieces);
        if (cards > 0)
            QCOMPARE(committed(QStringLiteral("SELECT COUNT(*) FROM WYD WHERE RODZAJ = 'KZ' AND KONT_PK = %1")
                                   .arg(m_person)),
                     cards);
        // The lots never below 0, whatever the keys.
        QCOMPARE(committed("SELECT COUNT(*) FROM (SELECT WYDP_PK_ZAKUP FROM WYDP GROUP BY 1 "
                           "HAVING SUM(PRZYCHOD - ROZCHOD) < 0)"),
                 0);
    }

    // "Anuluj" throws the new card away.
    void cancelDiscards()
    {
        auto* screen = openScreen();
        // The card is complete and could be saved, so the empty result below is due to Cancel and
        // not to a refusal.
        fillCard(screen, lotKey(m_drill, m_lotCheap), "1");
        m_messages.answer(Messages::Answer::Yes);
        screen->cancel();
        QVERIFY(!screen->isVisible());
        QCOMPARE(committed("SELECT COUNT(*) FROM WYD WHERE RODZAJ = 'KZ'"), 0);
        QVERIFY(m_printed.isEmpty());
    }
};

QTEST_MAIN(TestTfrmExchangeCard)
#include "tst_tfrmexchangecard.moc"
