#include "ui/invoicing/tfrmfaktura.h"

#include "core/app/messages.h"
#include "core/documents/issuequantity.h"
#include "core/format.h"
#include "core/invoicing/invoicerules.h"
#include "db/app/rights.h"
#include "db/app/session.h"
#include "db/dataset/dataset.h"
#include "db/firebird/dberror.h"
#include "db/firebird/transaction.h"
#include "print/invoicing/invoiceprints.h"
#include "print/printerror.h"
#include "print/tools/toolprints.h"
#include "ui/base/tdictionary.h"
#include "ui/data/databars.h"
#include "ui/data/datagrid.h"
#include "ui/data/datalink.h"
#include "ui/data/dbcontrols.h"
#include "ui/employees/tfrmkarkont.h"
#include "ui/invoicing/correctionpage.h"
#include "ui/tools/toollines.h"

#include <QCloseEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace stelmar::ui {

namespace {

using State = db::Dataset::State;
using Kind = FormField::Kind;
namespace inv = stelmar::invoicing;
namespace dbi = db::invoicing;

const QString kDiscard = QStringLiteral("Czy na pewno chcesz pominąć wprowadzone zmiany?");

enum HeaderGroup { CorrectionGroup = 0, InvoiceGroup = 1, BuyerGroup = 2, RecipientGroup = 3 };
// Fields of one kind of invoice only (FormField::group): sales and corrections, or rental.
enum FieldOwner { AllInvoices = 0, SalesOnly = 1, RentalOnly = 2 };

// The header, in tab order: the corrected invoice (corrections only), the invoice, the buyer, the
// recipient.
QList<FormField> headerFields()
{
    return {
        {.column = "KOREKTA_RODZAJ",
         .label = "Rodzaj korekty",
         .kind = Kind::Values,
         .objectName = "edRodzajKorekty",
         .button = "btnNarz",
         .buttonText = "Faktura",
         .buttonHint = "Wybór faktury do korekty",
         .layout = CorrectionGroup,
         .values = {{QStringLiteral("I - korekta ilościowa"), QStringLiteral("I")},
                    {QStringLiteral("C - korekta cenowa"), QStringLiteral("C")}}},
        {.column = "FAKTURA_KORYGOWANA",
         .label = "Faktura korygowana",
         .kind = Kind::Text,
         .objectName = "edFaktura",
         .layout = CorrectionGroup,
         .readOnly = true},
        {.column = "FAKTURA",
         .label = "Nr faktury",
         .kind = Kind::Text,
         .objectName = "edNrFaktury",
         .layout = InvoiceGroup,
         .readOnly = true},
        {.column = "NR_ZAMOWIENIA",
         .label = "Nr zamówienia",
         .kind = Kind::Text,
         .objectName = "edNrZamowienia",
         .layout = InvoiceGroup,
         .group = SalesOnly},
        {.column = "NUMER_UMOWY",
         .label = "Numer umowy",
         .kind = Kind::Text,
         .objectName = "edNrUmowy",
         .layout = InvoiceGroup,
         .group = RentalOnly,
         .readOnly = true},
        {.column = "DATA_FAKTURY",
         .label = "Data",
         .kind = Kind::Date,
         .objectName = "edData",
         .layout = InvoiceGroup},
        {.column = "DATA_SPRZEDAZY",
         .label = "Data sprzedaży",
         .kind = Kind::Date,
         .objectName = "edDataSprzedazy",
         .layout = InvoiceGroup},
        {.column = "FIRMY_BANKI_PK",
         .label = "Bank",
         .kind = Kind::Lookup,
         .objectName = "cbBank",
         .list = "qrXBanki",
         .layout = InvoiceGroup,
         .listText = "BANK"},
        {.column = "SPOSOB_ZAP_PK",
         .label = "Sposób zapłaty",
         .kind = Kind::Lookup,
         .objectName = "cbZaplata",
         .list = "qrXSposobZaplaty",
         .layout = InvoiceGroup},
        {.column = "TERMIN",
         .label = "Termin",
         .kind = Kind::Date,
         .objectName = "edTermin",
         .layout = InvoiceGroup},
        {.column = "OSOBA_ZAMAWIAJACA",
         .label = "Osoba zamawiająca",
         .kind = Kind::Text,
         .objectName = "edOsobaZamawiajaca",
         .layout = InvoiceGroup,
         .group = SalesOnly},
        {.column = "OSOBA_ODBIERAJACA",
         .label = "Osoba odbierająca",
         .kind = Kind::Text,
         .objectName = "edOsobaOdbierajaca",
         .layout = InvoiceGroup,
         .group = SalesOnly},
        {.column = "ID",
         .label = "Kontrahent",
         .kind = Kind::Text,
         .objectName = "edKontrahent",
         .button = "btnKont",
         .buttonText = "Kontrahent",
         .buttonHint = "Wybór kontrahenta",
         .layout = BuyerGroup,
         .readOnly = true},
        {.column = "NAZWA",
         .label = "Nazwa",
         .kind = Kind::Text,
         .objectName = "edNazwa",
         .layout = BuyerGroup,
         .readOnly = true},
        {.column = "MIASTO",
         .label = "Miasto",
         .kind = Kind::Text,
         .objectName = "edMiasto",
         .layout = BuyerGroup,
         .readOnly = true},
        {.column = "KOD_POCZT",
         .label = "Kod",
         .kind = Kind::Text,
         .objectName = "edKod",
         .layout = BuyerGroup,
         .readOnly = true},
        {.column = "ULICA",
         .label = "Ulica",
         .kind = Kind::Text,
         .objectName = "edUlica",
         .layout = BuyerGroup,
         .readOnly = true},
        {.column = "ODBIORCA_NAZWA",
         .label = "Nazwa",
         .kind = Kind::Text,
         .objectName = "edOdbiorcaNazwa",
         .layout = RecipientGroup},
        {.column = "ODBIORCA_MIASTO",
         .label = "Miasto",
         .kind = Kind::Text,
         .objectName = "edOdbiorcaMiasto",
         .layout = RecipientGroup},
        {.column = "ODBIORCA_KODPOCZT",
         .label = "Kod",
         .kind = Kind::Text,
         .objectName = "edOdbiorcaKod",
         .layout = RecipientGroup,
         .inputMask = ""},
        {.column = "ODBIORCA_ULICA",
         .label = "Ulica",
         .kind = Kind::Text,
         .objectName = "edOdbiorcaUlica",
         .layout = RecipientGroup},
    };
}

bool editing(const db::Dataset* ds)
{
    return ds->state() == State::Edit || ds->state() == State::Insert;
}

Decimal dec(const QVariant& v)
{
    return v.isNull() || !v.isValid() ? Decimal() : v.value<Decimal>();
}

QString zl(const Decimal& shown)
{
    return formatNumber(shown, u"#,##0.00") + QStringLiteral(" zł");
}

// The fields of one kind of invoice.
QList<FormField> fieldsOf(const QList<FormField>& all, bool rental)
{
    QList<FormField> list;
    for (const FormField& f : all)
        if (f.group == AllInvoices || f.group == (rental ? RentalOnly : SalesOnly))
            list << f;
    return list;
}

// The lines, in tab order: sales (the goods with "Rozchód") and rental (pieces and rental time).
QList<FormField> lineFields(QLabel* unit, QLabel* rentalUnit, QLabel* percent)
{
    return {
        {.column = "INDEKS",
         .label = "Indeks materiałowy",
         .kind = Kind::Text,
         .objectName = "edIndeks",
         .readOnly = true},
        {.column = "NAZWA",
         .label = "Nazwa towaru",
         .kind = Kind::Text,
         .objectName = "edNazwaTowaru",
         .readOnly = true},
        {.column = "ROZCHOD",
         .label = "Rozchód",
         .kind = Kind::Number,
         .objectName = "edRozchod",
         .format = "#0.###",
         .group = SalesOnly,
         .beside = {unit}},
        {.column = "ROZCHOD",
         .label = "Ilość",
         .kind = Kind::Number,
         .objectName = "edIlosc",
         .format = "#0.###",
         .group = RentalOnly},
        {.column = "NAJEM_ILOSC",
         .label = "Ilość dni",
         .kind = Kind::Number,
         .objectName = "edIloscDni",
         .format = "#0.###",
         .group = RentalOnly,
         .beside = {rentalUnit}},
        {.column = "CENA_ZBYTU",
         .label = "Cena zbytu",
         .kind = Kind::Number,
         .objectName = "edCenaZbytu",
         .format = "#,##0.00##",
         .group = SalesOnly},
        {.column = "CENA_ZBYTU",
         .label = "Cena wynajmu",
         .kind = Kind::Number,
         .objectName = "edCenaWynajmu",
         .format = "#,##0.00##",
         .group = RentalOnly},
        {.column = "BONIFIKATA",
         .label = "Bonifikata",
         .kind = Kind::Number,
         .objectName = "edBonifikata",
         .format = "#0.####",
         .beside = {percent}},
        {.column = "OPIS_TOWARU", .label = "Opis towaru", .kind = Kind::Text, .objectName = "edOpisTowaru"},
    };
}

// The number fields of a line: a field entered is selected whole; Enter takes the number first.
const QList<const char*> kNumberColumns = {"ROZCHOD", "NAJEM_ILOSC", "CENA_ZBYTU", "BONIFIKATA"};

} // namespace

TfrmFaktura::TfrmFaktura(db::Session& session, Mode mode, QWidget* parent)
    : TfrmFaktura(session, mode, 0, parent)
{}

TfrmFaktura::TfrmFaktura(db::Session& session, Mode mode, int rentalInvoice, QWidget* parent)
    : TfrmFormatka(session, parent), m_mode(mode), m_rentalInvoice(rentalInvoice)
{
    setObjectName(mode == Mode::Rental ? QStringLiteral("frmFakturaWynajem") : QStringLiteral("frmFaktura"));
    setWindowTitle(mode == Mode::Rental ? QStringLiteral("Fakturowanie wynajmu")
                                        : QStringLiteral("Fakturowanie"));
    setStoresGridLayouts(true);
    resize(1000, 680);
    m_valueRecords = session.parameterOn(QStringLiteral("EWIDENCAJA_WARTOSCIOWA"));
    m_belowStock = session.parameterOn(QStringLiteral("WYDAJ_PONIZEJ_STANOW"));
    m_mayEdit = db::jestDostep(session, db::Right::PoprawianieIUsuwanieDokumentow, false);

    m_ds = dbi::createInvoiceScreenDatasets(session.trMain().transaction(), context(), this);
    m_ds.qrFakturyPoz->setMaster(m_ds.qrFaktury, {QStringLiteral("FA_PK=FA_PK")});
    m_ds.qrFaktury->setPreventInsert(true); // a new invoice is started by opening the screen
    m_ds.qrFaktury->setPreventEdit(!m_mayEdit);
    m_ds.qrFaktury->setPreventDelete(!m_mayEdit);
    m_ds.qrFaktury->setDeleteFunction([this](db::Transaction& tr, const db::DatasetRow& row) {
        const int key = row.value(QStringLiteral("FA_PK")).toInt();
        try {
            dbi::deleteInvoice(tr, key, m_belowStock, m_valueRecords);
        } catch (const inv::InvoiceRefused& e) {
            throw db::DbError(e.text());
        }
        m_changed.remove(key);
    });
    if (m_mode == Mode::Correction) // a correction's lines are fixed once it is written
        m_ds.qrFakturyPoz->setReadOnly(true);
    if (m_mode == Mode::Rental) {
        // The lines come only from the rental document: changed, never added or removed here.
        m_ds.qrFakturyPoz->setPreventInsert(true);
        m_ds.qrFakturyPoz->setPreventDelete(true);
    }

    m_dictNarz = new TDictionary(session, this, QStringLiteral("dictNarz"));
    m_dictNarz->DataSource = m_ds.qrNarz;
    m_dictNarz->Distription = QStringLiteral("Słownik narzędzi");
    m_dictFaktury = new TDictionary(session, this, QStringLiteral("dictFaktury"));
    m_dictFaktury->DataSource = m_ds.qrXFaktury;
    m_dictFaktury->Distription = QStringLiteral("Faktury");

    buildTop();
    m_pages = new QTabWidget(mainPanel());
    m_pages->setObjectName(QStringLiteral("pcFaktury"));
    static_cast<QVBoxLayout*>(mainPanel()->layout())->addWidget(m_pages, 1);
    buildBrowsePage();
    buildHeaderPage();
    buildLinesPage();
    m_tsKorekta = new CorrectionPage;
    m_pages->addTab(m_tsKorekta, QStringLiteral("Pozycje faktury korygującej"));
    connect(m_tsKorekta, &CorrectionPage::refused, this,
            [this](const QString& text) { messages().warning(text); });
    m_pages->setTabVisible(m_pages->indexOf(m_tsFaktury), false);
    m_pages->setTabVisible(m_pages->indexOf(m_tsKorekta), false);
    if (m_mode == Mode::Correction)
        m_pages->setTabVisible(m_pages->indexOf(m_tsPozycje), false);
    else
        m_gbKorekta->hide();
    if (m_mode == Mode::Rental)
        m_buttons.value(QStringLiteral("btnTowar"))->hide();
    m_pages->setCurrentWidget(m_tsDane);
    connect(m_pages, &QTabWidget::currentChanged, this, &TfrmFaktura::pageChanged);

    connect(m_ds.qrFaktury, &db::Dataset::currentRowChanged, this, &TfrmFaktura::updateControls);
    connect(m_ds.qrFaktury, &db::Dataset::stateChanged, this, &TfrmFaktura::updateControls);
    connect(m_ds.qrFaktury, &db::Dataset::rowsReset, this, &TfrmFaktura::updateControls);
    connect(m_ds.qrFaktury, &db::Dataset::valueChanged, this, [this](int column) {
        m_headerTouched = true;
        if (column == m_ds.qrFaktury->columnIndex(QStringLiteral("KOREKTA_RODZAJ")))
            kindChanged();
    });
    for (auto signal : {&db::Dataset::posted, &db::Dataset::deleted, &db::Dataset::rowsReset})
        connect(m_ds.qrFakturyPoz, signal, this, &TfrmFaktura::refreshTotals);
    // What OK saves: the new invoice, and each saved one whose header or lines changed here.
    connect(m_ds.qrFaktury, &db::Dataset::posted, this,
            [this] { m_changed.insert(m_ds.qrFaktury->keyValue().toInt()); });
    for (auto signal : {&db::Dataset::posted, &db::Dataset::deleted})
        connect(m_ds.qrFakturyPoz, signal, this,
                [this] { m_changed.insert(m_ds.qrFaktury->keyValue().toInt()); });
    connect(m_ds.qrFakturyPoz, &db::Dataset::valueChanged, this, &TfrmFaktura::refreshDiscountedPrice);
    connect(m_ds.qrFakturyPoz, &db::Dataset::currentRowChanged, this, &TfrmFaktura::refreshDiscountedPrice);

    try {
        m_ds.qrXBanki->open();
        m_ds.qrXSposobZaplaty->open();
        m_ds.qrFaktury->open();
        m_ds.qrFakturyPoz->open();
    } catch (const db::DbError& e) {
        messages().error(e.message());
    }
    m_headerFields.checkColumns();
    m_lineFields.checkColumns();
}

TfrmFaktura::~TfrmFaktura() = default;

dbi::InvoiceScreenContext TfrmFaktura::context() const
{
    dbi::InvoiceScreenContext c;
    c.type = m_mode == Mode::Correction ? inv::InvoiceType::Correction : inv::InvoiceType::Sales;
    c.rental = m_mode == Mode::Rental;
    c.onlyInvoice = m_rentalInvoice;
    c.magPk = session().warehouseKey;
    c.firmyId = session().company.value(QStringLiteral("FIRMY_ID"), 1).toInt();
    c.valueRecords = m_valueRecords;
    c.belowStockAllowed = m_belowStock;
    c.operatorPk = session().oper.key ? QVariant(session().oper.key) : QVariant();
    return c;
}

// ---- Building --------------------------------------------------------------------------------------

void TfrmFaktura::buildTop()
{
    auto* layout = new QVBoxLayout(mainPanel());
    layout->setContentsMargins(4, 4, 4, 0);
    auto* strip = new QHBoxLayout;
    m_sbFaktury = new SearchBar(mainPanel());
    m_sbFaktury->setObjectName(QStringLiteral("sbFaktury"));
    m_sbFaktury->setButtons(SearchBar::Search | SearchBar::Apply | SearchBar::Clear | SearchBar::Recall |
                            SearchBar::Count);
    m_sbFaktury->setEnabled(false);
    m_ubFaktury = new UpdateBar(mainPanel());
    m_ubFaktury->setObjectName(QStringLiteral("ubFaktury"));
    m_nbFaktury = new NavigationBar(mainPanel());
    m_nbFaktury->setObjectName(QStringLiteral("nbFaktury"));
    auto* print = new QPushButton(QStringLiteral("Wydruk Faktury"), mainPanel());
    print->setObjectName(QStringLiteral("btnDrukPK"));
    print->setAutoDefault(false);
    print->setEnabled(false);
    m_buttons.insert(print->objectName(), print);
    for (QWidget* w : std::initializer_list<QWidget*>{m_sbFaktury, m_ubFaktury, m_nbFaktury, print})
        strip->addWidget(w);
    strip->addStretch(1);
    layout->addLayout(strip);
    // Why the invoice shown cannot be changed, over every page.
    m_lblBlokada = new QLabel(mainPanel());
    m_lblBlokada->setObjectName(QStringLiteral("lblBlokada"));
    m_lblBlokada->setStyleSheet(QStringLiteral("color: #b00000; font-weight: bold"));
    m_lblBlokada->setWordWrap(true);
    m_lblBlokada->hide();
    layout->addWidget(m_lblBlokada);
    for (DataBar* bar : std::initializer_list<DataBar*>{m_sbFaktury, m_ubFaktury, m_nbFaktury}) {
        bar->setDataset(m_ds.qrFaktury);
        bar->setErrorHandler([this](const QString& text) { messages().error(text); });
    }
    m_ubFaktury->setConfirmHandler([this](const QString& text) {
        const bool line = m_ubFaktury->dataset() == m_ds.qrFakturyPoz;
        return messages().confirm(
            text, QString::fromUtf8(line ? inv::kDeleteLineCaption : inv::kDeleteInvoiceCaption));
    });
    m_ubFaktury->setButtons(m_mayEdit ? UpdateBar::Buttons(UpdateBar::Edit | UpdateBar::Delete |
                                                           UpdateBar::Post | UpdateBar::Cancel)
                                      : UpdateBar::Buttons(UpdateBar::Cancel));
    connect(m_ubFaktury, &UpdateBar::aboutToAct, this, [this](UpdateBar::Button b) {
        if (m_ubFaktury->dataset() == m_ds.qrFaktury && b == UpdateBar::Edit)
            m_pages->setCurrentWidget(m_tsDane);
    });
    connect(m_ubFaktury, &UpdateBar::acted, this,
            [this](UpdateBar::Button b, db::Dataset::State) { updateBarActed(int(b)); });
    connect(m_sbFaktury, &SearchBar::aboutToAct, this, [this](SearchBar::Button b) {
        if (b == SearchBar::Search)
            m_pages->setCurrentWidget(m_tsDane);
    });
    connect(print, &QPushButton::clicked, this, &TfrmFaktura::printInvoice);
}

void TfrmFaktura::buildBrowsePage()
{
    m_tsFaktury = new QWidget;
    m_tsFaktury->setObjectName(QStringLiteral("tsFaktury"));
    m_grFaktury = new DataGrid(m_tsFaktury);
    m_grFaktury->setObjectName(QStringLiteral("grFaktury"));
    m_grFaktury->setDataset(m_ds.qrFaktury);
    auto* model = m_grFaktury->datasetModel();
    for (const char* amount : {"NETTO", "VAT", "BRUTTO"})
        model->setDisplayFormat(QString::fromLatin1(amount), QStringLiteral("#,##0.00"));
    (new QVBoxLayout(m_tsFaktury))->addWidget(m_grFaktury);
    setGridDataset(m_grFaktury, m_ds.qrFaktury);
    m_pages->addTab(m_tsFaktury, QStringLiteral("Faktury"));
    connect(m_grFaktury, &QAbstractItemView::doubleClicked, this,
            [this] { goToPage(m_mode != Mode::Correction || !isNewInvoice() ? m_tsPozycje : m_tsDane); });
}

void TfrmFaktura::buildHeaderPage()
{
    m_tsDane = new QWidget;
    m_tsDane->setObjectName(QStringLiteral("tsDane"));
    m_pages->addTab(m_tsDane, QStringLiteral("Dane"));
    auto* outer = new QVBoxLayout(m_tsDane);
    auto* columns = new QHBoxLayout;
    outer->addLayout(columns, 1);
    auto* left = new QVBoxLayout;
    auto* right = new QVBoxLayout;
    columns->addLayout(left, 1);
    columns->addLayout(right, 1);
    QList<QFormLayout*> forms;
    const auto group = [this, &forms](const char* title, QVBoxLayout* column) {
        auto* box = new QGroupBox(QString::fromUtf8(title), m_tsDane);
        auto* form = new QFormLayout(box);
        form->setLabelAlignment(Qt::AlignRight);
        form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
        column->addWidget(box);
        forms << form;
        return box;
    };
    m_gbKorekta = group("Informacje o fakturze korygowanej", left);
    m_gbKorekta->setObjectName(QStringLiteral("gbKorekta"));
    group("Informacje o fakturze", left)->setObjectName(QStringLiteral("gbFaktura"));
    group("Informacje o nabywcy ", right)->setObjectName(QStringLiteral("gbNabywca"));
    group("Informacje o odbiorcy", right)->setObjectName(QStringLiteral("gbOdbiorca"));
    left->addStretch(1);
    right->addStretch(1);
    const auto lists = [this](const QString& name) -> db::Dataset* {
        for (db::Dataset* ds : m_ds.all())
            if (ds->objectName() == name)
                return ds;
        return nullptr;
    };
    m_headerFields.build(fieldsOf(headerFields(), m_mode == Mode::Rental), m_ds.qrFaktury, forms, lists);
    for (const char* name : {"btnNarz", "btnKont"})
        m_buttons.insert(QString::fromLatin1(name), m_headerFields.button(QString::fromLatin1(name)));
    m_buttons.value(QStringLiteral("btnNarz"))->setEnabled(false);
    connect(m_buttons.value(QStringLiteral("btnKont")), &QPushButton::clicked, this, &TfrmFaktura::pickBuyer);
    connect(m_buttons.value(QStringLiteral("btnNarz")), &QPushButton::clicked, this,
            &TfrmFaktura::chooseCorrectedInvoice);
    for (const char* column :
         {"FAKTURA", "FAKTURA_KORYGOWANA", "NUMER_UMOWY", "ID", "NAZWA", "MIASTO", "KOD_POCZT", "ULICA"})
        if (QWidget* w = m_headerFields.control(QString::fromLatin1(column)))
            w->setFocusPolicy(Qt::NoFocus);
}

void TfrmFaktura::buildLinesPage()
{
    m_tsPozycje = new QWidget;
    m_tsPozycje->setObjectName(QStringLiteral("tsPozycje"));
    m_pages->addTab(m_tsPozycje, QStringLiteral("Pozycje faktury"));
    auto* layout = new QVBoxLayout(m_tsPozycje);
    m_grFakturyPoz = new DataGrid(m_tsPozycje);
    m_grFakturyPoz->setObjectName(QStringLiteral("grFakturyPoz"));
    m_grFakturyPoz->setDataset(m_ds.qrFakturyPoz);
    auto* model = m_grFakturyPoz->datasetModel();
    if (m_mode == Mode::Rental)
        model->setColumns({QStringLiteral("INDEKS"), QStringLiteral("NAZWA"), QStringLiteral("ROZCHOD"),
                           QStringLiteral("NAJEM_ILOSC"), QStringLiteral("JM2"), QStringLiteral("CENA_ZBYTU"),
                           QStringLiteral("BONIFIKATA"), QStringLiteral("STAWKA"),
                           QStringLiteral("WARTOSC")});
    else
        model->setColumns({QStringLiteral("INDEKS"), QStringLiteral("NAZWA"), QStringLiteral("ROZCHOD"),
                           QStringLiteral("CENA_ZBYTU"), QStringLiteral("BONIFIKATA"),
                           QStringLiteral("STAWKA"), QStringLiteral("CENA_EWID"), QStringLiteral("WARTOSC")});
    model->setDisplayFormat(QStringLiteral("NAJEM_ILOSC"), QStringLiteral("#0.###"));
    model->setDisplayFormat(QStringLiteral("ROZCHOD"), QStringLiteral("#0.000"));
    model->setDisplayFormat(QStringLiteral("CENA_ZBYTU"), QStringLiteral("#0.00"));
    model->setDisplayFormat(QStringLiteral("BONIFIKATA"), QStringLiteral("#0.00"));
    model->setDisplayFormat(QStringLiteral("CENA_EWID"), QStringLiteral("#0.00"));
    model->setDisplayFormat(QStringLiteral("WARTOSC"), QStringLiteral("#,##0.00"));
    setGridDataset(m_grFakturyPoz, m_ds.qrFakturyPoz);
    layout->addWidget(m_grFakturyPoz, 1);

    auto* editors = new QHBoxLayout;
    layout->addLayout(editors);
    auto* form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight);
    editors->addLayout(form, 3);
    auto* pick = new QPushButton(QStringLiteral("Narzędzie"), m_tsPozycje);
    pick->setObjectName(QStringLiteral("btnTowar"));
    pick->setToolTip(QStringLiteral("Wyszukaj w kartotece magazynowej"));
    pick->setAutoDefault(false);
    m_buttons.insert(pick->objectName(), pick);
    form->addRow(QString(), pick);
    m_lblJm = new QLabel(m_tsPozycje);
    m_lblJm->setObjectName(QStringLiteral("lblJm"));
    m_lblJm->setMinimumWidth(40);
    auto* percent = new QLabel(QStringLiteral(" % "), m_tsPozycje);
    m_lblJm2 = new QLabel(m_tsPozycje);
    m_lblJm2->setObjectName(QStringLiteral("lblJm2"));
    m_lblJm2->setMinimumWidth(40);
    m_lineFields.build(fieldsOf(lineFields(m_lblJm, m_lblJm2, percent), m_mode == Mode::Rental),
                       m_ds.qrFakturyPoz, {form}, [](const QString&) { return nullptr; });
    for (const char* column : {"INDEKS", "NAZWA"})
        m_lineFields.control(QString::fromLatin1(column))->setFocusPolicy(Qt::NoFocus);
    QWidget::setTabOrder(pick, m_lineFields.control(QStringLiteral("ROZCHOD")));
    if (m_mode == Mode::Rental) {
        m_lblJm->hide();
    } else {
        m_lblJm2->hide();
    }
    m_lblCenaZRabatem = new QLabel(m_tsPozycje);
    m_lblCenaZRabatem->setObjectName(QStringLiteral("lblCenaZRabatem"));
    form->insertRow(form->rowCount() - 1, QStringLiteral("Cena z rabatem"), m_lblCenaZRabatem);
    m_lineFields.control(QStringLiteral("OPIS_TOWARU"))->installEventFilter(this);

    auto* totals = new QFormLayout;
    m_totalsForm = totals;
    totals->setLabelAlignment(Qt::AlignRight);
    editors->addLayout(totals, 2);
    m_lblNetto = new QLabel(m_tsPozycje);
    m_lblNetto->setObjectName(QStringLiteral("lblWartoscNetto"));
    m_lblBrutto = new QLabel(m_tsPozycje);
    m_lblBrutto->setObjectName(QStringLiteral("lblWartoscBrutto"));
    for (QLabel* l : {m_lblNetto, m_lblBrutto}) {
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    totals->addRow(QStringLiteral("Wartosc netto faktury"), m_lblNetto);
    totals->addRow(QStringLiteral("Wartosc brutto faktury"), m_lblBrutto);
    connect(pick, &QPushButton::clicked, this, &TfrmFaktura::pickGoods);
}

QWidget* TfrmFaktura::control(const QString& column) const
{
    return m_headerFields.control(column);
}

QWidget* TfrmFaktura::lineControl(const QString& column) const
{
    return m_lineFields.control(column);
}

// ---- The invoice shown -------------------------------------------------------------------------------

void TfrmFaktura::firstShown()
{
    TfrmFormatka::firstShown();
    if (m_mode != Mode::Rental)
        startNewInvoice();
    else if (m_rentalInvoice)
        startRentalInvoice();
    else
        switchToBrowsing();
}

// The invoice prepared for a rental document: shown alone, in editing, on its lines.
void TfrmFaktura::startRentalInvoice()
{
    db::Dataset* h = m_ds.qrFaktury;
    if (!h->locateKey(m_rentalInvoice) || !h->edit()) {
        messages().error(h->lastErrorText());
        return;
    }
    if (!dbi::isNumbered(h->value(QStringLiteral("NR")).toInt()))
        m_newKey = m_rentalInvoice;
    m_changed.insert(m_rentalInvoice); // its lines were built again: OK saves it
    m_headerTouched = true;
    m_browsing = false;
    setWindowTitle(QStringLiteral("Fakturowanie - wystawianie faktury VAT do wynajmu"));
    m_pages->setCurrentWidget(m_tsPozycje);
    refreshTotals();
    updateControls();
}

void TfrmFaktura::startNewInvoice()
{
    db::Dataset* h = m_ds.qrFaktury;
    m_ds.qrFaktury->setPreventInsert(false);
    const bool started = h->insert();
    m_ds.qrFaktury->setPreventInsert(true);
    if (!started) {
        messages().error(h->lastErrorText());
        return;
    }
    m_newKey = h->keyValue();
    m_headerTouched = false; // the defaults are not the operator's work
    m_browsing = false;
    m_pages->setCurrentWidget(m_tsDane);
    if (m_mode == Mode::Correction) {
        setWindowTitle(QStringLiteral("Fakturowanie - wystawianie faktury korygującej VAT"));
        control(QStringLiteral("KOREKTA_RODZAJ"))->setFocus();
    } else {
        setWindowTitle(QStringLiteral("Fakturowanie - wystawianie faktury VAT"));
        control(QStringLiteral("DATA_FAKTURY"))->setFocus();
    }
    updateControls();
}

bool TfrmFaktura::headerEditing() const
{
    return editing(m_ds.qrFaktury);
}

// The invoice shown has no number yet: the one this opening started.
bool TfrmFaktura::isNewInvoice() const
{
    const db::Dataset* h = m_ds.qrFaktury;
    return !h->isEmpty() && !dbi::isNumbered(h->value(QStringLiteral("NR")).toInt());
}

void TfrmFaktura::updateControls()
{
    db::Dataset* h = m_ds.qrFaktury;
    const bool isNew = isNewInvoice();
    QString lock;
    if (!isNew && !h->isEmpty() && h->state() == State::Browse) {
        try {
            lock = dbi::invoiceLockReason(h->transaction(), h->keyValue().toInt());
        } catch (const db::DbError& e) {
            lock = e.message();
        }
    }
    m_lblBlokada->setText(lock);
    m_lblBlokada->setVisible(!lock.isEmpty());
    // A locked invoice is read only for everybody; a saved one changes only with right 16.
    const bool changeable = isNew || (m_mayEdit && lock.isEmpty());
    h->setPreventEdit(!changeable);
    h->setPreventDelete(!m_mayEdit || !lock.isEmpty());
    const bool rental = m_mode == Mode::Rental;
    const bool linesChangeable = changeable && m_mode != Mode::Correction;
    m_ds.qrFakturyPoz->setPreventInsert(!linesChangeable || rental);
    m_ds.qrFakturyPoz->setPreventEdit(!linesChangeable);
    m_ds.qrFakturyPoz->setPreventDelete(!linesChangeable || rental);
    m_buttons.value(QStringLiteral("btnTowar"))->setEnabled(linesChangeable && !rental);
    // A rental invoice's buyer is the document's; it is changed only while browsing.
    if (rental)
        m_buttons.value(QStringLiteral("btnKont"))->setVisible(m_browsing && m_mayEdit);
    m_buttons.value(QStringLiteral("btnKont"))
        ->setEnabled(changeable && (m_mode == Mode::Sales || (rental && m_browsing)));
    m_buttons.value(QStringLiteral("btnDrukPK"))->setEnabled(!h->isEmpty() && !isNew);
    const QVariant kind = h->value(QStringLiteral("KOREKTA_RODZAJ"));
    m_buttons.value(QStringLiteral("btnNarz"))->setEnabled(isNew && !kind.toString().trimmed().isEmpty());
    FormFields::setReadOnly(control(QStringLiteral("KOREKTA_RODZAJ")), !isNew);
    if (m_mode == Mode::Correction && !isNew) {
        // A saved correction shows its own lines; its new values are fixed.
        m_pages->setTabVisible(m_pages->indexOf(m_tsPozycje), true);
        m_pages->setTabVisible(m_pages->indexOf(m_tsKorekta), false);
    } else if (m_mode == Mode::Correction) {
        m_pages->setTabVisible(m_pages->indexOf(m_tsPozycje), false);
    }
    m_ubFaktury->updateActions();
}

void TfrmFaktura::refreshTotals()
{
    db::Dataset* h = m_ds.qrFaktury;
    if (h->isEmpty()) {
        m_lblNetto->clear();
        m_lblBrutto->clear();
        return;
    }
    try {
        if (!isNewInvoice() && m_mode == Mode::Correction) {
            m_lblNetto->setText(zl(inv::shownAmount(dec(h->value(QStringLiteral("NETTO"))))));
            m_lblBrutto->setText(zl(inv::shownAmount(dec(h->value(QStringLiteral("BRUTTO"))))));
            return;
        }
        const bool rental = m_mode == Mode::Rental;
        // A new rental invoice shows no working totals while it is entered.
        m_totalsForm->setRowVisible(m_lblNetto, !rental || !isNewInvoice());
        m_totalsForm->setRowVisible(m_lblBrutto, !rental || !isNewInvoice());
        const inv::StoredTotals t = inv::storedTotals(
            dbi::workingTotals(h->transaction(), h->keyValue().toInt(),
                               rental ? dbi::InvoiceMode::Rental : dbi::InvoiceMode::Sales));
        m_lblNetto->setText(zl(inv::shownAmount(t.netto)));
        m_lblBrutto->setText(zl(inv::shownAmount(t.brutto)));
    } catch (const inv::AmountOutOfRange& e) {
        m_lblNetto->setText(e.text());
        m_lblBrutto->clear();
    } catch (const db::DbError& e) {
        m_lblNetto->setText(e.message());
        m_lblBrutto->clear();
    }
}

void TfrmFaktura::refreshDiscountedPrice()
{
    db::Dataset* l = m_ds.qrFakturyPoz;
    if (l->isEmpty() && !editing(l)) {
        m_lblCenaZRabatem->clear();
        m_lblJm->clear();
        m_lblJm2->clear();
        return;
    }
    const QVariant discount = l->value(QStringLiteral("BONIFIKATA"));
    m_lblCenaZRabatem->setText(
        discount.isNull() ? QString()
                          : formatNumber(inv::shownDiscountedPrice(
                                             dec(l->value(QStringLiteral("CENA_ZBYTU"))), dec(discount)),
                                         u"#,##0.00"));
    m_lblJm->setText(l->value(QStringLiteral("JM")).toString().trimmed());
    m_lblJm2->setText(l->value(QStringLiteral("JM2")).toString().trimmed());
}

// ---- Pages ---------------------------------------------------------------------------------------------

bool TfrmFaktura::goToPage(QWidget* page)
{
    m_pages->setCurrentWidget(page);
    return m_pages->currentWidget() == page;
}

bool TfrmFaktura::postHeader()
{
    db::Dataset* h = m_ds.qrFaktury;
    if (!editing(h))
        return true;
    h->takePendingInput();
    if (h->state() == State::Edit && dbi::isNumbered(h->value(QStringLiteral("NR")).toInt())) {
        // A numbered invoice stays in the year (and month) of its number.
        const QString refusal = inv::dateChangeRefusal(h->value(QStringLiteral("FAKTURA")).toString(),
                                                       h->value(QStringLiteral("ROK")).toInt(),
                                                       h->value(QStringLiteral("DATA_FAKTURY")).toDate());
        if (!refusal.isEmpty()) {
            messages().warning(refusal);
            control(QStringLiteral("DATA_FAKTURY"))->setFocus();
            return false;
        }
    }
    if (h->state() == State::Insert) {
        const QDate date = h->value(QStringLiteral("DATA_FAKTURY")).toDate();
        if (date.isValid())
            h->setValue(QStringLiteral("ROK"), date.year());
    }
    if (!h->post()) {
        messages().error(h->lastErrorText());
        return false;
    }
    return true;
}

bool TfrmFaktura::postLine()
{
    db::Dataset* l = m_ds.qrFakturyPoz;
    if (!editing(l))
        return true;
    if (l->state() == State::Insert && l->value(QStringLiteral("NARZ_PK")).isNull() && !l->isModified()) {
        l->cancel(); // a line started and left without a tool
        return true;
    }
    if (!l->post()) {
        showRefusal(l->lastErrorText());
        return false;
    }
    // The lines are read again in their order, the one stored current.
    const QVariant key = l->keyValue();
    try {
        l->refresh();
        l->locateKey(key);
    } catch (const db::DbError& e) {
        messages().error(e.message());
    }
    return true;
}

void TfrmFaktura::pageChanged(int index)
{
    QWidget* page = m_pages->widget(index);
    static bool changing = false;
    if (changing)
        return;
    const auto back = [this](QWidget* to) {
        changing = true;
        m_pages->setCurrentWidget(to);
        changing = false;
    };
    if (page != m_tsPozycje && editing(m_ds.qrFakturyPoz) && !postLine()) {
        back(m_tsPozycje);
        return;
    }
    if (page == m_tsPozycje || page == m_tsKorekta || page == m_tsFaktury) {
        if (page != m_tsFaktury || !isNewInvoice())
            if (!postHeader()) {
                back(m_tsDane);
                return;
            }
    }
    const bool lines = page == m_tsPozycje;
    m_ubFaktury->setDataset(lines ? m_ds.qrFakturyPoz : m_ds.qrFaktury);
    m_nbFaktury->setDataset(lines ? m_ds.qrFakturyPoz : m_ds.qrFaktury);
    m_ubFaktury->setVisible(page != m_tsKorekta);
    m_nbFaktury->setVisible(page != m_tsKorekta);
    m_sbFaktury->setVisible(page != m_tsKorekta);
    if (lines) {
        m_ubFaktury->setButtons(
            m_mode == Mode::Rental
                ? UpdateBar::Buttons(UpdateBar::Edit | UpdateBar::Post | UpdateBar::Cancel)
                : UpdateBar::Buttons(UpdateBar::Insert | UpdateBar::Edit | UpdateBar::Delete |
                                     UpdateBar::Post | UpdateBar::Cancel));
        refreshTotals();
        // A new invoice without lines asks for its first tool at once.
        if (isNewInvoice() && m_mode == Mode::Sales && m_ds.qrFakturyPoz->isEmpty() &&
            !editing(m_ds.qrFakturyPoz) && !m_pickingGoods)
            QTimer::singleShot(0, this, &TfrmFaktura::pickGoods);
        else if (m_mode == Mode::Rental)
            m_lineFields.control(QStringLiteral("ROZCHOD"))->setFocus();
        else
            m_buttons.value(QStringLiteral("btnTowar"))->setFocus();
    } else {
        m_ubFaktury->setButtons(m_mayEdit ? UpdateBar::Buttons(UpdateBar::Edit | UpdateBar::Delete |
                                                               UpdateBar::Post | UpdateBar::Cancel)
                                          : UpdateBar::Buttons(UpdateBar::Cancel));
    }
    if (page == m_tsKorekta)
        m_tsKorekta->focusNewValue();
    updateControls();
}

void TfrmFaktura::updateBarActed(int button)
{
    db::Dataset* served = m_ubFaktury->dataset();
    if (served == m_ds.qrFaktury && button == UpdateBar::Cancel && m_newKey.isValid() && !m_browsing) {
        // The new invoice given up: back to the invoices of the warehouse.
        switchToBrowsing();
        return;
    }
    if (served == m_ds.qrFakturyPoz && button == UpdateBar::Delete)
        refreshTotals();
    if (served == m_ds.qrFakturyPoz && button == UpdateBar::Insert)
        pickGoods();
}

void TfrmFaktura::switchToBrowsing()
{
    for (db::Dataset* ds : m_ds.all())
        if (editing(ds))
            ds->cancel();
    try {
        session().trMain().rollbackRetaining();
        if (m_mode == Mode::Rental) {
            m_rentalInvoice = 0;
            m_ds.qrFaktury->setParam(QStringLiteral("ONE"), 0); // every rental invoice of the warehouse
        }
        m_ds.qrFaktury->refresh();
        m_ds.qrFaktury->lastPage();
        m_ds.qrFaktury->last();
    } catch (const db::DbError& e) {
        messages().error(e.message());
    }
    m_newKey = QVariant();
    m_changed.clear(); // the rollback took every change with it
    m_browsing = true;
    m_tsKorekta->model()->clear();
    m_pages->setTabVisible(m_pages->indexOf(m_tsKorekta), false);
    m_pages->setTabVisible(m_pages->indexOf(m_tsFaktury), true);
    if (m_mode == Mode::Correction)
        m_pages->setTabVisible(m_pages->indexOf(m_tsPozycje), true);
    m_pages->setCurrentWidget(m_tsFaktury);
    m_sbFaktury->setEnabled(true);
    setWindowTitle(m_mode == Mode::Rental ? QStringLiteral("Fakturowanie wynajmu")
                                          : QStringLiteral("Fakturowanie"));
    if (!m_mayEdit) {
        // Browsing and printing only.
        for (const char* name : {"btnNarz", "btnKont", "btnTowar"})
            m_buttons.value(QString::fromLatin1(name))->hide();
        m_ubFaktury->hide();
    }
    updateControls();
}

// ---- Pickers -------------------------------------------------------------------------------------------

bool TfrmFaktura::pickBuyer()
{
    db::Dataset* h = m_ds.qrFaktury;
    // The buyer is chosen on "Dane" (a line being typed is stored by the page change first).
    if (m_pages->currentWidget() != m_tsDane && !goToPage(m_tsDane))
        return false;
    if (!headerEditing() && !h->edit())
        return false;
    bool picked = false;
    if (m_buyerPicker) {
        picked = m_buyerPicker(*this);
    } else {
        auto* registry = new TfrmKarKont(session(), this);
        registry->slownik = true;
        registry->KeySource = h;
        registry->KeyLinks = {QStringLiteral("KONT.KONT_PK=FA_FA.KONT_PK")};
        registry->KeyDescLinks = {
            QStringLiteral("KONT.id=id"),         QStringLiteral("KONT.nazwa=nazwa"),
            QStringLiteral("KONT.miasto=miasto"), QStringLiteral("KONT.kod_poczt=kod_poczt"),
            QStringLiteral("KONT.ulica=ulica"),   QStringLiteral("KONT.nip=nip")};
        picked = registry->exec() == QDialog::Accepted;
    }
    control(QStringLiteral("ODBIORCA_NAZWA"))->setFocus();
    return picked;
}

bool TfrmFaktura::pickGoods()
{
    db::Dataset* l = m_ds.qrFakturyPoz;
    if (m_mode != Mode::Sales || l->preventInsert())
        return false;
    if (m_pages->currentWidget() != m_tsPozycje) {
        // This call picks the line: the lines page's own first-visit picker is not wanted.
        m_pickingGoods = true;
        const bool turned = goToPage(m_tsPozycje);
        m_pickingGoods = false;
        if (!turned)
            return false;
    }
    if (editing(l) && !l->value(QStringLiteral("NARZ_PK")).isNull() && !postLine())
        return false;
    if (!editing(l) && !l->insert()) {
        messages().error(l->lastErrorText());
        return false;
    }
    try {
        m_ds.qrNarz->isOpen() ? m_ds.qrNarz->refresh() : m_ds.qrNarz->open(); // the stock as it stands now
    } catch (const db::DbError& e) {
        messages().error(e.message());
        return false;
    }
    const auto dropNew = [l] {
        if (l->state() == State::Insert && l->value(QStringLiteral("NARZ_PK")).isNull())
            l->cancel();
    };
    const bool chosen = m_dictNarz->Execute() && !m_ds.qrNarz->isEmpty();
    activateWindow(); // the focus comes back from the picker to the line
    if (!chosen) {
        dropNew();
        return false;
    }
    db::Dataset* n = m_ds.qrNarz;
    const int narzPk = n->value(QStringLiteral("NARZ_PK")).toInt();
    std::optional<dbi::ToolRate> rate;
    try {
        rate = dbi::toolRate(l->transaction(), narzPk);
    } catch (const db::DbError& e) {
        messages().error(e.message());
        dropNew();
        return false;
    }
    if (!rate) {
        messages().warning(QString::fromUtf8(inv::kNoRateRefusal));
        dropNew();
        return false;
    }
    l->setValue(QStringLiteral("NARZ_PK"), narzPk);
    l->setValue(QStringLiteral("INDEKS"), n->value(QStringLiteral("INDEKS")));
    l->setValue(QStringLiteral("NAZWA"), n->value(QStringLiteral("NAZWA")));
    l->setValue(QStringLiteral("JM"), n->value(QStringLiteral("JM")));
    l->setValue(QStringLiteral("CENA_EWID"), n->value(QStringLiteral("CENA")));
    l->setValue(QStringLiteral("WYDP_PK_ZAKUP"),
                m_valueRecords ? n->value(QStringLiteral("WYDP_PK_ZAKUP")) : QVariant());
    l->setValue(QStringLiteral("STAWKI_VAT_PK"), rate->stawkiVatPk);
    l->setValue(QStringLiteral("VAT_NAZWA"), rate->rate.name);
    l->setValue(QStringLiteral("VAT_STAWKA"), QVariant::fromValue(rate->rate.percent));
    l->setValue(QStringLiteral("VAT_KOD"), rate->rate.code);
    l->setValue(QStringLiteral("VAT_ZWOLNIONA"),
                rate->rate.exempt ? QStringLiteral("T") : QStringLiteral("N"));
    refreshDiscountedPrice();
    auto* quantity = static_cast<DbNumberEdit*>(m_lineFields.control(QStringLiteral("ROZCHOD")));
    quantity->setFocus();
    quantity->selectAll();
    return true;
}

bool TfrmFaktura::chooseCorrectedInvoice()
{
    db::Dataset* h = m_ds.qrFaktury;
    if (m_mode != Mode::Correction || !isNewInvoice())
        return false;
    if (!headerEditing() && !h->edit())
        return false;
    if (h->value(QStringLiteral("KOREKTA_RODZAJ")).toString().trimmed().isEmpty()) {
        messages().warning(QString::fromUtf8(inv::kNoCorrectionKindRefusal));
        control(QStringLiteral("KOREKTA_RODZAJ"))->setFocus();
        return false;
    }
    try {
        m_ds.qrXFaktury->isOpen() ? m_ds.qrXFaktury->refresh() : m_ds.qrXFaktury->open();
    } catch (const db::DbError& e) {
        messages().error(e.message());
        return false;
    }
    const bool picked = m_dictFaktury->Execute() && !m_ds.qrXFaktury->isEmpty();
    activateWindow();
    if (!picked)
        return false;
    const int chosen = m_ds.qrXFaktury->keyValue().toInt();
    try {
        const QVariantMap values = dbi::correctionHeaderValues(h->transaction(), chosen);
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            h->setValue(it.key(), it.value());
    } catch (const db::DbError& e) {
        messages().error(e.message());
        return false;
    }
    fillCorrectionRecords();
    return true;
}

void TfrmFaktura::kindChanged()
{
    updateControls();
    // Another kind: every record starts again at its "Było" (a quantity or a price).
    if (!m_ds.qrFaktury->value(QStringLiteral("KOREKTA_PK")).isNull())
        fillCorrectionRecords();
}

void TfrmFaktura::fillCorrectionRecords()
{
    db::Dataset* h = m_ds.qrFaktury;
    const auto kind = inv::correctionKindOf(h->value(QStringLiteral("KOREKTA_RODZAJ")).toString());
    const QVariant corrected = h->value(QStringLiteral("KOREKTA_PK"));
    if (!kind || corrected.isNull())
        return;
    try {
        const QList<dbi::StoredLine> lines = dbi::linesAsTheyStand(h->transaction(), corrected.toInt());
        QList<inv::TWartosc> records;
        for (const dbi::StoredLine& l : lines)
            records << inv::wartoscOf(*kind, l.poPk, l.values);
        m_tsKorekta->model()->setRecords(*kind, lines, records);
    } catch (const db::DbError& e) {
        messages().error(e.message());
        return;
    }
    m_pages->setTabVisible(m_pages->indexOf(m_tsKorekta), true);
    goToPage(m_tsKorekta);
}

// ---- Saving, printing, closing -------------------------------------------------------------------------

void TfrmFaktura::showRefusal(const QString& text)
{
    messages().warning(text);
    const QString t = text;
    const auto focus = [this](QWidget* page, QWidget* w) {
        goToPage(page);
        if (w)
            w->setFocus();
    };
    if (t == QString::fromUtf8(inv::kNoBuyerRefusal))
        focus(m_tsDane, m_buttons.value(QStringLiteral("btnKont")));
    else if (t == QString::fromUtf8(inv::kNoPaymentRefusal))
        focus(m_tsDane, control(QStringLiteral("SPOSOB_ZAP_PK")));
    else if (t == QString::fromUtf8(inv::kNoCorrectionKindRefusal))
        focus(m_tsDane, control(QStringLiteral("KOREKTA_RODZAJ")));
    else if (t == QString::fromUtf8(inv::kNoDateRefusal) ||
             t.startsWith(QString::fromUtf8(inv::kCorrectionBeforeInvoiceRefusal)))
        focus(m_tsDane, control(QStringLiteral("DATA_FAKTURY")));
    else if (t == QString::fromUtf8(inv::kNoCorrectedInvoiceRefusal))
        focus(m_tsDane, m_buttons.value(QStringLiteral("btnNarz")));
    else if (t.startsWith(QStringLiteral("Cena zbytu")))
        focus(m_tsPozycje, m_lineFields.control(QStringLiteral("CENA_ZBYTU")));
    else if (t.startsWith(QStringLiteral("Bonifikata")))
        focus(m_tsPozycje, m_lineFields.control(QStringLiteral("BONIFIKATA")));
    else if (t.startsWith(QStringLiteral("Ilość")) ||
             t.startsWith(QString::fromUtf8(stelmar::documents::kIssueQuantityRefusal)))
        focus(m_tsPozycje, m_lineFields.control(QStringLiteral("ROZCHOD")));
    else if (t == QString::fromUtf8(inv::kNoToolRefusal))
        focus(m_tsPozycje, m_buttons.value(QStringLiteral("btnTowar")));
}

void TfrmFaktura::ok()
{
    db::Dataset* h = m_ds.qrFaktury;
    // "Powinno być" as the field shows it, judged as Enter judges it.
    if (m_mode == Mode::Correction && isNewInvoice() && !m_tsKorekta->model()->records().isEmpty() &&
        !m_tsKorekta->takeValue()) {
        goToPage(m_tsKorekta);
        m_tsKorekta->focusNewValue();
        return;
    }
    if (!postLine() || !postHeader())
        return;
    db::TransactionLink& tr = session().trMain();
    if (h->isEmpty()) {
        // Nothing to save (the last invoice deleted): what was done is kept.
        try {
            tr.commit();
        } catch (const db::DbError& e) {
            messages().error(e.message());
            return;
        }
        accept();
        return;
    }
    const int faPk = h->keyValue().toInt();
    const bool isNew = isNewInvoice();
    QList<int> toSave;
    if (isNew)
        toSave << faPk;
    for (const int key : std::as_const(m_changed))
        if (key != faPk || !isNew)
            toSave << key;
    if (toSave.isEmpty()) {
        // Nothing changed but deletions: they are kept.
        try {
            tr.commit();
        } catch (const db::DbError& e) {
            messages().error(e.message());
            return;
        }
        accept();
        return;
    }
    dbi::InvoiceSaveRequest rq;
    rq.mode = m_mode == Mode::Correction ? dbi::InvoiceMode::Correction
              : m_mode == Mode::Rental   ? dbi::InvoiceMode::Rental
                                         : dbi::InvoiceMode::Sales;
    rq.magPk = session().warehouseKey;
    rq.form = inv::numberFormOf(session().parameter(QStringLiteral("FA_NUMERACJA_TYP")).toInt());
    rq.belowStockAllowed = m_belowStock;
    rq.valueRecords = m_valueRecords;
    rq.correction = m_tsKorekta->model()->records();
    rq.operatorPk = context().operatorPk;
    try {
        for (const int key : std::as_const(toSave)) {
            rq.faPk = key;
            m_lastSave = dbi::saveInvoice(tr.transaction(), rq);
        }
        tr.commit();
        m_changed.clear();
    } catch (const inv::InvoiceRefused& e) {
        showRefusal(e.text());
        return;
    } catch (const inv::AmountOutOfRange& e) {
        showRefusal(e.text());
        return;
    } catch (const db::DbError& e) {
        messages().error(QString::fromUtf8(inv::kInvoiceSaveFailed) + u'\n' + e.message());
        return;
    }
    // The list stands on the invoice saved, found by its key.
    try {
        h->refresh();
        h->locateKey(faPk);
    } catch (const db::DbError&) {
    }
    // A new invoice is printed; so is a rental invoice made again for its document.
    if (isNew || (m_mode == Mode::Rental && !m_browsing))
        sendInvoice(faPk);
    accept();
}

bool TfrmFaktura::sendInvoice(int faPk)
{
    return toollines::printReport(
        [this, faPk] {
            return print::renderInvoice(session().trMain().transaction(), faPk,
                                        print::companyBlock(session()), session().workingDirectory,
                                        session().parameterOn(QStringLiteral("UKRYJ_STOPKE")));
        },
        m_reportHandler, messages(), this);
}

bool TfrmFaktura::printInvoice()
{
    db::Dataset* h = m_ds.qrFaktury;
    if (h->isEmpty() || isNewInvoice())
        return false;
    return sendInvoice(h->keyValue().toInt());
}

bool TfrmFaktura::hasUnsavedWork() const
{
    // A new invoice opened and left as it came (its defaults, no line) is nothing to lose.
    const bool untouchedNew = m_ds.qrFaktury->state() == State::Insert && !m_headerTouched;
    for (db::Dataset* ds : m_ds.all())
        if (editing(ds) && ds->isModified() && !(ds == m_ds.qrFaktury && untouchedNew))
            return true;
    if (isNewInvoice() && !m_ds.qrFakturyPoz->isEmpty())
        return true;
    try {
        return session().trMain().hasPendingChanges();
    } catch (const db::DbError&) {
        return true;
    }
}

void TfrmFaktura::reject()
{
    if (hasUnsavedWork() && !messages().confirm(kDiscard))
        return;
    for (db::Dataset* ds : m_ds.all())
        if (editing(ds))
            ds->cancel();
    try {
        session().trMain().rollback();
    } catch (const db::DbError& e) {
        messages().error(e.message());
    }
    done(QDialog::Rejected);
}

void TfrmFaktura::closeEvent(QCloseEvent* event)
{
    if (isClosing()) {
        event->accept();
        return;
    }
    event->ignore();
    reject();
}

// ---- Keyboard -------------------------------------------------------------------------------------------

bool TfrmFaktura::leavesEnterToControl(QWidget* control) const
{
    // "Powinno być" moves to the next line with Enter.
    if (control == m_tsKorekta->newValueEdit())
        return true;
    return TfrmFormatka::leavesEnterToControl(control);
}

bool TfrmFaktura::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn) {
        // A number field entered (also when the window comes back from a picker) is selected
        // whole, so what is typed replaces it; after the field's own handling of the focus.
        for (const char* column : kNumberColumns)
            if (watched && watched == m_lineFields.control(QString::fromLatin1(column))) {
                auto* edit = static_cast<QLineEdit*>(watched);
                QTimer::singleShot(0, edit, [edit] {
                    if (edit->hasFocus())
                        edit->selectAll();
                });
            }
    }
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
                           (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
        if (enter)
            // A number typed is taken into the line before the focus moves on (Enter then moves).
            for (const char* column : kNumberColumns)
                if (watched && watched == m_lineFields.control(QString::fromLatin1(column)))
                    static_cast<DbNumberEdit*>(watched)->commitText();
    }
    if (event->type() == QEvent::KeyPress && watched == m_lineFields.control(QStringLiteral("OPIS_TOWARU"))) {
        auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            // The last field of a line: the line is stored and the next one starts at "Narzędzie"
            // (a rental invoice: at the next line's "Ilość").
            if (postLine()) {
                if (m_mode == Mode::Rental) {
                    m_ds.qrFakturyPoz->next();
                    m_lineFields.control(QStringLiteral("ROZCHOD"))->setFocus();
                } else {
                    m_buttons.value(QStringLiteral("btnTowar"))->setFocus();
                }
            }
            return true;
        }
    }
    return TfrmFormatka::eventFilter(watched, event);
}

void TfrmFaktura::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_F2:
        pickGoods();
        return;
    case Qt::Key_F3:
        if (m_mode == Mode::Sales)
            pickBuyer();
        return;
    case Qt::Key_F10:
        ok();
        return;
    default:
        break;
    }
    TfrmFormatka::keyPressEvent(event);
}

} // namespace stelmar::ui
