// The line-per-word glossaries of translation tools and dictionary programs.
#include "tools/db/glossarywriters.h"

#include "tools/db/errors.h"
#include "tools/db/languagetags.h"

namespace tools::db {
namespace {

// A word on one line of a tab-separated file: its tabs and line breaks would cut the line.
QString oneLine(QString word) {
    // The replacement is one space for one character, so "a\r\nb" keeps its length and gets two
    // spaces. U+2028 and U+2029 are Unicode's line and paragraph separators.
    for (QChar& ch : word)
        if (ch == u'\t' || ch == u'\n' || ch == u'\r' || ch == QChar(0x2028) || ch == QChar(0x2029))
            ch = u' ';
    return word;
}

// A short write counts as a failure just like an error, so a glossary cut off by a full disk
// cannot pass for a complete one.
void write(QIODevice& out, const QByteArray& bytes) {
    if (out.write(bytes) != bytes.size())
        throw Failure(out.errorString());
}

// The reference points into `c`, so it holds only until the reader fills `c` again.
const QStringList& wordsOf(const store::ConceptWords& c, const store::Language& l) {
    return c.words[static_cast<std::size_t>(l.code)];
}

} // namespace

ExportCounts writeOmegaT(QIODevice& out, store::ConceptReader& reader,
                         const store::Language& source, const store::Language& target,
                         Progress& progress, const ConceptNotes& notes) {
    ExportCounts counts;
    store::ConceptWords c;
    QByteArray lines;
    while (reader.next(c)) {
        const QStringList &from = wordsOf(c, source), &to = wordsOf(c, target);
        if (from.isEmpty() || to.isEmpty())
            continue;
        QStringList comments;
        for (const store::Note& n : notes.value(c.number))
            if (n.word.isEmpty() && (n.language.isEmpty() || n.language == tagOf(source)))
                comments << oneLine(n.text);
        // The comment brings its own leading tab, so a concept without notes gives lines of two
        // columns with no trailing tab.
        const QByteArray comment =
            comments.isEmpty() ? QByteArray() : '\t' + comments.join(QLatin1String("; ")).toUtf8();
        for (const QString& s : from) {
            // OmegaT takes a line beginning with '#' for a comment: a space keeps the pair.
            const QByteArray head = (s.startsWith(u'#') ? " " : "") + oneLine(s).toUtf8();
            for (const QString& t : to)
                lines += head + '\t' + oneLine(t).toUtf8() + comment + '\n';
        }
        // Words are counted once per concept, not per line: 2 source words and 3 target words
        // write 6 lines but count as 2 and 3.
        counts.words[static_cast<std::size_t>(source.code)] += from.size();
        counts.words[static_cast<std::size_t>(target.code)] += to.size();
        ++counts.concepts;
        // Lines gather in memory and go out once they pass 65536 bytes; what is left at the end is
        // written after the loop.
        if (lines.size() > (1 << 16)) {
            write(out, lines);
            lines.clear();
        }
        progress.update(reader.rowsRead(), reader.rows());
    }
    write(out, lines);
    return counts;
}

ExportCounts writeTabfile(QIODevice& out, store::ConceptReader& reader,
                          const QList<const store::Language*>& languages, Progress& progress) {
    Q_ASSERT(languages.size() >= 2);
    // Backslashes are doubled so that a word holding a backslash and an "n" cannot be read as the
    // `\n` that separates the languages.
    const auto escaped = [](const QString& text) {
        return oneLine(text).replace(u'\\', QLatin1String("\\\\"));
    };
    ExportCounts counts;
    store::ConceptWords c;
    QByteArray lines;
    while (reader.next(c)) {
        const QStringList& heads = wordsOf(c, *languages.first());
        if (heads.isEmpty())
            continue;
        QStringList parts;
        for (const store::Language* l : languages.mid(1)) {
            const QStringList& words = wordsOf(c, *l);
            if (words.isEmpty())
                continue;
            QStringList shown;
            for (const QString& w : words)
                shown << escaped(w);
            const QString joined = shown.join(QLatin1String("; "));
            // Two languages give "dog; hound"; with more, each part is labelled by its tag, as in
            // "en: dog; hound".
            parts << (languages.size() == 2 ? joined : tagOf(*l) + QLatin1String(": ") + joined);
            counts.words[static_cast<std::size_t>(l->code)] += words.size();
        }
        // Translations are counted only together with a part, so a concept skipped here has added
        // nothing to the counts.
        if (parts.isEmpty())
            continue;
        // The separator is the two characters backslash and "n", not a line break. It is joined in
        // after the words are escaped, so it is not doubled itself.
        const QByteArray translation = parts.join(QLatin1String("\\n")).toUtf8();
        for (const QString& h : heads)
            lines += escaped(h).toUtf8() + '\t' + translation + '\n';
        counts.words[static_cast<std::size_t>(languages.first()->code)] += heads.size();
        ++counts.concepts;
        if (lines.size() > (1 << 16)) {
            write(out, lines);
            lines.clear();
        }
        progress.update(reader.rowsRead(), reader.rows());
    }
    write(out, lines);
    return counts;
}

} // namespace tools::db
