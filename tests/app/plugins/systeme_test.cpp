/*
 * Drives the system plugin through posted commands and compares the answers with exact refusal
 * sentences or JSON text. The fixture builds two temporary trees with look-alike folders and links
 * in both directions, then names one folder as the program's exports; the recording desktop tells
 * whether a path got as far as the file manager. The last test leaves the plugin aside and runs
 * the system opener against small shell scripts that write down their arguments.
 */
#include <unistd.h>

#include <gtest/gtest.h>

#include "app/plateforme/ouverture.h"
#include "tests/app/plugins/banc_plugins.h"
#include "tests/kit/kit.h"

namespace tarvik::app {
namespace {

using nlohmann::json;

// racine holds the exports folder the plugin is told about; ailleurs stands for the rest of the
// disk.
class Systeme_ : public ::testing::Test {
protected:
    Systeme_() {
        // The plugin was prepared when banc was built, but it was given a lambda that reads this
        // field, so a path set now still counts.
        banc.exports = racine / "exports";
        fs::create_directories(banc.exports / "sous");
        // Differs from the real folder by one capital only, to catch a comparison that ignores
        // case; the next folder has the right name under the wrong parent.
        fs::create_directories(racine / "Exports");
        fs::create_directories(ailleurs / "exports");
        racine.ecrire("exports/inventaire.csv", "a;b\n");
        racine.ecrire("exports/sous/plan.txt", "x");
        racine.ecrire("Exports/plan.txt", "x");
        ailleurs.ecrire("exports/plan.txt", "x");
        ailleurs.ecrire("secret.txt", "x");
        // One link lies in the exports and leads out, the other lies outside and leads in. Judging
        // the path as written would get both wrong; judging the resolved target gets both right.
        fs::create_symlink(ailleurs / "secret.txt", banc.exports / "lien-sortant.txt");
        fs::create_symlink(banc.exports / "inventaire.csv", ailleurs / "lien-entrant.csv");
    }
    // Gives back the error alone: no value means that the file was shown.
    std::optional<std::string> reveler(const std::string& chemin) {
        return banc.appeler("plugin:systeme|reveler", {{"chemin", chemin}}).erreur;
    }

    // Declared before banc, so destroyed after it: the folders are still there while the core
    // shuts down.
    tarvik::test::DossierTemporaire racine, ailleurs;
    test::BancPlugins banc;
};

TEST_F(Systeme_, OnlyAFileLyingDirectlyInTheProgramsExportsFolderIsShown) {
    // The desktop receives the resolved path, and the temporary folder may itself be reached
    // through a link, so the expected path is resolved too.
    const fs::path fichier = fs::canonical(banc.exports / "inventaire.csv");
    EXPECT_EQ(reveler((banc.exports / "inventaire.csv").string()), std::nullopt);
    // Passes through a subfolder and back: once ".." is resolved, the file does lie directly in
    // the exports.
    EXPECT_EQ(reveler((banc.exports / "sous/../inventaire.csv").string()), std::nullopt);
    EXPECT_EQ(reveler((ailleurs / "lien-entrant.csv").string()), std::nullopt) << "a link to an export shows the export";
    EXPECT_EQ(banc.ouverture->fichiers(), (std::vector<fs::path>{fichier, fichier, fichier}));

    // Refused here are the folder itself, a subfolder, a file one level too deep, the two
    // look-alike folders and the link that leads out.
    for (const fs::path& refuse : {banc.exports, banc.exports / "sous", banc.exports / "sous/plan.txt",
                                   racine / "Exports/plan.txt", banc.exports / "lien-sortant.txt",
                                   ailleurs / "exports/plan.txt"})
        EXPECT_EQ(reveler(refuse.string()), refus_hors_exports) << refuse;
    // Still the three accepted files: no refused path reached the file manager.
    EXPECT_EQ(banc.ouverture->fichiers().size(), 3u);

    // The sentence quotes the path as it was sent, with "sous/.." left in, and not its resolved
    // form.
    const std::string absent = (banc.exports / "sous/../absent.csv").string();
    EXPECT_EQ(reveler(absent), "« " + absent + " » est introuvable.");
    EXPECT_EQ(reveler(""), "«  » est introuvable.");
}

TEST_F(Systeme_, TheCopyRunsTheSameTestThenSaysTheExportIsAlreadyThere) {
    const auto copie = [&](const fs::path& p) {
        return banc.appeler("plugin:systeme|enregistrer_copie", {{"chemin", p.string()}}).erreur;
    };
    // A file that passes the location test is still refused, with the sentence saying it is
    // already there; the other two calls get the same refusals as reveler.
    EXPECT_EQ(copie(banc.exports / "inventaire.csv"), refus_copie_export);
    EXPECT_EQ(copie(ailleurs / "exports/plan.txt"), refus_hors_exports);
    EXPECT_EQ(copie(racine / "rien"), "« " + (racine / "rien").string() + " » est introuvable.");
    EXPECT_TRUE(banc.ouverture->fichiers().empty());
}

TEST_F(Systeme_, AFileManagerThatFailsIsReported) {
    banc.ouverture->echec = "statut de sortie 4";
    EXPECT_EQ(reveler((banc.exports / "inventaire.csv").string()),
              "Le dossier des exports ne s'ouvre pas : statut de sortie 4");
}

TEST_F(Systeme_, ArgumentsAreReadBeforeTheSentences) {
    struct Cas {
        std::string commande;
        json arguments;
        std::optional<std::string> cle;  // an argument error, else the refusal below
        std::string reponse;
    };
    // Rows with a key hold one bad argument; the others are well typed and reach the command's
    // answer. As debut, 4294967295, the largest unsigned 32-bit value, passes while -1 does not. A
    // null format is accepted, and so are argument names the command does not know.
    const Cas cas[] = {
        {"suivi_gps", {{"actif", true}, {"intervalleMs", 1.5}}, "intervalleMs", ""},
        {"suivi_gps", {{"actif", true}, {"intervalleMs", -1}}, "intervalleMs", ""},
        {"suivi_gps", json::object(), "actif", ""},
        {"parler", {{"texte", "a"}, {"debut", -1}}, "debut", ""},
        {"parler", {{"texte", "a"}, {"vitesse", "1"}}, "vitesse", ""},
        {"parler", {{"texte", "a"}, {"morceaux", {"b", 2}}}, "morceaux", ""},
        {"parler", {{"morceaux", {"b"}}}, "texte", ""},
        {"imprimer", json::object(), "titre", ""},
        {"reveler", {{"chemin", 3}}, "chemin", ""},
        {"suivi_gps",
         {{"actif", true}, {"intervalleMs", 5000}, {"distanceMinM", 2.5}, {"arrierePlan", true}, {"titre", "Suivi GPS actif"}},
         std::nullopt, R"({"actif":false,"natif":false})"},
        {"suivi_gps", {{"actif", false}}, std::nullopt, R"({"actif":false,"natif":false})"},
        {"taire", {{"oublier", nullptr}}, std::nullopt, "null"},
        {"taire", json::object(), std::nullopt, "null"},
        {"parler",
         {{"texte", ""}, {"morceaux", {"a", "b"}}, {"langue", "fr"}, {"vitesse", 1}, {"debut", 4294967295LL},
          {"media", {{"chapitres", {0}}}}, {"arretFinChapitre", false}, {"arretDansMs", 60000}, {"voixNaturelle", true}},
         std::nullopt, refus_parler},
        {"imprimer", {{"titre", "Plan"}, {"format", nullptr}, {"paysage", true}}, std::nullopt, refus_imprimer},
        {"position", {{"n'importe", 1}}, std::nullopt, refus_position},
        {"reglages_voix", {{"x", 1}}, std::nullopt, refus_reglages_voix},
    };
    for (const Cas& k : cas) {
        const std::string nom = "plugin:systeme|" + k.commande;
        const auto r = banc.appeler(nom, k.arguments);
        // Without an expected key, the error is compared if there is one and the result text
        // otherwise, so one column serves refusals and plain answers.
        if (k.cle) EXPECT_TRUE(test::erreur_d_argument(r, *k.cle, nom)) << nom << " " << k.arguments.dump();
        else EXPECT_EQ(r.erreur ? *r.erreur : r.texte, k.reponse) << nom << " " << k.arguments.dump();
    }
}

TEST_F(Systeme_, TheFolderChooserAnswersThePathOrNullAndNeedsAWindow) {
    banc.vues->dossier_choisi = "/home/lea/Cartes";
    EXPECT_EQ(banc.appeler("plugin:systeme|choisir_dossier").texte, R"("/home/lea/Cartes")");
    // An empty choice stands for a chooser closed without a folder; it is answered with null, not
    // with an error, and still counts as a choice below.
    banc.vues->dossier_choisi.reset();
    EXPECT_EQ(banc.appeler("plugin:systeme|choisir_dossier").texte, "null");
    EXPECT_EQ(banc.vues->choix(), 2);

    // The bench always has views, so the case without a window needs a core of its own, and the
    // call is posted by hand.
    Noyau noyau(nullptr, "cle");
    preparer_plugin_systeme(noyau, nullptr, {banc.ouverture, nullptr, [] { return fs::path("/nulle-part"); }});
    auto r = std::make_shared<test::RepondeurEnregistreur>();
    noyau.poster({"cle", "interface://app/index.html", "main", test::appel_json("plugin:systeme|choisir_dossier", json::object(), r)});
    ASSERT_TRUE(r->attendre());
    EXPECT_EQ(r->erreur(), refus_choisir_dossier);
}

// Without a file manager on the bus, the folder goes to xdg-open, whose
// failure and exit status come back instead of a success.
TEST(OuvertureXdgDossier, WithoutAFileManagerTheOpenersFailureIsReported) {
    tarvik::test::DossierTemporaire dossier;
    const auto fichier = dossier.ecrire("exports/plan.txt", "x");
    // The address names a socket that was never created, so the connection to the bus fails and
    // the opener's turn comes.
    const std::string sans_bus = "unix:path=" + (dossier / "aucun-bus").string();
    // Writes a script that notes its argument count and then each argument in a file named after
    // itself, such as bin/ouvre.args, and ends with the given status.
    const auto ouvreur = [&](const std::string& nom, int statut) {
        const auto p = dossier.ecrire("bin/" + nom, "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > \"$0.args\"\nexit " +
                                                        std::to_string(statut) + "\n");
        fs::permissions(p, fs::perms::owner_all);
        return ouverture_du_systeme(p.string(), sans_bus);
    };
    ouvreur("ouvre", 0)->montrer_fichier(fichier);
    // One argument, and it is the folder holding the file rather than the file itself.
    EXPECT_EQ(tarvik::test::lire_texte(dossier / "bin/ouvre.args"), "1\n" + fichier.parent_path().string() + "\n");
    try {
        ouvreur("echoue", 4)->montrer_fichier(fichier);
        ADD_FAILURE() << "an opener ending with status 4 is a failure";
    } catch (const Erreur& e) {
        // Only the part naming the status is looked for; the rest of the sentence is left free.
        EXPECT_NE(std::string(e.what()).find("statut de sortie 4"), std::string::npos) << e.what();
    }
}

}  // namespace
}  // namespace tarvik::app
