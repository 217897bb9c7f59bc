#include "ui/employees/tfrmkarkont.h"

#include "core/app/messages.h"
#include "db/app/rights.h"
#include "db/app/session.h"
#include "db/dataset/dataset.h"
#include "db/employees/authorization.h"
#include "db/firebird/dberror.h"
#include "print/employees/employeeprints.h"
#include "print/printerror.h"
#include "print/reportrenderer.h"
#include "print/tools/toolprints.h"
#include "ui/data/databars.h"
#include "ui/data/datagrid.h"
#include "ui/data/dbcontrols.h"
#include "ui/data/gridexport.h"
#include "ui/inspections/tfrmzmienprzyrzad.h"

#include <QDateEdit>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace stelmar::ui {

namespace {

QPushButton* button(const QString& text, const QString& name, QWidget* parent, const QString& hint = {})
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    // Push buttons in a dialog are auto-default; left so, Enter in a field could start a printout.
    b->setAutoDefault(false);
    if (!hint.isEmpty())
        b->setToolTip(hint);
    return b;
}

QString dbText(const std::exception& e)
{
    return QString::fromUtf8(e.what());
}

// The register's forms: labels right-aligned before their fields, every field as wide as the form.
QFormLayout* formOn(QWidget* page)
{
    auto* form = new QFormLayout(page);
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    return form;
}

// "Do faktury": who receives the invoice and whether it is an invoice or a receipt.
const QList<FormField>& invoiceFields()
{
    using K = FormField::Kind;
    // Built once, on first use. The document kind shows "Faktura" or "Paragon" but stores "F" or
    // "P".
    static const QList<FormField> fields = {
        {"NAZWAOD", "Nazwa odbiorcy  ", K::Text, "ebNazwaOd"},
        {"MIASTOOD", "Miasto  ", K::Text, "ebMiastoOd"},
        {"KODPOCZTOD", "Kod pocztowy  ", K::Text, "ebKodPocztOd"},
        {"ULICAOD", "Ulica  ", K::Text, "ebUlicaOd"},
        {"FAODEBRAL", "Fa. odebrał  ", K::Text, "ebFaOdebral"},
        {.column = "RODZDOK",
         .label = "Dokument  ",
         .kind = K::Values,
         .objectName = "cbRodzDok",
         .values = {{QStringLiteral("Faktura"), QStringLiteral("F")},
                    {QStringLiteral("Paragon"), QStringLiteral("P")}}},
    };
    return fields;
}

} // namespace

// ---- TfrmKarKont ---------------------------------------------------------------------------------

TfrmKarKont::TfrmKarKont(db::Session& session, QWidget* parent)
    : TfrmKarKont(session, parent, Kind::Contractors)
{}

// The kind is set before build() because dataFields() and build() branch on it. The registry
// dataset is not in the empty Binding; build() attaches it with setRegistry().
TfrmKarKont::TfrmKarKont(db::Session& session, QWidget* parent, Kind kind)
    : TfrmSl(session, parent, Binding{}), m_kind(kind)
{
    setObjectName(kind == Kind::Employees ? QStringLiteral("frmKarKont1") : QStringLiteral("frmKarKont"));
    setWindowTitle(kind == Kind::Employees ? QStringLiteral("Kartoteka pracowników/kontrahentów")
                                           : QStringLiteral("Kartoteka Kontrahentów"));
    resize(900, 620);
    setStoresGridLayouts(true);
    build();
}

// Every field of the data page, in tab order.
QList<FormField> TfrmKarKont::dataFields()
{
    using K = FormField::Kind;
    QList<FormField> fields = {
        {"KONT", "Nr Kontrahenta  ", K::Number, "ebKont", "#0"},
        {"ID", "Identyfikator ID  ", K::Text, "ebId"},
        {"NAZWA", "Nazwa  ", K::Text, "ebNazwa"},
        {"NAZWA2", "", K::Text, "ebNazwa2"},
        {"MIASTO", "Miasto  ", K::Text, "ebMiasto"},
        {.column = "KOD_POCZT",
         .label = "Kod  ",
         .kind = K::Text,
         .objectName = "ebKodPoczt",
         .inputMask = "99-999"},
        {"ULICA", "Ulica  ", K::Text, "ebUlica"},
        {"NIP", "NIP  ", K::Text, "ebNip"},
        {"REGON", "REGON  ", K::Text, "ebRegon"},
        {"AKTYWNY", "Aktwny", K::Check, "cbAktywny"},
        {"GRP_KONT_FK", "Grupa kontrahentów  ", K::Lookup, "lcGrupa", "", "qrGrupy"},
        {"WYDZIAL_PK", "Wydział   ", K::Lookup, "lcWydzial", "", "qrWydzial"},
        {"STANOWISKOROB_PK", "Stanowisko robocze  ", K::Lookup, "lcStanowisko", "", "qrStanowisko"},
        {.column = "MPK_PK",
         .label = "MPK miejsce powst. koszt. ",
         .kind = K::Lookup,
         .objectName = "lcMpk",
         .list = "qrMpk",
         .listText = "MPK"},
        {"NAJEM_CENY_PK", "Domyślny cennik wynajmu  ", K::Lookup, "lcCennik", "", "qrCennik"},
        {"BARCODE", "Kod kreskowy  ", K::Text, "ebBarcode", "", "", "btnNowyKod",
         "Wygeneruj nowy kod kreskowy"},
    };
    if (m_kind == Kind::Employees) {
        m_lblKodWprowadzony = new QLabel(QStringLiteral("kod wprowadzony"), this);
        m_lblKodWprowadzony->setObjectName(QStringLiteral("lblKodWprowadzony"));
        m_lblKodWprowadzony->setStyleSheet(QStringLiteral("color: #b00000; font-weight: bold;"));
        m_lblKod = new QLabel(this);
        m_lblKod->setObjectName(QStringLiteral("lblKod"));
        m_lblKod->setTextInteractionFlags(Qt::TextSelectableByMouse);
        m_lblBlokadaPin = new QLabel(this);
        m_lblBlokadaPin->setObjectName(QStringLiteral("lblBlokadaPin"));
        m_lblBlokadaPin->setStyleSheet(QStringLiteral("color: #b00000;"));
        m_lblBlokadaPin->hide();
        m_btnOdblokujPin = new QPushButton(QStringLiteral("Odblokuj PIN"), this);
        m_btnOdblokujPin->setObjectName(QStringLiteral("btnOdblokujPin"));
        m_btnOdblokujPin->setAutoDefault(false);
        m_btnOdblokujPin->hide();
        // The code is shown by the marker beside it, never typed: a PIN is stored as a digest.
        fields.append({.column = "KARTA_MAGN",
                       .label = "Karta magnetyczna  ",
                       .kind = K::Text,
                       .objectName = "ebKartaMagn",
                       .button = "btnWprowadzKod",
                       .buttonText = "wprowadź kod",
                       .readOnly = true,
                       .beside = {m_lblKodWprowadzony, m_lblKod, m_lblBlokadaPin, m_btnOdblokujPin}});
        fields.append({.column = "ZDJECIE",
                       .label = "Zdjęcie  ",
                       .kind = K::Text,
                       .objectName = "ebZdjecie",
                       .button = "btnZdjecie",
                       .buttonText = "Zdjęcie",
                       .readOnly = true});
    }
    return fields;
}

db::Dataset* TfrmKarKont::lookupList(const QString& name) const
{
    // Matches by objectName, so renaming a list breaks its field; an unknown name gives null. The
    // entries are dereferenced, so m_lists must be filled before the first call.
    for (db::Dataset* list :
         {m_lists.departments, m_lists.workstations, m_lists.groups, m_lists.costCentres, m_lists.priceLists})
        if (list->objectName() == name)
            return list;
    return nullptr;
}

// Order matters: the lists exist before the fields that ask for them, and setRegistry() runs
// before the pages built on qrKar. Opening the datasets is left to firstShown().
void TfrmKarKont::build()
{
    m_company = db::employees::companyId(session());
    db::Transaction& tr = transaction();
    db::Dataset* qr = db::employees::createEmployeeDataset(tr, m_company, this);
    m_lists = db::employees::createLookupLists(tr, m_company, this);
    setRegistry(qr);
    grid()->setObjectName(QStringLiteral("grKar"));

    // The data page: the fields at the left, the photo at the right.
    auto* dane = new QHBoxLayout(dataPage());
    auto* fieldsPanel = new QWidget(dataPage());
    dane->addWidget(fieldsPanel, 1);
    m_fields.build(dataFields(), qr, {formOn(fieldsPanel)},
                   [this](const QString& name) { return lookupList(name); });
    // The code and photo buttons belong to fields only employees have, and TfrmKarKont1 connects
    // them; the barcode button is there for both kinds and is connected below.
    m_btnNowyKod = m_fields.button(QStringLiteral("btnNowyKod"));
    m_btnWprowadzKod = m_fields.button(QStringLiteral("btnWprowadzKod"));
    m_btnZdjecie = m_fields.button(QStringLiteral("btnZdjecie"));
    if (m_kind == Kind::Employees) {
        m_imgZdjecie = new QLabel(dataPage());
        m_imgZdjecie->setObjectName(QStringLiteral("imgZdjecie"));
        m_imgZdjecie->setFixedSize(180, 220);
        m_imgZdjecie->setAlignment(Qt::AlignCenter);
        m_imgZdjecie->setFrameShape(QFrame::StyledPanel);
        dane->addWidget(m_imgZdjecie, 0, Qt::AlignTop);
        // The data page holds the KARTA_MAGN edit only for the form's sake: the marker shows it.
        if (QWidget* code = m_fields.control(QStringLiteral("KARTA_MAGN")))
            code->hide();
    }
    hidePage(dataPage2());

    // History: rows of KONT_HIST (the base's page of entry and change times is not used).
    hidePage(page(QStringLiteral("Historia")));
    m_qrHist = db::employees::createHistoryDataset(tr, qr, this);
    m_tsHist = new QWidget;
    auto* histGrid = new DataGrid(m_tsHist);
    histGrid->setObjectName(QStringLiteral("grHist"));
    histGrid->setDataset(m_qrHist);
    (new QVBoxLayout(m_tsHist))->addWidget(histGrid);
    pages()->addTab(m_tsHist, QStringLiteral("Historia"));

    buildContactPage();

    m_tsDoFaktury = new QWidget;
    // Built for employees too and then hidden, so firstShown() can check the columns of both field
    // sets whatever the kind.
    m_invoiceFields.build(invoiceFields(), qr, {formOn(m_tsDoFaktury)}, {});
    pages()->addTab(m_tsDoFaktury, QStringLiteral("Do faktury"));
    if (m_kind == Kind::Employees)
        hidePage(m_tsDoFaktury);

    connect(m_btnNowyKod, &QPushButton::clicked, this, &TfrmKarKont::generateBarcode);
    connect(pages(), &QTabWidget::currentChanged, this, &TfrmKarKont::pageChanging);
    connect(updateBar(), &UpdateBar::acted, this, [this](UpdateBar::Button b) {
        if (b == UpdateBar::Insert)
            insertStarted();
    });
}

void TfrmKarKont::buildContactPage()
{
    m_qrKontakt = db::employees::createContactDataset(transaction(), qrKar, this);
    m_tsKontakt = new QWidget;
    auto* layout = new QVBoxLayout(m_tsKontakt);
    auto* bar = new UpdateBar(m_tsKontakt);
    bar->setObjectName(QStringLiteral("ubKontakt"));
    bar->setDataset(m_qrKontakt);
    bar->setConfirmHandler([this](const QString& text) { return messages().confirmOk(text); });
    bar->setErrorHandler([this](const QString& text) { messages().error(text); });
    layout->addWidget(bar);
    auto* contactGrid = new DataGrid(m_tsKontakt);
    contactGrid->setObjectName(QStringLiteral("grKontakt"));
    contactGrid->setDataset(m_qrKontakt);
    layout->addWidget(contactGrid, 1);
    using K = FormField::Kind;
    // The kinds are appended before build(), since the braces below copy this field.
    FormField kind{"RODZAJ", "Rodzaj  ", K::Values, "cbRodzajKontaktu"};
    for (const auto& [name, value] : db::employees::contactKinds())
        kind.values.append({name, value});
    auto* form = new QWidget(m_tsKontakt);
    m_contactFields.build({kind,
                           {"KONTAKT", "Kontakt  ", K::Text, "ebKontakt"},
                           {"IMIE", "Imię  ", K::Text, "ebImie"},
                           {"NAZWISKO", "Nazwisko  ", K::Text, "ebNazwisko"},
                           {"KOMENTARZ", "Komentarz  ", K::Memo, "ebKontaktKomentarz"}},
                          m_qrKontakt, {formOn(form)}, {});
    layout->addWidget(form);
    pages()->addTab(m_tsKontakt, QStringLiteral("Kontakt"));
}

void TfrmKarKont::firstShown()
{
    // Rights 1, 2, 3: adding, correcting and deleting employees.
    applyRights([this](int right) { return db::jestDostep(session(), right, false); },
                db::Right::DopisywaniePracownikow, db::Right::PoprawianiePracownikow,
                db::Right::UsuwaniePracownikow);
    // A DbError ends the loop at the failing list; the message is shown and the register still
    // goes on to open without the remaining lists.
    try {
        for (db::Dataset* list : {m_lists.departments, m_lists.workstations, m_lists.groups,
                                  m_lists.costCentres, m_lists.priceLists})
            list->open();
    } catch (const db::DbError& e) {
        messages().error(dbText(e));
    }
    TfrmSl::firstShown();
    // Without the register itself there are no columns to check and no person for the details to
    // follow.
    if (!qrKar->isOpen())
        return;
    m_fields.checkColumns();
    m_invoiceFields.checkColumns();
    try {
        // History and contacts are opened apart from the register, so that an error in them leaves
        // the people usable.
        m_qrHist->open();
        m_qrKontakt->open();
        m_contactFields.checkColumns();
    } catch (const db::DbError& e) {
        messages().error(dbText(e));
    }
    grid()->setColumnHidden(qrKar->columnIndex(QStringLiteral("MPK_PK")), true);
}

void TfrmKarKont::generateBarcode()
{
    if (!qrKar || qrKar->currentRow() < 0)
        return;
    // Only a row being browsed has to be put into edit; one being typed takes the value as it is.
    // The edit is won before the number is asked for, so a refused edit draws none.
    if (qrKar->state() == db::Dataset::State::Browse && !qrKar->edit()) {
        messages().warning(db::noAccessText(), db::noAccessCaption());
        return;
    }
    try {
        // The row is left in edit: the operator still has to store it.
        qrKar->setValue(QStringLiteral("BARCODE"), db::employees::nextEmployeeBarcode(transaction()));
    } catch (const db::DbError& e) {
        messages().error(dbText(e));
    }
}

// Details refer to the person: a row being typed is stored before the contacts are shown.
void TfrmKarKont::pageChanging(int index)
{
    QWidget* shown = pages()->widget(index);
    if (shown == m_tsKontakt && qrKar &&
        (qrKar->state() == db::Dataset::State::Edit || qrKar->state() == db::Dataset::State::Insert)) {
        if (!qrKar->post()) {
            messages().error(qrKar->lastErrorText());
            // Going back would raise currentChanged and run this method again for the return; the
            // block keeps it to one pass. From page 0 a refused post leads back to 0, as
            // m_lastPage was not moved.
            QSignalBlocker block(pages());
            pages()->setCurrentIndex(m_lastPage);
            return;
        }
    }
    m_lastPage = index;
}

// After the update bar's insert: the group "PRACOWNICY" is in the row already (the dataset's new row),
// and the identifier is typed first.
void TfrmKarKont::insertStarted()
{
    QPointer<QWidget> id = m_fields.control(QStringLiteral("ID"));
    // A delay of zero runs after the click on the bar has been dealt with, so the focus is not
    // taken away again. The timer dies with the register, and the QPointer covers a field that is
    // gone.
    QTimer::singleShot(0, this, [id] {
        if (id)
            id->setFocus();
    });
}

// ---- TfrmKarKont1 --------------------------------------------------------------------------------

TfrmKarKont1::TfrmKarKont1(db::Session& session, QWidget* parent)
    : TfrmKarKont(session, parent, Kind::Employees)
{
    buildEmployeePages();
    connect(m_btnWprowadzKod, &QPushButton::clicked, this, &TfrmKarKont1::enterCode);
    connect(m_btnOdblokujPin, &QPushButton::clicked, this, &TfrmKarKont1::clearPinTries);
    connect(m_btnZdjecie, &QPushButton::clicked, this, &TfrmKarKont1::choosePhoto);
    connect(qrKar, &db::Dataset::currentRowChanged, this, &TfrmKarKont1::showCurrentPerson);
    connect(qrKar, &db::Dataset::valueChanged, this, &TfrmKarKont1::showCurrentPerson);
    connect(qrKar, &db::Dataset::rowsReset, this, &TfrmKarKont1::showCurrentPerson);
}

void TfrmKarKont1::buildEmployeePages()
{
    db::Transaction& tr = transaction();
    m_qrObrot = db::employees::createTurnoverDataset(tr, qrKar, this);
    m_qrStany = db::employees::createHoldingsDataset(tr, qrKar, this);

    m_tsObrot = new QWidget;
    auto* obrot = new QVBoxLayout(m_tsObrot);
    auto* obrotGrid = new DataGrid(m_tsObrot);
    obrotGrid->setObjectName(QStringLiteral("grObrot"));
    obrotGrid->setDataset(m_qrObrot);
    obrot->addWidget(obrotGrid, 1);
    auto* obrotBar = new QHBoxLayout;
    // A new control date for the instrument of the highlighted line ("Zmiana przyrządu pomiarowego").
    m_btnTerminKontroli =
        button(QStringLiteral("Termin kontroli"), QStringLiteral("btnTerminKontroli"), m_tsObrot,
               QStringLiteral("Zmiana terminu kontroli przyrządu z zaznaczonej pozycji"));
    connect(m_btnTerminKontroli, &QPushButton::clicked, this, &TfrmKarKont1::changeControlDate);
    const auto enableControlDate = [this] {
        m_btnTerminKontroli->setEnabled(m_qrObrot->isOpen() && m_qrObrot->currentRow() >= 0 &&
                                        !m_qrObrot->value(QStringLiteral("NARZ_PK")).isNull());
    };
    connect(m_qrObrot, &db::Dataset::currentRowChanged, this, enableControlDate);
    connect(m_qrObrot, &db::Dataset::rowsReset, this, enableControlDate);
    enableControlDate();
    obrotBar->addWidget(m_btnTerminKontroli);
    obrotBar->addStretch(1);
    obrot->addLayout(obrotBar);

    m_tsObrot2 = new QWidget;
    auto* stany = new QVBoxLayout(m_tsObrot2);
    auto* stanyGrid = new DataGrid(m_tsObrot2);
    stanyGrid->setObjectName(QStringLiteral("grStany"));
    stanyGrid->setDataset(m_qrStany);
    stany->addWidget(stanyGrid, 1);

    const int komentarz = pages()->indexOf(page(QStringLiteral("Komentarz")));
    pages()->insertTab(komentarz, m_tsObrot, QStringLiteral("Obrót"));
    pages()->insertTab(komentarz + 1, m_tsObrot2, QStringLiteral("&Obrót"));

    // The printouts, the export and the day of the holdings under the pages.
    auto* strip = new QHBoxLayout;
    const auto add = [this, strip](const QString& text, const char* name, const QString& hint,
                                   void (TfrmKarKont1::*slot)()) {
        QPushButton* b = button(text, QLatin1String(name), mainPanel(), hint);
        strip->addWidget(b);
        connect(b, &QPushButton::clicked, this, slot);
    };
    add(QStringLiteral("Wydruk"), "btnWydruk", QStringLiteral("Lista pracowników"), &TfrmKarKont1::printList);
    add(QStringLiteral("Karta"), "btnKarta", QStringLiteral("Karta pracownika"), &TfrmKarKont1::printCard);
    add(QStringLiteral("Stany"), "btnStany", QStringLiteral("stany narzędzi u wybranego pracownika"),
        &TfrmKarKont1::printHoldings);
    add(QStringLiteral("Stany/Miej."), "btnStanyMiejsca",
        QStringLiteral("Stany wg określonego celu wypożyczenia"), &TfrmKarKont1::printHoldingsByPlace);
    add(QStringLiteral("Kod kreskowy"), "btnKodKreskowy", QString(), &TfrmKarKont1::printBadgeLabels);
    add(QStringLiteral("Eksport"), "btnEksport", QString(), &TfrmKarKont1::exportList);
    strip->addSpacing(12);
    strip->addWidget(new QLabel(QStringLiteral("Stan na dzień:"), mainPanel()));
    m_edNaDzien = new QDateEdit(QDate::currentDate(), mainPanel());
    m_edNaDzien->setObjectName(QStringLiteral("edNaDzien"));
    m_edNaDzien->setDisplayFormat(QStringLiteral("yyyy.MM.dd"));
    m_edNaDzien->setCalendarPopup(true);
    strip->addWidget(m_edNaDzien);
    strip->addStretch(1);
    if (auto* layout = qobject_cast<QVBoxLayout*>(mainPanel()->layout()))
        layout->addLayout(strip);
    connect(m_edNaDzien, &QDateEdit::dateChanged, this, &TfrmKarKont1::reloadHoldings);
}

bool TfrmKarKont1::changeControlDate()
{
    if (!m_qrObrot->isOpen() || m_qrObrot->currentRow() < 0)
        return false;
    const int narzPk = m_qrObrot->value(QStringLiteral("NARZ_PK")).toInt();
    const QVariant line = m_qrObrot->keyValue();
    // The register's rows being typed are stored first: the dialog commits the register's work.
    if (!postDatasets())
        return false;
    const int result = TfrmZmienPrzyrzad::run(session(), transactionLink(), narzPk, this);
    try {
        m_qrObrot->refresh(); // the new date in "termin_kontroli"
        m_qrObrot->locateKey(line);
    } catch (const db::DbError& e) {
        messages().error(dbText(e));
    }
    return result == QDialog::Accepted;
}

QString TfrmKarKont1::identificationMode() const
{
    // Spaces and case are dropped, so " p " gives "P". Any value but "T" and "P" gives an empty
    // text, which the callers read as identification switched off.
    const QString mode = session().parameter(QStringLiteral("AUTORYZACJA")).toString().trimmed().toUpper();
    return mode == QLatin1String("T") || mode == QLatin1String("P") ? mode : QString();
}

bool TfrmKarKont1::opensInSearchMode() const
{
    // With identification on, every row is listed so that a badge can be found.
    return identificationMode().isEmpty() && TfrmKarKont::opensInSearchMode();
}

void TfrmKarKont1::firstShown()
{
    m_btnWprowadzKod->setEnabled(!identificationMode().isEmpty());
    TfrmKarKont::firstShown();
    if (!qrKar->isOpen())
        return;
    try {
        m_qrObrot->open();
        // The holdings query needs its day before it is opened; later days come through
        // reloadHoldings().
        m_qrStany->setParam(QStringLiteral("DZIEN"), m_edNaDzien->date());
        m_qrStany->open();
    } catch (const db::DbError& e) {
        messages().error(dbText(e));
    }
    // Called outright so that marker and photo fit the first person even when no row signal
    // follows the opening.
    showCurrentPerson();
}

int TfrmKarKont1::currentKey() const
{
    // 0 stands for no person: the register is closed, empty or not on a row. Callers test for it
    // before they act.
    if (!qrKar || !qrKar->isOpen() || qrKar->currentRow() < 0)
        return 0;
    return qrKar->keyValue().toInt();
}

void TfrmKarKont1::showCurrentPerson()
{
    const QString code =
        qrKar && qrKar->currentRow() >= 0 ? qrKar->value(QStringLiteral("KARTA_MAGN")).toString() : QString();
    const bool entered = db::employees::hasIdentificationCode(code);
    m_lblKodWprowadzony->setVisible(entered);
    // A badge code is shown; a PIN (or its digest) never is.
    m_lblKod->setText(entered && identificationMode() != QLatin1String("P") &&
                              !code.startsWith(QLatin1String("$"))
                          ? code
                          : QString());
    showPinTries();
    const QString photo = qrKar && qrKar->currentRow() >= 0
                              ? qrKar->value(QStringLiteral("ZDJECIE")).toString().trimmed()
                              : QString();
    QPixmap image;
    if (!photo.isEmpty() && QFileInfo(photo).isFile())
        image.load(photo);
    if (image.isNull())
        m_imgZdjecie->clear();
    else
        m_imgZdjecie->setPixmap(
            image.scaled(m_imgZdjecie->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

void TfrmKarKont1::showPinTries()
{
    db::PinLockState state;
    const int key = currentKey();
    if (identificationMode() == QLatin1String("P") && key != 0) {
        try {
            state = db::pinLockState(transaction(), key);
        } catch (const db::DbError& e) {
            messages().error(dbText(e));
        }
    }
    const QString text = state.locked()
                             ? QStringLiteral("PIN zablokowany do %1 (błędne próby: %2)")
                                   .arg(state.lockedUntil.toString(QStringLiteral("yyyy.MM.dd hh:mm:ss")))
                                   .arg(state.failures)
                             : QStringLiteral("błędne próby PIN: %1").arg(state.failures);
    m_lblBlokadaPin->setText(text);
    m_lblBlokadaPin->setVisible(state.failures > 0);
    m_btnOdblokujPin->setVisible(state.failures > 0);
}

void TfrmKarKont1::clearPinTries()
{
    if (session().oper.level != 0) {
        messages().warning(QStringLiteral("Operator nie ma uprawnień administratora."));
        return;
    }
    const int key = currentKey();
    if (key == 0)
        return;
    try {
        db::clearPinLock(connection(), key);
    } catch (const db::DbError& e) {
        messages().error(dbText(e));
    }
    showPinTries();
}

void TfrmKarKont1::reloadHoldings()
{
    if (!m_qrStany)
        return;
    // The day is kept even while the dataset is closed; the query is rerun only when it is open.
    m_qrStany->setParam(QStringLiteral("DZIEN"), m_edNaDzien->date());
    if (!m_qrStany->isOpen())
        return;
    try {
        m_qrStany->refresh();
    } catch (const db::DbError& e) {
        messages().error(dbText(e));
    }
}

void TfrmKarKont1::ok()
{
    if (!postDatasets())
        return;
    LastEmployeeKey = currentKey();
    // With key 0 the name is emptied too, so no earlier person's name stays behind.
    LastEmployeeName = LastEmployeeKey ? qrKar->value(QStringLiteral("NAZWA")).toString() : QString();
    const int key = LastEmployeeKey;
    const QString name = LastEmployeeName;
    // In this mode the base's ok() takes over and employeeChosen is not emitted here.
    if (slownik) {
        TfrmKarKont::ok();
        return;
    }
    // Committed before the choice is announced, so the receiver never hears of a person whose row
    // failed to commit.
    if (!commitWork())
        return;
    // Sent before done(), so the slot has filled the caller's EmployeeChoice by the time exec()
    // returns.
    emit employeeChosen(key, name);
    done(QDialog::Accepted);
}

void TfrmKarKont1::badgeRead(const QString& code)
{
    if (m_enteringCode || !qrKar || !qrKar->isOpen() || qrKar->state() != db::Dataset::State::Browse)
        return;
    const QString read = code.trimmed();
    if (read.isEmpty())
        return;
    try {
        // Only the person holding the code: a code nobody holds moves nowhere (moving to the
        // nearest code showed somebody else's card as if it were the badge's).
        qrKar->locate(QStringLiteral("KARTA_MAGN"), read, db::Dataset::LocateMode::Exact);
    } catch (const db::DbError& e) {
        messages().error(dbText(e));
    }
}

void TfrmKarKont1::enterCode()
{
    if (session().oper.level != 0) {
        messages().warning(QStringLiteral("Operator nie ma uprawnień administratora."));
        return;
    }
    const QString mode = identificationMode();
    if (mode.isEmpty() || currentKey() == 0)
        return;
    if (!m_codeEntry) {
        messages().warning(mode == QLatin1String("P")
                               ? QStringLiteral("Wprowadzanie kodu PIN nie jest dostępne.")
                               : QStringLiteral("Czytnik kart nie jest dostępny."));
        return;
    }
    m_enteringCode = true;
    const CodeEntry entry = m_codeEntry(this, mode);
    m_enteringCode = false;
    if (entry.outcome == CodeEntry::Keep)
        return;
    if (entry.outcome == CodeEntry::StorePin) {
        // The PIN goes to the PIN service alone: the row's post would stamp CHGDATE, and the
        // history would take the previous value along.
        const int key = currentKey();
        const db::Dataset::State state = qrKar->state();
        if ((state == db::Dataset::State::Edit || state == db::Dataset::State::Insert) && !qrKar->post()) {
            messages().error(qrKar->lastErrorText());
            return;
        }
        try {
            db::storeEmployeePin(transaction(), key, entry.code);
            qrKar->refresh();
        } catch (const db::DbError& e) {
            messages().error(dbText(e));
        }
        showCurrentPerson();
        return;
    }
    if (qrKar->state() == db::Dataset::State::Browse && !qrKar->edit()) {
        messages().warning(db::noAccessText(), db::noAccessCaption());
        return;
    }
    qrKar->setValue(QStringLiteral("KARTA_MAGN"),
                    entry.outcome == CodeEntry::Store ? QVariant(entry.code) : QVariant());
    if (!qrKar->post())
        messages().error(qrKar->lastErrorText());
    showCurrentPerson();
}

void TfrmKarKont1::choosePhoto()
{
    if (currentKey() == 0)
        return;
    // The chooser opens where the present photo lies: "/foto/17.jpg" gives "/foto".
    const QString folder = QFileInfo(qrKar->value(QStringLiteral("ZDJECIE")).toString().trimmed()).path();
    const QString path =
        m_photoChooser ? m_photoChooser(this, folder)
                       : QFileDialog::getOpenFileName(
                             this, QStringLiteral("Wybierz zdjęcie"), folder,
                             QStringLiteral("Obrazy (*.jpg *.jpeg *.png *.bmp *.gif);;Wszystkie pliki (*)"));
    if (path.isEmpty())
        return;
    if (qrKar->state() == db::Dataset::State::Browse && !qrKar->edit()) {
        messages().warning(db::noAccessText(), db::noAccessCaption());
        return;
    }
    // The column holds the path, not the picture, so the file has to stay where it is for
    // showCurrentPerson() to load it.
    qrKar->setValue(QStringLiteral("ZDJECIE"), path);
    showCurrentPerson();
}

QList<int> TfrmKarKont1::listedKeys()
{
    QList<int> keys;
    if (!qrKar || !qrKar->isOpen())
        return keys;
    // Rows may still be waiting to be fetched; without this the printouts would list only those
    // already loaded.
    qrKar->fetchAll();
    const int key = qrKar->columnIndex(qrKar->keyColumn());
    for (int row = 0; row < qrKar->rowCount(); ++row)
        keys << qrKar->value(row, key).toInt();
    return keys;
}

void TfrmKarKont1::send(const std::function<std::shared_ptr<print::RenderedReport>()>& render)
{
    // What is being typed prints as typed: the row is stored first.
    if (!postDatasets())
        return;
    std::shared_ptr<print::RenderedReport> report;
    // Both kinds of failure end here with a message; the handler and the preview get a finished
    // report or are not called.
    try {
        report = render();
    } catch (const db::DbError& e) {
        messages().error(dbText(e));
        return;
    } catch (const print::PrintError& e) {
        messages().error(dbText(e));
        return;
    }
    if (m_reportHandler)
        m_reportHandler(report);
    else
        showReportPreview(report, this);
}

void TfrmKarKont1::printList()
{
    // listedKeys() is called inside the lambda, hence after send() has stored the typed row, so a
    // person just added can be in the list.
    send([this] {
        return print::renderEmployeeList(transaction(), listedKeys(), print::companyBlock(session()));
    });
}

void TfrmKarKont1::printCard()
{
    // The card needs one person; with none the button does nothing and no row is posted.
    const int key = currentKey();
    if (key == 0)
        return;
    send([this, key] {
        return print::renderEmployeeCard(transaction(), key, print::companyBlock(session()));
    });
}

void TfrmKarKont1::printHoldings()
{
    const int key = currentKey();
    if (key == 0)
        return;
    const QDate day = m_edNaDzien->date();
    send([this, key, day] {
        return print::renderEmployeeHoldings(transaction(), key, day, print::companyBlock(session()));
    });
}

void TfrmKarKont1::printHoldingsByPlace()
{
    const int key = currentKey();
    if (key == 0)
        return;
    const QDate day = m_edNaDzien->date();
    send([this, key, day] {
        return print::renderEmployeeHoldingsByPlace(transaction(), key, day, print::companyBlock(session()));
    });
}

void TfrmKarKont1::printBadgeLabels()
{
    // Every listed person gets a label; the register comes back to the person it was on.
    const QVariant current = qrKar && qrKar->currentRow() >= 0 ? qrKar->keyValue() : QVariant();
    send([this] {
        return print::renderBadgeLabels(transaction(), listedKeys(), print::companyBlock(session()));
    });
    // An invalid value means there was no current row to go back to.
    if (current.isValid())
        qrKar->locateKey(current);
}

void TfrmKarKont1::exportList()
{
    // The export works from the grid, so there is nothing to write while its dataset is closed.
    if (!qrKar || !qrKar->isOpen())
        return;
    askExportGridToXlsx(grid(), QStringLiteral("kartoteka_kontrahentow.xls"),
                        session().workingPath(QString()), messages(), this);
}

// ---- opening ---------------------------------------------------------------------------------------

int openEmployeeRegistry(db::Session& session, QWidget* parent,
                         const std::function<void(TfrmKarKont1&)>& prepare, EmployeeChoice* chosen)
{
    auto* registry = new TfrmKarKont1(session, parent);
    // Runs before exec(), so readers and handlers attached here are ready when the register is
    // first shown.
    if (prepare)
        prepare(*registry);
    // The choice arrives by signal because the screen frees itself when exec() ends and cannot be
    // asked afterwards. On a cancel chosen keeps the values it had, and it must stay alive until
    // exec() returns.
    if (chosen) {
        QObject::connect(registry, &TfrmKarKont1::employeeChosen, registry,
                         [chosen](int key, const QString& name) {
                             chosen->key = key;
                             chosen->name = name;
                         });
    }
    return registry->exec();
}

} // namespace stelmar::ui
