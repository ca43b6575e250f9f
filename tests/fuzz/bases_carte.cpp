// An address or place pack, whatever its bytes, as the searches and the
// point description read it: a refusal is one sentence, never a crash, and
// no answer passes its cap (10 addresses, 15 places).
//
// Input: one byte (even: the bytes are carte/adresses.sqlite, odd:
// carte/lieux.sqlite), then the database file. Seeds: the test packs of
// creer_bases_carte.py, vacuumed to 512-byte pages.
#include <sqlite3.h>

#include <filesystem>

#include "moteur/carte/adresses.h"
#include "moteur/carte/description.h"
#include "moteur/carte/lieux.h"
#include "moteur/commun/erreur.h"
#include "tests/fuzz/fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
    using namespace tarvik;
    namespace fs = std::filesystem;
    if (taille == 0) return 0;
    static const fs::path racine = [] {
        // On a broken full-text index SQLite may grow a buffer to a size
        // read from the file before it finds the damage; left untouched,
        // that costs no memory, but libFuzzer counts the request. The limit
        // (this target's process alone) makes it SQLite's own refusal.
        sqlite3_hard_heap_limit64(std::int64_t{160} << 20);
        fs::create_directories(fuzz::dossier_prive() / "packs/carte");
        return fuzz::dossier_prive() / "packs";
    }();
    const bool adresses = donnees[0] % 2 == 0;
    std::error_code ec;
    fs::remove(racine / "carte/adresses.sqlite", ec);
    fs::remove(racine / "carte/lieux.sqlite", ec);
    fuzz::ecrire(adresses ? "packs/carte/adresses.sqlite" : "packs/carte/lieux.sqlite", fuzz::octets(donnees + 1, taille - 1));
    const auto france = foyer::Territoire::france;
    try {
        if (adresses) {
            if (carte::rechercher_adresses(racine, france, std::nullopt, "12 rue de la paix").size() > 10)
                fuzz::defaut("more than 10 addresses");
        } else if (carte::rechercher_lieux(racine, france, "saint malo").size() > 15) {
            fuzz::defaut("more than 15 places");
        }
    } catch (const Erreur& e) {
        fuzz::verifier_refus(e);
    }
    // The description refuses nothing: a file it cannot read describes nothing.
    carte::description_en_json(carte::decrire_position(racine, france, 45.0025, 5.000001))
        .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return 0;
}
