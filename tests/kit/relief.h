// Elevation tiles of the tests, written by GDAL's own SRTM writer from a
// grid made by a script under tests/donnees/preparation, and GDAL's reading
// of a point to check ours against.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "moteur/carte/relief.h"
#include "tests/kit/chemins.h"

namespace tarvik::test {

// The tile of cell (lat, lon) under `dossier_relief`; `options` are the
// script's offset and "vides" (see creer_relief.py).
inline std::filesystem::path tuile_gdal(const std::filesystem::path& dossier_relief, int lat, int lon,
                                        const std::string& options = "") {
    const auto tuile = carte::chemin_tuile_relief(dossier_relief, lat, lon, "hgt");
    const auto grille = tuile.string() + ".asc";
    std::filesystem::create_directories(tuile.parent_path());
    const std::string commande = "/usr/bin/python3 '" + tarvik::test::donnees_test() + "/preparation/creer_relief.py' '" + grille +
                                 "' " + std::to_string(lat) + " " + std::to_string(lon) + " 1201 " + options +
                                 " && gdal_translate -q -a_srs EPSG:4326 -ot Int16 -of SRTMHGT '" + grille + "' '" +
                                 tuile.string() + "' && rm -f '" + grille + "' '" + tuile.string() + ".aux.xml'";
    EXPECT_EQ(std::system(commande.c_str()), 0) << commande;
    return tuile;
}

// gdallocationinfo's value of the sample nearest (lat, lon).
inline double altitude_gdal(const std::filesystem::path& tuile, double lat, double lon) {
    char arguments[64];
    std::snprintf(arguments, sizeof arguments, " %.10f %.10f", lon, lat);
    const std::string commande = "gdallocationinfo -valonly -wgs84 '" + tuile.string() + "'" + arguments;
    std::unique_ptr<FILE, int (*)(FILE*)> flux(popen(commande.c_str(), "r"), pclose);
    std::string texte;
    char tampon[128];
    while (flux && std::fgets(tampon, sizeof tampon, flux.get())) texte += tampon;
    EXPECT_FALSE(texte.empty()) << commande;
    return texte.empty() ? 0 : std::stod(texte);
}

}  // namespace tarvik::test
