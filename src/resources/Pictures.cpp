#include "Pictures.h"

#include "CommandIds.h"
#include "PaletteIconEngine.h"
#include "platform/SvgRendering.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPixmapCache>
#include <QStandardPaths>
#include <QStyle>
#include <QStyleOption>
#include <QtGlobal>

#include <cmath>
#include <cstring>
#include <functional>

// The resources live in the static library vzcore; nothing else would pull them
// into the executable, so they are registered the first time a picture is asked for.
static void registerPictureResources()
{
    static const bool done = [] {
        Q_INIT_RESOURCE(resources);
        return true;
    }();
    Q_UNUSED(done);
}

namespace Pictures {
namespace {

struct Drawing
{
    int id;
    const char *file;
    QSize size;
};

const Drawing drawings[] = {
    {145, ":/pictures/filter-145.svg", {359, 109}}, {155, ":/pictures/banner-155.svg", {163, 26}},
    {161, ":/pictures/icon-161-32.svg", {32, 32}},  {163, ":/pictures/about-163.svg", {300, 95}},
    {170, ":/pictures/splash-170.svg", {496, 369}}, {175, ":/pictures/about-175.svg", {70, 68}},
};

const char *const toolbarFiles[ToolbarImageCount] = {
    ":/pictures/toolbar/00-filter.svg",        ":/pictures/toolbar/01-find.svg",
    ":/pictures/toolbar/02-cut.svg",           ":/pictures/toolbar/03-copy.svg",
    ":/pictures/toolbar/04-paste.svg",         ":/pictures/toolbar/05-undo.svg",
    ":/pictures/toolbar/06-redo.svg",          ":/pictures/toolbar/07-print.svg",
    ":/pictures/toolbar/08-print-preview.svg", ":/pictures/toolbar/09-first-row.svg",
    ":/pictures/toolbar/10-previous-row.svg",  ":/pictures/toolbar/11-next-row.svg",
    ":/pictures/toolbar/12-last-row.svg",      ":/pictures/toolbar/13-delete-rows.svg",
    ":/pictures/toolbar/14-add-row.svg",       ":/pictures/toolbar/15-show-all.svg",
    ":/pictures/toolbar/16-update.svg",        ":/pictures/toolbar/17-about.svg",
};

const int toolbarCommands[ToolbarImageCount] = {
    Cmd::Filter,  Cmd::Find,       Cmd::Cut,          Cmd::Copy,     Cmd::Paste,   Cmd::Undo,
    Cmd::Redo,    Cmd::Print,      Cmd::PrintPreview, Cmd::FirstRow, Cmd::PrevRow, Cmd::NextRow,
    Cmd::LastRow, Cmd::DeleteRows, Cmd::AddRow,       Cmd::ShowAll,  Cmd::Update,  Cmd::AppAbout,
};

const char *const markerFile = ":/pictures/markers-144.svg";

// Renders an SVG at `logical` × `ratio` device pixels onto transparency; `area`, when
// given, is the part of the drawing to show.
// Drawn once: a picture rendered from its drawing is kept in the user's cache
// folder, named after the drawing's content, the size and the part shown, so that
// a start reads small files instead of rendering every drawing again, and a
// changed drawing never finds an old picture. A cache that cannot be read or
// written only costs the rendering.
QString cacheFolder()
{
    static const QString folder = [] {
        const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
        if (base.isEmpty())
            return QString();
        const QString f = base + QStringLiteral("/vantorZARNE/pictures");
        return QDir().mkpath(f) ? f : QString();
    }();
    return folder;
}

QString cacheFile(const QByteArray &drawing, QSize device, const QRectF &area)
{
    if (cacheFolder().isEmpty())
        return QString();
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData(drawing);
    hash.addData(QStringLiteral("%1x%2 %3,%4,%5,%6")
                     .arg(device.width())
                     .arg(device.height())
                     .arg(area.x())
                     .arg(area.y())
                     .arg(area.width())
                     .arg(area.height())
                     .toUtf8());
    return cacheFolder() + QLatin1Char('/') + QString::fromLatin1(hash.result().toHex()) + QStringLiteral(".argb");
}

constexpr char CacheMagic[8] = {'V', 'Z', 'P', 'I', 'C', 'T', '0', '1'};

QImage readCached(const QString &path, QSize device)
{
    QFile f(path);
    if (path.isEmpty() || !f.open(QIODevice::ReadOnly))
        return {};
    const qsizetype bytes = qsizetype(device.width()) * device.height() * 4;
    char magic[sizeof CacheMagic];
    if (f.size() != qint64(sizeof CacheMagic) + bytes || f.read(magic, sizeof magic) != qint64(sizeof magic)
        || std::memcmp(magic, CacheMagic, sizeof magic) != 0)
        return {};
    // Read straight into the picture's own lines (four bytes a pixel leave no
    // padding between them): a splash-sized picture is most of a megabyte.
    QImage image(device, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull() || image.bytesPerLine() != qsizetype(device.width()) * 4
        || f.read(reinterpret_cast<char *>(image.bits()), bytes) != bytes)
        return {};
    return image;
}

void writeCached(const QString &path, const QImage &image)
{
    if (path.isEmpty())
        return;
    // Written under a name of its own and renamed, so that another copy of the
    // program never reads half a picture.
    const QString part = path + QStringLiteral(".%1").arg(QCoreApplication::applicationPid());
    QFile f(part);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    bool ok = f.write(CacheMagic, sizeof CacheMagic) == qint64(sizeof CacheMagic);
    for (int y = 0; y < image.height() && ok; ++y)
        ok = f.write(reinterpret_cast<const char *>(image.constScanLine(y)), qint64(image.width()) * 4)
             == qint64(image.width()) * 4;
    f.close();
    if (!ok || !QFile::rename(part, path))
        QFile::remove(part);
}

QImage render(const QString &file, QSize logical, qreal ratio, const QRectF &area = QRectF())
{
    registerPictureResources();
    const QSize device(qRound(logical.width() * ratio), qRound(logical.height() * ratio));
    QByteArray drawing;
    {
        QFile svg(file);
        if (svg.open(QIODevice::ReadOnly))
            drawing = svg.readAll();
    }
    const QString cached = cacheFile(drawing, device, area);
    QImage image = readCached(cached, device);
    if (!image.isNull()) {
        image.setDevicePixelRatio(ratio);
        return image;
    }
    image = QImage(device, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    if (SvgRendering::render(drawing, area, &image))
        writeCached(cached, image);
    image.setDevicePixelRatio(ratio);
    return image;
}

QImage toolbarStrip(qreal ratio)
{
    const int cell = qRound(ToolbarImageSize * ratio);
    QImage strip(cell * ToolbarImageCount, cell, QImage::Format_ARGB32_Premultiplied);
    strip.fill(Qt::transparent);
    QPainter p(&strip);
    for (int i = 0; i < ToolbarImageCount; ++i) {
        QImage one = render(QLatin1String(toolbarFiles[i]), {ToolbarImageSize, ToolbarImageSize}, ratio);
        one.setDevicePixelRatio(1);
        p.drawImage(i * cell, 0, one);
    }
    p.end();
    strip.setDevicePixelRatio(ratio);
    return strip;
}

// The marker strip as a Windows bitmap resource would hold it: opaque, on white.
QImage markerBitmap(qreal ratio)
{
    QImage drawn = render(QLatin1String(markerFile), {RowMarkerWidth * RowMarkerCount, RowMarkerHeight}, ratio);
    QImage onWhite(drawn.size(), QImage::Format_RGB32);
    onWhite.fill(Qt::white);
    QPainter p(&onWhite);
    drawn.setDevicePixelRatio(1);
    p.drawImage(0, 0, drawn);
    p.end();
    onWhite.setDevicePixelRatio(ratio);
    return onWhite;
}

QImage renderBitmap(int id, qreal ratio)
{
    if (id == 128)
        return toolbarStrip(ratio);
    if (id == 144)
        return markerBitmap(ratio);
    for (const Drawing &d : drawings)
        if (d.id == id)
            return render(QLatin1String(d.file), d.size, ratio);
    return {};
}

// Pictures are asked for again on every repaint of a dialog; render each once.
QPixmap cached(const QString &key, const std::function<QImage()> &make)
{
    static QHash<QString, QPixmap> cache;
    auto it = cache.constFind(key);
    if (it != cache.constEnd())
        return *it;
    QPixmap pm = QPixmap::fromImage(make());
    cache.insert(key, pm);
    return pm;
}

qreal normalisedRatio(qreal ratio)
{
    // Ratios like 1.25 give fractional picture sizes; round to a quarter so the
    // cache does not grow with every value a screen reports.
    if (!(ratio > 0) || !std::isfinite(ratio))
        return 1.0;
    return qBound(1.0, std::round(ratio * 4.0) / 4.0, 8.0);
}

QPixmap sized(const QString &file, int size, const QRectF &area = QRectF())
{
    return cached(QStringLiteral("%1@%2 %3,%4").arg(file).arg(size).arg(area.x()).arg(area.width()), [&] {
        return render(file, {size, size}, 1.0, area);
    });
}

// One size an icon is drawn for: the drawing, and the part of it shown.
struct IconSize
{
    int size;
    QString file;
    QRectF area;
};

// An icon whose sizes are rendered when first asked for, not when it is made: a
// window shows one size of each of its icons, and a start would otherwise read or
// render every size of every one. It picks and scales sizes, and makes the other
// modes from the normal picture, as Qt's icon of pixmaps does.
class DrawnIconEngine : public QIconEngine
{
public:
    explicit DrawnIconEngine(QList<IconSize> sizes) : m_sizes(std::move(sizes)) {}

    QIconEngine *clone() const override { return new DrawnIconEngine(m_sizes); }
    QString key() const override { return QStringLiteral("vzDrawnIcon"); }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override
    {
        QList<QSize> list;
        for (const IconSize &s : m_sizes)
            list << QSize(s.size, s.size);
        return list;
    }

    QSize actualSize(const QSize &size, QIcon::Mode, QIcon::State) override
    {
        const IconSize *best = bestFor(size);
        if (!best)
            return {};
        QSize actual(best->size, best->size);
        if (actual.width() > size.width() || actual.height() > size.height())
            actual.scale(size, Qt::KeepAspectRatio);
        return actual;
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        const IconSize *best = bestFor(size);
        if (!best)
            return {};
        const QSize actual = actualSize(size, mode, state);
        const QString cacheKey = QStringLiteral("vzicon %1 %2 %3x%4 %5")
                                     .arg(best->file)
                                     .arg(best->size)
                                     .arg(actual.width())
                                     .arg(actual.height())
                                     .arg(int(mode));
        QPixmap pm;
        if (QPixmapCache::find(cacheKey, &pm))
            return pm;
        pm = sized(best->file, best->size, best->area);
        if (pm.size() != actual)
            pm = pm.scaled(actual, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        if (mode != QIcon::Normal && qobject_cast<QApplication *>(QCoreApplication::instance())) {
            QStyleOption option;
            option.palette = QGuiApplication::palette();
            const QPixmap generated = QApplication::style()->generatedIconPixmap(mode, pm, &option);
            if (!generated.isNull())
                pm = generated;
        }
        QPixmapCache::insert(cacheKey, pm);
        return pm;
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatio() : 1.0;
        QPixmap pm = pixmap(rect.size() * ratio, mode, state);
        pm.setDevicePixelRatio(ratio);
        const QSize logical = (QSizeF(pm.size()) / ratio).toSize();
        const QPoint offset((rect.width() - logical.width()) / 2, (rect.height() - logical.height()) / 2);
        painter->drawPixmap(QRect(rect.topLeft() + offset, logical), pm);
    }

private:
    // The smallest size that covers the one asked for, or else the largest.
    const IconSize *bestFor(const QSize &size) const
    {
        const qint64 wanted = qint64(size.width()) * size.height();
        const IconSize *covering = nullptr;
        const IconSize *largest = nullptr;
        for (const IconSize &s : m_sizes) {
            const qint64 area = qint64(s.size) * s.size;
            if (area >= wanted && (!covering || s.size < covering->size))
                covering = &s;
            if (!largest || s.size > largest->size)
                largest = &s;
        }
        return covering ? covering : largest;
    }

    QList<IconSize> m_sizes;
};

} // namespace

QSize bitmapSize(int id)
{
    if (id == 128)
        return {ToolbarImageSize * ToolbarImageCount, ToolbarImageSize};
    if (id == 144)
        return {RowMarkerWidth * RowMarkerCount, RowMarkerHeight};
    for (const Drawing &d : drawings)
        if (d.id == id)
            return d.size;
    return {};
}

QPixmap bitmap(int id)
{
    return bitmap(id, 1.0);
}

QPixmap bitmap(int id, qreal devicePixelRatio)
{
    if (bitmapSize(id).isEmpty())
        return {};
    const qreal ratio = normalisedRatio(devicePixelRatio);
    return cached(QStringLiteral("bitmap %1@%2").arg(id).arg(ratio), [&] { return renderBitmap(id, ratio); });
}

QImage uncachedBitmap(int id, qreal devicePixelRatio)
{
    if (bitmapSize(id).isEmpty())
        return {};
    return renderBitmap(id, normalisedRatio(devicePixelRatio));
}

QIcon appIcon()
{
    // Small sizes have drawings of their own, on whole pixels; the 22 is the 24
    // without its outer ring. From 48 up the full drawing reads well.
    QList<IconSize> sizes{{16, QStringLiteral(":/pictures/app-icon-16.svg"), {}},
                          {22, QStringLiteral(":/pictures/app-icon-24.svg"), QRectF(1, 1, 22, 22)},
                          {24, QStringLiteral(":/pictures/app-icon-24.svg"), {}},
                          {32, QStringLiteral(":/pictures/app-icon-32.svg"), {}}};
    for (int size : {48, 64, 128, 256})
        sizes.append({size, QStringLiteral(":/pictures/app-icon.svg"), {}});
    return QIcon(new DrawnIconEngine(sizes));
}

QIcon icon(int id)
{
    QIcon result;
    if (id == 161) {
        result.addPixmap(sized(QStringLiteral(":/pictures/icon-161-16.svg"), 16));
        for (int size : {24, 32, 48, 64})
            result.addPixmap(sized(QStringLiteral(":/pictures/icon-161-32.svg"), size));
    }
    return result;
}

QIcon toolbarIcon(int index)
{
    if (index < 0 || index >= ToolbarImageCount)
        return {};
    const QString file = QLatin1String(toolbarFiles[index]);
    QList<IconSize> sizes;
    for (int size : {16, 24, 32, 48, 64})
        sizes.append({size, file, {}});
    // A disabled command's picture is drawn from the palette in use.
    return QIcon(new PaletteIconEngine(QIcon(new DrawnIconEngine(sizes))));
}

int toolbarIndex(int commandId)
{
    for (int i = 0; i < ToolbarImageCount; ++i)
        if (toolbarCommands[i] == commandId)
            return i;
    return -1;
}

QIcon commandIcon(int commandId)
{
    return toolbarIcon(toolbarIndex(commandId));
}

QPixmap rowMarkers()
{
    // Whole ratios only: the marker is drawn on whole pixels, and a fractional
    // scale would leave pale half-tones at its edge that the white rule keeps.
    const qreal ratio = std::ceil(normalisedRatio(qApp ? qApp->devicePixelRatio() : 1.0));
    return cached(QStringLiteral("markers@%1").arg(ratio), [&] {
        // The grid's image list takes white as transparent.
        QImage image = markerBitmap(ratio).convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < image.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x)
                if ((line[x] & 0xFFFFFFu) == 0xFFFFFFu)
                    line[x] = 0;
        }
        return image;
    });
}

QPixmap rowMarker(int index)
{
    if (index < 0 || index >= RowMarkerCount)
        return {};
    const QPixmap strip = rowMarkers();
    const qreal ratio = strip.devicePixelRatio();
    const int w = qRound(RowMarkerWidth * ratio);
    QPixmap one = strip.copy(index * w, 0, w, strip.height());
    one.setDevicePixelRatio(ratio);
    return one;
}

} // namespace Pictures
