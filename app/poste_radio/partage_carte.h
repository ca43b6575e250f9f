// Sharing points, zones, routes and household sheets over the radio group:
// preparing a point, handing any object to the station (a new one, or a new
// version of one it holds), contributing to a shared object, the user's own
// spot contributions kept in the household database, and the list of the
// household sheets the station holds. The radio map's commands read the
// interface's arguments and call these; the word tables and small readers
// they use are in lecture_partage.h.
//
// Locks: the hand-over and the contribution take the station's slot lock
// (its command channel) and then its status lock, both held for the whole
// update, the wake-up of the running station and the file write. The spot
// contribution takes only the household-database lock, while it inserts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/poste_radio/etat_radio.h"
#include "app/poste_radio/lecture_partage.h"
#include "moteur/commun/horloge.h"

namespace tarvik::foyer {
struct EtatFoyer;
}

namespace tarvik::app {

class EtatParametres;

// Hands `objet` to the station and answers its identifier.
// With `remplace` naming an entry of the store, that entry (withdrawn or
// not) takes the object, the store's next revision and the store's own
// number as its second revision; its identifier stays. Otherwise a new entry
// is made: revision = the store's next revision, identifier = own number ×
// 2³² + that revision's low 32 bits. Then the origin record of the
// identifier becomes {now, node 0, to broadcast}, a running station is sent
// the entry to broadcast at once (a stopped one finds it marked at its
// start), and the station files are written. A failed write is thrown; the
// entry stays in the store.
std::uint64_t confier_au_poste(EtatRadio& etat, radio::CorpsObjet objet, std::optional<std::uint64_t> remplace,
                               const Horloge& horloge = horloge_systeme());

// The same with both locks already held by the caller (slot, then status),
// for a caller that looks the store up and hands over in one hold.
std::uint64_t confier_sous_verrous(EtatRadio& etat, radio::CorpsObjet objet, std::optional<std::uint64_t> remplace,
                                   const Horloge& horloge = horloge_systeme());

// Checks and builds a point, then hands it over with `remplace`:
// "Coordonnées hors limites : {latitude}, {longitude}" for a latitude beyond
// ±90, a longitude beyond ±180 or a value that is not a number; "Donnez un
// nom au point ou à la zone." for a blank name. The name is cut to 60
// characters, the notes to 160; `le` is the clock's minute; without
// `infos` every detail is empty; an unknown category is "autre". `notes` is
// the description the interface sends under the argument key `note`.
std::uint64_t preparer_objet_carte_radio(EtatRadio& etat, std::string_view nom, std::string_view notes,
                                         std::string_view categorie, double latitude, double longitude,
                                         const std::optional<InfosSpotVue>& infos,
                                         std::optional<std::uint64_t> remplace,
                                         const Horloge& horloge = horloge_systeme());

// The body of partager_point_radio: `remplace` is read first by the
// identifier rule ("Identifiant invalide : {remplace}"); answers the
// identifier in decimal.
std::string preparer_point_radio(EtatRadio& etat, std::string_view nom, std::string_view notes,
                                 std::string_view categorie, double latitude, double longitude,
                                 const std::optional<InfosSpotVue>& infos, const std::optional<std::string>& remplace,
                                 const Horloge& horloge = horloge_systeme());

// The body of contribuer_objet_radio: a new contribution to the object `id`
// (read by the identifier rule). `etat` and `gravite` count as none when
// missing or blank; a contribution with neither and a blank text is refused
// with "Ajoutez un commentaire ou précisez un changement d'état." unless its
// genre is "confirmation" or "resolu". A target the store lacks or holds
// withdrawn: "Point ou zone introuvable.". Answers the new contribution's
// identifier in decimal.
std::string contribuer_objet_carte(EtatRadio& etat, std::string_view id, std::string_view genre,
                                   const std::optional<std::string>& etat_texte,
                                   const std::optional<std::string>& gravite, std::string_view texte,
                                   const Horloge& horloge = horloge_systeme());

// The body of contribuer_spot_local: one row of `spot_contributions` written
// with bound parameters (the key and genre as given, the author the trimmed
// call sign of the messaging settings, `etat` and `gravite` trimmed or NULL
// when blank, the trimmed text, the clock's milliseconds, 0 before 1970).
// Same refusal as above for a contribution that says nothing; the in-memory
// stand-in of a closed household is refused as every household write is.
// Answers the row's id.
std::int64_t enregistrer_contribution_spot(foyer::EtatFoyer& foyer, EtatParametres& parametres,
                                           std::string_view cle_spot, std::string_view genre,
                                           const std::optional<std::string>& etat_texte,
                                           const std::optional<std::string>& gravite, std::string_view texte,
                                           const Horloge& horloge = horloge_systeme());

// One household sheet the station holds, as foyers_radio lists it.
struct FoyerRecuVue {
    std::uint64_t id = 0;
    std::string nom;
    std::optional<std::array<double, 2>> position;  // degrees
    std::vector<radio::MembreFiche> membres;
    std::vector<radio::RessourceFiche> ressources;
    std::uint64_t le_ms = 0;  // the sheet's minute, else its origin record's time
    std::uint32_t de = 0;     // 0: made here (or no origin record)
    bool en_attente = false;  // still to broadcast
};

// The sheets of the store in identifier order, withdrawn entries and other
// kinds left out. The caller holds the status lock.
std::vector<FoyerRecuVue> lister_foyers_recus(const radio::StatutPoste& statut);
// Stable: this station's own sheets (`de` 0) first, then within each group
// the newest `le_ms` first.
void trier_foyers_recus(std::vector<FoyerRecuVue>& vues);
// Keys id (decimal text), nom, position, membres, ressources, le_ms, de,
// en_attente, in that order.
nlohmann::ordered_json foyer_recu_en_json(const FoyerRecuVue& vue);

}  // namespace tarvik::app
