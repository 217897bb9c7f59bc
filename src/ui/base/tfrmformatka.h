#pragma once

#include "ui/base/basescreen.h"

class QPushButton;

namespace stelmar::ui {

// A dialog with OK (btnOK) and Cancel (btnCancel) centred at the bottom and the screen's fields
// above them (mainPanel). Cancel closes the screen; OK is the concrete screen's own action (by
// default it closes with the OK result). Transactions are the concrete screen's business.
class TfrmFormatka : public BaseScreen
{
    Q_OBJECT

public:
    explicit TfrmFormatka(db::Session& session, QWidget* parent = nullptr);

    QWidget* mainPanel() const { return m_pnlMain; }
    QPushButton* okButton() const { return m_btnOK; }
    QPushButton* cancelButton() const { return m_btnCancel; }

public slots:
    virtual void ok();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeButtons();

    QWidget* m_pnlMain;
    QPushButton* m_btnOK;
    QPushButton* m_btnCancel;
};

// The bottom strip of TfrmFormatka and TfrmFormatkaKar: the buttons stand `kBottomStrip` - 10 pixels
// above the bottom edge, the fields fill what is above the strip.
inline constexpr int kBottomStrip = 45;

} // namespace stelmar::ui
