// The tool picker as a storekeeper reads it: Polish column titles, a name column wide enough for a
// tool's name, no key columns, a kept filter shown with its text, and the list the filter narrows
// read from the moment a filtering picker opens.

#include "db/dataset/dataset.h"
#include "toolsfixture.h"
#include "ui/base/tdictionary.h"
#include "ui/data/datagrid.h"
#include "ui/tools/tfrmlista.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

using namespace stelmar;

class TestToolPicker : public QObject
{
    Q_OBJECT

private:
    test::ToolsFixture f;

    // Opens the list screen's tool picker and runs `look` on it once shown; then cancels it.
    void withPicker(ui::TfrmLista* screen, const std::function<void(ui::TfrmDictonary*)>& look)
    {
        ui::TDictionary* picker = screen->dictNarze4();
        picker->aboutToShow = [look](ui::TfrmMoja* dialog) {
            QTimer::singleShot(0, dialog, [dialog, look] {
                auto* p = static_cast<ui::TfrmDictonary*>(dialog);
                look(p);
                p->cancel();
            });
        };
        db::Dataset* tools = picker->DataSource;
        if (!tools->isOpen())
            tools->open();
        picker->Execute();
    }

private slots:
    void init() { f.setUp(); }
    void cleanup() { f.tearDown(); }

    void titlesAndWidths()
    {
        auto* screen = new ui::TfrmLista(*f.session);
        screen->show();
        QStringList titles;
        int nameWidth = 0;
        QString searchLabel;
        withPicker(screen, [&](ui::TfrmDictonary* p) {
            searchLabel = p->findChild<QLabel*>("lblWyszukuj")->text();
            ui::DataGrid* grid = p->list()->grid();
            QHeaderView* header = grid->horizontalHeader();
            for (int i = 0; i < header->count(); ++i) {
                if (grid->isColumnHidden(i))
                    continue;
                titles << grid->model()->headerData(i, Qt::Horizontal).toString();
                if (grid->fieldName(i) == "NAZWA")
                    nameWidth = header->sectionSize(i);
            }
        });
        QCOMPARE(titles.first(), QString("Nazwa"));
        QVERIFY(titles.contains("Stan"));
        QVERIFY(titles.contains("Indeks"));
        QVERIFY(titles.contains("Termin kontroli"));
        for (const char* raw : {"STAN_AKT", "NARZ_PK", "SKLADANE", "NR_KATALOG", "TERMIN_KONTR"})
            QVERIFY2(!titles.contains(raw), qPrintable(raw));
        QVERIFY2(nameWidth >= 300, qPrintable(QString::number(nameWidth)));
        QCOMPARE(searchLabel, QString("Wyszukuj wg: Nazwa"));
        screen->close();
    }

    // A filter kept from the last pick is shown in the reopened picker with "Filtrowanie" chosen;
    // a picker that opens filtering reads the list the filter narrows at once.
    void keptFilterShownAndListReadAtOnce()
    {
        auto* screen = new ui::TfrmLista(*f.session);
        screen->show();
        withPicker(screen, [](ui::TfrmDictonary* p) {
            p->list()->filterOption()->setChecked(true);
            QTest::keyClicks(p->list()->filterEdit(), "FREZ");
            QCOMPARE(p->list()->dataset()->rowCount(), 1);
        });
        db::Dataset* tools = screen->dictNarze4()->DataSource;
        QVERIFY(tools->isFiltered());
        QString shownText;
        bool filtering = false;
        bool prepared = false;
        withPicker(screen, [&](ui::TfrmDictonary* p) {
            shownText = p->list()->filterEdit()->text();
            filtering = p->list()->filterOption()->isChecked();
            // Whatever was started at the opening is finished now; nothing starts it here.
            p->list()->dataset()->finishFilterPreparation();
            prepared = p->list()->dataset()->isFilterPrepared(p->list()->searchExpression().toUpper());
            QCOMPARE(p->list()->dataset()->rowCount(), 1);
        });
        QCOMPARE(shownText, QString("FREZ"));
        QVERIFY(filtering);
        QVERIFY(prepared);
        screen->close();
    }
};

QTEST_MAIN(TestToolPicker)
#include "tst_toolpicker.moc"
