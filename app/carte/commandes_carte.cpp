// Commands of the map: the device position, the elevation at a point, what
// can be seen from it, the contour lines, the user's map elements, and their
// GPX import and export. The records and their SQL live in moteur/foyer, the
// tiles and the GPX reader and writer in moteur/carte.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "app/carte/gps.h"
#include "app/carte/position.h"
#include "app/carte/publication_carte.h"
#include "app/chemins/chemins.h"
#include "app/commandes/envois.h"
#include "app/commandes/langue.h"
#include "app/commandes/toutes.h"
#include "app/foyer/acces_foyer.h"
#include "app/parametres/etat_parametres.h"
#include "moteur/carte/couverture.h"
#include "moteur/carte/courbes.h"
#include "moteur/carte/gpx_ecriture.h"
#include "moteur/carte/gpx_lecture.h"
#include "moteur/carte/liaisons.h"
#include "moteur/carte/relief.h"
#include "moteur/carte/vue.h"
#include "moteur/commun/texte.h"
#include "moteur/foyer/elements_carte.h"
#include "moteur/foyer/habitations.h"
#include "moteur/foyer/spots.h"

namespace tarvik::app {

namespace {

// Exactly n numbers, else the usual argument error.
std::vector<double> nombres(const ContexteCommande& c, std::string_view cle, std::size_t n, const char* fr, const char* en) {
    const auto valeur = c.arguments.requis<nlohmann::json>(cle);
    if (!valeur.is_array() || valeur.size() != n) throw c.arguments.invalide(cle, fr, en);
    std::vector<double> v;
    for (const auto& x : valeur) {
        if (!x.is_number()) throw c.arguments.invalide(cle, fr, en);
        v.push_back(x.get<double>());
    }
    return v;
}

// An array of [longitude, latitude] pairs, else the usual argument error.
std::vector<carte::PositionCarte> postes_carte(const ContexteCommande& c) {
    const auto valeur = c.arguments.requis<nlohmann::json>("postes");
    const auto refus = [&] {
        return c.arguments.invalide("postes", "liste de positions [longitude, latitude] attendue",
                                    "list of [longitude, latitude] positions expected");
    };
    if (!valeur.is_array()) throw refus();
    std::vector<carte::PositionCarte> postes;
    for (const auto& p : valeur) {
        if (!p.is_array() || p.size() != 2 || !p[0].is_number() || !p[1].is_number()) throw refus();
        postes.emplace_back(p[0].get<double>(), p[1].get<double>());
    }
    return postes;
}

// The main home's position, while the household data is open: a locked
// household gives none, and the position state still answers.
std::optional<std::pair<double, double>> position_du_lieu(const ContexteCommande& c) {
    const auto etat = c.etats.chercher<foyer::EtatFoyer>();
    if (!etat) return std::nullopt;
    std::lock_guard verrou(etat->verrou);
    if (etat->provisoire) return std::nullopt;
    try {
        return foyer::position_habitation_principale(etat->connexion);
    } catch (const Erreur&) {
        return std::nullopt;
    }
}

}  // namespace

void enregistrer_commandes_carte(RegistreCommandes& registre) {
    // Never two locks at once: the household's lock for the main home, the
    // positions' lock taken by the choice itself, then the reader's lock and
    // the positions' lock, each alone.
    registre.enregistrer("etat_localisation", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        const auto localisation = c.etat<Localisation>("localisation");
        PositionFixe fixe = position_fixe(parametres_courants(*c.etat<EtatParametres>("parametres")));
        fixe.lieu = position_du_lieu(c);
        PositionsConnues& positions = *localisation->positions;
        const auto position = position_du_poste(positions, fixe);
        const bool actif = gps_actif(*localisation);
        std::string port;
        std::optional<Erreur> erreur;
        std::optional<PositionRelevee> gps, appareil, module;
        {
            std::lock_guard verrou(positions.verrou);
            port = positions.gps_port;
            erreur = positions.gps_erreur;
            gps = positions.gps_point;
            appareil = positions.appareil_point;
            module = positions.module_point;
        }
        nlohmann::ordered_json j;
        j["position"] = position_json(position);
        j["gps_port"] = port;
        j["gps_actif"] = actif;
        j["gps_point"] = position_json(gps);
        j["gps_erreur"] = erreur ? nlohmann::ordered_json(erreur->texte(langue_interface())) : nlohmann::ordered_json(nullptr);
        j["appareil_point"] = position_json(appareil);
        j["module_point"] = position_json(module);
        return j;
    });

    // An implausible fix is answered false, never as an error.
    registre.enregistrer("signaler_position_appareil", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        const FixAppareil fix{.latitude = c.arguments.requis<double>("latitude"),
                              .longitude = c.arguments.requis<double>("longitude"),
                              .altitude = c.arguments.optionnel<double>("altitudeM"),
                              .precision = c.arguments.optionnel<double>("precisionM"),
                              .vitesse = c.arguments.optionnel<double>("vitesseMs"),
                              .cap = c.arguments.optionnel<double>("capDeg"),
                              .satellites = c.arguments.optionnel<std::uint8_t>("satellites")};
        const auto localisation = c.etat<Localisation>("localisation");
        return nlohmann::json(enregistrer_position_appareil(*localisation->positions, fix));
    });

    registre.enregistrer("altitude_point", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        const auto point = c.arguments.requis<nlohmann::json>("point");
        if (!point.is_array() || point.size() != 2 || !point[0].is_number() || !point[1].is_number())
            throw c.arguments.invalide("point", "tableau [longitude, latitude] attendu", "[longitude, latitude] array expected");
        const auto relief = c.etat<carte::Relief>("relief");
        carte::LecteurRelief lecteur(*relief);
        const auto altitude = lecteur.altitude(point[1].get<double>(), point[0].get<double>());
        // std::round takes halves away from zero; the answer stays a floating-point number.
        if (!altitude) return nlohmann::json(nullptr);
        return nlohmann::json(std::round(*altitude));
    });

    // Both computations run to their end on the blocking pool, whether or not
    // the interface still waits for them.
    registre.enregistrer("vue_depuis_point", Mode::asynchrone, [](const ContexteCommande& c) -> Resultat {
        const auto point = nombres(c, "point", 2, "tableau [longitude, latitude] attendu", "[longitude, latitude] array expected");
        const double hauteur = c.arguments.requis<double>("hauteurM"), cible = c.arguments.requis<double>("hauteurCibleM"),
                     rayon = c.arguments.requis<double>("rayonKm");
        const auto relief = c.etat<carte::Relief>("relief");
        return carte::vue_json(carte::calculer_vue(point[0], point[1], hauteur, cible, rayon, *relief));
    });

    registre.enregistrer("courbes_niveau_carte", Mode::asynchrone, [](const ContexteCommande& c) -> Resultat {
        const auto e = nombres(c, "emprise", 4, "tableau [ouest, sud, est, nord] attendu", "[west, south, east, north] array expected");
        const double equidistance = c.arguments.requis<double>("equidistanceM");
        const auto relief = c.etat<carte::Relief>("relief");
        return carte::courbes_json(carte::calculer_courbes(e[0], e[1], e[2], e[3], equidistance, *relief));
    });

    // Links and coverage take the preset from a copy of the settings, read
    // before the computation starts.
    registre.enregistrer("liaisons_radio", Mode::asynchrone, [](const ContexteCommande& c) -> Resultat {
        const auto postes = postes_carte(c);
        const double hauteur = c.arguments.requis<double>("hauteurM");
        const auto hypotheses =
            carte::hypotheses_radio(parametres_courants(*c.etat<EtatParametres>("parametres")).messagerie.prereglage, hauteur);
        const auto relief = c.etat<carte::Relief>("relief");
        return carte::liaisons_json(carte::calculer_liaisons(postes, hypotheses, *relief));
    });

    registre.enregistrer("couverture_radio", Mode::asynchrone, [](const ContexteCommande& c) -> Resultat {
        const auto postes = postes_carte(c);
        const double hauteur = c.arguments.requis<double>("hauteurM"), rayon = c.arguments.requis<double>("rayonKm");
        const auto hypotheses =
            carte::hypotheses_radio(parametres_courants(*c.etat<EtatParametres>("parametres")).messagerie.prereglage, hauteur);
        const auto relief = c.etat<carte::Relief>("relief");
        return carte::couverture_json(carte::calculer_couverture(postes, rayon, hypotheses, *relief));
    });

    registre.enregistrer("elements_carte", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        const auto elements =
            sous_verrou_foyer(c, [](base::Connexion& connexion) { return foyer::lire_elements_carte(connexion); });
        nlohmann::ordered_json liste = nlohmann::ordered_json::array();
        for (const auto& e : elements) liste.push_back(foyer::element_carte_json(e));
        return liste;
    });

    // A shared element is saved first, then published again: a radio
    // refusal leaves it saved with its former copy's identifier.
    registre.enregistrer("enregistrer_element_carte", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        const auto element = foyer::element_carte_depuis_json(c.arguments.objet("element"));
        return sous_verrou_foyer(c, [&](base::Connexion& connexion) {
            const auto id = foyer::ecrire_element_carte(connexion, element);
            if (!element.objet_radio) return nlohmann::json(id);
            auto enregistre = element;
            enregistre.id = id;
            const auto nouveau = c.etat<PublicationCarte>("radio")->objet_radio_depuis_element(enregistre);
            foyer::lier_objet_radio_element_carte(connexion, id, std::to_string(nouveau));
            return nlohmann::json(id);
        });
    });

    // The radio copy goes first: while the station still holds it, the
    // element stays.
    registre.enregistrer("supprimer_element_carte", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        const auto id = c.arguments.requis<std::int64_t>("id");
        return sous_verrou_foyer(c, [&](base::Connexion& connexion) {
            const auto radio = foyer::verifier_identifiant_element(foyer::lire_element_carte(connexion, id).objet_radio);
            if (radio) c.etat<PublicationCarte>("radio")->retirer_objet_carte(*radio);
            foyer::supprimer_element_carte(connexion, id);
            return nlohmann::json(nullptr);
        });
    });

    // Body: a 32-bit little-endian length n, n bytes of the file name, the file.
    registre.enregistrer("importer_gpx", Mode::asynchrone, [](const ContexteCommande& c) -> Resultat {
        const auto envoi = lire_envoi_encadre(corps_binaire(c.appel, "Le fichier GPX doit être envoyé en binaire."),
                                              "envoi du fichier incomplet");
        const std::string nom = utf8_avec_remplacement(envoi.entete);
        const auto import = carte::importer_fichier_gpx(envoi.charge, nom, carte::limites_gpx);
        const auto& elements = import.elements;
        const auto ids = sous_verrou_foyer(
            c, [&](base::Connexion& connexion) { return foyer::inserer_elements_carte(connexion, elements); });
        const auto points = std::count_if(elements.begin(), elements.end(),
                                          [](const foyer::ElementCarte& e) { return e.genre == "point"; });
        nlohmann::ordered_json j;
        j["ids"] = ids;
        j["points"] = points;
        j["traces"] = static_cast<std::int64_t>(elements.size()) - points;
        j["coupes"] = import.elements_coupes;
        return j;
    });

    // The lock is held only while the elements are read; the file is built and written after.
    registre.enregistrer("exporter_gpx", Mode::asynchrone, [](const ContexteCommande& c) -> Resultat {
        const auto valeur = c.arguments.requis<nlohmann::json>("ids");
        const auto refus = [&] { return c.arguments.invalide("ids", "liste d'entiers attendue", "list of integers expected"); };
        if (!valeur.is_array()) throw refus();
        std::vector<std::int64_t> ids;
        for (const auto& v : valeur) {
            if (!v.is_number_integer()) throw refus();
            if (v.is_number_unsigned() && v.get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX)) throw refus();
            ids.push_back(v.get<std::int64_t>());
        }
        const auto chemins = c.etat<Chemins>("chemins");
        const auto elements =
            sous_verrou_foyer(c, [](base::Connexion& connexion) { return foyer::lire_elements_carte(connexion); });
        return nlohmann::json(carte::exporter_gpx(elements, ids, chemins->exports()).string());
    });
}

}  // namespace tarvik::app
