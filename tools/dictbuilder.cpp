/*
 * Builds an SQLite dictionary file from a tab-separated text. parseSource() turns the text into a
 * Source and readSourceFile() does the same for a file; buildDictionary() has writeFile() fill a
 * file beside the target and then renames it. The two halves share nothing but the Source, so a
 * caller can also fill one by hand with rows the text cannot express, such as a null word.
 * Problems found on the way go through fail() and leave as std::runtime_error.
 */
#include "tools/dictbuilder.h"

#include "store/bulkwriter.h"
#include "store/error.h"
#include "store/language.h"
#include "store/statements.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

#include <stdexcept>

namespace tools {
namespace {

// Since this does not return, callers go on after a failed test without an else or a return.
[[noreturn]] void fail(const QString& message) {
    throw std::runtime_error(message.toUtf8().toStdString());
}

// Runs a catalogue statement that takes no bound parameters (the schema's).
void exec(QSqlQuery& q, const store::Statement& s) {
    const QString text = store::statementText(s);
    if (!q.exec(text))
        fail(QStringLiteral("%1: %2").arg(text, q.lastError().text()));
}

void prepare(QSqlQuery& q, const store::Statement& s) {
    if (!q.prepare(store::statementText(s)))
        fail(q.lastError().text());
}

// The tables come from the store, as every new dictionary's do; the rows go in through the
// catalogue's own inserts, bound one by one, since a fixture may hold rows the store never
// writes (no concept, or a null word).
void writeFile(const QString& path, const Source& source, const BuildOptions& options) {
    using store::StatementId;
    try {
        store::createDictionaryFile(path);
    } catch (const store::Error& e) {
        fail(e.message());
    }
    // Qt keeps connections in one list by name; a fresh UUID keeps this one apart from any other
    // the program has open.
    const QString name = QStringLiteral("lexandor-build-%1").arg(QUuid::createUuid().toString());
    {
        // The connection and its queries live in this block so that they are gone before
        // removeDatabase(), which must not run while they are in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        // One transaction covers the inserts of all tables, so SQLite does not have to commit each
        // row on its own.
        if (!db.open() || !db.transaction())
            fail(QStringLiteral("Cannot write %1: %2").arg(path, db.lastError().text()));
        QSqlQuery q(db);
        for (const store::Language& l : store::languages()) {
            if (options.conceptIndexes)
                exec(q, store::statement(StatementId::CreateConceptIndex, &l));
            QSqlQuery insert(db);
            prepare(insert, store::statement(StatementId::AddWord, &l));
            // value() gives an empty list for a language the source does not have, and its table
            // then stays empty.
            for (const WordRow& row : source.words.value(l.column())) {
                // An empty QVariant that has only a type is bound as SQL null.
                insert.bindValue(0, row.conceptId ? QVariant(*row.conceptId)
                                                  : QVariant(QMetaType::fromType<int>()));
                insert.bindValue(1, row.nullWord ? QVariant(QMetaType::fromType<QString>())
                                                 : QVariant(row.word));
                if (!insert.exec())
                    fail(insert.lastError().text());
            }
        }
        QSqlQuery insert(db);
        prepare(insert, store::statement(StatementId::AddConcept));
        for (int c : source.concepts) {
            insert.bindValue(0, c);
            if (!insert.exec())
                fail(insert.lastError().text());
        }
        if (!db.commit())
            fail(QStringLiteral("Cannot write %1: %2").arg(path, db.lastError().text()));
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

} // namespace

Source parseSource(const QString& text) {
    Source source;
    QStringList header;
    // -1 stands for a column that is not there; 'field' may be missing, 'id' may not.
    int idColumn = -1, fieldColumn = -1;
    QSet<int> ids;
    const QStringList lines = text.split(u'\n');
    for (int n = 0; n < lines.size(); ++n) {
        QString line = lines.at(n);
        // In a CRLF file the '\r' would stick to the last cell, and a last header "PL\r" would be
        // no known language.
        if (line.endsWith(u'\r'))
            line.chop(1);
        // trimmed() also strips tabs, so a line of nothing but tabs counts as blank. Skipped lines
        // still count in n, which keeps the line numbers in messages right.
        if (line.trimmed().isEmpty() || line.startsWith(u'#'))
            continue;
        const QStringList cells = line.split(u'\t');
        if (header.isEmpty()) {
            header = cells;
            idColumn = header.indexOf(QStringLiteral("id"));
            fieldColumn = header.indexOf(QStringLiteral("field"));
            if (idColumn < 0)
                fail(QStringLiteral("line %1: the header has no 'id' column").arg(n + 1));
            // Settles that each column apart from id and field is a known language; the look-up
            // further down relies on it and uses the pointer untested.
            for (const QString& h : header)
                if (h != QLatin1String("id") && h != QLatin1String("field") &&
                    !store::findLanguage(h))
                    fail(QStringLiteral("line %1: unknown column '%2'").arg(n + 1).arg(h));
            continue;
        }
        // The column numbers come from the header, so equal lengths keep cells.at() in range.
        // Empty cells at the end of a line still need their tabs.
        if (cells.size() != header.size())
            fail(QStringLiteral("line %1: %2 cells, the header names %3")
                     .arg(n + 1)
                     .arg(cells.size())
                     .arg(header.size()));
        bool ok = false;
        const int id = cells.at(idColumn).toInt(&ok);
        if (!ok)
            fail(QStringLiteral("line %1: '%2' is not a concept number")
                     .arg(n + 1)
                     .arg(cells.at(idColumn)));
        if (ids.contains(id))
            fail(QStringLiteral("line %1: concept %2 appears twice").arg(n + 1).arg(id));
        ids.insert(id);
        // Recorded even when the language cells are all empty, so a concept without words keeps
        // its number.
        source.concepts << id;
        if (fieldColumn >= 0)
            source.fields.insert(id, cells.at(fieldColumn));
        for (int c = 0; c < cells.size(); ++c) {
            if (c == idColumn || c == fieldColumn || cells.at(c).isEmpty())
                continue;
            const QString code = store::findLanguage(header.at(c))->column();
            // "house|home" under EN for concept 7 appends two rows, both with concept 7.
            for (const QString& word : cells.at(c).split(u'|'))
                source.words[code].append(WordRow{id, word, false});
        }
    }
    if (header.isEmpty())
        fail(QStringLiteral("the source has no header line"));
    return source;
}

Source readSourceFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        fail(QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()));
    return parseSource(QString::fromUtf8(file.readAll()));
}

void buildDictionary(const QString& path, const Source& source, const BuildOptions& options) {
    // Tested before any work is done; the rename at the end refuses an existing file once more.
    if (QFileInfo::exists(path) && !options.overwrite)
        fail(QStringLiteral("%1 exists already; it is not replaced").arg(path));
    // The same folder means the same file system, so the last step is a rename and not a copy.
    const QString partial = path + QStringLiteral(".partial");
    // Clears what an interrupted build may have left.
    QFile::remove(partial);
    try {
        writeFile(partial, source, options);
    } catch (...) {
        // Takes away the unfinished file, then passes on the first error unchanged.
        QFile::remove(partial);
        throw;
    }
    // QFile::rename() does not replace a file, so the old one has to go first. This waits until
    // the new one is complete.
    if (options.overwrite)
        QFile::remove(path);
    if (!QFile::rename(partial, path)) {
        QFile::remove(partial);
        fail(QStringLiteral("Cannot move the new dictionary to %1").arg(path));
    }
}

} // namespace tools
