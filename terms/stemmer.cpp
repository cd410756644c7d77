/*
 * Gives the forms under which a word may stand in a dictionary, from two sources: Hunspell and a
 * fixed list of endings. open() finds a language's files and makes the stemmer. stems() converts a
 * word to the dictionary's encoding, asks Hunspell, converts the answer back, folds it and
 * remembers it; withoutEndings() uses neither Hunspell nor that memory. The converter and the
 * remembered stems change with use, which is why two threads cannot share a stemmer.
 */
#include "terms/stemmer.h"

#include "terms/tokens.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <hunspell.hxx>
#include <unicode/ucnv.h>

#include <array>
#include <cstdlib>

namespace terms {
namespace {

struct LanguageData {
    store::LanguageCode code;
    std::array<const char*, 2> dictionaries; // file names without .aff/.dic, the first found
    const char* endings;                     // common inflectional endings, folded, spaced
    const char* lengthened;                  // a stem's last vowel before an ending: "áa éé"
};

// The endings are what nouns and adjectives of terms take most (cases, plurals); longer ones
// first does not matter, each is tried.
const LanguageData languageData[] = {
    {store::LanguageCode::EN, {"en_US", "en_GB"}, "s es", ""},
    {store::LanguageCode::FR, {"fr", "fr_FR"}, "s x e es", ""},
    {store::LanguageCode::DE, {"de_DE", "de_AT"}, "s es e en n er em ern ns", ""},
    {store::LanguageCode::HU,
     {"hu_HU", "hu"},
     "nak nek ban ben ba be ból ből ról ről ra re hoz hez höz tól től nál nél on en ön n val vel "
     "t ot et öt at ért ig ként vá vé ul ül i é k ok ek ök ak",
     "áa ée"},
    {store::LanguageCode::NL, {"nl", "nl_NL"}, "s en e es", ""},
    {store::LanguageCode::PL,
     {"pl_PL", "pl"},
     "u a owi em ie y ów om ami ach ego emu ym ej ą ę i",
     ""},
};

// A code that is not in the table gets the first entry, English.
const LanguageData& dataOf(store::LanguageCode code) {
    for (const LanguageData& d : languageData)
        if (d.code == code)
            return d;
    return languageData[0];
}

} // namespace

QStringList Stemmer::folders() {
    const QByteArray own = qgetenv("LEXANDOR_HUNSPELL_DIR");
    if (!own.isEmpty())
        return {QString::fromLocal8Bit(own)};
    return {QStringLiteral("/usr/share/hunspell"), QStringLiteral("/usr/share/myspell"),
            QStringLiteral("/usr/share/myspell/dicts")};
}

// The folders are the outer loop, so a folder's place outweighs a name's: "en_GB" in the first
// folder is taken before "en_US" in the second.
std::unique_ptr<Stemmer> Stemmer::open(store::LanguageCode language, QString* why) {
    const LanguageData& d = dataOf(language);
    for (const QString& folder : folders()) {
        for (const char* name : d.dictionaries) {
            const QString base = QDir(folder).filePath(QString::fromLatin1(name));
            if (!QFileInfo(base + QStringLiteral(".aff")).isFile() ||
                !QFileInfo(base + QStringLiteral(".dic")).isFile())
                continue;
            auto hunspell = std::make_unique<Hunspell>(
                QFile::encodeName(base + QStringLiteral(".aff")).constData(),
                QFile::encodeName(base + QStringLiteral(".dic")).constData());
            // Three facts for each of the two files, with links resolved: a dictionary that is
            // updated or linked elsewhere gets another identity, and stems saved under the old one
            // are no longer accepted.
            QString identity;
            for (const char* ending : {".aff", ".dic"}) {
                const QFileInfo f(base + QLatin1String(ending));
                identity += QStringLiteral("%1 %2 %3\n")
                                .arg(f.canonicalFilePath())
                                .arg(f.size())
                                .arg(f.lastModified().toMSecsSinceEpoch());
            }
            return std::unique_ptr<Stemmer>(new Stemmer(language, std::move(hunspell), identity));
        }
    }
    if (why)
        *why =
            QStringLiteral("no Hunspell dictionary %1 in %2")
                .arg(QString::fromLatin1(d.dictionaries[0]), folders().join(QLatin1String(", ")));
    return nullptr;
}

Stemmer::Stemmer(store::LanguageCode language, std::unique_ptr<Hunspell> hunspell,
                 const QString& identity)
    : m_language(language), m_hunspell(std::move(hunspell)), m_identity(identity) {
    const LanguageData& d = dataOf(language);
    m_endings = QString::fromUtf8(d.endings).split(u' ', Qt::SkipEmptyParts);
    // Skipping empty parts matters: an empty text would otherwise split into one empty string, and
    // withoutEndings() takes characters 0 and 1 of each pair.
    m_lengthened = QString::fromUtf8(d.lengthened).split(u' ', Qt::SkipEmptyParts);
    const std::string encoding = m_hunspell->get_dict_encoding();
    if (QString::fromStdString(encoding).compare(QLatin1String("UTF-8"), Qt::CaseInsensitive)) {
        UErrorCode status = U_ZERO_ERROR;
        m_converter = ucnv_open(encoding.c_str(), &status);
        if (U_FAILURE(status))
            m_converter = nullptr;
    }
}

// ICU's C interface hands out a bare pointer that the stemmer owns; copying is deleted, so it is
// closed once.
Stemmer::~Stemmer() {
    if (m_converter)
        ucnv_close(m_converter);
}

std::string Stemmer::encoded(const QString& word) const {
    if (!m_converter)
        return word.toStdString();
    // Four bytes for each UTF-16 unit and four to spare, 44 for a word of 10; ICU returns the
    // length used, to which the string is then cut.
    std::string out(static_cast<std::size_t>(word.size()) * 4 + 4, '\0');
    UErrorCode status = U_ZERO_ERROR;
    const int32_t n = ucnv_fromUChars(m_converter, out.data(), static_cast<int32_t>(out.size()),
                                      reinterpret_cast<const UChar*>(word.utf16()),
                                      static_cast<int32_t>(word.size()), &status);
    // An empty result keeps stems() from asking Hunspell.
    if (U_FAILURE(status))
        return {};
    out.resize(static_cast<std::size_t>(n));
    return out;
}

QString Stemmer::decoded(const std::string& bytes) const {
    if (!m_converter)
        return QString::fromStdString(bytes);
    // Room for two UTF-16 units a byte; the rest is uninitialised and must be cut off before the
    // text is used.
    QString out(static_cast<qsizetype>(bytes.size()) * 2 + 2, Qt::Uninitialized);
    UErrorCode status = U_ZERO_ERROR;
    const int32_t n = ucnv_toUChars(m_converter, reinterpret_cast<UChar*>(out.data()),
                                    static_cast<int32_t>(out.size()), bytes.data(),
                                    static_cast<int32_t>(bytes.size()), &status);
    if (U_FAILURE(status))
        return {};
    out.truncate(n);
    return out;
}

QStringList Stemmer::stems(const QString& word) {
    // The key is the word as written, so "Haus" and "haus" are remembered apart.
    auto known = m_known.constFind(word);
    if (known != m_known.constEnd())
        return *known;
    QStringList out;
    // Hunspell's own limit is 100 bytes a word; a longer one is no word it knows.
    const std::string bytes = word.size() <= 100 ? encoded(word) : std::string();
    if (!bytes.empty()) {
        // A character the dictionary's encoding lacks came out as its substitute: not a word.
        if (!m_converter || bytes.find('\x1a') == std::string::npos) {
            for (const std::string& s : m_hunspell->stem(bytes)) {
                // Two stems can become equal once folded; the first is kept.
                const QString f = folded(decoded(s));
                if (!f.isEmpty() && !out.contains(f))
                    out << f;
            }
        }
    }
    // Done even when there are no stems, so that an unknown word is not worked out again.
    m_known.insert(word, out);
    return out;
}

// One ending is taken off at a time, each from the whole word: "almának" without "nak" gives
// "almá" and, as á is paired with a, also "alma"; without "ak" it gives "almán", without "k"
// "almána".
QStringList Stemmer::withoutEndings(const QString& word) const {
    QStringList out;
    for (const QString& e : m_endings) {
        // At least three characters must be left: "does" keeps its "es" but can lose its "s".
        if (word.size() < e.size() + 3 || !word.endsWith(e))
            continue;
        const QString stem = word.left(word.size() - e.size());
        out << stem;
        for (const QString& pair : m_lengthened)
            if (stem.endsWith(pair.at(0)))
                out << stem.left(stem.size() - 1) + pair.at(1);
    }
    return out;
}

} // namespace terms
