// A device link as pasted or scanned, and an invitation's bytes as a pairing
// answer brings them: a refusal in one line, or an invitation whose written
// form reads back the same.
#include "app/appareils_lies/charge.h"
#include "moteur/commun/fichiers.h"
#include "tests/fuzz/fuzz.h"

namespace {

void relire(const tarvik::app::Charge& c) {
    using namespace tarvik;
    try {
        if (c.role == app::RoleInvitation::foyer) (void)app::lire_cle_foyer(c);
        const std::string json = app::ecrire_charge(c);
        if (app::ecrire_charge(app::lire_charge(octets_de(json))) != json) fuzz::defaut("une invitation écrite se relit autrement");
        if (app::ecrire_charge(app::lire_lien_liaison(app::lien_liaison(c, "https://tarvik.exemple"), "https://tarvik.exemple")) != json)
            fuzz::defaut("un lien écrit se relit autrement");
    } catch (const Erreur&) {
        fuzz::defaut("une invitation écrite est refusée");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
    using namespace tarvik;
    // The first byte chooses the reader: the link, or the invitation's bytes.
    if (taille == 0) return 0;
    const bool lien = donnees[0] & 1;
    const std::span<const std::uint8_t> reste(donnees + 1, taille - 1);
    try {
        const app::Charge c = lien ? app::lire_lien_liaison(fuzz::texte(reste.data(), reste.size()), "https://tarvik.exemple")
                                   : app::lire_charge(reste);
        if (c.de.size() > 4 * 40) fuzz::defaut("nom de l'appareil trop long");
        if (c.role == app::RoleInvitation::groupe && (c.foyer || !c.groupe)) fuzz::defaut("invitation au groupe mal formée");
        relire(c);
    } catch (const Erreur& e) {
        fuzz::verifier_refus(e);
    }
    return 0;
}
