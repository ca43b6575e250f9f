// Radio payload bytes as another station sends them: either a refusal in
// one line, or a message that, written again, reads back the same, and
// whose bytes then stay the same.
#include "tests/fuzz/commun_radio.h"
#include "tests/fuzz/fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
    using namespace tarvik;
    radio::MessageAir message;
    try {
        message = radio::decoder_message_radio(fuzz::octets(donnees, taille));
    } catch (const Erreur& e) {
        fuzz::verifier_refus(e);
        return 0;
    }
    const radio::Octets octets = radio::encoder_message_radio(message);
    radio::MessageAir relu;
    try {
        relu = radio::decoder_message_radio(octets);
    } catch (const Erreur&) {
        fuzz::defaut("un message écrit par l'encodeur est refusé");
    }
    if (!(relu == fuzz::message_reecrit(message))) fuzz::defaut("un message relu diffère de celui écrit");
    if (radio::encoder_message_radio(relu) != octets) fuzz::defaut("un message réécrit change d'octets");
    return 0;
}
