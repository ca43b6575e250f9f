// The application context as this build was configured: the values are
// fixed here and by the CMake cache (identifier, feed, key, report host).
#include "app/plateforme/contexte.h"

#include <charconv>

#include "app/rapports/rapports.h"
#include "moteur/commun/erreur.h"

namespace tarvik::ressources {
std::span<const Ressource> interface_embarquee();
std::span<const std::string_view> interface_embarquee_haches();
}  // namespace tarvik::ressources

namespace tarvik::app {

namespace {

bool lire_nombre(std::string_view& reste, unsigned& valeur) {
    // No leading zero, as semantic versions require.
    if (reste.empty() || (reste.size() > 1 && reste[0] == '0' && reste[1] >= '0' && reste[1] <= '9')) return false;
    auto [fin, ec] = std::from_chars(reste.data(), reste.data() + reste.size(), valeur);
    if (ec != std::errc() || fin == reste.data()) return false;
    reste.remove_prefix(static_cast<std::size_t>(fin - reste.data()));
    return true;
}

bool identifiants_valides(std::string_view texte) {
    if (texte.empty()) return false;
    std::size_t debut = 0;
    while (true) {
        const std::size_t point = texte.find('.', debut);
        const std::string_view piece = texte.substr(debut, point == std::string_view::npos ? texte.npos : point - debut);
        if (piece.empty()) return false;
        for (char c : piece)
            if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-')) return false;
        if (point == std::string_view::npos) return true;
        debut = point + 1;
    }
}

// The crash-report service's ingest origin, when reports are configured.
std::string origine_rapports() {
    const std::string connexion = TARVIK_RAPPORTS_CONNEXION;
    if (connexion.empty()) return {};
    const std::string adresse = lire_connexion_rapports(connexion).adresse;
    return adresse.substr(0, adresse.find('/', adresse.find("://") + 3));
}

}  // namespace

VersionSemantique lire_version(std::string_view texte) {
    VersionSemantique v;
    v.texte = std::string(texte);
    std::string_view reste = texte;
    bool ok = lire_nombre(reste, v.majeure) && reste.starts_with('.');
    if (ok) reste.remove_prefix(1), ok = lire_nombre(reste, v.mineure) && reste.starts_with('.');
    if (ok) reste.remove_prefix(1), ok = lire_nombre(reste, v.correctif);
    if (ok && reste.starts_with('-')) {
        const std::size_t plus = reste.find('+');
        ok = identifiants_valides(reste.substr(1, plus == std::string_view::npos ? reste.npos : plus - 1));
        reste.remove_prefix(plus == std::string_view::npos ? reste.size() : plus);
    }
    if (ok && reste.starts_with('+')) ok = identifiants_valides(reste.substr(1)), reste = {};
    if (!ok || !reste.empty()) throw Erreur("version invalide : " + std::string(texte));
    return v;
}

std::string ContexteApplication::politique_page() const {
    std::string texte;
    for (const auto& [directive, sources] : politique) {
        if (!texte.empty()) texte += "; ";
        texte += directive + " " + sources;
        // style-src is left exactly as written, so that 'unsafe-inline' keeps its effect.
        if (directive == "script-src")
            for (std::string_view h : haches_scripts) texte += " " + std::string(h);
    }
    return texte;
}

ContexteApplication construire_contexte_application() {
    ContexteApplication c;
    c.version = lire_version(TARVIK_VERSION);
    c.identifiant = TARVIK_IDENTIFIANT;
    const std::string schemas =
        "pelmun: http://pelmun.localhost wikipedia: http://wikipedia.localhost relief: http://relief.localhost";
    std::string connexion = "'self' ipc: http://ipc.localhost data: blob: " + schemas;
    if (const std::string rapports = origine_rapports(); !rapports.empty()) connexion += " " + rapports;
    c.politique = {
        {"default-src", "'self'"},
        {"base-uri", "'self'"},
        {"connect-src", connexion},
        {"font-src", "'self' data:"},
        {"form-action", "'none'"},
        {"frame-src", "'none'"},
        {"img-src", "'self' data: blob: " + schemas},
        {"media-src", "'self' data: blob: pelmun: http://pelmun.localhost"},
        {"object-src", "'none'"},
        {"script-src", "'self' 'wasm-unsafe-eval'"},
        {"style-src", "'self' 'unsafe-inline'"},
        {"worker-src", "'self' blob:"},
    };
    c.interface = ressources::interface_embarquee();
    c.haches_scripts = ressources::interface_embarquee_haches();
    c.mise_a_jour.adresse = TARVIK_MAJ_ADRESSE;
    c.mise_a_jour.cle_publique = TARVIK_MAJ_CLE_PUBLIQUE;
#ifdef TARVIK_INSPECTEUR
    c.developpement = true;
#endif
    return c;
}

}  // namespace tarvik::app
