// Prescriptions, supplies and go-bags sections of the household sheet.
#include "moteur/assistant/fiche_stocks_sacs.h"

#include <algorithm>

#include "moteur/calculs/ressources_foyer.h"
#include "moteur/commun/texte.h"
#include "moteur/foyer/papiers.h"
#include "moteur/foyer/sac_membre.h"
#include "moteur/notifications/echeances.h"
#include "moteur/objets/services_foyer.h"

namespace tarvik::assistant {

namespace {

// Builds the prescriptions, supplies and go-bags sections as bullet lines, in French or English
// according to `anglais`. categories_choisies turns the question's flags into the category list
// that section_stocks takes, and that function words each article through ligne_article. Members
// are loaded by the caller and passed in, while papers, stock and bags are read through the
// connection. No state is shared between the sections. Only the go-bags section adds a line saying
// that there is nothing to show.
std::string ligne_article(const calculs::Ressource& a, std::int64_t aujourd_hui, bool anglais) {
    // quantite_stock keeps a tiny positive amount from reading "0". The trim removes the space
    // left when the unit is empty, so 3 without a unit gives "3".
    std::string ligne = "- " + libelle_categorie_stock(anglais, a.categorie) + " — " + a.nom +
                        std::string(separateur_fiche(anglais)) +
                        rogner_blancs(quantite_stock(anglais, a.quantite) + " " + a.unite);
    if (!est_blanc(a.emplacement)) ligne += ", " + rogner_blancs(a.emplacement);
    if (a.peremption) {
        // The date counts as an estimate only while it equals the estimated one. With both at
        // 2030-06-01 the line says "at the latest"; if the expiry is 2030-05-01 instead, it is
        // worded as a firm date.
        const bool estimee = a.peremption_estimee && *a.peremption_estimee == *a.peremption;
        ligne += (estimee ? (anglais ? ", expires at the latest " : ", périme au plus tard le ")
                          : (anglais ? ", expires " : ", périme le ")) +
                 *a.peremption + " (" + jours_relatifs(aujourd_hui, anglais, *a.peremption) + ")";
    }
    return ligne + ".";
}

}  // namespace

// Reads the papers without a filter and keeps the prescriptions here, in the order they come.
// debut_ligne_papier words the line and the full stop is added after it.
SectionFiche section_ordonnances(base::Connexion& connexion, std::int64_t aujourd_hui, bool anglais,
                                 const std::vector<foyer::Membre>& membres) {
    SectionFiche section{anglais ? "Prescriptions on file:" : "Ordonnances enregistrées :", {}};
    for (const auto& papier : foyer::lire_papiers(connexion, std::nullopt))
        if (papier.genre == "ordonnance")
            section.lignes.push_back(debut_ligne_papier(papier, membres, aujourd_hui, anglais) + ".");
    return section;
}

// The order of this list is also the order in which section_stocks names the empty categories.
std::vector<std::string> categories_choisies(const DrapeauxQuestion& drapeaux) {
    return filtre_categories(categories_stock, drapeaux);
}

// Articles are gathered in `lignes` first, because the categories with nothing in stock are known
// only after the loop, yet are printed at the top.
SectionFiche section_stocks(base::Connexion& connexion, std::int64_t aujourd_hui, bool anglais,
                            const std::vector<std::string>& categories, bool stock) {
    SectionFiche section{anglais ? "Supplies (category — item: quantity, location, expiry):"
                                 : "Stocks (catégorie — article : quantité, emplacement, péremption) :",
                         {}};
    std::vector<std::string> lignes;
    // One flag per category, at the same index as in `categories`. The list must hold no
    // duplicates: the search stops at the first match, so a second copy would be reported as
    // empty.
    std::vector<bool> en_stock(categories.size(), false);
    for (const auto& a : calculs::besoins_du_foyer(connexion)) {
        // Written as a negation so that a quantity that is not a number is skipped along with zero
        // and negative ones.
        if (!(a.quantite > 0)) continue;
        const auto it = std::find(categories.begin(), categories.end(), a.categorie);
        if (it == categories.end()) continue;
        // The distance from the start is the index. With categories {"eau", "nourriture"} and one
        // food article, index 1 is set and water alone ends up in `vides`.
        en_stock[static_cast<std::size_t>(it - categories.begin())] = true;
        lignes.push_back(ligne_article(a, aujourd_hui, anglais));
    }

    const bool vivres = std::find_if(categories.begin(), categories.end(), [](const std::string& c) {
                            return c == "nourriture" || c == "eau";
                        }) != categories.end();
    // Bag items are added when the question is about stock, or when food or water is among the
    // chosen categories. They are not filtered by category and do not touch `en_stock`, so a
    // category can read as empty in stock while a bag line follows.
    if (stock || vivres)
        for (const auto& e : notifications::echeances_foyer(connexion, 30)) {
            // Battery dates are no expiry: the power section tells them.
            if (e.lieu != "sac" || e.energie) continue;
            const std::string porteur = e.porteur.value_or("");
            const std::string quand = anglais ? (e.estimee ? "expires at the latest" : "expires")
                                              : (e.estimee ? "périme au plus tard le" : "périme le");
            const std::string date = quand + " " + e.peremption + " (" + jours_relatifs(aujourd_hui, anglais, e.peremption) + ").";
            lignes.push_back(anglais ? "- In " + porteur + "'s bag — " + e.article + ": " + date
                                     : "- Dans le sac de " + porteur + " — " + e.article + " : " + date);
        }

    std::vector<std::string> vides;
    for (std::size_t i = 0; i < categories.size(); ++i)
        if (!en_stock[i]) vides.push_back(libelle_categorie_stock(anglais, categories[i]));
    if (!vides.empty())
        section.lignes.push_back(std::string(anglais ? "- Nothing in stock for: " : "- Rien en stock en : ") +
                                 joindre(vides, ", ") + ".");
    // Appended after the empty categories; `lignes` already holds the stock articles followed by
    // the bag items.
    section.lignes.insert(section.lignes.end(), lignes.begin(), lignes.end());
    return section;
}

// One line per member, in the order of `membres`: first a summary of figures, then the names of
// the ready and the missing items.
SectionFiche section_sacs(base::Connexion& connexion, bool anglais, const std::vector<foyer::Membre>& membres) {
    SectionFiche section{anglais ? "Go-bags:" : "Sacs d'évacuation :", {}};
    const std::string separateur(separateur_fiche(anglais));
    const auto genres = objets::services_genres_sac();
    for (const auto& m : membres) {
        if (!m.id) continue;
        const auto sac = foyer::lire_sac_membre(connexion, *m.id, false, &genres);
        // A bag with nothing planned in it is no go-bag yet.
        if (!sac || sac->articles.empty()) continue;
        std::vector<std::string> prets, manquants;
        // The conditional picks the vector itself, not a copy, so each name lands in exactly one
        // list and the two sizes add up to the number of items.
        for (const auto& a : sac->articles) (a.present ? prets : manquants).push_back(a.nom);

        const std::string n = std::to_string(sac->articles.size()), p = std::to_string(prets.size());
        const std::string kg = nombre_court(anglais, sac->poids_total_g / 1000);
        std::vector<std::string> parties{anglais ? n + " items, " + p + " ready, " + kg + " kg"
                                                 : n + " articles dont " + p + " prêts, " + kg + " kg"};
        // The share is stored as a fraction: 0.125 becomes 12.5 and reads "12.5 %", or "12,5 %" in
        // French. It is left out when absent.
        if (sac->part_du_poids)
            parties.push_back(nombre_court(anglais, *sac->part_du_poids * 100) +
                              (anglais ? " % of their weight" : " % de son poids"));
        if (sac->litres_eau > 0)
            parties.push_back(nombre_court(anglais, sac->litres_eau) + (anglais ? " L of water" : " L d'eau"));
        // A bag whose check is not due says nothing about it. The date of the last check comes
        // from the member, not from the bag, and without one the bag reads as never checked.
        if (sac->verification_due)
            parties.push_back(m.sac_verifie_le ? (anglais ? "check due (last on " : "vérification à refaire (dernière le ") +
                                                     *m.sac_verifie_le + ")"
                                               : (anglais ? "never checked" : "jamais vérifié"));
        if (sac->energies_dues > 0)
            parties.push_back(std::to_string(sac->energies_dues) +
                              (anglais ? " batteries to replace or recharge" : " piles à changer ou batteries à recharger"));

        std::string ligne = std::string(anglais ? "- Bag of " : "- Sac de ") + m.prenom + separateur +
                            joindre(parties, liaison_fiche(anglais)) + ".";
        // An empty list is left out with its label. At least one of the two is printed, since bags
        // without items were skipped above.
        if (!prets.empty()) ligne += std::string(anglais ? " Ready" : " Prêts") + separateur + joindre(prets, ", ") + ".";
        if (!manquants.empty())
            ligne += std::string(anglais ? " Missing" : " À compléter") + separateur + joindre(manquants, ", ") + ".";
        section.lignes.push_back(ligne);
    }
    // Covers an empty member list as well as members whose bags were all skipped.
    if (section.lignes.empty())
        section.lignes.emplace_back(anglais ? "- No go-bag filled in yet." : "- Aucun sac d'évacuation rempli.");
    return section;
}

}  // namespace tarvik::assistant
