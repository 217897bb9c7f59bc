/*
 * Hides a field's text through Password echo mode and sets its mask character.
 */
#include "ui/base/passwordedit.h"

#include <QLineEdit>

namespace stelmar::ui {

void makePasswordEdit(QLineEdit* edit)
{
    edit->setEchoMode(QLineEdit::Password);
    edit->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
}

} // namespace stelmar::ui
