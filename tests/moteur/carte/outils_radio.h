// SPLAT! beside the radio planning tests: its site and model files, its
// terrain files made by its own srtm2sdf from the GDAL-written tile, and
// the runs whose reports the tests read back.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace tarvik::test {

inline std::string sortie_commande(const std::string& commande) {
    std::string texte;
    std::unique_ptr<FILE, int (*)(FILE*)> flux(popen(commande.c_str(), "r"), pclose);
    char tampon[512];
    while (flux && std::fgets(tampon, sizeof tampon, flux.get())) texte += tampon;
    return texte;
}

// A site at (lat, lon east) with its antenna `hauteur_m` above ground;
// SPLAT! takes eastern longitudes as negative degrees west.
inline void ecrire_site_splat(const std::filesystem::path& dossier, const std::string& nom, double lat, double lon,
                              double hauteur_m) {
    char texte[160];
    std::snprintf(texte, sizeof texte, "%s\n%.7f\n%.7f\n%.2f m\n", nom.c_str(), lat, -lon, hauteur_m);
    std::ofstream(dossier / (nom + ".qth")) << texte;
    // The model's parameters, at our frequency; only the area run reads the loss.
    std::ofstream(dossier / (nom + ".lrp")) << "15.000 ; Earth Dielectric Constant\n0.005 ; Earth Conductivity\n"
                                               "301.000 ; Atmospheric Bending Constant\n869.525 ; Frequency in MHz\n"
                                               "5 ; Radio Climate\n1 ; Polarization\n0.50 ; Fraction of situations\n"
                                               "0.50 ; Fraction of time\n";
}

// SPLAT!'s terrain file of a ".hgt" tile, written into `dossier`.
inline bool sdf_splat(const std::filesystem::path& tuile, const std::filesystem::path& dossier) {
    const std::string commande = "cd '" + dossier.string() + "' && srtm2sdf '" + tuile.string() + "' > /dev/null 2>&1";
    return std::system(commande.c_str()) == 0;
}

}  // namespace tarvik::test
