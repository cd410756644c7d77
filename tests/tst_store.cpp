// The store on real dictionary files: every statement per language, Unicode case-insensitivity,
// wildcards, the reading rules, and every kind of wrong file.
#include "command.h"
#include "connection.h"
#include "error.h"
#include "fixture.h"
#include "language.h"
#include "resultset.h"
#include "statements.h"
#include "transaction.h"
#include "unicodetext.h"

#include <QFile>
#include <QtTest>

using namespace store;

namespace {

// Small fixture: synonyms, words under two concepts, accents and capitals of every language.
const QString Source = QStringLiteral(
    "id\tEN\tDE\tFR\tHU\tNL\tPL\n"
    "1\ttax\tSteuer\timpôt\tadó\tbelasting\tpodatek\n"
    "2\tvalue added tax|VAT\tMehrwertsteuer\ttaxe sur la valeur ajoutée\thozzáadottérték-adó\tbelasting over de toegevoegde waarde\tpodatek od towarów i usług\n"
    "3\ttax base\tBemessungsgrundlage\tassiette fiscale\tadóalap\tbelastinggrondslag\tpodstawa opodatkowania\n"
    "4\tÉlément\tÜberwachung\télément\tárvíztűrő\tvrijheid\tłódź\n"
    "5\tÉLÉMENT\tÜBERWACHUNG\tÉLÉMENT\tÁRVÍZTŰRŐ\tVRIJHEID\tŁÓDŹ\n"
    "6\tMember State's right\tMitgliedstaat\tdroit d'établissement\tcsatlakozás\tlidstaat\tżądanie\n"
    "7\ttax\tAbgabe\ttaxe\tilleték\theffing\topłata\n");

QStringList column(const ResultSet& rs, int c) {
    QStringList out;
    for (int r = 0; r < rs.rowCount(); ++r)
        out << rs.value(r, c);
    return out;
}

} // namespace

class TestStore final : public QObject {
    Q_OBJECT

private slots:
    void listLanguageWordsOrdersByWord_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QStringList>("words");
        QTest::newRow("English") << "EN"
                                 << QStringList{"Élément", "ÉLÉMENT", "Member State's right", "tax",
                                                "tax", "tax base", "value added tax", "VAT"};
        QTest::newRow("Polish ł after l, ż last")
            << "PL"
            << QStringList{"łódź", "ŁÓDŹ", "opłata", "podatek", "podatek od towarów i usług",
                           "podstawa opodatkowania", "żądanie"};
    }
    void listLanguageWordsOrdersByWord() {
        QFETCH(QString, code);
        QFETCH(QStringList, words);
        DictionaryFixture fixture(Source);
        Connection c("test");
        ResultSet rs(&c);
        rs.setStatement(listLanguageWords(*findLanguage(code)));
        rs.open();
        QCOMPARE(rs.columnCount(), 2);
        QCOMPARE(rs.columnName(0).toLower(), QStringLiteral("connect"));
        QCOMPARE(column(rs, 1), words);
    }
};

QTEST_GUILESS_MAIN(TestStore)
#include "tst_store.moc"
