#include "ui/catalogue/dictionaries.h"

#include "core/app/messages.h"
#include "db/app/rights.h"
#include "db/app/session.h"
#include "db/catalogue/warehouses.h"
#include "db/dataset/dataset.h"
#include "db/firebird/dberror.h"
#include "ui/data/databars.h"
#include "ui/data/datagrid.h"
#include "ui/data/datalink.h"
#include "ui/data/dbcontrols.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QStatusBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <functional>
#include <map>

namespace stelmar::ui {

namespace {

// The class name must have a description, which the assert checks in debug builds. Both base
// classes keep the address of the result, so the description has to outlive the screen.
const db::DictionaryDescription& describedOrFail(const QString& className)
{
    const db::DictionaryDescription* d = db::findDictionary(className);
    Q_ASSERT_X(d, "dictionary screen", "no description of the class");
    return *d;
}

// Rights 10, 11 and 12 allow insert, edit and delete.
void applyDictionaryRights(db::Session& session, db::Dataset* dataset)
{
    dataset->setPreventInsert(!db::jestDostep(session, db::Right::DopisywanieDoSlownikow));
    dataset->setPreventEdit(!db::jestDostep(session, db::Right::PoprawianieSlownikow));
    dataset->setPreventDelete(!db::jestDostep(session, db::Right::UsuwanieZeSlownikow));
}

// Columns in extra go after the described ones and get no title, width or check box here; the
// caller sets those afterwards, as the warehouse screen does for AKTYWNY.
void showColumns(DataGrid* grid, const db::DictionaryDescription& description, QStringList extra = {})
{
    QStringList columns;
    for (const db::DictionaryField& f : description.fields)
        columns << f.column;
    columns << extra;
    DatasetModel* model = grid->datasetModel();
    model->setColumns(columns);
    grid->horizontalHeader()->setStretchLastSection(true);
    for (const db::DictionaryField& f : description.fields) {
        // A width of 0 means none is given, and the model's own width stays.
        model->setTitle(f.column, f.title);
        if (f.width > 0)
            model->setWidth(f.column, f.width);
        if (f.kind == db::DictionaryField::Kind::Check)
            model->setCheckBox(f.column);
    }
}

// Message boxes of the bars go through the session's Messages.
void routeBarMessages(Messages& messages, UpdateBar* update, std::initializer_list<DataBar*> bars)
{
    // The handlers hold a reference to messages, so it must live as long as the bars. Only the
    // update bar gets a confirm handler.
    update->setConfirmHandler([&messages](const QString& text) { return messages.confirmOk(text); });
    for (DataBar* bar : bars)
        bar->setErrorHandler([&messages](const QString& text) { messages.error(text); });
}

using Factory = std::function<BaseScreen*(db::Session&, QWidget*)>;

// Wraps a screen's constructor in a function of one common type, so that different classes fit in
// one map. The return type is written out to convert the new screen to BaseScreen*.
template <typename Screen> Factory factory()
{
    return [](db::Session& session, QWidget* parent) -> BaseScreen* { return new Screen(session, parent); };
}

const std::map<QString, Factory>& factories()
{
    static const std::map<QString, Factory> map = {
        {QStringLiteral("TfrmKont_grupy"), factory<TfrmKont_grupy>()},
        {QStringLiteral("TfrmKarWydzial"), factory<TfrmKarWydzial>()},
        {QStringLiteral("TfrmKarStanowiskoRob"), factory<TfrmKarStanowiskoRob>()},
        {QStringLiteral("TfrmNarz_nazwa"), factory<TfrmNarz_nazwa>()},
        {QStringLiteral("TfrmNarz_indeks"), factory<TfrmNarz_indeks>()},
        {QStringLiteral("TfrmKarRodzaj"), factory<TfrmKarRodzaj>()},
        {QStringLiteral("TfrmKarGrupa"), factory<TfrmKarGrupa>()},
        {QStringLiteral("TfrmKarMiejsce"), factory<TfrmKarMiejsce>()},
        {QStringLiteral("TfrmkarStatus"), factory<TfrmkarStatus>()},
        {QStringLiteral("TfrmKarCzasookres"), factory<TfrmKarCzasookres>()},
        {QStringLiteral("TfrmMPK"), factory<TfrmMPK>()},
        {QStringLiteral("TfrmKarMagazyny"), factory<TfrmKarMagazyny>()},
        {QStringLiteral("TfrmSlownikJednostekWynajmu"), factory<TfrmSlownikJednostekWynajmu>()},
    };
    return map;
}

} // namespace

// ---- Opening ---------------------------------------------------------------------------------------------

BaseScreen* createDictionary(db::Session& session, const QString& className, QWidget* parent)
{
    // A name without a factory gives nullptr, which openDictionary() turns into -1.
    const auto& map = factories();
    const auto it = map.find(className);
    return it == map.end() ? nullptr : it->second(session, parent);
}

// Returns -1 when the class has no description, the right is refused or no factory exists;
// otherwise returns the dialog's result.
int openDictionary(db::Session& session, const QString& className, QWidget* parent)
{
    // The description is tested first, since the right is read from it. An openRight of 0 opens
    // the dictionary without asking for a right.
    const db::DictionaryDescription* description = db::findDictionary(className);
    if (!description ||
        (description->openRight > 0 && !db::jestDostep(session, description->openRight, true)))
        return -1;
    BaseScreen* screen = createDictionary(session, className, parent);
    if (!screen)
        return -1;
    return screen->exec(); // the screen frees itself when it closes
}

QStringList dictionaryClassNames()
{
    // The names come from the descriptions and not from the factory map, so they follow the order
    // of the catalogue.
    QStringList names;
    for (const db::DictionaryDescription& d : db::catalogueDictionaries())
        names << d.className;
    return names;
}

QString dictionaryMenuEntry(const QString& className)
{
    const db::DictionaryDescription* d = db::findDictionary(className);
    // An unknown class gives an empty string rather than an error.
    return d ? d->menuEntry : QString();
}

bool refillsWarehouseSelector(const QString& className)
{
    const db::DictionaryDescription* d = db::findDictionary(className);
    return d && d->refillsWarehouseSelector;
}

// ---- Fields
// --------------------------------------------------------------------------------------------------

DictionaryFields::DictionaryFields(const db::DictionaryDescription& description, db::Dataset* dataset,
                                   QWidget* page)
    : QObject(page)
{
    // Installs the form as the page's layout, so the page must not have one yet. TfrmKarMagazyny
    // later fetches this same form to add its own rows.
    auto* form = new QFormLayout(page);
    form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    for (const db::DictionaryField& f : description.fields) {
        // Only the first letter stays upper case: "AKTYWNY" becomes "Aktywny", and the control is
        // then named "cbAktywny" or "ebAktywny" by its kind.
        const QString name = f.column.left(1).toUpper() + f.column.mid(1).toLower();
        QWidget* control = nullptr;
        if (f.kind == db::DictionaryField::Kind::Check) {
            auto* box = new DbCheckBox(f.label, page);
            box->setObjectName(QStringLiteral("cb") + name);
            box->bind(dataset, f.column);
            // The check box carries its own label, so the label cell of the row stays empty.
            form->addRow(QString(), box);
            control = box;
        } else {
            auto* edit = new DbLineEdit(page);
            edit->setObjectName(QStringLiteral("eb") + name);
            edit->bind(dataset, f.column);
            if (f.width > 0)
                edit->setMinimumWidth(f.width);
            form->addRow(f.label, edit);
            control = edit;
        }
        // Keys are stored in upper case, whatever spelling the description uses, so a lookup has
        // to use upper case too.
        m_controls.insert(f.column.toUpper(), control);
    }
}

// ---- Registry ---------------------------------------------------------------------------------------------

DictionaryRegistry::DictionaryRegistry(db::Session& session, QWidget* parent, const QString& className)
    : TfrmSl(session, parent), m_description(&describedOrFail(className))
{
    setWindowTitle(m_description->caption);
    // Works on the screen's transaction, which is the session's trMain here because the
    // two-argument TfrmSl constructor is used. The screen is the parent and frees the dataset.
    auto* query = new db::Dataset(transaction(), this);
    query->setObjectName(QStringLiteral("qrKar"));
    // Described before setRegistry(), which looks at the column count to decide the optional
    // pages.
    db::describeDataset(*query, *m_description);
    setRegistry(query);
    showColumns(grid(), *m_description);
    m_fields = new DictionaryFields(*m_description, query, dataPage());
    // All described fields go on the first data page, so the second would be empty.
    hidePage(dataPage2());
    routeBarMessages(messages(), updateBar(), {updateBar(), searchBar(), navigationBar()});
    // A dictionary that does not check rights keeps insert, edit and delete as the dataset has
    // them.
    if (m_description->checksRights)
        applyDictionaryRights(session, query);
    setStoresGridLayouts(true);
    resize(620, 420);
}

// ---- Card
// ---------------------------------------------------------------------------------------------------

DictionaryCard::DictionaryCard(db::Session& session, QWidget* parent, const QString& className)
    : TfrmFormatkaKar(session, parent), m_description(&describedOrFail(className))
{
    // Builds by hand what a registry finds ready in TfrmSl: the dataset, the bars and the grid.
    // The dataset has to exist before the bars, grid and fields that are attached to it.
    setWindowTitle(m_description->caption);
    // A transaction of its own that commits every posted change at once.
    m_qrKar = new db::Dataset(session.cnMain(), this);
    m_qrKar->setObjectName(QStringLiteral("qrKar"));
    db::describeDataset(*m_qrKar, *m_description);

    auto* bars = new QWidget(pages());
    auto* barsLayout = new QHBoxLayout(bars);
    barsLayout->setContentsMargins(0, 0, 0, 0);
    barsLayout->setSpacing(0);
    m_sbKar = new SearchBar(bars);
    m_sbKar->setObjectName(QStringLiteral("sbKar"));
    m_ubKar = new UpdateBar(bars);
    m_ubKar->setObjectName(QStringLiteral("ubKar"));
    m_nbKar = new NavigationBar(bars);
    m_nbKar->setObjectName(QStringLiteral("nbKar"));
    for (DataBar* bar : std::initializer_list<DataBar*>{m_sbKar, m_ubKar, m_nbKar}) {
        bar->setIconSize(QSize(16, 16));
        bar->setDataset(m_qrKar);
        barsLayout->addWidget(bar);
    }
    // Puts the bars at the right end of the tab row, so they stay within reach on every page.
    pages()->setCornerWidget(bars, Qt::TopRightCorner);
    routeBarMessages(messages(), m_ubKar, {m_ubKar, m_sbKar, m_nbKar});

    m_grKar = new DataGrid(browsePage());
    m_grKar->setObjectName(QStringLiteral("grKar"));
    m_grKar->setDataset(m_qrKar);
    (new QVBoxLayout(browsePage()))->addWidget(m_grKar);
    showColumns(m_grKar, *m_description);
    setGridDataset(m_grKar, m_qrKar);
    m_fields = new DictionaryFields(*m_description, m_qrKar, dataPage());

    setDataset(m_qrKar);
    setBrowseGrid(m_grKar);
    if (m_description->checksRights)
        applyDictionaryRights(session, m_qrKar);
    setStoresGridLayouts(true);
    resize(620, 420);
}

// The dataset is opened at the first show and not in the constructor, so a screen that is created
// but never shown reads no rows. If the open fails, the error is reported and the screen stays up
// with the dataset closed.
void DictionaryCard::firstShown()
{
    TfrmFormatkaKar::firstShown();
    try {
        if (!m_qrKar->isOpen())
            m_qrKar->open();
    } catch (const db::DbError& e) {
        messages().error(e.message());
    }
}

// ---- The dictionaries -----------------------------------------------------------------------------------

TfrmKont_grupy::TfrmKont_grupy(db::Session& s, QWidget* p)
    : DictionaryRegistry(s, p, QStringLiteral("TfrmKont_grupy"))
{}
TfrmKarWydzial::TfrmKarWydzial(db::Session& s, QWidget* p)
    : DictionaryRegistry(s, p, QStringLiteral("TfrmKarWydzial"))
{}
TfrmKarStanowiskoRob::TfrmKarStanowiskoRob(db::Session& s, QWidget* p)
    : DictionaryRegistry(s, p, QStringLiteral("TfrmKarStanowiskoRob"))
{}
TfrmNarz_nazwa::TfrmNarz_nazwa(db::Session& s, QWidget* p)
    : DictionaryRegistry(s, p, QStringLiteral("TfrmNarz_nazwa"))
{}
TfrmNarz_indeks::TfrmNarz_indeks(db::Session& s, QWidget* p)
    : DictionaryRegistry(s, p, QStringLiteral("TfrmNarz_indeks"))
{}
TfrmKarRodzaj::TfrmKarRodzaj(db::Session& s, QWidget* p)
    : DictionaryRegistry(s, p, QStringLiteral("TfrmKarRodzaj"))
{}
TfrmKarGrupa::TfrmKarGrupa(db::Session& s, QWidget* p)
    : DictionaryRegistry(s, p, QStringLiteral("TfrmKarGrupa"))
{}
TfrmKarMiejsce::TfrmKarMiejsce(db::Session& s, QWidget* p)
    : DictionaryCard(s, p, QStringLiteral("TfrmKarMiejsce"))
{}
TfrmkarStatus::TfrmkarStatus(db::Session& s, QWidget* p)
    : DictionaryCard(s, p, QStringLiteral("TfrmkarStatus"))
{}
TfrmKarCzasookres::TfrmKarCzasookres(db::Session& s, QWidget* p)
    : DictionaryCard(s, p, QStringLiteral("TfrmKarCzasookres"))
{}
TfrmMPK::TfrmMPK(db::Session& s, QWidget* p) : DictionaryCard(s, p, QStringLiteral("TfrmMPK")) {}
TfrmSlownikJednostekWynajmu::TfrmSlownikJednostekWynajmu(db::Session& s, QWidget* p)
    : DictionaryRegistry(s, p, QStringLiteral("TfrmSlownikJednostekWynajmu"))
{}

// ---- Warehouses -----------------------------------------------------------------------------------------

TfrmKarMagazyny::TfrmKarMagazyny(db::Session& session, QWidget* parent)
    : DictionaryRegistry(session, parent, QStringLiteral("TfrmKarMagazyny"))
{
    db::Dataset* query = dataset();
    // The base constructor has already set the described columns; this second call sets the whole
    // list again with AKTYWNY at its end.
    showColumns(grid(), description(), {QStringLiteral("AKTYWNY")});
    grid()->datasetModel()->setTitle(QStringLiteral("AKTYWNY"), QStringLiteral("Aktywny"));
    grid()->datasetModel()->setCheckBox(QStringLiteral("AKTYWNY"));

    // This is the form that DictionaryFields installed during the base constructor, so the two
    // extra rows follow the described fields.
    auto* form = qobject_cast<QFormLayout*>(dataPage()->layout());
    // A plain check box without a link to the dataset: rowMoved() brings the value in and
    // activeClicked() writes it back.
    m_cbAktywny = new QCheckBox(QStringLiteral("Magazyn aktywny"), dataPage());
    m_cbAktywny->setObjectName(QStringLiteral("cbAktywny"));
    form->addRow(QString(), m_cbAktywny);
    m_lblMagPrzeniesienie = new QLabel(QStringLiteral("Magayzn przenies."), dataPage());
    m_lblMagPrzeniesienie->setObjectName(QStringLiteral("lblMagPrzeniesienie"));
    m_cbMagPrzeniesienie = new QComboBox(dataPage());
    m_cbMagPrzeniesienie->setObjectName(QStringLiteral("cbMagPrzeniesienie"));
    m_cbMagPrzeniesienie->setMinimumWidth(250);
    form->addRow(m_lblMagPrzeniesienie, m_cbMagPrzeniesienie);

    // A new warehouse starts as active with the next free number. If the number cannot be read,
    // the error is shown and the new row remains without one from here.
    query->setNewRowHandler([this](db::Dataset& row) {
        row.setValue(QStringLiteral("AKTYWNY"), QStringLiteral("T"));
        try {
            row.setValue(QStringLiteral("NR"), db::nextWarehouseNumber(row.transaction()));
        } catch (const db::DbError& e) {
            messages().error(e.message());
        }
    });
    // Deletion goes through deleteWarehouse() with the key of the row being deleted, in the
    // transaction the dataset passes in.
    query->setDeleteFunction([](db::Transaction& tr, const db::DatasetRow& row) {
        db::deleteWarehouse(tr, row.value(QStringLiteral("MAG_PK")));
    });

    connect(query, &db::Dataset::currentRowChanged, this, &TfrmKarMagazyny::rowMoved);
    connect(query, &db::Dataset::rowsReset, this, &TfrmKarMagazyny::rowMoved);
    // Changes in other rows are ignored, because the two controls show the current row only.
    connect(query, &db::Dataset::rowChanged, this, [this](int row) {
        if (row == dataset()->currentRow())
            rowMoved();
    });
    // Keeps the box in step when AKTYWNY is set from elsewhere, such as the new row handler,
    // without reading the transfer list again.
    connect(query, &db::Dataset::valueChanged, this, [this](int column) {
        if (column == dataset()->columnIndex(QStringLiteral("AKTYWNY")) && !m_loading) {
            m_loading = true;
            m_cbAktywny->setChecked(dataset()->value(column).toString() == QLatin1String("T"));
            m_loading = false;
        }
    });
    connect(query, &db::Dataset::stateChanged, this, &TfrmKarMagazyny::stateChanged);
    // clicked and activated are sent for the operator's actions and not for setChecked() or
    // setCurrentIndex(), so refreshing the controls does not write back to the row.
    connect(m_cbAktywny, &QCheckBox::clicked, this, &TfrmKarMagazyny::activeClicked);
    connect(m_cbMagPrzeniesienie, &QComboBox::activated, this, &TfrmKarMagazyny::transferChosen);
    // Sets visibility and colour for the starting state, since no state signal has arrived yet.
    stateChanged();
}

QString TfrmKarMagazyny::noTransferText()
{
    return QStringLiteral("Bez przeniesienia");
}

// Loads both controls from the current row. It also serves to undo a click when editing could not
// be started.
void TfrmKarMagazyny::rowMoved()
{
    db::Dataset* query = dataset();
    // In search mode the fields hold criteria and not a warehouse, so the controls are left as
    // they are.
    if (query->state() == db::Dataset::State::Search)
        return;
    m_loading = true;
    const bool hasRow = query->isOpen() && query->currentRow() >= 0;
    m_cbAktywny->setChecked(hasRow &&
                            query->value(QStringLiteral("AKTYWNY")).toString() == QLatin1String("T"));
    m_cbMagPrzeniesienie->clear();
    // Entry 0 stands for no transfer and carries an empty value, which transferChosen() writes to
    // the row as it is.
    m_cbMagPrzeniesienie->addItem(noTransferText(), QVariant());
    // A row being inserted is not offered other warehouses; its list keeps entry 0 alone and no
    // choices are read from the database.
    if (hasRow && query->state() != db::Dataset::State::Insert) {
        try {
            const auto choices =
                db::transferWarehouseChoices(transaction(), query->value(QStringLiteral("MAG_PK")));
            for (const db::WarehouseChoice& c : choices)
                m_cbMagPrzeniesienie->addItem(c.name, c.key);
        } catch (const db::DbError& e) {
            messages().error(e.message());
        }
        const QVariant target = query->value(QStringLiteral("MAG_PRZENIESIENIE_PK"));
        // A null target gives -1 and so entry 0. A target found at index 2 selects entry 2, and
        // one that is not among the choices also falls back to entry 0. The row's value is not
        // changed by this.
        const int index = target.isNull() ? -1 : m_cbMagPrzeniesienie->findData(target.toInt());
        m_cbMagPrzeniesienie->setCurrentIndex(index > 0 ? index : 0);
    }
    m_loading = false;
}

void TfrmKarMagazyny::stateChanged()
{
    const auto state = dataset()->state();
    // The transfer list is hidden while inserting or searching, together with its label.
    const bool shown = state != db::Dataset::State::Insert && state != db::Dataset::State::Search;
    m_cbMagPrzeniesienie->setVisible(shown);
    m_lblMagPrzeniesienie->setVisible(shown);
    DataColor color = DataColor::Normal;
    if (state == db::Dataset::State::Search)
        color = DataColor::Search;
    else if (state == db::Dataset::State::Edit)
        color = DataColor::Edit;
    else if (state == db::Dataset::State::Insert)
        color = DataColor::Insert;
    applyDataColor(m_cbMagPrzeniesienie, color);
    // Returning to Browse after a post or cancel shows the stored values again, and Insert clears
    // the previous row's choices. Edit is left out, so an edit begun by a click does not reload
    // the controls from here before the clicked value is stored.
    if (state == db::Dataset::State::Browse || state == db::Dataset::State::Insert)
        rowMoved();
}

// Returns true if the row can be changed now. A row already in Edit or Insert is used as it is,
// Browse depends on edit(), and Search or a closed dataset gives false.
bool TfrmKarMagazyny::startEdit()
{
    db::Dataset* query = dataset();
    const auto state = query->state();
    if (state == db::Dataset::State::Edit || state == db::Dataset::State::Insert)
        return true;
    return state == db::Dataset::State::Browse && query->edit();
}

void TfrmKarMagazyny::activeClicked(bool checked)
{
    if (m_loading)
        return;
    if (!startEdit()) {
        rowMoved(); // nothing to change: show the row's value again
        return;
    }
    // The flag is stored as a letter, and on reading anything other than "T" shows as unchecked.
    dataset()->setValue(QStringLiteral("AKTYWNY"), checked ? QStringLiteral("T") : QStringLiteral("N"));
}

// Insert is refused here as well as hidden in stateChanged(), so a new row never gets a transfer
// target from this list.
void TfrmKarMagazyny::transferChosen(int index)
{
    if (m_loading || index < 0 || dataset()->state() == db::Dataset::State::Insert)
        return;
    if (!startEdit()) {
        rowMoved();
        return;
    }
    // The entry's data is the key itself: index 0 writes the empty value and clears the transfer,
    // while index 2 writes the key of the second choice.
    dataset()->setValue(QStringLiteral("MAG_PRZENIESIENIE_PK"), m_cbMagPrzeniesienie->itemData(index));
}

} // namespace stelmar::ui
