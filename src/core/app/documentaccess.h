#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace stelmar {

// What the main window's document entries allow an operator: whether the document screen opens,
// whether its update bar gets the Edit, Delete and Post buttons (otherwise only Cancel), whether
// new documents are refused, and the message shown instead of opening.
struct DocumentAccess
{
    bool open = false;
    bool editButtons = false;
    bool preventInsert = false;
    QString message; // set when the screen does not open
};

// The kind names the main window opens the document screen with: "WYDANIE", "ZWROT", "PRZYJECIE",
// "KOREKTA_ZAKUPU", "LIKWIDACJA", "ZUZYCIE", "Przeniesienie", "WYNAJEM".
QStringList documentEntryKinds();

// Decides from the rights the operator holds (`hasRight(n)` asks for right n; it is called at most
// once per right, as each call reads the database). Throws std::invalid_argument for another kind.
DocumentAccess documentAccess(const QString& kindName, const std::function<bool(int right)>& hasRight);

} // namespace stelmar
