// XZ and Zstandard cluster decoding with an output cap, checked as bytes come
// out and, for Zstandard, against each frame's declared size before anything
// is allocated for it.
#include "moteur/zim/decompression.h"

#include <lzma.h>
#include <zstd.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "moteur/commun/erreur.h"

namespace tarvik::zim {

void OctetsCluster::Liberer::operator()(char* p) const { std::free(p); }

}  // namespace tarvik::zim

namespace tarvik::zim::detail {

namespace {

// Smallest first output buffer. The first guess is a few times the stored
// size (text clusters shrink about that much), grown by doubling when short.
constexpr std::size_t TAMPON_INITIAL = 256 * 1024;
constexpr std::uint64_t RAPPORT_PREVU = 4;
// The XZ decoder's own memory (mostly its dictionary), whatever the stream announces.
constexpr std::uint64_t MEMOIRE_XZ = 512ull << 20;

std::string message_lzma(lzma_ret r) {
    switch (r) {
        case LZMA_MEM_ERROR: return "mémoire insuffisante";
        case LZMA_MEMLIMIT_ERROR: return "limite de mémoire du décodeur atteinte";
        case LZMA_FORMAT_ERROR: return "ce n'est pas un flux xz";
        case LZMA_OPTIONS_ERROR: return "options de compression non prises en charge";
        case LZMA_DATA_ERROR: return "données corrompues";
        case LZMA_BUF_ERROR: return "données tronquées";
        case LZMA_UNSUPPORTED_CHECK: return "somme de contrôle non prise en charge";
        default: return "erreur " + std::to_string(static_cast<int>(r));
    }
}

// The output of a decoder: grown by doubling within the limit, never zero-filled.
class Sortie {
public:
    // `prevu`: a first guess of the output size.
    Sortie(std::uint64_t prevu, std::uint64_t limite) : limite_(limite) {
        reserver(std::min<std::uint64_t>(limite, std::max<std::uint64_t>(TAMPON_INITIAL, prevu)));
    }
    char* libre() { return octets_.get() + utilise_; }
    std::size_t place() const { return capacite_ - utilise_; }
    std::size_t utilise() const { return utilise_; }
    void avancer(std::size_t n) { utilise_ += n; }
    // At least `n` more bytes of room, or TropGrand past the limit.
    void assurer(std::uint64_t n) {
        if (n <= place()) return;
        if (n > limite_ - utilise_) throw TropGrand{};
        reserver(std::min<std::uint64_t>(limite_, std::max<std::uint64_t>(utilise_ + n, 2 * std::uint64_t{capacite_})));
    }
    void agrandir() { assurer(std::max<std::uint64_t>(1, place() + 1)); }
    OctetsCluster finir() && { return OctetsCluster(std::move(octets_), utilise_); }

private:
    // realloc: large blocks grow by remapping their pages, without a copy.
    void reserver(std::uint64_t capacite) {
        void* p = std::realloc(octets_.get(), static_cast<std::size_t>(std::max<std::uint64_t>(capacite, 1)));
        if (!p) throw Erreur("mémoire insuffisante pour décompresser le cluster");
        octets_.release();
        octets_.reset(static_cast<char*>(p));
        capacite_ = static_cast<std::size_t>(capacite);
    }
    std::unique_ptr<char, OctetsCluster::Liberer> octets_;
    std::size_t capacite_ = 0, utilise_ = 0;
    std::uint64_t limite_;
};

struct FinLzma {
    void operator()(lzma_stream* s) const { lzma_end(s); }
};

struct FinZstd {
    void operator()(ZSTD_DCtx* c) const { ZSTD_freeDCtx(c); }
};

// One decoder context per thread: creating one per cluster costs more than
// the decoding of a small cluster.
ZSTD_DCtx* contexte_zstd() {
    thread_local std::unique_ptr<ZSTD_DCtx, FinZstd> contexte(ZSTD_createDCtx());
    if (!contexte) throw Erreur("décompression zstd : mémoire insuffisante");
    ZSTD_DCtx_reset(contexte.get(), ZSTD_reset_session_only);
    return contexte.get();
}

bool magique_zstd(std::string_view reste) {
    return reste.size() >= 4 && static_cast<unsigned char>(reste[0]) == 0x28 &&
           static_cast<unsigned char>(reste[1]) == 0xB5 && static_cast<unsigned char>(reste[2]) == 0x2F &&
           static_cast<unsigned char>(reste[3]) == 0xFD;
}

}  // namespace

OctetsCluster decompresser_xz(std::string_view donnees, std::uint64_t limite) {
    lzma_stream flux = LZMA_STREAM_INIT;
    lzma_ret r = lzma_stream_decoder(&flux, MEMOIRE_XZ, 0);
    if (r != LZMA_OK) throw Erreur("décompression xz : " + message_lzma(r));
    std::unique_ptr<lzma_stream, FinLzma> garde(&flux);
    Sortie sortie(RAPPORT_PREVU * donnees.size(), limite);
    flux.next_in = reinterpret_cast<const std::uint8_t*>(donnees.data());
    flux.avail_in = donnees.size();
    for (;;) {
        if (sortie.place() == 0) sortie.agrandir();
        flux.next_out = reinterpret_cast<std::uint8_t*>(sortie.libre());
        flux.avail_out = sortie.place();
        r = lzma_code(&flux, LZMA_FINISH);
        sortie.avancer(sortie.place() - flux.avail_out);
        if (r == LZMA_STREAM_END) break;
        if (r != LZMA_OK) throw Erreur("décompression xz : " + message_lzma(r));
    }
    return std::move(sortie).finir();
}

OctetsCluster decompresser_zstd(std::string_view donnees, std::uint64_t limite) {
    if (donnees.size() < 4) throw Erreur("cluster zstd vide ou illisible");
    ZSTD_DCtx* contexte = contexte_zstd();
    Sortie sortie(RAPPORT_PREVU * donnees.size(), limite);
    std::string_view reste = donnees;
    while (magique_zstd(reste)) {
        const unsigned long long annonce = ZSTD_getFrameContentSize(reste.data(), reste.size());
        // A declared size over the limit fails here, before anything is allocated for it.
        if (annonce != ZSTD_CONTENTSIZE_UNKNOWN && annonce != ZSTD_CONTENTSIZE_ERROR) sortie.assurer(annonce);
        ZSTD_inBuffer entree{reste.data(), reste.size(), 0};
        for (;;) {
            if (sortie.place() == 0) sortie.agrandir();
            ZSTD_outBuffer out{sortie.libre(), sortie.place(), 0};
            const std::size_t r = ZSTD_decompressStream(contexte, &out, &entree);
            sortie.avancer(out.pos);
            if (ZSTD_isError(r)) {
                ZSTD_DCtx_reset(contexte, ZSTD_reset_session_only);
                throw Erreur(std::string("décompression zstd : ") + ZSTD_getErrorName(r));
            }
            if (r == 0) break;  // frame complete
            // Input used up with the frame unfinished and room left for output.
            if (entree.pos == entree.size && out.pos < out.size) {
                ZSTD_DCtx_reset(contexte, ZSTD_reset_session_only);
                throw Erreur("décompression zstd : données tronquées");
            }
        }
        reste.remove_prefix(entree.pos);
    }
    if (sortie.utilise() == 0) throw Erreur("cluster zstd vide ou illisible");
    return std::move(sortie).finir();
}

}  // namespace tarvik::zim::detail
