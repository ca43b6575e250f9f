// The logbook written out as plain text, oldest entry first, grouped by
// incident runs, every date in the device's local time.
// The caller holds EtatFoyer's lock.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "moteur/base/sqlite.h"
#include "moteur/carnet/carnet.h"
#include "moteur/commun/erreur.h"

namespace tarvik::carnet {

// Which comes first in a written date: by default, the day in French and
// the month in English; the page's own locale says which when it is given
// (British English writes the day first).
enum class OrdreDate { selon_langue, jour_mois, mois_jour };

// The order of a page locale ("fr", "en-GB", "en-US"); the default for any other.
OrdreDate ordre_date_locale(std::string_view locale);

// The stored UTC text in local time ("%d/%m/%Y %H:%M" day first,
// "%m/%d/%Y %H:%M" month first); a text the database cannot read comes back unchanged.
std::string formater_heure_carnet(base::Connexion& connexion, std::string_view le, Langue langue,
                                  OrdreDate ordre = OrdreDate::selon_langue);

// The export's whole text for the filter, as of now.
std::string texte_export_carnet(base::Connexion& connexion, const FiltreCarnet& filtre, Langue langue,
                                OrdreDate ordre = OrdreDate::selon_langue);

// Writes the text into `dossier` (made private when missing) as
// carnet-de-bord-YYYY-MM-DD-HHMM.txt, or "-2", "-3"... when that minute's
// name is taken: an earlier export is never replaced. Answers the path.
std::filesystem::path exporter_carnet(base::Connexion& connexion, const FiltreCarnet& filtre, Langue langue,
                                      const std::filesystem::path& dossier, OrdreDate ordre = OrdreDate::selon_langue);

}  // namespace tarvik::carnet
