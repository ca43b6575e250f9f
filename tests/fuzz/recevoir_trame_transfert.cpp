// What a peer of a file transfer sends, under a fixed key. The first byte
// chooses: 0, the rest is the stream as it comes off the socket, read block
// after block; otherwise the rest is one block's plaintext, sealed here
// under the first counter so that the reader gets past the tag. Either a
// refusal in one line, or a frame that, sealed again, reads back the same.
#include "radio/reseau/transfert.h"
#include "tests/fuzz/fuzz.h"

namespace {

using namespace tarvik;
using radio::reseau::SessionChiffree;

SessionChiffree session_sur(radio::Octets entree) {
    SessionChiffree s;
    s.cle_envoi = fuzz::cle_fixe();
    s.cle_reception = s.cle_envoi;
    s.flux = std::make_unique<radio::reseau::FluxMemoire>(std::move(entree));
    return s;
}

radio::Octets sortie(SessionChiffree& s) { return static_cast<radio::reseau::FluxMemoire&>(*s.flux).sortie; }

void verifier_relecture(const radio::reseau::TrameTransfert& trame) {
    SessionChiffree ecrite = session_sur({});
    radio::reseau::ecrire_bloc_chiffre(ecrite, radio::reseau::encoder_trame_transfert(trame));
    SessionChiffree relue = session_sur(sortie(ecrite));
    try {
        if (!(radio::reseau::recevoir_trame_transfert(relue) == trame)) fuzz::defaut("une trame relue diffère");
    } catch (const Erreur&) {
        fuzz::defaut("une trame écrite est refusée");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
    if (taille == 0) return 0;
    const auto reste = fuzz::octets(donnees + 1, taille - 1);
    radio::Octets flux(reste.begin(), reste.end());
    if (donnees[0] != 0) {
        // A plaintext beyond one block is cut to the largest one.
        if (flux.size() > radio::reseau::longueur_max_bloc - 16) flux.resize(radio::reseau::longueur_max_bloc - 16);
        SessionChiffree scelle = session_sur({});
        radio::reseau::ecrire_bloc_chiffre(scelle, flux);
        flux = sortie(scelle);
    }
    SessionChiffree session = session_sur(std::move(flux));
    for (;;) {
        radio::reseau::TrameTransfert trame;
        try {
            trame = radio::reseau::recevoir_trame_transfert(session);
        } catch (const radio::reseau::ErreurBloc& e) {
            fuzz::verifier_refus(e);
            return 0;
        } catch (const Erreur& e) {
            // A decoding refusal, or the peer's own failure as it wrote it
            // (empty, lines and all): UTF-8 either way.
            if (!est_utf8_valide(e.what())) fuzz::defaut("un refus n'est pas UTF-8");
            return 0;
        }
        if (std::holds_alternative<radio::reseau::trame::Erreur>(trame)) fuzz::defaut("une trame Erreur rendue comme trame");
        verifier_relecture(trame);
    }
}
