#pragma once

#include <QString>
#include <exception>

// An error raised by the data-access layer. Callers show message() as the layer's
// own text.
class DataSourceError : public std::exception
{
public:
    explicit DataSourceError(QString message) : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}
    const QString &message() const noexcept { return m_message; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};
