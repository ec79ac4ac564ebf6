// The grid's text operations: export to a file and the clipboard.

#include "CGridCtrl.h"

#include "GridPrivate.h"
#include "platform/Cp1251.h"
#include "platform/Cp1251Blocks.h"
#include "platform/MessageBoxes.h"

#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSaveFile>
#include <QThreadPool>
#include <algorithm>
#ifdef Q_OS_LINUX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif
#include <atomic>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

// Bytes up to `readable` (past the value, in its buffer) may be read.
bool needsQuotes(QByteArrayView value, const char *readable, QByteArrayView separator)
{
    const char sep = separator.size() == 1 ? separator[0] : '"';
    qsizetype i = 0;
#ifdef __SSE2__
    // Sixteen bytes at a time, the last block read whole where the buffer allows:
    // most values hold none of the four.
    const __m128i quote = _mm_set1_epi8('"'), cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n'),
                  separatorByte = _mm_set1_epi8(sep);
    for (; i < value.size(); i += 16) {
        const qsizetype left = value.size() - i;
        if (left < 16 && readable - (value.data() + i) < 16)
            break;
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(value.data() + i));
        const __m128i any = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, cr)),
                                         _mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, separatorByte)));
        const int in = left >= 16 ? 0xFFFF : (1 << left) - 1;
        if (_mm_movemask_epi8(any) & in)
            return true;
    }
#else
    Q_UNUSED(readable);
#endif
    for (; i < value.size(); ++i) {
        const char c = value[i];
        if (c == '"' || c == '\r' || c == '\n' || c == sep)
            return true;
    }
    return separator.size() > 1 && value.indexOf(separator) >= 0;
}

// Writes the cp1251 text of a value as CSV has it, in quotes when `quoted`; out has
// room for the value, or for twice the value and two quotes when quoted, and 16
// bytes more (the encoder reads and writes in blocks up to `readable`, the end of
// the value's buffer). The code page never takes more bytes than UTF-8.
char *copyText(char *out, QByteArrayView utf8, const char *readable, bool keepUtf8, int *unencodable)
{
    if (!keepUtf8)
        return Cp1251::encodeUtf8(out, utf8, unencodable, readable);
    std::memcpy(out, utf8.data(), size_t(utf8.size()));
    return out + utf8.size();
}

char *writeValue(char *out, QByteArrayView value, const char *readable, bool quoted, bool utf8, int *unencodable)
{
    if (!quoted)
        return copyText(out, value, readable, utf8, unencodable);
    *out++ = '"';
    qsizetype from = 0;
    for (qsizetype q; (q = value.indexOf('"', from)) >= 0; from = q + 1) {
        out = copyText(out, value.sliced(from, q - from), readable, utf8, unencodable);
        *out++ = '"';
        *out++ = '"';
    }
    out = copyText(out, value.sliced(from), readable, utf8, unencodable);
    *out++ = '"';
    return out;
}

// Why a file cannot be created, in words the user can act on.
QString creationFailure(const QString &path, const QString &systemText)
{
    const QFileInfo file(path);
    const QFileInfo folder(file.absolutePath());
    const auto notAFolder = [](const QFileInfo &f) {
        return QStringLiteral("«%1» - файл, а не папка.").arg(QDir::toNativeSeparators(f.absoluteFilePath()));
    };
    if (file.isDir())
        return QStringLiteral("Под этим именем уже есть папка.");
    if (!folder.exists()) {
        // A part of the path may be a file rather than a folder.
        for (QFileInfo up(folder.absolutePath()); !up.isRoot(); up = QFileInfo(up.absolutePath())) {
            if (up.exists()) {
                if (!up.isDir())
                    return notAFolder(up);
                break;
            }
        }
        return QStringLiteral("Папка «%1» не существует.").arg(QDir::toNativeSeparators(folder.absoluteFilePath()));
    }
    if (!folder.isDir())
        return notAFolder(folder);
    if (file.exists() && !file.isWritable())
        return QStringLiteral("Файл защищён от записи.");
    if (!folder.isWritable())
        return QStringLiteral("Нет прав на запись в папку «%1».").arg(QDir::toNativeSeparators(folder.absoluteFilePath()));
    return QStringLiteral("Ошибка системы: %1.").arg(systemText);
}

// The export's text of rows [from, to): straight from the cells' UTF-8 into one
// buffer, no string made for any cell.
struct ExportPart
{
    QByteArray bytes;
    int unencodable = 0;
};

void encodeRows(const GridStore &grid, int from, int to, const QByteArray &sep, const QByteArray &sepUtf8, bool utf8,
                ExportPart &part)
{
    const int columns = grid.columnCount();
    // Room for every value unquoted; a value in quotes asks for more when it comes.
    qsizetype size = 64 + 16;
    for (int r = from; r < to; ++r) {
        size += 2 + qsizetype(columns) * sep.size();
        for (int c = 2; c < columns; ++c)
            size += qsizetype(grid.cell(r, c).length);
    }
    QByteArray &out = part.bytes;
    out = QByteArray(size, Qt::Uninitialized);
    qsizetype used = 0;
    for (int r = from; r < to; ++r) {
        for (int c = 2; c < columns; ++c) {
            const QByteArrayView value = grid.utf8(r, c);
            const char *readable = grid.bufferEnd(r, c);
            const bool quoted = needsQuotes(value, readable, sepUtf8);
            // The encoder may write sixteen bytes past the text's end.
            const qsizetype room = sep.size() + (quoted ? 2 * value.size() + 2 : value.size()) + 2 + 16;
            if (out.size() - used < room)
                out.resize(std::max(out.size() + out.size() / 2, used + room));
            char *p = out.data() + used;
            if (c > 2) {
                if (sep.size() == 1) {
                    *p++ = sep[0];
                } else {
                    std::memcpy(p, sep.constData(), size_t(sep.size()));
                    p += sep.size();
                }
            }
            p = writeValue(p, value, readable, quoted, utf8, &part.unencodable);
            used = p - out.constData();
        }
        if (out.size() - used < 2)
            out.resize(used + 64);
        if (!utf8)
            out[used++] = '\r';
        out[used++] = '\n';
    }
    out.truncate(used);
}

#ifdef VZ_CP1251_BLOCKS
constexpr int PrefetchRows = 4;

// The same text of rows [from, to) in the code page with a one-byte separator, each
// value encoded in blocks that also look for what would put it in quotes; a value
// that needs quotes, or holds a character the blocks do not take, goes the general
// way from where the blocks stopped.
VZ_CP1251_BLOCK_TARGET void encodeRowsInBlocks(const GridStore &grid, int from, int to, char sep, ExportPart &part)
{
    const int columns = grid.columnCount();
    const QByteArrayView separator(&sep, 1);
    qsizetype size = 64 + 16;
    for (int r = from; r < to; ++r) {
        size += 2 + qsizetype(columns);
        for (int c = 2; c < columns; ++c)
            size += qsizetype(grid.cell(r, c).length);
    }
    QByteArray &out = part.bytes;
    out = QByteArray(size, Qt::Uninitialized);
    char *p = out.data();
    char *limit = p + out.size();
    for (int r = from; r < to; ++r) {
        // Rows come in the grid's order, their texts lie in the order they were
        // read: a later row's texts are asked for now, so that fetching them from
        // memory overlaps this row's work instead of stalling it.
        if (r + PrefetchRows < to)
            for (int c = 2; c < columns; ++c)
                __builtin_prefetch(grid.utf8(r + PrefetchRows, c).data());
        // The cells' own records of the row after that, so that finding those
        // texts' places does not wait for memory either.
        if (r + 2 * PrefetchRows < to) {
            const char *record = reinterpret_cast<const char *>(&grid.cell(r + 2 * PrefetchRows, 0));
            for (size_t at = 0; at < size_t(columns) * sizeof(GridCell); at += 64)
                __builtin_prefetch(record + at);
        }
        for (int c = 2; c < columns; ++c) {
            const QByteArrayView value = grid.utf8(r, c);
            const char *readable = grid.bufferEnd(r, c);
            // The encoder may write sixteen bytes past the text's end.
            const qsizetype room = 2 * value.size() + 2 + 1 + 2 + 16;
            if (limit - p < room) {
                const qsizetype used = p - out.constData();
                out.resize(std::max(out.size() + out.size() / 2, used + room));
                p = out.data() + used;
                limit = out.data() + out.size();
            }
            if (c > 2)
                *p++ = sep;
            char *const start = p;
            const auto *s = reinterpret_cast<const unsigned char *>(value.data());
            const auto *e = s + value.size();
            const auto *end = reinterpret_cast<const unsigned char *>(readable);
            while (s < e) {
                const qsizetype left = e - s;
                const int taken = left >= 16 || end - s >= 16
                    ? Cp1251::Blocks::encode<true>(s, left >= 16 ? 16 : int(left), p, sep)
                    : 0;
                if (taken > 0) {
                    s += taken;
                    continue;
                }
                const QByteArrayView rest(reinterpret_cast<const char *>(s), e - s);
                if (taken < 0 || needsQuotes(rest, readable, separator))
                    p = writeValue(start, value, readable, true, false, &part.unencodable);
                else
                    p = Cp1251::encodeUtf8(p, rest, &part.unencodable, readable);
                break;
            }
        }
        if (limit - p < 2) {
            const qsizetype used = p - out.constData();
            out.resize(used + 64);
            p = out.data() + used;
            limit = out.data() + out.size();
        }
        *p++ = '\r';
        *p++ = '\n';
    }
    out.truncate(p - out.constData());
}
#endif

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

    std::vector<ExportPart> text;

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
    int fd = -1;
#ifdef Q_OS_LINUX
    // Only a plain file: opening anything else (a pipe, a device) may have effects.
    struct stat st;
    if (::stat(path.constData(), &st) == 0 && S_ISREG(st.st_mode)) {
        fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
            ::close(fd);
            fd = -1;
        }
    }
#else
    Q_UNUSED(path);
#endif
    job.replacedHeld.store(1, std::memory_order_release);
    job.replacedHeld.notify_one();
#ifdef Q_OS_LINUX
    if (fd >= 0)
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
#endif
    job.replaced.wait(0, std::memory_order_acquire);
#ifdef Q_OS_LINUX
    if (fd >= 0)
        ::close(fd);
#endif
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

// Pieces of one pasted line: cells end at a tab, or at a comma in a text that holds
// no tab at all (a row copied here keeps the commas inside its cells); the separator
// after the last cell (as the grid's own copy writes it) does not start another cell.
QStringList pastePieces(QStringView line, bool tabsOnly)
{
    QStringList pieces;
    if (line.endsWith(u'\r'))
        line.chop(1);
    if (line.isEmpty())
        return pieces;
    qsizetype start = 0;
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line[i] == u'\t' || (!tabsOnly && line[i] == u',')) {
            pieces.append(line.mid(start, i - start).trimmed().toString());
            start = i + 1;
        }
    }
    if (start < line.size())
        pieces.append(line.mid(start).trimmed().toString());
    return pieces;
}

} // namespace

bool CGridCtrl::SaveAsText(const QString &path, const QString &separator, TextEncoding encoding)
{
    d->lastUnencodable = 0;
    int unencodable = 0;
    const bool utf8 = encoding == TextEncoding::Utf8;
    const QByteArray sepUtf8 = separator.toUtf8();
    const QByteArray sep = utf8 ? sepUtf8 : Cp1251::encode(separator, &unencodable);

    // The file comes first: one that cannot be made costs no encoding, and the
    // pieces are written while the later ones are still being encoded.
    QSaveFile file(path);
    file.setDirectWriteFallback(true);
    if (!file.open(QIODevice::WriteOnly)) {
        MessageBoxes::appBox(this,
                             QStringLiteral("Не удалось создать файл «%1».\n%2")
                                 .arg(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()),
                                      creationFailure(path, file.errorString())),
                             QMessageBox::Warning);
        return false;
    }

    // A large grid is encoded in pieces by this thread and pool threads side by
    // side, and each piece is written as soon as it and those before it are done:
    // the disk works while the rest is encoded. Meanwhile the cells are only read,
    // and this thread has every piece done before it returns.
    const int rows = RowCount();
#ifdef VZ_CP1251_BLOCKS
    const bool inBlocks = !utf8 && sep.size() == 1 && sepUtf8.size() == 1 && Cp1251::blocksAvailable();
#else
    const bool inBlocks = false;
#endif
    const GridStore &store = d->store();
    const auto encodePiece = [&store, inBlocks, sep, sepUtf8, utf8](int first, int last, ExportPart &part) {
#ifdef VZ_CP1251_BLOCKS
        if (inBlocks) {
            encodeRowsInBlocks(store, first, last, sep[0], part);
            return;
        }
#else
        Q_UNUSED(inBlocks);
#endif
        encodeRows(store, first, last, sep, sepUtf8, utf8, part);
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
#ifdef Q_OS_LINUX
    qint64 unsynced = 0;
#endif
    for (int i = 0; i < pieces.count(); ++i) {
        pieces.waitFor(i, encodePiece);
        ExportPart &part = pieces.text[size_t(i)];
        ok = ok && file.write(part.bytes) == part.bytes.size();
        unencodable += part.unencodable;
#ifdef Q_OS_LINUX
        // The written bytes start on their way to the disk while the next pieces
        // are still encoded: the sync of the commit then waits for what is left,
        // not for the whole file.
        unsynced += part.bytes.size();
        if (ok && split && unsynced >= SyncStep && file.flush()) {
            ::sync_file_range(file.handle(), 0, 0, SYNC_FILE_RANGE_WRITE);
            unsynced = 0;
        }
#endif
        part.bytes = QByteArray();
    }
    // The old file is held before it is replaced, so that the rename does not
    // give its blocks back while the user waits.
    if (errand)
        job->replacedHeld.wait(0, std::memory_order_acquire);
    d->lastUnencodable = unencodable;
    if (!ok || !file.commit()) {
        MessageBoxes::appBox(this, QStringLiteral("Unable to save grid list"));
        return false;
    }
    return true;
}

int CGridCtrl::LastUnencodableCount() const
{
    return d->lastUnencodable;
}

QString CGridCtrl::SelectionAsText() const
{
    // Hidden columns are left out: what the user cannot see is not copied, and a
    // copied row pastes back into the same visible columns.
    QString text;
    bool firstRow = true;
    CCellID cell = NextSelectedCell();
    while (cell.IsValid()) {
        const int row = cell.row;
        QString line;
        bool any = false;
        for (; cell.IsValid() && cell.row == row; cell = NextSelectedCell(cell)) {
            if (ColumnWidth(cell.col) <= 0)
                continue;
            line += CellText(cell.row, cell.col);
            line += u'\t';
            any = true;
        }
        if (!any)
            continue;
        if (!firstRow)
            text += u'\n';
        text += line;
        firstRow = false;
    }
    return text;
}

void CGridCtrl::CopyToClipboard()
{
    if (SelectedCount() == 0)
        return;
    QGuiApplication::clipboard()->setText(SelectionAsText());
}

void CGridCtrl::PasteFromClipboard()
{
    const QString text = QGuiApplication::clipboard()->text();
    if (text.isEmpty() || RowCount() < 2 || ColumnCount() < 2)
        return;
    d->finishEdit();
    CCellID start = GetFocusCell();
    if (!start.IsValid())
        start = NextSelectedCell();
    if (!start.IsValid())
        start = TopLeftVisibleCell();
    if (!start.IsValid() || start.row < 1)
        return;
    if (start.col <= 1)
        start.col = 2;

    QList<QStringView> lines = QStringView(text).split(u'\n');
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    const bool tabsOnly = text.contains(u'\t');
    int row = start.row;
    for (const QStringView line : lines) {
        if (row >= RowCount())
            break;
        int col = start.col;
        for (const QString &piece : pastePieces(line, tabsOnly)) {
            while (col < ColumnCount() && ColumnWidth(col) <= 0)
                ++col;
            if (col >= ColumnCount())
                break;
            d->changeCellAsUser(row, col, piece);
            ++col;
        }
        ++row;
    }
    // Every changed cell has asked for its own repaint.
}

void CGridCtrl::CutToClipboard()
{
    if (SelectedCount() == 0)
        return;
    d->finishEdit();
    CopyToClipboard();
    for (CCellID cell = NextSelectedCell(); cell.IsValid(); cell = NextSelectedCell(cell)) {
        if (ColumnWidth(cell.col) > 0)
            d->changeCellAsUser(cell.row, cell.col, QString());
    }
    // Every changed cell has asked for its own repaint.
}
