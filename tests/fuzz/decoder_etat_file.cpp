// FromRadio bytes as a module sends them, read for its transmit queue: a
// refusal in one line, or a queue status that the packet decoder leaves to
// this reader; written again, it reads back the same.
#include "radio/meshtastic/client.h"
#include "tests/fuzz/fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
    using namespace tarvik;
    using namespace tarvik::radio::meshtastic;
    std::optional<EtatFileModule> etat;
    try {
        etat = decoder_etat_file(fuzz::octets(donnees, taille));
    } catch (const Erreur& e) {
        fuzz::verifier_refus(e);
        return 0;
    }
    if (!etat) return 0;
    try {
        if (!std::holds_alternative<Autre>(decoder_depuis_radio(fuzz::octets(donnees, taille))))
            fuzz::defaut("un état de file que le décodeur de paquets prend aussi");
    } catch (const Erreur&) {
        fuzz::defaut("un état de file lu dans des octets que le décodeur refuse");
    }
    radio::Octets file;
    ecrire_champ_varint(file, 1, static_cast<std::uint32_t>(etat->res));
    ecrire_champ_varint(file, 2, etat->libres);
    ecrire_champ_varint(file, 3, etat->longueur);
    radio::Octets depuis;
    ecrire_champ_proto(depuis, 11, file);
    if (decoder_etat_file(depuis) != etat) fuzz::defaut("un état de file réécrit se relit autrement");
    return 0;
}
