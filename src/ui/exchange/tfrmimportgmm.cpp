#include "ui/exchange/tfrmimportgmm.h"

#include "core/app/messages.h"
#include "core/exchange/exchangesettings.h"
#include "db/app/session.h"
#include "ui/exchange/dbfimportrun.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace stelmar::ui {

namespace {

const QString kGmmFile = QStringLiteral("ki_i.dbf");

} // namespace

TfrmImportGMM::TfrmImportGMM(db::Session& session, QWidget* parent) : TfrmDialog(session, parent)
{
    setObjectName(QStringLiteral("frmImportGMM"));
    setWindowTitle(QStringLiteral("Import danych z GMM"));
    m_folder = QFileInfo(session.workingPath(QStringLiteral("."))).absoluteFilePath();
    m_lblPlik = new QLabel(frame());
    m_lblPlik->setObjectName(QStringLiteral("lblPlik"));
    m_lblPlik->setTextFormat(Qt::PlainText);
    m_lblPlik->setWordWrap(true);
    m_lblPlik->setText(QStringLiteral("Indeks materiałów programu GMM z pliku:\n%1")
                           .arg(QDir::toNativeSeparators(QDir(m_folder).filePath(kGmmFile))));
    auto* layout = new QVBoxLayout(frame());
    layout->addWidget(m_lblPlik);
    resize(480, 180);
    okButton()->setFocus();
}

void TfrmImportGMM::ok()
{
    QString error;
    const QString path = stelmar::exchange::findFileIgnoringCase(m_folder, kGmmFile, &error);
    if (path.isEmpty()) {
        messages().error((error.isEmpty() ? QStringLiteral("W folderze %1 nie ma pliku %2.")
                                                .arg(QDir::toNativeSeparators(m_folder), kGmmFile)
                                          : error) +
                         QStringLiteral("\nNic nie zaimportowano."));
        return;
    }
    const auto rule = stelmar::exchange::ExchangeSettings::load(m_folder).dbfCodePageRule();
    const auto outcome =
        runDbfImport(this, session(), windowTitle(),
                     [&](db::Attachment& att, const db::exchange::DbfImportProgress& progress) {
                         return db::exchange::importGmm(att, path, rule, progress);
                     });
    if (!outcome.ok) {
        messages().error(outcome.message);
        return;
    }
    messages().information(outcome.message);
    accept();
}

} // namespace stelmar::ui
