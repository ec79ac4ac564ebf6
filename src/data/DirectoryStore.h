#pragma once

#include "DirectoryRows.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// Where the program keeps the directory, as everything above the data layer sees
// it: a table of staff records read whole into memory, written one field at a
// time or in groups, and told by the store when other users change it. Callers
// speak in records, fields and queries only; which engine answers (the database
// file, a PostgreSQL server) is the store's own business.
//
// Errors of the engine are raised as DataSourceError with a text for the user.
class DirectoryStore : public QObject
{
    Q_OBJECT
public:
    // The fields in the table's physical order.
    enum Field { NAME, KAFEDRA, FAK, WORK, ZVANIE, DATA_BORN, ADUCATION, TELEPHONE, ID, EMAIL, URL, COMMENT, PREDMET };
    static constexpr int FieldCount = 13;
    static constexpr int RecordLimit = 32767;
    static constexpr int MaxTextLength = 255;

    // The field shown in a grid column (2..13), or -1.
    static int fieldForGridColumn(int gridColumn);
    // The column's name in the table (as the schema spells it).
    static const char *columnName(Field f);

    ~DirectoryStore() override;

    // --- connection ---
    // Connects when no connection is open: false when none can be made and the
    // user declined to choose another source. Raises DataSourceError for a source
    // that exists but cannot be used (locked, unreadable, a server that refuses).
    virtual bool connectStore() = 0;
    virtual void disconnectStore() = 0;
    // The program is starting: the first connection, and the reading of the
    // rows, may begin now on a thread of their own while the windows are made.
    // connectStore and loadDirectory then take over what is ready, or do it all
    // themselves (and report what went wrong) as without this.
    virtual void beginFirstRead() {}
    // Connects without making the caller wait for a server that is slow to
    // answer: connectionAttempted(connected) follows from the event loop. An
    // engine whose connection is at hand connects at once and tells then.
    virtual void connectInBackground();
    virtual bool isConnected() const = 0;
    // The connection broke and has not been made again: every write raises until
    // a later connection succeeds (connectStore or connectInBackground, which
    // the caller asks for); meanwhile reading answers from the rows read before,
    // which may be out of date, without waiting for the server.
    virtual bool connectionLost() const { return false; }
    // The directory in use for the window's caption (never a password).
    virtual QString displayName() const = 0;

    // What the connected user may do.
    struct Rights
    {
        bool edit = true;       // insert, update and delete records
        bool ownsTables = true; // may replace the whole directory (updates)
    };
    virtual Rights rights() const { return {}; }
    // Other users write to the same directory: a record may change or leave the
    // rows shown without this program doing it, and the store tells of it by
    // othersChanged().
    virtual bool sharedWithOthers() const { return false; }

    // --- the directory in memory ---
    enum class LoadState { Ready, NoConnection, WrongShape, OverLimit };
    // Makes directory() current: connects when needed and, unless the copy read
    // last is still exact, reads every record. A table over the record limit is
    // not read (OverLimit). `progress(done, total)` is told now and then.
    virtual LoadState loadDirectory(const std::function<void(int done, int total)> &progress = {}) = 0;
    virtual DirectoryRows &directory() = 0;
    // The rows of `query` in the loading's order, read for this answer alone (for
    // a table over the record limit, which is never held in memory): at most
    // `limit` rows, the batch finished. Raises DataSourceError; an empty batch
    // also when no connection could be made (then *connected is false).
    virtual DirectoryRows::Batch matchingRows(const DirectoryQuery &query, int limit, bool *connected) = 0;
    // VERSION and THANKS of the directory's options. Raises DataSourceError when
    // they cannot be read.
    virtual void readOptions(QString *version, QString *thanks) = 0;

    // --- writes ---
    enum class Outcome {
        Stored,
        ChangedMeanwhile, // another user changed the field since the edit began: nothing written
        DeletedMeanwhile, // another user deleted the record: nothing written
        NoRecord,         // there is no such record (nobody else is known to have deleted it)
    };
    struct WriteResult
    {
        Outcome outcome = Outcome::Stored;
        QString storedNow; // the field's text as stored after the write, or the other user's text
        bool stored() const { return outcome == Outcome::Stored; }
    };
    // Stores `text` into the field shown in grid column `gridColumn` (2..13) of the
    // record `id`, while the field still holds `expected`, the text the user started
    // from (an empty text matches an empty field). A text over 255 characters, or a
    // column that shows no field, is refused with DataSourceError and nothing is
    // stored; so is every write while no connection can be made.
    virtual WriteResult updateField(int id, int gridColumn, const QString &text, const QString &expected) = 0;
    // A new record holding `text` in the field of `gridColumn` (none: -1 or a
    // column without a field); returns its ID, or -1 when no connection could be
    // made (the user declined to choose a file).
    virtual int insertRecord(int gridColumn, const QString &text) = 0;
    // Deletes the record `id`: Stored, or NoRecord/DeletedMeanwhile when it is gone.
    virtual Outcome deleteRecord(int id) = 0;

    // Every write between begin and commit is stored together or, after a
    // rollback, not at all. Raise DataSourceError when the engine refuses.
    virtual void beginGroup() = 0;
    virtual void commitGroup() = 0;
    virtual void rollbackGroup() = 0; // never raises
    virtual bool inGroup() const = 0;

    // --- other users' changes ---
    struct OtherChanges
    {
        std::vector<int> ids;   // the records other users named, in ascending order
        int records = 0;        // of those, the records whose copy in memory changed
        bool readAgain = false; // the whole directory was replaced and read again
        // For each of ids, the record's NAME as the copy held it before (shown
        // as text, a NULL as empty), or nothing when the copy did not hold it:
        // where the record stood in the loading's order.
        std::vector<std::optional<QByteArray>> namesBefore;
    };
    // Takes in what other users changed that has arrived by now (the store also
    // does so by itself when its connection has news) and emits othersChanged for
    // it. Raises DataSourceError when the connection is found lost.
    virtual void takeOthersChanges() {}

    // --- the database file ---
    // A file-backed store opens the file its base path names; when that cannot be
    // opened as a directory, it asks `chooser` for another file (an empty answer:
    // no connection). Engines that keep no file ignore these.
    using FileChooser = std::function<QString(const QString &failedFile)>;
    void setFileChooser(FileChooser chooser) { m_chooser = std::move(chooser); }
    // Points the next connection at a file the user opened.
    virtual void setDatabaseFile(const QString &file) { Q_UNUSED(file); }
    // The file connected in place of the one asked for (the user chose it when the
    // default could not be opened), or empty.
    virtual QString substituteFile() const { return {}; }
    // The file asked for, which a substitute may be copied over.
    virtual QString requestedFile() const { return {}; }
    // From now on the substitute is the file asked for.
    virtual void adoptSubstitute() {}
    // The file whose replacement on disk replaces the directory (an update
    // installs a newer file there while no connection holds it); empty when the
    // directory is not a file of the program's: an update then copies the newer
    // file's records into the store (replaceFrom).
    virtual QString replaceableFile() const { return {}; }
    // Writes the whole directory as a new database file `file` (an update keeps
    // it in the archive folder). False, with the reason, when it could not.
    virtual bool writeCopy(const QString &file, QString *error);
    // Replaces the records and options with those of a checked directory file, in
    // one transaction. False, with the reason, when nothing was replaced.
    virtual bool replaceFrom(const QString &file, QString *error);

signals:
    // Other users' changes are in directory() now.
    void othersChanged(const DirectoryStore::OtherChanges &changes);
    // The connection broke while the store was listening on it.
    void connectionBroken();
    // A connection begun by connectInBackground was made, or could not be.
    void connectionAttempted(bool connected);

protected:
    explicit DirectoryStore(QObject *parent = nullptr) : QObject(parent) {}
    QString chooseFile(const QString &failedFile) const { return m_chooser ? m_chooser(failedFile) : QString(); }

private:
    FileChooser m_chooser;
};

// The store for the settings' choice: a server when `serverUri` names one, the
// database file basePath + ".mdb" otherwise.
std::unique_ptr<DirectoryStore> makeDirectoryStore(const QString &serverUri, const QString &basePath);
