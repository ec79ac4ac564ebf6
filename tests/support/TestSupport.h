#pragma once

#include "SampleGenerator.h"
#include "platform/MessageBoxes.h"

#include <QApplication>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QVariant>

// Shared fixtures. Every test process runs in its own temporary program folder,
// with its own settings file and runtime folder, so tests never touch the user's
// files and can run in parallel; message boxes and file dialogs are answered
// through MessageBoxes' answer mode.
namespace TestSupport {

// The process's temporary root; the program folder is root() + "/prog/".
QString root();
QString programFolder();
// The settings file of the test process.
QString settingsFile();
void removeSettings();

// A generated directory database.
QString makeDatabase(const QString &path, int records, const QString &version = QString(),
                     const QString &thanks = QString(), bool thanksGiven = false);
// A database whose ZARNE has `zarneColumns` columns and OPTIONS `optionsColumns`.
QString makeShapedDatabase(const QString &path, int zarneColumns, int optionsColumns);
// Runs SQL on a database file (the program must not hold it) and returns the first
// column of every row.
QStringList query(const QString &path, const QString &sql);
bool exec(const QString &path, const QString &sql);

// The built program's folder (VZ_BUILD_DIR) and executable.
QString buildDir();
QString programExecutable();

// Boxes shown since the last call, as "caption|text".
QStringList takeBoxes();

// Prepares the process: environment, folders, answer mode. Called by VZ_TEST_MAIN
// before the QApplication exists.
void initProcess();
void initApplication();
// Removes the process's temporary root with everything in it; VZ_TEST_MAIN calls
// it once the application is gone.
void finishProcess();

// The command line for QTest::qExec. With VZ_TEST_SHARD=i/n in the environment
// (and no test function named on the command line) it names every n-th test
// function starting at the i-th, so that CTest can run a long test in parallel
// pieces.
QStringList shardArguments(const QObject &testObject, int argc, char **argv);

struct Process
{
    Process() { initProcess(); }
    ~Process() { finishProcess(); }
    Process(const Process &) = delete;
    Process &operator=(const Process &) = delete;
};

} // namespace TestSupport

#define VZ_TEST_MAIN(TestObject)                                                                                       \
    int main(int argc, char **argv)                                                                                    \
    {                                                                                                                  \
        TestSupport::Process process;                                                                                  \
        QApplication app(argc, argv);                                                                                  \
        TestSupport::initApplication();                                                                                \
        TestObject tc;                                                                                                 \
        QTEST_SET_MAIN_SOURCE_PATH                                                                                     \
        return QTest::qExec(&tc, TestSupport::shardArguments(tc, argc, argv));                                         \
    }
