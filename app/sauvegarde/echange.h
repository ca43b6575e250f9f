// The swap that puts a restore's prepared files in place, and its repair
// after a crash.
//
// Every target is first prepared beside itself as "<target>.restauration".
// Before the first rename a marker, restauration.json in the data folder,
// is written and flushed: it lists the plan (each target, whether a prepared
// file replaces it, whether the old one is set aside as
// "<target>.remplacee") and the step the swap is at: "echange" while the
// renames run, "retour" once going back is decided, "fin" once the restored
// files are in use and only the old ones remain to erase. The marker is
// removed last. At start-up an "echange" goes forward when every prepared
// file is still there and back otherwise; nothing is ever guessed without it.
#pragma once

#include <filesystem>
#include <optional>
#include <vector>

namespace tarvik::app {

namespace fs = std::filesystem;

struct Remplacement {
    fs::path cible;
    std::optional<fs::path> preparee;  // none: the target goes
    bool base = false;                 // a database: its rollback journal goes too
    bool ecartee = false;              // the old target exists and is set aside during the swap
};

fs::path chemin_marque_restauration(const fs::path& donnees);
fs::path chemin_ecarte(const fs::path& cible);

// Notes which targets exist (refused when a side file is already beside
// one), writes the marker, sets those aside, then moves every prepared
// file over its target. On failure everything goes back as far as it can
// and the error names the target ("mise en place de …").
void echanger(const fs::path& donnees, std::vector<Remplacement>& plan);
// The restored files are in use: the old ones are erased, then the marker.
void conclure(const fs::path& donnees, const std::vector<Remplacement>& plan);
// The restored files are refused: the old ones go back and the prepared
// ones are erased. False when something could not move; the marker then
// stays for the next start.
bool annuler(const fs::path& donnees, const std::vector<Remplacement>& plan);

// At start-up, before any database is opened: finishes or undoes a swap a
// crash interrupted, then erases the side files of finished or abandoned
// restores. Throws when it cannot decide; every side file is then kept.
void reprendre_restauration(const fs::path& donnees);

// Test seam, null in the program: called with the path that each rename or
// erasure of a backup or a restore is about to touch.
extern void (*point_de_panne)(const fs::path& chemin);

}  // namespace tarvik::app
