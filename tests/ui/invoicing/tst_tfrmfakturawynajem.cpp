// The rental invoice editor through its widgets: "Fakturuj" on a saved rental document opens it,
// "Ilość dni" typed on a line and F10 save it (numbered FV, printed with "Do umowy najmu:") and
// follow to the document's line; "Ilość" beyond the stock is refused with nothing lost; the payment
// method follows to the contract; "Podgląd faktur wynajmu" with its right, its message and the
// deletion of a rental invoice.

#include "core/documents/issuequantity.h"
#include "core/invoicing/invoicerules.h"
#include "db/app/session.h"
#include "db/dataset/dataset.h"
#include "db/firebird/statement.h"
#include "db/invoicing/invoices.h"
#include "db/invoicing/rentalinvoices.h"
#include "print/reportrenderer.h"
#include "support/fakemessages.h"
#include "support/keyboard.h"
#include "support/pdftext.h"
#include "support/rentalfixture.h"
#include "support/testdatabase.h"
#include "support/testoperators.h"
#include "ui/data/databars.h"
#include "ui/data/dbcontrols.h"
#include "ui/documents/documentsavecoordinator.h"
#include "ui/documents/documentscreenlinks.h"
#include "ui/documents/tfrmwyd.h"
#include "ui/invoicing/tfrmfakturawynajem.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace stelmar;
using Answer = Messages::Answer;
using State = db::Dataset::State;
using test::RentalFixture;

namespace {

void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Runs `act` on the rental invoice editor once it is shown modally (polled by a timer, so the
// modal loop of the caller runs it). Returns the polling timer (it deletes itself once it acted).
QTimer* whenEditorShown(const std::function<void(ui::TfrmFakturaWynajem*)>& act)
{
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, act] {
        auto* editor = qobject_cast<ui::TfrmFakturaWynajem*>(QApplication::activeModalWidget());
        if (!editor || !editor->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        QPointer<ui::TfrmFakturaWynajem> alive(editor);
        act(editor);
        // A check that failed inside `act` leaves the editor open: it is closed, so the test ends.
        if (alive && alive->isVisible())
            alive->done(QDialog::Rejected);
    });
    timer->start();
    return timer;
}

void typeInto(QWidget* w, const QString& text)
{
    w->setFocus();
    if (auto* edit = qobject_cast<QLineEdit*>(w))
        edit->selectAll();
    QTest::keyClicks(w, text);
}

} // namespace

class TestTfrmFakturaWynajem : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<test::TestDatabase> m_db;
    std::unique_ptr<db::Session> m_session;
    std::unique_ptr<QTemporaryDir> m_dir;
    test::FakeMessages m_messages;
    int m_list = 0;
    int m_party = 0;
    int m_drill = 0;
    int m_grinder = 0;
    int m_operator = 0;
    QList<std::shared_ptr<const print::RenderedReport>> m_printed;

    db::Transaction& tr() { return m_db->transaction(); }
    QVariant committed(const QString& sql) { return m_db->committedValue(sql).value_or(QVariant()); }

    // A saved rental: the drill 2 pcs x 3 days x 10.00, the grinder 1 x 5 x 4.00, both at 23 %,
    // its contract paid by the first payment method.
    int savedRental()
    {
        RentalFixture r(tr());
        const int wyd =
            r.rental(m_party, {{m_drill, "2", "3", "10", m_list}, {m_grinder, "1", "5", "4", m_list}}, true,
                     QDate::currentDate());
        db::Statement(tr(), QString("UPDATE NAJEM_UMOWY SET SPOSOB_ZAP_PK = 1 WHERE WYD_PK = %1").arg(wyd))
            .execute();
        tr().commit();
        return wyd;
    }

    // Shown and activated (without a window manager, as under xvfb-run, a window may stay inactive).
    void show(QWidget* w)
    {
        w->show();
        w->activateWindow();
        [[maybe_unused]] const bool active = QTest::qWaitForWindowActive(w);
    }

    void capturePrints(ui::TfrmFaktura* editor)
    {
        editor->setReportHandler([this](std::shared_ptr<const print::RenderedReport> r) { m_printed << r; });
    }

    QString printedText()
    {
        const QString pdf = m_dir->filePath(QStringLiteral("faktura.pdf"));
        m_printed.last()->writePdf(pdf);
        return test::pdfText(pdf).simplified();
    }

private slots:
    void init()
    {
        m_db = std::make_unique<test::TestDatabase>();
        RentalFixture r(tr());
        const int rate = r.rate("23", QStringLiteral("A"));
        m_list = r.priceList(QStringLiteral("DOBOWY"), r.unit(QStringLiteral("DOBA")), rate);
        m_party = r.f.person(QStringLiteral("BUDEX SP. Z O.O."));
        m_drill = r.tool(QStringLiteral("WIERTARKA UDAROWA"), "5");
        m_grinder = r.tool(QStringLiteral("SZLIFIERKA KĄTOWA"), "5");
        db::Statement(tr(),
                      "INSERT INTO FA_SPOSOB_ZAP (SPOSOB_ZAP_PK, NAZWA) VALUES (77, 'ZZ PRZELEW 30 DNI')")
            .execute();
        test::TestOperator op;
        op.login = QStringLiteral("ADAM");
        op.password = QStringLiteral("x");
        m_operator = test::addOperator(tr(), op);
        test::grantRights(tr(), m_operator, {16, 19});
        tr().commit();
        m_messages.clear();
        m_session = std::make_unique<db::Session>(m_db->attachment(), tr(), m_messages);
        m_dir = std::make_unique<QTemporaryDir>();
        m_session->workingDirectory = m_dir->path();
        m_session->warehouseKey = 1;
        m_session->oper.key = m_operator;
        m_session->oper.login = op.login;
        m_session->oper.fullName = QStringLiteral("Nowak  Adam");
        m_session->parameters.insert(QStringLiteral("EWIDENCAJA_WARTOSCIOWA"), QStringLiteral("N"));
        m_session->parameters.insert(QStringLiteral("WYDAJ_PONIZEJ_STANOW"), QStringLiteral("N"));
        m_session->parameters.insert(QStringLiteral("AUTORYZACJA"), QStringLiteral("N"));
        m_session->company =
            QVariantMap{{QStringLiteral("NAZWA"), QStringLiteral("Zakłady Mechaniczne Łódź")},
                        {QStringLiteral("FIRMY_ID"), 1}};
        m_printed.clear();
    }

    void cleanup()
    {
        flushDeletes();
        QCOMPARE(m_messages.unexpected(), 0);
        m_session.reset();
        m_db.reset();
    }

    // "Fakturuj" on the saved rental shown: the editor on the lines, the contract's number, no
    // totals while the new invoice is entered; "Ilość dni" typed on the drill's line and F10: the
    // invoice numbered FV, its totals, printed with "Do umowy najmu:", the document's line follows;
    // the document screen closes after it. "Paragon" is offered beside it.
    void fakturujOnTheDocumentScreen()
    {
        const int wyd = savedRental();
        QPointer<ui::TfrmWyd> screen =
            new ui::TfrmWyd(*m_session, QStringLiteral("WYNAJEM"), DocumentAccess{true, true, true, {}});
        ui::attachDocumentScreen(*screen);
        screen->setPrintHandler([](ui::TfrmWyd&, const QList<db::documents::Printout>&) {});
        show(screen);
        QCOMPARE(screen->datasets().qrWyd->keyValue().toInt(), wyd);
        QPushButton* fakturuj = screen->coordinator()->button(QStringLiteral("btnFaktura"));
        QVERIFY(fakturuj->isVisible());
        QVERIFY(fakturuj->isEnabled());
        QVERIFY(screen->coordinator()->button(QStringLiteral("btnNowaFaktura"))->isEnabled());
        QVERIFY(screen->coordinator()->button(QStringLiteral("btnParagon"))->isEnabled());

        bool shown = false;
        whenEditorShown([&](ui::TfrmFakturaWynajem* s) {
            shown = true;
            capturePrints(s);
            QCOMPARE(s->windowTitle(), QStringLiteral("Fakturowanie - wystawianie faktury VAT do wynajmu"));
            QCOMPARE(s->pages()->currentWidget(), s->linesPage());
            QVERIFY(!s->nettoLabel()->isVisibleTo(s)); // no totals while a new invoice is entered
            QVERIFY(!s->button(QStringLiteral("btnTowar"))->isVisibleTo(s));
            QCOMPARE(static_cast<QLineEdit*>(s->control(QStringLiteral("NUMER_UMOWY")))->text(),
                     QString("1/UW/%1").arg(QDate::currentDate().year()));
            QVERIFY(s->control(QStringLiteral("NR_ZAMOWIENIA")) == nullptr);
            db::Dataset* lines = s->datasets().qrFakturyPoz;
            QCOMPARE(lines->rowCount(), 2);
            QVERIFY(lines->locateKey(lines->keyValue())); // the first line: the drill
            QCOMPARE(lines->value(QStringLiteral("NARZ_PK")).toInt(), m_drill);
            QCOMPARE(lines->value(QStringLiteral("JM2")).toString().trimmed(), QStringLiteral("DOBA"));
            QCOMPARE(s->findChild<QLabel*>(QStringLiteral("lblJm2"))->text(), QStringLiteral("DOBA"));
            QWidget* days = s->lineControl(QStringLiteral("NAJEM_ILOSC"));
            typeInto(days, QStringLiteral("4"));
            QTest::keyClick(days, Qt::Key_Return);
            test::screenshot(s, QStringLiteral("faktura-wynajmu-pozycje.png"));
            QTest::keyClick(s, Qt::Key_F10);
        });
        QTest::mouseClick(fakturuj, Qt::LeftButton);
        QVERIFY(shown);
        QVERIFY2(screen.isNull() || !screen->isVisible(), qPrintable(m_messages.texts().join(u'|')));
        QCOMPARE(m_messages.texts(), QStringList());
        const QString where = QString(" FROM FA_FA WHERE WYD_PK = %1").arg(wyd);
        QCOMPARE(committed("SELECT FAKTURA" + where).toString().trimmed(),
                 QString("1/FV/%1").arg(QDate::currentDate().year()));
        // 2 x 4 x 10.00 + 1 x 5 x 4.00 = 100.00, 23 %: 123.00.
        QCOMPARE(committed("SELECT NETTO" + where).value<Decimal>(), test::DocumentFixture::d("100"));
        QCOMPARE(committed("SELECT BRUTTO" + where).value<Decimal>(), test::DocumentFixture::d("123"));
        QCOMPARE(committed(QString("SELECT NAJEM_ILOSC FROM WYDP WHERE WYD_PK = %1 AND NARZ_PK = %2")
                               .arg(wyd)
                               .arg(m_drill))
                     .value<Decimal>(),
                 test::DocumentFixture::d("4"));
        QCOMPARE(m_printed.size(), 1);
        QVERIFY(printedText().contains(QString("Do umowy najmu: 1/UW/%1").arg(QDate::currentDate().year())));
    }

    // On the editor of a saved rental's invoice: "Ilość" above what the stock allows is refused on
    // the line with the documents' message and the typed value kept; within it, the payment method
    // chosen on "Dane" and OK: the contract takes the method, the document's line the pieces, the
    // stored stock is recounted.
    void piecesAndPaymentMethod()
    {
        const int wyd = savedRental(); // the drill: 5 received, 2 rented
        const int faPk = [&] {
            db::invoicing::RentalInvoiceRequest rq;
            rq.wydPk = wyd;
            rq.magPk = 1;
            rq.today = QDate::currentDate();
            return db::invoicing::openRentalInvoice(tr(), rq).faPk;
        }();
        QPointer<ui::TfrmFakturaWynajem> s = new ui::TfrmFakturaWynajem(*m_session, faPk);
        capturePrints(s);
        show(s);
        db::Dataset* lines = s->datasets().qrFakturyPoz;
        QCOMPARE(lines->value(QStringLiteral("NARZ_PK")).toInt(), m_drill);
        QWidget* pieces = s->lineControl(QStringLiteral("ROZCHOD"));
        QCOMPARE(s->focusWidget(), pieces);
        typeInto(pieces, QStringLiteral("6"));
        QTest::keyClick(pieces, Qt::Key_Return);
        QTest::keyClick(s->lineControl(QStringLiteral("NAJEM_ILOSC")), Qt::Key_Return);
        QTest::keyClick(s->lineControl(QStringLiteral("CENA_ZBYTU")), Qt::Key_Return);
        QTest::keyClick(s->lineControl(QStringLiteral("BONIFIKATA")), Qt::Key_Return);
        test::typeText(s->lineControl(QStringLiteral("OPIS_TOWARU")), QStringLiteral("z walizką"));
        QTest::keyClick(s->lineControl(QStringLiteral("OPIS_TOWARU")), Qt::Key_Return);
        QCOMPARE(m_messages.count(), 1);
        QVERIFY2(m_messages.last().text.startsWith(QString::fromUtf8(documents::kIssueQuantityRefusal)),
                 qPrintable(m_messages.last().text));
        QVERIFY(s->isVisible());
        QCOMPARE(lines->state(), State::Edit); // nothing typed lost
        QCOMPARE(lines->value(QStringLiteral("ROZCHOD")).value<Decimal>(), Decimal::fromInt(6));
        QCOMPARE(lines->value(QStringLiteral("OPIS_TOWARU")).toString(), QStringLiteral("z walizką"));
        QCOMPARE(s->focusWidget(), pieces);
        typeInto(pieces, QStringLiteral("5")); // all the drills: 3 in stock and the 2 of this line
        QTest::keyClick(pieces, Qt::Key_Return);
        QTest::keyClick(s->lineControl(QStringLiteral("NAJEM_ILOSC")), Qt::Key_Return);
        QTest::keyClick(s->lineControl(QStringLiteral("CENA_ZBYTU")), Qt::Key_Return);
        QTest::keyClick(s->lineControl(QStringLiteral("BONIFIKATA")), Qt::Key_Return);
        QTest::keyClick(s->lineControl(QStringLiteral("OPIS_TOWARU")), Qt::Key_Return);
        QCOMPARE(m_messages.count(), 1);
        QCOMPARE(lines->state(), State::Browse);

        s->pages()->setCurrentWidget(s->headerPage());
        auto* payment = static_cast<QComboBox*>(s->control(QStringLiteral("SPOSOB_ZAP_PK")));
        payment->setFocus();
        QTest::keyClick(payment, Qt::Key_End); // "ZZ PRZELEW 30 DNI", last by name
        QCOMPARE(s->datasets().qrFaktury->value(QStringLiteral("SPOSOB_ZAP_PK")).toInt(), 77);
        test::screenshot(s, QStringLiteral("faktura-wynajmu-dane.png"));
        QTest::keyClick(s, Qt::Key_F10);
        QVERIFY2(s.isNull() || !s->isVisible(), qPrintable(m_messages.texts().join(u'|')));
        QCOMPARE(
            committed(QString("SELECT SPOSOB_ZAP_PK FROM NAJEM_UMOWY WHERE WYD_PK = %1").arg(wyd)).toInt(),
            77);
        QCOMPARE(
            committed(
                QString("SELECT ROZCHOD FROM WYDP WHERE WYD_PK = %1 AND NARZ_PK = %2").arg(wyd).arg(m_drill))
                .value<Decimal>(),
            Decimal::fromInt(5));
        QCOMPARE(
            committed(QString("SELECT CAST(STAN_AKT AS INTEGER) FROM NARZ WHERE NARZ_PK = %1").arg(m_drill))
                .toInt(),
            0);
        QCOMPARE(committed(QString("SELECT OPIS_TOWARU FROM FA_PO WHERE FA_PK = %1 AND NARZ_PK = %2")
                               .arg(faPk)
                               .arg(m_drill))
                     .toString(),
                 QStringLiteral("z walizką"));
        QCOMPARE(m_printed.size(), 1);
    }

    // "Nowa Faktura" on a rental billed already asks first: "Nie" makes nothing, "Tak" the second
    // invoice.
    void secondInvoiceAsksFirst()
    {
        int wyd = 0;
        QString first;
        {
            RentalFixture r(tr());
            wyd = r.rental(m_party, {{m_drill, "1", "2", "10", m_list}}, true, QDate::currentDate());
            db::Statement(tr(),
                          QString("UPDATE NAJEM_UMOWY SET SPOSOB_ZAP_PK = 77 WHERE WYD_PK = %1").arg(wyd))
                .execute();
            stelmar::db::invoicing::RentalInvoiceRequest rq;
            rq.wydPk = wyd;
            rq.magPk = 1;
            rq.today = QDate::currentDate();
            stelmar::db::invoicing::InvoiceSaveRequest save;
            save.mode = stelmar::db::invoicing::InvoiceMode::Rental;
            save.faPk = stelmar::db::invoicing::openRentalInvoice(tr(), rq).faPk;
            save.magPk = 1;
            first = stelmar::db::invoicing::saveInvoice(tr(), save).faktura;
            tr().commit();
        }
        m_messages.answer(Answer::No);
        QCOMPARE(ui::TfrmFakturaWynajem::invoiceRentalDocument(*m_session, wyd, true, nullptr), 0);
        QCOMPARE(m_messages.last().text,
                 QString::fromUtf8(stelmar::db::invoicing::kSecondRentalInvoiceQuestion).arg(first));
        QCOMPARE(committed("SELECT COUNT(*) FROM FA_FA").toInt(), 1);
        QVERIFY(!m_session->trMain().hasPendingChanges());

        m_messages.answer(Answer::Yes);
        bool shown = false;
        whenEditorShown([&](ui::TfrmFakturaWynajem* s) {
            shown = true;
            capturePrints(s);
            QTest::keyClick(s, Qt::Key_F10);
        });
        ui::TfrmFakturaWynajem::invoiceRentalDocument(*m_session, wyd, true, nullptr);
        QVERIFY(shown);
        QCOMPARE(committed("SELECT COUNT(*) FROM FA_FA WHERE NR > 0").toInt(), 2);
    }

    // A rental line without any rate (no price list, a tool without a rate; the rates table
    // empty gives the same): the Polish message naming the tool, no editor, nothing written.
    void lineWithoutRate()
    {
        int wyd = 0;
        {
            RentalFixture r(tr());
            const int tool = r.tool(QStringLiteral("MŁOT UDAROWY"));
            db::Statement(tr(), QString("UPDATE NARZ SET STAWKI_VAT_PK = NULL WHERE NARZ_PK = %1").arg(tool))
                .execute();
            wyd = r.rental(m_party, {{tool, "1", "2", "10", std::nullopt}}, true, QDate::currentDate());
            tr().commit();
        }
        bool opened = false;
        QTimer* poll = whenEditorShown([&opened](ui::TfrmFakturaWynajem*) { opened = true; });
        QCOMPARE(ui::TfrmFakturaWynajem::invoiceRentalDocument(*m_session, wyd, false, nullptr), 0);
        QCoreApplication::processEvents();
        delete poll; // nothing to wait for
        QVERIFY(!opened);
        QCOMPARE(m_messages.count(), 1);
        QVERIFY2(m_messages.last().text.startsWith(QString::fromUtf8(invoicing::kNoRateRefusal)) &&
                     m_messages.last().text.contains(QStringLiteral("MŁOT UDAROWY")),
                 qPrintable(m_messages.last().text));
        QCOMPARE(committed("SELECT COUNT(*) FROM FA_FA").toInt(), 0);
        QVERIFY(!m_session->trMain().hasPendingChanges());
    }

    // "Podgląd faktur wynajmu": without right 16 the rights message and nothing opens; with it and no
    // rental invoice "Brak faktur do podglądu!"; with one the screen browses them on "Faktury", and
    // deleting the last asks its question and removes it with its lines.
    void browsingAndDeleting()
    {
        db::Statement(
            tr(),
            QString("DELETE FROM OPERDOSTEP WHERE OPER_PK = %1 AND OPERDEFDOSTEP_PK = 16").arg(m_operator))
            .execute();
        tr().commit();
        QCOMPARE(ui::TfrmFakturaWynajem::browseRentalInvoices(*m_session, nullptr), 0);
        QCOMPARE(m_messages.count(), 1);
        QVERIFY(QApplication::activeModalWidget() == nullptr);
        test::grantRights(tr(), m_operator, {16});
        tr().commit();
        m_messages.clear();
        QCOMPARE(ui::TfrmFakturaWynajem::browseRentalInvoices(*m_session, nullptr), 0);
        QCOMPARE(m_messages.texts(), QStringList{QStringLiteral("Brak faktur do podglądu!")});

        const int wyd = savedRental();
        {
            db::invoicing::RentalInvoiceRequest rq;
            rq.wydPk = wyd;
            rq.magPk = 1;
            rq.today = QDate::currentDate();
            db::invoicing::InvoiceSaveRequest save;
            save.mode = db::invoicing::InvoiceMode::Rental;
            save.faPk = db::invoicing::openRentalInvoice(tr(), rq).faPk;
            save.magPk = 1;
            db::invoicing::saveInvoice(tr(), save);
            tr().commit();
        }
        m_messages.clear();
        bool shown = false;
        whenEditorShown([&](ui::TfrmFakturaWynajem* s) {
            shown = true;
            QCOMPARE(s->windowTitle(), QStringLiteral("Fakturowanie wynajmu"));
            QCOMPARE(s->pages()->currentWidget(), s->browsePage());
            QVERIFY(s->browsing());
            QCOMPARE(s->datasets().qrFaktury->rowCount(), 1);
            QVERIFY(
                !s->button(QStringLiteral("btnKont"))->isHidden()); // the buyer may be changed while browsing
            QVERIFY(s->button(QStringLiteral("btnDrukPK"))->isEnabled());
            test::screenshot(s, QStringLiteral("faktury-wynajmu-podglad.png"));
            m_messages.answer(Answer::Yes);
            QVERIFY(s->updateBar()->remove());
            QCOMPARE(m_messages.last().text, QString::fromUtf8(invoicing::kDeleteInvoiceQuestion));
            QVERIFY(s->datasets().qrFaktury->isEmpty());
            QTest::keyClick(s, Qt::Key_F10);
        });
        ui::TfrmFakturaWynajem::browseRentalInvoices(*m_session, nullptr);
        QVERIFY(shown);
        QCOMPARE(committed("SELECT COUNT(*) FROM FA_FA").toInt(), 0);
        QCOMPARE(committed("SELECT COUNT(*) FROM FA_PO").toInt(), 0);
        QCOMPARE(committed(QString("SELECT COUNT(*) FROM WYDP WHERE WYD_PK = %1").arg(wyd)).toInt(), 2);
    }
};

QTEST_MAIN(TestTfrmFakturaWynajem)
#include "tst_tfrmfakturawynajem.moc"
