#include "app/mises_a_jour/paquets_installes.h"

#include <openssl/sha.h>
#include <sys/stat.h>

#include <algorithm>
#include <set>
#include <system_error>

#include "app/stockage/stockage.h"
#include "moteur/commun/erreur.h"
#include "moteur/commun/fichiers.h"
#include "moteur/commun/texte.h"

namespace tarvik::app {

namespace {

std::set<std::string> chemins_de(const Manifeste& m) {
    std::set<std::string> chemins;
    for (const auto& f : m.fichiers) chemins.insert(f.chemin);
    return chemins;
}

// A pack whose one file a small update replaces keeps its record: only a
// package of the same name, or one covering all its files, takes its place.
bool remplace(const Manifeste& nouveau, const std::set<std::string>& chemins_nouveaux, const Manifeste& garde) {
    if (garde.nom == nouveau.nom) return true;
    return std::ranges::all_of(garde.fichiers, [&](const FichierPaquet& f) { return chemins_nouveaux.contains(f.chemin); });
}

// "a/b", "a/b/" and "a/./b" are one folder.
fs::path normal(const fs::path& p) {
    fs::path n = p.lexically_normal();
    if (!n.has_filename() && n.has_relative_path()) n = n.parent_path();
    return n;
}

}  // namespace

bool meme_chemin(const fs::path& a, const fs::path& b) { return normal(a) == normal(b); }

fs::path dossier_paquet_installe(const fs::path& donnees, std::span<const std::uint8_t> manifeste) {
    unsigned char resume[SHA256_DIGEST_LENGTH];
    SHA256(manifeste.data(), manifeste.size(), resume);
    static constexpr char chiffres[] = "0123456789abcdef";
    std::string nom;
    for (int i = 0; i < 8; ++i) {
        nom.push_back(chiffres[resume[i] >> 4]);
        nom.push_back(chiffres[resume[i] & 0xF]);
    }
    return donnees / nom_paquets_installes / nom;
}

void garder_manifeste_installe(const fs::path& donnees, std::span<const std::uint8_t> octets,
                               const std::optional<std::vector<std::uint8_t>>& signature) {
    const Manifeste nouveau = lire_manifeste(octets);
    const fs::path dossier = dossier_paquet_installe(donnees, octets);
    const auto chemins = chemins_de(nouveau);
    for (const PaquetInstalle& garde : lire_paquets_installes(donnees)) {
        if (garde.dossier == dossier || !remplace(nouveau, chemins, garde.manifeste)) continue;
        std::error_code ignore;
        fs::remove_all(garde.dossier, ignore);
    }
    std::error_code ec;
    fs::create_directories(dossier, ec);
    if (ec) throw Erreur::systeme("création de " + dossier.string(), ec.value());
    ecrire_fichier_atomique(dossier / nom_manifeste, octets, ModeFichier::par_defaut);
    if (signature) {
        ecrire_fichier_atomique(dossier / nom_signature, *signature, ModeFichier::par_defaut);
    } else {
        std::error_code ignore;
        fs::remove(dossier / nom_signature, ignore);
    }
}

std::vector<PaquetInstalle> lire_paquets_installes(const fs::path& donnees) {
    std::vector<PaquetInstalle> paquets;
    std::error_code ec;
    fs::directory_iterator it(donnees / nom_paquets_installes, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const std::string nom = it->path().filename().string();
        if (nom.starts_with('.') || !est_utf8_valide(nom)) continue;
        try {
            const fs::path manifeste = it->path() / nom_manifeste;
            Octets octets = lire_fichier_controle(manifeste, [](const struct stat& info) {
                if (!S_ISREG(info.st_mode) || static_cast<std::uint64_t>(info.st_size) > taille_max_manifeste)
                    throw Erreur("manifeste gardé illisible");
            }, {}, taille_max_manifeste);
            Manifeste m = lire_manifeste(octets);
            paquets.push_back({it->path(), std::move(m), std::move(octets)});
        } catch (const Erreur&) {
        }
    }
    std::ranges::sort(paquets, {}, &PaquetInstalle::dossier);
    return paquets;
}

void lier_fichiers_paquet(const fs::path& donnees, const RacinesPaquet& racines_pack,
                          const std::vector<FichierPaquet>& fichiers) {
    if (fichiers.empty() || meme_chemin(donnees, racines_pack.donnees)) return;
    for (const FichierPaquet& f : fichiers) {
        const fs::path destination = politique_chemins_paquet(racines_pack, f.chemin);
        const fs::path relatif = destination.lexically_relative(racines_pack.donnees);
        // Under outils/ (or anything not below the card's data folder): no link.
        if (relatif.empty() || *relatif.begin() == "..") continue;
        lier_chemin(destination, donnees / relatif, true);
    }
}

}  // namespace tarvik::app
