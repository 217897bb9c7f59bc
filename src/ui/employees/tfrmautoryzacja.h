#pragma once

#include "ui/base/tfrmdialog.h"

class QLabel;

namespace stelmar::ui {

// "Autoryzacja": the wait for a badge. A picture, "Odczytaj kartę identyfikacyjną" and "Anuluj"
// only. It has no logic of its own: the screen that shows it closes it (accept) from its reader
// handler when a code arrives; "Anuluj" closes it without a code.
class TfrmAutoryzacja : public TfrmDialog
{
    Q_OBJECT

public:
    explicit TfrmAutoryzacja(db::Session& session, QWidget* parent = nullptr);

    QLabel* prompt() const { return m_lblTekst; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QLabel* m_lblTekst;
};

} // namespace stelmar::ui
