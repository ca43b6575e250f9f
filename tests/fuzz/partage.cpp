// The sharing folder's readers of bytes from disk or from another device:
// reglages.json, an offer's offre.json, and identifiers turned into folder
// names. A name that comes out is a plain name that cleans to itself;
// settings that read, written again, read back the same.
#include "app/partage/etat_partage.h"
#include "moteur/commun/erreur.h"
#include "moteur/commun/json_strict.h"
#include "moteur/commun/texte.h"
#include "tests/fuzz/fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
    using namespace tarvik;
    using namespace tarvik::app;
    const std::string_view t = fuzz::texte(donnees, taille);

    const fs::path dossier = fuzz::dossier_prive() / "partage";
    fs::create_directories(dossier);
    fuzz::ecrire("partage/reglages.json", fuzz::octets(donnees, taille));
    const ReglagesPartage lus = lire_reglages_partage(dossier);
    if (reglages_depuis_json(lire_json_strict(reglages_en_json(lus).dump())) != lus)
        fuzz::defaut("réglages relus autres");

    try {
        (void)lire_offre_envoyee(t);
    } catch (const Erreur& e) {
        fuzz::verifier_refus(e);
    }

    if (const auto nom = nom_dossier_partage(t)) {
        if (nom->empty() || nom->front() == '.' || nom->find_first_of("/\\") != std::string::npos)
            fuzz::defaut("nom de dossier dangereux");
        for (const char c : *nom)
            if (static_cast<unsigned char>(c) < 32 || c == 127) fuzz::defaut("caractère de contrôle gardé");
        if (nombre_caracteres(*nom) > 100) fuzz::defaut("nom trop long");
        if (est_utf8_valide(t) && !est_utf8_valide(*nom)) fuzz::defaut("UTF-8 coupé");
        if (nom_dossier_partage(*nom) != nom) fuzz::defaut("nom qui change au second nettoyage");
    }
    return 0;
}
