/*
 * Checks a finished answer by pattern matching over its text, setting its numbers against the
 * excerpts it was given. verifier_reponse runs everything: the citations found first choose which
 * excerpts may justify a dose, while the search for unsourced numbers draws on all the excerpts,
 * cited or not. That search works on a cleaned copy of the answer, so the caller's text stays as
 * it was. Compiled patterns live in function-local statics, built on first use and shared by later
 * calls.
 */
#include "moteur/assistant/verifications_reponse.h"

#include <algorithm>
#include <charconv>
#include <memory>
#include <mutex>
#include <set>

#include "moteur/assistant/nombres_textes.h"
#include "moteur/commun/motifs.h"
#include "moteur/commun/texte.h"
#include "moteur/doses/doses_non_sourcees.h"
#include "moteur/doses/quantites.h"
#include "moteur/preparation/numeros_urgence.h"

namespace tarvik::assistant {

namespace {

using foyer::Territoire;

// A wide range is more likely a slip than a citation of every excerpt.
constexpr std::uint64_t plus_grand_intervalle = 20;

// Yields a value only when the whole text is a number that fits 64 bits; an empty text, a stray
// character or an overflow gives nullopt instead of a truncated number.
std::optional<std::uint64_t> entier(std::string_view chiffres) {
    std::uint64_t v = 0;
    const auto [fin, erreur] = std::from_chars(chiffres.data(), chiffres.data() + chiffres.size(), v);
    if (erreur != std::errc{} || fin != chiffres.data() + chiffres.size()) return std::nullopt;
    return v;
}

// "1-800-222-1222" as a pattern that also finds "1 800 222 1222" and
// "(800) 222-1222".
std::string motif_numero_a_tirets(std::string_view numero) {
    std::vector<std::string_view> morceaux;
    for (std::size_t debut = 0;;) {
        const auto tiret = numero.find('-', debut);
        morceaux.push_back(numero.substr(debut, tiret == std::string_view::npos ? std::string_view::npos : tiret - debut));
        if (tiret == std::string_view::npos) break;
        debut = tiret + 1;
    }
    std::string prefixe;
    // A leading "1" becomes optional, so the number is also found without it. "1-800-222-1222"
    // ends as an optional 1, then 800 with optional parentheses, then 222 and 1222, each preceded
    // by at most one hyphen, dot or space.
    if (morceaux.size() > 1 && morceaux.front() == "1") {
        prefixe = R"((?:1[-.\s]?)?)";
        morceaux.erase(morceaux.begin());
    }
    std::string motif = prefixe + R"(\(?)" + std::string(morceaux.front()) + R"(\)?)";
    for (std::size_t i = 1; i < morceaux.size(); ++i) motif += R"([-.\s]?)" + std::string(morceaux[i]);
    return motif;
}

// The cleaning patterns of a territory's hyphenated emergency numbers,
// built once per territory.
const std::vector<std::unique_ptr<Motif>>& numeros_a_effacer(Territoire territoire) {
    static std::once_flag drapeaux[3];
    static std::vector<std::unique_ptr<Motif>> motifs[3];
    // The enum value indexes both arrays, so a territory must convert to 0, 1 or 2; a further one
    // needs both arrays enlarged.
    const auto i = static_cast<std::size_t>(territoire);
    std::call_once(drapeaux[i], [&] {
        for (const auto& n : preparation::numeros_urgence(territoire))
            if (n.numero.find('-') != std::string_view::npos)
                motifs[i].push_back(std::make_unique<Motif>(motif_numero_a_tirets(n.numero)));
    });
    return motifs[i];
}

const Motif& motif_unite(bool anglais) {
    // The anchor demands the unit right after the number, spaces aside, and the closing word
    // boundary keeps a short unit from matching the start of a longer word.
    static const Motif francais("(?i)^\\s*(?:" + doses::unites_dose(false) + ")\\b");
    static const Motif anglais_("(?i)^\\s*(?:" + doses::unites_dose(true) + ")\\b");
    return anglais ? anglais_ : francais;
}

}  // namespace

std::vector<std::uint64_t> numeros_cites(std::string_view reponse, std::size_t nombre_passages) {
    // The end of the text may stand in for the closing bracket, so "[1, 3" cut there still cites 1
    // and 3, whereas "[1," matches nothing.
    static const Motif marqueur(R"(\[(\d+(?:\s*[,;-]\s*\d+)*)(?:\]|\s*\z))");
    static const Motif nombre(R"(\d+)");
    std::vector<std::uint64_t> cites;
    const auto citer = [&](std::uint64_t n) {
        if (n >= 1 && n <= nombre_passages) cites.push_back(n);
    };
    for (const auto& m : marqueur.toutes(reponse)) {
        const std::string& contenu = *m.groupes[0];
        std::optional<std::uint64_t> precedent;
        std::size_t fin_precedent = 0;
        for (const auto& c : nombre.toutes(contenu)) {
            const auto n = entier(std::string_view(contenu).substr(c.debut, c.fin - c.debut));
            // Without a hyphen find returns npos, which is below no offset, so the test is false.
            // In "2-4" the hyphen at offset 1 precedes the 4 at offset 2: 3 is added here, 4 just
            // after, and 2 was cited on its own turn.
            const bool intervalle =
                precedent && contenu.find('-', fin_precedent) < c.debut;  // the separator holds a hyphen
            if (n) {
                if (intervalle && *precedent < *n && *n - *precedent <= plus_grand_intervalle)
                    for (auto k = *precedent + 1; k < *n; ++k) citer(k);
                citer(*n);
            }
            // Stored even when the number overflowed: the empty value then stops the next number
            // from closing a range.
            precedent = n;
            fin_precedent = c.fin;
        }
    }
    // unique drops only adjacent duplicates, hence the sort first.
    std::sort(cites.begin(), cites.end());
    cites.erase(std::unique(cites.begin(), cites.end()), cites.end());
    return cites;
}

std::vector<std::string> nombres_non_sources(Territoire territoire, std::string_view reponse, std::string_view question,
                                             const std::vector<bibliotheque::Passage>& passages) {
    std::set<std::string> connus = nombres_du_texte(question);
    for (const auto& n : preparation::numeros_urgence(territoire))
        if (n.numero.find('-') == std::string_view::npos) connus.merge(nombres_du_texte(n.numero));
    // Kept apart from the known numbers because a year or page excuses a number only under the
    // unit test below.
    std::set<std::string> references;
    for (const auto& p : passages) {
        connus.merge(nombres_du_texte(p.texte));
        if (p.annee) references.insert(std::to_string(*p.annee));
        if (p.page) references.insert(std::to_string(*p.page));
    }

    // Hyphenated emergency numbers are erased whole before extraction, otherwise their pieces,
    // such as 800, would be looked up one by one. Those without a hyphen were added to the known
    // numbers instead.
    std::string nettoyee(reponse);
    for (const auto& m : numeros_a_effacer(territoire)) nettoyee = m->remplacer_tout(nettoyee, "");
    nettoyee = regex_citations(nettoyee);

    const bool anglais = territoire != Territoire::france;
    std::set<std::string> non_sources;
    for (const auto& n : reperer_nombres(nettoyee)) {
        // Besides having nothing to compare, an empty list would make the front and back calls
        // below undefined.
        if (n.variantes.empty()) continue;
        const auto parmi = [&](const std::set<std::string>& ensemble) {
            return std::any_of(n.variantes.begin(), n.variantes.end(), [&](const std::string& v) { return ensemble.count(v) > 0; });
        };
        // One matching variant is enough, so a number written differently in the source still
        // counts as given.
        if (parmi(connus)) continue;
        // "page 12" is the excerpt's page; "12 mg" is a quantity, whatever the page.
        if (parmi(references) && !(n.fin && motif_unite(anglais).cherche(std::string_view(nettoyee).substr(*n.fin))))
            continue;
        // The set orders text, not values: "10" comes before "9".
        non_sources.insert(anglais ? n.variantes.back() : n.variantes.front());
    }
    return {non_sources.begin(), non_sources.end()};
}

std::vector<std::string> doses_non_sourcees(Territoire territoire, std::string_view reponse, std::string_view question,
                                            const std::vector<bibliotheque::Passage>& passages,
                                            const std::vector<std::uint64_t>& cites) {
    std::vector<bibliotheque::Passage> sources;
    // Citations count from 1 and the vector from 0; testing the bounds first keeps a 0 from
    // wrapping around in the subtraction.
    for (const auto n : cites)
        if (n >= 1 && n <= passages.size() && passages[n - 1].document_id != "foyer") sources.push_back(passages[n - 1]);
    return doses::verifier_doses_reponse(territoire, reponse, question, sources);
}

bool est_non_reponse(Territoire territoire, std::string_view reponse) {
    static const Motif citation(R"(\[\d+)");
    // A single opening bracket followed by a digit, even unclosed, rules out a non-answer whatever
    // the wording.
    if (citation.cherche(reponse)) return false;
    if (territoire == Territoire::france)
        return reponse.find("pas de source pour répondre") != std::string_view::npos ||
               reponse.find("pas poser de diagnostic") != std::string_view::npos;
    std::string bas = minuscules(reponse);
    // The typographic apostrophe takes three bytes in UTF-8; replacing it lets "can’t make a
    // diagnosis" match the plain phrase below. The search can resume at the same offset, since the
    // replacement is not what it looks for.
    for (std::size_t i = 0; (i = bas.find("\u2019", i)) != std::string::npos;) bas.replace(i, 3, "'");
    for (const std::string_view phrase : {"have a source to answer", "can't make a diagnosis", "cannot make a diagnosis",
                                          "questions about self-defense law", "questions about self-defence"})
        if (bas.find(phrase) != std::string::npos) return true;
    return false;
}

VerificationsReponse verifier_reponse(Territoire territoire, std::string_view reponse, std::string_view question,
                                      const std::vector<bibliotheque::Passage>& passages) {
    VerificationsReponse v;
    v.numeros_cites = numeros_cites(reponse, passages.size());
    v.nombres_non_sources = nombres_non_sources(territoire, reponse, question, passages);
    // Must follow the citation check, whose result it reads; with no citation, no excerpt can
    // justify a dose.
    v.doses_non_sourcees = doses_non_sourcees(territoire, reponse, question, passages, v.numeros_cites);
    v.refus = est_non_reponse(territoire, reponse);
    return v;
}

}  // namespace tarvik::assistant
