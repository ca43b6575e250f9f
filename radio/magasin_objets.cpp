// The three rules by which a station's shared objects change.
#include "radio/magasin_objets.h"

#include <limits>
#include <tuple>
#include <utility>

namespace tarvik::radio {

const ObjetPartage* MagasinObjets::trouver(std::uint64_t id) const {
    const auto it = objets_.find(id);
    return it == objets_.end() ? nullptr : &it->second;
}

// Local writes take their revision here, so a new one exceeds every revision already taken in,
// until the ceiling.
std::uint64_t MagasinObjets::revision_suivante() {
    // Saturates: a counter that wrapped to 0 would lose every comparison.
    if (revision_max_ < std::numeric_limits<std::uint64_t>::max()) ++revision_max_;
    return revision_max_;
}

const ObjetPartage& MagasinObjets::publier(CorpsObjet corps) {
    ObjetPartage o;
    o.revision = revision_suivante();
    o.auteur = noeud_;
    // Node 3 at revision 5 gives 3 × 2³² + 5 = 12884901893, so two nodes at the same revision get
    // different ids.
    o.id = (static_cast<std::uint64_t>(noeud_) << 32) | (o.revision & 0xFFFFFFFFULL);
    o.corps = std::move(corps);
    ObjetPartage& place = objets_[o.id];
    place = std::move(o);
    return place;
}

const ObjetPartage* MagasinObjets::publier_version(std::uint64_t id, CorpsObjet corps) {
    const auto it = objets_.find(id);
    if (it == objets_.end()) return nullptr;
    // The id stays as it was while revision and author change; its high half therefore tells who
    // created the object, not who wrote last.
    it->second.revision = revision_suivante();
    it->second.auteur = noeud_;
    it->second.corps = std::move(corps);
    return &it->second;
}

bool MagasinObjets::recevoir(const ObjetPartage& objet) {
    if (objet.revision > revision_recue_max) return false;
    // Raised even when the object is then turned down, so our next revision still passes it.
    if (objet.revision > revision_max_) revision_max_ = objet.revision;
    const auto it = objets_.find(objet.id);
    if (it == objets_.end()) {
        objets_.emplace(objet.id, objet);
        return true;
    }
    // Over a stored (7, 2), (7, 3) wins while (7, 2) and (6, 9) lose: a repeat changes nothing,
    // and arrival order does not matter.
    if (std::tie(objet.revision, objet.auteur) <= std::tie(it->second.revision, it->second.auteur)) return false;
    it->second = objet;
    return true;
}

}  // namespace tarvik::radio
