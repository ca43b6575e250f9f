// JSON writers of a place's analysis.
#include "moteur/foyer/analyse.h"

namespace tarvik::foyer {

nlohmann::ordered_json site_en_json(const std::optional<SiteProche>& site) {
    if (!site) return nullptr;
    nlohmann::ordered_json j;
    j["nom"] = site->nom;
    j["distance_km"] = site->distance_km;
    j["rayon_km"] = site->rayon_km ? nlohmann::ordered_json(*site->rayon_km) : nlohmann::ordered_json(nullptr);
    j["dans_le_rayon"] = site->dans_le_rayon;
    j["iode"] = site->iode;
    return j;
}

nlohmann::ordered_json ligne_scenario_en_json(const LigneScenario& l) {
    nlohmann::ordered_json j;
    j["scenario"] = {{"id", l.scenario.id}, {"titre", l.scenario.titre}, {"resume", l.scenario.resume}};
    j["actif"] = l.actif;
    j["propose"] = l.propose;
    j["raisons"] = nlohmann::ordered_json::array();
    for (const auto& r : l.raisons) j["raisons"].push_back(r);
    j["motifs"] = nlohmann::ordered_json::array();
    for (const auto& m : l.motifs) {
        nlohmann::ordered_json motif;
        motif["cle"] = m.cle;
        if (!m.valeurs.is_null()) motif["valeurs"] = m.valeurs;
        j["motifs"].push_back(std::move(motif));
    }
    j["faites"] = l.faites;
    j["total"] = l.total;
    return j;
}

nlohmann::ordered_json echeance_en_json(const std::optional<Echeance>& e) {
    if (!e) return nullptr;
    nlohmann::ordered_json j;
    j["prochain"] = e->prochain;
    j["jours_restants"] = e->jours_restants;
    return j;
}

nlohmann::ordered_json analyse_en_json(const AnalyseHabitation& a) {
    nlohmann::ordered_json j;
    j["habitation"] = a.habitation;
    j["centrale"] = site_en_json(a.centrale);
    j["seveso"] = site_en_json(a.seveso);
    j["donnees_risques"] = a.donnees_risques;
    j["inondation_carte"] = a.inondation_carte;
    j["scenarios"] = nlohmann::ordered_json::array();
    for (const auto& l : a.scenarios) j["scenarios"].push_back(ligne_scenario_en_json(l));
    // The findings sit between the scenarios and the due dates; a finding
    // may not take the name of a member written here.
    for (const auto& [cle, valeur] : a.constats.items()) {
        if (j.contains(cle) || cle == "ramonage" || cle == "entretien_chaudiere")
            throw Erreur("constat d'analyse en double : " + cle);
        j[cle] = valeur;
    }
    j["ramonage"] = echeance_en_json(a.ramonage);
    j["entretien_chaudiere"] = echeance_en_json(a.entretien_chaudiere);
    return j;
}

}  // namespace tarvik::foyer
