/*
 * Gives a test process a private folder tree and environment, and offers helpers that make, read
 * and change SQLite database files. initProcess() has to come first, since root() and the paths
 * built on it use the folder it creates; initApplication() then points the program at that tree,
 * and finishProcess() deletes it. shardArguments() splits the test functions of one executable
 * among several runs. Helpers that prepare data end the process with qFatal() on failure, while
 * query() and exec() report failure in their result.
 */
#include "TestSupport.h"

#include "app/CvantorZARNEApp.h"
#include "data/Schema.h"
#include "platform/ProgramFolder.h"

#include <QDir>
#include <QFile>
#include <QMetaMethod>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <sqlite3.h>

namespace TestSupport {
namespace {
// Returns a reference to the pointer, so that initProcess() and finishProcess() can set it. Being
// a plain pointer, the folder is removed when finishProcess() says so and not at some point during
// static destruction.
QTemporaryDir *&tempRoot()
{
    static QTemporaryDir *dir = nullptr;
    return dir;
}
} // namespace

// Valid only between initProcess() and finishProcess(); outside them the pointer is null.
QString root()
{
    return tempRoot()->path();
}

QString programFolder()
{
    return root() + QStringLiteral("/prog/");
}

// The path QSettings uses under XDG_CONFIG_HOME for the organisation and application names that
// StoredSettings passes, so it must change together with them.
QString settingsFile()
{
    return root() + QStringLiteral("/config/Tesmaro/vantor ZARNE.conf");
}

void removeSettings()
{
    QFile::remove(settingsFile());
}

// Must run before the application object is made: Qt reads QT_QPA_PLATFORM while constructing it,
// and paths looked up earlier would still be the user's own.
void initProcess()
{
    // Created before TMPDIR changes, so the root itself lies in the system's temporary folder.
    tempRoot() = new QTemporaryDir(QDir::tempPath() + QStringLiteral("/vztest-XXXXXX"));
    const QByteArray r = QFile::encodeName(root());
    // Whatever the program or a test puts into the temporary folder lands inside
    // the root, so that removing the root leaves the system's folder as it was.
    QDir().mkpath(root() + QStringLiteral("/tmp"));
    qputenv("TMPDIR", r + "/tmp");
    qputenv("XDG_CONFIG_HOME", r + "/config");
    qputenv("XDG_RUNTIME_DIR", r + "/runtime");
    qputenv("XDG_DATA_HOME", r + "/data");
    qputenv("XDG_CACHE_HOME", r + "/cache");
    QDir().mkpath(root() + QStringLiteral("/runtime"));
    // Qt expects the runtime folder to be open to its owner alone and warns about other
    // permissions.
    QFile::setPermissions(root() + QStringLiteral("/runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QDir().mkpath(root() + QStringLiteral("/config"));
    QDir().mkpath(programFolder());
    // A platform chosen from outside is kept, so the tests can also be watched on a real display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

void finishProcess()
{
    delete tempRoot();
    tempRoot() = nullptr;
}

// Returns the command line with the names of this shard's functions added. With VZ_TEST_SHARD=1/3
// and functions a, b, c, d, e, the counter gives them 0 to 4 and those with remainder 1 are
// picked: b and e. The shards 0/n to n-1/n together cover every function once.
QStringList shardArguments(const QObject &testObject, int argc, char **argv)
{
    QStringList args;
    for (int i = 0; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    // An unset variable splits into one empty item, so the size check below returns the arguments
    // unchanged.
    const QStringList shard = qEnvironmentVariable("VZ_TEST_SHARD").split(QLatin1Char('/'));
    // Only when nothing was chosen on the command line: a named function runs as asked.
    const bool chosen =
        std::any_of(args.cbegin() + 1, args.cend(), [](const QString &a) { return !a.startsWith(QLatin1Char('-')); });
    if (shard.size() != 2 || chosen)
        return args;
    const int index = shard[0].toInt(), count = shard[1].toInt();
    // A count that is not a number reads as 0 and ends here too, before it could be used as a
    // divisor.
    if (count < 1 || index < 0 || index >= count)
        qFatal("VZ_TEST_SHARD must be i/n with 0 <= i < n");
    const QMetaObject *mo = testObject.metaObject();
    int n = 0;
    QStringList picked;
    // Starting at methodOffset() leaves out inherited slots. The conditions follow Qt Test's own
    // rule that private slots without parameters are test functions.
    for (int m = mo->methodOffset(); m < mo->methodCount(); ++m) {
        const QMetaMethod method = mo->method(m);
        if (method.methodType() != QMetaMethod::Slot || method.access() != QMetaMethod::Private
            || method.parameterCount() != 0)
            continue;
        const QString name = QString::fromLatin1(method.name());
        static const QStringList fixtures{QStringLiteral("initTestCase"), QStringLiteral("cleanupTestCase"),
                                          QStringLiteral("init"), QStringLiteral("cleanup")};
        // Qt Test calls these by itself around the chosen functions. Counting them would shift the
        // numbering and could put a name on the command line that is no test.
        if (fixtures.contains(name) || name.endsWith(QLatin1String("_data")))
            continue;
        // The counter advances for each test function, picked or not; otherwise the shards would
        // disagree on the numbering.
        if (n++ % count == index)
            picked << name;
    }
    // Without any name Qt Test would run all functions, so an empty shard has to stop here. This
    // happens when n is larger than the number of functions.
    if (picked.isEmpty())
        qFatal("VZ_TEST_SHARD %s selects no test function", qPrintable(shard.join(QLatin1Char('/'))));
    return args + picked;
}

void initApplication()
{
    // Qt's test mode would use fixed folders of its own instead of the XDG variables set by
    // initProcess().
    QStandardPaths::setTestModeEnabled(false);
    ProgramFolder::setOverride(programFolder());
    MessageBoxes::setAnswerMode(true);
    CvantorZARNEApp::installTranslations();
}

// An empty version keeps the generator's default. An empty thanks text can be a wanted value, so
// thanksGiven tells whether to set it. Returns path, so the call can stand as an argument.
QString makeDatabase(const QString &path, int records, const QString &version, const QString &thanks, bool thanksGiven)
{
    SampleOptions o;
    o.records = records;
    if (!version.isEmpty()) {
        o.version = version;
        o.versionSet = true;
    }
    if (thanksGiven) {
        o.thanks = thanks;
        o.thanksSet = true;
    }
    QString error;
    if (!generateSampleDatabase(path, o, &error))
        qFatal("makeDatabase: %s", qPrintable(error));
    return path;
}

// Makes a file whose tables have a chosen number of columns: the schema's first names, then
// fillers. With optionsColumns = 3, OPTIONS gets VERSION, THANKS and EXTRA2. Both counts must be
// at least 1, as SQLite rejects a table without columns and the process then ends.
QString makeShapedDatabase(const QString &path, int zarneColumns, int optionsColumns)
{
    // An existing file would already hold the tables, and CREATE TABLE would fail.
    QFile::remove(path);
    QStringList cols;
    // Column 8 is the record's ID, which SQLite numbers itself; with eight columns or fewer the
    // table has none.
    for (int i = 0; i < zarneColumns; ++i)
        cols << (i < Schema::ZarneColumnCount ? QString::fromLatin1(Schema::ZarneColumns[i])
                                              : QStringLiteral("EXTRA%1").arg(i))
                    + (i == 8 ? QStringLiteral(" INTEGER PRIMARY KEY AUTOINCREMENT") : QStringLiteral(" TEXT"));
    QStringList opts;
    for (int i = 0; i < optionsColumns; ++i)
        opts << (i == 0   ? QStringLiteral("VERSION TEXT")
                 : i == 1 ? QStringLiteral("THANKS TEXT")
                          : QStringLiteral("EXTRA%1 TEXT").arg(i));
    sqlite3 *db = nullptr;
    sqlite3_open(QFile::encodeName(path).constData(), &db);
    const QByteArray sql = QStringLiteral("CREATE TABLE ZARNE (%1); CREATE TABLE OPTIONS (%2);"
                                          "INSERT INTO OPTIONS (VERSION) VALUES ('1.0');")
                               .arg(cols.join(QLatin1Char(',')), opts.join(QLatin1Char(',')))
                               .toUtf8();
    char *err = nullptr;
    if (sqlite3_exec(db, sql.constData(), nullptr, nullptr, &err) != SQLITE_OK)
        qFatal("makeShapedDatabase: %s", err);
    if (zarneColumns > 0)
        sqlite3_exec(db, "INSERT INTO ZARNE (NAME) VALUES ('Иванов Иван Иванович')", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return path;
}

// Returns the first column of each row; a NULL becomes a null text. Errors come back as a text in
// angle brackets, after any rows already read, so a comparison with the expected rows fails and
// shows the reason. Only the first statement of sql is run.
QStringList query(const QString &path, const QString &sql)
{
    QStringList out;
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        // SQLite usually hands out a handle even when opening fails, and it has to be closed as
        // well.
        sqlite3_close(db);
        return {QStringLiteral("<cannot open>")};
    }
    sqlite3_stmt *st = nullptr;
    const QByteArray q = sql.toUtf8();
    if (sqlite3_prepare_v2(db, q.constData(), -1, &st, nullptr) != SQLITE_OK) {
        out << QStringLiteral("<error: %1>").arg(QString::fromUtf8(sqlite3_errmsg(db)));
        sqlite3_close(db);
        return out;
    }
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        const auto *t = reinterpret_cast<const char *>(sqlite3_column_text(st, 0));
        out << (t ? QString::fromUtf8(t) : QString());
    }
    // The loop also ends on an error, such as a locked or damaged file; SQLITE_DONE alone means
    // that all rows were read.
    if (rc != SQLITE_DONE)
        out << QStringLiteral("<error: %1>").arg(QString::fromUtf8(sqlite3_errmsg(db)));
    sqlite3_finalize(st);
    sqlite3_close(db);
    return out;
}

// May run several statements; it stops at the first that fails, and those before it stay in effect
// unless sql opens a transaction. Without SQLITE_OPEN_CREATE a missing file gives false instead of
// a new empty database.
bool exec(const QString &path, const QString &sql)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return false;
    }
    const int rc = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return rc == SQLITE_OK;
}

// Without VZ_BUILD_DIR this is the parent of the test executable's folder, /b for /b/tests, and
// needs the application object to exist.
QString buildDir()
{
    const QString dir = qEnvironmentVariable("VZ_BUILD_DIR");
    return dir.isEmpty() ? QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/..")).absolutePath() : dir;
}

QString programExecutable()
{
    return buildDir() + QStringLiteral("/vantorZARNE");
}

// Gives one text per message box in the form caption|text, so a test can compare the whole list at
// once.
QStringList takeBoxes()
{
    QStringList out;
    const auto shown = MessageBoxes::takeShown();
    for (const auto &b : shown)
        out << b.caption + QLatin1Char('|') + b.text;
    return out;
}

} // namespace TestSupport
