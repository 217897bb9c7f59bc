#include "core/exchange/exchangesettings.h"

#include "core/app/konfig.h"

#include <QDir>

namespace stelmar::exchange {

ExchangeSettings ExchangeSettings::fromIni(const IniFile& ini)
{
    const QString collector = QString::fromLatin1(kCollectorSection);
    const QString import = QString::fromLatin1(kImportSection);
    ExchangeSettings s;
    s.exportCommand = ini.value(collector, QStringLiteral("EKSPORT")).trimmed();
    s.importCommand = ini.value(collector, QStringLiteral("IMPORT")).trimmed();
    s.dbfFolder = ini.value(import, QStringLiteral("KATALOG_DBF")).trimmed();
    if (ini.contains(import, QStringLiteral("STRONA_KODOWA"))) {
        const QString name = ini.value(import, QStringLiteral("STRONA_KODOWA"));
        if (const auto page = codePageFromName(name)) {
            s.codePage = *page;
            s.codePageForced = true;
        } else {
            s.codePageError =
                QStringLiteral("Nieznana strona kodowa „%1” (konfig.ini, [IMPORT] STRONA_KODOWA); "
                               "dozwolone: CP1250, CP852, MAZOVIA.")
                    .arg(name.trimmed());
        }
    }
    return s;
}

ExchangeSettings ExchangeSettings::load(const QString& directory)
{
    ExchangeSettings s =
        fromIni(IniFile::load(QDir(directory).filePath(QString::fromLatin1(kKonfigFileName))));
    if (s.dbfFolder.isEmpty())
        s.dbfFolder = QDir(directory).absolutePath();
    return s;
}

} // namespace stelmar::exchange
