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
    }

    void bytesThatAreNotUtf8AreMarked()
    {
        int bad = 0;
        QByteArray out;
        Cp1251::appendEncodedUtf8(out, QByteArrayView("a\xD0", 2), &bad); // cut short
        Cp1251::appendEncodedUtf8(out, QByteArrayView("\xFF" "b", 2), &bad);
        QCOMPARE(out, QByteArray("a??b"));
        QCOMPARE(bad, 2);
    }
};

VZ_TEST_MAIN(TestCp1251)
#include "tst_cp1251.moc"
