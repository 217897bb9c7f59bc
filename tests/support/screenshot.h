#pragma once

#include <QCoreApplication>
#include <QString>
#include <QWidget>

namespace stelmar::test {

// With STELMAR_SCREENSHOT_DIR set (under xvfb-run) the widget is saved there as NAME.png to be
// looked at; without it nothing happens.
inline void screenshot(QWidget* w, const QString& name)
{
    const QString dir = qEnvironmentVariable("STELMAR_SCREENSHOT_DIR");
    if (dir.isEmpty() || !w)
        return;
    QCoreApplication::processEvents();
    w->grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

} // namespace stelmar::test
