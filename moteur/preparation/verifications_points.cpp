// Point and route checks of the crisis plans.
#include "moteur/preparation/verifications_points.h"

#include <algorithm>
#include <cmath>

#include "moteur/commun/nombres.h"
#include "moteur/preparation/formulation.h"

namespace tarvik::preparation {

namespace {

using nlohmann::ordered_json;

bool francais(Territoire t) { return t == Territoire::france; }

std::string entier(double x) { return chiffres_fixes(x, 0); }

// Distances: kilometres in French, miles then kilometres in English.
std::string distance(double km, Territoire t) {
    return francais(t) ? texte_km(km) : quantite_unites_us(GenreUs::longueur, km * 1000);
}

// Heights of English sentences: whole metres for the UK, feet first for the US.
std::string hauteur_anglaise(double m, Territoire t) {
    return t == Territoire::etats_unis ? quantite_unites_us(GenreUs::longueur, m) : entier(m) + " m";
}

ordered_json nombre(double x) { return std::isfinite(x) ? ordered_json(x) : ordered_json(nullptr); }

bool industriel(const SiteRisque& s) { return s.genre == "seveso" || s.genre == "industriel"; }

ordered_json valeur_site(const SiteRisque& s) { return {{"genre", s.genre}, {"nom", s.nom}}; }

Constat constat(EtatConstat etat, Territoire t, std::string fr, std::string en, std::string cle = {},
                ordered_json valeurs = nullptr) {
    return {etat, francais(t) ? std::move(fr) : std::move(en), std::move(cle), std::move(valeurs)};
}

const char* inondation_absente_fr = "Carte des zones inondables absente : ";
const char* inondation_absente_en = "Flood zone map missing: ";

bool scenario_inondation(const std::string& s) { return s == "inondation" || s == "submersion" || s == "barrage"; }

double distance_site(const SiteRisque& s, Position p) { return distance_haversine_km(p[0], p[1], s.lon, s.lat); }

}  // namespace

ordered_json constat_json(const Constat& c) {
    static const char* const etats[] = {"sur", "menace", "info", "inconnu"};
    ordered_json j{{"etat", etats[static_cast<int>(c.etat)]}, {"texte", c.texte},
                   {"source", c.source ? source_reference_json(*c.source) : ordered_json(nullptr)}};
    if (!c.cle.empty()) j["cle"] = c.cle;
    if (!c.valeurs.is_null()) j["valeurs"] = c.valeurs;
    return j;
}

double distance_haversine_km(double lon1, double lat1, double lon2, double lat2) {
    constexpr double rad = 0.017453292519943295;
    const double dlat = (lat2 - lat1) * rad, dlon = (lon2 - lon1) * rad;
    const double a = std::pow(std::sin(dlat / 2), 2) +
                     std::cos(lat1 * rad) * std::cos(lat2 * rad) * std::pow(std::sin(dlon / 2), 2);
    return 12742 * std::asin(std::sqrt(a));
}

double rayon_nucleaire_defaut_km(Territoire t) {
    switch (t) {
        case Territoire::etats_unis: return 16.1;
        case Territoire::royaume_uni: return 30.0;
        default: return 20.0;
    }
}

std::vector<SiteRisque> sites_concernes(const std::string& scenario, const std::vector<SiteRisque>& sites,
                                        Position p, Territoire t) {
    std::vector<SiteRisque> concernes;
    for (const auto& s : sites) {
        if (scenario == "nucleaire" && s.genre == "nucleaire" &&
            s.rayon_km.value_or(rayon_nucleaire_defaut_km(t)) >= distance_site(s, p))
            concernes.push_back(s);
        else if (scenario == "industriel" && industriel(s) && distance_site(s, p) <= 10)
            concernes.push_back(s);
    }
    return concernes;
}

std::string nom_du_site(const SiteRisque& s, Territoire t) {
    if (industriel(s)) {
        const char* libelle = francais(t)                    ? "le site Seveso"
                              : t == Territoire::royaume_uni ? "the COMAH site"
                                                             : "the hazardous industrial site";
        if (s.nom.empty()) return libelle;
        return std::string(libelle) + (francais(t) ? " « " + s.nom + " »" : " “" + s.nom + "”");
    }
    if (!s.nom.empty()) return s.nom;
    return francais(t) ? "l'installation nucléaire" : "the nuclear power plant";
}

std::string libelle_zone_inondable(Territoire t, const std::string& g) {
    if (francais(t)) {
        if (g == "ruissellement") return "ruissellement";
        if (g == "submersion") return "submersion marine";
        if (g == "debordement") return "débordement de cours d'eau";
        return "inondation";
    }
    if (t == Territoire::etats_unis) {
        if (g == "A" || g == "AE" || g == "AH" || g == "AO" || g == "AR" || g == "A99")
            return "FEMA Zone " + g + " (1% annual chance)";
        if (g == "V" || g == "VE") return "FEMA Zone " + g + " (coastal flood)";
    }
    if (g == "submersion") return "coastal flooding";
    if (g == "debordement") return "river flooding";
    if (g == "ruissellement") return "runoff";
    return "flooding";
}

std::string noms_zones_inondables(const std::vector<ZoneInondable>& zones, Territoire t) {
    std::vector<std::string> textes;
    for (const auto& z : zones) {
        auto texte = libelle_zone_inondable(t, z.genre);
        if (!z.nom.empty()) texte += " (" + z.nom + ")";
        if (std::find(textes.begin(), textes.end(), texte) == textes.end()) textes.push_back(std::move(texte));
    }
    std::string joint;
    for (const auto& texte : textes) joint += (joint.empty() ? "" : ", ") + texte;
    return joint;
}

VerificationPoint verifier_point_plan(const std::string& scenario, std::optional<Position> lieu, Position point,
                                      const ContexteRisques& contexte, Territoire t) {
    VerificationPoint v;
    if (contexte.relief && lieu) {
        const auto ici = (*contexte.relief)(point[0], point[1]);
        const auto maison = (*contexte.relief)((*lieu)[0], (*lieu)[1]);
        if (ici && maison) v.relief_connu = true, v.denivele = *ici - *maison;
    }
    auto ajouter = [&](Constat c) { v.constats.push_back(std::move(c)); };
    const auto sites_absents = [&] {
        ajouter(constat(EtatConstat::inconnu, t, "Sites à risque de la carte absents : point non vérifié",
                        "Hazard sites of the map missing: place not checked"));
    };

    if (scenario == "nucleaire") {
        if (!contexte.sites) {
            sites_absents();
        } else if (const auto concernes = sites_concernes(scenario, *contexte.sites, point, t); concernes.empty()) {
            ajouter(constat(EtatConstat::sur, t,
                            "Hors des plans particuliers d'intervention des installations nucléaires connues",
                            "Outside the emergency planning zones of known nuclear power plants"));
        } else {
            const auto& s = concernes.front();
            const double d = distance_site(s, point);
            ajouter(constat(EtatConstat::menace, t,
                            "Dans le plan particulier d'intervention de " + nom_du_site(s, t) + " (" + distance(d, t) + " km)",
                            "Inside the emergency planning zone of " + nom_du_site(s, t) + " (" + distance(d, t) + ")",
                            "point-zone-nucleaire", {{"site", valeur_site(s)}, {"distance_km", nombre(d)}}));
        }
    } else if (scenario == "industriel") {
        if (!contexte.sites) {
            sites_absents();
        } else {
            const SiteRisque* proche = nullptr;
            double d = 0;
            for (const auto& s : *contexte.sites) {
                if (!industriel(s)) continue;
                const double ds = distance_site(s, point);
                if (!proche || ds < d) proche = &s, d = ds;
            }
            if (!proche || d > 10) {
                ajouter(constat(EtatConstat::sur, t, "Aucun site Seveso connu à moins de " + entier(10) + " km",
                                "No known hazardous industrial site within " + distance(10, t)));
            } else if (lieu && d < distance_site(*proche, *lieu)) {
                const double h = distance_site(*proche, *lieu);
                const auto nom = nom_du_site(*proche, t);
                ajouter(constat(EtatConstat::menace, t,
                                "Plus près de " + nom + " que le lieu (" + distance(d, t) + " km contre " + distance(h, t) + " km)",
                                "Closer to " + nom + " than home (" + distance(d, t) + " versus " + distance(h, t) + ")",
                                "point-plus-pres-site",
                                {{"site", valeur_site(*proche)}, {"distance_km", nombre(d)}, {"distance_lieu_km", nombre(h)}}));
            } else {
                const auto nom = majuscule_initiale(nom_du_site(*proche, t));
                ajouter(constat(EtatConstat::info, t, nom + " à " + distance(d, t) + " km", nom + ", " + distance(d, t) + " away"));
            }
        }
    } else if (scenario_inondation(scenario)) {
        const auto zones = contexte.inondation ? (*contexte.inondation)(point[0], point[1]) : std::nullopt;
        if (!zones) {
            ajouter(constat(EtatConstat::inconnu, t, std::string(inondation_absente_fr) + "point non vérifié",
                            std::string(inondation_absente_en) + "place not checked"));
        } else if (zones->empty()) {
            ajouter(constat(EtatConstat::sur, t, "Hors des surfaces inondables de la carte (Géorisques)",
                            "Outside the flood zones of the map"));
        } else {
            ordered_json causes = ordered_json::array();
            for (const auto& z : *zones) causes.push_back({{"genre", z.genre}, {"nom", z.nom}});
            ajouter(constat(EtatConstat::menace, t, "Dans une zone inondable de la carte : " + noms_zones_inondables(*zones, t),
                            "In a flood zone of the map: " + noms_zones_inondables(*zones, t), "point-inondable",
                            {{"causes", causes}}));
        }
        if (v.relief_connu) {
            if (v.denivele > 5) {
                ajouter(constat(EtatConstat::sur, t, entier(v.denivele) + " m plus haut que le lieu",
                                hauteur_anglaise(v.denivele, t) + " higher than home"));
            } else if (v.denivele < -5) {
                ajouter(constat(EtatConstat::menace, t,
                                entier(-v.denivele) + " m plus bas que le lieu : ce n'est pas un point haut",
                                hauteur_anglaise(-v.denivele, t) + " lower than home: this is not high ground",
                                "point-plus-bas", {{"denivele_m", nombre(-v.denivele)}}));
            } else if (scenario == "inondation") {
                ajouter(constat(EtatConstat::info, t, "À peu près à la même hauteur que le lieu", "About the same height as home"));
            } else {
                ajouter(constat(EtatConstat::menace, t, "À la même hauteur que le lieu : ce n'est pas un point haut",
                                "About the same height as home: this is not high ground", "point-meme-hauteur"));
            }
        } else if (!contexte.relief && lieu) {
            ajouter(constat(EtatConstat::inconnu, t, "Relief absent : la hauteur du point n'est pas comparée à celle du lieu",
                            "Elevation data missing: the height of this place is not compared with home"));
        }
    }
    return v;
}

VerificationItineraire verifier_itineraire_plan(const std::string& scenario, const foyer::ElementCarte& trace,
                                                std::optional<Position> lieu, const ContexteRisques& contexte,
                                                Territoire t) {
    VerificationItineraire v;
    std::vector<Position> positions;
    const auto geometrie = nlohmann::json::parse(trace.geometrie, nullptr, false);
    if (geometrie.is_object() && geometrie.contains("coordinates"))
        foyer::points_geometrie(geometrie["coordinates"], positions);
    auto ajouter = [&](EtatConstat etat, std::string fr, std::string en) {
        v.constats.push_back(constat(etat, t, std::move(fr), std::move(en)));
    };
    if (positions.empty()) {
        ajouter(EtatConstat::inconnu, "Tracé vide", "Empty track");
        return v;
    }
    for (std::size_t i = 1; i < positions.size(); ++i)
        v.longueur_km += distance_haversine_km(positions[i - 1][0], positions[i - 1][1], positions[i][0], positions[i][1]);
    const Position premiere = positions.front(), derniere = positions.back();
    v.arrivee = derniere;

    if (lieu) {
        const double depart = distance_haversine_km((*lieu)[0], (*lieu)[1], premiere[0], premiere[1]);
        if (depart > 1.0)
            ajouter(EtatConstat::info, "Part à " + distance(depart, t) + " km du lieu", "Starts " + distance(depart, t) + " from home");
    }

    // At most 120 evenly stepped positions and the last one, whatever the track's length.
    const std::size_t pas = std::max<std::size_t>(1, (positions.size() + 119) / 120);
    std::vector<Position> echantillons;
    for (std::size_t i = 0; i < positions.size(); i += pas) echantillons.push_back(positions[i]);
    echantillons.push_back(derniere);

    if (scenario_inondation(scenario)) {
        const std::string absente_fr = std::string(inondation_absente_fr) + "tracé non vérifié";
        const std::string absente_en = std::string(inondation_absente_en) + "route not checked";
        if (!contexte.inondation) {
            ajouter(EtatConstat::inconnu, absente_fr, absente_en);
        } else {
            bool dehors_avant = false, premier = true, conclu = false;
            for (const auto& p : echantillons) {
                const auto zones = (*contexte.inondation)(p[0], p[1]);
                if (!zones) {
                    ajouter(EtatConstat::inconnu, absente_fr, absente_en);
                    conclu = true;
                    break;
                }
                if (!zones->empty() && !premier && dehors_avant) {
                    const auto noms = noms_zones_inondables(*zones, t);
                    ajouter(EtatConstat::menace, "Traverse une zone inondable de la carte : " + noms,
                            "Crosses a flood zone of the map: " + noms);
                    conclu = true;
                    break;
                }
                dehors_avant = zones->empty();
                premier = false;
            }
            if (!conclu)
                ajouter(EtatConstat::sur, "Ne traverse aucune surface inondable de la carte", "Crosses no flood zone of the map");
        }
    }

    if ((scenario == "submersion" || scenario == "barrage") && contexte.relief) {
        const auto debut = (*contexte.relief)(premiere[0], premiere[1]);
        const auto fin = (*contexte.relief)(derniere[0], derniere[1]);
        if (debut && fin) {
            const double montee = *fin - *debut;
            if (montee > 5)
                ajouter(EtatConstat::sur, "Monte de " + entier(montee) + " m entre le départ et l'arrivée",
                        "Climbs " + hauteur_anglaise(montee, t) + " from start to end");
            else
                ajouter(EtatConstat::menace, "Ne monte pas : l'arrivée n'est pas plus haute que le départ",
                        "Does not climb: the end is not higher than the start");
        }
    }

    if ((scenario == "nucleaire" || scenario == "industriel") && contexte.sites && lieu) {
        for (const auto& s : sites_concernes(scenario, *contexte.sites, *lieu, t)) {
            const double h = distance_site(s, *lieu), e = distance_site(s, derniere);
            double m = std::min(distance_site(s, premiere), e);
            for (const auto& p : echantillons) m = std::min(m, distance_site(s, p));
            const auto nom = nom_du_site(s, t);
            if (m < h - 1.0)
                ajouter(EtatConstat::menace,
                        "Se rapproche de " + nom + " : passe à " + distance(m, t) + " km, contre " + distance(h, t) + " km au lieu",
                        "Comes closer to " + nom + ": passes " + distance(m, t) + " from it, versus " + distance(h, t) + " at home");
            else if (e > h)
                ajouter(EtatConstat::sur, "S'éloigne de " + nom + " : arrivée à " + distance(e, t) + " km",
                        "Leads away from " + nom + ": ends " + distance(e, t) + " from it");
            else
                ajouter(EtatConstat::menace, "Ne s'éloigne pas de " + nom + " : arrivée à " + distance(e, t) + " km",
                        "Does not lead away from " + nom + ": ends " + distance(e, t) + " from it");
        }
    }
    return v;
}

}  // namespace tarvik::preparation
