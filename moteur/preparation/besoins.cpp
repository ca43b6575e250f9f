// Special needs and chosen conducts.
#include "moteur/preparation/besoins.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "moteur/commun/erreur.h"
#include "moteur/commun/texte.h"
#include "moteur/foyer/reglages.h"
#include "moteur/foyer/taches.h"
#include "moteur/objets/bilan_equipement.h"

namespace tarvik::preparation {

namespace {

// The order of these two lists is the order in which keys are stored.
constexpr std::array<std::string_view, 4> besoins_connus{"aines", "mobilite-reduite", "sante-electrique", "sans-voiture"};
constexpr std::array<std::string_view, 3> conduites_connues{"rester", "vehicule", "a-pied"};

// Walks the known keys rather than the given ones, so input order and duplicates vanish:
// "sans-voiture", "aines", "aines" gives "aines,sans-voiture". An unknown key would be dropped
// silently, hence the check with premier_inconnu beforehand.
template <std::size_t N>
std::string dans_l_ordre(const std::array<std::string_view, N>& connus, const std::vector<std::string>& donnes) {
    std::string texte;
    for (auto cle : connus)
        if (std::find(donnes.begin(), donnes.end(), cle) != donnes.end()) texte += (texte.empty() ? "" : ",") + std::string(cle);
    return texte;
}

// The pointer leads into `donnes` and is good only while that list lives; null means no unknown
// key, as for an empty list. The comparison is exact, so "Aines" is unknown.
template <std::size_t N>
const std::string* premier_inconnu(const std::array<std::string_view, N>& connus, const std::vector<std::string>& donnes) {
    for (const auto& d : donnes)
        if (std::find(connus.begin(), connus.end(), d) == connus.end()) return &d;
    return nullptr;
}

}  // namespace

void definir_besoins_particuliers(base::Connexion& connexion, const std::vector<std::string>& besoins) {
    if (const auto* inconnu = premier_inconnu(besoins_connus, besoins))
        throw message_bilingue("Besoin inconnu : " + extrait_pour_message(*inconnu),
                               "Unknown need: " + extrait_pour_message(*inconnu));
    const std::string texte = dans_l_ordre(besoins_connus, besoins);
    // The needs and the tasks they decide change together or not at all.
    base::Transaction transaction(connexion);
    foyer::ecrire_reglage(connexion, "besoins", texte.empty() ? std::nullopt : std::optional<std::string_view>(texte));
    // Comes after the write and on the same connection, so that the tasks follow the new needs; if
    // it throws, valider is not reached.
    foyer::synchroniser_taches_des_lieux(connexion);
    transaction.valider();
}

void definir_conduites(base::Connexion& connexion, const std::vector<std::string>& conduites) {
    if (const auto* inconnue = premier_inconnu(conduites_connues, conduites))
        throw message_bilingue("Scénario inconnu : " + extrait_pour_message(*inconnue),
                               "Unknown scenario: " + extrait_pour_message(*inconnue));
    const std::string texte = dans_l_ordre(conduites_connues, conduites);
    // Unknown keys were refused above, so the text is empty only when the list itself is.
    if (texte.empty()) throw message_bilingue("Retenez au moins un scénario.", "Choose at least one scenario.");
    foyer::ecrire_reglage(connexion, "conduites", texte);
}

std::vector<std::string> lire_conduites(base::Connexion& connexion) {
    // The stored text goes on as read, so the default for an unset choice comes from
    // conduites_du_reglage.
    return objets::conduites_du_reglage(foyer::lire_reglage(connexion, "conduites"));
}

}  // namespace tarvik::preparation
