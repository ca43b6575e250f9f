// Real picture files for tests, drawn at test time by Debian's ImageMagick
// (installed by scripts/installer): no committed binaries, and bytes that
// a tool nobody here wrote considers a JPEG, a PNG or a WebP file.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "moteur/commun/fichiers.h"
#include "tests/kit/kit.h"
#include "tests/kit/outils_externes.h"

namespace tarvik::test {

// The Debian binary, not whatever an earlier PATH entry calls convert.
inline constexpr const char* convert_imagemagick = "/usr/bin/convert";

// A small picture in the format of `extension` ("jpg", "png", "webp", "gif", "bmp"...).
inline std::vector<std::uint8_t> image_dessinee(const DossierTemporaire& dossier, const std::string& extension,
                                                const std::string& taille = "16x12") {
    const auto chemin = dossier / ("image." + extension);
    const auto sortie = lancer(std::string(convert_imagemagick) + " -size " + taille + " plasma:fractal " +
                               guillemets(chemin.string()) + " 2>&1");
    EXPECT_EQ(sortie.code, 0) << "ImageMagick missing or failing (run scripts/installer): " << sortie.texte;
    return lire_fichier(chemin);
}

// What `file` (libmagic) says the bytes are.
inline std::string type_mime(const DossierTemporaire& dossier, const std::vector<std::uint8_t>& octets) {
    const auto chemin = dossier.ecrire("a-identifier", std::string(octets.begin(), octets.end()));
    auto sortie = lancer("/usr/bin/file -b --mime-type " + guillemets(chemin.string()));
    while (!sortie.texte.empty() && sortie.texte.back() == '\n') sortie.texte.pop_back();
    return sortie.texte;
}

}  // namespace tarvik::test
