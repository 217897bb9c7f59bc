#pragma once

#include <QString>

namespace stelmar {

// Every message box of the system goes through this interface: the program shows real boxes
// (ui/base/messages.h), tests answer them from a queue and read what was shown. It holds no widget,
// so the session (db/app/session.h) can carry it to every screen.
class Messages
{
public:
    enum class Kind { Information, Warning, Error, Question };
    enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel };
    enum class Answer { Ok, Cancel, Yes, No };

    virtual ~Messages();

    // Shows one box and returns the button pressed. An empty caption takes the kind's own caption
    // (defaultCaption). Closing the box without a button counts as its escape answer.
    virtual Answer show(Kind kind, const QString& caption, const QString& text, Buttons buttons,
                        Answer defaultAnswer) = 0;

    void information(const QString& text, const QString& caption = {});
    void warning(const QString& text, const QString& caption = {});
    void error(const QString& text, const QString& caption = {});
    // Tak / Nie; true for Tak. "Nie" is the default button.
    bool confirm(const QString& text, const QString& caption = {});
    // OK / Anuluj; true for OK.
    bool confirmOk(const QString& text, const QString& caption = {});
    // Tak / Nie / Anuluj.
    Answer askYesNoCancel(const QString& text, const QString& caption = {});

    static QString defaultCaption(Kind kind);
    // The answer of a box closed without pressing a button (Esc, the close box).
    static Answer escapeAnswer(Buttons buttons);
};

} // namespace stelmar
