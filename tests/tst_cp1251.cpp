#include "TestSupport.h"
#include "platform/Cp1251.h"

// The code page from UTF-8 gives what it gives from the same text as a string.
class TestCp1251 : public QObject
{
    Q_OBJECT
private slots:
    void fromUtf8AsFromText_data()
    {
        QTest::addColumn<QString>("text");
        QString every;
        for (char32_t c = 1; c < 0x500; ++c)
            every += QChar(char16_t(c));
        for (int b = 0x80; b < 0x100; ++b)
            every += QChar(Cp1251::decodeByte(uchar(b)));
        QTest::newRow("every character up to U+04FF and the code page") << every;
        QTest::newRow("a name") << QStringLiteral("Щёкин-Яковлев Ёжиков, «ЛЭТИ» №5 — e-mail: a.b@c.ru");
        QTest::newRow("ascii runs") << QStringLiteral("https://staff.tu.example/~ivanov/index.html?x=1234567890");
        QTest::newRow("outside the code page") << QStringLiteral("Zoë 日本 😀 Łódź");
        QTest::newRow("empty") << QString();
        // Long texts go sixteen bytes at a time where they can: every place of a
        // letter, a space and a character outside А..я against a block's edges.
        const QString names = QStringLiteral("Иванов Иван Иванович, Щербакова Юлия Эдуардовна; ");
        for (int shift = 0; shift < 17; ++shift)
            QTest::newRow(qPrintable(QStringLiteral("names from %1").arg(shift)))
                << QString(shift, u'a') + names + names + QStringLiteral("Ёлкин ё №") + names;
        QTest::newRow("letters only")
            << QStringLiteral("абвгдеёжзийклмнопрстуфхцчшщъыьэюяАБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ").repeated(3);
        QTest::newRow("ascii and letters") << QStringLiteral("abcdefghijklmnoЯ").repeated(5);
    }
    void fromUtf8AsFromText()
    {
        QFETCH(QString, text);
        int fromText = 0;
        int fromUtf8 = 0;
        QByteArray a = "x";
        QByteArray b = "x";
        Cp1251::appendEncoded(a, text, &fromText);
        Cp1251::appendEncodedUtf8(b, text.toUtf8(), &fromUtf8);
        QCOMPARE(b, a);
        QCOMPARE(fromUtf8, fromText);

        // The same text inside a larger buffer that may be read past its end, as
        // the export reads the grid's cells: the bytes after it change nothing.
        const QByteArray utf8 = text.toUtf8();
        for (const QByteArray &after : {QByteArray(20, 'z'), QByteArray(20, '\xD0'), QByteArray("\xD0\x90\xD1")}) {
            const QByteArray buffer = utf8 + after;
            QByteArray out(utf8.size() + 16, '#');
            int bad = 0;
            char *end = Cp1251::encodeUtf8(out.data(), QByteArrayView(buffer.constData(), utf8.size()), &bad,
                                           buffer.constData() + buffer.size());
            QCOMPARE(QByteArray("x") + QByteArray(out.constData(), end - out.constData()), a);
            QCOMPARE(bad, fromText);
        }
    }

    void bytesThatAreNotUtf8AreMarked()
    {
        int bad = 0;
        QByteArray out;
        Cp1251::appendEncodedUtf8(out, QByteArrayView("a\xD0", 2), &bad); // cut short
        Cp1251::appendEncodedUtf8(out,
                                  QByteArrayView("\xFF"
                                                 "b",
                                                 2),
                                  &bad);
        QCOMPARE(out, QByteArray("a??b"));
        QCOMPARE(bad, 2);
    }

    // A broken letter among long runs of letters is marked where it stands, at
    // every place against the sixteen-byte blocks.
    void brokenBytesAmongLetters_data()
    {
        QTest::addColumn<QByteArray>("broken");
        QTest::newRow("first byte, then ascii") << QByteArray("\xD0"
                                                              "a");
        QTest::newRow("two first bytes") << QByteArray("\xD0\xD1");
        QTest::newRow("second byte alone") << QByteArray("\xB0");
        QTest::newRow("second byte out of range") << QByteArray("\xD1\xB0");
    }
    void brokenBytesAmongLetters()
    {
        QFETCH(QByteArray, broken);
        const QByteArray letters = QStringLiteral("Жёлтый Яков").toUtf8();
        for (int at = 0; at < 20; ++at) {
            const QByteArray before = QStringLiteral("Щ").repeated(at / 2).toUtf8() + QByteArray(at % 2, 'x');
            int bad = 0, expectedBad = 0;
            QByteArray out, expected;
            Cp1251::appendEncodedUtf8(out, before + broken + letters + letters, &bad);
            Cp1251::appendEncodedUtf8(expected, before, &expectedBad);
            Cp1251::appendEncodedUtf8(expected, broken, &expectedBad);
            Cp1251::appendEncodedUtf8(expected, letters + letters, &expectedBad);
            QCOMPARE(out, expected);
            QCOMPARE(bad, expectedBad);
            QVERIFY(bad > 0);
        }
    }
};

VZ_TEST_MAIN(TestCp1251)
#include "tst_cp1251.moc"
