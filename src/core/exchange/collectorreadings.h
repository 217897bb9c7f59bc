#pragma once

#include "core/decimal.h"

#include <QByteArrayView>
#include <QChar>
#include <QList>
#include <QString>
#include <optional>

namespace stelmar::exchange {

// The readings file "kolektor_import.txt" as a collector leaves it: one reading per line, the
// barcode, then optionally the separator and a quantity (devices may add further fields, a date
// for instance, after another separator).

// A readings file larger than this is refused: no collector delivers that much, and a file that
// size is not one.
inline constexpr qint64 kMaxReadingsFileBytes = 10 * 1024 * 1024;

struct Reading
{
    int line = 0;    // 1-based line of the file
    QString barcode; // trimmed, in upper case
    QString quantityText;
    std::optional<Decimal> quantity; // none when the text is not a quantity (readingQuantity)
};

// Reads the lines: Windows-1250 text, lines ended by CR LF or LF (a last line without an end
// counts), a trailing end-of-file character 0x1A ignored, empty lines skipped. A line without the
// separator is one piece of that barcode; otherwise the quantity is the text after the first
// separator up to the next one. Fields are trimmed.
QList<Reading> parseReadings(QByteArrayView bytes, QChar separator);

// A quantity as a reading gives it: digits with an optional point and decimals, above 0, at most
// three decimals (trailing zeros aside) and at most twelve digits before the point (what a line
// quantity holds). `acceptComma`: a decimal comma counts as the point (what a person types).
std::optional<Decimal> readingQuantity(QStringView text, bool acceptComma = false);

// The readings of one barcode together, in the order barcodes first appear.
struct ReadingGroup
{
    QString barcode;
    int readings = 0;
    Decimal quantity;         // the sum of the readings whose quantity could be read
    bool badQuantity = false; // some reading's quantity could not be read (or the sum overflowed)
};
QList<ReadingGroup> groupReadings(const QList<Reading>& readings);

} // namespace stelmar::exchange
