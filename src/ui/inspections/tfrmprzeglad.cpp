#include "ui/inspections/tfrmprzeglad.h"

#include "core/app/messages.h"
#include "db/app/session.h"
#include "db/dataset/dataset.h"
#include "db/firebird/dberror.h"
#include "print/inspections/inspectionprints.h"
#include "print/reportrenderer.h"
#include "print/tools/toolprints.h"
#include "ui/base/tdictionary.h"
#include "ui/data/databars.h"
#include "ui/data/datagrid.h"
#include "ui/data/dbcontrols.h"
#include "ui/tools/toollines.h"

#include <QDate>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace stelmar::ui {

namespace {

using State = db::Dataset::State;
using Kind = FormField::Kind;

enum Layout { Inspection = 0, Tool = 1, Record = 2 };

TfrmMoja::Binding onTrMain(db::Session& session)
{
    TfrmMoja::Binding binding;
    binding.transaction = &session.trMain();
    return binding;
}

QString dateText(const QDate& date)
{
    return date.isValid() ? date.toString(QStringLiteral("yyyy.MM.dd")) : QStringLiteral("brak");
}

// The fields of "Dokument" in tab order: the inspection's own ones, the tool (read-only, chosen
// with "Narzędzie"), and what the save gives.
const QList<FormField>& documentFields()
{
    static const QList<FormField> fields = {
        {"DATA", "Data  badania  ", Kind::Date, "ebData"},
        {"INDEKS", "Indeks  ", Kind::Text, "ebIndeks", "", "", "btnNarzedzie", "Narzędzie",
         "Wybór narzędzia do przeglądu (F3)", Tool, 0, "", "", true},
        {"NAZWA", "Nazwa  ", Kind::Text, "ebNazwa", "", "", "", "", "", Tool, 0, "", "", true},
        {"OPIS", "Opis  ", Kind::Text, "ebOpis", "", "", "", "", "", Tool, 0, "", "", true},
        {"TERMIN_KONTR", "Termin kontroli  ", Kind::Date, "ebTerminKontr", "", "", "", "", "", Tool, 0, "",
         "", true},
        {"DATA_NASTEPNEGO_BADANIA", "Data  następnego badania  ", Kind::Date, "ebDataNastepnego"},
        {"OCENA_OGOLNA_PK", "Ocena ogólna  ", Kind::Lookup, "cbOcena", "", "qrPrze_Oceny"},
        {"KOSZT", "Koszt  ", Kind::Number, "ebKoszt", "#0.00"},
        {"NR_UPRAWNIEN", "Nr uprawnień operatora  ", Kind::Text, "ebNrUprawnien"},
        {"UWAGI", "Uwagi  ", Kind::Memo, "ebUwagi"},
        {"NR_BADANIA", "Nr przeglądu  ", Kind::Text, "ebNrBadania", "", "", "", "", "", Record, 0, "", "",
         true},
        {"OPERATOR", "Przeprowadził  ", Kind::Text, "ebOperator", "", "", "", "", "", Record, 0, "", "",
         true},
    };
    return fields;
}

bool editing(const db::Dataset* ds)
{
    return ds->state() == State::Edit || ds->state() == State::Insert;
}

} // namespace

TfrmPrzeglad::TfrmPrzeglad(db::Session& session, QWidget* parent)
    : TfrmMoja(session, parent, onTrMain(session))
{
    setObjectName(QStringLiteral("frmPrzeglad"));
    setWindowTitle(QStringLiteral("Przegląd techniczny/legalizacja"));
    setOwnsTransactionWork(true);
    setStoresGridLayouts(true);
    applyButton()->setVisible(false);
    resize(940, 620);

    m_ds =
        db::inspections::createInspectionDatasets(session.trMain().transaction(), this, session.warehouseKey);
    // A new inspection: today, the operator and his qualification number, the first grade by name.
    m_ds.qrPrze_Badania->setNewRowHandler([this](db::Dataset& ds) {
        ds.setValue(QStringLiteral("DATA"), QDate::currentDate());
        ds.setValue(QStringLiteral("KOSZT"), QVariant::fromValue(Decimal(0, 2)));
        ds.setValue(QStringLiteral("KTO_PRZEPROWADZAL_PK"), this->session().oper.key);
        ds.setValue(QStringLiteral("OPERATOR"), this->session().oper.fullName);
        ds.setValue(QStringLiteral("NR_UPRAWNIEN"), this->session().oper.qualification);
        db::Dataset* grades = m_ds.qrPrze_Oceny;
        if (grades->isOpen() && grades->first())
            ds.setValue(QStringLiteral("OCENA_OGOLNA_PK"), grades->value(QStringLiteral("PRZE_OCENY_PK")));
    });

    m_dictNarz = new TDictionary(session, this, QStringLiteral("dictNarz"));
    m_dictNarz->DataSource = m_ds.qrNarz;
    m_dictNarz->Distription = QStringLiteral("Słownik narzędzi");
    m_dictNarz->StylXP = session.parameterOn(QStringLiteral("STYL_XP"));

    buildBars();
    buildBrowsePage();
    buildDocumentPage();
    buildResultsPage();
    m_pcPrze->setCurrentWidget(m_tsPrzegladanie);
    m_lastPage = m_pcPrze->currentIndex();
    serve(m_ds.qrPrze_Badania);

    connect(m_pcPrze, &QTabWidget::currentChanged, this, &TfrmPrzeglad::pageChanged);
    connect(m_ds.qrPrze_Badania, &db::Dataset::stateChanged, this, &TfrmPrzeglad::updateToolButton);
    connect(m_ds.qrPrze_Badania, &db::Dataset::posted, this, &TfrmPrzeglad::inspectionPosted);
    connect(m_ds.qrPrze_Badania, &db::Dataset::deleted, this, &TfrmPrzeglad::inspectionDeleted);
    updateToolButton();

    try {
        m_ds.qrPrze_Oceny->open();
        m_ds.qrPrze_Badania->open();
        m_ds.qrPrze_BadaniaP->open();
        m_fields.checkColumns();
    } catch (const db::DbError& e) {
        messages().error(e.message());
    }
}

// ---- Building ------------------------------------------------------------------------------------

void TfrmPrzeglad::buildBars()
{
    auto* layout = new QVBoxLayout(mainPanel());
    layout->setContentsMargins(0, 0, 0, 0);
    auto* strip = new QHBoxLayout;
    m_btnProtokol = new QPushButton(QStringLiteral("Protokół"), mainPanel());
    m_btnProtokol->setObjectName(QStringLiteral("btnProtokol"));
    m_btnProtokol->setToolTip(QStringLiteral("Protokół przeglądu bieżącego przeglądu"));
    m_btnProtokol->setAutoDefault(false);
    m_nbPrze = new NavigationBar(mainPanel());
    m_nbPrze->setObjectName(QStringLiteral("nbPrze"));
    m_ubPrze = new UpdateBar(mainPanel());
    m_ubPrze->setObjectName(QStringLiteral("ubPrze"));
    m_sbPrze = new SearchBar(mainPanel());
    m_sbPrze->setObjectName(QStringLiteral("sbPrze"));
    m_sbPrze->setButtons(SearchBar::Search | SearchBar::Apply | SearchBar::Clear | SearchBar::Recall);
    m_sbPrze->setStatusBar(statusBar());
    strip->addWidget(m_btnProtokol);
    strip->addWidget(m_nbPrze);
    strip->addWidget(m_ubPrze);
    strip->addWidget(m_sbPrze);
    strip->addStretch(1);
    layout->addLayout(strip);
    for (DataBar* bar : std::initializer_list<DataBar*>{m_sbPrze, m_ubPrze, m_nbPrze})
        bar->setErrorHandler([this](const QString& text) { messages().error(text); });
    m_ubPrze->setConfirmHandler([this](const QString& text) { return messages().confirmOk(text); });
    connect(m_btnProtokol, &QPushButton::clicked, this, &TfrmPrzeglad::printProtocol);

    connect(m_ubPrze, &UpdateBar::aboutToAct, this, [this](UpdateBar::Button b) {
        if (m_ubPrze->dataset() == m_ds.qrPrze_Badania && (b == UpdateBar::Edit || b == UpdateBar::Insert))
            m_pcPrze->setCurrentWidget(m_tsDokument);
    });
    connect(m_sbPrze, &SearchBar::aboutToAct, this, [this](SearchBar::Button b) {
        if (b == SearchBar::Search)
            m_pcPrze->setCurrentWidget(m_tsDokument);
    });

    m_pcPrze = new QTabWidget(mainPanel());
    m_pcPrze->setObjectName(QStringLiteral("pcPrze"));
    layout->addWidget(m_pcPrze, 1);
}

void TfrmPrzeglad::buildBrowsePage()
{
    m_tsPrzegladanie = new QWidget;
    m_tsPrzegladanie->setObjectName(QStringLiteral("tsPrzegladanie"));
    m_pcPrze->addTab(m_tsPrzegladanie, QStringLiteral("&Przeglądanie"));
    m_grPrze = new DataGrid(m_tsPrzegladanie);
    m_grPrze->setObjectName(QStringLiteral("grPrze"));
    m_grPrze->setDataset(m_ds.qrPrze_Badania);
    auto* model = m_grPrze->datasetModel();
    model->setColumns({QStringLiteral("NR_BADANIA"), QStringLiteral("DATA"), QStringLiteral("INDEKS"),
                       QStringLiteral("NAZWA"), QStringLiteral("OPIS"),
                       QStringLiteral("DATA_NASTEPNEGO_BADANIA"), QStringLiteral("TERMIN_KONTR"),
                       QStringLiteral("OCENA"), QStringLiteral("KOSZT"), QStringLiteral("OPERATOR"),
                       QStringLiteral("UWAGI")});
    model->setDisplayFormat(QStringLiteral("KOSZT"), QStringLiteral("#0.00"));
    (new QVBoxLayout(m_tsPrzegladanie))->addWidget(m_grPrze);
    setGridDataset(m_grPrze, m_ds.qrPrze_Badania);
    // A double click shows the inspection on "Dokument".
    connect(m_grPrze, &QAbstractItemView::doubleClicked, this,
            [this] { m_pcPrze->setCurrentWidget(m_tsDokument); });
}

void TfrmPrzeglad::buildDocumentPage()
{
    m_tsDokument = new QWidget;
    m_tsDokument->setObjectName(QStringLiteral("tsDokument"));
    m_pcPrze->addTab(m_tsDokument, QStringLiteral("Dokument"));
    auto* columns = new QHBoxLayout(m_tsDokument);
    auto* left = new QVBoxLayout;
    auto* inspection = new QFormLayout;
    left->addLayout(inspection);
    left->addStretch(1); // the rows stay together at the top
    columns->addLayout(left, 3);
    auto* right = new QVBoxLayout;
    columns->addLayout(right, 2);
    m_gbNarzedzie = new QGroupBox(QStringLiteral("Wybór narzędzia"), m_tsDokument);
    m_gbNarzedzie->setObjectName(QStringLiteral("gbNarzedzie"));
    auto* tool = new QFormLayout(m_gbNarzedzie);
    right->addWidget(m_gbNarzedzie);
    auto* record = new QFormLayout;
    right->addLayout(record);
    right->addStretch(1);
    for (QFormLayout* form : {inspection, tool, record}) {
        form->setLabelAlignment(Qt::AlignRight);
        form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    }

    const auto lists = [this](const QString& name) -> db::Dataset* {
        return name == m_ds.qrPrze_Oceny->objectName() ? m_ds.qrPrze_Oceny : nullptr;
    };
    m_fields.build(documentFields(), m_ds.qrPrze_Badania, {inspection, tool, record}, lists);
    m_btnNarzedzie = m_fields.button(QStringLiteral("btnNarzedzie"));
    connect(m_btnNarzedzie, &QPushButton::clicked, this, &TfrmPrzeglad::chooseTool);
    if (auto* memo = qobject_cast<DbMemo*>(m_fields.control(QStringLiteral("UWAGI")))) {
        memo->setTabChangesFocus(true);
        memo->setMaximumHeight(memo->fontMetrics().lineSpacing() * 6);
    }
    // The tool's fields are shown, never typed into, so Tab and Enter pass them by; a number and
    // the tool's index may still be looked for.
    for (const char* column : {"INDEKS", "NAZWA", "OPIS", "TERMIN_KONTR", "NR_BADANIA", "OPERATOR"})
        m_fields.control(QString::fromLatin1(column))->setFocusPolicy(Qt::ClickFocus);
    for (const char* column : {"INDEKS", "NAZWA", "NR_BADANIA"})
        DataLink::of(m_fields.control(QString::fromLatin1(column)))->setSearchable(true);
}

void TfrmPrzeglad::buildResultsPage()
{
    m_tsPozycje = new QWidget;
    m_tsPozycje->setObjectName(QStringLiteral("tsPozycje"));
    m_pcPrze->addTab(m_tsPozycje, QStringLiteral("P&ozycje"));
    auto* layout = new QVBoxLayout(m_tsPozycje);
    m_grPrzeP = new DataGrid(m_tsPozycje);
    m_grPrzeP->setObjectName(QStringLiteral("grPrzeP"));
    m_grPrzeP->setDataset(m_ds.qrPrze_BadaniaP);
    m_grPrzeP->datasetModel()->setColumns(
        {QStringLiteral("CO_ROBIONE"), QStringLiteral("BLEDY_WSKAZAN"), QStringLiteral("WYNIK")});
    layout->addWidget(m_grPrzeP, 1);
    auto* form = new QFormLayout;
    m_ebWynik = new DbLineEdit(m_tsPozycje);
    m_ebWynik->setObjectName(QStringLiteral("ebWynik"));
    m_ebWynik->bind(m_ds.qrPrze_BadaniaP, QStringLiteral("WYNIK"));
    m_ebWynik->setToolTip(QStringLiteral("Enter zapisuje wynik i przechodzi do następnej pozycji"));
    form->addRow(QStringLiteral("Wynik  "), m_ebWynik);
    layout->addLayout(form);
    connect(m_ebWynik, &QLineEdit::returnPressed, this, &TfrmPrzeglad::takeResult);
    // The grid passes the focus on to the result of the row chosen.
    connect(m_grPrzeP, &QAbstractItemView::activated, m_ebWynik, [this] { m_ebWynik->setFocus(); });
}

// ---- Behaviour ------------------------------------------------------------------------------------

void TfrmPrzeglad::serve(db::Dataset* dataset)
{
    const bool inspections = dataset == m_ds.qrPrze_Badania;
    m_ubPrze->setDataset(dataset);
    m_nbPrze->setDataset(dataset);
    m_sbPrze->setDataset(inspections ? dataset : nullptr);
    m_sbPrze->setEnabled(inspections);
    // The results are made with their inspection: only edit, post and cancel.
    m_ubPrze->setButtons(inspections ? UpdateBar::All
                                     : UpdateBar::Edit | UpdateBar::Post | UpdateBar::Cancel);
}

void TfrmPrzeglad::pageChanged(int index)
{
    if (m_changingPage)
        return;
    QWidget* page = m_pcPrze->widget(index);
    // The inspection is stored before its results are shown, and the result being typed before the
    // inspections are shown again.
    db::Dataset* leaving = page == m_tsPozycje ? m_ds.qrPrze_Badania : m_ds.qrPrze_BadaniaP;
    if (editing(leaving) && !toollines::postIfEditing(leaving, messages())) {
        m_changingPage = true;
        m_pcPrze->setCurrentIndex(m_lastPage);
        m_changingPage = false;
        return;
    }
    m_lastPage = index;
    serve(page == m_tsPozycje ? m_ds.qrPrze_BadaniaP : m_ds.qrPrze_Badania);
    if (page == m_tsPozycje && !m_ds.qrPrze_BadaniaP->isEmpty())
        m_ebWynik->setFocus();
}

void TfrmPrzeglad::updateToolButton()
{
    // "Narzędzie" only while a new inspection is being entered: the tool of a stored one stays.
    const bool inserting = m_ds.qrPrze_Badania->state() == State::Insert;
    m_btnNarzedzie->setVisible(inserting);
    m_btnNarzedzie->setEnabled(inserting);
}

bool TfrmPrzeglad::newInspection()
{
    if (m_ubPrze->dataset() != m_ds.qrPrze_Badania)
        m_pcPrze->setCurrentWidget(m_tsDokument);
    if (m_ubPrze->dataset() != m_ds.qrPrze_Badania || !m_ubPrze->insert())
        return false;
    m_fields.control(QStringLiteral("DATA"))->setFocus();
    statusBar()->showMessage(QStringLiteral("Nowy przegląd: wybierz narzędzie (Narzędzie, F3)."));
    return true;
}

bool TfrmPrzeglad::chooseTool()
{
    db::Dataset* prze = m_ds.qrPrze_Badania;
    if (prze->state() != State::Insert)
        return false;
    // The next date is counted from the date shown, also when it is still being typed.
    if (const QString refused = prze->takePendingInput(); !refused.isEmpty()) {
        messages().error(refused);
        return false;
    }
    db::Dataset* tools = m_ds.qrNarz;
    tools->setParam(QStringLiteral("MAG_PK"), session().warehouseKey);
    if (!toollines::reopen(tools, messages()))
        return false;
    if (!m_dictNarz->Execute() || tools->isEmpty() || tools->currentRow() < 0) {
        prze->cancel();
        statusBar()->showMessage(QStringLiteral("Nie wybrano narzędzia: nowy przegląd anulowano."));
        return false;
    }
    for (const char* column : {"NARZ_PK", "INDEKS", "NAZWA", "OPIS", "TERMIN_KONTR"})
        prze->setValue(QString::fromLatin1(column), tools->value(QString::fromLatin1(column)));
    prze->setValue(QStringLiteral("KTO_PRZEPROWADZAL_PK"), session().oper.key);
    prze->setValue(QStringLiteral("DATA_NASTEPNEGO_BADANIA"),
                   db::inspections::nextInspectionDate(prze->value(QStringLiteral("DATA")).toDate(),
                                                       tools->value(QStringLiteral("CZASOOKRES_KONTROLI"))));
    // Saved at once: the number and the empty results come with the save.
    if (!prze->post()) {
        messages().error(prze->lastErrorText());
        return false;
    }
    m_fields.control(QStringLiteral("DATA_NASTEPNEGO_BADANIA"))->setFocus();
    return true;
}

void TfrmPrzeglad::inspectionPosted()
{
    const auto& saved = m_ds.outcomes->saved;
    if (!saved)
        return;
    // What the save did to the tool's date, and why it kept another one.
    QString text = QStringLiteral("Przegląd nr %1 zapisany; ").arg(saved->number);
    if (saved->toolDateChanged ||
        (saved->latestNumber == saved->number && saved->toolDate == saved->nextDate))
        text += QStringLiteral("termin kontroli narzędzia: %1.").arg(dateText(saved->toolDate));
    else if (saved->latestNumber != saved->number)
        text += QStringLiteral("termin kontroli narzędzia pozostaje %1 według nowszego przeglądu nr %2.")
                    .arg(dateText(saved->toolDate))
                    .arg(saved->latestNumber);
    else
        text += QStringLiteral("termin kontroli narzędzia pozostaje %1 (ustawiony ręcznie).")
                    .arg(dateText(saved->toolDate));
    if (saved->results > 0)
        text += QStringLiteral(" Pozycji do wyników: %1 (P&ozycje).").arg(saved->results).remove(u'&');
    statusBar()->showMessage(text);
}

void TfrmPrzeglad::inspectionDeleted()
{
    const auto& deleted = m_ds.outcomes->deleted;
    if (!deleted)
        return;
    statusBar()->showMessage(
        QStringLiteral("Termin kontroli narzędzia %1: %2.").arg(deleted->tool, dateText(deleted->toolDate)));
    if (!deleted->message.isEmpty())
        messages().information(deleted->message);
}

void TfrmPrzeglad::takeResult()
{
    db::Dataset* results = m_ds.qrPrze_BadaniaP;
    if (editing(results) && !toollines::postIfEditing(results, messages()))
        return;
    if (results->currentRow() + 1 < results->rowCount() || results->canFetchMore())
        results->next();
    m_ebWynik->setFocus();
    m_ebWynik->selectAll();
}

bool TfrmPrzeglad::printProtocol()
{
    db::Dataset* prze = m_ds.qrPrze_Badania;
    // Unsaved work prints: what is being typed is stored first (in trMain, not committed).
    if (!toollines::postIfEditing(prze, messages()) ||
        !toollines::postIfEditing(m_ds.qrPrze_BadaniaP, messages()))
        return false;
    if (prze->isEmpty() || prze->currentRow() < 0)
        return false;
    const int key = prze->keyValue().toInt();
    return toollines::printReport(
        [this, key] {
            return print::renderInspectionProtocol(transaction(), key, print::companyBlock(session()));
        },
        m_reportHandler, messages(), this);
}

bool TfrmPrzeglad::leavesEnterToControl(QWidget* control) const
{
    // Enter in "Wynik" stores the result and goes to the next one.
    if (control == m_ebWynik)
        return true;
    return TfrmMoja::leavesEnterToControl(control);
}

void TfrmPrzeglad::firstShown()
{
    TfrmMoja::firstShown();
    m_grPrze->setFocus();
}

void TfrmPrzeglad::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_F2:
        newInspection();
        return;
    case Qt::Key_F3:
        chooseTool();
        return;
    default:
        break;
    }
    TfrmMoja::keyPressEvent(event);
}

} // namespace stelmar::ui
