#include "ui/documents/documentheaderform.h"

#include "core/app/messages.h"
#include "core/decimal.h"
#include "db/app/session.h"
#include "db/dataset/dataset.h"
#include "db/documents/documentnumbering.h"
#include "db/documents/documentsave.h"
#include "db/firebird/dberror.h"
#include "db/firebird/transaction.h"
#include "ui/base/tdictionary.h"
#include "ui/catalogue/dictionaries.h"
#include "ui/data/datalink.h"
#include "ui/documents/documentscreencontext.h"
#include "ui/employees/tfrmkarkont.h"

#include <QApplication>
#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace stelmar::ui {

namespace {

using State = db::Dataset::State;
using Kind = FormField::Kind;
using namespace stelmar::documents;

const QString kNoParty = QStringLiteral("Wybierz kontrahenta lub pracownika");
const QString kNoPlace = QStringLiteral("Wybierz miejsce użytkowania");
const QString kNoWarehouse = QStringLiteral("Wybierz magazyn");
const QString kAttention = QStringLiteral("Uwaga !!!");
const QString kEarlierDate = QStringLiteral(
    "Uwaga data wczesniejsza niż na poprzednim dokumencie!\r\nCzy na pewno chcesz wprowadzić taką datę?");
const QString kDateTitle = QStringLiteral("Walidacja daty");
const QString kUnknownBadge = QStringLiteral("Taki identyfikator nie został zdefiniowany w systemie!");

} // namespace

const QList<FormField>& DocumentHeaderForm::fields()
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

DocumentHeaderForm::DocumentHeaderForm(DocumentScreenContext& context, QWidget* page, QWidget* dialogParent)
    : QObject(page), m_ctx(context), m_page(page), m_dialogParent(dialogParent)
{
    m_dictKont = new TDictionary(m_ctx.session(), dialogParent, QStringLiteral("dictKont"));
    m_dictKont->DataSource = m_ctx.ds().qrKont;
    m_dictKont->Distription = QStringLiteral("Słownik pracowników");
    build(page);
    applyKindLayout();

    db::Dataset* header = m_ctx.ds().qrWyd;
    header->setNewRowHandler([this](db::Dataset& ds) { prepareNewHeader(ds); });
    connect(header, &db::Dataset::stateChanged, this, &DocumentHeaderForm::stateChanged);
    connect(header, &db::Dataset::valueChanged, this, &DocumentHeaderForm::valueChanged);
    connect(m_buttons.value(QStringLiteral("btnSlKont")), &QPushButton::clicked, this,
            &DocumentHeaderForm::pickParty);
    connect(m_buttons.value(QStringLiteral("btnKarKont")), &QPushButton::clicked, this,
            &DocumentHeaderForm::openEmployeeRegistry);
    connect(m_buttons.value(QStringLiteral("btnMiejsca")), &QPushButton::clicked, this,
            &DocumentHeaderForm::addPlace);
    connect(m_buttons.value(QStringLiteral("btnPozycje")), &QPushButton::clicked, this,
            &DocumentHeaderForm::linesRequested);
    connect(m_edNazwisko, &QLineEdit::editingFinished, this, &DocumentHeaderForm::partyNameFinished);
    connect(m_chbCreateLikwidacja, &QCheckBox::toggled, this, &DocumentHeaderForm::liquidationToggled);
    m_edNazwisko->installEventFilter(this);
}

void DocumentHeaderForm::build(QWidget* page)
{
    auto* columns = new QHBoxLayout(page);
    auto* left = new QVBoxLayout;
    columns->addLayout(left, 3);
    m_lblWydanie = new QLabel(m_ctx.kind().bigLabel, page);
    m_lblWydanie->setObjectName(QStringLiteral("lblWydanie"));
    QFont big = m_lblWydanie->font();
    big.setPointSize(big.pointSize() * 2);
    big.setBold(true);
    m_lblWydanie->setFont(big);
    m_lblWydanie->setStyleSheet(QStringLiteral("color: navy"));

    // The party: its name (typed to find it, except on receipts and returns) and its pickers.
    auto* partyForm = new QFormLayout;
    partyForm->setLabelAlignment(Qt::AlignRight);
    m_edNazwisko = new QLineEdit(page);
    m_edNazwisko->setObjectName(QStringLiteral("ebNazwisko"));
    m_edAdres = new QLineEdit(page);
    m_edAdres->setObjectName(QStringLiteral("ebAdres"));
    m_edAdres->setReadOnly(true);
    m_edAdres->setFocusPolicy(Qt::NoFocus);
    auto* partyRow = new QHBoxLayout;
    partyRow->addWidget(m_edNazwisko, 1);
    for (const auto& [name, caption] :
         {std::pair{"btnSlKont", m_ctx.isReceipt() ? "Kontrahent" : "Pracownik"},
          std::pair{"btnKarKont", "Kartoteka"}}) {
        auto* b = new QPushButton(QString::fromUtf8(caption), page);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        partyRow->addWidget(b);
        m_buttons.insert(b->objectName(), b);
    }
    partyForm->addRow(m_ctx.kind().partyCaption, partyRow);
    partyForm->addRow(QStringLiteral("Adres  "), m_edAdres);
    left->addLayout(partyForm);

    auto* form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight);
    left->addLayout(form);
    m_fields.build(fields(), m_ctx.ds().qrWyd, {form},
                   [this](const QString& name) { return m_ctx.dataset(name); });
    QWidget::setTabOrder(m_edNazwisko, m_buttons.value(QStringLiteral("btnKarKont")));
    QWidget::setTabOrder(m_buttons.value(QStringLiteral("btnKarKont")), control(QStringLiteral("DATA")));
    QWidget* number = control(QStringLiteral("DOKUMENT"));
    FormFields::setReadOnly(number, true);
    number->setProperty("alwaysReadOnly", true);
    number->setFocusPolicy(Qt::NoFocus);
    if (QPushButton* b = m_fields.button(QStringLiteral("btnMiejsca")))
        m_buttons.insert(b->objectName(), b);
    // Tab goes from field to field as Enter does: the page's buttons are pressed with the mouse
    // or their keys (F3 "Pracownik", F2 "Dodaj"), never reached by a key meant for the next field.
    for (QPushButton* b : std::as_const(m_buttons))
        b->setFocusPolicy(Qt::ClickFocus);

    auto* right = new QVBoxLayout;
    right->addWidget(m_lblWydanie);
    m_chbCreateLikwidacja = new QCheckBox(QStringLiteral("Utwórz dokument likwidacji"), page);
    m_chbCreateLikwidacja->setObjectName(QStringLiteral("chbCreateLikwidacja"));
    right->addWidget(m_chbCreateLikwidacja);
    auto* btnPozycje = new QPushButton(QStringLiteral("Dodaj pozycje do dokumentu"), page);
    btnPozycje->setObjectName(QStringLiteral("btnPozycje"));
    btnPozycje->setAutoDefault(false);
    btnPozycje->setFocusPolicy(Qt::ClickFocus);
    m_buttons.insert(btnPozycje->objectName(), btnPozycje);
    right->addWidget(btnPozycje);
    right->addStretch(1);
    columns->addLayout(right, 1);
}

// The rows and captions of the kind: no `if` on a kind name decides which rows are shown.
void DocumentHeaderForm::applyKindLayout()
{
    const DocumentKind& k = m_ctx.kind();
    for (const FormField& f : fields())
        if (f.group != 0)
            setFormRowShown(control(QString::fromLatin1(f.column)), k.shows(HeaderField(f.group)));
    if (k.code == u"L") {
        setFormRowLabel(control(QStringLiteral("NR_PRZYCHODU")),
                        QStringLiteral("Nr LT lub innego dokumentu"));
        setFormRowLabel(control(QStringLiteral("CEL")), QStringLiteral("Powód likwidacji  "));
        control(QStringLiteral("CEL"))->setMinimumHeight(160);
    }
    // A return shows its place once the employee is chosen.
    if (m_ctx.isReturn())
        setFormRowShown(control(QStringLiteral("MIEJSCE_PK")), false);
    m_edNazwisko->setReadOnly(m_ctx.isReceipt() || m_ctx.isReturn());
    m_chbCreateLikwidacja->setVisible(m_ctx.isReturn());
    m_buttons.value(QStringLiteral("btnMiejsca"))->setVisible(!m_ctx.isReturn());
}

void DocumentHeaderForm::readLatestDate()
{
    try {
        m_latestDate =
            db::documents::latestDocumentDate(m_ctx.transaction(), m_ctx.session().warehouseKey, m_ctx.kind())
                .value_or(QDate::currentDate());
    } catch (const db::DbError& e) {
        m_ctx.messages().error(e.message());
        m_latestDate = QDate::currentDate();
    }
}

// ---- The new header ------------------------------------------------------------------------------

bool DocumentHeaderForm::startNewHeader()
{
    if (m_ctx.access().preventInsert)
        return false;
    db::Dataset* header = m_ctx.ds().qrWyd;
    if (!header->insert()) {
        m_ctx.messages().error(header->lastErrorText());
        return false;
    }
    m_ctx.newKey = header->keyValue();
    fillPlaceDefault();
    return true;
}

void DocumentHeaderForm::prepareNewHeader(db::Dataset& ds)
{
    db::Session& s = m_ctx.session();
    db::documents::HeaderDraft draft;
    try {
        draft =
            db::documents::createHeader(m_ctx.transaction(), m_ctx.kind(),
                                        s.oper.key ? QVariant(s.oper.key) : QVariant(), QDate::currentDate());
    } catch (const db::DbError& e) {
        m_ctx.messages().error(e.message());
        return;
    }
    ds.setValue(QStringLiteral("WYD_PK"), draft.wydPk);
    ds.setValue(QStringLiteral("RODZAJ"), draft.rodzaj);
    ds.setValue(QStringLiteral("ROZCHOD"), draft.rozchod);
    ds.setValue(QStringLiteral("RODZAJ_DOK_PK"), draft.rodzajDokPk);
    ds.setValue(QStringLiteral("OPER_WPR_PK"), draft.operatorPk);
    ds.setValue(QStringLiteral("KONT_PK"), draft.kontPk);
    ds.setValue(QStringLiteral("EZT"), draft.ezt);
    ds.setValue(QStringLiteral("KOSZT_UBOCZNY"), QVariant::fromValue(Decimal::fromInt(draft.kosztUboczny)));
    ds.setValue(QStringLiteral("MAG_PK"), s.warehouseKey);
    QDate date = draft.data;
    if (m_latestDate.isValid() && date < m_latestDate)
        date = m_latestDate;
    m_settingDate = true;
    ds.setValue(QStringLiteral("DATA"), date);
    ds.setValue(QStringLiteral("TERMIN"), date);
    m_settingDate = false;
    ds.setValue(QStringLiteral("ROK"), date.year());
    m_ctx.presetParty = draft.kontPk;
    m_edNazwisko->setText(draft.kontName);
    m_edAdres->clear();
}

// Every kind but returns starts at the place -1 when the list has it, else at the first place,
// whether the kind shows the place or not (receipts and liquidations store it too); without any
// place none. Returns wait for the employee.
void DocumentHeaderForm::fillPlaceDefault()
{
    if (m_ctx.isReturn())
        return;
    db::Dataset* places = m_ctx.ds().qrMiejsce;
    QVariant chosen;
    places->fetchAll();
    for (int r = 0; r < places->rowCount(); ++r)
        if (places->value(r, QStringLiteral("MIEJSCE_PK")).toInt() == -1)
            chosen = -1;
    if (chosen.isNull() && places->rowCount() > 0)
        chosen = places->value(0, QStringLiteral("MIEJSCE_PK"));
    m_ctx.ds().qrWyd->setValue(QStringLiteral("MIEJSCE_PK"), chosen);
}

void DocumentHeaderForm::reloadReturnPlaces()
{
    if (!m_ctx.isReturn())
        return;
    db::Dataset* header = m_ctx.ds().qrWyd;
    db::Dataset* places = m_ctx.ds().qrMiejsce;
    const QVariant kont = header->isOpen() ? header->value(QStringLiteral("KONT_PK")) : QVariant();
    places->setParam(QStringLiteral("KONT_PK"), kont.isNull() ? 0 : kont.toInt());
    places->setParam(QStringLiteral("MAG_PK"), m_ctx.session().warehouseKey);
    if (places->isOpen())
        places->refresh();
}

// ---- The party -----------------------------------------------------------------------------------

void DocumentHeaderForm::takeParty(const db::documents::Party& party)
{
    db::Dataset* h = m_ctx.ds().qrWyd;
    if (h->state() == State::Browse && !h->edit())
        return;
    h->setValue(QStringLiteral("KONT_PK"), party.kontPk);
    if (m_ctx.kind().shows(FieldMpk) && party.mpkPk.isValid() && !party.mpkPk.isNull())
        h->setValue(QStringLiteral("MPK_PK"), party.mpkPk);
    m_edNazwisko->setText(party.name);
    m_edNazwisko->setModified(false);
    m_edAdres->setText(party.address);
    m_ctx.badge = party.badge;
    if (m_ctx.isReturn()) {
        h->setValue(QStringLiteral("MIEJSCE_PK"), 0);
        reloadReturnPlaces();
        setFormRowShown(control(QStringLiteral("MIEJSCE_PK")), true);
        db::Dataset* places = m_ctx.ds().qrMiejsce;
        places->fetchAll();
        if (places->rowCount() == 1)
            h->setValue(QStringLiteral("MIEJSCE_PK"), places->value(0, QStringLiteral("MIEJSCE_PK")));
    }
    emit partyTaken(party);
    if (QWidget* date = control(QStringLiteral("DATA")))
        date->setFocus();
}

bool DocumentHeaderForm::pickParty()
{
    db::Dataset* h = m_ctx.ds().qrWyd;
    if (!m_ctx.headerEditing() && !(h->state() == State::Browse && m_ctx.mayEdit()))
        return false;
    if (!m_dictKont->Execute())
        return false;
    try {
        if (auto p = db::documents::findParty(m_ctx.transaction(),
                                              m_ctx.ds().qrKont->value(QStringLiteral("KONT_PK")).toInt())) {
            takeParty(*p);
            return true;
        }
    } catch (const db::DbError& e) {
        m_ctx.messages().error(e.message());
    }
    return false;
}

bool DocumentHeaderForm::openEmployeeRegistry()
{
    if (!m_ctx.headerEditing())
        return false;
    int key = 0;
    if (m_registry) {
        key = m_registry(m_dialogParent);
    } else {
        // The registry frees itself when it closes: the person is read while it accepts.
        auto* registry = new TfrmKarKont1(m_ctx.session(), m_dialogParent);
        connect(registry, &QDialog::accepted, this, [registry, &key] { key = registry->LastEmployeeKey; });
        registry->exec();
    }
    if (key == 0)
        return false;
    try {
        if (auto p = db::documents::findParty(m_ctx.transaction(), key)) {
            takeParty(*p);
            return true;
        }
    } catch (const db::DbError& e) {
        m_ctx.messages().error(e.message());
    }
    return false;
}

void DocumentHeaderForm::badgeRead(const QString& code, bool reportUnknown)
{
    const QString c = m_ctx.kind().code;
    const bool readerKind = c == u"W" || c == u"Z" || c == u"V" || c == u"PZK";
    if (!readerKind || !m_page->isVisibleTo(m_page->window()))
        return;
    if (!m_ctx.headerEditing() && !(m_ctx.ds().qrWyd->state() == State::Browse && m_ctx.mayEdit()))
        return;
    try {
        if (auto p = db::documents::findPartyByBadge(m_ctx.transaction(), code.trimmed())) {
            takeParty(*p);
            return;
        }
    } catch (const db::DbError& e) {
        m_ctx.messages().error(e.message());
        return;
    }
    if (reportUnknown)
        m_ctx.messages().warning(kUnknownBadge);
}

// Typing a name finds the party (receipts and returns take it from the pickers only).
void DocumentHeaderForm::partyNameFinished()
{
    if (!m_edNazwisko->isModified() || !m_ctx.headerEditing())
        return;
    m_edNazwisko->setModified(false);
    // Left for another control (a click, a button the mouse moved over): the focus stays there.
    QPointer<QWidget> next = QApplication::focusWidget();
    if (next == m_edNazwisko)
        next = nullptr;
    try {
        if (auto party = db::documents::findPartyByName(m_ctx.transaction(), m_edNazwisko->text()))
            takeParty(*party);
    } catch (const db::DbError& e) {
        m_ctx.messages().error(e.message());
    }
    if (next && next->isVisible() && next->isEnabled())
        next->setFocus();
}

// "+ Miejsce": the places registry as a picker. Its changes are committed by the registry itself,
// so the list is re-read after OK; the place chosen there becomes the document's while its header
// is typed. Returns take their places from the employee's loans.
void DocumentHeaderForm::addPlace()
{
    if (m_ctx.isReturn())
        return;
    auto* registry = new TfrmKarMiejsce(m_ctx.session(), m_dialogParent);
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
        m_ctx.ds().qrMiejsce->refresh();
    } catch (const db::DbError& e) {
        m_ctx.messages().error(e.message());
        return;
    }
    if (chosen.isValid() && !chosen.isNull() && m_ctx.headerEditing() &&
        m_ctx.ds().qrMiejsce->locateKey(chosen))
        m_ctx.ds().qrWyd->setValue(QStringLiteral("MIEJSCE_PK"), chosen);
}

// ---- States, values, leaving ---------------------------------------------------------------------

void DocumentHeaderForm::stateChanged()
{
    // The place list shows the header state by its colour.
    if (QWidget* places = control(QStringLiteral("MIEJSCE_PK"))) {
        QString colour;
        switch (m_ctx.ds().qrWyd->state()) {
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
    m_previousDate = m_ctx.ds().qrWyd->value(QStringLiteral("DATA")).toDate();
}

// A date earlier than the latest document's is asked about; the deadline follows the date of a
// new document.
void DocumentHeaderForm::valueChanged(int column)
{
    db::Dataset* h = m_ctx.ds().qrWyd;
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
    if (restore.isValid() && !m_ctx.messages().confirm(kEarlierDate, kDateTitle)) {
        m_settingDate = true;
        h->setValue(QStringLiteral("DATA"), restore);
        m_settingDate = false;
        return;
    }
    m_previousDate = date;
    if (h->state() == State::Insert && !control(QStringLiteral("TERMIN"))->isHidden()) {
        const QDate termin = h->value(QStringLiteral("TERMIN")).toDate();
        if (!termin.isValid() || termin < date)
            h->setValue(QStringLiteral("TERMIN"), date);
    }
}

bool DocumentHeaderForm::checkLeaving()
{
    db::Dataset* h = m_ctx.ds().qrWyd;
    if (!isEditing(h))
        return true;
    h->takePendingInput();
    const QVariant kont = h->value(QStringLiteral("KONT_PK"));
    if (kont.isNull() || !kont.isValid()) {
        m_ctx.messages().warning(kNoParty, kAttention);
        m_edNazwisko->isReadOnly() ? m_buttons.value(QStringLiteral("btnSlKont"))->setFocus()
                                   : m_edNazwisko->setFocus();
        return false;
    }
    const QVariant place = h->value(QStringLiteral("MIEJSCE_PK"));
    const bool placeShown = m_ctx.kind().shows(FieldMiejsce);
    if (placeShown && (place.isNull() || place.toInt() == 0)) {
        m_ctx.messages().warning(kNoPlace, kAttention);
        control(QStringLiteral("MIEJSCE_PK"))->setFocus();
        return false;
    }
    if (m_ctx.kind().shows(FieldDoMag) && h->value(QStringLiteral("DOMAG_PK")).isNull()) {
        m_ctx.messages().warning(kNoWarehouse, kAttention);
        control(QStringLiteral("DOMAG_PK"))->setFocus();
        return false;
    }
    return post();
}

bool DocumentHeaderForm::post()
{
    db::Dataset* h = m_ctx.ds().qrWyd;
    if (!isEditing(h))
        return true;
    if (h->value(QStringLiteral("KONT_PK")).isNull()) {
        m_ctx.messages().warning(kNoParty, kAttention);
        return false;
    }
    const QDate date = h->value(QStringLiteral("DATA")).toDate();
    if (h->state() == State::Edit) {
        // A numbered document stays in its year's series.
        QString refusal;
        try {
            refusal = db::documents::yearChangeRefusal(m_ctx.transaction(), h->keyValue().toInt(), date);
        } catch (const db::DbError& e) {
            refusal = e.message();
        }
        if (!refusal.isEmpty()) {
            m_ctx.messages().warning(refusal, kAttention);
            control(QStringLiteral("DATA"))->setFocus();
            return false;
        }
    }
    h->setValue(QStringLiteral("MAG_PK"), m_ctx.session().warehouseKey);
    if (date.isValid())
        h->setValue(QStringLiteral("ROK"), date.year());
    if (!h->post()) {
        m_ctx.messages().error(h->lastErrorText());
        return false;
    }
    return true;
}

// ---- Searching and controls ----------------------------------------------------------------------

// The number is never typed, but it is what a document is looked for by.
void DocumentHeaderForm::setNumberSearchable(bool searchable)
{
    QWidget* number = control(QStringLiteral("DOKUMENT"));
    if (DataLink* link = DataLink::of(number))
        link->setSearchable(searchable);
    number->setFocusPolicy(searchable ? Qt::StrongFocus : Qt::NoFocus);
}

void DocumentHeaderForm::updateControls()
{
    db::Dataset* h = m_ctx.ds().qrWyd;
    const bool editable = m_ctx.headerEditable();
    if (m_ctx.isTransfer())
        setFormRowLabel(control(QStringLiteral("DOMAG_PK")), m_ctx.derivedShown()
                                                                 ? QStringLiteral("Magazyn źródłowy  ")
                                                                 : QStringLiteral("Magazyn docelowy  "));
    for (const char* b : {"btnSlKont", "btnKarKont", "btnPozycje"})
        m_buttons.value(QString::fromLatin1(b))->setVisible(editable);
    // The party's name and address of a saved header.
    if (!m_ctx.headerEditing() || !m_ctx.isNewDocumentShown()) {
        m_edNazwisko->setText(h->value(QStringLiteral("NAZWISKO")).toString());
        m_edAdres->setText(h->value(QStringLiteral("ADRES")).toString());
    }
}

void DocumentHeaderForm::focusFirstField()
{
    (m_edNazwisko->isReadOnly() ? static_cast<QWidget*>(m_buttons.value(QStringLiteral("btnSlKont")))
                                : static_cast<QWidget*>(m_edNazwisko))
        ->setFocus();
}

void DocumentHeaderForm::liquidationToggled(bool checked)
{
    m_ctx.createLiquidation = checked;
}

bool DocumentHeaderForm::ownsEnter(const QWidget* control) const
{
    return control == m_edNazwisko && m_edNazwisko->isModified();
}

bool DocumentHeaderForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_edNazwisko && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
                           (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
        if (enter && m_edNazwisko->isModified()) {
            // Enter in a typed name finds the party and moves to the date (an unchanged name lets
            // the screen move on to the next field).
            emit m_edNazwisko->editingFinished();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace stelmar::ui
