/*
 * Matches the doses stated in an answer against those read from the excerpts, and returns the
 * statements left without a match. The answer goes through the strict pattern and the excerpts
 * through the two looser ones. Medicines in the answer, the question and the excerpts are
 * recognised with the same Lexique, so their group numbers can be compared directly. Matches and
 * medicine mentions are tied together by byte offsets, which mean something only within the string
 * both were computed from. The compiled patterns are shared by later calls.
 */
#include "moteur/doses/doses_non_sourcees.h"

#include <algorithm>
#include <array>
#include <memory>
#include <mutex>
#include <optional>

#include "moteur/assistant/nombres_textes.h"
#include "moteur/commun/motifs.h"
#include "moteur/doses/lexique.h"
#include "moteur/doses/quantites.h"

namespace tarvik::doses {

namespace {

// The mixed forms keep "1 1/2" as one amount: without them the match would start at "1/2" and lose
// the whole part. \x{2044} is the fraction slash, and the spaces allowed inside an amount include
// the two no-break ones.
constexpr std::string_view motif_fractions =
    R"(\b[1-9]\d?[ \x{a0}\x{202f}]+[1-9]\d?[/\x{2044}][1-9]\d?\b|\b[1-9]\d?[ \x{a0}\x{202f}]*[¼½¾⅓⅔⅕⅖⅗⅘⅙⅚⅛⅜⅝⅞]|\b[1-9]\d?[/\x{2044}][1-9]\d?\b|[¼½¾⅓⅔⅕⅖⅗⅘⅙⅚⅛⅜⅝⅞])";
// Reads "1 500,5", "1,500.5" and "1,500,000" whole. A lone comma group such as "1,500" falls to
// the last alternative, like "2,5", and its meaning is left to valeurs_quantite.
constexpr std::string_view motif_nombres =
    R"(\d{1,3}(?:[ \x{a0}\x{202f}]\d{3})+(?:,\d+)?|\d{1,3}(?:,\d{3})+\.\d+|\d{1,3}(?:,\d{3}){2,}|\d+(?:[.,]\d+)?)";
// Leaves two groups open, the optional one and the capture of the second amount; construire closes
// both with "))?".
constexpr std::string_view liaison_intervalle = R"((?:(?:\s*[-–]\s*|\s+(?:à|ou|to|or|et|and)\s+)()";

// The three statement patterns of one territory. Group 1 is the first
// amount, group 2 the second of a range, group 3 the unit.
struct MotifsDoses {
    MotifsDoses(const std::string& s, const std::string& e, const std::string& d) : strict(s), extrait(e), dosage(d) {}
    Motif strict;
    Motif extrait;
    Motif dosage;
};

// The alternatives stand bare at top level, so the result must be put in parentheses before
// anything is joined to it.
std::string quantite() {
    std::string mots;
    for (const auto& m : mots_nombres()) mots += (mots.empty() ? "" : "|") + std::string(m.mot);
    return std::string(motif_fractions) + "|" + std::string(motif_nombres) + R"(|\b(?:)" + mots + R"()\b)";
}

// Strict does not take "un", "une" or "one" as a first amount, while the two excerpt patterns do.
// The third pattern reads a count followed by a strength: in "one 500 mg tablet" group 1 is "one",
// group 3 is "tablet", and the strength stays outside the groups.
std::unique_ptr<MotifsDoses> construire(bool anglais) {
    const std::string q = quantite();
    const std::string unites = unites_dose(anglais);
    const std::string second = std::string(liaison_intervalle) + q + "))?";
    const std::string un = R"(|\b(?:un|une|one)\b)";
    return std::make_unique<MotifsDoses>(
        "(?i)(" + q + ")" + second + R"(\s*()" + unites + R"()\b)",
        "(?i)(" + q + un + ")" + second + R"(\s*()" + unites + R"()\b)",
        "(?i)(" + q + un + ")" + second + R"(\s+(?:)" + std::string(motif_nombres) +
            R"()\s*(?:mg|µg|μg|mcg|g)\s+()" + unites + R"()\b)");
}

// Built once per territory (France has its own units; the United States and
// the United Kingdom share theirs).
const MotifsDoses& motifs(foyer::Territoire territoire) {
    static std::once_flag drapeaux[2];
    static std::unique_ptr<MotifsDoses> jeux[2];
    const int i = territoire == foyer::Territoire::france ? 0 : 1;
    // call_once covers threads that arrive together on first use. If construire throws, the flag
    // stays unset and the next call tries again.
    std::call_once(drapeaux[i], [&] { jeux[i] = construire(i == 1); });
    return *jeux[i];
}

// Its digits belong to a larger number or fraction.
bool precede_d_un_separateur(std::string_view texte, std::size_t debut) {
    if (debut == 0) return false;
    const char c = texte[debut - 1];
    if (c == '.' || c == '/' || c == ',') return true;
    // The fraction slash takes three bytes in UTF-8, hence the longer look back.
    return debut >= 3 && texte.substr(debut - 3, 3) == "⁄";
}

// Filters after matching, so a refused match goes as a whole. In "250 mg/5 ml" the "5 ml" is
// dropped because a slash precedes it.
std::vector<Correspondance> acceptees(const Motif& motif, std::string_view texte) {
    auto toutes = motif.toutes(texte);
    std::erase_if(toutes, [&](const Correspondance& c) { return precede_d_un_separateur(texte, c.debut); });
    return toutes;
}

// One amount of an excerpt. The values are equivalent written forms compared as strings, so both
// sides must get them from formes_equivalentes.
struct DoseRelevee {
    std::vector<std::string> valeurs;
    std::string unite;
    std::size_t debut = 0;
    bool par_kg = false;
    bool par_jour = false;
};

// A range gives one record per bound, with the same unit, offset and scope: "1 à 2 comprimés"
// yields a record for 1 and another for 2.
void relever(std::string_view texte, const Correspondance& c, std::vector<DoseRelevee>& doses) {
    const auto s = suffixes_dose(texte.substr(c.fin));
    const auto unite = unite_canonique(*c.groupes[2]);
    for (const int g : {0, 1})
        if (c.groupes[g])
            doses.push_back({formes_equivalentes(valeurs_quantite(*c.groupes[g])), unite, c.debut, s.par_kg, s.par_jour});
}

struct Extrait {
    AnalyseMedicaments analyse;
    std::vector<DoseRelevee> doses;
};

std::string espaces_simples(std::string_view texte) {
    static const Motif blancs(R"(\s+)");
    return blancs.remplacer_tout(texte, " ");
}

// The statement's medicines: the nearest mention of its sentence, else the
// last one at most 60 words before, else those of the question.
std::vector<std::size_t> medicaments_de_l_enonce(const AnalyseMedicaments& reponse, std::size_t debut,
                                                 const std::vector<std::size_t>& de_la_question) {
    const auto& mots = reponse.debuts_mots;
    // Index of the first word that starts at or after the statement; the sentence index below
    // counts the ends at or before it, as reconnaitre_medicaments does for mentions.
    const auto w = static_cast<std::size_t>(std::lower_bound(mots.begin(), mots.end(), debut) - mots.begin());
    const auto s = static_cast<std::size_t>(
        std::upper_bound(reponse.fins_phrases.begin(), reponse.fins_phrases.end(), debut) - reponse.fins_phrases.begin());
    const MentionMedicament* proche = nullptr;
    // The larger index comes first because the subtraction is unsigned and would wrap.
    const auto distance = [&](const MentionMedicament& m) { return m.mot > w ? m.mot - w : w - m.mot; };
    for (const auto& m : reponse.mentions) {
        if (m.phrase != s) continue;
        // At equal distance the earlier one, which comes first, stays.
        if (!proche || distance(m) < distance(*proche)) proche = &m;
    }
    if (proche) return {proche->groupe};
    // Mentions are in text order, so the last one kept is the nearest before. With w = 70, a
    // mention at word 10 is used, and one at word 9 gives way to the question's medicines.
    const MentionMedicament* avant = nullptr;
    for (const auto& m : reponse.mentions)
        if (m.mot < w) avant = &m;
    if (avant && w - avant->mot <= 60) return {avant->groupe};
    return de_la_question;
}

}  // namespace

std::array<std::string, 3> motifs_enonces_doses(foyer::Territoire territoire) {
    const auto& jeu = motifs(territoire);
    return {jeu.strict.source(), jeu.extrait.source(), jeu.dosage.source()};
}

std::vector<std::string> verifier_doses_reponse(foyer::Territoire territoire, std::string_view reponse_brute,
                                                std::string_view question,
                                                const std::vector<bibliotheque::Passage>& passages) {
    const bool anglais = territoire != foyer::Territoire::france;
    const auto& lexique = lexique_medicaments(anglais);
    const auto surdose = mots_surdose(anglais);
    const auto& jeu = motifs(territoire);

    // Later offsets refer to this converted text, not to reponse_brute.
    const std::string reponse = assistant::regex_citations(reponse_brute);
    const auto analyse_reponse = reconnaitre_medicaments(reponse, lexique, surdose);
    std::vector<std::size_t> de_la_question;
    for (const auto& m : reconnaitre_medicaments(question, lexique, surdose).mentions) de_la_question.push_back(m.groupe);
    std::sort(de_la_question.begin(), de_la_question.end());
    de_la_question.erase(std::unique(de_la_question.begin(), de_la_question.end()), de_la_question.end());

    std::vector<Extrait> extraits;
    if (territoire != foyer::Territoire::royaume_uni) {
        for (const auto& p : passages) {
            Extrait e{reconnaitre_medicaments(p.texte, lexique, surdose), {}};
            for (const auto& c : acceptees(jeu.extrait, p.texte)) relever(p.texte, c, e.doses);
            for (const auto& c : acceptees(jeu.dosage, p.texte)) relever(p.texte, c, e.doses);
            extraits.push_back(std::move(e));
        }
    }

    std::vector<std::string> non_sourcees;
    for (const auto& c : acceptees(jeu.strict, reponse)) {
        const auto suite = std::string_view(reponse).substr(c.fin);
        if (est_dose_alimentaire(suite)) continue;
        const auto portee = suffixes_dose(suite);
        const auto medicaments = medicaments_de_l_enonce(analyse_reponse, c.debut, de_la_question);
        // Without a medicine there is nothing to compare the dose with, so it is not reported.
        if (medicaments.empty()) continue;
        const auto unite = unite_canonique(*c.groupes[2]);

        const auto sourcee = [&](const std::string& quantite) {
            const auto valeurs = formes_equivalentes(valeurs_quantite(quantite));
            for (const auto& e : extraits)
                for (const auto& d : e.doses) {
                    // The per-kg scope must be equal, but the per-day one works in one direction:
                    // an excerpt's "4 g" can back "4 g per day", while its "4 g per day" does not
                    // back a plain "4 g".
                    if (d.unite != unite || d.par_kg != portee.par_kg || (d.par_jour && !portee.par_jour)) continue;
                    if (std::none_of(valeurs.begin(), valeurs.end(), [&](const std::string& v) {
                            return std::find(d.valeurs.begin(), d.valeurs.end(), v) != d.valeurs.end();
                        }))
                        continue;
                    const auto de_la_dose = medicaments_de_la_dose(e.analyse, d.debut);
                    for (const auto g : medicaments)
                        if (std::find(de_la_dose.begin(), de_la_dose.end(), g) != de_la_dose.end()) return true;
                }
            return false;
        };
        // Both bounds of a range need a source, though each may come from a different excerpt.
        if (sourcee(*c.groupes[0]) && (!c.groupes[1] || sourcee(*c.groupes[1]))) continue;

        std::string entree = espaces_simples(std::string_view(reponse).substr(c.debut, c.fin - c.debut)) + " (";
        for (std::size_t i = 0; i < medicaments.size(); ++i)
            entree += (i ? ", " : "") + lexique.groupes()[medicaments[i]].nom_affiche;
        entree += ")";
        // Duplicates are judged on the finished text, so one dose written in two ways gives two
        // entries.
        if (std::find(non_sourcees.begin(), non_sourcees.end(), entree) == non_sourcees.end())
            non_sourcees.push_back(std::move(entree));
    }
    return non_sourcees;
}

}  // namespace tarvik::doses
