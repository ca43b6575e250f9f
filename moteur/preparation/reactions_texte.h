// The clean-up the reactions writing aid applies to the language model's
// answer: emphasis marks around a line, calls to the emergency number that
// state no condition, and step numbers written by the model.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "moteur/commun/motifs.h"
#include "moteur/foyer/reglages.h"

namespace tarvik::preparation {

// The text without the "*" and "_" that begin or end it; inner ones stay.
std::string sans_marques_emphase(std::string_view texte);

// The lines of an answer split on "\n", read one at a time.
class LignesReponse {
public:
    explicit LignesReponse(std::string_view texte) : reste_(texte) {}
    std::optional<std::string_view> suivante();

private:
    std::string_view reste_;
    bool fini_ = false;
};

// The next cleaned line, or none at the end: lines that tell to call the
// territory's emergency number unconditionally are dropped, and a line
// matching `etape` (such as "^\d+[.)]\s*") is numbered from `compteur`
// plus one.
std::optional<std::string> renumeroter_etape(const Motif& etape, int& compteur, foyer::Territoire territoire,
                                             LignesReponse& lignes);

}  // namespace tarvik::preparation
