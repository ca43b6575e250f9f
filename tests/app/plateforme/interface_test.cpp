#include "app/plateforme/interface_embarquee.h"

#include <algorithm>
#include <filesystem>

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/sha.h>

#include "app/plateforme/contexte.h"
#include "moteur/commun/motifs.h"
#include "tests/kit/kit.h"
#include "tests/kit/chemins.h"

namespace tarvik::app {
namespace {

std::string source_hache(const std::string& octets) {
    unsigned char e[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(octets.data()), octets.size(), e);
    unsigned char b64[64] = {};
    const int n = EVP_EncodeBlock(b64, e, SHA256_DIGEST_LENGTH);
    return "'sha256-" + std::string(reinterpret_cast<char*>(b64), static_cast<std::size_t>(n)) + "'";
}

std::string entete(const ReponseSchema& r, std::string_view nom) {
    for (const auto& [n, v] : r.entetes)
        if (n == nom) return v;
    return "<absent>";
}

// The interface's production build, as the build embedded it.
const std::filesystem::path ui = tarvik::test::interface_construite();

std::string corps(const ReponseSchema& r) {
    const auto& octets = std::get<Octets>(r.corps);
    return std::string(octets.begin(), octets.end());
}

TEST(Interface, TheBuiltFilesAreServedExpandedWithThePolicyAndTheScriptHashes) {
    const ContexteApplication c = construire_contexte_application();
    // Every built file is in the table, the scripts under hashed names in
    // assets/, each with its policy hash.
    std::vector<std::string> haches, noms;
    const Motif nom_hache(R"(^assets/[A-Za-z0-9_.-]+-[A-Za-z0-9_-]{8}\.(js|mjs|css|svg|png|webp|woff2?|wasm)$)");
    for (const auto& f : std::filesystem::recursive_directory_iterator(ui)) {
        if (!f.is_regular_file()) continue;
        const std::string nom = f.path().lexically_relative(ui).generic_string();
        noms.push_back(nom);
        if (nom == "index.html") continue;
        EXPECT_TRUE(nom == "favicon.svg" || nom_hache.cherche(nom)) << nom;
        const ReponseSchema r = servir_interface(c, "/" + nom);
        ASSERT_EQ(r.statut, 200) << nom;
        EXPECT_EQ(corps(r), test::lire_texte(f.path())) << nom;
        EXPECT_EQ(entete(r, "Content-Security-Policy"), "<absent>") << nom;
        if (nom.ends_with(".js") || nom.ends_with(".mjs")) haches.push_back(source_hache(test::lire_texte(f.path())));
    }
    ASSERT_FALSE(haches.empty());
    EXPECT_EQ(c.interface.size(), noms.size());
    std::sort(haches.begin(), haches.end());
    EXPECT_EQ(std::vector<std::string>(c.haches_scripts.begin(), c.haches_scripts.end()), haches);

    const std::string page = test::lire_texte(ui / "index.html");
    // No inline script: the policy runs scripts from the program's origin only.
    const Motif script_en_ligne(R"(<script(?![^>]*\bsrc=)[^>]*>)");
    EXPECT_FALSE(script_en_ligne.cherche(page)) << page;
    EXPECT_NE(page.find("src=\"/assets/index-"), std::string::npos) << page;
    for (const char* chemin : {"/", "/index.html"}) {
        ReponseSchema r = servir_interface(c, chemin);
        ASSERT_EQ(r.statut, 200);
        EXPECT_EQ(corps(r), page);
        EXPECT_EQ(entete(r, "Content-Type"), "text/html; charset=utf-8");
        const std::string politique = entete(r, "Content-Security-Policy");
        std::string sources = "script-src 'self' 'wasm-unsafe-eval'";
        for (const auto& h : haches) sources += " " + h;
        EXPECT_NE(politique.find(sources), std::string::npos) << politique;
        // style-src is left as written, so 'unsafe-inline' keeps working.
        EXPECT_NE(politique.find("; style-src 'self' 'unsafe-inline'; "), std::string::npos);
        for (const char* d : {"object-src 'none'", "frame-src 'none'", "form-action 'none'",
                              "media-src 'self' data: blob: pelmun: http://pelmun.localhost;",
                              "connect-src 'self' ipc: http://ipc.localhost data: blob: pelmun:"})
            EXPECT_NE(politique.find(d), std::string::npos) << d;
    }
    EXPECT_EQ(servir_interface(c, "/absent.js").statut, 404);
    EXPECT_EQ(servir_interface(c, "/../CMakeLists.txt").statut, 404);
}

// The entry script holds the frame and the lock screens; a page behind the
// lock imported with them would make every start parse it.
TEST(Interface, EachPageBehindTheLockIsAChunkOfItsOwn) {
    std::vector<std::string> chunks;
    for (const auto& f : std::filesystem::directory_iterator(ui / "assets"))
        chunks.push_back(f.path().filename().string());
    int pages = 0;
    for (const auto& f : std::filesystem::directory_iterator(tarvik::test::pages_interface())) {
        const std::string nom = f.path().stem().string();
        if (f.path().extension() != ".svelte" || nom == "PremierDemarrage" || nom == "Deverrouillage") continue;
        ++pages;
        const bool a_son_chunk = std::any_of(chunks.begin(), chunks.end(), [&](const std::string& c) {
            // "<page>-<8-character hash>.js"
            return c.starts_with(nom + "-") && c.ends_with(".js") && c.size() == nom.size() + 12;
        });
        EXPECT_TRUE(a_son_chunk) << nom << " is not loaded on its own";
    }
    EXPECT_GT(pages, 0);
}

TEST(Interface, ADamagedCompressedFileIsAnErrorNotGarbage) {
    const std::byte abime[] = {std::byte{0x1b}, std::byte{0xff}, std::byte{0x00}, std::byte{0x42}};
    EXPECT_THROW(decompresser_brotli(abime), Erreur);
}

TEST(Interface, VersionsAreSemanticVersions) {
    const VersionSemantique v = lire_version("0.1.63");
    EXPECT_EQ(v.majeure, 0u);
    EXPECT_EQ(v.mineure, 1u);
    EXPECT_EQ(v.correctif, 63u);
    EXPECT_NO_THROW(lire_version("1.2.3-rc.1+build.5"));
    for (const char* faux : {"", "1.2", "01.2.3", "1.2.3.4", "1.2.x", "1.2.3-", "1.2.3-a..b", "v1.2.3"})
        EXPECT_THROW(lire_version(faux), Erreur) << faux;
    EXPECT_EQ(construire_contexte_application().version.texte, "0.1.63");
}

}  // namespace
}  // namespace tarvik::app
