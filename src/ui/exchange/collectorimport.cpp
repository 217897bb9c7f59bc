#include "ui/exchange/collectorimport.h"

#include "core/app/commandline.h"
#include "core/app/messages.h"
#include "core/app/safefile.h"
#include "core/documents/stockrules.h"
#include "core/exchange/collectormodel.h"
#include "core/exchange/collectorreadings.h"
#include "core/exchange/exchangesettings.h"
#include "db/app/session.h"
#include "db/exchange/collectorimport.h"
#include "db/firebird/dberror.h"
#include "ui/exchange/collectorwaitdialog.h"
#include "ui/exchange/tfrmodczytykolektora.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>

namespace stelmar::ui {

namespace {

using stelmar::exchange::CollectorModel;
using stelmar::exchange::CollectorTransfer;

const QString kNotImported = QStringLiteral("Dane nie zostały zaimportowane!");

QString workingFolder(const db::Session& session)
{
    return QFileInfo(session.workingPath(QStringLiteral("."))).absoluteFilePath();
}

CollectorModel sessionModel(const db::Session& session)
{
    return stelmar::exchange::collectorModel(session.parameter(QStringLiteral("KOLEKTOR_DANYCH")).toString());
}

} // namespace

bool collectorImportEnabled(db::Session& session, const QString& kindName)
{
    const auto settings = stelmar::exchange::ExchangeSettings::load(workingFolder(session));
    const bool executable = !settings.importCommand.isEmpty() &&
                            resolveCommand(settings.importCommand, workingFolder(session)).ok();
    return stelmar::exchange::collectorImportOffered(kindName, sessionModel(session), executable);
}

CollectorImportResult runCollectorImport(QWidget* parent, db::Session& session, db::Transaction& transaction,
                                         int wydPk, const QString& kindName)
{
    CollectorImportResult result;
    Messages& messages = session.messages();
    const QString folder = workingFolder(session);
    const CollectorModel model = sessionModel(session);
    const auto settings = stelmar::exchange::ExchangeSettings::load(folder);
    if (!stelmar::exchange::collectorServesKind(kindName))
        return result;
    if (model == CollectorModel::None) {
        messages.warning(
            QStringLiteral("Nie wybrano modelu kolektora danych: ustaw go w „Parametry programu”, "
                           "pole „Kolektor danych”."));
        return result;
    }
    const bool valueRecords = session.parameterOn(QStringLiteral("EWIDENCAJA_WARTOSCIOWA"));
    db::exchange::CollectorDocument doc;
    try {
        doc = db::exchange::collectorDocument(transaction, wydPk);
    } catch (const stelmar::documents::DocumentRefused& e) {
        messages.warning(e.text());
        return result;
    } catch (const db::DbError& e) {
        messages.error(e.message());
        return result;
    }

    CollectorTransfer::Options options;
    options.folder = folder;
    if (stelmar::exchange::modelRunsCommands(model))
        options.commandLine = settings.importCommand;
    {
        QPointer<CollectorWaitDialog> wait = new CollectorWaitDialog(options, parent);
        wait->setAttribute(Qt::WA_DeleteOnClose, false);
        wait->exec();
        if (!wait)
            return result;
        const CollectorTransfer::Outcome outcome = wait->outcome();
        const QString why = wait->message();
        delete wait;
        if (outcome == CollectorTransfer::Outcome::Cancelled)
            return result;
        if (outcome != CollectorTransfer::Outcome::Arrived) {
            messages.error(why + u'\n' + kNotImported);
            return result;
        }
    }

    QByteArray bytes;
    QString error;
    ReadOptions read;
    read.maxBytes = stelmar::exchange::kMaxReadingsFileBytes;
    read.followLinks = false;
    switch (readSmallFile(QDir(folder).filePath(QString::fromLatin1(stelmar::exchange::kReadingsFileName)),
                          &bytes, &error, read)) {
    case FileRead::Ok:
        break;
    case FileRead::Missing:
        messages.error(kNotImported);
        return result;
    case FileRead::Refused:
    case FileRead::Failed:
        messages.error(error + u'\n' + kNotImported);
        return result;
    }
    const auto groups = stelmar::exchange::groupReadings(
        stelmar::exchange::parseReadings(bytes, stelmar::exchange::readingsSeparator(model)));
    if (groups.isEmpty()) {
        messages.information(QStringLiteral("Kolektor nie przekazał żadnego odczytu."));
        return result;
    }
    QList<stelmar::exchange::ReviewRow> rows;
    try {
        rows = db::exchange::reviewCollectorReadings(transaction, doc, groups, valueRecords);
    } catch (const db::DbError& e) {
        messages.error(e.message());
        return result;
    }
    QPointer<TfrmOdczytyKolektora> review =
        new TfrmOdczytyKolektora(session, transaction, doc, rows, valueRecords, parent);
    QObject::connect(review, &QDialog::accepted, review, [&result, review] {
        result.saved = true;
        result.rows = review->result().savedRows;
        result.lines = review->result().lines;
    });
    review->exec();
    return result;
}

} // namespace stelmar::ui
