// The equipment of a place's plan as objects: the rooms' equipment lists
// and the roof items rebuilt from the objects present when a place is read,
// and the objects brought in line with the plan when it is saved. This is
// what the inventory gives the place code through foyer::ServicesObjetsLieu.
// The caller holds the household lock.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "moteur/base/sqlite.h"
#include "moteur/foyer/habitations.h"
#include "moteur/objets/stockage.h"

namespace tarvik::objets {

// A key of the plan's list or a catalogue kind; "abri" is neither an object
// nor counted here.
bool est_equipement_connu(std::string_view cle);

// The place's objects in service, not inside a present container, with a
// room and a known kind other than "abri", in ascending id order.
std::vector<ObjetEquipement> lire_equipements_lieu(base::Connexion& connexion, std::int64_t habitation_id);

// Rebuilds the rooms' `equipements`, `positions`, `quantites` and the roof
// items from the place's equipment objects, and sets `version_plan` from them;
// rooms without uid are left as read.
void rafraichir_equipements_lieu(base::Connexion& connexion, foyer::Habitation& lieu);

// The same for several places, from one read of the objects.
void rafraichir_equipements_lieux(base::Connexion& connexion, const std::vector<foyer::Habitation*>& lieux);
// The same from the objects in service the caller read, position and present
// container included, in ascending id order.
void rafraichir_equipements_lieux(const std::vector<foyer::Habitation*>& lieux,
                                  const std::vector<Objet>& objets_en_service);

// A fingerprint of the equipment objects, so that a save from a form opened
// before another change to them can be told apart.
std::string version_equipements_lieu(base::Connexion& connexion, std::int64_t habitation_id);

struct EmplacementEquipement {
    std::optional<std::pair<double, double>> position;
    std::optional<double> quantite;
    std::string piece_uid;  // "toit" for the roof
    std::string genre;
};

// What the rooms ask for, then the roof items, each kind once per room.
std::vector<EmplacementEquipement> emplacements_equipements(const std::vector<foyer::Piece>& pieces,
                                                            const std::vector<foyer::PositionEquipement>& toit = {});

// Same room keeps its object, a kind moved elsewhere takes its object along,
// an unplaced object of the place is placed before a new one is made, and
// what no list names any more is taken off the plan ("retire-du-plan").
void placer_equipements_lieu(base::Connexion& connexion, std::int64_t habitation_id,
                             const std::vector<foyer::Piece>& pieces,
                             const std::vector<foyer::PositionEquipement>& toit);

// The place's boilers in a room take its boiler type ("electrique" when none),
// unless their format was set by hand to something other than the old type.
void accorder_format_chaudiere(base::Connexion& connexion, std::int64_t habitation_id,
                               const std::optional<std::string>& avant, const std::string& apres);

// All of the above, for the place code.
foyer::ServicesObjetsLieu services_objets_lieu();

}  // namespace tarvik::objets
