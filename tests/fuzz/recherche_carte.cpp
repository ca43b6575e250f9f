// Fuzz target of the address and place searches over what a person types:
// the text before a tab is the search, the text after it the household's
// zone. On a small complete database, no text may give an SQLite error (a
// full-text syntax error above all), more than 10 addresses or 15 places.
//
// Seeds in corpus/recherche_carte: typed addresses of the unit tests, with
// and without a département or state zone, and texts full of FTS syntax.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "moteur/base/sqlite.h"
#include "moteur/carte/adresses.h"
#include "moteur/carte/lieux.h"
#include "moteur/commun/erreur.h"
#include "moteur/commun/texte.h"
#include "tests/fuzz/fuzz.h"

namespace {

using tarvik::base::Connexion;
namespace carte = tarvik::carte;

Connexion& base() {
    static Connexion c = [] {
        auto x = Connexion::ouvrir(":memory:", Connexion::Acces::lecture_ecriture_creation);
        x.executer(R"(
            CREATE TABLE communes (id INTEGER PRIMARY KEY, nom TEXT, insee TEXT);
            CREATE TABLE voies (id INTEGER PRIMARY KEY, nom TEXT, code_postal TEXT, commune INTEGER, lon INTEGER, lat INTEGER);
            CREATE VIRTUAL TABLE voies_fts USING fts5(nom, code_postal, tokenize = 'unicode61 remove_diacritics 2');
            CREATE TABLE adresses (voie INTEGER, numero INTEGER, suffixe TEXT, lon INTEGER, lat INTEGER);
            CREATE TABLE cellules (cellule INTEGER, voie INTEGER);
            CREATE TABLE lieux (id INTEGER PRIMARY KEY, nom TEXT, genre TEXT, lon REAL, lat REAL, rang INTEGER, population INTEGER);
            CREATE VIRTUAL TABLE lieux_fts USING fts5(nom, tokenize = 'unicode61 remove_diacritics 2');
            INSERT INTO communes VALUES (1, 'Paris', '75056'), (2, 'Bastia', '2B033'), (3, 'Sacramento', 'CA067');
            INSERT INTO voies VALUES (1, 'Avenue de la Paix', '75008', 1, 2310000, 48870000),
                                     (2, 'Rue de la Paix', '20200', 2, 9450000, 42700000),
                                     (3, 'Main Street', '95814', 3, -121490000, 38580000),
                                     (4, 'Place Saint-Éloi', '75012', 1, 2390000, 48840000);
            INSERT INTO voies_fts (rowid, nom, code_postal) SELECT id, nom, code_postal FROM voies;
            INSERT INTO adresses VALUES (1, 12, '', 2310000, 48870000), (1, 12, 'bis', 2310100, 48870100),
                                        (2, 10, 'ter', 9450000, 42700000), (3, 1, '', -121490000, 38580000);
            INSERT INTO lieux VALUES (1, 'Saint-Malo', 'town', -2.0256, 48.6493, 2, 46000),
                                     (2, 'Malo', 'hamlet', 2.0, 45.0, 4, NULL),
                                     (3, 'Ἀθῆναι', 'city', 23.7, 37.9, 1, 600000);
            INSERT INTO lieux_fts (rowid, nom) SELECT id, nom FROM lieux;
        )");
        return x;
    }();
    return c;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
    const auto [texte, reste] = tarvik::fuzz::couper(tarvik::fuzz::texte(donnees, taille), '\t');
    const bool avec_zone = texte.size() < taille;
    const std::optional<std::string> zone = avec_zone ? std::optional<std::string>(reste) : std::nullopt;
    try {
        if (carte::chercher_adresses(base(), texte, zone).size() > 10) tarvik::fuzz::defaut("more than 10 addresses");
        const auto mots = carte::mots_lieux(texte);
        if (!mots.empty() && carte::chercher_lieux(base(), tarvik::joindre(mots, " ")).size() > 15)
            tarvik::fuzz::defaut("more than 15 places");
    } catch (const tarvik::Erreur& e) {
        // Every table is there and every indexed street has its row: any
        // error is the query text read as something else than words.
        tarvik::fuzz::defaut(e.what());
    }
    return 0;
}
