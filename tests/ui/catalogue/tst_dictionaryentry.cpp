// Typing into the dictionaries as a new storekeeper does: the focus after "Dodaj nowy wiersz", keys
// that land on a button while a row is being inserted, required names, the comment page, and the
// export of a grid to a spreadsheet.

#include "db/app/session.h"
#include "db/dataset/dataset.h"
#include "db/firebird/statement.h"
#include "support/fakemessages.h"
#include "support/testdatabase.h"
#include "ui/base/tfrmsl.h"
#include "ui/catalogue/dictionaries.h"
#include "ui/data/databars.h"
#include "ui/data/datagrid.h"
#include "ui/data/dbcontrols.h"
#include "ui/data/gridexport.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace stelmar;
using State = db::Dataset::State;

namespace {

constexpr int kOperator = 5;

QVariant scalar(db::Transaction& tr, const QString& sql)
{
    db::Statement st(tr, sql);
    st.execute();
    return st.next() ? st.value(0) : QVariant();
}

void exec(db::Transaction& tr, const QString& sql)
{
    db::Statement(tr, sql).execute();
}

struct Opened
{
    QPointer<ui::BaseScreen> window;
    db::Dataset* dataset = nullptr;
    ui::UpdateBar* bar = nullptr;
    QPushButton* ok = nullptr;
    std::function<QWidget*(const QString&)> control;
};

Opened open(db::Session& session, const QString& className)
{
    Opened s;
    s.window = ui::createDictionary(session, className);
    if (auto* r = qobject_cast<ui::DictionaryRegistry*>(s.window)) {
        s.dataset = r->dataset();
        s.bar = r->updateBar();
        s.ok = r->okButton();
        s.control = [r](const QString& c) { return r->fieldControl(c); };
    } else if (auto* c = qobject_cast<ui::DictionaryCard*>(s.window)) {
        s.dataset = c->dataset();
        s.bar = c->updateBar();
        s.ok = c->okButton();
        s.control = [c](const QString& col) { return c->fieldControl(col); };
    }
    s.window->show();
    QApplication::setActiveWindow(s.window);
    return s;
}

} // namespace

class TestDictionaryEntry : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<test::TestDatabase> m_db;
    test::FakeMessages m_messages;
    std::unique_ptr<db::Session> m_session;
    std::unique_ptr<QTemporaryDir> m_dir;

    db::Transaction& tr() { return m_db->transaction(); }

    // Rows stored without a name, committed (the cards commit each post) or in trMain.
    int blankRows(const QString& table)
    {
        return scalar(tr(), QStringLiteral("SELECT COUNT(*) FROM %1 WHERE NAZWA IS NULL OR TRIM(NAZWA) = ''")
                                .arg(table))
            .toInt();
    }

    // Closes a screen; a registry's work left in trMain is not wanted ("Nie" to "Zapisać zmiany?").
    void closeScreen(ui::BaseScreen* window)
    {
        if (qobject_cast<ui::TfrmSl*>(window))
            m_messages.answer(Messages::Answer::No);
        window->close();
    }

    static void screens_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("field");
        QTest::newRow("kinds (registry)") << "TfrmKarRodzaj"
                                          << "RODZAJ"
                                          << "Rodzaj";
        QTest::newRow("contractor groups (registry)") << "TfrmKont_grupy"
                                                      << "GRP_KONT"
                                                      << "Nazwa grupy";
        QTest::newRow("places (card)") << "TfrmKarMiejsce"
                                       << "MIEJSCE"
                                       << "Miejsce użytkowania";
        QTest::newRow("statuses (card)") << "TfrmkarStatus"
                                         << "STATUS"
                                         << "Nazwa statusu";
    }

private slots:
    void init()
    {
        m_db = std::make_unique<test::TestDatabase>();
        exec(tr(), QStringLiteral("INSERT INTO OPER (OPER_PK, LOGIN, NAZWISKO, IMIE, POZIOM) "
                                  "VALUES (%1, 'ADAM', 'NOWAK', 'ADAM', 1)")
                       .arg(kOperator));
        for (int right : {10, 11, 12, 17})
            exec(tr(), QStringLiteral("INSERT INTO OPERDOSTEP (OPER_PK, OPERDEFDOSTEP_PK) VALUES (%1, %2)")
                           .arg(kOperator)
                           .arg(right));
        tr().commit();
        m_messages.clear();
        m_session = std::make_unique<db::Session>(m_db->attachment(), tr(), m_messages);
        m_dir = std::make_unique<QTemporaryDir>();
        m_session->workingDirectory = m_dir->path();
        m_session->oper.key = kOperator;
        m_session->oper.login = "ADAM";
    }

    void cleanup()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(m_messages.unexpected(), 0);
        m_session.reset();
        m_db.reset();
    }

    // "Dodaj nowy wiersz" puts the focus into the name: what is typed next goes into the row. A Space
    // or a letter that meets OK while the row is being inserted goes into the name as well; OK is not
    // pressed and nothing is stored.
    void typingAfterInsertGoesIntoTheRow_data() { screens_data(); }
    void typingAfterInsertGoesIntoTheRow()
    {
        QFETCH(QString, screen);
        QFETCH(QString, table);
        Opened s = open(*m_session, screen);
        QVERIFY(s.bar->insert());
        QWidget* name = s.control("NAZWA");
        QCOMPARE(QApplication::focusWidget(), name);
        QTest::keyClicks(QApplication::focusWidget(), "hala");
        QCOMPARE(s.dataset->value("NAZWA").toString().toUpper(), QString("HALA"));

        s.ok->setFocus();
        QCOMPARE(QApplication::focusWidget(), s.ok);
        QTest::keyClick(s.ok, Qt::Key_Space);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_B); // the keyboard follows the focus
        QVERIFY(s.window);
        QVERIFY(s.window->isVisible());
        QCOMPARE(s.dataset->state(), State::Insert);
        QCOMPARE(QApplication::focusWidget(), name);
        QCOMPARE(s.dataset->value("NAZWA").toString().toUpper(), QString("HALA B"));
        QCOMPARE(blankRows(table), 0);
        s.bar->cancel();
        s.window->close();
    }

    // A row without its name is refused with a message that names the field, the name gets the
    // focus, and no row is stored blank, whether by the bar's post or by OK.
    void requiredNameRefused_data() { screens_data(); }
    void requiredNameRefused()
    {
        QFETCH(QString, screen);
        QFETCH(QString, table);
        QFETCH(QString, field);
        Opened s = open(*m_session, screen);
        QVERIFY(s.bar->insert());
        s.ok->setFocus();
        QVERIFY(!s.bar->post());
        QCOMPARE(m_messages.last().text, QString("Pole „%1” musi być wypełnione.").arg(field));
        QCOMPARE(QApplication::focusWidget(), s.control("NAZWA"));
        QTest::mouseClick(s.ok, Qt::LeftButton);
        QVERIFY(s.window && s.window->isVisible());
        QCOMPARE(m_messages.last().text, QString("Pole „%1” musi być wypełnione.").arg(field));
        QCOMPARE(s.dataset->state(), State::Insert);
        QCOMPARE(blankRows(table), 0);
        // Blanks are no name either.
        QTest::keyClicks(s.control("NAZWA"), "   ");
        QVERIFY(!s.bar->post());
        QTest::keyClicks(s.control("NAZWA"), "x");
        QVERIFY(s.bar->post());
        closeScreen(s.window);
    }

    // Edit also puts the focus into the first field that may be written.
    void focusAfterEdit()
    {
        exec(tr(), "INSERT INTO RODZAJ (NAZWA) VALUES ('WIERTŁA')");
        tr().commit();
        Opened s = open(*m_session, "TfrmKarRodzaj");
        auto* registry = qobject_cast<ui::TfrmSl*>(s.window.data());
        registry->turnTo(registry->browsePage());
        registry->grid()->setFocus();
        QVERIFY(s.bar->edit());
        QCOMPARE(QApplication::focusWidget(), s.control("NAZWA"));
        s.bar->cancel();
        s.window->close();
    }

    // The kinds, tool groups and contractor groups select KOMENTARZ: their "Komentarz" page is shown
    // and bound; dictionaries without the column do not show it.
    void commentPage_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<bool>("shown");
        QTest::newRow("kinds") << "TfrmKarRodzaj" << true;
        QTest::newRow("tool groups") << "TfrmKarGrupa" << true;
        QTest::newRow("contractor groups") << "TfrmKont_grupy" << true;
        QTest::newRow("departments") << "TfrmKarWydzial" << false;
        QTest::newRow("name patterns") << "TfrmNarz_nazwa" << false;
    }
    void commentPage()
    {
        QFETCH(QString, screen);
        QFETCH(bool, shown);
        Opened s = open(*m_session, screen);
        auto* registry = qobject_cast<ui::TfrmSl*>(s.window.data());
        QVERIFY(registry);
        QWidget* page = registry->page("Komentarz");
        QVERIFY(page);
        QCOMPARE(registry->pages()->isTabVisible(registry->pages()->indexOf(page)), shown);
        if (shown) {
            QVERIFY(s.bar->insert());
            QTest::keyClicks(s.control("NAZWA"), "frezy");
            registry->turnTo(page);
            QTest::keyClicks(registry->commentMemo(), "do aluminium");
            QVERIFY(s.bar->post());
            QCOMPARE(s.dataset->value("KOMENTARZ").toString(), QString("do aluminium"));
            closeScreen(s.window);
            return;
        }
        s.window->close();
    }

    // Every registry and list grid offers "Eksport do Excela…" in its context menu; it writes what
    // the grid shows to a real .xlsx file.
    void exportFromContextMenu()
    {
        exec(tr(), "INSERT INTO GRUPA (NAZWA, SRODEK_TRWALY) VALUES ('WIERTŁA', 'N')");
        exec(tr(), "INSERT INTO MIEJSCE (NAZWA, AKTYWNE) VALUES ('HALA A', 'T')");
        tr().commit();
        QStringList proposed;
        ui::setSavePathChooser([this, &proposed](QWidget*, const QString& path) {
            proposed << QFileInfo(path).fileName();
            return m_dir->filePath(QStringLiteral("eksport%1.xlsx").arg(proposed.size()));
        });
        for (const char* name : {"TfrmKarGrupa", "TfrmKarMiejsce"}) {
            Opened s = open(*m_session, name);
            auto* grid = s.window->findChild<ui::DataGrid*>("grKar");
            QVERIFY(grid);
            QCOMPARE(grid->contextMenuPolicy(), Qt::ActionsContextMenu);
            auto* action = grid->findChild<QAction*>("actEksportXlsx");
            QVERIFY(action);
            QCOMPARE(action->text(), QString("Eksport do Excela…"));
            action->trigger();
            s.window->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        ui::setSavePathChooser({});
        QCOMPARE(proposed, QStringList({"Słownik_grup_narzędzi.xlsx", "Miejsca_użytkowania_narzędzia.xlsx"}));
        for (int i = 1; i <= 2; ++i) {
            QFile file(m_dir->filePath(QStringLiteral("eksport%1.xlsx").arg(i)));
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.read(2), QByteArray("PK")); // a zip: a real .xlsx
        }
    }
};

QTEST_MAIN(TestDictionaryEntry)
#include "tst_dictionaryentry.moc"
