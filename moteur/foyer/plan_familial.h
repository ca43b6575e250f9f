// The family plan's tables (contacts, roles, meeting points, schools,
// communication): the whole plan loaded for display, its summary counts,
// the communication row's writer, the task catalogue and the refusals the
// family-plan commands share. The caller holds EtatFoyer's lock.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "moteur/base/sqlite.h"
#include "moteur/commun/erreur.h"
#include "moteur/foyer/elements_carte.h"
#include "moteur/foyer/reflexes.h"
#include "moteur/foyer/reglages.h"

namespace tarvik::foyer {

struct TachePlanFamilial {
    std::string_view cle;
    std::string_view libelle;
    std::string_view detail;
    std::optional<SourceConsigne> source;
};

// Nine tasks in order, `autre` last (label only, no source).
std::span<const TachePlanFamilial> catalogue_plan_familial(Territoire territoire);

struct Contact {
    std::int64_t id = 0;
    std::string nom, lien, telephone, autre_telephone, indicatif_radio, adresse, role;
    bool hors_zone = false;
    std::optional<std::int64_t> ordre_appel;
    std::string notes;
};

struct Role {
    std::int64_t id = 0;
    std::string tache, precision;
    std::optional<std::int64_t> membre_id, contact_id;
};

struct RendezVous {
    std::int64_t id = 0;
    std::string niveau, nom, adresse;
    std::optional<std::int64_t> element_carte_id, habitation_id;
    std::optional<std::string> trajet_fait_le;
    std::string notes;
    std::optional<std::int64_t> contact_id;
};

struct Etablissement {
    std::int64_t id = 0;
    std::string nom;
    std::optional<std::int64_t> membre_id;
    std::string adresse, telephone, notes;
};

struct Communication {
    std::string consignes, creneaux_radio, frequences;
};

struct RoleDetaille {
    Role role;
    std::string libelle, detail;
    std::optional<SourceConsigne> source;
    std::string responsable;  // empty when the person is gone
};

struct ElementRendezVous {
    std::string nom, genre;
    std::optional<Position> position;
};

struct RendezVousDetaille {
    RendezVous rendez_vous;
    std::string libelle_niveau;
    std::optional<ElementRendezVous> element;
    std::optional<std::string> habitation, accueil;
};

struct EtablissementDetaille {
    Etablissement etablissement;
    std::optional<std::string> enfant;
};

struct PlanFamilial {
    std::vector<Contact> contacts;
    std::vector<RoleDetaille> roles;
    std::vector<RendezVousDetaille> rendez_vous;
    std::vector<EtablissementDetaille> etablissements;
    Communication communication;
};

struct BilanPlanFamilial {
    std::int64_t contacts = 0, contacts_hors_zone = 0, rendez_vous = 0, trajets_faits = 0, roles = 0, bases_arriere = 0;
};

PlanFamilial lire_plan_familial(base::Connexion& connexion);
BilanPlanFamilial bilan_plan_familial(base::Connexion& connexion);
// Upserts row 1 with the three texts trimmed.
void ecrire_plan_communication(base::Connexion& connexion, const Communication& communication);

// The value trimmed, or "{label} est obligatoire." / "{label} is required.".
std::string message_champ_requis(std::string_view valeur, std::string_view libelle_fr);
// "Date du trajet invalide : {texte}" / "Invalid trip date: {texte}".
std::pair<std::string, std::string> message_date_trajet(std::string_view texte);

// "Près du domicile"… by level; French whatever the territory.
std::string_view libelle_niveau(std::string_view niveau);

nlohmann::ordered_json contact_json(const Contact& contact);
nlohmann::ordered_json communication_json(const Communication& communication);
Communication communication_depuis_json(const nlohmann::json& objet);
nlohmann::ordered_json plan_familial_json(const PlanFamilial& plan);
nlohmann::ordered_json bilan_plan_familial_json(const BilanPlanFamilial& bilan);

}  // namespace tarvik::foyer
