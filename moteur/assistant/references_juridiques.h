// What an answer adds that the library cannot hold: for a United States
// household the federal and state law sheets of the themes a question
// touches, for a United Kingdom household its nation's law answer, and in
// every territory one French sentence on the local rules (orders, county
// rules, byelaws) that may govern the activity asked about, and whom to ask.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "moteur/assistant/fiche_textes.h"
#include "moteur/assistant/reponse.h"
#include "moteur/juridiction/lois.h"

namespace tarvik::assistant {

struct ReferencesJuridiques {
    std::optional<LoisEtatsUnis> lois_etats_unis;
    std::optional<LoisRoyaumeUni> lois_royaume_uni;
    std::optional<std::string> reglementation_locale;
};

// `aujourd_hui`: AAAA-MM-JJ (UTC), for the staleness of the sheets. Never
// fails: missing data only leaves fields empty.
ReferencesJuridiques references_juridiques(std::string_view question, const Territoire& territoire,
                                           std::string_view aujourd_hui);

// The same over given law sets (the embedded ones above).
struct LoisConsultees {
    const juridiction::LoisJuridictions& etats_unis;
    const juridiction::LoisJuridictions& royaume_uni;
};
ReferencesJuridiques references_juridiques(std::string_view question, const Territoire& territoire,
                                           std::string_view aujourd_hui, const LoisConsultees& lois);

// The themes of a United States question, state themes first, then the
// federal ones, each once.
std::vector<std::string_view> themes_etats_unis(std::string_view question);

}  // namespace tarvik::assistant
