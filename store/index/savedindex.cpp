// Word indexes saved in the user's cache folder, so that the next program on the same unchanged
// file has a language at once instead of reading it again. The file holds the index's arrays as
// they are in memory, one after the other behind a header, each aligned, so that the next program
// maps the file and uses the arrays where they lie; it is trusted only when the dictionary is
// provably the one it was built from, and only after its header, sizes and checksum were checked
// and every offset and row id in it was found in bounds (on the workers, each block of the file
// checked right after it was summed, while it is in the cache).
#include "store/index/savedindex.h"

#include "store/index/parallel.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstddef>
#include <cstring>
#include <functional>
#include <future>
#include <limits>
#include <mutex>
#include <system_error>
#include <thread>

namespace store::detail {
namespace {

constexpr char Magic[8] = {'L', 'E', 'X', 'I', 'D', 'X', '\r', '\n'};
constexpr std::uint32_t FormatVersion = 3;
constexpr std::uint32_t ByteOrderMark = 0x01020304;
constexpr int Sections = 12;
constexpr std::uint64_t DefaultBoundMiB = 1024;
constexpr std::uint64_t Alignment = 64;                     // of every array in the file
constexpr std::size_t ChecksumBlock = std::size_t(1) << 20; // summed on their own, at once
std::uint64_t g_loads = 0;

struct Section {
    std::uint64_t offset = 0, bytes = 0;
};

struct alignas(64) Header { // a multiple of the alignment, so the first array is aligned
    char magic[8];
    std::uint32_t version, byteOrder, headerBytes, language;
    std::uint64_t device, inode, size;
    std::int64_t mtimeNs;
    std::uint32_t changeCounter, schemaCookie;
    std::int64_t rows, maxRowid;
    std::uint64_t nullWords;
    std::uint32_t scansInRowidOrder, sections;
    std::array<Section, Sections> section;
    // The table's fingerprint as the index was built: the file is the same, so it still holds.
    std::uint32_t printMethod, printSchema, printChangeCounter, printRootPage;
    std::int64_t printRows, printMaxRowid, printUpTo, printRowsUpTo;
    std::uint64_t printSum, printSumUpTo;
    std::uint64_t checksum; // of the fields above and of every byte after the header
};
static_assert(sizeof(Header) % Alignment == 0);

// Each field of the fingerprint beside its place in the header, the method aside.
template <typename F> void eachPrintField(Header& h, TableFingerprint& f, F pair) {
    pair(h.printSchema, f.schema);
    pair(h.printChangeCounter, f.changeCounter);
    pair(h.printRootPage, f.rootPage);
    pair(h.printRows, f.rows);
    pair(h.printMaxRowid, f.maxRowid);
    pair(h.printSum, f.sum);
    pair(h.printUpTo, f.upTo);
    pair(h.printRowsUpTo, f.rowsUpTo);
    pair(h.printSumUpTo, f.sumUpTo);
}

// A quick 64-bit checksum, four lanes of eight bytes at a time so that the multiplications do
// not wait for each other (damage, not forgery, is what it catches).
std::uint64_t checksumOf(const char* data, std::size_t n, std::uint64_t seed) {
    constexpr std::uint64_t K = 0x9E3779B97F4A7C15ull;
    std::uint64_t h[4] = {seed ^ 0x5EED1E5A0D1C7ull, seed + K, ~seed, seed * K};
    std::size_t i = 0;
    for (; i + 32 <= n; i += 32)
        for (int l = 0; l < 4; ++l) {
            std::uint64_t w;
            std::memcpy(&w, data + i + 8 * l, 8);
            h[l] = std::rotl((h[l] ^ w) * K, 29);
        }
    std::uint64_t tail = n;
    for (; i < n; ++i)
        tail = std::rotl(tail, 8) ^ static_cast<unsigned char>(data[i]);
    std::uint64_t all = tail * 0xBF58476D1CE4E5B9ull;
    for (const std::uint64_t lane : h) {
        all = (all ^ lane) * 0xBF58476D1CE4E5B9ull;
        all ^= all >> 31;
    }
    return all;
}

// The checksum of a file's body: of each block of ChecksumBlock bytes on its own, on the
// workers, then of the blocks' checksums. `alsoCheck(from, to)` runs on each block's bytes
// [from, to) right after they were summed, while they are in the cache; false from any of them
// gives false here.
bool bodyChecksum(const char* body, std::size_t n, std::uint64_t& sum,
                  const std::function<bool(std::size_t from, std::size_t to)>& alsoCheck) {
    const std::size_t blocks = (n + ChecksumBlock - 1) / ChecksumBlock;
    std::vector<std::uint64_t> sums(blocks);
    std::atomic<bool> ok{true};
    const int pieces = piecesFor(blocks, 1, 4);
    runPieces(pieces, [&](int p) {
        for (std::size_t b = pieceBegin(blocks, pieces, p); b < pieceBegin(blocks, pieces, p + 1);
             ++b) {
            const std::size_t from = b * ChecksumBlock, to = std::min(n, from + ChecksumBlock);
            sums[b] = checksumOf(body + from, to - from, b);
            if (ok.load(std::memory_order_relaxed) && !alsoCheck(from, to))
                ok = false;
        }
    });
    sum = checksumOf(reinterpret_cast<const char*>(sums.data()), sums.size() * 8, n);
    return ok;
}

// The file's checksum: of the header's fields before it and of the body's checksum.
std::uint64_t fileChecksum(const Header& h, std::uint64_t body) {
    const std::uint64_t sums[2] = {
        checksumOf(reinterpret_cast<const char*>(&h), offsetof(Header, checksum), 0), body};
    return checksumOf(reinterpret_cast<const char*>(sums), sizeof sums, 1);
}

std::uint64_t aligned(std::uint64_t at) {
    return (at + Alignment - 1) / Alignment * Alignment;
}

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

// A saved file's bytes in memory of this process's own, freed when the last array looking into
// them goes. A copy, not a mapping of the file: another program may cut the file short or
// change it while the index is in use, which would kill a program reading a mapping of it.
class PrivateCopy {
public:
    explicit PrivateCopy(std::size_t size) : m_size(size) {
        void* p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        m_data = p == MAP_FAILED ? nullptr : static_cast<char*>(p);
        if (m_data) // fewer page faults for the read
            ::madvise(m_data, size, MADV_HUGEPAGE);
    }
    ~PrivateCopy() {
        if (m_data)
            ::munmap(m_data, m_size);
    }
    PrivateCopy(const PrivateCopy&) = delete;
    PrivateCopy& operator=(const PrivateCopy&) = delete;
    char* data() const { return m_data; }

    // The bytes of `fd` after the first `from`, read a mebibyte block at a time on the workers;
    // false when the file holds fewer bytes than this copy.
    bool read(int fd, std::size_t from) const {
        const std::size_t blocks = (m_size - from + ChecksumBlock - 1) / ChecksumBlock;
        std::atomic<bool> ok{true};
        const int pieces = piecesFor(blocks, 1, 4);
        runPieces(pieces, [&](int p) {
            for (std::size_t b = pieceBegin(blocks, pieces, p);
                 b < pieceBegin(blocks, pieces, p + 1) && ok.load(std::memory_order_relaxed); ++b) {
                const std::size_t at = from + b * ChecksumBlock;
                if (!readAll(fd, m_data + at, std::min(ChecksumBlock, m_size - at), at))
                    ok = false;
            }
        });
        return ok;
    }

private:
    char* m_data = nullptr;
    std::size_t m_size;
};

QString fileNameFor(const QString& path, const Language& l) {
    const QString canonical = QFileInfo(path).canonicalFilePath();
    const QByteArray hash =
        QCryptographicHash::hash(QFile::encodeName(canonical.isEmpty() ? path : canonical),
                                 QCryptographicHash::Sha1)
            .toHex()
            .left(24);
    return QString::fromLatin1(hash) + u'-' + QLatin1String(l.codeText) + QStringLiteral(".idx");
}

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

// The cache folder as a directory descriptor, only when it is the user's own and private: a
// folder of the user's that others may enter or write is made private first (what they may
// have put in it is refused file by file); anything else (another's folder, a link) is not
// used at all. -1 when there is none; `create` makes it (mode 0700) when missing.
int openCacheFolder(const QString& folder, bool create) {
    const QByteArray name = QFile::encodeName(folder);
    if (create && ::mkdir(name.constData(), 0700) != 0 && errno == ENOENT &&
        QDir().mkpath(QFileInfo(folder).path()))
        ::mkdir(name.constData(), 0700);
    const int fd = ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid() ||
        ((info.st_mode & 077) != 0 && ::fchmod(fd, 0700) != 0)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

namespace {

// The saved file `name` in the folder `dir`, opened for reading only when it is a regular file
// of the user's that nobody else can read or write; a link, pipe, device or another's file by
// that name is removed, without waiting for a writer. -1 when there is none.
int openSavedFile(int dir, const QByteArray& name) {
    const int fd =
        ::openat(dir, name.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        if (errno != ENOENT)
            ::unlinkat(dir, name.constData(), 0);
        return -1;
    }
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid() &&
        (info.st_mode & 077) == 0)
        return fd;
    ::close(fd);
    ::unlinkat(dir, name.constData(), 0);
    return -1;
}

} // namespace

// Every saved index in the folder, oldest first.
QFileInfoList savedFiles(const QString& folder) {
    return QDir(folder).entryInfoList({QStringLiteral("*.idx")}, QDir::Files,
                                      QDir::Time | QDir::Reversed);
}

namespace {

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
        if (QFile::remove(f.filePath()))
            total -= f.size();
    }
}

} // namespace

// Writes a file's body a block at a time, summing each block as bodyChecksum() does.
class BodyWriter {
public:
    explicit BodyWriter(int fd) : m_fd(fd) { m_block.reserve(ChecksumBlock); }
    void append(const char* data, std::size_t n) {
        while (n > 0) {
            const std::size_t take = std::min(n, ChecksumBlock - m_block.size());
            m_block.append(data, take);
            data += take;
            n -= take;
            m_size += take;
            if (m_block.size() == ChecksumBlock)
                flush();
        }
    }
    void pad() {
        const std::string zeros(aligned(sizeof(Header) + m_size) - sizeof(Header) - m_size, '\0');
        append(zeros.data(), zeros.size());
    }
    std::uint64_t size() const { return m_size; }
    bool ok() const { return m_ok; }
    std::uint64_t finish() {
        if (!m_block.empty())
            flush();
        return checksumOf(reinterpret_cast<const char*>(m_sums.data()), m_sums.size() * 8, m_size);
    }

private:
    void flush() {
        m_sums.push_back(checksumOf(m_block.data(), m_block.size(), m_sums.size()));
        m_ok = m_ok && writeAll(m_fd, m_block.data(), m_block.size());
        m_block.clear();
    }
    int m_fd;
    std::string m_block;
    std::vector<std::uint64_t> m_sums;
    std::uint64_t m_size = 0;
    bool m_ok = true;
};

namespace {

// A saved file checked through: its index, the state of the dictionary it was saved for and
// the table's fingerprint then.
struct CheckedIndex {
    std::shared_ptr<WordIndex> index;
    SourceState savedFor;
    TableFingerprint fingerprint;
};

bool sameState(const SourceState& a, const SourceState& b) {
    return a.device == b.device && a.inode == b.inode && a.size == b.size &&
           a.mtimeNs == b.mtimeNs && a.changeCounter == b.changeCounter &&
           a.schemaCookie == b.schemaCookie;
}

} // namespace

// The members of a word index, in the order the file holds them.
struct SavedIndex {
    template <typename F>
    static void each(WordIndex& x, Array<std::string>& names, Ids& order, F f) {
        f(names);
        f(x.m_folded);
        f(x.m_foldStart);
        f(x.m_concept);
        f(x.m_null);
        f(x.m_differs);
        f(x.m_differingBefore);
        f(x.m_words);
        f(x.m_wordStart);
        f(order);
        f(x.m_byFolded);
        f(x.m_byConcept);
    }

    // The sizes of the arrays, and the differing words counted before each 64 rows: what the
    // checks of each element below rely on.
    static bool sizesAgree(const WordIndex& x, const Ids& order) {
        const std::size_t n = x.m_concept.size();
        const auto words64 = (n + 63) / 64;
        if (x.m_foldStart.size() != n + 1 || x.m_foldStart.front() != 0 ||
            x.m_foldStart.back() != x.m_folded.size() || x.m_null.size() != words64 ||
            x.m_differs.size() != words64 || x.m_differingBefore.size() != words64 ||
            x.m_wordStart.empty() || x.m_wordStart.front() != 0 ||
            x.m_wordStart.back() != x.m_words.size() || order.size() != n ||
            x.m_byFolded.size() > n || x.m_byConcept.size() > n || x.m_nullWords > n)
            return false;
        std::uint32_t differing = 0;
        for (std::size_t w = 0; w < words64; ++w) {
            if (x.m_differingBefore[w] != differing)
                return false;
            differing += static_cast<std::uint32_t>(std::popcount(x.m_differs[w]));
        }
        return differing + 1 == x.m_wordStart.size();
    }

    // Whether v[begin, end) each stand below `n`; no branch per value, so that the loop runs on
    // whole vector registers.
    static bool below(const Ids& v, std::size_t begin, std::size_t end, std::size_t n) {
        std::uint32_t most = 0;
        for (std::size_t i = begin; i < end; ++i)
            most = std::max(most, v[i]);
        return begin == end || most < n;
    }

    // Whether v[i] < v[i + 1] (or <= when not `strictly`) for i in [begin, end).
    static bool increasing(const Ids& v, std::size_t begin, std::size_t end, bool strictly) {
        end = std::min(end, v.size() - 1);
        unsigned out = 0;
        for (std::size_t i = begin; i < end; ++i)
            out |= strictly ? v[i + 1] <= v[i] : v[i + 1] < v[i];
        return out == 0;
    }

    // Whether the words whose NUL should lie in [begin, end) of the folded text have it there.
    // Once the offsets are found in order (each word's end below the next one's), every word's
    // end falls in the run of exactly one block; out of order, that check fails, so a word's end
    // found here in the wrong place only has to stay inside the text.
    static bool terminated(const WordIndex& x, std::size_t begin, std::size_t end) {
        const std::uint32_t* ends = x.m_foldStart.data() + 1; // one past each word's NUL
        const std::size_t n = x.m_foldStart.size() - 1;
        const auto firstAbove = [&](std::size_t at) { // as std::upper_bound, safe out of order
            std::size_t lo = 0, hi = n;
            while (lo < hi) {
                const std::size_t mid = lo + (hi - lo) / 2;
                if (ends[mid] <= at)
                    lo = mid + 1;
                else
                    hi = mid;
            }
            return lo;
        };
        unsigned out = 0;
        for (std::size_t i = firstAbove(begin), e = firstAbove(end); i < e; ++i) {
            const std::size_t at = std::clamp<std::size_t>(ends[i], begin + 1, end) - 1;
            out |= (ends[i] <= begin) | (ends[i] > end) | (x.m_folded[at] != '\0');
        }
        return out == 0;
    }

    // The check of the elements [begin, end) of each section, in the order of each(): every
    // offset within its text and in order, every word followed by its NUL, every row id and
    // position below the row count: what a damaged file must not get past, so that no answer
    // reads beyond an array. The others may hold any value.
    using ElementCheck = std::function<bool(std::size_t begin, std::size_t end)>;
    static std::array<ElementCheck, Sections> elementChecks(WordIndex& x, Array<std::string>& names,
                                                            Ids& order) {
        const std::size_t n = x.m_concept.size();
        std::array<ElementCheck, Sections> checks;
        const auto of = [&](const void* member) -> ElementCheck& { // its place in each()'s order
            std::size_t k = 0, at = 0;
            each(x, names, order, [&](auto& m) {
                if (&m == member)
                    at = k;
                ++k;
            });
            return checks[at];
        };
        of(&x.m_folded) = [&x](std::size_t b, std::size_t e) { return terminated(x, b, e); };
        of(&x.m_foldStart) = [&x](std::size_t b, std::size_t e) {
            return increasing(x.m_foldStart, b, e, true);
        };
        of(&x.m_wordStart) = [&x](std::size_t b, std::size_t e) {
            return increasing(x.m_wordStart, b, e, false);
        };
        for (const Ids* v : {&order, &x.m_byFolded, &x.m_byConcept})
            of(v) = [v, n](std::size_t b, std::size_t e) { return below(*v, b, e, n); };
        return checks;
    }

    // The saved file `file` of `l`'s index, checked through unless it was saved for another
    // state of the dictionary than `state` (its header's fields only when `headerKnown`).
    static CheckedIndex load(const QString& folder, const QString& name, const Language& l,
                             const SourceState& state, bool headerKnown) {
        const Fd dir(openCacheFolder(folder, false));
        const QByteArray file = QFile::encodeName(name);
        if (dir.get() < 0)
            return {};
        const Fd fd(openSavedFile(dir.get(), file));
        if (fd.get() < 0)
            return {};
        struct stat info {};
        Header h{};
        if (::fstat(fd.get(), &info) != 0 || static_cast<std::uint64_t>(info.st_size) < sizeof h ||
            !readAll(fd.get(), &h, sizeof h, 0))
            return damaged(dir.get(), file);
        if (std::memcmp(h.magic, Magic, sizeof Magic) != 0 || h.version != FormatVersion ||
            h.byteOrder != ByteOrderMark || h.headerBytes != sizeof h || h.sections != Sections)
            return damaged(dir.get(), file); // foreign, or of another version of the program
        CheckedIndex checked;
        checked.savedFor.device = h.device;
        checked.savedFor.inode = h.inode;
        checked.savedFor.size = h.size;
        checked.savedFor.mtimeNs = h.mtimeNs;
        checked.savedFor.changeCounter = h.changeCounter;
        checked.savedFor.schemaCookie = h.schemaCookie;
        if (!headerKnown) {
            checked.savedFor.changeCounter = state.changeCounter;
            checked.savedFor.schemaCookie = state.schemaCookie;
        }
        if (h.language != static_cast<std::uint32_t>(l.code) || !sameState(checked.savedFor, state))
            return {}; // saved for another state of the file: a fresh read saves anew
        checked.savedFor.changeCounter = h.changeCounter;
        checked.savedFor.schemaCookie = h.schemaCookie;
        const auto fileSize = static_cast<std::uint64_t>(info.st_size);
        std::uint64_t at = sizeof h;
        for (const Section& s : h.section) {
            if (s.offset != aligned(at) || s.offset > fileSize || s.bytes > fileSize - s.offset)
                return damaged(dir.get(), file);
            at = s.offset + s.bytes;
        }
        if (aligned(at) != fileSize)
            return damaged(dir.get(), file);

        auto copy = std::make_shared<const PrivateCopy>(static_cast<std::size_t>(fileSize));
        char* const base = copy->data();
        if (!base)
            return {}; // no memory for it: read afresh
        std::memcpy(base, &h, sizeof h);
        if (!copy->read(fd.get(), sizeof h))
            return damaged(dir.get(), file); // cut short since

        std::shared_ptr<WordIndex> x(new WordIndex);
        Array<std::string> names;
        Ids order;
        std::array<std::size_t, Sections> elementBytes{};
        bool ok = true;
        std::size_t k = 0;
        each(*x, names, order, [&](auto& member) {
            const Section& s = h.section[k];
            using T = typename std::decay_t<decltype(member)>::value_type;
            elementBytes[k++] = sizeof(T);
            if (s.bytes % sizeof(T) != 0) {
                ok = false;
                return;
            }
            member = {reinterpret_cast<const T*>(base + s.offset), s.bytes / sizeof(T), copy};
        });
        x->m_nullWords = h.nullWords;
        const std::string_view nameText(names.data(), names.size());
        const auto nul = nameText.find('\0');
        if (!ok || nul == std::string_view::npos || !sizesAgree(*x, order))
            return damaged(dir.get(), file);
        // Each block of the file is checked right after it was summed: the elements that begin
        // in it, section by section.
        const std::array<ElementCheck, Sections> checks = elementChecks(*x, names, order);
        const auto elementsInPlace = [&](std::size_t from, std::size_t to) {
            for (std::size_t s = 0; s < Sections; ++s) {
                const Section& section = h.section[s];
                const std::uint64_t lo = std::max<std::uint64_t>(section.offset, sizeof h + from);
                const std::uint64_t hi =
                    std::min<std::uint64_t>(section.offset + section.bytes, sizeof h + to);
                const std::size_t size = elementBytes[s];
                if (checks[s] && lo < hi &&
                    !checks[s]((lo - section.offset + size - 1) / size,
                               (hi - section.offset + size - 1) / size))
                    return false;
            }
            return true;
        };
        std::uint64_t body = 0;
        if (!bodyChecksum(base + sizeof h, fileSize - sizeof h, body, elementsInPlace) ||
            fileChecksum(h, body) != h.checksum)
            return damaged(dir.get(), file);
        x->m_order = std::make_shared<const Ids>(std::move(order));
        x->m_conceptColumn = QString::fromUtf8(names.data(), static_cast<qsizetype>(nul));
        x->m_wordColumn = QString::fromUtf8(names.data() + nul + 1,
                                            static_cast<qsizetype>(names.size() - nul - 1));
        x->m_language = &l;
        x->m_signature = TableSignature{h.maxRowid, h.rows}; // the caller's count must match
        x->m_scansInRowidOrder = h.scansInRowidOrder != 0;
        x->m_usable = true;
        checked.fingerprint.method = static_cast<TableFingerprint::Method>(h.printMethod);
        eachPrintField(h, checked.fingerprint, [](auto& saved, auto& field) { field = saved; });
        checked.index = std::move(x);
        return checked;
    }

    static void save(const QString& folder, const QString& name, const WordIndex& index,
                     const SourceState& state, const TableFingerprint& fingerprint) {
        auto& x = const_cast<WordIndex&>(index); // only read: each() takes either
        Array<std::string> names(x.m_conceptColumn.toStdString() + '\0' +
                                 x.m_wordColumn.toStdString());
        Ids& order = const_cast<Ids&>(*x.m_order);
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
        h.printMethod = static_cast<std::uint32_t>(fingerprint.method);
        auto print = fingerprint; // only read
        eachPrintField(h, print, [](auto& saved, auto& field) { saved = field; });
        const Fd dir(openCacheFolder(folder, true));
        if (dir.get() < 0)
            return; // no folder that is the user's own and private
        const QByteArray target = QFile::encodeName(name);
        const QByteArray partial = target + ".part" + QByteArray::number(::getpid());
        ::unlinkat(dir.get(), partial.constData(), 0); // left by a process of this number
        bool ok = false;
        {
            const Fd fd(::openat(dir.get(), partial.constData(),
                                 O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
            // The header's place first; the header itself once the sections and sum are known.
            ok = fd.get() >= 0 && writeAll(fd.get(), &h, sizeof h);
            BodyWriter body(fd.get());
            int k = 0;
            each(x, names, order, [&](auto& member) {
                using T = typename std::decay_t<decltype(member)>::value_type;
                body.pad();
                h.section[static_cast<std::size_t>(k++)] =
                    Section{sizeof h + body.size(), member.size() * sizeof(T)};
                body.append(reinterpret_cast<const char*>(member.data()),
                            member.size() * sizeof(T));
            });
            body.pad();
            h.checksum = fileChecksum(h, body.finish());
            ok = ok && body.ok() && ::pwrite(fd.get(), &h, sizeof h, 0) == sizeof h;
        }
        if (!ok || ::renameat(dir.get(), partial.constData(), dir.get(), target.constData()) != 0) {
            ::unlinkat(dir.get(), partial.constData(), 0);
            return;
        }
        keepWithinBound(folder, name);
    }

    static CheckedIndex damaged(int dir, const QByteArray& file) {
        ::unlinkat(dir, file.constData(), 0);
        return {};
    }
};

// The saves under way, each on a thread of its own so that the read that built an index does
// not wait for its file; waited for before an index changes and when the program ends.
class Saves {
public:
    ~Saves() { wait(); }
    void start(std::function<void()> save) {
        const std::lock_guard lock(m_mutex);
        m_threads.emplace_back(std::move(save));
    }
    void wait() {
        std::vector<std::thread> threads;
        {
            const std::lock_guard lock(m_mutex);
            threads.swap(m_threads);
        }
        for (std::thread& t : threads)
            t.join();
    }

private:
    std::mutex m_mutex;
    std::vector<std::thread> m_threads;
};

Saves& saves() {
    static Saves s;
    return s;
}

namespace {

// The saved file checked ahead of the statement that will want it: one at a time (the first
// statement of a connection about to open), waited for when another is started and at the end.
class CheckAhead {
public:
    void start(const QString& file, std::function<CheckedIndex()> check) {
        std::future<CheckedIndex> previous;
        const std::lock_guard lock(m_mutex);
        if (m_check.valid() && m_file == file)
            return;
        previous = std::move(m_check);
        m_file = file;
        try {
            m_check = std::async(std::launch::async, std::move(check));
        } catch (const std::system_error&) { // no thread to be had: checked when asked for
        }
    }
    std::future<CheckedIndex> take(const QString& file) {
        const std::lock_guard lock(m_mutex);
        return m_file == file ? std::move(m_check) : std::future<CheckedIndex>();
    }

private:
    std::mutex m_mutex;
    QString m_file;
    std::future<CheckedIndex> m_check;
};

CheckAhead& checkAhead() {
    static CheckAhead c;
    return c;
}

CheckedIndex checkedOrNone(const QString& folder, const QString& name, const Language& l,
                           const SourceState& state, bool headerKnown) {
    try {
        return SavedIndex::load(folder, name, l, state, headerKnown);
    } catch (const std::exception&) { // no memory for a damaged file's sizes
        return {};
    }
}

} // namespace

void checkSavedIndexAhead(const QString& path, const Language& l) {
    const QString folder = savedIndexFolder();
    struct stat saved {};
    if (folder.isEmpty() || ::stat(QFile::encodeName(folder).constData(), &saved) != 0)
        return; // nothing saved by any program (a small dictionary's tables never are)
    const QString name = fileNameFor(path, l);
    const QString file = QDir(folder).filePath(name);
    struct stat dictionary {};
    if (::stat(QFile::encodeName(file).constData(), &saved) != 0 ||
        ::stat(QFile::encodeName(path).constData(), &dictionary) != 0)
        return; // nothing saved for this file and language: nothing to check
    // The header is read only once the connection holds its read lock: compared then.
    SourceState state;
    state.device = static_cast<std::uint64_t>(dictionary.st_dev);
    state.inode = static_cast<std::uint64_t>(dictionary.st_ino);
    state.size = static_cast<std::uint64_t>(dictionary.st_size);
    state.mtimeNs =
        std::int64_t(dictionary.st_mtim.tv_sec) * 1000000000 + dictionary.st_mtim.tv_nsec;
    checkAhead().start(
        file, [folder, name, &l, state] { return checkedOrNone(folder, name, l, state, false); });
}

std::shared_ptr<WordIndex> loadSavedIndex(const QString& path, const Language& l,
                                          SourceState& state, TableFingerprint& fingerprint,
                                          const std::function<TableSignature()>& countRows) {
    const QString folder = savedIndexFolder();
    const QString name = fileNameFor(path, l);
    const QString file = folder.isEmpty() ? QString() : QDir(folder).filePath(name);
    // Checked ahead, or else on a thread of its own while this one counts the table's rows.
    std::future<CheckedIndex> checked = checkAhead().take(file);
    if (!state.provable || folder.isEmpty()) {
        state.signature = countRows();
        return nullptr;
    }
    if (!checked.valid()) {
        try {
            checked = std::async(std::launch::async,
                                 [&] { return checkedOrNone(folder, name, l, state, true); });
        } catch (const std::system_error&) { // no thread to be had: one after the other
        }
    }
    state.signature = countRows(); // should it throw, the future waits for the check first
    const CheckedIndex x =
        checked.valid() ? checked.get() : checkedOrNone(folder, name, l, state, true);
    if (!x.index || !sameState(x.savedFor, state) || x.index->signature() != state.signature)
        return nullptr; // saved for another state of the file, or when the table held other rows
    fingerprint = x.fingerprint;
    ++g_loads;
    return x.index;
}

void saveIndex(const QString& path, std::shared_ptr<const WordIndex> index,
               const SourceState& state, const TableFingerprint& fingerprint) {
    const QString folder = savedIndexFolder();
    if (!state.provable || folder.isEmpty() || !index || !index->usable() ||
        index->signature() != state.signature)
        return;
    const QString name = fileNameFor(path, index->language());
    try {
        saves().start([folder, name, index, state, fingerprint] {
            try {
                SavedIndex::save(folder, name, *index, state, fingerprint);
            } catch (const std::exception&) {
            }
        });
    } catch (const std::exception&) { // no thread to be had: saved now
        SavedIndex::save(folder, name, *index, state, fingerprint);
    }
}

void waitForSavedIndexes() {
    saves().wait();
}

bool changeSavedArray(const QString& file, int array,
                      const std::function<void(char* data, std::size_t bytes)>& change) {
    QFile f(file);
    if (array < 0 || array >= Sections || !f.open(QIODevice::ReadWrite))
        return false;
    QByteArray all = f.readAll();
    Header h{};
    if (static_cast<std::size_t>(all.size()) < sizeof h)
        return false;
    std::memcpy(&h, all.constData(), sizeof h);
    const Section& s = h.section[static_cast<std::size_t>(array)];
    if (std::memcmp(h.magic, Magic, sizeof Magic) != 0 ||
        s.offset + s.bytes > static_cast<std::uint64_t>(all.size()))
        return false;
    change(all.data() + s.offset, s.bytes);
    std::uint64_t body = 0;
    bodyChecksum(all.constData() + sizeof h, all.size() - sizeof h, body,
                 [](std::size_t, std::size_t) { return true; });
    h.checksum = fileChecksum(h, body);
    std::memcpy(all.data(), &h, sizeof h);
    return f.seek(0) && f.write(all) == all.size();
}

std::uint64_t savedIndexLoads() {
    return g_loads;
}

} // namespace store::detail

namespace store {

QString savedIndexFolder() {
    if (qEnvironmentVariable("LEXANDOR_INDEX_CACHE") == QLatin1String("off"))
        return QString();
    QString base = qEnvironmentVariable("XDG_CACHE_HOME");
    if (base.isEmpty() || QDir::isRelativePath(base)) // relative paths are to be ignored
        base = QDir::homePath() + QStringLiteral("/.cache");
    return base + QStringLiteral("/lexandor");
}

int clearSavedIndexes() {
    const QString folder = savedIndexFolder();
    int removed = 0;
    if (folder.isEmpty())
        return 0;
    const int dir = detail::openCacheFolder(folder, false);
    if (dir < 0)
        return 0; // none, or not the user's own: nothing of the user's to remove
    ::close(dir);
    for (const QFileInfo& f : detail::savedFiles(folder))
        removed += QFile::remove(f.filePath());
    return removed;
}

} // namespace store
