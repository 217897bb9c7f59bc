// The field-table builder: controls made and bound in row order, the tab order, the widgets beside a
// control, and a column the dataset lacks reported instead of showing an empty field.

#include "db/dataset/dataset.h"
#include "support/testdatabase.h"
#include "ui/data/dbcontrols.h"
#include "ui/data/fieldform.h"

#include <QPushButton>
#include <QTest>
#include <stdexcept>

using namespace stelmar;

class TestFieldForm : public QObject
{
    Q_OBJECT

private slots:
    // Builds the form while the dataset is still closed, checks its structure, and only then opens
    // the dataset to see the values arrive. A second form with a wrong column name shows the
    // failing case.
    void buildsBindsAndChecks()
    {
        test::TestDatabase database;
        db::Dataset ds(database.transaction());
        ds.setSelectSql("select MAG_PK, NAZWA, AKTYWNY, NR from MAG order by NR");
        ds.setKeyColumn("MAG_PK");
        QWidget page;
        // Made without a parent: building the form has to place it on the page, which then owns
        // it.
        auto* beside = new QPushButton("...");
        auto rows = QList<ui::FieldRow>{};
        ui::FieldRow name;
        name.column = "NAZWA";
        name.label = "Nazwa  ";
        name.objectName = "ebNazwa";
        name.beside = {beside};
        ui::FieldRow active;
        active.column = "AKTYWNY";
        active.label = "Aktywny";
        active.control = ui::FieldRow::Control::Check;
        active.objectName = "cbAktywny";
        ui::FieldRow number;
        number.column = "NR";
        number.label = "Nr";
        number.control = ui::FieldRow::Control::Number;
        number.format = "#0";
        number.objectName = "ebNr";
        const ui::FieldForm form = ui::buildFieldForm(&page, &ds, {name, active, number});
        QCOMPARE(form.columns(), QStringList({"NAZWA", "AKTYWNY", "NR"}));
        // Asked for in lower case on purpose, as the lookup must not depend on the case of the
        // column name.
        auto* edit = qobject_cast<ui::DbLineEdit*>(form.control("nazwa"));
        QVERIFY(edit);
        QCOMPARE(edit->objectName(), QString("ebNazwa"));
        QCOMPARE(edit->link()->column(), QString("NAZWA"));
        QVERIFY(qobject_cast<ui::DbCheckBox*>(form.control("AKTYWNY")));
        QCOMPARE(qobject_cast<ui::DbNumberEdit*>(form.control("NR"))->displayFormat(), QString("#0"));
        QCOMPARE(beside->parentWidget(), &page);
        // Tab order: the field, the button beside it, the next fields.
        const auto nextTab = [](QWidget* w) {
            // The focus chain holds every widget of the window, labels included, so those that
            // take no focus are passed over. The chain is a ring: the loop ends only if some
            // widget in it accepts focus.
            do
                w = w->nextInFocusChain();
            while (w->focusPolicy() == Qt::NoFocus);
            return w;
        };
        QCOMPARE(nextTab(edit), beside);
        QCOMPARE(nextTab(beside), form.control("AKTYWNY"));
        QCOMPARE(nextTab(form.control("AKTYWNY")), form.control("NR"));
        ds.open();
        ds.first();
        QCOMPARE(edit->text(), ds.value("NAZWA").toString());
        form.checkColumns(&ds);

        ui::FieldRow misspelled;
        misspelled.column = "NAZWAA";
        misspelled.objectName = "ebZle";
        QWidget other;
        // Building accepts the wrong name without complaint. missingColumns() lists it, and
        // checkColumns() turns the same finding into a std::logic_error.
        const ui::FieldForm bad = ui::buildFieldForm(&other, &ds, {misspelled});
        QCOMPARE(bad.missingColumns(&ds), QStringList({"NAZWAA"}));
        QVERIFY_THROWS_EXCEPTION(std::logic_error, bad.checkColumns(&ds));
    }
};

QTEST_MAIN(TestFieldForm)
#include "tst_fieldform.moc"
