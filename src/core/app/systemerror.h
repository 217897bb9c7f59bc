#pragma once

#include <QString>

namespace stelmar {

// The reason of a failed system call (errno) in Polish, whatever the locale of the workstation:
// "brak miejsca na dysku", "brak uprawnień", ... The system's own text for codes without one.
QString systemErrorText(int code);

// Sets an optional out-parameter for a Polish error message.
inline void setErrorText(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

} // namespace stelmar
