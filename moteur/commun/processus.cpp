// Linux: process facts come from /proc.
#include "moteur/commun/processus.h"

#include <malloc.h>
#include <unistd.h>

#include <array>
#include <fstream>
#include <sstream>
#include <system_error>

#include "moteur/commun/texte.h"

namespace tarvik {

namespace {

std::optional<fs::path> lien_exe(const std::string& lien) {
    std::array<char, 4096> tampon{};
    const ssize_t n = ::readlink(lien.c_str(), tampon.data(), tampon.size());
    if (n < 1) return std::nullopt;
    return fs::path(std::string(tampon.data(), static_cast<std::size_t>(n)));
}

bool fichier_regulier(const fs::path& p) {
    std::error_code ec;
    return fs::is_regular_file(p, ec);
}

// The boot time, in seconds since 1970, from the "btime" line of /proc/stat.
std::optional<long long> secondes_au_demarrage_systeme() {
    std::ifstream stat("/proc/stat");
    std::string ligne;
    while (std::getline(stat, ligne)) {
        if (!ligne.starts_with("btime ")) continue;
        try {
            return std::stoll(ligne.substr(6));
        } catch (const std::exception&) {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<fs::path> chemin_executable() { return lien_exe("/proc/self/exe"); }

std::optional<std::string> nom_executable_processus(int pid) {
    if (pid <= 0) return std::nullopt;
    const auto chemin = lien_exe("/proc/" + std::to_string(pid) + "/exe");
    if (!chemin) return std::nullopt;
    const fs::path nom = fs::path(utf8_avec_remplacement(chemin->string())).filename();
    if (nom.empty() || nom == "." || nom == "..") return std::nullopt;
    return nom.string();
}

std::optional<std::chrono::system_clock::time_point> debut_processus(int pid) {
    if (pid <= 0) return std::nullopt;
    std::ifstream fichier("/proc/" + std::to_string(pid) + "/stat");
    std::string texte((std::istreambuf_iterator<char>(fichier)), std::istreambuf_iterator<char>());
    // The command name in parentheses may hold spaces: fields are counted after its last ')'.
    const auto fin_nom = texte.rfind(')');
    if (fin_nom == std::string::npos) return std::nullopt;
    std::istringstream champs(texte.substr(fin_nom + 1));
    std::string champ;
    std::optional<unsigned long long> tops;
    for (int n = 3; champs >> champ; ++n) {
        if (n != 22) continue;  // starttime: clock ticks after boot
        try {
            tops = std::stoull(champ);
        } catch (const std::exception&) {
            return std::nullopt;
        }
        break;
    }
    const long par_seconde = ::sysconf(_SC_CLK_TCK);
    const auto boot = secondes_au_demarrage_systeme();
    if (!tops || par_seconde <= 0 || !boot) return std::nullopt;
    return std::chrono::system_clock::time_point(std::chrono::seconds(*boot + static_cast<long long>(*tops / par_seconde)));
}

std::optional<fs::path> chemin_outil(const fs::path& racine, std::string_view nom,
                                     const std::optional<fs::path>& executable) {
    const fs::path relatif(nom);
    fs::path candidat = racine / "outils" / relatif;
    if (fichier_regulier(candidat)) return candidat;
    if (executable) {
        candidat = executable->parent_path().parent_path() / "Resources" / "outils" / relatif;
        if (fichier_regulier(candidat)) return candidat;
    }
    return std::nullopt;
}

std::optional<fs::path> chemin_outil(const fs::path& racine, std::string_view nom) {
    return chemin_outil(racine, nom, chemin_executable());
}

void regler_allocateur_memoire() {
#ifdef __GLIBC__
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
    // Every thread would otherwise get an arena of its own, each keeping up
    // to the trim threshold of freed blocks: the blocking pool's threads,
    // taking commands in turn, kept five times what one thread keeps.
    mallopt(M_ARENA_MAX, 2);
#endif
}

}  // namespace tarvik
