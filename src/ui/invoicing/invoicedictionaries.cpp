#include "ui/invoicing/invoicedictionaries.h"

#include "core/app/messages.h"
#include "db/app/session.h"
#include "db/dataset/dataset.h"
#include "db/firebird/dberror.h"
#include "db/invoicing/invoicedictionaries.h"
#include "ui/data/databars.h"
#include "ui/data/datagrid.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace stelmar::ui {

namespace {

using Kind = FormField::Kind;

// The bars of a registry card at the right of its page tabs, routed through the screen's Messages.
UpdateBar* cardBars(TfrmFormatkaKar& screen, db::Dataset* dataset, UpdateBar::Buttons buttons)
{
    auto* bars = new QWidget(screen.pages());
    auto* layout = new QHBoxLayout(bars);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* update = new UpdateBar(bars);
    update->setObjectName(QStringLiteral("ubKar"));
    update->setButtons(buttons);
    auto* navigation = new NavigationBar(bars);
    navigation->setObjectName(QStringLiteral("nbKar"));
    for (DataBar* bar : std::initializer_list<DataBar*>{update, navigation}) {
        bar->setIconSize(QSize(16, 16));
        bar->setDataset(dataset);
        bar->setErrorHandler([&screen](const QString& text) { screen.messages().error(text); });
        layout->addWidget(bar);
    }
    update->setConfirmHandler([&screen](const QString& text) { return screen.messages().confirmOk(text); });
    screen.pages()->setCornerWidget(bars, Qt::TopRightCorner);
    return update;
}

DataGrid* browseGrid(TfrmFormatkaKar& screen, db::Dataset* dataset, const QString& name)
{
    auto* grid = new DataGrid(screen.browsePage());
    grid->setObjectName(name);
    grid->setDataset(dataset);
    (new QVBoxLayout(screen.browsePage()))->addWidget(grid);
    screen.setGridDataset(grid, dataset);
    screen.setDataset(dataset);
    screen.setBrowseGrid(grid);
    return grid;
}

QFormLayout* pageForm(QWidget* page)
{
    auto* form = new QFormLayout(page);
    form->setLabelAlignment(Qt::AlignRight);
    form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    return form;
}

void openOrShow(db::Dataset* ds, Messages& messages)
{
    try {
        if (!ds->isOpen())
            ds->open();
    } catch (const db::DbError& e) {
        messages.error(e.message());
    }
}

const auto kNoLists = [](const QString&) -> db::Dataset* { return nullptr; };

} // namespace

TfrmRejVat_stawki::TfrmRejVat_stawki(db::Session& session, QWidget* parent)
    : TfrmFormatkaKar(session, parent),
      m_qrStawki(db::invoicing::createRatesDataset(
          session.trMain().transaction(), session.company.value(QStringLiteral("FIRMY_ID"), 1).toInt(), this))
{
    setObjectName(QStringLiteral("frmRejVat_stawki"));
    setWindowTitle(QStringLiteral("Definiowanie stawek rejestru VAT"));
    resize(560, 380);
    m_ubStawki = cardBars(*this, m_qrStawki, UpdateBar::Edit | UpdateBar::Post | UpdateBar::Cancel);
    m_grStawki = browseGrid(*this, m_qrStawki, QStringLiteral("grStawki"));
    m_grStawki->datasetModel()->setColumns({QStringLiteral("STAWKA"), QStringLiteral("NAZWA"),
                                            QStringLiteral("ZWOLNIONA"), QStringLiteral("AKTYWNA"),
                                            QStringLiteral("KOD_STAWKI")});
    m_grStawki->datasetModel()->setDisplayFormat(QStringLiteral("STAWKA"), QStringLiteral("0.00"));
    m_grStawki->datasetModel()->setCheckBox(QStringLiteral("ZWOLNIONA"));
    m_grStawki->datasetModel()->setCheckBox(QStringLiteral("AKTYWNA"));
    auto* percent = new QLabel(QStringLiteral("%"), dataPage());
    QList<std::pair<QString, QVariant>> codes;
    for (const char* code : {"A", "B", "C", "D", "E", "F", "G"})
        codes.append({QString::fromLatin1(code), QString::fromLatin1(code)});
    m_fields.build(
        {{.column = "NAZWA", .label = "Nazwa  ", .kind = Kind::Text, .objectName = "ebNazwa"},
         {.column = "STAWKA",
          .label = "Stawka  ",
          .kind = Kind::Number,
          .objectName = "ebStawka",
          .format = "0.00",
          .beside = {percent}},
         {.column = "ZWOLNIONA",
          .label = "Zwolniona",
          .kind = Kind::Check,
          .objectName = "chbZwolniona",
          .readOnly = true},
         {.column = "KOD_STAWKI",
          .label = "Kod stawki VAT  ",
          .kind = Kind::Values,
          .objectName = "cbKodStawki",
          .readOnly = true,
          .values = codes},
         {.column = "AKTYWNA", .label = "Aktywna", .kind = Kind::Check, .objectName = "chbAktywna"}},
        m_qrStawki, {pageForm(dataPage())}, kNoLists);
}

void TfrmRejVat_stawki::firstShown()
{
    TfrmFormatkaKar::firstShown();
    openOrShow(m_qrStawki, messages());
    m_fields.checkColumns();
}

TfrmFaKar_sposobzap::TfrmFaKar_sposobzap(db::Session& session, QWidget* parent)
    : TfrmFormatkaKar(session, parent),
      m_query(db::invoicing::createPaymentMethodsDataset(session.trMain().transaction(), this))
{
    setObjectName(QStringLiteral("frmFaKar_sposobzap"));
    setWindowTitle(QStringLiteral("Definiowanie sposobów płatności"));
    resize(520, 360);
    m_ubSposob = cardBars(*this, m_query,
                          UpdateBar::Edit | UpdateBar::Insert | UpdateBar::Delete | UpdateBar::Post |
                              UpdateBar::Cancel);
    browseGrid(*this, m_query, QStringLiteral("grSposob"))
        ->datasetModel()
        ->setColumns({QStringLiteral("NAZWA")});
    m_fields.build(
        {{.column = "NAZWA", .label = "Nazwa jednostki  ", .kind = Kind::Text, .objectName = "ebNazwa"}},
        m_query, {pageForm(dataPage())}, kNoLists);
}

void TfrmFaKar_sposobzap::firstShown()
{
    TfrmFormatkaKar::firstShown();
    openOrShow(m_query, messages());
    m_fields.checkColumns();
}

TfrmKarFirmy::TfrmKarFirmy(db::Session& session, QWidget* parent) : TfrmSl(session, parent)
{
    setObjectName(QStringLiteral("frmKarFirmy"));
    setWindowTitle(QStringLiteral("Nazwa prowadzonej firmy"));
    resize(760, 480);
    const db::invoicing::CompanyDatasets ds = db::invoicing::createCompanyDatasets(transaction(), this);
    m_qrFirmy = ds.qrFirmy;
    m_qrBanki = ds.qrBanki;
    setRegistry(m_qrFirmy);
    m_qrFirmy->setOrderingItemNo(2); // by name
    grid()->datasetModel()->setColumns({QStringLiteral("ID"), QStringLiteral("NAZWA"),
                                        QStringLiteral("MIASTO"), QStringLiteral("ULICA"),
                                        QStringLiteral("NIP"), QStringLiteral("AKTYWNY")});
    grid()->datasetModel()->setCheckBox(QStringLiteral("AKTYWNY"));
    m_companyFields.build(
        {{.column = "ID", .label = "ID  ", .kind = Kind::Text, .objectName = "ebID"},
         {.column = "NAZWA", .label = "Nazwa  ", .kind = Kind::Text, .objectName = "ebNazwa"},
         {.column = "NAZWA2", .label = "", .kind = Kind::Text, .objectName = "ebNazwa2"},
         {.column = "MIASTO", .label = "Miasto  ", .kind = Kind::Text, .objectName = "ebMiasto"},
         {.column = "KOD_POCZT", .label = "Kod  ", .kind = Kind::Text, .objectName = "ebKod"},
         {.column = "ULICA", .label = "Ulica  ", .kind = Kind::Text, .objectName = "ebUlica"},
         {.column = "NIP", .label = "NIP  ", .kind = Kind::Text, .objectName = "ebNip"},
         {.column = "REGON", .label = "REGON  ", .kind = Kind::Text, .objectName = "ebRegon"},
         {.column = "AKTYWNY", .label = "Aktwny", .kind = Kind::Check, .objectName = "chbAktywny"}},
        m_qrFirmy, {pageForm(dataPage())}, kNoLists);
    // "Banki": the account's fields, under them the company's accounts.
    pages()->setTabText(pages()->indexOf(dataPage2()), QStringLiteral("Banki"));
    auto* banks = new QVBoxLayout(dataPage2());
    auto* bankForm = new QFormLayout;
    bankForm->setLabelAlignment(Qt::AlignRight);
    banks->addLayout(bankForm);
    m_bankFields.build(
        {{.column = "BANK", .label = "Nazwa banku  ", .kind = Kind::Text, .objectName = "ebBank"},
         {.column = "KONTO", .label = "Numer konta  ", .kind = Kind::Text, .objectName = "ebKonto"},
         {.column = "DOMYSLNE", .label = "Domyślne", .kind = Kind::Check, .objectName = "chbDomyslne"}},
        m_qrBanki, {bankForm}, kNoLists);
    auto* bankGrid = new DataGrid(dataPage2());
    bankGrid->setObjectName(QStringLiteral("grBanki"));
    bankGrid->setDataset(m_qrBanki);
    bankGrid->datasetModel()->setColumns({QStringLiteral("BANK"), QStringLiteral("KONTO")});
    bankGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    banks->addWidget(bankGrid, 1);
    setGridDataset(bankGrid, m_qrBanki);
    hidePage(page(QStringLiteral("Komentarz")));
    hidePage(page(QStringLiteral("Historia")));
    connect(pages(), &QTabWidget::currentChanged, this, &TfrmKarFirmy::pageChanged);
    // After the registry's own turn to "&Dane": the accounts are edited on "Banki".
    connect(updateBar(), &UpdateBar::aboutToAct, this, [this](UpdateBar::Button b) {
        if (updateBar()->dataset() == m_qrBanki &&
            (b == UpdateBar::Edit || b == UpdateBar::Insert || b == UpdateBar::Delete))
            turnTo(dataPage2());
    });
    try {
        m_qrBanki->open();
    } catch (const db::DbError& e) {
        messages().error(e.message());
    }
}

QWidget* TfrmKarFirmy::control(const QString& column) const
{
    if (QWidget* w = m_companyFields.control(column))
        return w;
    return m_bankFields.control(column);
}

void TfrmKarFirmy::pageChanged()
{
    db::Dataset* served = pages()->currentWidget() == dataPage2() ? m_qrBanki : m_qrFirmy;
    if (served == m_qrBanki &&
        (m_qrFirmy->state() == db::Dataset::State::Edit ||
         m_qrFirmy->state() == db::Dataset::State::Insert) &&
        !m_qrFirmy->post()) {
        // The accounts belong to a stored company.
        messages().error(m_qrFirmy->lastErrorText());
        turnTo(dataPage());
        return;
    }
    // After the events in hand: the registry base turns to "&Dane" before every edit, insert and
    // delete of its bar, and this screen turns back to "Banki" for the accounts; the bars follow the
    // page the screen ends on, never the one passed through.
    QTimer::singleShot(0, this, [this] {
        db::Dataset* now = pages()->currentWidget() == dataPage2() ? m_qrBanki : m_qrFirmy;
        for (DataBar* bar : std::initializer_list<DataBar*>{updateBar(), searchBar(), navigationBar()})
            if (bar->dataset() != now)
                bar->setDataset(now);
    });
}

} // namespace stelmar::ui
