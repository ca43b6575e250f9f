// What the writing aids share around one generation on the local model:
// the framing of the user's data, the cleaning of the generated text, the
// comparison of the numbers of two texts, the dated-lines block of the two
// reports, the result record and the spacing of the previews. Pure
// functions, safe on any thread.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "moteur/assistant/client_llama.h"
#include "moteur/commun/erreur.h"

namespace tarvik::redaction {

using assistant::MessageDiscussion;

// Runs of three or more '"' in outside text become as many U+201D, so that
// no data can close the frame around it; the character count is unchanged.
std::string neutraliser_delimiteur(std::string_view donnees);

// The heading line, then the data between two lines of three '"' (no line
// break after the closing one). The data is neutralised first.
std::string bloc_donnees(std::string_view entete, std::string_view donnees);

// The two messages of a request: the fixed instructions, then the data block.
std::vector<MessageDiscussion> messages_redaction(std::string_view instructions, std::string_view bloc);

// One line: trailing white space, leading '#', leading U+0020, every "**",
// then every "__" removed.
std::string nettoyer_ligne_redigee(std::string_view ligne);
// Trimmed, outer '"' removed, each line cleaned, the whole trimmed again.
std::string nettoyer_texte_redige(std::string_view texte);

struct NombresCompares {
    std::vector<std::string> ajoutes;  // in the produced text, not in the source
    std::vector<std::string> perdus;   // in the source, not in the produced text
};
NombresCompares comparer_nombres(std::string_view source, std::string_view produit);

struct TexteRedige {
    std::string texte;
    std::vector<std::string> nombres_ajoutes;
    std::vector<std::string> nombres_perdus;
    std::size_t lignes_ignorees = 0;
};
nlohmann::ordered_json texte_redige_en_json(const TexteRedige& texte);

struct LigneDatee {
    std::string heure;
    std::string texte;
};

struct BlocDate {
    std::string texte;         // "[heure] texte" lines, oldest first
    std::size_t ignorees = 0;  // non-blank entries left out
};

// The newest entries that fit in 6000 characters, each line counted with
// its line break; the newest is always kept, cut to 5999 characters.
BlocDate texte_lignes_datees(const std::vector<LigneDatee>& lignes);

// min(c / 3, 1000) + 200 for a report over a block of c characters.
std::uint32_t budget_rapport(std::string_view bloc);

// The spacing of the previews: the first text passes at once, then one
// every 150 ms at most.
class Cadence {
public:
    using Horloge = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds intervalle{150};

    explicit Cadence(Horloge::time_point maintenant = Horloge::now()) : dernier_(maintenant - intervalle) {}
    // True, and the time noted, when a preview may go out now.
    bool laisser_passer(Horloge::time_point maintenant = Horloge::now());

private:
    Horloge::time_point dernier_;
};

// The preview handler of an aid: gets each throttled, cleaned text.
using Apercu = std::function<void(const std::string& texte)>;
// The streamed generation: the two messages, the budget and a handler that
// gets the whole raw text so far; returns the raw text. It throws
// InviteTropLongue, before asking anything, when the messages and the budget
// do not fit the model's context.
using Generation =
    std::function<std::string(const std::vector<MessageDiscussion>& messages, std::uint32_t budget, const assistant::AuFil&)>;

// A prompt too long for the model's context: the reports try again with
// fewer of their oldest lines; the other aids pass the sentence on.
class InviteTropLongue : public Erreur {
public:
    explicit InviteTropLongue(bool anglais);
};

// One aid's generation: builds the messages, previews the cleaned text at
// the spacing above, and returns the cleaned text; an empty one fails with
// "L'assistant n'a rien rédigé : réessayez." (or its English twin).
std::string rediger_avec_modele(const Generation& generation, bool anglais, std::string_view instructions, std::string_view bloc,
                    std::uint32_t budget, const Apercu& apercu);

}  // namespace tarvik::redaction
