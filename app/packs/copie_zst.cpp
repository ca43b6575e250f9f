// Buffered writes and the streaming Zstandard expansion of pack files.
#include "app/packs/copie_zst.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include <zstd.h>

#include "app/packs/transfert.h"
#include "moteur/commun/erreur.h"
#include "moteur/commun/sha256.h"

namespace tarvik::app {

// Writes files through a fixed-size buffer and, on top of that, expands a Zstandard copy block by
// block while hashing and counting the output. Bytes gather in the buffer and reach the file when
// it is full, or when the file is flushed, synchronised or closed. No destructor flushes, so a
// writer dropped without fermer() loses what it still buffers. The expansion may leave a partial
// output file behind when it throws.
FichierEcrit::FichierEcrit(fs::path chemin, bool ajout) : chemin_(std::move(chemin)) {
    const int drapeaux = O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | (ajout ? O_APPEND : O_TRUNC);
    fd_ = Descripteur(::open(chemin_.c_str(), drapeaux, 0666));
    if (!fd_.valide()) throw Erreur::systeme("écriture de " + chemin_.string(), errno);
    tampon_.reserve(taille_bloc_pack);
}

void FichierEcrit::ecrire(std::span<const std::uint8_t> octets) {
    while (!octets.empty()) {
        // The buffer is emptied as soon as it fills, so there is room for at least one byte here.
        // With 262,000 bytes held and 500 arriving, 144 complete the block and are written out,
        // and 356 stay buffered.
        const std::size_t pris = std::min(octets.size(), taille_bloc_pack - tampon_.size());
        tampon_.insert(tampon_.end(), octets.begin(), octets.begin() + static_cast<std::ptrdiff_t>(pris));
        octets = octets.subspan(pris);
        if (tampon_.size() == taille_bloc_pack) vider();
    }
}

void FichierEcrit::vider() {
    if (tampon_.empty()) return;
    ecrire_tout(fd_.get(), tampon_, chemin_);
    // Cleared after the write, so an exception from it leaves the bytes in the buffer; the
    // reserved capacity is kept for the next block.
    tampon_.clear();
}

void FichierEcrit::synchroniser() {
    vider();
    // fsync covers what the system has received, hence the flush first. An interrupted call is
    // repeated; another error is reported.
    while (::fsync(fd_.get()) != 0)
        if (errno != EINTR) throw Erreur::systeme("écriture de " + chemin_.string(), errno);
}

void FichierEcrit::fermer() {
    if (!fd_.valide()) return;
    vider();
    if (fd_.fermer() != 0) throw Erreur::systeme("écriture de " + chemin_.string(), errno);
}

namespace {

struct LibereZstd {
    void operator()(ZSTD_DCtx* c) const { ZSTD_freeDCtx(c); }
};

}  // namespace

CopieExpansee expanser_copie_zst(const fs::path& copie, const fs::path& sortie, std::uint64_t octets_max,
                                 const std::function<bool()>& arreter) {
    const std::string lecture = "lecture de " + copie.string();
    // O_NONBLOCK keeps the open from hanging if a named pipe stands at this path, and O_NOFOLLOW
    // refuses a link.
    const Descripteur entree(::open(copie.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!entree.valide()) throw Erreur::systeme(lecture, errno);
    const std::unique_ptr<ZSTD_DCtx, LibereZstd> contexte(ZSTD_createDCtx());
    if (!contexte) throw Erreur("décompression zstd de " + copie.string() + " : mémoire insuffisante");

    FichierEcrit ecrit(sortie, false);
    Sha256 sha;
    std::vector<std::uint8_t> lu(taille_bloc_pack);
    std::vector<std::uint8_t> sorti(taille_bloc_pack);
    CopieExpansee r;
    std::size_t dernier = 1;  // ZSTD_decompressStream's last answer: 0 once a frame has ended
    for (;;) {
        if (arreter()) throw Erreur(std::string(message_annulation));
        const ssize_t n = ::read(entree.get(), lu.data(), lu.size());
        if (n < 0) {
            // Goes back through the stop test, so a request that arrives with the signal is
            // noticed.
            if (errno == EINTR) continue;
            throw Erreur::systeme(lecture, errno);
        }
        if (n == 0) break;
        ZSTD_inBuffer in{lu.data(), static_cast<std::size_t>(n), 0};
        // Drains the input, and the output the decoder holds back.
        while (in.pos < in.size || dernier > 0) {
            ZSTD_outBuffer out{sorti.data(), sorti.size(), 0};
            dernier = ZSTD_decompressStream(contexte.get(), &out, &in);
            if (ZSTD_isError(dernier))
                throw Erreur("décompression zstd de " + copie.string() + " : " + ZSTD_getErrorName(dernier));
            // Tested before the block is hashed or written, so r.octets never exceeds octets_max
            // and the subtraction cannot wrap. With a cap of 1,000 and 900 written, a block of 100
            // passes and one of 101 throws.
            if (out.pos > octets_max - r.octets)
                throw Erreur(copie.string() + " décompressé dépasse la taille annoncée (" + std::to_string(octets_max) +
                             " octets).");
            r.octets += out.pos;
            sha.ajouter(sorti.data(), out.pos);
            ecrit.ecrire({sorti.data(), out.pos});
            if (out.pos < out.size && in.pos == in.size) break;  // wants more input
        }
    }
    if (octets_max >= seuil_synchronisation) ecrit.synchroniser();
    ecrit.fermer();
    r.sha256 = sha.hexadecimal();
    // A truncated stream does not throw: it ends the loop with `dernier` above 0, as does an empty
    // copy, which leaves it at 1. The caller has to look at this flag.
    r.flux_complet = dernier == 0;
    return r;
}

}  // namespace tarvik::app
