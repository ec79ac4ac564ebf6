#include "DatabaseInstaller.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <cstdio>
#include <minizip/unzip.h>
#include <sqlite3.h>

namespace {

// Names without the UTF-8 flag come from DOS-era tools: the Russian OEM code page.
constexpr char16_t Cp866High[128] = {
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417, 0x0418, 0x0419, 0x041A, 0x041B, 0x041C,
    0x041D, 0x041E, 0x041F, 0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427, 0x0428, 0x0429,
    0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F, 0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436,
    0x0437, 0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C,
    0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F, 0x0401, 0x0451, 0x0404, 0x0454, 0x0407,
    0x0457, 0x040E, 0x045E, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x2116, 0x00A4, 0x25A0, 0x00A0};

constexpr unsigned long Utf8NameFlag = 1u << 11;
constexpr unsigned long EncryptedFlag = 1u << 0;

QString decodeStoredName(const QByteArray &raw, unsigned long flags)
{
    if (flags & Utf8NameFlag)
        return QString::fromUtf8(raw);
    QString name;
    name.reserve(raw.size());
    for (char c : raw) {
        const auto b = static_cast<unsigned char>(c);
        name += b < 0x80 ? QChar(b) : QChar(Cp866High[b - 0x80]);
    }
    return name;
}

struct Item
{
    QString target;    // relative to the program's folder
    QString staged;    // the unpacked file; empty for a folder item
    bool isDirectory = false;
};

bool inside(const QString &canonicalFolder, const QString &path)
{
    const QString c = QFileInfo(path).canonicalFilePath();
    return !c.isEmpty() && (c == canonicalFolder || c.startsWith(canonicalFolder + QLatin1Char('/')));
}

bool renameReplacing(const QString &from, const QString &to)
{
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

bool existsOrLink(const QString &path)
{
    const QFileInfo fi(path);
    return fi.exists() || fi.isSymLink();
}

// Files moved into place, undone in reverse order on failure.
class Placement
{
public:
    Placement(const QString &folder, const QString &backupDir)
        : m_folder(folder), m_canonical(QFileInfo(folder).canonicalFilePath()), m_backupDir(backupDir)
    {
    }

    // Creates the folders of a relative path, each one checked to stay inside.
    bool makeFolders(const QString &relativeDir)
    {
        QString path = m_folder;
        for (const QString &part : relativeDir.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
            path += QLatin1Char('/') + part;
            const QFileInfo fi(path);
            if (!fi.exists() && !fi.isSymLink()) {
                if (!QDir().mkdir(path))
                    return false;
                m_createdDirs.append(path);
            }
            if (!QFileInfo(path).isDir() || !inside(m_canonical, path))
                return false;
        }
        return true;
    }

    // Puts a file at a relative target; an existing file there is kept aside.
    bool place(const QString &staged, const QString &relative)
    {
        const QString dir = QFileInfo(relative).path();
        if (dir != QLatin1String(".") && !makeFolders(dir))
            return false;
        const QString target = m_folder + QLatin1Char('/') + relative;
        // A later item of the same name replaces an earlier one.
        const bool placedBefore = m_moved.contains(target);
        if (!placedBefore && !moveAside(target))
            return false;
        if (!renameReplacing(staged, target))
            return false;
        if (!placedBefore)
            m_moved.append(target);
        return true;
    }

    // Moves an existing file out of the way, to be restored on failure.
    bool moveAside(const QString &target)
    {
        if (!existsOrLink(target))
            return true;
        if (QFileInfo(target).isDir() && !QFileInfo(target).isSymLink())
            return false;
        for (const auto &b : std::as_const(m_backups))
            if (b.first == target)
                return true; // the original is already kept
        const QString backup = m_backupDir + QStringLiteral("/backup%1").arg(m_backups.size());
        if (!renameReplacing(target, backup))
            return false;
        m_backups.append({target, backup});
        return true;
    }

    void rollBack()
    {
        for (auto it = m_moved.crbegin(); it != m_moved.crend(); ++it)
            QFile::remove(*it);
        for (auto it = m_backups.crbegin(); it != m_backups.crend(); ++it)
            renameReplacing(it->second, it->first);
        for (auto it = m_createdDirs.crbegin(); it != m_createdDirs.crend(); ++it)
            QDir().rmdir(*it);
        m_moved.clear();
        m_backups.clear();
        m_createdDirs.clear();
    }

private:
    QString m_folder;
    QString m_canonical;
    QString m_backupDir;
    QStringList m_moved;
    QList<std::pair<QString, QString>> m_backups;
    QStringList m_createdDirs;
};

class ZipReader
{
public:
    explicit ZipReader(const QString &path) : m_zip(unzOpen64(QFile::encodeName(path).constData())) {}
    ~ZipReader()
    {
        if (m_zip)
            unzClose(m_zip);
    }
    ZipReader(const ZipReader &) = delete;
    ZipReader &operator=(const ZipReader &) = delete;
    unzFile handle() const { return m_zip; }

private:
    unzFile m_zip;
};

struct Entry
{
    QString stored;
    unsigned long flags = 0;
    quint64 size = 0;
};

bool currentEntry(unzFile zip, Entry *entry)
{
    unz_file_info64 info{};
    if (unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
        return false;
    QByteArray name(qsizetype(info.size_filename), '\0');
    if (info.size_filename > 0
        && unzGetCurrentFileInfo64(zip, &info, name.data(), uLong(name.size()), nullptr, 0, nullptr, 0) != UNZ_OK)
        return false;
    entry->stored = decodeStoredName(name, info.flag);
    entry->flags = info.flag;
    entry->size = info.uncompressed_size;
    return true;
}

// Unpacks the current item into `to`, counting its bytes against *budget.
bool extractCurrent(unzFile zip, const QString &to, qint64 *budget)
{
    if (unzOpenCurrentFile(zip) != UNZ_OK)
        return false;
    QFile out(to);
    bool ok = out.open(QIODevice::WriteOnly | QIODevice::Truncate);
    QByteArray buffer(64 * 1024, Qt::Uninitialized);
    while (ok) {
        const int n = unzReadCurrentFile(zip, buffer.data(), unsigned(buffer.size()));
        if (n < 0) {
            ok = false;
            break;
        }
        if (n == 0)
            break;
        *budget -= n;
        if (*budget < 0 || out.write(buffer.constData(), n) != n)
            ok = false;
    }
    // Closing the item checks its CRC.
    const int closed = unzCloseCurrentFile(zip);
    if (!out.flush())
        ok = false;
    out.close();
    return ok && closed == UNZ_OK;
}

} // namespace

DatabaseInstaller::DatabaseInstaller(const QString &programFolder)
    : m_folder(QDir::cleanPath(QFileInfo(programFolder).absoluteFilePath()))
{
}

void DatabaseInstaller::setArchiveOldBase(bool on, const QString &localBaseVersion)
{
    m_archiveOldBase = on;
    m_localBaseVersion = localBaseVersion;
}

QString DatabaseInstaller::sanitizeStoredName(const QString &stored, bool *isDirectory)
{
    QString name = stored;
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (isDirectory)
        *isDirectory = name.endsWith(QLatin1Char('/'));
    if (name.size() >= 2 && name[1] == QLatin1Char(':') && name[0].isLetter() && name[0].unicode() < 0x80)
        name.remove(0, 2);
    QStringList parts;
    for (const QString &part : name.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == QLatin1String(".") || part == QLatin1String(".."))
            continue;
        parts.append(part);
    }
    return parts.join(QLatin1Char('/'));
}

bool DatabaseInstaller::isDirectoryDatabase(const QString &file)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return false;
    }
    const auto columns = [db](const char *sql) {
        sqlite3_stmt *st = nullptr;
        int n = -1;
        if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK)
            n = sqlite3_column_count(st);
        sqlite3_finalize(st);
        return n;
    };
    bool ok = columns("SELECT * FROM ZARNE") == 13 && columns("SELECT * FROM OPTIONS") == 2;
    if (ok) {
        sqlite3_stmt *st = nullptr;
        ok = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &st, nullptr) == SQLITE_OK
             && sqlite3_step(st) == SQLITE_ROW
             && qstrcmp(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)), "ok") == 0;
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return ok;
}

QString DatabaseInstaller::archiveOldDatabase(const QString &folder, const QString &version)
{
    // The version comes from the database: it names a file, never a path.
    QString safe = version;
    for (QChar &c : safe)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20)
            c = QLatin1Char('_');
    const QString dir = QDir(folder).absoluteFilePath(QStringLiteral("archive"));
    const QString source = QDir(folder).absoluteFilePath(DatabaseName);
    if (!QFileInfo(dir).isDir())
        return {};
    QString target = dir + QLatin1Char('/') + safe + QStringLiteral(".mdb");
    for (int n = 1; n > 0; ++n) {
        if (!existsOrLink(target))
            return QFile::copy(source, target) ? target : QString();
        target = dir + QLatin1Char('/') + safe + QString::asprintf("(%d)", n) + QStringLiteral(".mdb");
    }
    return {};
}

DatabaseInstaller::Outcome DatabaseInstaller::install(const QString &archivePath)
{
    m_archiveCopy.clear();
    m_placed.clear();

    ZipReader zip(archivePath);
    if (!zip.handle())
        return Outcome::NotAnArchive;
    unz_global_info64 global{};
    if (unzGetGlobalInfo64(zip.handle(), &global) != UNZ_OK)
        return Outcome::NotAnArchive;
    if (global.number_entry == 0)
        return Outcome::NoItems;

    // What the items declare is checked before anything is written.
    QList<Entry> entries;
    quint64 declared = 0;
    for (int rc = unzGoToFirstFile(zip.handle()); rc == UNZ_OK; rc = unzGoToNextFile(zip.handle())) {
        Entry e;
        if (!currentEntry(zip.handle(), &e) || (e.flags & EncryptedFlag))
            return Outcome::UnpackFailed;
        declared += e.size;
        if (declared > quint64(MaxUnpackedSize))
            return Outcome::UnpackFailed;
        entries.append(e);
    }
    if (quint64(entries.size()) != global.number_entry)
        return Outcome::UnpackFailed;

    QTemporaryDir staging(m_folder + QStringLiteral("/.vzupdate-XXXXXX"));
    if (!staging.isValid())
        return Outcome::UnpackFailed;

    QList<Item> items;
    qint64 budget = MaxUnpackedSize;
    int index = 0;
    for (int rc = unzGoToFirstFile(zip.handle()); rc == UNZ_OK; rc = unzGoToNextFile(zip.handle()), ++index) {
        Item item;
        item.target = sanitizeStoredName(entries[index].stored, &item.isDirectory);
        if (item.isDirectory) {
            if (!item.target.isEmpty())
                items.append(item);
            continue;
        }
        if (item.target.isEmpty())
            return Outcome::UnpackFailed;
        item.staged = staging.filePath(QStringLiteral("item%1").arg(index));
        if (!extractCurrent(zip.handle(), item.staged, &budget))
            return Outcome::UnpackFailed;
        items.append(item);
    }

    // The new database: the last item stored as vzdb.mdb at the archive's root.
    qsizetype database = -1;
    for (qsizetype i = 0; i < items.size(); ++i)
        if (!items[i].isDirectory && items[i].target.compare(DatabaseName, Qt::CaseInsensitive) == 0)
            database = i;
    if (database < 0 || !isDirectoryDatabase(items[database].staged))
        return Outcome::UnpackFailed;

    if (m_archiveOldBase)
        m_archiveCopy = archiveOldDatabase(m_folder, m_localBaseVersion);

    Placement placement(m_folder, staging.path());
    bool ok = true;
    for (qsizetype i = 0; ok && i < items.size(); ++i) {
        const Item &item = items[i];
        if (i == database || (item.target.compare(DatabaseName, Qt::CaseInsensitive) == 0 && !item.isDirectory))
            continue;
        ok = item.isDirectory ? placement.makeFolders(item.target) : placement.place(item.staged, item.target);
        if (ok && !item.isDirectory && !m_placed.contains(item.target))
            m_placed.append(item.target);
    }
    // Journal files of the old database must not be applied to the new one.
    const QString dbPath = m_folder + QLatin1Char('/') + DatabaseName;
    for (const char *suffix : {"-journal", "-wal", "-shm"})
        if (ok)
            ok = placement.moveAside(dbPath + QLatin1String(suffix));
    // The database last, by one rename that replaces the old file.
    if (ok)
        ok = renameReplacing(items[database].staged, dbPath);
    if (!ok) {
        placement.rollBack();
        m_placed.clear();
        return Outcome::PlaceFailed;
    }
    m_placed.append(DatabaseName);
    return Outcome::Installed;
}
