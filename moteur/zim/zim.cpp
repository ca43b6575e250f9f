// ZIM reading: little-endian header and lists read with pread, entries read
// in growing pieces, clusters kept in a small shared cache (Zstandard ones
// decoded only as far as the blobs read from them so far).
#include "moteur/zim/zim.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <limits>
#include <list>
#include <mutex>
#include <unordered_map>

#include "moteur/commun/erreur.h"
#include "moteur/commun/texte.h"
#include "moteur/zim/decompression.h"

namespace tarvik::zim {

namespace {

constexpr std::uint32_t MAGIQUE = 0x044D495A;
constexpr std::size_t TAILLE_ENTETE = 80;
constexpr std::uint16_t MIME_REDIRECTION = 0xFFFF;
constexpr std::uint16_t MIME_AUTRE_MIN = 0xFFFD;
constexpr std::uint64_t ABSENT64 = 0xFFFFFFFFFFFFFFFFull;
constexpr std::uint32_t ABSENT32 = 0xFFFFFFFFu;
constexpr std::size_t MIMES_DEBUT = 4096;
constexpr std::size_t MIMES_MAX = 1 << 20;
constexpr std::size_t ENTREE_DEBUT = 512;
constexpr std::size_t ENTREE_MAX = 1 << 20;
// Every cached cluster counts at least this much against the budget: its
// bookkeeping is then a small share of the bound, however tiny the
// clusters of a hostile file.
constexpr std::uint64_t PLANCHER_ENTREE_CACHE = 4096;
std::atomic<std::uint64_t> limite_cluster{536'870'912};
// A metadata value sits in a small cluster; a larger one is not decoded to find it.
std::uint64_t cluster_max_metadonnee() { return std::min<std::uint64_t>(64ull << 20, taille_max_cluster()); }
constexpr int REDIRECTIONS_MAX = 16;

std::uint64_t le(const char* p, unsigned n) {
    std::uint64_t v = 0;
    for (unsigned i = n; i-- > 0;) v = (v << 8) | static_cast<unsigned char>(p[i]);
    return v;
}
std::uint16_t le16(const char* p) { return static_cast<std::uint16_t>(le(p, 2)); }
std::uint32_t le32(const char* p) { return static_cast<std::uint32_t>(le(p, 4)); }
std::uint64_t le64(const char* p) { return le(p, 8); }

// a + b, or the largest position when that overflows (a read there fails).
std::uint64_t somme_bornee(std::uint64_t a, std::uint64_t b) {
    std::uint64_t s = 0;
    return __builtin_add_overflow(a, b, &s) ? std::numeric_limits<std::uint64_t>::max() : s;
}

Erreur erreur_systeme(int numero) {
    char tampon[256] = {};
    return Erreur(strerror_r(numero, tampon, sizeof tampon));
}

Erreur fin_de_fichier(std::uint64_t position) {
    return Erreur("fin de fichier inattendue à l'octet " + std::to_string(position));
}

// Reads [position, position + n) into `tampon`; returns how many bytes came
// before the end of the file.
std::size_t lire_bloc(int fd, std::uint64_t position, char* tampon, std::size_t n) {
    std::size_t lu = 0;
    while (lu < n) {
        const ssize_t r = ::pread(fd, tampon + lu, n - lu, static_cast<off_t>(position + lu));
        if (r < 0) {
            if (errno == EINTR) continue;
            throw erreur_systeme(errno);
        }
        if (r == 0) break;
        lu += static_cast<std::size_t>(r);
    }
    return lu;
}

// An entry as stored: raw path and title bytes.
struct EntreeBrute {
    std::uint16_t mime = 0;
    char espace = 0;
    std::uint32_t cluster = 0, blob = 0, cible = 0;
    std::string_view chemin, titre;
};

// Parses an entry from what was read; false when more bytes are needed.
bool analyser_entree(std::string_view s, EntreeBrute& e) {
    if (s.size() < 8) return false;
    e.mime = le16(s.data());
    const std::size_t parametres = static_cast<unsigned char>(s[2]);
    e.espace = s[3];
    std::size_t fixe = 8;
    if (e.mime == MIME_REDIRECTION) fixe = 12;
    else if (e.mime < MIME_AUTRE_MIN) fixe = 16;
    if (s.size() < fixe) return false;
    if (fixe == 12) e.cible = le32(s.data() + 8);
    if (fixe == 16) {
        e.cluster = le32(s.data() + 8);
        e.blob = le32(s.data() + 12);
    }
    const std::size_t fin_chemin = s.find('\0', fixe);
    if (fin_chemin == std::string_view::npos) return false;
    const std::size_t fin_titre = s.find('\0', fin_chemin + 1);
    if (fin_titre == std::string_view::npos) return false;
    if (s.size() - (fin_titre + 1) < parametres) return false;
    e.chemin = s.substr(fixe, fin_chemin - fixe);
    e.titre = s.substr(fin_chemin + 1, fin_titre - fin_chemin - 1);
    return true;
}

// Reads entry `index` raw into `tampon` (which keeps the bytes alive).
EntreeBrute lire_brute(const ArchiveZim& archive, std::uint32_t index, std::string& tampon) {
    const EnteteZim& h = archive.entete();
    if (index >= h.nombre_entrees) throw Erreur("entrée " + std::to_string(index) + " hors de l'archive");
    const std::uint64_t p = le64(archive.lire_exactement(h.position_chemins + 8ull * index, 8).data());
    EntreeBrute e;
    for (std::size_t longueur = ENTREE_DEBUT;; longueur *= 8) {
        tampon = archive.lire_jusqua(p, longueur);
        if (analyser_entree(tampon, e)) return e;
        if (tampon.size() < longueur || longueur >= ENTREE_MAX)
            throw Erreur("entrée " + std::to_string(index) + " illisible");
    }
}

// Negative, zero or positive as the stored entry sorts before, with or after the key.
int comparer(const EntreeBrute& e, char espace, std::string_view chemin) {
    const auto a = static_cast<unsigned char>(e.espace), b = static_cast<unsigned char>(espace);
    if (a != b) return a < b ? -1 : 1;
    return e.chemin.compare(chemin);
}

// The blob range of an uncompressed cluster already located.
std::pair<std::uint64_t, std::uint64_t> plage_directe(const ArchiveZim& archive, const ClusterZim& c,
                                                      std::uint32_t cluster, std::uint32_t blob) {
    const unsigned w = c.largeur;
    const std::uint64_t d = c.position;
    const std::uint64_t premier = le(archive.lire_exactement(d, w).data(), w);
    const std::uint64_t n = premier < w ? 0 : premier / w - 1;
    const auto absent = [&] {
        return Erreur("blob " + std::to_string(blob) + " absent du cluster " + std::to_string(cluster));
    };
    if (blob >= n) throw absent();
    const std::string deux = archive.lire_exactement(somme_bornee(d, std::uint64_t{w} * blob), 2 * w);
    const std::uint64_t debut = le(deux.data(), w), fin = le(deux.data() + w, w);
    if (fin < debut) throw absent();
    std::uint64_t fin_fichier = 0;
    if (__builtin_add_overflow(d, fin, &fin_fichier)) throw fin_de_fichier(archive.taille());
    return {d + debut, fin_fichier};
}

// The first position in [0, n) whose entry's namespace is not below `lettre`;
// `indice(i)` gives the entry index at position i.
template <class Indice>
std::uint32_t premiere_position(const ArchiveZim& archive, std::uint32_t n, unsigned char lettre, Indice indice) {
    std::uint32_t bas = 0, haut = n;
    std::string tampon;
    while (bas < haut) {
        const std::uint32_t milieu = bas + (haut - bas) / 2;
        const auto espace = static_cast<unsigned char>(lire_brute(archive, indice(milieu), tampon).espace);
        if (espace < lettre) bas = milieu + 1;
        else haut = milieu;
    }
    return bas;
}

// The content-namespace slice [premier, fin) of a title-ordered list of n indexes at `position`.
std::pair<std::uint32_t, std::uint32_t> tranche_contenu(const ArchiveZim& archive, std::uint64_t position,
                                                        std::uint32_t n) {
    const auto indice = [&](std::uint32_t i) {
        return le32(archive.lire_exactement(position + 4ull * i, 4).data());
    };
    const auto lettre = static_cast<unsigned char>(archive.espace_contenu());
    const std::uint32_t premier = premiere_position(archive, n, lettre, indice);
    const std::uint32_t fin = premiere_position(archive, n, static_cast<unsigned char>(lettre + 1), indice);
    return {premier, std::max(premier, fin)};
}

ListeTitres liste_titres_zim(const ArchiveZim& archive) {
    for (const std::string_view candidat : {"listing/titleOrdered/v1", "listing/titleOrdered/v0"}) {
        const auto index = chercher_entree_zim(archive, 'X', candidat);
        if (!index) continue;
        const EntreeZim e = suivre_redirections_zim(archive, lire_entree_zim(archive, *index));
        if (e.genre != GenreEntree::contenu) continue;
        std::pair<std::uint64_t, std::uint64_t> plage;
        try {
            plage = plage_blob_direct(archive, e.cluster, e.blob);
        } catch (const Erreur&) {
            continue;  // a listing in a compressed cluster is never used
        }
        ListeTitres l;
        l.forme = ListeTitres::Forme::blob;
        l.position = plage.first;
        l.nombre = static_cast<std::uint32_t>((plage.second - plage.first) / 4);
        l.v0 = candidat.ends_with("v0");
        if (l.v0) {
            // v0 lists every namespace in turn: keep the content slice only.
            const auto [premier, fin] = tranche_contenu(archive, l.position, l.nombre);
            l.position += 4ull * premier;
            l.nombre = fin - premier;
        }
        return l;
    }
    const auto& titres = archive.entete().position_titres;
    if (!titres) return {};
    const auto [premier, fin] = tranche_contenu(archive, *titres, archive.entete().nombre_entrees);
    ListeTitres l;
    l.forme = ListeTitres::Forme::entete;
    l.position = *titres;
    l.premier = premier;
    l.fin = fin;
    return l;
}

std::string contexte_cluster(std::uint32_t cluster) { return "cluster " + std::to_string(cluster); }

}  // namespace

std::uint64_t taille_max_cluster() { return limite_cluster.load(std::memory_order_relaxed); }
void fixer_taille_max_cluster(std::uint64_t octets) { limite_cluster.store(octets, std::memory_order_relaxed); }

std::uint32_t ListeTitres::positions() const {
    switch (forme) {
        case Forme::blob: return nombre;
        case Forme::entete: return fin - premier;
        case Forme::aucune: break;
    }
    return 0;
}

struct ArchiveZim::Cache {
    // A cluster decoded whole, or a Zstandard one decoded as far as asked.
    struct Donnees {
        std::shared_ptr<const OctetsCluster> entier;
        std::shared_ptr<detail::ClusterPartiel> partiel;
        unsigned largeur = 4;

        std::uint64_t octets() const { return partiel ? partiel->octets() : entier->vue().size(); }
        std::uint64_t compte() const { return std::max(octets(), PLANCHER_ENTREE_CACHE); }
    };
    struct Entree {
        std::uint32_t numero;
        Donnees donnees;
    };
    std::mutex verrou;
    std::list<Entree> entrees;  // most recently used first
    std::unordered_map<std::uint32_t, std::list<Entree>::iterator> par_numero;
    std::uint64_t octets = 0;  // what `entrees` counts against the budget

    // The cluster's data, now the most recently used; none when not cached.
    Donnees trouver(std::uint32_t numero) {
        const auto it = par_numero.find(numero);
        if (it == par_numero.end()) return {};
        entrees.splice(entrees.begin(), entrees, it->second);
        return it->second->donnees;
    }

    // Puts `donnees` first, dropping the least recently used past the byte
    // budget (as many clusters as fit in it); a cluster over the budget
    // alone is not kept.
    void garder(std::uint32_t numero, Donnees donnees) {
        const std::uint64_t taille = donnees.compte();
        // Another thread may have put it there meanwhile.
        if (const auto it = par_numero.find(numero); it != par_numero.end()) oublier(it->second);
        if (taille > BUDGET_CACHE_CLUSTERS) return;
        entrees.push_front(Entree{numero, std::move(donnees)});
        par_numero.emplace(numero, entrees.begin());
        octets += taille;
        while (octets > BUDGET_CACHE_CLUSTERS) oublier(std::prev(entrees.end()));
    }

    template <class Predicat>
    void retirer(Predicat p) {
        for (auto it = entrees.begin(); it != entrees.end();) {
            const auto suivant = std::next(it);
            if (p(*it)) oublier(it);
            it = suivant;
        }
    }

private:
    void oublier(std::list<Entree>::iterator it) {
        octets -= it->donnees.compte();
        par_numero.erase(it->numero);
        entrees.erase(it);
    }
};

ArchiveZim::ArchiveZim(int fd, std::uint64_t taille, fs::path chemin)
    : fd_(fd), taille_(taille), chemin_(std::move(chemin)), cache_(std::make_unique<Cache>()) {}

ArchiveZim::ArchiveZim(ArchiveZim&& autre) noexcept
    : fd_(std::exchange(autre.fd_, -1)),
      taille_(autre.taille_),
      chemin_(std::move(autre.chemin_)),
      entete_(autre.entete_),
      types_mime_(std::move(autre.types_mime_)),
      pointeurs_clusters_(std::move(autre.pointeurs_clusters_)),
      bornes_(std::move(autre.bornes_)),
      espace_contenu_(autre.espace_contenu_),
      liste_titres_(autre.liste_titres_),
      cache_(std::move(autre.cache_)) {}

ArchiveZim& ArchiveZim::operator=(ArchiveZim&& autre) noexcept {
    if (this != &autre) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(autre.fd_, -1);
        taille_ = autre.taille_;
        chemin_ = std::move(autre.chemin_);
        entete_ = autre.entete_;
        types_mime_ = std::move(autre.types_mime_);
        pointeurs_clusters_ = std::move(autre.pointeurs_clusters_);
        bornes_ = std::move(autre.bornes_);
        espace_contenu_ = autre.espace_contenu_;
        liste_titres_ = autre.liste_titres_;
        cache_ = std::move(autre.cache_);
    }
    return *this;
}

ArchiveZim::~ArchiveZim() {
    if (fd_ >= 0) ::close(fd_);
}

std::string ArchiveZim::lire_jusqua(std::uint64_t position, std::size_t n) const {
    if (position >= taille_) return {};
    const std::size_t voulu = static_cast<std::size_t>(std::min<std::uint64_t>(n, taille_ - position));
    std::string s(voulu, '\0');
    const std::size_t lu = lire_bloc(fd_, position, s.data(), voulu);
    if (lu < voulu) throw fin_de_fichier(position + lu);
    return s;
}

std::string ArchiveZim::lire_exactement(std::uint64_t position, std::size_t n) const {
    // Known to stop at the end of the file: fail before allocating.
    if (n > 0 && position >= taille_) throw fin_de_fichier(position);
    if (n > taille_ - std::min(position, taille_)) throw fin_de_fichier(taille_);
    std::string s(n, '\0');
    const std::size_t lu = lire_bloc(fd_, position, s.data(), n);
    if (lu < n) throw fin_de_fichier(position + lu);
    return s;
}

ArchiveZim ouvrir_zim(const fs::path& chemin) {
    // Non-blocking, so that a FIFO or a device is refused at once rather than waited on.
    const int fd = ::open(chemin.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) throw Erreur::systeme("ouverture de " + chemin.string(), errno);
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        const int numero = errno;
        ::close(fd);
        throw erreur_systeme(numero);
    }
    ArchiveZim a(fd, static_cast<std::uint64_t>(info.st_size), chemin);
    if (!S_ISREG(info.st_mode)) throw Erreur(chemin.string() + " n'est pas un fichier ZIM");

    std::string h;
    try {
        h = a.lire_exactement(0, TAILLE_ENTETE);
    } catch (const Erreur& e) {
        throw e.avec_contexte("en-tête ZIM");
    }
    if (le32(h.data()) != MAGIQUE) throw Erreur(chemin.string() + " n'est pas un fichier ZIM");
    EnteteZim& e = a.entete_;
    e.version_majeure = le16(h.data() + 4);
    e.version_mineure = le16(h.data() + 6);
    std::memcpy(e.uuid.data(), h.data() + 8, 16);
    e.nombre_entrees = le32(h.data() + 24);
    e.nombre_clusters = le32(h.data() + 28);
    e.position_chemins = le64(h.data() + 32);
    const std::uint64_t titres = le64(h.data() + 40);
    if (titres != 0 && titres != ABSENT64) e.position_titres = titres;
    e.position_clusters = le64(h.data() + 48);
    e.position_mimes = le64(h.data() + 56);
    const std::uint32_t principale = le32(h.data() + 64);
    if (principale != ABSENT32) e.page_principale = principale;
    e.position_somme = le64(h.data() + 72);
    if (e.version_majeure != 5 && e.version_majeure != 6)
        throw Erreur("version ZIM " + std::to_string(e.version_majeure) + " non prise en charge");
    if (e.position_chemins >= a.taille_ || e.position_clusters >= a.taille_ || e.position_mimes >= a.taille_)
        throw Erreur("en-tête ZIM incohérent (fichier tronqué ?)");

    // MIME list: NUL-terminated strings up to an empty one, read in growing pieces.
    std::uint64_t debut = e.position_mimes;
    for (std::size_t longueur = MIMES_DEBUT, i = 0;; longueur *= 2, debut += i) {
        const std::string tampon = a.lire_jusqua(debut, longueur);
        i = 0;
        std::size_t nul = tampon.find('\0');
        for (; nul != std::string::npos && nul != i; nul = tampon.find('\0', i)) {
            a.types_mime_.push_back(utf8_avec_remplacement(std::string_view(tampon).substr(i, nul - i)));
            i = nul + 1;
        }
        if (nul != std::string::npos) break;  // the empty string that ends the list
        if (longueur >= MIMES_MAX || tampon.size() < longueur) throw Erreur("liste des types MIME illisible");
    }

    if (e.position_clusters + 8ull * e.nombre_clusters > a.taille_)
        throw Erreur("en-tête ZIM incohérent : " + std::to_string(e.nombre_clusters) +
                     " clusters annoncés (fichier tronqué ?)");
    std::string pointeurs;
    try {
        pointeurs = a.lire_exactement(e.position_clusters, 8ull * e.nombre_clusters);
    } catch (const Erreur& err) {
        throw err.avec_contexte("pointeurs des clusters");
    }
    a.pointeurs_clusters_.resize(e.nombre_clusters);
    for (std::uint32_t c = 0; c < e.nombre_clusters; ++c) a.pointeurs_clusters_[c] = le64(pointeurs.data() + 8ull * c);
    a.bornes_ = a.pointeurs_clusters_;
    a.bornes_.insert(a.bornes_.end(), {e.position_chemins, e.position_clusters, e.position_somme, a.taille_});
    if (e.position_titres) a.bornes_.push_back(*e.position_titres);
    std::sort(a.bornes_.begin(), a.bornes_.end());
    a.bornes_.erase(std::unique(a.bornes_.begin(), a.bornes_.end()), a.bornes_.end());
    a.espace_contenu_ = (e.version_majeure == 6 && e.version_mineure >= 1) ? 'C' : 'A';
    a.liste_titres_ = liste_titres_zim(a);
    return a;
}

std::optional<std::uint32_t> chercher_entree_zim(const ArchiveZim& archive, char espace, std::string_view chemin) {
    std::uint32_t bas = 0, haut = archive.entete().nombre_entrees;
    std::string tampon;
    while (bas < haut) {
        const std::uint32_t milieu = bas + (haut - bas) / 2;
        const int c = comparer(lire_brute(archive, milieu, tampon), espace, chemin);
        if (c == 0) return milieu;
        if (c < 0) bas = milieu + 1;
        else haut = milieu;
    }
    return std::nullopt;
}

EntreeZim lire_entree_zim(const ArchiveZim& archive, std::uint32_t index) {
    std::string tampon;
    const EntreeBrute b = lire_brute(archive, index, tampon);
    EntreeZim e;
    e.index = index;
    e.espace = b.espace;
    e.type_mime = b.mime;
    e.chemin = utf8_avec_remplacement(b.chemin);
    e.titre = b.titre.empty() ? e.chemin : utf8_avec_remplacement(b.titre);
    if (b.mime == MIME_REDIRECTION) {
        e.genre = GenreEntree::redirection;
        e.cible = b.cible;
    } else if (b.mime >= MIME_AUTRE_MIN) {
        e.genre = GenreEntree::autre;
    } else {
        e.genre = GenreEntree::contenu;
        e.cluster = b.cluster;
        e.blob = b.blob;
    }
    return e;
}

EntreeZim suivre_redirections_zim(const ArchiveZim& archive, const EntreeZim& entree) {
    EntreeZim courante = entree;
    int reste = REDIRECTIONS_MAX;
    while (courante.genre == GenreEntree::redirection) {
        courante = lire_entree_zim(archive, courante.cible);
        if (--reste == 0) throw Erreur("trop de redirections depuis « " + courante.chemin + " »");
    }
    return courante;
}

namespace {

// The cluster's information byte: its compression and offset width.
struct InformationCluster {
    unsigned compression = 0;
    unsigned largeur = 4;
    std::uint64_t pointeur = 0;
};

InformationCluster information_cluster(const ArchiveZim& archive, std::uint32_t cluster) {
    if (cluster >= archive.entete().nombre_clusters) throw Erreur("cluster " + std::to_string(cluster) + " absent");
    InformationCluster i;
    i.pointeur = archive.pointeurs_clusters()[cluster];
    const auto octet = static_cast<unsigned char>(archive.lire_exactement(i.pointeur, 1)[0]);
    i.compression = octet & 0x0F;
    i.largeur = (octet & 0x10) ? 8 : 4;
    return i;
}

// A cluster's information byte and, when compressed, its stored data.
struct ClusterStocke {
    unsigned compression = 0;
    unsigned largeur = 4;
    std::uint64_t position = 0;  // of the data, just after the information byte
    std::string donnees;         // compressed clusters only
};

// Stored bytes that decode to at most `limite` bytes: no more than that
// and the decoders' overhead on incompressible data (a few bytes a block).
std::uint64_t entree_utile(std::uint64_t limite) {
    return somme_bornee(limite, limite / 64 + (1 << 20));
}

// `limite`: what the caller decodes at most; no more stored bytes are read
// than could decode within it.
ClusterStocke lire_stocke(const ArchiveZim& archive, std::uint32_t cluster, std::uint64_t limite = taille_max_cluster()) {
    const InformationCluster information = information_cluster(archive, cluster);
    const std::uint64_t pointeur = information.pointeur;
    ClusterStocke c;
    c.compression = information.compression;
    c.largeur = information.largeur;
    c.position = pointeur + 1;
    if (c.compression <= 1) return c;
    const auto& bornes = archive.bornes();
    const auto suivante = std::upper_bound(bornes.begin(), bornes.end(), pointeur);
    const std::uint64_t fin = suivante == bornes.end() ? archive.taille() : *suivante;
    const std::uint64_t longueur = fin > pointeur + 1 ? fin - (pointeur + 1) : 0;
    if (longueur > taille_max_cluster())
        throw Erreur("cluster " + std::to_string(cluster) + " trop grand (" + std::to_string(longueur) + " octets)");
    c.donnees =
        archive.lire_exactement(pointeur + 1, static_cast<std::size_t>(std::min(longueur, entree_utile(limite))));
    return c;
}

// Runs a decoding step, its failures under the context "cluster {}".
template <class Etape>
auto dans_le_cluster(std::uint32_t cluster, unsigned compression, Etape etape) {
    try {
        if (compression == 2 || compression == 3) throw Erreur("compression zlib ou bzip2 abandonnée par le format ZIM");
        if (compression != 4 && compression != 5)
            throw Erreur("compression " + std::to_string(compression) + " inconnue");
        return etape();
    } catch (const detail::TropGrand&) {
        throw Erreur(contexte_cluster(cluster) + " trop grand une fois décompressé").avec_contexte(contexte_cluster(cluster));
    } catch (const Erreur& e) {
        throw e.avec_contexte(contexte_cluster(cluster));
    }
}

// Decompresses into at most `limite` bytes ("cluster {} trop grand une fois décompressé" past it).
ClusterZim decompresser_stocke(std::uint32_t cluster, const ClusterStocke& s, std::uint64_t limite) {
    ClusterZim c;
    c.largeur = s.largeur;
    if (s.compression <= 1) {
        c.position = s.position;
        return c;
    }
    c.donnees = dans_le_cluster(cluster, s.compression, [&] {
        return std::make_shared<const OctetsCluster>(s.compression == 4 ? detail::decompresser_xz(s.donnees, limite)
                                                                        : detail::decompresser_zstd(s.donnees, limite));
    });
    return c;
}

ClusterZim decompresser_cluster_borne(const ArchiveZim& archive, std::uint32_t cluster, std::uint64_t limite) {
    return decompresser_stocke(cluster, lire_stocke(archive, cluster), limite);
}

}  // namespace

ClusterZim decompresser_cluster(const ArchiveZim& archive, std::uint32_t cluster) {
    return decompresser_cluster_borne(archive, cluster, taille_max_cluster());
}

std::vector<std::string> lire_blobs_zim(const ArchiveZim& archive, std::uint32_t cluster,
                                        const std::vector<std::uint32_t>& blobs) {
    std::vector<std::string> sortie;
    if (blobs.empty()) return sortie;
    const ClusterStocke s = lire_stocke(archive, cluster);
    if (s.compression <= 1) {
        for (const std::uint32_t b : blobs) sortie.push_back(lire_blob_zim(archive, cluster, b));
        return sortie;
    }
    const unsigned w = s.largeur;
    std::optional<detail::DecodeurProgressif> decodeur;
    const std::string_view v = dans_le_cluster(cluster, s.compression, [&] {
        decodeur.emplace(s.compression, s.donnees, taille_max_cluster());
        const std::uint32_t dernier = *std::max_element(blobs.begin(), blobs.end());
        // The offset table as far as the last blob's end offset, then the
        // data as far as the furthest end: extraire_blob checks the rest.
        std::string_view v = decodeur->jusqua(w);
        if (v.size() >= w) {
            const std::uint64_t premier = le(v.data(), w);
            const std::uint64_t n = premier < w ? 0 : premier / w - 1;
            if (dernier < n) {
                v = decodeur->jusqua((std::uint64_t{dernier} + 2) * w);
                std::uint64_t fin = 0;
                for (const std::uint32_t b : blobs)
                    if ((std::uint64_t{b} + 2) * w <= v.size())
                        fin = std::max(fin, le(v.data() + (std::size_t{b} + 1) * w, w));
                v = decodeur->jusqua(fin);
            }
        }
        return v;
    });
    for (const std::uint32_t b : blobs) sortie.emplace_back(extraire_blob(v, w, b));
    return sortie;
}

std::pair<ClusterZim, std::uint32_t> lire_cluster_zim(const ArchiveZim& archive, std::uint32_t cluster) {
    return {decompresser_cluster(archive, cluster), cluster};
}

std::string_view extraire_blob(std::string_view donnees, unsigned largeur, std::uint32_t blob) {
    if (donnees.size() < largeur) throw Erreur("cluster vide");
    const std::uint64_t premier = le(donnees.data(), largeur);
    const std::uint64_t n = premier < largeur ? 0 : premier / largeur - 1;
    if (blob >= n)
        throw Erreur("blob " + std::to_string(blob) + " absent du cluster (" + std::to_string(n) + " blobs)");
    const auto hors = [&] { return Erreur("blob " + std::to_string(blob) + " hors du cluster"); };
    // The table may announce more offsets than the data holds.
    if ((std::uint64_t{blob} + 2) * largeur > donnees.size()) throw hors();
    const std::uint64_t debut = le(donnees.data() + std::size_t{blob} * largeur, largeur);
    const std::uint64_t fin = le(donnees.data() + (std::size_t{blob} + 1) * largeur, largeur);
    if (fin < debut || fin > donnees.size()) throw hors();
    return donnees.substr(static_cast<std::size_t>(debut), static_cast<std::size_t>(fin - debut));
}

std::pair<std::uint64_t, std::uint64_t> plage_blob_direct(const ArchiveZim& archive, std::uint32_t cluster,
                                                          std::uint32_t blob) {
    // The information byte tells: a compressed cluster is never decoded only to be refused.
    const InformationCluster information = information_cluster(archive, cluster);
    if (information.compression > 1) throw Erreur("cluster " + std::to_string(cluster) + " compressé");
    ClusterZim c;
    c.position = information.pointeur + 1;
    c.largeur = information.largeur;
    return plage_directe(archive, c, cluster, blob);
}

void verifier_taille_blob(std::uint64_t octets, std::uint64_t max_octets, std::string_view nom) {
    if (octets <= max_octets) return;
    const std::string phrase = "contenu de " + std::to_string(octets) + " octets, plus que " + std::to_string(max_octets);
    throw Erreur(nom.empty() ? phrase : "« " + extrait_pour_message(nom) + " » : " + phrase);
}

struct AccesCache {
    static ArchiveZim::Cache& de(const ArchiveZim& archive) { return *archive.cache_; }
};

std::uint64_t octets_cache_zim(const ArchiveZim& archive) {
    ArchiveZim::Cache& cache = AccesCache::de(archive);
    std::lock_guard verrou(cache.verrou);
    return cache.octets;
}

namespace {

// A blob of a compressed cluster that is not in the cache, decoded from the
// cluster's start only as far as the blob's end, its length checked on the
// offset table before its bytes are decoded. A cluster whose table announces
// it within the cache's budget is decoded whole and kept; a larger one is
// decoded past the bytes before the blob without holding them.
std::string blob_decode(const ClusterStocke& s, ArchiveZim::Cache& cache, std::uint32_t cluster, std::uint32_t blob,
                        std::uint64_t max_octets, std::uint64_t limite, std::string_view nom) {
    const unsigned w = s.largeur;
    std::optional<detail::DecodeurProgressif> d;
    const auto decoder = [&](auto etape) { return dans_le_cluster(cluster, s.compression, etape); };
    std::string_view v = decoder([&] {
        d.emplace(s.compression, s.donnees, limite);
        return d->jusqua(w);
    });
    if (v.size() < w) throw Erreur("cluster vide");
    const std::uint64_t premier = le(v.data(), w);
    const std::uint64_t n = premier < w ? 0 : premier / w - 1;
    if (blob >= n)
        throw Erreur("blob " + std::to_string(blob) + " absent du cluster (" + std::to_string(n) + " blobs)");
    const auto hors = [&] { return Erreur("blob " + std::to_string(blob) + " hors du cluster"); };
    const std::uint64_t table = (std::uint64_t{blob} + 2) * w;
    if (table > limite) throw hors();
    v = decoder([&] { return d->jusqua(table); });
    if (v.size() < table) throw hors();
    const std::uint64_t debut = le(v.data() + std::size_t{blob} * w, w);
    const std::uint64_t fin = le(v.data() + (std::size_t{blob} + 1) * w, w);
    if (fin < debut) throw hors();
    verifier_taille_blob(fin - debut, max_octets, nom);
    if (fin > limite) throw hors();
    // The whole table, when it lies before the blob: its last offset is the cluster's size.
    std::uint64_t total = std::numeric_limits<std::uint64_t>::max();
    if ((n + 1) * w <= debut) {
        v = decoder([&] { return d->jusqua((n + 1) * w); });
        if (v.size() >= (n + 1) * w) total = le(v.data() + n * w, w);
    }
    if (total <= BUDGET_CACHE_CLUSTERS && total >= fin && total < limite) {
        // Zstandard decodes fastest in one pass into a buffer of the size
        // the table gives; data longer than that is decoded on as it streams.
        std::optional<OctetsCluster> tout;
        if (s.compression == 5)
            tout = decoder([&]() -> std::optional<OctetsCluster> {
                try {
                    return detail::decompresser_zstd(s.donnees, total, total);
                } catch (const detail::TropGrand&) {
                    return std::nullopt;
                }
            });
        // Else one byte further: the data ends there, its checksum verified.
        if (!tout) decoder([&] { return d->jusqua(total + 1); });
        const bool entier = tout || d->fini();
        auto donnees = std::make_shared<const OctetsCluster>(tout ? std::move(*tout) : std::move(*d).prendre());
        const std::string_view octets = extraire_blob(donnees->vue(), w, blob);
        std::string copie(octets);
        if (entier) {
            ArchiveZim::Cache::Donnees garde;
            garde.entier = std::move(donnees);
            garde.largeur = w;
            std::lock_guard verrou(cache.verrou);
            cache.garder(cluster, std::move(garde));
        }
        return copie;
    }
    decoder([&] {
        d->passer(debut);
        return 0;
    });
    v = decoder([&] { return d->jusqua(fin); });
    if (d->debut() != debut || v.size() < fin - debut) throw hors();
    return std::string(v.substr(0, static_cast<std::size_t>(fin - debut)));
}

// A blob through the cache, refused past `max_octets` (naming `nom`), its
// cluster decoded into at most `limite_cluster` bytes. A Zstandard cluster
// is decoded only as far as the blobs read from it so far.
std::string lire_blob_borne(const ArchiveZim& archive, std::uint32_t cluster, std::uint32_t blob,
                            std::uint64_t max_octets, std::uint64_t limite_cluster, std::string_view nom) {
    using Donnees = ArchiveZim::Cache::Donnees;
    ArchiveZim::Cache& cache = AccesCache::de(archive);
    const auto couper = [&](const Donnees& d) {
        const unsigned w = d.largeur;
        std::string_view donnees;
        if (d.entier) {
            donnees = d.entier->vue();
        } else {
            // The table is decoded: it tells how far this blob ends.
            donnees = d.partiel->jusqua(0);
            std::uint64_t fin = 0;
            if (donnees.size() >= w) {
                const std::uint64_t premier = le(donnees.data(), w);
                const std::uint64_t n = premier < w ? 0 : premier / w - 1;
                if (blob < n && (std::uint64_t{blob} + 2) * w <= donnees.size()) {
                    fin = le(donnees.data() + (std::size_t{blob} + 1) * w, w);
                    // Refused on the table, before its bytes are decoded.
                    const std::uint64_t debut = le(donnees.data() + std::size_t{blob} * w, w);
                    if (fin >= debut) verifier_taille_blob(fin - debut, max_octets, nom);
                }
            }
            try {
                donnees = dans_le_cluster(cluster, 5, [&] { return d.partiel->jusqua(fin); });
            } catch (const Erreur&) {
                // Decoding failed further in: the cluster is not kept.
                std::lock_guard verrou(cache.verrou);
                cache.retirer([&](const auto& e) { return e.donnees.partiel == d.partiel; });
                throw;
            }
        }
        const std::string_view vue = extraire_blob(donnees, w, blob);
        verifier_taille_blob(vue.size(), max_octets, nom);
        return std::string(vue);
    };
    {
        Donnees trouvees;
        {
            std::lock_guard verrou(cache.verrou);
            trouvees = cache.trouver(cluster);
        }
        if (trouvees.entier || trouvees.partiel) return couper(trouvees);
    }
    const InformationCluster information = information_cluster(archive, cluster);
    if (information.compression > 1) {
        // Read once: a cluster the partial decoder leaves is streamed from the same bytes.
        ClusterStocke s = lire_stocke(archive, cluster, limite_cluster);
        if (s.compression == 5 && s.donnees.size() >= 4) {
            Donnees d;
            d.largeur = s.largeur;
            d.partiel = dans_le_cluster(cluster, s.compression, [&] {
                return detail::ClusterPartiel::ouvrir(s.donnees, limite_cluster, BUDGET_CACHE_CLUSTERS, s.largeur);
            });
            if (d.partiel) {
                {
                    std::lock_guard verrou(cache.verrou);
                    cache.garder(cluster, d);
                }
                return couper(d);
            }
        }
        // XZ, or too large to be kept as it is read: decoded up to the blob only.
        return blob_decode(s, cache, cluster, blob, max_octets, limite_cluster, nom);
    }
    ClusterZim c;
    c.position = information.pointeur + 1;
    c.largeur = information.largeur;
    const auto [debut, fin] = plage_directe(archive, c, cluster, blob);
    if (fin - debut > taille_max_cluster()) throw Erreur("blob trop grand (" + std::to_string(fin - debut) + " octets)");
    verifier_taille_blob(fin - debut, max_octets, nom);
    if (fin == debut) return {};
    return archive.lire_exactement(debut, static_cast<std::size_t>(fin - debut));
}

}  // namespace

std::string lire_blob_zim(const ArchiveZim& archive, std::uint32_t cluster, std::uint32_t blob,
                          std::uint64_t max_octets) {
    return lire_blob_borne(archive, cluster, blob, max_octets, taille_max_cluster(), {});
}

std::optional<std::string> metadonnee_zim(const ArchiveZim& archive, std::string_view cle) {
    const auto index = chercher_entree_zim(archive, 'M', cle);
    if (!index) return std::nullopt;
    const EntreeZim e = suivre_redirections_zim(archive, lire_entree_zim(archive, *index));
    if (e.genre != GenreEntree::contenu) throw Erreur("« " + e.chemin + " » n'a pas de contenu propre");
    return rogner_blancs(utf8_avec_remplacement(
        lire_blob_borne(archive, e.cluster, e.blob, TAILLE_MAX_METADONNEE, cluster_max_metadonnee(), "M/" + e.chemin)));
}

std::string contenu_entree_zim(const ArchiveZim& archive, const EntreeZim& entree, std::uint64_t max_octets) {
    if (entree.genre != GenreEntree::contenu) throw Erreur("« " + entree.chemin + " » n'a pas de contenu propre");
    return lire_blob_borne(archive, entree.cluster, entree.blob, max_octets, taille_max_cluster(),
                           std::string(1, entree.espace) + "/" + entree.chemin);
}

std::uint32_t entree_par_titre(const ArchiveZim& archive, std::uint32_t position) {
    const ListeTitres& l = archive.liste_titres();
    if (position >= l.positions()) throw Erreur("titre " + std::to_string(position) + " hors de la liste");
    const std::uint64_t p = l.forme == ListeTitres::Forme::blob ? l.position + 4ull * position
                                                                 : l.position + 4ull * (std::uint64_t{l.premier} + position);
    return le32(archive.lire_exactement(p, 4).data());
}

}  // namespace tarvik::zim
