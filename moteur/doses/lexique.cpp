/*
 * Builds the medicine lexicon of each language and finds medicine names in a text. A group gathers
 * the names of one medicine as token lists, and its index is the number that the dose checks
 * compare. reconnaitre_medicaments turns a text into word starts, sentence ends and mentions;
 * medicaments_de_la_dose then uses these to decide which medicines a dose at a given offset
 * belongs to. That offset must come from the same text as the analysis.
 */
#include "moteur/doses/lexique.h"

#include <algorithm>

#include "moteur/commun/motifs.h"
#include "moteur/commun/texte.h"
#include "moteur/doses/tables_medicaments.h"

namespace tarvik::doses {

namespace {

// Order matters: French takes the first eight entries and English all of them, so a word meant for
// both must go among the first and raise the count below. Entries are compared with folded words,
// hence "exces" without its accent.
constexpr std::string_view surdose_en[] = {"surdose",      "surdosage", "trop",      "exces",     "intoxication",
                                           "empoisonnement", "overdose", "poisoning", "overdoses", "overdosed",
                                           "too",          "excess",    "toxic",     "toxicity"};
constexpr std::size_t nombre_surdose_fr = 8;

// A name is held when the group already has one with the same tokens.
void ajouter_si_nouveau(GroupeMedicament& groupe, std::vector<std::string> jetons) {
    if (jetons.empty()) return;
    if (std::find(groupe.noms.begin(), groupe.noms.end(), jetons) == groupe.noms.end())
        groupe.noms.push_back(std::move(jetons));
}

// Unlike ajouter_si_nouveau, keeps repeated names. A name without tokens is left out.
void ajouter(GroupeMedicament& groupe, std::string_view nom) {
    auto jetons = jetons_nom(nom);
    if (!jetons.empty()) groupe.noms.push_back(std::move(jetons));
}

std::vector<GroupeMedicament> groupes_anglais() {
    std::vector<GroupeMedicament> groupes;
    for (const auto& s : substances()) {
        GroupeMedicament g{s.substance, {}};
        for (const auto& nom : elements_liste(s.noms)) ajouter(g, nom);
        groupes.push_back(std::move(g));
    }
    for (const auto& c : correspondances()) {
        const auto cle = jetons_nom(c.generique_us);
        // Joins a correspondence to the group that already holds its generic name, comparing whole
        // token lists, so that both sets of names share one group number.
        auto g = std::find_if(groupes.begin(), groupes.end(), [&](const GroupeMedicament& groupe) {
            return std::find(groupe.noms.begin(), groupe.noms.end(), cle) != groupe.noms.end();
        });
        if (g == groupes.end()) {
            groupes.push_back({c.generique_us, {}});
            // push_back may move the groups and invalidate g, so it is set again before use.
            g = std::prev(groupes.end());
        }
        for (const auto& nom : c.noms) ajouter_si_nouveau(*g, nom.jetons);
    }
    return groupes;
}

std::vector<GroupeMedicament> groupes_francais() {
    std::vector<GroupeMedicament> groupes;
    GroupeMedicament iode{"iode", {}};
    for (const auto& m : medicaments_de_base()) {
        // These two entries are merged into one iodine group. The test is on the exact displayed
        // name, so an entry renamed in the table would become a group of its own.
        if (m.nom_affiche == "povidone iodée (Bétadine)" || m.nom_affiche == "iodure de potassium") {
            for (std::string_view nom : m.noms) ajouter(iode, nom);
            continue;
        }
        GroupeMedicament g{std::string(m.nom_affiche), {}};
        ajouter(g, m.nom_affiche);
        for (std::string_view nom : m.noms) ajouter(g, nom);
        groupes.push_back(std::move(g));
    }
    for (std::string_view nom : noms_iode_supplementaires()) ajouter(iode, nom);
    groupes.push_back(std::move(iode));
    GroupeMedicament sro{std::string(nom_affiche_rehydratation), {}};
    for (std::string_view nom : noms_rehydratation_supplementaires()) ajouter(sro, nom);
    groupes.push_back(std::move(sro));
    return groupes;
}

}  // namespace

// Indexes each name by its first token, in group order and then name order;
// reconnaitre_medicaments relies on that order to settle ties.
Lexique::Lexique(std::vector<GroupeMedicament> groupes) : groupes_(std::move(groupes)) {
    for (std::uint32_t g = 0; g < groupes_.size(); ++g)
        for (std::uint32_t n = 0; n < groupes_[g].noms.size(); ++n)
            if (!groupes_[g].noms[n].empty()) par_premier_jeton_[groupes_[g].noms[n].front()].push_back({g, n});
}

std::span<const Lexique::Candidat> Lexique::candidats(std::string_view jeton) const {
    const auto i = par_premier_jeton_.find(std::string(jeton));
    if (i == par_premier_jeton_.end()) return {};
    return i->second;
}

// The first call builds both lexicons, whichever is asked for. Group numbers mean nothing across
// the two.
const Lexique& lexique_medicaments(bool anglais) {
    static const Lexique anglais_(groupes_anglais());
    static const Lexique francais(groupes_francais());
    return anglais ? anglais_ : francais;
}

std::span<const std::string_view> mots_surdose(bool anglais) {
    return std::span<const std::string_view>(surdose_en).first(anglais ? std::size(surdose_en) : nombre_surdose_fr);
}

AnalyseMedicaments reconnaitre_medicaments(std::string_view texte, const Lexique& lexique,
                                           std::span<const std::string_view> mots_surdose) {
    static const Motif motif_mot(R"([\p{L}\p{N}]+)");
    // A full stop ends a sentence only before white space or the end of the text, so "2.5 mg" is
    // not cut.
    static const Motif motif_phrase(R"([.!?](?:\s|\z)|[;•·\n])");
    AnalyseMedicaments a;
    std::vector<std::string> mots;
    for (const auto& m : motif_mot.toutes(texte)) {
        a.debuts_mots.push_back(m.debut);
        mots.push_back(replier_accents(texte.substr(m.debut, m.fin - m.debut)));
    }
    for (const auto& m : motif_phrase.toutes(texte)) a.fins_phrases.push_back(m.fin);

    const auto& groupes = lexique.groupes();
    for (std::size_t i = 0; i < mots.size();) {
        const Lexique::Candidat* meilleur = nullptr;
        std::size_t longueur = 0;
        for (const auto& c : lexique.candidats(mots[i])) {
            const auto& jetons = groupes[c.groupe].noms[c.nom];
            // The first test keeps std::equal from reading past the last word. The second lets the
            // longest name win, so a two-word name beats a one-word name that begins it.
            if (jetons.size() > mots.size() - i || jetons.size() < longueur) continue;
            if (!std::equal(jetons.begin(), jetons.end(), mots.begin() + static_cast<std::ptrdiff_t>(i))) continue;
            meilleur = &c;  // equal lengths: the later name wins
            longueur = jetons.size();
        }
        if (!meilleur) {
            ++i;
            continue;
        }
        MentionMedicament m;
        m.groupe = meilleur->groupe;
        m.mot = i;
        // Counts the sentence ends at or before the word, so the first sentence is 0.
        m.phrase = static_cast<std::size_t>(
            std::upper_bound(a.fins_phrases.begin(), a.fins_phrases.end(), a.debuts_mots[i]) - a.fins_phrases.begin());
        // Looks at the three words before the name, or fewer near the start: for i = 5, words 2 to
        // 4.
        for (std::size_t k = i >= 3 ? i - 3 : 0; k < i && !m.surdose; ++k)
            m.surdose = std::find(mots_surdose.begin(), mots_surdose.end(), mots[k]) != mots_surdose.end();
        a.mentions.push_back(m);
        // Jumps over the whole name, so mentions do not overlap and stay in text order.
        i += longueur;
    }
    return a;
}

// Returns all the medicines of the dose's sentence, possibly with repeats, leaving out those
// marked as overdose. Failing that, it takes the last one before the dose, and then the first one
// after.
std::vector<std::size_t> medicaments_de_la_dose(const AnalyseMedicaments& analyse, std::size_t debut) {
    const auto& mots = analyse.debuts_mots;
    const auto w = static_cast<std::size_t>(std::lower_bound(mots.begin(), mots.end(), debut) - mots.begin());
    const auto s = static_cast<std::size_t>(
        std::upper_bound(analyse.fins_phrases.begin(), analyse.fins_phrases.end(), debut) - analyse.fins_phrases.begin());
    std::vector<std::size_t> groupes;
    for (const auto& m : analyse.mentions)
        if (m.phrase == s && !m.surdose) groupes.push_back(m.groupe);
    if (!groupes.empty()) return groupes;
    const MentionMedicament* avant = nullptr;
    for (const auto& m : analyse.mentions)
        if (!m.surdose && m.mot < w) avant = &m;
    // An earlier mention settles the matter even when it is too far. With w = 200, word 50 is
    // accepted, while word 49 gives an empty result and the text after the dose is not searched.
    if (avant) {
        if (w - avant->mot <= 150) groupes.push_back(avant->groupe);
        return groupes;
    }
    for (const auto& m : analyse.mentions)
        if (!m.surdose && m.mot > w) {
            if (m.mot - w <= 30) groupes.push_back(m.groupe);
            break;
        }
    return groupes;
}

}  // namespace tarvik::doses
