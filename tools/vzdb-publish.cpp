// vzdb-publish --db FILE --program-version X.YZ --site-dir DIR [--base-url URL] [--help-dir DIR]
//
// Makes what the program reads when it looks for an update: the zip archive with
// the database (and the help topics) and the program page with its four hidden
// fields, both under DIR/programs/vantor_ZARNE/, ready to be copied to the site.
// The database is checked exactly as the installer will check it, and the archive
// is test-installed into a scratch folder before anything is published; a
// database the program would refuse is refused here, with the reason.
#include "data/CvantorZARNESet.h"
#include "data/DatabaseCheck.h"
#include "platform/Cp1251.h"
#include "platform/Profile.h"
#include "update/DatabaseInstaller.h"
#include "update/UpdatePageData.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>
#include <cstdio>
#include <minizip/zip.h>

namespace {

// Checks a database, packs it with optional help topics into a zip, builds the matching page in
// memory and puts both in the site folder. The arguments and the database are checked before
// anything is written. The archive is then built under a temporary name and run through
// DatabaseInstaller, and the page is parsed back with ParseUpdateData. Only when both agree with
// the DatabaseCheck result does the archive take its final name, followed by the page. Failures
// after the arguments are read go through fail and end with exit code 1.
const QString PageFolder = QStringLiteral("programs/vantor_ZARNE");
// Used for the file on disk, for the page's relative link and for the full address in the hidden
// field, so the three cannot drift apart.
const QString ArchiveName = QStringLiteral("vzdb.zip");
// Bit 11 of a zip entry's general purpose flags says that the entry's name is UTF-8.
constexpr unsigned long Utf8NameFlag = 1u << 11;

const char *const Usage =
    "usage: vzdb-publish --db FILE --program-version X.YZ --site-dir DIR [--base-url URL] [--help-dir DIR]\n"
    "  --db FILE               the directory database to publish\n"
    "  --program-version X.YZ  the newest program version the page announces\n"
    "  --site-dir DIR          where programs/vantor_ZARNE/index.html and vzdb.zip are written\n"
    "  --base-url URL          the site's address, scheme and host (default: the program's)\n"
    "  --help-dir DIR          help topics to ship as vzhelp/ in the archive\n";

// Returns 1 so that main can report and leave in one statement, return fail(...).
int fail(const QString &text)
{
    std::fprintf(stderr, "vzdb-publish: %s\n", text.toLocal8Bit().constData());
    return 1;
}

// One file to pack: stored is its name inside the archive, source its path on disk.
struct ArchiveItem
{
    QString stored;
    QString source;
};

// Packs the items in list order and keeps the first error met. On failure a partial file may
// remain at path, and removing it is up to the caller.
bool writeZip(const QString &path, const QList<ArchiveItem> &items, QString *error)
{
    zipFile zf = zipOpen64(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE);
    if (!zf) {
        *error = QStringLiteral("не удаётся создать архив %1").arg(path);
        return false;
    }
    bool ok = true;
    // Files are streamed through this one 64 KB buffer, so memory use does not grow with the size
    // of the database.
    QByteArray buffer(64 * 1024, Qt::Uninitialized);
    for (const ArchiveItem &item : items) {
        QFile in(item.source);
        if (!in.open(QIODevice::ReadOnly)) {
            *error = QStringLiteral("не удаётся прочитать %1").arg(item.source);
            ok = false;
            break;
        }
        const QDateTime modified = QFileInfo(item.source).lastModified();
        zip_fileinfo info{};
        info.tmz_date.tm_year = uInt(modified.date().year());
        // minizip counts months from 0, QDate from 1: March is 3 here and must be stored as 2. The
        // year goes in whole.
        info.tmz_date.tm_mon = uInt(modified.date().month() - 1);
        info.tmz_date.tm_mday = uInt(modified.date().day());
        info.tmz_date.tm_hour = uInt(modified.time().hour());
        info.tmz_date.tm_min = uInt(modified.time().minute());
        info.tmz_date.tm_sec = uInt(modified.time().second());
        const QByteArray name = item.stored.toUtf8();
        bool ascii = true;
        // Stays true only if no byte of the UTF-8 name has its high bit set. A plain ASCII name
        // reads the same in any case and goes without the flag.
        for (char c : name)
            ascii = ascii && static_cast<unsigned char>(c) < 0x80;
        // The negative window size asks zlib for a raw deflate stream without its own header,
        // which is the form zip entries hold.
        if (zipOpenNewFileInZip4_64(zf, name.constData(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                    Z_BEST_COMPRESSION, 0, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0, 0,
                                    ascii ? 0 : Utf8NameFlag, 0)
            != ZIP_OK) {
            *error = QStringLiteral("не удаётся записать архив %1").arg(path);
            ok = false;
            break;
        }
        for (;;) {
            const qint64 n = in.read(buffer.data(), buffer.size());
            // A negative count is a read error and zero is the end of the file. Both leave the
            // loop below, but only the error clears ok.
            if (n < 0) {
                *error = QStringLiteral("не удаётся прочитать %1").arg(item.source);
                ok = false;
            }
            if (n <= 0)
                break;
            if (zipWriteInFileInZip(zf, buffer.constData(), unsigned(n)) != ZIP_OK) {
                *error = QStringLiteral("не удаётся записать архив %1").arg(path);
                ok = false;
                break;
            }
        }
        // The entry is closed even after a failed read or write. Testing ok second keeps the close
        // from replacing the earlier message.
        if (zipCloseFileInZip(zf) != ZIP_OK && ok) {
            *error = QStringLiteral("не удаётся записать архив %1").arg(path);
            ok = false;
        }
        if (!ok)
            break;
    }
    // Closing also writes the central directory, without which the archive cannot be read, so a
    // failure here fails the whole job. It runs after errors too, to release the handle.
    if (zipClose(zf, nullptr) != ZIP_OK && ok) {
        *error = QStringLiteral("не удаётся записать архив %1").arg(path);
        ok = false;
    }
    return ok;
}

QByteArray htmlText(const QString &text)
{
    // Escaping comes first, while the text is still Unicode; the result is then encoded to the
    // code page the page declares. A version "A&B" becomes "A&amp;B" in the visible text.
    QString t = text.toHtmlEscaped();
    return Cp1251::encode(t);
}

// Writes a file under a temporary name first, so that the site never holds half of it.
bool writeFile(const QString &path, const QByteArray &data, QString *error)
{
    const QString temp = path + QStringLiteral(".part");
    QFile f(temp);
    // The flush is part of the test because QFile buffers: a full disk may show only when the
    // bytes are really written out.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(data) != data.size() || !f.flush()) {
        *error = QStringLiteral("не удаётся записать %1").arg(path);
        f.close();
        QFile::remove(temp);
        return false;
    }
    f.close();
    // QFile::rename does not overwrite an existing file, so the old one has to go first.
    QFile::remove(path);
    if (!QFile::rename(temp, path)) {
        *error = QStringLiteral("не удаётся записать %1").arg(path);
        QFile::remove(temp);
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QString db, programVersion, siteDir, helpDir;
    QString baseUrl = Profile::DefaultAuthorSiteAddress;
    const QStringList args = app.arguments();
    const auto usage = [] {
        std::fputs(Usage, stderr);
        return 2;
    };
    for (int i = 1; i < args.size(); ++i) {
        const QString &a = args[i];
        // Tested before a value is demanded, since help is the one option that takes none.
        if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            std::fputs(Usage, stdout);
            return 0;
        }
        if (i + 1 >= args.size())
            return usage();
        // The next argument is taken as the value whatever it looks like. A repeated option keeps
        // its last value.
        const QString value = args[++i];
        if (a == QLatin1String("--db"))
            db = value;
        else if (a == QLatin1String("--program-version"))
            programVersion = value;
        else if (a == QLatin1String("--site-dir"))
            siteDir = value;
        else if (a == QLatin1String("--base-url"))
            baseUrl = value;
        else if (a == QLatin1String("--help-dir"))
            helpDir = value;
        else
            return usage();
    }
    if (db.isEmpty() || programVersion.isEmpty() || siteDir.isEmpty())
        return usage();

    // The program reads the version as a decimal number and shows it with two decimals.
    static const QRegularExpression versionForm(QStringLiteral("^[0-9]{1,6}(\\.[0-9]{1,2})?$"));
    if (!versionForm.match(programVersion).hasMatch())
        return fail(QStringLiteral("версия программы должна иметь вид X.YZ: %1").arg(programVersion));
    // One normal form for the page text, the hidden field and the later comparison: "7" gives
    // "7.00" and "3.5" gives "3.50". More than two decimals has been refused above, so no rounding
    // can change the number.
    const QString progText = QString::asprintf("%.2f", programVersion.toDouble());

    // Trailing slashes are dropped because the path test below demands an empty path and fileUrl
    // adds its own slash.
    while (baseUrl.endsWith(QLatin1Char('/')))
        baseUrl.chop(1);
    const QUrl base(baseUrl, QUrl::StrictMode);
    // A path, query or fragment would end up in the middle of the address built below. A double
    // quote would end the value attribute the address is written into.
    if (!IsFollowableAddress(baseUrl) || !base.path().isEmpty() || base.hasQuery() || base.hasFragment()
        || baseUrl.contains(QLatin1Char('"')))
        return fail(
            QStringLiteral("адрес сайта должен состоять из схемы http или https и имени сервера: %1").arg(baseUrl));
    const QString fileUrl = baseUrl + QLatin1Char('/') + PageFolder + QLatin1Char('/') + ArchiveName;

    // Only the file itself goes into the archive: changes still waiting in a journal
    // beside it would be lost.
    for (const char *suffix : {"-wal", "-journal"})
        if (QFileInfo(db + QLatin1String(suffix)).size() > 0)
            return fail(QStringLiteral("рядом с базой данных лежит %1 с незаписанными изменениями: закройте "
                                       "программу, которая её открыла")
                            .arg(QFileInfo(db).fileName() + QLatin1String(suffix)));

    // The database, as the installer will see it.
    const DatabaseCheck check = DatabaseCheck::of(db);
    if (!check.ok)
        return fail(QStringLiteral("программа не примет эту базу данных: %1").arg(check.reason));
    if (check.records == 0)
        return fail(QStringLiteral("в таблице ZARNE нет записей, а программа не примет страницу с числом записей 0"));
    // Counts the characters that windows-1251 cannot hold. Any such character would make the
    // version on the page differ from the one in the database.
    int unencodable = 0;
    const QByteArray baseVersion = Cp1251::encode(check.version, &unencodable);
    if (unencodable > 0)
        return fail(QStringLiteral("версия базы данных \"%1\" содержит символы вне кодовой страницы Windows-1251")
                        .arg(check.version));
    // The version goes into its hidden field as it is, without HTML escaping, so a quote inside it
    // would cut the value short.
    if (baseVersion.contains('"') || baseVersion.contains('\0'))
        return fail(QStringLiteral("версия базы данных не может содержать двойную кавычку: %1").arg(check.version));

    QList<ArchiveItem> items;
    // Sums the unpacked sizes, database and topics together, because the installer's limit applies
    // to what comes out of the archive and not to the zip itself.
    qint64 total = QFileInfo(db).size();
    if (!helpDir.isEmpty()) {
        if (!QFileInfo(helpDir).isDir())
            return fail(QStringLiteral("папка справки не найдена: %1").arg(helpDir));
        // Absolute, so that the topics' names relative to it are right for a
        // folder given relative to the current one as well.
        const QDir root(QFileInfo(helpDir).absoluteFilePath());
        // Hidden files are included. Symbolic links are skipped, and linked folders are not
        // entered, so the topics come from inside this folder only.
        QDirIterator it(root.path(), QDir::Files | QDir::NoSymLinks | QDir::Hidden, QDirIterator::Subdirectories);
        QStringList names;
        while (it.hasNext())
            names << root.relativeFilePath(it.next());
        // QDirIterator promises no order; sorting gives the same entry order on each run over the
        // same files.
        names.sort();
        for (const QString &rel : std::as_const(names)) {
            // The subfolders are kept: a topic at "a/b.htm" is stored as "vzhelp/a/b.htm".
            items.append({QStringLiteral("vzhelp/") + rel, root.filePath(rel)});
            total += QFileInfo(root.filePath(rel)).size();
        }
    }
    // The database last: the installer takes the last item of that name.
    items.append({DatabaseInstaller::DatabaseName, db});
    // A total equal to the limit still passes. The shift by 20 turns bytes into whole megabytes
    // for the message, rounding down.
    if (total > DatabaseInstaller::MaxUnpackedSize)
        return fail(QStringLiteral("архив распаковывался бы в %1 МБ, программа принимает не более %2 МБ")
                        .arg(total >> 20)
                        .arg(DatabaseInstaller::MaxUnpackedSize >> 20));

    const QString outDir = QDir(siteDir).filePath(PageFolder);
    if (!QDir().mkpath(outDir))
        return fail(QStringLiteral("не удаётся создать папку %1").arg(outDir));
    const QString zipPath = QDir(outDir).filePath(ArchiveName);
    // Built in the same folder as the final archive, so that publishing it is a plain rename.
    // Until that rename a previously published archive stays untouched, and each failure on the
    // way removes this file.
    const QString zipPart = zipPath + QStringLiteral(".part");
    QString error;
    // Clears what an interrupted earlier run may have left under this name.
    QFile::remove(zipPart);
    if (!writeZip(zipPart, items, &error)) {
        QFile::remove(zipPart);
        return fail(error);
    }

    // The archive goes through the program's own installation into a scratch folder.
    {
        // Deleted with its contents at the end of this block. The installer is declared after it
        // and is therefore destroyed first, while the folder still exists.
        QTemporaryDir scratch;
        if (!scratch.isValid()) {
            QFile::remove(zipPart);
            return fail(QStringLiteral("не удаётся создать временную папку для проверки архива"));
        }
        DatabaseInstaller installer(scratch.path());
        const auto outcome = installer.install(zipPart);
        // The order matters: commit runs only after install reports Installed, and the version and
        // count are compared only after commit succeeds. They must equal what DatabaseCheck found
        // in the source file.
        if (outcome != DatabaseInstaller::Outcome::Installed || !installer.commit()
            || installer.check().version != check.version || installer.check().records != check.records) {
            QFile::remove(zipPart);
            return fail(QStringLiteral("программа не смогла бы установить записанный архив"));
        }
    }

    // Holds bytes in windows-1251, not Unicode. The markup literals are ASCII, so only the Russian
    // text and the version need encoding.
    QByteArray page;
    page += "<!DOCTYPE html>\n<html lang=\"ru\">\n<head>\n<meta charset=\"windows-1251\">\n"
            "<title>vantor ZARNE</title>\n</head>\n<body>\n<h1>vantor ZARNE</h1>\n";
    page += "<p>" + htmlText(QStringLiteral("Справочник преподавательского состава университета.")) + "</p>\n";
    page += "<p>" + htmlText(QStringLiteral("Последняя версия программы: %1.").arg(progText)) + "</p>\n";
    // The link is relative because the archive lies beside index.html, so it also works in a local
    // copy of the folder. The full address is only in the hidden field.
    page += "<p>"
            + htmlText(QStringLiteral("База данных: версия %1, записей: %2.").arg(check.version).arg(check.records))
            + " <a href=\"" + ArchiveName.toLatin1() + "\">" + htmlText(QStringLiteral("Скачать архив базы данных"))
            + "</a></p>\n";
    // The four fields, in the order and the exact form the program looks for.
    page += "<form>\n";
    page += "<input type=\"hidden\" name=\"ProgVersion\" value=\"" + progText.toLatin1() + "\">\n";
    // Uses the bytes already checked for unencodable characters, quotes and NULs, so the program
    // gets the version unescaped.
    page += "<input type=\"hidden\" name=\"BaseVersion\" value=\"" + baseVersion + "\">\n";
    page += "<input type=\"hidden\" name=\"nCount\" value=\"" + QByteArray::number(check.records) + "\">\n";
    page += "<input type=\"hidden\" name=\"file\" value=\"" + fileUrl.toLatin1() + "\">\n";
    page += "</form>\n</body>\n</html>\n";

    // The page as the program will read it.
    QString readVersion, readUrl;
    int readCount = 0;
    // Neither starting value can pass for a real one: the count was refused at 0 above, and -1
    // would print as "-1.00", which progText cannot be.
    double readProg = -1;
    // The version number is compared as two-decimal text, so tiny differences between doubles do
    // not matter. Comparing the address also catches characters lost in its conversion to Latin-1.
    if (!ParseUpdateData(page, readVersion, readCount, readUrl, readProg) || readVersion != check.version
        || readCount != check.records || readUrl != fileUrl || QString::asprintf("%.2f", readProg) != progText) {
        QFile::remove(zipPart);
        return fail(QStringLiteral("программа прочитала бы страницу иначе, чем она задумана"));
    }

    // The archive goes into place before the page, so a new page is not written until the archive
    // it describes is there. The removal is needed because the rename does not overwrite.
    QFile::remove(zipPath);
    if (!QFile::rename(zipPart, zipPath)) {
        QFile::remove(zipPart);
        return fail(QStringLiteral("не удаётся записать %1").arg(zipPath));
    }
    const QString pagePath = QDir(outDir).filePath(QStringLiteral("index.html"));
    if (!writeFile(pagePath, page, &error))
        return fail(error);

    // Standard output gets the two written paths, one per line, and then the values announced;
    // errors go to stderr.
    std::printf("%s\n%s\n", pagePath.toLocal8Bit().constData(), zipPath.toLocal8Bit().constData());
    std::printf("ProgVersion %s, BaseVersion %s, nCount %d, file %s\n", progText.toLatin1().constData(),
                check.version.toLocal8Bit().constData(), check.records, fileUrl.toLocal8Bit().constData());
    return 0;
}
