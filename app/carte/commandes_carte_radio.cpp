// Commands of the radio map: the shared points, zones and routes listed,
// shared, withdrawn, confirmed and commented, and the user's own map
// elements shared and unshared with their spot. The station's store is
// reached only through PosteCarte; an element's commands hold the
// household-database lock around the station's, never the other way.
#include <string>

#include "app/carte/carte_radio.h"
#include "app/carte/poste_carte.h"
#include "app/commandes/toutes.h"
#include "app/foyer/acces_foyer.h"
#include "moteur/commun/texte.h"
#include "moteur/foyer/elements_carte.h"
#include "moteur/foyer/spots.h"

namespace tarvik::app {

namespace {

using nlohmann::json;

std::uint64_t identifiant(const std::string& texte) { return *foyer::verifier_identifiant_element(texte); }

std::optional<std::uint64_t> remplacement(const std::optional<std::string>& texte) {
    return foyer::verifier_identifiant_element(texte);
}

// Blank or absent: none.
std::optional<std::string> rempli(const std::optional<std::string>& texte) {
    if (!texte || est_blanc(*texte)) return std::nullopt;
    return texte;
}

std::vector<std::array<double, 2>> lire_sommets(const ContexteCommande& c) {
    const auto valeur = c.arguments.requis<json>("sommets");
    const auto refus = [&] {
        return c.arguments.invalide("sommets", "liste de paires [latitude, longitude] attendue",
                                    "list of [latitude, longitude] pairs expected");
    };
    if (!valeur.is_array()) throw refus();
    std::vector<std::array<double, 2>> sommets;
    for (const auto& s : valeur) {
        if (!s.is_array() || s.size() != 2 || !s[0].is_number() || !s[1].is_number()) throw refus();
        sommets.push_back({s[0].get<double>(), s[1].get<double>()});
    }
    return sommets;
}

}  // namespace

void enregistrer_commandes_carte_radio(RegistreCommandes& registre) {
    registre.enregistrer("objets_radio", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        return objets_radio_en_json(c.etat<PosteCarte>("radio")->lister());
    });

    registre.enregistrer("partager_point_radio", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        PointCarte point;
        point.nom = c.arguments.requis<std::string>("nom");
        point.note = c.arguments.requis<std::string>("note");
        point.categorie = c.arguments.requis<std::string>("categorie");
        point.latitude = c.arguments.requis<double>("latitude");
        point.longitude = c.arguments.requis<double>("longitude");
        if (const auto infos = c.arguments.optionnel<json>("infos")) {
            try {
                point.attributs = lire_attributs_objet(*infos);
            } catch (const Erreur& e) {
                throw c.arguments.invalide("infos", e.what(), e.what());
            }
        }
        const auto remplace = remplacement(c.arguments.optionnel<std::string>("remplace"));
        verifier_coordonnees(point.latitude, point.longitude);
        if (est_blanc(point.nom)) throw Erreur("Donnez un nom au point ou à la zone.");
        const auto poste = c.etat<PosteCarte>("radio");
        return json(std::to_string(poste->confier_point(point, remplace)));
    });

    registre.enregistrer("partager_zone_radio", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        const auto nom = c.arguments.requis<std::string>("nom");
        const auto categorie = c.arguments.requis<std::string>("categorie");
        const auto sommets = lire_sommets(c);
        const auto remplace = remplacement(c.arguments.optionnel<std::string>("remplace"));
        const auto poste = c.etat<PosteCarte>("radio");
        return json(std::to_string(verifier_geometrie_partagee(*poste, nom, categorie, sommets, remplace)));
    });

    registre.enregistrer("retirer_objet_radio", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        const auto id = identifiant(c.arguments.requis<std::string>("id"));
        retirer_objet_carte(*c.etat<PosteCarte>("radio"), id);
        return json(nullptr);
    });

    registre.enregistrer("confirmer_objet_radio", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        const auto id = identifiant(c.arguments.requis<std::string>("id"));
        c.etat<PosteCarte>("radio")->confirmer(id);
        return json(nullptr);
    });

    registre.enregistrer("contribuer_objet_radio", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        const auto id = c.arguments.requis<std::string>("id");
        ContributionCarte contribution;
        contribution.genre = c.arguments.requis<std::string>("genre");
        contribution.etat = rempli(c.arguments.optionnel<std::string>("etat"));
        contribution.gravite = rempli(c.arguments.optionnel<std::string>("gravite"));
        contribution.texte = c.arguments.requis<std::string>("texte");
        contribution.cible = identifiant(id);
        const std::string genre = rogner_blancs(contribution.genre);
        if (!contribution.etat && !contribution.gravite && est_blanc(contribution.texte) && genre != "confirmation" &&
            genre != "resolu")
            throw Erreur("Ajoutez un commentaire ou précisez un changement d'état.");
        return json(std::to_string(c.etat<PosteCarte>("radio")->contribuer(contribution)));
    });

    registre.enregistrer("partager_element_carte", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        const auto id = c.arguments.requis<std::int64_t>("id");
        const auto poste = c.etat<PosteCarte>("radio");
        return sous_verrou_foyer(c, [&](base::Connexion& connexion) {
            const auto element = foyer::lire_element_carte(connexion, id);
            std::optional<std::uint64_t> ancien;
            try {
                ancien = foyer::verifier_identifiant_element(element.objet_radio);
            } catch (const Erreur&) {
            }
            const std::uint64_t objet = objet_radio_depuis_element(*poste, element);
            const std::string texte = std::to_string(objet);
            try {
                foyer::lier_objet_radio_element_carte(connexion, id, texte);
            } catch (...) {
                // Unlinked, a new copy would be published again by a retry:
                // it leaves the air first. A new version of the element's
                // own copy stays, the element still names it.
                if (objet != ancien) {
                    try {
                        poste->retirer(objet);
                    } catch (const Erreur&) {
                    }
                }
                throw;
            }
            try {
                foyer::changer_cle_spot(connexion, foyer::cle_spot_locale(id), foyer::cle_spot_radio(texte));
            } catch (const std::exception&) {
                // The spot stays under its former key; the sharing stands.
            }
            return json(texte);
        });
    });

    registre.enregistrer("retirer_partage_element_carte", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        const auto id = c.arguments.requis<std::int64_t>("id");
        const auto poste = c.etat<PosteCarte>("radio");
        return sous_verrou_foyer(c, [&](base::Connexion& connexion) {
            const auto element = foyer::lire_element_carte(connexion, id);
            if (const auto objet = foyer::verifier_identifiant_element(element.objet_radio)) {
                retirer_objet_carte(*poste, *objet);
                try {
                    foyer::changer_cle_spot(connexion, foyer::cle_spot_radio(std::to_string(*objet)),
                                            foyer::cle_spot_locale(id));
                } catch (const std::exception&) {
                }
            }
            foyer::lier_objet_radio_element_carte(connexion, id, std::nullopt);
            return json(nullptr);
        });
    });
}

}  // namespace tarvik::app
