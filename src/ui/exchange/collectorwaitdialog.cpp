#include "ui/exchange/collectorwaitdialog.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace stelmar::ui {

using stelmar::exchange::CollectorTransfer;

CollectorWaitDialog::CollectorWaitDialog(const CollectorTransfer::Options& options, QWidget* parent)
    : QDialog(parent), m_options(options), m_transfer(new CollectorTransfer(this))
{
    setObjectName(QStringLiteral("frmKolektorOczekiwanie"));
    setWindowTitle(QStringLiteral("Kolektor"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    auto* what =
        new QLabel(options.commandLine.trimmed().isEmpty()
                       ? QStringLiteral("Oczekiwanie na dane z kolektora (plik kolektor_koniec.txt)…")
                       : QStringLiteral("Pobieranie danych z kolektora…"),
                   this);
    m_lblStan = new QLabel(this);
    m_lblStan->setObjectName(QStringLiteral("lblStan"));
    m_progress = new QProgressBar(this);
    m_progress->setRange(0, options.polls);
    m_progress->setValue(0);
    m_progress->setTextVisible(false);
    m_btnPrzerwij = new QPushButton(QStringLiteral("&Przerwij"), this);
    m_btnPrzerwij->setObjectName(QStringLiteral("btnPrzerwij"));
    m_btnPrzerwij->setAutoDefault(false);
    layout->addWidget(what);
    layout->addWidget(m_progress);
    layout->addWidget(m_lblStan);
    layout->addWidget(m_btnPrzerwij, 0, Qt::AlignHCenter);
    resize(420, sizeHint().height());
    polled(options.polls);
    connect(m_btnPrzerwij, &QPushButton::clicked, this, &CollectorWaitDialog::reject);
    connect(m_transfer, &CollectorTransfer::polled, this, &CollectorWaitDialog::polled);
    connect(m_transfer, &CollectorTransfer::finished, this,
            [this](CollectorTransfer::Outcome outcome, const QString&) {
                done(outcome == CollectorTransfer::Outcome::Arrived ? Accepted : Rejected);
            });
}

int CollectorWaitDialog::exec()
{
    // Started once the window is up, so that even a command failing at once shows where it came from.
    QTimer::singleShot(0, this, [this] {
        if (isVisible()) // not stopped before it began
            m_transfer->start(m_options);
    });
    m_btnPrzerwij->setFocus();
    return QDialog::exec();
}

void CollectorWaitDialog::reject()
{
    if (m_transfer->outcome() == CollectorTransfer::Outcome::Running)
        m_transfer->cancel(); // finished() closes the window
    else
        QDialog::reject();
}

void CollectorWaitDialog::polled(int pollsLeft)
{
    m_progress->setValue(m_options.polls - pollsLeft);
    const int seconds = (pollsLeft * m_options.pollMilliseconds + 999) / 1000;
    m_lblStan->setText(QStringLiteral("Pozostało: %1 s").arg(seconds));
}

} // namespace stelmar::ui
