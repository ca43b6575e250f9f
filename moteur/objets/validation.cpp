#include "moteur/objets/validation.h"

#include <cmath>
#include <set>

#include "moteur/commun/erreur.h"
#include "moteur/commun/nombres.h"
#include "moteur/commun/texte.h"
#include "moteur/foyer/habitations.h"
#include "moteur/objets/aides.h"
#include "moteur/objets/catalogue.h"

namespace tarvik::objets {

namespace {

constexpr std::size_t nom_max = 80;
constexpr std::size_t etiquette_max = 30;
constexpr std::size_t etiquettes_max = 20;
constexpr std::size_t notes_max = 2000;
constexpr std::int64_t garantie_max_mois = 600;

// Bounds are tests of finite numbers: NaN and the infinities fail them all.
bool entre(double v, double bas, double haut) { return std::isfinite(v) && v >= bas && v <= haut; }
bool au_dessus_jusqua(double v, double haut) { return std::isfinite(v) && v > 0 && v <= haut; }

void exiger(bool condition, const char* francais, const char* anglais) {
    if (!condition) throw message_bilingue(francais, anglais);
}

// An optional figure passes when absent or when `dans_les_bornes` holds.
template <typename T, typename Test>
void borner(const std::optional<T>& valeur, Test dans_les_bornes, const char* francais, const char* anglais) {
    if (valeur) exiger(dans_les_bornes(static_cast<double>(*valeur)), francais, anglais);
}

bool a_le_format(std::string_view genre, std::string_view format) {
    const auto* fiche = fiche_du_genre(genre);
    if (!fiche) return false;
    for (const auto& f : fiche->formats)
        if (f.cle == format) return true;
    return false;
}

Erreur refus_format(std::string_view genre, std::string_view format) {
    return Erreur("format inconnu pour " + std::string(genre) + " : " + std::string(format));
}

// Tags in the order sent: blank ones dropped, the first spelling of a
// case-insensitive repeat kept, each length checked before deduplication.
std::vector<std::string> nettoyer_etiquettes(const std::vector<std::string>& etiquettes) {
    std::vector<std::string> gardees;
    std::set<std::string> vues;
    for (const auto& brute : etiquettes) {
        auto etiquette = verifier_longueur(brute, etiquette_max, {"Étiquette", "Tag"});
        if (etiquette.empty()) continue;
        if (vues.insert(minuscules(etiquette)).second) gardees.push_back(std::move(etiquette));
    }
    if (gardees.size() > etiquettes_max) {
        const auto n = std::to_string(etiquettes_max);
        throw message_bilingue(n + " étiquettes au plus.", "At most " + n + " tags.");
    }
    return gardees;
}

// Clears what the kind gives no meaning to.
void effacer_selon_le_genre(Objet& o) {
    if (!est_pese(o.genre)) o.poids_g.reset();
    if (o.genre != "argent-liquide") o.montant.reset();
    if (o.remplissage && (!(*o.remplissage < 100) || !est_vrac(o.genre))) o.remplissage.reset();
    if (!est_materiel(o.genre)) o.garantie_mois.reset();
    if (!est_achete(o.genre)) {
        o.prix.reset();
        o.acquis_le.reset();
        o.etat_achat.clear();
        o.vendeur.clear();
    }
    if (!est_electrique(o.puissance_w.has_value(), o.genre)) o.puissance_w.reset();
    if (!est_rallonge(o.genre)) {
        o.longueur_m.reset();
        o.section_mm2.reset();
    }
}

}  // namespace

double exiger_total_stockable(double total, double maximum) {
    // Readers write a number that is not finite as null (JSON) or inf (CSV).
    if (!std::isfinite(total))
        throw message_bilingue("Quantité trop grande : le total ne serait plus un nombre lisible.",
                               "Quantity too large: the total would no longer be a readable number.");
    if (total > maximum) {
        const std::string n = chiffres_fixes(maximum, 0);  // the maxima are whole amounts
        throw message_bilingue(std::string("Quantité trop grande : le total dépasserait ") + n + ".",
                               std::string("Quantity too large: the total would exceed ") + n + ".");
    }
    return total;
}

std::string verifier_longueur(std::string_view texte, std::size_t maximum, Libelle libelle) {
    auto rogne = rogner_blancs(texte);
    if (nombre_caracteres(rogne) > maximum) {
        const auto n = std::to_string(maximum);
        throw message_bilingue(std::string(libelle.francais) + " : " + n + " caractères au plus.",
                               std::string(libelle.anglais) + ": at most " + n + " characters.");
    }
    return rogne;
}

std::optional<std::string> verifier_date(const std::optional<std::string>& texte, bool futur_permis, Libelle libelle,
                                         const Horloge& horloge) {
    if (!texte) return std::nullopt;
    auto rogne = rogner_blancs(*texte);
    if (rogne.empty()) return std::nullopt;
    // A typed date must be a real day: "2025-02-30" would be stored as typed
    // and then lose every date derived from it.
    const auto jour = lire_date_reelle(rogne);
    if (!jour)
        throw message_bilingue(std::string(libelle.francais) + " : date invalide (" + extrait_pour_message(rogne) + ").",
                               std::string(libelle.anglais) + ": invalid date (" + extrait_pour_message(rogne) + ").");
    if (!futur_permis && *jour > jours_depuis_epoque(horloge) + 1)
        throw message_bilingue(std::string(libelle.francais) + " : la date est à venir.",
                               std::string(libelle.anglais) + ": the date is in the future.");
    return rogne;
}

void verifier_pose_objet(base::Connexion& connexion, std::int64_t habitation_id, std::string_view piece_uid,
                         std::string_view genre) {
    if (piece_uid == "toit" && genre != "eolienne" && genre != "antenne-radio" && genre != "antenne-lora")
        throw message_bilingue("Cet objet ne se pose pas sur le toit.", "This item does not go on the roof.");
    foyer::verifier_piece_du_lieu(connexion, habitation_id, piece_uid);
}

std::string verifier_genre_format(std::string_view genre, std::string_view format) {
    if (!est_genre_catalogue(genre)) throw Erreur("genre inconnu : " + extrait_pour_message(genre));
    const auto rogne = rogner_blancs(format);
    if (!rogne.empty() && !a_le_format(genre, rogne)) throw refus_format(genre, rogne);
    return format_du_catalogue(genre, rogne);
}

bool est_electrique(bool champ_present, std::string_view genre) {
    return champ_present && (genre == "libre" || est_electrique(genre));
}

Objet verifier_objet(base::Connexion& connexion, const Objet& objet, const Horloge& horloge) {
    const auto& genre = objet.genre;
    if (genre != "libre" && !est_genre_catalogue(genre)) throw Erreur("genre d'objet inconnu : " + extrait_pour_message(genre));
    verifier_pose_objet(connexion, objet.habitation_id, objet.piece_uid, genre);

    Objet propre = objet;
    propre.nom = verifier_longueur(objet.nom, nom_max, {"Nom", "Name"});
    exiger(genre != "libre" || !propre.nom.empty(), "Donnez un nom à l'objet.", "Give the item a name.");
    if (!au_dessus_jusqua(objet.quantite, quantite_objet_max))
        throw message_bilingue("Quantité invalide : " + nombre_decimal_court(objet.quantite),
                               "Invalid quantity: " + nombre_decimal_court(objet.quantite));
    const bool position_valide = (!objet.x && !objet.y) ||
                                 (objet.x && objet.y && entre(*objet.x, 0, 1) && entre(*objet.y, 0, 1));
    if (!position_valide) throw Erreur("place d'objet hors de la pièce");
    propre.etiquettes = nettoyer_etiquettes(objet.etiquettes);
    propre.format = rogner_blancs(objet.format);
    if (!propre.format.empty() && !a_le_format(genre, propre.format)) throw refus_format(genre, propre.format);

    const auto positif = [](double haut) { return [haut](double v) { return au_dessus_jusqua(v, haut); }; };
    const auto de_0_a = [](double haut) { return [haut](double v) { return entre(v, 0, haut); }; };
    borner(objet.poids_g, positif(10'000'000), "Poids unitaire invalide.", "Invalid unit weight.");
    borner(objet.kcal, de_0_a(1'000'000), "Calories invalides.", "Invalid calories.");
    borner(objet.entretien_mois, [](double v) { return entre(v, 1, 600); }, "Délai d'entretien : de 1 à 600 mois.",
           "Maintenance interval: 1 to 600 months.");
    borner(objet.montant, de_0_a(1'000'000'000), "Montant invalide.", "Invalid amount.");
    borner(objet.remplissage, de_0_a(100), "Niveau : de 0 à 100 %.", "Level: 0 to 100%.");
    propre.etat_achat = rogner_blancs(objet.etat_achat);
    if (!propre.etat_achat.empty() && propre.etat_achat != "neuf" && propre.etat_achat != "occasion")
        throw Erreur("état d'achat inconnu : " + extrait_pour_message(propre.etat_achat));
    if (objet.garantie_mois && !entre(static_cast<double>(*objet.garantie_mois), 0, garantie_max_mois)) {
        const auto n = std::to_string(garantie_max_mois);
        throw message_bilingue("Garantie : de 0 à " + n + " mois.", "Warranty: 0 to " + n + " months.");
    }
    borner(objet.prix, de_0_a(1'000'000'000), "Prix d'achat invalide.", "Invalid purchase price.");
    borner(objet.puissance_w, positif(100'000), "Puissance : jusqu'à 100 000 W.", "Power: up to 100,000 W.");
    borner(objet.longueur_m, positif(1'000), "Longueur : jusqu'à 1 000 m.", "Length: up to 1,000 m.");
    borner(objet.section_mm2, positif(50), "Section : jusqu'à 50 mm².", "Cross-section: up to 50 mm².");
    borner(objet.volume_l, positif(1'000'000), "Contenance invalide.", "Invalid capacity.");

    if (est_achete(genre)) propre.vendeur = verifier_longueur(objet.vendeur, nom_max, {"Vendeur", "Seller"});
    propre.notice = verifier_longueur(objet.notice, nom_max, {"Notice", "Manual"});
    propre.entretien_le = verifier_date(objet.entretien_le, false, {"Dernier entretien", "Last maintenance"}, horloge);
    propre.notes = verifier_longueur(objet.notes, notes_max, {"Notes", "Notes"});
    propre.marque = verifier_longueur(objet.marque, nom_max, {"Marque", "Brand"});
    propre.modele = verifier_longueur(objet.modele, nom_max, {"Modèle", "Model"});
    propre.numero_serie = verifier_longueur(objet.numero_serie, nom_max, {"Numéro de série", "Serial number"});
    propre.acquis_le = verifier_date(objet.acquis_le, false, {"Date d'achat", "Purchase date"}, horloge);
    propre.mis_en_service_le =
        verifier_date(objet.mis_en_service_le, false, {"Mise en service", "Date put into service"}, horloge);
    propre.peremption = verifier_date(objet.peremption, true, {"Péremption", "Expiry date"}, horloge);

    effacer_selon_le_genre(propre);
    return propre;
}

}  // namespace tarvik::objets
