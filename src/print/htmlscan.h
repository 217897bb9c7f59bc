#pragma once

#include "core/reportdata.h"

#include <QList>
#include <QString>

namespace stelmar::print {

// One token of the HTML a template fill produces: a tag (opening, closing or void) or a run of text.
// Values are escaped by the fill, so '<' only ever starts the template's own markup.
struct HtmlToken
{
    enum class Kind { Text, Open, Close, Comment };
    Kind kind = Kind::Text;
    QString name;                           // lower case tag name
    RecordMap<QString, QString> attributes; // a few at most: no hash table per tag
    qsizetype start = 0;
    qsizetype end = 0; // one past the last character
    bool selfClosing = false;
};

QList<HtmlToken> tokenizeHtml(const QString& html);
// Elements that have no closing tag.
bool isVoidElement(const QString& name);
// The text of markup as it reads: tags dropped, <br> as a line break, entities decoded.
QString htmlText(const QString& html);

// The body of a filled template cut where a page may break: between its top-level blocks and
// between the rows of its top-level tables. Tables keep their opening tag and heading rows, so a
// piece of one is a table of its own.
struct BodyTable
{
    QString openTag;
    QString head; // <thead>...</thead>, empty when the table has none
    int headRows = 0;
    QString closeTag;
    int columns = 0;
};

struct BodyItem
{
    QString html;
    int table = -1;      // the row of this table, -1 for a block outside tables
    int innerTables = 0; // top-level tables inside a block (they become frames of their own)
    // Columns' text lengths of a row (a cell spanning columns counts for its first): which rows
    // hold the widest texts.
    QList<int> cellLengths;
    bool allSingleCells = false; // a row whose every cell spans one column
};

struct BodyItems
{
    QList<BodyTable> tables;
    QList<BodyItem> items;
    bool ok = false; // false: markup that could not be cut safely (use the body whole)
};

BodyItems splitBody(const QString& html);

// The row with a width attribute on each of its cells (percentages), which Qt takes as the table's
// column widths.
QString withCellWidths(const QString& rowHtml, const QList<double>& percentages);

} // namespace stelmar::print
