// Helpers shared by the household database tests: a prepared file, single
// values read back, and the sqlcipher shell run on a file.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "moteur/base/sqlite.h"
#include "moteur/foyer/capture.h"
#include "moteur/foyer/ouverture.h"
#include "tests/kit/kit.h"

namespace tarvik::foyer::test {

namespace fs = std::filesystem;

inline base::Connexion ouvrir_fichier(const fs::path& chemin) {
    return base::Connexion::ouvrir(chemin, base::Connexion::Acces::lecture_ecriture_creation);
}

inline base::Connexion fichier_prepare(const fs::path& chemin) {
    auto c = ouvrir_fichier(chemin);
    preparer_base_foyer(c);
    return c;
}

inline std::int64_t entier(base::Connexion& c, const std::string& sql) {
    auto r = c.preparer(sql);
    return r.pas() ? r.entier(0) : -1;
}

inline std::string texte(base::Connexion& c, const std::string& sql) {
    auto r = c.preparer(sql);
    return r.pas() ? r.texte(0) : std::string("<aucune ligne>");
}

// Every row of `sql` as "a|b|c" lines (NULL shown as ∅).
inline std::string lignes(base::Connexion& c, const std::string& sql) {
    auto r = c.preparer(sql);
    std::string sortie;
    while (r.pas()) {
        for (int i = 0; i < r.colonnes(); ++i) sortie += (i ? "|" : "") + (r.est_nul(i) ? std::string("∅") : r.texte(i));
        sortie += "\n";
    }
    return sortie;
}

// Every row of every table but the device clock and the capture's mark of
// the file's schema counter (both belong to the file, not to the
// household), sorted, as text: what a test compares to show that nothing
// was written.
inline std::map<std::string, std::vector<std::string>> toutes_les_lignes(base::Connexion& c) {
    std::map<std::string, std::vector<std::string>> sortie;
    auto tables = c.preparer(
        "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' "
        "AND name <> 'synchro_horloge' ORDER BY name");
    while (tables.pas()) {
        const std::string t = tables.texte(0);
        auto q = c.preparer("SELECT * FROM \"" + t + "\"");
        auto& l = sortie[t];
        while (q.pas()) {
            if (t == "migrations_locales" && q.texte(0).starts_with(prefixe_capture_complete)) continue;
            std::string ligne;
            for (int i = 0; i < q.colonnes(); ++i) {
                if (q.est_nul(i)) ligne += "NULL|";
                else {
                    const auto o = q.octets(i);
                    ligne += std::string(o.begin(), o.end()) + "|";
                }
            }
            l.push_back(ligne);
        }
        std::sort(l.begin(), l.end());
    }
    return sortie;
}

// A PNG header followed by a marker that cannot occur by chance, long
// enough to spill into overflow pages: what a secure-deletion test looks
// for in the raw file.
inline std::vector<std::uint8_t> photo_marquee(const std::string& marque) {
    std::vector<std::uint8_t> o{0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
    for (int i = 0; i < 400; ++i) o.insert(o.end(), marque.begin(), marque.end());
    return o;
}

inline bool contient(const std::vector<std::uint8_t>& fichier, const std::string& marque) {
    return std::search(fichier.begin(), fichier.end(), marque.begin(), marque.end()) != fichier.end();
}

// Runs the sqlcipher shell on `base` with `script` on its standard input;
// returns its output (standard error included).
inline std::string sqlcipher(const fs::path& base, const std::string& script, const tarvik::test::DossierTemporaire& d) {
    const auto entree = d.ecrire("script.sql", script);
    const std::string commande = "/usr/bin/sqlcipher -batch '" + base.string() + "' < '" + entree.string() + "' 2>&1";
    std::unique_ptr<FILE, int (*)(FILE*)> flux(popen(commande.c_str(), "r"), pclose);
    std::string sortie;
    char tampon[4096];
    std::size_t lu;
    while (flux && (lu = fread(tampon, 1, sizeof tampon, flux.get())) > 0) sortie.append(tampon, lu);
    return sortie;
}

}  // namespace tarvik::foyer::test
