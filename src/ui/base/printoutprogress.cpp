#include "ui/base/printoutprogress.h"

#include <QApplication>
#include <QProgressDialog>

namespace stelmar::ui {

PrintoutProgress::PrintoutProgress(QWidget* parent, int showAfterMs)
    : m_showAfterMs(showAfterMs), m_parent(parent),
      m_scope([this](int done, int total) { return step(done, total); })
{
    m_started.start();
    m_lastPaint.start();
}

PrintoutProgress::~PrintoutProgress() = default;

bool PrintoutProgress::step(int done, int total)
{
    if (!m_window) {
        if (m_started.elapsed() < m_showAfterMs)
            return true;
        m_window = std::make_unique<QProgressDialog>(QStringLiteral("Przygotowanie wydruku…"),
                                                     QStringLiteral("Przerwij"), 0, total, m_parent);
        m_window->setObjectName(QStringLiteral("frmPrzygotowanieWydruku"));
        m_window->setWindowTitle(QStringLiteral("Wydruk"));
        m_window->setWindowModality(Qt::ApplicationModal);
        m_window->setMinimumDuration(0);
        m_window->setAutoReset(false);
        m_window->setAutoClose(false);
        m_window->show();
    }
    // The window is painted and "Przerwij" read some twenty times a second, not after every page.
    if (m_lastPaint.elapsed() >= 50) {
        m_window->setMaximum(total);
        m_window->setValue(done);
        QApplication::processEvents();
        m_lastPaint.restart();
    }
    return !m_window->wasCanceled();
}

} // namespace stelmar::ui
