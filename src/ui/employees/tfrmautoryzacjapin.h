#pragma once

#include "ui/base/tfrmdialog.h"

class QLabel;
class QLineEdit;

namespace stelmar::ui {

// "Autoryzacja PIN": the PIN, at most 20 characters, upper case as typed, each shown as "*".
// Setting a PIN (the employee registry) shows the repeat field as well, and OK is refused with
// "Powtórzony Pin nie jest taki sam jak wprowadzony Pin!" until both agree; entering a PIN (the
// issue confirmation) hides it. Enter presses OK. The caller reads pin() after the OK result.
class TfrmAutoryzacjaPin : public TfrmDialog
{
    Q_OBJECT

public:
    explicit TfrmAutoryzacjaPin(db::Session& session, QWidget* parent = nullptr);

    void setRepeatVisible(bool visible);
    bool repeatVisible() const;
    QString pin() const;

    QLineEdit* edPin() const { return m_edPin; }
    QLineEdit* edPin2() const { return m_edPin2; }

    bool leavesEnterToControl(QWidget* control) const override;

public slots:
    void ok() override;

protected:
    void firstShown() override;

private:
    QLabel* m_label2;
    QLineEdit* m_edPin;
    QLineEdit* m_edPin2;
};

} // namespace stelmar::ui
