#include "DatabaseInstaller.h"

#include "resources/UpdateTexts.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QTemporaryDir>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <minizip/unzip.h>
#include <sys/stat.h>
#include <unistd.h>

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

// Bits of a zip item's general purpose flags: bit 11 marks a UTF-8 name, bit 0 an encrypted item.
constexpr unsigned long Utf8NameFlag = 1u << 11;
constexpr unsigned long EncryptedFlag = 1u << 0;

// Bytes below 0x80 are taken as ASCII; a higher one indexes the table after subtracting 0x80, so
// byte 0x85 reads entry 5.
QString decodeStoredName(const QByteArray &raw, unsigned long flags)
{
    if (flags & Utf8NameFlag)
        return QString::fromUtf8(raw);
    QString name;
    name.reserve(raw.size());
    for (char c : raw) {
        // Plain char may be signed, and a negative value would pass the test for ASCII below.
        const auto b = static_cast<unsigned char>(c);
        name += b < 0x80 ? QChar(b) : QChar(Cp866High[b - 0x80]);
    }
    return name;
}

// install() creates folders with this prefix and recoverInterrupted() finds them by it. After a
// change of the prefix, folders left under the old one would no longer be recovered.
const QString StagingPrefix = QStringLiteral(".vzupdate-");
const QString JournalName = QStringLiteral("journal");
const QString CommittedName = QStringLiteral("committed");

// One hook and one counter serve the whole process, because undo() and recoverInterrupted() run
// without an installer object.
std::function<void(int)> &stepHook()
{
    static std::function<void(int)> hook;
    return hook;
}

int &stepNumber()
{
    static int n = 0;
    return n;
}

// The number advances only while a hook is set. It runs on from install() into commit() or
// rollBack().
void step()
{
    if (stepHook())
        stepHook()(stepNumber()++);
}

// exists() follows links and reports false for a dangling one, yet such a link still occupies the
// name.
bool existsOrLink(const QString &path)
{
    const QFileInfo fi(path);
    return fi.exists() || fi.isSymLink();
}

// isDir() follows links as well. A link to a folder has to be handled like a file: moved or
// removed itself, never entered.
bool isRealDir(const QString &path)
{
    const QFileInfo fi(path);
    return fi.isDir() && !fi.isSymLink();
}

// rename() replaces an existing target in one step, where QFile::rename() would refuse. It works
// only within one file system.
bool renameReplacing(const QString &from, const QString &to)
{
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

// Resolves links before comparing, so canonicalFolder must be canonical too. A path that does not
// exist resolves to empty and counts as outside. The added slash keeps "/a/prog2" from passing as
// part of "/a/prog".
bool inside(const QString &canonicalFolder, const QString &path)
{
    const QString c = QFileInfo(path).canonicalFilePath();
    return !c.isEmpty() && (c == canonicalFolder || c.startsWith(canonicalFolder + QLatin1Char('/')));
}

// Makes what was written durable before the next step relies on it.
void syncPath(const QString &path)
{
    // A read-only descriptor also opens a folder, and syncing a folder is what makes renames
    // within it durable. Failures are ignored.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Writes a small file in one piece: a crash leaves either no file or all of it.
bool writeWhole(const QString &path, const QByteArray &data)
{
    const QString temp = path + QStringLiteral(".tmp");
    QFile f(temp);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // flush() hands Qt's buffer to the system and fsync() brings it to disk. Both must come before
    // the rename, or the final name could outlive its contents.
    const bool written = f.write(data) == data.size() && f.flush() && ::fsync(f.handle()) == 0;
    f.close();
    if (!written || !renameReplacing(temp, path)) {
        QFile::remove(temp);
        return false;
    }
    // The rename is recorded in the folder, so the folder needs a sync of its own.
    syncPath(QFileInfo(path).absolutePath());
    return true;
}

// Names that must never come from an archive: the journal files SQLite would apply
// to the new database, and the staging folders of the installation itself.
bool forbiddenTarget(const QString &target)
{
    // Expects a sanitized name. Staging folders lie directly in the program's folder, so the first
    // part is enough to look at.
    const QString first = target.section(QLatin1Char('/'), 0, 0);
    if (first.startsWith(StagingPrefix))
        return true;
    // The whole relative path is compared, so only files beside the database match;
    // "sub/vzdb.mdb-wal" does not.
    for (const char *suffix : {"-journal", "-wal", "-shm"})
        if (target.compare(DatabaseInstaller::DatabaseName + QLatin1String(suffix), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Owns the archive handle, so every early return of install() closes it. The handle is null when
// the archive could not be opened.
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

// What the archive declares about an item. The size is only a claim, which is why extractCurrent()
// counts the real bytes again.
struct Entry
{
    QString stored;
    unsigned long flags = 0;
    quint64 size = 0;
};

bool currentEntry(unzFile zip, Entry *entry)
{
    // The first call yields the length of the name, the second fills a buffer of exactly that
    // length.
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
        // The budget is shared by all items and charged before writing. With 10 bytes left, a
        // block of 100 makes it -90 and the item fails unwritten from there on.
        if (*budget < 0 || out.write(buffer.constData(), n) != n)
            ok = false;
    }
    // Closing the item checks its CRC.
    const int closed = unzCloseCurrentFile(zip);
    // The contents must be on disk before the file is renamed into place, or a crash could leave a
    // placed file without its data.
    if (!out.flush() || (ok && ::fsync(out.handle()) != 0))
        ok = false;
    out.close();
    return ok && closed == UNZ_OK;
}

// One file of the installation. `staged` is the new file in the staging folder
// (empty: the old file is only moved aside), `backup` where the old one goes
// (empty: there is none). Names in the staging folder are relative to it.
struct Move
{
    // Three shapes occur: a replaced file has both names ("item3", "backup0"), a new file has only
    // the staged one, and a file that is just moved aside has only the backup.
    QString target;
    QString staged;
    QString backup;
};

// The plan of an installation, complete on disk before the first change, so that undo() needs
// nothing from memory.
struct Journal
{
    QStringList dirs; // folders the installation creates, parents first
    QList<Move> moves;

    // The keys must match those in fromJson(); a journal may be read by a later run of the
    // program.
    QByteArray toJson() const
    {
        QJsonArray moveArray;
        for (const Move &m : moves)
            moveArray.append(QJsonObject{{QStringLiteral("target"), m.target},
                                         {QStringLiteral("staged"), m.staged},
                                         {QStringLiteral("backup"), m.backup}});
        return QJsonDocument(QJsonObject{{QStringLiteral("dirs"), QJsonArray::fromStringList(dirs)},
                                         {QStringLiteral("moves"), moveArray}})
            .toJson();
    }

    // Appends to *j, so it expects an empty journal. Missing or mistyped members become empty
    // lists or strings without an error; plausible() then rejects empty targets.
    static bool fromJson(const QByteArray &data, Journal *j)
    {
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(data, &error);
        if (error.error != QJsonParseError::NoError || !doc.isObject())
            return false;
        const QJsonObject o = doc.object();
        for (const auto &d : o.value(QStringLiteral("dirs")).toArray())
            j->dirs << d.toString();
        for (const auto &v : o.value(QStringLiteral("moves")).toArray()) {
            const QJsonObject m = v.toObject();
            j->moves.append({m.value(QStringLiteral("target")).toString(), m.value(QStringLiteral("staged")).toString(),
                             m.value(QStringLiteral("backup")).toString()});
        }
        return true;
    }
};

// Every name of a journal stays inside its folders, whatever a damaged journal says.
bool plausible(const Journal &j)
{
    // A name passes when sanitizing leaves it unchanged: "../x" would become "x", so it is
    // rejected.
    const auto ok = [](const QString &rel, bool emptyOk) {
        if (rel.isEmpty())
            return emptyOk;
        return DatabaseInstaller::sanitizeStoredName(rel) == rel;
    };
    for (const QString &d : j.dirs)
        if (!ok(d, false))
            return false;
    // Staged and backup files lie directly in the staging folder, hence no slash in their names.
    for (const Move &m : j.moves)
        if (!ok(m.target, false) || !ok(m.staged, true) || !ok(m.backup, true) || m.staged.contains(QLatin1Char('/'))
            || m.backup.contains(QLatin1Char('/')))
            return false;
    return true;
}

// Undoes the moves of a journal, from wherever a crash or a failure stopped them.
// Each step looks at what is there, so running it again after a crash in the
// middle of it does no harm.
void undo(const QString &folder, const QString &staging, const Journal &j)
{
    for (auto it = j.moves.crbegin(); it != j.moves.crend(); ++it) {
        const QString target = folder + QLatin1Char('/') + it->target;
        if (!it->backup.isEmpty()) {
            // The old file is in the staging folder only once it was moved aside.
            const QString backup = staging + QLatin1Char('/') + it->backup;
            if (existsOrLink(backup)) {
                step();
                renameReplacing(backup, target);
            }
        } else if (!it->staged.isEmpty()) {
            // No old file: the target is the new one once its staged file has gone.
            if (!existsOrLink(staging + QLatin1Char('/') + it->staged) && existsOrLink(target) && !isRealDir(target)) {
                step();
                QFile::remove(target);
            }
        }
    }
    for (auto it = j.dirs.crbegin(); it != j.dirs.crend(); ++it) {
        const QString dir = folder + QLatin1Char('/') + *it;
        if (isRealDir(dir)
            && QDir(dir).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
            step();
            QDir().rmdir(dir);
        }
    }
    syncPath(folder);
}

// Removes a staging folder whose journal, if any, has been dealt with: the journal
// goes first, so that a crash half-way leaves nothing that would be undone again.
void removeStagingFolder(const QString &staging)
{
    QFile::remove(staging + QLatin1Char('/') + JournalName);
    // The journal's removal must be durable before the backups are deleted; otherwise a later undo
    // could run with some of them gone.
    syncPath(staging);
    QDir dir(staging);
    const auto entries = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &name : entries) {
        // The marker goes last, so if the journal should still be found, recoverInterrupted()
        // finds the marker too and does not undo a committed set.
        if (name == CommittedName)
            continue;
        const QString path = staging + QLatin1Char('/') + name;
        // A link is removed itself; the folder it points to is left alone.
        if (isRealDir(path))
            QDir(path).removeRecursively();
        else
            QFile::remove(path);
    }
    QFile::remove(staging + QLatin1Char('/') + CommittedName);
    QDir().rmdir(staging);
}

QString describeWriteError(int err)
{
    return UpdateTexts::writeErrorReason(err);
}

// Copies a file into a new temporary file of a folder; returns its name, or empty
// with *err set.
QString copyToTemporary(const QString &source, const QString &dir, int *err)
{
    const int in = ::open(QFile::encodeName(source).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        *err = errno;
        return {};
    }
    QByteArray name = QFile::encodeName(dir + QStringLiteral("/.vzcopy-XXXXXX"));
    const int out = ::mkstemp(name.data());
    if (out < 0) {
        *err = errno;
        ::close(in);
        return {};
    }
    struct stat st
    {
    };
    if (::fstat(in, &st) == 0)
        ::fchmod(out, st.st_mode & 0777);
    *err = 0;
    QByteArray buffer(64 * 1024, Qt::Uninitialized);
    for (;;) {
        const ssize_t n = ::read(in, buffer.data(), size_t(buffer.size()));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            *err = errno;
            break;
        }
        if (n == 0)
            break;
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(out, buffer.constData() + done, size_t(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0) {
                *err = w < 0 ? errno : ENOSPC;
                break;
            }
            done += w;
        }
        if (*err)
            break;
    }
    if (!*err && ::fsync(out) != 0)
        *err = errno;
    if (::close(out) != 0 && !*err)
        *err = errno;
    ::close(in);
    if (*err) {
        ::unlink(name.constData());
        return {};
    }
    return QFile::decodeName(name);
}

// Gives a file a name that must not exist yet; false with EEXIST when it does.
bool nameWithoutOverwriting(const QString &from, const QString &to, int *err)
{
    const QByteArray f = QFile::encodeName(from);
    const QByteArray t = QFile::encodeName(to);
    // link() checks and creates in one step and fails with EEXIST when the name is taken, where
    // rename() would overwrite. Afterwards both names mean the same file, so the old one can go.
    if (::link(f.constData(), t.constData()) == 0) {
        ::unlink(f.constData());
        return true;
    }
    *err = errno;
    if (*err == EEXIST)
        return false;
    // A file system without hard links.
    if (existsOrLink(to)) {
        *err = EEXIST;
        return false;
    }
    if (std::rename(f.constData(), t.constData()) == 0)
        return true;
    *err = errno;
    return false;
}

} // namespace

// The path is made absolute once, so a later change of the current directory does not matter.
DatabaseInstaller::DatabaseInstaller(const QString &programFolder)
    : m_folder(QDir::cleanPath(QFileInfo(programFolder).absoluteFilePath()))
{
}

DatabaseInstaller::~DatabaseInstaller()
{
    // The order matters: rollBack() needs the journal and the backups that removeStaging()
    // deletes.
    if (m_pending)
        rollBack();
    removeStaging();
}

void DatabaseInstaller::setStepHook(std::function<void(int)> hook)
{
    stepHook() = std::move(hook);
    stepNumber() = 0;
}

void DatabaseInstaller::setArchiveOldBase(bool on, const QString &localBaseVersion)
{
    m_archiveOldBase = on;
    m_localBaseVersion = localBaseVersion;
}

QString DatabaseInstaller::sanitizeStoredName(const QString &stored, bool *isDirectory)
{
    QString name = stored;
    // Done first, so that the folder test and the split below see a single kind of separator.
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Tested before splitting, since the joined result no longer has a trailing slash.
    if (isDirectory)
        *isDirectory = name.endsWith(QLatin1Char('/'));
    if (name.size() >= 2 && name[1] == QLatin1Char(':') && name[0].isLetter() && name[0].unicode() < 0x80)
        name.remove(0, 2);
    QStringList parts;
    // ".." is dropped, not resolved: "C:\data\..\x" becomes "data/x", not "x".
    for (const QString &part : name.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == QLatin1String(".") || part == QLatin1String(".."))
            continue;
        parts.append(part);
    }
    return parts.join(QLatin1Char('/'));
}

QString DatabaseInstaller::archiveOldDatabase(const QString &folder, const QString &version, QString *error)
{
    return archiveFile(QDir(folder).absoluteFilePath(DatabaseName),
                       QDir(folder).absoluteFilePath(QStringLiteral("archive")), version, error);
}

QString DatabaseInstaller::archiveFile(const QString &source, const QString &archiveFolder, const QString &version,
                                       QString *error)
{
    if (error)
        error->clear();
    // The version comes from the database: it names a file, never a path.
    QString safe = version;
    // Without separators the version "1/2" becomes "1_2" and stays one name in the archive folder.
    for (QChar &c : safe)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20)
            c = QLatin1Char('_');
    const QString dir = QDir(archiveFolder).absolutePath();
    // Without an archive folder nothing is copied. The empty result with an empty *error tells the
    // caller that this is no failure.
    if (!QFileInfo(dir).isDir())
        return {};
    int err = 0;
    const QString temp = copyToTemporary(source, dir, &err);
    if (temp.isEmpty()) {
        if (error)
            *error = describeWriteError(err);
        return {};
    }
    QString target = dir + QLatin1Char('/') + safe + QStringLiteral(".mdb");
    // For version "7" this tries "7.mdb", then "7(1).mdb", "7(2).mdb" and so on. Only a taken name
    // leads to another try; any other error ends the loop.
    for (int n = 1; n > 0; ++n) {
        if (nameWithoutOverwriting(temp, target, &err))
            return target;
        if (err != EEXIST)
            break;
        target = dir + QLatin1Char('/') + safe + QString::asprintf("(%d)", n) + QStringLiteral(".mdb");
    }
    QFile::remove(temp);
    if (error)
        *error = describeWriteError(err);
    return {};
}

// The backups vanish with the folder, so this is reached only while m_pending is false.
void DatabaseInstaller::removeStaging()
{
    if (m_staging.isEmpty())
        return;
    removeStagingFolder(m_staging);
    m_staging.clear();
}

namespace {

using Outcome = DatabaseInstaller::Outcome;
using Placement = QList<std::pair<QString, QString>>; // target, staged name

// What the items of the archive declare, checked before anything is written.
Outcome readEntries(unzFile zip, QList<Entry> *entries)
{
    unz_global_info64 global{};
    if (unzGetGlobalInfo64(zip, &global) != UNZ_OK)
        return Outcome::NotAnArchive;
    if (global.number_entry == 0)
        return Outcome::NoItems;
    quint64 declared = 0;
    for (int rc = unzGoToFirstFile(zip); rc == UNZ_OK; rc = unzGoToNextFile(zip)) {
        Entry e;
        if (!currentEntry(zip, &e) || (e.flags & EncryptedFlag))
            return Outcome::UnpackFailed;
        declared += e.size;
        if (declared > quint64(DatabaseInstaller::MaxUnpackedSize))
            return Outcome::UnpackFailed;
        entries->append(e);
    }
    if (quint64(entries->size()) != global.number_entry)
        return Outcome::UnpackFailed;
    return Outcome::Installed;
}

// The items: folders, and files unpacked into `staging` under "item<n>". False
// when an item may not be placed or cannot be unpacked.
bool unpackItems(unzFile zip, const QList<Entry> &entries, const QString &staging, QStringList *folders,
                 Placement *files)
{
    qint64 budget = DatabaseInstaller::MaxUnpackedSize;
    int index = 0;
    for (int rc = unzGoToFirstFile(zip); rc == UNZ_OK; rc = unzGoToNextFile(zip), ++index) {
        bool isDirectory = false;
        const QString target = DatabaseInstaller::sanitizeStoredName(entries[index].stored, &isDirectory);
        if (!target.isEmpty() && forbiddenTarget(target))
            return false;
        if (isDirectory) {
            if (!target.isEmpty())
                folders->append(target);
            continue;
        }
        const QString staged = QStringLiteral("item%1").arg(index);
        if (target.isEmpty() || !extractCurrent(zip, staging + QLatin1Char('/') + staged, &budget))
            return false;
        files->append({target, staged});
    }
    return true;
}

// The new database: the last item stored as vzdb.mdb at the archive's root;
// other items of that name are not placed. A later item of the same name
// replaces an earlier one. Empty when there is no database.
QString splitDatabase(const Placement &files, Placement *others)
{
    QString database;
    QSet<QString> seen;
    for (auto it = files.crbegin(); it != files.crend(); ++it) {
        if (it->first.compare(DatabaseInstaller::DatabaseName, Qt::CaseInsensitive) == 0) {
            if (database.isEmpty())
                database = it->second;
            continue;
        }
        if (!seen.contains(it->first)) {
            seen.insert(it->first);
            others->append(*it);
        }
    }
    std::reverse(others->begin(), others->end());
    return database;
}

// The plan, checked against the folder before anything in it changes: the
// folders to make, and every file moved into place (what it replaces moved
// aside first), the database last. False when the items cannot be placed.
bool planPlacement(const QString &folder, const QStringList &folders, const Placement &others, const QString &database,
                   Journal *journal)
{
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    QSet<QString> fileTargets;
    const auto needFolders = [&](const QString &relativeDir) {
        QString rel;
        for (const QString &part : relativeDir.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
            rel = rel.isEmpty() ? part : rel + QLatin1Char('/') + part;
            const QString path = folder + QLatin1Char('/') + rel;
            if (existsOrLink(path)) {
                if (!QFileInfo(path).isDir() || !inside(canonical, path))
                    return false;
            } else if (!journal->dirs.contains(rel)) {
                journal->dirs.append(rel);
            }
        }
        return true;
    };
    bool planned = true;
    for (const QString &f : folders)
        planned = planned && needFolders(f);
    int backups = 0;
    const auto addMove = [&](const QString &target, const QString &staged) {
        const QString path = folder + QLatin1Char('/') + target;
        Move m{target, staged, QString()};
        if (existsOrLink(path)) {
            if (isRealDir(path))
                return false;
            m.backup = QStringLiteral("backup%1").arg(backups++);
        }
        journal->moves.append(m);
        fileTargets.insert(target);
        return true;
    };
    for (const auto &[target, staged] : others) {
        const QString dir = QFileInfo(target).path();
        planned = planned && (dir == QLatin1String(".") || needFolders(dir)) && addMove(target, staged);
    }
    // Journal files of the old database must not be applied to the new one.
    const QString &name = DatabaseInstaller::DatabaseName;
    for (const char *suffix : {"-journal", "-wal", "-shm"})
        if (existsOrLink(folder + QLatin1Char('/') + name + QLatin1String(suffix)))
            planned = planned && addMove(name + QLatin1String(suffix), QString());
    planned = planned && addMove(name, database);
    for (const QString &d : std::as_const(journal->dirs))
        planned = planned && !fileTargets.contains(d);
    return planned;
}

// Carries the journal out: the folders, then each move. `placed` gets the files
// put in place. False at the first step that fails.
bool carryOut(const QString &folder, const QString &staging, const Journal &journal, QStringList *placed)
{
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    for (const QString &d : journal.dirs) {
        step();
        const QString path = folder + QLatin1Char('/') + d;
        if (!QDir().mkdir(path) || !isRealDir(path) || !inside(canonical, path))
            return false;
    }
    for (const Move &m : journal.moves) {
        const QString target = folder + QLatin1Char('/') + m.target;
        if (!m.backup.isEmpty()) {
            step();
            if (!renameReplacing(target, staging + QLatin1Char('/') + m.backup))
                return false;
        }
        if (!m.staged.isEmpty()) {
            step();
            if (!renameReplacing(staging + QLatin1Char('/') + m.staged, target))
                return false;
            placed->append(m.target);
        }
    }
    return true;
}

} // namespace

DatabaseInstaller::Outcome DatabaseInstaller::install(const QString &archivePath)
{
    m_archiveCopy.clear();
    m_archiveCopyError.clear();
    m_placed.clear();
    m_check = DatabaseCheck();
    if (m_pending)
        rollBack();
    removeStaging();
    stepNumber() = 0;

    ZipReader zip(archivePath);
    if (!zip.handle())
        return Outcome::NotAnArchive;
    QList<Entry> entries;
    const Outcome listed = readEntries(zip.handle(), &entries);
    if (listed != Outcome::Installed)
        return listed;

    QTemporaryDir staging(m_folder + QLatin1Char('/') + StagingPrefix + QStringLiteral("XXXXXX"));
    if (!staging.isValid())
        return Outcome::UnpackFailed;
    staging.setAutoRemove(false);
    m_staging = staging.path();
    // Whatever fails from here on leaves the folder as it was.
    const auto fail = [this](Outcome outcome) {
        removeStaging();
        return outcome;
    };

    QStringList folders;
    Placement files, others;
    if (!unpackItems(zip.handle(), entries, m_staging, &folders, &files))
        return fail(Outcome::UnpackFailed);
    const QString database = splitDatabase(files, &others);
    if (database.isEmpty())
        return fail(Outcome::UnpackFailed);
    m_check = DatabaseCheck::of(m_staging + QLatin1Char('/') + database);
    if (!m_check.ok)
        return fail(Outcome::Refused);

    Journal journal;
    if (!planPlacement(m_folder, folders, others, database, &journal))
        return fail(Outcome::PlaceFailed);
    if (m_archiveOldBase) {
        m_archiveCopy = archiveOldDatabase(m_folder, m_localBaseVersion, &m_archiveCopyError);
        if (!m_archiveCopyError.isEmpty())
            return fail(Outcome::ArchiveCopyFailed);
    }
    if (!writeWhole(m_staging + QLatin1Char('/') + JournalName, journal.toJson()))
        return fail(Outcome::PlaceFailed);
    m_pending = true;
    const bool ok = carryOut(m_folder, m_staging, journal, &m_placed);
    syncPath(m_folder);
    if (!ok) {
        rollBack();
        return Outcome::PlaceFailed;
    }
    return Outcome::Installed;
}

bool DatabaseInstaller::commit()
{
    if (!m_pending)
        return false;
    step();
    // The marker decides: a crash before it appears is rolled back at the next start, one after it
    // is only cleaned up. If writing fails, m_pending stays true and rollBack() is still possible.
    if (!writeWhole(m_staging + QLatin1Char('/') + CommittedName, QByteArrayLiteral("committed\n")))
        return false;
    m_pending = false;
    step();
    removeStaging();
    return true;
}

void DatabaseInstaller::rollBack()
{
    if (!m_pending)
        return;
    m_pending = false;
    // The journal is read back from disk, so a rollback takes the same path as recovery after a
    // crash.
    QFile f(m_staging + QLatin1Char('/') + JournalName);
    Journal journal;
    if (f.open(QIODevice::ReadOnly) && Journal::fromJson(f.readAll(), &journal))
        undo(m_folder, m_staging, journal);
    f.close();
    m_placed.clear();
    removeStaging();
}

void DatabaseInstaller::recoverInterrupted(const QString &programFolder)
{
    const QString folder = QDir::cleanPath(QFileInfo(programFolder).absoluteFilePath());
    // The names are compared plainly: a name filter would bring in the regular
    // expression engine at every start for this one prefix.
    const QStringList folders = QDir(folder).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString &name : folders) {
        if (!name.startsWith(StagingPrefix))
            continue;
        const QString staging = folder + QLatin1Char('/') + name;
        if (!isRealDir(staging))
            continue;
        if (!QFileInfo::exists(staging + QLatin1Char('/') + CommittedName)) {
            QFile f(staging + QLatin1Char('/') + JournalName);
            if (f.exists()) {
                Journal journal;
                // A journal that cannot be read keeps its folder, and the old
                // files in it, for another try.
                if (!f.open(QIODevice::ReadOnly) || !Journal::fromJson(f.readAll(), &journal) || !plausible(journal))
                    continue;
                f.close();
                undo(folder, staging, journal);
            }
        }
        removeStagingFolder(staging);
    }
}
