// The downloads folder of a pack.
#include "app/packs/telechargements.h"

#include <algorithm>
#include <limits>
#include <map>
#include <set>
#include <system_error>

#include "moteur/commun/erreur.h"

namespace tarvik::app {

namespace {

// Folds ASCII letters by hand, so the result does not depend on the locale; every other byte must
// match exactly.
bool minuscule_egale(char a, char b) {
    const auto bas = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return bas(a) == bas(b);
}

// Removes what the walk does not keep; a subfolder is walked first and
// removed once empty. A folder that cannot be listed is left alone.
void elaguer(const fs::path& dossier, const std::set<fs::path>& gardes) {
    std::error_code ec;
    std::vector<fs::directory_entry> entrees;
    // The whole listing is taken before anything is removed, since a directory iterator makes no
    // promise about entries deleted while it runs.
    for (fs::directory_iterator it(dossier, ec), fin; !ec && it != fin; it.increment(ec)) entrees.push_back(*it);
    if (ec) return;
    for (const auto& entree : entrees) {
        std::error_code e;
        // The entry's own status, not its target's: a link to a folder is not a directory here, so
        // it falls to the branch below and is removed without being entered.
        const fs::file_status etat = entree.symlink_status(e);
        if (!e && fs::is_directory(etat)) {
            elaguer(entree.path(), gardes);
            fs::remove(entree.path(), e);  // fails while something is kept below
        } else if (!gardes.contains(entree.path())) {
            fs::remove(entree.path(), e);
        }
    }
}

}  // namespace

bool meme_empreinte(std::string_view a, std::string_view b) {
    // The size test must come first: std::equal reads as many characters of `b` as `a` has.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), minuscule_egale);
}

std::optional<fs::path> chemin_telecharge(const fs::path& dossier, std::string_view chemin) {
    std::vector<std::string> elements;
    try {
        elements = elements_chemin_paquet(chemin);
    } catch (const Erreur&) {
        return std::nullopt;
    }
    // Without elements the result would be `dossier` itself, which no listed file may stand for.
    if (elements.empty()) return std::nullopt;
    fs::path p = dossier;
    for (const auto& e : elements) p /= e;
    return p;
}

std::optional<std::uint64_t> taille_fichier_regulier(const fs::path& chemin) {
    std::error_code ec;
    if (!fs::is_regular_file(fs::symlink_status(chemin, ec))) return std::nullopt;
    const std::uint64_t taille = fs::file_size(chemin, ec);
    if (ec) return std::nullopt;
    return taille;
}

void purger_telechargement(const fs::path& dossier, std::span<const std::uint8_t> garde,
                           const std::vector<FichierPaquet>& fichiers, const IndexZst& index) {
    Manifeste ancien;
    try {
        ancien = lire_manifeste(garde);
    } catch (const Erreur&) {
        std::error_code ec;
        fs::remove_all(dossier, ec);  // a link standing for the folder goes as a link
        if (ec) throw Erreur::systeme("suppression de " + dossier.string(), ec.value());
        return;
    }
    std::map<std::string_view, const FichierPaquet*> anciens;
    // The keys are views into `ancien`, which must stay alive and unchanged as long as this map is
    // used.
    for (const auto& f : ancien.fichiers) anciens[f.chemin] = &f;  // the last listing counts

    // Matching in elaguer is by path text, so these paths must be built from the same `dossier`
    // that the walk starts from.
    std::set<fs::path> gardes{dossier / nom_manifeste, dossier / nom_signature};
    for (const auto& f : fichiers) {
        const auto it = anciens.find(f.chemin);
        // A changed file cannot be kept even at the same size: the transfer continues a partial
        // file from its length and takes a full-length one as done, so old bytes would end up in
        // the new file.
        if (it == anciens.end() || it->second->octets != f.octets || !meme_empreinte(it->second->sha256, f.sha256))
            continue;
        const auto chemin = chemin_telecharge(dossier, f.chemin);
        if (!chemin) continue;
        gardes.insert(*chemin);
        if (entree_zst_utilisable(index, f)) gardes.insert(fs::path(chemin->string() + ".zst"));
    }
    std::error_code ec;
    // A missing folder, or a link in its place, is not walked.
    if (fs::is_directory(fs::symlink_status(dossier, ec))) elaguer(dossier, gardes);
}

std::uint64_t place_necessaire(const fs::path& dossier, const std::vector<FichierPaquet>& fichiers,
                               const IndexZst& index) {
    // Saturating: sizes come from the server, and a sum that wrapped would let the download start.
    const auto ajouter = [](std::uint64_t a, std::uint64_t b) {
        std::uint64_t s = 0;
        return __builtin_add_overflow(a, b, &s) ? std::numeric_limits<std::uint64_t>::max() : s;
    };
    std::uint64_t somme = 0;
    std::uint64_t plus_grande_copie = 0;
    for (const auto& f : fichiers) {
        const auto chemin = chemin_telecharge(dossier, f.chemin);
        const auto present = chemin ? taille_fichier_regulier(*chemin) : std::nullopt;
        const std::uint64_t d = present.value_or(0);
        // Also keeps the subtraction below from going under zero.
        if (present && d >= f.octets) continue;
        somme = ajouter(somme, f.octets - d);
        if (const auto entree = entree_zst_utilisable(index, f)) {
            const std::uint64_t copie =
                chemin ? taille_fichier_regulier(fs::path(chemin->string() + ".zst")).value_or(0) : 0;
            plus_grande_copie = std::max(plus_grande_copie, entree->octets > copie ? entree->octets - copie : 0);
        }
    }
    // Example: a file of 100 bytes with 30 present and a copy of 40 with 10 present, then an
    // absent file of 50 with an absent copy of 20, give 70 + 50, plus the larger of 30 and 20:
    // 150.
    return ajouter(somme, plus_grande_copie);
}

std::string taille_en_mo(std::uint64_t octets) {
    // 1,499,999 gives "1 Mo" and 1,500,000 gives "2 Mo"; the top of this range rounds to "1000
    // Mo".
    if (octets <= 999'999'999) return std::to_string((octets + 500'000) / 1'000'000) + " Mo";
    // Tenths of a Go, rounded from the remainder rather than by adding half first, which could
    // overflow near the largest value. 2,449,999,999 gives 24, so "2,4 Go"; 2,450,000,000 gives
    // 25, so "2,5 Go".
    const std::uint64_t dixiemes = octets / 100'000'000 + (octets % 100'000'000 >= 50'000'000 ? 1 : 0);
    return std::to_string(dixiemes / 10) + "," + std::to_string(dixiemes % 10) + " Go";
}

}  // namespace tarvik::app
