// The pickers through their real modal runs (TDictionary::Execute / ExecuteExt), and the registry base
// TfrmSl used as a register (insert, edit, post and delete through its bars).

#include "db/app/session.h"
#include "db/dataset/dataset.h"
#include "db/firebird/statement.h"
#include "support/fakemessages.h"
#include "support/testdatabase.h"
#include "ui/base/tdictionary.h"
#include "ui/base/tfrmsl.h"
#include "ui/data/databars.h"
#include "ui/data/datagrid.h"
#include "ui/data/dbcontrols.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <functional>
#include <memory>

using namespace stelmar;
using State = db::Dataset::State;
using Answer = Messages::Answer;

// Two calling screens: a picker keeps its settings per calling screen.
class TfrmCaller : public ui::TfrmMoja
{
    Q_OBJECT
public:
    using TfrmMoja::TfrmMoja;
};
class TfrmOtherCaller : public ui::TfrmMoja
{
    Q_OBJECT
public:
    using TfrmMoja::TfrmMoja;
};

namespace {

// Ordinary tools (SKLADANE 'N') and assembled tools ('T').
void addTools(db::Transaction& tr)
{
    struct Tool
    {
        const char* name;
        const char* barcode;
        const char* assembled;
    };
    const Tool tools[] = {
        {"WIERTŁO 5", "5901234000011", "N"},
        {"FREZ 10", "5901234000028", "N"},
        {"LUPA", "5901234000035", "N"},
        {"GŁOWICA FREZ", "5901234000042", "T"},
        {"OPRAWKA WIERTŁA", "5901234000059", "T"},
    };
    for (const Tool& t : tools) {
        db::Statement st(tr, "INSERT INTO NARZ (NAZWA, BARCODE, SKLADANE, MAG_PK) VALUES (:n, :b, :s, 1)");
        st.bind("n", QString::fromUtf8(t.name))
            .bind("b", QString::fromLatin1(t.barcode))
            .bind("s", QString::fromLatin1(t.assembled));
        st.execute();
    }
    tr.commit();
}

void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Closes every modal window still open (innermost first), at most a few rounds.
int closeModalWidgets()
{
    int closed = 0;
    for (int i = 0; i < 8; ++i) {
        QWidget* w = QApplication::activeModalWidget();
        if (!w)
            break;
        if (auto* dialog = qobject_cast<QDialog*>(w))
            dialog->done(QDialog::Rejected);
        else
            w->close();
        ++closed;
    }
    return closed;
}

// Acts on the modal window opened by the code under test, once it is shown. The action is expected to
// close the window (pick or cancel); when it does not, the driver closes it and remembers that, so
// that a faulty action fails the test instead of hanging it. A guard timer closes any modal window
// left open in the end whatever happened.
class ModalDriver : public QObject
{
public:
    explicit ModalDriver(std::function<void(QWidget*)> action) : m_action(std::move(action))
    {
        m_poll.setInterval(5);
        connect(&m_poll, &QTimer::timeout, this, [this] { poll(); });
        m_poll.start();
        m_guard.setSingleShot(true);
        m_guard.setInterval(20000);
        connect(&m_guard, &QTimer::timeout, this, [this] {
            m_poll.stop();
            m_guardFired = closeModalWidgets() > 0;
        });
        m_guard.start();
    }
    ~ModalDriver() override { closeModalWidgets(); }

    bool ran() const { return m_ran; }
    bool leftOpen() const { return m_leftOpen; }
    bool guardFired() const { return m_guardFired; }
    QString seenClass() const { return m_class; }

private:
    void poll()
    {
        QWidget* w = QApplication::activeModalWidget();
        if (!w || !w->isVisible())
            return;
        m_poll.stop();
        m_ran = true;
        m_class = QString::fromLatin1(w->metaObject()->className());
        QPointer<QWidget> guard(w);
        m_action(w);
        if (guard && guard->isVisible()) {
            m_leftOpen = true;
            closeModalWidgets();
        }
    }

    std::function<void(QWidget*)> m_action;
    QTimer m_poll;
    QTimer m_guard;
    bool m_ran = false;
    bool m_leftOpen = false;
    bool m_guardFired = false;
    QString m_class;
};

} // namespace

class TestPickerDialogs : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<test::TestDatabase> m_db;
    test::FakeMessages m_messages;
    std::unique_ptr<db::Session> m_session;
    std::unique_ptr<QTemporaryDir> m_dir;
    QPointer<TfrmCaller> m_caller;

    std::unique_ptr<db::Dataset> toolList(const char* assembled)
    {
        auto ds = std::make_unique<db::Dataset>(m_db->transaction());
        ds->setSelectSql(QStringLiteral("SELECT NAZWA, BARCODE, NARZ_PK FROM NARZ WHERE SKLADANE = '%1' "
                                        "ORDER BY NARZ_PK")
                             .arg(QLatin1String(assembled)));
        ds->setKeyColumn("NARZ_PK");
        ds->addOrdering("NAZWA");
        ds->addOrdering("BARCODE");
        return ds;
    }

    static QString currentName(const db::Dataset& ds) { return ds.value("NAZWA").toString(); }

private slots:
    void init()
    {
        m_db = std::make_unique<test::TestDatabase>();
        addTools(m_db->transaction());
        m_messages.clear();
        m_session = std::make_unique<db::Session>(m_db->attachment(), m_db->transaction(), m_messages);
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_session->workingDirectory = m_dir->path();
        m_session->oper.login = "ADAM";
        m_caller = new TfrmCaller(*m_session);
    }

    void cleanup()
    {
        closeModalWidgets();
        delete m_caller.data();
        flushDeletes();
        m_session.reset();
        m_db.reset();
    }

    // Execute() shows the one-list picker modally, named after the component and the calling
    // screen, with the caption and height given; a pick leaves the dataset on the picked row.
    void executePicks_data()
    {
        QTest::addColumn<QString>("how"); // Enter in the filter edit, the Wybierz button, a double click
        QTest::newRow("Enter") << "enter";
        QTest::newRow("Wybierz") << "button";
        QTest::newRow("double click") << "doubleClick";
    }

    void executePicks()
    {
        QFETCH(QString, how);
        auto tools = toolList("N");
        ui::TDictionary dict(*m_session, m_caller, "dsNarz");
        dict.DataSource = tools.get();
        dict.Heigth = 600;
        dict.Distription = QString::fromUtf8("Słownik narzędzi");
        QString name, title;
        QSize size;
        QPointer<QWidget> dialog;
        ModalDriver driver([&](QWidget* w) {
            dialog = w;
            name = w->objectName();
            title = w->windowTitle();
            size = w->size();
            auto* picker = qobject_cast<ui::TfrmDictonary*>(w);
            QVERIFY(picker);
            QLineEdit* edit = picker->list()->filterEdit();
            QTest::keyClicks(edit, "lu");
            QCOMPARE(edit->text(), QString("LU"));
            if (how == "enter") {
                QTest::keyClick(edit, Qt::Key_Return);
            } else if (how == "button") {
                QTest::mouseClick(picker->okButton(), Qt::LeftButton);
            } else {
                ui::DataGrid* grid = picker->list()->grid();
                const QRect cell = grid->visualRect(grid->model()->index(tools->currentRow(), 0));
                QVERIFY(!cell.isEmpty());
                QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
                QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
            }
        });
        QVERIFY(tools->isOpen() == false);
        const bool picked = dict.Execute();
        QVERIFY(driver.ran());
        QVERIFY(!driver.leftOpen());
        QVERIFY(!driver.guardFired());
        QCOMPARE(driver.seenClass(), QString("stelmar::ui::TfrmDictonary"));
        QVERIFY(picked);
        QCOMPARE(name, QString("dsNarz_TfrmCaller"));
        QCOMPARE(title, QString::fromUtf8("Słownik narzędzi"));
        QCOMPARE(size, QSize(800, 600)); // Heigth given, Width 0 keeps 800
        QVERIFY(tools->isOpen());        // opened by the picker
        QCOMPARE(currentName(*tools), QString("LUPA"));
        flushDeletes();
        QVERIFY(dialog.isNull()); // freed after the call
        QCOMPARE(m_messages.count(), 0);
    }

    // Cancel (Esc or Anuluj) returns false; the dataset stays where the operator left it.
    void executeCancels_data()
    {
        QTest::addColumn<bool>("escape");
        QTest::newRow("Esc") << true;
        QTest::newRow("Anuluj") << false;
    }

    void executeCancels()
    {
        QFETCH(bool, escape);
        auto tools = toolList("N");
        tools->open();
        ui::TDictionary dict(*m_session, m_caller, "dsNarz");
        dict.DataSource = tools.get();
        QSize size;
        ModalDriver driver([&](QWidget* w) {
            size = w->size();
            auto* picker = qobject_cast<ui::TfrmDictonary*>(w);
            QVERIFY(picker);
            QLineEdit* edit = picker->list()->filterEdit();
            QTest::keyClicks(edit, "fr"); // sorted by name: FREZ 10 is the first row
            QTest::keyClick(edit, Qt::Key_Down);
            if (escape)
                QTest::keyClick(picker, Qt::Key_Escape);
            else
                QTest::mouseClick(picker->cancelButton(), Qt::LeftButton);
        });
        QVERIFY(!dict.Execute());
        QVERIFY(driver.ran());
        QVERIFY(!driver.leftOpen());
        QCOMPARE(size, QSize(800, 500));                // the picker's own size
        QCOMPARE(currentName(*tools), QString("LUPA")); // one row down from FREZ 10
        QCOMPARE(m_messages.count(), 0);
    }

    // A barcode picker run modally: Enter does nothing while "Nie odnaleziono" shows; the exact
    // barcode is found and picked.
    void executeBarcodePicker()
    {
        db::Dataset tools(m_db->transaction());
        tools.setSelectSql("SELECT BARCODE, NAZWA, NARZ_PK FROM NARZ ORDER BY NARZ_PK");
        tools.setKeyColumn("NARZ_PK");
        ui::TDictionary dict(*m_session, m_caller, "dsKody");
        dict.DataSource = &tools;
        bool stillOpen = false;
        ModalDriver driver([&](QWidget* w) {
            auto* picker = qobject_cast<ui::TfrmDictonary*>(w);
            QVERIFY(picker);
            QLineEdit* edit = picker->list()->filterEdit();
            QCOMPARE(picker->list()->statusLabel()->text(), ui::DictionaryList::notFoundText);
            QTest::keyClick(edit, Qt::Key_Return);
            QTest::keyClicks(edit, "590123400009");
            QTest::keyClick(edit, Qt::Key_Return);
            stillOpen = picker->isVisible();
            edit->clear();
            QTest::keyClicks(edit, "5901234000028");
            QCOMPARE(picker->list()->statusLabel()->text(), QString());
            QTest::keyClick(edit, Qt::Key_Return);
        });
        QVERIFY(dict.Execute());
        QVERIFY(driver.ran());
        QVERIFY(stillOpen);
        QCOMPARE(tools.value("BARCODE").toString(), QString("5901234000028"));
    }

    // The picker keeps its size per calling screen: resized and closed by a pick, it opens again at
    // that size for the same caller; another caller gets the picker's own size.
    void executeRemembersSizePerCaller()
    {
        auto tools = toolList("N");
        ui::TDictionary dict(*m_session, m_caller, "dsNarz");
        dict.DataSource = tools.get();
        {
            ModalDriver driver([](QWidget* w) {
                w->resize(640, 420);
                QTest::mouseClick(static_cast<ui::TfrmMoja*>(w)->okButton(), Qt::LeftButton);
            });
            QVERIFY(dict.Execute());
            QVERIFY(driver.ran());
        }
        QSize again;
        {
            ModalDriver driver([&](QWidget* w) {
                again = w->size();
                QTest::keyClick(w, Qt::Key_Escape);
            });
            QVERIFY(!dict.Execute());
            QVERIFY(driver.ran());
        }
        QCOMPARE(again, QSize(640, 420));

        auto* other = new TfrmOtherCaller(*m_session);
        auto* otherDict = new ui::TDictionary(*m_session, other, "dsNarz"); // freed with its screen
        otherDict->DataSource = tools.get();
        QString otherName;
        QSize otherSize;
        {
            ModalDriver driver([&](QWidget* w) {
                otherName = w->objectName();
                otherSize = w->size();
                QTest::keyClick(w, Qt::Key_Escape);
            });
            QVERIFY(!otherDict->Execute());
            QVERIFY(driver.ran());
        }
        delete other;
        QCOMPARE(otherName, QString("dsNarz_TfrmOtherCaller"));
        QCOMPARE(otherSize, QSize(800, 500));
    }

    // ExecuteExt: two lists on tabs with the given captions; the list number tells where the pick
    // came from and that list's dataset is on the picked row. The second list shows no "Nie
    // odnaleziono" on show even for a BARCODE search column.
    void executeExtPicks_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("expected");
        QTest::newRow("first list") << 1 << "wie" << QString::fromUtf8("WIERTŁO 5");
        QTest::newRow("second list") << 2 << "opr" << QString::fromUtf8("OPRAWKA WIERTŁA");
    }

    void executeExtPicks()
    {
        QFETCH(int, tab);
        QFETCH(QString, typed);
        QFETCH(QString, expected);
        auto ordinary = toolList("N");
        db::Dataset assembled(m_db->transaction());
        assembled.setSelectSql("SELECT BARCODE, NAZWA, NARZ_PK FROM NARZ WHERE SKLADANE = 'T' "
                               "ORDER BY NARZ_PK");
        assembled.setKeyColumn("NARZ_PK");
        ui::TDictionary dict(*m_session, m_caller, "dsNarz");
        dict.DataSource = ordinary.get();
        dict.DataSourceExt = &assembled;
        dict.Width = 700;
        QString name;
        QStringList captions;
        QString secondLabel;
        QSize size;
        ModalDriver driver([&](QWidget* w) {
            auto* picker = qobject_cast<ui::TfrmDictonaryExt*>(w);
            QVERIFY(picker);
            name = w->objectName();
            size = w->size();
            captions << picker->tabs()->tabText(0) << picker->tabs()->tabText(1);
            secondLabel = picker->list(2)->statusLabel()->text();
            picker->tabs()->setCurrentIndex(tab - 1);
            ui::DictionaryList* list = picker->list(tab);
            if (tab == 2) {
                // The second list searches by its first column, BARCODE: filter on the name instead.
                list->setSearchColumn("NAZWA", true);
                list->filterOption()->setChecked(true);
            }
            QTest::keyClicks(list->filterEdit(), typed);
            QTest::keyClick(list->filterEdit(), Qt::Key_Return);
        });
        int number = 0;
        QVERIFY(dict.ExecuteExt(QString::fromUtf8("Narzędzia"), QString::fromUtf8("Narzędzia składane"),
                                &number));
        QVERIFY(driver.ran());
        QVERIFY(!driver.leftOpen());
        QCOMPARE(driver.seenClass(), QString("stelmar::ui::TfrmDictonaryExt"));
        QCOMPARE(name, QString("dsNarz_TfrmCaller_ext"));
        QCOMPARE(size, QSize(700, 500));
        QCOMPARE(captions,
                 QStringList({QString::fromUtf8("Narzędzia"), QString::fromUtf8("Narzędzia składane")}));
        QCOMPARE(secondLabel, QString());
        QCOMPARE(number, tab);
        QCOMPARE(currentName(tab == 1 ? *ordinary : assembled), expected);
        QCOMPARE(m_messages.count(), 0);
    }

    // Cancelling the two-list picker returns false; without a second dataset its tab is disabled.
    void executeExtCancelsWithoutSecondList()
    {
        auto ordinary = toolList("N");
        ui::TDictionary dict(*m_session, m_caller, "dsNarz");
        dict.DataSource = ordinary.get();
        bool secondEnabled = true;
        ModalDriver driver([&](QWidget* w) {
            auto* picker = qobject_cast<ui::TfrmDictonaryExt*>(w);
            QVERIFY(picker);
            secondEnabled = picker->tabs()->isTabEnabled(1);
            QTest::mouseClick(picker->cancelButton(), Qt::LeftButton);
        });
        int number = -1;
        QVERIFY(!dict.ExecuteExt("A", "B", &number));
        QVERIFY(driver.ran());
        QVERIFY(!secondEnabled);
        QCOMPARE(number, 1);
    }

    // A call without a dataset shows nothing.
    void executeWithoutDataset()
    {
        ui::TDictionary dict(*m_session, m_caller, "dsNic");
        QVERIFY(!dict.Execute());
        int number = 0;
        QVERIFY(!dict.ExecuteExt("A", "B", &number));
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
    }

    // ---- TfrmSl as a register ---------------------------------------------------------------------

    // Insert, edit, post and delete through the bars; the delete asks the dataset's confirmation
    // through the messages (Anuluj keeps the row, OK deletes it); OK commits trMain.
    void registerInsertEditDelete()
    {
        QPointer<ui::TfrmSl> registry = new ui::TfrmSl(*m_session);
        auto* rodzaj = new db::Dataset(registry->transaction(), registry);
        rodzaj->setSelectSql("SELECT RODZAJ_PK, NAZWA FROM RODZAJ ORDER BY NAZWA FOR UPDATE");
        rodzaj->setKeyColumn("RODZAJ_PK");
        rodzaj->setGenerator("GEN_RODZAJ_PK");
        rodzaj->setUpperCaseColumns({"NAZWA"});
        rodzaj->setDeleteConfirmation(QString::fromUtf8("Czy na pewno chcesz usunąć ten rodzaj?"));
        registry->setRegistry(rodzaj);
        auto* ebNazwa = new ui::DbLineEdit(registry->dataPage());
        ebNazwa->setObjectName("ebNazwa");
        ebNazwa->bind(rodzaj, "NAZWA");
        (new QVBoxLayout(registry->dataPage()))->addWidget(ebNazwa);
        registry->show();
        QVERIFY(rodzaj->isOpen());
        QCOMPARE(rodzaj->rowCount(), 0);
        ui::UpdateBar* bar = registry->updateBar();
        registry->pages()->setCurrentWidget(registry->browsePage());

        // Insert: the data page is shown, the typed name goes in upper case.
        bar->action(ui::UpdateBar::Insert)->trigger();
        QCOMPARE(rodzaj->state(), State::Insert);
        QCOMPARE(registry->pages()->currentWidget(), registry->dataPage());
        QTest::keyClicks(ebNazwa, "frezy");
        bar->action(ui::UpdateBar::Post)->trigger();
        QCOMPARE(rodzaj->state(), State::Browse);
        QCOMPARE(registry->rememberedState(), State::Browse);
        QCOMPARE(rodzaj->rowCount(), 1);
        QCOMPARE(rodzaj->value("NAZWA").toString(), QString("FREZY"));
        const int key = rodzaj->keyValue().toInt();
        QVERIFY(key > 0);
        bar->action(ui::UpdateBar::Insert)->trigger();
        QTest::keyClicks(ebNazwa, "sprawdziany");
        bar->action(ui::UpdateBar::Post)->trigger();
        QCOMPARE(rodzaj->rowCount(), 2);

        // Edit the first one.
        QVERIFY(rodzaj->locateKey(key));
        registry->pages()->setCurrentWidget(registry->browsePage());
        bar->action(ui::UpdateBar::Edit)->trigger();
        QCOMPARE(rodzaj->state(), State::Edit);
        QCOMPARE(registry->pages()->currentWidget(), registry->dataPage());
        ebNazwa->selectAll();
        QTest::keyClicks(ebNazwa, "frezy walcowe");
        bar->action(ui::UpdateBar::Post)->trigger();
        QCOMPARE(rodzaj->state(), State::Browse);
        QCOMPARE(rodzaj->value("NAZWA").toString(), QString("FREZY WALCOWE"));

        // Delete: Anuluj keeps the row, OK deletes it.
        m_messages.answer(Answer::Cancel);
        bar->action(ui::UpdateBar::Delete)->trigger();
        QCOMPARE(m_messages.count(), 1);
        QCOMPARE(m_messages.last().text, QString::fromUtf8("Czy na pewno chcesz usunąć ten rodzaj?"));
        QCOMPARE(m_messages.last().buttons, Messages::Buttons::OkCancel);
        QCOMPARE(rodzaj->rowCount(), 2);
        QVERIFY(rodzaj->locateKey(key));
        m_messages.answer(Answer::Ok);
        bar->action(ui::UpdateBar::Delete)->trigger();
        QCOMPARE(m_messages.count(), 2);
        QCOMPARE(rodzaj->rowCount(), 1);
        QCOMPARE(rodzaj->value("NAZWA").toString(), QString("SPRAWDZIANY"));
        QCOMPARE(m_messages.unexpected(), 0);

        // OK commits the registry's work on trMain.
        QTest::mouseClick(registry->okButton(), Qt::LeftButton);
        flushDeletes();
        QVERIFY(registry.isNull());
        db::Attachment other = m_db->connectAgain();
        {
            db::Transaction tr(other);
            db::Statement st(tr, "SELECT LIST(NAZWA) FROM RODZAJ");
            st.execute();
            QVERIFY(st.next());
            QCOMPARE(st.value(0).toString(), QString("SPRAWDZIANY"));
            st.close();
            tr.commit();
        }
        other.disconnect();
    }

    // A failing post (a duplicate key) is shown through the messages; the row stays in insert.
    void registerPostErrorGoesToMessages()
    {
        auto* registry = new ui::TfrmSl(*m_session);
        auto* rodzaj = new db::Dataset(registry->transaction(), registry);
        rodzaj->setSelectSql("SELECT RODZAJ_PK, NAZWA FROM RODZAJ ORDER BY RODZAJ_PK FOR UPDATE");
        rodzaj->setKeyColumn("RODZAJ_PK");
        registry->setRegistry(rodzaj);
        registry->show();
        ui::UpdateBar* bar = registry->updateBar();
        bar->action(ui::UpdateBar::Insert)->trigger();
        QVERIFY(rodzaj->setValue("RODZAJ_PK", 7));
        QVERIFY(rodzaj->setValue("NAZWA", "A"));
        bar->action(ui::UpdateBar::Post)->trigger();
        bar->action(ui::UpdateBar::Insert)->trigger();
        QVERIFY(rodzaj->setValue("RODZAJ_PK", 7));
        QVERIFY(rodzaj->setValue("NAZWA", "B"));
        bar->action(ui::UpdateBar::Post)->trigger();
        QCOMPARE(rodzaj->state(), State::Insert);
        QCOMPARE(m_messages.count(), 1);
        QCOMPARE(m_messages.last().kind, Messages::Kind::Error);
        bar->action(ui::UpdateBar::Cancel)->trigger();
        m_messages.answer(Answer::Yes); // throw the first row away
        QTest::mouseClick(registry->cancelButton(), Qt::LeftButton);
        flushDeletes();
    }

    // Search through the search bar: the data page is shown, criteria are typed into the fields;
    // after the post the registry goes to the first row; the count goes to the status bar.
    void registerSearchAndCount()
    {
        auto* registry = new ui::TfrmSl(*m_session);
        auto* narz = new db::Dataset(registry->transaction(), registry);
        narz->setSelectSql("SELECT NARZ_PK, NAZWA, SKLADANE FROM NARZ ORDER BY NAZWA FOR UPDATE");
        narz->setKeyColumn("NARZ_PK");
        registry->setRegistry(narz);
        auto* ebNazwa = new ui::DbLineEdit(registry->dataPage());
        ebNazwa->bind(narz, "NAZWA");
        registry->show();
        registry->pages()->setCurrentWidget(registry->browsePage());
        registry->searchBar()->action(ui::SearchBar::Search)->trigger();
        QCOMPARE(narz->state(), State::Search);
        QCOMPARE(registry->pages()->currentWidget(), registry->dataPage());
        QCOMPARE(registry->rememberedState(), State::Search);
        QTest::keyClicks(ebNazwa, "wie");
        registry->updateBar()->action(ui::UpdateBar::Post)->trigger();
        QCOMPARE(narz->state(), State::Browse);
        QCOMPARE(narz->currentRow(), 0);
        narz->fetchAll();
        QCOMPARE(narz->rowCount(), 1);
        QCOMPARE(narz->value("NAZWA").toString(), QString::fromUtf8("WIERTŁO 5"));
        registry->searchBar()->action(ui::SearchBar::Count)->trigger();
        QCOMPARE(registry->statusBar()->currentMessage(), QString(" Znaleziono pozycji:  1"));
        QTest::mouseClick(registry->cancelButton(), Qt::LeftButton);
        QCOMPARE(m_messages.unexpected(), 0);
        flushDeletes();
    }
};

QTEST_MAIN(TestPickerDialogs)
#include "tst_pickerdialogs.moc"
