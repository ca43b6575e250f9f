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
#include "moteur/commun/erreur.h"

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

// The .zim archives at `candidat` or at most two levels below it, walked as
// paquets_sous walks (package folders not entered), links not followed, sorted.
std::vector<fs::path> archives_zim_sous(const fs::path& candidat);

// The .zim archives of every candidate rechercher_paquets looks at, in its order.
std::vector<fs::path> rechercher_archives_zim(const RacinesPaquet& racines, const std::optional<fs::path>& dossier,
                                              const std::vector<fs::path>& volumes);

// The answer to a search that found no package but `archives`: they are
// not packages, and are read from `dossier_wikipedia` once copied there.
Erreur archives_zim_sans_paquet(const std::vector<fs::path>& archives, const fs::path& dossier_wikipedia);

}  // namespace tarvik::app
