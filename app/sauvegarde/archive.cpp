#include "app/sauvegarde/archive.h"

#include <cstdio>
#include <optional>

#include <nlohmann/json.hpp>

#include "moteur/chiffrement/argon2.h"
#include "moteur/chiffrement/primitives.h"
#include "moteur/commun/erreur.h"
#include "moteur/commun/erreurs_partagees.h"
#include "moteur/commun/json_strict.h"
#include "moteur/commun/texte.h"

namespace tarvik::app {

namespace ch = tarvik::chiffrement;
using nlohmann::json;

namespace {

constexpr const char* message_phrase = "Phrase de passe incorrecte, ou fichier endommagé.";

std::uint64_t lire_le(std::span<const std::uint8_t> o, std::size_t n) {
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < n; ++i) v |= std::uint64_t{o[i]} << (8 * i);
    return v;
}

void ecrire_le(OctetsSecrets& sortie, std::uint64_t v, std::size_t n) {
    std::uint8_t octets[8];
    for (std::size_t i = 0; i < n; ++i) octets[i] = static_cast<std::uint8_t>(v >> (8 * i));
    sortie.ajouter(std::span<const std::uint8_t>(octets, n));
}

std::uint32_t u32(const json& v, const char* cle) {
    if (!v.is_number_unsigned() || v.get<std::uint64_t>() > 0xFFFFFFFFu)
        throw Erreur(std::string("« ") + cle + " » : entier de 32 bits attendu");
    return static_cast<std::uint32_t>(v.get<std::uint64_t>());
}

std::string texte(const json& v, const char* cle) {
    if (!v.is_string()) throw Erreur(std::string("« ") + cle + " » : texte attendu");
    return v.get<std::string>();
}

// A record read as an object (known keys required, others skipped) or as an
// array of its values in field order.
template <std::size_t N>
std::array<json, N> champs(const json& j, const std::array<const char*, N>& noms) {
    std::array<json, N> valeurs;
    if (j.is_array()) {
        if (j.size() != N) throw Erreur("tableau de " + std::to_string(N) + " valeurs attendu");
        for (std::size_t i = 0; i < N; ++i) valeurs[i] = j[i];
        return valeurs;
    }
    if (!j.is_object()) throw Erreur("objet JSON attendu");
    for (std::size_t i = 0; i < N; ++i) {
        auto it = j.find(noms[i]);
        if (it == j.end()) throw Erreur(std::string("clé « ") + noms[i] + " » absente");
        valeurs[i] = *it;
    }
    return valeurs;
}

json lire_json(std::span<const std::uint8_t> octets) {
    return lire_json_strict(std::string_view(reinterpret_cast<const char*>(octets.data()), octets.size()));
}

EnteteSauvegarde lire_entete(std::span<const std::uint8_t> octets) {
    const auto v = champs<5>(lire_json(octets), {"version", "cree_le", "sel", "memoire_kib", "passes"});
    return {u32(v[0], "version"), texte(v[1], "cree_le"), texte(v[2], "sel"), u32(v[3], "memoire_kib"),
            u32(v[4], "passes")};
}

ManifesteSauvegarde lire_manifeste(std::span<const std::uint8_t> octets) {
    const auto v = champs<4>(lire_json(octets), {"version", "cree_le", "application", "documents"});
    if (!v[3].is_boolean()) throw Erreur("« documents » : booléen attendu");
    return {u32(v[0], "version"), texte(v[1], "cree_le"), texte(v[2], "application"), v[3].get<bool>()};
}

// The first control character (C0, DEL, C1) of a valid UTF-8 name, if any:
// a NUL would cut a file name short, the others have no place in a name.
std::optional<std::uint32_t> caractere_de_controle(std::string_view nom) {
    for (std::size_t i = 0; i < nom.size(); ++i) {
        const auto c = static_cast<unsigned char>(nom[i]);
        if (c < 0x20 || c == 0x7F) return c;
        if (c == 0xC2 && i + 1 < nom.size() && static_cast<unsigned char>(nom[i + 1]) < 0xA0)
            return static_cast<unsigned char>(nom[i + 1]);
    }
    return std::nullopt;
}

// Steps shared by the header preview and the full reading; returns the header length.
std::uint32_t verifier_debut(std::span<const std::uint8_t> a) {
    const auto ligne = octets_de(ligne_sauvegarde);
    if (a.size() < ligne.size() || !std::equal(ligne.begin(), ligne.end(), a.begin()))
        throw Erreur("Ce fichier n'est pas une sauvegarde de Tarvik.");
    if (a.size() <= 23) throw Erreur("sauvegarde tronquée");
    const auto h = static_cast<std::uint32_t>(lire_le(a.subspan(20), 4));
    if (h > entete_max) throw Erreur("sauvegarde endommagée : en-tête de " + std::to_string(h) + " octets");
    if (a.size() - 20 < std::uint64_t{h} + 4) throw Erreur("sauvegarde tronquée");
    return h;
}

EnteteSauvegarde entete_verifie(std::span<const std::uint8_t> a, std::uint32_t h) {
    EnteteSauvegarde e;
    try {
        e = lire_entete(a.subspan(24, h));
    } catch (const Erreur& x) {
        throw x.avec_contexte("en-tête de la sauvegarde illisible");
    }
    if (e.version > 1)
        throw Erreur("Sauvegarde faite par une version plus récente de Tarvik : mettez Tarvik à jour pour la restaurer.");
    return e;
}

}  // namespace

Cle32 cle_sauvegarde(std::string_view phrase, std::span<const std::uint8_t> sel, std::uint32_t memoire_kib,
                     std::uint32_t passes) {
    const std::string rognee = rogner_blancs(phrase);
    Cle32 cle = ch::argon2id_brut(rognee, sel, memoire_kib, passes);
    effacer_memoire(const_cast<char*>(rognee.data()), rognee.size());
    return cle;
}

void ajouter_entree(OctetsSecrets& corps, std::string_view nom, std::span<const std::uint8_t> donnees) {
    if (nom.size() > 65535) throw Erreur("nom d'entrée trop long");
    ecrire_le(corps, nom.size(), 2);
    corps.ajouter(octets_de(nom));
    ecrire_le(corps, donnees.size(), 8);
    corps.ajouter(donnees);
}

std::string texte_manifeste(const ManifesteSauvegarde& m) {
    nlohmann::ordered_json j;
    j["version"] = m.version;
    j["cree_le"] = m.cree_le;
    j["application"] = m.application;
    j["documents"] = m.documents;
    return j.dump();
}

Octets sceller_sauvegarde(OctetsSecrets corps, std::string_view phrase, const std::string& cree_le) {
    std::array<std::uint8_t, 16> sel{};
    ch::octets_aleatoires(sel);
    nlohmann::ordered_json j;
    j["version"] = 1;
    j["cree_le"] = cree_le;
    j["sel"] = ch::base64(sel);
    j["memoire_kib"] = memoire_sauvegarde_kib;
    j["passes"] = passes_sauvegarde;
    const std::string entete = j.dump();
    return sceller_sous_entete(std::move(corps), cle_sauvegarde(phrase, sel, memoire_sauvegarde_kib, passes_sauvegarde),
                               entete);
}

Octets sceller_sous_entete(OctetsSecrets corps, const Cle32& cle, std::string_view entete) {
    std::array<std::uint8_t, ch::taille_nonce> nonce{};
    ch::octets_aleatoires(nonce);
    std::array<std::uint8_t, ch::taille_etiquette> etiquette{};
    try {
        ch::sceller_aes_gcm(cle, nonce, octets_de(entete), corps.octets(), etiquette);
    } catch (const Erreur&) {
        throw Erreur("chiffrement de la sauvegarde impossible");
    }
    Octets archive;
    archive.reserve(entete.size() + corps.size() + 52);
    const auto ligne = octets_de(ligne_sauvegarde);
    archive.insert(archive.end(), ligne.begin(), ligne.end());
    for (int i = 0; i < 4; ++i) archive.push_back(static_cast<std::uint8_t>(entete.size() >> (8 * i)));
    archive.insert(archive.end(), entete.begin(), entete.end());
    archive.insert(archive.end(), nonce.begin(), nonce.end());
    archive.insert(archive.end(), corps.data(), corps.data() + corps.size());
    archive.insert(archive.end(), etiquette.begin(), etiquette.end());
    return archive;
}

EnteteSauvegarde lire_entete_sauvegarde(std::span<const std::uint8_t> debut) {
    return entete_verifie(debut, verifier_debut(debut));
}

ContenuSauvegarde lire_sauvegarde(std::span<const std::uint8_t> a, std::string_view phrase) {
    const std::uint32_t h = verifier_debut(a);
    const EnteteSauvegarde entete = entete_verifie(a, h);
    const std::size_t debut_nonce = 24 + std::size_t{h};
    if (a.size() - debut_nonce < ch::taille_nonce) throw Erreur("sauvegarde tronquée");
    OctetsSecrets sel;
    try {
        sel = ch::depuis_base64(entete.sel);
    } catch (const Erreur& x) {
        throw x.avec_contexte("sel de la sauvegarde illisible");
    }
    const Cle32 cle = cle_sauvegarde(phrase, sel.octets(), entete.memoire_kib, entete.passes);

    const auto reste = a.subspan(debut_nonce + ch::taille_nonce);
    if (reste.size() < ch::taille_etiquette) throw Erreur(message_phrase);
    OctetsSecrets corps(reste.first(reste.size() - ch::taille_etiquette));
    const auto nonce = a.subspan(debut_nonce).first<ch::taille_nonce>();
    const auto etiquette = reste.last<ch::taille_etiquette>();
    if (!ch::ouvrir_aes_gcm(cle, nonce, a.subspan(24, h), corps.octets(), etiquette)) throw Erreur(message_phrase);

    ContenuSauvegarde contenu;
    const auto c = corps.octets();
    std::size_t i = 0;
    while (i < c.size()) {
        if (c.size() - i < 2) throw Erreur("archive de la sauvegarde tronquée.");
        const std::size_t l = lire_le(c.subspan(i), 2);
        i += 2;
        if (c.size() - i < l) throw Erreur("archive de la sauvegarde tronquée.");
        const std::string nom(reinterpret_cast<const char*>(c.data() + i), l);
        i += l;
        if (c.size() - i < 8) throw Erreur("archive de la sauvegarde tronquée.");
        const std::uint64_t d = lire_le(c.subspan(i), 8);
        i += 8;
        if (c.size() - i < d) throw Erreur("archive de la sauvegarde tronquée.");
        if (!est_utf8_valide(nom)) throw Erreur("UTF-8 invalide").avec_contexte("nom d'entrée illisible");
        if (const auto c = caractere_de_controle(nom)) {
            char code[8];
            std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(*c));
            throw Erreur(std::string("caractère de contrôle ") + code).avec_contexte("nom d'entrée illisible");
        }
        contenu.entrees.insert_or_assign(nom, OctetsSecrets(c.subspan(i, static_cast<std::size_t>(d))));
        i += static_cast<std::size_t>(d);
    }
    auto m = contenu.entrees.find("manifeste.json");
    if (m == contenu.entrees.end()) throw Erreur("sauvegarde incomplète : manifeste absent");
    contenu.manifeste = lire_manifeste(m->second.octets());
    auto t = contenu.entrees.find("transport.cle");
    if (t == contenu.entrees.end()) throw Erreur("sauvegarde incomplète : clé de transport absente");
    if (t->second.size() != 32) throw erreur_longueur_cle();
    contenu.transport = Cle32(std::span<const std::uint8_t, 32>(t->second.data(), 32));
    return contenu;
}

}  // namespace tarvik::app
