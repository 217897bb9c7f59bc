#include "core/rental/fiscalreceipt.h"

#include "core/app/inifile.h"

#include <QStringEncoder>
#include <limits>

namespace stelmar::rental {

namespace {

using Integer = WideDecimal::Integer;

const WideDecimal kZero;
const WideDecimal kMaxQuantity = WideDecimal::fromInt(999999);
const WideDecimal kMaxGrosze = WideDecimal::fromInt(999999999);
constexpr quint32 kMaxUint32 = std::numeric_limits<quint32>::max();

std::optional<quint32> fitting(const Integer& value)
{
    if (value < 0 || value > kMaxUint32)
        return std::nullopt;
    return value.convert_to<quint32>();
}

void appendNumber(QByteArray& data, quint32 value)
{
    for (int i = 0; i < 4; ++i)
        data.append(char((value >> (8 * i)) & 0xFF));
}

// The first `length` characters of the text in Windows-1250, blanks after; control characters
// become blanks, characters the code page lacks '?'.
QByteArray fixedText(const QString& text, int length)
{
    QStringEncoder encoder("windows-1250");
    QByteArray bytes;
    for (const char32_t c : text.toUcs4()) {
        if (bytes.size() == length)
            break;
        if (c < 0x20 || (c >= 0x7F && c < 0xA0)) {
            bytes.append(' ');
            continue;
        }
        const QByteArray one = encoder.encode(QString::fromUcs4(&c, 1));
        if (encoder.hasError() || one.size() != 1) {
            encoder.resetState();
            encoder = QStringEncoder("windows-1250");
            bytes.append('?');
        } else {
            bytes.append(one);
        }
    }
    bytes.append(QByteArray(length - bytes.size(), ' '));
    return bytes;
}

} // namespace

char printerVatCode(const QString& kodStawki)
{
    static const QString letters = QStringLiteral("ABCDEF");
    if (kodStawki.size() != 1)
        return 0;
    const qsizetype index = letters.indexOf(kodStawki.at(0));
    return index < 0 ? char(0) : char('1' + index);
}

ReceiptPosition rentalReceiptPosition(const QString& toolName, const Decimal& rentalTime,
                                      const Decimal& pieces, const Decimal& rentalPrice,
                                      const std::optional<Decimal>& vatRate, const QString& kodStawki,
                                      const QString& unit)
{
    ReceiptPosition p;
    p.name = toolName;
    p.quantity = WideDecimal(rentalTime) * WideDecimal(pieces);
    p.unit = unit;
    const WideDecimal net(rentalPrice);
    p.price = net + (WideDecimal(vatRate.value_or(Decimal())) * net).percent();
    p.vatCode = printerVatCode(kodStawki.trimmed());
    return p;
}

void addPosition(Receipt& receipt, ReceiptPosition position)
{
    receipt.total += position.price * position.quantity;
    receipt.positions.append(std::move(position));
}

std::optional<EncodedQuantity> encodeQuantity(const WideDecimal& quantity)
{
    const WideDecimal q = quantity.normalized();
    const auto mantissa = fitting(q.units());
    if (!mantissa || q.scale() > 255)
        return std::nullopt;
    return EncodedQuantity{*mantissa, quint8(q.scale())};
}

std::optional<quint32> grosze(const WideDecimal& zloty)
{
    return fitting(zloty.shifted(2).roundedHalfEven());
}

std::optional<quint32> positionValueGrosze(const ReceiptPosition& position)
{
    const auto quantity = encodeQuantity(position.quantity);
    const auto price = grosze(position.price);
    if (!quantity || !price)
        return std::nullopt;
    return fitting(
        WideDecimal(Integer(quantity->mantissa) * Integer(*price), quantity->decimals).roundedHalfEven());
}

QString receiptRefusal(const Receipt* receipt)
{
    using namespace receipttext;
    if (!receipt)
        return QString::fromUtf8(kNoReceipt);
    if (receipt->positions.isEmpty())
        return QString::fromUtf8(kNoPositions);
    if (receipt->total <= kZero)
        return QString::fromUtf8(kTotalNotPositive);
    if (receipt->total.shifted(2) > kMaxGrosze)
        return QString::fromUtf8(kTotalTooLarge);
    for (const ReceiptPosition& p : receipt->positions) {
        if (p.quantity <= kZero)
            return QString::fromUtf8(kQuantityNotPositive);
        if (p.quantity > kMaxQuantity)
            return QString::fromUtf8(kQuantityTooLarge);
        const WideDecimal value = (p.price * p.quantity).shifted(2);
        if (value <= kZero)
            return QString::fromUtf8(kValueNotPositive);
        if (value > kMaxGrosze)
            return QString::fromUtf8(kValueTooLarge);
        // Four bytes on the wire: a mantissa or price beyond them would wrap around.
        if (!positionValueGrosze(p))
            return QString::fromUtf8(kDoesNotFit);
    }
    return {};
}

QByteArray openingData(const Receipt& receipt)
{
    QByteArray data;
    appendNumber(data, grosze(receipt.total).value_or(0));
    return data;
}

QByteArray positionData(const ReceiptPosition& position)
{
    const EncodedQuantity quantity = encodeQuantity(position.quantity).value_or(EncodedQuantity{});
    QByteArray data;
    data.reserve(kPositionDataLength);
    data.append(' ');
    data.append(fixedText(position.name, kNameLength));
    data.append(char(0));
    appendNumber(data, quantity.mantissa);
    data.append(char(quantity.decimals));
    data.append(fixedText(position.unit, kUnitLength));
    appendNumber(data, grosze(position.price).value_or(0));
    data.append(char(27));
    data.append(position.vatCode);
    appendNumber(data, positionValueGrosze(position).value_or(0));
    return data;
}

quint8 sequenceMode(quint8 sequence)
{
    return sequence == kOpenReceipt || sequence == kFinishReceipt ? 1 : 0;
}

QString fiscalPrinterPort(const QString& workstationFile)
{
    bool existed = false;
    const IniFile ini = IniFile::load(workstationFile, &existed);
    const QString port =
        existed ? serialPortPath(ini.value(QStringLiteral("DRUKARKA_FISKALNA"), QStringLiteral("PORT")))
                : QString();
    return port.isEmpty() ? QString::fromLatin1(kDefaultFiscalPrinterPort) : port;
}

} // namespace stelmar::rental
