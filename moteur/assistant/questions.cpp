// Local-regulation topics and Wikipedia excerpt ids (see questions.h).
#include "moteur/assistant/questions.h"

namespace tarvik::assistant {

namespace {

using M = std::string_view;

// Entries match as whole folded words, so each form needs its own entry: "feu" does not cover
// "feux", and an accented entry would miss a question whose accents are folded away.
constexpr std::array<M, 6> feu_mots{"feu", "feux", "brulage", "ecobuage", "barbecue", "brasero"};
// One hit here drops the fire topic even beside a word of feu_mots: "brulure de barbecue" touches
// "barbecue", then "brulure" takes it out.
constexpr std::array<M, 5> feu_exclusions{"brulure", "brulures", "brule", "brulee", "incendie domestique"};
constexpr std::array<M, 11> feu_mots_en{"fire",    "fires",       "campfire", "campfires", "bonfire", "burning",
                                        "burn ban", "burn permit", "fire pit", "barbecue",  "bbq"};
// "fire" alone is a hit, so the longer phrases must be listed here: " is my fire extinguisher old
// " matches " fire " and is then refused by " fire extinguisher ".
constexpr std::array<M, 7> feu_exclusions_en{"burns",      "burned",          "sunburn",        "burning sensation",
                                             "house fire", "fire extinguisher", "smoke detector"};

constexpr std::array<M, 8> chasse_mots{"chasse", "chasser", "gibier", "piege", "pieges", "piegeage", "collet",
                                       "collets"};
// The phrase holds "chasse" as a whole word, so without this entry a question about a toilet flush
// would bring up hunting.
constexpr std::array<M, 1> chasse_exclusions{"chasse d eau"};
constexpr std::array<M, 10> chasse_mots_en{"hunt", "hunting", "hunter",   "hunters", "deer",
                                           "trap", "traps",   "trapping", "snare",   "snares"};

constexpr std::array<M, 7> peche_mots{"peche", "pecher", "poisson", "poissons", "truite", "truites", "hamecon"};
// Cooking, keeping and poisoning words mark a question about eating fish, not catching it.
constexpr std::array<M, 5> peche_exclusions{"intoxication", "arete", "cuire", "cuisson", "conserver"};
constexpr std::array<M, 5> peche_mots_en{"fish", "fishing", "angling", "trout", "catfish"};
constexpr std::array<M, 6> peche_exclusions_en{"poisoning", "bone", "cook", "cooking", "store", "fish oil"};

constexpr std::array<M, 6> cueillette_mots{"cueillette", "cueillir", "champignon", "champignons", "baies",
                                           "plantes sauvages"};
constexpr std::array<M, 6> cueillette_exclusions{"intoxication", "symptomes", "mange", "manger", "cuire", "cuisson"};
constexpr std::array<M, 6> cueillette_mots_en{"forage", "foraging", "mushroom", "mushrooms", "berries", "wild plants"};
constexpr std::array<M, 7> cueillette_exclusions_en{"poisoning", "symptoms", "ate", "eat", "eaten", "cook", "cooking"};

constexpr std::array<M, 8> eau_mots{"puits",      "forage",   "forages",  "arrosage",
                                    "secheresse", "prelevement", "prelever", "pompage"};
constexpr std::array<M, 13> eau_mots_en{"water well", "private well", "rainwater",  "rain barrel", "rain barrels",
                                        "water rights", "irrigation", "drought",   "borehole",    "water butt",
                                        "water butts", "hosepipe",    "hosepipe ban"};

// Stands for a list with no entry. apparait finds nothing in it, so used as an exclusion list it
// never refuses a topic.
constexpr std::span<const M> aucun{};

// The texts are sentence fragments: a texte_ field follows "peuvent encadrer", and an autorite_
// field follows "renseignez-vous auprès", which is why it starts with "de" or "du". The last
// number equals the row's position and also indexes cles_agences in references_juridiques.cpp, so
// moving or inserting a row means changing both. Hunting and fishing carry the same autorite_us,
// word for word, which lets the caller name that agency once.
constexpr std::array<SujetReglementation, 5> sujets{{
    {feu_mots, feu_exclusions, "l'emploi du feu et le brûlage des végétaux, surtout en période de risque d'incendie",
     feu_mots_en, feu_exclusions_en,
     "les feux en extérieur et le brûlage, surtout pendant les interdictions liées au risque d'incendie",
     "du service des forêts de l'État (state forestry agency)",
     "les feux en extérieur et les barbecues, que des règlements locaux (byelaws) interdisent dans certains "
     "parcs, forêts et terres communales",
     "du propriétaire ou du gestionnaire du site (parc national, Forestry England, Forestry and Land Scotland, "
     "Natural Resources Wales)",
     0},
    {chasse_mots, chasse_exclusions, "les dates d'ouverture de la chasse et le piégeage", chasse_mots_en, aucun,
     "la chasse, ses permis et ses saisons, et le piégeage",
     "de l'agence de l'État chargée de la pêche et de la faune (fish and wildlife agency)",
     "la chasse, ses saisons et le piégeage, et les licences d'espèces protégées",
     "de l'agence de la nature de votre nation (Natural England, NatureScot, Natural Resources Wales, DAERA)", 1},
    {peche_mots, peche_exclusions, "les dates d'ouverture de la pêche, les tailles minimales et les quantités",
     peche_mots_en, peche_exclusions_en, "la pêche, ses permis, ses saisons et ses quotas",
     "de l'agence de l'État chargée de la pêche et de la faune (fish and wildlife agency)",
     "la pêche, sa licence (rod licence), ses dates de fermeture et les droits de pêche du propriétaire",
     "de l'Environment Agency, de Natural Resources Wales, de la DAERA ou de la Loughs Agency, et en Écosse du "
     "propriétaire des droits de pêche",
     2},
    {cueillette_mots, cueillette_exclusions, "la cueillette de champignons et de plantes protégées",
     cueillette_mots_en, cueillette_exclusions_en, "la cueillette sur les terres privées et sur les terres de l'État",
     "de l'agence de l'État chargée des ressources naturelles (department of natural resources)",
     "la cueillette dans les réserves naturelles et les sites protégés, et sur le terrain d'autrui",
     "du propriétaire du terrain ou de l'agence de la nature de votre nation (Natural England, NatureScot, "
     "Natural Resources Wales, DAERA)",
     3},
    {eau_mots, aucun, "les prélèvements d'eau et l'arrosage, restreints en cas de sécheresse", eau_mots_en, aucun,
     "les puits, la récupération de l'eau de pluie et les droits d'usage de l'eau",
     "de l'agence de l'État chargée des ressources en eau (water resources agency)",
     "les prélèvements d'eau et les restrictions d'arrosage (hosepipe ban) décidées par la compagnie des eaux",
     "de votre compagnie des eaux et de l'agence de l'environnement de votre nation (Environment Agency, SEPA, "
     "Natural Resources Wales, NIEA)",
     4},
}};

// The French lists apply in every territory and the English ones are added when `anglais` is set.
// An exclusion outweighs any number of hits, in whichever language the hit was found.
bool correspond(const SujetReglementation& s, std::string_view question, bool anglais) {
    const bool touche = apparait(question, s.mots) || (anglais && apparait(question, s.mots_en));
    if (!touche) return false;
    if (apparait(question, s.exclusions)) return false;
    return !(anglais && apparait(question, s.exclusions_en));
}

}  // namespace

// The span views a constant table of static lifetime, so pointers to its rows stay valid for the
// whole run.
std::span<const SujetReglementation> sujets_reglementation_locale() { return sujets; }

// Whole words and phrases only: the padded question holds single spaces.
bool apparait(std::string_view question_bordee, std::span<const std::string_view> liste) {
    // Stops at the first entry found; an empty list gives false.
    for (const std::string_view mot : liste) {
        std::string cherche;
        cherche.reserve(mot.size() + 2);
        // The spaces on both sides keep "feu" from matching inside "feuille". They also mean that
        // a question passed without padding would lose its first and last words.
        cherche.append(" ").append(mot).append(" ");
        if (question_bordee.find(cherche) != std::string_view::npos) return true;
    }
    return false;
}


// Returns a pointer into the table the filter was given, not a copy. Once the table is used up,
// further calls keep returning null.
const SujetReglementation* FiltreSujets::suivant() {
    while (!reste_.empty()) {
        const SujetReglementation& sujet = reste_.front();
        // The row is dropped before it is tested, so the next call resumes after a returned topic
        // instead of giving it again. `sujet` refers to the table itself and is not affected by
        // the shorter span.
        reste_ = reste_.subspan(1);
        if (correspond(sujet, question_, anglais_)) return &sujet;
    }
    return nullptr;
}

// `anglais` is kept by reference too, so a literal or a temporary string passed here would be gone
// by the first call of suivant().
FiltreSujets filtrer_sujets_reglementation(std::span<const SujetReglementation> sujets,
                                           const std::string& question_bordee, const bool& anglais) {
    return FiltreSujets(sujets, question_bordee, anglais);
}

// Example: "wikipedia:2024-05:fr.zim#A/Feu" leaves "2024-05:fr.zim#A/Feu" after the prefix, with
// the colon at 7 and the first "#" at 14, which gives "2024-05", "fr.zim" (6 characters from 8)
// and "A/Feu". Empty parts are accepted as they are.
std::optional<IdWikipedia> decouper_id_wikipedia(std::string_view id) {
    constexpr std::string_view prefixe = "wikipedia:";
    if (!id.starts_with(prefixe)) return std::nullopt;
    const std::string_view reste = id.substr(prefixe.size());
    const auto diese = reste.find('#');
    if (diese == std::string_view::npos) return std::nullopt;
    // The colon is searched before the "#" alone, so a colon in the article's path is not taken
    // for the separator.
    const auto deux_points = reste.substr(0, diese).find(':');
    if (deux_points == std::string_view::npos) return std::nullopt;
    // Cutting at the first "#" leaves any later one inside the path.
    return IdWikipedia{std::string(reste.substr(0, deux_points)),
                       std::string(reste.substr(deux_points + 1, diese - deux_points - 1)),
                       std::string(reste.substr(diese + 1))};
}

}  // namespace tarvik::assistant
