// The household journal's hash chains and its listing. The triggers of the
// household database write the rows (moteur/foyer/capture); this module
// seals this device's rows into its chain, verifies every device's chain
// and lists the rows for the interface.
//
// What the chain shows: damage to the file and edits made outside the
// program. What it cannot show: a forgery by a linked device or by anyone
// holding the household key, since the label is no secret and every device
// hashes with it. The format is shared by all devices of a household.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "moteur/base/sqlite.h"

namespace tarvik::journal {

// First part of every fingerprint input. Every device of a household hashes
// with it: it never changes once shipped.
inline constexpr std::string_view ETIQUETTE_CHAINE_JOURNAL = "TARVIK-JOURNAL-1";
static_assert(ETIQUETTE_CHAINE_JOURNAL.size() == 16);

// One journal row as sealing and verification read it.
struct EntreeChaine {
    std::int64_t id = 0;
    std::optional<std::int64_t> rang;
    std::int64_t le_ms = 0;
    std::int64_t appareil = 0;
    std::string auteur_nom;
    std::string sujet;
    std::optional<std::string> sujet_uid;
    std::string action;
    std::optional<std::string> avant;
    std::optional<std::string> apres;
    std::optional<std::string> empreinte;
};

struct ChaineJournal {
    std::int64_t appareil = 0;
    bool local = false;
    std::int64_t entrees = 0;
    std::int64_t dernier_rang = 0;
    std::int64_t manquantes = 0;
    std::optional<std::int64_t> rompue_au_rang;
};

struct VerificationJournal {
    std::int64_t entrees = 0;
    std::int64_t non_scellees = 0;
    std::vector<ChaineJournal> chaines;  // by ascending device number
    bool intact = true;
};

nlohmann::ordered_json verification_en_json(const VerificationJournal& v);

// This device's number, from the sync clock; an error when it has no row.
std::int64_t appareil_local(base::Connexion& connexion);

// SHA-256 over the label and the entry's ten parts joined by 0x1F, NULL
// parts as the single byte 0x00; 64 lower-case hexadecimal characters.
std::string empreinte_journal(std::int64_t rang, std::string_view precedente, const EntreeChaine& entree);

// Seals this device's unsealed rows, oldest id first, after its last sealed
// rank; returns how many. Rows are sealed in committed batches, so an
// interruption leaves a sealed prefix that the next sealing continues.
// Rows of other devices are never sealed here.
std::int64_t chainer_journal(base::Connexion& connexion);

// Walks every device's chain. A repeated or decreasing rank breaks any
// chain; a gap breaks this device's own chain (its rows never arrive late)
// and only counts as missing ranks in another device's chain.
VerificationJournal verifier_chaines(base::Connexion& connexion);

// The listing filter; absent members do not filter.
struct FiltreJournal {
    std::optional<std::string> sujet;
    std::optional<std::string> sujet_uid;
    std::optional<std::int64_t> habitation_id;
    std::optional<std::int64_t> depuis_ms;
    std::optional<std::int64_t> jusqu_ms;
    std::optional<std::int64_t> avant_le_ms;  // cursor: used only with avant_id
    std::optional<std::int64_t> avant_id;
    std::optional<std::int64_t> limite;  // clamped to 1..200; absent: 200
};

inline constexpr std::int64_t limite_journal_max = 200;

// Seals first, then lists the matching rows newest first (ties by
// decreasing id), each as an EntreeJournal object.
nlohmann::ordered_json lister_journal(base::Connexion& connexion, const FiltreJournal& filtre);

// The rows about one record, by its table and local id; an empty array,
// with nothing sealed, when the record has no synchronisation line.
nlohmann::ordered_json historique_journal(base::Connexion& connexion, std::string_view table, std::int64_t id);

// This device's journal author, when set and still a member.
std::optional<std::int64_t> auteur_journal(base::Connexion& connexion);
// Sets (or, with nothing, clears) this device's author; an unknown member
// is refused with "membre introuvable : {}" and nothing changes.
void definir_auteur_journal(base::Connexion& connexion, std::optional<std::int64_t> membre_id);

}  // namespace tarvik::journal
