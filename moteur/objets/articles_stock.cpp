/*
 * Reads and writes the rows of `stock_articles`, and logs in `consommations` what is taken out or
 * put back. Loading goes through one column list and one row reader, which also estimates an
 * expiry when none was entered; the full list is then ordered in memory. Taking out and putting
 * back share one path: check the amount, open a transaction, read the stored quantity, write the
 * log row and the new quantity, commit, so log and stock change together. Saving an article
 * overwrites its quantity without a log row.
 */
#include "moteur/objets/articles_stock.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <tuple>

#include "moteur/base/sqlite.h"
#include "moteur/commun/erreur.h"
#include "moteur/objets/aides.h"
#include "moteur/objets/colonnes.h"
#include "moteur/objets/derivees.h"
#include "moteur/objets/textes_catalogue.h"
#include "moteur/objets/validation.h"

namespace tarvik::objets {

namespace {

Erreur refus_article_introuvable(std::int64_t id) {
    return message_bilingue("Article introuvable : " + std::to_string(id), "Stock item not found: " + std::to_string(id));
}

// The stored quantity, or none when no article has that id.
std::optional<double> quantite_stockee(base::Connexion& connexion, std::int64_t id) {
    auto r = connexion.preparer("SELECT quantite FROM stock_articles WHERE id = ?1");
    r.lier(1, id);
    if (!r.pas()) return std::nullopt;
    return r.reel(0);
}

// The sign carries the direction: taking 3 logs 3 and putting 1 back logs -1, which sums to 2
// used. It opens no transaction itself; its callers hold one that also covers `ecrire_quantite`.
void journaliser(base::Connexion& connexion, std::int64_t id, double quantite) {
    auto r = connexion.preparer("INSERT INTO consommations (article_id, quantite) VALUES (?1, ?2)");
    r.lier(1, id).lier(2, quantite);
    r.pas();
}

void ecrire_quantite(base::Connexion& connexion, std::int64_t id, double quantite) {
    auto r = connexion.preparer("UPDATE stock_articles SET quantite = ?1 WHERE id = ?2");
    r.lier(1, quantite).lier(2, id);
    r.pas();
}

}  // namespace

// An absent optional becomes null instead of a missing key, so the set of keys is the same for
// each article. Quantities that are NaN or infinite also become null, since JSON cannot write
// them. `ajoute_le` stays out.
nlohmann::ordered_json serialiser_article_stock(const ArticleStock& a) {
    const auto ou_nul = [](const auto& v) { return v ? nlohmann::ordered_json(*v) : nlohmann::ordered_json(nullptr); };
    const auto nombre = [](double v) { return std::isfinite(v) ? nlohmann::ordered_json(v) : nlohmann::ordered_json(); };
    return {{"id", ou_nul(a.id)},
            {"categorie", a.categorie},
            {"nom", a.nom},
            {"quantite", nombre(a.quantite)},
            {"unite", a.unite},
            {"emplacement", a.emplacement},
            {"peremption", ou_nul(a.peremption)},
            {"litres_par_unite", a.litres_par_unite ? nombre(*a.litres_par_unite) : nullptr},
            {"kcal_par_unite", a.kcal_par_unite ? nombre(*a.kcal_par_unite) : nullptr},
            {"peremption_estimee", ou_nul(a.peremption_estimee)}};
}

namespace {

// `lire_article` reads these columns by position, so adding or moving one here means changing the
// indexes there.
constexpr const char* colonnes_article =
    "SELECT id, categorie, nom, quantite, unite, emplacement, peremption, litres_par_unite, kcal_par_unite,"
    " ajoute_le FROM stock_articles";

ArticleStock lire_article(base::Requete& r) {
    ArticleStock a{r.entier(0), r.texte(1), r.texte(2), r.reel(3), r.texte(4), r.texte(5), r.texte_ou_rien(6),
                   r.reel_ou_rien(7), r.reel_ou_rien(8), std::nullopt, r.texte_ou_rien(9)};
    // An entered date wins, and the estimate is then left empty. The name decides the kind first;
    // the category "eau" only helps when the name is not recognised. Any other unrecognised
    // article stays undated.
    if (!a.peremption) {
        auto genre = genre_article_stock(a.nom);
        if (!genre && a.categorie == "eau") genre = GenreFormat{"eau", ""};
        if (genre) a.peremption_estimee = peremption_estimee_article(genre->genre, genre->format, a.ajoute_le);
    }
    return a;
}

}  // namespace

std::optional<ArticleStock> charger_article_stock(base::Connexion& connexion, std::int64_t id) {
    auto r = connexion.preparer(std::string(colonnes_article) + " WHERE id = ?1");
    r.lier(1, id);
    if (!r.pas()) return std::nullopt;
    return lire_article(r);
}

std::vector<ArticleStock> charger_articles_stock(base::Connexion& connexion) {
    std::vector<ArticleStock> lus;
    {
        auto total = connexion.preparer("SELECT count(*) FROM stock_articles");
        total.pas();
        lus.reserve(static_cast<std::size_t>(total.entier(0)));
    }
    auto r = connexion.preparer(std::string(colonnes_article) + " ORDER BY id");
    while (r.pas()) lus.push_back(lire_article(r));

    // By category, undated articles after the dated ones, then by name and
    // by age (sorted here: SQL has no index to sort by category and name).
    // Each article's key is worked out once; the few categories compare by rank.
    std::vector<std::string_view> categories;
    // These views, like those in the keys below, point into `lus`, which must not grow or change
    // until the sort is done.
    for (const auto& a : lus) categories.push_back(a.categorie);
    std::sort(categories.begin(), categories.end());
    categories.erase(std::unique(categories.begin(), categories.end()), categories.end());
    struct Cle {
        std::size_t categorie;
        bool sans_date;
        std::string_view date;
        std::string_view nom;
        std::size_t position;
    };
    std::vector<Cle> cles;
    cles.reserve(lus.size());
    for (std::size_t i = 0; i < lus.size(); ++i) {
        const auto& a = lus[i];
        const auto& date = a.peremption ? a.peremption : a.peremption_estimee;
        // The search always finds the category, since the list was built from these same articles.
        // With {"eau", "nourriture"}, water ranks 0 and food 1.
        const auto rang = std::lower_bound(categories.begin(), categories.end(), a.categorie) - categories.begin();
        // `sans_date` is compared before the date; without it the empty view of an undated article
        // would sort ahead of the real dates.
        cles.push_back({static_cast<std::size_t>(rang), !date, date ? std::string_view(*date) : std::string_view(),
                        a.nom, i});
    }
    // `position` is not compared: rows were read by id and the sort is stable, so articles with
    // equal keys stay in id order.
    std::stable_sort(cles.begin(), cles.end(), [](const Cle& a, const Cle& b) {
        return std::tie(a.categorie, a.sans_date, a.date, a.nom) < std::tie(b.categorie, b.sans_date, b.date, b.nom);
    });
    std::vector<ArticleStock> articles;
    articles.reserve(lus.size());
    for (const auto& c : cles) articles.push_back(std::move(lus[c.position]));
    return articles;
}

std::int64_t enregistrer_article_stock(base::Connexion& connexion, const ArticleStock& a) {
    base::Transaction transaction(connexion);
    std::optional<base::Requete> r;
    if (a.id) {
        const auto avant = quantite_stockee(connexion, *a.id);
        // An unknown id would otherwise answer as saved while nothing was kept.
        if (!avant) throw refus_article_introuvable(*a.id);
        r.emplace(connexion.preparer(
            "UPDATE stock_articles SET categorie = ?1, nom = ?2, quantite = ?3, unite = ?4, emplacement = ?5,"
            " peremption = ?6, litres_par_unite = ?7, kcal_par_unite = ?8,"
            " ajoute_le = CASE WHEN ?10 THEN date('now') ELSE ajoute_le END WHERE id = ?9"));
        // Going from 0 to 6 dates the stock today, while going from 2 to 6 keeps the old date.
        // Parameters 9 and 10 exist only in the UPDATE, hence their binding in this branch.
        r->lier(9, *a.id).lier(10, static_cast<std::int64_t>(*avant <= 0 && a.quantite > 0));
    } else {
        r.emplace(connexion.preparer(
            "INSERT INTO stock_articles (categorie, nom, quantite, unite, emplacement, peremption, litres_par_unite,"
            " kcal_par_unite, ajoute_le) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, date('now'))"));
    }
    r->lier(1, std::string_view(a.categorie)).lier(2, std::string_view(a.nom)).lier(3, a.quantite);
    r->lier(4, std::string_view(a.unite)).lier(5, std::string_view(a.emplacement));
    lier_ou_nul(*r, 6, a.peremption);
    lier_ou_nul(*r, 7, a.litres_par_unite);
    lier_ou_nul(*r, 8, a.kcal_par_unite);
    r->pas();
    const auto id = a.id ? *a.id : connexion.dernier_id();
    transaction.valider();
    return id;
}

void supprimer_article_stock(base::Connexion& connexion, std::int64_t id) {
    auto r = connexion.preparer("DELETE FROM stock_articles WHERE id = ?1");
    r.lier(1, id);
    r.pas();
}

void consommer_article(base::Connexion& connexion, std::int64_t id, double quantite) {
    if (!std::isfinite(quantite) || quantite <= 0) throw message_bilingue("Quantité invalide.", "Invalid quantity.");
    base::Transaction transaction(connexion);
    const auto avant = quantite_stockee(connexion, id);
    if (!avant) throw refus_article_introuvable(id);
    // What is logged is what left the stock: taking 3 out of 2 used 2.
    const double sortie = std::clamp(quantite, 0.0, std::max(*avant, 0.0));
    journaliser(connexion, id, sortie);
    ecrire_quantite(connexion, id, std::max(*avant - quantite, 0.0));
    transaction.valider();
}

void remettre_article(base::Connexion& connexion, std::int64_t id, double quantite) {
    // Written as a negated comparison so that NaN, which fails every comparison, is refused too.
    if (!(quantite > 0) || !std::isfinite(quantite))
        throw message_bilingue("quantité à remettre invalide : " + nombre_decimal_court(quantite),
                               "invalid quantity to put back: " + nombre_decimal_court(quantite));
    base::Transaction transaction(connexion);
    const auto avant = quantite_stockee(connexion, id);
    if (!avant) throw refus_article_introuvable(id);
    // The total is checked before the first write, so a refusal here leaves both the log and the
    // stock as they were.
    const double total = exiger_total_stockable(*avant + quantite);
    journaliser(connexion, id, -quantite);
    ecrire_quantite(connexion, id, total);
    transaction.valider();
}

}  // namespace tarvik::objets
