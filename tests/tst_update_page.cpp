/*
 * Tests the reading of the update page and the automatic check that fetches it. The parser tests
 * write a page to the temporary file or pass its bytes directly, and compare the validity, the
 * four values read and the message boxes shown. The check tests serve a page from a local HTTP
 * server, tick the view timer and then compare the questions asked, the addresses opened and the
 * requests counted. Settings, session flags, site address and reachability override are shared
 * state, so init() sets them back before each test function and data row, and cleanup() waits
 * until no check is running.
 */
#include "TestSupport.h"
#include "UpdateTestSupport.h"
#include "platform/Internet.h"
#include "platform/ShellOpen.h"
#include "update/UpdateCheck.h"
#include "update/UpdatePage.h"

#include "platform/Cp1251.h"

#include <QRandomGenerator>
#include <memory>

using namespace UpdateTest;

// Lets Response be a test data column, for addColumn and QFETCH in the silent failure test. The
// macro specialises a Qt template and so has to stand outside any namespace.
Q_DECLARE_METATYPE(UpdateTest::Response)

namespace {

// The four Kept values fill the output arguments before a parse. One that is still there
// afterwards shows that the parser never reached that field, as opposed to reading it as empty or
// 0. They are values that no row expects from a page.
const QString KeptBase = QStringLiteral("kept");
constexpr int KeptCount = -7;
const QString KeptFile = QStringLiteral("kept-address");
constexpr double KeptProg = -3.5;

// Kept as bytes because it goes into pages. The expected values need it converted to QString.
const QByteArray ArchiveUrl = "http://tesmaro.example/files/vzdb.zip";

// The literals in this source are UTF-8, while the page carries Cyrillic text in the program's
// single-byte code page, so the text is encoded before it goes into a page.
QByteArray cp1251(const char *utf8)
{
    return Cp1251::encode(QString::fromUtf8(utf8));
}

// Puts a page where ParseUpdatePage() reads it. The file is closed when f goes out of scope, so
// the bytes are complete on disk before the caller parses. A failed check here only returns from
// this helper: the test is marked failed, but its caller carries on.
void writeTemp(const QByteArray &bytes)
{
    QFile f(UpdateTempFile());
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

} // namespace

class TestUpdatePage : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void parsePage_data();
    void parsePage();
    void parseMissingFile();
    void newerBase_data();
    void newerBase();
    void newerProgram_data();
    void newerProgram();

    void automaticCheckQuestions_data();
    void automaticCheckQuestions();
    void automaticCheckStartsFromFifthTickOncePerRun();
    void automaticCheckOffWithoutAutoCheck();
    void automaticCheckWaitsWhileOffline();
    void automaticCheckFailuresAreSilent_data();
    void automaticCheckFailuresAreSilent();
    void loopbackSiteCountsAsOnline();

    void fuzzParser();

private:
    // Starts one check and waits for its end. It needs a started flag of 0, the automatic check
    // switched on and a site that counts as online.
    void runCheck();

    // Created once in initTestCase() and used by all rows. init() clears its routes and counters,
    // so request counts start at 0 in each row.
    std::unique_ptr<HttpServer> m_server;
    ProgramSession m_session;
    // Addresses reported by the ShellOpen observer since the last init(), in order.
    QStringList m_opened;
};

// The observer is set once for the whole run and captures this, so it writes to m_opened for as
// long as the test object is in use.
void TestUpdatePage::initTestCase()
{
    m_server = std::make_unique<HttpServer>();
    ShellOpen::setObserver([this](const QString &a) { m_opened << a; });
}

// Qt Test calls this before each test function and again before each data row, so no row depends
// on the one before it.
void TestUpdatePage::init()
{
    // Some tests point the site at another address, so it is set back to the shared server here.
    setSite(m_server->base());
    m_server->clearRoutes();
    m_server->resetCounts();
    m_opened.clear();
    MessageBoxes::clear();
    // An empty optional drops the reachability that an earlier test forced.
    Internet::setReachabilityOverride(std::nullopt);
    auto &st = m_session;
    st.settings = SettingsRecord();
    st.settings.setDefaults();
    // The flag allows one check per run. Without this reset only the first row would get a check
    // started.
    st.setUpdateCheckStarted(0);
    st.setLocalBaseVersion(QString());
    updateState() = UpdateState();
    // A page left from an earlier row would otherwise be parsed by parseMissingFile(), which needs
    // the file to be absent.
    QFile::remove(UpdateTempFile());
}

// Also runs after a failed test. A check still running would otherwise send its request or show
// its questions in the middle of the next row.
void TestUpdatePage::cleanup()
{
    QTRY_VERIFY(!UpdateCheck::IsCheckRunning());
}

// ------------------------------------------------------------------ parsing

void TestUpdatePage::parsePage_data()
{
    // The page comes first, then what the parser must return and leave in its four output
    // arguments. Rows marked invalid still state all four, because values read before the failure
    // are handed out too.
    QTest::addColumn<QByteArray>("page");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<double>("prog");
    QTest::addColumn<QString>("base");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("file");

    const QString url = QString::fromLatin1(ArchiveUrl);
    QTest::newRow("example page") << updatePage("2.5", "3.1 [2700]", "2700", ArchiveUrl) << true << 2.5 << "3.1 [2700]"
                                  << 2700 << url;
    QTest::newRow("fields side by side") << QByteArray(
        "<input type=\"hidden\" name=\"ProgVersion\" value=\"1.5\"><input type=\"hidden\" "
        "name=\"BaseVersion\" value=\"4\"><input type=\"hidden\" name=\"nCount\" value=\"3\">"
        "<input type=\"hidden\" name=\"file\" value=\"https://h/a.zip\">")
                                         << true << 1.5 << "4" << 3 << "https://h/a.zip";

    // With the third field renamed, the program and base versions are read and the scan ends
    // there. The file field is present in the page but keeps its preset value.
    QByteArray noCount = updatePage("2.5", "3.1 [2700]", "2700", ArchiveUrl);
    noCount.replace("name=\"nCount\"", "name=\"Count\"");
    QTest::newRow("nCount missing: scan stops") << noCount << false << 2.5 << "3.1 [2700]" << KeptCount << KeptFile;

    // The nCount tag is written without quotes on purpose: a quote further on would close the base
    // version's value. A field that is found but not closed comes back empty, while the fields
    // after it keep their presets.
    QTest::newRow("value without closing quote ends the scan")
        << QByteArray("<input type=\"hidden\" name=\"ProgVersion\" value=\"2.5\">"
                      "<input type=\"hidden\" name=\"BaseVersion\" value=\"3.1 [2700]>"
                      "<input type=hidden name=nCount value=2700>")
        << false << 2.5 << "" << KeptCount << KeptFile;
    // The same in the last field: the three values before it are read, the address becomes empty
    // and the page is invalid.
    QTest::newRow("file without closing quote")
        << QByteArray("<input type=\"hidden\" name=\"ProgVersion\" value=\"2.5\">"
                      "<input type=\"hidden\" name=\"BaseVersion\" value=\"3.1\">"
                      "<input type=\"hidden\" name=\"nCount\" value=\"10\">"
                      "<input type=\"hidden\" name=\"file\" value=\"http://h/a.zip>")
        << false << 2.5 << "3.1" << 10 << "";

    // The parser looks for the exact attribute text, so pages that HTML would treat as equal are
    // not recognised. In this row and the two after it the first field is not found, and all four
    // presets stay.
    QByteArray single = updatePage("2.5", "3.1", "10", ArchiveUrl);
    single.replace('"', '\'');
    QTest::newRow("single quotes not found") << single << false << KeptProg << KeptBase << KeptCount << KeptFile;
    QByteArray upper = updatePage("2.5", "3.1", "10", ArchiveUrl);
    upper.replace("<input type=", "<INPUT TYPE=").replace("name=", "NAME=").replace("value=", "VALUE=");
    QTest::newRow("upper-case attributes not found") << upper << false << KeptProg << KeptBase << KeptCount << KeptFile;
    QByteArray spaced = updatePage("2.5", "3.1", "10", ArchiveUrl);
    spaced.replace("name=\"ProgVersion\"", "name = \"ProgVersion\"");
    QTest::newRow("spaces around '=' not found") << spaced << false << KeptProg << KeptBase << KeptCount << KeptFile;

    // The file is read in chunks, and a NUL byte hides what follows it in the same chunk. Here the
    // fields come right after it and are lost.
    QTest::newRow("NUL byte loses the rest of its chunk")
        << QByteArray("<html>" + QByteArray(1, '\0') + "xx" + updatePage("2.5", "3.1", "10", ArchiveUrl)) << false
        << KeptProg << KeptBase << KeptCount << KeptFile;
    // The 600 spaces push the fields into a later chunk, so the NUL byte costs only padding and
    // the page is valid.
    QTest::newRow("NUL byte in an earlier chunk") << QByteArray("<html>" + QByteArray(1, '\0') + QByteArray(600, ' ')
                                                                + updatePage("2.5", "3.1", "10", ArchiveUrl))
                                                  << true << 2.5 << "3.1" << 10 << url;
    QTest::newRow("empty file") << QByteArray() << false << KeptProg << KeptBase << KeptCount << KeptFile;

    // The search goes forward only. ProgVersion is found in second place, and the base version in
    // front of it is no longer seen, so the scan stops with only the program version read.
    QTest::newRow("fields out of order") << QByteArray("<input type=\"hidden\" name=\"BaseVersion\" value=\"3.1\">"
                                                       "<input type=\"hidden\" name=\"ProgVersion\" value=\"2.5\">"
                                                       "<input type=\"hidden\" name=\"nCount\" value=\"10\">"
                                                       "<input type=\"hidden\" name=\"file\" value=\"http://h/a.zip\">")
                                         << false << 2.5 << KeptBase << KeptCount << KeptFile;

    // Numbers are read from their beginning up to the first character that does not fit: the first
    // text gives 1.5e1, which is 15, and the second gives 12.
    QTest::newRow("numbers: white space, sign, exponent, trailing text")
        << updatePage(" \t+1.5e1x", "3.1", " 12abc", ArchiveUrl) << true << 15.0 << "3.1" << 12 << url;
    // A program version of 0 is still valid, unlike a count of 0 in the row further down.
    QTest::newRow("no number reads as 0")
        << updatePage("abc", "3.1", "10", ArchiveUrl) << true << 0.0 << "3.1" << 10 << url;
    // The sign is checked after the scan, not during it: -12 is handed out and the address behind
    // it is read as well.
    QTest::newRow("negative count is invalid")
        << updatePage("2.5", "3.1", "-12", ArchiveUrl) << false << 2.5 << "3.1" << -12 << url;
    QTest::newRow("zero count is invalid")
        << updatePage("2.5", "3.1", "0", ArchiveUrl) << false << 2.5 << "3.1" << 0 << url;
    QTest::newRow("negative program version is invalid")
        << updatePage("-1", "3.1", "10", ArchiveUrl) << false << -1.0 << "3.1" << 10 << url;
    QTest::newRow("empty base version is invalid")
        << updatePage("2.5", "", "10", ArchiveUrl) << false << 2.5 << "" << 10 << url;
    // A count that is too large is held at INT_MAX rather than wrapping round, so it stays
    // positive and the page stays valid.
    QTest::newRow("count beyond the integer range")
        << updatePage("2.5", "3.1", "99999999999999", ArchiveUrl) << true << 2.5 << "3.1" << INT_MAX << url;
    QTest::newRow("base version in the program's code page")
        << updatePage("2.5", cp1251("3.1 [весна]"), "10", ArchiveUrl) << true << 2.5 << "3.1 [весна]" << 10 << url;
    // The address is returned as it stands, but a scheme other than http or https makes the page
    // invalid.
    QTest::newRow("file: address is invalid")
        << updatePage("2.5", "3.1", "10", "file:///etc/passwd") << false << 2.5 << "3.1" << 10 << "file:///etc/passwd";
    QTest::newRow("ftp address is invalid")
        << updatePage("2.5", "3.1", "10", "ftp://h/a.zip") << false << 2.5 << "3.1" << 10 << "ftp://h/a.zip";
    QTest::newRow("https address") << updatePage("2.5", "3.1", "10", "https://h/a.zip") << true << 2.5 << "3.1" << 10
                                   << "https://h/a.zip";
}

// Parses the row's page through the temporary file, starting from the Kept values. An invalid page
// is reported by the return value alone, so no message box may appear in any row.
void TestUpdatePage::parsePage()
{
    QFETCH(QByteArray, page);
    writeTemp(page);

    QString base = KeptBase;
    int count = KeptCount;
    QString file = KeptFile;
    double prog = KeptProg;
    const bool valid = ParseUpdatePage(base, count, file, prog);

    QTEST(valid, "valid");
    QTEST(prog, "prog");
    QTEST(base, "base");
    QTEST(count, "count");
    QTEST(file, "file");
    QCOMPARE(TestSupport::takeBoxes(), QStringList());
}

// Relies on init() having removed the temporary file. All four arguments must stay untouched, and
// unlike an invalid page, a missing file does show a message.
void TestUpdatePage::parseMissingFile()
{
    QString base = KeptBase;
    int count = KeptCount;
    QString file = KeptFile;
    double prog = KeptProg;
    QVERIFY(!ParseUpdatePage(base, count, file, prog));
    QCOMPARE(base, KeptBase);
    QCOMPARE(count, KeptCount);
    QCOMPARE(file, KeptFile);
    QCOMPARE(prog, KeptProg);
    QCOMPARE(TestSupport::takeBoxes(), QStringList{QStringLiteral("vantor ZARNE|Файл 1.tmp не найден.")});
}

// Versions are compared as text, byte by byte in the program's code page, not as numbers.
void TestUpdatePage::newerBase_data()
{
    QTest::addColumn<QString>("remote");
    QTest::addColumn<QString>("local");
    QTest::addColumn<bool>("newer");

    QTest::newRow("3.1 [2700] over 3.0 [2600]") << "3.1 [2700]"
                                                << "3.0 [2600]" << true;
    // The texts differ first at the third character, where 1 sorts before 9, so 2.10 counts as the
    // older one.
    QTest::newRow("2.10 is not over 2.9 (text)") << "2.10"
                                                 << "2.9" << false;
    QTest::newRow("3.0 over 2.9") << "3.0"
                                  << "2.9" << true;
    QTest::newRow("equal") << "3.0 [2600]"
                           << "3.0 [2600]" << false;
    QTest::newRow("anything over empty") << "1"
                                         << "" << true;
    QTest::newRow("empty never newer") << ""
                                       << "" << false;
    QTest::newRow("empty under anything") << ""
                                          << "1" << false;
    // When one text is the beginning of the other, the shorter one is smaller.
    QTest::newRow("a proper beginning is smaller") << "3.0"
                                                   << "3.0 [1]" << false;
    QTest::newRow("longer is greater") << "3.0 [1]"
                                       << "3.0" << true;
    // In the program's code page ё (0xB8) comes before я (0xFF), unlike in Unicode.
    QTest::newRow("code page order, ё under я") << "ё"
                                                << "я" << false;
    // Ё is 0xA8 and я is 0xFF in this code page, so я is the greater one.
    QTest::newRow("code page order, я over Ё") << "я"
                                               << "Ё" << true;
    // Case matters: B is 0x42 and a is 0x61.
    QTest::newRow("upper-case under lower-case") << "B"
                                                 << "a" << false;
}

void TestUpdatePage::newerBase()
{
    QFETCH(QString, remote);
    QFETCH(QString, local);
    QTEST(IsNewerBase(remote, local), "newer");
}

// The rows place the running program at version 1.00: an equal version is not newer, 1.01 is. A
// version that could not be read arrives as 0 and so never raises a question.
void TestUpdatePage::newerProgram_data()
{
    QTest::addColumn<double>("remote");
    QTest::addColumn<bool>("newer");
    QTest::newRow("1.00") << 1.0 << false;
    QTest::newRow("1.01") << 1.01 << true;
    QTest::newRow("2.5") << 2.5 << true;
    QTest::newRow("0.9") << 0.9 << false;
    QTest::newRow("0 (not read)") << 0.0 << false;
}

void TestUpdatePage::newerProgram()
{
    QFETCH(double, remote);
    QTEST(IsNewerProgram(remote), "newer");
}

// ------------------------------------------------------------------ the automatic check

void TestUpdatePage::runCheck()
{
    // 5 is the lowest tick value that starts a check. The flag must be set by the time the call
    // returns, before the check has ended, or the next tick could start a second one.
    UpdateCheck::OnViewTimerTick(m_session, 5);
    QCOMPARE(m_session.updateCheckStarted(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(!UpdateCheck::IsCheckRunning(), 20000);
}

// Each row gives a page, the local base version and the program question setting, then the answers
// to give and the exact boxes expected, in order.
void TestUpdatePage::automaticCheckQuestions_data()
{
    QTest::addColumn<QByteArray>("page");
    QTest::addColumn<QString>("local");
    QTest::addColumn<int>("checkProgramVersion");
    QTest::addColumn<QList<int>>("answers"); // 1 Yes, 0 No, in order of the questions
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<bool>("browserOpened");

    const QString base = QStringLiteral("3.1 [2700]");
    // Both versions are newer, so two questions come, the program's before the base's. Answering
    // No to the first does not suppress the second.
    QTest::newRow("example: both questions, program first")
        << updatePage("2.5", "3.1 [2700]", "2700", ArchiveUrl) << "3.0 [2600]" << 1 << QList<int>{0, 0}
        << QStringList{programQuestion("2.50"), baseQuestion(base, 2700)} << false;
    // The base versions are equal, which leaves the program question alone. Yes opens the update
    // page itself in the browser, not the archive.
    QTest::newRow("program question Yes opens the program page")
        << updatePage("2.5", "3.0", "2700", ArchiveUrl) << "3.0" << 1 << QList<int>{1}
        << QStringList{programQuestion("2.50")} << true;
    QTest::newRow("program 1.00: no program question")
        << updatePage("1.00", "3.1 [2700]", "2700", ArchiveUrl) << "3.0 [2600]" << 1 << QList<int>{0}
        << QStringList{baseQuestion(base, 2700)} << false;
    QTest::newRow("program 1.01 asks") << updatePage("1.01", "3.0", "10", ArchiveUrl) << "3.0" << 1 << QList<int>{0}
                                       << QStringList{programQuestion("1.01")} << false;
    QTest::newRow("program question off")
        << updatePage("2.5", "3.0", "10", ArchiveUrl) << "3.0" << 0 << QList<int>{} << QStringList{} << false;
    QTest::newRow("2.10 is not newer than 2.9")
        << updatePage("1.0", "2.10", "10", ArchiveUrl) << "2.9" << 1 << QList<int>{} << QStringList{} << false;
    QTest::newRow("3.0 is newer than 2.9") << updatePage("1.0", "3.0", "10", ArchiveUrl) << "2.9" << 1 << QList<int>{0}
                                           << QStringList{baseQuestion("3.0", 10)} << false;
    QTest::newRow("equal versions: no question")
        << updatePage("1.0", "3.0", "10", ArchiveUrl) << "3.0" << 1 << QList<int>{} << QStringList{} << false;
    // The parser calls this page invalid, yet the check still asks: both versions were read before
    // the scan stopped, and the count shows as 0.
    QByteArray noCount = updatePage("2.5", "3.1 [2700]", "2700", ArchiveUrl);
    noCount.replace("name=\"nCount\"", "name=\"Count\"");
    QTest::newRow("nCount missing: count 0 in the question")
        << noCount << "3.0 [2600]" << 1 << QList<int>{0, 0}
        << QStringList{programQuestion("2.50"), baseQuestion(base, 0)} << false;
    // The archive's address plays no part in whether the question is asked.
    QTest::newRow("archive not http: asked all the same")
        << updatePage("1.0", "3.1", "10", "file:///tmp/vzdb.zip") << "3.0" << 1 << QList<int>{0}
        << QStringList{baseQuestion("3.1", 10)} << false;
    QTest::newRow("not an update page") << QByteArray("<html>hello</html>") << "3.0" << 1 << QList<int>{}
                                        << QStringList{} << false;
    // An empty base version is not newer even than an empty local one, so nothing is asked.
    QTest::newRow("empty page") << QByteArray() << "" << 1 << QList<int>{} << QStringList{} << false;
}

void TestUpdatePage::automaticCheckQuestions()
{
    QFETCH(QByteArray, page);
    QFETCH(QString, local);
    QFETCH(int, checkProgramVersion);
    QFETCH(QList<int>, answers);
    QFETCH(QStringList, boxes);
    QFETCH(bool, browserOpened);

    Response r;
    r.body = page;
    m_server->serve(PagePath, r);
    m_session.setLocalBaseVersion(local);
    m_session.settings.checkProgramVersion = checkProgramVersion;
    // The answers are queued before the check starts, because the questions come up while
    // runCheck() is waiting.
    for (int a : answers)
        MessageBoxes::pushAnswer(a ? QMessageBox::Yes : QMessageBox::No);

    runCheck();

    QCOMPARE(TestSupport::takeBoxes(), boxes);
    QCOMPARE(m_opened, browserOpened ? QStringList{m_server->url(PagePath)} : QStringList{});
    // One request for the page and one in total: with the base question answered No, or not asked,
    // the archive is not fetched. The temporary file must be gone by then too.
    QCOMPARE(m_server->requests(PagePath), 1);
    QCOMPARE(m_server->totalRequests(), 1);
    QVERIFY(!QFile::exists(UpdateTempFile()));
}

// The page offers nothing newer than the local versions, so no box disturbs the counting of
// requests.
void TestUpdatePage::automaticCheckStartsFromFifthTickOncePerRun()
{
    Response r;
    r.body = updatePage("1.0", "3.0", "10", ArchiveUrl);
    m_server->serve(PagePath, r);
    m_session.setLocalBaseVersion(QStringLiteral("3.0"));

    for (int tick = 1; tick <= 4; ++tick)
        UpdateCheck::OnViewTimerTick(m_session, tick);
    QCOMPARE(m_session.updateCheckStarted(), 0);
    QVERIFY(!UpdateCheck::IsCheckRunning());

    runCheck();
    QCOMPARE(m_server->requests(PagePath), 1);

    // Later ticks start nothing more in this run.
    for (int i = 0; i < 5; ++i)
        UpdateCheck::OnViewTimerTick(m_session, 5);
    QVERIFY(!UpdateCheck::IsCheckRunning());
    QCOMPARE(m_server->totalRequests(), 1);

    // Clicking the settings' automatic-check box clears the flag: the next tick checks again.
    // Its request, served after anything the ticks above could have sent, is the only other one.
    m_session.setUpdateCheckStarted(0);
    runCheck();
    QCOMPARE(m_server->requests(PagePath), 2);
    QCOMPARE(m_server->totalRequests(), 2);
    QCOMPARE(TestSupport::takeBoxes(), QStringList());
}

// Switched off, the ticks leave the flag at 0, so the check is still available once the setting is
// turned on again.
void TestUpdatePage::automaticCheckOffWithoutAutoCheck()
{
    Response r;
    r.body = updatePage("2.5", "3.1", "10", ArchiveUrl);
    m_server->serve(PagePath, r);
    m_session.settings.autoCheck = 0;
    // The tick value climbs from 1 to 5 and then stays at 5, so 16 of the 20 calls could start a
    // check if the setting allowed it.
    for (int tick = 1; tick <= 20; ++tick)
        UpdateCheck::OnViewTimerTick(m_session, qMin(tick, 5));
    QCOMPARE(m_session.updateCheckStarted(), 0);
    QVERIFY(!UpdateCheck::IsCheckRunning());
    QCOMPARE(m_server->totalRequests(), 0);

    // Ticked again in the settings: the next tick starts a check, whose request,
    // served after anything the ticks above could have sent, is the only one.
    m_session.settings.autoCheck = 1;
    runCheck();
    QCOMPARE(m_server->requests(PagePath), 1);
    QCOMPARE(m_server->totalRequests(), 1);
    // The base version 3.1 is newer than the empty local one, so this check does ask. The
    // questions are not the subject here and are dropped.
    MessageBoxes::clear();
}

// Being offline must not use up the one check of the run: the flag stays 0 through the ticks, so
// the first tick after the connection returns can start it.
void TestUpdatePage::automaticCheckWaitsWhileOffline()
{
    // The site must be reached through a non-loopback address for the probe to matter.
    const QString address = nonLoopbackAddress();
    if (address.isEmpty())
        QSKIP("this machine has no non-loopback address");
    // Listens on all IPv4 interfaces so that the machine's own outside address reaches it. It
    // lives only in this test, and runCheck() waits for the check to end before the server is
    // destroyed.
    HttpServer outside(QHostAddress::AnyIPv4);
    Response r;
    r.body = updatePage("1.0", "3.0", "10", ArchiveUrl);
    outside.serve(PagePath, r);
    setSite(outside.base(address));
    m_session.setLocalBaseVersion(QStringLiteral("3.0"));

    Internet::setReachabilityOverride(QNetworkInformation::Reachability::Disconnected);
    QVERIFY(!IsInternetConnected());
    for (int i = 0; i < 10; ++i)
        UpdateCheck::OnViewTimerTick(m_session, 5);
    QCOMPARE(m_session.updateCheckStarted(), 0);
    QCOMPARE(outside.totalRequests(), 0);

    // Online again: the next tick starts the check, whose request, served after
    // anything the ticks above could have sent, is the only one.
    Internet::setReachabilityOverride(QNetworkInformation::Reachability::Online);
    runCheck();
    QCOMPARE(outside.requests(PagePath), 1);
    QCOMPARE(outside.totalRequests(), 1);
}

// The 404 and the dropped connection carry a page that would raise questions if it were parsed, so
// the absence of boxes shows that the failure itself decides.
void TestUpdatePage::automaticCheckFailuresAreSilent_data()
{
    QTest::addColumn<Response>("response");
    Response notFound;
    notFound.status = 404;
    notFound.reason = "Not Found";
    notFound.body = updatePage("2.5", "3.1", "10", ArchiveUrl);
    QTest::newRow("404 with an update page as body") << notFound;
    Response dropped;
    dropped.body = updatePage("2.5", "3.1", "10", ArchiveUrl);
    dropped.dropAfter = 100;
    QTest::newRow("connection dropped") << dropped;
    Response serverError;
    serverError.status = 500;
    serverError.reason = "Internal Server Error";
    QTest::newRow("500") << serverError;
}

// A failed check shows nothing, leaves no temporary file and still counts as this run's check. In
// contrast to being offline, the flag stays 1 and a later tick does not try again.
void TestUpdatePage::automaticCheckFailuresAreSilent()
{
    QFETCH(Response, response);
    m_server->serve(PagePath, response);
    m_session.setLocalBaseVersion(QStringLiteral("3.0"));
    runCheck();
    QCOMPARE(TestSupport::takeBoxes(), QStringList());
    QVERIFY(!QFile::exists(UpdateTempFile()));
    QCOMPARE(m_server->requests(PagePath), 1);
    // No retry in this run.
    UpdateCheck::OnViewTimerTick(m_session, 5);
    QVERIFY(!UpdateCheck::IsCheckRunning());
    QCOMPARE(m_session.updateCheckStarted(), 1);
}

// A site on this machine needs no network, so it counts as online even when disconnected, whether
// given as an IPv4 address, by name or as an IPv6 address, with or without a port.
void TestUpdatePage::loopbackSiteCountsAsOnline()
{
    Internet::setReachabilityOverride(QNetworkInformation::Reachability::Disconnected);
    setSite(QStringLiteral("http://127.0.0.1:8080"));
    QVERIFY(IsInternetConnected());
    setSite(QStringLiteral("http://localhost"));
    QVERIFY(IsInternetConnected());
    setSite(QStringLiteral("http://[::1]:81"));
    QVERIFY(IsInternetConnected());
    setSite(QStringLiteral("https://tesmaro.example"));
    QVERIFY(!IsInternetConnected());
    // The site is still the outside one here. Disconnected alone means offline; the other states,
    // Unknown included, let the check go ahead.
    for (auto state : {QNetworkInformation::Reachability::Online, QNetworkInformation::Reachability::Site,
                       QNetworkInformation::Reachability::Local, QNetworkInformation::Reachability::Unknown}) {
        Internet::setReachabilityOverride(state);
        QVERIFY(IsInternetConnected());
    }
}

// ------------------------------------------------------------------ fuzzing

void TestUpdatePage::fuzzParser()
{
    // The seed differs on each run and is printed. To repeat a failure, use the printed number in
    // place of the generated one.
    const quint32 seed = QRandomGenerator::global()->generate();
    qInfo("fuzz seed %u", seed);
    QRandomGenerator rng(seed);
    // Whole field beginnings, quotes and numbers at or past their range, so that random joins
    // often get through several fields before they break. Pure noise would hardly ever match the
    // first one.
    const QList<QByteArray> pieces = {
        "<input type=\"hidden\" name=\"ProgVersion\" value=\"",
        "<input type=\"hidden\" name=\"BaseVersion\" value=\"",
        "<input type=\"hidden\" name=\"nCount\" value=\"",
        "<input type=\"hidden\" name=\"file\" value=\"",
        "\"",
        "\">",
        QByteArray(1, '\0'),
        "1.5",
        "-",
        "+",
        "e",
        "e+999",
        "99999999999999999999",
        ".",
        " ",
        "http://h/a.zip",
        "https://",
        "file:",
        "\xff\xfe",
        "\xd0",
        "<",
        ">",
    };
    for (int iteration = 0; iteration < 20000; ++iteration) {
        QByteArray page;
        // From 0 to 39 parts, so the empty page occurs as well.
        const int parts = int(rng.bounded(40));
        for (int p = 0; p < parts; ++p) {
            // About one part in three is 1 to 39 random bytes; the upper bound of the range is not
            // included.
            if (rng.bounded(3) == 0) {
                QByteArray noise(int(rng.bounded(1, 40)), Qt::Uninitialized);
                for (char &c : noise)
                    c = char(rng.bounded(256));
                page += noise;
            } else {
                page += pieces[int(rng.bounded(pieces.size()))];
            }
        }
        // About one page in ten gets up to 1199 bytes in front, which moves the fields to other
        // positions relative to the chunks.
        if (rng.bounded(10) == 0)
            page.prepend(QByteArray(int(rng.bounded(1200)), 'x'));
        QString base = KeptBase;
        int count = KeptCount;
        QString file = KeptFile;
        double prog = KeptProg;
        if (ParseUpdateData(page, base, count, file, prog)) {
            // What a valid result promises its callers: a program version of at least 0, a base
            // version that is not empty, a positive count and an address that can be followed. On
            // failure the page is printed in hex, since it may hold NUL and other unprintable
            // bytes.
            QVERIFY2(prog >= 0 && !base.isEmpty() && count > 0 && IsFollowableAddress(file), page.toHex().constData());
        }
        // Every hundredth page, 200 in all, to keep the file writes few.
        if (iteration % 100 == 0) {
            // The same page through "1.tmp" gives the same result.
            writeTemp(page);
            // Two separate sets of presets, so the comparison also covers fields that neither call
            // reached.
            QString base1 = KeptBase, base2 = KeptBase;
            int count1 = KeptCount, count2 = KeptCount;
            QString file1 = KeptFile, file2 = KeptFile;
            double prog1 = KeptProg, prog2 = KeptProg;
            const bool v1 = ParseUpdateData(page, base1, count1, file1, prog1);
            QCOMPARE(ParseUpdatePage(base2, count2, file2, prog2), v1);
            QCOMPARE(base2, base1);
            QCOMPARE(count2, count1);
            QCOMPARE(file2, file1);
            QCOMPARE(prog2, prog1);
        }
    }
    // Whatever the bytes were, parsing must not have shown a message.
    QCOMPARE(TestSupport::takeBoxes(), QStringList());
}

VZ_TEST_MAIN(TestUpdatePage)
#include "tst_update_page.moc"
