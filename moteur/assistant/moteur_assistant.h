// The assistant's engine: what one loaded assistant holds (the library index
// with its stored vectors, the medicine files, the Wikipedia archives and
// up to three language-model children) and what each tier asks of it: the
// servers' contexts and the settings of one answer.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "moteur/assistant/reponse.h"
#include "moteur/assistant/serveurs_llama.h"
#include "moteur/base/sqlite.h"
#include "moteur/bibliotheque/recherche.h"
#include "moteur/doses/bdpm.h"
#include "moteur/wikipedia/livres_wikipedia.h"

namespace tarvik::assistant {

namespace fs = std::filesystem;

// The children's fixed loopback ports.
inline constexpr std::uint16_t port_vecteurs = 8093;
inline constexpr std::uint16_t port_discussion = 8094;
inline constexpr std::uint16_t port_reclassement = 8097;

// What one answer may spend, by tier.
struct ReglagesPalier {
    std::uint64_t extraits = 6;
    std::uint64_t candidats_vecteurs = 30;
    std::uint64_t candidats_texte = 15;
    std::uint32_t max_tokens = 0;
    bool reformuler = false;
    bool recherche_complete = false;
};

ReglagesPalier reglages_palier(Palier palier);

// The servers' contexts by tier; smaller devices also skip the model's
// memory lock ("-lm none").
OptionsServeur options_palier(Palier palier);

// A streamed answer is cut off after this long in all.
inline constexpr std::chrono::milliseconds duree_max_redaction{15 * 60 * 1000};

struct MoteurAssistant {
    base::Connexion index;  // the library, the personal base attached when open
    std::vector<bibliotheque::VecteurStocke> vecteurs;
    ServeurLlama serveur_vecteurs;
    std::optional<ServeurLlama> serveur_reclassement;
    std::optional<ServeurLlama> serveur_discussion;
    std::optional<doses::IndexBdpm> bdpm;
    std::vector<wikipedia::WikipediaDisponible> wikipedias;  // by title
    std::string modele;  // the chat model's file name without extension; empty without one
    Palier palier = Palier::extraits_seuls;
    // Tests shorten it.
    std::chrono::milliseconds duree_max_reponse = duree_max_redaction;
    // Tests on real models cap what one generation writes; the prompt is
    // still fitted to the tier's whole budget. None in the application.
    std::optional<std::uint32_t> jetons_max_generation;
};

// The tokens a generation may write: the budget, under the engine's cap.
std::uint32_t jetons_de_generation(const MoteurAssistant& moteur, std::uint32_t budget);

// False once one of the engine's children has ended (embeddings, chat,
// reranking tested in that order).
bool serveurs_en_vie(MoteurAssistant& moteur);

// The archives of <donnees>/wikipedia ("*.zim", no hidden file) that open,
// each with its full-text index under <donnees>/index when complete,
// sorted by title (the Title metadata, else the file name).
std::vector<wikipedia::WikipediaDisponible> ouvrir_wikipedias_assistant(const fs::path& donnees);

}  // namespace tarvik::assistant
