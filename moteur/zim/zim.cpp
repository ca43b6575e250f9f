// ZIM reading: little-endian header and lists read with pread, clusters
// decompressed as a stream only as far as the wanted blob.
#include "moteur/zim/zim.h"

#include <fcntl.h>
#include <lzma.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zstd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "moteur/commun/erreur.h"

namespace tarvik::zim {

namespace {

constexpr std::uint32_t MAGIQUE = 72173914;  // "ZIM\x04"
constexpr std::size_t TAILLE_ENTETE = 80;
constexpr std::uint16_t MIME_REDIRECTION = 0xffff;
constexpr std::uint16_t MIME_LIEN = 0xfffe;
constexpr std::uint16_t MIME_EFFACEE = 0xfffd;
// Metadata blobs are small: a cluster is never unpacked past this point.
constexpr std::uint64_t LIMITE_DECOMPRESSION = 256ull << 20;
constexpr std::size_t MORCEAU = 64 * 1024;

std::uint16_t le16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t le32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint64_t le64(const unsigned char* p) {
    return static_cast<std::uint64_t>(le32(p)) | (static_cast<std::uint64_t>(le32(p + 4)) << 32);
}

Erreur invalide(const fs::path& chemin, const std::string& raison) {
    return message_bilingue("Archive ZIM inutilisable (" + chemin.string() + ") : " + raison,
                            "Unusable ZIM archive (" + chemin.string() + "): " + raison);
}

// Range [debut, debut + longueur) inside a file of `taille` bytes, without overflow.
bool dans_fichier(std::uint64_t debut, std::uint64_t longueur, std::uint64_t taille) {
    return debut <= taille && longueur <= taille - debut;
}

// Pulls decompressed bytes out of a compressed cluster body, on demand.
class Decompresseur {
public:
    virtual ~Decompresseur() = default;
    // Appends up to `voulu` more bytes to `sortie`; false once the stream has ended.
    virtual bool suite(std::string& sortie, std::size_t voulu) = 0;
};

// Feeds a decompressor with the cluster's compressed bytes, read piecewise.
class Source {
public:
    Source(int fd, std::uint64_t debut, std::uint64_t fin) : fd_(fd), position_(debut), fin_(fin) {}
    // Refills the buffer; false at the end of the cluster.
    bool remplir(const fs::path& chemin) {
        if (position_ >= fin_) return false;
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(MORCEAU, fin_ - position_));
        tampon_.resize(n);
        const ssize_t lu = ::pread(fd_, tampon_.data(), n, static_cast<off_t>(position_));
        if (lu < 0) throw Erreur::systeme("lecture de " + chemin.string(), errno);
        if (lu == 0) return false;
        tampon_.resize(static_cast<std::size_t>(lu));
        position_ += static_cast<std::uint64_t>(lu);
        return true;
    }
    std::vector<unsigned char> tampon_;

private:
    int fd_;
    std::uint64_t position_, fin_;
};

class Brut final : public Decompresseur {
public:
    Brut(Source source, fs::path chemin) : source_(std::move(source)), chemin_(std::move(chemin)) {}
    bool suite(std::string& sortie, std::size_t) override {
        if (!source_.remplir(chemin_)) return false;
        sortie.append(reinterpret_cast<const char*>(source_.tampon_.data()), source_.tampon_.size());
        return true;
    }

private:
    Source source_;
    fs::path chemin_;
};

class Xz final : public Decompresseur {
public:
    Xz(Source source, fs::path chemin) : source_(std::move(source)), chemin_(std::move(chemin)) {
        if (lzma_stream_decoder(&flux_, UINT64_MAX, 0) != LZMA_OK)
            throw Erreur("initialisation du décodeur XZ impossible");
    }
    ~Xz() override { lzma_end(&flux_); }
    bool suite(std::string& sortie, std::size_t voulu) override {
        if (fini_) return false;
        const std::size_t avant = sortie.size();
        sortie.resize(avant + voulu);
        flux_.next_out = reinterpret_cast<std::uint8_t*>(sortie.data() + avant);
        flux_.avail_out = voulu;
        while (flux_.avail_out > 0 && !fini_) {
            lzma_action action = LZMA_RUN;
            if (flux_.avail_in == 0) {
                if (source_.remplir(chemin_)) {
                    flux_.next_in = source_.tampon_.data();
                    flux_.avail_in = source_.tampon_.size();
                } else {
                    action = LZMA_FINISH;
                }
            }
            const lzma_ret r = lzma_code(&flux_, action);
            if (r == LZMA_STREAM_END) fini_ = true;
            else if (r != LZMA_OK) throw Erreur("grappe XZ endommagée");
        }
        sortie.resize(sortie.size() - flux_.avail_out);
        return sortie.size() > avant || !fini_;
    }

private:
    Source source_;
    fs::path chemin_;
    lzma_stream flux_ = LZMA_STREAM_INIT;
    bool fini_ = false;
};

class Zstd final : public Decompresseur {
public:
    Zstd(Source source, fs::path chemin)
        : source_(std::move(source)), chemin_(std::move(chemin)), flux_(ZSTD_createDStream()) {
        if (!flux_) throw Erreur("initialisation du décodeur Zstandard impossible");
    }
    ~Zstd() override { ZSTD_freeDStream(flux_); }
    Zstd(const Zstd&) = delete;
    Zstd& operator=(const Zstd&) = delete;
    bool suite(std::string& sortie, std::size_t voulu) override {
        const std::size_t avant = sortie.size();
        sortie.resize(avant + voulu);
        ZSTD_outBuffer out{sortie.data() + avant, voulu, 0};
        while (out.pos < out.size) {
            if (entree_.pos == entree_.size) {
                if (!source_.remplir(chemin_)) break;
                entree_ = {source_.tampon_.data(), source_.tampon_.size(), 0};
            }
            const std::size_t r = ZSTD_decompressStream(flux_, &out, &entree_);
            if (ZSTD_isError(r)) throw Erreur(std::string("grappe Zstandard endommagée : ") + ZSTD_getErrorName(r));
        }
        sortie.resize(avant + out.pos);
        return out.pos > 0;
    }

private:
    Source source_;
    fs::path chemin_;
    ZSTD_DStream* flux_;
    ZSTD_inBuffer entree_{nullptr, 0, 0};
};

}  // namespace

struct ArchiveZim::Entree {
    std::uint16_t mime = 0;
    char espace = 0;
    std::uint32_t grappe = 0;  // or the redirect's target index
    std::uint32_t blob = 0;
    std::string url;
};

ArchiveZim::ArchiveZim(ArchiveZim&& autre) noexcept
    : fd_(std::exchange(autre.fd_, -1)),
      taille_(autre.taille_),
      chemin_(std::move(autre.chemin_)),
      entete_(autre.entete_),
      mimes_(std::move(autre.mimes_)) {}

ArchiveZim& ArchiveZim::operator=(ArchiveZim&& autre) noexcept {
    if (this != &autre) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(autre.fd_, -1);
        taille_ = autre.taille_;
        chemin_ = std::move(autre.chemin_);
        entete_ = autre.entete_;
        mimes_ = std::move(autre.mimes_);
    }
    return *this;
}

ArchiveZim::~ArchiveZim() {
    if (fd_ >= 0) ::close(fd_);
}

void ArchiveZim::lire(std::uint64_t position, void* tampon, std::size_t n) const {
    if (!dans_fichier(position, n, taille_)) throw invalide(chemin_, "lecture hors du fichier");
    auto* p = static_cast<unsigned char*>(tampon);
    while (n > 0) {
        const ssize_t lu = ::pread(fd_, p, n, static_cast<off_t>(position));
        if (lu < 0) {
            if (errno == EINTR) continue;
            throw Erreur::systeme("lecture de " + chemin_.string(), errno);
        }
        if (lu == 0) throw invalide(chemin_, "fichier tronqué");
        p += lu;
        n -= static_cast<std::size_t>(lu);
        position += static_cast<std::uint64_t>(lu);
    }
}

std::uint64_t ArchiveZim::pointeur_url(std::uint32_t indice) const {
    unsigned char o[8];
    lire(entete_.position_urls + 8ull * indice, o, 8);
    return le64(o);
}

ArchiveZim::Entree ArchiveZim::lire_entree_repertoire(std::uint64_t position) const {
    // Fixed part (16 bytes at most), then the URL up to its NUL.
    unsigned char fixe[16];
    lire(position, fixe, 8);
    Entree e;
    e.mime = le16(fixe);
    e.espace = static_cast<char>(fixe[3]);
    std::uint64_t suite = position + 8;
    if (e.mime == MIME_REDIRECTION) {
        lire(suite, fixe + 8, 4);
        e.grappe = le32(fixe + 8);
        suite += 4;
    } else if (e.mime == MIME_LIEN || e.mime == MIME_EFFACEE) {
        // No target: the URL follows directly.
    } else {
        lire(suite, fixe + 8, 8);
        e.grappe = le32(fixe + 8);
        e.blob = le32(fixe + 12);
        suite += 8;
    }
    char tampon[256];
    for (;;) {
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(sizeof tampon, taille_ - std::min(taille_, suite)));
        if (n == 0) throw invalide(chemin_, "entrée de répertoire tronquée");
        lire(suite, tampon, n);
        const void* nul = std::memchr(tampon, 0, n);
        if (nul) {
            e.url.append(tampon, static_cast<const char*>(nul) - tampon);
            return e;
        }
        e.url.append(tampon, n);
        suite += n;
        if (e.url.size() > 65536) throw invalide(chemin_, "URL d'entrée trop longue");
    }
}

std::string ArchiveZim::lire_blob(std::uint32_t grappe, std::uint32_t blob) const {
    if (grappe >= entete_.nombre_grappes) throw invalide(chemin_, "numéro de grappe hors limites");
    unsigned char o[8];
    lire(entete_.position_grappes + 8ull * grappe, o, 8);
    const std::uint64_t debut = le64(o);
    std::uint64_t fin = taille_;
    if (grappe + 1 < entete_.nombre_grappes) {
        lire(entete_.position_grappes + 8ull * (grappe + 1), o, 8);
        fin = le64(o);
    } else if (entete_.position_somme > debut && entete_.position_somme <= taille_) {
        fin = entete_.position_somme;
    }
    if (debut >= fin || fin > taille_) throw invalide(chemin_, "grappe hors du fichier");
    unsigned char info;
    lire(debut, &info, 1);
    const bool etendue = (info & 0x10) != 0;
    const std::size_t largeur = etendue ? 8 : 4;
    Source source(fd_, debut + 1, fin);
    std::unique_ptr<Decompresseur> d;
    switch (info & 0x0f) {
        case 0:
        case 1: d = std::make_unique<Brut>(std::move(source), chemin_); break;
        case 4: d = std::make_unique<Xz>(std::move(source), chemin_); break;
        case 5: d = std::make_unique<Zstd>(std::move(source), chemin_); break;
        default: throw invalide(chemin_, "compression de grappe non prise en charge (" + std::to_string(info & 0x0f) + ")");
    }
    std::string donnees;
    auto avoir = [&](std::uint64_t n) {
        if (n > LIMITE_DECOMPRESSION) throw invalide(chemin_, "grappe trop grande");
        while (donnees.size() < n)
            if (!d->suite(donnees, static_cast<std::size_t>(std::max<std::uint64_t>(n - donnees.size(), MORCEAU))))
                throw invalide(chemin_, "grappe tronquée");
    };
    auto decalage = [&](std::uint64_t i) {
        avoir((i + 1) * largeur);
        const auto* p = reinterpret_cast<const unsigned char*>(donnees.data() + i * largeur);
        return etendue ? le64(p) : static_cast<std::uint64_t>(le32(p));
    };
    const std::uint64_t premier = decalage(0);
    if (premier % largeur != 0 || premier < 2 * largeur) throw invalide(chemin_, "table des blobs endommagée");
    const std::uint64_t nombre_blobs = premier / largeur - 1;
    if (blob >= nombre_blobs) throw invalide(chemin_, "numéro de blob hors limites");
    const std::uint64_t a = decalage(blob), b = decalage(blob + 1ull);
    if (a > b || a < premier) throw invalide(chemin_, "table des blobs endommagée");
    avoir(b);
    return donnees.substr(static_cast<std::size_t>(a), static_cast<std::size_t>(b - a));
}

std::optional<std::string> ArchiveZim::lire_entree(char espace, std::string_view url) const {
    std::optional<std::uint32_t> trouve;
    std::uint32_t bas = 0, haut = entete_.nombre_entrees;
    while (bas < haut) {
        const std::uint32_t milieu = bas + (haut - bas) / 2;
        const Entree e = lire_entree_repertoire(pointeur_url(milieu));
        const int c = e.espace != espace ? (static_cast<unsigned char>(e.espace) < static_cast<unsigned char>(espace) ? -1 : 1)
                                         : std::string_view(e.url).compare(url);
        if (c == 0) {
            trouve = milieu;
            break;
        }
        if (c < 0) bas = milieu + 1;
        else haut = milieu;
    }
    if (!trouve) return std::nullopt;
    std::uint32_t indice = *trouve;
    for (int sauts = 0; sauts < 16; ++sauts) {
        const Entree e = lire_entree_repertoire(pointeur_url(indice));
        if (e.mime == MIME_REDIRECTION) {
            if (e.grappe >= entete_.nombre_entrees) throw invalide(chemin_, "redirection hors limites");
            indice = e.grappe;
            continue;
        }
        if (e.mime == MIME_LIEN || e.mime == MIME_EFFACEE) return std::nullopt;
        return lire_blob(e.grappe, e.blob);
    }
    throw invalide(chemin_, "chaîne de redirections trop longue");
}

ArchiveZim ouvrir_zim(const fs::path& chemin) {
    const int fd = ::open(chemin.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw Erreur::systeme("ouverture de " + chemin.string(), errno);
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        const int numero = errno;
        ::close(fd);
        throw Erreur::systeme("lecture de " + chemin.string(), numero);
    }
    ArchiveZim archive(fd, static_cast<std::uint64_t>(info.st_size), chemin);
    if (!S_ISREG(info.st_mode)) throw invalide(chemin, "pas un fichier ordinaire");
    if (archive.taille_ < TAILLE_ENTETE) throw invalide(chemin, "fichier trop court");
    unsigned char h[TAILLE_ENTETE];
    archive.lire(0, h, TAILLE_ENTETE);
    if (le32(h) != MAGIQUE) throw invalide(chemin, "nombre magique absent");
    EnteteZim& e = archive.entete_;
    e.version_majeure = le16(h + 4);
    e.version_mineure = le16(h + 6);
    e.nombre_entrees = le32(h + 24);
    e.nombre_grappes = le32(h + 28);
    e.position_urls = le64(h + 32);
    e.position_titres = le64(h + 40);
    e.position_grappes = le64(h + 48);
    e.position_mimes = le64(h + 56);
    e.position_somme = le64(h + 72);
    if (e.version_majeure != 5 && e.version_majeure != 6)
        throw invalide(chemin, "version " + std::to_string(e.version_majeure) + " non prise en charge");
    const std::uint64_t t = archive.taille_;
    if (!dans_fichier(e.position_urls, 8ull * e.nombre_entrees, t)) throw invalide(chemin, "liste des URL hors du fichier");
    if (!dans_fichier(e.position_grappes, 8ull * e.nombre_grappes, t))
        throw invalide(chemin, "liste des grappes hors du fichier");
    if (e.position_mimes < TAILLE_ENTETE || e.position_mimes >= t) throw invalide(chemin, "liste MIME hors du fichier");

    // MIME list: NUL-terminated texts up to an empty one.
    std::uint64_t position = e.position_mimes;
    std::string courant;
    for (;;) {
        char c;
        if (position >= t) throw invalide(chemin, "liste MIME non terminée");
        archive.lire(position++, &c, 1);
        if (c != '\0') {
            courant.push_back(c);
            if (courant.size() > 4096) throw invalide(chemin, "liste MIME endommagée");
            continue;
        }
        if (courant.empty()) break;
        archive.mimes_.push_back(std::move(courant));
        courant.clear();
        if (archive.mimes_.size() > 65000) throw invalide(chemin, "liste MIME endommagée");
    }
    for (std::uint32_t i = 0; i < e.nombre_grappes; ++i) {
        unsigned char o[8];
        archive.lire(e.position_grappes + 8ull * i, o, 8);
        if (le64(o) >= t) throw invalide(chemin, "grappe hors du fichier");
    }
    return archive;
}

std::optional<std::string> metadonnee_zim(const ArchiveZim& archive, std::string_view nom) {
    if (auto v = archive.lire_entree('M', nom)) return v;
    return archive.lire_entree('-', nom);
}

}  // namespace tarvik::zim
