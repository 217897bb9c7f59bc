#include "ui/inspections/tfrmslownikbadan.h"

#include "core/app/messages.h"
#include "db/app/session.h"
#include "db/dataset/dataset.h"
#include "db/firebird/dberror.h"
#include "ui/data/databars.h"
#include "ui/data/datagrid.h"
#include "ui/data/dbcontrols.h"
#include "ui/tools/toollines.h"

#include <QFormLayout>
#include <QTabWidget>
#include <QVBoxLayout>

namespace stelmar::ui {

namespace {

using Kind = FormField::Kind;

const QList<FormField>& groupFields()
{
    static const QList<FormField> fields = {{"NAZWA", "Nazwa  ", Kind::Text, "ebNazwa"}};
    return fields;
}

const QList<FormField>& itemFields()
{
    static const QList<FormField> fields = {
        {"CO_ROBIONE", "Co zrobione  ", Kind::Text, "ebCoRobione"},
        {"BLEDY_WSKAZAN", "Błędy wskazań  ", Kind::Text, "ebBledyWskazan"},
    };
    return fields;
}

QFormLayout* formOn(QWidget* page)
{
    auto* layout = new QVBoxLayout(page);
    auto* form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    layout->addLayout(form);
    layout->addStretch(1);
    return form;
}

} // namespace

TfrmSlownikBadan::TfrmSlownikBadan(db::Session& session, QWidget* parent) : TfrmSl(session, parent)
{
    setObjectName(QStringLiteral("frmSlownikBadan"));
    setWindowTitle(QStringLiteral("Słownik rodzajów badań"));
    setStoresGridLayouts(true);
    resize(720, 520);
    m_ds = db::inspections::createTestDictionaryDatasets(session.trMain().transaction(), this);
    setRegistry(m_ds.qrPrze_Grupy);
    setTurnsToDataPageBeforeActions(false);
    grid()->datasetModel()->setColumns({QStringLiteral("NAZWA")});

    const auto noLists = [](const QString&) -> db::Dataset* { return nullptr; };
    m_groupFields.build(groupFields(), m_ds.qrPrze_Grupy, {formOn(dataPage())}, noLists);
    dataPage()->setObjectName(QStringLiteral("tsDane"));
    hidePage(dataPage2());
    hidePage(page(QStringLiteral("Komentarz")));
    hidePage(page(QStringLiteral("Historia")));

    m_tsPozycje = new QWidget;
    m_tsPozycje->setObjectName(QStringLiteral("tsPozycje"));
    m_grPozycje = new DataGrid(m_tsPozycje);
    m_grPozycje->setObjectName(QStringLiteral("grPozycje"));
    m_grPozycje->setDataset(m_ds.qrPrze_GrupyP);
    m_grPozycje->datasetModel()->setColumns({QStringLiteral("CO_ROBIONE"), QStringLiteral("BLEDY_WSKAZAN")});
    (new QVBoxLayout(m_tsPozycje))->addWidget(m_grPozycje);
    setGridDataset(m_grPozycje, m_ds.qrPrze_GrupyP);
    m_tsEdycjaPozycji = new QWidget;
    m_tsEdycjaPozycji->setObjectName(QStringLiteral("tsEdycjaPozycji"));
    m_itemFields.build(itemFields(), m_ds.qrPrze_GrupyP, {formOn(m_tsEdycjaPozycji)}, noLists);
    const int after = pages()->indexOf(dataPage2());
    pages()->insertTab(after, m_tsPozycje, QStringLiteral("Pozycje"));
    pages()->insertTab(after + 1, m_tsEdycjaPozycji, QStringLiteral("Edycja pozycji"));
    // A double click on an item shows it for editing.
    connect(m_grPozycje, &QAbstractItemView::doubleClicked, this, [this] {
        if (m_ds.qrPrze_GrupyP->edit())
            turnTo(m_tsEdycjaPozycji);
    });

    connect(updateBar(), &UpdateBar::acted, this,
            [this](UpdateBar::Button b, db::Dataset::State) { acted(b); });
    connect(pages(), &QTabWidget::currentChanged, this, &TfrmSlownikBadan::pageChanged);
    turnTo(browsePage());
    m_lastPage = pages()->currentIndex();
}

QWidget* TfrmSlownikBadan::control(const QString& column) const
{
    if (QWidget* c = m_groupFields.control(column))
        return c;
    return m_itemFields.control(column);
}

void TfrmSlownikBadan::firstShown()
{
    TfrmSl::firstShown();
    try {
        if (!m_ds.qrPrze_GrupyP->isOpen())
            m_ds.qrPrze_GrupyP->open();
        m_groupFields.checkColumns();
        m_itemFields.checkColumns();
    } catch (const db::DbError& e) {
        messages().error(e.message());
    }
}

void TfrmSlownikBadan::serve(db::Dataset* dataset)
{
    const bool groups = dataset == m_ds.qrPrze_Grupy;
    updateBar()->setDataset(dataset);
    navigationBar()->setDataset(dataset);
    searchBar()->setDataset(groups ? dataset : nullptr);
    searchBar()->setEnabled(groups);
}

void TfrmSlownikBadan::pageChanged(int index)
{
    if (m_changingPage)
        return;
    QWidget* shown = pages()->widget(index);
    const bool itemPages = shown == m_tsPozycje || shown == m_tsEdycjaPozycji;
    // Items belong to a stored group; a group is left only with its item stored.
    db::Dataset* leaving = itemPages ? m_ds.qrPrze_Grupy : m_ds.qrPrze_GrupyP;
    if (!toollines::postIfEditing(leaving, messages())) {
        m_changingPage = true;
        pages()->setCurrentIndex(m_lastPage);
        m_changingPage = false;
        return;
    }
    m_lastPage = index;
    serve(itemPages ? m_ds.qrPrze_GrupyP : m_ds.qrPrze_Grupy);
}

void TfrmSlownikBadan::acted(int button)
{
    if (button != UpdateBar::Insert && button != UpdateBar::Edit)
        return;
    db::Dataset* ds = updateBar()->dataset();
    if (ds->state() != db::Dataset::State::Insert && ds->state() != db::Dataset::State::Edit)
        return;
    const bool item = ds == m_ds.qrPrze_GrupyP;
    m_changingPage = true; // the bar keeps serving what it acted on
    turnTo(item ? m_tsEdycjaPozycji : dataPage());
    m_lastPage = pages()->currentIndex();
    m_changingPage = false;
    DataLink::focusControl(control(item ? QStringLiteral("CO_ROBIONE") : QStringLiteral("NAZWA")));
}

} // namespace stelmar::ui
