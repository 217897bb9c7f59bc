#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

namespace stelmar::test {

// One cell as LibreOffice reads it back: its raw value (numbers unformatted, dates as dates) and
// whether it is text.
struct ReadCell
{
    QString value;
    bool text = false;
    bool operator==(const ReadCell&) const = default;
};
using ReadSheet = QList<QList<ReadCell>>;

// Every sheet of an .xlsx file read by LibreOffice headless (its own profile in `workDirectory`),
// by sheet name. Ends the test run when LibreOffice is missing or writes nothing.
QMap<QString, ReadSheet> readXlsx(const QString& xlsx, const QString& workDirectory);

// The cells of a row as texts (for comparisons).
QStringList cellTexts(const QList<ReadCell>& row);

// The names of the files inside a zip (an .xlsx), from unzip's listing.
QStringList zipEntries(const QString& zip);

} // namespace stelmar::test
