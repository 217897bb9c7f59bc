#pragma once

#include "ui/base/tfrmmoja.h"

class QLabel;
class QLineEdit;

namespace stelmar::ui {

// "Zmiana hasła operatora": the logged-in operator's login and name (lblLogin, lblNazwisko), the old
// password (ebStare) and the new one twice (ebNowe1, ebNowe2). OK checks that the new ones are
// equal ("Podane nowe hasła nie są identyczne") and that the old one matches ("Podano nieprawidłowe
// stare hasło"), both under "Złe hasło", and that the new one follows the password rule; otherwise
// stores the new password's digest, commits, says so and closes with Accepted. A refusal keeps the
// window open with what was typed and focuses the field to correct.
class TfrmZmHasla : public TfrmMoja
{
    Q_OBJECT

public:
    explicit TfrmZmHasla(db::Session& session, QWidget* parent = nullptr);

    QLineEdit* oldEdit() const { return m_ebStare; }
    QLineEdit* newEdit() const { return m_ebNowe1; }
    QLineEdit* repeatEdit() const { return m_ebNowe2; }
    static QString passwordChangedText();

    // Enter in the last field is OK at once (not a move to the OK button that needs a second Enter).
    bool leavesEnterToControl(QWidget* control) const override;

public slots:
    void ok() override;
    void cancel() override;

private:
    QLabel* m_lblLogin;
    QLabel* m_lblNazwisko;
    QLineEdit* m_ebStare;
    QLineEdit* m_ebNowe1;
    QLineEdit* m_ebNowe2;
};

} // namespace stelmar::ui
