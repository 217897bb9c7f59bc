#pragma once

#include "core/decimal.h"
#include "core/exchange/codepages.h"

#include <QDate>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

namespace stelmar::exchange {

// A dBASE table (DBF file) of an older program, read through shapelib's DBF reader with our own
// file hooks: the file is opened once by us (a regular file only) and shapelib reads records from
// that descriptor.
//
// Before a record is read the whole file is checked, so a truncated, foreign or malformed file is
// refused with a Polish reason instead of giving empty values: a known version byte, a header and
// record length that agree with the field descriptors and their terminator, a file at least as long
// as its header and records (shapelib would read missing records as empty), and the fields the
// caller needs (names in any case) of a type that holds what they need. Other columns, memos
// included, are not read.

enum class DbfValueKind {
    Text,   // a C field
    Number, // an N, F or C field holding a number
    Date,   // a D field (YYYYMMDD)
};

struct DbfNeededField
{
    QString name;
    DbfValueKind kind;
};

// How the code page of the text is decided: the table's language driver byte (0xC8 Windows-1250;
// 0x64, 0x23, 0x1F CP852; 0x69 Mazovia); for byte 0 (none given) `fallback`; for any other byte
// `fallback` only when `forced` (the administrator wrote the setting), else the table is refused.
struct DbfCodePageRule
{
    CodePage fallback = CodePage::Windows1250;
    bool forced = false;
    QString settingError; // a setting that names no code page: refuses tables that would need it
};

// One value of a needed field: padding removed, a blank number or date is NULL.
struct DbfValue
{
    bool isNull = true;
    QString text; // Text: the decoded text (empty text is not NULL)
    Decimal number;
    QDate date;
};

class DbfTable
{
public:
    ~DbfTable();
    DbfTable(const DbfTable&) = delete;
    DbfTable& operator=(const DbfTable&) = delete;

    // Opens and checks `path`. On any refusal nullptr and `error` (Polish, naming the file).
    static std::unique_ptr<DbfTable> open(const QString& path, const QList<DbfNeededField>& needed,
                                          const DbfCodePageRule& codePage, QString* error);

    int recordCount() const { return m_records; }
    CodePage codePage() const { return m_codePage; }
    int versionByte() const { return m_version; }
    int languageDriver() const { return m_languageDriver; }
    QString path() const { return m_path; }

    // Reads record `record` (0-based) into `values`, one per needed field in the order asked.
    // Returns false for a record marked deleted. A value that is not what its field needs (text with
    // a character Windows-1250 cannot hold, a number or date that is not one) leaves `error` set
    // to "pole NAZWA: ..." and the record unread.
    bool read(int record, QList<DbfValue>* values, QString* error) const;

private:
    DbfTable() = default;
    struct Field
    {
        QString name;
        DbfValueKind kind;
        char type;
        int offset;
        int width;
    };
    QString m_path;
    int m_fd = -1;
    void* m_handle = nullptr; // shapelib's DBFHandle
    int m_records = 0;
    int m_version = 0;
    int m_languageDriver = 0;
    CodePage m_codePage = CodePage::Windows1250;
    QList<Field> m_fields;
};

// The code page a language driver byte names, or none for a byte the reader does not know (0
// included).
std::optional<CodePage> languageDriverCodePage(int byte);

// A file of `folder` whose name is `name` in any case ("KI_I.DBF" for "ki_i.dbf"). Empty when there
// is none, or when several differ only in case (`error` says which).
QString findFileIgnoringCase(const QString& folder, const QString& name, QString* error = nullptr);

} // namespace stelmar::exchange
