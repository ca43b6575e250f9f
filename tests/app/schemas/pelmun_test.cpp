#include "app/schemas/pelmun.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "tests/kit/kit.h"

namespace tarvik::app {
namespace {

namespace fs = std::filesystem;

// The body as bytes, reading an open file to its end.
std::string corps(ReponseSchema& r) {
    if (auto* o = std::get_if<Octets>(&r.corps)) return std::string(o->begin(), o->end());
    auto& f = std::get<FichierOuvert>(r.corps);
    std::string s;
    char tampon[4096];
    ssize_t n;
    while ((n = ::read(f.fd, tampon, sizeof tampon)) > 0) s.append(tampon, static_cast<std::size_t>(n));
    EXPECT_EQ(s.size(), f.taille);
    return s;
}

std::string entete(const ReponseSchema& r, std::string_view nom) {
    for (const auto& [n, v] : r.entetes)
        if (n == nom) return v;
    return "<absent>";
}

class Pelmun : public ::testing::Test {
protected:
    Pelmun() {
        contenu.resize(10000);
        for (std::size_t i = 0; i < contenu.size(); ++i) contenu[i] = static_cast<char>('a' + i % 26);
        dossier.ecrire("carte/tuiles/monde.pmtiles", contenu);
        dossier.ecrire("carte/style/fonts/Noto Sans Regular/0-255.pbf", "glyphes");
        dossier.ecrire("carte/a/b", "ab");
        dossier.ecrire("carte/A.PNG", "x");
        dossier.ecrire("carte/.pbf", "x");
        dossier.ecrire("carte/vide.json", "");
        dossier.ecrire("secret.txt", "hors de la carte");
    }
    ReponseSchema servir(std::string_view chemin, std::optional<std::string> plage = std::nullopt) {
        return servir_schema_pelmun(carte(), chemin, plage ? &*plage : nullptr);
    }
    fs::path carte() const { return dossier / "carte"; }

    test::DossierTemporaire dossier;
    std::string contenu;
};

TEST_F(Pelmun, RangesGiveExactlyTheBytesAskedWithContentRange) {
    struct Cas {
        const char* plage;
        std::uint64_t debut, fin;
    } cas[] = {
        {"bytes=0-511", 0, 511},       {"bytes=5000-5009", 5000, 5009}, {"bytes=9990-", 9990, 9999},
        {"bytes=9990-20000", 9990, 9999}, {"bytes=-100", 9900, 9999},   {"bytes=-20000", 0, 9999},
        {"bytes=9999-9999", 9999, 9999},
    };
    for (const Cas& c : cas) {
        ReponseSchema r = servir("/tuiles/monde.pmtiles", c.plage);
        ASSERT_EQ(r.statut, 206) << c.plage;
        EXPECT_EQ(entete(r, "Content-Range"),
                  "bytes " + std::to_string(c.debut) + "-" + std::to_string(c.fin) + "/10000")
            << c.plage;
        EXPECT_EQ(corps(r), contenu.substr(c.debut, c.fin - c.debut + 1)) << c.plage;
        EXPECT_EQ(entete(r, "Content-Type"), "application/octet-stream");
        ASSERT_GE(r.entetes.size(), 4u);
        EXPECT_EQ(r.entetes[0].first, "Content-Type");
        EXPECT_EQ(r.entetes[1], (std::pair<std::string, std::string>{"Accept-Ranges", "bytes"}));
        EXPECT_EQ(r.entetes[2], (std::pair<std::string, std::string>{"Access-Control-Allow-Origin", "*"}));
        EXPECT_EQ(r.entetes[3].second, "Content-Range, Content-Length, ETag");
    }
}

TEST_F(Pelmun, OddRangeValuesServeTheWholeFileStreamed) {
    for (const char* plage : {"bytes=20-10", "bytes=-0", "bytes=-", "bytes=0-1,5-6", "Bytes=0-1", "bytes= 0-1",
                              "bytes=+0-1", "bytes=a-b", "bytes=99999999999999999999-", "bytes=0-1\x01"}) {
        ReponseSchema r = servir("/tuiles/monde.pmtiles", plage);
        EXPECT_EQ(r.statut, 200) << plage;
        EXPECT_TRUE(std::holds_alternative<FichierOuvert>(r.corps)) << plage;
        EXPECT_EQ(corps(r), contenu) << plage;
        EXPECT_EQ(entete(r, "Content-Range"), "<absent>") << plage;
    }
    ReponseSchema vide = servir("/vide.json", "bytes=0-10");
    EXPECT_EQ(vide.statut, 200);
    EXPECT_EQ(corps(vide), "");
}

TEST_F(Pelmun, ARangeStartingPastTheEndIsUnsatisfiable) {
    for (const char* plage : {"bytes=10000-", "bytes=10000-10005", "bytes=123456-"}) {
        ReponseSchema r = servir("/tuiles/monde.pmtiles", plage);
        EXPECT_EQ(r.statut, 416) << plage;
        EXPECT_EQ(entete(r, "Content-Range"), "bytes */10000");
        EXPECT_EQ(corps(r), "");
    }
}

TEST_F(Pelmun, ALongRangeIsCutToTheCapWithoutReadingTheRest) {
    const std::uint64_t taille = plage_pelmun_maximale * 2 + 10;
    {
        // Sparse: the test never writes gigabytes either.
        const fs::path chemin = dossier / "carte/tuiles/grand.pmtiles";
        std::FILE* f = std::fopen(chemin.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(::ftruncate(fileno(f), static_cast<off_t>(taille)), 0);
        std::fclose(f);
    }
    ReponseSchema r = servir("/tuiles/grand.pmtiles", "bytes=0-");
    ASSERT_EQ(r.statut, 206);
    EXPECT_EQ(entete(r, "Content-Range"),
              "bytes 0-" + std::to_string(plage_pelmun_maximale - 1) + "/" + std::to_string(taille));
    EXPECT_EQ(std::get<Octets>(r.corps).size(), plage_pelmun_maximale);
    // Without a range the file is handed over open, never loaded.
    ReponseSchema entier = servir("/tuiles/grand.pmtiles");
    ASSERT_TRUE(std::holds_alternative<FichierOuvert>(entier.corps));
    EXPECT_EQ(std::get<FichierOuvert>(entier.corps).taille, taille);
}

TEST_F(Pelmun, PathsAreDecodedAndKeptUnderTheMapFolder) {
    struct Cas {
        const char* chemin;
        int statut;
        const char* type;
    } cas[] = {
        {"/style/fonts/Noto%20Sans%20Regular/0-255.pbf", 200, "application/x-protobuf"},
        {"/a/./b", 200, "application/octet-stream"},
        {"/a//b", 200, "application/octet-stream"},
        {"/a%2Fb", 200, "application/octet-stream"},
        {"/A.PNG", 200, "application/octet-stream"},
        {"/.pbf", 200, "application/octet-stream"},
        {"/vide.json", 200, "application/json"},
        {"/tuiles/%2E%2E/x", 403, nullptr},
        {"/a/../b", 403, nullptr},
        {"/./a", 403, nullptr},
        {"/%2Fetc/passwd", 403, nullptr},
        {"/../secret.txt", 403, nullptr},
        {"/absent.png", 404, nullptr},
        {"/a/b/", 404, nullptr},
        {"/a%00b", 404, nullptr},
        {"/", 500, nullptr},
        {"", 500, nullptr},
        {"/tuiles", 500, nullptr},
    };
    for (const Cas& c : cas) {
        ReponseSchema r = servir(c.chemin);
        EXPECT_EQ(r.statut, c.statut) << c.chemin;
        if (c.type) EXPECT_EQ(entete(r, "Content-Type"), c.type) << c.chemin;
        else {
            EXPECT_EQ(r.entetes, (Entetes{{"Access-Control-Allow-Origin", "*"}})) << c.chemin;
            EXPECT_EQ(corps(r), "") << c.chemin;
        }
    }
}

TEST_F(Pelmun, ALinkLeadingOutOfTheMapFolderIsRefused) {
    fs::create_symlink(dossier / "secret.txt", dossier / "carte/fuite.json");
    fs::create_directory_symlink(dossier.chemin(), dossier / "carte/dehors");
    EXPECT_EQ(servir("/fuite.json").statut, 403);
    EXPECT_EQ(servir("/dehors/secret.txt", "bytes=0-3").statut, 403);
    // A link that stays inside is served.
    fs::create_symlink(dossier / "carte/a/b", dossier / "carte/lien-b");
    ReponseSchema r = servir("/lien-b");
    EXPECT_EQ(r.statut, 200);
    EXPECT_EQ(corps(r), "ab");
}

}  // namespace
}  // namespace tarvik::app
