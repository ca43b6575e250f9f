/*
 * Checks what the user sends, builds one application message from it and hands that to
 * confier_message_poste; it also leaves the erasure mark on disk. The checks run before the shared
 * state is touched, so a refused message draws no number and takes no lock. The senders hold
 * etat.verrou only while they draw a text number or read the power level, and have released it
 * when they hand the message over. Status and SOS share position_air and the power octet, which
 * travels inside the position.
 */
#include "app/poste_radio/messages_radio.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <limits>
#include <mutex>
#include <string>
#include <system_error>

#include "app/poste_radio/connexion_poste.h"
#include "moteur/commun/erreur.h"
#include "moteur/commun/fichiers.h"
#include "moteur/commun/horloge.h"
#include "moteur/commun/texte.h"

namespace tarvik::app {

namespace {

constexpr std::uint32_t tout_le_groupe = 0xFFFFFFFF;

// Codes 1 to 10 pass through unchanged; 0 and 11 are refused.
std::uint8_t code_verifie(std::uint8_t code) {
    if (code < 1 || code > 10) throw Erreur("statut inconnu : " + std::to_string(code));
    return code;
}

// The bounds are tested on the double because converting one that does not fit in the integer is
// undefined. 12.5 gives 13, -12.5 gives -13, and an infinity ends at the nearer limit.
std::int32_t metres_en_air(double metres) {
    if (std::isnan(metres)) return 0;
    const double arrondi = std::round(metres);  // halves away from zero
    if (arrondi <= std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
    if (arrondi >= std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(arrondi);
}

// Takes the lock that octet_puissance expects, so the caller must not hold it already.
std::uint8_t puissance_sous_verrou(EtatRadio& etat) {
    std::lock_guard verrou(etat.verrou);
    return octet_puissance(etat.statut);
}

std::int64_t maintenant_ms() { return horloge_systeme().maintenant_ms(); }

}  // namespace

std::uint8_t octet_puissance(const StatutPoste& s) {
    if (!s.connecte || !s.batterie_module) return 255;
    if (s.batterie_module->secteur) return 101;
    // A reported level above 100 becomes 255, so that it cannot be read as the 101 of external
    // power.
    if (s.batterie_module->charge && *s.batterie_module->charge <= 100) return *s.batterie_module->charge;
    return 255;
}

radio::PositionAir position_air(const radio::poste::PositionPoste& p, std::int64_t maintenant_ms,
                                std::uint8_t puissance) {
    radio::PositionAir air;
    air.latitude = radio::degres_en_air(p.latitude);
    air.longitude = radio::degres_en_air(p.longitude);
    air.altitude = p.altitude ? metres_en_air(*p.altitude) : 0;
    // The division drops the milliseconds: 1999 gives 1.
    const std::int64_t secondes = maintenant_ms < 0 ? 0 : maintenant_ms / 1000;
    // A count past 32 bits stays at the maximum instead of wrapping back to an early date.
    air.temps = secondes > std::numeric_limits<std::uint32_t>::max() ? std::numeric_limits<std::uint32_t>::max()
                                                                     : static_cast<std::uint32_t>(secondes);
    air.batterie = puissance;
    return air;
}

void envoyer_texte_radio(EtatRadio& etat, std::string_view brut, std::optional<std::uint32_t> vers) {
    const std::string texte = rogner_blancs(brut);
    if (texte.empty()) throw Erreur("Le message est vide.");
    // Counted after trimming, so blanks around the text cost nothing: 400 characters pass, 401 do
    // not.
    if (nombre_caracteres(texte) > texte_radio_max_caracteres)
        throw Erreur("Message trop long pour la radio : " + std::to_string(texte_radio_max_caracteres) +
                     " caractères au plus.");
    std::uint16_t numero;
    {
        std::lock_guard verrou(etat.verrou);
        // Direct and group texts draw from this one counter, incremented first: after 41 the next
        // text carries 42.
        numero = ++etat.statut.compteur_texte;  // 65535 wraps to 0
    }
    if (vers && *vers != tout_le_groupe)
        confier_message_poste(etat, *vers, radio::TexteDirect{numero, texte});
    else
        confier_message_poste(etat, tout_le_groupe, radio::TexteGroupe{numero, texte});
}

void envoyer_statut_radio(EtatRadio& etat, std::uint8_t code,
                          const std::optional<radio::poste::PositionPoste>& position) {
    code_verifie(code);
    const std::uint8_t puissance = puissance_sous_verrou(etat);
    radio::Statut statut{code, std::nullopt};
    // Without a position the status still leaves, and the power level is then not sent.
    if (position) statut.position = position_air(*position, maintenant_ms(), puissance);
    confier_message_poste(etat, tout_le_groupe, statut);
}

void envoyer_sos_radio(EtatRadio& etat, std::uint8_t code, const std::optional<radio::poste::PositionPoste>& position) {
    code_verifie(code);
    // The code was checked first, so an SOS wrong on both counts is refused for its code.
    if (!position) throw Erreur(sos_sans_position);
    const std::uint8_t puissance = puissance_sous_verrou(etat);
    confier_message_poste(etat, tout_le_groupe, radio::Sos{code, position_air(*position, maintenant_ms(), puissance)});
}

void noter_effacement_radio(const fs::path& dossier, std::uint64_t le_ms) {
    // The erasure itself goes on whatever happens here.
    try {
        creer_dossiers_prives(dossier);
    } catch (const Erreur&) {
        return;
    }
    const std::string texte = "{\"le_ms\":" + std::to_string(le_ms) + "}";
    const fs::path provisoire = dossier / "effacement.provisoire";
    // O_TRUNC clears what an interrupted earlier attempt may have left under the provisional name.
    const int fd = ::open(provisoire.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return;
    std::size_t ecrit = 0;
    // write may take fewer bytes than asked, so the loop resumes where it stopped. A signal only
    // causes a retry; any other failure leaves the count short, which the test below catches.
    while (ecrit < texte.size()) {
        const ssize_t n = ::write(fd, texte.data() + ecrit, texte.size() - ecrit);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        ecrit += static_cast<std::size_t>(n);
    }
    const bool complet = ecrit == texte.size();
    std::error_code ec;
    // close comes first in the condition so that it runs even after a short write; it can also
    // report a write error that came late.
    if (::close(fd) != 0 || !complet) {
        fs::remove(provisoire, ec);
        return;
    }
    // The rename replaces the old mark in one step, so a reader finds either the old text or the
    // whole new one. Passing `ec` keeps a failure from throwing.
    fs::rename(provisoire, dossier / "effacement.json", ec);
}

}  // namespace tarvik::app
