// The radio log as a damaged disk or another program may leave it: each
// line either refused or read into an entry that, written again, reads back
// the same; the whole text read line by line keeps only such entries.
#include "app/ecoute/transmission.h"
#include "tests/fuzz/fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
    using namespace tarvik;
    const std::string_view texte = fuzz::texte(donnees, taille);
    const auto une = app::lire_ligne_transcription(texte);
    if (une) {
        std::string ligne;
        app::ecrire_ligne_transcription(*une, ligne);
        const auto relue = app::lire_ligne_transcription(ligne);
        if (!relue || !(*relue == *une)) fuzz::defaut("une entrée réécrite ne se relit pas à l'identique");
    }
    for (const app::Transmission& t : app::lire_lignes_transcription(texte)) {
        std::string ligne;
        app::ecrire_ligne_transcription(t, ligne);
        if (ligne.find('\n') != std::string::npos) fuzz::defaut("une entrée tient sur plus d'une ligne");
        (void)app::transmission_en_json(t).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    }
    return 0;
}
