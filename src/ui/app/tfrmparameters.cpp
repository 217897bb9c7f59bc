#include "ui/app/tfrmparameters.h"

#include "core/app/messages.h"
#include "db/app/parameters.h"
#include "db/app/session.h"
#include "db/dataset/dataset.h"
#include "db/firebird/dberror.h"
#include "db/firebird/transaction.h"
#include "ui/data/databars.h"
#include "ui/data/datagrid.h"
#include "ui/data/datasetmodel.h"
#include "ui/data/dbcontrols.h"

#include <QFormLayout>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace stelmar::ui {

TfrmParameters::TfrmParameters(db::Session& session, QWidget* parent) : TfrmDialog(session, parent)
{
    setObjectName(QStringLiteral("frmParameters"));
    setWindowTitle(QStringLiteral("Parametry programu"));
    setWindowIcon(QIcon::fromTheme(QStringLiteral("preferences-system")));
    db::Transaction& tr = session.trMain().transaction();

    const db::ParameterDatasets datasets = db::createParameterDatasets(tr, this);
    // These pointers must be set before build(), which binds every control to one of them.
    m_qrFirma = datasets.qrFirma;
    m_qrKonfig = datasets.qrKonfig;
    m_qrDok = datasets.qrDok;

    build();
    // An opening error is shown but does not stop construction. The datasets after the failing one
    // stay unopened: if qrKonfig fails, qrDok is not tried.
    try {
        m_qrFirma->open();
        m_qrKonfig->open();
        m_qrDok->open();
    } catch (const db::DbError& e) {
        messages().error(e.message());
    }
    resize(560, 470);
}

TfrmParameters::~TfrmParameters()
{
    // The datasets hold statements on trMain; end them before the widgets bound to them.
    delete m_qrDok;
    delete m_qrKonfig;
    delete m_qrFirma;
}

void TfrmParameters::build()
{
    m_pages = new QTabWidget(frame());
    m_pages->setObjectName(QStringLiteral("pcParametry"));
    // The page builders create their widgets without a parent; addTab gives them to the tab
    // widget, which then owns them.
    m_pages->addTab(buildGeneral(), QStringLiteral("&Ogólne"));
    m_pages->addTab(buildIdentification(), QStringLiteral("&Identyfikacja"));
    m_pages->addTab(buildLook(), QStringLiteral("&Wygląd i obsługa"));
    m_pages->addTab(buildDocuments(), QStringLiteral("&Dokumenty"));
    m_pages->setCurrentIndex(0);
    auto* layout = new QVBoxLayout(frame());
    layout->addWidget(m_pages);
}

namespace {

// Creates a box bound to one column and appends it to the page. The page must already have its
// layout, because it is fetched through page->layout(). The object name is built from the column,
// so STYL_XP gives "cbSTYL_XP", and renaming a column here renames the widget too.
DbCheckBox* checkBox(QWidget* page, db::Dataset* ds, const char* column, const QString& text,
                     const QString& hint = {})
{
    auto* box = new DbCheckBox(text, page);
    box->setObjectName(QStringLiteral("cb") + QString::fromLatin1(column));
    box->bind(ds, QString::fromLatin1(column));
    if (!hint.isEmpty())
        box->setToolTip(hint);
    page->layout()->addWidget(box);
    return box;
}

} // namespace

QWidget* TfrmParameters::buildGeneral()
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    checkBox(page, m_qrFirma, "WYDAJ_PONIZEJ_STANOW", QStringLiteral("Wydawanie narzędzi poniżej stanów"));
    checkBox(page, m_qrFirma, "TRYB_WYSZUKIWANIA",
             QStringLiteral("Przechodzenie kartotek w tryb wyszukiwania"),
             QStringLiteral("w przypadku bardzo dużej ilości danych program nie wyświetla wszystkiego, tylko "
                            "od razu przechodzi w tryb wyszukiwania"));
    checkBox(page, m_qrFirma, "PYT_NARZ_NAZWA", QStringLiteral("Włącz podpowiedzi nazw"));
    checkBox(page, m_qrFirma, "PYT_NARZ_INDEKS", QStringLiteral("Włącz podpowiedzi indeksów"));
    checkBox(
        page, m_qrKonfig, "ARCHIWIZACJA", QStringLiteral("Archiwizować przy starcie programu"),
        QStringLiteral("czy archiwizować dane zawsze podczas pierwszego danego dnia uruchomienia programu"));
    checkBox(page, m_qrFirma, "DRUKOWACOT", QStringLiteral("Drukowac dokument OT"),
             QStringLiteral("Czy drukowac dokument OT"));
    checkBox(page, m_qrFirma, "EWIDENCAJA_WARTOSCIOWA", QStringLiteral("Prowadzenie ewidencji wartościowej"));
    checkBox(page, m_qrFirma, "UNIKALNY_INDEKS", QStringLiteral("Sprawdzanie unikalności indeksu"));
    checkBox(
        page, m_qrFirma, "NIE_WYDAWAJ_PO_TERMINIE",
        QStringLiteral("Nie wydawaj przyrządów po terminie kontroli"),
        QStringLiteral("wydanie, wynajem i karta wymiany odmawiają przyrządu, którego termin kontroli minął "
                       "przed datą dokumentu"));
    layout->addStretch(1);
    return page;
}

QWidget* TfrmParameters::buildIdentification()
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* rgAutoryzacja = new DbRadioGroup(QStringLiteral("Autoryzacja"), page);
    rgAutoryzacja->setObjectName(QStringLiteral("rgAutoryzacja"));
    rgAutoryzacja->addValue(QStringLiteral("Brak autoryzacji"), QStringLiteral("N"));
    rgAutoryzacja->addValue(QStringLiteral("Autoryzacja kartami identfikacyjnymi"), QStringLiteral("T"));
    rgAutoryzacja->addValue(QStringLiteral("Autoryzacja numerem PIN"), QStringLiteral("P"));
    // Names "N" as the choice for a NULL column, so a company row where this was never set counts
    // as having no authorisation.
    rgAutoryzacja->setNullValue(QStringLiteral("N"));
    rgAutoryzacja->bind(m_qrFirma, QStringLiteral("AUTORYZACJA"));
    layout->addWidget(rgAutoryzacja);

    auto* form = new QFormLayout;
    auto* ebCom = new DbLineEdit(page);
    ebCom->setObjectName(QStringLiteral("ebCOM12"));
    ebCom->bind(m_qrFirma, QStringLiteral("COM12"));
    form->addRow(QStringLiteral("Nr portu COM"), ebCom);
    auto* cbCzytnik = new DbValueCombo(page);
    cbCzytnik->setObjectName(QStringLiteral("cbCzytnikRodzaj"));
    // The first text is what the user sees, the second is what goes into the column. Captions can
    // be reworded freely, but changing a value such as "skinder" would leave rows already stored
    // with it without a matching entry.
    cbCzytnik->addValue(QStringLiteral("Czytnik breloczków zbliżeniowych RFID"), QStringLiteral("skinder"));
    cbCzytnik->addValue(QStringLiteral("Czytnik pastylek Dallas  (DS1402D-DR8 + DS9097U-009)"),
                        QStringLiteral("dallas"));
    cbCzytnik->bind(m_qrFirma, QStringLiteral("CZYTNIK_RODZAJ"));
    form->addRow(QStringLiteral("Rodzaj czytnika"), cbCzytnik);
    auto* cbKolektor = new DbValueCombo(page);
    cbKolektor->setObjectName(QStringLiteral("cbKolektorDanych"));
    cbKolektor->addValue(QStringLiteral("Cipherlab 8000,8300"), QStringLiteral("Cipherlab8000"));
    cbKolektor->addValue(QStringLiteral("Bitatek IT-7000"), QStringLiteral("Bitatek7000"));
    cbKolektor->addValue(QStringLiteral("Korico  AT570"), QStringLiteral("KoricoAT570"));
    cbKolektor->addValue(QStringLiteral("mobilny magazynier"), QStringLiteral("mobilny magazynier"));
    cbKolektor->bind(m_qrFirma, QStringLiteral("KOLEKTOR_DANYCH"));
    form->addRow(QStringLiteral("Kolektor danych"), cbKolektor);
    layout->addLayout(form);
    checkBox(page, m_qrFirma, "WIELOKROTNE_WYDAWANIE",
             QStringLiteral("Wielokrotne wydawanie skanerem kodów"));
    layout->addStretch(1);
    return page;
}

QWidget* TfrmParameters::buildLook()
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    checkBox(page, m_qrFirma, "STYL_XP", QStringLiteral("Styl okien zgodny z Windows XP"));
    auto* form = new QFormLayout;
    auto* cbNumeracja = new DbValueCombo(page);
    cbNumeracja->setObjectName(QStringLiteral("cbFaNumeracjaTyp"));
    // Here the stored values are integers rather than texts: choosing NR/MIESIĄC/ROK puts 1 into
    // FA_NUMERACJA_TYP.
    cbNumeracja->addValue(QStringLiteral("Numeracja typu: NR/FA/ROK"), 0);
    cbNumeracja->addValue(QStringLiteral("Numeracja typu: NR/MIESIĄC/ROK"), 1);
    cbNumeracja->bind(m_qrFirma, QStringLiteral("FA_NUMERACJA_TYP"));
    form->addRow(QStringLiteral("Rodzaj numeracji faktur"), cbNumeracja);
    layout->addLayout(form);
    checkBox(page, m_qrFirma, "UKRYJ_STOPKE", QStringLiteral("Ukryj stopkę na wydrukach dokumentów"));
    layout->addStretch(1);
    return page;
}

QWidget* TfrmParameters::buildDocuments()
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* ubDok = new UpdateBar(page);
    ubDok->setObjectName(QStringLiteral("ubDok"));
    // Without insert and delete buttons, the bar lets the user change the existing document rows
    // but not add or remove any.
    ubDok->setButtons(UpdateBar::Edit | UpdateBar::Post | UpdateBar::Cancel);
    ubDok->setDataset(m_qrDok);
    layout->addWidget(ubDok);
    auto* grDok = new DataGrid(page);
    grDok->setObjectName(QStringLiteral("grDok"));
    grDok->setDataset(m_qrDok);
    grDok->setTitleClickOrdering(false);
    DatasetModel* model = grDok->datasetModel();
    // The grid lists just the symbol and description. The edits and the memo below are bound to
    // the same dataset, so they show the grid's current row, including the longer NAPIS_POD text
    // that has no column here.
    model->setColumns({QStringLiteral("CO"), QStringLiteral("OPIS")});
    model->setTitle(QStringLiteral("CO"), QStringLiteral("Symbol"));
    model->setTitle(QStringLiteral("OPIS"), QStringLiteral("Opis"));
    model->setWidth(QStringLiteral("OPIS"), 300);
    layout->addWidget(grDok, 1);
    auto* form = new QFormLayout;
    auto* ebCo = new DbLineEdit(page);
    ebCo->setObjectName(QStringLiteral("ebCo"));
    ebCo->bind(m_qrDok, QStringLiteral("CO"));
    form->addRow(QStringLiteral("Symbol"), ebCo);
    auto* ebOpis = new DbLineEdit(page);
    ebOpis->setObjectName(QStringLiteral("ebOpis"));
    ebOpis->bind(m_qrDok, QStringLiteral("OPIS"));
    form->addRow(QStringLiteral("Opis"), ebOpis);
    layout->addLayout(form);
    layout->addWidget(new QLabel(QStringLiteral("Napis pod dokumentem:"), page));
    auto* ebNapis = new DbMemo(page);
    ebNapis->setObjectName(QStringLiteral("ebNapisPod"));
    ebNapis->bind(m_qrDok, QStringLiteral("NAPIS_POD"));
    layout->addWidget(ebNapis, 1);
    return page;
}

// Returns true when there is nothing pending, so ok() can call it on all three datasets whether or
// not they were touched. A refused post comes back as false, with its reason in lastErrorText().
bool TfrmParameters::post(db::Dataset* ds)
{
    const auto state = ds->state();
    if (state != db::Dataset::State::Edit && state != db::Dataset::State::Insert)
        return true;
    if (ds->post())
        return true;
    messages().error(ds->lastErrorText());
    return false;
}

void TfrmParameters::ok()
{
    // Posting stops at the first refusal. Rows posted before it are still uncommitted, so
    // correcting the value and pressing OK again continues the work, while Cancel undoes them as
    // well.
    for (db::Dataset* ds : {m_qrFirma, m_qrKonfig, m_qrDok}) {
        if (!post(ds))
            return; // the row stays in edit, the screen open
    }
    try {
        db::Transaction& tr = session().trMain().transaction();
        // Read in the same transaction before the commit, so the values just posted are already
        // visible and a failed read leaves nothing committed. The session gets them only after the
        // commit succeeds; otherwise the running program could use settings the database does not
        // hold.
        const QVariantMap fresh = db::readParameters(tr);
        session().trMain().commit();
        db::applyImmediateParameters(session(), fresh);
    } catch (const db::DbError& e) {
        messages().error(e.message());
        return;
    }
    // Set before closing so that a reject() arriving later skips the rollback.
    m_finished = true;
    accept();
}

// Pending edits are cancelled first, while their transaction is still active, and then the
// rollback drops whatever an earlier ok() had posted. An error is reported but not passed on, so
// the window can still close.
void TfrmParameters::rollback()
{
    for (db::Dataset* ds : {m_qrFirma, m_qrKonfig, m_qrDok}) {
        if (ds->state() == db::Dataset::State::Edit || ds->state() == db::Dataset::State::Insert)
            ds->cancel();
    }
    try {
        session().trMain().rollback();
    } catch (const db::DbError& e) {
        messages().error(e.message());
    }
}

void TfrmParameters::reject()
{
    if (!m_finished) {
        // Set before the rollback, because its error message may run an event loop in which
        // another close request could arrive; that second call then goes straight to closing.
        m_finished = true;
        rollback();
    }
    TfrmDialog::reject();
}

} // namespace stelmar::ui
