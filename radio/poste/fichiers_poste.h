// The station's files in the radio folder: saving its records, and its own
// node number in `identite.json`.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>

#include "radio/poste/enregistrements.h"

namespace tarvik::radio {

namespace fs = std::filesystem;

// Rewrites `messages.jsonl`, `contacts.json` and `objets.jsonl` (in that
// order) through the protected-folder writer; the first failure is thrown
// and leaves the files after it untouched. A locked folder refuses the
// first write. Objects without a registry entry are not written. The
// caller holds the status lock.
void enregistrer_etat_radio(const fs::path& dossier_radio, const StatutPoste& statut);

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
