// The zone files of an installed road graph, as downloaded packs leave
// them: whatever their bytes, two zones of one network give at most one
// superseded name, and one with the other's stamp is superseded by neither.
#include "moteur/carte/itineraires.h"
#include "tests/fuzz/fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
    using namespace tarvik;
    namespace fs = std::filesystem;
    static const fs::path zones = [] {
        fs::create_directories(fuzz::dossier_prive() / "zones");
        return fuzz::dossier_prive() / "zones";
    }();
    const auto [premiere, seconde] = fuzz::couper(fuzz::texte(donnees, taille), '\0');
    const auto ecrire = [](const char* nom, std::string_view t) {
        fuzz::ecrire(std::string("zones/") + nom, {reinterpret_cast<const std::uint8_t*>(t.data()), t.size()});
    };
    ecrire("a", premiere);
    ecrire("b", seconde);
    const auto perimees = carte::zones_perimees(zones);
    if (perimees.size() > 1) fuzz::defaut("deux zones d'un réseau périmées l'une par l'autre");
    ecrire("b", premiere);
    if (!carte::zones_perimees(zones).empty()) fuzz::defaut("une zone périmée par son propre tampon");
    return 0;
}
