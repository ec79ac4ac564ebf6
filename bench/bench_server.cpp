// What users wait for on a directory kept on a server: the whole directory read
// into memory and sorted, over a loopback connection to a throwaway cluster.

#include "BenchSupport.h"
#include "FloorRows.h"
#include "PgCluster.h"
#include "ServerDirectory.h"

#include "data/DirectoryRows.h"
#include "data/ServerStore.h"

#include <QByteArrayView>
#include <libpq-fe.h>

using namespace BenchSupport;

namespace {

constexpr int Records = 32766;

// The floor: COPY's rows read through libpq, split into one buffer of their
// unescaped bytes, and sorted on keys made once, as the file's floor does.
void showAllFloor(PGconn *conn, FloorRows &rows)
{
    rows = FloorRows();
    PGresult *r = PQexec(conn, "COPY (SELECT * FROM zarne) TO STDOUT");
    PQclear(r);
    char *line = nullptr;
    int n;
    while ((n = PQgetCopyData(conn, &line, 0)) > 0) {
        const char *p = line;
        const char *end = line + n - 1; // without the line feed
        for (int c = 0; c < FloorRows::Columns; ++c) {
            rows.start.push_back(uint32_t(rows.bytes.size()));
            const bool null = end - p >= 2 && p[0] == '\\' && p[1] == 'N' && (end - p == 2 || p[2] == '\t');
            if (c == 0)
                rows.nullName.push_back(null);
            if (null) {
                p += 2;
            } else {
                for (; p < end && *p != '\t'; ++p) {
                    char ch = *p;
                    if (ch == '\\' && p + 1 < end) {
                        ch = *++p;
                        ch = ch == 't'   ? '\t'
                             : ch == 'n' ? '\n'
                             : ch == 'r' ? '\r'
                             : ch == 'b' ? '\b'
                             : ch == 'f' ? '\f'
                             : ch == 'v' ? '\v'
                                         : ch;
                    }
                    rows.bytes.push_back(ch);
                }
            }
            ++p; // the tab
        }
        PQfreemem(line);
    }
    rows.start.push_back(uint32_t(rows.bytes.size()));
    while ((r = PQgetResult(conn)))
        PQclear(r);
    rows.sort();
    keep(rows.order.size() + rows.bytes.size());
}

} // namespace

int main()
{
    app();
    PgCluster cluster;
    if (!cluster.start(true) || !cluster.createDatabase()) {
        failed("server_show_all", "no server: " + cluster.error().toStdString());
        return finish();
    }
    const QString uri = cluster.uri(QStringLiteral("vzdb"), QString(), true);
    QString error;
    if (!ServerDirectory::copyFile(database(Records), uri, &error)) {
        failed("server_show_all", "the directory could not be put on the server: " + error.toStdString());
        return finish();
    }
    PGconn *floorConn = PQconnectdb(uri.toUtf8().constData());
    ServerStore set(uri);
    if (!set.connectStore() || PQstatus(floorConn) != CONNECTION_OK) {
        failed("server_show_all", "no connection");
        return finish();
    }

    FloorRows floorRows;
    const auto [ours, floor] = measurePair(
        [&] {
            if (set.loadDirectory() != DirectoryStore::LoadState::Ready)
                failed("server_show_all", "the directory was not read");
            keep(size_t(set.directory().select({}).size()));
        },
        [&] { showAllFloor(floorConn, floorRows); }, [&] { set.directory().drop(); });

    // Both read every record and put the names in the same order.
    DirectoryRows &rows = set.directory();
    const std::vector<int> order = rows.select({});
    bool same = rows.rowCount() == Records && floorRows.rowCount() == Records;
    for (int i = 0; same && i < Records; ++i) {
        const int f = floorRows.order[size_t(i)];
        same = rows.value(order[size_t(i)], 0) == QByteArrayView(floorRows.text(f, 0), floorRows.length(f, 0));
    }
    if (!same)
        failed("server_show_all", "ours and the floor do not read the same rows in the same order");
    timeFigure("server_show_all", ours, &floor);

    PQfinish(floorConn);
    set.disconnectStore();
    return finish();
}
