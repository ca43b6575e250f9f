#include "moteur/preparation/guides_plans_crise.h"

#include <gtest/gtest.h>

#include <functional>

#include "moteur/commun/erreur.h"

namespace tarvik::preparation {
namespace {

using foyer::Territoire;
using nlohmann::json;

// A French file with one conduct per scenario, the socle guide complete and
// two questions; `modifier` spoils it for one case.
std::string fixture(const std::function<void(json&)>& modifier = {}) {
    json f{{"territoire", "fr"}, {"document", "tarvik-preparation"}, {"guides", json::array()}, {"questions", json::array()}};
    for (const auto& s : scenarios_du_territoire(Territoire::france))
        f["guides"].push_back({{"scenario", s.id}, {"conduite", {{"texte", "Conduite " + std::string(s.id)}, {"page", 20}}}});
    f["guides"][0]["abri"] = {{"texte", "Abri"}, {"page", 18}};
    f["guides"][0]["sans_voiture"] = {{"texte", "Sans voiture"}, {"page", 10}};
    f["questions"].push_back({{"scenario", "socle"}, {"cle", "transport"}, {"theme", "moyens"}, {"texte", "Q1"}, {"page", 27}});
    f["questions"].push_back({{"scenario", "coupure"}, {"cle", "transport"}, {"theme", "lieux"}, {"texte", "Q2"}, {"page", 6}});
    if (modifier) modifier(f);
    return f.dump();
}

TEST(GuidesPlansCrise, ReadsSectionsAndQuestionsWithTheirSources) {
    const auto tables = lire_tables_plans_crise(Territoire::france, fixture());
    ASSERT_EQ(tables.guides.size(), scenarios_du_territoire(Territoire::france).size());
    const auto& socle = tables.guides[0];
    EXPECT_EQ(guide_scenario_json(socle).dump(),
              R"({"scenario":"socle","conduite":{"texte":"Conduite socle","source":{"document":"tarvik-preparation",)"
              R"("libelle":"Tarvik, fiches de préparation","page":20,"article":null}},"abri":{"texte":"Abri","source":)"
              R"({"document":"tarvik-preparation","libelle":"Tarvik, fiches de préparation","page":18,"article":null}},)"
              R"("lieux":null,"parcours":null,"sans_voiture":{"texte":"Sans voiture","source":{"document":)"
              R"("tarvik-preparation","libelle":"Tarvik, fiches de préparation","page":10,"article":null}}})");
    ASSERT_EQ(tables.questions.size(), 2u);
    EXPECT_EQ(tables.questions[1].scenario, "coupure");
    EXPECT_EQ(tables.questions[1].theme, "lieux");
    EXPECT_EQ(tables.questions[1].source.page, 6);
}

TEST(GuidesPlansCrise, RefusesMalformedEntriesNamingThem) {
    struct Cas {
        std::function<void(json&)> modifier;
        const char* message;
    };
    const Cas cas[] = {
        {[](json& f) { f["territoire"] = "uk"; }, "plans de crise, en-tête : territoire « fr » attendu"},
        {[](json& f) { f["document"] = "tarvik-preparedness-uk"; }, "plans de crise, en-tête : document « tarvik-preparation » attendu"},
        {[](json& f) { f["guides"][1]["scenario"] = "tornade"; }, "plans de crise, guide 2 : scénario inconnu : tornade"},
        {[](json& f) { f["guides"][1]["scenario"] = "socle"; }, "plans de crise, guide 2 : guide en double : socle"},
        {[](json& f) { f["guides"][2].erase("conduite"); }, "plans de crise, guide 3 : section « conduite » manquante"},
        {[](json& f) { f["guides"][0]["sans-voiture"] = f["guides"][0]["abri"]; }, "plans de crise, guide 1 : section inconnue : sans-voiture"},
        {[](json& f) { f["guides"][0]["abri"]["texte"] = ""; }, "plans de crise, guide 1 (socle), abri : texte « texte » manquant ou vide"},
        {[](json& f) { f["guides"][0]["abri"]["page"] = "18"; }, "plans de crise, guide 1 (socle), abri : page manquante ou invalide"},
        {[](json& f) { f["guides"].erase(f["guides"].size() - 1); }, "plans de crise, guides : aucun guide pour "},
        {[](json& f) { f["questions"][1]["theme"] = "moyen"; }, "plans de crise, question 2 : thème inconnu : moyen"},
        {[](json& f) { f["questions"][1]["scenario"] = "socle"; }, "plans de crise, question 2 : clé en double : socle/transport"},
        {[](json& f) { f["questions"][0]["page"] = 0; }, "plans de crise, question 1 : page manquante ou invalide"},
        {[](json& f) { f.erase("questions"); }, "tables des plans de crise illisibles"},
    };
    for (const auto& c : cas) {
        try {
            lire_tables_plans_crise(Territoire::france, fixture(c.modifier));
            ADD_FAILURE() << "accepted: " << c.message;
        } catch (const Erreur& e) {
            EXPECT_EQ(std::string(e.what()).rfind(c.message, 0), 0u) << e.what();
        }
    }
}


// The tables as the guide files must give them: per scenario the page of
// conduite, abri, lieux, parcours and sans_voiture ("-" absent), and the
// questions as key:theme-letter+page.
struct TablesAttendues {
    Territoire territoire;
    const char* guides;
    const char* questions;
    std::size_t nombre_questions;
};
const TablesAttendues attendues[] = {
    {Territoire::france, R"(socle 20 18 26 27 -
coupure 27 6 26 27 -
inondation 10 10 26 27 10
feu-foret 11 11 26 27 11
seisme 12 12 26 27 -
tempete 13 27 - - -
chaleur 35 35 35 - 35
submersion 49 49 49 49 49
mouvement-terrain 50 50 50 50 -
ouragan 47 47 47 47 -
tempete-hivernale 39 39 26 46 39
avalanche 51 51 51 51 -
volcan 48 48 48 48 48
nucleaire 14 14 26 27 -
industriel 15 18 26 27 -
barrage 22 - 22 27 -
pandemie 16 - - - -
conflit 31 31 31 31 -
violences-urbaines 33 33 26 33 -)",
     R"(socle transport:M27 porteurs:M20 personnes:M27 delai:M27 vehicule:M27 separes:L26 accueil:L26 secours:P18
coupure seuil:L27 piece:L6 energie:M6 voisins:M8
inondation refuge:L10 kit-etage:M10 vigilance:M10 cours-eau:P10
feu-foret batiment:L11 calfeutrer:M11 vegetation:P27
seisme pieces:L12 espace:L26 tsunami:L12 a-pied:M27
tempete solide:L27 baies:L13 exterieur:M13
chaleur frais:L35 fragiles:M36 registre:M36 medicaments:M35
submersion refuge:L49 point-haut:L49 depart:M49 chemin:P49
mouvement-terrain point-stable:L50 signes:M50 route:P50
ouragan abri:L47 piece:L47 panneaux:M47 reserve:M47
tempete-hivernale piece:L39 fragiles:M39 voiture:M46 trajets:P46
avalanche piece:L51 isolement:M51 sortie:M51
volcan zone:L48 rassemblement:L48 masques:M48 itineraire:P48
nucleaire piece:L14 hors-ppi:L26 iode:M14 eloigner:P27
industriel piece:L18 dehors:L15 calfeutrer:M15 eloigner:P27
barrage point-haut:L22 depart:M22 montee:P27
pandemie isolement:M27 aide:M27 materiel:M16
conflit piece:L31 duree:M31 papier:M31 engagement:M31 itineraire:P31
violences-urbaines piece:L33 hors-quartier:L26 jours:M33 assurances:M33 enfants:M33 retour:P33)", 77},
    {Territoire::etats_unis, R"(socle 27 18 26 27 -
coupure 27 6 26 26 -
inondation 27 10 26 27 10
ouragan 27 34 26 34 -
tornade 27 35 26 - 35
tempete 27 13 - - -
tempete-hivernale 27 36 26 36 36
chaleur 27 37 37 - -
feu-foret 27 - 26 11 -
seisme 27 12 26 27 -
tsunami 27 - 22 22 22
volcan 27 38 38 38 38
nucleaire 27 14 26 14 -
industriel 27 15 26 15 -
pandemie 27 - - - -
conflit 31 31 31 31 -
violences-urbaines 33 33 26 33 -
meteo-espace 39 - 26 39 -)",
     R"(socle transport:M27 porteurs:M28 personnes:M27 delai:M27 vehicule:M26 separes:L26 accueil:L26 secours:P27
coupure seuil:L27 piece:L6 energie:M6 voisins:M8
inondation refuge:L10 kit-etage:M10 vigilance:M10 cours-eau:P10
ouragan zone:L34 piece:L34 maison:M34 itineraire:P34
tornade abri:L35 batiment:L26 alerte:M35
tempete solide:L13 fenetres:L13 exterieur:M13
tempete-hivernale chaleur:L36 refuge:L36 voiture:M36 canalisations:M36
chaleur frais:L37 fragiles:M37 climatisation:M37
feu-foret depart:M11 lieu:L26 itineraires:P11
seisme pieces:L12 espace:L26 tsunami:L12 a-pied:M27
tsunami point-haut:L22 signes:M22 montee:P22
volcan evacuation:L38 cendres:M38 vallees:P38
nucleaire piece:L14 hors-zone:L26 iode:M14 eloigner:P14
industriel piece:L15 dehors:L15 calfeutrer:M15 eloigner:P27
pandemie isolement:M16 aide:M16 materiel:M16
conflit piece:L31 sorties:L31 papier:M31 comptes:M31
violences-urbaines piece:L33 hors-quartier:L26 jours:M33 assurances:M33
meteo-espace services:M39 reservoir:M39 froid:M39)", 68},
    {Territoire::royaume_uni, R"(socle 27 18 26 26 -
coupure 27 6 26 - -
inondation 27 10 10 10 10
tempete 13 13 - - 13
tempete-hivernale 34 34 26 37 34
chaleur 33 33 33 - -
secheresse 22 - - - -
feu-foret 27 11 11 11 -
nucleaire 27 14 14 14 -
industriel 27 15 - - -
pandemie 16 - - - -
conflit 31 31 31 31 -)",
     R"(socle transport:M27 porteurs:M28 personnes:M38 separes:L26 accueil:L26 secours:P26 voisins:M8
coupure seuil:L27 piece:L6 energie:M6 papier:M35
inondation refuge:L10 kit-etage:M10 vigilance:M10 coupures:M19 cours-eau:P10
tempete objets:M13 cheminee:L13 recharge:M13
tempete-hivernale chaleur:L34 refuge:L26 voiture:M37 reserves:M34
chaleur frais:L33 fragiles:M33 medicaments:M33
secheresse economies:M22 reserve:M3
feu-foret zone:M11 lieu:L26 itineraires:P11
nucleaire piece:L14 zone:L14 iode:M14 enfants:M14
industriel batiment:L15 vetements:M15
pandemie isolement:M16 aide:M8
conflit sorties:L31 papier:M31 comptes:M31)", 42},
};

std::string page_de(const std::optional<TexteSource>& section) {
    return section ? std::to_string(*section->source.page) : "-";
}

TEST(GuidesPlansCrise, EmbeddedTablesFollowTheGuideSheets) {
    for (const auto& a : attendues) {
        const auto& tables = tables_plans_crise(a.territoire);
        const auto document = guide_preparation(a.territoire, 1).document;
        std::string guides;
        for (const auto& g : tables.guides) {
            guides += (guides.empty() ? "" : "\n") + g.scenario + " " + page_de(g.conduite) + " " + page_de(g.abri) + " " +
                      page_de(g.lieux) + " " + page_de(g.parcours) + " " + page_de(g.sans_voiture);
            for (const auto* section : {&g.abri, &g.lieux, &g.parcours, &g.sans_voiture})
                if (*section) {
                    EXPECT_EQ((*section)->source.document, document) << g.scenario;
                }
            EXPECT_EQ(g.conduite.source.document, document);
        }
        EXPECT_EQ(guides, a.guides);

        std::string questions, scenario;
        for (const auto& q : tables.questions) {
            if (q.scenario != scenario) {
                questions += (scenario.empty() ? "" : "\n") + q.scenario;
                scenario = q.scenario;
            }
            questions += " " + q.cle + ":" + static_cast<char>(q.theme == "lieux" ? 'L' : q.theme == "parcours" ? 'P' : 'M') +
                         std::to_string(*q.source.page);
            EXPECT_EQ(q.source.document, document);
            EXPECT_FALSE(q.source.article);
        }
        EXPECT_EQ(questions, a.questions);
        EXPECT_EQ(tables.questions.size(), a.nombre_questions);
    }

    const auto section = [](Territoire t, const char* scenario, std::optional<TexteSource> GuideScenario::*membre) {
        return (trouver_guide(t, scenario)->*membre)->texte;
    };
    EXPECT_EQ(trouver_guide(Territoire::france, "socle")->conduite.texte,
              "Selon l'alerte : mise à l'abri dans la pièce choisie, ou évacuation par l'itinéraire prévu. Les consignes des "
              "autorités l'emportent toujours.");
    EXPECT_EQ(section(Territoire::france, "socle", &GuideScenario::abri),
              "Pièce de mise à l'abri : peu de portes et de fenêtres, toilettes et point d'eau à proximité, de quoi la calfeutrer.");
    EXPECT_EQ(section(Territoire::france, "socle", &GuideScenario::lieux),
              "D'abord les points de rassemblement de la mairie ; sinon vos points de convergence, de plus en plus loin, "
              "jusqu'à la base arrière.");
    EXPECT_EQ(section(Territoire::france, "socle", &GuideScenario::parcours),
              "Un itinéraire principal et un de secours, déjà parcourus, qui s'éloignent du danger sans jamais le traverser.");
    EXPECT_EQ(section(Territoire::france, "inondation", &GuideScenario::sans_voiture),
              "Pendant une inondation, ne prenez pas la voiture : une faible hauteur d'eau suffit à emporter un véhicule.");
    EXPECT_EQ(trouver_guide(Territoire::royaume_uni, "socle")->conduite.texte,
              "Depending on the emergency: go in, stay in and tune in, or leave when the emergency services or the council "
              "tell you to. Their instructions always come first.");
    EXPECT_EQ(section(Territoire::etats_unis, "socle", &GuideScenario::parcours),
              "Your state and local evacuation routes, plus an alternate route you have already traveled. Depending on the "
              "disaster, it may have to be on foot.");

    EXPECT_EQ(trouver_question(Territoire::france, "socle", "secours")->texte, "Par où passer si l'itinéraire principal est bloqué ?");
    EXPECT_EQ(trouver_question(Territoire::france, "inondation", "cours-eau")->texte,
              "Votre itinéraire évite-t-il les cours d'eau, les ponts et les passages bas ?");
    EXPECT_EQ(trouver_question(Territoire::france, "nucleaire", "eloigner")->texte,
              "Votre itinéraire s'éloigne-t-il de l'installation, sans jamais s'en rapprocher ?");
    EXPECT_EQ(trouver_question(Territoire::royaume_uni, "socle", "secours")->texte,
              "Which way will you go if your usual route is blocked, without relying on mobile apps?");
    EXPECT_EQ(trouver_question(Territoire::etats_unis, "nucleaire", "eloigner")->texte,
              "Does your route lead away from the plant without ever coming closer to it?");
}

}  // namespace
}  // namespace tarvik::preparation
