// The employee register through its widgets: the current company's rows, a new employee's group,
// the rights, the identification code and its marker, locating by badge, the holdings printouts, the
// badge labels read back by a barcode reader, the export and OK handing the person back.

#include "core/app/messages.h"
#include "core/employees/pin.h"
#include "db/app/rights.h"
#include "db/app/session.h"
#include "db/dataset/dataset.h"
#include "db/employees/authorization.h"
#include "db/employees/employees.h"
#include "db/firebird/statement.h"
#include "print/reportrenderer.h"
#include "support/fakemessages.h"
#include "support/testdatabase.h"
#include "support/testoperators.h"
#include "ui/data/databars.h"
#include "ui/data/datagrid.h"
#include "ui/data/dbcontrols.h"
#include "ui/data/gridexport.h"
#include "ui/employees/registryreaders.h"
#include "ui/employees/tfrmautoryzacjapin.h"
#include "ui/employees/tfrmkarkont.h"
#include "ui/tools/toolsfixture.h"

#include <QApplication>
#include <QDateEdit>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace stelmar;
using State = db::Dataset::State;

namespace {

// Runs in the caller's transaction, so it also sees work not yet committed. A query without rows
// gives a null QVariant.
QVariant scalar(db::Transaction& tr, const QString& sql)
{
    db::Statement st(tr, sql);
    st.execute();
    return st.next() ? st.value(0) : QVariant();
}

// Inserts a KONT row for the form to find and returns the key that RETURNING hands back. The
// number KONT is the maximum over all companies plus one, and an empty table gives 1. No group is
// set and nothing is committed, so callers commit before they open the form.
int addEmployee(db::Transaction& tr, const QString& name, const QString& code = {},
                const QString& barcode = {}, int company = 1, const QString& id = QStringLiteral("P"))
{
    db::Statement st(
        tr, "INSERT INTO KONT (KONT_PK, KONT, ID, NAZWA, NAZWA2, KARTA_MAGN, BARCODE, FIRMY_ID, AKTYWNY) "
            "VALUES (gen_id(GEN_KONT_PK, 1), (select coalesce(max(KONT), 0) + 1 from KONT), :id, :n, "
            "'DZIAŁ NARZĘDZIOWNI', :c, :b, :f, 'T') RETURNING KONT_PK");
    st.bind("id", id).bind("n", name).bind("f", company);
    // An empty code is bound as a null QVariant, so the column holds NULL and not an empty string;
    // the same goes for the barcode below.
    st.bind("c", code.isEmpty() ? QVariant() : QVariant(code));
    st.bind("b", barcode.isEmpty() ? QVariant() : QVariant(barcode));
    st.execute();
    st.next();
    return st.value(0).toInt();
}

// Adds a document header in warehouse 1 and returns its key for addLine(). ROK is taken from the
// day, so 2026-03-10 gives 2026. Without a place the null QVariant leaves MIEJSCE_PK NULL, which
// the holdings by place depend on.
int addDocument(db::Transaction& tr, int kont, const QString& kind, bool outgoing, const QDate& day,
                const QVariant& place = {})
{
    db::Statement st(tr, "INSERT INTO WYD (WYD_PK, ROZCHOD, RODZAJ, KONT_PK, DATA, MAG_PK, ROK, MIEJSCE_PK) "
                         "VALUES (gen_id(GEN_WYD_PK, 1), :r, :k, :p, :d, 1, :y, :m) RETURNING WYD_PK");
    st.bind("r", outgoing ? "T" : "N").bind("k", kind).bind("p", kont).bind("d", day).bind("y", day.year());
    st.bind("m", place);
    st.execute();
    st.next();
    return st.value(0).toInt();
}

// Adds one line to the document wyd. Issued quantity goes to ROZCHOD and returned quantity to
// PRZYCHOD, so a return of two is "0", "2". The lot is the purchase line's key; left out, it is
// stored as NULL.
void addLine(db::Transaction& tr, int wyd, int narz, const QString& issued, const QString& received,
             const QString& price, const QVariant& lot = {})
{
    db::Statement st(
        tr, "INSERT INTO WYDP (WYDP_PK, WYD_PK, NARZ_PK, ROZCHOD, PRZYCHOD, CENA_ZAKUPU, WYDP_PK_ZAKUP) "
            "VALUES (gen_id(GEN_WYDP_PK, 1), :w, :n, :r, :p, :c, :l)");
    // Quantities and prices go from text straight to Decimal, so "12.50" does not pass through a
    // binary floating point value.
    const auto dec = [](const QString& t) { return QVariant::fromValue(Decimal::fromString(t).value()); };
    st.bind("w", wyd).bind("n", narz).bind("r", dec(issued)).bind("p", dec(received)).bind("c", dec(price));
    st.bind("l", lot);
    st.execute();
}

} // namespace

class TestTfrmKarKont : public QObject
{
    Q_OBJECT

private:
    // Database, session, messages and temporary folder; init() builds them anew, so no rows carry
    // over from one test to the next.
    test::ToolsFixture f;
    int m_operator = 0;
    // The last report the form handed over. Each printout replaces the one before, so a test must
    // read it before it presses the next print button.
    std::shared_ptr<const print::RenderedReport> m_report;

    // The session was built on this same transaction, so the form and the tests' own queries see
    // each other's uncommitted changes.
    db::Transaction& tr() { return f.db->transaction(); }

    // The operator at the program: level 0 (administrator) or 1, with the given rights.
    void logIn(int level, const QList<int>& rights)
    {
        // The login is the one the fixture has already put in session->oper, so only key and level
        // need to be set below.
        test::TestOperator op{QStringLiteral("ADAM"), QStringLiteral("sekret1")};
        op.level = level;
        m_operator = test::addOperator(tr(), op);
        test::grantRights(tr(), m_operator, rights);
        tr().commit();
        // The session is filled by hand, without a login dialog. This must come before open(),
        // which builds the form from the session.
        f.session->oper.key = m_operator;
        f.session->oper.level = level;
    }

    // Creates the form without a parent and shows it. Tests that do not finish with ok() must hand
    // it to close(), and that while the session still exists.
    ui::TfrmKarKont1* open()
    {
        auto* s = new ui::TfrmKarKont1(*f.session);
        // The handler captures this and moves the report into m_report, where the test can write
        // it to a PDF and read its text.
        s->setReportHandler(
            [this](std::shared_ptr<const print::RenderedReport> r) { m_report = std::move(r); });
        s->show();
        return s;
    }

    // Finds a widget by object name at any depth. A wrong name or type stops the program through
    // qFatal(), so callers can use the result without a null check.
    template <class W> static W* child(QWidget* s, const char* name)
    {
        W* w = s->findChild<W*>(QLatin1String(name));
        if (!w)
            qFatal("no %s", name);
        return w;
    }

    static void close(ui::TfrmKarKont1* s)
    {
        // The QPointer turns null if the form is destroyed while cancel() runs; deleting null then
        // does nothing.
        QPointer<ui::TfrmKarKont1> guard(s);
        // A pending edit, insert or search is cancelled first, so the form is deleted with its
        // dataset back in browsing.
        if (guard && guard->qrKar->state() != State::Browse)
            guard->qrKar->cancel();
        delete guard.data();
    }

private slots:
    void init()
    {
        f.setUp();
        // Without this a report kept from an earlier test would satisfy QVERIFY(m_report) even if
        // the button printed nothing.
        m_report.reset();
        // Badge mode is the default for these tests; marker() replaces it with its own mode before
        // it opens the form.
        f.session->parameters.insert(QStringLiteral("AUTORYZACJA"), QStringLiteral("T"));
    }
    // tearDown() delivers pending deferred deletes before it drops session and database, so a form
    // waiting for deleteLater() goes while both still exist.
    void cleanup() { f.tearDown(); }

    // Only the current company's rows are listed, by name; the title and pages are the register's.
    void listsTheCurrentCompanyOnly()
    {
        logIn(0, {1, 2, 3});
        addEmployee(tr(), QStringLiteral("ŻAK ADAM"));
        // Added after ŻAK on purpose of the order check below: rows listed in order of insertion
        // would fail it.
        addEmployee(tr(), QStringLiteral("ABACKI JAN"));
        // Company 2's row carries the badge code that is read further down, so the code does exist
        // in the table but must not be found.
        addEmployee(tr(), QStringLiteral("OBCY Z INNEJ FIRMY"), QStringLiteral("12345678"), {}, 2);
        tr().commit();
        auto* s = open();
        QCOMPARE(s->windowTitle(), QString("Kartoteka pracowników/kontrahentów"));
        // Everything is fetched before rowCount() is used, so the loop covers the whole list.
        s->qrKar->fetchAll();
        QStringList names;
        for (int row = 0; row < s->qrKar->rowCount(); ++row)
            names << s->qrKar->value(row, "NAZWA").toString();
        QVERIFY(names.contains("ABACKI JAN"));
        QVERIFY(names.contains("ŻAK ADAM"));
        QVERIFY(!names.contains("OBCY Z INNEJ FIRMY"));
        QVERIFY(names.indexOf("ABACKI JAN") < names.indexOf("ŻAK ADAM"));
        // Another company's badge finds nobody.
        s->qrKar->first();
        const QVariant first = s->qrKar->keyValue();
        s->badgeRead(QStringLiteral("12345678"));
        QCOMPARE(s->qrKar->keyValue(), first);
        // The employee register hides "Do faktury"; the base register shows it.
        QVERIFY(!s->pages()->isTabVisible(s->pages()->indexOf(s->invoicePage())));
        // "Obrót" and "&Obrót" are two separate pages that differ only in the accelerator mark, so
        // both titles are looked up exactly as written.
        for (const char* title : {"&Przeglądanie", "&Dane", "Obrót", "&Obrót", "Komentarz", "Kontakt"})
            QVERIFY2(s->pages()->isTabVisible(s->pages()->indexOf(s->page(QString::fromUtf8(title)))), title);
        QVERIFY(s->pages()->isTabVisible(s->pages()->indexOf(s->historyPage())));
        close(s);
        // The base form is only looked at, with no edit begun and no report printed, so it needs
        // neither open() nor close().
        auto* base = new ui::TfrmKarKont(*f.session);
        base->show();
        QCOMPARE(base->windowTitle(), QString("Kartoteka Kontrahentów"));
        QVERIFY(base->pages()->isTabVisible(base->pages()->indexOf(base->invoicePage())));
        delete base;
    }

    // A new employee typed in through the update bar: group "PRACOWNICY" when the company has it
    // (else its first group), the next number, the name in upper case without trailing blanks.
    void newEmployee_data()
    {
        QTest::addColumn<bool>("pracownicy");
        QTest::newRow("group PRACOWNICY exists") << true;
        QTest::newRow("no such group") << false;
    }
    void newEmployee()
    {
        QFETCH(bool, pracownicy);
        logIn(0, {1, 2, 3});
        if (pracownicy)
            tools_exec("INSERT INTO GRP_KONT (GRP_KONT_PK, NAZWA, FIRMY_ID) VALUES (40, 'PRACOWNICY', 1)");
        // This name sorts before the groups of company 1, so a search by name that ignored the
        // company would choose 41 and fail the test.
        tools_exec("INSERT INTO GRP_KONT (GRP_KONT_PK, NAZWA, FIRMY_ID) VALUES (41, 'AAA INNA FIRMA', 2)");
        tr().commit();
        // Worked out before the form opens, because afterwards the new row itself would raise the
        // maximum. It counts within company 1 only, unlike addEmployee().
        const int number = scalar(tr(), "select max(KONT) + 1 from KONT where FIRMY_ID = 1").toInt();
        auto* s = open();
        QVERIFY(s->updateBar()->insert());
        QCOMPARE(s->pages()->currentWidget(), s->dataPage());
        QWidget* id = s->fields().control("ID");
        // QTRY_COMPARE keeps processing events until the focus arrives, so the keys below are not
        // typed before the field is ready for them.
        QTRY_COMPARE(s->focusWidget(), id);
        QTest::keyClicks(id, "p-77");
        // Typed in lower case with three trailing blanks; the stored value must be "KOWALSKI JAN",
        // which checks both conversions at once.
        QTest::keyClicks(s->fields().control("NAZWA"), "kowalski jan   ");
        QVERIFY(s->updateBar()->post());
        // The key is read before ok() ends the work with the form; after that the test goes only
        // to the database.
        const int key = s->qrKar->keyValue().toInt();
        s->ok();
        db::Statement st(tr(), "select ID, NAZWA, GRP_KONT_FK, KONT, AKTYWNY, FIRMY_ID, MIASTO from KONT "
                               "where KONT_PK = :k");
        st.bind("k", key);
        st.execute();
        QVERIFY(st.next());
        QCOMPARE(st.value(0).toString(), QString("P-77"));
        QCOMPARE(st.value(1).toString(), QString("KOWALSKI JAN"));
        // Without "PRACOWNICY": the company's first group by name ("BILANS OTWARCIA"), never
        // another company's ("AAA INNA FIRMA").
        QCOMPARE(st.value(2).toInt(), pracownicy ? 40 : 16);
        QCOMPARE(st.value(3).toInt(), number);
        QCOMPARE(st.value(4).toString(), QString("T"));
        QCOMPARE(st.value(5).toInt(), 1);
    }

    // Rights 1, 2, 3 decide insert, edit and delete.
    void rights()
    {
        // Level 1 with right 2 alone: editing must be enabled, while insert (1) and delete (3)
        // stay disabled. One login so covers both a granted and a missing right.
        logIn(1, {2});
        addEmployee(tr(), QStringLiteral("NOWAK"));
        tr().commit();
        auto* s = open();
        QVERIFY(!s->updateBar()->action(ui::UpdateBar::Insert)->isEnabled());
        QVERIFY(s->updateBar()->action(ui::UpdateBar::Edit)->isEnabled());
        QVERIFY(!s->updateBar()->action(ui::UpdateBar::Delete)->isEnabled());
        close(s);
    }

    // Deleting asks "Czy na pewno chcesz usunąć ten rekord danych ?"; a person named on a document
    // stays, with the reason in Polish.
    void deletes()
    {
        logIn(0, {1, 2, 3});
        const int idle = addEmployee(tr(), QStringLiteral("BEZ DOKUMENTÓW"));
        const int busy = addEmployee(tr(), QStringLiteral("Z DOKUMENTEM"));
        addDocument(tr(), busy, "W", true, QDate(2026, 1, 5));
        tr().commit();
        auto* s = open();
        QVERIFY(s->qrKar->locateKey(idle));
        f.messages.answer(Messages::Answer::Ok);
        QVERIFY(s->updateBar()->remove());
        QCOMPARE(f.messages.last().text, QString("Czy na pewno chcesz usunąć ten rekord danych ?"));
        QVERIFY(s->qrKar->locateKey(busy));
        f.messages.answer(Messages::Answer::Ok);
        QVERIFY(!s->updateBar()->remove());
        QCOMPARE(f.messages.last().text, QString("Nie można usunąć: osoba występuje na dokumentach (1)."));
        s->ok();
        QCOMPARE(f.committedCount(
                     QString("select count(*) from KONT where KONT_PK in (%1, %2)").arg(idle).arg(busy)),
                 1);
    }

    // "wprowadź kod": administrators only; what the dialog answers becomes of KARTA_MAGN.
    void enterCode_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("read");
        // A null QVariant here means that KARTA_MAGN must end up NULL.
        QTest::addColumn<QVariant>("stored");
        // An empty text means no refusal, and the test derives from it that the dialog must have
        // been asked once.
        QTest::addColumn<QString>("message");
        const QString refused = QStringLiteral("Operator nie ma uprawnień administratora.");
        // The prepared answer would store NOWY1234, so if the dialog were reached in spite of the
        // level, the changed code would show it.
        QTest::newRow("level 1 refused")
            << 1 << int(ui::CodeEntry::Store) << "NOWY1234" << QVariant("STARY123") << refused;
        QTest::newRow("badge read") << 0 << int(ui::CodeEntry::Store) << "NOWY1234" << QVariant("NOWY1234")
                                    << "";
        QTest::newRow("serial dialog cancelled keeps")
            << 0 << int(ui::CodeEntry::Keep) << "" << QVariant("STARY123") << "";
        QTest::newRow("iButton dialog cancelled empties")
            << 0 << int(ui::CodeEntry::Clear) << "" << QVariant() << "";
    }
    void enterCode()
    {
        QFETCH(int, level);
        QFETCH(int, outcome);
        QFETCH(QString, read);
        QFETCH(QVariant, stored);
        QFETCH(QString, message);
        logIn(level, {1, 2, 3});
        const int kont = addEmployee(tr(), QStringLiteral("NOWAK"), QStringLiteral("STARY123"));
        tr().commit();
        auto* s = open();
        int asked = 0;
        // Stands in for the reader dialog: it counts the calls and gives the row's answer. The
        // captured locals outlive the form's use of it, as the click and ok() both happen in this
        // function.
        s->setCodeEntryDialog([&](QWidget*, const QString& mode) {
            ++asked;
            // QCOMPARE leaves its function with a plain return, which a lambda returning CodeEntry
            // cannot do. The inner void lambda takes it; a mismatch is recorded and the dialog
            // still answers.
            [&] { QCOMPARE(mode, QString("T")); }();
            return ui::CodeEntry{ui::CodeEntry::Outcome(outcome), read};
        });
        QVERIFY(s->qrKar->locateKey(kont));
        auto* button = child<QPushButton>(s, "btnWprowadzKod");
        // The button is enabled for a level 1 operator too; the refusal comes as a message after
        // the click.
        QVERIFY(button->isEnabled());
        QTest::mouseClick(button, Qt::LeftButton);
        // On refusal the count must be 0, so the level is checked before the dialog opens and not
        // after.
        QCOMPARE(asked, message.isEmpty() ? 1 : 0);
        // All messages are joined, so an extra one fails the comparison as well as a missing one.
        QCOMPARE(f.messages.texts().join('|'), message);
        s->ok();
        const QVariant now =
            scalar(tr(), QString("select KARTA_MAGN from KONT where KONT_PK = %1").arg(kont));
        // Null is compared on its own because toString() turns both NULL and an empty string into
        // the same empty text.
        QCOMPARE(now.isNull(), stored.isNull());
        if (!stored.isNull())
            QCOMPARE(now.toString(), stored.toString());
    }

    // The marker "kod wprowadzony" for codes of three characters and more; the code itself for
    // badges, never in PIN mode.
    void marker_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("marker");
        QTest::addColumn<QString>("shown");
        // Just under the limit of three: neither the marker nor the code is shown, even in badge
        // mode.
        QTest::newRow("two characters") << "T"
                                        << "AB" << false << "";
        QTest::newRow("three characters") << "T"
                                          << "ABC" << true << "ABC";
        QTest::newRow("badge") << "T"
                               << "EFCDAB8967452301" << true << "EFCDAB8967452301";
        // The marker tells that something is stored, while the label must stay empty.
        QTest::newRow("PIN mode") << "P"
                                  << "$argon2id$v=19$m=65536" << true << "";
        QTest::newRow("none") << "T"
                              << "" << false << "";
    }
    void marker()
    {
        QFETCH(QString, mode);
        QFETCH(QString, code);
        QFETCH(bool, marker);
        QFETCH(QString, shown);
        f.session->parameters.insert(QStringLiteral("AUTORYZACJA"), mode);
        logIn(0, {1, 2, 3});
        const int kont = addEmployee(tr(), QStringLiteral("NOWAK"), code);
        tr().commit();
        auto* s = open();
        QVERIFY(s->qrKar->locateKey(kont));
        // isVisible() is false for widgets on a tab that is not current, so the data page must be
        // in front before the marker is checked.
        s->turnTo(s->dataPage());
        QCOMPARE(child<QLabel>(s, "lblKodWprowadzony")->isVisible(), marker);
        QCOMPARE(child<QLabel>(s, "lblKod")->text(), shown);
        close(s);
    }

    // A badge read while browsing moves to its owner; a code nobody holds moves nowhere (not even
    // to a code that begins with it); while searching nothing moves.
    void locatesByBadge()
    {
        logIn(0, {1, 2, 3});
        const int a = addEmployee(tr(), QStringLiteral("ADAMSKI"), QStringLiteral("0000AAAA"));
        const int b = addEmployee(tr(), QStringLiteral("BORSUK"), QStringLiteral("0000BBBB"));
        const int c = addEmployee(tr(), QStringLiteral("CEGŁA"), QStringLiteral("0000CCCC"));
        tr().commit();
        auto* s = open();
        QVERIFY(s->qrKar->locateKey(a));
        s->badgeRead(QStringLiteral("0000CCCC\r\n"));
        QCOMPARE(s->qrKar->keyValue().toInt(), c);
        s->badgeRead(QStringLiteral("0000BB"));
        QCOMPARE(s->qrKar->keyValue().toInt(), c);
        s->badgeRead(QStringLiteral("0000BBBB"));
        QCOMPARE(s->qrKar->keyValue().toInt(), b);
        s->badgeRead(QStringLiteral("FFFFFFFF"));
        QCOMPARE(s->qrKar->keyValue().toInt(), b);
        QCOMPARE(f.messages.count(), 0);
        s->qrKar->enterSearch();
        s->badgeRead(QStringLiteral("0000AAAA"));
        QCOMPARE(s->qrKar->state(), State::Search);
        s->qrKar->cancel();
        close(s);
    }

    // "Wygeneruj nowy kod kreskowy": ten digits from GEN_BARCODE_KONT.
    void generatesBarcode()
    {
        logIn(0, {1, 2, 3});
        const int kont = addEmployee(tr(), QStringLiteral("NOWAK"));
        // The sequence is set to 41 and the next value is expected to be 42, padded with eight
        // zeros to ten digits.
        db::Statement(tr(), "ALTER SEQUENCE GEN_BARCODE_KONT RESTART WITH 41").execute();
        tr().commit();
        auto* s = open();
        QVERIFY(s->qrKar->locateKey(kont));
        QTest::mouseClick(child<QPushButton>(s, "btnNowyKod"), Qt::LeftButton);
        // The code is in the dataset right after the click; the query after ok() then shows that
        // it was also stored.
        QCOMPARE(s->qrKar->value("BARCODE").toString(), QString("0000000042"));
        s->ok();
        QCOMPARE(scalar(tr(), QString("select BARCODE from KONT where KONT_PK = %1").arg(kont)).toString(),
                 QString("0000000042"));
    }

    // Holdings on a day: per tool and purchase lot, issued minus returned, without assembled tools
    // and the kinds V, L, KZ; nothing before the first issue; "Stany/Miej." by place of use.
    void holdings()
    {
        logIn(0, {1, 2, 3});
        const int kont = addEmployee(tr(), QStringLiteral("NOWAK"));
        db::Statement(tr(), "INSERT INTO MIEJSCE (MIEJSCE_PK, NAZWA) VALUES (900, 'HALA B')").execute();
        const int w1 = addDocument(tr(), kont, "W", true, QDate(2026, 3, 10), 900);
        // Two lots of the same drill at different prices, 5 at 10.00 and 2 at 12.50, so the
        // holdings must keep them as two rows.
        addLine(tr(), w1, f.tools.drill, "5", "0", "10.00", 101);
        addLine(tr(), w1, f.tools.drill, "2", "0", "12.50", 102);
        addLine(tr(), w1, f.tools.assembled, "1", "0", "99.00");
        const int z = addDocument(tr(), kont, "Z", false, QDate(2026, 3, 12));
        // Two pieces go back to lot 101, which leaves 5 - 2 = 3 of it; lot 102 is untouched.
        addLine(tr(), z, f.tools.drill, "0", "2", "10.00", 101);
        // Each of these kinds issues seven mills. Any one of them counted as a holding would bring
        // "FREZ" into the printout.
        for (const char* kind : {"V", "L", "KZ"})
            addLine(tr(), addDocument(tr(), kont, kind, true, QDate(2026, 3, 11)), f.tools.mill, "7", "0",
                    "1.00");
        tr().commit();
        auto* s = open();
        QVERIFY(s->qrKar->locateKey(kont));

        // The day before the first issue: the report must still be made, with its title but no
        // tools.
        s->dayEdit()->setDate(QDate(2026, 3, 9));
        QTest::mouseClick(child<QPushButton>(s, "btnStany"), Qt::LeftButton);
        QVERIFY(m_report);
        m_report->writePdf(f.dir->filePath("przed.pdf"));
        QString text = test::pdfText(f.dir->filePath("przed.pdf")).simplified();
        QVERIFY2(text.contains("Stany narzędzi na dzień '2026.03.09'"), qPrintable(text));
        QVERIFY(!text.contains("WIERTŁO"));
        QCOMPARE(s->holdingsDataset()->rowCount(), 0);

        s->dayEdit()->setDate(QDate(2026, 3, 12));
        // Checked before the button is pressed, so changing the date alone must refresh the
        // holdings. The two rows are the two lots of the drill.
        QCOMPARE(s->holdingsDataset()->rowCount(), 2);
        QTest::mouseClick(child<QPushButton>(s, "btnStany"), Qt::LeftButton);
        m_report->writePdf(f.dir->filePath("stany.pdf"));
        text = test::pdfText(f.dir->filePath("stany.pdf")).simplified();
        // The return is dated the 12th, so the chosen day itself counts: 3 at 10.00 gives 30,00.
        // simplified() reduces the gaps between columns to single blanks, which lets a whole row
        // be compared as one text.
        QVERIFY2(text.contains("I-100 WIERTŁO FI 5 HSS, chwyt walcowy szt 3 10,00 30,00"), qPrintable(text));
        QVERIFY2(text.contains("I-100 WIERTŁO FI 5 HSS, chwyt walcowy szt 2 12,50 25,00"), qPrintable(text));
        // The sum of both lots, 30.00 + 2 * 12.50 = 55.00.
        QVERIFY(text.contains("Razem 55,00"));
        QVERIFY(text.contains("Potwierdzam zgodność - Podpis"));
        QVERIFY(!text.contains("ZESTAW"));
        QVERIFY(!text.contains("FREZ"));

        QTest::mouseClick(child<QPushButton>(s, "btnStanyMiejsca"), Qt::LeftButton);
        m_report->writePdf(f.dir->filePath("miejsca.pdf"));
        text = test::pdfText(f.dir->filePath("miejsca.pdf")).simplified();
        QVERIFY2(text.contains("Stany narzędzi wg miejsca użytkowania na dzień '2026.03.12'"),
                 qPrintable(text));
        QVERIFY(text.contains("HALA B"));
        // The return names no place: by place the person still holds all seven issued there.
        QVERIFY2(text.contains("szt 7 12,50 87,50"), qPrintable(text));

        QTest::mouseClick(child<QPushButton>(s, "btnKarta"), Qt::LeftButton);
        m_report->writePdf(f.dir->filePath("karta.pdf"));
        text = test::pdfText(f.dir->filePath("karta.pdf")).simplified();
        QVERIFY(text.contains("Karta pracownika"));
        QVERIFY(text.contains("Suma obrotów"));
        QCOMPARE(s->turnoverDataset()->isOpen(), true);
        s->turnoverDataset()->fetchAll();
        // Every line but the reservation's.
        QCOMPARE(s->turnoverDataset()->rowCount(), 6);
        close(s);
    }

    // "Kod kreskowy": a label per listed person, the barcode read back as the person's BARCODE.
    void badgeLabels()
    {
        logIn(0, {1, 2, 3});
        addEmployee(tr(), QStringLiteral("NOWAK ANNA"), {}, QStringLiteral("0000000123"), 1,
                    QStringLiteral("NA-1"));
        addEmployee(tr(), QStringLiteral("BEZ KODU"), {}, {});
        tr().commit();
        auto* s = open();
        s->qrKar->last();
        const QVariant current = s->qrKar->keyValue();
        QTest::mouseClick(child<QPushButton>(s, "btnKodKreskowy"), Qt::LeftButton);
        QVERIFY(m_report);
        QCOMPARE(s->qrKar->keyValue(), current);
        const QString read = test::barcodesOnFirstPage(*m_report, f.dir->path());
        QCOMPARE(read, QString("CODE-128:0000000123"));
        m_report->writePdf(f.dir->filePath("etykiety2.pdf"));
        const QString text = test::pdfText(f.dir->filePath("etykiety2.pdf")).simplified();
        QVERIFY(text.contains("Identyfikator: NA-1"));
        QVERIFY(text.contains("BEZ KODU"));
        QVERIFY(text.contains("Numer komputerowy:"));
        close(s);
    }

    // "Eksport": the listed rows into an .xlsx file; "Wydruk": the list.
    void exportAndList()
    {
        logIn(0, {1, 2, 3});
        addEmployee(tr(), QStringLiteral("NOWAK ANNA"));
        tr().commit();
        QString proposed;
        // The chooser is set outside the form and refers to the local variable proposed, so it is
        // replaced by an empty one at the end. Returning the path unchanged accepts the proposed
        // file.
        ui::setSavePathChooser([&proposed](QWidget*, const QString& path) {
            proposed = path;
            return path;
        });
        auto* s = open();
        f.session->workingDirectory = f.dir->path();
        QTest::mouseClick(child<QPushButton>(s, "btnEksport"), Qt::LeftButton);
        QVERIFY(proposed.endsWith("kartoteka_kontrahentow.xlsx"));
        // size() is 0 for a file that does not exist, so this checks both that the export was
        // written and that it is not empty.
        QVERIFY(QFileInfo(proposed).size() > 0);
        QTest::mouseClick(child<QPushButton>(s, "btnWydruk"), Qt::LeftButton);
        m_report->writePdf(f.dir->filePath("lista.pdf"));
        const QString text = test::pdfText(f.dir->filePath("lista.pdf")).simplified();
        QVERIFY(text.contains("Wydruk kartoteki kontrahentów"));
        QVERIFY(text.contains("NOWAK ANNA"));
        ui::setSavePathChooser({});
        close(s);
    }

    // OK hands the current person back and commits; a changed name leaves a history row.
    void okHandsThePersonBack()
    {
        logIn(0, {1, 2, 3});
        const int kont = addEmployee(tr(), QStringLiteral("NOWAK"));
        tr().commit();
        ui::EmployeeChoice chosen;
        // The call returns only when the form is finished, so the test's actions have to be handed
        // in through the callback and run from inside it.
        const int result = ui::openEmployeeRegistry(
            *f.session, nullptr,
            [&](ui::TfrmKarKont1& s) {
                // The zero timer delays the steps until the form's event loop runs. With &s as
                // context they are dropped if the form is destroyed first; kont is copied because
                // the callback has returned by then.
                QTimer::singleShot(0, &s, [&s, kont] {
                    QVERIFY(s.qrKar->locateKey(kont));
                    QVERIFY(s.updateBar()->edit());
                    auto* name = qobject_cast<QLineEdit*>(s.fields().control("NAZWA"));
                    // Selecting the old text makes the typed name replace it instead of being
                    // added to it.
                    name->selectAll();
                    QTest::keyClicks(name, "nowak-kowalska");
                    // There is no post() before this, so ok() itself must save the pending edit.
                    s.ok();
                });
            },
            &chosen);
        QCOMPARE(result, int(QDialog::Accepted));
        QCOMPARE(chosen.key, kont);
        QCOMPARE(chosen.name, QString("NOWAK-KOWALSKA"));
        // Counts committed rows only, so a change that was posted but not committed would give 0.
        QCOMPARE(f.committedCount(QString("select count(*) from KONT where NAZWA = 'NOWAK-KOWALSKA'")), 1);
        // The history must hold the name from before the change, and exactly once.
        QCOMPARE(
            f.committedCount(
                QString("select count(*) from KONT_HIST where KONT_PK = %1 and NAZWA = 'NOWAK'").arg(kont)),
            1);
    }

    // Identification on lists every row so that a badge can be found; without it the register opens
    // in search mode when TRYB_WYSZUKIWANIA says so.
    void searchModeOnOpen_data()
    {
        QTest::addColumn<QString>("autoryzacja");
        QTest::addColumn<int>("state");
        QTest::newRow("badge") << "T" << int(State::Browse);
        QTest::newRow("PIN") << "P" << int(State::Browse);
        QTest::newRow("none") << "N" << int(State::Search);
    }
    void searchModeOnOpen()
    {
        QFETCH(QString, autoryzacja);
        QFETCH(int, state);
        f.session->parameters.insert(QStringLiteral("AUTORYZACJA"), autoryzacja);
        f.session->parameters.insert(QStringLiteral("TRYB_WYSZUKIWANIA"), QStringLiteral("T"));
        logIn(0, {1, 2, 3});
        auto* s = open();
        QCOMPARE(int(s->qrKar->state()), state);
        QCOMPARE(child<QPushButton>(s, "btnWprowadzKod")->isEnabled(), autoryzacja != "N");
        close(s);
    }

    // In PIN mode "wprowadź kod" asks the PIN dialog and stores what it gives (the PIN's stored form).
    void pinMode()
    {
        f.session->parameters.insert(QStringLiteral("AUTORYZACJA"), QStringLiteral("P"));
        logIn(0, {1, 2, 3});
        const int kont = addEmployee(tr(), QStringLiteral("NOWAK"));
        tr().commit();
        auto* s = open();
        QString askedMode;
        s->setCodeEntryDialog([&askedMode](QWidget*, const QString& mode) {
            askedMode = mode;
            return ui::CodeEntry{ui::CodeEntry::Store, QStringLiteral("$argon2id$v=19$m=65536,t=2,p=1$abc")};
        });
        QVERIFY(s->qrKar->locateKey(kont));
        s->turnTo(s->dataPage());
        QTest::mouseClick(child<QPushButton>(s, "btnWprowadzKod"), Qt::LeftButton);
        QCOMPARE(askedMode, QString("P"));
        QVERIFY(child<QLabel>(s, "lblKodWprowadzony")->isVisible());
        QCOMPARE(child<QLabel>(s, "lblKod")->text(), QString());
        close(s);
    }

    // The register as the program opens it: in PIN mode "wprowadź kod" asks for the PIN twice and
    // stores its digest, never the PIN.
    void pinThroughTheSiteReaders()
    {
        f.session->parameters.insert(QStringLiteral("AUTORYZACJA"), QStringLiteral("P"));
        db::Statement(tr(), "UPDATE FIRMY SET AUTORYZACJA = 'P' WHERE FIRMY_PK = 1").execute();
        logIn(0, {1, 2, 3});
        // An older database's plain PIN, replaced here.
        const int kont = addEmployee(tr(), QStringLiteral("NOWAK"), QStringLiteral("4711"));
        tr().commit();
        auto* s = open();
        ui::attachRegistryReaders(*s);
        QVERIFY(s->qrKar->locateKey(kont));
        s->turnTo(s->dataPage());
        bool answered = false;
        std::function<void(int)> answer = [&](int attempts) {
            auto* dialog = qobject_cast<ui::TfrmAutoryzacjaPin*>(QApplication::activeModalWidget());
            if (!dialog) {
                if (attempts > 0)
                    QTimer::singleShot(10, [&answer, attempts] { answer(attempts - 1); });
                return;
            }
            QTest::keyClicks(dialog->edPin(), "ab12");
            QTest::keyClicks(dialog->edPin2(), "ab12");
            QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
            answered = true;
        };
        QTimer::singleShot(10, [&answer] { answer(500); });
        QTest::mouseClick(child<QPushButton>(s, "btnWprowadzKod"), Qt::LeftButton);
        QVERIFY(answered);
        const QString stored = s->qrKar->value(QStringLiteral("KARTA_MAGN")).toString();
        QVERIFY(isPinDigest(stored));
        QVERIFY(pinMatches(stored, QStringLiteral("AB12")));
        QVERIFY(!pinMatches(stored, QStringLiteral("AB13")));
        QTest::mouseClick(s->okButton(), Qt::LeftButton);
        // Stored by the PIN service: no PIN in the clear anywhere, the history took nothing along.
        QCOMPARE(f.committedCount(QString("select count(*) from KONT where KONT_PK = %1 and "
                                          "KARTA_MAGN starting with '$argon2id$'")
                                      .arg(kont)),
                 1);
        QCOMPARE(f.committedCount("select count(*) from KONT_HIST where KARTA_MAGN in ('4711', 'AB12')"), 0);
        QCOMPARE(f.committedCount("select count(*) from KONT where KARTA_MAGN in ('4711', 'AB12')"), 0);
    }

    // In PIN mode the register shows a person's wrong PINs and the lock; an administrator clears
    // them with "Odblokuj PIN", anybody else is told he may not.
    void pinTriesShownAndCleared()
    {
        f.session->parameters.insert(QStringLiteral("AUTORYZACJA"), QStringLiteral("P"));
        const int kont = addEmployee(tr(), QStringLiteral("NOWAK"), pinDigest("4711"));
        tr().commit();
        for (int i = 0; i < 5; ++i)
            QVERIFY(!db::checkEmployeePin(tr(), kont, "0000").accepted());
        tr().commit();
        logIn(1, {1, 2, 3});
        auto* s = open();
        QVERIFY(s->qrKar->locateKey(kont));
        s->turnTo(s->dataPage());
        auto* marker = child<QLabel>(s, "lblBlokadaPin");
        QVERIFY(marker->isVisible());
        QVERIFY2(marker->text().startsWith("PIN zablokowany do "), qPrintable(marker->text()));
        QVERIFY(marker->text().endsWith("(błędne próby: 5)"));
        QTest::mouseClick(child<QPushButton>(s, "btnOdblokujPin"), Qt::LeftButton);
        QCOMPARE(f.messages.last().text, QString("Operator nie ma uprawnień administratora."));
        QCOMPARE(f.committedCount("select count(*) from KONT_PIN_PROBY where NIEUDANE = 5"), 1);
        close(s);
        f.session->oper.level = 0; // an administrator now
        s = open();
        QVERIFY(s->qrKar->locateKey(kont));
        s->turnTo(s->dataPage());
        QTest::mouseClick(child<QPushButton>(s, "btnOdblokujPin"), Qt::LeftButton);
        QVERIFY(!child<QLabel>(s, "lblBlokadaPin")->isVisible());
        QVERIFY(!child<QPushButton>(s, "btnOdblokujPin")->isVisible());
        QCOMPARE(f.committedCount("select count(*) from KONT_PIN_PROBY"), 0);
        close(s);
        QVERIFY(db::checkEmployeePin(tr(), kont, "4711").accepted());
    }

    // A contact of a person being typed: the person is stored first, then the contact.
    void contactOfANewPerson()
    {
        logIn(0, {1, 2, 3});
        auto* s = open();
        QVERIFY(s->updateBar()->insert());
        QTest::keyClicks(s->fields().control("NAZWA"), "nowy pracownik");
        s->pages()->setCurrentWidget(s->contactPage());
        QCOMPARE(s->qrKar->state(), State::Browse);
        auto* bar = child<ui::UpdateBar>(s, "ubKontakt");
        QVERIFY(bar->insert());
        QTest::keyClicks(child<QLineEdit>(s, "ebKontakt"), "+48 600 100 200");
        QVERIFY(bar->post());
        const int key = s->qrKar->keyValue().toInt();
        s->ok();
        QCOMPARE(f.committedCount(QString("select count(*) from KONT_K where KONT_PK = %1 and RODZAJ = 1 and "
                                          "KONTAKT = '+48 600 100 200'")
                                      .arg(key)),
                 1);
    }

    // The base register (invoice customers): a new contractor is stored with the document kind "P";
    // the photo of an employee is shown when its file exists.
    void contractorAndPhoto()
    {
        logIn(0, {1, 2, 3});
        auto* base = new ui::TfrmKarKont(*f.session);
        base->show();
        QVERIFY(base->updateBar()->insert());
        QTest::keyClicks(base->fields().control("NAZWA"), "hurtownia narzedzi");
        QVERIFY2(base->updateBar()->post(), qPrintable(base->qrKar->lastErrorText()));
        QCOMPARE(base->qrKar->value("RODZDOK").toString(), QString("P"));
        delete base;

        const int kont = addEmployee(tr(), QStringLiteral("NOWAK"));
        tr().commit();
        QImage picture(40, 50, QImage::Format_RGB32);
        picture.fill(Qt::darkGreen);
        const QString file = f.dir->filePath("nowak.png");
        QVERIFY(picture.save(file));
        auto* s = open();
        s->setPhotoChooser([file](QWidget*, const QString&) { return file; });
        QVERIFY(s->qrKar->locateKey(kont));
        QTest::mouseClick(child<QPushButton>(s, "btnZdjecie"), Qt::LeftButton);
        QCOMPARE(s->qrKar->value("ZDJECIE").toString(), file);
        QVERIFY(!child<QLabel>(s, "imgZdjecie")->pixmap().isNull());
        close(s);
    }

private:
    // Runs SQL in the shared transaction and leaves the commit to the caller. It stands under
    // plain private, since as a slot QtTest would treat it as a test.
    void tools_exec(const char* sql) { db::Statement(tr(), QString::fromUtf8(sql)).execute(); }
};

// Generates main() with the application object that the widgets need. The .moc include below is
// required because the Q_OBJECT class is defined in this source and not in a header.
QTEST_MAIN(TestTfrmKarKont)
#include "tst_tfrmkarkont.moc"
