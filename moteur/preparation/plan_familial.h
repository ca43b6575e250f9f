// The family plan's tables (contacts, roles, meeting points, schools,
// communication): the whole plan loaded for display, its summary counts,
// the checked writers of each record and the deletes. The caller holds
// EtatFoyer's lock; each writer runs its checks before its one statement.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "moteur/base/sqlite.h"
#include "moteur/commun/erreur.h"
#include "moteur/foyer/elements_carte.h"
#include "moteur/preparation/profils.h"

namespace tarvik::preparation {

// Records: `id` none means a new row; the reader always sets it.
struct Contact {
    std::optional<std::int64_t> id;
    std::string nom, lien, telephone, autre_telephone, indicatif_radio, adresse, role;
    bool hors_zone = false;
    std::optional<std::int64_t> ordre_appel;
    std::string notes;
};

struct Role {
    std::optional<std::int64_t> id;
    std::string tache, precision;
    std::optional<std::int64_t> membre_id, contact_id;
};

struct RendezVous {
    std::optional<std::int64_t> id;
    std::string niveau, nom, adresse;
    std::optional<std::int64_t> element_carte_id, habitation_id;
    std::optional<std::string> trajet_fait_le;
    std::string notes;
    std::optional<std::int64_t> contact_id;
};

struct Etablissement {
    std::optional<std::int64_t> id;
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
    std::optional<SourceReference> source;
    std::string responsable;  // empty when the person is gone
};

struct ElementRendezVous {
    std::string nom, genre;
    std::optional<foyer::Position> position;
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

// Each answers the row's id: the new one, or the given one. A given id that
// no row has is refused ("Contact introuvable.", "Rôle introuvable.", "Point
// de rendez-vous introuvable.", "Établissement introuvable.") and nothing is
// written.
std::int64_t ecrire_contact_plan(base::Connexion& connexion, const Contact& contact);
std::int64_t ecrire_role_plan(base::Connexion& connexion, const Role& role);
std::int64_t ecrire_rendez_vous(base::Connexion& connexion, const RendezVous& rendez_vous);
std::int64_t ecrire_etablissement(base::Connexion& connexion, const Etablissement& etablissement);
// Upserts row 1 with the three texts trimmed.
void ecrire_plan_communication(base::Connexion& connexion, const Communication& communication);

// One DELETE each; an unknown id deletes nothing. The foreign keys carry
// the rest (a contact's roles go with it, its meeting points lose it).
void supprimer_contact_plan(base::Connexion& connexion, std::int64_t id);
void supprimer_role_plan(base::Connexion& connexion, std::int64_t id);
void supprimer_rendez_vous(base::Connexion& connexion, std::int64_t id);
void supprimer_etablissement(base::Connexion& connexion, std::int64_t id);

// The value trimmed, or "{label} est obligatoire." / "{label} is required.".
std::string message_champ_requis(std::string_view valeur, std::string_view libelle_fr);
// "Date du trajet invalide : {texte}" / "Invalid trip date: {texte}".
std::pair<std::string, std::string> message_date_trajet(std::string_view texte);
// None for an absent or blank date; otherwise SQLite's date() of the trimmed
// text, or the invalid-date refusal.
std::optional<std::string> valider_date_trajet(base::Connexion& connexion, const std::optional<std::string>& texte);

nlohmann::ordered_json contact_json(const Contact& contact);
nlohmann::ordered_json communication_json(const Communication& communication);
nlohmann::ordered_json plan_familial_json(const PlanFamilial& plan);
nlohmann::ordered_json bilan_plan_familial_json(const BilanPlanFamilial& bilan);

}  // namespace tarvik::preparation
