#pragma once

class QLineEdit;

namespace stelmar::ui {

// Masks a password field with "*" whatever the style draws by default (the password windows tell
// the operator that asterisks appear in place of the letters).
void makePasswordEdit(QLineEdit* edit);

} // namespace stelmar::ui
