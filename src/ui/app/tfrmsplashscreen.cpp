/*
 * Shows a frameless start-up panel with the program title between two icons, centred on the
 * primary screen, and closes it after a given time. The constructor builds the contents; showFor()
 * sizes, places and shows the window, then returns at once, leaving the closing to a timer that
 * needs a running event loop.
 */
#include "ui/app/tfrmsplashscreen.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

namespace stelmar::ui {

TfrmSplashScreen::TfrmSplashScreen(const InstallationInfo& installation, QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("frmSplashScreen"));
    // Closing destroys the object, so it must be created with new, and callers must not use their
    // pointer once the time has passed.
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(0x1f, 0x4e, 0x79));
    p.setColor(QPalette::WindowText, Qt::white);
    setPalette(p);

    // Takes the icon from the desktop theme, or the style's standard one where the theme lacks it.
    const auto picture = [this](const char* theme, QStyle::StandardPixmap fallback) {
        auto* label = new QLabel(this);
        label->setPixmap(
            QIcon::fromTheme(QString::fromLatin1(theme), style()->standardIcon(fallback)).pixmap(96, 96));
        return label;
    };
    auto* title = new QLabel(QStringLiteral("Kirvano"), this);
    QFont f = title->font();
    f.setPointSizeF(f.pointSizeF() * 2.6);
    f.setBold(true);
    title->setFont(f);
    auto* subtitle = new QLabel(QStringLiteral("Gospodarka narzędziowa"), this);
    auto* maker = new QLabel(installation.maker, this);
    maker->setVisible(!installation.maker.isEmpty());

    auto* text = new QVBoxLayout;
    text->addStretch();
    text->addWidget(title, 0, Qt::AlignHCenter);
    text->addWidget(subtitle, 0, Qt::AlignHCenter);
    text->addWidget(maker, 0, Qt::AlignHCenter);
    text->addStretch();
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(32, 32, 32, 32);
    row->setSpacing(24);
    row->addWidget(picture("applications-engineering", QStyle::SP_ComputerIcon));
    row->addLayout(text, 1);
    row->addWidget(picture("system-file-manager", QStyle::SP_DirIcon));
}

void TfrmSplashScreen::showFor(int milliseconds)
{
    // The size must be settled before centring. A 600 x 200 panel on a 1920 x 1080 screen at the
    // origin lands at (660, 440).
    adjustSize();
    if (const QScreen* s = QGuiApplication::primaryScreen()) {
        QRect r = rect();
        r.moveCenter(s->geometry().center());
        move(r.topLeft());
    }
    show();
    // With this as the context object, the timer is dropped if the window is destroyed earlier.
    QTimer::singleShot(milliseconds, this, &QWidget::close);
}

} // namespace stelmar::ui
