#include "app/schemas/pelmun.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <optional>
#include <system_error>

#include "moteur/commun/texte.h"

namespace tarvik::app {

namespace {

int valeur_hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Percent-decoding without the "+" rule; a lone "%" stays as it is.
std::string decoder(std::string_view texte) {
    std::string sortie;
    for (std::size_t i = 0; i < texte.size(); ++i) {
        if (texte[i] == '%' && i + 2 < texte.size()) {
            const int h = valeur_hex(texte[i + 1]), l = valeur_hex(texte[i + 2]);
            if (h >= 0 && l >= 0) {
                sortie += static_cast<char>(h * 16 + l);
                i += 2;
                continue;
            }
        }
        sortie += texte[i];
    }
    return sortie;
}

// A path that stays under the served root, as far as its text says.
bool chemin_acceptable(std::string_view chemin) {
    if (chemin.starts_with('/')) return false;
    bool premier = true;
    std::size_t debut = 0;
    while (debut <= chemin.size()) {
        const std::size_t barre = std::min(chemin.find('/', debut), chemin.size());
        const std::string_view piece = chemin.substr(debut, barre - debut);
        debut = barre + 1;
        if (piece.empty()) continue;
        if (piece == "..") return false;
        if (piece == "." && premier) return false;
        if (piece != ".") premier = false;
    }
    return true;
}

std::string_view type_contenu(std::string_view chemin) {
    const std::string_view nom = chemin.substr(chemin.rfind('/') == std::string_view::npos ? 0 : chemin.rfind('/') + 1);
    const std::size_t point = nom.rfind('.');
    if (point == std::string_view::npos || point == 0) return "application/octet-stream";
    const std::string_view extension = nom.substr(point + 1);
    if (extension == "png") return "image/png";
    if (extension == "pbf") return "application/x-protobuf";
    if (extension == "json") return "application/json";
    return "application/octet-stream";
}

std::optional<std::uint64_t> nombre(std::string_view texte) {
    if (texte.empty()) return std::nullopt;
    for (char c : texte)
        if (c < '0' || c > '9') return std::nullopt;
    std::uint64_t v = 0;
    auto [fin, ec] = std::from_chars(texte.data(), texte.data() + texte.size(), v);
    if (ec != std::errc() || fin != texte.data() + texte.size()) return std::nullopt;
    return v;
}

struct Plage {
    std::uint64_t debut, fin;  // inclusive
};

// A usable single range, `hors` when it starts past the end, nothing when
// the header is to be ignored.
struct LecturePlage {
    std::optional<Plage> plage;
    bool hors = false;
};

LecturePlage lire_plage(std::string_view valeur, std::uint64_t taille) {
    for (char c : valeur)
        if (!((c >= 32 && c <= 126) || c == '\t')) return {};
    if (!valeur.starts_with("bytes=")) return {};
    const std::string_view reste = valeur.substr(6);
    const std::size_t tiret = reste.find('-');
    if (tiret == std::string_view::npos || taille == 0) return {};
    const std::string_view avant = reste.substr(0, tiret), apres = reste.substr(tiret + 1);
    if (!avant.empty()) {
        const auto debut = nombre(avant);
        if (!debut) return {};
        std::optional<std::uint64_t> fin;
        if (!apres.empty()) {
            fin = nombre(apres);
            if (!fin || *fin < *debut) return {};
        }
        if (*debut >= taille) return {std::nullopt, true};
        return {Plage{*debut, fin ? std::min(*fin, taille - 1) : taille - 1}};
    }
    const auto suffixe = nombre(apres);
    if (!suffixe || *suffixe == 0) return {};
    return {Plage{*suffixe > taille ? 0 : taille - *suffixe, taille - 1}};
}

ReponseSchema echec(int statut) { return {statut, {{"Access-Control-Allow-Origin", "*"}}, Octets{}}; }

// Whether the open file really lies under the served root, links resolved.
bool sous_racine(int fd, const std::filesystem::path& carte) {
    std::error_code ec;
    const std::filesystem::path racine = std::filesystem::canonical(carte, ec);
    if (ec) return false;
    const std::filesystem::path reel =
        std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd), ec);
    if (ec) return false;
    const std::string r = racine.native(), f = reel.native();
    if (f == r) return true;  // the root itself: a folder, answered 500 below
    return f.size() > r.size() && f.compare(0, r.size(), r) == 0 && (r.back() == '/' || f[r.size()] == '/');
}

}  // namespace

ReponseSchema servir_schema_pelmun(const std::filesystem::path& carte, std::string_view chemin_uri,
                                   const std::string* valeur_plage) {
    if (chemin_uri.empty()) chemin_uri = "/";
    while (chemin_uri.starts_with('/')) chemin_uri.remove_prefix(1);
    const std::string chemin = utf8_avec_remplacement(decoder(chemin_uri));
    if (!chemin_acceptable(chemin)) return echec(403);
    if (chemin.find('\0') != std::string::npos) return echec(404);

    FichierOuvert fichier(::open((carte.native() + "/" + chemin).c_str(), O_RDONLY | O_CLOEXEC), 0);
    if (fichier.fd < 0) return echec(404);
    if (!sous_racine(fichier.fd, carte)) return echec(403);
    struct stat etat {};
    if (::fstat(fichier.fd, &etat) != 0 || !S_ISREG(etat.st_mode)) return echec(500);
    const auto taille = static_cast<std::uint64_t>(etat.st_size);

    ReponseSchema r;
    r.entetes = {{"Content-Type", std::string(type_contenu(chemin))},
                 {"Accept-Ranges", "bytes"},
                 {"Access-Control-Allow-Origin", "*"},
                 {"Access-Control-Expose-Headers", "Content-Range, Content-Length, ETag"}};
    const LecturePlage lecture = valeur_plage ? lire_plage(*valeur_plage, taille) : LecturePlage{};
    if (lecture.hors) {
        ReponseSchema refus = echec(416);
        refus.entetes.emplace_back("Content-Range", "bytes */" + std::to_string(taille));
        return refus;
    }
    if (!lecture.plage) {
        r.statut = 200;
        fichier.taille = taille;
        r.corps = std::move(fichier);
        return r;
    }
    Plage p = *lecture.plage;
    p.fin = std::min(p.fin, p.debut + plage_pelmun_maximale - 1);
    Octets octets(static_cast<std::size_t>(p.fin - p.debut + 1));
    std::size_t lus = 0;
    while (lus < octets.size()) {
        const ssize_t n = ::pread(fichier.fd, octets.data() + lus, octets.size() - lus,
                                  static_cast<off_t>(p.debut + lus));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return echec(500);  // an error, or the file shrank under us
        lus += static_cast<std::size_t>(n);
    }
    r.statut = 206;
    r.entetes.emplace_back("Content-Range", "bytes " + std::to_string(p.debut) + "-" + std::to_string(p.fin) + "/" +
                                               std::to_string(taille));
    r.corps = std::move(octets);
    return r;
}

}  // namespace tarvik::app
