// appareil.json, the device settings, as the program reads it (defaults for
// anything wrong); what it reads, bounded and written again, reads back to
// the same text.
#include "app/appareil/appareil.h"
#include "moteur/commun/fichiers.h"
#include "tests/fuzz/fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
    using namespace tarvik;
    using namespace tarvik::app;
    const ReglagesAppareil lus = lire_reglages_appareil(fuzz::ecrire("appareil.json", fuzz::octets(donnees, taille)));
    const std::string texte = ecrire_reglages_appareil(borner_reglages_appareil(lus));
    const ReglagesAppareil relus = lire_reglages_appareil(fuzz::ecrire("appareil.json", octets_de(texte)));
    if (ecrire_reglages_appareil(relus) != texte) fuzz::defaut("réglages de l'appareil relus autres");
    return 0;
}
