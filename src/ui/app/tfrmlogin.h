#pragma once

#include "ui/base/tfrmmoja.h"

class QLineEdit;

namespace stelmar::ui {

// "Logowanie do programu": the login (ebLogin, upper-cased for the look-up) and the password
// (ebHaslo). OK with a known active operator and his password sets the session's operator and
// closes with Accepted. Otherwise "Nieprawidłowa nazwa lub hasło operatora. Spróbuj ponownie!"; the
// failures are counted in the session for the whole run, and the third one closes the window with
// Rejected (the program then ends). Cancel closes with Rejected.
class TfrmLogin : public TfrmMoja
{
    Q_OBJECT

public:
    explicit TfrmLogin(db::Session& session, QWidget* parent = nullptr);

    QLineEdit* loginEdit() const { return m_ebLogin; }
    QLineEdit* passwordEdit() const { return m_ebHaslo; }

    // Enter in the last field is OK at once (not a move to the OK button that needs a second Enter).
    bool leavesEnterToControl(QWidget* control) const override;

public slots:
    void ok() override;
    void cancel() override;

private:
    QLineEdit* m_ebLogin;
    QLineEdit* m_ebHaslo;
};

} // namespace stelmar::ui
