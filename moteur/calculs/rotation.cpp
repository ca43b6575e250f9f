// Medicine rotation and the whole-word matching of names.
#include "moteur/calculs/rotation.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <tuple>

#include "moteur/calculs/ressources.h"
#include "moteur/commun/texte.h"
#include "moteur/foyer/articles_sac.h"
#include "moteur/foyer/reglages.h"
#include "moteur/objets/articles_stock.h"
#include "moteur/objets/objet.h"

namespace tarvik::calculs {

namespace {

using Json = nlohmann::ordered_json;

// Words of a medicine's name that say what it is packed in, when it is
// taken or that it is a medicine: they name no particular treatment.
constexpr std::string_view mots_generiques[] = {
    "comprime", "gelule",    "boite",     "sachet",     "sirop",     "flacon",   "tube",      "creme",
    "ampoule",  "goutte",    "injectable", "stylo",     "pommade",   "solution", "medicament", "traitement",
    "matin",    "midi",      "soir",      "tablet",     "capsule",   "pack",     "bottle",    "syrup",
    "cream",    "ointment",  "drop",      "injection",  "medicine",  "medication", "treatment", "morning",
    "evening",  "night",     "daily"};
static_assert(std::size(mots_generiques) == 35);

std::vector<std::string> mots(std::string_view texte) {
    std::vector<std::string> r;
    std::size_t debut = 0;
    while (debut <= texte.size()) {
        const auto fin = std::min(texte.find(' ', debut), texte.size());
        r.emplace_back(texte.substr(debut, fin - debut));
        debut = fin + 1;
    }
    return r;
}

bool mot_distinctif(const std::string& mot) {
    if (nombre_caracteres(mot) < 4) return false;
    if (std::all_of(mot.begin(), mot.end(), [](unsigned char c) { return c >= '0' && c <= '9'; })) return false;
    return std::find(std::begin(mots_generiques), std::end(mots_generiques), mot) == std::end(mots_generiques);
}

// The last day written with four year digits: a rate of nearly nothing
// still gives a date that reads.
std::int64_t borne_jour(double jour) {
    static const double dernier =
        static_cast<double>(std::chrono::sys_days(std::chrono::year(9999) / 12 / 31).time_since_epoch().count());
    return jour >= dernier ? static_cast<std::int64_t>(dernier) : static_cast<std::int64_t>(jour);
}

// Consumption per key from the window's first day: the sum and the first
// day (today when the smallest date does not read).
struct Sortie {
    double quantite = 0;
    std::int64_t premier_jour = 0;
};

std::int64_t premier_jour_de(base::Requete& r, int colonne, std::int64_t aujourdhui) {
    if (r.est_nul(colonne)) return aujourdhui;
    return foyer::lire_date_iso(r.texte(colonne)).value_or(aujourdhui);
}

bool est_animal(const foyer::Membre& m) { return m.categorie == "animal"; }

}  // namespace

std::string forme_comparable(std::string_view texte) {
    std::string r = " ";
    bool premier = true;
    for (auto& mot : mots(replier_accents(texte))) {
        if (mot.size() > 3 && (mot.back() == 's' || mot.back() == 'x')) mot.pop_back();
        if (!premier) r += ' ';
        r += mot;
        premier = false;
    }
    return r + " ";
}

bool traitement_couvert(std::string_view nom, std::string_view traitement) {
    const std::string cible = forme_comparable(traitement);
    for (const auto& mot : mots(forme_comparable(nom)))
        if (!mot.empty() && mot_distinctif(mot) && cible.find(" " + mot + " ") != std::string::npos) return true;
    return false;
}

SourceHypothese source_reserve_medicaments(Territoire t) {
    if (t == Territoire::etats_unis) return {"tarvik-preparedness-us", "Tarvik Preparedness Guides", 5, std::nullopt};
    if (t == Territoire::royaume_uni) return source_guide_uk(5);
    return source_fiche(5);
}

std::vector<MedicamentSuivi> charger_medicaments(base::Connexion& connexion, Territoire territoire,
                                                 std::int64_t aujourdhui) {
    const std::string debut = foyer::texte_du_jour(aujourdhui - (fenetre_medicaments_jours - 1));
    std::map<std::int64_t, Sortie> sorties_stock;
    {
        auto r = connexion.preparer(
            "SELECT c.article_id, sum(c.quantite), min(c.le) FROM consommations c\n"
            "         JOIN stock_articles a ON a.id = c.article_id\n"
            "         WHERE a.categorie = 'medicaments' AND c.le >= ?1 GROUP BY c.article_id");
        r.lier(1, std::string_view(debut));
        while (r.pas()) sorties_stock[r.entier(0)] = {r.reel(1), premier_jour_de(r, 2, aujourdhui)};
    }
    std::map<std::tuple<std::int64_t, std::string, std::string>, Sortie> sorties_objets;
    {
        auto r = connexion.preparer(
            "SELECT habitation_id, genre, format, sum(quantite), min(le) FROM objets_consommations\n"
            "             WHERE le >= ?1 GROUP BY habitation_id, genre, format");
        r.lier(1, std::string_view(debut));
        while (r.pas())
            sorties_objets[{r.entier(0), r.texte(1), r.texte(2)}] = {r.reel(3), premier_jour_de(r, 4, aujourdhui)};
    }

    std::vector<MedicamentSuivi> medicaments;
    for (auto& a : objets::charger_articles_stock(connexion)) {
        if (a.categorie != "medicaments") continue;
        MedicamentSuivi m{std::move(a), 0, aujourdhui, std::nullopt};
        if (m.article.id)
            if (const auto it = sorties_stock.find(*m.article.id); it != sorties_stock.end()) {
                m.consomme = it->second.quantite;
                m.premier_jour = it->second.premier_jour;
            }
        medicaments.push_back(std::move(m));
    }
    for (auto& l : objets::rythmes_consommation(connexion, fenetre_medicaments_jours)) {
        if (l.article.categorie != "medicaments") continue;
        objets::Objet o;
        o.nom = l.article.nom;
        o.genre = l.genre;
        o.format = l.format;
        l.article.nom = nom_ressource_objet(o, territoire);
        MedicamentSuivi m{std::move(l.article), 0, aujourdhui, objets::CaseInventaire{l.habitation_id, l.genre, l.format}};
        if (const auto it = sorties_objets.find({l.habitation_id, l.genre, l.format}); it != sorties_objets.end()) {
            m.consomme = it->second.quantite;
            m.premier_jour = it->second.premier_jour;
        }
        medicaments.push_back(std::move(m));
    }
    return medicaments;
}

RotationMedicaments rotation_medicaments(Territoire territoire, const std::vector<foyer::Membre>& membres,
                                         std::vector<MedicamentSuivi> medicaments, std::int64_t aujourdhui) {
    const auto jour_peremption = [](const MedicamentSuivi& m) -> std::optional<std::int64_t> {
        return m.article.peremption ? foyer::lire_date_iso(*m.article.peremption) : std::nullopt;
    };
    std::vector<std::pair<MedicamentSuivi, std::string>> tries;
    for (auto& m : medicaments) {
        auto plie = replier_accents(m.article.nom);
        tries.emplace_back(std::move(m), std::move(plie));
    }
    std::stable_sort(tries.begin(), tries.end(), [&](const auto& x, const auto& y) {
        const auto dx = jour_peremption(x.first), dy = jour_peremption(y.first);
        if (dx != dy) return dx && (!dy || *dx < *dy);
        return x.second < y.second;
    });

    RotationMedicaments r;
    r.aujourd_hui = foyer::texte_du_jour(aujourdhui);
    for (std::size_t i = 0; i < tries.size(); ++i) {
        const auto& [m, plie] = tries[i];
        LigneRotation l;
        l.article = m.article;
        const double q = m.article.quantite;
        const auto expire = jour_peremption(m);
        if (expire) {
            const auto d = *expire - aujourdhui;
            l.jours_restants = d;
            l.perime = d < 0;
            l.bientot_perime = d >= 0 && d <= alerte_peremption_jours;
        }
        l.consomme = m.consomme;
        l.jours_observes =
            m.premier_jour <= aujourdhui ? std::min(aujourdhui - m.premier_jour + 1, fenetre_medicaments_jours) : 1;
        if (m.consomme > 0) {
            const double par_jour = m.consomme / static_cast<double>(l.jours_observes);
            l.par_jour = par_jour;
            if (q > 0) l.epuisement = foyer::texte_du_jour(borne_jour(static_cast<double>(aujourdhui) + std::floor(q / par_jour)));
            if (l.jours_restants && !l.perime)
                l.reste_a_peremption = std::max(q - par_jour * static_cast<double>(*l.jours_restants + 1), 0.0);
        }
        const bool utilisable = !l.perime && q > 0;
        for (std::size_t j = 0; j < tries.size(); ++j) {
            if (tries[j].second != plie) continue;
            ++l.meme_nom;
            const auto& autre = tries[j].first;
            if (j < i && utilisable && autre.article.quantite > 0) {
                const auto e = jour_peremption(autre);
                if (!(e && *e < aujourdhui)) ++l.rang;
            }
        }
        if (utilisable) ++l.rang;
        l.inventaire = m.inventaire;
        for (const auto& membre : membres)
            if (!est_animal(membre) && traitement_couvert(m.article.nom, membre.traitements))
                l.pour.push_back(membre.prenom);
        r.medicaments.push_back(std::move(l));
    }
    for (const auto& membre : membres) {
        if (est_animal(membre) || est_blanc(membre.traitements)) continue;
        TraitementSuivi t{membre.prenom, membre.traitements, {}};
        for (const auto& l : r.medicaments)
            if (l.article.quantite > 0 && traitement_couvert(l.article.nom, membre.traitements))
                t.articles.push_back(l.article.nom);
        r.traitements.push_back(std::move(t));
    }
    r.source_reserve = source_reserve_medicaments(territoire);
    r.hypotheses = {hypothese_territoire(definitions::rotation(territoire), territoire),
                    hypothese_territoire(definitions::fenetre_medicaments, territoire),
                    hypothese_territoire(definitions::alerte_peremption, territoire)};
    return r;
}

nlohmann::ordered_json rotation_en_json(const RotationMedicaments& r) {
    Json j;
    j["aujourd_hui"] = r.aujourd_hui;
    j["traitements"] = Json::array();
    for (const auto& t : r.traitements) {
        Json e;
        e["prenom"] = t.prenom;
        e["traitement"] = t.traitement;
        e["articles"] = t.articles;
        j["traitements"].push_back(std::move(e));
    }
    j["medicaments"] = Json::array();
    for (const auto& l : r.medicaments) {
        Json e;
        e["article"] = objets::serialiser_article_stock(l.article);
        e["jours_restants"] = l.jours_restants ? Json(*l.jours_restants) : Json();
        e["perime"] = l.perime;
        e["bientot_perime"] = l.bientot_perime;
        e["consomme"] = nombre_json(l.consomme);
        e["jours_observes"] = l.jours_observes;
        e["par_jour"] = nombre_json(l.par_jour);
        e["epuisement"] = texte_json(l.epuisement);
        e["reste_a_peremption"] = nombre_json(l.reste_a_peremption);
        e["rang"] = l.rang;
        e["meme_nom"] = l.meme_nom;
        e["en_premier"] = l.rang == 1;
        e["pour"] = l.pour;
        if (l.inventaire) {
            Json lien;
            lien["habitation_id"] = l.inventaire->habitation_id;
            lien["genre"] = l.inventaire->genre;
            lien["format"] = l.inventaire->format;
            e["inventaire"] = std::move(lien);
        } else {
            e["inventaire"] = nullptr;
        }
        j["medicaments"].push_back(std::move(e));
    }
    j["source_reserve"] = source_en_json(r.source_reserve);
    j["hypotheses"] = hypotheses_en_json(r.hypotheses);
    return j;
}

}  // namespace tarvik::calculs
