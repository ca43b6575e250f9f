// What the fuzz targets share: the input as text, a private scratch folder
// for readers that take a path, and the fixed key of the encrypted readers.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "moteur/commun/erreur.h"
#include "moteur/commun/secret.h"
#include "moteur/commun/texte.h"

namespace tarvik::fuzz {

namespace fs = std::filesystem;

inline std::string_view texte(const std::uint8_t* donnees, std::size_t taille) {
    return {reinterpret_cast<const char*>(donnees), taille};
}

inline std::span<const std::uint8_t> octets(const std::uint8_t* donnees, std::size_t taille) {
    return {donnees, taille};
}

// The text before the first `separateur`, and what follows it (nothing
// when there is no separator): one input feeds two readers.
inline std::pair<std::string_view, std::string_view> couper(std::string_view t, char separateur) {
    const auto i = t.find(separateur);
    if (i == std::string_view::npos) return {t, {}};
    return {t.substr(0, i), t.substr(i + 1)};
}

// A folder of this process alone, made on first use, removed at exit; in
// memory when the system has /dev/shm (a disk makes each run ten times slower).
inline const fs::path& dossier_prive() {
    struct Dossier {
        fs::path chemin;
        Dossier() {
            std::error_code ec;
            const fs::path base = fs::is_directory("/dev/shm", ec) && ::access("/dev/shm", W_OK) == 0
                                      ? fs::path("/dev/shm")
                                      : fs::temp_directory_path();
            std::string modele = (base / "tarvik-fuzz-XXXXXX").string();
            if (!::mkdtemp(modele.data())) std::abort();
            chemin = modele;
        }
        ~Dossier() {
            std::error_code ec;
            fs::remove_all(chemin, ec);
        }
    };
    static const Dossier d;
    return d.chemin;
}

// Writes the bytes as `nom` in the private folder; answers its path.
inline fs::path ecrire(std::string_view nom, std::span<const std::uint8_t> contenu) {
    const fs::path chemin = dossier_prive() / nom;
    std::ofstream sortie(chemin, std::ios::binary | std::ios::trunc);
    sortie.write(reinterpret_cast<const char*>(contenu.data()), static_cast<std::streamsize>(contenu.size()));
    sortie.close();
    if (!sortie) std::abort();
    return chemin;
}

// A fixed key: the readers under test are the same whatever the key.
inline Cle32 cle_fixe() {
    std::uint8_t octets[32];
    for (std::size_t i = 0; i < 32; ++i) octets[i] = static_cast<std::uint8_t>(0xA5 ^ i);
    return Cle32(std::span<const std::uint8_t, 32>(octets, 32));
}

// Stops the run with the reason: the fuzzer keeps the input that led here.
[[noreturn]] inline void defaut(const char* raison) {
    std::fprintf(stderr, "défaut : %s\n", raison);
    std::abort();
}

// A refusal is a sentence the interface can show: valid UTF-8, one line,
// at most `taille_max` bytes in each language, whatever the input held.
inline void verifier_refus(const Erreur& e, std::size_t taille_max = 2000) {
    for (const Langue langue : {Langue::francais, Langue::anglais}) {
        const std::string t = e.texte(langue);
        if (t.empty() || t.size() > taille_max || !est_utf8_valide(t) || t.find('\n') != std::string::npos)
            std::fprintf(stderr, "refus : %.300s\n", t.c_str());
        if (t.empty() || t.size() > taille_max) defaut("refus vide ou trop long");
        if (!est_utf8_valide(t)) defaut("refus non UTF-8");
        if (t.find('\n') != std::string::npos) defaut("refus sur plusieurs lignes");
    }
}

// Input bytes read as the fields of made-up rows: past the end, zeros and
// empty texts; a text is at most 47 bytes.
class Lecteur {
public:
    Lecteur(const std::uint8_t* d, std::size_t n) : d_(d), n_(n) {}
    bool fini() const { return i_ >= n_; }
    std::uint8_t octet() { return i_ < n_ ? d_[i_++] : 0; }
    std::int64_t entier() {
        std::uint64_t v = 0;
        for (int k = 0; k < 8; ++k) v = v << 8 | octet();
        return static_cast<std::int64_t>(v);
    }
    std::string texte() {
        // The length byte is read first: the room left is what follows it.
        const std::size_t voulu = octet() % 48;
        const std::size_t n = std::min<std::size_t>(voulu, n_ - std::min(i_, n_));
        std::string t(reinterpret_cast<const char*>(d_ + i_), n);
        i_ += n;
        return t;
    }

private:
    const std::uint8_t* d_;
    std::size_t n_;
    std::size_t i_ = 0;
};

}  // namespace tarvik::fuzz
