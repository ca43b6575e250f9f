// The three text operations of the reaction sheets and the preview callback.
#include "app/reactions/apercu.h"

#include <vector>

#include "moteur/commun/motifs.h"
#include "moteur/commun/texte.h"

namespace tarvik::app::reactions {

namespace {

bool blanc(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::string_view rogner(std::string_view t, auto&& a_retirer) {
    while (!t.empty() && a_retirer(t.front())) t.remove_prefix(1);
    while (!t.empty() && a_retirer(t.back())) t.remove_suffix(1);
    return t;
}

// White space, then "*" and "_", then white space again.
std::string_view nettoyer(std::string_view t) {
    t = rogner(t, blanc);
    t = rogner(t, [](char c) { return c == '*' || c == '_'; });
    return rogner(t, blanc);
}

constexpr std::string_view puce = "\xE2\x80\xA2";  // •

}  // namespace

std::string regrouper_etapes(std::string_view texte) {
    static const Motif numero(R"(^\d+[.)]\s)");
    std::vector<std::string> etapes;
    for (std::string_view brute : lignes_du_texte(texte)) {
        std::string sans_gras;
        for (std::size_t i = 0; i < brute.size(); ++i) {
            if (brute.compare(i, 2, "**") == 0) ++i;
            else sans_gras += brute[i];
        }
        const std::string ligne(nettoyer(sans_gras));
        if (ligne.empty()) continue;
        const bool est_puce = ligne.front() == '-' || ligne.starts_with(puce);
        std::string_view suite = ligne;
        while (!suite.empty()) {
            if (suite.front() == '-' || suite.front() == '*') suite.remove_prefix(1);
            else if (suite.starts_with(puce)) suite.remove_prefix(puce.size());
            else break;
        }
        suite = nettoyer(suite);
        if (etapes.empty() || numero.cherche(ligne)) {
            etapes.push_back(ligne);
            continue;
        }
        std::string& derniere = etapes.back();
        const char fin = derniere.empty() ? ' ' : derniere.back();
        const bool ponctuee = std::string_view(",.:;!?").find(fin) != std::string_view::npos;
        derniere += ponctuee ? " " : est_puce ? ", " : ". ";
        derniere += suite;
    }
    return joindre(etapes, "\n");
}

bool ligne_appel_inconditionnel(Territoire territoire, std::string_view ligne) {
    static const Motif appel(R"(\b(appel\w*|call\w*|dial\w*|compose\w*|telephone\w*|phone\w*)\b)");
    static const Motif condition(R"(\b(ne|n|pas|only|seulement|uniquement|unless|sauf|si|if|en cas|in case)\b)");
    // The territories' emergency numbers without a "-" (a long number such as
    // 1-800-222-1222 is never taken for an unconditional call).
    static const Motif france(R"(\b(15|17|18|112|114)\b)");
    static const Motif etats_unis(R"(\b(911|988)\b)");
    static const Motif royaume_uni(R"(\b(999|112|111|101)\b)");
    const std::string pliee = minuscules_sans_accents(ligne);
    if (!appel.cherche(pliee) || condition.cherche(pliee)) return false;
    const Motif& numeros = territoire == Territoire::france       ? france
                           : territoire == Territoire::etats_unis ? etats_unis
                                                                  : royaume_uni;
    return numeros.cherche(pliee);
}

std::string renumeroter_etapes(std::string_view texte, Territoire territoire) {
    if (texte.empty()) return {};
    static const Motif numero(R"(^\d+[.)]\s*)");
    std::vector<std::string> gardees;
    unsigned n = 0;
    for (std::string_view ligne : lignes_du_texte(texte)) {
        if (ligne_appel_inconditionnel(territoire, ligne)) continue;
        if (auto m = numero.premiere(ligne)) gardees.push_back(std::to_string(++n) + ". " + std::string(ligne.substr(m->fin)));
        else gardees.emplace_back(ligne);
    }
    return joindre(gardees, "\n");
}

std::string texte_apercu(std::string_view texte, bool secours_prioritaire, Territoire territoire) {
    std::string plie = regrouper_etapes(texte);
    return secours_prioritaire ? plie : renumeroter_etapes(plie, territoire);
}

void ApercuReactions::operator()(std::string_view texte) const {
    try {
        canal.envoyer(nlohmann::json(texte_apercu(texte, secours_prioritaire, territoire)));
    } catch (...) {
        // Dropped: the next call sends the whole text again.
    }
}

}  // namespace tarvik::app::reactions
