/*
 * Matches a dictated list of consumptions against the household's candidates. The phrase is cut
 * into parts at punctuation and linking words, and each part yields a quantity, a unit and the
 * words left over. Those words score every usable candidate, ties go through a fixed order of
 * preference, and the winner becomes a recognised line in its own unit. A part with a number or
 * words but no winner is returned as its original text. Nothing is deducted here; the result only
 * describes what was understood.
 */
#include "moteur/saisie_vocale/consommations_dictees.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "moteur/commun/texte.h"
#include "moteur/saisie_vocale/jetons.h"

namespace tarvik::saisie_vocale {
namespace {

using Liste = std::initializer_list<std::string_view>;

// The list type is deduced, which a bare braced list does not allow; calls with literal words
// therefore spell out Liste.
template <class L>
bool dans(std::string_view mot, const L& liste) {
    return std::find(std::begin(liste), std::end(liste), mot) != std::end(liste);
}

// Verbs, articles and time words that say nothing about the item. They are dropped from the phrase
// and from candidate names alike, so neither side can match on them.
constexpr auto mots_ignores = std::to_array<std::string_view>(
    {"j",       "ai",       "on",       "a",      "pris",   "prise",     "utilise",  "utilisee", "consomme",
     "consommee", "bu",     "mange",    "ouvert", "ouverte", "vide",     "termine",  "fini",     "sorti",
     "donne",   "il",       "nous",     "avons",  "de",     "d",         "du",       "des",      "le",
     "la",      "l",        "les",      "un",     "une",    "en",        "ce",       "matin",    "soir",
     "midi",    "aujourd",  "hui",      "hier",   "used",   "took",      "drank",    "ate",      "opened",
     "finished", "gave",    "i",        "we",     "have",   "the",       "of",       "some",     "this",
     "morning", "evening",  "today",    "yesterday", "decompte", "decompter", "retire", "retirer", "enleve",
     "enlever"});

struct MotsCategorie {
    std::string_view categorie;
    std::vector<std::string_view> mots;
};

// Lets a generic word such as "conserve" point to a whole category. The keys must equal the
// articles' categorie, and the words are singular because they are compared after singulier.
const std::array<MotsCategorie, 7> mots_categories{{
    {"eau", {"eau", "water"}},
    {"nourriture", {"nourriture", "food", "conserve", "ration", "repas", "meal"}},
    {"medicaments", {"medicament", "medoc", "medicine", "medication"}},
    {"hygiene", {"hygiene"}},
    {"energie", {"pile", "battery", "batterie", "energie", "energy"}},
    {"outillage", {"outil", "tool"}},
    {"semences", {"graine", "seed", "semence"}},
}};

bool ponctuation(std::string_view t) { return dans(t, Liste{",", ";", ":", ".", "!", "?"}); }

bool nomme_categorie(std::string_view mot, std::string_view categorie) {
    for (const auto& c : mots_categories)
        if (c.categorie == categorie) return dans(mot, c.mots);
    return false;
}

// Counts UTF-8 characters by skipping continuation bytes, those of the form 10xxxxxx: "boîte" is 6
// bytes and 5 characters.
std::size_t caracteres(std::string_view s) {
    return static_cast<std::size_t>(
        std::count_if(s.begin(), s.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// Accepts a prefix either way once both words exceed three characters: "choco" matches "chocolat",
// but "riz" does not match "rizotto".
bool correspond(std::string_view a, std::string_view b) {
    if (a == b) return true;
    return caracteres(a) > 3 && caracteres(b) > 3 && (a.starts_with(b) || b.starts_with(a));
}

// "et" normally starts a new part, except before a half: "un litre et demi" has to stay in one
// piece for its quantity to be read.
bool separateur(const std::vector<Jeton>& j, std::size_t i) {
    const std::string& t = j[i].texte;
    if (ponctuation(t) || dans(t, Liste{"puis", "then", "plus", "ainsi"})) return true;
    if (t == "et" || t == "and") return !(i + 1 < j.size() && dans(j[i + 1].texte, Liste{"demi", "demie", "half"}));
    return false;
}

// -1 when `a` is to be preferred, 1 for `b`, 0 on a complete tie.
int departager(const CandidatConsommation& a, const CandidatConsommation& b, std::string_view aujourdhui) {
    const auto avant = [](bool x, bool y) { return x == y ? 0 : (x ? -1 : 1); };
    if (const int r = avant(a.disponible > 0, b.disponible > 0)) return r;
    const auto perime = [&](const CandidatConsommation& c) {
        // Text comparison follows date order because both are YYYY-MM-DD. An article expiring
        // today is not yet expired.
        return c.article.peremption && std::string_view{*c.article.peremption} < aujourdhui;
    };
    if (const int r = avant(!perime(a), !perime(b))) return r;
    // "9999" sorts after the dates in use, so an article with no expiry comes after those that
    // have one.
    const std::string pa = a.article.peremption.value_or("9999"), pb = b.article.peremption.value_or("9999");
    if (pa != pb) return pa < pb ? -1 : 1;
    if (const int r = avant(!a.inventaire, !b.inventaire)) return r;
    if (const int r = avant(!a.article.id, !b.article.id)) return r;
    if (a.article.id && b.article.id && *a.article.id != *b.article.id) return *a.article.id < *b.article.id ? -1 : 1;
    return 0;
}

double arrondi_centiemes(double v) { return std::round(v * 100) / 100; }

}  // namespace

std::vector<std::string> mots_significatifs(std::string_view texte) {
    std::vector<std::string> mots;
    for (const Jeton& j : decouper_jetons(texte))
        if (!ponctuation(j.texte) && !dans(j.texte, mots_ignores)) mots.push_back(singulier(j.texte));
    return mots;
}

// Each word adds 3 for a match in the name or designation, otherwise 1 for the category or the
// unit. For "3 boîtes de thon", an article "Thon" kept in that unit gets 3 + 1 = 4.
int score_correspondance(const std::vector<std::string>& mots, const std::optional<std::string>& unite,
                         const CandidatConsommation& candidat) {
    std::vector<std::string> siens = mots_significatifs(candidat.article.nom);
    for (auto& m : mots_significatifs(candidat.designation)) siens.push_back(std::move(m));
    int score = 0;
    for (const std::string& mot : mots) {
        if (std::any_of(siens.begin(), siens.end(), [&](const std::string& s) { return correspond(mot, s); }))
            score += 3;
        else if (nomme_categorie(mot, candidat.article.categorie))
            score += 1;
        else if (const auto u = unite_du_mot(mot); u && *u == candidat.article.unite)
            score += 1;
    }
    // The spoken unit adds a point only to a candidate that already matched, so sharing a unit is
    // not enough to be chosen.
    if (score > 0 && unite && *unite == candidat.article.unite) ++score;
    return score;
}

ConsommationsDictees interpreter_consommations(std::string_view texte,
                                               const std::vector<CandidatConsommation>& candidats,
                                               std::string_view aujourdhui) {
    const std::vector<Jeton> tous = decouper_jetons(texte);
    // Starts with one part so that back() is valid for the first token. Consecutive separators
    // leave empty parts, which are skipped below.
    std::vector<std::vector<Jeton>> parties(1);
    for (std::size_t i = 0; i < tous.size(); ++i) {
        if (separateur(tous, i))
            parties.emplace_back();
        else
            parties.back().push_back(tous[i]);
    }

    ConsommationsDictees resultat;
    for (const auto& p : parties) {
        if (p.empty()) continue;
        const std::string extrait{rogner_blancs_vue(texte.substr(p.front().debut, p.back().fin - p.front().debut))};

        std::optional<Quantite> lue;
        std::size_t q = 0;
        for (; q < p.size() && !lue; ++q) lue = lire_quantite(p, q);
        std::optional<std::string> unite;
        std::optional<std::size_t> jeton_unite;
        // With no number spoken, one unit is assumed.
        double quantite = 1;
        if (lue) {
            // The loop increments q once more after the successful read; this brings it back to
            // the quantity's first token.
            --q;
            double facteur = 1;
            const std::size_t u = q + lue->jetons;
            if (u < p.size())
                if (const auto nommee = unite_du_mot(p[u].texte)) {
                    jeton_unite = u;
                    unite = *nommee == "pack" ? std::string{"bouteille"} : std::string{*nommee};
                    if (*nommee == "pack") facteur = 6;
                }
            quantite = lue->valeur * facteur;
        }

        std::vector<std::string> mots;
        for (std::size_t i = 0; i < p.size(); ++i) {
            const std::string& t = p[i].texte;
            // The unit is left out of the words because it is scored separately. Comparing i with
            // an empty jeton_unite is simply false.
            if (ponctuation(t) || dans(t, mots_ignores) || nombre_du_mot(t) || i == jeton_unite) continue;
            mots.push_back(singulier(t));
        }
        // In "3 piles" the unit is the item: with no other word left, it is put back as the word
        // to match.
        if (mots.empty() && jeton_unite) mots.push_back(singulier(p[*jeton_unite].texte));
        if (mots.empty()) {
            // A number with nothing to match is a part left unread, not nothing.
            if (lue) resultat.incomprises.push_back(extrait);
            continue;
        }

        const CandidatConsommation* choisi = nullptr;
        int meilleur = 0;
        for (const auto& c : candidats) {
            // Without an id or an inventory link, the result could not say which item to deduct
            // from.
            if (!c.article.id && !c.inventaire) continue;
            const int score = score_correspondance(mots, unite, c);
            if (score <= 0 || score < meilleur) continue;
            // choisi is set whenever departager is reached, since a first positive score exceeds
            // meilleur at 0. On a complete tie the later candidate replaces the earlier one.
            if (score > meilleur || departager(*choisi, c, aujourdhui) >= 0) {
                choisi = &c;
                meilleur = score;
            }
        }
        if (!choisi) {
            resultat.incomprises.push_back(extrait);
            continue;
        }

        const auto& a = choisi->article;
        // Converts a spoken volume into the article's own units: 3 L of an article holding 1.5
        // litres each gives 2, and 1 gal gives 2.52.
        if (unite && a.litres_par_unite && *a.litres_par_unite > 0 && a.unite != *unite) {
            if (*unite == "gal") quantite = arrondi_centiemes(quantite * 3.785411784 / *a.litres_par_unite);
            if (*unite == "L") quantite = arrondi_centiemes(quantite / *a.litres_par_unite);
        }
        // An inventory line leaves the article id empty, so exactly one of the two references is
        // set. The quantity is not capped to disponible; both are reported.
        resultat.reconnues.push_back({choisi->inventaire ? std::nullopt : a.id, choisi->inventaire, a.nom,
                                      choisi->designation, a.categorie, quantite, a.unite, choisi->disponible,
                                      a.peremption, extrait});
    }
    return resultat;
}

nlohmann::ordered_json consommations_dictees_en_json(const ConsommationsDictees& resultat) {
    nlohmann::ordered_json reconnues = nlohmann::ordered_json::array();
    for (const auto& r : resultat.reconnues) {
        // Stays null for a stock article, so the reader finds the same keys on every line.
        nlohmann::ordered_json lien = nullptr;
        if (r.inventaire) {
            lien = nlohmann::ordered_json::object();
            lien["habitation_id"] = r.inventaire->habitation_id;
            lien["genre"] = r.inventaire->genre;
            lien["format"] = r.inventaire->format;
        }
        nlohmann::ordered_json j;
        j["article_id"] = r.article_id ? nlohmann::ordered_json(*r.article_id) : nlohmann::ordered_json(nullptr);
        j["inventaire"] = std::move(lien);
        j["nom"] = r.nom;
        j["designation"] = r.designation;
        j["categorie"] = r.categorie;
        j["quantite"] = r.quantite;
        j["unite"] = r.unite;
        j["disponible"] = r.disponible;
        j["peremption"] = r.peremption ? nlohmann::ordered_json(*r.peremption) : nlohmann::ordered_json(nullptr);
        j["extrait"] = r.extrait;
        reconnues.push_back(std::move(j));
    }
    nlohmann::ordered_json j;
    j["reconnues"] = std::move(reconnues);
    j["incomprises"] = resultat.incomprises;
    return j;
}

}  // namespace tarvik::saisie_vocale
