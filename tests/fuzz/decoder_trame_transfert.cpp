// One transfer frame's plaintext, as any terminal that holds the group key
// may send it: a refusal in one line, or a frame that, written again,
// reads back the same and writes the same bytes once more.
#include "radio/reseau/transfert.h"
#include "tests/fuzz/fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
    using namespace tarvik;
    namespace reseau = radio::reseau;
    reseau::TrameTransfert trame;
    try {
        trame = reseau::decoder_trame_transfert(fuzz::octets(donnees, taille));
    } catch (const Erreur& e) {
        fuzz::verifier_refus(e);
        return 0;
    }
    // Trailing bytes and long varints are not written again: compare the
    // second writing with the first, not with the input.
    const radio::Octets octets = reseau::encoder_trame_transfert(trame);
    reseau::TrameTransfert relue;
    try {
        relue = reseau::decoder_trame_transfert(octets);
    } catch (const Erreur&) {
        fuzz::defaut("une trame écrite par l'encodeur est refusée");
    }
    if (!(relue == trame)) fuzz::defaut("une trame relue diffère de celle écrite");
    if (reseau::encoder_trame_transfert(relue) != octets) fuzz::defaut("une trame réécrite change d'octets");
    if (reseau::forme_debug(trame).empty()) fuzz::defaut("forme de débogage vide");
    return 0;
}
