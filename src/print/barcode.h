#pragma once

#include <QImage>
#include <QList>
#include <QRectF>
#include <QString>
#include <optional>

class QPainter;

namespace stelmar::print {

// The symbologies the labels and cards print. Code 128 always carries its check character.
enum class Symbology { Code128A, Code128B, Code128C, Ean13, Ean128, DataMatrix };

// "Code128A", "Code128B", "Code128C", "EAN13", "EAN128" (also "EAN128B", "GS1-128") or
// "DataMatrix", in any case.
std::optional<Symbology> symbologyFromName(const QString& name);

// A barcode encoded by libzint and kept as vector shapes: bars or modules and the human-readable text
// under linear codes. Paints sharply at any resolution; DataMatrix carries a quiet zone.
class Barcode
{
public:
    // Throws PrintError with a Polish message when the data cannot be encoded in that symbology:
    // Code 128A takes no lower-case letters, Code 128C only digits, EAN-13 12 digits (or 13 with a
    // correct check digit; fewer are padded with zeros), EAN-128 application identifiers such as
    // "(10)ABC" or "[10]ABC".
    static Barcode encode(Symbology symbology, const QString& data, bool humanReadable = true);

    Symbology symbology() const { return m_symbology; }
    // The text printed under the code ("(10)ABC" for EAN-128, the full 13 digits for EAN-13).
    QString text() const { return m_text; }
    // Size in modules (the narrowest bar is one), quiet zone and text included.
    QSizeF size() const { return m_size; }

    // Paints the code stretched to the target rectangle; the human-readable text keeps its
    // proportions (sized by the height, smaller when the code is narrow).
    void paint(QPainter& painter, const QRectF& target) const;
    // The code as an image with whole pixels per module (sharp edges for readers and printers).
    QImage toImage(int pixelsPerModule) const;
    // The code painted on an image of that size (a target with other proportions than the code).
    QImage toImage(const QSize& pixels) const;

private:
    struct Label
    {
        QPointF position; // baseline, aligned as `alignment` says
        double fontSize;
        Qt::Alignment alignment;
        QString text;
    };

    Symbology m_symbology = Symbology::Code128B;
    QString m_text;
    QSizeF m_size;
    QList<QRectF> m_bars;
    QList<Label> m_labels;
};

} // namespace stelmar::print
