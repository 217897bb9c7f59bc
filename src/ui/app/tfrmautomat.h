#pragma once

#include "core/app/mailsettings.h"
#include "db/mail/upgradereport.h"

#include <QDialog>
#include <QList>
#include <QMutex>
#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTextEdit;
class QThread;
class QTimer;

namespace stelmar {
class Messages;
}

namespace stelmar::db {
class SchemaUpgrade;
}

namespace stelmar::ui {

// "Aktualizacja bazy": page 1 asks the operator to start the upgrade, page 2 follows it (the log
// memMain, the status line lbOpis with the error count and the statement number, a progress bar
// over the version blocks) and offers the report by mail (btnMail) and OK (btOK).
//
// The blocks run on a worker thread over the connection the SchemaUpgrade was given; the window
// does not touch that connection while the run lasts, so the window keeps painting and the log
// grows as the statements go. The worker's log lines, status and progress are picked up by the
// window every 100 ms. While the run or a mail dialogue lasts the window cannot be closed.
//
// OK, Esc and the close box are a cancel: they close without asking anything. The report is
// offered by btnMail once a run has ended.
class TfrmAutomat : public QDialog
{
    Q_OBJECT

public:
    TfrmAutomat(db::SchemaUpgrade& upgrade, Messages& messages, QWidget* parent = nullptr);
    ~TfrmAutomat() override;

    // Mailing the report: where it goes and the company data at its head (read after the run).
    MailReportSettings mailSettings;
    std::function<db::ReportCompany()> company;

    bool isRunning() const { return m_worker != nullptr; }
    bool isMailing() const { return m_mailing; }
    bool hasRun() const { return m_ran; }
    QString logText() const;
    QString statusText() const;

    static const QString kWarningText;
    static const QString kMailSentText; // "Zakończono wysyłanie!"

public slots:
    // "&Rozpocznij": page 2, then every missing version block in order.
    void start();
    // "Wyślij raport mailem": the company block and the log as the window shows it, to support.
    void sendReport();
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void flush();
    void runFinished();
    void clearLog();
    void appendLog(const QString& text, bool error);
    void updateButtons();

    db::SchemaUpgrade& m_upgrade;
    Messages& m_messages;

    QStackedWidget* m_pages;
    QPushButton* m_btnRozpocznij;
    QTextEdit* m_memMain;
    QLabel* m_lbOpis;
    QProgressBar* m_progress;
    QPushButton* m_btnMail;
    QPushButton* m_btOK;
    QTimer* m_pickUp;

    QThread* m_worker = nullptr;
    bool m_ran = false;
    bool m_mailing = false;
    int m_logLines = 0;

    // Handed over from the worker thread.
    struct Pending
    {
        bool clear = false;
        QList<QPair<QString, bool>> lines;
        QString status;
        bool statusChanged = false;
        int progressValue = -1;
        int progressMaximum = 0;
        QString failure; // what the run threw
    };
    QMutex m_mutex;
    Pending m_pending;
};

} // namespace stelmar::ui
