/*
 * Converts in both directions between message variants and the fields of a record. Incoming
 * messages go through one visitor that picks a genre and fills the matching fields. The way back
 * branches on that genre and recovers a status code from its text, so the text table and its order
 * matter to both SOS and statuses.
 */
#include "radio/poste/messages_poste.h"

#include <array>

#include "radio/poste/tenue_poste.h"

namespace tarvik::radio::poste {

namespace {

// The position gives the code, index plus one, so entries must not be reordered: "Besoin d'eau" at
// index 3 is code 4.
constexpr std::array<std::string_view, 10> statuts_rapides{
    "Tout va bien",    "En route", "Arrivé au point prévu",    "Besoin d'eau",     "Besoin de nourriture",
    "Besoin de soins", "Blessé",   "Danger, ne pas approcher", "Retour à la base", "Restez sur place"};

// The air format holds ten-millionths of a degree: 450000000 becomes 45.0.
std::array<double, 2> en_degres(const PositionAir& p) { return {p.latitude / 1e7, p.longitude / 1e7}; }

PositionAir en_air(const std::array<double, 2>& p) {
    PositionAir air;
    air.latitude = degres_en_air(p[0]);
    air.longitude = degres_en_air(p[1]);
    return air;
}

// Merges the lambdas into one overloaded visitor for std::visit.
template <class... F>
struct Cas : F... {
    using F::operator()...;
};
template <class... F>
Cas(F...) -> Cas<F...>;

}  // namespace

std::uint8_t code_statut_rapide(std::string_view texte) {
    for (std::size_t i = 0; i < statuts_rapides.size(); ++i)
        if (texte == statuts_rapides[i]) return static_cast<std::uint8_t>(i + 1);
    return 0;
}

// The generic lambda takes the types no other lambda names, so a newly added message kind compiles
// and shows as nothing until it gets a case.
std::optional<FormeMessage> classer_message_air(const MessageAir& message) {
    return std::visit(
        Cas{[](const Statut& m) -> std::optional<FormeMessage> {
                FormeMessage f{"statut", libelle_statut(m.code), std::nullopt, std::nullopt, std::nullopt, std::nullopt};
                if (m.position) f.position = en_degres(*m.position);
                return f;
            },
            [](const Sos& m) -> std::optional<FormeMessage> {
                return FormeMessage{"sos", libelle_statut(m.code), en_degres(m.position), std::nullopt, std::nullopt,
                                    std::nullopt};
            },
            [](const Texte& m) -> std::optional<FormeMessage> {
                return FormeMessage{"texte", m.texte, std::nullopt, std::nullopt, std::nullopt, std::nullopt};
            },
            [](const TexteDirect& m) -> std::optional<FormeMessage> {
                return FormeMessage{"texte", m.texte, std::nullopt, m.numero, std::nullopt, std::nullopt};
            },
            [](const TexteGroupe& m) -> std::optional<FormeMessage> {
                return FormeMessage{"texte", m.texte, std::nullopt, m.numero, std::nullopt, std::nullopt};
            },
            [](const Question& m) -> std::optional<FormeMessage> {
                // The number goes into question and leaves numero empty; an answer does the same,
                // which lets the two be matched.
                return FormeMessage{"question", m.texte, std::nullopt, std::nullopt, m.numero, std::nullopt};
            },
            [](const Reponse& m) -> std::optional<FormeMessage> {
                return FormeMessage{"reponse",     m.texte, std::nullopt, std::nullopt, m.numero,
                                    ReponseRadio{m.empreinte, m.passages, m.refus}};
            },
            [](const auto&) -> std::optional<FormeMessage> { return std::nullopt; }},
        message);
}

std::optional<MessageAir> message_air_du_message(const MessageRadio& m) {
    if (m.genre == "sos") {
        const std::uint8_t code = code_statut_rapide(m.texte);
        // Code 0 means the text is not in the table, so there is no code to send.
        if (!m.position || code == 0) return std::nullopt;
        return Sos{code, en_air(*m.position)};
    }
    if (m.genre == "statut") {
        const std::uint8_t code = code_statut_rapide(m.texte);
        if (code == 0) return std::nullopt;
        Statut s{code, std::nullopt};
        if (m.position) s.position = en_air(*m.position);
        return s;
    }
    if (m.genre == "texte") {
        if (m.numero) return TexteGroupe{*m.numero, m.texte};
        return Texte{m.texte};
    }
    return std::nullopt;
}

}  // namespace tarvik::radio::poste
