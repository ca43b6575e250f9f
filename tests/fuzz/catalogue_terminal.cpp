// A terminal's answer to Catalogue, as any holder of the group key may
// send it, merged into the transfer list as the polling does: each file
// offer for all or for this node gives one transfer of a safe name, seen
// twice it gives none more, and nothing else is added.
#include <set>

#include "app/partage/offres_reseau.h"
#include "radio/reseau/noms_fichier.h"
#include "tests/fuzz/fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
    using namespace tarvik;
    namespace rr = radio::reseau;
    if (taille == 0) return 0;
    // The first byte picks the settings; the rest is the frame.
    const app::ReglagesPartage reglages{static_cast<std::uint64_t>(donnees[0] & 0x7F), (donnees[0] & 0x80) != 0};
    rr::TrameTransfert trame;
    try {
        trame = rr::decoder_trame_transfert(fuzz::octets(donnees + 1, taille - 1));
    } catch (const Erreur& e) {
        fuzz::verifier_refus(e);
        return 0;
    }
    const auto* offres = std::get_if<rr::trame::Offres>(&trame);
    if (!offres) return 0;
    constexpr std::uint32_t propre = 0x1a;
    const app::TerminalEnPortee terminal{"Salon", *rr::AdresseSocket::lire("192.168.1.20:48869"), 0x26};
    app::EtatPartage etat;
    app::ajouter_transferts_offerts(etat, terminal, offres->offres, propre, reglages, 1);

    std::set<std::string> ids;
    for (const rr::Offre& o : offres->offres)
        if (o.genre == rr::GenreOffre::fichier && (o.pour == app::pour_tous || o.pour == propre))
            ids.insert(app::identifiant_transfert_pack(terminal.noeud, o.id));
    if (etat.transferts.size() != ids.size()) fuzz::defaut("une offre donne plus ou moins d'un transfert");
    for (const radio::Transfert& t : etat.transferts) {
        if (!ids.contains(t.id)) fuzz::defaut("un transfert sans offre");
        if (t.nom != rr::nom_de_fichier_sur(t.nom)) fuzz::defaut("un nom de transfert qui n'est pas sûr");
        if (t.etat != "en-attente" && t.etat != "propose") fuzz::defaut("un transfert créé dans un autre état");
        if (t.etat == "en-attente" && (!reglages.reception_auto || t.octets > reglages.limite_mo * 1'000'000))
            fuzz::defaut("un transfert en attente hors de la limite");
    }
    if (app::ajouter_transferts_offerts(etat, terminal, offres->offres, propre, reglages, 2))
        fuzz::defaut("le même catalogue ajoute des transferts");
    return 0;
}
