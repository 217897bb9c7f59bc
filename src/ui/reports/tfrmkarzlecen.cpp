#include "ui/reports/tfrmkarzlecen.h"

#include "core/app/messages.h"
#include "db/app/session.h"
#include "db/app/transactionlink.h"
#include "db/dataset/dataset.h"
#include "db/firebird/dberror.h"
#include "db/firebird/transaction.h"
#include "db/reports/reportregistry.h"
#include "print/printerror.h"
#include "print/reportrenderer.h"
#include "print/reports/reportprints.h"
#include "print/tools/toolprints.h"
#include "ui/base/tdictionary.h"
#include "ui/data/databars.h"
#include "ui/data/datagrid.h"
#include "ui/data/datasetmodel.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace stelmar::ui {

namespace {

QFormLayout* formOn(QWidget* page)
{
    auto* form = new QFormLayout(page);
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    return form;
}

bool editing(const db::Dataset* d)
{
    return d->state() == db::Dataset::State::Edit || d->state() == db::Dataset::State::Insert;
}

} // namespace

TfrmKarZlecen::TfrmKarZlecen(db::Session& session, QWidget* parent) : TfrmSl(session, parent)
{
    setObjectName(QStringLiteral("frmKarZlecen"));
    setWindowTitle(QStringLiteral("Słownik zleceń"));
    resize(860, 560);
    setStoresGridLayouts(true);
    m_ds = db::reports::createWorkOrderDatasets(transaction(), this, db::Session::companyKey);
    m_people = m_ds.people;
    setRegistry(m_ds.orders);
    updateBar()->setButtons(UpdateBar::Edit | UpdateBar::Insert | UpdateBar::Delete | UpdateBar::Post |
                            UpdateBar::Cancel);

    using K = FormField::Kind;
    m_fields.build({{"ZLECENIE", "Zlecenie  ", K::Text, "ebZlecenie"},
                    {"NAZWA", "Nazwa  ", K::Text, "ebNazwa"},
                    {.column = "STATUS",
                     .label = "Status  ",
                     .kind = K::Values,
                     .objectName = "cbStatus",
                     .values = {{QString::fromUtf8(db::reports::kOrderStatusItems[0]), QStringLiteral("A")},
                                {QString::fromUtf8(db::reports::kOrderStatusItems[1]), QStringLiteral("Z")}}},
                    {"DATA_ROZP", "Data rozpoczęcia  ", K::Date, "edDataRozp"},
                    {"TERMIN_WYK", "Termin wykonania  ", K::Date, "edTerminWyk"},
                    {"DATA_ZAK", "Data zakończenia  ", K::Date, "edDataZak"},
                    {"NR_ZAMOWIENIA", "Nr zamówienia  ", K::Text, "ebNrZamowienia"},
                    {"DATA_ZAMOWIENIA", "Data zamówienia  ", K::Date, "edDataZamowienia"},
                    {"RYSUNEK", "Nr rysunku  ", K::Text, "ebRysunek"},
                    {.column = "ZAMAWIAL_PK",
                     .label = "Zamawiający  ",
                     .kind = K::Lookup,
                     .objectName = "lcZamawial",
                     .list = "qrKont",
                     .listText = "ID"},
                    {"ILOSC_SZTUK", "Ilość sztuk  ", K::Number, "ebIloscSztuk", "#0.###"}},
                   m_ds.orders, {formOn(dataPage())}, [this](const QString&) { return m_people; });
    hidePage(dataPage2());
    hidePage(page(QStringLiteral("Komentarz")));
    hidePage(page(QStringLiteral("Historia")));

    // "Narzędzia do realizacji": the plan of the current order.
    m_tsPlan = new QWidget;
    auto* planLayout = new QVBoxLayout(m_tsPlan);
    auto* planForm = new QWidget(m_tsPlan);
    m_btnDodaj = new QPushButton(QStringLiteral("+ Dodaj"), m_tsPlan);
    m_btnDodaj->setObjectName(QStringLiteral("btnDodaj"));
    m_btnNarz = new QPushButton(QStringLiteral("..."), m_tsPlan);
    m_btnNarz->setObjectName(QStringLiteral("btnNarz"));
    m_btnNarz->setToolTip(QStringLiteral("Słownik narzędzi "));
    m_planFields.build({{.column = "INDEKS",
                         .label = "Indeks  ",
                         .kind = K::Text,
                         .objectName = "ebIndeks",
                         .readOnly = true},
                        {.column = "NAZWA",
                         .label = "Nazwa  ",
                         .kind = K::Text,
                         .objectName = "ebNazwaNarz",
                         .readOnly = true,
                         .beside = {m_btnNarz}},
                        {.column = "ILOSC",
                         .label = "Ilość  ",
                         .kind = K::Number,
                         .objectName = "ebIlosc",
                         .format = "#0.###",
                         .beside = {m_btnDodaj}}},
                       m_ds.plan, {formOn(planForm)}, {});
    planLayout->addWidget(planForm);
    m_planGrid = new DataGrid(m_tsPlan);
    m_planGrid->setObjectName(QStringLiteral("grNarzPlan"));
    m_planGrid->setDataset(m_ds.plan);
    m_planGrid->datasetModel()->setDisplayFormat(QStringLiteral("ILOSC"), QStringLiteral("#,##0.###"));
    planLayout->addWidget(m_planGrid, 1);
    pages()->addTab(m_tsPlan, QStringLiteral("Narzędzia do realizacji"));

    m_btnZuzycia = new QPushButton(QStringLiteral("Zużycia"), mainPanel());
    m_btnZuzycia->setObjectName(QStringLiteral("btnZuzycia"));
    m_btnPowiel = new QPushButton(QStringLiteral("Powiel"), mainPanel());
    m_btnPowiel->setObjectName(QStringLiteral("btnPowiel"));
    m_btnPowiel->setToolTip(QStringLiteral("Założenie nowej kartoteki na podstawie aktualnej"));
    if (auto* top = qobject_cast<QHBoxLayout*>(mainPanel()->layout()->itemAt(0)->layout())) {
        top->insertWidget(top->count() - 1, m_btnZuzycia);
        top->insertWidget(top->count() - 1, m_btnPowiel);
    }

    m_picker = new TDictionary(session, this, QStringLiteral("dictNarz"));
    m_picker->DataSource = m_ds.tools;
    m_picker->Distription = QStringLiteral("Słownik narzędzi ");

    connect(pages(), &QTabWidget::currentChanged, this, &TfrmKarZlecen::pageChanged);
    connect(m_btnDodaj, &QPushButton::clicked, this, &TfrmKarZlecen::addPlanRow);
    connect(m_btnNarz, &QPushButton::clicked, this, &TfrmKarZlecen::pickPlanTool);
    connect(m_btnZuzycia, &QPushButton::clicked, this, &TfrmKarZlecen::printUsage);
    connect(m_btnPowiel, &QPushButton::clicked, this, &TfrmKarZlecen::duplicate);
}

void TfrmKarZlecen::firstShown()
{
    try {
        m_people->open();
    } catch (const db::DbError& e) {
        messages().error(e.message());
    }
    TfrmSl::firstShown();
    if (!m_ds.orders->isOpen())
        return;
    m_fields.checkColumns();
    try {
        m_ds.plan->open();
        m_planFields.checkColumns();
    } catch (const db::DbError& e) {
        messages().error(e.message());
    }
}

// The plan belongs to a stored order: a new or changed order is saved (commit retaining) before
// its plan is edited, and the bars act on the plan while its page is shown.
void TfrmKarZlecen::pageChanged(int index)
{
    const bool planShown = pages()->widget(index) == m_tsPlan;
    db::Dataset* target = planShown ? m_ds.plan : m_ds.orders;
    if (planShown) {
        if (editing(m_ds.orders) && !m_ds.orders->post()) {
            messages().error(m_ds.orders->lastErrorText());
            pages()->setCurrentWidget(dataPage());
            return;
        }
        try {
            session().trMain().transaction().commitRetaining();
            if (!m_ds.plan->isOpen())
                m_ds.plan->open();
        } catch (const db::DbError& e) {
            messages().error(e.message());
        }
    } else if (editing(m_ds.plan) && !m_ds.plan->post()) {
        messages().error(m_ds.plan->lastErrorText());
    }
    updateBar()->setDataset(target);
    navigationBar()->setDataset(target);
}

bool TfrmKarZlecen::takePickedTool()
{
    try {
        if (m_ds.tools->isOpen())
            m_ds.tools->refresh();
        else
            m_ds.tools->open();
    } catch (const db::DbError& e) {
        messages().error(e.message());
        return false;
    }
    if (!m_picker->Execute() || m_ds.tools->isEmpty())
        return false;
    m_ds.plan->setValue(QStringLiteral("NARZ_PK"), m_ds.tools->value(QStringLiteral("NARZ_PK")));
    m_ds.plan->setValue(QStringLiteral("INDEKS"), m_ds.tools->value(QStringLiteral("INDEKS")));
    m_ds.plan->setValue(QStringLiteral("NAZWA"), m_ds.tools->value(QStringLiteral("NAZWA")));
    m_ds.plan->setValue(QStringLiteral("ZLECENIE_PK"), m_ds.orders->keyValue());
    return true;
}

void TfrmKarZlecen::addPlanRow()
{
    if (m_ds.orders->currentRow() < 0 || m_ds.orders->keyValue().isNull())
        return;
    if (!editing(m_ds.plan) && !m_ds.plan->insert())
        return;
    if (!takePickedTool()) {
        m_ds.plan->cancel(); // the picker closed without a choice: no row
        return;
    }
    if (!m_ds.plan->post())
        messages().error(m_ds.plan->lastErrorText());
}

void TfrmKarZlecen::pickPlanTool()
{
    if (m_ds.plan->currentRow() < 0)
        return;
    if (!editing(m_ds.plan) && !m_ds.plan->edit())
        return;
    if (!takePickedTool())
        return;
    if (!m_ds.plan->post())
        messages().error(m_ds.plan->lastErrorText());
}

void TfrmKarZlecen::printUsage()
{
    const QVariant key = m_ds.orders->keyValue();
    if (key.isNull())
        return;
    if (editing(m_ds.orders) && !m_ds.orders->post()) {
        messages().error(m_ds.orders->lastErrorText());
        return;
    }
    try {
        // The order's own documents as this screen's transaction sees them.
        ReportData data = db::reports::orderUsageData(transaction(), key.toInt());
        const auto rendered =
            print::renderReport(*db::reports::findReport(QStringLiteral("zuzycie-zlecenia")), std::move(data),
                                print::companyBlock(session()));
        if (m_reportHandler)
            m_reportHandler(rendered);
        else
            showReportPreview(rendered, this);
    } catch (const db::reports::ReportRefused& e) {
        messages().warning(e.text());
    } catch (const db::DbError& e) {
        messages().error(e.message());
    } catch (const print::PrintError& e) {
        messages().error(e.message());
    }
}

void TfrmKarZlecen::duplicate()
{
    const QVariant key = m_ds.orders->keyValue();
    if (key.isNull())
        return;
    turnTo(dataPage());
    if (editing(m_ds.orders) && !m_ds.orders->post()) {
        messages().error(m_ds.orders->lastErrorText());
        return;
    }
    try {
        const int copy = db::reports::duplicateOrder(transaction(), key.toInt());
        session().trMain().transaction().commitRetaining();
        m_ds.orders->refresh();
        m_ds.orders->locateKey(copy);
        m_ds.orders->edit();
    } catch (const db::DbError& e) {
        messages().error(e.message());
    }
}

} // namespace stelmar::ui
