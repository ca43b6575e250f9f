// The search for update packages: a few fixed places and a folder the user
// names, each walked two levels deep, every package found examined once.
// It stays cheap on large media: hidden folders and links are skipped, a
// folder holding a manifest is not entered, no file content but the
// manifests and signatures is read, and nothing is written.
#pragma once

#include <filesystem>
#include <optional>
#include <vector>

#include "app/mises_a_jour/examen.h"

namespace tarvik::app {

// The package folders at `candidat` or at most two levels below it, in the
// order found: a folder holding a regular manifest-pelmun.json (links
// followed) is a package and is not entered; below it only folders whose
// own entry is a folder (no link followed) and whose name is UTF-8 and does
// not begin with "." are walked, each folder's entries sorted by name.
std::vector<fs::path> paquets_sous(const fs::path& candidat);

// The candidates in order (the data root's mises-a-jour, `dossier` when
// given, then each volume), one report per package folder by its canonical
// path, with the `dossier` of the first place it was found. A folder whose
// examination fails (no readable manifest, an unreadable one) is left out.
std::vector<PaquetExamine> rechercher_paquets(const RacinesPaquet& racines, const std::optional<fs::path>& dossier,
                                              const std::vector<fs::path>& volumes,
                                              const EditeursDeConfiance& editeurs);

}  // namespace tarvik::app
