#pragma once

#include "print/reportrenderer.h"

#include <QElapsedTimer>
#include <QPointer>
#include <memory>

class QProgressDialog;
class QWidget;

namespace stelmar::ui {

// While it lives, a printout laid out on this thread shows its progress: after half a second a
// window over `parent` ("Przygotowanie wydruku…", the pages' share of the body, "Przerwij") keeps
// the screens painted; "Przerwij" stops the layout (PrintError kLayoutStopped), nothing else can
// be pressed meanwhile.
class PrintoutProgress
{
public:
    explicit PrintoutProgress(QWidget* parent, int showAfterMs = kShowAfterMs);
    ~PrintoutProgress();
    PrintoutProgress(const PrintoutProgress&) = delete;
    PrintoutProgress& operator=(const PrintoutProgress&) = delete;

    static constexpr int kShowAfterMs = 500;

private:
    int m_showAfterMs;
    bool step(int done, int total);

    QPointer<QWidget> m_parent;
    std::unique_ptr<QProgressDialog> m_window;
    QElapsedTimer m_started;
    QElapsedTimer m_lastPaint;
    print::LayoutProgressScope m_scope;
};

} // namespace stelmar::ui
