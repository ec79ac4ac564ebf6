/*
 * Checks SettingsRecord against the profile storage itself: what it holds with nothing stored,
 * which bytes it writes, what it does with a stored value of another length, and that a failed
 * write returns false. init() removes the stored settings before each test, so the tests do not
 * depend on their order. The last test covers the site addresses, which come from Profile and can
 * be replaced by a stored option.
 */
#include "TestSupport.h"
#include "core/SettingsRecord.h"
#include "platform/Profile.h"

#include <QDir>
#include <QFile>
#include <QSettings>

// The settings record in the profile: layout, defaults, refused sizes, failures.
class TestSettings : public QObject
{
    Q_OBJECT

    static void store(const QByteArray &bytes)
    {
        // Writes the raw bytes under the record's own key, bypassing SettingsRecord, so that
        // lengths its write() does not produce can be stored.
        QSettings s(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Tesmaro"),
                    QStringLiteral("vantor ZARNE"));
        s.setValue(Profile::SettingsKey, bytes);
    }

private slots:
    void init() { TestSupport::removeSettings(); }

    void defaultsWithoutARecord()
    {
        SettingsRecord r;
        // A failed read() must still leave a usable record, with the defaults in place.
        QVERIFY(!r.read());
        QCOMPARE(r.autoCheck, 1);
        QCOMPARE(r.checkProgramVersion, 1);
        QCOMPARE(r.archiveOldBase, 1);
        QCOMPARE(r.hideBanner, 0);
        QCOMPARE(r.hideReminder, 0);
        QCOMPARE(r.lastUpdateYear, 0);
        for (int w : r.columnWidth)
            QCOMPARE(w, 0);
    }

    void roundTripAndLayout()
    {
        SettingsRecord r;
        // A different width for each column, 100, 101 and so on, makes a shifted or swapped column
        // visible; column 12 must come back as 112.
        for (int i = 0; i < SettingsRecord::ColumnCount; ++i)
            r.columnWidth[i] = 100 + i;
        r.hideBanner = 1;
        r.lastUpdateYear = 2026;
        r.lastUpdateMonth = 12;
        r.lastUpdateDay = 31;
        r.autoCheck = 0;
        r.checkProgramVersion = 1;
        r.archiveOldBase = 0;
        QVERIFY(r.write());
        QVERIFY(QFile::exists(TestSupport::settingsFile()));

        const QByteArray bytes = r.toBytes();
        QCOMPARE(bytes.size(), 84);
        // 21 little-endian integers, no header.
        QCOMPARE(bytes.mid(0, 4), QByteArray::fromHex("64000000"));
        QCOMPARE(bytes.mid(52, 4), QByteArray::fromHex("01000000"));
        // Byte 60 starts the sixteenth integer: ea 07 with the low byte first is 0x07ea, or 2026.
        // Byte 68 starts the eighteenth, 0x1f, or 31.
        QCOMPARE(bytes.mid(60, 4), QByteArray::fromHex("ea070000"));
        QCOMPARE(bytes.mid(68, 4), QByteArray::fromHex("1f000000"));

        SettingsRecord back;
        QVERIFY(back.read());
        QCOMPARE(back.toBytes(), bytes);
        QCOMPARE(back.columnWidth[12], 112);
        QCOMPARE(back.autoCheck, 0);
    }

    void otherSizesAreIgnored_data()
    {
        QTest::addColumn<int>("size");
        QTest::newRow("80") << 80;
        QTest::newRow("88") << 88;
        QTest::newRow("0") << 0;
    }
    void otherSizesAreIgnored()
    {
        QFETCH(int, size);
        // One integer short, one too many, and empty. Had any of the 0x01 bytes been taken over,
        // the first width would be 0x01010101 instead of 0.
        store(QByteArray(size, '\x01'));
        SettingsRecord r;
        QVERIFY(!r.read());
        QCOMPARE(r.columnWidth[0], 0);
        QCOMPARE(r.hideBanner, 0);
        QCOMPARE(r.autoCheck, 1);
        // The next write replaces it with a valid record.
        QVERIFY(r.write());
        SettingsRecord again;
        QVERIFY(again.read());
    }

    void writeFailureIsReported()
    {
        // A folder where the settings file should be: the profile cannot be written.
        QDir().mkpath(TestSupport::settingsFile());
        SettingsRecord r;
        r.setDefaults();
        QVERIFY(!r.write());
        QDir(TestSupport::settingsFile()).removeRecursively();
    }

    void authorSiteAddress()
    {
        QCOMPARE(Profile::authorSiteAddress(), QStringLiteral("https://tesmaro.example"));
        QCOMPARE(Profile::programPageAddress(), QStringLiteral("https://tesmaro.example/programs/vantor_ZARNE/"));
        QCOMPARE(Profile::referralAddress(), QStringLiteral("https://tesmaro.example?ref=vzarne"));
        {
            // The inner block destroys this object, which writes out the change before the address
            // is read again.
            QSettings s(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Tesmaro"),
                        QStringLiteral("vantor ZARNE"));
            s.setValue(QStringLiteral("Options/authorSiteAddress"), QStringLiteral("http://127.0.0.1:8080/"));
        }
        // The stored address ends in a slash, and the joined one must not contain two.
        QCOMPARE(Profile::programPageAddress(), QStringLiteral("http://127.0.0.1:8080/programs/vantor_ZARNE/"));
    }
};

VZ_TEST_MAIN(TestSettings)
#include "tst_settings.moc"
