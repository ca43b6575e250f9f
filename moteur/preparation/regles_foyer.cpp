// Household and plan rules of the preparation review.
#include "moteur/preparation/regles_foyer.h"

#include <algorithm>

#include "moteur/commun/texte.h"
#include "moteur/preparation/correspondance_mots.h"
#include "moteur/preparation/formulation.h"
#include "moteur/preparation/guides_plans_crise.h"
#include "moteur/preparation/plan_familial.h"
#include "moteur/preparation/plans_crise.h"
#include "moteur/preparation/revue.h"

namespace tarvik::preparation {

namespace {

using foyer::Territoire;
using nlohmann::ordered_json;
using objets::ActionRecommandation;
using objets::NiveauRecommandation;
using objets::Recommandation;
using objets::SourceRecommandation;
using objets::ThemeRecommandation;
using Genre = ActionRecommandation::Genre;

// One message in three wordings. Callers fill it by position, in the order French, British,
// American; swapping two of them still compiles and shows the wrong country's advice.
struct Textes {
    const char* fr;
    const char* uk;
    const char* us;
};

// France leaves the switch and shares the final return, so the French wording is also the fallback
// for a value that matches no case.
std::string choisir(Territoire t, const Textes& textes) {
    switch (t) {
        case Territoire::royaume_uni: return textes.uk;
        case Territoire::etats_unis: return textes.us;
        case Territoire::france: break;
    }
    return textes.fr;
}

// Fills the first "{}" only and returns a template without one unchanged. The inserted value is
// not searched again, so braces typed in a member's name stay as they are.
std::string remplir(std::string modele, const std::string& valeur) {
    const auto i = modele.find("{}");
    if (i != std::string::npos) modele.replace(i, 2, valeur);
    return modele;
}

// Gathers the parts of a recommendation so that each rule reads as one call. A rule without
// structured values leaves valeurs as JSON null, which differs from an empty object or array.
Recommandation constat(std::string cle, ThemeRecommandation theme, NiveauRecommandation niveau, std::string texte,
                       std::optional<SourceRecommandation> source, std::optional<ActionRecommandation> action,
                       ordered_json valeurs = nullptr) {
    return {std::move(cle), theme, niveau, std::move(texte), source, action, std::move(valeurs)};
}

// One match is enough. Callers mix French and English words in the same list, so the test does not
// depend on the territory.
bool ressource_presente(const EntreesReglesFoyer& e, std::initializer_list<std::string_view> mots) {
    return ressources_aux_mots(e.ressources, false, mots, e.mots_presents) > 0;
}

// A task counts only if it has a completion date. The key is optional and is checked before it is
// read, so a task without a key never matches.
bool tache_faite(const std::vector<foyer::Tache>& taches, std::string_view scenario, std::string_view cle) {
    return std::any_of(taches.begin(), taches.end(), [&](const foyer::Tache& t) {
        return t.scenario == scenario && t.cle && *t.cle == cle && t.fait_le.has_value();
    });
}

// Begins as an array so that an empty list gives [] and not null.
ordered_json liste_json(const std::vector<std::string>& textes) {
    auto j = ordered_json::array();
    for (const auto& t : textes) j.push_back(t);
    return j;
}

// Runs the member rules one after the other. They do not exclude each other, and their order is
// the order of the recommendations in the list.
void regles_membres(const EntreesReglesFoyer& e, std::vector<Recommandation>& liste) {
    const Territoire t = e.territoire;
    const bool fr = t == Territoire::france;
    const auto& membres = e.membres;
    // Exact comparison with the stored category; true as soon as one member has it.
    const auto categorie = [&](const char* c) {
        return std::any_of(membres.begin(), membres.end(), [&](const foyer::Membre& m) { return m.categorie == c; });
    };
    // Animals do not count as people here: a household that lists one cat and nobody else still
    // gets the advice to add its members, along with the pet advice further down.
    const auto humains = std::count_if(membres.begin(), membres.end(), [](const foyer::Membre& m) { return m.categorie != "animal"; });

    if (humains == 0)
        liste.push_back(constat("membres", ThemeRecommandation::foyer, NiveauRecommandation::conseille,
                                fr ? "Ajoutez les membres du foyer pour adapter les check-lists, les réflexes et le calcul de "
                                     "l'autonomie."
                                   : "Add the members of your household to adapt the checklists, the actions to take, and the "
                                     "supply estimates.",
                                std::nullopt, ActionRecommandation{Genre::foyer, "membres"}));

    // Needs both a baby in the household and no matching resource; a single match silences the
    // advice.
    if (categorie("bebe") &&
        !ressource_presente(e, {"lait infantile", "petit pot", "petits pots", "formula", "baby food"}))
        liste.push_back(constat(
            "bebe", ThemeRecommandation::foyer, NiveauRecommandation::conseille,
            choisir(t, {"Bébé au foyer : ni lait infantile ni petits pots dans les stocks. Prévoyez du lait 1er âge liquide, "
                        "prêt à l'emploi, et des petits pots.",
                        "Baby in the household: no infant formula in your supplies. Keep ready-made formula, baby bottles, "
                        "nappies, and wipes.",
                        "Infant in the household: no infant formula in your supplies. Store ready-to-feed formula, bottles, "
                        "diapers, and wipes."}),
            source_guide(t, 4), ActionRecommandation{Genre::stocks, {}}));

    // Both lists are filled in the same loop and stay in step: lignes becomes the readable
    // sentence, traitements the structured values attached to it.
    std::vector<std::string> lignes;
    auto traitements = ordered_json::array();
    for (const auto& m : membres) {
        const auto texte = rogner_blancs(m.traitements);
        // The text is trimmed first, so a field holding only spaces counts as no treatment. No
        // category is filtered out: an animal's treatment is listed too.
        if (texte.empty()) continue;
        // For a member A with " insuline ", the trimmed line is "A : insuline" in French and "A:
        // insuline" in English.
        lignes.push_back(m.prenom + (fr ? " : " : ": ") + texte);
        // The JSON library reads a list of pairs that each start with a string as an object, so
        // this appends one object per member and not nested arrays.
        traitements.push_back({{"prenom", m.prenom}, {"traitements", texte}});
    }
    if (!lignes.empty())
        liste.push_back(constat(
            "traitements", ThemeRecommandation::foyer, NiveauRecommandation::conseille,
            remplir(choisir(t, {"Traitements en cours ({}) : gardez dans le kit une réserve des traitements du quotidien, les "
                                "médicaments de secours et une copie des ordonnances.",
                                "Ongoing treatments ({}): keep enough essential medication for several days in the kit, with "
                                "a written list of your regular medication, and request repeat prescriptions in good time.",
                                "Ongoing treatments ({}): ask your doctor or pharmacist how to keep an emergency supply in the "
                                "kit, with a written list of medicines, dosage, and allergies."}),
                    joindre(lignes, fr ? " ; " : "; ")),
            source_guide(t, 5), ActionRecommandation{Genre::foyer, "sacs"}, {{"traitements", std::move(traitements)}}));

    // Only the first names are kept. The message and its values say who has allergies, not which
    // ones.
    std::vector<std::string> allergiques;
    for (const auto& m : membres)
        if (!est_blanc(m.allergies)) allergiques.push_back(m.prenom);
    if (!allergiques.empty())
        liste.push_back(constat(
            "allergies", ThemeRecommandation::foyer, NiveauRecommandation::conseille,
            remplir(fr ? "Allergies ({}) : préparez les médicaments à prendre au dernier moment en cas d'évacuation, et "
                         "notez-les sur le sac."
                       : "Allergies ({}): note them on the written list in the kit, with the medicines to grab at the last "
                         "minute if you evacuate.",
                    joindre(allergiques, ", ")),
            source_guide(t, 5), ActionRecommandation{Genre::foyer, "sacs"}, {{"prenoms", liste_json(allergiques)}}));

    // The names serve twice, joined in the sentence and as a JSON list in the values; an empty
    // list skips both pet rules.
    std::vector<std::string> animaux;
    for (const auto& m : membres)
        if (m.categorie == "animal") animaux.push_back(m.prenom);
    if (!animaux.empty()) {
        liste.push_back(constat(
            "animaux", ThemeRecommandation::foyer, NiveauRecommandation::conseille,
            remplir(choisir(t, {"Animaux ({}) : les lieux d'accueil les refusent parfois. Prévoyez où les mettre à l'abri, et "
                                "gardez leurs carnets de santé.",
                                "Pets ({}): put their food, water, collar or lead and medication in your kit, and keep a pet "
                                "carrier or secure box for an evacuation.",
                                "Pets ({}): many public shelters and hotels do not allow pets. Find a safe place to take them "
                                "ahead of time, and keep copies of their records."}),
                    joindre(animaux, ", ")),
            source_guide(t, 4), std::nullopt, {{"prenoms", liste_json(animaux)}}));
        // Nested under the pet rule, so food is looked for only when the household has an animal.
        // Such a household can therefore get two recommendations, one on shelter and one on food.
        if (!ressource_presente(e,
                                {"animal", "animaux", "croquette", "pâtée", "chien", "chat", "pet", "dog", "cat", "kibble"}))
            liste.push_back(constat(
                "nourriture-animaux", ThemeRecommandation::stocks, NiveauRecommandation::conseille,
                choisir(t, {"Aucune nourriture pour animaux dans les stocks : prévoyez-en pour au moins 3 jours, avec leur eau.",
                            "No pet food in your supplies: keep pet food and bottled water for your pets.",
                            "No pet food in your supplies: keep several days of it in an airtight, waterproof container, "
                            "with several days of water."}),
                source_guide(t, 4), ActionRecommandation{Genre::stocks, {}}));
    }

    // Either source is enough: the place is exposed to the hazard, or the household has chosen the
    // scenario. A chosen scenario triggers the rule even where the place's exposures do not list
    // it.
    const bool nucleaire = std::find(e.expositions.begin(), e.expositions.end(), "nucleaire") != e.expositions.end() ||
                           std::find(e.scenarios.begin(), e.scenarios.end(), "nucleaire") != e.scenarios.end();
    // The United Kingdom is left out, which is why a choice between two wordings suffices: the
    // English one is read only in the United States and names an American agency.
    if (t != Territoire::royaume_uni && nucleaire && (categorie("bebe") || categorie("enfant")))
        liste.push_back(constat("iode-enfants", ThemeRecommandation::foyer, NiveauRecommandation::conseille,
                                fr ? "Enfants au foyer : avec les femmes enceintes ou qui allaitent, ce sont eux que l'iode "
                                     "radioactif menace le plus."
                                   : "Children in the household: with pregnant and nursing women, infants and children are the "
                                     "groups the FDA lists at highest risk from radioactive iodine.",
                                source_guide(t, 14), std::nullopt));
}

// The plan's counts are read once and serve all four rules below. A ticked catalogue task can
// stand in for an entry missing from the plan, so a household that did the work elsewhere is not
// asked again.
void regles_plan_familial(base::Connexion& connexion, const EntreesReglesFoyer& e, std::vector<Recommandation>& liste) {
    const Territoire t = e.territoire;
    const auto bilan = bilan_plan_familial(connexion);
    const ActionRecommandation plan{Genre::planfamilial, {}};
    // Silences both the practice trip and the meeting place rules, but not the one on a place to
    // stay.
    const bool lieu_evacuation = tache_faite(e.taches, "socle", "lieu-evacuation");
    // The rule does not exist for the United Kingdom, so only two wordings are needed. Either one
    // out-of-area contact in the plan or the ticked "point-contact" task is enough to satisfy it.
    if (t != Territoire::royaume_uni && bilan.contacts_hors_zone == 0 && !tache_faite(e.taches, "socle", "point-contact"))
        liste.push_back(constat("plan-contact-hors-zone", ThemeRecommandation::foyer, NiveauRecommandation::conseille,
                                t == Territoire::france
                                    ? "Aucun contact hors zone dans le plan familial : choisissez une personne de confiance qui "
                                      "habite une autre commune, que chacun joindra si le foyer est séparé."
                                    : "No out-of-area contact in the family plan: choose an out-of-state contact through whom "
                                      "everyone shares updates if the household is separated.",
                                source_guide(t, 18), plan));
    // Cannot fire together with the next rule, which requires zero meeting places. With two
    // meeting places and no trip made, this one applies; with none, the next does. It is only
    // informative, since the plan already has a destination.
    if (bilan.rendez_vous > 0 && bilan.trajets_faits == 0 && !lieu_evacuation)
        liste.push_back(constat(
            "plan-trajet", ThemeRecommandation::foyer, NiveauRecommandation::info,
            choisir(t, {"Faites au moins une fois le trajet jusqu'à un point de rendez-vous pour vérifier qu'il est praticable, "
                        "et prévoyez un itinéraire de secours.",
                        "Know at least one alternative way to your meeting place that does not rely on mobile apps, such as "
                        "a different bus route or road.",
                        "Practice the trip to a meeting place at least once with your household, and learn an alternate "
                        "route."}),
            source_guide(t, t == Territoire::royaume_uni ? 26 : 18), plan));
    // Stays silent once the evacuation place task is ticked, even if the plan holds no meeting
    // place.
    if (bilan.rendez_vous == 0 && !lieu_evacuation)
        liste.push_back(constat(
            "plan-rendez-vous", ThemeRecommandation::foyer, NiveauRecommandation::conseille,
            choisir(t, {"Aucun point de rendez-vous dans le plan familial : demandez en mairie les points de rassemblement "
                        "prévus et convenez d'où le foyer se retrouvera.",
                        "No meeting place in the household plan: agree a meeting point close to home, safe in bad weather, "
                        "that everyone can reach if you cannot return home or contact each other.",
                        "No meeting place in the family plan: pick one in your neighborhood and another farther away, and "
                        "agree on where the household will reunite."}),
            source_guide(t, t == Territoire::france ? 18 : 26), plan));
    // Depends on the plan alone: no ticked task replaces the entry, and the rule holds in all
    // three territories.
    if (bilan.bases_arriere == 0)
        liste.push_back(constat(
            "plan-base-arriere", ThemeRecommandation::foyer, NiveauRecommandation::conseille,
            choisir(t, {"Aucune base arrière dans le plan familial : choisissez, loin des risques de votre commune, un lieu où "
                        "le foyer pourra rester plusieurs jours, chez un proche ou dans une résidence secondaire.",
                        "No place to go in the household plan: choose where the household could stay if it cannot live at "
                        "home, such as a family member's home if it is safe.",
                        "No place to go in the family plan: choose, away from the hazards where you live, a place where the "
                        "household could stay several days, such as a friend's or relative's home."}),
            source_guide(t, 26), plan));
}

// Turns the result of controler_plans_crise into recommendations: a single one naming all the
// scenarios without a destination, then one for each threatened point.
void regles_plans_crise(base::Connexion& connexion, const EntreesReglesFoyer& e, std::vector<Recommandation>& liste) {
    const Territoire t = e.territoire;
    const bool fr = t == Territoire::france;
    // With no scenario chosen, the result is empty and neither block below adds anything.
    const auto controle = controler_plans_crise(connexion, e.habitation, e.scenarios, e.risques);
    // This test also protects the front() call below, which takes the first scenario without a
    // destination as the target of the action. With two such scenarios, the sentence names both
    // but the action carries the id of the first.
    if (!controle.sans_destination.empty()) {
        std::vector<std::string> titres;
        for (const auto* s : controle.sans_destination) titres.emplace_back(s->titre);
        liste.push_back(constat(
            "plans-crise", ThemeRecommandation::lieu, NiveauRecommandation::conseille,
            remplir(fr ? "Où aller, par où, avec quoi ? Aucun point de convergence choisi pour : {}. Préparez le plan de "
                         "chaque risque."
                       : "Where to go, which way, with what? No meeting place chosen for: {}. Make the plan for each hazard.",
                    joindre(titres, ", ")),
            source_guide(t, 27), ActionRecommandation{Genre::plancrise, controle.sans_destination.front()->id},
            {{"titres", liste_json(titres)}}));
    }
    // Here each threat gets its own entry, because the point, the reason and the action differ
    // from one to the next.
    for (const auto& m : controle.menaces) {
        const std::string titre(m.scenario->titre);
        // The reason is set in the middle of the sentence, after a colon, and a full stop follows
        // it. It must therefore start in lower case, which controler_plans_crise sees to, and
        // bring no full stop of its own.
        const std::string texte =
            fr ? "« " + m.point + " », choisi pour le risque « " + titre + " », est menacé : " + m.raison +
                     ". Choisissez un point plus sûr que le lieu."
               : "“" + m.point + "”, chosen for “" + titre + "”, is at risk: " + m.raison + ". Choose a place that is safer than home.";
        // The one rule in these lists ranked as a priority: the household relies on a point that
        // is itself at risk. The key ends with the scenario's id, which tells apart the threats of
        // different scenarios.
        liste.push_back(constat("plan-crise-menace-" + std::string(m.scenario->id), ThemeRecommandation::lieu,
                                NiveauRecommandation::prioritaire, texte, source_guide(t, 26),
                                ActionRecommandation{Genre::plancrise, m.scenario->id},
                                {{"point", m.point}, {"titre", titre}, {"raison", m.raison}, {"constat", m.constat}}));
    }
}

}  // namespace

// Looks at each chosen scenario whose guide deals with places, and reports either that no
// destination is set or which chosen points are threatened. The result keeps pointers to the
// territory's scenario rows, so those rows must outlive it.
ControlePlansCrise controler_plans_crise(base::Connexion& connexion, const foyer::Habitation& habitation,
                                         const std::vector<std::string>& scenarios, const ContexteRisques& risques) {
    ControlePlansCrise controle;
    const Territoire t = foyer::territoire_du_foyer(connexion);
    const auto liste = scenarios_du_territoire(t);
    // Returns before any plan is read when there is nothing to compare.
    if (liste.empty() || scenarios.empty()) return controle;
    // Copies the sites and flood data but leaves the last member empty, so the points are checked
    // without it even when the caller's context holds it.
    const ContexteRisques sans_relief{risques.sites, risques.inondation, std::nullopt};
    std::optional<foyer::Position> domicile;
    // Both coordinates are required; with one missing, the home position stays empty and is passed
    // on that way. Longitude comes first.
    if (habitation.lon && habitation.lat) domicile = foyer::Position{*habitation.lon, *habitation.lat};
    // Filled on first need and then reused: the family plan is read at most once, and not at all
    // if no scenario has a destination.
    std::optional<PlanFamilial> famille;
    for (const auto& s : liste) {
        // The loop runs over the territory's list and not over the chosen ids. The results follow
        // the list's order, an id unknown to the territory is ignored, and an id chosen twice is
        // handled once.
        if (std::find(scenarios.begin(), scenarios.end(), s.id) == scenarios.end()) continue;
        const GuideScenario* guide = trouver_guide(t, s.id);
        // A scenario without a guide, or whose guide has no places, needs no destination and is
        // not reported as lacking one.
        if (!guide || !guide->lieux) continue;
        // A place not yet saved has no id, and 0 is used in its stead for the lookup.
        const auto plan = lire_plan_crise(connexion, habitation.id.value_or(0), s.id);
        // Without a main destination the scenario is reported and left there; a fallback point set
        // on its own is not examined.
        if (!plan.destination_id) {
            controle.sans_destination.push_back(&s);
            continue;
        }
        if (!famille) famille = lire_plan_familial(connexion);
        // The main point is checked before the fallback, and each can add its own threat.
        // Examining one does not end the search for the other.
        for (const auto& id : {plan.destination_id, plan.destination_secours_id}) {
            if (!id) continue;
            const auto point = std::find_if(famille->rendez_vous.begin(), famille->rendez_vous.end(),
                                            [&](const RendezVousDetaille& d) { return d.rendez_vous.id == id; });
            // A point no longer in the family plan, or one with no known position, cannot be
            // checked and is passed over without a report.
            if (point == famille->rendez_vous.end() || !point->element || !point->element->position) continue;
            const auto verification = verifier_point_plan(std::string(s.id), domicile, *point->element->position, sans_relief, t);
            // Takes the first finding that is a threat. A point threatened in three ways yields
            // one entry, with the first reason only.
            const auto menace = std::find_if(verification.constats.begin(), verification.constats.end(),
                                             [](const Constat& c) { return c.etat == EtatConstat::menace; });
            if (menace == verification.constats.end()) continue;
            // The finding's text loses its initial capital because it will follow a colon. Its key
            // and values are kept beside it as JSON, an empty key being stored as null.
            controle.menaces.push_back(
                {point->rendez_vous.nom, minuscule_initiale(menace->texte), &s,
                 {{"cle", menace->cle.empty() ? ordered_json(nullptr) : ordered_json(menace->cle)}, {"valeurs", menace->valeurs}}});
        }
    }
    return controle;
}

// The order of the calls is the order of the list: members, family plan, then crisis plans. The
// member rules work on the given entries alone, while the other two also read the database.
std::vector<Recommandation> regles_foyer_et_plans(base::Connexion& connexion, const EntreesReglesFoyer& entrees) {
    std::vector<Recommandation> liste;
    regles_membres(entrees, liste);
    regles_plan_familial(connexion, entrees, liste);
    regles_plans_crise(connexion, entrees, liste);
    return liste;
}

}  // namespace tarvik::preparation
