// The bytes of a GPS receiver's serial line, cut into lines and read as
// NMEA sentences: never a crash, a fix only within range, and the same
// sentences whatever the size of the reads.
//
// Input: one byte that seeds the read sizes, then the stream.
#include <cmath>

#include "app/carte/nmea.h"
#include "tests/fuzz/fuzz.h"

namespace {

void verifier_fix_nmea(const tarvik::app::PhraseNmea& p) {
    if (!p.fix) return;
    if (!p.valide) tarvik::fuzz::defaut("un fix d'une phrase non valide");
    const auto& f = *p.fix;
    if (!(std::abs(f.latitude) <= 90) || !(std::abs(f.longitude) <= 180)) tarvik::fuzz::defaut("position hors limites");
    for (const auto& v : {f.altitude, f.vitesse, f.cap})
        if (v && !std::isfinite(*v)) tarvik::fuzz::defaut("valeur non finie");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
    using namespace tarvik;
    if (taille == 0) return 0;
    std::uint32_t graine = donnees[0] | 1u;
    const std::string_view flux = fuzz::texte(donnees + 1, taille - 1);

    std::vector<std::string> entieres, tranchees;
    app::AssembleurLignesNmea entier;
    entier.recevoir(flux, [&](std::string_view ligne) {
        const auto p = app::lire_phrase_nmea(ligne);
        verifier_fix_nmea(p);
        entieres.emplace_back(ligne);
        return true;
    });
    // Read by slices, a partial line may pass the cap in one slice that a
    // whole read completes: compare only when no line came near the cap.
    bool pres_du_plafond = false;
    app::AssembleurLignesNmea tranches;
    for (std::size_t i = 0; i < flux.size();) {
        graine ^= graine << 13;
        graine ^= graine >> 17;
        graine ^= graine << 5;
        const std::size_t tranche = std::min<std::size_t>(1 + graine % 700, flux.size() - i);
        tranches.recevoir(flux.substr(i, tranche), [&](std::string_view ligne) {
            verifier_fix_nmea(app::lire_phrase_nmea(ligne));
            tranchees.emplace_back(ligne);
            return true;
        });
        i += tranche;
    }
    for (const auto& l : entieres)
        if (l.size() > app::longueur_max_ligne_nmea) pres_du_plafond = true;
    if (!pres_du_plafond && entieres != tranchees) fuzz::defaut("les tranches donnent d'autres lignes");
    return 0;
}
