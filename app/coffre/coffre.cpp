// Vault file, sealing and opening of the master key, and the transitions
// of the vault state (start-up, key installed or unloaded, first unlock).
#include "app/coffre/coffre.h"

#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include "moteur/chiffrement/argon2.h"
#include "moteur/chiffrement/bases_chiffrees.h"
#include "moteur/chiffrement/constantes.h"
#include "moteur/chiffrement/dossiers_proteges.h"
#include "moteur/chiffrement/fichiers_chiffres.h"
#include "moteur/chiffrement/primitives.h"
#include "moteur/commun/erreur.h"
#include "moteur/commun/erreurs_partagees.h"
#include "moteur/commun/fichiers.h"
#include "moteur/commun/json_strict.h"
#include "moteur/commun/texte.h"

namespace tarvik::app {

namespace ch = tarvik::chiffrement;
using nlohmann::json;
using nlohmann::ordered_json;

namespace {

constexpr const char* fichier_coffre = "coffre.json";
constexpr const char* fichier_cle = "coffre.cle";
constexpr const char* service_trousseau = "Tarvik";
constexpr const char* message_mauvais_code = "Ce code n'ouvre pas la clé du stockage.";
// Nonce, 32 bytes of encrypted key, then tag: sceller_cle fills the envelope in this order and
// ouvrir_enveloppe_code cuts it the same way.
constexpr std::size_t taille_enveloppe = ch::taille_nonce + 32 + ch::taille_etiquette;

// The identifier in the account name keeps the keys of several vaults apart in one keychain.
// Changing the prefix would make keys already stored there impossible to find.
std::string compte_trousseau(const std::string& identifiant) { return "coffre-" + identifiant; }

OctetsSecrets depuis_base64(const std::string& texte, const char* champ) {
    try {
        return ch::depuis_base64(texte);
    } catch (const Erreur& e) {
        throw e.avec_contexte(champ);
    }
}

// --- records ---

std::uint32_t lire_u32(const json& objet, const char* cle, bool requis) {
    auto it = objet.find(cle);
    if (it == objet.end()) {
        if (requis) throw Erreur(std::string("clé « ") + cle + " » absente");
        return 0;
    }
    // The range is checked on 64 bits before narrowing: 4294967295 passes, while 4294967296 is
    // refused instead of wrapping to 0. Negative numbers, decimals, strings and null fail the type
    // test.
    if (!it->is_number_unsigned() || it->get<std::uint64_t>() > 0xFFFFFFFFu)
        throw Erreur(std::string("« ") + cle + " » : entier de 32 bits attendu");
    return static_cast<std::uint32_t>(it->get<std::uint64_t>());
}

std::optional<std::string> lire_texte_optionnel(const json& objet, const char* cle) {
    auto it = objet.find(cle);
    // Null counts as absent, but a value of another type is an error, so a damaged field is not
    // mistaken for a missing one.
    if (it == objet.end() || it->is_null()) return std::nullopt;
    if (!it->is_string()) throw Erreur(std::string("« ") + cle + " » : texte attendu");
    return it->get<std::string>();
}

Scelle lire_scelle(const json& objet, const char* cle) {
    if (!objet.is_object()) throw Erreur(std::string("« ") + cle + " » : objet attendu");
    auto p = objet.find("protection");
    if (p == objet.end() || !p->is_string()) throw Erreur(std::string("« ") + cle + ".protection » absente");
    auto mode = protection_depuis_nom(p->get<std::string>());
    if (!mode) throw Erreur("protection inconnue : " + extrait_pour_message(p->get<std::string>()));
    // Only types and ranges are checked here. Which fields a mode needs is checked at opening, so
    // a keychain record may lack the salt and envelope, and missing costs read as 0.
    return Scelle{*mode, lire_texte_optionnel(objet, "sel"), lire_u32(objet, "memoire_kib", false),
                  lire_u32(objet, "passes", false), lire_texte_optionnel(objet, "enveloppe")};
}

Enregistre lire_enregistre(const json& j) {
    if (!j.is_object()) throw Erreur("objet JSON attendu");
    Enregistre e;
    e.version = lire_u32(j, "version", true);
    auto id = lire_texte_optionnel(j, "identifiant");
    if (!id) throw Erreur("clé « identifiant » absente");
    e.identifiant = *id;
    auto s = j.find("scelle");
    if (s == j.end() || s->is_null()) throw Erreur("clé « scelle » absente");
    e.scelle = lire_scelle(*s, "scelle");
    if (auto p = j.find("precedent"); p != j.end() && !p->is_null()) e.precedent = lire_scelle(*p, "precedent");
    e.biometrie = lire_texte_optionnel(j, "biometrie");
    return e;
}

ordered_json json_scelle(const Scelle& s) {
    ordered_json j;
    j["protection"] = nom_protection(s.protection);
    if (s.sel) j["sel"] = *s.sel;
    // The costs are written even when they are 0, as for a keychain sealing, whereas an absent
    // salt or envelope leaves no key at all in the JSON.
    j["memoire_kib"] = s.memoire_kib;
    j["passes"] = s.passes;
    if (s.enveloppe) j["enveloppe"] = *s.enveloppe;
    return j;
}

// --- Argon2id ---

// The 32-byte Argon2id hash of the trimmed code, as the AES key of the envelope.
Cle32 hacher_code(const std::string& code, std::span<const std::uint8_t> sel, std::uint32_t memoire_kib,
                  std::uint32_t passes) {
    // Sealing and opening both come through here, so blanks around the code count in neither: "
    // 1234 " and "1234" give the same key for the same salt and costs.
    return ch::argon2id_brut(rogner_blancs(code), sel, memoire_kib, passes);
}

Cle32 cle_de_32(std::span<const std::uint8_t> octets) {
    // The length must be checked first: building a fixed 32-byte span over a buffer of another
    // size is undefined behaviour.
    if (octets.size() != 32) throw erreur_longueur_cle();
    return Cle32(std::span<const std::uint8_t, 32>(octets.data(), 32));
}

Cle32 ouvrir_enveloppe_code(const Scelle& scelle, const std::optional<std::string>& code) {
    if (!code) throw Erreur("Code de verrouillage nécessaire.");
    if (!scelle.enveloppe) throw Erreur("coffre incomplet : enveloppe absente");
    OctetsSecrets enveloppe = depuis_base64(*scelle.enveloppe, "enveloppe");
    // The code alone cannot open this mode, so it stops before any hashing; the decoded envelope
    // serves only to give its size in the message.
    if (scelle.protection == ModeProtection::code_keystore)
        throw Erreur("Clé scellée par la clé matérielle d'un téléphone (" + std::to_string(enveloppe.size()) +
                     " octets), illisible ici.");
    if (!scelle.sel) throw Erreur("coffre incomplet : sel absent");
    const OctetsSecrets sel = depuis_base64(*scelle.sel, "sel");
    // The costs come from the record, not from the current constants, so an envelope sealed with
    // other costs still opens.
    const Cle32 hache = hacher_code(*code, sel.octets(), scelle.memoire_kib, scelle.passes);
    // Without this guard the unsigned subtraction that sizes `chiffre` would wrap around on a
    // short envelope. An envelope of exactly nonce plus tag passes, with an empty `chiffre`, and
    // is stopped later by the tag or by cle_de_32.
    if (enveloppe.size() < ch::taille_nonce + ch::taille_etiquette) throw Erreur(message_mauvais_code);
    const auto octets = enveloppe.octets();
    const auto nonce = octets.subspan<0, ch::taille_nonce>();
    const auto chiffre = octets.subspan(ch::taille_nonce, octets.size() - ch::taille_nonce - ch::taille_etiquette);
    const auto etiquette = octets.last<ch::taille_etiquette>();
    // Decryption works in place: after success `chiffre` holds the plain key, still inside the
    // OctetsSecrets buffer. A failed tag means a wrong code or altered data, which cannot be told
    // apart, hence the single message.
    if (!ch::ouvrir_aes_gcm(hache, nonce, octets_de(ch::libelle_enveloppe_coffre), chiffre, etiquette))
        throw Erreur(message_mauvais_code);
    return cle_de_32(chiffre);
}

bool existe(const fs::path& chemin) {
    struct stat info {};
    return ::stat(chemin.c_str(), &info) == 0;
}

}  // namespace

// These names are the values of `protection` in coffre.json, so renaming one would make existing
// vaults unreadable.
std::string_view nom_protection(ModeProtection mode) {
    switch (mode) {
        case ModeProtection::code: return "code";
        case ModeProtection::code_keystore: return "code-keystore";
        case ModeProtection::keystore: return "keystore";
        case ModeProtection::trousseau: return "trousseau";
        case ModeProtection::fichier: return "fichier";
    }
    return "trousseau";
}

std::optional<ModeProtection> protection_depuis_nom(std::string_view nom) {
    // The reverse lookup goes through nom_protection, so the two directions cannot disagree. A new
    // mode must also join this list, or a vault written with it would be refused when read back.
    for (ModeProtection m : {ModeProtection::code, ModeProtection::code_keystore, ModeProtection::keystore,
                             ModeProtection::trousseau, ModeProtection::fichier})
        if (nom_protection(m) == nom) return m;
    return std::nullopt;
}

bool mode_code(ModeProtection mode) { return mode == ModeProtection::code || mode == ModeProtection::code_keystore; }

std::string texte_erreur(const std::exception& e) {
    if (const auto* erreur = dynamic_cast<const Erreur*>(&e)) return erreur->texte(Langue::francais);
    return e.what();
}

std::optional<Enregistre> lire_coffre(const fs::path& dossier) {
    std::optional<Octets> octets;
    try {
        octets = lire_fichier_si_present(dossier / fichier_coffre, taille_max_reglages);
    } catch (const Erreur& e) {
        // Keep only the system's cause: the context names the file, not the path.
        throw Erreur(e.messages().back().francais).avec_contexte(std::string("lecture de ") + fichier_coffre);
    }
    // A missing file is the only case that returns nothing; an unreadable or malformed one throws.
    // Callers depend on the difference, since they may create a new vault, with a new key, when
    // nothing is returned.
    if (!octets) return std::nullopt;
    try {
        return lire_enregistre(lire_json_strict(std::string_view(reinterpret_cast<const char*>(octets->data()), octets->size())));
    } catch (const Erreur& e) {
        throw e.avec_contexte(std::string(fichier_coffre) + " illisible");
    }
}

std::string texte_coffre(const Enregistre& e) {
    ordered_json j;
    j["version"] = e.version;
    j["identifiant"] = e.identifiant;
    j["scelle"] = json_scelle(e.scelle);
    if (e.precedent) j["precedent"] = json_scelle(*e.precedent);
    if (e.biometrie) j["biometrie"] = *e.biometrie;
    return j.dump(2);
}

void ecrire_coffre(const fs::path& dossier, const Enregistre& enregistre) {
    ecrire_fichier_protege(dossier / fichier_coffre, octets_de(texte_coffre(enregistre)));
}

Scelle sceller_cle(const Coffre& coffre, const std::string& identifiant, const Cle32& cle,
                   const std::optional<std::string>& code) {
    if (code) {
        std::array<std::uint8_t, 16> sel{};
        // Each sealing draws a new salt, and a new nonce below, so sealing the same key twice
        // under the same code gives unrelated envelopes and no nonce is deliberately reused with
        // one AES key.
        ch::octets_aleatoires(sel);
        const Cle32 hache = hacher_code(*code, sel, memoire_code_kib, passes_code);
        OctetsSecrets enveloppe(taille_enveloppe);
        auto octets = enveloppe.octets();
        ch::octets_aleatoires(octets.first(ch::taille_nonce));
        std::copy(cle.data(), cle.data() + 32, octets.data() + ch::taille_nonce);
        try {
            // The key was copied into the middle of the envelope and is encrypted there in place,
            // with the tag written to the last bytes; only then is the buffer fit to be encoded.
            ch::sceller_aes_gcm(hache, std::span<const std::uint8_t, ch::taille_nonce>(octets.data(), ch::taille_nonce),
                                octets_de(ch::libelle_enveloppe_coffre), octets.subspan(ch::taille_nonce, 32),
                                octets.last<ch::taille_etiquette>());
        } catch (const Erreur&) {
            throw Erreur("enveloppe de la clé impossible");
        }
        return Scelle{ModeProtection::code, ch::base64(sel), memoire_code_kib, passes_code, ch::base64(octets)};
    }
    const std::string compte = compte_trousseau(identifiant);
    std::optional<OctetsSecrets> relu;
    try {
        // The key is stored, then read back and compared before any record is returned. Callers
        // write coffre.json only afterwards, so a keychain that silently lost or changed the key
        // does not end up as the vault's only protection.
        coffre.trousseau->enregistrer(service_trousseau, compte, cle.octets());
        relu = coffre.trousseau->lire(service_trousseau, compte);
    } catch (const Erreur& e) {
        throw e.avec_contexte("Trousseau du système");
    }
    if (!relu || !egal_temps_constant(relu->octets(), cle.octets()))
        throw Erreur("clé relue différente dans le trousseau");
    return Scelle{ModeProtection::trousseau, std::nullopt, 0, 0, std::nullopt};
}

Cle32 ouvrir_cle(const Coffre& coffre, const std::string& identifiant, const Scelle& scelle,
                 const std::optional<std::string>& code) {
    switch (scelle.protection) {
        case ModeProtection::code:
        case ModeProtection::code_keystore:
            return ouvrir_enveloppe_code(scelle, code);
        case ModeProtection::keystore: {
            if (!scelle.enveloppe) throw Erreur("coffre incomplet : enveloppe absente");
            const OctetsSecrets enveloppe = depuis_base64(*scelle.enveloppe, "enveloppe");
            throw Erreur("Clé scellée par la clé matérielle d'un téléphone (" + std::to_string(enveloppe.size()) +
                         " octets), illisible ici.");
        }
        case ModeProtection::trousseau: {
            std::optional<OctetsSecrets> secret;
            try {
                secret = coffre.trousseau->lire(service_trousseau, compte_trousseau(identifiant));
            } catch (const Erreur& e) {
                throw e.avec_contexte("Trousseau du système");
            }
            if (!secret)
                throw Erreur(
                    "Clé absente du trousseau de ce système : ces données ont été chiffrées sur un autre ordinateur, "
                    "ou la clé a été supprimée. Sur l'ordinateur d'origine, un code de verrouillage permet de les "
                    "ouvrir ailleurs.");
            return cle_de_32(secret->octets());
        }
        case ModeProtection::fichier: {
            Octets brut;
            try {
                brut = lire_fichier(coffre.dossier / fichier_cle, taille_max_reglages);
            } catch (const Erreur& e) {
                throw Erreur(e.messages().back().francais).avec_contexte(std::string(fichier_cle) + " absent");
            }
            // The file's bytes first land in an ordinary buffer, which is wiped as soon as they
            // are held in an OctetsSecrets, before the length check can throw.
            const OctetsSecrets octets(brut);
            effacer_memoire(brut.data(), brut.size());
            return cle_de_32(octets.octets());
        }
    }
    throw Erreur("protection inconnue");
}

Cle32 ouvrir_enregistre(const Coffre& coffre, const Enregistre& e, const std::optional<std::string>& code) {
    try {
        return ouvrir_cle(coffre, e.identifiant, e.scelle, code);
    } catch (const Erreur&) {
        // With no former protection there is nothing else to try, and the original error goes on
        // unchanged.
        if (!e.precedent) throw;
        // The first error is kept because a bare `throw;` in the inner handler would report the
        // failure of `precedent` instead. If, say, the keychain item is missing and the former
        // envelope rejects the code, the caller hears about the keychain.
        const std::exception_ptr premiere = std::current_exception();
        try {
            return ouvrir_cle(coffre, e.identifiant, *e.precedent, code);
        } catch (const Erreur&) {
            std::rethrow_exception(premiere);
        }
    }
}

NouveauCoffre creer_coffre(const Coffre& coffre, const std::optional<std::string>& code) {
    // A missing coffre.json beside an encrypted database, or beside a personal index, means the
    // old key is gone. A new key would open none of that data, so creation stops before anything
    // is drawn or written.
    const bool base_chiffree = ch::etat_fichier_base(coffre.chemin_base) == ch::EtatFichierBase::Chiffree;
    if (base_chiffree || existe(coffre.dossier / "import-personnel" / "index.sqlite"))
        throw Erreur(std::string("Données chiffrées sans leur clé (") + fichier_coffre +
                     " absent) : elles ne peuvent pas être ouvertes. L'effacement d'urgence permet de repartir de zéro.");
    Cle32 cle;
    ch::octets_aleatoires(cle.octets());
    std::array<std::uint8_t, 8> brut{};
    ch::octets_aleatoires(brut);
    std::string identifiant;
    static const char hex[] = "0123456789abcdef";
    // Each byte gives two digits, high half first: 0x3f becomes "3f", so 8 bytes make the 16-digit
    // identifier.
    for (std::uint8_t o : brut) {
        identifiant += hex[o >> 4];
        identifiant += hex[o & 15];
    }
    // Sealing comes before writing, so a failed sealing leaves no coffre.json behind. The key is
    // returned without being loaded; the caller passes it to installer_cle.
    Scelle scelle = sceller_cle(coffre, identifiant, cle, code);
    ecrire_coffre(coffre.dossier, Enregistre{1, identifiant, scelle, std::nullopt, std::nullopt});
    return {cle, scelle.protection};
}

void supprimer_cle_trousseau(Trousseau& trousseau, const std::string& identifiant) {
    trousseau.supprimer(service_trousseau, compte_trousseau(identifiant));
}

void retirer_biometrie(const fs::path& dossier) {
    auto e = lire_coffre(dossier);
    // With no vault or no such field the file is left untouched rather than rewritten.
    if (!e || !e->biometrie) return;
    e->biometrie.reset();
    ecrire_coffre(dossier, *e);
}

void retirer_protection(const Coffre& coffre, const std::string& identifiant, ModeProtection mode) {
    try {
        // The code modes keep nothing outside coffre.json, so for them this does nothing.
        if (mode == ModeProtection::trousseau) supprimer_cle_trousseau(*coffre.trousseau, identifiant);
        if (mode == ModeProtection::fichier) effacer_fichier_sur(coffre.dossier / fichier_cle);
    } catch (const std::exception&) {
        // What stays behind only protects a key that has another protection now.
    }
}

const std::vector<fs::path>& fichiers_radio_personnels() {
    // foyer.json holds the household group's key: it is as personal as the rest.
    static const std::vector<fs::path> liste{"radio/groupe.json",        "radio/messages.jsonl",
                                             "radio/contacts.json",      "radio/objets.jsonl",
                                             "radio/transcriptions.jsonl", "radio/partage/transferts.json",
                                             "radio/foyer.json"};
    return liste;
}

void installer_cle(Coffre& coffre, const Cle32& cle, ModeProtection protection) {
    std::optional<std::string> avertissement;
    // The first failure ends the loop, leaving the later files unprocessed, but it does not stop
    // the installation: the vault still opens and the reason is kept as a warning.
    for (const fs::path& relatif : fichiers_radio_personnels()) {
        try {
            ch::chiffrer_fichier_en_place(coffre.dossier / relatif, cle);
        } catch (const std::exception& e) {
            avertissement = "Fichiers de la radio : " + texte_erreur(e);
            break;
        }
    }
    // Folders are registered before `cle` is set, so code that sees a loaded key finds them
    // registered already. The mutex is taken only for the final assignments, keeping file
    // encryption outside it.
    ch::enregistrer_dossier_protege(coffre.dossier, &cle);
    for (const fs::path& annexe : coffre.dossiers_annexes) ch::enregistrer_dossier_protege(annexe, &cle);
    std::lock_guard v(coffre.mutex);
    coffre.cle = cle;
    coffre.protection = protection;
    coffre.erreur.reset();
    coffre.avertissement_radio = avertissement;  // a later full success clears an old warning
}

void decharger_cle(Coffre& coffre, std::optional<std::string> message) {
    // Folders lose their key first, then the state does.
    ch::enregistrer_dossier_protege(coffre.dossier, nullptr);
    for (const fs::path& annexe : coffre.dossiers_annexes) ch::enregistrer_dossier_protege(annexe, nullptr);
    std::optional<ModeProtection> protection;
    try {
        // The protection is read again from disk so that a closed vault can still tell how it is
        // sealed. If the file is missing or unreadable the field becomes empty, and the caller's
        // message stands.
        if (auto e = lire_coffre(coffre.dossier)) protection = e->scelle.protection;
    } catch (const Erreur&) {
    }
    std::lock_guard v(coffre.mutex);
    coffre.cle.reset();  // Cle32 wipes itself
    coffre.protection = protection;
    coffre.erreur = std::move(message);
}

// Every path ends in installer_cle or decharger_cle, so the folder registrations and the shared
// state are set together whatever happens.
void ouvrir_coffre_au_demarrage(Coffre& coffre, bool code_defini) {
    std::optional<Enregistre> enregistre;
    try {
        enregistre = lire_coffre(coffre.dossier);
    } catch (const std::exception& e) {
        decharger_cle(coffre, texte_erreur(e));
        return;
    }
    if (!enregistre) {
        // A lock code exists but is not known yet. Creation waits for completer_au_deverrouillage,
        // which has the code to seal with; no message is stored, since nothing failed.
        if (code_defini) {
            decharger_cle(coffre, std::nullopt);
            return;
        }
        try {
            NouveauCoffre nouveau = creer_coffre(coffre, std::nullopt);
            installer_cle(coffre, nouveau.cle, nouveau.protection);
        } catch (const std::exception& e) {
            decharger_cle(coffre, texte_erreur(e));
        }
        return;
    }
    // Waiting for the code is a normal closed state, so no error is recorded here either.
    if (mode_code(enregistre->scelle.protection)) {
        decharger_cle(coffre, std::nullopt);
        return;
    }
    try {
        // Without a code only a codeless protection can succeed. If `scelle` fails and `precedent`
        // needs the code, both attempts fail and the error of `scelle` is stored.
        const Cle32 cle = ouvrir_enregistre(coffre, *enregistre, std::nullopt);
        installer_cle(coffre, cle, enregistre->scelle.protection);
    } catch (const std::exception& e) {
        decharger_cle(coffre, texte_erreur(e));
    }
}

void completer_au_deverrouillage(Coffre& coffre, const std::string& code, const std::function<void()>& recharger) {
    {
        // The lock covers only this test and is released before the slow work: installer_cle takes
        // the same non-recursive mutex and would deadlock if it were still held. A vault already
        // open returns without calling `recharger`.
        std::lock_guard v(coffre.mutex);
        if (coffre.cle) return;
    }
    try {
        std::optional<Cle32> cle;
        ModeProtection protection = ModeProtection::code;
        if (auto enregistre = lire_coffre(coffre.dossier)) {
            cle = ouvrir_enregistre(coffre, *enregistre, code);
            protection = enregistre->scelle.protection;
            // Re-sealing happens when a change was left unfinished or the key still opens without
            // a code. For a keychain vault, the key is read from the keychain, sealed under the
            // code and written to coffre.json, and only then is the keychain item removed. A plain
            // code vault with no `precedent` skips all this.
            if (enregistre->precedent || !mode_code(enregistre->scelle.protection)) {
                const Enregistre avant = *enregistre;
                Scelle nouveau = sceller_cle(coffre, avant.identifiant, *cle, code);
                protection = nouveau.protection;
                // The new record has no `precedent`, which marks the change as finished, and keeps
                // the version, identifier and `biometrie` of the old one.
                ecrire_coffre(coffre.dossier,
                              Enregistre{avant.version, avant.identifiant, nouveau, std::nullopt, avant.biometrie});
                // Only once the new sealing is on disk does the former protection go.
                retirer_protection(coffre, avant.identifiant, avant.scelle.protection);
                // An interrupted change can leave two former protections, so the older one is
                // dropped too.
                if (avant.precedent) retirer_protection(coffre, avant.identifiant, avant.precedent->protection);
            }
        } else {
            NouveauCoffre nouveau = creer_coffre(coffre, code);
            cle = nouveau.cle;
            protection = nouveau.protection;
        }
        installer_cle(coffre, *cle, protection);
    } catch (const std::exception& e) {
        // Only the error is set: `cle` stays empty, and the return skips `recharger`, which
        // expects a loaded key.
        std::lock_guard v(coffre.mutex);
        coffre.erreur = texte_erreur(e);
        return;
    }
    // Called with the mutex free, so it may use copie_cle, and outside the try, so what it throws
    // reaches the caller. The test matters because calling an empty std::function throws.
    if (recharger) recharger();
}

}  // namespace tarvik::app
