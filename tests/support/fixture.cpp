/*
 * Gives a test its own temporary working directory and, in it, a data.mdb that is built from
 * source text or copied from a ready file. The constructor moves the whole process into that
 * directory and the destructor moves it back, so fixtures that overlap must end in reverse order.
 * query() and exec() open a fresh connection for each call and throw on failure.
 */
#include "tests/support/fixture.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>

#include <stdexcept>

DictionaryFixture::DictionaryFixture(const QString& source) : m_previousDir(QDir::currentPath()) {
    if (!m_dir.isValid())
        throw std::runtime_error("cannot make a temporary folder");
    // The previous directory was already saved in the initializer list, before this changes it.
    QDir::setCurrent(m_dir.path());
    if (!source.isEmpty())
        build(source);
}

DictionaryFixture::~DictionaryFixture() {
    // Runs before m_dir is destroyed, so the process has left the folder by the time it is
    // removed.
    QDir::setCurrent(m_previousDir);
}

QString DictionaryFixture::dataFile() const {
    return QDir(m_dir.path()).filePath("data.mdb");
}

void DictionaryFixture::build(const QString& source) const {
    build(tools::parseSource(source));
}

void DictionaryFixture::build(const tools::Source& source) const {
    tools::BuildOptions options;
    options.overwrite = true;
    tools::buildDictionary(dataFile(), source, options);
}

void DictionaryFixture::install(const QString& dictionaryFile) const {
    // QFile::copy() refuses to replace an existing file, so the old one has to go first.
    QFile::remove(dataFile());
    if (!QFile::copy(dictionaryFile, dataFile()))
        throw std::runtime_error("cannot copy " + dictionaryFile.toStdString());
}

namespace {

// Runs f on a connection that exists for this call only. Queries made in f must end with it,
// because the connection is closed and removed right afterwards.
template <typename F> void withDatabase(const QString& path, F&& f) {
    const QString name = QStringLiteral("fixture-%1").arg(QUuid::createUuid().toString());
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        // Waits up to 5000 ms for a lock held by another connection before reporting the file as
        // busy.
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
        if (!db.open())
            throw std::runtime_error(db.lastError().text().toStdString());
        f(db);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

} // namespace

QList<QStringList> DictionaryFixture::query(const QString& sql) const {
    QList<QStringList> rows;
    withDatabase(dataFile(), [&](QSqlDatabase& db) {
        QSqlQuery q(db);
        if (!q.exec(sql))
            throw std::runtime_error((sql + ": " + q.lastError().text()).toStdString());
        // The values are copied out as text here, since the query ends with this lambda.
        rows = rowsOf(q);
    });
    return rows;
}

void DictionaryFixture::exec(const QString& sql) const {
    withDatabase(dataFile(), [&](QSqlDatabase& db) {
        QSqlQuery q(db);
        if (!q.exec(sql))
            throw std::runtime_error((sql + ": " + q.lastError().text()).toStdString());
    });
}

// Reads on from the query's current position and leaves it past the last row. An empty string
// stays empty, so it can be told from "<null>".
QList<QStringList> rowsOf(QSqlQuery& query) {
    QList<QStringList> rows;
    while (query.next()) {
        QStringList row;
        for (int c = 0; c < query.record().count(); ++c)
            row << (query.value(c).isNull() ? QStringLiteral("<null>") : query.value(c).toString());
        rows << row;
    }
    return rows;
}

// A file that cannot be opened gives the same empty result as an empty file.
QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Concepts 1 and 7 share the English "tax" but differ in German, "Steuer" and "Abgabe", so a
// lookup by word alone finds both.
QString storeSampleSource() {
    return QStringLiteral(
        "id\tEN\tDE\tFR\tHU\tNL\tPL\n"
        "1\ttax\tSteuer\timpôt\tadó\tbelasting\tpodatek\n"
        "2\tvalue added tax|VAT\tMehrwertsteuer\ttaxe sur la valeur ajoutée\thozzáadottérték-adó\t"
        "belasting over de toegevoegde waarde\tpodatek od towarów i usług\n"
        "3\ttax base\tBemessungsgrundlage\tassiette fiscale\tadóalap\tbelastinggrondslag\t"
        "podstawa opodatkowania\n"
        "4\télément\tüberwachung\télément\tárvíztűrő\tvrijheid\tłódź\n"
        "5\tÉLÉMENT\tÜBERWACHUNG\tÉLÉMENT\tÁRVÍZTŰRŐ\tVRIJHEID\tŁÓDŹ\n"
        "6\tMember State's right\tMitgliedstaat\tdroit d'établissement\tcsatlakozás\tlidstaat\t"
        "żądanie\n"
        "7\ttax\tAbgabe\ttaxe\tilleték\theffing\topłata\n");
}
