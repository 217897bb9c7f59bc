/*
 * Collects the choices for a label printout and hands them to the report renderer. The constructor
 * builds the fields with usable defaults, firstShown refills the combos with the kinds and groups
 * read from the database, and ok turns the fields into a LabelSelection and prints it. The mode
 * set by setMode changes the window title at once, but the kind of label only when ok runs.
 */
#include "ui/tools/tfrmetykiety.h"

#include "core/app/messages.h"
#include "db/app/session.h"
#include "db/firebird/dberror.h"
#include "db/tools/toollabels.h"
#include "print/reportrenderer.h"
#include "print/tools/toollabels.h"
#include "print/tools/toolprints.h"
#include "ui/tools/toollines.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>

namespace stelmar::ui {

namespace {

const QString kAll = QStringLiteral("Wszystko");

// Starts the list with "Wszystko", whose key is an invalid QVariant, so an unfiltered choice
// travels through currentData like any other.
void fill(QComboBox* combo, const QList<db::tools::KeyedName>& names)
{
    combo->clear();
    combo->addItem(kAll, QVariant());
    for (const db::tools::KeyedName& n : names)
        combo->addItem(n.name, n.key);
    combo->setCurrentIndex(0);
}

} // namespace

TfrmEtykiety::TfrmEtykiety(db::Session& session, QWidget* parent) : TfrmDialog(session, parent)
{
    setObjectName(QStringLiteral("frmEtykiety"));
    m_ebIndeks = new QLineEdit(frame());
    m_ebIndeks->setObjectName(QStringLiteral("ebIndeks"));
    m_ebMargines = new QLineEdit(QStringLiteral("32"), frame());
    m_ebMargines->setObjectName(QStringLiteral("ebMargines"));
    m_cbRodzaj = new QComboBox(frame());
    m_cbRodzaj->setObjectName(QStringLiteral("cbRodzaj"));
    m_cbGrupa = new QComboBox(frame());
    m_cbGrupa->setObjectName(QStringLiteral("cbGrupa"));
    // The single entry stands in until firstShown; a combo whose names could not be read keeps it
    // and still yields the null key.
    for (QComboBox* combo : {m_cbRodzaj, m_cbGrupa}) {
        combo->addItem(kAll, QVariant());
        combo->setMinimumContentsLength(24);
    }

    auto* form = new QFormLayout(frame());
    form->setContentsMargins(12, 12, 12, 12);
    form->addRow(QStringLiteral("Początkowe znaki indeksu  "), m_ebIndeks);
    form->addRow(QStringLiteral("Margines górny"), m_ebMargines);
    form->addRow(QStringLiteral("Rodzaj"), m_cbRodzaj);
    form->addRow(QStringLiteral("Grupa"), m_cbGrupa);
    resize(440, 230);
    // An empty mode differs from kBarcodeMode, so the dialog starts with plain labels and their
    // title.
    setMode({});
}

void TfrmEtykiety::setMode(const QString& mode)
{
    m_mode = mode;
    setWindowTitle(barcodeMode() ? QStringLiteral("Wydruk etykiet z kodem kreskowym")
                                 : QStringLiteral("Wydruk etykiet do opisu narzędzi/półek"));
}

void TfrmEtykiety::firstShown()
{
    try {
        db::Transaction& tr = session().trMain().transaction();
        fill(m_cbRodzaj, db::tools::toolKinds(tr));
        fill(m_cbGrupa, db::tools::toolGroups(tr));
    } catch (const db::DbError& e) {
        messages().error(e.message());
    }
    m_ebIndeks->setFocus();
}

void TfrmEtykiety::ok()
{
    const QString marginText = m_ebMargines->text().trimmed();
    bool whole = false;
    // "32" gives 32, while "3.5" and an empty field leave whole false.
    const int margin = marginText.toInt(&whole);
    if (!whole) {
        messages().error(QStringLiteral("Margines górny „%1” nie jest liczbą całkowitą: podaj go w pełnych "
                                        "milimetrach, na przykład 32. Etykiety nie zostały wydrukowane.")
                             .arg(m_ebMargines->text()));
        m_ebMargines->setFocus();
        m_ebMargines->selectAll();
        return;
    }
    db::tools::LabelSelection selection;
    selection.indexPrefix = m_ebIndeks->text();
    selection.rodzajPk = m_cbRodzaj->currentData();
    selection.grupaPk = m_cbGrupa->currentData();
    selection.barcodes = barcodeMode();
    // The lambda refers to selection and margin on this stack, so it must not be kept after the
    // call. When false comes back the dialog stays open for another try.
    const bool printed = toollines::printReport(
        [&] {
            return print::renderToolLabels(session().trMain().transaction(), selection, margin,
                                           print::companyBlock(session()));
        },
        m_reportHandler, messages(), this);
    if (printed)
        accept();
}

} // namespace stelmar::ui
