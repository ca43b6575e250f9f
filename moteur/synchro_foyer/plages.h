// Range reconciliation of two row logs: instead of sending a summary of
// every entry, both devices compare fingerprints of ranges of their log
// sorted by (lamport, appareil, uid), split the ranges that differ into 16
// and list the entries of the small ones, until each side knows which of
// its entries the other lacks and which entries of the other it lacks.
// What then goes across follows the usual rule: an entry the peer lacks is
// sent unless the peer holds a version of that uid at least as recent. The
// bytes exchanged follow the difference, not the size of the household.
//
// A message is a list of ranges covering all keys, in order; each range is
// its upper bound (absent for the last, which is open), a mode and its
// payload:
//   0 nothing to do;
//   1 fingerprint: entry count, then 16 bytes of SHA-256 over the sum
//     (mod 2^256) of each entry's SHA-256 and the count;
//   2 the sender's entries of the range;
//   3 the answer to a list: which of its entries the answering side lacks
//     (a bit each), then the answering side's entries the lister lacks.
// Consecutive "nothing" ranges are merged, so a message that asks nothing
// is the one byte 0x80, and it closes the exchange.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "moteur/base/sqlite.h"
#include "moteur/synchro_foyer/sommaire.h"

namespace tarvik::synchro_foyer {

// Ranges of fewer entries than this are listed rather than split.
inline constexpr std::size_t seuil_liste_plages = 16;
inline constexpr std::size_t parts_plage = 16;

// The message that ends the reconciliation.
inline constexpr std::uint8_t fin_plages = 0x80;
inline bool plages_closes(std::span<const std::uint8_t> message) {
    return message.size() == 1 && message[0] == fin_plages;
}

struct CleJournal {
    std::int64_t lamport = 0;
    std::int64_t appareil = 0;
    std::string uid;
    auto operator<=>(const CleJournal&) const = default;
};

// This device's log sorted by key, with running sums of the entries'
// digests so that any range's fingerprint costs one subtraction.
class IndexJournal {
public:
    using Somme = std::array<std::uint64_t, 4>;  // little-endian limbs
    struct Entree {
        CleJournal cle;
        std::ptrdiff_t rang = -1;  // the table's place among the synced tables, -1 when not one
        bool vivante = true;
        std::int64_t ligne = 0;           // rowid in synchro_lignes
        std::optional<std::int64_t> rid;  // the row's rowid in its table
        Somme condense{};                 // the key's SHA-256
    };

    IndexJournal() { sommes_.push_back({}); }
    // Seals this device's pending journal rows first, as a summary does.
    static IndexJournal lire(base::Connexion& connexion);
    // The same, kept with the connection between calls: after the first
    // read only the log rows this connection changed since are read again,
    // and the whole log when another connection committed or too many
    // changed. Sessions keep the one they were given while it moves on.
    static std::shared_ptr<const IndexJournal> actuel(base::Connexion& connexion);
    // From entries in any order; for tests.
    static IndexJournal depuis(std::vector<Entree> entrees);

    std::size_t taille() const { return entrees_.size(); }
    const Entree& operator[](std::size_t i) const { return entrees_[i]; }
    // The first entry not below `cle`; taille() when none.
    std::size_t position(const CleJournal& cle) const;
    std::array<std::uint8_t, 16> empreinte(std::size_t debut, std::size_t fin) const;

private:
    void calculer_sommes();
    // Reads again the log rows of `lignes` and puts them in place.
    void actualiser(base::Connexion& connexion, const std::vector<std::int64_t>& lignes);
    std::vector<Entree> entrees_;
    std::vector<Somme> sommes_;  // sommes_[i]: the digests of entries [0, i)
    std::unordered_map<std::string, std::int64_t> lignes_par_uid_;  // rowid in synchro_lignes
};

// One side of one session's reconciliation.
class Rapprochement {
public:
    explicit Rapprochement(std::shared_ptr<const IndexJournal> index);
    explicit Rapprochement(IndexJournal index);

    // The connecting side's first message.
    std::vector<std::uint8_t> ouvrir() const;
    // The answer to the peer's message, or nothing when that message closes
    // the exchange. Throws on a cut or malformed message, or one that does
    // not fit what this side sent.
    std::optional<std::vector<std::uint8_t>> repondre(std::span<const std::uint8_t> message);

    // Once closed: the uids to send, in the order lignes_a_envoyer gives.
    std::vector<std::string> lignes_a_envoyer() const;
    // The peer's entries this side lacks, by uid.
    const std::unordered_map<std::string, Tampon>& manquantes_ici() const { return pair_; }

private:
    std::shared_ptr<const IndexJournal> index_;
    std::vector<bool> absentes_chez_pair_;
    std::unordered_map<std::string, Tampon> pair_;
};

}  // namespace tarvik::synchro_foyer
