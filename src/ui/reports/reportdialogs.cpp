#include "ui/reports/reportdialogs.h"

#include "core/app/messages.h"
#include "db/app/session.h"
#include "db/firebird/dberror.h"
#include "db/reports/stockreports.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>

namespace stelmar::ui {

using db::reports::ExportColumn;
using db::reports::exportTable;

namespace {

const db::reports::ReportDefinition& definition(const QString& name)
{
    const db::reports::ReportDefinition* d = db::reports::findReport(name);
    if (!d)
        qFatal("no report %s", qPrintable(name));
    return *d;
}

QFormLayout* formLayout(QWidget* parent)
{
    auto* layout = new QFormLayout(parent);
    layout->setContentsMargins(14, 12, 14, 12);
    layout->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    layout->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return layout;
}

} // namespace

ReportDialog::ReportDialog(db::Session& session, QWidget* parent, ReportDialogDescription description)
    : TfrmDialog(session, parent), m_description(std::move(description))
{
    setObjectName(m_description.objectName);
    setWindowTitle(m_description.caption);
    m_layout = formLayout(frame());
    m_form =
        std::make_unique<ReportForm>(definition(m_description.report).parameters, m_description.objectNames,
                                     m_layout, frame(), reportContext(session));
    if (!m_description.alternative.isEmpty()) {
        m_alternative = new QCheckBox(m_description.alternativeLabel, frame());
        m_alternative->setObjectName(m_description.alternativeObjectName);
        m_layout->addRow(m_alternative);
        connect(m_alternative, &QCheckBox::toggled, this, &ReportDialog::alternativeToggled);
    }
    if (!m_description.exportLabel.isEmpty()) {
        m_export = new QCheckBox(m_description.exportLabel, frame());
        m_export->setObjectName(QStringLiteral("chkEksportowac"));
        m_layout->addRow(m_export);
    }
    m_run = new ReportRun(*this, m_layout);
    connect(m_run, &ReportRun::finished, this, [this](bool shown) {
        if (shown && !m_description.staysOpen)
            accept();
    });
    const QSize fields = frame()->layout()->sizeHint();
    resize(qMax(460, fields.width() + 30), fields.height() + 90);
}

void ReportDialog::setReportHandler(ReportHandler handler)
{
    m_run->setReportHandler(std::move(handler));
}

const db::reports::ReportDefinition& ReportDialog::currentReport() const
{
    return definition(m_alternative && m_alternative->isChecked() ? m_description.alternative
                                                                  : m_description.report);
}

void ReportDialog::alternativeToggled()
{
    // "Szczegółowo" hides the export of the summary.
    if (m_export && m_description.exportOnlyWithoutAlternative)
        m_export->setVisible(!m_alternative->isChecked());
}

void ReportDialog::firstShown()
{
    try {
        m_form->loadLists(session().trMain().transaction());
    } catch (const db::DbError& e) {
        messages().error(e.message());
    }
    if (QWidget* first = m_form->firstField())
        first->setFocus();
}

void ReportDialog::ok()
{
    if (m_run->isRunning())
        return;
    const bool exporting =
        m_export && m_export->isVisible() && m_export->isChecked() && m_description.exportTable;
    std::function<void(const ReportData&)> exporter;
    if (exporting)
        exporter = [this](const ReportData& data) {
            const db::reports::ExportTable table = m_description.exportTable(data);
            askExportTable(session(), this, m_description.exportName, table.titles, table.rows);
        };
    m_run->run(currentReport(), m_form->values(), exporter);
}

void ReportDialog::reject()
{
    // Esc while the data is gathered stops the gathering; the dialog stays.
    if (m_run->isRunning()) {
        m_run->cancel();
        return;
    }
    TfrmDialog::reject();
}

TfrmRejestrDokumentow::TfrmRejestrDokumentow(db::Session& session, QWidget* parent)
    : ReportDialog(session, parent,
                   ReportDialogDescription{
                       QStringLiteral("Rejestr dokumentów"),
                       QStringLiteral("frmRejestrDokumentow"),
                       QStringLiteral("rejestr-dokumentow"),
                       QStringLiteral("rejestr-dokumentow-szczegolowy"),
                       QStringLiteral("Szczegółowo"),
                       QStringLiteral("chbSzczeg"),
                       {{QStringLiteral("od_dnia"), QStringLiteral("ebOdDnia")},
                        {QStringLiteral("do_dnia"), QStringLiteral("ebDoDnia")},
                        {QStringLiteral("rodzaj_dokumentu"), QStringLiteral("cbRodzajDok")},
                        {QStringLiteral("kontrahent"), QStringLiteral("cbKontrahent")},
                        {QStringLiteral("narzedzie"), QStringLiteral("cbTowary")},
                        {QStringLiteral("rodzaj"), QStringLiteral("cbRodzaj")},
                        {QStringLiteral("grupa"), QStringLiteral("cbGrupa")},
                        {QStringLiteral("mpk"), QStringLiteral("cbMPK")},
                        {QStringLiteral("wszystkie_mag"), QStringLiteral("chbAllMag")}},
                       QStringLiteral("Eksportuj do Excela"),
                       QStringLiteral("Rejestr.xlsx"),
                       [](const ReportData& data) {
                           return exportTable(
                               data, QStringLiteral("dokumenty"),
                               {{QStringLiteral("Data"), QStringLiteral("DATA")},
                                {QStringLiteral("Numer dokumentu"), QStringLiteral("NUMER")},
                                {QStringLiteral("Dokument dodatkowy"), QStringLiteral("NR_PRZYCH")},
                                {QStringLiteral("Pracownik/kontrahent"), QStringLiteral("NAZWA")},
                                {QStringLiteral("Wartość"), QStringLiteral("WARTOSC")},
                                {QStringLiteral("Koszt ubocz."), QStringLiteral("KOSZT_UBOCZNY")},
                                {QStringLiteral("Komentarz"), QStringLiteral("CEL")}});
                       },
                       true,
                       false})
{}

TfrmToolTurnover::TfrmToolTurnover(db::Session& session, QWidget* parent)
    : ReportDialog(session, parent,
                   ReportDialogDescription{
                       QStringLiteral("Obrót narzędziami"),
                       QStringLiteral("frmToolTurnover"),
                       QStringLiteral("obrot-narzedziami"),
                       {},
                       {},
                       {},
                       {{QStringLiteral("od_dnia"), QStringLiteral("ebOdDnia")},
                        {QStringLiteral("do_dnia"), QStringLiteral("ebDoDnia")},
                        {QStringLiteral("kontrahent"), QStringLiteral("cbKontrahent")},
                        {QStringLiteral("rodzaj_dokumentu"), QStringLiteral("cbRodzajDok")},
                        {QStringLiteral("rodzaj"), QStringLiteral("cbRodzaj")},
                        {QStringLiteral("grupa"), QStringLiteral("cbGrupa")},
                        {QStringLiteral("miejsce"), QStringLiteral("cbMiejsce")},
                        {QStringLiteral("indeks"), QStringLiteral("ebIndeks")},
                        {QStringLiteral("wszystkie_mag"), QStringLiteral("chbAllMag")}},
                       QStringLiteral("Eksportować do Excela"),
                       QStringLiteral("obrot.xlsx"),
                       [](const ReportData& data) {
                           return exportTable(
                               data, QStringLiteral("wiersze"),
                               {{QStringLiteral("Magazyn"), QStringLiteral("MAG")},
                                {QStringLiteral("Indeks"), QStringLiteral("INDEKS")},
                                {QStringLiteral("Nazwa"), QStringLiteral("NAZWA")},
                                {QStringLiteral("Opis"), QStringLiteral("OPIS")},
                                {QStringLiteral("Rozchód"), QStringLiteral("ROZCHOD")},
                                {QStringLiteral("Przychód"), QStringLiteral("PRZYCHOD")},
                                {QStringLiteral("Wartość rozchodu"), QStringLiteral("WARTOSC_ROZCHOD")},
                                {QStringLiteral("Wartość przychodu"), QStringLiteral("WARTOSC_PRZYCHOD")}});
                       },
                       false,
                       false})
{}

TfrmOverdueTools::TfrmOverdueTools(db::Session& session, QWidget* parent)
    : ReportDialog(session, parent,
                   ReportDialogDescription{QStringLiteral("Narzędzia unikatowe przeterminowane"),
                                           QStringLiteral("frmOverdueTools"),
                                           QStringLiteral("narzedzia-przeterminowane"),
                                           {},
                                           {},
                                           {},
                                           {{QStringLiteral("na_dzien"), QStringLiteral("edStanNaDzien")},
                                            {QStringLiteral("indeks"), QStringLiteral("ebIndeks")},
                                            {QStringLiteral("rodzaj"), QStringLiteral("cbRodzaj")},
                                            {QStringLiteral("grupa"), QStringLiteral("cbGrupa")},
                                            {QStringLiteral("wszystkie_mag"), QStringLiteral("chbAllMag")}},
                                           {},
                                           {},
                                           {},
                                           false,
                                           false})
{}

TfrmToolsOutside::TfrmToolsOutside(db::Session& session, QWidget* parent)
    : ReportDialog(session, parent,
                   ReportDialogDescription{QStringLiteral("Przebieg lub zużycie narzędzi unikatowych"),
                                           QStringLiteral("frmToolsOutside"),
                                           QStringLiteral("przebieg-narzedzi"),
                                           {},
                                           {},
                                           {},
                                           {{QStringLiteral("indeks"), QStringLiteral("ebIndeks")},
                                            {QStringLiteral("rodzaj"), QStringLiteral("cbRodzaj")},
                                            {QStringLiteral("grupa"), QStringLiteral("cbGrupa")},
                                            {QStringLiteral("wszystkie_mag"), QStringLiteral("chbAllMag")}},
                                           {},
                                           {},
                                           {},
                                           false,
                                           false})
{}

TfrmKosztyZlecen::TfrmKosztyZlecen(db::Session& session, QWidget* parent)
    : ReportDialog(session, parent,
                   ReportDialogDescription{QStringLiteral("Zestawienie kosztów zleceń"),
                                           QStringLiteral("frmKosztyZlecen"),
                                           QStringLiteral("koszty-zlecen"),
                                           {},
                                           {},
                                           {},
                                           {{QStringLiteral("od_dnia"), QStringLiteral("edZakresOd")},
                                            {QStringLiteral("do_dnia"), QStringLiteral("edZakresDo")},
                                            {QStringLiteral("status"), QStringLiteral("cbStatus")},
                                            {QStringLiteral("zamawiajacy"), QStringLiteral("cbZamawiajacy")}},
                                           {},
                                           {},
                                           {},
                                           false,
                                           false})
{}

TfrmExchangeCardReport::TfrmExchangeCardReport(db::Session& session, QWidget* parent)
    : ReportDialog(
          session, parent,
          ReportDialogDescription{QStringLiteral("Raport - zestawienie kart zwrotu"),
                                  QStringLiteral("frmExchangeCardReport"),
                                  QStringLiteral("karty-zwrotu"),
                                  QStringLiteral("karty-zwrotu-zbiorczo"),
                                  QStringLiteral("Raport zbiorczy"),
                                  QStringLiteral("chbZbiorczy"),
                                  {{QStringLiteral("od_dnia"), QStringLiteral("edDataOd")},
                                   {QStringLiteral("do_dnia"), QStringLiteral("edDataDo")},
                                   {QStringLiteral("rodzaj_zwrotu"), QStringLiteral("cbRodzajZwrotu")},
                                   {QStringLiteral("pracownik"), QStringLiteral("cbPracownik")},
                                   {QStringLiteral("rodzaj"), QStringLiteral("cbRodzaj")}},
                                  {},
                                  {},
                                  {},
                                  false,
                                  true})
{}

ReportScreen::ReportScreen(db::Session& session, QWidget* parent) : TfrmMoja(session, parent)
{
    applyButton()->hide();
    m_layout = formLayout(mainPanel());
}

void ReportScreen::build(const QString& report, const QHash<QString, QString>& objectNames,
                         const QString& exportLabel)
{
    m_report = &definition(report);
    m_form = std::make_unique<ReportForm>(m_report->parameters, objectNames, m_layout, mainPanel(),
                                          reportContext(session()));
    if (!exportLabel.isEmpty()) {
        m_export = new QCheckBox(exportLabel, mainPanel());
        m_export->setObjectName(QStringLiteral("chkEksportowac"));
        m_layout->addRow(m_export);
    }
    m_run = new ReportRun(*this, m_layout);
    if (m_handler)
        m_run->setReportHandler(m_handler);
    connect(m_run, &ReportRun::finished, this, [this](bool shown) {
        if (shown)
            accept();
    });
    const QSize fields = m_layout->sizeHint();
    resize(qMax(480, fields.width() + 30), fields.height() + 110);
}

void ReportScreen::setReportHandler(ReportHandler handler)
{
    m_handler = handler;
    if (m_run)
        m_run->setReportHandler(std::move(handler));
}

void ReportScreen::firstShown()
{
    TfrmMoja::firstShown();
    if (!m_form)
        return;
    try {
        m_form->loadLists(session().trMain().transaction());
    } catch (const db::DbError& e) {
        messages().error(e.message());
    }
    if (QWidget* first = m_form->firstField())
        first->setFocus();
}

QVariantMap ReportScreen::parameters() const
{
    return m_form->values();
}

void ReportScreen::ok()
{
    if (!m_run || m_run->isRunning())
        return;
    std::function<void(const ReportData&)> exporter;
    if (m_export && m_export->isVisible() && m_export->isChecked())
        exporter = [this](const ReportData& data) { exportData(data); };
    m_run->run(*m_report, parameters(), exporter);
}

void ReportScreen::cancel()
{
    if (m_run && m_run->isRunning()) {
        m_run->cancel();
        return;
    }
    done(QDialog::Rejected);
}

void ReportScreen::reject()
{
    cancel();
}

namespace {

QString registryName(const QString& variant)
{
    const auto v = db::reports::stockVariantFromName(variant);
    switch (v.value_or(db::reports::StockVariant::Stany)) {
    case db::reports::StockVariant::Stany:
        return QStringLiteral("stany");
    case db::reports::StockVariant::Minimalne:
        return QStringLiteral("stany-minimalne");
    case db::reports::StockVariant::Iso:
        return QStringLiteral("stany-iso");
    case db::reports::StockVariant::WgCelow:
        return QStringLiteral("stany-wg-celow");
    case db::reports::StockVariant::Harmonogram:
        return QStringLiteral("stany-harmonogram");
    case db::reports::StockVariant::Info:
        return QStringLiteral("stany-info");
    }
    return QStringLiteral("stany");
}

} // namespace

TfrmStanyWydruk::TfrmStanyWydruk(db::Session& session, QWidget* parent) : ReportScreen(session, parent)
{
    setObjectName(QStringLiteral("frmStanyWydruk"));
    setWindowTitle(QStringLiteral("Wydruk stanów magazynowych"));
    setVariant(QStringLiteral("stany"));
}

void TfrmStanyWydruk::setVariant(const QString& variant)
{
    if (m_form && variant == m_variant)
        return;
    m_variant = variant;
    // The fields are those of the variant's report; a second call (before the dialog is shown)
    // builds them anew.
    delete m_run;
    while (m_layout->rowCount() > 0)
        m_layout->removeRow(0);
    m_form.reset();
    m_export = nullptr;
    m_run = nullptr;
    build(registryName(variant),
          {{QStringLiteral("obejmuje"), QStringLiteral("cbWydruk")},
           {QStringLiteral("rodzaj"), QStringLiteral("cbRodzaj")},
           {QStringLiteral("grupa"), QStringLiteral("cbGrupa")},
           {QStringLiteral("miejsce"), QStringLiteral("cbMiejsce")},
           {QStringLiteral("indeks"), QStringLiteral("ebIndeks")},
           {QStringLiteral("na_dzien"), QStringLiteral("edStanNaDzien")},
           {QStringLiteral("od_dnia"), QStringLiteral("ebOdDnia")},
           {QStringLiteral("do_dnia"), QStringLiteral("ebTermin")},
           {QStringLiteral("sortowanie"), QStringLiteral("cbSortowac")},
           {QStringLiteral("wszystkie_mag"), QStringLiteral("chbAllMag")},
           {QStringLiteral("ceny"), QStringLiteral("chbCeny")},
           {QStringLiteral("do_maksymalnych"), QStringLiteral("chbDoMaksymalnych")}},
          QStringLiteral("Eksportuj do Excela"));
    if (QDateEdit* to = m_form->dateEdit(QStringLiteral("do_dnia")))
        to->setToolTip(QStringLiteral("Na jaki dzień ma być sporządzony wydruk"));
    if (variant == QStringLiteral("harmonogram")) {
        m_form->setLabel(QStringLiteral("od_dnia"),
                         QStringLiteral("                              Podaj rok"));
        m_form->dateEdit(QStringLiteral("od_dnia"))->setDisplayFormat(QStringLiteral("yyyy"));
    }
    if (QCheckBox* prices = m_form->check(QStringLiteral("ceny")))
        prices->setVisible(db::reports::stockPricesOffered(
            db::reports::stockVariantFromName(variant).value_or(db::reports::StockVariant::Stany),
            reportContext(session()).valueRecords));
    if (QComboBox* scope = m_form->combo(QStringLiteral("obejmuje")))
        connect(scope, &QComboBox::currentIndexChanged, this, &TfrmStanyWydruk::scopeChanged);
    scopeChanged();
}

void TfrmStanyWydruk::scopeChanged()
{
    // "Miejsce użytkowania" only with "Tylko wypożyczone" (always for "info"), else its first item.
    QComboBox* scope = m_form->combo(QStringLiteral("obejmuje"));
    const bool lent = !scope || scope->currentIndex() == 2;
    if (QComboBox* place = m_form->combo(QStringLiteral("miejsce"))) {
        place->setEnabled(lent);
        if (!lent)
            place->setCurrentIndex(0);
    }
}

void TfrmStanyWydruk::firstShown()
{
    ReportScreen::firstShown();
    scopeChanged();
}

void TfrmStanyWydruk::exportData(const ReportData& data)
{
    QVariantMap values = parameters();
    values.insert(QStringLiteral("wariant"), m_variant);
    const auto selection = db::reports::stockSelection(values, reportContext(session()));
    const db::reports::ExportTable table = db::reports::stockExportTable(data, selection);
    askExportTable(session(), this, db::reports::stockExportName(selection.variant), table.titles,
                   table.rows);
}

TfrmTerminyZwrotow::TfrmTerminyZwrotow(db::Session& session, QWidget* parent) : ReportScreen(session, parent)
{
    setObjectName(QStringLiteral("frmTerminyZwrotow"));
    setWindowTitle(QStringLiteral("Terminy Zwrotów Narzędzi"));
    build(QStringLiteral("terminy-zwrotow"),
          {{QStringLiteral("indeks"), QStringLiteral("ebIndeks")},
           {QStringLiteral("rodzaj"), QStringLiteral("cbRodzaj")},
           {QStringLiteral("grupa"), QStringLiteral("cbGrupa")},
           {QStringLiteral("termin_do"), QStringLiteral("ebOdDnia")},
           {QStringLiteral("sortowanie"), QStringLiteral("cbSortowac")}},
          QStringLiteral("Eksportuj do Excela"));
}

void TfrmTerminyZwrotow::exportData(const ReportData& data)
{
    const db::reports::ExportTable table =
        exportTable(data, QStringLiteral("wiersze"),
                    {{QStringLiteral("Indeks"), QStringLiteral("INDEKS")},
                     {QStringLiteral("Nazwa"), QStringLiteral("NAZWA")},
                     {QStringLiteral("Opis"), QStringLiteral("OPIS")},
                     {QStringLiteral("Ilość"), QStringLiteral("STAN_U_PRACOWNIKA")},
                     {QStringLiteral("j.m."), QStringLiteral("JM")},
                     {QStringLiteral("Miejsce pobytu"), QStringLiteral("MIEJSCE_POBYTU")},
                     {QStringLiteral("Miejsce użytkowania"), QStringLiteral("MIEJSCE")},
                     {QStringLiteral("Termin zwrotu"), QStringLiteral("TERMIN")}});
    askExportTable(session(), this, QStringLiteral("Stany.xlsx"), table.titles, table.rows);
}

} // namespace stelmar::ui
