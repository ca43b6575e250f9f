#include "moteur/notifications/magasin.h"

#include <algorithm>
#include <array>
#include <numeric>

#include "moteur/commun/erreur.h"
#include "moteur/commun/texte.h"

namespace tarvik::notifications {

namespace {

using base::Connexion;
using base::Requete;

// The interface's pages a reminder may open. Both "checklist" and
// "checklists" are taken: the interface's checklist page has gone by both
// names, and refusing the one it sends would lose the user's reminder.
constexpr std::array<std::string_view, 18> pages_rappel{
    "accueil",    "foyer",      "carte",      "carnet",     "boutique",   "situation",
    "consignes",  "assistant",  "checklist",  "checklists", "inventaire", "planscrise",
    "messagerie", "ressources", "parametres", "calculateurs", "planfamilial", "bibliotheque"};

constexpr int pas_maximum = 500;

void lier_optionnel(Requete& r, int indice, const std::optional<std::string>& texte) {
    if (texte) r.lier(indice, *texte);
    else r.lier_nul(indice);
}

// Log rows read back leniently: a mode other than "operations" is
// preparation, a priority other than critique or attention is info.
ModeNotification mode_lu(const std::string& texte) {
    return texte == "operations" ? ModeNotification::operations : ModeNotification::preparation;
}
PrioriteNotification priorite_journal_lue(const std::string& texte) {
    if (texte == "critique") return PrioriteNotification::critique;
    if (texte == "attention") return PrioriteNotification::attention;
    return PrioriteNotification::info;
}
// Reminders default to attention instead.
PrioriteNotification priorite_rappel_lue(const std::string& texte) {
    if (texte == "critique") return PrioriteNotification::critique;
    if (texte == "info") return PrioriteNotification::info;
    return PrioriteNotification::attention;
}

std::string texte_sql(Connexion& connexion, std::string_view sql, std::optional<std::string_view> a = std::nullopt,
                      std::optional<std::string_view> b = std::nullopt) {
    Requete r = connexion.preparer(sql);
    if (a) r.lier(1, *a);
    if (b) r.lier(2, *b);
    if (!r.pas() || r.est_nul(0)) return {};
    return r.texte(0);
}

std::optional<std::string> rogne_ou_rien(const std::optional<std::string>& texte) {
    if (!texte) return std::nullopt;
    std::string rogne = rogner_blancs(*texte);
    if (rogne.empty()) return std::nullopt;
    return rogne;
}

Erreur rappel_introuvable(std::int64_t id) { return Erreur("rappel introuvable : " + std::to_string(id)); }

}  // namespace

std::int64_t minutes_de_report(std::int64_t minutes) { return std::clamp<std::int64_t>(minutes, 5, 43200); }

std::int64_t limite_journal(std::uint64_t limite) {
    // Any count above the log's size answers the whole log.
    return static_cast<std::int64_t>(std::clamp<std::uint64_t>(limite, 1, taille_journal));
}

std::int64_t intervalle_borne(std::int64_t intervalle) { return std::clamp<std::int64_t>(intervalle, 1, 365); }

std::map<std::string, EtatNotification> lire_etats_notifications(Connexion& connexion) {
    Requete r = connexion.preparer(
        "SELECT cle, empreinte, acquittee_le, "
        "CASE WHEN reportee_jusquau > datetime('now') THEN reportee_jusquau ELSE NULL END "
        "FROM notifications_etats");
    std::map<std::string, EtatNotification> etats;
    while (r.pas()) etats[r.texte(0)] = {r.texte(1), r.texte_ou_rien(2), r.texte_ou_rien(3)};
    return etats;
}

EtatApplique etat_applique(const std::map<std::string, EtatNotification>& etats, const std::string& cle,
                           const std::string& empreinte) {
    auto it = etats.find(cle);
    if (it == etats.end() || it->second.empreinte != empreinte) return {};
    return {it->second.acquittee_le.has_value(), it->second.reportee_jusquau};
}

void journaliser_notification(Connexion& connexion, ModeNotification mode, PrioriteNotification priorite,
                              std::string_view categorie, std::string_view cle, std::string_view titre,
                              std::string_view detail, std::string_view statut) {
    if (statut != "acquittee" && statut != "reportee")
        throw Erreur("statut de notification inconnu : " + std::string(statut));
    base::Transaction transaction(connexion);
    connexion
        .preparer("INSERT INTO notifications_journal (mode, priorite, categorie, cle, titre, detail, statut) "
                  "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)")
        .lier(1, nom_mode(mode))
        .lier(2, nom_priorite(priorite))
        .lier(3, categorie)
        .lier(4, cle)
        .lier(5, titre)
        .lier(6, detail)
        .lier(7, statut)
        .pas();
    connexion
        .preparer("DELETE FROM notifications_journal WHERE id NOT IN "
                  "(SELECT id FROM notifications_journal ORDER BY le DESC, id DESC LIMIT ?1)")
        .lier(1, taille_journal)
        .pas();
    transaction.valider();
}

void acquitter_alerte(Connexion& connexion, const AcquittementNotification& item) {
    base::Transaction transaction(connexion);
    connexion
        .preparer("INSERT INTO notifications_etats (cle, empreinte, acquittee_le, reportee_jusquau) "
                  "VALUES (?1, ?2, datetime('now'), NULL) ON CONFLICT (cle) DO UPDATE SET "
                  "empreinte = excluded.empreinte, acquittee_le = excluded.acquittee_le, reportee_jusquau = NULL")
        .lier(1, item.cle)
        .lier(2, item.empreinte)
        .pas();
    journaliser_notification(connexion, item.mode, item.priorite, item.categorie, item.cle, item.titre, item.detail,
                             "acquittee");
    transaction.valider();
}

std::string reporter_alerte(Connexion& connexion, const AcquittementNotification& item, std::int64_t minutes) {
    base::Transaction transaction(connexion);
    const std::string fin =
        texte_sql(connexion, "SELECT datetime('now', ?1)", "+" + std::to_string(minutes_de_report(minutes)) + " minutes");
    connexion
        .preparer("INSERT INTO notifications_etats (cle, empreinte, acquittee_le, reportee_jusquau) "
                  "VALUES (?1, ?2, NULL, ?3) ON CONFLICT (cle) DO UPDATE SET "
                  "empreinte = excluded.empreinte, acquittee_le = NULL, reportee_jusquau = excluded.reportee_jusquau")
        .lier(1, item.cle)
        .lier(2, item.empreinte)
        .lier(3, fin)
        .pas();
    journaliser_notification(connexion, item.mode, item.priorite, item.categorie, item.cle, item.titre, item.detail,
                             "reportee");
    transaction.valider();
    return fin;
}

void effacer_etat_notification(Connexion& connexion, std::string_view cle) {
    connexion.preparer("DELETE FROM notifications_etats WHERE cle = ?1").lier(1, cle).pas();
}

std::vector<EntreeJournalNotification> lire_journal(Connexion& connexion, std::uint64_t limite) {
    Requete r = connexion.preparer(
        "SELECT id, le, mode, priorite, categorie, cle, titre, detail, statut FROM notifications_journal "
        "ORDER BY le DESC, id DESC LIMIT ?1");
    r.lier(1, limite_journal(limite));
    std::vector<EntreeJournalNotification> lignes;
    while (r.pas())
        lignes.push_back({r.entier(0), r.texte(1), mode_lu(r.texte(2)), priorite_journal_lue(r.texte(3)), r.texte(4),
                          r.texte(5), r.texte(6), r.texte(7), r.texte(8)});
    return lignes;
}

void effacer_journal(Connexion& connexion) { connexion.executer("DELETE FROM notifications_journal"); }

namespace {

// The reminders as last read, each due time kept as a Julian day: a board
// refresh that changed none of them reads only the clock.
struct RappelsGardes {
    std::uint64_t modifications = 0;
    std::int64_t version_donnees = 0;
    std::int64_t version_schema = 0;
    bool lus = false;
    std::vector<RappelNotification> rappels;
    std::vector<double> echeances_jj;
};

// What CAST(round((echeance - maintenant) * 86400) AS INTEGER) gives in SQL:
// its round() adds a half away from zero and truncates.
std::int64_t secondes_jusqua(double echeance_jj, double maintenant_jj) {
    const double r = (echeance_jj - maintenant_jj) * 86400;
    if (r < -4503599627370496.0 || r > 4503599627370496.0) return static_cast<std::int64_t>(r);
    return static_cast<std::int64_t>(r + (r < 0 ? -0.5 : 0.5));
}

// The reminders in their listing order (active first, then by due time and
// id), each with its due time as a Julian day, none when it does not read.
struct RappelsLus {
    std::vector<RappelNotification> rappels;
    std::vector<std::optional<double>> echeances_jj;
};

RappelNotification rappel_lu(Requete& r) {
    RappelNotification rappel;
    rappel.id = r.entier(0);
    rappel.mode = mode_lu(r.texte(1));
    rappel.priorite = priorite_rappel_lue(r.texte(2));
    rappel.titre = r.texte(3);
    rappel.detail = r.texte(4);
    rappel.echeance = r.texte(5);
    rappel.recurrence = recurrence_depuis_texte(r.texte(6)).value_or(Recurrence::aucune);
    rappel.intervalle = r.entier(7);
    rappel.page = r.texte_ou_rien(8);
    rappel.onglet = r.texte_ou_rien(9);
    rappel.actif = r.entier(10) != 0;
    rappel.cree_le = r.texte(11);
    rappel.dernier_declenchement = r.texte_ou_rien(12);
    return rappel;
}

RappelsLus lire_rappels(Connexion& connexion) {
    constexpr std::string_view lecture =
        "SELECT id, mode, priorite, titre, detail, echeance, recurrence, intervalle, page, onglet, actif, cree_le, "
        "dernier_declenchement, julianday(echeance) FROM notifications_rappels";
    // Sorted here: SQLite sorting the whole rows costs several times their
    // read. Its order compares integers as numbers and texts as bytes, as
    // below; a row holding other types is left to SQLite.
    RappelsLus lus;
    const auto lire = [&lus](Requete& r) {
        lus.rappels.push_back(rappel_lu(r));
        lus.echeances_jj.push_back(r.reel_ou_rien(13));
    };
    // The stored flag, not the flag as read: SQLite orders 2 before 1, and 0 before -1.
    std::vector<std::int64_t> actifs;
    bool classables = true;
    auto r = connexion.preparer(lecture);
    while (r.pas()) {
        // Types asked before any value is read: reading may convert them.
        classables = classables && r.type(10) == Requete::Type::entier && r.type(5) == Requete::Type::texte;
        lire(r);
        actifs.push_back(r.entier(10));
    }
    if (!classables) {
        lus = {};
        auto t = connexion.preparer(std::string(lecture) + " ORDER BY actif DESC, echeance ASC, id ASC");
        while (t.pas()) lire(t);
        return lus;
    }
    std::vector<std::size_t> ordre(lus.rappels.size());
    std::iota(ordre.begin(), ordre.end(), std::size_t{0});
    std::sort(ordre.begin(), ordre.end(), [&](std::size_t i, std::size_t j) {
        if (actifs[i] != actifs[j]) return actifs[i] > actifs[j];
        const auto &a = lus.rappels[i], &b = lus.rappels[j];
        if (const auto c = a.echeance.compare(b.echeance)) return c < 0;
        return *a.id < *b.id;
    });
    RappelsLus tries;
    tries.rappels.reserve(ordre.size());
    tries.echeances_jj.reserve(ordre.size());
    for (const auto i : ordre) {
        tries.rappels.push_back(std::move(lus.rappels[i]));
        tries.echeances_jj.push_back(lus.echeances_jj[i]);
    }
    return tries;
}

}  // namespace

std::vector<RappelNotification> lister_rappels(Connexion& connexion) {
    auto& garde = connexion.memoire<RappelsGardes>();
    const auto modifications = connexion.modifications("notifications_rappels");
    const auto version_donnees = connexion.version_donnees();
    const auto version_schema = connexion.version_schema();
    if (!garde.lus || garde.modifications != modifications || garde.version_donnees != version_donnees ||
        garde.version_schema != version_schema) {
        garde.lus = false;
        garde.rappels.clear();
        garde.echeances_jj.clear();
        auto lus = lire_rappels(connexion);
        for (std::size_t i = 0; i < lus.rappels.size(); ++i)
            if (!lus.echeances_jj[i])
                throw Erreur("rappel " + std::to_string(*lus.rappels[i].id) + " : échéance illisible (" +
                             lus.rappels[i].echeance + ")");
        garde.rappels = std::move(lus.rappels);
        for (const auto jj : lus.echeances_jj) garde.echeances_jj.push_back(*jj);
        // Rows read inside a transaction may be rolled back unseen by the count.
        garde.lus = !connexion.en_transaction();
        garde.modifications = modifications;
        garde.version_donnees = version_donnees;
        garde.version_schema = version_schema;
    }
    auto maintenant = connexion.preparer("SELECT julianday('now')");
    maintenant.pas();
    const double maintenant_jj = maintenant.reel(0);
    auto rappels = garde.rappels;
    for (std::size_t i = 0; i < rappels.size(); ++i) rappels[i].dans_s = secondes_jusqua(garde.echeances_jj[i], maintenant_jj);
    if (!garde.lus) {
        garde.rappels.clear();
        garde.echeances_jj.clear();
    }
    return rappels;
}

std::int64_t enregistrer_rappel(Connexion& connexion, RappelNotification rappel) {
    rappel.titre = rogner_blancs(rappel.titre);
    if (rappel.titre.empty()) throw message_bilingue("Donnez un titre au rappel.", "Give the reminder a title.");
    if (nombre_caracteres(rappel.titre) > 140)
        throw message_bilingue("Le titre du rappel est trop long (140 caractères max).",
                               "Reminder title is too long (140 characters max).");
    rappel.detail = rogner_blancs(rappel.detail);

    const std::string tape = rogner_blancs(rappel.echeance);
    std::string echeance = tape;
    std::replace(echeance.begin(), echeance.end(), 'T', ' ');
    rappel.echeance = texte_sql(connexion, "SELECT datetime(?1)", echeance);
    if (rappel.echeance.empty()) {
        const std::string cite = extrait_pour_message(tape, 60);
        throw message_bilingue("Date ou heure invalide : " + cite, "Invalid date or time: " + cite);
    }
    rappel.intervalle = intervalle_borne(rappel.intervalle);
    rappel.page = rogne_ou_rien(rappel.page);
    if (rappel.page && std::find(pages_rappel.begin(), pages_rappel.end(), *rappel.page) == pages_rappel.end())
        throw Erreur("page cible inconnue : " + extrait_pour_message(*rappel.page, 60));
    rappel.onglet = rogne_ou_rien(rappel.onglet);

    Requete r = connexion.preparer(
        rappel.id ? "UPDATE notifications_rappels SET mode = ?1, priorite = ?2, titre = ?3, detail = ?4, echeance = ?5, "
                    "recurrence = ?6, intervalle = ?7, page = ?8, onglet = ?9, actif = ?10 WHERE id = ?11"
                  : "INSERT INTO notifications_rappels (mode, priorite, titre, detail, echeance, recurrence, "
                    "intervalle, page, onglet, actif) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)");
    r.lier(1, nom_mode(rappel.mode))
        .lier(2, nom_priorite(rappel.priorite))
        .lier(3, rappel.titre)
        .lier(4, rappel.detail)
        .lier(5, rappel.echeance)
        .lier(6, nom_recurrence(rappel.recurrence))
        .lier(7, rappel.intervalle);
    lier_optionnel(r, 8, rappel.page);
    lier_optionnel(r, 9, rappel.onglet);
    r.lier(10, std::int64_t{rappel.actif ? 1 : 0});
    if (rappel.id) r.lier(11, *rappel.id);
    r.pas();
    if (!rappel.id) {
        Requete id = connexion.preparer("SELECT last_insert_rowid()");
        id.pas();
        return id.entier(0);
    }
    if (connexion.changements() == 0) throw rappel_introuvable(*rappel.id);
    return *rappel.id;
}

void supprimer_rappel(Connexion& connexion, std::int64_t id) {
    base::Transaction transaction(connexion);
    connexion.preparer("DELETE FROM notifications_rappels WHERE id = ?1").lier(1, id).pas();
    effacer_etat_notification(connexion, "rappel-" + std::to_string(id));
    transaction.valider();
}

void basculer_rappel(Connexion& connexion, std::int64_t id, bool actif) {
    connexion.preparer("UPDATE notifications_rappels SET actif = ?1 WHERE id = ?2")
        .lier(1, std::int64_t{actif ? 1 : 0})
        .lier(2, id)
        .pas();
    if (connexion.changements() == 0) throw rappel_introuvable(id);
}

std::optional<std::string> pas_recurrence(Recurrence recurrence, std::int64_t intervalle) {
    const std::int64_t n = intervalle_borne(intervalle);
    switch (recurrence) {
        case Recurrence::aucune:
            return std::nullopt;
        case Recurrence::horaire:
            return "+" + std::to_string(n) + " hours";
        case Recurrence::quotidienne:
            return "+" + std::to_string(n) + " days";
        case Recurrence::hebdomadaire:
            return "+" + std::to_string(7 * n) + " days";
        case Recurrence::mensuelle:
            return "+" + std::to_string(n) + " months";
        case Recurrence::semestrielle:
            return "+" + std::to_string(6 * n) + " months";
    }
    return std::nullopt;
}

std::string avancer_echeance(Connexion& connexion, std::string echeance, const std::string& pas,
                             const std::string& maintenant) {
    Requete r = connexion.preparer("SELECT datetime(?1, ?2)");
    // Texts compared as bytes, as SQLite compares them. An unreadable due
    // time (an empty step result) falls through to the step from now.
    for (int n = 0; n < pas_maximum && !echeance.empty() && echeance <= maintenant; ++n) {
        r.reinitialiser();
        r.lier(1, echeance).lier(2, pas);
        echeance = r.pas() && !r.est_nul(0) ? r.texte(0) : std::string();
    }
    if (echeance.empty() || echeance <= maintenant)
        echeance = texte_sql(connexion, "SELECT datetime(?1, ?2)", maintenant, pas);
    return echeance;
}

void valider_rappel(Connexion& connexion, std::int64_t id) {
    base::Transaction transaction(connexion);
    Requete r = connexion.preparer(
        "SELECT mode, priorite, titre, detail, echeance, recurrence, intervalle FROM notifications_rappels WHERE id = ?1");
    r.lier(1, id);
    if (!r.pas()) throw rappel_introuvable(id);
    const ModeNotification mode = mode_lu(r.texte(0));
    const PrioriteNotification priorite = priorite_rappel_lue(r.texte(1));
    const std::string titre = r.texte(2), detail = r.texte(3), echeance = r.texte(4);
    const Recurrence recurrence = recurrence_depuis_texte(r.texte(5)).value_or(Recurrence::aucune);
    const std::int64_t intervalle = r.entier(6);

    const std::string maintenant = texte_sql(connexion, "SELECT datetime('now')");
    if (const auto pas = pas_recurrence(recurrence, intervalle)) {
        connexion
            .preparer("UPDATE notifications_rappels SET echeance = ?1, dernier_declenchement = datetime('now') "
                      "WHERE id = ?2")
            .lier(1, avancer_echeance(connexion, echeance, *pas, maintenant))
            .lier(2, id)
            .pas();
    } else {
        connexion
            .preparer("UPDATE notifications_rappels SET actif = 0, dernier_declenchement = datetime('now') WHERE id = ?1")
            .lier(1, id)
            .pas();
    }
    const std::string cle = "rappel-" + std::to_string(id);
    effacer_etat_notification(connexion, cle);
    journaliser_notification(connexion, mode, priorite, "rappel", cle, titre, detail, "acquittee");
    transaction.valider();
}

}  // namespace tarvik::notifications
