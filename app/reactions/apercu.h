// The preview of the reactions text while the local model writes it: each
// call gets the whole text so far, gives it the shape of the final answer
// (continuation lines folded into their step; unless calling the emergency
// services is itself a priority, unconditional "call 112" lines dropped and
// the steps renumbered) and sends it on the command's channel as one JSON
// string. A failed send is dropped: the next call carries the whole text again.
#pragma once

#include <string>
#include <string_view>

#include "app/interface/pont.h"
#include "moteur/foyer/reglages.h"

namespace tarvik::app::reactions {

using foyer::Territoire;

// Lines that continue a step are folded into it; never fails.
std::string regrouper_etapes(std::string_view texte);
// True when the line tells the reader to call one of the territory's
// emergency numbers with no condition.
bool ligne_appel_inconditionnel(Territoire territoire, std::string_view ligne);
// Drops those lines and numbers the numbered steps again from 1.
std::string renumeroter_etapes(std::string_view texte, Territoire territoire);

struct ApercuReactions {
    Canal canal;               // the command's `auFil`
    bool secours_prioritaire;  // the sheet's priorities hold "secours"
    Territoire territoire;

    // The callback the writing aid calls with the text so far (at most every 150 ms).
    void operator()(std::string_view texte) const;
};

// The text the preview sends for `texte`.
std::string texte_apercu(std::string_view texte, bool secours_prioritaire, Territoire territoire);

}  // namespace tarvik::app::reactions
