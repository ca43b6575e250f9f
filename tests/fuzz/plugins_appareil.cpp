// The device plugins' commands on the page's arguments: the first line
// names the plugin and command ("terrain|ouvrir_lien"), the rest is the
// JSON body. Desktop doubles stand in for the browser, file manager and views.
#include "app/plateforme/ouverture_enregistreuse.h"
#include "app/plateforme/vues_enregistreuses.h"
#include "plugins/systeme/systeme.h"
#include "plugins/terrain/terrain.h"
#include "tests/fuzz/fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
    using namespace tarvik;
    using namespace tarvik::app;
    const auto [nom, corps] = fuzz::couper(fuzz::texte(donnees, taille), '\n');
    const auto [plugin, commande] = fuzz::couper(nom, '|');
    const bool terrain = plugin == "terrain" && est_commande_terrain(commande);
    if (!terrain && !(plugin == "systeme" && est_commande_systeme(commande))) return 0;
    auto ouverture = std::make_shared<OuvertureEnregistreuse>();
    auto vues = std::make_shared<VuesEnregistreuses>();
    static const fs::path exports = [] {
        fs::create_directories(fuzz::dossier_prive() / "exports");
        fuzz::ecrire("exports/plan.txt", {});
        return fuzz::dossier_prive() / "exports";
    }();
    try {
        const Arguments arguments(Corps::depuis_json(corps), "plugin:" + std::string(nom));
        if (terrain) executer_commande_terrain(commande, arguments, "main", {ouverture, vues});
        else executer_commande_systeme(commande, arguments, "main", {ouverture, vues, [] { return exports; }});
    } catch (const Erreur& e) {
        // The one sentence that echoes the page's path as it was sent.
        const std::string t = e.what();
        if (!(t.starts_with("« ") && t.ends_with(" » est introuvable."))) fuzz::verifier_refus(e, 1 << 20);
    }
    for (const std::string& a : ouverture->adresses())
        if (!adresse_https_acceptee(a) || a.find_first_of(" \t\r\n\v\f") != std::string::npos)
            fuzz::defaut("adresse ouverte sans être une page https sans espace");
    for (const fs::path& f : ouverture->fichiers())
        if (f.parent_path() != fs::canonical(exports)) fuzz::defaut("fichier montré hors du dossier des exports");
    if (const auto z = vues->zoom(); z && (*z < 0.8 || *z > 2.0)) fuzz::defaut("zoom hors de 0,8 à 2");
    return 0;
}
