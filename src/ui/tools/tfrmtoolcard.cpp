#include "ui/tools/tfrmtoolcard.h"

#include "core/app/messages.h"
#include "core/fastsearchlist.h"
#include "core/format.h"
#include "db/app/rights.h"
#include "db/app/session.h"
#include "db/dataset/dataset.h"
#include "db/firebird/dberror.h"
#include "db/firebird/transaction.h"
#include "print/reportrenderer.h"
#include "print/tools/toolcardprints.h"
#include "print/tools/toolprints.h"
#include "ui/base/tdictionary.h"
#include "ui/base/tfastsearch.h"
#include "ui/data/databars.h"
#include "ui/data/datagrid.h"
#include "ui/data/dbcontrols.h"
#include "ui/data/gridexport.h"
#include "ui/tools/tfrmnarzmaski.h"
#include "ui/tools/toollabelprinting.h"
#include "ui/tools/toollines.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDate>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace stelmar::ui {

namespace {

using State = db::Dataset::State;
using Kind = FormField::Kind;

// Fields tagged Inspection in cardFields are made read-only by applyRights when the operator lacks
// the technical inspection right; the others do not depend on that right.
enum Group { Plain = 0, Inspection = 1 };

// Every field of "&Dane": the three form columns of the page, in tab order.
const QList<FormField>& cardFields()
{
    static const QList<FormField> fields = {
        {"NAZWA", "Nazwa  ", Kind::Text, "ebNazwa"},
        {"INDEKS", "Indeks  ", Kind::Text, "ebIndeks", "", "", "btnKolejnyIndeks", "+ nr",
         "Dopisz do indeksu kolejny numer"},
        {"NR_KATALOG", "Nr katalogowy  ", Kind::Text, "ebNrKatalog"},
        {"INDEKS_GMM", "Indeks GMM  ", Kind::Text, "ebIndeksGMM", "", "", "btnGMM", "...",
         "podgląd danych z zewnętrznego programu gospodarki materiałowej", 0, Plain, "",
         // Up to 17 digits (the materials-management index).
         "00000000000000000"},
        {"NR_DKJ", "Nr DKJ  ", Kind::Text, "ebNrDKJ"},
        {"JM", "Jednostka ", Kind::Text, "ebJm"},
        {"OPIS", "Opis,nr fabrycz.  ", Kind::Text, "ebOpis"},
        {"UWAGI", "Uwagi  ", Kind::Text, "ebUwagi"},
        {"POLOZENIE", "Położenie w mag.  ", Kind::Text, "ebPolozenie"},
        {"BARCODE", "Kod kreskowy  ", Kind::Text, "ebBarcode", "", "", "btnNowyBarcode", "Nowy",
         "Wygeneruj nowy kod kreskowy"},
        {"RODZAJ_PK", "Rodzaj  ", Kind::Lookup, "cbRodzaj", "", "qrRodzaj", "", "", "", 1},
        {"GRUPA_PK", "Grupa  ", Kind::Lookup, "cbGrupa", "", "qrGrupa", "", "", "", 1},
        {"STATUS_PK", "Status  ", Kind::Lookup, "cbStatus", "", "qrStatus", "", "", "", 1},
        {"STAWKI_VAT_PK", "Stawka VAT  ", Kind::Lookup, "cbStawkaVat", "", "qrStawkiVat", "", "", "", 1},
        {"UNIKATOWE", "Unikatowe  ", Kind::YesNo, "cbUnikatowe", "", "", "", "", "", 1},
        {"SKLADANE", "Składane  ", Kind::YesNo, "cbSkladane", "", "", "", "", "", 1},
        {"ZLIKWIDOWANE", "Zlikwidowane", Kind::Check, "chkZlikwidowane", "", "", "", "", "", 1},
        {"STAN_AKT", "Stan aktualny w magazynie", Kind::Number, "ebStanAkt", "#0.###", "", "", "", "", 1},
        {"STAN_MINIM", "Stan minimalny  ", Kind::Number, "ebStanMin", "#0.##", "", "", "", "", 1},
        {"STAN_MAX", "Stan maksymalny ", Kind::Number, "ebStanMax", "#0.##", "", "", "", "", 1},
        {"CENA", "Ostatnia cena  zakupu  ", Kind::Number, "ebCena", "#0.00", "", "", "", "", 1},
        {"ODCHYLKA_GORNA", "Odchyłka+", Kind::Number, "ebOdchGorna", "#0.0000", "", "", "", "", 1},
        {"ODCHYLKA_DOLNA", "Odchyłka-", Kind::Number, "ebOdchDolna", "#0.0000", "", "", "", "", 1},
        {"TERMIN_KONTR", "Termin ważności ISO  ", Kind::Date, "ebTerminKontr", "", "", "", "", "", 2,
         Inspection},
        {"PRZE_GRUPY_PK", "Grupy badań  ", Kind::Lookup, "cbGrupyBadan", "", "qrPrzeGrupy", "", "", "", 2,
         Inspection},
        {"CZASOOKRES_KONTROLI", "Okres kontroli (mies.)  ", Kind::Number, "ebOkresKontroli", "#0", "", "", "",
         "", 2, Inspection},
        {"CZASOOKRES_KONTROLI_PK", "Okres ", Kind::Lookup, "cbOkres", "", "qrCzasookres", "", "", "", 2,
         Inspection},
        {"WYMAGANIA", "Wymagania  ", Kind::Text, "ebWymagania", "", "", "", "", "", 2, Inspection},
        {"METODA_SPRAWDZENIA", "Metoda sprawdzenia  ", Kind::Text, "ebMetoda", "", "", "", "", "", 2,
         Inspection},
        {"WLASNOSC_PK", "Własność  ", Kind::Lookup, "cbWlasnosc", "", "qrKont", "", "", "", 2, Inspection},
        {"MIEJSCE_KALIBRACJI_PK", "Kalibracja  ", Kind::Lookup, "cbKalibracja", "", "qrKont", "", "", "", 2,
         Inspection},
        {"NR_SWIADECTWA", "Nr świadectwa   ", Kind::Text, "ebNrSwiadectwa", "", "", "", "", "", 2,
         Inspection},
    };
    return fields;
}

QString priceText(const Decimal& price)
{
    // Two decimals are always shown and up to four are kept: 12.5 is padded to two places, while
    // 12.3456 appears in full.
    return formatNumber(price, u"#0.00##");
}

bool isEditing(const db::Dataset* ds)
{
    // Browse and Search both give false, so code that guards a setValue or a post with this test
    // leaves search criteria alone.
    return ds->state() == State::Edit || ds->state() == State::Insert;
}

} // namespace

TfrmToolCard::TfrmToolCard(db::Session& session, QWidget* parent) : TfrmMoja(session, parent)
{
    setObjectName(QStringLiteral("frmToolCard"));
    setWindowTitle(QStringLiteral("Kartoteka magazynowa"));
    setStoresGridLayouts(true);
    resize(1000, 680);

    m_ds = db::tools::createToolCardDatasets(transaction(), this);
    m_namePatterns = session.parameterOn(QStringLiteral("PYT_NARZ_NAZWA"));
    m_indexPatterns = session.parameterOn(QStringLiteral("PYT_NARZ_INDEKS"));
    m_uniqueIndex = session.parameterOn(QStringLiteral("UNIKALNY_INDEKS"));
    if (m_uniqueIndex)
        db::tools::requireUniqueIndex(m_ds.qrNarz); // the save refuses a duplicate on every path

    m_dictKI = new TDictionary(session, this, QStringLiteral("dictKI"));
    m_dictKI->DataSource = m_ds.qrKI;
    m_dictKI->Distription = QStringLiteral("Słownik KL");
    m_dictNarz = new TDictionary(session, this, QStringLiteral("dictNarz"));
    m_dictNarz->DataSource = m_ds.qrNarzSl;
    m_dictNarz->Distription = QStringLiteral("Słownik narzędzi ");
    for (TDictionary* d : {m_dictKI, m_dictNarz})
        d->StylXP = session.parameterOn(QStringLiteral("STYL_XP"));

    buildBars();
    buildPages();
    applyRights();
    setUpPatterns();

    // A new card: the current warehouse, and its own key as the tool's first card.
    m_ds.qrNarz->setNewRowHandler([this](db::Dataset& ds) {
        ds.setValue(QStringLiteral("MAG_PK"), this->session().warehouseKey);
        ds.setValue(QStringLiteral("NARZPRZ_PK"), ds.keyValue());
    });
    connect(m_ds.qrNarz, &db::Dataset::currentRowChanged, this, &TfrmToolCard::cardChanged);
    connect(m_ds.qrNarz, &db::Dataset::rowsReset, this, &TfrmToolCard::cardChanged);
    connect(m_ds.qrNarz, &db::Dataset::stateChanged, this, &TfrmToolCard::stateChanged);
    connect(m_ds.qrNarz, &db::Dataset::valueChanged, this, &TfrmToolCard::valueChanged);
    connect(m_pcNarz, &QTabWidget::currentChanged, this, &TfrmToolCard::pageChanged);
    openCards();
}

TfrmToolCard::~TfrmToolCard() = default;

// ---- Building -----------------------------------------------------------------------------------

void TfrmToolCard::buildBars()
{
    auto* layout = new QVBoxLayout(mainPanel());
    layout->setContentsMargins(0, 0, 0, 0);
    auto* strip = new QHBoxLayout;
    m_sbNarz = new SearchBar(mainPanel());
    m_sbNarz->setObjectName(QStringLiteral("sbNarz"));
    m_sbNarz->setStatusBar(statusBar());
    m_ubNarz = new UpdateBar(mainPanel());
    m_ubNarz->setObjectName(QStringLiteral("ubNarz"));
    m_nbNarz = new NavigationBar(mainPanel());
    m_nbNarz->setObjectName(QStringLiteral("nbNarz"));
    strip->addWidget(m_sbNarz);
    strip->addWidget(m_ubNarz);
    strip->addWidget(m_nbNarz);
    m_chkZlikwidowane = new QCheckBox(QStringLiteral("Pokaż zlikwidowane"), mainPanel());
    m_chkZlikwidowane->setObjectName(QStringLiteral("cbPokazZlikwidowane"));
    strip->addWidget(m_chkZlikwidowane);
    strip->addStretch(1);
    layout->addLayout(strip);
    for (DataBar* bar : std::initializer_list<DataBar*>{m_sbNarz, m_ubNarz, m_nbNarz})
        bar->setErrorHandler([this](const QString& text) { messages().error(text); });
    m_ubNarz->setConfirmHandler([this](const QString& text) { return messages().confirmOk(text); });
    // A new card without the mouse: the bar's keys (in its tips) and its buttons in the tab order.
    const std::pair<UpdateBar::Button, QKeySequence> keys[] = {
        {UpdateBar::Insert, QKeySequence(Qt::Key_Insert)},
        {UpdateBar::Edit, QKeySequence(Qt::Key_F2)},
        {UpdateBar::Post, QKeySequence(Qt::Key_F9)},
        {UpdateBar::Cancel, QKeySequence(Qt::Key_F8)},
        {UpdateBar::Refresh, QKeySequence(Qt::Key_F5)}};
    for (const auto& [button, key] : keys) {
        QAction* action = m_ubNarz->action(button);
        action->setShortcut(key);
        action->setShortcutContext(Qt::WindowShortcut);
        action->setToolTip(
            QStringLiteral("%1 (%2)").arg(action->toolTip(), key.toString(QKeySequence::NativeText)));
        addAction(action);
    }
    m_ubNarz->action(UpdateBar::Post)
        ->setShortcuts({QKeySequence(Qt::Key_F9), QKeySequence(QKeySequence::Save)});
    for (QAction* action : m_ubNarz->actions())
        if (QWidget* w = m_ubNarz->widgetForAction(action))
            w->setFocusPolicy(Qt::TabFocus);
    connect(m_chkZlikwidowane, &QCheckBox::toggled, this, &TfrmToolCard::showLiquidated);

    // A tool used on any document line is not deleted; its rental prices go with it otherwise.
    m_ubNarz->setDeleteCheck([this](db::Dataset* ds) { return ds != m_ds.qrNarz || deletable(); });
    connect(m_ds.qrNarz, &db::Dataset::deleted, this, [this] { m_priceCache.remove(m_deletingKey.toInt()); });
    connect(m_ubNarz, &UpdateBar::aboutToAct, this, [this](UpdateBar::Button b) {
        if (m_ubNarz->dataset() != m_ds.qrNarz)
            return;
        if (b == UpdateBar::Edit || b == UpdateBar::Insert || b == UpdateBar::Delete) {
            m_pcNarz->setCurrentWidget(m_tsDane);
            if (m_namePatterns)
                m_ebNazwa->setFocus();
        }
        if (b == UpdateBar::Insert) {
            // A new card starts without remembered patterns.
            m_fsNazwa->SelectedText.clear();
            m_fsIndeks->SelectedText.clear();
        }
        if (b == UpdateBar::Post) {
            m_fsNazwa->HideList();
            m_fsIndeks->HideList();
        }
    });
    connect(m_sbNarz, &SearchBar::aboutToAct, this, [this](SearchBar::Button b) {
        if (b == SearchBar::Search && m_sbNarz->dataset() == m_ds.qrNarz)
            m_pcNarz->setCurrentWidget(m_tsDane);
    });

    m_pcNarz = new QTabWidget(mainPanel());
    m_pcNarz->setObjectName(QStringLiteral("pcNarz"));
    layout->addWidget(m_pcNarz, 1);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(new QLabel(QStringLiteral("Szukaj:"), mainPanel()));
    m_incSearch = new QLineEdit(mainPanel());
    m_incSearch->setObjectName(QStringLiteral("IB_IncSearch1"));
    bottom->addWidget(m_incSearch, 1);
    auto* printStrip = new QWidget(mainPanel());
    buildPrintButtons(printStrip);
    bottom->addWidget(printStrip);
    layout->addLayout(bottom);
    connect(m_incSearch, &QLineEdit::textEdited, this, [this](const QString& text) {
        const QString upper = text.toUpper();
        if (upper != text) {
            const int cursor = m_incSearch->cursorPosition();
            m_incSearch->setText(upper);
            m_incSearch->setCursorPosition(cursor);
        }
        db::Dataset* ds = m_ds.qrNarz;
        if (!ds->isOpen() || ds->state() != State::Browse || upper.isEmpty())
            return;
        const QString column = searchColumn();
        try {
            ds->locate(column, upper, db::Dataset::LocateMode::Prefix);
        } catch (const db::DbError& e) {
            messages().error(e.message());
        }
    });
}

QString TfrmToolCard::searchColumn() const
{
    // The column the list is ordered by: the name unless a title was clicked (the first column
    // shown is the index, which the name order does not follow).
    db::Dataset* ds = m_ds.qrNarz;
    const int item = std::abs(ds->orderingItemNo());
    if (item > 0) {
        for (const QString& link : ds->orderingLinks()) {
            const QString column = link.section(u'=', 0, 0).trimmed();
            if (ds->orderingItemForColumn(column) == item)
                return column;
        }
    }
    return QStringLiteral("NAZWA");
}

void TfrmToolCard::buildPrintButtons(QWidget* strip)
{
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(0, 0, 0, 0);
    const auto add = [this, row, strip](const char* name, const char* caption, const char* hint) {
        auto* b = new QPushButton(QString::fromUtf8(caption), strip);
        b->setObjectName(QString::fromLatin1(name));
        b->setToolTip(QString::fromUtf8(hint));
        b->setAutoDefault(false);
        row->addWidget(b);
        m_buttons.insert(b->objectName(), b);
        return b;
    };
    connect(add("btnPowiel", "Powiel", "Założenie nowej kartoteki na podstawie aktualnej"),
            &QPushButton::clicked, this, &TfrmToolCard::copyCard);
    connect(add("btnEksport", "Eksport", "Zapisanie kartoteki w formacie Excel"), &QPushButton::clicked, this,
            &TfrmToolCard::exportCards);
    connect(add("btnKarta", "Karta", ""), &QPushButton::clicked, this, &TfrmToolCard::printCard);
    connect(add("btnLista", "Lista", "Lista wyselekcjonowanych narzędzi"), &QPushButton::clicked, this,
            &TfrmToolCard::printList);
    connect(add("btnPolozenie", "Polożenie", ""), &QPushButton::clicked, this,
            &TfrmToolCard::printWhereabouts);
    connect(add("btnKartaPrzegladow", "Karta przeglądów", ""), &QPushButton::clicked, this,
            &TfrmToolCard::printInspectionCard);
    connect(add("btnEtykieta50x30", "Barcode", "Etykieta 50x30"), &QPushButton::clicked, this,
            &TfrmToolCard::printLabel50x30);
    connect(add("btnEtykieta45x18", "Barcode", "Etykieta  45x18"), &QPushButton::clicked, this,
            &TfrmToolCard::printLabel45x18);
    connect(add("btnDataMatrix", "DataMatrix",
                "Etykieta  34x10  Data Matrix - wydruk bezpośredni na drukarce Citizen"),
            &QPushButton::clicked, this, &TfrmToolCard::printDataMatrixLabel);
}

// The labels are of the card on the screen: it is posted first, as for the other prints (they read
// the stored row, and a barcode just generated was not on the label).
bool TfrmToolCard::printLabel50x30()
{
    return postCardIfEditing() &&
           printCardLabel50x30(this, session(), transaction(), m_ds.qrNarz->keyValue(), m_reportHandler);
}

bool TfrmToolCard::printLabel45x18()
{
    return postCardIfEditing() &&
           printCardLabel45x18(this, session(), transaction(), m_ds.qrNarz->keyValue(), m_reportHandler);
}

QString TfrmToolCard::printDataMatrixLabel()
{
    if (!postCardIfEditing())
        return {};
    return printCardDataMatrix(this, session(), transaction(), m_ds.qrNarz->keyValue());
}

void TfrmToolCard::buildPages()
{
    // The page has no parent until addTab hands it over to the tab widget, which owns it from then
    // on.
    m_tsPrzegladanie = new QWidget;
    m_tsPrzegladanie->setObjectName(QStringLiteral("tsPrzegladanie"));
    m_grNarz = new DataGrid(m_tsPrzegladanie);
    m_grNarz->setObjectName(QStringLiteral("grNarz"));
    m_grNarz->setDataset(m_ds.qrNarz);
    auto* model = m_grNarz->datasetModel();
    model->setDisplayFormat(QStringLiteral("STAN_AKT"), QStringLiteral("#0.###"));
    (new QVBoxLayout(m_tsPrzegladanie))->addWidget(m_grNarz);
    m_pcNarz->addTab(m_tsPrzegladanie, QStringLiteral("&Przeglądanie"));
    // A double click starts editing at the field clicked: on the NR_KATALOG column the focus lands
    // in ebNrKatalog. Edit is tried before the page changes, so when it is refused the operator
    // stays on the grid. A column without a form control only brings up the data page.
    connect(m_grNarz, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        db::Dataset* ds = m_ds.qrNarz;
        if (ds->state() != State::Browse || ds->isEmpty() || !ds->edit())
            return;
        m_pcNarz->setCurrentWidget(m_tsDane);
        if (QWidget* c = m_fields.control(m_grNarz->fieldName(index.column())))
            c->setFocus();
    });
    connect(m_grNarz, &DataGrid::titleClicked, m_incSearch, [this] { m_incSearch->setFocus(); });
    setGridDataset(m_grNarz, m_ds.qrNarz);

    buildDataPage();
    buildPricePage();
    buildOtherPages();
    m_pcNarz->setCurrentWidget(m_tsDane);
    // pageChanged is not connected yet, so the page to fall back to has to be recorded by hand.
    m_lastPage = m_pcNarz->currentIndex();
}

void TfrmToolCard::buildDataPage()
{
    m_tsDane = new QWidget;
    m_tsDane->setObjectName(QStringLiteral("tsDane"));
    m_pcNarz->addTab(m_tsDane, QStringLiteral("&Dane"));
    auto* columns = new QHBoxLayout(m_tsDane);
    QList<QFormLayout*> forms;
    for (int i = 0; i < 3; ++i) {
        auto* form = new QFormLayout;
        form->setLabelAlignment(Qt::AlignRight);
        // The stretch factors 3, 2 and 2 give the first column three sevenths of the spare width
        // and the other two columns two sevenths each.
        columns->addLayout(form, i == 0 ? 3 : 2);
        forms << form;
    }
    // The form layouts belong to the page: the builder parents its controls there.
    const auto lists = [this](const QString& name) -> db::Dataset* {
        // Turns the list name from cardFields into its dataset by comparing object names. A name
        // that is not among these seven gives nullptr, so a new lookup list must be added here and
        // in openCards, which opens the same seven.
        for (db::Dataset* ds : {m_ds.qrRodzaj, m_ds.qrGrupa, m_ds.qrStatus, m_ds.qrStawkiVat,
                                m_ds.qrPrzeGrupy, m_ds.qrCzasookres, m_ds.qrKont})
            if (ds->objectName() == name)
                return ds;
        return nullptr;
    };
    m_fields.build(cardFields(), m_ds.qrNarz, forms, lists);
    // The casts are unchecked and rely on the kinds given in cardFields: Text for NAZWA and
    // INDEKS, Number for the two deviations. Changing a kind there without changing the cast here
    // is undefined behaviour.
    m_ebNazwa = static_cast<DbLineEdit*>(m_fields.control(QStringLiteral("NAZWA")));
    m_ebIndeks = static_cast<DbLineEdit*>(m_fields.control(QStringLiteral("INDEKS")));
    m_ebOdchGorna = static_cast<DbNumberEdit*>(m_fields.control(QStringLiteral("ODCHYLKA_GORNA")));
    m_ebOdchDolna = static_cast<DbNumberEdit*>(m_fields.control(QStringLiteral("ODCHYLKA_DOLNA")));
    // The current stock and the last purchase price are shown on the card but not typed here,
    // whatever the operator's rights.
    m_fields.control(QStringLiteral("STAN_AKT"))->setProperty("alwaysReadOnly", true);
    FormFields::setReadOnly(m_fields.control(QStringLiteral("STAN_AKT")), true);
    FormFields::setReadOnly(m_fields.control(QStringLiteral("CENA")), true);
    // The field builder made these three buttons; they join m_buttons so that button() and
    // applyRights treat them like the others.
    for (const char* name : {"btnKolejnyIndeks", "btnGMM", "btnNowyBarcode"})
        m_buttons.insert(QString::fromLatin1(name), m_fields.button(QString::fromLatin1(name)));
    connect(button(QStringLiteral("btnKolejnyIndeks")), &QPushButton::clicked, this,
            &TfrmToolCard::appendIndexNumber);
    connect(button(QStringLiteral("btnGMM")), &QPushButton::clicked, this, &TfrmToolCard::pickMaterialsIndex);
    connect(button(QStringLiteral("btnNowyBarcode")), &QPushButton::clicked, this,
            &TfrmToolCard::generateBarcode);
    // The filter selects the whole barcode after a click and renews the deviation formats when the
    // upper deviation loses the focus.
    m_fields.control(QStringLiteral("BARCODE"))->installEventFilter(this);
    m_ebOdchGorna->installEventFilter(this);

    // The pattern lists live on the page, under their edits.
    m_fsNazwa = new TFastSearch(m_tsDane);
    m_fsNazwa->setObjectName(QStringLiteral("fsNazwa"));
    m_fsNazwa->IB_DataSet = m_ds.qrNarzNazwa;
    m_fsNazwa->FieldName = QStringLiteral("NAZWA");
    m_fsNazwa->KeyFieldName = QStringLiteral("NARZ_NAZWA_PK");
    m_fsIndeks = new TFastSearch(m_tsDane);
    m_fsIndeks->setObjectName(QStringLiteral("fsIndeks"));
    m_fsIndeks->IB_DataSet = m_ds.qrNarzIndeks;
    m_fsIndeks->FieldName = QStringLiteral("INDEKS");
    m_fsIndeks->KeyFieldName = QStringLiteral("NARZ_INDEKS_PK");
    for (TFastSearch* fs : {m_fsNazwa, m_fsIndeks}) {
        fs->setFixedHeight(120);
        // The flag is captured by value and tells the shared handlers which of the two pattern
        // lists they work for.
        const bool index = fs == m_fsIndeks;
        connect(fs, &TFastSearch::OnAddClick, this, [this, index] { addPattern(index); });
        connect(fs, &TFastSearch::OnEditClick, this, [this, index] { editPattern(index); });
        connect(fs, &TFastSearch::OnDeleteClick, this, [this, index] { deletePattern(index); });
        fs->button(1)->setText(QStringLiteral("+"));
        fs->button(1)->setToolTip(QStringLiteral("Dodaj szablon"));
        fs->button(2)->setText(QStringLiteral("✎"));
        fs->button(2)->setToolTip(QStringLiteral("Popraw szablon"));
        fs->button(3)->setText(QStringLiteral("−"));
        fs->button(3)->setToolTip(QStringLiteral("Usuń szablon"));
    }
}

void TfrmToolCard::buildPricePage()
{
    m_tsCennik = new QWidget;
    m_tsCennik->setObjectName(QStringLiteral("tsCennik"));
    m_pcNarz->addTab(m_tsCennik, QStringLiteral("Cennik"));
    // The table starts empty and is filled by refreshPrices; it is read-only itself, and prices
    // are changed through the floating edit below.
    m_twCennik = new QTableWidget(0, 4, m_tsCennik);
    m_twCennik->setObjectName(QStringLiteral("lvCennik"));
    m_twCennik->setHorizontalHeaderLabels({QStringLiteral("Cennik"), QStringLiteral("Jednostka"),
                                           QStringLiteral("Stawka VAT"), QStringLiteral("Cena")});
    m_twCennik->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_twCennik->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_twCennik->setSelectionMode(QAbstractItemView::SingleSelection);
    m_twCennik->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    (new QVBoxLayout(m_tsCennik))->addWidget(m_twCennik);
    // One edit serves every row. As a child of the viewport it shares the coordinates of
    // visualRect, so editPrice can lay it exactly over the price cell.
    m_edCenaCennik = new QLineEdit(m_twCennik->viewport());
    m_edCenaCennik->setObjectName(QStringLiteral("edCenaCennik"));
    m_edCenaCennik->setVisible(false);
    m_edCenaCennik->installEventFilter(this);
    // A click in any column of a row opens that row's price.
    connect(m_twCennik, &QTableWidget::cellClicked, this, [this](int row, int) { editPrice(row); });
    // editingFinished comes on Enter and on loss of focus, and the event filter also calls
    // takePriceEdit on Enter. The second call is harmless because the first one clears m_priceRow.
    connect(m_edCenaCennik, &QLineEdit::editingFinished, this, &TfrmToolCard::takePriceEdit);
}

void TfrmToolCard::buildOtherPages()
{
    // Makes a page holding one grid for the dataset and returns both, so that the callers below
    // can add further widgets to the page.
    const auto gridPage = [this](const char* name, const char* caption, db::Dataset* ds, const char* grid) {
        auto* page = new QWidget;
        page->setObjectName(QString::fromLatin1(name));
        m_pcNarz->addTab(page, QString::fromUtf8(caption));
        auto* g = new DataGrid(page);
        g->setObjectName(QString::fromLatin1(grid));
        g->setDataset(ds);
        (new QVBoxLayout(page))->addWidget(g);
        return std::make_pair(page, g);
    };
    std::tie(m_tsObrot, m_grObrot) = gridPage("tsObrot", "&Obrót", m_ds.qrObrot, "grObrot");
    m_grObrot->datasetModel()->setDisplayFormat(QStringLiteral("ROZCHOD"), QStringLiteral("#0.###"));
    m_grObrot->datasetModel()->setDisplayFormat(QStringLiteral("PRZYCHOD"), QStringLiteral("#0.###"));
    std::tie(m_tsSkladane, m_grSkl) = gridPage("tsSkladane", "Narzędzie składane", m_ds.qrSkl, "grSkl");
    auto* components = new QHBoxLayout;
    auto* add = new QPushButton(QStringLiteral("+ Dodaj"), m_tsSkladane);
    add->setObjectName(QStringLiteral("btnDodajSkl"));
    add->setAutoDefault(false);
    auto* pick = new QPushButton(QStringLiteral("Indeks ..."), m_tsSkladane);
    pick->setObjectName(QStringLiteral("btnNarzSkl"));
    pick->setAutoDefault(false);
    components->addWidget(add);
    components->addWidget(pick);
    components->addStretch(1);
    // The cast holds because gridPage gave this page a QVBoxLayout; the buttons go below the grid.
    static_cast<QVBoxLayout*>(m_tsSkladane->layout())->addLayout(components);
    m_buttons.insert(add->objectName(), add);
    m_buttons.insert(pick->objectName(), pick);
    connect(add, &QPushButton::clicked, this, &TfrmToolCard::addComponent);
    connect(pick, &QPushButton::clicked, this, &TfrmToolCard::pickComponent);

    std::tie(m_tsPrzeglady, m_grPrzeglady) =
        gridPage("tsPrzeglady", "Historia przeglądów", m_ds.qrPrzeglady, "grPrzeglady");
    m_grPrzegladyP = new DataGrid(m_tsPrzeglady);
    m_grPrzegladyP->setObjectName(QStringLiteral("grPrzegladyP"));
    m_grPrzegladyP->setDataset(m_ds.qrPrzegladyP);
    m_tsPrzeglady->layout()->addWidget(m_grPrzegladyP);

    m_tsKomentarz = new QWidget;
    m_tsKomentarz->setObjectName(QStringLiteral("tsKomentarz"));
    m_pcNarz->addTab(m_tsKomentarz, QStringLiteral("Komentarz"));
    auto* memo = new DbMemo(m_tsKomentarz);
    memo->setObjectName(QStringLiteral("ebKomentarz"));
    // The comment is a column of the card row itself, so it is posted and cancelled together with
    // the fields of the data page.
    memo->bind(m_ds.qrNarz, QStringLiteral("KOMENTARZ"));
    (new QVBoxLayout(m_tsKomentarz))->addWidget(memo);

    m_tsZdjecie = new QWidget;
    m_tsZdjecie->setObjectName(QStringLiteral("tsZdjecie"));
    m_pcNarz->addTab(m_tsZdjecie, QStringLiteral("&Zdjęcie"));
    auto* photoLayout = new QVBoxLayout(m_tsZdjecie);
    auto* choose = new QPushButton(QStringLiteral("Zdjęcie"), m_tsZdjecie);
    choose->setObjectName(QStringLiteral("btnZdjecie"));
    choose->setAutoDefault(false);
    m_buttons.insert(choose->objectName(), choose);
    connect(choose, &QPushButton::clicked, this, &TfrmToolCard::choosePhoto);
    m_imgZdjecie = new QLabel(m_tsZdjecie);
    m_imgZdjecie->setObjectName(QStringLiteral("imgZdjecie"));
    m_imgZdjecie->setAlignment(Qt::AlignCenter);
    m_imgZdjecie->setMinimumSize(200, 200);
    photoLayout->addWidget(choose, 0, Qt::AlignLeft);
    photoLayout->addWidget(m_imgZdjecie, 1);

    auto* help = new QPushButton(QStringLiteral("Pomoc "), mainPanel());
    help->setObjectName(QStringLiteral("btnPomoc"));
    help->setVisible(false); // the program has no help page for this screen yet
    m_buttons.insert(help->objectName(), help);
}

void TfrmToolCard::applyRights()
{
    db::Session& s = session();
    const auto has = [&s](int right) { return db::jestDostep(s, right); };
    // The rights are set on the dataset and not just on buttons, so they cover the update bar, the
    // double click in the grid and the code that calls edit() alike.
    m_ds.qrNarz->setPreventInsert(!has(db::Right::DopisywanieNarzedzi));
    m_ds.qrNarz->setPreventEdit(!has(db::Right::PoprawianieNarzedzi));
    m_ds.qrNarz->setPreventDelete(!has(db::Right::UsuwanieNarzedzi));
    m_inspectionRight = has(db::Right::PrzegladyTechniczne);
    // This right restricts instead of allowing: whoever holds it may change only STAN_MINIM and
    // STAN_MAX among the form fields.
    m_onlyStockLimits = has(db::Right::TylkoStanyMinMax);
    for (const FormField& f : m_fields.fields()) {
        const QString column = QString::fromLatin1(f.column);
        // Without the inspection right NR_SWIADECTWA is locked while NAZWA stays open; with the
        // stock limits restriction both are locked.
        bool readOnly = !m_inspectionRight && f.group == Inspection;
        if (m_onlyStockLimits && column != QLatin1String("STAN_MINIM") && column != QLatin1String("STAN_MAX"))
            readOnly = true;
        // The flag is only ever set here, never cleared, so the fields that buildDataPage made
        // read-only stay so.
        if (readOnly)
            FormFields::setReadOnly(m_fields.control(column), true);
    }
    // The comment memo and the components are not listed in cardFields, so the loop above does not
    // reach them and they are locked separately.
    if (m_onlyStockLimits) {
        // The buttons that write fields the operator may not change.
        for (const char* name : {"btnKolejnyIndeks", "btnGMM", "btnNowyBarcode", "btnZdjecie"})
            button(QString::fromLatin1(name))->setEnabled(false);
        FormFields::setReadOnly(m_tsKomentarz->findChild<DbMemo*>(), true);
        m_ds.qrSkl->setReadOnly(true);
    }
}

void TfrmToolCard::setUpPatterns()
{
    // A kind of pattern switched off: the list serves no edit and is never shown.
    m_fsNazwa->setEdit(m_namePatterns ? m_ebNazwa : nullptr);
    m_fsIndeks->setEdit(m_indexPatterns ? m_ebIndeks : nullptr);
    // Both edits are watched whichever patterns are on; eventFilter tests the switches itself, and
    // it also needs the focus events of the two edits.
    m_ebNazwa->installEventFilter(this);
    m_ebIndeks->installEventFilter(this);
    // The lists put a picked pattern into the edit (and Esc empties it) as the program, not as typing:
    // the row takes that text too.
    for (DbLineEdit* edit : {m_ebNazwa, m_ebIndeks})
        connect(edit, &QLineEdit::textChanged, this, [this, edit](const QString& text) {
            db::Dataset* ds = m_ds.qrNarz;
            // Comparing before writing ends the round trip: when setValue brings the text back
            // into the edit, textChanged finds the column already equal and stops. Outside Edit
            // and Insert nothing is written, so merely showing another card does not change it.
            if (isEditing(ds) && edit->link()->canWrite() &&
                ds->value(edit->link()->column()).toString() != text)
                ds->setValue(edit->link()->column(), text);
        });
}

void TfrmToolCard::openCards()
{
    try {
        // The select is limited to one warehouse through this parameter, so it has to be set
        // before the dataset is opened.
        m_ds.qrNarz->setParam(QStringLiteral("MAG_PK"), session().warehouseKey);
        m_ds.qrNarz->open();
        m_fields.checkColumns();
        for (db::Dataset* ds : {m_ds.qrRodzaj, m_ds.qrGrupa, m_ds.qrStatus, m_ds.qrStawkiVat,
                                m_ds.qrPrzeGrupy, m_ds.qrCzasookres, m_ds.qrKont})
            ds->open();
    } catch (const db::DbError& e) {
        messages().error(e.message());
    }
    // Done even when opening failed, so that the bars and the controls that depend on the card
    // match whatever state the datasets are in.
    serve(m_ds.qrNarz);
    cardChanged();
}

void TfrmToolCard::firstShown()
{
    TfrmMoja::firstShown();
    try {
        // The lists are activated only for the kinds of pattern switched on. An error is shown and
        // the form still opens.
        if (m_namePatterns)
            m_fsNazwa->setActive(true);
        if (m_indexPatterns)
            m_fsIndeks->setActive(true);
    } catch (const db::DbError& e) {
        messages().error(e.message());
    }
    m_pcNarz->setCurrentWidget(m_tsDane);
    m_ebNazwa->setFocus();
    // A request for a new card wins over the session's search mode. Without it the form starts in
    // search when TRYB_WYSZUKIWANIA is T, blanks around it ignored, and otherwise just browses.
    if (NewCardOnShow) {
        m_ubNarz->insert();
    } else if (session().parameter(QStringLiteral("TRYB_WYSZUKIWANIA")).toString().trimmed() ==
               QLatin1String("T")) {
        m_ds.qrNarz->enterSearch();
    }
    // Called directly because a form that simply stays in Browse may not signal a state change,
    // and the buttons and pattern lists still need their first setting.
    stateChanged();
}

// ---- States and moving between cards ------------------------------------------------------------

void TfrmToolCard::serve(db::Dataset* dataset)
{
    // All three bars must work on the same dataset; otherwise one could move through the cards
    // while another changes components.
    m_ubNarz->setDataset(dataset);
    m_nbNarz->setDataset(dataset);
    m_sbNarz->setDataset(dataset);
    // Applies the present lock to the bars once more and, when there is none, refreshes their
    // actions for the new dataset.
    lockForIndex(m_indexLocked);
}

// Hides or shows a tab without removing it, so the page keeps its index and its widgets.
void TfrmToolCard::setPageShown(QWidget* page, bool shown)
{
    const int index = m_pcNarz->indexOf(page);
    if (index >= 0 && m_pcNarz->isTabVisible(index) != shown) {
        // The data page is chosen before the current tab is hidden, so the tab widget does not
        // pick a neighbour by itself; pageChanged then gives the bars the cards again.
        if (!shown && m_pcNarz->currentIndex() == index)
            m_pcNarz->setCurrentWidget(m_tsDane);
        m_pcNarz->setTabVisible(index, shown);
    }
}

QWidget* TfrmToolCard::page(const QString& objectName) const
{
    for (int i = 0; i < m_pcNarz->count(); ++i)
        if (m_pcNarz->widget(i)->objectName() == objectName)
            return m_pcNarz->widget(i);
    return nullptr;
}

bool TfrmToolCard::isPageShown(const QString& objectName) const
{
    // An unknown name makes page() return nullptr, for which indexOf gives -1, so the answer is
    // false.
    const int index = m_pcNarz->indexOf(page(objectName));
    return index >= 0 && m_pcNarz->isTabVisible(index);
}

QPushButton* TfrmToolCard::button(const QString& objectName) const
{
    // An unknown name gives a null pointer, and the callers in this form use the result unchecked.
    // A name passed here must therefore have been put into m_buttons while the form was built.
    return m_buttons.value(objectName);
}

// Brings everything derived from the current card up to date. It runs for another row, a reset,
// and changes of state other than into Search, so it may run several times for one card; the
// methods it calls must bear repetition.
void TfrmToolCard::cardChanged()
{
    db::Dataset* ds = m_ds.qrNarz;
    const bool assembled = ds->value(QStringLiteral("SKLADANE")).toString() == QLatin1String("T");
    // In Search the column holds a criterion and not a property of a tool, so the components page
    // stays hidden then.
    setPageShown(m_tsSkladane, assembled && ds->state() != State::Search);
    // A tool marked assembled cannot be unmarked here.
    if (QWidget* skl = m_fields.control(QStringLiteral("SKLADANE")))
        skl->setEnabled(!assembled || ds->state() == State::Insert);
    updateDeviationFormats();
    updateControlDateColour();
    refreshPrices();
    refreshDetails();
    // The picture file is read only while its page is shown; pageChanged loads it when the page is
    // opened.
    if (m_pcNarz->currentWidget() == m_tsZdjecie)
        showPhoto();
}

void TfrmToolCard::stateChanged()
{
    db::Dataset* ds = m_ds.qrNarz;
    const State state = ds->state();
    const bool editing = state == State::Edit || state == State::Insert;
    // The pattern lists work only while a card is typed.
    for (TFastSearch* fs : {m_fsNazwa, m_fsIndeks}) {
        fs->Suspended = !editing;
        if (!editing)
            fs->HideList();
    }
    // A copy is made from the stored row, so the button disappears while a new card is typed or
    // criteria are entered.
    button(QStringLiteral("btnPowiel"))->setVisible(state == State::Browse || state == State::Edit);
    button(QStringLiteral("btnKolejnyIndeks"))->setEnabled(editing && !m_onlyStockLimits);
    // A new card may still be marked or unmarked as assembled, so the control is opened again
    // here.
    if (state == State::Insert) {
        if (QWidget* skl = m_fields.control(QStringLiteral("SKLADANE")))
            skl->setEnabled(true);
        if (!m_namePatterns)
            m_ebNazwa->setFocus();
    } else {
        // The index lock concerns new cards only. Once the card is stored or cancelled it is
        // lifted, or OK and the bars would stay disabled.
        if (m_indexLocked)
            lockForIndex(false);
        // A cancelled new card forgets the patterns it took.
        if (state == State::Browse) {
            m_fsNazwa->SelectedText.clear();
            m_fsIndeks->SelectedText.clear();
        }
    }
    if (state != State::Search)
        cardChanged();
}

// Passes on only the columns with side effects: a deviation renews the number formats, the control
// date its colour, and the index runs the check for duplicates. This also catches values set by
// the program, such as those of appendIndexNumber and copyCard.
void TfrmToolCard::valueChanged(int column)
{
    const QString name = m_ds.qrNarz->columnName(column).toUpper();
    if (name == QLatin1String("ODCHYLKA_DOLNA") || name == QLatin1String("ODCHYLKA_GORNA"))
        updateDeviationFormats();
    else if (name == QLatin1String("TERMIN_KONTR"))
        updateControlDateColour();
    else if (name == QLatin1String("INDEKS"))
        checkUniqueIndex();
}

void TfrmToolCard::updateDeviationFormats()
{
    // Chooses the number format by sign. A value of 0.02 gets the format with the plus and four
    // decimals, +0.0200; zero, negative, null and non-Decimal values get the plain one.
    const auto picture = [this](const char* column) {
        const QVariant v = m_ds.qrNarz->value(QString::fromLatin1(column));
        const bool positive = !v.isNull() && v.canConvert<Decimal>() && !v.value<Decimal>().isNegative() &&
                              !v.value<Decimal>().isZero();
        return positive ? QStringLiteral("+#0.0000") : QStringLiteral("#0.0000");
    };
    m_ebOdchGorna->setDisplayFormat(picture("ODCHYLKA_GORNA"));
    m_ebOdchDolna->setDisplayFormat(picture("ODCHYLKA_DOLNA"));
}

void TfrmToolCard::updateControlDateColour()
{
    const QVariant v = m_ds.qrNarz->value(QStringLiteral("TERMIN_KONTR"));
    // A null column converts to an invalid date, which is not red. A date equal to today is red
    // already, tomorrow's is not.
    const QDate date = v.toDate();
    m_controlDateRed =
        m_ds.qrNarz->state() != State::Search && date.isValid() && date <= QDate::currentDate();
    QWidget* edit = m_fields.control(QStringLiteral("TERMIN_KONTR"));
    edit->setStyleSheet(m_controlDateRed ? QStringLiteral("QLineEdit { color: red; }") : QString());
}

void TfrmToolCard::pageChanged(int index)
{
    // Set while the code below returns to the previous tab, whose currentChanged signal must not
    // be handled as a new page change.
    if (m_changingPage)
        return;
    QWidget* page = m_pcNarz->widget(index);
    // Components belong to a stored card: the card is stored before its components are typed.
    if (page == m_tsSkladane && !postCardIfEditing()) {
        // The card could not be stored, so the page the operator came from is shown again and the
        // card can be corrected there.
        m_changingPage = true;
        m_pcNarz->setCurrentIndex(m_lastPage);
        m_changingPage = false;
        return;
    }
    // Recorded only once the change of page has been accepted, so a refused change returns to the
    // right page.
    m_lastPage = index;
    // On the components page Insert, Delete and the navigation act on component rows; on the other
    // pages they act on cards.
    serve(page == m_tsSkladane ? m_ds.qrSkl : m_ds.qrNarz);
    if (page == m_tsPrzegladanie)
        m_incSearch->setFocus();
    if (page == m_tsZdjecie)
        showPhoto();
    refreshDetails();
}

void TfrmToolCard::refreshDetails()
{
    // The turnover, components and inspections are read for the card only while their page is
    // shown: moving through the cards reads nothing else.
    QWidget* page = m_pcNarz->currentWidget();
    // Picks the dataset of the page shown; pages without a detail dataset give nullptr and nothing
    // is read.
    db::Dataset* detail = page == m_tsObrot       ? m_ds.qrObrot
                          : page == m_tsSkladane  ? m_ds.qrSkl
                          : page == m_tsPrzeglady ? m_ds.qrPrzeglady
                                                  : nullptr;
    if (!detail)
        return;
    // With no real card, during a search or in an empty list, the key 0 is used, so the rows of
    // the card shown before do not linger in the grid.
    const QVariant key = m_ds.qrNarz->state() == State::Search || m_ds.qrNarz->isEmpty()
                             ? QVariant(0)
                             : m_ds.qrNarz->keyValue();
    // The parameter still holding this key means the rows are loaded for this card. This keeps the
    // repeated calls from cardChanged from reading them again and moving the grid.
    if (detail->isOpen() && detail->param(QStringLiteral("NARZ_PK")) == key)
        return;
    try {
        detail->close();
        detail->setParam(QStringLiteral("NARZ_PK"), key.isNull() ? QVariant(0) : key);
        detail->open();
    } catch (const db::DbError& e) {
        messages().error(e.message());
    }
}

// True means that no card is left in edit, also when there was nothing to store. On false the
// error has already been shown, so callers simply return.
bool TfrmToolCard::postCardIfEditing()
{
    if (!isEditing(m_ds.qrNarz))
        return true;
    if (m_ds.qrNarz->post())
        return true;
    messages().error(m_ds.qrNarz->lastErrorText());
    return false;
}

// ---- Name and index patterns ----------------------------------------------------------------------

bool TfrmToolCard::eventFilter(QObject* watched, QEvent* event)
{
    const auto type = event->type();
    if (type == QEvent::KeyRelease && (watched == m_ebNazwa || watched == m_ebIndeks)) {
        TFastSearch* fs = watched == m_ebNazwa ? m_fsNazwa : m_fsIndeks;
        const bool on = watched == m_ebNazwa ? m_namePatterns : m_indexPatterns;
        auto* edit = static_cast<DbLineEdit*>(watched);
        if (on && !fs->Suspended && !fs->SelectedText.isEmpty()) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            // Backspace deletes too: it used to count as typing, and the character after the
            // pattern went with the one restored.
            const bool deleteKey = key == Qt::Key_Delete || key == Qt::Key_Clear || key == Qt::Key_Backspace;
            const QString fixed = protectPattern(edit->text(), fs->SelectedText, deleteKey);
            if (fixed != edit->text()) {
                m_ds.qrNarz->setValue(edit->link()->column(), fixed);
                edit->setText(fixed);
                edit->setCursorPosition(int(fixed.size()));
            }
        }
    } else if (type == QEvent::KeyPress && (watched == m_ebNazwa || watched == m_ebIndeks)) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        TFastSearch* fs = watched == m_ebNazwa ? m_fsNazwa : m_fsIndeks;
        const bool on = watched == m_ebNazwa ? m_namePatterns : m_indexPatterns;
        if (key == Qt::Key_Escape && on && !fs->Suspended) {
            // Esc empties the edit, the column and the pattern taken.
            m_ds.qrNarz->setValue(static_cast<DbLineEdit*>(watched)->link()->column(), QString());
        }
    } else if (type == QEvent::FocusIn && watched == m_ebNazwa) {
        m_fsIndeks->HideList();
    } else if (type == QEvent::FocusIn && watched == m_ebIndeks) {
        m_fsNazwa->HideList();
    } else if (type == QEvent::FocusOut && watched == m_ebOdchGorna) {
        updateDeviationFormats();
    } else if (type == QEvent::MouseButtonRelease && watched == m_fields.control(QStringLiteral("BARCODE"))) {
        static_cast<QLineEdit*>(watched)->selectAll();
    } else if (type == QEvent::KeyRelease && watched == m_edCenaCennik) {
        // Only a number can be typed: the character that made it something else goes.
        QString text = m_edCenaCennik->text();
        if (!text.isEmpty() && !Decimal::fromString(QString(text).replace(u',', u'.')))
            m_edCenaCennik->setText(text.left(text.size() - 1));
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            takePriceEdit();
    }
    return TfrmMoja::eventFilter(watched, event);
}

// Called after a pattern was added, changed or deleted, and also when that was given up. Even
// after an error the filter is applied again for the text now in the edit.
void TfrmToolCard::reloadPatterns(bool index)
{
    TFastSearch* fs = index ? m_fsIndeks : m_fsNazwa;
    DbLineEdit* edit = index ? m_ebIndeks : m_ebNazwa;
    try {
        fs->setActive(true);
    } catch (const db::DbError& e) {
        messages().error(e.message());
    }
    fs->RefreshFilter(edit->text());
}

void TfrmToolCard::addPattern(bool index)
{
    QPointer<TfrmNarzMaski> dialog =
        index ? new TfrmNarzMaski_Indeks(session(), this) : new TfrmNarzMaski(session(), this);
    QString text;
    connect(dialog, &QDialog::finished, this, [&text, dialog](int result) {
        if (result == QDialog::Accepted && dialog)
            text = dialog->text();
    });
    if (dialog->startNew())
        dialog->exec();
    else
        dialog->close();
    reloadPatterns(index);
    // The card takes the new pattern; a cancelled dialog leaves the name and index as they were
    // (emptying what the operator had typed was a fault of the old screen).
    TFastSearch* fs = index ? m_fsIndeks : m_fsNazwa;
    DbLineEdit* edit = index ? m_ebIndeks : m_ebNazwa;
    if (!text.isEmpty()) {
        if (isEditing(m_ds.qrNarz))
            m_ds.qrNarz->setValue(edit->link()->column(), text);
        fs->SelectedText = text;
    }
    fs->HideList();
    if (!index)
        m_ebIndeks->setFocus();
}

// Changes the stored pattern only; unlike addPattern it neither writes to the card nor alters the
// pattern taken.
void TfrmToolCard::editPattern(bool index)
{
    TFastSearch* fs = index ? m_fsIndeks : m_fsNazwa;
    const int key = fs->keyAt(fs->currentRow());
    // A negative key means that no pattern is chosen in the list, so there is nothing to open.
    if (key < 0)
        return;
    QPointer<TfrmNarzMaski> dialog =
        index ? new TfrmNarzMaski_Indeks(session(), this) : new TfrmNarzMaski(session(), this);
    if (dialog->startEdit(key))
        dialog->exec();
    else
        dialog->close();
    reloadPatterns(index);
}

void TfrmToolCard::deletePattern(bool index)
{
    TFastSearch* fs = index ? m_fsIndeks : m_fsNazwa;
    const int key = fs->keyAt(fs->currentRow());
    if (key < 0)
        return;
    // The question comes before any dialog is made. The dialog is then used only for its dataset
    // and its error messages and is never shown.
    if (messages().confirmOk(QStringLiteral("Usunć wybrany rekord?"), QStringLiteral("Usuwanie rekordu"))) {
        QPointer<TfrmNarzMaski> dialog =
            index ? new TfrmNarzMaski_Indeks(session(), this) : new TfrmNarzMaski(session(), this);
        dialog->deletePattern(key);
        dialog->close();
    }
    reloadPatterns(index);
}

// ---- Card actions ---------------------------------------------------------------------------------------

void TfrmToolCard::showLiquidated(bool show)
{
    m_showLiquidated = show;
    // When the method is called from code and not by the check box, the box is brought into line
    // here.
    if (m_chkZlikwidowane->isChecked() != show)
        m_chkZlikwidowane->setChecked(show);
    // Closing the dataset would drop a card still being typed, so it is stored first; if that
    // fails, the list stays as it is.
    if (!postCardIfEditing())
        return;
    db::Dataset* ds = m_ds.qrNarz;
    try {
        ds->close();
        // The select text decides which cards are read, so it is exchanged while the dataset is
        // closed, and opening it reads the list afresh.
        ds->setSelectSql(db::tools::toolCardSelectSql(show));
        ds->open();
    } catch (const db::DbError& e) {
        messages().error(e.message());
    }
}

bool TfrmToolCard::copyCard()
{
    m_pcNarz->setCurrentWidget(m_tsDane);
    db::Dataset* ds = m_ds.qrNarz;
    std::optional<QVariantMap> source;
    try {
        // A card still in Insert has no stored row to copy. The source then stays empty and the
        // message below is shown, as it also is when there is no card or its row is not found.
        if (ds->state() != State::Insert && !ds->isEmpty())
            source = db::tools::storedCard(transaction(), ds->keyValue());
    } catch (const db::DbError& e) {
        messages().error(e.message());
        return false;
    }
    if (!source) {
        messages().information(QStringLiteral("Rekord jeszcze nie został zapisany do bazy!"));
        return false;
    }
    if (!postCardIfEditing())
        return false;
    if (!m_ubNarz->insert())
        return false;
    // The new row handler has already put in the current warehouse; the copy takes that of its
    // source instead. NARZPRZ_PK is the copy's own key, so it counts as a first card, and its
    // stock starts at 0.
    ds->setValue(QStringLiteral("MAG_PK"), source->value(QStringLiteral("MAG_PK")));
    ds->setValue(QStringLiteral("NARZPRZ_PK"), ds->keyValue());
    ds->setValue(QStringLiteral("STAN_AKT"), QVariant::fromValue(Decimal::fromInt(0)));
    for (const QString& column : db::tools::copiedColumns()) {
        const QVariant v = source->value(column);
        // For these columns a null or blank source value is skipped, so the new row keeps what it
        // already holds there.
        if (db::tools::copyOnlyWhenSet(column) && (v.isNull() || v.toString().trimmed().isEmpty()))
            continue;
        ds->setValue(column, v);
    }
    // Setting the columns one by one triggers only the reactions in valueChanged; the components
    // page and the other dependent parts are refreshed here.
    cardChanged();
    return true;
}

// Works only while a card is typed and does not start an edit itself. The number is worked out
// from the index now in the row, and storing it runs the check for duplicates through
// valueChanged.
bool TfrmToolCard::appendIndexNumber()
{
    db::Dataset* ds = m_ds.qrNarz;
    if (!isEditing(ds))
        return false;
    try {
        const QString index =
            db::tools::nextIndexNumber(transaction(), ds->value(QStringLiteral("INDEKS")).toString());
        ds->setValue(QStringLiteral("INDEKS"), index);
    } catch (const db::DbError& e) {
        messages().error(e.message());
        return false;
    }
    return true;
}

bool TfrmToolCard::generateBarcode()
{
    db::Dataset* ds = m_ds.qrNarz;
    // From Browse the card is put into edit first, and a refusal ends the call. With no card at
    // all no edit is started, and the next test ends it.
    if (ds->state() == State::Browse && !ds->isEmpty() && !ds->edit())
        return false;
    if (!isEditing(ds))
        return false;
    try {
        ds->setValue(QStringLiteral("BARCODE"), db::tools::newBarcode(transaction()));
    } catch (const db::DbError& e) {
        messages().error(e.message());
        return false;
    }
    return true;
}

bool TfrmToolCard::pickMaterialsIndex()
{
    db::Dataset* ds = m_ds.qrNarz;
    if (ds->state() == State::Browse && (ds->isEmpty() || !ds->edit()))
        return false;
    if (!isEditing(ds))
        return false;
    try {
        // Nothing is copied when the dictionary was cancelled or has no row to take a value from.
        // The card stays in edit in that case.
        if (!m_dictKI->Execute() || m_ds.qrKI->isEmpty())
            return false;
    } catch (const db::DbError& e) {
        messages().error(e.message());
        return false;
    }
    return ds->setValue(QStringLiteral("INDEKS_GMM"), m_ds.qrKI->value(QStringLiteral("SIM")));
}

bool TfrmToolCard::pickComponent()
{
    db::Dataset* skl = m_ds.qrSkl;
    // There must be a component row to write to, either an existing one or the one addComponent
    // has just inserted.
    if (skl->isEmpty() && skl->state() != State::Insert)
        return false;
    try {
        // Read again each time, so that tools stored since the last use are offered as well.
        m_ds.qrNarzSl->close();
        m_ds.qrNarzSl->open();
        if (!m_dictNarz->Execute() || m_ds.qrNarzSl->isEmpty())
            return false;
    } catch (const db::DbError& e) {
        messages().error(e.message());
        return false;
    }
    // Edit starts only after a tool was chosen, so giving up the choice leaves an existing row
    // untouched.
    if (skl->state() == State::Browse && !skl->edit())
        return false;
    skl->setValue(QStringLiteral("SKLADOWE_PK"), m_ds.qrNarzSl->keyValue());
    if (!skl->post()) {
        messages().error(skl->lastErrorText());
        return false;
    }
    // The posted row shows the component's index and name as stored.
    skl->refresh();
    return true;
}

bool TfrmToolCard::addComponent()
{
    // The card is stored first because its components refer to it by key; without any card there
    // is nothing to add to.
    if (!postCardIfEditing() || m_ds.qrNarz->isEmpty())
        return false;
    db::Dataset* skl = m_ds.qrSkl;
    // A component row still being typed is stored before another is begun, so it is not lost.
    if (isEditing(skl) && !skl->post()) {
        messages().error(skl->lastErrorText());
        return false;
    }
    if (!skl->insert()) {
        messages().error(skl->lastErrorText());
        return false;
    }
    // False covers both a cancelled choice and a failed post. A row still in Insert is then thrown
    // away, so no component without a tool stays behind.
    if (!pickComponent()) {
        if (skl->state() == State::Insert)
            skl->cancel();
        return false;
    }
    return true;
}

bool TfrmToolCard::deletable()
{
    // Saved for the deleted signal, whose handler removes this card's prices from the cache.
    m_deletingKey = m_ds.qrNarz->keyValue();
    try {
        if (!db::tools::toolOnDocumentLines(transaction(), m_ds.qrNarz->keyValue()))
            return true;
        messages().warning(QStringLiteral("Nie można usunąć narzędzia, ponieważ istnieje powiązanie do "
                                          "narzędzia w innych dokumentach!"));
    } catch (const db::DbError& e) {
        // After a database error the answer is false as well: when it is not known whether the
        // tool is used, the card is kept.
        messages().error(e.message());
    }
    return false;
}

bool TfrmToolCard::deleteCard()
{
    // The bar must be serving the cards; on the components page the same call would act on a
    // component row.
    return m_ubNarz->dataset() == m_ds.qrNarz && m_ubNarz->remove();
}

QString TfrmToolCard::exportCards()
{
    // The grid is exported from the dataset, so a card still being typed is stored first; if that
    // fails, an empty name is returned.
    if (!postCardIfEditing())
        return {};
    const QString file = askExportGridToXlsx(m_grNarz, QStringLiteral("kartoteka_magazynowa.xls"),
                                             session().workingDirectory, messages(), this);
    // The list goes back to its first card whether or not a file was chosen.
    m_ds.qrNarz->first();
    return file;
}

// ---- Prints
// --------------------------------------------------------------------------------------------------

bool TfrmToolCard::print(const std::function<std::shared_ptr<const print::RenderedReport>()>& render)
{
    if (!postCardIfEditing())
        return false;
    if (m_ds.qrNarz->isEmpty() || m_ds.qrNarz->state() != State::Browse)
        return false;
    // A card with thousands of turnover lines takes seconds to lay out: the busy cursor says so.
    const auto busy = [&render]() -> std::shared_ptr<const print::RenderedReport> {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
        return render();
    };
    return toollines::printReport(busy, m_reportHandler, messages(), this);
}

bool TfrmToolCard::printCard()
{
    return print([this] {
        return print::renderToolCard(transaction(), m_ds.qrNarz->keyValue(), print::companyBlock(session()));
    });
}

bool TfrmToolCard::printList()
{
    return print([this] {
        db::Dataset* ds = m_ds.qrNarz;
        // Remembered because fetching and reading the whole list may not leave the same card
        // current.
        const QVariant current = ds->keyValue();
        // rowCount limits the loop below, so all rows have to be fetched first; otherwise only
        // those already loaded would be printed.
        ds->fetchAll();
        QList<QVariantMap> cards;
        cards.reserve(ds->rowCount());
        for (int row = 0; row < ds->rowCount(); ++row) {
            QVariantMap card;
            for (const char* c :
                 {"INDEKS", "NR_KATALOG", "NAZWA", "OPIS", "ODCHYLKA_GORNA", "ODCHYLKA_DOLNA", "STAN_AKT"})
                card.insert(QString::fromLatin1(c), ds->value(row, QString::fromLatin1(c)));
            cards.append(card);
        }
        ds->locateKey(current); // back to the card that was current
        return print::renderToolList(cards, print::companyBlock(session()));
    });
}

bool TfrmToolCard::printWhereabouts()
{
    return print([this] {
        return print::renderToolWhereabouts(transaction(), session().warehouseKey, m_ds.qrNarz->keyValue(),
                                            print::companyBlock(session()));
    });
}

bool TfrmToolCard::printInspectionCard()
{
    return print([this] {
        return print::renderInspectionCard(transaction(), m_ds.qrNarz->keyValue(),
                                           print::companyBlock(session()));
    });
}

// ---- Photo
// ---------------------------------------------------------------------------------------------------

bool TfrmToolCard::choosePhoto()
{
    db::Dataset* ds = m_ds.qrNarz;
    // The card is put into edit before the file is asked for, so a card that may not be changed
    // never gets as far as the file dialog.
    if (ds->state() == State::Browse && (ds->isEmpty() || !ds->edit()))
        return false;
    if (!isEditing(ds))
        return false;
    const QString file =
        QFileDialog::getOpenFileName(this, QStringLiteral("Wybierz zdjęcie"), QString(),
                                     QStringLiteral("Obrazy (*.png *.jpg *.jpeg *.bmp *.gif)"));
    if (file.isEmpty())
        return false;
    // Only the path is stored, not the picture, so the photo shows only where that file can be
    // reached.
    ds->setValue(QStringLiteral("ZDJECIE"), file);
    showPhoto();
    return true;
}

void TfrmToolCard::showPhoto()
{
    // Cleared first, so that each early return below leaves an empty picture and not the photo of
    // the previous card.
    m_imgZdjecie->clear();
    const QString path = m_ds.qrNarz->value(QStringLiteral("ZDJECIE")).toString().trimmed();
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return; // no file: an empty picture
    QImageReader reader(path);
    // Applies the orientation stored in the file, so that a photo taken with the camera turned
    // appears upright.
    reader.setAutoTransform(true);
    const QImage image = reader.read();
    if (image.isNull())
        return; // not a picture: an empty picture, no message
    // Before the page has been laid out the label may still be tiny, so at least 200 by 200 is
    // assumed. An 800 by 400 picture in a room of 400 by 400 becomes 400 by 200; smaller pictures
    // are enlarged in the same way.
    const QSize room = m_imgZdjecie->size().expandedTo(QSize(200, 200));
    m_imgZdjecie->setPixmap(
        QPixmap::fromImage(image.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

// ---- Rental prices
// ---------------------------------------------------------------------------------------------

void TfrmToolCard::storeShownPrices()
{
    // Only a list that was really changed goes into the cache, so OK writes nothing for cards
    // merely looked at.
    if (m_pricesChanged && !m_priceKey.isNull())
        m_priceCache.insert(m_priceKey.toInt(), m_prices);
    m_pricesChanged = false;
}

void TfrmToolCard::refreshPrices()
{
    // A price still open in the edit belongs to the list shown until now, so it is taken before
    // that list is replaced.
    takePriceEdit();
    db::Dataset* ds = m_ds.qrNarz;
    const QVariant key = ds->isEmpty() || ds->state() == State::Search ? QVariant() : ds->keyValue();
    // The same card with its prices loaded is left alone, which keeps changes not yet cached
    // through repeated calls of cardChanged. An empty list is looked up again.
    if (key == m_priceKey && !m_prices.isEmpty())
        return;
    // Must come before m_priceKey changes, since the list is cached under the old key. A price
    // changed on card 7 is cached under 7 on moving to card 8.
    storeShownPrices();
    m_priceKey = key;
    m_prices.clear();
    if (!key.isNull()) {
        // Prices changed earlier in this session of the form win over the stored ones, because the
        // database does not hold them until OK.
        if (const auto cached = m_priceCache.constFind(key.toInt()); cached != m_priceCache.cend()) {
            m_prices = *cached;
        } else {
            try {
                m_prices = db::tools::rentalPrices(transaction(), key);
            } catch (const db::DbError& e) {
                messages().error(e.message());
            }
        }
    }
    // The table rows follow m_prices one to one; editPrice and takePriceEdit use the same row
    // number for both.
    m_twCennik->setRowCount(int(m_prices.size()));
    for (int row = 0; row < m_prices.size(); ++row) {
        const db::tools::RentalPrice& p = m_prices[row];
        m_twCennik->setItem(row, 0, new QTableWidgetItem(p.name));
        m_twCennik->setItem(row, 1, new QTableWidgetItem(p.unit));
        m_twCennik->setItem(row, 2,
                            new QTableWidgetItem(formatNumber(p.vatRate, u"#0.##") + QStringLiteral(" %")));
        m_twCennik->setItem(row, 3, new QTableWidgetItem(priceText(p.price)));
    }
}

void TfrmToolCard::editPrice(int row)
{
    if (row < 0 || row >= m_prices.size() || m_onlyStockLimits)
        return;
    // A price open on another row is finished first; this has to precede the new m_priceRow, which
    // that call resets.
    takePriceEdit();
    m_priceRow = row;
    m_twCennik->selectRow(row);
    m_edCenaCennik->setGeometry(m_twCennik->visualRect(m_twCennik->model()->index(row, 3)));
    m_edCenaCennik->setText(priceText(m_prices[row].price));
    m_edCenaCennik->setVisible(true);
    m_edCenaCennik->setFocus();
    m_edCenaCennik->selectAll();
}

void TfrmToolCard::takePriceEdit()
{
    // Without an open edit there is nothing to take, so refreshPrices, ok and cancel may call this
    // at any time.
    if (m_priceRow < 0 || !m_edCenaCennik->isVisible())
        return;
    const int row = m_priceRow;
    // Cleared before the edit is hidden: hiding it takes away the focus, which can emit
    // editingFinished and call this method again, and that call then stops at the first test.
    m_priceRow = -1;
    m_edCenaCennik->setVisible(false);
    if (row >= m_prices.size())
        return;
    const QString text = m_edCenaCennik->text().trimmed();
    // An empty text stands for a default Decimal, "12,5" is read as 12.5, and a text that is no
    // number gives no value, so the old price stays.
    const std::optional<Decimal> price = text.isEmpty()
                                             ? std::optional<Decimal>(Decimal())
                                             : Decimal::fromString(QString(text).replace(u',', u'.'));
    // An unchanged price does not raise the flag, so just opening and leaving the edit causes no
    // write.
    if (!price || *price == m_prices[row].price)
        return;
    m_prices[row].price = *price;
    m_pricesChanged = true;
    m_twCennik->item(row, 3)->setText(priceText(*price));
}

// ---- OK, Apply, Cancel
// ---------------------------------------------------------------------------------------------

void TfrmToolCard::checkUniqueIndex()
{
    if (!m_uniqueIndex)
        return;
    db::Dataset* ds = m_ds.qrNarz;
    bool taken = false;
    // A new card, and since the save refuses it too, a card whose index is changed to a taken one.
    if (isEditing(ds)) {
        try {
            taken = db::tools::indexWouldDuplicate(transaction(), m_ebIndeks->text(), ds->keyValue());
        } catch (const db::DbError& e) {
            messages().error(e.message());
        }
    }
    if (taken != m_indexLocked)
        lockForIndex(taken);
    if (taken)
        m_ebIndeks->setFocus();
}

// While an index is taken, OK and all three bars are disabled, so the card can be neither stored
// nor left through them. On unlocking, updateActions sets the single buttons again according to
// the dataset's state.
void TfrmToolCard::lockForIndex(bool locked)
{
    m_indexLocked = locked;
    okButton()->setEnabled(!locked);
    for (DataBar* bar : std::initializer_list<DataBar*>{m_ubNarz, m_nbNarz, m_sbNarz}) {
        bar->setEnabled(!locked);
        if (!locked)
            bar->updateActions();
    }
}

void TfrmToolCard::ok()
{
    if (m_indexLocked)
        return;
    // The open price edit is taken first, so that a price typed just before OK is not lost.
    takePriceEdit();
    if (!postDatasets())
        return;
    db::Dataset* ds = m_ds.qrNarz;
    // Read before the commit, while the dataset still has its current row; it is reset below if
    // the commit fails, so that no key of an unstored card is handed on.
    LastToolKey = ds->isEmpty() ? QVariant() : ds->keyValue();
    // The prices of the card on screen are not in the cache until the card changes, so they are
    // added here.
    storeShownPrices();
    try {
        transaction().commitRetaining();
        transaction().commit();
    } catch (const db::DbError& e) {
        messages().error(e.message());
        LastToolKey = QVariant();
        return;
    }
    try {
        // Written only after the cards are committed and through the connection, not the form's
        // transaction, so prices of a newly added card find that card in the database.
        db::tools::writeRentalPrices(connection(), m_priceCache);
    } catch (const db::DbError& e) {
        messages().error(e.message());
        return; // the cards are stored; the prices stay cached for another OK
    }
    m_priceCache.clear();
    done(QDialog::Accepted);
}

void TfrmToolCard::apply()
{
    // Tested here too, because disabling the OK button does not stop a call to this method.
    if (m_indexLocked)
        return;
    TfrmMoja::apply();
}

void TfrmToolCard::cancel()
{
    takePriceEdit();
    TfrmMoja::cancel();
    // The base class may leave the form open; the cached prices are then kept along with it and
    // are dropped only when it really closes.
    if (isClosing())
        m_priceCache.clear();
}

void TfrmToolCard::closeEvent(QCloseEvent* event)
{
    TfrmMoja::closeEvent(event);
    // A refused close leaves the form in use, so the prices changed so far must survive it.
    if (event->isAccepted())
        m_priceCache.clear();
}

} // namespace stelmar::ui
