// An outgoing offer's offre.json and the sharing settings' reglages.json as
// they sit on disk. An offer that reads comes back the same once written
// again, and is listed exactly when its contenu has the size it states;
// settings always read (the defaults at worst) and read back the same.
#include "app/partage/etat_partage.h"
#include "moteur/commun/erreur.h"
#include "moteur/commun/json_strict.h"
#include "tests/fuzz/fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
    using namespace tarvik;
    using namespace tarvik::app;
    const auto octets = fuzz::octets(donnees, taille);

    const fs::path partage = fuzz::dossier_prive() / "partage";
    const fs::path dossier = partage / "envois" / "0123456789abcdef";
    fs::create_directories(dossier);
    fuzz::ecrire("partage/reglages.json", octets);
    const ReglagesPartage lus = lire_reglages_partage(partage);
    if (reglages_depuis_json(lire_json_strict(reglages_en_json(lus).dump())) != lus) fuzz::defaut("réglages relus autres");

    fuzz::ecrire("partage/envois/0123456789abcdef/offre.json", octets);
    std::optional<OffreLocale> offre;
    try {
        offre = lire_offre_locale_json(fuzz::texte(donnees, taille));
    } catch (const Erreur& e) {
        fuzz::verifier_refus(e);
    }
    // A contenu of the stated size when that is small, else of one byte.
    const std::uint64_t voulu = offre && offre->octets <= 64 ? offre->octets : 1;
    fuzz::ecrire("partage/envois/0123456789abcdef/contenu", radio::Octets(voulu, 0x55));
    const auto liste = lister_offres_locales(partage);
    if (!offre) {
        if (!liste.empty()) fuzz::defaut("une offre illisible est listée");
        return 0;
    }
    if (lire_offre_locale_json(ecrire_offre_locale_json(*offre)) != *offre) fuzz::defaut("offre relue autre");
    const bool entiere = offre->octets == voulu;
    if (liste.size() != (entiere ? 1u : 0u)) fuzz::defaut("liste sans rapport avec la taille du contenu");
    if (entiere && (static_cast<const OffreLocale&>(liste[0]) != *offre || liste[0].contenu != dossier / "contenu"))
        fuzz::defaut("offre listée autre que lue");
    return 0;
}
