#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// The Windows-1251 code page, which the directory's exports and its sort order use.
namespace Cp1251 {

// Byte for a character, or -1 when the code page cannot hold it.
int encodeChar(char16_t c);
char16_t decodeByte(unsigned char b);

// Encodes text; characters the code page cannot hold become '?', and their number
// is added to *unencodable when given.
QByteArray encode(QStringView text, int *unencodable = nullptr);
void appendEncoded(QByteArray &out, QStringView text, int *unencodable = nullptr);
// The same from UTF-8, without making a string; a byte that is not UTF-8 counts as
// a character the code page cannot hold.
void appendEncodedUtf8(QByteArray &out, QByteArrayView utf8, int *unencodable = nullptr);
// Writes the encoding of utf8 at out, which has room for utf8.size() bytes; returns
// the end of what was written. Given readableEnd (past the text, in the same buffer),
// short texts are read in blocks up to there, and then out needs 16 bytes of room
// more.
char *encodeUtf8(char *out, QByteArrayView utf8, int *unencodable = nullptr, const char *readableEnd = nullptr);
QString decode(QByteArrayView bytes);

} // namespace Cp1251
