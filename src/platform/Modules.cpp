/*
 * Loads shared libraries on demand and looks up functions in them. Each name has one Loaded entry
 * in a map that lives as long as the program, holding the library or the reason it failed; a mutex
 * guards the map and the loading.
 */
#include "Modules.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLibrary>
#include <QMutex>

#include <map>
#include <memory>

namespace Modules {
namespace {

struct Loaded
{
    std::unique_ptr<QLibrary> library;
    QString error;
};

QStringList folders()
{
    QStringList list;
    const QString here = QCoreApplication::applicationDirPath();
    if (!here.isEmpty()) {
        list << here;
#ifdef VZ_MODULE_INSTALL_DIR
        list << QDir::cleanPath(here + QLatin1Char('/') + QStringLiteral(VZ_MODULE_INSTALL_DIR));
#endif
    }
#ifdef VZ_MODULE_BUILD_DIR
    list << QStringLiteral(VZ_MODULE_BUILD_DIR);
#endif
    return list;
}

} // namespace

QFunctionPointer resolve(const char *name, const char *symbol, QString *error)
{
    static QMutex mutex;
    static std::map<QByteArray, Loaded> modules;
    QMutexLocker lock(&mutex);
    Loaded &m = modules[QByteArray(name)];
    // Neither is set only before the first try, so a failed load is not repeated.
    if (!m.library && m.error.isEmpty()) {
        const QString file = QStringLiteral("lib%1.so").arg(QLatin1String(name));
        for (const QString &folder : folders()) {
            if (!QFile::exists(folder + QLatin1Char('/') + file))
                continue;
            auto library = std::make_unique<QLibrary>(folder + QLatin1Char('/') + file);
            if (library->load()) {
                m.library = std::move(library);
                break;
            }
            // The next folder may still succeed; this text is read only when no folder did.
            m.error = library->errorString();
        }
        if (!m.library && m.error.isEmpty())
            m.error = QStringLiteral("%1: not found in %2").arg(file, folders().join(QStringLiteral(", ")));
    }
    const QFunctionPointer f = m.library ? m.library->resolve(symbol) : nullptr;
    // A missing symbol in a loaded library reports the library's error, not m.error.
    if (!f && error)
        *error = m.library ? m.library->errorString() : m.error;
    return f;
}

} // namespace Modules
