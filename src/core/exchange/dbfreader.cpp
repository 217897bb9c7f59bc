#include "core/exchange/dbfreader.h"

#include "core/app/systemerror.h"
#include "core/win1250.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <shapefil.h>
#include <sys/stat.h>
#include <unistd.h>

namespace stelmar::exchange {

namespace {

// shapelib's file hooks over a descriptor we opened and checked ourselves. shapelib derives the
// names it opens from the one it is given (".dbf", ".DBF", ".cpg"); only our own name is answered,
// with the descriptor prepared for this open on this thread.
struct HookFile
{
    int fd = -1;
    SAOffset position = 0;
};

constexpr const char* kHookName = "stelmar-tabela.dbf";
thread_local HookFile* t_pendingFile = nullptr;
thread_local QByteArray t_lastError;

SAFile hookOpen(const char* name, const char*)
{
    if (!t_pendingFile || std::strcmp(name, kHookName) != 0)
        return nullptr;
    HookFile* file = t_pendingFile;
    t_pendingFile = nullptr;
    return reinterpret_cast<SAFile>(file);
}

SAOffset hookRead(void* buffer, SAOffset size, SAOffset count, SAFile handle)
{
    auto* file = reinterpret_cast<HookFile*>(handle);
    const SAOffset wanted = size * count;
    SAOffset done = 0;
    while (done < wanted) {
        const ssize_t n = ::pread(file->fd, static_cast<char*>(buffer) + done, size_t(wanted - done),
                                  off_t(file->position + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += SAOffset(n);
    }
    file->position += done;
    return size == 0 ? 0 : done / size;
}

SAOffset hookWrite(void*, SAOffset, SAOffset, SAFile)
{
    return 0; // read only
}

SAOffset hookSeek(SAFile handle, SAOffset offset, int whence)
{
    auto* file = reinterpret_cast<HookFile*>(handle);
    if (whence == SEEK_SET) {
        file->position = offset;
    } else if (whence == SEEK_CUR) {
        file->position += offset;
    } else {
        struct stat st
        {};
        if (::fstat(file->fd, &st) != 0)
            return SAOffset(-1);
        file->position = SAOffset(st.st_size) + offset;
    }
    return 0;
}

SAOffset hookTell(SAFile handle)
{
    return reinterpret_cast<HookFile*>(handle)->position;
}

int hookFlush(SAFile)
{
    return 0;
}

int hookClose(SAFile handle)
{
    delete reinterpret_cast<HookFile*>(handle); // the descriptor stays the table's
    return 0;
}

int hookRemove(const char*)
{
    return -1;
}

void hookError(const char* message)
{
    t_lastError = message;
}

double hookAtof(const char* text)
{
    return std::strtod(text, nullptr);
}

SAHooks hooks()
{
    SAHooks h{};
    h.FOpen = hookOpen;
    h.FRead = hookRead;
    h.FWrite = hookWrite;
    h.FSeek = hookSeek;
    h.FTell = hookTell;
    h.FFlush = hookFlush;
    h.FClose = hookClose;
    h.Remove = hookRemove;
    h.Error = hookError;
    h.Atof = hookAtof;
    return h;
}

// Version bytes of dBASE III/IV/5, FoxBASE, FoxPro and Visual FoxPro tables.
constexpr std::array<unsigned char, 14> kVersions = {0x02, 0x03, 0x04, 0x05, 0x30, 0x31, 0x32,
                                                     0x43, 0x63, 0x83, 0x8B, 0xCB, 0xF5, 0xFB};

quint32 le32(const unsigned char* p)
{
    return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}

quint16 le16(const unsigned char* p)
{
    return quint16(p[0] | p[1] << 8);
}

QString hex(int byte)
{
    return QStringLiteral("0x%1")
        .arg(byte, 2, 16, QLatin1Char('0'))
        .toUpper()
        .replace(QStringLiteral("0X"), QStringLiteral("0x"));
}

QString kindNeed(DbfValueKind kind)
{
    switch (kind) {
    case DbfValueKind::Text:
        return QStringLiteral("tekstu (typ C)");
    case DbfValueKind::Number:
        return QStringLiteral("liczby (typ N, F lub C)");
    case DbfValueKind::Date:
        return QStringLiteral("daty (typ D)");
    }
    return {};
}

bool typeHolds(DbfValueKind kind, char type)
{
    switch (kind) {
    case DbfValueKind::Text:
        return type == 'C';
    case DbfValueKind::Number:
        return type == 'N' || type == 'F' || type == 'C';
    case DbfValueKind::Date:
        return type == 'D';
    }
    return false;
}

} // namespace

std::optional<CodePage> languageDriverCodePage(int byte)
{
    switch (byte) {
    case 0xC8:
        return CodePage::Windows1250;
    case 0x64:
    case 0x23:
    case 0x1F:
        return CodePage::Cp852;
    case 0x69:
        return CodePage::Mazovia;
    default:
        return std::nullopt;
    }
}

QString findFileIgnoringCase(const QString& folder, const QString& name, QString* error)
{
    const QDir dir(folder);
    if (QFileInfo(dir.filePath(name)).isFile())
        return dir.filePath(name);
    const QStringList matches =
        dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name)
            .filter(QRegularExpression(QStringLiteral("^%1$").arg(QRegularExpression::escape(name)),
                                       QRegularExpression::CaseInsensitiveOption));
    if (matches.size() > 1) {
        if (error)
            *error =
                QStringLiteral("W folderze %1 jest kilka plików o nazwie %2 (różnią się wielkością liter: "
                               "%3); zostaw jeden.")
                    .arg(QDir::toNativeSeparators(dir.absolutePath()), name,
                         matches.join(QStringLiteral(", ")));
        return {};
    }
    return matches.isEmpty() ? QString() : dir.filePath(matches.first());
}

DbfTable::~DbfTable()
{
    if (m_handle)
        DBFClose(static_cast<DBFHandle>(m_handle));
    if (m_fd >= 0)
        ::close(m_fd);
}

std::unique_ptr<DbfTable> DbfTable::open(const QString& path, const QList<DbfNeededField>& needed,
                                         const DbfCodePageRule& rule, QString* error)
{
    const QString shown = QDir::toNativeSeparators(path);
    auto refuse = [&](const QString& why) -> std::unique_ptr<DbfTable> {
        if (error)
            *error = QStringLiteral("Plik %1: %2").arg(shown, why);
        return nullptr;
    };
    std::unique_ptr<DbfTable> table(new DbfTable);
    table->m_path = path;
    // O_NONBLOCK: a FIFO must not block the open; the type is checked right after.
    table->m_fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (table->m_fd < 0)
        return refuse(errno == ENOENT
                          ? QStringLiteral("nie ma takiego pliku.")
                          : QStringLiteral("nie mogę go otworzyć: %1.").arg(systemErrorText(errno)));
    struct stat st
    {};
    if (::fstat(table->m_fd, &st) != 0)
        return refuse(QStringLiteral("nie mogę go odczytać: %1.").arg(systemErrorText(errno)));
    if (!S_ISREG(st.st_mode))
        return refuse(QStringLiteral("to nie jest zwykły plik."));
    const qint64 size = st.st_size;

    unsigned char head[32] = {};
    if (size < 32 || ::pread(table->m_fd, head, sizeof head, 0) != ssize_t(sizeof head))
        return refuse(QStringLiteral("za krótki na tabelę dBASE (%1 bajtów).").arg(size));
    table->m_version = head[0];
    if (std::find(kVersions.begin(), kVersions.end(), head[0]) == kVersions.end())
        return refuse(QStringLiteral("to nie jest tabela dBASE (bajt wersji %1).").arg(hex(head[0])));
    const quint32 records = le32(head + 4);
    const int headerLength = le16(head + 8);
    const int recordLength = le16(head + 10);
    table->m_languageDriver = head[29];
    if (headerLength < 32 + 32 + 1 || recordLength < 2 || records > quint32(std::numeric_limits<int>::max()))
        return refuse(QStringLiteral("nagłówek tabeli jest uszkodzony (długość nagłówka %1, rekordu %2, "
                                     "rekordów %3).")
                          .arg(headerLength)
                          .arg(recordLength)
                          .arg(records));
    const qint64 needs = qint64(headerLength) + qint64(records) * recordLength;
    if (size < needs)
        return refuse(
            QStringLiteral("plik jest ucięty: nagłówek zapowiada %1 rekordów (%2 bajtów), plik ma %3 "
                           "bajtów.")
                .arg(records)
                .arg(needs)
                .arg(size));
    table->m_records = int(records);

    if (const auto page = languageDriverCodePage(table->m_languageDriver)) {
        table->m_codePage = *page;
    } else {
        if (!rule.settingError.isEmpty())
            return refuse(rule.settingError);
        if (table->m_languageDriver != 0 && !rule.forced)
            return refuse(QStringLiteral("tabela podaje nieznaną stronę kodową (bajt sterownika języka %1). "
                                         "Jeśli znasz jej stronę kodową, ustaw ją w konfig.ini: [IMPORT] "
                                         "STRONA_KODOWA=CP1250, CP852 albo MAZOVIA.")
                              .arg(hex(table->m_languageDriver)));
        table->m_codePage = rule.fallback;
    }

    SAHooks h = hooks();
    auto* file = new HookFile{table->m_fd, 0};
    t_pendingFile = file;
    t_lastError.clear();
    auto* handle = DBFOpenLL(kHookName, "rb", &h);
    if (t_pendingFile == file) { // not taken: shapelib never asked for it
        t_pendingFile = nullptr;
        delete file;
    }
    if (!handle)
        return refuse(QStringLiteral("shapelib nie otworzył tabeli%1.")
                          .arg(t_lastError.isEmpty()
                                   ? QString()
                                   : QStringLiteral(" (%1)").arg(QString::fromLocal8Bit(t_lastError))));
    table->m_handle = handle;

    const int fieldCount = handle->nFields;
    int widths = 1; // the deletion flag
    for (int i = 0; i < fieldCount; ++i)
        widths += handle->panFieldSize[i];
    if (fieldCount < 1 || widths != recordLength || handle->nRecords != table->m_records)
        return refuse(
            QStringLiteral("opis pól nie zgadza się z długością rekordu (pola %1 bajtów, rekord %2).")
                .arg(widths)
                .arg(recordLength));
    const int terminator = 32 + 32 * fieldCount;
    unsigned char end = 0;
    if (terminator >= headerLength || ::pread(table->m_fd, &end, 1, terminator) != 1 || end != 0x0D)
        return refuse(QStringLiteral("brak końca opisu pól w nagłówku (bajt 0x0D)."));

    for (const DbfNeededField& need : needed) {
        int found = -1;
        for (int i = 0; i < fieldCount && found < 0; ++i) {
            char name[XBASE_FLDNAME_LEN_READ + 1] = {};
            DBFGetFieldInfo(handle, i, name, nullptr, nullptr);
            if (need.name.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
                found = i;
        }
        if (found < 0)
            return refuse(QStringLiteral("brak pola %1.").arg(need.name));
        const char type = DBFGetNativeFieldType(handle, found);
        if (!typeHolds(need.kind, type))
            return refuse(QStringLiteral("pole %1 ma typ %2, a import potrzebuje w nim %3.")
                              .arg(need.name, QString(QLatin1Char(type)), kindNeed(need.kind)));
        table->m_fields.append(
            Field{need.name, need.kind, type, handle->panFieldOffset[found], handle->panFieldSize[found]});
    }
    return table;
}

bool DbfTable::read(int record, QList<DbfValue>* values, QString* error) const
{
    auto* handle = static_cast<DBFHandle>(m_handle);
    if (error)
        error->clear();
    t_lastError.clear();
    const char* tuple = DBFReadTuple(handle, record);
    if (!tuple) {
        if (error)
            *error =
                QStringLiteral("nie można odczytać rekordu (%1)").arg(QString::fromLocal8Bit(t_lastError));
        return true;
    }
    if (tuple[0] == '*')
        return false;
    values->clear();
    for (const Field& f : m_fields) {
        QByteArrayView raw(tuple + f.offset, f.width);
        if (const qsizetype nul = raw.indexOf('\0'); nul >= 0)
            raw = raw.first(nul);
        raw = raw.trimmed();
        DbfValue v;
        auto bad = [&](const QString& why) {
            if (error)
                *error = QStringLiteral("pole %1: %2").arg(f.name, why);
            return true;
        };
        switch (f.kind) {
        case DbfValueKind::Text: {
            int unassigned = -1;
            v.text = decodeText(raw, m_codePage, &unassigned);
            if (unassigned >= 0)
                return bad(QStringLiteral("bajt %1 nie jest znakiem strony kodowej %2")
                               .arg(hex(unassigned), codePageName(m_codePage)));
            if (const QString outside = charactersOutsideWin1250(v.text); !outside.isEmpty())
                return bad(win1250RefusalMessage(outside));
            v.isNull = false;
            break;
        }
        case DbfValueKind::Number: {
            if (raw.isEmpty())
                break;
            const QString text = QString::fromLatin1(raw);
            const auto number = Decimal::fromString(text);
            if (!number)
                return bad(QStringLiteral("„%1” nie jest liczbą").arg(decodeText(raw, m_codePage)));
            v.number = *number;
            v.isNull = false;
            break;
        }
        case DbfValueKind::Date: {
            if (raw.isEmpty() || raw == "00000000")
                break;
            const QDate date = raw.size() == 8
                                   ? QDate::fromString(QString::fromLatin1(raw), QStringLiteral("yyyyMMdd"))
                                   : QDate();
            if (!date.isValid())
                return bad(QStringLiteral("„%1” nie jest datą").arg(decodeText(raw, m_codePage)));
            v.date = date;
            v.isNull = false;
            break;
        }
        }
        values->append(v);
    }
    return true;
}

} // namespace stelmar::exchange
