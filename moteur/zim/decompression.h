// Cluster decoders of the ZIM reader (private to moteur/zim): XZ through
// liblzma's stream decoder, Zstandard through libzstd's streaming decoder
// over concatenated frames. Both stop at `limite` output bytes.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "moteur/zim/zim.h"

namespace tarvik::zim::detail {

// Thrown by the decoders when the output would pass the limit; the reader
// turns it into its own message.
struct TropGrand {};

// The whole data as one XZ stream. Failure: "décompression xz : {}".
OctetsCluster decompresser_xz(std::string_view donnees, std::uint64_t limite);

// Zstandard frames one after another while the next 4 bytes are the frame
// magic; what follows the last frame is ignored. Failure: "décompression
// zstd : {}", or "cluster zstd vide ou illisible" for no frame or no output.
// `prevu`, when known (a cluster's offset table tells), sizes the buffer.
OctetsCluster decompresser_zstd(std::string_view donnees, std::uint64_t limite, std::uint64_t prevu = 0);

// A cluster's stored data (compression 4 or 5) decoded from its start only
// as far as a reader asks: one blob near the start of a 2 MiB cluster costs
// a fraction of the whole. Same failures as the two functions above.
class DecodeurProgressif {
public:
    DecodeurProgressif(unsigned compression, std::string_view donnees, std::uint64_t limite);
    DecodeurProgressif(const DecodeurProgressif&) = delete;
    DecodeurProgressif& operator=(const DecodeurProgressif&) = delete;
    ~DecodeurProgressif();

    // Decodes until at least `n` bytes are out or the data ends; the bytes
    // decoded so far from debut() on (valid until the next call).
    std::string_view jusqua(std::uint64_t n);
    // Decodes as far as byte `n` (or the end), dropping every byte before it
    // as it comes: the output then starts at `n`.
    void passer(std::uint64_t n);
    // The position of the output's first byte: what passer() dropped.
    std::uint64_t debut() const;
    // Whether the data has ended.
    bool fini() const;
    // The bytes decoded so far, from debut() on.
    OctetsCluster prendre() &&;

    struct Etat;

private:
    std::unique_ptr<Etat> etat_;
};

}  // namespace tarvik::zim::detail
