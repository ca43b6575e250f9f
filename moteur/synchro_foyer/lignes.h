// Household rows as they travel between linked devices, and their binary
// form: a batch is the plain concatenation of encoded rows. Decoding reads
// outside bytes and refuses anything short, too long or of an unknown kind
// with one sentence.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace tarvik::synchro_foyer {

// The uid of the row a foreign-key column points to.
struct Reference {
    std::string uid;
    bool operator==(const Reference&) const = default;
};
struct Octets {
    std::vector<std::uint8_t> octets;
    bool operator==(const Octets&) const = default;
};

// One column value; the variant's index is the tag on the wire (0 to 5).
using ValeurSynchro = std::variant<std::monostate, std::int64_t, double, std::string, Octets, Reference>;

struct LigneSynchro {
    std::string uid;
    std::string tab;
    std::int64_t lamport = 0;
    std::int64_t appareil = 0;
    // None: the row is deleted. Otherwise (column, value) in the sender's column order.
    std::optional<std::vector<std::pair<std::string, ValeurSynchro>>> valeurs;
    bool operator==(const LigneSynchro&) const = default;
};

// Appends the row's encoding to `sortie`.
void encoder_ligne_synchro(const LigneSynchro& ligne, std::vector<std::uint8_t>& sortie);
std::vector<std::uint8_t> encoder_lignes_synchro(std::span<const LigneSynchro> lignes);

// A read position over a batch. Every reader advances it or throws.
struct Curseur {
    std::span<const std::uint8_t> octets;
    std::size_t position = 0;
    bool fini() const { return position >= octets.size(); }
};

std::uint64_t lire_varint_synchro(Curseur& c);  // unsigned LEB128, at most ten bytes
std::int64_t lire_entier_synchro(Curseur& c);   // zigzag LEB128
std::vector<std::uint8_t> lire_octets_synchro(Curseur& c);
std::string lire_texte_synchro(Curseur& c);  // refuses malformed UTF-8
std::pair<std::string, ValeurSynchro> lire_valeur_synchro(Curseur& c);
LigneSynchro lire_ligne_synchro(Curseur& c);
// Every row of a batch, until its bytes are used up.
std::vector<LigneSynchro> decoder_lot_synchro(std::span<const std::uint8_t> lot);

}  // namespace tarvik::synchro_foyer
