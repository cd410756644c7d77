#include "terms/selection.h"

#include "store/resultset.h"
#include "store/statements.h"
#include "terms/stemmer.h"
#include "terms/termmatcher.h"
#include "terms/tokens.h"

#include <QSet>

namespace terms {
namespace {

// The most rows one form's words may bring: a common short form brings fewer, surer ones.
constexpr int FormRows = 2000;

// The folded forms a word of the text may begin a dictionary word with.
QStringList formsOf(const Token& token, Stemmer* stemmer) {
    QStringList forms{token.folded};
    if (stemmer) {
        for (const QString& s : stemmer->stems(token.plain)) {
            forms << s << stemmer->withoutEndings(s);
        }
        forms << stemmer->withoutEndings(token.folded);
    }
    forms.removeDuplicates();
    return forms;
}

// Adds the rows of `pattern` to `matcher` unless there are more than `most`; whether it did.
bool addRows(TermMatcher& matcher, store::Connection& connection, const store::Language& l,
             const QString& pattern, int most) {
    store::ResultSet rows(&connection);
    rows.setStatement(store::searchWords(l, pattern));
    rows.open();
    if (rows.rowCount() > most)
        return false;
    for (int row = 0; row < rows.rowCount(); ++row)
        matcher.add(rows.value(row, 1), rows.value(row, 0));
    return true;
}

} // namespace

void addWordsOfText(TermMatcher& matcher, store::Connection& connection,
                    const store::Language& language, QStringView text, Stemmer* stemmer,
                    int mostWords) {
    std::vector<Token> tokens = tokenize(text);
    if (mostWords >= 0 && tokens.size() > static_cast<std::size_t>(mostWords))
        tokens.resize(static_cast<std::size_t>(mostWords));
    std::vector<QStringList> forms;
    for (const Token& t : tokens)
        forms.push_back(formsOf(t, stemmer));
    QSet<QString> asked;
    const auto ask = [&](const QString& pattern) {
        if (asked.contains(pattern))
            return true;
        asked.insert(pattern);
        return addRows(matcher, connection, language, pattern, FormRows);
    };
    // The words of the text hold letters, marks and digits only: no wildcard among them.
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        for (const QString& form : forms[i]) {
            if (ask(form + u'%'))
                continue;
            ask(form);
            if (i + 1 < tokens.size())
                for (const QString& next : forms[i + 1])
                    ask(form + u' ' + next + u'%');
        }
    }
}

QString longestTermIn(store::Connection& connection, const store::Language& language,
                      const QString& text) {
    if (tokenize(text).size() < 2)
        return {};
    std::unique_ptr<Stemmer> stemmer = Stemmer::open(language.code);
    TermMatcher matcher;
    addWordsOfText(matcher, connection, language, text, stemmer.get());
    matcher.build(stemmer.get());
    const Occurrence* best = nullptr;
    const std::vector<Occurrence> found = matcher.find(text, stemmer.get());
    for (const Occurrence& o : found)
        if (!best || o.words > best->words ||
            (o.words == best->words && o.end - o.start > best->end - best->start))
            best = &o;
    return best ? matcher.word(best->hits.front().term) : QString();
}

} // namespace terms
