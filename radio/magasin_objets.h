// The station's store of shared objects: the latest revision of every
// object it knows, withdrawals included, the greatest revision seen (its
// revision counter) and its own node number.
#pragma once

#include "radio/objets_partages.h"

#include <cstdint>
#include <map>

namespace tarvik::radio {

// A received revision above this is refused: past it a peer could push the
// counter to its end, after which no new version of ours would ever win.
inline constexpr std::uint64_t revision_recue_max = std::uint64_t{1} << 52;

class MagasinObjets {
public:
    explicit MagasinObjets(std::uint32_t noeud = 0, std::uint64_t revision_max = 0)
        : noeud_(noeud), revision_max_(revision_max) {}

    std::uint32_t noeud() const { return noeud_; }
    void regler_noeud(std::uint32_t noeud) { noeud_ = noeud; }
    std::uint64_t revision_max() const { return revision_max_; }
    const std::map<std::uint64_t, ObjetPartage>& objets() const { return objets_; }
    // nullptr when the store does not hold `id`.
    const ObjetPartage* trouver(std::uint64_t id) const;

    // A new object of ours: the next revision, our node as author and the id
    // node × 2³² + the revision's low 32 bits. Answers the stored object.
    const ObjetPartage& publier(CorpsObjet corps);
    // A new version of the stored object `id` (withdrawn or not) with the
    // next revision and our node; nullptr, nothing changed, when `id` is not
    // stored.
    const ObjetPartage* publier_version(std::uint64_t id, CorpsObjet corps);
    // Another station's object: taken when its id is new or its (revision,
    // author) pair is greater than the stored one's. True when the store
    // changed. A revision above revision_recue_max is refused whole.
    bool recevoir(const ObjetPartage& objet);

private:
    std::uint64_t revision_suivante();

    std::uint32_t noeud_;
    std::uint64_t revision_max_;
    std::map<std::uint64_t, ObjetPartage> objets_;
};

}  // namespace tarvik::radio
