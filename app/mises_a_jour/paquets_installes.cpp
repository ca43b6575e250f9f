/*
 * Keeps a record of each installed package in a folder named after the digest of its manifest, and
 * answers questions from those records. lire_paquets_installes is the common source: it reads the
 * folders afresh on each call, and the search for a model's name, the refusal of older packages
 * and the replacement of records all go through it. The records hold manifest bytes, so paths read
 * from them pass through the path policy again before they are compared with a file. The links for
 * packs stored elsewhere are made separately, from a list of files and not from the records.
 */
#include "app/mises_a_jour/paquets_installes.h"

#include <openssl/sha.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <set>
#include <system_error>

#include "app/stockage/stockage.h"
#include "moteur/commun/erreur.h"
#include "moteur/commun/fichiers.h"
#include "moteur/commun/texte.h"

namespace tarvik::app {

namespace {

// Gathers the paths as written in the manifest, without normalising them; a path listed twice
// counts once.
std::set<std::string> chemins_de(const Manifeste& m) {
    std::set<std::string> chemins;
    for (const auto& f : m.fichiers) chemins.insert(f.chemin);
    return chemins;
}

// A pack whose one file a small update replaces keeps its record: only a
// package of the same name, or one covering all its files, takes its place.
bool remplace(const Manifeste& nouveau, const std::set<std::string>& chemins_nouveaux, const Manifeste& garde) {
    if (garde.nom == nouveau.nom) return true;
    // If the kept package lists a and b, a new one with only a leaves it in place, and one with a,
    // b and c replaces it. A kept package that lists no files is replaced by any new one, as
    // all_of holds for an empty list.
    return std::ranges::all_of(garde.fichiers, [&](const FichierPaquet& f) { return chemins_nouveaux.contains(f.chemin); });
}

// Year, month and day of a date written 2026-01-15 (time after it allowed)
// or "15 janvier 2026" ("1er" for the first); nothing for other texts.
std::optional<std::array<int, 3>> date_publication(std::string_view t) {
    // Four digits at most, all checked, so std::stoi can neither throw nor overflow.
    const auto nombre = [](std::string_view s) -> std::optional<int> {
        if (s.empty() || s.size() > 4 || !std::ranges::all_of(s, [](char c) { return c >= '0' && c <= '9'; }))
            return std::nullopt;
        return std::stoi(std::string(s));
    };
    t = rogner_blancs_vue(t);
    // The length is tested before characters 4 and 7 are read. Text with dashes in these places is
    // settled here and is not tried as a written-out date.
    if (t.size() >= 10 && t[4] == '-' && t[7] == '-') {
        const auto a = nombre(t.substr(0, 4)), m = nombre(t.substr(5, 2)), j = nombre(t.substr(8, 2));
        if (a && m && j && (t.size() == 10 || t[10] == 'T' || t[10] == ' ')) return std::array{*a, *m, *j};
        return std::nullopt;
    }
    static constexpr std::array<std::string_view, 12> mois{"janvier", "février", "mars",      "avril",   "mai",      "juin",
                                                           "juillet", "août",    "septembre", "octobre", "novembre", "décembre"};
    std::vector<std::string> mots;
    const std::string texte = minuscules(t);
    // Splits at spaces; a run of several gives no empty word, so "15  janvier 2026" still has
    // three.
    for (std::size_t i = 0; i < texte.size();) {
        const std::size_t fin = std::min(texte.find(' ', i), texte.size());
        if (fin > i) mots.push_back(texte.substr(i, fin - i));
        i = fin + 1;
    }
    if (mots.size() != 3) return std::nullopt;
    const auto j = nombre(mots[0] == "1er" ? "1" : mots[0]), a = nombre(mots[2]);
    const auto m = std::ranges::find(mois, mots[1]);
    if (!j || !a || m == mois.end()) return std::nullopt;
    // Year, month, day, so that comparing two arrays element by element follows the calendar. "1er
    // mars 2026" gives 2026, 3, 1: "mars" is at index 2, plus one.
    return std::array{*a, static_cast<int>(m - mois.begin()) + 1, *j};
}

// The numbers of a version text in order: "2026.10-b2" gives 2026, 10, 2.
std::vector<std::uint64_t> nombres_version(std::string_view v) {
    std::vector<std::uint64_t> nombres;
    for (std::size_t i = 0; i < v.size();) {
        if (v[i] < '0' || v[i] > '9') {
            ++i;
            continue;
        }
        std::uint64_t n = 0;
        // The cap at 2^60 applies after each digit, so the next n * 10 + 9 still fits in 64 bits
        // and a very long number cannot wrap round to a small one.
        for (; i < v.size() && v[i] >= '0' && v[i] <= '9'; ++i) n = std::min<std::uint64_t>(n * 10 + (v[i] - '0'), 1ull << 60);
        nombres.push_back(n);
    }
    return nombres;
}

std::string designation(const Manifeste& m) {
    std::string d = extrait_pour_message(m.nom) + " " + extrait_pour_message(m.version);
    if (m.publie_le && !m.publie_le->empty()) d += " (" + extrait_pour_message(*m.publie_le) + ")";
    return d;
}

// "a/b", "a/b/" and "a/./b" are one folder.
fs::path normal(const fs::path& p) {
    // lexically_normal keeps a trailing slash as an empty file name, and parent_path removes it:
    // "a/./b/" becomes "a/b/", then "a/b". The root "/" has no relative part and is left alone.
    // Links are not resolved.
    fs::path n = p.lexically_normal();
    if (!n.has_filename() && n.has_relative_path()) n = n.parent_path();
    return n;
}

}  // namespace

bool meme_chemin(const fs::path& a, const fs::path& b) { return normal(a) == normal(b); }

std::optional<std::string> nom_modele_installe(const fs::path& donnees, const fs::path& fichier) {
    std::error_code ec;
    const std::uint64_t taille = fs::file_size(fichier, ec);
    if (ec) return std::nullopt;
    // The parent folder stands in as root; it matters only for paths under outils/, as those under
    // donnees/ use `donnees` directly.
    const RacinesPaquet racines{donnees.parent_path(), donnees};
    for (const PaquetInstalle& garde : lire_paquets_installes(donnees))
        for (const FichierPaquet& f : garde.manifeste.fichiers) {
            // The size is compared first, so the path policy runs only for entries that could
            // match. With several matches, the first in folder order gives the name.
            if (!f.modele || f.octets != taille) continue;
            try {
                if (meme_chemin(politique_chemins_paquet(racines, f.chemin), fichier)) return f.modele;
            } catch (const Erreur&) {
                // A path the policy refuses was never installed: it names nothing here.
            }
        }
    return std::nullopt;
}

int comparer_publications(const Manifeste& a, const Manifeste& b) {
    const auto da = date_publication(a.publie_le.value_or("")), db = date_publication(b.publie_le.value_or(""));
    // Dates decide only when both can be read and differ; packages of the same day go on to the
    // version numbers.
    if (da && db && *da != *db) return *da < *db ? -1 : 1;
    const auto va = nombres_version(a.version), vb = nombres_version(b.version);
    // Numbers are compared one by one, so 2026.9 comes before 2026.10, where comparing text would
    // say the opposite. When one list begins with the whole of the other, the longer is later:
    // 2026.10 comes before 2026.10.1.
    if (va.empty() || vb.empty() || va == vb) return 0;
    return va < vb ? -1 : 1;
}

// Only a strictly older publication is refused. The same one again, or one that cannot be ordered,
// compares as 0 and goes through, which allows reinstalling.
std::optional<std::string> refus_plus_ancien(const fs::path& donnees, const Manifeste& manifeste) {
    for (const PaquetInstalle& garde : lire_paquets_installes(donnees))
        if (garde.manifeste.nom == manifeste.nom && comparer_publications(manifeste, garde.manifeste) < 0)
            return "Paquet plus ancien que celui installé : " + designation(manifeste) + " remplacerait " +
                   designation(garde.manifeste) + ". Il est refusé.";
    return std::nullopt;
}

PaquetExamine examiner_paquet(const RacinesPaquet& racines, const fs::path& dossier, const EditeursDeConfiance& editeurs) {
    PaquetExamine p = lire_manifeste_paquet(racines, dossier, editeurs);
    // A problem already found is kept, so the message names the first cause.
    if (!p.probleme) p.probleme = refus_plus_ancien(racines.donnees, p.manifeste);
    return p;
}

fs::path dossier_paquet_installe(const fs::path& donnees, std::span<const std::uint8_t> manifeste) {
    unsigned char resume[SHA256_DIGEST_LENGTH];
    SHA256(manifeste.data(), manifeste.size(), resume);
    static constexpr char chiffres[] = "0123456789abcdef";
    std::string nom;
    // Two digits per byte, high half first: 0x3f gives "3f". The same bytes always lead to the
    // same folder, so installing a package again rewrites its own record.
    for (int i = 0; i < 8; ++i) {
        nom.push_back(chiffres[resume[i] >> 4]);
        nom.push_back(chiffres[resume[i] & 0xF]);
    }
    return donnees / nom_paquets_installes / nom;
}

void garder_manifeste_installe(const fs::path& donnees, std::span<const std::uint8_t> octets,
                               const std::optional<std::vector<std::uint8_t>>& signature) {
    // Parsing comes first, so a manifest that cannot be read throws before any kept record is
    // removed.
    const Manifeste nouveau = lire_manifeste(octets);
    const fs::path dossier = dossier_paquet_installe(donnees, octets);
    const auto chemins = chemins_de(nouveau);
    for (const PaquetInstalle& garde : lire_paquets_installes(donnees)) {
        // The package's own folder is skipped: it has the same name as the new one and would
        // otherwise be deleted on every reinstallation.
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
    // A missing folder sets `ec` and gives an empty list. increment(ec) is used because ++ would
    // throw on a read error; here the loop ends and keeps what it has read.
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
            // The manifest owns its strings, so the bytes it was read from can be moved into the
            // record beside it.
            paquets.push_back({it->path(), std::move(m), std::move(octets)});
        } catch (const Erreur&) {
        }
    }
    // Directory order is unspecified; sorting makes the first match found by callers the same from
    // one run to the next.
    std::ranges::sort(paquets, {}, &PaquetInstalle::dossier);
    return paquets;
}

void lier_fichiers_paquet(const fs::path& donnees, const RacinesPaquet& racines_pack,
                          const std::vector<FichierPaquet>& fichiers) {
    if (fichiers.empty() || meme_chemin(donnees, racines_pack.donnees)) return;
    for (const FichierPaquet& f : fichiers) {
        const fs::path destination = politique_chemins_paquet(racines_pack, f.chemin);
        // With the pack's data folder at /carte/donnees, a file at /carte/donnees/cartes/a gives
        // "cartes/a", and its link goes to that place under `donnees`. One at /carte/outils/b
        // gives "../outils/b" and is skipped below.
        const fs::path relatif = destination.lexically_relative(racines_pack.donnees);
        // Under outils/ (or anything not below the card's data folder): no link.
        if (relatif.empty() || *relatif.begin() == "..") continue;
        lier_chemin(destination, donnees / relatif, true);
    }
}

}  // namespace tarvik::app
