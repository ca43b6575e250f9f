// The files and links the desktop opens the program with: one URL a line,
// as the system passes them, queued then taken as the interface takes them.
#include <vector>

#include "app/commandes/appel.h"
#include "app/ouvertures/ouvertures.h"
#include "moteur/commun/texte.h"
#include "tests/fuzz/fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
    using namespace tarvik;
    using namespace tarvik::app;
    std::vector<std::string> urls;
    std::string_view reste = fuzz::texte(donnees, taille);
    while (!reste.empty()) {
        const auto [url, suite] = fuzz::couper(reste, '\n');
        urls.emplace_back(url);
        if (url.size() == reste.size()) break;
        reste = suite;
    }
    EtatOuvertures etat;
    const std::size_t n = mettre_en_file(etat, urls, "exemple.org");
    if (n > urls.size() || etat.compteur != urls.size()) fuzz::defaut("file d'ouvertures mal comptée");
    const nlohmann::ordered_json pris = prendre_ouvertures(etat);
    if (!texte_json(Resultat(pris))) fuzz::defaut("ouvertures sans texte JSON");
    if (pris.size() != n) fuzz::defaut("ouvertures prises autres que celles mises en file");
    for (const auto& o : pris) {
        // A file shows its name, valid text; a link is ours alone.
        const std::string nom = o["nom"];
        if (!est_utf8_valide(nom)) fuzz::defaut("nom de fichier ouvert non UTF-8");
        const bool lien = o["genre"] == "lien";
        if (lien != o.contains("lien") || lien != nom.empty()) fuzz::defaut("ouverture mal formée");
        if (lien) {
            const std::string l = o["lien"];
            if (!l.starts_with("tarvik:") && !l.starts_with("https://exemple.org/") && !l.starts_with("https://www.exemple.org/"))
                fuzz::defaut("lien d'un autre domaine gardé");
        }
    }
    return 0;
}
