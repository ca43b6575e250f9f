// Disagreements between the excerpts an answer relies on: two documents
// that give values for one dose of a medicine the question names (or for
// how long drinking water must boil) that no range of one reconciles with a
// range of the other. Each disagreement lists every document's version, so
// that the user sees the sources differ. Pure; never fails.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "moteur/bibliotheque/recherche.h"

namespace tarvik::doses {

struct VersionEcart {
    std::string document_id;
    std::string titre;
    std::optional<std::int32_t> annee;
    std::vector<std::string> valeurs;      // the statements as written, once each
    std::vector<std::uint64_t> passages;   // the excerpt numbers, ascending
    bool operator==(const VersionEcart&) const = default;
};

struct EcartDose {
    std::string sujet;  // "Paracétamol, mg par jour"
    std::vector<VersionEcart> versions;
    bool operator==(const EcartDose&) const = default;
};

// `passages` as the prompt numbered them (excerpt n is passages[n - 1]);
// only the excerpts of `numeros_cites` are compared. `anglais`: the
// household lives in the United States or the United Kingdom. Ordered by
// subject.
std::vector<EcartDose> ecarts_de_doses(bool anglais, std::string_view question,
                                       const std::vector<bibliotheque::Passage>& passages,
                                       std::span<const std::uint64_t> numeros_cites);

// The amount alternatives of the dose and boiling-time patterns; with
// `anglais` English thousands groups ("4,000", "1,500,000") are one amount.
std::string motif_quantite(bool anglais);

// One amount as that pattern found it: number words, "un"/"une"/"one",
// else the first reading of `valeur_nombre`; with `anglais` a comma before
// three digits groups thousands ("4,000" is 4000, not 4).
std::optional<double> valeur_dose(std::string_view quantite, bool anglais);

// The dose and boiling-time patterns as compiled.
struct SourcesEcarts {
    std::string dose;
    std::string boisson;
};
SourcesEcarts motifs_ecarts(bool anglais);

}  // namespace tarvik::doses
