/*
 * Runs vzweb as a process of its own and checks its answers to plain HTTP requests, over a
 * directory file and over a throwaway PostgreSQL server. initTestCase builds one fixture, 2745
 * generated records and nine chosen ones, and starts a shared vzweb over a copy of it. Cases that
 * only ask use that shared process and must leave it and its file unchanged; those that need
 * options, replace the file or change data on a server start their own. Expected values come from
 * the fixture, from the shared process or from the desktop's search box.
 */
#include "PgCluster.h"
#include "SearchFixture.h"
#include "ServerDirectory.h"
#include "TestSupport.h"
#include "ViewFixture.h"
#include "WebServerProcess.h"

#include "components/CMyEdit.h"
#include "data/DirectoryStore.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>
#include <libpq-fe.h>
#include <sqlite3.h>

using namespace WebClient;

namespace {

// Names the cases look for, beside the generated ones: markup, the letter ё in
// both cases and its plain neighbour, Latin letters and the LIKE wildcards.
const char *const ExtraNames[] = {"<script>alert(1)</script> Скриптов",
                                  "Ёлкин Ёж Ёжикович",
                                  "ёлкина Анна Петровна",
                                  "Елкин Борис Ильич",
                                  "ЕЛКИНА ВЕРА",
                                  "Ivanov Ivan",
                                  "ivanova Irina",
                                  "100% Процентов",
                                  "Ив_ов Подчёркнутый"};

// A body that is no JSON object gives an empty object, so a value looked up in it reads as 0 or as
// empty text and the comparison in the case fails.
QJsonObject json(const Reply &r)
{
    return QJsonDocument::fromJson(r.body).object();
}

// The IDs /api/search answers for text, every page of them, in its order.
QList<int> webIds(quint16 port, const QString &text)
{
    QList<int> ids;
    // 200 is the largest limit the server accepts, as parameters() checks. 450 matches are fetched
    // as 200, 200 and 50.
    for (int offset = 0;; offset += 200) {
        const Reply r = get(port, "/api/search?q=" + q(text) + "&limit=200&offset=" + QByteArray::number(offset));
        // A refused request gives one negative number, such as -400, which cannot equal a list of
        // real ids and shows the status in the failure message.
        if (r.status != 200)
            return {-r.status};
        const QJsonArray rows = json(r).value(QStringLiteral("rows")).toArray();
        for (const auto &row : rows)
            ids << row.toObject().value(QStringLiteral("id")).toInt();
        // A page that is not full is the last. For exactly 400 matches the third page comes back
        // empty and ends the loop, which relies on an offset past the end being answered with 200.
        if (rows.size() < 200)
            return ids;
    }
}

bool execSql(const QString &file, const QString &sql)
{
    return TestSupport::exec(file, sql);
}

} // namespace

// vzweb over a directory file and over a server: its routes, parameters and
// limits, escaping, the JSON's shape, the desktop's own answers, following the
// file's replacement and the server's changes.
class TestWeb : public QObject
{
    Q_OBJECT

    QString m_fixture; // the directory file every case starts from
    // Further processes started by single cases read this same file, so no case may change or
    // replace it.
    QString m_file;    // the copy vzweb serves
    WebServerProcess m_web;

    // Gives the path of the copy, or an empty string when copying failed. An older file of that
    // name is removed first, since QFile::copy does not overwrite.
    QString freshCopy(const QString &name)
    {
        const QString path = TestSupport::root() + QLatin1Char('/') + name;
        QFile::remove(path);
        if (!QFile::copy(m_fixture, path))
            return {};
        // QFile::copy takes over the permissions of the original; these are set so that the owner
        // can read and write the copy whatever the fixture had.
        QFile(path).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        return path;
    }

    // A throwaway cluster holding the fixture's directory, and vzweb serving it:
    // empty when both run, else what went wrong.
    QString startOnServer(PgCluster &cluster, WebServerProcess &web)
    {
        // The steps build on each other: the cluster must run before its database is made and
        // filled, and vzweb needs the filled database. Both callers declare the cluster before the
        // process, so vzweb is destroyed first and does not outlive its server.
        if (!cluster.start() || !cluster.createDatabase())
            return cluster.error();
        QString error;
        if (!ServerDirectory::copyFile(m_fixture, cluster.uri(), &error))
            return error;
        // On failure the log of vzweb is the message, as it holds the reason why it did not start.
        return web.start(cluster.uri()) ? QString() : web.log();
    }

private slots:
    void initTestCase()
    {
        m_fixture = TestSupport::root() + QStringLiteral("/fixture.mdb");
        TestSupport::makeDatabase(m_fixture, 2745);
        // The names are pasted between single quotes into the SQL, so a name with an apostrophe
        // would break the statement. The other fields are the same for all nine and hold markup,
        // quotes, a written-out telephone and a javascript: address, which everyTextIsEscaped
        // looks for on the page.
        for (const char *n : ExtraNames)
            QVERIFY(execSql(m_fixture, QStringLiteral("INSERT INTO ZARNE (NAME, FAK, KAFEDRA, TELEPHONE, EMAIL, URL) "
                                                      "VALUES ('%1', 'ФИТ', '<b>жирная</b> & \"кафедра\"', "
                                                      "'+7 (495) 111-22-33', 'x@tu.example', "
                                                      "'javascript:alert(1)')")
                                           .arg(QString::fromUtf8(n))));
        m_file = freshCopy(QStringLiteral("served.mdb"));
        QVERIFY(!m_file.isEmpty());
        QVERIFY2(m_web.start(m_file), qPrintable(m_web.log()));
    }
    void cleanupTestCase()
    {
        // It ends cleanly on SIGTERM, with everything it made let go.
        const int code = m_web.stop();
        QVERIFY2(code == 0, qPrintable(m_web.log()));
    }

    // Unknown paths and refused methods stand beside the good routes, because an error has to keep
    // the content type of its place: JSON below /api/, HTML elsewhere.
    void routes_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("type");
        QTest::newRow("page") << QByteArray("GET") << QByteArray("/") << 200 << QByteArray("text/html");
        QTest::newRow("page with query") << QByteArray("GET") << QByteArray("/?q=%D0%98%D0%B2") << 200
                                         << QByteArray("text/html");
        QTest::newRow("head of the page") << QByteArray("HEAD") << QByteArray("/") << 200 << QByteArray("text/html");
        QTest::newRow("record page") << QByteArray("GET") << QByteArray("/record/1") << 200 << QByteArray("text/html");
        QTest::newRow("no such record") << QByteArray("GET") << QByteArray("/record/999999") << 404
                                        << QByteArray("text/html");
        QTest::newRow("not a record") << QByteArray("GET") << QByteArray("/record/abc") << 404
                                      << QByteArray("text/html");
        QTest::newRow("search") << QByteArray("GET") << QByteArray("/api/search?q=") << 200
                                << QByteArray("application/json");
        QTest::newRow("record") << QByteArray("GET") << QByteArray("/api/record/2") << 200
                                << QByteArray("application/json");
        // 0 is a number but the id of no record, so it gets the same 404 as an id past the end.
        QTest::newRow("json: no such record")
            << QByteArray("GET") << QByteArray("/api/record/0") << 404 << QByteArray("application/json");
        QTest::newRow("unknown api") << QByteArray("GET") << QByteArray("/api/delete") << 404
                                     << QByteArray("application/json");
        QTest::newRow("style") << QByteArray("GET") << QByteArray("/static/app.css") << 200 << QByteArray("text/css");
        QTest::newRow("script") << QByteArray("GET") << QByteArray("/static/app.js") << 200
                                << QByteArray("text/javascript");
        QTest::newRow("icon") << QByteArray("GET") << QByteArray("/static/icon.svg") << 200
                              << QByteArray("image/svg+xml");
        QTest::newRow("unknown page") << QByteArray("GET") << QByteArray("/etc/passwd") << 404
                                      << QByteArray("text/html");
        QTest::newRow("dots") << QByteArray("GET") << QByteArray("/static/../../vzdb.mdb") << 404
                              << QByteArray("text/html");
        QTest::newRow("post") << QByteArray("POST") << QByteArray("/") << 405 << QByteArray("text/html");
        QTest::newRow("put") << QByteArray("PUT") << QByteArray("/api/record/1") << 405
                             << QByteArray("application/json");
        QTest::newRow("delete") << QByteArray("DELETE") << QByteArray("/api/record/1") << 405
                                << QByteArray("application/json");
        QTest::newRow("options") << QByteArray("OPTIONS") << QByteArray("/") << 405 << QByteArray("text/html");
    }
    void routes()
    {
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, target);
        QFETCH(int, status);
        QFETCH(QByteArray, type);
        const Reply r = get(m_web.port(), target, method);
        QCOMPARE(r.status, status);
        // Only the beginning is compared, so a charset may follow the type.
        QVERIFY2(r.header("content-type").startsWith(type), r.header("content-type").constData());
        // Every answer carries the policy: nothing but the server's own files.
        QVERIFY(r.header("content-security-policy").startsWith("default-src 'self'"));
        QCOMPARE(r.header("x-content-type-options"), QByteArray("nosniff"));
        if (status == 405)
            QCOMPARE(r.header("allow"), QByteArray("GET, HEAD"));
        // The answer to HEAD still states the length that the body would have, which shows that
        // the page was really put together and not just skipped.
        if (method == "HEAD")
            QVERIFY(r.body.isEmpty() && r.header("content-length").toInt() > 0);
        // An error says what went wrong in Russian, never how.
        if (status >= 400) {
            // One Cyrillic letter is enough here; the exact wording of some errors is checked in
            // parameters().
            const QString text = QString::fromUtf8(r.body);
            QVERIFY2(text.contains(QRegularExpression(QStringLiteral("[А-Яа-я]"))), qPrintable(text));
            // Words that would give away the SQL, the served file's path or the libraries inside.
            // They are compared without regard to case, so "SQLite" and "sqlite" both count.
            for (const char *leak : {"SELECT", "FROM ZARNE", ".mdb", "sqlite", "/tmp", "std::", "boost"})
                QVERIFY2(!text.contains(QLatin1String(leak), Qt::CaseInsensitive), leak);
        }
    }

    void parameters_data()
    {
        QTest::addColumn<QByteArray>("query");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("error");
        // 45 letters Ж are 90 bytes in UTF-8 and 270 characters once percent-encoded, so the row
        // with 200 passes only if the limit is counted in decoded characters.
        const QString fortyFive(45, QChar(0x416)), fortySix(46, QChar(0x416));
        QTest::newRow("45 characters") << "q=" + q(fortyFive) << 200 << QString();
        QTest::newRow("46 characters") << "q=" + q(fortySix) << 400 << QStringLiteral("Введите не более 45 символов.");
        QTest::newRow("limit 200") << QByteArray("limit=200") << 200 << QString();
        QTest::newRow("limit 201") << QByteArray("limit=201") << 400
                                   << QStringLiteral("Параметр limit должен быть числом от 1 до 200.");
        QTest::newRow("limit 0") << QByteArray("limit=0") << 400
                                 << QStringLiteral("Параметр limit должен быть числом от 1 до 200.");
        QTest::newRow("limit text") << QByteArray("limit=abc") << 400
                                    << QStringLiteral("Параметр limit должен быть числом от 1 до 200.");
        QTest::newRow("negative offset") << QByteArray("offset=-1") << 400
                                         << QStringLiteral("Параметр offset должен быть целым числом не меньше 0.");
        // Not an error but an empty page. webIds depends on it when the number of matches is a
        // multiple of 200.
        QTest::newRow("offset past the end") << QByteArray("offset=100000") << 200 << QString();
        // %D0 is the first byte of a two-byte UTF-8 letter with the second missing, so the decoded
        // text is not valid UTF-8.
        QTest::newRow("broken escape") << QByteArray("q=%D0") << 400 << QStringLiteral("Неверный запрос.");
        // ZZ are no hexadecimal digits, so this is no escape at all, and unlike the half letter
        // above it is accepted.
        QTest::newRow("broken percent") << QByteArray("q=%ZZ") << 200 << QString();
        // 23 characters, well under the limit of 45, so the text does reach the search. The later
        // cases read the same table and would fail if it were run as a statement.
        QTest::newRow("statement in the text")
            << "q=" + q(QStringLiteral("'; DROP TABLE ZARNE; --")) << 200 << QString();
    }
    // Asks the search interface first and then the page with the same query, so that both refuse
    // for the same reason.
    void parameters()
    {
        QFETCH(QByteArray, query);
        QFETCH(int, status);
        QFETCH(QString, error);
        const Reply r = get(m_web.port(), "/api/search?" + query);
        QCOMPARE(r.status, status);
        const QJsonObject o = json(r);
        if (status == 200) {
            QVERIFY(o.contains(QStringLiteral("found")));
        } else {
            QCOMPARE(o.value(QStringLiteral("error")).toString(), error);
            // The page says the same in its own words.
            const Reply page = get(m_web.port(), "/?" + query);
            // The page's text is compared for q and offset only; the rows about limit end with the
            // check of the JSON. The message is escaped before it is looked for, as the page holds
            // it in that form.
            if (!query.startsWith("limit"))
                QVERIFY(QString::fromUtf8(page.body).contains(error.toHtmlEscaped()));
        }
    }

    // Takes three rows from the second match on and compares them with the full list of ids, with
    // the record's own route and with the file itself.
    void jsonShape()
    {
        const Reply r = get(m_web.port(), "/api/search?q=" + q(QStringLiteral("Ив")) + "&limit=3&offset=1");
        QCOMPARE(r.status, 200);
        const QJsonObject o = json(r);
        // QJsonObject keeps its keys sorted, so the expected names must be in alphabetical order,
        // whatever order the server writes them in.
        QCOMPARE(QStringList(o.keys()), (QStringList{"found", "limit", "offset", "rows", "total"}));
        // total counts the whole directory, 2745 + 9 = 2754, and does not shrink with the search;
        // found counts the matches.
        QCOMPARE(o.value(QStringLiteral("total")).toInt(), 2745 + int(std::size(ExtraNames)));
        QCOMPARE(o.value(QStringLiteral("limit")).toInt(), 3);
        QCOMPARE(o.value(QStringLiteral("offset")).toInt(), 1);
        const QList<int> all = webIds(m_web.port(), QStringLiteral("Ив"));
        QCOMPARE(o.value(QStringLiteral("found")).toInt(), all.size());
        const QJsonArray rows = o.value(QStringLiteral("rows")).toArray();
        QCOMPARE(rows.size(), 3);
        // With offset=1 the first row is the second match, all[1]. An offset that was ignored
        // would give all[0].
        QCOMPARE(rows[0].toObject().value(QStringLiteral("id")).toInt(), all[1]);
        // The grid's fields without ID (which still names the record), all texts.
        const QStringList keys{"aducation", "comment", "data_born", "email", "fak",  "id",    "kafedra",
                               "name",      "predmet", "telephone", "url",   "work", "zvanie"};
        QCOMPARE(QStringList(rows[0].toObject().keys()), keys);
        const QJsonObject record = json(get(m_web.port(), "/api/record/" + QByteArray::number(all[1])));
        // A record must look the same whether it was found by a search or asked for by its id.
        QCOMPARE(record, rows[0].toObject());
        // Read straight from the fixture file, past vzweb, so an error shared by the two routes
        // does not hide.
        const auto values = SearchFixture::records(m_fixture);
        for (const auto &rec : values)
            if (rec.id() == all[1]) {
                QCOMPARE(record.value(QStringLiteral("name")).toString(), rec["NAME"]);
                QCOMPARE(record.value(QStringLiteral("predmet")).toString(), rec["PREDMET"]);
            }
    }

    // The chosen columns must hold for the JSON and for the page alike, and a list the server
    // cannot use must stop it at the start.
    void chosenColumns()
    {
        WebServerProcess web;
        QVERIFY2(web.start(m_file, {QStringLiteral("--columns"), QStringLiteral("name,telephone,id")}),
                 qPrintable(web.log()));
        const QJsonObject row = json(get(web.port(), "/api/record/5"));
        QCOMPARE(QStringList(row.keys()), (QStringList{"id", "name", "telephone"}));
        const QString page = QString::fromUtf8(get(web.port(), "/record/5").body);
        QVERIFY(page.contains(QStringLiteral("<dt>Телефон</dt>")));
        QVERIFY(!page.contains(QStringLiteral("<dt>Кафедра</dt>")));
        // Here id is shown on the page because the list names it; the default set keeps it in the
        // JSON only as the record's key.
        QVERIFY(page.contains(QStringLiteral("<dt>ID</dt><dd>5</dd>")));

        WebServerProcess refused;
        QVERIFY(!refused.start(m_file, {QStringLiteral("--columns"), QStringLiteral("name,password")}));
        QVERIFY(refused.log().contains(QStringLiteral("unknown column")));
        // telephone is a known column, yet a list without name is refused as well.
        QVERIFY(!refused.start(m_file, {QStringLiteral("--columns"), QStringLiteral("telephone")}));
    }

    // One record with markup in its name and fields is followed through the JSON and through the
    // page; a second request puts quotes into the search text itself.
    void everyTextIsEscaped()
    {
        const QByteArray prefix = "q=" + q(QStringLiteral("<scr"));
        const Reply api = get(m_web.port(), "/api/search?" + prefix);
        // The search goes by the first letters, so "<scr" finds exactly one of the records.
        QCOMPARE(json(api).value(QStringLiteral("found")).toInt(), 1);
        // Markup in a JSON string is escaped as well, for readers that sniff.
        QVERIFY(!api.body.contains("<script>"));
        QVERIFY(api.body.contains("\\u003cscript\\u003e"));
        // Once parsed, the name is what the file holds, so the escaping changes how the text is
        // written and not the text.
        QCOMPARE(json(api).value(QStringLiteral("rows")).toArray()[0].toObject().value(QStringLiteral("name")),
                 QStringLiteral("<script>alert(1)</script> Скриптов"));

        const QString page = QString::fromUtf8(get(m_web.port(), "/?" + prefix).body);
        QVERIFY(!page.contains(QStringLiteral("<script>alert")));
        QVERIFY(page.contains(QStringLiteral("&lt;script&gt;alert(1)&lt;/script&gt; Скриптов")));
        QVERIFY(page.contains(QStringLiteral("&lt;b&gt;жирная&lt;/b&gt; &amp; &quot;кафедра&quot;")));
        // The search text goes back into the box as a value, quotes and all.
        QVERIFY(page.contains(QStringLiteral("value=\"&lt;scr\"")));
        // Put in unescaped, this text would close the value attribute and the input tag and open
        // an element of its own.
        const QString quoted = QString::fromUtf8(get(m_web.port(), "/?q=" + q(QStringLiteral("\"><i>x"))).body);
        QVERIFY(quoted.contains(QStringLiteral("value=\"&quot;&gt;&lt;i&gt;x\"")));
        // Links: a telephone by its digits, mail as mailto, and a site only over http(s).
        QVERIFY(page.contains(QStringLiteral("href=\"tel:+74951112233\"")));
        QVERIFY(page.contains(QStringLiteral("href=\"mailto:x@tu.example\"")));
        // The address is still to be read on the page as plain text, as the next check requires,
        // but it must not become something to click.
        QVERIFY(!page.contains(QStringLiteral("href=\"javascript")));
        QVERIFY(page.contains(QStringLiteral("javascript:alert(1)")));
        // The only script is the server's own file.
        QCOMPARE(page.count(QStringLiteral("<script")), 1);
        QVERIFY(page.contains(QStringLiteral("<script src=\"/static/app.js")));
        // The content policy allows the server's own files only, and a browser would ignore styles
        // written into the tags.
        QVERIFY(!page.contains(QStringLiteral("style=")));
    }

    // Checks what the page offers as plain HTML: a form that sends the search by itself and a link
    // to the next rows.
    void pageWithoutScript()
    {
        const QString page = QString::fromUtf8(get(m_web.port(), "/?q=" + q(QStringLiteral("Ив"))).body);
        const int found = webIds(m_web.port(), QStringLiteral("Ив")).size();
        // More than one page of 20 is needed, or there would be no link to the next rows and
        // nothing to count on the second page.
        QVERIFY(found > 20);
        QVERIFY(page.contains(QStringLiteral("Найдено: %1 из %2").arg(found).arg(2745 + std::size(ExtraNames))));
        QCOMPARE(page.count(QStringLiteral("<li class=\"card\">")), 20);
        QVERIFY(page.contains(QStringLiteral("<label for=\"q\">Строка сортировки записей по первым буквам поля")));
        QVERIFY(page.contains(QStringLiteral("action=\"/\"")));
        // The & between the parameters is written as &amp; because it stands inside an attribute;
        // the browser asks for /?q=…&offset=20.
        QVERIFY(page.contains(QStringLiteral("href=\"/?q=%D0%98%D0%B2&amp;offset=20\">Показать ещё")));
        const QString next = QString::fromUtf8(get(m_web.port(), "/?q=%D0%98%D0%B2&offset=20").body);
        // 33 matches would leave 13 cards here; with 40 or more the second page is full again.
        QCOMPARE(next.count(QStringLiteral("<li class=\"card\">")), qMin(20, found - 20));
    }

    // Served below a prefix, vzweb answers there only, and the addresses written into the page
    // carry the prefix.
    void basePath()
    {
        WebServerProcess web;
        QVERIFY2(web.start(m_file, {QStringLiteral("--base-path"), QStringLiteral("/staff/")}), qPrintable(web.log()));
        QCOMPARE(get(web.port(), "/").status, 404);
        // Without the closing slash the visitor is sent on, not refused. The option was given with
        // that slash, while the page names the base as /staff without it.
        QCOMPARE(get(web.port(), "/staff").status, 301);
        const Reply page = get(web.port(), "/staff/");
        QCOMPARE(page.status, 200);
        QVERIFY(page.body.contains("href=\"/staff/static/app.css"));
        QVERIFY(page.body.contains("data-base=\"/staff\""));
        QCOMPARE(get(web.port(), "/staff/api/search?q=").status, 200);
        // A prefix with a space cannot stand in a request line, so the start fails.
        QVERIFY(!web.start(m_file, {QStringLiteral("--base-path"), QStringLiteral("/a b")}));
    }

    // The same letters find the same people, in the same order, as the desktop's
    // quick search typed into its box.
    void sameAsTheDesktop()
    {
        // The window opens a file of its own that the callback puts in place, made from the same
        // fixture that vzweb serves a copy of.
        ViewFixture::Window w(-1, [this](const QString &path) { QFile::copy(m_fixture, path); });
        auto *box = static_cast<CMyEdit *>(w.view()->quickSearchBox());
        box->setFocus();
        // Upper and lower case of the same letters, ё beside е, Latin letters, characters that
        // LIKE would take for wildcards, and last the empty text, which has no letters to type.
        const QStringList cases{"Ив", "ив", "ИВ", "Ё", "ё", "Е", "ел", "ЁЛК", "I", "iv", "%", "Ив_", "<", ""};
        for (const QString &letters : cases) {
            box->lineEdit()->clear();
            // For the empty text one letter is typed and taken back below, so the desktop searches
            // anew as it does for a user and does not keep the rows of the case before.
            SearchFixture::type(box, letters.isEmpty() ? QStringLiteral("Я") : letters);
            if (letters.isEmpty()) // emptied as a user empties it
                QTest::keyClick(box, Qt::Key_Backspace);
            // Makes sure the box took the letters exactly as typed; otherwise the two searches
            // would be for different texts.
            QCOMPARE(box->currentText(), letters);
            QList<int> desktop;
            // Row 0 is passed over, and a row whose id cell is empty holds no record. The ids are
            // gathered from top to bottom, because the order is compared too.
            for (int r = 1; r < w.grid().RowCount(); ++r)
                if (!w.grid().CellText(r, 1).isEmpty())
                    desktop << w.grid().CellText(r, 1).toInt();
            const QList<int> web = webIds(m_web.port(), letters);
            QVERIFY2(web == desktop,
                     qPrintable(
                         QStringLiteral("«%1»: web %2, desktop %3").arg(letters).arg(web.size()).arg(desktop.size())));
        }
    }

    // Requests are written out by hand here, since a well-behaved client would not send most of
    // them. The shared server must survive each one, as the later cases go on using it.
    void requestsAreBounded()
    {
        const quint16 port = m_web.port();
        // Headers over the limit.
        const Reply big =
            parse(exchange(port, "GET / HTTP/1.1\r\nHost: x\r\nX-Big: " + QByteArray(9000, 'a') + "\r\n\r\n"));
        QCOMPARE(big.status, 431);
        // A target over the limit.
        const Reply longTarget = get(port, "/?q=" + QByteArray(3000, 'a'));
        QCOMPARE(longTarget.status, 414);
        // A body is never taken in.
        const Reply body =
            parse(exchange(port, "GET /api/search HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\n\r\nhello"));
        // Five bytes are few, so it is the body as such that is refused and not its size.
        QCOMPARE(body.status, 413);
        // Not HTTP at all.
        QCOMPARE(parse(exchange(port, "HELLO\r\n\r\n")).status, 400);
        // Keep-alive: two answers on one connection.
        const QByteArray two = exchange(port, "GET /api/record/1 HTTP/1.1\r\nHost: x\r\n\r\n"
                                              "GET /api/record/2 HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
        // Both requests are sent at once. The second asks for the connection to be closed, which
        // ends the exchange without waiting for a timeout.
        QCOMPARE(two.count("HTTP/1.1 200 OK"), 2);
        // The same search again is the same answer, however it was answered the
        // first time; HEAD has its headers only, HTTP/1.0 its own closing.
        const QByteArray search = "/api/search?q=" + q(QStringLiteral("Пе")) + "&limit=7";
        const Reply first = get(port, search), again = get(port, search);
        QCOMPARE(again.status, 200);
        QCOMPARE(again.body, first.body);
        QCOMPARE(again.header("content-length"), QByteArray::number(first.body.size()));
        // Three requests on one connection, the last for a record and with a close. So the body of
        // the search is expected twice but the policy header three times; a repeated answer that
        // lost its headers would give fewer.
        const QByteArray keptTwice =
            exchange(port, "GET " + search
                               + " HTTP/1.1\r\nHost: x\r\n\r\n"
                                 "GET "
                               + search
                               + " HTTP/1.1\r\nHost: x\r\n\r\n"
                                 "GET /api/record/1 HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
        QCOMPARE(keptTwice.count(first.body), 2);
        QCOMPARE(keptTwice.count("Content-Security-Policy: default-src 'self'"), 3);
        const Reply head = get(port, search, "HEAD");
        QCOMPARE(head.status, 200);
        QVERIFY(head.body.isEmpty());
        // HEAD states the length of the body GET would send, although it sends none.
        QCOMPARE(head.header("content-length"), QByteArray::number(first.body.size()));
        // HTTP/1.0 needs no Host header and does not keep the connection, so the server has to
        // close it without being asked.
        const QByteArray old = exchange(port, "GET " + search + " HTTP/1.0\r\n\r\n");
        QVERIFY(old.startsWith("HTTP/1.1 200 OK"));
        QCOMPARE(parse(old).body, first.body);
    }

    // Has a process of its own, with half a second of patience and room for three connections, so
    // that the limits are reached quickly and the shared server is not filled up.
    void slowAndIdleClientsAreLetGo()
    {
        WebServerProcess web;
        QVERIFY2(web.start(m_file, {QStringLiteral("--timeout"), QStringLiteral("0.5"),
                                    QStringLiteral("--max-connections"), QStringLiteral("3")}),
                 qPrintable(web.log()));
        // A request that never ends is cut off.
        QTcpSocket slow;
        slow.connectToHost(QStringLiteral("127.0.0.1"), web.port());
        QVERIFY(slow.waitForConnected(5000));
        // The empty line that ends the headers is left out on purpose, so the server goes on
        // waiting for the rest.
        slow.write("GET / HTTP/1.1\r\nHost: x\r\n");
        QElapsedTimer t;
        t.start();
        QTRY_COMPARE_WITH_TIMEOUT(slow.state(), QAbstractSocket::UnconnectedState, 5000);
        // 400 and not 500 milliseconds: the server's clock may start with the connection, before
        // this timer does. The lower bound shows that the request was given its time and not
        // dropped at once.
        QVERIFY(t.elapsed() >= 400);
        // So is a connection that answered and stays idle (three times as long).
        QTcpSocket idle;
        idle.connectToHost(QStringLiteral("127.0.0.1"), web.port());
        QVERIFY(idle.waitForConnected(5000));
        idle.write("GET /api/record/1 HTTP/1.1\r\nHost: x\r\n\r\n");
        // The answer has to arrive first, so that what is closed next is an idle connection and
        // not an unanswered one.
        QTRY_VERIFY_WITH_TIMEOUT(idle.bytesAvailable() > 0, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(idle.state(), QAbstractSocket::UnconnectedState, 5000);

        // Connections past the limit are closed at once; those within it are served.
        std::vector<std::unique_ptr<QTcpSocket>> held;
        // The slow and the idle connection are already closed, so these three fill the limit
        // exactly.
        for (int i = 0; i < 3; ++i) {
            held.push_back(std::make_unique<QTcpSocket>());
            held.back()->connectToHost(QStringLiteral("127.0.0.1"), web.port());
            QVERIFY(held.back()->waitForConnected(5000));
        }
        // waitForConnected tells only that the system has taken the connection; the server still
        // has to accept and count it before a fourth is tried.
        QTest::qWait(100);
        const QByteArray refused = exchange(web.port(), "GET / HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", 1000);
        QVERIFY(refused.isEmpty());
        held.clear();
        // Destroying the sockets closes them, but the server learns of it a little later, so the
        // request is repeated until there is room again.
        QTRY_COMPARE_WITH_TIMEOUT(get(web.port(), "/api/record/1").status, 200, 5000);
    }

    // A published file put in place of the served one is read again; while a
    // desktop program holds the file for itself the rows already read are served,
    // and read again once it lets go.
    void followsTheFile()
    {
        // A file of its own, because it is replaced and written to; the shared one must keep its
        // rows.
        const QString served = freshCopy(QStringLiteral("followed.mdb"));
        WebServerProcess web;
        QVERIFY2(web.start(served), qPrintable(web.log()));
        const int total = 2745 + int(std::size(ExtraNames));
        QCOMPARE(json(get(web.port(), "/api/search?limit=1")).value(QStringLiteral("total")).toInt(), total);

        const QString next = TestSupport::root() + QStringLiteral("/next.mdb");
        QFile::remove(next);
        TestSupport::makeDatabase(next, 100);
        // Both files are in one folder, so rename puts the new one in place in a single step and
        // vzweb finds either the old file or the whole new one. This is also why QFile::copy would
        // not do: it does not replace a file.
        QVERIFY(::rename(QFile::encodeName(next).constData(), QFile::encodeName(served).constData()) == 0);
        QTRY_COMPARE_WITH_TIMEOUT(json(get(web.port(), "/api/search?limit=1")).value(QStringLiteral("total")).toInt(),
                                  100, 10000);

        {
            // The desktop program's own connection: exclusive for as long as it is open.
            ViewFixture::Window desktop(-1, [&](const QString &path) {
                // The window gets a link in place of a file of its own, so the desktop program
                // locks and changes the very file that vzweb serves.
                QFile::remove(path);
                QVERIFY(QFile::link(served, path));
            });
            QVERIFY(desktop.view()->store().isConnected());
            sqlite3 *db = nullptr;
            // Proves that the lock is there before vzweb is judged by it: another connection that
            // tries to read must be told the file is busy.
            QCOMPARE(sqlite3_open_v2(QFile::encodeName(served).constData(), &db, SQLITE_OPEN_READONLY, nullptr),
                     SQLITE_OK);
            // The low byte is the primary code; SQLite may add a more exact reason in the bits
            // above it.
            QCOMPARE(sqlite3_exec(db, "SELECT count(*) FROM ZARNE", nullptr, nullptr, nullptr) & 0xFF, SQLITE_BUSY);
            sqlite3_close(db);
            // It writes a record; vzweb cannot read the file now and keeps its rows.
            QVERIFY(desktop.view()
                        ->store()
                        .updateField(1, 2, QStringLiteral("Изменённый Пока Занятый"), QString())
                        .stored());
            // Waits until vzweb has tried to read and failed. Asking earlier could get the old
            // rows merely because the change had not been noticed yet.
            QTRY_VERIFY_WITH_TIMEOUT(web.log().contains(QStringLiteral("held by another program")), 10000);
            const Reply during = get(web.port(), "/api/record/1");
            QCOMPARE(during.status, 200);
            // The old name is what is wanted: it shows that the answer comes from the rows read
            // before the file was held.
            QVERIFY(json(during).value(QStringLiteral("name")).toString() != QStringLiteral("Изменённый Пока Занятый"));
            // Lets go of the file; from here on vzweb can read it and must find the changed name
            // without being restarted.
            desktop.closeDatabase();
        }
        QTRY_COMPARE_WITH_TIMEOUT(json(get(web.port(), "/api/record/1")).value(QStringLiteral("name")).toString(),
                                  QStringLiteral("Изменённый Пока Занятый"), 10000);
    }

    // Refused at the start and with a reason in the log, so a mistyped path does not end in an
    // empty directory being served.
    void missingFileIsRefused()
    {
        WebServerProcess web;
        QVERIFY(!web.start(TestSupport::root() + QStringLiteral("/none.mdb")));
        QVERIFY(web.log().contains(QStringLiteral("no directory file")));
    }

    // The same routes over a directory on a server, and a change made there
    // reaching an open event stream.
    void server()
    {
        // Declared before the process, so that at the end vzweb goes first and the cluster after
        // it.
        PgCluster cluster;
        WebServerProcess web;
        const QString failed = startOnServer(cluster, web);
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        // Both processes hold the same fixture, so the file's answers are the expected ones for
        // the server. The order of the ids is compared too, and a database that sorts by its own
        // rules would show here.
        QCOMPARE(webIds(web.port(), QStringLiteral("Ив")), webIds(m_web.port(), QStringLiteral("Ив")));
        QCOMPARE(webIds(web.port(), QStringLiteral("ё")), webIds(m_web.port(), QStringLiteral("ё")));
        QCOMPARE(get(web.port(), "/api/record/3").body, get(m_web.port(), "/api/record/3").body);
        QCOMPARE(get(web.port(), "/api/search?limit=201").status, 400);
        QCOMPARE(get(web.port(), "/", "POST").status, 405);
        QVERIFY(get(web.port(), "/?q=%3Cscr").body.contains("&lt;script&gt;"));

        QTcpSocket events;
        events.connectToHost(QStringLiteral("127.0.0.1"), web.port());
        QVERIFY(events.waitForConnected(5000));
        // This request gets an answer without an end: the connection stays open and the events
        // arrive on it one after another.
        events.write("GET /api/events HTTP/1.1\r\nHost: x\r\n\r\n");
        QByteArray stream;
        // Each try adds what has arrived since the last one, so an event split over several reads
        // is still found, and the stream is kept whole for the checks below.
        QTRY_VERIFY_WITH_TIMEOUT((stream += events.readAll()).contains("event: hello"), 5000);
        QVERIFY(stream.startsWith("HTTP/1.1 200 OK\r\nContent-Type: text/event-stream"));
        QVERIFY(cluster.exec(QStringLiteral("UPDATE zarne SET name = 'Живой Изменённый <i>' WHERE id = 3")));
        QTRY_VERIFY2_WITH_TIMEOUT((stream += events.readAll()).contains("event: change"), qPrintable(web.log()), 10000);
        // The search begins at the change, because the greeting before it may carry data of its
        // own.
        const qsizetype at = stream.indexOf("event: change");
        // Skips the 6 characters of "data: " and takes the rest of that line, which is the JSON of
        // the event.
        const QByteArray data = stream.mid(stream.indexOf("data: ", at) + 6).split('\n').value(0);
        const QJsonObject change = QJsonDocument::fromJson(data).object();
        const QJsonArray changed = change.value(QStringLiteral("changed")).toArray();
        // One record was updated, so one is sent; a stream that repeated the whole directory would
        // fail here.
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed[0].toObject().value(QStringLiteral("id")).toInt(), 3);
        QCOMPARE(changed[0].toObject().value(QStringLiteral("name")).toString(),
                 QStringLiteral("Живой Изменённый <i>"));
        QCOMPARE(json(get(web.port(), "/api/record/3")).value(QStringLiteral("name")).toString(),
                 QStringLiteral("Живой Изменённый <i>"));
        QVERIFY(cluster.exec(QStringLiteral("DELETE FROM zarne WHERE id = 4")));
        // A deleted record is told by its id alone, in a list separate from the changed ones.
        QTRY_VERIFY_WITH_TIMEOUT((stream += events.readAll()).contains("\"removed\":[4]"), 10000);
        QCOMPARE(get(web.port(), "/api/record/4").status, 404);
        QVERIFY(!web.log().contains(QStringLiteral("password")));
        // Ending with an event stream open is clean as well.
        const int code = web.stop();
        QVERIFY2(code == 0, qPrintable(web.log()));
    }

    // The server restarted under vzweb: while it is away the pages answer from
    // the rows read before (and the log says the server cannot be read); once it
    // is back, vzweb connects again by itself within its growing waits, reads
    // the directory anew and follows its changes again.
    void serverRestarted()
    {
        PgCluster cluster;
        WebServerProcess web;
        const QString failed = startOnServer(cluster, web);
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        // Noted while the server is up; the same lists are expected during the outage and after
        // it.
        const QList<int> before = webIds(web.port(), QStringLiteral("Ив"));
        // Two empty answers would also be equal, so there must be something to lose.
        QVERIFY(before.size() > 1);
        const QByteArray record = get(web.port(), "/api/record/3").body;

        QVERIFY2(cluster.stop(), qPrintable(cluster.error()));
        // Waits until vzweb itself has noticed the outage, so the answers below are known to be
        // given without the server.
        QTRY_VERIFY2_WITH_TIMEOUT(web.log().contains(QStringLiteral("the directory server cannot be read")),
                                  qPrintable(web.log()), 10000);
        QCOMPARE(webIds(web.port(), QStringLiteral("Ив")), before);
        QCOMPARE(get(web.port(), "/api/record/3").body, record);
        const Reply page = get(web.port(), "/?q=" + q(QStringLiteral("Ив")));
        QCOMPARE(page.status, 200);

        // The same cluster starts again with its data, so there is no new copy of the fixture: the
        // name changed next is in a record that was there before.
        QVERIFY2(cluster.start(), qPrintable(cluster.error()));
        // Changed while vzweb was not listening: found by the reading anew.
        QVERIFY(cluster.exec(QStringLiteral("UPDATE zarne SET name = 'Вернувшийся Сервер' WHERE id = 3")));
        // Twice the patience of the other waits, since the pauses between the attempts to connect
        // grow and the next one may be some way off.
        QTRY_COMPARE_WITH_TIMEOUT(json(get(web.port(), "/api/record/3")).value(QStringLiteral("name")).toString(),
                                  QStringLiteral("Вернувшийся Сервер"), 20000);
        // Its log comes through a pipe of its own, read as it arrives.
        QTRY_VERIFY2_WITH_TIMEOUT(web.log().count(QStringLiteral("directory read from the server")) == 2,
                                  qPrintable(web.log()), 5000);
        // And heard again as it happens.
        QVERIFY(cluster.exec(QStringLiteral("DELETE FROM zarne WHERE id = 4")));
        // Record 4 vanishes from the answers only if vzweb listens again after connecting anew;
        // one fresh reading alone would not bring this later change.
        QTRY_COMPARE_WITH_TIMEOUT(get(web.port(), "/api/record/4").status, 404, 10000);
        // Holds because neither record 3 nor record 4 is among the matches for these letters. A
        // fixture where one of them was would change the list here.
        QCOMPARE(webIds(web.port(), QStringLiteral("Ив")), before);
        const int code = web.stop();
        QVERIFY2(code == 0, qPrintable(web.log()));
    }
};

// As the class is declared in this .cpp file, the output of moc has to be included after it.
VZ_TEST_MAIN(TestWeb)
#include "tst_web.moc"
