// The field-table builder: controls made and bound in row order, the tab order, the buttons and the
// screen's widgets beside a control, input masks, read-only rows, fixed-value combos, the shown column
// of a lookup, and a column the dataset lacks reported instead of showing an empty field.

#include "db/dataset/dataset.h"
#include "db/firebird/statement.h"
#include "support/testdatabase.h"
#include "ui/data/dbcontrols.h"
#include "ui/data/formfields.h"

#include <QApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTest>

using namespace stelmar;
using Kind = ui::FormField::Kind;

namespace {

// The next widget Tab reaches from `w`.
QWidget* nextTab(QWidget* w)
{
    // At least one step is always taken, so `w` itself is returned only when nothing else in the
    // ring accepts focus.
    do
        w = w->nextInFocusChain();
    while (w->focusPolicy() == Qt::NoFocus);
    return w;
}

// Runs only in the child process started by misspelledColumnStopsTheProgram(). The dataset is
// opened before the check, so its real columns are there to compare with, and checkColumns() is
// expected not to return.
void misspell(db::Transaction& tr)
{
    db::Dataset ds(tr);
    ds.setObjectName("qrMag");
    ds.setSelectSql("select MAG_PK, NAZWA, AKTYWNY, NR from MAG order by NR");
    ds.setKeyColumn("MAG_PK");
    ds.open();
    QWidget page;
    ui::FormFields fields;
    // The last argument finds a lookup's list dataset by name. No row here is a lookup, so nothing
    // is passed.
    fields.build({{"NAZWAA", "Nazwa  ", Kind::Text, "ebZle"}}, &ds, {new QFormLayout(&page)}, {});
    fields.checkColumns();
}

} // namespace

// Qt Test calls init() and cleanup() around each test function, and around each data row of one.
// Every run therefore starts with a new database holding two warehouses and with a dataset that is
// configured but closed.
class TestFormFields : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<test::TestDatabase> m_db;
    // Works on the transaction of m_db and so must be destroyed before it. Both cleanup() and the
    // reverse destruction order of members see to that, so the two declarations should not change
    // places.
    std::unique_ptr<db::Dataset> m_ds;

private slots:
    void init()
    {
        m_db = std::make_unique<test::TestDatabase>();
        // DRUGI has NR 2 and is therefore the second and last row in the dataset's order, after
        // the main warehouse with NR 1. Its reference to warehouse 1 is what the lookup test
        // displays.
        db::Statement(m_db->transaction(),
                      "INSERT INTO MAG (MAG_PK, NAZWA, AKTYWNY, NR, MAG_PRZENIESIENIE_PK) "
                      "VALUES (2, 'DRUGI', 'T', 2, 1)")
            .execute();
        m_db->transaction().commit();
        m_ds = std::make_unique<db::Dataset>(m_db->transaction());
        m_ds->setObjectName("qrMag");
        m_ds->setSelectSql("select MAG_PK, NAZWA, AKTYWNY, NR, MAG_PRZENIESIENIE_PK from MAG order by NR");
        m_ds->setKeyColumn("MAG_PK");
    }
    void cleanup()
    {
        m_ds.reset();
        m_db.reset();
    }

    // The controls are made and bound while the dataset is closed; the values appear once it is
    // opened and moved to its first row.
    void buildsBindsAndChecks()
    {
        db::Dataset& ds = *m_ds;
        QWidget page;
        auto* form = new QFormLayout(&page);
        auto* beside = new QPushButton("...");
        ui::FormFields fields;
        // The first row names its members because it skips some of them before .beside. The other
        // rows go by position, where the fifth value is the number format.
        fields.build({{.column = "NAZWA",
                       .label = "Nazwa  ",
                       .kind = Kind::Text,
                       .objectName = "ebNazwa",
                       .beside = {beside}},
                      {"AKTYWNY", "Aktywny", Kind::Check, "cbAktywny"},
                      {"NR", "Nr", Kind::Number, "ebNr", "#0"}},
                     &ds, {form}, {});
        QCOMPARE(fields.controls(),
                 QList<QWidget*>({fields.control("NAZWA"), fields.control("AKTYWNY"), fields.control("NR")}));
        auto* edit = qobject_cast<ui::DbLineEdit*>(fields.control("nazwa"));
        QVERIFY(edit);
        QCOMPARE(edit->objectName(), QString("ebNazwa"));
        QCOMPARE(edit->link()->column(), QString("NAZWA"));
        QVERIFY(qobject_cast<ui::DbCheckBox*>(fields.control("AKTYWNY")));
        QCOMPARE(qobject_cast<ui::DbNumberEdit*>(fields.control("NR"))->displayFormat(), QString("#0"));
        QCOMPARE(beside->parentWidget(), &page);
        // Tab order: the field, the button beside it, the next fields.
        QCOMPARE(nextTab(edit), beside);
        QCOMPARE(nextTab(beside), fields.control("AKTYWNY"));
        QCOMPARE(nextTab(fields.control("AKTYWNY")), fields.control("NR"));
        ds.open();
        ds.first();
        QCOMPARE(edit->text(), ds.value("NAZWA").toString());
        QCOMPARE(fields.missingColumns(), QStringList());
        fields.checkColumns(); // returns: every column is there

        QWidget other;
        ui::FormFields bad;
        // missingColumns() only reports, so the wrong name can be tested here without ending the
        // process; the fatal check needs the child process below.
        bad.build({{"NAZWAA", "", Kind::Text, "ebZle"}}, &ds, {new QFormLayout(&other)}, {});
        QCOMPARE(bad.missingColumns(), QStringList({"NAZWAA"}));
    }

    // A misspelled column stops the program at the check, naming the column, instead of showing an
    // empty field (the check is fatal, so it runs in a child process).
    void misspelledColumnStopsTheProgram()
    {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The child starts this same program with the environment it would have anyway. This extra
        // variable is what makes main() run misspell() instead of the tests.
        env.insert("STELMAR_FORMFIELDS_MISSPELLED", "1");
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {});
        // The limit is generous because the child sets up a database of its own first. The call
        // also fails if the child could not be started.
        QVERIFY(child.waitForFinished(120000));
        const QString err = QString::fromLocal8Bit(child.readAllStandardError());
        // A child whose check let the column pass would reach the return in main() and end with
        // NormalExit.
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);
        // A crash alone proves little, since anything could have caused it; the message ties it to
        // the misspelled column.
        QVERIFY2(err.contains("does not have: NAZWAA"), qPrintable(err));
    }

    // The button declared in the row and the screen's widgets stand after the control in one row, in
    // that order; those that take focus follow the control in the tab order, a marker does not.
    void besideWidgetsFollowTheControlAndItsButton()
    {
        QWidget page;
        auto* form = new QFormLayout(&page);
        // A plain QLabel takes no focus, which makes it the marker that Tab has to pass over.
        auto* marker = new QLabel("kod wprowadzony");
        auto* more = new QPushButton("więcej");
        ui::FormFields fields;
        fields.build({{"NR", "Nr  ", Kind::Number, "ebNr", "#0"},
                      {.column = "NAZWA",
                       .label = "Nazwa  ",
                       .kind = Kind::Text,
                       .objectName = "ebNazwa",
                       .button = "btnNazwa",
                       .buttonText = "wprowadź",
                       .beside = {marker, more}},
                      {"AKTYWNY", "Aktywny", Kind::Check, "cbAktywny"}},
                     m_ds.get(), {form}, {});
        QPushButton* button = fields.button("btnNazwa");
        QVERIFY(button);
        QCOMPARE(button->text(), QString("wprowadź"));
        // With autoDefault on, pressing Return in a field of a dialog could trigger this button.
        QVERIFY(!button->autoDefault());
        QCOMPARE(marker->parentWidget(), &page);
        QCOMPARE(more->parentWidget(), &page);
        QWidget* name = fields.control("NAZWA");
        int row = -1;
        QFormLayout::ItemRole role;
        // NR has nothing beside it, so its control sits directly in the form layout and can be
        // found by widget. A widget that is not found would leave the row at -1.
        form->getWidgetPosition(fields.control("NR"), &row, &role);
        QCOMPARE(row, 0);
        // A row with something beside its control holds a box layout in the field position instead
        // of the control. For a plain widget layout() is null and the cast gives null as well.
        auto* strip = qobject_cast<QHBoxLayout*>(form->itemAt(1, QFormLayout::FieldRole)->layout());
        QVERIFY(strip);
        // Exactly four items, so there is no stretch or spacer among them, whose widget() would be
        // null in the list below.
        QCOMPARE(strip->count(), 4);
        const QList<QWidget*> inRow = {strip->itemAt(0)->widget(), strip->itemAt(1)->widget(),
                                       strip->itemAt(2)->widget(), strip->itemAt(3)->widget()};
        QCOMPARE(inRow, QList<QWidget*>({name, button, marker, more}));
        QCOMPARE(qobject_cast<QLabel*>(form->itemAt(1, QFormLayout::LabelRole)->widget())->text(),
                 QString("Nazwa  "));
        QCOMPARE(nextTab(fields.control("NR")), name);
        QCOMPARE(nextTab(name), button);
        QCOMPARE(nextTab(button), more);
        QCOMPARE(nextTab(more), fields.control("AKTYWNY"));
        QCOMPARE(marker->focusPolicy(), Qt::NoFocus);
    }

    // An input mask shapes what is typed; a read-only row shows its column and keeps typing out; a
    // fixed-value combo shows the text of the stored value and stores the value of the chosen text.
    void maskReadOnlyAndValues()
    {
        db::Dataset& ds = *m_ds;
        QWidget page;
        ui::FormFields fields;
        fields.build({{.column = "NAZWA",
                       .label = "Kod  ",
                       .kind = Kind::Text,
                       .objectName = "ebKod",
                       .inputMask = "99-999"},
                      {.column = "AKTYWNY",
                       .label = "Aktywny  ",
                       .kind = Kind::Text,
                       .objectName = "ebAktywny",
                       .readOnly = true},
                      {.column = "NR",
                       .label = "Numer  ",
                       .kind = Kind::Values,
                       .objectName = "cbNr",
                       .values = {{"pierwszy", 1}, {"drugi", 2}, {"trzeci", 3}}}},
                     &ds, {new QFormLayout(&page)}, {});
        page.show();
        ds.open();
        ds.first();
        auto* code = qobject_cast<ui::DbLineEdit*>(fields.control("NAZWA"));
        QCOMPARE(code->inputMask(), QString("99-999"));
        auto* active = qobject_cast<ui::DbLineEdit*>(fields.control("AKTYWNY"));
        QCOMPARE(active->text(), QString("T"));
        QVERIFY(active->isReadOnly());
        // Checked before any edit has begun: the read-only row refuses writing through its link,
        // besides being read-only as a widget.
        QVERIFY(!active->link()->canWrite());
        QVERIFY(!code->isReadOnly());
        auto* number = qobject_cast<ui::DbValueCombo*>(fields.control("NR"));
        QVERIFY(number);
        QCOMPARE(number->count(), 3);
        QCOMPARE(number->currentText(), QString("pierwszy"));

        code->setFocus();
        code->selectAll();
        // The mask holds the place of the hyphen, so five typed digits give 12-345, and the
        // dataset receives the text with the hyphen in it.
        QTest::keyClicks(code, "12345");
        QCOMPARE(code->text(), QString("12-345"));
        QCOMPARE(ds.state(), db::Dataset::State::Edit);
        QCOMPARE(ds.value("NAZWA").toString(), QString("12-345"));
        active->setFocus();
        // The dataset is already in Edit because of the code typed above, so only the row's own
        // read-only setting can keep this N out.
        QTest::keyClicks(active, "N");
        QCOMPARE(ds.value("AKTYWNY").toString(), QString("T"));
        // Emitted by hand, as QComboBox sends this signal only for a choice made by the user. What
        // goes into the dataset is the 3 paired with the text, not the text.
        emit number->activated(number->findText("trzeci"));
        QCOMPARE(ds.value("NR").toInt(), 3);
        QVERIFY(ds.post());
        // The row just posted now has NR 3, but the open dataset keeps its place, so the next row
        // is still DRUGI with NR 2.
        ds.next();
        QCOMPARE(number->currentText(), QString("drugi"));
    }

    // A lookup shows its list's NAZWA unless the row names another column of the list.
    void lookupShowsTheListColumn_data()
    {
        // Both data rows look at the same warehouse, once by its name and once by its number 1.
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("expected");
        QTest::newRow("NAZWA") << QString() << QString("MAGAZYN GLÓWNY");
        QTest::newRow("NR") << QString("NR") << QString("1");
    }
    void lookupShowsTheListColumn()
    {
        QFETCH(QString, shown);
        QFETCH(QString, expected);
        db::Dataset list(m_db->transaction());
        list.setObjectName("qrMagazyny");
        list.setSelectSql("select MAG_PK, NAZWA, NR from MAG order by NR");
        list.setKeyColumn("MAG_PK");
        list.open();
        // The row takes a raw character pointer, so the bytes need an owner. This array is
        // declared before the form fields and therefore outlives them.
        const QByteArray shownColumn = shown.toLatin1();
        QWidget page;
        ui::FormFields fields;
        // The row names its list dataset only as text. The function passed last turns that name
        // into the dataset by comparing object names and gives null for any other name.
        fields.build({{.column = "MAG_PRZENIESIENIE_PK",
                       .label = "Przeniesienie  ",
                       .kind = Kind::Lookup,
                       .objectName = "cbPrzeniesienie",
                       .list = "qrMagazyny",
                       .listText = shownColumn.constData()}},
                     m_ds.get(), {new QFormLayout(&page)},
                     [&list](const QString& name) { return name == list.objectName() ? &list : nullptr; });
        m_ds->open();
        m_ds->last(); // DRUGI, moved from the main warehouse (1)
        auto* combo = qobject_cast<ui::DbLookupCombo*>(fields.control("MAG_PRZENIESIENIE_PK"));
        QVERIFY(combo);
        QCOMPARE(combo->currentText(), expected);
        // The key is 1 for both data rows: choosing another column changes the text shown and not
        // the value behind it.
        QCOMPARE(combo->currentKey().toInt(), 1);
    }
};

// Written out instead of using QTEST_MAIN, because the program has two parts to play: the test run
// itself and the child that must stop at the column check. Both need the QApplication, so it is
// made first.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // Decided before any test runs. Otherwise the child would run the tests too and start a
    // further child each time.
    if (qEnvironmentVariableIsSet("STELMAR_FORMFIELDS_MISSPELLED")) {
        test::TestDatabase database;
        misspell(database.transaction());
        return 0; // not reached: the check stops the program
    }
    TestFormFields test;
    // The result is non-zero when a test has failed, so the exit code tells the caller how the run
    // went.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_formfields.moc"
