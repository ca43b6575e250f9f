// The chip maker's time-on-air formula, with the presets' parameters.
#include "radio/temps_antenne.h"

#include "moteur/commun/erreur.h"
#include "moteur/commun/texte.h"
#include "radio/fragments.h"
#include "radio/messages.h"

#include <algorithm>
#include <array>
#include <string>

namespace tarvik::radio {

namespace {

struct Prereglage {
    std::string_view nom;
    ParametresLora parametres;
};

// Each row gives the spreading factor, the bandwidth in Hz, the coding index and the preamble
// symbols, in the order ParametresLora declares them.
constexpr std::array<Prereglage, 3> prereglages{{
    {"long-fast", {11, 250'000, 1, 16}},
    {"medium-fast", {9, 250'000, 1, 16}},
    {"long-slow", {12, 125'000, 4, 16}},
}};

// Estimates never take a number from the station's counter.
constexpr std::uint16_t numero_estimation = 0xFFFF;

}  // namespace

// The match is exact, case included; an unknown name throws instead of falling back to a default
// preset.
ParametresLora parametres_prereglage(std::string_view nom) {
    for (const Prereglage& p : prereglages)
        if (p.nom == nom) return p.parametres;
    throw Erreur("préréglage radio inconnu : " + extrait_pour_message(nom));
}

double temps_symbole_ms(const ParametresLora& parametres) {
    // The cast comes before the division, which keeps the fraction: long-fast gives 2048 / 250,000
    // * 1000 = 8.192 ms, long-slow 32.768 ms.
    return static_cast<double>(std::uint64_t{1} << parametres.facteur_etalement) / parametres.bande_hz * 1000.0;
}

// The extra byte starts at 128, so 127 bytes become 148 and 128 become 150.
std::size_t longueur_charge_lora(std::size_t octets) { return octets + 21 + (octets >= 128 ? 1 : 0); }

std::uint64_t symboles_charge(std::size_t octets, const ParametresLora& parametres) {
    // Low data rate optimisation: the radios turn it on past 16 ms symbols.
    const std::int64_t correction = temps_symbole_ms(parametres) > 16.0 ? 2 : 0;
    const auto sf = static_cast<std::int64_t>(parametres.facteur_etalement);
    // Signed arithmetic lets the subtraction go below zero without wrapping. For 10 bytes in
    // long-fast: 8 * 31 - 44 + 44 = 248.
    const std::int64_t numerateur = 8 * static_cast<std::int64_t>(longueur_charge_lora(octets)) - 4 * sf + 28 + 16;
    const std::int64_t diviseur = 4 * (sf - correction);
    // Ceiling of a quotient that may be negative for tiny payloads.
    std::int64_t blocs = numerateur / diviseur;
    // Integer division truncates toward zero, which already is the ceiling of a negative quotient;
    // only a positive remainder needs the step up. 248 / 44 gives 5, raised to 6.
    if (numerateur % diviseur != 0 && numerateur > 0) ++blocs;
    const std::int64_t cr = static_cast<std::int64_t>(parametres.indice_codage) + 4;
    // With long-fast's 5 symbols per block, those 6 blocks make 8 + 30 = 38 symbols.
    return 8 + static_cast<std::uint64_t>(std::max<std::int64_t>(blocs * cr, 0));
}

double temps_antenne_trame_ms(std::size_t octets, const ParametresLora& parametres) {
    const double ts = temps_symbole_ms(parametres);
    // For the same 10 bytes, 20.25 preamble symbols and 38 payload symbols at 8.192 ms come to
    // about 477 ms.
    const double preambule = (parametres.preambule + 4.25) * ts;
    return preambule + static_cast<double>(symboles_charge(octets, parametres)) * ts;
}

CoutTexte evaluer_cout_texte(std::string_view prereglage, std::string_view texte, bool prive) {
    const ParametresLora parametres = parametres_prereglage(prereglage);
    std::string rogne = rogner_blancs(texte);
    const MessageAir message = prive ? MessageAir{TexteDirect{numero_estimation, std::move(rogne)}}
                                     : MessageAir{TexteGroupe{numero_estimation, std::move(rogne)}};
    const Octets encode = encoder_message_radio(message);
    CoutTexte total;
    // Every fragment pays for its own preamble and fixed symbols, so air time is summed per frame,
    // not computed once from the total size.
    for (const Octets& charge : fragmenter_message(encode, numero_estimation)) {
        // Counts the fragment's bytes alone; what longueur_charge_lora adds shows only in the air
        // time.
        total.octets += charge.size();
        ++total.trames;
        total.temps_antenne_ms += temps_antenne_trame_ms(charge.size(), parametres);
    }
    return total;
}

}  // namespace tarvik::radio
