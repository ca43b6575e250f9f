#include "moteur/objets/cave.h"

#include <cmath>
#include <map>
#include <set>

#include "moteur/commun/erreur.h"
#include "moteur/commun/erreurs_partagees.h"
#include "moteur/commun/texte.h"
#include "moteur/foyer/articles_sac.h"
#include "moteur/foyer/habitations.h"
#include "moteur/objets/aides.h"
#include "moteur/objets/colonnes.h"

namespace tarvik::objets {

namespace {

constexpr std::size_t texte_max = 200;
constexpr std::size_t notes_max = 2000;
constexpr std::int64_t bouteilles_max = 10000;

Erreur refus_vin_introuvable() { return message_bilingue("Vin introuvable.", "Wine not found."); }

nlohmann::ordered_json ou_nul(const std::optional<std::int64_t>& v) {
    return v ? nlohmann::ordered_json(*v) : nlohmann::ordered_json();
}

void exiger(bool condition, const char* francais, const char* anglais) {
    if (!condition) throw message_bilingue(francais, anglais);
}

// The lot's columns, with the bottles left computed alongside.
constexpr std::string_view colonnes_lot =
    "l.id, l.vin_id, l.habitation_id, l.piece_uid, l.emplacement, l.entrees, l.entre_le, l.provenance, l.prix,"
    " l.boire_de, l.boire_a, l.apogee, l.notes,"
    " l.entrees - coalesce((SELECT sum(s.bouteilles) FROM cave_sorties s WHERE s.lot_id = l.id), 0)";

LotCave lot_de_la_ligne(const base::Requete& r) {
    LotCave l;
    l.id = r.entier(0);
    l.vin_id = r.entier(1);
    l.habitation_id = r.entier(2);
    l.piece_uid = r.texte(3);
    l.emplacement = r.texte(4);
    l.entrees = r.entier(5);
    l.entre_le = r.texte(6);
    l.provenance = r.texte(7);
    l.prix = r.reel_ou_rien(8);
    l.boire_de = r.entier_ou_rien(9);
    l.boire_a = r.entier_ou_rien(10);
    l.apogee = r.entier_ou_rien(11);
    l.notes = r.texte(12);
    l.restantes = r.entier(13);
    return l;
}

std::int64_t annee_du_jour(const Horloge& horloge) {
    const auto jour = foyer::texte_du_jour(std::max<std::int64_t>(jours_depuis_epoque(horloge), 0));
    return std::stoll(jour.substr(0, 4));
}

}  // namespace

std::string verifier_longueur_champ(std::string_view texte, std::size_t maximum, Libelle libelle) {
    auto rogne = rogner_blancs(texte);
    if (nombre_caracteres(rogne) > maximum) {
        const auto n = std::to_string(maximum);
        throw message_bilingue(std::string(libelle.francais) + " : " + n + " caractères au plus.",
                               std::string(libelle.anglais) + ": " + n + " characters at most.");
    }
    return rogne;
}

std::optional<std::int64_t> verifier_annee(std::optional<std::int64_t> annee, Libelle libelle) {
    if (annee && (*annee < 1800 || *annee > 2200)) {
        const auto a = std::to_string(*annee);
        throw message_bilingue(std::string(libelle.francais) + " : année invalide (" + a + ").",
                               std::string(libelle.anglais) + ": invalid year (" + a + ").");
    }
    return annee;
}

std::string verifier_date_passee(const std::optional<std::string>& date, Libelle libelle, const Horloge& horloge) {
    if (auto lue = verifier_date(date, false, libelle, horloge)) return *lue;
    return foyer::texte_du_jour(std::max<std::int64_t>(jours_depuis_epoque(horloge), 0));
}

Vin verifier_vin(const Vin& vin) {
    Vin v = vin;
    if (v.couleur.empty()) v.couleur = "rouge";
    static const std::set<std::string> couleurs = {"rose", "rouge", "blanc", "autre", "liquoreux", "effervescent"};
    if (!couleurs.contains(v.couleur)) throw Erreur("couleur de vin inconnue : " + extrait_pour_message(v.couleur));
    if (v.contenance_cl == 0) v.contenance_cl = 75;
    exiger(v.contenance_cl >= 10 && v.contenance_cl <= 3000, "Contenance : de 10 cl à 30 l.",
           "Bottle size: 10 cl to 30 l.");
    v.domaine = verifier_longueur_champ(vin.domaine, texte_max, {"Domaine", "Estate"});
    v.cuvee = verifier_longueur_champ(vin.cuvee, texte_max, {"Cuvée", "Cuvée"});
    v.appellation = verifier_longueur_champ(vin.appellation, texte_max, {"Appellation", "Appellation"});
    v.region = verifier_longueur_champ(vin.region, texte_max, {"Région", "Region"});
    v.millesime = verifier_annee(vin.millesime, {"Millésime", "Vintage"});
    v.notes = verifier_longueur_champ(vin.notes, notes_max, {"Notes", "Notes"});
    exiger(!v.domaine.empty() || !v.cuvee.empty() || !v.appellation.empty(),
           "Notez au moins le domaine, la cuvée ou l'appellation.",
           "Enter at least the estate, the cuvée or the appellation.");
    return v;
}

std::int64_t ecrire_vin(base::Connexion& connexion, const Vin& vin) {
    const auto v = verifier_vin(vin);
    auto r = connexion.preparer(
        v.id ? "UPDATE cave_vins SET domaine = ?1, cuvee = ?2, appellation = ?3, region = ?4, couleur = ?5,"
               " millesime = ?6, contenance_cl = ?7, notes = ?8 WHERE id = ?9"
             : "INSERT INTO cave_vins (domaine, cuvee, appellation, region, couleur, millesime, contenance_cl, notes)"
               " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
    r.lier(1, std::string_view(v.domaine)).lier(2, std::string_view(v.cuvee)).lier(3, std::string_view(v.appellation));
    r.lier(4, std::string_view(v.region)).lier(5, std::string_view(v.couleur));
    lier_ou_nul(r, 6, v.millesime);
    r.lier(7, v.contenance_cl).lier(8, std::string_view(v.notes));
    if (v.id) r.lier(9, *v.id);
    r.pas();
    if (!v.id) return connexion.dernier_id();
    if (connexion.changements() == 0) throw refus_vin_introuvable();
    return *v.id;
}

Vin lire_vin(base::Connexion& connexion, std::int64_t id) {
    auto r = connexion.preparer(
        "SELECT id, domaine, cuvee, appellation, region, couleur, millesime, contenance_cl, notes FROM cave_vins"
        " WHERE id = ?1");
    r.lier(1, id);
    if (!r.pas()) throw refus_vin_introuvable();
    return {r.entier(0), r.texte(1), r.texte(2), r.texte(3), r.texte(4), r.texte(5), r.entier_ou_rien(6),
            r.entier(7), r.texte(8)};
}

std::int64_t bouteilles_sorties(base::Connexion& connexion, std::int64_t lot_id) {
    auto r = connexion.preparer("SELECT coalesce(sum(bouteilles), 0) FROM cave_sorties WHERE lot_id = ?1");
    r.lier(1, lot_id);
    r.pas();
    return r.entier(0);
}

std::int64_t ecrire_lot_cave(base::Connexion& connexion, const LotCave& lot, const Horloge& horloge) {
    LotCave l = lot;
    const auto lieux = foyer::charger_habitations(connexion);
    const foyer::Habitation* lieu = nullptr;
    for (const auto& h : lieux)
        if (h.id == l.habitation_id) lieu = &h;
    if (!lieu) throw erreur_lieu_introuvable();
    if (!l.piece_uid.empty()) {
        bool trouvee = false;
        for (const auto& p : lieu->amenagement.pieces) trouvee = trouvee || p.uid == l.piece_uid;
        exiger(trouvee, "Cette pièce n'existe plus dans ce lieu.", "This room no longer exists in this place.");
    }
    if (l.entrees < 1 || l.entrees > bouteilles_max) {
        const auto n = std::to_string(bouteilles_max);
        throw message_bilingue("Bouteilles : de 1 à " + n + ".", "Bottles: 1 to " + n + ".");
    }
    exiger(!l.prix || (std::isfinite(*l.prix) && *l.prix >= 0 && *l.prix <= 1'000'000), "Prix invalide.",
           "Invalid price.");
    verifier_annee(l.boire_de, {"À boire à partir de", "Drink from"});
    verifier_annee(l.boire_a, {"À boire jusqu'à", "Drink until"});
    verifier_annee(l.apogee, {"Apogée", "Peak"});
    exiger(!(l.boire_de && l.boire_a && *l.boire_a < *l.boire_de),
           "La période pour le boire finit avant de commencer.", "The drinking window ends before it starts.");
    exiger(!(l.apogee && ((l.boire_de && *l.apogee < *l.boire_de) || (l.boire_a && *l.apogee > *l.boire_a))),
           "L'apogée doit être dans la période pour le boire.", "The peak must fall within the drinking window.");
    l.emplacement = verifier_longueur_champ(lot.emplacement, texte_max, {"Emplacement", "Location"});
    l.entre_le = verifier_date_passee(lot.entre_le, {"Entrée", "Added"}, horloge);
    l.provenance = verifier_longueur_champ(lot.provenance, texte_max, {"Provenance", "Source"});
    l.notes = verifier_longueur_champ(lot.notes, notes_max, {"Notes", "Notes"});
    exiger(l.vin_id.has_value(), "Choisissez le vin du lot.", "Choose the lot's wine.");
    lire_vin(connexion, *l.vin_id);  // "Vin introuvable." rather than the foreign key's text
    if (l.id)
        exiger(l.entrees >= bouteilles_sorties(connexion, *l.id), "Plus de bouteilles sont déjà sorties de ce lot.",
               "More bottles have already left this lot.");

    auto r = connexion.preparer(
        l.id ? "UPDATE cave_lots SET vin_id = ?1, habitation_id = ?2, piece_uid = ?3, emplacement = ?4, entrees = ?5,"
               " entre_le = ?6, provenance = ?7, prix = ?8, boire_de = ?9, boire_a = ?10, apogee = ?11, notes = ?12"
               " WHERE id = ?13"
             : "INSERT INTO cave_lots (vin_id, habitation_id, piece_uid, emplacement, entrees, entre_le, provenance,"
               " prix, boire_de, boire_a, apogee, notes) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)");
    r.lier(1, *l.vin_id).lier(2, l.habitation_id).lier(3, std::string_view(l.piece_uid));
    r.lier(4, std::string_view(l.emplacement)).lier(5, l.entrees).lier(6, std::string_view(*l.entre_le));
    r.lier(7, std::string_view(l.provenance));
    lier_ou_nul(r, 8, l.prix);
    lier_ou_nul(r, 9, l.boire_de);
    lier_ou_nul(r, 10, l.boire_a);
    lier_ou_nul(r, 11, l.apogee);
    r.lier(12, std::string_view(l.notes));
    if (l.id) r.lier(13, *l.id);
    r.pas();
    if (!l.id) return connexion.dernier_id();
    exiger(connexion.changements() > 0, "Lot introuvable.", "Lot not found.");
    return *l.id;
}

std::optional<FenetreBoire> fenetre_boire_vin(base::Connexion& connexion, std::int64_t vin_id) {
    auto r = connexion.preparer(
        "SELECT boire_de, boire_a, apogee FROM cave_lots WHERE vin_id = ?1"
        " AND (boire_de IS NOT NULL OR boire_a IS NOT NULL OR apogee IS NOT NULL)"
        " ORDER BY entre_le DESC, id DESC LIMIT 1");
    r.lier(1, vin_id);
    if (!r.pas()) return std::nullopt;
    return FenetreBoire{r.entier_ou_rien(0), r.entier_ou_rien(1), r.entier_ou_rien(2)};
}

std::string statut_lot(const LotCave& l, std::int64_t y) {
    if (l.apogee && *l.apogee == y) return "apogee";
    if (l.boire_de && y < *l.boire_de) return "trop-jeune";
    if (l.boire_a) return y > *l.boire_a ? "passe" : y == *l.boire_a ? "a-finir" : "a-boire";
    if (l.boire_de) return "a-boire";
    if (!l.apogee) return "sans-periode";
    return y < *l.apogee ? "trop-jeune" : "a-boire";
}

std::int64_t entrer_en_cave(base::Connexion& connexion, const Vin& vin, const LotCave& lot, const Horloge& horloge) {
    const bool id_seul = vin.id && vin.domaine.empty() && vin.cuvee.empty() && vin.appellation.empty() &&
                         vin.region.empty() && vin.couleur.empty() && vin.notes.empty() && !vin.millesime &&
                         vin.contenance_cl == 0;
    std::int64_t vin_id = 0;
    if (id_seul) {
        vin_id = *lire_vin(connexion, *vin.id).id;
    } else if (vin.id) {
        vin_id = ecrire_vin(connexion, vin);
    } else {
        const auto v = verifier_vin(vin);
        auto r = connexion.preparer(
            "SELECT id FROM cave_vins WHERE lower(domaine) = lower(?1) AND lower(cuvee) = lower(?2)"
            " AND lower(appellation) = lower(?3) AND couleur = ?4 AND millesime IS ?5 AND contenance_cl = ?6"
            " ORDER BY id LIMIT 1");
        r.lier(1, std::string_view(v.domaine)).lier(2, std::string_view(v.cuvee));
        r.lier(3, std::string_view(v.appellation)).lier(4, std::string_view(v.couleur));
        lier_ou_nul(r, 5, v.millesime);
        r.lier(6, v.contenance_cl);
        vin_id = r.pas() ? r.entier(0) : ecrire_vin(connexion, v);
    }

    LotCave nouveau = lot;
    nouveau.id.reset();
    nouveau.vin_id = vin_id;
    if (!nouveau.boire_de && !nouveau.boire_a && !nouveau.apogee) {
        if (const auto fenetre = fenetre_boire_vin(connexion, vin_id)) {
            nouveau.boire_de = fenetre->boire_de;
            nouveau.boire_a = fenetre->boire_a;
            nouveau.apogee = fenetre->apogee;
        }
    }
    return ecrire_lot_cave(connexion, nouveau, horloge);
}

void supprimer_lot_cave(base::Connexion& connexion, std::int64_t lot_id) {
    exiger(bouteilles_sorties(connexion, lot_id) == 0,
           "Des bouteilles sont sorties de ce lot : corrigez-le plutôt que de l'effacer.",
           "Bottles have left this lot: correct it rather than delete it.");
    auto vin = connexion.preparer("SELECT vin_id FROM cave_lots WHERE id = ?1");
    vin.lier(1, lot_id);
    if (!vin.pas()) return;
    const auto vin_id = vin.entier(0);
    connexion.preparer("DELETE FROM cave_lots WHERE id = ?1").lier(1, lot_id).pas();
    connexion.preparer("DELETE FROM cave_vins WHERE id = ?1 AND NOT EXISTS (SELECT 1 FROM cave_lots WHERE vin_id = ?1)")
        .lier(1, vin_id)
        .pas();
}

std::int64_t sortir_de_cave(base::Connexion& connexion, const NouvelleSortie& sortie, const Horloge& horloge) {
    static const std::set<std::string, std::less<>> motifs = {"bue", "offerte", "cassee", "bouchonnee", "autre"};
    if (!motifs.contains(sortie.motif)) throw Erreur("motif de sortie inconnu : " + extrait_pour_message(sortie.motif));
    auto lot = connexion.preparer("SELECT entrees FROM cave_lots WHERE id = ?1");
    lot.lier(1, sortie.lot_id);
    exiger(lot.pas(), "Lot introuvable.", "Lot not found.");
    const auto restantes = lot.entier(0) - bouteilles_sorties(connexion, sortie.lot_id);
    if (sortie.bouteilles < 1 || sortie.bouteilles > restantes) {
        const auto n = std::to_string(restantes);
        throw message_bilingue("Il reste " + n + " bouteille(s) dans ce lot.", n + " bottle(s) left in this lot.");
    }
    const auto le = verifier_date_passee(sortie.le, {"Sortie", "Removed"}, horloge);
    const auto note = verifier_longueur_champ(sortie.note, notes_max, {"Note", "Note"});
    connexion.preparer("INSERT INTO cave_sorties (lot_id, le, bouteilles, motif, note) VALUES (?1, ?2, ?3, ?4, ?5)")
        .lier(1, sortie.lot_id)
        .lier(2, std::string_view(le))
        .lier(3, sortie.bouteilles)
        .lier(4, std::string_view(sortie.motif))
        .lier(5, std::string_view(note))
        .pas();
    return connexion.dernier_id();
}

std::vector<SortieCave> sorties_cave(base::Connexion& connexion, std::int64_t lot_id) {
    auto r = connexion.preparer(
        "SELECT id, lot_id, le, bouteilles, motif, note FROM cave_sorties WHERE lot_id = ?1 ORDER BY le DESC, id DESC");
    r.lier(1, lot_id);
    std::vector<SortieCave> sorties;
    while (r.pas()) sorties.push_back({r.entier(0), r.entier(1), r.texte(2), r.entier(3), r.texte(4), r.texte(5)});
    return sorties;
}

nlohmann::ordered_json sortie_cave_en_json(const SortieCave& s) {
    return {{"id", s.id}, {"lot_id", s.lot_id}, {"le", s.le}, {"bouteilles", s.bouteilles}, {"motif", s.motif},
            {"note", s.note}};
}

nlohmann::ordered_json vin_en_json(const Vin& v) {
    return {{"id", ou_nul(v.id)},       {"domaine", v.domaine},          {"cuvee", v.cuvee},
            {"appellation", v.appellation}, {"region", v.region},       {"couleur", v.couleur},
            {"millesime", ou_nul(v.millesime)}, {"contenance_cl", v.contenance_cl}, {"notes", v.notes}};
}

nlohmann::ordered_json lot_cave_en_json(const LotCave& l) {
    return {{"id", ou_nul(l.id)},
            {"vin_id", ou_nul(l.vin_id)},
            {"habitation_id", l.habitation_id},
            {"piece_uid", l.piece_uid},
            {"emplacement", l.emplacement},
            {"entrees", l.entrees},
            {"entre_le", l.entre_le ? nlohmann::ordered_json(*l.entre_le) : nlohmann::ordered_json()},
            {"provenance", l.provenance},
            {"prix", l.prix && std::isfinite(*l.prix) ? nlohmann::ordered_json(*l.prix) : nlohmann::ordered_json()},
            {"boire_de", ou_nul(l.boire_de)},
            {"boire_a", ou_nul(l.boire_a)},
            {"apogee", ou_nul(l.apogee)},
            {"notes", l.notes},
            {"restantes", l.restantes},
            {"statut", l.statut}};
}

nlohmann::ordered_json lister_cave(base::Connexion& connexion, std::optional<std::int64_t> habitation_id, bool vides,
                                   const Horloge& horloge) {
    const auto annee = annee_du_jour(horloge);
    auto r = connexion.preparer("SELECT " + std::string(colonnes_lot) +
                                " FROM cave_lots l WHERE ?1 IS NULL OR l.habitation_id = ?1 ORDER BY l.entre_le, l.id");
    lier_ou_nul(r, 1, habitation_id);
    std::vector<LotCave> lots;
    while (r.pas()) {
        lots.push_back(lot_de_la_ligne(r));
        lots.back().statut = statut_lot(lots.back(), annee);
    }

    std::map<std::string, std::int64_t> par_statut = {{"a-boire", 0}, {"apogee", 0},       {"a-finir", 0},
                                                      {"trop-jeune", 0}, {"passe", 0}, {"sans-periode", 0}};
    std::int64_t bouteilles = 0;
    double valeur = 0;
    std::map<std::int64_t, std::int64_t> restantes_par_vin;
    for (const auto& l : lots) {
        restantes_par_vin[*l.vin_id] += l.restantes;
        if (l.restantes <= 0) continue;
        bouteilles += l.restantes;
        par_statut[l.statut] += l.restantes;
        if (l.prix) valeur += *l.prix * static_cast<double>(l.restantes);
    }

    auto vins = nlohmann::ordered_json::array();
    std::int64_t references = 0;
    for (const auto& [vin_id, restantes] : restantes_par_vin) {
        auto entree = vin_en_json(lire_vin(connexion, vin_id));
        entree["restantes"] = restantes;
        const auto fenetre = fenetre_boire_vin(connexion, vin_id).value_or(FenetreBoire{});
        entree["boire_de"] = ou_nul(fenetre.boire_de);
        entree["boire_a"] = ou_nul(fenetre.boire_a);
        entree["apogee"] = ou_nul(fenetre.apogee);
        if (restantes > 0) ++references;
        vins.push_back(std::move(entree));
    }

    auto liste = nlohmann::ordered_json::array();
    for (const auto& l : lots)
        if (vides || l.restantes >= 1) liste.push_back(lot_cave_en_json(l));
    return {{"vins", std::move(vins)},
            {"lots", std::move(liste)},
            {"indicateurs",
             {{"bouteilles", bouteilles},
              {"references", references},
              {"a_boire", par_statut["a-boire"]},
              {"apogee", par_statut["apogee"]},
              {"a_finir", par_statut["a-finir"]},
              {"trop_jeunes", par_statut["trop-jeune"]},
              {"passees", par_statut["passe"]},
              {"sans_periode", par_statut["sans-periode"]},
              {"valeur", valeur}}},
            {"annee", annee}};
}

}  // namespace tarvik::objets
