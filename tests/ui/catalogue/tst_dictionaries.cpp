#include "db/app/session.h"
#include "db/dataset/dataset.h"
#include "db/firebird/statement.h"
#include "support/fakemessages.h"
#include "support/keyboard.h"
#include "support/testdatabase.h"
#include "ui/catalogue/dictionaries.h"
#include "ui/data/databars.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace stelmar;
using Answer = Messages::Answer;
using State = db::Dataset::State;

namespace {

// Key of the one operator used here. The OPER row, the session and the rows in OPERDOSTEP and
// OPERMAGAZYNY must all carry the same value, or the rights granted would belong to somebody else.
constexpr int kOperator = 5;

// Returns the first column of the first row, or an invalid QVariant when there is no row. An
// invalid value also answers isNull() with true and toInt() with 0, so a missing row can look like
// a NULL or a zero. Parameter names are given without the colon: "K" binds :K.
QVariant scalar(db::Transaction& tr, const QString& sql, const QVariantMap& params = {})
{
    db::Statement st(tr, sql);
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        st.bind(it.key(), it.value());
    st.execute();
    return st.next() ? st.value(0) : QVariant();
}

// Runs a statement without committing it. The caller commits, or lets a later grantRights() do so.
void exec(db::Transaction& tr, const QString& sql, const QVariantMap& params = {})
{
    db::Statement st(tr, sql);
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        st.bind(it.key(), it.value());
    st.execute();
}

// The operator of the session with the rights given.
void grantRights(db::Transaction& tr, const QList<int>& rights)
{
    // Clearing first makes the list replace the old rights instead of adding to them; an empty
    // list leaves the operator with none. The commit at the end also takes in whatever the caller
    // has written before, such as the OPER row in init().
    exec(tr, "DELETE FROM OPERDOSTEP WHERE OPER_PK = :O", {{"O", kOperator}});
    for (int right : rights)
        exec(tr, "INSERT INTO OPERDOSTEP (OPER_PK, OPERDEFDOSTEP_PK) VALUES (:O, :R)",
             {{"O", kOperator}, {"R", right}});
    tr.commit();
}

// Types text as the keyboard would, Polish letters included.
void type(QWidget* widget, const QString& text)
{
    test::typeText(widget, text);
}

void flushDeletes()
{
    // Objects given to deleteLater() normally wait for the event loop. No loop runs between the
    // steps of a test, so their deletion is forced here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Both screen bases of the dictionaries, seen the same way.
struct Screen
{
    // Becomes null by itself when the window is destroyed. The other members are plain pointers
    // taken from that window, and control captures it, so none of them may be used once it is
    // gone.
    QPointer<ui::BaseScreen> window;
    db::Dataset* dataset = nullptr;
    ui::UpdateBar* bar = nullptr;
    std::function<QWidget*(const QString&)> control;
};

// The two base classes share no interface for these members, hence the two casts. With an unknown
// class name the window is null, both casts fail and the members keep their null defaults, so a
// caller has to check before using them.
Screen open(db::Session& session, const QString& className)
{
    Screen s;
    s.window = ui::createDictionary(session, className);
    if (auto* r = qobject_cast<ui::DictionaryRegistry*>(s.window)) {
        s.dataset = r->dataset();
        s.bar = r->updateBar();
        s.control = [r](const QString& c) { return r->fieldControl(c); };
    } else if (auto* c = qobject_cast<ui::DictionaryCard*>(s.window)) {
        s.dataset = c->dataset();
        s.bar = c->updateBar();
        s.control = [c](const QString& col) { return c->fieldControl(col); };
    }
    if (s.window)
        s.window->show();
    return s;
}

} // namespace

class TestDictionaries : public QObject
{
    Q_OBJECT

private:
    // The order of the fields matters: members are destroyed from last to first, so the session
    // goes before the messages and the database it was built from.
    std::unique_ptr<test::TestDatabase> m_db;
    test::FakeMessages m_messages;
    std::unique_ptr<db::Session> m_session;
    std::unique_ptr<QTemporaryDir> m_dir;

    db::Transaction& tr() { return m_db->transaction(); }

private slots:
    void init()
    {
        m_db = std::make_unique<test::TestDatabase>();
        exec(tr(),
             "INSERT INTO OPER (OPER_PK, LOGIN, NAZWISKO, IMIE, POZIOM) VALUES (:O, 'ADAM', 'NOWAK', 'ADAM', "
             "1)",
             {{"O", kOperator}});
        // Grants everything the screens ask for: 10, 11 and 12 for insert, edit and delete, 17 for
        // the inspection periods. Tests about a missing right call grantRights() again with a
        // shorter list.
        grantRights(tr(), {10, 11, 12, 17});
        // The message recorder is a plain member that lives through all the tests, so counts from
        // the previous one have to be dropped.
        m_messages.clear();
        m_session = std::make_unique<db::Session>(m_db->attachment(), tr(), m_messages);
        m_dir = std::make_unique<QTemporaryDir>();
        m_session->workingDirectory = m_dir->path();
        m_session->oper.key = kOperator;
        m_session->oper.login = "ADAM";
    }

    void cleanup()
    {
        // Windows waiting for deletion must go while the session and the database still exist; the
        // session in turn is released before the database.
        flushDeletes();
        QCOMPARE(m_messages.unexpected(), 0);
        m_session.reset();
        m_db.reset();
    }

    void everyDictionaryOpens()
    {
        const QStringList names = ui::dictionaryClassNames();
        QCOMPARE(names.size(), 13);
        for (const QString& name : names) {
            Screen s = open(*m_session, name);
            QVERIFY2(s.window && s.dataset, qPrintable(name));
            QVERIFY2(s.window->isScreen(name.toLatin1().constData()), qPrintable(name));
            QCOMPARE(s.window->windowTitle(), db::findDictionary(name)->caption);
            QVERIFY2(s.dataset->isOpen(), qPrintable(name));
            QVERIFY(!ui::dictionaryMenuEntry(name).isEmpty());
            s.window->close();
            flushDeletes();
        }
        QVERIFY(!ui::createDictionary(*m_session, "TfrmNieMa"));
        QCOMPARE(m_messages.count(), 0);
    }

    // Text typed into an upper-case column is stored in upper case; other columns as typed.
    void upperCaseOnPost_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::newRow("kinds") << "TfrmKarRodzaj"
                               << "RODZAJ"
                               << "NAZWA"
                               << "wiertła kręte"
                               << "WIERTŁA KRĘTE";
        QTest::newRow("department code") << "TfrmKarWydzial"
                                         << "WYDZIAL"
                                         << "KOD"
                                         << "w1a"
                                         << "W1A";
        QTest::newRow("index pattern") << "TfrmNarz_indeks"
                                       << "NARZ_INDEKS"
                                       << "INDEKS"
                                       << "ab-"
                                       << "AB-";
        QTest::newRow("employee groups") << "TfrmKont_grupy"
                                         << "GRP_KONT"
                                         << "NAZWA"
                                         << "ślusarze"
                                         << "ŚLUSARZE";
        QTest::newRow("rental units") << "TfrmSlownikJednostekWynajmu"
                                      << "NAJEM_JEDN"
                                      << "NAZWA"
                                      << "tydzień"
                                      << "TYDZIEŃ";
        QTest::newRow("places (card, as typed)") << "TfrmKarMiejsce"
                                                 << "MIEJSCE"
                                                 << "NAZWA"
                                                 << "Hala b"
                                                 << "Hala b";
    }
    void upperCaseOnPost()
    {
        QFETCH(QString, screen);
        QFETCH(QString, table);
        QFETCH(QString, column);
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        Screen s = open(*m_session, screen);
        QVERIFY(s.bar->insert());
        const QString other = column == "KOD" ? "NAZWA" : QString();
        if (!other.isEmpty())
            s.dataset->setValue(other, "X");
        auto* edit = qobject_cast<QLineEdit*>(s.control(column));
        QVERIFY(edit);
        type(edit, typed);
        QVERIFY(s.bar->post());
        const QVariant key = s.dataset->keyValue();
        const QString keyColumn = db::findDictionary(screen)->keyColumn; // NAJEM_JEDN's is NAJEM_JADN_PK
        QCOMPARE(scalar(tr(), QString("SELECT %1 FROM %2 WHERE %3 = :K").arg(column, table, keyColumn),
                        {{"K", key}})
                     .toString(),
                 stored);
        delete s.window; // the test's transaction is thrown away with the database
    }

    // Without right 10, 11 or 12 the screen's dataset refuses insert, edit or delete; the employee
    // groups and the warehouses check no rights.
    void rights_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<int>("missing");
        QTest::addColumn<bool>("checks");
        // Four screens times three rights give twelve rows. The two rows after them use 0 as the
        // missing right, which matches none of 10, 11 and 12, so all three operations are expected
        // to be allowed.
        for (const char* name : {"TfrmKarRodzaj", "TfrmNarz_nazwa", "TfrmkarStatus", "TfrmMPK"}) {
            for (int right : {10, 11, 12})
                QTest::addRow("%s without %d", name, right) << QString(name) << right << true;
        }
        QTest::addRow("employee groups") << "TfrmKont_grupy" << 0 << false;
        QTest::addRow("warehouses") << "TfrmKarMagazyny" << 0 << false;
    }
    void rights()
    {
        QFETCH(QString, screen);
        QFETCH(int, missing);
        QFETCH(bool, checks);
        const QString table = db::findDictionary(screen)->table;
        const QString nameColumn = "NAZWA";
        if (table != "MAG")
            exec(tr(), QString("INSERT INTO %1 (%1_PK, NAZWA) VALUES (900, 'ISTNIEJĄCY')").arg(table));
        // With 11 missing, 10 and 12 remain. Screens that check nothing get an empty list, which
        // proves that they work without any right at all.
        QList<int> rights = {10, 11, 12};
        rights.removeAll(missing);
        if (!checks)
            rights.clear();
        // Comes before the screen is opened, and its commit also stores row 900 inserted above.
        grantRights(tr(), rights);

        Screen s = open(*m_session, screen);
        // The beginning of the name is enough: "ISTNIEJ" finds "ISTNIEJĄCY". No row was inserted
        // for MAG, whose table already holds a warehouse.
        QVERIFY(s.dataset->locate(nameColumn, table == "MAG" ? "MAGAZYN" : "ISTNIEJ"));
        QCOMPARE(s.bar->action(ui::UpdateBar::Insert)->isEnabled(), missing != 10);
        QCOMPARE(s.bar->action(ui::UpdateBar::Edit)->isEnabled(), missing != 11);
        QCOMPARE(s.bar->action(ui::UpdateBar::Delete)->isEnabled(), missing != 12);
        QCOMPARE(s.dataset->preventInsert(), missing == 10);
        QCOMPARE(s.dataset->preventEdit(), missing == 11);
        QCOMPARE(s.dataset->preventDelete(), missing == 12);
        // Typing into a field cannot start an edit the right forbids.
        auto* edit = qobject_cast<QLineEdit*>(s.control(nameColumn));
        QVERIFY(edit);
        type(edit, "X");
        QCOMPARE(s.dataset->state(), missing == 11 ? State::Browse : State::Edit);
        // Leaves the edit that typing may have started, so that the insert below begins from
        // browsing.
        s.dataset->cancel();
        QCOMPARE(s.bar->insert(), missing != 10);
        s.dataset->cancel();
        delete s.window;
    }

    // The delete prompt each dictionary asks; only OK deletes. MPK, warehouses and employee groups
    // delete without a question.
    void deletePrompt_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("prompt");
        QTest::newRow("kinds") << "TfrmKarRodzaj"
                               << "Czy na pewno chcesz usunąć te dane ???";
        QTest::newRow("places") << "TfrmKarMiejsce"
                                << "Czy na pewno chcesz usunąć te dane ???";
        QTest::newRow("name patterns") << "TfrmNarz_nazwa"
                                       << "Czy na pewno usunąć ten wiersz danych  ?\?!!??";
        QTest::newRow("index patterns") << "TfrmNarz_indeks"
                                        << "Czy na pewno usunąć ten wiersz danych  ?\?!!??";
        QTest::newRow("MPK") << "TfrmMPK"
                             << "";
        QTest::newRow("employee groups") << "TfrmKont_grupy"
                                         << "";
        QTest::newRow("warehouses") << "TfrmKarMagazyny"
                                    << "";
    }
    void deletePrompt()
    {
        QFETCH(QString, screen);
        QFETCH(QString, prompt);
        const db::DictionaryDescription* d = db::findDictionary(screen);
        // Used only by the general insert below. The first described field takes the text, unless
        // the last one is NR; then NAZWA does.
        const QString column = d->fields.last().column == "NR" ? "NAZWA" : d->fields.first().column;
        // These two tables get their own statements because their rows are given a further column,
        // NR or FIRMY_ID.
        if (d->table == "MAG")
            exec(tr(), "INSERT INTO MAG (MAG_PK, NR, NAZWA) VALUES (900, 9, 'DO USUNIĘCIA')");
        else if (d->table == "GRP_KONT")
            exec(tr(), "INSERT INTO GRP_KONT (GRP_KONT_PK, NAZWA, FIRMY_ID) VALUES (900, 'DO USUNIĘCIA', 1)");
        else
            exec(tr(),
                 QString("INSERT INTO %1 (%1_PK, %2) VALUES (900, 'DO USUNIĘCIA')").arg(d->table, column));
        tr().commit();
        const QString count = QString("SELECT COUNT(*) FROM %1 WHERE %1_PK = 900").arg(d->table);

        Screen s = open(*m_session, screen);
        QVERIFY(s.dataset->locateKey(900));
        // The same row is tried twice: Cancel must leave it in place, with the count still 1, and
        // OK must then remove it. That makes two messages in all, against none for a screen that
        // does not ask.
        if (!prompt.isEmpty()) {
            m_messages.answer(Answer::Cancel);
            QVERIFY(!s.bar->remove());
            QCOMPARE(m_messages.count(), 1);
            QCOMPARE(m_messages.last().text, prompt);
            QCOMPARE(m_messages.last().buttons, Messages::Buttons::OkCancel);
            QCOMPARE(scalar(tr(), count).toInt(), 1);
            m_messages.answer(Answer::Ok);
        }
        QVERIFY(s.bar->remove());
        QCOMPARE(m_messages.count(), prompt.isEmpty() ? 0 : 2);
        QCOMPARE(scalar(tr(), count).toInt(), 0);
        delete s.window;
    }

    // The inspection periods open only with right 17, with the rights message.
    void inspectionPeriodsNeedRight17()
    {
        // Replaces the set from init(), so 17 is gone while the ordinary rights stay.
        grantRights(tr(), {10, 11, 12});
        // The result -1 means the screen was not opened; the last check makes sure that no window
        // was left visible either.
        QCOMPARE(ui::openDictionary(*m_session, "TfrmKarCzasookres"), -1);
        QCOMPARE(m_messages.count(), 1);
        QCOMPARE(m_messages.last().text, QString("        Operator nie ma prawa dostępu !        "));
        QCOMPARE(m_messages.last().caption, QString("Uwaga !!!"));
        QCOMPARE(topLevelCount(), 0);
    }

    // A new warehouse is active and gets the next number; the transfer combo is hidden meanwhile.
    void warehouseInsert()
    {
        // The keys 20 and 70 differ from the numbers 2 and 7 on purpose of the check: 8 can only
        // come from the highest number plus one, not from a key (71) or from the first gap (3).
        exec(tr(), "INSERT INTO MAG (MAG_PK, NR, NAZWA) VALUES (20, 2, 'NARZĘDZIOWNIA')");
        exec(tr(), "INSERT INTO MAG (MAG_PK, NR, NAZWA) VALUES (70, 7, 'HALA 7')");
        tr().commit();
        auto* screen = new ui::TfrmKarMagazyny(*m_session);
        screen->show();
        QVERIFY(!screen->transferCombo()->isHidden());
        QVERIFY(screen->updateBar()->insert());
        QCOMPARE(screen->dataset()->value("NR").toInt(), 8);
        QCOMPARE(screen->dataset()->value("AKTYWNY").toString(), QString("T"));
        QVERIFY(screen->activeCheckBox()->isChecked());
        QVERIFY(screen->transferCombo()->isHidden());
        QVERIFY(screen->transferLabel()->isHidden());
        type(qobject_cast<QLineEdit*>(screen->fieldControl("NAZWA")), "NOWY");
        auto* number = qobject_cast<QLineEdit*>(screen->fieldControl("NR"));
        QCOMPARE(number->text(), QString("8"));
        // Without the selection the typed 9 would be added to the proposed 8 instead of replacing
        // it.
        number->selectAll();
        type(number, "9"); // the operator may change the proposal
        screen->activeCheckBox()->click();
        QCOMPARE(screen->dataset()->value("AKTYWNY").toString(), QString("N"));
        QVERIFY2(screen->updateBar()->post(), qPrintable(screen->dataset()->lastErrorText()));
        QVERIFY(!screen->transferCombo()->isHidden());
        QCOMPARE(scalar(tr(), "SELECT AKTYWNY FROM MAG WHERE NR = 9").toString(), QString("N"));
        // Searching hides the transfer combo just as inserting does, since there is no stored
        // warehouse to transfer from.
        screen->searchBar()->search();
        QVERIFY(screen->transferCombo()->isHidden());
        delete screen;
    }

    // The transfer combo lists "Bez przeniesienia" and every other warehouse, never the warehouse
    // itself; choosing writes the key, "Bez przeniesienia" clears it.
    void warehouseTransferCombo()
    {
        exec(tr(), "INSERT INTO MAG (MAG_PK, NR, NAZWA, AKTYWNY) VALUES (2, 2, 'NARZĘDZIOWNIA', 'N')");
        exec(tr(), "INSERT INTO MAG (MAG_PK, NR, NAZWA, MAG_PRZENIESIENIE_PK) VALUES (3, 3, 'HALA', 2)");
        tr().commit();
        auto* screen = new ui::TfrmKarMagazyny(*m_session);
        screen->show();
        QComboBox* combo = screen->transferCombo();
        // Ordered by key, so the name of warehouse k is names[k - 1]. Key 1 is already in the test
        // database; only 2 and 3 are inserted here.
        const QStringList names = {"MAGAZYN GLÓWNY", "NARZĘDZIOWNIA", "HALA"};
        for (int key : {1, 2, 3}) {
            QVERIFY(screen->dataset()->locateKey(key));
            QStringList listed;
            for (int i = 0; i < combo->count(); ++i)
                listed << combo->itemText(i);
            QStringList expected = {ui::TfrmKarMagazyny::noTransferText()};
            // For key 2 the expected list is "Bez przeniesienia", "MAGAZYN GLÓWNY", "HALA". The
            // order is compared too, so the combo must be refilled each time the current row
            // changes.
            for (int other : {1, 2, 3})
                if (other != key)
                    expected << names[other - 1];
            QCOMPARE(listed, expected);
            QCOMPARE(screen->activeCheckBox()->isChecked(), key != 2);
        }
        QCOMPARE(combo->currentText(), QString("NARZĘDZIOWNIA")); // warehouse 3 transfers to 2

        combo->setCurrentIndex(0);
        // QComboBox emits activated() only for a choice made by the user, not for
        // setCurrentIndex(), so the signal is sent by hand to stand for the click.
        emit combo->activated(0);
        QCOMPARE(screen->dataset()->state(), State::Edit);
        QVERIFY(screen->updateBar()->post());
        QVERIFY(scalar(tr(), "SELECT MAG_PRZENIESIENIE_PK FROM MAG WHERE MAG_PK = 3").isNull());

        QVERIFY(screen->dataset()->locateKey(1));
        // The position is looked up because it depends on the current warehouse, which is left out
        // of its own list.
        const int hala = combo->findText("HALA");
        combo->setCurrentIndex(hala);
        emit combo->activated(hala);
        QVERIFY(screen->updateBar()->post());
        QCOMPARE(scalar(tr(), "SELECT MAG_PRZENIESIENIE_PK FROM MAG WHERE MAG_PK = 1").toInt(), 3);
        QCOMPARE(combo->currentText(), QString("HALA"));
        delete screen;
    }

    // Deleting a warehouse deletes its operator assignments; a warehouse that cannot be deleted
    // keeps them.
    void warehouseDeleteAssignments()
    {
        // Warehouse 2 is free to go, while the tool card below ties up warehouse 3. Warehouse 1
        // serves as a bystander whose assignment must survive both attempts.
        exec(tr(), "INSERT INTO MAG (MAG_PK, NR, NAZWA) VALUES (2, 2, 'NARZĘDZIOWNIA')");
        exec(tr(), "INSERT INTO MAG (MAG_PK, NR, NAZWA) VALUES (3, 3, 'HALA')");
        exec(tr(), "INSERT INTO NARZ (NAZWA, INDEKS, MAG_PK) VALUES ('LUPA', 'L-1', 3)");
        for (int mag : {1, 2, 3})
            exec(tr(), "INSERT INTO OPERMAGAZYNY (OPER_PK, MAG_PK) VALUES (:O, :M)",
                 {{"O", kOperator}, {"M", mag}});
        tr().commit();
        const QString assignments = "SELECT COUNT(*) FROM OPERMAGAZYNY WHERE MAG_PK = :M";
        auto* screen = new ui::TfrmKarMagazyny(*m_session);
        screen->show();

        QVERIFY(screen->dataset()->locateKey(2));
        QVERIFY(screen->updateBar()->remove());
        QCOMPARE(scalar(tr(), assignments, {{"M", 2}}).toInt(), 0);
        QCOMPARE(scalar(tr(), "SELECT COUNT(*) FROM MAG WHERE MAG_PK = 2").toInt(), 0);

        QVERIFY(screen->dataset()->locateKey(3));
        QVERIFY(!screen->updateBar()->remove()); // a tool card refers to it
        QCOMPARE(m_messages.count(), 1);         // the database's error
        QCOMPARE(m_messages.last().kind, Messages::Kind::Error);
        // A refused delete has to leave the assignments as they were, even if their removal was
        // part of the same attempt. They are counted again after ok(), because a half-finished
        // delete would become permanent with the commit.
        QCOMPARE(scalar(tr(), assignments, {{"M", 3}}).toInt(), 1);
        QCOMPARE(scalar(tr(), assignments, {{"M", 1}}).toInt(), 1);
        screen->ok(); // commits trMain: the refused delete left nothing half done
        QCOMPARE(scalar(tr(), assignments, {{"M", 3}}).toInt(), 1);
        QVERIFY(ui::refillsWarehouseSelector("TfrmKarMagazyny"));
        QVERIFY(!ui::refillsWarehouseSelector("TfrmKarRodzaj"));
    }

private:
    // Counts only visible dictionary or other BaseScreen windows; Qt's list also contains hidden
    // widgets and those of other kinds.
    static int topLevelCount()
    {
        int n = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<ui::BaseScreen*>(w) && w->isVisible())
                ++n;
        return n;
    }
};

// Supplies main() with a QApplication, which widgets need. The moc include after it is required
// because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(TestDictionaries)
#include "tst_dictionaries.moc"
