/*
 * Exercises how a user's own documents are recorded, named and removed. The first tests call the
 * registry writer and reader, the identifier maker, the index opener and the path check directly.
 * The Suppression fixture then builds a protected data folder where one document exists in four
 * places: encrypted base, copy on disk, registry and library index. Its tests run the removal,
 * look at those places again through new connections or an outside shell, and count the reload
 * callbacks.
 */
#include "moteur/bibliotheque/documents_personnels.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <future>

#include "moteur/bibliotheque/index_passages.h"
#include "moteur/bibliotheque/index_personnel.h"
#include "moteur/chiffrement/bases_chiffrees.h"
#include "moteur/chiffrement/dossiers_proteges.h"
#include "moteur/chiffrement/fichiers_chiffres.h"
#include "moteur/commun/erreur.h"
#include "moteur/commun/fichiers.h"
#include "tests/kit/bibliotheque.h"
#include "tests/kit/kit.h"
#include "tests/kit/outils_externes.h"

namespace tarvik::bibliotheque {
namespace {

using test::DossierTemporaire;
using test::message_de;

// Sets columns 0 (identifier), 1 (title), 6 and 11 (file path). The others keep their default, so
// a test that needs column 12 fills it itself.
Source ligne(std::string id, std::string titre, std::string fichier) {
    Source s;
    s.champs[0] = std::move(id);
    s.champs[1] = std::move(titre);
    s.champs[6] = "Usage personnel";
    s.champs[11] = std::move(fichier);
    return s;
}

std::vector<std::string> ids(const std::vector<Source>& sources) {
    std::vector<std::string> v;
    for (const auto& s : sources) v.push_back(s.champs[0]);
    return v;
}

// Opening with newline='' leaves line ends inside quoted fields as they are, so a title on two
// lines and a final carriage return come back unchanged. DictReader takes the first row as column
// names, which makes the result comparable with serialiser_source.
constexpr const char* lecteur_python = R"(
import csv, json, sys
with open(sys.argv[1], newline='', encoding='utf-8') as f:
    print(json.dumps([dict(r) for r in csv.DictReader(f)], ensure_ascii=False))
)";

TEST(EcrireRegistrePersonnel, PythonsCsvModuleReadsItBackAndNoRowsIsAnEmptyFile) {
    DossierTemporaire d;
    // One field has a comma, quotes and a line break, another a leading equals sign, a third a
    // lone carriage return. They must come back as they went in, with nothing put in front of the
    // equals sign.
    std::vector<Source> sources = {ligne("perso-a", "Guide, \"pratique\"\nsur deux lignes", "import-personnel/perso-a.pdf"),
                                   ligne("perso-b", "=SOMME(A1)", "")};
    sources[1].champs[12] = "fin\r";
    ecrire_registre_personnel(d.chemin(), sources, nullptr);
    const fs::path chemin = chemin_registre_personnel(d.chemin());
    struct stat info {};
    ASSERT_EQ(::stat(chemin.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    const auto script = d.ecrire("lire.py", lecteur_python);
    const auto lu = test::lancer(test::programme_python() + " " + test::guillemets(script.string()) + " " +
                                 test::guillemets(chemin.string()));
    ASSERT_EQ(lu.code, 0);
    nlohmann::ordered_json attendu = nlohmann::ordered_json::array();
    for (const auto& s : sources) attendu.push_back(serialiser_source(s));
    // Both sides are ordered JSON dumped to text, so a column in another position fails just as a
    // changed value does.
    EXPECT_EQ(nlohmann::ordered_json::parse(lu.texte).dump(), attendu.dump());
    EXPECT_EQ(ids(lire_registre_personnel(d.chemin(), nullptr)), ids(sources));

    // Under a key the file is encrypted and reads back only with it.
    Cle32 cle;
    cle.data()[0] = 7;
    ecrire_registre_personnel(d.chemin(), sources, &cle);
    EXPECT_EQ(test::lire_texte(chemin).rfind(std::string(entete_fichier_chiffre), 0), 0u);
    EXPECT_EQ(lire_registre_personnel(d.chemin(), &cle)[0].champs, sources[0].champs);

    ecrire_registre_personnel(d.chemin(), {}, nullptr);
    // No rows means zero bytes, without even the column names, and the reader must take that as an
    // empty list rather than as a bad file.
    EXPECT_EQ(fs::file_size(chemin), 0u);
    EXPECT_TRUE(lire_registre_personnel(d.chemin(), nullptr).empty());
}

TEST(IdentifiantDocumentPersonnel, SlugsOfTitlesAndTheFirstFreeSuffix) {
    // Some letters are folded (É, Ñ, ú, Œ to oe) while others (Å, ì, Ò, Ø, Ý) act as separators,
    // and a run of separators gives one hyphen. The slug stops at 50 characters: 49 a's, a hyphen
    // and bcdef are cut after the hyphen, which is then dropped, leaving 49. A title with nothing
    // usable falls back to perso-document.
    struct Cas {
        std::string titre, attendu;
    } cas[] = {
        {"Fiche Réflexe : Œufs & Lait", "perso-fiche-reflexe-oeufs-lait"},
        {" ?!… «»", "perso-document"},
        {"ÉTÉ 2024 — Ñandú", "perso-ete-2024-nandu"},
        {"Åland, Mìo, Òlga, Øre, Ýr", "perso-land-m-o-lga-re-r"},
        {std::string(49, 'a') + " bcdef", "perso-" + std::string(49, 'a')},
        {std::string(60, 'z'), "perso-" + std::string(50, 'z')},
    };
    auto base = base::Connexion::ouvrir(":memory:", base::Connexion::Acces::lecture_ecriture_creation,
                                        base::Connexion::Noms::uri);
    preparer_index_personnel(base);
    for (const auto& c : cas) EXPECT_EQ(identifiant_document_personnel(base, {}, c.titre), c.attendu) << c.titre;

    const std::string titre = "Fiche Réflexe : Œufs & Lait";
    // An identifier is taken when the registry or the base holds it. The registry has the plain
    // one, so the suffix starts at 2; once the base has -2, the answer is -3.
    const std::vector<Source> registre = {ligne("perso-fiche-reflexe-oeufs-lait", titre, "")};
    EXPECT_EQ(identifiant_document_personnel(base, registre, titre), "perso-fiche-reflexe-oeufs-lait-2");
    base.executer("INSERT INTO documents (id, titre) VALUES ('perso-fiche-reflexe-oeufs-lait-2', 'x');");
    EXPECT_EQ(identifiant_document_personnel(base, registre, titre), "perso-fiche-reflexe-oeufs-lait-3");
}

TEST(OuvrirIndexPersonnel, TheFirstPassageOfANewBaseIsNumbered2To40) {
    DossierTemporaire d;
    Cle32 cle;
    cle.data()[3] = 1;
    auto base = ouvrir_index_personnel(d.chemin(), cle);
    base.executer("INSERT INTO documents (id, titre) VALUES ('perso-a', 'A');"
                  "INSERT INTO passages (document_id, texte) VALUES ('perso-a', 'texte');");
    // 2 to the power 40 is 1099511627776. The insert names no id, so the number comes from what
    // ouvrir_index_personnel left in the new base.
    EXPECT_EQ(base.dernier_id(), std::int64_t{1099511627776});
}

TEST(CopieAEffacer, OnlyThisDocumentsOwnCopyDirectlyInsideTheFolder) {
    const fs::path d = "/donnees";
    // The path comes from a registry row and decides what gets erased. It is accepted when it is
    // import-personnel/, then the document's identifier and an extension, with nothing between.
    // perso-a-2.pdf begins with the same letters but fits another identifier, and a bare final dot
    // is no extension.
    struct Cas {
        std::string id, fichier;
        bool efface;
    } cas[] = {
        {"perso-a", "import-personnel/perso-a.pdf", true},
        {"perso-a", "../x", false},
        {"perso-a", "/etc/passwd", false},
        {"perso-a", "import-personnel/../../x", false},
        {"perso-a", "import-personnel/sous/perso-a.pdf", false},
        {"perso-a", "import-personnel//perso-a.pdf", false},
        {"perso-a", "import-personnel/perso-b.pdf", false},
        {"perso-a", "import-personnel/perso-a-2.pdf", false},
        {"perso-a", "import-personnel/perso-a.", false},
        {"perso-a", "import-personnel/registre.csv", false},
        {"index", "import-personnel/index.sqlite", false},
        {"perso-a", "perso-a.pdf", false},
    };
    for (const auto& c : cas) {
        const auto copie = copie_a_effacer(d, c.id, c.fichier);
        EXPECT_EQ(copie.has_value(), c.efface) << c.fichier;
        if (copie) {
            EXPECT_EQ(*copie, d / "import-personnel/perso-a.pdf");
        }
    }
}

// A protected, open data folder with the fixture's personal base (made by
// the sqlcipher shell), the document's copy, its registry and an old copy
// of it in the library index.
class Suppression : public ::testing::Test {
protected:
    // The key bytes are set first, 40, 41 and so on, because the personal base is created with
    // them. The library index gets perso-notes in its full-text table too, so that the old copy
    // there is a complete one.
    Suppression() {
        for (std::size_t i = 0; i < Cle32::taille; ++i) cle.data()[i] = static_cast<std::uint8_t>(i + 40);
        test::creer_base_personnelle(donnees, cle, test::sql_fixture("personnel.sql"));
        test::creer_index_bibliotheque(
            donnees, test::sql_fixture("bibliotheque.sql") +
                         "INSERT INTO documents (id, titre) VALUES ('perso-notes', 'Mes notes');\n"
                         "INSERT INTO passages (document_id, texte) VALUES ('perso-notes', 'ancienne copie');\n"
                         "INSERT INTO passages_fts (rowid, texte) SELECT id, texte FROM passages\n"
                         "  WHERE document_id = 'perso-notes';\n");
        chiffrement::enregistrer_dossier_protege(donnees, &cle);
        copie = donnees / "import-personnel/perso-notes.txt";
        // An empty copy is enough: the tests ask whether the file exists, not what it holds.
        chiffrement::ecrire_fichier_protege(copie, std::span<const std::uint8_t>(), &cle);
        ecrire_registre_personnel(donnees, {ligne("perso-notes", "Mes notes", "import-personnel/perso-notes.txt"),
                                            ligne("perso-autre", "Autre", "")},
                                  &cle);
    }
    // Opens a connection of its own for each count, so it reads what the removal committed.
    std::int64_t compte(const std::string& sql) {
        auto base = ouvrir_index_personnel(donnees, cle);
        auto q = base.preparer(sql);
        q.pas();
        return q.entier(0);
    }
    std::string supprimer(std::string_view id) {
        return message_de([&] { supprimer_document_utilisateur(donnees, verrou, id, [&] { ++rechargements; }); });
    }

    DossierTemporaire racine;
    // Built from racine, so racine must stay declared above it: members are initialised in
    // declaration order.
    fs::path donnees = racine / "donnees";
    fs::path copie;
    Cle32 cle;
    std::mutex verrou;
    int rechargements = 0;
};

TEST_F(Suppression, RemovesTheDocumentFromTheBaseTheDiskTheRegistryAndTheLibraryIndex) {
    ASSERT_EQ(supprimer("perso-notes"), test::sans_erreur);
    EXPECT_EQ(compte("SELECT count(*) FROM documents WHERE id = 'perso-notes'"), 0);
    EXPECT_EQ(compte("SELECT count(*) FROM passages"), 0);
    EXPECT_EQ(compte("SELECT count(*) FROM passages_fts WHERE passages_fts MATCH 'robinet'"), 0);
    EXPECT_FALSE(fs::exists(copie));
    EXPECT_EQ(ids(lire_registre_personnel(donnees, &cle)), std::vector<std::string>{"perso-autre"});
    EXPECT_EQ(test::requete_shell(donnees / "index/pelmun.sqlite",
                                  "SELECT count(*) FROM passages WHERE document_id = 'perso-notes';"),
              "0\n");
    EXPECT_EQ(rechargements, 1);
    // Twice: the second finds no row and changes nothing.
    EXPECT_EQ(supprimer("perso-notes"), "perso-notes n'est pas un document ajouté par l'utilisateur.");
    EXPECT_EQ(rechargements, 1);
}

TEST_F(Suppression, ARegistryFileOutsideTheFolderIsLeftInPlace) {
    // Seen from donnees, ../x is this file in the parent folder, so following the row would erase
    // it.
    const fs::path x = racine.ecrire("x", "à garder");
    ecrire_registre_personnel(donnees, {ligne("perso-notes", "Mes notes", "../x")}, &cle);
    ASSERT_EQ(supprimer("perso-notes"), test::sans_erreur);
    EXPECT_EQ(test::lire_texte(x), "à garder");
    EXPECT_TRUE(fs::exists(copie));  // not named by the row, so not erased either
    EXPECT_TRUE(lire_registre_personnel(donnees, &cle).empty());
}

TEST_F(Suppression, RefusalsChangeNothing) {
    // A library document, never in the personal registry.
    EXPECT_EQ(supprimer("guide"), "guide n'est pas un document ajouté par l'utilisateur.");
    // The message repeats the identifier with its line break replaced by U+FFFD, so the sentence
    // stays on one line.
    EXPECT_EQ(supprimer("gu\nide"), "gu\uFFFDide n'est pas un document ajouté par l'utilisateur.");
    {
        // The lock is held here while the removal runs on another thread, as trying a std::mutex
        // that the calling thread already owns is undefined. get() waits for the answer inside the
        // block, before the lock is released.
        std::lock_guard import(verrou);
        EXPECT_EQ(std::async(std::launch::async, [&] { return supprimer("perso-notes"); }).get(),
                  "Attendre la fin de l'ajout en cours.");
    }
    const DossierTemporaire libre;
    EXPECT_EQ(message_de([&] { supprimer_document_utilisateur(libre.chemin(), verrou, "perso-notes", [] {}); }),
              "Documents personnels: Stockage chiffré indisponible.");
    // A null key registers the folder as protected but locked, which gives another sentence than a
    // folder that was not registered, like libre above.
    chiffrement::enregistrer_dossier_protege(donnees, nullptr);
    EXPECT_EQ(supprimer("perso-notes"), "Documents personnels: Données personnelles verrouillées : déverrouillez Tarvik.");
    chiffrement::enregistrer_dossier_protege(donnees, &cle);

    EXPECT_EQ(compte("SELECT count(*) FROM passages WHERE document_id = 'perso-notes'"), 3);
    EXPECT_TRUE(fs::exists(copie));
    EXPECT_EQ(lire_registre_personnel(donnees, &cle).size(), 2u);
    EXPECT_EQ(rechargements, 0);
}

}  // namespace
}  // namespace tarvik::bibliotheque
