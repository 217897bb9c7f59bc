#include "core/exchange/collectorexport.h"

#include "core/win1250.h"

namespace stelmar::exchange {

namespace {

const QByteArray kLineEnd("\r\n");

// Control characters (a line break typed into a name) become blanks: they would end or break a
// line of the file.
QString withoutControls(QString text)
{
    for (QChar& c : text)
        if (c.category() == QChar::Other_Control)
            c = u' ';
    return text;
}

QString toolName(const ExportTool& tool)
{
    return withoutControls(tool.name + u' ' + tool.description);
}

// A field of the sectioned file: no control character, no field separator.
QString field(const QString& text)
{
    QString f = withoutControls(text);
    f.replace(u'|', u' ');
    return f;
}

// A name of the sectioned file: cut, "," as ".", ";" and "|" as blanks, with `quotes` also '"'
// and "'" as blanks.
QString cleanedName(const QString& text, int length, bool quotes)
{
    QString f = withoutControls(text).left(length);
    f.replace(u',', u'.');
    f.replace(u';', u' ');
    f.replace(u'|', u' ');
    if (quotes) {
        f.replace(u'"', u' ');
        f.replace(u'\'', u' ');
    }
    return f;
}

QString lowerAsciiLetters(QString text)
{
    for (QChar& c : text)
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + 32);
    return text;
}

class Writer
{
public:
    void line(const QString& text)
    {
        m_bytes += toWin1250(text);
        m_bytes += kLineEnd;
    }
    void fields(const QStringList& values) { line(values.join(u'|')); }
    QByteArray bytes() const { return m_bytes; }

private:
    QByteArray m_bytes;
};

void commaFormat(Writer& w, const QList<ExportTool>& tools)
{
    for (const ExportTool& t : tools) {
        QString name = toolName(t).left(20);
        name.replace(u',', u'.');
        w.line(name + u',' + withoutControls(t.barcode).left(13) + u',' + plainNumber(t.stock).left(13) +
               QStringLiteral(",0,0,0"));
    }
}

void semicolonFormat(Writer& w, const QList<ExportTool>& tools)
{
    for (const ExportTool& t : tools) {
        QString name = toolName(t).left(100);
        name.replace(u',', u'.');
        name.replace(u';', u' ');
        w.line(name + u';' + lowerAsciiLetters(withoutControls(t.barcode).left(16)));
    }
}

void sectionedFormat(Writer& w, const CollectorCatalogue& c)
{
    auto section = [&w](const char* title, bool last, const auto& rows) {
        w.line(QString::fromLatin1(title));
        rows();
        if (!last) {
            w.line({});
            w.line({});
        }
    };
    section("KARTOTEKI", false, [&] {
        for (const ExportTool& t : c.tools)
            w.fields({field(t.barcode.left(16)), cleanedName(t.name + u' ' + t.description, 100, true),
                      field(t.index), t.price.toString(2), t.stock.toString(3)});
    });
    section("KONTRAHENCI", false, [&] {
        for (const ExportParty& p : c.parties)
            w.fields({field(p.barcode.left(16)), cleanedName(p.name, 50, false)});
    });
    section("OPERATORZY", false, [&] {
        for (const QString& login : c.operatorLogins)
            w.fields({field(login), QString()});
    });
    section("RODZAJE_DOK", false, [&] {
        for (const ExportKind& k : c.kinds)
            w.fields({field(k.code), kindClass(k.code), field(k.symbol.trimmed()), field(k.description)});
    });
    section("MIEJSCA", false, [&] {
        for (const ExportPlace& p : c.places)
            w.fields({QString::number(p.key), field(p.name)});
    });
    section("STANYPR", true, [&] {
        for (const ExportHolding& h : c.holdings)
            w.fields({field(h.partyBarcode), h.placeKey ? QString::number(*h.placeKey) : QString(),
                      cleanedName(h.toolName, 100, true), field(h.toolIndex), field(h.toolBarcode),
                      h.quantity.toString(3)});
    });
}

} // namespace

QString plainNumber(const Decimal& value)
{
    QString text = value.toString();
    if (text.contains(u'.')) {
        while (text.endsWith(u'0'))
            text.chop(1);
        if (text.endsWith(u'.'))
            text.chop(1);
    }
    if (text == u"-0")
        return QStringLiteral("0");
    return text;
}

QString kindClass(const QString& code)
{
    for (const char* c : {"P", "Z", "MM-", "FVK", "PZK"})
        if (code.trimmed() == QLatin1String(c))
            return QStringLiteral("P");
    return QStringLiteral("R");
}

QByteArray collectorExportFile(ExportFormat format, const CollectorCatalogue& catalogue)
{
    Writer w;
    switch (format) {
    case ExportFormat::Comma:
        commaFormat(w, catalogue.tools);
        break;
    case ExportFormat::Semicolon:
        semicolonFormat(w, catalogue.tools);
        break;
    case ExportFormat::Sectioned:
        sectionedFormat(w, catalogue);
        break;
    case ExportFormat::None:
        break;
    }
    return w.bytes();
}

} // namespace stelmar::exchange
