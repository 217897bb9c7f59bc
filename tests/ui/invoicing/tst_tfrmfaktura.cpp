#include "core/documents/issuequantity.h"
#include "core/invoicing/invoicerules.h"
#include "db/app/session.h"
#include "db/dataset/dataset.h"
#include "db/firebird/statement.h"
#include "db/invoicing/invoices.h"
#include "print/reportrenderer.h"
#include "support/fakemessages.h"
#include "support/invoicefixture.h"
#include "support/keyboard.h"
#include "support/pdftext.h"
#include "support/testdatabase.h"
#include "support/testoperators.h"
#include "ui/base/tdictionary.h"
#include "ui/data/databars.h"
#include "ui/data/datagrid.h"
#include "ui/data/dbcontrols.h"
#include "ui/employees/tfrmkarkont.h"
#include "ui/invoicing/correctionpage.h"
#include "ui/invoicing/tfrmfaktura.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace stelmar;
using State = db::Dataset::State;
using Mode = ui::TfrmFaktura::Mode;

namespace {

const QDate kToday = QDate::currentDate();

// Answers the picker once it is shown: the row of that key, or Cancel for an invalid key.
void answerPicker(ui::TDictionary* dictionary, const QVariant& key)
{
    dictionary->aboutToShow = [key](ui::TfrmMoja* dialog) {
        QTimer::singleShot(0, dialog, [dialog, key] {
            auto* picker = static_cast<ui::TfrmDictonary*>(dialog);
            db::Dataset* ds = picker->list()->dataset();
            if (key.isValid() && ds->locateKey(key))
                picker->ok();
            else
                picker->cancel();
        });
    };
}

qint64 pickerKey(int narzPk, int lot)
{
    return qint64(narzPk) * 4294967296LL + lot;
}

void typeInto(QWidget* w, const QString& text)
{
    w->setFocus();
    if (auto* edit = qobject_cast<QLineEdit*>(w))
        edit->selectAll();
    QTest::keyClicks(w, text);
}

void enter(QWidget* w)
{
    QTest::keyClick(w, Qt::Key_Return);
}

} // namespace

class TestTfrmFaktura : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<test::TestDatabase> m_db;
    std::unique_ptr<db::Session> m_session;
    test::FakeMessages m_messages;
    int m_buyer = 0;
    int m_frez = 0;
    int m_lotFrez = 0;
    int m_klucz = 0;
    int m_lotKlucz = 0;
    int m_noRate = 0;
    int m_lotNoRate = 0;
    QList<std::shared_ptr<const print::RenderedReport>> m_printed;
    int m_committedWhenPrinted = -1;

    int committed(const QString& sql) { return m_db->committedValue(sql).value_or(QVariant()).toInt(); }
    QString committedText(const QString& sql)
    {
        return m_db->committedValue(sql).value_or(QVariant()).toString().trimmed();
    }

    QPointer<ui::TfrmFaktura> openScreen(Mode mode)
    {
        auto* screen = new ui::TfrmFaktura(*m_session, mode);
        screen->setReportHandler([this](std::shared_ptr<const print::RenderedReport> report) {
            m_printed << report;
            m_committedWhenPrinted = committed("SELECT COUNT(*) FROM FA_FA WHERE NR > 0");
        });
        screen->setBuyerPicker([this](ui::TfrmFaktura& s) {
            db::Dataset* h = s.datasets().qrFaktury;
            h->setValue("KONT_PK", m_buyer);
            h->setValue("ID", QString("K%1").arg(m_buyer));
            h->setValue("NAZWA", QStringLiteral("ZAKŁAD MECHANICZNY"));
            h->setValue("MIASTO", QStringLiteral("Kraków"));
            return true;
        });
        screen->resize(1100, 720);
        screen->show();
        screen->activateWindow();
        if (!QTest::qWaitForWindowActive(screen))
            qWarning("the invoice screen is not active");
        return screen;
    }

    // A line typed as an accountant types it: the picker (F2), then quantity, price, discount and
    // description, each closed with Enter.
    void typeLine(ui::TfrmFaktura* s, qint64 key, const QString& quantity, const QString& price,
                  const QString& discount, const QString& description, bool byF2 = true)
    {
        answerPicker(s->goodsPicker(), key);
        if (byF2)
            QTest::keyClick(s->focusWidget() ? s->focusWidget() : static_cast<QWidget*>(s), Qt::Key_F2);
        QVERIFY(QTest::qWaitForWindowActive(s));
        QCoreApplication::processEvents();
        QWidget* rozchod = s->lineControl("ROZCHOD");
        QCOMPARE(s->focusWidget(), rozchod);
        QTest::keyClicks(rozchod, quantity);
        enter(rozchod);
        QCOMPARE(s->focusWidget(), s->lineControl("CENA_ZBYTU"));
        typeInto(s->lineControl("CENA_ZBYTU"), price);
        enter(s->lineControl("CENA_ZBYTU"));
        typeInto(s->lineControl("BONIFIKATA"), discount);
        enter(s->lineControl("BONIFIKATA"));
        QCOMPARE(s->focusWidget(), s->lineControl("OPIS_TOWARU"));
        QTest::keyClicks(s->lineControl("OPIS_TOWARU"), description);
        enter(s->lineControl("OPIS_TOWARU"));
    }

private slots:
    void init()
    {
        m_db = std::make_unique<test::TestDatabase>();
        auto& tr = m_db->transaction();
        test::InvoiceFixture fx(tr);
        fx.documents().valueRecords(true);
        m_buyer = fx.buyer(QStringLiteral("ZAKŁAD MECHANICZNY"));
        m_frez = fx.tool(1, QStringLiteral("FREZ PALCOWY"));
        m_lotFrez = fx.stock(1, m_frez, "10", "4");
        m_klucz = fx.tool(1, QStringLiteral("KLUCZ"), 1);
        m_lotKlucz = fx.stock(1, m_klucz, "5", "2");
        m_noRate = fx.documents().tool(1, QStringLiteral("ŚRUBA"));
        m_lotNoRate = fx.stock(1, m_noRate, "5", "1");
        db::Statement(tr, "INSERT INTO FIRMY_BANKI (FIRMY_BANKI_PK, FIRMY_PK, BANK, KONTO, DOMYSLNE) VALUES "
                          "(1, 1, 'PKO BP', '11 1020 0000 0000 0000 0000 0001', 'T')")
            .execute();
        tr.commit();
        m_messages.clear();
        m_session = std::make_unique<db::Session>(m_db->attachment(), m_db->transaction(), m_messages);
        m_session->warehouseKey = 1;
        m_session->oper.fullName = QStringLiteral("Nowak  Adam");
        m_session->parameters.insert(QStringLiteral("EWIDENCAJA_WARTOSCIOWA"), QStringLiteral("T"));
        m_session->company =
            QVariantMap{{QStringLiteral("NAZWA"), QStringLiteral("Zakłady Mechaniczne Łódź")},
                        {QStringLiteral("FIRMY_ID"), 1}};
        m_printed.clear();
        m_committedWhenPrinted = -1;
    }
    void cleanup()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_session.reset();
        m_db.reset();
    }

    // A sales invoice typed with the keyboard: header, two lines, F10. Saved in one transaction,
    // printed after the commit, and the screen closes.
    void salesInvoiceByKeyboard()
    {
        QPointer<ui::TfrmFaktura> s = openScreen(Mode::Sales);
        QCOMPARE(s->windowTitle(), QStringLiteral("Fakturowanie - wystawianie faktury VAT"));
        QCOMPARE(s->datasets().qrFaktury->state(), State::Insert);
        QCOMPARE(s->focusWidget(), s->control("DATA_FAKTURY"));
        QVERIFY(!s->correctionPage()->isVisibleTo(s));
        QVERIFY(!s->control("KOREKTA_RODZAJ")->isVisibleTo(s));
        // The default bank account is chosen.
        QCOMPARE(s->datasets().qrFaktury->value("FIRMY_BANKI_PK").toInt(), 1);
        QTest::keyClick(s, Qt::Key_F3);
        QCOMPARE(s->focusWidget(), s->control("ODBIORCA_NAZWA"));
        QTest::keyClicks(s->control("ODBIORCA_NAZWA"), "Magazyn centralny");
        // The payment method: first in the list (by name), chosen with the keyboard.
        auto* payment = static_cast<QComboBox*>(s->control("SPOSOB_ZAP_PK"));
        payment->setFocus();
        QTest::keyClick(payment, Qt::Key_Down);
        QVERIFY(!s->datasets().qrFaktury->value("SPOSOB_ZAP_PK").isNull());
        test::screenshot(s, "faktura-dane.png");

        // The lines page asks for the first tool at once.
        answerPicker(s->goodsPicker(), pickerKey(m_frez, m_lotFrez));
        s->pages()->setCurrentWidget(s->linesPage());
        QCoreApplication::processEvents();
        QVERIFY(QTest::qWaitForWindowActive(s));
        QCoreApplication::processEvents();
        QCOMPARE(s->focusWidget(), s->lineControl("ROZCHOD"));
        QTest::keyClicks(s->lineControl("ROZCHOD"), "3");
        enter(s->lineControl("ROZCHOD"));
        typeInto(s->lineControl("CENA_ZBYTU"), "10");
        enter(s->lineControl("CENA_ZBYTU"));
        typeInto(s->lineControl("BONIFIKATA"), "10");
        enter(s->lineControl("BONIFIKATA"));
        QCOMPARE(s->discountedPriceLabel()->text(), QStringLiteral("9,00"));
        QTest::keyClicks(s->lineControl("OPIS_TOWARU"), "fi 10");
        enter(s->lineControl("OPIS_TOWARU"));
        QCOMPARE(s->focusWidget(), s->button("btnTowar"));
        QCOMPARE(s->nettoLabel()->text(), QStringLiteral("27,00 zł"));
        QCOMPARE(s->bruttoLabel()->text(), QStringLiteral("32,94 zł"));

        typeLine(s, pickerKey(m_klucz, m_lotKlucz), "2", "5", "0", "");
        QCOMPARE(s->datasets().qrFakturyPoz->rowCount(), 2);
        QCOMPARE(s->nettoLabel()->text(), QStringLiteral("37,00 zł"));
        QCOMPARE(s->bruttoLabel()->text(), QStringLiteral("43,64 zł"));
        test::screenshot(s, "faktura-pozycje.png");
        QCOMPARE(committed("SELECT COUNT(*) FROM FA_PO"), 0); // nothing committed while typing

        QTest::keyClick(s, Qt::Key_F10);
        QVERIFY(s.isNull() || !s->isVisible());
        QCOMPARE(m_messages.count(), 0);
        const QString number = QString("1/FV/%1").arg(kToday.year());
        QCOMPARE(committedText("SELECT FAKTURA FROM FA_FA WHERE NR = 1"), number);
        QCOMPARE(committedText("SELECT ODBIORCA_NAZWA FROM FA_FA WHERE NR = 1"),
                 QStringLiteral("Magazyn centralny"));
        QCOMPARE(committed("SELECT COUNT(*) FROM FA_PO"), 2);
        QCOMPARE(
            committed("SELECT COUNT(*) FROM WYDP P JOIN WYD W ON W.WYD_PK = P.WYD_PK WHERE W.RODZAJ = 'FV'"),
            2);
        QCOMPARE(
            committed(QString("SELECT CAST(STAN_AKT AS INTEGER) FROM NARZ WHERE NARZ_PK = %1").arg(m_frez)),
            7);
        QCOMPARE(m_printed.size(), 1);
        QCOMPARE(m_committedWhenPrinted, 1); // printed after the commit
        QCOMPARE(m_printed.first()->pageCount(), 2);
    }

    // The refusals: no lines, no buyer (the focus on "Kontrahent"), a quantity above the stock, a
    // negative price, a discount above 100, a tool without a rate. Each keeps what was typed.
    void refusals()
    {
        QPointer<ui::TfrmFaktura> s = openScreen(Mode::Sales);
        s->ok();
        QCOMPARE(m_messages.last().text, QString::fromUtf8(invoicing::kNoLinesRefusal));
        QVERIFY(s->isVisible());

        answerPicker(s->goodsPicker(), pickerKey(m_frez, m_lotFrez));
        s->pages()->setCurrentWidget(s->linesPage());
        QCoreApplication::processEvents();
        QTest::keyClicks(s->lineControl("ROZCHOD"), "11");
        enter(s->lineControl("ROZCHOD"));
        typeInto(s->lineControl("CENA_ZBYTU"), "-1");
        enter(s->lineControl("CENA_ZBYTU"));
        enter(s->lineControl("BONIFIKATA"));
        enter(s->lineControl("OPIS_TOWARU"));
        QCOMPARE(m_messages.last().text, QStringLiteral("Cena zbytu nie może być ujemna."));
        QCOMPARE(s->focusWidget(), s->lineControl("CENA_ZBYTU"));
        typeInto(s->lineControl("CENA_ZBYTU"), "10");
        typeInto(s->lineControl("BONIFIKATA"), "150");
        enter(s->lineControl("BONIFIKATA"));
        enter(s->lineControl("OPIS_TOWARU"));
        QVERIFY(m_messages.last().text.startsWith(QStringLiteral("Bonifikata musi być między 0 a 100")));
        QCOMPARE(s->focusWidget(), s->lineControl("BONIFIKATA"));
        typeInto(s->lineControl("BONIFIKATA"), "0");
        enter(s->lineControl("BONIFIKATA"));
        enter(s->lineControl("OPIS_TOWARU"));
        QVERIFY2(m_messages.last().text.startsWith(QString::fromUtf8(documents::kIssueQuantityRefusal)),
                 qPrintable(m_messages.last().text));
        QCOMPARE(s->focusWidget(), s->lineControl("ROZCHOD"));
        test::screenshot(s, "faktura-stan.png");
        typeInto(s->lineControl("ROZCHOD"), "10");
        enter(s->lineControl("ROZCHOD"));
        enter(s->lineControl("CENA_ZBYTU"));
        enter(s->lineControl("BONIFIKATA"));
        enter(s->lineControl("OPIS_TOWARU"));
        QCOMPARE(s->datasets().qrFakturyPoz->state(), State::Browse);

        // A tool without a VAT rate: the message, no line.
        const int shown = m_messages.count();
        answerPicker(s->goodsPicker(), pickerKey(m_noRate, m_lotNoRate));
        QVERIFY(!s->pickGoods());
        QCOMPARE(m_messages.count(), shown + 1);
        QCOMPARE(m_messages.last().text, QString::fromUtf8(invoicing::kNoRateRefusal));
        QCOMPARE(s->datasets().qrFakturyPoz->rowCount(), 1);

        // No buyer, no payment method.
        s->ok();
        QCOMPARE(m_messages.last().text, QString::fromUtf8(invoicing::kNoBuyerRefusal));
        QCOMPARE(s->pages()->currentWidget(), s->headerPage());
        QCOMPARE(s->focusWidget(), s->button("btnKont"));
        s->pickBuyer();
        s->ok();
        QCOMPARE(m_messages.last().text, QString::fromUtf8(invoicing::kNoPaymentRefusal));
        QCOMPARE(s->focusWidget(), s->control("SPOSOB_ZAP_PK"));
        QCOMPARE(committed("SELECT COUNT(*) FROM FA_FA"), 0);
        // Esc asks before it throws the invoice away.
        m_messages.answer(Messages::Answer::No);
        QTest::keyClick(s, Qt::Key_Escape);
        QVERIFY(s->isVisible());
        m_messages.answer(Messages::Answer::Yes);
        QTest::keyClick(s, Qt::Key_Escape);
        QVERIFY(s.isNull() || !s->isVisible());
        QCOMPARE(committed("SELECT COUNT(*) FROM FA_PO"), 0);
    }

    // Another order: the lines first (F2 from the header), the second line from "Narzędzie" with
    // Enter, the first line corrected in place, then the buyer (F3 from the lines) and the payment
    // method, F10.
    void linesFirstThenHeader()
    {
        QPointer<ui::TfrmFaktura> s = openScreen(Mode::Sales);
        int pickers = 0;
        const auto countPickers = [&](qint64 key) {
            answerPicker(s->goodsPicker(), key);
            auto answer = s->goodsPicker()->aboutToShow;
            s->goodsPicker()->aboutToShow = [&pickers, answer](ui::TfrmMoja* dialog) {
                ++pickers;
                answer(dialog);
            };
        };
        countPickers(pickerKey(m_frez, m_lotFrez));
        QTest::keyClick(s->control("DATA_FAKTURY"), Qt::Key_F2);
        QVERIFY(QTest::qWaitForWindowActive(s));
        QCoreApplication::processEvents();
        QCOMPARE(pickers, 1); // one picker, not a second one from the page's first visit
        QCOMPARE(s->pages()->currentWidget(), s->linesPage());
        QCOMPARE(s->focusWidget(), s->lineControl("ROZCHOD"));
        QTest::keyClicks(s->lineControl("ROZCHOD"), "4");
        enter(s->lineControl("ROZCHOD"));
        typeInto(s->lineControl("CENA_ZBYTU"), "10");
        enter(s->lineControl("CENA_ZBYTU"));
        enter(s->lineControl("BONIFIKATA"));
        enter(s->lineControl("OPIS_TOWARU"));
        QCOMPARE(s->datasets().qrFakturyPoz->state(), State::Browse);
        QCOMPARE(s->focusWidget(), s->button("btnTowar"));

        // Enter on "Narzędzie" opens the picker for the next line.
        countPickers(pickerKey(m_klucz, m_lotKlucz));
        enter(s->button("btnTowar"));
        QVERIFY(QTest::qWaitForWindowActive(s));
        QCoreApplication::processEvents();
        QCOMPARE(pickers, 2);
        QTest::keyClicks(s->lineControl("ROZCHOD"), "2");
        enter(s->lineControl("ROZCHOD"));
        typeInto(s->lineControl("CENA_ZBYTU"), "5");
        enter(s->lineControl("CENA_ZBYTU"));
        enter(s->lineControl("BONIFIKATA"));
        enter(s->lineControl("OPIS_TOWARU"));
        QCOMPARE(s->datasets().qrFakturyPoz->rowCount(), 2);
        QCOMPARE(s->nettoLabel()->text(), QStringLiteral("50,00 zł"));

        // The first line corrected: its quantity typed over, Enter through the fields.
        s->datasets().qrFakturyPoz->first();
        typeInto(s->lineControl("ROZCHOD"), "3");
        enter(s->lineControl("ROZCHOD"));
        enter(s->lineControl("CENA_ZBYTU"));
        enter(s->lineControl("BONIFIKATA"));
        enter(s->lineControl("OPIS_TOWARU"));
        QCOMPARE(s->datasets().qrFakturyPoz->state(), State::Browse);
        QCOMPARE(s->nettoLabel()->text(), QStringLiteral("40,00 zł"));
        test::screenshot(s, "faktura-kolejnosc.png");

        // F3 from the lines: the buyer, and the header shown with the focus in it.
        QTest::keyClick(s->focusWidget(), Qt::Key_F3);
        QCOMPARE(s->datasets().qrFaktury->value("KONT_PK").toInt(), m_buyer);
        QCOMPARE(s->pages()->currentWidget(), s->headerPage());
        QCOMPARE(s->focusWidget(), s->control("ODBIORCA_NAZWA"));
        auto* payment = static_cast<QComboBox*>(s->control("SPOSOB_ZAP_PK"));
        payment->setFocus();
        QTest::keyClick(payment, Qt::Key_Down);
        QTest::keyClick(s->focusWidget(), Qt::Key_F10);
        QVERIFY(s.isNull() || !s->isVisible());
        QCOMPARE(m_messages.count(), 0);
        QCOMPARE(committed("SELECT COUNT(*) FROM FA_PO"), 2);
        QCOMPARE(committed("SELECT COUNT(*) FROM FA_FA WHERE NR = 1 AND NETTO = 40 AND BRUTTO = 47.3"), 1);
        QCOMPARE(
            committed(QString("SELECT CAST(STAN_AKT AS INTEGER) FROM NARZ WHERE NARZ_PK = %1").arg(m_frez)),
            7);
    }

    // Esc on a new invoice left as it came closes without a question; once something is typed
    // into the header, it asks first.
    void escapeOnUntouchedInvoice()
    {
        QPointer<ui::TfrmFaktura> s = openScreen(Mode::Sales);
        QTest::keyClick(s, Qt::Key_Escape);
        QVERIFY(s.isNull() || !s->isVisible());
        QCOMPARE(m_messages.count(), 0);

        s = openScreen(Mode::Sales);
        QTest::keyClicks(s->control("ODBIORCA_NAZWA"), "M");
        m_messages.answer(Messages::Answer::No);
        QTest::keyClick(s, Qt::Key_Escape);
        QCOMPARE(m_messages.count(), 1);
        QVERIFY(s->isVisible());
        m_messages.answer(Messages::Answer::Yes);
        QTest::keyClick(s, Qt::Key_Escape);
        QVERIFY(s.isNull() || !s->isVisible());
        QCOMPARE(committed("SELECT COUNT(*) FROM FA_FA"), 0);
    }

    // The buyer picked in the real contractor registry, opened as a picker.
    void buyerFromTheRegistry()
    {
        QPointer<ui::TfrmFaktura> s = openScreen(Mode::Sales);
        s->setBuyerPicker({});
        QTimer::singleShot(200, this, [this] {
            auto* registry = qobject_cast<ui::TfrmKarKont*>(QApplication::activeModalWidget());
            QVERIFY(registry);
            QVERIFY(registry->qrKar->locateKey(m_buyer));
            registry->ok();
        });
        QVERIFY(s->pickBuyer());
        db::Dataset* h = s->datasets().qrFaktury;
        QCOMPARE(h->value("KONT_PK").toInt(), m_buyer);
        QCOMPARE(h->value("NAZWA").toString().trimmed(), QStringLiteral("ZAKŁAD MECHANICZNY"));
        QCOMPARE(h->value("MIASTO").toString().trimmed(), QStringLiteral("Kraków"));
        m_messages.answer(Messages::Answer::Yes);
        s->reject();
    }

    // A quantity correction typed in: the kind, the invoice from the picker, the new values ("7"
    // where 5 was is undone, "-" gives 0), OK.
    void quantityCorrection()
    {
        int faPk = 0;
        {
            test::InvoiceFixture fx(m_db->transaction());
            faPk = fx.sales(1, m_buyer, kToday,
                            {{m_frez, "5", "10", "0", m_lotFrez}, {m_klucz, "2", "3", "0", m_lotKlucz}})
                       .faPk;
            m_db->transaction().commit();
        }
        QPointer<ui::TfrmFaktura> s = openScreen(Mode::Correction);
        QCOMPARE(s->windowTitle(), QStringLiteral("Fakturowanie - wystawianie faktury korygującej VAT"));
        QCOMPARE(s->focusWidget(), s->control("KOREKTA_RODZAJ"));
        QVERIFY(!s->button("btnNarz")->isEnabled());
        QVERIFY(!s->linesPage()->isVisibleTo(s) || s->pages()->indexOf(s->linesPage()) >= 0);
        QTest::keyClick(s->control("KOREKTA_RODZAJ"), Qt::Key_Down); // "I - korekta ilościowa"
        QCOMPARE(s->datasets().qrFaktury->value("KOREKTA_RODZAJ").toString(), QStringLiteral("I"));
        QVERIFY(s->button("btnNarz")->isEnabled());
        answerPicker(s->invoicePicker(), faPk);
        s->button("btnNarz")->click();
        QCoreApplication::processEvents();
        QCOMPARE(s->pages()->currentWidget(), s->correctionPage());
        QCOMPARE(s->datasets().qrFaktury->value("FAKTURA_KORYGOWANA").toString(),
                 QString("1/FV/%1").arg(kToday.year()));
        QCOMPARE(s->datasets().qrFaktury->value("KONT_PK").toInt(), m_buyer);
        ui::CorrectionPage* page = s->correctionPage();
        QCOMPARE(page->model()->rowCount(), 2);
        QCOMPARE(page->byloEdit()->text(), QStringLiteral("5"));
        QCOMPARE(s->focusWidget(), page->newValueEdit());
        page->newValueEdit()->selectAll();
        QTest::keyClicks(page->newValueEdit(), "7");
        QCOMPARE(page->newValueEdit()->text(), QStringLiteral("5")); // above "Było": undone
        page->newValueEdit()->selectAll();
        QTest::keyClicks(page->newValueEdit(), "-");
        QCOMPARE(page->newValueEdit()->text(), QStringLiteral("0"));
        page->newValueEdit()->selectAll();
        QTest::keyClicks(page->newValueEdit(), "3");
        enter(page->newValueEdit());
        QCOMPARE(page->model()->records().at(0).jest, Decimal::fromInt(3));
        QCOMPARE(page->byloEdit()->text(), QStringLiteral("2")); // the next line
        test::screenshot(s, "korekta.png");
        QTest::keyClick(s, Qt::Key_F10);
        QVERIFY2(s.isNull() || !s->isVisible(), qPrintable(m_messages.texts().join("|")));
        QCOMPARE(committedText("SELECT FAKTURA FROM FA_FA WHERE FA_TYPDOK_PK = 2"),
                 QString("1/FVK/%1").arg(kToday.year()));
        QCOMPARE(
            committed(
                "SELECT COUNT(*) FROM FA_PO P JOIN FA_FA F ON F.FA_PK = P.FA_PK WHERE F.FA_TYPDOK_PK = 2"),
            1);
        QCOMPARE(committed("SELECT CAST(PRZYCHOD AS INTEGER) FROM FA_PO P JOIN FA_FA F ON F.FA_PK = P.FA_PK "
                           "WHERE F.FA_TYPDOK_PK = 2"),
                 2);
        QCOMPARE(committedText("SELECT CAST(NETTO AS VARCHAR(30)) FROM FA_FA WHERE FA_TYPDOK_PK = 2"),
                 QStringLiteral("-20.0000"));
        QCOMPARE(
            committed(QString("SELECT CAST(STAN_AKT AS INTEGER) FROM NARZ WHERE NARZ_PK = %1").arg(m_frez)),
            7);
        QCOMPARE(m_printed.size(), 1);
    }

    // A new invoice with a line, given up with the bar's Cancel; then a saved invoice edited and
    // OK. The given-up invoice is gone with the rollback and must not be saved again (it made
    // every later OK fail with "Faktura ... nie istnieje").
    void givingUpANewInvoiceThenEditingASavedOne()
    {
        int fv1 = 0;
        {
            test::InvoiceFixture fx(m_db->transaction());
            fv1 = fx.sales(1, m_buyer, kToday, {{m_frez, "1", "10", "0", m_lotFrez}}).faPk;
            const int oper = test::addOperator(m_db->transaction(), {"KSIEGOWA", "sekret1"});
            test::grantRights(m_db->transaction(), oper, {16});
            m_db->transaction().commit();
            m_session->oper.key = oper;
        }
        QPointer<ui::TfrmFaktura> s = openScreen(Mode::Sales);
        answerPicker(s->goodsPicker(), pickerKey(m_klucz, m_lotKlucz));
        s->pages()->setCurrentWidget(s->linesPage());
        QVERIFY(QTest::qWaitForWindowActive(s));
        QCoreApplication::processEvents();
        QTest::keyClicks(s->lineControl("ROZCHOD"), "2");
        enter(s->lineControl("ROZCHOD"));
        typeInto(s->lineControl("CENA_ZBYTU"), "5");
        enter(s->lineControl("CENA_ZBYTU"));
        enter(s->lineControl("BONIFIKATA"));
        enter(s->lineControl("OPIS_TOWARU"));
        QCOMPARE(s->datasets().qrFakturyPoz->rowCount(), 1);
        s->pages()->setCurrentWidget(s->headerPage());
        QCoreApplication::processEvents();
        db::Dataset* h = s->datasets().qrFaktury;
        if (h->state() == State::Browse)
            s->updateBar()->action(ui::UpdateBar::Edit)->trigger();
        s->updateBar()->action(ui::UpdateBar::Cancel)->trigger();
        QCoreApplication::processEvents();
        QVERIFY(s->browsing());
        QVERIFY(h->locateKey(fv1));
        QCoreApplication::processEvents();
        s->pages()->setCurrentWidget(s->headerPage());
        s->updateBar()->action(ui::UpdateBar::Edit)->trigger();
        typeInto(s->control("NR_ZAMOWIENIA"), "ZAM-7");
        s->updateBar()->action(ui::UpdateBar::Post)->trigger();
        QCoreApplication::processEvents();
        QTest::keyClick(s, Qt::Key_F10);
        QVERIFY2(s.isNull() || !s->isVisible(), qPrintable(m_messages.texts().join("|")));
        QCOMPARE(committedText(QString("SELECT NR_ZAMOWIENIA FROM FA_FA WHERE FA_PK = %1").arg(fv1)),
                 QStringLiteral("ZAM-7"));
        QCOMPARE(committed("SELECT COUNT(*) FROM FA_FA"), 1);
    }

    // F10 takes "Powinno być" as the field shows it, as Enter would: a value the record could not
    // hold is refused with the screen kept (it saved the last value that could), an emptied field
    // means "Było" (it saved the value typed before).
    void correctionValueAsShown_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("four decimals") << "3,1234"
                                       << "Ilość może mieć najwyżej 3 miejsca po przecinku.";
        QTest::newRow("emptied") << "" << QString::fromUtf8(invoicing::kEmptyCorrectionRefusal);
    }
    void correctionValueAsShown()
    {
        QFETCH(QString, typed);
        QFETCH(QString, refusal);
        int fv1 = 0;
        {
            test::InvoiceFixture fx(m_db->transaction());
            fv1 = fx.sales(1, m_buyer, kToday, {{m_frez, "5", "10", "0", m_lotFrez}}).faPk;
            m_db->transaction().commit();
        }
        QPointer<ui::TfrmFaktura> s = openScreen(Mode::Correction);
        QTest::keyClick(s->control("KOREKTA_RODZAJ"), Qt::Key_Down); // "I - korekta ilościowa"
        answerPicker(s->invoicePicker(), fv1);
        s->button("btnNarz")->click();
        QCoreApplication::processEvents();
        QLineEdit* powinno = s->correctionPage()->newValueEdit();
        QCOMPARE(s->focusWidget(), powinno);
        powinno->selectAll();
        QTest::keyClicks(powinno, "3");
        powinno->selectAll();
        if (typed.isEmpty())
            QTest::keyClick(powinno, Qt::Key_Backspace);
        else
            QTest::keyClicks(powinno, typed);
        QCOMPARE(powinno->text(), typed);
        QTest::keyClick(s, Qt::Key_F10);
        QVERIFY(!s.isNull() && s->isVisible());
        QCOMPARE(m_messages.last().text, refusal);
        QCOMPARE(committed("SELECT COUNT(*) FROM FA_FA WHERE FA_TYPDOK_PK = 2"), 0);
        QCOMPARE(s->pages()->currentWidget(), s->correctionPage());
    }

    // The new invoice given up with the update bar's Cancel: the invoices of the warehouse, the
    // last one current; a corrected one is shown locked and cannot be edited or deleted.
    void browsingAndLocks()
    {
        int fv1 = 0;
        {
            test::InvoiceFixture fx(m_db->transaction());
            fv1 = fx.sales(1, m_buyer, kToday, {{m_frez, "5", "10", "0", m_lotFrez}}).faPk;
            fx.correct(fv1, "I", {"4"}, kToday);
            fx.sales(1, m_buyer, kToday, {{m_frez, "1", "10", "0", m_lotFrez}});
            const int oper = test::addOperator(m_db->transaction(), {"KSIEGOWA", "sekret1"});
            test::grantRights(m_db->transaction(), oper, {16});
            m_db->transaction().commit();
            m_session->oper.key = oper;
        }
        QPointer<ui::TfrmFaktura> s = openScreen(Mode::Sales);
        s->updateBar()->action(ui::UpdateBar::Cancel)->trigger();
        QCoreApplication::processEvents();
        QVERIFY(s->browsing());
        QCOMPARE(s->pages()->currentWidget(), s->browsePage());
        db::Dataset* h = s->datasets().qrFaktury;
        QCOMPARE(h->rowCount(), 2);
        QCOMPARE(h->value("FAKTURA").toString().trimmed(), QString("2/FV/%1").arg(kToday.year()));
        QVERIFY(s->button("btnDrukPK")->isEnabled());
        s->printInvoice();
        QCOMPARE(m_printed.size(), 1);
        // The corrected one.
        QVERIFY(h->locateKey(fv1));
        QCoreApplication::processEvents();
        QVERIFY(s->lockLabel()->text().contains(QStringLiteral("skorygowana")));
        QVERIFY(!h->canEdit());
        QVERIFY(!h->canDelete());
        test::screenshot(s, "faktury-blokada.png");
        s->pages()->setCurrentWidget(s->headerPage());
        QVERIFY(s->lockLabel()->isVisible());
        // The last one is deleted with its question; OK keeps the deletion.
        s->pages()->setCurrentWidget(s->browsePage());
        h->last();
        QCoreApplication::processEvents();
        QVERIFY(h->canDelete());
        m_messages.answer(Messages::Answer::Yes);
        s->updateBar()->action(ui::UpdateBar::Delete)->trigger();
        QCOMPARE(m_messages.last().caption, QString::fromUtf8(invoicing::kDeleteInvoiceCaption));
        QCOMPARE(h->rowCount(), 1);
        s->ok();
        QVERIFY(s.isNull() || !s->isVisible());
        QCOMPARE(committed("SELECT COUNT(*) FROM FA_FA WHERE FA_TYPDOK_PK = 1"), 1);
        QCOMPARE(
            committed(QString("SELECT CAST(STAN_AKT AS INTEGER) FROM NARZ WHERE NARZ_PK = %1").arg(m_frez)),
            6);
    }
};

QTEST_MAIN(TestTfrmFaktura)
#include "tst_tfrmfaktura.moc"
