/*
 * Checks how the pack catalogue is read from JSON, searched, matched to a territory and turned
 * into a server address. The tests of the reader feed it small texts, mostly built by one helper,
 * and compare the resulting records or the message of the refusal. The lookup, territory and
 * address tests skip the reader and fill the structures by hand. The last test reads the catalogue
 * built into the program and holds its data to rules the reader does not state, so an edit to that
 * data alone can make it fail. It also needs Python and a shell.
 */
#include "app/packs/catalogue.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "app/mises_a_jour/paquet.h"
#include "moteur/commun/erreur.h"
#include "tests/kit/kit.h"
#include "tests/kit/outils_externes.h"

namespace tarvik::app {
namespace {

namespace fs = std::filesystem;
using test::message_de;
using test::sans_erreur;

// A catalogue whose one pack (and one kit) is `pack` (`terminal`).
std::string catalogue_avec(const std::string& pack,
                           const std::string& terminal = R"({"id": "k", "nom": "K", "resume": "R", "contenu": []})") {
    // Both arguments are pasted in as they are, so each must be a whole JSON value. The default
    // kit holds just the required keys, which keeps a test about packs from failing on its kit.
    return R"({"format": 1, "adresse": "", "exclus_diffusion_commerciale": [], "packs": [)" + pack +
           R"(], "terminaux": [)" + terminal + "]}";
}

TEST(CataloguePacks, AbsentKeysTakeTheirDefaultsAndUnknownKeysAreSkipped) {
    // A null here must read like an absent key for the two optional fields. The unknown key holds
    // an object with an array inside, so skipping it means stepping over a whole nested value.
    const Catalogue c = lire_catalogue(catalogue_avec(
        R"({"id": "p", "nom": "P", "categorie": "C", "resume": "R", "memoire_min_go": null, "territoire": null,
            "plus_tard": {"n'importe": [1, "quoi"]}})"));
    ASSERT_EQ(c.packs.size(), 1u);
    const Pack& p = c.packs[0];
    EXPECT_EQ(p.octets, 0u);
    EXPECT_FALSE(p.gratuit || p.fonction || p.bientot || p.composant || p.retire);
    EXPECT_TRUE(p.contenu.empty() && p.temoins.empty() && p.complements.empty() && p.inclut.empty() &&
                p.avec.empty() && p.themes.empty() && p.aussi.empty());
    EXPECT_EQ(p.memoire_min_go, std::nullopt);
    EXPECT_EQ(p.territoire, std::nullopt);
    EXPECT_TRUE(c.serveurs.empty());
    ASSERT_EQ(c.terminaux.size(), 1u);
    EXPECT_TRUE(c.terminaux[0].liens.empty());
    EXPECT_EQ(c.terminaux[0].territoire, std::nullopt);
}

TEST(CataloguePacks, BadRecordsAreRefusedNamingTheKey) {
    const std::string base = R"("id": "p", "nom": "P", "categorie": "C", "resume": "R")";
    // The added text must begin with a comma, since it follows the four required keys. Repeating
    // one of those four is how the duplicate « nom » case is made.
    const auto pack = [&](const std::string& plus) { return catalogue_avec("{" + base + plus + "}"); };
    struct Cas {
        std::string texte;
        const char* attendu;  // a piece of the message, or none: the text reads
    };
    // The first two numbers are the largest that 64 and 32 unsigned bits can hold and must be
    // read; 4294967296, one more than the second, is refused. A record with a missing key is named
    // by its id, or by its position counted from 1 when the id itself is missing.
    const Cas cas[] = {
        {pack(R"(, "octets": 18446744073709551615, "memoire_min_go": 4294967295)"), nullptr},
        {pack(R"(, "octets": -1)"), "« octets »"},
        {pack(R"(, "octets": 1.5)"), "« octets »"},
        {pack(R"(, "octets": "12")"), "« octets »"},
        {pack(R"(, "memoire_min_go": 4294967296)"), "« memoire_min_go »"},
        {pack(R"(, "memoire_min_go": -6)"), "« memoire_min_go »"},
        {pack(R"(, "gratuit": "oui")"), "« gratuit »"},
        {pack(R"(, "temoins": ["a", 2])"), "« temoins »"},
        {pack(R"(, "temoins": null)"), "« temoins »"},
        {pack(R"(, "territoire": 3)"), "« territoire »"},
        {pack(R"(, "nom": "encore")"), "« nom » en double"},
        {catalogue_avec(R"({"id": "p", "categorie": "C", "resume": "R"})"), "pack « p » : clé « nom » absente"},
        {catalogue_avec(R"({"nom": "P", "categorie": "C", "resume": "R"})"), "pack n° 1 : clé « id » absente"},
        {catalogue_avec("{" + base + "}", R"({"id": "k", "nom": "K", "resume": "R"})"), "« contenu » absente"},
        {catalogue_avec("{" + base + "}", R"({"id": "k", "nom": "K", "resume": "R", "contenu": [],
                                            "liens": [{"libelle": "L"}]})"),
         "« adresse » absente"},
        {R"({"adresse": "", "exclus_diffusion_commerciale": [], "packs": []})", "« terminaux » absente"},
        {R"({"adresse": "", "packs": [], "terminaux": []})", "« exclus_diffusion_commerciale » absente"},
        {R"({"adresse": 1, "exclus_diffusion_commerciale": [], "packs": [], "terminaux": []})", "« adresse »"},
        {R"({"adresse": "", "adresse": "", "exclus_diffusion_commerciale": [], "packs": [], "terminaux": []})",
         "« adresse » en double"},
        {R"({"adresse": "", "serveurs": {"us": 1}, "exclus_diffusion_commerciale": [], "packs": [], "terminaux": []})",
         "« serveurs »"},
        {"[]", "catalogue : objet attendu"},
    };
    for (const Cas& c : cas) {
        // A reading that succeeds yields sans_erreur, which lets one loop check both the accepted
        // texts and the refused ones.
        const std::string message = message_de([&] { lire_catalogue(c.texte); });
        if (!c.attendu)
            EXPECT_EQ(message, sans_erreur) << c.texte;
        else
            EXPECT_NE(message.find(c.attendu), std::string::npos) << c.texte << "\n" << message;
    }
}

// Unlike the keys of the catalogue and of a pack, where a duplicate is refused, a territory given
// twice keeps its last address.
TEST(CataloguePacks, InServersTheLaterOfTwoEntriesWins) {
    const Catalogue c = lire_catalogue(
        R"({"adresse": "a", "serveurs": {"us": "premier", "uk": "b", "us": "second"},
            "exclus_diffusion_commerciale": ["x"], "packs": [], "terminaux": []})");
    EXPECT_EQ(c.serveurs, (std::map<std::string, std::string>{{"uk", "b"}, {"us", "second"}}));
}

TEST(CataloguePacks, LookupTakesTheFirstPackOfAnIdAndNamesAnUnknownOne) {
    Catalogue c;
    c.packs = {Pack{.id = "a", .nom = "premier"}, Pack{.id = "a", .nom = "second"}, Pack{.id = "b"}};
    EXPECT_EQ(trouver_pack(c.packs, "a").nom, "premier");
    // Comparing addresses shows that the result refers to the element in the vector and is no
    // copy, so it must not be used after the vector is changed or destroyed.
    EXPECT_EQ(&trouver_pack(c.packs, "b"), &c.packs[2]);
    EXPECT_EQ(message_de([&] { trouver_pack(c.packs, "A"); }), "pack inconnu : A");
    // The line break comes out as U+FFFD, so an odd id cannot split the message over two lines.
    EXPECT_EQ(message_de([&] { trouver_pack(c.packs, "a\nb"); }), "pack inconnu : a\uFFFDb");
}

TEST(CataloguePacks, TerritoryOfAPack) {
    const Pack france{.id = "f"};
    // A pack without a territory counts as "fr". Setting one replaces that default, so this pack
    // is refused for "fr", while aussi adds to whichever territory applies, as the next pack
    // shows.
    const Pack us_et_uk{.id = "u", .territoire = "us", .aussi = {"uk"}};
    const Pack france_et_us{.id = "fu", .aussi = {"us"}};
    EXPECT_TRUE(pack_du_territoire(france, "fr"));
    EXPECT_FALSE(pack_du_territoire(france, "us"));
    EXPECT_TRUE(pack_du_territoire(us_et_uk, "us"));
    EXPECT_TRUE(pack_du_territoire(us_et_uk, "uk"));
    EXPECT_FALSE(pack_du_territoire(us_et_uk, "fr"));
    EXPECT_TRUE(pack_du_territoire(france_et_us, "us"));
}

// The order is the address supplied by the caller, the entry of the caller's territory, the entry
// of the pack's territory, then the catalogue's default. The choice is made on text trimmed of
// blanks; trailing slashes go afterwards, so an address made of slashes is chosen and ends up
// empty instead of passing to the next source.
TEST(CataloguePacks, ServerAddressPreferenceOrder) {
    Catalogue c;
    c.adresse = " https://defaut.exemple/ ";
    c.serveurs = {{"us", "https://us.exemple//"}, {"uk", " \t "}};
    const Pack francais{.id = "f"};
    const Pack americain{.id = "a", .territoire = "us"};
    struct Cas {
        std::string fournie, territoire;
        const Pack* pack;
        std::string attendue;
    };
    // A non-breaking space counts as blank too, so the second case falls through to the default
    // address.
    const Cas cas[] = {
        {"  https://choisi.exemple///  ", "fr", &francais, "https://choisi.exemple"},
        {" \u00a0 ", "fr", &francais, "https://defaut.exemple"},
        {"", "us", &francais, "https://us.exemple"},
        {"", "us", &americain, "https://us.exemple"},
        // "uk" has a blank entry: passed over, then the pack's own territory.
        {"", "uk", &americain, "https://us.exemple"},
        {"", "uk", &francais, "https://defaut.exemple"},
        // Only slashes: chosen, then emptied: no server.
        {"///", "fr", &francais, ""},
    };
    for (const Cas& k : cas)
        EXPECT_EQ(url_serveur_packs(c, k.fournie, k.territoire, *k.pack), k.attendue) << k.fournie << " " << k.territoire;

    // Trimmed, this leaves "//", then nothing. "fr" has no entry and the entry of "uk" is blank,
    // so both fall back on this default and have no server, while "us" still has its own.
    c.adresse = "  //  ";
    EXPECT_EQ(url_serveur_packs(c, "", "fr", francais), "") << "no server";
    EXPECT_FALSE(serveur_pour_territoire(c, "fr"));
    EXPECT_FALSE(serveur_pour_territoire(c, "uk"));
    EXPECT_TRUE(serveur_pour_territoire(c, "us"));
    c.adresse = "/";
    c.serveurs.clear();
    EXPECT_EQ(url_serveur_packs(c, "", "uk", americain), "");
}

TEST(CataloguePacks, TheBuiltInCatalogueReadsAndItsPathsStayInThePackArea) {
    const Catalogue c = lire_catalogue_integre();
    ASSERT_FALSE(c.packs.empty());
    // Python's own reader takes the same text.
    test::DossierTemporaire dossier;
    const fs::path copie = dossier.ecrire("packs.json", texte_catalogue_integre());
    // json.tool exits with a non-zero code on text it cannot parse, so the exit code is the whole
    // check and the output is thrown away.
    EXPECT_EQ(test::lancer(test::programme_python() + " -m json.tool " + test::guillemets(copie.string()) + " > /dev/null").code, 0);
    const RacinesPaquet racines{"/racine", "/racine/donnees"};
    std::set<std::string> ids, territoires;
    for (const Pack& p : c.packs) {
        // The lookup stops at the first pack of an id, so a second one with the same id could not
        // be found by it.
        EXPECT_TRUE(ids.insert(p.id).second) << "id given twice: " << p.id;
        territoires.insert(p.territoire.value_or("fr"));
        // A pack's manifest would write them: the package path policy must let it, under donnees/.
        for (const auto& liste : {p.temoins, p.complements})
            for (const std::string& chemin : liste)
                EXPECT_EQ(message_de([&] {
                              // This check sits inside the lambda so that a refusal thrown by the
                              // policy becomes a message printed with the pack and its path, and
                              // the loop goes on to the next.
                              EXPECT_EQ(politique_chemins_paquet(racines, "donnees/" + chemin), racines.donnees / chemin);
                          }),
                          sans_erreur)
                    << p.id << " : " << chemin;
        // A data pack shows itself by one to three witnesses; bundles and feature packs by none.
        if (p.inclut.empty() && !p.fonction)
            EXPECT_TRUE(p.temoins.size() >= 1 && p.temoins.size() <= 3) << p.id;
        else
            EXPECT_TRUE(p.temoins.empty()) << p.id;
        // The ids that a pack refers to must exist in the same catalogue; chercher_pack answers a
        // null pointer for an unknown one.
        for (const auto& liste : {p.inclut, p.avec})
            for (const std::string& autre : liste) EXPECT_NE(chercher_pack(c.packs, autre), nullptr) << p.id;
        EXPECT_EQ(p.octets, 0u) << "no size until a pack server publishes it: " << p.id;
    }
    // The set is exact: a pack for a new territory, or the loss of the last pack of one, has to be
    // matched here.
    EXPECT_EQ(territoires, (std::set<std::string>{"fr", "uk", "us"}));
}

}  // namespace
}  // namespace tarvik::app
