// Word indexes saved in the user's cache folder, so that the next program on the same unchanged
// file has a language at once instead of reading it again. The file holds the index's arrays as
// they are in memory, one after the other behind a header, so that loading is one read each;
// it is trusted only when the dictionary is provably the one it was built from, and only after
// its header, sizes, checksum and every offset and row id in it were checked.
#include "store/detail/savedindex.h"

#include <sqlite3.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

namespace store::detail {
namespace {

constexpr char Magic[8] = {'L', 'E', 'X', 'I', 'D', 'X', '\r', '\n'};
// To be raised whenever Header, the order in each() or the meaning of a section changes; otherwise
// older files would be read by the new layout.
constexpr std::uint32_t FormatVersion = 1;
// Written in the machine's own byte order: a machine of the other order reads 0x04030201 and
// refuses the file.
constexpr std::uint32_t ByteOrderMark = 0x01020304;
// Must equal the number of members each() visits, as load() and save() index the header's section
// table by that count.
constexpr int Sections = 13;
constexpr std::uint64_t DefaultBoundMiB = 1024;
std::uint64_t g_loads = 0;

struct Section {
    std::uint64_t offset = 0, bytes = 0;
};

// Written and read as raw memory, so the order and width of the fields are the file format. The
// fields before the checksum identify the dictionary's state and place the sections, which follow
// at once and without gaps.
struct Header {
    char magic[8];
    std::uint32_t version, byteOrder, headerBytes, language;
    std::uint64_t device, inode, size;
    std::int64_t mtimeNs;
    std::uint32_t changeCounter, schemaCookie;
    std::int64_t rows, maxRowid;
    std::uint64_t nullWords;
    std::uint32_t scansInRowidOrder, sections;
    std::array<Section, Sections> section;
    std::uint64_t checksum; // of every byte after the header
};

// A quick 64-bit checksum, eight bytes at a time (damage, not forgery, is what it catches).
class Checksum {
public:
    // The tail starts as the count of leftover bytes and takes them in below it: 11 bytes give one
    // full word, then 3 followed by three bytes. At most 7 are left, so count and bytes fit in 64
    // bits. Even an empty call mixes in a zero, so load() and save() must call this once per
    // section, in the same order.
    void add(const char* data, std::size_t n) {
        std::size_t i = 0;
        for (; i + 8 <= n; i += 8) {
            std::uint64_t w;
            std::memcpy(&w, data + i, 8);
            mix(w);
        }
        std::uint64_t tail = n - i;
        for (; i < n; ++i)
            tail = (tail << 8) | static_cast<unsigned char>(data[i]);
        mix(tail);
    }
    std::uint64_t value() const { return m_h ^ (m_h >> 29); }

private:
    void mix(std::uint64_t w) {
        m_h = (m_h ^ (w * 0x9E3779B97F4A7C15ull)) * 0xBF58476D1CE4E5B9ull;
        m_h ^= m_h >> 31;
    }
    std::uint64_t m_h = 0x5EED1E5A0D1C7ull;
};

// SQLite stores its header numbers with the highest byte first, whatever the machine: 00 00 01 02
// is 258.
std::uint32_t bigEndian32(const unsigned char* p) {
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) |
           p[3];
}

// The canonical path lets a symbolic link and its target share one saved index; it is empty for a
// file that does not exist, and the path then serves as given. The language code keeps the indexes
// of one dictionary apart.
QString fileNameFor(const QString& path, const Language& l) {
    const QString canonical = QFileInfo(path).canonicalFilePath();
    const QByteArray hash =
        QCryptographicHash::hash(QFile::encodeName(canonical.isEmpty() ? path : canonical),
                                 QCryptographicHash::Sha1)
            .toHex()
            .left(24);
    return QString::fromLatin1(hash) + u'-' + QLatin1String(l.codeText) + QStringLiteral(".idx");
}

// One pread may give less than was asked for, so it goes on until n bytes are in. The end of the
// file before that is a failure; n of 0 succeeds without touching the pointer.
bool readAll(int fd, void* to, std::size_t n, std::uint64_t at) {
    auto* p = static_cast<char*>(to);
    while (n > 0) {
        const ssize_t got = ::pread(fd, p, n, static_cast<off_t>(at));
        if (got <= 0)
            return false;
        p += got;
        n -= static_cast<std::size_t>(got);
        at += static_cast<std::uint64_t>(got);
    }
    return true;
}

// Writes at the descriptor's current position, so the order of the calls decides where each
// section lands.
bool writeAll(int fd, const void* from, std::size_t n) {
    const auto* p = static_cast<const char*>(from);
    while (n > 0) {
        const ssize_t put = ::write(fd, p, n);
        if (put <= 0)
            return false;
        p += put;
        n -= static_cast<std::size_t>(put);
    }
    return true;
}

class Fd {
public:
    explicit Fd(int fd) : m_fd(fd) {}
    ~Fd() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

} // namespace

// Every saved index in the folder, oldest first.
QFileInfoList savedFiles(const QString& folder) {
    return QDir(folder).entryInfoList({QStringLiteral("*.idx")}, QDir::Files,
                                      QDir::Time | QDir::Reversed);
}

namespace {

// Deletes the oldest files until the folder fits the bound. With a bound of 100 MiB and files of
// 60, 50 and 40, removing the 60 leaves 90 and ends it. `keep`, a bare file name, is the index
// just saved and stays even if it exceeds the bound alone. A bound of 0 is valid and leaves only
// that file; a negative or unreadable one gives the default.
void keepWithinBound(const QString& folder, const QString& keep) {
    bool ok = false;
    const qint64 mib = qEnvironmentVariableIntValue("LEXANDOR_INDEX_CACHE_MIB", &ok);
    const qint64 bound = (ok && mib >= 0 ? mib : qint64(DefaultBoundMiB)) * 1024 * 1024;
    QFileInfoList files = savedFiles(folder);
    qint64 total = 0;
    for (const QFileInfo& f : files)
        total += f.size();
    for (const QFileInfo& f : files) {
        if (total <= bound)
            break;
        if (f.fileName() == keep)
            continue;
        // A file that could not be removed still counts, so the loop goes on to the next one.
        if (QFile::remove(f.filePath()))
            total -= f.size();
    }
}

} // namespace

// The members of a word index, in the order the file holds them.
struct SavedIndex {
    // The one place that fixes the order of the sections: load() and both passes of save() go
    // through it, so they cannot disagree. A member added here needs a higher Sections and a new
    // FormatVersion. `names` is the two column names joined by a NUL, as they are not vectors in
    // the index.
    template <typename F> static void each(WordIndex& x, std::string& names, F f) {
        f(names);
        f(x.m_folded);
        f(x.m_foldStart);
        f(x.m_concept);
        f(x.m_null);
        f(x.m_differs);
        f(x.m_differingBefore);
        f(x.m_words);
        f(x.m_wordStart);
        // The index holds this vector as const; load() puts a fresh one of its own there before it
        // writes through this.
        f(const_cast<std::vector<std::uint32_t>&>(*x.m_order));
        f(x.m_position);
        f(x.m_byFolded);
        f(x.m_byConcept);
    }

    // Every offset within its text, every row id and position below the row count.
    static bool consistent(const WordIndex& x) {
        const std::size_t n = x.m_concept.size();
        // One bit per row, 64 to a word: 100 rows take 2 words.
        const auto words64 = (n + 63) / 64;
        // The sizes come first, because the loops below index by them. The folded and concept
        // orders may be shorter than the row count, but not longer.
        if (x.m_foldStart.size() != n + 1 || x.m_foldStart.front() != 0 ||
            x.m_foldStart.back() != x.m_folded.size() || x.m_null.size() != words64 ||
            x.m_differs.size() != words64 || x.m_differingBefore.size() != words64 ||
            x.m_wordStart.empty() || x.m_wordStart.front() != 0 ||
            x.m_wordStart.back() != x.m_words.size() || x.m_order->size() != n ||
            x.m_position.size() != n || x.m_byFolded.size() > n || x.m_byConcept.size() > n ||
            x.m_nullWords > n)
            return false;
        // The offsets must rise strictly: even an empty word takes one byte, its NUL.
        for (std::size_t i = 0; i < n; ++i)
            if (x.m_foldStart[i + 1] <= x.m_foldStart[i] || x.m_folded[x.m_foldStart[i + 1] - 1])
                return false; // every word is followed by its NUL
        for (std::size_t i = 1; i < x.m_wordStart.size(); ++i)
            if (x.m_wordStart[i] < x.m_wordStart[i - 1])
                return false;
        // m_differingBefore holds, for each 64 rows, how many bits were set in the words before
        // it. With 3 bits in the first word and 2 in the second it must read 0, 3.
        std::uint32_t differing = 0;
        for (std::size_t w = 0; w < words64; ++w) {
            if (x.m_differingBefore[w] != differing)
                return false;
            differing += static_cast<std::uint32_t>(std::popcount(x.m_differs[w]));
        }
        // One start for each differing word plus the closing end: 5 differing words need 6
        // entries.
        if (differing + 1 != x.m_wordStart.size())
            return false;
        const auto below = [n](const std::vector<std::uint32_t>& v) {
            return std::all_of(v.begin(), v.end(), [n](std::uint32_t id) { return id < n; });
        };
        if (!below(*x.m_order) || !below(x.m_position) || !below(x.m_byFolded) ||
            !below(x.m_byConcept))
            return false;
        // Comes after the range checks, as it indexes one order by the other. A row id occurring
        // twice would need two positions at once, so passing also proves that no row is missing.
        for (std::size_t pos = 0; pos < n; ++pos)
            if (x.m_position[(*x.m_order)[pos]] != pos)
                return false; // the orders are each other's inverse
        return true;
    }

    // Null means the caller has to read the dictionary itself. A file that is broken or of another
    // format is deleted on the way; one that merely belongs to another state of the dictionary is
    // left, since the next save replaces it under the same name.
    static std::shared_ptr<WordIndex> load(const QString& file, const Language& l,
                                           const SourceState& state) {
        const Fd fd(::open(QFile::encodeName(file).constData(), O_RDONLY | O_CLOEXEC));
        if (fd.get() < 0)
            return nullptr;
        struct stat info {};
        Header h{};
        if (::fstat(fd.get(), &info) != 0 || static_cast<std::uint64_t>(info.st_size) < sizeof h ||
            !readAll(fd.get(), &h, sizeof h, 0))
            return damaged(file);
        if (std::memcmp(h.magic, Magic, sizeof Magic) != 0 || h.version != FormatVersion ||
            h.byteOrder != ByteOrderMark || h.headerBytes != sizeof h || h.sections != Sections)
            return damaged(file); // foreign, or of another version of the program
        if (h.language != static_cast<std::uint32_t>(l.code) || h.device != state.device ||
            h.inode != state.inode || h.size != state.size || h.mtimeNs != state.mtimeNs ||
            h.changeCounter != state.changeCounter || h.schemaCookie != state.schemaCookie ||
            h.rows != state.signature.rows || h.maxRowid != state.signature.maxRowid)
            return nullptr; // saved for another state of the file: a fresh read saves anew
        const auto fileSize = static_cast<std::uint64_t>(info.st_size);
        // The sections must follow each other exactly and end where the file ends. `at` never
        // exceeds fileSize, so the subtraction cannot wrap, whereas adding an absurd size to `at`
        // could.
        std::uint64_t at = sizeof h;
        for (const Section& s : h.section) {
            if (s.offset != at || s.bytes > fileSize - at)
                return damaged(file);
            at += s.bytes;
        }
        if (at != fileSize)
            return damaged(file);

        std::shared_ptr<WordIndex> x(new WordIndex);
        // each() dereferences m_order, so the vector has to exist before the call.
        x->m_order = std::make_shared<std::vector<std::uint32_t>>();
        std::string names;
        Checksum sum;
        bool ok = true;
        int k = 0;
        each(*x, names, [&](auto& member) {
            const Section& s = h.section[static_cast<std::size_t>(k++)];
            using T = typename std::decay_t<decltype(member)>::value_type;
            // each() cannot be left early; once something failed, the remaining members are
            // skipped here. A size that is no whole number of elements, such as 10 bytes of 4-byte
            // ids, is a failure too.
            if (!ok || s.bytes % sizeof(T) != 0) {
                ok = false;
                return;
            }
            member.resize(s.bytes / sizeof(T));
            ok = readAll(fd.get(), member.data(), s.bytes, s.offset);
            if (ok)
                sum.add(reinterpret_cast<const char*>(member.data()), s.bytes);
        });
        if (!ok || sum.value() != h.checksum)
            return damaged(file);
        // Set before consistent() runs, which compares it with the row count; the checksum does
        // not cover the header.
        x->m_nullWords = h.nullWords;
        // The first NUL parts the concept column's name from the word column's.
        const auto nul = names.find('\0');
        if (nul == std::string::npos || !consistent(*x))
            return damaged(file);
        x->m_conceptColumn = QString::fromUtf8(names.data(), static_cast<qsizetype>(nul));
        x->m_wordColumn = QString::fromUtf8(names.data() + nul + 1,
                                            static_cast<qsizetype>(names.size() - nul - 1));
        x->m_language = &l;
        x->m_signature = state.signature;
        x->m_scansInRowidOrder = h.scansInRowidOrder != 0;
        x->m_usable = true;
        return x;
    }

    // Two passes over the members: the first measures and sums them, because the header with
    // offsets and checksum goes in front, and the second writes them. The file grows under a
    // temporary name and is renamed when complete, so another program finds the old index or the
    // whole new one, never half of one.
    static void save(const QString& folder, const QString& name, const WordIndex& index,
                     const SourceState& state) {
        auto& x = const_cast<WordIndex&>(index); // only read: each() takes either
        std::string names = x.m_conceptColumn.toStdString() + '\0' + x.m_wordColumn.toStdString();
        Header h{};
        std::memcpy(h.magic, Magic, sizeof Magic);
        h.version = FormatVersion;
        h.byteOrder = ByteOrderMark;
        h.headerBytes = sizeof h;
        h.language = static_cast<std::uint32_t>(x.m_language->code);
        h.device = state.device;
        h.inode = state.inode;
        h.size = state.size;
        h.mtimeNs = state.mtimeNs;
        h.changeCounter = state.changeCounter;
        h.schemaCookie = state.schemaCookie;
        h.rows = state.signature.rows;
        h.maxRowid = state.signature.maxRowid;
        h.nullWords = x.m_nullWords;
        h.scansInRowidOrder = x.m_scansInRowidOrder ? 1 : 0;
        h.sections = Sections;
        Checksum sum;
        std::uint64_t at = sizeof h;
        int k = 0;
        each(x, names, [&](auto& member) {
            using T = typename std::decay_t<decltype(member)>::value_type;
            const std::uint64_t bytes = member.size() * sizeof(T);
            h.section[static_cast<std::size_t>(k++)] = Section{at, bytes};
            sum.add(reinterpret_cast<const char*>(member.data()), bytes);
            at += bytes;
        });
        h.checksum = sum.value();

        const QString target = QDir(folder).filePath(name);
        // The process id keeps two programs saving the same index out of each other's file. The
        // ending also hides it from savedFiles(), which takes only *.idx.
        const QString partial = target + QStringLiteral(".part%1").arg(::getpid());
        bool ok = false;
        {
            // Readable and writable by the user alone. The inner block closes the descriptor
            // before the rename.
            const Fd fd(::open(QFile::encodeName(partial).constData(),
                               O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
            ok = fd.get() >= 0 && writeAll(fd.get(), &h, sizeof h);
            each(x, names, [&](auto& member) {
                using T = typename std::decay_t<decltype(member)>::value_type;
                ok = ok && writeAll(fd.get(), member.data(), member.size() * sizeof(T));
            });
        }
        // A full disk or a failed rename only costs the saved copy, so nothing is reported and the
        // partial file goes.
        if (!ok || ::rename(QFile::encodeName(partial).constData(),
                            QFile::encodeName(target).constData()) != 0) {
            QFile::remove(partial);
            return;
        }
        keepWithinBound(folder, name);
    }

    static std::shared_ptr<WordIndex> damaged(const QString& file) {
        QFile::remove(file);
        return nullptr;
    }
};

// Gathers what ties a saved index to one state of the dictionary file. When the cache is off, or
// the header or file status cannot be read, only the signature is filled in.
SourceState sourceStateOf(sqlite3* handle, const QString& path, const TableSignature& signature) {
    SourceState s;
    s.signature = signature;
    if (savedIndexFolder().isEmpty())
        return s;
    // The header is read through the file SQLite itself has open: opening and closing a
    // descriptor of our own on the dictionary would drop this process's locks on it (POSIX
    // locks belong to the process and go with any descriptor's close), letting writers in.
    const QByteArray name = QFile::encodeName(path);
    sqlite3_file* file = nullptr;
    struct stat info {};
    unsigned char header[100];
    // 16 bytes are compared: the 15 characters and the NUL that ends SQLite's magic string.
    if (sqlite3_file_control(handle, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK ||
        !file || !file->pMethods || file->pMethods->xRead(file, header, 100, 0) != SQLITE_OK ||
        ::stat(name.constData(), &info) != 0 || std::memcmp(header, "SQLite format 3", 16) != 0)
        return s;
    s.device = static_cast<std::uint64_t>(info.st_dev);
    s.inode = static_cast<std::uint64_t>(info.st_ino);
    s.size = static_cast<std::uint64_t>(info.st_size);
    s.mtimeNs = std::int64_t(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    // Offsets 24 and 40 are the change counter and the schema cookie in SQLite's file format.
    s.changeCounter = bigEndian32(header + 24);
    s.schemaCookie = bigEndian32(header + 40);
    // Bytes 18 and 19 are 2 in a file that uses a write-ahead log; its commits move neither the
    // change counter nor, until a checkpoint, the file. A log beside the file counts the same.
    struct stat wal {};
    const bool walMode =
        header[18] == 2 || header[19] == 2 || ::stat((name + "-wal").constData(), &wal) == 0;
    s.provable = !walMode;
    return s;
}

// Without a provable state no file is even opened, as nothing could show that it still matches.
std::shared_ptr<WordIndex> loadSavedIndex(const QString& path, const Language& l,
                                          const SourceState& state) {
    const QString folder = savedIndexFolder();
    if (!state.provable || folder.isEmpty())
        return nullptr;
    try {
        std::shared_ptr<WordIndex> x =
            SavedIndex::load(QDir(folder).filePath(fileNameFor(path, l)), l, state);
        g_loads += x != nullptr;
        return x;
    } catch (const std::exception&) { // no memory for a damaged file's sizes
        return nullptr;
    }
}

// The index must have been built from the very rows the state describes, or a later load would
// pair it with the wrong file. The folder is made last, only when there is something to save.
// Exceptions end here, since the index in memory serves without its copy.
void saveIndex(const QString& path, const WordIndex& index, const SourceState& state) {
    const QString folder = savedIndexFolder();
    if (!state.provable || folder.isEmpty() || !index.usable() ||
        index.signature() != state.signature || !QDir().mkpath(folder))
        return;
    try {
        SavedIndex::save(folder, fileNameFor(path, index.language()), index, state);
    } catch (const std::exception&) {
    }
}

std::uint64_t savedIndexLoads() {
    return g_loads;
}

} // namespace store::detail

namespace store {

// An empty result means that saving is switched off, and callers must test for it before building
// a path.
QString savedIndexFolder() {
    if (qEnvironmentVariable("LEXANDOR_INDEX_CACHE") == QLatin1String("off"))
        return QString();
    QString base = qEnvironmentVariable("XDG_CACHE_HOME");
    if (base.isEmpty() || QDir::isRelativePath(base)) // relative paths are to be ignored
        base = QDir::homePath() + QStringLiteral("/.cache");
    return base + QStringLiteral("/lexandor");
}

// Counts only files really removed. With the cache switched off the folder is unknown here, so
// saved files stay and the result is 0.
int clearSavedIndexes() {
    const QString folder = savedIndexFolder();
    int removed = 0;
    if (folder.isEmpty())
        return 0;
    for (const QFileInfo& f : detail::savedFiles(folder))
        removed += QFile::remove(f.filePath());
    return removed;
}

} // namespace store
