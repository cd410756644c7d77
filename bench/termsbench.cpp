// lexandor-bench-terms: how fast the terms of a text are found in a large dictionary.
//
//   lexandor-bench-terms [--words 1000000] [--languages hu,de,pl] [--text-words 10000]
//                        [--repeat 11] [--seed 1] [--cache /tmp/lexandor-bench]
//
// For each language: the dictionary's words read (the store's word list), the matcher built
// exact and with Hunspell's stems (worked out on several threads and saved, then again with
// the stems saved; what the stems take beside the words' bytes), then a text of that many words
// made of the dictionary's terms, some with an ending, among small linking words, searched exact
// and with stems, beside the reference: the same words scanned against the dictionary's folded
// words in a hash set (one to four words at each place, the longest first), nothing else. Medians
// of the repetitions.
#include "bench/generator.h"

#include "store/connection.h"
#include "store/copy.h"
#include "store/language.h"
#include "terms/dictionaryterms.h"
#include "terms/savedstems.h"
#include "terms/stemmer.h"
#include "terms/termmatcher.h"
#include "terms/tokens.h"
#include "tools/seededrandom.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <thread>
#include <unordered_set>

namespace {

struct Options {
    qint64 words = 1000000;
    QStringList languages{QStringLiteral("hu"), QStringLiteral("de"), QStringLiteral("pl")};
    int textWords = 10000;
    int repeat = 11;
    std::uint64_t seed = 1;
    QString cache = QStringLiteral("/tmp/lexandor-bench");
};

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

template <typename F> double milliseconds(F&& f) {
    QElapsedTimer t;
    t.start();
    f();
    return static_cast<double>(t.nsecsElapsed()) / 1e6;
}

// Small words that stand between terms in a text of the language.
const char* fillerOf(store::LanguageCode code) {
    switch (code) {
    case store::LanguageCode::EN:
        return "the of and in for on by with";
    case store::LanguageCode::FR:
        return "le la les des du et dans pour";
    case store::LanguageCode::DE:
        return "der die das und des den mit von";
    case store::LanguageCode::HU:
        return "a az és hogy nem is egy meg";
    case store::LanguageCode::NL:
        return "de het een en van in op voor";
    case store::LanguageCode::PL:
        return "i w z na do że od przez";
    }
    return "";
}

// Endings a text puts on terms, so that stems have work to do.
const char* endingsOf(store::LanguageCode code) {
    switch (code) {
    case store::LanguageCode::EN:
        return "s";
    case store::LanguageCode::FR:
        return "s";
    case store::LanguageCode::DE:
        return "s es en";
    case store::LanguageCode::HU:
        return "ban ról nak t";
    case store::LanguageCode::NL:
        return "en s";
    case store::LanguageCode::PL:
        return "u em ie";
    }
    return "";
}

// A text of about `words` words: the dictionary's terms (a fifth with an ending on their last
// word) with one to three small words between them.
QString makeText(const terms::TermMatcher& m, const store::Language& l, int words,
                 SeededRandom& r) {
    const QStringList filler = QString::fromUtf8(fillerOf(l.code)).split(u' ');
    const QStringList endings = QString::fromUtf8(endingsOf(l.code)).split(u' ');
    QString text;
    int count = 0;
    while (count < words) {
        QString term = m.word(static_cast<std::uint32_t>(r.below(static_cast<int>(m.termCount()))));
        if (r.chance(0.2))
            term += r.pick(endings);
        text += term + u' ';
        count += static_cast<int>(terms::tokenize(term).size());
        for (int f = 1 + r.below(3); f > 0; --f, ++count)
            text += r.pick(filler) + (r.chance(0.1) ? QStringLiteral(". ") : QStringLiteral(" "));
    }
    return text;
}

// The reference: each place's one to four words looked up in a hash set of the folded words.
int hashScan(const std::unordered_set<QString>& words, QStringView text) {
    const std::vector<terms::Token> tokens = terms::tokenize(text);
    int found = 0;
    QString key;
    for (std::size_t i = 0; i < tokens.size();) {
        std::size_t taken = 0;
        for (std::size_t n = std::min<std::size_t>(4, tokens.size() - i); n > 0 && !taken; --n) {
            key = tokens[i].folded;
            for (std::size_t j = 1; j < n; ++j)
                key += u' ' + tokens[i + j].folded;
            if (words.count(key))
                taken = n;
        }
        found += taken ? 1 : 0;
        i += taken ? taken : 1;
    }
    return found;
}

bool parse(const QStringList& args, Options& o) {
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString& key = args.at(i);
        if (key == QLatin1String("--help"))
            return false;
        if (i + 1 >= args.size())
            return false;
        const QString value = args.at(++i);
        if (key == QLatin1String("--words"))
            o.words = value.toLongLong();
        else if (key == QLatin1String("--languages"))
            o.languages = value.split(u',');
        else if (key == QLatin1String("--text-words"))
            o.textWords = value.toInt();
        else if (key == QLatin1String("--repeat"))
            o.repeat = std::max(1, value.toInt());
        else if (key == QLatin1String("--seed"))
            o.seed = value.toULongLong();
        else if (key == QLatin1String("--cache"))
            o.cache = value;
        else
            return false;
    }
    return o.words > 0 && o.textWords > 0;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    Options o;
    if (!parse(app.arguments(), o)) {
        std::fprintf(stderr, "usage: lexandor-bench-terms [--words N] [--languages hu,de,pl] "
                             "[--text-words N] [--repeat N] [--seed N] [--cache DIR]\n");
        return 2;
    }
    QTemporaryDir ownCache; // the saved indexes of this run only, never the user's
    qputenv("XDG_CACHE_HOME", QFile::encodeName(ownCache.path()));
    try {
        const QString file = bench::generatedDictionary(o.words, o.seed, o.cache);
        std::printf("%s: %lld words per language, a text of %d words, %d repetitions, %u "
                    "hardware threads\n\n",
                    qPrintable(file), static_cast<long long>(o.words), o.textWords, o.repeat,
                    std::thread::hardware_concurrency());
        std::printf("| language | read | build exact | with stems worked out | with stems saved | "
                    "stem memory / words' bytes | exact | with stems | hash-set scan | places "
                    "exact / stems / scan |\n");
        std::printf("|---|---|---|---|---|---|---|---|---|---|\n");
        store::Connection connection(QStringLiteral("bench"));
        store::pointAt(connection, file);
        SeededRandom r(o.seed ^ 0x7E47ull);
        for (const QString& tag : std::as_const(o.languages)) {
            const store::Language* l = store::findLanguage(tag);
            if (!l)
                throw std::runtime_error("no language " + tag.toStdString());
            terms::TermMatcher exact, stemmed;
            const double read =
                milliseconds([&] { terms::addDictionaryWords(exact, connection, *l); });
            terms::addDictionaryWords(stemmed, connection, *l);
            const double buildExact = milliseconds([&] { exact.build(); });
            std::unique_ptr<terms::Stemmer> stemmer = terms::Stemmer::open(l->code);
            if (!stemmer)
                throw std::runtime_error("no Hunspell dictionary for " + tag.toStdString());
            // Worked out (and saved in this run's own cache folder), then taken from the file.
            const double buildStems =
                milliseconds([&] { terms::buildWithSavedStems(stemmed, stemmer.get()); });
            terms::TermMatcher again;
            terms::addDictionaryWords(again, connection, *l);
            const double buildSaved =
                milliseconds([&] { terms::buildWithSavedStems(again, stemmer.get()); });
            qint64 wordBytes = 0;
            std::unordered_set<QString> set;
            for (std::uint32_t t = 0; t < exact.termCount(); ++t) {
                wordBytes += exact.word(t).toUtf8().size();
                QString key;
                for (const terms::Token& token : terms::tokenize(exact.word(t)))
                    key += (key.isEmpty() ? QString() : QStringLiteral(" ")) + token.folded;
                set.insert(key);
            }
            const terms::TermMatcher::StemFootprint f = stemmed.stemFootprint();
            const QString text = makeText(exact, *l, o.textWords, r);

            std::vector<double> exactMs, stemMs, scanMs;
            std::size_t exactPlaces = 0, stemPlaces = 0;
            int scanPlaces = 0;
            for (int rep = 0; rep < o.repeat; ++rep) {
                exactMs.push_back(milliseconds([&] { exactPlaces = exact.find(text).size(); }));
                std::unique_ptr<terms::Stemmer> fresh = terms::Stemmer::open(l->code);
                stemMs.push_back(
                    milliseconds([&] { stemPlaces = stemmed.find(text, fresh.get()).size(); }));
                scanMs.push_back(milliseconds([&] { scanPlaces = hashScan(set, text); }));
            }
            std::printf(
                "| %s | %.0f ms | %.0f ms | %.1f s | %.1f s | %.2f (%lld forms, %lld links) | "
                "%.1f ms | %.1f ms | %.1f ms | %zu / %zu / %d |\n",
                qPrintable(tag), read, buildExact, buildStems / 1000, buildSaved / 1000,
                static_cast<double>(f.formBytes + f.linkBytes) / static_cast<double>(wordBytes),
                static_cast<long long>(f.forms), static_cast<long long>(f.links), median(exactMs),
                median(stemMs), median(scanMs), exactPlaces, stemPlaces, scanPlaces);
            std::fflush(stdout);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "lexandor-bench-terms: %s\n", e.what());
        return 1;
    }
    return 0;
}
