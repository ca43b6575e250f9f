// Tier and chat-model choice of the assistant.
#include "app/assistant/etat_assistant.h"

#include <array>
#include <cstdlib>
#include <system_error>

namespace tarvik::app {

namespace {

constexpr std::uint64_t GIO = 1ull << 30;
// 3.3 GiB: below this even the smallest chat model does not fit beside the search model.
constexpr std::uint64_t SEUIL_MINIMAL = 3'543'348'019ull;

// Largest first: the first that fits wins.
constexpr std::array<const char*, 5> CANDIDATS_DISCUSSION = {
    "gemma-4-12b-it-qat-q4_0.gguf",
    "Qwen3.5-9B-Q4_K_M.gguf",
    "Ministral-3-8B-Instruct-2512-Q4_K_M.gguf",
    "gemma-4-E4B_q4_0-it.gguf",
    "Ministral-3-3B-Instruct-2512-Q4_K_M.gguf",
};

}  // namespace

void recharger_bibliotheque_assistant(EtatAssistant& etat) {
    // Taking the lock waits for a running answer. The engine keeps no
    // library handles of its own yet, so nothing is left to refresh: the
    // next start reads everything afresh.
    const std::lock_guard verrou(etat.serveurs_verrou);
}

Palier palier_selon_memoire(std::optional<std::uint64_t> memoire_octets) {
    if (!memoire_octets || *memoire_octets >= 7 * GIO) return Palier::complet;
    if (*memoire_octets >= 5 * GIO) return Palier::leger;
    if (*memoire_octets > SEUIL_MINIMAL) return Palier::minimal;
    return Palier::extraits_seuls;
}

std::optional<fs::path> choisir_modele_discussion(const fs::path& donnees, bool memoire_connue,
                                                  std::uint64_t moitie_memoire) {
    if (const char* force = std::getenv("PELMUN_MODELE")) return donnees / fs::path(force);
    for (const char* nom : CANDIDATS_DISCUSSION) {
        const fs::path chemin = donnees / "modeles" / nom;
        std::error_code ec;
        const std::uintmax_t taille = fs::file_size(chemin, ec);
        if (ec) continue;
        if (memoire_connue && taille > moitie_memoire) continue;
        return chemin;
    }
    return std::nullopt;
}

ChoixPalier choisir_palier(EtatAssistant& etat) {
    std::optional<Palier> reglage;
    if (etat.appareil) reglage = copier_reglages_appareil(*etat.appareil).palier_ia;
    const Palier palier = reglage.value_or(palier_selon_memoire(etat.memoire_octets));
    if (palier == Palier::extraits_seuls) return {};
    auto modele = choisir_modele_discussion(etat.donnees, etat.memoire_octets.has_value(),
                                            etat.memoire_octets.value_or(0) / 2);
    if (!modele) return {};
    return {palier, std::move(modele)};
}

}  // namespace tarvik::app
