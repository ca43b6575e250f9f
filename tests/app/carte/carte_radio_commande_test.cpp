// The radio map and the spots as a shell script drives them: tarvik-commande
// over a data root whose vault keeps its key in a file ("fichier"), so that
// the household database and the radio folder open without a keychain. The
// spot rows are read back with the sqlcipher shell under the database key;
// the radio map's store is read back by a second run from the radio folder.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/coffre/coffre.h"
#include "moteur/chiffrement/bases_chiffrees.h"
#include "tests/kit/chemins.h"
#include "tests/kit/kit.h"
#include "tests/kit/outils_externes.h"
#include "tests/moteur/foyer/aide_foyer.h"

namespace tarvik::app {
namespace {

using nlohmann::json;
using tarvik::test::guillemets;

// A data root on disk that several program runs share: each call of lancer starts a new process,
// so what a later run sees must have been stored in this folder. The members declared last are
// built first, so the constructor can already write into racine.
struct Racine {
    Racine() {
        Enregistre e;
        e.identifiant = "0123456789abcdef";
        e.scelle.protection = ModeProtection::fichier;
        std::filesystem::create_directories(racine / "donnees");
        ecrire_coffre(racine / "donnees", e);
        // Gives 32 distinct bytes, from 3 up to 31 * 7 + 3 = 220. They are written to the key file
        // and also kept in cle, so that sqlcipher() can open the same database from outside the
        // program.
        for (std::size_t k = 0; k < 32; ++k) cle.push_back(static_cast<char>(k * 7 + 3));
        racine.ecrire("donnees/coffre.cle", cle);
    }
    // One run; each argument pair is a command and its JSON.
    tarvik::test::Sortie lancer(const std::vector<std::pair<std::string, json>>& commandes) {
        // Builds one command line with the root first, then name and JSON in turn. Each JSON text
        // is quoted because its quotes, spaces and braces would otherwise be read by the shell.
        std::string ligne = tarvik::test::programme_commande() + " --racine " + guillemets(racine.chemin().string());
        for (const auto& [nom, arguments] : commandes) ligne += " " + nom + " " + guillemets(arguments.dump());
        // The qualified name is needed, as this member hides the kit's function of the same name.
        // Dropping the error stream keeps the output to the replies.
        return tarvik::test::lancer(ligne + " 2>/dev/null");
    }
    // Expects success and returns one element per output line, so replies can be indexed in the
    // order of the commands. Text after the last line break would be left out: "1\n2\n" gives two
    // elements.
    std::vector<std::string> lignes(const std::vector<std::pair<std::string, json>>& commandes) {
        const auto s = lancer(commandes);
        EXPECT_EQ(s.code, 0) << s.texte;
        std::vector<std::string> v;
        for (std::size_t debut = 0, fin; (fin = s.texte.find('\n', debut)) != std::string::npos; debut = fin + 1)
            v.push_back(s.texte.substr(debut, fin - debut));
        return v;
    }
    // Runs one command that must fail with exit code 1. The message is taken from the first line
    // of standard output, since lancer discards the error stream.
    std::string erreur(const std::string& nom, const json& arguments) {
        const auto s = lancer({{nom, arguments}});
        EXPECT_EQ(s.code, 1) << s.texte;
        return s.texte.substr(0, s.texte.find('\n'));
    }
    // The key must be given before any statement that reads the database. The shell answers it
    // with "ok", which is why expected outputs start with that line; list mode puts | between
    // columns.
    std::string sqlcipher(const std::string& sql) {
        Cle32 k;
        std::copy(cle.begin(), cle.end(), reinterpret_cast<char*>(k.data()));
        return foyer::test::sqlcipher(racine / "donnees/foyer/foyer.sqlite",
                                      "PRAGMA key = \"" + chiffrement::cle_sqlcipher_hex(k) + "\";\n.mode list\n" + sql,
                                      racine);
    }
    tarvik::test::DossierTemporaire racine;
    std::string cle;
};

// etat and gravite are json rather than strings so that a test can send null, a blank or a value.
json contribution(const char* cle, const char* genre, json etat, json gravite, const char* texte) {
    return {{"cleSpot", cle}, {"genre", genre}, {"etat", etat}, {"gravite", gravite}, {"texte", texte}};
}

TEST(CarteRadioCommande, SpotsLusAuShellSqlcipher) {
    tarvik::test::exiger_sqlcipher();
    Racine r;
    // One run, with replies indexed from 0 in this order. The key radio:7 is subscribed twice with
    // different values, and local:3 is unsubscribed after it has received a contribution.
    const auto sorties = r.lignes({
        {"abonner_spot", {{"cleSpot", "radio:7"}, {"nom", "Puits"}, {"categorie", "eau"}}},
        {"marquer_spot_vu", {{"cleSpot", "radio:7"}}},
        {"abonner_spot", {{"cleSpot", "local:3"}, {"nom", "Abri"}, {"categorie", "abri"}}},
        {"abonner_spot", {{"cleSpot", "radio:7"}, {"nom", "Puits du bas"}, {"categorie", "danger"}}},
        {"contribuer_spot_local", contribution("radio:7", "resolu", nullptr, nullptr, "")},
        {"contribuer_spot_local", contribution("radio:7", "observation", "  ", "elevee", "  sec  ")},
        {"contribuer_spot_local", contribution("local:3", "confirmation", nullptr, "  ", "")},
        {"desabonner_spot", {{"cleSpot", "local:3"}}},
        {"marquer_spot_vu", {{"cleSpot", "inconnu"}}},
        {"abonnements_spots", json::object()},
        {"contributions_locales_spots", json::object()},
    });
    ASSERT_EQ(sorties.size(), 11u);
    // A contribution's reply is its new id.
    EXPECT_EQ(sorties[4], "1");
    EXPECT_EQ(sorties[5], "2");
    const json abonnements = json::parse(sorties[9]);
    // The second subscription to radio:7 updated its row instead of adding one, local:3 is gone,
    // and marking an unknown key as seen created nothing.
    ASSERT_EQ(abonnements.size(), 1u);
    EXPECT_EQ(abonnements[0]["nom"], "Puits du bas");
    EXPECT_EQ(abonnements[0]["categorie"], "danger");
    // These times come from the real clock and may fall in the same millisecond, so equality has
    // to be allowed.
    EXPECT_GE(abonnements[0]["vu_le_ms"], abonnements[0]["abonne_le_ms"]);
    // Checked on the raw text because json::parse sorts the keys, which would hide the order in
    // which they were written.
    EXPECT_EQ(sorties[9].find(R"([{"cle_spot":"radio:7","nom":)"), 0u);
    const json contributions = json::parse(sorties[10]);
    ASSERT_EQ(contributions.size(), 3u) << "unsubscribing keeps the contributions";
    // Contributions are listed oldest first, so the last one sent is at index 2. A blank etat
    // comes back as null, and the text is trimmed.
    EXPECT_EQ(contributions[2]["cle_spot"], "local:3");
    EXPECT_EQ(contributions[1]["etat"], json(nullptr));
    EXPECT_EQ(contributions[1]["texte"], "sec");
    EXPECT_EQ(contributions[0]["auteur"], "") << "no call sign set";

    // An alert with neither text nor state is refused, although resolu and confirmation were
    // accepted above with an empty text. The three rows read below also show that this refusal
    // stored nothing.
    EXPECT_EQ(r.erreur("contribuer_spot_local", contribution("radio:7", "alerte", nullptr, nullptr, " ")),
              "Ajoutez un commentaire ou précisez un changement d'état.");
    // As stored: keys and states untouched, blanks as NULL, the seen time kept
    // from the first subscription's, then moved on by the later call.
    EXPECT_EQ(r.sqlcipher("SELECT cle_spot, nom, categorie, vu_le_ms >= abonne_le_ms FROM spot_abonnements;\n"
                          "SELECT id, cle_spot, auteur, genre, quote(etat), quote(gravite), texte FROM spot_contributions"
                          " ORDER BY id;\n"),
              "ok\nradio:7|Puits du bas|danger|1\n"
              "1|radio:7||resolu|NULL|NULL|\n"
              "2|radio:7||observation|NULL|'elevee'|sec\n"
              "3|local:3||confirmation|NULL|NULL|\n");
}

TEST(CarteRadioCommande, SpotsMemeInstantParIdEtVuNeReculePas) {
    tarvik::test::exiger_sqlcipher();
    Racine r;
    ASSERT_EQ(r.lignes({{"abonner_spot", {{"cleSpot", "a"}, {"nom", ""}, {"categorie", ""}}}}).size(), 1u);
    // Sets times that the commands could not produce on demand: a seen time far in the future for
    // a, an old one for z, and two contributions with the same time. "deux" goes in before "un",
    // so sorting by text would reverse them.
    r.sqlcipher("UPDATE spot_abonnements SET vu_le_ms = 9000000000000, abonne_le_ms = 5;\n"
                "INSERT INTO spot_contributions (cle_spot, texte, le_ms) VALUES ('b', 'deux', 10), ('b', 'un', 10);\n"
                "INSERT INTO spot_abonnements (cle_spot, abonne_le_ms, vu_le_ms) VALUES ('z', 6, 6);\n");
    const auto sorties = r.lignes({{"marquer_spot_vu", {{"cleSpot", "a"}}},
                                   {"marquer_spot_vu", {{"cleSpot", "z"}}},
                                   {"abonnements_spots", json::object()},
                                   {"contributions_locales_spots", json::object()}});
    ASSERT_EQ(sorties.size(), 4u);
    const json a = json::parse(sorties[2]);
    // Sorted by abonne_le_ms: 6 comes before 5, although a has by far the later seen time.
    EXPECT_EQ(a[0]["cle_spot"], "z") << "newest subscription first";
    EXPECT_GT(a[0]["vu_le_ms"], 6) << "moved on to now";
    EXPECT_EQ(a[1]["vu_le_ms"], 9000000000000) << "a later seen time is not moved back";
    const json k = json::parse(sorties[3]);
    // With le_ms equal at 10, the lower id comes first.
    EXPECT_EQ(k[0]["texte"], "deux");
    EXPECT_EQ(k[1]["texte"], "un");
}

TEST(CarteRadioCommande, CarteRadioRelueApresRedemarrage) {
    Racine r;
    // Seven attributes, one of them blank: the blank must be dropped and the other six kept in
    // order.
    const json infos = {{"etat", "partiel"}, {"attributs", {"a", " ", "b", "c", "d", "e", "f"}}};
    // Latitude -90 and longitude 180 lie exactly on the limits and must be accepted.
    const auto point = r.lignes({{"partager_point_radio", {{"nom", "Puits"}, {"note", "au fond"}, {"categorie", "eau"},
                                                           {"latitude", -90}, {"longitude", 180}, {"infos", infos},
                                                           {"remplace", nullptr}}}});
    ASSERT_EQ(point.size(), 1u);
    // The reply is a JSON string, so it is parsed to get the bare id that later commands take.
    const std::string p = json::parse(point[0]);
    // One character more than is kept: the name is expected back as 60 characters followed by an
    // ellipsis.
    const std::string nom(61, 'z');
    // The leading plus sign in the last command must be accepted as part of a valid id.
    const auto suite = r.lignes({
        {"partager_zone_radio",
         {{"nom", nom}, {"categorie", "repli"}, {"sommets", {{48, 2}, {48.1, 2}, {48.1, 2.1}}}, {"remplace", nullptr}}},
        {"contribuer_objet_radio", {{"id", p}, {"genre", "confirmation"}, {"etat", nullptr}, {"gravite", nullptr}, {"texte", ""}}},
        {"confirmer_objet_radio", {{"id", "+" + p}}},
    });
    ASSERT_EQ(suite.size(), 3u);
    const std::string z = json::parse(suite[0]);
    // The zone exists and is listed further down, yet confirming it gets the same answer as an
    // unknown id, so this message alone does not prove that an object is absent.
    EXPECT_EQ(r.erreur("confirmer_objet_radio", {{"id", z}}), "Point ou zone introuvable.");
    // Just past the limit, and the message must show the number in full: rounded to 90, it would
    // look like a valid value.
    EXPECT_EQ(r.erreur("partager_point_radio", {{"nom", "P"}, {"note", ""}, {"categorie", ""}, {"latitude", 90.0000001},
                                                {"longitude", 2}, {"infos", nullptr}, {"remplace", nullptr}}),
              "Coordonnées hors limites : 90.0000001, 2");
    EXPECT_EQ(r.erreur("retirer_objet_radio", {{"id", "4 2"}}), "Identifiant invalide : 4 2");
    // The id has 2,301 characters and its fault is at the very end. The message quotes the first
    // 40 and an ellipsis, so its length does not grow with the input.
    EXPECT_EQ(r.erreur("partager_zone_radio", {{"nom", "Z"},
                                               {"categorie", "repli"},
                                               {"sommets", {{48, 2}, {48.1, 2}, {48.1, 2.1}}},
                                               {"remplace", std::string(2'300, '7') + "x"}}),
              "Identifiant invalide : " + std::string(40, '7') + "…");

    // A second run reads the store back from the radio folder.
    const auto liste = r.lignes({{"objets_radio", json::object()}});
    ASSERT_EQ(liste.size(), 1u);
    // ordered_json keeps the keys as written, so comparing vues with cles below checks their order
    // as well as their names.
    const auto objets = nlohmann::ordered_json::parse(liste[0]);
    ASSERT_EQ(objets.size(), 2u);
    const std::vector<std::string> cles{"id", "forme", "categorie", "nom", "note", "coordonnees", "de", "le_ms",
                                        "en_attente", "profils", "signale_le_ms", "confirme", "infos",
                                        "contributions", "derniere_activite_ms"};
    for (const auto& o : objets) {
        std::vector<std::string> vues;
        for (const auto& [k, v] : o.items()) vues.push_back(k);
        EXPECT_EQ(vues, cles);
        // The loop does not rely on the order of the list: the id tells the zone, and the other
        // object must be the point.
        if (o["id"] == z) {
            EXPECT_EQ(o["nom"], std::string(60, 'z') + "…");
            EXPECT_TRUE(o["infos"].is_null());
        } else {
            // A point's position is a list holding one latitude and longitude pair.
            EXPECT_EQ(o["coordonnees"], nlohmann::ordered_json({{-90.0, 180.0}}));
            EXPECT_EQ(o["infos"]["attributs"], nlohmann::ordered_json({"a", "b", "c", "d", "e", "f"}));
            EXPECT_EQ(o["infos"]["etat"], "partiel");
            EXPECT_EQ(o["contributions"].size(), 1u);
            EXPECT_EQ(o["en_attente"], true);
        }
    }
    // Withdrawn twice: null both times, then nothing listed under it.
    const auto retraits = r.lignes({{"retirer_objet_radio", {{"id", p}}}, {"retirer_objet_radio", {{"id", p}}},
                                    {"objets_radio", json::object()}});
    ASSERT_EQ(retraits.size(), 3u);
    EXPECT_EQ(retraits[0], "null");
    EXPECT_EQ(retraits[1], "null");
    // The zone is what remains. Withdrawing the point again was accepted, but contributing to it
    // is refused as not found.
    EXPECT_EQ(json::parse(retraits[2]).size(), 1u);
    EXPECT_EQ(r.erreur("contribuer_objet_radio", {{"id", p}, {"genre", "resolu"}, {"etat", nullptr}, {"gravite", nullptr}, {"texte", ""}}),
              "Point ou zone introuvable.");
}

}  // namespace
}  // namespace tarvik::app
