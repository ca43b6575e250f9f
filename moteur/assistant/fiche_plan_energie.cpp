// Family plan, power and heating, and checklists of the household sheet.
#include "moteur/assistant/fiche_plan_energie.h"

#include "moteur/assistant/fiche_lieux_carte.h"
#include "moteur/assistant/fiche_membres_lieux.h"
#include "moteur/assistant/fiche_papiers_carnet.h"
#include "moteur/commun/texte.h"
#include "moteur/foyer/membres.h"
#include "moteur/foyer/sac_membre.h"
#include "moteur/foyer/taches.h"
#include "moteur/notifications/echeances.h"
#include "moteur/objets/aides.h"
#include "moteur/objets/entretien.h"
#include "moteur/objets/services_foyer.h"
#include "moteur/preparation/plan_familial.h"
#include "moteur/preparation/profils.h"

namespace tarvik::assistant {

namespace {

// Turns household records into bullet lines for three sections of the sheet, in French or English
// according to `anglais`. Each section function starts a SectionFiche with its heading, appends
// lines in a fixed order and returns it. Contacts, batteries and tasks are read through the
// connection, while the places come from the caller already loaded. The functions share no state,
// so they can be called in any order. In contact and heating lines, a blank or absent detail is
// dropped with its label. Only the family plan adds a line saying it is empty; the other two can
// return a heading alone.
std::string ligne_contact(const preparation::Contact& c, bool anglais) {
    // Held as a std::string because the joins below start from string literals, and two `const
    // char*` cannot be added to each other.
    const std::string separateur(separateur_fiche(anglais));
    std::string entete = c.nom;
    // Tested before trimming, so a link made of spaces does not leave empty parentheses after the
    // name.
    if (!est_blanc(c.lien)) entete += " (" + rogner_blancs(c.lien) + ")";
    if (c.ordre_appel) entete += (anglais ? ", call no. " : ", appel n° ") + std::to_string(*c.ordre_appel);
    if (c.hors_zone) entete += anglais ? ", outside the exposed area" : ", hors de la zone exposée";
    // The rows point at the fields of `c` without copying them, so the table must not outlive the
    // contact. Row order is the order of the details on the sheet.
    const struct {
        const std::string* valeur;
        const char *francais, *anglais;
    } champs[] = {
        {&c.telephone, "téléphone", "phone"},
        {&c.autre_telephone, "autre téléphone", "other phone"},
        {&c.indicatif_radio, "indicatif radio", "radio call sign"},
        {&c.adresse, "adresse", "address"},
        {&c.role, "rôle", "role"},
        {&c.notes, "notes", "notes"},
    };
    std::vector<std::string> details;
    for (const auto& champ : champs)
        if (!est_blanc(*champ.valeur))
            details.push_back((anglais ? champ.anglais : champ.francais) + separateur + texte_court(*champ.valeur));
    // With no detail filled in, the separator goes too and the line ends right after the header.
    return "- Contact " + entete + (details.empty() ? "" : separateur + joindre(details, liaison_fiche(anglais))) + ".";
}

}  // namespace

// The plan is read once and its parts are appended in the order of the loops. Meeting points and
// schools get their whole line from ligne_rendez_vous and ligne_etablissement, so their wording is
// not decided here.
SectionFiche section_plan_familial(base::Connexion& connexion, bool anglais) {
    SectionFiche section{anglais ? "Family emergency plan:" : "Plan familial de crise :", {}};
    const std::string separateur(separateur_fiche(anglais));
    const auto plan = preparation::lire_plan_familial(connexion);
    for (const auto& c : plan.contacts) section.lignes.push_back(ligne_contact(c, anglais));
    for (const auto& r : plan.roles)
        section.lignes.push_back(std::string(anglais ? "- Role « " : "- Rôle « ") + r.libelle + " »" + separateur +
                                 r.responsable + ".");
    for (const auto& r : plan.rendez_vous) section.lignes.push_back(ligne_rendez_vous(r, anglais));
    for (const auto& e : plan.etablissements) section.lignes.push_back(ligne_etablissement(e, anglais));
    const auto& com = plan.communication;
    // These pointers lead into `plan` through `com`; both must stay alive until the loop below has
    // run.
    const struct {
        const std::string* texte;
        const char *francais, *anglais;
    } textes[] = {
        {&com.consignes, "Consignes de communication", "Communication instructions"},
        {&com.creneaux_radio, "Créneaux d'écoute radio", "Radio listening times"},
        {&com.frequences, "Fréquences locales", "Local frequencies"},
    };
    for (const auto& t : textes)
        if (!est_blanc(*t.texte))
            section.lignes.push_back("- " + std::string(anglais ? t.anglais : t.francais) + separateur +
                                     texte_court(*t.texte) + ".");
    // Has to come after the last append: the test sees whether any part of the plan gave a line.
    if (section.lignes.empty())
        section.lignes.emplace_back(anglais ? "- Family plan not filled in yet." : "- Plan familial pas encore rempli.");
    return section;
}

// Appends four groups in turn: chimney sweeps, boilers, battery counts, then batteries due. Sweeps
// and boilers have separate loops, so a place with both gets two lines, and all sweeps come before
// the first boiler.
SectionFiche section_energie(base::Connexion& connexion, std::int64_t aujourd_hui, bool anglais,
                             const std::vector<foyer::Habitation>& lieux) {
    SectionFiche section{anglais ? "Power and heating:" : "Énergie et chauffage :", {}};
    const std::string separateur(separateur_fiche(anglais));
    for (const auto& lieu : lieux) {
        if (!lieu.chauffage_combustion) continue;
        std::string ligne = "- « " + lieu.nom + " »" + (anglais ? ": fuel-burning heating" : " : chauffage à combustion");
        if (lieu.ramonage_le) ligne += (anglais ? ", chimney last swept on " : ", dernier ramonage le ") + *lieu.ramonage_le;
        // Asked outside the test on `ramonage_le`, so a place with no recorded sweep can still
        // show a due date if prochain_ramonage gives one.
        if (const auto prochain = objets::prochain_ramonage(lieu, aujourd_hui))
            ligne += (anglais ? ", next sweep due " : ", prochain ramonage le ") + prochain->le + " (" +
                     jours_relatifs(aujourd_hui, anglais, prochain->le) + ")";
        section.lignes.push_back(ligne + ".");
    }
    for (const auto& lieu : lieux) {
        // An empty label means there is no boiler to report, and the place is skipped.
        const auto chaudiere = libelle_chaudiere(anglais, lieu.amenagement.chaudiere);
        if (chaudiere.empty()) continue;
        std::string ligne = "- « " + lieu.nom + " »" + separateur + chaudiere;
        if (const auto& le = lieu.amenagement.entretien_chaudiere_le) {
            ligne += (anglais ? ", last serviced on " : ", dernier entretien le ") + *le;
            // If no following date can be worked out, the line keeps the last service and leaves
            // out the next one.
            if (const auto suivant = objets::date_un_an_apres(*le))
                ligne += (anglais ? ", next service due " : ", prochain entretien le ") + *suivant + " (" +
                         jours_relatifs(aujourd_hui, anglais, *suivant) + ")";
        }
        section.lignes.push_back(ligne + ".");
    }

    // Every bag reports the whole household's batteries: the first one suffices.
    const auto genres = objets::services_genres_sac();
    for (const auto& m : foyer::charger_membres(connexion)) {
        if (!m.id) continue;
        // `genres` is built once before the loop and lent to each call by pointer, so it has to
        // outlive the loop.
        const auto sac = foyer::lire_sac_membre(connexion, *m.id, false, &genres);
        // A member without a bag, or whose bag reports no batteries, does not end the search: the
        // next member is tried.
        if (!sac || sac->piles_du_foyer.empty()) continue;
        for (const auto& p : sac->piles_du_foyer) {
            // The space comes with the chemistry, so format "AA" with no chemistry stays "AA"
            // without a trailing blank.
            const std::string format = p.format + (p.chimie.empty() ? "" : " " + p.chimie);
            const auto n = [](std::int64_t v) { return std::to_string(v); };
            section.lignes.push_back(anglais ? "- " + format + " batteries: " + n(p.appareils) + " devices, " +
                                                   n(p.dans_appareils) + " in devices, " + n(p.rechange) + " spares."
                                             : "- Piles " + format + " : " + n(p.appareils) + " appareils, " +
                                                   n(p.dans_appareils) + " dans les appareils, " + n(p.rechange) +
                                                   " de rechange.");
        }
        // Stops at the first bag that reported batteries. Without it, three members with bags
        // would print the same household totals three times.
        break;
    }

    for (const auto& e : notifications::echeances_foyer(connexion, 30)) {
        // Entries without an energy kind are left to section_stocks, which reads the same list and
        // skips those that have one. Changing one test without the other would repeat or lose
        // go-bag lines.
        if (!e.energie) continue;
        // Two wordings only: "piles" is worded as batteries to replace, and any other kind as a
        // battery to recharge.
        const bool piles = *e.energie == "piles";
        const std::string porteur = e.porteur.value_or("");
        const std::string jours = jours_relatifs(aujourd_hui, anglais, e.peremption);
        section.lignes.push_back(
            anglais ? "- " + e.article + " (" + porteur + "'s bag): " +
                          (piles ? "batteries to replace" : "battery to recharge") + " by " + e.peremption + " (" + jours + ")."
                    : "- " + e.article + " (sac de " + porteur + ") : " +
                          (piles ? "piles à changer" : "batterie à recharger") + " avant le " + e.peremption + " (" +
                          jours + ").");
    }
    return section;
}

// Columns are read by position. The first two are both text, so swapping them in the SELECT would
// still compile and run, but would exchange scenario and task text.
TacheListe lire_tache(base::Requete& ligne) { return {ligne.texte(0), ligne.texte(1), ligne.entier(2) != 0}; }

// Loads a place's tasks with one query, then goes through them once per scenario to count and
// pick. Unlike the family plan, no line is added when nothing is found.
SectionFiche section_check_lists(base::Connexion& connexion, foyer::Territoire territoire, bool anglais,
                                 const std::vector<foyer::Habitation>& lieux) {
    SectionFiche section{anglais ? "Preparedness checklists:" : "Check-lists de préparation :", {}};
    for (const auto& lieu : lieux) {
        // Tasks are tied to a place by its id, so a place without one has nothing to look up.
        if (!lieu.id) continue;
        std::vector<TacheListe> taches;
        // The order by id decides which open tasks are shown, since only the first five met are
        // kept.
        auto r = connexion.preparer(
            "SELECT scenario, texte, fait_le IS NOT NULL FROM taches WHERE habitation_id = ?1 ORDER BY id");
        r.lier(1, *lieu.id);
        while (r.pas()) taches.push_back(lire_tache(r));
        // This list, not the tasks, decides the lines: tasks of a scenario outside it are not
        // reported, and a listed scenario without tasks reads 0 of 0.
        for (const auto& scenario : foyer::scenarios_habitation(connexion, *lieu.id)) {
            std::int64_t faites = 0, total = 0;
            std::vector<std::string> a_faire;
            for (const auto& t : taches) {
                if (t.scenario != scenario) continue;
                ++total;
                // The cap limits the names, not the counts. With 8 tasks of which 1 is done, the
                // line says 1 of 8 and names 5 of the 7 still open.
                if (t.fait) ++faites;
                else if (a_faire.size() < 5) a_faire.push_back(t.texte);
            }
            // A scenario with no description for this territory falls back to its stored key, so
            // the quotes are not left empty.
            auto titre = preparation::decrire_scenario(territoire, scenario, "");
            if (titre.empty()) titre = scenario;
            std::string ligne = "- « " + titre + " », " + lieu.nom +
                                (anglais ? ": " + std::to_string(faites) + " of " + std::to_string(total) + " tasks done"
                                         : " : " + std::to_string(faites) + " tâches faites sur " + std::to_string(total));
            if (!a_faire.empty()) ligne += (anglais ? "; to do: " : " ; à faire : ") + joindre(a_faire, " ; ");
            section.lignes.push_back(ligne + ".");
        }
    }
    return section;
}

}  // namespace tarvik::assistant
