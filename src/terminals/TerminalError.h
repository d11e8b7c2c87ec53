#pragma once

#include <QString>

#include <stdexcept>

// An error of a bank terminal's software (its server cannot be created, or it
// raised an error of its own). It passes through the terminal operations to
// the caller.
class TerminalError : public std::runtime_error
{
public:
    explicit TerminalError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message)
    {
    }

    const QString &message() const { return m_message; }

private:
    QString m_message;
};
