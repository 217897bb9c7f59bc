#include "ui/rental/tfrmokreswypozyczenia.h"

#include "core/app/messages.h"
#include "db/app/mainselectors.h"
#include "db/app/session.h"
#include "db/dataset/dataset.h"
#include "db/firebird/dberror.h"
#include "db/rental/loanperiods.h"
#include "print/printerror.h"
#include "print/rental/loanperiodprints.h"
#include "print/reportrenderer.h"
#include "print/tools/toolprints.h"
#include "ui/data/datagrid.h"
#include "ui/data/gridexport.h"
#include "ui/tools/toollines.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QFrame>
#include <QHeaderView>
#include <QLineEdit>
#include <QVBoxLayout>

namespace stelmar::ui {

namespace {

const QString kAll = QStringLiteral("Wszystko");

void fill(QComboBox* combo, const QList<db::rental::KeyedName>& names, bool withAll)
{
    combo->clear();
    if (withAll)
        combo->addItem(kAll, QVariant());
    for (const db::rental::KeyedName& n : names)
        combo->addItem(n.name, n.key);
    combo->setCurrentIndex(withAll ? 0 : -1);
}

std::optional<int> chosenKey(const QComboBox* combo)
{
    const QVariant key = combo->currentData();
    return key.isValid() && !key.isNull() ? std::optional<int>(key.toInt()) : std::nullopt;
}

QDateEdit* dateEdit(QWidget* parent, const char* name)
{
    auto* edit = new QDateEdit(QDate::currentDate(), parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setDisplayFormat(QStringLiteral("yyyy.MM.dd"));
    edit->setCalendarPopup(true);
    return edit;
}

} // namespace

TfrmOkresWypozyczenia::TfrmOkresWypozyczenia(db::Session& session, QWidget* parent)
    : TfrmDialog(session, parent)
{
    setObjectName(QStringLiteral("frmOkresWypozyczenia"));
    setWindowTitle(QStringLiteral("Okres wypożyczenia narzędzi unikatowych"));
    m_cbKontrahent = new QComboBox(frame());
    m_cbKontrahent->setObjectName(QStringLiteral("cbKontrahent"));
    m_cbKontrahent->setMinimumContentsLength(36);
    m_edOdDnia = dateEdit(frame(), "edOdDnia");
    m_edDoDnia = dateEdit(frame(), "edDoDnia");
    m_cbRodzaj = new QComboBox(frame());
    m_cbRodzaj->setObjectName(QStringLiteral("cbRodzaj"));
    m_cbGrupa = new QComboBox(frame());
    m_cbGrupa->setObjectName(QStringLiteral("cbGrupa"));
    for (QComboBox* combo : {m_cbRodzaj, m_cbGrupa}) {
        combo->addItem(kAll, QVariant());
        combo->setMinimumContentsLength(24);
    }
    m_ebIndeks = new QLineEdit(frame());
    m_ebIndeks->setObjectName(QStringLiteral("ebIndeks"));
    m_ebIndeks->setMaxLength(20);
    m_chkWszystkieMag = new QCheckBox(QStringLiteral("Obejmuj wszystkie mag."), frame());
    m_chkWszystkieMag->setObjectName(QStringLiteral("chkWszystkieMag"));
    m_chkExcel = new QCheckBox(QStringLiteral("Eksportuj do Excela"), frame());
    m_chkExcel->setObjectName(QStringLiteral("chkExcel"));

    m_qrOkres = new db::Dataset(session.trMain().transaction(), this);
    m_qrOkres->setObjectName(QStringLiteral("qrOkres"));
    m_grOkres = new DataGrid(frame());
    m_grOkres->setObjectName(QStringLiteral("grOkres"));
    m_grOkres->setDataset(m_qrOkres);
    m_grOkres->setTitleClickOrdering(false);
    m_grOkres->horizontalHeader()->setStretchLastSection(true);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Kontrahent"), m_cbKontrahent);
    form->addRow(QStringLiteral("Od dnia"), m_edOdDnia);
    form->addRow(QStringLiteral("Do dnia"), m_edDoDnia);
    form->addRow(QStringLiteral("Rodzaj"), m_cbRodzaj);
    form->addRow(QStringLiteral("Grupa"), m_cbGrupa);
    form->addRow(QStringLiteral("Początkowe znaki indeksu"), m_ebIndeks);
    form->addRow(QString(), m_chkWszystkieMag);
    form->addRow(QString(), m_chkExcel);
    auto* layout = new QVBoxLayout(frame());
    layout->setContentsMargins(12, 12, 12, 12);
    layout->addLayout(form);
    layout->addWidget(m_grOkres, 1);
    setStoresGridLayouts(true);
    resize(760, 600);
}

void TfrmOkresWypozyczenia::firstShown()
{
    try {
        db::Transaction& tr = session().trMain().transaction();
        fill(m_cbKontrahent, db::rental::activeParties(tr), false);
        fill(m_cbRodzaj, db::rental::toolKindsByName(tr), true);
        fill(m_cbGrupa, db::rental::toolGroupsByName(tr), true);
    } catch (const db::DbError& e) {
        messages().error(e.message());
    }
    m_cbKontrahent->setFocus();
}

void TfrmOkresWypozyczenia::ok()
{
    if (m_cbKontrahent->currentIndex() < 0) {
        messages().warning(QStringLiteral("Wybierz kontrahenta."));
        m_cbKontrahent->setFocus();
        return;
    }
    if (m_edOdDnia->date() > m_edDoDnia->date()) {
        messages().warning(QStringLiteral("Data „Od dnia” jest późniejsza niż „Do dnia”."));
        m_edOdDnia->setFocus();
        return;
    }
    db::rental::LoanPeriodFilter filter;
    filter.from = m_edOdDnia->date();
    filter.to = m_edDoDnia->date();
    filter.kontPk = m_cbKontrahent->currentData().toInt();
    if (!m_chkWszystkieMag->isChecked())
        filter.magPk = session().warehouseKey;
    filter.rodzajPk = chosenKey(m_cbRodzaj);
    filter.grupaPk = chosenKey(m_cbGrupa);
    filter.indexPrefix = m_ebIndeks->text().trimmed();

    db::rental::LoanPeriodHeading heading;
    heading.from = filter.from;
    heading.to = filter.to;
    heading.kind = m_cbRodzaj->currentText();
    heading.group = m_cbGrupa->currentText();
    heading.contractor = m_cbKontrahent->currentText();
    try {
        m_qrOkres->close();
        db::rental::describeLoanPeriods(*m_qrOkres, filter);
        m_qrOkres->open();
        m_qrOkres->fetchAll();
        heading.warehouse = filter.magPk ? db::warehouseName(session().trMain().transaction(), *filter.magPk)
                                         : QString::fromUtf8(db::rental::kAllWarehouses);
    } catch (const db::DbError& e) {
        messages().error(e.message());
        return;
    }
    if (m_chkExcel->isChecked())
        askExportGridToXlsx(m_grOkres, proposedExportName(), session().workingPath(QString()), messages(),
                            this);
    toollines::printReport(
        [&] {
            return print::renderLoanPeriods(db::rental::loanPeriodReportData(*m_qrOkres, heading),
                                            print::companyBlock(session()));
        },
        m_reportHandler, messages(), this);
}

} // namespace stelmar::ui
