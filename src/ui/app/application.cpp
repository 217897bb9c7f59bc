#include "ui/app/application.h"

#include <QApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace stelmar::ui {

QString productName()
{
    return QStringLiteral("Kirvano");
}

bool setUpApplication(QApplication& app, const QString& applicationName)
{
    QApplication::setApplicationName(applicationName);
    // Icons come from the desktop's theme; where it lacks one (or there is no desktop) from Tango.
    QIcon::setFallbackThemeName(QStringLiteral("Tango"));
    QLocale::setDefault(QLocale(QLocale::Polish, QLocale::Poland));
    // Debian's qt6-translations-l10n: qtbase_pl.qm (file, print and message dialogs, standard buttons).
    auto* translator = new QTranslator(&app);
    if (!translator->load(QLocale(QLocale::Polish), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    QApplication::installTranslator(translator);
    return true;
}

} // namespace stelmar::ui
