#include "moteur/commun/pid.h"

#include <unistd.h>

#include <charconv>
#include <sstream>
#include <string>
#include <system_error>

#include "moteur/commun/erreur.h"
#include "moteur/commun/fichiers.h"
#include "moteur/commun/texte.h"

namespace tarvik {

namespace {

std::optional<std::uint32_t> entier(std::string mot) {
    if (!mot.empty() && mot.front() == '+') mot.erase(0, 1);
    if (mot.empty() || mot.front() == '+' || mot.front() == '-') return std::nullopt;
    std::uint32_t v = 0;
    const auto [fin, ec] = std::from_chars(mot.data(), mot.data() + mot.size(), v);
    if (ec != std::errc() || fin != mot.data() + mot.size()) return std::nullopt;
    return v;
}

}  // namespace

fs::path chemin_fichier_pid(const fs::path& journal) {
    fs::path p = journal;
    return p.replace_extension("pid");
}

void ecrire_fichier_pid(const fs::path& journal, std::uint32_t pid_enfant) {
    const std::string texte = std::to_string(pid_enfant) + " " + std::to_string(::getpid());
    try {
        ecrire_fichier_atomique(chemin_fichier_pid(journal), octets_de(texte), ModeFichier::prive);
    } catch (const Erreur&) {
        // Without the file, a crash leaves the server running until someone ends it.
    }
}

void effacer_fichier_pid(const fs::path& journal, std::uint32_t pid_enfant) {
    const fs::path chemin = chemin_fichier_pid(journal);
    const auto pids = lire_fichier_pid(chemin);
    if (!pids || pids->first != pid_enfant) return;
    std::error_code ignore;
    fs::remove(chemin, ignore);
}

std::optional<std::pair<std::uint32_t, std::uint32_t>> lire_fichier_pid(const fs::path& chemin) {
    std::optional<Octets> octets;
    try {
        octets = lire_fichier_si_present(chemin, taille_max_reglages);
    } catch (const Erreur&) {
        return std::nullopt;
    }
    if (!octets) return std::nullopt;
    const std::string texte(octets->begin(), octets->end());
    if (!est_utf8_valide(texte)) return std::nullopt;
    std::istringstream mots(texte);
    std::string a, b;
    if (!(mots >> a >> b)) return std::nullopt;
    auto enfant = entier(a);
    auto parent = entier(b);
    if (!enfant || !parent) return std::nullopt;
    return std::pair{*enfant, *parent};
}

}  // namespace tarvik
