#include "app/versions/signature.h"

#include <sodium.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "moteur/commun/erreur.h"

namespace tarvik::app {

namespace {

void initialiser_sodium() {
    static const int etat = sodium_init();
    if (etat < 0) throw Erreur("libsodium ne s'initialise pas");
}

std::optional<std::vector<std::uint8_t>> base64(std::string_view texte) {
    if (texte.empty()) return std::nullopt;
    std::vector<std::uint8_t> sortie(texte.size());
    std::size_t n = 0;
    if (sodium_base642bin(sortie.data(), sortie.size(), texte.data(), texte.size(), nullptr, &n, nullptr,
                          sodium_base64_VARIANT_ORIGINAL) != 0)
        return std::nullopt;
    sortie.resize(n);
    return sortie;
}

std::vector<std::string_view> lignes(std::string_view texte) {
    std::vector<std::string_view> l;
    while (!texte.empty()) {
        const std::size_t fin = std::min(texte.find('\n'), texte.size());
        std::string_view ligne = texte.substr(0, fin);
        if (ligne.ends_with('\r')) ligne.remove_suffix(1);
        l.push_back(ligne);
        texte.remove_prefix(std::min(fin + 1, texte.size()));
    }
    return l;
}

// The file's text: given as is, or Base64 of it.
std::string texte_fichier(std::string_view texte) {
    if (texte.find('\n') != std::string_view::npos) return std::string(texte);
    static constexpr std::string_view entete = "untrusted comment:";
    if (auto brut = base64(texte);
        brut && brut->size() >= entete.size() && std::equal(entete.begin(), entete.end(), brut->begin()))
        return std::string(reinterpret_cast<const char*>(brut->data()), brut->size());
    return std::string(texte);
}

}  // namespace

ClePubliqueMinisign lire_cle_publique(std::string_view texte) {
    const std::string fichier = texte_fichier(texte);
    std::string_view ligne_cle = fichier;
    if (const auto l = lignes(fichier); l.size() >= 2 && l[0].starts_with("untrusted comment:")) ligne_cle = l[1];
    while (ligne_cle.ends_with('\n') || ligne_cle.ends_with('\r')) ligne_cle.remove_suffix(1);
    const auto brut = base64(ligne_cle);
    if (!brut || brut->size() != 42 || (*brut)[0] != 'E' || (*brut)[1] != 'd')
        throw Erreur("clé publique de mise à jour invalide");
    ClePubliqueMinisign c;
    std::memcpy(c.id.data(), brut->data() + 2, 8);
    std::memcpy(c.cle.data(), brut->data() + 10, 32);
    return c;
}

SignatureMinisign lire_signature(std::string_view texte) {
    const std::string fichier = texte_fichier(texte);
    const auto l = lignes(fichier);
    const std::string_view prefixe = "trusted comment: ";
    if (l.size() < 4 || !l[0].starts_with("untrusted comment:") || !l[2].starts_with(prefixe))
        throw Erreur("signature de mise à jour invalide");
    const auto sig = base64(l[1]);
    const auto globale = base64(l[3]);
    if (!sig || sig->size() != 74 || (*sig)[0] != 'E' || ((*sig)[1] != 'd' && (*sig)[1] != 'D') || !globale ||
        globale->size() != 64)
        throw Erreur("signature de mise à jour invalide");
    SignatureMinisign s;
    s.prehachee = (*sig)[1] == 'D';
    std::memcpy(s.id_cle.data(), sig->data() + 2, 8);
    std::memcpy(s.signature.data(), sig->data() + 10, 64);
    s.commentaire_fiable = std::string(l[2].substr(prefixe.size()));
    std::memcpy(s.signature_globale.data(), globale->data(), 64);
    return s;
}

void verifier_commentaire_signe(const ClePubliqueMinisign& cle, const SignatureMinisign& s) {
    initialiser_sodium();
    if (s.id_cle != cle.id) throw Erreur("signature faite avec une autre clé que celle de Tarvik");
    // The trusted comment is signed together with the signature.
    std::vector<std::uint8_t> global(s.signature.begin(), s.signature.end());
    global.insert(global.end(), s.commentaire_fiable.begin(), s.commentaire_fiable.end());
    if (crypto_sign_verify_detached(s.signature_globale.data(), global.data(), global.size(), cle.cle.data()) != 0)
        throw Erreur("commentaire signé de la mise à jour invalide");
}

std::optional<std::string> version_signee(std::string_view commentaire) {
    static constexpr std::string_view prefixe = "version:";
    std::optional<std::string> version;
    while (true) {
        const std::size_t tab = commentaire.find('\t');
        const std::string_view champ = commentaire.substr(0, tab);
        if (champ.starts_with(prefixe)) {
            const std::string_view v = champ.substr(prefixe.size());
            if (version && *version != v) return std::nullopt;
            version = std::string(v);
        }
        if (tab == std::string_view::npos) break;
        commentaire.remove_prefix(tab + 1);
    }
    if (version && version->empty()) return std::nullopt;
    return version;
}

void verifier_signature(const ClePubliqueMinisign& cle, const SignatureMinisign& s,
                        std::span<const std::uint8_t> donnees) {
    verifier_commentaire_signe(cle, s);
    bool valide;
    if (s.prehachee) {
        std::uint8_t empreinte[crypto_generichash_BYTES_MAX];
        crypto_generichash(empreinte, sizeof empreinte, donnees.data(), donnees.size(), nullptr, 0);
        valide = crypto_sign_verify_detached(s.signature.data(), empreinte, sizeof empreinte, cle.cle.data()) == 0;
    } else {
        valide = crypto_sign_verify_detached(s.signature.data(), donnees.data(), donnees.size(), cle.cle.data()) == 0;
    }
    if (!valide) throw Erreur("signature de la mise à jour invalide");
}

}  // namespace tarvik::app
