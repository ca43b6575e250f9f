// The household's places (dwellings): the record with its plan (rooms,
// structures, roof equipment), its JSON form, the checks of a save, and the
// reading, writing and deletion of `habitations` rows. The caller holds
// EtatFoyer's lock.
//
// The objects of a place (equipment shown on the plan, roof items, boiler
// format) belong to the inventory code. It joins through
// ServicesObjetsLieu, registered at start-up; without it the plan's room
// equipment stays in the rooms JSON and roof items cannot be saved.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "moteur/base/sqlite.h"
#include "moteur/commun/erreur.h"
#include "moteur/commun/horloge.h"
#include "moteur/foyer/reglages.h"

namespace tarvik::foyer {

struct PositionEquipement {
    std::string equipement;
    double x = 0;
    double y = 0;
};

struct Piece {
    std::int64_t niveau = 0;
    std::string usage;
    bool dependance = false;
    std::vector<std::string> equipements;
    std::vector<PositionEquipement> positions;
    std::map<std::string, double> quantites;  // written in ascending key order
    std::optional<double> largeur;
    bool combles = false;
    std::string nom;
    std::string uid;
    bool demi = false;
    std::string structure;
};

struct Structure {
    std::string uid;
    std::string genre;
    std::string nature;
    std::int64_t etages = 0;
    bool sous_sol = false;
    std::string toit;
    std::string nom;
};

// The building facts and the plan: carried flat in the place's JSON object.
struct AmenagementHabitation {
    bool duplex = false;
    bool cellier = false;
    bool annexe = false;
    bool jardin = false;
    bool panneaux_solaires = false;
    bool batterie_solaire = false;
    std::string chaudiere;
    std::optional<std::string> entretien_chaudiere_le;
    bool sureleve = false;
    bool protection_inondation = false;
    std::string toiture;
    std::vector<Piece> pieces;
    std::vector<Structure> structures;
    std::vector<PositionEquipement> toit;
};

struct Habitation {
    std::optional<std::int64_t> id;
    std::string nom;
    std::string role;
    std::string adresse;
    std::string code_postal;
    std::string commune;
    std::optional<double> lat;
    std::optional<double> lon;
    std::string logement;
    std::int64_t etage = 0;
    bool espace_refuge = false;
    bool chauffage_combustion = false;
    bool groupe_electrogene = false;
    bool sous_sol = false;
    bool puits = false;
    std::string foyer_chauffage;
    std::optional<std::string> ramonage_le;
    std::vector<std::string> expositions;
    std::string notes;
    AmenagementHabitation amenagement;
    // The fingerprint of the place's equipment objects when it was read;
    // sent back with a save, a differing one means the form is stale.
    std::optional<std::string> version_plan;
    // Set by the loader only, never read from JSON: the stored plan does not
    // read, so the place is listed with an empty plan and this sentence.
    std::optional<Erreur> probleme;
};

// Builds the refusal of a field of a record: (field path such as
// "pieces[2].usage", French reason, English reason).
using RefusChamp = std::function<Erreur(const std::string&, std::string_view, std::string_view)>;

// "champ « x » : raison" / "field `x`: reason".
Erreur refus_champ_simple(const std::string& champ, std::string_view raison_fr, std::string_view raison_en);

// JSON readers: required keys missing, or a value of the wrong type, give
// `refus`; keys a record does not name are ignored; null stands for absent.
Habitation habitation_depuis_json(const nlohmann::json& objet, const RefusChamp& refus = refus_champ_simple);
std::vector<Piece> pieces_depuis_json(const nlohmann::json& liste, const RefusChamp& refus = refus_champ_simple);
std::vector<Structure> structures_depuis_json(const nlohmann::json& liste,
                                              const RefusChamp& refus = refus_champ_simple);

// JSON writers, keys in the record's order, defaults omitted where the record
// says; a place's `version_plan` and `probleme` come last, only when set.
nlohmann::ordered_json habitation_en_json(const Habitation& h, Langue langue = Langue::francais);
nlohmann::ordered_json piece_en_json(const Piece& p);
nlohmann::ordered_json structure_en_json(const Structure& s);
nlohmann::ordered_json position_en_json(const PositionEquipement& p);
// The compact texts of the `pieces` and `structures` columns.
std::string texte_pieces(const std::vector<Piece>& pieces);
std::string texte_structures(const std::vector<Structure>& structures);

// The plan's 72 room-equipment keys in their order (`abri` among them);
// a room may also list any catalogue kind.
std::span<const std::string_view> equipements_piece();
bool est_equipement_du_plan(std::string_view cle);

// What the inventory code provides to the places. Every member may be empty.
struct ServicesObjetsLieu {
    // A kind of the built-in catalogue, accepted as room equipment.
    std::function<bool(std::string_view)> est_genre_catalogue;
    // Run inside the save, after the row is written: the place's objects
    // follow its plan (rooms and roof) and its boiler (`chaudiere_avant`:
    // the fuel stored before, none for a new place).
    std::function<void(base::Connexion&, const Habitation&, const std::optional<std::string>& chaudiere_avant)>
        suivre_plan;
    // Run when a loaded place has objects, or had them follow its plan at a
    // save: rebuilds its rooms' equipment and its roof items from them, and
    // sets `version_plan` from the same rows.
    std::function<void(base::Connexion&, Habitation&)> reconstruire_plan;
    // The same for several places at once, as one read of the objects.
    std::function<void(base::Connexion&, const std::vector<Habitation*>&)> reconstruire_plans;
    // The fingerprint of the place's equipment objects (`version_plan`).
    std::function<std::string(base::Connexion&, std::int64_t)> version_plan;
};

// Every check of a save, in order; the first failing one is thrown.
// `aujourdhui`: today's UTC day number.
void verifier_habitation(const Habitation& h, Territoire territoire, std::int64_t aujourdhui,
                         const ServicesObjetsLieu* objets = nullptr);

// Validates, then stores the place in one transaction; answers its id.
// Nothing is written when a check fails or a stored plan is unreadable.
std::int64_t ecrire_habitation(base::Connexion& connexion, Habitation h, const ServicesObjetsLieu* objets = nullptr,
                               const Horloge& horloge = horloge_systeme());

// Every place: the main home, then second homes, then the rest, each by id.
// A place whose stored plan text does not read is still listed, so that it
// can be reached and deleted: with an empty plan and `probleme` set.
std::vector<Habitation> charger_habitations(base::Connexion& connexion, const ServicesObjetsLieu* objets = nullptr);
// The place with that id, or "Lieu d'habitation introuvable." / "Place not found.".
// A stored plan that does not read is an error here, never an empty plan.
Habitation exiger_habitation(base::Connexion& connexion, std::int64_t id, const ServicesObjetsLieu* objets = nullptr);
bool habitation_existe(base::Connexion& connexion, std::int64_t id);
// The main home's latitude and longitude, when both are entered.
std::optional<std::pair<double, double>> position_habitation_principale(base::Connexion& connexion);
Erreur refus_habitation_introuvable();

// Deletes the place (its dependants go with it by the foreign keys), with
// secure deletion: its objects' photos and access codes are personal.
// An id that names no place deletes nothing.
void supprimer_habitation(base::Connexion& connexion, std::int64_t id);

// The room rule of object moves: the room uid is empty, "toit" or a room of
// the place; else "Cette pièce n'existe plus dans ce lieu.".
void verifier_piece_du_lieu(base::Connexion& connexion, std::int64_t habitation_id, std::string_view piece_uid);

}  // namespace tarvik::foyer
