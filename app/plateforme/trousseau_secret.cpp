// The keychain over libsecret: one item per vault, attributes "service"
// and "compte", the secret stored as binary.
#include <libsecret/secret.h>

#include <cstdlib>
#include <filesystem>

#include "app/plateforme/trousseau.h"
#include "moteur/commun/erreur.h"

namespace tarvik::app {

namespace {

const SecretSchema* schema() {
    static const SecretSchema s = {
        "fr.tarvik.Tarvik.Coffre",
        SECRET_SCHEMA_NONE,
        {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING}, {"compte", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, {}}},
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    return &s;
}

[[noreturn]] void echec(GError* erreur) {
    const std::string texte = erreur && erreur->message ? erreur->message : "erreur inconnue";
    if (erreur) g_error_free(erreur);
    throw Erreur(texte);
}

// libsecret reaches the Secret Service over the session bus. Without one,
// D-Bus would "autolaunch" a bus and a keyring daemon on the X display,
// which then waits for a password prompt nobody answers: say so instead.
void exiger_session_dbus() {
    if (const char* adresse = std::getenv("DBUS_SESSION_BUS_ADDRESS"); adresse && *adresse) return;
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
        std::error_code ec;
        if (std::filesystem::exists(std::filesystem::path(runtime) / "bus", ec)) return;
    }
    throw Erreur("aucune session D-Bus : le Secret Service est injoignable");
}

class TrousseauSecretService final : public Trousseau {
public:
    void enregistrer(const std::string& service, const std::string& compte,
                     std::span<const std::uint8_t> secret) override {
        exiger_session_dbus();
        SecretValue* valeur = secret_value_new(reinterpret_cast<const gchar*>(secret.data()),
                                               static_cast<gssize>(secret.size()), "application/octet-stream");
        GError* erreur = nullptr;
        const std::string libelle = "Tarvik " + compte;
        const gboolean ok = secret_password_store_binary_sync(schema(), SECRET_COLLECTION_DEFAULT, libelle.c_str(),
                                                              valeur, nullptr, &erreur, "service", service.c_str(),
                                                              "compte", compte.c_str(), nullptr);
        secret_value_unref(valeur);
        if (!ok) echec(erreur);
    }

    std::optional<OctetsSecrets> lire(const std::string& service, const std::string& compte) override {
        exiger_session_dbus();
        GError* erreur = nullptr;
        SecretValue* valeur = secret_password_lookup_binary_sync(schema(), nullptr, &erreur, "service",
                                                                 service.c_str(), "compte", compte.c_str(), nullptr);
        if (erreur) echec(erreur);
        if (!valeur) return std::nullopt;
        gsize taille = 0;
        const gchar* octets = secret_value_get(valeur, &taille);
        OctetsSecrets secret(std::span(reinterpret_cast<const std::uint8_t*>(octets), taille));
        secret_value_unref(valeur);
        return secret;
    }

    void supprimer(const std::string& service, const std::string& compte) override {
        exiger_session_dbus();
        GError* erreur = nullptr;
        secret_password_clear_sync(schema(), nullptr, &erreur, "service", service.c_str(), "compte", compte.c_str(),
                                   nullptr);
        if (erreur) echec(erreur);
    }
};

}  // namespace

std::unique_ptr<Trousseau> trousseau_du_systeme() { return std::make_unique<TrousseauSecretService>(); }

}  // namespace tarvik::app
