/*
 * Checks the program's pictures by their pixels: numbered bitmaps, toolbar icons, row markers, the
 * application icon, and the icon and desktop files kept in the source tree. Pictures come from the
 * Pictures functions, argb() brings them to one image format, and small helpers then count visible
 * pixels and colours, average differences or find the strongest contrast. Tests with a _data
 * function run once per row it adds. The application palette is shared state that one test changes
 * and puts back itself. The last test lays the pictures out on a sheet, saves it and compares the
 * file with what was painted.
 */
#include "Contrast.h"
#include "TestSupport.h"
#include "resources/CommandIds.h"
#include "resources/Pictures.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontInfo>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QScopeGuard>
#include <QSet>
#include <QToolBar>
#include <cmath>

namespace {

// The source tree, for the files that are installed beside the program.
QString sourcePath(const QString &relative)
{
    // The path starts from this source file's folder as the compiler saw it and goes one folder
    // up, so the source tree must still be there when the test runs.
    return QFileInfo(QStringLiteral(__FILE__)).absolutePath() + QStringLiteral("/../") + relative;
}

QImage argb(const QPixmap &pm)
{
    // Images of different formats do not compare equal, and this format stores colours not
    // multiplied by alpha, so pixels can be compared directly.
    return pm.toImage().convertToFormat(QImage::Format_ARGB32);
}

int visiblePixels(const QImage &image)
{
    // Even the faintest edge pixel counts, as long as its alpha is above 0.
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
    return n;
}

int distinctColours(const QImage &image)
{
    // The set holds whole ARGB values, so one colour at two opacities counts as two, and clear
    // ground counts as a colour of its own.
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            colours.insert(image.pixel(x, y));
    return int(colours.size());
}

// Mean difference per channel (0..255) between two images of one size.
double meanDifference(const QImage &a, const QImage &b)
{
    // Both images must have the same size, because a's width and height drive the loops that read
    // b. Alpha counts like a colour channel: opaque black against opaque white gives (3 * 255 + 0)
    // / 4 = 191.25.
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            sum += qAbs(qRed(p) - qRed(q)) + qAbs(qGreen(p) - qGreen(q)) + qAbs(qBlue(p) - qBlue(q))
                   + qAbs(qAlpha(p) - qAlpha(q));
        }
    return sum / (4.0 * a.width() * a.height());
}

QMap<QString, QString> readDesktopEntry(const QString &path)
{
    QMap<QString, QString> entry;
    QFile f(path);
    // A file that cannot be opened gives an empty map, so the caller's first comparison of a value
    // fails instead of being skipped.
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return entry;
    bool inEntry = false;
    while (!f.atEnd()) {
        const QString line = QString::fromUtf8(f.readLine()).trimmed();
        // Each group header switches reading on or off, so keys of other groups cannot overwrite
        // those of the main one. A line is split at its first equals sign and later ones stay in
        // the value: "A=b=c" gives key "A" and value "b=c".
        if (line.startsWith(QLatin1Char('[')))
            inEntry = line == QStringLiteral("[Desktop Entry]");
        else if (inEntry && line.contains(QLatin1Char('=')) && !line.startsWith(QLatin1Char('#')))
            entry.insert(line.section(QLatin1Char('='), 0, 0), line.section(QLatin1Char('='), 1));
    }
    return entry;
}

// The strongest contrast of a picture's opaque pixels against a colour.
double strongestContrast(const QImage &picture, const QColor &against)
{
    // A contrast ratio is lowest at 1.0, for equal colours, and that is also the result for a
    // picture without opaque pixels. Translucent pixels are left out because what they look like
    // depends on what lies beneath.
    double strongest = 1.0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (qAlpha(picture.pixel(x, y)) == 255)
                strongest = std::max(strongest, contrast(picture.pixelColor(x, y), against));
    return strongest;
}

// Three tests walk this list. A size added here also needs an installed PNG and a wider icon strip
// in contactSheet(), whose width is written out as a sum.
const int installedIconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

} // namespace

// The class has no fields, so the tests do not depend on each other's results or order.
class TestPictures : public QObject
{
    Q_OBJECT
private slots:
    void bitmapHasItsSize_data();
    void bitmapHasItsSize();
    void unknownNumbersHaveNoPicture();
    void sharpOnDenseScreens_data();
    void sharpOnDenseScreens();
    void toolbarStripHoldsEighteenImages();
    void toolbarIconsFollowTheCommandBar_data();
    void toolbarIconsFollowTheCommandBar();
    void rowMarkersAreTransparentOnWhite();
    void disabledToolbarPicturesTakeThePalette_data();
    void disabledToolbarPicturesTakeThePalette();
    void textOfThePicturesIsDrawn();
    void applicationIconAtEverySize();
    void installedIconsMatchTheDrawing();
    void desktopEntryDescribesTheProgram();
    void contactSheet();
};

void TestPictures::bitmapHasItsSize_data()
{
    // The id selects the picture, size is its size at 1×, and minColours is the least number of
    // distinct colours that still counts as a real drawing.
    QTest::addColumn<int>("id");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("minColours");
    // The strip is 18 images of 16 pixels side by side, which makes 288.
    QTest::newRow("128 tool bar") << 128 << QSize(288, 16) << 20;
    // the marker is drawn on whole pixels in one colour on white
    QTest::newRow("144 row markers") << 144 << QSize(10, 12) << 2;
    QTest::newRow("145 filter header") << 145 << QSize(359, 109) << 20;
    QTest::newRow("155 banner") << 155 << QSize(163, 26) << 20;
    QTest::newRow("161 installation icon") << 161 << QSize(32, 32) << 10;
    QTest::newRow("163 about header") << 163 << QSize(300, 95) << 20;
    QTest::newRow("170 splash") << 170 << QSize(496, 369) << 20;
    QTest::newRow("175 about side") << 175 << QSize(70, 68) << 10;
}

void TestPictures::bitmapHasItsSize()
{
    QFETCH(int, id);
    QFETCH(QSize, size);
    QFETCH(int, minColours);
    const QPixmap pm = Pictures::bitmap(id);
    QVERIFY(!pm.isNull());
    QCOMPARE(pm.size(), size);
    // At ratio 1.0 the pixel size and the logical size agree, so the same value can be checked
    // against bitmapSize() as well.
    QCOMPARE(pm.devicePixelRatio(), 1.0);
    QCOMPARE(Pictures::bitmapSize(id), size);
    // A real drawing, not an empty or one-colour placeholder.
    const QImage image = argb(pm);
    // More than a tenth of the area must show: over 12 pixels for the 10 by 12 markers, over 18302
    // for the 496 by 369 splash.
    QVERIFY(visiblePixels(image) > image.width() * image.height() / 10);
    QVERIFY2(distinctColours(image) >= minColours, qPrintable(QString::number(distinctColours(image))));
}

void TestPictures::unknownNumbersHaveNoPicture()
{
    // Some of these lie right beside numbers that do exist, such as 129 after 128 and 162 after
    // 161, so a lookup that is off by one shows up here.
    for (int id : {0, 100, 129, 162, 999, -1}) {
        QVERIFY(Pictures::bitmap(id).isNull());
        QVERIFY(Pictures::bitmap(id, 2.0).isNull());
        QVERIFY(Pictures::bitmapSize(id).isEmpty());
    }
    QVERIFY(Pictures::icon(999).isNull());
    QVERIFY(Pictures::toolbarIcon(-1).isNull());
    // Indexes start at 0, so the count itself is the first index past the end.
    QVERIFY(Pictures::toolbarIcon(Pictures::ToolbarImageCount).isNull());
    QVERIFY(Pictures::rowMarker(Pictures::RowMarkerCount).isNull());
}

void TestPictures::sharpOnDenseScreens_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<qreal>("ratio");
    for (int id : {128, 144, 145, 155, 161, 163, 170, 175}) {
        // addRow() builds the row's name in the manner of printf, which gives each picture and
        // ratio a name of its own in the report.
        QTest::addRow("%d at 2", id) << id << qreal(2.0);
        QTest::addRow("%d at 1.5", id) << id << qreal(1.5);
    }
}

void TestPictures::sharpOnDenseScreens()
{
    QFETCH(int, id);
    QFETCH(qreal, ratio);
    const QPixmap dense = Pictures::bitmap(id, ratio);
    const QSize logical = Pictures::bitmapSize(id);
    QCOMPARE(dense.devicePixelRatio(), ratio);
    // Half pixels round up. The 359 by 109 filter header at 1.5 would be 538.5 by 163.5 and must
    // come out as 539 by 164.
    QCOMPARE(dense.size(), QSize(qRound(logical.width() * ratio), qRound(logical.height() * ratio)));
    // Dividing the rounded size by the ratio must lead back to the logical one: 539 / 1.5 is
    // 359.33, which rounds to 359.
    QCOMPARE(dense.deviceIndependentSize().toSize(), logical);
    // The same picture, only finer: brought down to 1× it is close to the 1× one.
    const QImage down = argb(dense).scaled(logical, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // Some difference is expected, since scaling down smooths edges differently from drawing at
    // 1×. A mean of 16 out of 255 leaves room for that but not for a shifted or different picture.
    const double diff = meanDifference(down, argb(Pictures::bitmap(id)));
    QVERIFY2(diff < 16.0, qPrintable(QString::number(diff)));
}

void TestPictures::toolbarStripHoldsEighteenImages()
{
    const QImage strip = argb(Pictures::bitmap(128));
    QCOMPARE(strip.size(), QSize(16 * 18, 16));
    QList<QImage> images;
    for (int i = 0; i < 18; ++i) {
        const QImage one = strip.copy(i * 16, 0, 16, 16);
        // Of the 256 pixels in a square at least 30 must be visible. The clear ground counts as
        // one colour, so asking for three below means at least two inside the shape.
        QVERIFY2(visiblePixels(one) >= 30, qPrintable(QStringLiteral("image %1 is nearly blank").arg(i)));
        QVERIFY2(distinctColours(one) >= 3, qPrintable(QStringLiteral("image %1 is one flat shape").arg(i)));
        // The icon the command bar uses is the same image.
        QCOMPARE(argb(Pictures::toolbarIcon(i).pixmap(QSize(16, 16), 1.0)), one);
        images << one;
    }
    // Each pair is compared once, with j starting after i, which makes 18 * 17 / 2 = 153
    // comparisons. Two images must differ in 12 pixels or more.
    for (int i = 0; i < 18; ++i)
        for (int j = i + 1; j < 18; ++j) {
            int differing = 0;
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 16; ++x)
                    differing += images[i].pixel(x, y) != images[j].pixel(x, y) ? 1 : 0;
            QVERIFY2(differing >= 12, qPrintable(QStringLiteral("images %1 and %2 look alike").arg(i).arg(j)));
        }
    // Nothing may spill over a neighbour: every image keeps a transparent corner.
    for (int i = 0; i < 18; ++i) {
        const QImage one = images[i];
        const bool someCornerClear = qAlpha(one.pixel(0, 0)) == 0 || qAlpha(one.pixel(15, 0)) == 0
                                     || qAlpha(one.pixel(0, 15)) == 0 || qAlpha(one.pixel(15, 15)) == 0;
        QVERIFY2(someCornerClear, qPrintable(QString::number(i)));
    }
}

void TestPictures::toolbarIconsFollowTheCommandBar_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<int>("index");
    // The position in this array is the expected image index in the strip: Filter is 0, Cut is 2
    // and AppAbout is 17. Reordering the strip means reordering this list too.
    const int order[] = {Cmd::Filter,  Cmd::Find,       Cmd::Cut,          Cmd::Copy,     Cmd::Paste,   Cmd::Undo,
                         Cmd::Redo,    Cmd::Print,      Cmd::PrintPreview, Cmd::FirstRow, Cmd::PrevRow, Cmd::NextRow,
                         Cmd::LastRow, Cmd::DeleteRows, Cmd::AddRow,       Cmd::ShowAll,  Cmd::Update,  Cmd::AppAbout};
    for (int i = 0; i < 18; ++i)
        QTest::addRow("%d", order[i]) << order[i] << i;
    // An index of -1 stands for a command without a picture, and such a command must also get a
    // null icon.
    QTest::newRow("settings has none") << int(Cmd::Settings) << -1;
    QTest::newRow("exit has none") << int(Cmd::AppExit) << -1;
}

void TestPictures::toolbarIconsFollowTheCommandBar()
{
    QFETCH(int, command);
    QFETCH(int, index);
    QCOMPARE(Pictures::toolbarIndex(command), index);
    const QIcon icon = Pictures::commandIcon(command);
    // Index and icon have to agree: a null icon exactly when there is no index.
    QCOMPARE(icon.isNull(), index < 0);
    if (index >= 0) {
        QCOMPARE(argb(icon.pixmap(QSize(16, 16), 1.0)), argb(Pictures::bitmap(128)).copy(index * 16, 0, 16, 16));
        // A dense screen gets the drawing rendered for it, not a blown-up 16.
        const QPixmap twice = icon.pixmap(QSize(16, 16), 2.0);
        QCOMPARE(twice.size(), QSize(32, 32));
        // At ratio 2 the strip's squares are 32 pixels wide, so image 3 starts at x = 96 instead
        // of 48.
        QCOMPARE(argb(twice), argb(Pictures::bitmap(128, 2.0)).copy(index * 32, 0, 32, 32));
    }
}

void TestPictures::rowMarkersAreTransparentOnWhite()
{
    const QImage bitmap = argb(Pictures::bitmap(144));
    // The bitmap with its white ground is the reference, and the markers must be the same pixels
    // with the white taken out.
    const QImage markers = argb(Pictures::rowMarkers());
    QCOMPARE(Pictures::rowMarkers().deviceIndependentSize().toSize(), QSize(10, 12));
    QCOMPARE(markers.size(), bitmap.size());

    int white = 0, drawn = 0;
    for (int y = 0; y < bitmap.height(); ++y)
        for (int x = 0; x < bitmap.width(); ++x) {
            const QRgb b = bitmap.pixel(x, y);
            QCOMPARE(qAlpha(b), 255); // the resource itself is an opaque bitmap
            // The mask drops the alpha byte, so only pure white becomes transparent. All other
            // pixels must keep their exact value.
            if ((b & 0xFFFFFF) == 0xFFFFFF) {
                ++white;
                QCOMPARE(qAlpha(markers.pixel(x, y)), 0);
            } else {
                ++drawn;
                QCOMPARE(markers.pixel(x, y), b);
            }
        }
    // Without these counts the loop would also pass on a picture that is all white or has no white
    // at all.
    QVERIFY(white > 0);
    QVERIFY2(drawn >= 20, qPrintable(QString::number(drawn)));
    QCOMPARE(qAlpha(markers.pixel(0, 0)), 0);

    // On a selected (or blank, RGB 117, 140, 197) row no white rim is left around the marker.
    for (const QColor &background : {QColor(117, 140, 197), QColor(48, 140, 198)}) {
        // The marker is painted over a row of each colour. Both backgrounds have a red far below
        // 250, so a pixel with red and green both at 250 or more could only be white left from the
        // marker's ground.
        QImage row(markers.size(), QImage::Format_ARGB32);
        row.fill(background);
        QPainter p(&row);
        p.drawPixmap(0, 0, Pictures::rowMarker(0));
        p.end();
        for (int y = 0; y < row.height(); ++y)
            for (int x = 0; x < row.width(); ++x)
                QVERIFY(qRed(row.pixel(x, y)) < 250 || qGreen(row.pixel(x, y)) < 250);
    }
    // The strip holds a single marker, so marker 0 is the whole 10 by 12 picture.
    QCOMPARE(argb(Pictures::rowMarker(0)), markers.copy(0, 0, 10, 12));
}

// A disabled command's picture is a faint shape drawn from the palette, light or
// dark: it stands out from the button no more than disabled text does, far less
// than the enabled picture.
void TestPictures::disabledToolbarPicturesTakeThePalette_data()
{
    QTest::addColumn<QPalette>("palette");
    // The two colours are the button and the window. Qt works out the remaining roles from them,
    // the disabled text included.
    QTest::newRow("light") << QPalette(QColor(0xEF, 0xEF, 0xEF), QColor(0xEF, 0xEF, 0xEF));
    QTest::newRow("dark") << QPalette(QColor(0x3A, 0x3C, 0x40), QColor(0x2D, 0x2F, 0x33));
}

void TestPictures::disabledToolbarPicturesTakeThePalette()
{
    QFETCH(QPalette, palette);
    const QPalette before = QGuiApplication::palette();
    // A failed check returns from the function at once, so the old palette is put back by a guard
    // and not by a last line that might not be reached.
    const auto restore = qScopeGuard([&] { QApplication::setPalette(before); });
    QApplication::setPalette(palette);
    const QColor ground = palette.color(QPalette::Disabled, QPalette::Button);
    // The contrast of disabled text on a button is the upper limit for the disabled pictures
    // below.
    const double textContrast = contrast(palette.color(QPalette::Disabled, QPalette::ButtonText), ground);
    for (int i = 0; i < Pictures::ToolbarImageCount; ++i) {
        const QIcon icon = Pictures::toolbarIcon(i);
        const QImage enabled = argb(icon.pixmap(QSize(16, 16), 1.0, QIcon::Normal));
        const QImage disabled = argb(icon.pixmap(QSize(16, 16), 1.0, QIcon::Disabled));
        const QString what = QStringLiteral("image %1").arg(i);
        QCOMPARE(disabled.size(), enabled.size());
        // The same shape.
        QCOMPARE(visiblePixels(disabled), visiblePixels(enabled));
        // The faint picture has to fall into a band: no stronger than disabled text, with 0.01 for
        // rounding, yet above 1.1 so that it can still be seen.
        const double faint = strongestContrast(disabled, ground);
        QVERIFY2(faint <= textContrast + 0.01,
                 qPrintable(QStringLiteral("%1: %2 > %3").arg(what).arg(faint).arg(textContrast)));
        QVERIFY2(faint > 1.1, qPrintable(what)); // still there
        const double strong = strongestContrast(enabled, ground);
        QVERIFY2(strong > faint, qPrintable(what));
        // Contrast looks only at the strongest pixel, so this adds that the two pictures differ as
        // a whole.
        QVERIFY2(meanDifference(enabled, disabled) >= 5.0, qPrintable(what));
        // Every shade lies between the button and the disabled text.
        const QColor ink = palette.color(QPalette::Disabled, QPalette::ButtonText);
        // The text may be darker or lighter than the button, depending on the palette, so the two
        // ends are sorted first. One step of slack on either side covers rounding.
        const auto between = [](int v, int a, int b) { return v >= std::min(a, b) - 1 && v <= std::max(a, b) + 1; };
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                const QColor c = disabled.pixelColor(x, y);
                if (c.alpha() < 128) // the edge's faint pixels hold too little colour to tell
                    continue;
                QVERIFY2(between(c.red(), ground.red(), ink.red()) && between(c.green(), ground.green(), ink.green())
                             && between(c.blue(), ground.blue(), ink.blue()),
                         qPrintable(QStringLiteral("%1 at %2,%3: %4").arg(what).arg(x).arg(y).arg(c.name())));
            }
    }
    // In the command bar the disabled buttons show those pictures.
    QToolBar bar;
    bar.setIconSize(QSize(16, 16));
    // Two buttons with the same picture differ only in being enabled, so a difference between the
    // grabs comes from that state.
    QAction *on = bar.addAction(Pictures::toolbarIcon(3), QString());
    QAction *off = bar.addAction(Pictures::toolbarIcon(3), QString());
    off->setEnabled(false);
    bar.adjustSize();
    const QImage onShown = bar.widgetForAction(on)->grab().toImage();
    const QImage offShown = bar.widgetForAction(off)->grab().toImage();
    // The style paints the button's ground, so the reference is read from the corner of the grab
    // and not from the palette.
    const QColor background = offShown.pixelColor(0, 0);
    QVERIFY(strongestContrast(offShown, background)
            <= contrast(palette.color(QPalette::Disabled, QPalette::ButtonText), background) + 0.05);
    // The enabled button must stand out by a clear margin of 1.5, not just by a rounding
    // difference.
    QVERIFY(strongestContrast(onShown, background) > strongestContrast(offShown, background) + 1.5);
}

void TestPictures::textOfThePicturesIsDrawn()
{
    // The pictures' texts are set in DejaVu Sans; without it they would come out
    // in whatever font stands in.
    QCOMPARE(QFontInfo(QFont(QStringLiteral("DejaVu Sans"))).family(), QStringLiteral("DejaVu Sans"));

    // The banner's name "Tesmaro" is white on dark blue at its left.
    const QImage banner = argb(Pictures::bitmap(155));
    // The area is 60 by 16 pixels, so more than 60 of 960 must be nearly white. On dark blue a
    // high red value can only come from the lettering.
    int whiteInName = 0;
    for (int y = 4; y < 20; ++y)
        for (int x = 6; x < 66; ++x)
            whiteInName += qRed(banner.pixel(x, y)) > 230 && qBlue(banner.pixel(x, y)) > 230 ? 1 : 0;
    QVERIFY2(whiteInName > 60, qPrintable(QString::number(whiteInName)));
    // and the invitation right of it is light on the same blue
    int lightInInvitation = 0;
    for (int y = 4; y < 20; ++y)
        for (int x = 76; x < 150; ++x)
            lightInInvitation += qRed(banner.pixel(x, y)) > 200 ? 1 : 0;
    QVERIFY2(lightInInvitation > 30, qPrintable(QString::number(lightInInvitation)));
}

void TestPictures::applicationIconAtEverySize()
{
    const QIcon icon = Pictures::appIcon();
    QVERIFY(!icon.isNull());
    const QList<QSize> sizes = icon.availableSizes();
    for (int size : installedIconSizes) {
        // The size must be listed by the icon itself; the pixmap taken below is then checked for
        // having exactly that size.
        QVERIFY2(sizes.contains(QSize(size, size)), qPrintable(QString::number(size)));
        const QImage image = argb(icon.pixmap(QSize(size, size), 1.0));
        QCOMPARE(image.size(), QSize(size, size));
        // A rounded tile: clear corner, solid middle.
        QVERIFY2(qAlpha(image.pixel(0, 0)) < 32, qPrintable(QString::number(size)));
        // The middle has to be fully opaque, while the corner above may hold a trace of edge
        // smoothing, up to an alpha of 31.
        QCOMPARE(qAlpha(image.pixel(size / 2, size / 2)), 255);
    }
}

void TestPictures::installedIconsMatchTheDrawing()
{
    // The installed PNGs are renderings of the drawings, kept in the tree because the
    // install step renders nothing. VZ_UPDATE_ICONS=1 writes them afresh.
    const bool update = qEnvironmentVariableIntValue("VZ_UPDATE_ICONS") == 1;
    const QIcon icon = Pictures::appIcon();
    for (int size : installedIconSizes) {
        const QString path =
            sourcePath(QStringLiteral("src/resources/pictures/hicolor/%1x%1/vantorZARNE.png").arg(size));
        const QImage drawn = argb(icon.pixmap(QSize(size, size), 1.0));
        // In this mode the files are written and not compared, so a second run without the
        // variable is needed to check them.
        if (update) {
            // Saving an image does not create folders, so the path must exist first.
            QDir().mkpath(QFileInfo(path).absolutePath());
            QVERIFY(drawn.save(path));
            continue;
        }
        const QImage installed(path);
        QVERIFY2(!installed.isNull(), qPrintable(path));
        QCOMPARE(installed.size(), QSize(size, size));
        // The sizes were compared just before because meanDifference() needs them equal. Up to 2
        // of 255 on average is accepted, so small rendering differences do not fail the test.
        const double diff = meanDifference(installed.convertToFormat(QImage::Format_ARGB32), drawn);
        QVERIFY2(diff < 2.0, qPrintable(QStringLiteral("%1: %2; run with VZ_UPDATE_ICONS=1").arg(path).arg(diff)));
    }
    QVERIFY(QFileInfo::exists(sourcePath(QStringLiteral("src/resources/pictures/app-icon.svg"))));
}

void TestPictures::desktopEntryDescribesTheProgram()
{
    const auto entry = readDesktopEntry(sourcePath(QStringLiteral("src/resources/desktop/vantorZARNE.desktop")));
    QCOMPARE(entry.value(QStringLiteral("Type")), QStringLiteral("Application"));
    QCOMPARE(entry.value(QStringLiteral("Name")), QStringLiteral("vantor ZARNE"));
    QCOMPARE(entry.value(QStringLiteral("Exec")), QStringLiteral("vantorZARNE"));
    // Desktops look an icon up by name in the icon theme, so this value must match the base name
    // of the installed PNGs.
    QCOMPARE(entry.value(QStringLiteral("Icon")), QStringLiteral("vantorZARNE"));
    // One main category, so that menus list the program once.
    QCOMPARE(entry.value(QStringLiteral("Categories")), QStringLiteral("Education;"));
    // The values are compared as text, exactly as they stand in the file.
    QCOMPARE(entry.value(QStringLiteral("Terminal")), QStringLiteral("false"));
    const QString comment = entry.value(QStringLiteral("Comment"));
    QVERIFY(comment.contains(QStringLiteral("Справочник по преподавателям")));
}

void TestPictures::contactSheet()
{
    // Every picture at 1× and rendered for a 4× screen, side by side, for review.
    // It is written into the test's temporary folder and read back; with
    // VZ_PICTURES_SHEET=FILE it is kept in FILE for a person to look at.
    const int gap = 12;
    // Each row pairs a picture at 1× with the same one at 4×.
    QList<QPair<QPixmap, QPixmap>> rows;
    for (int id : {170, 163, 175, 145, 155, 161, 144, 128})
        rows.append({Pictures::bitmap(id), Pictures::bitmap(id, 4.0)});
    // Here the toolbar images are asked for at 24 pixels, a size the strip at 1× does not hold.
    QPixmap bar(18 * 24, 24);
    bar.fill(Qt::transparent);
    {
        // The inner block ends the painter before the pixmap is used further down.
        QPainter p(&bar);
        for (int i = 0; i < 18; ++i)
            p.drawPixmap(i * 24, 0, Pictures::toolbarIcon(i).pixmap(QSize(24, 24), 1.0));
    }
    // The eight sizes add up to 590 and the seven gaps to 84, so the strip is 674 wide. Its height
    // is that of the largest icon.
    QPixmap icons(16 + 22 + 24 + 32 + 48 + 64 + 128 + 256 + 7 * gap, 256);
    icons.fill(Qt::transparent);
    {
        QPainter p(&icons);
        int x = 0;
        for (int size : installedIconSizes) {
            // Subtracting the size from 256 sets all icons on one bottom line.
            p.drawPixmap(x, 256 - size, Pictures::appIcon().pixmap(QSize(size, size), 1.0));
            x += size + gap;
        }
    }
    // The command bar as the main window shows it, enabled and disabled.
    QList<QPixmap> toolbars;
    for (bool enabled : {true, false}) {
        QToolBar toolbar;
        toolbar.setIconSize(QSize(16, 16));
        for (int i = 0; i < 18; ++i) {
            // A separator goes in before these images, which splits the 18 into eight groups, such
            // as 2 to 6 from Cut to Redo.
            if (i == 2 || i == 7 || i == 9 || i == 13 || i == 15 || i == 16 || i == 17)
                toolbar.addSeparator();
            toolbar.addAction(Pictures::toolbarIcon(i), QString())->setEnabled(enabled);
        }
        toolbar.adjustSize();
        toolbars << toolbar.grab();
    }
    // Record rows with their marker: plain, selected and blank.
    QPixmap grid(220, 60);
    {
        grid.fill(Qt::white);
        QPainter p(&grid);
        const QColor rowColours[] = {QColor(240, 240, 240), QColor(48, 140, 198), QColor(117, 140, 197)};
        for (int r = 0; r < 3; ++r) {
            // Each row is 20 high with a row header 20 wide. Only the selected row, the middle
            // one, has its header recoloured as well.
            p.fillRect(0, r * 20, 20, 20, QColor(240, 240, 240));
            p.fillRect(20, r * 20, 200, 20, r == 0 ? QColor(Qt::white) : rowColours[r]);
            if (r == 1)
                p.fillRect(0, r * 20, 20, 20, rowColours[r]);
            // The 10 by 12 marker is centred in the 20 by 20 header: (20 - 10) / 2 = 5 and (20 -
            // 12) / 2 = 4.
            p.drawPixmap(5, r * 20 + 4, Pictures::rowMarker(0));
            p.setPen(QColor(208, 215, 229));
            p.drawLine(0, r * 20 + 19, 220, r * 20 + 19);
        }
    }
    // The sheet must be measured before it can be created: width is the widest block, height the
    // sum of all. The painting below uses the same blocks and gaps, so a block added there must be
    // counted here, or it is cut off at the bottom.
    int width = icons.width(), height = icons.height() + bar.height() + 2 * gap;
    for (const QPixmap &t : toolbars) {
        width = qMax(width, t.width());
        height += t.height() + gap;
    }
    height += grid.height() + gap;
    for (const auto &row : rows) {
        QCOMPARE(row.second.size(), row.first.size() * 4);
        // The splash needs the most room of the pairs: 496 + 12 + 1984 = 2492 pixels.
        width = qMax(width, row.first.width() + gap + row.second.width());
        height += row.second.height() + gap;
    }
    const QColor paper(239, 239, 239);
    QImage sheet(width + 2 * gap, height + 2 * gap, QImage::Format_RGB32);
    sheet.fill(paper);
    QPainter p(&sheet);
    int y = gap;
    // Where each 4× rendering went, and how it must look there: on the sheet's paper.
    QList<QPair<QPoint, QImage>> placed;
    for (const auto &row : rows) {
        p.drawPixmap(gap, y, row.first);
        QImage dense = row.second.toImage();
        // With its ratio left at 4 the image would be painted at a quarter of its width and
        // height, and the fine pixels would be lost.
        dense.setDevicePixelRatio(1);
        p.drawImage(2 * gap + row.first.width(), y, dense);
        QImage onPaper(dense.size(), QImage::Format_RGB32);
        onPaper.fill(paper);
        // The temporary painter ends with this statement, so the image is complete when it is
        // stored on the next line.
        QPainter(&onPaper).drawImage(0, 0, dense);
        placed.append({QPoint(2 * gap + row.first.width(), y), onPaper});
        y += dense.height() + gap;
    }
    p.drawPixmap(gap, y, bar);
    y += bar.height() + gap;
    for (const QPixmap &t : toolbars) {
        p.drawPixmap(gap, y, t);
        y += t.height() + gap;
    }
    p.drawPixmap(gap, y, grid);
    y += grid.height() + gap;
    p.drawPixmap(gap, y, icons);
    // Painting must be finished before the sheet is saved.
    p.end();
    const QString kept = qEnvironmentVariable("VZ_PICTURES_SHEET");
    const QString out = kept.isEmpty() ? TestSupport::root() + QStringLiteral("/pictures-sheet.png") : kept;
    // The file's suffix decides the format. The exact comparison below holds only for a lossless
    // one such as PNG.
    QVERIFY2(sheet.save(out), qPrintable(out));

    // The file holds the sheet, and each 4× rendering at its full size, pixel for pixel.
    const QImage read = QImage(out).convertToFormat(QImage::Format_RGB32);
    QCOMPARE(read.size(), sheet.size());
    QCOMPARE(read, sheet);
    for (const auto &[at, expected] : std::as_const(placed)) {
        // The piece is cut out at the place noted while painting, so a rendering that was later
        // painted over or cut off is found.
        const QImage shown = read.copy(QRect(at, expected.size()));
        QVERIFY2(meanDifference(shown, expected) < 0.5, qPrintable(QStringLiteral("at %1,%2").arg(at.x()).arg(at.y())));
        // A real drawing, not an empty square of paper.
        QVERIFY(distinctColours(shown) > 1);
    }
}

// The class is declared in a .cpp file with Q_OBJECT, so its moc output has to be included after
// it.
VZ_TEST_MAIN(TestPictures)
#include "tst_pictures.moc"
