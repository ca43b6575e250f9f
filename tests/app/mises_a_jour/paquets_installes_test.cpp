#include "app/mises_a_jour/paquets_installes.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "app/stockage/stockage.h"
#include "moteur/commun/fichiers.h"
#include "tests/kit/kit.h"

namespace tarvik::app {
namespace {

using tarvik::test::DossierTemporaire;
using tarvik::test::lire_texte;
using tarvik::test::message_de;

std::string manifeste(const std::string& nom, std::initializer_list<const char*> chemins) {
    nlohmann::ordered_json m = {{"format", 1}, {"nom", nom}, {"version", "1"}, {"fichiers", nlohmann::ordered_json::array()}};
    for (const char* c : chemins) m["fichiers"].push_back({{"chemin", c}, {"octets", 1}, {"sha256", "00"}});
    return m.dump();
}

std::vector<std::string> noms_gardes(const fs::path& donnees) {
    std::vector<std::string> noms;
    for (const auto& p : lire_paquets_installes(donnees)) noms.push_back(p.manifeste.nom);
    return noms;
}

TEST(PaquetsInstalles, UnPaquetGardeNEstRemplaceQueParLeMemeNomOuUnQuiCouvreTousSesFichiers) {
    struct Cas {
        const char* nom;
        std::string nouveau;
        std::vector<std::string> restants;
    } cas[] = {
        {"le même manifeste", manifeste("Pack", {"donnees/a", "donnees/b"}), {"Pack"}},
        {"une mise à jour d'un de ses fichiers", manifeste("Retouche", {"donnees/b"}), {"Pack", "Retouche"}},
        {"le même nom, autres fichiers", manifeste("Pack", {"donnees/c"}), {"Pack"}},
        {"un autre nom couvrant tous ses fichiers", manifeste("Tout", {"donnees/a", "donnees/b", "donnees/c"}), {"Tout"}},
    };
    for (const auto& c : cas) {
        DossierTemporaire d;
        const std::string pack = manifeste("Pack", {"donnees/a", "donnees/b"});
        garder_manifeste_installe(d.chemin(), octets_de(pack), Octets{1, 2, 3});
        garder_manifeste_installe(d.chemin(), octets_de(c.nouveau), std::nullopt);
        auto restants = noms_gardes(d.chemin());
        std::ranges::sort(restants);
        EXPECT_EQ(restants, c.restants) << c.nom;
        const fs::path dossier = dossier_paquet_installe(d.chemin(), octets_de(c.nouveau));
        EXPECT_EQ(lire_texte(dossier / std::string(nom_manifeste)), c.nouveau) << c.nom;
        // Kept again without a signature: the older one there goes.
        EXPECT_FALSE(fs::exists(dossier / std::string(nom_signature))) << c.nom;
    }
}

TEST(PaquetsInstalles, DossiersCachesEtManifestesIllisiblesOmisLesAutresDansLOrdre) {
    DossierTemporaire d;
    const std::string valide = manifeste("V", {"donnees/v"});
    d.ecrire("paquets-installes/bbbb/manifeste-pelmun.json", valide);
    d.ecrire("paquets-installes/aaaa/manifeste-pelmun.json", manifeste("A", {"donnees/a"}));
    d.ecrire("paquets-installes/.cccc/manifeste-pelmun.json", valide);
    d.ecrire("paquets-installes/dddd/manifeste-pelmun.json", "{pas du JSON");
    fs::create_directories(d / "paquets-installes/eeee");
    d.ecrire("paquets-installes/ffff", valide);
    const auto gardes = lire_paquets_installes(d.chemin());
    ASSERT_EQ(gardes.size(), 2u);
    EXPECT_EQ(gardes[0].dossier, d / "paquets-installes/aaaa");
    EXPECT_EQ(gardes[1].dossier, d / "paquets-installes/bbbb");
    EXPECT_EQ(std::string(gardes[1].octets.begin(), gardes[1].octets.end()), valide);
    EXPECT_TRUE(lire_paquets_installes(d / "absent").empty());
}

// A pack installs its chat model under a fixed candidate name; the kept
// manifest says which model the file is, as long as the file is the one
// the pack listed (by its size: hashing gigabytes at each start is too dear).
TEST(PaquetsInstalles, LeNomDUnModeleVientDuManifesteGardeTantQueSonFichierNAPasChange) {
    DossierTemporaire d;
    const fs::path modele = d.ecrire("modeles/Ministral-3-3B-Instruct-2512-Q4_K_M.gguf", "GGUF-1");
    const fs::path autre = d.ecrire("modeles/gemma-4-E4B_q4_0-it.gguf", "GGUF-2");
    const fs::path sans_nom = d.ecrire("modeles/bge-m3-Q8_0.gguf", "GGUF-3");
    const std::string pack = R"({"format": 1, "nom": "Assistant IA", "version": "1", "fichiers": [
        {"chemin": "donnees/modeles/Ministral-3-3B-Instruct-2512-Q4_K_M.gguf", "octets": 6, "sha256": "00",
         "modele": "SmolLM2-135M-Instruct"},
        {"chemin": "donnees/modeles/gemma-4-E4B_q4_0-it.gguf", "octets": 6, "sha256": "00", "modele": 42},
        {"chemin": "donnees/modeles/bge-m3-Q8_0.gguf", "octets": 6, "sha256": "00"}]})";
    garder_manifeste_installe(d.chemin(), octets_de(pack), std::nullopt);
    // A name that is not text is skipped as an unknown key is: the manifest still reads.
    EXPECT_EQ(noms_gardes(d.chemin()), std::vector<std::string>{"Assistant IA"});

    EXPECT_EQ(nom_modele_installe(d.chemin(), modele), "SmolLM2-135M-Instruct");
    EXPECT_EQ(nom_modele_installe(d.chemin(), d / "modeles/./Ministral-3-3B-Instruct-2512-Q4_K_M.gguf"),
              "SmolLM2-135M-Instruct");
    EXPECT_EQ(nom_modele_installe(d.chemin(), autre), std::nullopt);
    EXPECT_EQ(nom_modele_installe(d.chemin(), sans_nom), std::nullopt);
    EXPECT_EQ(nom_modele_installe(d.chemin(), d / "modeles/absent.gguf"), std::nullopt);
    // Another model put in its place by hand keeps its own file name.
    d.ecrire("modeles/Ministral-3-3B-Instruct-2512-Q4_K_M.gguf", "GGUF-10");
    EXPECT_EQ(nom_modele_installe(d.chemin(), modele), std::nullopt);
}

TEST(LierChemin, ChaqueSorteDEntreeALaPlaceDuLien) {
    struct Cas {
        const char* nom;
        std::function<void(const DossierTemporaire&)> preparer;  // what stands at d/l before
        bool remplacer;
        bool lien_vers_cible;  // afterwards
    } cas[] = {
        {"rien", [](const DossierTemporaire&) {}, false, true},
        {"un dossier", [](const DossierTemporaire& d) { fs::create_directories(d / "l"); }, true, false},
        {"un lien ailleurs", [](const DossierTemporaire& d) { fs::create_symlink(d / "autre", d / "l"); }, false, true},
        {"un fichier, remplaçable", [](const DossierTemporaire& d) { d.ecrire("l", "f"); }, true, true},
        {"un fichier à garder", [](const DossierTemporaire& d) { d.ecrire("l", "f"); }, false, false},
    };
    for (const auto& c : cas) {
        DossierTemporaire d;
        d.ecrire("cible", "c");
        c.preparer(d);
        lier_chemin(d / "cible", d / "l", c.remplacer);
        EXPECT_EQ(fs::is_symlink(d / "l") && fs::read_symlink(d / "l") == d / "cible", c.lien_vers_cible) << c.nom;
    }
    // Already right: left as it is, not made again.
    DossierTemporaire d;
    fs::create_directories(d / "sous");
    fs::create_symlink(d / "cible", d / "sous/l");
    struct stat avant {}, apres {};
    ASSERT_EQ(::lstat((d / "sous/l").c_str(), &avant), 0);
    lier_chemin(d / "cible", d / "sous/l", true);
    ASSERT_EQ(::lstat((d / "sous/l").c_str(), &apres), 0);
    EXPECT_EQ(apres.st_ino, avant.st_ino);
    lier_chemin(d / "cible", d / "neuf/plus/bas/l", false);
    EXPECT_TRUE(fs::is_symlink(d / "neuf/plus/bas/l"));
}

TEST(LierFichiersPaquet, LiensVersLaCarteSaufOutilsEtRienDansLesDonnees) {
    DossierTemporaire d;
    const fs::path donnees = d / "racine/donnees";
    const RacinesPaquet carte{d / "carte", d / "carte/donnees"};
    const std::vector<FichierPaquet> fichiers{{"donnees/carte/x.pmtiles", 1, "00"}, {"outils/t/p", 1, "00"}};
    d.ecrire("racine/donnees/carte/x.pmtiles", "fichier local");

    lier_fichiers_paquet(donnees, carte, fichiers);
    EXPECT_EQ(fs::read_symlink(donnees / "carte/x.pmtiles"), d / "carte/donnees/carte/x.pmtiles");
    EXPECT_FALSE(fs::exists(fs::symlink_status(donnees / "outils")));
    EXPECT_FALSE(fs::exists(fs::symlink_status(d / "racine/outils")));

    DossierTemporaire interne;
    lier_fichiers_paquet(interne / "donnees", {interne.chemin(), interne / "donnees/."}, fichiers);
    EXPECT_FALSE(fs::exists(interne / "donnees"));

    EXPECT_EQ(message_de([&] { lier_fichiers_paquet(donnees, carte, {{"donnees/foyer/foyer.sqlite", 1, "00"}}); }),
              "le paquet veut remplacer des données personnelles (donnees/foyer/foyer.sqlite) : refusé");
}

}  // namespace
}  // namespace tarvik::app
