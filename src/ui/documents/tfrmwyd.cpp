#include "ui/documents/tfrmwyd.h"

#include "core/app/messages.h"
#include "core/documents/issuequantity.h"
#include "core/documents/stockrules.h"
#include "db/app/rights.h"
#include "db/app/session.h"
#include "db/dataset/dataset.h"
#include "db/documents/documentlines.h"
#include "db/documents/documentnumbering.h"
#include "db/documents/lotbalances.h"
#include "db/documents/returns.h"
#include "db/documents/stock.h"
#include "db/firebird/dberror.h"
#include "db/firebird/transaction.h"
#include "ui/base/tdictionary.h"
#include "ui/catalogue/dictionaries.h"
#include "ui/data/databars.h"
#include "ui/data/datagrid.h"
#include "ui/data/datalink.h"
#include "ui/data/dbcontrols.h"
#include "ui/employees/tfrmkarkont.h"
#include "ui/tools/tfrmtoolcard.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace stelmar::ui {

namespace {

using State = db::Dataset::State;
using Kind = FormField::Kind;
using namespace stelmar::documents;

const QString kNoParty = QStringLiteral("Wybierz kontrahenta lub pracownika");
const QString kNoPlace = QStringLiteral("Wybierz miejsce użytkowania");
const QString kNoWarehouse = QStringLiteral("Wybierz magazyn");
const QString kNoDeposit = QStringLiteral("Pole kaucja jest puste!");
const QString kAttention = QStringLiteral("Uwaga !!!");
const QString kEarlierDate = QStringLiteral(
    "Uwaga data wczesniejsza niż na poprzednim dokumencie!\r\nCzy na pewno chcesz wprowadzić taką datę?");
const QString kDateTitle = QStringLiteral("Walidacja daty");
const QString kUnknownBadge = QStringLiteral("Taki identyfikator nie został zdefiniowany w systemie!");
const QString kToolGone =
    QStringLiteral("Wybrane narzędzie nie istnieje w kartotece narzędziowej, więc pozycja nie "
                   "może zostać dodana!");
// The same refusal as the two-list picker words it.
const QString kToolGoneTwoLists =
    QStringLiteral("Wybrane narzędzie nie istnieje w kartotece narzędziowej, więc pozycjea nie "
                   "może zostać dodana!");
const QString kNegative = QStringLiteral("Ilość nie może być ujemna!");
const QString kTooManyDecimals = QStringLiteral("Ilość może mieć najwyżej trzy miejsca po przecinku!");
const QString kSaveFailed = QStringLiteral("Nie udało się zapisać dokumentu!");

enum Page { ListPage = 0, HeaderPage = 1, ContractPage = 2, LinesPage = 3 };

// The header fields, in tab order; `group` is the kind's field flag the row needs (0: every kind).
const QList<FormField>& headerFields()
{
    static const QList<FormField> fields = {
        {"DOKUMENT", "Nr dokumentu  ", Kind::Number, "ebDokument", "#0"},
        {"DATA", "Data  ", Kind::Date, "ebData"},
        {"TERMIN", "Termin zwrotu  ", Kind::Date, "ebTermin", "", "", "", "", "", 0, FieldTermin},
        {"MIEJSCE_PK", "Miejsce użytkowania  ", Kind::Lookup, "cbMiejsce", "", "qrMiejsce", "btnMiejsca",
         "+ Miejsce", "Dopisanie nowego miejsca użytkowania", 0, FieldMiejsce},
        {"DOMAG_PK", "Magazyn docelowy  ", Kind::Lookup, "cbMagazyn", "", "qrMagazyn", "", "", "", 0,
         FieldDoMag},
        {"NR_PRZYCHODU", "Nr przychodu  (faktury zakupu, Rw)  ", Kind::Text, "ebNrPrzychodu", "", "", "", "",
         "", 0, FieldNrPrzychodu},
        {"KOSZT_UBOCZNY", "Koszt uboczny  ", Kind::Number, "ebKosztUboczny", "#0.00 zł", "", "", "", "", 0,
         FieldKosztUboczny},
        {"ZLECENIE_PK", "Zlecenie  ", Kind::Lookup, "cbZlecenie", "", "qrZlecenie"},
        {"MPK_PK", "MPK (miejsce powstawania kosztów)  ", Kind::Lookup, "cbMPK", "", "qrMPK", "", "", "", 0,
         FieldMpk},
        {"CEL", "Komentarz  ", Kind::Memo, "ebCel"},
    };
    return fields;
}

// The rental contract page.
const QList<FormField>& contractFields()
{
    static const QList<FormField> fields = {
        {"NUMER_UMOWY", "Nr umowy  ", Kind::Number, "ebNrUmowy", "#0"},
        {"ZAMOWIENIE", "Zamówienie  ", Kind::Text, "ebZamowienie"},
        {"TRANSPORT", "Transport  ", Kind::Text, "ebTransport"},
        {"ODEBRAL", "Odbiorca  ", Kind::Text, "ebOdebral", "", "", "btnOdbiorca", "Odbiorca"},
        {"NR_DOKUMENTU", "Nr dokumentu  ", Kind::Text, "ebNrDokumentu"},
        {"UPOWAZNIENIE", "Upoważnienie  ", Kind::Text, "ebUpowaznienie"},
        {"KAUCJA", "Kaucja  ", Kind::Number, "ebKaucja", "#0.00"},
        {"SPOSOB_ZAP_PK", "Sposób zapłaty  ", Kind::Lookup, "cbSposobZap", "", "qrSposobZap"},
        {"TERMIN_ZAP", "Termin zapłaty  ", Kind::Date, "ebTerminZap"},
        {"MIEJSCE_UZYTKOWANIA", "Miejsce użytkowania  ", Kind::Text, "ebMiejsceUzytkowania"},
        {"NR_POLISY_UBEZP", "Nr polisy ubezpieczeniowej  ", Kind::Text, "ebNrPolisy"},
        {"UWAGI", "Uwagi  ", Kind::Memo, "ebUwagiUmowy"},
    };
    return fields;
}

// The line editors; `group` 1: issue quantity, 2: receipt quantity, 3: receipt price, 4: rental.
// The rental price list "Cennik  " is no line column (it is the list the lines are priced from) and
// is built beside them by the lines page.
enum LineGroup { IssueQty = 1, ReceiptQty = 2, ReceiptPrice = 3, Rental = 4 };
const QList<FormField>& lineFields()
{
    static const QList<FormField> fields = {
        {"ROZCHOD", "Rozchód  ", Kind::Number, "ebRozchod", "#0.###", "", "", "", "", 0, IssueQty},
        {"PRZYCHOD", "Przychód  ", Kind::Number, "ebPrzychod", "#0.###", "", "", "", "", 0, ReceiptQty},
        {"CENA_ZAKUPU", "Cena  ", Kind::Number, "ebCena", "#0.00", "", "", "", "", 0, ReceiptPrice},
        {"NAJEM_ILOSC", "Ilość  ", Kind::Number, "ebNajemIlosc", "#0.##", "", "", "", "", 0, Rental},
        {"NAJEM_CENA", "Cena  ", Kind::Number, "ebNajemCena", "#0.00", "", "", "", "", 0, Rental},
    };
    return fields;
}

bool editing(const db::Dataset* ds)
{
    return ds->state() == State::Edit || ds->state() == State::Insert;
}

Decimal decimalValue(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return Decimal::fromInt(0);
    if (v.canConvert<Decimal>() && v.userType() == qMetaTypeId<Decimal>())
        return v.value<Decimal>();
    return Decimal::fromString(v.toString()).value_or(Decimal::fromInt(0));
}

bool hasMoreThanThreeDecimals(const Decimal& d)
{
    return d.scale() > 3 && d.rescaled(3) != d;
}

// The form row of a control, in whatever layout of its page the form is nested; a control with a
// button beside it sits in a row layout of its own.
QFormLayout* findFormRow(QLayout* layout, QWidget* control, int* row)
{
    if (!layout)
        return nullptr;
    if (auto* form = qobject_cast<QFormLayout*>(layout)) {
        QFormLayout::ItemRole role;
        form->getWidgetPosition(control, row, &role);
        for (int r = 0; r < form->rowCount() && *row < 0; ++r) {
            QLayoutItem* item = form->itemAt(r, QFormLayout::FieldRole);
            if (item && item->layout() && item->layout()->indexOf(control) >= 0)
                *row = r;
        }
        if (*row >= 0)
            return form;
    }
    for (int i = 0; i < layout->count(); ++i)
        if (QFormLayout* form = findFormRow(layout->itemAt(i)->layout(), control, row))
            return form;
    return nullptr;
}

QFormLayout* formRow(QWidget* control, int* row)
{
    *row = -1;
    for (QWidget* w = control ? control->parentWidget() : nullptr; w; w = w->parentWidget())
        if (QFormLayout* form = findFormRow(w->layout(), control, row))
            return form;
    return nullptr;
}

void setRowShown(QWidget* control, bool shown)
{
    if (!control)
        return;
    int row = -1;
    if (QFormLayout* form = formRow(control, &row))
        form->setRowVisible(row, shown);
    else
        control->setVisible(shown);
}

void setRowLabel(QWidget* control, const QString& text)
{
    int row = -1;
    if (QFormLayout* form = formRow(control, &row))
        if (QLayoutItem* item = form->itemAt(row, QFormLayout::LabelRole))
            if (auto* label = qobject_cast<QLabel*>(item->widget()))
                label->setText(text);
}

} // namespace

TfrmWyd::TfrmWyd(db::Session& session, const QString& kindName, const DocumentAccess& access, QWidget* parent)
    : TfrmMoja(session, parent, Binding{&session.trMain(), nullptr, std::nullopt}),
      m_kind(findDocumentKind(kindName)), m_access(access)
{
    if (!m_kind || !m_kind->editorKind)
        throw std::invalid_argument("not a kind of the document screen: " + kindName.toStdString());
    setObjectName(QStringLiteral("frmWyd"));
    setWindowTitle(m_kind->caption);
    setStoresGridLayouts(true);
    resize(1100, 700);

    m_valueRecords = session.parameterOn(QStringLiteral("EWIDENCAJA_WARTOSCIOWA"));
    m_belowStock = session.parameterOn(QStringLiteral("WYDAJ_PONIZEJ_STANOW"));
    m_authorizationMode = session.parameter(QStringLiteral("AUTORYZACJA")).toString().trimmed().toUpper();
    m_mayEdit = m_kind->editInsideRight != 0 && db::jestDostep(session, m_kind->editInsideRight, false);

    m_ds = db::documents::createDocumentEditorDatasets(transaction(), *m_kind, this);
    m_ds.qrWyd->setPreventInsert(m_access.preventInsert);
    m_ds.qrWyd->setPreventDelete(!m_access.editButtons);
    m_ds.qrWydP->setMaster(m_ds.qrWyd, {QStringLiteral("WYD_PK=WYD_PK")});
    m_ds.qrWydP_zwrot->setMaster(m_ds.qrWyd, {QStringLiteral("WYD_PK=WYD_PK")});
    m_ds.qrNajem_Umowy->setMaster(m_ds.qrWyd, {QStringLiteral("WYD_PK=WYD_PK")});

    m_dictNarz = new TDictionary(session, this, QStringLiteral("dictNarz"));
    m_dictNarz->DataSource = m_ds.qrNarz;
    m_dictNarz->DataSourceExt = m_kind->assembledList ? m_ds.qrNarzSkladane : nullptr;
    m_dictNarz->Distription = QStringLiteral("Słownik narzędzi");
    m_dictKont = new TDictionary(session, this, QStringLiteral("dictKont"));
    m_dictKont->DataSource = m_ds.qrKont;
    m_dictKont->Distription = QStringLiteral("Słownik pracowników");

    buildTop();
    buildPages();
    buildBottom();
    applyKindLayout();
    applyButton()->hide(); // OK saves, "Anuluj" throws away: nothing is committed half way

    m_ds.qrWyd->setNewRowHandler([this](db::Dataset& ds) {
        db::documents::HeaderDraft draft;
        try {
            draft = db::documents::createHeader(transaction(), *m_kind,
                                                this->session().oper.key ? QVariant(this->session().oper.key)
                                                                         : QVariant(),
                                                QDate::currentDate());
        } catch (const db::DbError& e) {
            messages().error(e.message());
            return;
        }
        ds.setValue(QStringLiteral("WYD_PK"), draft.wydPk);
        ds.setValue(QStringLiteral("RODZAJ"), draft.rodzaj);
        ds.setValue(QStringLiteral("ROZCHOD"), draft.rozchod);
        ds.setValue(QStringLiteral("RODZAJ_DOK_PK"), draft.rodzajDokPk);
        ds.setValue(QStringLiteral("OPER_WPR_PK"), draft.operatorPk);
        ds.setValue(QStringLiteral("KONT_PK"), draft.kontPk);
        ds.setValue(QStringLiteral("EZT"), draft.ezt);
        ds.setValue(QStringLiteral("KOSZT_UBOCZNY"),
                    QVariant::fromValue(Decimal::fromInt(draft.kosztUboczny)));
        ds.setValue(QStringLiteral("MAG_PK"), this->session().warehouseKey);
        QDate date = draft.data;
        if (m_latestDate.isValid() && date < m_latestDate)
            date = m_latestDate;
        m_settingDate = true;
        ds.setValue(QStringLiteral("DATA"), date);
        ds.setValue(QStringLiteral("TERMIN"), date);
        m_settingDate = false;
        ds.setValue(QStringLiteral("ROK"), date.year());
        m_presetParty = draft.kontPk;
        m_edNazwisko->setText(draft.kontName);
        m_edAdres->clear();
    });
    connect(m_ds.qrWyd, &db::Dataset::stateChanged, this, &TfrmWyd::headerStateChanged);
    connect(m_ds.qrWyd, &db::Dataset::posted, this, [this] {
        if (m_newKey.isValid() && m_ds.qrWyd->keyValue() == m_newKey)
            m_newStored = true;
    });
    connect(m_ds.qrWyd, &db::Dataset::valueChanged, this, &TfrmWyd::headerValueChanged);
    connect(m_ds.qrWyd, &db::Dataset::currentRowChanged, this, &TfrmWyd::updateControls);
    connect(m_ds.qrWyd, &db::Dataset::rowsReset, this, &TfrmWyd::updateControls);
    connect(m_ds.qrWydP, &db::Dataset::currentRowChanged, this, &TfrmWyd::lineChanged);
    for (auto signal : {&db::Dataset::posted, &db::Dataset::deleted, &db::Dataset::rowsReset})
        connect(m_ds.qrWydP, signal, this, &TfrmWyd::markPickerStale);
    connect(m_ds.qrWydP_zwrot, &db::Dataset::currentRowChanged, this, &TfrmWyd::returnRowChanged);
    connect(m_pcWyd, &QTabWidget::currentChanged, this, &TfrmWyd::pageChanged);
    // Buttons hear the mouse moving over them (focus on hovering); a window opening under a
    // resting mouse takes no focus from the field it starts in.
    for (QPushButton* b : findChildren<QPushButton*>())
        b->setMouseTracking(true);
}

TfrmWyd::~TfrmWyd() = default;

// ---- Building -----------------------------------------------------------------------------------

void TfrmWyd::buildTop()
{
    auto* layout = new QVBoxLayout(mainPanel());
    layout->setContentsMargins(0, 0, 0, 0);
    auto* strip = new QHBoxLayout;
    m_sbWyd = new SearchBar(mainPanel());
    m_sbWyd->setObjectName(QStringLiteral("sbWyd"));
    m_sbWyd->setStatusBar(statusBar());
    m_ubWyd = new UpdateBar(mainPanel());
    m_ubWyd->setObjectName(QStringLiteral("ubWyd"));
    m_nbWyd = new NavigationBar(mainPanel());
    m_nbWyd->setObjectName(QStringLiteral("nbWyd"));
    strip->addWidget(m_sbWyd);
    strip->addWidget(m_ubWyd);
    strip->addWidget(m_nbWyd);
    const auto add = [this, strip](const char* name, const char* caption, const char* hint) {
        auto* b = new QPushButton(QString::fromUtf8(caption), mainPanel());
        b->setObjectName(QString::fromLatin1(name));
        b->setToolTip(QString::fromUtf8(hint));
        b->setAutoDefault(false);
        strip->addWidget(b);
        m_buttons.insert(b->objectName(), b);
        return b;
    };
    QPushButton* btnDrukuj = add("btnDrukuj", "Drukuj", "Drukuj dokument  wydania/zwrotu");
    btnDrukuj->setEnabled(false);
    connect(btnDrukuj, &QPushButton::clicked, this, &TfrmWyd::printShownDocument);
    add("btnFaktura", "Fakturuj", "")->setEnabled(false);
    add("btnNowaFaktura", "Nowa Faktura", "")->setEnabled(false);
    add("btnParagon", "Paragon", "")->setEnabled(false);
    add("btnKolektor", "Kolektor", "Pobranie pozycji z kolektora danych")->setEnabled(false);
    connect(add("btnCreateWyd", "&Utwórz wydanie", ""), &QPushButton::clicked, this,
            &TfrmWyd::createIssueFromReservation);
    m_chkDrukowacCeny = new QCheckBox(QStringLiteral("Drukować ceny"), mainPanel());
    m_chkDrukowacCeny->setObjectName(QStringLiteral("chkDrukowacCeny"));
    strip->addWidget(m_chkDrukowacCeny);
    strip->addStretch(1);
    layout->addLayout(strip);
    for (DataBar* bar : std::initializer_list<DataBar*>{m_sbWyd, m_ubWyd, m_nbWyd})
        bar->setErrorHandler([this](const QString& text) { messages().error(text); });
    m_ubWyd->setConfirmHandler([this](const QString& text) {
        const bool line = m_ubWyd->dataset() == m_ds.qrWydP;
        const QString title =
            line ? QString()
                 : QString::fromUtf8(m_kind->code == u"Y" ? db::documents::kDeleteRentalTitle
                                                          : db::documents::kDeleteDocumentTitle);
        return messages().confirm(text, title);
    });
    m_ubWyd->setButtons(m_access.editButtons ? UpdateBar::Buttons(UpdateBar::Edit | UpdateBar::Delete |
                                                                  UpdateBar::Post | UpdateBar::Cancel)
                                             : UpdateBar::Buttons(UpdateBar::Cancel));
    connect(m_ubWyd, &UpdateBar::aboutToAct, this, [this](UpdateBar::Button b) {
        if (m_ubWyd->dataset() == m_ds.qrWyd && (b == UpdateBar::Edit || b == UpdateBar::Delete))
            m_pcWyd->setCurrentWidget(m_tsDane);
    });
    connect(m_sbWyd, &SearchBar::aboutToAct, this, [this](SearchBar::Button b) {
        if (b == SearchBar::Search) {
            m_pcWyd->setCurrentWidget(m_tsDane);
            m_buttons.value(QStringLiteral("btnDrukuj"))->setEnabled(true);
        }
    });
    connect(m_sbWyd, &SearchBar::acted, this, &TfrmWyd::headerSearchActed);
    connect(m_ubWyd, &UpdateBar::acted, this, &TfrmWyd::updateBarActed);

    // Deleting: a header with its lines (a rental with its invoices and contract), a line with the
    // lines that mirror it; the tools are remembered for the stock recount at OK.
    const bool rental = m_kind->code == u"Y";
    m_ds.qrWyd->setDeleteConfirmation(QString::fromUtf8(rental ? db::documents::kDeleteRentalQuestion
                                                               : db::documents::kDeleteDocumentQuestion));
    m_ds.qrWyd->setDeleteFunction([this, rental](db::Transaction& tr, const db::DatasetRow& row) {
        // With the documents made from it (an MM-'s MM+, a return's liquidation or onward transfer).
        try {
            m_removedTools += db::documents::deleteDocumentWithDerived(
                tr, row.value(QStringLiteral("WYD_PK")).toInt(), rental);
        } catch (const DocumentRefused& e) {
            throw db::DbError(e.text());
        }
        if (row.value(QStringLiteral("WYD_PK")) == m_newKey)
            m_newKey = QVariant();
    });
    m_ds.qrWydP->setDeleteFunction([this](db::Transaction& tr, const db::DatasetRow& row) {
        m_removedTools +=
            db::documents::deleteLineWithMirrors(tr, row.value(QStringLiteral("WYDP_PK")).toInt());
    });
    connect(m_ds.qrWydP, &db::Dataset::deleted, this, [this] { m_ds.qrWydP->refresh(); });
    m_ds.qrWydP->setPostCheck([this] { return lineRefusal(); });
}

void TfrmWyd::buildPages()
{
    m_pcWyd = new QTabWidget(mainPanel());
    m_pcWyd->setObjectName(QStringLiteral("pcWyd"));
    static_cast<QVBoxLayout*>(mainPanel()->layout())->addWidget(m_pcWyd, 1);

    m_tsPrzegladanie = new QWidget;
    m_tsPrzegladanie->setObjectName(QStringLiteral("tsPrzegladanie"));
    m_grWyd = new DataGrid(m_tsPrzegladanie);
    m_grWyd->setObjectName(QStringLiteral("grWyd"));
    m_grWyd->setDataset(m_ds.qrWyd);
    (new QVBoxLayout(m_tsPrzegladanie))->addWidget(m_grWyd);
    m_pcWyd->addTab(m_tsPrzegladanie, QStringLiteral("&Przeglądanie"));
    setGridDataset(m_grWyd, m_ds.qrWyd);
    // A double click edits the row on the header page, for those who may change it.
    connect(m_grWyd, &QAbstractItemView::doubleClicked, this, [this] {
        db::Dataset* ds = m_ds.qrWyd;
        if (ds->state() != State::Browse || ds->isEmpty() || !(m_mayEdit || isNewDocumentShown()))
            return;
        if (ds->edit())
            m_pcWyd->setCurrentWidget(m_tsDane);
    });

    buildHeaderPage();
    buildContractPage();
    buildLinesPage();
    m_pcWyd->setCurrentWidget(m_tsDane);
    m_lastPage = HeaderPage;
}

void TfrmWyd::buildHeaderPage()
{
    m_tsDane = new QWidget;
    m_tsDane->setObjectName(QStringLiteral("tsDane"));
    m_pcWyd->addTab(m_tsDane, QStringLiteral("&Dokument"));
    auto* columns = new QHBoxLayout(m_tsDane);
    auto* left = new QVBoxLayout;
    columns->addLayout(left, 3);
    m_lblWydanie = new QLabel(m_kind->bigLabel, m_tsDane);
    m_lblWydanie->setObjectName(QStringLiteral("lblWydanie"));
    QFont big = m_lblWydanie->font();
    big.setPointSize(big.pointSize() * 2);
    big.setBold(true);
    m_lblWydanie->setFont(big);
    m_lblWydanie->setStyleSheet(QStringLiteral("color: navy"));

    // The party: its name (typed to find it, except on receipts and returns) and its pickers.
    auto* partyForm = new QFormLayout;
    partyForm->setLabelAlignment(Qt::AlignRight);
    m_edNazwisko = new QLineEdit(m_tsDane);
    m_edNazwisko->setObjectName(QStringLiteral("ebNazwisko"));
    m_edAdres = new QLineEdit(m_tsDane);
    m_edAdres->setObjectName(QStringLiteral("ebAdres"));
    m_edAdres->setReadOnly(true);
    m_edAdres->setFocusPolicy(Qt::NoFocus);
    auto* partyRow = new QHBoxLayout;
    partyRow->addWidget(m_edNazwisko, 1);
    for (const auto& [name, caption] :
         {std::pair{"btnSlKont", m_kind->code == u"P" ? "Kontrahent" : "Pracownik"},
          std::pair{"btnKarKont", "Kartoteka"}}) {
        auto* b = new QPushButton(QString::fromUtf8(caption), m_tsDane);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        partyRow->addWidget(b);
        m_buttons.insert(b->objectName(), b);
    }
    partyForm->addRow(m_kind->partyCaption, partyRow);
    partyForm->addRow(QStringLiteral("Adres  "), m_edAdres);
    left->addLayout(partyForm);

    auto* form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight);
    left->addLayout(form);
    const auto lists = [this](const QString& name) -> db::Dataset* {
        for (db::Dataset* ds : m_ds.all())
            if (ds->objectName() == name)
                return ds;
        return nullptr;
    };
    m_headerFields.build(headerFields(), m_ds.qrWyd, {form}, lists);
    for (QPushButton* b : {m_buttons.value(QStringLiteral("btnKarKont"))})
        QWidget::setTabOrder(m_edNazwisko, b);
    QWidget::setTabOrder(m_buttons.value(QStringLiteral("btnKarKont")), control(QStringLiteral("DATA")));
    FormFields::setReadOnly(control(QStringLiteral("DOKUMENT")), true);
    control(QStringLiteral("DOKUMENT"))->setProperty("alwaysReadOnly", true);
    control(QStringLiteral("DOKUMENT"))->setFocusPolicy(Qt::NoFocus);
    if (QPushButton* b = m_headerFields.button(QStringLiteral("btnMiejsca")))
        m_buttons.insert(b->objectName(), b);

    auto* right = new QVBoxLayout;
    right->addWidget(m_lblWydanie);
    m_chbCreateLikwidacja = new QCheckBox(QStringLiteral("Utwórz dokument likwidacji"), m_tsDane);
    m_chbCreateLikwidacja->setObjectName(QStringLiteral("chbCreateLikwidacja"));
    right->addWidget(m_chbCreateLikwidacja);
    auto* btnPozycje = new QPushButton(QStringLiteral("Dodaj pozycje do dokumentu"), m_tsDane);
    btnPozycje->setObjectName(QStringLiteral("btnPozycje"));
    btnPozycje->setAutoDefault(false);
    m_buttons.insert(btnPozycje->objectName(), btnPozycje);
    right->addWidget(btnPozycje);
    right->addStretch(1);
    columns->addLayout(right, 1);

    connect(m_buttons.value(QStringLiteral("btnSlKont")), &QPushButton::clicked, this, &TfrmWyd::pickParty);
    connect(m_buttons.value(QStringLiteral("btnKarKont")), &QPushButton::clicked, this,
            &TfrmWyd::openEmployeeRegistry);
    connect(m_buttons.value(QStringLiteral("btnMiejsca")), &QPushButton::clicked, this, &TfrmWyd::addPlace);
    connect(btnPozycje, &QPushButton::clicked, this, [this] { goToPage(LinesPage); });
    // Typing a name finds the party (receipts and returns take it from the pickers only).
    connect(m_edNazwisko, &QLineEdit::editingFinished, this, [this] {
        if (!m_edNazwisko->isModified() || !headerEditing())
            return;
        m_edNazwisko->setModified(false);
        // Left for another control (a click, a button the mouse moved over): the focus stays there.
        QPointer<QWidget> next = QApplication::focusWidget();
        if (next == m_edNazwisko)
            next = nullptr;
        try {
            if (auto party = db::documents::findPartyByName(transaction(), m_edNazwisko->text()))
                takeParty(*party);
        } catch (const db::DbError& e) {
            messages().error(e.message());
        }
        if (next && next->isVisible() && next->isEnabled())
            next->setFocus();
    });
    m_edNazwisko->installEventFilter(this);
}

void TfrmWyd::buildContractPage()
{
    m_tsWynajmu = new QWidget;
    m_tsWynajmu->setObjectName(QStringLiteral("tsWynajmu"));
    m_pcWyd->addTab(m_tsWynajmu, QStringLiteral("Umowa wynajmu"));
    auto* form = new QFormLayout(m_tsWynajmu);
    form->setLabelAlignment(Qt::AlignRight);
    const auto lists = [this](const QString& name) -> db::Dataset* {
        return name == u"qrSposobZap" ? m_ds.qrSposobZap : nullptr;
    };
    m_contractFields.build(contractFields(), m_ds.qrNajem_Umowy, {form}, lists);
    FormFields::setReadOnly(m_contractFields.control(QStringLiteral("NUMER_UMOWY")), true);
    if (QPushButton* b = m_contractFields.button(QStringLiteral("btnOdbiorca"))) {
        m_buttons.insert(b->objectName(), b);
        connect(b, &QPushButton::clicked, this, [this] {
            if (!m_dictKont->Execute())
                return;
            db::Dataset* c = m_ds.qrNajem_Umowy;
            if (c->state() == State::Browse && !c->isEmpty())
                c->edit();
            c->setValue(QStringLiteral("ODEBRAL"), m_ds.qrKont->value(QStringLiteral("NAZWA")));
            if (QWidget* w = m_contractFields.control(QStringLiteral("NR_DOKUMENTU")))
                w->setFocus();
        });
    }
}

void TfrmWyd::buildLinesPage()
{
    m_tsPozycje = new QWidget;
    m_tsPozycje->setObjectName(QStringLiteral("tsPozycje"));
    m_pcWyd->addTab(m_tsPozycje, QStringLiteral("P&ozycje"));
    auto* layout = new QVBoxLayout(m_tsPozycje);
    auto* strip = new QHBoxLayout;
    layout->addLayout(strip);
    auto* buttons = new QVBoxLayout;
    strip->addLayout(buttons);
    const auto add = [this, buttons](const char* name, const char* caption, const char* hint) {
        auto* b = new QPushButton(QString::fromUtf8(caption), m_tsPozycje);
        b->setObjectName(QString::fromLatin1(name));
        b->setToolTip(QString::fromUtf8(hint));
        b->setAutoDefault(false);
        buttons->addWidget(b);
        m_buttons.insert(b->objectName(), b);
        return b;
    };
    connect(add("btnDodaj", "Dodaj", "Dodaj kolejną pozycję magazynową (F2)"), &QPushButton::clicked, this,
            &TfrmWyd::addLine);
    QPushButton* btnNarz = add("btnNarz", "Narzędzie", "Wybór narzędzia pozycji");
    btnNarz->setVisible(false);
    connect(btnNarz, &QPushButton::clicked, this, &TfrmWyd::changeLineTool);
    connect(add("btnDodajNarz", "Dodaj nowe", "Dopisanie do kartoteki magazynowej nowej pozycji"),
            &QPushButton::clicked, this, &TfrmWyd::addNewTool);
    connect(add("btnAddAllZwrot", "Zwróc wszystko", "Zwrot wszystkich pobranych narzędzi"),
            &QPushButton::clicked, this, &TfrmWyd::returnEverything);

    auto* editors = new QVBoxLayout;
    strip->addLayout(editors, 1);
    m_lblNarzedzie = new QLabel(m_tsPozycje);
    m_lblNarzedzie->setObjectName(QStringLiteral("lblNarzedzie"));
    QFont bold = m_lblNarzedzie->font();
    bold.setBold(true);
    m_lblNarzedzie->setFont(bold);
    editors->addWidget(m_lblNarzedzie);
    auto* form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight);
    editors->addLayout(form);
    m_lineFields.build(lineFields(), m_ds.qrWydP, {form}, [](const QString&) { return nullptr; });
    for (const char* c : {"ROZCHOD", "PRZYCHOD", "CENA_ZAKUPU", "NAJEM_ILOSC", "NAJEM_CENA"})
        if (QWidget* w = m_lineFields.control(QString::fromLatin1(c)))
            w->installEventFilter(this);

    // The rental: the price list the lines are priced from, before the rental quantity, and its
    // unit beside that quantity.
    m_cbCennik = new QComboBox(m_tsPozycje);
    m_cbCennik->setObjectName(QStringLiteral("cbCennik"));
    m_lblJednostkaNajmu = new QLabel(m_tsPozycje);
    m_lblJednostkaNajmu->setObjectName(QStringLiteral("lblJednostkaNajmu"));
    QWidget* rentalQuantity = m_lineFields.control(QStringLiteral("NAJEM_ILOSC"));
    int row = -1;
    QFormLayout::ItemRole role;
    form->getWidgetPosition(rentalQuantity, &row, &role);
    const QFormLayout::TakeRowResult taken = form->takeRow(row);
    QWidget* rentalLabel = taken.labelItem->widget();
    delete taken.labelItem;
    delete taken.fieldItem;
    auto* quantityRow = new QHBoxLayout;
    quantityRow->addWidget(rentalQuantity);
    quantityRow->addWidget(m_lblJednostkaNajmu, 1);
    form->insertRow(row, rentalLabel, quantityRow);
    form->insertRow(row, QStringLiteral("Cennik  "), m_cbCennik);
    QWidget::setTabOrder(m_lineFields.control(QStringLiteral("ROZCHOD")), m_cbCennik);
    QWidget::setTabOrder(m_cbCennik, rentalQuantity);
    connect(m_cbCennik, &QComboBox::activated, this, &TfrmWyd::choosePriceList);

    // The return: what is given back now, and the days of a unique tool.
    m_edZwraca = new QLineEdit(m_tsPozycje);
    m_edZwraca->setObjectName(QStringLiteral("edZwraca"));
    m_edZwraca->installEventFilter(this);
    m_edLiczbaDni = new QLineEdit(m_tsPozycje);
    m_edLiczbaDni->setObjectName(QStringLiteral("edLiczbaDni"));
    m_edLiczbaDni->setReadOnly(true);
    form->addRow(QStringLiteral("Zwraca"), m_edZwraca);
    form->addRow(QStringLiteral("Przebieg: cykli/dni"), m_edLiczbaDni);
    connect(m_edZwraca, &QLineEdit::editingFinished, this, [this] {
        if (m_edZwraca->isModified())
            takeReturnQuantity();
    });

    m_grWydp = new DataGrid(m_tsPozycje);
    m_grWydp->setObjectName(QStringLiteral("grWydp"));
    m_grWydp->setDataset(m_ds.qrWydP);
    layout->addWidget(m_grWydp, 1);
    m_grWydpZwrot = new DataGrid(m_tsPozycje);
    m_grWydpZwrot->setObjectName(QStringLiteral("grWydp_zwrot"));
    m_grWydpZwrot->setDataset(m_ds.qrWydP_zwrot);
    layout->addWidget(m_grWydpZwrot, 1);
    setGridDataset(m_grWydp, m_ds.qrWydP);
    connect(m_grWydpZwrot, &DataGrid::titleClicked, this, [this](const QString& field) {
        m_filterColumn = field;
        m_edFiltr->setFocus();
        m_lbBarcodeJest->setText(
            field.compare(u"BARCODE", Qt::CaseInsensitive) == 0 ? DictionaryList::notFoundText : QString());
    });
}

void TfrmWyd::buildBottom()
{
    auto* strip = new QHBoxLayout;
    auto* btnAutoryzacja = new QPushButton(QStringLiteral("Autoryzacja"), mainPanel());
    btnAutoryzacja->setObjectName(QStringLiteral("btnAutoryzacja"));
    btnAutoryzacja->setAutoDefault(false);
    m_buttons.insert(btnAutoryzacja->objectName(), btnAutoryzacja);
    connect(btnAutoryzacja, &QPushButton::clicked, this, &TfrmWyd::authorize);
    strip->addWidget(btnAutoryzacja);
    m_lblFiltr = new QLabel(QStringLiteral("Wyszukaj"), mainPanel());
    m_edFiltr = new QLineEdit(mainPanel());
    m_edFiltr->setObjectName(QStringLiteral("edFiltr"));
    m_lbBarcodeJest = new QLabel(mainPanel());
    m_lbBarcodeJest->setObjectName(QStringLiteral("lbBarcodeJest"));
    m_lbBarcodeJest->setStyleSheet(QStringLiteral("color: red; font-weight: bold"));
    strip->addWidget(m_lblFiltr);
    strip->addWidget(m_edFiltr, 1);
    strip->addWidget(m_lbBarcodeJest);
    static_cast<QVBoxLayout*>(mainPanel()->layout())->addLayout(strip);
    connect(m_edFiltr, &QLineEdit::textEdited, this, [this](const QString& text) {
        const QString upper = text.toUpper();
        if (upper != text)
            m_edFiltr->setText(upper);
        applyFilter(upper);
    });
    okButton()->setToolTip(QStringLiteral("Zapisz dokument (F10)"));
}

// The layout of the kind: the rows of the header, the pages and the line editors it shows.
void TfrmWyd::applyKindLayout()
{
    const DocumentKind& k = *m_kind;
    const bool returns = k.code == u"Z";
    const bool receipt = k.code == u"P";
    const bool rental = k.shows(FieldUmowa);
    for (const FormField& f : headerFields())
        if (f.group != 0)
            setRowShown(control(QString::fromLatin1(f.column)), k.shows(HeaderField(f.group)));
    if (k.code == u"L") {
        setRowLabel(control(QStringLiteral("NR_PRZYCHODU")), QStringLiteral("Nr LT lub innego dokumentu"));
        setRowLabel(control(QStringLiteral("CEL")), QStringLiteral("Powód likwidacji  "));
        control(QStringLiteral("CEL"))->setMinimumHeight(160);
    }
    // A return shows its place once the employee is chosen.
    if (returns)
        setRowShown(control(QStringLiteral("MIEJSCE_PK")), false);
    m_edNazwisko->setReadOnly(receipt || returns);
    m_pcWyd->setTabVisible(ContractPage, rental);
    m_chbCreateLikwidacja->setVisible(returns);
    m_buttons.value(QStringLiteral("btnCreateWyd"))->setVisible(k.code == u"R");
    m_buttons.value(QStringLiteral("btnMiejsca"))->setVisible(!returns);
    for (const char* b : {"btnFaktura", "btnNowaFaktura", "btnParagon"})
        m_buttons.value(QString::fromLatin1(b))->setVisible(rental);
    m_chkDrukowacCeny->setVisible(m_valueRecords && !rental && k.code != u"R");
    m_chkDrukowacCeny->setChecked(m_valueRecords);
    m_buttons.value(QStringLiteral("btnKolektor"))->setEnabled(false); // until the data-exchange work
    const bool authorizationKind =
        k.code == u"W" || k.code == u"PZK" || k.code == u"Y" || k.code == u"Z" || k.code == u"V";
    m_buttons.value(QStringLiteral("btnAutoryzacja"))
        ->setVisible((m_authorizationMode == u"T" || m_authorizationMode == u"P") && authorizationKind);

    // Lines page.
    m_grWydp->setVisible(!returns);
    m_grWydpZwrot->setVisible(returns);
    for (QWidget* w : {static_cast<QWidget*>(m_lblFiltr), static_cast<QWidget*>(m_edFiltr),
                       static_cast<QWidget*>(m_lbBarcodeJest)})
        w->setVisible(returns);
    m_buttons.value(QStringLiteral("btnAddAllZwrot"))->setVisible(returns);
    m_buttons.value(QStringLiteral("btnDodaj"))->setVisible(!returns);
    m_buttons.value(QStringLiteral("btnDodajNarz"))->setVisible(receipt || (k.code == u"W" && m_belowStock));
    setRowShown(m_edZwraca, returns);
    setRowShown(m_edLiczbaDni, false);
    for (const FormField& f : lineFields()) {
        bool shown = false;
        switch (f.group) {
        case IssueQty:
            shown = k.isOutgoing();
            break;
        case ReceiptQty:
            shown = receipt;
            break;
        case ReceiptPrice:
            shown = receipt;
            break;
        case Rental:
            shown = rental;
            break;
        default:
            break;
        }
        setRowShown(m_lineFields.control(QString::fromLatin1(f.column)), shown);
    }
    setRowShown(m_cbCennik, rental);
    if (!k.lineLabel.isEmpty())
        setRowLabel(m_lineFields.control(QStringLiteral("ROZCHOD")), k.lineLabel + QStringLiteral("  "));
}

// ---- Showing and activation ------------------------------------------------------------------------

void TfrmWyd::openLists()
{
    db::Session& s = session();
    db::Transaction& tr = transaction();
    try {
        m_latestDate =
            db::documents::latestDocumentDate(tr, s.warehouseKey, *m_kind).value_or(QDate::currentDate());
    } catch (const db::DbError& e) {
        messages().error(e.message());
        m_latestDate = QDate::currentDate();
    }
    m_ds.qrWyd->setParam(QStringLiteral("MAG_PK"), s.warehouseKey);
    if (m_kind->code != u"MM-")
        m_ds.qrWyd->setParam(QStringLiteral("ROK"), s.year);
    m_ds.qrMagazyn->setParam(QStringLiteral("MAG_PK"), s.warehouseKey);
    m_ds.qrNarz->setParam(QStringLiteral("MAG_PK"), s.warehouseKey);
    m_ds.qrNarzSkladane->setParam(QStringLiteral("MAG_PK"), s.warehouseKey);
    if (m_kind->code != u"P") {
        m_ds.qrNarz->setParam(QStringLiteral("W"),
                              m_valueRecords ? QStringLiteral("T") : QStringLiteral("N"));
        m_ds.qrNarz->setParam(QStringLiteral("Z"), m_belowStock ? QStringLiteral("T") : QStringLiteral("N"));
    }
    reloadReturnPlaces();
    try {
        for (db::Dataset* ds : {m_ds.qrMiejsce, m_ds.qrMagazyn, m_ds.qrZlecenie, m_ds.qrMPK, m_ds.qrKont})
            ds->open();
        if (m_kind->shows(FieldUmowa)) {
            m_ds.qrSposobZap->open();
            m_ds.qrNajem_Ceny->open();
            fillPriceLists();
        }
        m_ds.qrWyd->open();
        // The latest documents, without reading the whole year's list (0.7 s for 45 000 issues).
        m_ds.qrWyd->lastPage();
    } catch (const db::DbError& e) {
        messages().error(e.message());
    }
}

void TfrmWyd::firstShown()
{
    TfrmMoja::firstShown();
    openLists();
    startNewHeader();
    // The bars serve the header until the lines page is shown.
    m_ubWyd->setDataset(m_ds.qrWyd);
    m_sbWyd->setDataset(m_ds.qrWyd);
    m_nbWyd->setDataset(m_ds.qrWyd);
    updateControls();
    statusBar()->showMessage(QStringLiteral(" pozycji:  %1").arg(m_ds.qrWyd->recordCount()));
    if (m_newKey.isValid()) {
        m_pcWyd->setCurrentWidget(m_tsDane);
        (m_edNazwisko->isReadOnly() ? static_cast<QWidget*>(m_buttons.value(QStringLiteral("btnSlKont")))
                                    : static_cast<QWidget*>(m_edNazwisko))
            ->setFocus();
    } else {
        m_changingPage = true;
        m_pcWyd->setCurrentWidget(m_tsPrzegladanie);
        m_changingPage = false;
        m_lastPage = ListPage;
        m_grWyd->setFocus();
    }
}

void TfrmWyd::startNewHeader()
{
    if (m_access.preventInsert)
        return;
    if (!m_ds.qrWyd->insert()) {
        messages().error(m_ds.qrWyd->lastErrorText());
        return;
    }
    m_newKey = m_ds.qrWyd->keyValue();
    fillPlaceDefault();
}

// A new header takes the place -1 when the list has it, else the first place (returns wait for
// the employee).
void TfrmWyd::fillPlaceDefault()
{
    if (m_kind->code == u"Z" || !m_kind->shows(FieldMiejsce))
        return;
    db::Dataset* places = m_ds.qrMiejsce;
    QVariant chosen = -1;
    bool hasMinusOne = false;
    places->fetchAll();
    for (int r = 0; r < places->rowCount(); ++r)
        if (places->value(r, QStringLiteral("MIEJSCE_PK")).toInt() == -1)
            hasMinusOne = true;
    if (!hasMinusOne && places->rowCount() > 0)
        chosen = places->value(0, QStringLiteral("MIEJSCE_PK"));
    m_ds.qrWyd->setValue(QStringLiteral("MIEJSCE_PK"), chosen);
}

void TfrmWyd::reloadReturnPlaces()
{
    if (m_kind->code != u"Z")
        return;
    const QVariant kont = m_ds.qrWyd->isOpen() ? m_ds.qrWyd->value(QStringLiteral("KONT_PK")) : QVariant();
    m_ds.qrMiejsce->setParam(QStringLiteral("KONT_PK"), kont.isNull() ? 0 : kont.toInt());
    m_ds.qrMiejsce->setParam(QStringLiteral("MAG_PK"), session().warehouseKey);
    if (m_ds.qrMiejsce->isOpen())
        m_ds.qrMiejsce->refresh();
}

// ---- The party -------------------------------------------------------------------------------------

bool TfrmWyd::headerEditing() const
{
    return editing(m_ds.qrWyd);
}

void TfrmWyd::takeParty(const db::documents::Party& party)
{
    db::Dataset* h = m_ds.qrWyd;
    if (h->state() == State::Browse && !h->edit())
        return;
    h->setValue(QStringLiteral("KONT_PK"), party.kontPk);
    if (m_kind->shows(FieldMpk) && party.mpkPk.isValid() && !party.mpkPk.isNull())
        h->setValue(QStringLiteral("MPK_PK"), party.mpkPk);
    m_edNazwisko->setText(party.name);
    m_edNazwisko->setModified(false);
    m_edAdres->setText(party.address);
    m_badge = party.badge;
    if (m_kind->code == u"Z") {
        if (m_loansLoaded && isNewDocumentShown()) {
            // The outstanding loans shown were another party's: read again on the lines page.
            try {
                db::documents::discardOutstandingLoans(transaction(), h->keyValue().toInt());
            } catch (const db::DbError& e) {
                messages().error(e.message());
            }
            m_loansLoaded = false;
        }
        h->setValue(QStringLiteral("MIEJSCE_PK"), 0);
        reloadReturnPlaces();
        setRowShown(control(QStringLiteral("MIEJSCE_PK")), true);
        db::Dataset* places = m_ds.qrMiejsce;
        places->fetchAll();
        if (places->rowCount() == 1)
            h->setValue(QStringLiteral("MIEJSCE_PK"), places->value(0, QStringLiteral("MIEJSCE_PK")));
    }
    if (m_kind->shows(FieldUmowa)) {
        // The party's price list prices the lines from now on.
        setPriceList(party.priceList);
        m_priceListDocument = h->keyValue();
        lookUpRentalPrice();
    }
    if (QWidget* date = control(QStringLiteral("DATA")))
        date->setFocus();
}

bool TfrmWyd::pickParty()
{
    if (!headerEditing() && !(m_ds.qrWyd->state() == State::Browse && m_mayEdit))
        return false;
    if (!m_dictKont->Execute())
        return false;
    try {
        if (auto p = db::documents::findParty(transaction(),
                                              m_ds.qrKont->value(QStringLiteral("KONT_PK")).toInt())) {
            takeParty(*p);
            return true;
        }
    } catch (const db::DbError& e) {
        messages().error(e.message());
    }
    return false;
}

bool TfrmWyd::openEmployeeRegistry()
{
    if (!headerEditing())
        return false;
    int key = 0;
    if (m_registry) {
        key = m_registry(*this);
    } else {
        // The registry frees itself when it closes: the person is read while it accepts.
        auto* registry = new TfrmKarKont1(session(), this);
        connect(registry, &QDialog::accepted, this, [registry, &key] { key = registry->LastEmployeeKey; });
        registry->exec();
    }
    if (key == 0)
        return false;
    try {
        if (auto p = db::documents::findParty(transaction(), key)) {
            takeParty(*p);
            return true;
        }
    } catch (const db::DbError& e) {
        messages().error(e.message());
    }
    return false;
}

void TfrmWyd::badgeRead(const QString& code, bool reportUnknown)
{
    const QString c = m_kind->code;
    const bool readerKind = c == u"W" || c == u"Z" || c == u"V" || c == u"PZK";
    if (!readerKind || m_pcWyd->currentWidget() != m_tsDane)
        return;
    if (!headerEditing() && !(m_ds.qrWyd->state() == State::Browse && m_mayEdit))
        return;
    try {
        if (auto p = db::documents::findPartyByBadge(transaction(), code.trimmed())) {
            takeParty(*p);
            return;
        }
    } catch (const db::DbError& e) {
        messages().error(e.message());
        return;
    }
    if (reportUnknown)
        messages().warning(kUnknownBadge);
}

// "+ Miejsce": the places registry as a picker. Its changes are committed by the registry itself,
// so the list is re-read after OK; the place chosen there becomes the document's while its header
// is typed. Returns take their places from the employee's loans.
void TfrmWyd::addPlace()
{
    if (m_kind->code == u"Z")
        return;
    auto* registry = new TfrmKarMiejsce(session(), this);
    registry->setSlownik(true);
    // The registry frees itself when it closes: its choice is read while it accepts.
    QVariant chosen;
    connect(registry, &QDialog::accepted, this, [registry, &chosen] {
        if (!registry->dataset()->isEmpty())
            chosen = registry->dataset()->keyValue();
    });
    if (registry->exec() != QDialog::Accepted)
        return;
    try {
        m_ds.qrMiejsce->refresh();
    } catch (const db::DbError& e) {
        messages().error(e.message());
        return;
    }
    if (chosen.isValid() && !chosen.isNull() && headerEditing() && m_ds.qrMiejsce->locateKey(chosen))
        m_ds.qrWyd->setValue(QStringLiteral("MIEJSCE_PK"), chosen);
}

// ---- Header states and values --------------------------------------------------------------------

void TfrmWyd::headerStateChanged()
{
    // The place list shows the header state by its colour.
    if (QWidget* places = control(QStringLiteral("MIEJSCE_PK"))) {
        QString colour;
        switch (m_ds.qrWyd->state()) {
        case State::Search:
            colour = QStringLiteral("aqua");
            break;
        case State::Edit:
            colour = QStringLiteral("yellow");
            break;
        case State::Insert:
            colour = QStringLiteral("lime");
            break;
        default:
            break;
        }
        places->setStyleSheet(colour.isEmpty() ? QString()
                                               : QStringLiteral("QComboBox { background: %1; }").arg(colour));
    }
    m_previousDate = m_ds.qrWyd->value(QStringLiteral("DATA")).toDate();
    updateControls();
}

void TfrmWyd::headerValueChanged(int column)
{
    db::Dataset* h = m_ds.qrWyd;
    if (m_kind->code == u"Z" && m_loansLoaded && isNewDocumentShown() &&
        h->columnName(column).compare(u"MIEJSCE_PK", Qt::CaseInsensitive) == 0) {
        // Another place: its outstanding loans are read again on the lines page.
        try {
            db::documents::discardOutstandingLoans(transaction(), h->keyValue().toInt());
            m_loansLoaded = false;
        } catch (const db::DbError& e) {
            messages().error(e.message());
        }
    }
    if (m_settingDate || h->columnName(column).compare(u"DATA", Qt::CaseInsensitive) != 0)
        return;
    const QDate date = h->value(column).toDate();
    if (!date.isValid())
        return;
    QDate restore;
    if (h->state() == State::Insert && date < m_latestDate)
        restore = m_latestDate;
    else if (h->state() == State::Edit && date != m_previousDate && date < m_latestDate)
        restore = m_previousDate;
    if (restore.isValid() && !messages().confirm(kEarlierDate, kDateTitle)) {
        m_settingDate = true;
        h->setValue(QStringLiteral("DATA"), restore);
        m_settingDate = false;
        return;
    }
    m_previousDate = date;
    if (h->state() == State::Insert && !control(QStringLiteral("TERMIN"))->isHidden()) {
        // The deadline follows the date while the document is new.
        const QDate termin = h->value(QStringLiteral("TERMIN")).toDate();
        if (!termin.isValid() || termin < date)
            h->setValue(QStringLiteral("TERMIN"), date);
    }
}

bool TfrmWyd::isNewDocumentShown() const
{
    return m_newKey.isValid() && m_ds.qrWyd->isOpen() && m_ds.qrWyd->keyValue() == m_newKey;
}

bool TfrmWyd::linesEditable() const
{
    if (m_ds.qrWyd->value(QStringLiteral("RODZAJ")).toString() == u"MM+")
        return false;
    return isNewDocumentShown() || m_mayEdit;
}

// Shows or hides the editing controls: a document the operator may not change is only read.
void TfrmWyd::updateControls()
{
    if (!m_ds.qrWyd->isOpen())
        return;
    const bool isNew = isNewDocumentShown();
    // A generated MM+ follows its MM-: read only for everyone.
    const bool derived = m_ds.qrWyd->value(QStringLiteral("RODZAJ")).toString().trimmed() == u"MM+";
    const bool editable = (isNew || m_mayEdit) && !derived;
    const bool lines = linesEditable();
    m_ds.qrWyd->setPreventEdit(!editable);
    m_ds.qrWyd->setPreventDelete(derived || !m_access.editButtons);
    if (m_kind->shows(FieldDoMag))
        setRowLabel(control(QStringLiteral("DOMAG_PK")),
                    derived ? QStringLiteral("Magazyn źródłowy  ") : QStringLiteral("Magazyn docelowy  "));
    m_ds.qrWydP->setPreventInsert(!lines);
    m_ds.qrWydP->setPreventEdit(!lines);
    m_ds.qrWydP->setPreventDelete(!lines);
    // Read-only view: every control that changes the document is hidden.
    for (const char* b : {"btnSlKont", "btnKarKont", "btnPozycje", "btnOdbiorca"})
        if (QPushButton* button = m_buttons.value(QString::fromLatin1(b)))
            button->setVisible(editable);
    const bool rental = m_kind->shows(FieldUmowa);
    for (const char* b : {"btnFaktura", "btnNowaFaktura"})
        m_buttons.value(QString::fromLatin1(b))->setVisible(rental && editable);
    if (!editable)
        m_buttons.value(QStringLiteral("btnKolektor"))->setEnabled(false);
    m_edZwraca->setReadOnly(!lines);
    m_buttons.value(QStringLiteral("btnDodaj"))->setVisible(lines && m_kind->code != u"Z");
    m_buttons.value(QStringLiteral("btnDodajNarz"))
        ->setVisible(lines && (m_kind->code == u"P" || (m_kind->code == u"W" && m_belowStock)));
    m_buttons.value(QStringLiteral("btnAddAllZwrot"))->setVisible(lines && m_kind->code == u"Z");
    m_buttons.value(QStringLiteral("btnNarz"))->setVisible(lines && m_kind->code == u"MM-");
    m_cbCennik->setEnabled(lines);
    m_ubWyd->setVisible(editable);
    const bool browsing = m_ds.qrWyd->state() == State::Browse && !m_ds.qrWyd->isEmpty();
    const bool searching = m_ds.qrWyd->state() == State::Search;
    m_buttons.value(QStringLiteral("btnDrukuj"))->setEnabled((browsing && !isNew) || searching);
    m_buttons.value(QStringLiteral("btnCreateWyd"))
        ->setEnabled(m_kind->code == u"R" && browsing && !isNew && m_pcWyd->currentIndex() <= HeaderPage);
    // The party's name and address of a browsed header.
    if (!headerEditing() || !isNew) {
        m_edNazwisko->setText(m_ds.qrWyd->value(QStringLiteral("NAZWISKO")).toString());
        m_edAdres->setText(m_ds.qrWyd->value(QStringLiteral("ADRES")).toString());
    }
    // OK saves a new document of an authorized kind only through "Autoryzacja".
    QPushButton* auth = m_buttons.value(QStringLiteral("btnAutoryzacja"));
    const bool demanded = authorizationDemanded();
    auth->setEnabled(demanded && m_pcWyd->currentIndex() == LinesPage);
    okButton()->setEnabled(!m_saving && !(demanded && m_pcWyd->currentIndex() == LinesPage));
}

bool TfrmWyd::authorizationDemanded() const
{
    const QString c = m_kind->code;
    return (m_authorizationMode == u"T" || m_authorizationMode == u"P") &&
           (c == u"W" || c == u"PZK" || c == u"Z" || c == u"V") && isNewDocumentShown();
}

// ---- Pages ----------------------------------------------------------------------------------------

QWidget* TfrmWyd::page(const QString& objectName) const
{
    for (QWidget* p : {m_tsPrzegladanie, m_tsDane, m_tsWynajmu, m_tsPozycje})
        if (p->objectName() == objectName)
            return p;
    return nullptr;
}

bool TfrmWyd::goToPage(int index)
{
    m_pcWyd->setCurrentIndex(index);
    return m_pcWyd->currentIndex() == index;
}

// The checks of leaving the header, in their order; a refusal returns to the header page.
bool TfrmWyd::checkLeavingHeader()
{
    db::Dataset* h = m_ds.qrWyd;
    if (!editing(h))
        return true;
    h->takePendingInput();
    const QVariant kont = h->value(QStringLiteral("KONT_PK"));
    if (kont.isNull() || !kont.isValid()) {
        messages().warning(kNoParty, kAttention);
        m_edNazwisko->isReadOnly() ? m_buttons.value(QStringLiteral("btnSlKont"))->setFocus()
                                   : m_edNazwisko->setFocus();
        return false;
    }
    QWidget* places = control(QStringLiteral("MIEJSCE_PK"));
    const QVariant place = h->value(QStringLiteral("MIEJSCE_PK"));
    const bool placeShown = m_kind->shows(FieldMiejsce) && (m_kind->code != u"Z" || !kont.isNull());
    if (placeShown && (place.isNull() || place.toInt() == 0)) {
        messages().warning(kNoPlace, kAttention);
        places->setFocus();
        return false;
    }
    if (m_kind->shows(FieldDoMag) && h->value(QStringLiteral("DOMAG_PK")).isNull()) {
        messages().warning(kNoWarehouse, kAttention);
        control(QStringLiteral("DOMAG_PK"))->setFocus();
        return false;
    }
    return postHeader();
}

bool TfrmWyd::postHeader()
{
    db::Dataset* h = m_ds.qrWyd;
    if (!editing(h))
        return true;
    if (h->value(QStringLiteral("KONT_PK")).isNull()) {
        messages().warning(kNoParty, kAttention);
        return false;
    }
    const QDate date = h->value(QStringLiteral("DATA")).toDate();
    if (h->state() == State::Edit) {
        // A numbered document stays in its year's series.
        QString refusal;
        try {
            refusal = db::documents::yearChangeRefusal(transaction(), h->keyValue().toInt(), date);
        } catch (const db::DbError& e) {
            refusal = e.message();
        }
        if (!refusal.isEmpty()) {
            messages().warning(refusal, kAttention);
            control(QStringLiteral("DATA"))->setFocus();
            return false;
        }
    }
    h->setValue(QStringLiteral("MAG_PK"), session().warehouseKey);
    if (date.isValid())
        h->setValue(QStringLiteral("ROK"), date.year());
    if (!h->post()) {
        messages().error(h->lastErrorText());
        return false;
    }
    // The rental contract exists with its header.
    if (m_kind->shows(FieldUmowa)) {
        db::Dataset* c = m_ds.qrNajem_Umowy;
        if (!c->isOpen())
            c->open();
        if (c->isEmpty() && c->insert()) {
            c->setValue(QStringLiteral("WYD_PK"), h->keyValue());
            c->setValue(QStringLiteral("TERMIN_ZAP"), QDate::currentDate());
        }
        if (editing(c)) {
            if (c->value(QStringLiteral("KAUCJA")).isNull())
                c->setValue(QStringLiteral("KAUCJA"), QVariant::fromValue(Decimal::fromInt(0)));
            if (!c->post()) {
                messages().error(c->lastErrorText());
                return false;
            }
        }
    }
    return true;
}

void TfrmWyd::pageChanged(int index)
{
    if (m_changingPage)
        return;
    const int from = m_lastPage;
    const auto back = [this, from] {
        m_changingPage = true;
        m_pcWyd->setCurrentIndex(from == LinesPage ? LinesPage : HeaderPage);
        m_changingPage = false;
    };
    if (from == LinesPage && index != LinesPage && editing(m_ds.qrWydP) && !postLine()) {
        back();
        return;
    }
    if ((from == HeaderPage || from == ContractPage || from == ListPage) && index != from &&
        index != HeaderPage) {
        if (!checkLeavingHeader()) {
            m_changingPage = true;
            m_pcWyd->setCurrentIndex(HeaderPage);
            m_changingPage = false;
            m_lastPage = HeaderPage;
            return;
        }
    }
    if (index == ContractPage && m_kind->shows(FieldUmowa)) {
        db::Dataset* c = m_ds.qrNajem_Umowy;
        if (c->state() == State::Browse && !c->isEmpty() && (m_mayEdit || isNewDocumentShown()))
            c->edit();
        if (QWidget* w = m_contractFields.control(QStringLiteral("ZAMOWIENIE")))
            w->setFocus();
    }
    m_lastPage = index;
    const bool lines = index == LinesPage;
    db::Dataset* served = lines ? m_ds.qrWydP : m_ds.qrWyd;
    m_ubWyd->setDataset(served);
    m_nbWyd->setDataset(lines ? (m_kind->code == u"Z" ? m_ds.qrWydP_zwrot : m_ds.qrWydP) : m_ds.qrWyd);
    m_sbWyd->setDataset(lines ? nullptr : m_ds.qrWyd);
    m_ubWyd->setEnabled(index != ContractPage);
    if (lines) {
        m_ubWyd->setButtons(
            UpdateBar::Buttons(UpdateBar::Edit | UpdateBar::Delete | UpdateBar::Post | UpdateBar::Cancel));
        try {
            if (!m_ds.qrWydP->isOpen())
                m_ds.qrWydP->open();
            if (m_kind->code == u"Z" && isNewDocumentShown() && !m_loansLoaded) {
                db::Dataset* h = m_ds.qrWyd;
                const QVariant place = h->value(QStringLiteral("MIEJSCE_PK"));
                db::documents::loadOutstandingLoans(
                    transaction(), h->keyValue().toInt(), h->value(QStringLiteral("KONT_PK")).toInt(),
                    session().warehouseKey,
                    place.isNull() ? std::nullopt : std::optional<int>(place.toInt()));
                m_loansLoaded = true;
            }
            if (m_kind->shows(FieldUmowa) && m_priceListDocument != m_ds.qrWyd->keyValue()) {
                // A document shown again prices its lines from its party's list until another
                // list is chosen.
                const auto party = db::documents::findParty(
                    transaction(), m_ds.qrWyd->value(QStringLiteral("KONT_PK")).toInt());
                setPriceList(party ? party->priceList : QVariant());
                m_priceListDocument = m_ds.qrWyd->keyValue();
            }
            if (m_kind->code == u"Z") {
                m_ds.qrWydP_zwrot->isOpen() ? m_ds.qrWydP_zwrot->refresh() : m_ds.qrWydP_zwrot->open();
                m_filterColumn = m_grWydpZwrot->firstVisibleField();
                m_edZwraca->setFocus();
            } else {
                m_buttons.value(QStringLiteral("btnDodaj"))->setFocus();
            }
        } catch (const db::DbError& e) {
            messages().error(e.message());
        }
    } else {
        m_ubWyd->setButtons(m_access.editButtons ? UpdateBar::Buttons(UpdateBar::Edit | UpdateBar::Delete |
                                                                      UpdateBar::Post | UpdateBar::Cancel)
                                                 : UpdateBar::Buttons(UpdateBar::Cancel));
    }
    if (index == ListPage)
        applyReadOnlyView();
    updateControls();
}

// The list shows a document the operator may not change: what is pending in the transaction is
// undone, keeping the transaction, and the editing controls are hidden (updateControls). The
// operator's own new document is kept: it is saved with OK or thrown away with Cancel.
void TfrmWyd::applyReadOnlyView()
{
    db::Dataset* h = m_ds.qrWyd;
    if (m_mayEdit || !h->isOpen() || h->state() == State::Search || h->isEmpty() || isNewDocumentShown())
        return;
    if (editing(h))
        h->cancel();
    if (editing(m_ds.qrNajem_Umowy))
        m_ds.qrNajem_Umowy->cancel();
    if (m_newKey.isValid() && m_newStored)
        return;
    try {
        transactionLink().rollbackRetaining();
        m_removedTools.clear();
        h->refresh();
    } catch (const db::DbError& e) {
        messages().error(e.message());
    }
}

// ---- Searching headers ----------------------------------------------------------------------------

// The number is never typed, but it is what a document is looked for by.
void TfrmWyd::setNumberSearchable(bool searchable)
{
    QWidget* number = control(QStringLiteral("DOKUMENT"));
    if (DataLink* link = DataLink::of(number))
        link->setSearchable(searchable);
    number->setFocusPolicy(searchable ? Qt::StrongFocus : Qt::NoFocus);
}

void TfrmWyd::headerSearchActed(int button)
{
    if (button == SearchBar::Search) {
        setNumberSearchable(true);
        control(QStringLiteral("DOKUMENT"))->setFocus();
    } else if (button == SearchBar::Apply) {
        m_sbWyd->count(); // " Znaleziono pozycji:  " and the count
    }
}

void TfrmWyd::updateBarActed(int button)
{
    setNumberSearchable(false);
    try {
        statusBar()->showMessage(QStringLiteral(" pozycji:  %1").arg(m_ds.qrWyd->recordCount()));
    } catch (const db::DbError& e) {
        messages().error(e.message());
    }
    if (button == UpdateBar::Cancel && m_ubWyd->dataset() == m_ds.qrWyd &&
        m_pcWyd->currentIndex() != LinesPage)
        applyReadOnlyView();
}

// ---- Lines ----------------------------------------------------------------------------------------

QWidget* TfrmWyd::quantityEditor() const
{
    return m_lineFields.control(m_kind->isOutgoing() ? QStringLiteral("ROZCHOD")
                                                     : QStringLiteral("PRZYCHOD"));
}

void TfrmWyd::lineChanged()
{
    m_lblNarzedzie->setText(m_ds.qrWydP->value(QStringLiteral("NAZWA")).toString());
}

bool TfrmWyd::addLine()
{
    if (m_kind->code == u"Z")
        return false;
    if (m_pcWyd->currentIndex() != LinesPage && !goToPage(LinesPage))
        return false;
    if (!linesEditable())
        return false;
    if (editing(m_ds.qrWydP) && !postLine())
        return false;
    const bool twoLists = m_kind->assembledList;
    bool assembled = false;
    if (!pickTool(twoLists, &assembled))
        return false;
    db::Dataset* picker = assembled ? m_ds.qrNarzSkladane : m_ds.qrNarz;
    const int narzPk = picker->value(QStringLiteral("NARZ_PK")).toInt();
    db::Transaction& tr = transaction();
    const int wydPk = m_ds.qrWyd->keyValue().toInt();
    try {
        if (!db::documents::toolExists(tr, narzPk)) {
            messages().warning(twoLists ? kToolGoneTwoLists : kToolGone);
            return false;
        }
        if (assembled ||
            (picker->value(QStringLiteral("SKLADANE")).toString() == u"T" && m_kind->isOutgoing())) {
            const auto r = db::documents::explodeAssembledTool(tr, wydPk, narzPk, session().warehouseKey,
                                                               m_valueRecords);
            if (!r.ok)
                messages().warning(QString::fromUtf8(kAssembledToolRefusal),
                                   QStringLiteral("Brak narzędzia"));
            m_ds.qrWydP->refresh();
            return !r.lines.isEmpty();
        }
    } catch (const db::DbError& e) {
        messages().error(e.message());
        return false;
    }
    db::Dataset* lines = m_ds.qrWydP;
    if (!lines->insert()) {
        messages().error(lines->lastErrorText());
        return false;
    }
    lines->setValue(QStringLiteral("WYD_PK"), wydPk);
    const bool scanned = m_dictNarz->lastPickByBarcode();
    takePickedTool();
    m_scannedLine = scanned && editing(lines) ? lines->keyValue() : QVariant();
    return true;
}

void TfrmWyd::markPickerStale()
{
    m_pickerStale = true;
}

bool TfrmWyd::pickTool(bool twoLists, bool* assembled)
{
    *assembled = false;
    try {
        // The picker shows its first rows: the list is read again from its start (one page) when
        // lines changed since it was read (the balances it shows), or after a while (other
        // workstations), never searched for the row it was on. The assembled tools hold no stock:
        // read once per screen.
        if (!m_ds.qrNarz->isOpen() || m_pickerStale || m_pickerRead.hasExpired(kPickerFreshMs)) {
            m_ds.qrNarz->open();
            m_pickerStale = false;
            m_pickerRead.start();
        }
        if (twoLists && !m_ds.qrNarzSkladane->isOpen())
            m_ds.qrNarzSkladane->open();
    } catch (const db::DbError& e) {
        messages().error(e.message());
        return false;
    }
    if (!twoLists)
        return m_dictNarz->Execute();
    int list = 1;
    if (!m_dictNarz->ExecuteExt(QStringLiteral("Narzędzia"), QStringLiteral("Narzędzia składane"), &list))
        return false;
    *assembled = list == 2;
    return true;
}

void TfrmWyd::takePickedTool()
{
    db::Dataset* picker = m_ds.qrNarz;
    db::Dataset* lines = m_ds.qrWydP;
    lines->setValue(QStringLiteral("NARZ_PK"), picker->value(QStringLiteral("NARZ_PK")));
    const QVariant lot = picker->value(QStringLiteral("WYDP_PK_ZAKUP"));
    if (!lot.isNull())
        lines->setValue(QStringLiteral("WYDP_PK_ZAKUP"), lot);
    const QVariant price = picker->value(QStringLiteral("CENA"));
    if (!price.isNull())
        lines->setValue(QStringLiteral("CENA_ZAKUPU"), price);
    m_justPicked = true;
    m_lblNarzedzie->setText(picker->value(QStringLiteral("NAZWA")).toString());
    if (m_kind->shows(FieldUmowa)) {
        // A rental line starts with one piece (none without stock), is priced from the list and
        // posted; the rental quantity is typed next.
        const bool inStock = decimalValue(picker->value(QStringLiteral("STAN"))) >= Decimal::fromInt(1);
        lines->setValue(QStringLiteral("ROZCHOD"), QVariant::fromValue(Decimal::fromInt(inStock ? 1 : 0)));
        lookUpRentalPrice();
        if (!editing(lines)) {
            if (auto* q = qobject_cast<QLineEdit*>(m_lineFields.control(QStringLiteral("NAJEM_ILOSC")))) {
                q->setFocus();
                q->selectAll();
            }
            return;
        }
    }
    // The line gets its quantity: an outgoing line one piece (none when the stock has none), posted
    // at once and kept in edit for the quantity typed next; an incoming one one piece, posted with
    // its price (posting a receipt line writes its price into the card).
    const QString column = m_kind->isOutgoing() ? QStringLiteral("ROZCHOD") : QStringLiteral("PRZYCHOD");
    if (m_kind->isOutgoing()) {
        const bool inStock = decimalValue(picker->value(QStringLiteral("STAN"))) >= Decimal::fromInt(1);
        lines->setValue(column, QVariant::fromValue(Decimal::fromInt(inStock ? 1 : 0)));
        if (inStock && postLine() && !lines->isEmpty())
            lines->edit();
    } else if (decimalValue(lines->value(column)).isZero()) {
        lines->setValue(column, QVariant::fromValue(Decimal::fromInt(1)));
    }
    if (auto* q = qobject_cast<QLineEdit*>(quantityEditor())) {
        q->setFocus();
        q->selectAll();
    }
}

bool TfrmWyd::changeLineTool()
{
    db::Dataset* lines = m_ds.qrWydP;
    if (!linesEditable() || m_pcWyd->currentIndex() != LinesPage || !lines->isOpen() || lines->isEmpty())
        return false;
    bool assembled = false;
    if (!pickTool(false, &assembled))
        return false;
    try {
        if (!db::documents::toolExists(transaction(),
                                       m_ds.qrNarz->value(QStringLiteral("NARZ_PK")).toInt())) {
            messages().warning(kToolGone);
            return false;
        }
    } catch (const db::DbError& e) {
        messages().error(e.message());
        return false;
    }
    if (lines->state() == State::Browse && !lines->edit()) {
        messages().error(lines->lastErrorText());
        return false;
    }
    takePickedTool();
    return true;
}

bool TfrmWyd::addNewTool()
{
    if (!linesEditable())
        return false;
    if (m_pcWyd->currentIndex() != LinesPage && !goToPage(LinesPage))
        return false;
    if (editing(m_ds.qrWydP) && !postLine())
        return false;
    QVariant key;
    if (m_newToolCard) {
        key = m_newToolCard(*this);
    } else {
        // The card frees itself when it closes: the new tool is read while it accepts.
        auto* card = new TfrmToolCard(session(), this);
        card->NewCardOnShow = true;
        connect(card, &QDialog::accepted, this, [card, &key] { key = card->LastToolKey; });
        card->exec();
    }
    if (!key.isValid() || key.isNull())
        return false;
    db::Dataset* lines = m_ds.qrWydP;
    if (!lines->insert())
        return false;
    lines->setValue(QStringLiteral("WYD_PK"), m_ds.qrWyd->keyValue());
    lines->setValue(QStringLiteral("NARZ_PK"), key);
    // One piece; an outgoing line is posted at once and kept in edit for the quantity typed next (a
    // receipt line waits for its price, which posting writes into the new card).
    const QString column = m_kind->isOutgoing() ? QStringLiteral("ROZCHOD") : QStringLiteral("PRZYCHOD");
    if (decimalValue(lines->value(column)).isZero())
        lines->setValue(column, QVariant::fromValue(Decimal::fromInt(1)));
    m_justPicked = true;
    if (m_kind->isOutgoing() && postLine() && !lines->isEmpty())
        lines->edit();
    if (auto* q = qobject_cast<QLineEdit*>(quantityEditor())) {
        q->setFocus();
        q->selectAll();
    }
    return true;
}

// The rules of the current line before it is posted, whatever posts it (Enter, the bar's post, F2,
// "Dodaj", a page change, OK): the quantity the kind moves is not negative, has at most three
// decimals and is above 0; on outgoing kinds with issuing below stock forbidden it is at most the
// stock (the stored quantity of the line counting as available), else it becomes 1 or 0 as the
// stock allows. The save checks every line again.
QString TfrmWyd::lineRefusal()
{
    db::Dataset* lines = m_ds.qrWydP;
    if (!editing(lines) || m_kind->code == u"Z")
        return {};
    const QString column = m_kind->isOutgoing() ? QStringLiteral("ROZCHOD") : QStringLiteral("PRZYCHOD");
    const Decimal q = decimalValue(lines->value(column));
    if (q.isNegative())
        return kNegative;
    if (hasMoreThanThreeDecimals(q))
        return kTooManyDecimals;
    const int narzPk = lines->value(QStringLiteral("NARZ_PK")).toInt();
    if (m_kind->isOutgoing() && !m_belowStock && narzPk != 0) {
        try {
            db::Transaction& tr = transaction();
            const QVariant lot = lines->value(QStringLiteral("WYDP_PK_ZAKUP"));
            std::optional<Decimal> stock;
            if (!m_valueRecords)
                stock = db::documents::toolBalance(tr, narzPk);
            else if (!lot.isNull())
                stock = db::documents::lotBalance(tr, narzPk, lot);
            std::optional<Decimal> stored;
            if (lines->state() == State::Edit)
                stored = db::documents::storedIssueQuantity(tr, lines->keyValue().toInt());
            const auto check = checkIssueQuantity(stock, stored, m_justPicked, q);
            if (check.refused) {
                lines->setValue(column, QVariant::fromValue(check.quantity));
                return QString::fromUtf8(kIssueQuantityRefusal);
            }
        } catch (const db::DbError& e) {
            return e.message();
        }
    }
    if (q.isZero())
        return QString::fromUtf8(stelmar::documents::kZeroQuantity) + u' ' +
               lines->value(QStringLiteral("NAZWA")).toString().trimmed();
    return {};
}

// The quantity typed on the current line, through the line's rules; a line with a quantity is
// posted.
bool TfrmWyd::takeQuantity()
{
    if (issueScannedFromLots())
        return true;
    return postLine();
}

// With value records a scanned tool whose typed quantity is more than its lot holds is issued from
// its lots oldest first; a lot chosen by hand stays that lot (its quantity is refused instead).
bool TfrmWyd::issueScannedFromLots()
{
    db::Dataset* lines = m_ds.qrWydP;
    if (!m_valueRecords || m_belowStock || !m_kind->isOutgoing() || !editing(lines) ||
        !m_scannedLine.isValid() || lines->keyValue() != m_scannedLine ||
        !lines->takePendingInput().isEmpty())
        return false;
    const Decimal q = decimalValue(lines->value(QStringLiteral("ROZCHOD")));
    const QVariant lot = lines->value(QStringLiteral("WYDP_PK_ZAKUP"));
    const int narzPk = lines->value(QStringLiteral("NARZ_PK")).toInt();
    if (lot.isNull() || narzPk == 0 || !(q > Decimal::fromInt(0)) || hasMoreThanThreeDecimals(q))
        return false;
    db::Transaction& tr = transaction();
    try {
        const bool stored = lines->state() == State::Edit;
        const Decimal own =
            stored ? db::documents::storedIssueQuantity(tr, lines->keyValue().toInt()).value_or(Decimal())
                   : Decimal();
        if (q <= db::documents::lotBalance(tr, narzPk, lot) + own ||
            q > db::documents::toolBalance(tr, narzPk) + own)
            return false; // the lot holds it, or nothing does: the line's own rule answers
        const std::optional<int> key = stored ? std::optional<int>(lines->keyValue().toInt()) : std::nullopt;
        lines->cancel();
        const auto r = db::documents::reallocateIssueLine(tr, key, m_ds.qrWyd->keyValue().toInt(), narzPk,
                                                          session().warehouseKey, q);
        m_scannedLine = QVariant();
        m_justPicked = false;
        lines->refresh();
        if (!r.lines.isEmpty())
            lines->locateKey(r.lines.last());
        return r.ok;
    } catch (const db::DbError& e) {
        messages().error(e.message());
        return false;
    }
}

bool TfrmWyd::postLine()
{
    db::Dataset* lines = m_ds.qrWydP;
    if (!editing(lines))
        return true;
    const bool receipt = m_kind->code == u"P";
    const Decimal price = decimalValue(lines->value(QStringLiteral("CENA_ZAKUPU")));
    if (!lines->post()) {
        // Another workstation may have deleted the tool record since it was picked.
        const int narzPk = lines->value(QStringLiteral("NARZ_PK")).toInt();
        bool gone = false;
        try {
            gone = narzPk != 0 && !db::documents::toolExists(transaction(), narzPk);
        } catch (const db::DbError&) {
        }
        if (gone) {
            messages().warning(kToolGone);
            lines->cancel();
            m_justPicked = false;
            return true;
        }
        // A refused line stays as typed, the focus on its quantity.
        const QString text = lines->lastErrorText();
        if (text == QString::fromUtf8(kIssueQuantityRefusal))
            messages().warning(text, QString::fromUtf8(kIssueQuantityRefusalTitle));
        else
            messages().warning(text);
        if (QWidget* editor = quantityEditor())
            editor->setFocus();
        return false;
    }
    m_justPicked = false;
    if (receipt) {
        try {
            const int key = lines->keyValue().toInt();
            db::documents::makeReceiptLineItsOwnLot(transaction(), key);
            db::documents::setReceiptPrice(transaction(), key, price);
        } catch (const db::DbError& e) {
            messages().error(e.message());
        }
    }
    const QVariant key = lines->keyValue();
    lines->refresh();
    lines->locateKey(key);
    return true;
}

bool TfrmWyd::deleteLine()
{
    if (m_ds.qrWydP->isEmpty() || !linesEditable())
        return false;
    m_ubWyd->setDataset(m_ds.qrWydP);
    const bool done = m_ubWyd->remove();
    if (m_pcWyd->currentIndex() != LinesPage)
        m_ubWyd->setDataset(m_ds.qrWyd);
    return done;
}

bool TfrmWyd::deleteDocument()
{
    if (m_ds.qrWyd->isEmpty() || editing(m_ds.qrWyd))
        return false;
    m_ubWyd->setDataset(m_ds.qrWyd);
    return m_ubWyd->remove();
}

// ---- Rental prices -----------------------------------------------------------------------------

void TfrmWyd::fillPriceLists()
{
    db::Dataset* lists = m_ds.qrNajem_Ceny;
    lists->fetchAll();
    m_cbCennik->clear();
    m_cbCennik->addItem(QStringLiteral(" "), QVariant());
    for (int r = 0; r < lists->rowCount(); ++r)
        m_cbCennik->addItem(lists->value(r, QStringLiteral("NAZWA")).toString(),
                            lists->value(r, QStringLiteral("NAJEM_CENY_PK")));
    setPriceList(m_priceList);
}

// The price list of the lines: shown in "Cennik  ", its unit beside "Ilość  ".
void TfrmWyd::setPriceList(const QVariant& najemCenyPk)
{
    const bool none = !najemCenyPk.isValid() || najemCenyPk.isNull();
    m_priceList = none ? QVariant() : QVariant(najemCenyPk.toInt());
    int index = 0;
    for (int i = 1; !none && i < m_cbCennik->count(); ++i)
        if (m_cbCennik->itemData(i).toInt() == m_priceList.toInt())
            index = i;
    m_cbCennik->setCurrentIndex(index);
    QString unit;
    db::Dataset* lists = m_ds.qrNajem_Ceny;
    for (int r = 0; !none && lists->isOpen() && r < lists->rowCount(); ++r)
        if (lists->value(r, QStringLiteral("NAJEM_CENY_PK")).toInt() == m_priceList.toInt())
            unit = lists->value(r, QStringLiteral("JEDNOSTKA")).toString();
    m_lblJednostkaNajmu->setText(unit);
}

void TfrmWyd::choosePriceList(int index)
{
    setPriceList(m_cbCennik->itemData(index));
    m_priceListDocument = m_ds.qrWyd->keyValue();
    lookUpRentalPrice();
}

// Prices the current rental line from the price list of the lines: the list's price of the
// line's tool, 0 when the list has none; the line takes the list. An empty deposit becomes 0; the
// line is posted (one still without a quantity stays being typed) and the lines are re-read.
void TfrmWyd::lookUpRentalPrice()
{
    db::Dataset* lines = m_ds.qrWydP;
    if (!m_kind->shows(FieldUmowa) || !linesEditable() || !lines->isOpen() ||
        (lines->isEmpty() && lines->state() != State::Insert))
        return;
    const int narzPk = lines->value(QStringLiteral("NARZ_PK")).toInt();
    if (narzPk == 0 || (lines->state() == State::Browse && !lines->edit()))
        return;
    try {
        lines->setValue(QStringLiteral("NAJEM_CENA"), QVariant::fromValue(Decimal::fromInt(0)));
        lines->setValue(QStringLiteral("NAJEM_CENY_PK"), m_priceList);
        if (m_priceList.isValid())
            if (const auto price = db::documents::rentalPrice(transaction(), m_priceList.toInt(), narzPk))
                lines->setValue(QStringLiteral("NAJEM_CENA"), QVariant::fromValue(*price));
    } catch (const db::DbError& e) {
        messages().error(e.message());
        return;
    }
    db::Dataset* contract = m_ds.qrNajem_Umowy;
    try {
        if (!contract->isOpen() && m_ds.qrWyd->state() == State::Browse)
            contract->open(); // the contract of the saved document shown
    } catch (const db::DbError& e) {
        messages().error(e.message());
    }
    if (contract->isOpen() && !contract->isEmpty() && contract->value(QStringLiteral("KAUCJA")).isNull()) {
        const bool pending = editing(contract);
        if (pending || contract->edit()) {
            contract->setValue(QStringLiteral("KAUCJA"), QVariant::fromValue(Decimal::fromInt(0)));
            if (!pending && !contract->post())
                messages().error(contract->lastErrorText());
        }
    }
    takeQuantity();
}

// ---- Returns --------------------------------------------------------------------------------------

void TfrmWyd::returnRowChanged()
{
    db::Dataset* r = m_ds.qrWydP_zwrot;
    m_edZwraca->setText(r->isEmpty() ? QString() : r->value(QStringLiteral("ZWRACA")).toString());
    m_edZwraca->setModified(false);
    const bool unique = !r->isEmpty() && r->value(QStringLiteral("UNIKATOWE")).toString() == u"T";
    setRowShown(m_edLiczbaDni, unique);
    if (unique) {
        try {
            const auto days = db::documents::applyUniqueToolDays(
                transaction(), r->keyValue().toInt(), m_ds.qrWyd->value(QStringLiteral("DATA")).toDate());
            m_edLiczbaDni->setText(days ? QString::number(*days) : QString());
        } catch (const db::DbError& e) {
            messages().error(e.message());
        }
    }
}

bool TfrmWyd::takeReturnQuantity()
{
    db::Dataset* r = m_ds.qrWydP_zwrot;
    if (r->isEmpty())
        return true;
    m_edZwraca->setModified(false);
    const auto q = Decimal::fromString(m_edZwraca->text().trimmed().isEmpty() ? QStringLiteral("0")
                                                                              : m_edZwraca->text());
    if (!q || q->isNegative() || hasMoreThanThreeDecimals(*q)) {
        messages().warning(!q                ? QStringLiteral("To nie jest liczba.")
                           : q->isNegative() ? kNegative
                                             : kTooManyDecimals);
        returnRowChanged();
        m_edZwraca->setFocus();
        return false;
    }
    try {
        if (!db::documents::setReturnQuantity(transaction(), r->keyValue().toInt(), *q)) {
            messages().warning(QString::fromUtf8(kReturnTooMuch), QString::fromUtf8(kReturnTooMuchTitle));
            returnRowChanged();
            m_edZwraca->setFocus();
            return false;
        }
        const QVariant key = r->keyValue();
        r->refresh();
        r->locateKey(key);
    } catch (const db::DbError& e) {
        messages().error(e.message());
        return false;
    }
    return true;
}

void TfrmWyd::returnEverything()
{
    if (!isNewDocumentShown() && !m_mayEdit)
        return;
    try {
        db::documents::returnEverything(transaction(), m_ds.qrWyd->keyValue().toInt());
        m_ds.qrWydP_zwrot->refresh();
        m_ds.qrWydP_zwrot->first();
    } catch (const db::DbError& e) {
        messages().error(e.message());
    }
}

// The search field over the return grid: a barcode exactly (a scanner types it), other columns by
// their beginning.
void TfrmWyd::applyFilter(const QString& text)
{
    db::Dataset* r = m_ds.qrWydP_zwrot;
    if (!r->isOpen())
        return;
    if (text.isEmpty()) {
        r->first();
        m_lbBarcodeJest->clear();
        return;
    }
    const QString column = m_filterColumn.isEmpty() ? QStringLiteral("BARCODE") : m_filterColumn;
    if (column.compare(u"BARCODE", Qt::CaseInsensitive) == 0) {
        const bool found = r->locate(column, text, db::Dataset::LocateMode::Exact);
        m_lbBarcodeJest->setText(found ? QStringLiteral("Znaleziono") : DictionaryList::notFoundText);
    } else {
        r->locate(column, text, db::Dataset::LocateMode::Prefix);
    }
}

// ---- Reservation ----------------------------------------------------------------------------------

bool TfrmWyd::createIssueFromReservation()
{
    if (m_kind->code != u"R" || m_ds.qrWyd->isEmpty() || editing(m_ds.qrWyd) || isNewDocumentShown())
        return false;
    const int key = m_ds.qrWyd->keyValue().toInt();
    try {
        db::documents::turnReservationIntoIssue(transaction(), key);
        transactionLink().commitRetaining();
    } catch (const db::DbError& e) {
        messages().error(e.message());
        return false;
    }
    if (m_printHandler)
        m_printHandler(*this, {db::documents::Printout{key, QStringLiteral("WYDANIE")}});
    m_ds.qrWyd->refresh();
    return true;
}

// ---- Printing ---------------------------------------------------------------------------------------

bool TfrmWyd::printPrices() const
{
    return m_chkDrukowacCeny->isVisibleTo(this) && m_chkDrukowacCeny->isChecked();
}

bool TfrmWyd::printShownDocument()
{
    if (!m_printHandler || !m_ds.qrWyd->isOpen() || m_ds.qrWyd->isEmpty() || isNewDocumentShown() ||
        m_ds.qrWyd->state() != State::Browse)
        return false;
    using Printout = db::documents::Printout;
    const int key = m_ds.qrWyd->keyValue().toInt();
    QList<Printout> printouts{Printout{key, m_kind->name, Printout::Form::Document}};
    if (m_kind->code == u"W" && session().parameterOn(QStringLiteral("DRUKOWACOT")))
        printouts.append(Printout{key, m_kind->name, Printout::Form::OtForm});
    m_printHandler(*this, printouts);
    return true;
}

// ---- Saving -----------------------------------------------------------------------------------------

void TfrmWyd::authorize()
{
    if (!authorizationDemanded())
        return;
    if (m_pcWyd->currentIndex() == LinesPage && editing(m_ds.qrWydP) && !takeQuantity())
        return;
    confirmAndSave();
}

// The employee's confirmation, carried to the save (which stores the badge, never a PIN).
void TfrmWyd::confirmAndSave()
{
    std::optional<QString> badge;
    if (m_authorize)
        badge = m_authorize(*this);
    if (!badge)
        return;
    m_confirmation = badge;
    runSave();
    m_confirmation.reset();
}

bool TfrmWyd::confirmationNeeded() const
{
    return m_newKey.isValid() &&
           stelmar::documents::confirmationRequired(
               stelmar::documents::authorizationMode(m_authorizationMode), m_kind->name, true);
}

void TfrmWyd::ok()
{
    if (authorizationDemanded() && m_pcWyd->currentIndex() == LinesPage)
        return; // only "Autoryzacja" saves it
    if (confirmationNeeded()) {
        // OK elsewhere (the header page, another row current) asks for the confirmation first.
        if (m_pcWyd->currentIndex() == LinesPage && editing(m_ds.qrWydP) && !takeQuantity())
            return;
        confirmAndSave();
        return;
    }
    runSave();
}

bool TfrmWyd::runSave()
{
    if (m_saving)
        return false;
    m_saving = true;
    okButton()->setEnabled(false);
    const auto fail = [this] {
        m_saving = false;
        updateControls();
        return false;
    };
    if (editing(m_ds.qrWydP) && !takeQuantity())
        return fail();
    if (m_kind->code == u"Z" && m_edZwraca->isModified() && !takeReturnQuantity())
        return fail();
    if (editing(m_ds.qrWyd) && !checkLeavingHeader())
        return fail();
    if (editing(m_ds.qrNajem_Umowy) && !m_ds.qrNajem_Umowy->post()) {
        messages().error(m_ds.qrNajem_Umowy->lastErrorText());
        return fail();
    }
    if (!m_ds.qrWyd->isOpen())
        return fail();
    if (m_ds.qrWyd->isEmpty()) {
        // No document left to save (the last one was deleted): OK makes the deletions permanent.
        try {
            db::documents::recountToolStock(transaction(), m_removedTools);
            transactionLink().commit();
        } catch (const db::DbError& e) {
            messages().error(kSaveFailed + u'\n' + e.message());
            return fail();
        }
        m_saving = false;
        done(QDialog::Accepted);
        return true;
    }
    db::documents::SaveRequest request;
    request.kind = m_kind;
    request.magPk = session().warehouseKey;
    request.workingYear = session().year;
    request.createLiquidation = m_kind->code == u"Z" && m_chbCreateLikwidacja->isChecked();
    request.otForms = m_kind->code == u"W" && session().parameterOn(QStringLiteral("DRUKOWACOT"));
    request.removedTools = m_removedTools;
    request.belowStockAllowed = m_belowStock;
    request.valueRecords = m_valueRecords;
    request.authorization = stelmar::documents::authorizationMode(m_authorizationMode);
    request.confirmation = m_confirmation;
    // The new document of this opening is saved and numbered whichever row of the list is current;
    // without one, the document shown (a saved one being corrected).
    const bool newExists = m_newKey.isValid() && m_newStored;
    request.wydPk = newExists ? m_newKey.toInt() : m_ds.qrWyd->keyValue().toInt();
    request.newDocument = newExists;
    db::documents::SaveOutcome outcome;
    try {
        outcome = db::documents::saveDocument(transaction(), request);
    } catch (const DocumentRefused& e) {
        // The refused save undid what it wrote: the document stays as typed, to be corrected.
        messages().warning(e.text());
        return fail();
    } catch (const db::DbError& e) {
        // The save undid what it wrote: the document stays as typed, to be corrected or cancelled.
        messages().error(kSaveFailed + u'\n' + e.message());
        return fail();
    }
    try {
        transactionLink().commit();
    } catch (const db::DbError& e) {
        messages().error(kSaveFailed + u'\n' + e.message());
        return fail();
    }
    if (!outcome.liquidationError.isEmpty())
        messages().warning(outcome.liquidationError);
    if (!outcome.onwardError.isEmpty())
        messages().warning(outcome.onwardError);
    if (outcome.year != 0) {
        session().year = outcome.year;
        emit documentSaved(outcome.year);
    }
    m_lastSave = outcome;
    if (m_printHandler && !outcome.printouts.isEmpty())
        m_printHandler(*this, outcome.printouts);
    m_saving = false;
    done(QDialog::Accepted);
    return true;
}

void TfrmWyd::rollbackAndClose(int result)
{
    for (db::Dataset* ds : m_ds.all())
        if (editing(ds))
            ds->cancel();
    try {
        transactionLink().rollback();
    } catch (const db::DbError& e) {
        messages().error(e.message());
    }
    done(result);
}

bool TfrmWyd::hasUnsavedWork() const
{
    for (db::Dataset* ds : m_ds.all()) {
        if (ds == m_ds.qrWyd && ds->state() == State::Insert) {
            // A new header counts once the operator chose its party.
            const QVariant party = ds->value(QStringLiteral("KONT_PK"));
            if (!party.isNull() && party != m_presetParty)
                return true;
            continue;
        }
        if (editing(ds) && (ds->isModified() || !ds->takePendingInput().isEmpty()))
            return true;
    }
    if (!m_removedTools.isEmpty() || m_newStored)
        return true;
    try {
        return transactionLink().hasPendingChanges();
    } catch (const db::DbError&) {
        return true;
    }
}

bool TfrmWyd::mayThrowAway()
{
    return !hasUnsavedWork() ||
           messages().confirm(QStringLiteral("Czy na pewno chcesz pominąć wprowadzone zmiany?"));
}

void TfrmWyd::cancel()
{
    // "Nie" keeps the document on the screen as it is.
    if (!mayThrowAway())
        return;
    rollbackAndClose(QDialog::Rejected);
}

void TfrmWyd::closeEvent(QCloseEvent* event)
{
    if (isClosing()) {
        event->accept();
        return;
    }
    // Work not saved with OK is never kept; asked as "Anuluj" asks.
    if (!mayThrowAway()) {
        event->ignore();
        return;
    }
    rollbackAndClose(QDialog::Rejected);
    event->accept();
}

// ---- Keyboard -----------------------------------------------------------------------------------------

bool TfrmWyd::leavesEnterToControl(QWidget* control) const
{
    if (control == m_edFiltr || control == m_edZwraca || control == m_edNazwisko)
        return true;
    for (const char* c : {"ROZCHOD", "PRZYCHOD", "CENA_ZAKUPU", "NAJEM_ILOSC", "NAJEM_CENA"})
        if (control == m_lineFields.control(QString::fromLatin1(c)))
            return true;
    return TfrmMoja::leavesEnterToControl(control);
}

bool TfrmWyd::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseMove)
        if (auto* b = qobject_cast<QPushButton*>(watched); b && b->window() == this)
            focusOnHover(b);
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
                           (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
        if (enter && watched == m_edNazwisko) {
            if (m_edNazwisko->isModified())
                emit m_edNazwisko->editingFinished();
            else
                focusNextChild();
            return true;
        }
        if (enter && watched == m_edZwraca) {
            if (takeReturnQuantity())
                m_ds.qrWydP_zwrot->next();
            return true;
        }
        if (enter && watched == quantityEditor()) {
            if (auto* number = qobject_cast<DbNumberEdit*>(watched))
                number->commitText();
            if (m_kind->code == u"P" && editing(m_ds.qrWydP)) {
                // The price follows the quantity on a receipt.
                m_lineFields.control(QStringLiteral("CENA_ZAKUPU"))->setFocus();
                return true;
            }
            if (takeQuantity()) {
                if (m_kind->isOutgoing() && session().parameterOn(QStringLiteral("WIELOKROTNE_WYDAWANIE")))
                    QTimer::singleShot(0, this, &TfrmWyd::addLine);
                else
                    m_buttons.value(QStringLiteral("btnDodaj"))->setFocus();
            }
            return true;
        }
        if (enter && (watched == m_lineFields.control(QStringLiteral("NAJEM_ILOSC")) ||
                      watched == m_lineFields.control(QStringLiteral("NAJEM_CENA")))) {
            // The rental quantity and price: the line is posted and the next one follows.
            static_cast<DbNumberEdit*>(watched)->commitText();
            if (takeQuantity()) {
                if (session().parameterOn(QStringLiteral("WIELOKROTNE_WYDAWANIE")))
                    QTimer::singleShot(0, this, &TfrmWyd::addLine);
                else
                    m_buttons.value(QStringLiteral("btnDodaj"))->setFocus();
            }
            return true;
        }
        if (enter && watched == m_lineFields.control(QStringLiteral("CENA_ZAKUPU"))) {
            static_cast<DbNumberEdit*>(watched)->commitText();
            if (takeQuantity())
                m_buttons.value(QStringLiteral("btnDodaj"))->setFocus();
            return true;
        }
    }
    return TfrmMoja::eventFilter(watched, event);
}

// A button the mouse moves over takes the focus, so the field being left runs its exit checks
// before the button is pressed; a quantity being typed keeps it (leaving it posts the line).
void TfrmWyd::focusOnHover(QPushButton* button)
{
    QWidget* focus = focusWidget();
    if (focus == button || !button->isVisible() || !button->isEnabled())
        return;
    if (focus && (focus == m_edZwraca || focus == m_lineFields.control(QStringLiteral("ROZCHOD")) ||
                  focus == m_lineFields.control(QStringLiteral("PRZYCHOD")) ||
                  focus == m_lineFields.control(QStringLiteral("NAJEM_ILOSC"))))
        return;
    button->setFocus(Qt::MouseFocusReason);
}

void TfrmWyd::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_F2:
        if (m_kind->code != u"Z")
            addLine();
        return;
    case Qt::Key_F3:
        pickParty();
        return;
    case Qt::Key_F10:
        m_buttons.value(QStringLiteral("btnAutoryzacja"))->isEnabled() &&
                m_buttons.value(QStringLiteral("btnAutoryzacja"))->isVisible()
            ? authorize()
            : ok();
        return;
    default:
        break;
    }
    TfrmMoja::keyPressEvent(event);
}

QPushButton* TfrmWyd::button(const QString& objectName) const
{
    if (objectName == u"btnOK")
        return okButton();
    return m_buttons.value(objectName);
}

QWidget* TfrmWyd::control(const QString& column) const
{
    if (QWidget* w = m_headerFields.control(column))
        return w;
    if (QWidget* w = m_lineFields.control(column))
        return w;
    return m_contractFields.control(column);
}

} // namespace stelmar::ui
