// What the household session tests share: keys of a known byte, sessions
// over bytes in memory, frames sealed from a raw plaintext, and a scripted
// sync handler that records what it was given.
#pragma once

#include "moteur/chiffrement/primitives.h"
#include "radio/reseau/session_foyer.h"

#include <chrono>
#include <functional>
#include <optional>
#include <mutex>
#include <thread>

namespace tarvik::radio::reseau::essai {

inline Cle32 cle_de(std::uint8_t octet) {
    Cle32 cle;
    for (std::size_t i = 0; i < Cle32::taille; ++i) cle.data()[i] = static_cast<std::uint8_t>(octet + i);
    return cle;
}

inline SessionChiffree session_memoire(const Cle32& envoi, const Cle32& reception, Octets entree = {}) {
    SessionChiffree s;
    s.cle_envoi = envoi;
    s.cle_reception = reception;
    s.flux = std::make_unique<FluxMemoire>(std::move(entree));
    return s;
}

inline Octets& ecrits(SessionChiffree& s) { return static_cast<FluxMemoire&>(*s.flux).sortie; }

// The wire bytes of any plaintext, sealed as the writer would under `compteur`.
inline Octets scelle(const Cle32& cle, std::uint64_t compteur, const Octets& clair) {
    Octets o(4 + clair.size() + 16);
    const auto l = static_cast<std::uint32_t>(clair.size() + 16);
    for (int i = 0; i < 4; ++i) o[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(l >> (24 - 8 * i));
    std::copy(clair.begin(), clair.end(), o.begin() + 4);
    std::array<std::uint8_t, 12> nonce{};
    for (int i = 0; i < 8; ++i) nonce[static_cast<std::size_t>(4 + i)] = static_cast<std::uint8_t>(compteur >> (56 - 8 * i));
    const std::span<std::uint8_t> tout(o);
    chiffrement::sceller_aes_gcm(cle, nonce, tout.first(4), tout.subspan(4, clair.size()), tout.last<16>());
    return o;
}

inline TrameFoyer sommaire(Octets o) { return {GenreTrameFoyer::sommaire, std::move(o), {}}; }
inline TrameFoyer lot(Octets o) { return {GenreTrameFoyer::lot, std::move(o), {}}; }
inline TrameFoyer fin() { return {GenreTrameFoyer::fin, {}, {}}; }

// Entries are numbers; by default a batch holds up to `par_lot` of them,
// one byte each, and applying a batch counts its bytes as rows.
class GestionnaireEssai : public GestionnaireFoyer {
public:
    Octets sommaire;
    int entrees = 0;
    std::size_t par_lot = 2;
    std::function<LotFoyer(std::span<const EntreeFoyer>)> encodeur;  // replaces the default
    std::string echec_entrees;                                        // thrown by entrees_pour when set
    // Set: speaks ranges. Its k-th answer is {k}, except that answer number
    // *plages is the closing {0x80} (0: it never closes); {0x80} received closes.
    std::optional<int> plages;

    Octets sommaire_propre() override { return sommaire; }

    bool parle_plages() const override { return plages.has_value(); }
    Octets ouvrir_plages() override { return {0xA0}; }
    std::optional<ReponsePlages> repondre_plages(std::span<const std::uint8_t> message) override {
        {
            const std::lock_guard verrou(mutex_);
            sommaires_recus_.emplace_back(message.begin(), message.end());
        }
        if (message.size() == 1 && message[0] == 0x80) return std::nullopt;
        ++reponses_;
        if (reponses_ == *plages) return ReponsePlages{{0x80}, true};
        return ReponsePlages{{static_cast<std::uint8_t>(reponses_)}, false};
    }
    std::vector<EntreeFoyer> entrees_apres_plages() override {
        std::vector<EntreeFoyer> liste;
        for (int i = 0; i < entrees; ++i) liste.emplace_back(i);
        return liste;
    }

    std::vector<EntreeFoyer> entrees_pour(std::span<const std::uint8_t> sommaire_pair) override {
        {
            const std::lock_guard verrou(mutex_);
            sommaires_recus_.emplace_back(sommaire_pair.begin(), sommaire_pair.end());
        }
        if (!echec_entrees.empty()) throw Erreur(echec_entrees);
        std::vector<EntreeFoyer> liste;
        for (int i = 0; i < entrees; ++i) liste.emplace_back(i);
        return liste;
    }

    LotFoyer encoder_lot(std::span<const EntreeFoyer> restantes) override {
        if (encodeur) return encodeur(restantes);
        LotFoyer lot;
        for (std::size_t i = 0; i < restantes.size() && i < par_lot; ++i)
            lot.octets.push_back(static_cast<std::uint8_t>(std::any_cast<int>(restantes[i])));
        lot.nombre = lot.octets.size();
        return lot;
    }

    std::uint64_t appliquer_lot(std::span<const std::uint8_t> octets) override {
        const std::lock_guard verrou(mutex_);
        lots_recus_.emplace_back(octets.begin(), octets.end());
        return octets.size();
    }

    std::vector<Octets> sommaires_recus() {
        const std::lock_guard verrou(mutex_);
        return sommaires_recus_;
    }
    std::vector<Octets> lots_recus() {
        const std::lock_guard verrou(mutex_);
        return lots_recus_;
    }

private:
    std::mutex mutex_;
    std::vector<Octets> sommaires_recus_, lots_recus_;  // summaries and range messages received
    int reponses_ = 0;
};

// Polls `condition` for up to five seconds.
inline bool attendre(const std::function<bool()>& condition) {
    for (int i = 0; i < 500; ++i) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return condition();
}

}  // namespace tarvik::radio::reseau::essai
