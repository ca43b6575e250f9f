// XZ and Zstandard cluster decoding with an output cap, checked as bytes come
// out and, for Zstandard, against each frame's declared size before anything
// is allocated for it.
#include "moteur/zim/decompression.h"

#include <lzma.h>
#include <zstd.h>

#include <algorithm>
#include <memory>

#include "moteur/commun/erreur.h"

namespace tarvik::zim::detail {

namespace {

// First output buffer: enough for most clusters of small archives, grown by
// doubling (never beyond the limit) for the others.
constexpr std::size_t TAMPON_INITIAL = 256 * 1024;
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

// Makes room for more output, doubling, within the limit.
void agrandir(std::string& sortie, std::size_t utilise, std::uint64_t limite) {
    if (utilise >= limite) throw TropGrand{};
    const std::uint64_t voulu = std::max<std::uint64_t>(TAMPON_INITIAL, 2 * static_cast<std::uint64_t>(utilise));
    sortie.resize(static_cast<std::size_t>(std::min<std::uint64_t>(voulu, limite)));
}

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

std::string decompresser_xz(std::string_view donnees, std::uint64_t limite) {
    lzma_stream flux = LZMA_STREAM_INIT;
    lzma_ret r = lzma_stream_decoder(&flux, MEMOIRE_XZ, 0);
    if (r != LZMA_OK) throw Erreur("décompression xz : " + message_lzma(r));
    std::unique_ptr<lzma_stream, FinLzma> garde(&flux);
    std::string sortie;
    std::size_t utilise = 0;
    flux.next_in = reinterpret_cast<const std::uint8_t*>(donnees.data());
    flux.avail_in = donnees.size();
    for (;;) {
        if (utilise == sortie.size()) agrandir(sortie, utilise, limite);
        flux.next_out = reinterpret_cast<std::uint8_t*>(sortie.data() + utilise);
        flux.avail_out = sortie.size() - utilise;
        r = lzma_code(&flux, LZMA_FINISH);
        utilise = sortie.size() - flux.avail_out;
        if (r == LZMA_STREAM_END) break;
        if (r != LZMA_OK) throw Erreur("décompression xz : " + message_lzma(r));
    }
    sortie.resize(utilise);
    return sortie;
}

std::string decompresser_zstd(std::string_view donnees, std::uint64_t limite) {
    if (donnees.size() < 4) throw Erreur("cluster zstd vide ou illisible");
    ZSTD_DCtx* contexte = contexte_zstd();
    std::string sortie;
    std::size_t utilise = 0;
    std::string_view reste = donnees;
    while (magique_zstd(reste)) {
        const unsigned long long annonce = ZSTD_getFrameContentSize(reste.data(), reste.size());
        if (annonce != ZSTD_CONTENTSIZE_UNKNOWN && annonce != ZSTD_CONTENTSIZE_ERROR) {
            if (annonce > limite - utilise) throw TropGrand{};
            // The declared size is within the limit: allocate it at once.
            if (sortie.size() - utilise < annonce) sortie.resize(utilise + static_cast<std::size_t>(annonce));
        }
        ZSTD_inBuffer entree{reste.data(), reste.size(), 0};
        for (;;) {
            if (utilise == sortie.size()) agrandir(sortie, utilise, limite);
            ZSTD_outBuffer out{sortie.data() + utilise, sortie.size() - utilise, 0};
            const std::size_t r = ZSTD_decompressStream(contexte, &out, &entree);
            utilise += out.pos;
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
    if (utilise == 0) throw Erreur("cluster zstd vide ou illisible");
    sortie.resize(utilise);
    return sortie;
}

}  // namespace tarvik::zim::detail
