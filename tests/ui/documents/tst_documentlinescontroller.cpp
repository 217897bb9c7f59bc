// The lines page of the document screen on its own: a scanned tool becomes a line with its
// quantity, the line's rules on the bar's post, the outstanding loans of a return with days typed
// by hand, the picker again with multiple issue, and the collector's hook.

#include "core/documents/issuequantity.h"
#include "core/documents/stockrules.h"
#include "db/dataset/dataset.h"
#include "support/documentfixture.h"
#include "support/documentscreenfixture.h"
#include "ui/base/tdictionary.h"
#include "ui/base/tfrmmoja.h"
#include "ui/data/datagrid.h"
#include "ui/documents/documentlinescontroller.h"
#include "ui/documents/documentscreencontext.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace stelmar;
using State = db::Dataset::State;

namespace {

Decimal dec(const char* text)
{
    return *Decimal::fromString(QString::fromLatin1(text));
}

} // namespace

class TestDocumentLinesController : public QObject
{
    Q_OBJECT

    std::unique_ptr<test::DocumentScreenFixture> m_f;
    int m_pickerShown = 0;

    // The lines of a new document of the kind (its header posted, as when the lines page is shown).
    ui::DocumentLinesController* lines(const char* kind, int kontPk)
    {
        test::DocumentFixture f(m_f->tr());
        const int draft = f.draft(kind, 1, kontPk, QDate::currentDate(), 1);
        ui::DocumentScreenContext& ctx = m_f->context(kind);
        db::Dataset* h = ctx.ds().qrWyd;
        h->fetchAll();
        if (!h->locateKey(draft))
            qFatal("the draft is not in the list");
        ctx.newKey = draft;
        ctx.newStored = true;
        auto* controller = new ui::DocumentLinesController(ctx, m_f->page(), m_f->window());
        m_f->show();
        controller->entered();
        return controller;
    }

    // The picker answers as a scanner does: the code and Enter (an empty code closes it).
    void scanWhenPicked(ui::DocumentLinesController* c, const QStringList& codes)
    {
        m_pickerShown = 0;
        c->toolPicker()->aboutToShow = [this, codes](ui::TfrmMoja* picker) {
            const QString code = m_pickerShown < codes.size() ? codes.at(m_pickerShown) : QString();
            ++m_pickerShown;
            QTimer::singleShot(0, picker, [picker, code] {
                if (code.isEmpty()) {
                    picker->cancel();
                    return;
                }
                ui::DictionaryList* list = nullptr;
                if (auto* two = qobject_cast<ui::TfrmDictonaryExt*>(picker))
                    list = two->list(1);
                else
                    list = static_cast<ui::TfrmDictonary*>(picker)->list();
                QTest::keyClicks(list->filterEdit(), code);
                QTest::keyClick(list->filterEdit(), Qt::Key_Return);
                if (picker->isVisible())
                    picker->cancel();
            });
        };
    }

    static QString code(int narzPk) { return QStringLiteral("B%1").arg(narzPk); }
    QVariant line(const char* column) { return m_f->ctx().ds().qrWydP->value(QString::fromLatin1(column)); }
    Decimal lineDecimal(const char* column) { return line(column).value<Decimal>(); }

private slots:
    void init() { m_f = std::make_unique<test::DocumentScreenFixture>(); }
    void cleanup() { m_f.reset(); }

    // A scanned tool becomes a line: an issue one piece from the scanned lot at its price, posted
    // at once and kept in edit for the quantity; without stock none, not posted; a receipt one
    // piece of a new lot whose purchase price is typed (not the card's). The line shows its tool's
    // name and index at once.
    void pickedToolGetsItsQuantity_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("stock");
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("price");
        QTest::addColumn<bool>("posted");
        QTest::newRow("issue") << "WYDANIE" << true << "1"
                               << "5" << true;
        QTest::newRow("issue without stock") << "WYDANIE" << false << "0"
                                             << "0" << false;
        QTest::newRow("receipt") << "PRZYJECIE" << true << "1"
                                 << "0" << false;
    }

    void pickedToolGetsItsQuantity()
    {
        QFETCH(QString, kind);
        QFETCH(bool, stock);
        QFETCH(QString, quantity);
        QFETCH(QString, price);
        QFETCH(bool, posted);
        int tool = m_f->drill;
        if (!stock) {
            m_f->setParameter("WYDAJ_PONIZEJ_STANOW", "T");
            test::DocumentFixture f(m_f->tr());
            tool = f.tool(1, QStringLiteral("GWINTOWNIK M6"), false, "0");
        }
        ui::DocumentLinesController* c = lines(kind.toLatin1().constData(), m_f->person);
        scanWhenPicked(c, {code(tool)});
        QVERIFY(c->addLine());
        db::Dataset* l = m_f->ctx().ds().qrWydP;
        QCOMPARE(l->state(), posted ? State::Edit : State::Insert);
        QCOMPARE(line("NARZ_PK").toInt(), tool);
        const char* column = kind == u"PRZYJECIE" ? "PRZYCHOD" : "ROZCHOD";
        QCOMPARE(lineDecimal(column), dec(quantity.toLatin1().constData()));
        QCOMPARE(line("CENA_ZAKUPU").value<Decimal>(), dec(price.toLatin1().constData()));
        QCOMPARE(line("INDEKS").toString(), QStringLiteral("IDX-%1").arg(tool));
        QVERIFY2(m_f->page()
                     ->findChild<QLabel*>(QStringLiteral("lblNarzedzie"))
                     ->text()
                     .contains(QStringLiteral("IDX-%1").arg(tool)),
                 "the label names the index");
        QCOMPARE(m_f->window()->focusWidget(), c->quantityEditor());
        test::DocumentFixture f(m_f->tr());
        QCOMPARE(
            f.count(
                QStringLiteral("SELECT COUNT(*) FROM WYDP WHERE WYD_PK = %1").arg(m_f->ctx().newKey.toInt())),
            posted ? 1 : 0);
        QCOMPARE(m_f->messages().count(), 0);
    }

    // The picker shows the card's place, numbers, inspection date and tolerances, and on a
    // purchase correction the receipt number of each lot; the line grid shows prices with two
    // decimals.
    void pickerColumns_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("receiptNumber");
        QTest::newRow("purchase correction") << "KOREKTA_ZAKUPU" << true;
        QTest::newRow("issue") << "WYDANIE" << false;
    }

    void pickerColumns()
    {
        QFETCH(QString, kind);
        QFETCH(bool, receiptNumber);
        test::DocumentFixture f(m_f->tr());
        const int lot = f.receipt(1, m_f->mill, "3", "8.125", QDate::currentDate().addDays(-3));
        f.value(QStringLiteral("UPDATE WYD SET NR_PRZYCHODU = 'FV 7/2026' WHERE WYD_PK = "
                               "(SELECT WYD_PK FROM WYDP WHERE WYDP_PK = %1)")
                    .arg(lot));
        f.value(QStringLiteral(
                    "UPDATE NARZ SET POLOZENIE = 'R1-P2', NR_DKJ = 'DKJ 5', NR_KATALOG = 'K-77', "
                    "INDEKS_GMM = 'G-9', ODCHYLKA_DOLNA = 0.01, ODCHYLKA_GORNA = 0.02 WHERE NARZ_PK = %1")
                    .arg(m_f->mill));
        ui::DocumentLinesController* c = lines(kind.toLatin1().constData(), m_f->person);
        db::Dataset* picker = m_f->ctx().ds().qrNarz;
        picker->open();
        QVERIFY(picker->locateKey(QVariant(qlonglong(m_f->mill) * 4294967296LL + lot)));
        QCOMPARE(picker->value(QStringLiteral("NR_PRZYCHODU")).toString(), QStringLiteral("FV 7/2026"));
        QCOMPARE(picker->value(QStringLiteral("POLOZENIE")).toString(), QStringLiteral("R1-P2"));
        QCOMPARE(picker->value(QStringLiteral("NR_DKJ")).toString(), QStringLiteral("DKJ 5"));
        QCOMPARE(picker->value(QStringLiteral("NR_KATALOG")).toString(), QStringLiteral("K-77"));
        QCOMPARE(picker->value(QStringLiteral("INDEKS_GMM")).toString(), QStringLiteral("G-9"));
        QCOMPARE(picker->value(QStringLiteral("TERMIN_KONTROLI")).toDate(), QDate(2011, 5, 1));
        QCOMPARE(picker->value(QStringLiteral("ODCHYLKA_GORNA")).value<Decimal>().rescaled(2), dec("0.02"));
        for (const char* column : {"POLOZENIE", "NR_DKJ", "NR_KATALOG", "INDEKS_GMM", "TERMIN_KONTROLI",
                                   "ODCHYLKA_DOLNA", "ODCHYLKA_GORNA"})
            QVERIFY2(picker->columnWidth(QString::fromLatin1(column)) > 0, column);
        QCOMPARE(picker->columnWidth(QStringLiteral("NR_PRZYCHODU")) > 0, receiptNumber);
        // The lot picked: its price in the grid with two decimals.
        scanWhenPicked(c, {code(m_f->mill)});
        c->toolPicker()->aboutToShow = [lot](ui::TfrmMoja* dialog) {
            QTimer::singleShot(0, dialog, [dialog, lot] {
                auto* list = qobject_cast<ui::TfrmDictonaryExt*>(dialog)
                                 ? qobject_cast<ui::TfrmDictonaryExt*>(dialog)->list(1)
                                 : static_cast<ui::TfrmDictonary*>(dialog)->list();
                db::Dataset* ds = list->dataset();
                ds->fetchAll();
                for (int row = 0; row < ds->rowCount(); ++row)
                    if (ds->value(row, QStringLiteral("WYDP_PK_ZAKUP")).toInt() == lot)
                        ds->moveTo(row);
                dialog->ok();
            });
        };
        QVERIFY(c->addLine());
        QCOMPARE(line("WYDP_PK_ZAKUP").toInt(), lot);
        QVERIFY(m_f->ctx().ds().qrWydP->post());
        ui::DatasetModel* model = c->lineGrid()->datasetModel();
        const int column = m_f->ctx().ds().qrWydP->columnIndex(QStringLiteral("CENA_ZAKUPU"));
        const QString shown =
            model->data(model->index(m_f->ctx().ds().qrWydP->currentRow(), column), Qt::DisplayRole)
                .toString();
        QVERIFY2(shown == QStringLiteral("8,13") || shown == QStringLiteral("8.13"), qPrintable(shown));
    }

    // The bar's post (the dataset's own post) meets the line's rules: the text typed is taken
    // first; a refused line stays as typed with its message, more than the stock goes back to 1.
    void lineRulesOnPost_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("left");
        QTest::newRow("negative") << "-3"
                                  << "Ilość nie może być ujemna!"
                                  << "-3";
        QTest::newRow("four decimals") << "1,2345"
                                       << "Ilość może mieć najwyżej trzy miejsca po przecinku!"
                                       << "1.2345";
        QTest::newRow("more than the stock")
            << "12" << QString::fromUtf8(documents::kIssueQuantityRefusal) << "1";
        QTest::newRow("zero") << "0" << QString::fromUtf8(documents::kZeroQuantity) << "0";
        QTest::newRow("accepted") << "7"
                                  << ""
                                  << "7";
    }

    void lineRulesOnPost()
    {
        QFETCH(QString, typed);
        QFETCH(QString, message);
        QFETCH(QString, left);
        ui::DocumentLinesController* c = lines("WYDANIE", m_f->person);
        scanWhenPicked(c, {code(m_f->drill)});
        QVERIFY(c->addLine());
        auto* q = qobject_cast<QLineEdit*>(c->quantityEditor());
        QVERIFY(q);
        q->selectAll();
        QTest::keyClicks(q, typed);
        db::Dataset* l = m_f->ctx().ds().qrWydP;
        const bool posted = l->post();
        QCOMPARE(posted, message.isEmpty());
        if (!message.isEmpty()) {
            QVERIFY2(l->lastErrorText().startsWith(message), qPrintable(l->lastErrorText()));
            QCOMPARE(l->state(), State::Edit);
        }
        QCOMPARE(lineDecimal("ROZCHOD"), dec(left.toLatin1().constData()));
    }

    // A return reads its outstanding loans when its lines are shown; days typed on a unique tool's
    // row stay through "Zwróc wszystko" and go with the row; another party throws the rows away.
    void returnRowsAndTypedDays()
    {
        test::DocumentFixture f(m_f->tr());
        const QDate issued = QDate::currentDate().addDays(-10);
        const int issue = f.document("WYDANIE", 1, m_f->person, issued, 1);
        f.line(issue, m_f->gauge, "0", "1", "100");
        f.line(issue, m_f->drill, "0", "3", "5");
        const int other = f.person(QStringLiteral("NOWAK ADAM"));
        ui::DocumentLinesController* c = lines("ZWROT", m_f->person);
        db::Dataset* rows = m_f->ctx().ds().qrWydP_zwrot;
        QCOMPARE(rows->rowCount(), 2);
        QVERIFY(rows->locate(QStringLiteral("NARZ_PK"), QString::number(m_f->gauge),
                             db::Dataset::LocateMode::Exact));
        QCOMPARE(c->daysEdit()->text(), QStringLiteral("10"));
        c->daysEdit()->setFocus();
        c->daysEdit()->selectAll();
        QTest::keyClicks(c->daysEdit(), QStringLiteral("250"));
        QTest::keyClick(c->daysEdit(), Qt::Key_Return);
        c->returnEverything();
        const auto days = [&] {
            return f
                .value(QStringLiteral(
                           "SELECT LICZBA_DNI FROM WYDP_ZWROT WHERE ZWROT_WYD_PK = %1 AND NARZ_PK = %2")
                           .arg(m_f->ctx().newKey.toInt())
                           .arg(m_f->gauge))
                .toInt();
        };
        QCOMPARE(days(), 250);
        QCOMPARE(f.decimal(QStringLiteral("SELECT SUM(ZWRACA) FROM WYDP_ZWROT WHERE ZWROT_WYD_PK = %1")
                               .arg(m_f->ctx().newKey.toInt())),
                 dec("4"));
        // Entering the row again shows what was typed.
        rows->first();
        QVERIFY(rows->locate(QStringLiteral("NARZ_PK"), QString::number(m_f->gauge),
                             db::Dataset::LocateMode::Exact));
        QCOMPARE(c->daysEdit()->text(), QStringLiteral("250"));
        QCOMPARE(days(), 250);
        // Another party: the rows were the first one's.
        db::Dataset* h = m_f->ctx().ds().qrWyd;
        QVERIFY(h->edit());
        h->setValue(QStringLiteral("KONT_PK"), other);
        QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM WYDP_ZWROT WHERE ZWROT_WYD_PK = %1")
                             .arg(m_f->ctx().newKey.toInt())),
                 0);
        QCOMPARE(m_f->messages().count(), 0);
    }

    // With multiple issue the picker opens again after a line's quantity was taken with Enter,
    // until it is closed without a choice.
    void multipleIssueReopensThePicker()
    {
        m_f->setParameter("WIELOKROTNE_WYDAWANIE", "T");
        ui::DocumentLinesController* c = lines("WYDANIE", m_f->person);
        scanWhenPicked(c, {code(m_f->drill), code(m_f->mill)});
        QVERIFY(c->addLine());
        QTest::keyClicks(m_f->window()->focusWidget(), QStringLiteral("2"));
        QTest::keyClick(m_f->window()->focusWidget(), Qt::Key_Return);
        QTRY_COMPARE(m_pickerShown, 2);
        QTRY_COMPARE(m_f->ctx().ds().qrWydP->state(), State::Edit);
        QCOMPARE(line("NARZ_PK").toInt(), m_f->mill);
        QTest::keyClick(m_f->window()->focusWidget(), Qt::Key_Return);
        QTRY_COMPARE(m_pickerShown, 3); // closed without a choice: no more lines
        test::DocumentFixture f(m_f->tr());
        QCOMPARE(f.decimal(QStringLiteral("SELECT SUM(ROZCHOD) FROM WYDP WHERE WYD_PK = %1 AND NARZ_PK = %2")
                               .arg(m_f->ctx().newKey.toInt())
                               .arg(m_f->drill)),
                 dec("2"));
        QCOMPARE(
            f.count(
                QStringLiteral("SELECT COUNT(*) FROM WYDP WHERE WYD_PK = %1").arg(m_f->ctx().newKey.toInt())),
            2);
    }

    // "Kolektor" is the collector import's hook: disabled without one, and on kinds that take no
    // readings; given one, it receives the document and the lines are read again.
    void collectorHook_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("takesReadings");
        QTest::newRow("issue") << "WYDANIE" << true;
        QTest::newRow("return") << "ZWROT" << true;
        QTest::newRow("receipt") << "PRZYJECIE" << false;
    }

    void collectorHook()
    {
        QFETCH(QString, kind);
        QFETCH(bool, takesReadings);
        ui::DocumentLinesController* c = lines(kind.toLatin1().constData(), m_f->person);
        QVERIFY(!c->collectorButton()->isEnabled());
        int received = 0;
        c->setCollectorImport([&](QWidget*, int wydPk) {
            received = wydPk;
            test::DocumentFixture f(m_f->tr());
            f.line(wydPk, m_f->drill, kind == u"WYDANIE" ? "0" : "1", kind == u"WYDANIE" ? "1" : "0", "5");
            return true;
        });
        QCOMPARE(c->collectorButton()->isEnabled(), takesReadings);
        if (!takesReadings)
            return;
        QTest::mouseClick(c->collectorButton(), Qt::LeftButton);
        QCOMPARE(received, m_f->ctx().newKey.toInt());
        QCOMPARE(m_f->ctx().ds().qrWydP->rowCount(), 1);
    }
};

QTEST_MAIN(TestDocumentLinesController)
#include "tst_documentlinescontroller.moc"
