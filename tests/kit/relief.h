// Elevation tiles of the tests, written by GDAL's own SRTM writer from a
// grid made by a script under tests/donnees/preparation, and GDAL's reading
// of a point to check ours against.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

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
    const std::string commande = tarvik::test::programme_python() + " '" + tarvik::test::donnees_test() + "/preparation/creer_relief.py' '" + grille +
                                 "' " + std::to_string(lat) + " " + std::to_string(lon) + " 1201 " + options +
                                 " && gdal_translate -q -a_srs EPSG:4326 -ot Int16 -of SRTMHGT '" + grille + "' '" +
                                 tuile.string() + "' && rm -f '" + grille + "' '" + tuile.string() + ".aux.xml'";
    EXPECT_EQ(std::system(commande.c_str()), 0) << commande;
    return tuile;
}

// The tile of cell (lat, lon) of side 1201 or 3601 holding valeur(row,
// column), written by GDAL's SRTM writer from a raw grid with its header
// (the north-west sample at the cell's corner, steps of 1/(side - 1)).
inline std::filesystem::path tuile_gdal_de(const std::filesystem::path& dossier_relief, int lat, int lon, int cote,
                                           const std::function<std::int16_t(int, int)>& valeur) {
    const auto tuile = carte::chemin_tuile_relief(dossier_relief, lat, lon, "hgt");
    std::filesystem::create_directories(tuile.parent_path());
    const std::string grille = tuile.string() + ".bil", entete = tuile.string() + ".hdr";
    std::vector<char> octets(2 * static_cast<std::size_t>(cote) * cote);
    for (int r = 0; r < cote; ++r)
        for (int c = 0; c < cote; ++c) {
            const auto v = static_cast<std::uint16_t>(valeur(r, c));
            const std::size_t i = 2 * (static_cast<std::size_t>(r) * cote + c);
            octets[i] = static_cast<char>(v >> 8), octets[i + 1] = static_cast<char>(v & 0xFF);
        }
    std::ofstream(grille, std::ios::binary).write(octets.data(), static_cast<std::streamsize>(octets.size()));
    char texte[512];
    std::snprintf(texte, sizeof texte,
                  "BYTEORDER M\nLAYOUT BIL\nNROWS %d\nNCOLS %d\nNBANDS 1\nNBITS 16\nPIXELTYPE SIGNEDINT\n"
                  "ULXMAP %.12f\nULYMAP %.12f\nXDIM %.15f\nYDIM %.15f\nNODATA -32768\n",
                  cote, cote, static_cast<double>(lon), lat + 1.0, 1.0 / (cote - 1), 1.0 / (cote - 1));
    std::ofstream(entete) << texte;
    const std::string commande = "gdal_translate -q -a_srs EPSG:4326 -of SRTMHGT '" + grille + "' '" + tuile.string() +
                                 "' && rm -f '" + grille + "' '" + entete + "' '" + tuile.string() + ".aux.xml'";
    EXPECT_EQ(std::system(commande.c_str()), 0) << commande;
    return tuile;
}

// gdallocationinfo's values at many (lat, lon) points, in one run.
inline std::vector<double> altitudes_gdal(const std::filesystem::path& tuile,
                                          const std::vector<std::pair<double, double>>& points) {
    const auto entree = tuile.string() + ".points";
    {
        std::ofstream f(entree);
        for (const auto& [lat, lon] : points) {
            char ligne[64];
            std::snprintf(ligne, sizeof ligne, "%.12f %.12f\n", lon, lat);
            f << ligne;
        }
    }
    const std::string commande = "gdallocationinfo -valonly -wgs84 '" + tuile.string() + "' < '" + entree + "'";
    std::unique_ptr<FILE, int (*)(FILE*)> flux(popen(commande.c_str(), "r"), pclose);
    std::string texte;
    char tampon[256];
    while (flux && std::fgets(tampon, sizeof tampon, flux.get())) texte += tampon;
    std::filesystem::remove(entree);
    std::vector<double> valeurs;
    std::istringstream lignes(texte);
    for (double v; lignes >> v;) valeurs.push_back(v);
    EXPECT_EQ(valeurs.size(), points.size()) << commande;
    return valeurs;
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
