/*
 * Checks the terrain plugin's commands along the path a call takes: the argument types, then the
 * value itself, then the action or a fixed refusal. Calls posted through the bench end in
 * recording doubles, which tell whether an address or a zoom got out. Two tests build a core of
 * their own, one without a view and one with the system's real opener, for which a script placed
 * first on PATH stands in for xdg-open.
 */
#include <stdlib.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "app/plateforme/ouverture.h"
#include "tests/app/plugins/banc_plugins.h"
#include "tests/kit/kit.h"

namespace tarvik::app {
namespace {

using nlohmann::json;

// The framework builds a new fixture for each test, so the recorded addresses and zoom start empty
// each time.
class Terrain : public ::testing::Test {
protected:
    test::BancPlugins banc;
};

TEST_F(Terrain, MistypedOrOutOfRangeArgumentsStopBeforeAnyWork) {
    struct Cas {
        std::string commande;
        json arguments;
        std::string cle;
    };
    // The lists hold signed 32-bit numbers and one bad entry spoils the whole list: 25 is fine,
    // but 2147483648 is one above the range, as -2147483649 is one below. A percentage of 70000 is
    // refused outright, whereas 250 is taken and capped by the zoom test further down. A phone
    // number sent as a JSON number is refused too.
    const Cas cas[] = {
        {"taille_texte", {{"pourcent", -5}}, "pourcent"},
        {"taille_texte", {{"pourcent", 12.5}}, "pourcent"},
        {"taille_texte", {{"pourcent", 70000}}, "pourcent"},
        {"taille_texte", json::object(), "pourcent"},
        {"configurer", {{"codes", {25, 2147483648LL}}, {"assistant", json::array()}, {"radio", json::array()}}, "codes"},
        {"configurer", {{"codes", json::array()}, {"assistant", {-2147483649LL}}, {"radio", json::array()}}, "assistant"},
        {"configurer", {{"codes", json::array()}, {"assistant", json::array()}, {"radio", {1.5}}}, "radio"},
        {"raccourcis_dictee", {{"actif", "oui"}}, "actif"},
        {"composer", json::object(), "numero"},
        {"composer", {{"numero", 112}}, "numero"},
        {"ouvrir_lien", {{"adresse", nullptr}}, "adresse"},
        {"luminosite", {{"valeur", "0.5"}}, "valeur"},
    };
    for (const Cas& k : cas) {
        const auto r = banc.appeler("plugin:terrain|" + k.commande, k.arguments);
        EXPECT_TRUE(test::erreur_d_argument(r, k.cle, "plugin:terrain|" + k.commande))
            << k.commande << " " << k.arguments.dump() << " -> " << r.erreur.value_or(r.texte);
    }
    EXPECT_FALSE(banc.vues->zoom()) << "no argument error may reach the view";
    EXPECT_TRUE(banc.ouverture->adresses().empty());
}

TEST_F(Terrain, PhoneOnlyCommandsReadTheirArgumentsThenRefuse) {
    struct Cas {
        std::string commande;
        json arguments;
        std::string phrase;
    };
    // Well-typed counterparts of the table above: 2147483647 is the largest value a list takes,
    // and a brightness may be whole or fractional. The values are not judged further, since -1
    // meets the same refusal as 0.0125.
    const Cas cas[] = {
        {"configurer", {{"codes", {25, -3}}, {"assistant", json::array()}, {"radio", {2147483647}}}, refus_pont_appareil},
        {"apprendre", json::object(), refus_pont_appareil},
        {"luminosite", {{"valeur", -1}}, refus_pont_appareil},
        {"luminosite", {{"valeur", 0.0125}}, refus_pont_appareil},
        {"vibrer", {{"effet", "sos"}}, refus_pont_appareil},
        {"raccourcis_dictee", {{"actif", false}}, refus_raccourcis_dictee},
        {"regler_mode_dedie", {{"action", ""}}, refus_mode_dedie},
        {"regler_mode_dedie", {{"action", "activer"}}, refus_mode_dedie},
    };
    for (const Cas& k : cas)
        EXPECT_EQ(banc.appeler("plugin:terrain|" + k.commande, k.arguments).erreur, k.phrase) << k.commande;
    // These three answer instead of refusing, with null or with an object whose one field is null;
    // an argument they do not know is ignored.
    EXPECT_EQ(banc.appeler("plugin:terrain|ecran_allume", {{"actif", true}}).texte, "null");
    EXPECT_EQ(banc.appeler("plugin:terrain|prendre_dictee").texte, R"({"cible":null})");
    EXPECT_EQ(banc.appeler("plugin:terrain|reseau_telephone", {{"extra", 1}}).texte, R"({"reseau":null})");
}

TEST_F(Terrain, DiallingValidatesTheNumberFirst) {
    // Valid numbers are refused as well, but with the sentence about dialling, which shows that
    // they passed the check on the number. The last one has 20 characters, the longest accepted.
    for (const std::string numero : {"112", "+33612345678", "*#06#", "12345678901234567890"})
        EXPECT_EQ(banc.appeler("plugin:terrain|composer", {{"numero", numero}}).erreur, refus_composer) << numero;
    // These stop at the number itself: 21 characters, spaces, a hyphen, a letter, and digits that
    // are not ASCII.
    for (const std::string numero : {"", "123456789012345678901", "06 12 34", "06-12", "١١٢", "11a"})
        EXPECT_EQ(banc.appeler("plugin:terrain|composer", {{"numero", numero}}).erreur, refus_numero) << numero;
}

TEST_F(Terrain, OnlyHttpsAddressesWithoutSpacesOrControlsOpen) {
    for (const std::string adresse :
         {"http://exemple.org/", "HTTPS://exemple.org/", "Https://exemple.org", "/guides/eau", "https:/", "https://a b",
          "https://a\tb", "https://a\nb", "https://a\u00a0b", "https://a\u2028b", "https://a\u0085b", "https://a\u3000b",
          "https://a\u007fb", " https://a"})
        EXPECT_EQ(banc.appeler("plugin:terrain|ouvrir_lien", {{"adresse", adresse}}).erreur, refus_adresse) << adresse;
    EXPECT_TRUE(banc.ouverture->adresses().empty());

    const std::string bonne = "https://www.gouvernement.fr/risques?page=1#eau";
    EXPECT_EQ(banc.appeler("plugin:terrain|ouvrir_lien", {{"adresse", bonne}}).texte, "null");
    // The address goes out unchanged, query and fragment included.
    EXPECT_EQ(banc.ouverture->adresses(), std::vector<std::string>{bonne});

    banc.ouverture->echec = "No such file or directory";
    EXPECT_EQ(banc.appeler("plugin:terrain|ouvrir_lien", {{"adresse", bonne}}).erreur,
              "Navigateur introuvable : No such file or directory");
}

TEST_F(Terrain, TheTextSizeBecomesTheCallingViewsZoom) {
    // The factor is the percentage divided by 100, held between 0.8 and 2.0: 125 gives 1.25, 50
    // would give 0.5 and rises to 0.8, 250 would give 2.5 and falls to 2.0.
    for (const auto& [pourcent, facteur] : {std::pair{50, 0.8}, {80, 0.8}, {100, 1.0}, {125, 1.25}, {250, 2.0}}) {
        EXPECT_EQ(banc.appeler("plugin:terrain|taille_texte", {{"pourcent", pourcent}}).texte, "null");
        EXPECT_EQ(banc.vues->zoom(), facteur) << pourcent;
    }
}

TEST_F(Terrain, ACoreWithoutAWindowRefusesTheZoom) {
    Noyau noyau(nullptr, "cle");
    // Only the views are missing here; the opener is present, so the refusal comes from the
    // missing view alone.
    preparer_plugin_terrain(noyau, {banc.ouverture, nullptr});
    auto r = std::make_shared<test::RepondeurEnregistreur>();
    noyau.poster({"cle", "interface://app/index.html", "main",
                  test::appel_json("plugin:terrain|taille_texte", {{"pourcent", 100}}, r)});
    ASSERT_TRUE(r->attendre());
    EXPECT_EQ(r->erreur(), "aucune vue web dans ce programme");
}

TEST_F(Terrain, NamesOutsideTheTwelveNeverReachThePlugin) {
    // A capital, an extra letter and a hyphen for an underscore are each enough. The number sent
    // is valid, so a name taken for "composer" would show itself by the dialling refusal instead.
    for (const std::string nom : {"Composer", "composerx", "ouvrir-lien", ""}) {
        const auto r = banc.appeler("plugin:terrain|" + nom, {{"numero", "112"}});
        EXPECT_EQ(r.erreur, "Command plugin:terrain|" + nom + " not allowed by ACL") << nom;
    }
}

// The real opener: the first xdg-open on PATH gets the address as its
// only argument, with no shell to read what the address holds.
TEST(OuvertureXdg, TheAddressIsTheOpenersOnlyArgument) {
    tarvik::test::DossierTemporaire dossier;
    // The script writes to a temporary name and then renames it: the loop below waits for the
    // final name and so never reads a half-written file.
    const auto faux = dossier.ecrire("bin/xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > \"$0.tmp\" && mv \"$0.tmp\" \"$0.args\"\n");
    fs::permissions(faux, fs::perms::owner_all);
    const std::string chemin = std::string(getenv("PATH") ? getenv("PATH") : "");
    // The test's folder comes first so that its xdg-open wins; the rest of PATH stays because the
    // script needs mv.
    setenv("PATH", ((dossier / "bin").string() + ":" + chemin).c_str(), 1);

    // Every piece of this means something to a shell: $(...) and the backquotes would run
    // commands, ${IFS} would become a space, and ; and | would split the line. It has no literal
    // space, so the plugin accepts it.
    const std::string adresse = "https://exemple.org/?q=$(touch${IFS}pris)&r=`id`;x|y'\"";
    Noyau noyau(nullptr, "cle");
    preparer_plugin_terrain(noyau, {ouverture_du_systeme(), nullptr});
    auto r = std::make_shared<test::RepondeurEnregistreur>();
    noyau.poster({"cle", "interface://app/index.html", "main",
                  test::appel_json("plugin:terrain|ouvrir_lien", {{"adresse", adresse}}, r)});
    ASSERT_TRUE(r->attendre());
    EXPECT_EQ(r->texte(), "null") << r->erreur().value_or("");
    const fs::path recu = dossier / "bin/xdg-open.args";
    // The answer may come before the script has finished, so the file is awaited for up to 250
    // turns of 20 ms, about 5 s.
    for (int i = 0; i < 250 && !fs::exists(recu); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(fs::exists(recu));
    EXPECT_EQ(tarvik::test::lire_texte(recu), "1\n" + adresse + "\n");
    // This is the file that touch would have left in the working directory had a shell read the
    // address.
    EXPECT_FALSE(fs::exists("pris"));

    // A program that cannot be started must be reported to the caller as an error carrying the
    // system's own message.
    auto absent = ouverture_du_systeme("xdg-open-absent-ici");
    try {
        absent->ouvrir_adresse(adresse);
        ADD_FAILURE() << "a missing opener must fail";
    } catch (const Erreur& e) {
        EXPECT_STREQ(e.what(), "No such file or directory");
    }
    // The environment belongs to the whole process, so the tests that run later get the former
    // value back.
    setenv("PATH", chemin.c_str(), 1);
}

}  // namespace
}  // namespace tarvik::app
