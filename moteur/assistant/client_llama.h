// The client side of the llama-server children: chat completions streamed or
// whole, embeddings of texts, reranking of excerpts. The one place where the
// server's paths, bodies, answer fields and the bearer key are fixed.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "moteur/assistant/serveurs_llama.h"
#include "moteur/commun/erreur.h"
#include "moteur/bibliotheque/recherche.h"

namespace tarvik::assistant {

struct MessageDiscussion {
    std::string role;
    std::string content;
};

// A POST to one child: the address and its headers, sent through the child's agent.
struct RequeteLlama {
    std::string url;
    std::vector<std::pair<std::string, std::string>> en_tetes;
    AgentLlama agent;
};

struct ReponseLlama {
    long statut = 0;
    std::string corps;
};

using AuFil = std::function<void(const std::string& visible)>;

// url + chemin, with "Authorization: Bearer <key>".
RequeteLlama requete_llama(const ServeurLlama& serveur, std::string_view chemin);

// A request that got no whole answer (refused, cut, timed out) fails with
// one sentence in the user's language; libcurl's own text goes to the log
// (standard error). True for that failure.
bool est_erreur_transport(const Erreur& e);

nlohmann::json corps_discussion(const std::vector<MessageDiscussion>& messages, std::uint32_t max_tokens,
                                bool stream);

// What a server's answer may hold before it is cut with a sentence: a whole
// answer, one line of a stream, a whole stream; an embeddings answer holds
// per text at most `dimension_max_vecteurs` numbers of `largeur_max_nombre`
// characters.
inline constexpr std::size_t taille_max_reponse_llama = 4u << 20;
inline constexpr std::size_t taille_max_ligne_flux = 1u << 20;
inline constexpr std::size_t taille_max_flux = 8u << 20;
inline constexpr std::size_t dimension_max_vecteurs = 8192;
inline constexpr std::size_t largeur_max_nombre = 32;

// Sends the body as JSON (Content-Type set unless given). A transport failure
// or a status of 400 or more is an error naming the URL and the status, with
// the server's own error text as its cause when it gave one; so is a body of
// more than `taille_max` bytes, cut there.
ReponseLlama poster_json(const RequeteLlama& requete, const nlohmann::json& corps,
                         std::size_t taille_max = taille_max_reponse_llama);

// Streamed completion; au_fil gets the whole visible text so far after each piece.
std::string discuter_en_flux(const ServeurLlama& serveur, const std::vector<MessageDiscussion>& messages,
                             std::uint32_t max_tokens, const AuFil& au_fil);

// The streamed completion of a body of the caller's (discuter_en_flux's own, or one with other settings).
std::string lire_flux_discussion(const RequeteLlama& requete, const nlohmann::json& corps, const AuFil& au_fil);

// Completion in one answer, of jetons_discuter tokens at most.
inline constexpr std::uint32_t jetons_discuter = 80;
std::string discuter(const ServeurLlama& serveur, const std::vector<MessageDiscussion>& messages);

// One unit vector per text, in the texts' order; empty for a text the server left out.
std::vector<std::vector<float>> vecteurs_textes(const ServeurLlama& serveur, const std::vector<std::string>& textes);

// Scores every passage: the non-English ones against questions.first, then
// the English ones against questions.second, in that order in the result.
std::vector<bibliotheque::Passage> reclasser_passages(const std::pair<std::string, std::string>& questions,
                                        std::vector<bibliotheque::Passage> passages, const ServeurLlama& serveur);

// How many tokens the server's model cuts `texte` into (POST /tokenize,
// no special token added): what the text takes of the server's context.
std::size_t compter_jetons(const ServeurLlama& serveur, std::string_view texte);

// The smallest context of the server's slots (GET /slots): what one request
// may take in all, which an embeddings model's own limit may make smaller
// than the context it was started with. Nothing when the server does not say.
std::optional<std::size_t> contexte_par_requete(const ServeurLlama& serveur);
// The reader of that answer: an array of objects with a positive "n_ctx".
std::optional<std::size_t> lire_contexte_emplacements(std::string_view corps);

// `texte`, its end cut off by whole characters until the server counts it,
// with the two marks an embeddings model adds, within `jetons_max`.
std::string couper_au_contexte(const ServeurLlama& serveur, std::string texte, std::size_t jetons_max);

// What a chat template adds around the two messages (role marks, the start
// of the text), with room to spare: 26 tokens for the test models' template,
// 15 for SmolLM2's.
inline constexpr std::size_t jetons_gabarit = 64;

// Whether the messages leave `max_tokens` for the answer in the context the
// chat server was started with, counted by its own /tokenize. A server of
// unknown context takes anything.
bool tient_dans_contexte(const ServeurLlama& serveur, const std::vector<MessageDiscussion>& messages,
                         std::uint32_t max_tokens);

// The status of GET url, or nothing when no answer came within `delai` in all.
std::optional<long> statut_get(const std::string& url, std::chrono::milliseconds delai);

// What follows the first "</think>", or the whole text.
std::string_view texte_visible(std::string_view texte);

// The reader of a streamed completion's body, fed as bytes arrive: server-sent
// event lines, "data:" payloads, "[DONE]" at the end.
class LecteurFlux {
public:
    explicit LecteurFlux(AuFil au_fil) : au_fil_(std::move(au_fil)) {}
    // Returns false once "[DONE]" has been read: the rest is not wanted.
    bool recevoir(std::string_view octets);
    // The body has ended (a last line without its line end counts).
    void terminer();
    // The visible answer, trimmed.
    std::string resultat() const;

private:
    void ligne(std::string_view ligne);

    AuFil au_fil_;
    std::string reste_;
    std::size_t cherche_ = 0;  // bytes of reste_ already searched for a line feed
    std::size_t recus_ = 0;
    std::string texte_;
    // What follows the first "</think>", kept as pieces come once it is found,
    // so that no piece copies or searches the whole text again.
    std::optional<std::string> visible_;
    bool fini_ = false;
};

// The readers of the embeddings and rerank answers' bodies.
std::vector<std::vector<float>> lire_vecteurs(std::string_view corps, std::size_t nombre_textes);
std::vector<float> lire_scores(std::string_view corps, std::size_t nombre_documents);
// The length of the "tokens" array of a /tokenize answer.
std::size_t lire_nombre_jetons(std::string_view corps);

}  // namespace tarvik::assistant
