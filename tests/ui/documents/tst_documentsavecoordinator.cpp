// The coordinator of the document screen's end on its own: OK through the save service, printing
// after the commit, refusals that keep the document, the employee's confirmation carried to the
// save, "Autoryzacja" only on the new document, and the rental's hooks disabled until given.

#include "core/documents/stockrules.h"
#include "db/dataset/dataset.h"
#include "support/documentfixture.h"
#include "support/documentscreenfixture.h"
#include "ui/documents/documentsavecoordinator.h"
#include "ui/documents/documentscreencontext.h"

#include <QDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace stelmar;
using Printout = db::documents::Printout;

class TestDocumentSaveCoordinator : public QObject
{
    Q_OBJECT

    std::unique_ptr<test::DocumentScreenFixture> m_f;
    std::unique_ptr<QPushButton> m_ok;
    int m_newDocument = 0;

    // A new document of the kind being made: its header posted, with `lines` lines of the drill.
    ui::DocumentSaveCoordinator* coordinator(const char* kind, int lines)
    {
        test::DocumentFixture f(m_f->tr());
        m_newDocument = f.draft(kind, 1, m_f->person, QDate::currentDate(), 1);
        for (int i = 0; i < lines; ++i)
            f.line(m_newDocument, m_f->drill, "0", "1", "5");
        ui::DocumentScreenContext& ctx = m_f->context(kind);
        ctx.ds().qrWyd->fetchAll();
        ctx.ds().qrWyd->locateKey(m_newDocument);
        ctx.newKey = m_newDocument;
        ctx.newStored = true;
        m_ok = std::make_unique<QPushButton>();
        auto* c = new ui::DocumentSaveCoordinator(ctx, m_f->page(), m_ok.get());
        c->updateControls(true, false);
        return c;
    }

    int number(int wydPk)
    {
        return m_f->committed(QStringLiteral("SELECT DOKUMENT FROM WYD WHERE WYD_PK = %1").arg(wydPk));
    }

    // A saved rental of yesterday with one line and its contract, committed.
    int savedRental()
    {
        test::DocumentFixture f(m_f->tr());
        const int saved = f.document("WYNAJEM", 1, m_f->person, QDate::currentDate().addDays(-1), 1);
        f.line(saved, m_f->drill, "0", "1", "5");
        f.contract(saved);
        m_f->tr().commit();
        return saved;
    }

private slots:
    void init() { m_f = std::make_unique<test::DocumentScreenFixture>(); }
    void cleanup()
    {
        m_f.reset();
        m_ok.reset();
    }

    // OK: the save numbers and commits the document, the printouts come after the commit (they
    // read it as every workstation does), the year is announced and the screen told to close.
    void okSavesAndPrintsAfterTheCommit()
    {
        ui::DocumentSaveCoordinator* c = coordinator("WYDANIE", 2);
        QSignalSpy finished(c, &ui::DocumentSaveCoordinator::finished);
        QSignalSpy saved(c, &ui::DocumentSaveCoordinator::documentSaved);
        QList<Printout> printed;
        int numberWhenPrinted = -1;
        c->setPrintHandler([&](const QList<Printout>& p) {
            printed = p;
            numberWhenPrinted = number(m_newDocument);
        });
        c->ok(true);
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.first().first().toInt(), int(QDialog::Accepted));
        QCOMPARE(saved.count(), 1);
        QCOMPARE(saved.first().first().toInt(), QDate::currentDate().year());
        QCOMPARE(number(m_newDocument), 1);
        QCOMPARE(numberWhenPrinted, 1);
        QCOMPARE(printed.size(), 1);
        QCOMPARE(printed.first().wydPk, m_newDocument);
        QCOMPARE(c->lastSave().numbering.number, 1);
        QCOMPARE(m_f->messages().count(), 0);
    }

    // What the save refuses, and work that cannot be posted, keep the document as it is: nothing
    // committed, the screen stays, OK usable again.
    void refusalsKeepTheDocument_data()
    {
        QTest::addColumn<int>("lines");
        QTest::addColumn<bool>("pendingPosted");
        QTest::addColumn<QString>("message");
        QTest::newRow("no lines") << 0 << true << QString::fromUtf8(documents::kNoLinesRefusal);
        QTest::newRow("work being typed refused") << 1 << false << "";
    }

    void refusalsKeepTheDocument()
    {
        QFETCH(int, lines);
        QFETCH(bool, pendingPosted);
        QFETCH(QString, message);
        ui::DocumentSaveCoordinator* c = coordinator("WYDANIE", lines);
        QSignalSpy finished(c, &ui::DocumentSaveCoordinator::finished);
        int asked = 0;
        c->setPendingWork([&] {
            ++asked;
            return pendingPosted;
        });
        c->ok(true);
        QCOMPARE(asked, 1);
        QCOMPARE(finished.count(), 0);
        QCOMPARE(number(m_newDocument), -1); // not even committed
        QVERIFY(m_ok->isEnabled());
        QVERIFY(!c->isSaving());
        if (message.isEmpty())
            QCOMPARE(m_f->messages().count(), 0);
        else
            QCOMPARE(m_f->messages().last().text, message);
    }

    // With confirmation demanded the new issue is saved from the lines page only through
    // "Autoryzacja" (OK there does nothing, F10 elsewhere asks first); a refused confirmation saves
    // nothing, a badge is stored with the document.
    void confirmationCarriedToTheSave_data()
    {
        QTest::addColumn<QString>("answer"); // "none": not confirmed
        QTest::addColumn<bool>("viaOkOnTheHeader");
        QTest::newRow("Autoryzacja, badge") << "CARD01" << false;
        QTest::newRow("Autoryzacja, refused") << "none" << false;
        QTest::newRow("OK on the header asks, badge") << "CARD01" << true;
    }

    void confirmationCarriedToTheSave()
    {
        QFETCH(QString, answer);
        QFETCH(bool, viaOkOnTheHeader);
        m_f->setParameter("AUTORYZACJA", "T");
        ui::DocumentSaveCoordinator* c = coordinator("WYDANIE", 1);
        int asked = 0;
        c->setAuthorizationHandler([&]() -> std::optional<QString> {
            ++asked;
            return answer == u"none" ? std::nullopt : std::optional<QString>(answer);
        });
        QVERIFY(c->authorizeButton()->isVisibleTo(m_f->page()));
        QVERIFY(c->authorizeButton()->isEnabled());
        QVERIFY(!m_ok->isEnabled());
        c->ok(true); // OK on the lines page: only "Autoryzacja" saves
        QCOMPARE(asked, 0);
        QCOMPARE(number(m_newDocument), -1);
        if (viaOkOnTheHeader)
            c->ok(false);
        else
            QTest::mouseClick(c->authorizeButton(), Qt::LeftButton);
        QCOMPARE(asked, 1);
        QCOMPARE(number(m_newDocument), answer == u"none" ? -1 : 1);
        if (answer != u"none")
            QCOMPARE(
                m_f->database()
                    .committedValue(
                        QStringLiteral("SELECT KARTA_MAGN FROM WYD WHERE WYD_PK = %1").arg(m_newDocument))
                    ->toString(),
                answer);
    }

    // "Autoryzacja" belongs to the new document: a saved one shown hides it.
    void authorizationHiddenOnASavedDocument()
    {
        m_f->setParameter("AUTORYZACJA", "P");
        test::DocumentFixture f(m_f->tr());
        const int saved = f.document("WYDANIE", 1, m_f->person, QDate::currentDate().addDays(-1), 1);
        f.line(saved, m_f->drill, "0", "1", "5");
        ui::DocumentSaveCoordinator* c = coordinator("WYDANIE", 1);
        QVERIFY(!c->authorizeButton()->isHidden());
        QVERIFY(m_f->ctx().ds().qrWyd->locateKey(saved));
        c->updateControls(false, true);
        QVERIFY(c->authorizeButton()->isHidden());
        QVERIFY(m_ok->isEnabled());
    }

    // The rental's invoice and receipt buttons are hooks: disabled without a handler; given one,
    // "Fakturuj" saves the contract shown and hands it to the invoice after the commit.
    void rentalHooks()
    {
        const int saved = savedRental();
        ui::DocumentSaveCoordinator* c = coordinator("WYNAJEM", 1);
        QVERIFY(m_f->ctx().ds().qrWyd->locateKey(saved));
        c->updateControls(false, true);
        for (const char* b : {"btnFaktura", "btnNowaFaktura", "btnParagon"})
            QVERIFY2(!c->button(QString::fromLatin1(b))->isEnabled(), b);
        int invoiced = 0;
        bool newInvoice = true;
        int numberThen = -1;
        c->setInvoiceHandler([&](int wydPk, bool fresh) {
            invoiced = wydPk;
            newInvoice = fresh;
            numberThen = number(wydPk);
        });
        c->setReceiptHandler([](int) {});
        c->updateControls(false, true);
        QVERIFY(c->button(QStringLiteral("btnParagon"))->isEnabled());
        // The new contract of this opening is not saved yet and another one is shown: invoicing
        // would save and bill the new one, not the one on the screen.
        for (const char* b : {"btnFaktura", "btnNowaFaktura"})
            QVERIFY2(!c->button(QString::fromLatin1(b))->isEnabled(), b);
        QVERIFY(!c->invoice());
        QVERIFY(!c->newInvoice());
        QCOMPARE(invoiced, 0);
        QVERIFY(m_f->messages().last().text.startsWith(
            QStringLiteral("Nowy dokument tego okna nie jest zapisany")));
        // The new contract shown: saved first, then invoiced.
        QVERIFY(m_f->ctx().ds().qrWyd->locateKey(m_newDocument));
        c->updateControls(false, true);
        for (const char* b : {"btnFaktura", "btnNowaFaktura"})
            QVERIFY2(c->button(QString::fromLatin1(b))->isEnabled(), b);
        QSignalSpy finished(c, &ui::DocumentSaveCoordinator::finished);
        QTest::mouseClick(c->button(QStringLiteral("btnFaktura")), Qt::LeftButton);
        QCOMPARE(invoiced, m_newDocument);
        QVERIFY(!newInvoice);
        QCOMPARE(numberThen, 2);
        QCOMPARE(finished.count(), 1);
    }

    // "Paragon" while a receipt is being sent (the handler's busy predicate): disabled, and a press
    // sends nothing; once it is done, enabled again and the press reaches the handler once.
    void receiptBusy()
    {
        const int saved = savedRental();
        ui::DocumentSaveCoordinator* c = coordinator("WYNAJEM", 1);
        QVERIFY(m_f->ctx().ds().qrWyd->locateKey(saved));
        bool busy = true;
        QList<int> sent;
        c->setReceiptHandler([&](int wydPk) { sent << wydPk; }, [&] { return busy; });
        c->updateControls(false, true);
        QPushButton* paragon = c->button(QStringLiteral("btnParagon"));
        QVERIFY(!paragon->isEnabled());
        QVERIFY(!c->fiscalReceipt());
        QVERIFY(sent.isEmpty());
        busy = false;
        c->updateControls(false, true);
        QVERIFY(paragon->isEnabled());
        QTest::mouseClick(paragon, Qt::LeftButton);
        QCOMPARE(sent, QList<int>{saved});
        QVERIFY(paragon->isEnabled()); // enabled again after the receipt
    }
};

QTEST_MAIN(TestDocumentSaveCoordinator)
#include "tst_documentsavecoordinator.moc"
