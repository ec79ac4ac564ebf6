/*
 * Defines libpq's functions under their own names and passes each call on to the library, which is
 * loaded when first needed. The program can therefore start where libpq is not installed. A call
 * goes from the wrapper through real() to library(), which makes the one attempt to load. Without
 * the library each wrapper that returns a value answers with a fallback, mostly the one libpq uses
 * for failure, so callers meet it in their ordinary error handling.
 */
#include "LibPq.h"
#include "resources/ServerDataTexts.h"

#include <QLibrary>
#include <libpq-fe.h>
#include <mutex>

namespace {

constexpr const char *LibraryName = "libpq.so.5";

// Filled once inside library() and only read afterwards; error stays empty when the loading
// succeeded.
struct Library
{
    QLibrary *handle = nullptr; // loaded, or null
    QString error;
};

const Library &library()
{
    static Library lib;
    static std::once_flag once;
    // Threads that arrive during the first call wait here until the attempt is over. A failure is
    // kept as well: a library installed later is found only after a restart.
    std::call_once(once, [] {
        // Qt loads it as the system does: every name resolved now, and kept local,
        // so the library's names never stand in for the program's own. It stays
        // loaded for the process's life.
        auto *loaded = new QLibrary(QString::fromLatin1(LibraryName));
        loaded->setLoadHints(QLibrary::ResolveAllSymbolsHint);
        if (loaded->load()) {
            lib.handle = loaded;
        } else {
            lib.error = ServerDataTexts::NoLibPq.arg(loaded->errorString());
            delete loaded;
        }
    });
    return lib;
}

// Null when the library is missing and also when it lacks this name, so one absent function gives
// its fallback while the others still work. Resolving through the handle finds the library's
// function, not the wrapper of the same name.
template <typename Fn> Fn real(const char *name)
{
    const Library &lib = library();
    return lib.handle ? reinterpret_cast<Fn>(lib.handle->resolve(name)) : nullptr;
}

// What a call answers while the library is missing: no connection, no result.
char NoText[] = "";
// An array rather than a literal because the wrappers return char *. Every caller gets the same
// storage, so it must be neither written nor freed.
char MissingText[] = "libpq5 is not installed";

} // namespace

// The pointer is looked up at the wrapper's first call and kept in its static. Both type and
// symbol come from `name`, so they cannot differ from the declaration in libpq-fe.h. Both paths
// return: it must be the last thing in a wrapper, and one that returns void has to spell the steps
// out.
#define VZ_PASS_ON(name, fallback, ...)                                                                                \
    static const auto fn = real<decltype(&name)>(#name);                                                               \
    if (!fn)                                                                                                           \
        return fallback;                                                                                               \
    return fn(__VA_ARGS__)

namespace LibPq {

// Asking is enough to trigger the loading, so the first call may take as long as that does.
bool available()
{
    return library().handle != nullptr;
}

// Empty when the library was loaded.
QString missingReason()
{
    return library().error;
}

} // namespace LibPq

extern "C" {

PGconn *PQconnectdb(const char *conninfo)
{
    VZ_PASS_ON(PQconnectdb, nullptr, conninfo);
}
PGconn *PQconnectdbParams(const char *const *keywords, const char *const *values, int expand_dbname)
{
    VZ_PASS_ON(PQconnectdbParams, nullptr, keywords, values, expand_dbname);
}
PGconn *PQconnectStartParams(const char *const *keywords, const char *const *values, int expand_dbname)
{
    VZ_PASS_ON(PQconnectStartParams, nullptr, keywords, values, expand_dbname);
}
PostgresPollingStatusType PQconnectPoll(PGconn *conn)
{
    // A failed state ends a caller's polling loop; a reading or writing state would have it wait
    // on a socket that does not exist.
    VZ_PASS_ON(PQconnectPoll, PGRES_POLLING_FAILED, conn);
}
void PQfinish(PGconn *conn)
{
    // Without the library no connection was ever handed out, so there is nothing to release.
    static const auto fn = real<decltype(&PQfinish)>("PQfinish");
    if (fn)
        fn(conn);
}
PQconninfoOption *PQconninfoParse(const char *conninfo, char **errmsg)
{
    // Set before passing on, so that after a null result without the library the caller finds a
    // null message and not an uninitialised pointer.
    if (errmsg)
        *errmsg = nullptr;
    VZ_PASS_ON(PQconninfoParse, nullptr, conninfo, errmsg);
}
void PQconninfoFree(PQconninfoOption *connOptions)
{
    static const auto fn = real<decltype(&PQconninfoFree)>("PQconninfoFree");
    if (fn)
        fn(connOptions);
}
char *PQdb(const PGconn *conn)
{
    VZ_PASS_ON(PQdb, nullptr, conn);
}
char *PQuser(const PGconn *conn)
{
    VZ_PASS_ON(PQuser, nullptr, conn);
}
char *PQhost(const PGconn *conn)
{
    VZ_PASS_ON(PQhost, nullptr, conn);
}
ConnStatusType PQstatus(const PGconn *conn)
{
    VZ_PASS_ON(PQstatus, CONNECTION_BAD, conn);
}
char *PQerrorMessage(const PGconn *conn)
{
    VZ_PASS_ON(PQerrorMessage, MissingText, conn);
}
int PQsocket(const PGconn *conn)
{
    VZ_PASS_ON(PQsocket, -1, conn);
}
int PQbackendPID(const PGconn *conn)
{
    VZ_PASS_ON(PQbackendPID, 0, conn);
}
int PQsetClientEncoding(PGconn *conn, const char *encoding)
{
    // This function reports success as 0, so the fallback has to be -1.
    VZ_PASS_ON(PQsetClientEncoding, -1, conn, encoding);
}
PQnoticeProcessor PQsetNoticeProcessor(PGconn *conn, PQnoticeProcessor proc, void *arg)
{
    VZ_PASS_ON(PQsetNoticeProcessor, nullptr, conn, proc, arg);
}
PGresult *PQexec(PGconn *conn, const char *query)
{
    VZ_PASS_ON(PQexec, nullptr, conn, query);
}
PGresult *PQexecParams(PGconn *conn, const char *command, int nParams, const Oid *paramTypes,
                       const char *const *paramValues, const int *paramLengths, const int *paramFormats,
                       int resultFormat)
{
    VZ_PASS_ON(PQexecParams, nullptr, conn, command, nParams, paramTypes, paramValues, paramLengths, paramFormats,
               resultFormat);
}
PGresult *PQprepare(PGconn *conn, const char *stmtName, const char *query, int nParams, const Oid *paramTypes)
{
    VZ_PASS_ON(PQprepare, nullptr, conn, stmtName, query, nParams, paramTypes);
}
PGresult *PQgetResult(PGconn *conn)
{
    VZ_PASS_ON(PQgetResult, nullptr, conn);
}
int PQsendQueryParams(PGconn *conn, const char *command, int nParams, const Oid *paramTypes,
                      const char *const *paramValues, const int *paramLengths, const int *paramFormats,
                      int resultFormat)
{
    // Here 0 is the failure, unlike in PQsetClientEncoding.
    VZ_PASS_ON(PQsendQueryParams, 0, conn, command, nParams, paramTypes, paramValues, paramLengths, paramFormats,
               resultFormat);
}

int PQisBusy(PGconn *conn)
{
    // Not busy, so a loop that waits for a result ends; PQgetResult then gives null, the end of
    // the results.
    VZ_PASS_ON(PQisBusy, 0, conn);
}

int PQconsumeInput(PGconn *conn)
{
    VZ_PASS_ON(PQconsumeInput, 0, conn);
}
PGnotify *PQnotifies(PGconn *conn)
{
    VZ_PASS_ON(PQnotifies, nullptr, conn);
}
int PQputCopyData(PGconn *conn, const char *buffer, int nbytes)
{
    // In libpq 0 means that the data could not be queued yet and should be sent again; -1 stops
    // such a retry.
    VZ_PASS_ON(PQputCopyData, -1, conn, buffer, nbytes);
}
int PQputCopyEnd(PGconn *conn, const char *errormsg)
{
    VZ_PASS_ON(PQputCopyEnd, -1, conn, errormsg);
}
int PQgetCopyData(PGconn *conn, char **buffer, int async)
{
    // -1 would say that the copy is complete, and a missing library would pass for an empty table;
    // -2 is the error.
    VZ_PASS_ON(PQgetCopyData, -2, conn, buffer, async);
}
ExecStatusType PQresultStatus(const PGresult *res)
{
    // The same status libpq gives for a null result, which is what the query wrappers return
    // without the library.
    VZ_PASS_ON(PQresultStatus, PGRES_FATAL_ERROR, res);
}
char *PQresultErrorMessage(const PGresult *res)
{
    VZ_PASS_ON(PQresultErrorMessage, MissingText, res);
}
char *PQresultErrorField(const PGresult *res, int fieldcode)
{
    VZ_PASS_ON(PQresultErrorField, nullptr, res, fieldcode);
}
int PQntuples(const PGresult *res)
{
    VZ_PASS_ON(PQntuples, 0, res);
}
int PQnfields(const PGresult *res)
{
    VZ_PASS_ON(PQnfields, 0, res);
}
char *PQfname(const PGresult *res, int field_num)
{
    VZ_PASS_ON(PQfname, nullptr, res, field_num);
}
char *PQcmdStatus(PGresult *res)
{
    VZ_PASS_ON(PQcmdStatus, NoText, res);
}
char *PQgetvalue(const PGresult *res, int tup_num, int field_num)
{
    // An empty text instead of null, so it can be read as a string; it agrees with the length 0
    // and the NULL flag 1 given below.
    VZ_PASS_ON(PQgetvalue, NoText, res, tup_num, field_num);
}
int PQgetlength(const PGresult *res, int tup_num, int field_num)
{
    VZ_PASS_ON(PQgetlength, 0, res, tup_num, field_num);
}
int PQgetisnull(const PGresult *res, int tup_num, int field_num)
{
    VZ_PASS_ON(PQgetisnull, 1, res, tup_num, field_num);
}
PGresult *PQdescribePrepared(PGconn *conn, const char *stmt)
{
    VZ_PASS_ON(PQdescribePrepared, nullptr, conn, stmt);
}
void PQclear(PGresult *res)
{
    static const auto fn = real<decltype(&PQclear)>("PQclear");
    if (fn)
        fn(res);
}
void PQfreemem(void *ptr)
{
    // Memory that libpq allocated goes back through libpq's own function, as the program's
    // allocator need not be the same.
    static const auto fn = real<decltype(&PQfreemem)>("PQfreemem");
    if (fn)
        fn(ptr);
}
char *PQescapeIdentifier(PGconn *conn, const char *str, size_t len)
{
    // Null is libpq's failure answer too, so callers need one check; a text returned is theirs to
    // release with PQfreemem.
    VZ_PASS_ON(PQescapeIdentifier, nullptr, conn, str, len);
}

} // extern "C"
