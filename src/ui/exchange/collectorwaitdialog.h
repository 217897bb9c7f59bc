#pragma once

#include "core/exchange/collectortransfer.h"

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

namespace stelmar::ui {

// The window shown while the collector's readings come in: what is awaited, the time left, and
// "Przerwij" (Esc too), which ends the command. The window keeps painting: the wait runs in its
// event loop. exec() returns when the run is over; outcome() and message() tell how.
class CollectorWaitDialog : public QDialog
{
    Q_OBJECT

public:
    CollectorWaitDialog(const stelmar::exchange::CollectorTransfer::Options& options,
                        QWidget* parent = nullptr);

    int exec() override;
    stelmar::exchange::CollectorTransfer::Outcome outcome() const { return m_transfer->outcome(); }
    QString message() const { return m_transfer->message(); }
    QPushButton* stopButton() const { return m_btnPrzerwij; }
    stelmar::exchange::CollectorTransfer* transfer() const { return m_transfer; }

public slots:
    void reject() override; // Esc and the close box: "Przerwij"

private:
    void polled(int pollsLeft);

    stelmar::exchange::CollectorTransfer::Options m_options;
    stelmar::exchange::CollectorTransfer* m_transfer;
    QLabel* m_lblStan;
    QProgressBar* m_progress;
    QPushButton* m_btnPrzerwij;
};

} // namespace stelmar::ui
