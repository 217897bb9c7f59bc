/*
 * Produces tool card labels in two ways. The two sized labels are rendered as reports and go
 * through the shared report output. The Data Matrix label is written to a file in the working
 * directory and, when a command is configured, that command is started to print it. Both read the
 * card by its key and report an error when it is not found.
 */
#include "ui/tools/toollabelprinting.h"

#include "core/app/installation.h"
#include "core/app/messages.h"
#include "core/app/safefile.h"
#include "db/app/session.h"
#include "db/firebird/dberror.h"
#include "db/tools/toollabels.h"
#include "print/reportrenderer.h"
#include "print/tools/datamatrixlabel.h"
#include "print/tools/toollabels.h"
#include "print/tools/toolprints.h"
#include "ui/tools/toollines.h"

#include <QDir>
#include <QFileInfo>

namespace stelmar::ui {

namespace {

const QString kNotStored = QStringLiteral("Rekord jeszcze nie został zapisany do bazy!");

// A null report means the card was not found; throwing sends it down the same path as a database
// error. render is captured by reference, so printReport has to run the callback before it
// returns.
bool printCard(QWidget* parent, db::Session& session, const ReportHandler& handler,
               const std::function<std::shared_ptr<const print::RenderedReport>()>& render)
{
    return toollines::printReport(
        [&render]() -> std::shared_ptr<const print::RenderedReport> {
            auto report = render();
            if (!report)
                throw db::DbError(kNotStored);
            return report;
        },
        handler, session.messages(), parent);
}

} // namespace

bool printCardLabel50x30(QWidget* parent, db::Session& session, db::Transaction& transaction,
                         const QVariant& narzPk, const ReportHandler& handler)
{
    return printCard(parent, session, handler, [&] {
        // Read once for two uses: its nazwa1 chooses the layout, and the whole block goes to the
        // renderer.
        const CompanyBlock company = print::companyBlock(session);
        return print::renderCardLabel(transaction, narzPk, print::cardLabelLayout(company.nazwa1), company);
    });
}

bool printCardLabel45x18(QWidget* parent, db::Session& session, db::Transaction& transaction,
                         const QVariant& narzPk, const ReportHandler& handler)
{
    return printCard(parent, session, handler, [&] {
        return print::renderCardLabel45x18(transaction, narzPk, print::companyBlock(session));
    });
}

// Returns the path once the file is written, even when the printer command is missing or fails to
// start. An empty string means this call wrote no label.
QString printCardDataMatrix(QWidget* parent, db::Session& session, db::Transaction& transaction,
                            const QVariant& narzPk)
{
    Q_UNUSED(parent);
    Messages& messages = session.messages();
    std::optional<ReportData> card;
    try {
        card = db::tools::toolCardLabelData(transaction, narzPk);
    } catch (const db::DbError& e) {
        messages.error(e.message());
        return {};
    }
    if (!card) {
        messages.error(kNotStored);
        return {};
    }
    const auto text = [&card](const char* column) {
        return card->values.value(QString::fromLatin1(column)).toString();
    };
    // Trimmed, so a code of blanks counts as none. Tested before writing, so the label file
    // already on disk is not replaced.
    if (text("BARCODE").trimmed().isEmpty()) {
        messages.warning(QStringLiteral("Narzędzie nie ma kodu kreskowego: etykieta Data Matrix nie została "
                                        "utworzona. Nadaj kod przyciskiem „Wygeneruj nowy kod kreskowy”."));
        return {};
    }

    const QString path = session.workingPath(QString::fromLatin1(print::kDataMatrixLabelFile));
    QString error;
    if (!writeFileReplacing(path, print::dataMatrixLabel(text("BARCODE"), text("NAZWA"), text("OPIS")),
                            &error)) {
        messages.error(QStringLiteral("Nie można zapisać pliku etykiety %1: %2").arg(path, error));
        return {};
    }

    const QString workingDirectory = QFileInfo(path).absolutePath();
    const QString command = InstallationInfo::load(workingDirectory).dataMatrixCommand;
    if (command.isEmpty()) {
        messages.information(QStringLiteral("Etykieta została zapisana w pliku %1.\nNie ustawiono polecenia, "
                                            "które wysyła ją do drukarki etykiet (konfig.ini, sekcja "
                                            "[PROGRAM], ETYKIETY_DATAMATRIX): wyślij plik na drukarkę.")
                                 .arg(QDir::toNativeSeparators(path)));
        return path;
    }
    // The callback holds copies of the pointer and the text, so it can be called after this
    // function has returned, as long as the message service still exists.
    Messages* shown = &messages;
    const QString where = QStringLiteral("\nEtykieta została zapisana w pliku %1.").arg(path);
    const QString failed = print::startLabelPrinterCommand(
        command, workingDirectory, [shown, where](const QString& message) { shown->error(message + where); });
    if (!failed.isEmpty())
        messages.error(failed + where);
    return path;
}

} // namespace stelmar::ui
