/*
 * Answers which document kinds the main window can open and what an operator's rights permit for
 * one of them, using only main entries of the kind table, so any kind left out by
 * documentEntryKinds() makes documentAccess() throw.
 */
#include "core/app/documentaccess.h"

#include "core/documents/documentkinds.h"

#include <QHash>
#include <stdexcept>

namespace stelmar {

using documents::DocumentKind;
using documents::documentKinds;

QStringList documentEntryKinds()
{
    QStringList kinds;
    for (const DocumentKind& k : documentKinds()) {
        if (k.mainEntry)
            kinds << k.name;
    }
    return kinds;
}

DocumentAccess documentAccess(const QString& kindName, const std::function<bool(int right)>& hasRight)
{
    const DocumentKind* kind = documents::findDocumentKind(kindName);
    if (!kind || !kind->mainEntry)
        throw std::invalid_argument("unknown document kind: " + kindName.toStdString());

    // Keeps refusals as well as grants, since the three rights checks below may name the same
    // right.
    QHash<int, bool> asked;
    const auto has = [&](int right) {
        const auto it = asked.constFind(right);
        if (it != asked.constEnd())
            return *it;
        return asked[right] = hasRight(right);
    };
    const auto any = [&](const QList<int>& rights) {
        for (int r : rights) {
            if (has(r))
                return true;
        }
        return false;
    };

    DocumentAccess access;
    // any() is false for an empty list, so a kind without openRights needs its own test to open
    // for everybody.
    if (!kind->openRights.isEmpty() && !any(kind->openRights)) {
        access.message = kind->refusal;
        return access;
    }
    access.open = true;
    access.editButtons = any(kind->editButtonRights);
    // A createRight of 0 means that inserting needs no right.
    access.preventInsert = kind->createRight != 0 && !has(kind->createRight);
    return access;
}

} // namespace stelmar
