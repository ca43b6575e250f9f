// The device's file of passed voice probes as a damaged disk or another
// program may leave it: the keys read from it, written into a file of their
// own, read back the same.
#include <nlohmann/json.hpp>

#include "app/voix/moteur_tts.h"
#include "tests/fuzz/fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
    using namespace tarvik;
    const auto cles = app::lire_sondes_retenues(fuzz::texte(donnees, taille));
    nlohmann::json j = {{"sondes", nlohmann::json::array()}};
    for (const auto& c : cles) j["sondes"].push_back(nlohmann::json::parse(c));
    if (app::lire_sondes_retenues(j.dump()) != cles) fuzz::defaut("des sondes réécrites ne se relisent pas");
    return 0;
}
