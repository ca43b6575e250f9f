// The station's files in the radio folder: saving its records, and its own
// node number in `identite.json`.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>

#include "radio/poste/enregistrements.h"

namespace tarvik::radio {

namespace fs = std::filesystem;

// Writes `messages.jsonl`, `contacts.json` and `objets.jsonl` (in that
// order); the first failure is thrown and leaves the files after it
// untouched. A locked folder refuses the first write. Objects without a
// registry entry are not written. The caller holds the status lock.
//
// While the folder is not protected, `messages.jsonl` is a journal: once
// this process has written it whole, a save appends the records that are
// new or changed since, and a line `{"id":N,"efface":true}` for each one
// gone; it is written whole again when it holds more than twice the lines
// it needs, or when anything else touched it. Encrypted files are rewritten
// whole each time.
void enregistrer_etat_radio(const fs::path& dossier_radio, const StatutPoste& statut);

// One line of `messages.jsonl` that drops an earlier record: its id, or
// nothing when the line is not such a line.
std::optional<std::uint64_t> lire_effacement_message(std::string_view ligne);

// The simulated base station's own node.
inline constexpr std::uint32_t noeud_base_simulee = 0x50454C4D;

// Numbers a station never takes as its own: none, the whole group, and the
// simulated base station's.
bool noeud_reserve(std::uint32_t noeud);
// The first draw that is not reserved; `tirage` gets the attempt's rank.
std::uint32_t tirer_noeud(const std::function<std::uint32_t(unsigned essai)>& tirage);

// The node number in `identite.json` ({"noeud": n} or [n], never 0); when
// there is none, a new one is drawn and stored (plain file, mode 0600,
// written beside and renamed; missing folders are made 0700). Never fails: a number that cannot be stored is still
// returned, and another one is drawn at the next reading.
std::uint32_t lire_identite_poste(const fs::path& dossier_radio);

}  // namespace tarvik::radio
