#pragma once

#include <QString>
#include <cstring>

namespace stelmar {

// The operating system's text of an errno value, as the file helpers put it into their messages.
inline QString systemErrorText(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

// Sets an optional out-parameter for a Polish error message.
inline void setErrorText(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

} // namespace stelmar
