// Sealing and verification of the journal's per-device hash chains.

#include <algorithm>

#include "moteur/commun/erreur.h"
#include "moteur/commun/sha256.h"
#include "moteur/journal/journal.h"

namespace tarvik::journal {

namespace {

using base::Requete;

constexpr std::string_view colonnes_chaine =
    "id, rang, le_ms, appareil, auteur_nom, sujet, sujet_uid, action, avant, apres, empreinte";

// Rows sealed per committed batch: one commit per row made a large backlog
// cost thousands of commits, one transaction for all of it would lose the
// whole backlog's sealing to an interruption.
constexpr std::size_t lot_scellement = 2000;

Erreur colonne_invalide(std::string_view colonne, std::string_view attendu) {
    return Erreur("journal : colonne " + std::string(colonne) + " invalide (" + std::string(attendu) + " attendu)",
                  "journal: invalid column " + std::string(colonne) + " (" + std::string(attendu) + " expected)");
}

std::int64_t entier_requis(const Requete& r, int i, std::string_view nom) {
    if (r.type(i) != Requete::Type::entier) throw colonne_invalide(nom, "entier");
    return r.entier(i);
}

std::optional<std::int64_t> entier_optionnel(const Requete& r, int i, std::string_view nom) {
    if (r.type(i) == Requete::Type::nul) return std::nullopt;
    return entier_requis(r, i, nom);
}

std::string texte_requis(const Requete& r, int i, std::string_view nom) {
    if (r.type(i) != Requete::Type::texte) throw colonne_invalide(nom, "texte");
    return r.texte(i);
}

std::optional<std::string> texte_optionnel(const Requete& r, int i, std::string_view nom) {
    if (r.type(i) == Requete::Type::nul) return std::nullopt;
    return texte_requis(r, i, nom);
}

EntreeChaine lire_entree(const Requete& r) {
    EntreeChaine e;
    e.id = entier_requis(r, 0, "id");
    e.rang = entier_optionnel(r, 1, "rang");
    e.le_ms = entier_requis(r, 2, "le_ms");
    e.appareil = entier_requis(r, 3, "appareil");
    e.auteur_nom = texte_requis(r, 4, "auteur_nom");
    e.sujet = texte_requis(r, 5, "sujet");
    e.sujet_uid = texte_optionnel(r, 6, "sujet_uid");
    e.action = texte_requis(r, 7, "action");
    e.avant = texte_optionnel(r, 8, "avant");
    e.apres = texte_optionnel(r, 9, "apres");
    e.empreinte = texte_optionnel(r, 10, "empreinte");
    return e;
}

std::vector<EntreeChaine> lire_entrees(Requete r) {
    std::vector<EntreeChaine> entrees;
    while (r.pas()) entrees.push_back(lire_entree(r));
    return entrees;
}

}  // namespace

std::int64_t appareil_local(base::Connexion& connexion) {
    auto r = connexion.preparer("SELECT appareil FROM synchro_horloge");
    if (!r.pas())
        throw Erreur("numéro de cet appareil introuvable (horloge de synchronisation vide)",
                     "this device's number is missing (empty sync clock)");
    return entier_requis(r, 0, "appareil");
}

std::string empreinte_journal(std::int64_t rang, std::string_view precedente, const EntreeChaine& entree) {
    static constexpr char separateur = 0x1F;
    static constexpr std::string_view nul("\0", 1);
    Sha256 h;
    const auto partie = [&](std::string_view octets) {
        h.ajouter(std::string_view(&separateur, 1));
        h.ajouter(octets);
    };
    const auto optionnelle = [&](const std::optional<std::string>& t) { partie(t ? std::string_view(*t) : nul); };
    h.ajouter(ETIQUETTE_CHAINE_JOURNAL);
    partie(std::to_string(rang));
    partie(precedente);
    partie(std::to_string(entree.le_ms));
    partie(std::to_string(entree.appareil));
    partie(entree.auteur_nom);
    partie(entree.sujet);
    optionnelle(entree.sujet_uid);
    partie(entree.action);
    optionnelle(entree.avant);
    optionnelle(entree.apres);
    return h.hexadecimal();
}

std::int64_t chainer_journal(base::Connexion& connexion) {
    const std::int64_t appareil = appareil_local(connexion);
    std::int64_t rang = 0;
    std::string precedente;
    {
        auto r = connexion.preparer(
            "SELECT rang, empreinte FROM journal WHERE appareil = ?1 AND rang IS NOT NULL ORDER BY rang DESC LIMIT 1");
        r.lier(1, appareil);
        if (r.pas()) {
            rang = entier_requis(r, 0, "rang");
            precedente = texte_requis(r, 1, "empreinte");
        }
    }
    auto a_sceller = connexion.preparer("SELECT " + std::string(colonnes_chaine) +
                                        " FROM journal WHERE appareil = ?1 AND empreinte IS NULL ORDER BY id");
    a_sceller.lier(1, appareil);
    const auto entrees = lire_entrees(std::move(a_sceller));

    auto sceller = connexion.preparer("UPDATE journal SET rang = ?1, empreinte = ?2 WHERE id = ?3");
    std::int64_t scellees = 0;
    for (std::size_t debut = 0; debut < entrees.size(); debut += lot_scellement) {
        base::Transaction lot(connexion);
        const std::size_t fin = std::min(entrees.size(), debut + lot_scellement);
        for (std::size_t i = debut; i < fin; ++i) {
            const std::int64_t suivant = rang + 1;
            std::string empreinte = empreinte_journal(suivant, precedente, entrees[i]);
            try {
                sceller.reinitialiser();
                sceller.lier(1, suivant).lier(2, empreinte).lier(3, entrees[i].id).pas();
            } catch (...) {
                // The rows sealed before the failing one stay sealed.
                try {
                    lot.valider();
                } catch (...) {
                }
                throw;
            }
            rang = suivant;
            precedente = std::move(empreinte);
            ++scellees;
        }
        lot.valider();
    }
    return scellees;
}

VerificationJournal verifier_chaines(base::Connexion& connexion) {
    VerificationJournal v;
    {
        auto r = connexion.preparer(
            "SELECT count(*), coalesce(sum(empreinte IS NULL), 0) FROM journal");
        r.pas();
        v.entrees = r.entier(0);
        v.non_scellees = r.entier(1);
    }
    const std::int64_t local = appareil_local(connexion);
    const auto lignes = lire_entrees(connexion.preparer(
        "SELECT " + std::string(colonnes_chaine) + " FROM journal WHERE rang IS NOT NULL ORDER BY appareil, rang"));

    std::optional<std::string> precedente;
    for (const auto& e : lignes) {
        if (v.chaines.empty() || v.chaines.back().appareil != e.appareil) {
            v.chaines.push_back({e.appareil, e.appareil == local, 0, 0, 0, std::nullopt});
            precedente = std::string();
        }
        auto& c = v.chaines.back();
        const std::int64_t r = e.rang.value_or(0);
        const auto rompre = [&] {
            if (!c.rompue_au_rang) c.rompue_au_rang = r;
        };
        if (r <= c.dernier_rang) {
            rompre();  // a repeated rank could copy a stored fingerprint and never be checked
        } else if (r > c.dernier_rang + 1) {
            c.manquantes += r - c.dernier_rang - 1;
            if (c.local) rompre();  // this device's rows never arrive late
        } else if (precedente && empreinte_journal(r, *precedente, e) != e.empreinte) {
            rompre();
        }
        ++c.entrees;
        c.dernier_rang = std::max(c.dernier_rang, r);
        precedente = e.empreinte;
    }
    v.intact = std::none_of(v.chaines.begin(), v.chaines.end(), [](const ChaineJournal& c) { return c.rompue_au_rang; });
    return v;
}

nlohmann::ordered_json verification_en_json(const VerificationJournal& v) {
    nlohmann::ordered_json chaines = nlohmann::ordered_json::array();
    for (const auto& c : v.chaines) {
        nlohmann::ordered_json j;
        j["appareil"] = c.appareil;
        j["local"] = c.local;
        j["entrees"] = c.entrees;
        j["dernier_rang"] = c.dernier_rang;
        j["manquantes"] = c.manquantes;
        j["rompue_au_rang"] = c.rompue_au_rang ? nlohmann::ordered_json(*c.rompue_au_rang) : nullptr;
        chaines.push_back(std::move(j));
    }
    nlohmann::ordered_json j;
    j["entrees"] = v.entrees;
    j["non_scellees"] = v.non_scellees;
    j["chaines"] = std::move(chaines);
    j["intact"] = v.intact;
    return j;
}

}  // namespace tarvik::journal
