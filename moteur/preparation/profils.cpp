// Territory profiles. The scenario and exposure tables are fixed here; the
// task catalogue of each territory is an embedded data file carrying its
// sources, read once and checked against the scenario table.
#include "moteur/preparation/profils.h"

#include <algorithm>
#include <set>

#include "moteur/commun/erreur.h"
#include "moteur/commun/ressources.h"
#include "moteur/foyer/conditions.h"

namespace tarvik::ressources {
// Turns a territory and a key into scenarios, exposures and tasks. Scenario and exposure lookups
// go straight to constant tables, so they work without loading anything. Task lookups go through
// profil_territoire, whose first call for a territory runs charger, then lire_catalogue, and keeps
// the parsed rows in static storage. After that, callers receive spans and pointers into those
// rows. A bad catalogue therefore surfaces as an Erreur at the first request that needs tasks. The
// scenario key joins all the tables: catalogue rows, exposures and titles refer to it by exact
// text.
std::span<const Ressource> donnees_preparation();
}

namespace tarvik::preparation {

namespace {

using foyer::Territoire;

// Catalogue rows name their scenario by the first field, so renaming or removing a key here makes
// lire_catalogue refuse the whole French catalogue as soon as one row still uses it. This table is
// also the first fallback of decrire_scenario for the other territories: "barrage" asked for the
// United Kingdom yields the French title "Rupture de barrage".
constexpr ScenarioTerritoire scenarios_france[] = {
    {"socle", "Socle commun",
     "Kit d'urgence, alerte, coupures, mise à l'abri et évacuation : valable pour tous les risques."},
    {"coupure", "Crise majeure et coupures prolongées",
     "Électricité, chauffage, eau, réseaux et approvisionnement perturbés pendant plusieurs jours."},
    {"inondation", "Inondation", "Crue, ruissellement ou submersion."},
    {"submersion", "Submersion marine et tsunami",
     "La mer envahit les côtes basses quand une tempête la pousse, surtout par grande marée, ou sous les vagues d'un "
     "tsunami."},
    {"feu-foret", "Feu de forêt", "Incendie de bois, de forêt ou de végétation proche du logement."},
    {"seisme", "Séisme", "Secousses, puis risque d'effondrement et de tsunami sur les côtes."},
    {"mouvement-terrain", "Mouvement de terrain",
     "Glissement, éboulement, coulée de boue, effondrement d'une cavité, ou sol argileux qui fissure les maisons."},
    {"tempete", "Tempête et orages", "Vents violents, chutes d'arbres et de lignes électriques."},
    {"ouragan", "Cyclone",
     "Vents violents, pluies diluviennes, houle et submersion des côtes : aux Antilles de juin à novembre, à La Réunion "
     "et à Mayotte de novembre à avril."},
    {"chaleur", "Canicule",
     "Fortes chaleurs de jour comme de nuit pendant plusieurs jours, dangereuses surtout pour les personnes âgées, les "
     "bébés et les malades."},
    {"tempete-hivernale", "Grand froid, neige et verglas",
     "Froid intense, neige ou verglas : se chauffer sans s'intoxiquer, éviter la route, veiller sur les personnes "
     "fragiles."},
    {"avalanche", "Avalanche",
     "Coulée de neige qui peut atteindre les routes et les habitations des vallées de montagne, et isoler une vallée "
     "plusieurs jours."},
    {"volcan", "Éruption volcanique", "Cendres, gaz, coulées de lave ou de boue autour des volcans actifs d'outre-mer."},
    {"nucleaire", "Accident nucléaire", "Rejet radioactif d'une installation nucléaire."},
    {"industriel", "Accident industriel ou de transport de matières dangereuses",
     "Nuage toxique, explosion ou incendie d'un site ou d'un camion-citerne."},
    {"barrage", "Rupture de barrage", "Onde de submersion en aval d'un grand barrage."},
    {"pandemie", "Épidémie", "Grippe, COVID-19 ou autre maladie contagieuse."},
    {"conflit", "Conflit armé ou menace grave",
     "Actes hostiles, sabotages, cyberattaques ou désinformation : alerte, coupures et pénuries de longue durée."},
    {"violences-urbaines", "Violences urbaines et troubles graves à l'ordre public",
     "Incendies, dégradations et pillages pendant plusieurs nuits : couvre-feu, transports et commerces fermés."},
};

// The same key can carry a different title and scope from one territory to the next: "ouragan" is
// "Hurricane and storm surge" here and "Cyclone" in France. "tsunami" is a key of its own here,
// while France covers it under "submersion". Compare keys, not titles, across territories.
constexpr ScenarioTerritoire scenarios_etats_unis[] = {
    {"socle", "Common core", "Emergency kit, alerts, family plan, shelter, and evacuation: applies to every hazard."},
    {"coupure", "Major crisis and long outages",
     "Power, heat, water, networks, and supplies disrupted for several days, including a grid failure in winter."},
    {"inondation", "Floods and flash floods", "River flooding, flash floods, and coastal flooding."},
    {"ouragan", "Hurricane and storm surge",
     "Hurricane-force winds, storm surge, and flooding along the coast and inland."},
    {"tornade", "Tornado", "Violently rotating winds from a thunderstorm, often with little warning."},
    {"tempete", "Thunderstorms, lightning, and high winds",
     "Lightning, strong winds, hail, and falling trees and power lines."},
    {"tempete-hivernale", "Winter storm and extreme cold",
     "Snow, ice, and dangerous cold, with a risk of hypothermia, frostbite, and loss of heat."},
    {"chaleur", "Extreme heat", "Dangerous heat and humidity, with a risk of heat exhaustion and heat stroke."},
    {"feu-foret", "Wildfire",
     "Fire in forests, grasslands, or brush near homes, and the smoke it sends over a wide area."},
    {"seisme", "Earthquake",
     "Sudden shaking, then aftershocks, damaged buildings, and a tsunami risk on the coast."},
    {"tsunami", "Tsunami", "Series of ocean waves that floods the coast after an earthquake or another disturbance."},
    {"volcan", "Volcano", "Eruption, ashfall, and fast-moving flows in the valleys that lead away from a volcano."},
    {"nucleaire", "Nuclear power plant emergency", "Release of radioactive material from a nuclear power plant."},
    {"industriel", "Chemical or hazardous materials incident",
     "Chemical release from a plant, a pipeline, a train, or a truck."},
    {"pandemie", "Pandemic or disease outbreak", "Flu, COVID-19, or another contagious disease."},
    {"conflit", "Attack or other serious threat",
     "Attack in a public place, explosion, nuclear explosion, or cyberattack."},
    {"violences-urbaines", "Civil unrest",
     "Violence, fires, and disruption in the streets for several days: stay informed, stay home, protect your "
     "household from fire."},
    {"meteo-espace", "Space weather",
     "Solar storms that can disrupt the power grid, satellites, GPS, and communications over a wide area."},
};

// "secheresse" exists only in this table, which is why decrire_scenario has a separate branch that
// looks here for it.
constexpr ScenarioTerritoire scenarios_royaume_uni[] = {
    {"socle", "Common core", "Emergency kit, alerts, household plan, shelter and evacuation: applies to every hazard."},
    {"coupure", "Major crisis and long outages",
     "Power, heating, water, phone networks and supplies disrupted for several days, up to a national power outage."},
    {"inondation", "Flooding", "Flooding from rivers, the sea, surface water and groundwater."},
    {"tempete", "Storms, high winds and thunderstorms",
     "Strong winds, falling trees and power lines, coastal flooding and lightning."},
    {"tempete-hivernale", "Cold weather, snow and ice",
     "Cold homes, snow and ice, with a risk of hypothermia, falls and disrupted travel."},
    {"chaleur", "Hot weather and heatwaves", "Dangerous heat, with a risk of heat exhaustion and heatstroke."},
    {"secheresse", "Drought and water restrictions",
     "Low rainfall, hosepipe bans and pressure on water supplies, often with hot weather."},
    {"feu-foret", "Wildfire", "Fire on moorland, heathland, grassland or woodland near homes, and its smoke."},
    {"nucleaire", "Nuclear emergency", "Release of radioactive material from a nuclear site."},
    {"industriel", "Chemical incident",
     "Release of a hazardous substance from an industrial site or during transport."},
    {"pandemie", "Infectious disease outbreak", "Flu, COVID-19 or another infectious disease spreading in the community."},
    {"conflit", "Terrorist attack and other serious threats",
     "Attack in a public place, and cyber attacks on your accounts and devices."},
};

// The third field must be a key of the same territory's scenario table, as it is in each row here.
// In these rows it equals the first field, but the two have separate roles: one identifies the
// exposure, the other the scenario it leads to.
constexpr ExpositionTerritoire expositions_france[] = {
    {"inondation", "Zone inondable", "inondation"},
    {"submersion", "Côte basse exposée à la submersion marine ou au tsunami", "submersion"},
    {"feu-foret", "Bois ou forêt à proximité", "feu-foret"},
    {"seisme", "Zone de sismicité moyenne ou forte", "seisme"},
    {"mouvement-terrain", "Zone de mouvement de terrain, de cavité ou d'argiles", "mouvement-terrain"},
    {"avalanche", "Zone exposée aux avalanches", "avalanche"},
    {"ouragan", "Outre-mer exposé aux cyclones", "ouragan"},
    {"volcan", "Près d'un volcan actif d'outre-mer", "volcan"},
    {"barrage", "En aval d'un grand barrage", "barrage"},
    {"industriel", "Site industriel à risque (Seveso) à proximité", "industriel"},
    {"nucleaire", "Commune dans un plan particulier d'intervention nucléaire", "nucleaire"},
};
constexpr ExpositionTerritoire expositions_etats_unis[] = {
    {"inondation", "Flood zone on the FEMA flood map", "inondation"},
    {"ouragan", "Hurricane evacuation zone or storm surge area", "ouragan"},
    {"feu-foret", "Forest, grassland, or brush nearby", "feu-foret"},
    {"seisme", "Area of higher earthquake risk", "seisme"},
    {"tsunami", "Tsunami hazard or evacuation zone", "tsunami"},
    {"volcan", "Near an active volcano or in a valley leading from one", "volcan"},
    {"industriel", "Chemical plant, pipeline, or hazardous materials route nearby", "industriel"},
    {"nucleaire", "Within the emergency planning zone of a nuclear power plant", "nucleaire"},
};
constexpr ExpositionTerritoire expositions_royaume_uni[] = {
    {"inondation", "Flood risk area on the flood maps", "inondation"},
    {"feu-foret", "Moorland, heathland, grassland or woodland nearby", "feu-foret"},
    {"industriel", "Industrial site, main road or railway line nearby", "industriel"},
    {"nucleaire", "Within the Detailed Emergency Planning Zone of a nuclear site", "nucleaire"},
};

// The two French rows that cite a legal text rather than a guide sheet.
constexpr SourceReference source_puits{"cgct-puits-forages", "Code général des collectivités territoriales",
                                       std::nullopt, "L2224-9"};
// The document string has two uses: it is shown in the citation, and lire_catalogue compares the
// source field of a row with it to recognise this text. Changing it here without changing the
// catalogue rows makes them fail as an unknown source.
constexpr SourceReference source_debroussaillement{"code-forestier-feu-cueillette", "Code forestier", std::nullopt,
                                                   "L134-6"};

// The spans cover arrays with static storage, so callers may keep them, and pointers to their
// elements, for the life of the program. France is handled after the switch, which gives the
// function a return value on every path while the switch still names each territory.
std::span<const ScenarioTerritoire> table_scenarios(Territoire t) {
    switch (t) {
        case Territoire::etats_unis: return scenarios_etats_unis;
        case Territoire::royaume_uni: return scenarios_royaume_uni;
        case Territoire::france: break;
    }
    return scenarios_france;
}

// The name must match the embedded resource exactly, otherwise charger finds nothing and throws.
const char* fichier_catalogue(Territoire t) {
    switch (t) {
        case Territoire::etats_unis: return "taches-us.json";
        case Territoire::royaume_uni: return "taches-uk.json";
        case Territoire::france: break;
    }
    return "taches-fr.json";
}

// Builds the error and leaves the throw to the caller, so each refusal in lire_catalogue visibly
// ends the reading. The number is the row's rank in the list starting at 1, not a line of the
// file: an empty key in the third row gives "catalogue des tâches, ligne 3 : clé ou texte vide".
Erreur ligne_invalide(std::size_t i, const std::string& raison) {
    return Erreur("catalogue des tâches, ligne " + std::to_string(i) + " : " + raison);
}

// Runs while the static profile of the territory is being initialised. Neither this function nor
// lire_catalogue may call profil_territoire for that territory, since re-entering the
// initialisation of a static is undefined behaviour; that is why the rows are checked through
// table_scenarios.
std::vector<TacheCatalogue> charger(Territoire t) {
    const Ressource* r = trouver_ressource(ressources::donnees_preparation(), fichier_catalogue(t));
    if (!r) throw Erreur(std::string("catalogue des tâches absent du programme : ") + fichier_catalogue(t));
    return lire_catalogue(t, r->texte());
}

}  // namespace

// All or nothing: the first bad row throws and no partial catalogue is returned. The strings of
// each task are copied out of the JSON, so the result does not depend on the text passed in. An
// empty list of rows is accepted and gives an empty catalogue.
std::vector<TacheCatalogue> lire_catalogue(Territoire territoire, std::string_view texte) {
    // With exceptions turned off, malformed JSON comes back as a discarded value, which is not an
    // object, so the next test reports it with the same message as a wrong structure.
    const auto donnees = nlohmann::json::parse(texte, nullptr, false);
    // The order of the tests matters: indexing a const JSON object with an absent key is
    // undefined, so contains must come before the access.
    if (!donnees.is_object() || !donnees.contains("taches") || !donnees["taches"].is_array())
        throw Erreur("catalogue des tâches illisible");
    const auto scenarios = table_scenarios(territoire);
    std::vector<TacheCatalogue> catalogue;
    std::set<std::pair<std::string, std::string>> cles;
    std::size_t i = 0;
    for (const auto& ligne : donnees["taches"]) {
        ++i;
        // The size is tested before any index for the same reason. Field 4, the source, is left
        // out of the string checks because it may be a number or a string; it is sorted out
        // further down.
        if (!ligne.is_array() || ligne.size() != 6 || !ligne[0].is_string() || !ligne[1].is_string() ||
            !ligne[2].is_string() || !ligne[3].is_string() || !ligne[5].is_string())
            throw ligne_invalide(i, "six champs attendus");
        TacheCatalogue t;
        t.scenario = ligne[0].get<std::string>();
        t.cle = ligne[1].get<std::string>();
        t.texte = ligne[5].get<std::string>();
        if (std::none_of(scenarios.begin(), scenarios.end(), [&](const auto& s) { return s.id == t.scenario; }))
            throw ligne_invalide(i, "scénario inconnu : " + t.scenario);
        if (t.cle.empty() || t.texte.empty()) throw ligne_invalide(i, "clé ou texte vide");
        // Uniqueness is on the pair, so the same key may appear under two scenarios but not twice
        // under one. trouver_tache relies on this: its first match is the only one.
        if (!cles.emplace(t.scenario, t.cle).second) throw ligne_invalide(i, "clé en double : " + t.scenario + "/" + t.cle);
        const auto phase = ligne[2].get<std::string>();
        if (phase == "avant") t.phase = Phase::avant;
        else if (phase == "pendant") t.phase = Phase::pendant;
        else if (phase == "apres") t.phase = Phase::apres;
        else throw ligne_invalide(i, "phase inconnue : " + phase);
        // The test is on whether a code was found, not on its value, so a condition whose code is
        // 0 is accepted.
        const auto condition = foyer::code_condition(ligne[3].get<std::string>());
        if (!condition) throw ligne_invalide(i, "condition inconnue : " + ligne[3].get<std::string>());
        t.condition = *condition;
        const auto& source = ligne[4];
        // An integer is a sheet of this territory's own guide. Both bounds are included: 1 and 51
        // pass, while 0 and 52 match no branch and end in the unknown source error.
        if (source.is_number_integer() && source.get<int>() >= 1 && source.get<int>() <= 51) {
            t.source = guide_preparation(territoire, source.get<int>());
        } else if (source.is_string() && source.get<std::string>() == source_puits.document) {
            // The constant is stored rather than the text just read, because SourceReference holds
            // string views. A view on the JSON string would dangle once the parsed document is
            // destroyed at the end of this function.
            t.source = source_puits;
        } else if (source.is_string() && source.get<std::string>() == source_debroussaillement.document) {
            t.source = source_debroussaillement;
        } else {
            throw ligne_invalide(i, "source inconnue : " + source.dump());
        }
        catalogue.push_back(std::move(t));
    }
    return catalogue;
}

// Each territory has its own static, so asking for one does not load the others, and the language
// guarantees a single initialisation even when several threads arrive together. If loading throws,
// the static stays uninitialised and the next call tries again.
const ProfilTerritoire& profil_territoire(Territoire territoire) {
    static const auto construire = [](Territoire t, std::span<const ExpositionTerritoire> expositions, double rayon) {
        // This array owns the tasks that the profiles only view. It is shared by the calls to the
        // lambda and indexed by the enum value, so the values of Territoire must stay below 3; a
        // fourth territory needs a larger array.
        static std::vector<TacheCatalogue> catalogues[3];
        auto& catalogue = catalogues[static_cast<std::size_t>(t)];
        catalogue = charger(t);
        // The catalogue becomes a span on the vector filled just above. That vector must not be
        // changed afterwards: a reallocation would invalidate the span and the pointers given out
        // by trouver_tache.
        return ProfilTerritoire{t, table_scenarios(t), catalogue, expositions, rayon};
    };
    switch (territoire) {
        case Territoire::etats_unis: {
            static const ProfilTerritoire p = construire(territoire, expositions_etats_unis, 16.1);
            return p;
        }
        case Territoire::royaume_uni: {
            static const ProfilTerritoire p = construire(territoire, expositions_royaume_uni, 30.0);
            return p;
        }
        case Territoire::france: break;
    }
    static const ProfilTerritoire p = construire(Territoire::france, expositions_france, 20.0);
    return p;
}

std::span<const ScenarioTerritoire> scenarios_du_territoire(Territoire territoire) { return table_scenarios(territoire); }

// Compares the exact key and returns a pointer into the constant table, or null when this
// territory does not have the scenario, even if another one does.
const ScenarioTerritoire* trouver_scenario(Territoire territoire, std::string_view id) {
    for (const auto& s : table_scenarios(territoire))
        if (s.id == id) return &s;
    return nullptr;
}

// Makes the same choice of table as profil_territoire but without loading the catalogue. The two
// must be kept in agreement when a table is added or replaced.
std::span<const ExpositionTerritoire> expositions_du_territoire(Territoire territoire) {
    switch (territoire) {
        case Territoire::etats_unis: return expositions_etats_unis;
        case Territoire::royaume_uni: return expositions_royaume_uni;
        case Territoire::france: break;
    }
    return expositions_france;
}

// The first call for a territory parses its file and can throw; later calls only return the span.
std::span<const TacheCatalogue> catalogue_du_territoire(Territoire territoire) {
    return profil_territoire(territoire).catalogue;
}

// Scans the catalogue row by row and returns null when no row has both keys. The pointer stays
// valid because the loaded catalogue is kept unchanged.
const TacheCatalogue* trouver_tache(Territoire territoire, std::string_view scenario, std::string_view cle) {
    for (const auto& t : catalogue_du_territoire(territoire))
        if (t.scenario == scenario && t.cle == cle) return &t;
    return nullptr;
}

// The title found may be in another language than the territory's. For the United Kingdom,
// "tornade" is absent from its own table and from France's, so the result is the American
// "Tornado"; for France, "secheresse" gives "Drought and water restrictions". A key found nowhere
// returns a copy of the default.
std::string decrire_scenario(Territoire territoire, std::string_view cle, std::string_view defaut) {
    if (const auto* s = trouver_scenario(territoire, cle)) return std::string(s->titre);
    // France's table holds every key but the four below.
    if (const auto* s = trouver_scenario(Territoire::france, cle)) return std::string(s->titre);
    if (cle == "tornade" || cle == "tsunami" || cle == "meteo-espace")
        if (const auto* s = trouver_scenario(Territoire::etats_unis, cle)) return std::string(s->titre);
    if (cle == "secheresse")
        if (const auto* s = trouver_scenario(Territoire::royaume_uni, cle)) return std::string(s->titre);
    return std::string(defaut);
}

// Gives back the words lire_catalogue accepts in the phase field, without accents. A new phase has
// to be added in both places.
std::string_view nom_phase(Phase phase) {
    switch (phase) {
        case Phase::pendant: return "pendant";
        case Phase::apres: return "apres";
        case Phase::avant: break;
    }
    return "avant";
}

nlohmann::ordered_json source_reference_json(const SourceReference& s) {
    nlohmann::ordered_json j;
    j["document"] = s.document;
    j["libelle"] = s.libelle;
    // An absent page or article is written as null, so both fields are present in the output
    // whichever kind of source it is. Both branches are wrapped in the JSON type because an int
    // and a null pointer have no common type for the conditional operator.
    j["page"] = s.page ? nlohmann::ordered_json(*s.page) : nlohmann::ordered_json(nullptr);
    j["article"] = s.article ? nlohmann::ordered_json(*s.article) : nlohmann::ordered_json(nullptr);
    return j;
}

nlohmann::ordered_json tache_catalogue_json(const TacheCatalogue& t) {
    nlohmann::ordered_json j;
    j["scenario"] = t.scenario;
    j["cle"] = t.cle;
    j["phase"] = nom_phase(t.phase);
    j["texte"] = t.texte;
    j["source"] = source_reference_json(t.source);
    // Turns the stored code back into its name, the reverse of the code_condition lookup done when
    // the row was read. The code is used directly as an index, so it must come from that lookup or
    // be a valid position in the list.
    j["condition"] = foyer::conditions_foyer()[t.condition];
    return j;
}

}  // namespace tarvik::preparation
