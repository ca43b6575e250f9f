// The household kit lists, read once from their embedded file.
#include "moteur/objets/kits_urgence.h"

#include <algorithm>
#include <cstdint>

#include <nlohmann/json.hpp>

#include "moteur/commun/erreur.h"
#include "moteur/commun/ressources.h"

namespace tarvik::ressources {
std::span<const Ressource> donnees_objets();
}

namespace tarvik::objets {

namespace {

std::uint8_t niveau(const nlohmann::json& niveaux, const char* situation) {
    const auto n = niveaux.at(situation).get<int>();
    if (n < 0 || n > 3)
        throw Erreur("liste de kit : niveau " + std::string(situation) + " hors de 0 à 3 : " + std::to_string(n));
    return static_cast<std::uint8_t>(n);
}

}  // namespace

NiveauxDesKits lire_listes_de_kit(std::string_view texte) {
    const auto donnees = nlohmann::json::parse(texte);
    NiveauxDesKits par_genre;
    for (const auto& liste : donnees.at("listes")) {
        const auto& n = liste.at("niveaux");
        const Utilite u{niveau(n, "maison"), niveau(n, "a_pied"), niveau(n, "voiture")};
        for (const auto& entree : liste.at("entrees"))
            for (const auto& g : entree.at("genres")) {
                const auto genre = g.get<std::string>();
                if (!est_genre_catalogue(genre)) throw Erreur("liste de kit : genre inconnu : " + genre);
                auto [it, neuf] = par_genre.try_emplace(genre, u);
                if (neuf) continue;
                // Each situation takes the highest level of the lists that name the kind.
                it->second = {std::max(it->second.maison, u.maison), std::max(it->second.a_pied, u.a_pied),
                              std::max(it->second.voiture, u.voiture)};
            }
    }
    return par_genre;
}

std::optional<Utilite> niveaux_des_kits(std::string_view genre) {
    static const auto kits = [] {
        const Ressource* r = trouver_ressource(ressources::donnees_objets(), "kits-urgence.json");
        if (!r) throw Erreur("listes de kit d'urgence absentes du programme");
        return lire_listes_de_kit(r->texte());
    }();
    const auto it = kits.find(genre);
    if (it == kits.end()) return std::nullopt;
    return it->second;
}

}  // namespace tarvik::objets
