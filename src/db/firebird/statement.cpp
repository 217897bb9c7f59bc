/*
 * Runs SQL through Firebird's interface API, with values passed as QVariant. Construction rewrites
 * :name parameters to ?, prepares the text and describes its inputs and outputs; bind() stores
 * values; execute() builds a message from them and either opens a cursor or runs the statement
 * once; next() moves to a row, which value() decodes from the output buffer. That buffer holds a
 * single row, so values must be read before the next fetch. Bound values stay until replaced, so a
 * repeated execute() needs new bindings just for what changes.
 */
#include "db/firebird/statement.h"

#include "core/decimal.h"
#include "db/firebird/attachment.h"
#include "db/firebird/fbclient_p.h"
#include "db/firebird/transaction.h"
#include "db/firebird/win1250.h"

#include <QDateTime>
#include <QRegularExpression>
#include <cstring>
#include <ibase.h>
#include <stdexcept>
#include <vector>

namespace stelmar::db {

namespace {

// These ids are compared with what the metadata reports and are sent back in rebuilt input
// metadata, so they must match the server's own numbering.
constexpr unsigned kCharsetOctets = 1;
constexpr unsigned kCharsetUtf8 = 4;
constexpr int kBlobSubtypeText = 1;
// Blobs are read and written in pieces of this size, since the length of one segment has to fit in
// 16 bits.
constexpr unsigned kSegment = 32 * 1024;

bool isIdentifierStart(QChar c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_';
}

bool isIdentifierChar(QChar c)
{
    return isIdentifierStart(c) || (c >= u'0' && c <= u'9') || c == u'$';
}

// Skips blanks and comments from position i.
qsizetype skipBlank(const QString& s, qsizetype i)
{
    while (i < s.size()) {
        if (s[i].isSpace()) {
            ++i;
        } else if (s[i] == u'-' && i + 1 < s.size() && s[i + 1] == u'-') {
            // Stops at the newline, which the next pass skips as a blank.
            while (i < s.size() && s[i] != u'\n')
                ++i;
        } else if (s[i] == u'/' && i + 1 < s.size() && s[i + 1] == u'*') {
            const qsizetype end = s.indexOf(QStringLiteral("*/"), i + 2);
            // An unclosed block comment runs to the end of the text, so the scan still finishes.
            i = end < 0 ? s.size() : end + 2;
        } else {
            break;
        }
    }
    return i;
}

// The first few words of a statement, upper-cased.
QStringList leadingWords(const QString& sql, int count)
{
    QStringList words;
    qsizetype i = 0;
    while (words.size() < count) {
        i = skipBlank(sql, i);
        const qsizetype start = i;
        while (i < sql.size() && isIdentifierChar(sql[i]))
            ++i;
        // Stops at the first character that cannot belong to a word, such as a bracket or a quote.
        // The list may therefore be shorter than count, and the caller must check its size before
        // indexing.
        if (i == start)
            break;
        words << sql.mid(start, i - start).toUpper();
    }
    return words;
}

// PSQL uses :name for its own variables: such statements must reach the server untouched.
bool isPsql(const QString& sql)
{
    const QStringList w = leadingWords(sql, 4);
    if (w.size() >= 2 && w[0] == u"EXECUTE" && w[1] == u"BLOCK")
        return true;
    if (w.isEmpty() || (w[0] != u"CREATE" && w[0] != u"ALTER" && w[0] != u"RECREATE"))
        return false;
    // The object kind is at index 1 in CREATE PROCEDURE and at index 3 in CREATE OR ALTER
    // PROCEDURE, hence the four words fetched above. A text that ends after ALTER gives k = 3 with
    // three words and is stopped by the size test.
    qsizetype k = 1;
    if (w.size() > 2 && w[1] == u"OR" && w[2] == u"ALTER")
        k = 3;
    if (k >= w.size())
        return false;
    static const QStringList kinds = {QStringLiteral("PROCEDURE"), QStringLiteral("TRIGGER"),
                                      QStringLiteral("FUNCTION"), QStringLiteral("PACKAGE")};
    return kinds.contains(w[k]);
}

QString sqlContext(const QString& sql)
{
    return QStringLiteral("SQL: %1").arg(sql);
}

// Type and position of one message field. For outputs, offset and nullOffset locate the value and
// its null flag in the row buffer. For inputs just the type details are used, because buildInput()
// makes new metadata with offsets of its own.
struct Column
{
    QString alias;
    unsigned type = 0;
    int subType = 0;
    int scale = 0;
    unsigned charset = 0;
    unsigned length = 0;
    unsigned offset = 0;
    unsigned nullOffset = 0;
};

std::vector<Column> describe(Firebird::IMessageMetadata* meta)
{
    std::vector<Column> columns;
    if (!meta)
        return columns;
    fb::Status st;
    const unsigned n = meta->getCount(&st);
    st.check();
    for (unsigned i = 0; i < n; ++i) {
        Column c;
        c.alias = QString::fromUtf8(meta->getAlias(&st, i));
        // A column without an alias goes by its field name, so that lookup by name still has
        // something to match.
        if (c.alias.isEmpty())
            c.alias = QString::fromUtf8(meta->getField(&st, i));
        // The low bit of a Firebird type code says that the field is nullable. Clearing it lets
        // the code be compared directly with the SQL_ constants.
        c.type = meta->getType(&st, i) & ~1u;
        c.subType = meta->getSubType(&st, i);
        c.scale = meta->getScale(&st, i);
        c.charset = meta->getCharSet(&st, i);
        c.length = meta->getLength(&st, i);
        c.offset = meta->getOffset(&st, i);
        c.nullOffset = meta->getNullOffset(&st, i);
        st.check();
        columns.push_back(c);
    }
    return columns;
}

// A message buffer aligned for every Firebird type.
class MessageBuffer
{
public:
    // Rounds up to whole 8-byte units: 13 bytes give (13 + 7) / 8 = 2 units, or 16 bytes. The
    // contents are zeroed, and a pointer from data() must be taken again afterwards.
    void resize(unsigned bytes) { m_data.assign((bytes + sizeof(quint64) - 1) / sizeof(quint64), 0); }
    unsigned char* data() { return reinterpret_cast<unsigned char*>(m_data.data()); }
    const unsigned char* data() const { return reinterpret_cast<const unsigned char*>(m_data.data()); }
    bool empty() const { return m_data.empty(); }

private:
    std::vector<quint64> m_data;
};

// Copies the bytes instead of casting the pointer, which keeps clear of the language's aliasing
// and alignment rules.
template <typename T> T readAt(const unsigned char* p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <typename T> void writeAt(unsigned char* p, T v)
{
    std::memcpy(p, &v, sizeof v);
}

// Firebird gives decimal places as a negative scale: 12345 units with scale -2 become a Decimal of
// scale 2, that is 123.45. With no decimal places the result is a qint64 when wide is set,
// otherwise an int.
QVariant scaled(qint64 units, int scale, bool wide)
{
    if (scale < 0)
        return QVariant::fromValue(Decimal(units, -scale));
    return wide ? QVariant(units) : QVariant(int(units));
}

} // namespace

// State of one prepared statement. It owns the statement, outMeta and cursor interfaces, which the
// destructor releases, but merely points at the transaction, which must stay at the same address
// while the statement is executed or read.
struct Statement::Impl
{
    Transaction* transaction = nullptr;
    int attachmentIndex = 0;
    QString sql;
    ParsedSql parsed;
    Firebird::IStatement* statement = nullptr;
    Firebird::IMessageMetadata* outMeta = nullptr;
    Firebird::IResultSet* cursor = nullptr;
    unsigned flags = 0;
    unsigned type = 0;
    std::vector<Column> inputs;
    std::vector<Column> columns;
    QList<QVariant> values;
    QList<bool> bound;
    MessageBuffer out;
    // True while out holds a row that value() and isNull() may read.
    bool rowValid = false;
    bool pendingRow = false; // RETURNING / EXECUTE PROCEDURE output not yet handed out by next()
    // Stays -1 until execute() succeeds and the server gives a count.
    qint64 affected = -1;

    Attachment& attachment() const { return transaction->attachment(attachmentIndex); }

    // A successful close() also gives up the interface, so release() follows only a failed one;
    // calling both would drop the reference twice. Errors are swallowed because this also runs
    // from the destructor.
    void releaseCursor() noexcept
    {
        if (!cursor)
            return;
        try {
            fb::Status st;
            cursor->close(&st);
            if (st.failed())
                cursor->release();
        } catch (...) {
        }
        cursor = nullptr;
    }

    // Also cleans up after a failed prepare(): the constructor's d member already exists when the
    // exception leaves, so whatever was obtained by then is released here. The null tests cover
    // the steps not reached.
    ~Impl()
    {
        releaseCursor();
        if (outMeta)
            outMeta->release();
        if (statement)
            statement->release();
    }

    void prepare();
    Firebird::IMessageMetadata* buildInput(MessageBuffer& buffer);
    void writeBlob(const QByteArray& bytes, ISC_QUAD* id);
    QByteArray readBlob(const ISC_QUAD& id) const;
    QVariant decode(const Column& c) const;
    void refuseUnencodable(const DbError* serverError) const;
};

// Fills in everything execute() and the column methods rely on. The server receives the rewritten
// text, while error messages quote the text as the caller wrote it.
void Statement::Impl::prepare()
{
    parsed = parseParameters(sql);
    Firebird::ITransaction* tra = transaction->handle();
    Firebird::IAttachment* att = attachment().handle();
    if (!att)
        throw DbError(QStringLiteral("Brak połączenia z bazą danych"));
    fb::Status st;
    statement = att->prepare(&st, tra, 0, parsed.sql.toUtf8().constData(), 3,
                             Firebird::IStatement::PREPARE_PREFETCH_METADATA);
    st.check(sqlContext(sql));
    flags = statement->getFlags(&st);
    type = statement->getType(&st);
    Firebird::IMessageMetadata* inMeta = statement->getInputMetadata(&st);
    st.check(sqlContext(sql));
    inputs = describe(inMeta);
    inMeta->release();
    outMeta = statement->getOutputMetadata(&st);
    st.check(sqlContext(sql));
    columns = describe(outMeta);
    // The server hands out a metadata object even when there are no columns. Dropping it makes a
    // null outMeta mean that the statement returns no row, which execute() tests.
    if (columns.empty()) {
        outMeta->release();
        outMeta = nullptr;
    } else {
        const unsigned length = outMeta->getMessageLength(&st);
        st.check(sqlContext(sql));
        out.resize(length);
    }
    // Names and server inputs are paired by position, so a differing count would put values in the
    // wrong places. The counts can differ when the scanner and the server disagree on what is a
    // parameter.
    if (qsizetype(inputs.size()) != parsed.names.size())
        throw DbError(QStringLiteral("Liczba parametrów zapytania nie zgadza się (%1 zamiast %2)\n%3")
                          .arg(inputs.size())
                          .arg(parsed.names.size())
                          .arg(sqlContext(sql)));
    values.fill(QVariant(), qsizetype(inputs.size()));
    bound.fill(false, qsizetype(inputs.size()));
}

// Creates a blob in the statement's transaction and returns its id through the pointer, to be
// placed in the input message. 70000 bytes go out as segments of 32768, 32768 and 4464. Empty
// input writes no segment and yields an empty blob, not NULL.
void Statement::Impl::writeBlob(const QByteArray& bytes, ISC_QUAD* id)
{
    fb::Status st;
    Firebird::IBlob* blob = attachment().handle()->createBlob(&st, transaction->handle(), id, 0, nullptr);
    st.check(sqlContext(sql));
    for (qsizetype pos = 0; pos < bytes.size(); pos += kSegment) {
        const unsigned n = unsigned(qMin<qsizetype>(kSegment, bytes.size() - pos));
        blob->putSegment(&st, n, bytes.constData() + pos);
        if (st.failed()) {
            // The error is copied before the same status object is reused for cancel(), which
            // would overwrite it. As with close(), a successful cancel() already gives up the
            // interface.
            DbError error(st.raw(), sqlContext(sql));
            st.clear();
            blob->cancel(&st);
            if (st.failed())
                blob->release();
            throw error;
        }
    }
    blob->close(&st);
    if (st.failed()) {
        DbError error(st.raw(), sqlContext(sql));
        blob->release();
        throw error;
    }
}

QByteArray Statement::Impl::readBlob(const ISC_QUAD& id) const
{
    fb::Status st;
    // openBlob() takes a pointer to a non-const id.
    ISC_QUAD copy = id;
    Firebird::IBlob* blob = attachment().handle()->openBlob(&st, transaction->handle(), &copy, 0, nullptr);
    st.check(sqlContext(sql));
    QByteArray result;
    QByteArray segment(kSegment, Qt::Uninitialized);
    for (;;) {
        unsigned got = 0;
        const int rc = blob->getSegment(&st, unsigned(segment.size()), segment.data(), &got);
        // RESULT_SEGMENT means the buffer was filled before the segment ended. The next call
        // delivers the rest, so both results simply append what arrived.
        if (rc == Firebird::IStatus::RESULT_OK || rc == Firebird::IStatus::RESULT_SEGMENT) {
            result.append(segment.constData(), got);
            continue;
        }
        if (rc == Firebird::IStatus::RESULT_NO_DATA)
            break;
        DbError error(st.raw(), sqlContext(sql));
        blob->release();
        throw error;
    }
    blob->close(&st);
    if (st.failed())
        blob->release();
    return result;
}

// Converts one field of the current row. The caller must have checked rowValid, since the buffer
// is read without further tests. The resulting types must stay in step with columnType(), which
// promises them before any row is read.
QVariant Statement::Impl::decode(const Column& c) const
{
    const unsigned char* base = out.data();
    // Any non-zero flag means NULL, and the field's bytes then carry no value, so this test comes
    // first.
    if (readAt<ISC_SHORT>(base + c.nullOffset))
        return {};
    const unsigned char* p = base + c.offset;
    switch (c.type) {
    case SQL_TEXT: {
        if (c.charset == kCharsetOctets)
            return QByteArray(reinterpret_cast<const char*>(p), c.length);
        // CHAR values arrive padded with blanks to their full byte length, so trailing blanks are
        // dropped, including those that were stored on purpose. Binary CHAR is returned whole
        // above, as a trailing 0x20 there is data.
        qsizetype n = c.length;
        while (n > 0 && p[n - 1] == ' ')
            --n;
        return QString::fromUtf8(reinterpret_cast<const char*>(p), n);
    }
    case SQL_VARYING: {
        // A varying field starts with a 16-bit length, and the text follows directly after it.
        const auto n = readAt<ISC_USHORT>(p);
        const char* text = reinterpret_cast<const char*>(p + sizeof(ISC_USHORT));
        if (c.charset == kCharsetOctets)
            return QByteArray(text, n);
        return QString::fromUtf8(text, n);
    }
    case SQL_SHORT:
        return scaled(readAt<ISC_SHORT>(p), c.scale, false);
    case SQL_LONG:
        return scaled(readAt<ISC_LONG>(p), c.scale, false);
    case SQL_INT64:
        return scaled(readAt<ISC_INT64>(p), c.scale, true);
    case SQL_FLOAT:
        return double(readAt<float>(p));
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
        return readAt<double>(p);
    case SQL_BOOLEAN:
        return readAt<FB_BOOLEAN>(p) != 0;
    case SQL_TYPE_DATE: {
        unsigned y = 0, m = 0, d = 0;
        fb::master()->getUtilInterface()->decodeDate(readAt<ISC_DATE>(p), &y, &m, &d);
        return QDate(int(y), int(m), int(d));
    }
    case SQL_TYPE_TIME: {
        unsigned h = 0, mi = 0, s = 0, frac = 0;
        fb::master()->getUtilInterface()->decodeTime(readAt<ISC_TIME>(p), &h, &mi, &s, &frac);
        // Firebird counts fractions in ten-thousandths of a second and QTime in milliseconds: 1234
        // becomes 123, and the last digit is lost.
        return QTime(int(h), int(mi), int(s), int(frac / 10));
    }
    case SQL_TIMESTAMP: {
        const auto ts = readAt<ISC_TIMESTAMP>(p);
        unsigned y = 0, m = 0, d = 0, h = 0, mi = 0, s = 0, frac = 0;
        Firebird::IUtil* util = fb::master()->getUtilInterface();
        util->decodeDate(ts.timestamp_date, &y, &m, &d);
        util->decodeTime(ts.timestamp_time, &h, &mi, &s, &frac);
        return QDateTime(QDate(int(y), int(m), int(d)), QTime(int(h), int(mi), int(s), int(frac / 10)));
    }
    case SQL_BLOB: {
        // The row holds just the blob's id. The contents are fetched here, so each value() call on
        // this column reads the blob from the server again and needs the transaction to be still
        // active.
        const QByteArray bytes = readBlob(readAt<ISC_QUAD>(p));
        if (c.subType == kBlobSubtypeText && c.charset != kCharsetOctets)
            return QString::fromUtf8(bytes);
        return bytes;
    }
    default:
        return {};
    }
}

// Returns normally when it finds no offending character. After a server error execute() relies on
// that to go on and throw the original error. Byte arrays are not examined.
void Statement::Impl::refuseUnencodable(const DbError* serverError) const
{
    // Parameters are described in the connection character set (UTF8), not the column's: before
    // sending, every text bound for a WIN1250 database is checked. After a transliteration error,
    // every bound text, since the server does not say which value failed.
    if (!serverError && attachment().defaultCharacterSet() != QLatin1String("WIN1250"))
        return;
    QString characters;
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (values[i].typeId() != QMetaType::QString)
            continue;
        for (const QChar c : charactersOutsideWin1250(values[i].toString()))
            if (!characters.contains(c))
                characters += c;
    }
    // Listing isc_transliteration_failed makes isTransliteration() true whether the text was
    // refused here or by the server. Each offending character is named once, however often it
    // occurs.
    if (!characters.isEmpty())
        throw DbError(win1250RefusalMessage(characters), {isc_arith_except, isc_transliteration_failed},
                      serverError ? serverError->sqlCode() : -802);
}

// Builds the input message in two passes. The first describes each parameter by the type of its
// bound value, the second writes the values at the offsets the finished metadata dictates. Returns
// null when there are no parameters; otherwise the caller owns the metadata and must release it.
Firebird::IMessageMetadata* Statement::Impl::buildInput(MessageBuffer& buffer)
{
    if (inputs.empty())
        return nullptr;
    // NULL has to be bound explicitly: a parameter never bound is an error, so a forgotten bind()
    // does not silently store NULL. Unnamed parameters are reported by number, starting at 1.
    for (qsizetype i = 0; i < bound.size(); ++i) {
        if (!bound[i]) {
            const QString name = parsed.names[i];
            throw DbError(
                QStringLiteral("Parametr %1 nie ma wartości\n%2")
                    .arg(name.isEmpty() ? QStringLiteral("nr %1").arg(i + 1) : u':' + name, sqlContext(sql)));
        }
    }
    refuseUnencodable(nullptr);

    fb::Status st;
    Firebird::IMessageMetadata* inMeta = statement->getInputMetadata(&st);
    st.check(sqlContext(sql));
    Firebird::IMetadataBuilder* builder = inMeta->getBuilder(&st);
    // Released before the check, so the reference is dropped whether or not getBuilder()
    // succeeded.
    inMeta->release();
    st.check(sqlContext(sql));

    // What each value is sent as; the server converts to the parameter's own type.
    std::vector<QByteArray> texts(inputs.size());
    for (size_t i = 0; i < inputs.size(); ++i) {
        const Column& in = inputs[i];
        const QVariant& v = values[qsizetype(i)];
        unsigned type = in.type;
        int subType = in.subType;
        int scale = in.scale;
        unsigned charset = in.charset;
        unsigned length = in.length;
        switch (v.typeId()) {
        // An empty variant has no type of its own, so the parameter keeps the type the server
        // described.
        case QMetaType::UnknownType:
        case QMetaType::Nullptr:
            break;
        case QMetaType::Bool:
            // For a parameter that is not BOOLEAN the value goes as the integer 1 or 0, which
            // suits flags kept in numeric columns.
            if (in.type != SQL_BOOLEAN) {
                type = SQL_LONG;
                length = sizeof(ISC_LONG);
                subType = scale = 0;
            }
            break;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Long:
        case QMetaType::Char:
        case QMetaType::SChar:
        case QMetaType::UChar:
            type = SQL_INT64;
            length = sizeof(ISC_INT64);
            subType = scale = 0;
            break;
        case QMetaType::ULongLong:
        case QMetaType::ULong:
            // SQL_INT64 is signed, so 9223372036854775808 and above would turn negative; such
            // values are refused.
            if (v.toULongLong() > quint64(std::numeric_limits<qint64>::max()))
                throw DbError(
                    QStringLiteral("Liczba %1 jest za duża\n%2").arg(v.toString(), sqlContext(sql)));
            type = SQL_INT64;
            length = sizeof(ISC_INT64);
            subType = scale = 0;
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            type = SQL_DOUBLE;
            length = sizeof(double);
            subType = scale = 0;
            break;
        case QMetaType::QDate:
            type = SQL_TYPE_DATE;
            length = sizeof(ISC_DATE);
            subType = scale = 0;
            break;
        case QMetaType::QTime:
            type = SQL_TYPE_TIME;
            length = sizeof(ISC_TIME);
            subType = scale = 0;
            break;
        case QMetaType::QDateTime:
            type = SQL_TIMESTAMP;
            length = sizeof(ISC_TIMESTAMP);
            subType = scale = 0;
            break;
        case QMetaType::QByteArray:
        case QMetaType::QString:
        default: {
            // Decimal has no fixed type id to use as a case label, so it is recognised here. 12.50
            // held as 1250 units with scale 2 is described with scale -2, the sign Firebird uses.
            if (v.metaType() == QMetaType::fromType<Decimal>()) {
                type = SQL_INT64;
                length = sizeof(ISC_INT64);
                subType = 0;
                scale = -v.value<Decimal>().scale();
                break;
            }
            const bool binary = v.typeId() == QMetaType::QByteArray;
            // Types without a case of their own are sent as the text toString() gives.
            texts[i] = binary ? v.toByteArray() : v.toString().toUtf8();
            if (in.type == SQL_BLOB) {
                type = SQL_BLOB;
                length = sizeof(ISC_QUAD);
                // A string bound to a blob is labelled UTF-8 text and a byte array plain binary,
                // whatever the blob's own subtype.
                subType = binary ? 0 : kBlobSubtypeText;
                charset = binary ? kCharsetOctets : kCharsetUtf8;
            } else {
                // The limit applies to encoded bytes, not characters: 20000 letters "ą" take 40000
                // bytes in UTF-8 and are refused. Blob parameters, handled above, are not limited
                // here.
                if (texts[i].size() > 32765)
                    throw DbError(QStringLiteral("Tekst jest za długi (%1 bajtów)\n%2")
                                      .arg(texts[i].size())
                                      .arg(sqlContext(sql)));
                type = SQL_VARYING;
                // An empty text is declared with length 1, while the length written into the
                // message is still 0.
                length = unsigned(qMax<qsizetype>(1, texts[i].size()));
                // Text for a binary column is marked as octets too, so its UTF-8 bytes arrive
                // without conversion.
                charset = (binary || in.charset == kCharsetOctets) ? kCharsetOctets : kCharsetUtf8;
            }
            scale = 0;
            if (type != SQL_BLOB)
                subType = 0;
            break;
        }
        }
        const unsigned idx = unsigned(i);
        builder->setType(&st, idx, type | 1); // nullable, so NULL reaches columns a trigger fills
        builder->setSubType(&st, idx, subType);
        builder->setLength(&st, idx, length);
        builder->setScale(&st, idx, scale);
        builder->setCharSet(&st, idx, charset);
        if (st.failed()) {
            // Copied before the builder is released, and thrown by hand because check() would
            // leave without releasing it.
            DbError error(st.raw(), sqlContext(sql));
            builder->release();
            throw error;
        }
    }
    Firebird::IMessageMetadata* meta = builder->getMetadata(&st);
    builder->release();
    st.check(sqlContext(sql));

    // From here on meta is held by a bare pointer while writeBlob() and the checks may throw, so
    // the handler below releases it and passes the exception on.
    try {
        const unsigned messageLength = meta->getMessageLength(&st);
        st.check(sqlContext(sql));
        buffer.resize(messageLength);
        Firebird::IUtil* util = fb::master()->getUtilInterface();
        for (size_t i = 0; i < inputs.size(); ++i) {
            const unsigned idx = unsigned(i);
            const QVariant& v = values[qsizetype(i)];
            const unsigned type = meta->getType(&st, idx) & ~1u;
            unsigned char* p = buffer.data() + meta->getOffset(&st, idx);
            unsigned char* nullFlag = buffer.data() + meta->getNullOffset(&st, idx);
            st.check(sqlContext(sql));
            // True for an empty variant or one typed without a value, but not for one holding a
            // null QString, which has a value and goes out as empty text. The field itself may
            // stay unwritten, as the flag alone decides.
            if (v.isNull()) {
                writeAt<ISC_SHORT>(nullFlag, -1);
                continue;
            }
            writeAt<ISC_SHORT>(nullFlag, 0);
            switch (type) {
            case SQL_BOOLEAN:
                writeAt<FB_BOOLEAN>(p, v.toBool() ? FB_TRUE : FB_FALSE);
                break;
            case SQL_LONG:
                // Among non-null values only a bool is described as SQL_LONG, so 1 and 0 are
                // enough.
                writeAt<ISC_LONG>(p, v.toBool() ? 1 : 0);
                break;
            case SQL_INT64:
                // The input was described from the value: a Decimal carries its own scale, 0 included.
                writeAt<ISC_INT64>(p, v.metaType() == QMetaType::fromType<Decimal>()
                                          ? v.value<Decimal>().units()
                                          : v.toLongLong());
                break;
            case SQL_DOUBLE:
                writeAt<double>(p, v.toDouble());
                break;
            case SQL_TYPE_DATE: {
                const QDate d = v.toDate();
                writeAt<ISC_DATE>(
                    p, util->encodeDate(unsigned(d.year()), unsigned(d.month()), unsigned(d.day())));
                break;
            }
            case SQL_TYPE_TIME: {
                const QTime t = v.toTime();
                // The reverse of decode(): 250 ms become 2500 ten-thousandths of a second.
                writeAt<ISC_TIME>(p, util->encodeTime(unsigned(t.hour()), unsigned(t.minute()),
                                                      unsigned(t.second()), unsigned(t.msec()) * 10));
                break;
            }
            case SQL_TIMESTAMP: {
                const QDateTime dt = v.toDateTime();
                const QDate d = dt.date();
                const QTime t = dt.time();
                ISC_TIMESTAMP ts;
                ts.timestamp_date =
                    util->encodeDate(unsigned(d.year()), unsigned(d.month()), unsigned(d.day()));
                ts.timestamp_time = util->encodeTime(unsigned(t.hour()), unsigned(t.minute()),
                                                     unsigned(t.second()), unsigned(t.msec()) * 10);
                writeAt(p, ts);
                break;
            }
            case SQL_VARYING:
                // The cast cannot lose anything, since the first pass refused texts above 32765
                // bytes. The field was sized from this same text, so the copy fits.
                writeAt<ISC_USHORT>(p, ISC_USHORT(texts[i].size()));
                std::memcpy(p + sizeof(ISC_USHORT), texts[i].constData(), size_t(texts[i].size()));
                break;
            case SQL_BLOB: {
                ISC_QUAD id;
                // The blob has to be complete before its id goes into the message, so its data
                // travels to the server ahead of the statement.
                writeBlob(texts[i], &id);
                writeAt(p, id);
                break;
            }
            default:
                throw DbError(QStringLiteral("Nieobsługiwany typ wartości parametru nr %1\n%2")
                                  .arg(i + 1)
                                  .arg(sqlContext(sql)));
            }
        }
    } catch (...) {
        meta->release();
        throw;
    }
    return meta;
}

// Uses the transaction's attachment at index 0. Preparing happens right here, so SQL errors
// surface on construction and not at execute().
Statement::Statement(Transaction& transaction, const QString& sql) : d(std::make_unique<Impl>())
{
    d->transaction = &transaction;
    d->sql = sql;
    d->prepare();
}

// For a transaction that spans several databases. The attachment is found by address, so it must
// be the very object the transaction was started with, not another connection to the same
// database.
Statement::Statement(Transaction& transaction, Attachment& attachment, const QString& sql)
    : d(std::make_unique<Impl>())
{
    d->transaction = &transaction;
    d->sql = sql;
    d->attachmentIndex = -1;
    for (int i = 0; i < transaction.attachmentCount(); ++i)
        if (&transaction.attachment(i) == &attachment)
            d->attachmentIndex = i;
    if (d->attachmentIndex < 0)
        throw DbError(QStringLiteral("Połączenie nie należy do tej transakcji\n%1").arg(sqlContext(sql)));
    d->prepare();
}

// Defaulted here, where Impl is complete, as unique_ptr needs that to delete it. A moved-from
// statement has no Impl and may only be destroyed or assigned to.
Statement::~Statement() = default;
Statement::Statement(Statement&& other) noexcept = default;
Statement& Statement::operator=(Statement&& other) noexcept = default;

// Sets every occurrence, since a name used twice takes two positions. The colon is optional and
// case does not matter, so ":ID" and "id" reach the same parameter.
Statement& Statement::bind(const QString& name, const QVariant& value)
{
    const QString key = name.startsWith(u':') ? name.mid(1) : name;
    bool found = false;
    for (qsizetype i = 0; i < d->parsed.names.size(); ++i) {
        if (d->parsed.names[i].compare(key, Qt::CaseInsensitive) == 0) {
            d->values[i] = value;
            d->bound[i] = true;
            found = true;
        }
    }
    if (!found)
        throw DbError(QStringLiteral("Zapytanie nie ma parametru :%1\n%2").arg(key, sqlContext(d->sql)));
    return *this;
}

// The index starts at 0 and counts occurrences, so a name used twice has two indexes. The error
// message counts from 1.
Statement& Statement::bind(int index, const QVariant& value)
{
    if (index < 0 || index >= d->values.size())
        throw DbError(
            QStringLiteral("Zapytanie nie ma parametru nr %1\n%2").arg(index + 1).arg(sqlContext(d->sql)));
    d->values[index] = value;
    d->bound[index] = true;
    return *this;
}

int Statement::parameterCount() const
{
    return int(d->values.size());
}

// May be called repeatedly. The old cursor and row state are dropped before buildInput() can
// throw, so a failed call leaves no earlier row readable.
void Statement::execute()
{
    d->releaseCursor();
    d->rowValid = d->pendingRow = false;
    d->affected = -1;
    MessageBuffer in;
    Firebird::IMessageMetadata* inMeta = d->buildInput(in);
    Firebird::ITransaction* tra = d->transaction->handle();
    fb::Status st;
    // The flag was read when preparing. Statements with a cursor deliver rows through fetchNext();
    // the others fill out during the call itself, with one row at most.
    if (d->flags & Firebird::IStatement::FLAG_HAS_CURSOR) {
        d->cursor = d->statement->openCursor(&st, tra, inMeta, inMeta ? in.data() : nullptr, d->outMeta, 0);
    } else {
        d->statement->execute(&st, tra, inMeta, inMeta ? in.data() : nullptr, d->outMeta,
                              d->outMeta ? d->out.data() : nullptr);
        // The row is in the buffer already. pendingRow makes the first next() report it, so
        // callers loop the same way as over a cursor.
        d->rowValid = d->pendingRow = d->outMeta != nullptr;
    }
    if (inMeta)
        inMeta->release();
    if (st.failed()) {
        d->rowValid = d->pendingRow = false;
        d->cursor = nullptr;
        DbError error(st.raw(), sqlContext(d->sql));
        // The server does not say which characters it refused. This call throws a message naming
        // them if it finds any; otherwise the server's error follows.
        if (error.isTransliteration())
            d->refuseUnencodable(&error);
        throw error;
    }
    // The statement has already run, so a failure to get the count is recorded as -1 and not
    // thrown.
    d->affected = qint64(d->statement->getAffectedRecords(&st));
    if (st.failed())
        d->affected = -1;
}

bool Statement::next()
{
    // The second call finds no cursor and returns false, so the single row is handed out once.
    if (d->pendingRow) {
        d->pendingRow = false;
        return true;
    }
    // Cleared before fetching, so neither the end of the data nor an exception leaves the previous
    // row readable.
    d->rowValid = false;
    if (!d->cursor)
        return false;
    fb::Status st;
    const int rc = d->cursor->fetchNext(&st, d->out.data());
    // A failed call returns 0, which is also RESULT_OK: look at the status first (a cursor whose
    // transaction was committed fails so and must not hand out the previous row again).
    if (!st.failed() && rc == Firebird::IStatus::RESULT_OK) {
        d->rowValid = true;
        return true;
    }
    if (rc == Firebird::IStatus::RESULT_NO_DATA) {
        // Closed as soon as the rows run out. Further calls return false until the next execute().
        d->releaseCursor();
        return false;
    }
    // Copied before releaseCursor(), so the error thrown is the fetch error, whatever closing
    // does.
    DbError error(st.raw(), sqlContext(d->sql));
    d->releaseCursor();
    throw error;
}

// When several columns share a name, the first one wins; the others can be reached by index.
int Statement::columnIndex(const QString& columnAlias) const
{
    for (size_t i = 0; i < d->columns.size(); ++i)
        if (d->columns[i].alias.compare(columnAlias, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

// A wrong column number is a programming mistake and gives std::out_of_range; a missing row gives
// DbError. Nothing is cached, so each call decodes the field anew.
QVariant Statement::value(int column) const
{
    if (column < 0 || size_t(column) >= d->columns.size())
        throw std::out_of_range("Statement::value: no column " + std::to_string(column));
    if (!d->rowValid)
        throw DbError(QStringLiteral("Brak bieżącego wiersza\n%1").arg(sqlContext(d->sql)));
    return d->decode(d->columns[size_t(column)]);
}

QVariant Statement::value(const QString& columnAlias) const
{
    const int i = columnIndex(columnAlias);
    if (i < 0)
        throw std::out_of_range("Statement::value: no column " + columnAlias.toStdString());
    return value(i);
}

// Looks at the null flag alone, so testing a blob column this way does not read the blob.
bool Statement::isNull(int column) const
{
    if (column < 0 || size_t(column) >= d->columns.size())
        throw std::out_of_range("Statement::isNull: no column " + std::to_string(column));
    if (!d->rowValid)
        throw DbError(QStringLiteral("Brak bieżącego wiersza\n%1").arg(sqlContext(d->sql)));
    return readAt<ISC_SHORT>(d->out.data() + d->columns[size_t(column)].nullOffset) != 0;
}

bool Statement::isNull(const QString& columnAlias) const
{
    const int i = columnIndex(columnAlias);
    if (i < 0)
        throw std::out_of_range("Statement::isNull: no column " + columnAlias.toStdString());
    return isNull(i);
}

int Statement::columnCount() const
{
    return int(d->columns.size());
}

QString Statement::columnName(int column) const
{
    if (column < 0 || size_t(column) >= d->columns.size())
        throw std::out_of_range("Statement::columnName: no column " + std::to_string(column));
    return d->columns[size_t(column)].alias;
}

// Works without a row, from the prepared description. The cases mirror decode(), so a type added
// there needs one here too.
QMetaType Statement::columnType(int column) const
{
    if (column < 0 || size_t(column) >= d->columns.size())
        throw std::out_of_range("Statement::columnType: no column " + std::to_string(column));
    const Column& c = d->columns[size_t(column)];
    switch (c.type) {
    case SQL_TEXT:
    case SQL_VARYING:
        return c.charset == kCharsetOctets ? QMetaType::fromType<QByteArray>()
                                           : QMetaType::fromType<QString>();
    case SQL_SHORT:
    case SQL_LONG:
        return c.scale < 0 ? QMetaType::fromType<Decimal>() : QMetaType::fromType<int>();
    case SQL_INT64:
        return c.scale < 0 ? QMetaType::fromType<Decimal>() : QMetaType::fromType<qint64>();
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
        return QMetaType::fromType<double>();
    case SQL_BOOLEAN:
        return QMetaType::fromType<bool>();
    case SQL_TYPE_DATE:
        return QMetaType::fromType<QDate>();
    case SQL_TYPE_TIME:
        return QMetaType::fromType<QTime>();
    case SQL_TIMESTAMP:
        return QMetaType::fromType<QDateTime>();
    case SQL_BLOB:
        return c.subType == kBlobSubtypeText && c.charset != kCharsetOctets
                   ? QMetaType::fromType<QString>()
                   : QMetaType::fromType<QByteArray>();
    default:
        return {};
    }
}

// Length in characters: a VARCHAR(20) is described as 80 bytes and gives 20. Returns 0 for binary
// and non-text columns.
int Statement::columnLength(int column) const
{
    if (column < 0 || size_t(column) >= d->columns.size())
        throw std::out_of_range("Statement::columnLength: no column " + std::to_string(column));
    const Column& c = d->columns[size_t(column)];
    if ((c.type != SQL_TEXT && c.type != SQL_VARYING) || c.charset == kCharsetOctets)
        return 0;
    return int(c.length / 4); // UTF8 connection: four bytes per character
}

qint64 Statement::rowsAffected() const
{
    return d->affected;
}

// Ends the current result but keeps the statement prepared and its values bound, so execute() may
// follow.
void Statement::close()
{
    d->releaseCursor();
    d->rowValid = d->pendingRow = false;
}

// Tells what kind of statement this is, not whether a cursor is open now: it is true before
// execute() and after the last row as well.
bool Statement::hasCursor() const
{
    return d->flags & Firebird::IStatement::FLAG_HAS_CURSOR;
}

bool Statement::isDdl() const
{
    return d->type == isc_info_sql_stmt_ddl;
}

QString Statement::sql() const
{
    return d->sql;
}

// Copies the text while replacing each :name with ? and noting the name, so "A = :id OR B = :id"
// becomes "A = ? OR B = ?" with the names id, id. Literals, quoted identifiers and comments are
// copied whole, so a colon or question mark inside them is not taken for a parameter.
Statement::ParsedSql Statement::parseParameters(const QString& sql)
{
    ParsedSql result;
    const bool rewrite = !isPsql(sql);
    QString& out = result.sql;
    out.reserve(sql.size());
    const qsizetype n = sql.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = sql[i];
        if (c == u'\'' || c == u'"') {
            // A doubled quote inside is an escaped quote and simply continues the literal.
            qsizetype j = i + 1;
            while (j < n && sql[j] != c)
                ++j;
            // An unclosed literal ends at the end of the text, where j + 1 would point past it.
            j = qMin(j + 1, n);
            out += QStringView(sql).mid(i, j - i);
            i = j;
        } else if (c == u'-' && i + 1 < n && sql[i + 1] == u'-') {
            qsizetype j = sql.indexOf(u'\n', i);
            j = j < 0 ? n : j;
            out += QStringView(sql).mid(i, j - i);
            i = j;
        } else if (c == u'/' && i + 1 < n && sql[i + 1] == u'*') {
            qsizetype j = sql.indexOf(QStringLiteral("*/"), i + 2);
            j = j < 0 ? n : j + 2;
            out += QStringView(sql).mid(i, j - i);
            i = j;
        } else if (c == u'?') {
            // Counted in PSQL too, where the header of EXECUTE BLOCK may hold ? inputs. The empty
            // name keeps the position, and the value is bound by index.
            result.names << QString();
            out += c;
            ++i;
        } else if (c == u':' && i + 1 < n && sql[i + 1] == u':') {
            // Taken as a pair, or the second colon would be read as the start of a parameter.
            out += QStringLiteral("::");
            i += 2;
        } else if (c == u':' && rewrite && i + 1 < n && isIdentifierStart(sql[i + 1])) {
            qsizetype j = i + 1;
            while (j < n && isIdentifierChar(sql[j]))
                ++j;
            result.names << sql.mid(i + 1, j - i - 1);
            out += u'?';
            // A colon not followed by a letter or underscore, or one in PSQL, falls through to the
            // plain copy below.
            i = j;
        } else {
            out += c;
            ++i;
        }
    }
    return result;
}

// Advances the generator by step and returns the new value; a step of 0 reads the current one.
// Generators stand outside transaction control, so a rollback does not give the number back and
// gaps can appear.
qint64 nextGeneratorValue(Transaction& transaction, const QString& generatorName, qint64 step)
{
    // A parameter cannot stand for an identifier, so the name is pasted into the SQL and has to
    // match this pattern first: a letter, then up to 62 letters, digits, _ or $. It goes in
    // unquoted, so the server folds it to upper case.
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z][A-Za-z0-9_$]{0,62}$"));
    if (!identifier.match(generatorName).hasMatch())
        throw DbError(QStringLiteral("Nieprawidłowa nazwa generatora: %1").arg(generatorName));
    // RDB$DATABASE holds exactly one row, so GEN_ID is evaluated once.
    Statement st(transaction,
                 QStringLiteral("SELECT GEN_ID(%1, %2) FROM RDB$DATABASE").arg(generatorName).arg(step));
    st.execute();
    if (!st.next())
        throw DbError(QStringLiteral("Generator %1 nie zwrócił wartości").arg(generatorName));
    return st.value(0).toLongLong();
}

} // namespace stelmar::db
