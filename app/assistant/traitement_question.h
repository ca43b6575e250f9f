// One question turned into one answer record: the engine made ready, the
// answer produced (or, without a chat model, the excerpts found), then the
// numbered sources with their licence lines, the dose disagreements, the
// medicine names of the household's country, the measures and the law
// references. Called by the question command and by the radio station's
// question service.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/assistant/etat_assistant.h"
#include "moteur/assistant/fiche_textes.h"
#include "moteur/assistant/reponse.h"

namespace tarvik::app {

// Holds the engine lock from the readiness test to the finished record, so
// answers (and the commands that take that lock) run one after the other.
// `wikipedia`: the user allows Wikipedia excerpts. Any failure of the start,
// the servers or the index is thrown; nothing is sent after it.
assistant::ReponseAssistant traiter_question(EtatAssistant& etat, std::string_view question,
                                             const assistant::Territoire& territoire, bool wikipedia,
                                             const std::optional<assistant::FicheFoyer>& fiche,
                                             const assistant::EnvoiMessage& envoi);

}  // namespace tarvik::app
