#pragma once

#include <QChar>
#include <QString>

namespace stelmar::exchange {

// The handheld data collector of the site (the program parameter FIRMY.KOLEKTOR_DANYCH).
enum class CollectorModel {
    None, // nothing set, or a value no model answers to
    Cipherlab,
    Bitatek,
    Korico,
    MobileStorekeeper, // "mobilny magazynier": a phone application that reads and writes the files itself
};

// The model a stored value names: its stored value ("Cipherlab8000") or its shown name ("Cipherlab
// 8000,8300"), blanks around and case ignored.
CollectorModel collectorModel(const QString& parameter);
// "Cipherlab 8000,8300", "Bitatek IT-7000", "Korico  AT570", "mobilny magazynier"; empty for None.
QString collectorModelName(CollectorModel model);

// The catalogue file the model reads.
enum class ExportFormat {
    None,      // no model: nothing is written
    Comma,     // Cipherlab: name, barcode, stock, "0,0,0"
    Semicolon, // Bitatek and Korico: name;barcode
    Sectioned, // mobilny magazynier: six sections separated by "|"
};
ExportFormat exportFormat(CollectorModel model);

// Whether the installation's commands ([KOLEKTOR] EKSPORT / IMPORT) take the files to and from the
// device: the Cipherlab, Bitatek and Korico models. "mobilny magazynier" moves the files itself.
bool modelRunsCommands(CollectorModel model);

// The field separator of the readings file: ";" for Bitatek and Korico, "," otherwise.
QChar readingsSeparator(CollectorModel model);

// The exchange files in the working folder.
inline constexpr auto kExportFileName = "kolektor_eksport.txt";
inline constexpr auto kReadingsFileName = "kolektor_import.txt";
inline constexpr auto kEndMarkerFileName = "kolektor_koniec.txt";

// The kinds of the document screen whose lines the collector's readings can fill.
bool collectorServesKind(const QString& kindName);

// Whether "Kolektor" is offered on a document of `kindName`: a kind it serves, and either a model
// whose import command names an executable program or "mobilny magazynier".
bool collectorImportOffered(const QString& kindName, CollectorModel model, bool importCommandExecutable);

} // namespace stelmar::exchange
