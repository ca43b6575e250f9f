#include "app/commandes/envois.h"

#include <charconv>

#include "moteur/commun/erreur.h"

namespace tarvik::app {

const Octets& corps_binaire(const Appel& appel, std::string_view refus_json) {
    if (appel.corps.nature != Corps::Nature::octets) throw Erreur(std::string(refus_json));
    return appel.corps.contenu;
}

std::int64_t identifiant_entete(const Appel& appel, std::string_view entete, std::string_view refus) {
    const auto valeur = appel.entete(entete);
    if (!valeur || valeur->empty()) throw Erreur(std::string(refus));
    std::string_view texte = *valeur;
    const bool negatif = texte.front() == '-';
    if (texte.front() == '+' || negatif) texte.remove_prefix(1);
    if (texte.empty() || texte.front() == '+' || texte.front() == '-') throw Erreur(std::string(refus));
    std::uint64_t n = 0;
    const auto [fin, ec] = std::from_chars(texte.data(), texte.data() + texte.size(), n);
    const std::uint64_t limite = negatif ? 9223372036854775808ull : 9223372036854775807ull;
    if (ec != std::errc() || fin != texte.data() + texte.size() || n > limite) throw Erreur(std::string(refus));
    return negatif ? static_cast<std::int64_t>(0 - n) : static_cast<std::int64_t>(n);
}

EnvoiEncadre lire_envoi_encadre(const Octets& corps, std::string_view incomplet) {
    if (corps.size() < 4) throw Erreur(std::string(incomplet));
    const std::uint64_t n = std::uint64_t{corps[0]} | std::uint64_t{corps[1]} << 8 | std::uint64_t{corps[2]} << 16 |
                            std::uint64_t{corps[3]} << 24;
    if (corps.size() - 4 < n) throw Erreur(std::string(incomplet));
    const auto* debut = corps.data() + 4;
    return {std::string(reinterpret_cast<const char*>(debut), static_cast<std::size_t>(n)),
            std::span<const std::uint8_t>(debut + n, corps.size() - 4 - static_cast<std::size_t>(n))};
}

}  // namespace tarvik::app
