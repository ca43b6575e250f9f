// The input WAV of the sound double, whatever its bytes: a refusal is one
// sentence; a file taken is a configuration the blocks can be made of
// (1 to 64 channels, 1 Hz to 384 kHz, a format the double reads).
#include "app/plateforme/audio.h"
#include "moteur/commun/erreur.h"
#include "tests/fuzz/fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
    using namespace tarvik;
    static const auto audio = app::audio_fichiers(fuzz::dossier_prive());
    fuzz::ecrire("entree.wav", fuzz::octets(donnees, taille));
    try {
        const auto micro = audio->entree_par_defaut();
        if (!micro) fuzz::defaut("no input for a file that is there");
        const app::ConfigurationAudio c = micro->configuration_entree();
        if (c.canaux < 1 || c.canaux > 64 || c.frequence < 1 || c.frequence > 384'000) fuzz::defaut("configuration");
    } catch (const Erreur& e) {
        fuzz::verifier_refus(e);
    }
    return 0;
}
