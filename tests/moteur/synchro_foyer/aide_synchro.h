// Household devices for the merge tests: keyed files with the real schema,
// each behind its own EtatFoyer, and batches handed over as bytes.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "moteur/chiffrement/bases_chiffrees.h"
#include "moteur/foyer/ouverture.h"
#include "moteur/synchro_foyer/fusion.h"
#include "tests/kit/kit.h"
#include "tests/moteur/foyer/aide_foyer.h"

namespace tarvik::synchro_foyer::test {

using Valeurs = std::vector<std::pair<std::string, ValeurSynchro>>;

// The key is the bytes 0 to 31, the same on each call, so a file made by one Appareil opens again
// later through ouvrir_appareil.
inline Cle32 cle_appareils() {
    Cle32 c;
    for (std::size_t i = 0; i < 32; ++i) c.data()[i] = static_cast<std::uint8_t>(i);
    return c;
}

// Tests call this a second time on an existing file to go through a new opening, preparation
// included.
inline base::Connexion ouvrir_appareil(const fs::path& chemin) {
    auto c = chiffrement::ouvrir_base_chiffree(chemin, cle_appareils());
    foyer::preparer_base_foyer(c);
    return c;
}

// Members are built in declaration order: dossier gives chemin its folder, and etat opens chemin.
// Moved above chemin, etat would open a path not yet set.
struct Appareil {
    explicit Appareil(const std::string& nom = "foyer.sqlite")
        : chemin(dossier / nom), etat(ouvrir_appareil(chemin)) {}
    base::Connexion& c() { return etat.connexion; }
    tarvik::test::DossierTemporaire dossier;
    fs::path chemin;
    foyer::EtatFoyer etat;
};

// The rows are encoded first, so each test goes through the decoder as well as the merge. The stop
// flag stays false.
inline BilanFusion recevoir(Appareil& a, const std::vector<LigneSynchro>& lignes) {
    std::atomic<bool> arret{false};
    return recevoir_lot_synchro(a.etat, arret, encoder_lignes_synchro(lignes));
}

inline LigneSynchro vivante(std::string uid, std::string tab, std::int64_t lamport, std::int64_t appareil,
                            Valeurs valeurs) {
    return {std::move(uid), std::move(tab), lamport, appareil, std::move(valeurs)};
}

// The absent optional marks a deletion; an empty Valeurs would still be a live row.
inline LigneSynchro effacee(std::string uid, std::string tab, std::int64_t lamport, std::int64_t appareil) {
    return {std::move(uid), std::move(tab), lamport, appareil, std::nullopt};
}

// Finds live rows: a tombstone has a NULL rid, which no number equals.
inline std::string uid_de(base::Connexion& c, const std::string& tab, std::int64_t rid) {
    return foyer::test::texte(c, "SELECT uid FROM synchro_lignes WHERE tab = '" + tab + "' AND rid = " +
                                     std::to_string(rid));
}

}  // namespace tarvik::synchro_foyer::test
