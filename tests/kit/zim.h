// ZIM archives for tests. Real ones come from Debian's zimwriterfs
// (zim-tools, installed by scripts/installer; a missing tool fails the test).
// The hand-built ones cover what that tool does not write: no "Language"
// entry, XZ or uncompressed clusters, 8-byte blob offsets, version 5.
#pragma once

#include <lzma.h>
#include <zstd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "moteur/commun/fichiers.h"
#include "tests/kit/images.h"
#include "tests/kit/kit.h"
#include "tests/kit/outils_externes.h"

namespace tarvik::test {

inline constexpr const char* zimwriterfs = "/usr/bin/zimwriterfs";

// An archive written by zimwriterfs with metadata Language = `langue`
// (ISO 639-3, "eng", "fra"), at `chemin`.
inline void archive_zimwriterfs(const DossierTemporaire& dossier, const fs::path& chemin, const std::string& langue) {
    ASSERT_TRUE(fs::exists(zimwriterfs)) << "zimwriterfs missing: run scripts/installer (package zim-tools)";
    const fs::path source = dossier / ("pages-" + langue);
    fs::create_directories(source);
    const auto png = image_dessinee(dossier, "png", "48x48");
    ecrire_fichier_atomique(source / "illustration.png", png);
    dossier.ecrire(fs::relative(source / "index.html", dossier.chemin()).string(),
                   "<html><head><title>Accueil</title></head><body><p>Page</p></body></html>");
    fs::create_directories(chemin.parent_path());
    const auto sortie = lancer(std::string(zimwriterfs) + " -j -w index.html -I illustration.png -l " + langue +
                               " -t Essai -d Essai -c Essai -p Essai " + guillemets(source.string()) + " " +
                               guillemets(chemin.string()) + " 2>&1");
    ASSERT_EQ(sortie.code, 0) << sortie.texte;
}

enum class CompressionZim : std::uint8_t { aucune = 1, xz = 4, zstd = 5 };

struct EntreeZim {
    char espace;
    std::string url;
    std::string contenu;
};

// A minimal archive: the given entries, all in one cluster.
inline std::string archive_faite_main(std::vector<EntreeZim> entrees, CompressionZim compression,
                                      bool decalages_larges = false, std::uint16_t version = 6) {
    std::sort(entrees.begin(), entrees.end(),
              [](const EntreeZim& a, const EntreeZim& b) { return std::tie(a.espace, a.url) < std::tie(b.espace, b.url); });
    auto le = [](std::string& s, std::uint64_t v, int n) {
        for (int i = 0; i < n; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
    };
    // Cluster body: offsets then blobs.
    const int largeur = decalages_larges ? 8 : 4;
    std::string corps;
    std::uint64_t decalage = static_cast<std::uint64_t>(largeur) * (entrees.size() + 1);
    for (const auto& e : entrees) {
        le(corps, decalage, largeur);
        decalage += e.contenu.size();
    }
    le(corps, decalage, largeur);
    for (const auto& e : entrees) corps += e.contenu;
    std::string grappe(1, static_cast<char>(static_cast<std::uint8_t>(compression) | (decalages_larges ? 0x10 : 0)));
    if (compression == CompressionZim::aucune) {
        grappe += corps;
    } else if (compression == CompressionZim::xz) {
        std::string sortie(corps.size() + 1024, '\0');
        std::size_t n = 0;
        EXPECT_EQ(lzma_easy_buffer_encode(6, LZMA_CHECK_CRC32, nullptr, reinterpret_cast<const std::uint8_t*>(corps.data()),
                                          corps.size(), reinterpret_cast<std::uint8_t*>(sortie.data()), &n, sortie.size()),
                  LZMA_OK);
        grappe += sortie.substr(0, n);
    } else {
        std::string sortie(ZSTD_compressBound(corps.size()), '\0');
        const std::size_t n = ZSTD_compress(sortie.data(), sortie.size(), corps.data(), corps.size(), 3);
        EXPECT_FALSE(ZSTD_isError(n));
        grappe += sortie.substr(0, n);
    }

    const std::string mimes = std::string("text/plain") + '\0' + '\0';
    std::vector<std::string> repertoire;
    for (std::size_t i = 0; i < entrees.size(); ++i) {
        std::string d;
        le(d, 0, 2);  // MIME index 0
        d.push_back('\0');
        d.push_back(entrees[i].espace);
        le(d, 0, 4);  // revision
        le(d, 0, 4);  // cluster 0
        le(d, i, 4);  // blob i
        d += entrees[i].url;
        d.push_back('\0');
        d.push_back('\0');  // empty title
        repertoire.push_back(d);
    }
    const std::uint64_t n = entrees.size();
    const std::uint64_t pos_mimes = 80, pos_urls = pos_mimes + mimes.size(), pos_titres = pos_urls + 8 * n,
                        pos_rep = pos_titres + 4 * n;
    std::uint64_t pos = pos_rep;
    std::string urls, titres, rep;
    for (std::size_t i = 0; i < entrees.size(); ++i) {
        le(urls, pos, 8);
        le(titres, i, 4);
        rep += repertoire[i];
        pos += repertoire[i].size();
    }
    const std::uint64_t pos_grappes = pos, pos_grappe = pos_grappes + 8, pos_somme = pos_grappe + grappe.size();
    std::string h;
    le(h, 72173914, 4);
    le(h, version, 2);
    le(h, 0, 2);
    h += std::string(16, 'u');
    le(h, n, 4);
    le(h, 1, 4);
    le(h, pos_urls, 8);
    le(h, pos_titres, 8);
    le(h, pos_grappes, 8);
    le(h, pos_mimes, 8);
    le(h, 0xffffffff, 4);
    le(h, 0xffffffff, 4);
    le(h, pos_somme, 8);
    std::string grappes;
    le(grappes, pos_grappe, 8);
    return h + mimes + urls + titres + rep + grappes + grappe + std::string(16, '\0');
}

}  // namespace tarvik::test
