/*
 * Keeps worked-out stems on disk between runs, one file per language. buildWithSavedStems() lets
 * load() fill the stemmer's memory, has the matcher built with that stemmer, and lets save() write
 * the memory back if it grew. The file is a header followed by entries; header() both writes it
 * and checks it, so the two sides keep one format. A file that load() turns down costs only time,
 * as it counts as zero saved words.
 */
#include "terms/savedstems.h"

#include "store/savedindexes.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace terms {
namespace {

constexpr char Magic[8] = {'L', 'X', 'S', 'T', 'E', 'M', 'S', '1'};
// 512 MiB, a bound on what load() reads into memory at once and on the body save() writes.
constexpr qint64 MostBytes = qint64{512} << 20;
// Between a word and its stems, between stems, after an entry: none is in any word.
constexpr char StemsCut = '\x1e', StemCut = '\x1f', EntryEnd = '\n';

QString folder() {
    const QString saved = store::savedIndexFolder();
    return saved.isEmpty() ? QString() : saved + QStringLiteral("/stems");
}

// The user's own, and nobody else may write it.
bool trusted(const QFileInfo& f) {
    return !f.isSymLink() && f.ownerId() == ::getuid() &&
           !(f.permissions() & (QFileDevice::WriteGroup | QFileDevice::WriteOther));
}

// The identity holds spaces and line breaks of its own, so its byte length goes before it. With
// identity "abcde", 2 entries and a body of 40 bytes the header is "LXSTEMS15 abcde2 40 ", then
// the checksum in hex and a line break.
QByteArray header(const QString& identity, qint64 entries, const QByteArray& body) {
    QByteArray h(Magic, sizeof Magic);
    const QByteArray id = identity.toUtf8();
    h += QByteArray::number(id.size()) + ' ' + id + QByteArray::number(entries) + ' ' +
         QByteArray::number(body.size()) + ' ' +
         QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex() + '\n';
    return h;
}

// The stems saved for the stemmer's Hunspell dictionary, remembered by it; how many words.
qint64 load(Stemmer& stemmer, const QString& path) {
    const QFileInfo info(path);
    if (!info.exists() || !trusted(info) || !trusted(QFileInfo(info.absolutePath())) ||
        !info.isFile() || info.size() > MostBytes)
        return 0;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray all = file.readAll();
    // MAGIC, the identity's length and itself, the entries, the body's bytes, its checksum; the
    // header made again from what follows it must be the same, so any changed byte shows.
    if (!all.startsWith(QByteArray(Magic, sizeof Magic)))
        return 0;
    const qsizetype space = all.indexOf(' ', sizeof Magic);
    if (space < 0 || space > 32)
        return 0;
    bool ok = false;
    const qsizetype idBytes =
        all.mid(sizeof Magic, space - qsizetype(sizeof Magic)).toLongLong(&ok);
    if (!ok || idBytes < 0 || space + 1 + idBytes > all.size())
        return 0;
    const qsizetype lineEnd = all.indexOf('\n', space + 1 + idBytes);
    if (lineEnd < 0)
        return 0;
    const QByteArray body = all.mid(lineEnd + 1);
    const qint64 entries = all.mid(space + 1 + idBytes, lineEnd - space - 1 - idBytes)
                               .split(' ')
                               .value(0)
                               .toLongLong();
    // The identity comes from the stemmer, not from the file, so a Hunspell dictionary replaced
    // since the save makes the comparison fail, and its stems are worked out again.
    if (header(stemmer.dictionaryIdentity(), entries, body) != all.left(lineEnd + 1))
        return 0;
    qint64 read = 0;
    for (qsizetype at = 0; at < body.size();) {
        const qsizetype end = body.indexOf(EntryEnd, at);
        const qsizetype cut = body.indexOf(StemsCut, at);
        if (end < 0 || cut < 0 || cut > end)
            return 0; // cannot be: the checksum held
        const QString word = QString::fromUtf8(body.constData() + at, cut - at);
        QStringList stems;
        // Nothing after the cut splits into one empty piece; the word is then remembered with no
        // stems, which still spares asking Hunspell about it.
        for (const QByteArray& s : body.mid(cut + 1, end - cut - 1).split(StemCut))
            if (!s.isEmpty())
                stems << QString::fromUtf8(s);
        stemmer.remember(word, stems);
        ++read;
        at = end + 1;
    }
    return read == entries ? read : 0;
}

bool save(const Stemmer& stemmer, const QString& path) {
    const QString dir = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(dir))
        return false;
    // mkpath() leaves the mode to the umask, so the folder is narrowed here; the check below looks
    // at the mode it really has.
    QFile::setPermissions(dir,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    if (!trusted(QFileInfo(dir)))
        return false;
    QByteArray body;
    qint64 entries = 0;
    const QHash<QString, QStringList>& known = stemmer.known();
    for (auto it = known.constBegin(); it != known.constEnd(); ++it) {
        const QByteArray word = it.key().toUtf8();
        // A word holding a separator would be read back as something else, so it is left out and
        // not counted.
        if (word.contains(StemsCut) || word.contains(StemCut) || word.contains(EntryEnd))
            continue;
        body += word + StemsCut;
        for (qsizetype s = 0; s < it.value().size(); ++s) {
            const QByteArray stem = it.value().at(s).toUtf8();
            if (!stem.contains(StemsCut) && !stem.contains(StemCut) && !stem.contains(EntryEnd))
                body += (s ? QByteArray(1, StemCut) : QByteArray()) + stem;
        }
        body += EntryEnd;
        ++entries;
    }
    if (body.size() > MostBytes)
        return false;
    // QSaveFile writes beside the target and puts the new file in place at commit(), which also
    // fails if a write did; until then the old file stays.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(header(stemmer.dictionaryIdentity(), entries, body));
    file.write(body);
    return file.commit();
}

} // namespace

QString savedStemsFile(store::LanguageCode language) {
    const QString dir = folder();
    if (dir.isEmpty())
        return {};
    return dir + u'/' + QString::fromLatin1(store::language(language).codeText).toLower() +
           QStringLiteral(".stems");
}

void buildWithSavedStems(TermMatcher& matcher, Stemmer* stemmer) {
    if (!stemmer) {
        matcher.build();
        return;
    }
    const QString path = savedStemsFile(stemmer->language());
    const qint64 saved = path.isEmpty() ? 0 : load(*stemmer, path);
    const store::LanguageCode code = stemmer->language();
    // A stemmer serves one thread only, so build() is given a way to open more of the same
    // language.
    matcher.build(stemmer, [code] { return Stemmer::open(code); });
    const qint64 known = stemmer->known().size();
    // With 900 words saved and 950 known now, the file is written again with all 950; with 900
    // known it is left alone.
    if (!path.isEmpty() && known > saved)
        save(*stemmer, path);
    if (qEnvironmentVariableIsSet("LEXANDOR_STEMS_REPORT")) // what the tests look at
        std::fprintf(stderr, "stems of %s: %lld saved, %lld worked out\n",
                     store::language(code).codeText, static_cast<long long>(saved),
                     static_cast<long long>(known - saved));
    // Last, because the save and the counts above read the same memory.
    stemmer->forget();
}

int clearSavedStems() {
    const QString dir = folder();
    if (dir.isEmpty())
        return 0;
    int removed = 0;
    // A folder that does not exist lists no files, so the count stays 0.
    for (const QFileInfo& f :
         QDir(dir).entryInfoList({QStringLiteral("*.stems")}, QDir::Files | QDir::Hidden))
        removed += QFile::remove(f.filePath());
    return removed;
}

} // namespace terms
