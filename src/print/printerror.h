#pragma once

#include <QString>
#include <stdexcept>

namespace stelmar::print {

// A printout, barcode or export that cannot be made; the message is Polish and shown to the operator.
class PrintError : public std::runtime_error
{
public:
    explicit PrintError(const QString& message)
        : std::runtime_error(message.toStdString()), m_message(message)
    {}
    QString message() const { return m_message; }

private:
    QString m_message;
};

} // namespace stelmar::print
