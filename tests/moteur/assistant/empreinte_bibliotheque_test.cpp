/*
 * Builds small passage indexes with the sqlite3 shell, takes the fingerprint of each through the
 * C++ code and compares it with the one Python works out from the same file. The schema and a
 * test's rows go into a numbered database that both sides open by its path. The last test uses no
 * file and runs the query on a database without tables. What counts for a document is its id, a
 * zero byte, its number of passages and its lowest and highest passage ids, so a change of text or
 * vector alone leaves the fingerprint as it was.
 */
#include "moteur/assistant/empreinte_bibliotheque.h"

#include <gtest/gtest.h>

#include <string>

#include "moteur/bibliotheque/index_passages.h"
#include "tests/kit/kit.h"
#include "tests/kit/outils_externes.h"

namespace tarvik::assistant {
namespace {

// The library index's tables, as the sqlite3 shell of another program
// would write them.
constexpr const char* schema = R"(
CREATE TABLE documents (
  id TEXT PRIMARY KEY, titre TEXT NOT NULL, editeur TEXT, edition TEXT, annee INTEGER,
  licence TEXT, langue TEXT, domaine TEXT, redistribuable TEXT);
CREATE TABLE passages (
  id INTEGER PRIMARY KEY, document_id TEXT NOT NULL REFERENCES documents(id),
  page INTEGER, repere TEXT, texte TEXT NOT NULL, vecteur BLOB);
CREATE INDEX passages_document ON passages(document_id);
)";

// The fingerprint worked out by Python alone: the rows grouped, sorted by
// their UTF-8 bytes and hashed by hashlib, without the query under test.
constexpr const char* calcul_python = R"(
import hashlib, sqlite3, struct, sys
documents = {}
for id, document in sqlite3.connect(sys.argv[1]).execute("SELECT id, document_id FROM passages"):
    if not document.startswith("perso-"):
        documents.setdefault(document, []).append(id)
h = hashlib.sha256()
for document in sorted(documents, key=lambda d: d.encode()):
    ids = documents[document]
    h.update(document.encode() + b"\0" + struct.pack("<qqq", len(ids), min(ids), max(ids)))
print(int.from_bytes(h.digest()[:4], "big") or 1)
)";

// GoogleTest builds a new fixture object for every test, so the folder and the counter start
// afresh each time and no index is shared between tests.
class EmpreinteBibliotheque : public ::testing::Test {
protected:
    test::DossierTemporaire dossier;
    int numero = 0;

    // A new index file made by the sqlite3 shell with `lignes` (SQL) after the schema.
    std::filesystem::path index(const std::string& lignes) {
        // The counter goes up before its use, so the files of one test are index-1, index-2 and so
        // on. Reusing a name would run the CREATE TABLE statements on a database that already has
        // them.
        const auto nom = "index-" + std::to_string(++numero);
        const auto script = dossier.ecrire(nom + ".sql", std::string(schema) + lignes);
        const auto chemin = dossier / (nom + ".sqlite");
        // The shell's error messages are merged into the captured text, so the check for an empty
        // text also catches a message printed with exit code 0.
        const auto sortie =
            test::lancer("/usr/bin/sqlite3 -batch " + test::guillemets(chemin.string()) + " < " +
                         test::guillemets(script.string()) + " 2>&1");
        EXPECT_EQ(sortie.code, 0) << sortie.texte;
        EXPECT_EQ(sortie.texte, "");
        return chemin;
    }

    static std::uint32_t empreinte(const std::filesystem::path& chemin) {
        auto connexion = bibliotheque::ouvrir_index_passages(chemin);
        return empreinte_bibliotheque(connexion);
    }

    static std::uint32_t empreinte_python(const std::filesystem::path& chemin) {
        const auto sortie = test::lancer(test::programme_python() + " -c " + test::guillemets(calcul_python) +
                                         " " + test::guillemets(chemin.string()));
        EXPECT_EQ(sortie.code, 0) << sortie.texte;
        // A failed EXPECT does not leave the function, so when Python prints no number it is
        // std::stoul that throws and ends the test. The printed value comes from four bytes and
        // fits the cast.
        return static_cast<std::uint32_t>(std::stoul(sortie.texte));
    }
};

// Passages of three shared documents, one of them with a gap in its ids,
// ids that sort apart in bytes and in letters, and personal documents.
const std::string fiches_documents = R"(
INSERT INTO documents (id, titre) VALUES ('guide-eau', 'Eau'), ('Zeta', 'Z'), ('été-feux', 'Feux'),
  ('perso-notes', 'Notes'), ('personnel', 'Un document partagé malgré son nom'), ('Perso-maj', 'Majuscule');
)";
// In byte order the groups hashed, as count, lowest and highest id, are Perso-maj (1, 8, 8), Zeta
// (1, 4, 4), guide-eau (3, 1, 7), personnel (1, 6, 6) and été-feux (1, 5, 5), whose first byte
// 0xC3 puts it last.
const std::string documents = fiches_documents + R"(
INSERT INTO passages (id, document_id, texte) VALUES
  (1, 'guide-eau', 'a'), (2, 'guide-eau', 'b'), (7, 'guide-eau', 'c'),
  (3, 'perso-notes', 'd'), (4, 'Zeta', 'e'), (5, 'été-feux', 'f'), (6, 'personnel', 'g'),
  (8, 'Perso-maj', 'h'), (9, 'perso-notes', 'i');
)";

TEST_F(EmpreinteBibliotheque, NoSharedDocumentGivesTheDigestOfNothing) {
    // SHA-256 of the empty input begins e3 b0 c4 42.
    for (const auto& lignes : {std::string(),
                               std::string("INSERT INTO documents (id, titre) VALUES ('perso-a', 'A');"
                                           "INSERT INTO passages (id, document_id, texte) VALUES (1, 'perso-a', 'x'),"
                                           " (2, 'perso-a', 'y');")}) {
        const auto chemin = index(lignes);
        // The first four digest bytes are read high byte first. The result is not zero, so the
        // rule that turns 0 into 1 plays no part here.
        EXPECT_EQ(empreinte(chemin), 0xE3B0C442u) << lignes;
        EXPECT_EQ(empreinte_python(chemin), 0xE3B0C442u) << lignes;
    }
}

TEST_F(EmpreinteBibliotheque, SameAsHashlibOverTheSameFile) {
    const auto chemin = index(documents);
    EXPECT_EQ(empreinte(chemin), empreinte_python(chemin));
}

TEST_F(EmpreinteBibliotheque, ChangesWithSharedPassagesOnly) {
    const auto reference = empreinte(index(documents));
    struct Cas {
        const char* nom;
        std::string lignes;
        bool meme;
    };
    // Each change that must show alters a group: moving passage 7 turns guide-eau from (3, 1, 7)
    // into (2, 1, 2) and Zeta from (1, 4, 4) into (2, 4, 7). The 'perso-photos' passage has no row
    // in documents, which SQLite accepts as long as foreign keys are not switched on.
    const Cas cas[] = {
        {"rows inserted in another order",
         fiches_documents + R"(INSERT INTO passages (id, document_id, texte) VALUES
              (9, 'perso-notes', 'i'), (8, 'Perso-maj', 'h'), (6, 'personnel', 'g'), (5, 'été-feux', 'f'),
              (4, 'Zeta', 'e'), (3, 'perso-notes', 'd'), (7, 'guide-eau', 'c'), (2, 'guide-eau', 'b'),
              (1, 'guide-eau', 'a');)",
         true},
        {"a personal document more",
         documents + "INSERT INTO passages (id, document_id, texte) VALUES (20, 'perso-photos', 'j');", true},
        {"the personal documents removed", documents + "DELETE FROM passages WHERE document_id GLOB 'perso-*';",
         true},
        {"a passage more in a shared document",
         documents + "INSERT INTO passages (id, document_id, texte) VALUES (20, 'Zeta', 'j');", false},
        {"a passage moved to another document",
         documents + "DELETE FROM passages WHERE id = 7; INSERT INTO passages (id, document_id, texte) VALUES "
                     "(7, 'Zeta', 'c');",
         false},
        {"renumbered passages", documents + "UPDATE passages SET id = id + 100 WHERE document_id = 'été-feux';",
         false},
        {"a shared document whose id only starts like a personal one",
         documents + "DELETE FROM passages WHERE document_id = 'personnel';", false},
        {"a personal prefix in capitals is shared", documents + "DELETE FROM passages WHERE id = 8;", false},
    };
    for (const auto& k : cas) {
        const auto chemin = index(k.lignes);
        const auto valeur = empreinte(chemin);
        EXPECT_EQ(valeur == reference, k.meme) << k.nom;
        // Differing from the reference is not enough: the new value must also be the one Python
        // finds.
        EXPECT_EQ(valeur, empreinte_python(chemin)) << k.nom;
    }
}

TEST_F(EmpreinteBibliotheque, DatabaseErrorIsThrownAsTheConnectionGivesIt) {
    // This connection is opened directly rather than through the index's own opening function, so
    // the error comes from the fingerprint query.
    auto sans_passages = base::Connexion::ouvrir(":memory:", base::Connexion::Acces::lecture_ecriture_creation);
    EXPECT_EQ(test::message_de([&] { empreinte_bibliotheque(sans_passages); }), "no such table: passages");
}

}  // namespace
}  // namespace tarvik::assistant
