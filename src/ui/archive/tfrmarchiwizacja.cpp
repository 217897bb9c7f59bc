#include "ui/archive/tfrmarchiwizacja.h"

#include "core/app/inifile.h"
#include "core/app/messages.h"
#include "db/archive/archivedb.h"
#include "db/archive/backupfiles.h"
#include "db/firebird/dberror.h"

#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace stelmar::ui {

namespace {

const QString kCaption = QStringLiteral("Archiwizacja");

// Counts in units of 1024 * 1024 bytes with one decimal in Polish notation: 1572864 bytes become
// "1,5 MB".
QString sizeText(qint64 bytes)
{
    return QLocale(QLocale::Polish).toString(double(bytes) / (1024.0 * 1024.0), 'f', 1) +
           QStringLiteral(" MB");
}

} // namespace

// Only builds the widgets; no configuration is read and no database is touched until start().
TfrmArchiwizacja::TfrmArchiwizacja(Messages& messages, QString konfigDirectory, QWidget* parent)
    : QWidget(parent), m_messages(messages), m_konfigDirectory(std::move(konfigDirectory))
{
    setObjectName(QStringLiteral("frmArchiwizacja"));
    setWindowTitle(QStringLiteral(" Archiwizacja"));
    build();
}

// The jobs go first, while the window they report to is still whole. Deleting a null pointer is
// harmless, so no check for a running job is needed.
TfrmArchiwizacja::~TfrmArchiwizacja()
{
    delete m_backup; // a running gbak is ended and its files removed
    delete m_restore;
    disconnectDatabase();
}

void TfrmArchiwizacja::build()
{
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    m_edBaza = new QLineEdit(this);
    m_edBaza->setObjectName(QStringLiteral("edBaza"));
    m_btnBaza = new QToolButton(this);
    m_btnBaza->setObjectName(QStringLiteral("btnBaza"));
    m_btnBaza->setText(QStringLiteral("..."));
    m_edSciezka = new QLineEdit(this);
    m_edSciezka->setObjectName(QStringLiteral("edSciezka"));
    m_btnSciezka = new QToolButton(this);
    m_btnSciezka->setObjectName(QStringLiteral("btnSciezka"));
    m_btnSciezka->setText(QStringLiteral("..."));
    grid->addWidget(new QLabel(QStringLiteral("Aktualna baza danych"), this), 0, 0);
    grid->addWidget(m_edBaza, 0, 1);
    grid->addWidget(m_btnBaza, 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("Katalog archiwum"), this), 1, 0);
    grid->addWidget(m_edSciezka, 1, 1);
    grid->addWidget(m_btnSciezka, 1, 2);
    layout->addLayout(grid);

    m_lvArchiwum = new QTreeWidget(this);
    m_lvArchiwum->setObjectName(QStringLiteral("lvArchiwum"));
    m_lvArchiwum->setHeaderLabels({QStringLiteral("Kopia"), QStringLiteral("Rozmiar"), QStringLiteral("Data"),
                                   QStringLiteral("Sprawdzenie")});
    m_lvArchiwum->setRootIsDecorated(false);
    m_lvArchiwum->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_lvArchiwum->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    m_lvArchiwum->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    m_lvArchiwum->header()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    layout->addWidget(m_lvArchiwum, 1);

    auto* progress = new QHBoxLayout;
    m_lblPostep = new QLabel(this);
    m_lblPostep->setObjectName(QStringLiteral("lblPostep"));
    m_lblPostep->setTextFormat(Qt::PlainText);
    // A long message (a path, gbak's text) must not widen the window: it is cut, whole in the tip.
    m_lblPostep->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_pbPostep = new QProgressBar(this);
    m_pbPostep->setObjectName(QStringLiteral("pbPostep"));
    m_pbPostep->setRange(0, 0);
    m_pbPostep->setTextVisible(false);
    m_pbPostep->setMaximumWidth(120);
    m_pbPostep->hide();
    progress->addWidget(m_lblPostep, 1);
    progress->addWidget(m_pbPostep);
    layout->addLayout(progress);

    auto* buttons = new QHBoxLayout;
    m_btnArchiwizacja = new QPushButton(QStringLiteral("&Archiwizacja danych"), this);
    m_btnArchiwizacja->setObjectName(QStringLiteral("btnArchiwizacja"));
    m_btnOdtworzenie = new QPushButton(QStringLiteral("&Odtworzenie danych z kopii"), this);
    m_btnOdtworzenie->setObjectName(QStringLiteral("btnOdtworzenie"));
    m_btnUsun = new QPushButton(QStringLiteral("&Usuń"), this);
    m_btnUsun->setObjectName(QStringLiteral("btnUsun"));
    m_btnZamknij = new QPushButton(QStringLiteral("Zamknij"), this);
    m_btnZamknij->setObjectName(QStringLiteral("btnZamknij"));
    for (QPushButton* b : {m_btnArchiwizacja, m_btnOdtworzenie, m_btnUsun, m_btnZamknij}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);

    connect(m_btnArchiwizacja, &QPushButton::clicked, this, &TfrmArchiwizacja::backupData);
    connect(m_btnOdtworzenie, &QPushButton::clicked, this, &TfrmArchiwizacja::restoreData);
    connect(m_btnUsun, &QPushButton::clicked, this, &TfrmArchiwizacja::deleteBackup);
    connect(m_btnZamknij, &QPushButton::clicked, this, &QWidget::close);
    connect(m_edBaza, &QLineEdit::editingFinished, this, &TfrmArchiwizacja::databaseEdited);
    connect(m_edSciezka, &QLineEdit::editingFinished, this, &TfrmArchiwizacja::directoryEdited);
    connect(m_btnBaza, &QToolButton::clicked, this, &TfrmArchiwizacja::chooseDatabase);
    connect(m_btnSciezka, &QToolButton::clicked, this, &TfrmArchiwizacja::chooseDirectory);
    resize(640, 420);
}

// Returns false, after a message, when gbak cannot be found, since neither backup nor restore
// works without it.
bool TfrmArchiwizacja::start()
{
    m_konfig = Konfig::load(KonfigReader::BackupProgram, m_konfigDirectory);
    m_gbak = db::GbakRunner::resolve(m_konfig.archiwizer);
    if (m_gbak.isEmpty()) {
        m_messages.error(QStringLiteral("Brak pliku archiwizera gbak.exe!"), kCaption);
        return false;
    }
    // Has to be set before loadSettings, which checks and connects to this path but does not read
    // it from the configuration.
    m_databasePath = m_konfig.path;
    loadSettings(true);
    m_edBaza->setText(m_databasePath);
    m_edSciezka->setText(m_konfig.archPath);
    refreshList();
    return true;
}

// Called again before each backup and restore, so edits to the configuration file take effect
// without a restart. It ends with an open connection in m_cnMain or with none, and callers must
// test for that.
void TfrmArchiwizacja::loadSettings(bool reportMissingDatabase)
{
    const Konfig fresh = Konfig::load(KonfigReader::BackupProgram, m_konfigDirectory);
    // Only these four values are refreshed. The database path is left out on purpose of the copy,
    // so one typed or chosen in the window survives the reload.
    m_konfig.server = fresh.server;
    m_konfig.user = fresh.user;
    m_konfig.passwordFile = fresh.passwordFile;
    m_konfig.archPath = fresh.archPath;
    QString passwordError;
    m_password = databasePassword(m_konfig, &passwordError);
    // A password problem is reported but does not stop the work here; the connection attempt below
    // then gives its own result.
    if (!passwordError.isEmpty())
        m_messages.error(passwordError, kCaption);
    if (reportMissingDatabase && !databaseExists()) {
        m_messages.warning(QStringLiteral("Brak bazy danych"), kCaption);
        m_messages.warning(QStringLiteral("Brak bazy danych : %1 !. Proszę wybrać, lub wpisać inną baze.")
                               .arg(m_databasePath),
                           kCaption);
    }
    // The old connection may belong to another path or user, so it is closed before a new one is
    // tried. This also guarantees that m_cnMain is empty if the attempt fails.
    disconnectDatabase();
    // Done before the early return, because a restore into a database that does not exist yet also
    // uses this directory.
    db::ensureArchiveDirectory(m_konfig.archPath);
    if (!databaseExists())
        return;
    try {
        m_cnMain.emplace(db::Attachment::connect(databaseParams()));
    } catch (const db::DbError& e) {
        // The program goes on: restoring a damaged database is what it is for.
        m_messages.error(
            QStringLiteral("Nie mogę połączyć się z serwerem baz danych,Możliwe że baza jest uszkodzona. "
                           "Proszę usunąć bazę, lub wybrać inną bazę.\n\n%1")
                .arg(e.message()),
            kCaption);
    }
}

// May be called at any time, also twice. An error while disconnecting is swallowed because the
// object is dropped anyway, and because the destructor calls this and must not throw.
void TfrmArchiwizacja::disconnectDatabase()
{
    if (!m_cnMain)
        return;
    try {
        m_cnMain->disconnect();
    } catch (const db::DbError&) {
    }
    m_cnMain.reset();
}

// Combines the reloaded server and user with the path currently in the window, so the checks, the
// backup and the restore all address the same database.
db::ConnectionParams TfrmArchiwizacja::databaseParams() const
{
    db::ConnectionParams p;
    p.server = m_konfig.server;
    p.path = m_databasePath;
    p.user = m_konfig.user;
    p.password = m_password;
    return p;
}

// Tests for a regular file as seen from this machine; an empty path or a directory counts as
// missing.
bool TfrmArchiwizacja::databaseExists() const
{
    return !m_databasePath.isEmpty() && QFileInfo(m_databasePath).isFile();
}

// Gives the number of other attachments, or -1 when it cannot be known: no connection, or a failed
// query, which is reported here. Backup stops at -1, while restore goes on, since a damaged
// database may refuse connections.
int TfrmArchiwizacja::otherUsers()
{
    if (!m_cnMain)
        return -1;
    try {
        return db::countOtherAttachments(*m_cnMain);
    } catch (const db::DbError& e) {
        m_messages.error(e.message(), kCaption);
        return -1;
    }
}

// The current item can remain after its selection is removed, so both are checked; otherwise a
// restore or delete could act on a row that is not highlighted.
QString TfrmArchiwizacja::selectedFile() const
{
    const QTreeWidgetItem* item = m_lvArchiwum->currentItem();
    return item && item->isSelected() ? item->text(0) : QString();
}

// Only an explicit Yes gives true; any other answer counts as a refusal.
bool TfrmArchiwizacja::ask(const QString& caption, const QString& text, bool warning)
{
    return m_messages.show(warning ? Messages::Kind::Warning : Messages::Kind::Question, caption, text,
                           Messages::Buttons::YesNo, Messages::Answer::No) == Messages::Answer::Yes;
}

void TfrmArchiwizacja::backupData()
{
    if (isBusy())
        return;
    loadSettings(true);
    if (!databaseExists() || !m_cnMain)
        return;
    // The name depends on the date alone, so a second backup on the same day meets the first one's
    // file.
    const QString name = db::backupFileName(QDate::currentDate());
    // A "Tak" replaces the earlier file only when the new one has been written and checked.
    if (QFileInfo::exists(QDir(m_konfig.archPath).filePath(name)) &&
        !ask(kCaption,
             QStringLiteral(
                 "Uwaga! Kopia z dzisiejszego dnia została już wykonana. Czy nadpisać istniejącą kopie?"),
             false))
        return;
    const int others = otherUsers();
    // 0 lets the backup continue. A positive count gets the warning, while -1 stops silently
    // because otherUsers has already shown the error.
    if (others != 0) {
        if (others > 0)
            m_messages.warning(
                QStringLiteral(
                    "Wykryto zalogowanych innych użytkowników. Operacja archiwizacji zostaje przerwana!"),
                kCaption);
        return;
    }
    // Kept when the setting cannot be read, so the space check below still has a limit to work
    // with.
    qint64 thresholdMb = 1;
    try {
        thresholdMb = db::readSpaceThresholdMb(*m_cnMain);
    } catch (const db::DbError&) {
        // An older database without KONFIG: the default threshold.
    }
    // The threshold must be read before this point, as the connection is closed right after the
    // check.
    if (!db::enoughFreeSpace(db::freeBytes(m_konfig.archPath), thresholdMb)) {
        m_messages.warning(
            QStringLiteral("Za mało wolnego miejsca na dysku z katalogiem archiwum aby wykonać "
                           "archiwizacje. Proszę zwolnić miejsce!"),
            kCaption);
        return;
    }
    disconnectDatabase(); // gbak needs no help from this connection
    db::BackupJob::Request request;
    request.gbak = m_gbak;
    request.credentials = db::GbakCredentials{m_konfig.user, m_password};
    request.database = databaseParams().databaseString();
    request.directory = m_konfig.archPath;
    request.fileName = name;
    // Each run gets a fresh job, owned by the window and tracked in m_backup until backupFinished.
    m_backup = new db::BackupJob(request, this);
    connect(m_backup, &db::BackupJob::progress, this, &TfrmArchiwizacja::showProgress);
    connect(m_backup, &db::BackupJob::finished, this, &TfrmArchiwizacja::backupFinished);
    // Before start(), so that a job finishing at once still has its controls enabled again by
    // backupFinished; the other order would leave them disabled.
    setBusy(true);
    m_backup->start();
}

void TfrmArchiwizacja::backupFinished(const db::ArchiveResult& result)
{
    m_backup->deleteLater();
    m_backup = nullptr;
    setBusy(false);
    refreshList();
    showProgress(result.ok ? QStringLiteral("%1: %2").arg(QFileInfo(result.file).fileName(), result.message)
                           : result.message);
    if (!result.ok)
        reportFailure(result);
    emit workFinished(result.ok);
    if (m_closeWhenDone)
        close();
}

void TfrmArchiwizacja::restoreData()
{
    if (isBusy())
        return;
    const QString file = selectedFile();
    if (file.isEmpty())
        return;
    loadSettings(false);
    disconnectDatabase();
    // Only an absent database or one this program can open (and so shut down) is replaced; other
    // users attached stop it too.
    bool exists = false;
    const QString problem = db::RestoreJob::targetProblem(databaseParams(), &exists);
    if (!problem.isEmpty()) {
        m_messages.warning(problem, kCaption);
        return;
    }
    if (exists) {
        if (!ask(kCaption,
                 QStringLiteral(
                     "UWAGA! Odtworzenie bazy danych z kopii bezpieczeństwa. Wszystkie aktualne dane zostaną "
                     "usunięte i zastąpione danymi z kopii. Czy kontynuować?"),
                 true) ||
            !ask(kCaption,
                 QStringLiteral(
                     "Uwaga! Odtworzenie danych z kopii może usunać wszystkie dane! Czy jesteś pewien?"),
                 true))
            return;
    } else if (!ask(
                   kCaption,
                   QStringLiteral(
                       "UWAGA! Odtworzenie bazy danych z kopii bezpieczeństwa. Zostanie utworzona nowa baza. "
                       "Czy kontynuować?"),
                   true)) {
        return;
    }
    db::RestoreJob::Request request;
    request.gbak = m_gbak;
    request.credentials = db::GbakCredentials{m_konfig.user, m_password};
    request.backupFile = QDir(m_konfig.archPath).filePath(file);
    request.target = databaseParams();
    m_restore = new db::RestoreJob(request, this);
    connect(m_restore, &db::RestoreJob::progress, this, &TfrmArchiwizacja::showProgress);
    connect(m_restore, &db::RestoreJob::finished, this, &TfrmArchiwizacja::restoreFinished);
    setBusy(true);
    m_restore->start();
}

void TfrmArchiwizacja::restoreFinished(const db::ArchiveResult& result)
{
    m_restore->deleteLater();
    m_restore = nullptr;
    setBusy(false);
    showProgress(result.message);
    if (result.ok)
        m_messages.information(result.message, kCaption);
    else
        reportFailure(result);
    emit workFinished(result.ok);
    if (m_closeWhenDone)
        close();
}

// Adds gbak's own output below the message when there is any, leaving a blank line between them.
void TfrmArchiwizacja::reportFailure(const db::ArchiveResult& result)
{
    QString text = result.message;
    if (!result.gbakOutput.isEmpty())
        text += QStringLiteral("\n\n") + result.gbakOutput;
    m_messages.error(text, kCaption);
}

void TfrmArchiwizacja::deleteBackup()
{
    if (isBusy())
        return;
    const QString file = selectedFile();
    if (file.isEmpty())
        return;
    if (!ask(QStringLiteral("Usuwanie"), QStringLiteral("Usunąć tą kopię bezpieczeństwa danych"), true))
        return;
    const QString path = QDir(m_konfig.archPath).filePath(file);
    // A failed removal counts as an error only if the file is still there; one that has already
    // vanished just loses its row.
    if (!QFile::remove(path) && QFileInfo::exists(path)) {
        m_messages.error(QStringLiteral("Nie można usunąć pliku %1.").arg(path), QStringLiteral("Usuwanie"));
        return;
    }
    // The log belongs to the deleted copy. The result is ignored, as a copy may have no log.
    QFile::remove(db::backupLogPath(path));
    // Deleting the item also takes it out of the tree, so the list need not be read again.
    delete m_lvArchiwum->currentItem();
}

// Rebuilds the list from the directory, which drops the selection. A copy without a recorded
// verdict is shown as "niesprawdzona".
void TfrmArchiwizacja::refreshList()
{
    m_lvArchiwum->clear();
    const QIcon icon = style()->standardIcon(QStyle::SP_DriveHDIcon);
    for (const db::BackupFileInfo& b : db::listBackups(m_konfig.archPath)) {
        auto* item = new QTreeWidgetItem(m_lvArchiwum);
        item->setIcon(0, icon);
        item->setText(0, b.name);
        item->setText(1, sizeText(b.size));
        item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        item->setText(2, b.modified.toString(QStringLiteral("yyyy.MM.dd hh:mm")));
        item->setText(3, b.verdict.isEmpty() ? QStringLiteral("niesprawdzona") : b.verdict);
    }
}

// Only remembers the path; the connection follows at the next loadSettings.
void TfrmArchiwizacja::databaseEdited()
{
    m_databasePath = m_edBaza->text().trimmed();
}

void TfrmArchiwizacja::directoryEdited()
{
    const QString dir = m_edSciezka->text().trimmed();
    // editingFinished also comes when the field merely loses the focus, so an unchanged path must
    // not rewrite the file.
    if (dir.isEmpty() || dir == m_konfig.archPath)
        return;
    m_konfig.archPath = dir;
    // Saved at once because loadSettings reads the archive path from the file again before the
    // next backup or restore. Loading first keeps the file's other settings.
    const QString path = QDir(m_konfigDirectory).filePath(QString::fromLatin1(kKonfigFileName));
    IniFile ini = IniFile::load(path);
    ini.setValue(QString::fromLatin1(kKonfigSection), QStringLiteral("ARCH_PATH"), dir);
    QString error;
    if (!ini.save(path, &error))
        m_messages.error(error, kCaption);
    refreshList();
}

void TfrmArchiwizacja::chooseDatabase()
{
    const QString file =
        QFileDialog::getOpenFileName(this, QStringLiteral("Wybierz ścieżkę"), m_databasePath);
    if (file.isEmpty())
        return;
    m_edBaza->setText(file);
    // setText does not emit editingFinished, so the handler is called directly; chooseDirectory
    // does the same.
    databaseEdited();
}

void TfrmArchiwizacja::chooseDirectory()
{
    const QString dir = QFileDialog::getExistingDirectory(this, QStringLiteral("Wybierz katalog z archiwum"),
                                                          m_konfig.archPath);
    if (dir.isEmpty())
        return;
    m_edSciezka->setText(db::withTrailingSlash(dir));
    directoryEdited();
}

void TfrmArchiwizacja::showProgress(const QString& text)
{
    m_lblPostep->setText(text.left(120));
    m_lblPostep->setToolTip(text);
}

void TfrmArchiwizacja::setBusy(bool busy)
{
    // The close button is left enabled on purpose: closeEvent answers it with an explanation while
    // a job runs.
    for (QWidget* w : std::initializer_list<QWidget*>{m_btnArchiwizacja, m_btnOdtworzenie, m_btnUsun,
                                                      m_edBaza, m_btnBaza, m_edSciezka, m_btnSciezka})
        w->setEnabled(!busy);
    m_pbPostep->setVisible(busy);
}

void TfrmArchiwizacja::closeEvent(QCloseEvent* event)
{
    if (isBusy()) {
        // Closing does not throw the work away unless the operator says so: by default the window
        // waits with the progress shown and closes when gbak has finished (and its check).
        const QString what = m_backup ? QStringLiteral("archiwizacja") : QStringLiteral("odtwarzanie");
        if (m_closeWhenDone ||
            m_messages.show(
                Messages::Kind::Question, kCaption,
                QStringLiteral("Trwa %1 danych. Zaczekać na zakończenie i wtedy zamknąć okno?\n\n"
                               "„Nie” przerywa pracę; baza danych i dotychczasowe kopie pozostają bez "
                               "zmian.")
                    .arg(what),
                Messages::Buttons::YesNo, Messages::Answer::Yes) == Messages::Answer::Yes) {
            m_closeWhenDone = true;
            m_lblPostep->setText(QStringLiteral("Okno zostanie zamknięte po zakończeniu pracy."));
            event->ignore();
            return;
        }
        delete m_backup; // gbak is ended and what it wrote removed
        m_backup = nullptr;
        delete m_restore;
        m_restore = nullptr;
    }
    disconnectDatabase();
    event->accept();
}

} // namespace stelmar::ui
