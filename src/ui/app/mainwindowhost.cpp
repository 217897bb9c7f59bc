/*
 * Owns the main window and swaps it when the operator changes. The window asks for the swap by a
 * signal, and the ProgramRun shared by both windows carries the state across, so it must outlive
 * this host.
 */
#include "ui/app/mainwindowhost.h"

#include "ui/app/programrun.h"
#include "ui/app/tfrmmain.h"

#include <QApplication>

namespace stelmar::ui {

MainWindowHost::MainWindowHost(ProgramRun& run, QObject* parent) : QObject(parent), m_run(run) {}

MainWindowHost::~MainWindowHost()
{
    // The QPointer is null if the window is already gone, and deleting null does nothing.
    delete m_window;
}

TfrmMain* MainWindowHost::window() const
{
    return m_window;
}

TfrmMain* MainWindowHost::create()
{
    m_window = new TfrmMain(m_run);
    // Queued, because changeOperator() deletes the sender: the window's own code has to return to
    // the event loop first.
    connect(m_window, &TfrmMain::operatorChangeRequested, this, &MainWindowHost::changeOperator,
            Qt::QueuedConnection);
    return m_window;
}

TfrmMain* MainWindowHost::start()
{
    TfrmMain* w = create();
    w->show();
    return w;
}

void MainWindowHost::changeOperator()
{
    if (!m_window)
        return;
    m_run.operatorChange = true;
    // Between the old window and the new one no window is visible: the program must not end then.
    const bool quitOnClose = QApplication::quitOnLastWindowClosed();
    QApplication::setQuitOnLastWindowClosed(false);
    delete m_window;
    TfrmMain* w = create();
    w->show();
    QApplication::setQuitOnLastWindowClosed(quitOnClose);
    // Pointers to the previous window are dead by now; receivers must switch to this one.
    emit windowReplaced(w);
}

} // namespace stelmar::ui
