#include "ui/exchange/tfrmkolektordanych_eksportbazy.h"

#include "core/app/messages.h"
#include "core/exchange/collectormodel.h"
#include "core/exchange/exchangesettings.h"
#include "db/app/mainselectors.h"
#include "db/app/session.h"
#include "db/exchange/collectorexport.h"
#include "db/firebird/dberror.h"
#include "db/firebird/transaction.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace stelmar::ui {

using stelmar::exchange::CollectorModel;

namespace {

QString warehouseName(db::Session& s)
{
    try {
        db::Transaction tr(s.cnMain(), db::TransactionOptions{.readOnly = true});
        return db::warehouseName(tr, s.warehouseKey);
    } catch (const db::DbError&) {
        return {};
    }
}

} // namespace

TfrmKolektorDanych_EksportBazy::TfrmKolektorDanych_EksportBazy(db::Session& session, QWidget* parent)
    : TfrmDialog(session, parent)
{
    setObjectName(QStringLiteral("frmKolektorDanych_EksportBazy"));
    setWindowTitle(QStringLiteral("Eksport bazy danych o narzędziach do kolektora"));
    okButton()->setText(QStringLiteral("Wyślij"));
    m_folder = QFileInfo(session.workingPath(QStringLiteral("."))).absoluteFilePath();
    const CollectorModel model =
        stelmar::exchange::collectorModel(session.parameter(QStringLiteral("KOLEKTOR_DANYCH")).toString());
    const auto settings = stelmar::exchange::ExchangeSettings::load(m_folder);
    QString command = QStringLiteral("(nie uruchamia się dla tego kolektora)");
    if (stelmar::exchange::modelRunsCommands(model))
        command = settings.exportCommand.isEmpty() ? QStringLiteral("(brak: [KOLEKTOR] EKSPORT w konfig.ini)")
                                                   : settings.exportCommand;
    m_lblOpis = new QLabel(frame());
    m_lblOpis->setObjectName(QStringLiteral("lblOpis"));
    m_lblOpis->setTextFormat(Qt::PlainText);
    m_lblOpis->setWordWrap(true);
    m_lblOpis->setText(
        QStringLiteral("Kolektor danych:  %1\nMagazyn:  %2\nPlik:  %3\nPolecenie:  %4")
            .arg(model == CollectorModel::None ? QStringLiteral("nie wybrano")
                                               : stelmar::exchange::collectorModelName(model),
                 warehouseName(session),
                 QDir(m_folder).filePath(QString::fromLatin1(stelmar::exchange::kExportFileName)), command));
    auto* layout = new QVBoxLayout(frame());
    layout->addWidget(m_lblOpis);
    resize(520, 220);
    okButton()->setFocus();
}

void TfrmKolektorDanych_EksportBazy::ok()
{
    db::Session& s = session();
    const CollectorModel model =
        stelmar::exchange::collectorModel(s.parameter(QStringLiteral("KOLEKTOR_DANYCH")).toString());
    const auto settings = stelmar::exchange::ExchangeSettings::load(m_folder);
    Messages* messages = &s.messages();
    db::exchange::CollectorExportOutcome outcome;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        // What other workstations committed, read at one moment: the open documents' lines are no
        // stock yet.
        db::TransactionOptions options;
        options.isolation = db::TransactionOptions::Isolation::Snapshot;
        options.readOnly = true;
        db::Transaction tr(s.cnMain(), options);
        outcome =
            db::exchange::exportForCollector(tr, s.warehouseKey, model, m_folder, settings.exportCommand,
                                             [messages](const QString& m) { messages->error(m); });
    } catch (const db::DbError& e) {
        outcome.error = e.message();
    }
    QApplication::restoreOverrideCursor();
    if (!outcome.error.isEmpty()) {
        messages->error(outcome.error);
        return;
    }
    accept();
}

} // namespace stelmar::ui
