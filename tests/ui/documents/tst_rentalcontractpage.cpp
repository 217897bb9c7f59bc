// The rental contract page on its own: the contract exists with its header, an empty deposit is
// refused on the contract page, and the party's price list prices the line being typed.

#include "db/dataset/dataset.h"
#include "support/documentfixture.h"
#include "support/documentscreenfixture.h"
#include "ui/documents/documentheaderform.h"
#include "ui/documents/documentlinescontroller.h"
#include "ui/documents/documentscreencontext.h"
#include "ui/documents/rentalcontractpage.h"

#include <QComboBox>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

using namespace stelmar;
using State = db::Dataset::State;

class TestRentalContractPage : public QObject
{
    Q_OBJECT

    std::unique_ptr<test::DocumentScreenFixture> m_f;
    ui::DocumentHeaderForm* m_header = nullptr;
    ui::DocumentLinesController* m_lines = nullptr;

    ui::RentalContractPage* page()
    {
        ui::DocumentScreenContext& ctx = m_f->context("WYNAJEM");
        auto* lines = new QWidget(m_f->page());
        auto* contract = new QWidget(m_f->page());
        m_header = new ui::DocumentHeaderForm(ctx, new QWidget(m_f->page()), m_f->window());
        m_lines = new ui::DocumentLinesController(ctx, lines, m_f->window());
        auto* rental = new ui::RentalContractPage(ctx, contract, *m_lines, m_header->partyPicker());
        connect(m_header, &ui::DocumentHeaderForm::partyTaken, rental, &ui::RentalContractPage::partyTaken);
        rental->openLists();
        m_f->show();
        return rental;
    }

    db::Dataset* contract() { return m_f->ctx().ds().qrNajem_Umowy; }

private slots:
    void init() { m_f = std::make_unique<test::DocumentScreenFixture>(); }
    void cleanup() { m_f.reset(); }

    // The header posted, its contract exists: a deposit of 0 and today's payment deadline.
    void contractWithItsHeader()
    {
        ui::RentalContractPage* rental = page();
        QVERIFY(m_header->startNewHeader());
        m_f->ctx().ds().qrWyd->setValue(QStringLiteral("KONT_PK"), m_f->person);
        QVERIFY(m_header->checkLeaving());
        QVERIFY(rental->ensureContract());
        test::DocumentFixture f(m_f->tr());
        const int key = m_f->ctx().newKey.toInt();
        QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM NAJEM_UMOWY WHERE WYD_PK = %1 AND KAUCJA = 0 "
                                        "AND TERMIN_ZAP = CURRENT_DATE")
                             .arg(key)),
                 1);
        // Once: a second call keeps the one contract.
        QVERIFY(rental->ensureContract());
        QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM NAJEM_UMOWY WHERE WYD_PK = %1").arg(key)), 1);
    }

    // An emptied deposit is refused where it is typed: the message, the contract page asked for,
    // the focus on the deposit, the contract still being edited; a deposit typed is posted.
    void emptyDepositRefused()
    {
        ui::RentalContractPage* rental = page();
        QSignalSpy asked(rental, &ui::RentalContractPage::contractPageRequested);
        QVERIFY(m_header->startNewHeader());
        m_f->ctx().ds().qrWyd->setValue(QStringLiteral("KONT_PK"), m_f->person);
        QVERIFY(m_header->checkLeaving());
        QVERIFY(rental->ensureContract());
        rental->entered();
        QCOMPARE(contract()->state(), State::Edit);
        contract()->setValue(QStringLiteral("KAUCJA"), QVariant());
        QVERIFY(!rental->postContract());
        QCOMPARE(m_f->messages().last().text, QStringLiteral("Pole kaucja jest puste!"));
        QCOMPARE(asked.count(), 1);
        QCOMPARE(m_f->window()->focusWidget(), rental->control(QStringLiteral("KAUCJA")));
        QCOMPARE(contract()->state(), State::Edit);
        QTest::keyClicks(rental->control(QStringLiteral("KAUCJA")), QStringLiteral("150"));
        QVERIFY(rental->postContract());
        test::DocumentFixture f(m_f->tr());
        QCOMPARE(f.decimal(QStringLiteral("SELECT KAUCJA FROM NAJEM_UMOWY WHERE WYD_PK = %1")
                               .arg(m_f->ctx().newKey.toInt())),
                 Decimal::fromInt(150));
    }

    // The party's price list is the lines' list: its unit is shown and the line being typed is
    // priced from it (0 where the list has no price of the tool).
    void partyListPricesTheLine()
    {
        test::DocumentFixture f(m_f->tr());
        const int day = f.rentalUnit(QStringLiteral("DOBA"));
        const int list = f.priceList(QStringLiteral("CENNIK A"), day);
        f.rentalPrice(list, m_f->drill, "12.5");
        f.setPartyPriceList(m_f->person, list);
        ui::RentalContractPage* rental = page();
        QVERIFY(m_header->startNewHeader());
        m_f->ctx().ds().qrWyd->setValue(QStringLiteral("KONT_PK"), m_f->person);
        QVERIFY(m_header->checkLeaving());
        m_lines->entered();
        db::Dataset* lines = m_f->ctx().ds().qrWydP;
        // The mill has no price in the list: 0.00, and the line keeps the list it had (none).
        for (const auto& [tool, price] : {std::pair{m_f->drill, "12.5"}, std::pair{m_f->mill, "0"}}) {
            const bool priced = tool == m_f->drill;
            QVERIFY(lines->insert());
            lines->setValue(QStringLiteral("WYD_PK"), m_f->ctx().newKey);
            lines->setValue(QStringLiteral("NARZ_PK"), tool);
            lines->setValue(QStringLiteral("ROZCHOD"), QVariant::fromValue(Decimal::fromInt(1)));
            rental->partyTaken(*db::documents::findParty(m_f->tr(), m_f->person));
            QCOMPARE(rental->priceList().toInt(), list);
            QCOMPARE(rental->unitLabel()->text(), QStringLiteral("DOBA"));
            QCOMPARE(rental->priceListBox()->currentText(), QStringLiteral("CENNIK A (DOBA)"));
            QCOMPARE(lines->state(), State::Browse); // priced and posted
            QCOMPARE(lines->value(QStringLiteral("NAJEM_CENA")).value<Decimal>(),
                     test::DocumentFixture::d(price));
            if (priced)
                QCOMPARE(lines->value(QStringLiteral("NAJEM_CENY_PK")).toInt(), list);
            else
                QVERIFY(lines->value(QStringLiteral("NAJEM_CENY_PK")).isNull());
        }
        QCOMPARE(m_f->messages().count(), 0);
    }
};

QTEST_MAIN(TestRentalContractPage)
#include "tst_rentalcontractpage.moc"
