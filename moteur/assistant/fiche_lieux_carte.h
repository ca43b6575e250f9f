// The places section of the household sheet: the main place's address, the
// other places, what the user drew on the map from the nearest to the
// farthest, and the family plan's meeting points and schools. The reader
// runs under the household lock the caller holds and throws the
// database's errors as they come.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "moteur/assistant/fiche_textes.h"
#include "moteur/base/sqlite.h"
#include "moteur/foyer/elements_carte.h"
#include "moteur/foyer/habitations.h"
#include "moteur/preparation/plan_familial.h"

namespace tarvik::assistant {

// The place the sheet calls home: the first main home, else the first
// place; none without places. Points into `lieux`.
const foyer::Habitation* lieu_principal(const std::vector<foyer::Habitation>& lieux);

// `principal` points into `lieux` (or is null): its line is its address
// alone, since the head lines already describe it.
SectionFiche section_lieux(base::Connexion& connexion, foyer::Territoire territoire, bool anglais,
                           const std::vector<foyer::Habitation>& lieux, const foyer::Habitation* principal);

// Where distances are counted from: the main place's name and position.
struct PointDomicile {
    std::string nom;
    double lat = 0, lon = 0;
};

// A map element's line, and its distance from home when both are known.
struct ElementTrie {
    std::optional<double> distance_km;
    std::string ligne;
};

// "- Point « name » (category), 1,2 km from « home »: notes; attributes."
// An unreadable geometry loses the distance, an unreadable `infos` its
// attributes; nothing else.
ElementTrie element_trie(const foyer::ElementCarte& element, bool anglais, const std::optional<PointDomicile>& domicile);

// Nearest first; elements without a distance last; equal keys keep their order.
void trier_par_distance(std::vector<ElementTrie>& elements);

// "- Rendez-vous (level) « name » : address; map point; place; host; route walked or not; notes."
std::string ligne_rendez_vous(const preparation::RendezVousDetaille& rendez_vous, bool anglais);
// "- Établissement « name » (child) : address; phone; notes."
std::string ligne_etablissement(const preparation::EtablissementDetaille& etablissement, bool anglais);

}  // namespace tarvik::assistant
