// The map's elevation images against GDAL: the PNG decoded by GDAL gives
// back our pixels, and their elevations agree with gdalwarp's bilinear
// reprojection of the same tile onto the same web-map tile.
#include "moteur/carte/images_relief.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>

#include "moteur/commun/fichiers.h"
#include "tests/kit/kit.h"
#include "tests/kit/outils_externes.h"
#include "tests/kit/relief.h"

namespace tarvik::carte {
namespace {

using test::guillemets;

// The height plus 32768 is split in base 256: red takes the 256s, green the units, blue the
// fraction in 256ths. So 4807.25 becomes 37575.25 = 146 × 256 + 199 + 64/256. A missing height
// gets the colour of 0 m, so the image alone can't tell the two apart. Heights below -32768 stop
// at black, and the high end stops at blue 253, where 32767.999 would otherwise give 255.
TEST(ImagesRelief, CouleursTerrarium) {
    struct Cas {
        std::optional<double> hauteur;
        std::array<std::uint8_t, 3> couleur;
    };
    for (const Cas& k : {Cas{std::nullopt, {128, 0, 0}}, Cas{0.0, {128, 0, 0}}, Cas{100.5, {128, 100, 128}},
                         Cas{-10.0, {127, 246, 0}}, Cas{33000.0, {255, 255, 253}}, Cas{32767.999, {255, 255, 253}},
                         Cas{-32768.0, {0, 0, 0}}, Cas{-40000.0, {0, 0, 0}}, Cas{4807.25, {146, 199, 64}}})
        EXPECT_EQ(couleur_terrarium(k.hauteur), k.couleur) << (k.hauteur ? *k.hauteur : -1);
}

// The chunk types of a PNG, in order, after checking the signature.
std::vector<std::string> morceaux_png(const std::vector<std::uint8_t>& png) {
    static const std::uint8_t signature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
    // EXPECT rather than ASSERT: a fatal assertion returns without a value, which a function
    // returning a vector can't do.
    EXPECT_GE(png.size(), 8u);
    EXPECT_EQ(std::memcmp(png.data(), signature, 8), 0);
    std::vector<std::string> types;
    // A chunk is a 4-byte length, a 4-byte type, the data and a 4-byte CRC. The length counts the
    // data alone, hence the 12 added to reach the next chunk. An IEND without data takes exactly
    // 12 bytes, and the bound still lets it in.
    for (std::size_t i = 8; i + 12 <= png.size();) {
        const std::uint32_t longueur = png[i] << 24 | png[i + 1] << 16 | png[i + 2] << 8 | png[i + 3];
        types.emplace_back(reinterpret_cast<const char*>(&png[i + 4]), 4);
        i += 12 + longueur;
    }
    return types;
}

struct Limites {
    double xmin, ymin, xmax, ymax;
};
// Edges in EPSG:3857 metres, as gdalwarp's -te takes them. Rows count from the north, so the top
// of row y is origine - y × taille and ymin comes from y + 1.
Limites limites_mercator(const TuileCarte& t) {
    const double origine = 3.14159265358979323846 * 6378137, taille = 2 * origine / std::ldexp(1.0, t.z);
    return {-origine + t.x * taille, origine - (t.y + 1) * taille, -origine + (t.x + 1) * taille, origine - t.y * taille};
}

TEST(ImagesRelief, AccordAvecGdal) {
    test::DossierTemporaire dossier;
    const auto relief_dossier = dossier / "carte/relief";
    // Smooth but steep: heights change by up to about 7 m from one row to the next (1100 / 160),
    // so sampling half a row off would exceed the 1 m tolerance below. The surface also dips under
    // 0 m, to about -200 m near row 754, column 0.
    const auto hgt = test::tuile_gdal_de(relief_dossier, 46, 2, 1201, [](int r, int c) {
        return static_cast<std::int16_t>(std::lround(900 + 1100 * std::sin(r / 160.0) * std::cos(c / 230.0) - c / 4.0));
    });
    Relief relief(relief_dossier);
    const auto colonne_tuile = [](double lon, int z) { return static_cast<std::uint32_t>((lon + 180) / 360 * (1 << z)); };
    const auto ligne_tuile = [](double lat, int z) {
        const double phi = lat * 3.14159265358979323846 / 180;
        return static_cast<std::uint32_t>((1 - std::asinh(std::tan(phi)) / 3.14159265358979323846) / 2 * (1 << z));
    };
    // Inside the cell at zoom 12; at zoom 10 across its eastern edge (3°).
    const TuileCarte tuiles[] = {{12, colonne_tuile(2.5, 12), ligne_tuile(46.5, 12)},
                                 {10, colonne_tuile(3.0, 10), ligne_tuile(46.5, 10)}};
    for (const auto& t : tuiles) {
        const std::string nom = std::to_string(t.z) + "-" + std::to_string(t.x) + "-" + std::to_string(t.y);
        const auto reponse = tuile_relief_png(
            "/" + std::to_string(t.z) + "/" + std::to_string(t.x) + "/" + std::to_string(t.y) + ".png", relief);
        ASSERT_EQ(reponse.statut, 200) << nom;
        EXPECT_EQ(morceaux_png(reponse.corps), (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));
        // IHDR: 256 × 256, depth 8, RGB, compression, filter and interlace 0.
        const std::uint8_t ihdr[13] = {0, 0, 1, 0, 0, 0, 1, 0, 8, 2, 0, 0, 0};
        // Offset 16 skips the 8-byte signature, then the length and type of the first chunk.
        EXPECT_EQ(std::memcmp(reponse.corps.data() + 16, ihdr, 13), 0) << nom;

        const auto png = dossier / (nom + ".png"), rvb = dossier / (nom + ".rvb"), ref = dossier / (nom + ".ref");
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // before GDAL opens it.
        std::ofstream(png, std::ios::binary)
            .write(reinterpret_cast<const char*>(reponse.corps.data()), static_cast<std::streamsize>(reponse.corps.size()));
        const auto b = limites_mercator(t);
        char te[160];
        std::snprintf(te, sizeof te, "%.6f %.6f %.6f %.6f", b.xmin, b.ymin, b.xmax, b.ymax);
        // ENVI keeps its header in a separate file, so both outputs are raw samples that can be
        // indexed directly. -te and -ts put the reference on the pixel grid of our tile, and 2>&1
        // brings GDAL's errors into r.texte.
        const auto r = test::lancer("gdal_translate -q -of ENVI -co INTERLEAVE=BSQ " + guillemets(png.string()) + " " + guillemets(rvb.string()) +
                                    " && gdalwarp -q -t_srs EPSG:3857 -te " + te +
                                    " -ts 256 256 -r bilinear -ot Float32 -dstnodata -99999 -of ENVI " +
                                    guillemets(hgt.string()) + " " + guillemets(ref.string()) + " 2>&1");
        ASSERT_EQ(r.code, 0) << r.texte;
        const auto decode = lire_fichier(rvb);  // one band after the other
        const auto brut = lire_fichier(ref);
        ASSERT_EQ(decode.size(), 3u * 256 * 256);
        ASSERT_EQ(brut.size(), 4u * 256 * 256);

        LecteurRelief lecteur(relief);
        const auto pixels = pixels_tuile_relief(lecteur, t);
        ASSERT_TRUE(pixels);
        int compares = 0, hors = 0;
        for (std::size_t i = 0; i < 256 * 256; ++i) {
            // Planar against interleaved: the green of pixel i is decode[65536 + i] on one side
            // and (*pixels)[3 * i + 1] on the other. PNG is lossless, so they must be equal.
            for (std::size_t k = 0; k < 3; ++k) ASSERT_EQ(decode[k * 256 * 256 + i], (*pixels)[3 * i + k]) << nom << " " << i;
            const double h = decode[i] * 256.0 + decode[256 * 256 + i] + decode[2 * 256 * 256 + i] / 256.0 - 32768;
            float attendu;
            std::memcpy(&attendu, &brut[4 * i], 4);
            // Longitude of the pixel's centre, hence the 0.5. In the zoom 10 tile, column 520, 3°
            // falls 136.53 pixels from the left: pixel column 136 (centre 136.5) is still
            // compared, 137 is outside.
            const double lon = (t.x + (i % 256 + 0.5) / 256) / (1 << t.z) * 360 - 180;
            if (lon >= 3.0) {
                // Past the cell: no relief, drawn as 0 m.
                EXPECT_EQ(h, 0.0) << nom << " " << i;
                ++hors;
                continue;
            }
            ASSERT_NE(attendu, -99999.0f) << nom << " " << i;
            EXPECT_NEAR(h, attendu, 1.0) << nom << " " << i;
            ++compares;
        }
        // Keeps the test from passing with nearly everything skipped. At zoom 10, 137 pixel
        // columns are compared and 119 fall outside.
        EXPECT_GT(compares, 256 * 100) << nom;
        if (t.z == 10) {
            EXPECT_GT(hors, 256 * 100);
        }
    }
}

// An empty .mer file is enough to make a cell sea: its tile is a normal image at 0 m, whereas a
// tile over cells without files is a 404.
TEST(ImagesRelief, MerSeuleOuRien) {
    test::DossierTemporaire dossier;
    const auto relief_dossier = dossier / "carte/relief";
    dossier.ecrire("carte/relief/N43/N43E007.mer", "");
    Relief relief(relief_dossier);
    // 10/532/374 lies inside N43E007; 10/527/370 over cells without files.
    const auto mer = tuile_relief_png("/10/532/374.png", relief);
    ASSERT_EQ(mer.statut, 200);
    LecteurRelief lecteur(relief);
    const auto pixels = pixels_tuile_relief(lecteur, {10, 532, 374});
    ASSERT_TRUE(pixels);
    for (std::size_t i = 0; i < pixels->size(); i += 3)
        ASSERT_EQ((std::array{(*pixels)[i], (*pixels)[i + 1], (*pixels)[i + 2]}), (std::array<std::uint8_t, 3>{128, 0, 0}));
    EXPECT_EQ(mer.corps, encoder_png_rgb(*pixels, 256, 256));
    const auto rien = tuile_relief_png("/10/527/370.png", relief);
    EXPECT_EQ(rien.statut, 404);
    EXPECT_TRUE(rien.corps.empty());
    // The whole header list is compared, so a 404 that gained another header would fail here.
    EXPECT_EQ(rien.entetes, (decltype(rien.entetes){{"Access-Control-Allow-Origin", "*"}}));
}

}  // namespace
}  // namespace tarvik::carte
