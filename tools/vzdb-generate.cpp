// vzdb-generate --records N --out FILE [--version TEXT] [--thanks TEXT] [--seed S]
#include "SampleGenerator.h"

#include <QCoreApplication>
#include <QStringList>
#include <cstdio>

// Turns name and value pairs from the command line into a SampleOptions and hands them to
// generateSampleDatabase, which does all the work. Bad arguments end with exit code 2, a failed
// generation with 1.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    SampleOptions options;
    QString out;
    const QStringList args = app.arguments();
    auto usage = [] {
        std::fputs("usage: vzdb-generate --records N --out FILE [--version TEXT] [--thanks TEXT] [--seed S]\n", stderr);
        return 2;
    };
    for (int i = 1; i < args.size(); ++i) {
        const QString &a = args[i];
        // Each option takes a value, so a name standing last on the line is a usage error.
        if (i + 1 >= args.size())
            return usage();
        const QString value = args[++i];
        bool ok = true;
        if (a == QLatin1String("--records"))
            options.records = value.toInt(&ok);
        else if (a == QLatin1String("--out"))
            out = value;
        else if (a == QLatin1String("--version")) {
            options.version = value;
            options.versionSet = true;
        } else if (a == QLatin1String("--thanks")) {
            options.thanks = value;
            options.thanksSet = true;
        } else if (a == QLatin1String("--seed"))
            options.seed = value.toULongLong(&ok);
        else
            return usage();
        // Checked after each pair: a number that does not parse, such as "12x", clears ok, and a
        // negative count is refused. Zero records is accepted.
        if (!ok || options.records < 0)
            return usage();
    }
    if (out.isEmpty())
        return usage();
    QString error;
    if (!generateSampleDatabase(out, options, &error)) {
        std::fprintf(stderr, "vzdb-generate: %s\n", qPrintable(error));
        return 1;
    }
    return 0;
}
