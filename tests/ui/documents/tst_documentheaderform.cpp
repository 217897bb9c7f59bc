// The header page of the document screen on its own: the new header's defaults, the party found
// by its typed name or a badge, the checks of leaving the header in their order, the question
// about an earlier date and the year of a numbered document.

#include "core/documents/stockrules.h"
#include "db/dataset/dataset.h"
#include "db/firebird/statement.h"
#include "support/documentfixture.h"
#include "support/documentscreenfixture.h"
#include "ui/base/basescreen.h"
#include "ui/documents/documentheaderform.h"
#include "ui/documents/documentscreencontext.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace stelmar;
using Answer = Messages::Answer;
using State = db::Dataset::State;

class TestDocumentHeaderForm : public QObject
{
    Q_OBJECT

    std::unique_ptr<test::DocumentScreenFixture> m_f;

    ui::DocumentHeaderForm* form(const char* kind,
                                 const DocumentAccess& access = test::DocumentScreenFixture::full())
    {
        ui::DocumentScreenContext& ctx = m_f->context(kind, access);
        auto* header = new ui::DocumentHeaderForm(ctx, m_f->page(), m_f->window());
        header->readLatestDate();
        return header;
    }

    QVariant value(const char* column) { return m_f->ctx().ds().qrWyd->value(QString::fromLatin1(column)); }

private slots:
    void init() { m_f = std::make_unique<test::DocumentScreenFixture>(); }
    void cleanup() { m_f.reset(); }

    // A new header starts at the latest document's date when that is later than today, and at the
    // place -1 when the places have it, else at the first place, whether the kind shows the place
    // or not; a return waits for the employee's places.
    void newHeaderDefaults_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("minusOne");
        QTest::addColumn<QVariant>("place");
        QTest::newRow("issue, place -1") << "WYDANIE" << true << QVariant(-1);
        QTest::newRow("issue, first place") << "WYDANIE" << false << QVariant(1);
        QTest::newRow("receipt, place -1") << "PRZYJECIE" << true << QVariant(-1);
        QTest::newRow("liquidation, first place") << "LIKWIDACJA" << false << QVariant(1);
        QTest::newRow("return waits") << "ZWROT" << true << QVariant();
    }

    void newHeaderDefaults()
    {
        QFETCH(QString, kind);
        QFETCH(bool, minusOne);
        QFETCH(QVariant, place);
        test::DocumentFixture f(m_f->tr());
        if (minusOne)
            db::Statement(m_f->tr(), QStringLiteral("INSERT INTO MIEJSCE (MIEJSCE_PK, NAZWA, AKTYWNE) "
                                                    "VALUES (-1, 'BEZ MIEJSCA', 'T')"))
                .execute();
        const QDate tomorrow = QDate::currentDate().addDays(1);
        const int later = f.document(kind.toLatin1().constData(), 1, m_f->person, tomorrow);
        f.line(later, m_f->drill, kind == u"WYDANIE" || kind == u"LIKWIDACJA" ? "0" : "1",
               kind == u"WYDANIE" || kind == u"LIKWIDACJA" ? "1" : "0");
        m_f->tr().commit();
        ui::DocumentHeaderForm* header = form(kind.toLatin1().constData());
        QCOMPARE(header->latestDate(), tomorrow);
        QVERIFY(header->startNewHeader());
        QCOMPARE(m_f->ctx().ds().qrWyd->state(), State::Insert);
        QCOMPARE(value("DATA").toDate(), tomorrow);
        QCOMPARE(value("MIEJSCE_PK").isNull(), place.isNull());
        if (!place.isNull())
            QCOMPARE(value("MIEJSCE_PK").toInt(), place.toInt());
        QCOMPARE(m_f->ctx().newKey, m_f->ctx().ds().qrWyd->keyValue());
    }

    // A typed name and Enter find the person: key, name, address and badge are taken, the focus
    // goes to the date.
    void typedNameFindsParty()
    {
        ui::DocumentHeaderForm* header = form("WYDANIE");
        QSignalSpy taken(header, &ui::DocumentHeaderForm::partyTaken);
        QVERIFY(header->startNewHeader());
        m_f->show();
        header->partyEdit()->setFocus();
        QTest::keyClicks(header->partyEdit(), QStringLiteral("kow"));
        QTest::keyClick(header->partyEdit(), Qt::Key_Return);
        QCOMPARE(value("KONT_PK").toInt(), m_f->person);
        QCOMPARE(header->partyEdit()->text(), QStringLiteral("KOWALSKI JAN"));
        QCOMPARE(m_f->ctx().badge, QStringLiteral("CARD01"));
        QCOMPARE(taken.count(), 1);
        QCOMPARE(QApplication::focusWidget(), header->control(QStringLiteral("DATA")));
        // A name nobody has leaves the party as it was.
        header->partyEdit()->setFocus();
        header->partyEdit()->selectAll();
        QTest::keyClicks(header->partyEdit(), QStringLiteral("NIKT TAKI"));
        QTest::keyClick(header->partyEdit(), Qt::Key_Return);
        QCOMPARE(value("KONT_PK").toInt(), m_f->person);
        QCOMPARE(taken.count(), 1);
        QCOMPARE(m_f->messages().count(), 0);
    }

    // Leaving the header: the party, the place, the target warehouse, in that order; the first
    // missing one is said and gets the focus; all given, the header is posted.
    void leavingChecks_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("party");
        QTest::addColumn<QVariant>("place");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");
        QTest::newRow("no party") << "WYDANIE" << false << QVariant(1) << "Wybierz kontrahenta lub pracownika"
                                  << "ebNazwisko";
        QTest::newRow("receipt without party")
            << "PRZYJECIE" << false << QVariant(1) << "Wybierz kontrahenta lub pracownika"
            << "btnSlKont";
        QTest::newRow("no place") << "WYDANIE" << true << QVariant(0) << "Wybierz miejsce użytkowania"
                                  << "cbMiejsce";
        QTest::newRow("no target warehouse") << "Przeniesienie" << true << QVariant(1) << "Wybierz magazyn"
                                             << "cbMagazyn";
        QTest::newRow("posted") << "WYDANIE" << true << QVariant(1) << ""
                                << "";
    }

    void leavingChecks()
    {
        QFETCH(QString, kind);
        QFETCH(bool, party);
        QFETCH(QVariant, place);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        ui::DocumentHeaderForm* header = form(kind.toLatin1().constData());
        QVERIFY(header->startNewHeader());
        m_f->show();
        db::Dataset* h = m_f->ctx().ds().qrWyd;
        h->setValue(QStringLiteral("KONT_PK"), party ? QVariant(m_f->person) : QVariant());
        h->setValue(QStringLiteral("MIEJSCE_PK"), place);
        QCOMPARE(header->checkLeaving(), message.isEmpty());
        if (message.isEmpty()) {
            QCOMPARE(h->state(), State::Browse);
            QCOMPARE(m_f->messages().count(), 0);
            QVERIFY(m_f->ctx().newStored || h->keyValue() == m_f->ctx().newKey);
            return;
        }
        QCOMPARE(m_f->messages().last().text, message);
        QCOMPARE(h->state(), State::Insert);
        QVERIFY(QApplication::focusWidget());
        QCOMPARE(ui::BaseScreen::controlName(QApplication::focusWidget()), focus);
    }

    // A new document dated before the latest one asks; "Nie" puts the latest date back, "Tak"
    // keeps the date typed.
    void earlierDate_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::newRow("Nie") << false;
        QTest::newRow("Tak") << true;
    }

    void earlierDate()
    {
        QFETCH(bool, yes);
        test::DocumentFixture f(m_f->tr());
        const QDate latest = QDate::currentDate().addDays(2);
        f.line(f.document("WYDANIE", 1, m_f->person, latest), m_f->drill, "0", "1");
        m_f->tr().commit();
        ui::DocumentHeaderForm* header = form("WYDANIE");
        QVERIFY(header->startNewHeader());
        m_f->messages().answer(yes ? Answer::Yes : Answer::No);
        m_f->ctx().ds().qrWyd->setValue(QStringLiteral("DATA"), QDate::currentDate());
        QVERIFY(m_f->messages().last().text.startsWith(QStringLiteral("Uwaga data wczesniejsza")));
        QCOMPARE(value("DATA").toDate(), yes ? QDate::currentDate() : latest);
    }

    // A badge read while the header page is shown: a known code takes the person; an unknown one
    // is said by the serial reader only; with the page hidden nothing happens.
    void badgeRead_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("serial");
        QTest::addColumn<bool>("pageShown");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<int>("messages");
        QTest::newRow("known") << "CARD01" << true << true << true << 0;
        QTest::newRow("unknown, serial") << "CARD99" << true << true << false << 1;
        QTest::newRow("unknown, touch memory") << "CARD99" << false << true << false << 0;
        QTest::newRow("page hidden") << "CARD01" << true << false << false << 0;
    }

    void badgeRead()
    {
        QFETCH(QString, code);
        QFETCH(bool, serial);
        QFETCH(bool, pageShown);
        QFETCH(bool, taken);
        QFETCH(int, messages);
        ui::DocumentHeaderForm* header = form("WYDANIE");
        QVERIFY(header->startNewHeader());
        m_f->show();
        m_f->page()->setVisible(pageShown);
        header->badgeRead(code, serial);
        QCOMPARE(value("KONT_PK").toInt() == m_f->person, taken);
        QCOMPARE(m_f->messages().count(), messages);
        if (messages)
            QCOMPARE(m_f->messages().last().text,
                     QStringLiteral("Taki identyfikator nie został zdefiniowany w systemie!"));
    }

    // A numbered document cannot move into another year's series: its post is refused with the
    // years named and the header stays in edit.
    void numberedDocumentKeepsItsYear()
    {
        test::DocumentFixture f(m_f->tr());
        const int saved = f.document("WYDANIE", 1, m_f->person, QDate::currentDate());
        f.line(saved, m_f->drill, "0", "1");
        m_f->tr().commit();
        ui::DocumentHeaderForm* header = form("WYDANIE", DocumentAccess{true, true, true, {}});
        db::Dataset* h = m_f->ctx().ds().qrWyd;
        QVERIFY(h->locateKey(saved));
        QVERIFY(h->edit());
        m_f->messages().answer(Answer::Yes); // a date after the latest one is not asked about
        h->setValue(QStringLiteral("DATA"), QDate(QDate::currentDate().year() + 1, 1, 5));
        QVERIFY(!header->post());
        QVERIFY2(m_f->messages().last().text.contains(QString::number(QDate::currentDate().year() + 1)),
                 qPrintable(m_f->messages().last().text));
        QCOMPARE(h->state(), State::Edit);
        h->setValue(QStringLiteral("DATA"), QDate::currentDate());
        QVERIFY(header->post());
    }
};

QTEST_MAIN(TestDocumentHeaderForm)
#include "tst_documentheaderform.moc"
