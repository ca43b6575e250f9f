#include "app/demarrage/racine.h"

#include <gtest/gtest.h>

#include "tests/kit/kit.h"

namespace tarvik::app {
namespace {

// Each case sets some inputs inside a fresh folder "T"; paths below are
// relative to it, and the executable sits at T/paquet/Tarvik.app/Contents/MacOS/tarvik.
struct Cas {
    const char* nom;
    std::optional<std::string> racine, donnees, xdg, home, tmpdir;
    bool donnees_pres_du_paquet;    // T/paquet/donnees is a folder
    bool donnees_fichier;           // T/paquet/donnees is a regular file instead
    bool donnees_dans_arbre;        // T/arbre/donnees is a folder
    const char* racine_attendue;    // relative to T
    const char* donnees_attendues;  // relative to T
};

TEST(Racine, ChoiceFollowsTheOrderOfTheRules) {
    const std::string id = "fr.tarvik.Tarvik";
    const Cas cas[] = {
        {"variable wins over everything", "choisie/neuve", {}, "xdg", "home", {}, true, false, true,
         "choisie/neuve", "choisie/neuve/donnees"},
        {"folder beside the bundle", {}, {}, "xdg", "home", {}, true, false, true, "paquet", "paquet/donnees"},
        {"donnees that is a file is skipped", {}, {}, {}, "home", {}, false, true, true, "arbre", "arbre/donnees"},
        {"build tree", {}, {}, {}, "home", {}, false, false, true, "arbre", "arbre/donnees"},
        {"XDG data home", {}, {}, "xdg", "home", {}, false, false, false, "xdg/fr.tarvik.Tarvik",
         "xdg/fr.tarvik.Tarvik/donnees"},
        {"relative XDG is ignored", {}, {}, "relatif", "home", {}, false, false, false,
         "home/.local/share/fr.tarvik.Tarvik", "home/.local/share/fr.tarvik.Tarvik/donnees"},
        {"no HOME: temporary folder", {}, {}, {}, {}, "tmp", false, false, false, "tmp/fr.tarvik.Tarvik",
         "tmp/fr.tarvik.Tarvik/donnees"},
        {"PELMUN_DONNEES outside the root, unchanged", "choisie", "ailleurs/d", {}, {}, {}, false, false, false,
         "choisie", "ailleurs/d"},
    };
    for (const Cas& c : cas) {
        test::DossierTemporaire t;
        const fs::path T = fs::canonical(t.chemin());
        auto sous = [&](const std::optional<std::string>& v) -> std::optional<std::string> {
            if (!v) return std::nullopt;
            return *v == "relatif" ? *v : (T / *v).string();
        };
        fs::create_directories(T / "paquet/Tarvik.app/Contents/MacOS");
        if (c.donnees_pres_du_paquet) fs::create_directories(T / "paquet/donnees");
        if (c.donnees_fichier) t.ecrire("paquet/donnees", "pas un dossier");
        if (c.donnees_dans_arbre) fs::create_directories(T / "arbre/donnees");

        EntreesRacine e;
        e.pelmun_racine = sous(c.racine);
        e.pelmun_donnees = sous(c.donnees);
        e.xdg_data_home = sous(c.xdg);
        e.home = sous(c.home);
        e.tmpdir = sous(c.tmpdir);
        e.executable = T / "paquet/Tarvik.app/Contents/MacOS/tarvik";
        e.arbre_construction = T / "arbre";
        e.identifiant = id;

        const Emplacements r = resoudre_emplacements(e);
        EXPECT_EQ(r.racine, T / c.racine_attendue) << c.nom;
        EXPECT_EQ(r.donnees, T / c.donnees_attendues) << c.nom;
        EXPECT_TRUE(fs::is_directory(r.racine)) << c.nom << ": the root is created";
    }
}

TEST(Racine, RootIsCanonicalisedButTheDataFolderIsNot) {
    test::DossierTemporaire t;
    const fs::path T = fs::canonical(t.chemin());
    fs::create_directories(T / "vraie");
    fs::create_directory_symlink(T / "vraie", T / "lien");
    EntreesRacine e;
    e.pelmun_racine = (T / "lien").string();
    e.pelmun_donnees = (T / "lien/../lien/d").string();
    e.identifiant = "x";
    const Emplacements r = resoudre_emplacements(e);
    EXPECT_EQ(r.racine, T / "vraie");
    EXPECT_EQ(r.donnees, T / "lien/../lien/d");
}

TEST(TrouverRacine, CountsFourAncestorsFromTheExecutable) {
    // Only "/" can be the candidate of /a/b/c/d, and it holds no donnees here.
    EXPECT_EQ(trouver_racine(fs::path("/a/b/c")), std::nullopt);
    EXPECT_EQ(trouver_racine(fs::path("/a/b/c/d")), std::nullopt);
    EXPECT_EQ(trouver_racine(std::nullopt), std::nullopt);

    test::DossierTemporaire t;
    fs::create_directories(t / "x/donnees");
    EXPECT_EQ(trouver_racine(t / "x/A.app/Contents/MacOS/prog"), t / "x");
    EXPECT_EQ(trouver_racine(t / "x/y/A.app/Contents/MacOS/prog"), std::nullopt);
}

TEST(ServeurLlama, SetOnlyWhenUnsetAndTheProgramExists) {
    test::DossierTemporaire t;
    {
        test::VariableTemporaire v("PELMUN_LLAMA_SERVER", std::nullopt);
        regler_serveur_llama(t.chemin());
        EXPECT_EQ(std::getenv("PELMUN_LLAMA_SERVER"), nullptr) << "no program: stays unset";
        const fs::path serveur = t.ecrire("outils/llama/llama-server", "#!");
        regler_serveur_llama(t.chemin());
        ASSERT_NE(std::getenv("PELMUN_LLAMA_SERVER"), nullptr);
        EXPECT_EQ(std::string(std::getenv("PELMUN_LLAMA_SERVER")), serveur.string());
    }
    test::VariableTemporaire vide("PELMUN_LLAMA_SERVER", "");
    regler_serveur_llama(t.chemin());
    EXPECT_EQ(std::string(std::getenv("PELMUN_LLAMA_SERVER")), "") << "an empty value is kept";
}

}  // namespace
}  // namespace tarvik::app
