#include "db/app/session.h"
#include "db/dataset/dataset.h"
#include "db/firebird/statement.h"
#include "db/invoicing/invoicedictionaries.h"
#include "print/reportrenderer.h"
#include "support/fakemessages.h"
#include "support/invoicefixture.h"
#include "support/keyboard.h"
#include "support/pdftext.h"
#include "support/testdatabase.h"
#include "support/xlsxcells.h"
#include "ui/data/databars.h"
#include "ui/data/datagrid.h"
#include "ui/data/gridexport.h"
#include "ui/invoicing/invoicedictionaries.h"
#include "ui/invoicing/tfrmrejestrfaktur.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPointer>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace stelmar;
using State = db::Dataset::State;

namespace {

const QDate kToday = QDate::currentDate();

template <class Screen> QPointer<Screen> show(Screen* screen)
{
    screen->show();
    screen->activateWindow();
    if (!QTest::qWaitForWindowActive(screen))
        qWarning("the screen is not active");
    return screen;
}

} // namespace

class TestInvoiceScreens : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<test::TestDatabase> m_db;
    std::unique_ptr<db::Session> m_session;
    test::FakeMessages m_messages;
    QTemporaryDir m_dir;
    int m_alfa = 0;
    int m_beta = 0;

    QString committedText(const QString& sql)
    {
        return m_db->committedValue(sql).value_or(QVariant()).toString().trimmed();
    }
    int committed(const QString& sql) { return m_db->committedValue(sql).value_or(QVariant()).toInt(); }

private slots:
    void init()
    {
        m_db = std::make_unique<test::TestDatabase>();
        auto& tr = m_db->transaction();
        test::InvoiceFixture fx(tr);
        m_alfa = fx.buyer(QStringLiteral("ALFA"));
        m_beta = fx.buyer(QStringLiteral("BETA"));
        fx.documents().document("WYDANIE", 1, m_beta, kToday); // a party with a document, no invoice
        const int t = fx.tool(1, QStringLiteral("FREZ"));
        const int lot = fx.stock(1, t, "100");
        const auto first = fx.sales(1, m_alfa, kToday, {{t, "2", "10", "0", lot}});
        fx.sales(1, m_alfa, kToday, {{t, "1", "5", "0", lot}});
        fx.correct(first.faPk, "I", {"1"}, kToday);
        tr.commit();
        m_messages.clear();
        m_session = std::make_unique<db::Session>(m_db->attachment(), m_db->transaction(), m_messages);
        m_session->warehouseKey = 1;
        m_session->workingDirectory = m_dir.path();
        m_session->oper.fullName = QStringLiteral("Nowak  Adam");
        m_session->company =
            QVariantMap{{QStringLiteral("NAZWA"), QStringLiteral("Zakłady Mechaniczne Łódź")},
                        {QStringLiteral("FIRMY_ID"), 1}};
    }
    void cleanup()
    {
        ui::setSavePathChooser({});
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_session.reset();
        m_db.reset();
    }

    void invoiceRegister()
    {
        QList<std::shared_ptr<const print::RenderedReport>> printed;
        auto s = show(new ui::TfrmRejestrFaktur(*m_session));
        s->setReportHandler([&printed](std::shared_ptr<const print::RenderedReport> r) { printed << r; });
        QCOMPARE(s->kindBox()->currentText(), QStringLiteral("Wszystkie"));
        QCOMPARE(s->fromEdit()->date(), kToday);
        QCOMPARE(s->toEdit()->date(), kToday);
        QCOMPARE(s->partyBox()->currentText(), QStringLiteral("Wszyscy"));
        // Everybody named on a movement document: BETA has a document but no invoice.
        QVERIFY(s->partyBox()->findText(QStringLiteral("BETA")) > 0);
        QVERIFY(s->partyBox()->findText(QStringLiteral("ALFA")) > 0);
        QVERIFY(!s->exportBox()->isChecked());
        test::screenshot(s, "rejestr.png");

        // A period the wrong way round.
        s->fromEdit()->setDate(kToday.addDays(1));
        s->ok();
        QVERIFY(m_messages.last().text.contains(QStringLiteral("późniejsza")));
        s->fromEdit()->setDate(kToday.addDays(-3));

        // Corrections only, to a spreadsheet first.
        s->kindBox()->setCurrentIndex(2);
        s->exportBox()->setChecked(true);
        QString proposed;
        const QString file = m_dir.filePath(QStringLiteral("Rejestr korekt.xlsx"));
        ui::setSavePathChooser([&proposed, file](QWidget*, const QString& p) {
            proposed = p;
            return file;
        });
        s->ok();
        QCOMPARE(QFileInfo(proposed).fileName(), QStringLiteral("Rejestr.xlsx"));
        QCOMPARE(printed.size(), 1);
        const QString pdf = m_dir.filePath(QStringLiteral("rejestr.pdf"));
        printed.first()->writePdf(pdf);
        const QString text = test::pdfText(pdf).simplified();
        QVERIFY(text.contains(QStringLiteral("Rejestr faktur: Korekty faktur VAT")));
        QVERIFY(text.contains(QString("1/FVK/%1 ALFA -10,00 -2,20 -12,20").arg(kToday.year())));
        QVERIFY(!text.contains(QString("1/FV/%1").arg(kToday.year())));
        QVERIFY(text.contains(QStringLiteral("Razem: -10,00 -2,20 -12,20")));
        const QList<QStringList> cells = test::xlsxCells(file, m_dir.path());
        QCOMPARE(cells.size(), 2);
        QCOMPARE(cells[1].mid(2),
                 (QStringList{QString("1/FVK/%1").arg(kToday.year()), "ALFA", "-10.00", "-2.20", "-12.20"}));

        // BETA has no invoice: an empty register with sums of zero.
        auto again = show(new ui::TfrmRejestrFaktur(*m_session));
        again->setReportHandler([&printed](std::shared_ptr<const print::RenderedReport> r) { printed << r; });
        again->partyBox()->setCurrentIndex(again->partyBox()->findText(QStringLiteral("BETA")));
        again->ok();
        printed.last()->writePdf(pdf);
        QVERIFY(test::pdfText(pdf).simplified().contains(QStringLiteral("Razem: 0,00 0,00 0,00")));
    }

    // The rates: five in code order; name, percentage and activity change; a percentage outside
    // 0..100 is refused; OK commits.
    void vatRates()
    {
        auto s = show(new ui::TfrmRejVat_stawki(*m_session));
        db::Dataset* ds = s->qrStawki();
        QCOMPARE(s->windowTitle(), QStringLiteral("Definiowanie stawek rejestru VAT"));
        QCOMPARE(ds->rowCount(), 5);
        QStringList codes;
        for (int r = 0; r < ds->rowCount(); ++r)
            codes << ds->value(r, "KOD_STAWKI").toString().trimmed();
        QCOMPARE(codes, (QStringList{"A", "B", "C", "D", "E"}));
        QVERIFY(!s->updateBar()->action(ui::UpdateBar::Insert)->isVisible());
        QVERIFY(!s->updateBar()->action(ui::UpdateBar::Delete)->isVisible());
        QVERIFY(!ds->isColumnEditable("KOD_STAWKI"));
        QVERIFY(!ds->isColumnEditable("ZWOLNIONA"));
        QVERIFY(ds->edit());
        auto* percent = static_cast<QLineEdit*>(s->control("STAWKA"));
        percent->setFocus();
        percent->selectAll();
        QTest::keyClicks(percent, "150");
        QVERIFY(!ds->post());
        QVERIFY(ds->lastErrorText().contains(QStringLiteral("między 0 a 100")));
        percent->selectAll();
        QTest::keyClicks(percent, "23");
        auto* name = static_cast<QLineEdit*>(s->control("NAZWA"));
        name->selectAll();
        QTest::keyClicks(name, "23");
        QVERIFY(ds->post());
        test::screenshot(s, "stawki.png");
        s->ok();
        QCOMPARE(committedText(
                     "SELECT NAZWA || '/' || CAST(STAWKA AS INTEGER) FROM STAWKI_VAT WHERE KOD_STAWKI = 'A'"),
                 QStringLiteral("23/23"));
    }

    // The payment methods: one added, one named on invoices kept with a Polish refusal.
    void paymentMethods()
    {
        auto s = show(new ui::TfrmFaKar_sposobzap(*m_session));
        db::Dataset* ds = s->query();
        QCOMPARE(ds->rowCount(), 2);
        s->updateBar()->action(ui::UpdateBar::Insert)->trigger();
        QTest::keyClicks(static_cast<QLineEdit*>(s->control("NAZWA")), "Karta kredytowa");
        QVERIFY(ds->post());
        QVERIFY(ds->locate("NAZWA", "Przelew"));
        m_messages.answer(Messages::Answer::Ok);
        s->updateBar()->action(ui::UpdateBar::Delete)->trigger();
        QCOMPARE(m_messages.last().text, QString::fromUtf8(db::invoicing::kPaymentMethodInUse));
        QVERIFY(ds->locate("NAZWA", "Przelew"));
        s->ok();
        QCOMPARE(committed("SELECT COUNT(*) FROM FA_SPOSOB_ZAP"), 3);
        QCOMPARE(committedText("SELECT NAZWA FROM FA_SPOSOB_ZAP WHERE NAZWA STARTING WITH 'Karta'"),
                 QStringLiteral("Karta kredytowa"));
    }

    // The own company and its bank accounts: on "Banki" the bars act on the accounts.
    void companyAndBanks()
    {
        auto s = show(new ui::TfrmKarFirmy(*m_session));
        QCOMPARE(s->windowTitle(), QStringLiteral("Nazwa prowadzonej firmy"));
        QVERIFY(s->qrFirmy()->rowCount() >= 1);
        s->pages()->setCurrentWidget(s->banksPage());
        QCoreApplication::processEvents();
        QCOMPARE(s->updateBar()->dataset(), s->qrBanki());
        s->updateBar()->action(ui::UpdateBar::Insert)->trigger();
        QCoreApplication::processEvents();
        QCOMPARE(s->pages()->currentWidget(), s->banksPage());
        QCOMPARE(s->qrBanki()->state(), State::Insert);
        QCOMPARE(s->qrFirmy()->state(), State::Browse);
        QTest::keyClicks(static_cast<QLineEdit*>(s->control("BANK")), "PKO BP");
        QTest::keyClicks(static_cast<QLineEdit*>(s->control("KONTO")), "11 1020 0000 0000 0000 0000 0001");
        QVERIFY(s->qrBanki()->post());
        test::screenshot(s, "banki.png");
        s->pages()->setCurrentWidget(s->dataPage());
        QCoreApplication::processEvents();
        QCOMPARE(s->updateBar()->dataset(), s->qrFirmy());
        s->ok();
        QCOMPARE(committedText("SELECT BANK || '/' || DOMYSLNE FROM FIRMY_BANKI"),
                 QStringLiteral("PKO BP/T"));
        QCOMPARE(committed("SELECT FIRMY_PK FROM FIRMY_BANKI"), 1);
    }
};

QTEST_MAIN(TestInvoiceScreens)
#include "tst_invoicescreens.moc"
