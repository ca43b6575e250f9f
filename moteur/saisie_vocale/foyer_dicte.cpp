// Counting the household in a dictated sentence (see foyer_dicte.h).
#include "moteur/saisie_vocale/foyer_dicte.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <span>

#include "moteur/saisie_vocale/jetons.h"

namespace tarvik::saisie_vocale {

namespace {

using Liste = std::span<const std::string_view>;

bool dans(std::string_view mot, Liste liste) { return std::find(liste.begin(), liste.end(), mot) != liste.end(); }

// The lists hold folded forms, lower case without accents, because they are compared with
// Jeton::texte. Singulars are enough for regular plurals; "men" and "women" are listed since
// singulier leaves them unchanged.
constexpr auto adultes = std::to_array<std::string_view>({"adulte", "adult", "parent", "homme", "femme", "man", "men", "woman", "women", "mari",
                           "epouse", "epoux", "conjoint", "conjointe", "compagne", "compagnon", "husband", "wife",
                           "partner", "grand-mere", "grand-pere", "grandmother", "grandfather", "grandparent",
                           "grand-parent", "papi", "papy", "mamie", "grandma", "grandpa"});
constexpr auto enfants = std::to_array<std::string_view>({"kid",  "ado",   "son",   "boy",    "teen",   "fils",     "girl",      "child",
                           "fille", "gamin", "enfant", "garcon", "gamine", "children", "teenager", "daughter",
                           "adolescent", "adolescente"});
// "babie" is what singulier makes of "babies", so the entry must stay for that plural to count.
constexpr auto bebes = std::to_array<std::string_view>({"bebe", "baby", "babie", "nourrisson", "infant", "toddler"});
constexpr auto animaux = std::to_array<std::string_view>({"animal", "pet",    "chien",  "chienne", "dog",    "chat",     "chatte", "cat",
                           "lapin",  "rabbit", "cheval", "horse",   "oiseau", "bird",     "poule",  "chicken",
                           "hen",    "chevre", "goat",   "cochon",  "pig",    "furet",    "ferret", "hamster",
                           "cobaye", "perroquet", "parrot", "tortue", "tortoise", "poney", "pony", "ane",
                           "donkey", "mouton", "sheep"});
constexpr auto locuteur = std::to_array<std::string_view>({"me", "moi", "seul", "seule", "alone", "myself"});
// Compared with the token as folded, without singulier, hence the separate plural forms.
constexpr auto qualificatifs = std::to_array<std::string_view>({"d",      "de",     "my",     "old",     "mes",     "nos",    "our",
                                 "petit",  "petite", "petits", "petites", "jeune",   "jeunes", "grand",
                                 "grande", "grands", "grandes", "small",  "little",  "young",  "older",
                                 "vieux",  "vieille", "adorable"});

constexpr auto irreguliers = std::to_array<std::string_view>({"men", "women", "children"});

// A spoken number takes a dozen words at most; looking further back would
// only make a long run of figures cost quadratic time.
constexpr std::size_t recul_maximal = 32;

enum class Classe { aucune, adulte, enfant, bebe, animal, locuteur };

// `mot` is the folded token and `seul` its singular. People are looked up under both, because
// singulier also cuts words that are not plural: "fils" becomes "fil" and matches only as `mot`.
// Animals need just the singular, "chevaux" arriving as "cheval".
Classe classe_du_mot(const std::string& mot, const std::string& seul) {
    const auto l_un = [&](Liste l) { return dans(mot, l) || dans(seul, l); };
    if (l_un(adultes)) return Classe::adulte;
    if (l_un(enfants)) return Classe::enfant;
    if (l_un(bebes)) return Classe::bebe;
    if (dans(seul, animaux)) return Classe::animal;
    if (dans(mot, locuteur)) return Classe::locuteur;
    return Classe::aucune;
}

// Rounds halves up, so 2.5 adds 3, and saturates at the largest uint32 instead of wrapping round.
void ajouter(std::uint32_t& compte, double valeur) {
    constexpr auto plafond = std::numeric_limits<std::uint32_t>::max();
    const double arrondi = std::floor(valeur + 0.5);
    // Tested before the cast, since converting an out-of-range double to an integer is undefined.
    // The negated form also sends a NaN to the ceiling.
    if (!(arrondi < static_cast<double>(plafond) - compte)) {
        compte = plafond;
        return;
    }
    compte += static_cast<std::uint32_t>(arrondi);
}

// The quantity that ends exactly on `place`, the longest one when several
// do ("vingt et un" rather than "un").
std::optional<double> quantite_finissant_a(const std::vector<Jeton>& jetons, std::size_t place) {
    const std::size_t depuis = place >= recul_maximal ? place - recul_maximal : 0;
    // Starts are tried from the farthest to the nearest, so the first hit is the longest. For
    // "vingt et un" with `place` on "un", the first start reads three tokens and ends there,
    // giving 21.
    for (std::size_t debut = depuis; debut <= place; ++debut) {
        const auto q = lire_quantite(jetons, debut);
        if (q && debut + q->jetons - 1 == place) return q->valeur;
    }
    return std::nullopt;
}

}  // namespace

FoyerDicte interpreter_foyer_dicte(std::string_view texte) {
    FoyerDicte foyer;
    const auto jetons = decouper_jetons(texte);
    for (std::size_t i = 0; i < jetons.size(); ++i) {
        const Jeton& jeton = jetons[i];
        const std::string seul = singulier(jeton.texte);
        const Classe classe = classe_du_mot(jeton.texte, seul);
        if (classe == Classe::aucune) continue;
        // The speaker counts as one adult whatever stands before the word; no number is looked
        // for.
        if (classe == Classe::locuteur) {
            ajouter(foyer.adultes, 1);
            continue;
        }
        // Words of no class and the speaker have already left the loop, so the last branch can
        // only be an animal.
        std::uint32_t& compte = classe == Classe::adulte   ? foyer.adultes
                                : classe == Classe::enfant ? foyer.enfants
                                : classe == Classe::bebe   ? foyer.bebes
                                                           : foyer.animaux;
        std::size_t j = i;
        // Steps back over at most two qualifiers to reach the number: in "deux petits enfants", j
        // moves to "petits" and the quantity must end on "deux".
        for (int passes = 0; passes < 2 && j > 0 && dans(jetons[j - 1].texte, qualificatifs); ++passes) --j;
        const auto nombre = j > 0 ? quantite_finissant_a(jetons, j - 1) : std::nullopt;
        if (nombre) {
            // A number settles the word even when it adds nothing: "zéro enfant" leaves the count
            // alone and does not reach a_preciser.
            if (*nombre >= 1) ajouter(compte, *nombre);
            continue;
        }
        // A form changed by singulier is taken as a plural. "fils" is excepted below, being its
        // own singular, and counts as one when no number precedes it.
        const bool pluriel = seul != jeton.texte;
        const bool pluriel_irregulier = dans(jeton.texte, irreguliers);
        // The offsets cut the word out of the original sentence, so it keeps its accents and
        // capitals. A word said twice is listed twice.
        if ((pluriel && jeton.texte != "fils") || pluriel_irregulier)
            foyer.a_preciser.emplace_back(texte.substr(jeton.debut, jeton.fin - jeton.debut));
        else
            ajouter(compte, 1);
    }
    return foyer;
}

// ordered_json keeps the insertion order of the keys. a_preciser is present even when empty, as an
// empty array.
nlohmann::ordered_json foyer_dicte_en_json(const FoyerDicte& foyer) {
    nlohmann::ordered_json j;
    j["adultes"] = foyer.adultes;
    j["enfants"] = foyer.enfants;
    j["bebes"] = foyer.bebes;
    j["animaux"] = foyer.animaux;
    j["a_preciser"] = foyer.a_preciser;
    return j;
}

}  // namespace tarvik::saisie_vocale
