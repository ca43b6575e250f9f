// Package folders for the tests, signed by the real tool: the publisher's
// test key under tests/donnees/paquets, `openssl pkeyutl -sign -rawin` for
// the 64-byte signature and `xxd -p -c 128` for its text form.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "app/mises_a_jour/paquet.h"
#include "tests/kit/kit.h"
#include "tests/kit/chemins.h"

namespace tarvik::app::test {

namespace fs = std::filesystem;

inline fs::path cle_essai() { return fs::path(tarvik::test::donnees_test()) / "paquets/editeur-essai.pem"; }

// The public half of the test key (the build's TARVIK_CLE_EDITEUR in the tests preset).
inline constexpr const char* cle_publique_essai = "c733c619d22b77ba2273c44affed47ecbc9cf55e5b1befd81bd6fb99b4c551c2";

inline EditeursDeConfiance editeurs_essai(std::string nom = "Éditeur d'essai") {
    return {{std::move(nom), *cle_depuis_hexadecimal(cle_publique_essai)}};
}

inline void executer(const std::string& commande) { ASSERT_EQ(std::system(commande.c_str()), 0) << commande; }

enum class FormeSignature { binaire, texte };

// Signs the folder's manifest as it lies on disk.
inline void signer(const fs::path& dossier, FormeSignature forme = FormeSignature::binaire) {
    const std::string manifeste = (dossier / nom_manifeste).string();
    const std::string sig = (dossier / nom_signature).string();
    executer("openssl pkeyutl -sign -rawin -inkey '" + cle_essai().string() + "' -in '" + manifeste + "' -out '" +
             sig + "'");
    if (forme == FormeSignature::texte) executer("xxd -p -c 128 '" + sig + "' > '" + sig + ".txt' && mv '" + sig + ".txt' '" + sig + "'");
}

// A package folder: each file written with its content, the manifest
// listing them with their real sizes and digests.
struct Paquet {
    fs::path dossier;
    nlohmann::ordered_json manifeste = {{"format", 1}, {"nom", "Cartes"}, {"version", "2026.1"},
                                        {"fichiers", nlohmann::ordered_json::array()}};

    explicit Paquet(fs::path d) : dossier(std::move(d)) { fs::create_directories(dossier); }

    Paquet& fichier(const std::string& chemin, const std::string& contenu) {
        const fs::path p = dossier / chemin;
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << contenu;
        manifeste["fichiers"].push_back({{"chemin", chemin}, {"octets", contenu.size()}, {"sha256", sha256(p)}});
        return *this;
    }
    // Writes the manifest as given, then signs it unless told not to.
    Paquet& ecrire(bool signe = true, FormeSignature forme = FormeSignature::binaire) {
        std::ofstream(dossier / nom_manifeste, std::ios::binary) << manifeste.dump(2);
        if (signe) signer(dossier, forme);
        return *this;
    }

    static std::string sha256(const fs::path& p) {
        const fs::path sortie = p.string() + ".sha";
        executer("sha256sum '" + p.string() + "' | cut -c1-64 > '" + sortie.string() + "'");
        std::string t = tarvik::test::lire_texte(sortie);
        fs::remove(sortie);
        while (!t.empty() && t.back() == '\n') t.pop_back();
        return t;
    }
};

}  // namespace tarvik::app::test
