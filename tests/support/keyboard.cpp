#include "support/keyboard.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace stelmar::test {

void typeText(QWidget* widget, const QString& text)
{
    for (const QChar ch : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(widget, &release);
    }
}

void screenshot(QWidget* widget, const QString& name)
{
    const QString dir = qEnvironmentVariable("STELMAR_SCREENSHOT_DIR");
    if (dir.isEmpty())
        return;
    QCoreApplication::processEvents();
    widget->grab().save(dir + QLatin1Char('/') + name);
}

} // namespace stelmar::test
