/*
 * Reduces the convenience calls to the one virtual show(), each fixing the kind, the buttons and
 * the default answer. The notices drop the answer, the two confirmations fold it into a bool, and
 * askYesNoCancel() passes it through. The static functions give the caption of each kind and the
 * escape answer of each button set.
 */
#include "core/app/messages.h"

namespace stelmar {

Messages::~Messages() = default;

void Messages::information(const QString& text, const QString& caption)
{
    show(Kind::Information, caption, text, Buttons::Ok, Answer::Ok);
}

void Messages::warning(const QString& text, const QString& caption)
{
    show(Kind::Warning, caption, text, Buttons::Ok, Answer::Ok);
}

void Messages::error(const QString& text, const QString& caption)
{
    show(Kind::Error, caption, text, Buttons::Ok, Answer::Ok);
}

bool Messages::confirm(const QString& text, const QString& caption)
{
    // Only Yes counts as consent: closing the box gives No, its escape answer, and so false.
    return show(Kind::Question, caption, text, Buttons::YesNo, Answer::No) == Answer::Yes;
}

bool Messages::confirmOk(const QString& text, const QString& caption)
{
    return show(Kind::Question, caption, text, Buttons::OkCancel, Answer::Cancel) == Answer::Ok;
}

Messages::Answer Messages::askYesNoCancel(const QString& text, const QString& caption)
{
    // Yes is preselected here, whereas the two confirmations preselect the refusing button.
    return show(Kind::Question, caption, text, Buttons::YesNoCancel, Answer::Yes);
}

QString Messages::defaultCaption(Kind kind)
{
    switch (kind) {
    case Kind::Information:
        return QStringLiteral("Informacja");
    case Kind::Warning:
        return QStringLiteral("Ostrzeżenie");
    case Kind::Error:
        return QStringLiteral("Błąd");
    case Kind::Question:
        return QStringLiteral("Potwierdzenie");
    }
    return {};
}

Messages::Answer Messages::escapeAnswer(Buttons buttons)
{
    switch (buttons) {
    case Buttons::Ok:
        return Answer::Ok;
    case Buttons::OkCancel:
    case Buttons::YesNoCancel:
        return Answer::Cancel;
    case Buttons::YesNo:
        return Answer::No;
    }
    return Answer::Cancel;
}

} // namespace stelmar
