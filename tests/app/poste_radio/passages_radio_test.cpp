// The passages a base cited, read back from this device's library: the
// index is written by Python's sqlite3 and the fingerprint computed there
// from its rule (SHA-256 over the shared documents' rows), so the test
// shares no code with the station.
#include <gtest/gtest.h>

#include "app/chemins/chemins.h"
#include "app/poste_radio/passages_radio.h"
#include "tests/app/commandes_kit.h"
#include "tests/kit/kit.h"
#include "tests/kit/outils_externes.h"

#include <fstream>

#include "moteur/commun/texte.h"

namespace tarvik::app {
namespace {

using nlohmann::json;

// Builds a small library index with a Python script, then asks the passages_radio command for
// passages by identifier and fingerprint. The script hashes each shared document in identifier
// order as its id, a zero byte and three little-endian 64-bit integers: the row count and the
// lowest and highest passage id, so 3, 3 and 11 for guide-eau. It prints the first four digest
// bytes as one big-endian number. Documents whose id starts with "perso-" are left out, while
// "perso", without the hyphen, is shared.
constexpr const char* fabrique = R"(import hashlib, sqlite3, struct, sys
db = sqlite3.connect(sys.argv[1])
db.executescript('''
CREATE TABLE documents (id TEXT PRIMARY KEY, titre TEXT NOT NULL, annee INTEGER, langue TEXT);
CREATE TABLE passages (id INTEGER PRIMARY KEY, document_id TEXT NOT NULL, page INTEGER, repere TEXT, texte TEXT NOT NULL);
INSERT INTO documents VALUES ('guide-eau', 'Guide de l''eau', 2021, 'fr'), ('carnet', 'Carnet', NULL, NULL),
  ('perso-', 'Mes notes', 2020, 'fr'), ('perso', 'Presque perso', NULL, 'fr'), ('perso-journal', 'Journal', NULL, NULL);
INSERT INTO passages VALUES
  (3, 'guide-eau', 12, NULL, 'Quatre litres par jour et par personne.'),
  (4, 'guide-eau', NULL, 'ch. 2', 'Filtrer puis faire bouillir.'),
  (7, 'carnet', NULL, NULL, 'Lampe frontale dans le sac.'),
  (8, 'perso-', 1, NULL, 'Code du portail.'),
  (9, 'perso', 5, 'annexe', 'Bidon bleu au garage.'),
  (10, 'perso-journal', NULL, NULL, 'Médicaments.'),
  (11, 'guide-eau', 13, 'ch. 3', 'Une pastille par litre.');
''')
db.commit()
sha = hashlib.sha256()
for d, n, lo, hi in db.execute("SELECT document_id, COUNT(*), MIN(id), MAX(id) FROM passages "
                                "WHERE substr(document_id, 1, 6) <> 'perso-' GROUP BY document_id ORDER BY document_id"):
    sha.update(d.encode('utf-8') + b'\0' + struct.pack('<qqq', n, lo, hi))
print(int.from_bytes(sha.digest()[:4], 'big'))
)";

// The command finds the library through the registered Chemins, whose data folder is donnees under
// the temporary folder. The index therefore has to be at donnees/index/pelmun.sqlite.
class PassagesRadio : public ::testing::Test {
protected:
    PassagesRadio() {
        banc.etats.enregistrer(std::make_shared<Chemins>(Chemins{dossier.chemin(), dossier.chemin() / "donnees"}));
    }
    std::uint32_t fabriquer_index() {
        tarvik::test::exiger_python_cryptography();
        // sqlite3.connect creates the database file but not its parent folders.
        fs::create_directories(dossier / "donnees/index");
        const auto script = dossier.ecrire("fabrique.py", fabrique);
        const tarvik::test::Sortie s = tarvik::test::lancer(tarvik::test::programme_python() + " " + tarvik::test::guillemets(script.string()) +
                                            " " + tarvik::test::guillemets((dossier / "donnees/index/pelmun.sqlite").string()));
        EXPECT_EQ(s.code, 0);
        // stoul stops at the line end after the number. EXPECT_EQ does not leave the method, so
        // after a failed script an output that does not start with a number makes stoul throw.
        return static_cast<std::uint32_t>(std::stoul(s.texte));
    }
    test::Reponse demander(const json& passages, std::uint32_t empreinte) {
        return banc.appeler("passages_radio", {{"passages", passages}, {"empreinte", empreinte}});
    }

    tarvik::test::DossierTemporaire dossier;
    test::BancCommandes banc;
};

TEST_F(PassagesRadio, WithoutAnIndexNothingCanBeShown) {
    EXPECT_EQ(demander(json::array({3}), 1).erreur, bibliotheque_non_indexee);
    EXPECT_FALSE(fs::exists(dossier / "donnees/index/pelmun.sqlite")) << "no index is made by asking";
    // -1 and 4294967296 lie just outside the unsigned 32-bit range, and a quoted 3 is text, not a
    // number.
    EXPECT_TRUE(demander(json::array({-1}), 1).erreur);
    EXPECT_TRUE(demander(json::array({4294967296u}), 1).erreur);
    EXPECT_TRUE(demander(json::array({"3"}), 1).erreur);
}

TEST_F(PassagesRadio, TheSameLibraryShowsTheSharedPassagesInTheOrderAsked) {
    const std::uint32_t empreinte = fabriquer_index();
    // 8 and 10 belong to "perso-" documents and are reported missing exactly like 42, which does
    // not exist. The repeated 3 is shown twice. A reference leaves out whatever is NULL: passage 7
    // has no year, page or mark, so just "Carnet" remains.
    const auto r = demander(json::array({11, 3, 8, 9, 42, 3, 10, 4, 7}), empreinte);
    ASSERT_FALSE(r.erreur) << *r.erreur;
    const json attendu = json::parse(R"({"conforme":true,"passages":[
        {"id":11,"reference":"Guide de l'eau (2021), p. 13, ch. 3","document_id":"guide-eau","texte":"Une pastille par litre."},
        {"id":3,"reference":"Guide de l'eau (2021), p. 12","document_id":"guide-eau","texte":"Quatre litres par jour et par personne."},
        {"id":9,"reference":"Presque perso, p. 5, annexe","document_id":"perso","texte":"Bidon bleu au garage."},
        {"id":3,"reference":"Guide de l'eau (2021), p. 12","document_id":"guide-eau","texte":"Quatre litres par jour et par personne."},
        {"id":4,"reference":"Guide de l'eau (2021), ch. 2","document_id":"guide-eau","texte":"Filtrer puis faire bouillir."},
        {"id":7,"reference":"Carnet","document_id":"carnet","texte":"Lampe frontale dans le sac."}],
        "manquants":[8,42,10]})");
    EXPECT_EQ(*r.resultat, attendu);
    // Comparing parsed objects ignores the order of their members, so the raw text is checked for
    // it.
    EXPECT_EQ(r.texte.substr(0, 40), R"({"conforme":true,"passages":[{"id":11,"r)") << "members in their order";

    const auto vide = demander(json::array(), empreinte);
    EXPECT_EQ(*vide.resultat, json::parse(R"({"conforme":true,"passages":[],"manquants":[]})"));
}

TEST_F(PassagesRadio, AnotherLibraryShowsNothingAndListsEveryIdAsMissing) {
    const std::uint32_t empreinte = fabriquer_index();
    // Flipping the lowest bit is enough to make the fingerprints differ. The repeated 3 stays in
    // the list, and 99 is not told apart from passages that do exist.
    const auto r = demander(json::array({3, 4, 3, 99}), empreinte ^ 1);
    ASSERT_FALSE(r.erreur) << *r.erreur;
    EXPECT_EQ(*r.resultat, json::parse(R"({"conforme":false,"passages":[],"manquants":[3,4,3,99]})"));
    // With nothing asked, conforme still tells whether the libraries match.
    EXPECT_EQ(*demander(json::array(), empreinte + 1).resultat,
              json::parse(R"({"conforme":false,"passages":[],"manquants":[]})"));
}

// A damaged index's own bytes reach the database's error text: the
// sentence stays one line of valid UTF-8.
TEST_F(PassagesRadio, ADamagedSchemaIsRefusedInValidUtf8) {
    const std::uint32_t empreinte = fabriquer_index();
    const fs::path chemin = dossier / "donnees/index/pelmun.sqlite";
    const std::string intact = tarvik::test::lire_texte(chemin);
    // 0xff cannot occur in valid UTF-8 and a line feed would split the sentence, so each byte
    // tests one half of the rule.
    for (const char octet : {'\xff', '\n'}) {
        // Each round starts from the intact bytes, so the damage does not add up.
        std::string octets = intact;
        const auto i = octets.find("sqlite_autoindex_documents_1");
        // The name exists because SQLite makes an automatic index for a TEXT primary key. Without
        // this check npos + 19 would wrap round to 18 and change an unrelated byte.
        ASSERT_NE(i, std::string::npos);
        octets[i + 19] = octet;  // "do?uments"
        // The temporary stream is closed at the end of this statement, so the bytes are in the
        // file before the index is read. The length is unchanged; one byte differs.
        std::ofstream(chemin, std::ios::binary | std::ios::trunc) << octets;
        try {
            (void)passages_radio(dossier / "donnees", {3}, empreinte);
            ADD_FAILURE() << "a damaged schema was read";
        } catch (const Erreur& e) {
            const std::string t = e.texte(Langue::francais);
            EXPECT_TRUE(est_utf8_valide(t)) << t;
            EXPECT_EQ(t.find('\n'), std::string::npos) << t;
            // SQLite's own wording has to stay in the French sentence, so cleaning the text must
            // not simply discard it.
            EXPECT_NE(t.find("malformed database schema"), std::string::npos) << t;
        }
    }
}

}  // namespace
}  // namespace tarvik::app
