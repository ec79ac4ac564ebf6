#include "GridTextExport.h"

#include "GridRowEncoder.h"
#include "GridStore.h"
#include "platform/Cp1251.h"
#include "platform/FileWriteback.h"
#include "platform/HeldFile.h"
#include "resources/GridTexts.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QThreadPool>
#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace {

// Why a file cannot be created, in words the user can act on.
QString creationFailure(const QString &path, const QString &systemText)
{
    const QFileInfo file(path);
    const QFileInfo folder(file.absolutePath());
    const auto notAFolder = [](const QFileInfo &f) {
        return GridTexts::ExportFolderIsFile.arg(QDir::toNativeSeparators(f.absoluteFilePath()));
    };
    if (file.isDir())
        return GridTexts::ExportNameIsFolder;
    if (!folder.exists()) {
        // A part of the path may be a file rather than a folder.
        for (QFileInfo up(folder.absolutePath()); !up.isRoot(); up = QFileInfo(up.absolutePath())) {
            if (up.exists()) {
                if (!up.isDir())
                    return notAFolder(up);
                break;
            }
        }
        return GridTexts::ExportNoFolder.arg(QDir::toNativeSeparators(folder.absoluteFilePath()));
    }
    if (!folder.isDir())
        return notAFolder(folder);
    if (file.exists() && !file.isWritable())
        return GridTexts::ExportFileReadOnly;
    if (!folder.isWritable())
        return GridTexts::ExportNoWriteRight.arg(QDir::toNativeSeparators(folder.absoluteFilePath()));
    return GridTexts::ExportSystemError.arg(systemText);
}

// Rows in a grid this large are exported in pieces by several threads.
constexpr int SplitRows = 4096;
// The first piece is small, so that its write starts soon after the export does;
// the others are big enough that taking one and writing it cost little beside
// its encoding.
constexpr int FirstPieceRows = 256;
constexpr int PieceRows = 1024;
// Bytes written between two starts of writeback.
constexpr qint64 SyncStep = 512 * 1024;

// The rows cut into pieces that the writing thread and its helpers take in order;
// a piece's text is the writer's once the piece is marked done.
class ExportPieces
{
public:
    ExportPieces(int rows, bool split) : m_bounds{0}
    {
        for (int at = 0; at < rows;) {
            at = split ? std::min(rows, at + (m_bounds.size() == 1 ? FirstPieceRows : PieceRows)) : rows;
            m_bounds.push_back(at);
        }
        text.resize(m_bounds.size() - 1);
        m_done = std::vector<std::atomic<int>>(m_bounds.size() - 1);
    }

    int count() const { return int(m_bounds.size()) - 1; }

    // A helper's work: the next piece nobody has taken, until none is left. A
    // helper that comes late finds them all taken and touches no cell.
    template <typename Encode> void encodeAll(const Encode &encode)
    {
        for (int i; (i = m_next.fetch_add(1, std::memory_order_relaxed)) < count();)
            run(i, encode);
    }

    // Returns once piece i is done, encoding it here when no helper has taken it.
    template <typename Encode> void waitFor(int i, const Encode &encode)
    {
        std::atomic<int> &done = m_done[size_t(i)];
        while (!done.load(std::memory_order_acquire)) {
            // Every piece before i is done, so none after i is taken unless i is.
            int untaken = i;
            if (m_next.compare_exchange_strong(untaken, i + 1, std::memory_order_relaxed)) {
                run(i, encode);
                return;
            }
            done.wait(0, std::memory_order_acquire);
        }
    }

    std::vector<GridRowEncoder::Text> text;

private:
    template <typename Encode> void run(int i, const Encode &encode)
    {
        encode(m_bounds[size_t(i)], m_bounds[size_t(i) + 1], text[size_t(i)]);
        m_done[size_t(i)].store(1, std::memory_order_release);
        m_done[size_t(i)].notify_one();
    }

    std::vector<int> m_bounds;
    std::atomic<int> m_next{0};
    std::vector<std::atomic<int>> m_done;
};

// What the export shares with the pool threads that help it: the pieces, and the
// errand on the file being replaced. The errand holds that file open from before
// the new file is put in its place until after: the rename then only takes the
// name away, and the old file's blocks are given back to the disk when the errand
// lets go of it, while the user is no longer waiting.
struct ExportJob
{
    ExportJob(int rows, bool split) : pieces(rows, split) {}
    ExportPieces pieces;
    std::atomic<int> replacedHeld{0}; // the errand holds the old file, or found none
    std::atomic<int> replaced{0};     // the new file is in place, or the export failed
};

// The errand: holds the plain file at `path` (if there is one) until the export
// says it is done with it, letting go of the pages the system keeps of it in the
// meantime. Its contents stay as they are.
void holdReplacedFile(ExportJob &job, const QByteArray &path)
{
    HeldFile held(path);
    job.replacedHeld.store(1, std::memory_order_release);
    job.replacedHeld.notify_one();
    held.dropCachedPages();
    job.replaced.wait(0, std::memory_order_acquire);
}

// Asks the pool for the errand on the file being replaced and for the helpers that
// encode pieces; the pool keeps its threads, so an export seldom waits for one to
// be made. Returns whether the errand was started (and must be told when the new
// file is in place).
template <typename Encode>
bool startHelpers(const std::shared_ptr<ExportJob> &job, const Encode &encode, int helpers, const QByteArray &replaced)
{
    QThreadPool *pool = QThreadPool::globalInstance();
    const bool errand = pool->tryStart([job, replaced] { holdReplacedFile(*job, replaced); });
    for (int i = 0; i < helpers; ++i)
        if (!pool->tryStart([job, encode] { job->pieces.encodeAll(encode); }))
            break;
    return errand;
}

} // namespace

GridTextExport::GridTextExport(const GridStore &store) : m_store(store) {}

GridTextExport::Result GridTextExport::write(const QString &path, const QString &separator, bool utf8) const
{
    Result result;
    int unencodable = 0;
    const QByteArray sepUtf8 = separator.toUtf8();
    const QByteArray sep = utf8 ? sepUtf8 : Cp1251::encode(separator, &unencodable);

    // The file comes first: one that cannot be made costs no encoding, and the
    // pieces are written while the later ones are still being encoded.
    QSaveFile file(path);
    file.setDirectWriteFallback(true);
    if (!file.open(QIODevice::WriteOnly)) {
        result.outcome = Result::NotCreated;
        result.reason = creationFailure(path, file.errorString());
        return result;
    }

    // Meanwhile the cells are only read, and this thread has every piece done
    // before it returns.
    const int rows = m_store.rowCount();
    const GridRowEncoder encoder(m_store, sep, sepUtf8, utf8);
    const auto encodePiece = [encoder](int first, int last, GridRowEncoder::Text &part) {
        encoder.encode(first, last, part);
    };
    const bool split = rows >= SplitRows;
    const auto job = std::make_shared<ExportJob>(rows, split);
    // However the export ends, the errand hears of it when it returns (the new
    // file is in place by then, or there is none) and lets go of the old file.
    struct Done
    {
        ExportJob &job;
        ~Done()
        {
            job.replaced.store(1, std::memory_order_release);
            job.replaced.notify_one();
        }
    } done{*job};
    const int helpers = split ? int(std::clamp(std::thread::hardware_concurrency(), 1u, 8u)) - 1 : 0;
    const bool errand = helpers > 0 && startHelpers(job, encodePiece, helpers, QFile::encodeName(path));
    ExportPieces &pieces = job->pieces;
    bool ok = true;
    qint64 unsynced = 0;
    for (int i = 0; i < pieces.count(); ++i) {
        pieces.waitFor(i, encodePiece);
        GridRowEncoder::Text &part = pieces.text[size_t(i)];
        ok = ok && file.write(part.bytes) == part.bytes.size();
        unencodable += part.unencodable;
        // The written bytes start on their way to the disk while the next pieces
        // are still encoded: the sync of the commit then waits for what is left,
        // not for the whole file.
        unsynced += part.bytes.size();
        if (ok && split && unsynced >= SyncStep && file.flush()) {
            FileWriteback::start(file);
            unsynced = 0;
        }
        part.bytes = QByteArray();
    }
    // The old file is held before it is replaced, so that the rename does not
    // give its blocks back while the user waits.
    if (errand)
        job->replacedHeld.wait(0, std::memory_order_acquire);
    result.unencodable = unencodable;
    if (!ok || !file.commit())
        result.outcome = Result::NotWritten;
    return result;
}
