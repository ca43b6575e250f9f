// The engine's side of one answer: the refusal stage, the retrieval of the
// excerpts (library, personal documents, Wikipedia), the prompt that
// numbers them, the streamed answer and its checks.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "moteur/assistant/moteur_assistant.h"
#include "moteur/assistant/reponse.h"
#include "moteur/foyer/reglages.h"

namespace tarvik::assistant {

// The system message of the territory's chat.
std::string_view invite_systeme(foyer::Territoire territoire);

// "Je n'ai pas de source pour répondre à cette question." or its English.
std::string_view reponse_sans_source(foyer::Territoire territoire);

// The ids the full-text index ranks best for `texte`, at most `limite`, over
// both bases when the personal one is attached; none without a usable word.
std::vector<std::int64_t> candidats_plein_texte(base::Connexion& index, std::string_view texte, std::uint64_t limite);

// The user message: the question, the numbered excerpts and the notes
// (Wikipedia, household sheet, weights) the territory's form takes.
std::string message_de_question(std::string_view question, const std::vector<bibliotheque::Passage>& passages,
                                foyer::Territoire territoire, const std::optional<FicheFoyer>& fiche);

// The sentence of a question whose prompt cannot fit the chat server's
// context even with its best excerpt alone.
std::string_view reponse_trop_longue(foyer::Territoire territoire);

// The excerpts and user message that go to the model.
struct InviteAjustee {
    std::vector<bibliotheque::Passage> passages;  // as numbered, the sheet last
    std::string message;
};

// Fits the prompt to the context the chat server was started with, leaving
// `max_tokens` for the answer and room for the chat template: while the
// count of its tokens (the server's own /tokenize) is over, the excerpt of
// the lowest rank goes, down to the best one; then the household sheet is
// written again under half its budget, down to 300 bytes. None when even
// that does not fit. A server of unknown context gets everything.
std::optional<InviteAjustee> ajuster_invite(const ServeurLlama& discussion, std::string_view question,
                                            const std::vector<bibliotheque::Passage>& extraits,
                                            const std::optional<FicheFoyer>& fiche, foyer::Territoire territoire,
                                            std::uint32_t max_tokens);

// One answer on the engine's servers (it needs a chat server). `wikipedia`:
// the one archive the user allowed, in the territory's language, or none.
// `envoi` gets "redaction" and the previews. Any failure of a server or of
// the index is thrown; a failed Wikipedia search only skips Wikipedia.
Reponse produire_reponse(MoteurAssistant& moteur, std::string_view question,
                         const wikipedia::WikipediaDisponible* wikipedia, const ReglagesPalier& reglages,
                         foyer::Territoire territoire, const std::optional<FicheFoyer>& fiche,
                         const EnvoiMessage& envoi);

}  // namespace tarvik::assistant
