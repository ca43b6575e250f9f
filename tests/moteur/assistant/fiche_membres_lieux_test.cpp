/*
 * Pins down the exact French and English text that describes a household's members, its dwellings
 * and how many days its stocks last. Small builders fill plain structs in memory, so no database
 * is opened. Each test hands those structs to a line function with a language flag and, where the
 * function takes one, a territory, then compares the resulting text, separators and spaces
 * included. Changing the wording therefore means changing the expected strings in both languages.
 */
#include "moteur/assistant/fiche_membres_lieux.h"

#include <gtest/gtest.h>

#include "moteur/foyer/reglages.h"

namespace tarvik::assistant {
namespace {

using foyer::Territoire;

// Each member gets the number 1, so a list built here repeats its ids; the expected lines follow
// the order of the list, not the ids. Year and weight stay empty unless given.
foyer::Membre membre(std::string prenom, std::string categorie, std::optional<std::int64_t> annee = {},
                     std::optional<double> poids = {}) {
    foyer::Membre m;
    m.id = 1;
    m.prenom = std::move(prenom);
    m.categorie = std::move(categorie);
    m.annee_naissance = annee;
    m.poids_kg = poids;
    return m;
}

// Fixes the current year, so ages do not move with the clock: born in 2018 gives 2025 - 2018 = 7.
ContexteFiche contexte(bool anglais) {
    ContexteFiche c;
    c.annee_courante = 2025;
    c.anglais = anglais;
    return c;
}

// The last argument lets weight and treatments through. With false, Léa keeps her allergies and
// Marc his notes, but both weights and Ventoline are left out.
TEST(LignesMembres, KindBirthWeightAndFields) {
    auto lea = membre("Léa", "enfant", 2018, 25.0);
    lea.traitements = "Ventoline";
    // Runs of white space, line feeds included, must shrink to one space and vanish at both ends,
    // so a field typed on several lines still gives one line.
    lea.allergies = "  pollen\n de  bouleau ";
    auto marc = membre("Marc", "adulte", 1980, 72.5);
    marc.notes = "Diabétique";
    // Blank but not empty: the treatments label must stay away even when health data is asked for.
    marc.traitements = "   ";
    // Birth years at the edges, seen from 2025: 1900 would give age 125 and 2026 would give -1,
    // and both lines drop year and age. 2025 itself is kept and gives age 0.
    const std::vector<foyer::Membre> membres{lea, marc,           membre("Bob", "bebe", 1900),
                                             membre("Rex", "animal", 2026), membre("Tom", "adolescent", 2025)};
    struct Cas {
        bool anglais, sante;
        std::vector<std::string> lignes;
    };
    const Cas cas[] = {
        {false, false,
         {"- Léa : enfant, année de naissance 2018 (7 ans) ; allergies : pollen de bouleau.",
          "- Marc : adulte, année de naissance 1980 (45 ans) ; notes : Diabétique.", "- Bob : bébé.", "- Rex : animal.",
          "- Tom : adolescent, année de naissance 2025 (0 ans)."}},
        {false, true,
         {"- Léa : enfant, année de naissance 2018 (7 ans), poids 25 kg ; allergies : pollen de bouleau ; traitements : "
          "Ventoline.",
          "- Marc : adulte, année de naissance 1980 (45 ans), poids 72,5 kg ; notes : Diabétique.", "- Bob : bébé.",
          "- Rex : animal.", "- Tom : adolescent, année de naissance 2025 (0 ans)."}},
        {true, true,
         {"- Léa: child, born in 2018 (age 7), weight 25 kg; allergies: pollen de bouleau; treatments: Ventoline.",
          "- Marc: adult, born in 1980 (age 45), weight 72.5 kg; notes: Diabétique.", "- Bob: baby.", "- Rex: pet.",
          "- Tom: adolescent, born in 2025 (age 0)."}},
    };
    for (const auto& k : cas)
        EXPECT_EQ(lignes_membres(membres, contexte(k.anglais), k.sante), k.lignes) << k.anglais << k.sante;
    // A weight of 0 is no weight.
    EXPECT_EQ(lignes_membres({membre("Zoé", "adulte", std::nullopt, 0.0)}, contexte(false), true),
              std::vector<std::string>{"- Zoé : adulte."});
}

// Sets name and role alone. The short lines below rely on the defaults of the rest, such as a
// dwelling shown as maison when logement is not set.
foyer::Habitation lieu(std::string nom, std::string role) {
    foyer::Habitation h;
    h.nom = std::move(nom);
    h.role = std::move(role);
    return h;
}

TEST(LigneLieu, PartsInOrderInBothLanguages) {
    // Many parts are filled at once, so the expected string fixes their order as well as their
    // wording.
    auto chalet = lieu("Chalet", "secondaire");
    chalet.adresse = " 3 chemin des Praz ";
    chalet.code_postal = "74400";
    chalet.commune = " Chamonix ";
    chalet.logement = "appartement";
    chalet.etage = 4;
    chalet.sous_sol = true;
    chalet.puits = true;
    chalet.groupe_electrogene = true;
    chalet.espace_refuge = true;
    chalet.chauffage_combustion = true;
    chalet.foyer_chauffage = "ferme";
    // The first key has a French title, Zone exposée aux avalanches; the second has none and is
    // printed as it stands instead of being dropped.
    chalet.expositions = {"avalanche", "cle-inconnue"};
    chalet.notes = "Clé chez\n la  voisine";
    // A reference, not a copy: what is set through it, here and after the first check, changes
    // chalet itself.
    auto& a = chalet.amenagement;
    a.duplex = a.cellier = a.annexe = a.jardin = a.panneaux_solaires = true;
    a.chaudiere = "granules";
    const auto expositions = preparation::expositions_du_territoire(Territoire::france);
    const std::vector<std::string> scenarios{"avalanche", "cle-sans-titre"};

    EXPECT_EQ(ligne_lieu(Territoire::france, false, chalet, expositions, scenarios, true),
              "- « Chalet » (lieu secondaire) : 3 chemin des Praz, 74400 Chamonix ; appartement, étage 4 ; duplex ; "
              "sous-sol ; pièce de stockage ; bâtiment annexe ; jardin ; panneaux solaires sans batterie ; puits ou "
              "forage ; groupe électrogène ; pièce de mise à l'abri prévue ; chauffage à combustion (insert ou poêle) ; "
              "chaudière à granulés ; risques déclarés : Zone exposée aux avalanches, cle-inconnue ; scénarios "
              "préparés : Avalanche, cle-sans-titre ; notes : Clé chez la voisine.");
    a.batterie_solaire = true;
    chalet.foyer_chauffage = "sans-conduit";
    // With false as the last argument, street and postcode go and the commune stays. The empty
    // scenario list removes that part together with its label.
    EXPECT_EQ(ligne_lieu(Territoire::royaume_uni, true, chalet, preparation::expositions_du_territoire(Territoire::royaume_uni),
                         {}, false),
              "- « Chalet » (second home): Chamonix; apartment, floor 4; duplex; basement; storage room; outbuilding; "
              "garden; solar panels with battery; well or borehole; generator; shelter room planned; fuel-burning "
              "heating (flueless heater); pellet boiler; declared risks: avalanche, cle-inconnue; notes: Clé chez la voisine.");

    // The fewest parts: the dwelling alone. A battery without panels says nothing.
    auto repli = lieu("Cabane", "autre");
    repli.amenagement.batterie_solaire = true;
    // This boiler value adds no part to the line, unlike granules above.
    repli.amenagement.chaudiere = "electrique";
    repli.chauffage_combustion = true;
    repli.foyer_chauffage = "ouvert";
    EXPECT_EQ(ligne_lieu(Territoire::france, false, repli, expositions, {}, true),
              "- « Cabane » (lieu de repli) : maison ; chauffage à combustion (cheminée à foyer ouvert).");
    // A value without a wording of its own drops the brackets but keeps the heating part, whereas
    // ferme, ouvert and sans-conduit fill them.
    repli.foyer_chauffage = "poele";
    repli.commune = "Annecy";
    EXPECT_EQ(ligne_lieu(Territoire::etats_unis, true, repli, expositions, {}, true),
              "- « Cabane » (fallback place): Annecy; house; fuel-burning heating.");
}

TEST(LieuTextes, AddressLabelAndPrecision) {
    struct Cas {
        const char *adresse, *code_postal, *commune, *attendu;
    };
    // A comma follows the street and a space joins postcode to commune, but just between parts
    // that are left after trimming: a blank street with 75011 gives 75011 alone.
    for (const auto& k : {Cas{" 12 rue des Lilas ", " 75011 ", " Paris ", "12 rue des Lilas, 75011 Paris"},
                          Cas{"", "", "Paris", "Paris"}, Cas{" ", "75011", "", "75011"},
                          Cas{"12 rue des Lilas", "", "", "12 rue des Lilas"}, Cas{"", " ", " ", ""}}) {
        auto h = lieu("Maison", "principal");
        h.adresse = k.adresse;
        h.code_postal = k.code_postal;
        h.commune = k.commune;
        EXPECT_EQ(adresse_lieu(h), k.attendu) << k.attendu;
    }
    auto h = lieu("Maison", "principal");
    EXPECT_EQ(libelle_lieu(h, false), "« Maison » (lieu principal)");
    h.commune = "Lyon";
    EXPECT_EQ(libelle_lieu(h, true), "« Maison » (main home, Lyon)");
    // The caller supplies the separator, with or without the French space before the colon; the
    // flag picks the word lieu or place.
    EXPECT_EQ(precision_lieu(false, " : ", "Chalet"), " (lieu : Chalet)");
    EXPECT_EQ(precision_lieu(true, ": ", "Chalet"), " (place: Chalet)");
}

// With kcal left out, a food item falls among those reported as not counted.
calculs::Ressource ressource(std::string categorie, std::string nom, double quantite, std::string unite,
                             std::optional<std::string> peremption = {}, std::optional<double> kcal = {}) {
    calculs::Ressource r;
    r.categorie = std::move(categorie);
    r.nom = std::move(nom);
    r.quantite = quantite;
    r.unite = std::move(unite);
    r.peremption = std::move(peremption);
    r.kcal_par_unite = kcal;
    return r;
}

TEST(LigneAutonomie, WaterDaysCutDownFoodAndUncountedItems) {
    const std::int64_t aujourd_hui = *foyer::lire_date_iso("2025-06-10");
    // 3 people at 2 L and a 25 kg dog at 0.06 L/kg: 7.5 L a day. 29.7 L
    // usable last 3.96 days; 0.3 L expired yesterday still count as in stock.
    const std::vector<foyer::Membre> membres{membre("A", "adulte"), membre("B", "adulte"), membre("C", "adulte"),
                                             membre("Rex", "animal", std::nullopt, 25.0)};
    // The amounts tell two errors apart from the right answer: 29.7 / 7.5 = 3.96 is cut to 3.9,
    // while rounding it, or adding the expired 0.3 L, would give 4.
    const std::vector<calculs::Ressource> eau{ressource("eau", "Bidons", 29.7, "L"),
                                              ressource("eau", "Vieille bouteille", 0.3, "L", "2025-06-09")};
    // The calorie need is computed here, so the expected text follows it; the 7,5 L is written out
    // and must be edited if the water rules change.
    const auto besoins = calculs::besoins_des_membres(Territoire::france, membres, 2025);
    const std::string kcal_par_jour = nombre_court(false, besoins.kcal_par_jour);
    EXPECT_EQ(ligne_autonomie(Territoire::france, false, membres, eau, aujourd_hui),
              "Autonomie calculée par Tarvik, péremptions comprises : eau 30 L en stock, 3,9 jours à 7,5 L par jour "
              "pour le foyer ; nourriture 0 kcal en stock, 0 jours à " + kcal_par_jour + " kcal par jour pour le foyer.");
    // The American line adds gallons: 30 / 3.785 = 7.9. Only its start is compared.
    EXPECT_NE(ligne_autonomie(Territoire::etats_unis, true, membres, eau, aujourd_hui)
                  .find("Self-sufficiency calculated by Tarvik, expiry dates included: water 30 L (7.9 gal) in stock, "),
              std::string::npos);

    // Food with calories: days cut down too; articles without calories counted apart.
    auto avec_riz = eau;
    // One unit at 3500 kcal gives the 3500 kcal in stock; the tins add to the uncounted number,
    // not to the total.
    avec_riz.push_back(ressource("nourriture", "Riz", 1, "kg", std::nullopt, 3500));
    avec_riz.push_back(ressource("nourriture", "Conserves", 4, "boîtes"));
    // Cuts to one decimal without rounding up: 3.96 becomes 39.6, then 39, then 3.9.
    const std::string jours = nombre_court(false, std::floor(3500 / besoins.kcal_par_jour * 10) / 10);
    EXPECT_EQ(ligne_autonomie(Territoire::france, false, membres, avec_riz, aujourd_hui),
              "Autonomie calculée par Tarvik, péremptions comprises : eau 30 L en stock, 3,9 jours à 7,5 L par jour "
              "pour le foyer ; nourriture 3500 kcal en stock, " + jours + " jours à " + kcal_par_jour + " kcal par jour pour le foyer ; 1 aliment sans calories renseignées, non compté.");
    avec_riz.push_back(ressource("nourriture", "Pâtes", 2, "paquets"));
    // A second item without calories switches the ending to the plural in both languages.
    const auto deux = ligne_autonomie(Territoire::royaume_uni, true, membres, avec_riz, aujourd_hui);
    EXPECT_TRUE(deux.ends_with("; 2 food items without calories entered, not counted.")) << deux;
    EXPECT_TRUE(ligne_autonomie(Territoire::france, false, membres, avec_riz, aujourd_hui)
                    .ends_with(" ; 2 aliments sans calories renseignées, non comptés."));

    // Nobody to feed: no days, only what is in stock.
    EXPECT_EQ(ligne_autonomie(Territoire::royaume_uni, true, {}, eau, aujourd_hui),
              "Self-sufficiency calculated by Tarvik, expiry dates included: water 30 L in stock; food 0 kcal in stock.");
    // An empty stock replaces the whole line with one sentence, even though there are members to
    // feed.
    EXPECT_EQ(ligne_autonomie(Territoire::france, false, membres, {}, aujourd_hui), "Aucun stock saisi dans Tarvik.");
    EXPECT_EQ(ligne_autonomie(Territoire::etats_unis, true, membres, {}, aujourd_hui), "No supplies entered in Tarvik.");
}

}  // namespace
}  // namespace tarvik::assistant
