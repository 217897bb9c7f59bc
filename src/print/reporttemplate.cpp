#include "print/reporttemplate.h"

#include "core/decimal.h"
#include "core/format.h"
#include "print/printerror.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSizeF>

namespace stelmar::print {

// One piece of a parsed part. The kind decides which fields count: picture belongs to Value,
// barcode to Barcode, and children to List and Inverted.
struct TemplatePart::Node
{
    enum class Kind { Text, Value, List, Inverted, Barcode };
    // The parser relies on this default: it creates literal text nodes without setting a kind.
    Kind kind = Kind::Text;
    QString text; // literal text, or the name of a value or list
    QString picture;
    BarcodeTag barcode;
    std::vector<std::unique_ptr<Node>> children;
};

namespace {

using Node = TemplatePart::Node;

// The @ names are answered by the filler before it looks at the data, so a data value with the
// same name would not be reached through a value tag.
const QString kPageName = QStringLiteral("@page");
const QString kPagesName = QStringLiteral("@pages");
const QString kIndexName = QStringLiteral("@index");

// The context of a fill: the records entered, innermost last, with the position in their list.
struct Frame
{
    // Not owned. It points into the data being filled, which must stay unchanged until the fill
    // ends.
    const ReportRecord* record;
    int index;
};

// Searches from the innermost record outwards, so a list row can print a value of the whole
// report, and a row's own value hides an outer one of the same name. A null pointer means the name
// is unknown; a known name with a null value still gives a pointer.
const QVariant* findValue(const std::vector<Frame>& stack, const QString& name)
{
    for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
        const auto found = it->record->values.constFind(name);
        if (found != it->record->values.cend())
            return &*found;
    }
    return nullptr;
}

// Same search order as findValue, but over the lists, which are kept apart from the values.
const QList<ReportRecord>* findList(const std::vector<Frame>& stack, const QString& name)
{
    for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
        const auto found = it->record->lists.constFind(name);
        if (found != it->record->lists.cend())
            return &*found;
    }
    return nullptr;
}

// Decides whether a section on a plain value is filled. Null is false, and so are a zero Decimal,
// a zero integer and an empty string; the string "0" is true because it is not empty.
bool isTrue(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return false;
    if (value.metaType() == QMetaType::fromType<bool>())
        return value.toBool();
    if (value.metaType() == QMetaType::fromType<Decimal>())
        return !value.value<Decimal>().isZero();
    if (value.metaType() == QMetaType::fromType<QString>())
        return !value.toString().isEmpty();
    // Dates are kept out of the integer test, so a date that is not null counts as true.
    if (value.canConvert<qint64>() && value.metaType() != QMetaType::fromType<QDate>() &&
        value.metaType() != QMetaType::fromType<QDateTime>())
        return value.toLongLong() != 0;
    return true;
}

// Escaped so that a value prints exactly as typed: markup characters, line breaks and runs of blanks.
QString escaped(const QString& text)
{
    // Escaping comes first; done later, it would also escape the br and nbsp markup added below.
    QString result = text.toHtmlEscaped();
    // Windows line ends are reduced first, so that each gives one break and leaves no stray
    // carriage return.
    result.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    result.replace(u'\n', QStringLiteral("<br>"));
    // Each pair keeps one ordinary blank, so a line can still wrap there: three blanks become a
    // blank, a non-breaking one and a blank.
    result.replace(QStringLiteral("  "), QStringLiteral(" &nbsp;"));
    return result;
}

// Recursive-descent parser for one template part. All levels of nesting share m_pos, so an inner
// call leaves it just after the closing tag and the outer call carries on from there.
class Parser
{
public:
    Parser(const QString& text, const QString& where) : m_text(text), m_where(where) {}

    std::vector<std::unique_ptr<Node>> parse(bool& usesPageNumbers)
    {
        std::vector<std::unique_ptr<Node>> nodes;
        parseInto(nodes, QString());
        usesPageNumbers = m_usesPageNumbers;
        return nodes;
    }

private:
    [[noreturn]] void fail(const QString& what) const
    {
        const int line = int(QStringView(m_text).first(m_pos).count(u'\n')) + 1;
        throw PrintError(
            QStringLiteral("Błąd w szablonie wydruku %1 (wiersz %2): %3").arg(m_where).arg(line).arg(what));
    }

    // Reads nodes until the tag that closes openList, or to the end of the text. An empty openList
    // stands for the top level, where the end of the text is the normal way out.
    void parseInto(std::vector<std::unique_ptr<Node>>& nodes, const QString& openList)
    {
        while (m_pos < m_text.size()) {
            const qsizetype open = m_text.indexOf(QStringLiteral("{{"), m_pos);
            const qsizetype textEnd = open < 0 ? m_text.size() : open;
            if (textEnd > m_pos) {
                auto node = std::make_unique<Node>();
                node->text = m_text.mid(m_pos, textEnd - m_pos);
                nodes.push_back(std::move(node));
            }
            if (open < 0) {
                m_pos = m_text.size();
                break;
            }
            const qsizetype close = m_text.indexOf(QStringLiteral("}}"), open + 2);
            // Moved to the opening braces first, so that an unclosed tag is reported on the line
            // where it starts.
            m_pos = open;
            if (close < 0)
                fail(QStringLiteral("niezamknięty znacznik „{{”"));
            const QString tag = m_text.mid(open + 2, close - open - 2).trimmed();
            m_pos = close + 2;
            if (tag.isEmpty())
                fail(QStringLiteral("pusty znacznik"));

            const QChar sigil = tag.front();
            // A template comment: it leaves no node, so it prints nothing and does not make a part
            // count as filled.
            if (sigil == u'!')
                continue;
            if (sigil == u'/') {
                const QString name = tag.mid(1).trimmed();
                // Sections must close in reverse order of opening, since only the innermost open
                // name is accepted.
                if (name != openList)
                    fail(QStringLiteral("znacznik {{/%1}} nie zamyka otwartej listy „%2”")
                             .arg(name, openList));
                return;
            }
            auto node = std::make_unique<Node>();
            if (sigil == u'#' || sigil == u'^') {
                node->kind = sigil == u'#' ? Node::Kind::List : Node::Kind::Inverted;
                node->text = tag.mid(1).trimmed();
                // The inner call consumes the closing tag as well, so the loop goes on after the
                // whole section.
                parseInto(node->children, node->text);
            } else if (tag.startsWith(QStringLiteral("barcode "))) {
                const QStringList parts = tag.split(u' ', Qt::SkipEmptyParts);
                bool okW = false;
                bool okH = false;
                // Five words are needed, the word barcode included. With any other count both
                // flags stay false and the check below fails.
                if (parts.size() == 5) {
                    node->barcode = {parts[1], parts[2], parts[3].toDouble(&okW), parts[4].toDouble(&okH)};
                }
                // Sizes are in millimetres and must be above zero; the renderer divides the height
                // by the width. The symbology name is not checked here but when the barcode is
                // made.
                if (!okW || !okH || node->barcode.widthMm <= 0 || node->barcode.heightMm <= 0)
                    fail(QStringLiteral(
                        "kod kreskowy zapisuje się {{barcode RODZAJ nazwa szerokość wysokość}}"));
                node->kind = Node::Kind::Barcode;
            } else {
                node->kind = Node::Kind::Value;
                // Only the first bar splits the tag, so later ones belong to the picture. For
                // example, "data | dd.MM" gives the name "data" and the picture "dd.MM".
                const qsizetype bar = tag.indexOf(u'|');
                node->text = (bar < 0 ? tag : tag.left(bar)).trimmed();
                node->picture = bar < 0 ? QString() : tag.mid(bar + 1).trimmed();
                // RenderedReport uses this flag to fill such a header or footer anew for each page
                // instead of keeping one copy.
                if (node->text == kPageName || node->text == kPagesName)
                    m_usesPageNumbers = true;
            }
            nodes.push_back(std::move(node));
        }
        if (!openList.isEmpty())
            fail(QStringLiteral("lista „%1” nie została zamknięta znacznikiem {{/%1}}").arg(openList));
    }

    // A reference, not a copy: the text must outlive the parser.
    const QString& m_text;
    QString m_where;
    qsizetype m_pos = 0;
    bool m_usesPageNumbers = false;
};

class Filler
{
public:
    Filler(const QString& where, const TemplatePart::Extras& extras) : m_where(where), m_extras(extras) {}

    void fill(const std::vector<std::unique_ptr<Node>>& nodes, std::vector<Frame>& stack, QString& out) const
    {
        for (const auto& node : nodes) {
            switch (node->kind) {
            case Node::Kind::Text:
                out += node->text;
                break;
            case Node::Kind::Value:
                if (m_extras.value && node->text != kPageName && node->text != kPagesName)
                    out += m_extras.value(rawValue(*node, stack), node->picture);
                else
                    out += escaped(valueText(*node, stack));
                break;
            case Node::Kind::Barcode: {
                const QVariant* value = findValue(stack, node->barcode.name);
                if (!value)
                    unknown(node->barcode.name);
                if (m_extras.barcode)
                    out += m_extras.barcode(node->barcode, *value);
                break;
            }
            case Node::Kind::List:
            case Node::Kind::Inverted:
                fillList(*node, stack, out);
                break;
            }
        }
    }

private:
    // An unknown name stops the fill instead of printing a blank; a value that is known but null
    // prints as empty text.
    [[noreturn]] void unknown(const QString& name) const
    {
        throw PrintError(
            QStringLiteral("Szablon wydruku %1 używa nieznanej zmiennej „%2”.").arg(m_where, name));
    }

    QVariant rawValue(const Node& node, const std::vector<Frame>& stack) const
    {
        if (node.text == kIndexName)
            return QVariant::fromValue(qint64(stack.back().index + 1));
        const QVariant* value = findValue(stack, node.text);
        if (!value)
            unknown(node.text);
        return *value;
    }

    QString valueText(const Node& node, const std::vector<Frame>& stack) const
    {
        if (node.text == kPageName)
            return QString::number(m_extras.page);
        if (node.text == kPagesName)
            return QString::number(m_extras.pages);
        // The position in the innermost list, counted from 1. Outside a list it is 1, from the
        // root frame.
        if (node.text == kIndexName)
            return QString::number(stack.back().index + 1);
        const QVariant* value = findValue(stack, node.text);
        if (!value)
            unknown(node.text);
        return formatValue(*value, node.picture);
    }

    void fillList(const Node& node, std::vector<Frame>& stack, QString& out) const
    {
        const bool inverted = node.kind == Node::Kind::Inverted;
        // A list takes precedence over a value of the same name. An inverted section on a list is
        // filled once, when the list is empty.
        if (const QList<ReportRecord>* list = findList(stack, node.text)) {
            if (inverted) {
                if (list->isEmpty())
                    fill(node.children, stack, out);
                return;
            }
            for (int i = 0; i < list->size(); ++i) {
                // The frame points at the record inside the list, and is popped after its children
                // so that the next record does not see this one's values.
                stack.push_back({&list->at(i), i});
                fill(node.children, stack, out);
                stack.pop_back();
            }
            return;
        }
        // With no such list the section is a condition on a value: its children are filled at most
        // once, in the same frame, so @index does not change.
        const QVariant* value = findValue(stack, node.text);
        if (!value)
            unknown(node.text);
        // A normal section needs true and an inverted one false: a true value gives true != false
        // and fills the normal section, but true != true skips the inverted one.
        if (isTrue(*value) != inverted)
            fill(node.children, stack, out);
    }

    QString m_where;
    const TemplatePart::Extras& m_extras;
};

// Cuts the first element with the given tag out of rest and returns what was between its tags;
// attributes are dropped. Without a match it returns an empty string and leaves rest alone.
QString element(const QString& text, const QString& tag, QString* rest)
{
    // The lazy group ends at the first closing tag, and the dot must match line breaks because the
    // elements span several lines.
    const QRegularExpression re(QStringLiteral("<%1\\b[^>]*>(.*?)</%1\\s*>").arg(tag),
                                QRegularExpression::DotMatchesEverythingOption |
                                    QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = re.match(*rest);
    if (!match.hasMatch())
        return {};
    rest->remove(match.capturedStart(), match.capturedLength());
    Q_UNUSED(text);
    return match.captured(1);
}

// Expects name before content, both in double quotes. Without a match the result is empty, which
// pageLayoutOf takes as a setting left at its default.
QString meta(const QString& text, const QString& name)
{
    const QRegularExpression re(
        QStringLiteral("<meta\\s+name\\s*=\\s*\"%1\"\\s+content\\s*=\\s*\"([^\"]*)\"\\s*/?>").arg(name),
        QRegularExpression::CaseInsensitiveOption);
    return re.match(text).captured(1).trimmed();
}

// Builds the layout from three optional meta tags. The defaults are A4, portrait and 10 mm
// margins; a setting that is present but cannot be read raises an error.
QPageLayout pageLayoutOf(const QString& text, const QString& where)
{
    const auto bad = [&where](const QString& what) {
        return PrintError(QStringLiteral("Błąd w szablonie wydruku %1: %2").arg(where, what));
    };
    QPageSize size(QPageSize::A4);
    const QString sizeText = meta(text, QStringLiteral("page-size"));
    if (!sizeText.isEmpty()) {
        static const QHash<QString, QPageSize::PageSizeId> named = {
            {QStringLiteral("A3"), QPageSize::A3},
            {QStringLiteral("A4"), QPageSize::A4},
            {QStringLiteral("A5"), QPageSize::A5},
            {QStringLiteral("LETTER"), QPageSize::Letter}};
        // Width and height in millimetres with a decimal point, such as 100.5 x 50. The exact
        // match policy below keeps Qt from swapping a near size for a standard one.
        const QRegularExpressionMatch custom =
            QRegularExpression(QStringLiteral("^(\\d+(?:\\.\\d+)?)\\s*x\\s*(\\d+(?:\\.\\d+)?)$"))
                .match(sizeText);
        // Names are compared in capitals, so a4 works; a new key in the table must be in capitals
        // too.
        if (named.contains(sizeText.toUpper()))
            size = QPageSize(named.value(sizeText.toUpper()));
        else if (custom.hasMatch())
            size = QPageSize(QSizeF(custom.captured(1).toDouble(), custom.captured(2).toDouble()),
                             QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
        else
            throw bad(QStringLiteral("nieznany rozmiar strony „%1”").arg(sizeText));
    }
    const QString orientation = meta(text, QStringLiteral("page-orientation")).toLower();
    if (!orientation.isEmpty() && orientation != u"portrait" && orientation != u"landscape")
        throw bad(QStringLiteral("nieznane ułożenie strony „%1”").arg(orientation));
    QMarginsF margins(10, 10, 10, 10);
    const QString marginText = meta(text, QStringLiteral("page-margins"));
    if (!marginText.isEmpty()) {
        const QStringList parts = marginText.split(u' ', Qt::SkipEmptyParts);
        QList<double> values;
        for (const QString& part : parts) {
            bool ok = false;
            values << part.toDouble(&ok);
            if (!ok || values.back() < 0)
                throw bad(QStringLiteral("marginesy „%1”").arg(marginText));
        }
        if (values.size() != 4)
            throw bad(QStringLiteral("marginesy podaje się czterema liczbami (góra, prawy, dół, lewy)"));
        // The template lists top, right, bottom, left, while QMarginsF takes left, top, right,
        // bottom: "10 15 20 25" becomes left 25, top 10, right 15, bottom 20.
        margins = QMarginsF(values[3], values[0], values[1], values[2]);
    }
    // Landscape makes Qt swap the sides, so A4 becomes 297 x 210 mm. The zero minimum margins
    // allow a template to set margins down to 0.
    return QPageLayout(size, orientation == u"landscape" ? QPageLayout::Landscape : QPageLayout::Portrait,
                       margins, QPageLayout::Millimeter, QMarginsF());
}

} // namespace

// These members are defined here because destroying or moving the nodes needs the full Node type,
// which this file defines.
TemplatePart::TemplatePart() = default;
TemplatePart::~TemplatePart() = default;
TemplatePart::TemplatePart(TemplatePart&&) noexcept = default;
TemplatePart& TemplatePart::operator=(TemplatePart&&) noexcept = default;

TemplatePart TemplatePart::parse(const QString& text, const QString& where)
{
    TemplatePart part;
    part.m_where = where;
    part.m_nodes = Parser(text, where).parse(part.m_usesPageNumbers);
    return part;
}

// Blank literal text counts as empty, but a tag for a value, list or barcode does not, even if it
// would print nothing. RenderedReport makes no band for an empty header or footer.
bool TemplatePart::isEmpty() const
{
    for (const auto& node : m_nodes) {
        if (node->kind != Node::Kind::Text || !node->text.trimmed().isEmpty())
            return false;
    }
    return true;
}

QString TemplatePart::fill(const ReportRecord& data, const Extras& extras) const
{
    QString out;
    // The report itself is the root frame, so the stack is never empty and @index can read its
    // last frame.
    std::vector<Frame> stack{{&data, 0}};
    Filler(m_where, extras).fill(m_nodes, stack, out);
    return out;
}

namespace {

QString readTemplateFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw PrintError(
            QStringLiteral("Nie można odczytać szablonu wydruku %1: %2").arg(path, file.errorString()));
    return QString::fromUtf8(file.readAll());
}

// "{{> nazwa}}" stands for the text of "_nazwa.html" of the template's folder (the parts several
// printouts share: their styles, the company block, the footer), which may include others.
QString withIncludedParts(const QString& text, const QString& folder, const QString& name, int depth = 0)
{
    static const QRegularExpression include(QStringLiteral("\\{\\{>\\s*([A-Za-z0-9_]+)\\s*\\}\\}"));
    if (!text.contains(QStringLiteral("{{>")))
        return text;
    if (depth > 4)
        throw PrintError(
            QStringLiteral("Szablon wydruku %1: części dołączają się nawzajem bez końca.").arg(name));
    QString out;
    qsizetype from = 0;
    for (auto it = include.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QString partPath = folder + QStringLiteral("/_") + m.captured(1) + QStringLiteral(".html");
        if (!QFileInfo::exists(partPath))
            throw PrintError(QStringLiteral("Szablon wydruku %1 dołącza część „%2”, której nie ma (%3).")
                                 .arg(name, m.captured(1), partPath));
        out += text.mid(from, m.capturedStart() - from);
        out += withIncludedParts(readTemplateFile(partPath), folder, name, depth + 1);
        from = m.capturedEnd();
    }
    return out + text.mid(from);
}

} // namespace

ReportTemplate ReportTemplate::load(const QString& path)
{
    const QFileInfo info(path);
    return fromText(withIncludedParts(readTemplateFile(path), info.absolutePath(), info.fileName()),
                    info.fileName());
}

const ReportTemplate& ReportTemplate::builtIn(const QString& fileName)
{
    static QHash<QString, std::shared_ptr<const ReportTemplate>> loaded;
    auto it = loaded.constFind(fileName);
    if (it == loaded.cend())
        it = loaded.insert(fileName, std::make_shared<const ReportTemplate>(
                                         load(QStringLiteral(":/print/templates/") + fileName)));
    return **it;
}

ReportTemplate ReportTemplate::withTopMargin(double millimetres) const
{
    // The copy shares the parsed parts with this template through their shared pointers; only its
    // layout is changed.
    ReportTemplate result = *this;
    // The layout is in millimetres (pageLayoutOf); a margin past the page is refused by Qt.
    if (millimetres < 0 || !result.m_layout.setTopMargin(millimetres))
        throw PrintError(QStringLiteral("Margines górny %1 mm nie mieści się na stronie wydruku %2.")
                             .arg(millimetres)
                             .arg(m_name));
    return result;
}

ReportTemplate ReportTemplate::fromText(const QString& text, const QString& name)
{
    ReportTemplate result;
    result.m_name = name;
    result.m_layout = pageLayoutOf(text, name);
    // The elements are cut out one after another, so a header or footer written inside the body is
    // gone from it before the body is taken and does not print twice.
    QString rest = text;
    result.m_style = element(text, QStringLiteral("style"), &rest);
    const QString header = element(text, QStringLiteral("header"), &rest);
    const QString footer = element(text, QStringLiteral("footer"), &rest);
    QString body = element(text, QStringLiteral("body"), &rest);
    // A template without a body element prints whatever remains after the cuts.
    if (body.isEmpty())
        body = rest;
    // Turns the bracketed page marks into tags before parsing, so that they also set the page
    // number flag. Only the header and footer get this: the body is filled once for all pages.
    const auto pageTokens = [](QString part) {
        part.replace(QStringLiteral("[PAGE#]"), QStringLiteral("{{@page}}"));
        part.replace(QStringLiteral("[TOTALPAGES]"), QStringLiteral("{{@pages}}"));
        return part;
    };
    result.m_header = std::make_shared<TemplatePart>(TemplatePart::parse(pageTokens(header), name));
    result.m_body = std::make_shared<TemplatePart>(TemplatePart::parse(body, name));
    result.m_footer = std::make_shared<TemplatePart>(TemplatePart::parse(pageTokens(footer), name));
    return result;
}

// Gives the printed form of a value by its stored type. The picture applies to numbers and dates;
// for bool, text and other types it is ignored.
QString formatValue(const QVariant& value, const QString& picture)
{
    // Null prints as nothing, so an optional field needs no condition in the template.
    if (!value.isValid() || value.isNull())
        return {};
    const QMetaType type = value.metaType();
    if (type == QMetaType::fromType<Decimal>()) {
        const Decimal d = value.value<Decimal>();
        return picture.isEmpty() ? d.toString().replace(u'.', kDecimalSeparator) : formatNumber(d, picture);
    }
    if (type == QMetaType::fromType<QDate>())
        return value.toDate().toString(picture.isEmpty() ? QStringLiteral("yyyy.MM.dd") : picture);
    if (type == QMetaType::fromType<QDateTime>())
        return value.toDateTime().toString(picture.isEmpty() ? QStringLiteral("yyyy.MM.dd hh:mm") : picture);
    if (type == QMetaType::fromType<bool>())
        return value.toBool() ? QStringLiteral("T") : QStringLiteral("N");
    if (type == QMetaType::fromType<double>() || type == QMetaType::fromType<float>()) {
        // Goes through text with six decimals to reach Decimal, so that a picture formats it by
        // the same route as Decimal values: 2.5 is passed as 2.500000.
        const std::optional<Decimal> d = Decimal::fromString(QString::number(value.toDouble(), 'f', 6));
        if (!d)
            return QString::number(value.toDouble());
        return picture.isEmpty() ? QString::number(value.toDouble()).replace(u'.', kDecimalSeparator)
                                 : formatNumber(*d, picture);
    }
    if (type == QMetaType::fromType<int>() || type == QMetaType::fromType<qint64>() ||
        type == QMetaType::fromType<uint>() || type == QMetaType::fromType<short>()) {
        return picture.isEmpty() ? QString::number(value.toLongLong())
                                 : formatNumber(value.toLongLong(), picture);
    }
    return value.toString();
}

} // namespace stelmar::print
