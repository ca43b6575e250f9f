// Go-bag items: save rules, stored-row view, energy checks and autonomy.
#include "moteur/foyer/articles_sac.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "moteur/commun/texte.h"
#include "moteur/foyer/membres.h"

namespace tarvik::foyer {

namespace {

// Batteries and charge are checked again this many days after `energie_le`.
constexpr int jours_energie = 182;

using Json = nlohmann::ordered_json;

template <class T>
Json ou_nul(const std::optional<T>& v) {
    return v ? Json(*v) : Json();
}

struct Capacite {
    std::string_view format, chimie;
    double mah;
};
constexpr Capacite capacites[] = {
    {"AA", "alcaline", 2500},  {"AA", "lithium", 3000},      {"AA", "rechargeable", 1900},
    {"AAA", "alcaline", 1100}, {"AAA", "lithium", 1200},     {"AAA", "rechargeable", 750},
    {"C", "alcaline", 7500},   {"C", "rechargeable", 3000},  {"D", "alcaline", 15000},
    {"D", "rechargeable", 5700}, {"9V", "alcaline", 550},    {"9V", "lithium", 1200},
    {"9V", "rechargeable", 200}, {"CR2032", "lithium", 220}, {"CR123A", "lithium", 1500},
    {"18650", "rechargeable", 2500},
};

// A YYYY-MM-DD day that exists in the calendar.
bool jour_valide(std::string_view t) {
    if (t.size() != 10 || t[4] != '-' || t[7] != '-') return false;
    for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (t[i] < '0' || t[i] > '9') return false;
    auto n = [&](std::size_t d, std::size_t l) { return std::stoi(std::string(t.substr(d, l))); };
    const std::chrono::year_month_day j{std::chrono::year(n(0, 4)), std::chrono::month(static_cast<unsigned>(n(5, 2))),
                                        std::chrono::day(static_cast<unsigned>(n(8, 2)))};
    return j.ok();
}

// A date field without the spaces around it; blank means none.
std::optional<std::string> date_propre(const std::optional<std::string>& v) {
    if (!v) return std::nullopt;
    auto propre = rogner_blancs(*v);
    if (propre.empty()) return std::nullopt;
    return propre;
}

void lier_option(base::Requete& r, int i, const std::optional<double>& v) {
    if (v) r.lier(i, *v); else r.lier_nul(i);
}
void lier_option(base::Requete& r, int i, const std::optional<std::string>& v) {
    if (v) r.lier(i, *v); else r.lier_nul(i);
}

Erreur article_introuvable(std::int64_t id) {
    return message_bilingue("article de sac introuvable : " + std::to_string(id), "go-bag item not found: " + std::to_string(id));
}

}  // namespace

std::int64_t jour_de(const Horloge& horloge) {
    const auto ms = horloge.maintenant_ms();
    return ms < 0 ? 0 : ms / 86'400'000;
}

std::string texte_date_civile(int annee, unsigned mois, unsigned jour) {
    if (annee < 0 || annee > 9999 || mois > 99 || jour > 99) {
        char tampon[32];
        std::snprintf(tampon, sizeof tampon, "%04d-%02u-%02u", annee, mois, jour);
        return tampon;
    }
    // Written by hand: loading a household formats tens of thousands of dates.
    const auto u = static_cast<unsigned>(annee);
    const char texte[10] = {static_cast<char>('0' + u / 1000),     static_cast<char>('0' + u / 100 % 10),
                            static_cast<char>('0' + u / 10 % 10),  static_cast<char>('0' + u % 10),
                            '-',
                            static_cast<char>('0' + mois / 10),    static_cast<char>('0' + mois % 10),
                            '-',
                            static_cast<char>('0' + jour / 10),    static_cast<char>('0' + jour % 10)};
    return std::string(texte, sizeof texte);
}

std::string texte_du_jour(std::int64_t jour) {
    const std::chrono::year_month_day j{std::chrono::sys_days(std::chrono::days(jour))};
    return texte_date_civile(static_cast<int>(j.year()), static_cast<unsigned>(j.month()),
                             static_cast<unsigned>(j.day()));
}

Json piles_en_json(const PilesAppareil& p) {
    Json j;
    j["format"] = p.format;
    j["chimie"] = p.chimie;
    j["par_jeu"] = p.par_jeu;
    j["rechange"] = p.rechange;
    j["heures_par_jeu"] = ou_nul(p.heures_par_jeu);
    j["consommation_ma"] = ou_nul(p.consommation_ma);
    return j;
}

Json besoin_en_json(const BesoinFoyer& b) {
    Json j;
    j["recommande"] = ou_nul(b.recommande);
    j["attribue"] = b.attribue;
    j["unite"] = b.unite;
    j["regle"] = ou_nul(b.regle);
    j["porteurs"] = b.porteurs;
    return j;
}

Json article_du_sac_en_json(const ArticleDuSac& a, Langue langue) {
    Json j;
    j["id"] = a.id;
    j["membre_id"] = a.membre_id;
    j["nom"] = a.nom;
    j["quantite"] = a.quantite;
    j["poids_g"] = ou_nul(a.poids_g);
    j["poids_previsionnel_g"] = ou_nul(a.poids_previsionnel_g);
    j["peremption"] = ou_nul(a.peremption);
    j["present"] = a.present;
    j["litres"] = ou_nul(a.litres);
    j["energie_le"] = ou_nul(a.energie_le);
    j["piles"] = a.piles ? piles_en_json(*a.piles) : Json();
    j["batterie_modele"] = ou_nul(a.batterie_modele);
    j["confie"] = a.confie;
    j["leger"] = a.leger;
    j["nature"] = nature_en_json(a.nature);
    j["peremption_estimee"] = ou_nul(a.peremption_estimee);
    j["energie_echeance"] = ou_nul(a.energie_echeance);
    j["energie_due"] = a.energie_due;
    if (a.autonomie) {
        Json au;
        au["heures_par_jeu"] = a.autonomie->heures_par_jeu;
        au["jeux"] = a.autonomie->jeux;
        au["heures"] = a.autonomie->heures;
        au["capacite_mah"] = ou_nul(a.autonomie->capacite_mah);
        j["autonomie"] = au;
    } else {
        j["autonomie"] = nullptr;
    }
    j["foyer"] = a.foyer ? besoin_en_json(*a.foyer) : Json();
    if (a.probleme) j["probleme"] = a.probleme->texte(langue);
    return j;
}

std::optional<AutonomiePiles> autonomie_piles(const PilesAppareil& p) {
    if (p.format == "dynamo" || p.par_jeu < 1) return std::nullopt;
    AutonomiePiles a;
    if (p.heures_par_jeu && *p.heures_par_jeu > 0) {
        a.heures_par_jeu = *p.heures_par_jeu;
    } else {
        if (!p.consommation_ma || !(*p.consommation_ma > 0)) return std::nullopt;
        const auto* c = std::find_if(std::begin(capacites), std::end(capacites),
                                     [&](const Capacite& k) { return k.format == p.format && k.chimie == p.chimie; });
        if (c == std::end(capacites)) return std::nullopt;
        a.heures_par_jeu = c->mah / *p.consommation_ma;
        a.capacite_mah = c->mah;
    }
    a.jeux = std::max<std::int64_t>(p.rechange, 0) / p.par_jeu + 1;
    a.heures = a.heures_par_jeu * static_cast<double>(a.jeux);
    return a;
}

std::int64_t ecrire_article_sac(base::Connexion& connexion, const ArticleSac& a, const Horloge& horloge) {
    // 1-2. What the name's nature lets the item keep.
    const auto nature = nature_article(a.nom);
    const bool piles_gardees = nature.energie == "piles";
    const auto peremption = nature.perissable ? a.peremption : std::nullopt;
    // A water item typed as "Eau 1,5 L" holds what its name says.
    const auto litres = nature.eau ? (a.litres ? a.litres : litres_du_nom(a.nom)) : std::nullopt;
    const auto energie_le = nature.energie ? a.energie_le : std::nullopt;
    const auto piles = piles_gardees ? a.piles : std::nullopt;
    std::optional<std::string> modele;
    if (nature.energie == "batterie" && a.batterie_modele) {
        modele = rogner_blancs(*a.batterie_modele);
        if (modele->empty()) modele.reset();
    }

    // 3. The battery size. Other values are stored as given: the view flags
    // a date it cannot read.
    if (piles && std::find(std::begin(formats_de_pile), std::end(formats_de_pile), piles->format) == std::end(formats_de_pile))
        throw message_bilingue("format de pile inconnu : " + piles->format, "unknown battery size: " + piles->format);
    const auto peremption_ok = date_propre(peremption);
    const auto energie_ok = date_propre(energie_le);

    const auto aujourdhui = texte_du_jour(jour_de(horloge));
    base::Transaction transaction(connexion);
    std::int64_t id = 0;
    if (a.id) {
        // 4. The owner and the bag of a stored item never change.
        auto r = connexion.preparer(
            "UPDATE sac_articles SET nom = ?1, quantite = ?2, poids_g = ?3, peremption = ?4, present = ?5, litres = ?6, "
            "energie_le = ?7, confie = ?8, ajoute_le = CASE WHEN ?5 = 1 AND (present = 0 OR ajoute_le IS NULL) THEN ?9 "
            "ELSE ajoute_le END WHERE id = ?10");
        r.lier(1, a.nom).lier(2, a.quantite);
        lier_option(r, 3, a.poids_g);
        lier_option(r, 4, peremption_ok);
        r.lier(5, std::int64_t{a.present});
        lier_option(r, 6, litres);
        lier_option(r, 7, energie_ok);
        r.lier(8, std::int64_t{a.confie}).lier(9, aujourdhui).lier(10, *a.id);
        r.pas();
        if (connexion.changements() == 0) throw article_introuvable(*a.id);
        id = *a.id;
    } else {
        // 5. A water item typed in kilograms is stored by its litres.
        exiger_membre(connexion, a.membre_id);
        std::optional<double> poids = a.poids_g;
        if (nature.eau && litres) {
            const double w = std::round(*litres * 1000);
            if (!poids || (*poids > 0 && *poids < 50 && *poids < w / 5)) poids = w;
        } else if (!poids) {
            poids = poids_par_defaut(a.nom);
        }
        auto r = connexion.preparer(
            "INSERT INTO sac_articles (membre_id, nom, quantite, poids_g, peremption, present, litres, energie_le, confie, "
            "leger, ajoute_le) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)");
        r.lier(1, a.membre_id).lier(2, a.nom).lier(3, a.quantite);
        lier_option(r, 4, poids);
        lier_option(r, 5, peremption_ok);
        r.lier(6, std::int64_t{a.present});
        lier_option(r, 7, litres);
        lier_option(r, 8, energie_ok);
        r.lier(9, std::int64_t{a.confie}).lier(10, std::int64_t{a.leger});
        if (a.present) r.lier(11, aujourdhui); else r.lier_nul(11);
        r.pas();
        auto dernier = connexion.preparer("SELECT last_insert_rowid()");
        dernier.pas();
        id = dernier.entier(0);
    }

    // 6. The battery columns follow the kept data, also when it was dropped.
    auto b = connexion.preparer(
        "UPDATE sac_articles SET pile_format = ?1, pile_chimie = ?2, piles_par_jeu = ?3, piles_rechange = ?4, "
        "heures_par_jeu = ?5, consommation_ma = ?6, batterie_modele = ?7 WHERE id = ?8");
    if (piles) {
        b.lier(1, piles->format).lier(2, piles->chimie);
        b.lier(3, std::max<std::int64_t>(piles->par_jeu, 0)).lier(4, std::max<std::int64_t>(piles->rechange, 0));
        lier_option(b, 5, piles->heures_par_jeu && *piles->heures_par_jeu > 0 ? piles->heures_par_jeu : std::nullopt);
        lier_option(b, 6, piles->consommation_ma && *piles->consommation_ma > 0 ? piles->consommation_ma : std::nullopt);
    } else {
        for (int i = 1; i <= 6; ++i) b.lier_nul(i);
    }
    lier_option(b, 7, modele);
    b.lier(8, id);
    b.pas();
    transaction.valider();
    return id;
}

void supprimer_article_sac(base::Connexion& connexion, std::int64_t id) {
    connexion.preparer("DELETE FROM sac_articles WHERE id = ?1").lier(1, id).pas();
}

ArticleDuSac article_du_sac_depuis_ligne(const LigneArticleSac& l, std::int64_t /*aujourdhui*/,
                                         const ServicesGenresSac* genres) {
    ArticleDuSac a;
    a.id = l.id;
    a.membre_id = l.membre_id;
    a.nom = l.nom;
    a.quantite = l.quantite;
    a.poids_g = l.poids_g;
    a.present = l.present;
    a.confie = l.confie;
    a.leger = l.leger;
    a.ajoute_le = l.ajoute_le;
    a.nature = nature_article(l.nom);
    // Items saved before their name was read for its volume count it too.
    a.litres = l.litres || !a.nature.eau ? l.litres : litres_du_nom(l.nom);
    const auto& energie = a.nature.energie;
    if (energie == "piles" && l.pile_format)
        a.piles = PilesAppareil{*l.pile_format, l.pile_chimie.value_or(""), l.piles_par_jeu.value_or(0),
                                l.piles_rechange.value_or(0), l.heures_par_jeu, l.consommation_ma};
    if (energie == "batterie" && l.batterie_modele) {
        auto m = rogner_blancs(*l.batterie_modele);
        if (!m.empty()) a.batterie_modele = std::move(m);
    }
    std::vector<Erreur::Message> problemes;
    if (energie) a.energie_le = l.energie_le;
    const bool dynamo = a.piles && a.piles->format == "dynamo";
    if (!dynamo && a.energie_le) {
        if (l.energie_echeance && l.jours_avant_energie) {
            a.energie_echeance = l.energie_echeance;
            a.jours_avant_energie = l.jours_avant_energie;
            a.energie_due = *l.jours_avant_energie < 1;
        } else {
            // A date nobody can read is a check nobody can trust.
            a.energie_due = true;
            problemes.push_back({"date des piles ou de la charge illisible : " + *a.energie_le,
                                 "unreadable battery or charge date: " + *a.energie_le});
        }
    }
    if (a.nature.perissable) {
        a.peremption = l.peremption;
        a.jours_avant_peremption = l.jours_avant_peremption;
    }
    if (a.peremption && !l.jours_avant_peremption)
        problemes.push_back({"date de péremption illisible : " + *a.peremption, "unreadable expiry date: " + *a.peremption});
    if (!problemes.empty()) {
        std::string fr = problemes[0].francais, en = *problemes[0].anglais;
        for (std::size_t i = 1; i < problemes.size(); ++i) fr += " ; " + problemes[i].francais, en += "; " + *problemes[i].anglais;
        a.probleme = message_bilingue(fr, en);
    }

    if (a.nature.perissable && a.present && !a.peremption && a.ajoute_le && jour_valide(*a.ajoute_le) && genres &&
        genres->genre_depuis_nom && genres->categorie_du_genre && genres->peremption_estimee_du_genre) {
        const auto genre = genres->genre_depuis_nom(a.nom, a.nature.eau && a.litres);
        const auto categorie = genre ? genres->categorie_du_genre(*genre) : std::nullopt;
        if (categorie == "nourriture" || categorie == "eau")
            a.peremption_estimee = genres->peremption_estimee_du_genre(*genre, *a.ajoute_le);
    }
    a.poids_previsionnel_g = poids_par_defaut(a.nom);
    if (a.piles) a.autonomie = autonomie_piles(*a.piles);
    return a;
}

std::vector<ArticleDuSac> lire_articles_sac(base::Connexion& connexion, const ServicesGenresSac* genres,
                                            const Horloge& horloge) {
    const auto aujourdhui = jour_de(horloge);
    // ?2 stands for the database's 'now', 'start of day', from the same
    // clock as the rest of the view.
    auto r = connexion.preparer(
        "SELECT id, membre_id, nom, quantite, poids_g, peremption, present, litres, energie_le, date(energie_le, ?1), "
        "CAST(julianday(energie_le, ?1) - julianday(?2) AS INTEGER), CAST(julianday(peremption) - julianday(?2) AS INTEGER), "
        "pile_format, pile_chimie, piles_par_jeu, piles_rechange, heures_par_jeu, consommation_ma, batterie_modele, "
        "confie, leger, ajoute_le FROM sac_articles ORDER BY id");
    r.lier(1, "+" + std::to_string(jours_energie) + " days").lier(2, texte_du_jour(aujourdhui));
    auto texte = [&](int c) { return r.est_nul(c) ? std::nullopt : std::optional<std::string>(r.texte(c)); };
    auto reel = [&](int c) { return r.est_nul(c) ? std::nullopt : std::optional<double>(r.reel(c)); };
    auto entier = [&](int c) { return r.est_nul(c) ? std::nullopt : std::optional<std::int64_t>(r.entier(c)); };
    std::vector<ArticleDuSac> articles;
    while (r.pas()) {
        LigneArticleSac l;
        l.id = r.entier(0);
        l.membre_id = r.entier(1);
        l.nom = r.texte(2);
        l.quantite = r.reel(3);
        l.poids_g = reel(4);
        l.peremption = texte(5);
        l.present = r.entier(6) != 0;
        l.litres = reel(7);
        l.energie_le = texte(8);
        l.energie_echeance = texte(9);
        l.jours_avant_energie = entier(10);
        l.jours_avant_peremption = entier(11);
        l.pile_format = texte(12);
        l.pile_chimie = texte(13);
        l.piles_par_jeu = entier(14);
        l.piles_rechange = entier(15);
        l.heures_par_jeu = reel(16);
        l.consommation_ma = reel(17);
        l.batterie_modele = texte(18);
        l.confie = r.entier(19) != 0;
        l.leger = r.entier(20) != 0;
        l.ajoute_le = texte(21);
        articles.push_back(article_du_sac_depuis_ligne(l, aujourdhui, genres));
    }
    return articles;
}

}  // namespace tarvik::foyer
