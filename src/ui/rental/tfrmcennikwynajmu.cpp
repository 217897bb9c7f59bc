#include "ui/rental/tfrmcennikwynajmu.h"

#include "core/app/messages.h"
#include "db/app/session.h"
#include "db/dataset/dataset.h"
#include "db/firebird/dberror.h"
#include "ui/data/databars.h"
#include "ui/data/datagrid.h"
#include "ui/data/datasetmodel.h"
#include "ui/data/dbcontrols.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QTabWidget>
#include <QVBoxLayout>

namespace stelmar::ui {

namespace {

TfrmMoja::Binding onTrMain(db::Session& session)
{
    TfrmMoja::Binding b;
    b.transaction = &session.trMain();
    return b;
}

} // namespace

TfrmCennikWynajmu::TfrmCennikWynajmu(db::Session& session, QWidget* parent)
    : TfrmMoja(session, parent, onTrMain(session))
{
    setObjectName(QStringLiteral("frmCennikWynajmu"));
    setWindowTitle(QStringLiteral("Kartoteka cen"));
    setOwnsTransactionWork(true);
    m_ds = db::rental::createPriceListDatasets(transaction(), this);

    auto* top = new QHBoxLayout;
    m_sbCennik = new SearchBar(mainPanel());
    m_sbCennik->setObjectName(QStringLiteral("sbCennik"));
    m_sbCennik->setButtons(SearchBar::Search | SearchBar::Apply | SearchBar::Clear | SearchBar::Recall);
    m_ubCennik = new UpdateBar(mainPanel());
    m_ubCennik->setObjectName(QStringLiteral("ubCennik"));
    m_nbCennik = new NavigationBar(mainPanel());
    m_nbCennik->setObjectName(QStringLiteral("nbCennik"));
    for (DataBar* bar : std::initializer_list<DataBar*>{m_sbCennik, m_ubCennik, m_nbCennik}) {
        bar->setDataset(m_ds.qrCennik);
        bar->setErrorHandler([this](const QString& text) { messages().error(text); });
        top->addWidget(bar);
    }
    top->addStretch(1);
    m_sbCennik->setStatusBar(statusBar());
    m_ubCennik->setConfirmHandler([this](const QString& text) { return messages().confirmOk(text); });
    m_ubCennik->setDeleteCheck([this](db::Dataset* lists) { return deleteAllowed(lists); });

    m_pcCennik = new QTabWidget(mainPanel());
    m_pcCennik->setObjectName(QStringLiteral("pcCennik"));
    m_tsPrzegladanie = new QWidget;
    m_tsPrzegladanie->setObjectName(QStringLiteral("tsPrzegladanie"));
    m_grCennik = new DataGrid(m_tsPrzegladanie);
    m_grCennik->setObjectName(QStringLiteral("grCennik"));
    m_grCennik->setDataset(m_ds.qrCennik);
    DatasetModel* model = m_grCennik->datasetModel();
    model->setColumns({QStringLiteral("NAZWA"), QStringLiteral("STAWKA_VAT")});
    model->setDisplayFormat(QStringLiteral("STAWKA_VAT"), QStringLiteral("#0.00"));
    m_grCennik->horizontalHeader()->setStretchLastSection(true);
    (new QVBoxLayout(m_tsPrzegladanie))->addWidget(m_grCennik);
    setGridDataset(m_grCennik, m_ds.qrCennik);

    m_tsDane = new QWidget;
    m_tsDane->setObjectName(QStringLiteral("tsDane"));
    auto* form = new QFormLayout(m_tsDane);
    form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    m_ebNazwa = new DbLineEdit(m_tsDane);
    m_ebNazwa->setObjectName(QStringLiteral("ebNazwa"));
    m_ebNazwa->setMinimumWidth(320);
    m_ebNazwa->bind(m_ds.qrCennik, QStringLiteral("NAZWA"));
    m_lcJednostka = new DbLookupCombo(m_tsDane);
    m_lcJednostka->setObjectName(QStringLiteral("lcJednostka"));
    m_lcJednostka->setMinimumWidth(220);
    m_lcJednostka->setNullText(QStringLiteral(" "));
    m_lcJednostka->setList(m_ds.qrJednostki, QStringLiteral("NAJEM_JADN_PK"), QStringLiteral("NAZWA"));
    m_lcJednostka->bind(m_ds.qrCennik, QStringLiteral("NAJEM_JEDN_PK"));
    m_lcStawka = new DbLookupCombo(m_tsDane);
    m_lcStawka->setObjectName(QStringLiteral("lcStawka"));
    m_lcStawka->setMinimumWidth(220);
    m_lcStawka->setList(m_ds.qrStawki, QStringLiteral("STAWKI_VAT_PK"), QStringLiteral("NAZWA"));
    m_lcStawka->bind(m_ds.qrCennik, QStringLiteral("STAWKA_VAT_PK"));
    form->addRow(QStringLiteral("Nazwa"), m_ebNazwa);
    form->addRow(QStringLiteral("Jednostka najmu"), m_lcJednostka);
    form->addRow(QStringLiteral("Stawka vat"), m_lcStawka);
    m_pcCennik->addTab(m_tsPrzegladanie, QStringLiteral("Cennik - przeglądanie"));
    m_pcCennik->addTab(m_tsDane, QStringLiteral("Cennik - dane"));

    auto* layout = new QVBoxLayout(mainPanel());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(top);
    layout->addWidget(m_pcCennik, 1);

    connect(m_sbCennik, &SearchBar::aboutToAct, this, [this](SearchBar::Button b) {
        if (b == SearchBar::Search)
            showDataPage();
    });
    connect(m_ubCennik, &UpdateBar::acted, this, [this] { showDataPage(); });
    connect(m_grCennik, &QAbstractItemView::doubleClicked, this, [this] { gridDoubleClicked(); });
    setStoresGridLayouts(true);
    resize(560, 360);
}

void TfrmCennikWynajmu::firstShown()
{
    TfrmMoja::firstShown();
    try {
        m_ds.qrJednostki->open();
        m_ds.qrStawki->open();
        m_ds.qrCennik->open();
    } catch (const db::DbError& e) {
        messages().error(e.message());
    }
    showDataPage();
}

void TfrmCennikWynajmu::showDataPage()
{
    m_pcCennik->setCurrentWidget(m_tsDane);
    m_ebNazwa->setFocus();
}

bool TfrmCennikWynajmu::deleteAllowed(db::Dataset* lists)
{
    try {
        if (!db::rental::priceListInUse(transaction(), lists->value(QStringLiteral("NAJEM_CENY_PK"))))
            return true;
        messages().error(QString::fromUtf8(db::rental::kPriceListInUse));
    } catch (const db::DbError& e) {
        messages().error(e.message());
    }
    return false;
}

void TfrmCennikWynajmu::gridDoubleClicked()
{
    db::Dataset* lists = m_ds.qrCennik;
    if (lists->state() == db::Dataset::State::Browse && lists->currentRow() >= 0 && lists->edit())
        showDataPage();
}

} // namespace stelmar::ui
