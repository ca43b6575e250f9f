// Fuzz target of the dose checks over outside text: the input's first line
// is the question, the rest excerpts separated by form feeds (the first one
// also stands for the answer). The disagreements, the customary-unit
// conversions and the unsourced doses run in both languages; none may fail
// or give a malformed entry.
//
// Seeds in corpus/doses_extraits: questions and excerpts of the dose checks'
// own cases, in French and English.
#include <algorithm>
#include <cstdlib>

#include "fuzz.h"
#include "moteur/doses/conversions_unites.h"
#include "moteur/doses/doses_non_sourcees.h"
#include "moteur/doses/ecarts_doses.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tarvik;
    auto [question, reste] = fuzz::couper(fuzz::texte(data, size), '\n');
    std::vector<bibliotheque::Passage> passages;
    while (!reste.empty() && passages.size() < 8) {
        const auto [texte, suite] = fuzz::couper(reste, '\f');
        bibliotheque::Passage p;
        p.document_id = "d" + std::to_string(passages.size() % 3);
        if (passages.size() % 2) p.annee = static_cast<std::int32_t>(2000 + passages.size());
        p.texte = std::string(texte);
        passages.push_back(std::move(p));
        reste = suite;
    }
    std::vector<std::uint64_t> cites;
    for (std::uint64_t n = 0; n <= passages.size() + 1; ++n) cites.push_back(n);

    for (const bool anglais : {false, true}) {
        const auto ecarts = doses::ecarts_de_doses(anglais, question, passages, cites);
        for (std::size_t i = 0; i < ecarts.size(); ++i) {
            if (i && !(ecarts[i - 1].sujet < ecarts[i].sujet)) std::abort();
            if (ecarts[i].versions.size() < 2) std::abort();
            for (const auto& v : ecarts[i].versions) {
                if (v.valeurs.empty() || v.passages.empty() || !std::is_sorted(v.passages.begin(), v.passages.end()))
                    std::abort();
                for (const auto n : v.passages)
                    if (n < 1 || n > passages.size() || passages[n - 1].document_id != v.document_id) std::abort();
            }
        }
        for (const auto& p : passages) {
            const auto conversions = doses::conversions_unites(p.texte, anglais);
            for (std::size_t i = 0; i < conversions.size(); ++i) {
                const auto& c = conversions[i];
                if (c.original.empty() || !(c.metrique.starts_with("1 ") || c.metrique.starts_with("≈ "))) std::abort();
                if (std::count(conversions.begin(), conversions.begin() + static_cast<std::ptrdiff_t>(i), c)) std::abort();
            }
        }
    }
    const std::string_view reponse = passages.empty() ? std::string_view() : std::string_view(passages[0].texte);
    for (const auto t : {foyer::Territoire::france, foyer::Territoire::etats_unis, foyer::Territoire::royaume_uni})
        for (const auto& entree : doses::verifier_doses_reponse(t, reponse, question, passages))
            if (entree.empty()) std::abort();
    return 0;
}
