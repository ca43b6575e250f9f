// The preparation review of one place: the place's exposures to the
// territory's hazards, its nearest hazard sites and map zones, a summary
// per scenario and the findings of the rules, sorted by level. The caller
// holds EtatFoyer's lock for the whole run (the checklist is refreshed
// first) and reads the map inputs before taking it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "moteur/base/sqlite.h"
#include "moteur/calculs/besoins.h"
#include "moteur/commun/horloge.h"
#include "moteur/foyer/habitations.h"
#include "moteur/foyer/membres.h"
#include "moteur/foyer/taches.h"
#include "moteur/notifications/echeances.h"
#include "moteur/notifications/alertes.h"
#include "moteur/notifications/faits_foyer.h"
#include "moteur/objets/objet.h"
#include "moteur/objets/recommandation.h"
#include "moteur/preparation/inondation.h"
#include "moteur/preparation/profils.h"
#include "moteur/preparation/sites_risques.h"

namespace tarvik::preparation {

using objets::Recommandation;

// One reason why the place is exposed to a risk; `genre` is a scenario key.
struct Exposition {
    std::string cle;
    std::string genre;
    std::string texte;
    nlohmann::ordered_json valeurs;  // an object, or null
};

struct SiteProche {
    std::string nom;
    double distance_km = 0;
    std::optional<double> rayon_km;
    bool dans_le_rayon = false;
    bool iode = false;
};

struct ProchaineEcheance {
    std::string prochain;  // YYYY-MM-DD
    std::int64_t jours_restants = 0;
};

struct BilanScenario {
    const ScenarioTerritoire* scenario = nullptr;
    bool actif = false;
    bool propose = false;
    std::vector<std::string> raisons;
    std::vector<std::pair<std::string, nlohmann::ordered_json>> motifs;  // cle, valeurs (null: left out)
    std::int64_t faites = 0;
    std::int64_t total = 0;
};

struct BilanPreparation {
    foyer::Habitation habitation;
    std::optional<SiteProche> centrale;
    std::optional<SiteProche> seveso;
    bool donnees_risques = false;
    std::optional<std::vector<ZoneInondable>> inondation_carte;
    std::vector<BilanScenario> scenarios;
    std::vector<Recommandation> recommandations;
    std::optional<ProchaineEcheance> ramonage;
    std::optional<ProchaineEcheance> entretien_chaudiere;
};

// What every place's review reads of the household as a whole: read once
// when one run reviews several places.
using FoyerRevue = notifications::FaitsFoyer;
// Every place (as `charger_habitations` reads them with `objets`) and the
// household's facts, as every path into the review reads them.
// Kept on the connection between requests (see `faits_foyer_memorises`).
// A review reads no object through the facts but the main places', for
// the resources (its own place's it reads itself): `lus` says whether the
// caller needs the others.
std::shared_ptr<const FoyerRevue> lire_foyer_revue(
    base::Connexion& connexion, const foyer::ServicesObjetsLieu* objets = nullptr,
    const Horloge& horloge = horloge_systeme(),
    notifications::ObjetsDesFaits lus = notifications::ObjetsDesFaits::tous);

// What the rules read: the inputs loaded once at the start of the run and
// what the first steps derived from them.
struct ContexteRevue {
    base::Connexion* connexion = nullptr;
    foyer::Territoire territoire = foyer::Territoire::france;
    const ProfilTerritoire* profil = nullptr;
    const Horloge* horloge = &horloge_systeme();
    std::int64_t aujourdhui = 0;  // days since 1970-01-01
    std::vector<std::string> scenarios_retenus;
    std::vector<foyer::Tache> taches;
    const FoyerRevue* commun = nullptr;
    bool sites_donnes = false;
    // Layer files left unread for their size, which a finding names.
    std::vector<std::string> couches_refusees;
    std::optional<std::vector<ZoneInondable>> zones_aleas_us;
    std::vector<Exposition> expositions;
    // The industrial site of the "seveso" exposure, when one was built.
    std::optional<SiteProche> site_seveso_expose;
    // False for the notification engine's priority count, which leaves the
    // findings on the objects' expiry dates out: they are not worked out.
    bool peremptions_objets = true;

    bool anglais() const { return territoire != foyer::Territoire::france; }
    // A task of the place with this scenario and key, ticked.
    bool tache_faite(std::string_view scenario, std::string_view cle) const;
    // `checklist` for a retained scenario, else `scenario` leading to it.
    objets::ActionRecommandation action_scenario(std::string_view scenario) const;
    bool scenario_retenu(std::string_view scenario) const;
};

// "fr", "uk", "us": the variant of a sentence that exists in three.
template <class T>
const T& selon(foyer::Territoire territoire, const T& fr, const T& uk, const T& us) {
    switch (territoire) {
        case foyer::Territoire::royaume_uni: return uk;
        case foyer::Territoire::etats_unis: return us;
        case foyer::Territoire::france: break;
    }
    return fr;
}

// Sheet `page` of the territory's guide as a finding's source.
objets::SourceRecommandation source_guide(foyer::Territoire territoire, int page);

Recommandation nouvelle_recommandation(objets::ThemeRecommandation theme, objets::NiveauRecommandation niveau,
                                       std::string cle, std::string texte,
                                       std::optional<objets::SourceRecommandation> source,
                                       std::optional<objets::ActionRecommandation> action);

// The review. `sites_risques`: no sites when the hazard-site layer could not
// be read; a lookup that is none, or answers none, counts as no map zone.
BilanPreparation verifier_preparation(base::Connexion& connexion, std::int64_t habitation_id,
                                      const CoucheRisques& sites_risques,
                                      const std::optional<RechercheInondation>& zones_inondables,
                                      const std::optional<RechercheInondation>& zones_aleas_us,
                                      const foyer::ServicesObjetsLieu* objets = nullptr,
                                      const Horloge& horloge = horloge_systeme());
// With the household's facts a caller reviewing several places read once.
BilanPreparation verifier_preparation(base::Connexion& connexion, std::int64_t habitation_id, const FoyerRevue& commun,
                                      const CoucheRisques& sites_risques,
                                      const std::optional<RechercheInondation>& zones_inondables,
                                      const std::optional<RechercheInondation>& zones_aleas_us,
                                      const foyer::ServicesObjetsLieu* objets = nullptr,
                                      const Horloge& horloge = horloge_systeme());

// The notification engine's review of one place after another, from the
// household's facts the engine read, for its priority count: without the
// findings on the objects' expiry dates, which that count leaves out.
notifications::RevuePreparation revues_des_lieux(std::optional<std::vector<SiteRisque>> sites_risques,
                                                 std::optional<RechercheInondation> zones_inondables,
                                                 std::optional<RechercheInondation> zones_aleas_us,
                                                 const foyer::ServicesObjetsLieu* objets, const Horloge& horloge);

nlohmann::ordered_json site_proche_json(const SiteProche& site);
nlohmann::ordered_json bilan_scenario_json(const BilanScenario& bilan);
// The nine keys in order; numbers that are not finite as null.
nlohmann::ordered_json bilan_preparation_json(const BilanPreparation& bilan, Langue langue = Langue::francais);

}  // namespace tarvik::preparation
