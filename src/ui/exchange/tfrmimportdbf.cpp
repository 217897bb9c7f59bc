#include "ui/exchange/tfrmimportdbf.h"

#include "core/app/messages.h"
#include "core/exchange/exchangesettings.h"
#include "db/app/session.h"
#include "db/firebird/dberror.h"
#include "db/firebird/transaction.h"
#include "ui/exchange/dbfimportrun.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace stelmar::ui {

using db::exchange::StagingTable;

TfrmImportDBF::TfrmImportDBF(db::Session& session, QWidget* parent) : TfrmMoja(session, parent)
{
    setObjectName(QStringLiteral("frmImportDBF"));
    setWindowTitle(QStringLiteral("Import danych"));
    const QString folder = QFileInfo(session.workingPath(QStringLiteral("."))).absoluteFilePath();
    m_edKatalog = new QLineEdit(stelmar::exchange::ExchangeSettings::load(folder).dbfFolder, mainPanel());
    m_edKatalog->setObjectName(QStringLiteral("edKatalog"));
    auto* btnKatalog = new QPushButton(QStringLiteral("…"), mainPanel());
    btnKatalog->setObjectName(QStringLiteral("btnKatalog"));
    btnKatalog->setToolTip(QStringLiteral("Wybór folderu z plikami DBF"));
    auto* row = new QHBoxLayout;
    row->addWidget(m_edKatalog, 1);
    row->addWidget(btnKatalog);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Folder z plikami DBF"), row);

    struct Button
    {
        const char* name;
        const char* caption;
        std::optional<StagingTable> table;
    };
    const Button buttons[] = {{"btnKartot", "Import Kartoteki - KARTOT", StagingTable::Kartot},
                              {"btnStanyk", "Import  książeczek - STANYK", StagingTable::Stanyk},
                              {"btnKi", "Import kartoteki  GMM - KI", std::nullopt},
                              {"btnNazwiska", "Import Nazwisk", std::nullopt}};
    auto* layout = new QVBoxLayout(mainPanel());
    layout->addLayout(form);
    for (const Button& b : buttons) {
        auto* button = new QPushButton(QString::fromUtf8(b.caption), mainPanel());
        button->setObjectName(QString::fromLatin1(b.name));
        button->setAutoDefault(false);
        if (b.table)
            connect(button, &QPushButton::clicked, this, [this, t = *b.table] { importTable(t); });
        else
            button->setEnabled(false);
        layout->addWidget(button);
    }
    m_lblWynik = new QLabel(mainPanel());
    m_lblWynik->setObjectName(QStringLiteral("lblWynik"));
    m_lblWynik->setWordWrap(true);
    m_lblWynik->setTextFormat(Qt::PlainText);
    layout->addWidget(m_lblWynik);
    layout->addStretch();
    applyButton()->hide();
    connect(btnKatalog, &QPushButton::clicked, this, &TfrmImportDBF::chooseFolder);
    resize(560, 340);
}

void TfrmImportDBF::chooseFolder()
{
    const QString chosen =
        QFileDialog::getExistingDirectory(this, QStringLiteral("Folder z plikami DBF"), m_edKatalog->text());
    if (!chosen.isEmpty())
        m_edKatalog->setText(chosen);
}

void TfrmImportDBF::importTable(StagingTable table)
{
    try {
        db::Transaction tr(session().cnMain(), db::TransactionOptions{.readOnly = true});
        const int rows = db::exchange::stagingRowCount(tr, table);
        if (rows > 0 && !messages().confirm(db::exchange::stagingAppendQuestion(table, rows)))
            return;
    } catch (const db::DbError& e) {
        messages().error(e.message());
        return;
    }
    const QString folder = m_edKatalog->text().trimmed();
    const auto rule = stelmar::exchange::ExchangeSettings::load(
                          QFileInfo(session().workingPath(QStringLiteral("."))).absoluteFilePath())
                          .dbfCodePageRule();
    const auto outcome =
        runDbfImport(this, session(), windowTitle(),
                     [&](db::Attachment& att, const db::exchange::DbfImportProgress& progress) {
                         return db::exchange::importStaging(att, folder, table, rule, progress);
                     });
    m_lblWynik->setText(outcome.message);
    if (outcome.ok)
        messages().information(outcome.message);
    else
        messages().error(outcome.message);
}

} // namespace stelmar::ui
