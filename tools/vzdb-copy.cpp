// vzdb-copy [--readers ROLE]... [--editors ROLE]... FROM TO
//
// Moves a whole directory between a database file and a PostgreSQL server (or
// between two of either): both tables, every column, the records' ids kept. The
// target gets the directory's schema when it has none, and its rows are replaced
// in one transaction, so that a failure leaves it exactly as it was. On a server
// target, --readers and --editors grant roles reading, or reading and editing.
#include "data/DirectoryCopy.h"

#include <QCoreApplication>
#include <QStringList>
#include <cstdio>

namespace {

const char *const Usage = "usage: vzdb-copy [--readers ROLE]... [--editors ROLE]... FROM TO\n"
                          "  FROM, TO        a directory database file (vzdb.mdb) or a server's libpq URI,\n"
                          "                  postgresql://[user@]host[:port]/database[?sslmode=verify-full],\n"
                          "                  or a libpq keyword string, 'host=HOST dbname=DATABASE user=USER'\n"
                          "  --readers ROLE  lets ROLE read the directory on the server TO (repeatable)\n"
                          "  --editors ROLE  lets ROLE read and edit the records on the server TO (repeatable)\n"
                          "A password never goes into the address: libpq takes it from ~/.pgpass or a service file.\n";

// Copies of fewer records are over before a progress line could help.
constexpr int ProgressFrom = 5000;

int fail(const QString &text)
{
    std::fprintf(stderr, "vzdb-copy: %s\n", text.toLocal8Bit().constData());
    return 1;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const auto usage = [] {
        std::fputs(Usage, stderr);
        return 2;
    };
    DirectoryCopy::Options options;
    QStringList places;
    for (int i = 1; i < args.size(); ++i) {
        const QString &a = args[i];
        if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            std::fputs(Usage, stdout);
            return 0;
        }
        if (a == QLatin1String("--readers") || a == QLatin1String("--editors")) {
            if (i + 1 >= args.size() || args[i + 1].isEmpty())
                return usage();
            (a == QLatin1String("--readers") ? options.readers : options.editors) << args[++i];
        } else if (a.startsWith(QLatin1String("--"))) {
            return usage();
        } else {
            places << a;
        }
    }
    if (places.size() != 2 || places[0].isEmpty() || places[1].isEmpty())
        return usage();

    // One line at every tenth of a long copy, the same whether or not stderr is a
    // terminal, so that scripts and logs read it alike.
    int shownTenth = 0;
    options.progress = [&shownTenth](int done, int total) {
        if (total < ProgressFrom || done >= total)
            return;
        const int tenth = int(qint64(done) * 10 / total);
        if (tenth <= shownTenth)
            return;
        shownTenth = tenth;
        std::fprintf(stderr, "vzdb-copy: %d %% (%d из %d)\n", tenth * 10, done, total);
        std::fflush(stderr);
    };

    const DirectoryCopy::Result result = DirectoryCopy::copy(places[0], places[1], options);
    if (!result.ok)
        return fail(result.error);
    std::printf("скопировано записей: %d\n", result.records);
    return 0;
}
