// The household's objects in the table `objets`: reading them complete with
// the derived values, writing a checked object, and the nesting model. An
// object stored in a container shares its container's place and room and
// has no plan position of its own; `suivre_contenant` restores that after
// every write. The caller holds the household lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "moteur/base/sqlite.h"
#include "moteur/commun/erreur.h"
#include "moteur/objets/objet.h"

namespace tarvik::objets {

// In ascending id order; one place or all, removed objects only when asked;
// the first `limite` only when given (a page drawn before the rest arrives).
std::vector<Objet> charger_objets(base::Connexion& connexion, std::optional<std::int64_t> habitation_id,
                                  bool avec_retires, std::optional<std::int64_t> limite = std::nullopt);

// Every object in service, in ascending id order, with only what the
// household's rules read of it: id, place, room, kind, name, quantity,
// level, format, dates (acquired, in service, expiry, upkeep, added), the
// upkeep interval, kcal, volume, purchase state and warranty, and what the
// rules derive from them (estimated expiry, warranty end, expected volume and
// energy). The other fields stay empty: about half the columns, the photo,
// the container and the derived dates only lists show (next upkeep,
// replacement).
std::vector<Objet> charger_objets_des_regles(base::Connexion& connexion);
// One place's objects in service with what the places' reviews and the
// equipment review read: the same but for what only the notification rules
// read (the in-service and upkeep dates, the upkeep interval, the purchase
// state and the warranty, left empty).
std::vector<Objet> charger_objets_des_revues(base::Connexion& connexion, std::int64_t habitation_id);
// The same of every place, with each object's position and present
// container besides, which the places' plans are rebuilt from.
std::vector<Objet> charger_objets_des_revues_et_plans(base::Connexion& connexion);
// The two whole-household reads above, kept on the connection: a later call
// reads again only the objects changed since (all of them when many
// changed, when another connection committed, when the schema or the
// objects' settings changed, or when a container changed, which may move
// what it holds). Inside a transaction the table is read afresh and not kept.
std::shared_ptr<const std::vector<Objet>> objets_des_regles_gardes(base::Connexion& connexion);
std::shared_ptr<const std::vector<Objet>> objets_des_revues_et_plans_gardes(base::Connexion& connexion);
// The reviews' read of one place's objects in service with an expiry date noted.
std::vector<Objet> charger_objets_a_peremption(base::Connexion& connexion, std::int64_t habitation_id);

// The statement `charger_objets` runs (?1 the place, ?2 the removed flag,
// ?3 the limit, negative for none).
std::string requete_charger_objets(bool par_lieu);

// Removed objects are read too; "Objet introuvable : {id}" otherwise.
Objet lire_objet(base::Connexion& connexion, std::int64_t id);
Erreur refus_objet_introuvable(std::int64_t id);
Erreur refus_objet_retire();

// 32 lower-case hexadecimal digits drawn by the database.
std::string nouvel_identifiant(base::Connexion& connexion);

// Carries each container's place and room down to what it holds, one
// nesting level per run, eight runs at most.
void suivre_contenant(base::Connexion& connexion);

// The `range_dans` key for an object saved into `contenant_id`: refuses a
// missing or removed container, a kind that holds nothing, and a chain that
// loops or has more than eight containers; gives the container its key on
// first use.
std::string regle_contenant(base::Connexion& connexion, std::optional<std::int64_t> objet_id,
                            std::optional<std::int64_t> contenant_id);

// Writes an object that passed `verifier_objet`: inserts it when it has no
// id (the new id is answered), else updates that row ("Objet introuvable"
// when there is none). Its contents, and the object itself when it went
// into a container, then follow their containers.
std::int64_t ecrire_objet(base::Connexion& connexion, const Objet& propre);

// Moves an object in service to a place, room and position; it leaves its
// container and takes what it holds along.
void poser_objet(base::Connexion& connexion, std::int64_t id, std::int64_t habitation_id, std::string_view piece_uid,
                 std::optional<double> x, std::optional<double> y);

// The light row place saving works on.
struct ObjetEquipement {
    std::int64_t id = 0;
    std::string piece_uid;
    std::string genre;
    std::optional<double> x;
    std::optional<double> y;
    double quantite = 0;
};

// A walk over equipment rows looking for untaken ones of one room and kind.
struct CurseurEquipement {
    const std::vector<ObjetEquipement>& lignes;
    const std::vector<bool>& pris;
    std::string_view piece_uid;
    std::string_view genre;
    std::size_t position = 0;
    std::size_t fin = 0;
};

// The next untaken row of the room and kind from the cursor's position,
// which moves just past it (to the end when there is none).
std::optional<std::size_t> trouver_objet_libre(CurseurEquipement& curseur);

// Spreads `total` over the rows in order: each keeps what it has until the
// total runs out, the last takes what remains; only changes are written.
void repartir_quantite(base::Connexion& connexion, const std::vector<ObjetEquipement>& lignes, double total);

}  // namespace tarvik::objets
