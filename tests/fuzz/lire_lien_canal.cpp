// A channel link as pasted or scanned: a refusal in one line, or a channel
// within the household limits whose written link reads back the same.
#include "radio/meshtastic/liens_canal.h"
#include "tests/fuzz/fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
    using namespace tarvik;
    namespace m = tarvik::radio::meshtastic;
    m::CanalPrive canal;
    try {
        canal = m::lire_lien_canal(fuzz::texte(donnees, taille));
    } catch (const Erreur& e) {
        fuzz::verifier_refus(e);
        return 0;
    }
    if (canal.nom.empty() || canal.nom.size() > m::nom_canal_max) fuzz::defaut("nom hors limites");
    if (canal.cle.size() != 16 && canal.cle.size() != 32) fuzz::defaut("clé hors limites");
    try {
        if (!(m::lire_lien_canal(m::ecrire_lien_canal(canal)) == canal)) fuzz::defaut("un lien écrit se relit autrement");
    } catch (const Erreur&) {
        fuzz::defaut("un lien écrit est refusé");
    }
    return 0;
}
