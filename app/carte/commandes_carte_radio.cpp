// Commands of the radio map: the shared points, zones and routes listed,
// shared, withdrawn, confirmed and commented, and the user's own map
// elements shared and unshared with their spot. The station's store is
// reached only through PosteCarte; an element's commands hold the
// household-database lock around the station's, never the other way.
#include <algorithm>
#include <string>

#include "app/carte/carte_radio.h"
#include "app/carte/poste_carte.h"
#include "app/carte/position.h"
#include "app/parametres/etat_parametres.h"
#include "app/commandes/toutes.h"
#include "app/foyer/acces_foyer.h"
#include "moteur/commun/texte.h"
#include "moteur/foyer/elements_carte.h"
#include "moteur/foyer/spots.h"

namespace tarvik::app {

namespace {

using nlohmann::json;

// For an id argument read as required, so there is text to check; an id that may be absent goes
// through remplacement, which keeps the optional.
std::uint64_t identifiant(const std::string& texte) { return *foyer::verifier_identifiant_element(texte); }

// Empty means a new object. The optional is passed whole to the check, so the caller needs no test
// of its own.
std::optional<std::uint64_t> remplacement(const std::optional<std::string>& texte) {
    return foyer::verifier_identifiant_element(texte);
}

// Blank or absent: none.
std::optional<std::string> rempli(const std::optional<std::string>& texte) {
    // A blank field from a form counts as no value, so that contribuer_objet_radio can tell a real
    // change of state from an empty one. Text that is kept is not trimmed.
    if (!texte || est_blanc(*texte)) return std::nullopt;
    return texte;
}

// Latitude comes first in each pair here, the reverse of the [longitude, latitude] order that the
// routing commands read. Only the shape is checked: an empty list passes and yields no vertices,
// and neither the count nor the range of the coordinates is judged here.
std::vector<std::array<double, 2>> lire_sommets(const ContexteCommande& c) {
    const auto valeur = c.arguments.requis<json>("sommets");
    // Builds the exception without throwing it, so that each failed check below gives the same
    // refusal.
    const auto refus = [&] {
        return c.arguments.invalide("sommets", "liste de paires [latitude, longitude] attendue",
                                    "list of [latitude, longitude] pairs expected");
    };
    if (!valeur.is_array()) throw refus();
    std::vector<std::array<double, 2>> sommets;
    for (const auto& s : valeur) {
        // The size is tested before s[0] and s[1] are read, since indexing a const json array past
        // its end is undefined. Integers count as numbers too: [48, 2.5] gives 48.0 and 2.5.
        if (!s.is_array() || s.size() != 2 || !s[0].is_number() || !s[1].is_number()) throw refus();
        sommets.push_back({s[0].get<double>(), s[1].get<double>()});
    }
    return sommets;
}

// The argument `partage` of partager_foyer_radio: four required members,
// each of its type; a member or resource likewise.
struct PartageFoyer {
    std::string nom;
    bool position = false;
    std::vector<MembreFoyerVue> membres;
    std::vector<RessourceFoyerVue> ressources;
};

// Checks the shape and types and copies the values out; the limits on the name and on the number
// of members are applied later, by partager_foyer_radio. The first fault found stops the reading,
// and the refusal names the field at fault.
PartageFoyer lire_partage_foyer(const ContexteCommande& c) {
    const json& objet = c.arguments.objet("partage");
    const auto refus = [&](const std::string& champ, const char* fr, const char* en) {
        return c.arguments.invalide("partage", champ + " : " + fr, champ + ": " + en);
    };
    // The return type is spelled out because a lambda would otherwise return a copy of the json
    // value; the callers keep references into the arguments.
    const auto membre = [&](const json& o, const char* cle) -> const json& {
        const auto it = o.find(cle);
        if (it == o.end()) throw refus(cle, "champ manquant", "missing field");
        return *it;
    };
    const auto texte = [&](const json& o, const char* cle) {
        const json& v = membre(o, cle);
        if (!v.is_string()) throw refus(cle, "texte attendu", "text expected");
        return v.get<std::string>();
    };
    // Negative numbers and decimals are refused by the unsigned test, and the bound is tested
    // before the callers narrow the value. With a max of 65535, 65535 passes and 65536 is refused,
    // so the casts to 16 and 32 bits lose nothing.
    const auto entier = [&](const json& v, const char* cle, std::uint64_t max) {
        if (!v.is_number_unsigned() || v.get<std::uint64_t>() > max) throw refus(cle, "entier attendu", "integer expected");
        return v.get<std::uint64_t>();
    };
    PartageFoyer p;
    p.nom = texte(objet, "nom");
    const json& position = membre(objet, "position");
    if (!position.is_boolean()) throw refus("position", "booléen attendu", "boolean expected");
    p.position = position.get<bool>();
    const json& membres = membre(objet, "membres");
    const json& ressources = membre(objet, "ressources");
    // Both fields have been looked up by now, so a missing one is reported before a list of the
    // wrong type.
    if (!membres.is_array()) throw refus("membres", "liste attendue", "list expected");
    if (!ressources.is_array()) throw refus("ressources", "liste attendue", "list expected");
    for (const auto& m : membres) {
        if (!m.is_object()) throw refus("membres", "objet attendu", "object expected");
        MembreFoyerVue v{texte(m, "prenom"), texte(m, "categorie"), std::nullopt};
        // The one optional member: a year that is absent or null leaves the field empty, while a
        // year of another type is refused.
        if (const auto a = m.find("annee_naissance"); a != m.end() && !a->is_null())
            v.annee_naissance = static_cast<std::uint16_t>(entier(*a, "annee_naissance", 65535));
        p.membres.push_back(std::move(v));
    }
    for (const auto& r : ressources) {
        if (!r.is_object()) throw refus("ressources", "objet attendu", "object expected");
        p.ressources.push_back(
            {texte(r, "code"), static_cast<std::uint32_t>(entier(membre(r, "valeur"), "valeur", 0xFFFFFFFF))});
    }
    return p;
}

}  // namespace

// The handlers capture nothing: each call fetches its state by name from the context, so
// registering needs no radio station yet.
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
        // An error in the attributes is thrown again as a refusal of the argument `infos`, so the
        // caller learns which field to correct.
        if (const auto infos = c.arguments.optionnel<json>("infos")) {
            try {
                point.attributs = lire_attributs_objet(*infos);
            } catch (const Erreur& e) {
                throw c.arguments.invalide("infos", e.what(), e.what());
            }
        }
        const auto remplace = remplacement(c.arguments.optionnel<std::string>("remplace"));
        // Coordinates and name are checked before the station is fetched, so a refused point never
        // reaches it. The blank test does not alter the name, which goes out as typed.
        verifier_coordonnees(point.latitude, point.longitude);
        if (est_blanc(point.nom)) throw Erreur("Donnez un nom au point ou à la zone.");
        const auto poste = c.etat<PosteCarte>("radio");
        // Ids leave as decimal text: they are 64-bit, and a JSON reader that holds numbers as
        // doubles rounds above 2^53, so 9007199254740993 would come back as 9007199254740992.
        return json(std::to_string(poste->confier_point(point, remplace)));
    });

    registre.enregistrer("partager_zone_radio", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        const auto nom = c.arguments.requis<std::string>("nom");
        const auto categorie = c.arguments.requis<std::string>("categorie");
        const auto sommets = lire_sommets(c);
        const auto remplace = remplacement(c.arguments.optionnel<std::string>("remplace"));
        const auto poste = c.etat<PosteCarte>("radio");
        // Returns the id of the shared zone; the name, category and vertices are handed over as
        // read, since this handler checks no more than their types.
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
        // The genre counts by its trimmed text, here and at the station.
        contribution.genre = rogner_blancs(c.arguments.requis<std::string>("genre"));
        contribution.etat = rempli(c.arguments.optionnel<std::string>("etat"));
        contribution.gravite = rempli(c.arguments.optionnel<std::string>("gravite"));
        contribution.texte = c.arguments.requis<std::string>("texte");
        contribution.cible = identifiant(id);
        const std::string& genre = contribution.genre;
        // Something must be said: a state, a severity or a text, unless the genre speaks for
        // itself. A genre of " resolu " with an empty text passes, because it was trimmed above;
        // another genre with a blank text and neither change is refused.
        if (!contribution.etat && !contribution.gravite && est_blanc(contribution.texte) && genre != "confirmation" &&
            genre != "resolu")
            throw Erreur("Ajoutez un commentaire ou précisez un changement d'état.");
        return json(std::to_string(c.etat<PosteCarte>("radio")->contribuer(contribution)));
    });

    registre.enregistrer("partager_element_carte", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        const auto id = c.arguments.requis<std::int64_t>("id");
        const auto poste = c.etat<PosteCarte>("radio");
        // The lock is held from the reading of the element to the change of its spot key, so no
        // other command under this lock can alter the link between the publication and its
        // recording.
        return sous_verrou_foyer(c, [&](base::Connexion& connexion) {
            const auto element = foyer::lire_element_carte(connexion, id);
            std::optional<std::uint64_t> ancien;
            // A stored id that cannot be read counts as none: the element can still be shared, and
            // the object published is then treated as a new copy.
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
                    // A refused withdrawal is swallowed so that the error rethrown below is the
                    // one from the link, which is the cause the user must see.
                    try {
                        poste->retirer(objet);
                    } catch (const Erreur&) {
                    }
                }
                throw;
            }
            try {
                // The notes and subscriptions follow the spot from its local key to its radio key.
                // This comes last, once the link is recorded, because the new key is built from
                // the object's id.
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
                // The withdrawal comes before the link is cleared: if it throws, the element still
                // names its object and the command can be run again.
                retirer_objet_carte(*poste, *objet);
                // The reverse of the key change made when sharing. A failure leaves the spot under
                // its radio key and does not stop the link from being cleared.
                try {
                    foyer::changer_cle_spot(connexion, foyer::cle_spot_radio(std::to_string(*objet)),
                                            foyer::cle_spot_locale(id));
                } catch (const std::exception&) {
                }
            }
            // Runs for an element that was not shared too, where it clears a link that is already
            // empty.
            foyer::lier_objet_radio_element_carte(connexion, id, std::nullopt);
            return json(nullptr);
        });
    });

    registre.enregistrer("foyers_radio", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        nlohmann::ordered_json liste = nlohmann::ordered_json::array();
        for (const auto& vue : c.etat<PosteCarte>("radio")->lister_fiches()) liste.push_back(foyer_recu_en_json(vue));
        return liste;
    });

    registre.enregistrer("partager_foyer_radio", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        const PartageFoyer partage = lire_partage_foyer(c);
        const auto poste = c.etat<PosteCarte>("radio");
        const auto parametres = c.etat<EtatParametres>("parametres");
        // One copy of the settings serves both the fallback name and the fixed position, so a
        // change made meanwhile cannot mix two states in one record.
        const Parametres reglages = parametres_courants(*parametres);
        if (!poste->a_un_groupe())
            throw Erreur("Ce poste n'a pas de groupe : créez-en un ou rejoignez-en un dans Paramètres, Messagerie.");
        radio::FicheFoyer fiche;
        fiche.nom = rogner_blancs(partage.nom);
        // The name falls back in turn: the one given, then the station's call sign, then a
        // refusal. A name made of blanks is empty once trimmed and so takes the call sign.
        if (fiche.nom.empty()) fiche.nom = rogner_blancs(reglages.messagerie.indicatif);
        if (fiche.nom.empty())
            throw Erreur("Donnez un nom au foyer, ou un indicatif au poste dans Paramètres, Messagerie.");
        if (partage.membres.size() > radio::membres_max_fiche)
            throw Erreur("Une fiche de foyer compte au plus " + std::to_string(radio::membres_max_fiche) + " membres.");
        // The position is looked up only when the user asked to share it; otherwise the record
        // carries none, and an unknown position is no obstacle.
        if (partage.position) {
            const auto localisation = c.etat<Localisation>("localisation");
            const auto position = position_du_poste(*localisation->positions, position_fixe(reglages));
            if (!position)
                throw Erreur("Position inconnue : branchez un GPS ou renseignez-la dans Paramètres, Messagerie.");
            verifier_coordonnees(position->latitude, position->longitude);
            fiche.position = radio::Sommet{en_unites_air(position->latitude), en_unites_air(position->longitude)};
        }
        for (const auto& m : partage.membres) fiche.membres.push_back(categorie_membre(m));
        for (const auto& r : partage.ressources) fiche.ressources.push_back(ressource_foyer(r));
        // Sorting by code brings duplicates side by side for std::unique, and by value puts the
        // smallest first. Resources (a,5), (b,1), (a,3) become (a,3), (a,5), (b,1), and (a,3),
        // (b,1) remain.
        std::stable_sort(fiche.ressources.begin(), fiche.ressources.end(),
                         [](const radio::RessourceFiche& a, const radio::RessourceFiche& b) {
                             return a.code != b.code ? a.code < b.code : a.valeur < b.valeur;
                         });
        // std::unique keeps the first of each run and only moves the others out of the way; erase
        // then shortens the vector.
        fiche.ressources.erase(std::unique(fiche.ressources.begin(), fiche.ressources.end(),
                                           [](const radio::RessourceFiche& a, const radio::RessourceFiche& b) {
                                               return a.code == b.code;
                                           }),
                               fiche.ressources.end());
        // Limited after the fallback, so the bound holds for a call sign as well as for a typed
        // name.
        fiche.nom = texte_limite(fiche.nom, nom_partage_max);
        fiche.minutes = minutes_depuis_1970(horloge_systeme().maintenant_ms());
        return json(std::to_string(poste->confier_fiche(std::move(fiche))));
    });
}

}  // namespace tarvik::app
