#pragma once

#include <QString>

class QApplication;

namespace stelmar::ui {

// The product's name as the operator knows it: the main window's caption and the title of boxes
// shown before any window exists.
QString productName();

// Sets the program up before its first window: its name (the platform adds no product name to
// every window title, which doubled the main window's caption and cut message-box titles), the
// icon theme fallback, and Qt's own Polish translations, so the file, print and standard dialogs
// speak Polish. False when the translations are not installed (the dialogs then stay in English).
bool setUpApplication(QApplication& app, const QString& applicationName);

} // namespace stelmar::ui
