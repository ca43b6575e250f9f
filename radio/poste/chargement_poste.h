// Turning the radio folder's files back into the station's records. Never
// fails: a file that is missing, unreadable, encrypted while its folder is
// locked or not valid gives the empty value for what it holds. A file that
// exists but cannot be read at all while its folder is open (it would be
// overwritten by the next save) is first moved aside as
// "<name>.illisible-<ms>".
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "moteur/commun/horloge.h"
#include "radio/meshtastic/liens_canal.h"
#include "radio/poste/enregistrements.h"

namespace tarvik::radio {

namespace fs = std::filesystem;

// The records of a `messages.jsonl`, in the order their ids first come: a
// later record of an id replaces the earlier one in its place, an erasing
// line drops it, and a line that is not a valid record (a torn last one
// included) is skipped.
std::vector<MessageRadio> lire_journal_messages(std::string_view texte);

// The file-backed part of the status (messages, contacts, shared objects
// and their registry, identity number, last message id) and the counters
// of a fresh load; creates identite.json when it is missing.
StatutPoste charger_statut_poste(const fs::path& dossier_radio, const Horloge& horloge);

// Puts `frais`'s file-backed part into `existant`; the last message id only
// grows and everything else of `existant` stays. The caller holds the lock.
void remplacer_statut_fichiers(StatutPoste& existant, StatutPoste&& frais);

// The marker `poste-maintenu` exists (any error counts as absent).
bool poste_maintenu(const fs::path& dossier_radio);

// partage/transferts.json: running transfers come back waiting, every rate 0.
std::vector<Transfert> charger_transferts(const fs::path& dossier_partage);

// foyer.json. Once its folder is open, a plain file counts as absent.
std::optional<GroupeAppareils> lire_groupe_appareils(const fs::path& chemin);

// The private channel of groupe.json: none when the file is missing, is not
// one valid record or holds a link that does not parse (the reason is not
// reported). Once its folder is open, a plain file counts as absent.
std::optional<meshtastic::CanalPrive> charger_lien_canal(const fs::path& chemin);

}  // namespace tarvik::radio
