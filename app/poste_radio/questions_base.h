// A base station answering the household's questions over the radio: the
// answer comes from its offline library through the assistant, is cut to
// what one radio message carries, and names the shared-library passages it
// rests on by id (never a personal document's, never a Wikipedia excerpt's).
#pragma once

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "moteur/assistant/fiche_textes.h"
#include "radio/poste/enregistrements.h"
#include "radio/poste/ordres.h"

namespace tarvik::app {

namespace fs = std::filesystem;

struct EtatAssistant;
struct EtatRadio;

struct ReponseBase {
    std::string texte;                   // at most 420 bytes
    std::vector<std::uint32_t> passages;  // at most 6, in the answer's order
    std::uint32_t empreinte_index = 0;
    bool refus = false;

    bool operator==(const ReponseBase&) const = default;
};

// Called with a question text; may be called from several threads at once.
using RepondeurRadio = std::function<ReponseBase(std::string_view question)>;

inline constexpr std::size_t passages_radio_max = 6;
inline constexpr std::size_t texte_radio_max = 420;

// The answer of the base's library to one question (Wikipedia off). Throws
// the assistant's or the index's failure.
ReponseBase repondre_question_radio(EtatAssistant& assistant, const fs::path& donnees,
                                    const assistant::Territoire& territoire, std::string_view question);
RepondeurRadio repondeur_radio(std::shared_ptr<EtatAssistant> assistant, fs::path donnees,
                               assistant::Territoire territoire);

// Citation brackets renumbered through `positions` (citation number to its
// place among the passages kept); a bracket citing none of them goes, with
// the white space before it.
std::string renumeroter_citations(std::string_view texte, const std::map<std::uint64_t, std::size_t>& positions);
// The byte just after the first sentence end found from `depuis` ('.', '!',
// '?' or a line feed followed by white space or the end), when it is at or
// before `limite`.
std::optional<std::size_t> fin_de_phrase_suivante(std::string_view texte, std::size_t limite, std::size_t depuis = 0);
// Trimmed; past 420 bytes, cut at a sentence end beyond byte 140, else at a
// space, within 414 bytes, and followed by " […]".
std::string raccourcir_pour_radio(std::string_view texte);
// "La base ne peut pas répondre à « {question} » : {raison}", 400 characters at most.
std::string phrase_echec_question(std::string_view question, std::string_view raison);

// How many questions a base works on: one answered at a time, two waiting,
// one per asker. A question refused here gets the failure sentence at once.
class FileQuestionsBase {
public:
    static constexpr std::size_t en_cours_max = 3;
    static constexpr const char* refus_file = "trop de questions en attente, réessayez plus tard";

    // False when full or when this asker already has a question waiting.
    bool admettre(std::uint32_t demandeur);
    // Blocks until it is this question's turn to be answered.
    void attendre_tour();
    // The answer is done: the next waiting question may go.
    void terminer(std::uint32_t demandeur);
    // An admitted question that never took its turn.
    void retirer(std::uint32_t demandeur);

private:
    std::mutex verrou_;
    std::condition_variable tour_;
    std::multiset<std::uint32_t> demandeurs_;
    bool occupe_ = false;
};

// What an answer needs of the running station: its state and folder, its
// order channel and its notification callback.
struct ContexteReponses {
    std::shared_ptr<EtatRadio> radio;
    radio::poste::EmetteurPoste ordres;
    std::function<void(const std::optional<radio::MessageRadio>&)> notifier;
    std::shared_ptr<FileQuestionsBase> file = std::make_shared<FileQuestionsBase>();
};

// Answers the question of `demandeur` on a thread of its own and returns at
// once; the answer (or the failure sentence) is recorded, saved, handed to
// the station and notified. A question the queue refuses is answered here
// with the failure sentence.
void lancer_reponse_question(const ContexteReponses& contexte, RepondeurRadio repondeur, std::uint32_t demandeur,
                             std::uint16_t numero, std::string question);

}  // namespace tarvik::app
