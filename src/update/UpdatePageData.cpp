/*
 * Turns the raw bytes of an update page into four values and judges whether they make a usable
 * announcement. ParseUpdateData first drops what follows a NUL in each chunk, then finds the
 * fields one after another in a single forward pass and converts each value as number or text. The
 * number readers accept a leading number and ignore what follows it. The remaining functions
 * compare versions and vet addresses; nothing here keeps state between calls.
 */
#include "UpdatePageData.h"

#include "platform/Cp1251.h"
#include "resources/Texts.h"

#include <QByteArray>
#include <QUrl>
#include <climits>

namespace {

// The order is part of the format: each search starts after the previous value, and the switch in
// ParseUpdateData picks the target by position in this list.
const char *const Keys[4] = {"ProgVersion", "BaseVersion", "nCount", "file"};
constexpr int ChunkSize = 511;

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Leading white space, then the longest decimal number; 0.0 when there is none.
double toReal(QByteArrayView v)
{
    qsizetype i = 0;
    while (i < v.size() && isSpace(v[i]))
        ++i;
    const qsizetype start = i;
    if (i < v.size() && (v[i] == '+' || v[i] == '-'))
        ++i;
    qsizetype digits = 0;
    while (i < v.size() && isDigit(v[i]))
        ++i, ++digits;
    if (i < v.size() && v[i] == '.') {
        ++i;
        while (i < v.size() && isDigit(v[i]))
            ++i, ++digits;
    }
    // Digits on either side of the point count, so ".5" and "5." are numbers while "+" or "."
    // alone gives 0.0.
    if (digits == 0)
        return 0.0;
    if (i < v.size() && (v[i] == 'e' || v[i] == 'E')) {
        qsizetype j = i + 1;
        if (j < v.size() && (v[j] == '+' || v[j] == '-'))
            ++j;
        // An exponent is taken only when a digit follows, so "1.5e" reads as 1.5.
        if (j < v.size() && isDigit(v[j])) {
            while (j < v.size() && isDigit(v[j]))
                ++j;
            i = j;
        }
    }
    bool ok = false;
    const double d = v.sliced(start, i - start).toByteArray().toDouble(&ok);
    return ok ? d : 0.0;
}

// Leading white space, an optional sign, decimal digits; 0 when there are none.
// Values beyond the integer range stop at its ends.
int toInteger(QByteArrayView v)
{
    qsizetype i = 0;
    while (i < v.size() && isSpace(v[i]))
        ++i;
    bool negative = false;
    if (i < v.size() && (v[i] == '+' || v[i] == '-'))
        negative = v[i++] == '-';
    long long n = 0;
    for (; i < v.size() && isDigit(v[i]); ++i) {
        n = n * 10 + (v[i] - '0');
        // Holding n at 2147483648 keeps the next multiplication within range and still lets a
        // negative value reach INT_MIN exactly.
        if (n > static_cast<long long>(INT_MAX) + 1)
            n = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative)
        return static_cast<int>(-n);
    return static_cast<int>(qMin<long long>(n, INT_MAX));
}

// The page is read in chunks of 511 bytes; text after a NUL byte is lost up to the
// end of its chunk.
QByteArray pageText(QByteArrayView raw)
{
    QByteArray text;
    text.reserve(raw.size());
    for (qsizetype at = 0; at < raw.size(); at += ChunkSize) {
        const QByteArrayView chunk = raw.sliced(at, qMin<qsizetype>(ChunkSize, raw.size() - at));
        const qsizetype nul = chunk.indexOf('\0');
        // With 1000 bytes and a NUL at 100, bytes 0 to 99 and 511 to 999 remain, joined directly.
        text.append(nul < 0 ? chunk : chunk.first(nul));
    }
    return text;
}

} // namespace

bool ParseUpdateData(QByteArrayView raw, QString &baseVersion, int &recordCount, QString &fileUrl, double &progVersion)
{
    const QByteArray text = pageText(raw);
    int stored = 0;
    qsizetype pos = 0;
    for (const char *key : Keys) {
        const QByteArray marker = QByteArray("<input type=\"hidden\" name=\"") + key + "\" value=\"";
        const qsizetype at = text.indexOf(marker, pos);
        if (at < 0)
            break;
        const qsizetype start = at + marker.size();
        const qsizetype quote = text.indexOf('"', start);
        // Without a closing quote the value is empty: it is still stored, as zero or empty text,
        // and the search ends.
        const QByteArrayView value = quote < 0 ? QByteArrayView() : QByteArrayView(text).sliced(start, quote - start);
        switch (stored) {
        case 0: progVersion = toReal(value); break;
        case 1: baseVersion = Cp1251::decode(value); break;
        case 2: recordCount = toInteger(value); break;
        default: fileUrl = Cp1251::decode(value); break;
        }
        ++stored;
        if (quote < 0)
            break;
        pos = quote + 1;
    }
    // The count is needed because a missing field leaves the caller's old value, which could pass
    // the other tests. On false, some outputs may already have changed.
    return stored == 4 && progVersion >= 0 && !baseVersion.isEmpty() && recordCount > 0 && IsFollowableAddress(fileUrl);
}

bool IsNewerProgram(double remoteProgVersion)
{
    return remoteProgVersion > ProgramVersion;
}

bool IsNewerBase(const QString &remoteBaseVersion, const QString &localBaseVersion)
{
    // QByteArray compares as unsigned bytes; a proper beginning sorts first.
    return Cp1251::encode(remoteBaseVersion) > Cp1251::encode(localBaseVersion);
}

bool IsFollowableAddress(const QString &address)
{
    const QUrl url(address);
    // A relative address such as "base.zip" is a valid QUrl but has no host.
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}
