// The journal's listing, a record's history and this device's author.
#include <algorithm>
#include <variant>

#include "moteur/commun/erreur.h"
#include "moteur/journal/journal.h"

namespace tarvik::journal {

namespace {

using Parametre = std::variant<std::int64_t, std::string>;

// The conditions and their parameters in one ordered list, so that all the
// marks of one condition name that condition's own parameters.
class Conditions {
public:
    // `texte` numbers its marks from ?1 among its own parameters.
    void ajouter(std::string_view texte, std::vector<Parametre> parametres) {
        const std::size_t decalage = parametres_.size();
        std::string condition;
        for (std::size_t i = 0; i < texte.size(); ++i) {
            condition += texte[i];
            if (texte[i] != '?') continue;
            std::size_t k = 0;
            while (i + 1 < texte.size() && texte[i + 1] >= '0' && texte[i + 1] <= '9') k = k * 10 + (texte[++i] - '0');
            condition += std::to_string(decalage + k);
        }
        for (auto& p : parametres) parametres_.push_back(std::move(p));
        if (!sql_.empty()) sql_ += " AND ";
        sql_ += condition;
    }
    std::string clause() const { return sql_.empty() ? std::string() : " WHERE " + sql_; }
    void lier(base::Requete& r) const {
        for (std::size_t i = 0; i < parametres_.size(); ++i)
            std::visit([&](const auto& v) { r.lier(static_cast<int>(i + 1), v); }, parametres_[i]);
    }

private:
    std::string sql_;
    std::vector<Parametre> parametres_;
};

// Every mark names the place's one parameter. Referencing columns hold uids,
// so the place, objects and cellar lots are compared through their uids.
constexpr std::string_view condition_lieu =
    "((j.sujet = 'habitations' AND j.sujet_uid = (SELECT uid FROM synchro_lignes WHERE tab = 'habitations' AND rid = ?1))"
    " OR coalesce(json_extract(j.apres, '$.habitation_id'), json_extract(j.avant, '$.habitation_id'))"
    " = (SELECT uid FROM synchro_lignes WHERE tab = 'habitations' AND rid = ?1)"
    " OR (j.sujet IN ('objets_photos', 'objets_acces', 'voitures', 'voitures_releves')"
    " AND coalesce(json_extract(j.apres, '$.objet_id'), json_extract(j.avant, '$.objet_id')) IN"
    " (SELECT s.uid FROM synchro_lignes s JOIN objets o ON o.id = s.rid WHERE s.tab = 'objets' AND o.habitation_id = ?1))"
    " OR (j.sujet = 'cave_sorties'"
    " AND coalesce(json_extract(j.apres, '$.lot_id'), json_extract(j.avant, '$.lot_id')) IN"
    " (SELECT s.uid FROM synchro_lignes s JOIN cave_lots l ON l.id = s.rid WHERE s.tab = 'cave_lots' AND l.habitation_id = ?1)))";

nlohmann::ordered_json json_ou_nul(const base::Requete& r, int i) {
    if (r.type(i) != base::Requete::Type::texte) return nullptr;
    auto valeur = nlohmann::ordered_json::parse(r.texte(i), nullptr, false);
    return valeur.is_discarded() ? nlohmann::ordered_json(nullptr) : valeur;
}

}  // namespace

nlohmann::ordered_json lister_journal(base::Connexion& connexion, const FiltreJournal& filtre) {
    chainer_journal(connexion);
    const std::int64_t local = appareil_local(connexion);

    Conditions conditions;
    if (filtre.sujet) conditions.ajouter("j.sujet = ?1", {*filtre.sujet});
    if (filtre.sujet_uid) conditions.ajouter("j.sujet_uid = ?1", {*filtre.sujet_uid});
    if (filtre.habitation_id) conditions.ajouter(condition_lieu, {*filtre.habitation_id});
    if (filtre.depuis_ms) conditions.ajouter("j.le_ms >= ?1", {*filtre.depuis_ms});
    if (filtre.jusqu_ms) conditions.ajouter("j.le_ms <= ?1", {*filtre.jusqu_ms});
    if (filtre.avant_le_ms && filtre.avant_id)
        conditions.ajouter("(j.le_ms < ?1 OR (j.le_ms = ?1 AND j.id < ?2))", {*filtre.avant_le_ms, *filtre.avant_id});
    const std::int64_t limite = std::clamp<std::int64_t>(filtre.limite.value_or(limite_journal_max), 1, limite_journal_max);

    auto r = connexion.preparer(
        "SELECT j.id, j.le_ms, j.appareil, m.id, j.auteur_nom, j.sujet, j.sujet_uid, j.action, j.avant, j.apres, "
        "j.empreinte IS NOT NULL FROM journal j LEFT JOIN membres m ON m.id = j.auteur" +
        conditions.clause() + " ORDER BY j.le_ms DESC, j.id DESC LIMIT " + std::to_string(limite));
    conditions.lier(r);
    nlohmann::ordered_json liste = nlohmann::ordered_json::array();
    while (r.pas()) {
        nlohmann::ordered_json e;
        e["id"] = r.entier(0);
        e["le_ms"] = r.entier(1);
        e["appareil"] = r.entier(2);
        e["local"] = r.entier(2) == local;
        e["auteur"] = r.est_nul(3) ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(r.entier(3));
        e["auteur_nom"] = r.texte(4);
        e["sujet"] = r.texte(5);
        e["sujet_uid"] = r.est_nul(6) ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(r.texte(6));
        e["action"] = r.texte(7);
        e["avant"] = json_ou_nul(r, 8);
        e["apres"] = json_ou_nul(r, 9);
        e["scellee"] = r.entier(10) != 0;
        liste.push_back(std::move(e));
    }
    return liste;
}

nlohmann::ordered_json historique_journal(base::Connexion& connexion, std::string_view table, std::int64_t id) {
    std::string uid;
    {
        auto r = connexion.preparer("SELECT uid FROM synchro_lignes WHERE tab = ?1 AND rid = ?2");
        r.lier(1, table).lier(2, id);
        if (!r.pas()) return nlohmann::ordered_json::array();
        uid = r.texte(0);
    }
    FiltreJournal filtre;
    filtre.sujet = std::string(table);
    filtre.sujet_uid = uid;
    return lister_journal(connexion, filtre);
}

std::optional<std::int64_t> auteur_journal(base::Connexion& connexion) {
    auto r = connexion.preparer("SELECT m.id FROM journal_etat e JOIN membres m ON m.id = e.auteur");
    if (!r.pas()) return std::nullopt;
    return r.entier(0);
}

void definir_auteur_journal(base::Connexion& connexion, std::optional<std::int64_t> membre_id) {
    auto maj = connexion.preparer("UPDATE journal_etat SET auteur = ?1");
    if (membre_id) {
        auto existe = connexion.preparer("SELECT EXISTS (SELECT 1 FROM membres WHERE id = ?1)");
        existe.lier(1, *membre_id);
        existe.pas();
        if (existe.entier(0) == 0)
            throw message_bilingue("membre introuvable : " + std::to_string(*membre_id),
                                   "household member not found: " + std::to_string(*membre_id));
        maj.lier(1, *membre_id);
    } else {
        maj.lier_nul(1);
    }
    maj.pas();
}

}  // namespace tarvik::journal
