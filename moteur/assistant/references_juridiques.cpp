/*
 * Turns a question and the household's territory into legal references: the law entries that apply
 * and a French sentence on local rules. The question is folded and padded, then matched against
 * constant word tables. For the United States, themes_etats_unis picks theme names, and
 * lois_etats_unis looks each one up in the federal or the state law file; for the United Kingdom,
 * that search is left to theme_loi_question. The sentence is built separately, for all three
 * territories, from the topics of questions.cpp. Nothing here keeps state between calls, and
 * references_juridiques ties the parts together.
 */
#include "moteur/assistant/references_juridiques.h"

#include <algorithm>
#include <array>

#include "moteur/assistant/questions.h"
#include "moteur/commun/texte.h"
#include "moteur/foyer/territoire.h"
#include "moteur/juridiction/choix_territoire.h"
#include "moteur/juridiction/etats_us.h"
#include "moteur/juridiction/lois.h"
#include "moteur/juridiction/reponses_loi.h"

namespace tarvik::assistant {

namespace {

using M = std::string_view;
using Mots = std::span<const M>;

// A theme name and the words that select it; one word found is enough. The name is also the key by
// which the law files are searched, so it must be spelled as it is there.
struct ThemeMotsCles {
    M theme;
    Mots mots;
};

// One family of US themes: the words that bring a question into it, the
// phrases taken out first (a "hunting rifle" is a firearm question), the
// words that take it out again, and its themes.
struct FamilleUs {
    // When empty, as for water and radio, a hit in par_mots_cles brings the family in instead.
    Mots declencheurs;
    // Cut from this family's own copy of the question before its other lists are read; the other
    // families still see the phrases.
    Mots retires;
    // One hit drops the whole family, its federal land themes included.
    Mots exclusions;
    // Every entry that hits is kept, in table order.
    std::span<const ThemeMotsCles> par_mots_cles;
    // Themes of federal lands, added beside the others when the question names such a land.
    std::span<const ThemeMotsCles> terres_federales;
    // Used when no keyword theme hit, or when those that did are all federal.
    Mots defaut;
    // Set for foraging alone: naming a federal land then replaces the default themes instead of
    // adding to them.
    bool sans_defaut_si_terre_federale = false;
};

// Shared by the fire, hunting and foraging tables, so a new spelling added here reaches all of
// them.
constexpr M forets_nationales[] = {"national forest", "national forests", "forest service",
                                             "foret nationale", "forets nationales"};
constexpr M parcs_nationaux[] = {"national park", "national parks", "parc national", "parcs nationaux"};
constexpr M blm[] = {"blm", "bureau of land management"};

// 1. Fire.
constexpr M feu_declencheurs[] = {
    "fire",       "fires",          "campfire",      "campfires",   "bonfire",     "bonfires",    "burning",
    "burn ban",   "burn permit",    "burn pile",     "burn barrel", "burn trash",  "burn brush",  "burn leaves",
    "fire pit",   "open burning",   "brush pile",    "brush piles", "yard waste",  "burn debris", "burn garbage",
    "burn yard",  "feu",            "feux",          "feu de camp", "brulage",     "ecobuage",    "barbecue",
    "brasero"};
// Several entries hand the question to another family. "campfire wood" is a trigger of foraging,
// and "arme a feu" one of firearms; both would otherwise count as fire questions through
// "campfire" and "feu".
constexpr M feu_exclusions[] = {
    "burns",          "burned",         "sunburn",       "burning sensation", "house fire",
    "kitchen fire",   "grease fire",    "fire extinguisher", "smoke detector", "smoke alarm",
    "fire a gun",     "fire my gun",    "brulure",       "brulures",          "brule",
    "brulee",         "incendie domestique", "arme a feu", "armes a feu",     "campfire wood"};
constexpr std::array<ThemeMotsCles, 3> feu_federales{{{"forets_nationales_feu", forets_nationales},
                                                      {"parcs_nationaux_feu", parcs_nationaux},
                                                      {"blm_feu", blm}}};
constexpr M feu_defaut[] = {"feu_brulage"};

// 2. Hunting.
constexpr M chasse_declencheurs[] = {"hunt", "hunting", "hunter", "hunters", "deer", "elk",
                                                "game animal", "game animals", "chasse", "chasser", "gibier"};
// Removed rather than excluded, so that a real hunting question survives. "hunting rifle in my
// car" keeps no hunting trigger, while "hunting deer with a hunting rifle" still has "hunting" and
// "deer".
constexpr M chasse_retires[] = {
    "hunting rifle",   "hunting rifles",   "hunting shotgun",  "hunting shotguns",    "hunting firearm",
    "hunting firearms", "hunting gun",     "hunting guns",     "hunting knife",       "hunting knives",
    "fusil de chasse", "fusils de chasse", "carabine de chasse", "carabines de chasse", "couteau de chasse",
    "couteaux de chasse"};
// Entries carry a space where the apostrophe stood, as in "chasse d eau"; written with the
// apostrophe, a phrase would not match a question folded that way.
constexpr M chasse_exclusions[] = {"chasse d eau", "self defense", "intruder"};
// Words as general as "night" or "lights" can stand here because they count only once a hunting
// trigger is present.
constexpr M chasse_methodes[] = {"bait",  "baiting", "spotlight", "spotlighting", "at night",
                                            "night", "lights",  "poison",    "poisoned",     "appat",
                                            "appats", "de nuit", "lampe",    "phare"};
constexpr std::array<ThemeMotsCles, 1> chasse_mots_cles{{{"chasse_methodes", chasse_methodes}}};
// Also used by the trapping and fishing families. A question that touches two of them gets the
// same theme twice, and ajouter_une_fois keeps one.
constexpr std::array<ThemeMotsCles, 2> chasse_federales{{{"forets_nationales_chasse", forets_nationales},
                                                         {"parcs_nationaux_chasse_peche", parcs_nationaux}}};
constexpr M chasse_defaut[] = {"chasse_permis"};

// 3. Trapping.
constexpr M piegeage_declencheurs[] = {"trap",    "traps",    "trapping", "trapper",  "trapline", "snare",
                                                  "snares",  "snaring",  "leghold",  "foothold", "conibear", "piege",
                                                  "pieges",  "piegeage", "pieger",   "collet",   "collets"};
// Everyday phrases that hold "trap" or "piege" as a separate word and would otherwise trigger the
// family.
constexpr M piegeage_exclusions[] = {"mouse trap", "mousetrap",   "rat trap",  "fly trap",
                                                "sand trap",  "speed trap",  "tourist trap", "grease trap",
                                                "trap door",  "booby trap",  "booby traps",  "piege a souris"};
constexpr M piegeage_pieges[] = {"snare",     "snares",       "snaring",      "leghold",    "foothold",
                                            "conibear",  "body grip",    "body gripping", "steel jaw", "kind of trap",
                                            "type of trap", "types of traps", "collet",   "collets"};
constexpr M piegeage_releve[] = {"check",    "checked",   "checking", "unchecked", "how often", "every day",
                                            "daily",    "relever",   "releve",   "visiter",   "visite"};
constexpr std::array<ThemeMotsCles, 2> piegeage_mots_cles{{{"piegeage_pieges", piegeage_pieges},
                                                           {"piegeage_releve", piegeage_releve}}};
constexpr M piegeage_defaut[] = {"piegeage_permis"};

// 4. Fishing.
constexpr M peche_declencheurs[] = {"fish",  "fishing", "angling",  "angler",   "trout",   "catfish", "peche",
                                               "pecher", "poisson", "poissons", "truite", "truites", "hamecon"};
// Takes out questions about cooking, keeping or raising fish and about fish poisoning.
constexpr M peche_exclusions[] = {"poisoning", "bone",     "cook",         "cooking", "store",
                                             "fish oil",  "fish tank", "aquarium",    "intoxication", "arete",
                                             "cuire",     "cuisson",  "conserver"};
// "poison" is also in chasse_methodes; the trigger words of each family decide which of the two
// themes it selects.
constexpr M peche_methodes[] = {
    "net",       "nets",      "netting",  "gill net",  "seine",          "trotline",  "trotlines", "jug line",
    "spear",     "spearfishing", "gig",   "snag",      "snagging",       "poison",    "explosive", "explosives",
    "dynamite",  "electrofishing", "filet", "filets",  "explosif",       "explosifs", "nasse"};
constexpr std::array<ThemeMotsCles, 1> peche_mots_cles{{{"peche_methodes", peche_methodes}}};
constexpr M peche_defaut[] = {"peche_permis"};

// 5. Foraging.
constexpr M cueillette_declencheurs[] = {
    "forage",       "foraging",    "forager",      "mushroom",      "mushrooms",    "berries",  "wild plants",
    "wild plant",   "wild edibles", "ginseng",     "pine nuts",     "firewood",     "campfire wood", "gather wood",
    "collect wood", "gather plants", "pick plants", "rockhounding", "cueillette",   "cueillir", "champignon",
    "champignons",  "baies",       "plantes sauvages", "bois mort"};
// Whether a plant can be eaten is not a question of the right to gather it, so one of these words
// ends the family even beside "mushroom".
constexpr M cueillette_exclusions[] = {"poisoning", "poisonous",    "symptoms", "ate",      "eat",
                                                  "eaten",     "cook",         "cooking",  "edible",   "intoxication",
                                                  "symptomes", "mange",        "manger",   "cuire",    "cuisson",
                                                  "toxique",   "comestible"};
// Words on who owns the land choose between the two themes of cueillette_mots_cles; a question
// with words of both lists gets both.
constexpr M cueillette_privee[] = {
    "private land",  "private property", "someone else", "someone s",  "somebody else", "somebody s", "neighbor",
    "neighbors",     "neighbour",        "owner",        "landowner",  "fenced",        "posted",     "no trespassing",
    "trespass",      "trespassing",      "terrain prive", "propriete privee", "proprietaire", "voisin"};
constexpr M cueillette_etat[] = {"state land",   "state lands",       "state park",    "state parks",
                                            "state forest", "state forests",     "public land",   "public lands",
                                            "terres de l etat", "parc d etat",   "foret d etat"};
constexpr std::array<ThemeMotsCles, 2> cueillette_mots_cles{{{"cueillette_privee", cueillette_privee},
                                                             {"cueillette_etat", cueillette_etat}}};
constexpr std::array<ThemeMotsCles, 3> cueillette_federales{{{"forets_nationales_cueillette", forets_nationales},
                                                             {"parcs_nationaux_cueillette", parcs_nationaux},
                                                             {"blm_cueillette", blm}}};
// Without a word on the owner of the land, both themes are given, unless the question names a
// federal land.
constexpr M cueillette_defaut[] = {"cueillette_privee", "cueillette_etat"};

// 6. Water.
constexpr M eau_exclusions[] = {"purify",   "purification", "boil",     "boiling", "filter",
                                           "disinfect", "bleach",      "safe to drink", "drinkable", "potable",
                                           "purifier", "bouillir",     "filtrer"};
constexpr M eau_pluie[] = {"rainwater",    "rain water",  "rain barrel",  "rain barrels",
                                     "collect rain", "harvest rain", "eau de pluie", "recuperateur d eau"};
// The English entries are phrases because "well" alone is also a common adverb, and this family
// has no trigger list to filter it.
constexpr M eau_puits[] = {"water well",   "private well",   "domestic well", "drill a well",
                                      "dig a well",   "drilling a well", "digging a well", "well water",
                                      "well permit",  "permit for a well", "puits",       "forage d eau"};
constexpr M eau_droits[] = {"water rights",  "water right",       "irrigation",       "groundwater",
                                       "take water from", "pump water from", "divert",           "diversion",
                                       "droit d eau",   "droits d eau",      "prelevement d eau", "prelever de l eau",
                                       "pompage",       "nappe phreatique"};
// With no triggers and no default, these three lists are the sole way into the water family.
constexpr std::array<ThemeMotsCles, 3> eau_mots_cles{{{"eau_pluie", eau_pluie},
                                                      {"eau_puits", eau_puits},
                                                      {"eau_droits", eau_droits}}};

// 7. Firearms.
constexpr M armes_declencheurs[] = {
    "gun",      "guns",     "firearm",  "firearms", "handgun",  "handguns",       "pistol",   "pistols",
    "rifle",    "rifles",   "shotgun",  "shotguns", "revolver", "concealed carry", "open carry", "ccw",
    "arme",     "armes",    "arme a feu", "armes a feu", "pistolet", "fusil",      "carabine"};
// Tools that hold "gun" as a word, and self-defence questions, which would otherwise trigger the
// family through "gun" or "pistol".
constexpr M armes_exclusions[] = {"nail gun",       "glue gun",      "water gun",       "heat gun",
                                             "staple gun",     "spray gun",     "flare gun",       "starter pistol",
                                             "self defense",   "intruder",      "stand your ground", "castle doctrine",
                                             "shoot someone",  "legitime defense", "pistolet a colle"};
// Words such as "store" or "child" have a meaning here only beside a firearm trigger, which
// themes_etats_unis requires before keeping the theme.
constexpr M armes_stockage[] = {"store",    "storing",  "storage", "gun safe", "lock",     "locked",
                                           "lockbox",  "child",    "children", "kid",     "kids",     "minor",
                                           "minors",   "teen",     "teenager", "ranger",  "enfant",   "enfants",
                                           "mineur",   "mineurs",  "coffre fort"};
constexpr M armes_transport[] = {"car",       "vehicle", "truck",   "drive",   "driving",
                                            "transport", "transporting", "glove box", "glovebox", "trunk",
                                            "voiture",   "vehicule", "transporter"};
constexpr M armes_port[] = {"carry", "carrying", "concealed", "holster", "in public", "porter", "port d arme"};
constexpr M armes_interetats[] = {"interstate",     "across state lines", "state line",   "state lines",
                                             "another state",  "other states",       "through states", "through other states",
                                             "cross state",    "road trip",          "entre etats",  "autre etat",
                                             "traverser"};
// Themes add up: "carry a gun in my car across state lines" hits transport, port and interstate,
// in the order of this table.
constexpr std::array<ThemeMotsCles, 4> armes_mots_cles{{{"armes_stockage", armes_stockage},
                                                        {"armes_transport", armes_transport},
                                                        {"armes_port", armes_port},
                                                        {"armes_transport_interetats", armes_interetats}}};
constexpr std::array<ThemeMotsCles, 1> armes_federales{{{"parcs_nationaux_armes", parcs_nationaux}}};
constexpr M armes_defaut[] = {"armes_port"};

// 8. Good samaritans.
constexpr M secours_declencheurs[] = {"good samaritan", "good samaritans", "bon samaritain", "get sued",
                                                "be sued",        "sued for helping", "liable for helping",
                                                "liable if i help"};
constexpr M secours_defaut[] = {"secours_bon_samaritain"};

// 9. Radios.
constexpr M radio_part15[] = {"lora", "meshtastic", "meshcore", "part 15", "unlicensed radio", "915 mhz"};
constexpr M radio_frs_gmrs[] = {"frs",           "gmrs",           "walkie talkie",  "walkie talkies",
                                          "two way radio", "two way radios", "talkie walkie",  "talkies walkies"};
constexpr M radio_amateur[] = {"ham radio", "ham license", "amateur radio", "radio amateur", "radioamateur",
                                         "call sign", "callsign"};
// The family has no trigger list, so each entry must be specific enough to identify a radio
// question by itself.
constexpr std::array<ThemeMotsCles, 3> radio_mots_cles{{{"radio_part15", radio_part15},
                                                        {"radio_frs_gmrs", radio_frs_gmrs},
                                                        {"radio_amateur", radio_amateur}}};

// Rows are filled by position: triggers, removed phrases, exclusions, keyword themes, federal
// lands, defaults, flag. Most of the lists share one type, so two swapped by mistake would still
// compile. The order of the rows is the order in which themes are returned within the state group
// and within the federal group.
constexpr std::array<FamilleUs, 9> familles{{
    {feu_declencheurs, {}, feu_exclusions, {}, feu_federales, feu_defaut},
    {chasse_declencheurs, chasse_retires, chasse_exclusions, chasse_mots_cles, chasse_federales, chasse_defaut},
    {piegeage_declencheurs, {}, piegeage_exclusions, piegeage_mots_cles, chasse_federales, piegeage_defaut},
    {peche_declencheurs, {}, peche_exclusions, peche_mots_cles, chasse_federales, peche_defaut},
    {cueillette_declencheurs, {}, cueillette_exclusions, cueillette_mots_cles, cueillette_federales, cueillette_defaut,
     true},
    {{}, {}, eau_exclusions, eau_mots_cles, {}, {}},
    {armes_declencheurs, {}, armes_exclusions, armes_mots_cles, armes_federales, armes_defaut},
    {secours_declencheurs, {}, {}, {}, {}, secours_defaut},
    {{}, {}, {}, radio_mots_cles, {}, {}},
}};

// Same shape as the one apparait searches for, so a removed phrase is also matched on whole words.
std::string borde(std::string_view mot) { return " " + std::string(mot) + " "; }


// The added spaces let the first and last words match: "feu" becomes " feu ".
std::string question_preparee(std::string_view question) { return " " + replier_accents(question) + " "; }

// Compares the text, not the address, and keeps the place of the first addition.
void ajouter_une_fois(std::vector<std::string_view>& liste, std::string_view theme) {
    if (std::find(liste.begin(), liste.end(), theme) == liste.end()) liste.push_back(theme);
}

// The title comes from the federal or the state table, as theme_federal decides; a theme missing
// from that table gives an empty title.
std::string titre_us(std::string_view theme) {
    const auto table = juridiction::theme_federal(theme) ? juridiction::themes_us_federaux() : juridiction::themes_us_etats();
    for (const auto& t : table)
            if (t.theme == theme) return std::string(t.titre);
    return {};
}

// Null when the household has not given its state; callers then use general wording or ask for the
// state.
const juridiction::EtatUs* etat_du_foyer(const Territoire& territoire) {
    return territoire.subdivision ? juridiction::etat_us(*territoire.subdivision) : nullptr;
}

// Gathers what one law file holds on one theme. Each part is optional: without a file for `code`,
// the result has just the code, the theme and its title.
juridiction::SujetLoi sujet_us(const juridiction::LoisJuridictions& lois, std::string_view code, std::string_view theme,
                               std::string_view aujourd_hui) {
    juridiction::SujetLoi s;
    s.juridiction = std::string(code);
    s.theme = std::string(theme);
    s.pratique = titre_us(theme);
    // The normalised form serves for the lookup alone; s.juridiction keeps the code as it was
    // passed.
    const auto fichier = lois.find(juridiction::normaliser_code_juridiction(code));
    if (fichier == lois.end()) return s;
    const juridiction::Juridiction& j = fichier->second;
    s.nom = j.nom;
    for (const auto& f : j.fiches)
        if (f.theme == theme) {
            s.fiche = f;
            break;
        }
    // Read whether or not an entry was found above, so both fields can be set.
    for (const auto& a : j.absents)
        if (a.theme == theme) {
            s.absence = a;
            break;
        }
    if (const auto agence = j.agences.find(std::string(theme)); agence != j.agences.end()) s.agence = agence->second;
    // The entry's own flag decides when there is one; the flag of the absence counts without an
    // entry, and with neither the result is false.
    s.a_reverifier = s.fiche ? s.fiche->a_reverifier : (s.absence && s.absence->a_reverifier);
    // The age check needs the entry's articles, so without an entry a_revoir keeps its initial
    // value.
    if (s.fiche) s.a_revoir = juridiction::verification_ancienne(s.fiche->articles, aujourd_hui);
    return s;
}

// None means that the question touches no US theme. A result can still have an empty `sujets`,
// with etat_a_choisir set, when its themes depend on a state the household has not given.
std::optional<LoisEtatsUnis> lois_etats_unis(const juridiction::LoisJuridictions& base, std::string_view question,
                                             const Territoire& territoire, std::string_view aujourd_hui) {
    const auto themes = themes_etats_unis(question);
    if (themes.empty()) return std::nullopt;
    const auto* etat = etat_du_foyer(territoire);
    LoisEtatsUnis lois;
    if (etat) lois.etat = std::string(etat->code);
    for (const auto theme : themes) {
        // Tested before the state, so that federal themes are found under "US" even when no state
        // is known.
        if (juridiction::theme_federal(theme)) {
            lois.sujets.push_back(sujet_us(base, "US", theme, aujourd_hui));
        } else if (etat) {
            lois.sujets.push_back(sujet_us(base, etat->code, theme, aujourd_hui));
        } else {
            // The theme is left out of `sujets`; the flag is the trace that a state law was asked
            // for.
            lois.etat_a_choisir = true;
        }
    }
    return lois;
}

// Indexed by SujetReglementation::indice, from 0 for fire to 4 for water, so the order must follow
// the topics table: indice 2 reads "peche".
constexpr M cles_agences[] = {"feu", "chasse", "peche", "cueillette", "eau"};

// "de <name> (<address>)" from the law file of `code`, or none.
std::optional<std::string> agence_locale(const juridiction::LoisJuridictions& lois, std::string_view code,
                                         const SujetReglementation& sujet) {
    const auto fichier = lois.find(juridiction::normaliser_code_juridiction(code));
    // The bound is checked here because the next statement indexes the array without a check.
    if (fichier == lois.end() || sujet.indice >= std::size(cles_agences)) return std::nullopt;
    // The same `agences` map is read by theme name in sujet_us and by these short topic names
    // here.
    const auto agence = fichier->second.agences.find(std::string(cles_agences[sujet.indice]));
    if (agence == fichier->second.agences.end()) return std::nullopt;
    // Starts with "de" so that it can replace the topic's autorite_ text after "renseignez-vous
    // auprès".
    return "de " + agence->second.nom + " (" + agence->second.url + ")";
}

// Builds one sentence for all the topics touched, or none when there is no topic. A missing
// département, state, nation or zone makes the wording more general and never prevents the
// sentence.
std::optional<std::string> reglementation_locale(std::string_view question, const Territoire& territoire,
                                                 const LoisConsultees& lois) {
    // `q` and `anglais` are named locals because the filter keeps references to both while the
    // loop below runs.
    const std::string q = question_preparee(question);
    const bool anglais = territoire.pays != foyer::Territoire::france;
    std::vector<const SujetReglementation*> sujets;
    auto filtre = filtrer_sujets_reglementation(sujets_reglementation_locale(), q, anglais);
    while (const auto* s = filtre.suivant()) sujets.push_back(s);
    if (sujets.empty()) return std::nullopt;

    std::vector<std::string> textes;
    std::vector<std::string> agences;
    // A zone that is empty once trimmed counts as not given, so no empty parentheses appear in the
    // sentence.
    const auto zone = territoire.zone ? rogner_blancs(*territoire.zone) : std::string();
    // France and the United States return from inside the switch; the United Kingdom leaves it by
    // `break` and uses the code after it.
    switch (territoire.pays) {
        case foyer::Territoire::france: {
            for (const auto* s : sujets) textes.emplace_back(s->texte_fr);
            // Null when no département is given or when the lookup returns none; the wording then
            // drops the name and number.
            const auto* d = territoire.subdivision ? juridiction::departement(*territoire.subdivision) : nullptr;
            const std::string lieu = d ? "dans votre département (" + std::string(d->nom) + ", " + std::string(d->code) + ")"
                                       : "dans votre département";
            return "Des arrêtés préfectoraux ou municipaux peuvent encadrer " + joindre(textes, ", ainsi que ") +
                   " " + lieu +
                   ". Ils changent souvent et ne sont pas dans la bibliothèque : renseignez-vous en mairie ou auprès "
                   "de la préfecture.";
        }
        case foyer::Territoire::etats_unis: {
            const auto* etat = etat_du_foyer(territoire);
            std::string lieu = etat ? "dans votre État (" + std::string(etat->nom_francais) + ", " +
                                          std::string(etat->code) + ")"
                                    : "dans votre État";
            if (!zone.empty()) lieu += " et votre comté (" + zone + ")";
            for (const auto* s : sujets) {
                textes.emplace_back(s->texte_us);
                // The agency named in the state's law file comes first; the topic's general
                // wording is used without a state, a file or an agency.
                auto agence = etat ? agence_locale(lois.etats_unis, etat->code, *s) : std::nullopt;
                const std::string a = agence ? *agence : std::string(s->autorite_us);
                // Topics can share an agency: hunting and fishing without a state both give the
                // same text, named once, while `textes` still lists both topics.
                if (std::find(agences.begin(), agences.end(), a) == agences.end()) agences.push_back(a);
            }
            return "Les lois de l'État et les règles du comté peuvent encadrer " + joindre(textes, ", ainsi que ") +
                   " " + lieu +
                   ". Les règles de l'année (saisons, quotas, interdictions de feu du moment) changent souvent et ne "
                   "sont pas dans la bibliothèque : renseignez-vous auprès " +
                   joindre(agences, ", ou ") + ", ainsi que du comté.";
        }
        case foyer::Territoire::royaume_uni: break;
    }
    // The nation supplies both the place name and the code of the law file that agence_locale
    // opens.
    const auto nation = territoire.subdivision ? foyer::nation_uk(*territoire.subdivision) : std::nullopt;
    std::string lieu = nation ? "dans votre nation (" + nation->francais + ")" : "dans votre nation";
    if (!zone.empty()) lieu += " et votre conseil (" + zone + ")";
    for (const auto* s : sujets) {
        textes.emplace_back(s->texte_uk);
        auto agence = nation ? agence_locale(lois.royaume_uni, nation->code, *s) : std::nullopt;
        const std::string a = agence ? *agence : std::string(s->autorite_uk);
        if (std::find(agences.begin(), agences.end(), a) == agences.end()) agences.push_back(a);
    }
    return "Les agences de la nation, les conseils locaux et les règlements locaux (byelaws) peuvent encadrer " +
           joindre(textes, ", ainsi que ") + " " + lieu +
           ". Les règles du moment (dates, licences, interdictions temporaires) changent souvent et ne sont pas dans "
           "la bibliothèque : renseignez-vous auprès " +
           joindre(agences, ", ou ") + ", ainsi que du conseil.";
}

}  // namespace

// Runs every family over the question and returns state themes first, then federal ones, without
// duplicates. "campfire in a national forest" gives feu_brulage and forets_nationales_feu;
// "mushrooms in a national forest" gives forets_nationales_cueillette alone, since foraging drops
// its defaults there. The views point to constant text and outlive the question.
std::vector<std::string_view> themes_etats_unis(std::string_view question) {
    const std::string preparee = question_preparee(question);
    std::vector<std::string_view> etats;
    std::vector<std::string_view> federaux;
    for (const FamilleUs& f : familles) {
        // A fresh copy for each family, because the removal below must not hide "rifle" from the
        // firearms family.
        std::string q = preparee;
        // The phrase and its two spaces become one space, so the neighbours stay separate words: "
        // a hunting rifle rack " becomes " a rack ". Each pass shortens the text, so the loop
        // ends.
        for (const M phrase : f.retires)
            for (std::size_t i; (i = q.find(borde(phrase))) != std::string::npos;) q.replace(i, phrase.size() + 2, " ");
        // Collected before the trigger test, which depends on it for families without triggers.
        std::vector<std::string_view> par_mots_cles;
        for (const auto& t : f.par_mots_cles)
            if (apparait(q, t.mots)) par_mots_cles.push_back(t.theme);
        const bool s_applique = f.declencheurs.empty() ? !par_mots_cles.empty() : apparait(q, f.declencheurs);
        if (!s_applique || apparait(q, f.exclusions)) continue;
        std::vector<std::string_view> terres;
        for (const auto& t : f.terres_federales)
            if (apparait(q, t.mots)) terres.push_back(t.theme);
        // True for an empty list as well, so a question without a keyword theme gets the defaults.
        // If federal themes alone were found, the defaults are added to cover state law.
        const bool tous_federaux = std::all_of(par_mots_cles.begin(), par_mots_cles.end(),
                                               [](std::string_view t) { return juridiction::theme_federal(t); });
        std::vector<std::string_view> themes;
        if (tous_federaux && !(f.sans_defaut_si_terre_federale && !terres.empty()))
            themes.insert(themes.end(), f.defaut.begin(), f.defaut.end());
        themes.insert(themes.end(), par_mots_cles.begin(), par_mots_cles.end());
        themes.insert(themes.end(), terres.begin(), terres.end());
        // Each theme goes to one list, so joining them after the loop cannot create a duplicate.
        for (const auto t : themes) ajouter_une_fois(juridiction::theme_federal(t) ? federaux : etats, t);
    }
    etats.insert(etats.end(), federaux.begin(), federaux.end());
    return etats;
}

// Uses the laws given by lois_us() and lois_uk(); the overload below does the work on whichever
// laws it receives.
ReferencesJuridiques references_juridiques(std::string_view question, const Territoire& territoire,
                                           std::string_view aujourd_hui) {
    return references_juridiques(question, territoire, aujourd_hui, {juridiction::lois_us(), juridiction::lois_uk()});
}

// At most one of the two law fields is filled, according to the country. For France both stay
// empty and the local sentence is the sole possible content.
ReferencesJuridiques references_juridiques(std::string_view question, const Territoire& territoire,
                                           std::string_view aujourd_hui, const LoisConsultees& lois) {
    ReferencesJuridiques r;
    if (territoire.pays == foyer::Territoire::etats_unis)
        r.lois_etats_unis = lois_etats_unis(lois.etats_unis, question, territoire, aujourd_hui);
    if (territoire.pays == foyer::Territoire::royaume_uni) {
        if (auto uk = juridiction::theme_loi_question(lois.royaume_uni, question, territoire.subdivision,
                                                      aujourd_hui)) {
            // The parts are moved out of `uk`, which is local to this block and is not read
            // afterwards.
            r.lois_royaume_uni = LoisRoyaumeUni{std::move(uk->nation), uk->nation_a_choisir,
                                                std::move(uk->avertissement), std::move(uk->sujets)};
        }
    }
    // Does not depend on the law search above: a question can have the sentence without a law
    // entry, or the reverse.
    r.reglementation_locale = reglementation_locale(question, territoire, lois);
    return r;
}

}  // namespace tarvik::assistant
