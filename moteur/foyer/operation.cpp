// The crisis operation record and the scenario lists it is checked against.
#include "moteur/foyer/operation.h"

#include <algorithm>
#include <array>

#include "moteur/commun/erreur.h"
#include "moteur/commun/texte.h"

namespace tarvik::foyer {

std::optional<OperationEnCours> lire_operation_en_cours(base::Connexion& connexion) {
    const auto territoire = territoire_du_foyer(connexion);
    auto r = connexion.preparer(
        "SELECT o.scenario, o.habitation_id, h.nom, o.debut FROM operation o "
        "LEFT JOIN habitations h ON h.id = o.habitation_id WHERE o.id = 1");
    if (!r.pas()) return std::nullopt;
    OperationEnCours o;
    o.scenario = r.texte(0);
    if (!r.est_nul(1)) o.habitation_id = r.entier(1);
    if (!r.est_nul(2)) o.habitation = r.texte(2);
    o.debut = r.texte(3);
    o.titre = decrire_scenario(territoire, o.scenario,
                               territoire == Territoire::france ? "Scénario inconnu" : "Unknown scenario");
    return o;
}

nlohmann::ordered_json serialiser_operation_en_cours(const std::optional<OperationEnCours>& operation) {
    if (!operation) return nullptr;
    nlohmann::ordered_json j;
    j["scenario"] = operation->scenario;
    j["titre"] = operation->titre;
    j["habitation_id"] = operation->habitation_id ? nlohmann::json(*operation->habitation_id) : nlohmann::json(nullptr);
    j["habitation"] = operation->habitation ? nlohmann::json(*operation->habitation) : nlohmann::json(nullptr);
    j["debut"] = operation->debut;
    return j;
}

void demarrer_operation(base::Connexion& connexion, std::string_view scenario,
                        std::optional<std::int64_t> habitation_id) {
    const auto territoire = territoire_du_foyer(connexion);
    if (!preparation::trouver_scenario(territoire, scenario))
        throw message_bilingue("Scénario inconnu : " + extrait_pour_message(scenario),
                               "Unknown scenario: " + extrait_pour_message(scenario));
    if (habitation_id) {
        // A clear sentence rather than the reference's constraint text.
        auto r = connexion.preparer("SELECT 1 FROM habitations WHERE id = ?1");
        r.lier(1, *habitation_id);
        if (!r.pas()) throw message_bilingue("Lieu d'habitation introuvable.", "Place not found.");
    }
    auto r = connexion.preparer(
        "INSERT INTO operation (id, scenario, habitation_id) VALUES (1, ?1, ?2) "
        "ON CONFLICT (id) DO UPDATE SET scenario = excluded.scenario, habitation_id = excluded.habitation_id");
    r.lier(1, scenario);
    habitation_id ? r.lier(2, *habitation_id) : r.lier_nul(2);
    r.pas();
}

void terminer_operation(base::Connexion& connexion) { connexion.executer("DELETE FROM operation"); }

int fenetre_jours_operation(base::Connexion& connexion) {
    auto r = connexion.preparer(
        "SELECT CAST(julianday('now') - julianday(debut) AS INTEGER) + 1 FROM operation WHERE id = 1");
    if (!r.pas() || r.est_nul(0)) return 7;
    return static_cast<int>(std::clamp<std::int64_t>(r.entier(0), 1, 7));
}

}  // namespace tarvik::foyer
