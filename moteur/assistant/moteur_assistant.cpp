// Tier tables of the assistant and the archives it may quote.
#include "moteur/assistant/moteur_assistant.h"

#include <algorithm>
#include <system_error>

#include "moteur/zim/zim.h"

namespace tarvik::assistant {

ReglagesPalier reglages_palier(Palier palier) {
    switch (palier) {
        case Palier::complet: return {6, 30, 15, 700, true, true};
        case Palier::leger: return {4, 30, 15, 450, false, false};
        case Palier::minimal: return {3, 30, 15, 350, false, false};
        case Palier::extraits_seuls: break;
    }
    return {6, 30, 15, 0, false, false};
}

OptionsServeur options_palier(Palier palier) {
    OptionsServeur o;
    switch (palier) {
        case Palier::complet: o.contexte_discussion = 8192, o.contexte_vecteurs = 8192, o.sans_lm = false; break;
        case Palier::leger: o.contexte_discussion = 4096, o.contexte_vecteurs = 2048, o.sans_lm = true; break;
        case Palier::minimal: o.contexte_discussion = 3072, o.contexte_vecteurs = 2048, o.sans_lm = true; break;
        // No chat server runs in this tier: its context is never used.
        case Palier::extraits_seuls: o.contexte_discussion = 2048, o.contexte_vecteurs = 2048, o.sans_lm = true; break;
    }
    return o;
}

std::uint32_t jetons_de_generation(const MoteurAssistant& moteur, std::uint32_t budget) {
    return moteur.jetons_max_generation ? std::min(budget, *moteur.jetons_max_generation) : budget;
}

bool serveurs_en_vie(MoteurAssistant& moteur) {
    if (!serveur_en_vie(moteur.serveur_vecteurs)) return false;
    if (moteur.serveur_discussion && !serveur_en_vie(*moteur.serveur_discussion)) return false;
    if (moteur.serveur_reclassement && !serveur_en_vie(*moteur.serveur_reclassement)) return false;
    return true;
}

std::vector<wikipedia::WikipediaDisponible> ouvrir_wikipedias_assistant(const fs::path& donnees) {
    std::vector<fs::path> archives;
    std::error_code ec;
    for (fs::directory_iterator it(donnees / "wikipedia", ec), fin; !ec && it != fin; it.increment(ec)) {
        const std::string nom = it->path().filename().string();
        if (nom.ends_with(".zim") && !nom.starts_with(".")) archives.push_back(it->path());
    }
    std::sort(archives.begin(), archives.end());
    auto liste = wikipedia::wikipedias_disponibles(archives, donnees / "index");
    std::vector<std::pair<std::string, wikipedia::WikipediaDisponible>> titrees;
    for (auto& w : liste) {
        std::optional<std::string> titre;
        try {
            titre = zim::metadonnee_zim(*w.archive, "Title");
        } catch (const std::exception&) {
        }
        titrees.emplace_back(titre && !titre->empty() ? *titre : w.fichier, std::move(w));
    }
    std::stable_sort(titrees.begin(), titrees.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    liste.clear();
    for (auto& [titre, w] : titrees) liste.push_back(std::move(w));
    return liste;
}

}  // namespace tarvik::assistant
