// Fuzz target of the dictated stock item and the dictated consumptions: the
// first line of the bytes is an offered place, the rest the sentence; both
// readings run and what they promise of their output is checked.
//
// Seeds in corpus/dictee_stock: sentences of the dictation tests.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "moteur/saisie_vocale/article_dicte.h"
#include "moteur/saisie_vocale/consommations_dictees.h"

namespace {

bool dans_la_phrase(std::string_view phrase, const std::string& extrait) {
    return !extrait.empty() && phrase.find(extrait) != std::string_view::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tarvik::saisie_vocale;
    const std::string_view tout(reinterpret_cast<const char*>(data), size);
    const auto ligne = tout.find('\n');
    const std::string lieu{tout.substr(0, ligne == std::string_view::npos ? 0 : ligne)};
    const std::string_view phrase = ligne == std::string_view::npos ? tout : tout.substr(ligne + 1);

    const ArticleDicte a = analyser_article_dicte(phrase, {lieu}, "2025-01-31");
    if (a.peremption && (a.peremption->size() != 10 || *a.peremption < "2000" || *a.peremption > "2101")) std::abort();
    if (a.quantite && !std::isfinite(*a.quantite)) std::abort();
    if (a.unite && *a.unite == "pack") std::abort();
    (void)article_dicte_en_json(a).dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);

    std::vector<CandidatConsommation> candidats(3);
    candidats[0].article = {1, "eau", "Eau de source", 6, "bouteille", "", "2027-03-01", 1.5, {}, {}, {}};
    candidats[0].disponible = 6;
    candidats[1].article = {2, "nourriture", "Sardines à l'huile", 0, "boîte", "", {}, {}, {}, {}, {}};
    candidats[2].article.categorie = "energie";
    candidats[2].disponible = 4;
    candidats[2].designation = "Piles AA";
    candidats[2].inventaire = LienInventaire{1, "piles", "aa"};
    const ConsommationsDictees c = interpreter_consommations(phrase, candidats, "2025-01-31");
    for (const auto& r : c.reconnues)
        if (!dans_la_phrase(phrase, r.extrait)) std::abort();
    for (const auto& e : c.incomprises)
        if (!dans_la_phrase(phrase, e)) std::abort();
    (void)consommations_dictees_en_json(c).dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    return 0;
}
