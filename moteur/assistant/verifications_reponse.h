// The checks of a finished answer, which never rewrite it: which numbered
// excerpts it cites, which of its numbers and doses no excerpt gives, and
// whether it is one of the fixed non-answers (no source, no diagnosis, no
// self-defence advice).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "moteur/bibliotheque/recherche.h"
#include "moteur/foyer/reglages.h"

namespace tarvik::assistant {

// The excerpt numbers of the citation markers ("[2]", "[1, 3]", "[2-4]", a
// marker cut at the end of the text), between 1 and `nombre_passages`,
// ascending, once each. A range a-b with a <= b and b - a <= 20 cites every
// number between; any other range cites its two ends.
std::vector<std::uint64_t> numeros_cites(std::string_view reponse, std::size_t nombre_passages);

// The numbers of the answer that neither the question, nor an excerpt, nor
// the territory's emergency numbers give; an excerpt's year or page counts
// unless the answer writes a unit after it. Sorted, once each.
std::vector<std::string> nombres_non_sources(foyer::Territoire territoire, std::string_view reponse,
                                             std::string_view question,
                                             const std::vector<bibliotheque::Passage>& passages);

// The doses of the answer that the cited excerpts (the household sheet left
// out) do not give.
std::vector<std::string> doses_non_sourcees(foyer::Territoire territoire, std::string_view reponse,
                                            std::string_view question,
                                            const std::vector<bibliotheque::Passage>& passages,
                                            const std::vector<std::uint64_t>& cites);

// An answer without any citation that says it has no source, or that it
// makes no diagnosis or self-defence answer.
bool est_non_reponse(foyer::Territoire territoire, std::string_view reponse);

struct VerificationsReponse {
    std::vector<std::uint64_t> numeros_cites;
    std::vector<std::string> nombres_non_sources;
    std::vector<std::string> doses_non_sourcees;
    bool refus = false;
};

// The four checks in their order.
VerificationsReponse verifier_reponse(foyer::Territoire territoire, std::string_view reponse,
                                      std::string_view question,
                                      const std::vector<bibliotheque::Passage>& passages);

}  // namespace tarvik::assistant
