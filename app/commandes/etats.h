// The shared states: one instance per type, registered once at start-up
// and reached by type from every command and thread. Each state guards its
// own data; this registry only hands out the instances.
#pragma once

#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string_view>
#include <typeindex>
#include <unordered_map>

#include "moteur/commun/erreur.h"

namespace tarvik::app {

class Etats {
public:
    // Registers `etat` for its type. A second registration of a type is
    // dropped and the first instance stays; returns whether it was kept.
    template <class T>
    bool enregistrer(std::shared_ptr<T> etat) {
        std::unique_lock verrou(mutex_);
        return etats_.emplace(std::type_index(typeid(T)), std::static_pointer_cast<void>(std::move(etat))).second;
    }

    template <class T>
    std::shared_ptr<T> chercher() const {
        std::shared_lock verrou(mutex_);
        auto it = etats_.find(std::type_index(typeid(T)));
        return it == etats_.end() ? nullptr : std::static_pointer_cast<T>(it->second);
    }

    // The instance, or the error naming the command's parameter and the command.
    template <class T>
    std::shared_ptr<T> obtenir(std::string_view parametre, std::string_view commande) const {
        if (auto etat = chercher<T>()) return etat;
        throw message_bilingue(
            "État « " + std::string(parametre) + " » non disponible pour la commande " + std::string(commande) + ".",
            "State `" + std::string(parametre) + "` is not available to command " + std::string(commande) + ".");
    }

private:
    mutable std::shared_mutex mutex_;
    std::unordered_map<std::type_index, std::shared_ptr<void>> etats_;
};

}  // namespace tarvik::app
