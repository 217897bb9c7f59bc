#pragma once

#include "core/app/konfig.h"
#include "core/decimal.h"
#include "core/widedecimal.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

namespace stelmar::rental {

// A fiscal receipt ("paragon") of a rental document, as the fiscal printer receives it: the
// positions in printing order and the gross total. Every amount is exact (WideDecimal): the checks
// look at the unrounded values, and only the bytes sent are rounded, a half to the even neighbour.
struct ReceiptPosition
{
    QString name;
    WideDecimal quantity;
    QString unit;
    WideDecimal price; // gross unit price in złoty
    char vatCode = 0;  // the printer's VAT group '1'..'6', or 0 without a rate code

    bool operator==(const ReceiptPosition&) const = default;
};

struct Receipt
{
    WideDecimal total; // gross value of the whole receipt in złoty ("suma razem"), unrounded
    QList<ReceiptPosition> positions;

    bool operator==(const Receipt&) const = default;
};

// The printer's VAT group of a rate code: "A" → '1' … "F" → '6'; any other code or none → 0.
char printerVatCode(const QString& kodStawki);

// The position of one rental line: quantity = rental time (NAJEM_ILOSC) × pieces (ROZCHOD), gross
// unit price = NAJEM_CENA + STAWKA_VAT × NAJEM_CENA / 100 (a line without a price row counts with
// rate 0: `vatRate` empty), VAT group from the price row's KOD_STAWKI, unit = the price row's unit
// name (JM2).
ReceiptPosition rentalReceiptPosition(const QString& toolName, const Decimal& rentalTime,
                                      const Decimal& pieces, const Decimal& rentalPrice,
                                      const std::optional<Decimal>& vatRate, const QString& kodStawki,
                                      const QString& unit);
// Appends the position; the total grows by its gross price × quantity, unrounded.
void addPosition(Receipt& receipt, ReceiptPosition position);

// The checks before the port is touched, in their order; the first failing one's message, empty
// when the receipt may be sent. `receipt` may be null (no receipt given).
QString receiptRefusal(const Receipt* receipt);

// The quantity as the printer takes it: the digits as a whole number and how many of them follow
// the point (trailing zeros removed: 2.2500 → 225, 2). None when the mantissa does not fit in 32
// bits.
struct EncodedQuantity
{
    quint32 mantissa = 0;
    quint8 decimals = 0;
};
std::optional<EncodedQuantity> encodeQuantity(const WideDecimal& quantity);
// round(value × 100), a half to even; none when it does not fit in 32 bits (or is negative).
std::optional<quint32> grosze(const WideDecimal& zloty);
// The position's value in grosze: mantissa × price in grosze, divided by 10 per decimal and then
// rounded (a half to even) on the exact quotient (25 × 1346 / 100 = 336.5 gives 336).
std::optional<quint32> positionValueGrosze(const ReceiptPosition& position);

// The data of the sequences (valid only for a receipt receiptRefusal() lets through):
// 32 (open): 4 bytes, the total in grosze, least significant byte first;
QByteArray openingData(const Receipt& receipt);
// 6 (one position): 49 bytes: a blank, the name (28, Windows-1250, blanks after), 0, the quantity
// mantissa (4), its decimal count (1), the unit (4, blanks after), the price in grosze (4), ESC,
// the VAT group, the value in grosze (4). Control characters of the name and unit become blanks; a
// character Windows-1250 lacks becomes '?'.
QByteArray positionData(const ReceiptPosition& position);

// The sequences and their mode values.
inline constexpr quint8 kOpenReceipt = 32;
inline constexpr quint8 kPosition = 6;
inline constexpr quint8 kCloseReceipt = 7;
inline constexpr quint8 kFinishReceipt = 36;
quint8 sequenceMode(quint8 sequence); // 1 for 32 and 36, 0 for 6 and 7
inline constexpr int kNameLength = 28;
inline constexpr int kUnitLength = 4;
inline constexpr int kPositionDataLength = 49;

// The port of the fiscal printer: [DRUKARKA_FISKALNA] PORT of the workstation file, as a device
// path (serialPortPath: "COM1" → /dev/ttyS0, "ttyUSB0" → /dev/ttyUSB0); /dev/ttyS0 (the first
// serial port) when the file or the key is missing or empty.
QString fiscalPrinterPort(const QString& workstationFile = workstationFilePath());
inline constexpr const char* kDefaultFiscalPrinterPort = "/dev/ttyS0";

// The texts of the receipt, in the order of the checks.
namespace receipttext {
inline constexpr const char* kNoReceipt = "Nie zainicjowano paragonu!";
inline constexpr const char* kNoPositions = "Nie zainicjowano pozycji paragonu!";
inline constexpr const char* kTotalNotPositive =
    "Wartość paragonu(suma razem) nie może być równa 0, lub mniejsza od 0";
inline constexpr const char* kTotalTooLarge =
    "Wartość paragonu(suma razem) nie może być większa od 999999999 groszy";
inline constexpr const char* kQuantityNotPositive = "Ilość w pozycji nie może być równa 0, lub mniejsza od 0";
inline constexpr const char* kQuantityTooLarge = "Ilość w pozycji nie może być większa od 999999";
inline constexpr const char* kValueNotPositive = "Wartość w pozycji nie może być równa 0, lub mniejsza od 0";
inline constexpr const char* kValueTooLarge = "Wartość w pozycji nie może być większa od 999999999";
inline constexpr const char* kDoesNotFit = "Pozycja paragonu nie mieści się w formacie drukarki fiskalnej";
inline constexpr const char* kPortNotOpened = "Nie zainicjowany port";
inline constexpr const char* kOpeningRefused = "Paragon nie może być wystawiony";
inline constexpr const char* kPositionRefused = "Błędny wynik posłania sekwecji";
inline constexpr const char* kLeftOpen =
    "Paragon pozostał otwarty w drukarce fiskalnej. Anuluj go na drukarce przed "
    "wystawieniem następnego paragonu.";
inline constexpr const char* kClosingUnconfirmed =
    "Drukarka fiskalna nie potwierdziła zamknięcia paragonu. Sprawdź paragon na drukarce.";
} // namespace receipttext

} // namespace stelmar::rental
