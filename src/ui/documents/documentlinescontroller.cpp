#include "ui/documents/documentlinescontroller.h"

#include "core/app/messages.h"
#include "core/documents/issuequantity.h"
#include "core/documents/stockrules.h"
#include "db/app/session.h"
#include "db/dataset/dataset.h"
#include "db/documents/documentlines.h"
#include "db/documents/editordatasets.h"
#include "db/documents/lotbalances.h"
#include "db/documents/returns.h"
#include "db/firebird/dberror.h"
#include "db/firebird/transaction.h"
#include "db/inspections/overduecheck.h"
#include "ui/base/tdictionary.h"
#include "ui/data/datagrid.h"
#include "ui/data/dbcontrols.h"
#include "ui/documents/documentscreencontext.h"
#include "ui/tools/tfrmtoolcard.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace stelmar::ui {

namespace {

using State = db::Dataset::State;
using Kind = FormField::Kind;
using namespace stelmar::documents;

const QString kToolGone =
    QStringLiteral("Wybrane narzędzie nie istnieje w kartotece narzędziowej, więc pozycja nie "
                   "może zostać dodana!");
// The same refusal as the two-list picker words it.
const QString kToolGoneTwoLists =
    QStringLiteral("Wybrane narzędzie nie istnieje w kartotece narzędziowej, więc pozycjea nie "
                   "może zostać dodana!");
const QString kNegative = QStringLiteral("Ilość nie może być ujemna!");
const QString kTooManyDecimals = QStringLiteral("Ilość może mieć najwyżej trzy miejsca po przecinku!");
const QString kNotANumber = QStringLiteral("To nie jest liczba.");
const QString kNoTool = QStringLiteral("Brak narzędzia");

enum LineGroup { IssueQty = 1, ReceiptQty = 2, ReceiptPrice = 3, Rental = 4 };

// The buttons of the lines page: object name, caption, hint.
struct LineButton
{
    const char* name;
    const char* caption;
    const char* hint;
};
const LineButton kLineButtons[] = {
    {"btnDodaj", "Dodaj", "Dodaj kolejną pozycję magazynową (F2)"},
    {"btnNarz", "Narzędzie", "Wybór narzędzia pozycji"},
    {"btnDodajNarz", "Dodaj nowe", "Dopisanie do kartoteki magazynowej nowej pozycji"},
    {"btnAddAllZwrot", "Zwróc wszystko", "Zwrot wszystkich pobranych narzędzi"},
};

Decimal decimalValue(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return Decimal::fromInt(0);
    if (v.userType() == qMetaTypeId<Decimal>())
        return v.value<Decimal>();
    return Decimal::fromString(v.toString()).value_or(Decimal::fromInt(0));
}

bool hasMoreThanThreeDecimals(const Decimal& d)
{
    return d.scale() > 3 && d.rescaled(3) != d;
}

bool isEnter(const QKeyEvent* key)
{
    return (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
           (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

} // namespace

const QList<FormField>& DocumentLinesController::fields()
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

DocumentLinesController::DocumentLinesController(DocumentScreenContext& context, QWidget* page,
                                                 QWidget* dialogParent)
    : QObject(page), m_ctx(context), m_page(page), m_dialogParent(dialogParent)
{
    const auto& ds = m_ctx.ds();
    m_dictNarz = new TDictionary(m_ctx.session(), dialogParent, QStringLiteral("dictNarz"));
    m_dictNarz->DataSource = ds.qrNarz;
    m_dictNarz->DataSourceExt = m_ctx.kind().assembledList ? ds.qrNarzSkladane : nullptr;
    m_dictNarz->Distription = QStringLiteral("Słownik narzędzi");
    build(page);
    applyKindLayout();

    ds.qrWydP->setPostCheck([this] { return lineRefusal(); });
    connect(m_buttons.value(QStringLiteral("btnDodaj")), &QPushButton::clicked, this,
            &DocumentLinesController::addLine);
    connect(m_buttons.value(QStringLiteral("btnNarz")), &QPushButton::clicked, this,
            &DocumentLinesController::changeLineTool);
    connect(m_buttons.value(QStringLiteral("btnDodajNarz")), &QPushButton::clicked, this,
            &DocumentLinesController::addNewTool);
    connect(m_buttons.value(QStringLiteral("btnAddAllZwrot")), &QPushButton::clicked, this,
            &DocumentLinesController::returnEverything);
    connect(collectorButton(), &QPushButton::clicked, this, &DocumentLinesController::importFromCollector);
    connect(ds.qrWydP, &db::Dataset::currentRowChanged, this, &DocumentLinesController::lineChanged);
    for (auto signal : {&db::Dataset::posted, &db::Dataset::deleted, &db::Dataset::rowsReset})
        connect(ds.qrWydP, signal, this, &DocumentLinesController::markPickerStale);
    connect(ds.qrWydP_zwrot, &db::Dataset::currentRowChanged, this,
            &DocumentLinesController::returnRowChanged);
    connect(ds.qrWyd, &db::Dataset::valueChanged, this, &DocumentLinesController::headerValueChanged);
    connect(m_edZwraca, &QLineEdit::editingFinished, this, &DocumentLinesController::returnQuantityEdited);
    connect(m_edLiczbaDni, &QLineEdit::editingFinished, this, &DocumentLinesController::daysEdited);
    connect(m_edFiltr, &QLineEdit::textEdited, this, &DocumentLinesController::filterEdited);
    connect(m_grWydpZwrot, &DataGrid::titleClicked, this, &DocumentLinesController::titleClicked);
}

void DocumentLinesController::build(QWidget* page)
{
    auto* layout = new QVBoxLayout(page);
    auto* strip = new QHBoxLayout;
    layout->addLayout(strip);
    auto* buttons = new QVBoxLayout;
    strip->addLayout(buttons);
    for (const LineButton& entry : kLineButtons) {
        auto* b = new QPushButton(QString::fromUtf8(entry.caption), page);
        b->setObjectName(QString::fromLatin1(entry.name));
        b->setToolTip(QString::fromUtf8(entry.hint));
        b->setAutoDefault(false);
        buttons->addWidget(b);
        m_buttons.insert(b->objectName(), b);
    }
    // Placed by the screen in its top row; disabled until a collector import is given.
    auto* collector = new QPushButton(QStringLiteral("Kolektor"), page);
    collector->setObjectName(QStringLiteral("btnKolektor"));
    collector->setToolTip(QStringLiteral("Pobranie pozycji z kolektora danych"));
    collector->setAutoDefault(false);
    collector->setEnabled(false);
    m_buttons.insert(collector->objectName(), collector);

    auto* editors = new QVBoxLayout;
    strip->addLayout(editors, 1);
    m_lblNarzedzie = new QLabel(page);
    m_lblNarzedzie->setObjectName(QStringLiteral("lblNarzedzie"));
    QFont bold = m_lblNarzedzie->font();
    bold.setBold(true);
    m_lblNarzedzie->setFont(bold);
    editors->addWidget(m_lblNarzedzie);
    m_form = new QFormLayout;
    m_form->setLabelAlignment(Qt::AlignRight);
    editors->addLayout(m_form);
    m_fields.build(fields(), m_ctx.ds().qrWydP, {m_form}, [](const QString&) { return nullptr; });
    // Quantities and prices of a line: fields of a number's width, not of the window's.
    m_form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    for (QWidget* w : m_fields.controls()) {
        w->installEventFilter(this);
        w->setMinimumWidth(140);
    }

    // The return: what is given back now, and the days (or cycles) of a unique tool.
    m_edZwraca = new QLineEdit(page);
    m_edZwraca->setObjectName(QStringLiteral("edZwraca"));
    m_edZwraca->installEventFilter(this);
    m_edLiczbaDni = new QLineEdit(page);
    m_edLiczbaDni->setObjectName(QStringLiteral("edLiczbaDni"));
    m_edLiczbaDni->setValidator(new QIntValidator(0, 999999, m_edLiczbaDni));
    m_edLiczbaDni->installEventFilter(this);
    m_form->addRow(QStringLiteral("Zwraca"), m_edZwraca);
    m_form->addRow(QStringLiteral("Przebieg: cykli/dni"), m_edLiczbaDni);

    m_grWydp = new DataGrid(page);
    m_grWydp->setObjectName(QStringLiteral("grWydp"));
    m_grWydp->setDataset(m_ctx.ds().qrWydP);
    layout->addWidget(m_grWydp, 1);
    m_grWydpZwrot = new DataGrid(page);
    m_grWydpZwrot->setObjectName(QStringLiteral("grWydp_zwrot"));
    m_grWydpZwrot->setDataset(m_ctx.ds().qrWydP_zwrot);
    layout->addWidget(m_grWydpZwrot, 1);
    // Prices in złoty and grosze, quantities with the three decimals they may have.
    for (const auto& [column, picture] :
         {std::pair{"CENA_ZAKUPU", "#0.00"}, std::pair{"NAJEM_CENA", "#0.00"}, std::pair{"ROZCHOD", "#0.###"},
          std::pair{"PRZYCHOD", "#0.###"}, std::pair{"NAJEM_ILOSC", "#0.##"}})
        m_grWydp->datasetModel()->setDisplayFormat(QString::fromLatin1(column), QString::fromLatin1(picture));
    for (const auto& [column, picture] : {std::pair{"CENA_ZAKUPU", "#0.00"}, std::pair{"WYDANO", "#0.###"},
                                          std::pair{"ZWROCONO", "#0.###"}, std::pair{"ZWRACA", "#0.###"}})
        m_grWydpZwrot->datasetModel()->setDisplayFormat(QString::fromLatin1(column),
                                                        QString::fromLatin1(picture));

    // The search field of the returns: the screen puts the row at its bottom.
    auto* filterRow = new QHBoxLayout;
    m_lblFiltr = new QLabel(QStringLiteral("Wyszukaj"), page);
    m_edFiltr = new QLineEdit(page);
    m_edFiltr->setObjectName(QStringLiteral("edFiltr"));
    m_edFiltr->installEventFilter(this);
    m_lbBarcodeJest = new QLabel(page);
    m_lbBarcodeJest->setObjectName(QStringLiteral("lbBarcodeJest"));
    m_lbBarcodeJest->setStyleSheet(QStringLiteral("color: red; font-weight: bold"));
    filterRow->addWidget(m_lblFiltr);
    filterRow->addWidget(m_edFiltr, 1);
    filterRow->addWidget(m_lbBarcodeJest);
    m_filterRow = filterRow;
}

QLayout* DocumentLinesController::takeFilterRow()
{
    QLayout* row = m_filterRow;
    m_filterRow = nullptr;
    return row;
}

void DocumentLinesController::applyKindLayout()
{
    const DocumentKind& k = m_ctx.kind();
    const bool returns = m_ctx.isReturn();
    m_grWydp->setVisible(!returns);
    m_grWydpZwrot->setVisible(returns);
    for (QWidget* w : {static_cast<QWidget*>(m_lblFiltr), static_cast<QWidget*>(m_edFiltr),
                       static_cast<QWidget*>(m_lbBarcodeJest)})
        w->setVisible(returns);
    setFormRowShown(m_edZwraca, returns);
    setFormRowShown(m_edLiczbaDni, false);
    for (const FormField& f : fields()) {
        bool shown = false;
        switch (f.group) {
        case IssueQty:
            shown = k.isOutgoing();
            break;
        case ReceiptQty:
        case ReceiptPrice:
            shown = m_ctx.isReceipt();
            break;
        case Rental:
            shown = m_ctx.isRental();
            break;
        default:
            break;
        }
        setFormRowShown(control(QString::fromLatin1(f.column)), shown);
    }
    if (!k.lineLabel.isEmpty())
        setFormRowLabel(control(QStringLiteral("ROZCHOD")), k.lineLabel + QStringLiteral("  "));
    updateControls();
}

void DocumentLinesController::updateControls()
{
    const bool lines = m_ctx.linesEditable();
    const QString code = m_ctx.kind().code;
    db::Dataset* l = m_ctx.ds().qrWydP;
    l->setPreventInsert(!lines);
    l->setPreventEdit(!lines);
    l->setPreventDelete(!lines);
    m_edZwraca->setReadOnly(!lines);
    m_edLiczbaDni->setReadOnly(!lines);
    m_buttons.value(QStringLiteral("btnDodaj"))->setVisible(lines && !m_ctx.isReturn());
    m_buttons.value(QStringLiteral("btnDodajNarz"))
        ->setVisible(lines && (m_ctx.isReceipt() || (code == u"W" && m_ctx.belowStock())));
    m_buttons.value(QStringLiteral("btnAddAllZwrot"))->setVisible(lines && m_ctx.isReturn());
    m_buttons.value(QStringLiteral("btnNarz"))->setVisible(lines && code == u"MM-");
    collectorButton()->setEnabled(lines && m_collector && m_ctx.kind().collectorImport);
}

QWidget* DocumentLinesController::quantityEditor() const
{
    return control(m_ctx.isOutgoing() ? QStringLiteral("ROZCHOD") : QStringLiteral("PRZYCHOD"));
}

bool DocumentLinesController::ownsEnter(const QWidget* control) const
{
    if (control == m_edFiltr || control == m_edZwraca || control == m_edLiczbaDni)
        return true;
    const QList<QWidget*> editors = m_fields.controls();
    return std::find(editors.begin(), editors.end(), control) != editors.end();
}

bool DocumentLinesController::isQuantityEditor(const QWidget* control) const
{
    return control && (control == m_edZwraca || control == this->control(QStringLiteral("ROZCHOD")) ||
                       control == this->control(QStringLiteral("PRZYCHOD")) ||
                       control == this->control(QStringLiteral("NAJEM_ILOSC")));
}

void DocumentLinesController::setCollectorImport(CollectorImport import)
{
    m_collector = std::move(import);
    updateControls();
}

bool DocumentLinesController::importFromCollector()
{
    if (!m_collector || !m_ctx.linesEditable() || !m_ctx.ds().qrWyd->isOpen() || m_ctx.ds().qrWyd->isEmpty())
        return false;
    if (isEditing(m_ctx.ds().qrWydP) && !takeQuantity())
        return false;
    const bool added = m_collector(m_dialogParent, m_ctx.ds().qrWyd->keyValue().toInt());
    try {
        m_ctx.ds().qrWydP->refresh();
        if (m_ctx.isReturn())
            m_ctx.ds().qrWydP_zwrot->refresh();
    } catch (const db::DbError& e) {
        m_ctx.messages().error(e.message());
    }
    return added;
}

// ---- Entering the page -------------------------------------------------------------------------

void DocumentLinesController::entered()
{
    const auto& ds = m_ctx.ds();
    try {
        if (!ds.qrWydP->isOpen())
            ds.qrWydP->open();
        if (m_ctx.isReturn() && m_ctx.isNewDocumentShown() && !m_loansLoaded) {
            db::Dataset* h = ds.qrWyd;
            const QVariant place = h->value(QStringLiteral("MIEJSCE_PK"));
            db::documents::loadOutstandingLoans(
                m_ctx.transaction(), h->keyValue().toInt(), h->value(QStringLiteral("KONT_PK")).toInt(),
                m_ctx.session().warehouseKey,
                place.isNull() ? std::nullopt : std::optional<int>(place.toInt()));
            m_loansLoaded = true;
        }
        if (m_ctx.isReturn()) {
            ds.qrWydP_zwrot->isOpen() ? ds.qrWydP_zwrot->refresh() : ds.qrWydP_zwrot->open();
            m_filterColumn = m_grWydpZwrot->firstVisibleField();
            m_edZwraca->setFocus();
        } else {
            m_buttons.value(QStringLiteral("btnDodaj"))->setFocus();
        }
    } catch (const db::DbError& e) {
        m_ctx.messages().error(e.message());
    }
}

// The party or the place of a new return changed after its loans were read: they are read
// again for the new ones when the lines page is shown.
void DocumentLinesController::headerValueChanged(int column)
{
    db::Dataset* h = m_ctx.ds().qrWyd;
    const QString name = h->columnName(column);
    if (!m_ctx.isReturn() || !m_loansLoaded || !m_ctx.isNewDocumentShown() ||
        (name.compare(u"MIEJSCE_PK", Qt::CaseInsensitive) != 0 &&
         name.compare(u"KONT_PK", Qt::CaseInsensitive) != 0))
        return;
    try {
        db::documents::discardOutstandingLoans(m_ctx.transaction(), h->keyValue().toInt());
        m_loansLoaded = false;
        m_typedDays.clear();
    } catch (const db::DbError& e) {
        m_ctx.messages().error(e.message());
    }
}

// ---- Lines ----------------------------------------------------------------------------------------

void DocumentLinesController::lineChanged()
{
    db::Dataset* l = m_ctx.ds().qrWydP;
    const QString name = l->value(QStringLiteral("NAZWA")).toString().trimmed();
    const QString index = l->value(QStringLiteral("INDEKS")).toString().trimmed();
    m_lblNarzedzie->setText(index.isEmpty() ? name : name + QStringLiteral("   ") + index);
}

void DocumentLinesController::markPickerStale()
{
    m_pickerStale = true;
    emit linesChanged();
}

bool DocumentLinesController::addLine()
{
    if (m_ctx.isReturn() || !m_ctx.linesEditable())
        return false;
    if (isEditing(m_ctx.ds().qrWydP) && !takeQuantity())
        return false;
    const bool twoLists = m_ctx.kind().assembledList;
    bool assembled = false;
    if (!pickTool(twoLists, &assembled))
        return false;
    const auto& ds = m_ctx.ds();
    db::Dataset* picker = assembled ? ds.qrNarzSkladane : ds.qrNarz;
    const int narzPk = picker->value(QStringLiteral("NARZ_PK")).toInt();
    db::Transaction& tr = m_ctx.transaction();
    const int wydPk = ds.qrWyd->keyValue().toInt();
    try {
        if (!db::documents::toolExists(tr, narzPk)) {
            m_ctx.messages().warning(twoLists ? kToolGoneTwoLists : kToolGone);
            return false;
        }
        // An instrument past its control date never becomes a line of a document that hands it to
        // a person (the save refuses it too, whatever wrote the line).
        if (db::inspections::handsToolsToPerson(m_ctx.kind().code)) {
            const QString overdue = db::inspections::overdueToolRefusal(
                tr, narzPk, ds.qrWyd->value(QStringLiteral("DATA")).toDate());
            if (!overdue.isEmpty()) {
                m_ctx.messages().warning(overdue);
                return false;
            }
        }
        if (assembled ||
            (picker->value(QStringLiteral("SKLADANE")).toString() == u"T" && m_ctx.isOutgoing())) {
            const auto r = db::documents::explodeAssembledTool(
                tr, wydPk, narzPk, m_ctx.session().warehouseKey, m_ctx.valueRecords());
            if (!r.ok)
                m_ctx.messages().warning(QString::fromUtf8(kAssembledToolRefusal), kNoTool);
            ds.qrWydP->refresh();
            return !r.lines.isEmpty();
        }
    } catch (const db::DbError& e) {
        m_ctx.messages().error(e.message());
        return false;
    }
    db::Dataset* lines = ds.qrWydP;
    if (!lines->insert()) {
        m_ctx.messages().error(lines->lastErrorText());
        return false;
    }
    lines->setValue(QStringLiteral("WYD_PK"), wydPk);
    const bool scanned = m_dictNarz->lastPickByBarcode();
    takePickedTool();
    m_scannedLine = scanned && isEditing(lines) ? lines->keyValue() : QVariant();
    return true;
}

bool DocumentLinesController::pickTool(bool twoLists, bool* assembled)
{
    *assembled = false;
    const auto& ds = m_ctx.ds();
    try {
        // The picker shows its first rows: the list is read again from its start (one page) when
        // lines changed since it was read (the balances it shows), or after a while (other
        // workstations), never searched for the row it was on. The assembled tools hold no stock:
        // read once per screen.
        if (!ds.qrNarz->isOpen() || m_pickerStale || m_pickerRead.hasExpired(kPickerFreshMs)) {
            ds.qrNarz->open();
            m_pickerStale = false;
            m_pickerRead.start();
        }
        if (twoLists && !ds.qrNarzSkladane->isOpen())
            ds.qrNarzSkladane->open();
    } catch (const db::DbError& e) {
        m_ctx.messages().error(e.message());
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

void DocumentLinesController::focusQuantity(QWidget* editor)
{
    if (auto* q = qobject_cast<QLineEdit*>(editor)) {
        q->setFocus();
        q->selectAll();
    }
}

void DocumentLinesController::takePickedTool()
{
    db::Dataset* picker = m_ctx.ds().qrNarz;
    db::Dataset* lines = m_ctx.ds().qrWydP;
    lines->setValue(QStringLiteral("NARZ_PK"), picker->value(QStringLiteral("NARZ_PK")));
    // The line shows its tool at once (the grid's name and index, the label), before it is posted.
    for (const char* c : {"BARCODE", "NAZWA", "INDEKS", "JM", "OPIS", "UNIKATOWE"})
        if (picker->hasColumn(QString::fromLatin1(c)))
            lines->setValue(QString::fromLatin1(c), picker->value(QString::fromLatin1(c)));
    lineChanged();
    // An issue takes the lot and price of the row; a receipt line is a new lot, whose purchase
    // price is typed (the card's price is no purchase price of it).
    if (!m_ctx.isReceipt()) {
        const QVariant lot = picker->value(QStringLiteral("WYDP_PK_ZAKUP"));
        if (!lot.isNull())
            lines->setValue(QStringLiteral("WYDP_PK_ZAKUP"), lot);
        const QVariant price = picker->value(QStringLiteral("CENA"));
        if (!price.isNull())
            lines->setValue(QStringLiteral("CENA_ZAKUPU"), price);
    }
    m_justPicked = true;
    const bool inStock = decimalValue(picker->value(QStringLiteral("STAN"))) >= Decimal::fromInt(1);
    if (m_ctx.isRental()) {
        // A rental line starts with one piece (none without stock), is priced from the list and
        // posted; the rental quantity is typed next.
        lines->setValue(QStringLiteral("ROZCHOD"), QVariant::fromValue(Decimal::fromInt(inStock ? 1 : 0)));
        if (m_pricing)
            m_pricing();
        if (!isEditing(lines)) {
            focusQuantity(control(QStringLiteral("NAJEM_ILOSC")));
            return;
        }
    }
    // The line gets its quantity: an outgoing line one piece (none when the stock has none), posted
    // at once and kept in edit for the quantity typed next; an incoming one one piece, posted with
    // its price (posting a receipt line writes its price into the card).
    if (m_ctx.isOutgoing()) {
        lines->setValue(QStringLiteral("ROZCHOD"), QVariant::fromValue(Decimal::fromInt(inStock ? 1 : 0)));
        if (inStock && postLine() && !lines->isEmpty())
            lines->edit();
    } else if (decimalValue(lines->value(QStringLiteral("PRZYCHOD"))).isZero()) {
        lines->setValue(QStringLiteral("PRZYCHOD"), QVariant::fromValue(Decimal::fromInt(1)));
    }
    focusQuantity(quantityEditor());
}

bool DocumentLinesController::changeLineTool()
{
    db::Dataset* lines = m_ctx.ds().qrWydP;
    if (!m_ctx.linesEditable() || !m_page->isVisibleTo(m_page->window()) || !lines->isOpen() ||
        lines->isEmpty())
        return false;
    bool assembled = false;
    if (!pickTool(false, &assembled))
        return false;
    try {
        if (!db::documents::toolExists(m_ctx.transaction(),
                                       m_ctx.ds().qrNarz->value(QStringLiteral("NARZ_PK")).toInt())) {
            m_ctx.messages().warning(kToolGone);
            return false;
        }
    } catch (const db::DbError& e) {
        m_ctx.messages().error(e.message());
        return false;
    }
    if (lines->state() == State::Browse && !lines->edit()) {
        m_ctx.messages().error(lines->lastErrorText());
        return false;
    }
    takePickedTool();
    return true;
}

bool DocumentLinesController::addNewTool()
{
    if (!m_ctx.linesEditable())
        return false;
    if (isEditing(m_ctx.ds().qrWydP) && !takeQuantity())
        return false;
    QVariant key;
    if (m_newToolCard) {
        key = m_newToolCard(m_dialogParent);
    } else {
        // The card frees itself when it closes: the new tool is read while it accepts.
        auto* card = new TfrmToolCard(m_ctx.session(), m_dialogParent);
        card->NewCardOnShow = true;
        connect(card, &QDialog::accepted, this, [card, &key] { key = card->LastToolKey; });
        card->exec();
    }
    if (!key.isValid() || key.isNull())
        return false;
    db::Dataset* lines = m_ctx.ds().qrWydP;
    if (!lines->insert())
        return false;
    lines->setValue(QStringLiteral("WYD_PK"), m_ctx.ds().qrWyd->keyValue());
    lines->setValue(QStringLiteral("NARZ_PK"), key);
    // One piece; an outgoing line is posted at once and kept in edit for the quantity typed next (a
    // receipt line waits for its price, which posting writes into the new card).
    const QString column = m_ctx.isOutgoing() ? QStringLiteral("ROZCHOD") : QStringLiteral("PRZYCHOD");
    if (decimalValue(lines->value(column)).isZero())
        lines->setValue(column, QVariant::fromValue(Decimal::fromInt(1)));
    m_justPicked = true;
    if (m_ctx.isOutgoing() && postLine() && !lines->isEmpty())
        lines->edit();
    focusQuantity(quantityEditor());
    return true;
}

// The rules of the current line before it is posted, whatever posts it (Enter, the bar's post, F2,
// "Dodaj", a page change, OK): the quantity the kind moves is not negative, has at most three
// decimals and is above 0; on outgoing kinds with issuing below stock forbidden it is at most the
// stock (the stored quantity of the line counting as available), else it becomes 1 or 0 as the
// stock allows. The save checks every line again.
QString DocumentLinesController::lineRefusal()
{
    db::Dataset* lines = m_ctx.ds().qrWydP;
    if (!isEditing(lines) || m_ctx.isReturn())
        return {};
    const QString column = m_ctx.isOutgoing() ? QStringLiteral("ROZCHOD") : QStringLiteral("PRZYCHOD");
    const Decimal q = decimalValue(lines->value(column));
    if (q.isNegative())
        return kNegative;
    if (hasMoreThanThreeDecimals(q))
        return kTooManyDecimals;
    const int narzPk = lines->value(QStringLiteral("NARZ_PK")).toInt();
    if (narzPk != 0 && db::inspections::handsToolsToPerson(m_ctx.kind().code)) {
        try {
            const QString overdue = db::inspections::overdueToolRefusal(
                m_ctx.transaction(), narzPk, m_ctx.ds().qrWyd->value(QStringLiteral("DATA")).toDate());
            if (!overdue.isEmpty())
                return overdue;
        } catch (const db::DbError& e) {
            return e.message();
        }
    }
    if (m_ctx.isOutgoing() && !m_ctx.belowStock() && narzPk != 0) {
        try {
            db::Transaction& tr = m_ctx.transaction();
            const QVariant lot = lines->value(QStringLiteral("WYDP_PK_ZAKUP"));
            std::optional<Decimal> stock;
            if (!m_ctx.valueRecords())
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
        return QString::fromUtf8(kZeroQuantity) + u' ' +
               lines->value(QStringLiteral("NAZWA")).toString().trimmed();
    return {};
}

bool DocumentLinesController::takeQuantity()
{
    if (issueScannedFromLots())
        return true;
    return postLine();
}

// With value records a scanned tool whose typed quantity is more than its lot holds is issued from
// its lots oldest first; a lot chosen by hand stays that lot (its quantity is refused instead).
bool DocumentLinesController::issueScannedFromLots()
{
    db::Dataset* lines = m_ctx.ds().qrWydP;
    if (!m_ctx.valueRecords() || m_ctx.belowStock() || !m_ctx.isOutgoing() || !isEditing(lines) ||
        !m_scannedLine.isValid() || lines->keyValue() != m_scannedLine ||
        !lines->takePendingInput().isEmpty())
        return false;
    const Decimal q = decimalValue(lines->value(QStringLiteral("ROZCHOD")));
    const QVariant lot = lines->value(QStringLiteral("WYDP_PK_ZAKUP"));
    const int narzPk = lines->value(QStringLiteral("NARZ_PK")).toInt();
    if (lot.isNull() || narzPk == 0 || !(q > Decimal::fromInt(0)) || hasMoreThanThreeDecimals(q))
        return false;
    db::Transaction& tr = m_ctx.transaction();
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
        const auto r = db::documents::reallocateIssueLine(tr, key, m_ctx.ds().qrWyd->keyValue().toInt(),
                                                          narzPk, m_ctx.session().warehouseKey, q);
        m_scannedLine = QVariant();
        m_justPicked = false;
        lines->refresh();
        if (!r.lines.isEmpty())
            lines->locateKey(r.lines.last());
        return r.ok;
    } catch (const db::DbError& e) {
        m_ctx.messages().error(e.message());
        return false;
    }
}

bool DocumentLinesController::postLine()
{
    db::Dataset* lines = m_ctx.ds().qrWydP;
    if (!isEditing(lines))
        return true;
    const Decimal price = decimalValue(lines->value(QStringLiteral("CENA_ZAKUPU")));
    if (!lines->post()) {
        // Another workstation may have deleted the tool record since it was picked.
        const int narzPk = lines->value(QStringLiteral("NARZ_PK")).toInt();
        bool gone = false;
        try {
            gone = narzPk != 0 && !db::documents::toolExists(m_ctx.transaction(), narzPk);
        } catch (const db::DbError&) {
        }
        if (gone) {
            m_ctx.messages().warning(m_ctx.kind().assembledList ? kToolGoneTwoLists : kToolGone);
            lines->cancel();
            m_justPicked = false;
            return true;
        }
        // A refused line stays as typed, the focus on its quantity.
        const QString text = lines->lastErrorText();
        if (text == QString::fromUtf8(kIssueQuantityRefusal))
            m_ctx.messages().warning(text, QString::fromUtf8(kIssueQuantityRefusalTitle));
        else
            m_ctx.messages().warning(text);
        if (QWidget* editor = quantityEditor())
            editor->setFocus();
        return false;
    }
    m_justPicked = false;
    if (m_ctx.isReceipt()) {
        try {
            const int key = lines->keyValue().toInt();
            db::documents::makeReceiptLineItsOwnLot(m_ctx.transaction(), key);
            db::documents::setLotPrice(m_ctx.transaction(), key, price);
        } catch (const db::DbError& e) {
            m_ctx.messages().error(e.message());
        }
    }
    const QVariant key = lines->keyValue();
    lines->refresh();
    lines->locateKey(key);
    return true;
}

void DocumentLinesController::nextLine()
{
    if (m_ctx.isOutgoing() && m_ctx.multipleIssue())
        QTimer::singleShot(0, this, &DocumentLinesController::addLine);
    else
        m_buttons.value(QStringLiteral("btnDodaj"))->setFocus();
}

// ---- Returns --------------------------------------------------------------------------------------

void DocumentLinesController::returnRowChanged()
{
    db::Dataset* r = m_ctx.ds().qrWydP_zwrot;
    m_edZwraca->setText(r->isEmpty() ? QString() : r->value(QStringLiteral("ZWRACA")).toString());
    m_edZwraca->setModified(false);
    const bool unique = !r->isEmpty() && r->value(QStringLiteral("UNIKATOWE")).toString() == u"T";
    setFormRowShown(m_edLiczbaDni, unique);
    m_edLiczbaDni->setModified(false);
    if (!unique)
        return;
    const int key = r->keyValue().toInt();
    if (m_typedDays.contains(key)) {
        m_edLiczbaDni->setText(QString::number(m_typedDays.value(key)));
        return;
    }
    try {
        const auto days = db::documents::applyUniqueToolDays(
            m_ctx.transaction(), key, m_ctx.ds().qrWyd->value(QStringLiteral("DATA")).toDate());
        m_edLiczbaDni->setText(days ? QString::number(*days) : QString());
    } catch (const db::DbError& e) {
        m_ctx.messages().error(e.message());
    }
}

// "Przebieg: cykli/dni" typed by hand on a row of a unique tool: kept for that row (entering the
// row again, "Zwróc wszystko" and OK do not count the days over it).
void DocumentLinesController::daysEdited()
{
    db::Dataset* r = m_ctx.ds().qrWydP_zwrot;
    if (!m_edLiczbaDni->isModified() || r->isEmpty() || m_edLiczbaDni->isReadOnly())
        return;
    m_edLiczbaDni->setModified(false);
    const QString text = m_edLiczbaDni->text().trimmed();
    const std::optional<int> days = text.isEmpty() ? std::nullopt : std::optional<int>(text.toInt());
    const int key = r->keyValue().toInt();
    try {
        db::documents::setReturnDays(m_ctx.transaction(), key, days);
    } catch (const db::DbError& e) {
        m_ctx.messages().error(e.message());
        return;
    }
    if (days)
        m_typedDays.insert(key, *days);
    else
        m_typedDays.remove(key);
    r->refresh();
    r->locateKey(key);
}

bool DocumentLinesController::takeReturnQuantity()
{
    db::Dataset* r = m_ctx.ds().qrWydP_zwrot;
    if (r->isEmpty())
        return true;
    m_edZwraca->setModified(false);
    const auto q = Decimal::fromString(m_edZwraca->text().trimmed().isEmpty() ? QStringLiteral("0")
                                                                              : m_edZwraca->text());
    if (!q || q->isNegative() || hasMoreThanThreeDecimals(*q)) {
        m_ctx.messages().warning(!q ? kNotANumber : q->isNegative() ? kNegative : kTooManyDecimals);
        returnRowChanged();
        m_edZwraca->setFocus();
        return false;
    }
    try {
        if (!db::documents::setReturnQuantity(m_ctx.transaction(), r->keyValue().toInt(), *q)) {
            m_ctx.messages().warning(QString::fromUtf8(kReturnTooMuch),
                                     QString::fromUtf8(kReturnTooMuchTitle));
            returnRowChanged();
            m_edZwraca->setFocus();
            return false;
        }
        const QVariant key = r->keyValue();
        r->refresh();
        r->locateKey(key);
    } catch (const db::DbError& e) {
        m_ctx.messages().error(e.message());
        return false;
    }
    return true;
}

void DocumentLinesController::returnQuantityEdited()
{
    if (m_edZwraca->isModified())
        takeReturnQuantity();
}

bool DocumentLinesController::takePendingReturnQuantity()
{
    if (m_ctx.isReturn() && m_edLiczbaDni->isModified())
        daysEdited();
    return !m_ctx.isReturn() || !m_edZwraca->isModified() || takeReturnQuantity();
}

void DocumentLinesController::returnEverything()
{
    if (!m_ctx.isNewDocumentShown() && !m_ctx.mayEdit())
        return;
    try {
        db::Transaction& tr = m_ctx.transaction();
        db::documents::returnEverything(tr, m_ctx.ds().qrWyd->keyValue().toInt());
        for (auto it = m_typedDays.cbegin(); it != m_typedDays.cend(); ++it)
            db::documents::setReturnDays(tr, it.key(), it.value());
        m_ctx.ds().qrWydP_zwrot->refresh();
        m_ctx.ds().qrWydP_zwrot->first();
    } catch (const db::DbError& e) {
        m_ctx.messages().error(e.message());
    }
}

void DocumentLinesController::filterEdited(const QString& text)
{
    const QString upper = text.toUpper();
    if (upper != text)
        m_edFiltr->setText(upper);
    applyFilter(upper);
}

void DocumentLinesController::titleClicked(const QString& field)
{
    m_filterColumn = field;
    m_edFiltr->setFocus();
    m_lbBarcodeJest->setText(
        field.compare(u"BARCODE", Qt::CaseInsensitive) == 0 ? DictionaryList::notFoundText : QString());
}

// The search field over the return grid: a barcode exactly (a scanner types it), other columns by
// their beginning.
void DocumentLinesController::applyFilter(const QString& text)
{
    db::Dataset* r = m_ctx.ds().qrWydP_zwrot;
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

// ---- Keys -----------------------------------------------------------------------------------------

bool DocumentLinesController::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || !isEnter(static_cast<QKeyEvent*>(event)))
        return QObject::eventFilter(watched, event);
    if (watched == m_edZwraca) {
        if (takeReturnQuantity())
            m_ctx.ds().qrWydP_zwrot->next();
        return true;
    }
    if (watched == m_edLiczbaDni) {
        daysEdited();
        m_edZwraca->setFocus();
        return true;
    }
    if (watched == m_edFiltr)
        return false; // the search field keeps its Enter (the scanner's end of code)
    auto* number = qobject_cast<DbNumberEdit*>(watched);
    if (!number)
        return QObject::eventFilter(watched, event);
    number->commitText();
    if (watched == quantityEditor() && m_ctx.isReceipt() && isEditing(m_ctx.ds().qrWydP)) {
        // The price follows the quantity on a receipt.
        control(QStringLiteral("CENA_ZAKUPU"))->setFocus();
        return true;
    }
    if (watched == control(QStringLiteral("CENA_ZAKUPU"))) {
        if (takeQuantity())
            m_buttons.value(QStringLiteral("btnDodaj"))->setFocus();
        return true;
    }
    // The quantity, the rental quantity and price: the line is posted and the next one follows.
    if (takeQuantity())
        nextLine();
    return true;
}

} // namespace stelmar::ui
