#include "moteur/foyer/habitations.h"

#include <gtest/gtest.h>

#include "moteur/commun/json_strict.h"
#include "moteur/foyer/ouverture.h"
#include "moteur/foyer/taches.h"
#include "tests/moteur/foyer/aide_foyer.h"

namespace tarvik::foyer {
namespace {

using namespace test;
using nlohmann::json;

// 2024-06-15 12:00 UTC.
constexpr std::int64_t midi_15_juin_2024 = 1718452800000;
const tarvik::test::HorlogeFixe horloge{midi_15_juin_2024};

json maison() {
    return json{{"nom", "Maison"},  {"role", "principal"}, {"commune", "Lyon"},          {"logement", "maison"},
                {"etage", 0},        {"espace_refuge", false}, {"chauffage_combustion", false},
                {"groupe_electrogene", false}, {"expositions", json::array()}, {"notes", ""}};
}

std::string refus(const std::function<void()>& f) {
    try {
        f();
    } catch (const Erreur& e) {
        return e.texte(Langue::francais);
    }
    return "<accepté>";
}

std::int64_t enregistrer(base::Connexion& c, const json& j, const ServicesObjetsLieu* objets = nullptr) {
    return ecrire_habitation(c, habitation_depuis_json(j), objets, horloge);
}

TEST(HabitationJson, DefaultsOmissionsAndOrder) {
    const auto h = habitation_depuis_json(maison());
    EXPECT_EQ(h.id, std::nullopt);
    EXPECT_EQ(h.adresse, "");
    EXPECT_EQ(h.lat, std::nullopt);
    EXPECT_FALSE(h.sous_sol);
    EXPECT_EQ(h.ramonage_le, std::nullopt);
    EXPECT_TRUE(h.amenagement.pieces.empty());
    const auto sortie = habitation_en_json(h);
    EXPECT_FALSE(sortie.contains("toit"));
    EXPECT_EQ(sortie.size(), 32u);
    EXPECT_EQ(sortie.begin().key(), "id");
    EXPECT_EQ(std::prev(sortie.end()).key(), "structures");

    Piece p;
    p.niveau = 0;
    p.usage = "sejour";
    EXPECT_EQ(piece_en_json(p).dump(), R"({"niveau":0,"usage":"sejour","dependance":false,"equipements":[]})");
    p.quantites = {{"b", 1.5}, {"a", 2}};
    p.largeur = 2;
    EXPECT_EQ(piece_en_json(p).dump(),
              R"({"niveau":0,"usage":"sejour","dependance":false,"equipements":[],"quantites":{"a":2.0,"b":1.5},"largeur":2.0})");

    auto j = maison();
    j["toit"] = json::array({{{"equipement", "eolienne"}, {"x", 0.5}, {"y", 0}}});
    const auto avec_toit = habitation_en_json(habitation_depuis_json(j));
    EXPECT_EQ(std::prev(avec_toit.end()).key(), "toit");
}

TEST(HabitationJson, StoredRecordsMayBeArraysOfTheirValues) {
    auto c = ouvrir_base_foyer();
    const auto id = enregistrer(c, maison());
    const auto pieces_lues = [&](const std::string& pieces) {
        c.preparer("UPDATE habitations SET pieces = ?1 WHERE id = ?2").lier(1, pieces).lier(2, id).pas();
        const auto lieu = charger_habitations(c).at(0);
        return lieu.probleme ? "<illisible>" : texte_pieces(lieu.amenagement.pieces);
    };
    EXPECT_EQ(pieces_lues(R"([[1,"wc",false,["eau"],[["eau",0.5,1]],{"eau":2},null,false,"Toilettes","u1"]])"),
              R"([{"niveau":1,"usage":"wc","dependance":false,"equipements":["eau"],"positions":[{"equipement":"eau","x":0.5,"y":1.0}],)"
              R"("quantites":{"eau":2.0},"nom":"Toilettes","uid":"u1"}])");
    EXPECT_EQ(pieces_lues(R"([[0,"wc",false,[],[],{},null,false,"","",false,"",1]])"), "<illisible>");  // 13 values
    EXPECT_EQ(pieces_lues(R"([[0]])"), "<illisible>");  // usage missing
    EXPECT_EQ(pieces_lues(R"([{"niveau":0,"usage":"wc","commentaire":{"a":[1]}}])"),
              R"([{"niveau":0,"usage":"wc","dependance":false,"equipements":[]}])");
    // A text longer than any plan is not parsed.
    std::string long_texte = R"([{"niveau":0,"usage":"wc","nom":")" + std::string(1 << 20, 'n') + R"("}])";
    EXPECT_EQ(pieces_lues(long_texte), "<illisible>");
}

TEST(HabitationJson, MissingAndMistypedFieldsNameThePath) {
    struct Cas {
        std::function<void(json&)> changer;
        const char* attendu;
    };
    const Cas cas[] = {
        {[](json& j) { j.erase("commune"); }, "champ « commune » : champ manquant"},
        {[](json& j) { j["pieces"] = json::array({{{"niveau", 0}}}); }, "champ « pieces[0].usage » : champ manquant"},
        {[](json& j) { j["structures"] = json::array({{{"uid", "s"}, {"genre", "autre"}}}); },
         "champ « structures[0].nature » : champ manquant"},
        {[](json& j) {
             j["pieces"] = json::array({{{"niveau", 0}, {"usage", "wc"}, {"positions", json::array({{{"equipement", "eau"}, {"x", 0}}})}}});
         },
         "champ « pieces[0].positions[0].y » : champ manquant"},
        {[](json& j) { j["etage"] = 1.5; }, "champ « etage » : entier attendu"},
        {[](json& j) { j["expositions"] = "inondation"; }, "champ « expositions » : liste attendue"},
    };
    for (const auto& k : cas) {
        auto j = maison();
        k.changer(j);
        EXPECT_EQ(refus([&] { habitation_depuis_json(j); }), k.attendu);
    }
}

TEST(HabitationEcriture, ChecksRefuseInOrderAndWriteNothing) {
    auto c = ouvrir_base_foyer();
    const json piece = {{"niveau", 0}, {"usage", "sejour"}};
    const auto structure = [](const char* uid, const char* genre, const char* nature, int etages, bool sous_sol,
                              const char* toit) {
        return json{{"uid", uid}, {"genre", genre}, {"nature", nature}, {"etages", etages}, {"sous_sol", sous_sol}, {"toit", toit}};
    };
    const auto pieces = [&](int n, json p) { return json(std::vector<json>(n, p)); };
    json treize = json::array();
    for (int i = 0; i < 13; ++i) treize.push_back(structure(("s" + std::to_string(i)).c_str(), "exterieur", "jardin", 0, false, ""));
    json grenier = {{"niveau", 1}, {"usage", "grenier"}, {"combles", true}};
    const std::string quarante(40, 'e'), quarante_accents = [] { std::string s; for (int i = 0; i < 40; ++i) s += "é"; return s; }();

    struct Cas {
        const char* nom;
        std::function<void(json&)> changer;
        std::string attendu;
    };
    const Cas cas[] = {
        {"hazard", [](json& j) { j["expositions"] = {"tornade"}; }, "Exposition inconnue : tornade"},
        {"fire", [](json& j) { j["foyer_chauffage"] = "insert"; }, "foyer de chauffage inconnu : insert"},
        {"sweep 9 chars", [](json& j) { j["ramonage_le"] = "2024-2-01"; }, "Date de ramonage invalide : 2024-2-01"},
        {"sweep not a day", [](json& j) { j["ramonage_le"] = "2023-02-30"; }, "Date de ramonage invalide : 2023-02-30"},
        {"sweep tomorrow", [](json& j) { j["ramonage_le"] = " 2024-06-16 "; }, "<accepté>"},
        {"sweep after tomorrow", [](json& j) { j["ramonage_le"] = "2024-06-17"; }, "La date du dernier ramonage est dans le futur."},
        {"boiler", [](json& j) { j["chaudiere"] = "charbon"; }, "chaudière inconnue : charbon"},
        {"service", [](json& j) { j["entretien_chaudiere_le"] = "hier"; }, "Date d'entretien invalide : hier"},
        {"service after tomorrow", [](json& j) { j["chaudiere"] = "gaz"; j["entretien_chaudiere_le"] = "2024-06-17"; },
         "La date du dernier entretien de la chaudière est dans le futur."},
        {"covering", [](json& j) { j["toiture"] = "chaume"; }, "toiture inconnue : chaume"},
        {"12 structures", [&](json& j) { auto douze = treize; douze.erase(douze.begin()); j["structures"] = douze; }, "<accepté>"},
        {"long uid", [&](json& j) { j["structures"] = json::array({structure(std::string(41, 'u').c_str(), "exterieur", "jardin", 0, false, "")}); },
         "identifiant de structure invalide : " + std::string(40, 'u') + "…"},
        {"structure name 40", [&](json& j) {
             auto s = structure("a", "exterieur", "jardin", 0, false, "");
             s["nom"] = " " + quarante_accents + " ";
             j["structures"] = json::array({s});
         }, "<accepté>"},
        {"structure name 41", [&](json& j) {
             auto s = structure("a", "exterieur", "jardin", 0, false, "");
             s["nom"] = quarante + "e";
             j["structures"] = json::array({s});
         }, "Le nom d'une structure tient en 40 caractères."},
        {"room of no structure", [](json& j) { j["pieces"] = {{{"niveau", 0}, {"usage", "garage"}, {"dependance", true}, {"structure", "x"}}}; },
         "structure inconnue : x"},
        {"boiler in a room", [](json& j) { j["pieces"] = {{{"niveau", 0}, {"usage", "cave"}, {"equipements", {"chaudiere"}}}}; }, "<accepté>"},
        {"13 structures", [&](json& j) { j["structures"] = treize; }, "12 structures au plus autour du logement."},
        {"twin uids", [&](json& j) { j["structures"] = json::array({structure("a", "exterieur", "jardin", 0, false, ""), structure("a", "exterieur", "cour", 0, false, "")}); },
         "identifiant de structure invalide : a"},
        {"pair", [&](json& j) { j["structures"] = json::array({structure("a", "exterieur", "garage", 1, false, "plat")}); }, "structure inconnue : exterieur garage"},
        {"garden with a level", [&](json& j) { j["structures"] = json::array({structure("a", "exterieur", "jardin", 1, false, "")}); }, "forme de structure invalide : jardin"},
        {"garage without level", [&](json& j) { j["structures"] = json::array({structure("a", "dependance", "garage", 0, false, "plat")}); }, "forme de structure invalide : garage"},
        {"room kind", [](json& j) { j["pieces"] = {{{"niveau", 0}, {"usage", "salon"}}}; }, "pièce inconnue : salon"},
        {"equipment", [](json& j) { j["pieces"] = {{{"niveau", 0}, {"usage", "wc"}, {"equipements", {"abri", "licorne"}}}}; }, "équipement inconnu : licorne"},
        {"room of a structure", [&](json& j) {
             j["structures"] = json::array({structure("g", "dependance", "garage", 1, false, "plat")});
             j["pieces"] = {{{"niveau", 0}, {"usage", "garage"}, {"structure", "g"}}};
         }, "une pièce d'une structure est une dépendance d'un seul niveau"},
        {"level in structure", [&](json& j) {
             j["structures"] = json::array({structure("g", "dependance", "garage", 1, false, "plat")});
             j["pieces"] = {{{"niveau", -1}, {"usage", "garage"}, {"structure", "g"}, {"dependance", true}}};
         }, "niveau de pièce invalide : -1"},
        {"level 31", [](json& j) { j["pieces"] = {{{"niveau", 31}, {"usage", "wc"}}}; }, "niveau de pièce invalide : 31"},
        {"width", [](json& j) { j["pieces"] = {{{"niveau", 0}, {"usage", "wc"}, {"largeur", 4.25}}}; }, "largeur de pièce invalide : 4.25"},
        {"position", [](json& j) { j["pieces"] = {{{"niveau", 0}, {"usage", "wc"}, {"positions", {{{"equipement", "eau"}, {"x", 1.5}, {"y", 0}}}}}}; },
         "position d'équipement hors de la pièce"},
        {"units", [](json& j) { j["pieces"] = {{{"niveau", 0}, {"usage", "wc"}, {"quantites", {{"eau", 0}}}}}; }, "nombre d'unités d'un équipement invalide"},
        {"attic of a flat", [&](json& j) { j["logement"] = "appartement"; j["pieces"] = json::array({grenier}); }, "seul un grenier de maison va sous le toit"},
        {"half level 30", [](json& j) { j["pieces"] = {{{"niveau", 30}, {"usage", "wc"}, {"demi", true}}}; }, "demi-niveau impossible pour cette pièce"},
        {"label 40 accents", [&](json& j) { j["pieces"] = {{{"niveau", 0}, {"usage", "wc"}, {"nom", quarante_accents}}}; }, "<accepté>"},
        {"label 41", [&](json& j) { j["pieces"] = {{{"niveau", 0}, {"usage", "wc"}, {"nom", quarante + "e"}}}; }, "L'étiquette d'une pièce tient en 40 caractères."},
        {"3 attics", [&](json& j) { j["pieces"] = pieces(3, grenier); }, "<accepté>"},
        {"4 attics", [&](json& j) { j["pieces"] = pieces(4, grenier); }, "3 greniers au plus sous le toit"},
        {"roof", [](json& j) { j["toit"] = {{{"equipement", "eolienne"}, {"x", 1.2}, {"y", 0}}}; }, "rien de tel ne se pose sur le toit : eolienne"},
        {"role", [](json& j) { j["role"] = "chateau"; }, "Rôle de lieu inconnu : chateau"},
        {"long name", [](json& j) { j["nom"] = std::string(500, 'n'); j["notes"] = std::string(9000, 'x'); }, "<accepté>"},
        {"home type", [](json& j) { j["logement"] = "yourte"; }, "Type de logement inconnu : yourte"},
        // What no rule asks about is stored as given.
        {"latitude", [](json& j) { j["lat"] = 91; j["lon"] = -200; }, "<accepté>"},
        {"positioned key", [](json& j) {
             j["pieces"] = {{{"niveau", 0}, {"usage", "wc"}, {"positions", {{{"equipement", "licorne"}, {"x", 0.5}, {"y", 0.5}}}},
                             {"quantites", {{"licorne", 2}}}}};
         }, "<accepté>"},
    };
    for (const auto& k : cas) {
        auto j = maison();
        k.changer(j);
        const auto avant = entier(c, "SELECT count(*) FROM habitations");
        const auto r = refus([&] { enregistrer(c, j); });
        EXPECT_EQ(r, k.attendu) << k.nom;
        if (r != "<accepté>") {
            EXPECT_EQ(entier(c, "SELECT count(*) FROM habitations"), avant) << k.nom;
        }
    }
}

TEST(HabitationEcriture, StoredFormNormalisesFlagsAndKeepsOneMainHome) {
    auto c = ouvrir_base_foyer();
    auto premiere = maison();
    premiere["duplex"] = true;
    premiere["batterie_solaire"] = true;
    premiere["entretien_chaudiere_le"] = "2024-01-01";
    premiere["sureleve"] = true;
    const auto a = enregistrer(c, premiere);
    EXPECT_EQ(lignes(c, "SELECT duplex, batterie_solaire, entretien_chaudiere_le, sureleve FROM habitations"), "0|0|∅|1\n");

    auto appartement = maison();
    appartement["nom"] = "Appartement";
    appartement["logement"] = "appartement";
    appartement["role"] = "secondaire";
    appartement["duplex"] = true;
    appartement["sureleve"] = true;
    appartement["toit"] = {{{"equipement", "antenne-radio"}, {"x", 0.5}, {"y", 0.5}}};  // dropped for a flat
    const auto b = enregistrer(c, appartement);
    EXPECT_EQ(texte(c, "SELECT duplex || sureleve FROM habitations WHERE id = " + std::to_string(b)), "10");
    EXPECT_EQ(texte(c, "SELECT role FROM habitations WHERE id = " + std::to_string(a)), "principal");

    appartement["id"] = b;
    appartement["role"] = "principal";
    EXPECT_EQ(enregistrer(c, appartement), b);
    EXPECT_EQ(lignes(c, "SELECT id, role FROM habitations ORDER BY id"),
              std::to_string(a) + "|secondaire\n" + std::to_string(b) + "|principal\n");
    const auto lieux = charger_habitations(c);
    ASSERT_EQ(lieux.size(), 2u);
    EXPECT_EQ(lieux[0].id, b);  // the main home comes first

    auto absent = maison();
    absent["id"] = 999;
    EXPECT_EQ(refus([&] { enregistrer(c, absent); }), "Lieu d'habitation introuvable.");
}

TEST(HabitationEcriture, RoomsKeepTheirIdentifiersAndAtticsSitOnTop) {
    auto c = ouvrir_base_foyer();
    auto j = maison();
    j["pieces"] = {{{"niveau", 0}, {"usage", "sejour"}},
                   {{"niveau", 2}, {"usage", "chambre"}},
                   {{"niveau", 7}, {"usage", "grenier"}, {"combles", true}},
                   {{"niveau", 0}, {"usage", "wc"}, {"uid", "toit"}}};
    const auto id = enregistrer(c, j);
    auto lieu = exiger_habitation(c, id);
    const auto& p = lieu.amenagement.pieces;
    ASSERT_EQ(p.size(), 4u);
    EXPECT_EQ(p[2].niveau, 3);
    for (const auto& piece : p) EXPECT_EQ(piece.uid.size(), 32u) << piece.usage;
    EXPECT_NE(p[0].uid, p[1].uid);

    // Sent back without identifiers, the rooms find theirs again.
    auto retour = habitation_en_json(lieu);
    for (auto& piece : retour["pieces"]) piece.erase("uid");
    enregistrer(c, json::parse(retour.dump()));
    const auto apres = exiger_habitation(c, id).amenagement.pieces;
    for (std::size_t i = 0; i < p.size(); ++i) EXPECT_EQ(apres[i].uid, p[i].uid) << i;
    EXPECT_NO_THROW(verifier_piece_du_lieu(c, id, p[1].uid));
    EXPECT_EQ(refus([&] { verifier_piece_du_lieu(c, id, "ailleurs"); }), "Cette pièce n'existe plus dans ce lieu.");
}

TEST(HabitationEcriture, StoredRoomsKeepOnlyWhatTheyList) {
    auto c = ouvrir_base_foyer();
    auto j = maison();
    j["pieces"] = {{{"niveau", 0}, {"usage", "sejour"}, {"equipements", {"eau"}}, {"nom", "  Salon "}, {"uid", "u1"},
                    {"positions", {{{"equipement", "radio"}, {"x", 0.5}, {"y", 0.5}}, {{"equipement", "eau"}, {"x", 1}, {"y", 0}}}},
                    {"quantites", {{"radio", 2}, {"eau", 3}}}, {"largeur", 2.5}}};
    j["structures"] = {{{"uid", "s"}, {"genre", "exterieur"}, {"nature", "jardin"}, {"etages", 0}, {"sous_sol", false},
                        {"toit", ""}, {"nom", " Jardin "}}};
    const auto id = enregistrer(c, j);
    EXPECT_EQ(lignes(c, "SELECT pieces, structures FROM habitations WHERE id = " + std::to_string(id)),
              R"([{"niveau":0,"usage":"sejour","dependance":false,"equipements":["eau"],"positions":[{"equipement":"eau","x":1.0,"y":0.0}],)"
              R"("quantites":{"eau":3.0},"largeur":2.5,"nom":"Salon","uid":"u1"}]|)"
              R"([{"uid":"s","genre":"exterieur","nature":"jardin","etages":0,"sous_sol":false,"toit":"","nom":"Jardin"}])"
              "\n");
}

TEST(HabitationEcriture, ObjectsJoinThroughTheirServices) {
    auto c = ouvrir_base_foyer();
    auto j = maison();
    j["toit"] = {{{"equipement", "eolienne"}, {"x", 0.5}, {"y", 0}}};
    EXPECT_EQ(refus([&] { enregistrer(c, j); }),
              "Les équipements du toit ne peuvent pas encore être enregistrés : retirez-les pour enregistrer ce lieu.");
    j["pieces"] = {{{"niveau", 0}, {"usage", "cuisine"}, {"equipements", {"conserves"}}}};
    j.erase("toit");
    EXPECT_EQ(refus([&] { enregistrer(c, j); }), "équipement inconnu : conserves");

    ServicesObjetsLieu objets;
    objets.est_genre_catalogue = [](std::string_view g) { return g == "conserves"; };
    std::optional<std::string> vu;
    int appels = 0;
    objets.suivre_plan = [&](base::Connexion&, const Habitation& h, const std::optional<std::string>& avant) {
        ++appels;
        vu = avant;
        EXPECT_TRUE(h.id.has_value());
    };
    const auto id = enregistrer(c, j, &objets);
    EXPECT_EQ(appels, 1);
    EXPECT_EQ(vu, std::nullopt);
    j["id"] = id;
    j["chaudiere"] = "gaz";
    enregistrer(c, j, &objets);
    EXPECT_EQ(vu, "");

    // A failure of the objects step undoes the whole save.
    objets.suivre_plan = [](base::Connexion&, const Habitation&, const std::optional<std::string>&) {
        throw Erreur("échec des objets");
    };
    auto autre = maison();
    autre["nom"] = "Autre";
    EXPECT_EQ(refus([&] { enregistrer(c, autre, &objets); }), "échec des objets");
    EXPECT_EQ(lignes(c, "SELECT id, role FROM habitations"), std::to_string(id) + "|principal\n");
    EXPECT_EQ(entier(c, "SELECT count(*) FROM habitation_scenarios"), 1);
    EXPECT_FALSE(c.en_transaction());
}

TEST(HabitationEcriture, DamagedStoredPlanIsRefusedKeptAndStillListed) {
    struct Cas {
        const char* colonne;
        std::string abime;
        const char* cause_fr;  // after "Plan enregistré du lieu « Maison » illisible: "
        const char* cause_en;
    };
    const Cas cas[] = {
        {"pieces", R"([{"niveau":0,"usa)", "JSON invalide à l'octet 17 : texte mal formé",
         "invalid JSON at byte 17: malformed string"},
        {"pieces", R"([{"niveau":0} x])", "JSON invalide à l'octet 14 : syntaxe invalide (« x] »)",
         "invalid JSON at byte 14: invalid syntax (`x]`)"},
        {"pieces", R"([{"niveau":0}])", "champ « pieces[0].usage » : champ manquant", "field `pieces[0].usage`: missing field"},
        {"pieces", R"({"niveau":0})", "champ « pieces » : liste attendue", "field `pieces`: list expected"},
        {"structures", "", "JSON invalide : texte vide", "invalid JSON: empty text"},
    };
    for (const Cas& k : cas) {
        SCOPED_TRACE(k.abime);
        auto c = ouvrir_base_foyer();
        auto j = maison();
        j["pieces"] = {{{"niveau", 0}, {"usage", "sejour"}}};
        const auto id = enregistrer(c, j);
        auto autre = maison();
        autre["nom"] = "Refuge";
        autre["role"] = "repli";
        autre["pieces"] = {{{"niveau", 0}, {"usage", "cuisine"}}};
        enregistrer(c, autre);
        c.preparer(std::string("UPDATE habitations SET ") + k.colonne + " = ?1 WHERE id = ?2").lier(1, k.abime).lier(2, id).pas();
        const auto avant = lignes(c, "SELECT nom, pieces, structures FROM habitations ORDER BY id");

        // Saving over it is refused and changes nothing.
        j["id"] = id;
        j["nom"] = "Renommée";
        const auto r = refus([&] { enregistrer(c, j); });
        EXPECT_EQ(r, std::string("Le plan enregistré de ce lieu est illisible : il est conservé tel quel et rien n'a été "
                                 "enregistré: ") + k.cause_fr);
        EXPECT_EQ(lignes(c, "SELECT nom, pieces, structures FROM habitations ORDER BY id"), avant);

        // The list still shows both places; the damaged one says what is wrong, in words.
        const auto lieux = charger_habitations(c);
        ASSERT_EQ(lieux.size(), 2u);
        EXPECT_EQ(lieux[0].id, id);
        EXPECT_TRUE(lieux[0].amenagement.pieces.empty());
        ASSERT_TRUE(lieux[0].probleme);
        EXPECT_EQ(lieux[0].probleme->texte(Langue::francais),
                  std::string("Plan enregistré du lieu « Maison » illisible: ") + k.cause_fr);
        EXPECT_EQ(lieux[0].probleme->texte(Langue::anglais),
                  std::string("Stored plan of place \"Maison\" unreadable: ") + k.cause_en);
        const auto ecrit = habitation_en_json(lieux[0], Langue::anglais);
        EXPECT_EQ(ecrit.back(), lieux[0].probleme->texte(Langue::anglais));
        EXPECT_EQ(std::prev(ecrit.end()).key(), "probleme");
        EXPECT_FALSE(lieux[1].probleme);
        EXPECT_EQ(lieux[1].amenagement.pieces.at(0).usage, "cuisine");
        EXPECT_FALSE(habitation_en_json(lieux[1]).contains("probleme"));

        // Reaching the place alone still refuses to make up an empty plan.
        EXPECT_EQ(refus([&] { exiger_habitation(c, id); }).rfind("Plan enregistré du lieu « Maison » illisible: ", 0), 0u);
        // And it can be deleted.
        supprimer_habitation(c, id);
        EXPECT_EQ(lignes(c, "SELECT nom FROM habitations"), "Refuge\n");
    }
}

TEST(HabitationSuppression, TakesDependantsAndNothingElse) {
    auto c = ouvrir_base_foyer();
    const auto a = enregistrer(c, maison());
    auto j = maison();
    j["role"] = "repli";
    const auto b = enregistrer(c, j);
    for (auto id : {a, b}) {
        c.preparer("INSERT INTO objets (habitation_id, genre) VALUES (?1, 'radio')").lier(1, id).pas();
        ajouter_tache(c, id, "socle", "Ma tâche");
    }
    c.preparer("INSERT INTO operation (id, scenario, habitation_id) VALUES (1, 'coupure', ?1)").lier(1, a).pas();
    c.preparer("INSERT INTO objets_acces (objet_id, code) SELECT id, '1234' FROM objets WHERE habitation_id = ?1").lier(1, a).pas();

    supprimer_habitation(c, a);
    EXPECT_EQ(lignes(c, "SELECT id FROM habitations"), std::to_string(b) + "\n");
    EXPECT_EQ(entier(c, "SELECT count(*) FROM taches WHERE habitation_id = " + std::to_string(a)), 0);
    EXPECT_EQ(entier(c, "SELECT count(*) FROM habitation_scenarios WHERE habitation_id = " + std::to_string(a)), 0);
    EXPECT_EQ(entier(c, "SELECT count(*) FROM objets WHERE habitation_id = " + std::to_string(a)), 0);
    EXPECT_EQ(entier(c, "SELECT count(*) FROM objets_acces"), 0);
    EXPECT_GT(entier(c, "SELECT count(*) FROM taches WHERE habitation_id = " + std::to_string(b)), 1);
    EXPECT_EQ(entier(c, "SELECT count(*) FROM objets WHERE habitation_id = " + std::to_string(b)), 1);
    EXPECT_EQ(lignes(c, "SELECT scenario, habitation_id FROM operation"), "coupure|∅\n");
    EXPECT_EQ(texte(c, "SELECT role FROM habitations"), "repli");  // no new main home is named
    // Deleting it again, or an id no place ever had, deletes nothing and is no error.
    for (const auto absent : {a, std::int64_t{999}}) {
        EXPECT_EQ(refus([&] { supprimer_habitation(c, absent); }), "<accepté>");
        EXPECT_EQ(lignes(c, "SELECT id FROM habitations"), std::to_string(b) + "\n");
    }
}

}  // namespace
}  // namespace tarvik::foyer
