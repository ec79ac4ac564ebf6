/*
 * Holds the parts of the store that do not depend on the engine: the map from grid columns to
 * fields, default versions of some virtual methods, and the choice between a server and a file.
 * The defaults serve an engine that does not override them. Callers get the chosen engine as a
 * DirectoryStore and need not know which it is.
 */
#include "DirectoryStore.h"

#include "CvantorZARNESet.h"
#include "DataSourceError.h"
#include "Schema.h"
#include "ServerStore.h"

namespace {

// The field shown in each grid column; the first two show the row marker and the ID.
constexpr int GridToField[14] = {-1,
                                 -1,
                                 DirectoryStore::NAME,
                                 DirectoryStore::FAK,
                                 DirectoryStore::PREDMET,
                                 DirectoryStore::KAFEDRA,
                                 DirectoryStore::WORK,
                                 DirectoryStore::ZVANIE,
                                 DirectoryStore::ADUCATION,
                                 DirectoryStore::DATA_BORN,
                                 DirectoryStore::TELEPHONE,
                                 DirectoryStore::EMAIL,
                                 DirectoryStore::URL,
                                 DirectoryStore::COMMENT};

// columnName indexes the schema's list by Field; this checks the counts only, so the order must be
// kept by hand.
static_assert(DirectoryStore::FieldCount == Schema::ZarneColumnCount);

} // namespace

DirectoryStore::~DirectoryStore() = default;

int DirectoryStore::fieldForGridColumn(int gridColumn)
{
    // Column 2 gives NAME; 0, 1 and 14 all give -1.
    return (gridColumn >= 0 && gridColumn < 14) ? GridToField[gridColumn] : -1;
}

const char *DirectoryStore::columnName(Field f)
{
    return Schema::ZarneColumns[f];
}

void DirectoryStore::connectInBackground()
{
    bool connected = false;
    try {
        connected = connectStore();
    } catch (const DataSourceError &) {
    }
    // Queued, so the signal comes after this call has returned, even though the connecting is done
    // here. An error raised counts as not connected and its text is dropped.
    QMetaObject::invokeMethod(
        this, [this, connected] { emit connectionAttempted(connected); }, Qt::QueuedConnection);
}

bool DirectoryStore::writeCopy(const QString &file, QString *error)
{
    Q_UNUSED(file);
    if (error)
        error->clear();
    return false;
}

bool DirectoryStore::replaceFrom(const QString &file, QString *error)
{
    Q_UNUSED(file);
    if (error)
        error->clear();
    return false;
}

std::unique_ptr<DirectoryStore> makeDirectoryStore(const QString &serverUri, const QString &basePath)
{
    // A URI of blanks alone selects the file. An empty basePath leaves the one the set was made
    // with.
    if (!serverUri.trimmed().isEmpty())
        return std::make_unique<ServerStore>(serverUri);
    auto file = std::make_unique<CvantorZARNESet>();
    if (!basePath.isEmpty())
        file->basePath = basePath;
    return file;
}
