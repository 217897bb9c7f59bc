#pragma once

#include "core/app/inifile.h"
#include "core/exchange/codepages.h"
#include "core/exchange/dbfreader.h"

#include <QString>
#include <optional>

namespace stelmar::exchange {

// What an installation sets for the data exchange in konfig.ini.
//
// [KOLEKTOR] takes the place of the collector's batch files: each key is a command line (a program
// and fixed arguments, split as a shell splits words, nothing expanded) started without a shell in
// the working folder.
// [IMPORT] says where the tables of the earlier DBF program lie and which code page their text is in
// when a table does not say it.
struct ExchangeSettings
{
    QString exportCommand; // [KOLEKTOR] EKSPORT: takes "kolektor_eksport.txt" to the device
    QString importCommand; // [KOLEKTOR] IMPORT: brings "kolektor_import.txt", then "kolektor_koniec.txt"
    QString dbfFolder;     // [IMPORT] KATALOG_DBF: the folder of "kartot.dbf" and "stanyk.dbf"
    // [IMPORT] STRONA_KODOWA: the code page of a DBF table whose language driver byte is 0 (none
    // given); Windows-1250 when the key is missing. A value that names no code page is kept in
    // `codePageError` and refuses such tables.
    CodePage codePage = CodePage::Windows1250;
    // True when STRONA_KODOWA is written in konfig.ini: then it also decides for a table whose
    // language driver byte names no code page the reader knows.
    bool codePageForced = false;
    QString codePageError;

    // How the DBF reader decides the code page of a table.
    DbfCodePageRule dbfCodePageRule() const { return {codePage, codePageForced, codePageError}; }

    static ExchangeSettings fromIni(const IniFile& ini);
    // From konfig.ini of `directory`; a file that cannot be read gives the defaults.
    static ExchangeSettings load(const QString& directory);
};

inline constexpr auto kCollectorSection = "KOLEKTOR";
inline constexpr auto kImportSection = "IMPORT";

} // namespace stelmar::exchange
