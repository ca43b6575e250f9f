// XZ and Zstandard cluster decoding with an output cap, checked as bytes come
// out and, for Zstandard, against each frame's declared size before anything
// is allocated for it. A whole Zstandard cluster is decoded in one pass
// straight into its buffer; the progressive decoder streams; a cached
// cluster is decoded a block at a time as its readers need.
#include "moteur/zim/decompression.h"

#include <lzma.h>
// The buffer-less decoder: one block at a time, straight into our buffer.
#define ZSTD_STATIC_LINKING_ONLY
#include <zstd.h>
#include <zstd_errors.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "moteur/commun/erreur.h"

namespace tarvik::zim {

void OctetsCluster::Liberer::operator()(char* p) const { std::free(p); }

}  // namespace tarvik::zim

namespace tarvik::zim::detail {

namespace {

// Smallest first output buffer. Without a declared size (libzim declares
// none) the first guess is the larger of a few times the stored size (text
// clusters shrink about that much) and the largest cluster this thread has
// decoded (a writer closes its clusters at one size) as long as that is no
// more than a ratio no text reaches, doubled when short.
constexpr std::size_t TAMPON_INITIAL = 256 * 1024;
constexpr std::uint64_t RAPPORT_PREVU = 4;
constexpr std::uint64_t RAPPORT_MAX = 32;

thread_local std::uint64_t plus_grande_taille = 0;

std::uint64_t taille_prevue(std::uint64_t stocke, std::uint64_t limite) {
    return std::min<std::uint64_t>(limite, std::max<std::uint64_t>({TAMPON_INITIAL, RAPPORT_PREVU * stocke,
                                                                      std::min(plus_grande_taille, RAPPORT_MAX * stocke)}));
}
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
    // `prevu`: a first guess of the output size, within the limit.
    Sortie(std::uint64_t prevu, std::uint64_t limite) : limite_(limite) { reserver(prevu); }
    char* libre() { return octets_.get() + utilise_; }
    // Room within the buffer and the limit (a buffer kept after jeter_debut may pass it).
    std::size_t place() const {
        return static_cast<std::size_t>(std::min<std::uint64_t>(capacite_, limite_) - utilise_);
    }
    std::size_t utilise() const { return utilise_; }
    void avancer(std::size_t n) { utilise_ += n; }
    // At least `n` more bytes of room, or TropGrand past the limit.
    void assurer(std::uint64_t n) {
        if (n <= place()) return;
        if (n > limite_ - utilise_) throw TropGrand{};
        reserver(std::min<std::uint64_t>(limite_, std::max<std::uint64_t>(utilise_ + n, 2 * std::uint64_t{capacite_})));
    }
    void agrandir() { assurer(std::max<std::uint64_t>(1, place() + 1)); }
    std::string_view vue() const { return {octets_.get(), utilise_}; }
    // Drops the first `n` bytes written; the limit counts them still.
    void jeter_debut(std::size_t n) {
        std::memmove(octets_.get(), octets_.get() + n, utilise_ - n);
        utilise_ -= n;
        limite_ -= n;
    }
    // The bytes written, their buffer cut to them (in place: no copy).
    OctetsCluster finir() && {
        if (utilise_ < capacite_) reserver(utilise_);
        plus_grande_taille = std::max<std::uint64_t>(plus_grande_taille, utilise_);
        return OctetsCluster(std::move(octets_), utilise_);
    }
    // Room for exactly `capacite` bytes, what was written dropped.
    void recommencer(std::uint64_t capacite) {
        utilise_ = 0;
        octets_.reset();
        reserver(capacite);
    }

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

// Decoder contexts, lent for one decoding and given back: creating one per
// cluster costs more than decoding a small one, and one kept per thread
// would keep a window of megabytes in every thread of the blocking pool.
// Never more are kept than decodings ran at once, at most a few.
class ContexteZstd {
public:
    ContexteZstd() {
        {
            std::lock_guard verrou(reserve().verrou);
            auto& libres = reserve().libres;
            if (!libres.empty()) {
                contexte_ = std::move(libres.back());
                libres.pop_back();
            }
        }
        if (!contexte_) contexte_.reset(ZSTD_createDCtx());
        if (!contexte_) throw Erreur("décompression zstd : mémoire insuffisante");
        ZSTD_DCtx_reset(contexte_.get(), ZSTD_reset_session_only);
    }
    ContexteZstd(const ContexteZstd&) = delete;
    ContexteZstd& operator=(const ContexteZstd&) = delete;
    ~ContexteZstd() {
        std::lock_guard verrou(reserve().verrou);
        if (reserve().libres.size() < GARDES_MAX) reserve().libres.push_back(std::move(contexte_));
    }
    ZSTD_DCtx* get() const { return contexte_.get(); }

private:
    static constexpr std::size_t GARDES_MAX = 4;
    struct Reserve {
        std::mutex verrou;
        std::vector<std::unique_ptr<ZSTD_DCtx, FinZstd>> libres;
    };
    static Reserve& reserve() {
        static Reserve r;
        return r;
    }
    std::unique_ptr<ZSTD_DCtx, FinZstd> contexte_;
};

Erreur erreur_zstd(std::size_t code) { return Erreur(std::string("décompression zstd : ") + ZSTD_getErrorName(code)); }

std::uint64_t le_octets(const char* p, unsigned n) {
    std::uint64_t v = 0;
    for (unsigned i = n; i-- > 0;) v = (v << 8) | static_cast<unsigned char>(p[i]);
    return v;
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
    Sortie sortie(taille_prevue(donnees.size(), limite), limite);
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

OctetsCluster decompresser_zstd(std::string_view donnees, std::uint64_t limite, std::uint64_t prevu) {
    if (donnees.size() < 4) throw Erreur("cluster zstd vide ou illisible");
    // The frames' extent and, when every frame declares it, their total size.
    std::size_t trames = 0;
    std::uint64_t annoncee = 0;
    bool connue = true;
    for (std::string_view reste = donnees; magique_zstd(reste);) {
        const unsigned long long annonce = ZSTD_getFrameContentSize(reste.data(), reste.size());
        if (annonce == ZSTD_CONTENTSIZE_UNKNOWN || annonce == ZSTD_CONTENTSIZE_ERROR) connue = false;
        // A declared size over the limit fails here, before anything is allocated for it.
        else if (annonce > limite - annoncee) throw TropGrand{};
        else annoncee += annonce;
        const std::size_t longueur = ZSTD_findFrameCompressedSize(reste.data(), reste.size());
        if (ZSTD_isError(longueur)) {
            if (ZSTD_getErrorCode(longueur) == ZSTD_error_srcSize_wrong)
                throw Erreur("décompression zstd : données tronquées");
            throw erreur_zstd(longueur);
        }
        reste.remove_prefix(longueur);
        trames += longueur;
    }
    if (trames == 0) throw Erreur("cluster zstd vide ou illisible");
    const ContexteZstd emprunte;
    ZSTD_DCtx* contexte = emprunte.get();
    // One pass straight into the buffer (no copy through the decoder's
    // window); a guess that proves short is doubled and the pass run again.
    Sortie sortie(connue ? annoncee : prevu > 0 ? std::min(prevu, limite) : taille_prevue(donnees.size(), limite), limite);
    for (;;) {
        const std::size_t r = ZSTD_decompressDCtx(contexte, sortie.libre(), sortie.place(), donnees.data(), trames);
        if (!ZSTD_isError(r)) {
            sortie.avancer(r);
            break;
        }
        if (ZSTD_getErrorCode(r) != ZSTD_error_dstSize_tooSmall || connue) throw erreur_zstd(r);
        if (sortie.place() >= limite) throw TropGrand{};
        sortie.recommencer(std::min<std::uint64_t>(limite, 2 * std::uint64_t{sortie.place()}));
    }
    if (sortie.utilise() == 0) throw Erreur("cluster zstd vide ou illisible");
    return std::move(sortie).finir();
}

struct ClusterPartiel::Decodeur {
    ContexteZstd contexte;
    std::size_t lu = 0;       // compressed bytes consumed
    bool dans_trame = false;
};

namespace {

// Room past the furthest offset for the block that crosses it: a block
// decodes whole, and none is larger.
constexpr std::uint64_t MARGE_BLOC = ZSTD_BLOCKSIZE_MAX;

}  // namespace

ClusterPartiel::ClusterPartiel() = default;
ClusterPartiel::~ClusterPartiel() = default;

void ClusterPartiel::commencer(std::uint64_t capacite) {
    // No copy is kept: what was decoded is decoded again into the new room.
    octets_.reset();
    void* p = std::malloc(static_cast<std::size_t>(std::max<std::uint64_t>(capacite, 1)));
    if (!p) throw Erreur("mémoire insuffisante pour décompresser le cluster");
    octets_.reset(static_cast<char*>(p));
    capacite_ = static_cast<std::size_t>(capacite);
    decodes_ = 0;
    if (!decodeur_) decodeur_ = std::make_unique<Decodeur>();
    decodeur_->lu = 0;
    decodeur_->dans_trame = false;
}

void ClusterPartiel::liberer_decodeur() {
    decodeur_.reset();
    std::string().swap(donnees_);
}

// Decodes whole blocks until `n` bytes are out or the frames end (the
// decoder then dropped); the checksum that follows a frame's last block is
// read with it.
void ClusterPartiel::avancer(std::uint64_t n) {
    while (decodeur_ && decodes_ < n) {
        Decodeur& d = *decodeur_;
        ZSTD_DCtx* contexte = d.contexte.get();
        if (!d.dans_trame) {
            if (!magique_zstd(std::string_view(donnees_).substr(d.lu))) {
                decodeur_.reset();  // the data ends here
                break;
            }
            const std::size_t r = ZSTD_decompressBegin(contexte);
            if (ZSTD_isError(r)) throw erreur_zstd(r);
            d.dans_trame = true;
        }
        for (bool suite = true; suite;) {
            const std::size_t besoin = ZSTD_nextSrcSizeToDecompress(contexte);
            if (besoin == 0) {
                d.dans_trame = false;
                break;
            }
            if (besoin > donnees_.size() - d.lu) throw Erreur("décompression zstd : données tronquées");
            const ZSTD_nextInputType_e genre = ZSTD_nextInputType(contexte);
            const std::size_t r = ZSTD_decompressContinue(contexte, octets_.get() + decodes_, capacite_ - decodes_,
                                                          donnees_.data() + d.lu, besoin);
            if (ZSTD_isError(r)) throw erreur_zstd(r);
            d.lu += besoin;
            decodes_ += r;
            // A block out: stop there, unless only its frame's checksum follows.
            suite = genre != ZSTDnit_block && genre != ZSTDnit_lastBlock;
            if (!suite && ZSTD_nextInputType(contexte) == ZSTDnit_checksum) suite = true;
        }
    }
}

std::shared_ptr<ClusterPartiel> ClusterPartiel::ouvrir(std::string& donnees, std::uint64_t limite, std::uint64_t budget,
                                                       unsigned largeur) {
    if (!magique_zstd(donnees)) throw Erreur("cluster zstd vide ou illisible");
    const unsigned long long annonce = ZSTD_getFrameContentSize(donnees.data(), donnees.size());
    const bool annoncee = annonce != ZSTD_CONTENTSIZE_UNKNOWN && annonce != ZSTD_CONTENTSIZE_ERROR;
    if (annoncee && annonce > limite) return nullptr;
    std::shared_ptr<ClusterPartiel> c(new ClusterPartiel());
    c->donnees_ = std::move(donnees);
    // Given back when the cluster is decoded whole after all.
    const auto rendre = [&] {
        donnees = std::move(c->donnees_);
        return nullptr;
    };
    c->utile_ = std::numeric_limits<std::uint64_t>::max();
    // A first guess; the table tells the size, and a guess short of it
    // starts again (unless the data has ended within it).
    std::uint64_t prevu = annoncee ? annonce : taille_prevue(c->donnees_.size(), limite);
    std::uint64_t utile = prevu;
    for (int essai = 0; essai < 4; ++essai) {
        if (prevu + MARGE_BLOC > budget) return rendre();
        c->commencer(prevu + MARGE_BLOC);
        utile = prevu;
        c->avancer(largeur);
        if (c->decodes_ < largeur) break;  // shorter than one offset: every blob is refused
        const std::uint64_t table = le_octets(c->octets_.get(), largeur);
        if (table > limite) return rendre();
        if (table > prevu) {
            if (!c->decodeur_) break;
            prevu = table;
            continue;
        }
        c->avancer(table);
        if (c->decodes_ < table) break;  // the data ends inside its table
        utile = table;
        for (std::uint64_t i = 0; i + largeur <= table; i += largeur)
            utile = std::max(utile, le_octets(c->octets_.get() + i, largeur));
        if (utile > limite) return rendre();
        if (utile > prevu) {
            if (!c->decodeur_) break;
            prevu = utile;
            continue;
        }
        // A guess far too large is cut down where the buffer lies, else decoded again.
        if (prevu - utile > MARGE_BLOC && c->decodeur_) {
            char* avant = c->octets_.get();
            void* p = std::realloc(avant, static_cast<std::size_t>(utile + MARGE_BLOC));
            if (p != avant) {
                if (p) {
                    (void)c->octets_.release();
                    c->octets_.reset(static_cast<char*>(p));
                }
                prevu = utile;
                continue;
            }
            c->capacite_ = static_cast<std::size_t>(utile + MARGE_BLOC);
        }
        plus_grande_taille = std::max(plus_grande_taille, utile);
        break;
    }
    if (c->decodes_ == 0) throw Erreur("cluster zstd vide ou illisible");
    c->utile_ = utile;
    c->prets_.store(c->decodes_, std::memory_order_release);
    if (!c->decodeur_ || c->decodes_ >= c->utile_) c->liberer_decodeur();
    return c;
}

std::string_view ClusterPartiel::jusqua(std::uint64_t n) {
    const std::size_t prets = prets_.load(std::memory_order_acquire);
    if (n <= prets) return {octets_.get(), prets};
    std::lock_guard garde(verrou_);
    if (decodes_ < n) {
        if (echec_) throw *echec_;
        if (decodeur_) {
            try {
                avancer(std::min(n, utile_));
            } catch (const Erreur& e) {
                echec_ = e;
                liberer_decodeur();
                throw;
            }
            prets_.store(decodes_, std::memory_order_release);
            if (!decodeur_ || decodes_ >= utile_) liberer_decodeur();
        }
    }
    return {octets_.get(), decodes_};
}

struct DecodeurProgressif::Etat {
    Etat(std::uint64_t prevu, std::uint64_t limite_) : sortie(prevu, limite_), limite(limite_) {}
    unsigned compression = 5;
    std::string_view donnees;
    Sortie sortie;
    std::uint64_t limite;
    std::uint64_t jetes = 0;  // bytes decoded and dropped before the output's start
    bool fini = false;
    // Zstandard
    std::optional<ContexteZstd> contexte;
    ZSTD_DCtx* zstd = nullptr;
    ZSTD_inBuffer entree{nullptr, 0, 0};
    bool dans_trame = false;
    // XZ
    lzma_stream xz = LZMA_STREAM_INIT;
    bool xz_ouvert = false;

    ~Etat() {
        if (xz_ouvert) lzma_end(&xz);
    }

    std::uint64_t produit() const { return jetes + sortie.utilise(); }
    std::uint64_t permis() const { return limite - produit(); }

    // Input consumed: with the output, what tells a step that did something.
    std::uint64_t lu() const { return compression == 5 ? entree.pos : donnees.size() - xz.avail_in; }

    // One step of decoding with room for at least `voulu` more bytes.
    void pas_zstd(std::uint64_t voulu) {
        if (!dans_trame) {
            const std::string_view reste = donnees.substr(entree.pos);
            if (!magique_zstd(reste)) {
                fini = true;
                return;
            }
            const unsigned long long annonce = ZSTD_getFrameContentSize(reste.data(), reste.size());
            if (annonce != ZSTD_CONTENTSIZE_UNKNOWN && annonce != ZSTD_CONTENTSIZE_ERROR &&
                annonce > permis())
                throw TropGrand{};
            dans_trame = true;
        }
        sortie.assurer(voulu);
        ZSTD_outBuffer out{sortie.libre(), sortie.place(), 0};
        const std::size_t r = ZSTD_decompressStream(zstd, &out, &entree);
        sortie.avancer(out.pos);
        if (ZSTD_isError(r)) throw erreur_zstd(r);
        if (r == 0) dans_trame = false;
        else if (entree.pos == entree.size && out.pos < out.size)
            throw Erreur("décompression zstd : données tronquées");
    }

    void pas_xz(std::uint64_t voulu) {
        sortie.assurer(voulu);
        xz.next_out = reinterpret_cast<std::uint8_t*>(sortie.libre());
        xz.avail_out = sortie.place();
        const lzma_ret r = lzma_code(&xz, LZMA_FINISH);
        sortie.avancer(sortie.place() - xz.avail_out);
        if (r == LZMA_STREAM_END) fini = true;
        else if (r != LZMA_OK) throw Erreur("décompression xz : " + message_lzma(r));
    }

    // One step towards `n` bytes produced in all.
    void avancer_vers(std::uint64_t n) {
        // Steps of at least 64 KiB: the decoders work a block at a time.
        constexpr std::uint64_t PAS_MIN = 64 * 1024;
        const std::uint64_t voulu = std::max<std::uint64_t>(PAS_MIN, n - produit());
        const std::uint64_t pas = std::min<std::uint64_t>(voulu, permis());
        const std::uint64_t avant = lu() + produit();
        if (compression == 5) pas_zstd(pas);
        else pas_xz(pas);
        // At the limit, a step that can neither read nor write has more to give.
        if (pas == 0 && !fini && lu() + produit() == avant) throw TropGrand{};
    }
};

DecodeurProgressif::DecodeurProgressif(unsigned compression, std::string_view donnees, std::uint64_t limite)
    : etat_(std::make_unique<Etat>(std::min<std::uint64_t>(limite, TAMPON_INITIAL), limite)) {
    Etat& e = *etat_;
    e.compression = compression;
    e.donnees = donnees;
    if (compression == 5) {
        if (donnees.size() < 4) throw Erreur("cluster zstd vide ou illisible");
        e.zstd = e.contexte.emplace().get();
        e.entree = ZSTD_inBuffer{donnees.data(), donnees.size(), 0};
    } else {
        const lzma_ret r = lzma_stream_decoder(&e.xz, MEMOIRE_XZ, 0);
        if (r != LZMA_OK) throw Erreur("décompression xz : " + message_lzma(r));
        e.xz_ouvert = true;
        e.xz.next_in = reinterpret_cast<const std::uint8_t*>(donnees.data());
        e.xz.avail_in = donnees.size();
    }
}

DecodeurProgressif::~DecodeurProgressif() = default;

std::string_view DecodeurProgressif::jusqua(std::uint64_t n) {
    Etat& e = *etat_;
    while (!e.fini && e.produit() < n) e.avancer_vers(n);
    if (e.compression == 5 && e.fini && e.produit() == 0) throw Erreur("cluster zstd vide ou illisible");
    return e.sortie.vue();
}

void DecodeurProgressif::passer(std::uint64_t n) {
    Etat& e = *etat_;
    // Pieces of at most 1 MiB: what lies before `n` is never held whole.
    constexpr std::uint64_t MORCEAU = 1 << 20;
    for (;;) {
        const std::uint64_t avant_n = n > e.jetes ? std::min<std::uint64_t>(n - e.jetes, e.sortie.utilise()) : 0;
        if (avant_n > 0) {
            e.sortie.jeter_debut(static_cast<std::size_t>(avant_n));
            e.jetes += avant_n;
        }
        if (e.fini || e.jetes >= n) break;
        e.avancer_vers(std::min(n, e.jetes + MORCEAU));
    }
    if (e.compression == 5 && e.fini && e.produit() == 0) throw Erreur("cluster zstd vide ou illisible");
}

std::uint64_t DecodeurProgressif::debut() const { return etat_->jetes; }

bool DecodeurProgressif::fini() const { return etat_->fini; }

OctetsCluster DecodeurProgressif::prendre() && { return std::move(etat_->sortie).finir(); }

}  // namespace tarvik::zim::detail
