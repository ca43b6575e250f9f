// The keychain over libsecret: one item per vault, attributes "service"
// and "compte", the secret stored as binary.
#include <libsecret/secret.h>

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

class TrousseauSecretService final : public Trousseau {
public:
    void enregistrer(const std::string& service, const std::string& compte,
                     std::span<const std::uint8_t> secret) override {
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
        GError* erreur = nullptr;
        secret_password_clear_sync(schema(), nullptr, &erreur, "service", service.c_str(), "compte", compte.c_str(),
                                   nullptr);
        if (erreur) echec(erreur);
    }
};

}  // namespace

std::unique_ptr<Trousseau> trousseau_du_systeme() { return std::make_unique<TrousseauSecretService>(); }

}  // namespace tarvik::app
