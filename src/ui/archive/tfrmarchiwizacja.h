#pragma once

#include "core/app/konfig.h"
#include "db/archive/backupjob.h"
#include "db/firebird/attachment.h"

#include <QWidget>
#include <optional>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QToolButton;
class QTreeWidget;

namespace stelmar {
class Messages;
}

namespace stelmar::ui {

// The window of the Archiwizacja program: the database, the archive directory with its backups (size,
// date, whether the backup was checked) and the three actions. gbak runs as a child process while the
// window shows its progress; the actions are disabled until it ends.
class TfrmArchiwizacja : public QWidget
{
    Q_OBJECT

public:
    // konfig.ini is read from (and ARCH_PATH written to) `konfigDirectory`.
    TfrmArchiwizacja(Messages& messages, QString konfigDirectory, QWidget* parent = nullptr);
    ~TfrmArchiwizacja() override;

    // Showing the window: the gbak check, the settings, the list. False when the program must end
    // (no gbak: the message was shown).
    bool start();

    QString databasePath() const { return m_databasePath; }
    QString archiveDirectory() const { return m_konfig.archPath; }
    bool isBusy() const { return m_backup || m_restore; }
    bool isConnected() const { return m_cnMain.has_value(); }

public slots:
    void backupData();   // "&Archiwizacja danych"
    void restoreData();  // "&Odtworzenie danych z kopii"
    void deleteBackup(); // "&Usuń"
    void refreshList();

signals:
    // A backup or restore ended (after its messages).
    void workFinished(bool ok);

protected:
    void closeEvent(QCloseEvent* event) override;

private slots:
    void databaseEdited();
    void directoryEdited();
    void chooseDatabase();
    void chooseDirectory();
    void showProgress(const QString& text);
    void backupFinished(const stelmar::db::ArchiveResult& result);
    void restoreFinished(const stelmar::db::ArchiveResult& result);

private:
    void build();
    // Loading the settings: konfig.ini (ARCH_PATH, SERVER; the database chosen in the window stays in
    // force), the missing-database messages when asked for, the connection, the archive directory.
    void loadSettings(bool reportMissingDatabase);
    void disconnectDatabase();
    db::ConnectionParams databaseParams() const;
    int otherUsers(); // -1: unknown (no connection)
    bool databaseExists() const;
    QString selectedFile() const;
    void setBusy(bool busy);
    void reportFailure(const db::ArchiveResult& result);
    bool ask(const QString& caption, const QString& text, bool warning);

    Messages& m_messages;
    QString m_konfigDirectory;
    Konfig m_konfig;
    QString m_gbak;
    QString m_databasePath;
    QString m_password;
    std::optional<db::Attachment> m_cnMain;
    db::BackupJob* m_backup = nullptr;
    db::RestoreJob* m_restore = nullptr;
    bool m_closeWhenDone = false;

    QLineEdit* m_edBaza;
    QToolButton* m_btnBaza;
    QLineEdit* m_edSciezka;
    QToolButton* m_btnSciezka;
    QTreeWidget* m_lvArchiwum;
    QPushButton* m_btnArchiwizacja;
    QPushButton* m_btnOdtworzenie;
    QPushButton* m_btnUsun;
    QPushButton* m_btnZamknij;
    QLabel* m_lblPostep;
    QProgressBar* m_pbPostep;
};

} // namespace stelmar::ui
