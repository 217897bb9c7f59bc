#include "ui/documents/tfrmexchangecard.h"

#include "core/app/messages.h"
#include "core/documents/stockrules.h"
#include "db/app/session.h"
#include "db/dataset/dataset.h"
#include "db/documents/exchangecards.h"
#include "db/firebird/dberror.h"
#include "db/firebird/statement.h"
#include "print/documents/documentprints.h"
#include "print/reportrenderer.h"
#include "print/tools/toolprints.h"
#include "ui/base/tdictionary.h"
#include "ui/data/databars.h"
#include "ui/data/datagrid.h"
#include "ui/data/dbcontrols.h"
#include "ui/tools/toollines.h"

#include <QCloseEvent>
#include <QDate>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace stelmar::ui {

namespace {

using db::Dataset;
namespace docs = db::documents;

// Creates an edit field, names it and ties it to one column. `Edit` must offer bind() and link().
// Read-only is set on the link after binding; it is used for columns that the screen fills itself,
// such as the number and the data of the picked employee and tool.
template <class Edit>
Edit* boundEdit(Dataset* ds, const QString& column, const QString& name, QWidget* parent,
                bool readOnly = false)
{
    auto* edit = new Edit(parent);
    edit->setObjectName(name);
    edit->bind(ds, column);
    if (readOnly)
        edit->link()->setReadOnly(true);
    return edit;
}

// The datasets are created on this same main transaction, so the savepoint set in ok() covers what
// they post.
TfrmMoja::Binding sharedTransaction(db::Session& session)
{
    TfrmMoja::Binding binding;
    binding.transaction = &session.trMain();
    return binding;
}

// True while the row holds input that is not posted yet, be it a new card or a changed one.
bool editing(const Dataset* ds)
{
    return ds->state() == Dataset::State::Edit || ds->state() == Dataset::State::Insert;
}

// A savepoint of OK: what OK wrote goes back with it when a later step fails.
void savepointStatement(db::Transaction& tr, const char* sql)
{
    db::Statement(tr, QString::fromLatin1(sql)).execute();
}

} // namespace

TfrmExchangeCard::TfrmExchangeCard(db::Session& session, QWidget* parent)
    : TfrmMoja(session, parent, sharedTransaction(session))
{
    setObjectName(QStringLiteral("frmExchangeCard"));
    setWindowTitle(QStringLiteral("Karta narzędzia"));
    setOwnsTransactionWork(true);
    resize(860, 600);

    db::Transaction& tr = session.trMain().transaction();
    const auto datasets = docs::createExchangeCardDatasets(tr, this, session.warehouseKey, session.year);
    m_qrExchangeCards = datasets.qrExchangeCards;
    m_qrKont = datasets.qrKont;
    m_qrNarz = datasets.qrNarz;
    m_qrMiejsce = datasets.qrMiejsce;
    m_qrExchangeCards->setNewRowHandler([this](Dataset& ds) {
        db::Transaction& t = this->session().trMain().transaction();
        const QDate today = QDate::currentDate();
        ds.setValue(QStringLiteral("DOKUMENT"),
                    docs::nextExchangeCardNumber(t, this->session().warehouseKey, this->session().year));
        ds.setValue(QStringLiteral("RODZAJ"), QString::fromLatin1(docs::kExchangeCardCode));
        ds.setValue(QStringLiteral("ROZCHOD"), QStringLiteral("T"));
        ds.setValue(QStringLiteral("RODZAJ_DOK_PK"), docs::exchangeCardKindRow(t));
        ds.setValue(QStringLiteral("MAG_PK"), this->session().warehouseKey);
        ds.setValue(QStringLiteral("TERMIN"), today);
        ds.setValue(QStringLiteral("DATA"), today);
        ds.setValue(QStringLiteral("ROK"), today.year());
        ds.setValue(QStringLiteral("KONT_PK"), -1);
        ds.setValue(QStringLiteral("WYDP_ROZCHOD"), QVariant::fromValue(Decimal::fromInt(1)));
        ds.setValue(QStringLiteral("KOSZT_UBOCZNY"), QVariant::fromValue(Decimal::fromInt(0)));
    });

    m_dictKont = new TDictionary(session, this, QStringLiteral("dictKont"));
    m_dictKont->DataSource = m_qrKont;
    m_dictKont->Distription = QStringLiteral("Słownik pracowników");
    m_dictNarz = new TDictionary(session, this, QStringLiteral("dictNarz"));
    m_dictNarz->DataSource = m_qrNarz;
    m_dictNarz->Distription = QStringLiteral("Słownik narzędzi");

    auto* layout = new QVBoxLayout(mainPanel());
    layout->setContentsMargins(0, 0, 0, 0);
    auto* strip = new QHBoxLayout;
    m_btnDrukuj = new QPushButton(QStringLiteral("Drukuj"), mainPanel());
    m_btnDrukuj->setObjectName(QStringLiteral("btnDrukuj"));
    m_btnDrukuj->setAutoDefault(false);
    m_sbKarta = new SearchBar(mainPanel());
    m_sbKarta->setObjectName(QStringLiteral("sbKarta"));
    m_sbKarta->setButtons(SearchBar::Search | SearchBar::Apply | SearchBar::Clear | SearchBar::Recall);
    m_nbKarta = new NavigationBar(mainPanel());
    m_nbKarta->setObjectName(QStringLiteral("nbKarta"));
    m_ubKarta = new UpdateBar(mainPanel());
    m_ubKarta->setObjectName(QStringLiteral("ubKarta"));
    // New cards are started by the screen, never from the bar.
    m_ubKarta->setButtons(UpdateBar::Edit | UpdateBar::Delete | UpdateBar::Post | UpdateBar::Cancel);
    strip->addWidget(m_btnDrukuj);
    strip->addWidget(m_sbKarta);
    strip->addWidget(m_nbKarta);
    strip->addWidget(m_ubKarta);
    strip->addStretch(1);
    layout->addLayout(strip);
    for (DataBar* bar : std::initializer_list<DataBar*>{m_sbKarta, m_ubKarta, m_nbKarta}) {
        bar->setDataset(m_qrExchangeCards);
        bar->setErrorHandler([this](const QString& text) { messages().error(text); });
    }
    m_ubKarta->setConfirmHandler([this](const QString& text) { return messages().confirmOk(text); });
    connect(m_btnDrukuj, &QPushButton::clicked, this, &TfrmExchangeCard::printCard);

    m_pages = new QTabWidget(mainPanel());
    m_pages->setObjectName(QStringLiteral("pcKarta"));
    layout->addWidget(m_pages, 1);
    buildBrowsePage();
    buildCardPage();
    m_pages->setCurrentWidget(m_tsKarta);
    connect(m_sbKarta, &SearchBar::acted, this, [this](SearchBar::Button button) {
        if (button == SearchBar::Search)
            m_pages->setCurrentWidget(m_tsKarta);
    });

    applyButton()->hide(); // only OK and "Anuluj": a card is committed whole or not at all

    try {
        m_qrMiejsce->open();
        m_qrExchangeCards->open();
    } catch (const db::DbError& e) {
        messages().error(e.message());
    }
}

void TfrmExchangeCard::buildBrowsePage()
{
    // Made without a parent: addTab() hands the page over to the tab widget, which deletes it.
    m_tsPrzegladanie = new QWidget;
    m_tsPrzegladanie->setObjectName(QStringLiteral("tsPrzegladanie"));
    m_pages->addTab(m_tsPrzegladanie, QStringLiteral("Przeglądanie"));
    auto* layout = new QVBoxLayout(m_tsPrzegladanie);
    m_grKarty = new DataGrid(m_tsPrzegladanie);
    m_grKarty->setObjectName(QStringLiteral("grKarty"));
    m_grKarty->setDataset(m_qrExchangeCards);
    auto* model = m_grKarty->datasetModel();
    model->setColumns({QStringLiteral("DOKUMENT"), QStringLiteral("NR_PRZYCHODU"), QStringLiteral("DATA"),
                       QStringLiteral("RODZAJ_ZNISZCZENIA"), QStringLiteral("NAZWISKO"),
                       QStringLiteral("NARZ_NAZWA"), QStringLiteral("NARZ_INDEKS"), QStringLiteral("NARZ_JM"),
                       QStringLiteral("CEL"), QStringLiteral("NAZWA_WYROBU"), QStringLiteral("KOSZT_UBOCZNY"),
                       QStringLiteral("WYDZIAL"), QStringLiteral("STANOWISKOROB"),
                       QStringLiteral("WYDP_ROZCHOD")});
    // The cost is shown with two decimals, the quantity with up to three and no trailing zeros: 1
    // stays "1".
    model->setDisplayFormat(QStringLiteral("KOSZT_UBOCZNY"), QStringLiteral("#0.00"));
    model->setDisplayFormat(QStringLiteral("WYDP_ROZCHOD"), QStringLiteral("#0.###"));
    layout->addWidget(m_grKarty);
    // The list and the card share one dataset, so changing the tab is enough to see the chosen row
    // in full.
    connect(m_grKarty, &QAbstractItemView::doubleClicked, this,
            [this] { m_pages->setCurrentWidget(m_tsKarta); });
}

void TfrmExchangeCard::buildCardPage()
{
    m_tsKarta = new QWidget;
    m_tsKarta->setObjectName(QStringLiteral("tsKarta"));
    m_pages->addTab(m_tsKarta, QStringLiteral("Karta narzędzia"));
    auto* columns = new QHBoxLayout(m_tsKarta);
    auto* left = new QFormLayout;
    auto* right = new QFormLayout;
    columns->addLayout(left, 1);
    columns->addLayout(right, 1);
    Dataset* ds = m_qrExchangeCards;
    QWidget* page = m_tsKarta;

    left->addRow(
        QStringLiteral("Nr dokumentu  "),
        boundEdit<DbLineEdit>(ds, QStringLiteral("DOKUMENT"), QStringLiteral("ebDokument"), page, true));
    m_ebNrKarty =
        boundEdit<DbLineEdit>(ds, QStringLiteral("NR_PRZYCHODU"), QStringLiteral("ebNrKarty"), page);
    left->addRow(QStringLiteral("Nr karty  "), m_ebNrKarty);
    left->addRow(QStringLiteral("Data  "),
                 boundEdit<DbDateEdit>(ds, QStringLiteral("DATA"), QStringLiteral("ebData"), page));
    m_btnPracownik = new QPushButton(QStringLiteral("Pracownik"), page);
    m_btnPracownik->setObjectName(QStringLiteral("btnPracownik"));
    m_btnPracownik->setAutoDefault(false);
    m_btnPracownik->setFocusPolicy(Qt::ClickFocus); // Tab goes from field to field
    left->addRow(QString(), m_btnPracownik);
    left->addRow(
        QStringLiteral("Nazwisko pracownika  "),
        boundEdit<DbLineEdit>(ds, QStringLiteral("NAZWISKO"), QStringLiteral("ebNazwisko"), page, true));
    left->addRow(QStringLiteral("Wydział  "), boundEdit<DbLineEdit>(ds, QStringLiteral("WYDZIAL"),
                                                                    QStringLiteral("ebWydzial"), page, true));
    left->addRow(QStringLiteral("Stanowisko robocze  "),
                 boundEdit<DbLineEdit>(ds, QStringLiteral("STANOWISKOROB"), QStringLiteral("ebStanowisko"),
                                       page, true));
    auto* place = new DbLookupCombo(page);
    place->setObjectName(QStringLiteral("cbMiejsce"));
    place->setList(m_qrMiejsce, QStringLiteral("MIEJSCE_PK"), QStringLiteral("NAZWA"));
    place->setNullText(QStringLiteral(" "));
    place->bind(ds, QStringLiteral("MIEJSCE_PK"));
    left->addRow(QStringLiteral("Miejsce użytkowania  "), place);

    m_btnNarzedzie = new QPushButton(QStringLiteral("Narzędzie"), page);
    m_btnNarzedzie->setObjectName(QStringLiteral("btnNarzedzie"));
    m_btnNarzedzie->setFocusPolicy(Qt::ClickFocus);
    m_btnNarzedzie->setAutoDefault(false);
    right->addRow(QString(), m_btnNarzedzie);
    right->addRow(
        QStringLiteral("Nazwa narzędzia   "),
        boundEdit<DbLineEdit>(ds, QStringLiteral("NARZ_NAZWA"), QStringLiteral("ebNarzNazwa"), page, true));
    right->addRow(QStringLiteral("Indeks  "), boundEdit<DbLineEdit>(ds, QStringLiteral("NARZ_INDEKS"),
                                                                    QStringLiteral("ebIndeks"), page, true));
    right->addRow(QStringLiteral("JM  "),
                  boundEdit<DbLineEdit>(ds, QStringLiteral("NARZ_JM"), QStringLiteral("ebJm"), page, true));
    m_ebIlosc = boundEdit<DbNumberEdit>(ds, QStringLiteral("WYDP_ROZCHOD"), QStringLiteral("ebIlosc"), page);
    m_ebIlosc->setDisplayFormat(QStringLiteral("#0.###"));
    right->addRow(QStringLiteral("Ilość sztuk  "), m_ebIlosc);
    m_cbRodzaj = new DbValueCombo(page);
    m_cbRodzaj->setObjectName(QStringLiteral("cbRodzajZniszczenia"));
    for (const char* code : {"N", "S", "P"})
        m_cbRodzaj->addValue(docs::damageKindText(QString::fromLatin1(code)), QString::fromLatin1(code));
    m_cbRodzaj->bind(ds, QStringLiteral("RODZAJ_ZNISZCZENIA"));
    right->addRow(QStringLiteral("Rodzaj zniszczenia  "), m_cbRodzaj);
    right->addRow(QStringLiteral("Przyczyna zużycia  "),
                  boundEdit<DbMemo>(ds, QStringLiteral("CEL"), QStringLiteral("ebCel"), page));
    right->addRow(QStringLiteral("Obciąży kosztami  "),
                  boundEdit<DbMemo>(ds, QStringLiteral("NAZWA_WYROBU"), QStringLiteral("ebObciazy"), page));
    auto* sum = boundEdit<DbNumberEdit>(ds, QStringLiteral("KOSZT_UBOCZNY"), QStringLiteral("ebSuma"), page);
    sum->setDisplayFormat(QStringLiteral("#0.00"));
    right->addRow(QStringLiteral("Obciążyć sumą  "), sum);

    connect(m_btnPracownik, &QPushButton::clicked, this, &TfrmExchangeCard::pickEmployee);
    connect(m_btnNarzedzie, &QPushButton::clicked, this, &TfrmExchangeCard::pickTool);
}

void TfrmExchangeCard::firstShown()
{
    // The test for Browse keeps a row already being edited from being disturbed by insert().
    TfrmMoja::firstShown();
    // Every opening starts a new card.
    if (m_qrExchangeCards->isOpen() && m_qrExchangeCards->state() == Dataset::State::Browse) {
        m_pages->setCurrentWidget(m_tsKarta);
        if (!m_qrExchangeCards->insert())
            messages().error(m_qrExchangeCards->lastErrorText());
        m_ebNrKarty->setFocus();
    }
}

// Makes sure the current row can take values, and is called before any pick. A row in Edit or
// Insert is left alone, so typed input is not lost. With no row at all it returns false, with a
// message if the dataset holds an error.
bool TfrmExchangeCard::putIntoEdit()
{
    if (editing(m_qrExchangeCards))
        return true;
    if (m_qrExchangeCards->isEmpty() || !m_qrExchangeCards->edit()) {
        if (m_qrExchangeCards->lastError())
            messages().error(m_qrExchangeCards->lastErrorText());
        return false;
    }
    return true;
}

// Copies the employee chosen in the dictionary into the card. The card is put into edit first, so
// after a cancelled pick it stays in edit with its values unchanged. Returns true when an employee
// was taken.
bool TfrmExchangeCard::pickEmployee()
{
    if (!putIntoEdit())
        return false;
    try {
        // Read again at each pick, so employees changed since the last one are seen.
        m_qrKont->isOpen() ? m_qrKont->refresh() : m_qrKont->open();
    } catch (const db::DbError& e) {
        messages().error(e.message());
        return false;
    }
    // An accepted dictionary over an empty list has no row to copy from, so it counts as no
    // choice.
    if (!m_dictKont->Execute() || m_qrKont->isEmpty())
        return false;
    Dataset* ds = m_qrExchangeCards;
    ds->setValue(QStringLiteral("KONT_PK"), m_qrKont->value(QStringLiteral("KONT_PK")));
    ds->setValue(QStringLiteral("NAZWISKO"), m_qrKont->value(QStringLiteral("NAZWA")));
    ds->setValue(QStringLiteral("ID"), m_qrKont->value(QStringLiteral("ID")));
    ds->setValue(QStringLiteral("WYDZIAL"), m_qrKont->value(QStringLiteral("WYDZIAL_2")));
    ds->setValue(QStringLiteral("STANOWISKOROB"), m_qrKont->value(QStringLiteral("STANOWISKOROB_2")));
    return true;
}

// Copies the chosen tool into the card together with its purchase line and price. Those two have
// no field on the card page, but ok() needs them for the card's line. The focus then goes to the
// quantity, the next thing to type.
bool TfrmExchangeCard::pickTool()
{
    if (!putIntoEdit())
        return false;
    try {
        m_qrNarz->isOpen() ? m_qrNarz->refresh() : m_qrNarz->open(); // the stock as it stands now
    } catch (const db::DbError& e) {
        messages().error(e.message());
        return false;
    }
    if (!m_dictNarz->Execute() || m_qrNarz->isEmpty())
        return false;
    Dataset* ds = m_qrExchangeCards;
    // "Wiertło" with the description "fi 8" gives "Wiertło fi 8"; without a description the
    // joining space is trimmed away.
    const QString name = (m_qrNarz->value(QStringLiteral("NAZWA")).toString() + u' ' +
                          m_qrNarz->value(QStringLiteral("OPIS")).toString())
                             .trimmed();
    ds->setValue(QStringLiteral("WYDP_NARZ_PK"), m_qrNarz->value(QStringLiteral("NARZ_PK")));
    ds->setValue(QStringLiteral("NARZ_NAZWA"), name);
    ds->setValue(QStringLiteral("NARZ_INDEKS"), m_qrNarz->value(QStringLiteral("INDEKS")));
    ds->setValue(QStringLiteral("NARZ_JM"), m_qrNarz->value(QStringLiteral("JM")));
    ds->setValue(QStringLiteral("WYDP_PK_ZAKUP"), m_qrNarz->value(QStringLiteral("WYDP_PK")));
    ds->setValue(QStringLiteral("CENA_ZAKUPU"), m_qrNarz->value(QStringLiteral("CENA")));
    m_ebIlosc->setFocus();
    return true;
}

// Renders the card inside the screen's transaction, so ok() can print a card that is written but
// not yet committed. The key and quantity are captured by value. The result matters to ok(), which
// treats false as a failed save.
bool TfrmExchangeCard::sendCard(int wydPk, const Decimal& quantity)
{
    return toollines::printReport(
        [this, wydPk, quantity] {
            return print::renderExchangeCard(transaction(), wydPk, quantity, print::companyBlock(session()));
        },
        m_reportHandler, messages(), this);
}

bool TfrmExchangeCard::printCard()
{
    Dataset* ds = m_qrExchangeCards;
    if (ds->isEmpty() || ds->state() == Dataset::State::Insert)
        return false; // a new card is printed by OK, once it is written
    // An empty quantity is passed on as a default Decimal, as ok() does for the card's line.
    const QVariant shown = ds->value(QStringLiteral("WYDP_ROZCHOD"));
    return sendCard(ds->keyValue().toInt(), shown.isNull() ? Decimal() : shown.value<Decimal>());
}

void TfrmExchangeCard::ok()
{
    Dataset* ds = m_qrExchangeCards;
    const bool wasEditing = editing(ds);
    if (!wasEditing && ds->isEmpty()) {
        TfrmMoja::ok();
        return;
    }
    ds->takePendingInput();
    const QString refusal = docs::exchangeCardRefusal(
        ds->value(QStringLiteral("KONT_PK")), ds->value(QStringLiteral("WYDP_NARZ_PK")),
        ds->value(QStringLiteral("RODZAJ_ZNISZCZENIA")).toString());
    if (!refusal.isEmpty()) {
        messages().warning(refusal);
        return;
    }

    db::Transaction& tr = transaction();
    const bool inserting = ds->state() == Dataset::State::Insert;
    QVariantMap typed; // the card as typed, to be put back when the save fails
    for (int c = 0; c < ds->columnCount(); ++c)
        typed.insert(ds->columnName(c), ds->value(c));
    bool printed = true;
    try {
        savepointStatement(tr, "SAVEPOINT KARTA_WYMIANY");
        if (wasEditing) {
            // The series of the year of its date (a new card is numbered again by the save, past
            // numbers other workstations took meanwhile).
            const QDate date = ds->value(QStringLiteral("DATA")).toDate();
            ds->setValue(QStringLiteral("DOKUMENT"),
                         docs::exchangeCardNumber(tr, session().warehouseKey, date, inserting,
                                                  ds->value(QStringLiteral("DOKUMENT")),
                                                  ds->value(QStringLiteral("ROK"))));
            if (date.isValid())
                ds->setValue(QStringLiteral("ROK"), date.year());
            if (!ds->post())
                throw db::DbError(ds->lastErrorText());
        }
        docs::ExchangeCardLine line;
        line.wydPk = typed.value(QStringLiteral("WYD_PK")).toInt();
        line.narzPk = typed.value(QStringLiteral("WYDP_NARZ_PK")).toInt();
        const QVariant quantity = typed.value(QStringLiteral("WYDP_ROZCHOD"));
        line.quantity = quantity.isNull() ? Decimal() : quantity.value<Decimal>();
        line.lot = typed.value(QStringLiteral("WYDP_PK_ZAKUP"));
        const QVariant price = typed.value(QStringLiteral("CENA_ZAKUPU"));
        line.price = price.isNull() ? Decimal() : price.value<Decimal>();
        if (docs::saveExchangeCard(tr, line)) {
            printed = sendCard(line.wydPk, line.quantity); // a new card is printed before it is committed
            if (!printed)
                throw db::DbError(QStringLiteral("Wydruk karty nie powiódł się."));
        }
        savepointStatement(tr, "RELEASE SAVEPOINT KARTA_WYMIANY");
    } catch (const std::exception& e) {
        try {
            savepointStatement(tr, "ROLLBACK TO SAVEPOINT KARTA_WYMIANY");
        } catch (const db::DbError&) {
        }
        // The card stays on the screen as typed.
        try {
            ds->refresh();
        } catch (const db::DbError&) {
        }
        if (inserting ? ds->insert() : (ds->locateKey(typed.value(QStringLiteral("WYD_PK"))) && ds->edit())) {
            for (auto it = typed.begin(); it != typed.end(); ++it)
                ds->setValue(it.key(), it.value());
        }
        if (const auto* refused = dynamic_cast<const stelmar::documents::DocumentRefused*>(&e))
            messages().warning(refused->text());
        else if (const auto* db = dynamic_cast<const db::DbError*>(&e))
            messages().error(QString::fromUtf8(docs::kExchangeCardSaveFailed) + u'\n' + db->message());
        else
            messages().error(QString::fromUtf8(docs::kExchangeCardSaveFailed));
        return;
    }
    TfrmMoja::ok();
}

void TfrmExchangeCard::closeEvent(QCloseEvent* event)
{
    if (isClosing() || !hasPendingChanges()) {
        TfrmMoja::closeEvent(event);
        return;
    }
    // "Tak" saves the card as OK does, with its checks and its print.
    switch (messages().askYesNoCancel(QStringLiteral("Zapisać zmiany?"))) {
    case Messages::Answer::Yes:
        event->ignore();
        ok();
        return;
    case Messages::Answer::No:
        rollbackWork();
        done(QDialog::Rejected);
        event->accept();
        return;
    default:
        event->ignore();
        return;
    }
}

} // namespace stelmar::ui
