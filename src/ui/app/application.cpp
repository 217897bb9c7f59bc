#include "ui/app/application.h"

#include <QApplication>
#include <QHash>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace stelmar::ui {

namespace {

// What Debian's qtbase_pl.qm leaves in English in the print dialog (its "Opcje" page), consulted
// before it.
class QtPolishSupplement : public QTranslator
{
public:
    using QTranslator::QTranslator;
    QString translate(const char* context, const char* source, const char* disambiguation,
                      int n) const override
    {
        Q_UNUSED(disambiguation)
        Q_UNUSED(n)
        if (qstrcmp(context, "QPrintSettingsOutput") != 0)
            return {};
        static const QHash<QByteArray, QString> texts = {
            {"Pages", QStringLiteral("Strony")},
            {"Double Sided Printing", QStringLiteral("Druk dwustronny")},
            {"Off", QStringLiteral("Wyłączony")},
            {"Long side binding", QStringLiteral("Oprawa wzdłuż dłuższej krawędzi")},
            {"Short side binding", QStringLiteral("Oprawa wzdłuż krótszej krawędzi")},
        };
        return texts.value(QByteArray(source));
    }
    bool isEmpty() const override { return false; }
};

} // namespace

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
    QApplication::installTranslator(new QtPolishSupplement(&app)); // the last installed is asked first
    return true;
}

} // namespace stelmar::ui
