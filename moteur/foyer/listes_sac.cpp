// Recommended go-bag lists and the nature of item texts.
#include "moteur/foyer/listes_sac.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "moteur/base/sqlite.h"
#include "moteur/commun/motifs.h"
#include "moteur/commun/texte.h"
#include "moteur/foyer/composition.h"
#include "moteur/foyer/listes_sac_donnees.h"
#include "moteur/foyer/membres.h"

namespace tarvik::foyer {

namespace {

using sac_donnees::Energie;
using sac_donnees::Forme;

// Binary search, so the table must stay sorted by nom in plain byte order; an entry out of place
// could be missed. The match is exact: a different case, accent or space gives null.
const sac_donnees::TexteSac* texte_connu(std::string_view nom) {
    const auto& t = sac_donnees::textes;
    const auto it = std::lower_bound(t.begin(), t.end(), nom, [](const auto& a, std::string_view n) { return a.nom < n; });
    return it != t.end() && it->nom == nom ? &*it : nullptr;
}

const sac_donnees::EauSac* eau_connue(std::string_view nom) {
    for (const auto& e : sac_donnees::eaux)
        if (e.nom == nom) return &e;
    return nullptr;
}

// The keywords looked for are ASCII, so ASCII folding is enough.
std::string minuscules_ascii(std::string_view texte) {
    std::string s(texte);
    for (auto& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// Energie::aucune leaves the switch and yields an empty optional, which nature_en_json writes as
// null.
std::optional<std::string> texte_energie(Energie e) {
    switch (e) {
        case Energie::piles: return "piles";
        case Energie::batterie: return "batterie";
        case Energie::aucune: break;
    }
    return std::nullopt;
}

// The first matching row wins, so table order matters if two rows fit. A les_deux row serves
// either form, and no match gives an empty span, which callers loop over without a special case.
std::span<const std::string_view> liste_trouvee(Territoire territoire, std::string_view tranche, Forme forme) {
    for (const auto& l : sac_donnees::listes)
        if (l.territoire == territoire && l.tranche == tranche && (l.forme == forme || l.forme == Forme::les_deux))
            return l.noms;
    return {};
}

// Anything but "leger" counts as complet, unknown words included, so a formula has to be checked
// with est_formule beforehand.
Forme forme_de(std::string_view formule) { return formule == "leger" ? Forme::leger : Forme::complet; }

// Takes one litre as 1000 g: 1.5 litres gives 1500.
double arrondi_gramme(double litres) { return std::round(litres * 1000); }  // halves away from zero

}  // namespace

nlohmann::ordered_json nature_en_json(const NatureArticle& n) {
    // A default-built json value is null, so the key is still written when the optional is empty.
    auto ou_nul = [](const std::optional<std::string>& v) { return v ? nlohmann::ordered_json(*v) : nlohmann::ordered_json(); };
    nlohmann::ordered_json j;
    j["perissable"] = n.perissable;
    j["eau"] = n.eau;
    j["energie"] = ou_nul(n.energie);
    j["conseil"] = ou_nul(n.conseil);
    j["conseil_cle"] = ou_nul(n.conseil_cle);
    return j;
}

// Works in two ways: a text from the built-in table takes its nature from the data, while any
// other text is guessed from keywords. The advice depends only on the exact name and is set before
// either path.
NatureArticle nature_article(std::string_view nom) {
    NatureArticle n;
    // These literals must equal the item text byte for byte. Rewording the item elsewhere without
    // changing them drops the advice with no error.
    if (nom == "Filtre à eau adapté à la gourde ou à la poche") {
        n.conseil_cle = "filtre-gourde";
        n.conseil = "Vérifiez qu'il se branche sur la gourde ou sur le tuyau de la poche à eau ; sinon, prenez un filtre "
                    "à gourde souple.";
    } else if (nom == "Gourde rigide ou poche à eau (type Camelbak)") {
        n.conseil_cle = "poche-a-eau";
        n.conseil = "Une poche à eau remplace la gourde. Rangée vide et sèche, elle se remplit au départ : son eau compte "
                    "alors dans l'eau du sac. Elle ne filtre pas l'eau : gardez le filtre et les pastilles.";
    }
    if (const auto* t = texte_connu(nom)) {
        n.eau = eau_connue(nom) != nullptr;
        n.perissable = t->perissable;
        // Being water takes precedence here: a known water item never reports an energy, whatever
        // its table row says.
        n.energie = n.eau ? std::nullopt : texte_energie(t->energie);
        return n;
    }
    const auto bas = minuscules_ascii(nom);
    // Nothing is known about a free text, so it is taken as perishable.
    n.perissable = true;
    // Only the start of the name counts: "Eau 2 L" is water, "Gourde à eau" is not.
    n.eau = bas.starts_with("eau") || bas.starts_with("water");
    // Tested before the battery words, so a name holding both "pile" and "batterie" gets "piles".
    if (bas.find("pile") != std::string::npos) n.energie = "piles";
    else if (bas.find("batterie") != std::string::npos || bas.find("battery") != std::string::npos ||
             bas.find("power bank") != std::string::npos)
        n.energie = "batterie";
    return n;
}

// Reads a volume out of a free text, in litres: "Eau 50 cl" gives 0.5. Built-in texts are refused,
// since their volume comes from the water table through eau_conseillee.
std::optional<double> litres_du_nom(std::string_view nom) {
    if (texte_connu(nom)) return std::nullopt;
    // A number, then a metric unit of volume, neither glued to a word. A
    // number before it makes a range or a pack ("1,5 à 2 litres",
    // "6 x 1,5 L"), which says no single volume.
    static const Motif volume(
        R"((?<![\w.,])(?:(\d+(?:[.,]\d+)?)\s*(?:à|a|-|–|to|ou|or|x|×)\s*)?(\d+(?:[.,]\d+)?)\s*(litres?|liters?|cl|ml|l)(?!\w))",
        Motif::sans_casse);
    const auto trouves = volume.toutes(nom);
    // Exactly one volume is accepted. In "1,5 à 2 litres" the first group holds "1,5", so the
    // match is a range and is dropped; "1 L + 50 cl" matches twice and is dropped too.
    if (trouves.size() != 1 || trouves[0].groupes[0]) return std::nullopt;
    std::string chiffres = *trouves[0].groupes[1];
    std::replace(chiffres.begin(), chiffres.end(), ',', '.');
    const auto unite = minuscules_ascii(*trouves[0].groupes[2]);
    // Litre spellings all fall through to 1. The unit was lowercased first because the pattern
    // ignores case, so "50 CL" still becomes 50 * 0.01 = 0.5.
    const double par_unite = unite == "cl" ? 0.01 : unite == "ml" ? 0.001 : 1;
    double nombre = 0;
    // from_chars reads a point whatever the locale.
    if (std::from_chars(chiffres.data(), chiffres.data() + chiffres.size(), nombre).ec != std::errc()) return std::nullopt;
    const double litres = nombre * par_unite;
    // Refuses zero, as in "0 L"; the negated comparison would also refuse a NaN.
    if (!(litres > 0) || !std::isfinite(litres)) return std::nullopt;
    return litres;
}

// A negative poids_g in the table means no weight is given. Zero passes as a real weight.
std::optional<double> poids_par_defaut(std::string_view nom) {
    const auto* t = texte_connu(nom);
    if (!t || t->poids_g < 0) return std::nullopt;
    return static_cast<double>(t->poids_g);
}

bool est_article_conseille(std::string_view nom) { return texte_connu(nom) != nullptr; }

// Looks in the lists themselves, for every territory, band and scenario, whereas
// est_article_conseille looks in the table of texts.
bool est_article_sac_integre(std::string_view nom) {
    const auto dedans = [nom](std::span<const std::string_view> noms) {
        return std::find(noms.begin(), noms.end(), nom) != noms.end();
    };
    return std::any_of(sac_donnees::listes.begin(), sac_donnees::listes.end(), [&](const auto& l) { return dedans(l.noms); }) ||
           std::any_of(sac_donnees::risques.begin(), sac_donnees::risques.end(), [&](const auto& r) { return dedans(r.noms); });
}

std::optional<EauConseillee> eau_conseillee(std::string_view nom) {
    const auto* e = eau_connue(nom);
    if (!e) return std::nullopt;
    // A water entry whose litres is not above zero keeps its quantity but reports no volume.
    return EauConseillee{e->quantite, e->litres > 0 ? std::optional<double>(e->litres) : std::nullopt};
}

nlohmann::ordered_json article_conseille_en_json(const ArticleConseille& a) {
    nlohmann::ordered_json j;
    j["nom"] = a.nom;
    j["quantite"] = a.quantite;
    j["litres"] = a.litres ? nlohmann::ordered_json(*a.litres) : nlohmann::ordered_json();
    j["poids_g"] = a.poids_g ? nlohmann::ordered_json(*a.poids_g) : nlohmann::ordered_json();
    j["confie"] = a.confie;
    j["nature"] = nature_en_json(a.nature);
    j["dans_le_sac"] = a.dans_le_sac;
    return j;
}

bool est_formule(std::string_view f) { return f == "leger" || f == "complet" || f == "risques"; }

// Builds one item from its name alone. A name outside the water table keeps the default quantity
// of ArticleConseille.
ArticleConseille article_conseille(std::string_view nom, bool confie) {
    ArticleConseille a;
    a.nom = std::string(nom);
    if (const auto eau = eau_conseillee(nom)) {
        a.quantite = eau->quantite;
        a.litres = eau->litres;
    }
    // A volume takes priority over the table weight. The weight is for one unit: two bottles of
    // 1.5 litres give poids_g 1500, not 3000.
    a.poids_g = a.litres ? std::optional<double>(arrondi_gramme(*a.litres)) : poids_par_defaut(nom);
    a.nature = nature_article(nom);
    a.confie = confie;
    return a;
}

// Joins the base list for the band with the items for the household's scenarios. "risques" skips
// the base part, so it yields an empty list for any band but "adulte".
std::vector<std::string> liste_de_base(Territoire territoire, std::string_view tranche, std::string_view formule,
                                       const std::vector<std::string>& scenarios) {
    std::vector<std::string> noms;
    if (formule != "risques") {
        static constexpr std::string_view bandes[] = {"adulte", "adolescent", "enfant", "petit-enfant", "bebe", "animal"};
        // An unrecognised band borrows the adult base list, but the test on tranche further down
        // still denies it the scenario items.
        const bool connue = std::find(std::begin(bandes), std::end(bandes), tranche) != std::end(bandes);
        for (auto n : liste_trouvee(territoire, connue ? tranche : "adulte", forme_de(formule))) noms.emplace_back(n);
    }
    if (tranche != "adulte") return noms;
    for (const auto& r : sac_donnees::risques) {
        if (r.territoire != territoire || std::find(scenarios.begin(), scenarios.end(), r.scenario) == scenarios.end())
            continue;
        for (auto n : r.noms)
            if (std::find(noms.begin(), noms.end(), n) == noms.end()) noms.emplace_back(n);
    }
    return noms;
}

// Kept apart from liste_de_base so that liste_de_depart can set confie on these items and not on
// the child's own.
std::vector<std::string> affaires_petit_enfant(Territoire territoire, std::string_view tranche,
                                               std::string_view formule) {
    std::vector<std::string> noms;
    if (tranche != "petit-enfant" || formule == "risques") return noms;
    for (auto n : liste_trouvee(territoire, "porte", forme_de(formule))) noms.emplace_back(n);
    return noms;
}

std::vector<ArticleConseille> liste_de_depart(base::Connexion& connexion, std::string_view tranche,
                                              std::string_view formule) {
    const auto territoire = territoire_du_foyer(connexion);
    const auto scenarios = lire_scenarios_foyer(connexion);
    std::vector<ArticleConseille> liste;
    // For "bebe" the whole list is marked confie; for "petit-enfant" only the extra items added by
    // the next loop are.
    for (const auto& n : liste_de_base(territoire, tranche, formule, scenarios))
        liste.push_back(article_conseille(n, tranche == "bebe"));
    for (const auto& n : affaires_petit_enfant(territoire, tranche, formule)) liste.push_back(article_conseille(n, true));
    return liste;
}

// Sums the recommended water, whether or not it is in the bag yet: 2 units of 1.5 litres add 3. An
// unknown member throws through liste_conseillee_sac.
double eau_conseillee_sac(base::Connexion& connexion, std::int64_t membre_id, bool leger) {
    double litres = 0;
    for (const auto& a : liste_conseillee_sac(connexion, membre_id, leger))
        if (a.nature.eau && a.litres) litres += a.quantite * *a.litres;
    return litres;
}

// Builds the error without throwing it; the caller does the throw.
Erreur sac_leger_reserve_aux_adultes() {
    return message_bilingue("seul un adulte a un sac léger", "only adults have a light bag");
}

namespace {

// The member's age band, or none for an unknown id.
std::optional<std::string> tranche_de(base::Connexion& connexion, std::int64_t membre_id) {
    auto r = connexion.preparer("SELECT categorie, annee_naissance FROM membres WHERE id = ?1");
    r.lier(1, membre_id);
    if (!r.pas()) return std::nullopt;
    Membre m;
    m.categorie = r.texte(0);
    // A null birth year must not be read as a number, so the field keeps its default and
    // tranche_du_membre decides from there.
    if (!r.est_nul(1)) m.annee_naissance = r.entier(1);
    return tranche_du_membre(m, annee_courante(connexion));
}

}  // namespace

// Returns the number of rows really added, not the length of the list: with 12 distinct items of
// which 3 are already there, it returns 9.
std::int64_t remplir_liste_de_depart(base::Connexion& connexion, std::int64_t membre_id, std::string_view formule,
                                     bool leger) {
    // Checked first because liste_de_base would quietly treat an unknown formula as the complete
    // one.
    if (!est_formule(formule))
        throw message_bilingue("formule de sac inconnue : " + extrait_pour_message(formule),
                               "unknown go-bag list: " + extrait_pour_message(formule));
    const auto tranche = tranche_de(connexion, membre_id);
    if (!tranche) throw membre_introuvable(membre_id);
    if (leger && *tranche != "adulte") throw sac_leger_reserve_aux_adultes();
    const auto liste = liste_de_depart(connexion, *tranche, formule);

    // All or nothing: a failure part-way must not leave half a list that a
    // retry would then complete silently.
    base::Transaction transaction(connexion);
    // Presence is judged by member, name and leger together, so the same item may sit in both of
    // an adult's bags. An existing row is left as it is, with its own quantity and weight.
    auto r = connexion.preparer(
        "INSERT INTO sac_articles (membre_id, nom, quantite, litres, poids_g, confie, leger) "
        "SELECT ?1, ?2, ?3, ?4, ?5, ?6, ?7 WHERE NOT EXISTS "
        "(SELECT 1 FROM sac_articles WHERE membre_id = ?1 AND nom = ?2 AND leger = ?7)");
    std::int64_t ajoutes = 0;
    for (const auto& a : liste) {
        // One prepared statement serves every item, and SQLite refuses new bindings on a statement
        // that has been stepped and not reset.
        r.reinitialiser();
        r.lier(1, membre_id).lier(2, a.nom).lier(3, a.quantite);
        // Null is bound explicitly because an SQLite reset does not clear bindings by itself; the
        // previous item's volume could otherwise carry over.
        if (a.litres) r.lier(4, *a.litres); else r.lier_nul(4);
        if (a.poids_g) r.lier(5, *a.poids_g); else r.lier_nul(5);
        r.lier(6, std::int64_t{a.confie}).lier(7, std::int64_t{leger});
        r.pas();
        // Adds 1 for an inserted row and 0 when the NOT EXISTS test found the item.
        ajoutes += connexion.changements();
    }
    transaction.valider();
    return ajoutes;
}

// Compares the recommended list with the stored bag, without writing anything.
std::vector<ArticleConseille> liste_conseillee_sac(base::Connexion& connexion, std::int64_t membre_id, bool leger) {
    const auto tranche = tranche_de(connexion, membre_id);
    if (!tranche) throw membre_introuvable(membre_id);
    std::vector<ArticleConseille> liste;
    // Adults have two bags, each with its own formula. Other bands have one, stored with leger
    // false but filled from the "leger" formula; asking for their light bag gives an empty list,
    // not an error.
    if (*tranche == "adulte") liste = liste_de_depart(connexion, *tranche, leger ? "leger" : "complet");
    else if (!leger) liste = liste_de_depart(connexion, *tranche, "leger");

    auto r = connexion.preparer("SELECT nom FROM sac_articles WHERE membre_id = ?1 AND leger = ?2");
    r.lier(1, membre_id).lier(2, std::int64_t{leger});
    std::vector<std::string> presents;
    while (r.pas()) presents.push_back(r.texte(0));
    // Compares exact names, so an item the user has renamed counts as absent.
    for (auto& a : liste) a.dans_le_sac = std::find(presents.begin(), presents.end(), a.nom) != presents.end();
    return liste;
}

}  // namespace tarvik::foyer
