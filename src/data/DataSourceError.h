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

// The layer's error texts all read alike: what went wrong, on the next line what
// was being done (when the caller says), and the engine's own words in brackets
// (when it gave any).
inline QString errorText(QString message, const QString &context, const QString &detail = QString())
{
    if (!context.isEmpty())
        message += QLatin1Char('\n') + context;
    if (!detail.isEmpty())
        message += QStringLiteral("\n(") + detail + QLatin1Char(')');
    return message;
}
