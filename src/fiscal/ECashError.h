#pragma once

#include <QString>

#include <stdexcept>

// The register drivers' exception: raised when the vendor component cannot be
// created or opened and when the register does not answer in time.
class ECashError : public std::runtime_error
{
public:
    explicit ECashError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message)
    {
    }

    const QString &message() const { return m_message; }

    static QString driverNotCreated()
    {
        return QStringLiteral("Не удалось создать объект общего драйвера ККМ!");
    }
    static QString noAnswer() { return QStringLiteral("Ответ от кассы не получен."); }

private:
    QString m_message;
};
