// The system keychain, as the vault needs it: store a secret under a
// service and an account (creating or replacing it), read it back, delete
// it, and tell an absent item apart from a failure. Failures throw Erreur
// with the keychain's own text.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>

#include "moteur/commun/secret.h"

namespace tarvik::app {

class Trousseau {
public:
    virtual ~Trousseau() = default;
    virtual void enregistrer(const std::string& service, const std::string& compte,
                             std::span<const std::uint8_t> secret) = 0;
    // Nothing when no such item exists.
    virtual std::optional<OctetsSecrets> lire(const std::string& service, const std::string& compte) = 0;
    // An absent item is no error.
    virtual void supprimer(const std::string& service, const std::string& compte) = 0;
};

// The Secret Service of the user's session (D-Bus), through libsecret.
// Unlike the macOS keychain it has no per-application access list: any
// program of the same session can read the item.
std::unique_ptr<Trousseau> trousseau_du_systeme();

}  // namespace tarvik::app
