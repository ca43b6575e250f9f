// LoRa time on air: the presets the household's radios use, the time one
// radio payload keeps the channel busy, and what a text costs to send.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tarvik::radio {

struct ParametresLora {
    std::uint32_t facteur_etalement = 0;  // spreading factor
    std::uint32_t bande_hz = 0;
    std::uint32_t indice_codage = 0;      // 1 to 4: coding rate 4/5 to 4/8
    std::uint32_t preambule = 0;          // symbols
};

// "long-fast", "medium-fast" or "long-slow"; any other name throws Erreur
// "préréglage radio inconnu : {name}".
ParametresLora parametres_prereglage(std::string_view nom);

double temps_symbole_ms(const ParametresLora& parametres);
// The LoRa payload length counted for a radio payload of `octets` bytes:
// the packet's own framing comes on top of ours.
std::size_t longueur_charge_lora(std::size_t octets);
std::uint64_t symboles_charge(std::size_t octets, const ParametresLora& parametres);
// Preamble and payload of one radio payload of `octets` bytes, header
// included, explicit LoRa header and CRC on.
double temps_antenne_trame_ms(std::size_t octets, const ParametresLora& parametres);

struct CoutTexte {
    std::size_t octets = 0;  // all payloads, headers included
    std::size_t trames = 0;
    double temps_antenne_ms = 0;
};

// The cost of sending `texte`, trimmed, as a private (TexteDirect) or a
// channel (TexteGroupe) text. Throws Erreur for an unknown preset or a text
// too long for the radio.
CoutTexte evaluer_cout_texte(std::string_view prereglage, std::string_view texte, bool prive);

}  // namespace tarvik::radio
