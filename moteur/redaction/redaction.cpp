// The writing-aid frame's pure parts.
#include "moteur/redaction/redaction.h"

#include <algorithm>
#include <iterator>
#include <set>

#include "moteur/assistant/nombres_textes.h"
#include "moteur/commun/erreurs_partagees.h"
#include "moteur/commun/texte.h"

namespace tarvik::redaction {

namespace {

// Wraps one model generation: outside data is framed so that it cannot close its own quotes, the
// request is sent through the caller's Generation, and the raw text comes back stripped of its
// markup. The same cleaning serves the throttled previews and the final result, so both look
// alike. Beside this path, helpers compare the numbers of two texts and pack dated entries into a
// bounded block. Nothing is kept between calls except the time held by a Cadence, which
// rediger_avec_modele creates afresh for each generation.
constexpr std::string_view guillemet_fermant = "\xE2\x80\x9D";  // U+201D
constexpr std::size_t budget_bloc = 6000;

std::string sans(std::string texte, std::string_view marque) {
    // Searching on from i is enough because both marks used are one character doubled: the
    // character before the leftmost match differs, so an erasure cannot form a new pair behind i.
    // "***a" becomes "*a". A mark of two different characters would break this.
    for (auto i = texte.find(marque); i != std::string::npos; i = texte.find(marque, i)) texte.erase(i, marque.size());
    return texte;
}

// The white space trimmed at the end only.
std::string_view rogner_fin(std::string_view texte) {
    // The end is found by pointer difference, so rogner_blancs_vue has to return a view into the
    // same buffer.
    const auto rognee = rogner_blancs_vue(texte);
    return texte.substr(0, static_cast<std::size_t>(rognee.data() - texte.data()) + rognee.size());
}

std::vector<std::string> difference(const std::set<std::string>& a, const std::set<std::string>& b) {
    std::vector<std::string> d;
    // Both inputs must be sorted, which std::set ensures. The order is that of strings: "10" comes
    // before "2".
    std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(d));
    return d;
}

}  // namespace

std::string neutraliser_delimiteur(std::string_view donnees) {
    std::string sortie;
    sortie.reserve(donnees.size());
    for (std::size_t i = 0; i < donnees.size();) {
        std::size_t n = 0;
        while (i + n < donnees.size() && donnees[i + n] == '"') ++n;
        // The whole run is replaced, not just three of it: four quotes become four U+201D, while
        // one or two stay as they are. Each replacement takes three bytes, so the output can
        // outgrow the reserved size.
        if (n >= 3) {
            for (std::size_t k = 0; k < n; ++k) sortie += guillemet_fermant;
        } else if (n > 0) {
            sortie.append(n, '"');
        } else {
            sortie += donnees[i];
            n = 1;
        }
        i += n;
    }
    return sortie;
}

std::string bloc_donnees(std::string_view entete, std::string_view donnees) {
    // The line break before the closing quotes matters: data ending in one or two '"' would
    // otherwise run into them.
    return std::string(entete) + "\n\"\"\"\n" + neutraliser_delimiteur(donnees) + "\n\"\"\"";
}

std::vector<MessageDiscussion> messages_redaction(std::string_view instructions, std::string_view bloc) {
    return {{"system", std::string(instructions)}, {"user", std::string(bloc)}};
}

std::string nettoyer_ligne_redigee(std::string_view ligne) {
    ligne = rogner_fin(ligne);
    while (!ligne.empty() && ligne.front() == '#') ligne.remove_prefix(1);
    while (!ligne.empty() && ligne.front() == ' ') ligne.remove_prefix(1);
    // The inner call goes first, so "_**_" turns into "__" and is then removed too; the other
    // order would leave "__" behind.
    return sans(sans(std::string(ligne), "**"), "__");
}

std::string nettoyer_texte_redige(std::string_view texte) {
    texte = rogner_blancs_vue(texte);
    while (!texte.empty() && texte.front() == '"') texte.remove_prefix(1);
    while (!texte.empty() && texte.back() == '"') texte.remove_suffix(1);
    std::vector<std::string> propres;
    for (std::string_view ligne : lignes_du_texte(texte)) propres.push_back(nettoyer_ligne_redigee(ligne));
    // Trimmed again because cleaning can empty the first or last line, for instance one holding
    // only "**".
    return rogner_blancs(joindre(propres, "\n"));
}

NombresCompares comparer_nombres(std::string_view source, std::string_view produit) {
    // Sets, so repeats and order do not count: a source with 2 and 5 against a text with 2 and 7
    // gives 7 added and 5 lost.
    const auto de_la_source = assistant::nombres_du_texte(source);
    const auto du_produit = assistant::nombres_du_texte(produit);
    return {difference(du_produit, de_la_source), difference(de_la_source, du_produit)};
}

nlohmann::ordered_json texte_redige_en_json(const TexteRedige& texte) {
    nlohmann::ordered_json j;
    j["texte"] = texte.texte;
    j["nombres_ajoutes"] = texte.nombres_ajoutes;
    j["nombres_perdus"] = texte.nombres_perdus;
    j["lignes_ignorees"] = texte.lignes_ignorees;
    return j;
}

BlocDate texte_lignes_datees(const std::vector<LigneDatee>& entrees) {
    std::vector<std::string> gardees;  // newest first
    std::size_t non_blanches = 0;
    std::size_t total = 0;
    bool plein = false;
    for (auto it = entrees.rbegin(); it != entrees.rend(); ++it) {
        std::string texte = rogner_blancs(it->texte);
        if (texte.empty()) continue;
        // Counted before the plein test, so that entries past the budget still show up in
        // ignorees.
        ++non_blanches;
        if (plein) continue;
        // Keeps each entry on one line of the block; swapping one character for another leaves the
        // count unchanged.
        std::replace(texte.begin(), texte.end(), '\n', ' ');
        std::string ligne = "[" + rogner_blancs(it->heure) + "] " + texte;
        total += nombre_caracteres(ligne) + 1;
        // With lines of 3999, 1999 and 50 characters, newest first, the totals are 4000, 6000 and
        // 6051: two are kept and one is ignored.
        if (total > budget_bloc) {
            if (!gardees.empty()) {
                // Once one entry is refused, every older one is too, even if short enough, so the
                // block has no hole in the middle.
                plein = true;
                continue;
            }
            // The newest entry alone stays, cut so the block keeps to the budget.
            ligne = debut_caracteres(ligne, budget_bloc - 1);
        }
        gardees.push_back(std::move(ligne));
    }
    std::reverse(gardees.begin(), gardees.end());
    return {joindre(gardees, "\n"), non_blanches - gardees.size()};
}

std::uint32_t budget_rapport(std::string_view bloc) {
    // The cap applies before the cast, so a huge block cannot overflow it: 2400 characters give
    // 1000, and 3000 or more give 1200.
    return static_cast<std::uint32_t>(std::min<std::size_t>(nombre_caracteres(bloc) / 3, 1000) + 200);
}

InviteTropLongue::InviteTropLongue(bool anglais)
    : Erreur(erreur_selon_langue(anglais,
                                 "Ce texte est trop long pour le modèle de rédaction de cet appareil : raccourcissez-le.",
                                 "This text is too long for this device's writing model: shorten it.")) {}

bool Cadence::laisser_passer(Horloge::time_point maintenant) {
    if (maintenant - dernier_ < intervalle) return false;
    // Noted only when a preview passes; refused calls do not push the next one back. After a pass
    // at 0 ms, 100 ms is refused and 150 ms passes.
    dernier_ = maintenant;
    return true;
}

std::string rediger_avec_modele(const Generation& generation, bool anglais, std::string_view instructions, std::string_view bloc,
                    std::uint32_t budget, const Apercu& apercu) {
    Cadence cadence;
    const std::string brut = generation(messages_redaction(instructions, bloc), budget, [&](const std::string& texte) {
        // The time is checked first, so skipped previews cost no cleaning. The last text may be
        // among those skipped: callers must take the final text from the return value.
        if (cadence.laisser_passer()) apercu(nettoyer_texte_redige(texte));
    });
    std::string texte = nettoyer_texte_redige(brut);
    // Tested after cleaning, so an answer made only of marks such as "**" also counts as empty.
    if (texte.empty())
        throw erreur_selon_langue(anglais, "L'assistant n'a rien rédigé : réessayez.", "The assistant wrote nothing: try again.");
    return texte;
}

}  // namespace tarvik::redaction
