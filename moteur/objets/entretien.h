// Upkeep of the household's places and objects: the plan of what falls due
// (a place's sweep and boiler service, the catalogue's gestures per kind,
// the expiry of an object, a car's roadworthiness test by territory and its
// oil change projected from the odometer), the records of gestures done and
// the certificate image a record may carry. The plan is computed on demand
// and stores nothing. The caller holds the household lock.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "moteur/base/sqlite.h"
#include "moteur/commun/horloge.h"
#include "moteur/foyer/habitations.h"
#include "moteur/objets/objet.h"

namespace tarvik::objets {

struct EcheanceEntretien {
    std::int64_t habitation_id = 0;
    std::optional<std::int64_t> objet_id;  // none for a task of the place itself
    std::string genre;                     // for a place task, the gesture
    std::string nom;
    std::string piece_uid;
    std::string geste;
    std::optional<std::int64_t> mois;
    std::optional<std::uint8_t> fiche;
    bool choisi = false;  // the household's own interval
    std::optional<std::string> dernier_le;
    std::optional<std::string> prochain_le;
    std::optional<std::int64_t> jours;  // negative when overdue
    bool estimee = false;
    std::optional<std::uint8_t> priorite;
    std::optional<std::int64_t> km_restants;
};
nlohmann::ordered_json echeance_en_json(const EcheanceEntretien& e);
nlohmann::ordered_json plan_en_json(const std::vector<EcheanceEntretien>& echeances);
// `echeances`: the items, in their order.
void serialiser_plan_entretien(nlohmann::ordered_json& sortie, const std::vector<EcheanceEntretien>& echeances);

struct ProchainRamonage {
    std::string le;
    std::int64_t jours = 0;
};
bool a_foyer_a_ramoner(const foyer::Habitation& lieu);
std::optional<ProchainRamonage> prochain_ramonage(const foyer::Habitation& lieu, std::int64_t aujourdhui);

// The object's items in catalogue order, then its expiry item.
std::vector<EcheanceEntretien> echeances_entretien_objet(base::Connexion& connexion, const Objet& objet,
                                                         std::int64_t aujourdhui);
// Every place's tasks and its objects' items, ranked and sorted.
std::vector<EcheanceEntretien> calculer_plan_entretien(base::Connexion& connexion,
                                                       std::optional<std::int64_t> habitation_id,
                                                       const Horloge& horloge = horloge_systeme());
// The part of the plan a caller wants; the whole plan by default.
struct FiltrePlan {
    bool taches_des_lieux = true;  // a place's sweep and boiler service
    bool peremptions = true;       // an object's expiry item
    // Only the items due within that many days, overdue ones included.
    std::optional<std::int64_t> jours_max;
};
// The same from places and objects in service the caller already loaded,
// keeping only the items `filtre` accepts, in the order they have in the
// whole plan. Items left out are not worked out: an object whose kind has
// no upkeep costs one catalogue lookup.
std::vector<EcheanceEntretien> calculer_plan_entretien(base::Connexion& connexion,
                                                       const std::vector<foyer::Habitation>& habitations,
                                                       const std::vector<Objet>& objets_en_service,
                                                       const Horloge& horloge = horloge_systeme(),
                                                       const FiltrePlan& filtre = {});

struct NouvelEntretien {
    std::int64_t habitation_id = 0;
    std::optional<std::int64_t> objet_id;
    std::string geste;
    std::optional<std::string> le;
    std::string note;
    std::optional<std::int64_t> km;
};
// Records a gesture and moves forward the dates the plan counts from, all
// in one transaction: a refusal at any step writes nothing, so a retry
// never leaves a second record. Answers the record's id.
std::int64_t noter_entretien(base::Connexion& connexion, const NouvelEntretien& entretien,
                             const foyer::ServicesObjetsLieu* objets = nullptr,
                             const Horloge& horloge = horloge_systeme());

struct EntretienFait {
    std::int64_t id = 0;
    std::int64_t habitation_id = 0;
    std::optional<std::int64_t> objet_id;
    std::string geste;
    std::string le;
    std::string note;
    bool attestation = false;
};
nlohmann::ordered_json entretien_fait_en_json(const EntretienFait& e);
// Newest first; without an object, the place's and all its objects' records.
std::vector<EntretienFait> entretiens_faits(base::Connexion& connexion, std::int64_t habitation_id,
                                            std::optional<std::int64_t> objet_id);

// "image/jpeg" or "image/png" by the leading bytes; none for anything else,
// WebP included: the interface shows certificates as JPEG or PNG only.
std::optional<std::string_view> type_attestation(std::span<const std::uint8_t> octets);
// Only a JPEG or PNG image of 1 byte to 1 MiB is stored; it replaces the
// record's previous certificate.
void joindre_attestation_objet(base::Connexion& connexion, std::int64_t entretien_id,
                               std::span<const std::uint8_t> image);
// The bytes, or none at all for a record without a certificate or no record.
std::vector<std::uint8_t> attestation_entretien(base::Connexion& connexion, std::int64_t entretien_id);

}  // namespace tarvik::objets
