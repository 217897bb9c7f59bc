#pragma once

#include "core/app/messages.h"

class QWidget;

namespace stelmar::ui {

// The program's message boxes: QMessageBox with the system's Polish buttons "Tak", "Nie",
// "Anuluj" and "OK", shown over the given window or, without one, over the active window.
class BoxMessages : public Messages
{
public:
    explicit BoxMessages(QWidget* parent = nullptr) : m_parent(parent) {}
    Answer show(Kind kind, const QString& caption, const QString& text, Buttons buttons,
                Answer defaultAnswer) override;

    static QString buttonText(Answer answer);

private:
    QWidget* m_parent;
};

} // namespace stelmar::ui
