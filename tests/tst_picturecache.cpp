#include "TestSupport.h"

#include "resources/Pictures.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

// Pictures are rendered from their drawings once and kept in the user's cache
// folder; later starts read them from there.
class TestPictureCache : public QObject
{
    Q_OBJECT

    static QString folder()
    {
        return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation)
               + QStringLiteral("/vantorZARNE/pictures");
    }

private slots:
    void aRenderedPictureIsKeptAsItWasDrawn()
    {
        QDir(folder()).removeRecursively();
        const QImage splash = Pictures::bitmap(170).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QCOMPARE(splash.size(), QSize(496, 369));
        const QStringList files = QDir(folder()).entryList(QDir::Files);
        QVERIFY(!files.isEmpty());
        // The splash's file holds exactly its pixels.
        const qint64 expected = 8 + qint64(496) * 369 * 4;
        QString kept;
        for (const QString &f : files)
            if (QFileInfo(folder() + QLatin1Char('/') + f).size() == expected)
                kept = folder() + QLatin1Char('/') + f;
        QVERIFY2(!kept.isEmpty(), qPrintable(files.join(QLatin1Char(' '))));
        QFile f(kept);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray data = f.readAll();
        QCOMPARE(data.left(8), QByteArray("VZPICT01"));
        for (int y = 0; y < splash.height(); y += 37)
            QCOMPARE(QByteArray(data.constData() + 8 + qsizetype(y) * 496 * 4, 496 * 4),
                     QByteArray(reinterpret_cast<const char *>(splash.constScanLine(y)), 496 * 4));
        // No part files are left behind.
        for (const QString &name : files)
            QVERIFY2(name.endsWith(QStringLiteral(".argb")), qPrintable(name));
    }

    // Every picture of a start is in the cache once the program has drawn it.
    void theToolBarIsKeptToo()
    {
        const int before = int(QDir(folder()).entryList(QDir::Files).size());
        const QIcon icon = Pictures::toolbarIcon(3);
        QVERIFY(!icon.pixmap(16, 16).isNull());
        QVERIFY(int(QDir(folder()).entryList(QDir::Files).size()) > before);
    }
};

VZ_TEST_MAIN(TestPictureCache)
#include "tst_picturecache.moc"
