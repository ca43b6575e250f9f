/*
 * Checks the preparation tables of France, the United States and the United Kingdom, then the
 * reader that builds catalogue rows from JSON. The first test compares each territory's profile
 * with one table of expected totals, so adding or moving a row in the data means updating that
 * table too. The next two look up chosen rows and scenario titles, and the last gives the reader
 * malformed rows and looks for the reason in the error's French text.
 */
#include "moteur/preparation/profils.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <set>

#include "moteur/commun/erreur.h"
#include "moteur/foyer/conditions.h"

namespace tarvik::preparation {
namespace {

using foyer::Territoire;

// One territory's expected totals. par_phase and par_condition split the same rows in two ways, so
// both must add up to lignes: for France, 109 + 111 + 18 = 238. par_phase follows the numeric
// values of Phase.
struct Attendu {
    Territoire t;
    std::size_t scenarios, expositions, lignes;
    std::array<std::size_t, 3> par_phase;
    std::array<std::size_t, 16> par_condition;  // in code order
    double rayon;
    const char* document;
};

// A zero in par_condition is an expectation too: no row of that territory may use the condition,
// as with the second one for the United Kingdom.
const Attendu attendus[] = {
    {Territoire::france, 19, 11, 238, {109, 111, 18}, {206, 3, 5, 1, 5, 3, 3, 1, 1, 1, 2, 1, 3, 1, 1, 1}, 20.0,
     "tarvik-preparation"},
    {Territoire::etats_unis, 18, 8, 295, {120, 118, 57}, {267, 1, 2, 2, 5, 5, 1, 3, 1, 1, 3, 1, 1, 0, 1, 1}, 16.1,
     "tarvik-preparedness-us"},
    {Territoire::royaume_uni, 12, 4, 174, {81, 76, 17}, {156, 0, 2, 2, 3, 3, 1, 1, 1, 1, 1, 0, 1, 1, 1, 0}, 30.0,
     "tarvik-preparedness-uk"},
};

TEST(ProfilsTerritoire, TablesHaveTheirCountsPerPhaseAndPerCondition) {
    std::size_t expositions = 0;
    for (const auto& k : attendus) {
        SCOPED_TRACE(static_cast<int>(k.t));
        const auto& p = profil_territoire(k.t);
        EXPECT_EQ(p.code, k.t);
        EXPECT_EQ(p.rayon_nucleaire_km, k.rayon);
        ASSERT_EQ(p.scenarios.size(), k.scenarios);
        EXPECT_EQ(p.scenarios.front().id, "socle");
        EXPECT_EQ(p.expositions.size(), k.expositions);
        expositions += p.expositions.size();
        // An exposure has the same id as the scenario it leads to, so that id must also be found
        // as a scenario of the same territory.
        for (const auto& e : p.expositions) {
            EXPECT_EQ(e.risque, e.id);
            EXPECT_NE(trouver_scenario(k.t, e.risque), nullptr) << e.id;
        }
        ASSERT_EQ(p.catalogue.size(), k.lignes);
        std::array<std::size_t, 3> phases{};
        std::array<std::size_t, 16> conditions{};
        std::set<std::string> scenarios_avec_lignes;
        for (const auto& t : p.catalogue) {
            ++phases[static_cast<std::size_t>(t.phase)];
            // condition is a position in foyer::conditions_foyer(), which the next test indexes
            // with it, so reordering that list moves these counters.
            ++conditions[t.condition];
            scenarios_avec_lignes.insert(t.scenario);
            // A row cites either a page of the territory's guide or an article of law, never both.
            // The article decides: with one, the page must be empty and the territory must be
            // France.
            const bool legal = t.source.article.has_value();
            if (!legal) {
                EXPECT_EQ(t.source.document, k.document) << t.cle;
                ASSERT_TRUE(t.source.page) << t.cle;
                EXPECT_GE(*t.source.page, 1);
                EXPECT_LE(*t.source.page, 51);
            } else {
                EXPECT_EQ(k.t, Territoire::france) << t.cle;
                EXPECT_FALSE(t.source.page);
            }
        }
        EXPECT_EQ(phases, k.par_phase);
        EXPECT_EQ(conditions, k.par_condition);
        EXPECT_EQ(scenarios_avec_lignes.size(), k.scenarios) << "every scenario has catalogue rows";
    }
    EXPECT_EQ(expositions, 23u);
}

TEST(ProfilsTerritoire, TellingRowsAndLegalSources) {
    struct Ligne {
        const char* scenario;
        const char* cle;
        Phase phase;
        const char* condition;
        int page;  // 0: a legal text
        const char* debut;
    };
    const Ligne lignes[] = {
        {"socle", "kit", Phase::avant, "toujours", 2, "Préparer un kit d'urgence pour tenir 72 heures"},
        {"socle", "eau", Phase::avant, "toujours", 3, "Garder en réserve au moins 6 litres"},
        {"socle", "automates", Phase::avant, "toujours", 17, "Demander en mairie comment la commune alerte"},
        {"socle", "registre", Phase::avant, "vulnerables", 36, "Inscrire sur le registre de la mairie"},
        {"inondation", "refuge", Phase::avant, "toujours", 10, "Prévoir un espace refuge plus haut que l'eau"},
        {"inondation", "kit-hauteur", Phase::avant, "sous-sol", 10, "Ranger le kit d'urgence et les réserves à l'étage"},
        {"nucleaire", "iode", Phase::avant, "toujours", 14, "À moins de 20 km d'une installation nucléaire"},
        {"barrage", "corne", Phase::avant, "toujours", 22, "Savoir reconnaître la corne de brume des barrages, essayée à 12 h 15"},
        {"socle", "ascenseur", Phase::pendant, "appartement", 20, "Prendre l'escalier, jamais l'ascenseur"},
        {"socle", "retour", Phase::apres, "toujours", 21, "Attendre l'autorisation des autorités"},
        {"coupure", "puits", Phase::avant, "puits", 0, ""},
        {"feu-foret", "debroussaillement", Phase::avant, "toujours", 0, ""},
    };
    for (const auto& l : lignes) {
        const auto* t = trouver_tache(Territoire::france, l.scenario, l.cle);
        ASSERT_NE(t, nullptr) << l.cle;
        EXPECT_EQ(t->phase, l.phase) << l.cle;
        EXPECT_EQ(foyer::conditions_foyer()[t->condition], l.condition) << l.cle;
        // rfind from position 0 can only match at the front, so this tests a prefix. The two legal
        // rows have an empty debut, which matches whatever their text is.
        EXPECT_EQ(t->texte.rfind(l.debut, 0), 0u) << t->texte;
        if (l.page) {
            EXPECT_EQ(t->source.page, l.page) << l.cle;
        }
    }
    // Compared as text, so member order counts: document, libelle, page, article is not
    // alphabetical, and a JSON type that sorts its keys would fail. Whichever of page and article
    // does not apply is written as null, not left out.
    EXPECT_EQ(tache_catalogue_json(*trouver_tache(Territoire::france, "coupure", "puits"))["source"].dump(),
              R"({"document":"cgct-puits-forages","libelle":"Code général des collectivités territoriales","page":null,"article":"L2224-9"})");
    EXPECT_EQ(tache_catalogue_json(*trouver_tache(Territoire::france, "feu-foret", "debroussaillement"))["source"].dump(),
              R"({"document":"code-forestier-feu-cueillette","libelle":"Code forestier","page":null,"article":"L134-6"})");
    EXPECT_EQ(tache_catalogue_json(*trouver_tache(Territoire::etats_unis, "seisme", "ascenseur")).dump(),
              R"({"scenario":"seisme","cle":"ascenseur","phase":"pendant","texte":"Do not use the elevator","source":{"document":"tarvik-preparedness-us","libelle":"Tarvik Preparedness Guides","page":12,"article":null},"condition":"appartement"})");
    EXPECT_EQ(trouver_tache(Territoire::royaume_uni, "socle", "ascenseur"), nullptr);
}

// A title can come from another territory's table, in that table's language: "tornade" asked for
// France gives "Tornado". The caller's default comes back for a key that no table has, such as
// "inconnu".
TEST(ProfilsTerritoire, ScenarioTitlesFallBackOnTheTableThatHasTheKey) {
    struct Cas {
        Territoire t;
        const char* cle;
        const char* titre;
    };
    for (const auto& k : {Cas{Territoire::etats_unis, "avalanche", "Avalanche"},
                          Cas{Territoire::france, "tornade", "Tornado"},
                          Cas{Territoire::france, "secheresse", "Drought and water restrictions"},
                          Cas{Territoire::royaume_uni, "meteo-espace", "Space weather"},
                          Cas{Territoire::royaume_uni, "inconnu", "défaut"},
                          Cas{Territoire::etats_unis, "violences-urbaines", "Civil unrest"},
                          Cas{Territoire::royaume_uni, "inondation", "Flooding"}})
        EXPECT_EQ(decrire_scenario(k.t, k.cle, "défaut"), k.titre) << k.cle;
}

TEST(ProfilsTerritoire, MalformedCatalogueRowsAreRefusedByLine) {
    // Wraps rows in the object the reader expects. A row is an array of six fields in fixed order:
    // scenario, key, phase, condition, source and text.
    const auto fichier = [](const std::string& lignes) { return R"({"taches":[)" + lignes + "]}"; };
    const std::string bonne = R"(["socle","kit","avant","toujours",2,"Texte"])";
    // Accepted on its own, so the refusals below come from the rows and not from the wrapper.
    EXPECT_EQ(lire_catalogue(Territoire::france, fichier(bonne)).size(), 1u);
    // The duplicate is reported on the second row: lines count from 1, and a key must be unique
    // within its scenario. Page 52 is one past the highest page the first test allows.
    const std::pair<std::string, const char*> cas[] = {
        {bonne + "," + bonne, "ligne 2 : clé en double : socle/kit"},
        {R"(["tornade","x","avant","toujours",2,"T"])", "ligne 1 : scénario inconnu : tornade"},
        {R"(["socle","x","plus-tard","toujours",2,"T"])", "phase inconnue : plus-tard"},
        {R"(["socle","x","avant","jamais",2,"T"])", "condition inconnue : jamais"},
        {R"(["socle","x","avant","toujours",52,"T"])", "source inconnue : 52"},
        {R"(["socle","x","avant","toujours","code-civil","T"])", "source inconnue"},
        {R"(["socle","x","avant","toujours",2])", "six champs attendus"},
        {R"(["socle","","avant","toujours",2,"T"])", "clé ou texte vide"},
    };
    for (const auto& [lignes, morceau] : cas) {
        try {
            lire_catalogue(Territoire::france, fichier(lignes));
            ADD_FAILURE() << lignes;
        } catch (const Erreur& e) {
            EXPECT_NE(e.texte(Langue::francais).find(morceau), std::string::npos) << e.texte(Langue::francais);
        }
    }
    // JSON that does not parse must also surface as Erreur, not as the JSON library's own
    // exception.
    EXPECT_THROW(lire_catalogue(Territoire::france, "{"), Erreur);
}

}  // namespace
}  // namespace tarvik::preparation
