// Member, place and self-sufficiency lines of the household sheet.
#include "moteur/assistant/fiche_membres_lieux.h"

#include <cmath>

#include "moteur/assistant/fiche_textes.h"
#include "moteur/commun/texte.h"

namespace tarvik::assistant {

namespace {

// Writes the lines about members, places and supplies from data the caller has already loaded; no
// function here takes a database connection. lignes_membres gives one line per member, ligne_lieu
// describes one place with the help of adresse_lieu and libelle_chaudiere, and ligne_autonomie
// sums up water and food from a single calculation. Each collects fragments in a fixed order and
// then joins them, so moving a block changes the order of the text. Small label functions turn
// stored keys into French or English words.
std::string libelle_categorie_membre(bool anglais, const std::string& categorie) {
    if (categorie == "bebe") return anglais ? "baby" : "bébé";
    if (categorie == "adulte") return anglais ? "adult" : "adulte";
    if (categorie == "enfant") return anglais ? "child" : "enfant";
    if (categorie == "animal") return anglais ? "pet" : "animal";
    return categorie;
}

// Any role other than the first two, an empty one included, reads as a fallback place.
std::string libelle_role(bool anglais, const std::string& role) {
    if (role == "principal") return anglais ? "main home" : "lieu principal";
    if (role == "secondaire") return anglais ? "second home" : "lieu secondaire";
    return anglais ? "fallback place" : "lieu de repli";
}

// The text begins with a space because it is appended directly to the heating label. An unknown or
// empty key gives nothing, and the heating is then named without detail.
std::string libelle_foyer_chauffage(bool anglais, const std::string& foyer) {
    if (foyer == "ferme") return anglais ? " (stove or insert)" : " (insert ou poêle)";
    if (foyer == "sans-conduit") return anglais ? " (flueless heater)" : " (appoint sans conduit)";
    if (foyer == "ouvert") return anglais ? " (open fireplace)" : " (cheminée à foyer ouvert)";
    return "";
}

// Days are cut down, never rounded up: 3.96 days of water is not 4.
std::string jours_tronques(bool anglais, double jours) { return nombre_court(anglais, std::floor(jours * 10) / 10); }

}  // namespace

// `sante` opens the weight and the treatments only. Allergies and notes are passed on whatever its
// value.
std::vector<std::string> lignes_membres(const std::vector<foyer::Membre>& membres, const ContexteFiche& contexte,
                                        bool sante) {
    const bool anglais = contexte.anglais;
    std::vector<std::string> lignes;
    for (const auto& m : membres) {
        std::vector<std::string> parties{libelle_categorie_membre(anglais, m.categorie)};
        // Keeps years from 1901 to the current one, which rules out a negative age. The age is a
        // plain difference of years: with 2025 as the current year, 1990 gives 35 whatever the
        // birthday, 2025 gives 0, and 2026 is left out.
        if (m.annee_naissance && *m.annee_naissance > 1900 && *m.annee_naissance <= contexte.annee_courante) {
            const std::string annee = std::to_string(*m.annee_naissance);
            const std::string age = std::to_string(contexte.annee_courante - *m.annee_naissance);
            parties.push_back(anglais ? "born in " + annee + " (age " + age + ")"
                                      : "année de naissance " + annee + " (" + age + " ans)");
        }
        if (sante && m.poids_kg && *m.poids_kg > 0)
            parties.push_back(std::string(anglais ? "weight " : "poids ") + nombre_court(anglais, *m.poids_kg) + " kg");
        // `parties` holds at least the category, so the separator always has text after it. The
        // fields below are appended to the unfinished line, and the full stop comes only after the
        // last of them.
        std::string ligne = "- " + m.prenom + std::string(separateur_fiche(anglais)) + joindre(parties, ", ");
        ajouter_champ_ligne(ligne, contexte, "allergies", "allergies", m.allergies);
        if (sante) ajouter_champ_ligne(ligne, contexte, "traitements", "treatments", m.traitements);
        ajouter_champ_ligne(ligne, contexte, "notes", "notes", m.notes);
        lignes.push_back(ligne + ".");
    }
    return lignes;
}

std::string ligne_lieu(foyer::Territoire territoire, bool anglais, const foyer::Habitation& lieu,
                       std::span<const preparation::ExpositionTerritoire> expositions,
                       const std::vector<std::string>& scenarios, bool avec_adresse) {
    const std::string separateur(separateur_fiche(anglais));
    const auto& a = lieu.amenagement;
    std::vector<std::string> parties;
    // adresse_lieu already contains the commune, so the commune is added by itself only when the
    // address is empty; otherwise it would appear twice. This mostly serves calls with
    // `avec_adresse` false.
    const std::string adresse = avec_adresse ? adresse_lieu(lieu) : "";
    if (!adresse.empty())
        parties.push_back(adresse);
    else if (!est_blanc(lieu.commune))
        parties.push_back(rogner_blancs(lieu.commune));

    // The floor is told for an apartment alone; any other value of `logement` is written as a
    // house.
    if (lieu.logement == "appartement")
        parties.push_back((anglais ? "apartment, floor " : "appartement, étage ") + std::to_string(lieu.etage));
    else
        parties.emplace_back(anglais ? "house" : "maison");

    // The order of the rows is the order in the line. The two solar rows exclude each other:
    // panels with a battery match the first, panels alone the second, and a battery without panels
    // matches neither.
    const struct {
        bool present;
        const char *francais, *anglais;
    } equipements[] = {
        {a.duplex, "duplex", "duplex"},
        {lieu.sous_sol, "sous-sol", "basement"},
        {a.cellier, "pièce de stockage", "storage room"},
        {a.annexe, "bâtiment annexe", "outbuilding"},
        {a.jardin, "jardin", "garden"},
        {a.panneaux_solaires && a.batterie_solaire, "panneaux solaires avec batterie", "solar panels with battery"},
        {a.panneaux_solaires && !a.batterie_solaire, "panneaux solaires sans batterie", "solar panels without battery"},
        {lieu.puits, "puits ou forage", "well or borehole"},
        {lieu.groupe_electrogene, "groupe électrogène", "generator"},
        {lieu.espace_refuge, "pièce de mise à l'abri prévue", "shelter room planned"},
    };
    for (const auto& e : equipements)
        if (e.present) parties.emplace_back(anglais ? e.anglais : e.francais);

    // The kind of hearth is looked at only when fuel-burning heating is declared, so a leftover
    // `foyer_chauffage` value prints nothing by itself. The boiler below is independent of this
    // flag.
    if (lieu.chauffage_combustion)
        parties.push_back(std::string(anglais ? "fuel-burning heating" : "chauffage à combustion") +
                          libelle_foyer_chauffage(anglais, lieu.foyer_chauffage));
    if (auto chaudiere = libelle_chaudiere(anglais, a.chaudiere); !chaudiere.empty())
        parties.push_back(std::move(chaudiere));

    if (!lieu.expositions.empty()) {
        std::vector<std::string> risques;
        for (const auto& cle : lieu.expositions) {
            // Starts from the raw key, so an exposure absent from the territory's list is still
            // named rather than dropped.
            std::string libelle = cle;
            for (const auto& e : expositions)
                if (e.id == cle) {
                    libelle = std::string(e.libelle);
                    break;
                }
            risques.push_back(std::move(libelle));
        }
        parties.push_back((anglais ? "declared risks" : "risques déclarés") + separateur + joindre(risques, ", "));
    }
    if (!scenarios.empty()) {
        std::vector<std::string> titres;
        for (const auto& cle : scenarios) {
            auto titre = preparation::decrire_scenario(territoire, cle, "");
            // The key stands in for a scenario without a title. Only `titre`, a local, is moved
            // from; `cle` belongs to the caller's vector and is copied.
            titres.push_back(titre.empty() ? cle : std::move(titre));
        }
        parties.push_back((anglais ? "scenarios prepared" : "scénarios préparés") + separateur + joindre(titres, ", "));
    }
    if (!est_blanc(lieu.notes)) parties.push_back("notes" + separateur + texte_court(lieu.notes));

    // The kind of housing is always among the fragments, so the joined part is never empty.
    return "- « " + lieu.nom + " » (" + libelle_role(anglais, lieu.role) + ")" + separateur +
           joindre(parties, liaison_fiche(anglais)) + ".";
}

// An empty result means no known boiler; ligne_lieu relies on it to skip the fragment.
std::string libelle_chaudiere(bool anglais, const std::string& chaudiere) {
    if (chaudiere == "gaz") return anglais ? "gas boiler" : "chaudière au gaz";
    if (chaudiere == "bois") return anglais ? "wood boiler" : "chaudière au bois";
    if (chaudiere == "fioul") return anglais ? "oil boiler" : "chaudière au fioul";
    if (chaudiere == "granules") return anglais ? "pellet boiler" : "chaudière à granulés";
    return "";
}

std::string adresse_lieu(const foyer::Habitation& lieu) {
    std::vector<std::string> parties;
    if (auto rue = rogner_blancs(lieu.adresse); !rue.empty()) parties.push_back(std::move(rue));
    // The inner trims clean each field, and the outer one removes the joining space when a field
    // is blank: "" and "Ajaccio" give "Ajaccio", while two blanks give "" and no fragment at all.
    if (auto ville = rogner_blancs(rogner_blancs(lieu.code_postal) + " " + rogner_blancs(lieu.commune)); !ville.empty())
        parties.push_back(std::move(ville));
    return joindre(parties, ", ");
}

// Short form for naming a place inside another line, such as "« Maison » (lieu principal,
// Ajaccio)"; an empty commune leaves the role alone in the brackets.
std::string libelle_lieu(const foyer::Habitation& lieu, bool anglais) {
    return "« " + lieu.nom + " » (" + libelle_role(anglais, lieu.role) + (lieu.commune.empty() ? "" : ", " + lieu.commune) +
           ")";
}

// Begins with a space so that it can be appended straight to a word. The caller supplies the
// separator, which must suit the language: ": " gives " (place: Cabin)".
std::string precision_lieu(bool anglais, std::string_view separateur, std::string_view nom_lieu) {
    return std::string(anglais ? " (place" : " (lieu") + std::string(separateur) + std::string(nom_lieu) + ")";
}

std::string ligne_autonomie(foyer::Territoire territoire, bool anglais, const std::vector<foyer::Membre>& membres,
                            const std::vector<calculs::Ressource>& ressources, std::int64_t aujourd_hui) {
    // Having entered nothing is told apart from having stock that counts for zero, which goes
    // through the calculation below.
    if (ressources.empty()) return anglais ? "No supplies entered in Tarvik." : "Aucun stock saisi dans Tarvik.";
    const auto autonomie = calculs::besoins_par_personne(territoire, membres, ressources, aujourd_hui, 1.0);
    const auto& eau = autonomie.eau;
    const auto& nourriture = autonomie.nourriture;
    std::vector<std::string> parties;

    std::string litres = nombre_court(anglais, eau.en_stock) + " L";
    // Litres stay the main figure, and US gallons of 3.785411784 L are added for the United States
    // only: 50 L is about 13.2 gal.
    if (territoire == foyer::Territoire::etats_unis)
        litres += " (" + nombre_court(anglais, eau.en_stock / 3.785411784) + " gal)";
    // Days are printed only when they were calculated and the daily need is above zero; otherwise
    // the stock is given without a duration. jours_tronques cuts to one decimal: 3.96 gives
    // floor(39.6) / 10, so 3.9 days.
    if (eau.autonomie_jours && eau.par_jour > 0)
        parties.push_back(anglais ? "water " + litres + " in stock, " + jours_tronques(anglais, *eau.autonomie_jours) +
                                        " days at " + nombre_court(anglais, eau.par_jour) + " L per day for the household"
                                  : "eau " + litres + " en stock, " + jours_tronques(anglais, *eau.autonomie_jours) +
                                        " jours à " + nombre_court(anglais, eau.par_jour) + " L par jour pour le foyer");
    else
        parties.push_back((anglais ? "water " : "eau ") + litres + (anglais ? " in stock" : " en stock"));

    const std::string kcal = nombre_court(anglais, nourriture.en_stock);
    // Tested separately from water, so one can show its days while the other shows only its stock.
    if (nourriture.autonomie_jours && nourriture.par_jour > 0)
        parties.push_back(anglais ? "food " + kcal + " kcal in stock, " +
                                        jours_tronques(anglais, *nourriture.autonomie_jours) + " days at " +
                                        nombre_court(anglais, nourriture.par_jour) + " kcal per day for the household"
                                  : "nourriture " + kcal + " kcal en stock, " +
                                        jours_tronques(anglais, *nourriture.autonomie_jours) + " jours à " +
                                        nombre_court(anglais, nourriture.par_jour) + " kcal par jour pour le foyer");
    else
        parties.push_back((anglais ? "food " : "nourriture ") + kcal + (anglais ? " kcal in stock" : " kcal en stock"));

    // Tells the reader that the calorie figure leaves these items out. In French the same `s` also
    // agrees the participle: 1 gives "1 aliment … non compté", 3 gives "3 aliments … non comptés".
    if (const auto n = autonomie.articles_sans_kcal; n > 0) {
        const std::string s = n == 1 ? "" : "s";
        parties.push_back(anglais ? std::to_string(n) + " food item" + s + " without calories entered, not counted"
                                  : std::to_string(n) + " aliment" + s + " sans calories renseignées, non compté" + s);
    }
    // Water and food each add a fragment on both of their branches, so text always follows the
    // introduction.
    return std::string(anglais ? "Self-sufficiency calculated by Tarvik, expiry dates included: "
                               : "Autonomie calculée par Tarvik, péremptions comprises : ") +
           joindre(parties, liaison_fiche(anglais)) + ".";
}

}  // namespace tarvik::assistant
