#pragma once

#include "db/app/operators.h"

#include <QDialog>
#include <QList>

class QLineEdit;
class QLabel;

namespace stelmar::ui {

// Asked once, on a database without any administrator: who the first administrator is and the
// password they choose. There is no built-in password.
class FirstAdminDialog : public QDialog
{
    Q_OBJECT

public:
    explicit FirstAdminDialog(QWidget* parent = nullptr);

    db::NewOperator newOperator() const;
    // Empty when the entries can be accepted, else the Polish reason shown to the user.
    QString validationError() const;

    // Shows a refusal that came from storing the entries; the dialog stays open for a correction.
    void showError(const QString& error);

    void accept() override;

private:
    QLineEdit* m_login;
    QLineEdit* m_nazwisko;
    QLineEdit* m_imie;
    QLineEdit* m_haslo1;
    QLineEdit* m_haslo2;
    QLabel* m_error;
    QList<QLineEdit*> m_fields; // in the order Enter walks them
};

} // namespace stelmar::ui
