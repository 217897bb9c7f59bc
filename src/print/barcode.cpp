/*
 * Turns text into a barcode held as plain vector shapes and paints those shapes at any size.
 * Encoding runs in a fixed order: validate refuses data with a Polish PrintError, zint encodes
 * what passed and lays it out as vectors, and the rectangles and strings are copied out in module
 * units. After that zint is no longer involved: paint works from the copied shapes alone, and both
 * toImage overloads go through paint.
 */
#include "print/barcode.h"

#include "print/printerror.h"

#include <QFont>
#include <QPainter>
#include <memory>
#include <zint.h>

namespace stelmar::print {

namespace {

struct SymbolDeleter
{
    // Lets unique_ptr free the zint symbol on every way out of encode, including the exceptions
    // refuse throws half-way through.
    void operator()(zint_symbol* symbol) const { ZBarcode_Delete(symbol); }
};

QString symbologyName(Symbology symbology)
{
    switch (symbology) {
    case Symbology::Code128A:
        return QStringLiteral("Code 128A");
    case Symbology::Code128B:
        return QStringLiteral("Code 128B");
    case Symbology::Code128C:
        return QStringLiteral("Code 128C");
    case Symbology::Ean13:
        return QStringLiteral("EAN-13");
    case Symbology::Ean128:
        return QStringLiteral("EAN-128");
    case Symbology::DataMatrix:
        return QStringLiteral("DataMatrix");
    }
    return {};
}

// Never returns, so the checks that call it need no return or else after them.
[[noreturn]] void refuse(Symbology symbology, const QString& data, const QString& why)
{
    // The three-argument arg() fills all places in one pass, so a "%3" inside the scanned data
    // stays as text instead of being replaced by the reason.
    throw PrintError(QStringLiteral("Nie można utworzyć kodu %1 z danych „%2”: %3.")
                         .arg(symbologyName(symbology), data, why));
}

// Accepts ASCII 0 to 9 only; digits of other scripts fail, and so does empty text.
bool allDigits(const QString& data)
{
    return !data.isEmpty() &&
           std::all_of(data.begin(), data.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// Catches what can be explained in Polish before zint sees the data. Set B and DataMatrix need
// only be non-empty here; anything zint itself cannot encode is refused later in encode, with
// zint's own error text.
void validate(Symbology symbology, const QString& data)
{
    if (data.isEmpty())
        refuse(symbology, data, QStringLiteral("brak danych"));
    switch (symbology) {
    case Symbology::Code128A:
        // Set A: upper-case letters, digits, punctuation and control characters (codes 0 to 95).
        for (QChar c : data) {
            // The limit is inclusive: "_" (95) passes, "a" (97) is refused.
            if (c.unicode() > 95)
                refuse(
                    symbology, data,
                    QStringLiteral("zestaw A nie zawiera znaku „%1” (małe litery są niedozwolone)").arg(c));
        }
        break;
    case Symbology::Code128C:
        if (!allDigits(data))
            refuse(symbology, data, QStringLiteral("dozwolone są tylko cyfry"));
        break;
    case Symbology::Ean13:
        // Checks digits and length only; the check digit of a 13-digit number is not compared
        // here.
        if (!allDigits(data) || data.size() > 13)
            refuse(symbology, data, QStringLiteral("wymagane jest do 12 cyfr (lub 13 z cyfrą kontrolną)"));
        break;
    case Symbology::Ean128:
        // Only the first character is tested. The same character later decides in encode which
        // kind of bracket zint is told to expect.
        if (!data.startsWith(u'(') && !data.startsWith(u'['))
            refuse(symbology, data,
                   QStringLiteral(
                       "dane muszą zaczynać się identyfikatorem zastosowania (AI), np. „(10)ABC123”"));
        break;
    case Symbology::Code128B:
    case Symbology::DataMatrix:
        break;
    }
}

} // namespace

std::optional<Symbology> symbologyFromName(const QString& name)
{
    // Case, spaces and hyphens are dropped before comparing, so " gs1-128 " becomes "GS1128" and
    // "Code 128 B" becomes "CODE128B". A new spelling must be added below in this reduced form or
    // it will never match.
    const QString key = name.trimmed().toUpper().remove(u' ').remove(u'-');
    if (key == u"CODE128A")
        return Symbology::Code128A;
    // A plain "Code 128" without a set letter means set B.
    if (key == u"CODE128B" || key == u"CODE128")
        return Symbology::Code128B;
    if (key == u"CODE128C")
        return Symbology::Code128C;
    if (key == u"EAN13")
        return Symbology::Ean13;
    // The set letter after EAN128 is accepted but has no effect: all these names give the same
    // symbology.
    if (key == u"EAN128" || key == u"EAN128A" || key == u"EAN128B" || key == u"EAN128C" || key == u"GS1128")
        return Symbology::Ean128;
    if (key == u"DATAMATRIX")
        return Symbology::DataMatrix;
    return std::nullopt;
}

Barcode Barcode::encode(Symbology symbology, const QString& data, bool humanReadable)
{
    validate(symbology, data);
    std::unique_ptr<zint_symbol, SymbolDeleter> symbol(ZBarcode_Create());
    if (!symbol)
        throw PrintError(QStringLiteral("Brak pamięci na kod kreskowy."));
    // Tells zint the input is UTF-8, which must agree with the toUtf8 conversion below.
    symbol->input_mode = UNICODE_MODE;
    symbol->show_hrt = humanReadable ? 1 : 0;
    switch (symbology) {
    // zint chooses the code sets of Code 128 itself (set C for pairs of digits); the data validated
    // above is what the chosen set encodes, so a reader returns the same text.
    case Symbology::Code128A:
    case Symbology::Code128C:
        symbol->symbology = BARCODE_CODE128;
        break;
    case Symbology::Code128B:
        symbol->symbology = BARCODE_CODE128B;
        break;
    case Symbology::Ean13:
        symbol->symbology = BARCODE_EANX;
        break;
    case Symbology::Ean128:
        symbol->symbology = BARCODE_GS1_128;
        // Replaces the Unicode mode set above. zint expects application identifiers in square
        // brackets unless GS1PARENS_MODE is added, so "(10)ABC" needs the flag and "[10]ABC" must
        // go without it.
        symbol->input_mode = GS1_MODE | (data.startsWith(u'(') ? GS1PARENS_MODE : 0);
        break;
    case Symbology::DataMatrix:
        symbol->symbology = BARCODE_DATAMATRIX;
        symbol->whitespace_width = 2;
        symbol->whitespace_height = 2;
        break;
    }
    if (symbology != Symbology::DataMatrix)
        symbol->whitespace_width = 10; // the quiet zone Code 128 and EAN ask for

    const QByteArray bytes = data.toUtf8();
    // The length is in UTF-8 bytes, not characters: "ł" counts as two.
    const int rc = ZBarcode_Encode(symbol.get(), reinterpret_cast<const unsigned char*>(bytes.constData()),
                                   int(bytes.size()));
    // Codes below ZINT_ERROR are warnings, and the symbol is still used.
    if (rc >= ZINT_ERROR)
        refuse(symbology, data, QString::fromUtf8(symbol->errtxt));
    // Needs the encoded symbol from the step above; the 0 is the rotation angle.
    if (ZBarcode_Buffer_Vector(symbol.get(), 0) >= ZINT_ERROR || !symbol->vector)
        refuse(symbology, data, QString::fromUtf8(symbol->errtxt));

    Barcode result;
    result.m_symbology = symbology;
    result.m_text = QString::fromUtf8(reinterpret_cast<const char*>(symbol->text));
    const zint_vector* vector = symbol->vector;
    // zint draws one module as two units at scale 1 (its default X-dimension of two pixels).
    const double unit = 2.0 * (symbol->scale > 0 ? symbol->scale : 1.0);
    // At scale 1 the unit is 2, so a vector 220 wide becomes 110 modules. Rectangles, text
    // positions and font sizes are divided by the same unit, which keeps them all in one
    // coordinate system.
    result.m_size = QSizeF(vector->width / unit, vector->height / unit);
    for (const zint_vector_rect* r = vector->rectangles; r; r = r->next) {
        // Rectangles with another colour value are left out: m_bars stores no colour, and paint
        // fills everything in it black.
        if (r->colour == -1 || r->colour == 7)
            result.m_bars << QRectF(r->x / unit, r->y / unit, r->width / unit, r->height / unit);
    }
    for (const zint_vector_string* s = vector->strings; s; s = s->next) {
        const Qt::Alignment alignment = s->halign == 1   ? Qt::AlignLeft
                                        : s->halign == 2 ? Qt::AlignRight
                                                         : Qt::AlignHCenter;
        // The shapes and texts are copied because the vector belongs to the symbol, which is freed
        // when encode returns.
        result.m_labels << Label{QPointF(s->x / unit, s->y / unit), s->fsize / unit, alignment,
                                 QString::fromUtf8(reinterpret_cast<const char*>(s->text), s->length)};
    }
    return result;
}

void Barcode::paint(QPainter& painter, const QRectF& target) const
{
    // A default-constructed Barcode has no size; leaving here avoids dividing by it.
    if (m_size.isEmpty())
        return;
    const double sx = target.width() / m_size.width();
    const double sy = target.height() / m_size.height();
    painter.save();
    painter.translate(target.topLeft());
    // Two nested states: the outer one keeps the origin at the target's corner for bars and
    // labels, the inner one adds the stretch for the bars only. Without restoring the inner one
    // the text would be stretched too.
    painter.save();
    painter.scale(sx, sy);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(Qt::NoPen);
    for (const QRectF& bar : m_bars)
        painter.fillRect(bar, Qt::black);
    painter.restore();
    // The text keeps its own proportions: sized with the height of the code, placed where the
    // stretched code puts it, and made smaller only when it would be wider than the code.
    painter.setPen(Qt::black);
    for (const Label& label : m_labels) {
        QFont font(QStringLiteral("DejaVu Sans"));
        // Pixel sizes are integers: draw at 100 times the size and scale down.
        font.setPixelSize(qMax(1, qRound(label.fontSize * 100)));
        painter.save();
        painter.translate(label.position.x() * sx, label.position.y() * sy);
        painter.setFont(font);
        const double width = painter.fontMetrics().horizontalAdvance(label.text);
        // Width is measured at 100 times the size, hence the factors of 100. With sy = 2, a target
        // 120 wide and a measured width of 8000, the text would come out 160 wide; 120 / 8000 *
        // 100 = 1.5 is smaller than 2, so the scale is 0.015 and the text is exactly 120 wide. An
        // empty label uses sy and so avoids a division by zero.
        const double scale = qMin(sy, width > 0 ? target.width() / width * 100 : sy) / 100;
        painter.scale(scale, scale);
        // The origin is already at the label's anchor, so only the text's own width shifts it:
        // left-aligned text starts there, right-aligned text ends there.
        const double x = label.alignment == Qt::AlignLeft    ? 0
                         : label.alignment == Qt::AlignRight ? -width
                                                             : -width / 2;
        painter.drawText(QPointF(x, 0), label.text);
        painter.restore();
    }
    painter.restore();
}

QImage Barcode::toImage(int pixelsPerModule) const
{
    const int ppm = qMax(1, pixelsPerModule);
    // Rounded up so a fractional size is not cut off, while paint below gets the unrounded size to
    // keep the scale at exactly ppm. A height of 58.5 modules at 3 pixels gives 176 rows, of which
    // 175.5 are covered.
    QImage image(qCeil(m_size.width() * ppm), qCeil(m_size.height() * ppm), QImage::Format_RGB32);
    // A new QImage has undefined pixels and paint draws no background, so the light modules and
    // the quiet zone come from this fill.
    image.fill(Qt::white);
    QPainter painter(&image);
    paint(painter, QRectF(0, 0, m_size.width() * ppm, m_size.height() * ppm));
    return image;
}

QImage Barcode::toImage(const QSize& pixels) const
{
    // A zero or negative side is raised to one pixel, so there is always an image to paint on.
    QImage image(pixels.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    paint(painter, QRectF(QPointF(0, 0), QSizeF(image.size())));
    return image;
}

} // namespace stelmar::print
