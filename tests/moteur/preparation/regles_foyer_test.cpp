/*
 * Checks the word matching used on names and storage places, then the household and family-plan
 * rules built on it. The fixture holds the rule inputs as plain vectors next to a real database: a
 * test fills both, runs the rules, and compares the keys of the findings in order, or one
 * finding's text and JSON. Members, supplies, ticked tasks and risk lookups are passed in, while
 * contacts, meeting points and crisis plans are inserted as rows.
 */
#include "moteur/preparation/regles_foyer.h"

#include <gtest/gtest.h>

#include "moteur/foyer/ouverture.h"
#include "moteur/preparation/correspondance_mots.h"

namespace tarvik::preparation {
namespace {

using foyer::Territoire;

TEST(CorrespondanceMots, WordsPluralsAndPhrases) {
    // A pattern must cover a whole word, give or take one plural letter: "Chats" and "CHATX" match
    // "chat", but "Chaton" and "Chiensx" match nothing. Case is ignored and accents are not, so
    // "patee" is not "pâtée". A slash or a comma separates words, while a hyphen or a digit
    // belongs to the word, which is why "Bio-croquettes" and "Cat5" fail and "Sous-Sol" needs its
    // own pattern. One matching pattern in the list is enough.
    const struct {
        const char* texte;
        std::initializer_list<std::string_view> motifs;
        bool attendu;
    } cas[] = {
        {"Croquettes chat stérilisé", {"croquette"}, true},
        {"Chaton", {"chat"}, false},
        {"Pâtée boeuf", {"pâtée"}, true},
        {"patee", {"pâtée"}, false},
        {"Petits pots carottes", {"petits pots"}, true},
        {"Lait de croissance", {"lait infantile", "petit pot"}, false},
        {"LAIT INFANTILE 1er âge", {"lait infantile"}, true},
        {"Bio-croquettes", {"croquette"}, false},
        {"Chats, chiens", {"chien"}, true},
        {"Chiensx", {"chien"}, false},
        {" ... ", {" "}, false},
        {"Tablettes KI", {"ki"}, true},
        // Plain ASCII in any case, and the same words beside an accent or a phrase.
        {"2 SACS CROQUETTES", {"chien", "croquette"}, true},
        {"CHATX", {"chat"}, true},
        {"Chata", {"chat"}, false},
        {"Cat5 cable", {"cat"}, false},
        {"Cave/Sous-Sol", {"cellar", "sous-sol"}, true},
        {"Pâtée CHATS", {"chat"}, true},
        {"CHAT été", {"chat"}, true},
        {"Chaté", {"chat"}, false},
        {"Chiens", {"baby food", "chien"}, true},
        {"Baby FOOD jars", {"baby food"}, true},
    };
    for (const auto& c : cas) EXPECT_EQ(correspond_aux_mots(c.texte, c.motifs), c.attendu) << c.texte;
}

TEST(CorrespondanceMots, ResourcesCountEachArticleInStock) {
    // Builds a supply from the three fields the count looks at; the others keep their defaults.
    const auto article = [](const char* nom, const char* emplacement, double quantite) {
        calculs::Ressource r;
        r.nom = nom;
        r.emplacement = emplacement;
        r.quantite = quantite;
        return r;
    };
    // A storage place repeats: each article in stock there counts.
    const std::vector<calculs::Ressource> ressources{
        article("Pâtée chien", "Cave à vin", 2),   article("Riz", "Cave à vin", 1),
        article("Eau", "Cave à vin", 0),           article("Pâtes", "Cellier", 3),
        article("CROQUETTES", "Sous-sol", 1),      article("Thé", "Arrière-cuisine", 1),
    };
    // Counts articles, not quantities: the dog food and the rice in the wine cellar plus the
    // kibble in the basement make 3. The water there has quantity 0 and is left out, although its
    // place matches.
    EXPECT_EQ(ressources_aux_mots(ressources, true, {"cave", "sous-sol"}, nullptr), 3);
    EXPECT_EQ(ressources_aux_mots(ressources, false, {"chien", "croquette"}, nullptr), 2);
    // "Pâtes" is the plural of the pattern; "Pâtée" is a different word because of the extra
    // letter, so the count stays at 1.
    EXPECT_EQ(ressources_aux_mots(ressources, false, {"pâte"}, nullptr), 1);

    // The memory is keyed by the patterns and by whether names or places are searched, not by the
    // list of supplies. It must therefore serve a single list: the next call passes an empty list
    // and still gets 2.
    std::map<std::string, std::int64_t, std::less<>> memoire;
    EXPECT_EQ(ressources_aux_mots(ressources, true, {"cave"}, &memoire), 2);
    EXPECT_EQ(ressources_aux_mots({}, true, {"cave"}, &memoire), 2) << "a list is counted once";
    EXPECT_EQ(ressources_aux_mots({}, false, {"cave"}, &memoire), 0) << "names and places are kept apart";
}

// Shared state for the rule tests. A test changes the vectors or the database between two calls,
// and the next call sees the new state because the rules are run again each time.
class ReglesFoyer : public ::testing::Test {
protected:
    // The place exists twice, as row 1 and as the struct handed to the rules. Keep the id and
    // coordinates the same in both, since the crisis plans inserted later refer to place 1.
    ReglesFoyer() {
        c.executer("INSERT INTO habitations (id, nom, role, lat, lon) VALUES (1, 'Maison', 'principal', 48.0, 2.0)");
        habitation.id = 1;
        habitation.lat = 48.0;
        habitation.lon = 2.0;
    }

    // The territory is written to the settings and also passed in the context, so that both
    // sources agree. The setting stays in the database after the call, until the next call
    // overwrites it.
    std::vector<objets::Recommandation> regles(Territoire t = Territoire::france) {
        foyer::ecrire_reglage(c, "territoire", t == Territoire::france ? "fr" : t == Territoire::royaume_uni ? "uk" : "us");
        return regles_foyer_et_plans(c, {t, habitation, scenarios, expositions, membres, ressources, taches, risques});
    }

    // Each key is followed by a space, the last one included, so expected strings end with a space
    // and "" means no finding at all. Order and duplicates show in the result.
    std::string cles(Territoire t = Territoire::france) {
        std::string s;
        for (const auto& r : regles(t)) s += r.cle + " ";
        return s;
    }

    // The pointer leads into the list passed in, so the list must outlive it. A temporary list
    // works only when the result is used within the same expression.
    const objets::Recommandation* trouver(const std::vector<objets::Recommandation>& liste, const std::string& cle) {
        for (const auto& r : liste)
            if (r.cle == cle) return &r;
        return nullptr;
    }

    // Ids follow the size of the vector and start again at 1 after it is cleared.
    void membre(const char* prenom, const char* categorie, const char* traitements = "", const char* allergies = "") {
        foyer::Membre m;
        m.id = static_cast<std::int64_t>(membres.size() + 1);
        m.prenom = prenom;
        m.categorie = categorie;
        m.traitements = traitements;
        m.allergies = allergies;
        membres.push_back(m);
    }

    void article(const char* nom, double quantite) {
        calculs::Ressource r;
        r.nom = nom;
        r.quantite = quantite;
        ressources.push_back(r);
    }

    // The completion date is what marks the task as done; the scenario is fixed to the socle list,
    // where the plan rules look for their tasks.
    void tache_faite(const char* cle) {
        foyer::Tache t;
        t.scenario = "socle";
        t.cle = cle;
        t.fait_le = "2026-01-01";
        taches.push_back(t);
    }

    base::Connexion c = foyer::ouvrir_base_foyer();
    foyer::Habitation habitation;
    std::vector<std::string> scenarios, expositions;
    std::vector<foyer::Membre> membres;
    std::vector<calculs::Ressource> ressources;
    std::vector<foyer::Tache> taches;
    // Left without data by default, so the threat rules have nothing to report until a test fills
    // it.
    ContexteRisques risques;
};

TEST_F(ReglesFoyer, MemberRules) {
    membre("Rex", "animal");
    // An animal does not count as a member: the finding that asks for members is still there with
    // Rex alone, and it disappears below once an adult is added.
    EXPECT_EQ(cles(), "membres animaux nourriture-animaux plan-contact-hors-zone plan-rendez-vous plan-base-arriere ");
    article("Croquettes", 1);
    auto liste = regles();
    // One article of kibble with a quantity of 1 silences the pet food finding, through the same
    // word match as in the tests above.
    EXPECT_FALSE(trouver(liste, "nourriture-animaux"));
    // The whole JSON is compared as text, so the order of the keys and the explicit null for a
    // missing article or action are fixed as well.
    EXPECT_EQ(objets::recommandation_en_json(*trouver(liste, "animaux")).dump(),
              R"({"cle":"animaux","theme":"foyer","niveau":"conseille","texte":"Animaux (Rex) : les lieux d'accueil les )"
              R"(refusent parfois. Prévoyez où les mettre à l'abri, et gardez leurs carnets de santé.","source":{"document":)"
              R"("tarvik-preparation","libelle":"Tarvik, fiches de préparation","page":4,"article":null},"action":null,)"
              R"("valeurs":{"prenoms":["Rex"]}})");
    EXPECT_EQ(objets::recommandation_en_json(*trouver(liste, "membres"))["action"].dump(), R"({"genre":"foyer","onglet":"membres"})");

    // Baby food, by the word match and a quantity above 0.
    membres.clear();
    membre("Léa", "bebe");
    // The same article flips the finding by its quantity alone: 2 jars silence it, 0 jars do not.
    // "Lait de croissance" is no match however many there are, since the pattern is another kind
    // of milk.
    const struct {
        const char* nom;
        double quantite;
        bool constat;
    } cas[] = {{"Petits pots carottes", 2, false}, {"Petits pots carottes", 0, true}, {"Lait de croissance", 3, true}};
    for (const auto& k : cas) {
        ressources.clear();
        article(k.nom, k.quantite);
        EXPECT_EQ(trouver(regles(), "bebe") != nullptr, k.constat) << k.nom << " " << k.quantite;
    }

    // Treatments in member order, trimmed, punctuated by language.
    membres.clear();
    membre("Marie", "adulte", "insuline");
    // Paul's allergies hold nothing but white space and count as none, so only Zoé is named in the
    // allergy finding below. His treatment is shown without its surrounding spaces and line break.
    membre("Paul", "adulte", "  anticoagulant \n", " \t ");
    membre("Zoé", "enfant", "", "arachide");
    liste = regles();
    EXPECT_EQ(trouver(liste, "traitements")->texte,
              "Traitements en cours (Marie : insuline ; Paul : anticoagulant) : gardez dans le kit une réserve des traitements "
              "du quotidien, les médicaments de secours et une copie des ordonnances.");
    EXPECT_EQ(trouver(liste, "traitements")->valeurs.dump(),
              R"({"traitements":[{"prenom":"Marie","traitements":"insuline"},{"prenom":"Paul","traitements":"anticoagulant"}]})");
    EXPECT_EQ(trouver(liste, "allergies")->valeurs.dump(), R"({"prenoms":["Zoé"]})");
    // Same members, but the English text puts no space before the colon and the semicolon. The
    // treatments themselves are the user's words and are not translated.
    EXPECT_EQ(trouver(regles(Territoire::royaume_uni), "traitements")->texte,
              "Ongoing treatments (Marie: insuline; Paul: anticoagulant): keep enough essential medication for several days "
              "in the kit, with a written list of your regular medication, and request repeat prescriptions in good time.");

    // Iodine and children: never for the UK, nor the out-of-area contact.
    expositions = {"nucleaire"};
    // Zoé, entered as a child, is what makes this rule possible; a declared exposure or a retained
    // scenario then triggers it. The lines below test each trigger with the other one empty.
    EXPECT_TRUE(trouver(regles(), "iode-enfants"));
    EXPECT_EQ(trouver(regles(Territoire::etats_unis), "iode-enfants")->source->document, "tarvik-preparedness-us");
    EXPECT_EQ(cles(Territoire::royaume_uni), "traitements allergies plan-rendez-vous plan-base-arriere ");
    expositions.clear();
    EXPECT_FALSE(trouver(regles(), "iode-enfants"));
    scenarios = {"nucleaire"};
    EXPECT_TRUE(trouver(regles(), "iode-enfants"));
}

TEST_F(ReglesFoyer, FamilyPlanRules) {
    membre("Marie", "adulte");
    // A meeting point without a date for its route replaces the request for a meeting point with a
    // request to try the route.
    c.executer("INSERT INTO plan_rendez_vous (id, niveau, nom) VALUES (1, 'commune', 'Stade')");
    EXPECT_EQ(cles(), "plan-contact-hors-zone plan-trajet plan-base-arriere ");
    EXPECT_EQ(trouver(regles(Territoire::royaume_uni), "plan-trajet")->source->page, 26);
    // Ticked tasks can stand in for plan rows: these two silence the contact and route findings,
    // while the fallback base still has to be entered.
    tache_faite("lieu-evacuation");
    tache_faite("point-contact");
    EXPECT_EQ(cles(), "plan-base-arriere ");
    c.executer("DELETE FROM plan_rendez_vous");
    EXPECT_EQ(cles(), "plan-base-arriere ") << "a ticked task stands for the meeting point";
    taches.clear();
    // With the ticks gone, the rows must answer everything on their own. The single fallback base
    // with a dated route counts as the base, as a meeting point and as a tried route, so nothing
    // is left to report.
    c.executer("INSERT INTO plan_contacts (id, nom, hors_zone) VALUES (1, 'Jo', 1)");
    c.executer("INSERT INTO plan_rendez_vous (id, niveau, nom, trajet_fait_le) VALUES (2, 'base-arriere', 'Chalet', '2026-01-01')");
    EXPECT_EQ(cles(), "");
}

TEST_F(ReglesFoyer, CrisisPlanRules) {
    membre("Marie", "adulte");
    // Answers the general plan findings in advance, so that whatever appears later comes from the
    // crisis plans. One dated route is enough although the other two points have none. The third
    // point has no map element and so no position.
    c.executer(R"sql(
INSERT INTO plan_contacts (id, nom, hors_zone) VALUES (1, 'Jo', 1);
INSERT INTO elements_carte (id, genre, nom, geometrie) VALUES (1, 'point', 'Stade', '{"type":"Point","coordinates":[2.0,48.05]}'),
  (2, 'point', 'Gymnase', '{"type":"Point","coordinates":[2.0,48.06]}');
INSERT INTO plan_rendez_vous (id, niveau, nom, element_carte_id, trajet_fait_le) VALUES
  (1, 'base-arriere', 'Stade', 1, '2026-01-01'), (2, 'commune', 'Gymnase', 2, NULL), (3, 'commune', 'Parc', NULL, NULL);
)sql");
    EXPECT_EQ(cles(), "");
    // Five scenarios are retained but three are named: the pandemic and the storm do not call for
    // a destination. The titles come out in a fixed order and not in the order given here, where
    // the nuclear accident precedes the flood.
    scenarios = {"pandemie", "tempete", "nucleaire", "inondation", "seisme"};
    auto liste = regles();
    ASSERT_EQ(liste.size(), 1u);
    EXPECT_EQ(liste[0].texte,
              "Où aller, par où, avec quoi ? Aucun point de convergence choisi pour : Inondation, Séisme, Accident nucléaire. "
              "Préparez le plan de chaque risque.");
    const auto j = objets::recommandation_en_json(liste[0]);
    // A single button covers several scenarios, so it leads to the first one named.
    EXPECT_EQ(j["action"].dump(), R"({"genre":"plancrise","scenario":"inondation"})");
    EXPECT_EQ(j["valeurs"]["titres"].size(), 3u);
    EXPECT_EQ(j["source"]["page"], 27);

    // Both destinations of the flood plan in a flood zone; a point without
    // position is skipped; heights are not compared.
    c.executer("INSERT INTO plans_crise (habitation_id, scenario, destination_id, destination_secours_id) VALUES "
               "(1, 'inondation', 1, 2), (1, 'seisme', 3, NULL), (1, 'nucleaire', 1, 3)");
    // An empty list of sites says that the data was loaded and holds none, which differs from an
    // optional left unset.
    risques.sites = std::vector<SiteRisque>{};
    // The stub draws the line at latitude 48.01: the house at 48.0 is dry, while the stadium at
    // 48.05 and the gymnasium at 48.06 are flooded.
    risques.inondation = RechercheInondation([](double, double lat) -> std::optional<std::vector<ZoneInondable>> {
        if (lat > 48.01) return std::vector<ZoneInondable>{{"debordement", "", "", ""}};
        return std::vector<ZoneInondable>{};
    });
    // The flag records whether the height lookup is called at all; checking the findings alone
    // would not show it.
    bool relief_lu = false;
    risques.relief = RechercheRelief([&](double, double) -> std::optional<double> {
        relief_lu = true;
        return 0.0;
    });
    // The stadium is also the destination for the nuclear plan, yet it raises nothing there: a
    // flood zone counts against the flood plan. The earlier finding is gone too, because each of
    // the three scenarios now has a destination.
    liste = regles();
    std::string s;
    for (const auto& r : liste) s += r.cle + " ";
    // One finding per threatened point, the main destination before the backup, so the same key
    // may occur twice. Code that looks a finding up by key gets the first.
    EXPECT_EQ(s, "plan-crise-menace-inondation plan-crise-menace-inondation ");
    EXPECT_FALSE(relief_lu);
    EXPECT_EQ(liste[0].texte,
              "« Stade », choisi pour le risque « Inondation », est menacé : dans une zone inondable de la carte : "
              "débordement de cours d'eau. Choisissez un point plus sûr que le lieu.");
    EXPECT_EQ(liste[0].niveau, objets::NiveauRecommandation::prioritaire);
    EXPECT_EQ(objets::recommandation_en_json(liste[1]).dump(),
              R"({"cle":"plan-crise-menace-inondation","theme":"lieu","niveau":"prioritaire","texte":"« Gymnase », choisi )"
              R"(pour le risque « Inondation », est menacé : dans une zone inondable de la carte : débordement de cours d'eau. )"
              R"(Choisissez un point plus sûr que le lieu.","source":{"document":"tarvik-preparation","libelle":"Tarvik, )"
              R"(fiches de préparation","page":26,"article":null},"action":{"genre":"plancrise","scenario":"inondation"},)"
              R"("valeurs":{"point":"Gymnase","titre":"Inondation","raison":"dans une zone inondable de la carte : )"
              R"(débordement de cours d'eau","constat":{"cle":"point-inondable","valeurs":{"causes":[{"genre":"debordement",)"
              R"("nom":""}]}}}})");

    // The English template around the UK scenario title and reason.
    liste = regles(Territoire::royaume_uni);
    const auto* menace = trouver(liste, "plan-crise-menace-inondation");
    ASSERT_NE(menace, nullptr);
    const auto texte = menace->texte;
    // The start and the end of the template are checked, and the title and reason between them are
    // left open; the last check then makes sure that no French wording slipped into the English
    // sentence.
    EXPECT_TRUE(texte.starts_with("“Stade”, chosen for “") && texte.ends_with(". Choose a place that is safer than home."))
        << texte;
    EXPECT_NE(texte.find("”, is at risk: "), std::string::npos) << texte;
    EXPECT_EQ(texte.find("menacé"), std::string::npos) << texte;
}

}  // namespace
}  // namespace tarvik::preparation
