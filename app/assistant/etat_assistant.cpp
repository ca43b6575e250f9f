// Tier and chat-model choice of the assistant.
#include "app/assistant/etat_assistant.h"

#include <array>
#include <cstdlib>
#include <system_error>

#include "moteur/bibliotheque/lecture.h"
#include "moteur/commun/erreur.h"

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

// The name and tier are copied before the move empties the engine. That copy lets serveurs_charges
// answer without the engine lock, which the caller holds here.
void installer_moteur(EtatAssistant& etat, assistant::MoteurAssistant moteur) {
    ServeursAssistant charge{moteur.modele, moteur.palier};
    moteur.jetons_max_generation = etat.jetons_max_generation;
    etat.moteur.emplace(std::move(moteur));
    const std::lock_guard verrou(etat.serveurs_verrou);
    etat.serveurs = std::move(charge);
}

std::optional<assistant::MoteurAssistant> retirer_moteur(EtatAssistant& etat) {
    std::optional<assistant::MoteurAssistant> parti;
    // A swap, because moving out of an optional leaves it engaged: moteur_pret would still see an
    // engine. The servers live on in the returned value until the caller drops it.
    parti.swap(etat.moteur);
    const std::lock_guard verrou(etat.serveurs_verrou);
    etat.serveurs.reset();
    return parti;
}

std::optional<ServeursAssistant> serveurs_charges(EtatAssistant& etat) {
    const std::lock_guard verrou(etat.serveurs_verrou);
    // Returned as a copy, made before the lock is released.
    return etat.serveurs;
}

void noter_usage(EtatAssistant& etat, std::chrono::steady_clock::time_point instant) {
    const std::lock_guard verrou(etat.usage_verrou);
    etat.dernier_usage = instant;
}

std::optional<std::chrono::steady_clock::time_point> dernier_usage(EtatAssistant& etat) {
    const std::lock_guard verrou(etat.usage_verrou);
    return etat.dernier_usage;
}

void recharger_bibliotheque_assistant(EtatAssistant& etat) {
    const std::lock_guard verrou(etat.moteur_verrou);
    // With no engine there is nothing to refresh: the next start reads it all from disk.
    if (!etat.moteur) return;
    assistant::MoteurAssistant& moteur = *etat.moteur;
    try {
        bibliotheque::attacher_base_personnelle(moteur.index, etat.donnees);
    } catch (const Erreur&) {
        // The library alone is searched, as at the start.
    }
    // Read after the personal base is attached to this same connection. The servers are not
    // restarted.
    moteur.vecteurs = bibliotheque::lire_vecteurs(moteur.index);
    moteur.wikipedias = assistant::ouvrir_wikipedias_assistant(etat.donnees);
}

// Unknown memory counts as ample. 7 GiB gives complet, 6 GiB leger, 4 GiB minimal, 3 GiB
// extraits_seuls; the last threshold is itself excluded.
Palier palier_selon_memoire(std::optional<std::uint64_t> memoire_octets) {
    if (!memoire_octets || *memoire_octets >= 7 * GIO) return Palier::complet;
    if (*memoire_octets >= 5 * GIO) return Palier::leger;
    if (*memoire_octets > SEUIL_MINIMAL) return Palier::minimal;
    return Palier::extraits_seuls;
}

std::optional<fs::path> choisir_modele_discussion(const fs::path& donnees, bool memoire_connue,
                                                  std::uint64_t moitie_memoire) {
    // Taken relative to the data folder, not to its modeles folder, and ahead of the size limit
    // below.
    if (const char* force = std::getenv("PELMUN_MODELE")) return donnees / fs::path(force);
    for (const char* nom : CANDIDATS_DISCUSSION) {
        const fs::path chemin = donnees / "modeles" / nom;
        std::error_code ec;
        const std::uintmax_t taille = fs::file_size(chemin, ec);
        if (ec) continue;
        // With 16 GiB the limit is 8 GiB: a larger file is passed over for the next name. When the
        // memory is unknown, the first file present wins.
        if (memoire_connue && taille > moitie_memoire) continue;
        return chemin;
    }
    return std::nullopt;
}

ChoixPalier choisir_palier(EtatAssistant& etat) {
    std::optional<Palier> reglage;
    // A tier set on the device wins over the memory, but not over the size limit: complet on a 4
    // GiB device still takes only a chat model of 2 GiB or less.
    if (etat.appareil) reglage = copier_reglages_appareil(*etat.appareil).palier_ia;
    const Palier palier = reglage.value_or(palier_selon_memoire(etat.memoire_octets));
    if (palier == Palier::extraits_seuls) return {};
    auto modele = choisir_modele_discussion(etat.donnees, etat.memoire_octets.has_value(),
                                            etat.memoire_octets.value_or(0) / 2);
    // Without a usable chat model the tier found above is given up too, and demarrer_assistant
    // launches no chat server.
    if (!modele) return {};
    return {palier, std::move(modele)};
}

}  // namespace tarvik::app
