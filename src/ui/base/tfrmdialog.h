#pragma once

#include "ui/base/basescreen.h"

class QFrame;
class QPushButton;

namespace stelmar::ui {

// A plain dialog: the screen's fields inside a bevel frame (bvlFrame), OK (btnOK) and Cancel
// (btnAnuluj) centred under it. Cancel closes the screen; OK is the concrete screen's own action
// (by default it closes with the OK result). Transactions are the concrete screen's business.
class TfrmDialog : public BaseScreen
{
    Q_OBJECT

public:
    explicit TfrmDialog(db::Session& session, QWidget* parent = nullptr);

    QFrame* frame() const { return m_bvlFrame; } // the screen's fields go here
    QPushButton* okButton() const { return m_btnOK; }
    QPushButton* cancelButton() const { return m_btnAnuluj; }

public slots:
    virtual void ok();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeButtons();

    QFrame* m_bvlFrame;
    QPushButton* m_btnOK;
    QPushButton* m_btnAnuluj;
};

} // namespace stelmar::ui
