#pragma once

#include "store/language.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>

class Hunspell;
struct UConverter;

namespace terms {

/// The stems of one language's words: Hunspell's, from the language's dictionary in the system's
/// Hunspell folder, and the word with one of the language's common endings taken off (so that a
/// compound Hunspell does not know, "Rechnungshofes", still reaches "rechnungshof"). Stems come
/// case-folded. Not thread-safe: one stemmer per thread.
class Stemmer final {
public:
    /// The stemmer of `language`, or nullptr when its Hunspell dictionary is not installed
    /// (`why` then says where it was looked for).
    static std::unique_ptr<Stemmer> open(store::LanguageCode language, QString* why = nullptr);
    ~Stemmer();
    Stemmer(const Stemmer&) = delete;
    Stemmer& operator=(const Stemmer&) = delete;

    store::LanguageCode language() const { return m_language; }

    /// Hunspell's stems of `word` (as written: case helps Hunspell), folded; none when Hunspell
    /// does not know the word. Remembered per word.
    QStringList stems(const QString& word);

    /// `folded` with each of the language's common endings that it ends in taken off (and, where
    /// the language lengthens a stem's last vowel before an ending, that vowel shortened):
    /// candidates only, which count when a dictionary word has that form.
    QStringList withoutEndings(const QString& folded) const;

    /// Whether the stems of `word` are remembered, and remembering them (as worked out by another
    /// stemmer of the language, or saved before).
    bool knows(const QString& word) const { return m_known.contains(word); }
    void remember(const QString& word, const QStringList& stems) { m_known.insert(word, stems); }
    /// Every word whose stems are remembered; forget() lets them go.
    const QHash<QString, QStringList>& known() const { return m_known; }
    void forget() { m_known = {}; }

    /// What tells the Hunspell dictionary read: its files' paths, sizes and modification times.
    QString dictionaryIdentity() const { return m_identity; }

    /// The folders searched for `xx_YY.aff` and `.dic`: `LEXANDOR_HUNSPELL_DIR` when set, else
    /// the system's.
    static QStringList folders();

private:
    Stemmer(store::LanguageCode language, std::unique_ptr<Hunspell> hunspell,
            const QString& identity);
    std::string encoded(const QString& word) const;
    QString decoded(const std::string& bytes) const;

    store::LanguageCode m_language;
    std::unique_ptr<Hunspell> m_hunspell;
    UConverter* m_converter = nullptr; // the dictionary's 8-bit encoding; none for UTF-8
    QHash<QString, QStringList> m_known;
    QStringList m_endings, m_lengthened;
    QString m_identity;
};

} // namespace terms
