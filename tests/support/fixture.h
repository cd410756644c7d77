#pragma once

#include "tools/dictbuilder.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

class QSqlQuery;

/// A working directory of its own holding a data.mdb built from a plain-text source; the test's
/// working directory while the fixture lives.
class DictionaryFixture final {
public:
    /// `source`: the dictionary source text (header "id\tEN\t..."); empty: no data.mdb at all.
    explicit DictionaryFixture(const QString& source = QString());
    ~DictionaryFixture();
    DictionaryFixture(const DictionaryFixture&) = delete;
    DictionaryFixture& operator=(const DictionaryFixture&) = delete;

    QString dir() const { return m_dir.path(); }
    QString dataFile() const;
    /// Writes data.mdb from a source (replacing any).
    void build(const QString& source) const;
    void build(const tools::Source& source) const;
    /// Puts a copy of a dictionary file made earlier in place as data.mdb (replacing any), for
    /// tests that share one large generated dictionary.
    void install(const QString& dictionaryFile) const;

    /// Runs a query on the file through a connection of its own; each row's values as text
    /// (null as "<null>").
    QList<QStringList> query(const QString& sql) const;
    /// Runs a statement that changes the file through a connection of its own.
    void exec(const QString& sql) const;

private:
    QTemporaryDir m_dir;
    QString m_previousDir;
};

/// The rows left in a query that has run, values as text, null as "<null>".
QList<QStringList> rowsOf(QSqlQuery& query);

/// The store tests' dictionary source (TSV): synonyms (2), one word under two concepts (tax: 1
/// and 7), capitals and accents of every language (4, 5 differ only in case), an apostrophe (6).
QString storeSampleSource();

/// Reads a whole file's bytes (to prove a failure left it untouched).
QByteArray fileBytes(const QString& path);
