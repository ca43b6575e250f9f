// Shared text patterns. The patterns are case-sensitive and read Unicode
// word boundaries; the emergency patterns run on folded text (lower case,
// accents off, punctuation made spaces).
#include "moteur/assistant/motifs_partages.h"

#include <array>
#include <charconv>
#include <memory>
#include <vector>

#include "moteur/commun/texte.h"
#include "moteur/preparation/numeros_urgence.h"

namespace tarvik::assistant {

namespace {

std::vector<std::string_view> lignes_de(std::string_view texte) {
    std::vector<std::string_view> lignes;
    std::size_t debut = 0;
    while (true) {
        const auto fin = texte.find('\n', debut);
        lignes.push_back(texte.substr(debut, fin == std::string_view::npos ? std::string_view::npos : fin - debut));
        if (fin == std::string_view::npos) break;
        debut = fin + 1;
    }
    return lignes;
}

std::string_view sans_retour_chariot(std::string_view ligne) {
    if (!ligne.empty() && ligne.back() == '\r') ligne.remove_suffix(1);
    return ligne;
}

std::string sans_bords(std::string_view texte, std::string_view caracteres) {
    const auto debut = texte.find_first_not_of(caracteres);
    if (debut == std::string_view::npos) return {};
    const auto fin = texte.find_last_not_of(caracteres);
    return std::string(texte.substr(debut, fin - debut + 1));
}

bool commence_par(std::string_view texte, std::string_view debut) { return texte.substr(0, debut.size()) == debut; }

bool finit_par_ponctuation(std::string_view texte) {
    return !texte.empty() && std::string_view(",.:;!?").find(texte.back()) != std::string_view::npos;
}

enum class Secours { samu, pompiers, police };

struct MotifUrgence {
    Secours secours;
    const char* source;
};

constexpr MotifUrgence motifs_urgence[] = {
    {Secours::samu,
     R"(\b(ne respire (plus|pas)|arret cardiaque|crise cardiaque|not breathing|stopped breathing|cardiac arrest|heart attack))"},
    {Secours::samu, R"(\b(etouff|etrangl|chok(e|es|ed|ing)\b))"},
    {Secours::samu, R"(\b(inconscient|evanoui|perte de connaissance|unconscious|unresponsive|fainted|passed out))"},
    {Secours::samu, R"(\b(saign|hemorrag|bleed))"},
    {Secours::samu,
     R"(\b(blesse|blessure|plaie|fractur|(est|sont|suis) tombee?s?\b|s est (casse|coupe)|coupure (au|a la)\b|injur|wound|(deep )?cut (my|his|her|their)\b|broken (arm|leg|bone|hip|wrist|ankle|neck|back)))"},
    {Secours::samu, R"(\b(brulure|s est brulee?s?\b|burned (his|her|my|their)\b|scald))"},
    {Secours::samu, R"(\b(malaise|douleur (a la poitrine|thoracique)|paralys|avc\b|convuls|chest pain|stroke\b|seizure))"},
    {Secours::pompiers,
     R"(\b(coincee?s? (sous|par|dans (l|la|le|les) (decombres|gravats|ascenseur|voiture|vehicule|eau))|pris(e|es)? au piege|ensevelie?s?\b|emportee?s? par (les eaux|le courant)|trapped|buried|swept away))"},
    {Secours::pompiers, R"(\b(odeur de gaz|fuite de gaz|monoxyde|smells? (of )?gas|gas leak|carbon monoxide))"},
    {Secours::police, R"(\b(agress|intrus|cambriol|attacked|intruder|burglar))"},
};

const std::vector<std::unique_ptr<Motif>>& motifs_urgence_compiles() {
    static const auto motifs = [] {
        std::vector<std::unique_ptr<Motif>> v;
        for (const auto& m : motifs_urgence) v.push_back(std::make_unique<Motif>(m.source));
        return v;
    }();
    return motifs;
}

// "\b<numero>\b" for each number of the territory without a hyphen.
const std::vector<std::unique_ptr<Motif>>& motifs_numeros(foyer::Territoire territoire) {
    static const auto construire = [](foyer::Territoire t) {
        std::vector<std::unique_ptr<Motif>> motifs;
        for (const auto& n : preparation::numeros_urgence(t))
            if (n.numero.find('-') == std::string_view::npos)
                motifs.push_back(std::make_unique<Motif>("\\b" + std::string(n.numero) + "\\b"));
        return motifs;
    };
    static const std::array<std::vector<std::unique_ptr<Motif>>, 3> parTerritoire{
        construire(foyer::Territoire::france), construire(foyer::Territoire::etats_unis),
        construire(foyer::Territoire::royaume_uni)};
    return parTerritoire[static_cast<std::size_t>(territoire)];
}

}  // namespace

std::optional<std::int32_t> regex_annees(std::string_view texte) {
    static const Motif annee(R"(\b(19|20)\d{2}\b)");
    const auto c = annee.premiere(texte);
    if (!c) return std::nullopt;
    // \d also takes other scripts' digits ("19٨٧"), which do not read as a
    // decimal number: such a match is no year, rather than a partial one.
    const std::string_view chiffres = texte.substr(c->debut, c->fin - c->debut);
    std::int32_t valeur = 0;
    const auto [fin, erreur] = std::from_chars(chiffres.data(), chiffres.data() + chiffres.size(), valeur);
    if (erreur != std::errc() || fin != chiffres.data() + chiffres.size()) return std::nullopt;
    return valeur;
}

std::optional<std::string> regex_urgences_vitales(foyer::Territoire territoire, std::string_view texte) {
    // A nose bleed is not a bleeding.
    static const Motif nez(R"(\b(saigne du nez|saignement de nez|nose ?bleed))");
    const std::string prepare = nez.remplacer_tout(minuscules_sans_accents(texte), " ");
    const auto& motifs = motifs_urgence_compiles();
    std::optional<Secours> secours;
    for (std::size_t i = 0; i < motifs.size() && !secours; ++i)
        if (motifs[i]->cherche(prepare)) secours = motifs_urgence[i].secours;
    if (!secours) return std::nullopt;
    if (territoire != foyer::Territoire::france)
        return std::string(preparation::numero_urgence(territoire, "urgences").value_or("112"));
    const char* cle = "samu";
    const char* nom = "SAMU";
    if (*secours == Secours::police) cle = nom = "police";
    if (*secours == Secours::pompiers) cle = nom = "pompiers";
    return "le " + std::string(preparation::numero_urgence(territoire, cle).value_or("")) + " (" + nom + ") ou le 112";
}

bool regex_appels(foyer::Territoire territoire, std::string_view texte) {
    static const Motif appel(R"(\b(appel\w*|call\w*|dial\w*|compose\w*|telephone\w*|phone\w*)\b)");
    static const Motif restriction(R"(\b(ne|n|pas|only|seulement|uniquement|unless|sauf|si|if|en cas|in case)\b)");
    const std::string prepare = minuscules_sans_accents(texte);
    if (!appel.cherche(prepare) || restriction.cherche(prepare)) return false;
    for (const auto& numero : motifs_numeros(territoire))
        if (numero->cherche(prepare)) return true;
    return false;
}

const Motif& motif_jetons_dictee() {
    static const Motif jetons(
        R"(\d{1,2}/\d{1,2}/\d{2,4}|\d{1,2}/\d{4}|\d{4}-\d{2}(?:-\d{2})?|\d+(?:[.,]\d+)?|\p{L}[\p{L}\-]*|[,;:.!?])");
    return jetons;
}

std::string nettoyer_texte_extrait(std::string_view texte) {
    static const Motif remplacements("\xEF\xBF\xBD+");
    const std::string propre = remplacements.remplacer_tout(texte, " ");
    std::string sortie;
    const auto fin_de_ligne = [&] {
        if (!sortie.empty() && sortie.back() != '\n') sortie += '\n';
    };
    for (auto brute : lignes_de(propre)) {
        const std::string ligne = rogner_blancs(sans_retour_chariot(brute));
        if (ligne.empty()) {
            fin_de_ligne();
        } else if (nombre_caracteres(ligne) == 1) {
            continue;
        } else if (commence_par(ligne, "z ")) {
            fin_de_ligne();
            sortie += "• ";
            sortie += ligne.substr(2);
        } else {
            if (!sortie.empty() && sortie.back() != '\n') {
                if (sortie.back() == '-')
                    sortie.pop_back();
                else
                    sortie += ' ';
            }
            sortie += ligne;
        }
    }
    return rogner_blancs(sortie);
}

std::string regex_etapes(std::string_view texte) {
    static const Motif numerotation(R"(^\d+[.)]\s)");
    std::vector<std::string> items;
    for (auto brute : lignes_de(texte)) {
        std::string ligne(sans_retour_chariot(brute));
        for (std::size_t p; (p = ligne.find("**")) != std::string::npos;) ligne.erase(p, 2);
        ligne = rogner_blancs(sans_bords(rogner_blancs(ligne), "*_"));
        if (ligne.empty()) continue;
        const bool puce = commence_par(ligne, "-") || commence_par(ligne, "*") || commence_par(ligne, "•");
        std::string nette = ligne;
        while (true) {
            if (commence_par(nette, "*") || commence_par(nette, "-")) nette.erase(0, 1);
            else if (commence_par(nette, "•")) nette.erase(0, std::string_view("•").size());
            else break;
        }
        nette = rogner_blancs(sans_bords(rogner_blancs(nette), "*_"));
        if (items.empty() || numerotation.cherche(ligne)) {
            items.push_back(ligne);
            continue;
        }
        auto& item = items.back();
        item += finit_par_ponctuation(item) ? " " : (puce ? ", " : ". ");
        item += nette;
    }
    std::string sortie;
    for (std::size_t i = 0; i < items.size(); ++i) sortie += (i ? "\n" : "") + items[i];
    return sortie;
}

std::optional<std::string> ligne_reaction(std::string_view ligne, foyer::Territoire territoire,
                                          const Motif& numerotation, int& compteur) {
    if (regex_appels(territoire, ligne)) return std::nullopt;
    if (const auto c = numerotation.premiere(ligne); c && c->debut == 0) {
        ++compteur;
        return std::to_string(compteur) + ". " + std::string(ligne.substr(c->fin));
    }
    return std::string(ligne);
}

std::string regex_etapes_courtes(foyer::Territoire territoire, std::string_view texte) {
    static const Motif numerotation(R"(^\d+[.)]\s*)");
    int compteur = 0;
    std::string sortie;
    bool premiere = true;
    for (auto ligne : lignes_de(texte))
        if (auto gardee = ligne_reaction(ligne, territoire, numerotation, compteur)) {
            if (!premiere) sortie += '\n';
            sortie += *gardee;
            premiere = false;
        }
    return sortie;
}

}  // namespace tarvik::assistant
