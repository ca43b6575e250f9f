// Cluster decoders of the ZIM reader (private to moteur/zim): XZ through
// liblzma's stream decoder, Zstandard through libzstd's streaming decoder
// over concatenated frames. Both stop at `limite` output bytes.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "moteur/commun/erreur.h"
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

// A Zstandard cluster kept in the cache and decoded from its start only as
// far as its readers have asked, block by block, into one buffer sized from
// its offset table: the buffer never moves, so a reader keeps its view of
// what is decoded while another decodes further. A frame's checksum is
// checked as soon as its last block is decoded.
class ClusterPartiel {
public:
    // Reads the offset table, taking `donnees` (the stored data). Nothing,
    // and `donnees` left, when the table names an offset past `limite` or
    // the buffer would pass `budget` (or a frame declares more than
    // `limite`): such a cluster is decoded whole. Failure: as decompresser_zstd.
    static std::shared_ptr<ClusterPartiel> ouvrir(std::string& donnees, std::uint64_t limite, std::uint64_t budget,
                                                  unsigned largeur);
    ClusterPartiel(const ClusterPartiel&) = delete;
    ClusterPartiel& operator=(const ClusterPartiel&) = delete;
    ~ClusterPartiel();

    // The bytes decoded, at least the first `n` when the cluster holds
    // them (fewer when it ends before). Any thread; a decoding failure is
    // thrown again to every later reader that needs more.
    std::string_view jusqua(std::uint64_t n);
    // The buffer's size: what the cache counts.
    std::uint64_t octets() const { return capacite_; }

    struct Decodeur;

private:
    ClusterPartiel();
    // Room for `capacite` bytes, decoding started again from the first byte.
    void commencer(std::uint64_t capacite);
    void avancer(std::uint64_t n);
    void liberer_decodeur();

    std::mutex verrou_;
    std::atomic<std::size_t> prets_{0};  // decoded bytes, published for readers
    std::unique_ptr<char, OctetsCluster::Liberer> octets_;
    std::size_t capacite_ = 0;
    std::uint64_t utile_ = 0;     // the largest offset of the table: no reader needs more
    std::size_t decodes_ = 0;     // under verrou_
    std::string donnees_;         // compressed, until decoding ends
    std::unique_ptr<Decodeur> decodeur_;
    std::optional<Erreur> echec_;
};

}  // namespace tarvik::zim::detail
