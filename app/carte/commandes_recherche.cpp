// Commands that find an address or a place while the user types, and that
// put words on a position. The searches live in moteur/carte; here only the
// household's territory is read, under the household lock and no longer.
#include "app/chemins/chemins.h"
#include "app/commandes/toutes.h"
#include "app/foyer/acces_foyer.h"
#include "moteur/assistant/fiche_textes.h"
#include "moteur/carte/adresses.h"
#include "moteur/carte/description.h"
#include "moteur/carte/lieux.h"
#include "moteur/foyer/reglages.h"

namespace tarvik::app {

namespace {

foyer::Territoire territoire_reglage(const ContexteCommande& c) {
    const auto valeur = sous_verrou_foyer(c, [](base::Connexion& cx) { return foyer::lire_reglage(cx, "territoire"); });
    return (valeur ? foyer::territoire_depuis_texte(*valeur) : std::nullopt).value_or(foyer::Territoire::france);
}

}  // namespace

void enregistrer_commandes_recherche_carte(RegistreCommandes& registre) {
    registre.enregistrer("rechercher_adresses", Mode::asynchrone, [](const ContexteCommande& c) -> Resultat {
        const auto texte = c.arguments.requis<std::string>("texte");
        const auto territoire =
            sous_verrou_foyer(c, [](base::Connexion& cx) { return assistant::territoire_du_foyer(cx); });
        const auto chemins = c.etat<Chemins>("chemins");
        nlohmann::ordered_json liste = nlohmann::ordered_json::array();
        for (const auto& a : carte::rechercher_adresses(chemins->donnees, territoire.pays, territoire.subdivision, texte))
            liste.push_back(carte::adresse_en_json(a));
        return liste;
    });

    registre.enregistrer("rechercher_lieux", Mode::asynchrone, [](const ContexteCommande& c) -> Resultat {
        const auto texte = c.arguments.requis<std::string>("texte");
        nlohmann::ordered_json liste = nlohmann::ordered_json::array();
        // Nothing to look for reads neither the settings nor any file.
        if (carte::mots_lieux(texte).empty()) return liste;
        const auto territoire = territoire_reglage(c);
        const auto chemins = c.etat<Chemins>("chemins");
        for (const auto& l : carte::rechercher_lieux(chemins->donnees, territoire, texte))
            liste.push_back(carte::lieu_en_json(l));
        return liste;
    });

    // Answers even with no pack and no readable setting: France then.
    registre.enregistrer("decrire_position", Mode::asynchrone, [](const ContexteCommande& c) -> Resultat {
        const auto lat = c.arguments.requis<double>("lat");
        const auto lon = c.arguments.requis<double>("lon");
        const auto chemins = c.etat<Chemins>("chemins");
        foyer::Territoire territoire = foyer::Territoire::france;
        try {
            territoire = territoire_reglage(c);
        } catch (const Erreur&) {
        }
        return carte::description_en_json(carte::decrire_position(chemins->donnees, territoire, lat, lon));
    });
}

}  // namespace tarvik::app
