#include "app/plateforme/interface_embarquee.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/sha.h>

#include "app/plateforme/contexte.h"
#include "tests/kit/kit.h"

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

const std::filesystem::path ui = std::filesystem::path(TARVIK_DONNEES_TEST) / "../../ui";

TEST(Interface, PagesAreServedExpandedWithThePolicyAndTheScriptHashes) {
    const ContexteApplication c = construire_contexte_application();
    const std::string script = test::lire_texte(ui / "index.js");
    ASSERT_EQ(c.haches_scripts.size(), 1u);
    EXPECT_EQ(c.haches_scripts[0], source_hache(script));

    for (const char* chemin : {"/", "/index.html"}) {
        ReponseSchema page = servir_interface(c, chemin);
        ASSERT_EQ(page.statut, 200);
        const auto& octets = std::get<Octets>(page.corps);
        EXPECT_EQ(std::string(octets.begin(), octets.end()), test::lire_texte(ui / "index.html"));
        EXPECT_EQ(entete(page, "Content-Type"), "text/html; charset=utf-8");
        const std::string politique = entete(page, "Content-Security-Policy");
        EXPECT_NE(politique.find("script-src 'self' 'wasm-unsafe-eval' " + source_hache(script)), std::string::npos);
        // style-src is left as written, so 'unsafe-inline' keeps working.
        EXPECT_NE(politique.find("; style-src 'self' 'unsafe-inline'; "), std::string::npos);
        for (const char* d : {"object-src 'none'", "frame-src 'none'", "form-action 'none'",
                              "media-src 'self' data: blob: pelmun: http://pelmun.localhost;",
                              "connect-src 'self' ipc: http://ipc.localhost data: blob: pelmun:"})
            EXPECT_NE(politique.find(d), std::string::npos) << d;
    }
    ReponseSchema js = servir_interface(c, "/index.js");
    EXPECT_EQ(entete(js, "Content-Security-Policy"), "<absent>");
    EXPECT_EQ(std::string(std::get<Octets>(js.corps).begin(), std::get<Octets>(js.corps).end()), script);
    EXPECT_EQ(servir_interface(c, "/absent.js").statut, 404);
    EXPECT_EQ(servir_interface(c, "/../CMakeLists.txt").statut, 404);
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
