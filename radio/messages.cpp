// Writes application messages byte for byte as every station reads them.
#include "radio/messages.h"

namespace tarvik::radio {

namespace {

template <class... F>
struct Surcharges : F... {
    using F::operator()...;
};
// clang 14 does not deduce an aggregate's arguments by itself.
template <class... F>
Surcharges(F...) -> Surcharges<F...>;

// The number, then the rest of the buffer holds the text.
void ecrire_texte_numerote(Octets& sortie, GenreMessage genre, std::uint16_t numero, const std::string& texte) {
    sortie.push_back(static_cast<std::uint8_t>(genre));
    ecrire_varint(sortie, numero);
    sortie.insert(sortie.end(), texte.begin(), texte.end());
}

}  // namespace

GenreMessage genre_message(const MessageAir& message) {
    return std::visit(Surcharges{
                          [](const TexteDirect&) { return GenreMessage::texte_direct; },
                          [](const TexteGroupe&) { return GenreMessage::texte_groupe; },
                      },
                      message);
}

void ecrire_varint(Octets& sortie, std::uint64_t valeur) {
    while (valeur >= 0x80) {
        sortie.push_back(static_cast<std::uint8_t>(valeur | 0x80));
        valeur >>= 7;
    }
    sortie.push_back(static_cast<std::uint8_t>(valeur));
}

Octets encoder_message_radio(const MessageAir& message) {
    Octets sortie;
    std::visit(Surcharges{
                   [&](const TexteDirect& m) {
                       ecrire_texte_numerote(sortie, GenreMessage::texte_direct, m.numero, m.texte);
                   },
                   [&](const TexteGroupe& m) {
                       ecrire_texte_numerote(sortie, GenreMessage::texte_groupe, m.numero, m.texte);
                   },
               },
               message);
    return sortie;
}

}  // namespace tarvik::radio
