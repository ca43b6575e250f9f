/*
 * Turns the household's go-bags, stored water, supply categories and due dates into findings,
 * appended to the caller's list. The database is read for the per-member bag rows and, in France,
 * for the weapons storage rules; the other figures come from the household facts already gathered
 * in `commun`. Each finding gets its sentence in the wording of the territory, a guide source and
 * an action, and where there are figures or names behind the sentence they are also attached as
 * `valeurs`. Findings leave here in rule order, with their levels mixed, so the caller has to sort
 * them.
 */
#include "moteur/preparation/regles_provisions.h"

#include <cmath>

#include "moteur/commun/nombres.h"
#include "moteur/commun/texte.h"
#include "moteur/notifications/echeances.h"
#include "moteur/objets/armes.h"
#include "moteur/preparation/expositions.h"
#include "moteur/preparation/formulation.h"

namespace tarvik::preparation {

namespace {

using json = nlohmann::ordered_json;
using foyer::Territoire;
using objets::ActionRecommandation;
using objets::NiveauRecommandation;
using objets::ThemeRecommandation;
using G = ActionRecommandation::Genre;

constexpr ActionRecommandation action_sacs{G::foyer, "sacs"};
constexpr ActionRecommandation action_stocks{G::stocks, {}};
constexpr ActionRecommandation action_peremptions{G::peremptions, {}};

}  // namespace

// One query covers all members. The LEFT JOIN keeps a member without articles as a single row of
// nulls: `count(a.id)` skips the null and gives 0, while the sum would be null without the
// `coalesce`. That zero is what marks a missing bag in `regles_provisions`.
std::vector<EtatSacMembre> etat_sacs_plan_crise(base::Connexion& connexion) {
    auto r = connexion.preparer(
        "SELECT m.prenom, count(a.id), coalesce(sum(a.present = 0), 0),\n"
        "m.sac_verifie_le IS NULL OR julianday('now') - julianday(m.sac_verifie_le) > ?1, m.id\n"
        "FROM membres m LEFT JOIN sac_articles a ON a.membre_id = m.id\n"
        "GROUP BY m.id ORDER BY m.id");
    // The comparison is strict and `julianday('now')` carries the time of day in UTC. A timestamp
    // exactly 182.0 days old is still good, but a plain date 182 days back counts from its
    // midnight, so at noon it is 182.5 days old and due.
    r.lier(1, std::int64_t{182});
    // The values below follow the field order of `EtatSacMembre`, not that of the SELECT, which is
    // why column 4 (the id) comes first. Reordering either side means renumbering these reads.
    std::vector<EtatSacMembre> sacs;
    while (r.pas()) {
        // A date SQLite cannot read proves no verification: due, like none.
        sacs.push_back({r.entier(4), r.texte(0), r.entier(1), r.entier(2), r.est_nul(3) || r.entier(3) != 0});
    }
    return sacs;
}


// The result is for the whole reserve, not for one day: 3 US gallons make about 11.36 L. France
// leaves the switch and takes the final return, which also answers for a value outside the
// enumeration. With no default label, a compiler can warn when a new territory has no case.
double litres_par_personne(Territoire t) {
    switch (t) {
        case Territoire::royaume_uni: return 9.0;
        case Territoire::etats_unis: return 3 * 3.785411784;
        case Territoire::france: break;
    }
    return 6.0;
}

void regles_provisions(const ContexteRevue& c, std::vector<Recommandation>& recs) {
    const auto t = c.territoire;
    const bool francais = t == Territoire::france;
    // The reference returned points into `recs` and dies at the next append that reallocates, so
    // callers use it at once, in the same statement, to set `valeurs`.
    const auto ajouter = [&](NiveauRecommandation niveau, const char* cle, std::string texte, int page,
                             ActionRecommandation action) -> Recommandation& {
        recs.push_back(nouvelle_recommandation(ThemeRecommandation::stocks, niveau, cle, std::move(texte),
                                               source_guide(t, page), action));
        return recs.back();
    };
    // The three sentences are all built before one is chosen, so whatever they concatenate must be
    // valid in every territory.
    const auto texte = [&](std::string fr, std::string uk, std::string us) { return selon(t, fr, uk, us); };
    // Animals are left out of the head count, which drives the water need: two adults and a dog
    // need water for 2.
    const std::int64_t personnes = std::count_if(c.commun->membres.begin(), c.commun->membres.end(),
                                                 [](const foyer::Membre& m) { return m.categorie != "animal"; });

    const auto sacs = etat_sacs_plan_crise(*c.connexion);
    // One bag can be on two lists. With 5 articles, 2 of them not present, and no verification
    // date, it is both incomplete and due for a check. A bag without articles has nothing missing
    // either, so it goes to `vides` alone.
    std::vector<std::string> vides, a_verifier, incomplets;
    json liste_incomplets = json::array();
    for (const auto& s : sacs) {
        if (s.articles == 0) vides.push_back(s.prenom);
        if (s.manquants > 0) {
            incomplets.push_back(std::to_string(s.manquants) + (francais ? " pour " : " for ") + s.prenom);
            liste_incomplets.push_back({{"prenom", s.prenom}, {"manquants", s.manquants}});
        }
        // An empty bag is not also reported as unchecked: the finding that asks to prepare it is
        // enough.
        if (s.articles > 0 && s.a_verifier) a_verifier.push_back(s.prenom);
    }
    const int page_sacs = francais ? 2 : 28;
    if (!vides.empty() && personnes > 0) {
        const auto noms = joindre(vides, ", ");
        ajouter(NiveauRecommandation::conseille, "sacs",
                texte("Aucun sac d'évacuation pour " + noms +
                          " : préparez un sac par personne, rangé où l'on peut le saisir vite, près de la porte "
                          "d'entrée par exemple.",
                      "No grab bag for " + noms +
                          ": keep the essentials you would need if asked to leave quickly in a spare bag, stored "
                          "somewhere easy to reach.",
                      "No go-bag for " + noms +
                          ": build one ahead of time in something easy to carry, and make sure everyone knows where "
                          "it is stored."),
                page_sacs, action_sacs)
            .valeurs = {{"prenoms", vides}};
    }
    if (!incomplets.empty()) {
        const auto liste = joindre(incomplets, ", ");
        ajouter(NiveauRecommandation::conseille, "sacs-incomplets",
                texte("Sacs incomplets, articles manquants : " + liste + ".",
                      "Incomplete grab bags, missing items: " + liste + ".",
                      "Incomplete go-bags, missing items: " + liste + "."),
                page_sacs, action_sacs)
            .valeurs = {{"sacs", std::move(liste_incomplets)}};
    }
    if (!a_verifier.empty()) {
        const auto noms = joindre(a_verifier, ", ");
        ajouter(NiveauRecommandation::conseille, "sacs-verification",
                texte("Sacs à vérifier (deux fois par an) : " + noms +
                          ". Contrôlez les dates de péremption et changez les piles.",
                      "Grab bags to check (every six months): " + noms +
                          ". Check expiry dates, swap out items that need replacing, and update them if your needs "
                          "have changed.",
                      "Go-bags to check (at least every six months): " + noms +
                          ". Replace anything that has expired, and update the bag when your needs change."),
                2, action_sacs)
            .valeurs = {{"prenoms", a_verifier}};
    }

    // Placed between bags and water so that these findings keep that rank among the ones appended
    // here.
    if (francais) objets::ajouter_recommandations(recs, objets::recommandations_rangement_armes(*c.connexion, c.commun->articles));

    const double stockes = c.commun->autonomie.litres_eau;
    // For 4 persons the need is 24 L in France, 36 L in the United Kingdom and about 45.4 L in the
    // United States. Holding exactly the need raises nothing, and neither does a household without
    // persons.
    const double besoin = static_cast<double>(personnes) * litres_par_personne(t);
    if (personnes > 0 && stockes < besoin) {
        const auto p = std::to_string(personnes);
        std::string phrase;
        if (francais) {
            // Persons times 6 is a whole number, so printing no decimals loses nothing: 3 persons
            // give 18.
            const std::string n = chiffres_fixes(besoin, 0);
            phrase = "Eau : " + nombre_fr(stockes) + " L en stock pour " + p + " personne(s), il en faut au moins " + n +
                     " (6 L par personne).";
        } else if (t == Territoire::royaume_uni) {
            phrase = "Water: " + (stockes > 0 ? quantite_metrique(GenreQuantite::volume, true, stockes, 1) : "none") +
                     " in storage for " + p + " person(s); keep at least " +
                     quantite_metrique(GenreQuantite::volume, true, besoin, 1) +
                     " (3 litres per person per day for 3 days).";
        } else {
            // Both amounts are kept in litres and converted only for the sentence: 2 persons need
            // about 22.7 L, which is 6 gallons.
            phrase = "Water: " + (stockes > 0 ? quantite_unites_us(GenreUs::volume, stockes) : "none") +
                     " in storage for " + p + " person(s); store at least " +
                     quantite_unites_us(GenreUs::volume, besoin) +
                     " (1 gallon per person per day for 3 days, and a 2-week supply if possible).";
        }
        // `valeurs` stays in litres whatever unit the sentence shows. JSON has no infinity, hence
        // the null; NaN and plus infinity fail the comparison above and do not reach this point.
        ajouter(NiveauRecommandation::prioritaire, "eau", std::move(phrase), 3, action_stocks).valeurs = {
            {"litres", std::isfinite(stockes) ? json(stockes) : json(nullptr)},
            {"besoin_litres", besoin},
            {"personnes", personnes}};
    }

    // The four category checks are independent, so a household with no supplies gets all four
    // findings. Their levels differ on purpose of rank: food comes first, medicines and power
    // next, hygiene last once the review is sorted.
    if (objets::stock_vide(c.commun->ressources, "nourriture"))
        ajouter(NiveauRecommandation::prioritaire, "nourriture",
                texte("Aucune nourriture en stock : prévoyez des aliments de longue conservation qui se mangent sans "
                      "cuisson (conserves, fruits secs…).",
                      "No food in your supplies: keep non-perishable food for 3 days that does not need refrigeration "
                      "or cooking, such as tinned meat, fish or vegetables, and a tin opener.",
                      "No food in your supplies: keep at least a several-day supply of non-perishable food that needs "
                      "no refrigeration or cooking, and a manual can opener."),
                4, action_stocks);
    if (objets::stock_vide(c.commun->ressources, "medicaments"))
        ajouter(NiveauRecommandation::conseille, "trousse",
                texte("Aucun médicament en stock : prévoyez une trousse de premiers soins (pansements, désinfectant, "
                      "antidouleur) et vos médicaments habituels.",
                      "No medicines in your supplies: keep a first aid kit and enough of the essential medication your "
                      "household needs for several days.",
                      "No medicines in your supplies: keep a first aid kit and an emergency supply of the medicines "
                      "your household takes."),
                5, action_stocks);
    if (objets::stock_vide(c.commun->ressources, "energie"))
        ajouter(NiveauRecommandation::conseille, "energie",
                texte("Rien dans la catégorie énergie : lampe de poche et piles de rechange, radio à piles, batterie "
                      "externe chargée.",
                      "Nothing in the power category: torch and spare batteries, battery or wind-up FM radio, charged "
                      "power bank for your phone.",
                      "Nothing in the power category: flashlight and extra batteries, battery-powered or hand-crank "
                      "radio, charged backup battery for your phone."),
                6, action_stocks);
    if (objets::stock_vide(c.commun->ressources, "hygiene"))
        ajouter(NiveauRecommandation::info, "hygiene",
                texte("Rien dans la catégorie hygiène : savon, gel hydroalcoolique, masques, mouchoirs jetables.",
                      "Nothing in the hygiene category: hand sanitiser, wet wipes, and bathroom products.",
                      "Nothing in the hygiene category: soap, hand sanitizer, masks, and other personal hygiene "
                      "items."),
                5, action_stocks);

    std::int64_t perimes = 0, proches = 0;
    // An article due today has 0 days left and counts as soon due, not expired: with -1, 0 and 12
    // days left, `perimes` is 1 and `proches` is 2.
    for (const auto& e : c.commun->echeances)
        ++(e.jours_restants < 0 ? perimes : proches);
    if (perimes > 0) {
        const auto n = std::to_string(perimes);
        ajouter(NiveauRecommandation::prioritaire, "perimes",
                francais ? n + " article(s) périmé(s) dans les stocks ou les sacs : à remplacer."
                         : n + " expired item(s) in your supplies or go-bags: replace them.",
                2, action_peremptions)
            .valeurs = {{"n", perimes}};
    }
    // The 30 days of the sentence rest on the range of the `echeances` list, since the loop above
    // sets no upper limit. A change to that range must be matched in this text.
    if (proches > 0) {
        const auto n = std::to_string(proches);
        ajouter(NiveauRecommandation::conseille, "peremptions",
                francais ? n + " article(s) périment dans les 30 jours : consommez-les en premier et prévoyez leur "
                               "remplacement."
                         : n + " item(s) expire within 30 days: use them first and plan to replace them.",
                2, action_peremptions)
            .valeurs = {{"n", proches}};
    }
}

}  // namespace tarvik::preparation
