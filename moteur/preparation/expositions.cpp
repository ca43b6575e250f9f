/*
 * Builds the list of hazards a place is exposed to, and the recommendations that follow from it.
 * Each exposure has a source key, a hazard genre, a sentence in French or English and optional
 * JSON values, and is appended to the review context. sites_les_plus_proches picks the nearest
 * hazard sites. construire_expositions then goes from the specific to the general: nuclear plant,
 * industrial site, map zones, declared exposures, and last the statements that hold for the whole
 * territory. regles_scenarios turns the scenarios that have reasons but are not retained into
 * recommendations.
 */
#include "moteur/preparation/expositions.h"

#include <algorithm>
#include <cmath>

#include "moteur/calculs/hypotheses.h"
#include "moteur/commun/nombres.h"
#include "moteur/commun/texte.h"
#include "moteur/foyer/reglages.h"
#include "moteur/juridiction/etats_us.h"
#include "moteur/preparation/formulation.h"
#include "moteur/preparation/verifications_points.h"

namespace tarvik::preparation {

namespace {

using json = nlohmann::ordered_json;
using foyer::Territoire;
using objets::NiveauRecommandation;
using objets::ThemeRecommandation;
using G = objets::ActionRecommandation::Genre;


// {:.0}: no decimals, ties to even on the exact value.
std::string sans_decimale(double x) { return chiffres_fixes(x, 0); }

// A distance of the English sentences: miles or feet, then the metric form.
std::string distance_us(double km) { return quantite_unites_us(GenreUs::longueur, km * 1000); }

// The generic name is for sentences only; the JSON values carry s.nom as it is, even when empty.
std::string nom_nucleaire(const SiteProche& s, Territoire t) {
    if (!s.nom.empty()) return s.nom;
    return t == Territoire::france ? "Installation nucléaire" : "Nuclear power plant";
}

// The exposures built here all go through this helper. cle says where the finding comes from and
// genre which hazard it is, so one source can give several hazards: "carte-inondation" is used
// with both "inondation" and "submersion".
void exposer(ContexteRevue& c, std::string cle, std::string genre, std::string texte, json valeurs = nullptr) {
    c.expositions.push_back({std::move(cle), std::move(genre), std::move(texte), std::move(valeurs)});
}

// Adds at most one exposure. Inside the planning radius it depends on the territory and on whether
// the site has a radius of its own; outside it, only the United States has a second, wider zone;
// otherwise nothing is added.
void exposition_nucleaire(ContexteRevue& c, const SiteProche& s) {
    const auto t = c.territoire;
    // Only the JSON carries this radius. The sentences for sites without their own radius name
    // fixed figures (20 km, 30 km, 10 miles), so a change of the profile's radius means changing
    // those texts too.
    const double defaut = c.profil->rayon_nucleaire_km;
    const auto nom = nom_nucleaire(s, t);
    if (s.dans_le_rayon) {
        std::string texte;
        if (t == Territoire::france) {
            texte = s.rayon_km ? nom + " à " + sans_decimale(s.distance_km) +
                                     " km : dans son plan particulier d'intervention (" + sans_decimale(*s.rayon_km) +
                                     " km, Géorisques)" + (s.iode ? ", avec distribution préventive d'iode" : "")
                               : nom + " à " + sans_decimale(s.distance_km) +
                                     " km : dans le rayon de distribution préventive des comprimés d'iode (" +
                                     sans_decimale(20) + " km)";
        } else if (t == Territoire::royaume_uni) {
            texte = s.rayon_km ? nom + ", " + distance_us(s.distance_km) +
                                     " away: inside its detailed emergency planning zone (" + distance_us(*s.rayon_km) + ")"
                               : nom + ", " + distance_us(s.distance_km) +
                                     " away: inside the 30 km outline planning zone of a nuclear power station (REPPIR "
                                     "2019)";
        } else {
            texte = s.rayon_km ? nom + ", " + distance_us(s.distance_km) + " away: inside its emergency planning zone (" +
                                     distance_us(*s.rayon_km) + ")"
                               : nom + ", " + distance_us(s.distance_km) +
                                     " away: inside the 10-mile (16 km) emergency planning zone, where states may plan "
                                     "for potassium iodide (NRC)";
        }
        exposer(c, "centrale", "nucleaire", std::move(texte),
                {{"nom", s.nom},
                 {"distance_km", calculs::nombre_json(s.distance_km)},
                 {"rayon_km", calculs::nombre_json(s.rayon_km)},
                 {"iode", s.iode},
                 {"rayon_defaut_km", calculs::nombre_json(defaut)}});
    } else if (t == Territoire::etats_unis && s.distance_km <= 80.5) {
        // The limit of 80.5 km is 50 miles (80.47 km) rounded up. An American plant 60 km away
        // with a 16 km radius lands here, one at 81 km adds nothing. This zone concerns food and
        // water, hence iode is false whatever the site's own flag says.
        exposer(c, "centrale", "nucleaire",
                nom + ", " + distance_us(s.distance_km) +
                    " away: inside the 50-mile (80 km) ingestion exposure pathway zone (NRC, food and water monitoring)",
                {{"nom", s.nom},
                 {"distance_km", calculs::nombre_json(s.distance_km)},
                 {"rayon_km", 80.5},
                 {"ingestion", true},
                 {"iode", false},
                 {"rayon_defaut_km", calculs::nombre_json(defaut)}});
    }
}

// Merges the zones into one flood exposure and, in France, adds a separate one for marine
// submersion. The list must not be empty, because the first zone is read without a check;
// construire_expositions tests this before calling.
void expositions_inondation(ContexteRevue& c, const std::vector<ZoneInondable>& zones) {
    const auto t = c.territoire;
    std::vector<std::string> textes;
    json causes = json::array();
    for (const auto& z : zones) {
        auto cause = libelle_zone_inondable(t, z.genre);
        if (!z.nom.empty()) cause += " (" + z.nom + ")";
        // Zones with the same wording are named once. The skip comes before both push_back calls,
        // so textes and causes keep the same length and order.
        if (std::find(textes.begin(), textes.end(), cause) != textes.end()) continue;
        textes.push_back(std::move(cause));
        causes.push_back({{"genre", z.genre}, {"nom", z.nom}});
    }
    std::string liste;
    for (std::size_t i = 0; i < textes.size(); ++i) liste += (i ? ", " : "") + textes[i];
    // The sentence has room for one territory name, and the first zone gives it.
    const auto& territoire = zones.front().nom_tri;
    exposer(c, "carte-inondation", "inondation",
            t == Territoire::france ? "D'après la carte : zone inondable par " + liste +
                                          ", territoire à risque important « " + territoire +
                                          " » (Géorisques, scénario moyen)"
                                    : "From the map: flood zone (" + liste + ")",
            {{"causes", std::move(causes)}, {"territoire", territoire}});
    if (t != Territoire::france) return;
    // A submersion zone already appears among the causes above; here it also gets an exposure
    // under its own genre.
    for (const auto& z : zones) {
        if (z.genre != "submersion") continue;
        exposer(c, "carte-inondation", "submersion",
                "D'après la carte : zone de submersion marine, territoire à risque important « " + z.nom_tri +
                    " » (Géorisques, scénario moyen)",
                {{"causes", json::array({{{"genre", z.genre}, {"nom", z.nom}}})}, {"territoire", z.nom_tri}});
        // One submersion exposure is enough: the first such zone supplies the name and the
        // territory.
        break;
    }
}

// The kept level of a layer: highest rank, the later zone on equal ranks.
const ZoneInondable* niveau_couche(const std::vector<ZoneInondable>& zones, const char* couche,
                                  int (*rang)(const std::string&)) {
    // Stays null when no zone belongs to the layer. The result points into zones, so it must not
    // outlive that vector.
    const ZoneInondable* garde = nullptr;
    for (const auto& z : zones)
        if (z.genre == couche && (!garde || rang(z.nom) >= rang(garde->nom))) garde = &z;
    return garde;
}

// An unknown level ranks 0, below the known ones, but its zone is still kept when the layer has
// nothing better.
int rang_feu(const std::string& n) { return n == "modere" ? 1 : n == "eleve" ? 2 : n == "tres_eleve" ? 3 : 0; }
// Adds one level above the shared scale, so 4 must stay greater than the highest rank rang_feu
// returns.
int rang_seisme(const std::string& n) { return n == "extreme" ? 4 : rang_feu(n); }

// Adds at most one exposure per layer, for its highest level. With "modere" and "tres_eleve"
// wildfire zones, only the second is reported.
void expositions_aleas_us(ContexteRevue& c, const std::vector<ZoneInondable>& zones) {
    if (const auto* z = niveau_couche(zones, "feu-foret", rang_feu)) {
        // Any level other than these two gets the wording without a grade, while the JSON keeps
        // the level as it was read.
        const char* texte = z->nom == "eleve"        ? "high wildfire hazard potential (USFS)"
                            : z->nom == "tres_eleve" ? "very high wildfire hazard potential (USFS)"
                                                     : "wildfire hazard potential (USFS)";
        exposer(c, "carte-feu", "feu-foret", std::string("From the map: ") + texte, {{"niveau", z->nom}});
    }
    if (const auto* z = niveau_couche(zones, "seisme", rang_seisme)) {
        // The last wording is the default here, so a level not tested above reads as moderate.
        const char* texte = z->nom == "eleve"        ? "high seismic hazard (USGS, 2% probability in 50 years)"
                            : z->nom == "tres_eleve" ? "very high seismic hazard (USGS, 2% probability in 50 years)"
                            : z->nom == "extreme"    ? "extreme seismic hazard (USGS, 2% probability in 50 years)"
                                                     : "moderate seismic hazard (USGS, 2% probability in 50 years)";
        exposer(c, "carte-seisme", "seisme", std::string("From the map: ") + texte, {{"niveau", z->nom}});
    }
}

struct Nationale {
    const char* genre;
    const char* texte;
};

// In these three tables the order of the rows is the order in which the exposures are added.
constexpr Nationale nationales_fr[] = {
    {"coupure", "Concerne tout le monde : quelle qu'en soit l'origine, une crise majeure peut couper l'électricité, "
                "l'eau et les réseaux plusieurs jours"},
    {"tempete", "Tout le territoire est exposé aux tempêtes"},
    {"chaleur", "Tout le territoire est exposé aux canicules : celle d'août 2003 a causé près de 15 000 décès"},
    {"tempete-hivernale", "Toute la métropole connaît des vagues de froid, de la neige et du verglas"},
    {"industriel", "Tout le territoire est exposé aux accidents de transport de matières dangereuses (camion-citerne)"},
    {"pandemie", "Une épidémie peut toucher tout le territoire"},
    {"conflit", "Les autorités demandent à chaque foyer de se préparer aussi aux menaces graves, y compris un conflit "
                "armé"},
    {"violences-urbaines", "En 2005 comme en 2023, des violences urbaines ont touché des centaines de communes, grandes "
                           "et moyennes"},
};

constexpr Nationale nationales_uk[] = {
    {"coupure", "Most power cuts are short and local, but wider outages lasting several days can happen"},
    {"inondation", "Flooding can happen even if you don't live or work near a river or the sea"},
    {"tempete", "Storms can cut power and phone networks, bring down trees and flood the coast anywhere in the UK"},
    {"tempete-hivernale", "Cold weather can affect anyone, and snow and ice disrupt roads and railways"},
    {"chaleur", "Anyone can become unwell if they get too hot; parts of England passed 40°C in July 2022"},
    {"secheresse", "Droughts are becoming more likely due to climate change"},
    {"industriel", "Serious chemical incidents are rare, but can happen near industrial sites, main roads and railway "
                   "lines"},
    {"pandemie", "Infectious diseases can spread from person to person, directly or indirectly"},
    {"conflit", "The UK threat level is severe: an attack is highly likely, though the chance of being caught up in one "
                "is low"},
};

constexpr Nationale nationales_us[] = {
    {"coupure", "Concerns everyone: whatever the cause, a major crisis can cut power, water, and networks for several "
                "days"},
    {"inondation", "Anywhere it rains, it can flood"},
    {"tornade", "Tornadoes can happen anytime and anywhere"},
    {"tempete", "In most places, thunderstorms can happen year-round and at any hour"},
    {"tempete-hivernale", "A winter storm can last several days and cut off heat, power, and communication services"},
    {"chaleur", "Extreme heat causes the most deaths each year among all weather-related hazards"},
    {"industriel", "Hazardous materials emergencies can happen wherever these materials are made, stored, or "
                   "transported"},
    {"pandemie", "A pandemic can spread from person to person across several countries"},
    {"meteo-espace", "Severe space weather can disrupt the power grid and satellites over a wide area"},
};

struct RisqueEtats {
    const char* genre;
    // An initializer_list does not own its elements. Their arrays live as long as the table below
    // because it is initialised directly at namespace scope; a list copied out of a local object
    // would dangle.
    std::initializer_list<std::string_view> etats;
    // Quoted in the sentence and repeated in the JSON values.
    int guide;
};

// The codes must be written as etat_us returns them, since they are compared exactly. A household
// in CA gets volcan, seisme and tsunami; one in FL gets only ouragan.
const RisqueEtats risques_etats[] = {
    {"volcan", {"AK", "CA", "HI", "OR", "WA"}, 38},
    {"seisme", {"AK", "CA"}, 12},
    {"tsunami", {"AK", "CA", "HI", "OR", "WA"}, 22},
    {"ouragan",
     {"AL", "CT", "DE", "FL", "GA", "HI", "LA", "MA", "MD", "ME", "MS", "NC", "NH", "NJ", "NY", "RI", "SC", "TX", "VA"},
     34},
};

// N is deduced from the array, so tables of different lengths share this loop. These exposures
// have no values, which leaves the JSON field null.
template <std::size_t N>
void exposer_partout(ContexteRevue& c, const Nationale (&liste)[N]) {
    for (const auto& n : liste) exposer(c, "partout", n.genre, n.texte);
}

void expositions_nationales_uk(ContexteRevue& c) {
    exposer_partout(c, nationales_uk);
    // Read as in the US, though nothing is built from them yet.
    foyer::lire_reglage(*c.connexion, "etat");
    foyer::lire_reglage(*c.connexion, "comte");
}

// Adds the country-wide statements first, then those of the household's state. Without a state
// setting, or with a code that etat_us does not know, the country-wide ones stand alone.
void expositions_nationales_us(ContexteRevue& c) {
    exposer_partout(c, nationales_us);
    const auto code = foyer::lire_reglage(*c.connexion, "etat");
    foyer::lire_reglage(*c.connexion, "comte");
    if (!code) return;
    const auto* etat = juridiction::etat_us(*code);
    if (!etat) return;
    for (const auto& r : risques_etats) {
        if (std::find(r.etats.begin(), r.etats.end(), etat->code) == r.etats.end()) continue;
        exposer(c, "etat", r.genre,
                std::string(etat->nom) + ": among the states most exposed to this hazard (Guide " +
                    std::to_string(r.guide) + ")",
                {{"etat", etat->code}, {"nom", etat->nom}, {"nom_francais", etat->nom_francais}, {"guide", r.guide}});
    }
}

}  // namespace

std::string nombre_fr(double km) {
    std::string texte = chiffres_fixes(km, 1);
    // Zeros are stripped only when there is a decimal point; otherwise "10" would shrink to "1".
    if (texte.find('.') != std::string::npos) {
        while (texte.back() == '0') texte.pop_back();
        if (texte.back() == '.') texte.pop_back();
    }
    // A small negative value such as -0.04 rounds to "-0.0", which the stripping turns into "-0".
    if (texte == "-0") texte = "0";
    std::replace(texte.begin(), texte.end(), '.', ',');
    return texte;
}

// Finds in one pass the nearest nuclear site whose radius covers the place, the nearest nuclear
// site of all and the nearest industrial one. A covering plant wins over a closer one: with A at
// 15 km and a 10 km radius, and B at 18 km and a 20 km radius, B is returned.
SitesProches sites_les_plus_proches(const std::vector<SiteRisque>& sites, double lon, double lat,
                                    double rayon_defaut_km) {
    std::optional<SiteProche> dedans, tous, industriel;
    for (const auto& s : sites) {
        const bool nucleaire = s.genre == "nucleaire";
        // Sites of any other genre are ignored; "industriel" and "seveso" compete for the same
        // slot.
        if (!nucleaire && s.genre != "industriel" && s.genre != "seveso") continue;
        SiteProche p{s.nom, distance_haversine_km(lon, lat, s.lon, s.lat), s.rayon_km, false, s.iode};
        // The site's own radius takes precedence, the default serves only when it has none, and a
        // place exactly on the edge is inside.
        p.dans_le_rayon = p.distance_km <= s.rayon_km.value_or(rayon_defaut_km);
        const auto plus_proche = [&](std::optional<SiteProche>& garde) {
            // The comparison is strict, so of two sites at the same distance the first in the list
            // is kept.
            if (!garde || p.distance_km < garde->distance_km) garde = p;
        };
        if (!nucleaire) {
            plus_proche(industriel);
            continue;
        }
        plus_proche(tous);
        if (p.dans_le_rayon) plus_proche(dedans);
    }
    // Either result may be empty, when the list holds no site of that kind.
    return {dedans ? dedans : tous, industriel};
}

// Fills c.expositions and adds to recs at most one notice explaining why site distances are
// missing or incomplete. The regles, zones and sites it reads must already be in the context and
// in bilan.
void construire_expositions(ContexteRevue& c, const BilanPreparation& bilan, std::vector<Recommandation>& recs) {
    const auto t = c.territoire;
    const auto& lieu = bilan.habitation;
    if (bilan.centrale) exposition_nucleaire(c, *bilan.centrale);

    // Both coordinates are needed for any distance or map zone.
    if (!lieu.lat || !lieu.lon) {
        recs.push_back(nouvelle_recommandation(
            ThemeRecommandation::lieu, NiveauRecommandation::info, "position",
            t == Territoire::france ? "Indiquez la position du lieu pour calculer la distance aux centrales nucléaires et "
                                      "aux sites Seveso."
                                    : "Enter the location of this place to compute its distance to nuclear power plants "
                                      "and hazardous industrial sites.",
            std::nullopt, objets::ActionRecommandation{G::lieu, {}}));
    } else if (!c.couches_refusees.empty()) {
        // Installed but too large to read: say which file, not "not installed".
        const auto mio = std::to_string(taille_max_couche_risques >> 20);
        // Both languages are built in the same loop, one sentence per refused file, and the
        // territory picks one afterwards.
        std::string fr, en;
        for (const auto& fichier : c.couches_refusees) {
            fr += (fr.empty() ? "" : " ") + ("Le fichier « " + fichier + " » de la carte dépasse " + mio +
                                             " Mio : il n'est pas lu et les sites à risque qu'il liste ne sont pas "
                                             "pris en compte.");
            en += (en.empty() ? "" : " ") + ("The map file “" + fichier + "” is larger than " + mio +
                                             " MiB: it is not read and the hazard sites it lists are not taken into "
                                             "account.");
        }
        // Shares its key with the notice for missing sites below; being branches of one chain, the
        // two cannot both appear.
        recs.push_back(nouvelle_recommandation(ThemeRecommandation::lieu, NiveauRecommandation::info, "sites-risques",
                                               t == Territoire::france ? fr : en, std::nullopt, std::nullopt));
    } else if (!bilan.centrale && !c.sites_donnes) {
        // Reached only when the place has a position, no file was refused, no plant was found and
        // no sites were given.
        recs.push_back(nouvelle_recommandation(
            ThemeRecommandation::lieu, NiveauRecommandation::info, "sites-risques",
            t == Territoire::france ? "Les sites à risque de la carte ne sont pas installés : la distance aux centrales et "
                                      "aux sites Seveso n'est pas calculée."
                                    : "The hazard sites of the map are not installed: the distance to nuclear power "
                                      "plants and hazardous industrial sites is not computed.",
            std::nullopt, std::nullopt));
    }

    // Sites farther than 10 km are not reported; one at exactly 10 km is.
    if (bilan.seveso && bilan.seveso->distance_km <= 10.0) {
        const auto& s = *bilan.seveso;
        exposer(c, "seveso", "industriel",
                selon<std::string>(t, "Site Seveso « " + s.nom + " » à " + nombre_fr(s.distance_km) + " km",
                                   "COMAH site “" + s.nom + "”, " + distance_us(s.distance_km) + " away",
                                   "Hazardous industrial site “" + s.nom + "”, " + distance_us(s.distance_km) + " away"),
                {{"nom", s.nom}, {"distance_km", calculs::nombre_json(s.distance_km)}});
        // Kept in the context only when the exposure was added, so a value here means a site
        // within 10 km.
        c.site_seveso_expose = s;
    }

    // The emptiness test matters as much as the null one, since the called function reads the
    // first zone.
    if (bilan.inondation_carte && !bilan.inondation_carte->empty()) expositions_inondation(c, *bilan.inondation_carte);
    if (c.zones_aleas_us) expositions_aleas_us(c, *c.zones_aleas_us);

    // Follows the order of the place's own list. An id that the territory's profile does not know
    // adds nothing.
    for (const auto& cle : lieu.expositions) {
        for (const auto& ligne : c.profil->expositions) {
            if (ligne.id != cle) continue;
            // The hazard genre comes from the profile's line, not from the declared id, which is
            // kept in the values.
            exposer(c, "declare", std::string(ligne.risque),
                    t == Territoire::france ? "Déclaré : " + minuscules(ligne.libelle)
                                            : "Declared: " + majuscule_initiale(ligne.libelle),
                    {{"exposition", cle}, {"libelle", ligne.libelle}});
            break;
        }
    }

    // Placed last so that findings specific to the place come first. Nothing is merged: a British
    // place in a mapped flood zone has both the map's "inondation" and the general one.
    switch (t) {
        case Territoire::france: exposer_partout(c, nationales_fr); break;
        case Territoire::royaume_uni: expositions_nationales_uk(c); break;
        case Territoire::etats_unis: expositions_nationales_us(c); break;
    }
}

// Recommends each scenario that has at least one reason and is not active yet. The context is only
// read, for the language.
void regles_scenarios(const ContexteRevue& c, const std::vector<BilanScenario>& resume,
                      std::vector<Recommandation>& recs) {
    for (const auto& b : resume) {
        if (b.actif || b.raisons.empty()) continue;
        const auto& s = *b.scenario;
        const std::string titre(s.titre);
        // Only raisons is tested before this front(), so whoever fills a BilanScenario must add at
        // least one motif whenever it adds a reason.
        json motif = {{"cle", b.motifs.front().first}};
        // The key is left out altogether when the motif has no values, rather than written as
        // null.
        if (!b.motifs.front().second.is_null()) motif["valeurs"] = b.motifs.front().second;
        // Only the first reason is quoted, so the order of raisons decides what the reader sees.
        // The scenario's id in the key keeps the recommendations for different scenarios distinct.
        auto r = nouvelle_recommandation(
            ThemeRecommandation::lieu, NiveauRecommandation::conseille, "scenario-" + std::string(s.id),
            c.anglais() ? "Scenario to prepare: " + titre + ". " + b.raisons.front() + "."
                        : "Scénario « " + titre + " » à préparer. " + b.raisons.front() + ".",
            std::nullopt, objets::ActionRecommandation{G::scenario, s.id});
        r.valeurs = {{"titre", titre}, {"motif", std::move(motif)}};
        recs.push_back(std::move(r));
    }
}

}  // namespace tarvik::preparation
