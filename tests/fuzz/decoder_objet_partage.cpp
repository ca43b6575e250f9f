// Shared objects back to back, as a Wi-Fi frame's list holds them: each
// one decoded is refused in one line or reads back the same once written
// again, and the store that takes them keeps its rules whatever arrives.
#include "radio/magasin_objets.h"
#include "tests/fuzz/commun_radio.h"
#include "tests/fuzz/fuzz.h"

#include <tuple>

// A single reader walks the input while one store lives through the whole run, so later objects
// meet the versions that earlier ones left. Each object makes a round trip through the encoder,
// then goes to the store, whose verdict is compared with one worked out beforehand. The first
// refusal ends the run.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
    using namespace tarvik;
    radio::LecteurOctets lecteur(fuzz::octets(donnees, taille));
    radio::MagasinObjets magasin(0x01020304, 100);
    while (!lecteur.fini()) {
        const std::size_t avant = lecteur.position();
        radio::ObjetPartage objet;
        try {
            objet = radio::decoder_objet_partage(lecteur);
        } catch (const Erreur& e) {
            fuzz::verifier_refus(e);
            return 0;
        }
        // Without progress the loop would decode the same bytes forever.
        if (lecteur.position() <= avant) fuzz::defaut("un objet lu sans avancer");

        radio::Octets octets;
        radio::encoder_objet_partage(objet, octets);
        radio::LecteurOctets relecture(octets);
        radio::ObjetPartage relu;
        try {
            relu = radio::decoder_objet_partage(relecture);
        } catch (const Erreur&) {
            fuzz::defaut("un objet écrit par l'encodeur est refusé");
        }
        // In a back-to-back list, leftover bytes would be taken for the start of the next object.
        if (!relecture.fini()) fuzz::defaut("un objet écrit ne se lit pas en entier");
        if (!(relu == fuzz::objet_reecrit(objet))) fuzz::defaut("un objet relu diffère de celui écrit");

        const std::uint64_t revision_avant = magasin.revision_max();
        const radio::ObjetPartage* stocke = magasin.trouver(objet.id);
        // Revision decides first, then author: over a stored (5, 7), (5, 9) and (6, 1) win, while
        // (5, 7) again or (4, 9) loses. This must be computed before recevoir changes the store.
        const bool attendu = objet.revision <= radio::revision_recue_max &&
                             (!stocke || std::tie(objet.revision, objet.auteur) > std::tie(stocke->revision, stocke->auteur));
        if (magasin.recevoir(objet) != attendu) fuzz::defaut("le magasin prend ou refuse à tort");
        if (magasin.revision_max() < revision_avant) fuzz::defaut("la révision la plus haute a baissé");
        if (magasin.revision_max() > radio::revision_recue_max && revision_avant <= radio::revision_recue_max)
            fuzz::defaut("une révision reçue au-delà de 2^52 a été prise");
        // Looked up again because stocke is null when the id was new.
        if (attendu && !(*magasin.trouver(objet.id) == objet)) fuzz::defaut("l'objet pris n'est pas celui stocké");
    }
    return 0;
}
