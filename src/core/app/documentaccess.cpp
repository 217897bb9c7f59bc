#include "core/app/documentaccess.h"

#include <QHash>
#include <initializer_list>
#include <stdexcept>

namespace stelmar {

namespace {

struct EntryRights
{
    const char* kind;
    std::initializer_list<int> opening; // empty: opens for everyone
    std::initializer_list<int> editing;
    int issuing; // 0: inserting is never refused
    const char* message;
};

const char* const kIssueMessage = "Użytkownik nie ma prawa do operacji na dokumencie wydania!";
const char* const kReceiptMessage = "Użytkownik nie ma prawa do operacji na dokumencie przyjęcia!";

const EntryRights kEntries[] = {
    {"WYDANIE", {9, 16, 19}, {16, 19}, 9, kIssueMessage},
    {"ZWROT", {14, 16, 20}, {16, 20}, 14, "Użytkownik nie ma prawa do operacji na dokumencie zwrotu!"},
    {"PRZYJECIE", {7, 16, 23}, {16, 23}, 7, kReceiptMessage},
    {"KOREKTA_ZAKUPU", {7, 16, 23}, {16, 23}, 7, kReceiptMessage},
    {"LIKWIDACJA", {8, 16, 21}, {16, 21}, 8, "Użytkownik nie ma prawa do operacji na dokumencie likwidacji!"},
    {"ZUZYCIE", {15, 16, 22}, {16, 22}, 15, "Użytkownik nie ma prawa do operacji na dokumencie zużycia!"},
    {"Przeniesienie", {9, 16}, {16, 24}, 0, kIssueMessage},
    {"WYNAJEM", {}, {19}, 0, ""},
};

} // namespace

QStringList documentEntryKinds()
{
    QStringList kinds;
    for (const EntryRights& e : kEntries)
        kinds << QString::fromLatin1(e.kind);
    return kinds;
}

DocumentAccess documentAccess(const QString& kindName, const std::function<bool(int right)>& hasRight)
{
    const EntryRights* entry = nullptr;
    for (const EntryRights& e : kEntries) {
        if (kindName == QLatin1String(e.kind))
            entry = &e;
    }
    if (!entry)
        throw std::invalid_argument("unknown document kind: " + kindName.toStdString());

    QHash<int, bool> asked;
    const auto has = [&](int right) {
        const auto it = asked.constFind(right);
        if (it != asked.constEnd())
            return *it;
        return asked[right] = hasRight(right);
    };
    const auto any = [&](std::initializer_list<int> rights) {
        for (int r : rights) {
            if (has(r))
                return true;
        }
        return false;
    };

    DocumentAccess access;
    if (entry->opening.size() != 0 && !any(entry->opening)) {
        access.message = QString::fromUtf8(entry->message);
        return access;
    }
    access.open = true;
    access.editButtons = any(entry->editing);
    access.preventInsert = entry->issuing != 0 && !has(entry->issuing);
    return access;
}

} // namespace stelmar
