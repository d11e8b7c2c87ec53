#pragma once

#include <QString>

#include <stdexcept>

// An error a vendor component raises out of a call (what an automation
// object reports as an exception), as opposed to a result code.
class ComponentError : public std::runtime_error
{
public:
    explicit ComponentError(const QString &description)
        : std::runtime_error(description.toStdString()), m_description(description)
    {
    }

    const QString &description() const { return m_description; }

private:
    QString m_description;
};
