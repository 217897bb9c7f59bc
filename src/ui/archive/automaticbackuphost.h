#pragma once

#include "db/archive/automaticbackup.h"

#include <QObject>
#include <QPointer>

class QLabel;
class QMainWindow;
class QWidget;

namespace stelmar {
class Messages;
}

namespace stelmar::db {
class Session;
}

namespace stelmar::ui {

// The automatic backup as the main window shows it: started by the window's creation hook
// (ProgramRun::automaticBackup), its progress in the status bar of the current main window, its
// outcome reported there and, when it failed, in a message with gbak's own text. One per run of the
// program: a backup started by a window that an operator change replaced goes on, and the new
// window shows it.
class AutomaticBackupHost : public QObject
{
    Q_OBJECT

public:
    explicit AutomaticBackupHost(QObject* parent = nullptr);

    // The creation hook: konfig.ini from the session's working directory, the password as the main
    // program has it.
    void runAtStart(db::Session& session, QWidget* mainWindow);
    db::AutomaticBackup& backup() { return m_backup; }
    // The program is ending while a backup runs: asks whether to wait for it ("Tak", the default).
    // Waiting shows gbak's progress until the backup is checked and its date stored; "Nie" (or
    // "Przerwij" while waiting) breaks it off and removes its files, so the next start makes it
    // again. Returns at once when no backup runs.
    void finishBeforeExit(QWidget* parent = nullptr);
    // The sign in the status bar: the progress while the backup runs, its outcome afterwards.
    QString signText() const;
    // konfig.ini is read from here (the session's working directory when empty).
    QString konfigDirectory;

signals:
    void backupFinished(bool ok);

private:
    void showProgress(const QString& text);
    void backupDone(const stelmar::db::ArchiveResult& result, bool dateStored, const QString& storeError);
    void attachSign(QWidget* mainWindow);

    db::AutomaticBackup m_backup;
    db::Session* m_session = nullptr;
    Messages* m_messages = nullptr;
    QPointer<QMainWindow> m_window;
    QPointer<QWidget> m_sign;
    QPointer<QLabel> m_label;
    QPointer<QWidget> m_busy;
};

} // namespace stelmar::ui
