// The orders the station services send to the running station, and the
// channel that carries them: any number of senders, one receiver, no bound,
// a timed receive. The channel closes when its last sender is gone.
#pragma once

#include "radio/messages.h"
#include "radio/poste/reglage_module.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

namespace tarvik::radio::poste {

namespace detail {

template <class T>
struct CanalPartage {
    std::mutex verrou;
    std::condition_variable signal;
    std::deque<T> file;
    std::size_t emetteurs = 0;
    bool recepteur_parti = false;
};

}  // namespace detail

template <class T>
class EmetteurOrdres {
public:
    explicit EmetteurOrdres(std::shared_ptr<detail::CanalPartage<T>> canal) : canal_(std::move(canal)) {
        std::lock_guard garde(canal_->verrou);
        ++canal_->emetteurs;
    }
    EmetteurOrdres(const EmetteurOrdres& autre) : EmetteurOrdres(autre.canal_) {}
    EmetteurOrdres(EmetteurOrdres&& autre) noexcept = default;
    EmetteurOrdres& operator=(EmetteurOrdres autre) noexcept {
        std::swap(canal_, autre.canal_);
        return *this;
    }
    ~EmetteurOrdres() {
        if (!canal_) return;
        {
            std::lock_guard garde(canal_->verrou);
            --canal_->emetteurs;
        }
        canal_->signal.notify_all();
    }

    // False when the receiver is gone: the value is dropped.
    bool envoyer(T valeur) const {
        {
            std::lock_guard garde(canal_->verrou);
            if (canal_->recepteur_parti) return false;
            canal_->file.push_back(std::move(valeur));
        }
        canal_->signal.notify_one();
        return true;
    }

private:
    std::shared_ptr<detail::CanalPartage<T>> canal_;
};

template <class T>
class RecepteurOrdres {
public:
    explicit RecepteurOrdres(std::shared_ptr<detail::CanalPartage<T>> canal) : canal_(std::move(canal)) {}
    RecepteurOrdres(RecepteurOrdres&&) noexcept = default;
    RecepteurOrdres& operator=(RecepteurOrdres&&) noexcept = default;
    ~RecepteurOrdres() {
        if (!canal_) return;
        std::lock_guard garde(canal_->verrou);
        canal_->recepteur_parti = true;
        canal_->file.clear();
    }

    // The next value without waiting.
    std::optional<T> essayer() {
        std::lock_guard garde(canal_->verrou);
        return prendre();
    }

    // The next value, waiting at most `delai` for one; none after the delay
    // or as soon as the channel is closed and empty.
    std::optional<T> recevoir_pendant(std::chrono::milliseconds delai) {
        std::unique_lock garde(canal_->verrou);
        canal_->signal.wait_for(garde, delai, [&] { return !canal_->file.empty() || canal_->emetteurs == 0; });
        return prendre();
    }

    // Puts values taken earlier back at the head of the channel, in their
    // order, ahead of anything sent since.
    void remettre(std::vector<T> valeurs) {
        std::lock_guard garde(canal_->verrou);
        canal_->file.insert(canal_->file.begin(), std::make_move_iterator(valeurs.begin()),
                            std::make_move_iterator(valeurs.end()));
    }

    // Every sender is gone and nothing is left to take.
    bool ferme() const {
        std::lock_guard garde(canal_->verrou);
        return canal_->emetteurs == 0 && canal_->file.empty();
    }

private:
    std::optional<T> prendre() {
        if (canal_->file.empty()) return std::nullopt;
        T valeur = std::move(canal_->file.front());
        canal_->file.pop_front();
        return valeur;
    }

    std::shared_ptr<detail::CanalPartage<T>> canal_;
};

template <class T>
std::pair<EmetteurOrdres<T>, RecepteurOrdres<T>> canal_ordres() {
    auto canal = std::make_shared<detail::CanalPartage<T>>();
    return {EmetteurOrdres<T>(canal), RecepteurOrdres<T>(canal)};
}

// Send without following the delivery.
struct Envoyer {
    std::uint64_t id = 0;
    std::uint32_t destination = 0xFFFFFFFF;  // the whole group
    MessageAir message;
};

// Send and move the delivery state of the recorded message `id`.
struct EnvoyerSuivi {
    std::uint64_t id = 0;
    std::uint32_t destination = 0xFFFFFFFF;
    MessageAir message;
};

// Apply these settings to the module now; the outcome (nothing, or the
// Erreur as an exception) comes back on `reponse`.
struct Reconfigurer {
    ReglageModule reglage;
    std::shared_ptr<std::promise<void>> reponse;
};

struct Arreter {};

using OrdrePoste = std::variant<Envoyer, EnvoyerSuivi, Reconfigurer, Arreter>;

using EmetteurPoste = EmetteurOrdres<OrdrePoste>;
using RecepteurPoste = RecepteurOrdres<OrdrePoste>;

}  // namespace tarvik::radio::poste
