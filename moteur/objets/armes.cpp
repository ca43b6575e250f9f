// Weapon details and the weapons-storage review over the stock articles.
#include "moteur/objets/armes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <string_view>

#include "moteur/commun/erreur.h"
#include "moteur/commun/texte.h"
#include "moteur/foyer/habitations.h"
#include "moteur/objets/articles_stock.h"
#include "moteur/objets/equipements_lieu.h"

namespace tarvik::objets {

namespace {

using json = nlohmann::ordered_json;

// These two values pick the articles of interest, both in the SQL bindings and in the C++
// comparisons, so one spelling serves both.
constexpr std::string_view categorie_armes = "armes";
constexpr std::string_view categorie_munitions = "munitions";

// The empty first entry lets a household save details without stating the storage. The two lists
// share no other value: "coffre" is refused for ammunition and "avec-armes" for a weapon.
constexpr std::array<std::string_view, 6> rangements_armes{"", "coffre", "piece-forte", "demontee", "antivol", "aucune"};
constexpr std::array<std::string_view, 5> rangements_munitions{"", "coffre-a-part", "avec-armes", "ferme-a-part",
                                                               "libre"};

// N is deduced from the argument, so one function serves both lists although their lengths differ.
template <std::size_t N>
bool dans(const std::array<std::string_view, N>& liste, std::string_view valeur) {
    return std::find(liste.begin(), liste.end(), valeur) != liste.end();
}

// Builds the error without throwing it; the caller throws. The label is copied into a string
// because a string_view cannot be joined to a literal with +, and the same French label appears in
// both languages.
Erreur valeur_inconnue(std::string_view libelle, const std::string& valeur) {
    const std::string l(libelle);
    const std::string cite = extrait_pour_message(valeur);
    return message_bilingue(l + " inconnu : « " + cite + " »", "unknown " + l + ": “" + cite + "”");
}

// One article of the review with quantity above 0, and its details.
struct LigneArme {
    // Borrowed from the review's local article vector, which must be neither resized nor destroyed
    // while lines point into it.
    const ArticleStock* article;
    // A copy of the recorded row. An article without one keeps the defaults: empty category and
    // storage, loaded state not stated, not deactivated.
    DetailsArme details;
};

// Category D satisfies neither this test nor the next one, so negating one of them brings D in:
// !classement_a_ou_b covers C, D and unknown, while !classement_vide_ou_c covers A, B and D.
bool classement_a_ou_b(const LigneArme& l) { return l.details.classement == "A" || l.details.classement == "B"; }
// An unknown category is judged as C, so leaving the category blank does not silence the rules for
// C.
bool classement_vide_ou_c(const LigneArme& l) { return l.details.classement.empty() || l.details.classement == "C"; }
bool rangement(const LigneArme& l, std::string_view valeur) { return l.details.conservation == valeur; }

using Filtre = std::function<bool(const LigneArme&)>;

// One row of the rule table: the filters choose the lines, and a finding is made when at least one
// line is chosen. The level is the starting one; the review can raise it for a given key.
struct RegleNoms {
    std::string_view cle;
    NiveauRecommandation niveau;
    std::string_view article;
    std::string_view texte;  // "{}" receives the names
    Filtre armes;            // empty: the rule reads no weapon line
    Filtre munitions;        // empty: the rule reads no ammunition line
};

// Built once, on the first call, then shared. The views in it point at string literals, so they
// stay valid for the whole run.
const std::vector<RegleNoms>& regles_noms() {
    using N = NiveauRecommandation;
    // Findings come out in the order of this table. A line may match several rules: a weapon with
    // no category and storage "aucune" is named by both "armes-classement" and
    // "armes-non-securisees".
    static const std::vector<RegleNoms> regles{
        {"armes-classement", N::conseille, "R311-2",
         "Catégorie à préciser : {}. Elle figure sur l'autorisation, le récépissé de déclaration ou le râtelier "
         "numérique du SIA, et décide de la façon de ranger.",
         [](const LigneArme& l) { return l.details.classement.empty(); },
         [](const LigneArme& l) { return l.details.classement.empty(); }},
        {"armes-rangement", N::conseille, "R314-2",
         "Rangement à préciser : {}. Dites où et comment ils sont rangés pour que Tarvik le compare à ce que demande "
         "la loi.",
         [](const LigneArme& l) { return l.details.conservation.empty(); },
         [](const LigneArme& l) { return l.details.conservation.empty(); }},
        {"armes-coffre-obligatoire", N::prioritaire, "R314-3",
         "Armes de catégorie A ou B hors d'un coffre-fort, d'une armoire forte ou d'une pièce forte : {}. La loi "
         "impose l'un des trois, pour les armes, leurs éléments et leurs munitions.",
         [](const LigneArme& l) {
             // An empty storage is left out because "armes-rangement" already asks for it. What
             // remains is "demontee", "antivol" and "aucune", which are accepted for category C
             // but not for A or B.
             return classement_a_ou_b(l) && !l.details.conservation.empty() && !rangement(l, "coffre") &&
                    !rangement(l, "piece-forte");
         },
         {}},
        {"armes-non-securisees", N::prioritaire, "R314-4",
         "Armes de catégorie C, ou de catégorie inconnue, à sécuriser : {}. Rangez-les au coffre ou dans une armoire "
         "forte, ou démontez un élément qui les rend inutilisables et rangez-le à part, ou retenez-les par un "
         "dispositif qui empêche de les emporter (câble passé dans le pontet, râtelier verrouillé).",
         [](const LigneArme& l) { return classement_vide_ou_c(l) && rangement(l, "aucune"); }, {}},
        {"armes-acces-libre", N::conseille, "R314-2",
         "Armes de catégorie D en accès libre : {}. Gardez-les sous clé, hors de portée des enfants et des "
         "visiteurs ; pour une arme à feu, empêcher qu'un tiers s'en serve est une obligation.",
         [](const LigneArme& l) { return l.details.classement == "D" && rangement(l, "aucune"); }, {}},
        {"armes-chargees", N::prioritaire, "R314-2",
         "Armes rangées chargées : {}. Déchargez-les avant de les ranger, et gardez les munitions à part.",
         [](const LigneArme& l) { return l.details.dechargee == false; }, {}},
        {"munitions-coffre-obligatoire", N::prioritaire, "R314-3",
         "Munitions de catégorie A ou B hors d'un coffre-fort, d'une armoire forte ou d'une pièce forte : {}. La loi "
         "leur impose le même rangement qu'aux armes.",
         {},
         [](const LigneArme& l) {
             // "avec-armes" is not listed here: for A and B it falls to "munitions-separees",
             // which merely advises. Open access for A and B is handled here, and
             // "munitions-acces-libre" excludes those categories, so the same line is not reported
             // twice.
             return classement_a_ou_b(l) && (rangement(l, "libre") || rangement(l, "ferme-a-part"));
         }},
        {"munitions-a-part", N::prioritaire, "R314-4",
         "Munitions rangées avec les armes : {}. Pour la catégorie C, la loi demande de les conserver séparément des "
         "armes, sans accès libre : un second coffre, ou un compartiment ou un meuble fermé à clé, à part.",
         {}, [](const LigneArme& l) { return classement_vide_ou_c(l) && rangement(l, "avec-armes"); }},
        {"munitions-separees", N::conseille, "R314-2",
         "Munitions dans le même coffre que les armes : {}. La loi le permet pour les catégories A, B et D, mais les "
         "ranger à part (compartiment fermé, second coffre) évite qu'une arme prise soit aussitôt utilisable.",
         {}, [](const LigneArme& l) { return !classement_vide_ou_c(l) && rangement(l, "avec-armes"); }},
        // Its level rises to prioritaire when a selected line is of category C or unknown.
        {"munitions-acces-libre", N::conseille, "R314-4",
         "Munitions en accès libre : {}. Rangez-les à part des armes, dans un meuble ou un coffre fermé à clé ; pour "
         "la catégorie C, c'est une obligation.",
         {}, [](const LigneArme& l) { return !classement_a_ou_b(l) && rangement(l, "libre"); }},
    };
    return regles;
}

// Fills the "{}" marks from left to right. With the values "2500" and "2", "{} cartouches pour {}
// arme(s)" becomes "2500 cartouches pour 2 arme(s)".
std::string remplacer(std::string_view modele, std::initializer_list<std::string> valeurs) {
    std::string resultat;
    auto suite = valeurs.begin();
    for (std::size_t i = 0; i < modele.size(); ++i) {
        // A lone brace, or a mark left over once the values run out, is copied as it stands.
        // Inserted values are not scanned again, so an article whose name contains "{}" does not
        // consume the next value.
        if (modele[i] == '{' && i + 1 < modele.size() && modele[i + 1] == '}' && suite != valeurs.end()) {
            resultat += *suite++;
            ++i;
        } else {
            resultat += modele[i];
        }
    }
    return resultat;
}

// Common base of the findings: theme and source title are fixed here, while key, level, legal
// article, text and action vary.
Recommandation constat(std::string_view cle, NiveauRecommandation niveau, std::string_view article,
                       std::string texte, ActionRecommandation::Genre action) {
    Recommandation r;
    r.cle = std::string(cle);
    r.theme = ThemeRecommandation::stocks;
    r.niveau = niveau;
    r.texte = std::move(texte);
    r.source = SourceRecommandation{"reglementation-armes", "Code de la sécurité intérieure", std::nullopt, article};
    r.action = ActionRecommandation{action, {}};
    return r;
}

Recommandation constat_noms(std::string_view cle, NiveauRecommandation niveau, std::string_view article,
                            std::string_view modele, const std::vector<const LigneArme*>& lignes,
                            ActionRecommandation::Genre action) {
    // The names go out twice, in the same order: joined by ", " for the sentence, and as a list
    // under "noms" for a reader that needs them separately.
    std::string noms;
    json liste = json::array();
    for (const auto* l : lignes) {
        if (!noms.empty()) noms += ", ";
        noms += l->article->nom;
        liste.push_back(l->article->nom);
    }
    auto r = constat(cle, niveau, article, remplacer(modele, {noms}), action);
    r.valeurs = json{{"noms", std::move(liste)}};
    return r;
}

std::vector<DetailsArme> lire_details(base::Connexion& connexion) {
    // The join drops rows whose article has since moved to another category, so stale details do
    // not reach the review.
    auto requete = connexion.preparer(
        "SELECT a.article_id, a.classement, a.type_arme, a.conservation, a.dechargee, a.neutralisee "
        "FROM stock_armes a JOIN stock_articles s ON s.id = a.article_id "
        "WHERE s.categorie = ?1 OR s.categorie = ?2 ORDER BY a.article_id");
    requete.lier(1, categorie_armes).lier(2, categorie_munitions);
    std::vector<DetailsArme> details;
    while (requete.pas()) {
        DetailsArme d;
        d.article_id = requete.entier(0);
        d.classement = requete.texte(1);
        d.type_arme = requete.texte(2);
        d.conservation = requete.texte(3);
        // NULL means the household did not say, which must stay distinct from "loaded": reading it
        // as 0 would raise "armes-chargees" for weapons nobody described. Any type other than
        // integer or NULL stops the read with an error.
        switch (requete.type(4)) {
            case base::Requete::Type::nul: break;
            case base::Requete::Type::entier: d.dechargee = requete.entier(4) != 0; break;
            default: throw Erreur("stock_armes : la colonne dechargee n'est pas un entier");
        }
        d.neutralisee = requete.entier(5) != 0;
        details.push_back(std::move(d));
    }
    return details;
}

bool coffre_dans_une_piece(base::Connexion& connexion) {
    // Kept in a named variable because its address is passed on. One cabinet in one room of any
    // home is enough; the search does not tie it to the place where the weapons are.
    const auto services = services_objets_lieu();
    for (const auto& lieu : foyer::charger_habitations(connexion, &services))
        for (const auto& piece : lieu.amenagement.pieces)
            if (std::find(piece.equipements.begin(), piece.equipements.end(), "coffre-armes") != piece.equipements.end())
                return true;
    return false;
}

}  // namespace

json details_arme_en_json(const DetailsArme& d) {
    json o = json::object();
    o["article_id"] = d.article_id;
    o["classement"] = d.classement;
    o["type_arme"] = d.type_arme;
    o["conservation"] = d.conservation;
    // An unstated loaded state is written as null, not false, so the reader can tell it from a
    // weapon declared loaded.
    o["dechargee"] = d.dechargee ? json(*d.dechargee) : json(nullptr);
    o["neutralisee"] = d.neutralisee;
    return o;
}

json bilan_armes_en_json(const BilanArmes& bilan) {
    json o = json::object();
    o["armes"] = bilan.armes;
    o["munitions"] = bilan.munitions;
    o["coffre_place"] = bilan.coffre_place;
    json details = json::array();
    for (const auto& d : bilan.details) details.push_back(details_arme_en_json(d));
    o["details"] = std::move(details);
    o["recommandations"] = recommandations_en_json(bilan.recommandations);
    return o;
}

// The details are taken by value because the fields that make no sense for ammunition are cleared
// before the checks and the write.
void ecrire_details_arme(base::Connexion& connexion, DetailsArme d) {
    // Stays empty when no article has this id. An empty optional differs from both categories, so
    // the test below refuses a missing article with the same message as one of another category.
    std::optional<std::string> categorie;
    {
        auto requete = connexion.preparer("SELECT categorie FROM stock_articles WHERE id = ?1");
        requete.lier(1, d.article_id);
        if (requete.pas()) categorie = requete.texte(0);
    }
    if (categorie != categorie_armes && categorie != categorie_munitions)
        throw message_bilingue("Cet article n'est ni une arme ni des munitions.",
                               "This item is neither a weapon nor ammunition.");
    const bool munitions = categorie == categorie_munitions;
    // Comes before the checks on purpose: an unlisted weapon type sent with ammunition is dropped,
    // not refused.
    if (munitions) {
        d.type_arme.clear();
        d.dechargee.reset();
        d.neutralisee = false;
    }
    // Empty passes, meaning not stated. The comparison is exact, so a lowercase "a" is refused.
    if (!d.classement.empty() && d.classement != "A" && d.classement != "B" && d.classement != "C" &&
        d.classement != "D")
        throw valeur_inconnue("classement", d.classement);
    if (!d.type_arme.empty() && d.type_arme != "poing" && d.type_arme != "autre" && d.type_arme != "epaule")
        throw valeur_inconnue("type d'arme", d.type_arme);
    // The list depends on the article's category, which was read from the database and not taken
    // from the caller.
    if (munitions ? !dans(rangements_munitions, d.conservation) : !dans(rangements_armes, d.conservation))
        throw valeur_inconnue("rangement", d.conservation);

    // The conflict clause rewrites every detail column, so a field left empty by the caller erases
    // the earlier value; nothing is merged.
    auto requete = connexion.preparer(
        "INSERT INTO stock_armes (article_id, classement, type_arme, conservation, dechargee, neutralisee) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6) ON CONFLICT(article_id) DO UPDATE SET classement = excluded.classement, "
        "type_arme = excluded.type_arme, conservation = excluded.conservation, dechargee = excluded.dechargee, "
        "neutralisee = excluded.neutralisee");
    requete.lier(1, d.article_id).lier(2, d.classement).lier(3, d.type_arme).lier(4, d.conservation);
    // Not stated is stored as NULL, which lire_details turns back into an empty optional.
    if (d.dechargee)
        requete.lier(5, std::int64_t{*d.dechargee ? 1 : 0});
    else
        requete.lier_nul(5);
    requete.lier(6, std::int64_t{d.neutralisee ? 1 : 0});
    requete.pas();
}

BilanArmes verifier_rangement_armes(base::Connexion& connexion) {
    using A = ActionRecommandation::Genre;
    using N = NiveauRecommandation;
    BilanArmes bilan;

    std::vector<ArticleStock> articles;
    for (auto& a : charger_articles_stock(connexion))
        if (a.categorie == categorie_armes || a.categorie == categorie_munitions) articles.push_back(std::move(a));
    bilan.details = lire_details(connexion);
    bilan.coffre_place = coffre_dans_une_piece(connexion);

    // The two totals differ in kind: weapons add up quantities, ammunition counts articles in
    // stock. Two boxes of 50 recorded as one article add 1. Deactivated weapons are still counted
    // here, though the rules skip them.
    for (const auto& a : articles) {
        if (a.categorie == categorie_armes)
            bilan.armes += std::max(a.quantite, 0.0);
        else if (a.quantite > 0)
            ++bilan.munitions;
    }

    std::vector<LigneArme> lignes;
    for (const auto& a : articles) {
        // Articles out of stock keep their details in the result but take no part in the findings.
        if (!(a.quantite > 0)) continue;
        LigneArme l{&a, {}};
        if (a.id) {
            // An article with no recorded row keeps default details, so it is named by the rules
            // that ask for the category and the storage.
            const auto trouve = std::find_if(bilan.details.begin(), bilan.details.end(),
                                             [&](const DetailsArme& d) { return d.article_id == *a.id; });
            if (trouve != bilan.details.end()) l.details = *trouve;
        }
        lignes.push_back(std::move(l));
    }
    // Deactivated weapons take no part in any rule.
    std::vector<const LigneArme*> armes, munitions;
    // The pointers taken here aim into lignes, so it must be completely filled first; a later
    // push_back could move its elements and leave them dangling.
    for (const auto& l : lignes) {
        if (l.article->categorie == categorie_munitions)
            munitions.push_back(&l);
        else if (!l.details.neutralisee)
            armes.push_back(&l);
    }

    for (const auto& regle : regles_noms()) {
        std::vector<const LigneArme*> choisies;
        // An empty filter must be tested before use, since calling an empty std::function throws.
        if (regle.armes)
            for (const auto* l : armes)
                if (regle.armes(*l)) choisies.push_back(l);
        if (regle.munitions)
            for (const auto* l : munitions)
                if (regle.munitions(*l)) choisies.push_back(l);
        if (choisies.empty()) continue;
        auto niveau = regle.niveau;
        // Example: free-access ammunition of category D alone stays at conseille; adding one line
        // of category C, or of no category, raises the whole finding to prioritaire, D names
        // included.
        if (regle.cle == "munitions-acces-libre" &&
            std::any_of(choisies.begin(), choisies.end(), [](const LigneArme* l) { return classement_vide_ou_c(*l); }))
            niveau = N::prioritaire;
        bilan.recommandations.push_back(constat_noms(regle.cle, niveau, regle.article, regle.texte, choisies, A::stocks));
    }

    // At most 1000 category B cartridges per category B weapon; boxes are not counted.
    double armes_b = 0, cartouches_b = 0;
    for (const auto* l : armes)
        if (l->details.classement == "B") armes_b += l->article->quantite;
    for (const auto* l : munitions)
        if (l->details.classement == "B" && l->article->unite == "cartouche") cartouches_b += l->article->quantite;
    // The comparison uses the unrounded sums and is strict: with 2 weapons, 2000 cartridges pass
    // and 2001 raise the finding. Without a category B weapon in stock there is no ceiling to
    // compare with, hence the first test.
    if (armes_b > 0 && cartouches_b > 1000 * armes_b) {
        // Rounded for the message and the values alone, so that the text shows whole numbers.
        const auto n = std::llround(cartouches_b);
        const auto nb_armes = std::llround(armes_b);
        auto r = constat("munitions-plafond", N::prioritaire, "R312-49",
                         remplacer("{} cartouches de catégorie B pour {} arme(s) de cette catégorie : la loi limite "
                                   "la détention à 1 000 munitions par arme.",
                                   {std::to_string(n), std::to_string(nb_armes)}),
                         A::stocks);
        r.valeurs = json{{"n", n}, {"armes", nb_armes}};
        bilan.recommandations.push_back(std::move(r));
    }

    // Compares what the household declared with its floor plans: storage that implies a cabinet,
    // while no room holds one. "piece-forte" is not included, as it names a room and not a
    // cabinet.
    if (!bilan.coffre_place) {
        std::vector<const LigneArme*> au_coffre;
        for (const auto* l : armes)
            if (rangement(*l, "coffre")) au_coffre.push_back(l);
        for (const auto* l : munitions)
            if (rangement(*l, "avec-armes") || rangement(*l, "coffre-a-part")) au_coffre.push_back(l);
        if (!au_coffre.empty()) {
            // One line of category A or B is enough to raise the level and change the cited
            // article for the whole finding.
            const bool a_ou_b = std::any_of(au_coffre.begin(), au_coffre.end(),
                                            [](const LigneArme* l) { return classement_a_ou_b(*l); });
            bilan.recommandations.push_back(constat_noms(
                "coffre-a-placer", a_ou_b ? N::prioritaire : N::conseille, a_ou_b ? "R314-3" : "R314-4",
                "Coffre-fort ou armoire forte déclaré pour {}, mais placé dans aucune pièce du logement : placez-le "
                "sur le plan du logement.",
                au_coffre, A::lieu));
        }
    }
    return bilan;
}

std::vector<Recommandation> recommandations_rangement_armes(base::Connexion& connexion,
                                                            const std::vector<ArticleStock>& articles) {
    // The given articles serve for this test alone; the review then reloads the stock through the
    // connection. Stopping here also avoids reading the details and the homes.
    const bool en_stock = std::any_of(articles.begin(), articles.end(), [](const ArticleStock& a) {
        return a.quantite > 0 && (a.categorie == categorie_armes || a.categorie == categorie_munitions);
    });
    if (!en_stock) return {};
    return verifier_rangement_armes(connexion).recommandations;
}

}  // namespace tarvik::objets
