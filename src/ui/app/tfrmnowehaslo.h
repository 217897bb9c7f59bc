#pragma once

#include "db/app/session.h"
#include "ui/base/tfrmmoja.h"

class QLineEdit;

namespace stelmar::ui {

// "Ustalenie hasła operatora": an operator whose stored password is empty (an older database)
// chooses one before he gets in: the new password twice (ebNowe1, ebNowe2), the same rule as
// everywhere (passwordRuleError). OK stores its digest, commits and closes with Accepted; a refusal
// is shown and the window stays open. Cancel closes with Rejected (the operator is not logged in).
class TfrmNoweHaslo : public TfrmMoja
{
    Q_OBJECT

public:
    TfrmNoweHaslo(db::Session& session, const db::SessionOperator& oper, QWidget* parent = nullptr);

    QLineEdit* newEdit() const { return m_ebNowe1; }
    QLineEdit* repeatEdit() const { return m_ebNowe2; }

public slots:
    void ok() override;
    void cancel() override;

private:
    db::SessionOperator m_oper;
    QLineEdit* m_ebNowe1;
    QLineEdit* m_ebNowe2;
};

} // namespace stelmar::ui
