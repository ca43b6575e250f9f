// Commands of the app lock: its status, the lock and duress codes, the
// unlock, and the biometric commands (no recognition exists on this system:
// they always send the user to the lock code).
#include <nlohmann/json.hpp>

#include "app/coffre/coffre.h"
#include "app/coffre/foyer_coffre.h"
#include "app/commandes/toutes.h"
#include "app/effacement/effacement.h"
#include "app/verrou/verrou.h"
#include "moteur/commun/erreur.h"
#include "moteur/commun/texte.h"

namespace tarvik::app {

namespace {

using nlohmann::ordered_json;

constexpr std::size_t longueur_min_bureau = 8;
constexpr std::size_t longueur_min = 4;
constexpr std::size_t longueur_max = 64;

void verifier_longueur(const std::string& code_rogne) {
    const std::size_t n = nombre_caracteres(code_rogne);
    if (n < longueur_min) throw Erreur("Le code doit compter au moins 4 caractères.");
    if (n > longueur_max) throw Erreur("Le code ne doit pas dépasser 64 caractères.");
}

// Whether `code` opens the vault file as it lies on disk (used while the
// lock record is damaged and the vault is sealed by the code).
bool ouvre_le_coffre(const Coffre& coffre, const std::string& code) {
    try {
        auto e = lire_coffre(coffre.dossier);
        if (!e) return false;
        ouvrir_enregistre(coffre, *e, code);
        return true;
    } catch (const Erreur&) {
        return false;
    }
}

// The attempt of a code command, under the held mutex: a refusal stores the
// record at once and fails with the wrong-code sentence.
void exiger_code_actuel(Verrou& verrou, const Coffre& coffre, const std::string& actuel) {
    const Essai essai = tenter_code(verrou, rogner_blancs(actuel),
                                    [&](const std::string& c) { return ouvre_le_coffre(coffre, c); });
    if (essai.reussi) return;
    ecrire_verrou(verrou.chemin, verrou.enregistrement);
    throw Erreur(code_incorrect(essai.attente_s));
}

ordered_json issue(const char* nom) {
    ordered_json j;
    j["issue"] = nom;
    return j;
}

// Changing the lock code touches coffre.json and verrou.json; it runs in
// three writes so that a crash at any point leaves a vault that opens with
// the code the lock record holds. The current code is checked before the
// key is sealed under the new one.
void definir_code_verrou(Verrou& verrou, Coffre& coffre, const std::optional<std::string>& actuel,
                         const std::string& nouveau) {
    const std::string t = rogner_blancs(nouveau);
    verifier_longueur(t);
    const std::optional<Cle32> cle = coffre.copie_cle();  // the vault's lock is never held with the lock's
    std::unique_lock garde(verrou.mutex);
    const bool code_defini = verrou.code_exige();
    if (code_defini) exiger_code_actuel(verrou, coffre, actuel.value_or(""));
    if (verifier_code(t, verrou.enregistrement.contrainte))
        throw Erreur("Le code de verrouillage doit être différent du code de contrainte.");

    // Phase 1: the vault file gets the new sealing, the former one kept as `precedent`.
    std::optional<Enregistre> avant;
    std::optional<Scelle> nouveau_scelle;
    if (cle) {
        avant = lire_coffre(coffre.dossier);
        if (avant) {
            nouveau_scelle = sceller_cle(coffre, avant->identifiant, *cle, nouveau);
            ecrire_coffre(coffre.dossier, Enregistre{avant->version, avant->identifiant, *nouveau_scelle, avant->scelle,
                                                     avant->biometrie});
        }
    }
    // Phase 2: the lock record gets the new code; a failure puts the vault file back.
    try {
        EnregistrementVerrou copie = verrou.enregistrement;
        copie.code = hacher_code(t);
        ecrire_verrou(verrou.chemin, copie);
        verrou.enregistrement = std::move(copie);
        verrou.garant = Garant::enregistrement;
    } catch (...) {
        if (avant) {
            try {
                ecrire_coffre(coffre.dossier, *avant);
            } catch (const Erreur&) {
            }
        }
        throw;
    }
    garde.unlock();
    if (!avant) return;
    // Phase 3: drop `precedent`, then what the former protection kept outside the file.
    auto e = lire_coffre(coffre.dossier);
    if (!e) throw Erreur("coffre disparu pendant le changement de code");
    e->precedent.reset();
    ecrire_coffre(coffre.dossier, *e);
    if (!mode_code(avant->scelle.protection)) retirer_protection(coffre, avant->identifiant, avant->scelle.protection);
    std::lock_guard v(coffre.mutex);
    coffre.protection = nouveau_scelle->protection;
}

void definir_code_contrainte(Verrou& verrou, const Coffre& coffre, const std::string& actuel,
                             const std::optional<std::string>& contrainte) {
    std::optional<std::string> c;
    if (contrainte) {
        c = rogner_blancs(*contrainte);
        if (c->empty()) c.reset();
    }
    if (c) verifier_longueur(*c);
    std::lock_guard garde(verrou.mutex);
    if (!verrou.code_exige()) throw Erreur("Définissez d'abord un code de verrouillage.");
    exiger_code_actuel(verrou, coffre, actuel);
    EnregistrementVerrou copie = verrou.enregistrement;
    if (c) {
        if (verifier_code(*c, copie.code))
            throw Erreur("Le code de contrainte doit être différent du code de verrouillage.");
        copie.contrainte = hacher_code(*c);
    } else {
        copie.contrainte.reset();
    }
    ecrire_verrou(verrou.chemin, copie);
    verrou.enregistrement = std::move(copie);
}

ordered_json deverrouiller(const Etats& etats, PontInterface* pont, const std::string& code) {
    auto verrou = etats.obtenir<Verrou>("verrou", "deverrouiller");
    auto coffre = etats.obtenir<Coffre>("coffre", "deverrouiller");
    std::unique_lock garde(verrou->mutex);
    const std::string t = rogner_blancs(code);
    if (verifier_code(t, verrou->enregistrement.contrainte)) {
        garde.unlock();
        effacer_donnees(etats);  // its report is not shown on this road
        return issue("efface");
    }
    if (!verrou->code_exige()) {
        verrou->session_ouverte = true;
        return issue("ouvert");
    }
    const Essai essai = tenter_code(*verrou, t, [&](const std::string& c) { return ouvre_le_coffre(*coffre, c); });
    ecrire_verrou(verrou->chemin, verrou->enregistrement);
    if (!essai.reussi) {
        ordered_json j = issue("refuse");
        j["attente_s"] = essai.attente_s;
        return j;
    }
    verrou->session_ouverte = true;
    garde.unlock();
    completer_au_deverrouillage(*coffre, code, [&] { recharger_apres_ouverture(etats, pont); });
    return issue("ouvert");
}

ordered_json etat_biometrie(const Coffre& coffre) {
    bool active = false;
    try {
        if (auto e = lire_coffre(coffre.dossier)) active = e->biometrie && mode_code(e->scelle.protection);
    } catch (const Erreur&) {
    }
    ordered_json j;
    j["type"] = nullptr;
    j["active"] = active;
    j["permise"] = false;
    return j;
}

void activer_biometrie(Verrou& verrou, const Coffre& coffre, bool actif, const std::optional<std::string>& code) {
    if (!actif) {
        retirer_biometrie(coffre.dossier);
        return;
    }
    {
        std::lock_guard garde(verrou.mutex);
        if (!verrou.code_exige()) throw Erreur("Définissez d'abord un code de verrouillage.");
        exiger_code_actuel(verrou, coffre, code.value_or(""));
        ecrire_verrou(verrou.chemin, verrou.enregistrement);
    }
    if (!coffre.copie_cle()) throw Erreur("Déverrouillez d'abord Tarvik.");
    auto e = lire_coffre(coffre.dossier);
    if (!e) throw Erreur("Coffre absent.");
    if (mode_code(e->scelle.protection)) throw Erreur("Pas de déverrouillage par Face ID ou Touch ID sur ce système.");
    throw Erreur("Définissez d'abord un code de verrouillage.");
}

ordered_json deverrouiller_biometrie(Verrou& verrou, const Coffre& coffre) {
    auto code = [](const std::string& raison) {
        ordered_json j = issue("code");
        j["raison"] = raison;
        return j;
    };
    {
        std::lock_guard garde(verrou.mutex);
        if (!verrou.enregistrement.code || verrou.enregistrement.echecs_biometrie >= 3)
            return code("Après trois échecs de reconnaissance, saisissez le code.");
    }
    try {
        lire_coffre(coffre.dossier);
    } catch (const std::exception& e) {
        return code(texte_erreur(e));
    }
    try {
        retirer_biometrie(coffre.dossier);
    } catch (const Erreur&) {
    }
    return code("Les visages ou empreintes enregistrés ont changé : saisissez le code, puis réactivez la "
                "reconnaissance dans les réglages de sécurité.");
}

}  // namespace

void enregistrer_commandes_verrou(RegistreCommandes& registre) {
    registre.enregistrer("etat_verrou", Mode::synchrone, [](const ContexteCommande& c) -> Resultat {
        const EtatVerrou e = lire_etat_verrou(*c.etat<Verrou>("verrou"));
        ordered_json j;
        j["actif"] = e.actif;
        j["contrainte"] = e.contrainte;
        j["attente_s"] = e.attente_s;
        j["probleme"] = e.probleme ? ordered_json(*e.probleme) : ordered_json(nullptr);
        return j;
    });
    registre.enregistrer("definir_code_verrou", Mode::asynchrone, [](const ContexteCommande& c) -> Resultat {
        const auto actuel = c.arguments.optionnel<std::string>("actuel");
        const auto nouveau = c.arguments.requis<std::string>("nouveau");
        if (nombre_caracteres(rogner_blancs(nouveau)) < longueur_min_bureau)
            throw Erreur("Sur ordinateur, le code doit compter au moins 8 caractères.");
        definir_code_verrou(*c.etat<Verrou>("verrou"), *c.etat<Coffre>("coffre"), actuel, nouveau);
        return nlohmann::json(nullptr);
    });
    registre.enregistrer("definir_code_contrainte", Mode::asynchrone, [](const ContexteCommande& c) -> Resultat {
        const auto actuel = c.arguments.requis<std::string>("actuel");
        const auto contrainte = c.arguments.optionnel<std::string>("contrainte");
        definir_code_contrainte(*c.etat<Verrou>("verrou"), *c.etat<Coffre>("coffre"), actuel, contrainte);
        return nlohmann::json(nullptr);
    });
    registre.enregistrer("retirer_code_verrou", Mode::asynchrone, [](const ContexteCommande&) -> Resultat {
        throw Erreur("Sur ordinateur, le code est obligatoire : sans lui, les données ne s'ouvriraient que sur "
                     "cette machine.");
    });
    registre.enregistrer("deverrouiller", Mode::asynchrone, [](const ContexteCommande& c) -> Resultat {
        return deverrouiller(c.etats, c.pont.get(), c.arguments.requis<std::string>("code"));
    });
    registre.enregistrer("etat_biometrie", Mode::asynchrone, [](const ContexteCommande& c) -> Resultat {
        return etat_biometrie(*c.etat<Coffre>("coffre"));
    });
    registre.enregistrer("activer_biometrie", Mode::asynchrone, [](const ContexteCommande& c) -> Resultat {
        const bool actif = c.arguments.requis<bool>("actif");
        const auto code = c.arguments.optionnel<std::string>("code");
        activer_biometrie(*c.etat<Verrou>("verrou"), *c.etat<Coffre>("coffre"), actif, code);
        return nlohmann::json(nullptr);
    });
    registre.enregistrer("deverrouiller_biometrie", Mode::asynchrone, [](const ContexteCommande& c) -> Resultat {
        return deverrouiller_biometrie(*c.etat<Verrou>("verrou"), *c.etat<Coffre>("coffre"));
    });
}

}  // namespace tarvik::app
