// A car's odometer readings, its oil-change interval and its follow-up.
#include "moteur/commun/erreurs_partagees.h"
#include "moteur/objets/voitures.h"

#include <cmath>
#include <string>

#include "moteur/commun/erreur.h"
#include "moteur/commun/texte.h"
#include "moteur/foyer/reglages.h"
#include "moteur/objets/aides.h"
#include "moteur/objets/colonnes.h"
#include "moteur/objets/entretien.h"
#include "moteur/objets/stockage.h"

namespace tarvik::objets {

nlohmann::ordered_json releve_en_json(const ReleveKm& releve) {
    nlohmann::ordered_json j;
    j["id"] = releve.id;
    j["objet_id"] = releve.objet_id;
    j["le"] = releve.le;
    j["km"] = releve.km;
    j["geste"] = releve.geste ? nlohmann::ordered_json(*releve.geste) : nlohmann::ordered_json(nullptr);
    return j;
}

Objet exiger_voiture(base::Connexion& connexion, std::int64_t objet_id) {
    Objet objet;
    try {
        objet = lire_objet(connexion, objet_id);
    } catch (const Erreur&) {
        throw erreur_voiture_introuvable();
    }
    if (objet.genre != "voiture" || objet.retire_le)
        throw message_bilingue("Le compteur ne se note que pour une voiture du foyer.",
                               "Odometer readings are only for a household car.");
    return objet;
}

std::vector<ReleveKm> releves_voiture(base::Connexion& connexion, std::int64_t objet_id) {
    auto r = connexion.preparer(
        "SELECT r.id, r.objet_id, r.le, r.km, e.geste FROM voitures_releves r"
        " LEFT JOIN entretiens_faits e ON e.id = r.entretien_id"
        " WHERE r.objet_id = ?1 ORDER BY r.le DESC, r.km DESC, r.id DESC");
    r.lier(1, objet_id);
    std::vector<ReleveKm> releves;
    while (r.pas()) {
        releves.push_back({r.entier(0), r.entier(1), r.texte(2), r.entier(3), r.texte_ou_rien(4)});
    }
    return releves;
}

std::optional<std::int64_t> km_dernier_geste(base::Connexion& connexion, std::int64_t objet_id) {
    // Only the latest oil change counts, even when an older one has a reading.
    auto r = connexion.preparer(
        "SELECT (SELECT km FROM voitures_releves v WHERE v.entretien_id = e.id ORDER BY v.id LIMIT 1)"
        " FROM entretiens_faits e WHERE e.objet_id = ?1 AND e.geste = 'vidange'"
        " ORDER BY e.le DESC, e.id DESC LIMIT 1");
    r.lier(1, objet_id);
    if (!r.pas()) return std::nullopt;
    return r.entier_ou_rien(0);
}

std::optional<std::int64_t> intervalle_vidange(base::Connexion& connexion, std::int64_t objet_id) {
    auto r = connexion.preparer("SELECT vidange_km FROM voitures WHERE objet_id = ?1");
    r.lier(1, objet_id);
    if (!r.pas()) return std::nullopt;
    return r.entier_ou_rien(0);
}

void verifier_releve_km(base::Connexion& connexion, std::int64_t objet_id, std::string_view le, std::int64_t km) {
    if (km < 0 || km > compteur_max_km) {
        const auto borne = std::to_string(compteur_max_km);
        throw message_bilingue("Compteur : entre 0 et " + borne + " km.", "Odometer: between 0 and " + borne + " km.");
    }
    // Readings of the same date are not compared: the order within a day is unknown.
    auto r = connexion.preparer(
        "SELECT (SELECT MAX(km) FROM voitures_releves WHERE objet_id = ?1 AND le < ?2),"
        " (SELECT MIN(km) FROM voitures_releves WHERE objet_id = ?1 AND le > ?2)");
    r.lier(1, objet_id).lier(2, le);
    r.pas();
    const auto avant = r.entier_ou_rien(0);
    const auto apres = r.entier_ou_rien(1);
    if (avant && km < *avant) {
        const auto n = std::to_string(*avant);
        throw message_bilingue("Compteur : la voiture affichait déjà " + n + " km avant cette date.",
                               "Odometer: the car already showed " + n + " km before that date.");
    }
    if (apres && *apres < km) {
        const auto n = std::to_string(*apres);
        throw message_bilingue("Compteur : la voiture n'affichait que " + n + " km après cette date.",
                               "Odometer: the car only showed " + n + " km after that date.");
    }
}

std::int64_t ajouter_releve_km(base::Connexion& connexion, std::int64_t objet_id,
                               std::optional<std::int64_t> entretien_id, std::string_view le, std::int64_t km) {
    auto r = connexion.preparer("INSERT INTO voitures_releves (objet_id, entretien_id, le, km) VALUES (?1, ?2, ?3, ?4)");
    r.lier(1, objet_id);
    lier_ou_nul(r, 2, entretien_id);
    r.lier(3, le).lier(4, km);
    r.pas();
    return connexion.dernier_id();
}

std::string date_notee(const std::optional<std::string>& le, std::string_view quoi_fr, std::string_view quoi_en,
                       const Horloge& horloge) {
    const auto texte = rogner_blancs(le.value_or(""));
    if (texte.empty()) return date_du_jour_utc(horloge);
    // A real calendar day only: "2025-02-30" would be stored and then give no due date.
    const auto jour = texte.size() == 10 ? lire_date_reelle(texte) : std::nullopt;
    if (!jour)
        throw message_bilingue(std::string(quoi_fr) + " : date invalide (" + extrait_pour_message(texte) + ").",
                               std::string(quoi_en) + ": invalid date (" + extrait_pour_message(texte) + ").");
    if (*jour > jours_depuis_epoque(horloge) + 1)
        throw message_bilingue(std::string(quoi_fr) + " : la date est à venir.",
                               std::string(quoi_en) + ": the date is in the future.");
    return texte;
}

std::int64_t noter_releve_km(base::Connexion& connexion, std::int64_t objet_id, const std::optional<std::string>& le,
                             std::int64_t km, const Horloge& horloge) {
    exiger_voiture(connexion, objet_id);
    const auto date = date_notee(le, "Compteur", "Odometer", horloge);
    verifier_releve_km(connexion, objet_id, date, km);
    return ajouter_releve_km(connexion, objet_id, std::nullopt, date, km);
}

void supprimer_releve_km(base::Connexion& connexion, std::int64_t releve_id) {
    auto r = connexion.preparer("SELECT entretien_id FROM voitures_releves WHERE id = ?1");
    r.lier(1, releve_id);
    if (!r.pas()) throw message_bilingue("Relevé introuvable.", "Reading not found.");
    if (!r.est_nul(0))
        throw message_bilingue("Ce relevé a été noté avec un entretien : il reste dans son historique.",
                               "This reading was recorded with a maintenance task: it stays in its history.");
    auto d = connexion.preparer("DELETE FROM voitures_releves WHERE id = ?1");
    d.lier(1, releve_id);
    d.pas();
}

void regler_vidange_km(base::Connexion& connexion, std::int64_t objet_id, std::optional<std::int64_t> km) {
    exiger_voiture(connexion, objet_id);
    if (!km) {
        auto d = connexion.preparer("DELETE FROM voitures WHERE objet_id = ?1");
        d.lier(1, objet_id);
        d.pas();
        return;
    }
    if (*km < vidange_min_km || *km > vidange_max_km) {
        const auto bas = std::to_string(vidange_min_km);
        const auto haut = std::to_string(vidange_max_km);
        throw message_bilingue("Vidange : entre " + bas + " et " + haut + " km.",
                               "Oil change: between " + bas + " and " + haut + " km.");
    }
    auto r = connexion.preparer(
        "INSERT INTO voitures (objet_id, vidange_km) VALUES (?1, ?2)"
        " ON CONFLICT (objet_id) DO UPDATE SET vidange_km = excluded.vidange_km");
    r.lier(1, objet_id).lier(2, *km);
    r.pas();
}

std::vector<JourKm> jours_km(const std::vector<ReleveKm>& releves_recents_d_abord) {
    std::vector<JourKm> paires;
    for (auto it = releves_recents_d_abord.rbegin(); it != releves_recents_d_abord.rend(); ++it)
        if (const auto jour = foyer::lire_date_iso(it->le)) paires.emplace_back(*jour, it->km);
    return paires;
}

std::optional<double> km_par_jour(const std::vector<JourKm>& paires) {
    if (paires.empty()) return std::nullopt;
    const auto [x, e] = paires.back();
    std::optional<JourKm> reference;
    for (const auto& p : paires)
        if (p.first >= x - 730 && p.first <= x - 30) {
            reference = p;
            break;
        }
    if (!reference)
        for (const auto& p : paires)
            if (p.first < x - 730) reference = p;
    if (!reference || e < reference->second) return std::nullopt;
    return static_cast<double>(e - reference->second) / static_cast<double>(x - reference->first);
}

std::optional<std::int64_t> km_par_an(const std::vector<JourKm>& paires) {
    const auto rythme = km_par_jour(paires);
    if (!rythme) return std::nullopt;
    return static_cast<std::int64_t>(std::round(*rythme * 365.25));
}

nlohmann::ordered_json suivi_voiture(base::Connexion& connexion, std::int64_t objet_id, const Horloge& horloge) {
    const auto voiture = exiger_voiture(connexion, objet_id);
    const auto releves = releves_voiture(connexion, objet_id);
    const auto paires = jours_km(releves);
    const auto choisi = intervalle_vidange(connexion, objet_id);
    const auto derniere = km_dernier_geste(connexion, objet_id);
    std::vector<EcheanceEntretien> echeances;
    for (auto& e : echeances_entretien_objet(connexion, voiture, jours_depuis_epoque(horloge)))
        if (e.geste == "controle-technique" || e.geste == "vidange") echeances.push_back(std::move(e));

    const auto vidange = choisi.value_or(vidange_km_defaut);
    nlohmann::ordered_json j;
    j["objet_id"] = objet_id;
    j["releves"] = nlohmann::ordered_json::array();
    for (const auto& r : releves) j["releves"].push_back(releve_en_json(r));
    j["km"] = releves.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(releves.front().km);
    j["km_le"] = releves.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(releves.front().le);
    const auto par_an = km_par_an(paires);
    j["km_par_an"] = par_an ? nlohmann::ordered_json(*par_an) : nlohmann::ordered_json(nullptr);
    j["vidange_km"] = vidange;
    j["vidange_km_choisi"] = choisi.has_value();
    j["derniere_vidange_km"] = derniere ? nlohmann::ordered_json(*derniere) : nlohmann::ordered_json(nullptr);
    j["prochaine_vidange_km"] = derniere ? nlohmann::ordered_json(*derniere + vidange) : nlohmann::ordered_json(nullptr);
    serialiser_plan_entretien(j, echeances);
    return j;
}

}  // namespace tarvik::objets
