// The sharing folder's readers of bytes from disk or from another device:
// reglages.json, an offer's offre.json, and names turned into file names. A name that comes out is a plain name that cleans to itself;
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
        (void)lire_offre_locale_json(t);
    } catch (const Erreur& e) {
        fuzz::verifier_refus(e);
    }

    {
        const std::string nom = radio::reseau::nom_de_fichier_sur(t);
        if (nom.empty() || nom.front() == '.' || nom.front() == ' ' || nom.back() == ' ' ||
            nom.find_first_of("/\\\"*:<>?|") != std::string::npos)
            fuzz::defaut("nom de fichier dangereux");
        for (const char c : nom)
            if (static_cast<unsigned char>(c) < 32 || c == 127) fuzz::defaut("caractère de contrôle gardé");
        if (nombre_caracteres(nom) > 100) fuzz::defaut("nom trop long");
        if (!est_utf8_valide(nom)) fuzz::defaut("UTF-8 coupé");
        if (radio::reseau::nom_de_fichier_sur(nom) != nom) fuzz::defaut("nom qui change au second nettoyage");
    }
    return 0;
}
